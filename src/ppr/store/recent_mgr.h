// The recent-projects list: project name -> project file path, most recent first, at most `limit` entries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ppr/model/ordered_table.h"

namespace ppr {

class RecentMgr {
 public:
  // One entry as iteration yields it: menu identifier (base identifier + position), name, path.
  struct Entry {
    int id;
    std::string name;
    std::string path;
  };

  class const_iterator {
   public:
    const_iterator(const RecentMgr* mgr, std::size_t pos) : _mgr(mgr), _pos(pos) {}
    Entry operator*() const;
    const_iterator& operator++() {
      ++_pos;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return _pos == o._pos && _mgr == o._mgr; }
    bool operator!=(const const_iterator& o) const { return !(*this == o); }

   private:
    const RecentMgr* _mgr;
    std::size_t _pos;
  };

  RecentMgr(int base_id, std::size_t limit) : _base_id(base_id), _limit(limit) {}

  const OrderedTable<std::string>& DictData() const { return _entries; }
  int base_id() const { return _base_id; }
  std::size_t limit() const { return _limit; }
  std::size_t size() const { return _entries.size(); }

  void clear() { _entries.clear(); }
  // Drops every entry whose path is empty (projects never saved).
  void filterdata();
  // Appends a name that is not listed (dropping the last entry first when full): true. Listed: false.
  bool add(const std::string& name, const std::string& path);
  // Stores the path under the name (dropping the last entry first when the name is new and the list is
  // full) and moves the entry to the front.
  void open(const std::string& name, const std::string& path);
  // Replaces the path of a listed name in place: true. Not listed: false.
  bool set(const std::string& name, const std::string& path);
  // add() for each member in order.
  void extend(const OrderedTable<std::string>& entries);
  std::optional<std::string> get(const std::string& name) const;

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, _entries.size()); }

 private:
  void drop_last();

  int _base_id;
  std::size_t _limit;
  OrderedTable<std::string> _entries;
};

}  // namespace ppr

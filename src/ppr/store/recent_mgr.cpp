/*
 * Keeps name and path pairs in one ordered table whose order carries the meaning. Opening puts an
 * entry in front, while adding appends at the back, where entries are also dropped to make room.
 * Iteration derives identifiers from positions, so reordering changes them.
 */
#include "ppr/store/recent_mgr.h"

#include <utility>
#include <vector>

namespace ppr {

RecentMgr::Entry RecentMgr::const_iterator::operator*() const {
  const auto& row = _mgr->_entries.at(_pos);
  return Entry{_mgr->_base_id + static_cast<int>(_pos), row.first, row.second};
}

void RecentMgr::drop_last() {
  if (!_entries.empty()) _entries.erase(_entries.at(_entries.size() - 1).first);
}

void RecentMgr::filterdata() {
  // Names are gathered first, since erasing inside the loop would change the table being walked.
  std::vector<std::string> empty;
  for (const auto& [name, path] : _entries)
    if (path.empty()) empty.push_back(name);
  for (const auto& name : empty) _entries.erase(name);
}

bool RecentMgr::add(const std::string& name, const std::string& path) {
  if (_limit == 0 || _entries.contains(name)) return false;
  if (_entries.size() >= _limit) drop_last();
  _entries.put(name, path);
  return true;
}

void RecentMgr::open(const std::string& name, const std::string& path) {
  if (_limit == 0) return;
  if (!_entries.contains(name) && _entries.size() >= _limit) drop_last();
  // With limit 3, opening d on a, b, c has already dropped c, and the rebuild gives d, a, b.
  OrderedTable<std::string> reordered;
  reordered.reserve(_entries.size() + 1);
  reordered.put(name, path);
  for (const auto& [n, p] : _entries)
    if (n != name) reordered.put(n, p);
  _entries = std::move(reordered);
}

bool RecentMgr::set(const std::string& name, const std::string& path) {
  std::string* stored = _entries.find(name);
  if (!stored) return false;
  *stored = path;
  return true;
}

void RecentMgr::extend(const OrderedTable<std::string>& entries) {
  // Limit 2 and an empty list: adding a, b, c leaves a, c.
  for (const auto& [name, path] : entries) add(name, path);
}

std::optional<std::string> RecentMgr::get(const std::string& name) const {
  const std::string* path = _entries.find(name);
  if (!path) return std::nullopt;
  return *path;
}

}  // namespace ppr

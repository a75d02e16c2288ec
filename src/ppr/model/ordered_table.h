// Insertion-ordered table with unique text keys and O(1) lookup by key.
//
// Storing under an existing key overwrites the value in place (the row keeps its position); a new key is
// appended. Erasing shifts the later rows up, so positions always equal table order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ppr {

template <class V>
class OrderedTable {
 public:
  using Row = std::pair<std::string, V>;
  using const_iterator = typename std::vector<Row>::const_iterator;
  using iterator = typename std::vector<Row>::iterator;

  bool contains(const std::string& key) const { return index_.count(key) != 0; }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }

  // Position of the key in table order, or nullopt.
  std::optional<std::size_t> position(const std::string& key) const {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }

  const V* find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &rows_[it->second].second;
  }
  V* find(const std::string& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &rows_[it->second].second;
  }

  // Inserts or overwrites in place; returns the stored value.
  V& put(const std::string& key, V value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      rows_[it->second].second = std::move(value);
      return rows_[it->second].second;
    }
    index_.emplace(key, rows_.size());
    rows_.emplace_back(key, std::move(value));
    return rows_.back().second;
  }

  // Returns the value under key, appending a default-constructed one when the key is new.
  V& get_or_add(const std::string& key) {
    auto it = index_.find(key);
    if (it != index_.end()) return rows_[it->second].second;
    index_.emplace(key, rows_.size());
    rows_.emplace_back(key, V{});
    return rows_.back().second;
  }

  bool erase(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    const std::size_t pos = it->second;
    index_.erase(it);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(pos));
    for (std::size_t i = pos; i < rows_.size(); ++i) index_[rows_[i].first] = i;
    return true;
  }

  void clear() {
    rows_.clear();
    index_.clear();
  }

  const Row& at(std::size_t pos) const { return rows_.at(pos); }
  const_iterator begin() const { return rows_.begin(); }
  const_iterator end() const { return rows_.end(); }
  // Mutable iteration gives access to values only through the pair; keys must not be changed.
  iterator begin() { return rows_.begin(); }
  iterator end() { return rows_.end(); }
  const std::vector<Row>& rows() const { return rows_; }

  void reserve(std::size_t n) {
    rows_.reserve(n);
    index_.reserve(n);
  }

  friend bool operator==(const OrderedTable& a, const OrderedTable& b) { return a.rows_ == b.rows_; }

 private:
  std::vector<Row> rows_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace ppr

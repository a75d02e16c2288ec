// Insertion-ordered table with unique text keys and O(1) lookup by key.
//
// Storing under an existing key overwrites the value in place (the row keeps its position); a new key is
// appended. Erasing shifts the later rows up, so positions always equal table order. The index holds
// positions, not keys: each key is stored once, in its row, and a new row costs no allocation of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ppr/store/view_index.h"

namespace ppr {

template <class V>
class OrderedTable {
 public:
  using Row = std::pair<std::string, V>;
  using const_iterator = typename std::vector<Row>::const_iterator;
  using iterator = typename std::vector<Row>::iterator;

  OrderedTable() = default;
  OrderedTable(const OrderedTable&) = default;
  OrderedTable(OrderedTable&&) noexcept = default;
  OrderedTable& operator=(const OrderedTable&) = default;
  OrderedTable& operator=(OrderedTable&&) noexcept = default;

  bool contains(std::string_view key) const { return position(key).has_value(); }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }

  // Position of the key in table order, or nullopt.
  std::optional<std::size_t> position(std::string_view key) const { return index_.find(key, key_at()); }

  const V* find(std::string_view key) const {
    const std::optional<std::size_t> at = position(key);
    return at ? &rows_[*at].second : nullptr;
  }
  V* find(std::string_view key) {
    const std::optional<std::size_t> at = position(key);
    return at ? &rows_[*at].second : nullptr;
  }

  // Inserts or overwrites in place; returns the stored value.
  V& put(std::string key, V value) {
    const auto [at, added] = index_.insert(key, rows_.size(), key_at());
    if (!added) {
      rows_[at].second = std::move(value);
      return rows_[at].second;
    }
    rows_.emplace_back(std::move(key), std::move(value));
    return rows_.back().second;
  }

  // Returns the value under key, appending a default-constructed one when the key is new (the key is
  // copied only then).
  V& get_or_add(std::string_view key) {
    const auto [at, added] = index_.insert(key, rows_.size(), key_at());
    if (!added) return rows_[at].second;
    rows_.emplace_back(std::string(key), V{});
    return rows_.back().second;
  }

  bool erase(std::string_view key) {
    const std::optional<std::size_t> at = position(key);
    if (!at) return false;
    // The index reads the keys of the rows it moves, so it goes first, while the row is still there.
    index_.erase(key, *at, key_at());
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*at));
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
    index_.reserve(n, key_at());
  }

  friend bool operator==(const OrderedTable& a, const OrderedTable& b) { return a.rows_ == b.rows_; }

 private:
  struct KeyAt {
    const std::vector<Row>* rows;
    std::string_view operator()(std::size_t at) const { return (*rows)[at].first; }
  };
  KeyAt key_at() const { return KeyAt{&rows_}; }

  std::vector<Row> rows_;
  ViewIndex index_;  // key -> position in rows_
};

}  // namespace ppr

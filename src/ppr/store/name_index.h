// Places of names that are nearly all short, as pin names are (A1, AB12, 137): a name of at most seven
// bytes is found by a number made of its bytes, which is hashed and compared in a few instructions and
// never read from the caller's table; a longer one is kept in a copy of its own and found by its text.
// The index holds no view of the caller's texts, so a copy of it is whole. A name added twice keeps its
// first place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ppr/store/view_index.h"

namespace ppr {

class NameIndex {
  // How the long names' index reads the name at a place of long_names_.
  struct LongNameAt {
    const std::vector<std::string>* names;
    std::string_view operator()(std::size_t k) const { return (*names)[k]; }
  };
  LongNameAt long_name_at() const { return LongNameAt{&long_names_}; }

 public:
  // Room for `names` names before the table grows.
  explicit NameIndex(std::size_t names = 0) {
    while ((std::size_t{1} << bits_) < 2 * names) ++bits_;
    slots_.assign(std::size_t{1} << bits_, Slot{kFree, 0});
  }

  void add(std::string_view name, std::size_t at) {
    const std::optional<std::uint64_t> key = number(name);
    if (!key) {
      if (long_index_.insert(name, long_names_.size(), long_name_at()).second) {
        long_names_.emplace_back(name);
        long_at_.push_back(at);
      }
      return;
    }
    if (2 * (count_ + 1) > slots_.size()) grow();
    std::size_t slot = home(*key);
    while (slots_[slot].key != kFree && slots_[slot].key != *key) slot = next(slot);
    if (slots_[slot].key != kFree) return;
    slots_[slot] = Slot{*key, static_cast<std::uint32_t>(at)};
    ++count_;
  }

  std::optional<std::size_t> find(std::string_view name) const {
    const std::optional<std::uint64_t> key = number(name);
    if (!key) {
      const std::optional<std::size_t> k = long_index_.find(name, long_name_at());
      return k ? std::optional<std::size_t>(long_at_[*k]) : std::nullopt;
    }
    for (std::size_t slot = home(*key); slots_[slot].key != kFree; slot = next(slot))
      if (slots_[slot].key == *key) return slots_[slot].at;
    return std::nullopt;
  }

 private:
  // The name as a number: its length, then its bytes. Absent for a name too long to be one.
  static std::optional<std::uint64_t> number(std::string_view name) {
    if (name.size() > 7) return std::nullopt;
    std::uint64_t key = name.size();
    for (const char c : name) key = (key << 8) | static_cast<unsigned char>(c);
    return key;
  }

  // No number(): its length byte is at most 7.
  static constexpr std::uint64_t kFree = ~std::uint64_t{0};
  struct Slot {
    std::uint64_t key;
    std::uint32_t at;
  };
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }
  std::size_t next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
  // Twice the slots, each number placed again: the table stays at most half full.
  void grow() {
    std::vector<Slot> old(std::size_t{1} << ++bits_, Slot{kFree, 0});
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.key == kFree) continue;
      std::size_t slot = home(s.key);
      while (slots_[slot].key != kFree) slot = next(slot);
      slots_[slot] = s;
    }
  }

  unsigned bits_ = 2;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;                // short names held
  std::vector<std::string> long_names_;  // the long names, in the order they were added
  std::vector<std::size_t> long_at_;     // the place of each
  ViewIndex long_index_;                 // into long_names_
};

}  // namespace ppr

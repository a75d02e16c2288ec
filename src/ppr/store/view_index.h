// An index from text keys to positions in a table that is only ever appended to: open addressing over the
// positions, at most half full, so a key costs one hash and no allocation of its own. The keys stay in the
// caller's table (the index holds positions only), so every call is given a function that answers the key
// at a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ppr {

class ViewIndex {
 public:
  // Room for `keys` keys before the index grows.
  explicit ViewIndex(std::size_t keys = 0) {
    std::size_t size = 4;
    while (size < 2 * keys) size *= 2;
    slots_.assign(size, kEmpty);
  }

  // The position of `key`, or, for a new key, `next`, which is recorded for it. Returns (position, added).
  template <class KeyAt>
  std::pair<std::size_t, bool> insert(std::string_view key, std::size_t next, const KeyAt& key_at) {
    if (2 * (count_ + 1) > slots_.size()) grow(key_at);
    const std::size_t slot = slot_of(key, key_at);
    if (slots_[slot] != kEmpty) return {slots_[slot], false};
    slots_[slot] = static_cast<std::uint32_t>(next);
    ++count_;
    return {next, true};
  }

  template <class KeyAt>
  std::optional<std::size_t> find(std::string_view key, const KeyAt& key_at) const {
    const std::uint32_t at = slots_[slot_of(key, key_at)];
    if (at == kEmpty) return std::nullopt;
    return at;
  }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;

  // The slot holding `key`, or the empty slot where it would go.
  template <class KeyAt>
  std::size_t slot_of(std::string_view key, const KeyAt& key_at) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>{}(key)&mask;
    while (slots_[slot] != kEmpty && key_at(slots_[slot]) != key) slot = (slot + 1) & mask;
    return slot;
  }

  template <class KeyAt>
  void grow(const KeyAt& key_at) {
    std::vector<std::uint32_t> old(2 * slots_.size(), kEmpty);
    old.swap(slots_);
    for (const std::uint32_t at : old)
      if (at != kEmpty) slots_[slot_of(key_at(at), key_at)] = at;
  }

  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace ppr

// An index from text keys to positions in a table that grows at its end (a row taken out anywhere moves
// the later ones up, see erase): open addressing over the positions, at most half full, so a key costs one
// hash and no allocation of its own. The keys stay in the caller's table (the index holds positions only),
// so every call is given a function that answers the key at a position. Each slot keeps the upper half of
// its key's hash beside the position: a probe that lands on another key is then nearly always told by the
// slot alone, without reading that key from the table, which for a large table is a miss of the
// processor's cache.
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
    slots_.assign(size, Slot{});
  }

  // The position of `key`, or, for a new key, `next`, which is recorded for it. Returns (position, added).
  template <class KeyAt>
  std::pair<std::size_t, bool> insert(std::string_view key, std::size_t next, const KeyAt& key_at) {
    return insert_hashed(key, hash_of(key), next, key_at);
  }
  // The same for a key whose hash_of() the caller has at hand.
  template <class KeyAt>
  std::pair<std::size_t, bool> insert_hashed(std::string_view key, std::size_t hash, std::size_t next,
                                             const KeyAt& key_at) {
    if (2 * (count_ + 1) > slots_.size()) grow(key_at);
    Slot& slot = slots_[slot_of(key, hash, key_at)];
    if (slot.at != kEmpty) return {slot.at, false};
    slot = Slot{static_cast<std::uint32_t>(next), tag_of(hash)};
    ++count_;
    return {next, true};
  }

  // Takes out `key`, found at position `at`, and moves every later position one down, as the caller's
  // table does when it erases its row `at`; the table must still hold that row during the call.
  template <class KeyAt>
  void erase(std::string_view key, std::size_t at, const KeyAt& key_at) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = slot_of(key, hash_of(key), key_at);
    if (slots_[hole].at == kEmpty) return;
    // Each later key of the run that would be looked for at or before the hole moves into it, so that no
    // run has a gap.
    for (std::size_t next = (hole + 1) & mask; slots_[next].at != kEmpty; next = (next + 1) & mask) {
      const std::size_t home = hash_of(key_at(slots_[next].at)) & mask;
      const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (stays) continue;
      slots_[hole] = slots_[next];
      hole = next;
    }
    slots_[hole] = Slot{};
    --count_;
    for (Slot& s : slots_)
      if (s.at != kEmpty && s.at > at) --s.at;
  }

  // Room for `keys` keys before the index grows.
  template <class KeyAt>
  void reserve(std::size_t keys, const KeyAt& key_at) {
    if (count_ == 0 && 2 * keys > slots_.size()) *this = ViewIndex(keys);  // nothing to place again
    while (2 * keys > slots_.size()) grow(key_at);
  }

  void clear() { *this = ViewIndex(); }

  template <class KeyAt>
  std::optional<std::size_t> find(std::string_view key, const KeyAt& key_at) const {
    const std::uint32_t at = slots_[slot_of(key, hash_of(key), key_at)].at;
    if (at == kEmpty) return std::nullopt;
    return at;
  }

  // The hash that places a key; equal keys have equal hashes.
  static std::size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;

  struct Slot {
    std::uint32_t at = kEmpty;  // position in the caller's table
    std::uint32_t tag = 0;      // tag_of the key's hash
  };

  static std::uint32_t tag_of(std::size_t hash) { return static_cast<std::uint32_t>(std::uint64_t{hash} >> 32); }

  // The slot holding `key` (whose hash is `hash`), or the empty slot where it would go.
  template <class KeyAt>
  std::size_t slot_of(std::string_view key, std::size_t hash, const KeyAt& key_at) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tag_of(hash);
    std::size_t slot = hash & mask;
    for (;;) {
      const Slot& s = slots_[slot];
      if (s.at == kEmpty || (s.tag == tag && key_at(s.at) == key)) return slot;
      slot = (slot + 1) & mask;
    }
  }

  // Twice the slots, each key placed again by its hash.
  template <class KeyAt>
  void grow(const KeyAt& key_at) {
    std::vector<Slot> old(2 * slots_.size(), Slot{});
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.at == kEmpty) continue;
      std::size_t slot = hash_of(key_at(s.at)) & mask;
      while (slots_[slot].at != kEmpty) slot = (slot + 1) & mask;
      slots_[slot] = s;
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace ppr

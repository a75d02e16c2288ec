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
#include <cstring>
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

  // The hash that places a key; equal keys have equal hashes. The keys are names, mostly short: up to 16
  // bytes are read as two (overlapping) words and folded by one wide multiplication, a longer key 16
  // bytes a step, so that both the low bits (the slot) and the high half (the tag) depend on every byte.
  static std::size_t hash_of(std::string_view key) {
    constexpr std::uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull;
    const char* p = key.data();
    std::size_t n = key.size();
    std::uint64_t seed = k0 ^ (n * k2);
    std::uint64_t a = 0, b = 0;
    if (n <= 16) {
      if (n >= 8) {
        a = load8(p);
        b = load8(p + n - 8);
      } else if (n >= 4) {
        a = load4(p);
        b = load4(p + n - 4);
      } else if (n > 0) {
        a = std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
            std::uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8 | static_cast<unsigned char>(p[n - 1]);
      }
    } else {
      for (; n > 16; n -= 16, p += 16) seed = fold(load8(p) ^ k1, load8(p + 8) ^ seed);
      a = load8(p + n - 16);
      b = load8(p + n - 8);
    }
    return static_cast<std::size_t>(fold(k1 ^ key.size(), fold(a ^ k1, b ^ seed)));
  }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;

  struct Slot {
    std::uint32_t at = kEmpty;  // position in the caller's table
    std::uint32_t tag = 0;      // tag_of the key's hash
  };

  static std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static std::uint64_t load4(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  }
  // The two halves of the 128-bit product, one into the other (GCC's and Clang's 128-bit integers, which
  // every 64-bit target of theirs has).
  __extension__ using Wide = unsigned __int128;
  static std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const Wide r = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
  }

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

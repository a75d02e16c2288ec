// Places of names that are nearly all short, as pin names are (A1, AB12, 137): a name of at most seven
// bytes is found by a number made of its bytes, which is hashed and compared in a few instructions and
// never read from the caller's table; a longer one is found by its text. The names are views: their
// texts must outlive the index. A name added twice keeps its first place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ppr {

class NameIndex {
 public:
  // Room for `names` names.
  explicit NameIndex(std::size_t names) {
    while ((std::size_t{1} << bits_) < 2 * names) ++bits_;
    slots_.assign(std::size_t{1} << bits_, Slot{kFree, 0});
  }

  void add(std::string_view name, std::size_t at) {
    const std::optional<std::uint64_t> key = number(name);
    if (!key) {
      long_.emplace(name, at);
      return;
    }
    std::size_t slot = home(*key);
    while (slots_[slot].key != kFree && slots_[slot].key != *key) slot = next(slot);
    if (slots_[slot].key == kFree) slots_[slot] = Slot{*key, static_cast<std::uint32_t>(at)};
  }

  std::optional<std::size_t> find(std::string_view name) const {
    const std::optional<std::uint64_t> key = number(name);
    if (!key) {
      const auto it = long_.find(name);
      return it == long_.end() ? std::nullopt : std::optional<std::size_t>(it->second);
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

  unsigned bits_ = 2;
  std::vector<Slot> slots_;
  std::unordered_map<std::string_view, std::size_t> long_;  // emplace keeps the first place
};

}  // namespace ppr

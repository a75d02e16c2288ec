// Bytes read from a file into room that is not cleared first. A std::string clears every byte it grows
// by, which for a chip's description of megabytes is one more pass over its memory before the read
// fills it. The room after the bytes (capacity() - size()) is readable, for a parser that reads ahead.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace ppr {

class TextBuffer {
 public:
  const char* data() const { return bytes_.get(); }
  char* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return {bytes_.get(), size_}; }

  // Room for `n` bytes; the bytes there stay.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::unique_ptr<char[]> grown(new char[n]);
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = n;
  }
  // `n` bytes long; bytes past the old size are whatever the room held, for the caller to fill.
  void resize(std::size_t n) {
    reserve(n);
    size_ = n;
  }
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace ppr

#include "ppr/store/file_identity.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace ppr {

std::optional<FileIdentity> file_identity(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  FileIdentity id;
  id.mtime = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // FNV-1a over 8-byte words (the tail zero-padded), with the length mixed in at the end: each step is a
  // bijection of the state, so any one changed word changes the result; a byte at a time cost the
  // opening of a large project a millisecond.
  std::uint64_t hash = 14695981039346656037ull;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::size_t n = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < n; i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, buffer.data() + i, std::min<std::size_t>(8, n - i));
      hash = (hash ^ word) * 1099511628211ull;
    }
    id.size += n;
  }
  hash = (hash ^ id.size) * 1099511628211ull;
  if (in.bad()) return std::nullopt;
  id.hash = hash;
  return id;
}

}  // namespace ppr

/*
 * Takes a file's fingerprint by reading it whole in 64 KiB blocks, so memory use stays fixed
 * whatever its size.
 */
#include "ppr/store/file_identity.h"

#include <fstream>
#include <vector>

namespace ppr {

std::optional<FileIdentity> file_identity(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  FileIdentity id;
  // Read before the bytes, so a write during the hashing leaves an older time here.
  id.mtime = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::uint64_t hash = 14695981039346656037ull;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last block is usually short and fails the stream, yet its bytes still count.
    const std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i < n; ++i) {
      hash ^= static_cast<unsigned char>(buffer[static_cast<std::size_t>(i)]);
      hash *= 1099511628211ull;
    }
    id.size += static_cast<std::uintmax_t>(n);
  }
  if (in.bad()) return std::nullopt;
  id.hash = hash;
  return id;
}

}  // namespace ppr

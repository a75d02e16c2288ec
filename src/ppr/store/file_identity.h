// What a file on disk is at one moment: its size, modification time and a hash of its bytes. Two windows
// (or a window and any other program) may write one project file; comparing the identity a window read or
// wrote with the file's identity now tells whether someone else wrote it in between.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace ppr {

namespace fs = std::filesystem;

struct FileIdentity {
  std::uintmax_t size = 0;
  fs::file_time_type mtime{};
  std::uint64_t hash = 0;  // of the bytes: a change that keeps size and time is still seen

  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.size == b.size && a.mtime == b.mtime && a.hash == b.hash;
  }
  friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
};

// The identity of a regular file now; absent when there is none or it cannot be read.
std::optional<FileIdentity> file_identity(const fs::path& path);

}  // namespace ppr

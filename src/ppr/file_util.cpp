/*
 * Reads whole files and replaces files through a temporary neighbour that is renamed over the
 * target, so a failed write leaves the old content in place. A write resolves links, checks the
 * target, fills and syncs the temporary file, closes it and only then renames it. Reading and
 * writing report failures as FileError, while list_files and executable_dir fall back to a plain
 * result. The JSON helpers and the date are thin wrappers over their libraries.
 */
#include "ppr/file_util.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ppr {

std::string read_file(const fs::path& path) {
  // Binary mode hands over the bytes unchanged, line ends included.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw FileError(fmt::format("cannot read {}", path.string()));
  return ss.str();
}

namespace {

// The file that a write to `path` lands in: symbolic links are followed to their final target (which
// need not exist yet), so that the link itself is kept and its target receives the text.
fs::path follow_links(const fs::path& path) {
  fs::path p = path;
  // The limit ends a cycle of links, which would otherwise be followed forever.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) throw FileError(fmt::format("cannot write {}: {}", path.string(), ec.message()));
    // A relative target counts from the link's own folder, not from the working directory: "a/x"
    // pointing to "../b/y" leads to "a/../b/y".
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  throw FileError(fmt::format("cannot write {}: too many levels of symbolic links", path.string()));
}

bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns zero sets no errno, but the caller reports errno, so it needs a value
    // here. Short writes are normal and continue from `done`.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void write_file_atomic(const fs::path& path, std::string_view content, LineEnd line_end) {
  std::string data;
#ifdef _WIN32
  const bool crlf = line_end == LineEnd::Platform;
#else
  const bool crlf = false;
  (void)line_end;
#endif
  if (crlf) {
    data.reserve(content.size() + content.size() / 16);
    for (char c : content) {
      if (c == '\n') data.push_back('\r');
      data.push_back(c);
    }
  } else {
    data.assign(content);
  }

  // Every message names the path the caller was given; the temporary file is never mentioned.
  const fs::path target = follow_links(path);
  const std::string shown =
      target == path ? path.string() : fmt::format("{} (link to {})", path.string(), target.string());
  struct stat old {};
  // The result decides two later steps: only an existing file is checked for write permission and
  // passes on its permission bits.
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing) {
    if (S_ISDIR(old.st_mode)) throw FileError(fmt::format("cannot write {}: it is a folder", shown));
    // The rename below would replace a file that the user may not write; refuse it as writing in place would.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS))
      throw FileError(fmt::format("cannot write {}: the file is read-only", shown));
  }

  // The temporary file must be in the target's folder because a rename cannot cross file systems.
  // A bare file name has no parent path and uses ".".
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device rd;
  const fs::path tmp = dir / fmt::format(".{}.{:x}.tmp", target.filename().string(), rd());
  // O_EXCL makes the open fail on a name already taken, so no other file is overwritten. A new
  // file keeps the mode 0666 reduced by the umask.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Saved at once, because the calls that build the message may change errno.
    const int err = errno;
    if (err == EACCES || err == EROFS)
      throw FileError(
          fmt::format("cannot write {}: the folder {} is not writable ({})", shown, dir.string(), std::strerror(err)));
    throw FileError(fmt::format("cannot write {}: {}", shown, std::strerror(err)));
  }
  bool ok = true;
  int err = 0;
  // A private file stays private: the replacement takes the old file's permission bits.
  if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) {
    ok = false;
    err = errno;
  }
  if (ok && !write_all(fd, data)) {
    ok = false;
    err = errno;
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an incomplete file.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  // The descriptor is closed even after a failure, but an earlier error keeps its place in the
  // message.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    std::error_code ec;
    // The error code overload keeps a failed clean-up from throwing in place of the real error.
    fs::remove(tmp, ec);
    throw FileError(fmt::format("cannot write {}: {}", shown, std::strerror(err)));
  }
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) {
    std::error_code ec2;
    fs::remove(tmp, ec2);
    throw FileError(fmt::format("cannot replace {}: {}", shown, ec.message()));
  }
}

std::vector<fs::path> list_files(const fs::path& dir, std::string_view extension) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    // An error during the walk ends it, and the files found so far are still returned.
    if (ec) break;
    const auto& p = it->path();
    const std::string name = p.filename().string();
    // compare gives nonzero for a difference, so this skips names without the suffix. An empty
    // extension matches every name.
    if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension))
      continue;
    std::error_code ec2;
    if (!fs::is_regular_file(p, ec2)) continue;
    out.push_back(p);
  }
  // Directory order is unspecified; sorting by the name's bytes makes it repeatable, with "B"
  // before "a".
  std::sort(out.begin(), out.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return out;
}

std::string local_date() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::string dump_json(const Json& j) { return j.dump(4, ' ', true); }

// Malformed JSON throws the library's parse error, not FileError, so a caller has two kinds to
// handle.
Json read_json_file(const fs::path& path) { return Json::parse(read_file(path)); }

fs::path executable_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable link the working directory stands in for the program's folder.
  if (ec || exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

}  // namespace ppr

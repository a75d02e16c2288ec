#include "ppr/store/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <csignal>
#include <ctime>

#include <dirent.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/vfs.h>
#endif

namespace ppr::platform {

namespace {

// Reads to the end, or to one byte past `max_size`, into `data`, starting with room for `size_hint`
// bytes. `read_some(buffer, length)` answers the bytes it read, 0 at the end, or -1 with errno set.
template <class Buffer, class ReadSome>
void read_all(std::uintmax_t size_hint, std::uintmax_t max_size, Buffer& data, FileRead& r, ReadSome read_some) {
  // One byte more than the file held when it was looked at: a file that grew since is seen to. The room
  // reserved after it lets the JSON reader, which reads ahead of the text's end, parse it where it lies.
  data.reserve(static_cast<std::size_t>(std::min(size_hint, max_size) + 1 + kReadAheadRoom));
  data.resize(static_cast<std::size_t>(std::min(size_hint, max_size) + 1));
  std::size_t done = 0;
  for (;;) {
    if (done == data.size()) data.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(max_size + 1, done * 2)));
    const std::size_t want = std::min<std::size_t>(data.size() - done, std::size_t{1} << 30);
    const long long n = read_some(data.data() + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.error = {errno, std::generic_category()};
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    if (done > max_size) {
      r.too_large = true;
      break;
    }
  }
  data.resize(done);
  if (r.error || r.too_large) data.clear();
}

}  // namespace

#ifdef _WIN32

std::string_view text_line_end() { return "\r\n"; }

fs::path path_from_utf8(std::string_view utf8) { return fs::u8path(utf8.begin(), utf8.end()); }

std::string path_to_utf8(const fs::path& path) { return path.u8string(); }

fs::path executable_path() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return fs::path(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

namespace {
std::string narrow(const wchar_t* w) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
  return out;
}
}  // namespace

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int n = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) args.push_back(narrow(wide[i]));
  ::LocalFree(wide);
  return args;
}

void set_binary_stdout() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

void prepare_heap_for_batch_run() {}

namespace {

fs::file_type type_of(unsigned short mode) {
  switch (mode & _S_IFMT) {
    case _S_IFREG:
      return fs::file_type::regular;
    case _S_IFDIR:
      return fs::file_type::directory;
    case _S_IFCHR:
      return fs::file_type::character;
    case _S_IFIFO:
      return fs::file_type::fifo;
    default:
      return fs::file_type::unknown;
  }
}

std::error_code write_all(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(data.size() - done, 1u << 30));
    const int n = ::_write(fd, data.data() + done, chunk);
    if (n <= 0) return {n < 0 ? errno : EIO, std::generic_category()};
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

template <class Buffer>
FileRead read_regular_into(const fs::path& path, std::uintmax_t max_size, Buffer& data) {
  FileRead r;
  data.clear();
  struct _stat64 st {};
  if (::_wstat64(path.c_str(), &st) != 0) {
    r.error = {errno, std::generic_category()};
    return r;
  }
  r.type = type_of(st.st_mode);
  if (r.type != fs::file_type::regular) return r;
  const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0 || ::_fstat64(fd, &st) != 0) {
    r.error = {errno, std::generic_category()};
    r.type = fs::file_type::none;
    if (fd >= 0) ::_close(fd);
    return r;
  }
  r.type = type_of(st.st_mode);
  if (r.type == fs::file_type::regular) {
    if (static_cast<std::uintmax_t>(st.st_size) > max_size)
      r.too_large = true;
    else
      read_all(static_cast<std::uintmax_t>(st.st_size), max_size, data, r, [fd](char* buf, std::size_t n) {
        return static_cast<long long>(::_read(fd, buf, static_cast<unsigned>(n)));
      });
  }
  ::_close(fd);
  return r;
}

FileState file_state(const fs::path& path) {
  FileState s;
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    s.exists = true;
    s.is_directory = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    s.read_only = (attrs & FILE_ATTRIBUTE_READONLY) != 0;
  }
  if (s.is_directory) return s;
  // A device (NUL, CON, COM1) or a pipe is told from a file by the kind of handle it opens as; the handle
  // asks for no access, so opening it reads or writes nothing.
  const HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
      s.exists = true;
      s.special = true;
      s.read_only = false;
    }
  }
  return s;
}

bool is_descriptor_link(const fs::path&) { return false; }

std::error_code write_new_file(const fs::path& path, std::string_view data, const FileState&) {
  const int fd =
      ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code ec = write_all(fd, data);
  if (!ec && ::_commit(fd) != 0) ec = {errno, std::generic_category()};
  if (::_close(fd) != 0 && !ec) ec = {errno, std::generic_category()};
  return ec;
}

namespace {
// A new empty file, nothing written and nothing flushed: only whether the folder lets one be made.
std::error_code create_empty_file(const fs::path& path) {
  const int fd =
      ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return {errno, std::generic_category()};
  if (::_close(fd) != 0) return {errno, std::generic_category()};
  return {};
}
}  // namespace

std::error_code replace_file(const fs::path& from, const fs::path& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

std::error_code sync_folder(const fs::path&) { return {}; }

void for_each_name_in(const fs::path& dir, const std::function<void(std::string_view)>& f) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    f(path_to_utf8(it->path().filename()));
}

std::error_code write_in_place(const fs::path& path, std::string_view data) {
  const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code ec = write_all(fd, data);
  if (::_close(fd) != 0 && !ec) ec = {errno, std::generic_category()};
  return ec;
}

EnvLookup process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const std::wstring wname = path_from_utf8(name).wstring();
    const wchar_t* v = ::_wgetenv(wname.c_str());
    if (v == nullptr || *v == L'\0') return std::nullopt;
    return narrow(v);
  };
}

#else  // POSIX

std::string_view text_line_end() { return "\n"; }

fs::path path_from_utf8(std::string_view utf8) { return fs::path(std::string(utf8)); }

std::string path_to_utf8(const fs::path& path) { return path.string(); }

fs::path executable_path() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void set_binary_stdout() {}

void prepare_heap_for_batch_run() {
#ifdef __GLIBC__
  constexpr std::size_t kHeapStep = std::size_t{256} << 20;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* volatile grow = std::malloc(1 << 20);  // volatile: the pair must not be optimised away
  std::free(grow);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t begin = (before + kHugePage - 1) & ~(kHugePage - 1), end = after & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

fs::file_type type_of(mode_t mode) {
  if (S_ISREG(mode)) return fs::file_type::regular;
  if (S_ISDIR(mode)) return fs::file_type::directory;
  if (S_ISCHR(mode)) return fs::file_type::character;
  if (S_ISBLK(mode)) return fs::file_type::block;
  if (S_ISFIFO(mode)) return fs::file_type::fifo;
  if (S_ISSOCK(mode)) return fs::file_type::socket;
  return fs::file_type::unknown;
}

std::error_code write_all(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {n < 0 ? errno : EIO, std::generic_category()};
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// While alive, a write to a pipe whose reader has gone fails with EPIPE instead of ending the process: a
// save into a FIFO must not take the window, and the project in it, down with it.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    held_ = ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
    was_pending_ = held_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalHeld() {
    if (!held_) return;
    // A SIGPIPE raised by the write is taken back before the old mask returns; one that was already
    // pending stays for its owner.
    sigset_t pending;
    if (!was_pending_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{};
      ::sigtimedwait(&pipe_, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_{}, old_{};
  bool held_ = false, was_pending_ = false;
};

}  // namespace

template <class Buffer>
FileRead read_regular_into(const fs::path& path, std::uintmax_t max_size, Buffer& data) {
  FileRead r;
  data.clear();
  struct stat st {};
  // The type is looked at before anything is opened: opening a device can do something by itself.
  if (::stat(path.c_str(), &st) != 0) {
    r.error = last_error();
    return r;
  }
  r.type = type_of(st.st_mode);
  if (r.type != fs::file_type::regular) return r;
  // Should a pipe take the file's place in between, O_NONBLOCK keeps the open from waiting for a writer;
  // a regular file reads as it would without it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    r.error = last_error();
    r.type = fs::file_type::none;
    if (fd >= 0) ::close(fd);
    return r;
  }
  r.type = type_of(st.st_mode);
  if (r.type == fs::file_type::regular) {
    if (static_cast<std::uintmax_t>(st.st_size) > max_size)
      r.too_large = true;
    else
      read_all(static_cast<std::uintmax_t>(st.st_size), max_size, data, r,
               [fd](char* buf, std::size_t n) { return static_cast<long long>(::read(fd, buf, n)); });
  }
  ::close(fd);
  return r;
}

FileState file_state(const fs::path& path) {
  FileState s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.is_directory = S_ISDIR(st.st_mode);
  s.special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
  s.permissions = st.st_mode & 07777;
  s.read_only = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS);
  return s;
}

bool is_descriptor_link(const fs::path& link) {
#ifdef __linux__
  // The links of /proc (and of /dev/fd, which leads there) are the kernel's: a link in a folder of the
  // process file system stands for an open file, whatever its text says.
  struct statfs fs_info {};
  const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
  return ::statfs(folder.c_str(), &fs_info) == 0 && fs_info.f_type == PROC_SUPER_MAGIC;
#else
  (void)link;
  return false;
#endif
}

std::error_code write_new_file(const fs::path& path, std::string_view data, const FileState& keep) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  std::error_code ec;
  // A private file stays private: the replacement takes the old file's permission bits.
  if (keep.exists && ::fchmod(fd, keep.permissions) != 0) ec = last_error();
  if (!ec) ec = write_all(fd, data);
  if (!ec && ::fsync(fd) != 0) ec = last_error();
  if (::close(fd) != 0 && !ec) ec = last_error();
  return ec;
}

namespace {
// A new empty file, nothing written and nothing flushed: only whether the folder lets one be made.
std::error_code create_empty_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  if (::close(fd) != 0) return last_error();
  return {};
}
}  // namespace

std::error_code replace_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

void for_each_name_in(const fs::path& dir, const std::function<void(std::string_view)>& f) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") f(name);
  }
  ::closedir(d);
}

std::error_code sync_folder(const fs::path& dir) {
  const fs::path folder = dir.empty() ? fs::path(".") : dir;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  std::error_code ec;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // A file system that cannot flush a folder answers EINVAL: its renames are as durable as it makes them.
    if (errno != EINVAL) ec = last_error();
    break;
  }
  ::close(fd);
  return ec;
}

std::error_code write_in_place(const fs::path& path, std::string_view data) {
  const PipeSignalHeld held;
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_error();
  // A regular file behind /dev/stdout: what the stream's earlier writes put there stays, the text follows it.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_APPEND);
  }
  std::error_code ec = write_all(fd, data);
  if (::close(fd) != 0 && !ec) ec = last_error();
  return ec;
}

EnvLookup process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
  };
}

#endif

unsigned random_tag() {
#ifdef __linux__
  unsigned tag = 0;
  if (getrandom(&tag, sizeof tag, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof tag)) return tag;
#endif
  std::random_device rd;
  return rd();
}

bool folder_writable(const fs::path& dir) {
  const fs::path probe = dir / fmt::format(".write-test.{:x}", random_tag());
  // Made and removed at every start of the window: a flush to the disk would only cost the start time.
  if (create_empty_file(probe)) return false;
  std::error_code ec;
  fs::remove(probe, ec);
  return true;
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else HOME + the default.
fs::path base_folder(const EnvLookup& env, const char* variable, const char* home_default) {
#ifdef _WIN32
  (void)variable;
  (void)home_default;
  if (const auto local = env("LOCALAPPDATA")) return path_from_utf8(*local);
  if (const auto profile = env("USERPROFILE")) return path_from_utf8(*profile) / "AppData" / "Local";
  return fs::temp_directory_path();
#else
  if (const auto v = env(variable); v && path_from_utf8(*v).is_absolute()) return path_from_utf8(*v);
  const auto home = env("HOME");
  return (home ? path_from_utf8(*home) : fs::path("/tmp")) / home_default;
#endif
}

}  // namespace

RunFolders run_folders(const fs::path& program_dir, const EnvLookup& env) {
  RunFolders f;
  // The shipped files of an installed program live in <prefix>/share/muxsmith; a portable copy keeps them
  // beside the executable.
  std::error_code ec;
  const fs::path share = (program_dir / ".." / "share" / "muxsmith").lexically_normal();
  const bool installed_layout = !fs::is_directory(program_dir / "data", ec) && fs::is_directory(share, ec);
  f.portable = !installed_layout && folder_writable(program_dir);
  if (f.portable) {
    f.config_file = program_dir / "config.json";
    f.log_parent = program_dir;
    f.tmp_dir = program_dir / "Temp";
    f.icon_dir = program_dir / "icon";
    f.data_dirs = {program_dir / "data"};
    return f;
  }
  const fs::path shipped = installed_layout ? share : program_dir;
  const fs::path config = base_folder(env, "XDG_CONFIG_HOME", ".config") / "muxsmith";
  const fs::path state = base_folder(env, "XDG_STATE_HOME", ".local/state") / "muxsmith";
  const fs::path cache = base_folder(env, "XDG_CACHE_HOME", ".cache") / "muxsmith";
  const fs::path data = base_folder(env, "XDG_DATA_HOME", ".local/share") / "muxsmith";
  f.config_file = config / "config.json";
  if (fs::is_regular_file(shipped / "config.json", ec)) f.shipped_config = shipped / "config.json";
  f.log_parent = state;
  f.tmp_dir = cache / "Temp";
  f.icon_dir = shipped / "icon";
  f.data_dirs = {data / "data", shipped / "data"};
  return f;
}

void prepare_run_folders(const RunFolders& folders) {
  if (folders.portable) return;
  std::error_code ec;
  fs::create_directories(folders.config_file.parent_path(), ec);
  fs::create_directories(folders.log_parent, ec);
  if (!folders.shipped_config.empty() && !fs::exists(folders.config_file, ec))
    fs::copy_file(folders.shipped_config, folders.config_file, ec);
}

FileRead read_regular_file(const fs::path& path, std::uintmax_t max_size, std::string& data) {
  return read_regular_into(path, max_size, data);
}

FileRead read_regular_file(const fs::path& path, std::uintmax_t max_size, TextBuffer& data) {
  return read_regular_into(path, max_size, data);
}

}  // namespace ppr::platform

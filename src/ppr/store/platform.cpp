#include "ppr/store/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace ppr::platform {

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

FileState file_state(const fs::path& path) {
  FileState s;
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return s;
  s.exists = true;
  s.is_directory = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
  s.read_only = (attrs & FILE_ATTRIBUTE_READONLY) != 0;
  return s;
}

std::error_code write_new_file(const fs::path& path, std::string_view data, const FileState&) {
  const int fd =
      ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code ec;
  std::size_t done = 0;
  while (done < data.size()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(data.size() - done, 1u << 30));
    const int n = ::_write(fd, data.data() + done, chunk);
    if (n <= 0) {
      ec = {n < 0 ? errno : EIO, std::generic_category()};
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!ec && ::_commit(fd) != 0) ec = {errno, std::generic_category()};
  if (::_close(fd) != 0 && !ec) ec = {errno, std::generic_category()};
  return ec;
}

std::error_code replace_file(const fs::path& from, const fs::path& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  return {static_cast<int>(::GetLastError()), std::system_category()};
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

FileState file_state(const fs::path& path) {
  FileState s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.is_directory = S_ISDIR(st.st_mode);
  s.permissions = st.st_mode & 07777;
  s.read_only = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS);
  return s;
}

std::error_code write_new_file(const fs::path& path, std::string_view data, const FileState& keep) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code ec;
  // A private file stays private: the replacement takes the old file's permission bits.
  if (keep.exists && ::fchmod(fd, keep.permissions) != 0) ec = {errno, std::generic_category()};
  std::size_t done = 0;
  while (!ec && done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ec = {n < 0 ? errno : EIO, std::generic_category()};
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!ec && ::fsync(fd) != 0) ec = {errno, std::generic_category()};
  if (::close(fd) != 0 && !ec) ec = {errno, std::generic_category()};
  return ec;
}

std::error_code replace_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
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

bool folder_writable(const fs::path& dir) {
  std::random_device rd;
  const fs::path probe = dir / fmt::format(".write-test.{:x}", rd());
  if (write_new_file(probe, {}, FileState{})) return false;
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

}  // namespace ppr::platform

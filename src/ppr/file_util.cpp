#include "ppr/file_util.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <unistd.h>

namespace ppr {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw FileError(fmt::format("cannot read {}", path.string()));
  return ss.str();
}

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

  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::random_device rd;
  const fs::path tmp = dir / fmt::format(".{}.{:x}.tmp", path.filename().string(), rd());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) throw FileError(fmt::format("cannot write {}: {}", path.string(), std::strerror(errno)));
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  const int write_errno = errno;
  const bool flushed = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!written || !flushed || !closed) {
    std::error_code ec;
    fs::remove(tmp, ec);
    throw FileError(fmt::format("cannot write {}: {}", path.string(), std::strerror(written ? errno : write_errno)));
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    std::error_code ec2;
    fs::remove(tmp, ec2);
    throw FileError(fmt::format("cannot replace {}: {}", path.string(), ec.message()));
  }
}

std::vector<fs::path> list_files(const fs::path& dir, std::string_view extension) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const auto& p = it->path();
    const std::string name = p.filename().string();
    if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension))
      continue;
    std::error_code ec2;
    if (!fs::is_regular_file(p, ec2)) continue;
    out.push_back(p);
  }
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

Json read_json_file(const fs::path& path) { return Json::parse(read_file(path)); }

fs::path executable_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

}  // namespace ppr

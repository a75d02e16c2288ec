#include "ppr/store/file_util.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "ppr/store/platform.h"

namespace ppr {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(fmt::format("cannot open {}: {}", shown_path(path), std::strerror(errno)));
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw FileError(fmt::format("cannot read {}", shown_path(path)));
  return ss.str();
}

namespace {

// The file that a write to `path` lands in: symbolic links are followed to their final target (which
// need not exist yet), so that the link itself is kept and its target receives the text.
fs::path follow_links(const fs::path& path) {
  fs::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) throw FileError(fmt::format("cannot write {}: {}", shown_path(path), ec.message()));
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  throw FileError(fmt::format("cannot write {}: too many levels of symbolic links", shown_path(path)));
}

}  // namespace

void write_file_atomic(const fs::path& path, std::string_view content, LineEnd line_end) {
  std::string data;
  const std::string_view eol = line_end == LineEnd::Platform ? platform::text_line_end() : std::string_view("\n");
  if (eol != "\n") {
    data.reserve(content.size() + content.size() / 16);
    for (char c : content) {
      if (c == '\n')
        data.append(eol);
      else
        data.push_back(c);
    }
  } else {
    data.assign(content);
  }

  // Every message names the path the caller was given; the temporary file is never mentioned.
  const fs::path target = follow_links(path);
  const std::string shown =
      target == path ? shown_path(path) : fmt::format("{} (link to {})", shown_path(path), shown_path(target));
  const platform::FileState old = platform::file_state(target);
  if (old.exists) {
    if (old.is_directory) throw FileError(fmt::format("cannot write {}: it is a folder", shown));
    // The rename below would replace a file that the user may not write; refuse it as writing in place would.
    if (old.read_only) throw FileError(fmt::format("cannot write {}: the file is read-only", shown));
  }

  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device rd;
  const fs::path tmp = dir / platform::path_from_utf8(fmt::format(".{}.{:x}.tmp", shown_path(target.filename()), rd()));
  if (const std::error_code ec = platform::write_new_file(tmp, data, old)) {
    std::error_code ec2;
    fs::remove(tmp, ec2);
    if (ec == std::errc::permission_denied || ec == std::errc::read_only_file_system)
      throw FileError(
          fmt::format("cannot write {}: the folder {} is not writable ({})", shown, shown_path(dir), ec.message()));
    throw FileError(fmt::format("cannot write {}: {}", shown, ec.message()));
  }
  if (const std::error_code ec = platform::replace_file(tmp, target)) {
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
    if (ec) break;
    const auto& p = it->path();
    const std::string name = shown_path(p.filename());
    if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension))
      continue;
    std::error_code ec2;
    if (!fs::is_regular_file(p, ec2)) continue;
    out.push_back(p);
  }
  std::sort(out.begin(), out.end(),
            [](const fs::path& a, const fs::path& b) { return shown_path(a.filename()) < shown_path(b.filename()); });
  return out;
}

std::string local_date() {
  const std::tm tm = platform::local_time(std::time(nullptr));
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::string dump_json(const Json& j) { return j.dump(4, ' ', true); }

Json read_json_file(const fs::path& path) { return Json::parse(read_file(path)); }

fs::path executable_dir() {
  const fs::path exe = platform::executable_path();
  std::error_code ec;
  if (exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

std::string shown_path(const fs::path& path) { return platform::path_to_utf8(path); }

}  // namespace ppr

#include "ppr/store/file_util.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "ppr/store/platform.h"

namespace ppr {

namespace {

const char* kind_of(fs::file_type type) {
  switch (type) {
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::fifo:
      return "a pipe (FIFO)";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "a special file";
  }
}

// A size limit as people say it: whole megabytes (of 2^20 bytes) as "64 MB", any other in bytes.
std::string size_text(std::uintmax_t bytes) {
  constexpr std::uintmax_t kMB = std::uintmax_t{1} << 20;
  if (bytes >= kMB && bytes % kMB == 0) return fmt::format("{} MB", bytes / kMB);
  return fmt::format("{} bytes", bytes);
}

}  // namespace

std::string read_file(const fs::path& path, std::uintmax_t max_size) {
  std::string data;
  read_file(path, max_size, data);
  return data;
}

namespace {

// Throws FileError for what a read found wrong.
void check_read(const fs::path& path, std::uintmax_t max_size, const platform::FileRead& r) {
  if (!r.error && r.type == fs::file_type::regular && !r.too_large) return;
  const std::string shown = shown_path(path);
  if (r.error)
    throw FileError(fmt::format(r.type == fs::file_type::none ? "cannot open {}: {}" : "cannot read {}: {}", shown,
                                r.error.message()));
  if (r.type == fs::file_type::directory) throw FileError(fmt::format("cannot read {}: it is a folder", shown));
  if (r.type != fs::file_type::regular)
    throw FileError(fmt::format("cannot read {}: it is {}, not a regular file", shown, kind_of(r.type)));
  if (r.too_large) throw FileError(fmt::format("cannot read {}: it is larger than {}", shown, size_text(max_size)));
}

}  // namespace

void read_file(const fs::path& path, std::uintmax_t max_size, std::string& data) {
  check_read(path, max_size, platform::read_regular_file(path, max_size, data));
}

void read_file(const fs::path& path, std::uintmax_t max_size, TextBuffer& data) {
  check_read(path, max_size, platform::read_regular_file(path, max_size, data));
}

namespace {

// A temporary file of a write that is older than this belongs to no write that is still running here: it
// is when this program started, less the coarseness of file times. The kernel stamps a file with a clock
// that lags by up to a tick, and FAT keeps times in steps of two seconds, so a temporary file made by a
// write right after the start can carry a time before it.
const fs::file_time_type kStaleBefore = fs::file_time_type::clock::now() - std::chrono::seconds(3);

constexpr std::string_view kTemporarySuffix = ".tmp";

// The temporary file that a write of the file `name` goes through: ".NAME.<tag>.tmp", hidden, in the
// target's folder; the tag is a random number in lower-case hexadecimal.
std::string temporary_name(const std::string& name, unsigned tag) { return fmt::format(".{}.{:x}.tmp", name, tag); }

// Whether `file` is a name that temporary_name gives for `name`.
bool is_temporary_of(std::string_view file, std::string_view name) {
  const std::size_t head = name.size() + 2;  // "." NAME "."
  if (file.size() <= head + kTemporarySuffix.size() || file[0] != '.' || file.substr(1, name.size()) != name ||
      file[head - 1] != '.' || file.substr(file.size() - kTemporarySuffix.size()) != kTemporarySuffix)
    return false;
  const std::string_view tag = file.substr(head, file.size() - head - kTemporarySuffix.size());
  return tag.size() <= 2 * sizeof(unsigned) &&
         std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A save killed between creating its temporary file and the rename leaves that file behind. Those of the
// file `name` in `dir` that are older than this program go before the next write of the file; a newer
// one may belong to a write of another program that is running now, and stays.
void remove_stale_temporaries(const fs::path& dir, const fs::path& name) {
  const std::string target = shown_path(name);
  // The folder's names are looked at first: a path is made only for a temporary file of this target.
  std::vector<fs::path> found;
  platform::for_each_name_in(dir, [&](std::string_view file) {
    if (is_temporary_of(file, target)) found.push_back(dir / platform::path_from_utf8(file));
  });
  for (const fs::path& p : found) {
    std::error_code ec2;
    if (!fs::is_regular_file(fs::symlink_status(p, ec2))) continue;
    const fs::file_time_type written = fs::last_write_time(p, ec2);
    if (ec2 || written >= kStaleBefore) continue;
    if (fs::remove(p, ec2)) SPDLOG_DEBUG("removed {}, left behind by a save that did not finish", shown_path(p));
  }
}

// The file that a write to `path` lands in: symbolic links are followed to their final target (which
// need not exist yet), so that the link itself is kept and its target receives the text. Absent for a
// link that stands for an open file (/dev/stdout when it leads to a file), whose text does not name it.
std::optional<fs::path> follow_links(const fs::path& path) {
  fs::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    if (platform::is_descriptor_link(p)) return std::nullopt;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) throw FileError(fmt::format("cannot write {}: {}", shown_path(path), ec.message()));
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  throw FileError(fmt::format("cannot write {}: too many levels of symbolic links", shown_path(path)));
}

// A device, a pipe or the file behind /dev/stdout takes the text as it stands; no temporary file.
void write_in_place(const fs::path& path, std::string_view data) {
  if (const std::error_code ec = platform::write_in_place(path, data))
    throw FileError(fmt::format("cannot write {}: {}", shown_path(path), ec.message()));
}

}  // namespace

void write_file_atomic(const fs::path& path, std::string_view content, LineEnd line_end) {
  // The text is written as it lies unless its line ends change: a large export is not copied first.
  std::string converted;
  std::string_view data = content;
  const std::string_view eol = line_end == LineEnd::Platform ? platform::text_line_end() : std::string_view("\n");
  if (eol != "\n") {
    converted.reserve(content.size() + content.size() / 16);
    for (char c : content) {
      if (c == '\n')
        converted.append(eol);
      else
        converted.push_back(c);
    }
    data = converted;
  }

  // Renaming a file over a device or a pipe would put a plain file in its place (as root, in /dev too)
  // and leave its reader without the text: /dev/null, a terminal or a FIFO is written in place.
  if (platform::file_state(path).special) return write_in_place(path, data);
  const std::optional<fs::path> followed = follow_links(path);
  if (!followed) return write_in_place(path, data);

  // Every message names the path the caller was given; the temporary file is never mentioned.
  const fs::path& target = *followed;
  const std::string shown =
      target == path ? shown_path(path) : fmt::format("{} (link to {})", shown_path(path), shown_path(target));
  const platform::FileState old = platform::file_state(target);
  if (old.exists) {
    if (old.is_directory) throw FileError(fmt::format("cannot write {}: it is a folder", shown));
    // The rename below would replace a file that the user may not write; refuse it as writing in place would.
    if (old.read_only) throw FileError(fmt::format("cannot write {}: the file is read-only", shown));
  }

  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  remove_stale_temporaries(dir, target.filename());
  const fs::path tmp =
      dir / platform::path_from_utf8(temporary_name(shown_path(target.filename()), platform::random_tag()));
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
  // The new name is on the disk only when the folder is: until then a power cut can bring the old file back.
  if (const std::error_code ec = platform::sync_folder(dir))
    throw FileError(fmt::format("{} was replaced, but its folder {} could not be flushed to the disk ({})", shown,
                                shown_path(dir), ec.message()));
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

Json read_json_file(const fs::path& path, std::uintmax_t max_size) { return parse_json(read_file(path, max_size)); }

fs::path executable_dir() {
  const fs::path exe = platform::executable_path();
  std::error_code ec;
  if (exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

std::string shown_path(const fs::path& path) { return platform::path_to_utf8(path); }

std::string safe_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool refused = u < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    out += refused ? '_' : c;
  }
  // Windows drops trailing dots and blanks from a name, so "board." would name the file "board".
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  if (out.empty()) return "_";
  // Device names are reserved with any extension: "nul.txt" is the device too.
  std::string stem = out.substr(0, out.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
  static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                         "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                         "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  for (const char* device : kDevices)
    if (stem == device) return "_" + out;
  return out;
}

}  // namespace ppr

// File helpers: whole-file reads, atomic whole-file writes, sorted directory listings, dates, JSON layout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ppr/model/json_types.h"
#include "ppr/store/text_buffer.h"

namespace ppr {

namespace fs = std::filesystem;

// A file could not be read or written; what() names the file and the reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class LineEnd {
  Platform,  // the platform's text line end: CR LF on Windows, LF elsewhere (JSON, .diff files)
  LF,        // a single line feed on every platform (device-tree files)
};

// The largest files the readers take, far above any real one: a project, a board template or config.json,
// and a chip description. A longer file is refused before it is read, so that a wrong choice (a disk image,
// a log) cannot fill the memory.
inline constexpr std::uintmax_t kMaxProjectFileSize = std::uintmax_t{64} << 20;
inline constexpr std::uintmax_t kMaxChipFileSize = std::uintmax_t{256} << 20;

// The deepest nesting of arrays and objects that a file may have; no real file comes near it.
inline constexpr int kMaxJsonDepth = 256;

// JSON text nested deeper than kMaxJsonDepth; what() says so, without a file name.
class JsonDepthError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that is not JSON; what() gives the reason, without a file name.
class JsonSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a whole regular file as bytes. Throws FileError, naming the file, when it cannot be opened or read,
// when it is not a regular file (a folder, a device such as /dev/zero, a pipe, which is never waited
// on, a socket), or when it is longer than `max_size` bytes.
std::string read_file(const fs::path& path, std::uintmax_t max_size = kMaxChipFileSize);
// The same into `data`, whose memory is reused: a reader of many files in turn touches no fresh memory
// for each. On a throw `data` is empty.
void read_file(const fs::path& path, std::uintmax_t max_size, std::string& data);
// The same into a buffer whose room is not cleared first: for a file of megabytes.
void read_file(const fs::path& path, std::uintmax_t max_size, TextBuffer& data);

// Writes `content` (lines separated by '\n') to `path` as a whole: a temporary file in the same folder is
// written, flushed and renamed over the target, and the folder is flushed after the rename, so a failure
// leaves any old file intact and a finished write survives a power cut. What is replaced keeps its
// nature: a symbolic link stays a link and its (final) target receives the text, a replaced file's
// permission bits are kept, and a file that the user may not write is refused, as it would be when
// written in place. A target that exists and is not a regular file (/dev/null, a terminal, a FIFO, a
// socket, /dev/stdout) is written in place instead, never replaced. Temporary files of this target left
// by a write that was killed before this program started are removed first. Throws FileError; its text
// names `path` and says why (a read-only file, a folder that does not let a file be created, ...).
void write_file_atomic(const fs::path& path, std::string_view content, LineEnd line_end);

// Regular files of `dir` whose name ends with `extension` (e.g. ".json"), in sorted name order.
// A missing or unreadable directory gives an empty list.
std::vector<fs::path> list_files(const fs::path& dir, std::string_view extension);

// Today's local date as YYYY-MM-DD.
std::string local_date();

// The project-file layout: four-blank indent, ASCII only with lower-case \u escapes, no final newline.
// Throws nlohmann::json::type_error on text that is not valid UTF-8.
std::string dump_json(const Json& j);

// Parses JSON text, member order kept, in time linear in its size: every file the program reads is parsed
// here or by the data library's scan (json_reader.h). Nesting deeper than kMaxJsonDepth is refused while
// parsing, before the deep part exists, because copies, comparisons and dumps of the parsed value recurse
// once per level: a file of a few hundred kilobytes could otherwise nest deep enough to overflow the
// stack. Throws JsonSyntaxError or JsonDepthError.
Json parse_json(std::string_view text);

// Reads and parses a whole file (see read_file and parse_json). Throws FileError, JsonSyntaxError or
// JsonDepthError.
Json read_json_file(const fs::path& path, std::uintmax_t max_size = kMaxChipFileSize);

// Directory of the running executable, or the current directory when unknown.
fs::path executable_dir();

// A path as UTF-8 text, for messages and logs (a narrow path string is not UTF-8 on every platform).
std::string shown_path(const fs::path& path);

// A file name (UTF-8, no folder) made from free text such as a project's name, usable on every platform
// the files travel to: the characters that Windows refuses in a name (< > : " / \ | ? * and the control
// characters) become "_", trailing dots and blanks go, and a name that Windows reserves for a device (CON,
// NUL, COM1, ...) gets a "_" in front. An empty result is "_". Other text, non-ASCII included, is kept.
std::string safe_file_name(std::string_view text);

}  // namespace ppr

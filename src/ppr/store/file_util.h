// File helpers: whole-file reads, atomic whole-file writes, sorted directory listings, dates, JSON layout.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ppr/model/json_types.h"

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

// Reads a whole file as bytes. Throws FileError when it cannot be opened or read.
std::string read_file(const fs::path& path);

// Writes `content` (lines separated by '\n') to `path` as a whole: a temporary file in the same folder is
// written, flushed and renamed over the target, so a failure leaves any old file intact. What is replaced
// keeps its nature: a symbolic link stays a link and its (final) target receives the text, a replaced
// file's permission bits are kept, and a file that the user may not write is refused, as it would be
// when written in place. Throws FileError; its text names `path` and says why (a read-only file, a folder
// that does not let a file be created, ...).
void write_file_atomic(const fs::path& path, std::string_view content, LineEnd line_end);

// Regular files of `dir` whose name ends with `extension` (e.g. ".json"), in sorted name order.
// A missing or unreadable directory gives an empty list.
std::vector<fs::path> list_files(const fs::path& dir, std::string_view extension);

// Today's local date as YYYY-MM-DD.
std::string local_date();

// The project-file layout: four-blank indent, ASCII only with lower-case \u escapes, no final newline.
// Throws nlohmann::json::type_error on text that is not valid UTF-8.
std::string dump_json(const Json& j);

// Parses a whole file as JSON (member order kept). Throws FileError or nlohmann::json::parse_error.
Json read_json_file(const fs::path& path);

// Directory of the running executable, or the current directory when unknown.
fs::path executable_dir();

// A path as UTF-8 text, for messages and logs (a narrow path string is not UTF-8 on every platform).
std::string shown_path(const fs::path& path);

}  // namespace ppr

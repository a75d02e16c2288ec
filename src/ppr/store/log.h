// The diagnostic log: spdlog, debug level, one "file:function    message" line per record.
#pragma once

#include <filesystem>

namespace ppr {

namespace fs = std::filesystem;

struct LogTarget {
  fs::path log_dir;   // program_dir/Log, or program_dir (console, or Log could not be made)
  fs::path log_file;  // empty for console logging
};

// Start-up reads files before the settings say where the log goes: from this call on, records are kept in
// memory until init_log, which writes them to its destination first, in their order and in its layout.
void start_log_buffer();

// Replaces the default logger (earlier destinations removed); records kept since start_log_buffer go
// to the new destination first. Console: standard error. File: appends to
// <log_dir>/log_YYYY-MM-DD.txt (local date of this call), log_dir = program_dir/Log created when missing,
// or program_dir when that fails. A log file that cannot be opened falls back to standard error with a
// record saying why (log_file is then empty). Every record is flushed at once.
// `program_dir` is the folder that holds Log: the program's own, or the user's state folder of an installed
// program.
LogTarget init_log(const fs::path& program_dir, bool to_file);

}  // namespace ppr

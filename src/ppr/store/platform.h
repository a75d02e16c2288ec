// Everything that differs between Windows and the POSIX systems: text line ends, paths as UTF-8 text,
// the running executable, local time, the raw file calls behind atomic writes, the command line, and the
// folders a run reads and writes (a portable copy beside the executable, or an installed program with the
// user's own folders). No other file tests the platform.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ppr/store/text_buffer.h"

namespace ppr::platform {

namespace fs = std::filesystem;

// The line end of text files that people open in the platform's editors: "\r\n" on Windows, "\n" elsewhere.
std::string_view text_line_end();

// Paths to and from UTF-8 text. On Windows a narrow path string would be read in the ANSI code page, so
// every path that comes from text (settings, project members, the command line) goes through these.
fs::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const fs::path& path);

// The running executable's full path; empty when it cannot be found.
fs::path executable_path();

// A number that a name made of it is unlikely to share with another process's: the tag of a temporary
// file. Read from the system's random source (getrandom on Linux, which costs one call; the library's
// random device elsewhere).
unsigned random_tag();

// The local time of `t` (thread-safe).
std::tm local_time(std::time_t t);

// The program's arguments without the program name, as UTF-8 (on Windows read from the wide command line,
// so file names in any script survive).
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Makes standard output carry bytes as they are written (no "\n" -> "\r\n" translation on Windows).
void set_binary_stdout();

// For a process that reads its inputs, builds its tables and ends, where page faults are the larger part
// of the time: large blocks come from the heap and freed memory stays there (the tables reuse the pages
// of the file texts and the parser's buffers), and the heap grows in one step that the kernel may back
// with huge pages (one fault for 2 MB instead of 512). Call first thing in main; does nothing where the
// C library offers no such control.
void prepare_heap_for_batch_run();

// ---- raw file calls of the readers ---------------------------------------------------------------------
// What one read of a whole file found. Only a regular file is read: a folder, a device (/dev/zero and
// /dev/urandom never end), a pipe (which waits for a writer) or a socket is reported by its type alone.
struct FileRead {
  std::error_code error;                     // the system's, when the path could not be opened or read
  fs::file_type type = fs::file_type::none;  // what the path names, links followed; none after an error
  bool too_large = false;                    // a regular file longer than the limit: nothing was read
};

// Reads the regular file `path` into `data` when it holds at most `max_size` bytes. The path's type is
// looked at before it is opened, and it is opened so that a pipe without a writer never waits. `data`
// keeps at least kReadAheadRoom bytes of capacity after the text (the JSON reader's read-ahead).
inline constexpr std::size_t kReadAheadRoom = 64;
FileRead read_regular_file(const fs::path& path, std::uintmax_t max_size, std::string& data);
// The same into a buffer whose room is not cleared before the read fills it.
FileRead read_regular_file(const fs::path& path, std::uintmax_t max_size, TextBuffer& data);

// ---- raw file calls of the atomic write ----------------------------------------------------------------
struct FileState {
  bool exists = false;
  bool is_directory = false;
  bool special = false;      // neither a regular file nor a folder: a device, a pipe, a socket
  bool read_only = false;    // the user may not write the file itself
  unsigned permissions = 0;  // POSIX permission bits, kept by a replacement; unused on Windows
};
// The state of what `path` names, symbolic links followed as opening it would follow them.
FileState file_state(const fs::path& path);

// True for a symbolic link that the system resolves to an already open file rather than by its text, so
// that reading the link does not name the file: /dev/stdout, /dev/fd/N and /proc/PID/fd/N on Linux
// (their text may be "pipe:[1234]"). Always false on Windows.
bool is_descriptor_link(const fs::path& link);

// Creates `path`, which must not exist, writes `data` to it, flushes it to the disk and closes it. With
// `keep` describing an existing file, the new file takes its permission bits. The error is the system's
// (permission_denied or read_only_file_system when the folder does not let a file be created).
std::error_code write_new_file(const fs::path& path, std::string_view data, const FileState& keep);

// Renames `from` over `to`, replacing it in one step.
std::error_code replace_file(const fs::path& from, const fs::path& to);

// Calls f(name) with the UTF-8 name of every entry of the folder `dir` but "." and "..", in the system's
// order; nothing when the folder cannot be read. Names only: a scan that looks for a few of them builds
// no path for the rest.
void for_each_name_in(const fs::path& dir, const std::function<void(std::string_view)>& f);

// Flushes the entries of the folder `dir` to the disk, so that a rename in it survives a power cut. A
// folder that cannot be opened for this (one that the user may write but not read) is left alone: its
// file's bytes were flushed before the rename. Nothing on Windows, whose rename is written through.
std::error_code sync_folder(const fs::path& dir);

// Writes `data` into the existing `path` as it stands, without a temporary file, without truncating it
// and without a flush: the way to write a device or a pipe (/dev/null, a terminal, a FIFO, which makes
// this wait for a reader as any writer of a FIFO does). A regular file reached this way (through
// /dev/stdout) is appended to, as the stream it stands for would be.
std::error_code write_in_place(const fs::path& path, std::string_view data);

// ---- the folders of a run ------------------------------------------------------------------------------
// A portable copy (the zip, a build tree: a program folder the user may write) keeps settings, Log/ and
// Temp/ beside the executable and reads data/ there. An installed program (no data/ beside the executable
// but a <prefix>/share/muxsmith, or a program folder the user cannot write) keeps the settings, the log and
// temporary files in the user's folders and reads chip descriptions and templates from the user's data
// folder first, then from the shipped one.
struct RunFolders {
  bool portable = true;
  fs::path config_file;     // config.json that is read at start-up and written at exit
  fs::path shipped_config;  // the settings a first run of an installed program starts from; empty if none
  fs::path log_parent;      // Log/ is made here; console logging names this folder too
  fs::path tmp_dir;         // Temp
  fs::path icon_dir;
  std::vector<fs::path> data_dirs;  // searched in this order: the first file for a chip wins
};

// Reads an environment variable; absent when unset or empty.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvLookup process_environment();

// The folders for a program in `program_dir`. `env` gives XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_CACHE_HOME,
// XDG_DATA_HOME and HOME (on Windows LOCALAPPDATA). Creates nothing.
RunFolders run_folders(const fs::path& program_dir, const EnvLookup& env = process_environment());

// Makes the folder of the settings file of an installed program and, on its first run, copies the shipped
// settings there. Nothing for a portable copy. Failures are left to the reads and writes that follow.
void prepare_run_folders(const RunFolders& folders);

// Whether a file can be created in `dir` (tried, not guessed from permission bits).
bool folder_writable(const fs::path& dir);

}  // namespace ppr::platform

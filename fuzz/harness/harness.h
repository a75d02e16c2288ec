// One function per outside input of the program, run on raw bytes: what the program does with a
// config.json, a chip description, a project file, the command line of muxsmith-cli and a board's
// device-tree include files, followed by the
// work that comes after a successful read. Toolkit-free, so the fuzz targets and the ordinary test run
// (which replays the saved regression inputs) execute the same code.
//
// An input the program rejects is no fault. A fault is a crash, a sanitizer report, an exception where
// the program has no handler for one, or a broken property (a file written that does not read back as it
// was written, an undo that does not restore the tables); the last two throw Violation.
#pragma once

#include <string>
#include <string_view>

namespace fuzzh {

// A broken property. Deliberately not a std::exception, so that no handler for read errors swallows it.
struct Violation {
  std::string what;
};

[[noreturn]] void violation(std::string what);

// config.json bytes: the settings, the recent list built from them, and the file text written back.
void run_settings(std::string_view data);
// A chip description: the catalogue, the GPIO-to-domain map, the pin and route tables and the views'
// models built from it, then filters, sorts, collisions, commands and their undo, exports and checks.
void run_chip(std::string_view data);
// A project file, optionally followed by kProjectSeparator and a second project to compare it with,
// opened on a fixed chip description (the one its "chip" names when it is one of the fixed ones).
void run_project(std::string_view data);
// muxsmith-cli arguments separated by NUL bytes, parsed, and run inside a scratch folder when every file
// they name lies inside it.
void run_cli_args(std::string_view data);
// A board's pinctrl include file, optionally followed by kDtsSeparator and its IO-domain include file,
// imported into a new project of a demo chip; the project's own export then imports again unchanged.
void run_dts_import(std::string_view data);

inline constexpr std::string_view kProjectSeparator = "\n#----\n";
inline constexpr std::string_view kDtsSeparator = "\n/*----*/\n";

}  // namespace fuzzh

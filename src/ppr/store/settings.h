// config.json: the settings map and the values the program reads from it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ppr/model/json_types.h"
#include "ppr/model/ordered_table.h"

namespace ppr {

namespace fs = std::filesystem;
class RecentMgr;

struct Settings {
  // The parsed object, key order kept; every key, read or not, is written back at exit.
  Json map = Json::object();
  std::string app_version = "v1.0";  // "APP_VERSION"
  std::string language = "eng";      // "LANGUAGE"; exactly "cn" selects Chinese
  OrderedTable<std::string> recent;  // "RECENT_FILES" members in file order, for RecentMgr::extend
  bool log_to_file = false;          // "LOG" present and truthy
  // The file was there but could not be read or held no JSON object: its text is not in `map`, so it is
  // kept aside before the file is rewritten (write_settings).
  bool unreadable = false;

  // Chinese strings only for exactly "cn" ("CN" and every other text give English).
  bool chinese() const { return language == "cn"; }
};

// "LOG" truthiness: JSON true, a non-zero number, a non-empty string, array or object.
bool is_truthy(const Json& value);

// Reads settings from config.json text. Text that is not a JSON object leaves the defaults and an empty
// map, and marks the settings unreadable. "APP_VERSION", "LANGUAGE", "RECENT_FILES" are read in that order and reading
// stops at the first of the first two that is missing or not a string. RECENT_FILES members whose value is not a string
// are skipped. "LOG" is read independently.
Settings parse_settings(std::string_view text);

// parse_settings of the file; a missing or unreadable file gives the defaults (logged), the unreadable one
// marked so. Never throws.
Settings load_settings(const fs::path& config_file);

// Puts the recent list's entries (name -> path, list order) under "RECENT_FILES": an existing key keeps
// its place, a new one goes last. A map that is not an object is replaced by an empty object first.
void put_recent_files(Json& map, const RecentMgr& recent);

// The config.json text: four-blank indent, ASCII with \u escapes, no final newline, '\n' line ends.
// Throws FileError on text that is not valid UTF-8.
std::string settings_text(const Json& map);

// Writes settings_text(map) to the file atomically with the platform's line end. With `keep_old` (the file
// was unreadable at start-up) the file as it is on disk is first copied to "<file>.bak" and that is
// logged, so hand-edited settings with one typo are not lost; when the copy cannot be made nothing is
// written. Throws FileError.
void write_settings(const fs::path& config_file, const Json& map, bool keep_old = false);

}  // namespace ppr

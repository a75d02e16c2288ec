/*
 * Turns the settings text into a map plus a few typed values, and writes such a map back to disk.
 * Loading reads the file and hands its text to the parser; failures there end in defaults and a
 * flag instead of an exception. Saving works from the map alone, so the recent list must be put
 * into it before the write, and the flag from loading tells the caller whether to ask for a
 * backup.
 */
#include "ppr/store/settings.h"

#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "ppr/store/file_util.h"
#include "ppr/store/recent_mgr.h"

namespace ppr {

bool is_truthy(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return value.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>() != 0;
    case Json::value_t::number_float:
      return value.get<double>() != 0.0;
    // Only emptiness counts for text, so "0" and "false" are both true.
    case Json::value_t::string:
      return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return !value.empty();
    default:
      return false;
  }
}

Settings parse_settings(std::string_view text) {
  Settings s;
  Json j;
  try {
    j = parse_json(text);
  } catch (const std::exception& e) {  // not JSON, or nested too deep
    SPDLOG_DEBUG("config.json is not a usable JSON text ({}); defaults used", e.what());
    s.unreadable = true;
    return s;
  }
  if (!j.is_object()) {
    SPDLOG_DEBUG("config.json does not hold a JSON object; defaults used");
    s.unreadable = true;
    return s;
  }
  s.map = std::move(j);
  // Looked up before the text values, so the early return below cannot skip it.
  if (auto it = s.map.find("LOG"); it != s.map.end()) s.log_to_file = is_truthy(*it);

  auto read_text = [&](const char* key, std::string& out) {
    auto it = s.map.find(key);
    if (it == s.map.end() || !it->is_string()) {
      SPDLOG_DEBUG("config.json: \"{}\" missing or not a string; the rest of the settings keep their defaults", key);
      return false;
    }
    out = it->get<std::string>();
    return true;
  };
  // The || stops at the first failure: without a usable APP_VERSION, LANGUAGE stays "eng" even if
  // present, and no recent projects are read. The map is already filled, so nothing is lost on
  // saving.
  if (!read_text("APP_VERSION", s.app_version) || !read_text("LANGUAGE", s.language)) return s;

  auto it = s.map.find("RECENT_FILES");
  if (it == s.map.end() || !it->is_object()) return s;
  for (const auto& [name, path] : it->items()) {
    if (!path.is_string()) {
      SPDLOG_DEBUG("config.json: recent project \"{}\" has no path text; skipped", name);
      continue;
    }
    if (!s.recent.contains(name)) s.recent.put(name, path.get<std::string>());
  }
  return s;
}

Settings load_settings(const fs::path& config_file) {
  std::error_code ec;
  if (!fs::exists(config_file, ec)) {
    SPDLOG_DEBUG("{} not found; defaults used", config_file.string());
    return Settings{};
  }
  try {
    // JSON errors are handled inside parse_settings; the catch below is for a failing read.
    return parse_settings(read_file(config_file, kMaxProjectFileSize));
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("{}", e.what());
    Settings s;
    s.unreadable = true;
    return s;
  }
}

void put_recent_files(Json& map, const RecentMgr& recent) {
  if (!map.is_object()) map = Json::object();
  Json files = Json::object();
  for (const auto& [name, path] : recent.DictData()) files[name] = path;
  map["RECENT_FILES"] = std::move(files);
}

std::string settings_text(const Json& map) {
  try {
    return dump_json(map);
  } catch (const Json::exception& e) {
    throw FileError(fmt::format("the settings hold text that is not valid UTF-8 ({})", e.what()));
  }
}

void write_settings(const fs::path& config_file, const Json& map, bool keep_old) {
  std::string text;
  try {
    // The text is built before the disk is touched, so a failed conversion leaves both the
    // settings file and any earlier backup alone.
    text = settings_text(map);
  } catch (const FileError& e) {
    throw FileError(fmt::format("cannot write {}: {}", config_file.string(), e.what()));
  }
  std::error_code ec;
  if (keep_old && fs::exists(config_file, ec)) {
    fs::path backup = config_file;
    // Appends to the whole name, giving config.json.bak rather than config.bak.
    backup += ".bak";
    try {
      write_file_atomic(backup, read_file(config_file, kMaxProjectFileSize), LineEnd::LF);  // the bytes as they are
    } catch (const FileError& e) {
      // Throwing here skips the final write, so the only copy of the unreadable text is not
      // overwritten.
      throw FileError(fmt::format("{} left as it is: it could not be kept as {} first ({})", config_file.string(),
                                  backup.string(), e.what()));
    }
    SPDLOG_DEBUG("{} could not be read; kept as {} before writing the settings", config_file.string(), backup.string());
  }
  write_file_atomic(config_file, text, LineEnd::Platform);
}

}  // namespace ppr

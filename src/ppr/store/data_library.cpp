#include "ppr/store/data_library.h"

#include <spdlog/spdlog.h>

#include "ppr/store/file_util.h"

namespace ppr {
namespace {

// Parses one data file; logs and answers nullopt when it cannot be read or is not JSON. A chip
// description may be larger than a template.
std::optional<Json> parse_data_file(const fs::path& path) {
  const bool chip = path.extension() == ".json";
  try {
    return read_json_file(path, chip ? kMaxChipFileSize : kMaxProjectFileSize);
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("skipped {}: {}", shown_path(path), e.what());
    return std::nullopt;
  }
}

const std::string* string_member(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

// The files of every folder in turn, each folder in sorted name order.
std::vector<fs::path> list_data_files(const std::vector<fs::path>& data_dirs, std::string_view extension) {
  std::vector<fs::path> out;
  for (const auto& dir : data_dirs) {
    std::vector<fs::path> files = list_files(dir, extension);
    out.insert(out.end(), files.begin(), files.end());
  }
  return out;
}

}  // namespace

DataLibrary scan_data_library(const fs::path& data_dir) { return scan_data_library(std::vector<fs::path>{data_dir}); }

DataLibrary scan_data_library(const std::vector<fs::path>& data_dirs) {
  DataLibrary lib;
  for (const auto& path : list_data_files(data_dirs, ".json")) {
    auto j = parse_data_file(path);
    if (!j) continue;
    const std::string* chip = string_member(*j, "chip");
    if (!chip) {
      SPDLOG_DEBUG("skipped {}: no \"chip\" text", shown_path(path));
      continue;
    }
    if (lib.chips.contains(*chip)) {
      SPDLOG_DEBUG("skipped {}: chip {} already read from an earlier file", shown_path(path), *chip);
      continue;
    }
    const std::string name = *chip;
    lib.chips.put(name, std::make_shared<const Json>(std::move(*j)));
    lib.chip_files.put(name, path);
    lib.boards.get_or_add(name);
  }
  for (const auto& path : list_data_files(data_dirs, ".ppr")) {
    auto j = parse_data_file(path);
    if (!j) continue;
    const std::string* chip = string_member(*j, "chip");
    const std::string* name = string_member(*j, "name");
    if (!chip || !name) {
      SPDLOG_DEBUG("skipped {}: no \"chip\" and \"name\" texts", shown_path(path));
      continue;
    }
    lib.boards.get_or_add(*chip).push_back(*name);
  }
  return lib;
}

std::optional<ChipFile> find_chip_description(const fs::path& data_dir, const std::string& chip) {
  return find_chip_description(std::vector<fs::path>{data_dir}, chip);
}

std::optional<ChipFile> find_chip_description(const std::vector<fs::path>& data_dirs, const std::string& chip) {
  for (const auto& path : list_data_files(data_dirs, ".json")) {
    auto j = parse_data_file(path);
    if (!j) continue;
    const std::string* c = string_member(*j, "chip");
    if (c && *c == chip) return ChipFile{path, std::move(*j)};
  }
  return std::nullopt;
}

std::optional<fs::path> find_template(const fs::path& data_dir, const std::string& chip, const std::string& name) {
  return find_template(std::vector<fs::path>{data_dir}, chip, name);
}

std::optional<fs::path> find_template(const std::vector<fs::path>& data_dirs, const std::string& chip,
                                      const std::string& name) {
  for (const auto& path : list_data_files(data_dirs, ".ppr")) {
    auto j = parse_data_file(path);
    if (!j) continue;
    const std::string* c = string_member(*j, "chip");
    const std::string* n = string_member(*j, "name");
    if (c && n && *c == chip && *n == name) return path;
  }
  return std::nullopt;
}

}  // namespace ppr

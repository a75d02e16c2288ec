#include "ppr/store/data_library.h"

#include <spdlog/spdlog.h>

#include "ppr/store/file_util.h"
#include "ppr/store/json_reader.h"

namespace ppr {
namespace {

// Parses one data file into `parser`; logs and answers nullopt when it cannot be read or is not JSON. A
// chip description may be larger than a template.
std::optional<simdjson::dom::element> parse_data_file(simdjson::dom::parser& parser, const fs::path& path) {
  const bool chip = path.extension() == ".json";
  try {
    // The parser copies the text into its own padded buffer: the document does not refer to it.
    return parse_document(parser, read_file(path, chip ? kMaxChipFileSize : kMaxProjectFileSize));
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("skipped {}: {}", shown_path(path), e.what());
    return std::nullopt;
  }
}

// A top-level text member of a parsed file; absent when the file is no object or the member no text.
std::optional<std::string_view> string_member(simdjson::dom::element root, const char* key) {
  const std::optional<simdjson::dom::element> member = find_member(root, key);
  std::string_view value;
  if (!member || member->get(value)) return std::nullopt;
  return value;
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
  simdjson::dom::parser parser = make_json_parser();
  for (const auto& path : list_data_files(data_dirs, ".json")) {
    const auto root = parse_data_file(parser, path);
    if (!root) continue;
    const auto chip = string_member(*root, "chip");
    if (!chip) {
      SPDLOG_DEBUG("skipped {}: no \"chip\" text", shown_path(path));
      continue;
    }
    const std::string name(*chip);
    if (lib.chip_files.contains(name)) {
      SPDLOG_DEBUG("skipped {}: chip {} already read from an earlier file", shown_path(path), name);
      continue;
    }
    lib.chip_files.put(name, path);
    lib.boards.get_or_add(name);
  }
  for (const auto& path : list_data_files(data_dirs, ".ppr")) {
    const auto root = parse_data_file(parser, path);
    if (!root) continue;
    const auto chip = string_member(*root, "chip");
    const auto name = string_member(*root, "name");
    if (!chip || !name) {
      SPDLOG_DEBUG("skipped {}: no \"chip\" and \"name\" texts", shown_path(path));
      continue;
    }
    lib.boards.get_or_add(std::string(*chip)).emplace_back(*name);
  }
  return lib;
}

std::shared_ptr<const JsonDocument> read_chip_description(const fs::path& file) {
  return std::make_shared<const JsonDocument>(read_file(file, kMaxChipFileSize));
}

std::optional<ChipFile> find_chip_description(const fs::path& data_dir, const std::string& chip) {
  return find_chip_description(std::vector<fs::path>{data_dir}, chip);
}

std::optional<ChipFile> find_chip_description(const std::vector<fs::path>& data_dirs, const std::string& chip) {
  simdjson::dom::parser parser = make_json_parser();
  for (const auto& path : list_data_files(data_dirs, ".json")) {
    std::shared_ptr<const JsonDocument> doc;
    try {
      doc = std::make_shared<const JsonDocument>(parser, read_file(path, kMaxChipFileSize));
    } catch (const std::exception& e) {
      SPDLOG_DEBUG("skipped {}: {}", shown_path(path), e.what());
      continue;
    }
    const auto c = string_member(doc->root(), "chip");
    if (c && *c == chip) return ChipFile{path, std::move(doc)};
  }
  return std::nullopt;
}

std::optional<fs::path> find_template(const fs::path& data_dir, const std::string& chip, const std::string& name) {
  return find_template(std::vector<fs::path>{data_dir}, chip, name);
}

std::optional<fs::path> find_template(const std::vector<fs::path>& data_dirs, const std::string& chip,
                                      const std::string& name) {
  simdjson::dom::parser parser = make_json_parser();
  for (const auto& path : list_data_files(data_dirs, ".ppr")) {
    const auto root = parse_data_file(parser, path);
    if (!root) continue;
    const auto c = string_member(*root, "chip");
    const auto n = string_member(*root, "name");
    if (c && n && *c == chip && *n == name) return path;
  }
  return std::nullopt;
}

}  // namespace ppr

#include "ppr/store/data_library.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "ppr/store/file_util.h"
#include "ppr/store/json_reader.h"

namespace ppr {
namespace {

// The most a file of this kind may hold: a chip description may be larger than a template.
std::uintmax_t size_limit(const fs::path& path) {
  return path.extension() == ".json" ? kMaxChipFileSize : kMaxProjectFileSize;
}

// Reads the top level of one data file with `probe`; logs and answers null when it cannot be read or is
// not JSON.
const JsonTopLevel* probe_data_file(JsonProbe& probe, const fs::path& path) {
  try {
    return &probe.read(path, size_limit(path));
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("skipped {}: {}", shown_path(path), e.what());
    return nullptr;
  }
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

// A probe with room for the largest of `files` that is read at all, so that files of growing sizes are
// read into the same memory rather than each larger one into fresh pages.
void make_room(JsonProbe& probe, const std::vector<fs::path>& files) {
  std::uintmax_t largest = 0;
  for (const auto& path : files) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size <= size_limit(path)) largest = std::max(largest, size);
  }
  try {
    probe.reserve(static_cast<std::size_t>(largest));
  } catch (const std::bad_alloc&) {
    // Each file then takes the room it needs when it is read.
  }
}

}  // namespace

DataLibrary scan_data_library(const fs::path& data_dir) { return scan_data_library(std::vector<fs::path>{data_dir}); }

DataLibrary scan_data_library(const std::vector<fs::path>& data_dirs) {
  DataLibrary lib;
  const std::vector<fs::path> chips = list_data_files(data_dirs, ".json");
  const std::vector<fs::path> templates = list_data_files(data_dirs, ".ppr");
  std::vector<fs::path> all = chips;
  all.insert(all.end(), templates.begin(), templates.end());
  JsonProbe probe;
  make_room(probe, all);
  for (const auto& path : chips) {
    const JsonTopLevel* top = probe_data_file(probe, path);
    if (!top) continue;
    const auto chip = top->text("chip");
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
  for (const auto& path : templates) {
    const JsonTopLevel* top = probe_data_file(probe, path);
    if (!top) continue;
    const auto chip = top->text("chip");
    const auto name = top->text("name");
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

namespace {

// The first of `files` whose top level, read as the scan reads it, `matches`; with that top level.
template <typename Matches>
std::optional<std::pair<fs::path, JsonTopLevel>> first_matching(const std::vector<fs::path>& files, Matches matches) {
  JsonProbe probe;
  make_room(probe, files);
  for (const auto& path : files) {
    const JsonTopLevel* top = probe_data_file(probe, path);
    if (top && matches(*top)) return std::make_pair(path, *top);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ChipFile> find_chip_description(const fs::path& data_dir, const std::string& chip) {
  return find_chip_description(std::vector<fs::path>{data_dir}, chip);
}

std::optional<ChipFile> find_chip_description(const std::vector<fs::path>& data_dirs, const std::string& chip) {
  // The first file in listing order that names the chip wins, as in the scan. A file named after the chip
  // (CV7100.json for CV7100), which is where a description is normally found, is parsed into a document
  // at once; any other file is first read for its top-level keys only, and parsed only when it names the
  // chip. So the description is read fully just once and the files before it are passed over cheaply. The
  // document checks a file whole: a malformed one is skipped with its reason logged, as the scan does.
  const std::vector<fs::path> files = list_data_files(data_dirs, ".json");
  JsonProbe probe;
  make_room(probe, files);
  simdjson::dom::parser parser = make_json_parser();
  for (const auto& path : files) {
    try {
      if (path.stem().u8string() != chip) {
        const JsonTopLevel* top = probe.read_keys(path, size_limit(path));
        // A top level the key walk cannot read is left to the document parser's verdict.
        if (top && top->text("chip") != std::optional<std::string_view>(chip)) continue;
      } else {
        read_file(path, size_limit(path), probe.text_buffer());
      }
      auto doc = std::make_shared<const JsonDocument>(parser, probe.text());
      std::string_view name;
      const auto member = find_member(doc->root(), "chip");
      if (member && !member->get(name) && name == chip) return ChipFile{path, std::move(doc)};
    } catch (const std::exception& e) {
      SPDLOG_DEBUG("skipped {}: {}", shown_path(path), e.what());
    }
  }
  return std::nullopt;
}

std::optional<ChipOutline> find_chip_outline(const std::vector<fs::path>& data_dirs, const std::string& chip) {
  // Found and parsed as find_chip_description does it (the same file wins): the document parser runs the
  // processor's fastest kernels in both of its stages, while the On-Demand walk is compiled for the
  // build's base instruction set, so for a large chip the parse takes about two thirds of the walk's time.
  std::optional<ChipFile> found = find_chip_description(data_dirs, chip);
  if (!found) return std::nullopt;
  return ChipOutline{std::move(found->path), top_level_of(found->description->root())};
}

std::optional<fs::path> find_template(const fs::path& data_dir, const std::string& chip, const std::string& name) {
  return find_template(std::vector<fs::path>{data_dir}, chip, name);
}

std::optional<fs::path> find_template(const std::vector<fs::path>& data_dirs, const std::string& chip,
                                      const std::string& name) {
  const auto found = first_matching(list_data_files(data_dirs, ".ppr"), [&](const JsonTopLevel& top) {
    return top.text("chip") == std::optional<std::string_view>(chip) &&
           top.text("name") == std::optional<std::string_view>(name);
  });
  if (!found) return std::nullopt;
  return found->first;
}

}  // namespace ppr

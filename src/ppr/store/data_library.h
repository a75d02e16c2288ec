// The data library: chip descriptions ("*.json") and board templates ("*.ppr") of the data directory.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ppr/model/json_types.h"
#include "ppr/model/ordered_table.h"
#include "ppr/store/json_document.h"
#include "ppr/store/json_top_level.h"

namespace ppr {

namespace fs = std::filesystem;

struct DataLibrary {
  // Chip name -> the file that describes it; the first file (sorted name order) for a chip wins. Only the
  // name is read at the scan: the description is read with read_chip_description when a project needs it.
  OrderedTable<fs::path> chip_files;
  // Chip name -> board template names in file order, duplicates kept. Every chip of `chip_files` has an
  // entry; a template whose chip has no description creates one too.
  OrderedTable<std::vector<std::string>> boards;
};

// Scans `data_dir` in sorted name order: first the "*.json" files, then the "*.ppr" files. Every file is
// read whole and validated as parsing it would validate it, but no document is built: only its top-level
// "chip" (and a template's "name") is kept, the last of a repeated key as everywhere. Files that cannot be
// read or parsed, or lack "chip" (and "name" for templates), are skipped; read and parse errors are
// logged with the file's path. A missing directory gives an empty library. Never throws.
DataLibrary scan_data_library(const fs::path& data_dir);
// The same over several folders, read one after the other: the first folder's files come first, so its
// description of a chip wins over a later folder's, and its templates are listed first.
DataLibrary scan_data_library(const std::vector<fs::path>& data_dirs);

// The whole description in a chip file. Throws FileError, JsonSyntaxError or JsonDepthError.
std::shared_ptr<const JsonDocument> read_chip_description(const fs::path& file);

// One chip's description as the scan would find it, without the rest of the library: the first "*.json"
// of `data_dir` (sorted name order) that parses and whose "chip" is `chip`. The files before it are read
// for their "chip" alone; only the one found is parsed into a document. Absent when no file describes the
// chip. Never throws.
struct ChipFile {
  fs::path path;
  std::shared_ptr<const JsonDocument> description;
};
std::optional<ChipFile> find_chip_description(const fs::path& data_dir, const std::string& chip);
std::optional<ChipFile> find_chip_description(const std::vector<fs::path>& data_dirs, const std::string& chip);

// The same chip file without its document: its path and top level (which members it has, of what kind),
// for a reader that needs to know only that the description is there and has what opening it checks.
struct ChipOutline {
  fs::path path;
  JsonTopLevel top;
};
std::optional<ChipOutline> find_chip_outline(const std::vector<fs::path>& data_dirs, const std::string& chip);

// Path of the first "*.ppr" of `data_dir` (sorted name order) whose "chip" and "name" equal `chip` and
// `name` exactly (two chips may have templates of the same name); absent when none does. Unparsable
// files are skipped and logged.
std::optional<fs::path> find_template(const fs::path& data_dir, const std::string& chip, const std::string& name);
std::optional<fs::path> find_template(const std::vector<fs::path>& data_dirs, const std::string& chip,
                                      const std::string& name);

}  // namespace ppr

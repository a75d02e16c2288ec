// The data library: chip descriptions ("*.json") and board templates ("*.ppr") of the data directory.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ppr/model/json_types.h"
#include "ppr/model/ordered_table.h"

namespace ppr {

namespace fs = std::filesystem;

struct DataLibrary {
  // Chip name -> whole chip description; the first file (sorted name order) for a chip wins.
  OrderedTable<std::shared_ptr<const Json>> chips;
  // Chip name -> the file its description in `chips` was read from.
  OrderedTable<fs::path> chip_files;
  // Chip name -> board template names in file order, duplicates kept. Every chip of `chips` has an
  // entry; a template whose chip has no description creates one too.
  OrderedTable<std::vector<std::string>> boards;
};

// Scans `data_dir` in sorted name order: first the "*.json" files, then the "*.ppr" files. Files that
// cannot be read or parsed, or lack "chip" (and "name" for templates), are skipped; read and parse
// errors are logged with the file's path. A missing directory gives an empty library. Never throws.
DataLibrary scan_data_library(const fs::path& data_dir);
// The same over several folders, read one after the other: the first folder's files come first, so its
// description of a chip wins over a later folder's, and its templates are listed first.
DataLibrary scan_data_library(const std::vector<fs::path>& data_dirs);

// One chip's description as the chip map of scan_data_library has it, read without the rest of the
// library: the first "*.json" of `data_dir` (sorted name order) that parses and whose "chip" is `chip`.
// Only the files up to that one are read. Absent when no file describes the chip. Never throws.
struct ChipFile {
  fs::path path;
  Json description;
};
std::optional<ChipFile> find_chip_description(const fs::path& data_dir, const std::string& chip);
std::optional<ChipFile> find_chip_description(const std::vector<fs::path>& data_dirs, const std::string& chip);

// Path of the first "*.ppr" of `data_dir` (sorted name order) whose "chip" and "name" equal `chip` and
// `name` exactly (two chips may have templates of the same name); absent when none does. Unparsable
// files are skipped and logged.
std::optional<fs::path> find_template(const fs::path& data_dir, const std::string& chip, const std::string& name);
std::optional<fs::path> find_template(const std::vector<fs::path>& data_dirs, const std::string& chip,
                                      const std::string& name);

}  // namespace ppr

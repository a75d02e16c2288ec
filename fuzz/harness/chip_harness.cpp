#include <string>

#include "harness.h"
#include "open_project.h"
#include "ppr/store/file_util.h"

namespace fuzzh {

void run_chip(std::string_view data) {
  ppr::Json chip;
  try {
    chip = ppr::parse_json(data);  // the data library's own parse
  } catch (const std::exception&) {
    return;  // not JSON, or nested too deep: the data library skips the file
  }
  const auto name = chip.is_object() ? chip.find("chip") : chip.end();
  if (!chip.is_object() || name == chip.end()) return;  // not a chip description
  // A new project on the chip: no routes, no domains; the commands add routes.
  const ppr::PPR project(name->is_string() ? name->get<std::string>() : name->dump(), "fuzz");
  OpenTables tables;
  try {
    tables = open_tables(chip, project);
  } catch (const std::exception&) {
    return;  // the new-project flow reports the description as unusable
  }
  exercise_open_project(chip, project, tables);
}

}  // namespace fuzzh

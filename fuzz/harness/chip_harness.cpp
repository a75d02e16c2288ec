#include <filesystem>
#include <string>

#include "harness.h"
#include "open_project.h"
#include "ppr/store/file_util.h"
#include "ppr/store/json_reader.h"

namespace fuzzh {

namespace {

// The data library's probe, which reads a file's top level without a document, takes exactly what the
// document parser takes, with the same message for what it refuses, and reads the same top level.
void check_probe(std::string_view data) {
  const std::filesystem::path file = std::filesystem::path(scratch_dir()) / "probe.json";
  ppr::write_file_atomic(file, data, ppr::LineEnd::LF);
  std::string probed, parsed;
  ppr::JsonTopLevel by_probe, by_document;
  static ppr::JsonProbe probe;  // one probe for every input, as the scan reads one folder
  try {
    by_probe = probe.read(file, ppr::kMaxChipFileSize);
  } catch (const std::exception& e) {
    probed = e.what();
  }
  simdjson::dom::parser parser = ppr::make_json_parser();
  try {
    by_document = ppr::top_level_of(ppr::parse_document(parser, data));
  } catch (const std::exception& e) {
    parsed = e.what();
  }
  if (probed != parsed) violation("the probe says \"" + probed + "\", the document parser \"" + parsed + "\"");
  bool same = by_probe.is_object == by_document.is_object && by_probe.members.size() == by_document.members.size();
  for (std::size_t i = 0; same && i < by_probe.members.size(); ++i) {
    const ppr::JsonTopLevelMember &a = by_probe.members[i], &b = by_document.members[i];
    same = a.key == b.key && a.kind == b.kind && a.text == b.text;
  }
  if (!same) violation("the probe reads another top level than the document parser");
}

}  // namespace

void run_chip(std::string_view data) {
  check_probe(data);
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

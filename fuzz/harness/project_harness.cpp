/*
 * Takes one fuzz input as a project file text, optionally followed by a separator and a second
 * one. The first is opened, saved and reopened to check that nothing changes, then sent through
 * the open path and the work behind it, and at last compared with the second when that opens too.
 * Input the reader rejects ends the run quietly, while a result that breaks a rule is passed to
 * violation. Texts reach the reader as files in the scratch folder.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "harness.h"
#include "open_project.h"
#include "ppr/export/compare.h"
#include "ppr/store/file_util.h"

namespace fuzzh {

namespace fs = std::filesystem;

namespace {

struct FixedChip {
  std::string name;
  ppr::Json description;
};

// The test fixtures' chips and the demo chips; the first (and smallest) one serves projects of any other chip.
const std::vector<FixedChip>& fixed_chips() {
  // Built on the first call and kept until the process ends, so the references chip_for hands out
  // stay valid between runs.
  static const std::vector<FixedChip> chips = [] {
    std::vector<FixedChip> out;
    const fs::path src = MUXSMITH_SOURCE_DIR;
    for (const fs::path& file :
         {src / "tests/fixtures/cli/data/TCLI.json", src / "tests/fixtures/rules/data/TRULES.json",
          src / "data/CV7100.json", src / "data/CV7200.json"}) {
      ppr::Json j = ppr::read_json_file(file);
      // Braced initialisers run left to right, so the name is copied out before j is moved from.
      out.push_back({j.at("chip").get<std::string>(), std::move(j)});
    }
    return out;
  }();
  return chips;
}

const ppr::Json& chip_for(const std::string& name) {
  for (const FixedChip& c : fixed_chips())
    if (c.name == name) return c.description;
  return fixed_chips().front().description;
}

std::optional<ppr::PPR> open_file(std::string_view text, const char* file_name) {
  const fs::path file = fs::path(scratch_dir()) / file_name;
  // The write stays outside the try, so a scratch folder that cannot be written is not mistaken
  // for an invalid project.
  ppr::write_file_atomic(file, text, ppr::LineEnd::LF);
  try {
    return ppr::PPR::create_from_file(file);
  } catch (const std::exception&) {
    return std::nullopt;  // "Invalid project file"
  }
}

void compare(const ppr::PPR& current, const ppr::PPR& other) {
  for (ppr::CompareType type : {ppr::COMPARE_PIN, ppr::COMPARE_POWER}) {
    const ppr::JsonMap& a = ppr::compared_map(current, type);
    const ppr::JsonMap& b = ppr::compared_map(other, type);
    const ppr::CompareGroups g = ppr::compare_maps(type, a, b);
    // With names A, B, C here and B, C, D there, B equal and C different, each group holds one
    // name: 3 for either side, and 4 rows below.
    if (g.right_blank.size() + g.diff.size() + g.same.size() != a.size() ||
        g.left_blank.size() + g.diff.size() + g.same.size() != b.size())
      violation("the comparison groups do not cover both projects");
    const auto rows = ppr::compare_rows(type, g, a, b, true);
    if (rows.size() != g.right_blank.size() + g.left_blank.size() + g.diff.size() + g.same.size())
      violation("the comparison list does not show one row per name");
    (void)ppr::compare_result_text(type, g, a, b, "current.ppr", "other.ppr");
    // A project compared with itself differs nowhere.
    const ppr::CompareGroups self = ppr::compare_maps(type, a, a);
    if (!self.diff.empty() || !self.left_blank.empty() || !self.right_blank.empty())
      violation("a project differs from itself");
  }
}

}  // namespace

void run_project(std::string_view data) {
  std::string_view first = data, second;
  if (const std::size_t sep = data.find(kProjectSeparator); sep != std::string_view::npos) {
    first = data.substr(0, sep);
    second = data.substr(sep + kProjectSeparator.size());
  }
  std::optional<ppr::PPR> project = open_file(first, "current.ppr");
  if (!project) return;
  const ppr::Json& chip = chip_for(project->Chip());

  // Saving an opened project without a change writes the same project; its text reads back equal.
  std::string text;
  try {
    // Both saves get the same date text, so it cannot cause the byte difference checked below. A
    // string that is not UTF-8 makes the JSON writer throw type_error; the emptied text then skips
    // the round trip.
    text = project->to_text("2024-01-01");
  } catch (const nlohmann::json::type_error&) {
    text.clear();
  }
  if (!text.empty()) {
    std::optional<ppr::PPR> back = open_file(text, "saved.ppr");
    if (!back) violation("a saved project does not open:\n" + text);
    if (!(back->IORoute() == project->IORoute()) || !(back->IOPower() == project->IOPower()) ||
        back->Name() != project->Name() || back->Chip() != project->Chip())
      violation("a saved project reads back different:\n" + text);
    if (back->to_text("2024-01-01") != text) violation("a saved project does not save to the same bytes:\n" + text);
  }

  OpenTables tables;
  bool opened = true;
  try {
    tables = open_tables(chip, *project);
  } catch (const std::exception&) {
    opened = false;  // a route row of the wrong shape: "Invalid project file"
  }
  if (!opened) return;
  // Called outside the try above, so an exception from here leaves run_project instead of passing
  // for a rejected file.
  exercise_open_project(chip, *project, tables);

  if (second.empty()) return;
  if (std::optional<ppr::PPR> other = open_file(second, "other.ppr")) compare(*project, *other);
}

}  // namespace fuzzh

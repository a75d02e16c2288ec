/*
 * Imports device-tree text into a new project and checks that export and import agree. The input
 * is cut into a pinctrl part and an optional IO-domain part, imported, and the notes and route
 * count are checked. The resulting project is then exported, imported into a second new project
 * and exported again, and both texts must match byte for byte. A mismatch goes to violation(),
 * which does not return.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "harness.h"
#include "ppr/export/power_export.h"
#include "ppr/import/dts_import.h"
#include "ppr/model/open_project.h"
#include "ppr/store/file_util.h"

namespace fuzzh {

namespace fs = std::filesystem;

namespace {

// Parsed once per process; the projects share the one const copy.
std::shared_ptr<const ppr::Json> demo_chip() {
  static const auto chip =
      std::make_shared<const ppr::Json>(ppr::read_json_file(fs::path(MUXSMITH_SOURCE_DIR) / "data/CV7100.json"));
  return chip;
}

// The chip lookup ignores the name it is asked for and hands back the demo chip.
std::unique_ptr<ppr::OpenProject> new_project() {
  const auto chip = demo_chip();
  return ppr::OpenProject::create("CV7100", "fuzz", std::nullopt, [chip](const std::string&) {
    return ppr::ChipRef{chip, "CV7100.json"};
  });
}

// One more than the newlines, so empty text has 1 line and "a\nb" has 2.
std::size_t line_count(std::string_view text) { return 1 + std::count(text.begin(), text.end(), '\n'); }

}  // namespace

void run_dts_import(std::string_view data) {
  // Without a separator cut is npos, and substr(0, npos) takes the whole input as pinctrl text.
  const std::size_t cut = data.find(kDtsSeparator);
  const std::string_view pinctrl = data.substr(0, cut);
  std::optional<ppr::ImportFile> power;
  if (cut != std::string_view::npos) power = ppr::ImportFile{"io.dtsi", data.substr(cut + kDtsSeparator.size())};

  const auto project = new_project();
  const ppr::ImportResult result = ppr::import_dts(*project, ppr::ImportFile{"pinctrl.dtsi", pinctrl}, power);
  for (const ppr::ImportNote& n : result.notes) {
    // Reading power->text relies on the importer using the name "io.dtsi" only when a second part
    // was passed.
    const std::size_t lines = line_count(n.file == "io.dtsi" ? power->text : pinctrl);
    if (n.line < 1 || static_cast<std::size_t>(n.line) > lines)
      violation(fmt::format("{}:{}: a note outside the file's {} lines: {}", n.file, n.line, lines, n.reason));
  }
  ppr::apply_import(*project, result);
  if (project->routes()->data().size() != result.routes)
    violation(fmt::format("{} routes imported, {} in the project", result.routes, project->routes()->data().size()));

  // Whatever came in, the project's own export comes in again whole and exports the same bytes.
  const std::string pin_text = project->routes()->get_dts_string(project->chip_name());
  const std::string io_text = ppr::io_domain_dts(project->power_rows());
  // A separate project, so nothing left from the first import can hide a loss in the second.
  const auto again = new_project();
  const ppr::ImportResult second =
      ppr::import_dts(*again, ppr::ImportFile{"pinctrl.dtsi", pin_text}, ppr::ImportFile{"io.dtsi", io_text});
  if (!second.notes.empty())
    violation(fmt::format("our own export gave a note: {}:{}: {}", second.notes[0].file, second.notes[0].line,
                          second.notes[0].reason));
  ppr::apply_import(*again, second);
  if (again->routes()->get_dts_string(again->chip_name()) != pin_text)
    violation("the pinctrl export of the imported project changed on a second import");
  if (ppr::io_domain_dts(again->power_rows()) != io_text)
    violation("the IO-domain export of the imported project changed on a second import");
}

}  // namespace fuzzh

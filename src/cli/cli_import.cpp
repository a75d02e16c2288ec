// import-dts: a new project from a board's device-tree include files, made and saved as the window makes
// and saves a new project (the same open-project object), with the imported routes and supplies applied
// as the user's own edits.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/cli.h"
#include "ppr/import/dts_import.h"
#include "ppr/model/open_project.h"
#include "ppr/store/file_util.h"
#include "ppr/store/platform.h"

namespace cli {
namespace {

std::string read_input(const fs::path& path) {
  try {
    return ppr::read_file(path, ppr::kMaxProjectFileSize);
  } catch (const ppr::FileError& e) {
    throw InputError(e.what());
  }
}

std::unique_ptr<ppr::OpenProject> new_project(const Options& o, const std::string& name) {
  const std::vector<fs::path> dirs = data_folders(o);
  try {
    // The import reads the signal catalogue, and the saved project is the route table's: the pin table
    // and the domain map serve only the window's views. The saved file is not watched: the command ends.
    return ppr::OpenProject::create(o.chip, name, std::nullopt, ppr::chips_in_folders(dirs),
                                    ppr::OpenProject::SIGNALS | ppr::OpenProject::UNWATCHED);
  } catch (const ppr::OpenError& e) {
    if (e.kind() == ppr::OpenError::UnknownChip) {
      std::string shown;
      for (const fs::path& d : dirs) shown += (shown.empty() ? "" : " or ") + ppr::shown_path(d);
      throw InputError(fmt::format("unknown chip \"{}\": no chip description for it in {}", o.chip, shown));
    }
    if (e.kind() == ppr::OpenError::MalformedChip)
      throw InputError(fmt::format("{}: malformed chip description: {}", ppr::shown_path(e.file()), e.what()));
    throw InputError(e.what());
  }
}

}  // namespace

ExitCode run_import(const Options& o) {
  const fs::path& pinctrl_path = o.projects.at(0);
  // Both files are read before the chip, so a wrong file name is told before a wrong chip.
  const std::string pinctrl_text = read_input(pinctrl_path);
  std::optional<std::string> power_text;
  if (o.power_file) power_text = read_input(*o.power_file);

  const std::string name = o.project_name ? *o.project_name : ppr::platform::path_to_utf8(pinctrl_path.stem());
  ppr::OpenProject* project = &keep_until_exit(new_project(o, name));

  std::optional<ppr::ImportFile> power;
  if (power_text) power = ppr::ImportFile{ppr::shown_path(*o.power_file), *power_text};
  ppr::ImportResult imported =
      ppr::import_dts(*project, ppr::ImportFile{ppr::shown_path(pinctrl_path), pinctrl_text}, power);
  // The change log takes the commands over; the notes are kept to the end, as the project is.
  ppr::apply_import(*project, std::move(imported.commands));
  const ppr::ImportResult& result = keep_until_exit(std::move(imported));
  try {
    project->save(*o.output);
  } catch (const ppr::FileError& e) {
    throw InputError(e.what());
  }

  std::string notes;
  for (const ppr::ImportNote& n : result.notes) notes += fmt::format("{}:{}: {}\n", n.file, n.line, n.reason);
  std::fputs(notes.c_str(), stderr);
  const std::string summary = fmt::format(
      "{}: {} route{}, {} suppl{}; {} note{}, {} line{} skipped\n", ppr::shown_path(*o.output), result.routes,
      result.routes == 1 ? "" : "s", result.supplies, result.supplies == 1 ? "y" : "ies", result.notes.size(),
      result.notes.size() == 1 ? "" : "s", result.skipped_lines, result.skipped_lines == 1 ? "" : "s");
  std::fputs(summary.c_str(), stdout);
  std::fflush(stdout);
  return result.notes.empty() ? EXIT_OK : EXIT_FOUND;
}

}  // namespace cli

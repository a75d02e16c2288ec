// Importing a board's device-tree include files into a new project: the pinctrl file's pin lists become
// routes with their properties, the IO-domain file's supplies the domains' supplies. Toolkit-free; the
// window and the command line both apply the result to a project made with OpenProject::create.
//
// Pinctrl file: every "corvane,pins" property anywhere in the file is read, whatever its node names,
// labels and groups. Each tuple <bank pin function &config> is one route: the pin cell is CV_P<port><pin>
// or a number 0..31 (port A + n/8, pin n%8); bank, port and pin give the GPIO, and the GPIO with the
// function value give the signal through the chip's catalogue. A comment that names a signal (the line
// before the tuple, or after it on its line) is only checked against the signal the cells select.
//
// The configuration reference gives the properties, read back by the rules the pinctrl export writes
// them with: the pull part, "_smt" and "_drv_level_<n>" for a peripheral function; input, input_output,
// output_low and output_high for the pin's GPIO function, or a pull part alone for one without a
// direction (pull_none, which the export also writes for no pull at all, sets nothing there). Property
// texts are the labels of the chip's "pull", "drive_strength" and "schmitt" tables where one fits, else
// the program's own ones. What the reference does not fix stays as a new route has it: slew and output
// level empty, the catalogue's direction for a peripheral function, widened only where the reference's
// Schmitt part needs an input or its drive part an output. So a file that the export wrote imports to a
// project that exports the same bytes again. A reference the export never writes (a board's own
// configuration) routes the signal without properties, and is noted.
//
// IO-domain file: every "<domain>-supply = <&supply>;" inside &pmu_io_domains sets that domain's supply;
// domain names are compared without regard to case. The file holds no voltages; they stay unset.
//
// Everything else (other properties, /delete-node/ and other directives, tuples that name no pin or
// function of the chip) is skipped with a note; preprocessor lines and comments are skipped silently.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ppr/export/power_export.h"
#include "ppr/model/command_apply.h"
#include "ppr/model/json_types.h"
#include "ppr/model/signal_catalogue.h"

namespace ppr {

class OpenProject;

// One input file: the name that notes give it (as the user named it) and its text.
struct ImportFile {
  std::string name;
  std::string_view text;
};

// A line that was not imported as written.
struct ImportNote {
  std::string file;       // ImportFile::name
  int line = 0;           // from 1
  std::string reason;     // in English
  std::string reason_cn;  // the same in Chinese
  bool skipped = false;   // nothing of the line came in (otherwise: imported in part, or differently)
  // The reason for a language setting: Chinese for exactly "cn", English otherwise.
  const std::string& reason_for(std::string_view language) const { return language == "cn" ? reason_cn : reason; }
};

// The chip the project is for: its description (for the property labels) and the tables built from it.
struct ImportChip {
  const JsonDocument& description;
  const SignalDS& signals;
  const PowerDomains& domains;
};

struct ImportResult {
  // The edits that put the imported routes and supplies into a new project of the chip (no routes, no
  // supplies), in file order: per route an add and one property change per property that differs from
  // what the add gives; per supplied domain one power change. Each is an ordinary user command.
  std::vector<Command> commands;
  std::vector<ImportNote> notes;  // the pinctrl file's first, each file's in line order
  std::size_t routes = 0;         // routes imported
  std::size_t supplies = 0;       // domains given a supply
  std::size_t skipped_lines = 0;  // lines of which nothing came in
};

ImportResult import_dts(const ImportChip& chip, const ImportFile& pinctrl, const std::optional<ImportFile>& power);
// The same for an open project's chip; the project needs its signal catalogue (OpenProject::SIGNALS).
ImportResult import_dts(const OpenProject& target, const ImportFile& pinctrl, const std::optional<ImportFile>& power);

// Applies the result's commands to a project, as the user's own edits.
void apply_import(OpenProject& target, const ImportResult& result);
// The same for a result's commands that are not needed afterwards: the change log takes them over.
void apply_import(OpenProject& target, std::vector<Command>&& commands);

}  // namespace ppr

// The subcommands. Every text comes from the core function that the program's own views and dialogs use,
// so the bytes equal what the desktop program writes for the same project.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "cli/cli.h"
#include "ppr/export/compare.h"
#include "ppr/store/file_util.h"
#include "ppr/layout/package_layout.h"
#include "ppr/export/package_svg.h"
#include "ppr/model/pin_table.h"
#include "ppr/store/platform.h"
#include "ppr/export/power_export.h"
#include "ppr/model/open_project.h"
#include "ppr/model/ppr.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"
#include "ppr/model/text_util.h"

namespace cli {
namespace {

// Of the chip's tables only those that a command reads are built, so a command pays for what it uses.
using ppr::OpenProject;
constexpr unsigned SIGNALS = OpenProject::SIGNALS, PINS = OpenProject::PINS, POWER = OpenProject::POWER,
                   ROUTES_CHECKED_ONLY = OpenProject::ROUTES_CHECKED_ONLY;

// --data, else the folders the program itself reads (beside the executable, or the user's and the shipped
// one of an installed program).
std::vector<fs::path> data_dirs_of(const Options& o) {
  if (o.data_dir) return {*o.data_dir};
  return ppr::platform::run_folders(ppr::executable_dir()).data_dirs;
}

std::string shown_dirs(const std::vector<fs::path>& dirs) {
  std::string text;
  for (const auto& d : dirs) text += (text.empty() ? "" : " or ") + ppr::shown_path(d);
  return text;
}

// The message of a project that could not be read or opened.
[[noreturn]] void throw_input_error(const ppr::OpenError& e, const fs::path& path, const std::vector<fs::path>& dirs) {
  switch (e.kind()) {
    case ppr::OpenError::ProjectUnreadable:
      throw InputError(e.what());
    case ppr::OpenError::UnknownChip:
      throw InputError(fmt::format("{}: unknown chip \"{}\": no chip description for it in {}", ppr::shown_path(path),
                                   e.chip(), shown_dirs(dirs)));
    case ppr::OpenError::MalformedChip:
      throw InputError(fmt::format("{}: malformed chip description: {}", ppr::shown_path(e.file()), e.what()));
    case ppr::OpenError::MalformedRoutes:
      throw InputError(fmt::format("invalid project file: {}: {}", ppr::shown_path(path), e.what()));
    case ppr::OpenError::ProjectInvalid:
      break;
  }
  throw InputError(fmt::format("invalid project file: {}", e.what()));
}

// A project read only, as the comparison reads the other project.
ppr::PPR read_project(const fs::path& path) {
  try {
    return OpenProject::read_project(path);
  } catch (const ppr::OpenError& e) {
    throw_input_error(e, path, {});
  }
}

// The current project of a comparison, refused where opening it would refuse it, with no table built:
// the comparison reads only the project's own route or power map.
ppr::PPR read_checked_project(const fs::path& path, const std::vector<fs::path>& data_dirs) {
  try {
    return OpenProject::read_checked(path, ppr::chip_outlines_in_folders(data_dirs));
  } catch (const ppr::OpenError& e) {
    throw_input_error(e, path, data_dirs);
  }
}

// Freeing a big chip's JSON tree and tables costs milliseconds, and the process ends right after the
// command: opened projects live until exit and go with the process. The pointer keeps them reachable.
std::vector<std::unique_ptr<OpenProject>>* const g_opened = new std::vector<std::unique_ptr<OpenProject>>;
std::vector<std::shared_ptr<const void>>* const g_kept = new std::vector<std::shared_ptr<const void>>;

}  // namespace

OpenProject& keep_until_exit(std::unique_ptr<OpenProject> project) {
  return *g_opened->emplace_back(std::move(project));
}

void keep_value_until_exit(std::shared_ptr<const void> value) { g_kept->push_back(std::move(value)); }

// The same open-project object, the same checks of the chip description and the route rows as the window.
OpenProject& open_project(const fs::path& path, const std::vector<fs::path>& data_dirs, unsigned tables) {
  try {
    // A command never asks whether the file changed on the disk since it was opened.
    return keep_until_exit(
        OpenProject::open_file(path, ppr::chips_in_folders(data_dirs), tables | OpenProject::UNWATCHED));
  } catch (const ppr::OpenError& e) {
    throw_input_error(e, path, data_dirs);
  }
}

// Everything goes out as bytes, unchanged; a failed write (a full disk, a closed pipe) is an error.
void write_stdout(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw InputError(fmt::format("cannot write standard output: {}", std::strerror(errno)));
}

namespace {

Result export_pin(const Options& o) {
  const OpenProject& p = open_project(o.projects[0], data_dirs_of(o), SIGNALS);
  // The desktop program exports nothing while the function view has no rows.
  if (p.routes()->data().empty()) return {{}, EXIT_FOUND, false};
  std::string text = p.routes()->get_dts_string(p.chip_name());
  if (text.empty()) return {{}, EXIT_FOUND, false};
  Result r{std::move(text), EXIT_OK, true};
  r.dts = ppr::DtsKind::Pinctrl;
  return r;
}

Result export_power(const Options& o) {
  const OpenProject& p = open_project(o.projects[0], data_dirs_of(o), ROUTES_CHECKED_ONLY);
  Result r{ppr::io_domain_dts(p.power_rows()), EXIT_OK, true};
  r.dts = ppr::DtsKind::IoDomain;
  return r;
}

Result collisions(const Options& o) {
  const OpenProject& p = open_project(o.projects[0], data_dirs_of(o), SIGNALS);
  std::string text;
  const auto map = p.routes()->get_collision();
  for (const auto& [pin, routes] : map) text += pin + ": " + ppr::join(routes, "|") + "\n";
  return {std::move(text), map.empty() ? EXIT_OK : EXIT_FOUND, true};
}

// RFC 4180 field: quoted when it holds a comma, a quote or a line break.
void append_csv_field(std::string& out, std::string_view field) {
  // A byte table instead of find_first_of, which searches its set once per character of long fields.
  static const std::array<bool, 256> kQuoted = [] {
    std::array<bool, 256> t{};
    t[','] = t['"'] = t['\r'] = t['\n'] = true;
    return t;
  }();
  if (std::none_of(field.begin(), field.end(), [](char c) { return kQuoted[static_cast<unsigned char>(c)]; })) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

Result pins(const Options& o) {
  const OpenProject& p = open_project(o.projects[0], data_dirs_of(o), PINS | ROUTES_CHECKED_ONLY);
  ppr::PinPanelDS& table = *p.pins();
  if (o.routed) table.add_filter("routed");
  if (o.collision) table.add_filter("collision");
  table.set_filter_text(o.filter_text);
  for (const auto& key : o.sort_keys) table.add_sort(key);

  std::string text = "pin,gpio,functions,routed\n";
  for (const auto& [pin, row] : table.rows()) {
    append_csv_field(text, pin);
    text += ',';
    append_csv_field(text, row.gpio);
    text += ',';
    append_csv_field(text, row.functions);
    text += ',';
    append_csv_field(text, row.to);
    text += '\n';
  }
  return {std::move(text), EXIT_OK, true};
}

// The design-rule check on the tables the program builds when it opens the project.
Result validate(const Options& o) {
  const OpenProject& p = open_project(o.projects[0], data_dirs_of(o), SIGNALS | POWER);
  const std::vector<ppr::Problem> problems = ppr::check_rules(p.rule_inputs());
  const ppr::ProblemCounts counts = ppr::count_problems(problems);
  Result r;
  r.text = validate_text(o.format, problems, {o.projects[0], p.project().Name(), p.chip_name()});
  r.code = counts.errors > 0 || (o.werror && counts.warnings > 0) ? EXIT_FOUND : EXIT_OK;
  return r;
}

// The package picture that the package view exports for the same project.
Result package(const Options& o) {
  const OpenProject& p = open_project(o.projects[0], data_dirs_of(o), PINS | POWER | ROUTES_CHECKED_ONLY);
  // The drawing reads the pins' names and types and the power domains' order.
  // Kept to the end, as the project is: a ball's texts are thousands of small blocks to free.
  const ppr::PackageModel& model =
      keep_until_exit(ppr::PackageModel(*p.chip_description(), *p.pins(), p.signals().get(), p.domain_map().get()));
  ppr::PackageSvgOptions options;
  options.project = p.project().Name();
  options.chip = p.chip_name();
  options.by_domain = o.by_domain;
  const ppr::JsonMap& power = p.power();
  const auto voltage = [&power](const std::string& domain) { return ppr::domain_voltage(power, domain); };
  return {ppr::package_svg(model, *p.pins(), voltage, options), EXIT_OK, true};
}

// The current project is refused where the program would not open it (a check runs on an open project),
// but only its maps are read: the chip description is looked at for its top level alone. The other one
// is only read, as the comparison dialog reads it.
Result check(const Options& o, ppr::CompareType type) {
  const ppr::PPR current = read_checked_project(o.projects[0], data_dirs_of(o));
  const ppr::PPR other = read_project(o.projects[1]);
  const ppr::ComparedMap left = ppr::compared_values(current, type);
  const ppr::ComparedMap right = ppr::compared_values(other, type);
  const ppr::CompareGroups groups = ppr::compare_maps(left, right);
  const bool differs = !groups.right_blank.empty() || !groups.left_blank.empty() || !groups.diff.empty();
  Result r;
  r.text = ppr::compare_result_text(type, groups, left, right, ppr::file_name_part(ppr::shown_path(o.projects[0])),
                                    ppr::file_name_part(ppr::shown_path(o.projects[1])));
  r.code = differs ? EXIT_FOUND : EXIT_OK;
  r.comparison = true;
  return r;
}

}  // namespace

ExitCode run_command(const Options& o) {
  // solve's -o is the solved project, not the text: it writes its own outputs.
  if (o.command == Command::Solve) return run_solve(o);
  // import-dts writes a project, not a text.
  if (o.command == Command::ImportDts) return run_import(o);
  Result r;
  switch (o.command) {
    case Command::ExportPin:
      r = export_pin(o);
      break;
    case Command::ExportPower:
      r = export_power(o);
      break;
    case Command::Collisions:
      r = collisions(o);
      break;
    case Command::Pins:
      r = pins(o);
      break;
    case Command::CheckIomux:
      r = check(o, ppr::COMPARE_PIN);
      break;
    case Command::CheckPower:
      r = check(o, ppr::COMPARE_POWER);
      break;
    case Command::Validate:
      r = validate(o);
      break;
    case Command::Package:
      r = package(o);
      break;
    case Command::Help:
    case Command::Version:
    case Command::Solve:
    case Command::ImportDts:
      break;
  }
  if (!r.write) return r.code;
  if (o.output) {
    try {
      std::size_t kept = 0;
      if (r.dts && o.keep_tail) {
        ppr::KeptTail out = ppr::export_over(*r.dts, *o.output, std::move(r.text));
        r.text = std::move(out.text);
        kept = out.lines;
      }
      if (r.comparison)
        ppr::write_compare_result(*o.output, r.text);
      else
        ppr::write_file_atomic(*o.output, r.text, ppr::LineEnd::LF);
      // The engineer's lines survive the export; a note says so, as the window's message does.
      if (kept > 0)
        std::fputs(fmt::format("muxsmith-cli: kept {} line{} of your own after the generated part of {}\n", kept,
                               kept == 1 ? "" : "s", ppr::shown_path(*o.output))
                       .c_str(),
                   stderr);
    } catch (const ppr::FileError& e) {
      throw InputError(e.what());
    }
  } else {
    write_stdout(r.text);
  }
  return r.code;
}

}  // namespace cli

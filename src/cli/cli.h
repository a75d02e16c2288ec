// muxsmith-cli: the headless export and check tool. Argument parsing, the subcommands and their errors.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ppr/check/rules.h"
#include "ppr/export/dts_tail.h"
#include "ppr/model/open_project.h"

namespace cli {

namespace fs = std::filesystem;

// Exit status of the program.
enum ExitCode {
  EXIT_OK = 0,     // success
  EXIT_FOUND = 1,  // a check found something (validate: an error), or there was nothing to export
  EXIT_ERROR = 2,  // bad usage or bad input; one line on standard error says which file and why
};

// Bad command line: the message says what is wrong with it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that the command needs cannot be used: the message names the file and the reason.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Command {
  Help,
  Version,
  ExportPin,
  ExportPower,
  CheckIomux,
  CheckPower,
  Collisions,
  Pins,
  Validate,
  Package,
  Solve,
  ImportDts,
};

// Output of validate.
enum class Format { Text, Json, Sarif };

struct Options {
  Command command = Command::Help;
  std::optional<fs::path> data_dir;  // --data; the folders the program reads when absent
  std::vector<fs::path> projects;    // one project, two for the checks
  std::optional<fs::path> output;    // -o; standard output when absent
  // export-pin and export-power: false writes only the generated text over -o, dropping the lines that the
  // engineer added after the generated part of the file there
  bool keep_tail = true;
  // pins only
  bool routed = false;
  bool collision = false;
  std::string filter_text;
  std::vector<std::string> sort_keys;  // pin table keys ("pin", "gpio", "functions", "to"), in given order
  // validate only
  Format format = Format::Text;
  bool werror = false;  // a warning fails the run as an error does
  // package only
  bool by_domain = false;  // routed balls in the colour of their IO power domain
  // solve only
  std::vector<std::string> needs;  // --need texts, in the given order
  bool move = false;               // --move: other IPs' routes may change mode to make room
  // import-dts only (projects[0] is the pinctrl file)
  std::string chip;                         // --chip
  std::optional<fs::path> power_file;       // --power: the IO-domain file
  std::optional<std::string> project_name;  // --name
};

// Parses the arguments after the program name. Throws UsageError.
Options parse_args(const std::vector<std::string>& args);

// The --help text.
std::string usage_text();

// The folders that the commands read chip descriptions from: --data, else those the program itself reads
// (beside the executable, or the user's and the shipped one of an installed program).
std::vector<fs::path> data_folders(const Options& options);

// Refuses an -o that is a file the command reads: one of its projects, or a chip description ("*.json")
// or board template ("*.ppr") of the data folders, which would be replaced by the command's text. Files
// are compared, not their spellings: a symbolic link to an input, a path through "..", a hard link are
// refused as well. Throws InputError naming the output and the input.
void check_output_is_no_input(const Options& options);

// The result of a subcommand: the text for the output and the exit status. `write` is false when there
// is nothing to write (export-pin of a project without routes).
struct Result {
  std::string text;
  ExitCode code = EXIT_OK;
  bool write = true;
  bool comparison = false;               // a comparison result file: written with the platform's line end
  std::optional<ppr::DtsKind> dts = {};  // an exported device-tree file: -o keeps the tail of the file there
};

// Runs a parsed subcommand (not Help or Version) and writes its text to -o or standard output.
// Throws UsageError, InputError, or the core's FileError/ChipDataError for failures the caller reports.
ExitCode run_command(const Options& options);

// The project opened as the desktop program opens it, its chip's description found in `data_dirs`, with
// the tables `tables` (ppr::OpenProject::Tables). It lives until the program ends. Throws InputError.
ppr::OpenProject& open_project(const fs::path& path, const std::vector<fs::path>& data_dirs, unsigned tables);
// Keeps a project made otherwise until the program ends, as open_project keeps its projects.
ppr::OpenProject& keep_until_exit(std::unique_ptr<ppr::OpenProject> project);
// The same for any other large result of a command (the program ends right after it): kept reachable,
// never freed.
void keep_value_until_exit(std::shared_ptr<const void> value);
template <class T>
const T& keep_until_exit(T value) {
  auto kept = std::make_shared<const T>(std::move(value));
  keep_value_until_exit(kept);
  return *kept;
}

// Writes `text` to standard output, byte for byte. Throws InputError when the write fails.
void write_stdout(std::string_view text);

// solve: places the needed IPs; writes the placement (or the conflict) to standard output and, with -o,
// the solved project to the -o file. EXIT_FOUND when no placement exists.
ExitCode run_solve(const Options& options);
// import-dts: reads the pinctrl file (and the IO-domain file) into a new project of --chip and writes it
// to -o. Lines that did not come in as written go to standard error, "FILE:LINE: reason" each; then the
// status is EXIT_FOUND, and the project is written all the same (cli_import.cpp).
ExitCode run_import(const Options& options);

// What validate names in its outputs: the project file as given, the project's name and its chip.
struct ValidatedProject {
  fs::path file;
  std::string name;
  std::string chip;
};

// The output of validate in a format: text (a line per problem, "SEVERITY RULE: message [subjects]", and a
// line of counts), JSON, or a SARIF 2.1.0 log whose results sit on the project file. Messages in English.
std::string validate_text(Format format, const std::vector<ppr::Problem>& problems, const ValidatedProject& project);

// The whole program: parses, runs, reports any failure as one line on standard error, answers the status.
int main_entry(const std::vector<std::string>& args);

}  // namespace cli

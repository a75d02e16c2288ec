/*
 * Turns the command line into an Options value and keeps -o from overwriting a file that the
 * command reads. parse_args draws arguments from an ArgReader one by one, and the table row of the
 * subcommand, once met, decides which options are accepted, how many operands may follow and
 * whether -o is allowed. Options that belong to a subcommand therefore have to come after it,
 * while --data, --help and --version may stand anywhere before a "--". data_folders and
 * check_output_is_no_input work on the finished Options; the latter has to run before anything is
 * written to the output.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "cli/cli.h"
#include "ppr/store/file_util.h"
#include "ppr/store/platform.h"
#include "ppr/model/text_util.h"

namespace cli {
namespace {

struct CommandInfo {
  const char* name;
  Command command;
  std::size_t projects;  // number of project operands
  bool output;           // takes -o
};

// The size has to match the rows: a larger one would leave rows whose name is null, and
// find_command compares every name it passes. Help and Version have no row because they are
// options, not subcommands.
constexpr std::array<CommandInfo, 10> kCommands{{
    {"export-pin", Command::ExportPin, 1, true},
    {"export-power", Command::ExportPower, 1, true},
    {"check-iomux", Command::CheckIomux, 2, true},
    {"check-power", Command::CheckPower, 2, true},
    {"collisions", Command::Collisions, 1, false},
    {"pins", Command::Pins, 1, false},
    {"validate", Command::Validate, 1, true},
    {"package", Command::Package, 1, true},
    {"solve", Command::Solve, 1, true},
    {"import-dts", Command::ImportDts, 1, true},
}};

constexpr std::array<std::pair<std::string_view, Format>, 3> kFormats{{
    {"text", Format::Text},
    {"json", Format::Json},
    {"sarif", Format::Sarif},
}};

// CSV column name -> the pin table's sort key.
constexpr std::array<std::pair<std::string_view, const char*>, 4> kSortKeys{{
    {"pin", "pin"},
    {"gpio", "gpio"},
    {"functions", "functions"},
    {"routed", "to"},
}};

const CommandInfo* find_command(std::string_view name) {
  for (const auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Walks the arguments, handing out option values whether written "--opt VALUE" or "--opt=VALUE".
class ArgReader {
 public:
  // Keeps a reference, not a copy: the argument vector has to outlive the reader.
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}

  bool done() const { return pos_ >= args_.size(); }
  const std::string& next() { return args_[pos_++]; }

  // The value of option `name` whose own argument was `arg`.
  std::string value(const std::string& arg, std::string_view name) {
    std::string v;
    // For "--data=a=b" the name has 6 characters, so index 6 is the equals sign and substr(7)
    // gives "a=b"; later equals signs stay in the value. "--data=" gives an empty value, which the
    // caller has to judge.
    if (arg.size() > name.size() && arg[name.size()] == '=') {
      v = arg.substr(name.size() + 1);
    } else {
      // The next argument is taken whatever it looks like, even with a leading dash: "--filter
      // --routed" filters by the text "--routed".
      if (done()) throw UsageError(fmt::format("option {} needs a value", name));
      v = next();
    }
    return v;
  }

 private:
  const std::vector<std::string>& args_;
  std::size_t pos_ = 0;
};

// True when `arg` is option `name`, alone or as "name=value".
bool is_option(const std::string& arg, std::string_view name) {
  // The equals sign has to follow the name directly, so "--database" is not taken for --data.
  return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=');
}

}  // namespace

// Written by hand, not built from kCommands or the option tests in parse_args, so a new
// subcommand, option, format or sort key has to be added here too.
std::string usage_text() {
  return "Usage:\n"
         "  muxsmith-cli [--data DIR] export-pin   PROJECT.ppr [-o OUT [--no-keep]]\n"
         "  muxsmith-cli [--data DIR] export-power PROJECT.ppr [-o OUT [--no-keep]]\n"
         "  muxsmith-cli [--data DIR] check-iomux  CURRENT.ppr OTHER.ppr [-o OUT.diff]\n"
         "  muxsmith-cli [--data DIR] check-power  CURRENT.ppr OTHER.ppr [-o OUT.diff]\n"
         "  muxsmith-cli [--data DIR] collisions   PROJECT.ppr\n"
         "  muxsmith-cli [--data DIR] pins PROJECT.ppr [--routed] [--collision] [--filter TEXT] [--sort KEY,...]\n"
         "  muxsmith-cli [--data DIR] validate PROJECT.ppr [--format text|json|sarif] [-o OUT] [--werror]\n"
         "  muxsmith-cli [--data DIR] package PROJECT.ppr [-o OUT.svg] [--by-domain]\n"
         "  muxsmith-cli [--data DIR] solve PROJECT.ppr --need NEED [--need NEED ...] [--move] [-o OUT.ppr]\n"
         "                                  [--format text|json]\n"
         "  muxsmith-cli [--data DIR] import-dts --chip CHIP PINCTRL.dtsi [--power IO.dtsi] [--name NAME]\n"
         "               -o NEW.ppr\n"
         "  muxsmith-cli --help | --version\n"
         "\n"
         "Subcommands:\n"
         "  export-pin    the pinctrl device-tree include text, as Export Pin writes it\n"
         "  export-power  the IO-domain device-tree include text, as Export Power writes it\n"
         "  check-iomux   the result file of Check IOMux: CURRENT's routes against OTHER's\n"
         "  check-power   the result file of Check Power: CURRENT's power domains against OTHER's\n"
         "  collisions    one line per pin that carries more than one route: \"PIN: ROUTE1|ROUTE2|...\"\n"
         "  pins          the pin table as CSV (pin,gpio,functions,routed); --routed keeps routed pins,\n"
         "                --collision pins with more than one route, --filter TEXT pins whose name or GPIO\n"
         "                contains TEXT (any case); --sort takes keys from pin, gpio, functions, routed\n"
         "  validate      the design-rule problems of the project: collisions, mixed pin-mapping modes,\n"
         "                routes unknown to the chip, power domains without supply or voltage or with a\n"
         "                voltage they do not support (errors and warnings), hidden properties (infos);\n"
         "                --format text (default; one line per problem and a count line), json or sarif\n"
         "                (SARIF 2.1.0 for code-scanning services); --werror fails on warnings too\n"
         "  package       the chip's package as SVG: every ball where it sits, coloured free, routed,\n"
         "                collision or non-signal (class of each <circle>, its <title> the pin's details);\n"
         "                --by-domain colours routed balls by their IO power domain\n"
         "  solve         places the needed IPs on free pins: NEED is IP, or IP:BASE,BASE,... for some of its\n"
         "                signals (names without the mode suffix), each optionally with =MODE and @VOLTAGE\n"
         "                (uart2, spi0:SPI0_CLK,SPI0_MOSI=M1, i2c1@3.3V); --move lets other IPs change mode\n"
         "                to make room; prints the pin-out, or the conflict when there is none (--format text\n"
         "                or json); -o writes the project with the placement applied\n"
         "  import-dts    a new project of CHIP from a board's pinctrl include file (every corvane,pins\n"
         "                tuple becomes a route with its properties) and, with --power, its IO-domain file\n"
         "                (the supplies); named NAME, else after PINCTRL; lines that did not come in as\n"
         "                written are listed on standard error as FILE:LINE: reason\n"
         "\n"
         "Options:\n"
         "  --data DIR    folder of the chip descriptions (default: the data folder beside this program; when\n"
         "                installed, the user's own data folder, then the shipped one)\n"
         "  -o OUT        write the text to OUT (replaced atomically) instead of standard output; a device or\n"
         "                a pipe (/dev/null, /dev/stdout, a FIFO) is written in place; OUT may not be one of\n"
         "                the command's inputs (its projects, the files of the data folder); export-pin and\n"
         "                export-power keep the lines added after the generated part of an earlier export\n"
         "                in OUT, and say so on standard error\n"
         "  --no-keep     export-pin, export-power: write only the generated text over OUT\n"
         "\n"
         "Exit status: 0 success; 1 the check found a difference or a collision, validate found an error (or\n"
         "a warning with --werror), export-pin found no route to export (nothing is written), solve found no\n"
         "placement (nothing is written), or import-dts met lines that did not come in as written (the project\n"
         "is written all the same); 2 bad usage or input, with one line on standard error.\n";
}

Options parse_args(const std::vector<std::string>& args) {
  Options o;
  const CommandInfo* info = nullptr;
  bool help = false, version = false, options_done = false;
  // These two options need a flag of their own: an empty filter and the default format look the
  // same in Options whether given or not, so a repeat could not be told from a first use.
  bool filter_given = false, format_given = false;
  ArgReader in(args);
  while (!in.done()) {
    const std::string arg = in.next();
    // A lone "-" and an empty argument are too short to be options and go on as operands, as does
    // everything after "--".
    if (!options_done && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_done = true;
      } else if (arg == "--help" || arg == "-h") {
        help = true;
      } else if (arg == "--version") {
        version = true;
      } else if (is_option(arg, "--data")) {
        if (o.data_dir) throw UsageError("option --data given twice");
        const std::string v = in.value(arg, "--data");
        if (v.empty()) throw UsageError("option --data needs a folder");
        o.data_dir = ppr::platform::path_from_utf8(v);
      } else if (arg == "-o" || arg.rfind("-o", 0) == 0 || is_option(arg, "--output")) {
        // The row says whether -o is allowed, so the subcommand has to be known by now: "pins -o
        // x" is refused by name, "-o x pins" with the order message. The prefix test above also
        // takes the joined form, and cannot catch "--output", whose second character is a dash.
        if (!info || !info->output)
          throw UsageError(info ? fmt::format("{} takes no -o", info->name) : "-o comes after the subcommand");
        if (o.output) throw UsageError("option -o given twice");
        // "-o OUT", "-oOUT", "--output OUT" and "--output=OUT".
        std::string v = arg == "-o" || arg.rfind("--output", 0) == 0 ? in.value(arg, arg == "-o" ? "-o" : "--output")
                                                                     : arg.substr(2);
        if (v.empty()) throw UsageError("option -o needs a file name");
        o.output = ppr::platform::path_from_utf8(v);
      } else if (info && info->command == Command::Pins && arg == "--routed") {
        o.routed = true;
      } else if (info && info->command == Command::Pins && arg == "--collision") {
        o.collision = true;
      } else if (info && info->command == Command::Pins && is_option(arg, "--filter")) {
        if (filter_given) throw UsageError("option --filter given twice");
        filter_given = true;
        o.filter_text = in.value(arg, "--filter");
      } else if (info && info->command == Command::Pins && is_option(arg, "--sort")) {
        // Keys add up over several --sort options and a repeated key keeps its first place:
        // "--sort routed,pin,routed" gives "to", "pin". The CSV header says routed where the
        // table's key is "to", hence the lookup.
        for (const auto& key : ppr::split(in.value(arg, "--sort"), ',')) {
          auto it = std::find_if(kSortKeys.begin(), kSortKeys.end(), [&](const auto& k) { return k.first == key; });
          if (it == kSortKeys.end())
            throw UsageError(fmt::format("unknown sort key \"{}\" (use pin, gpio, functions, routed)", key));
          if (std::find(o.sort_keys.begin(), o.sort_keys.end(), it->second) == o.sort_keys.end())
            o.sort_keys.push_back(it->second);
        }
      } else if (info && (info->command == Command::Validate || info->command == Command::Solve) &&
                 is_option(arg, "--format")) {
        if (format_given) throw UsageError("option --format given twice");
        format_given = true;
        const std::string v = in.value(arg, "--format");
        const bool solve = info->command == Command::Solve;
        auto it = std::find_if(kFormats.begin(), kFormats.end(), [&](const auto& f) { return f.first == v; });
        if (it == kFormats.end() || (solve && it->second == Format::Sarif))
          throw UsageError(fmt::format("unknown format \"{}\" (use text, json{})", v, solve ? "" : ", sarif"));
        o.format = it->second;
      } else if (info && info->command == Command::Validate && arg == "--werror") {
        o.werror = true;
      } else if (info && (info->command == Command::ExportPin || info->command == Command::ExportPower) &&
                 arg == "--no-keep") {
        // Matters only together with -o, since run_command looks for an earlier tail only when it
        // writes to a file.
        o.keep_tail = false;
      } else if (info && info->command == Command::Package && arg == "--by-domain") {
        o.by_domain = true;
      } else if (info && info->command == Command::Solve && is_option(arg, "--need")) {
        // May be repeated; each text is stored as written, in order, and its syntax is not looked
        // at here.
        o.needs.push_back(in.value(arg, "--need"));
      } else if (info && info->command == Command::Solve && arg == "--move") {
        o.move = true;
      } else if (info && info->command == Command::ImportDts && is_option(arg, "--chip")) {
        if (!o.chip.empty()) throw UsageError("option --chip given twice");
        o.chip = in.value(arg, "--chip");
        if (o.chip.empty()) throw UsageError("option --chip needs a chip name");
      } else if (info && info->command == Command::ImportDts && is_option(arg, "--power")) {
        if (o.power_file) throw UsageError("option --power given twice");
        const std::string v = in.value(arg, "--power");
        if (v.empty()) throw UsageError("option --power needs a file name");
        o.power_file = ppr::platform::path_from_utf8(v);
      } else if (info && info->command == Command::ImportDts && is_option(arg, "--name")) {
        if (o.project_name) throw UsageError("option --name given twice");
        o.project_name = in.value(arg, "--name");
      } else {
        // Also reached by an option of another subcommand, and by a subcommand's option that
        // stands too early: "validate --move" reports that validate has no such option, "--move
        // solve" reports an unknown option.
        throw UsageError(info ? fmt::format("{} has no option {}", info->name, arg)
                              : fmt::format("unknown option {}", arg));
      }
      continue;
    }
    if (!info) {
      info = find_command(arg);
      if (!info) throw UsageError(fmt::format("unknown subcommand \"{}\"", arg));
      continue;
    }
    // Counted before the file is stored, so projects never grows past the number in the row.
    // import-dts has its own wording because its operand is not a project.
    if (o.projects.size() == info->projects && info->command == Command::ImportDts)
      throw UsageError(fmt::format("import-dts takes one pinctrl file; \"{}\" is one too many", arg));
    if (o.projects.size() == info->projects)
      throw UsageError(fmt::format("{} takes {} project file{}; \"{}\" is one too many", info->name, info->projects,
                                   info->projects == 1 ? "" : "s", arg));
    if (arg.empty()) throw UsageError("a project file name is empty");
    o.projects.push_back(ppr::platform::path_from_utf8(arg));
  }

  // Judged after the loop but before the completeness checks: "--help" works without a subcommand
  // or files, yet a bad argument beside it still ends in a UsageError. Help wins when both were
  // asked for.
  if (help) {
    o.command = Command::Help;
    return o;
  }
  if (version) {
    o.command = Command::Version;
    return o;
  }
  if (!info) throw UsageError("no subcommand given");
  // Runs ahead of the general operand count so that a missing pinctrl file is named as such. There
  // is no standard-output form of this subcommand, so -o is required.
  if (info->command == Command::ImportDts) {
    if (o.projects.empty()) throw UsageError("import-dts needs a pinctrl file");
    if (o.chip.empty()) throw UsageError("import-dts needs --chip CHIP");
    if (!o.output) throw UsageError("import-dts needs -o NEW.ppr");
  }
  // Only too few files can get here, as the loop refuses extra ones.
  if (o.projects.size() != info->projects)
    throw UsageError(info->projects == 1 ? fmt::format("{} needs a project file", info->name)
                                         : fmt::format("{} needs two project files, CURRENT and OTHER", info->name));
  if (info->command == Command::Solve && o.needs.empty()) throw UsageError("solve needs at least one --need NEED");
  o.command = info->command;
  return o;
}

std::vector<fs::path> data_folders(const Options& options) {
  if (options.data_dir) return {*options.data_dir};
  return ppr::platform::run_folders(ppr::executable_dir()).data_dirs;
}

void check_output_is_no_input(const Options& options) {
  if (!options.output) return;
  const fs::path& out = *options.output;
  std::error_code ec;
  if (!fs::exists(out, ec)) return;  // a file that is made by the write is read by no one
  const auto refuse_if_same = [&out](const fs::path& input, const char* what) {
    std::error_code ec2;
    // An input that does not exist makes this false, so it is passed over here rather than
    // reported.
    if (fs::equivalent(out, input, ec2))
      throw InputError(fmt::format("refusing to write {}: it is the same file as {} {}, which the command reads",
                                   ppr::shown_path(out), what, ppr::shown_path(input)));
  };
  const bool import = options.command == Command::ImportDts;
  for (const fs::path& project : options.projects) refuse_if_same(project, import ? "the pinctrl file" : "the project");
  if (options.power_file) refuse_if_same(*options.power_file, "the IO-domain file");
  // Chip descriptions and board templates are compared in every data folder, not just those of one
  // chip, because this function opens no project and so does not know which chip it names.
  for (const fs::path& dir : data_folders(options)) {
    for (const fs::path& chip : ppr::list_files(dir, ".json")) refuse_if_same(chip, "the chip description");
    for (const fs::path& board : ppr::list_files(dir, ".ppr")) refuse_if_same(board, "the board template");
  }
}

}  // namespace cli

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "harness.h"
#include "open_project.h"
#include "ppr/store/file_util.h"

namespace fuzzh {

namespace fs = std::filesystem;

namespace {

// A folder with two projects and their chip's description; the commands run with it as working folder.
const fs::path& cli_folder() {
  static const fs::path dir = [] {
    const fs::path d = fs::path(scratch_dir()) / "cli";
    const fs::path fixtures = fs::path(MUXSMITH_SOURCE_DIR) / "tests/fixtures/cli";
    fs::create_directories(d / "data");
    fs::copy_file(fixtures / "tcli.ppr", d / "a.ppr", fs::copy_options::overwrite_existing);
    fs::copy_file(fixtures / "tcli_other.ppr", d / "b.ppr", fs::copy_options::overwrite_existing);
    fs::copy_file(fixtures / "data/TCLI.json", d / "data/TCLI.json", fs::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

// A path that stays inside the working folder: relative, without "..".
bool inside(const fs::path& p) {
  if (p.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const fs::path& part : p)
    if (part == "..") return false;
  return true;
}

// An output file that is new in the working folder: one name, none of the inputs.
bool fresh_output(const fs::path& p) {
  if (!inside(p)) return false;
  const fs::path n = p.lexically_normal();
  if (std::distance(n.begin(), n.end()) != 1) return false;
  return n != "." && n != "a.ppr" && n != "b.ppr" && n != "data";
}

// Standard output goes to /dev/null while a command runs: the exported texts are not wanted here.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

}  // namespace

void run_cli_args(std::string_view data) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= data.size()) {
    const std::size_t end = std::min(data.find('\0', start), data.size());
    args.emplace_back(data.substr(start, end - start));
    start = end + 1;
  }
  if (!data.empty() && data.back() == '\0') args.pop_back();

  cli::Options options;
  try {
    options = cli::parse_args(args);
  } catch (const cli::UsageError&) {
    return;  // one line on standard error, exit status 2
  }
  if (options.command == cli::Command::Help || options.command == cli::Command::Version) {
    if (cli::usage_text().empty()) violation("empty usage text");
    return;
  }
  for (const fs::path& p : options.projects)
    if (!inside(p)) return;
  if (options.data_dir && !inside(*options.data_dir)) return;
  if (options.power_file && !inside(*options.power_file)) return;
  if (options.output && !fresh_output(*options.output)) return;
  if (!options.data_dir) options.data_dir = "data";

  const fs::path old_cwd = fs::current_path();
  fs::current_path(cli_folder());
  try {
    QuietStdout quiet;
    cli::check_output_is_no_input(options);  // as the program does before the command
    (void)cli::run_command(options);
  } catch (const std::exception&) {
    // reported as one line on standard error, exit status 2
  }
  if (options.output) {
    std::error_code ec;
    fs::remove(cli_folder() / options.output->lexically_normal(), ec);
  }
  fs::current_path(old_cwd);
}

}  // namespace fuzzh

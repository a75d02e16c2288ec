#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "cli/cli.h"
#include "ppr/store/platform.h"
#include "ppr/store/settings.h"

namespace cli {
namespace {

// One line on standard error: the program name and the message, line breaks of the message flattened.
void report(const std::string& message) {
  std::string line = "muxsmith-cli: " + message;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // namespace

int main_entry(const std::vector<std::string>& args) {
  // The core logs at debug level through the default logger, which writes to standard output: standard
  // output carries the exported text, so the log stays off.
  spdlog::set_level(spdlog::level::off);
  try {
    const Options o = parse_args(args);
    switch (o.command) {
      case Command::Help:
        std::fputs(usage_text().c_str(), stdout);
        return EXIT_OK;
      case Command::Version:
        std::fputs(("muxsmith-cli " + ppr::Settings().app_version + "\n").c_str(), stdout);
        return EXIT_OK;
      default:
        // Before anything is read: the text must not replace the files it is made from.
        check_output_is_no_input(o);
        return run_command(o);
    }
  } catch (const UsageError& e) {
    report(std::string(e.what()) + " (see muxsmith-cli --help)");
  } catch (const std::exception& e) {
    report(e.what());
  }
  return EXIT_ERROR;
}

}  // namespace cli

int main(int argc, char** argv) {
  // A command reads its inputs, builds its tables and ends.
  ppr::platform::prepare_heap_for_batch_run();
  // The exported texts go out byte for byte, the same on every platform.
  ppr::platform::set_binary_stdout();
  return cli::main_entry(ppr::platform::utf8_arguments(argc, argv));
}

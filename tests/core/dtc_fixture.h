// Compiles exported device-tree include text with the real preprocessor and device-tree compiler against
// the fixture tree in tests/fixtures/dts: a base tree with the `pinctrl` and `pmu_io_domains` labels, the
// CV_P.. pin macros and a pin-configuration include that defines every `pcfg_` label the export can write.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>

#include <sys/wait.h>

#include "ppr/store/file_util.h"

namespace dtc_fixture {

namespace fs = std::filesystem;

inline const fs::path kDtsFixtures = fs::path(MUXSMITH_FIXTURES) / "dts";

struct Outcome {
  int exit_code = -1;
  std::string output;  // everything cpp and dtc printed, for the failure message
};

inline Outcome run(const std::string& command) {
  Outcome o;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    o.output = "cannot start: " + command;
    return o;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.output.append(buf, n);
  const int status = ::pclose(p);
  o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// True when both tools are on the PATH; the tests fail (not skip) without them.
inline bool tools_present(std::string* missing) {
  for (const char* tool : {"cpp", "dtc"})
    if (run(std::string("command -v ") + tool).exit_code != 0) {
      *missing = tool;
      return false;
    }
  return true;
}

// Regulator stubs for every "<&label>" that an IO-domain text refers to: supplies are the board's, so the
// base tree cannot know them; the stub only gives the reference something to point at.
inline std::string supply_stubs(const std::string& io_domain_text) {
  std::set<std::string> labels;
  static const std::regex ref("<&([^>]*)>");
  for (auto it = std::sregex_iterator(io_domain_text.begin(), io_domain_text.end(), ref); it != std::sregex_iterator();
       ++it)
    labels.insert((*it)[1]);
  std::string out = "/ {\n";
  int i = 0;
  for (const auto& l : labels)
    out += "\t" + l + ": regulator-" + std::to_string(i++) + " {\n\t\tregulator-name = \"" + l + "\";\n\t};\n";
  return out + "};\n";
}

// Writes the pinctrl export (and, when given, the IO-domain export) into a fresh folder, includes them in
// a top-level tree after the base tree, runs `cpp` and `dtc -I dts -O dtb`, and answers what they did.
// The folder is removed afterwards, unless the compile failed and `keep_failed` asks to keep it for a look.
inline Outcome compile_exports(const std::string& pinctrl_text, const std::string& io_domain_text = {},
                               bool keep_failed = true) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("muxsmith-dtc-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  ppr::write_file_atomic(dir / "pinctrl.dtsi", pinctrl_text, ppr::LineEnd::LF);
  std::string top = "/dts-v1/;\n\n#include \"cv-base.dtsi\"\n";
  if (!io_domain_text.empty()) {
    ppr::write_file_atomic(dir / "supplies.dtsi", supply_stubs(io_domain_text), ppr::LineEnd::LF);
    ppr::write_file_atomic(dir / "io-domain.dtsi", io_domain_text, ppr::LineEnd::LF);
    top += "#include \"supplies.dtsi\"\n";
  }
  top += "#include \"pinctrl.dtsi\"\n";
  if (!io_domain_text.empty()) top += "#include \"io-domain.dtsi\"\n";
  ppr::write_file_atomic(dir / "board.dts", top, ppr::LineEnd::LF);

  const std::string q = "'";
  const std::string cpp = "cpp -nostdinc -undef -x assembler-with-cpp -I " + q + (kDtsFixtures / "include").string() +
                          q + " -I " + q + kDtsFixtures.string() + q + " -I " + q + dir.string() + q + " -o " + q +
                          (dir / "board.pre.dts").string() + q + " " + q + (dir / "board.dts").string() + q;
  Outcome o = run(cpp);
  if (o.exit_code == 0) {
    o = run("dtc -I dts -O dtb -o " + q + (dir / "board.dtb").string() + q + " " + q +
            (dir / "board.pre.dts").string() + q);
  }
  if (o.exit_code != 0 && keep_failed) {
    o.output += "\n(inputs kept in " + dir.string() + ")";
  } else {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return o;
}

}  // namespace dtc_fixture

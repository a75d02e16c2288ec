// import-dts: the project it writes exports our own files byte for byte, lines that did not come in are
// listed as FILE:LINE: reason with status 1, bad usage and bad input end with status 2 and write nothing.
// Messages are matched on file names, not whole paths: a Windows build names the same file otherwise.
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_util.h"
#include "ppr/model/ppr.h"
#include "ppr/model/text_util.h"

namespace {

using namespace cli_test;

// Most tests here drive the command-line program on files in a temporary folder, then judge it by
// exit status, standard error and the project file read back through the library. The round-trip
// test chains export, import and export again, so any loss on the way in shows as a difference in
// the last text. The skipped-line test uses fixed fixtures, because the line numbers it expects
// are positions in those files. The failing cases also check the disk, since a refused command
// must neither create its output nor alter an input.
const fs::path kImportFixtures = fs::path(MUXSMITH_FIXTURES) / "import";

// Takes the arguments by value, so the caller's list stays as it was, and puts the data folder
// ahead of the subcommand.
std::vector<std::string> with_data(std::vector<std::string> args) {
  args.insert(args.begin(), {"--data", kSourceData.string()});
  return args;
}

// The standard error lines as (file name, line number), in order; a line of another shape fails.
std::vector<std::pair<std::string, int>> listed_lines(const std::string& err) {
  // The greedy first group takes the folders up to the last slash or backslash, including a
  // drive's colon. "C:\t\board-pinctrl.dtsi:63: reason" thus gives "board-pinctrl.dtsi" and 63.
  static const std::regex shape(R"(^(.*[/\\])?([^/\\:]+):([0-9]+): .+$)");
  std::vector<std::pair<std::string, int>> out;
  for (std::string line : ppr::split(err, '\n')) {
    // Standard error is a text stream: on Windows its lines end in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A final newline leaves an empty last piece after the split, which is no message.
    if (line.empty()) continue;
    std::smatch m;
    if (!std::regex_match(line, m, shape)) {
      ADD_FAILURE() << "not FILE:LINE: reason: " << line;
      // ADD_FAILURE records the failure without ending the function, so the line must be skipped
      // here before its unset groups reach std::stoi.
      continue;
    }
    out.emplace_back(m[2].str(), std::stoi(m[3].str()));
  }
  return out;
}

TEST(CliImport, OurOwnExportsImportToAProjectThatExportsTheSameBytes) {
  for (const char* chip : {"CV7100", "CV7200"}) {
    SCOPED_TRACE(chip);
    TempDir dir;
    const std::string board = (kSourceData / (std::string(chip) + "-EVB.ppr")).string();
    const fs::path pin = dir / "evb-pinctrl.dtsi", power = dir / "evb-io-domain.dtsi", made = dir / "new.ppr";
    // Both exports are fatal on failure, because the import below reads the files they write.
    ASSERT_EQ(run_cli(with_data({"export-pin", board, "-o", pin.string()})).exit_code, 0);
    ASSERT_EQ(run_cli(with_data({"export-power", board, "-o", power.string()})).exit_code, 0);

    const Outcome o = run_cli(
        with_data({"import-dts", "--chip", chip, pin.string(), "--power", power.string(), "-o", made.string()}));
    EXPECT_EQ(o.exit_code, 0) << o.err;
    // Skipped lines are listed on standard error, so empty text means that every line came in.
    EXPECT_EQ(o.err, "");
    ASSERT_TRUE(fs::exists(made));

    // Without -o the export goes to standard output, to be compared with the file the first export
    // wrote.
    const Outcome pin_again = run_cli(with_data({"export-pin", made.string()}));
    const Outcome power_again = run_cli(with_data({"export-power", made.string()}));
    EXPECT_EQ(pin_again.exit_code, 0) << pin_again.err;
    EXPECT_EQ(pin_again.out, ppr::read_file(pin));
    EXPECT_EQ(power_again.out, ppr::read_file(power));
    // Named after the pinctrl file, on the chip asked for.
    const ppr::PPR project = ppr::PPR::create_from_file(made);
    // The name is the pinctrl file's name without folder and extension: evb-pinctrl.dtsi gives
    // "evb-pinctrl".
    EXPECT_EQ(project.Name(), "evb-pinctrl");
    EXPECT_EQ(project.Chip(), chip);
  }
}

TEST(CliImport, NameOptionNamesTheProjectAndPowerIsOptional) {
  TempDir dir;
  const fs::path pin = dir / "p.dtsi", made = dir / "named.ppr";
  ASSERT_EQ(run_cli(with_data({"export-pin", (kSourceData / "CV7100-EVB.ppr").string(), "-o", pin.string()})).exit_code,
            0);
  // The name holds a non-ASCII character as three UTF-8 bytes, which must survive both the command
  // line and the project file. This call also covers the joined form --chip=CV7100 and options
  // placed after the input file.
  const Outcome o = run_cli(
      with_data({"import-dts", pin.string(), "--name", "Board \xe6\x9d\xbf", "--chip=CV7100", "-o", made.string()}));
  EXPECT_EQ(o.exit_code, 0) << o.err;
  const ppr::PPR project = ppr::PPR::create_from_file(made);
  EXPECT_EQ(project.Name(), "Board \xe6\x9d\xbf");
  EXPECT_FALSE(project.IORoute().empty());
  for (const auto& [domain, entry] : project.IOPower())
    EXPECT_EQ(entry[1], "") << domain << ": no supply without --power";
}

TEST(CliImport, SkippedLinesAreListedAndTheProjectIsWrittenAllTheSame) {
  TempDir dir;
  const fs::path made = dir / "board.ppr";
  const Outcome o =
      run_cli(with_data({"import-dts", "--chip", "CV7100", (kImportFixtures / "board-pinctrl.dtsi").string(), "--power",
                         (kImportFixtures / "board-io-domain.dtsi").string(), "-o", made.string()}));
  EXPECT_EQ(o.exit_code, 1) << o.err;
  // Vectors are compared in order: the seven pinctrl lines come first, then the five IO-domain
  // lines, each file's in ascending order.
  const std::vector<std::pair<std::string, int>> expected{
      {"board-pinctrl.dtsi", 28},   {"board-pinctrl.dtsi", 41},   {"board-pinctrl.dtsi", 57},
      {"board-pinctrl.dtsi", 58},   {"board-pinctrl.dtsi", 63},   {"board-pinctrl.dtsi", 64},
      {"board-pinctrl.dtsi", 68},   {"board-io-domain.dtsi", 8},  {"board-io-domain.dtsi", 10},
      {"board-io-domain.dtsi", 11}, {"board-io-domain.dtsi", 12}, {"board-io-domain.dtsi", 16}};
  EXPECT_EQ(listed_lines(o.err), expected) << o.err;
  EXPECT_NE(o.err.find("board-pinctrl.dtsi:63: the chip has no pin GPIO0_A7"), std::string::npos) << o.err;
  // The summary counts what came in.
  EXPECT_NE(o.out.find("10 routes, 3 supplies"), std::string::npos) << o.out;

  const ppr::PPR project = ppr::PPR::create_from_file(made);
  EXPECT_EQ(project.Name(), "board-pinctrl");
  // The same ten routes that the summary reports must be in the saved project.
  EXPECT_EQ(project.IORoute().size(), 10u);
  EXPECT_EQ(project.IOPower().find("vccio3")->at(1), "vcc_3v3");
  // It opens as any project does.
  EXPECT_NE(run_cli(with_data({"validate", made.string()})).exit_code, 2);
}

// One failing command line; its arguments are a template, because the real paths exist only once
// the loop has made the temporary folder.
struct BadCase {
  const char* what;
  std::vector<std::string> args;  // after --data; "OUT" is the output file, "PIN" a readable pinctrl file
  const char* says;               // a part of the one line on standard error
};

TEST(CliImport, BadUsageAndInputEndWithStatusTwoAndWriteNothing) {
  // Each row is meant to fail for one reason only, which its last field pins down. In the row for
  // --power without a file, that option stands last so that no following argument can be taken as
  // its value.
  const std::vector<BadCase> cases{
      {"no -o", {"import-dts", "--chip", "CV7100", "PIN"}, "needs -o"},
      {"no --chip", {"import-dts", "PIN", "-o", "OUT"}, "needs --chip"},
      {"no pinctrl file", {"import-dts", "--chip", "CV7100", "-o", "OUT"}, "needs a pinctrl file"},
      {"two pinctrl files", {"import-dts", "--chip", "CV7100", "PIN", "PIN", "-o", "OUT"}, "one too many"},
      {"--power without a file", {"import-dts", "--chip", "CV7100", "PIN", "-o", "OUT", "--power"}, "needs a value"},
      {"an option of another command",
       {"import-dts", "--chip", "CV7100", "PIN", "--routed", "-o", "OUT"},
       "no option --routed"},
      {"unknown chip", {"import-dts", "--chip", "CV9999", "PIN", "-o", "OUT"}, "unknown chip \"CV9999\""},
      {"missing pinctrl file",
       {"import-dts", "--chip", "CV7100", "absent-pinctrl.dtsi", "-o", "OUT"},
       "absent-pinctrl.dtsi"},
      {"missing IO-domain file",
       {"import-dts", "--chip", "CV7100", "PIN", "--power", "absent-io.dtsi", "-o", "OUT"},
       "absent-io.dtsi"},
      {"a folder as pinctrl file", {"import-dts", "--chip", "CV7100", ".", "-o", "OUT"}, "it is a folder"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each row keeps a file left by one case from affecting the check on the
    // next.
    TempDir dir;
    const fs::path pin = dir / "pin.dtsi", out = dir / "out.ppr";
    ppr::write_file_atomic(pin, "&pinctrl { g { corvane,pins = <0 CV_PD0 6 &pcfg_pull_none>; }; };", ppr::LineEnd::LF);
    std::vector<std::string> args;
    // Only whole arguments are replaced. "." becomes the temporary folder, while the absent-*
    // names pass unchanged and so name files that are not there.
    for (const std::string& a : c.args)
      args.push_back(a == "OUT" ? out.string() : a == "PIN" ? pin.string() : a == "." ? dir.path().string() : a);
    const Outcome o = run_cli(with_data(args));
    EXPECT_EQ(o.exit_code, 2) << o.err;
    EXPECT_TRUE(one_line(o.err)) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(CliImport, OutputOntoAnInputIsRefusedAndTheInputKept) {
  TempDir dir;
  const fs::path pin = dir / "pin.dtsi", power = dir / "io.dtsi";
  const std::string pin_text = "&pinctrl { g { corvane,pins = <0 CV_PD0 6 &pcfg_pull_none>; }; };";
  const std::string power_text = "&pmu_io_domains {\n\tvccio1-supply = <&vcc_1v8>;\n};";
  ppr::write_file_atomic(pin, pin_text, ppr::LineEnd::LF);
  ppr::write_file_atomic(power, power_text, ppr::LineEnd::LF);
  // The third target spells the IO-domain file's path with an extra "." component. It differs from
  // the --power argument as text, so a plain comparison of the two strings would miss that they
  // are the same file.
  for (const fs::path& target : {pin, power, dir / "." / "io.dtsi"}) {
    SCOPED_TRACE(target.string());
    const Outcome o = run_cli(
        with_data({"import-dts", "--chip", "CV7100", pin.string(), "--power", power.string(), "-o", target.string()}));
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_NE(o.err.find("refusing to write"), std::string::npos) << o.err;
    // Both inputs are checked after each target. They are written once before the loop, so damage
    // done in one round would still show in the next.
    EXPECT_EQ(ppr::read_file(pin), pin_text);
    EXPECT_EQ(ppr::read_file(power), power_text);
  }
}

}  // namespace

// Exit status 2 with one line on standard error for every kind of failure, and files left as they were.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_util.h"

namespace {

using namespace cli_test;

const std::string kData = (kFixtures / "data").string();
const std::string kProject = (kFixtures / "tcli.ppr").string();

void expect_error(const Outcome& o, const std::vector<std::string>& must_contain) {
  EXPECT_EQ(o.exit_code, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(one_line(o.err)) << o.err;
  EXPECT_EQ(o.err.rfind("muxsmith-cli: ", 0), 0u) << o.err;
  for (const auto& s : must_contain)
    EXPECT_NE(o.err.find(s), std::string::npos) << "missing \"" << s << "\" in " << o.err;
}

TEST(CliUsage, HelpAndVersion) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"pins", "--help"}}) {
    const Outcome o = run_cli(args);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_NE(o.out.find("export-pin   PROJECT.ppr [-o OUT [--no-keep]]"), std::string::npos);
    EXPECT_NE(o.out.find("check-power  CURRENT.ppr OTHER.ppr [-o OUT.diff]"), std::string::npos);
    EXPECT_EQ(o.err, "");
  }
  const Outcome v = run_cli({"--version"});
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.out, "muxsmith-cli v1.0\n");
}

TEST(CliUsage, BadUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases{
      {{}, "no subcommand"},
      {{"export-dts", kProject}, "unknown subcommand \"export-dts\""},
      {{"export-pin"}, "export-pin needs a project file"},
      {{"check-iomux", kProject}, "two project files"},
      {{"collisions", kProject, kProject}, "one too many"},
      {{"pins", kProject, "--bogus"}, "pins has no option --bogus"},
      {{"--bogus", "pins", kProject}, "unknown option --bogus"},
      {{"collisions", kProject, "-o", "x"}, "collisions takes no -o"},
      {{"pins", kProject, "--routed", "-o", "x"}, "pins takes no -o"},
      {{"export-pin", kProject, "--routed"}, "export-pin has no option --routed"},
      {{"export-pin", kProject, "-o"}, "-o needs a value"},
      {{"export-pin", kProject, "-o", "a", "-o", "b"}, "-o given twice"},
      {{"--data"}, "--data needs a value"},
      {{"--data", "a", "--data", "b", "pins", kProject}, "--data given twice"},
      {{"pins", kProject, "--sort", "pin,voltage"}, "unknown sort key \"voltage\""},
      {{"pins", kProject, "--filter", "a", "--filter", "b"}, "--filter given twice"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    expect_error(run_cli(c.args), {c.says, "muxsmith-cli --help"});
  }
}

// "--" ends the options, so a project file may be named like one.
TEST(CliUsage, DoubleDashEndsOptions) {
  TempDir dir;
  const fs::path odd = dir / "--routed";
  fs::copy_file(kProject, odd);
  const Outcome o = run_cli({"--data", kData, "pins", "--routed", "--", odd.string()});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out, run_cli({"--data", kData, "pins", kProject, "--routed"}).out);
}

TEST(CliErrors, UnreadableProject) {
  TempDir dir;
  const std::string missing = (dir / "missing.ppr").string();
  for (const char* cmd : {"export-pin", "export-power", "collisions", "pins"}) {
    SCOPED_TRACE(cmd);
    expect_error(run_cli({"--data", kData, cmd, missing}), {missing, "not found"});
  }
  expect_error(run_cli({"--data", kData, "check-iomux", missing, kProject}), {missing, "not found"});
  // The other project of a check is read too; a failure there is reported, not shown as an empty side.
  expect_error(run_cli({"--data", kData, "check-power", kProject, missing}), {missing, "not found"});
}

TEST(CliErrors, InvalidProject) {
  struct Case {
    const char* name;
    std::string text;
    std::string says;
  };
  const std::vector<Case> cases{
      {"not_json.ppr", "{\"name\": \"x\", \"chip\": ", "is not a JSON text"},
      {"no_routes.ppr", R"({"name": "x", "chip": "TCLI", "io_power_domain": {}})", "\"io_route\""},
      {"array.ppr", "[1, 2]", "does not hold a JSON object"},
      {"short_row.ppr", R"({"name": "x", "chip": "TCLI", "io_route": {"PWM0": ["", "O"]}, "io_power_domain": {}})",
       "PWM0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path p = dir / c.name;
    ppr::write_file_atomic(p, c.text, ppr::LineEnd::LF);
    // Every command that reads the project refuses it, those that build no route table too.
    for (const char* cmd : {"export-pin", "export-power", "pins", "package"}) {
      SCOPED_TRACE(cmd);
      expect_error(run_cli({"--data", kData, cmd, p.string()}), {p.string(), "invalid project file", c.says});
    }
    // As the current project of a check it is refused as opening it refuses it, its route rows included.
    expect_error(run_cli({"--data", kData, "check-power", p.string(), kProject}),
                 {p.string(), "invalid project file", c.says});
    // The other project of a check is only read, as the comparison dialog reads it: its route rows are
    // not checked (a short row shows empty values), but a file that is no project is an error.
    const Outcome other = run_cli({"--data", kData, "check-iomux", kProject, p.string()});
    if (std::string(c.name) == "short_row.ppr")
      EXPECT_EQ(other.exit_code, 1);
    else
      expect_error(other, {p.string(), c.says});
  }
}

TEST(CliErrors, UnknownChip) {
  TempDir dir;
  const fs::path p = dir / "nochip.ppr";
  ppr::write_file_atomic(p, R"({"name": "x", "chip": "NOPE", "io_route": {}, "io_power_domain": {}})",
                         ppr::LineEnd::LF);
  for (const char* cmd : {"export-pin", "export-power", "collisions", "pins"}) {
    SCOPED_TRACE(cmd);
    expect_error(run_cli({"--data", kData, cmd, p.string()}), {p.string(), "unknown chip \"NOPE\"", kData});
  }
  expect_error(run_cli({"--data", kData, "check-iomux", p.string(), kProject}), {p.string(), "unknown chip"});
  // A data folder that does not exist knows no chip either.
  const std::string nowhere = (dir / "nowhere").string();
  expect_error(run_cli({"--data", nowhere, "export-power", kProject}), {kProject, "unknown chip \"TCLI\"", nowhere});
}

// The chip map's rule: the first file in name order that describes the chip wins, unreadable files are
// passed over. A malformed winner is reported with its own path.
TEST(CliErrors, MalformedChipDescription) {
  TempDir data;
  ppr::write_file_atomic(data / "a_broken.json", "{\"chip\": \"TCLI\", ", ppr::LineEnd::LF);
  // Every member that a project's tables read is there (the program checks that first), but one is broken.
  const std::string members = R"("power_domain": {}, "pull": {}, "drive_strength": {}, "slew": {}, "schmitt": {})";
  ppr::write_file_atomic(
      data / "b_bad_ip.json",
      R"({"chip": "TCLI", "pin": {}, "ip": {"uart1": {"map": {"UART1_TX": ["A10", 7]}}}, )" + members + "}",
      ppr::LineEnd::LF);
  ppr::write_file_atomic(data / "c_good.json", ppr::read_file(kFixtures / "data" / "TCLI.json"), ppr::LineEnd::LF);
  const std::string bad = (data / "b_bad_ip.json").string();
  for (const char* cmd : {"export-pin", "collisions", "pins"}) {
    SCOPED_TRACE(cmd);
    expect_error(run_cli({"--data", data.path().string(), cmd, kProject}),
                 {bad, "malformed chip description", "UART1_TX"});
  }
  // A pin without "type" breaks the pin table.
  ppr::write_file_atomic(data / "b_bad_ip.json",
                         R"({"chip": "TCLI", "pin": {"A1": {"name": "X"}}, "ip": {}, )" + members + "}",
                         ppr::LineEnd::LF);
  expect_error(run_cli({"--data", data.path().string(), "pins", kProject}), {bad, "malformed chip description", "A1"});
  // The import builds no pin table, but refuses the chip all the same, and writes nothing.
  const fs::path pinctrl = data / "pin.dtsi", imported = data / "imported.ppr";
  ppr::write_file_atomic(pinctrl, "&pinctrl { g { corvane,pins = <0 CV_PD0 6 &pcfg_pull_none>; }; };",
                         ppr::LineEnd::LF);
  expect_error(run_cli({"--data", data.path().string(), "import-dts", "--chip", "TCLI", pinctrl.string(), "-o",
                        imported.string()}),
               {bad, "malformed chip description", "A1"});
  EXPECT_FALSE(fs::exists(imported));
  // A description without one of those members is refused by every command, as the window refuses it.
  ppr::write_file_atomic(data / "b_bad_ip.json", R"({"chip": "TCLI", "pin": {}, "ip": {}})", ppr::LineEnd::LF);
  for (const char* cmd : {"export-pin", "export-power", "collisions", "pins", "validate", "package"}) {
    SCOPED_TRACE(cmd);
    expect_error(run_cli({"--data", data.path().string(), cmd, kProject}),
                 {bad, "malformed chip description", "power_domain"});
  }
  // A check reads only the projects' maps, but the current project is refused as opening it refuses it:
  // by the first member missing, or of the wrong kind (the last of a repeated key counting).
  const std::vector<std::pair<std::string, const char*>> outlines{
      {R"({"chip": "TCLI", "pin": {}, "ip": {}})", "lacks the member \"power_domain\""},
      {R"({"chip": "TCLI", "pin": {}, "ip": {}, )" + members + R"(, "slew": []})", "member \"slew\" is not an object"},
      {R"({"chip": "TCLI", "pin": [], "ip": {}, )" + members + R"(, "pin": {}})", ""},
  };
  for (const auto& [text, says] : outlines) {
    SCOPED_TRACE(text);
    ppr::write_file_atomic(data / "b_bad_ip.json", text, ppr::LineEnd::LF);
    // export-power opens the project with its tables: the check must refuse what it refuses.
    const std::vector<std::vector<std::string>> commands{
        {"check-iomux", kProject, kProject}, {"check-power", kProject, kProject}, {"export-power", kProject}};
    for (std::vector<std::string> cmd : commands) {
      SCOPED_TRACE(cmd[0]);
      cmd.insert(cmd.begin(), {"--data", data.path().string()});
      const Outcome o = run_cli(cmd);
      if (std::string(says).empty()) {
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.err, "");
      } else {
        expect_error(o, {bad, "malformed chip description", says});
      }
    }
  }
}

TEST(CliErrors, UnwritableOutput) {
  TempDir dir;
  const std::string out = (dir / "no" / "such" / "folder" / "x.dtsi").string();
  for (const char* cmd : {"export-pin", "export-power"}) {
    SCOPED_TRACE(cmd);
    expect_error(run_cli({"--data", kData, cmd, kProject, "-o", out}), {out, "cannot write"});
  }
  expect_error(run_cli({"--data", kData, "check-iomux", kProject, kProject, "-o", out}), {out, "cannot write"});
  // A folder in the place of the output file.
  fs::create_directories(dir / "taken" / "inside");
  expect_error(run_cli({"--data", kData, "export-power", kProject, "-o", (dir / "taken").string()}),
               {(dir / "taken").string()});
  EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
}

// A write that fails half-way (the file size limit cuts it) leaves the old file whole and no temporary
// file behind; the same write without the limit replaces it.
TEST(CliErrors, FailedWriteLeavesTheOldFile) {
  const std::string other = (kFixtures / "tcli_other.ppr").string();
  const std::vector<std::vector<std::string>> commands{
      {"export-pin", kProject},
      {"export-power", kProject},
      {"check-iomux", kProject, other},
  };
  for (const auto& cmd : commands) {
    SCOPED_TRACE(cmd[0]);
    TempDir dir;
    const fs::path out = dir / "out";
    const std::string old(40, 'o');
    ppr::write_file_atomic(out, old, ppr::LineEnd::LF);
    std::vector<std::string> args{"--data", kData};
    args.insert(args.end(), cmd.begin(), cmd.end());
    args.insert(args.end(), {"-o", out.string()});

    RunOptions limited;
    limited.file_size_limit = 16;  // every text here is longer
    expect_error(run_cli(args, limited), {out.string(), "cannot write"});
    EXPECT_EQ(ppr::read_file(out), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    const Outcome ok = run_cli(args);
    EXPECT_LE(ok.exit_code, 1);
    EXPECT_GT(ppr::read_file(out).size(), 16u);
    EXPECT_NE(ppr::read_file(out), old);
  }
}

// Standard output that cannot take the text is a failure too, not a silent success.
TEST(CliErrors, FailedStandardOutput) {
  RunOptions full;
  full.stdout_path = "/dev/full";
  expect_error(run_cli({"--data", kData, "export-power", kProject}, full), {"standard output"});
  expect_error(run_cli({"--data", kData, "pins", kProject}, full), {"standard output"});
}

}  // namespace

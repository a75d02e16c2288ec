// Each subcommand's text against the text the program's own code path makes for the same project: the
// chip found through the data library's chip map (as the program finds it at start-up), the tables built
// as opening a project builds them, and the same core function the view or dialog calls.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_util.h"
#include "ppr/export/compare.h"
#include "ppr/store/data_library.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/export/power_export.h"
#include "ppr/model/ppr.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"
#include "ppr/model/text_util.h"

namespace {

using namespace cli_test;

// A project opened as the main window opens it.
struct Opened {
  ppr::PPR project;
  std::shared_ptr<const ppr::Json> chip;
  std::shared_ptr<const ppr::SignalDS> signals;
  std::shared_ptr<const ppr::PowerDS> power;
  std::unique_ptr<ppr::PinPanelDS> pins;
  std::unique_ptr<ppr::RoutePanelDS> routes;

  Opened(const fs::path& path, const fs::path& data_dir) : project(ppr::PPR::create_from_file(path)) {
    const ppr::DataLibrary library = ppr::scan_data_library(data_dir);
    const auto* found = library.chip_files.find(project.Chip());
    if (!found) throw std::runtime_error("no chip " + project.Chip());
    chip = std::make_shared<const ppr::Json>(ppr::read_chip_description(*found)->json());
    signals = std::make_shared<const ppr::SignalDS>(*chip);
    power = std::make_shared<const ppr::PowerDS>(chip->value("power_domain", ppr::Json()));
    pins = std::make_unique<ppr::PinPanelDS>(*chip, project.IORoute(), signals);
    routes = std::make_unique<ppr::RoutePanelDS>(&project.IORoute(), signals, power);
  }

  std::string pinctrl() const { return routes->get_dts_string(project.Chip()); }
  std::string io_domain() const {
    const ppr::PowerDomains domains(chip->value("power_domain", ppr::Json()));
    return ppr::io_domain_dts(ppr::power_rows(domains, &project.IOPower()));
  }
};

struct Case {
  fs::path project;
  fs::path data_dir;
};

// The demo boards and the small fixture chip (collisions, a function name that needs CSV quoting).
std::vector<Case> cases() {
  std::vector<Case> out;
  for (const auto& p : ppr::list_files(kSourceData, ".ppr")) out.push_back({p, kSourceData});
  out.push_back({kFixtures / "tcli.ppr", kFixtures / "data"});
  return out;
}

std::vector<std::string> with_data(const Case& c, std::vector<std::string> args) {
  args.insert(args.begin(), {"--data", c.data_dir.string()});
  return args;
}

TEST(CliOutput, DemoDataHasProjects) { ASSERT_GE(cases().size(), 3u); }

TEST(CliOutput, ExportPowerIsTheViewsText) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.project.string());
    const Outcome o = run_cli(with_data(c, {"export-power", c.project.string()}));
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, Opened(c.project, c.data_dir).io_domain());
  }
}

TEST(CliOutput, ExportPinIsTheFunctionViewsText) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.project.string());
    const std::string expected = Opened(c.project, c.data_dir).pinctrl();
    ASSERT_NE(expected, "") << "every case has routes of the catalogue";
    const Outcome o = run_cli(with_data(c, {"export-pin", c.project.string()}));
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, expected);
  }
}

TEST(CliOutput, CollisionsFollowTheCollisionMap) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.project.string());
    std::string expected;
    for (const auto& [pin, routes] : Opened(c.project, c.data_dir).routes->get_collision())
      expected += pin + ": " + ppr::join(routes, "|") + "\n";
    const Outcome o = run_cli(with_data(c, {"collisions", c.project.string()}));
    EXPECT_EQ(o.exit_code, expected.empty() ? 0 : 1);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, expected);
  }
}

// Pins in character-code order (A10 before A2), routes of a pin in route-table order, not pin order.
TEST(CliOutput, CollisionsOrderOnTheFixture) {
  const Outcome o = run_cli({"--data", (kFixtures / "data").string(), "collisions", (kFixtures / "tcli.ppr").string()});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.out, "A10: UART1_RX|UART1_TX\nA2: PWM0|GPIO0_A2\n");
}

TEST(CliOutput, NoCollisionsExitsZeroWithNoOutput) {
  const Outcome o =
      run_cli({"--data", (kFixtures / "data").string(), "collisions", (kFixtures / "tcli_other.ppr").string()});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

// The pin table's own filters and sort keys; the CSV is built here from the table's rows.
TEST(CliOutput, PinsAreThePinTablesRows) {
  struct PinCase {
    std::vector<std::string> args;
    std::vector<std::string> filters;
    std::string text;
    std::vector<std::string> sort;
  };
  const std::vector<PinCase> pin_cases{
      {{}, {}, "", {}},
      {{"--routed"}, {"routed"}, "", {}},
      {{"--collision"}, {"collision"}, "", {}},
      {{"--routed", "--collision"}, {"routed", "collision"}, "", {}},
      {{"--filter", "a1"}, {}, "a1", {}},
      {{"--filter=(."}, {}, "(.", {}},
      {{"--sort", "gpio,pin"}, {}, "", {"gpio", "pin"}},
      {{"--sort", "routed", "--sort", "functions"}, {}, "", {"to", "functions"}},
      {{"--routed", "--filter", "GPIO1", "--sort", "pin"}, {"routed"}, "GPIO1", {"pin"}},
  };
  auto field = [](const std::string& f) {
    if (f.find_first_of(",\"\r\n") == std::string::npos) return f;
    std::string q = "\"";
    for (char ch : f) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
  };
  for (const Case& c : cases()) {
    const Opened opened(c.project, c.data_dir);
    for (const PinCase& pc : pin_cases) {
      SCOPED_TRACE(c.project.string() + " " + ppr::join(pc.args, " "));
      ppr::PinPanelDS& table = *opened.pins;
      table.clear_filter();
      for (const auto& f : pc.filters) table.add_filter(f);
      table.set_filter_text(pc.text);
      const std::vector<std::string> old_keys = table.sort_keys();
      for (const auto& k : old_keys) table.del_sort(k);
      for (const auto& k : pc.sort) table.add_sort(k);
      std::string expected = "pin,gpio,functions,routed\n";
      for (const auto& [pin, row] : table.rows())
        expected += field(pin) + "," + field(row.gpio) + "," + field(row.functions) + "," + field(row.to) + "\n";

      std::vector<std::string> args{"pins", c.project.string()};
      args.insert(args.end(), pc.args.begin(), pc.args.end());
      const Outcome o = run_cli(with_data(c, args));
      EXPECT_EQ(o.exit_code, 0);
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(o.out, expected);
    }
  }
}

// A function name holding a comma and quotes is one quoted CSV field with doubled quotes.
TEST(CliOutput, PinsQuoteCsvFields) {
  const Outcome o =
      run_cli({"--data", (kFixtures / "data").string(), "pins", (kFixtures / "tcli.ppr").string(), "--filter", "A2"});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, "pin,gpio,functions,routed\nA2,GPIO0A2,\"GPIO0_A2/PWM0/ODD,\"\"SIG\"\"\",GPIO0_A2/PWM0\n");
}

// The result file of the comparison dialog for every ordered pair of the cases of one data folder, both
// kinds; the header names the two files by their file-name parts.
TEST(CliOutput, ChecksAreTheDialogsResultFile) {
  for (const Case& a : cases()) {
    for (const Case& b : cases()) {
      if (a.data_dir != b.data_dir) continue;
      const Opened current(a.project, a.data_dir);
      const ppr::PPR other = ppr::PPR::create_from_file(b.project);
      for (auto type : {ppr::COMPARE_PIN, ppr::COMPARE_POWER}) {
        SCOPED_TRACE(a.project.string() + " vs " + b.project.string() +
                     (type == ppr::COMPARE_PIN ? " iomux" : " power"));
        const ppr::JsonMap& left = ppr::compared_map(current.project, type);
        const ppr::JsonMap& right = ppr::compared_map(other, type);
        const ppr::CompareGroups g = ppr::compare_maps(type, left, right);
        const std::string expected = ppr::compare_result_text(type, g, left, right, a.project.filename().string(),
                                                              b.project.filename().string());
        const bool differs = !g.right_blank.empty() || !g.left_blank.empty() || !g.diff.empty();
        const Outcome o = run_cli(with_data(
            a, {type == ppr::COMPARE_PIN ? "check-iomux" : "check-power", a.project.string(), b.project.string()}));
        EXPECT_EQ(o.exit_code, differs ? 1 : 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, expected);
        if (a.project == b.project) {
          EXPECT_EQ(o.exit_code, 0);
        }
      }
    }
  }
}

// The fixture pair differs in every group; a project against itself finds nothing.
TEST(CliOutput, CheckExitStatus) {
  const std::string data = (kFixtures / "data").string();
  const std::string a = (kFixtures / "tcli.ppr").string(), b = (kFixtures / "tcli_other.ppr").string();
  for (const char* cmd : {"check-iomux", "check-power"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(run_cli({"--data", data, cmd, a, b}).exit_code, 1);
    EXPECT_EQ(run_cli({"--data", data, cmd, a, a}).exit_code, 0);
  }
}

// -o writes the bytes that go to standard output; an existing file is replaced whole.
TEST(CliOutput, OutputFileHoldsTheSameBytes) {
  const Case c{kFixtures / "tcli.ppr", kFixtures / "data"};
  const std::string other = (kFixtures / "tcli_other.ppr").string();
  const std::vector<std::vector<std::string>> commands{
      {"export-pin", c.project.string()},
      {"export-power", c.project.string()},
      {"check-iomux", c.project.string(), other},
      {"check-power", c.project.string(), other},
  };
  for (const auto& cmd : commands) {
    SCOPED_TRACE(cmd[0]);
    TempDir dir;
    const fs::path out = dir / "out.txt";
    ppr::write_file_atomic(out, std::string(20000, 'x'), ppr::LineEnd::LF);
    const Outcome to_stdout = run_cli(with_data(c, cmd));
    std::vector<std::string> with_o = cmd;
    with_o.insert(with_o.end(), {"-o", out.string()});
    const Outcome to_file = run_cli(with_data(c, with_o));
    EXPECT_EQ(to_file.exit_code, to_stdout.exit_code);
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(to_file.err, "");
    EXPECT_NE(to_stdout.out, "");
    EXPECT_EQ(ppr::read_file(out), to_stdout.out);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

// -o replaces what is there the way the program's own saves do: through a link into its target, keeping a
// private file private, and refusing what the user may not write, with the reason. Run as an ordinary
// user, since root may write anything.
TEST(CliOutput, OutputFileKeepsWhatItReplaces) {
  const std::optional<RunAs> user = ordinary_user();
  if (!user) GTEST_SKIP() << "no user \"nobody\" to run the permission cases as";
  // The user runs copies of the program and its inputs in a folder within its reach: the build tree may
  // sit in a folder private to the user running the tests.
  TempDir reach;
  fs::copy(kCli, reach / "muxsmith-cli");
  fs::copy(kFixtures / "data", reach / "data", fs::copy_options::recursive);
  fs::copy(kFixtures / "tcli.ppr", reach / "tcli.ppr");
  fs::permissions(reach.path(), fs::perms(0755));
  for (const auto& e : fs::recursive_directory_iterator(reach.path()))
    fs::permissions(e.path(), fs::perms(e.is_directory() || e.path() == reach / "muxsmith-cli" ? 0755 : 0644));
  const std::string data = (reach / "data").string(), project = (reach / "tcli.ppr").string();
  const std::string text = run_cli({"--data", data, "export-power", project}).out;
  ASSERT_NE(text, "");

  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> prepare;  // answers the -o path
    const char* file;                                  // the file looked at afterwards
    const char* link;                                  // a link that must still be a link, or nullptr
    fs::perms mode;                                    // its permission bits afterwards
    std::vector<std::string> error_mentions;           // empty: written
  };
  const auto put = [](const fs::path& p, fs::perms mode) {
    ppr::write_file_atomic(p, "old", ppr::LineEnd::LF);
    fs::permissions(p, mode);
  };
  const std::vector<Case> cases{
      {"symbolic link",
       [&](const fs::path& d) {
         put(d / "real.dtsi", fs::perms(0644));
         fs::create_symlink("real.dtsi", d / "link.dtsi");
         return d / "link.dtsi";
       },
       "real.dtsi",
       "link.dtsi",
       fs::perms(0644),
       {}},
      {"private file",
       [&](const fs::path& d) {
         put(d / "mine.dtsi", fs::perms(0600));
         return d / "mine.dtsi";
       },
       "mine.dtsi",
       nullptr,
       fs::perms(0600),
       {}},
      {"read-only file",
       [&](const fs::path& d) {
         put(d / "ro.dtsi", fs::perms(0444));
         return d / "ro.dtsi";
       },
       "ro.dtsi",
       nullptr,
       fs::perms(0444),
       {"ro.dtsi", "read-only"}},
      {"read-only folder",
       [&](const fs::path& d) {
         fs::create_directory(d / "sub");
         put(d / "sub" / "f.dtsi", fs::perms(0644));
         fs::permissions(d / "sub", fs::perms(0555));
         return d / "sub" / "f.dtsi";
       },
       "sub/f.dtsi",
       nullptr,
       fs::perms(0644),
       {"sub/f.dtsi", "folder", "not writable"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path out = c.prepare(dir.path());
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      ASSERT_EQ(::lchown(e.path().c_str(), user->uid, user->gid), 0);
    }
    ASSERT_EQ(::chown(dir.path().c_str(), user->uid, user->gid), 0);
    RunOptions as_user;
    as_user.as_user = user;
    as_user.program = reach / "muxsmith-cli";
    const Outcome o = run_cli({"--data", data, "export-power", project, "-o", out.string()}, as_user);
    if (c.error_mentions.empty()) {
      EXPECT_EQ(o.exit_code, 0) << o.err;
      EXPECT_EQ(ppr::read_file(dir / c.file), text);
    } else {
      EXPECT_EQ(o.exit_code, 2) << o.err;
      for (const std::string& part : c.error_mentions) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
      EXPECT_EQ(o.err.find(".tmp"), std::string::npos) << o.err;
      EXPECT_EQ(ppr::read_file(dir / c.file), "old");
    }
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir / c.file).permissions() & fs::perms::mask),
              static_cast<unsigned>(c.mode));
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.link << " was replaced by a plain file";
    }
    std::error_code ec;
    fs::permissions(dir / "sub", fs::perms(0755), ec);
  }
}

// A project without routes: nothing to export, status 1, nothing written anywhere (an old file stays).
TEST(CliOutput, ExportPinWithoutRoutesWritesNothing) {
  TempDir dir;
  const fs::path out = dir / "old.dtsi";
  ppr::write_file_atomic(out, "old", ppr::LineEnd::LF);
  const std::string data = (kFixtures / "data").string(), project = (kFixtures / "empty_routes.ppr").string();
  Outcome o = run_cli({"--data", data, "export-pin", project});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.out, "");
  o = run_cli({"--data", data, "export-pin", project, "-o", out.string()});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(ppr::read_file(out), "old");
  o = run_cli({"--data", data, "export-pin", project, "-o", (dir / "new.dtsi").string()});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_FALSE(fs::exists(dir / "new.dtsi"));
  // The IO-domain text has its three fixed lines even then.
  o = run_cli({"--data", data, "export-power", project});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, "&pmu_io_domains {\n\tstatus = \"okay\";\n};");
}

// Without --data the data folder beside the executable is used (the build stages data/ there).
TEST(CliOutput, DefaultDataFolderIsBesideTheProgram) {
  const fs::path project = kSourceData / "CV7100-EVB.ppr";
  const Outcome o = run_cli({"export-power", project.string()});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, Opened(project, kCli.parent_path() / "data").io_domain());
  EXPECT_EQ(o.out, run_cli({"--data", kSourceData.string(), "export-power", project.string()}).out);
}

}  // namespace

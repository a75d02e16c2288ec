// solve: the pin-out of the shipped demo board for a list of needs, in text and JSON, against the plan the
// core computes for the same project; the conflict when there is none; the solved project of -o; bad
// needs and outputs.
#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_util.h"
#include "ppr/model/json_types.h"
#include "ppr/model/open_project.h"
#include "ppr/model/text_util.h"
#include "ppr/solve/auto_assign.h"
#include "ppr/store/file_util.h"

namespace {

using namespace cli_test;

// The demo board: uart2 and i2c1 in mode M0, pwm1 in M0 on M6, eMMC and SD card on their fixed pins, and
// a GPIO output on F10. vccio4 has no voltage yet.
const fs::path kDemo = kSourceData / "CV7100-EVB.ppr";
const fs::path kDemoChip = kSourceData / "CV7100.json";

// A copy of the demo project in a fresh folder, so that a run that wrote to its input would be seen.
struct Board {
  TempDir dir;
  fs::path project = dir / "board.ppr";
  Board() { fs::copy_file(kDemo, project); }
};

Outcome solve(const fs::path& project, const std::vector<std::string>& needs, std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"--data", kSourceData.string(), "solve", project.string()};
  for (const std::string& n : needs) args.insert(args.end(), {"--need", n});
  args.insert(args.end(), extra.begin(), extra.end());
  return run_cli(args);
}

std::unique_ptr<ppr::OpenProject> open(const fs::path& project) {
  return ppr::OpenProject::open_file(project, ppr::chips_in_folders({kSourceData}));
}

// What the core answers for the same project and needs.
ppr::SolveResult core_solve(const fs::path& project, const std::vector<std::string>& needs, bool move) {
  const auto p = open(project);
  std::vector<ppr::Need> parsed;
  for (const std::string& n : needs) parsed.push_back(ppr::parse_need(n));
  const ppr::SolveInput in{*p->routes(), *p->pins(), p->power_domains(), p->ip_modes(), p->power(), parsed, move};
  return ppr::solve(in);
}

std::vector<std::string> keys(const ppr::Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// The signal is one of the functions that the chip lists for the pin, and the IP maps it to that pin.
void expect_on_its_pin(const ppr::Json& chip, const std::string& ip, const std::string& route, const std::string& pin) {
  SCOPED_TRACE(route + " on " + pin);
  ASSERT_TRUE(chip["pin"].contains(pin));
  const std::vector<std::string> functions = ppr::split(chip["pin"][pin]["name"].get<std::string>(), '/');
  EXPECT_NE(std::find(functions.begin(), functions.end(), route), functions.end());
  ASSERT_TRUE(chip["ip"][ip]["map"].contains(route));
  EXPECT_EQ(chip["ip"][ip]["map"][route][0], pin);
}

struct SolvableCase {
  const char* what;
  std::vector<std::string> needs;
  bool move;
  std::size_t moved;     // routes of other IPs the plan must move
  std::size_t voltages;  // domains the plan must set
};

// A free IP; an IP whose every mode is blocked unless pwm1 leaves M0; a voltage for an unset domain with
// some signals of a fixed mode; the board's own uart2 asked for again (it keeps its mode: nothing moves).
const std::vector<SolvableCase> kSolvable{
    {"free IP", {"uart3"}, false, 0, 0},
    {"only by moving pwm1", {"i2s0"}, true, 1, 0},
    {"voltage and fixed mode", {"can0=M1@3.3V", "uart1:UART1_TX,UART1_RX"}, false, 0, 1},
    {"kept mode", {"uart2"}, false, 0, 0},
};

TEST(CliSolve, TextIsTheCorePlan) {
  const ppr::Json chip = ppr::read_json_file(kDemoChip);
  for (const SolvableCase& c : kSolvable) {
    SCOPED_TRACE(c.what);
    Board b;
    const ppr::SolveResult r = core_solve(b.project, c.needs, c.move);
    ASSERT_TRUE(std::holds_alternative<ppr::Plan>(r));
    const ppr::Plan& plan = std::get<ppr::Plan>(r);
    ASSERT_EQ(plan.moved.size(), c.moved);
    ASSERT_EQ(plan.voltages.size(), c.voltages);

    std::vector<std::string> extra;
    if (c.move) extra.push_back("--move");
    const Outcome o = solve(b.project, c.needs, extra);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "");
    const std::vector<std::string> lines = ppr::split(o.out, '\n');
    ASSERT_EQ(lines.size(), plan.needs.size() + plan.moved.size() + plan.voltages.size() + 2) << o.out;
    EXPECT_EQ(lines.back(), "");  // the text ends with a line feed
    std::size_t at = 0;
    for (const ppr::NeedPlacement& n : plan.needs) {
      std::vector<std::string> placed;
      for (const ppr::PlacedRoute& pr : n.routes) {
        expect_on_its_pin(chip, n.ip, pr.route, pr.pin);
        placed.push_back(pr.route + " " + pr.pin);
      }
      EXPECT_EQ(lines[at++], n.ip + (n.mode ? " " + *n.mode : "") + ": " + ppr::join(placed, ", "));
    }
    for (const ppr::MovedRoute& m : plan.moved) {
      expect_on_its_pin(chip, m.ip, m.to, m.pin);
      EXPECT_EQ(lines[at++], "moved " + m.ip + ": " + m.from + " -> " + m.to + " " + m.pin);
    }
    for (const ppr::VoltageSet& v : plan.voltages) EXPECT_EQ(lines[at++], "voltage " + v.domain + " " + v.voltage);
    EXPECT_NE(lines[at].find(std::to_string(plan.needs.size()) + (plan.needs.size() == 1 ? " need" : " needs")),
              std::string::npos)
        << lines[at];
  }
}

TEST(CliSolve, JsonIsTheCorePlan) {
  for (const SolvableCase& c : kSolvable) {
    SCOPED_TRACE(c.what);
    Board b;
    const ppr::Plan plan = std::get<ppr::Plan>(core_solve(b.project, c.needs, c.move));
    std::vector<std::string> extra{"--format", "json"};
    if (c.move) extra.push_back("--move");
    const Outcome o = solve(b.project, c.needs, extra);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.err, "");
    const ppr::Json j = ppr::Json::parse(o.out);
    EXPECT_EQ(keys(j), (std::vector<std::string>{"solved", "needs", "moved", "voltages"}));
    EXPECT_EQ(j["solved"], true);
    ASSERT_EQ(j["needs"].size(), plan.needs.size());
    for (std::size_t i = 0; i < plan.needs.size(); ++i) {
      const ppr::NeedPlacement& n = plan.needs[i];
      const ppr::Json& jn = j["needs"][i];
      EXPECT_EQ(keys(jn), (std::vector<std::string>{"ip", "mode", "routes"}));
      EXPECT_EQ(jn["ip"], n.ip);
      EXPECT_EQ(jn["mode"], n.mode ? ppr::Json(*n.mode) : ppr::Json(nullptr));
      ASSERT_EQ(jn["routes"].size(), n.routes.size());
      for (std::size_t k = 0; k < n.routes.size(); ++k) {
        EXPECT_EQ(jn["routes"][k], (ppr::Json{{"route", n.routes[k].route}, {"pin", n.routes[k].pin}}));
      }
    }
    ASSERT_EQ(j["moved"].size(), plan.moved.size());
    for (std::size_t i = 0; i < plan.moved.size(); ++i) {
      const ppr::MovedRoute& m = plan.moved[i];
      EXPECT_EQ(j["moved"][i], (ppr::Json{{"from", m.from}, {"to", m.to}, {"pin", m.pin}}));
    }
    ASSERT_EQ(j["voltages"].size(), plan.voltages.size());
    for (std::size_t i = 0; i < plan.voltages.size(); ++i) {
      EXPECT_EQ(j["voltages"][i],
                (ppr::Json{{"domain", plan.voltages[i].domain}, {"voltage", plan.voltages[i].voltage}}));
    }
  }
}

struct ConflictCase {
  const char* what;
  std::vector<std::string> needs;
  const char* innocent;  // a need that has a placement whatever the others get: never a member
  bool locked;           // the conflict has locked routes (else it is between the needs' voltages)
};

// fspi: M0 on the eMMC's pins, M1 on the SD card's. i2s0 without --move: M0 meets the GPIO on F10, M1 the
// eMMC, M2 pwm1 on M6. can0 M1 and uart1 M1 both sit on vccio4, which has no voltage yet.
const std::vector<ConflictCase> kConflicts{
    {"blocked by locked routes", {"fspi"}, nullptr, true},
    {"blocked unless something moves", {"uart3", "i2s0"}, "uart3", true},
    {"one domain at two voltages", {"can0=M1@3.3V", "uart1=M1@1.8V"}, nullptr, false},
};

TEST(CliSolve, ConflictIsPrintedAndExitsOne) {
  for (const ConflictCase& c : kConflicts) {
    SCOPED_TRACE(c.what);
    Board b;
    const std::string before = ppr::read_file(b.project);
    const ppr::SolveResult r = core_solve(b.project, c.needs, false);
    ASSERT_TRUE(std::holds_alternative<ppr::Conflict>(r));
    const ppr::Conflict& conflict = std::get<ppr::Conflict>(r);
    ASSERT_EQ(conflict.locked.empty(), !c.locked);
    ASSERT_EQ(conflict.domains.empty(), c.locked);

    const Outcome j = solve(b.project, c.needs, {"--format", "json", "-o", (b.dir / "out.ppr").string()});
    EXPECT_EQ(j.exit_code, 1);
    EXPECT_EQ(j.err, "");
    EXPECT_FALSE(fs::exists(b.dir / "out.ppr"));  // nothing to save
    EXPECT_EQ(ppr::read_file(b.project), before);
    const ppr::Json root = ppr::Json::parse(j.out);
    EXPECT_EQ(root["solved"], false);
    const ppr::Json& jc = root["conflict"];
    std::vector<std::string> needs, locked;
    for (std::size_t i : conflict.needs) needs.push_back(c.needs[i]);
    for (const ppr::ConflictRoute& l : conflict.locked) locked.push_back(l.route);
    EXPECT_EQ(jc["needs"], ppr::Json(needs));
    EXPECT_EQ(jc["locked"], ppr::Json(locked));
    EXPECT_EQ(jc["pins"], ppr::Json(conflict.pins));
    EXPECT_EQ(jc["movable"], ppr::Json(conflict.movable));
    EXPECT_EQ(jc["domains"], ppr::Json(conflict.domains));
    if (c.innocent) {
      EXPECT_EQ(std::count(needs.begin(), needs.end(), c.innocent), 0);
    }

    const Outcome t = solve(b.project, c.needs);
    EXPECT_EQ(t.exit_code, 1);
    EXPECT_EQ(t.err, "");
    for (const std::string& n : needs) EXPECT_NE(t.out.find("\nneed " + n), std::string::npos) << t.out;
    for (const ppr::ConflictRoute& l : conflict.locked)
      EXPECT_NE(t.out.find("\nlocked " + l.route + " " + l.pin + "\n"), std::string::npos) << t.out;
    if (!conflict.pins.empty()) {
      EXPECT_NE(t.out.find("\npins " + ppr::join(conflict.pins, ", ") + "\n"), std::string::npos) << t.out;
    }
    if (!conflict.domains.empty()) {
      EXPECT_NE(t.out.find("\ndomains " + ppr::join(conflict.domains, ", ") + "\n"), std::string::npos) << t.out;
    }
  }
}

// On the small fixture chip: uart1 has both signals on one pin, so it has no placement even alone; the
// project already routes both to that pin, so whatever is asked meets that collision.
TEST(CliSolve, ConflictOfTheChipOrOfTheProjectAlone) {
  struct Case {
    const char* need;
    const char* text;
  };
  const std::vector<Case> cases{
      {"uart1",
       "no placement meets all of these together:\n"
       "need uart1 (the chip has no placement for it)\n"
       "no solution: 1 need, 0 locked routes, 0 movable IPs\n"},
      {"i2c1",
       "no placement: the project's own routes already conflict:\n"
       "locked UART1_RX A10\n"
       "locked UART1_TX A10\n"
       "pins A10\n"
       "no solution: 0 needs, 2 locked routes, 0 movable IPs\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.need);
    const Outcome o = run_cli(
        {"--data", (kFixtures / "data").string(), "solve", (kFixtures / "tcli.ppr").string(), "--need", c.need});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, c.text);
  }
}

// With --move, the need that had no placement gets one: pwm1 gives way, its route keeping its properties.
TEST(CliSolve, OutputIsTheSolvedProject) {
  Board b;
  const std::string before = ppr::read_file(b.project);
  const std::vector<std::string> needs{"i2s0", "can0=M1@3.3V"};
  const ppr::Plan plan = std::get<ppr::Plan>(core_solve(b.project, needs, true));
  ASSERT_EQ(plan.moved.size(), 1u);
  ASSERT_EQ(plan.voltages.size(), 1u);

  // Without -o nothing is written.
  const Outcome dry = solve(b.project, needs, {"--move"});
  ASSERT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_EQ(ppr::read_file(b.project), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(b.dir.path()), fs::directory_iterator()), 1);

  const fs::path out = b.dir / "solved.ppr";
  const Outcome o = solve(b.project, needs, {"--move", "-o", out.string()});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out, dry.out);  // the pin-out goes to standard output all the same
  EXPECT_EQ(ppr::read_file(b.project), before);

  // Opened again: every placed route is there, on its pin, and no pin carries two routes.
  const auto solved = open(out);
  for (const ppr::NeedPlacement& n : plan.needs)
    for (const ppr::PlacedRoute& r : n.routes) EXPECT_TRUE(solved->routes()->data().contains(r.route)) << r.route;
  EXPECT_TRUE(solved->routes()->get_collision().empty());
  const Outcome collisions = run_cli({"--data", kSourceData.string(), "collisions", out.string()});
  EXPECT_EQ(collisions.exit_code, 0);
  EXPECT_EQ(collisions.out, "");

  // The moved route has the old one's properties; the domain has its voltage.
  const auto original = open(b.project);
  const ppr::MovedRoute& m = plan.moved[0];
  EXPECT_FALSE(solved->project().IORoute().contains(m.from));
  ASSERT_TRUE(solved->project().IORoute().contains(m.to));
  EXPECT_EQ(*solved->project().IORoute().find(m.to), *original->project().IORoute().find(m.from));
  const ppr::Json* power = solved->project().IOPower().find(plan.voltages[0].domain);
  ASSERT_NE(power, nullptr);
  EXPECT_EQ((*power)[2], plan.voltages[0].voltage);

  // The file is what the open project saves after the same commands (its date aside).
  const auto own = open(b.project);
  for (const ppr::Command& c : plan.commands) ASSERT_TRUE(own->apply(c).handled);
  const fs::path expected = b.dir / "expected.ppr";
  own->save(expected);
  ppr::Json written = ppr::parse_json(ppr::read_file(out)), wanted = ppr::parse_json(ppr::read_file(expected));
  written.erase("modified_date");
  wanted.erase("modified_date");
  EXPECT_EQ(written, wanted);
}

TEST(CliSolve, BadNeedsAreRefusedNamingThePart) {
  struct Case {
    const char* what;
    std::vector<std::string> needs;
    std::vector<std::string> extra;
    std::string says;
  };
  const std::vector<Case> cases{
      {"unknown IP", {"uart3", "nosuchip"}, {}, "nosuchip"},
      {"unknown base name", {"uart3:UART3_TX,UART3_BOGUS"}, {}, "UART3_BOGUS"},
      {"unknown mode", {"uart3=M7"}, {}, "M7"},
      {"malformed voltage", {"uart3@fast"}, {}, "\"fast\""},
      {"malformed voltage without unit", {"uart3@3.3"}, {}, "malformed voltage \"3.3\""},
      {"empty need", {""}, {}, "empty"},
      {"IP named twice", {"uart3", "uart3=M1"}, {}, "uart3"},
      {"no --need", {}, {}, "--need"},
      {"SARIF", {"uart3"}, {"--format", "sarif"}, "unknown format \"sarif\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    const fs::path out = b.dir / "out.ppr";
    std::vector<std::string> extra = c.extra;
    extra.insert(extra.end(), {"-o", out.string()});
    const Outcome o = solve(b.project, c.needs, extra);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(one_line(o.err)) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(CliSolve, OutputOntoTheInputIsRefused) {
  Board b;
  const std::string before = ppr::read_file(b.project);
  for (const fs::path& target : {b.project, b.dir / "." / "board.ppr"}) {
    SCOPED_TRACE(target.string());
    const Outcome o = solve(b.project, {"uart3"}, {"-o", target.string()});
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("refusing to write"), std::string::npos) << o.err;
    EXPECT_EQ(ppr::read_file(b.project), before);
  }
}

}  // namespace

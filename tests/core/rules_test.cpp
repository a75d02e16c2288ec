// Design-rule checks on small projects of the TRULES fixture chip, and their quick fixes applied and
// undone through the command code.
//
// The chip: uart2 and i2c3 with modes M0/M1; pwm1 with modes M0/M1 whose M1 signal is the pin's GPIO
// function (value 0); spi1 without modes sharing pins A1, A2 and A10 with them; uart2 also has a signal
// of no mode (UART2_IRQ) and an M0 signal without an M1 twin (UART2_CTS_M0). Domains: VCCIO1 (pins A*,
// 1.8V/3.3V), VCCIO2 (B*, 3.3V), VCCIO3 (C*, D*, 1.8V/3.3V), PMUIO0 and AUX without GPIOs.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ppr/model/command_apply.h"
#include "ppr/store/file_util.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/export/power_export.h"
#include "ppr/model/route_table.h"
#include "ppr/check/rules.h"
#include "ppr/model/signal_catalogue.h"
#include "ppr/model/text_util.h"

using namespace ppr;

namespace {

// The fixture chip in the forms the checks need. The other members are built from the parsed JSON,
// and members initialise in declaration order, so chip has to stay first.
struct Chip {
  Json chip = read_json_file(fs::path(MUXSMITH_FIXTURES) / "rules" / "data" / "TRULES.json");
  std::shared_ptr<const SignalDS> signals = std::make_shared<SignalDS>(chip);
  std::shared_ptr<const PowerDS> power = std::make_shared<PowerDS>(chip["power_domain"]);
  PowerDomains domains{chip["power_domain"]};
  IpModes modes{chip["ip"]};
};

const Chip& chip() {
  // Read from disk on the first call and then shared by the tests. It is const because a change
  // made by one test would show up in the others.
  static const Chip c;
  return c;
}

using Routes = std::vector<std::pair<std::string, RouteRow>>;
using Power = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A row with nothing but the direction set, which sits at index 4. Several rules judge the other
// columns by this one.
RouteRow dir(const std::string& d) { return RouteRow{"", "", "", "", d, ""}; }

// Every domain of the chip with a supply and a supported voltage: no domain problem unless a case says so.
Power full_power() {
  // An entry holds the supported voltages, the supply name and the chosen voltage, in that order.
  // Blanking index 1 leads to domain-no-supply and blanking index 2 to domain-no-voltage.
  return {{"VCCIO1", {"1.8V/3.3V", "vcc_1v8", "1.8V"}},
          {"VCCIO2", {"3.3V", "vcc_3v3", "3.3V"}},
          {"VCCIO3", {"1.8V/3.3V", "vcc_io3", "3.3V"}},
          {"PMUIO0", {"1.8V", "vcc_pmu", "1.8V"}},
          {"AUX", {"2.5V", "vcc_aux", "2.5V"}}};
}

// Takes the table by value and returns the changed copy, so calls can be nested without touching
// the caller's table. A domain that is not there yet is appended, which is how a case adds
// "GHOST".
Power with(Power power, const std::string& domain, std::vector<std::string> entry) {
  for (auto& [name, e] : power)
    if (name == domain) {
      e = std::move(entry);
      return power;
    }
  power.emplace_back(domain, std::move(entry));
  return power;
}

// Returns a copy that lacks the domain altogether. This is not the same as a domain with blank
// fields: the project then stores no entry, and a routed domain is reported for supply and voltage
// both.
Power without(Power power, const std::string& domain) {
  power.erase(std::remove_if(power.begin(), power.end(), [&](const auto& e) { return e.first == domain; }),
              power.end());
  return power;
}

JsonMap route_map(const Routes& routes) {
  JsonMap m;
  // Turns the fixed-size row into a JSON array of six strings, the form in which the route table
  // reads its rows. The order of the list becomes the table order.
  for (const auto& [name, row] : routes) m.put(name, Json(std::vector<std::string>(row.begin(), row.end())));
  return m;
}

JsonMap power_map(const Power& power) {
  JsonMap m;
  for (const auto& [name, entry] : power) m.put(name, Json(entry));
  return m;
}

// An open project: the tables the main window builds, with its undo list.
struct Project {
  // The two maps must be declared before the tables, since pins reads routes and table takes its
  // address during construction.
  JsonMap routes;
  JsonMap power;
  PinPanelDS pins;
  RoutePanelDS table;
  // Newest record first: run pushes to the front and undo_all takes from the front.
  std::deque<UndoRecord> log;

  // A test about routes alone can leave the power argument out, and the full table then keeps the
  // domain rules quiet.
  explicit Project(const Routes& r, const Power& p = full_power())
      : routes(route_map(r)),
        power(power_map(p)),
        pins(chip().chip, routes, chip().signals),
        table(&routes, chip().signals, chip().power) {}

  // Built anew on each call, so checks and fix plans see the tables as they are after the commands
  // run so far.
  RuleInputs inputs() const { return {table, chip().domains, chip().modes, power}; }
  std::vector<Problem> check() const { return check_rules(inputs()); }

  // Applies one command to both tables, which keeps the pin view and the route table in step. A
  // failed ASSERT_TRUE leaves this method alone, so the caller's loop goes on with its next
  // command.
  void run(const Command& c) {
    const CommandResult r = apply_command_tables(&pins, &table, c);
    ASSERT_TRUE(r.handled);
    // A command that returns no record leaves nothing to undo.
    if (r.record) log.push_front(*r.record);
  }
  void apply(const QuickFix& fix) {
    for (const Command& c : fix.commands) run(c);
  }
  // Undoes the newest command first, so that a property change is reversed while its route still
  // exists and before the add that made the route. The loop depends on an inverse command
  // returning no record: run would push such a record to the front and the log would not drain.
  void undo_all() {
    while (!log.empty()) {
      // The inverse is made before the pop, because the pop destroys the record that front()
      // refers to.
      const Command inverse = inverse_command(log.front());
      log.pop_front();
      run(inverse);
    }
  }
};

// A problem as one line: severity, rule and the subjects that are present.
std::string summary(const Problem& p) {
  // The subjects come in a fixed order and absent ones are left out, for example "error collision
  // pin=A1 routes=UART2_TX_M0|SPI1_CLK". Message texts are not included, so the rule cases do not
  // depend on wording.
  std::string s = fmt::format("{} {}", severity_name(p.severity), p.rule);
  if (p.pin) s += " pin=" + *p.pin;
  if (!p.routes.empty()) s += " routes=" + join(p.routes, "|");
  if (p.ip) s += " ip=" + *p.ip;
  if (p.domain) s += " domain=" + *p.domain;
  if (p.property) s += " property=" + *p.property;
  return s;
}

std::vector<std::string> summaries(const std::vector<Problem>& problems) {
  std::vector<std::string> out;
  for (const Problem& p : problems) out.push_back(summary(p));
  return out;
}

// One project and the full list of summaries it must give, in report order. An empty list means
// that the project has no problems at all.
struct RuleCase {
  const char* name;
  Routes routes;
  Power power;
  std::vector<std::string> expected;
};

// The cases change one thing at a time from a full power table, so an extra line in the result
// points at the rule that misfired. For the voltage rule, VCCIO2 is set to 1.8V and the project's
// own copy lists 1.8V/3.3V, but the chip lists 3.3V alone, so an error is due. For hidden
// properties, UART2_RX_M0 has direction "I": pull and schmitt are in use, strength and slew are
// reported, and the empty level is not.
std::vector<RuleCase> rule_cases() {
  const Power full = full_power();
  return {
      {"clean project",
       {{"UART2_TX_M0", dir("O")}, {"UART2_RX_M0", dir("I")}, {"GPIO0_B1", dir("")}, {"PWM1_OUT_M0", dir("O")}},
       full,
       {}},
      // Collisions: one problem per pin, its routes in route order, pins in character-code order.
      {"two routes on a pin, in route order",
       {{"UART2_TX_M0", dir("O")}, {"SPI1_CLK", dir("O")}},
       full,
       {"error collision pin=A1 routes=UART2_TX_M0|SPI1_CLK"}},
      {"three routes on a pin make one problem",
       {{"GPIO0_A1", dir("")}, {"UART2_TX_M0", dir("O")}, {"SPI1_CLK", dir("O")}},
       full,
       {"error collision pin=A1 routes=UART2_TX_M0|SPI1_CLK|GPIO0_A1"}},
      {"collision pins by character code",
       {{"GPIO0_A2", dir("")}, {"SPI1_MOSI", dir("O")}, {"GPIO0_A5", dir("")}, {"SPI1_MISO", dir("I")}},
       full,
       {"error collision pin=A10 routes=SPI1_MISO|GPIO0_A5", "error collision pin=A2 routes=SPI1_MOSI|GPIO0_A2"}},
      // Mixed modes.
      {"signals of two modes of one IP",
       {{"UART2_RX_M1", dir("I")}, {"UART2_TX_M0", dir("O")}},
       full,
       {"error mixed-modes routes=UART2_TX_M0|UART2_RX_M1 ip=uart2"}},
      {"a mode pair whose one side is only the GPIO function is not mixed",
       {{"PWM1_OUT_M0", dir("O")}, {"PWM1_OUT_M1", dir("")}},
       full,
       {}},
      {"a signal of no mode does not mix with a mode", {{"UART2_IRQ", dir("I")}, {"UART2_TX_M1", dir("O")}}, full, {}},
      {"two mixed IPs, by IP name",
       {{"UART2_TX_M0", dir("O")}, {"UART2_TX_M1", dir("O")}, {"I2C3_SDA_M1", dir("I/O")}, {"I2C3_SCL_M0", dir("I/O")}},
       full,
       {"error mixed-modes routes=I2C3_SCL_M0|I2C3_SDA_M1 ip=i2c3",
        "error mixed-modes routes=UART2_TX_M0|UART2_TX_M1 ip=uart2"}},
      // Unknown routes: names compare exactly, letter case included.
      {"routes the catalogue does not have",
       {{"uart2_tx_m0", dir("")}, {"OLD_SIG", dir("")}},
       full,
       {"error unknown-route routes=OLD_SIG", "error unknown-route routes=uart2_tx_m0"}},
      // Supply and voltage of the domains of routed pins.
      {"routed domain without supply",
       {{"UART2_TX_M0", dir("O")}},
       with(full, "VCCIO1", {"1.8V/3.3V", "", "1.8V"}),
       {"warning domain-no-supply domain=VCCIO1"}},
      {"a blank supply is no supply",
       {{"UART2_TX_M0", dir("O")}},
       with(full, "VCCIO1", {"1.8V/3.3V", "  ", "1.8V"}),
       {"warning domain-no-supply domain=VCCIO1"}},
      {"routed domain without voltage",
       {{"GPIO0_D1", dir("")}},
       with(full, "VCCIO3", {"1.8V/3.3V", "vcc_io3", ""}),
       {"warning domain-no-voltage domain=VCCIO3"}},
      {"routed domain that the project does not store",
       {{"UART2_TX_M1", dir("O")}},
       without(full, "VCCIO2"),
       {"warning domain-no-supply domain=VCCIO2", "warning domain-no-voltage domain=VCCIO2"}},
      {"a domain without routed pins is not reported",
       {{"UART2_TX_M0", dir("O")}},
       with(with(without(full, "VCCIO3"), "VCCIO2", {"3.3V", "", ""}), "PMUIO0", {"1.8V", "", ""}),
       {}},
      // Voltages against the chip's supported list, without regard to case and blanks.
      {"voltage in another case or with blanks is supported",
       {{"UART2_TX_M0", dir("O")}, {"GPIO0_D1", dir("")}},
       with(with(full, "VCCIO1", {"1.8V/3.3V", "vcc_1v8", "1.8v"}), "VCCIO3", {"1.8V/3.3V", "vcc_io3", " 3.3 V"}),
       {}},
      {"unsupported voltage, routed or not, against the chip's list rather than the project's copy",
       {{"UART2_TX_M0", dir("O")}},
       with(with(full, "VCCIO1", {"1.8V/3.3V", "vcc_1v8", "2.5V"}), "VCCIO2", {"1.8V/3.3V", "vcc_3v3", "1.8V"}),
       {"error voltage-unsupported domain=VCCIO1", "error voltage-unsupported domain=VCCIO2"}},
      {"a project domain that the chip does not list has nothing to compare with",
       {{"UART2_TX_M0", dir("O")}},
       with(full, "GHOST", {"1.8V", "vcc_x", "9V"}),
       {}},
      // Properties the export ignores, or writes while the view hides them.
      {"hidden properties by route, then property",
       {{"UART2_TX_M0", {"", "", "", "schmitt", "o", "High"}},
        {"UART2_RX_M0", {"pull-up", "level 2", "level 1", "schmitt", "I", ""}},
        {"SPI1_MISO", {"pull-up", "level 2", "level 1", "schmitt", "I/O", "Low"}},
        {"GPIO0_B1", {"pull-down", "", "", "", "", ""}}},
       full,
       {"info hidden-property routes=GPIO0_B1 property=pull", "info hidden-property routes=SPI1_MISO property=level",
        "info hidden-property routes=SPI1_MISO property=slew", "info hidden-property routes=UART2_RX_M0 property=slew",
        "info hidden-property routes=UART2_RX_M0 property=strength",
        "info hidden-property routes=UART2_TX_M0 property=level",
        "info hidden-property routes=UART2_TX_M0 property=schmitt"}},
  };
}

// Compares the whole list, so a missing problem, an additional one or a wrong order all fail the
// case.
TEST(Rules, OneCasePerRuleAndBoundary) {
  for (const RuleCase& c : rule_cases()) {
    // Adds the case name to failure messages, since the expectation is the same line for all
    // cases.
    SCOPED_TRACE(c.name);
    const Project p(c.routes, c.power);
    EXPECT_EQ(summaries(p.check()), c.expected);
  }
}

// The hidden-property rule and the pinctrl export read one decision: a stored value is reported as not
// exported exactly when clearing it leaves the exported text as it is, and as shown nowhere exactly when
// the export writes it while the function view's direction rule hides it.
TEST(Rules, HiddenPropertyAgreesWithTheExport) {
  // kFine is exported and shown, kNotExported is stored but leaves the export unchanged, and
  // kShownNowhere is exported although the view hides it. Thus two of the three kinds change the
  // exported text, and two of the three are reported.
  enum Kind { kFine, kNotExported, kShownNowhere };
  struct Case {
    const char* route;  // UART2_TX_M0 is a peripheral function, GPIO0_A1 the pin's GPIO function
    const char* dir;
    RouteCol column;
    const char* value;  // one that changes the exported reference when the export uses it
    Kind kind;
  };
  // Direction "i" counts as "I", so schmitt is fine there. "IO" without the slash is not taken as
  // "I/O": on UART2_TX_M0 it acts like an empty direction, where pull is exported but hidden and
  // strength is not exported, while "I/O" makes strength fine.
  const std::vector<Case> cases{
      {"UART2_TX_M0", "", COL_PULL, "pull-up", kShownNowhere},
      {"UART2_TX_M0", "", COL_SCHMITT, "schmitt", kNotExported},
      {"UART2_TX_M0", "", COL_LEVEL, "Low", kNotExported},
      {"UART2_TX_M0", "IO", COL_PULL, "pull-up", kShownNowhere},
      {"UART2_TX_M0", "IO", COL_STRENGTH, "level 2", kNotExported},
      {"UART2_TX_M0", "I", COL_PULL, "pull-down", kFine},
      {"UART2_TX_M0", "i", COL_SCHMITT, "schmitt", kFine},
      {"UART2_TX_M0", "I", COL_STRENGTH, "level 2", kNotExported},
      {"UART2_TX_M0", "O", COL_STRENGTH, "level 2", kFine},
      {"UART2_TX_M0", "O", COL_SCHMITT, "schmitt", kNotExported},
      {"UART2_TX_M0", "O", COL_LEVEL, "Low", kNotExported},
      {"UART2_TX_M0", "O", COL_SLEW, "level 1", kNotExported},
      {"UART2_TX_M0", "I/O", COL_STRENGTH, "level 2", kFine},
      {"UART2_TX_M0", "I/O", COL_SCHMITT, "schmitt", kFine},
      {"UART2_TX_M0", "I/O", COL_SLEW, "level 1", kNotExported},
      {"GPIO0_A1", "", COL_PULL, "pull-up", kShownNowhere},
      {"GPIO0_A1", "I", COL_PULL, "pull-up", kNotExported},
      {"GPIO0_A1", "O", COL_LEVEL, "Low", kFine},
      {"GPIO0_A1", "o", COL_PULL, "pull-up", kNotExported},
      {"GPIO0_A1", "O", COL_STRENGTH, "level 2", kNotExported},
      {"GPIO0_A1", "IO", COL_LEVEL, "Low", kShownNowhere},
      {"GPIO0_A1", "I/O", COL_LEVEL, "Low", kNotExported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} dir \"{}\" {} \"{}\"", c.route, c.dir, kRouteColumnNames[c.column], c.value));
    RouteRow row = dir(c.dir);
    // The baseline export has the same route and direction with the tested column still empty, so
    // any difference later comes from that one value.
    const std::string plain = Project({{c.route, row}}).table.get_dts_string("TRULES");
    row[c.column] = c.value;
    const Project p({{c.route, row}});
    // Comparing the two texts shows whether the export used the value, without this test having to
    // know the export format.
    const bool exported = p.table.get_dts_string("TRULES") != plain;
    EXPECT_EQ(exported, c.kind != kNotExported);

    std::vector<std::string> found;
    // Keeps the findings of this rule alone and joins the English message to each, because the
    // message is what tells the two reported kinds apart.
    for (const Problem& pr : p.check())
      if (pr.rule == kRuleHiddenProperty) found.push_back(summary(pr) + ": " + pr.message[0]);
    if (c.kind == kFine) {
      // The streamed part is evaluated on failure alone, so front() is not called on an empty
      // list.
      EXPECT_TRUE(found.empty()) << found.front();
      continue;
    }
    // Has to be an ASSERT, because the lines below read found[0].
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find(fmt::format("property={}", kRouteColumnNames[c.column])), std::string::npos) << found[0];
    const char* said = c.kind == kNotExported ? "is stored but not exported" : "is shown nowhere but exported";
    EXPECT_NE(found[0].find(said), std::string::npos) << found[0];
  }
}

TEST(Rules, MessagesNameTheSubjectsInBothLanguages) {
  // One project that breaks six rules, with seven messages in total. UART2_TX_M0 and SPI1_CLK
  // share pin A1, so VCCIO1 "supplies 1 routed pin": pins are counted, not routes. VCCIO2 has two
  // routed pins, from UART2_RX_M1 and GPIO0_B1. Its empty voltage is reported as missing and not
  // also as unsupported.
  const Project p({{"UART2_RX_M1", dir("I")},
                   {"UART2_TX_M0", dir("O")},
                   {"SPI1_CLK", {"", "", "", "", "O", "Low"}},
                   {"GPIO0_B1", {"pull-up", "", "", "", "", ""}}},
                  with(with(full_power(), "VCCIO1", {"1.8V/3.3V", "", "2.5V"}), "VCCIO2", {"3.3V", "vcc", ""}));
  const std::vector<Problem> problems = p.check();
  std::vector<std::string> english;
  for (const Problem& pr : problems) {
    english.push_back(pr.Message("eng"));
    // Index 0 of the message holds the English text and index 1 the Chinese one. The checks below
    // make sure that the second is present and is not a copy of the first.
    EXPECT_EQ(pr.Message("cn"), pr.message[1]);
    EXPECT_FALSE(pr.message[1].empty()) << pr.rule;
    EXPECT_NE(pr.message[1], pr.message[0]) << pr.rule;
  }
  EXPECT_EQ(english, (std::vector<std::string>{
                         "Pin A1 carries 2 routes: UART2_TX_M0, SPI1_CLK",
                         "IP uart2 takes its routes from 2 modes: M0 (UART2_TX_M0), M1 (UART2_RX_M1)",
                         "Domain VCCIO1 is set to 2.5V, which is not among its supported voltages \"1.8V/3.3V\"",
                         "Domain VCCIO1 supplies 1 routed pin and has no supply",
                         "Domain VCCIO2 supplies 2 routed pins and has no voltage",
                         "Route GPIO0_B1: pull \"pull-up\" is shown nowhere but exported (no direction)",
                         "Route SPI1_CLK: output level \"Low\" is stored but not exported (direction \"O\")",
                     }));
  EXPECT_EQ(problems[0].message[1], "引脚A1同时配置了2个功能: UART2_TX_M0, SPI1_CLK");
}

// Severity first, then rule id, then subject; the route table's order does not decide, neither the
// problems' order nor the order of a problem's routes (the catalogue's), so a save that moves a changed
// route to the end of the file changes nothing the checks report.
TEST(Rules, OrderIsSeverityRuleSubjectWhateverTheRouteOrder) {
  // The list is deliberately out of report order: colliding routes stand apart, and for both mixed
  // IPs and both collisions the test expects an order that does not come from this list.
  Routes routes{{"GPIO0_B2", {"pull-down", "", "", "", "", ""}},
                {"UART2_TX_M1", dir("O")},
                {"OLD_SIG", dir("")},
                {"SPI1_CLK", dir("O")},
                {"UART2_TX_M0", dir("O")},
                {"GPIO0_A5", dir("")},
                {"SPI1_MISO", {"", "", "", "", "I", "High"}},
                {"I2C3_SCL_M0", dir("I/O")},
                {"I2C3_SDA_M1", dir("I/O")}};
  const Power power = with(with(full_power(), "VCCIO2", {"3.3V", "", "3.3V"}), "VCCIO3", {"1.8V/3.3V", "vcc", ""});
  // AUX has no GPIOs and so no routed pin, yet its 5V is still an error. The voltage rule looks at
  // all the domains the chip lists, while the supply and missing-voltage rules look at routed
  // ones.
  const Power bad_voltage = with(power, "AUX", {"2.5V", "vcc_aux", "5V"});
  const std::vector<std::string> expected{"error collision pin=A1 routes=UART2_TX_M0|SPI1_CLK",
                                          "error collision pin=A10 routes=SPI1_MISO|GPIO0_A5",
                                          "error mixed-modes routes=I2C3_SCL_M0|I2C3_SDA_M1 ip=i2c3",
                                          "error mixed-modes routes=UART2_TX_M0|UART2_TX_M1 ip=uart2",
                                          "error unknown-route routes=OLD_SIG",
                                          "error voltage-unsupported domain=AUX",
                                          "warning domain-no-supply domain=VCCIO2",
                                          "warning domain-no-voltage domain=VCCIO3",
                                          "info hidden-property routes=GPIO0_B2 property=pull",
                                          "info hidden-property routes=SPI1_MISO property=level"};
  // Adds both message texts to the summary, so a message whose route list followed the table order
  // would fail even if the summaries agree.
  const auto texts = [](const std::vector<Problem>& problems) {
    std::vector<std::string> out;
    for (const Problem& p : problems) out.push_back(summary(p) + ": " + p.message[0] + " / " + p.message[1]);
    return out;
  };
  const Project forward(routes, bad_voltage);
  EXPECT_EQ(summaries(forward.check()), expected);
  // The table holds GPIO0_A5 before SPI1_MISO, but the message names SPI1_MISO first.
  EXPECT_EQ(forward.check()[1].message[0], "Pin A10 carries 2 routes: SPI1_MISO, GPIO0_A5");
  std::reverse(routes.begin(), routes.end());
  const Project backward(routes, bad_voltage);
  EXPECT_EQ(texts(backward.check()), texts(forward.check()));
  // Any other order of the table, messages included.
  std::rotate(routes.begin(), routes.begin() + 4, routes.end());
  // The list was reversed and then rotated by four, so this table starts with UART2_TX_M0 and is
  // neither the first order nor its mirror image.
  EXPECT_EQ(texts(Project(routes, bad_voltage).check()), texts(forward.check()));

  // The counts match the expected list above: six errors, two warnings and two infos.
  const ProblemCounts counts = count_problems(forward.check());
  EXPECT_EQ(counts.errors, 6u);
  EXPECT_EQ(counts.warnings, 2u);
  EXPECT_EQ(counts.infos, 2u);
}

TEST(Rules, CatalogueListsEveryRuleInReportOrder) {
  std::vector<std::string> ids;
  // The ids come out as errors, then warnings, then infos, in alphabetical order within a
  // severity. That is the order in which check results are sorted, so a new rule has to be placed
  // to fit.
  for (const RuleInfo& r : rule_catalogue()) ids.emplace_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"collision", "mixed-modes", "unknown-route", "voltage-unsupported",
                                           "domain-no-supply", "domain-no-voltage", "hidden-property"}));
}

// ---------------------------------------------------------------------------------------------------------
// Quick fixes

// The one problem of a rule; an empty problem (which plans no fix) when there is not exactly one.
Problem only(const std::vector<Problem>& problems, std::string_view rule) {
  const auto n = std::count_if(problems.begin(), problems.end(), [&](const Problem& p) { return p.rule == rule; });
  // An EXPECT, since ASSERT macros cannot be used in a function that returns a value. After a
  // failed count the function still returns: an empty problem when there is no match, the first
  // one when there are several.
  EXPECT_EQ(n, 1) << rule;
  const auto it = std::find_if(problems.begin(), problems.end(), [&](const Problem& p) { return p.rule == rule; });
  return it == problems.end() ? Problem{} : *it;
}

// The cast turns the signed result of count_if into the unsigned type the tests compare with.
std::size_t count_rule(const std::vector<Problem>& problems, std::string_view rule) {
  return static_cast<std::size_t>(
      std::count_if(problems.begin(), problems.end(), [&](const Problem& p) { return p.rule == rule; }));
}

// The route rows by name: the comparison after undo ignores the order that re-added rows take.
std::vector<std::pair<std::string, RouteRow>> sorted_rows(const RoutePanelDS& table) {
  std::vector<std::pair<std::string, RouteRow>> rows(table.data().begin(), table.data().end());
  // Pairs sort by name and then by row, so equal tables give equal lists whatever order their rows
  // are in.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// For pin route lists after an undo, where a route that was added back may stand in another place
// than before.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Puts a command on one line so that a whole plan can be compared as text.
std::string describe(const Command& c) {
  // A property change: pin/route, the kind, the value it sets and the value it replaces.
  if (c.cmd == CMD_CHANGE_ROUTE_PROP)
    return fmt::format("prop {} {}/{} kind {} \"{}\" over \"{}\"", c.source, param_str(c.param, 0),
                       param_str(c.param, 1), param_int(c.param, 2), param_str(c.param, 3), param_str(c.param, 4));
  // The parameters are pin, route, IP, register, field and value. A command kind that no test
  // expects prints as "?" and so fails the comparison.
  return fmt::format("{} {} {}/{}/{}/{}/{}/{}",
                     c.cmd == CMD_ADD_ROUTE   ? "add"
                     : c.cmd == CMD_DEL_ROUTE ? "del"
                                              : "?",
                     c.source, param_str(c.param, 0), param_str(c.param, 1), param_str(c.param, 2),
                     param_str(c.param, 3), param_str(c.param, 4), param_int(c.param, 5));
}

std::vector<std::string> describe(const std::vector<Command>& commands) {
  std::vector<std::string> out;
  for (const Command& c : commands) out.push_back(describe(c));
  return out;
}

// Plans, applies and undoes the fix for one collision, once for each route that could be kept.
TEST(QuickFix, CollisionKeepsEachRouteInTurnAndUndoBringsTheOthersBack) {
  const Routes routes{
      {"UART2_TX_M0", {"pull-up", "level 3", "", "", "O", "High"}}, {"GPIO0_A1", dir("")}, {"SPI1_CLK", dir("O")}};
  for (const std::string keep : {"UART2_TX_M0", "GPIO0_A1", "SPI1_CLK"}) {
    SCOPED_TRACE(keep);
    // A new project in each round, so that a round does not start from what the last one left
    // behind.
    Project p(routes);
    const auto before = sorted_rows(p.table);
    const std::vector<QuickFix> fixes = plan_quick_fixes(only(p.check(), kRuleCollision), p.inputs());
    ASSERT_EQ(fixes.size(), 3u);
    // The fixes follow the order of the route table, with GPIO0_A1 second. The problem's own route
    // list uses catalogue order, which would put SPI1_CLK there.
    EXPECT_EQ(fixes[0].keep, "UART2_TX_M0");
    EXPECT_EQ(fixes[1].keep, "GPIO0_A1");
    EXPECT_EQ(fixes[2].keep, "SPI1_CLK");
    const auto fix = std::find_if(fixes.begin(), fixes.end(), [&](const QuickFix& f) { return f.keep == keep; });
    ASSERT_NE(fix, fixes.end());
    // Three routes on the pin and one kept leaves two deletions, neither of which may name the
    // kept route.
    ASSERT_EQ(fix->commands.size(), 2u);
    for (const Command& c : fix->commands) EXPECT_NE(param_str(c.param, 1), keep);

    p.apply(*fix);
    // The pin view and the route table are checked separately, because a command has to change
    // both.
    EXPECT_EQ(p.pins.get_route("A1"), std::vector<std::string>{keep});
    EXPECT_EQ(p.table.data().size(), 1u);
    EXPECT_TRUE(p.table.data().contains(keep));
    EXPECT_EQ(count_rule(p.check(), kRuleCollision), 0u);
    EXPECT_EQ(p.log.size(), 2u);  // one undo record per command

    p.undo_all();
    // Compares full rows, so when UART2_TX_M0 was among the deleted routes its "pull-up", "level
    // 3" and "High" must be back, not just its name.
    EXPECT_EQ(sorted_rows(p.table), before);
    EXPECT_EQ(sorted(p.pins.get_route("A1")), sorted({"UART2_TX_M0", "GPIO0_A1", "SPI1_CLK"}));
    EXPECT_EQ(count_rule(p.check(), kRuleCollision), 1u);
  }
}

TEST(QuickFix, CollisionCommandsCarryTheRouteParametersTheViewsPost) {
  const Project p({{"UART2_TX_M0", dir("O")}, {"SPI1_CLK", dir("O")}});
  const std::vector<QuickFix> fixes = plan_quick_fixes(only(p.check(), kRuleCollision), p.inputs());
  ASSERT_EQ(fixes.size(), 2u);
  // The delete names the removed route with its IP, register, field and value from the catalogue,
  // here value 2 for SPI1_CLK on pin A1.
  EXPECT_EQ(describe(fixes[0].commands), std::vector<std::string>{fmt::format(
                                             "del {} A1/SPI1_CLK/spi1/GRF_GPIO0A_IOMUX_L/gpio0a1_sel/2", SRC_ROUTE)});
  EXPECT_EQ(fixes[0].label[0], "Keep UART2_TX_M0, remove SPI1_CLK");
  EXPECT_EQ(fixes[1].label[0], "Keep SPI1_CLK, remove UART2_TX_M0");
  EXPECT_EQ(fixes[1].label[1], "保留SPI1_CLK，删除UART2_TX_M0");
}

// uart2 routed from M0 (TX, CTS) and M1 (RX), with SPI1_MOSI on pin A2 where UART2_RX_M0 would go.
Routes mixed_uart() {
  // PWM1_OUT_M1 is the pin's GPIO function and belongs to another IP. It is here to show that a
  // move of uart2 leaves it alone.
  return {{"UART2_TX_M0", {"", "level 2", "", "", "O", ""}},
          {"UART2_CTS_M0", {"pull-up", "", "", "schmitt", "I", ""}},
          {"UART2_RX_M1", {"pull-up", "", "", "", "I", ""}},
          {"SPI1_MOSI", dir("O")},
          {"PWM1_OUT_M1", dir("")}};
}

// Checks the planned commands without running them; the next test applies the same plans.
TEST(QuickFix, MixedModesPlansOneMovePerModeWithItsCollisions) {
  const Project p(mixed_uart());
  const std::vector<QuickFix> fixes = plan_quick_fixes(only(p.check(), kRuleMixedModes), p.inputs());
  ASSERT_EQ(fixes.size(), 2u);

  EXPECT_EQ(fixes[0].mode, "M0");
  // Deletes come first, then adds, then property changes, which need the new route to exist.
  // UART2_TX_M0 and UART2_CTS_M0 are already in M0, so no command touches them.
  EXPECT_EQ(describe(fixes[0].commands),
            (std::vector<std::string>{
                fmt::format("del {} B2/UART2_RX_M1/uart2/GRF_GPIO0B_IOMUX_L/gpio0b2_sel/1", SRC_ROUTE),
                fmt::format("add {} A2/UART2_RX_M0/uart2/GRF_GPIO0A_IOMUX_L/gpio0a2_sel/1", SRC_IP),
                // UART2_RX_M1's pull-up goes with it; the add already gave the direction
                fmt::format("prop {} A2/UART2_RX_M0 kind {} \"pull-up\" over \"\"", SRC_ROUTE, CH_PULL)}));
  EXPECT_EQ(fixes[0].collisions, 1u);  // UART2_RX_M0 lands on A2 beside SPI1_MOSI
  EXPECT_TRUE(fixes[0].dropped.empty());
  EXPECT_EQ(fixes[0].label[0], "Move uart2 to mode M0 (1 new collision); settings carried over");

  EXPECT_EQ(fixes[1].mode, "M1");
  // UART2_TX_M0 moves to B1 and its "level 2" follows as a strength change. UART2_CTS_M0 has no
  // counterpart in M1, so it is deleted with no add, and its pull and schmitt settings are not
  // carried anywhere.
  EXPECT_EQ(describe(fixes[1].commands),
            (std::vector<std::string>{
                fmt::format("del {} A1/UART2_TX_M0/uart2/GRF_GPIO0A_IOMUX_L/gpio0a1_sel/1", SRC_ROUTE),
                fmt::format("del {} A3/UART2_CTS_M0/uart2/GRF_GPIO0A_IOMUX_L/gpio0a3_sel/1", SRC_ROUTE),
                fmt::format("add {} B1/UART2_TX_M1/uart2/GRF_GPIO0B_IOMUX_L/gpio0b1_sel/1", SRC_IP),
                fmt::format("prop {} B1/UART2_TX_M1 kind {} \"level 2\" over \"\"", SRC_ROUTE, CH_STRENGTH)}));
  // UART2_TX_M1 lands on B1, which no other route uses.
  EXPECT_EQ(fixes[1].collisions, 0u);
  EXPECT_EQ(fixes[1].dropped, std::vector<std::string>{"UART2_CTS_M0"});  // M1 has no CTS
  EXPECT_EQ(fixes[1].label[0],
            "Move uart2 to mode M1 (0 new collisions); settings carried over; M1 has no UART2_CTS_M0: removed");
}

TEST(QuickFix, MixedModesMoveAppliesCausesWhatItNamedAndUndoes) {
  // The number serves as the index of the fix and also as the mode index that mode_of returns: 0
  // for M0 and 1 for M1.
  for (std::size_t target : {0u, 1u}) {
    SCOPED_TRACE(target);
    Project p(mixed_uart());
    const auto before = sorted_rows(p.table);
    // Taken before the fix, so that the collision count the fix announced can be checked as a
    // difference.
    const std::size_t collisions_before = count_rule(p.check(), kRuleCollision);
    const std::vector<QuickFix> fixes = plan_quick_fixes(only(p.check(), kRuleMixedModes), p.inputs());
    ASSERT_EQ(fixes.size(), 2u);
    const QuickFix& fix = fixes[target];

    p.apply(fix);
    const std::vector<Problem> after = p.check();
    EXPECT_EQ(count_rule(after, kRuleMixedModes), 0u);
    EXPECT_EQ(count_rule(after, kRuleCollision), collisions_before + fix.collisions);
    // Each command of the plan must leave one undo record, or undo_all could not restore the
    // project in full.
    EXPECT_EQ(p.log.size(), fix.commands.size());
    // Every uart2 route now belongs to the target mode; the GPIO-function route of pwm1 is untouched.
    for (const auto& [route, row] : p.table.data()) {
      // The mode check applies to uart2 alone; the routes of spi1 and pwm1 stay as they were.
      if (p.table.get_fun_ip(route) != "uart2") continue;
      EXPECT_EQ(chip().modes.mode_of("uart2", route), target) << route;
    }
    EXPECT_TRUE(p.table.data().contains("PWM1_OUT_M1"));
    if (target == 1) {
      EXPECT_EQ(p.pins.get_route("B1"), std::vector<std::string>{"UART2_TX_M1"});
      EXPECT_EQ(p.table.get_property("UART2_TX_M1", "dir"), "O");  // a new route takes the catalogue's direction
      EXPECT_EQ(p.table.get_property("UART2_TX_M1", "strength"), "level 2");  // UART2_TX_M0's, carried over
      EXPECT_TRUE(p.pins.get_route("A1").empty());
    } else {
      // SPI1_MOSI was on the pin already, so the added route comes second. This is the one new
      // collision that the plan named.
      EXPECT_EQ(p.pins.get_route("A2"), (std::vector<std::string>{"SPI1_MOSI", "UART2_RX_M0"}));
      EXPECT_EQ(p.table.get_property("UART2_RX_M0", "pull"), "pull-up");  // UART2_RX_M1's, carried over
    }

    p.undo_all();
    // Rows are compared in sorted order with their properties, so UART2_CTS_M0 must come back with
    // "pull-up" and "schmitt" after the move to M1 removed it.
    EXPECT_EQ(sorted_rows(p.table), before);
    EXPECT_EQ(p.pins.get_route("B1"), std::vector<std::string>{});
    // Holds for both targets: the move to M0 deleted this route and the undo restores it, while
    // the move to M1 left it in place.
    EXPECT_EQ(p.pins.get_route("B2"), std::vector<std::string>{"UART2_RX_M1"});
    EXPECT_EQ(p.pins.get_route("A2"), std::vector<std::string>{"SPI1_MOSI"});
    EXPECT_EQ(count_rule(p.check(), kRuleMixedModes), 1u);
  }
}

TEST(QuickFix, UnknownRouteIsRemovedByNameAndComesBackWithItsProperties) {
  Project p({{"OLD_SIG", {"pull-up", "", "", "", "I", ""}}, {"UART2_TX_M0", dir("O")}});
  const auto before = sorted_rows(p.table);
  const std::vector<QuickFix> fixes = plan_quick_fixes(only(p.check(), kRuleUnknownRoute), p.inputs());
  ASSERT_EQ(fixes.size(), 1u);
  // The catalogue knows nothing about this route, so pin, IP, register and field are empty and the
  // value is 0. The name by itself has to be enough to find the row.
  EXPECT_EQ(describe(fixes[0].commands), std::vector<std::string>{fmt::format("del {} /OLD_SIG////0", SRC_ROUTE)});
  EXPECT_EQ(fixes[0].label[0], "Remove OLD_SIG");

  p.apply(fixes[0]);
  EXPECT_FALSE(p.table.data().contains("OLD_SIG"));
  EXPECT_EQ(count_rule(p.check(), kRuleUnknownRoute), 0u);
  // The undo has to restore "pull-up" and "I" from the record, since there is no catalogue entry
  // to take a direction from.
  p.undo_all();
  EXPECT_EQ(sorted_rows(p.table), before);
}

TEST(QuickFix, NoneForOtherRulesOrForAProblemTheTablesNoLongerShow) {
  // Breaks several rules at once: a collision on A1, an unknown route, a missing supply, an
  // unsupported voltage and a pull on SPI1_CLK without a direction. The first two have a fix and
  // the other three must plan none. Mixed modes do not occur here, so the condition below leaves
  // that rule out.
  Project p({{"UART2_TX_M0", dir("O")}, {"SPI1_CLK", {"pull-up", "", "", "", "", ""}}, {"OLD_SIG", dir("")}},
            with(full_power(), "VCCIO1", {"1.8V/3.3V", "", "5V"}));
  const std::vector<Problem> problems = p.check();
  for (const Problem& pr : problems) {
    const bool fixable = pr.rule == kRuleCollision || pr.rule == kRuleUnknownRoute;
    EXPECT_EQ(plan_quick_fixes(pr, p.inputs()).empty(), !fixable) << pr.rule;
  }
  // Both problems are copied before any fix runs, so they describe a state that the tables no
  // longer have at the end of the test.
  const Problem collision = only(problems, kRuleCollision);
  const Problem unknown = only(problems, kRuleUnknownRoute);
  // The loop above has checked that plans exist for these two problems, which front() relies on.
  p.apply(plan_quick_fixes(collision, p.inputs()).front());
  p.apply(plan_quick_fixes(unknown, p.inputs()).front());
  // A plan is made from the current tables and not from the problem alone. With the collision and
  // the route gone, the old problems must give no commands, so a stale entry in a problem list
  // cannot delete anything.
  EXPECT_TRUE(plan_quick_fixes(collision, p.inputs()).empty());
  EXPECT_TRUE(plan_quick_fixes(unknown, p.inputs()).empty());
}

}  // namespace

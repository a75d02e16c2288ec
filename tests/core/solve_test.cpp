// Auto-assign on small hand-made projects of the TSOLVE chip and on the CV7100 demo board: the need
// syntax, the choice of modes, voltages, moves with their properties, conflicts and input errors.
//
// The TSOLVE chip (pins in three domains: A* in VCCIO1 1.8V/3.3V, B* in VCCIO2 3.3V, C* and D1 in
// VCCIO3 1.8V/3.3V; V1 is a supply ball that the pin table does not list):
//   uart1 M0: TX A1, RX A2, CTS A3          uart1 M1: TX B1, RX B2 (no CTS)
//   spi0  M0: CLK A1, MOSI B3               spi0  M1: CLK C1, MOSI C2      direct: SPI0_CS C3
//   i2c2 (no modes): SCL B1, SDA B2         can1  M0: TX V1, RX A5         can1  M1: TX C1, RX C2
//   pwm3  M0: C1      pwm3 M1: A4           led   M0: A4    led M1: D1
//   every listed pin has its GPIO function GPIO0_<pin> (value 0) in IP gpio0.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ppr/model/ppr.h"
#include "ppr/store/file_util.h"
#include "solve_fixture.h"

using namespace ppr;
using namespace solvefix;

namespace {

// The overlaps between pins carry the tests: A1 serves uart1 M0 and spi0 M0, A4 serves pwm3 M1 and
// led M0, B1 and B2 serve uart1 M1 and i2c2, C1 and C2 serve spi0 M1 and can1 M1, and C1 also
// serves pwm3 M0. Moving a signal to another pin, or a pin to another domain, changes which modes
// contend and so the expected plans and conflicts below.
Json tsolve_chip() {
  // A map entry gives pin, GPIO name, direction, a triple of numbers, register and field. The last
  // number of the triple is the value an add command carries: SPI0_CLK_M1 has "0,4,1", and the
  // command test expects route_params to end in 1. V1 differs from the other pins by its type 1,
  // and its GPIO9A0 stands in no domain's gpio list.
  return Json::parse(R"({
  "chip": "TSOLVE",
  "pin": {
    "A1": {"name": "GPIO0_A1/UART1_TX_M0/SPI0_CLK_M0", "type": 0},
    "A2": {"name": "GPIO0_A2/UART1_RX_M0", "type": 0},
    "A3": {"name": "GPIO0_A3/UART1_CTS_M0", "type": 0},
    "A4": {"name": "GPIO0_A4/PWM3_M1/LED_M0", "type": 0},
    "A5": {"name": "GPIO0_A5/CAN1_RX_M0", "type": 0},
    "B1": {"name": "GPIO0_B1/UART1_TX_M1/I2C2_SCL", "type": 0},
    "B2": {"name": "GPIO0_B2/UART1_RX_M1/I2C2_SDA", "type": 0},
    "B3": {"name": "GPIO0_B3/SPI0_MOSI_M0", "type": 0},
    "C1": {"name": "GPIO0_C1/SPI0_CLK_M1/CAN1_TX_M1/PWM3_M0", "type": 0},
    "C2": {"name": "GPIO0_C2/SPI0_MOSI_M1/CAN1_RX_M1", "type": 0},
    "C3": {"name": "GPIO0_C3/SPI0_CS", "type": 0},
    "D1": {"name": "GPIO0_D1/LED_M1", "type": 0},
    "V1": {"name": "VCC_X/CAN1_TX_M0", "type": 1}
  },
  "ip": {
    "uart1": {"mode": ["M0", "M1"], "signal": ["UART1_TX_M0", "UART1_RX_M0", "UART1_CTS_M0", "UART1_TX_M1", "UART1_RX_M1"],
      "map": {
        "UART1_TX_M0": ["A1", "GPIO0A1", "O", "0,4,1", "GRF_A", "a1_sel"],
        "UART1_RX_M0": ["A2", "GPIO0A2", "I", "4,4,1", "GRF_A", "a2_sel"],
        "UART1_CTS_M0": ["A3", "GPIO0A3", "I", "8,4,1", "GRF_A", "a3_sel"],
        "UART1_TX_M1": ["B1", "GPIO0B1", "O", "0,4,1", "GRF_B", "b1_sel"],
        "UART1_RX_M1": ["B2", "GPIO0B2", "I", "4,4,1", "GRF_B", "b2_sel"]}},
    "spi0": {"mode": ["M0", "M1"], "signal": ["SPI0_CLK_M0", "SPI0_MOSI_M0", "SPI0_CLK_M1", "SPI0_MOSI_M1", "SPI0_CS"],
      "map": {
        "SPI0_CLK_M0": ["A1", "GPIO0A1", "O", "0,4,2", "GRF_A", "a1_sel"],
        "SPI0_MOSI_M0": ["B3", "GPIO0B3", "O", "8,4,1", "GRF_B", "b3_sel"],
        "SPI0_CLK_M1": ["C1", "GPIO0C1", "O", "0,4,1", "GRF_C", "c1_sel"],
        "SPI0_MOSI_M1": ["C2", "GPIO0C2", "O", "4,4,1", "GRF_C", "c2_sel"],
        "SPI0_CS": ["C3", "GPIO0C3", "O", "8,4,1", "GRF_C", "c3_sel"]}},
    "i2c2": {"mode": [], "signal": ["I2C2_SCL", "I2C2_SDA"],
      "map": {
        "I2C2_SCL": ["B1", "GPIO0B1", "I/O", "0,4,2", "GRF_B", "b1_sel"],
        "I2C2_SDA": ["B2", "GPIO0B2", "I/O", "4,4,2", "GRF_B", "b2_sel"]}},
    "can1": {"mode": ["M0", "M1"], "signal": ["CAN1_TX_M0", "CAN1_RX_M0", "CAN1_TX_M1", "CAN1_RX_M1"],
      "map": {
        "CAN1_TX_M0": ["V1", "GPIO9A0", "O", "0,4,1", "GRF_V", "v1_sel"],
        "CAN1_RX_M0": ["A5", "GPIO0A5", "I", "0,4,1", "GRF_A", "a5_sel"],
        "CAN1_TX_M1": ["C1", "GPIO0C1", "O", "0,4,2", "GRF_C", "c1_sel"],
        "CAN1_RX_M1": ["C2", "GPIO0C2", "I", "4,4,2", "GRF_C", "c2_sel"]}},
    "pwm3": {"mode": ["M0", "M1"], "signal": ["PWM3_M0", "PWM3_M1"],
      "map": {
        "PWM3_M0": ["C1", "GPIO0C1", "O", "0,4,3", "GRF_C", "c1_sel"],
        "PWM3_M1": ["A4", "GPIO0A4", "O", "0,4,1", "GRF_A", "a4_sel"]}},
    "led": {"mode": ["M0", "M1"], "signal": ["LED_M0", "LED_M1"],
      "map": {
        "LED_M0": ["A4", "GPIO0A4", "O", "0,4,2", "GRF_A", "a4_sel"],
        "LED_M1": ["D1", "GPIO0D1", "O", "0,4,1", "GRF_D", "d1_sel"]}},
    "gpio0": {"mode": [], "signal": ["GPIO0_A1"],
      "map": {
        "GPIO0_A1": ["A1", "GPIO0A1", "I/O", "0,4,0", "GRF_A", "a1_sel"],
        "GPIO0_A2": ["A2", "GPIO0A2", "I/O", "4,4,0", "GRF_A", "a2_sel"],
        "GPIO0_A3": ["A3", "GPIO0A3", "I/O", "8,4,0", "GRF_A", "a3_sel"],
        "GPIO0_A4": ["A4", "GPIO0A4", "I/O", "0,4,0", "GRF_A", "a4_sel"],
        "GPIO0_A5": ["A5", "GPIO0A5", "I/O", "0,4,0", "GRF_A", "a5_sel"],
        "GPIO0_B1": ["B1", "GPIO0B1", "I/O", "0,4,0", "GRF_B", "b1_sel"],
        "GPIO0_B2": ["B2", "GPIO0B2", "I/O", "4,4,0", "GRF_B", "b2_sel"],
        "GPIO0_B3": ["B3", "GPIO0B3", "I/O", "8,4,0", "GRF_B", "b3_sel"],
        "GPIO0_C1": ["C1", "GPIO0C1", "I/O", "0,4,0", "GRF_C", "c1_sel"],
        "GPIO0_C2": ["C2", "GPIO0C2", "I/O", "4,4,0", "GRF_C", "c2_sel"],
        "GPIO0_C3": ["C3", "GPIO0C3", "I/O", "8,4,0", "GRF_C", "c3_sel"],
        "GPIO0_D1": ["D1", "GPIO0D1", "I/O", "0,4,0", "GRF_D", "d1_sel"]}}
  },
  "power_domain": {
    "vccio_key": ["VCCIO1", "VCCIO2", "VCCIO3"],
    "pmuio_key": [],
    "VCCIO1": {"gpio": ["GPIO0A1", "GPIO0A2", "GPIO0A3", "GPIO0A4", "GPIO0A5"], "default": "1.8V/3.3V", "nets": []},
    "VCCIO2": {"gpio": ["GPIO0B1", "GPIO0B2", "GPIO0B3"], "default": "3.3V", "nets": []},
    "VCCIO3": {"gpio": ["GPIO0C1", "GPIO0C2", "GPIO0C3", "GPIO0D1"], "default": "1.8V/3.3V", "nets": []}
  },
  "pull": {"key_value": {}}, "drive_strength": {"key_value": {}}, "slew": {"key_value": {}}, "schmitt": {"key_value": {}}
})");
}

using Routes = std::vector<std::pair<std::string, RouteRow>>;

// Sets the direction and leaves the other five properties blank. With the signal's own direction,
// such as "O" for UART1_TX_M0, this is the row a plain add leaves behind.
RouteRow row(const std::string& dir) { return RouteRow{"", "", "", "", dir, ""}; }
// The third and fourth properties are fixed at non-blank values, so a row with a pull, a strength,
// a direction and a level has all six filled, and a move that drops one of them shows up.
RouteRow styled(const std::string& pull, const std::string& strength, const std::string& dir,
                const std::string& level) {
  return RouteRow{pull, strength, "level 1", "schmitt", dir, level};
}

// An entry is an array of supported voltages, net name and set voltage. Domains left out of the
// list get no entry at all, which the solver has to treat like an entry with a blank voltage.
// VCCIO2 takes only 3.3V here, in step with the chip's own default.
JsonMap power_of(const std::vector<std::pair<std::string, std::string>>& voltages) {
  JsonMap m;
  for (const auto& [domain, v] : voltages)
    m.put(domain, Json::array({domain == "VCCIO2" ? "3.3V" : "1.8V/3.3V", "vcc_" + domain, v}));
  return m;
}

// Without voltages the power map is empty, so the domains all start unset and a need's voltage may
// still choose them.
Tables tsolve(const Routes& routes, const std::vector<std::pair<std::string, std::string>>& voltages = {}) {
  return Tables(tsolve_chip(), routes_of(routes), power_of(voltages));
}

// Keeps the order of the texts, which matters because conflicts name needs by their index and the
// expected modes are listed per need. A malformed text makes parse_need throw, so the input must
// be well formed.
std::vector<Need> needs_of(const std::vector<std::string>& need_texts) {
  std::vector<Need> out;
  for (const std::string& s : need_texts) out.push_back(parse_need(s));
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// The need syntax

TEST(NeedSpec, ReadsEveryPartInEitherOrder) {
  struct Case {
    const char* need_text;
    Need need;
  };
  // Blanks around the parts are dropped, but a voltage keeps its inner blank and its letter case:
  // "3.3 V" and "1.8v" come back as written, and evening out the spelling is left to the solver.
  // Parsing knows no chip either, so "12V" is accepted although no domain of TSOLVE offers it.
  const std::vector<Case> cases{
      {"uart2", {"uart2", {}, std::nullopt, std::nullopt}},
      {"spi0:SPI0_CLK,SPI0_MOSI,SPI0_MISO=M1", {"spi0", {"SPI0_CLK", "SPI0_MOSI", "SPI0_MISO"}, "M1", std::nullopt}},
      {"i2c1@3.3V", {"i2c1", {}, std::nullopt, "3.3V"}},
      {"i2c1=M2@1.8v", {"i2c1", {}, "M2", "1.8v"}},
      {"i2c1@1.8V=M2", {"i2c1", {}, "M2", "1.8V"}},
      {"uart1:UART1_TX@3.3V", {"uart1", {"UART1_TX"}, std::nullopt, "3.3V"}},
      {" uart1 : UART1_TX , UART1_RX = M0 @ 3.3 V ", {"uart1", {"UART1_TX", "UART1_RX"}, "M0", "3.3 V"}},
      {"pwm3@12V", {"pwm3", {}, std::nullopt, "12V"}},
  };
  for (const Case& c : cases) {
    // All cases share one loop, so the trace is what tells which text a failed check belongs to.
    SCOPED_TRACE(c.need_text);
    const Need n = parse_need(c.need_text);
    EXPECT_EQ(n, c.need);
    // What format_need writes reads back as the same need.
    EXPECT_EQ(parse_need(format_need(n)), n);
  }
}

TEST(NeedSpec, RefusesMalformedSpecsNamingThePart) {
  struct Case {
    const char* need_text;
    const char* message_part;
  };
  // The voltage cases pin down the grammar: digits, optionally a dot with digits on both sides,
  // then the unit. "3V3" fails because it does not end in the unit, "3.3" because it has none,
  // ".8V" and "1.V" because a side of the dot is bare, and "1.8.0V" because of its second dot.
  const std::vector<Case> cases{
      {"", "empty IP"},
      {"  ", "empty IP"},
      {":UART1_TX", "empty IP"},
      {"uart1:", "empty signal list"},
      {"uart1:UART1_TX,", "empty signal"},
      {"uart1:,UART1_TX", "empty signal"},
      {"uart1=", "empty mode"},
      {"uart1@", "empty voltage"},
      {"uart1=M0=M1", "more than one mode"},
      {"uart1@1.8V@3.3V", "more than one voltage"},
      {"uart1@3V3", "malformed voltage \"3V3\""},
      {"uart1@3.3", "malformed voltage"},
      {"uart1@V", "malformed voltage"},
      {"uart1@.8V", "malformed voltage"},
      {"uart1@1.V", "malformed voltage"},
      {"uart1@1.8.0V", "malformed voltage"},
      {"ua rt1", "IP \"ua rt1\""},
      {"uart1:UART1 TX", "signal \"UART1 TX\""},
      {"uart1:UART1_TX:UART1_RX", "holds ':'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.need_text);
    try {
      parse_need(c.need_text);
      // Reached only when parse_need returns normally. Without it a text that is wrongly accepted
      // would pass unnoticed, since the checks sit in the catch block.
      ADD_FAILURE() << "no error";
    } catch (const SolveInputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
      // Besides the faulty part, the message has to quote the complete need text, so a user who
      // gave several needs can tell which one was refused.
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.need_text + "\""), std::string::npos) << e.what();
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Plans

struct PlanCase {
  const char* name;
  // The order of these routes is part of the case. In the case on routes no longer wanted they are
  // given as RX, TX, CTS, and the removed list is compared in order.
  Routes routes;
  std::vector<std::pair<std::string, std::string>> voltages;
  std::vector<std::string> needs;
  // When false, routes of IPs that no need names stay locked in place. When true, such an IP may
  // change its mode to make room.
  bool allow_moves;
  std::vector<std::string> modes;  // per need; "" for no mode
  // Also holds the new names of moved routes, just as removed holds their old names. SPI0_CLK_M0
  // moving to SPI0_CLK_M1 therefore shows in three lists: added, removed and moved.
  std::vector<std::string> added;
  std::vector<std::string> removed;
  // Covers only IPs that no need names. A needed IP that changes mode, such as uart1 going from M0
  // to M1, appears in added and removed but not here.
  std::vector<std::string> moved;         // "from>to"
  // Lists only domains the plan changes. With VCCIO1 already at "3.3 v", a need for 3.3V leaves
  // this empty, because the two spellings mean the same voltage.
  std::vector<std::string> voltages_set;  // "domain=voltage"
};

std::vector<PlanCase> plan_cases() {
  // Direct signals belong to no mode. They are added next to the moded ones when a need names the
  // whole IP, and they stay put when the IP moves: SPI0_CS keeps its route while CLK and MOSI go
  // from M0 to M1. A need for SPI0_CS alone has no mode, so a routed SPI0_CLK_M1 is removed as
  // unwanted.
  return {
      {"the lowest mode when nothing is routed",
       {},
       {},
       {"uart1"},
       false,
       {"M0"},
       {"UART1_TX_M0", "UART1_RX_M0", "UART1_CTS_M0"},
       {},
       {},
       {}},
      {"a fixed mode", {}, {}, {"uart1=M1"}, false, {"M1"}, {"UART1_TX_M1", "UART1_RX_M1"}, {}, {}, {}},
      {"a base name only one mode has", {}, {}, {"uart1:UART1_CTS"}, false, {"M0"}, {"UART1_CTS_M0"}, {}, {}, {}},
      {"the IP keeps the mode its routes use",
       {{"UART1_TX_M1", row("O")}},
       {},
       {"uart1:UART1_TX,UART1_RX"},
       false,
       {"M1"},
       {"UART1_RX_M1"},
       {},
       {},
       {}},
      {"routes the need no longer wants are removed",
       {{"UART1_RX_M0", row("I")}, {"UART1_TX_M0", row("O")}, {"UART1_CTS_M0", row("I")}},
       {},
       {"uart1:UART1_TX"},
       false,
       {"M0"},
       {},
       {"UART1_RX_M0", "UART1_CTS_M0"},
       {},
       {}},
      {"a locked GPIO route sends the need to another mode",
       {{"GPIO0_A1", row("")}},
       {},
       {"uart1"},
       false,
       {"M1"},
       {"UART1_TX_M1", "UART1_RX_M1"},
       {},
       {},
       {}},
      {"a pin the pin table does not list rules a mode out",
       {},
       {},
       {"can1"},
       false,
       {"M1"},
       {"CAN1_TX_M1", "CAN1_RX_M1"},
       {},
       {},
       {}},
      {"an IP without modes", {}, {}, {"i2c2"}, false, {""}, {"I2C2_SCL", "I2C2_SDA"}, {}, {}, {}},
      {"direct signals come with the mode",
       {},
       {},
       {"spi0"},
       false,
       {"M0"},
       {"SPI0_CLK_M0", "SPI0_MOSI_M0", "SPI0_CS"},
       {},
       {},
       {}},
      {"only direct signals wanted: no mode, and the moded routes go",
       {{"SPI0_CLK_M1", row("O")}},
       {},
       {"spi0:SPI0_CS"},
       false,
       {""},
       {"SPI0_CS"},
       {"SPI0_CLK_M1"},
       {},
       {}},
      {"a voltage sets an unset domain",
       {},
       {},
       {"uart1@1.8V"},
       false,
       {"M0"},
       {"UART1_TX_M0", "UART1_RX_M0", "UART1_CTS_M0"},
       {},
       {},
       {"VCCIO1=1.8V"}},
      {"a voltage already set matches whatever its spelling",
       {},
       {{"VCCIO1", "3.3 v"}},
       {"uart1@3.3V"},
       false,
       {"M0"},
       {"UART1_TX_M0", "UART1_RX_M0", "UART1_CTS_M0"},
       {},
       {},
       {}},
      {"the voltage picks the mode whose domain can take it",
       {},
       {{"VCCIO1", "1.8V"}},
       {"uart1@3.3v"},
       false,
       {"M1"},
       {"UART1_TX_M1", "UART1_RX_M1"},
       {},
       {},
       {"VCCIO2=3.3V"}},
      {"two needs set a shared domain once",
       {},
       {},
       {"uart1=M0@1.8V", "pwm3=M1@1.8v"},
       false,
       {"M0", "M1"},
       {"UART1_TX_M0", "UART1_RX_M0", "UART1_CTS_M0", "PWM3_M1"},
       {},
       {},
       {"VCCIO1=1.8V"}},
      {"needs share the chip: the second takes the other mode",
       {},
       {},
       {"pwm3=M1", "led"},
       false,
       {"M1", "M1"},
       {"PWM3_M1", "LED_M1"},
       {},
       {},
       {}},
      {"a needed IP that changes mode carries its properties",
       {{"UART1_TX_M0", styled("pull-up", "level 2", "O", "High")}},
       {},
       {"uart1=M1"},
       false,
       {"M1"},
       {"UART1_TX_M1", "UART1_RX_M1"},
       {"UART1_TX_M0"},
       {},
       {}},
      {"another IP moves out of the way with its properties",
       {{"SPI0_CLK_M0", styled("pull-up", "level 3", "O", "Low")},
        {"SPI0_CS", row("O")},
        {"SPI0_MOSI_M0", styled("pull-down", "", "", "")}},
       {},
       {"uart1=M0"},
       true,
       {"M0"},
       {"UART1_TX_M0", "UART1_RX_M0", "UART1_CTS_M0", "SPI0_CLK_M1", "SPI0_MOSI_M1"},
       {"SPI0_CLK_M0", "SPI0_MOSI_M0"},
       {"SPI0_CLK_M0>SPI0_CLK_M1", "SPI0_MOSI_M0>SPI0_MOSI_M1"},
       {}},
      {"the fewest moved routes win over the lower mode",
       {{"SPI0_CLK_M1", row("O")}, {"SPI0_MOSI_M1", row("O")}, {"LED_M0", row("O")}},
       {},
       {"pwm3"},
       true,
       {"M1"},
       {"PWM3_M1", "LED_M1"},
       {"LED_M0"},
       {"LED_M0>LED_M1"},
       {}},
      {"without a need to, nothing moves",
       {{"SPI0_CLK_M1", row("O")}, {"SPI0_MOSI_M1", row("O")}, {"LED_M0", row("O")}},
       {},
       {"i2c2"},
       true,
       {""},
       {"I2C2_SCL", "I2C2_SDA"},
       {},
       {},
       {}},
  };
}

// Flattens each move to one string so that it compares directly with the expected "from>to" texts
// and prints readably on a mismatch.
std::vector<std::string> moved_texts(const std::vector<MovedRoute>& moved) {
  std::vector<std::string> out;
  for (const MovedRoute& m : moved) out.push_back(m.from + ">" + m.to);
  return out;
}

TEST(Solve, PlansPlaceEveryNeedByTheRules) {
  for (const PlanCase& c : plan_cases()) {
    SCOPED_TRACE(c.name);
    const Tables t = tsolve(c.routes, c.voltages);
    const std::vector<Need> needs = needs_of(c.needs);
    const SolveResult r = t.solve(needs, c.allow_moves);
    // std::get would throw on a Conflict, so this has to stop first. It leaves the whole test
    // function, not just this case, so the cases after a failing one do not run.
    ASSERT_TRUE(std::holds_alternative<Plan>(r));
    const Plan& plan = std::get<Plan>(r);
    std::vector<std::string> modes, voltages;
    // A need without a mode is turned into "" to match the way the table writes it, as for i2c2.
    for (const NeedPlacement& np : plan.needs) modes.push_back(np.mode.value_or(""));
    for (const VoltageSet& v : plan.voltages) voltages.push_back(v.domain + "=" + v.voltage);
    EXPECT_EQ(modes, c.modes);
    // These are vector comparisons, so the order counts as well as the content: needed signals
    // come in the order the chip lists them, and the routes of a moved IP follow those of the
    // need.
    EXPECT_EQ(plan.added, c.added);
    EXPECT_EQ(plan.removed, c.removed);
    EXPECT_EQ(moved_texts(plan.moved), c.moved);
    EXPECT_EQ(voltages, c.voltages_set);
    // The tables are still the ones from before the plan; solving has not applied anything to
    // them.
    verify_plan(t, needs, plan);
  }
}

TEST(Solve, MovedRoutesCarryTheirSixPropertiesThroughTheCommands) {
  // All six properties are set, so after the move each column must be either rewritten or already
  // right from the add.
  const RouteRow clk = styled("pull-up", "level 3", "O", "Low");
  const RouteRow mosi{"pull-down", "", "", "", "", ""};  // no direction: the add's "O" is set back to ""
  // uart1=M0 wants A1, which SPI0_CLK_M0 holds. spi0 can only give way by going to M1, so its
  // clock lands on C1 and its data on C2, and both rows have to follow.
  const Tables t = tsolve({{"SPI0_CLK_M0", clk}, {"SPI0_MOSI_M0", mosi}});
  const SolveResult r = t.solve(needs_of({"uart1=M0"}), true);
  ASSERT_TRUE(std::holds_alternative<Plan>(r));
  const Plan& plan = std::get<Plan>(r);
  // Deletions first, then additions, then each property the new route lacks, in column order.
  std::vector<std::string> cmds;
  for (const Command& c : plan.commands) {
    std::string s = std::to_string(c.cmd) + " " + param_str(c.param, 1);
    // For a property change, parameter 2 is the column, 3 the new value and 4 the old one. "3
    // SPI0_MOSI_M1 5 <O" thus reads as column 5 going from "O" to blank.
    if (c.cmd == CMD_CHANGE_ROUTE_PROP)
      s += " " + std::to_string(param_int(c.param, 2)) + " " + param_str(c.param, 3) + "<" + param_str(c.param, 4);
    cmds.push_back(s);
  }
  // Only differences from a freshly added row are sent. The clock has no command for column 5,
  // because the add already gives it direction "O". The data route needs just column 1 for its
  // pull and column 5 to clear the direction; its other columns are blank before and after.
  // Deletions must come before additions, since UART1_TX_M0 takes over the pin SPI0_CLK_M0 leaves.
  const std::vector<std::string> expected{
      "1 SPI0_CLK_M0",
      "1 SPI0_MOSI_M0",
      "0 UART1_TX_M0",
      "0 UART1_RX_M0",
      "0 UART1_CTS_M0",
      "0 SPI0_CLK_M1",
      "0 SPI0_MOSI_M1",
      "3 SPI0_CLK_M1 1 pull-up<",
      "3 SPI0_CLK_M1 2 level 3<",
      "3 SPI0_CLK_M1 3 level 1<",
      "3 SPI0_CLK_M1 4 schmitt<",
      "3 SPI0_CLK_M1 6 Low<",
      "3 SPI0_MOSI_M1 1 pull-down<",
      "3 SPI0_MOSI_M1 5 <O",
  };
  EXPECT_EQ(cmds, expected);
  // The route parameters are the ones the views post: pin, route, IP, register, field, value.
  EXPECT_EQ(plan.commands[5].param, route_params("C1", "SPI0_CLK_M1", "spi0", "GRF_C", "c1_sel", 1));
  // Index 5 is the first addition for spi0, after two deletions and the three uart1 additions.
  EXPECT_EQ(plan.commands[5].source, SRC_IP);
  // Running the commands checks the result and not only their text: the moved rows must equal the
  // originals in all six properties.
  const Applied a = apply_plan(t, plan);
  EXPECT_EQ(*a.routes->data().find("SPI0_CLK_M1"), clk);
  EXPECT_EQ(*a.routes->data().find("SPI0_MOSI_M1"), mosi);
  EXPECT_EQ(*a.routes->data().find("UART1_TX_M0"), row("O"));  // a new route starts as a plain add leaves it
  // The full list on the pin is compared, so a second route left behind there would fail the
  // check. On A1 this also proves that the old clock route is gone.
  EXPECT_EQ(a.pins->get_route("C1"), std::vector<std::string>{"SPI0_CLK_M1"});
  EXPECT_EQ(a.pins->get_route("A1"), std::vector<std::string>{"UART1_TX_M0"});
}

TEST(Solve, PowerCommandCarriesDomainColumnNewAndOldVoltage) {
  // VCCIO3 has an entry with a blank voltage while VCCIO1 has none. Both must count as unset and
  // report "" as the old voltage.
  const Tables t = tsolve({}, {{"VCCIO3", ""}});
  // "1.8 V" has to come out as "1.8V" in the plan. The two needs lie in different domains, uart1
  // M0 in VCCIO1 and LED_M1 on D1 in VCCIO3, so two voltages are set.
  const SolveResult r = t.solve(needs_of({"uart1=M0@1.8 V", "led=M1@1.8V"}));
  ASSERT_TRUE(std::holds_alternative<Plan>(r));
  const Plan& plan = std::get<Plan>(r);
  // Stops the test before the indexing below could run past the end of a shorter list.
  ASSERT_EQ(plan.voltages.size(), 2u);
  EXPECT_EQ(plan.voltages[0], (VoltageSet{"VCCIO1", "1.8V", ""}));  // no entry in the power map
  EXPECT_EQ(plan.voltages[1], (VoltageSet{"VCCIO3", "1.8V", ""}));
  // The last command belongs to the last voltage set, so power changes come at the end of the list
  // and VCCIO3 follows VCCIO1.
  const Command& last = plan.commands.back();
  EXPECT_EQ(last.cmd, CMD_CHANGE_POWER);
  EXPECT_EQ(last.source, SRC_POWER);
  EXPECT_EQ(last.param, (CmdParams{"VCCIO3", 4, "1.8V", ""}));
  verify_plan(t, needs_of({"uart1=M0@1.8 V", "led=M1@1.8V"}), plan);
}

// ---------------------------------------------------------------------------------------------------------
// Conflicts

struct ConflictCase {
  const char* name;
  Routes routes;
  std::vector<std::pair<std::string, std::string>> voltages;
  std::vector<std::string> needs;
  bool allow_moves;
  // Indexes into needs, counted from 0. Needs that play no part are left out: with pwm3=M0,
  // uart1=M0 and spi0=M0 the last two fight for A1 while pwm3 sits on C1, which gives 1 and 2. It
  // is empty when the routes on the board conflict among themselves.
  std::vector<std::size_t> conflict_needs;
  // Names only the routes that contend. When uart1=M0 meets a locked spi0, SPI0_CLK_M0 on A1 is
  // listed but SPI0_MOSI_M0 on B3 is not.
  std::vector<std::string> locked;
  // Names of IPs rather than routes, because an IP changes mode as a whole.
  std::vector<std::string> movable;
  std::vector<std::string> pins;
  std::vector<std::string> domains;
  std::vector<std::size_t> unplaceable;
};

// The last case needs all its members. uart1=M0 takes A1 from spi0, whose other mode wants C1 and
// C2; can1 takes exactly those, as its own M0 is ruled out by V1. The conflict is therefore needs
// 0 and 1 with spi0 as movable, over A1, C1 and C2.
std::vector<ConflictCase> conflict_cases() {
  // Two cases have no need in the conflict. Routes that already share A1 conflict whatever led
  // asks for, and uart1 routed in both M0 and M1 conflicts even with an empty list of needs. The
  // second names no pin, since the clash lies in the mixed modes and not in a shared pin.
  return {
      {"a fixed mode on a pin a GPIO route holds",
       {{"GPIO0_A1", row("")}, {"GPIO0_C1", row("")}},
       {},
       {"uart1=M0"},
       false,
       {0},
       {"GPIO0_A1"},
       {},
       {"A1"},
       {},
       {}},
      {"two needs for one pin", {}, {}, {"pwm3=M0", "uart1=M0", "spi0=M0"}, false, {1, 2}, {}, {}, {"A1"}, {}, {}},
      {"no mode has every wanted signal on a listed pin", {}, {}, {"i2c2", "can1=M0"}, false, {1}, {}, {}, {}, {}, {1}},
      {"the only domain does not support the voltage", {}, {}, {"uart1=M1@1.8V"}, false, {0}, {}, {}, {}, {}, {0}},
      {"a domain set to another voltage",
       {},
       {{"VCCIO1", "3.3V"}, {"VCCIO2", "3.3V"}},
       {"uart1@1.8V"},
       false,
       {0},
       {},
       {},
       {},
       {},
       {0}},
      {"two voltages for one domain",
       {},
       {},
       {"uart1=M0@1.8V", "pwm3=M1@3.3V"},
       false,
       {0, 1},
       {},
       {},
       {},
       {"VCCIO1"},
       {}},
      {"locked routes that already share a pin",
       {{"UART1_TX_M0", row("O")}, {"I2C2_SCL", row("")}, {"SPI0_CLK_M0", row("O")}},
       {},
       {"led"},
       false,
       {},
       {"UART1_TX_M0", "SPI0_CLK_M0"},
       {},
       {"A1"},
       {},
       {}},
      {"a locked IP that already mixes modes",
       {{"UART1_TX_M0", row("O")}, {"UART1_RX_M1", row("I")}},
       {},
       {},
       true,
       {},
       {"UART1_TX_M0", "UART1_RX_M1"},
       {},
       {},
       {},
       {}},
      {"without moves another IP's route blocks the need",
       {{"SPI0_CLK_M0", row("O")}, {"SPI0_MOSI_M0", row("O")}},
       {},
       {"uart1=M0"},
       false,
       {0},
       {"SPI0_CLK_M0"},
       {},
       {"A1"},
       {},
       {}},
      {"a movable IP with nowhere to go",
       {{"SPI0_CLK_M0", row("O")}, {"SPI0_MOSI_M0", row("O")}},
       {},
       {"uart1=M0", "can1"},
       true,
       {0, 1},
       {},
       {"spi0"},
       {"A1", "C1", "C2"},
       {},
       {}},
  };
}

TEST(Solve, ConflictsAreMinimalAndNameWhatContends) {
  for (const ConflictCase& c : conflict_cases()) {
    SCOPED_TRACE(c.name);
    const Tables t = tsolve(c.routes, c.voltages);
    const SolveResult r = t.solve(needs_of(c.needs), c.allow_moves);
    ASSERT_TRUE(std::holds_alternative<Conflict>(r));
    const Conflict& k = std::get<Conflict>(r);
    std::vector<std::string> locked;
    for (const ConflictRoute& cr : k.locked) {
      locked.push_back(cr.route);
      // The table of cases lists route names only, so the reported pin is checked against the
      // chip's signal data.
      EXPECT_EQ(cr.pin, t.signals->find(cr.route)->pin);
    }
    EXPECT_EQ(k.needs, c.conflict_needs);
    EXPECT_EQ(locked, c.locked);
    EXPECT_EQ(k.movable, c.movable);
    EXPECT_EQ(k.pins, c.pins);
    EXPECT_EQ(k.domains, c.domains);
    EXPECT_EQ(k.unplaceable, c.unplaceable);
    // Leaving out one of the needs makes the rest placeable (the other members are covered by the
    // randomised comparison with the brute-force solver).
    for (std::size_t drop : k.needs) {
      std::vector<std::string> rest;
      // Leaves out by index and not by text, so exactly one need goes and the others keep their
      // order.
      for (std::size_t i = 0; i < c.needs.size(); ++i)
        if (i != drop) rest.push_back(c.needs[i]);
      if (!k.locked.empty()) continue;  // the locked routes still conflict without any need
      // Uses the same allow_moves as the failing call, or the comparison would prove nothing. In
      // the last case, without uart1 spi0 can stay in M0 and can1 takes C1 and C2; without can1,
      // spi0 can move to M1.
      EXPECT_TRUE(std::holds_alternative<Plan>(t.solve(needs_of(rest), c.allow_moves))) << "without need " << drop;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Input errors

TEST(Solve, InputErrorsNameWhatIsWrong) {
  struct Case {
    const char* name;
    // Holds parsed needs and not texts, which allows a Need that parse_need itself would refuse.
    std::vector<Need> needs;
    const char* message_part;
  };
  // These needs are well formed as text but do not fit the chip, so the error must come from
  // solve. The exception is "3V3", built by hand to show that solve checks the voltage itself. The
  // parse_need calls run outside the try block below, so a text that fails to parse breaks the
  // test instead of counting as the expected error.
  const std::vector<Case> cases{
      {"unknown IP", {parse_need("uart9")}, "no IP uart9"},
      {"IP names compare exactly", {parse_need("UART1")}, "no IP UART1"},
      {"unknown base name", {parse_need("uart1:UART1_XX")}, "no signal UART1_XX"},
      {"a full signal name is not a base name", {parse_need("uart1:UART1_TX_M0")}, "no signal UART1_TX_M0"},
      {"unknown mode", {parse_need("uart1=M7")}, "no mode M7"},
      {"a mode on an IP without modes", {parse_need("i2c2=M0")}, "IP i2c2 has no mode M0"},
      {"malformed voltage", {Need{"uart1", {}, std::nullopt, "3V3"}}, "malformed voltage \"3V3\""},
      {"an IP named twice", {parse_need("uart1"), parse_need("uart1=M1")}, "uart1 is named by more than one need"},
  };
  // The board is empty, so no route or voltage can be the reason for an error.
  const Tables t = tsolve({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Bad input is reported by an exception, whereas needs that are valid but cannot be met come
      // back as a Conflict in the result.
      t.solve(c.needs);
      ADD_FAILURE() << "no error";
    } catch (const SolveInputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// The demo board

struct Demo {
  // The paths start from the source directory set at build time, so the test does not depend on
  // the directory it is run from.
  Json chip = read_json_file(fs::path(MUXSMITH_SOURCE_DIR) / "data" / "CV7100.json");
  Json project = read_json_file(fs::path(MUXSMITH_SOURCE_DIR) / "data" / "CV7100-EVB.ppr");
};

TEST(Solve, DemoBoardPlansAreCollisionFreeStableAndAFixedPoint) {
  const Demo d;
  // Routes and voltages come from the project file, so an edit to the demo board can change what
  // these tests find.
  const Tables t(d.chip, json_to_map(d.project["io_route"]), json_to_map(d.project["io_power_domain"]));
  const std::vector<std::vector<std::string>> needs_list{
      {"uart1", "uart3", "can0", "i2c2", "spi1"},
      {"uart1@3.3V", "i2c2@1.8V", "spi1:SPI1_CLK,SPI1_MOSI,SPI1_MISO", "pwm2", "pwm3"},
      {"i2c1", "uart2:UART2_TX,UART2_RX", "pwm1=M1", "tsadc", "can0"},
  };
  for (const auto& need_texts : needs_list) {
    // Both settings must give a plan for these needs. Allowing moves may lead to a different plan,
    // but it has to meet the same checks.
    for (const bool moves : {false, true}) {
      SCOPED_TRACE(join(need_texts, " ") + (moves ? " (moves)" : ""));
      const std::vector<Need> needs = needs_of(need_texts);
      const SolveResult r = t.solve(needs, moves);
      ASSERT_TRUE(std::holds_alternative<Plan>(r)) << describe(r);
      const Plan& plan = std::get<Plan>(r);
      verify_plan(t, needs, plan);
      // The same input gives the same commands.
      const SolveResult again = t.solve(needs, moves);
      ASSERT_TRUE(std::holds_alternative<Plan>(again));
      EXPECT_EQ(std::get<Plan>(again).commands.size(), plan.commands.size());
      for (std::size_t i = 0; i < plan.commands.size(); ++i)
        EXPECT_EQ(std::get<Plan>(again).commands[i].param, plan.commands[i].param);
      // Applied, the plan leaves nothing more to do for the same needs.
      const Applied a = apply_plan(t, plan);
      // Builds new tables from the routes and voltages the plan left behind, as if the project had
      // been saved and solved again.
      const Tables after(d.chip, route_map_of(*a.routes), a.power);
      const SolveResult next = after.solve(needs, moves);
      ASSERT_TRUE(std::holds_alternative<Plan>(next));
      // A plan with any command here would mean that repeated solving keeps changing the board.
      EXPECT_TRUE(std::get<Plan>(next).commands.empty());
      for (const NeedPlacement& np : std::get<Plan>(next).needs)
        if (np.mode) {
          // The routes now present already use the chosen mode, so the solver must report it as
          // kept. Needs without a mode are skipped, as they have none to keep.
          EXPECT_TRUE(np.kept_mode) << np.ip;
        }
    }
  }
}

TEST(Solve, DemoBoardMovesAnUnneededIpOutOfTheWay) {
  // pwm1 holds M6 in M0 on the board, and i2s0=M2 wants M6. Only a move makes room.
  const Demo d;
  const Tables t(d.chip, json_to_map(d.project["io_route"]), json_to_map(d.project["io_power_domain"]));
  const std::vector<Need> needs = needs_of({"i2s0=M2"});
  // With moves off, the result must be a conflict that names PWM1_M0 on M6 and no other locked
  // route, which shows that this route alone is in the way.
  const SolveResult locked = t.solve(needs, false);
  ASSERT_TRUE(std::holds_alternative<Conflict>(locked));
  EXPECT_EQ(std::get<Conflict>(locked).locked, (std::vector<ConflictRoute>{{"PWM1_M0", "M6"}}));
  const SolveResult moved = t.solve(needs, true);
  ASSERT_TRUE(std::holds_alternative<Plan>(moved)) << describe(moved);
  const Plan& plan = std::get<Plan>(moved);
  // A single route moves, so the rest of the board stays where it was. The size is checked first
  // because the next lines index the list.
  ASSERT_EQ(plan.moved.size(), 1u);
  EXPECT_EQ(plan.moved[0].ip, "pwm1");
  // Only the route that leaves is fixed here. Its new name is not compared, so the check does not
  // tie pwm1 to one particular target mode.
  EXPECT_EQ(plan.moved[0].from, "PWM1_M0");
  verify_plan(t, needs, plan);
}

}  // namespace

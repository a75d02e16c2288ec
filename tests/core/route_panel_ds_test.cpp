/*
 * Tests the route table: building it from a JSON route map, reading and changing its rows,
 * filtering, grouping collisions and looking up signals. The fixture parses one small catalogue
 * and builds the signal and power data from it; its tests pass these to a table along with a route
 * map of their own or null. The table gets from a route name to a pin through the signal data, and
 * from there to a supply domain through the power data, so some tests pass null for either to see
 * which answers disappear.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "ppr/model/chip_error.h"
#include "ppr/model/route_table.h"

using namespace ppr;
using ::testing::HasSubstr;

namespace {

// Catalogue for collision and lookup tests: signals on pins B3, A10, A2 and one of their own.
Json collision_chip() {
  // An entry holds pin, GPIO name, direction, a number list, register and field. The lookup tests
  // take the last number of the list as the function's value: "0,4,2" gives 2 for UART2_TX and
  // "0,4,1" gives 1 for PWM4.
  return Json::parse(R"({"ip": {
    "uart2": {"map": {
      "UART2_TX":  ["B3", "GPIO1B3", "O", "0,4,2", "R1", "f_b3"],
      "UART2_RX":  ["A10", "GPIO2A1", "I", "0,4,2", "R1", "f_a10"],
      "UART2_CTS": ["A2", "GPIO0A2", "I", "0,4,2", "R1", "f_a2"]
    }},
    "pwm": {"map": {
      "PWM1":  ["A2", "GPIO0A2", "O", "0,4,1", "R2", "f_a2"],
      "PWM2":  ["B3", "GPIO1B3", "O", "0,4,1", "R2", "f_b3"],
      "PWM3":  ["A10", "GPIO2A1", "O", "0,4,1", "R2", "f_a10"],
      "PWM4":  ["C5", "GPIO3C5", "O", "0,4,1", "R2", "f_c5"]
    }},
    "gpio": {"map": {
      "GPIO1_B3": ["B3", "GPIO1B3", "I/O", "0,4,0", "R1", "f_b3"],
      "GPIO3_C5": ["C5", "GPIO3C5", "I/O", "0", "R2", "f_c5"]
    }}
  },
  "power_domain": {"vccio_key": ["vccio1"], "pmuio_key": [], "vccio1": {"gpio": ["GPIO1B3", "GPIO2A1"]}}})");
}

// Gives the names rows of six empty strings, the count the table requires. The argument order
// becomes the table order.
JsonMap routes(std::initializer_list<const char*> names) {
  JsonMap m;
  for (const char* n : names) m.put(n, Json::array({"", "", "", "", "", ""}));
  return m;
}

std::vector<std::string> route_names(const std::vector<RoutePanelDS::Item>& items) {
  std::vector<std::string> out;
  for (const auto& [name, row] : items) out.push_back(name);
  return out;
}

using Collisions = std::vector<std::pair<std::string, std::vector<std::string>>>;

}  // namespace

// Members initialise in declaration order, so chip must stay above the two that read it.
// GoogleTest builds a new fixture for each test, so no change carries over.
class RoutePanelDSTest : public ::testing::Test {
 protected:
  Json chip = collision_chip();
  std::shared_ptr<const SignalDS> signals = std::make_shared<SignalDS>(chip);
  std::shared_ptr<const PowerDS> power = std::make_shared<PowerDS>(chip["power_domain"]);
};

TEST_F(RoutePanelDSTest, BuildsFromRouteMapInOrder) {
  JsonMap m;
  m.put("PWM4", Json::array({"pull-up", "level 2", "level 0", "schmitt", "O", "High"}));
  m.put("UART2_TX", Json::array({"", "", "", "", "O", ""}));
  const RoutePanelDS t(&m, signals, power);
  ASSERT_EQ(t.data().size(), 2u);
  EXPECT_EQ(t.data().at(0).first, "PWM4");
  EXPECT_EQ(t.data().at(0).second, (RouteRow{"pull-up", "level 2", "level 0", "schmitt", "O", "High"}));
  // Reads the row by column name and by index, which ties kRouteColumnNames to the storage order:
  // "strength" must give the "level 2" at index 1.
  for (std::size_t i = 0; i < kRouteColumnNames.size(); ++i)
    EXPECT_EQ(t.get_property("PWM4", kRouteColumnNames[i]), t.data().at(0).second[i]);
  // An unknown column gives no value, which is different from the empty string of an unset
  // property.
  EXPECT_EQ(t.get_property("PWM4", "bogus"), std::nullopt);
  EXPECT_EQ(RoutePanelDS(nullptr, signals, power).data().size(), 0u);
}

TEST_F(RoutePanelDSTest, MalformedRouteNamesTheRoute) {
  // One string too few, a number where a string belongs, and two values that are not arrays.
  const Json bad_values[] = {Json::array({"", "", "", "", ""}), Json::array({"", "", "", "", "", 1}), Json("x"),
                             Json::object()};
  for (const auto& v : bad_values) {
    JsonMap m;
    // A valid route goes in first, so the error has to name the route that failed and not simply
    // the first one.
    m.put("UART2_TX", Json::array({"", "", "", "", "", ""}));
    m.put("PWM_BAD", v);
    try {
      RoutePanelDS t(&m, signals, power);
      // Reached when the constructor accepted the bad value.
      ADD_FAILURE() << "no error for " << v.dump();
    } catch (const ChipDataError& e) {
      EXPECT_THAT(e.what(), HasSubstr("PWM_BAD")) << v.dump();
    }
  }
}

TEST_F(RoutePanelDSTest, SetGetDeleteProperties) {
  JsonMap m = routes({"PWM1"});
  RoutePanelDS t(&m, signals, power);
  RouteProps only_dir;
  only_dir.dir = "I";
  // Fields left unset in the properties become empty strings in a new row. The name need not be in
  // the catalogue.
  t.set_property(std::string("NEW_ROUTE"), only_dir);
  ASSERT_EQ(t.data().size(), 2u);
  EXPECT_EQ(t.data().at(1).first, "NEW_ROUTE");
  EXPECT_EQ(t.data().at(1).second, (RouteRow{"", "", "", "", "I", ""}));

  RouteProps two;
  two.pull = "pull-up";
  two.level = "Low";
  t.set_property(std::string("PWM1"), two);
  EXPECT_EQ(t.data().at(0).first, "PWM1");  // changing keeps the place
  EXPECT_EQ(t.data().at(0).second, (RouteRow{"pull-up", "", "", "", "", "Low"}));
  // An empty string is a value to set, unlike an unset field: pull is cleared while the earlier
  // "Low" stays.
  RouteProps clear_pull;
  clear_pull.pull = "";
  t.set_property(std::string("PWM1"), clear_pull);
  EXPECT_EQ(t.get_property("PWM1", "pull"), "");
  EXPECT_EQ(t.get_property("PWM1", "level"), "Low");

  t.set_property(std::nullopt, two);  // no `to`: nothing happens
  EXPECT_EQ(t.data().size(), 2u);

  EXPECT_EQ(t.get_property("ABSENT", "pull"), std::nullopt);
  t.del_property("ABSENT");
  EXPECT_EQ(t.data().size(), 2u);
  t.del_property("PWM1");
  EXPECT_EQ(route_names(t.rows()), (std::vector<std::string>{"NEW_ROUTE"}));
  t.clear();
  EXPECT_TRUE(t.data().empty());
}

TEST_F(RoutePanelDSTest, FilterTextFiltersIterationOnly) {
  JsonMap m = routes({"UART2_TX", "PWM1", "uart2_rx", "SmArTcard"});
  RoutePanelDS t(&m, signals, power);
  // Matches part of a name in any letter case: "ART" is found in "SmArTcard" but not in "PWM1".
  t.set_filter_text("ART");
  EXPECT_EQ(route_names(t.rows()), (std::vector<std::string>{"UART2_TX", "uart2_rx", "SmArTcard"}));
  EXPECT_EQ(t.data().size(), 4u);
  // The text is taken literally; as a regular expression "_." would match the "_T" of UART2_TX.
  t.set_filter_text("_.");
  EXPECT_TRUE(t.rows().empty());
  t.set_filter_text("");
  EXPECT_EQ(t.rows().size(), 4u);
}

TEST_F(RoutePanelDSTest, CollisionsGroupedByPinInCharacterCodeOrder) {
  // Table order: B3 routes first, then A10, then A2; PWM4 alone on C5; an uncatalogued route takes no part.
  JsonMap m = routes({"UART2_TX", "GPIO1_B3", "UART2_RX", "UNKNOWN", "PWM4", "PWM2", "UART2_CTS", "PWM3", "PWM1"});
  const RoutePanelDS t(&m, signals, power);
  // A10 comes before A2 because '1' sorts below '2'. Within a pin the routes keep table order.
  EXPECT_EQ(t.get_collision(), (Collisions{{"A10", {"UART2_RX", "PWM3"}},
                                           {"A2", {"UART2_CTS", "PWM1"}},
                                           {"B3", {"UART2_TX", "GPIO1_B3", "PWM2"}}}));
  EXPECT_EQ(t.get_exist_route("B3"), (std::vector<std::string>{"UART2_TX", "GPIO1_B3", "PWM2"}));
  EXPECT_EQ(t.get_exist_route("C5"), (std::vector<std::string>{"PWM4"}));
  EXPECT_TRUE(t.get_exist_route("Z1").empty());

  // Three routes on three different pins.
  JsonMap single = routes({"PWM4", "UART2_TX", "UART2_RX"});
  EXPECT_TRUE(RoutePanelDS(&single, signals, power).get_collision().empty());
  EXPECT_TRUE(RoutePanelDS(&m, nullptr, power).get_collision().empty());
}

TEST_F(RoutePanelDSTest, FunctionLookups) {
  const RoutePanelDS t(nullptr, signals, power);  // lookups work for routed and unrouted functions
  EXPECT_EQ(t.get_fun_ip("PWM4"), "pwm");
  EXPECT_EQ(t.get_fun_io("UART2_RX"), "I");
  EXPECT_EQ(t.get_fun_pin("UART2_RX"), "A10");
  EXPECT_EQ(t.get_fun_gpio("UART2_RX"), "GPIO2A1");
  EXPECT_EQ(t.get_fun_power_io("UART2_RX"), "vccio1");
  EXPECT_EQ(t.get_fun_power_io("PWM4"), std::nullopt);  // GPIO3C5 is in no domain
  EXPECT_EQ(t.get_fun_reg_field_value("PWM4"), (RegFieldValue{"R2", "f_c5", 1}));
  EXPECT_EQ(t.get_fun_value("UART2_TX"), 2);
  EXPECT_EQ(t.is_gpio_fun("GPIO3_C5"), true);
  EXPECT_EQ(t.is_gpio_fun("PWM4"), false);
  // No value means the function is unknown, while false means it is known and not a GPIO function.
  EXPECT_EQ(t.is_gpio_fun("UNKNOWN"), std::nullopt);
  // The getters share one signature, which lets the braced list deduce a single member-pointer
  // type.
  for (const auto& lookup : {&RoutePanelDS::get_fun_ip, &RoutePanelDS::get_fun_io, &RoutePanelDS::get_fun_pin,
                             &RoutePanelDS::get_fun_gpio, &RoutePanelDS::get_fun_power_io})
    EXPECT_EQ((t.*lookup)("UNKNOWN"), std::nullopt);
  EXPECT_EQ(t.get_fun_value("UNKNOWN"), std::nullopt);

  const RoutePanelDS bare(nullptr, nullptr, nullptr);
  EXPECT_EQ(bare.get_fun_ip("PWM4"), std::nullopt);
  EXPECT_EQ(bare.get_fun_power_io("UART2_RX"), std::nullopt);
  EXPECT_EQ(bare.is_gpio_fun("GPIO3_C5"), std::nullopt);
  // The domain lookup needs both sources: the signal's GPIO name and the domain that lists it.
  EXPECT_EQ(RoutePanelDS(nullptr, signals, nullptr).get_fun_power_io("UART2_RX"), std::nullopt);
}

TEST(RouteColumns, NamesAndPositions) {
  EXPECT_EQ(route_column_from_name("pull"), COL_PULL);
  EXPECT_EQ(route_column_from_name("strength"), COL_STRENGTH);
  EXPECT_EQ(route_column_from_name("slew"), COL_SLEW);
  EXPECT_EQ(route_column_from_name("schmitt"), COL_SCHMITT);
  EXPECT_EQ(route_column_from_name("dir"), COL_DIR);
  EXPECT_EQ(route_column_from_name("level"), COL_LEVEL);
  // Column names compare with letter case.
  EXPECT_EQ(route_column_from_name("Pull"), std::nullopt);
}

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "ppr/model/chip_error.h"
#include "ppr/model/pin_table.h"
#include "ppr/store/json_document.h"

using namespace ppr;
using ::testing::HasSubstr;

namespace {

// Every route gets the same row of six empty strings, so the tests that use this can depend only
// on the route names, which are the keys.
JsonMap route_map(std::initializer_list<const char*> routes) {
  JsonMap m;
  for (const char* r : routes) m.put(r, Json::array({"", "", "", "", "", ""}));
  return m;
}

// Keeps row order, so comparing the result also checks sorting and not just which pins passed a
// filter.
std::vector<std::string> pins(const std::vector<PinPanelDS::Item>& items) {
  std::vector<std::string> out;
  for (const auto& [pin, row] : items) out.push_back(pin);
  return out;
}

// A chip whose pins exist only to exercise filters and sorts; no catalogue, so every function is usable.
Json sort_chip() {
  // The pins are listed in neither id nor gpio order, so a test can tell file order from sorted
  // order. B1 and a3 share a gpio to give a tie, and C7 has none, which gives an empty sort key.
  return Json::parse(R"({"pin": {
    "B1":  {"name": "UART0_TX/GPIO_1_B", "type": 0},
    "A2":  {"name": "SPI0_CS(1)/gpio_A1_a", "type": 0},
    "A10": {"name": "PWM.1/GPIO_0_c", "type": 0},
    "C7":  {"name": "TEST_ONLY", "type": 4},
    "a3":  {"name": "GPIO_1_B", "type": 0}
  }})");
}

}  // namespace

// GoogleTest builds a new fixture object for each test, so the catalogue is made afresh every time
// and no test sees another's state.
class PinPanelDSTest : public ::testing::Test {
 protected:
  std::shared_ptr<const SignalDS> signals = std::make_shared<SignalDS>(fixture::demo_chip());
};

TEST_F(PinPanelDSTest, ListsOnlyUsablePinsInFileOrder) {
  // Route map order differs from the pins' function order on purpose.
  const PinPanelDS t(fixture::demo_chip(), route_map({"UART1_RX", "UART1_TX", "NOT_IN_CATALOGUE"}), signals);
  // C1 is type 1, C2 has an empty name, C3's functions are all outside the catalogue.
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"B3", "A10", "A2", "D1"}));
  struct Case {
    const char* pin;
    const char* functions;
    const char* to;
    const char* gpio;
  };
  const Case cases[] = {
      {"B3", "I2C1_SDA/GPIO0_B3", "", "GPIO0B3"},
      {"A10", "UART1_TX/UART1_RX", "UART1_TX/UART1_RX", ""},  // middle function dropped; `to` in functions order
      {"A2", "PWM0/gpio_7_a/GPIO_8", "", "gpio7a"},           // first match, underscores removed, case kept
      {"D1", "SHARED_SIG/GPIO1_A1", "", "GPIO1A1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.get_property(c.pin, "functions"), c.functions) << c.pin;
    EXPECT_EQ(t.get_property(c.pin, "to"), c.to) << c.pin;
    EXPECT_EQ(t.get_property(c.pin, "gpio"), c.gpio) << c.pin;
  }
  // nullopt means there is no such row or property. An existing row without a value gives an empty
  // string instead, as `to` does for B3 above.
  EXPECT_EQ(t.get_property("C1", "functions"), std::nullopt);
  EXPECT_EQ(t.get_property("B3", "nonsense"), std::nullopt);
}

TEST_F(PinPanelDSTest, WithoutCatalogueEveryFunctionIsUsable) {
  // A null catalogue switches the function check off, which brings C3 back into the table. C1 and
  // C2 stay out because their type and empty name rule them out without it.
  const PinPanelDS t(fixture::demo_chip(), route_map({"NOT_IN_CATALOGUE"}), nullptr);
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"B3", "A10", "A2", "C3", "D1"}));
  EXPECT_EQ(t.get_property("A10", "functions"), "UART1_TX/NOT_IN_CATALOGUE/UART1_RX");
  EXPECT_EQ(t.get_property("C3", "to"), "NOT_IN_CATALOGUE");
  EXPECT_EQ(t.get_fun_ip("UART1_TX"), std::nullopt);
  EXPECT_EQ(t.get_fun_reg_field_value("UART1_TX"), std::nullopt);
  EXPECT_EQ(t.get_fun_with_val("UART1_TX"), std::nullopt);
}

TEST_F(PinPanelDSTest, EmptyCatalogueOrNonObjectChipGivesEmptyTable) {
  // A catalogue object that yields no functions is not the same as a null one: with nullptr this
  // pin would be listed, here its only function is unusable and the row goes.
  const Json all_empty = Json::parse(R"({"pin": {"A1": {"name": "S", "type": 0}},
                                         "ip": {"x": {"map": {"S": ["A1", "G", "I", "1", "R", ""]}}}})");
  EXPECT_TRUE(PinPanelDS(all_empty, JsonMap{}, std::make_shared<SignalDS>(all_empty)).rows().empty());
  // A chip that is not an object gives an empty table, whereas an object lacking "pin" throws, as
  // the malformed-input test at the end shows.
  EXPECT_TRUE(PinPanelDS(Json::array(), JsonMap{}, nullptr).rows().empty());
}

TEST_F(PinPanelDSTest, AddAndDeleteRoutes) {
  PinPanelDS t(fixture::demo_chip(), route_map({"I2C1_SDA"}), signals);
  EXPECT_FALSE(t.add_route("B3", "I2C1_SDA"));   // already routed
  EXPECT_FALSE(t.add_route("ZZ9", "I2C1_SDA"));  // no such pin
  EXPECT_EQ(t.get_property("B3", "to"), "I2C1_SDA");
  EXPECT_TRUE(t.add_route("B3", "GPIO0_B3"));
  // EXTRA is not among B3's functions, so add_route does not check a route against them. It
  // refuses only an unknown pin or a route already there.
  EXPECT_TRUE(t.add_route("B3", "EXTRA"));
  EXPECT_EQ(t.get_route("B3"), (std::vector<std::string>{"I2C1_SDA", "GPIO0_B3", "EXTRA"}));
  EXPECT_TRUE(t.del_route("B3", "GPIO0_B3"));
  EXPECT_EQ(t.get_property("B3", "to"), "I2C1_SDA/EXTRA");
  EXPECT_FALSE(t.del_route("B3", "GPIO0_B3"));
  EXPECT_FALSE(t.del_route("ZZ9", "EXTRA"));
  // Removing the last route must leave an empty string and an empty list, not a list holding one
  // empty name.
  EXPECT_TRUE(t.del_route("B3", "I2C1_SDA"));
  EXPECT_TRUE(t.del_route("B3", "EXTRA"));
  EXPECT_EQ(t.get_property("B3", "to"), "");
  EXPECT_TRUE(t.get_route("B3").empty());
  EXPECT_TRUE(t.get_route("ZZ9").empty());
  // A function that merely starts like a routed one is not "among the routes".
  ASSERT_TRUE(t.add_route("B3", "I2C1_SDA_X"));
  EXPECT_FALSE(t.del_route("B3", "I2C1_SDA"));
  EXPECT_TRUE(t.add_route("B3", "I2C1_SDA"));
}

TEST_F(PinPanelDSTest, RoutedAndCollisionFilters) {
  PinPanelDS t(fixture::demo_chip(), route_map({"I2C1_SDA", "UART1_TX", "UART1_RX"}), signals);
  t.add_filter("routed");
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"B3", "A10"}));
  t.add_filter("collision");
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"A10"}));
  // A collision needs two or more routes, so only A10 qualifies, and dropping "routed" changes
  // nothing because such a pin is routed anyway.
  t.del_filter("routed");
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"A10"}));
  EXPECT_EQ(t.filters(), (std::vector<std::string>{"collision"}));
  // Adding a criterion twice keeps one entry, and filters() reports them in the order they were
  // added.
  t.add_filter("collision");
  t.add_filter("anything");  // no effect on rows
  EXPECT_EQ(t.filters(), (std::vector<std::string>{"collision", "anything"}));
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"A10"}));
  t.clear_filter();
  EXPECT_EQ(t.rows().size(), 4u);
}

// shows() answers for one pin what rows() decides for all of them, in every filter state, and
// filtering() tells whether anything is filtered at all.
TEST_F(PinPanelDSTest, ShowsAgreesWithRowsInEveryFilterState) {
  PinPanelDS t(fixture::demo_chip(), route_map({"I2C1_SDA", "UART1_TX", "UART1_RX"}), signals);
  struct State {
    std::vector<const char*> filters;
    const char* text;
    bool filtering;
  };
  // An unknown criterion alone does not count as filtering, but text does even when it matches no
  // pin. In the "routed" with "B" state, A10 is routed but has no B in its id or gpio, so criteria
  // and text must both hold.
  const State states[] = {
      {{}, "", false},
      {{"anything"}, "", false},
      {{"routed"}, "", true},
      {{"collision"}, "", true},
      {{"routed", "collision"}, "", true},
      {{}, "gpio0", true},
      {{}, "a1", true},
      {{"routed"}, "B", true},
      {{}, "nothing matches", true},
  };
  // One table serves all the states, so criteria and text are both set again each time round.
  for (const State& st : states) {
    t.clear_filter();
    for (const char* f : st.filters) t.add_filter(f);
    t.set_filter_text(st.text);
    SCOPED_TRACE(std::string(st.text) + " with " + std::to_string(st.filters.size()) + " criteria");
    EXPECT_EQ(t.filtering(), st.filtering);
    std::vector<std::string> shown;
    // data() walks the rows before filtering, and with no sort key set rows() keeps that same
    // order, so the two lists can be compared directly.
    for (const auto& [pin, row] : t.data())
      if (t.shows(pin)) shown.push_back(pin);
    EXPECT_EQ(shown, pins(t.rows()));
  }
  EXPECT_FALSE(t.shows("C1"));  // a pin that is no row is never shown
  // The last state left text that matches nothing, so it is reset here to show that C1 stays
  // hidden even with no filter, while B3 appears.
  t.clear_filter();
  t.set_filter_text("");
  EXPECT_FALSE(t.shows("C1"));
  EXPECT_TRUE(t.shows("B3"));
}

TEST(PinPanelDSFilter, FilterTextIsCaseInsensitiveAndLiteral) {
  PinPanelDS t(sort_chip(), JsonMap{}, nullptr);
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // gpio values: B1 GPIO1B, A2 gpioA1a, A10 GPIO0c, C7 "", a3 GPIO1B.
  const Case cases[] = {
      {"a1", {"A2", "A10"}},  // gpioA1a, and the pin A10
      {"GPIO1", {"B1", "a3"}},
      {"(", {}},  // only in a function name, which the filter does not search
      {".", {}},
      {"1.", {}},
      {"", {"B1", "A2", "A10", "C7", "a3"}},
      {"c7", {"C7"}},
  };
  // Each text replaces the one before. As a regex "1." would match A10 or GPIO1B, but as literal
  // text it finds nothing.
  for (const auto& c : cases) {
    t.set_filter_text(c.text);
    EXPECT_EQ(pins(t.rows()), c.expected) << c.text;
  }
  // A regex would let "." match anything; literal text must match only a real ".".
  PinPanelDS dotted(Json::parse(R"({"pin": {"P.1": {"name": "F", "type": 0}, "PX1": {"name": "G", "type": 0},
                                              "P(2": {"name": "H", "type": 0}}})"),
                    JsonMap{}, nullptr);
  dotted.set_filter_text("p.");
  EXPECT_EQ(pins(dotted.rows()), (std::vector<std::string>{"P.1"}));
  dotted.set_filter_text("(");
  EXPECT_EQ(pins(dotted.rows()), (std::vector<std::string>{"P(2"}));
}

TEST(PinPanelDSSort, SortsByCharacterCodeStablyWithKeysInOrder) {
  PinPanelDS t(sort_chip(), JsonMap{}, nullptr);
  t.add_sort("pin");
  // Ids compare character by character and not as numbers, so A10 comes before A2 because '1' is
  // less than '2'.
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"A10", "A2", "B1", "C7", "a3"}));  // upper before lower
  t.del_sort("pin");
  t.add_sort("gpio");
  // "" < GPIO0c < GPIO1B (B1, a3 tie: table order) < gpioA1a
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"C7", "A10", "B1", "a3", "A2"}));
  // The second key decides only ties on the first: B1 sorts before a3 by id as well, so the order
  // here does not change.
  t.add_sort("pin");
  t.add_sort("gpio");  // already listed: ignored
  EXPECT_EQ(t.sort_keys(), (std::vector<std::string>{"gpio", "pin"}));
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"C7", "A10", "B1", "a3", "A2"}));
  t.del_sort("gpio");
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"A10", "A2", "B1", "C7", "a3"}));
  // With no keys left the file order returns, so sorting must not reorder the stored table.
  t.del_sort("pin");
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"B1", "A2", "A10", "C7", "a3"}));
}

TEST(PinPanelDSSort, TiesOnTheFirstKeyAreBrokenByTheSecond) {
  // Same gpio on three pins listed out of pin order: the pin key must order them.
  PinPanelDS t(Json::parse(R"({"pin": {"Z9": {"name": "GPIO_X", "type": 0}, "M1": {"name": "GPIO_X", "type": 0},
                                        "B2": {"name": "GPIO_A", "type": 0}, "D4": {"name": "GPIO_X", "type": 0}}})"),
               JsonMap{}, nullptr);
  t.add_sort("gpio");
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"B2", "Z9", "M1", "D4"}));  // equal gpio: table order
  t.add_sort("pin");
  EXPECT_EQ(pins(t.rows()), (std::vector<std::string>{"B2", "D4", "M1", "Z9"}));
}

TEST_F(PinPanelDSTest, RowsAreACopyTakenAtTheStart) {
  PinPanelDS t(fixture::demo_chip(), JsonMap{}, signals);
  auto rows = t.rows();
  ASSERT_TRUE(t.add_route("B3", "I2C1_SDA"));
  // Row 0 is B3, the first listed pin. The rows taken earlier keep their empty `to`, and only a
  // new call to rows() shows the added route.
  EXPECT_EQ(rows[0].second.to, "");
  EXPECT_EQ(t.rows()[0].second.to, "I2C1_SDA");
}

TEST_F(PinPanelDSTest, SecondaryOperations) {
  PinPanelDS t(fixture::demo_chip(), route_map({"I2C1_SDA", "UART1_TX"}), signals);
  // This returns the function name as written, while the "gpio" property of the same pin is
  // gpio7a.
  EXPECT_EQ(t.get_pin_gpio("A2"), "gpio_7_a");  // underscores kept
  EXPECT_EQ(t.get_pin_gpio("A10"), std::nullopt);
  EXPECT_EQ(t.get_pin_gpio("ZZ9"), std::nullopt);
  EXPECT_EQ(t.get_fun_with_val("UART1_TX"), "UART1_TX(2)");
  EXPECT_EQ(t.get_fun_with_val("NOT_IN_CATALOGUE"), std::nullopt);
  EXPECT_EQ(t.get_pin_functions_with_val("A2"), (std::vector<std::string>{"PWM0(1)", "gpio_7_a(0)", "GPIO_8(3)"}));
  EXPECT_EQ(t.get_pin_functions_with_val("ZZ9"), std::nullopt);
  EXPECT_EQ(t.get_pin_index("B3"), 0);
  // The index counts table rows and not pins in the chip file: C1, C2 and C3 are left out, so D1
  // is 3. A pin without a row gives -1.
  EXPECT_EQ(t.get_pin_index("D1"), 3);
  EXPECT_EQ(t.get_pin_index("C1"), -1);
  EXPECT_EQ(t.get_fun_ip("SHARED_SIG"), "uart1");
  EXPECT_EQ(t.get_fun_reg_field_value("PWM0"), (RegFieldValue{"GRF_A", "a2_sel", 1}));

  // A missing pin, a missing value or an unknown pin makes the call do nothing, and A2 keeps its
  // empty `to`.
  t.set_property("A2", std::nullopt);
  t.set_property(std::nullopt, std::string("X"));
  t.set_property(std::string("ZZ9"), std::string("X"));
  EXPECT_EQ(t.get_property("A2", "to"), "");
  // The text replaces the whole route list, and get_route splits it at each slash.
  t.set_property(std::string("A2"), std::string("PWM0/GPIO_8"));
  EXPECT_EQ(t.get_route("A2"), (std::vector<std::string>{"PWM0", "GPIO_8"}));
  t.clear_route();
  for (const auto& [pin, row] : t.rows()) EXPECT_EQ(row.to, "") << pin;
}

// Undoes the "(value)" suffix that get_fun_with_val adds. Only one group is cut, and only if it
// ends the text, holds nothing but digits and has a name before it: "X(1)(2)" loses just "(2)",
// and "(3)" stays whole.
TEST(PinPanelDSCut, CutFunWithVal) {
  const std::pair<const char*, const char*> cases[] = {
      {"X(1)(2)", "X(1)"}, {"X(a)", "X(a)"},   {"(3)", "(3)"}, {"UART1_TX(13)", "UART1_TX"}, {"X()", "X()"},
      {"X(1", "X(1"},      {"X(1)a", "X(1)a"}, {"", ""},       {"X(-1)", "X(-1)"},           {"ab(0)", "ab"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PinPanelDS::cut_fun_with_val(in), out) << in;
}

TEST(PinPanelDSMalformed, PinWithoutTypeOrNameNamesThePin) {
  // Each pair holds a broken chip and the text its error must contain: the pin id when one pin's
  // entry is bad, or the quoted key when the pin section is absent.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"pin": {"A7": {"name": "X"}}})", "A7"},
      {R"({"pin": {"A7": {"type": 0}}})", "A7"},
      {R"({"pin": {"A7": {"type": "0", "name": "X"}}})", "A7"},
      {R"({"pin": {"A7": {"type": 0, "name": 3}}})", "A7"},
      {R"({"pin": {"A7": 1}})", "A7"},
      {R"({"chip": "X"})", "\"pin\""},
  };
  for (const auto& [json, where] : cases) {
    try {
      PinPanelDS t(Json::parse(json), JsonMap{}, nullptr);
      // Reached only if the constructor did not throw. An exception of another type is not caught
      // here, so it fails the test too.
      ADD_FAILURE() << "no error for " << json;
    } catch (const ChipDataError& e) {
      EXPECT_THAT(e.what(), HasSubstr(where)) << json;
    }
  }
}

// A pin's "type" or "name" given twice in the text counts with its last value, as in the description's
// JSON value.
TEST(PinPanelDSMalformed, APinsRepeatedMembersCountWithTheirLastValue) {
  const std::string text = R"({"pin": {
      "A1": {"type": 1, "name": "X", "type": 4, "name": "GPIO0_A1/UART0_TX"},
      "A2": {"type": 0, "name": 7, "name": "GPIO0_A2", "type": 2},
      "A3": {"name": 7, "type": 0, "name": "GPIO0_A3"}}})";
  const PinPanelDS t(JsonDocument(text), JsonMap{}, nullptr);
  ASSERT_EQ(t.data().size(), 2u);
  EXPECT_EQ(t.data().at(0).first, "A1");
  EXPECT_EQ(t.data().at(0).second.functions, "GPIO0_A1/UART0_TX");
  EXPECT_EQ(t.data().at(1).first, "A3");
  EXPECT_EQ(t.data().at(1).second.functions, "GPIO0_A3");
}

// The check made where the table is not built agrees with the table: a repeated pin counts with its last
// value, and the error names the first pin in the table's order that cannot be read.
TEST(PinPanelDSMalformed, TheCheckWithoutTheTableReadsRepeatedPinsAsTheTableDoes) {
  const struct {
    const char* json;
    const char* error;  // null: no error
  } cases[] = {
      {R"({"pin": {"A1": {"type": 0, "name": "X"}, "A2": {"type": 4, "name": "Y"}}})", nullptr},
      {R"({"pin": {"A1": {}, "A2": {"type": 0, "name": "Y"}, "A1": {"type": 0, "name": "X"}}})", nullptr},
      {R"({"pin": {"A1": {"type": 0, "name": "X"}, "A1": {"name": "X"}}})", "\"A1\" has no integer"},
      // A1's last value is read at A1's first place, before B2.
      {R"({"pin": {"A1": {"type": 0, "name": "X"}, "B2": 1, "A1": {"type": 0}}})", "\"A1\" has no \"name\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const JsonDocument chip{std::string(c.json)};
    std::string table_error, check_error;
    try {
      PinPanelDS t(chip, JsonMap{}, nullptr);
    } catch (const ChipDataError& e) {
      table_error = e.what();
    }
    try {
      check_pin_list(chip);
    } catch (const ChipDataError& e) {
      check_error = e.what();
    }
    EXPECT_EQ(check_error, table_error);
    if (c.error)
      EXPECT_THAT(check_error, HasSubstr(c.error));
    else
      EXPECT_EQ(check_error, "");
  }
}

// The functions column is the usable parts of a pin's names joined by '/': an empty part is no function.
TEST(PinPanelDSFunctions, EmptyPartsOfTheNamesAreLeftOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"GPIO0_A1/UART0_TX", "GPIO0_A1/UART0_TX"},
      {"/GPIO0_A1//UART0_TX/", "GPIO0_A1/UART0_TX"},
      {"GPIO0_A1//", "GPIO0_A1"},
      {"//UART0_TX", "UART0_TX"},
  };
  for (const auto& [names, functions] : cases) {
    const Json chip{{"pin", {{"A1", {{"type", 0}, {"name", names}}}}}};
    const PinPanelDS t(chip, JsonMap{}, nullptr);
    ASSERT_EQ(t.data().size(), 1u) << names;
    EXPECT_EQ(t.data().at(0).second.functions, functions) << names;
  }
}

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "ppr/check/rules.h"
#include "ppr/model/chip_error.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/signal_catalogue.h"
#include "ppr/store/file_util.h"
#include "ppr/store/json_document.h"

using namespace ppr;
using ::testing::HasSubstr;

namespace {

std::vector<std::string> names(const SignalDS& s) {
  std::vector<std::string> out;
  for (const auto& [name, row] : s) out.emplace_back(name);
  return out;
}

}  // namespace

TEST(SignalDS, BuildsInFileOrderSkippingEmptyFieldsAndLaterIpWins) {
  const SignalDS s(fixture::demo_chip());
  // spi9's only signal has an empty field; SHARED_SIG keeps i2c1's place but holds uart1's entry.
  EXPECT_EQ(names(s), (std::vector<std::string>{"I2C1_SDA", "GPIO0_B3", "SHARED_SIG", "I2C1_SCL", "UART1_TX",
                                                "UART1_RX", "PWM0", "gpio_7_a", "GPIO_8", "GPIO1_A1"}));
  EXPECT_FALSE(s.contains("SPI9_CLK"));
  // The later row replaces all columns at once; a mix of i2c1's pin with uart1's register would be
  // wrong. Only the position in the order stays from the first row.
  EXPECT_EQ(s.get_property("SHARED_SIG", "ip"), "uart1");
  EXPECT_EQ(s.get_property("SHARED_SIG", "pin"), "D1");
  EXPECT_EQ(s.get_property("SHARED_SIG", "io"), "I");
  EXPECT_EQ(s.get_fun_reg_field_value("SHARED_SIG"), (RegFieldValue{"GRF_D", "d1_sel", 5}));
}

TEST(SignalDS, ColumnsAndFunctionValues) {
  const SignalDS s(fixture::demo_chip());
  const std::pair<const char*, const char*> columns[] = {
      {"ip", "uart1"},  {"pin", "A10"},       {"gpio", "GPIO2A1"}, {"io", "O"}, {"off_width_val", "4,4,2"},
      {"reg", "GRF_A"}, {"field", "a10_sel"},
  };
  // The off_width_val column gives the raw text "4,4,2"; the parsed number comes only from
  // get_fun_reg_field_value.
  for (const auto& [col, text] : columns) EXPECT_EQ(s.get_property("UART1_TX", col), text) << col;
  EXPECT_EQ(s.get_property("UART1_TX", "nonsense"), std::nullopt);
  EXPECT_EQ(s.get_property("NO_SUCH", "ip"), std::nullopt);
  EXPECT_EQ(s.get_fun_reg_field_value("NO_SUCH"), std::nullopt);
  // "4,4,2" -> 2, "7" -> 7.
  EXPECT_EQ(s.get_fun_reg_field_value("UART1_TX")->value, 2);
  EXPECT_EQ(s.get_fun_reg_field_value("I2C1_SCL")->value, 7);
}

TEST(SignalDS, ParseFunctionValue) {
  // Only the part after the last comma counts, so "a,b,0" is accepted and gives 0. It is read as
  // decimal even with a leading zero: ",,010" gives 10, not 8.
  const std::pair<const char*, int> good[] = {{"4,4,2", 2}, {"7", 7}, {"0,4,13", 13}, {"a,b,0", 0}, {",,010", 10}};
  for (const auto& [text, v] : good) EXPECT_EQ(SignalDS::parse_function_value(text), v) << text;
  // The last part must be digits and nothing else: empty, a space, a sign or a trailing letter is
  // refused, and so is a number too large for an int.
  for (const char* bad : {"4,4,x", "4,4,", "", "4,4, 2", "4,4,-1", "4,4,2a", "99999999999"})
    EXPECT_THROW(SignalDS::parse_function_value(bad), ChipDataError) << bad;
}

TEST(SignalDS, FieldFunctionsInRowOrder) {
  const SignalDS s(fixture::demo_chip());
  // The order is that of the rows, not of the values, hence 1, 0, 3.
  EXPECT_EQ(s.get_field_functions("a2_sel"),
            (std::vector<std::pair<std::string, int>>{{"PWM0", 1}, {"gpio_7_a", 0}, {"GPIO_8", 3}}));
  // SHARED_SIG moved to d1_sel when uart1 took it over.
  EXPECT_EQ(s.get_field_functions("b3_sel"),
            (std::vector<std::pair<std::string, int>>{{"I2C1_SDA", 2}, {"GPIO0_B3", 0}}));
  EXPECT_TRUE(s.get_field_functions("no_field").empty());
  // Rows with an empty field are not stored, so the empty name finds no group of signals.
  EXPECT_TRUE(s.get_field_functions("").empty());
}

TEST(SignalDS, NotAnObjectOrAllFieldsEmptyGivesEmptyCatalogue) {
  // A description that is not an object counts as having no signals, whereas an object without a
  // usable "ip" is an error, as the malformed cases show.
  EXPECT_EQ(SignalDS(Json::array()).size(), 0u);
  EXPECT_EQ(SignalDS(Json("CV")).size(), 0u);
  const Json all_empty = Json::parse(R"({"ip": {"x": {"map": {"S": ["A1", "GPIO0A1", "I", "1", "R", ""]}}}})");
  EXPECT_EQ(SignalDS(all_empty).size(), 0u);
}

TEST(SignalDS, MalformedDescriptionNamesWhatAndWhere) {
  struct Case {
    const char* json;
    std::vector<std::string> message_parts;
  };
  // The cases go from the outside in: the "ip" object, an IP, its "map", a row, then the value. A
  // row must be six strings, so five strings fail, and so does a number in the place of the value.
  const Case cases[] = {
      {R"({"chip": "X"})", {"\"ip\""}},
      {R"({"ip": []})", {"\"ip\""}},
      {R"({"ip": {"uart3": {"signal": []}}})", {"uart3", "\"map\""}},
      {R"({"ip": {"uart3": 5}})", {"uart3"}},
      {R"({"ip": {"uart3": {"map": {"UART3_TX": ["A1", "G", "O", "1", "R"]}}}})", {"uart3", "UART3_TX", "six"}},
      {R"({"ip": {"uart3": {"map": {"UART3_TX": ["A1", "G", "O", 1, "R", "f"]}}}})", {"uart3", "UART3_TX", "six"}},
      {R"({"ip": {"uart3": {"map": {"UART3_TX": "A1"}}}})", {"uart3", "UART3_TX"}},
      {R"({"ip": {"uart3": {"map": {"UART3_TX": ["A1", "G", "O", "0,4,x", "R", "f"]}}}})",
       {"uart3", "UART3_TX", "\"x\"", "decimal"}},
  };
  for (const auto& c : cases) {
    // The message itself is examined, so the exception is caught by hand; reaching the line after
    // the constructor means that nothing was thrown.
    try {
      SignalDS s(Json::parse(c.json));
      ADD_FAILURE() << "no error for " << c.json;
    } catch (const ChipDataError& e) {
      for (const auto& part : c.message_parts) EXPECT_THAT(e.what(), HasSubstr(part)) << c.json;
    }
  }
}

TEST(SignalDS, UnusableRowIsNotCheckedForItsValue) {
  // The value of a signal without a field is never read, so it cannot fail the build.
  const Json chip = Json::parse(R"({"ip": {"x": {"map": {"S": ["A1", "G", "I", "junk", "R", ""]}}}})");
  // The empty field is noticed before the value is parsed, so "junk" passes here. The braces
  // matter: with parentheses this statement would declare a new variable named chip instead of
  // building from the one above.
  EXPECT_NO_THROW(SignalDS{chip});
}

TEST(PowerDS, PmuioWinsOverVccioAndLaterDomainWinsWithinGroup) {
  const Json chip = fixture::demo_chip();
  // The lists vccio_key and pmuio_key name the domains, and each domain is an object under its own
  // name beside them. Domains in neither list are ignored.
  const PowerDS p(chip["power_domain"]);
  EXPECT_EQ(p.get_power_io("GPIO0B3"), "pmuio1");  // vccio1 and pmuio1
  EXPECT_EQ(p.get_power_io("GPIO7A0"), "vccio2");  // vccio1 then vccio2
  EXPECT_EQ(p.get_power_io("GPIO2A1"), "vccio1");
  EXPECT_EQ(p.get_power_io("GPIO3C3"), std::nullopt);  // only in a domain of another key list
  EXPECT_FALSE(p.contains("GPIO3C3"));
  EXPECT_TRUE(p.contains("GPIO2A1"));
  // A pin listed in several domains counts once, which leaves GPIO0B3, GPIO7A0 and GPIO2A1.
  EXPECT_EQ(p.size(), 3u);
}

TEST(PowerDS, NotAnObjectGivesEmptyMap) {
  EXPECT_EQ(PowerDS(Json::array()).size(), 0u);
  EXPECT_EQ(PowerDS(Json()).size(), 0u);
}

TEST(PowerDS, MalformedDomainsNameTheDomain) {
  struct Case {
    const char* json;
    std::vector<std::string> message_parts;
  };
  // Every listed domain must exist as an object with a "gpio" array; a single gpio given as text
  // is refused. When the list itself has the wrong type, no domain is known yet, so the message
  // names the list's key.
  const Case cases[] = {
      {R"({"vccio_key": ["vccio9"], "pmuio_key": []})", {"vccio9", "object"}},
      {R"({"vccio_key": ["vccio9"], "pmuio_key": [], "vccio9": "x"})", {"vccio9", "object"}},
      {R"({"vccio_key": [], "pmuio_key": ["pmuio2"], "pmuio2": {"default": "1.8V"}})", {"pmuio2", "\"gpio\""}},
      {R"({"vccio_key": [], "pmuio_key": ["pmuio2"], "pmuio2": {"gpio": "GPIO0A1"}})", {"pmuio2", "\"gpio\""}},
      {R"({"vccio_key": "vccio1", "pmuio_key": []})", {"vccio_key"}},
  };
  for (const auto& c : cases) {
    try {
      PowerDS p(Json::parse(c.json));
      ADD_FAILURE() << "no error for " << c.json;
    } catch (const ChipDataError& e) {
      for (const auto& part : c.message_parts) EXPECT_THAT(e.what(), HasSubstr(part)) << c.json;
    }
  }
}

// The tables are read from the parsed text, where a repeated key is still there twice. They must hold
// what the program's JSON value holds: the key once, at its first place, with its last value.
TEST(SignalDS, RepeatedKeysInTheTextCountOnceWithTheirLastValue) {
  const std::string text = R"({"ip": {
      "uart1": {"map": {"U_TX": ["A1", "GPIO0A1", "O", "1", "R", "a1_sel"],
                        "U_OLD": ["A2", "GPIO0A2", "I", "1", "R", "a2_sel"]},
                "mode": ["M0", "M1"]},
      "spi0":  {"map": {"S_CLK": ["B1", "GPIO0B1", "O", "2", "R", "b1_sel"],
                        "S_CLK": ["B2", "GPIO0B2", "O", "3", "R", "b2_sel"],
                        "S_GONE": ["B3", "GPIO0B3", "O", "1", "R", "b3_sel"],
                        "S_GONE": ["B3", "GPIO0B3", "O", "1", "R", ""]}},
      "uart1": {"map": {"U_TX": ["C1", "GPIO0C1", "O", "4", "R", "c1_sel"]}, "mode": "none"}}})";
  const auto doc = std::make_shared<const JsonDocument>(text);
  const SignalDS s(doc);
  // uart1 keeps its first place but only its second map; S_CLK takes its second entry; S_GONE's last
  // entry has no mux field, so it is not usable.
  EXPECT_EQ(names(s), (std::vector<std::string>{"U_TX", "S_CLK"}));
  EXPECT_EQ(s.get_property("U_TX", "pin"), "C1");
  EXPECT_EQ(s.get_property("S_CLK", "pin"), "B2");
  EXPECT_EQ(names(SignalDS(parse_json(text))), names(s));
  // The modes come from the last uart1 too, which has none.
  EXPECT_EQ(IpModes(*doc).modes("uart1"), nullptr);
}

// The same for a map of any size (a small one is searched, a large one indexed): a repeated signal's
// earlier entries are never read, not even when they are malformed, and its last entry alone decides
// whether it is usable.
TEST(SignalDS, RepeatedSignalsOfAMapOfAnySizeCountWithTheirLastEntry) {
  for (const int filler : {0, 10, 100}) {
    std::string map = R"("S_KEEP": ["A1", "GPIO0A1", "O", "1", "R", "a1_sel"],
                         "S_BAD": "not an entry",
                         "S_GONE": ["A3", "GPIO0A3", "O", "1", "R", "a3_sel"],)";
    for (int i = 0; i < filler; ++i)
      map += "\"F" + std::to_string(i) + "\": [\"F" + std::to_string(i) + "\", \"G\", \"O\", \"1\", \"R\", \"f\"],";
    map += R"("S_KEEP": ["A2", "GPIO0A2", "O", "2", "R", "a2_sel"],
              "S_BAD": ["A4", "GPIO0A4", "O", "4", "R", "a4_sel"],
              "S_GONE": ["A3", "GPIO0A3", "O", "1", "R", ""])";
    const std::string text = R"({"ip": {"x": {"map": {)" + map + "}}}}";
    const SignalDS s(std::make_shared<const JsonDocument>(text));
    const std::vector<std::string> all = names(s);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(filler) + 2) << filler;
    EXPECT_EQ(all[0], "S_KEEP") << filler;
    EXPECT_EQ(all[1], "S_BAD") << filler;
    EXPECT_FALSE(s.contains("S_GONE")) << filler;
    EXPECT_EQ(s.get_property("S_KEEP", "pin"), "A2") << filler;
    EXPECT_EQ(s.get_fun_reg_field_value("S_BAD")->value, 4) << filler;
    EXPECT_EQ(names(SignalDS(parse_json(text))), all) << filler;
  }
}

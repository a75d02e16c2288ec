/*
 * Checks the test for a well-formed chip description and the lookup of a GPIO's reset label. Both
 * are driven with JSON parsed from literals. The first part starts from a description that passes
 * and spoils one member at a time; the second reads a set of GPIO names through one pull table.
 */
#include <gtest/gtest.h>

#include <string>

#include "ppr/model/chip_description.h"
#include "ppr/model/chip_error.h"

using namespace ppr;

TEST(ChipDescription, EveryMemberThatTheViewsReadIsRequired) {
  const fs::path file = "/data/chip.json";
  const Json full = Json::parse(R"({"chip": "C", "pin": {}, "ip": {}, "power_domain": {}, "pull": {},
                                    "drive_strength": {}, "slew": {}, "schmitt": {}})");
  // Empty objects are enough to pass. This baseline has to hold, or the failures below could not
  // be put down to the one spoiled member.
  EXPECT_NO_THROW(check_chip_description(full, file));

  for (const char* member : {"pin", "ip", "power_domain", "pull", "drive_strength", "slew", "schmitt"}) {
    SCOPED_TRACE(member);
    Json lacking = full;
    lacking.erase(member);
    Json wrong = full;
    wrong[member] = Json::array();
    // The pairs hold references, so both copies have to stay alive until the inner loop ends.
    for (const auto& [chip, says] : {std::pair<const Json&, const char*>{lacking, "lacks the member"},
                                     std::pair<const Json&, const char*>{wrong, "is not an object"}}) {
      try {
        check_chip_description(chip, file);
        ADD_FAILURE() << "accepted";
      } catch (const ChipDataError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(file.string()), std::string::npos) << what;
        // The quotes are part of the search, so the bare word elsewhere in the message does not
        // count.
        EXPECT_NE(what.find(std::string("\"") + member + "\""), std::string::npos) << what;
        EXPECT_NE(what.find(says), std::string::npos) << what;
      }
    }
  }
  // A root that is not an object must give the same error type as a missing member.
  EXPECT_THROW(check_chip_description(Json::array(), file), ChipDataError);
}

TEST(ChipDescription, GpioResetLabelReadsTheCodeThroughKeyValue) {
  const ppr::Json pull = ppr::Json::parse(R"({
    "key_value": {"0": "none", "1": "pull-up", "2": "pull-down"},
    "gpio0a1": 2, "gpio0a2": "1", "gpio0a3": 7, "gpio0a4": [1], "gpio0a5": 1.5
  })");
  struct Case {
    const char* gpio;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {"GPIO0A1", "pull-down"},                           // the catalogue's upper-case name, the table's lower-case key
      {"gpio0a1", "pull-down"},  {"GPIO0A2", "pull-up"},  // a code written as text
      {"GPIO0A3", std::nullopt},                          // a code without a label
      {"GPIO0A4", std::nullopt},                          // codes of the wrong type
      {"GPIO0A5", std::nullopt}, {"GPIO9Z9", std::nullopt},  // a GPIO the table lacks
      {"", std::nullopt},
  };
  // GPIO0A1 finds gpio0a1 with code 2, and key_value turns "2" into pull-down.
  for (const Case& c : cases) EXPECT_EQ(ppr::gpio_reset_label(&pull, c.gpio), c.label) << c.gpio;
  EXPECT_EQ(ppr::gpio_reset_label(nullptr, "GPIO0A1"), std::nullopt);
  // The code 2 is found here, but there is no key_value to translate it.
  const ppr::Json no_labels = ppr::Json::parse(R"({"gpio0a1": 2})");
  EXPECT_EQ(ppr::gpio_reset_label(&no_labels, "GPIO0A1"), std::nullopt);
  const ppr::Json not_object = ppr::Json::array();
  EXPECT_EQ(ppr::gpio_reset_label(&not_object, "GPIO0A1"), std::nullopt);
}

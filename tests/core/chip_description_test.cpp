#include <gtest/gtest.h>

#include <string>

#include "ppr/chip_description.h"
#include "ppr/chip_error.h"

using namespace ppr;

TEST(ChipDescription, EveryMemberThatTheViewsReadIsRequired) {
  const fs::path file = "/data/chip.json";
  const Json full = Json::parse(R"({"chip": "C", "pin": {}, "ip": {}, "power_domain": {}, "pull": {},
                                    "drive_strength": {}, "slew": {}, "schmitt": {}})");
  EXPECT_NO_THROW(check_chip_description(full, file));

  for (const char* member : {"pin", "ip", "power_domain", "pull", "drive_strength", "slew", "schmitt"}) {
    SCOPED_TRACE(member);
    Json lacking = full;
    lacking.erase(member);
    Json wrong = full;
    wrong[member] = Json::array();
    for (const auto& [chip, says] : {std::pair<const Json&, const char*>{lacking, "lacks the member"},
                                     std::pair<const Json&, const char*>{wrong, "is not an object"}}) {
      try {
        check_chip_description(chip, file);
        ADD_FAILURE() << "accepted";
      } catch (const ChipDataError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(file.string()), std::string::npos) << what;
        EXPECT_NE(what.find(std::string("\"") + member + "\""), std::string::npos) << what;
        EXPECT_NE(what.find(says), std::string::npos) << what;
      }
    }
  }
  EXPECT_THROW(check_chip_description(Json::array(), file), ChipDataError);
}

// Exported include files must be accepted by the real preprocessor and device-tree compiler.
#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "dtc_fixture.h"
#include "ppr/export/dts_export.h"
#include "ppr/store/file_util.h"
#include "ppr/model/domain_map.h"
#include "ppr/export/power_export.h"
#include "ppr/model/ppr.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"

using namespace ppr;

namespace {

// Chip descriptions and board templates lie side by side here, so a template's chip is read from
// the file named after its Chip() plus ".json".
const fs::path kData = fs::path(MUXSMITH_SOURCE_DIR) / "data";

// Returns void because gtest's ASSERT macros leave the function with a plain return; the name of
// the first tool not found comes back through `missing`.
void require_tools() {
  std::string missing;
  ASSERT_TRUE(dtc_fixture::tools_present(&missing))
      << missing << " is not installed (tools/install_deps.sh installs cpp and device-tree-compiler)";
}

// Every `pcfg_` label that the fixture's pin-configuration include defines.
std::set<std::string> fixture_labels() {
  const std::string text = read_file(dtc_fixture::kDtsFixtures / "include" / "corvane-pinconf.dtsi");
  std::set<std::string> labels;
  // The tab in the search text matches indented definitions and passes over references such as
  // "&pcfg_input". From "\tpcfg_pull_up:" the tab and the five characters of "pcfg_" are dropped,
  // which leaves "pull_up", the form that config_suffix() is compared in below.
  for (std::size_t pos = 0; (pos = text.find("\tpcfg_", pos)) != std::string::npos;) {
    const std::size_t colon = text.find(':', pos);
    labels.insert(text.substr(pos + 1 + 5, colon - pos - 1 - 5));
    pos = colon;
  }
  return labels;
}

}  // namespace

TEST(DtcExport, DemoBoardTemplatesCompile) {
  require_tools();
  const auto projects = list_files(kData, ".ppr");
  ASSERT_GE(projects.size(), 2u) << "demo board templates missing in " << kData;
  for (const auto& path : projects) {
    SCOPED_TRACE(path.string());
    PPR project = PPR::create_from_file(path);
    const Json chip = read_json_file(kData / (project.Chip() + ".json"));
    auto signals = std::make_shared<const SignalDS>(chip);
    auto power = std::make_shared<const PowerDS>(chip["power_domain"]);
    const RoutePanelDS routes(&project.IORoute(), signals, power);
    const std::string pinctrl = routes.get_dts_string(project.Chip());
    ASSERT_NE(pinctrl.find("corvane,pins ="), std::string::npos);

    // The pinctrl text is compiled alone first, so a failure here cannot come from the IO-domain
    // text that joins it below.
    const auto outcome = dtc_fixture::compile_exports(pinctrl);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output;

    // The IO-domain export of the same project, compiled together with the pinctrl export.
    const std::string io_domain = io_domain_dts(power_rows(PowerDomains(chip["power_domain"]), &project.IOPower()));
    // Given a second text, compile_exports also writes a stub regulator for each supply label in
    // it; without the stubs dtc could not resolve those references.
    const auto both = dtc_fixture::compile_exports(pinctrl, io_domain);
    EXPECT_EQ(both.exit_code, 0) << both.output;
  }
}

TEST(DtcExport, EverySuffixKindCompilesAndTheFixtureHoldsExactlyThoseLabels) {
  require_tools();
  // One catalogue signal per combination of the property vocabulary (plus hand-edited spellings), for a
  // GPIO function and an alternate function.
  const char* pulls[] = {"", "none", "pull-up", "pull-down", "Pull-Up"};
  const char* strengths[] = {"",        "disable", "Disable", "level 0", "level 1",
                             "level 2", "level 3", "level 4", "level 5", "level 6"};
  const char* schmitts[] = {"", "disable", "no-schmitt", "schmitt"};
  const char* dirs[] = {"", "I", "O", "I/O", "i/o"};
  const char* levels[] = {"", "Low", "High"};
  Json map = Json::object();
  JsonMap route_map;
  std::set<std::string> produced;
  int n = 0;
  // 0 is the GPIO function, 3 the alternate one. 5 pulls, 10 strengths, 4 schmitts, 5 directions
  // and 3 levels make 3000 combinations for each, 6000 signals in all.
  for (int value : {0, 3})
    for (const char* pull : pulls)
      for (const char* strength : strengths)
        for (const char* schmitt : schmitts)
          for (const char* dir : dirs)
            for (const char* level : levels) {
              const std::string name = "SIG" + std::to_string(n);
              // For n = 57 this is bank 7, port B (5 % 4 = 1) and pin 1: "GPIO7B1". GPIO names
              // repeat every 320 signals, while signal and ball names carry n itself and stay
              // unique.
              const std::string gpio = fmt::format("GPIO{}{}{}", n % 10, "ABCD"[(n / 10) % 4], (n / 40) % 8);
              map[name] = Json::array({"P" + std::to_string(n), gpio, "", "0,4," + std::to_string(value), "R", "f"});
              route_map.put(name, Json::array({pull, strength, "", schmitt, dir, level}));
              produced.insert(SignalElem(name, pull, strength, "", schmitt, dir, level, gpio, value).config_suffix());
              ++n;
            }
  auto signals = std::make_shared<const SignalDS>(Json{{"ip", {{"allcfg", {{"map", map}}}}}});
  const RoutePanelDS routes(&route_map, signals, nullptr);

  // Equality checks both directions: a suffix the fixture does not define fails, and so does a
  // fixture label that no combination produces.
  EXPECT_EQ(produced, fixture_labels());
  const auto outcome = dtc_fixture::compile_exports(routes.get_dts_string("CVALL"));
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
}

TEST(DtcExport, CompilerRejectsAReferenceThatNamesNothing) {
  // The check is only worth something if a bad export fails: "&pcfg_" alone is what a route without a
  // direction would have produced.
  require_tools();
  const std::string bad =
      "#include <dt-bindings/pinctrl/corvane.h>\n#include \"corvane-pinconf.dtsi\"\n"
      "&pinctrl {\n\tx {\n\t\tx_pins: x-pins {\n\t\t\tcorvane,pins =\n\t\t\t\t<1 CV_PA0 0 &pcfg_>;\n\t\t};\n\t};\n};";
  // The last argument turns off keeping the folder, since a failed compile is the wanted result
  // here.
  EXPECT_NE(dtc_fixture::compile_exports(bad, {}, false).exit_code, 0);
  const std::string unknown_macro = "&pinctrl {\n\tx {\n\t\tcorvane,pins = <1 CV_PE9 0 &pcfg_input>;\n\t};\n};";
  EXPECT_NE(dtc_fixture::compile_exports(unknown_macro, {}, false).exit_code, 0);
}

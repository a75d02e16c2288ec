#include <gtest/gtest.h>

#include "ppr/export/power_export.h"

using namespace ppr;

namespace {

std::vector<std::string> gpios(int n, const char* prefix = "G") {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// "power_domain" object: the two groups, a further list key, a domain named twice, a domain object whose
// own name ends in "key" (it is no list), and a "key" member that is not an array.
Json domains_json() {
  Json pd = Json::parse(R"({
    "vccio_key": ["VCCIO1", "VCCIO2", "VCCIO1"],
    "flag_key": "not a list",
    "pmuio_key": ["PMUIO1", "monkey"],
    "extra_key": ["VCCIO2", "EXTRA"],
    "VCCIO1": {"gpio": ["GPIO0A0", "GPIO0A1"], "default": "1.8V/3.3V", "nets": ["VCCIO1_A", "VCCIO1_B"]},
    "VCCIO2": {"gpio": ["GPIO1A0"], "default": "3.3V", "nets": ["VCC2"]},
    "PMUIO1": {"gpio": ["GPIO0A1", "GPIO2A0"], "default": "1.8V", "nets": []},
    "monkey": {"gpio": ["GPIO3A0"], "default": "2.5V", "nets": ["M"]}
  })");
  return pd;
}

}  // namespace

TEST(PowerDomains, ListsOnlyArraysUnderKeyNamesEachDomainOnceAtItsFirstPlace) {
  const PowerDomains d(domains_json());
  std::vector<std::string> names;
  for (const auto& [name, dom] : d.domains()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"VCCIO1", "VCCIO2", "PMUIO1", "monkey", "EXTRA"}));
  ASSERT_NE(d.find("VCCIO1"), nullptr);
  EXPECT_EQ(d.find("VCCIO1")->nets, "VCCIO1_A|VCCIO1_B");
  EXPECT_EQ(d.find("VCCIO1")->support, "1.8V/3.3V");
  EXPECT_EQ(d.find("monkey")->gpio, (std::vector<std::string>{"GPIO3A0"}));
  // Listed without an object of its own: a row with empty texts.
  EXPECT_EQ(d.find("EXTRA")->support, "");
  EXPECT_TRUE(d.find("EXTRA")->gpio.empty());
  EXPECT_EQ(PowerDomains(Json::array()).size(), 0u);
}

// Supply and voltage come from the project's entry; the supported list always from the description,
// also where the project stored an older one (the voltage check reads the description's).
TEST(PowerRows, ProjectEntryGivesSupplyAndVoltageTheChipTheSupportedList) {
  const PowerDomains d(domains_json());
  JsonMap project;
  project.put("VCCIO2", Json::array({"3.0V/3.3V", "vcc_io2", "3.3V"}));  // a stale supported list
  project.put("PMUIO1", Json::array({"1.8V", "vcc_pmu"}));               // short entry: missing voltage reads empty
  project.put("monkey", "not an entry");                                 // ignored, the default is shown
  project.put("GONE", Json::array({"1V", "x", "1V"}));                   // in no list: no row
  const std::vector<PowerRow> rows = power_rows(d, &project);
  const std::vector<PowerRow> want{
      {"VCCIO1", "VCCIO1_A|VCCIO1_B", "1.8V/3.3V", "", ""},
      {"VCCIO2", "VCC2", "3.3V", "vcc_io2", "3.3V"},
      {"PMUIO1", "", "1.8V", "vcc_pmu", ""},
      {"monkey", "M", "2.5V", "", ""},
      {"EXTRA", "", "", "", ""},
  };
  EXPECT_EQ(rows, want);
  EXPECT_EQ(power_rows(d, nullptr)[1], (PowerRow{"VCCIO2", "VCC2", "3.3V", "", ""}));
}

TEST(GpioMapText, MemberLinesOfSix) {
  struct Case {
    int count;
    std::string members;
  };
  const Case cases[] = {
      {0, ""},
      {6, "\tG1    G2    G3    G4    G5    G6\n"},
      {7, "\tG1    G2    G3    G4    G5    G6\n\tG7\n"},
      {13, "\tG1    G2    G3    G4    G5    G6\n\tG7    G8    G9    G10    G11    G12\n\tG13\n"},
  };
  for (const Case& c : cases) {
    Json pd = {{"vccio_key", {"D1"}}, {"D1", {{"gpio", gpios(c.count)}, {"default", "V1"}, {"nets", Json::array()}}}};
    const PowerDomains d(pd);
    EXPECT_EQ(gpio_map_text({{"D1", "", "V1", "S1", "V1"}}, d), "D1\tS1\tV1\n" + c.members) << c.count;
  }
}

TEST(GpioMapText, EveryRowInRowOrderWithEmptyCells) {
  const PowerDomains d(domains_json());
  const std::vector<PowerRow> rows{{"VCCIO2", "", "", "", ""}, {"VCCIO1", "", "", "vcc1", "1.8V"}};
  EXPECT_EQ(gpio_map_text(rows, d), "VCCIO2\t\t\n\tGPIO1A0\nVCCIO1\tvcc1\t1.8V\n\tGPIO0A0    GPIO0A1\n");
}

TEST(IpMapText, IpGoesToFirstDomainInRowOrderThatListsItsGpio) {
  const Json ips = Json::parse(R"({
    "uart0": {"signal": ["UART0_TX", "UART0_RX"], "map": {"UART0_TX": ["A1", "GPIO0A1", "O", "1", "R", "f"],
                                                          "UART0_RX": ["A2", "GPIO1A0", "I", "1", "R", "f"]}},
    "nomap": {"signal": ["NOMAP_X"], "map": {"OTHER": ["A1", "GPIO0A0", "O", "1", "R", "f"]}},
    "nosig": {"signal": [], "map": {"NOSIG_X": ["A1", "GPIO0A0", "O", "1", "R", "f"]}},
    "spi0":  {"signal": ["SPI0_CLK"], "map": {"SPI0_CLK": ["B1", "GPIO0A0", "O", "1", "R", "f"]}},
    "lost":  {"signal": ["LOST_X"], "map": {"LOST_X": ["B2", "GPIO9Z9", "O", "1", "R", "f"]}},
    "pwm":   {"signal": ["PWM0"], "map": {"PWM0": ["B3", "GPIO2A0", "O", "1", "R", "f"]}}
  })");
  const std::vector<IpGpio> firsts = ip_first_gpios(ips);
  ASSERT_EQ(firsts.size(), 6u);
  EXPECT_EQ(firsts[0].gpio, std::optional<std::string>("GPIO0A1"));
  EXPECT_FALSE(firsts[1].gpio);  // first signal without a map entry
  EXPECT_FALSE(firsts[2].gpio);  // empty signal list

  const PowerDomains d(domains_json());
  // GPIO0A1 is listed by VCCIO1 and PMUIO1: the first row wins. PMUIO1 comes first here.
  const std::vector<PowerRow> rows{{"PMUIO1", "", "", "vp", "1.8V"}, {"VCCIO1", "", "", "", ""}};
  EXPECT_EQ(ip_map_text(rows, d, firsts), "PMUIO1\tvp\t1.8V\n\tuart0    pwm\nVCCIO1\t\t\n\tspi0\n");
  // A name with two rows prints its list twice.
  const std::vector<PowerRow> twice{{"VCCIO1", "", "", "", ""}, {"VCCIO1", "", "", "", ""}};
  EXPECT_EQ(ip_map_text(twice, d, firsts), "VCCIO1\t\t\n\tuart0    spi0\nVCCIO1\t\t\n\tuart0    spi0\n");
}

TEST(IoDomainDts, WorkedExampleByteForByte) {
  const std::vector<PowerRow> rows{
      {"DOMAIN_A", "", "", "Supply_X", "3.3V"}, {"DOMAIN_B", "", "", "", "1.8V"}, {"DOMAIN_C", "", "", "vcc_c", ""}};
  EXPECT_EQ(io_domain_dts(rows),
            "&pmu_io_domains {\n\tstatus = \"okay\";\n\tdomain_a-supply = <&supply_x>;\n"
            "\tdomain_c-supply = <&vcc_c>;\n};");
}

TEST(IoDomainDts, NoSupplyGivesTheFixedLinesOnly) {
  const char* fixed = "&pmu_io_domains {\n\tstatus = \"okay\";\n};";
  EXPECT_EQ(io_domain_dts({}), fixed);
  EXPECT_EQ(io_domain_dts({{"VCCIO1", "", "1.8V", "", "1.8V"}}), fixed);
}

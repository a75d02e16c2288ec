// What the auto-assign dialog offers on a chip: peripherals with modes and base signal names, voltages.
#include "ppr/solve/need_choices.h"

#include <gtest/gtest.h>

#include "ppr/store/file_util.h"

namespace {

const std::filesystem::path kData = std::filesystem::path(MUXSMITH_SOURCE_DIR) / "data";

TEST(NeedChoices, PeripheralsWithModesAndBaseNamesGpioBanksLeftOut) {
  const ppr::Json chip = ppr::read_json_file(kData / "CV7100.json");
  const ppr::SignalDS signals(chip);
  const ppr::IpModes modes(chip["ip"]);
  // The choices join two tables built from the same description: the signals and the modes of each
  // peripheral.
  const std::vector<ppr::NeedChoice> choices = ppr::need_choices(signals, modes);
  std::vector<std::string> ips;
  for (const auto& c : choices) ips.push_back(c.ip);
  for (const char* bank : {"gpio0", "gpio1", "gpio2", "gpio3"})
    EXPECT_EQ(std::find(ips.begin(), ips.end(), bank), ips.end()) << bank;
  const auto uart3 = std::find_if(choices.begin(), choices.end(), [](const auto& c) { return c.ip == "uart3"; });
  ASSERT_NE(uart3, choices.end());
  EXPECT_EQ(uart3->modes, (std::vector<std::string>{"M0", "M1", "M2"}));
  // Each base name once, though it is in three modes; the order of first appearance.
  EXPECT_EQ(uart3->bases, (std::vector<std::string>{"UART3_TX", "UART3_RX", "UART3_CTSN", "UART3_RTSN"}));
  const auto emmc = std::find_if(choices.begin(), choices.end(), [](const auto& c) { return c.ip == "emmc"; });
  ASSERT_NE(emmc, choices.end());
  // A peripheral without modes is still offered: its mode list is empty, its base names are
  // filled.
  EXPECT_TRUE(emmc->modes.empty());
  EXPECT_NE(std::find(emmc->bases.begin(), emmc->bases.end(), "EMMC_CLKOUT"), emmc->bases.end());
}

TEST(NeedChoices, VoltagesOnceEachInFirstListedSpelling) {
  // Each default is split at the slashes and compared without regard to case or spaces. Domain a
  // gives "3.3 V" and "1.8V"; in b, "1.8v" and "3.3V" are the same two voltages again and only
  // "2.5V" is new. The first spelling met is the one kept, so the result has "3.3 V" with its
  // space.
  const ppr::PowerDomains domains(ppr::Json::parse(R"({"vccio_key": ["a", "b", "c"],
      "a": {"default": "3.3 V/1.8V"}, "b": {"default": "1.8v/3.3V/2.5V"}, "c": {"default": ""}})"));
  EXPECT_EQ(ppr::supported_voltages(domains), (std::vector<std::string>{"3.3 V", "1.8V", "2.5V"}));
}

}  // namespace

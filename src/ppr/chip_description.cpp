/*
 * Tests the root's type before any member lookup, then the members in list order, and throws at
 * the first failure, so one exception names one fault.
 */
#include "ppr/chip_description.h"

#include <fmt/format.h>

#include "ppr/chip_error.h"

namespace ppr {

void check_chip_description(const Json& chip, const fs::path& file) {
  if (!chip.is_object())
    throw ChipDataError(fmt::format("{}: the chip description is not a JSON object", file.string()));
  for (const char* key : {"pin", "ip", "power_domain", "pull", "drive_strength", "slew", "schmitt"}) {
    const auto it = chip.find(key);
    if (it == chip.end())
      throw ChipDataError(fmt::format("{}: the chip description lacks the member \"{}\"", file.string(), key));
    // An empty object passes; null or an array throws.
    if (!it->is_object())
      throw ChipDataError(fmt::format("{}: the chip description's member \"{}\" is not an object", file.string(), key));
  }
}

}  // namespace ppr

// What a chip description must hold before a project can be opened or created from it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ppr/model/json_types.h"
#include "ppr/store/json_document.h"
#include "ppr/store/json_top_level.h"

namespace ppr {

namespace fs = std::filesystem;

// The tables of an open project read the pins, the IPs, the power domains and the four per-GPIO
// property tables; a description without one of them would open with empty views or labels. Throws
// ChipDataError naming `file` and the first of these members that is missing or not a JSON object.
void check_chip_description(const JsonDocument& chip, const fs::path& file);
void check_chip_description(const Json& chip, const fs::path& file);
// The same on the top level alone, as the data library's probe reads it without a document.
void check_chip_description(const JsonTopLevel& chip, const fs::path& file);

// The reset value of a GPIO in one of the description's per-GPIO property tables ("pull",
// "drive_strength", "slew", "schmitt"): the GPIO's code, looked up under "key_value". The GPIO is named
// as the signal catalogue names it ("GPIO0A1"); the table keys it in lower case. Absent when the table,
// the GPIO or its code's label is missing.
std::optional<std::string> gpio_reset_label(const Json* table, std::string_view gpio);

}  // namespace ppr

// What a chip description must hold before a project can be opened or created from it.
#pragma once

#include <filesystem>

#include "ppr/json_types.h"

namespace ppr {

namespace fs = std::filesystem;

// The tables of an open project read the pins, the IPs, the power domains and the four per-GPIO
// property tables; a description without one of them would open with empty views or labels. Throws
// ChipDataError naming `file` and the first of these members that is missing or not a JSON object.
void check_chip_description(const Json& chip, const fs::path& file);

}  // namespace ppr

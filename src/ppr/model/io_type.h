// Direction kind of a route and the direction rule: which electrical properties apply to a direction.
#pragma once

#include <string>
#include <string_view>

#include "ppr/model/route_table.h"

namespace ppr {

// The values 0..2 double as the positions of input, output and input-and-output in the direction list
// of the property dialog, so they must not change.
enum IOtype { DIR_NONE = -1, DIR_I = 0, DIR_O = 1, DIR_I_O = 2 };

// Reads a stored direction text regardless of letter case: "I", "O" and "I/O" are the three kinds;
// anything else, the empty text and "IO" without the slash included, has no direction.
IOtype IOstrTotype(std::string_view text);

// The text stored for a kind: "I", "O", "I/O", and the empty text for DIR_NONE.
std::string IOtypeToStr(IOtype kind);

// The direction rule. Pull applies to every direction; schmitt to inputs; strength, slew and level to
// outputs; nothing applies without a direction. The direction column itself always applies.
bool property_applies(IOtype kind, RouteCol column);

}  // namespace ppr

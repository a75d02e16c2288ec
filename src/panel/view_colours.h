// The shared colours of the core as toolkit colours.
#pragma once

#include <wx/colour.h>

#include "ppr/layout/view_colours.h"

namespace ui {

inline wxColour ToColour(const ppr::Rgb& c) { return wxColour(c.r, c.g, c.b); }

}  // namespace ui

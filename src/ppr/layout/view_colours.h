// Colours that several views and the exported pictures share, so a routed pin looks the same everywhere.
#pragma once

#include <cstdint>
#include <string>

namespace ppr {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb& a, const Rgb& c) { return a.r == c.r && a.g == c.g && a.b == c.b; }
  friend bool operator!=(const Rgb& a, const Rgb& c) { return !(a == c); }
};

// A routed function, and the functions of a pin that carries more than one route.
inline constexpr Rgb kRouteRgb{0, 255, 0};
inline constexpr Rgb kCollisionRgb{255, 0, 0};

// "#rrggbb".
std::string css_colour(Rgb c);
// The same written at `at`, which has room for its seven bytes; answers the end.
char* write_css_colour(char* at, Rgb c);

}  // namespace ppr

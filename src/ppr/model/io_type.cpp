/*
 * Converts direction texts to kinds and back, and decides from the kind which properties a route
 * can have. Reading ignores case while writing gives capitals, so "i/o" comes back as "I/O".
 */
#include "ppr/model/io_type.h"

#include "ppr/model/text_util.h"

namespace ppr {

IOtype IOstrTotype(std::string_view text) {
  const std::string upper = to_upper(text);
  if (upper == "I") return DIR_I;
  if (upper == "O") return DIR_O;
  if (upper == "I/O") return DIR_I_O;
  return DIR_NONE;
}

std::string IOtypeToStr(IOtype kind) {
  switch (kind) {
    case DIR_I:
      return "I";
    case DIR_O:
      return "O";
    case DIR_I_O:
      return "I/O";
    case DIR_NONE:
      break;
  }
  return {};
}

bool property_applies(IOtype kind, RouteCol column) {
  // DIR_I_O counts as both input and output; DIR_NONE is neither, which leaves it only the
  // direction column.
  const bool input = kind == DIR_I || kind == DIR_I_O;
  const bool output = kind == DIR_O || kind == DIR_I_O;
  switch (column) {
    case COL_DIR:
      return true;
    case COL_PULL:
      return kind != DIR_NONE;
    case COL_SCHMITT:
      return input;
    case COL_STRENGTH:
    case COL_SLEW:
    case COL_LEVEL:
      return output;
  }
  return false;
}

}  // namespace ppr

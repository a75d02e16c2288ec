// A project's routes as its file's parsed document holds them, before anything converted them into JSON
// values. The few readers that build tables straight from the document include this header; the rest of
// the program sees the routes through PPR::IORoute().
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include <simdjson.h>

#include "ppr/store/json_document.h"

namespace ppr {

struct StoredRoutes {
  std::shared_ptr<const JsonDocument> document;  // keeps `routes` valid
  simdjson::dom::object routes;                  // the file's "io_route" object
};

// The six texts of a route row as the document holds it, as views into it; false when the value is not
// an array of six texts.
inline bool stored_row_texts(simdjson::dom::element value, std::array<std::string_view, 6>& texts) {
  simdjson::dom::array cells;
  if (value.get_array().get(cells) || cells.size() != texts.size()) return false;
  std::size_t i = 0;
  for (const simdjson::dom::element cell : cells)
    if (cell.get_string().get(texts[i++])) return false;
  return true;
}

}  // namespace ppr

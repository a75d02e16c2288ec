// A project's routes as its file's parsed document holds them, before anything converted them into JSON
// values. The few readers that build tables straight from the document include this header; the rest of
// the program sees the routes through PPR::IORoute().
#pragma once

#include <memory>

#include <simdjson.h>

#include "ppr/store/json_document.h"

namespace ppr {

struct StoredRoutes {
  std::shared_ptr<const JsonDocument> document;  // keeps `routes` valid
  simdjson::dom::object routes;                  // the file's "io_route" object
};

}  // namespace ppr

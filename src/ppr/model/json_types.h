// JSON types shared by the core: member order of every object is kept as read.
#pragma once

#include <nlohmann/json.hpp>

#include "ppr/model/ordered_table.h"

namespace ppr {

using Json = nlohmann::ordered_json;

// Route map (route name -> route row) and power map (domain -> entry) of a project. Values are kept as
// read; the tables built from them check their shape.
using JsonMap = OrderedTable<Json>;

}  // namespace ppr

// JSON types shared by the core: member order of every object is kept as read.
#pragma once

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "ppr/model/ordered_table.h"

namespace ppr {

using Json = nlohmann::ordered_json;

// Route map (route name -> route row) and power map (domain -> entry) of a project. Values are kept as
// read; the tables built from them check their shape.
using JsonMap = OrderedTable<Json>;

// A route's six property texts (pull, strength, slew, schmitt, dir, level), and route name -> row, as the
// route table keeps them and a project holds them once a save has taken them from the table.
using RouteRow = std::array<std::string, 6>;
using RouteRows = OrderedTable<RouteRow>;

}  // namespace ppr

// The tables of an open project and the work that the views and commands do with them.
#pragma once

#include <memory>
#include <string>

#include "ppr/model/json_types.h"
#include "ppr/model/open_project.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/ppr.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"

namespace fuzzh {

// The open project and, for short names, its tables.
struct OpenTables {
  std::unique_ptr<ppr::OpenProject> project;
  std::shared_ptr<const ppr::SignalDS> signals;
  std::shared_ptr<ppr::PinPanelDS> pins;
  std::shared_ptr<const ppr::PowerDS> power;
  std::shared_ptr<ppr::RoutePanelDS> routes;
};

// The project opened on the chip through the open path of the window and the command line. Throws what
// opening may throw; the open flow reports it as an invalid file.
OpenTables open_tables(const ppr::Json& chip, const ppr::PPR& project);

// Everything that follows a successful open: the pin view's placement, the peripheral and power views'
// models, the pin and route tables' filters and sorts, collisions, the design-rule check with a quick fix,
// a run of add, delete and property commands with their undo, the export texts, and the project as it
// would be saved from the tables read back. None of it may throw.
void exercise_open_project(const ppr::Json& chip, const ppr::PPR& project, OpenTables& tables);

// A project file text read back through the project reader (a real file in a scratch folder).
ppr::PPR reread_project(const std::string& text);

// Per-process scratch folder for the files the harnesses write.
const std::string& scratch_dir();

}  // namespace fuzzh

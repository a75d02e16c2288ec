// What a user command does to the pin table and the route table, what it records for undo, and the
// inverse command that undo posts. The main window applies this first and then brings its views in line.
#pragma once

#include <optional>
#include <string>

#include "ppr/pin_panel_ds.h"
#include "ppr/route_panel_ds.h"
#include "ppr/user_cmd.h"

namespace ppr {

// One entry of the project log list. For OP_DEL the list holds the six route parameters followed by the
// six property texts the route had when it was deleted, so undo brings the route back as it was.
struct UndoRecord {
  RecordOPType op = OP_ADD;
  CmdParams undo;
};

// The log view's row for a record.
struct LogRow {
  RecordOPType op = OP_ADD;
  std::string pin, route, content;
};

struct CommandResult {
  bool handled = false;              // false for reserved and unknown commands
  std::optional<UndoRecord> record;  // absent for jumps and for commands coming from undo
};

struct Command {
  UserCmd cmd = CMD_JUMP_INTO_ROUTE;
  int source = SRC_NONE;
  CmdParams param;
};

// Applies the table part of one command: add/delete a route in both tables, change one property. Jumps
// and power changes touch no table. Either table may be null (nothing is done to it).
CommandResult apply_command_tables(PinPanelDS* pins, RoutePanelDS* routes, const Command& command);

// The command that undoes a record, marked SRC_UNDO.
Command inverse_command(const UndoRecord& record);

// The texts of the log view's row for a record.
LogRow log_row(const UndoRecord& record);

// The property that a CMD_CHANGE_ROUTE_PROP kind (ChangeType) names; none for CH_ROUTE and unknown kinds.
// The one mapping from change kinds to properties: callers decide what a kind without one does.
std::optional<RouteCol> property_of_change(int kind);

}  // namespace ppr

// What a user command does to the pin table and the route table, what it records for undo, and the
// inverse command that undo posts. The main window applies this first and then brings its views in line.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ppr/model/pin_table.h"
#include "ppr/model/route_table.h"
#include "ppr/model/user_cmd.h"

namespace ppr {

// One entry of the project log list. For OP_DEL the list holds the six route parameters followed by the
// six property texts the route had when it was deleted, so undo brings the route back as it was. An
// OP_GROUP record holds its text at 0 and the records of its edits, oldest first, in `parts`.
struct UndoRecord {
  RecordOPType op = OP_ADD;
  CmdParams undo;
  std::vector<UndoRecord> parts = {};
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

// Applies the table part of one command: add/delete a route in both tables, change one property. Jumps,
// power changes and group marks touch no table. Either table may be null (nothing is done to it).
CommandResult apply_command_tables(PinPanelDS* pins, RoutePanelDS* routes, const Command& command);
// The same for a command that is not needed afterwards: the record of an add or a property change takes
// the command's parameters, which are left unspecified.
CommandResult apply_command_tables(PinPanelDS* pins, RoutePanelDS* routes, Command&& command);

// The property changes (SRC_ROUTE) that give `to`, a route just added on `to_signal`, the six property
// texts of `from`: a route that moves to the same signal in another mode keeps its electrical settings.
// An add leaves a route without properties but the catalogue's direction (none for a GPIO function);
// only what differs from that is changed.
std::vector<Command> carry_properties(const RouteRow& from, const std::string& to, const SignalRow& to_signal);

// The command that undoes an edit's record (not a group's), marked SRC_UNDO.
Command inverse_command(const UndoRecord& record);
// The command that made an edit's record (not a group's), marked SRC_REDO.
Command redo_command(const UndoRecord& record);
// The commands that undo a record, marked SRC_UNDO, in the order to apply them: one for an edit, the
// inverses of a group's edits newest first.
std::vector<Command> inverse_commands(const UndoRecord& record);
// The commands that made a record, marked SRC_REDO, in order: posting them again redoes the edit (a
// SRC_REDO command changes the tables as the original did and records nothing itself).
std::vector<Command> redo_commands(const UndoRecord& record);

// The change log of an open project: the records that undo takes back (newest first), the records that
// undo took back and redo can replay, and the save point.
//
// Undo and redo move a record between the two lists at once and hand back the command to post, so a
// run of steps walks the lists in order while the commands wait in the queue. A record keeps its
// identity across undo and redo, which is what lets "modified" mean "not at the save point": undoing back
// to the state that was saved makes the project unmodified again.
class ChangeHistory {
 public:
  struct Entry {
    UndoRecord record;
    std::uint64_t id = 0;
  };

  // A new edit: its record goes on top of the undo list and the redo list is emptied; inside a group it
  // joins the group instead.
  void record(UndoRecord record);
  // Edits recorded from here to end_group() make one OP_GROUP entry with `text` for the log. A group
  // begun inside a group only continues it.
  void begin_group(std::string text);
  // Closes the group: true when it holds an edit and so went on top of the undo list (an empty group
  // leaves no entry and keeps the redo list).
  bool end_group();
  bool in_group() const { return group_.has_value(); }
  // Takes back the newest record: returns the commands that undo it and puts it on the redo list. Empty
  // when there is nothing to undo. An open group is closed first.
  std::vector<Command> undo();
  // Replays the newest undone record: returns the commands that redo it and puts it back on top of the
  // undo list. Empty when there is nothing to redo.
  std::vector<Command> redo();

  const std::deque<Entry>& undo_list() const { return undo_; }   // newest first
  const std::vector<Entry>& redo_list() const { return redo_; }  // the next to redo last
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }

  // The project as it stands is what its file holds now.
  void mark_saved() { saved_ = top_id(); }
  // False once the project differs from the state last saved (or opened).
  bool at_save_point() const { return top_id() == saved_; }
  // Position in the undo list (0: newest) of the record that was newest when last saved; absent when that
  // record is not in the list (saved with an empty list, or undone).
  std::optional<std::size_t> saved_position() const;
  // Opening or closing a project: both lists empty, the empty state is the saved one.
  void clear();

 private:
  std::uint64_t top_id() const { return undo_.empty() ? 0 : undo_.front().id; }

  std::deque<Entry> undo_;
  std::vector<Entry> redo_;
  std::uint64_t next_id_ = 1;
  std::uint64_t saved_ = 0;          // the id on top of the undo list when saved; 0: the empty list
  std::optional<UndoRecord> group_;  // the open group
};

// The texts of the log view's row for a record.
LogRow log_row(const UndoRecord& record);

// The property that a CMD_CHANGE_ROUTE_PROP kind (ChangeType) names; none for CH_ROUTE and unknown kinds.
// The one mapping from change kinds to properties: callers decide what a kind without one does.
std::optional<RouteCol> property_of_change(int kind);

}  // namespace ppr

#include "ppr/model/command_apply.h"

#include <fmt/format.h>

namespace ppr {

CmdParams route_params(std::string_view pin, std::string_view route, std::string_view ip, std::string_view reg,
                       std::string_view field, int value) {
  return make_params(pin, route, ip, reg, field, value);
}

std::optional<RouteCol> property_of_change(int kind) {
  switch (kind) {
    case CH_PULL:
      return COL_PULL;
    case CH_STRENGTH:
      return COL_STRENGTH;
    case CH_SLEW:
      return COL_SLEW;
    case CH_SCHMITT:
      return COL_SCHMITT;
    case CH_DIR:
      return COL_DIR;
    case CH_LEVEL:
      return COL_LEVEL;
    default:
      return std::nullopt;
  }
}

namespace {

// Also the index where the property texts of a deletion record begin.
constexpr std::size_t kRouteParamCount = 6;

// Whether a property change's parameters are exactly pin, route, kind, new text, old text: then its
// record is the same list with the two texts swapped.
bool shaped_as_change(const CmdParams& p) {
  return p.size() == 5 && std::holds_alternative<std::string>(p[0]) && std::holds_alternative<std::string>(p[1]) &&
         std::holds_alternative<int>(p[2]) && std::holds_alternative<std::string>(p[3]) &&
         std::holds_alternative<std::string>(p[4]);
}

// Sets one field and leaves the rest of props as it was, so a caller can describe a change to a
// single property.
void set_column(RouteProps& props, RouteCol col, const std::string& value) {
  switch (col) {
    case COL_PULL:
      props.pull = value;
      break;
    case COL_STRENGTH:
      props.strength = value;
      break;
    case COL_SLEW:
      props.slew = value;
      break;
    case COL_SCHMITT:
      props.schmitt = value;
      break;
    case COL_DIR:
      props.dir = value;
      break;
    case COL_LEVEL:
      props.level = value;
      break;
  }
}

void add_route(PinPanelDS* pins, RoutePanelDS* routes, const Command& c) {
  const std::string& pin = param_str(c.param, 0);
  const std::string& route = param_str(c.param, 1);
  if (pins) pins->add_route(pin, route);
  if (!routes) return;
  RouteProps props;
  if (c.source == SRC_UNDO && c.param.size() >= kRouteParamCount + 6) {
    // Undo of a deletion: the route comes back with the properties it had.
    for (int col = COL_PULL; col <= COL_LEVEL; ++col)
      set_column(props, static_cast<RouteCol>(col), param_str(c.param, kRouteParamCount + col));
    routes->set_property(route, props);
  } else {
    // A new route: no properties yet; its direction is the catalogue's unless it is the pin's GPIO function.
    routes->set_added(route);
  }
}

}  // namespace

namespace {

// The table part of a command. `take` is null or the command's own parameters, which the record of an
// add or a property change may then take instead of copying: nothing reads them after the record is made.
CommandResult apply_tables(PinPanelDS* pins, RoutePanelDS* routes, const Command& c, CmdParams* take) {
  CommandResult result;
  // Undo and redo steps keep the record they came from; they make none.
  const bool record = c.source != SRC_UNDO && c.source != SRC_REDO;
  switch (c.cmd) {
    case CMD_JUMP_INTO_PIN:
    case CMD_JUMP_INTO_IP:
    case CMD_JUMP_INTO_ROUTE:
    case CMD_JUMP_INTO_DOMAIN:
      result.handled = true;
      return result;
    case CMD_ADD_ROUTE: {
      add_route(pins, routes, c);
      result.handled = true;
      if (record && take) {
        take->resize(std::min(take->size(), kRouteParamCount));
        result.record = UndoRecord{OP_ADD, std::move(*take)};
      } else if (record) {
        CmdParams undo(c.param.begin(), c.param.begin() + std::min(c.param.size(), kRouteParamCount));
        result.record = UndoRecord{OP_ADD, std::move(undo)};
      }
      return result;
    }
    case CMD_DEL_ROUTE: {
      const std::string& pin = param_str(c.param, 0);
      const std::string& route = param_str(c.param, 1);
      CmdParams undo(c.param.begin(), c.param.begin() + std::min(c.param.size(), kRouteParamCount));
      undo.resize(kRouteParamCount, std::string());
      if (!std::holds_alternative<int>(undo[5])) undo[5] = 0;
      if (routes) {
        if (const RouteRow* row = routes->data().find(route))
          for (const std::string& v : *row) undo.emplace_back(v);
      }
      if (pins) pins->del_route(pin, route);
      if (routes) routes->del_property(route);
      result.handled = true;
      if (record) result.record = UndoRecord{OP_DEL, std::move(undo)};
      return result;
    }
    case CMD_CHANGE_ROUTE_PROP: {
      const std::string& pin = param_str(c.param, 0);
      const std::string& route = param_str(c.param, 1);
      const int kind = param_int(c.param, 2);
      const std::string& new_value = param_str(c.param, 3);
      const std::string& old_value = param_str(c.param, 4);
      // A kind that names no property (the reserved CH_ROUTE, an unknown value) writes the direction.
      if (routes) routes->set_cell(route, property_of_change(kind).value_or(COL_DIR), new_value);
      result.handled = true;
      if (record && take && shaped_as_change(*take)) {
        // The record is the command with the two values the other way round.
        std::swap((*take)[3], (*take)[4]);
        result.record = UndoRecord{OP_CHANGE_PROP, std::move(*take)};
      } else if (record) {
        result.record = UndoRecord{OP_CHANGE_PROP, make_params(pin, route, kind, old_value, new_value)};
      }
      return result;
    }
    case CMD_CHANGE_POWER: {
      result.handled = true;
      if (record)
        result.record = UndoRecord{OP_CHANGE_POWER, CmdParams{param_str(c.param, 0), param_int(c.param, 1),
                                                              param_str(c.param, 3), param_str(c.param, 2)}};
      return result;
    }
    case CMD_GROUP_BEGIN:
    case CMD_GROUP_END:
      result.handled = true;
      return result;
    case CMD_CHANGE_ROUTE:
    case CMD_JUMP_INTO_REG:
      return result;
  }
  return result;
}

}  // namespace

CommandResult apply_command_tables(PinPanelDS* pins, RoutePanelDS* routes, const Command& command) {
  return apply_tables(pins, routes, command, nullptr);
}

CommandResult apply_command_tables(PinPanelDS* pins, RoutePanelDS* routes, Command&& command) {
  return apply_tables(pins, routes, command, &command.param);
}

// The parameters need no change, because apply_command_tables stored them in the order the inverse
// command expects.
Command inverse_command(const UndoRecord& r) {
  Command c;
  c.source = SRC_UNDO;
  c.param = r.undo;
  switch (r.op) {
    case OP_ADD:
      c.cmd = CMD_DEL_ROUTE;
      break;
    case OP_DEL:
      c.cmd = CMD_ADD_ROUTE;
      break;
    case OP_CHANGE_PROP:
      c.cmd = CMD_CHANGE_ROUTE_PROP;
      break;
    case OP_CHANGE_POWER:
      c.cmd = CMD_CHANGE_POWER;
      break;
    case OP_CHANGE:
    case OP_GROUP:
      c.cmd = CMD_CHANGE_ROUTE;  // never recorded as an edit; ignored if it ever were
      break;
  }
  return c;
}

// Undoes the swap made when recording, so that the command again carries the new value before the
// old one.
Command redo_command(const UndoRecord& r) {
  Command c;
  c.source = SRC_REDO;
  switch (r.op) {
    case OP_ADD:
      c.cmd = CMD_ADD_ROUTE;
      c.param = r.undo;
      break;
    case OP_DEL:
      // The six route parameters; the properties after them only serve the undo.
      c.cmd = CMD_DEL_ROUTE;
      c.param.assign(r.undo.begin(), r.undo.begin() + std::min(r.undo.size(), kRouteParamCount));
      break;
    case OP_CHANGE_PROP:
      // The record holds old at 3 and new at 4; the command carries new at 3 and old at 4.
      c.cmd = CMD_CHANGE_ROUTE_PROP;
      c.param = CmdParams{param_str(r.undo, 0), param_str(r.undo, 1), param_int(r.undo, 2), param_str(r.undo, 4),
                          param_str(r.undo, 3)};
      break;
    case OP_CHANGE_POWER:
      c.cmd = CMD_CHANGE_POWER;
      c.param = CmdParams{param_str(r.undo, 0), param_int(r.undo, 1), param_str(r.undo, 3), param_str(r.undo, 2)};
      break;
    case OP_CHANGE:
    case OP_GROUP:
      c.cmd = CMD_CHANGE_ROUTE;  // never recorded as an edit; ignored if it ever were
      break;
  }
  return c;
}

std::vector<Command> carry_properties(const RouteRow& from, const std::string& to, const SignalRow& to_signal) {
  std::vector<Command> out;
  for (int col = COL_PULL; col <= COL_LEVEL; ++col) {
    const std::string added = col == COL_DIR ? std::string(added_direction(to_signal)) : std::string();
    const std::string& carried = from[static_cast<std::size_t>(col)];
    if (carried == added) continue;
    out.push_back(Command{CMD_CHANGE_ROUTE_PROP, SRC_ROUTE,
                          CmdParams{std::string(to_signal.pin), to, col + CH_PULL, carried, added}});
  }
  return out;
}

// A group that deleted route A and then added B is undone by deleting B first and then adding A,
// so each step meets the tables as its edit left them. Recursion flattens nested groups too.
std::vector<Command> inverse_commands(const UndoRecord& r) {
  if (r.op != OP_GROUP) return {inverse_command(r)};
  std::vector<Command> out;
  for (auto it = r.parts.rbegin(); it != r.parts.rend(); ++it) {
    std::vector<Command> part = inverse_commands(*it);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::vector<Command> redo_commands(const UndoRecord& r) {
  if (r.op != OP_GROUP) return {redo_command(r)};
  std::vector<Command> out;
  for (const UndoRecord& part : r.parts) {
    std::vector<Command> commands = redo_commands(part);
    out.insert(out.end(), commands.begin(), commands.end());
  }
  return out;
}

// Inside a group the redo list is left alone; it is emptied when end_group passes the finished
// group through here.
void ChangeHistory::record(UndoRecord record) {
  if (group_) {
    group_->parts.push_back(std::move(record));
    return;
  }
  undo_.push_front(Entry{std::move(record), next_id_++});
  redo_.clear();
}

// Groups are not counted: a nested begin is ignored along with its text, and the first end_group
// closes the whole group.
void ChangeHistory::begin_group(std::string text) {
  if (group_) return;
  group_ = UndoRecord{OP_GROUP, CmdParams{std::move(text)}};
}

bool ChangeHistory::end_group() {
  if (!group_) return false;
  UndoRecord group = std::move(*group_);
  // The group must be closed before record() is called, which would otherwise append to the open
  // group instead of the undo list.
  group_.reset();
  if (group.parts.empty()) return false;
  record(std::move(group));
  return true;
}

std::vector<Command> ChangeHistory::undo() {
  end_group();
  if (undo_.empty()) return {};
  Entry e = std::move(undo_.front());
  undo_.pop_front();
  std::vector<Command> commands = inverse_commands(e.record);
  // The entry moves with its id, so at_save_point() can recognise it when redo brings it back.
  redo_.push_back(std::move(e));
  return commands;
}

std::vector<Command> ChangeHistory::redo() {
  // Closing a group that holds edits empties the redo list, so this call then returns nothing.
  end_group();
  if (redo_.empty()) return {};
  Entry e = std::move(redo_.back());
  redo_.pop_back();
  std::vector<Command> commands = redo_commands(e.record);
  undo_.push_front(std::move(e));
  return commands;
}

std::optional<std::size_t> ChangeHistory::saved_position() const {
  // Ids start at 1, which leaves 0 free to mean that the list was empty when saved.
  if (saved_ == 0) return std::nullopt;
  for (std::size_t i = 0; i < undo_.size(); ++i)
    if (undo_[i].id == saved_) return i;
  return std::nullopt;
}

// next_id_ keeps counting, so an id from the earlier project is not given out again.
void ChangeHistory::clear() {
  undo_.clear();
  redo_.clear();
  group_.reset();
  saved_ = 0;
}

LogRow log_row(const UndoRecord& r) {
  LogRow row;
  row.op = r.op;
  switch (r.op) {
    case OP_ADD:
    case OP_DEL:
      row.pin = param_str(r.undo, 0);
      row.route = param_str(r.undo, 1);
      break;
    case OP_CHANGE_PROP:
      // The record holds the values swapped: old at 3, new at 4.
      row.pin = param_str(r.undo, 0);
      row.route = param_str(r.undo, 1);
      row.content = fmt::format("{}==>{}", param_str(r.undo, 3), param_str(r.undo, 4));
      break;
    // Power records hold old at 2 and new at 3, one place earlier than property records, because
    // they carry no route. Column 4 going from "a" to "b" reads "Col4 a==>b" after the domain
    // name.
    case OP_CHANGE_POWER:
      row.content = fmt::format("{} Col{} {}==>{}", param_str(r.undo, 0), param_int(r.undo, 1), param_str(r.undo, 2),
                                param_str(r.undo, 3));
      break;
    case OP_GROUP:
      row.content = param_str(r.undo, 0);
      break;
    case OP_CHANGE:
      break;
  }
  return row;
}

}  // namespace ppr

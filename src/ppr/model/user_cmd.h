// The user commands, their sources and parameters, and the kinds of undo records. Toolkit-free, so the
// table effects of commands and their undo can be applied and tested without a display.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

enum UserCmd {
  CMD_ADD_ROUTE = 0,
  CMD_DEL_ROUTE = 1,
  CMD_CHANGE_ROUTE = 2,  // reserved: never posted, ignored
  CMD_CHANGE_ROUTE_PROP = 3,
  CMD_JUMP_INTO_PIN = 4,
  CMD_JUMP_INTO_IP = 5,
  CMD_JUMP_INTO_REG = 6,  // reserved: never posted, ignored
  CMD_JUMP_INTO_ROUTE = 7,
  CMD_CHANGE_POWER = 8,
  CMD_JUMP_INTO_DOMAIN = 9,
  // The edits posted between these two make one change-log entry, which one undo takes back whole
  // (auto-assign's plan, a quick fix). BEGIN's parameter 0 is the entry's text in the log.
  CMD_GROUP_BEGIN = 10,
  CMD_GROUP_END = 11,
};

enum RouteOPSource {
  SRC_NONE = -1,
  SRC_PIN = 0,
  SRC_IP = 1,
  SRC_ROUTE = 2,
  SRC_POWER = 3,
  SRC_UNDO = 4,
  SRC_PROBLEM = 5,  // the Problems view: its jumps also bring the target view to the front
  SRC_REDO = 6,
  SRC_PLAN = 7  // auto-assign's plan: no view made the change, so every view shows it
};

enum ChangeType { CH_ROUTE = 0, CH_PULL = 1, CH_STRENGTH = 2, CH_SLEW = 3, CH_SCHMITT = 4, CH_DIR = 5, CH_LEVEL = 6 };

// Kind of an undo record; the value also indexes the log view's operation texts.
enum RecordOPType { OP_ADD = 0, OP_DEL = 1, OP_CHANGE = 2, OP_CHANGE_PROP = 3, OP_CHANGE_POWER = 4, OP_GROUP = 5 };

namespace ppr {

using CmdParam = std::variant<int, std::string>;
using CmdParams = std::vector<CmdParam>;

// Typed access to a parameter list; a missing position or another type gives 0 / empty text. The text is
// the list's own (or a shared empty one): valid while the list is.
inline int param_int(const CmdParams& p, std::size_t i) {
  if (i >= p.size()) return 0;
  if (const int* v = std::get_if<int>(&p[i])) return *v;
  return 0;
}
inline const std::string& param_str(const CmdParams& p, std::size_t i) {
  static const std::string kNone;
  if (i >= p.size()) return kNone;
  if (const std::string* v = std::get_if<std::string>(&p[i])) return *v;
  return kNone;
}

// A parameter list of the given values, each made once where it lies: a braced list would copy every
// text out of its initializer list a second time. A text may be given as a view; a string is moved in.
namespace detail {
inline void add_param(CmdParams& p, int v) { p.emplace_back(std::in_place_type<int>, v); }
inline void add_param(CmdParams& p, std::string_view v) { p.emplace_back(std::in_place_type<std::string>, v); }
inline void add_param(CmdParams& p, const std::string& v) { p.emplace_back(std::in_place_type<std::string>, v); }
inline void add_param(CmdParams& p, std::string&& v) { p.emplace_back(std::in_place_type<std::string>, std::move(v)); }
inline void add_param(CmdParams& p, const char* v) { p.emplace_back(std::in_place_type<std::string>, v); }
}  // namespace detail
template <class... T>
CmdParams make_params(T&&... values) {
  CmdParams p;
  p.reserve(sizeof...(T));
  (detail::add_param(p, std::forward<T>(values)), ...);
  return p;
}

// The six route parameters: pin, route, IP, register, field, function value.
CmdParams route_params(std::string_view pin, std::string_view route, std::string_view ip, std::string_view reg,
                       std::string_view field, int value);

}  // namespace ppr

// The text form of a need: `IP[:BASE,...][=MODE][@VOLTAGE]`, as the command line and the dialog take it.
#include <algorithm>

#include <fmt/format.h>

#include "ppr/solve/auto_assign.h"

namespace ppr {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A name part: not empty, no blank, no separator of the need's text.
std::string name_part(std::string_view need_text, std::string_view part, const char* what) {
  const std::string_view t = trim(part);
  if (t.empty()) throw SolveInputError(fmt::format("need \"{}\": empty {}", need_text, what));
  for (char c : t)
    if (is_blank(c) || c == ':' || c == ',' || c == '=' || c == '@')
      throw SolveInputError(fmt::format("need \"{}\": {} \"{}\" holds '{}'", need_text, what, t, c));
  return std::string(t);
}

}  // namespace

bool is_voltage_text(std::string_view text) {
  std::string s;
  for (char c : text)
    if (!is_blank(c)) s += c;
  // digits, optionally a point and digits, then V.
  if (s.size() < 2 || (s.back() != 'V' && s.back() != 'v')) return false;
  s.pop_back();
  const std::size_t point = s.find('.');
  const std::string whole = s.substr(0, point);
  const std::string frac = point == std::string::npos ? std::string() : s.substr(point + 1);
  const auto digits = [](const std::string& d) {
    return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(whole) && (point == std::string::npos || digits(frac));
}

Need parse_need(std::string_view need_text) {
  Need need;
  // The mode and the voltage are the parts after the first '=' and '@'; neither may contain the other's
  // separator, so their order does not matter.
  const std::size_t eq = need_text.find('=');
  const std::size_t at = need_text.find('@');
  const std::size_t head_end = std::min(eq, at);
  const std::string_view head = need_text.substr(0, head_end);
  // A part runs from its separator to the other part's separator when that one follows, else to the end.
  const auto part_after = [&](std::size_t from, std::size_t other) {
    const std::size_t end = other != std::string_view::npos && other > from ? other : need_text.size();
    return need_text.substr(from + 1, end - from - 1);
  };
  if (eq != std::string_view::npos) {
    if (need_text.find('=', eq + 1) != std::string_view::npos)
      throw SolveInputError(fmt::format("need \"{}\": more than one mode", need_text));
    need.mode = name_part(need_text, part_after(eq, at), "mode");
  }
  if (at != std::string_view::npos) {
    if (need_text.find('@', at + 1) != std::string_view::npos)
      throw SolveInputError(fmt::format("need \"{}\": more than one voltage", need_text));
    const std::string_view v = trim(part_after(at, eq));
    if (v.empty()) throw SolveInputError(fmt::format("need \"{}\": empty voltage", need_text));
    if (!is_voltage_text(v))
      throw SolveInputError(
          fmt::format("need \"{}\": malformed voltage \"{}\" (a number of volts such as 1.8V or 3.3V)", need_text, v));
    need.voltage = std::string(v);
  }
  const std::size_t colon = head.find(':');
  need.ip = name_part(need_text, head.substr(0, colon), "IP");
  if (colon != std::string_view::npos) {
    std::string_view list = head.substr(colon + 1);
    if (trim(list).empty()) throw SolveInputError(fmt::format("need \"{}\": empty signal list", need_text));
    while (true) {
      const std::size_t comma = list.find(',');
      need.signals.push_back(name_part(need_text, list.substr(0, comma), "signal"));
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  return need;
}

std::string format_need(const Need& need) {
  std::string out = need.ip;
  for (std::size_t i = 0; i < need.signals.size(); ++i) {
    out += i == 0 ? ':' : ',';
    out += need.signals[i];
  }
  if (need.mode) out += "=" + *need.mode;
  if (need.voltage) out += "@" + *need.voltage;
  return out;
}

}  // namespace ppr

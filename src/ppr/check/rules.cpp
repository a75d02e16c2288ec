#include "ppr/check/rules.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "ppr/export/dts_export.h"
#include "ppr/model/io_type.h"
#include "ppr/model/text_util.h"
#include "ppr/store/json_reader.h"

namespace ppr {

const char* severity_name(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Info:
      return "info";
  }
  // A value outside the enum reads as the gravest severity.
  return "error";
}

// Built on the first call and shared afterwards. The severities are set a second time where each
// rule builds its problems, so a change here must be made there as well.
const std::vector<RuleInfo>& rule_catalogue() {
  static const std::vector<RuleInfo> rules{
      {kRuleCollision, Severity::Error, {"A pin carries more than one route", "一个引脚配置了多个功能"}},
      {kRuleMixedModes,
       Severity::Error,
       {"An IP takes its routed signals from more than one pin-mapping mode",
        "一个IP的已配置信号来自多个引脚映射模式"}},
      {kRuleUnknownRoute,
       Severity::Error,
       {"A route is not a signal of the chip's signal catalogue", "功能不在芯片的信号表中"}},
      {kRuleVoltageUnsupported,
       Severity::Error,
       {"A power domain's voltage is not one it supports", "电源域的电压值不在其支持电压之中"}},
      {kRuleDomainNoSupply,
       Severity::Warning,
       {"A power domain that supplies routed pins has no supply", "为已配置引脚供电的电源域未设置Supply"}},
      {kRuleDomainNoVoltage,
       Severity::Warning,
       {"A power domain that supplies routed pins has no voltage", "为已配置引脚供电的电源域未设置电压值"}},
      {kRuleHiddenProperty,
       Severity::Info,
       {"A route property is stored but not exported, or exported but shown nowhere",
        "功能属性已保存但不会导出，或会导出但界面上不显示"}},
  };
  return rules;
}

// ---------------------------------------------------------------------------------------------------------
// Modes

IpModes::IpModes(const Json& ip_dict) { read(JsonDocument::from_value(ip_dict)->root()); }

IpModes::IpModes(const JsonDocument& chip) {
  if (const std::optional<simdjson::dom::element> ip = find_member(chip.root(), "ip")) read(*ip);
}

void IpModes::read(simdjson::dom::element ip_dict) {
  if (!ip_dict.is_object()) return;
  for (const auto& [ip, ip_obj] : object_members(ip_dict.get_object().value_unsafe())) {
    const std::optional<simdjson::dom::element> mode = find_member(ip_obj, "mode");
    simdjson::dom::array list;
    if (!mode || mode->get(list)) continue;
    std::vector<std::string> names;
    for (const simdjson::dom::element m : list) {
      std::string_view name;
      if (!m.get(name) && !name.empty()) names.emplace_back(name);
    }
    if (!names.empty()) modes_.put(std::string(ip), std::move(names));
  }
}

const std::vector<std::string>* IpModes::modes(std::string_view ip) const { return modes_.find(std::string(ip)); }

std::optional<std::size_t> IpModes::mode_of(std::string_view ip, std::string_view signal) const {
  const std::vector<std::string>* names = modes(ip);
  return mode_in(names, signal);
}

// The mode is whatever follows the last underscore, compared whole and case-sensitively. With the
// list {M0, M1}, UART1_TX_M1 gives tail M1 and answer 1, while UART1_TX gives tail TX and no mode.
// The same goes for a name without an underscore and for an IP without a mode list (null).
std::optional<std::size_t> IpModes::mode_in(const std::vector<std::string>* names, std::string_view signal) {
  if (!names) return std::nullopt;
  const std::size_t underscore = signal.rfind('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::string_view tail = signal.substr(underscore + 1);
  // An IP has a handful of modes: comparing against its own list is cheaper than any index.
  for (std::size_t i = 0; i < names->size(); ++i)
    if ((*names)[i] == tail) return i;
  return std::nullopt;
}

namespace {

// ---------------------------------------------------------------------------------------------------------
// Shared helpers

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// Text at a position of a power-domain entry; anything that is not text there reads as empty.
std::string entry_text(const Json* entry, std::size_t pos) {
  // An entry with two elements has no position 2, so its voltage reads as empty, just like that of
  // a domain with no entry at all.
  if (!entry || !entry->is_array() || entry->size() <= pos) return {};
  const Json& v = (*entry)[pos];
  return v.is_string() ? v.get<std::string>() : std::string();
}

// Plain comparisons also take the bytes of UTF-8 text, which can be negative as char; std::isspace
// is undefined for those.
bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Empty text counts as blank too, since all_of holds for an empty range.
bool blank(std::string_view s) { return std::all_of(s.begin(), s.end(), is_blank_char); }

struct PropertyName {
  RouteCol column;
  const char* en;
  const char* cn;
};
// Direction is not in the list because it is what decides, in check_hidden_properties, whether
// these five are exported and shown.
constexpr std::array<PropertyName, 5> kCheckedProperties{{
    {COL_PULL, "pull", "上下拉"},
    {COL_STRENGTH, "drive strength", "驱动强度"},
    {COL_SLEW, "slew", "压摆率"},
    {COL_SCHMITT, "Schmitt trigger", "施密特"},
    {COL_LEVEL, "output level", "输出电平"},
}};

// A route of the table with its catalogue row (null for a route the catalogue does not have), looked up
// once per check: every rule reads the same resolved list.
struct Resolved {
  // Points into the route table and the catalogue without owning anything, so a resolved list is
  // good only while both stay unchanged.
  const std::string* name;
  const RouteRow* row;
  const SignalRow* signal;
  std::size_t position;  // in the catalogue; SIZE_MAX for an unknown route
};

// The routes in the catalogue's order, unknown ones after them by name. The route table's order is no
// good for what a problem lists: a save moves a changed route to the end of the file, so the same
// project would name its routes in one order before saving and in another once reopened.
bool catalogue_order(const Resolved& a, const Resolved& b) {
  // Unknown routes all share position SIZE_MAX, which puts them last and leaves their order to the
  // name. The names are compared as strings, not as pointers.
  return std::tie(a.position, *a.name) < std::tie(b.position, *b.name);
}

std::vector<Resolved> resolve(const RoutePanelDS& routes) {
  std::vector<Resolved> out;
  out.reserve(routes.data().size());
  const SignalDS* signals = routes.signals();
  for (const auto& [name, row] : routes.data()) {
    // Without a catalogue no route gets a position, so each of them ends up as unknown.
    const std::optional<std::size_t> pos = signals ? signals->position(name) : std::nullopt;
    // Stores the addresses of the table's own entries, which is why the loop binds by reference;
    // addresses of loop copies would dangle.
    out.push_back({&name, &row, pos ? &signals->row_at(*pos) : nullptr, pos.value_or(SIZE_MAX)});
  }
  std::sort(out.begin(), out.end(), catalogue_order);
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// The rules

void check_collisions(const RuleInputs& in, std::vector<Problem>& out) {
  const SignalDS* signals = in.routes.signals();
  // Bound non-const because the routes are sorted here and moved into the problem at the end.
  for (auto& [pin, routes] : in.routes.get_collision()) {
    // Every route of a collision is in the catalogue (its pin comes from there).
    std::sort(routes.begin(), routes.end(), [signals](const std::string& a, const std::string& b) {
      return signals->position(a).value_or(SIZE_MAX) < signals->position(b).value_or(SIZE_MAX);
    });
    Problem p;
    p.severity = Severity::Error;
    p.rule = kRuleCollision;
    // Has to be built before the routes are moved into the problem below.
    const std::string list = join(routes, ", ");
    p.message = {fmt::format("Pin {} carries {} routes: {}", pin, routes.size(), list),
                 fmt::format("引脚{}同时配置了{}个功能: {}", pin, routes.size(), list)};
    p.pin = pin;
    p.routes = std::move(routes);
    out.push_back(std::move(p));
  }
}

void check_mixed_modes(const RuleInputs& in, const std::vector<Resolved>& routes, std::vector<Problem>& out) {
  // An IP is keyed by its mode list, which the mode table keeps in place. The first walk only marks the
  // modes each IP uses; the routes are gathered for the few IPs that turn out mixed.
  struct IpModesUsed {
    const std::string_view* ip;
    const std::vector<std::string>* names;
    std::vector<char> used;  // per mode
  };
  struct Moded {
    const std::string* route;
    std::size_t ip;  // position in `ips`
    std::size_t mode;
  };
  std::unordered_map<const std::vector<std::string>*, std::size_t> slot;
  std::vector<IpModesUsed> ips;
  std::vector<Moded> moded;
  moded.reserve(routes.size());
  for (const Resolved& r : routes) {
    if (!r.signal || r.signal->value == 0) continue;
    const std::vector<std::string>* names = in.modes.modes(r.signal->ip);
    const auto mode = IpModes::mode_in(names, *r.name);
    if (!mode) continue;
    auto [it, added] = slot.try_emplace(names, ips.size());
    if (added) ips.push_back({&r.signal->ip, names, std::vector<char>(names->size(), 0)});
    ips[it->second].used[*mode] = 1;
    moded.push_back({r.name, it->second, *mode});
  }
  // The mixed IPs' routes, per mode and all together, in one more walk over the moded routes.
  struct Mixed {
    const IpModesUsed* ip;
    std::vector<std::vector<std::string>> by_mode;
    std::vector<std::string> all;
  };
  std::vector<Mixed> mixed;
  std::vector<std::size_t> mixed_of(ips.size(), SIZE_MAX);
  for (std::size_t i = 0; i < ips.size(); ++i) {
    if (std::count(ips[i].used.begin(), ips[i].used.end(), 1) < 2) continue;
    mixed_of[i] = mixed.size();
    mixed.push_back({&ips[i], std::vector<std::vector<std::string>>(ips[i].names->size()), {}});
  }
  if (mixed.empty()) return;
  for (const Moded& m : moded) {
    if (mixed_of[m.ip] == SIZE_MAX) continue;
    Mixed& x = mixed[mixed_of[m.ip]];
    x.by_mode[m.mode].push_back(*m.route);
    x.all.push_back(*m.route);
  }

  for (Mixed& x : mixed) {
    const std::string ip(*x.ip->ip);
    std::vector<std::string> parts;
    for (std::size_t m = 0; m < x.by_mode.size(); ++m)
      if (!x.by_mode[m].empty()) parts.push_back(fmt::format("{} ({})", (*x.ip->names)[m], join(x.by_mode[m], ", ")));
    const std::string list = join(parts, ", ");
    Problem p;
    p.severity = Severity::Error;
    p.rule = kRuleMixedModes;
    p.message = {fmt::format("IP {} takes its routes from {} modes: {}", ip, parts.size(), list),
                 fmt::format("IP {}的已配置信号来自{}个模式: {}", ip, parts.size(), list)};
    p.ip = ip;
    p.routes = std::move(x.all);
    out.push_back(std::move(p));
  }
}

void check_unknown_routes(const std::vector<Resolved>& routes, std::vector<Problem>& out) {
  for (const Resolved& r : routes) {
    if (r.signal) continue;
    const std::string& route = *r.name;
    Problem p;
    p.severity = Severity::Error;
    p.rule = kRuleUnknownRoute;
    p.message = {fmt::format("Route {} is not a signal of the chip", route),
                 fmt::format("功能{}不是本芯片的信号", route)};
    // One problem per route, never a joint one: unknown_route_fixes plans nothing unless it finds
    // exactly one route here.
    p.routes = {route};
    out.push_back(std::move(p));
  }
}

// Warns about domains only when at least one known route draws on them; a domain without routed
// pins may lack supply and voltage unnoticed. One domain can yield two warnings, one for each
// missing value.
void check_domains(const RuleInputs& in, const std::vector<Resolved>& routes, std::vector<Problem>& out) {
  const PowerDS* gpio_domains = in.routes.power();
  if (!gpio_domains) return;
  // Domain -> the pins of its routes, domains in the order their first routed pin appears.
  std::unordered_map<std::string_view, std::size_t> slot;
  // The views refer to strings held by the power table and the catalogue, which must stay as they
  // are until this function returns.
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> supplied;
  for (const Resolved& r : routes) {
    if (!r.signal) continue;
    // A GPIO that the table assigns to no domain has nothing to warn about.
    const std::string* domain = gpio_domains->find(r.signal->gpio);
    if (!domain) continue;
    auto [it, added] = slot.try_emplace(*domain, supplied.size());
    if (added) supplied.emplace_back(*domain, std::vector<std::string_view>());
    // A pin with two routes is appended twice; the duplicates are taken out when the pins are
    // counted.
    supplied[it->second].second.push_back(r.signal->pin);
  }
  for (auto& [domain_view, pins] : supplied) {
    const std::string domain(domain_view);
    // Null when the project has no entry for the domain, in which case both values read as empty
    // and both warnings follow.
    const Json* entry = in.power.find(domain);
    const bool no_supply = blank(entry_text(entry, 1));
    const bool no_voltage = blank(entry_text(entry, 2));
    if (!no_supply && !no_voltage) continue;
    std::sort(pins.begin(), pins.end());
    // unique removes adjacent duplicates only, hence the sort before it: A1, A1, B2 counts as 2
    // pins. The leftover tail is not erased, as only the count is used.
    const std::size_t n = static_cast<std::size_t>(std::unique(pins.begin(), pins.end()) - pins.begin());
    const std::string pins_en = plural(n, "routed pin", "routed pins");
    if (no_supply) {
      Problem p;
      p.severity = Severity::Warning;
      p.rule = kRuleDomainNoSupply;
      p.message = {fmt::format("Domain {} supplies {} and has no supply", domain, pins_en),
                   fmt::format("电源域{}为{}个已配置的引脚供电，但未设置Supply", domain, n)};
      p.domain = domain;
      out.push_back(std::move(p));
    }
    if (no_voltage) {
      Problem p;
      p.severity = Severity::Warning;
      p.rule = kRuleDomainNoVoltage;
      p.message = {fmt::format("Domain {} supplies {} and has no voltage", domain, pins_en),
                   fmt::format("电源域{}为{}个已配置的引脚供电，但未设置电压值", domain, n)};
      p.domain = domain;
      out.push_back(std::move(p));
    }
  }
}

void check_voltages(const RuleInputs& in, std::vector<Problem>& out) {
  // Every domain of the chip with a voltage set, routed or not: an unsupported voltage is wrong wherever
  // it is. Domains of the project that the chip does not list have no supported voltages to compare with.
  for (const auto& [domain, info] : in.domains.domains()) {
    const std::string voltage = entry_text(in.power.find(domain), 2);
    // A voltage that isn't set is not an unsupported one; check_domains deals with it where the
    // domain supplies routed pins.
    if (blank(voltage)) continue;
    const std::string key = voltage_key(voltage);
    const std::vector<std::string> supported = split(info.support, '/');
    // Both sides pass through voltage_key, so two spellings with the same key match. The message
    // still shows the voltage as the project has it.
    const bool ok =
        std::any_of(supported.begin(), supported.end(), [&](const std::string& v) { return voltage_key(v) == key; });
    if (ok) continue;
    Problem p;
    p.severity = Severity::Error;
    p.rule = kRuleVoltageUnsupported;
    p.message = {fmt::format("Domain {} is set to {}, which is not among its supported voltages \"{}\"", domain,
                             voltage, info.support),
                 fmt::format("电源域{}的电压值{}不在其支持电压\"{}\"之中", domain, voltage, info.support)};
    p.domain = domain;
    out.push_back(std::move(p));
  }
}

bool property_exported(const ExportedProperties& used, RouteCol column) {
  switch (column) {
    case COL_PULL:
      return used.pull;
    case COL_STRENGTH:
      return used.strength;
    case COL_SLEW:
      return used.slew;
    case COL_SCHMITT:
      return used.schmitt;
    case COL_LEVEL:
      return used.level;
    case COL_DIR:
      return true;
  }
  // A column without a case counts as exported. A property added to kCheckedProperties therefore
  // needs its own case above, or a stored value that is not exported would go unreported.
  return true;
}

// The pieces appended into one string: a project can have a hidden-property problem for most of its
// routes, and a format call per message was most of the check's time.
template <class... Pieces>
std::string concat(const Pieces&... pieces) {
  std::string out;
  out.reserve((std::string_view(pieces).size() + ...));
  (out.append(std::string_view(pieces)), ...);
  return out;
}

// A stored value the export ignores, and one the export writes while the function view hides it (the
// engineer cannot see what goes to the board). Only routes the export writes are looked at: an unknown
// route has a rule of its own.
// The problems come in the order report_order gives them among themselves (every other part of its key
// being the same for all: by route name, then by property name), so that the check can merge them with
// the others instead of sorting them all.
void check_hidden_properties(const std::vector<Resolved>& routes, std::vector<Problem>& out) {
  std::vector<const Resolved*> by_name;
  by_name.reserve(routes.size());
  for (const Resolved& r : routes)
    if (r.signal && r.signal->gpio.size() >= 3) by_name.push_back(&r);
  std::sort(by_name.begin(), by_name.end(), [](const Resolved* a, const Resolved* b) { return *a->name < *b->name; });
  std::array<PropertyName, kCheckedProperties.size()> properties = kCheckedProperties;
  std::sort(properties.begin(), properties.end(), [](const PropertyName& a, const PropertyName& b) {
    return std::string_view(kRouteColumnNames[a.column]) < std::string_view(kRouteColumnNames[b.column]);
  });
  for (const Resolved* resolved : by_name) {
    const Resolved& r = *resolved;
    const std::string& route = *r.name;
    const RouteRow& row = *r.row;
    const std::string& dir = row[COL_DIR];
    const IOtype kind = IOstrTotype(dir);
    const ExportedProperties used = exported_properties(dir, r.signal->value == 0);
    // Most routes have nothing to report: the direction's words are made for the first problem only.
    std::string where_en, where_cn;
    for (const PropertyName& prop : properties) {
      const std::string& value = row[prop.column];
      if (value.empty()) continue;
      const bool exported = property_exported(used, prop.column);
      const bool shown = property_applies(kind, prop.column);
      if (exported && shown) continue;
      if (where_en.empty()) {
        where_en = dir.empty() ? std::string("no direction") : concat("direction \"", dir, "\"");
        where_cn = dir.empty() ? std::string("无方向") : concat("方向\"", dir, "\"");
      }
      Problem p;
      p.severity = Severity::Info;
      p.rule = kRuleHiddenProperty;
      if (!exported)
        p.message = {
            concat("Route ", route, ": ", prop.en, " \"", value, "\" is stored but not exported (", where_en, ")"),
            concat("功能", route, "的", prop.cn, "\"", value, "\"已保存，但不会导出(", where_cn, ")")};
      else
        p.message = {
            concat("Route ", route, ": ", prop.en, " \"", value, "\" is shown nowhere but exported (", where_en, ")"),
            concat("功能", route, "的", prop.cn, "\"", value, "\"界面上不显示，但会导出(", where_cn, ")")};
      p.routes = {route};
      p.property = kRouteColumnNames[prop.column];
      out.push_back(std::move(p));
    }
  }
}

// Makes the report independent of the order in which check_rules calls the rules. Pin, IP and
// domain are optional, and an absent one sorts before any value. The message is not compared, so
// rewording one can't reorder the report.
bool report_order(const Problem& a, const Problem& b) {
  return std::tie(a.severity, a.rule, a.pin, a.ip, a.domain, a.routes, a.property) <
         std::tie(b.severity, b.rule, b.pin, b.ip, b.domain, b.routes, b.property);
}

// ---------------------------------------------------------------------------------------------------------
// Quick fixes

// The routed, non-GPIO signals of one IP per mode (positions of IpModes::modes), in route table order.
// The pin's GPIO function carries no mode of its own: a route of it never makes an IP mixed.
using ModeRoutes = std::vector<std::vector<std::string>>;

ModeRoutes routes_by_mode(const RuleInputs& in, const std::string& ip) {
  ModeRoutes out;
  const std::vector<std::string>* names = in.modes.modes(ip);
  const SignalDS* signals = in.routes.signals();
  if (!names || !signals) return out;
  // Sized to all modes of the IP, so an unused mode is an empty list and the index is always the
  // mode's position. An IP without modes leaves the result empty, which used_modes counts as 0.
  out.resize(names->size());
  for (const auto& [route, row] : in.routes.data()) {
    const SignalRow* s = signals->find(route);
    if (!s || s->ip != ip || s->value == 0) continue;
    if (const auto mode = in.modes.mode_of(ip, route)) out[*mode].push_back(route);
  }
  return out;
}

std::size_t used_modes(const ModeRoutes& by_mode) {
  return static_cast<std::size_t>(
      std::count_if(by_mode.begin(), by_mode.end(), [](const auto& routes) { return !routes.empty(); }));
}

// The six route parameters of a signal as the views post them; a route unknown to the catalogue is named
// alone, as the function view deletes it.
CmdParams params_of(const SignalDS* signals, const std::string& route) {
  if (const SignalRow* s = signals ? signals->find(route) : nullptr)
    return route_params(s->pin, route, s->ip, s->reg, s->field, s->value);
  // Only the name is known here; the other texts stay empty and the value is 0.
  return route_params("", route, "", "", "", 0);
}

Command delete_command(const SignalDS* signals, const std::string& route) {
  return Command{CMD_DEL_ROUTE, SRC_ROUTE, params_of(signals, route)};
}

Command add_command(const SignalDS* signals, const std::string& route) {
  return Command{CMD_ADD_ROUTE, SRC_IP, params_of(signals, route)};
}

// Offers one fix for each route that could stay: a pin with routes A, B and C gets three fixes,
// each deleting the other two.
std::vector<QuickFix> collision_fixes(const Problem& problem, const RuleInputs& in) {
  std::vector<QuickFix> out;
  if (!problem.pin) return out;
  // Read again from the table, since the problem's own list may be out of date. With fewer than
  // two routes left the collision is gone.
  const std::vector<std::string> routes = in.routes.get_exist_route(*problem.pin);
  if (routes.size() < 2) return out;
  for (const std::string& keep : routes) {
    QuickFix fix;
    fix.keep = keep;
    std::vector<std::string> removed;
    for (const std::string& r : routes)
      if (r != keep) {
        removed.push_back(r);
        fix.commands.push_back(delete_command(in.routes.signals(), r));
      }
    const std::string list = join(removed, ", ");
    fix.label = {fmt::format("Keep {}, remove {}", keep, list), fmt::format("保留{}，删除{}", keep, list)};
    out.push_back(std::move(fix));
  }
  return out;
}

// Pins that carry more than one route after the commands but did not before.
std::size_t new_collisions(const RuleInputs& in, const std::vector<std::string>& removed,
                           const std::vector<std::string>& added) {
  // Used below without a null check, so the caller must make sure there is a catalogue;
  // mixed_mode_fixes returns early when there is none.
  const SignalDS* signals = in.routes.signals();
  std::unordered_map<std::string_view, int> count;
  for (const auto& [route, row] : in.routes.data())
    if (const SignalRow* s = signals->find(route)) ++count[s->pin];
  // The counts before the change are kept for comparison. A pin going from 1 to 2 routes counts as
  // a new collision; one going from 2 to 3 does not, as it collided already. A route whose twin
  // sits on the same pin gives 1 - 1 + 1 = 1, no collision.
  std::unordered_map<std::string_view, int> after = count;
  for (const std::string& r : removed)
    if (const SignalRow* s = signals->find(r)) --after[s->pin];
  // Only a pin that gains a route can start to collide, so the others needn't be looked at.
  std::unordered_set<std::string_view> touched;
  for (const std::string& r : added)
    if (const SignalRow* s = signals->find(r)) {
      ++after[s->pin];
      touched.insert(s->pin);
    }
  return static_cast<std::size_t>(std::count_if(touched.begin(), touched.end(), [&](std::string_view pin) {
    const auto before = count.find(pin);
    return after[pin] > 1 && (before == count.end() || before->second <= 1);
  }));
}

// Plans one fix per mode of the IP, including modes none of its routes uses yet, and leaves the
// choice to the user. The label names the new collisions and the lost routes, which is what the
// choice depends on.
std::vector<QuickFix> mixed_mode_fixes(const Problem& problem, const RuleInputs& in) {
  std::vector<QuickFix> out;
  const SignalDS* signals = in.routes.signals();
  if (!problem.ip || !signals) return out;
  const std::string& ip = *problem.ip;
  const ModeRoutes by_mode = routes_by_mode(in, ip);
  if (used_modes(by_mode) < 2) return out;
  // Dereferencing is fine here: two used modes can't be found unless the IP has a mode list.
  const std::vector<std::string>& names = *in.modes.modes(ip);

  for (std::size_t target = 0; target < names.size(); ++target) {
    QuickFix fix;
    fix.mode = names[target];
    std::vector<std::string> removed, added;
    std::vector<Command> carried;  // the moved routes' settings, on their twins
    // Routes from two modes can share a twin: with target M2, UART1_TX_M0 and UART1_TX_M1 both
    // become UART1_TX_M2. It is added once, with the settings of the route that comes first in the
    // table.
    std::unordered_set<std::string> planned;
    for (const auto& [route, row] : in.routes.data()) {
      const SignalRow* s = signals->find(route);
      if (!s || s->ip != ip || s->value == 0) continue;
      const auto mode = in.modes.mode_of(ip, route);
      if (!mode || *mode == target) continue;
      // Every route outside the target mode is deleted, whether or not a twin takes its place.
      removed.push_back(route);
      // The same signal in the target mode: the name with its mode part replaced.
      const std::string twin = route.substr(0, route.size() - names[*mode].size()) + names[target];
      // For UART1_TX_M0 and target M1, the 11 characters less the 2 of M0 leave UART1_TX_, and M1
      // is appended. The cut is exact because mode_of matched that mode as the end of the name.
      const SignalRow* t = signals->find(twin);
      if (!t || t->ip != ip) {
        // The target mode has no such signal in this IP. The route is still removed, and the label
        // says so.
        fix.dropped.push_back(route);
      } else if (!in.routes.data().contains(twin) && planned.insert(twin).second) {
        // Reached only if the twin is not routed yet. One that is already in the table keeps its
        // own settings, and the old route is just deleted.
        added.push_back(twin);
        const std::vector<Command> props = carry_properties(row, twin, *t);
        carried.insert(carried.end(), props.begin(), props.end());
      }
    }
    // The order matters: deletes first, so that old and new routes don't share pins in between,
    // then the adds, and the settings last, because they name twins that must exist by then.
    for (const std::string& r : removed) fix.commands.push_back(delete_command(signals, r));
    for (const std::string& r : added) fix.commands.push_back(add_command(signals, r));
    fix.commands.insert(fix.commands.end(), carried.begin(), carried.end());
    fix.collisions = new_collisions(in, removed, added);
    std::string en =
        fmt::format("Move {} to mode {} ({})", ip, fix.mode, plural(fix.collisions, "new collision", "new collisions"));
    std::string cn = fmt::format("将{}切换到模式{}（新增{}个冲突）", ip, fix.mode, fix.collisions);
    if (!carried.empty()) {
      en += "; settings carried over";
      cn += "；保留电气属性";
    }
    if (!fix.dropped.empty()) {
      const std::string list = join(fix.dropped, ", ");
      en += fmt::format("; {} has no {}: removed", fix.mode, list);
      cn += fmt::format("；模式{}没有对应信号，将删除: {}", fix.mode, list);
    }
    fix.label = {std::move(en), std::move(cn)};
    out.push_back(std::move(fix));
  }
  return out;
}

std::vector<QuickFix> unknown_route_fixes(const Problem& problem, const RuleInputs& in) {
  std::vector<QuickFix> out;
  if (problem.routes.size() != 1) return out;
  const std::string& route = problem.routes.front();
  const SignalDS* signals = in.routes.signals();
  // The route must still be in the table and still be unknown. Without a catalogue it counts as
  // unknown, as it does in resolve.
  if (!in.routes.data().contains(route) || (signals && signals->contains(route))) return out;
  QuickFix fix;
  fix.label = {fmt::format("Remove {}", route), fmt::format("删除{}", route)};
  fix.commands.push_back(delete_command(signals, route));
  out.push_back(std::move(fix));
  return out;
}

}  // namespace

std::vector<Problem> check_rules(const RuleInputs& in) {
  std::vector<Problem> out;
  const std::vector<Resolved> routes = resolve(in.routes);
  check_collisions(in, out);
  check_mixed_modes(in, routes, out);
  check_unknown_routes(routes, out);
  check_domains(in, routes, out);
  check_voltages(in, out);
  std::sort(out.begin(), out.end(), report_order);
  // Often most of the problems: they come sorted among themselves and are merged with the rest.
  std::vector<Problem> hidden;
  check_hidden_properties(routes, hidden);
  if (hidden.empty()) return out;
  std::vector<Problem> all;
  all.reserve(out.size() + hidden.size());
  std::merge(std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()),
             std::make_move_iterator(hidden.begin()), std::make_move_iterator(hidden.end()), std::back_inserter(all),
             report_order);
  return all;
}

ProblemCounts count_problems(const std::vector<Problem>& problems) {
  ProblemCounts c;
  for (const Problem& p : problems) {
    switch (p.severity) {
      case Severity::Error:
        ++c.errors;
        break;
      case Severity::Warning:
        ++c.warnings;
        break;
      case Severity::Info:
        ++c.infos;
        break;
    }
  }
  return c;
}

// Rules without a planner, such as the power-domain and hidden-property ones, get an empty list.
std::vector<QuickFix> plan_quick_fixes(const Problem& problem, const RuleInputs& in) {
  if (problem.rule == kRuleCollision) return collision_fixes(problem, in);
  if (problem.rule == kRuleMixedModes) return mixed_mode_fixes(problem, in);
  if (problem.rule == kRuleUnknownRoute) return unknown_route_fixes(problem, in);
  return {};
}

}  // namespace ppr

/*
 * Opens a project on a chip description and drives its tables the way the views do, turning each
 * broken property into a Violation. open_tables builds the tables, and exercise_open_project then
 * runs the steps in a fixed order: placement and peripheral lookups, exports, filters and sorts,
 * quick fixes, commands with Undo All, and last a save and reread. The steps share the same live
 * tables, so one that changes them has to put them back before the next begins; snapshots taken
 * before and after check this for the fixes and the commands.
 */
#include "open_project.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "harness.h"
#include "ppr/model/command_apply.h"
#include "ppr/store/file_util.h"
#include "ppr/export/power_export.h"
#include "ppr/check/rules.h"
#include "ppr/model/text_util.h"

namespace fuzzh {

namespace fs = std::filesystem;

void violation(std::string what) { throw Violation{std::move(what)}; }

// The folder is created on the first call, and later calls return the same path. Without a folder
// no harness that writes files could go on, so a failure to create it aborts.
const std::string& scratch_dir() {
  static const std::string dir = [] {
    std::string templ = (fs::temp_directory_path() / "muxsmith_fuzz_XXXXXX").string();
    // mkdtemp overwrites the X's inside the string's own buffer, so templ holds the real folder
    // name afterwards.
    if (!mkdtemp(templ.data())) std::abort();
    // Leaves no folder behind when the process ends normally.
    static const std::string* removed = new std::string(templ);
    // An atexit handler cannot capture, so the path reaches it through the static pointer. The
    // string behind it is never freed and therefore still exists while the process shuts down.
    // Errors from the removal go into ec and are dropped.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*removed, ec);
    });
    return templ;
  }();
  return dir;
}

// Takes the text through a real file, so the program's own writer and reader are both exercised.
// The same file name is used again on each call, so two calls must not overlap.
ppr::PPR reread_project(const std::string& text) {
  const fs::path file = fs::path(scratch_dir()) / "reread.ppr";
  ppr::write_file_atomic(file, text, ppr::LineEnd::LF);
  return ppr::PPR::create_from_file(file);
}

// The description is copied into shared ownership, so the project does not depend on the caller's
// object. The other fields are handles taken from that one project: commands_and_undo applies
// commands through t.project and looks at the outcome through t.pins and t.routes. Exceptions from
// opening pass through to the caller, and run_chip treats them as a rejected input.
OpenTables open_tables(const ppr::Json& chip, const ppr::PPR& project) {
  OpenTables t;
  t.project = ppr::OpenProject::open(project, ppr::ChipRef{std::make_shared<const ppr::Json>(chip), "fuzz.json"});
  t.signals = t.project->signals();
  t.pins = t.project->pins();
  t.power = t.project->domain_map();
  t.routes = t.project->routes();
  return t;
}

namespace {

// Stands in for an unchecked lookup in descriptions of any shape: when j is not an object or lacks
// the key, the result is a null value, which then fails the caller's is_object or is_array test.
// That null is static because it is returned by reference.
const ppr::Json& member(const ppr::Json& j, const char* key) {
  static const ppr::Json none;
  if (!j.is_object()) return none;
  const auto it = j.find(key);
  return it == j.end() ? none : *it;
}

// Tolerates malformed lists: a missing or non-array member gives an empty result, and elements
// that are not strings are skipped, so ["A", 3, "B"] gives A and B.
std::vector<std::string> string_list(const ppr::Json& ip, const char* key) {
  std::vector<std::string> out;
  const ppr::Json& list = member(ip, key);
  if (!list.is_array()) return out;
  for (const auto& s : list)
    if (s.is_string()) out.push_back(s.get<std::string>());
  return out;
}

// The pin view places each function of a pin in the column of its function value.
void pin_view_placement(const OpenTables& t) {
  for (const auto& [pin, row] : t.pins->data()) {
    if (row.functions.empty()) violation(fmt::format("pin {} is listed without functions", pin));
    // The functions of a pin are one string joined by slashes, so "A/B" is checked as two
    // catalogue lookups.
    for (const std::string& fn : ppr::split(row.functions, '/')) {
      const ppr::SignalRow* sig = t.signals->find(fn);
      if (!sig) violation(fmt::format("pin {} lists {}, which the catalogue lacks", pin, fn));
      (void)t.pins->get_fun_with_val(fn);
    }
    (void)t.pins->get_pin_functions_with_val(pin);
    (void)t.pins->get_pin_gpio(pin);
  }
}

// The peripheral tree: IPs, their modes, their routable signals in character-code order under their mode.
void peripheral_model(const ppr::Json& chip, const OpenTables& t, const ppr::IpModes& modes) {
  const ppr::Json& ips = member(chip, "ip");
  if (!ips.is_object()) return;
  for (auto it = ips.begin(); it != ips.end(); ++it) {
    std::vector<std::string> signals = string_list(it.value(), "signal");
    std::sort(signals.begin(), signals.end());
    for (const std::string& s : signals) {
      // A signal without a register field value cannot be routed, so it gets no place in the tree.
      if (!t.routes->get_fun_reg_field_value(s)) continue;
      (void)modes.mode_of(it.key(), s);
      (void)t.routes->get_fun_ip(s);
    }
  }
}

// Rows of the pin table must honour the filters and come out sorted by the keys.
void check_pin_rows(const ppr::PinPanelDS& pins) {
  // The checks use the filters, text and sort keys currently set on the table, so callers set
  // those first and then call this.
  const std::vector<ppr::PinPanelDS::Item> rows = pins.rows();
  if (rows.size() > pins.data().size()) violation("the pin table shows more rows than it holds");
  const auto& f = pins.filters();
  const bool routed = std::find(f.begin(), f.end(), "routed") != f.end();
  const bool collision = std::find(f.begin(), f.end(), "collision") != f.end();
  // Any key other than gpio, functions and to is compared by pin name. Returning a reference
  // avoids copying strings for each comparison.
  auto key_of = [](const ppr::PinPanelDS::Item& item, const std::string& key) -> const std::string& {
    if (key == "gpio") return item.second.gpio;
    if (key == "functions") return item.second.functions;
    if (key == "to") return item.second.to;
    return item.first;
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& [pin, row] = rows[i];
    if (routed && row.to.empty()) violation(fmt::format("routed filter shows unrouted pin {}", pin));
    // The routes of a pin are joined by slashes, so a slash in the field means at least two of
    // them.
    if (collision && row.to.find('/') == std::string::npos)
      violation(fmt::format("collision filter shows pin {} with one route", pin));
    if (!ppr::icontains(pin, pins.filter_text()) && !ppr::icontains(row.gpio, pins.filter_text()))
      violation(fmt::format("filter text {} shows pin {}", pins.filter_text(), pin));
    // The first row has no predecessor to compare with, and without sort keys no order is
    // promised.
    if (i == 0 || pins.sort_keys().empty()) continue;
    for (const std::string& key : pins.sort_keys()) {
      // The first key that differs decides the order. With keys gpio and pin, the rows (G1, A2)
      // and (G1, B1) tie on gpio, go on to pin, and A2 before B1 ends the comparison. Rows equal
      // in all keys may stand in either order.
      const int c = key_of(rows[i - 1], key).compare(key_of(rows[i], key));
      if (c < 0) break;
      if (c > 0) violation(fmt::format("pin rows out of order by {} at {}", key, pin));
    }
  }
}

// Works on the live table, not on a copy, so it ends with filters, sort keys and text cleared; the
// later steps expect to see unfiltered rows.
void pin_table_views(ppr::PinPanelDS& pins) {
  std::vector<std::string> texts{"", "a1", "gpio", "(", "."};
  // The name of the pin in the middle of the table guarantees one text taken from real data,
  // whatever the chip calls its pins.
  if (!pins.data().empty()) texts.push_back(pins.data().at(pins.data().size() / 2).first);
  const std::vector<std::vector<std::string>> sorts{{}, {"pin"}, {"gpio", "pin"}, {"to", "functions"}, {"bogus"}};
  const std::vector<std::vector<std::string>> filters{{}, {"routed"}, {"collision"}, {"routed", "collision", "x"}};
  // Filters, sorts and texts advance together instead of in all combinations. Pass 1 uses the
  // routed filter, sort key pin and text "a1"; pass 2 uses collision, gpio then pin, and "gpio".
  for (std::size_t i = 0; i < filters.size(); ++i) {
    pins.clear_filter();
    for (const auto& c : filters[i]) pins.add_filter(c);
    for (const auto& key : pins.sort_keys()) pins.del_sort(std::string(key));
    while (!pins.sort_keys().empty()) pins.del_sort(pins.sort_keys().front());
    for (const auto& k : sorts[i % sorts.size()]) pins.add_sort(k);
    pins.set_filter_text(texts[i % texts.size()]);
    check_pin_rows(pins);
  }
  // The state the pin view starts with.
  pins.clear_filter();
  while (!pins.sort_keys().empty()) pins.del_sort(pins.sort_keys().front());
  pins.set_filter_text("");
  for (const std::string& t : texts) {
    pins.set_filter_text(t);
    check_pin_rows(pins);
  }
  pins.set_filter_text("");
  (void)ppr::PinPanelDS::cut_fun_with_val(texts.back() + "(3)");
}

void route_table_views(ppr::RoutePanelDS& routes) {
  for (const auto& [route, row] : routes.data()) {
    (void)routes.get_fun_ip(route);
    (void)routes.get_fun_io(route);
    (void)routes.get_fun_gpio(route);
    (void)routes.get_fun_power_io(route);
    (void)routes.get_fun_value(route);
    (void)routes.is_gpio_fun(route);
    // A route without a pin is left out of the check. For the others the two lookups must agree:
    // route to pin, then pin back to its routes.
    if (auto pin = routes.get_fun_pin(route)) {
      const std::vector<std::string> on_pin = routes.get_exist_route(*pin);
      if (std::find(on_pin.begin(), on_pin.end(), route) == on_pin.end())
        violation(fmt::format("route {} is not among the routes of its pin {}", route, *pin));
    }
  }
  for (const char* text : {"", "art", "_", "("}) {
    routes.set_filter_text(text);
    for (const auto& [route, row] : routes.rows())
      if (!ppr::icontains(route, text)) violation(fmt::format("filter {} shows route {}", text, route));
  }
  // Clears the text again so that later steps see all routes.
  routes.set_filter_text("");

  const auto collisions = routes.get_collision();
  for (std::size_t i = 0; i < collisions.size(); ++i) {
    const auto& [pin, list] = collisions[i];
    if (list.size() < 2) violation(fmt::format("collision on {} with {} route(s)", pin, list.size()));
    // The comparison is strict, so it rejects a pin listed twice as well as a wrong order.
    if (i > 0 && !(collisions[i - 1].first < pin)) violation("collision pins out of order");
    for (const std::string& r : list)
      if (routes.get_fun_pin(r) != pin) violation(fmt::format("collision route {} is not on pin {}", r, pin));
  }
}

// Keyed snapshot of both tables, order left aside: undo puts a deleted route back at the end.
struct Snapshot {
  std::map<std::string, ppr::RouteRow> routes;
  // A multiset ignores order but keeps repeats: "A/B" equals "B/A", while "A/A" differs from "A".
  std::map<std::string, std::multiset<std::string>> pins;
  bool operator==(const Snapshot& o) const { return routes == o.routes && pins == o.pins; }
};

Snapshot snapshot(const OpenTables& t) {
  Snapshot s;
  for (const auto& [route, row] : t.routes->data()) s.routes.emplace(route, row);
  for (const auto& [pin, row] : t.pins->data()) {
    auto& set = s.pins[pin];
    for (const std::string& fn : ppr::split(row.to, '/')) set.insert(fn);
  }
  return s;
}

// Text for the violation message only. Pins without routes are left out to keep the two dumps
// short enough to compare.
std::string describe(const Snapshot& s) {
  std::string out;
  for (const auto& [route, row] : s.routes) out += fmt::format("{}=[{}] ", route, fmt::join(row, ","));
  out += "| ";
  for (const auto& [pin, set] : s.pins)
    if (!set.empty()) out += fmt::format("{}:{} ", pin, fmt::join(set, "/"));
  return out;
}

// Builds the command a view would send. A function with no known IP or register field still gives
// a command, with an empty IP name or a default register entry, so the apply code meets that case
// too.
ppr::Command add_command(const OpenTables& t, const std::string& pin, const std::string& fn, int source) {
  const auto rfv = t.routes->get_fun_reg_field_value(fn).value_or(ppr::RegFieldValue{});
  return ppr::Command{CMD_ADD_ROUTE, source,
                      ppr::route_params(pin, fn, t.routes->get_fun_ip(fn).value_or(""), rfv.reg, rfv.field, rfv.value)};
}

// What a person does in the views: add functions to pins, change properties, delete routes; then Undo All.
void commands_and_undo(OpenTables& t) {
  const Snapshot before = snapshot(t);
  ppr::ChangeHistory& history = t.project->history();
  // The undo loop below runs until the history has nothing left. A record from before the snapshot
  // would be undone as well and make the final comparison fail.
  history.clear();
  auto apply = [&](const ppr::Command& c) { (void)t.project->apply(c); };

  // Adds: a few pins, each with up to three functions that are not routed yet (a routed one is offered
  // for deletion instead), so some pins end with a collision.
  std::size_t pins_done = 0;
  for (const auto& [pin, row] : t.pins->data()) {
    // The counter is compared before it is raised, so six pins are worked on and the loop stops at
    // the seventh.
    if (pins_done++ == 6) break;
    int added = 0;
    for (const std::string& fn : ppr::split(row.functions, '/')) {
      if (added == 3) break;
      if (t.routes->data().contains(fn)) continue;
      // Looks at the pin's own route list as well, because a function can be shown on the pin
      // without having a row in the route table.
      const std::vector<std::string> to = t.pins->get_route(pin);
      if (std::find(to.begin(), to.end(), fn) != to.end()) continue;
      // The source alternates with the count: the first and third add come from the pin view, the
      // second from the IP view.
      apply(add_command(t, pin, fn, added % 2 ? SRC_IP : SRC_PIN));
      ++added;
    }
  }
  // Property changes of every kind, the reserved and an unknown one included, on the first routes.
  const std::vector<std::string> values{"pull-up", "level 6", "level 3", "schmitt", "I/O", "High", "", "\xe4\xb8\xad"};
  std::size_t changed = 0;
  // The names are copied out before anything else changes, because the deletes below take rows out
  // of the table being listed. Added routes are included, since the adds are already done.
  std::vector<std::string> names;
  for (const auto& [route, row] : t.routes->data()) names.push_back(route);
  for (const std::string& route : names) {
    if (changed++ == 4) break;
    for (int kind : {int{CH_PULL}, int{CH_STRENGTH}, int{CH_SLEW}, int{CH_SCHMITT}, int{CH_DIR}, int{CH_LEVEL},
                     int{CH_ROUTE}, 42}) {
      // A kind that maps to no column takes its old value from the direction column, so a command
      // can still be formed for it.
      const auto col = ppr::property_of_change(kind).value_or(ppr::COL_DIR);
      const std::string old = t.routes->get_property(route, ppr::kRouteColumnNames[col]).value_or("");
      // The index shifts by one per route, so the same kind gets another value each time,
      // including ones that do not suit the property. For kind 42 the first route has changed at
      // 1, and 43 % 8 = 3 picks "schmitt"; the second route gets "I/O".
      const std::string& value = values[(changed + static_cast<std::size_t>(kind)) % values.size()];
      apply(ppr::Command{CMD_CHANGE_ROUTE_PROP, SRC_ROUTE,
                         ppr::CmdParams{t.routes->get_fun_pin(route).value_or(""), route, kind, value, old}});
    }
  }
  // Deletes: every other route, from the pin that shows it (the catalogue's pin when none does).
  for (std::size_t i = 0; i < names.size(); i += 2) {
    const std::string& route = names[i];
    std::string pin = t.routes->get_fun_pin(route).value_or("");
    // The pin that actually lists the route takes precedence over the one looked up above; the
    // search stops at the first match.
    for (const auto& [p, row] : t.pins->data()) {
      const std::vector<std::string> to = ppr::split(row.to, '/');
      if (std::find(to.begin(), to.end(), route) != to.end()) {
        pin = p;
        break;
      }
    }
    const auto rfv = t.routes->get_fun_reg_field_value(route).value_or(ppr::RegFieldValue{});
    apply(ppr::Command{
        CMD_DEL_ROUTE, SRC_ROUTE,
        ppr::route_params(pin, route, t.routes->get_fun_ip(route).value_or(""), rfv.reg, rfv.field, rfv.value)});
  }
  apply(ppr::Command{CMD_CHANGE_POWER, SRC_POWER, ppr::CmdParams{"VCCIO1", 2, "1.8V", "3.3V"}});
  apply(ppr::Command{CMD_JUMP_INTO_PIN, SRC_ROUTE, ppr::CmdParams{"A1"}});

  // Checks both tables in their changed state, before the undo takes the changes back.
  route_table_views(*t.routes);
  check_pin_rows(*t.pins);
  for (const auto& entry : history.undo_list()) (void)ppr::log_row(entry.record);

  const std::size_t recorded = history.undo_list().size();
  // Each call to undo() hands over the inverse commands to apply, and an empty list means nothing
  // is left. Applying them must not create records: those would be new history, and the count
  // compared below would no longer match.
  for (std::vector<ppr::Command> inverse = history.undo(); !inverse.empty(); inverse = history.undo())
    for (const ppr::Command& c : inverse)
      if (t.project->apply(c).record) violation("a command from undo was recorded");
  if (history.redo_list().size() != recorded) violation("Undo All did not move every record to the redo list");
  const Snapshot after = snapshot(t);
  if (!(after == before))
    violation(fmt::format("Undo All changed the tables\nbefore: {}\nafter:  {}", describe(before), describe(after)));
}

// The design-rule check, and the first quick fix of each problem applied and undone.
void rules_and_fixes(const ppr::Json& chip, const ppr::PPR& project, OpenTables& t, const ppr::PowerDomains& domains,
                     const ppr::IpModes& modes) {
  const ppr::RuleInputs in{*t.routes, domains, modes, project.IOPower()};
  const std::vector<ppr::Problem> problems = ppr::check_rules(in);
  // Runs the check a second time on unchanged tables; only the number of problems is compared.
  if (ppr::check_rules(in).size() != problems.size()) violation("the check is not a pure function of the tables");
  (void)ppr::count_problems(problems);
  std::size_t fixed = 0;
  for (const ppr::Problem& p : problems) {
    if (fixed == 3) break;
    const std::vector<ppr::QuickFix> fixes = ppr::plan_quick_fixes(p, in);
    if (fixes.empty()) continue;
    // Counts only problems that offer a fix, so those without one do not use up the limit of
    // three.
    ++fixed;
    const Snapshot before = snapshot(t);
    std::vector<ppr::UndoRecord> log;
    for (const ppr::Command& c : fixes.front().commands) {
      // Goes straight to the tables instead of through t.project->apply, so the records in log are
      // what the undo below works from.
      ppr::CommandResult r = ppr::apply_command_tables(t.pins.get(), t.routes.get(), c);
      if (r.record) log.push_back(std::move(*r.record));
    }
    (void)ppr::check_rules(in);
    // Newest change first: a later command may build on an earlier one, so undoing them in the
    // original order could work on a state that never existed.
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      ppr::apply_command_tables(t.pins.get(), t.routes.get(), ppr::inverse_command(*it));
    // The problem list was computed once, before any fix, so the tables must be back in that state
    // before the next problem is planned.
    if (!(snapshot(t) == before))
      violation(fmt::format("undoing the quick fix {} of {} changed the tables", fixes.front().label[0], p.rule));
  }
  (void)chip;
}

// The project as the window saves it (every route row of the table, in table order), read back: the route
// table built from the file equals the one it was saved from.
void save_and_reread(const ppr::Json& chip, const ppr::PPR& project, const OpenTables& t) {
  ppr::JsonMap routes;
  for (const auto& [route, row] : t.routes->data()) {
    ppr::Json jrow = ppr::Json::array();
    for (const std::string& v : row) jrow.push_back(v);
    routes.put(route, std::move(jrow));
  }
  const ppr::PPR saved(project.Chip(), project.Name(), &routes, &project.IOPower());
  std::string text;
  try {
    // The same fixed date is passed to both saves, so the texts can be compared byte for byte.
    text = saved.to_text("2024-01-01");
  } catch (const nlohmann::json::type_error&) {
    return;  // text that is not UTF-8: the save is refused and reported
  }
  // The lambda lets back be initialised from inside a try block. The catch branch needs no return,
  // since violation() never comes back, and Violation is not a std::exception, so handlers like
  // this one do not swallow it.
  ppr::PPR back = [&] {
    try {
      return reread_project(text);
    } catch (const std::exception& e) {
      violation(fmt::format("a saved project does not open: {}\n{}", e.what(), text));
    }
  }();
  if (!(back.IORoute() == saved.IORoute()) || !(back.IOPower() == saved.IOPower()) || back.Name() != saved.Name() ||
      back.Chip() != saved.Chip())
    violation("a saved project reads back different:\n" + text);
  // Goes further than the field comparison above: the text as a whole must be reproduced, layout
  // included.
  if (back.to_text("2024-01-01") != text) violation("a saved project does not save to the same bytes:\n" + text);
  OpenTables again = [&] {
    try {
      return open_tables(chip, back);
    } catch (const std::exception& e) {
      violation(fmt::format("a saved project does not open on its chip: {}\n{}", e.what(), text));
    }
  }();
  // The comparison is against the table as it stands now, after Undo All, which is also what was
  // saved.
  if (!(again.routes->data() == t.routes->data())) violation("the route table of a saved project differs");
  if (again.routes->get_dts_string(project.Chip()) != t.routes->get_dts_string(project.Chip()))
    violation("the pinctrl text of a saved project differs");
}

}  // namespace

// Missing chip sections are accepted, because member() gives null for them. Exceptions that escape
// from here are not expected errors: run_chip makes this call outside its try blocks, so they end
// the run as a fault. The save comes last and therefore writes the tables as the undo left them.
void exercise_open_project(const ppr::Json& chip, const ppr::PPR& project, OpenTables& t) {
  const ppr::IpModes modes(member(chip, "ip"));
  const ppr::PowerDomains domains(member(chip, "power_domain"));
  pin_view_placement(t);
  peripheral_model(chip, t, modes);

  const std::vector<ppr::PowerRow> power_rows = ppr::power_rows(domains, &project.IOPower());
  const std::vector<ppr::IpGpio> ip_gpios = ppr::ip_first_gpios(member(chip, "ip"));
  (void)ppr::gpio_map_text(power_rows, domains);
  (void)ppr::ip_map_text(power_rows, domains, ip_gpios);
  const std::string io_domains = ppr::io_domain_dts(power_rows);
  // Builds the rows and the text a second time from the same inputs; a difference would mean that
  // hidden state or an unstable order got into the export.
  if (ppr::io_domain_dts(ppr::power_rows(domains, &project.IOPower())) != io_domains)
    violation("the IO-domain text is not a function of the project");

  pin_table_views(*t.pins);
  route_table_views(*t.routes);
  const std::string dts = t.routes->get_dts_string(project.Chip());
  // Holds in both directions: no routes means no text, and at least one route means some text.
  if (t.routes->data().empty() != dts.empty()) violation("pinctrl text and route table disagree on emptiness");

  rules_and_fixes(chip, project, t, domains, modes);
  commands_and_undo(t);
  save_and_reread(chip, project, t);
}

}  // namespace fuzzh

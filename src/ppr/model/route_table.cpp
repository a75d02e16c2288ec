/*
 * Keeps a project's routes as rows of six texts and answers questions about them by looking each
 * route name up in the signal catalogue. Rows enter through a constructor, from JSON values or
 * straight from the project file's document, and either way a row that is not six strings is
 * refused. Later changes go through own_rows(), which first separates the table from a snapshot
 * that shared_data() has handed out. Catalogue lookups, collisions and the export tree are worked
 * out anew at each call, so nothing has to be refreshed after a change.
 */
#include "ppr/model/route_table.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "ppr/model/chip_error.h"
#include "ppr/model/ppr.h"
#include "ppr/model/stored_routes.h"
#include "ppr/model/text_util.h"
#include "ppr/store/json_reader.h"

namespace ppr {

// The order must match RouteCol, because route_column_from_name casts the index found here to the
// enum: "slew" at index 2 becomes COL_SLEW.
const std::array<const char*, 6> kRouteColumnNames = {"pull", "strength", "slew", "schmitt", "dir", "level"};

std::optional<RouteCol> route_column_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kRouteColumnNames.size(); ++i)
    if (name == kRouteColumnNames[i]) return static_cast<RouteCol>(i);
  return std::nullopt;
}

namespace {

[[noreturn]] void throw_bad_route_row(std::string_view name) {
  throw ChipDataError(fmt::format("project: route \"{}\" is not an array of six strings", name));
}

// Calls `each(name, cells)` for every route of the document, in the order of the JSON value (a repeated
// route name counts once, at its first place, with its last row); the six cells are checked to be strings.
template <class Each>
void for_each_stored_row(const StoredRoutes& routes, const Each& each) {
  for (const auto& [name, value] : object_members(routes.routes)) {
    std::array<std::string_view, 6> texts;
    // Rows before a bad one have already reached `each` when this throws.
    if (!stored_row_texts(value, texts)) throw_bad_route_row(name);
    each(name, texts);
  }
}

}  // namespace

void check_route_row(const std::string& name, const Json& value) {
  // The array test is needed beside the size: a JSON object with six string members would pass the
  // other two conditions.
  bool ok = value.is_array() && value.size() == 6;
  if (ok)
    for (const auto& v : value) ok = ok && v.is_string();
  if (!ok) throw_bad_route_row(name);
}

void check_route_rows(const PPR& project) {
  // The document is asked for first because IORoute() would convert its routes, after which
  // stored_routes() is null.
  if (const StoredRoutes* stored = project.stored_routes())
    for_each_stored_row(*stored, [](std::string_view, const std::array<std::string_view, 6>&) {});
  else
    for (const auto& [name, value] : project.IORoute()) check_route_row(name, value);
}

RoutePanelDS::RoutePanelDS(const JsonMap* routes, std::shared_ptr<const SignalDS> signals,
                           std::shared_ptr<const PowerDS> power)
    : signals_(std::move(signals)), power_(std::move(power)) {
  if (!routes) return;
  rows_->reserve(routes->size());
  for (const auto& [name, value] : *routes) {
    // Must come before the reads below: operator[] on a const JSON array does not check the index,
    // and get() on a non-string would throw the JSON library's error, which does not name the
    // route.
    check_route_row(name, value);
    RouteRow row;
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = value[i].get<std::string>();
    rows_->put(name, std::move(row));
  }
}

RoutePanelDS::RoutePanelDS(const StoredRoutes& routes, std::shared_ptr<const SignalDS> signals,
                           std::shared_ptr<const PowerDS> power)
    : signals_(std::move(signals)), power_(std::move(power)) {
  rows_->reserve(routes.routes.size());
  for_each_stored_row(routes, [this](std::string_view name, const std::array<std::string_view, 6>& texts) {
    RouteRow row;
    // The cells are views into the document, so their characters are copied into the table's own
    // row.
    for (std::size_t i = 0; i < row.size(); ++i) row[i].assign(texts[i].data(), texts[i].size());
    rows_->put(std::string(name), std::move(row));
  });
}

std::vector<RoutePanelDS::Item> RoutePanelDS::rows() const {
  std::vector<Item> out;
  out.reserve(rows_->size());
  for (const auto& row : *rows_)
    if (icontains(row.first, filter_text_)) out.emplace_back(row);
  return out;
}

void RoutePanelDS::set_property(const std::optional<std::string>& to, const RouteProps& props) {
  if (!to) return;
  // The row is added even when `props` holds nothing.
  RouteRow& row = own_rows().get_or_add(*to);
  // Listed in RouteCol order, so given[i] belongs to row[i]. An absent property keeps the old
  // text, while a present but empty one clears it.
  const std::optional<std::string>* given[6] = {&props.pull,    &props.strength, &props.slew,
                                                &props.schmitt, &props.dir,      &props.level};
  for (std::size_t i = 0; i < row.size(); ++i)
    if (*given[i]) row[i] = **given[i];
}

void RoutePanelDS::set_added(const std::string& route) {
  const SignalRow* signal = signals_ ? signals_->find(route) : nullptr;
  RouteRow& row = own_rows().get_or_add(route);
  for (const RouteCol col : {COL_PULL, COL_STRENGTH, COL_SLEW, COL_SCHMITT}) row[col].clear();
  // An unknown route and a function value of 0 both give an empty view here, so a direction left
  // from before is cleared, not kept.
  const std::string_view dir = signal ? added_direction(*signal) : std::string_view();
  row[COL_DIR].assign(dir.data(), dir.size());
}

void RoutePanelDS::set_cell(const std::string& route, RouteCol col, const std::string& value) {
  own_rows().get_or_add(route)[col] = value;
}

// An unknown route and an unknown column both give nullopt; a property that is merely unset comes
// back as an empty string.
std::optional<std::string> RoutePanelDS::get_property(const std::string& route, std::string_view column) const {
  const RouteRow* row = rows_->find(route);
  if (!row) return std::nullopt;
  const auto col = route_column_from_name(column);
  if (!col) return std::nullopt;
  return (*row)[*col];
}

void RoutePanelDS::del_property(const std::string& route) {
  // Looking first avoids copying a shared table when there is nothing to erase.
  if (rows_->contains(route)) own_rows().erase(route);
}

void RoutePanelDS::clear() {
  if (!rows_->empty()) own_rows().clear();
}

// Copy on write: while a snapshot is held the count is at least 2, so the rows are copied and the
// holder keeps the old table. References into the rows taken before this call may then belong to
// that old table, so take them from the result. The count is exact only while no other thread
// copies or drops the pointer.
RouteRows& RoutePanelDS::own_rows() {
  if (rows_.use_count() > 1) rows_ = std::make_shared<RouteRows>(*rows_);
  return *rows_;
}

namespace {
// Null stands for both a missing catalogue and an unknown function, so the getters below answer
// absent in either case.
const SignalRow* lookup(const SignalDS* signals, const std::string& function) {
  return signals ? signals->find(function) : nullptr;
}
}  // namespace

std::optional<std::string> RoutePanelDS::get_fun_ip(const std::string& function) const {
  if (const SignalRow* r = lookup(signals_.get(), function)) return std::string(r->ip);
  return std::nullopt;
}

std::optional<std::string> RoutePanelDS::get_fun_io(const std::string& function) const {
  if (const SignalRow* r = lookup(signals_.get(), function)) return std::string(r->io);
  return std::nullopt;
}

std::optional<std::string> RoutePanelDS::get_fun_pin(const std::string& function) const {
  if (const SignalRow* r = lookup(signals_.get(), function)) return std::string(r->pin);
  return std::nullopt;
}

std::optional<std::string> RoutePanelDS::get_fun_gpio(const std::string& function) const {
  if (const SignalRow* r = lookup(signals_.get(), function)) return std::string(r->gpio);
  return std::nullopt;
}

std::optional<std::string> RoutePanelDS::get_fun_power_io(const std::string& function) const {
  if (!power_) return std::nullopt;
  const SignalRow* r = lookup(signals_.get(), function);
  if (!r) return std::nullopt;
  // The catalogue's GPIO name is the key into the power table, which is why both tables are
  // needed.
  return power_->get_power_io(std::string(r->gpio));
}

std::optional<RegFieldValue> RoutePanelDS::get_fun_reg_field_value(const std::string& function) const {
  if (const SignalRow* r = lookup(signals_.get(), function))
    return RegFieldValue{std::string(r->reg), std::string(r->field), r->value};
  return std::nullopt;
}

std::optional<int> RoutePanelDS::get_fun_value(const std::string& function) const {
  if (const SignalRow* r = lookup(signals_.get(), function)) return r->value;
  return std::nullopt;
}

std::optional<bool> RoutePanelDS::is_gpio_fun(const std::string& function) const {
  // An off_width_val ending in ",0" gives true and one ending in ",3" gives false; an unknown
  // function gives nullopt, not false.
  if (const SignalRow* r = lookup(signals_.get(), function)) return r->value == 0;
  return std::nullopt;
}

std::vector<std::string> RoutePanelDS::get_exist_route(const std::string& pin) const {
  std::vector<std::string> out;
  if (!signals_) return out;
  for (const auto& [route, row] : *rows_) {
    const SignalRow* r = signals_->find(route);
    if (r && r->pin == pin) out.push_back(route);
  }
  return out;
}

std::vector<std::pair<std::string, std::vector<std::string>>> RoutePanelDS::get_collision() const {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  if (!signals_) return out;
  // Count the routes per catalogue pin first: most pins carry one route, and only the pins that collide
  // get a list, filled in table order by a second walk over the resolved rows.
  std::vector<std::pair<std::string_view, std::size_t*>> resolved;  // (route, its pin's count)
  resolved.reserve(rows_->size());
  // Pointers to the counts stay valid while pins are added, since unordered_map does not move its
  // elements, even on a rehash.
  std::unordered_map<std::string_view, std::size_t> count;
  count.reserve(rows_->size());
  for (const auto& [route, row] : *rows_)
    if (const SignalRow* r = signals_->find(route)) resolved.emplace_back(route, &count[r->pin]);
  for (auto& [route, n] : resolved) ++*n;
  std::unordered_map<const std::size_t*, std::size_t> slot;  // colliding pin -> position in `out`
  // With A and C on pin P1 and B on P2, the counts are 2 and 1, so only P1 gets an entry, later
  // filled with A and C.
  for (const auto& [pin, n] : count)
    if (n > 1) {
      // Taken before the entry is appended, so out.size() is the index it will have.
      slot.emplace(&n, out.size());
      out.emplace_back(std::string(pin), std::vector<std::string>());
    }
  if (out.empty()) return out;
  for (const auto& [route, n] : resolved)
    if (*n > 1) out[slot.at(n)].second.emplace_back(route);
  // The hash map's order is unspecified, hence the sort. It has to follow the filling, because
  // `slot` holds positions in the unsorted list.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::optional<ExportNode> RoutePanelDS::get_route_tree(const std::string& chip) const {
  if (rows_->empty()) return std::nullopt;

  struct Exported {
    const OrderedTable<RouteRow>::Row* route;
    const SignalRow* signal;
  };
  std::vector<Exported> exported;
  exported.reserve(rows_->size());
  for (const auto& row : *rows_) {
    const SignalRow* signal = signals_ ? signals_->find(row.first) : nullptr;
    if (!signal) {
      SPDLOG_DEBUG("route {} is not in the signal catalogue: left out of the pinctrl export", row.first);
      continue;
    }
    if (signal->gpio.size() < 3) {
      SPDLOG_DEBUG("route {} has GPIO name \"{}\", too short for bank and pin: left out of the pinctrl export",
                   row.first, signal->gpio);
      continue;
    }
    exported.push_back({&row, signal});
  }
  // Grouped by IP; within an IP the routes keep table order.
  std::stable_sort(exported.begin(), exported.end(),
                   [](const Exported& a, const Exported& b) { return a.signal->ip < b.signal->ip; });

  // If every row was left out, the result is still a tree, just a root without children.
  ExportNode root{chip, std::make_unique<BoardElem>(chip), {}};
  root.children.reserve(exported.size());
  for (const Exported& e : exported) {
    // Comparing with the last node is enough because the sort put equal IPs side by side: I2C,
    // UART, UART gives two nodes.
    if (root.children.empty() || root.children.back().name != e.signal->ip)
      root.children.push_back({std::string(e.signal->ip), std::make_unique<ModuleElem>(std::string(e.signal->ip)), {}});
    const std::string& name = e.route->first;
    const RouteRow& r = e.route->second;
    root.children.back().children.push_back(
        {name,
         std::make_unique<SignalElem>(name, r[COL_PULL], r[COL_STRENGTH], r[COL_SLEW], r[COL_SCHMITT], r[COL_DIR],
                                      r[COL_LEVEL], std::string(e.signal->gpio), e.signal->value),
         {}});
  }
  return root;
}

std::string RoutePanelDS::get_dts_string(const std::string& chip) const {
  const auto tree = get_route_tree(chip);
  // Only a table without rows ends here; a root without children still goes to assemble_dts.
  if (!tree) return {};
  return assemble_dts(*tree);
}

}  // namespace ppr

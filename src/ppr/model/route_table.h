// Route table: one row per routed signal with its six electrical properties.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ppr/export/dts_export.h"
#include "ppr/model/json_types.h"
#include "ppr/model/ordered_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/signal_catalogue.h"

namespace ppr {

// Positions of the six property texts of a route row.
enum RouteCol { COL_PULL = 0, COL_STRENGTH = 1, COL_SLEW = 2, COL_SCHMITT = 3, COL_DIR = 4, COL_LEVEL = 5 };
// Column names in row order: "pull", "strength", "slew", "schmitt", "dir", "level".
extern const std::array<const char*, 6> kRouteColumnNames;
std::optional<RouteCol> route_column_from_name(std::string_view name);

// The direction a route has right after its add: the catalogue's, none for its pin's GPIO function.
inline std::string_view added_direction(const SignalRow& signal) {
  return signal.value != 0 ? signal.io : std::string_view();
}

// Named properties of set_property: only the given ones are stored.
struct RouteProps {
  std::optional<std::string> pull, strength, slew, schmitt, dir, level;
};

// A project's route row: an array of six strings. Throws ChipDataError naming the route otherwise.
void check_route_row(const std::string& name, const Json& value);

class PPR;
struct StoredRoutes;  // ppr/model/stored_routes.h

// Every route row of the project, checked as check_route_row checks one; routes still in the project
// file's document are checked there, without converting them. Throws ChipDataError.
void check_route_rows(const PPR& project);

class RoutePanelDS {
 public:
  using Item = std::pair<std::string, RouteRow>;  // (route name, row)

  // `routes` may be null (empty table). A member whose value is not an array of six strings throws
  // ChipDataError naming the route. `signals` and `power` may be null: lookups then answer absent.
  RoutePanelDS(const JsonMap* routes, std::shared_ptr<const SignalDS> signals, std::shared_ptr<const PowerDS> power);
  // The same from the routes as the project file's document holds them, read where they lie.
  RoutePanelDS(const StoredRoutes& routes, std::shared_ptr<const SignalDS> signals,
               std::shared_ptr<const PowerDS> power);

  // Every row, whatever the filter text.
  const OrderedTable<RouteRow>& data() const { return *rows_; }
  // The same rows as a value to share: a save hands them to the project without a copy, and the table
  // copies them before it next changes while the project still holds them.
  std::shared_ptr<const RouteRows> shared_data() const { return rows_; }
  // Rows whose route name contains the filter text (case-insensitive, literal), in table order.
  std::vector<Item> rows() const;
  void set_filter_text(const std::string& text) { filter_text_ = text; }
  const std::string& filter_text() const { return filter_text_; }

  // Without `to` nothing happens; a new route gets a row of six empty texts first.
  void set_property(const std::optional<std::string>& to, const RouteProps& props);
  // What an add leaves in a route's row: no pull, strength, slew or Schmitt, the catalogue's direction
  // unless the route is its pin's GPIO function (none then, and none for a route outside the catalogue);
  // the level as it was. A new route gets its row first.
  void set_added(const std::string& route);
  // One property of a route; a new route gets a row of six empty texts first.
  void set_cell(const std::string& route, RouteCol col, const std::string& value);
  // Room for `n` rows in all.
  void reserve(std::size_t n) { own_rows().reserve(n); }
  std::optional<std::string> get_property(const std::string& route, std::string_view column) const;
  void del_property(const std::string& route);
  void clear();

  std::optional<std::string> get_fun_ip(const std::string& function) const;
  std::optional<std::string> get_fun_io(const std::string& function) const;
  std::optional<std::string> get_fun_pin(const std::string& function) const;
  std::optional<std::string> get_fun_gpio(const std::string& function) const;
  std::optional<std::string> get_fun_power_io(const std::string& function) const;
  std::optional<RegFieldValue> get_fun_reg_field_value(const std::string& function) const;
  std::optional<int> get_fun_value(const std::string& function) const;
  std::optional<bool> is_gpio_fun(const std::string& function) const;

  // Routes of the table whose catalogue pin is `pin`, in table order.
  std::vector<std::string> get_exist_route(const std::string& pin) const;
  // Pins carrying more than one route, in character-code order; routes of a pin in table order.
  std::vector<std::pair<std::string, std::vector<std::string>>> get_collision() const;

  // The pinctrl export tree: the chip's board node, one node per IP in character-code order, its routes in
  // table order. Every row counts, whatever the filter text; routes outside the catalogue, and routes
  // whose GPIO name is too short to give the bank and pin cells, are left out. Absent when there are no rows.
  std::optional<ExportNode> get_route_tree(const std::string& chip) const;
  // Pinctrl device-tree include text for the chip; empty when the table has no rows.
  std::string get_dts_string(const std::string& chip) const;

  const SignalDS* signals() const { return signals_.get(); }
  const PowerDS* power() const { return power_.get(); }

 private:
  // The rows to change: copied first when someone else shares them.
  RouteRows& own_rows();

  std::shared_ptr<RouteRows> rows_ = std::make_shared<RouteRows>();
  std::shared_ptr<const SignalDS> signals_;
  std::shared_ptr<const PowerDS> power_;
  std::string filter_text_;
};

}  // namespace ppr

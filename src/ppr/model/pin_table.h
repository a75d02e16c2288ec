// Pin table: one row per listed package pin with its usable functions, its routes and its GPIO name,
// plus the pin view's filters, filter text and sort keys.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ppr/model/json_types.h"
#include "ppr/model/ordered_table.h"
#include "ppr/model/signal_catalogue.h"

namespace ppr {

struct PinRow {
  std::string functions;  // usable functions joined by "/"; never empty
  std::string to;         // routed functions joined by "/", in `functions` order when built
  std::string gpio;       // display GPIO name (underscores removed), may be empty
};

class PinPanelDS {
 public:
  using Item = std::pair<std::string, PinRow>;  // (pin name, row)

  // `chip` is the whole description, `routes` the project's route map, `signals` may be null (then
  // every function of a pin counts as usable). Throws ChipDataError for a pin without "type" or "name".
  PinPanelDS(const JsonDocument& chip, const JsonMap& routes, std::shared_ptr<const SignalDS> signals);
  PinPanelDS(const Json& chip, const JsonMap& routes, std::shared_ptr<const SignalDS> signals);
  // The same with the names of the project's routes.
  PinPanelDS(const JsonDocument& chip, const std::vector<std::string_view>& routes,
             std::shared_ptr<const SignalDS> signals);

  // The rows to show: a fresh copy, filtered ("routed", "collision", filter text on gpio or pin name)
  // and stably sorted by the sort keys ("pin" or a column name), compared by character code.
  std::vector<Item> rows() const;
  const OrderedTable<PinRow>& data() const { return rows_; }

  // Whether a filter criterion with an effect or a filter text is set, and whether the pin is a row that
  // passes them (the rows() test without the copy and the sort). Other views mark what the pin view shows.
  bool filtering() const;
  bool shows(const std::string& pin) const;

  void add_filter(const std::string& criterion);
  void del_filter(const std::string& criterion);
  void clear_filter();
  void set_filter_text(const std::string& text);
  void add_sort(const std::string& key);
  void del_sort(const std::string& key);
  const std::vector<std::string>& filters() const { return filters_; }
  const std::vector<std::string>& sort_keys() const { return sort_keys_; }
  const std::string& filter_text() const { return filter_text_; }

  bool add_route(const std::string& pin, const std::string& function);
  bool del_route(const std::string& pin, const std::string& function);
  std::vector<std::string> get_route(const std::string& pin) const;
  std::optional<std::string> get_fun_ip(const std::string& function) const;
  std::optional<RegFieldValue> get_fun_reg_field_value(const std::string& function) const;

  void set_property(const std::optional<std::string>& pin, const std::optional<std::string>& to);
  // Column names: "functions", "to", "gpio".
  std::optional<std::string> get_property(const std::string& pin, std::string_view column) const;
  void clear_route();
  std::optional<std::string> get_pin_gpio(const std::string& pin) const;
  std::optional<std::string> get_fun_with_val(const std::string& function) const;
  std::optional<std::vector<std::string>> get_pin_functions_with_val(const std::string& pin) const;
  static std::string cut_fun_with_val(const std::string& text);
  int get_pin_index(const std::string& pin) const;

  const SignalDS* signals() const { return signals_.get(); }

 private:
  void read(simdjson::dom::element chip, const std::vector<std::string_view>& routes);

  struct Filter {
    bool routed = false;
    bool collision = false;
  };
  Filter current_filter() const;
  bool passes(const Filter& filter, const std::string& pin, const PinRow& row) const;

  OrderedTable<PinRow> rows_;
  std::shared_ptr<const SignalDS> signals_;
  std::vector<std::string> filters_;
  std::vector<std::string> sort_keys_;
  std::string filter_text_;
};

// Refuses a description as the pin table's constructor would (ChipDataError with its message), for a
// project opened without the table.
void check_pin_list(const JsonDocument& chip);

}  // namespace ppr

// Signal catalogue of one chip: every usable signal with its IP, pin, GPIO, direction and mux setting.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ppr/model/json_types.h"
#include "ppr/model/ordered_table.h"
#include "ppr/store/json_document.h"

namespace simdjson::dom {
class element;
}  // namespace simdjson::dom

namespace ppr {

// One catalogue row: the IP name followed by the six map-entry elements.
struct SignalRow {
  std::string ip, pin, gpio, io, off_width_val, reg, field;
  int value = 0;  // function value: decimal text after the last comma of off_width_val
};

struct RegFieldValue {
  std::string reg;
  std::string field;
  int value = 0;
  friend bool operator==(const RegFieldValue& a, const RegFieldValue& b) {
    return a.reg == b.reg && a.field == b.field && a.value == b.value;
  }
};

class SignalDS {
 public:
  // Builds from the whole chip description. A description that is not an object gives an empty
  // catalogue; a malformed one (missing "ip", an IP without "map", an entry that is not six strings,
  // a non-decimal function value) throws ChipDataError naming the IP and signal.
  explicit SignalDS(const JsonDocument& chip);
  // The same from a description held as a JSON value.
  explicit SignalDS(const Json& chip);

  // Column names: "ip", "pin", "gpio", "io", "off_width_val", "reg", "field".
  std::optional<std::string> get_property(const std::string& signal, std::string_view column) const;
  std::optional<RegFieldValue> get_fun_reg_field_value(const std::string& signal) const;
  // Signal name -> function value for every row whose field equals `field`, in row order.
  std::vector<std::pair<std::string, int>> get_field_functions(const std::string& field) const;

  bool contains(const std::string& signal) const { return rows_.contains(signal); }
  const SignalRow* find(const std::string& signal) const { return rows_.find(signal); }
  // The signal's place in the catalogue (the chip description's order), or nullopt.
  std::optional<std::size_t> position(const std::string& signal) const { return rows_.position(signal); }
  const SignalRow& row_at(std::size_t pos) const { return rows_.at(pos).second; }
  std::size_t size() const { return rows_.size(); }
  OrderedTable<SignalRow>::const_iterator begin() const { return rows_.begin(); }
  OrderedTable<SignalRow>::const_iterator end() const { return rows_.end(); }

  // Function value of an off_width_val text; throws ChipDataError when the last part is not decimal.
  static int parse_function_value(std::string_view off_width_val);

 private:
  void read(simdjson::dom::element chip);

  OrderedTable<SignalRow> rows_;
};

}  // namespace ppr

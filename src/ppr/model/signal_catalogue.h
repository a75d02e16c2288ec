// Signal catalogue of one chip: every usable signal with its IP, pin, GPIO, direction and mux setting.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ppr/model/json_types.h"
#include "ppr/store/json_document.h"
#include "ppr/store/view_index.h"

namespace simdjson::dom {
class element;
}  // namespace simdjson::dom

namespace ppr {

// One catalogue row: the IP name followed by the six map-entry elements. The texts are views into the
// chip description that the catalogue keeps: valid as long as the catalogue.
struct SignalRow {
  std::string_view ip, pin, gpio, io, off_width_val, reg, field;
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
  // Builds from the whole chip description, which the catalogue keeps: its rows are views into it. A
  // description that is not an object gives an empty catalogue; a malformed one (missing "ip", an IP
  // without "map", an entry that is not six strings, a non-decimal function value) throws ChipDataError
  // naming the IP and signal.
  explicit SignalDS(std::shared_ptr<const JsonDocument> chip);
  // The same from a description held as a JSON value.
  explicit SignalDS(const Json& chip);
  // A catalogue's rows point into its description: a copy would have to share it, and nothing needs one.
  SignalDS(const SignalDS&) = delete;
  SignalDS& operator=(const SignalDS&) = delete;

  // Column names: "ip", "pin", "gpio", "io", "off_width_val", "reg", "field".
  std::optional<std::string> get_property(std::string_view signal, std::string_view column) const;
  std::optional<RegFieldValue> get_fun_reg_field_value(std::string_view signal) const;
  // Signal name -> function value for every row whose field equals `field`, in row order.
  std::vector<std::pair<std::string, int>> get_field_functions(std::string_view field) const;

  bool contains(std::string_view signal) const { return position(signal).has_value(); }
  const SignalRow* find(std::string_view signal) const {
    const std::optional<std::size_t> at = position(signal);
    return at ? &rows_[*at].second : nullptr;
  }
  // The signal's place in the catalogue (the chip description's order), or nullopt.
  std::optional<std::size_t> position(std::string_view signal) const { return index_.find(signal, key_at()); }
  const SignalRow& row_at(std::size_t pos) const { return rows_.at(pos).second; }
  std::size_t size() const { return rows_.size(); }
  // Rows in catalogue order, as (signal name, row).
  using Table = std::vector<std::pair<std::string_view, SignalRow>>;
  Table::const_iterator begin() const { return rows_.begin(); }
  Table::const_iterator end() const { return rows_.end(); }

  // Function value of an off_width_val text; throws ChipDataError when the last part is not decimal.
  static int parse_function_value(std::string_view off_width_val);

 private:
  void read(simdjson::dom::element chip);
  struct KeyAt {
    const Table* rows;
    std::string_view operator()(std::size_t at) const { return (*rows)[at].first; }
  };
  KeyAt key_at() const { return KeyAt{&rows_}; }

  std::shared_ptr<const JsonDocument> chip_;  // holds the texts the rows view
  Table rows_;
  ViewIndex index_;  // signal name -> position in rows_
};

}  // namespace ppr

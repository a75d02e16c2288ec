// GPIO-to-domain map: which IO power domain supplies each GPIO.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ppr/model/json_types.h"
#include "ppr/model/ordered_table.h"

namespace simdjson::dom {
class element;
}  // namespace simdjson::dom

namespace ppr {

class PowerDS {
 public:
  // Builds from the description's "power_domain" object: "vccio_key" domains first, then "pmuio_key"
  // domains, a later assignment replacing an earlier one. Not an object: empty map. A listed domain
  // without an object or without a "gpio" array throws ChipDataError.
  explicit PowerDS(const Json& power_domain);
  // The same read from the member in a parsed description (a function, not a constructor: the JSON
  // value's constructor is chosen without the document's type at hand).
  static PowerDS from_member(simdjson::dom::element power_domain);

  std::optional<std::string> get_power_io(const std::string& gpio) const;
  // The same without a copy: the stored domain name, or null.
  const std::string* find(std::string_view gpio) const { return map_.find(gpio); }
  bool contains(std::string_view gpio) const { return map_.contains(gpio); }
  std::size_t size() const { return map_.size(); }

 private:
  PowerDS() = default;

  OrderedTable<std::string> map_;  // GPIO -> its domain
};

}  // namespace ppr

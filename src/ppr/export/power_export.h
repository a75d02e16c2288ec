// IO power domains of a chip as the power view shows them, the view's two printouts and the IO-domain
// device-tree include text. Toolkit-free, so the command-line tool produces the same bytes from a project.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ppr/model/json_types.h"
#include "ppr/model/ordered_table.h"

namespace simdjson::dom {
class element;
}  // namespace simdjson::dom

namespace ppr {

// One domain of the description's "power_domain" object.
struct PowerDomain {
  std::string support;            // "default": supported voltages joined by "/"
  std::string nets;               // "nets" joined by "|"
  std::vector<std::string> gpio;  // "gpio", in order
};

// The domains named by the "power_domain" object, in the order of the power view: every member whose key
// ends in "key" and whose value is an array lists domain names, walked in member order. A name listed
// more than once keeps its first place only (one row per domain). Values of the wrong JSON type read as
// empty; a listed name without an object gives a domain with empty fields.
class PowerDomains {
 public:
  PowerDomains() = default;
  explicit PowerDomains(const Json& power_domain);
  // The same read from the member in a parsed description (a function, not a constructor: the JSON
  // value's constructor is chosen without the document's type at hand).
  static PowerDomains from_member(simdjson::dom::element power_domain);

  const OrderedTable<PowerDomain>& domains() const { return domains_; }
  const PowerDomain* find(const std::string& name) const { return domains_.find(name); }
  std::size_t size() const { return domains_.size(); }

 private:
  OrderedTable<PowerDomain> domains_;
};

// One row of the power grid.
struct PowerRow {
  std::string name, pins, support, supply, voltage;
  friend bool operator==(const PowerRow& a, const PowerRow& b) {
    return a.name == b.name && a.pins == b.pins && a.support == b.support && a.supply == b.supply &&
           a.voltage == b.voltage;
  }
};

// The grid rows for a project: every domain shows the description's support text (what the voltage
// check accepts); a domain with an entry in the project's power map (domain -> [support, supply,
// voltage]) takes the entry's supply and voltage, any other empty ones. Entries that are not arrays are
// ignored; missing or non-text positions read as empty.
std::vector<PowerRow> power_rows(const PowerDomains& domains, const JsonMap* io_power);

// Per IP of the description's "ip" object, in member order: the GPIO of its first signal (element 1 of
// that signal's map entry); absent when the signal list is empty or the first signal has no usable entry.
struct IpGpio {
  std::string ip;
  std::optional<std::string> gpio;
};
std::vector<IpGpio> ip_first_gpios(const Json& ip_dict);

// Printout of every row (name, supply, voltage) followed by the domain's GPIOs, six to a line.
std::string gpio_map_text(const std::vector<PowerRow>& rows, const PowerDomains& domains);
// The same layout with the IPs whose first signal's GPIO belongs to the domain (the first row's domain
// that lists it). IPs without such a GPIO, or whose GPIO no domain lists, are left out.
std::string ip_map_text(const std::vector<PowerRow>& rows, const PowerDomains& domains, const std::vector<IpGpio>& ips);

// IO-domain include text: one supply line per row with a supply, names and supplies in lower case, line
// feeds only, no line feed after the closing "};".
std::string io_domain_dts(const std::vector<PowerRow>& rows);

}  // namespace ppr

/*
 * Turns the chip description's domain object into an ordered domain table, combines that table
 * with a project's power map into grid rows, and prints the rows as two tab-indented listings and
 * a device-tree node. The rows are the common input of the three printouts and fix their order.
 * They carry no GPIO lists, so both listings look the domains up again by row name and need the
 * table as well. The IP listing also takes the IP and GPIO pairs gathered separately from the
 * description's IP object. Nothing is shared between calls except one constant empty list.
 */
#include "ppr/export/power_export.h"

#include <unordered_map>

#include "ppr/model/text_util.h"
#include "ppr/store/json_document.h"
#include "ppr/store/json_reader.h"

namespace ppr {

namespace {

std::string text_or_empty(const Json& j) { return j.is_string() ? j.get<std::string>() : std::string(); }

// The simdjson get() returns an error code, so a true result means the value is not text.
std::string text_or_empty(simdjson::dom::element e) {
  std::string_view text;
  return e.get(text) ? std::string() : std::string(text);
}

// Items that are not text are dropped, so the result can be shorter than the array; a value that
// is not an array gives an empty list.
std::vector<std::string> string_list(simdjson::dom::element e) {
  std::vector<std::string> out;
  simdjson::dom::array list;
  if (e.get(list)) return out;
  out.reserve(list.size());
  for (const simdjson::dom::element item : list) {
    std::string_view text;
    if (!item.get(text)) out.emplace_back(text);
  }
  return out;
}

// The size test must come first: with a shorter s the subtraction would wrap around and compare()
// would throw.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Header line of a row and its members, six to a line.
void append_block(std::string& out, const PowerRow& row, const std::vector<std::string>& members) {
  out += row.name;
  out += '\t';
  out += row.supply;
  out += '\t';
  out += row.voltage;
  out += '\n';
  // Eight members give a line of six and a line of two; with no members the header line stands
  // alone.
  for (std::size_t i = 0; i < members.size(); i += 6) {
    out += '\t';
    for (std::size_t k = i; k < members.size() && k < i + 6; ++k) {
      if (k != i) out += "    ";
      out += members[k];
    }
    out += '\n';
  }
}

}  // namespace

// The description's member is read from a parsed document, where it usually lies; a JSON value goes
// through one.
PowerDomains::PowerDomains(const Json& power_domain)
    : PowerDomains(from_member(JsonDocument::from_value(power_domain)->root())) {}

// Names and texts are copied into the result, which may therefore outlive the parsed document; the
// JSON constructor relies on this, as its document is a temporary.
PowerDomains PowerDomains::from_member(simdjson::dom::element power_domain) {
  PowerDomains out;
  simdjson::dom::object object;
  if (power_domain.get(object)) return out;
  const JsonMembers members = object_members(object);
  // Indexed up front because a listed name refers to a sibling member, which may come before or
  // after the list.
  std::unordered_map<std::string_view, simdjson::dom::element> by_name(members.begin(), members.end());
  for (const auto& [key, value] : members) {
    simdjson::dom::array names;
    if (!ends_with(key, "key") || value.get(names)) continue;
    for (const simdjson::dom::element name_value : names) {
      std::string_view name;
      if (name_value.get(name) || out.domains_.contains(std::string(name))) continue;
      PowerDomain d;
      if (const auto obj = by_name.find(name); obj != by_name.end() && obj->second.is_object()) {
        if (const auto f = find_member(obj->second, "default")) d.support = text_or_empty(*f);
        if (const auto f = find_member(obj->second, "nets")) d.nets = join(string_list(*f), "|");
        if (const auto f = find_member(obj->second, "gpio")) d.gpio = string_list(*f);
      }
      out.domains_.put(std::string(name), std::move(d));
    }
  }
  return out;
}

std::vector<PowerRow> power_rows(const PowerDomains& domains, const JsonMap* io_power) {
  std::vector<PowerRow> rows;
  rows.reserve(domains.size());
  for (const auto& [name, d] : domains.domains()) {
    PowerRow r;
    r.name = name;
    r.pins = d.nets;
    // The supported voltages are the chip's, never the project's stored copy: a project saved with an
    // older description would otherwise offer voltages that the checks then call unsupported. The next
    // save refreshes the copy.
    r.support = d.support;
    // Without a power map, or without an entry for the domain, supply and voltage stay empty but
    // the row is still made.
    const Json* entry = io_power ? io_power->find(name) : nullptr;
    if (entry && entry->is_array()) {
      auto at = [&](std::size_t k) { return k < entry->size() ? text_or_empty((*entry)[k]) : std::string(); };
      r.supply = at(1);
      r.voltage = at(2);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<IpGpio> ip_first_gpios(const Json& ip_dict) {
  std::vector<IpGpio> out;
  if (!ip_dict.is_object()) return out;
  out.reserve(ip_dict.size());
  for (auto it = ip_dict.begin(); it != ip_dict.end(); ++it) {
    IpGpio g;
    g.ip = it.key();
    const Json& ip = it.value();
    if (ip.is_object()) {
      auto sig = ip.find("signal");
      auto map = ip.find("map");
      if (sig != ip.end() && sig->is_array() && !sig->empty() && sig->front().is_string() && map != ip.end() &&
          map->is_object()) {
        // With "signal" ["S"] and "map" {"S": ["x", "GPIO0_A1"]} the result is GPIO0_A1. The size
        // test guards the access to element 1.
        auto entry = map->find(sig->front().get<std::string>());
        if (entry != map->end() && entry->is_array() && entry->size() > 1 && (*entry)[1].is_string())
          g.gpio = (*entry)[1].get<std::string>();
      }
    }
    out.push_back(std::move(g));
  }
  return out;
}

std::string gpio_map_text(const std::vector<PowerRow>& rows, const PowerDomains& domains) {
  std::string out;
  static const std::vector<std::string> none;
  for (const PowerRow& row : rows) {
    // A row whose domain is not in the table still prints its header, with no members.
    const PowerDomain* d = domains.find(row.name);
    append_block(out, row, d ? d->gpio : none);
  }
  return out;
}

std::string ip_map_text(const std::vector<PowerRow>& rows, const PowerDomains& domains,
                        const std::vector<IpGpio>& ips) {
  // Every grid domain gets a list; the first of them, in row order, that lists a GPIO owns it.
  OrderedTable<std::vector<std::string>> members;
  std::unordered_map<std::string, std::string> owner;  // GPIO -> domain
  for (const PowerRow& row : rows) {
    if (members.contains(row.name)) continue;
    members.put(row.name, {});
    // emplace leaves an existing entry alone, which is what makes the earlier row keep a GPIO that
    // two domains list.
    if (const PowerDomain* d = domains.find(row.name))
      for (const std::string& g : d->gpio) owner.emplace(g, row.name);
  }
  for (const IpGpio& ip : ips) {
    if (!ip.gpio) continue;
    auto it = owner.find(*ip.gpio);
    if (it == owner.end()) continue;
    // The lookup can't give null: each owner is a row name that was put into members first.
    members.find(it->second)->push_back(ip.ip);
  }
  std::string out;
  for (const PowerRow& row : rows) append_block(out, row, *members.find(row.name));
  return out;
}

std::string io_domain_dts(const std::vector<PowerRow>& rows) {
  std::string out = "&pmu_io_domains {\n\tstatus = \"okay\";\n";
  for (const PowerRow& row : rows) {
    // An empty supply would print the reference "<&>", which names no node.
    if (row.supply.empty()) continue;
    out += '\t';
    // Name "VCCIO1" with supply "VCC_3V3" gives "vccio1-supply = <&vcc_3v3>;". The import compares
    // domain names without regard to case, so it finds the domain again, but the supply comes back
    // in lower case.
    out += to_lower(row.name);
    out += "-supply = <&";
    out += to_lower(row.supply);
    out += ">;\n";
  }
  out += "};";
  return out;
}

}  // namespace ppr

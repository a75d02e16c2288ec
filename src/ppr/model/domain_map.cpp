#include "ppr/model/domain_map.h"

#include <chrono>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "ppr/model/chip_error.h"
#include "ppr/store/json_document.h"
#include "ppr/store/json_reader.h"

namespace ppr {
namespace {

using DomainMap = OrderedTable<std::string>;

std::optional<simdjson::dom::element> member_of(const JsonMembers& members, std::string_view key) {
  for (const auto& [k, value] : members)
    if (k == key) return value;
  return std::nullopt;
}

void map_group(const JsonMembers& power_domain, const char* key, DomainMap& map) {
  // A chip without domains of one group may leave its key list out; a list of the wrong kind is an error.
  const std::optional<simdjson::dom::element> list = member_of(power_domain, key);
  if (!list) return;
  simdjson::dom::array names;
  if (list->get(names))
    throw ChipDataError(fmt::format("chip description: \"power_domain\" member \"{}\" is not an array", key));
  for (const simdjson::dom::element name_value : names) {
    std::string_view name;
    if (name_value.get(name))
      throw ChipDataError(fmt::format("chip description: \"power_domain\".\"{}\" holds a name that is not text", key));
    const std::optional<simdjson::dom::element> domain = member_of(power_domain, name);
    if (!domain || !domain->is_object())
      throw ChipDataError(
          fmt::format("chip description: power domain \"{}\" named in \"{}\" has no object", name, key));
    const std::optional<simdjson::dom::element> gpios = find_member(*domain, "gpio");
    simdjson::dom::array list_of_gpios;
    if (!gpios || gpios->get(list_of_gpios))
      throw ChipDataError(fmt::format("chip description: power domain \"{}\" has no \"gpio\" array", name));
    for (const simdjson::dom::element gpio_value : list_of_gpios) {
      std::string_view gpio;
      if (gpio_value.get(gpio))
        throw ChipDataError(fmt::format("chip description: power domain \"{}\" lists a GPIO that is not text", name));
      // A later assignment wins: "pmuio_key" domains are mapped after "vccio_key" ones.
      map.put(std::string(gpio), std::string(name));
    }
  }
}

// How many GPIOs the domains of a group list, for the map's room; what map_group refuses counts nothing.
std::size_t group_gpios(const JsonMembers& power_domain, const char* key) {
  std::size_t n = 0;
  simdjson::dom::array names;
  const std::optional<simdjson::dom::element> list = member_of(power_domain, key);
  if (!list || list->get(names)) return 0;
  for (const simdjson::dom::element name_value : names) {
    std::string_view name;
    simdjson::dom::array gpios;
    if (name_value.get(name)) continue;
    if (const std::optional<simdjson::dom::element> domain = member_of(power_domain, name))
      if (const std::optional<simdjson::dom::element> g = find_member(*domain, "gpio"); g && !g->get(gpios))
        n += gpios.size();
  }
  return n;
}

}  // namespace

// The description's member is read from a parsed document, where it usually lies; a JSON value goes
// through one.
PowerDS::PowerDS(const Json& power_domain) : PowerDS(from_member(JsonDocument::from_value(power_domain)->root())) {}

PowerDS PowerDS::from_member(simdjson::dom::element power_domain) {
  PowerDS out;
  simdjson::dom::object object;
  if (power_domain.get(object)) return out;
  const auto start = std::chrono::steady_clock::now();
  const JsonMembers members = object_members(object);
  out.map_.reserve(group_gpios(members, "vccio_key") + group_gpios(members, "pmuio_key"));
  map_group(members, "vccio_key", out.map_);
  map_group(members, "pmuio_key", out.map_);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  SPDLOG_DEBUG("PowerDS elapsed:{}", elapsed.count());
  return out;
}

std::optional<std::string> PowerDS::get_power_io(const std::string& gpio) const {
  if (const std::string* domain = map_.find(gpio)) return *domain;
  return std::nullopt;
}

}  // namespace ppr

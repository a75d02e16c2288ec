/*
 * Builds a lookup from GPIO name to power domain name out of the chip description, once, in the
 * constructor. Two key lists name the domains, and each domain's own object lists its GPIOs; the
 * finished map is then only read.
 */
#include "ppr/model/domain_map.h"

#include <chrono>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "ppr/model/chip_error.h"

namespace ppr {
namespace {

// The names in the key list are themselves members of power_domain, so each is looked up beside
// the list that names it. A fault throws midway, leaving the entries added so far in map.
void map_group(const Json& power_domain, const char* key, std::unordered_map<std::string, std::string>& map) {
  // A chip without domains of one group may leave its key list out; a list of the wrong kind is an error.
  const auto list = power_domain.find(key);
  if (list == power_domain.end()) return;
  if (!list->is_array())
    throw ChipDataError(fmt::format("chip description: \"power_domain\" member \"{}\" is not an array", key));
  for (const auto& name_json : *list) {
    if (!name_json.is_string())
      throw ChipDataError(fmt::format("chip description: \"power_domain\".\"{}\" holds a name that is not text", key));
    const std::string name = name_json.get<std::string>();
    const auto domain = power_domain.find(name);
    if (domain == power_domain.end() || !domain->is_object())
      throw ChipDataError(
          fmt::format("chip description: power domain \"{}\" named in \"{}\" has no object", name, key));
    const auto gpios = domain->find("gpio");
    if (gpios == domain->end() || !gpios->is_array())
      throw ChipDataError(fmt::format("chip description: power domain \"{}\" has no \"gpio\" array", name));
    for (const auto& gpio : *gpios) {
      if (!gpio.is_string())
        throw ChipDataError(fmt::format("chip description: power domain \"{}\" lists a GPIO that is not text", name));
      // A later assignment wins: "pmuio_key" domains are mapped after "vccio_key" ones.
      map[gpio.get<std::string>()] = name;
    }
  }
}

}  // namespace

PowerDS::PowerDS(const Json& power_domain) {
  if (!power_domain.is_object()) return;
  const auto start = std::chrono::steady_clock::now();
  map_group(power_domain, "vccio_key", map_);
  // The order decides conflicts: a GPIO listed by domain A under "vccio_key" and by B under
  // "pmuio_key" ends up in B.
  map_group(power_domain, "pmuio_key", map_);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  SPDLOG_DEBUG("PowerDS elapsed:{}", elapsed.count());
}

// Names must match the description's spelling exactly, letter case included; an unlisted GPIO
// gives an absent value.
std::optional<std::string> PowerDS::get_power_io(const std::string& gpio) const {
  auto it = map_.find(gpio);
  if (it == map_.end()) return std::nullopt;
  return it->second;
}

}  // namespace ppr

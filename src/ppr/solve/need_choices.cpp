/*
 * Builds the pick lists for auto-assign in one pass each, over the signal catalogue and over the
 * power domains' supported lists. Hash sets only filter repeats; the output vectors keep
 * first-seen order.
 */
#include "ppr/solve/need_choices.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "ppr/model/text_util.h"

namespace ppr {

std::vector<NeedChoice> need_choices(const SignalDS& signals, const IpModes& modes) {
  std::vector<NeedChoice> out;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::unordered_set<std::string>> seen;
  // Shares its index with out and seen, so all three grow together.
  std::vector<bool> has_function;
  for (const auto& [name, row] : signals) {
    auto [it, fresh] = index.try_emplace(std::string(row.ip), out.size());
    if (fresh) {
      NeedChoice c;
      c.ip = std::string(row.ip);
      if (const std::vector<std::string>* m = modes.modes(row.ip)) c.modes = *m;
      out.push_back(std::move(c));
      seen.emplace_back();
      has_function.push_back(false);
    }
    const std::size_t i = it->second;
    if (row.value != 0) has_function[i] = true;
    const std::optional<std::size_t> mode = IpModes::mode_in(modes.modes(row.ip), name);
    // The extra 1 drops the separator: UART2_TX_M0 in mode M0 keeps 11 - 2 - 1 = 8 characters,
    // UART2_TX.
    std::string base(mode ? name.substr(0, name.size() - out[i].modes[*mode].size() - 1) : name);
    if (seen[i].insert(base).second) out[i].bases.push_back(std::move(base));
  }
  // Filtering waits until here because an IP's first nonzero function value may come after its
  // zero ones.
  std::vector<NeedChoice> kept;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (has_function[i]) kept.push_back(std::move(out[i]));
  return kept;
}

std::vector<std::string> supported_voltages(const PowerDomains& domains) {
  std::vector<std::string> out;
  std::unordered_set<std::string> keys;
  for (const auto& [name, domain] : domains.domains())
    for (const std::string& v : split(domain.support, '/')) {
      const std::string key = voltage_key(v);
      if (!key.empty() && keys.insert(key).second) out.push_back(trim_blanks(v));
    }
  return out;
}

}  // namespace ppr

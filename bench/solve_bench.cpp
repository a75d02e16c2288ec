// Auto-assign on the big chip: 100 needs placed with moves of other IPs allowed, and a conflict explained.
//
// The project is the big benchmark project made clean first (its deliberate collisions and mixed modes
// would be a conflict before any need is read): routes are kept in project order while their pin is free
// and their IP keeps one mode. The needs are every second IP with modes in chip order, in four kinds:
// plain, a base-name subset, a fixed mode, an IO voltage. The conflicting case adds one more need whose
// every mode is blocked by a GPIO route on one of its pins.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <spdlog/spdlog.h>

#include "ppr/check/rules.h"
#include "ppr/export/power_export.h"
#include "ppr/model/command_apply.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/ppr.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"
#include "ppr/model/text_util.h"
#include "ppr/solve/auto_assign.h"
#include "ppr/store/file_util.h"

namespace {

using namespace ppr;

const fs::path kData = MUXSMITH_BENCH_DATA;

// The routes of a project with every collision and every second mode of an IP left out.
JsonMap clean_routes(const JsonMap& routes, const SignalDS& signals, const IpModes& modes) {
  JsonMap out;
  std::set<std::string> taken;
  std::unordered_map<std::string, std::size_t> mode_of_ip;
  for (const auto& [name, row] : routes) {
    const SignalRow* s = signals.find(name);
    if (!s || taken.count(std::string(s->pin))) continue;
    if (const auto m = modes.mode_of(std::string(s->ip), name); m && s->value != 0) {
      const auto [it, added] = mode_of_ip.try_emplace(std::string(s->ip), *m);
      if (!added && it->second != *m) continue;
    }
    taken.insert(std::string(s->pin));
    out.put(name, row);
  }
  return out;
}

struct Project {
  JsonMap routes;
  JsonMap power;
  std::unique_ptr<PinPanelDS> pins;
  std::unique_ptr<RoutePanelDS> table;
};

struct BigChip {
  Json chip = read_json_file(kData / "CVBIG.json");
  PPR project = PPR::create_from_file(kData / "CVBIG.ppr");
  std::shared_ptr<const SignalDS> signals = std::make_shared<SignalDS>(chip);
  std::shared_ptr<const PowerDS> power = std::make_shared<PowerDS>(chip["power_domain"]);
  PowerDomains domains{chip["power_domain"]};
  IpModes modes{chip["ip"]};
  Project clean;
  Project blocked;  // the clean project with GPIO routes on one pin of every mode of `blocked_ip`
  std::vector<Need> needs;
  std::vector<Need> candidates;  // every need tried: the needs and those that could not join them
  std::string blocked_ip;
  std::vector<Need> contended;  // the needs, needs that take pins of every mode of blocked_ip, and its need
  std::unordered_map<std::string, std::vector<std::string>> by_ip;  // IP -> its catalogue signals

  BigChip() {
    make(clean, clean_routes(project.IORoute(), *signals, modes));
    // The needs: every second IP with modes (GPIO banks have none), in chip order, each taken when the
    // needs so far still have a plan with moves allowed (the chip is dense: some sets of IPs cannot all
    // be placed, and those would make the plan a conflict).
    std::set<std::string> needed;
    std::size_t k = 0;
    for (const auto& [ip, obj] : chip["ip"].items()) {
      const std::vector<std::string>* m = modes.modes(ip);
      if (!m || k++ % 2 != 0) continue;
      if (needs.size() == 100) {
        if (blocked_ip.empty() && !routed(ip)) blocked_ip = ip;
        continue;
      }
      Need n;
      n.ip = ip;
      switch (needs.size() % 4) {
        case 1:  // the first two base names of its first mode
          for (const Json& s : obj["signal"]) {
            const std::string name = s.get<std::string>();
            if (modes.mode_of(ip, name) == std::size_t{0} && n.signals.size() < 2)
              n.signals.push_back(name.substr(0, name.size() - m->front().size() - 1));
          }
          break;
        case 2:  // a routed IP stays in the mode it has
          if (const auto current = current_mode(ip)) n.mode = (*m)[*current];
          break;
        case 3:
          n.voltage = "3.3V";
          break;
        default:
          break;
      }
      needs.push_back(n);
      candidates.push_back(n);
      if (!std::holds_alternative<Plan>(solve(input(clean, needs, true)))) {
        needs.pop_back();
        continue;
      }
      needed.insert(ip);
    }
    if (needs.size() < 100 || blocked_ip.empty()) throw std::runtime_error("too few IPs for the needs");
    for (const auto& [name, row] : *signals) by_ip[std::string(row.ip)].emplace_back(name);
    // The contended needs: for each mode of the blocked IP, a need of another IP fixed to a mode of its own
    // that takes one of that mode's pins (its pins otherwise free), then the blocked IP's need.
    contended = needs;
    std::set<std::string> used = needed;
    used.insert(blocked_ip);
    for (const std::string& mode : *modes.modes(blocked_ip)) {
      const std::vector<std::string> wanted = placement_pins(blocked_ip, mode);
      bool found = false;
      for (const auto& [ip, obj] : chip["ip"].items()) {
        const std::vector<std::string>* m = modes.modes(ip);
        if (found || !m || used.count(ip) || routed(ip)) continue;
        for (const std::string& zm : *m) {
          const std::vector<std::string> pins = placement_pins(ip, zm);
          bool free = !pins.empty(), hits = false;
          for (const std::string& pin : pins) {
            free = free && clean.pins->data().find(pin)->to.empty();
            hits = hits || std::find(wanted.begin(), wanted.end(), pin) != wanted.end();
          }
          if (!free || !hits) continue;
          contended.push_back(Need{ip, {}, zm, std::nullopt});
          used.insert(ip);
          found = true;
          break;
        }
      }
    }
    contended.push_back(Need{blocked_ip, {}, std::nullopt, std::nullopt});
    // The blocked project: a GPIO route on the first listed pin of each of the blocked IP's modes.
    JsonMap routes = clean.routes;
    for (const std::string& mode : *modes.modes(blocked_ip)) {
      for (const auto& [name, row] : *signals) {
        const std::string pin(row.pin);
        if (row.ip != blocked_ip || !ends_with(std::string(name), "_" + mode) || !clean.pins->data().contains(pin))
          continue;
        for (const std::string& f : split(clean.pins->data().find(pin)->functions, '/'))
          if (signals->find(f)->value == 0) routes.put(f, Json::array({"", "", "", "", "", ""}));
        break;
      }
    }
    make(blocked, routes);
  }

  std::optional<std::size_t> current_mode(const std::string& ip) const {
    for (const auto& [name, row] : clean.table->data())
      if (signals->find(name)->ip == ip)
        if (const auto m = modes.mode_of(ip, name)) return m;
    return std::nullopt;
  }

  // The pins a need without a list places for the IP in that mode (its signals of the mode and of no
  // mode); empty when one of them is not on a listed pin or two share one.
  std::vector<std::string> placement_pins(const std::string& ip, const std::string& mode) const {
    std::vector<std::string> pins;
    for (const std::string& name : by_ip.at(ip)) {
      const auto m = modes.mode_of(ip, name);
      if (m && (*modes.modes(ip))[*m] != mode) continue;
      const std::string pin(signals->find(name)->pin);
      if (!clean.pins->data().contains(pin) || std::find(pins.begin(), pins.end(), pin) != pins.end()) return {};
      pins.push_back(pin);
    }
    return pins;
  }

  bool routed(const std::string& ip) const {
    for (const auto& [name, row] : clean.table->data())
      if (signals->find(name)->ip == ip) return true;
    return false;
  }

  static bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }

  void make(Project& p, JsonMap routes) {
    p.routes = std::move(routes);
    p.power = project.IOPower();
    p.pins = std::make_unique<PinPanelDS>(chip, p.routes, signals);
    p.table = std::make_unique<RoutePanelDS>(&p.routes, signals, power);
  }

  SolveInput input(const Project& p, std::vector<Need> n, bool allow_moves) const {
    return SolveInput{*p.table, *p.pins, domains, modes, p.power, std::move(n), allow_moves};
  }
};

const BigChip& big() {
  static const BigChip b;
  return b;
}

void BM_SolveHundredNeeds(benchmark::State& state) {
  const BigChip& b = big();
  const bool moves = state.range(0) != 0;
  const SolveInput in = b.input(b.clean, b.needs, moves);
  SolveResult r;
  for (auto _ : state) {
    r = solve(in);
    benchmark::DoNotOptimize(r);
  }
  state.counters["routes"] = static_cast<double>(b.clean.table->data().size());
  state.counters["needs"] = static_cast<double>(b.needs.size());
  state.counters["skipped"] = static_cast<double>(b.candidates.size() - b.needs.size());
  if (const Conflict* c = std::get_if<Conflict>(&r)) {
    // Without moves the needs may have no plan: then this is the time to explain why.
    state.counters["conflict"] = static_cast<double>(c->needs.size() + c->locked.size() + c->movable.size());
    return;
  }
  const Plan& plan = std::get<Plan>(r);
  std::size_t kept = 0;
  for (const NeedPlacement& np : plan.needs) kept += np.kept_mode ? 1 : 0;
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["added"] = static_cast<double>(plan.added.size());
  state.counters["removed"] = static_cast<double>(plan.removed.size());
  state.counters["moved"] = static_cast<double>(plan.moved.size());
  state.counters["volts"] = static_cast<double>(plan.voltages.size());
  state.counters["commands"] = static_cast<double>(plan.commands.size());
  // The plan applied through the command code: what the design-rule check still finds (expected 0).
  JsonMap routes = b.clean.routes;
  PinPanelDS pins(b.chip, routes, b.signals);
  RoutePanelDS table(&routes, b.signals, b.power);
  for (const Command& c : plan.commands) apply_command_tables(&pins, &table, c);
  std::size_t errors = 0;
  for (const Problem& p : check_rules(RuleInputs{table, b.domains, b.modes, b.clean.power}))
    errors += p.rule == kRuleCollision || p.rule == kRuleMixedModes ? 1 : 0;
  state.counters["after_errs"] = static_cast<double>(errors);
}
BENCHMARK(BM_SolveHundredNeeds)->Arg(1)->Arg(0)->ArgName("moves")->Unit(benchmark::kMillisecond);

// Arg 0: every mode of one more needed IP is blocked by a GPIO route; 1: by a need of another IP;
// 2: every need tried, those that could not join the others included.
void BM_ExplainConflict(benchmark::State& state) {
  const BigChip& b = big();
  std::vector<Need> needs = b.needs;
  if (state.range(0) == 0) needs.push_back(Need{b.blocked_ip, {}, std::nullopt, std::nullopt});
  if (state.range(0) == 1) needs = b.contended;
  if (state.range(0) == 2) needs = b.candidates;
  const SolveInput in = b.input(state.range(0) == 0 ? b.blocked : b.clean, needs, true);
  SolveResult r;
  for (auto _ : state) {
    r = solve(in);
    benchmark::DoNotOptimize(r);
  }
  if (!std::holds_alternative<Conflict>(r)) {
    state.SkipWithError("expected a conflict");
    return;
  }
  const Conflict& c = std::get<Conflict>(r);
  state.counters["needs"] = static_cast<double>(needs.size());
  state.counters["c_needs"] = static_cast<double>(c.needs.size());
  state.counters["c_locked"] = static_cast<double>(c.locked.size());
  state.counters["c_movable"] = static_cast<double>(c.movable.size());
  state.counters["c_pins"] = static_cast<double>(c.pins.size());
}
BENCHMARK(BM_ExplainConflict)->DenseRange(0, 2)->ArgName("case")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::off);  // construction-time log lines would flood the output
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  big();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

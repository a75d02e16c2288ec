#include "ppr/solve/auto_assign.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "ppr/model/text_util.h"
#include "ppr/solve/sat_formula.h"

namespace ppr {

namespace {

constexpr std::size_t kNoMode = SIZE_MAX;

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool blank(std::string_view s) { return std::all_of(s.begin(), s.end(), is_blank_char); }

// Text at a position of a power-domain entry; anything that is not text there reads as empty.
std::string entry_text(const Json* entry, std::size_t pos) {
  if (!entry || !entry->is_array() || entry->size() <= pos) return {};
  const Json& v = (*entry)[pos];
  return v.is_string() ? v.get<std::string>() : std::string();
}

// Whether the pin table lists the signal's pin and offers the signal there.
bool offered(const PinPanelDS& pins, const SignalRow& row, std::string_view name) {
  const PinRow* pin = pins.data().find(std::string(row.pin));
  if (!pin) return false;
  std::string_view rest = pin->functions;
  while (true) {
    const std::size_t slash = rest.find('/');
    if (rest.substr(0, slash) == name) return true;
    if (slash == std::string_view::npos) return false;
    rest.remove_prefix(slash + 1);
  }
}

// The mode position of a signal of an IP, by its name; kNoMode for a direct signal.
std::size_t mode_position(const std::vector<std::string>* modes, std::string_view name) {
  return IpModes::mode_in(modes, name).value_or(kNoMode);
}

std::string base_name(const std::vector<std::string>* modes, std::string_view name, std::size_t mode) {
  if (mode == kNoMode) return std::string(name);
  return std::string(name.substr(0, name.size() - (*modes)[mode].size() - 1));
}

// A signal as the plan places it.
struct Placed {
  std::string_view name;  // a catalogue, route-table or twin name: each outlives the solve
  const SignalRow* row;
};

// One way for a need or a movable IP to sit on the chip.
struct Option {
  std::size_t position = kNoMode;         // mode position; kNoMode: no mode
  bool stay = false;                      // a movable IP's current placement
  std::vector<Placed> routes;             // in catalogue order (needs) or route table order (movable IPs)
  std::vector<int> pins;                  // pin ids, distinct
  std::vector<std::pair<int, int>> sets;  // (domain id, voltage id) whose voltage the option sets
  int var = 0;
};

struct NeedModel {
  const Need* need = nullptr;
  const std::vector<std::string>* modes = nullptr;
  std::vector<Option> options;         // candidates, ascending position
  std::optional<std::size_t> current;  // the mode the IP's routes use now
  std::vector<Placed> current_routes;  // the IP's routes now, route table order
  int assumption = 0;
};

struct GroupModel {
  const std::string_view* ip = nullptr;
  const std::vector<std::string>* modes = nullptr;
  std::vector<Placed> routes;   // the moded routes, route table order
  std::vector<Option> options;  // the stay option first when valid, then other modes ascending
  int assumption = 0;
  int moved = 0;  // true when an option other than staying is chosen
};

struct LockedModel {
  Placed route;
  int pin = 0;
  std::size_t mode = kNoMode;  // its IP's mode, GPIO functions aside
  int assumption = 0;
};

// The catalogue signals of a needed IP.
struct IpSignals {
  std::vector<Placed> sigs;       // catalogue order
  std::vector<std::size_t> mode;  // per signal: mode position or kNoMode
  std::vector<std::string> base;  // per signal
};

class Solver {
 public:
  explicit Solver(const SolveInput& in) : in_(in), signals_(in.routes.signals()) {}

  SolveResult run();

 private:
  int pin_id(const std::string& pin);
  int domain_id(const std::string& domain);
  int voltage_id(const std::string& key);

  void validate_needs();
  void build_needs();
  void build_others();
  void build_need_options(NeedModel& nm, const IpSignals& ips);
  bool add_voltage_sets(Option& o, const std::optional<std::string>& key);
  void finish_option(Option& o, bool& valid);
  void encode();
  void encode_pins();
  void read_choices();
  void optimise();
  void minimise_bound(const std::vector<int>& lits, const std::vector<std::size_t>& weights, std::size_t current,
                      const std::function<std::size_t()>& measure);
  Plan make_plan() const;
  Conflict make_conflict();

  const SolveInput& in_;
  const SignalDS* signals_;
  std::unordered_map<std::string, int> pin_ids_;
  std::vector<std::string> pin_names_;
  std::unordered_map<std::string, int> domain_ids_;
  std::vector<std::string> domain_names_;
  std::unordered_map<std::string, int> voltage_ids_;
  std::map<std::pair<int, int>, std::string> voltage_spelling_;  // (domain, voltage) -> supported item
  std::map<std::pair<int, int>, int> set_vars_;                  // (domain, voltage) -> "sets it" literal

  std::vector<NeedModel> needs_;
  std::vector<GroupModel> groups_;
  std::vector<LockedModel> locked_;
  std::unordered_map<std::string, IpSignals> ip_signals_;
  std::deque<std::string> names_;  // signal names made here (a moved route's twin); stable addresses

  sat::Formula f_;
  std::vector<std::size_t> need_choice_, group_choice_;
};

int Solver::pin_id(const std::string& pin) {
  auto [it, added] = pin_ids_.try_emplace(pin, static_cast<int>(pin_names_.size()));
  if (added) pin_names_.push_back(pin);
  return it->second;
}

int Solver::domain_id(const std::string& domain) {
  auto [it, added] = domain_ids_.try_emplace(domain, static_cast<int>(domain_names_.size()));
  if (added) domain_names_.push_back(domain);
  return it->second;
}

int Solver::voltage_id(const std::string& key) {
  auto [it, added] = voltage_ids_.try_emplace(key, static_cast<int>(voltage_ids_.size()));
  return it->second;
}

void Solver::validate_needs() {
  std::unordered_set<std::string> seen;
  for (const Need& n : in_.needs) {
    if (!seen.insert(n.ip).second) throw SolveInputError(fmt::format("IP {} is named by more than one need", n.ip));
    if (n.voltage && !is_voltage_text(*n.voltage))
      throw SolveInputError(fmt::format("need {}: malformed voltage \"{}\" (a number of volts such as 1.8V or 3.3V)",
                                        format_need(n), *n.voltage));
  }
}

void Solver::build_needs() {
  // The catalogue signals of every needed IP, in one walk over the catalogue.
  for (const Need& n : in_.needs) ip_signals_.try_emplace(n.ip);
  if (signals_) {
    for (const auto& [name, row] : *signals_) {
      auto it = ip_signals_.find(std::string(row.ip));
      if (it == ip_signals_.end()) continue;
      IpSignals& s = it->second;
      const std::vector<std::string>* modes = in_.modes.modes(row.ip);
      const std::size_t mode = mode_position(modes, name);
      s.sigs.push_back({name, &row});
      s.mode.push_back(mode);
      s.base.push_back(base_name(modes, name, mode));
    }
  }
  needs_.resize(in_.needs.size());
  for (std::size_t i = 0; i < in_.needs.size(); ++i) {
    const Need& n = in_.needs[i];
    const IpSignals& ips = ip_signals_.at(n.ip);
    if (ips.sigs.empty()) throw SolveInputError(fmt::format("need {}: the chip has no IP {}", format_need(n), n.ip));
    NeedModel& nm = needs_[i];
    nm.need = &n;
    nm.modes = in_.modes.modes(n.ip);
    if (n.mode && (!nm.modes || std::find(nm.modes->begin(), nm.modes->end(), *n.mode) == nm.modes->end()))
      throw SolveInputError(fmt::format("need {}: IP {} has no mode {}", format_need(n), n.ip, *n.mode));
    for (const std::string& b : n.signals)
      if (std::find(ips.base.begin(), ips.base.end(), b) == ips.base.end())
        throw SolveInputError(fmt::format("need {}: IP {} has no signal {}", format_need(n), n.ip, b));
  }
  // The needed IPs' routes now, and the mode they use.
  std::unordered_map<std::string_view, std::size_t> need_of;
  for (std::size_t i = 0; i < in_.needs.size(); ++i) need_of.emplace(in_.needs[i].ip, i);
  if (signals_) {
    for (const auto& [name, row] : in_.routes.data()) {
      const SignalRow* s = signals_->find(name);
      if (!s) continue;
      auto it = need_of.find(s->ip);
      if (it == need_of.end()) continue;
      needs_[it->second].current_routes.push_back({name, s});
    }
  }
  for (std::size_t i = 0; i < needs_.size(); ++i) {
    NeedModel& nm = needs_[i];
    std::set<std::size_t> used;
    for (const Placed& p : nm.current_routes) {
      const std::size_t m = mode_position(nm.modes, p.name);
      if (m != kNoMode && p.row->value != 0) used.insert(m);
    }
    if (used.size() == 1) nm.current = *used.begin();
    build_need_options(nm, ip_signals_.at(nm.need->ip));
  }
}

bool Solver::add_voltage_sets(Option& o, const std::optional<std::string>& key) {
  if (!key) return true;
  const PowerDS* gpio_domains = in_.routes.power();
  if (!gpio_domains) return false;
  const int vid = voltage_id(*key);
  for (const Placed& p : o.routes) {
    const std::string* domain = gpio_domains->find(p.row->gpio);
    if (!domain) return false;
    const std::string now = entry_text(in_.power.find(*domain), 2);
    if (!blank(now)) {
      if (voltage_key(now) != *key) return false;
      continue;
    }
    const PowerDomain* info = in_.domains.find(*domain);
    if (!info) return false;
    const std::vector<std::string> supported = split(info->support, '/');
    const auto item =
        std::find_if(supported.begin(), supported.end(), [&](const std::string& v) { return voltage_key(v) == *key; });
    if (item == supported.end()) return false;
    const int did = domain_id(*domain);
    voltage_spelling_.try_emplace({did, vid}, *item);
    if (std::find(o.sets.begin(), o.sets.end(), std::make_pair(did, vid)) == o.sets.end())
      o.sets.emplace_back(did, vid);
  }
  return true;
}

// Pins of the option's routes; an option that puts two of its routes on one pin is not valid.
void Solver::finish_option(Option& o, bool& valid) {
  for (const Placed& p : o.routes) {
    const int pin = pin_id(std::string(p.row->pin));
    if (std::find(o.pins.begin(), o.pins.end(), pin) != o.pins.end()) {
      valid = false;
      return;
    }
    o.pins.push_back(pin);
  }
}

void Solver::build_need_options(NeedModel& nm, const IpSignals& ips) {
  const Need& n = *nm.need;
  const std::optional<std::string> key = n.voltage ? std::optional<std::string>(voltage_key(*n.voltage)) : std::nullopt;
  const auto is_direct_base = [&](const std::string& b) {
    for (std::size_t k = 0; k < ips.sigs.size(); ++k)
      if (ips.mode[k] == kNoMode && ips.base[k] == b) return true;
    return false;
  };
  // Without modes, or when every listed signal is direct, the mode does not matter: one candidate.
  bool moded = nm.modes != nullptr;
  if (moded && !n.signals.empty())
    moded = std::any_of(n.signals.begin(), n.signals.end(), [&](const std::string& b) { return !is_direct_base(b); });
  std::vector<std::size_t> positions;
  if (!moded) {
    positions.push_back(kNoMode);
  } else if (n.mode) {
    positions.push_back(
        static_cast<std::size_t>(std::find(nm.modes->begin(), nm.modes->end(), *n.mode) - nm.modes->begin()));
  } else {
    for (std::size_t p = 0; p < nm.modes->size(); ++p) positions.push_back(p);
  }
  for (const std::size_t p : positions) {
    Option o;
    o.position = p;
    bool valid = true;
    if (n.signals.empty()) {
      bool any_of_mode = false;
      for (std::size_t k = 0; k < ips.sigs.size(); ++k) {
        if (ips.mode[k] != kNoMode && ips.mode[k] != p) continue;
        any_of_mode = any_of_mode || ips.mode[k] != kNoMode;
        o.routes.push_back(ips.sigs[k]);
      }
      if (p != kNoMode && !any_of_mode) valid = false;
    } else {
      // Each wanted base name: the direct signal of that name, else the signal of mode p with that base.
      std::vector<char> take(ips.sigs.size(), 0);
      for (const std::string& b : n.signals) {
        std::size_t found = SIZE_MAX;
        for (std::size_t k = 0; k < ips.sigs.size() && found == SIZE_MAX; ++k)
          if (ips.mode[k] == kNoMode && ips.base[k] == b) found = k;
        for (std::size_t k = 0; k < ips.sigs.size() && found == SIZE_MAX; ++k)
          if (p != kNoMode && ips.mode[k] == p && ips.base[k] == b) found = k;
        if (found == SIZE_MAX) {
          valid = false;
          break;
        }
        take[found] = 1;
      }
      for (std::size_t k = 0; k < ips.sigs.size(); ++k)
        if (take[k]) o.routes.push_back(ips.sigs[k]);
    }
    if (!valid) continue;
    for (const Placed& s : o.routes)
      if (!offered(in_.pins, *s.row, s.name)) valid = false;
    if (!valid) continue;
    finish_option(o, valid);
    if (!valid || !add_voltage_sets(o, key)) continue;
    nm.options.push_back(std::move(o));
  }
}

void Solver::build_others() {
  if (!signals_) return;
  std::unordered_set<std::string_view> needed;
  for (const Need& n : in_.needs) needed.insert(n.ip);
  // The routes of every other IP, the IPs in the order of their first route.
  std::unordered_map<std::string_view, std::size_t> slot;
  std::vector<std::pair<const std::string_view*, std::vector<Placed>>> others;
  for (const auto& [name, row] : in_.routes.data()) {
    const SignalRow* s = signals_->find(name);
    if (!s || needed.count(s->ip)) continue;
    auto [it, added] = slot.try_emplace(s->ip, others.size());
    if (added) others.emplace_back(&s->ip, std::vector<Placed>());
    others[it->second].second.push_back({name, s});
  }
  for (const auto& [ip, routes] : others) {
    const std::vector<std::string>* modes = in_.modes.modes(*ip);
    std::vector<Placed> moded;
    std::set<std::size_t> used;
    for (const Placed& p : routes) {
      const std::size_t m = mode_position(modes, p.name);
      if (m != kNoMode && p.row->value != 0) {
        moded.push_back(p);
        used.insert(m);
      }
    }
    GroupModel g;
    if (in_.allow_moves && used.size() == 1) {
      const std::size_t current = *used.begin();
      g.ip = ip;
      g.modes = modes;
      g.routes = moded;
      Option stay;
      stay.stay = true;
      stay.position = current;
      stay.routes = moded;
      bool valid = true;
      finish_option(stay, valid);
      if (valid) g.options.push_back(std::move(stay));
      for (std::size_t m = 0; m < modes->size(); ++m) {
        if (m == current) continue;
        Option o;
        o.position = m;
        bool ok = true;
        for (const Placed& p : moded) {
          std::string twin = base_name(modes, p.name, current) + "_" + (*modes)[m];
          const SignalRow* row = signals_->find(twin);
          if (!row || row->ip != *ip || !offered(in_.pins, *row, twin)) {
            ok = false;
            break;
          }
          names_.push_back(std::move(twin));
          o.routes.push_back({names_.back(), row});
        }
        if (ok) finish_option(o, ok);
        if (ok) g.options.push_back(std::move(o));
      }
      // A group with no other place to go is no different from its routes locked one by one.
      if (g.options.empty() || (g.options.size() == 1 && g.options.front().stay)) g.options.clear();
    }
    const bool movable = !g.options.empty();
    for (const Placed& p : routes) {
      const std::size_t m = mode_position(modes, p.name);
      const bool in_group = movable && m != kNoMode && p.row->value != 0;
      if (in_group) continue;
      LockedModel l;
      l.route = p;
      l.pin = pin_id(std::string(p.row->pin));
      l.mode = p.row->value != 0 ? m : kNoMode;
      locked_.push_back(l);
    }
    if (movable) groups_.push_back(std::move(g));
  }
  // Locked routes in route table order, whatever IP they belong to.
  std::unordered_map<std::string_view, std::size_t> order;
  std::size_t k = 0;
  for (const auto& [name, row] : in_.routes.data()) order.emplace(name, k++);
  std::sort(locked_.begin(), locked_.end(), [&](const LockedModel& a, const LockedModel& b) {
    return order.at(a.route.name) < order.at(b.route.name);
  });
}

void Solver::encode() {
  for (NeedModel& nm : needs_) {
    nm.assumption = f_.new_var();
    std::vector<int> vars{-nm.assumption};
    std::vector<int> options;
    for (Option& o : nm.options) {
      o.var = f_.new_var();
      vars.push_back(o.var);
      options.push_back(o.var);
    }
    f_.clause(vars);
    f_.at_most_one(options);
    // Start the search from the mode the IP keeps, else from the lowest one.
    std::size_t preferred = 0;
    for (std::size_t j = 0; j < nm.options.size(); ++j)
      if (nm.current && nm.options[j].position == *nm.current) preferred = j;
    for (std::size_t j = 0; j < nm.options.size(); ++j)
      f_.prefer(j == preferred ? nm.options[j].var : -nm.options[j].var);
  }
  for (GroupModel& g : groups_) {
    g.assumption = f_.new_var();
    g.moved = f_.new_var();
    std::vector<int> vars{-g.assumption};
    std::vector<int> options;
    for (Option& o : g.options) {
      o.var = f_.new_var();
      vars.push_back(o.var);
      options.push_back(o.var);
      if (!o.stay) f_.clause({-o.var, g.moved});
      f_.prefer(o.stay ? o.var : -o.var);
    }
    f_.clause(vars);
    f_.at_most_one(options);
    f_.prefer(-g.moved);
  }
  for (LockedModel& l : locked_) l.assumption = f_.new_var();

  encode_pins();

  // No IP mixes modes: locked routes of one IP in different modes exclude each other.
  std::map<std::pair<std::string_view, std::size_t>, int> uses;  // (IP, mode) -> "a route uses it"
  std::map<std::string_view, std::vector<int>> by_ip;
  for (const LockedModel& l : locked_) {
    if (l.mode == kNoMode) continue;
    const std::string_view ip = l.route.row->ip;
    auto [it, added] = uses.try_emplace({ip, l.mode}, 0);
    if (added) {
      it->second = f_.new_var();
      by_ip[ip].push_back(it->second);
    }
    f_.clause({-l.assumption, it->second});
  }
  for (const auto& [ip, lits] : by_ip) f_.at_most_one(lits);

  // One voltage per domain.
  std::map<int, std::vector<int>> per_domain;
  for (NeedModel& nm : needs_)
    for (Option& o : nm.options)
      for (const auto& dv : o.sets) {
        auto [it, added] = set_vars_.try_emplace(dv, 0);
        if (added) {
          it->second = f_.new_var();
          per_domain[dv.first].push_back(it->second);
        }
        f_.clause({-o.var, it->second});
      }
  for (const auto& [domain, lits] : per_domain) f_.at_most_one(lits);
}

void Solver::encode_pins() {
  // Per pin, one literal per member that may sit on it; at most one of them holds.
  std::vector<std::vector<int>> on_pin(pin_names_.size());
  const auto add_owner = [&](const std::vector<Option>& options) {
    std::unordered_map<int, std::vector<int>> by_pin;
    for (const Option& o : options)
      for (int pin : o.pins) by_pin[pin].push_back(o.var);
    for (auto& [pin, vars] : by_pin) {
      if (vars.size() == 1) {
        on_pin[static_cast<std::size_t>(pin)].push_back(vars.front());
        continue;
      }
      const int u = f_.new_var();
      for (int v : vars) f_.clause({-v, u});
      on_pin[static_cast<std::size_t>(pin)].push_back(u);
    }
  };
  for (const NeedModel& nm : needs_) add_owner(nm.options);
  for (const GroupModel& g : groups_) add_owner(g.options);
  for (const LockedModel& l : locked_) on_pin[static_cast<std::size_t>(l.pin)].push_back(l.assumption);
  for (std::vector<int>& lits : on_pin) {
    // The sorted order makes the counter's shape independent of hash order.
    std::sort(lits.begin(), lits.end());
    f_.at_most_one(lits);
  }
}

void Solver::read_choices() {
  need_choice_.assign(needs_.size(), SIZE_MAX);
  for (std::size_t i = 0; i < needs_.size(); ++i)
    for (std::size_t j = 0; j < needs_[i].options.size(); ++j)
      if (f_.value(needs_[i].options[j].var)) need_choice_[i] = j;
  group_choice_.assign(groups_.size(), SIZE_MAX);
  for (std::size_t g = 0; g < groups_.size(); ++g)
    for (std::size_t j = 0; j < groups_[g].options.size(); ++j)
      if (f_.value(groups_[g].options[j].var)) group_choice_[g] = j;
}

// Lowers a weighted count of true literals from its value in the current model to its least value,
// then keeps it there. `measure` reads the count from the model that solve last found.
void Solver::minimise_bound(const std::vector<int>& lits, const std::vector<std::size_t>& weights, std::size_t current,
                            const std::function<std::size_t()>& measure) {
  if (current == 0) {
    for (std::size_t i = 0; i < lits.size(); ++i)
      if (weights[i] > 0) f_.clause({-lits[i]});
    return;
  }
  // Outputs up to "at least current + 1", so that the bound holds even when the first count is the least.
  const std::vector<int> at_least = f_.totalizer(lits, weights, current + 1);
  std::size_t best = current;
  while (best > 0) {
    // at_least[best - 1]: "the count is at least best".
    if (!f_.solve({-at_least[best - 1]})) break;
    read_choices();
    f_.clause({-at_least[best - 1]});
    best = measure();
  }
  if (best < at_least.size()) f_.clause({-at_least[best]});
}

void Solver::optimise() {
  for (const NeedModel& nm : needs_) f_.clause({nm.assumption});
  for (const GroupModel& g : groups_) f_.clause({g.assumption});
  for (const LockedModel& l : locked_) f_.clause({l.assumption});

  // 1. The fewest moved routes. A movable IP heavier than the first plan's cost can never move.
  const auto moved_routes = [&] {
    std::size_t n = 0;
    for (std::size_t g = 0; g < groups_.size(); ++g)
      if (!groups_[g].options[group_choice_[g]].stay) n += groups_[g].routes.size();
    return n;
  };
  {
    const std::size_t cost = moved_routes();
    std::vector<int> lits;
    std::vector<std::size_t> weights;
    for (const GroupModel& g : groups_) {
      if (g.routes.size() > cost) {
        f_.clause({-g.moved});
        continue;
      }
      lits.push_back(g.moved);
      weights.push_back(g.routes.size());
    }
    minimise_bound(lits, weights, cost, moved_routes);
  }
  // 2. The most needs that keep the mode their IP uses.
  {
    std::vector<int> lits;
    std::vector<std::size_t> weights;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < needs_.size(); ++i) {
      const NeedModel& nm = needs_[i];
      if (!nm.current) continue;
      for (const Option& o : nm.options)
        if (o.position == *nm.current) {
          lits.push_back(-o.var);
          weights.push_back(1);
          which.push_back(i);
        }
    }
    const auto not_kept = [&] {
      std::size_t n = 0;
      for (std::size_t i : which) n += needs_[i].options[need_choice_[i]].position != *needs_[i].current ? 1 : 0;
      return n;
    };
    minimise_bound(lits, weights, not_kept(), not_kept);
  }
  // 3. Need by need, the lowest mode position; options are in ascending position.
  for (std::size_t i = 0; i < needs_.size(); ++i) {
    NeedModel& nm = needs_[i];
    for (std::size_t j = 0; j < need_choice_[i]; ++j)
      if (f_.solve({nm.options[j].var})) {
        read_choices();
        break;
      }
    f_.clause({nm.options[need_choice_[i]].var});
  }
  // 4. Movable IP by movable IP: stay, else the lowest mode position (the stay option comes first).
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    GroupModel& gm = groups_[g];
    for (std::size_t j = 0; j < group_choice_[g]; ++j)
      if (f_.solve({gm.options[j].var})) {
        read_choices();
        break;
      }
    f_.clause({gm.options[group_choice_[g]].var});
  }
}

CmdParams params_of(const Placed& p) {
  return route_params(p.row->pin, p.name, p.row->ip, p.row->reg, p.row->field, p.row->value);
}

Plan Solver::make_plan() const {
  Plan plan;
  std::unordered_set<std::string> removed;
  std::vector<Placed> adds;
  std::vector<std::pair<Placed, Placed>> carries;  // (old route, new route)

  for (std::size_t i = 0; i < needs_.size(); ++i) {
    const NeedModel& nm = needs_[i];
    const Option& o = nm.options[need_choice_[i]];
    NeedPlacement np;
    np.ip = nm.need->ip;
    if (o.position != kNoMode) {
      np.mode = (*nm.modes)[o.position];
      np.mode_position = o.position;
    }
    np.kept_mode = nm.current && o.position == *nm.current;
    std::unordered_set<std::string_view> wanted;
    for (const Placed& p : o.routes) {
      np.routes.push_back({std::string(p.name), std::string(p.row->pin)});
      wanted.insert(p.name);
    }
    std::vector<const Placed*> gone;
    for (const Placed& p : nm.current_routes)
      if (!wanted.count(p.name)) {
        removed.emplace(p.name);
        gone.push_back(&p);
      }
    // A new route takes the properties of a removed route of the same base signal in another mode.
    std::vector<char> used(gone.size(), 0);
    for (const Placed& p : o.routes) {
      if (in_.routes.data().contains(std::string(p.name))) continue;
      adds.push_back(p);
      const std::size_t pm = mode_position(nm.modes, p.name);
      if (pm == kNoMode) continue;
      const std::string base = base_name(nm.modes, p.name, pm);
      for (std::size_t k = 0; k < gone.size(); ++k) {
        const std::size_t gm = mode_position(nm.modes, gone[k]->name);
        if (used[k] || gm == kNoMode || base_name(nm.modes, gone[k]->name, gm) != base) continue;
        used[k] = 1;
        np.carried.push_back({nm.need->ip, std::string(gone[k]->name), std::string(p.name), std::string(p.row->pin)});
        carries.emplace_back(*gone[k], p);
        break;
      }
    }
    plan.needs.push_back(std::move(np));
  }
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const GroupModel& gm = groups_[g];
    const Option& o = gm.options[group_choice_[g]];
    if (o.stay) continue;
    for (std::size_t k = 0; k < gm.routes.size(); ++k) {
      removed.emplace(gm.routes[k].name);
      adds.push_back(o.routes[k]);
      plan.moved.push_back({std::string(*gm.ip), std::string(gm.routes[k].name), std::string(o.routes[k].name),
                            std::string(o.routes[k].row->pin)});
      carries.emplace_back(gm.routes[k], o.routes[k]);
    }
  }
  std::set<std::pair<int, int>> sets_done;
  for (std::size_t i = 0; i < needs_.size(); ++i)
    for (const auto& dv : needs_[i].options[need_choice_[i]].sets) {
      if (!sets_done.insert(dv).second) continue;
      const std::string& domain = domain_names_[static_cast<std::size_t>(dv.first)];
      plan.voltages.push_back({domain, voltage_spelling_.at(dv), entry_text(in_.power.find(domain), 2)});
    }

  for (const auto& [name, row] : in_.routes.data()) {
    if (!removed.count(name)) continue;
    plan.removed.push_back(name);
    plan.commands.push_back(Command{CMD_DEL_ROUTE, SRC_IP, params_of({name, signals_->find(name)})});
  }
  for (const Placed& p : adds) {
    plan.added.emplace_back(p.name);
    plan.commands.push_back(Command{CMD_ADD_ROUTE, SRC_IP, params_of(p)});
  }
  for (const auto& [from, to] : carries) {
    const std::vector<Command> carried =
        carry_properties(*in_.routes.data().find(std::string(from.name)), std::string(to.name), *to.row);
    plan.commands.insert(plan.commands.end(), carried.begin(), carried.end());
  }
  for (const VoltageSet& v : plan.voltages)
    plan.commands.push_back(Command{CMD_CHANGE_POWER, SRC_POWER, CmdParams{v.domain, 4, v.voltage, v.old}});
  return plan;
}

Conflict Solver::make_conflict() {
  // Members in the order deletion tries to leave them out: locked routes, movable IPs, needs last to first.
  struct Member {
    int kind;  // 0 locked, 1 movable, 2 need
    std::size_t index;
    int lit;
  };
  std::vector<Member> core;
  for (std::size_t k = 0; k < locked_.size(); ++k)
    if (f_.failed(locked_[k].assumption)) core.push_back({0, k, locked_[k].assumption});
  for (std::size_t g = 0; g < groups_.size(); ++g)
    if (f_.failed(groups_[g].assumption)) core.push_back({1, g, groups_[g].assumption});
  for (std::size_t i = needs_.size(); i-- > 0;)
    if (f_.failed(needs_[i].assumption)) core.push_back({2, i, needs_[i].assumption});

  // Deletion: a member goes when the others are still refuted without it; the refutation's own failed
  // assumptions then narrow the rest at once.
  std::vector<char> keep(core.size(), 1);
  for (std::size_t m = 0; m < core.size(); ++m) {
    if (!keep[m]) continue;
    std::vector<int> assumptions;
    for (std::size_t k = 0; k < core.size(); ++k)
      if (k != m && keep[k]) assumptions.push_back(core[k].lit);
    if (f_.solve(assumptions)) continue;
    keep[m] = 0;
    for (std::size_t k = m + 1; k < core.size(); ++k)
      if (keep[k] && !f_.failed(core[k].lit)) keep[k] = 0;
  }

  Conflict c;
  std::vector<std::size_t> needs, groups, locked;
  for (std::size_t m = 0; m < core.size(); ++m) {
    if (!keep[m]) continue;
    if (core[m].kind == 0) locked.push_back(core[m].index);
    if (core[m].kind == 1) groups.push_back(core[m].index);
    if (core[m].kind == 2) needs.push_back(core[m].index);
  }
  std::sort(needs.begin(), needs.end());
  std::sort(groups.begin(), groups.end());
  std::sort(locked.begin(), locked.end());
  c.needs = needs;
  for (std::size_t g : groups) c.movable.emplace_back(*groups_[g].ip);
  for (std::size_t k : locked)
    c.locked.push_back({std::string(locked_[k].route.name), std::string(locked_[k].route.row->pin)});
  for (std::size_t i : needs)
    if (needs_[i].options.empty()) c.unplaceable.push_back(i);

  // Pins that two members could both take; domains that two needs could set to different voltages.
  std::map<int, std::set<std::pair<int, std::size_t>>> takers;
  const auto take = [&](int kind, std::size_t index, const std::vector<Option>& options) {
    for (const Option& o : options)
      for (int pin : o.pins) takers[pin].insert({kind, index});
  };
  for (std::size_t i : needs) take(2, i, needs_[i].options);
  for (std::size_t g : groups) take(1, g, groups_[g].options);
  for (std::size_t k : locked) takers[locked_[k].pin].insert({0, k});
  for (const auto& [pin, who] : takers)
    if (who.size() > 1) c.pins.push_back(pin_names_[static_cast<std::size_t>(pin)]);
  std::sort(c.pins.begin(), c.pins.end());
  std::map<int, std::map<int, std::set<std::size_t>>> setters;  // domain -> voltage -> needs
  for (std::size_t i : needs)
    for (const Option& o : needs_[i].options)
      for (const auto& [domain, voltage] : o.sets) setters[domain][voltage].insert(i);
  for (const auto& [domain, by_voltage] : setters) {
    if (by_voltage.size() < 2) continue;
    std::set<std::size_t> all;
    for (const auto& [voltage, who] : by_voltage) all.insert(who.begin(), who.end());
    if (all.size() > 1) c.domains.push_back(domain_names_[static_cast<std::size_t>(domain)]);
  }
  std::sort(c.domains.begin(), c.domains.end());
  return c;
}

SolveResult Solver::run() {
  validate_needs();
  build_needs();
  build_others();
  encode();
  std::vector<int> assumptions;
  for (const NeedModel& nm : needs_) assumptions.push_back(nm.assumption);
  for (const GroupModel& g : groups_) assumptions.push_back(g.assumption);
  for (const LockedModel& l : locked_) assumptions.push_back(l.assumption);
  if (!f_.solve(assumptions)) return make_conflict();
  read_choices();
  optimise();
  return make_plan();
}

}  // namespace

SolveResult solve(const SolveInput& in) {
  Solver solver(in);
  return solver.run();
}

}  // namespace ppr

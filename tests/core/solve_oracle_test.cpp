// Auto-assign against a brute-force solver on thousands of small random chips and projects.
//
// The brute force works from the generator's own description of each case (which signal sits on which
// pin, in which mode, which domain supplies the pin), not from the tables auto-assign reads, and tries
// every combination of placements. It must agree with auto-assign on whether a plan exists, on the whole
// order of preference (moved routes, kept modes, mode positions need by need, then the movable IPs), and
// every conflict auto-assign reports must be unsolvable while leaving out any one member solves it.
// Each plan is also applied through the command code and checked (solve_fixture.h), and solving the
// applied project again for the same needs must leave nothing to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "solve_fixture.h"

using namespace ppr;
using namespace solvefix;

namespace {

// ---------------------------------------------------------------------------------------------------------
// A random case

struct GenSignal {
  // `name` is the full signal name and `base` is the part a need may list. "IPA_S0_M1" has base
  // "IPA_S0" and mode 1, while a signal of no mode has `base` equal to `name`.
  std::string name, ip, base;
  int mode = -1;  // -1: a signal of no mode
  int pin = 0;    // pin index; the last index is the supply ball that the pin table does not list
  // When false, chip_of leaves the last field of the signal's map entry empty, and the brute force
  // treats the signal as if it did not exist.
  bool usable = true;
  // Function number within the pin, written by chip_of as the third number of "0,4,<value>". Zero
  // goes to the GPIO function, so the other signals of a pin count from 1.
  int value = 1;
};

// An IP with `modes` 3 has the modes 0, 1 and 2, which chip_of names "M0", "M1" and "M2". Zero
// means that none of its signals belongs to a mode.
struct GenIp {
  std::string name;
  int modes = 0;
};

// One random project in plain form. chip_of, routes_of and power_of turn it into the tables that
// auto-assign reads, while Oracle reads it directly, so both sides answer the same question from
// separate data.
struct GenCase {
  int pins = 0;  // listed pins P0 .. P<pins-1>; pin index `pins` is the unlisted ball
  std::vector<GenIp> ips;
  std::vector<GenSignal> sigs;
  std::vector<int> pin_domain;                      // per pin, -1: none
  std::vector<std::string> support;                 // per domain
  // Three states matter here: no entry, an entry with an empty voltage, and an entry with a
  // voltage. The first two both leave the domain open for a need to set.
  std::vector<std::optional<std::string>> voltage;  // per domain: the project's voltage, none: no entry
  std::vector<std::pair<std::string, RouteRow>> routes;
  std::vector<Need> needs;
  bool allow_moves = false;

  std::string pin_name(int p) const { return p == pins ? std::string("V0") : fmt::format("P{}", p); }
  // Returns null for a route name the chip does not have, such as "GHOST_SIG". The pointer goes
  // into `sigs`, so it lasts only while that vector is not changed.
  const GenSignal* find(const std::string& name) const {
    for (const GenSignal& s : sigs)
      if (s.name == name) return &s;
    return nullptr;
  }
};

// Builds a case from draws taken in a fixed order: pins and domains, signals, routes, then needs.
// Adding, removing or reordering a draw changes the rest of this case and all the cases after it,
// because the test passes one generator through them all.
GenCase generate(std::mt19937& rng) {
  // Gives 0 to n-1, so n must be above zero.
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const auto chance = [&](int percent) { return pick(100) < percent; };
  GenCase c;
  c.pins = 6 + pick(4);
  // A repeated entry raises its odds: half of the domains support both voltages and a quarter
  // support each single one.
  const std::vector<std::string> supports{"1.8V/3.3V", "1.8V/3.3V", "3.3V", "1.8V"};
  // Three of the five entries leave the domain's voltage open. "3.3 v" is spelled with a space and
  // a small letter so that it equals "3.3V" only through the voltage key, which is "3.3v" for
  // both.
  const std::vector<std::optional<std::string>> voltages{std::nullopt, std::nullopt, std::string(""),
                                                         std::string("1.8V"), std::string("3.3 v")};
  for (int d = 0; d < 2; ++d) {
    c.support.push_back(supports[static_cast<std::size_t>(pick(4))]);
    c.voltage.push_back(voltages[static_cast<std::size_t>(pick(5))]);
  }
  // The loop runs to `pins` inclusive, because the unlisted ball also needs a domain entry. About
  // one pin in ten gets no domain, and no need with a voltage can use such a pin.
  for (int p = 0; p <= c.pins; ++p) c.pin_domain.push_back(chance(10) ? -1 : pick(2));
  std::vector<int> next_value(static_cast<std::size_t>(c.pins + 1), 1);
  // The signals of one group (a mode, or an IP's signals of no mode) mostly sit on pins of their own.
  std::vector<int> deck;
  std::size_t dealt = 0;
  // Deals a fresh shuffled deck of the listed pins. It must run before the first `place`, which
  // takes a remainder by the deck's size.
  const auto new_group = [&] {
    deck.clear();
    for (int p = 0; p < c.pins; ++p) deck.push_back(p);
    std::shuffle(deck.begin(), deck.end(), rng);
    dealt = 0;
  };
  const auto place = [&](GenSignal s) {
    // 4% of signals go to the unlisted ball, 8% of the rest to any listed pin, and the others to
    // the next card of the deck. Only the random pin, or a deck that has run out and wraps round,
    // can put two signals of one group on the same listed pin.
    s.pin = chance(4) ? c.pins : chance(8) ? pick(c.pins) : deck[dealt++ % deck.size()];
    // Counting up per pin keeps the function numbers on one pin distinct, including for signals of
    // different IPs.
    s.value = next_value[static_cast<std::size_t>(s.pin)]++;
    s.usable = !chance(3);
    c.sigs.push_back(std::move(s));
  };
  const int nips = 2 + pick(4);
  for (int i = 0; i < nips; ++i) {
    // The repeated 3 makes two IPs in five have three modes, and one in five has none.
    GenIp ip{fmt::format("ip{}", static_cast<char>('a' + i)), std::vector<int>{0, 1, 2, 3, 3}[pick(5)]};
    const std::string prefix = fmt::format("IP{}", static_cast<char>('A' + i));
    const int bases = 1 + pick(3);
    new_group();
    if (ip.modes == 0) {
      for (int b = 0; b < bases; ++b) {
        const std::string name = fmt::format("{}_S{}", prefix, b);
        place({name, ip.name, name, -1});
      }
    } else {
      for (int m = 0; m < ip.modes; ++m) {
        new_group();
        for (int b = 0; b < bases; ++b) {
          // The gaps mean that a base name can exist in some modes only, and that a mode can end
          // up with no signals. Both rule out positions for needs and targets for moves.
          if (chance(15)) continue;
          const std::string base = fmt::format("{}_S{}", prefix, b);
          place({fmt::format("{}_M{}", base, m), ip.name, base, m});
        }
      }
      // The signal of no mode gets a deck of its own, so it may share a pin with a signal of one
      // of the modes. That mode then cannot be placed together with it.
      new_group();
      if (chance(30)) place({prefix + "_D", ip.name, prefix + "_D", -1});
    }
    c.ips.push_back(ip);
  }
  // The pins' GPIO functions, in an IP of their own.
  c.ips.push_back({"gpio", 0});
  // These are added directly and not through `place`: each listed pin gets exactly one, usable and
  // with value 0, and no random draw is spent. The unlisted ball gets none.
  for (int p = 0; p < c.pins; ++p) {
    GenSignal g{fmt::format("GPIO_P{}", p), "gpio", fmt::format("GPIO_P{}", p), -1};
    g.pin = p;
    g.value = 0;
    c.sigs.push_back(g);
  }

  // Routes: per IP nothing, a subset of one mode, or (rarely) signals of any mode; a few GPIO functions.
  // Most routes keep off pins that are already taken, as on a board that was mostly clean.
  std::set<int> taken;
  const std::vector<std::string> pulls{"", "pull-up", "pull-down"};
  // The braces evaluate their entries from left to right, so the draws happen in a fixed order.
  // The varied properties let verify_plan notice a moved route that lost or mixed up its row.
  const auto route_row = [&](const GenSignal& s) {
    return RouteRow{pulls[static_cast<std::size_t>(pick(3))],
                    chance(50) ? "level 2" : "",
                    "",
                    "",
                    chance(70) ? "O" : "",
                    chance(30) ? "High" : ""};
  };
  for (const GenIp& ip : c.ips) {
    // The pointers go into `c.sigs`, which must not grow from here on.
    std::vector<const GenSignal*> usable;
    for (const GenSignal& s : c.sigs)
      if (s.ip == ip.name && s.usable) usable.push_back(&s);
    if (ip.name == "gpio") {
      // The GPIO IP is last in `c.ips`, so `taken` already holds the pins of all other routes. A
      // free pin gets its GPIO route in 15% of cases, a taken one in 15% of those, about 2%.
      for (const GenSignal* s : usable)
        if (chance(15) && (!taken.count(s->pin) || chance(15))) {
          c.routes.emplace_back(s->name, route_row(*s));
          taken.insert(s->pin);
        }
      continue;
    }
    // 0 leaves the IP without routes, 5 lets signals of any mode in, and 1 to 4 keep to one mode.
    // Only 5 can produce an IP routed in two modes at once.
    const int how = pick(6);
    if (how < 1 || usable.empty()) continue;
    // For an IP without modes this is -1, which equals the mode of each of its signals, so all of
    // them fit below.
    const int mode = ip.modes > 0 ? pick(ip.modes) : -1;
    for (const GenSignal* s : usable) {
      const bool fits = how == 5 || s->mode == mode || (s->mode == -1 && chance(50));
      if (fits && chance(70) && (!taken.count(s->pin) || chance(15))) {
        c.routes.emplace_back(s->name, route_row(*s));
        taken.insert(s->pin);
      }
    }
  }
  // A route whose name is no signal of the chip. The brute force skips it, and verify_plan still
  // expects it to stay unchanged.
  if (chance(5)) c.routes.emplace_back("GHOST_SIG", RouteRow{"", "", "", "", "", ""});
  // Route order carries meaning: the brute force lists movable IPs by their first route and locked
  // routes in route order. Shuffling keeps it from simply following the order of the IPs.
  std::shuffle(c.routes.begin(), c.routes.end(), rng);

  // Needs: up to three distinct IPs that have a usable signal.
  std::vector<int> order;
  // The bound stops one short of the end, which leaves out the GPIO IP, so no need ever asks for
  // it.
  for (int i = 0; i + 1 < static_cast<int>(c.ips.size()); ++i) order.push_back(i);
  std::shuffle(order.begin(), order.end(), rng);
  const int nneeds = 1 + pick(3);
  for (int i : order) {
    if (static_cast<int>(c.needs.size()) == nneeds) break;
    const GenIp& ip = c.ips[static_cast<std::size_t>(i)];
    std::vector<std::string> bases;
    // Collects each base name once if any mode has it usable. A listed signal may therefore be
    // missing from the mode a need fixes, which gives needs that cannot be placed at all.
    for (const GenSignal& s : c.sigs)
      if (s.ip == ip.name && s.usable && std::find(bases.begin(), bases.end(), s.base) == bases.end())
        bases.push_back(s.base);
    if (bases.empty()) continue;
    Need n;
    n.ip = ip.name;
    // Takes a non-empty random part of the base names. In the other cases `signals` stays empty,
    // which asks for every usable signal of the chosen mode plus those of no mode.
    if (chance(40)) {
      std::shuffle(bases.begin(), bases.end(), rng);
      bases.resize(static_cast<std::size_t>(1 + pick(static_cast<int>(bases.size()))));
      n.signals = bases;
    }
    // The name must keep the form chip_of writes, a letter and then the number, because
    // options_for reads the position back from the second character on.
    if (ip.modes > 0 && chance(35)) n.mode = fmt::format("M{}", pick(ip.modes));
    if (chance(25)) n.voltage = chance(50) ? "1.8V" : "3.3V";
    c.needs.push_back(n);
  }
  c.allow_moves = chance(60);
  return c;
}

// Writes the case as a chip description. The signal lists, the per-signal map and the domain lists
// must agree on the pin index, which appears as "P3" for the pin and as "GPIO0A3" for its place in
// a domain.
Json chip_of(const GenCase& c) {
  Json pins = Json::object();
  for (int p = 0; p <= c.pins; ++p) {
    std::vector<std::string> names;
    for (const GenSignal& s : c.sigs)
      if (s.pin == p) names.push_back(s.name);
    // The unlisted ball is written too, with type 1 in place of 0, so signals can name it as their
    // pin although the pin table does not list it.
    pins[c.pin_name(p)] = {{"name", join(names, "/")}, {"type", p == c.pins ? 1 : 0}};
  }
  Json ips = Json::object();
  for (const GenIp& ip : c.ips) {
    Json modes = Json::array();
    for (int m = 0; m < ip.modes; ++m) modes.push_back(fmt::format("M{}", m));
    Json signal = Json::array();
    Json map = Json::object();
    for (const GenSignal& s : c.sigs) {
      if (s.ip != ip.name) continue;
      signal.push_back(s.name);
      // The second field is the same string that the domain's `gpio` list uses below, and that
      // string ties the signal to its power domain. An empty last field marks an unusable signal.
      map[s.name] = {c.pin_name(s.pin),
                     fmt::format("GPIO0A{}", s.pin),
                     "O",
                     fmt::format("0,4,{}", s.value),
                     "GRF",
                     s.usable ? fmt::format("p{}_sel", s.pin) : std::string()};
    }
    ips[ip.name] = {{"map", map}, {"signal", signal}, {"mode", modes}};
  }
  Json domains = {{"vccio_key", Json::array({"D0"})}, {"pmuio_key", Json::array({"D1"})}};
  // A pin whose domain is -1 matches neither round, so it appears in no `gpio` list.
  for (int d = 0; d < 2; ++d) {
    Json gpio = Json::array();
    for (int p = 0; p <= c.pins; ++p)
      if (c.pin_domain[static_cast<std::size_t>(p)] == d) gpio.push_back(fmt::format("GPIO0A{}", p));
    domains[fmt::format("D{}", d)] = {
        {"gpio", gpio}, {"default", c.support[static_cast<std::size_t>(d)]}, {"nets", Json::array()}};
  }
  const Json empty = {{"key_value", Json::object()}};
  return {{"chip", "TRANDOM"},       {"pin", pins},   {"ip", ips},       {"power_domain", domains}, {"pull", empty},
          {"drive_strength", empty}, {"slew", empty}, {"schmitt", empty}};
}

// A domain without a voltage value gets no entry at all, while one with an empty string gets an
// entry whose third field is empty. apply_plan handles both, creating the entry in the first case.
JsonMap power_of(const GenCase& c) {
  JsonMap m;
  for (int d = 0; d < 2; ++d)
    if (c.voltage[static_cast<std::size_t>(d)])
      m.put(fmt::format("D{}", d),
            Json::array({c.support[static_cast<std::size_t>(d)], "vcc", *c.voltage[static_cast<std::size_t>(d)]}));
  return m;
}

// The case in words, for failure messages.
std::string dump(const GenCase& c) {
  std::string s = fmt::format("pins {} (V0 unlisted); domains:", c.pins);
  for (int d = 0; d < 2; ++d)
    s += fmt::format(" D{} [{}] voltage '{}';", d, c.support[static_cast<std::size_t>(d)],
                     c.voltage[static_cast<std::size_t>(d)].value_or("(no entry)"));
  s += "\npin domains:";
  for (int p = 0; p <= c.pins; ++p)
    s += fmt::format(" {}:{}", c.pin_name(p), c.pin_domain[static_cast<std::size_t>(p)]);
  s += "\nsignals:";
  for (const GenSignal& g : c.sigs)
    s += fmt::format(" {}@{}{}", g.name, c.pin_name(g.pin), g.usable ? "" : "(unusable)");
  s += "\nroutes:";
  for (const auto& [name, row] : c.routes) s += " " + name;
  s += "\nneeds:";
  for (const Need& n : c.needs) s += " " + format_need(n);
  s += c.allow_moves ? " (moves)" : "";
  return s;
}

// ---------------------------------------------------------------------------------------------------------
// The brute force

struct OOption {
  int position = -1;  // mode; -1: none
  // Set only for a movable IP whose routes keep their present pins. Such an option costs nothing
  // in the order of preference.
  bool stay = false;
  // Holds no pin twice, because add_pin refuses a repeat.
  std::vector<int> pins;
  // Only domains whose voltage is still open appear here. A domain that already has the wanted
  // voltage needs no setting and leaves no entry.
  std::map<int, std::string> sets;  // domain -> voltage key
};

// An IP outside the needs whose routes in a mode may move together to another mode. `current` is
// the mode they are in now.
struct OGroup {
  std::string ip;
  int current = 0;
  // Counts the routes that belong to a mode, which is the number of moved routes the group adds
  // when it does not stay.
  std::size_t routes = 0;
  std::vector<OOption> options;
};

// A route that keeps its pin in every solution.
struct OLocked {
  std::string route, ip;
  int pin = 0;
  int mode = -1;
};

// Reduces the case to lists of options for needs and movable IPs plus a list of locked routes,
// then tries every combination. each_solution does the search, `solvable` and `best` build on it,
// and `key` and `key_of` put solutions and plans on one scale. It keeps a reference to the case,
// which must outlive it.
class Oracle {
 public:
  explicit Oracle(const GenCase& c) : c_(c) {
    // Routes of these IPs count neither as locked nor as movable: a need replaces whatever its IP
    // has routed now, so their old pins are free.
    std::set<std::string> needed;
    for (const Need& n : c.needs) needed.insert(n.ip);
    for (const Need& n : c.needs) need_options_.push_back(options_for(n));
    for (const Need& n : c.needs) current_.push_back(current_mode(n.ip));
    // Other IPs in the order of their first route.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const GenSignal*>> routed;
    for (const auto& [name, row] : c.routes) {
      const GenSignal* s = c.find(name);
      // Routes that name no signal, an unusable signal or an IP of a need take no part in the
      // search and hold no pin.
      if (!s || !s->usable || needed.count(s->ip)) continue;
      if (!routed.count(s->ip)) order.push_back(s->ip);
      routed[s->ip].push_back(s);
    }
    for (const std::string& ip : order) {
      const std::vector<const GenSignal*>& rs = routed[ip];
      std::set<int> modes;
      for (const GenSignal* s : rs)
        if (s->mode >= 0) modes.insert(s->mode);
      OGroup g;
      g.ip = ip;
      // An IP is movable only if its routes show exactly one mode. With mixed modes, or only
      // signals of no mode, all of its routes are locked.
      if (c.allow_moves && modes.size() == 1) {
        g.current = *modes.begin();
        OOption stay;
        stay.stay = true;
        stay.position = g.current;
        bool ok = true;
        for (const GenSignal* s : rs)
          if (s->mode >= 0) {
            // The count goes up even when the pin repeats, since moving away from such a clash
            // still moves every one of these routes.
            ++g.routes;
            // Two routes on one pin rule out staying, though a move can still be possible. Staying
            // on the unlisted ball is accepted here, unlike moving onto it.
            ok = ok && add_pin(stay, s->pin);
          }
        if (ok) g.options.push_back(stay);
        for (int m = 0; m < ip_modes(ip); ++m) {
          if (m == g.current) continue;
          OOption o;
          o.position = m;
          bool fits = true;
          for (const GenSignal* s : rs) {
            if (s->mode < 0) continue;
            // A move needs a usable signal with the same base for every route in a mode. With
            // IPA_S0_M0 and IPA_S1_M0 routed, mode 1 fits only if IPA_S0_M1 and IPA_S1_M1 both
            // exist on different listed pins.
            const GenSignal* twin = signal_of(ip, m, s->base);
            fits = fits && twin && twin->pin < c.pins && add_pin(o, twin->pin);
          }
          if (fits) g.options.push_back(o);
        }
        // With staying as the only choice, the IP is not movable at all. Clearing the options
        // makes the next loop lock its routes one by one, so a conflict names those routes and not
        // the IP.
        if (g.options.empty() || (g.options.size() == 1 && g.options[0].stay)) g.options.clear();
      }
      // Signals of no mode stay locked even when the IP is movable, because changing the mode does
      // not affect them.
      for (const GenSignal* s : rs)
        if (g.options.empty() || s->mode < 0) locked_.push_back({s->name, ip, s->pin, s->mode});
      if (!g.options.empty()) groups_.push_back(g);
    }
    // Locked routes in route order.
    std::vector<OLocked> sorted;
    // The routes were collected IP by IP. This puts them back into the project's order, and
    // Members::locked uses the resulting indices.
    for (const auto& [name, row] : c.routes)
      for (const OLocked& l : locked_)
        if (l.route == name) sorted.push_back(l);
    locked_ = sorted;
  }

  // The members present, by kind.
  struct Members {
    // The flags run parallel to the case's needs, `groups_` and `locked_`. A member that is not
    // present takes no pin, sets no voltage and adds no rule.
    std::vector<bool> needs, groups, locked;
  };
  Members all() const {
    return {std::vector<bool>(c_.needs.size(), true), std::vector<bool>(groups_.size(), true),
            std::vector<bool>(locked_.size(), true)};
  }

  // Calls `visit` with every choice (option per present need and group) that keeps the rules.
  void each_solution(const Members& m,
                     const std::function<void(const std::vector<int>&, const std::vector<int>&)>& visit) const {
    // Starts from the pins of the present locked routes. If two of them share a pin, no choice can
    // help and the search ends before it begins.
    std::map<int, int> used;  // pin -> takers
    for (std::size_t k = 0; k < locked_.size(); ++k)
      if (m.locked[k]) ++used[locked_[k].pin];
    for (const auto& [pin, n] : used)
      if (n > 1) return;
    // Locked routes that put one IP in two modes also rule out every solution. A movable IP never
    // trips this, since its locked routes have no mode.
    std::map<std::string, std::set<int>> locked_modes;
    for (std::size_t k = 0; k < locked_.size(); ++k)
      if (m.locked[k] && locked_[k].mode >= 0) locked_modes[locked_[k].ip].insert(locked_[k].mode);
    for (const auto& [ip, modes] : locked_modes)
      if (modes.size() > 1) return;
    // -1 marks a member that is not present. `key` uses the picks as indices, so it may be called
    // only for solutions with all members.
    std::vector<int> need_pick(c_.needs.size(), -1), group_pick(groups_.size(), -1);
    std::map<int, std::string> sets;
    // Depth-first search in which `at` counts through the needs and then the groups. Each level
    // takes one option, recurses and undoes its changes, so `used` and `sets` are the same before
    // and after a call.
    std::function<void(std::size_t)> rec = [&](std::size_t at) {
      const std::size_t n_needs = c_.needs.size();
      if (at == n_needs + groups_.size()) {
        visit(need_pick, group_pick);
        return;
      }
      const bool is_need = at < n_needs;
      const std::size_t idx = is_need ? at : at - n_needs;
      if (!(is_need ? m.needs[idx] : m.groups[idx])) {
        rec(at + 1);
        return;
      }
      // A present member with no options leaves the loop below without a round, so `visit` is
      // never reached and the set counts as unsolvable.
      const std::vector<OOption>& options = is_need ? need_options_[idx] : groups_[idx].options;
      for (std::size_t j = 0; j < options.size(); ++j) {
        const OOption& o = options[j];
        bool ok = true;
        for (int p : o.pins) ok = ok && used[p] == 0;
        // Needs that set the same open domain must agree: "1.8v" from one and "3.3v" from another
        // clash. Testing `count` first matters, because `sets[d]` alone would create an empty
        // entry and block later options.
        for (const auto& [d, v] : o.sets) ok = ok && (!sets.count(d) || sets[d] == v);
        if (!ok) continue;
        for (int p : o.pins) ++used[p];
        // Remembers the domains this option was the first to set. Erasing all of `o.sets` on the
        // way back would also drop a voltage that an earlier need still relies on.
        std::vector<int> fresh;
        for (const auto& [d, v] : o.sets)
          if (!sets.count(d)) {
            sets[d] = v;
            fresh.push_back(d);
          }
        (is_need ? need_pick[idx] : group_pick[idx]) = static_cast<int>(j);
        rec(at + 1);
        for (int p : o.pins) --used[p];
        for (int d : fresh) sets.erase(d);
      }
      (is_need ? need_pick[idx] : group_pick[idx]) = -1;
    };
    rec(0);
  }

  bool solvable(const Members& m) const {
    bool any = false;
    each_solution(m, [&](const std::vector<int>&, const std::vector<int>&) { any = true; });
    return any;
  }

  // The order of preference, smallest first.
  std::vector<int> key(const std::vector<int>& need_pick, const std::vector<int>& group_pick) const {
    // Moves are counted in routes, not IPs, so moving one IP with three routes costs more than
    // moving two IPs with one route each.
    int moved = 0, not_kept = 0;
    for (std::size_t g = 0; g < groups_.size(); ++g)
      if (!groups_[g].options[static_cast<std::size_t>(group_pick[g])].stay)
        moved += static_cast<int>(groups_[g].routes);
    // Only a need whose IP is now routed in exactly one mode can lose it. Without such a mode
    // there is nothing to keep and nothing is counted.
    for (std::size_t i = 0; i < c_.needs.size(); ++i)
      if (current_[i] && need_options_[i][static_cast<std::size_t>(need_pick[i])].position != *current_[i]) ++not_kept;
    // Vectors compare from the front, so an earlier entry outweighs all later ones. With one need
    // and one movable IP, {0, 1, 2, 0} beats {2, 0, 0, 2}: leaving two routes in place is worth
    // more than keeping the need's mode.
    std::vector<int> k{moved, not_kept};
    // A need placed without a mode has position -1 and counts as 0, the value key_of also gives
    // it.
    for (std::size_t i = 0; i < c_.needs.size(); ++i)
      k.push_back(std::max(0, need_options_[i][static_cast<std::size_t>(need_pick[i])].position));
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      const OOption& o = groups_[g].options[static_cast<std::size_t>(group_pick[g])];
      // Staying ranks 0 and a move to mode m ranks m + 1, which keeps a move to mode 0 apart from
      // staying.
      k.push_back(o.stay ? 0 : 1 + o.position);
    }
    return k;
  }

  // Keeps the smallest key over every solution with all members present, and returns nothing if
  // there is none.
  std::optional<std::vector<int>> best() const {
    std::optional<std::vector<int>> b;
    each_solution(all(), [&](const std::vector<int>& n, const std::vector<int>& g) {
      const std::vector<int> k = key(n, g);
      if (!b || k < *b) b = k;
    });
    return b;
  }

  // The same order read from a plan.
  std::vector<int> key_of(const Plan& plan) const {
    // Must produce the same entries in the same order as `key`, since the test compares the two
    // vectors whole. `plan.moved` has to list each moved route once for the first entry to match.
    std::vector<int> k{static_cast<int>(plan.moved.size()), 0};
    for (std::size_t i = 0; i < c_.needs.size(); ++i) {
      const int pos = plan.needs[i].mode ? static_cast<int>(plan.needs[i].mode_position) : -1;
      if (current_[i] && pos != *current_[i]) ++k[1];
    }
    for (std::size_t i = 0; i < c_.needs.size(); ++i)
      k.push_back(plan.needs[i].mode ? static_cast<int>(plan.needs[i].mode_position) : 0);
    for (const OGroup& g : groups_) {
      int rank = 0;
      // The rank comes from the mode of the signal a route moved to. An IP without an entry in
      // `plan.moved` keeps rank 0, the same as staying.
      for (const MovedRoute& m : plan.moved)
        if (m.ip == g.ip) rank = 1 + c_.find(m.to)->mode;
      k.push_back(rank);
    }
    return k;
  }

  const std::vector<std::vector<OOption>>& need_options() const { return need_options_; }
  const std::vector<OGroup>& groups() const { return groups_; }
  const std::vector<OLocked>& locked() const { return locked_; }

 private:
  int ip_modes(const std::string& ip) const {
    for (const GenIp& g : c_.ips)
      if (g.name == ip) return g.modes;
    return 0;
  }
  const GenSignal* signal_of(const std::string& ip, int mode, const std::string& base) const {
    for (const GenSignal& s : c_.sigs)
      if (s.ip == ip && s.usable && s.mode == mode && s.base == base) return &s;
    return nullptr;
  }
  // Returns false and leaves the option unchanged if the pin is already in it. Callers then drop
  // the whole option, as two signals of one choice cannot share a pin.
  static bool add_pin(OOption& o, int pin) {
    if (std::find(o.pins.begin(), o.pins.end(), pin) != o.pins.end()) return false;
    o.pins.push_back(pin);
    return true;
  }
  // Gives a mode only if the IP's usable routes agree on one. No routes in a mode, or routes in
  // several, both give nothing.
  std::optional<int> current_mode(const std::string& ip) const {
    std::set<int> modes;
    for (const auto& [name, row] : c_.routes) {
      const GenSignal* s = c_.find(name);
      if (s && s->usable && s->ip == ip && s->mode >= 0) modes.insert(s->mode);
    }
    if (modes.size() == 1) return *modes.begin();
    return std::nullopt;
  }

  // Lists every way to place one need on its own, at most one per mode position, without looking
  // at other needs or at routes. An empty result means that the need cannot be placed on any
  // project of this chip with these voltages.
  std::vector<OOption> options_for(const Need& n) const {
    std::vector<const GenSignal*> sigs;
    for (const GenSignal& s : c_.sigs)
      if (s.ip == n.ip && s.usable) sigs.push_back(&s);
    // Finds a listed name that is itself a signal of no mode, which can be placed whatever the
    // mode.
    const auto direct = [&](const std::string& b) -> const GenSignal* {
      for (const GenSignal* s : sigs)
        if (s->mode < 0 && s->name == b) return s;
      return nullptr;
    };
    const int nmodes = ip_modes(n.ip);
    // If every listed signal is one of no mode, the need has no mode either, and a mode it fixes
    // is ignored. The single position is then -1.
    bool moded = nmodes > 0;
    if (moded && !n.signals.empty()) {
      moded = false;
      for (const std::string& b : n.signals) moded = moded || !direct(b);
    }
    std::vector<int> positions;
    if (!moded) {
      positions.push_back(-1);
    } else if (n.mode) {
      positions.push_back(std::stoi(n.mode->substr(1)));
    } else {
      for (int m = 0; m < nmodes; ++m) positions.push_back(m);
    }
    std::vector<OOption> out;
    for (int p : positions) {
      std::vector<const GenSignal*> chosen;
      bool ok = true;
      if (n.signals.empty()) {
        // A mode without a usable signal is no choice, even if the IP has signals of no mode that
        // could be placed alone.
        bool of_mode = false;
        for (const GenSignal* s : sigs)
          if (s->mode < 0 || s->mode == p) {
            chosen.push_back(s);
            of_mode = of_mode || s->mode >= 0;
          }
        ok = p < 0 || of_mode;
      } else {
        // A signal of no mode is taken first, and only then the one of this mode. One missing base
        // name rules the position out, since all listed signals must be placed.
        for (const std::string& b : n.signals) {
          const GenSignal* s = direct(b);
          if (!s && p >= 0) s = signal_of(n.ip, p, b);
          if (!s) ok = false;
          if (s) chosen.push_back(s);
        }
      }
      OOption o;
      o.position = p;
      for (const GenSignal* s : chosen) {
        // The index `c_.pins` is the unlisted ball, where nothing can be placed. Once `ok` is
        // false it stays false, so the plain assignments further down are reached only while all
        // earlier signals fit.
        ok = ok && s->pin < c_.pins && add_pin(o, s->pin);
        if (!ok || !n.voltage) continue;
        const int d = c_.pin_domain[static_cast<std::size_t>(s->pin)];
        if (d < 0) {
          ok = false;
          continue;
        }
        const std::string want = volt_key(*n.voltage);
        const std::optional<std::string>& now = c_.voltage[static_cast<std::size_t>(d)];
        // A voltage already in the project must match and is never changed. The domain's supported
        // list is not consulted in this case, only for a domain still open.
        if (now && !volt_key(*now).empty()) {
          ok = volt_key(*now) == want;
          continue;
        }
        // An open domain may be set only to a voltage in its list: "1.8V/3.3V" accepts both, while
        // "1.8V" turns down a need at 3.3V.
        bool supported = false;
        for (const std::string& v : split(c_.support[static_cast<std::size_t>(d)], '/'))
          supported = supported || volt_key(v) == want;
        ok = supported;
        if (ok) o.sets[d] = want;
      }
      if (ok) out.push_back(o);
    }
    return out;
  }

  const GenCase& c_;
  std::vector<std::vector<OOption>> need_options_;
  std::vector<std::optional<int>> current_;
  std::vector<OGroup> groups_;
  std::vector<OLocked> locked_;
};

// ---------------------------------------------------------------------------------------------------------

TEST(SolveOracle, AgreesWithBruteForceOnRandomProjects) {
  // The fixed seed gives the same sequence of numbers on each run, so a case number in a failure
  // message can be found again.
  std::mt19937 rng(20260526);
  // Tallies of the kinds of answer seen, checked at the end so that a change to the generator
  // cannot quietly leave one kind untested.
  struct Seen {
    int plans = 0, conflicts = 0, with_moves = 0, with_voltages = 0, kept = 0, carried = 0;
    int conflict_locked = 0, conflict_movable = 0, conflict_several = 0, unplaceable = 0;
  } seen;
  const int kCases = 8000;
  for (int n = 0; n < kCases; ++n) {
    const GenCase c = generate(rng);
    const Tables t(chip_of(c), routes_of(c.routes), power_of(c));
    const Oracle oracle(c);
    SCOPED_TRACE(fmt::format("case {}", n));
    const SolveResult r = t.solve(c.needs, c.allow_moves);
    const std::optional<std::vector<int>> best = oracle.best();
    // Stops the test at the first disagreement on whether a plan exists, because the checks below
    // read one kind of answer only.
    ASSERT_EQ(best.has_value(), std::holds_alternative<Plan>(r)) << describe(r);
    if (const Plan* plan = std::get_if<Plan>(&r)) {
      ++seen.plans;
      seen.with_moves += plan->moved.empty() ? 0 : 1;
      seen.with_voltages += plan->voltages.empty() ? 0 : 1;
      for (const NeedPlacement& np : plan->needs) {
        seen.kept += np.kept_mode ? 1 : 0;
        seen.carried += np.carried.empty() ? 0 : 1;
      }
      // Compares the rank of the plan, not its single placements, with the best rank found by the
      // full search.
      EXPECT_EQ(oracle.key_of(*plan), *best) << dump(c);
      verify_plan(t, c.needs, *plan);
      // Once applied, the same needs leave nothing to do.
      const Applied a = apply_plan(t, *plan);
      // Builds new tables from the applied routes and power map, so the second solve sees the
      // plan's result as an ordinary project.
      const Tables after(t.chip, route_map_of(*a.routes), a.power);
      const SolveResult again = after.solve(c.needs, c.allow_moves);
      ASSERT_TRUE(std::holds_alternative<Plan>(again)) << describe(again);
      EXPECT_TRUE(std::get<Plan>(again).commands.empty());
      continue;
    }
    const Conflict& k = std::get<Conflict>(r);
    ++seen.conflicts;
    seen.conflict_locked += k.locked.empty() ? 0 : 1;
    seen.conflict_movable += k.movable.empty() ? 0 : 1;
    seen.unplaceable += k.unplaceable.empty() ? 0 : 1;
    // The members, mapped onto the brute force's.
    Oracle::Members m{std::vector<bool>(c.needs.size(), false), std::vector<bool>(oracle.groups().size(), false),
                      std::vector<bool>(oracle.locked().size(), false)};
    std::size_t members = 0;
    for (std::size_t i : k.needs) {
      ASSERT_LT(i, c.needs.size());
      m.needs[i] = true;
      ++members;
    }
    for (const ConflictRoute& l : k.locked) {
      std::size_t at = 0;
      while (at < oracle.locked().size() && oracle.locked()[at].route != l.route) ++at;
      // The search above ends at the list's size if the name is missing. The assertion must come
      // before `at` is used as an index.
      ASSERT_LT(at, oracle.locked().size()) << l.route << " is not a locked route";
      EXPECT_EQ(c.pin_name(oracle.locked()[at].pin), l.pin);
      m.locked[at] = true;
      ++members;
    }
    for (const std::string& ip : k.movable) {
      std::size_t at = 0;
      while (at < oracle.groups().size() && oracle.groups()[at].ip != ip) ++at;
      ASSERT_LT(at, oracle.groups().size()) << ip << " is not a movable IP";
      m.groups[at] = true;
      ++members;
    }
    seen.conflict_several += members > 1 ? 1 : 0;
    ASSERT_GT(members, 0u);
    // Only the named members are present here, so this shows that they clash by themselves without
    // help from the rest of the project.
    EXPECT_FALSE(oracle.solvable(m)) << describe(r);
    // Removes one member, expects a solution and puts the member back, so that each is tested
    // against the full set of the others. Single removals are enough: taking away more members
    // only lifts further rules.
    const auto without = [&](std::vector<bool>& v, std::size_t i) {
      v[i] = false;
      EXPECT_TRUE(oracle.solvable(m)) << describe(r) << ": not minimal";
      v[i] = true;
    };
    for (std::size_t i = 0; i < m.needs.size(); ++i)
      if (m.needs[i]) without(m.needs, i);
    for (std::size_t i = 0; i < m.groups.size(); ++i)
      if (m.groups[i]) without(m.groups, i);
    for (std::size_t i = 0; i < m.locked.size(); ++i)
      if (m.locked[i]) without(m.locked, i);
    // A need without options is a conflict on its own, so a minimal conflict that names one can
    // have no other member.
    for (std::size_t i : k.unplaceable) {
      EXPECT_TRUE(oracle.need_options()[i].empty());
      EXPECT_EQ(members, 1u);
    }
    // The contended pins: those that two members could both take.
    std::map<int, int> takers;
    // The set counts a member once per pin, however many of its options use that pin. A movable IP
    // with P3 in two of its options adds one taker, so P3 is contended only if another member can
    // take it too.
    const auto count = [&](const std::vector<OOption>& options) {
      std::set<int> pins;
      for (const OOption& o : options) pins.insert(o.pins.begin(), o.pins.end());
      for (int p : pins) ++takers[p];
    };
    for (std::size_t i = 0; i < m.needs.size(); ++i)
      if (m.needs[i]) count(oracle.need_options()[i]);
    for (std::size_t g = 0; g < m.groups.size(); ++g)
      if (m.groups[g]) count(oracle.groups()[g].options);
    for (std::size_t l = 0; l < m.locked.size(); ++l)
      if (m.locked[l]) ++takers[oracle.locked()[l].pin];
    std::vector<std::string> pins;
    for (const auto& [p, takes] : takers)
      if (takes > 1) pins.push_back(c.pin_name(p));
    // The comparison below is exact, so the names must be in sorted order. "V0" can be among them,
    // since locked routes and staying IPs may hold the unlisted ball.
    std::sort(pins.begin(), pins.end());
    EXPECT_EQ(k.pins, pins);
    // HasFailure covers the whole test so far, so a failed expectation from an earlier case with a
    // plan also ends the loop here.
    if (HasFailure()) break;
  }
  // The random cases reach every kind of answer.
  EXPECT_GT(seen.plans, kCases / 5);
  EXPECT_GT(seen.conflicts, kCases / 10);
  EXPECT_GT(seen.with_moves, 50);
  EXPECT_GT(seen.with_voltages, 100);
  EXPECT_GT(seen.kept, 100);
  EXPECT_GT(seen.carried, 50);
  EXPECT_GT(seen.conflict_locked, 100);
  EXPECT_GT(seen.conflict_movable, 50);
  EXPECT_GT(seen.conflict_several, 100);
  EXPECT_GT(seen.unplaceable, 100);
  std::printf(
      "plans %d (moves %d, voltages %d, kept %d, carried %d), conflicts %d (locked %d, movable %d, "
      "several members %d, unplaceable %d)\n",
      seen.plans, seen.with_moves, seen.with_voltages, seen.kept, seen.carried, seen.conflicts, seen.conflict_locked,
      seen.conflict_movable, seen.conflict_several, seen.unplaceable);
}

}  // namespace

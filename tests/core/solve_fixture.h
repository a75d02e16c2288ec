// The open-project tables that auto-assign reads, built from a chip description, a route map and a power
// map, and the check that a plan, applied through the ordinary command code, gives what it promised.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ppr/check/rules.h"
#include "ppr/export/power_export.h"
#include "ppr/model/command_apply.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"
#include "ppr/model/text_util.h"
#include "ppr/solve/auto_assign.h"

namespace solvefix {

using namespace ppr;

// A voltage as the checks compare it, written again here so the tests do not lean on the code under test.
inline std::string volt_key(const std::string& v) {
  std::string out;
  for (char c : v)
    if (c != ' ' && c != '\t') out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

struct Tables {
  Json chip;
  std::shared_ptr<const SignalDS> signals;
  std::shared_ptr<const PowerDS> gpio_domains;
  PowerDomains domains;
  IpModes modes;
  JsonMap route_map;
  JsonMap power;
  std::unique_ptr<PinPanelDS> pins;
  std::unique_ptr<RoutePanelDS> routes;

  Tables(Json c, JsonMap r, JsonMap p)
      : chip(std::move(c)),
        signals(std::make_shared<SignalDS>(chip)),
        gpio_domains(std::make_shared<PowerDS>(chip["power_domain"])),
        domains(chip["power_domain"]),
        modes(chip["ip"]),
        route_map(std::move(r)),
        power(std::move(p)),
        pins(std::make_unique<PinPanelDS>(chip, route_map, signals)),
        routes(std::make_unique<RoutePanelDS>(&route_map, signals, gpio_domains)) {}

  SolveResult solve(const std::vector<Need>& needs, bool allow_moves = false) const {
    const SolveInput in{*routes, *pins, domains, modes, power, needs, allow_moves};
    return ppr::solve(in);
  }

  std::string ip_of(const std::string& route) const {
    const SignalRow* s = signals->find(route);
    return s ? std::string(s->ip) : std::string();
  }
};

inline JsonMap routes_of(const std::vector<std::pair<std::string, RouteRow>>& rows) {
  JsonMap m;
  for (const auto& [name, row] : rows) m.put(name, Json(std::vector<std::string>(row.begin(), row.end())));
  return m;
}

// The project after a plan: its tables with every command applied through the command code, and its power
// map with every power command applied as the power view applies one.
struct Applied {
  JsonMap route_map;
  std::unique_ptr<PinPanelDS> pins;
  std::unique_ptr<RoutePanelDS> routes;
  JsonMap power;
};

// A conflict as one line, for failure messages.
inline std::string describe(const SolveResult& r) {
  if (std::holds_alternative<Plan>(r)) return "a plan";
  const Conflict& c = std::get<Conflict>(r);
  std::string s = "conflict: needs";
  for (std::size_t i : c.needs) s += " " + std::to_string(i);
  s += "; locked";
  for (const ConflictRoute& l : c.locked) s += " " + l.route + "@" + l.pin;
  s += "; movable " + join(c.movable, " ") + "; pins " + join(c.pins, " ") + "; domains " + join(c.domains, " ");
  return s;
}

// The route table's rows as a project's route map.
inline JsonMap route_map_of(const RoutePanelDS& routes) {
  JsonMap m;
  for (const auto& [name, row] : routes.data()) m.put(name, Json(std::vector<std::string>(row.begin(), row.end())));
  return m;
}

inline Applied apply_plan(const Tables& t, const Plan& plan) {
  Applied a;
  a.route_map = t.route_map;
  a.pins = std::make_unique<PinPanelDS>(t.chip, a.route_map, t.signals);
  a.routes = std::make_unique<RoutePanelDS>(&a.route_map, t.signals, t.gpio_domains);
  a.power = t.power;
  for (const Command& c : plan.commands) {
    EXPECT_TRUE(apply_command_tables(a.pins.get(), a.routes.get(), c).handled);
    if (c.cmd == CMD_CHANGE_POWER) {
      const std::string domain = param_str(c.param, 0);
      EXPECT_EQ(param_int(c.param, 1), 4);
      Json entry = a.power.find(domain) ? *a.power.find(domain) : Json::array({"", "", ""});
      entry[2] = param_str(c.param, 2);
      a.power.put(domain, entry);
    }
  }
  return a;
}

// Everything a plan promises, checked on the applied tables:
//  - no collision and no IP in two modes (the design-rule check's own rules find none);
//  - each need's IP has exactly the placed routes, in one mode, at its voltage;
//  - routes of other IPs are untouched unless the plan moved them, and a moved route's new route has the
//    old one's six properties;
//  - the pin table agrees with the route table.
inline void verify_plan(const Tables& t, const std::vector<Need>& needs, const Plan& plan) {
  const Applied a = apply_plan(t, plan);
  EXPECT_TRUE(a.routes->get_collision().empty());
  std::set<std::string> set_domains;
  for (const VoltageSet& v : plan.voltages) set_domains.insert(v.domain);
  const RuleInputs rin{*a.routes, t.domains, t.modes, a.power};
  for (const Problem& p : check_rules(rin)) {
    EXPECT_NE(p.rule, kRuleCollision) << p.message[0];
    EXPECT_NE(p.rule, kRuleMixedModes) << p.message[0];
    // A voltage the plan sets is one the domain supports, as the check sees it.
    if (p.rule == kRuleVoltageUnsupported) {
      EXPECT_EQ(set_domains.count(*p.domain), 0u) << p.message[0];
    }
  }
  ASSERT_EQ(plan.needs.size(), needs.size());
  std::set<std::string> needed;
  for (std::size_t i = 0; i < needs.size(); ++i) {
    const Need& n = needs[i];
    const NeedPlacement& np = plan.needs[i];
    needed.insert(n.ip);
    EXPECT_EQ(np.ip, n.ip);
    // A fixed mode is the plan's mode, unless no wanted signal belongs to a mode: then the plan has none.
    if (n.mode && np.mode) {
      EXPECT_EQ(np.mode, n.mode);
    }
    if (!np.mode) {
      for (const PlacedRoute& r : np.routes) EXPECT_FALSE(t.modes.mode_of(n.ip, r.route).has_value()) << r.route;
    }
    std::set<std::string> placed, present;
    for (const PlacedRoute& r : np.routes) {
      placed.insert(r.route);
      EXPECT_EQ(t.signals->find(r.route)->pin, r.pin);
      if (np.mode) {
        const auto m = t.modes.mode_of(n.ip, r.route);
        if (m) {
          EXPECT_EQ((*t.modes.modes(n.ip))[*m], *np.mode) << r.route;
        }
      }
      if (n.voltage) {
        const auto domain = a.routes->get_fun_power_io(r.route);
        ASSERT_TRUE(domain.has_value()) << r.route;
        const Json* entry = a.power.find(*domain);
        ASSERT_NE(entry, nullptr) << *domain;
        EXPECT_EQ(volt_key((*entry)[2].get<std::string>()), volt_key(*n.voltage)) << *domain;
      }
    }
    for (const auto& [route, row] : a.routes->data())
      if (t.ip_of(route) == n.ip) present.insert(route);
    EXPECT_EQ(present, placed) << format_need(n);
    // Every listed base name is placed.
    for (const std::string& b : n.signals)
      EXPECT_TRUE(std::any_of(placed.begin(), placed.end(), [&](const std::string& r) {
        return r == b || r.rfind(b + "_", 0) == 0;
      })) << b;
  }
  std::map<std::string, std::string> moved_to;
  for (const MovedRoute& m : plan.moved) {
    EXPECT_EQ(needed.count(m.ip), 0u) << m.ip;
    moved_to[m.from] = m.to;
  }
  for (const auto& [route, row] : t.routes->data()) {
    if (needed.count(t.ip_of(route))) continue;
    auto it = moved_to.find(route);
    if (it == moved_to.end()) {
      const RouteRow* now = a.routes->data().find(route);
      ASSERT_NE(now, nullptr) << route << " was locked";
      EXPECT_EQ(*now, row) << route;
    } else {
      EXPECT_EQ(a.routes->data().find(route), nullptr) << route;
      const RouteRow* now = a.routes->data().find(it->second);
      ASSERT_NE(now, nullptr) << it->second;
      EXPECT_EQ(*now, row) << route << " -> " << it->second;
    }
  }
  for (const auto& [pin, row] : a.pins->data()) {
    for (const std::string& r : split(row.to, '/')) EXPECT_TRUE(a.routes->data().contains(r)) << pin << " " << r;
  }
}

}  // namespace solvefix

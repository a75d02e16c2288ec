// solve: the needs of a board in, the pin-out out. The placement is the auto-assign engine's, on the
// tables the window builds when it opens the project, and -o saves the project with the engine's commands
// applied through the open project, so the file is the one the window would save after the same change.
#include <algorithm>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "cli/cli.h"
#include "ppr/model/json_types.h"
#include "ppr/model/text_util.h"
#include "ppr/solve/auto_assign.h"
#include "ppr/store/file_util.h"

namespace cli {
namespace {

std::string count_text(std::size_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// "ROUTE PIN, ROUTE PIN, ..."
std::string placed_text(const std::vector<ppr::PlacedRoute>& routes) {
  std::vector<std::string> items;
  for (const ppr::PlacedRoute& r : routes) items.push_back(r.route + " " + r.pin);
  return ppr::join(items, ", ");
}

// One line per need ("uart2 M0: UART2_TX_M0 D11, UART2_RX_M0 E11"; an IP placed without a mode has no
// mode word), one per moved route, one per voltage set, and a count line.
std::string plan_text(const ppr::Plan& plan) {
  std::string out;
  for (const ppr::NeedPlacement& n : plan.needs)
    out += fmt::format("{}{}: {}\n", n.ip, n.mode ? " " + *n.mode : std::string(), placed_text(n.routes));
  for (const ppr::MovedRoute& m : plan.moved) out += fmt::format("moved {}: {} -> {} {}\n", m.ip, m.from, m.to, m.pin);
  for (const ppr::VoltageSet& v : plan.voltages) out += fmt::format("voltage {} {}\n", v.domain, v.voltage);
  out += fmt::format("{} placed: {} added, {} removed, {} moved, {} set\n",
                     count_text(plan.needs.size(), "need", "needs"), count_text(plan.added.size(), "route", "routes"),
                     plan.removed.size(), plan.moved.size(), count_text(plan.voltages.size(), "voltage", "voltages"));
  return out;
}

ppr::Json plan_json(const ppr::Plan& plan) {
  ppr::Json needs = ppr::Json::array();
  for (const ppr::NeedPlacement& n : plan.needs) {
    ppr::Json routes = ppr::Json::array();
    for (const ppr::PlacedRoute& r : n.routes) routes.push_back({{"route", r.route}, {"pin", r.pin}});
    ppr::Json need = ppr::Json::object();
    need["ip"] = n.ip;
    need["mode"] = n.mode ? ppr::Json(*n.mode) : ppr::Json(nullptr);
    need["routes"] = std::move(routes);
    needs.push_back(std::move(need));
  }
  ppr::Json moved = ppr::Json::array();
  for (const ppr::MovedRoute& m : plan.moved) moved.push_back({{"from", m.from}, {"to", m.to}, {"pin", m.pin}});
  ppr::Json voltages = ppr::Json::array();
  for (const ppr::VoltageSet& v : plan.voltages) voltages.push_back({{"domain", v.domain}, {"voltage", v.voltage}});
  ppr::Json root = ppr::Json::object();
  root["solved"] = true;
  root["needs"] = std::move(needs);
  root["moved"] = std::move(moved);
  root["voltages"] = std::move(voltages);
  return root;
}

// Every member of the conflict, one line each, then what the user can act on in a count line.
std::string conflict_text(const ppr::Conflict& c, const std::vector<ppr::Need>& needs) {
  // Without a need among the members, the project's own routes break the rules whatever is asked.
  std::string out = c.needs.empty() ? "no placement: the project's own routes already conflict:\n"
                                    : "no placement meets all of these together:\n";
  for (std::size_t i : c.needs) {
    const bool alone = std::find(c.unplaceable.begin(), c.unplaceable.end(), i) != c.unplaceable.end();
    out += fmt::format("need {}{}\n", ppr::format_need(needs[i]), alone ? " (the chip has no placement for it)" : "");
  }
  for (const ppr::ConflictRoute& r : c.locked) out += fmt::format("locked {} {}\n", r.route, r.pin);
  for (const std::string& ip : c.movable) out += fmt::format("movable {}\n", ip);
  if (!c.pins.empty()) out += fmt::format("pins {}\n", ppr::join(c.pins, ", "));
  if (!c.domains.empty()) out += fmt::format("domains {}\n", ppr::join(c.domains, ", "));
  out += fmt::format("no solution: {}, {}, {}\n", count_text(c.needs.size(), "need", "needs"),
                     count_text(c.locked.size(), "locked route", "locked routes"),
                     count_text(c.movable.size(), "movable IP", "movable IPs"));
  return out;
}

ppr::Json conflict_json(const ppr::Conflict& c, const std::vector<ppr::Need>& needs) {
  ppr::Json specs = ppr::Json::array();
  for (std::size_t i : c.needs) specs.push_back(ppr::format_need(needs[i]));
  ppr::Json locked = ppr::Json::array();
  for (const ppr::ConflictRoute& r : c.locked) locked.push_back(r.route);
  ppr::Json conflict = ppr::Json::object();
  conflict["needs"] = std::move(specs);
  conflict["locked"] = std::move(locked);
  conflict["pins"] = c.pins;
  // A conflict between voltages has no pin: the domains say where, the movable IPs what could not move.
  conflict["movable"] = c.movable;
  conflict["domains"] = c.domains;
  ppr::Json root = ppr::Json::object();
  root["solved"] = false;
  root["conflict"] = std::move(conflict);
  return root;
}

// The project with the plan applied, saved to `target` as the window saves it after the same commands.
void save_solved(ppr::OpenProject& project, const ppr::Plan& plan, const fs::path& target) {
  for (const ppr::Command& command : plan.commands)
    if (!project.apply(command).handled)
      throw InputError(
          fmt::format("cannot apply the placement to the project (command {})", static_cast<int>(command.cmd)));
  try {
    project.save(target);
  } catch (const ppr::FileError& e) {
    throw InputError(e.what());
  }
}

}  // namespace

ExitCode run_solve(const Options& o) {
  // The needs are read before the project: a typing error is reported without the cost of opening it.
  std::vector<ppr::Need> needs;
  try {
    for (const std::string& text : o.needs) needs.push_back(ppr::parse_need(text));
  } catch (const ppr::SolveInputError& e) {
    throw UsageError(e.what());
  }
  ppr::OpenProject& project = open_project(o.projects[0], data_folders(o), ppr::OpenProject::ALL);
  const ppr::SolveInput input{
      *project.routes(), *project.pins(), project.power_domains(), project.ip_modes(), project.power(),
      std::move(needs),  o.move};
  ppr::SolveResult result;
  try {
    result = ppr::solve(input);
  } catch (const ppr::SolveInputError& e) {
    throw InputError(e.what());
  }
  const bool json = o.format == Format::Json;
  if (const auto* conflict = std::get_if<ppr::Conflict>(&result)) {
    write_stdout(json ? ppr::dump_json(conflict_json(*conflict, input.needs)) + "\n"
                      : conflict_text(*conflict, input.needs));
    return EXIT_FOUND;
  }
  const ppr::Plan& plan = std::get<ppr::Plan>(result);
  // The project is written before the pin-out is shown: a pin-out on the screen means the file has it.
  if (o.output) save_solved(project, plan, *o.output);
  write_stdout(json ? ppr::dump_json(plan_json(plan)) + "\n" : plan_text(plan));
  return EXIT_OK;
}

}  // namespace cli

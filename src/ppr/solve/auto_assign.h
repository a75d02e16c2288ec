// Auto-assign: places the peripherals an engineer asks for on free pins, or explains why they cannot be
// placed.
//
// The input is a list of needs ("this IP, these signals, in this mode, at this IO voltage") and the open
// project's tables; the output is either a plan, made of the ordinary commands a person would post by
// hand, or a minimal conflict. Like the design-rule check, solve() is a pure function of its input: the
// same tables and needs always give the same plan or the same conflict.
//
// The rules a plan keeps:
//  - A need names an IP and optionally the signals wanted, by base name (the signal name without its
//    mode suffix: UART2_TX for UART2_TX_M0). Without a list it wants every signal of the chosen mode and
//    every signal of the IP that belongs to no mode (a direct signal). A mode is a candidate when it has
//    every wanted base name as a signal of the catalogue on a pin of the pin table that lists the signal,
//    no two of them on one pin; without a list the mode must have at least one signal. An IP without
//    modes, or a list of direct signals only, has one candidate without a mode. A fixed mode leaves that
//    mode as the only candidate.
//  - With an IO voltage, every pin the need places must be supplied (GPIO-to-domain map) by a domain
//    whose voltage (the project's power map) is that voltage, or whose voltage is not set yet and which
//    supports it (the chip's "default"); the plan then sets that domain's voltage. Voltages compare as the
//    design-rule check compares them: blanks removed, letter case ignored ("3.3 V" is "3.3v"). Two needs
//    may not set one domain to two voltages.
//  - A needed IP's routes are all re-placed: the plan removes those the chosen placement does not want
//    and adds the wanted ones that are missing.
//  - Every other route stays where it is (a locked route), GPIO-function routes included, and so do
//    routes that the catalogue does not know. With allow_moves, the routes of an IP that is not needed and
//    whose routed signals (GPIO functions aside) all belong to one mode may move together to the same base
//    signals of another mode of that IP, when that mode has every one of them on listed pins; each moved
//    route costs 1. Such an IP is a movable IP; its routes of no mode stay locked. An IP whose routes
//    already mix modes, or whose routes fit no other mode, stays locked.
//  - After the plan no pin carries two routes whose pins the catalogue knows, and no IP has routes (GPIO
//    functions aside) in two modes. A project that already breaks this among locked routes has a conflict.
//  - Among the plans that keep these rules: the fewest moved routes; then the most needs whose IP keeps
//    the mode its routes already use (its routes, GPIO functions aside, all in that one mode); then, need
//    by need in order, the lowest mode position (the IP's "mode" list); then, movable IP by movable IP in
//    the order of their first route in the route table, staying where it is before the lowest mode
//    position.
//  - Moved routes, and a needed IP's routes that change mode, keep their six property texts: the route of
//    the same base signal in the new mode gets them. Other new routes start as an ordinary add leaves
//    them.
//  - Without a plan, the conflict is a minimal set of needs, locked routes and movable IPs: no plan meets
//    all of them, and leaving out any one member (a need not asked for, a locked or movable route gone)
//    leaves a set that a plan meets.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ppr/check/rules.h"
#include "ppr/export/power_export.h"
#include "ppr/model/command_apply.h"
#include "ppr/model/json_types.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/route_table.h"

namespace ppr {

// A need that cannot be read or that names what the chip does not have: what() names the part.
class SolveInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Need {
  std::string ip;
  std::vector<std::string> signals;    // base names; empty: every signal of the chosen mode + direct ones
  std::optional<std::string> mode;     // a fixed mode name
  std::optional<std::string> voltage;  // an IO voltage such as "1.8V"
  friend bool operator==(const Need& a, const Need& b) {
    return a.ip == b.ip && a.signals == b.signals && a.mode == b.mode && a.voltage == b.voltage;
  }
};

// Reads `IP`, `IP:BASE,BASE,...`, each optionally followed by `=MODE` and `@VOLTAGE` in either order:
// "uart2", "spi0:SPI0_CLK,SPI0_MOSI=M1", "i2c1@3.3V". Blanks around the parts are ignored; names are kept
// as written (letter case counts). A voltage is a decimal number of volts with a final "V" or "v"
// ("1.8V", "3.3 v"). Throws SolveInputError for an empty part, a repeated part, a blank or separator
// inside a name, or a malformed voltage; the message quotes the need's text.
Need parse_need(std::string_view need_text);
// The text that parse_need reads back as the same need.
std::string format_need(const Need& need);

// Whether a voltage text is well formed (see parse_need).
bool is_voltage_text(std::string_view text);

// What solve reads: the tables of the open project, as the design-rule check reads them.
struct SolveInput {
  const RoutePanelDS& routes;   // the project's routes, with the catalogue and the GPIO-to-domain map
  const PinPanelDS& pins;       // the pin table: which pins are listed and which functions each offers
  const PowerDomains& domains;  // the chip's power domains, with the voltages each supports
  const IpModes& modes;         // the chip's pin-mapping modes per IP
  const JsonMap& power;         // the project's power map: domain -> [support, supply, voltage]
  std::vector<Need> needs;
  bool allow_moves = false;
};

struct PlacedRoute {
  std::string route, pin;
  friend bool operator==(const PlacedRoute& a, const PlacedRoute& b) { return a.route == b.route && a.pin == b.pin; }
};

// A route that gives way to the route of the same base signal in another mode, with its properties.
struct MovedRoute {
  std::string ip, from, to, pin;  // pin: where `to` sits
  friend bool operator==(const MovedRoute& a, const MovedRoute& b) {
    return a.ip == b.ip && a.from == b.from && a.to == b.to && a.pin == b.pin;
  }
};

struct VoltageSet {
  std::string domain, voltage, old;  // voltage: spelt as the domain's supported list spells it
  friend bool operator==(const VoltageSet& a, const VoltageSet& b) {
    return a.domain == b.domain && a.voltage == b.voltage && a.old == b.old;
  }
};

struct NeedPlacement {
  std::string ip;
  std::optional<std::string> mode;  // absent for the candidate without a mode
  std::size_t mode_position = 0;    // position in the IP's mode list; 0 without modes
  bool kept_mode = false;           // the IP's routes already used this mode
  std::vector<PlacedRoute> routes;  // every wanted route, in catalogue order
  std::vector<MovedRoute> carried;  // the IP's own routes that changed mode
};

// A plan: what changes, and the commands that make the change through the ordinary command code.
//
// `commands`, in order: CMD_DEL_ROUTE for every removed route (route table order; source SRC_IP), then
// CMD_ADD_ROUTE for every added route (need order, then movable IPs; SRC_IP), then CMD_CHANGE_ROUTE_PROP
// for each property a moved or carried route brings to its new route that the add did not already give
// it (SRC_ROUTE), then CMD_CHANGE_POWER [domain, 4, voltage, old] for every voltage set (SRC_POWER).
// The command code changes no table for a power command: the caller sets the domain's voltage (the power
// view's grid, the project's power map) as it does when it undoes a power change.
struct Plan {
  std::vector<NeedPlacement> needs;  // one per need, in need order
  std::vector<std::string> added;    // routes that the plan adds
  std::vector<std::string> removed;  // routes that the plan removes, route table order
  std::vector<MovedRoute> moved;     // routes of movable IPs that moved; their count is the plan's cost
  std::vector<VoltageSet> voltages;  // in need order
  std::vector<Command> commands;
};

// A locked route of a conflict, with the pin the catalogue gives it.
struct ConflictRoute {
  std::string route, pin;
  friend bool operator==(const ConflictRoute& a, const ConflictRoute& b) {
    return a.route == b.route && a.pin == b.pin;
  }
};

// A minimal set of members that no plan meets together.
struct Conflict {
  std::vector<std::size_t> needs;        // positions in SolveInput::needs, ascending
  std::vector<std::size_t> unplaceable;  // those of `needs` without any candidate: each is the whole set
  std::vector<ConflictRoute> locked;     // route table order
  std::vector<std::string> movable;      // movable IPs, in the order of their first route
  std::vector<std::string> pins;         // pins that two members could both need, character-code order
  std::vector<std::string> domains;      // domains two needs of the set could set to different voltages
};

using SolveResult = std::variant<Plan, Conflict>;

// Throws SolveInputError for an IP that the catalogue has no signal of, an IP named by two needs, a base
// name the IP does not have, a mode the IP does not have, or a malformed voltage; the message names it.
SolveResult solve(const SolveInput& in);

}  // namespace ppr

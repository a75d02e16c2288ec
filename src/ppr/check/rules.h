// Design-rule checks of an open project and the quick fixes for the problems they find.
//
// The check is a pure function of the project's tables: the same tables always give the same problems in
// the same order, so a view can run it after every command and a build pipeline can diff its output.
// A quick fix is a list of the ordinary add and delete commands that a person would post by hand, so
// applying one goes through the command code and every command of it is undone like any other.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ppr/model/command_apply.h"
#include "ppr/model/json_types.h"
#include "ppr/store/json_document.h"
#include "ppr/model/ordered_table.h"
#include "ppr/export/power_export.h"
#include "ppr/model/route_table.h"

namespace simdjson::dom {
class element;
}  // namespace simdjson::dom

namespace ppr {

enum class Severity { Error = 0, Warning = 1, Info = 2 };

// "error", "warning", "info".
const char* severity_name(Severity severity);

// Rule ids: stable texts that outputs and suppressions refer to.
inline constexpr std::string_view kRuleCollision = "collision";
inline constexpr std::string_view kRuleMixedModes = "mixed-modes";
inline constexpr std::string_view kRuleUnknownRoute = "unknown-route";
inline constexpr std::string_view kRuleDomainNoSupply = "domain-no-supply";
inline constexpr std::string_view kRuleDomainNoVoltage = "domain-no-voltage";
inline constexpr std::string_view kRuleVoltageUnsupported = "voltage-unsupported";
inline constexpr std::string_view kRuleHiddenProperty = "hidden-property";

// One rule: its id, its severity and a one-line description (index 0 English, 1 Chinese).
struct RuleInfo {
  std::string_view id;
  Severity severity;
  std::array<std::string_view, 2> description;
};
// Every rule, in the order problems are reported (severity, then id).
const std::vector<RuleInfo>& rule_catalogue();

// One problem with the subjects a view jumps to. Subjects that do not apply are absent (routes: empty).
struct Problem {
  Severity severity = Severity::Error;
  std::string rule;
  std::array<std::string, 2> message;  // index 0 English, 1 Chinese
  std::optional<std::string> pin;
  std::vector<std::string> routes;  // in the signal catalogue's order, unknown routes last
  std::optional<std::string> ip;
  std::optional<std::string> domain;
  std::optional<std::string> property;  // a route-table column name: "pull", "strength", ...

  // The message for a language setting: Chinese for exactly "cn", English otherwise.
  const std::string& Message(std::string_view language) const { return message[language == "cn" ? 1 : 0]; }
};

// The pin-mapping modes of every IP of a chip description ("ip" -> IP -> "mode"), read once per opened
// project. A signal belongs to a mode when the last underscore-separated part of its name is one of its
// IP's mode names.
class IpModes {
 public:
  IpModes() = default;
  // `ip_dict` is the description's "ip" object; anything else gives no modes. A "mode" member that is
  // not an array, or names that are not text, count as no modes.
  explicit IpModes(const Json& ip_dict);
  // The same from a whole description, read where it was parsed.
  explicit IpModes(const JsonDocument& chip);

  // The IP's mode names in description order; null for an IP without modes.
  const std::vector<std::string>* modes(std::string_view ip) const;
  // Position of the signal's mode in modes(ip), or absent when the signal belongs to no mode of the IP.
  std::optional<std::size_t> mode_of(std::string_view ip, std::string_view signal) const;
  // The same against a mode list that modes() gave (null: no modes).
  static std::optional<std::size_t> mode_in(const std::vector<std::string>* names, std::string_view signal);

 private:
  void read(simdjson::dom::element ip_dict);

  OrderedTable<std::vector<std::string>> modes_;
};

// What the check reads. The signal catalogue and the GPIO-to-domain map are the ones the route table
// holds, so the check sees exactly what the views see.
struct RuleInputs {
  const RoutePanelDS& routes;   // the project's routes, with the catalogue and the GPIO-to-domain map
  const PowerDomains& domains;  // the chip's power domains, with the voltages each supports ("default")
  const IpModes& modes;         // the chip's pin-mapping modes per IP
  const JsonMap& power;         // the project's power map: domain -> [support, supply, voltage]
};

// Every problem of the project: errors, then warnings, then infos; within a severity by rule id, then by
// subject (pin, IP, domain, routes, property) compared by character code.
std::vector<Problem> check_rules(const RuleInputs& in);

// The counts of a problem list per severity.
struct ProblemCounts {
  std::size_t errors = 0, warnings = 0, infos = 0;
};
ProblemCounts count_problems(const std::vector<Problem>& problems);

// One way to resolve a problem: the commands to post, in order, each recorded and undone on its own.
struct QuickFix {
  std::array<std::string, 2> label;  // menu text, index 0 English, 1 Chinese
  std::string keep;                  // collision: the route that stays on the pin
  std::string mode;                  // mixed-modes: the mode the IP's routes move to
  std::size_t collisions = 0;        // mixed-modes: pins that would carry more than one route only after it
  std::vector<std::string> dropped;  // mixed-modes: routes whose signal the target mode lacks; removed
  std::vector<Command> commands;
};

// The quick fixes of a problem, planned on the current tables:
//  - collision: per route of the pin, keep it and remove the others;
//  - mixed-modes: per mode of the IP, remove the routes of the other modes and add the same signals of
//    that mode (routes that are the pin's GPIO function stay as they are);
//  - unknown-route: remove the route.
// Other rules, and a problem the tables no longer show, have none.
std::vector<QuickFix> plan_quick_fixes(const Problem& problem, const RuleInputs& in);

}  // namespace ppr

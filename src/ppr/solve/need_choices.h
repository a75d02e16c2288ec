// What an engineer can ask auto-assign for on a chip: the IPs with their modes and base signal names,
// and the IO voltages the chip's power domains support. The auto-assign dialog lists these.
#pragma once

#include <string>
#include <vector>

#include "ppr/check/rules.h"
#include "ppr/export/power_export.h"
#include "ppr/model/signal_catalogue.h"

namespace ppr {

struct NeedChoice {
  std::string ip;
  std::vector<std::string> modes;  // the IP's modes in description order; empty without modes
  std::vector<std::string> bases;  // base signal names (the mode suffix taken off), catalogue order, once each
};

// Every IP of the catalogue that has a signal other than a GPIO function (function value 0), in the order
// of its first signal in the catalogue.
std::vector<NeedChoice> need_choices(const SignalDS& signals, const IpModes& modes);

// The voltages of the domains' supported lists ("1.8V/3.3V"), in first-listed order, once each; spellings
// that compare equal as voltages ("3.3V", "3.3 v") count once, in their first spelling.
std::vector<std::string> supported_voltages(const PowerDomains& domains);

}  // namespace ppr

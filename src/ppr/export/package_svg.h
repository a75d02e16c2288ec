// The package picture as SVG text: balls coloured by state (or routed balls by IO power domain), row and
// column labels, the package's outline with a mark at the corner of A1 and a "top view" note, the balls
// whose names fit no place on the package in a row under "unplaced" below it, the project and chip name
// and a legend. Each ball is one <circle> whose class names its
// state and whose <title> child, starting with the pin name, is the tooltip a browser shows on hover.
#pragma once

#include <functional>
#include <string>

#include "ppr/model/json_types.h"
#include "ppr/layout/package_layout.h"

namespace ppr {

class PinPanelDS;

struct PackageSvgOptions {
  std::string project;     // the project's name
  std::string chip;        // the chip's name
  bool by_domain = false;  // routed balls in the colour of their domain, with the domains in the legend
};

// The voltage that a project's power map (domain -> [support, supply, voltage]) gives a domain; empty
// when the domain has none.
std::string domain_voltage(const JsonMap& power, const std::string& domain);

// The voltage of a domain, for the balls' titles; empty when unknown.
using VoltageOf = std::function<std::string(const std::string& domain)>;

// English texts. The same model, pin table and voltages give the same bytes.
std::string package_svg(const PackageModel& model, const PinPanelDS& pins, const VoltageOf& voltage,
                        const PackageSvgOptions& options);

}  // namespace ppr

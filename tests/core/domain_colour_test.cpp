// Power-domain colours on a chip with many domains: in the picture, the legend and the SVG, each domain
// has a colour of its own, clearly apart from every other domain's and from the other kinds of ball.
#include <cmath>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ppr/export/package_svg.h"
#include "ppr/layout/package_layout.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/signal_catalogue.h"

using namespace ppr;

namespace {

constexpr std::size_t kDomains = 40;

double distance(Rgb a, Rgb b) {
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// A chip of one ball row A1..A40, each ball's GPIO supplied by a domain of its own (vccio1..vccio40).
Json many_domain_chip() {
  Json chip = {{"chip", "TDOM"}, {"pin", Json::object()}, {"ip", Json::object()}, {"power_domain", Json::object()}};
  Json map = Json::object();
  Json keys = Json::array();
  for (std::size_t n = 1; n <= kDomains; ++n) {
    const std::string pin = "A" + std::to_string(n), gpio = "GPIO" + std::to_string(n);
    chip["pin"][pin] = {{"name", "GPIO_" + std::to_string(n)}, {"type", 0}};
    map["GPIO_" + std::to_string(n)] = {pin, gpio, "I/O", "0,4,0", "GRF", "sel" + std::to_string(n)};
    const std::string domain = "vccio" + std::to_string(n);
    keys.push_back(domain);
    chip["power_domain"][domain] = {{"gpio", {gpio}}, {"default", "3.3V"}, {"nets", Json::array()}};
  }
  chip["ip"]["gpio"] = {{"map", map}, {"signal", Json::array()}, {"mode", Json::array()}};
  chip["power_domain"]["vccio_key"] = keys;
  return chip;
}

}  // namespace

// vccio1 and vccio13 once shared a colour: the colours repeated after twelve domains.
TEST(DomainColours, ManyDomainsAllDifferAndStayApartFromEachOtherAndTheOtherKinds) {
  std::vector<Rgb> others = {kFreeBallRgb, kRouteRgb, kCollisionRgb, Rgb{255, 255, 255}};  // white: the background
  for (int t = 0; t < 6; ++t) others.push_back(nonsignal_colour(t));
  for (std::size_t a = 0; a < kDomains; ++a) {
    for (const Rgb& o : others)
      EXPECT_GE(distance(domain_colour(a), o), 60.0)
          << "domain " << a << " " << css_colour(domain_colour(a)) << " against " << css_colour(o);
    for (std::size_t b = a + 1; b < kDomains; ++b)
      EXPECT_GE(distance(domain_colour(a), domain_colour(b)), 60.0)
          << "domains " << a << " and " << b << ": " << css_colour(domain_colour(a)) << " "
          << css_colour(domain_colour(b));
  }
  // A chip with far more domains than any real one still gives each its own colour.
  std::set<std::string> distinct;
  for (std::size_t d = 0; d < 300; ++d) distinct.insert(css_colour(domain_colour(d)));
  EXPECT_EQ(distinct.size(), 300u);
}

// The model, the legend and the SVG of a chip with 40 domains: each routed ball is filled with its own
// domain's colour, which the legend shows beside the domain's name.
TEST(DomainColours, SvgFillsEveryDomainsBallsWithADistinctColour) {
  const Json chip = many_domain_chip();
  auto signals = std::make_shared<SignalDS>(chip);
  PowerDS power(chip["power_domain"]);
  JsonMap routes;
  for (std::size_t n = 1; n <= kDomains; ++n)
    routes.put("GPIO_" + std::to_string(n), Json::array({"", "", "", "", "", ""}));
  PinPanelDS pins(chip, routes, signals);
  const PackageModel model(chip, pins, signals.get(), &power);
  ASSERT_EQ(model.domains().size(), kDomains);

  PackageSvgOptions options;
  options.project = "many";
  options.chip = "TDOM";
  options.by_domain = true;
  const std::string svg = package_svg(model, pins, nullptr, options);

  std::set<std::string> ball_fills;
  std::size_t routed = 0;
  const std::regex circle("<circle [^>]*class=\"routed\" fill=\"(#[0-9a-f]{6})\"><title>(A[0-9]+)\n");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator(); ++it) {
    ++routed;
    ball_fills.insert((*it)[1]);
    const std::size_t n = std::stoul((*it)[2].str().substr(1));
    // Ball An is the only ball of vccioN: the legend names that domain beside the same colour.
    const std::string swatch = "fill=\"" + (*it)[1].str() + "\" stroke=\"#404040\"/><text x=\"20\" y=\"";
    const std::size_t at = svg.find(swatch);
    ASSERT_NE(at, std::string::npos) << "no legend swatch of " << (*it)[1];
    const std::size_t text = svg.find('>', at + swatch.size()) + 1;
    EXPECT_EQ(svg.substr(text, svg.find('<', text) - text), "routed, domain vccio" + std::to_string(n));
  }
  EXPECT_EQ(routed, kDomains);
  EXPECT_EQ(ball_fills.size(), kDomains);
}

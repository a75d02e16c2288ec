// package: the SVG picture of the chip's package, read back with an XML parser of its own (python3's
// xml.etree), so a malformed document or a wrong element shows as a failure here.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_util.h"
#include "ppr/layout/package_layout.h"
#include "ppr/model/text_util.h"

namespace {

using namespace cli_test;

const std::string kData = (kFixtures / "data").string();
const std::string kMix = (kFixtures / "package_mix.ppr").string();

// Prints, for a parsed SVG file, the root's tag and heading, then one line per <circle> in document
// order: its class, its fill and the first line of its <title>; then the legend texts.
const char* const kReader = R"(
import sys, xml.etree.ElementTree as ET
ns = '{http://www.w3.org/2000/svg}'
root = ET.parse(sys.argv[1]).getroot()
print(root.tag)
print(root.find(ns + 'title').text)
for c in root.iter(ns + 'circle'):
    t = c.find(ns + 'title')
    print('circle', c.get('class'), c.get('fill'), t.text.split('\n')[0] if t is not None else '<no title>')
    print('tip', t.text.replace('\n', '|'))
for g in root.iter(ns + 'g'):
    if g.get('class') == 'legend':
        for t in g.iter(ns + 'text'):
            print('legend', t.text)
)";

std::vector<std::string> read_svg(const fs::path& svg) {
  TempDir dir;
  ppr::write_file_atomic(dir / "reader.py", kReader, ppr::LineEnd::LF);
  const std::string command = "python3 " + (dir / "reader.py").string() + " " + svg.string() + " 2>&1";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << out;
  } else {
    ADD_FAILURE() << "cannot run python3";
  }
  std::vector<std::string> lines = ppr::split(out, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
  return out;
}

}  // namespace

// One circle per pin of the description, in its order, each with the class of its state, the colour of
// that state and a title that starts with the pin name; the heading names project and chip.
TEST(CliPackage, OneCirclePerPinWithItsStateAndTitle) {
  TempDir dir;
  const Outcome o = run_cli({"--data", kData, "package", kMix, "-o", (dir / "mix.svg").string()});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  const std::vector<std::string> lines = read_svg(dir / "mix.svg");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{http://www.w3.org/2000/svg}svg");
  EXPECT_EQ(lines[1], "pkg & <demo> - TCLI");
  const std::string green = ppr::css_colour(ppr::kRouteRgb), red = ppr::css_colour(ppr::kCollisionRgb);
  EXPECT_EQ(starting(lines, "circle "), (std::vector<std::string>{
                                            "routed " + green + " B3",
                                            "collision " + red + " A10",
                                            "free " + ppr::css_colour(ppr::kFreeBallRgb) + " A2",
                                            "nonsignal " + ppr::css_colour(ppr::nonsignal_colour(1)) + " C1",
                                        }));
  // A function name with a quote and a comma comes through the escaping whole.
  EXPECT_EQ(starting(lines, "tip "),
            (std::vector<std::string>{
                "B3|GPIO: GPIO0B3|Functions: GPIO0_B3, I2C1_SDA|Routes: I2C1_SDA|Domain: vccio2 (3.3V)",
                "A10|GPIO: GPIO0A1|Functions: GPIO0_A1, UART1_TX, UART1_RX|Routes: UART1_TX, UART1_RX|Domain: "
                "VCCIO1 (1.8V)",
                "A2|GPIO: GPIO0A2|Functions: GPIO0_A2, PWM0, ODD,\"SIG\"|Routes: none|Domain: VCCIO1 (1.8V)",
                "C1|Type: 1 (VCC_1V8)",
            }));
  EXPECT_EQ(starting(lines, "legend "),
            (std::vector<std::string>{"free signal ball", "routed", "collision", "non-signal, type 1"}));
}

// --by-domain paints a routed ball in its domain's colour and names the domains in the legend; a
// collision stays red.
TEST(CliPackage, ByDomainColoursRoutedBallsByTheirDomain) {
  TempDir dir;
  const Outcome o = run_cli({"--data", kData, "package", kMix, "--by-domain", "-o", (dir / "d.svg").string()});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const std::vector<std::string> lines = read_svg(dir / "d.svg");
  const std::vector<std::string> circles = starting(lines, "circle ");
  ASSERT_EQ(circles.size(), 4u);
  EXPECT_EQ(circles[0], "routed " + ppr::css_colour(ppr::domain_colour(1)) + " B3");  // vccio2, second domain
  EXPECT_EQ(circles[1], "collision " + ppr::css_colour(ppr::kCollisionRgb) + " A10");
  EXPECT_EQ(starting(lines, "legend "),
            (std::vector<std::string>{"free signal ball", "routed, no power domain", "collision", "non-signal, type 1",
                                      "routed, domain VCCIO1", "routed, domain vccio2", "routed, domain pmuio1"}));
}

// The same project gives the same bytes, on standard output and in the -o file; a project without routes
// shows every signal ball free.
TEST(CliPackage, DeterministicOnStandardOutputAndInTheFile) {
  TempDir dir;
  const Outcome a = run_cli({"--data", kData, "package", kMix});
  const Outcome b = run_cli({"--data", kData, "package", kMix});
  const Outcome f = run_cli({"--data", kData, "package", kMix, "-o", (dir / "f.svg").string()});
  ASSERT_EQ(a.exit_code, 0) << a.err;
  EXPECT_FALSE(a.out.empty());
  EXPECT_EQ(a.out, b.out);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(ppr::read_file(dir / "f.svg"), a.out);

  const Outcome empty =
      run_cli({"--data", kData, "package", (kFixtures / "empty_routes.ppr").string(), "-o", (dir / "e.svg").string()});
  ASSERT_EQ(empty.exit_code, 0) << empty.err;
  EXPECT_EQ(starting(read_svg(dir / "e.svg"), "circle "),
            (std::vector<std::string>{"free #ececec B3", "free #ececec A10", "free #ececec A2",
                                      "nonsignal " + ppr::css_colour(ppr::nonsignal_colour(1)) + " C1"}));
}

TEST(CliPackage, BadUsageOrInputIsStatus2) {
  TempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {"--data", kData, "package"},
      {"--data", kData, "package", kMix, kMix},
      {"--data", kData, "package", kMix, "--routed"},
      {"--data", kData, "pins", kMix, "--by-domain"},
      {"--data", kData, "package", (dir / "missing.ppr").string()},
      {"--data", (dir / "nodata").string(), "package", kMix},
      {"--data", kData, "package", kMix, "-o", (dir / "no" / "such" / "folder.svg").string()},
  };
  for (const auto& args : cases) {
    const Outcome o = run_cli(args);
    EXPECT_EQ(o.exit_code, 2) << ppr::join(args, " ");
    EXPECT_TRUE(one_line(o.err)) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "ppr/export/package_svg.h"
#include "ppr/layout/package_layout.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/store/file_util.h"
#include "ppr/model/signal_catalogue.h"

using namespace ppr;

namespace {

// Json objects keep the order in which members are added, so the order of `names` is the
// description order the layout tests rely on. A name given twice would collapse into one pin and
// fail the size check of the callers.
Json pins_named(const std::vector<std::string>& names) {
  Json pins = Json::object();
  for (const std::string& n : names) pins[n] = Json{{"name", "F_" + n}, {"type", 0}};
  return pins;
}

// Rows and columns count from 0 at the top left. Tray cells use the same row numbers, continued
// below the package.
struct Cell {
  std::string pin;
  int row, col;
};

struct LayoutCase {
  const char* what;
  std::vector<std::string> names;
  PackageShape shape;
  int rows, cols;
  std::vector<std::string> row_labels;  // checked when not empty
  std::vector<std::string> col_labels;  // checked when not empty
  std::vector<Cell> cells;              // where some of the pins must be
};

// Comparing names instead of enum values makes a failed check print the shape in words.
const char* shape_name(PackageShape s) {
  return s == PackageShape::BallGrid ? "ball grid" : s == PackageShape::Perimeter ? "perimeter" : "compact";
}

}  // namespace

TEST(PackageLayout, PlacesPinsByTheirNames) {
  const std::vector<LayoutCase> cases = {
      {"gaps and double letters: rows run A..Y without I O Q S X, then AA, AB",
       {"A1", "A3", "B2", "Y1", "AA1", "AB3"},
       PackageShape::BallGrid,
       22,
       3,
       {},
       {"1", "2", "3"},
       {{"A1", 0, 0}, {"A3", 0, 2}, {"B2", 1, 1}, {"Y1", 19, 0}, {"AA1", 20, 0}, {"AB3", 21, 2}}},
      {"a missing row and column stay empty",
       {"A1", "C1", "C4", "A4"},
       PackageShape::BallGrid,
       3,
       4,
       {"A", "B", "C"},
       {"1", "2", "3", "4"},
       {{"A1", 0, 0}, {"C1", 2, 0}, {"C4", 2, 3}, {"A4", 0, 3}}},
      {"rows and columns start at the smallest that occurs",
       {"D6", "C4", "E5"},
       PackageShape::BallGrid,
       3,
       3,
       {"C", "D", "E"},
       {"4", "5", "6"},
       {{"C4", 0, 0}, {"D6", 1, 2}, {"E5", 2, 1}}},
      {"I is no row letter: H is followed by J",
       {"H1", "J1", "G2"},
       PackageShape::BallGrid,
       3,
       2,
       {"G", "H", "J"},
       {},
       {{"G2", 0, 1}, {"H1", 1, 0}, {"J1", 2, 0}}},
      {"a letter outside the ball alphabet: the letters found, in A..Z order",
       {"A1", "O1", "I2", "B1", "AI2"},
       PackageShape::BallGrid,
       7,
       2,
       {"A", "B", "I", "O", "AA", "AB", "AI"},
       {"1", "2"},
       {{"A1", 0, 0}, {"B1", 1, 0}, {"I2", 2, 1}, {"O1", 3, 0}, {"AI2", 6, 1}}},
      {"numbered pins: counter-clockwise from pin 1 at the top left, two per side",
       {"1", "2", "3", "4", "5", "6", "7", "8"},
       PackageShape::Perimeter,
       4,
       4,
       {},
       {},
       {{"1", 1, 0}, {"2", 2, 0}, {"3", 3, 1}, {"4", 3, 2}, {"5", 2, 3}, {"6", 1, 3}, {"7", 0, 2}, {"8", 0, 1}}},
      {"numbered pins whose count is not a multiple of four; a number left out stays empty",
       {"10", "1", "3", "4", "5", "6", "7", "8", "9"},
       PackageShape::Perimeter,
       5,
       5,
       {},
       {},
       {{"1", 1, 0}, {"3", 3, 0}, {"4", 4, 1}, {"7", 3, 4}, {"9", 1, 4}, {"10", 0, 3}}},
      {"mixed names: compact, in description order",
       {"A1", "VDD", "2", "EP"},
       PackageShape::Compact,
       2,
       2,
       {},
       {},
       {{"A1", 0, 0}, {"VDD", 0, 1}, {"2", 1, 0}, {"EP", 1, 1}}},
      {"lower-case letters are no ball names",
       {"a1", "a2", "b1"},
       PackageShape::Compact,
       2,
       2,
       {},
       {},
       {{"a1", 0, 0}, {"a2", 0, 1}, {"b1", 1, 0}}},
      {"a leading zero is no ball number",
       {"A01", "A2"},
       PackageShape::Compact,
       1,
       2,
       {},
       {},
       {{"A01", 0, 0}, {"A2", 0, 1}}},
      {"names that span a grid far bigger than the pins are drawn compact",
       {"A1", "YY999", "B2"},
       PackageShape::Compact,
       2,
       2,
       {},
       {},
       {{"A1", 0, 0}, {"YY999", 0, 1}, {"B2", 1, 0}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PackageLayout l = layout_package(pins_named(c.names));
    EXPECT_STREQ(shape_name(l.shape), shape_name(c.shape));
    EXPECT_EQ(l.rows, c.rows);
    EXPECT_EQ(l.cols, c.cols);
    // An empty list in the case means "not checked", not "expected empty"; that the other shapes
    // have no labels at all is checked separately below.
    if (!c.row_labels.empty()) {
      EXPECT_EQ(l.row_labels, c.row_labels);
    }
    if (!c.col_labels.empty()) {
      EXPECT_EQ(l.col_labels, c.col_labels);
    }
    if (c.shape != PackageShape::BallGrid) {
      EXPECT_TRUE(l.row_labels.empty());
      EXPECT_TRUE(l.col_labels.empty());
    }
    // Every pin is placed once, in description order, on a cell of its own that leads back to it.
    ASSERT_EQ(l.pins.size(), c.names.size());
    // The count and the loop after it work together. Looking a pin's cell up must give the pin's
    // own index, which fails if two pins share a cell, and the count fails if a cell is filled
    // that belongs to no pin.
    int occupied = 0;
    for (int r = 0; r < l.rows; ++r)
      for (int col = 0; col < l.cols; ++col) occupied += l.at(r, col).has_value();
    EXPECT_EQ(occupied, static_cast<int>(c.names.size()));
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(l.pins[i].pin, c.names[i]);
      EXPECT_EQ(l.at(l.pins[i].row, l.pins[i].col), i) << c.names[i];
      EXPECT_EQ(l.find(c.names[i]), i);
    }
    for (const Cell& want : c.cells) {
      const auto i = l.find(want.pin);
      // Stops the test on an unknown name, because the next lines dereference the optional.
      ASSERT_TRUE(i) << want.pin;
      EXPECT_EQ(l.pins[*i].row, want.row) << want.pin;
      EXPECT_EQ(l.pins[*i].col, want.col) << want.pin;
    }
  }
}

namespace {

// Row by row, with columns from 1: ("AB", 2) gives A1, A2, B1, B2. Each character is a row of its
// own, so double-letter rows cannot be made with it.
std::vector<std::string> grid_names(const std::string& row_letters, int cols) {
  std::vector<std::string> out;
  for (char r : row_letters)
    for (int c = 1; c <= cols; ++c) out.push_back(std::string(1, r) + std::to_string(c));
  return out;
}

// Both ends are included: numbers(1, 33) gives 33 names.
std::vector<std::string> numbers(int from, int to) {
  std::vector<std::string> out;
  for (int n = from; n <= to; ++n) out.push_back(std::to_string(n));
  return out;
}

// Joins name lists inside the case tables. A bare braced list cannot be an operand of +, which is
// why the cases spell out the vector type on the right.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct TrayCase {
  const char* what;
  std::vector<std::string> names;
  PackageShape shape;
  int rows, cols;
  std::vector<std::string> row_labels;  // checked when not empty
  std::vector<std::string> unplaced;    // in description order
  std::vector<Cell> cells;              // package and tray cells of some pins
};

}  // namespace

// A few names that do not follow the package's naming go to a tray below it; the package keeps the
// shape its other names give it.
TEST(PackageLayout, NamesOutsideTheNamingGoBelowThePackage) {
  // The tray starts at row `rows` + 1. With 3 rows and 2 columns the first two strays take row 4
  // and the third wraps to row 5. Of the numbered pins 1 to 33, the first 32 make eight a side and
  // a grid of 10 by 10, so 33 lands at row 11. Whether a far ball is a stray depends on its share:
  // Y1 is one of nine names, more than a tenth, and stretches the grid to 20 rows, while NC1 is
  // one of 17 and A40 one of 13.
  const std::vector<TrayCase> cases = {
      {"a stray NC1 among ball names would span 243 rows",
       grid_names("ABCD", 4) + std::vector<std::string>{"NC1"},
       PackageShape::BallGrid,
       4,
       4,
       {"A", "B", "C", "D"},
       {"NC1"},
       {{"A1", 0, 0}, {"D4", 3, 3}, {"B3", 1, 2}, {"NC1", 5, 0}}},
      {"a stray column far right of the others",
       grid_names("AB", 6) + std::vector<std::string>{"A40"},
       PackageShape::BallGrid,
       2,
       6,
       {"A", "B"},
       {"A40"},
       {{"B6", 1, 5}, {"A40", 3, 0}}},
      {"a stray's letters outside the ball alphabet do not rename the rows of the grid",
       std::vector<std::string>{"IO1"} + grid_names("ABCD", 3),
       PackageShape::BallGrid,
       4,
       3,
       {"A", "B", "C", "D"},
       {"IO1"},
       {{"IO1", 5, 0}, {"A1", 0, 0}, {"D3", 3, 2}}},
      {"supply names among ball names; the tray wraps at the package's width",
       std::vector<std::string>{"VDD1"} + grid_names("ABC", 2) + std::vector<std::string>{"VSS2", "VDD_CPU"},
       PackageShape::BallGrid,
       3,
       2,
       {"A", "B", "C"},
       {"VDD1", "VSS2", "VDD_CPU"},
       {{"A1", 0, 0}, {"C2", 2, 1}, {"VDD1", 4, 0}, {"VSS2", 4, 1}, {"VDD_CPU", 5, 0}}},
      {"an exposed pad numbered after 32 pins: eight a side",
       numbers(1, 33),
       PackageShape::Perimeter,
       10,
       10,
       {},
       {"33"},
       {{"1", 1, 0}, {"8", 8, 0}, {"9", 9, 1}, {"16", 9, 8}, {"17", 8, 9}, {"25", 0, 8}, {"32", 0, 1}, {"33", 11, 0}}},
      {"a named pad among numbered pins",
       numbers(1, 8) + std::vector<std::string>{"EP"},
       PackageShape::Perimeter,
       4,
       4,
       {},
       {"EP"},
       {{"1", 1, 0}, {"8", 0, 1}, {"EP", 5, 0}}},
      {"a far row holding a tenth of the balls or more is part of the grid",
       grid_names("AB", 4) + std::vector<std::string>{"Y1"},
       PackageShape::BallGrid,
       20,
       4,
       {},
       {},
       {{"Y1", 19, 0}}},
  };
  for (const TrayCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PackageLayout l = layout_package(pins_named(c.names));
    EXPECT_STREQ(shape_name(l.shape), shape_name(c.shape));
    EXPECT_EQ(l.rows, c.rows);
    EXPECT_EQ(l.cols, c.cols);
    if (!c.row_labels.empty()) {
      EXPECT_EQ(l.row_labels, c.row_labels);
    }
    std::vector<std::string> unplaced;
    // `unplaced` holds indexes into `pins`, not names; they are turned into names so that the
    // order can be compared with the case.
    for (std::size_t i : l.unplaced) unplaced.push_back(l.pins.at(i).pin);
    EXPECT_EQ(unplaced, c.unplaced);
    // The package grid holds exactly the placed pins; the tray starts one empty row below it.
    ASSERT_EQ(l.pins.size(), c.names.size());
    // Only the package's own rows are counted here, so the strays must be missing from the sum: 17
    // names with one stray fill 16 cells.
    int occupied = 0;
    for (int r = 0; r < l.rows; ++r)
      for (int col = 0; col < l.cols; ++col) occupied += l.at(r, col).has_value();
    EXPECT_EQ(occupied, static_cast<int>(c.names.size() - c.unplaced.size()));
    for (int col = 0; col < l.cols; ++col) EXPECT_FALSE(l.at(l.rows, col)) << "the row between package and tray";
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(l.pins[i].pin, c.names[i]);
      // Holds for strays too: at() also answers for tray rows, which lie beyond l.rows.
      EXPECT_EQ(l.at(l.pins[i].row, l.pins[i].col), i) << c.names[i];
      EXPECT_EQ(l.find(c.names[i]), i);
    }
    for (const Cell& want : c.cells) {
      const auto i = l.find(want.pin);
      ASSERT_TRUE(i) << want.pin;
      EXPECT_EQ(l.pins[*i].row, want.row) << want.pin;
      EXPECT_EQ(l.pins[*i].col, want.col) << want.pin;
    }
    // The drawing reaches below the last row of the tray; the outline stays around the package.
    const int last_row = l.total_rows() - 1;
    EXPECT_LT(cell_centre(l, last_row, 0).y + ball_radius(l), package_extent(l).y);
    const UnitRect outline = package_outline(l);
    // The outline is exactly the package's rows high, without the tray, whereas package_extent and
    // total_rows include it.
    EXPECT_EQ(outline.height, l.rows * cell_pitch(l));
    if (!c.unplaced.empty()) {
      // Rounds the number of tray rows up and adds the empty row: three strays in two columns take
      // (3 + 2 - 1) / 2 = 2 rows, so a package of 3 rows has 3 + 1 + 2 = 6 in all.
      EXPECT_EQ(l.total_rows(), l.rows + 1 + static_cast<int>((c.unplaced.size() + l.cols - 1) / l.cols));
      // The label has to fit into the empty row, below the outline and above the top edge of the
      // first tray balls.
      EXPECT_GT(tray_label_at(l).y, outline.y + outline.height);
      EXPECT_LT(tray_label_at(l).y, cell_centre(l, l.tray_row(), 0).y - ball_radius(l));
    }
  }
}

TEST(PackageLayout, CellsOutsideAndEmptyInputs) {
  // Two balls on a diagonal give a 2 by 2 grid with two empty cells, so an empty cell inside and
  // cells past the edges can be told apart; all of them answer with no value.
  const PackageLayout l = layout_package(pins_named({"A1", "B2"}));
  EXPECT_FALSE(l.at(0, 1));  // inside, empty
  EXPECT_FALSE(l.at(-1, 0));
  EXPECT_FALSE(l.at(0, 2));
  EXPECT_FALSE(l.at(2, 0));
  EXPECT_FALSE(l.find("C3"));

  // Null, an object without pins and a value that is no object must all give a layout without
  // cells, not an exception.
  for (const Json& none : {Json(), Json::object(), Json::array({1, 2})}) {
    const PackageLayout e = layout_package(none);
    EXPECT_EQ(e.rows * e.cols, 0);
    EXPECT_TRUE(e.pins.empty());
    EXPECT_FALSE(e.at(0, 0));
  }
}

// The object's key is the ball and its "name" member becomes the net.
TEST(PackageLayout, KeepsTypeAndNetOfEachPin) {
  const Json pins = Json::parse(R"({"A1": {"name": "VSS", "type": 2}, "A2": {"name": "GPIO0_A2", "type": 0}})");
  const PackageLayout l = layout_package(pins);
  ASSERT_EQ(l.pins.size(), 2u);
  EXPECT_EQ(l.pins[0].type, 2);
  EXPECT_EQ(l.pins[0].net, "VSS");
  EXPECT_EQ(l.pins[1].type, 0);
  EXPECT_EQ(l.pins[1].net, "GPIO0_A2");
}

// The model on the shared demo chip: which balls carry signals, their GPIO and domain, their state as
// routes come and go, the colour by state or by domain, and the tooltip text.
class PackageModelTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, and each one here is built from those
  // above it, so the order must stay. The model is handed plain pointers to the signals and the
  // power table, which carry no ownership; the fixture holds both. The empty JsonMap means that
  // every test starts without routes.
  Json chip = fixture::demo_chip();
  std::shared_ptr<const SignalDS> signals = std::make_shared<SignalDS>(chip);
  PowerDS power{chip["power_domain"]};
  PinPanelDS pins{chip, JsonMap{}, signals};
  PackageModel model{chip, pins, signals.get(), &power};

  // ASSERT macros need a function returning void, so a missing pin is reported with EXPECT and
  // index 0 stands in to let the test go on.
  std::size_t at(const std::string& pin) const {
    const auto i = model.layout().find(pin);
    EXPECT_TRUE(i) << pin;
    return i.value_or(0);
  }
  // The pin table is passed in on each call, so a route added a line earlier counts without
  // building the model again.
  BallState state(const std::string& pin) const { return model.state(at(pin), pins); }
};

TEST_F(PackageModelTest, EveryPinIsPlacedAndOnlyPinTableRowsAreSignalBalls) {
  EXPECT_EQ(model.size(), chip["pin"].size());
  struct Want {
    const char* pin;
    bool listed;
    const char* gpio;
    const char* domain;
  };
  const Want wants[] = {
      {"B3", true, "GPIO0B3", "pmuio1"},  // listed in a vccio and a pmuio domain: the pmuio one
      {"A10", true, "GPIO2A1", "vccio1"},
      {"A2", true, "GPIO7A0", "vccio2"},
      {"D1", true, "GPIO1A1", ""},   // a GPIO in no domain
      {"C1", false, "GPIO0C1", ""},  // type 1
      {"C2", false, "", ""},         // type 4 without functions
      {"C3", false, "", ""},         // its only function is not selectable
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.pin);
    const BallFacts& f = model.facts(at(w.pin));
    EXPECT_EQ(f.listed, w.listed);
    EXPECT_EQ(f.gpio, w.gpio);
    EXPECT_EQ(f.domain, w.domain);
  }
  EXPECT_EQ(model.functions(at("A10")), (std::vector<std::string>{"UART1_TX", "UART1_RX"}));
  EXPECT_TRUE(model.functions(at("C2")).empty());
  EXPECT_EQ(model.nonsignal_types(), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(model.domains(), (std::vector<std::string>{"vccio1", "vccio2", "pmuio1", "ignored"}));
}

// The state goes by the number of routes on the ball: none is free, one is routed, two collide.
// Removing either of the two must bring it back to routed, not straight to free.
TEST_F(PackageModelTest, StateFollowsTheRoutesOfThePinTable) {
  EXPECT_EQ(state("A10"), BallState::Free);
  EXPECT_EQ(state("C1"), BallState::NonSignal);
  pins.add_route("A10", "UART1_TX");
  EXPECT_EQ(state("A10"), BallState::Routed);
  pins.add_route("A10", "UART1_RX");
  EXPECT_EQ(state("A10"), BallState::Collision);
  pins.del_route("A10", "UART1_TX");
  EXPECT_EQ(state("A10"), BallState::Routed);
  pins.del_route("A10", "UART1_RX");
  EXPECT_EQ(state("A10"), BallState::Free);
  EXPECT_STREQ(ball_state_name(BallState::Free), "free");
  EXPECT_STREQ(ball_state_name(BallState::Routed), "routed");
  EXPECT_STREQ(ball_state_name(BallState::Collision), "collision");
  EXPECT_STREQ(ball_state_name(BallState::NonSignal), "nonsignal");
}

TEST_F(PackageModelTest, ColoursByStateOrByDomain) {
  const std::size_t a10 = at("A10"), d1 = at("D1"), c1 = at("C1"), c2 = at("C2");
  // The state is passed in by hand, so no routes are needed here; the last argument switches from
  // colouring by state to colouring by domain.
  EXPECT_EQ(ball_colour(model, a10, BallState::Free, false), kFreeBallRgb);
  EXPECT_EQ(ball_colour(model, a10, BallState::Routed, false), kRouteRgb);
  EXPECT_EQ(ball_colour(model, a10, BallState::Collision, false), kCollisionRgb);
  // By domain: a routed ball takes its domain's colour, a ball without a domain keeps green, a collision
  // stays red.
  EXPECT_EQ(ball_colour(model, a10, BallState::Routed, true), domain_colour(0));
  // B3 belongs to pmuio1, the third entry of model.domains(), hence index 2; A10 is in vccio1, the
  // first.
  EXPECT_EQ(ball_colour(model, at("B3"), BallState::Routed, true), domain_colour(2));
  EXPECT_EQ(ball_colour(model, d1, BallState::Routed, true), kRouteRgb);
  EXPECT_EQ(ball_colour(model, a10, BallState::Collision, true), kCollisionRgb);
  // Non-signal balls by type, and no kind of ball borrows the route or collision colour.
  EXPECT_EQ(ball_colour(model, c1, BallState::NonSignal, false), nonsignal_colour(1));
  EXPECT_NE(nonsignal_colour(1), nonsignal_colour(4));
  EXPECT_EQ(ball_colour(model, c2, BallState::NonSignal, true), nonsignal_colour(4));
  // Starts below zero and runs up to 11 so that type numbers the demo chip does not have also get
  // a colour that cannot be mistaken for a state.
  for (int t = -2; t < 12; ++t) {
    EXPECT_NE(nonsignal_colour(t), kRouteRgb);
    EXPECT_NE(nonsignal_colour(t), kCollisionRgb);
    EXPECT_NE(nonsignal_colour(t), kFreeBallRgb);
  }
  for (std::size_t d = 0; d < 12; ++d) {
    EXPECT_NE(domain_colour(d), kRouteRgb);
    EXPECT_NE(domain_colour(d), kCollisionRgb);
    // Only neighbours in the list must differ; a colour may come back further on.
    EXPECT_NE(domain_colour(d), domain_colour(d + 1));
  }
  // Each channel takes two lower-case hex digits, padded with a zero: 0 becomes 00, 255 ff and 16
  // becomes 10.
  EXPECT_EQ(css_colour({0, 255, 16}), "#00ff10");
}

// With the domain colouring on, a supply ball once took the same orange as the second domain and the same
// blue as the first: every domain colour must stay clearly apart from every non-signal kind and from the
// free, routed and collision colours.
TEST(PackageColours, DomainsNeverLookLikeAnotherKindOfBall) {
  // Straight-line distance in RGB. Against the limit of 60, colours that differ by 35 in every
  // channel pass (about 60.6) and by 34 fail (about 58.9).
  const auto distance = [](Rgb a, Rgb b) {
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return std::sqrt(dr * dr + dg * dg + db * db);
  };
  // Nine colours in all: the three states and the types 0 to 5. A new state colour has to be added
  // here to be covered.
  std::vector<Rgb> others = {kFreeBallRgb, kRouteRgb, kCollisionRgb};
  for (int t = 0; t < 6; ++t) others.push_back(nonsignal_colour(t));
  for (std::size_t d = 0; d < 12; ++d)
    for (const Rgb& o : others)
      EXPECT_GE(distance(domain_colour(d), o), 60.0)
          << "domain " << d << " " << css_colour(domain_colour(d)) << " against " << css_colour(o);
}

TEST_F(PackageModelTest, TooltipNamesPinGpioFunctionsRoutesAndDomain) {
  pins.add_route("A10", "UART1_RX");
  EXPECT_EQ(ball_tooltip(model, at("A10"), pins, "3.3V"),
            "A10\nGPIO: GPIO2A1\nFunctions: UART1_TX, UART1_RX\nRoutes: UART1_RX\nDomain: vccio1 (3.3V)");
  EXPECT_EQ(ball_tooltip(model, at("D1"), pins, ""),
            "D1\nGPIO: GPIO1A1\nFunctions: SHARED_SIG, GPIO1_A1\nRoutes: none\nDomain: none");
  EXPECT_EQ(ball_tooltip(model, at("C1"), pins, ""), "C1\nType: 1 (I2C1_SCL)");
  pins.add_route("A10", "UART1_TX");
  EXPECT_EQ(ball_tooltip(model, at("A10"), pins, ""),
            "A10\nGPIO: GPIO2A1\nFunctions: UART1_TX, UART1_RX\nRoutes: UART1_RX, UART1_TX\nDomain: vccio1");
  BallTipLabels cn;
  cn.gpio = "G";
  cn.functions = "功能";
  cn.routes = "R";
  cn.domain = "电源域";
  cn.none = "无";
  EXPECT_EQ(ball_tooltip(model, at("B3"), pins, "", cn),
            "B3\nG: GPIO0B3\n功能: I2C1_SDA, GPIO0_B3\nR: 无\n电源域: pmuio1");
}

// The drawing asks for each domain's voltage once and gives every ball the voltage of its own domain,
// whichever domain came first.
TEST_F(PackageModelTest, EveryBallOfTheDrawingShowsItsOwnDomainsVoltage) {
  std::map<std::string, int> asked;
  const auto voltage = [&asked](const std::string& domain) {
    ++asked[domain];
    return domain.empty() ? std::string("never shown") : "V(" + domain + ")";
  };
  const std::string svg = package_svg(model, pins, voltage, PackageSvgOptions{});
  for (const auto& [domain, times] : asked) EXPECT_EQ(times, 1) << domain;
  EXPECT_GE(asked.size(), 3u);  // vccio1, pmuio1 and the balls without a domain
  EXPECT_NE(svg.find("Domain: vccio1 (V(vccio1))</title>"), std::string::npos);
  EXPECT_NE(svg.find("Domain: pmuio1 (V(pmuio1))</title>"), std::string::npos);
  EXPECT_EQ(svg.find("never shown"), std::string::npos);
  for (std::size_t pos = svg.find("Domain: "); pos != std::string::npos; pos = svg.find("Domain: ", pos + 1)) {
    const std::size_t end = svg.find('\n', pos);
    const std::string line = svg.substr(pos, end - pos);
    if (line.find(" (") == std::string::npos) continue;
    const std::string domain = line.substr(8, line.find(' ', 8) - 8);
    EXPECT_NE(line.find("(V(" + domain + "))"), std::string::npos) << line;
  }
}

// The SVG draws the tray: the odd name's ball lies below the package's outline, under the "unplaced"
// label, and the picture says which side it shows and marks the corner of A1.
// Names come from the project and the description, so the five characters XML reserves are written as
// entities wherever a name lands: the title, the heading and a ball's tooltip.
TEST(PackageSvg, EscapesReservedCharactersOfNames) {
  Json chip = fixture::demo_chip();
  chip["pin"]["VDD<&>"] = Json{{"name", "V'DD\""}, {"type", 1}};
  auto signals = std::make_shared<SignalDS>(chip);
  PinPanelDS pins{chip, JsonMap{}, signals};
  PackageModel model{chip, pins, signals.get(), nullptr};
  const std::string svg = package_svg(model, pins, nullptr, PackageSvgOptions{"a&b <board>", "chip's \"x\"", false});
  const std::string heading = "a&amp;b &lt;board&gt; - chip&apos;s &quot;x&quot;";
  EXPECT_NE(svg.find("<title>" + heading + "</title>"), std::string::npos);
  EXPECT_NE(svg.find(">" + heading + "</text>"), std::string::npos);
  EXPECT_NE(svg.find("<title>VDD&lt;&amp;&gt;\nType: 1 (V&apos;DD&quot;)</title>"), std::string::npos);
  EXPECT_EQ(svg.find("<board>"), std::string::npos);
  EXPECT_EQ(svg.find("VDD<"), std::string::npos);
}

// A signal ball's tooltip is written where it is shown and escaped only when it needs it: a reserved
// character at any place of it (the text is looked at sixteen bytes a step, then byte by byte) must be
// found.
TEST(PackageSvg, EscapesAReservedCharacterAnywhereInASignalBallsTooltip) {
  const std::vector<std::pair<char, std::string>> reserved{
      {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&apos;"}};
  for (std::size_t place = 0; place < 40; ++place) {
    const auto& [raw, entity] = reserved[place % reserved.size()];
    const std::string function = std::string(place, 'X') + raw + "Y";
    Json chip = fixture::demo_chip();
    chip["ip"]["uart1"]["map"][function] = Json::array({"A10", "GPIO2A1", "O", "4,4,5", "GRF_A", "a10_sel"});
    chip["pin"]["A10"]["name"] = "UART1_TX/" + function;
    auto signals = std::make_shared<SignalDS>(chip);
    PinPanelDS pins{chip, JsonMap{}, signals};
    PackageModel model{chip, pins, signals.get(), nullptr};
    const std::string svg = package_svg(model, pins, nullptr, PackageSvgOptions{});
    const std::string shown = std::string(place, 'X') + entity + "Y";
    EXPECT_NE(svg.find("<title>A10\nGPIO: GPIO2A1\nFunctions: UART1_TX, " + shown + "\nRoutes: none"),
              std::string::npos)
        << function;
    EXPECT_EQ(svg.find(function), std::string::npos) << function;
  }
}

// The SVG draws the tray: the odd name's ball lies below the package's outline, under the "unplaced"
// label, and the picture says which side it shows and marks the corner of A1.
TEST(PackageSvg, DrawsTheUnplacedRowBelowTheOutline) {
  Json chip = fixture::demo_chip();
  // Has to be added before the tables and the model are built from the description. VDD1 does not
  // fit the naming of the demo chip's balls, so it becomes the one stray.
  chip["pin"]["VDD1"] = Json{{"name", "VDD"}, {"type", 1}};
  auto signals = std::make_shared<SignalDS>(chip);
  PowerDS power{chip["power_domain"]};
  PinPanelDS pins{chip, JsonMap{}, signals};
  PackageModel model{chip, pins, signals.get(), &power};
  ASSERT_EQ(model.layout().shape, PackageShape::BallGrid);
  ASSERT_EQ(model.layout().unplaced.size(), 1u);

  const std::string svg = package_svg(model, pins, nullptr, PackageSvgOptions{"board", "demo", false});
  // The match refers into `svg` and is reused by each search, so the numbers needed later are
  // copied out before the next one.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      svg, m, std::regex(R"re(<rect class="outline" x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)")re")));
  const int outline_bottom = std::stoi(m[2]) + std::stoi(m[4]);
  ASSERT_TRUE(
      std::regex_search(svg, m, std::regex(R"re(<circle cx="(\d+)" cy="(\d+)" r="(\d+)"[^>]*><title>VDD1\n)re")));
  const int vdd_cy = std::stoi(m[2]), radius = std::stoi(m[3]);
  // Compares the top edge of the ball, not its centre; the label checked next must lie between
  // that edge and the outline.
  EXPECT_GT(vdd_cy - radius, outline_bottom);
  ASSERT_TRUE(
      std::regex_search(svg, m, std::regex(R"re(<text class="unplaced" x="\d+" y="(\d+)"[^>]*>unplaced</text>)re")));
  EXPECT_GT(std::stoi(m[1]), outline_bottom);
  EXPECT_LT(std::stoi(m[1]), vdd_cy - radius);
  EXPECT_NE(svg.find(">top view</text>"), std::string::npos);
  EXPECT_NE(svg.find("<polygon class=\"a1-mark\""), std::string::npos);
  // The placed balls all lie inside the outline.
  const std::regex circle(R"re(<circle cx="\d+" cy="(\d+)")re");
  int inside = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator(); ++it)
    inside += std::stoi((*it)[1]) < outline_bottom;
  // Counts circle centres above the outline's lower edge; only VDD1 lies below it, hence one less
  // than the number of balls.
  EXPECT_EQ(inside, static_cast<int>(model.size()) - 1);
}

// The command line draws the package from the description's parsed document, the window from its JSON
// value: both must place the same pins with the same facts, whatever the description holds.
TEST(PackageModel, ReadFromTheDocumentAsFromTheJsonValue) {
  const std::string odd = R"({"pin": {
      "A1": {"type": 0, "name": "GPIO0_A1/UART2_TX_M0"},
      "A2": {"type": 2, "name": "VSS", "type": 5},
      "B1": {"type": 18446744073709551615, "name": "NC"},
      "B2": "not a pin",
      "C1": {"name": 7},
      "A1": {"type": 4, "name": "GPIO0_A1"},
      "NC1": {"type": 1}},
    "power_domain": {"PMUIO0": {"key": 1}, "io_key": ["VCCIO1", "PMUIO0", 3, "VCCIO1"], "pmu_key": "x",
                     "other_key": ["VCCIO2"]}})";
  // The odd description's pin table comes from its one well-formed signal pin.
  const std::string odd_table = R"({"pin": {"A1": {"type": 4, "name": "GPIO0_A1/UART2_TX_M0"}},
    "ip": {"uart2": {"map": {"UART2_TX_M0": ["A1", "GPIO0A1", "O", "1", "R", "a1"]}},
           "gpio0": {"map": {"GPIO0_A1": ["A1", "GPIO0A1", "I/O", "0", "R", "a1"]}}}})";
  const std::string demo = fixture::demo_chip().dump();
  for (const auto& [text, table_text] : {std::pair{demo, demo}, std::pair{odd, odd_table}}) {
    const Json chip = parse_json(text);
    const auto document = std::make_shared<const JsonDocument>(text);
    const Json table_chip = parse_json(table_text);
    const auto signals = std::make_shared<SignalDS>(table_chip);
    const PinPanelDS pins{table_chip, JsonMap{}, signals};
    const PackageModel from_json{chip, pins, signals.get(), nullptr};
    const PackageModel from_document{*document, pins, signals.get(), nullptr};
    ASSERT_EQ(from_document.size(), from_json.size());
    for (std::size_t i = 0; i < from_json.size(); ++i) {
      const PlacedPin& a = from_document.layout().pins[i];
      const PlacedPin& b = from_json.layout().pins[i];
      EXPECT_EQ(std::tie(a.pin, a.type, a.net, a.row, a.col), std::tie(b.pin, b.type, b.net, b.row, b.col)) << b.pin;
      EXPECT_EQ(from_document.facts(i).functions, from_json.facts(i).functions) << b.pin;
      EXPECT_EQ(from_document.facts(i).gpio, from_json.facts(i).gpio) << b.pin;
    }
    EXPECT_EQ(from_document.domains(), from_json.domains());
    EXPECT_EQ(from_document.nonsignal_types(), from_json.nonsignal_types());
  }
}

// A ball takes the GPIO of the catalogue's first entry that names its pin, whatever the length of the
// pin's name (short names are found by number, longer ones by text) and however alike two names are.
TEST(PackageModel, EachBallTakesTheGpioOfTheFirstEntryNamingItsPin) {
  const std::vector<std::string> names{"A", "AB", "A1B", "ABCDEFG", "ABCDEFGH", "ABCDEFGHIJKL", "", "BA", "1A"};
  Json chip{{"pin", Json::object()}, {"ip", {{"x", {{"map", Json::object()}}}, {"y", {{"map", Json::object()}}}}}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string fn = "F" + std::to_string(i);
    chip["pin"][names[i]] = Json{{"name", fn + "/L" + std::to_string(i)}, {"type", 0}};
    chip["ip"]["x"]["map"][fn] = Json::array({names[i], "G" + std::to_string(i), "O", "1", "R", "f"});
    // A later entry for the same pin names another GPIO, which does not count.
    chip["ip"]["y"]["map"]["L" + std::to_string(i)] = Json::array({names[i], "LATE", "O", "1", "R", "f"});
  }
  chip["ip"]["y"]["map"]["ABSENT"] = Json::array({"ABCDEFGHIJKM", "NONE", "O", "1", "R", "f"});
  const auto signals = std::make_shared<SignalDS>(chip);
  const PinPanelDS pins{chip, JsonMap{}, signals};
  const auto document = std::make_shared<const JsonDocument>(chip.dump());
  const PackageModel model{*document, pins, signals.get(), nullptr};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<std::size_t> at = model.layout().find(names[i]);
    ASSERT_TRUE(at) << names[i];
    EXPECT_EQ(model.facts(*at).gpio, "G" + std::to_string(i)) << names[i];
  }
}

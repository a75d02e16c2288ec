// Where each pin of a chip sits on its package, from the pin names alone, and what each ball shows: its
// state (free, routed, collision, non-signal), its GPIO, functions and IO power domain. The package view
// and the SVG export draw from the same objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ppr/model/json_types.h"
#include "ppr/store/json_document.h"
#include "ppr/store/name_index.h"
#include "ppr/layout/view_colours.h"

namespace ppr {

class PinPanelDS;
struct PinRow;
class PowerDS;
class SignalDS;

enum class PackageShape {
  BallGrid,   // most names are row letters then a column number (A1, AA12)
  Perimeter,  // most names are numbers 1..N: four sides, counter-clockwise from pin 1 at the top left
  Compact,    // no naming holds most of the pins: a near-square grid in description order, names drawn
};

struct PlacedPin {
  std::string pin;
  int type = 0;     // the description's pin type
  std::string net;  // the description's "name" text: its functions, or the net of a supply ball
  int row = 0;      // cell on the layout grid, 0 at the top; an unplaced pin's cell is below the package
  int col = 0;      // 0 at the left
};

class PackageLayout {
 public:
  PackageShape shape = PackageShape::Compact;
  int rows = 0;
  int cols = 0;
  // BallGrid: the letters of each row and the number of each column, also for rows and columns that no
  // ball occupies. Empty for the other shapes.
  std::vector<std::string> row_labels;
  std::vector<std::string> col_labels;
  std::vector<PlacedPin> pins;  // description order
  // Pins whose names do not fit the package's naming (a stray "NC1" among ball names, "VDD1" supply
  // names, the exposed pad N+1 of a package with N pins around its sides), as indexes into `pins` in
  // description order. They sit in a tray below the package: rows of `cols` cells from tray_row() on,
  // one empty row under the package, so that one odd name never bends the package's shape.
  std::vector<std::size_t> unplaced;

  // The first row of the tray; `rows` when nothing is unplaced.
  int tray_row() const { return unplaced.empty() ? rows : rows + 1; }
  // The rows of the package and the tray: every cell of a pin lies above this.
  int total_rows() const;

  // Index into `pins` of the ball at a cell (of the package or the tray); nullopt for an empty cell or
  // one outside them.
  std::optional<std::size_t> at(int row, int col) const;
  std::optional<std::size_t> find(std::string_view pin) const;

  // Fills the cell and name indexes from `pins`; the layout function calls it.
  void index();

 private:
  std::vector<std::int32_t> cells_;  // rows * cols, -1 where empty
  NameIndex by_name_;                // positions in `pins`, by their names (it holds no view of them)
};

// Rows of a ball grid skip the letters that read like digits or each other.
inline constexpr std::string_view kBallRowAlphabet = "ABCDEFGHJKLMNPRTUVWY";

// Lays out every member of a description's "pin" object (name -> {"name", "type"}). The shape is the
// naming that more than half of the names follow; the names that do not follow it go to the tray. A
// ball grid spans the rows and columns from the smallest to the largest that occur, so a missing row,
// column or a depopulated centre stays empty; but a run of rows (or columns) lying more than three
// empty ones away from the rest and holding under a tenth of the balls is a stray name (NC1 among
// A1..Y20), not part of the grid, and goes to the tray. Row letters are ranked in the ball-grid
// alphabet (A..Y, then AA, AB, ...); a chip whose grid uses a letter outside it ranks its rows in its
// own alphabet: the letters that occur, in A..Z order. A numbered package whose highest number is 4n+1
// (n >= 2) has n pins a side around an exposed pad, the highest number, which goes to the tray. Not an
// object: an empty layout.
PackageLayout layout_package(const Json& pins);

// ---- drawing units ------------------------------------------------------------------------------

// A layout is drawn in units of which one cell of a ball grid is kBallPitch wide; the other shapes have
// room for a name under each ball. The row and column labels of a ball grid sit in a margin of
// kLabelMargin on the left and at the top.
inline constexpr int kBallPitch = 20;
inline constexpr int kNamedPitch = 40;
inline constexpr int kLabelMargin = 24;

struct UnitPoint {
  int x = 0;
  int y = 0;
};

int cell_pitch(const PackageLayout& l);
int ball_radius(const PackageLayout& l);
// Centre of a cell; the whole drawing spans package_extent(), the tray included.
UnitPoint cell_centre(const PackageLayout& l, int row, int col);
UnitPoint package_extent(const PackageLayout& l);

struct UnitRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The outline of the package: the cells of the package grid, the tray left out. Empty for a compact
// layout, which is no picture of the package.
UnitRect package_outline(const PackageLayout& l);
// Where the "unplaced" label of the tray starts (its left end, on the middle of the empty row above the
// tray); only meaningful when something is unplaced.
UnitPoint tray_label_at(const PackageLayout& l);

// ---- what the balls show -------------------------------------------------------------------------

enum class BallState { Free, Routed, Collision, NonSignal };

// The SVG class of a state: "free", "routed", "collision", "nonsignal".
const char* ball_state_name(BallState s);

// Per placed pin, what the chip's tables say about it; none of it changes while a project is open.
struct BallFacts {
  bool listed = false;    // a signal pin: a row of the pin table
  std::string gpio;       // from the signal catalogue; empty when the pin has none
  std::string domain;     // IO power domain of the GPIO; empty when none
  std::string functions;  // usable functions (the pin table's, '/' between them), for a signal pin
};

class PackageModel {
 public:
  // `chip` is the whole description; `pins` the pin table of the project, which decides which pins are
  // signal pins; `signals` and `power` may be null (no GPIO names, no domains).
  PackageModel(const Json& chip, const PinPanelDS& pins, const SignalDS* signals, const PowerDS* power);
  // The same read from the description's parsed document, without its JSON value.
  PackageModel(const JsonDocument& chip, const PinPanelDS& pins, const SignalDS* signals, const PowerDS* power);

  const PackageLayout& layout() const { return layout_; }
  std::size_t size() const { return layout_.pins.size(); }
  const PlacedPin& pin(std::size_t i) const { return layout_.pins[i]; }
  const BallFacts& facts(std::size_t i) const { return facts_[i]; }
  // The usable functions of a signal pin, one by one; none for a non-signal pin.
  std::vector<std::string> functions(std::size_t i) const;

  // The state from the routes that the pin table lists for the pin now.
  BallState state(std::size_t i, const PinPanelDS& pins) const;
  // The same from the ball's row of the pin table, found by the caller (null when the table has none).
  BallState state(std::size_t i, const PinRow* row) const;
  // The ball's row of the pin table; null for a non-signal ball.
  const PinRow* pin_row(std::size_t i, const PinPanelDS& pins) const;

  // Domains in the order the description lists them (every "...key" list of "power_domain", in member
  // order); a domain's position picks its colour.
  const std::vector<std::string>& domains() const { return domains_; }
  std::optional<std::size_t> domain_index(const std::string& domain) const;
  // Types of the non-signal balls, ascending: the entries of the legend for them.
  const std::vector<int>& nonsignal_types() const { return nonsignal_types_; }

 private:
  void read_facts(const PinPanelDS& pins, const SignalDS* signals, const PowerDS* power);
  void add_domain(std::string_view domain);

  PackageLayout layout_;
  std::vector<BallFacts> facts_;
  std::vector<std::string> domains_;
  std::vector<int> nonsignal_types_;
};

// ---- colours ------------------------------------------------------------------------------------

// A signal ball without a route.
inline constexpr Rgb kFreeBallRgb{236, 236, 236};

// The colour of a non-signal ball of a pin type, and of the n-th power domain. Neither is the route or
// collision colour. Domain colours are far from every other kind's colour, from the background and from
// each other, and the first 300 domains all differ; the first 40 stay more than 60 apart in RGB.
Rgb nonsignal_colour(int type);
Rgb domain_colour(std::size_t index);

// The fill of a ball: by its state, or, with `by_domain`, a routed ball in its domain's colour (a ball
// whose GPIO has no domain keeps the route colour).
Rgb ball_colour(const PackageModel& model, std::size_t i, BallState state, bool by_domain);

// ---- the text of a ball's tooltip ----------------------------------------------------------------

struct BallTipLabels {
  std::string gpio = "GPIO";
  std::string functions = "Functions";
  std::string routes = "Routes";
  std::string domain = "Domain";
  std::string type = "Type";
  std::string none = "none";
};

// The pin name on the first line, then one line each for its GPIO, functions, routes and domain with its
// voltage (or, for a non-signal ball, its type and net). `voltage` is the domain's voltage; may be empty.
std::string ball_tooltip(const PackageModel& model, std::size_t i, const PinPanelDS& pins, const std::string& voltage,
                         const BallTipLabels& labels = {});
// The same text appended to `out`; `voltage` may be empty.
void append_ball_tooltip(std::string& out, const PackageModel& model, std::size_t i, const PinPanelDS& pins,
                         std::string_view voltage, const BallTipLabels& labels = {});
// The same from the ball's row of the pin table (PackageModel::pin_row).
void append_ball_tooltip(std::string& out, const PackageModel& model, std::size_t i, const PinRow* row,
                         std::string_view voltage, const BallTipLabels& labels = {});

// ---- the legend ---------------------------------------------------------------------------------

struct LegendLabels {
  std::string free = "free signal ball";
  std::string routed = "routed";
  std::string routed_no_domain = "routed, no power domain";
  std::string collision = "collision";
  std::string nonsignal = "non-signal, type {}";  // {}: the type number
  std::string domain = "routed, domain {}";       // {}: the domain name
};

struct LegendEntry {
  Rgb colour;
  std::string text;
};

// Free, routed and collision balls, then the non-signal types that occur, and with `by_domain` the
// domains of the description in their order.
std::vector<LegendEntry> package_legend(const PackageModel& model, bool by_domain, const LegendLabels& labels = {});

}  // namespace ppr

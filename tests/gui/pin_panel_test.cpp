// The pin view in a real frame: cell placement and colours, filters, search, sorting, the click
// gestures and the commands they post, in-place repaints and the reset of controls on a new table.
#include <memory>
#include <string>
#include <vector>

#include <wx/grid.h>
#include <wx/uiaction.h>

#include "gui_test_util.h"
#include "panel/pin_panel_ex.h"
#include "ppr/model/json_types.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/signal_catalogue.h"

namespace {

// File order differs from name order on purpose (C5 first), and C5 shares its GPIO name with A1, so
// sorting by GPIO alone, by pin alone and by GPIO then pin give three different orders.
//  - A1: three functions at values 2, 0, 3;
//  - C5: a function at value 13 (the last column) and one at 14 (no column);
//  - B1: X_A and X_B share value 1 (the later one is shown);
//  - P.1 and PX1: pin names for literal search text.
const char* const kChip = R"({
  "chip": "TVIEW",
  "pin": {
    "C5":  {"name": "SPI1_CSN/GPIO_0_A1/PWM_HI", "type": 0},
    "A1":  {"name": "UART0_TX/GPIO0_A1/I2C0_SDA", "type": 0},
    "A2":  {"name": "GPIO0_A2/SPI0_CLK", "type": 4},
    "B10": {"name": "GPIO0_B10/UART1_RX", "type": 0},
    "B1":  {"name": "X_A/X_B/GPIO0_B1", "type": 0},
    "P.1": {"name": "GPIO5_D1", "type": 0},
    "PX1": {"name": "GPIO5_D2", "type": 0},
    "Z9":  {"name": "VDD_CORE", "type": 1}
  },
  "ip": {
    "gpio0": {"map": {
      "GPIO_0_A1": ["C5", "GPIO0A1", "I/O", "0,4,0", "GRF_C", "c5_sel"],
      "GPIO0_A1":  ["A1", "GPIO0A1", "I/O", "0,4,0", "GRF_A", "a1_sel"],
      "GPIO0_A2":  ["A2", "GPIO0A2", "I/O", "4,4,0", "GRF_A", "a2_sel"],
      "GPIO0_B10": ["B10", "GPIO0B10", "I/O", "0,4,0", "GRF_B", "b10_sel"],
      "GPIO0_B1":  ["B1", "GPIO0B1", "I/O", "4,4,0", "GRF_B", "b1_sel"],
      "GPIO5_D1":  ["P.1", "GPIO5D1", "I/O", "0,4,0", "GRF_P", "p1_sel"],
      "GPIO5_D2":  ["PX1", "GPIO5D2", "I/O", "4,4,0", "GRF_P", "px1_sel"]
    }, "signal": [], "mode": []},
    "uart0": {"map": {"UART0_TX": ["A1", "GPIO0A1", "O", "0,4,2", "GRF_A", "a1_sel"]}, "signal": [], "mode": []},
    "uart1": {"map": {"UART1_RX": ["B10", "GPIO0B10", "I", "0,4,2", "GRF_B", "b10_sel"]}, "signal": [], "mode": []},
    "i2c0":  {"map": {"I2C0_SDA": ["A1", "GPIO0A1", "I/O", "0,4,3", "GRF_A", "a1_sel"]}, "signal": [], "mode": []},
    "spi0":  {"map": {"SPI0_CLK": ["A2", "GPIO0A2", "O", "4,4,1", "GRF_A", "a2_sel"]}, "signal": [], "mode": []},
    "spi1":  {"map": {"SPI1_CSN": ["C5", "GPIO0A1", "O", "0,4,13", "GRF_C", "c5_sel"]}, "signal": [], "mode": []},
    "pwm":   {"map": {"PWM_HI":   ["C5", "GPIO0A1", "O", "0,4,14", "GRF_C", "c5_sel"]}, "signal": [], "mode": []},
    "xx":    {"map": {"X_A": ["B1", "GPIO0B1", "O", "4,4,1", "GRF_B", "b1_sel"],
                      "X_B": ["B1", "GPIO0B1", "O", "4,4,1", "GRF_B", "b1_sel"]}, "signal": [], "mode": []}
  }
})";

const wxColour kGreen(0, 255, 0);
const wxColour kRed(255, 0, 0);

std::unique_ptr<ppr::PinPanelDS> MakeTable(std::initializer_list<const char*> routes) {
  static const ppr::Json chip = ppr::Json::parse(kChip);
  ppr::JsonMap map;
  for (const char* r : routes) map.put(r, ppr::Json::array({"", "", "", "", "", ""}));
  return std::make_unique<ppr::PinPanelDS>(chip, map, std::make_shared<ppr::SignalDS>(chip));
}

// Opens the form's controls to the tests.
class PinView : public PinPanelEx {
 public:
  using PinPanel::m_btn_filter_collision;
  using PinPanel::m_btn_filter_route;
  using PinPanel::m_grid_pins;
  using PinPanel::m_text_filter;
  using PinPanelEx::PinPanelEx;
};

class PinPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { Open("eng"); }
  void TearDown() override {
    frame->Destroy();
    FlushEvents();
  }

  void Open(const std::string& language) {
    frame = new RecordingFrame();
    view = new PinView(frame, language, std::filesystem::path(MUXSMITH_SOURCE_DIR) / "icon");
    frame->Show();
    FlushEvents();
    grid = view->m_grid_pins;
  }

  std::vector<std::string> Pins() const {
    std::vector<std::string> out;
    for (int r = 0; r < grid->GetNumberRows(); ++r) out.push_back(grid->GetCellValue(r, 0).utf8_string());
    return out;
  }
  int Row(const std::string& pin) const {
    for (int r = 0; r < grid->GetNumberRows(); ++r)
      if (grid->GetCellValue(r, 0).utf8_string() == pin) return r;
    return -1;
  }
  std::string Cell(const std::string& pin, int col) const { return grid->GetCellValue(Row(pin), col).utf8_string(); }
  wxColour Colour(const std::string& pin, int col) const { return grid->GetCellBackgroundColour(Row(pin), col); }
  wxColour DefaultColour() const { return grid->GetDefaultCellBackgroundColour(); }

  void Toggle(wxToggleButton* b, bool on) {
    b->SetValue(on);
    wxCommandEvent e(wxEVT_TOGGLEBUTTON, b->GetId());
    e.SetEventObject(b);
    e.SetInt(on ? 1 : 0);
    b->GetEventHandler()->ProcessEvent(e);
  }
  void GridEvent(wxEventType type, int row, int col) {
    wxGridEvent e(grid->GetId(), type, grid, row, col);
    grid->GetEventHandler()->ProcessEvent(e);
  }
  void ClickLabel(int col) { GridEvent(wxEVT_GRID_LABEL_LEFT_CLICK, -1, col); }
  std::vector<UserEvent> Posted() {
    FlushEvents();
    std::vector<UserEvent> out = frame->commands;
    frame->commands.clear();
    return out;
  }

  RecordingFrame* frame = nullptr;
  PinView* view = nullptr;
  wxGrid* grid = nullptr;
};

}  // namespace

TEST_F(PinPanelTest, StartsEmptyWithTheLayoutAndDisabledFilters) {
  EXPECT_EQ(view->DataSource(), nullptr);
  EXPECT_EQ(grid->GetNumberRows(), 0);
  ASSERT_EQ(grid->GetNumberCols(), 16);
  EXPECT_EQ(grid->GetColSize(0), 50);
  EXPECT_EQ(grid->GetColSize(1), 80);
  for (int c = 2; c < 16; ++c) {
    EXPECT_EQ(grid->GetColSize(c), 100);
    EXPECT_EQ(grid->GetColLabelValue(c), wxString::Format(wxASCII_STR("%d"), c - 2));
  }
  EXPECT_EQ(grid->GetColLabelValue(0), wxS("Pin"));
  EXPECT_EQ(grid->GetColLabelValue(1), wxS("GPIO"));
  EXPECT_EQ(grid->GetColLabelSize(), 30);
  EXPECT_EQ(grid->GetRowLabelSize(), 0);
  EXPECT_EQ(grid->GetSelectionMode(), wxGrid::wxGridSelectRows);
  EXPECT_FALSE(grid->IsEditable());
  EXPECT_TRUE(dynamic_cast<wxBitmapToggleButton*>(view->m_btn_filter_route) != nullptr);
  EXPECT_TRUE(dynamic_cast<wxBitmapToggleButton*>(view->m_btn_filter_collision) != nullptr);
  EXPECT_EQ(view->m_btn_filter_route->GetSize(), wxSize(32, 32));
  EXPECT_GE(view->m_text_filter->GetSize().x, 200);  // wide enough to read a pin name
  EXPECT_EQ(view->m_btn_filter_route->GetToolTipText(), wxS("Show Routed Pins"));
  EXPECT_EQ(view->m_btn_filter_collision->GetToolTipText(), wxS("Show Collision Pins"));
  EXPECT_FALSE(view->m_btn_filter_route->IsEnabled());
  EXPECT_FALSE(view->m_btn_filter_collision->IsEnabled());
  // Without a table the search box and the labels do nothing.
  view->m_text_filter->SetValue(wxS("a"));
  ClickLabel(0);
  EXPECT_EQ(grid->GetColLabelValue(0), wxS("Pin"));
  EXPECT_EQ(grid->GetNumberRows(), 0);
}

TEST_F(PinPanelTest, PlacesEachFunctionInTheColumnOfItsValueAndColoursRoutes) {
  view->SetDataSource(MakeTable({"UART0_TX", "I2C0_SDA", "SPI0_CLK"}));
  EXPECT_TRUE(view->m_btn_filter_route->IsEnabled());
  EXPECT_EQ(Pins(), (std::vector<std::string>{"C5", "A1", "A2", "B10", "B1", "P.1", "PX1"}));
  struct Case {
    const char* pin;
    int col;
    const char* text;
    wxColour colour;  // invalid = the default background
  };
  const Case cases[] = {
      {"A1", 0, "A1", wxNullColour},        {"A1", 1, "GPIO0A1", wxNullColour},   {"A1", 2, "GPIO0_A1", wxNullColour},
      {"A1", 4, "UART0_TX", kRed},  // two routes: collision
      {"A1", 5, "I2C0_SDA", kRed},          {"A1", 3, "", wxNullColour},          {"A2", 3, "SPI0_CLK", kGreen},
      {"A2", 2, "GPIO0_A2", wxNullColour},  {"C5", 15, "SPI1_CSN", wxNullColour}, {"C5", 2, "GPIO_0_A1", wxNullColour},
      {"C5", 1, "GPIO0A1", wxNullColour},   {"B1", 3, "X_B", wxNullColour},  // the later of a shared value
      {"B10", 4, "UART1_RX", wxNullColour}, {"B10", 1, "GPIO0B10", wxNullColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pin) + " col " + std::to_string(c.col));
    EXPECT_EQ(Cell(c.pin, c.col), c.text);
    EXPECT_EQ(Colour(c.pin, c.col), c.colour.IsOk() ? c.colour : DefaultColour());
  }
  // PWM_HI has value 14: no column, so it appears nowhere in its row.
  for (int c = 0; c < 16; ++c) EXPECT_NE(Cell("C5", c), "PWM_HI");
}

TEST_F(PinPanelTest, FilterButtonsAndSearchTextRefill) {
  view->SetDataSource(MakeTable({"UART0_TX", "I2C0_SDA", "SPI0_CLK"}));
  grid->SelectRow(Row("B1"));
  Toggle(view->m_btn_filter_route, true);
  EXPECT_EQ(Pins(), (std::vector<std::string>{"A1", "A2"}));
  EXPECT_TRUE(grid->GetSelectedRows().empty());  // a refill starts from fresh rows
  Toggle(view->m_btn_filter_collision, true);
  EXPECT_EQ(Pins(), (std::vector<std::string>{"A1"}));
  Toggle(view->m_btn_filter_route, false);
  EXPECT_EQ(Pins(), (std::vector<std::string>{"A1"}));
  Toggle(view->m_btn_filter_collision, false);
  EXPECT_EQ(Pins().size(), 7u);

  struct Case {
    const char* text;
    std::vector<std::string> pins;
  };
  const Case cases[] = {
      {"gpio0a", {"C5", "A1", "A2"}},  // GPIO names, any case
      {"b1", {"B10", "B1"}},           // pin names and GPIO names
      {".", {"P.1"}},                  // literal, not a pattern
      {"P.1", {"P.1"}},
      {"(", {}},
      {"", {"C5", "A1", "A2", "B10", "B1", "P.1", "PX1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    view->m_text_filter->SetValue(wxString::FromUTF8(c.text));
    EXPECT_EQ(view->DataSource()->filter_text(), c.text);
    EXPECT_EQ(Pins(), c.pins);
  }
}

TEST_F(PinPanelTest, EveryKeystrokeRefillsAndTheCaretReturnsToTheEnd) {
  view->SetDataSource(MakeTable({}));
  wxSearchCtrl* box = view->m_text_filter;
  box->SetFocus();
  const char* typed[] = {"a", "a1", "a1x"};
  const std::size_t shown[] = {3, 2, 0};  // A1, A2 and C5 (GPIO0A1), then A1 and C5, then none
  for (int i = 0; i < 3; ++i) {
    box->AppendText(wxString::FromUTF8(typed[i] + std::string(typed[i]).size() - 1));
    EXPECT_EQ(box->GetValue(), wxString::FromUTF8(typed[i]));
    EXPECT_EQ(Pins().size(), shown[i]) << typed[i];
  }
  box->SetInsertionPoint(0);
  wxStopWatch sw;
  while (box->GetInsertionPoint() != box->GetLastPosition() && sw.Time() < 2000) {
    wxMilliSleep(5);
    FlushEvents();
  }
  EXPECT_EQ(box->GetInsertionPoint(), box->GetLastPosition());
  EXPECT_EQ(box->GetLastPosition(), 3);
}

TEST_F(PinPanelTest, LabelClicksToggleSortKeysAndTheMark) {
  view->SetDataSource(MakeTable({}));
  ClickLabel(0);
  EXPECT_EQ(grid->GetColLabelValue(0), wxS("Pin*"));
  EXPECT_EQ(Pins(), (std::vector<std::string>{"A1", "A2", "B1", "B10", "C5", "P.1", "PX1"}));
  ClickLabel(0);
  EXPECT_EQ(grid->GetColLabelValue(0), wxS("Pin"));
  EXPECT_TRUE(view->DataSource()->sort_keys().empty());
  EXPECT_EQ(Pins(), (std::vector<std::string>{"C5", "A1", "A2", "B10", "B1", "P.1", "PX1"}));

  // GPIO first, then pin: ties in the GPIO name (C5, A1) are broken by the pin name.
  ClickLabel(1);
  EXPECT_EQ(Pins(), (std::vector<std::string>{"C5", "A1", "A2", "B1", "B10", "P.1", "PX1"}));
  ClickLabel(0);
  EXPECT_EQ(grid->GetColLabelValue(0), wxS("Pin*"));
  EXPECT_EQ(grid->GetColLabelValue(1), wxS("GPIO*"));
  EXPECT_EQ(view->DataSource()->sort_keys(), (std::vector<std::string>{"gpio", "pin"}));
  EXPECT_EQ(Pins(), (std::vector<std::string>{"A1", "C5", "A2", "B1", "B10", "P.1", "PX1"}));
  ClickLabel(1);
  EXPECT_EQ(grid->GetColLabelValue(1), wxS("GPIO"));
  EXPECT_EQ(Pins(), (std::vector<std::string>{"A1", "A2", "B1", "B10", "C5", "P.1", "PX1"}));

  // Other labels do nothing.
  ClickLabel(2);
  EXPECT_EQ(grid->GetColLabelValue(2), wxS("0"));
  EXPECT_EQ(view->DataSource()->sort_keys(), (std::vector<std::string>{"pin"}));
}

// Every column shows its whole label, in both languages and with the sort marks, no narrower than its
// designed width.
TEST_F(PinPanelTest, EveryColumnShowsItsWholeLabel) {
  std::vector<int> designed(16, 100);
  designed[0] = 50;
  designed[1] = 80;
  for (const char* language : {"eng", "cn"}) {
    SCOPED_TRACE(language);
    frame->Destroy();
    FlushEvents();
    Open(language);
    view->SetDataSource(MakeTable({}));
    ExpectColumnLabelsFit(grid, designed);
    ClickLabel(0);
    ClickLabel(1);
    ExpectColumnLabelsFit(grid, designed);
  }
}

// A function name that its column cuts off shows whole in a tooltip where the pointer rests on it; a
// name that fits shows none.
TEST_F(PinPanelTest, CutFunctionNameShowsWholeInATooltip) {
  view->SetDataSource(MakeTable({}));
  FlushEvents();
  wxWindow* cells = grid->GetGridWindow();
  // Moves the real pointer onto the middle of a cell.
  auto hover = [&](const std::string& pin, int col) {
    const wxRect r = grid->CellToRect(Row(pin), col);
    const wxPoint at = cells->ClientToScreen(grid->CalcScrolledPosition(r.GetPosition() + r.GetSize() / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(at + wxPoint(0, 1));
    FlushEvents();
    sim.MouseMove(at);
    wxStopWatch sw;
    while (sw.Time() < 500) FlushEvents();
  };
  grid->SetColSize(2, 40);  // the user narrowed the column of value 0
  FlushEvents();
  hover("A1", 5);  // I2C0_SDA in its designed 100 pixels
  EXPECT_EQ(cells->GetToolTipText(), wxString());
  hover("A1", 2);
  EXPECT_EQ(cells->GetToolTipText(), wxS("GPIO0_A1"));
  hover("P.1", 2);
  EXPECT_EQ(cells->GetToolTipText(), wxS("GPIO5_D1"));
  hover("A1", 4);
  EXPECT_EQ(cells->GetToolTipText(), wxString());
  grid->SetColSize(4, 30);
  hover("A1", 4);
  EXPECT_EQ(cells->GetToolTipText(), wxS("UART0_TX"));
}

TEST_F(PinPanelTest, ChineseLabelGetsAndLosesTheMark) {
  frame->Destroy();
  FlushEvents();
  Open("cn");
  EXPECT_EQ(view->m_btn_filter_route->GetToolTipText(), wxS("显示功能已选的引脚"));
  EXPECT_EQ(view->m_btn_filter_collision->GetToolTipText(), wxS("显示有冲突的引脚"));
  view->SetDataSource(MakeTable({}));
  EXPECT_EQ(grid->GetColLabelValue(0), wxS("引脚"));
  ClickLabel(0);
  EXPECT_EQ(grid->GetColLabelValue(0), wxS("引脚*"));
  ClickLabel(0);
  EXPECT_EQ(grid->GetColLabelValue(0), wxS("引脚"));
  EXPECT_TRUE(view->DataSource()->sort_keys().empty());
}

TEST_F(PinPanelTest, ClickGesturesPostTheirCommands) {
  view->SetDataSource(MakeTable({"UART0_TX", "I2C0_SDA", "SPI0_CLK"}));
  struct Case {
    const char* name;
    wxEventType type;
    const char* pin;
    int col;
    int cmd;  // -1: nothing posted
    UserParams params;
  };
  const Case cases[] = {
      {"left on a collision pin: its first route",
       wxEVT_GRID_CELL_LEFT_CLICK,
       "A1",
       0,
       CMD_JUMP_INTO_ROUTE,
       {std::string("UART0_TX")}},
      {"left on any column of a routed pin",
       wxEVT_GRID_CELL_LEFT_CLICK,
       "A2",
       9,
       CMD_JUMP_INTO_ROUTE,
       {std::string("SPI0_CLK")}},
      {"left on a pin without routes", wxEVT_GRID_CELL_LEFT_CLICK, "B10", 2, -1, {}},
      {"right on a routed function", wxEVT_GRID_CELL_RIGHT_CLICK, "A1", 4, CMD_DEL_ROUTE,
       ppr::route_params("A1", "UART0_TX", "uart0", "GRF_A", "a1_sel", 2)},
      {"right on an unrouted function of a routed pin", wxEVT_GRID_CELL_RIGHT_CLICK, "A1", 2, CMD_ADD_ROUTE,
       ppr::route_params("A1", "GPIO0_A1", "gpio0", "GRF_A", "a1_sel", 0)},
      {"right on the last column", wxEVT_GRID_CELL_RIGHT_CLICK, "C5", 15, CMD_ADD_ROUTE,
       ppr::route_params("C5", "SPI1_CSN", "spi1", "GRF_C", "c5_sel", 13)},
      {"right on the pin column", wxEVT_GRID_CELL_RIGHT_CLICK, "A1", 0, -1, {}},
      {"right on the GPIO column", wxEVT_GRID_CELL_RIGHT_CLICK, "A1", 1, -1, {}},
      {"right on an empty function cell", wxEVT_GRID_CELL_RIGHT_CLICK, "A1", 6, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridEvent(c.type, Row(c.pin), c.col);
    const std::vector<UserEvent> posted = Posted();
    if (c.cmd < 0) {
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].cmd, c.cmd);
    EXPECT_EQ(posted[0].source, c.cmd == CMD_JUMP_INTO_ROUTE ? SRC_NONE : SRC_PIN);
    EXPECT_EQ(posted[0].param, c.params);
  }
  // The view itself changes nothing.
  EXPECT_EQ(view->DataSource()->get_route("A1"), (std::vector<std::string>{"UART0_TX", "I2C0_SDA"}));
}

TEST_F(PinPanelTest, JumpPinSelectsAShownPinAndIgnoresAHiddenOne) {
  view->SetDataSource(MakeTable({"SPI0_CLK"}));
  frame->SetSize(wxSize(400, 200));  // only a few rows and columns visible
  FlushEvents();
  grid->Scroll(grid->GetScrollRange(wxHORIZONTAL), grid->GetScrollRange(wxVERTICAL));
  FlushEvents();
  view->JumpPin("C5");
  FlushEvents();
  ASSERT_EQ(grid->GetSelectedRows().size(), 1u);
  EXPECT_EQ(grid->GetSelectedRows()[0], Row("C5"));
  EXPECT_TRUE(grid->IsVisible(Row("C5"), 2, true));

  view->JumpPin("PX1");
  EXPECT_EQ(grid->GetSelectedRows().size(), 1u);
  EXPECT_EQ(grid->GetSelectedRows()[0], Row("PX1"));

  Toggle(view->m_btn_filter_route, true);  // only A2 is shown
  grid->SelectRow(0);
  view->JumpPin("B1");
  EXPECT_EQ(grid->GetSelectedRows().size(), 1u);
  EXPECT_EQ(grid->GetSelectedRows()[0], 0);
  view->JumpPin("NO_SUCH_PIN");
  EXPECT_EQ(grid->GetSelectedRows().size(), 1u);
}

TEST_F(PinPanelTest, AddAndDelRouteRepaintTheRowInPlace) {
  view->SetDataSource(MakeTable({"UART0_TX", "I2C0_SDA"}));
  ppr::PinPanelDS* ds = view->DataSource();
  EXPECT_EQ(Colour("A1", 4), kRed);
  EXPECT_EQ(Colour("A1", 5), kRed);

  // A third route keeps all red.
  ASSERT_TRUE(ds->add_route("A1", "GPIO0_A1"));
  view->AddRoute("A1", "GPIO0_A1");
  for (int col : {2, 4, 5}) EXPECT_EQ(Colour("A1", col), kRed) << col;

  // Two left: the removed one goes back to the default, the others stay red.
  ASSERT_TRUE(ds->del_route("A1", "GPIO0_A1"));
  view->DelRoute("A1", "GPIO0_A1");
  EXPECT_EQ(Colour("A1", 2), DefaultColour());
  EXPECT_EQ(Colour("A1", 4), kRed);
  // One left: it turns green.
  ASSERT_TRUE(ds->del_route("A1", "UART0_TX"));
  view->DelRoute("A1", "UART0_TX");
  EXPECT_EQ(Colour("A1", 4), DefaultColour());
  EXPECT_EQ(Colour("A1", 5), kGreen);
  // A first route on an unrouted pin is green.
  ASSERT_TRUE(ds->add_route("B10", "UART1_RX"));
  view->AddRoute("B10", "UART1_RX");
  EXPECT_EQ(Colour("B10", 4), kGreen);
}

TEST_F(PinPanelTest, InPlaceRepaintsDoNotApplyFiltersUntilTheNextRefill) {
  view->SetDataSource(MakeTable({"SPI0_CLK"}));
  ppr::PinPanelDS* ds = view->DataSource();
  Toggle(view->m_btn_filter_route, true);
  ASSERT_EQ(Pins(), (std::vector<std::string>{"A2"}));

  // Removing the last route of a shown pin leaves the row, uncoloured.
  ASSERT_TRUE(ds->del_route("A2", "SPI0_CLK"));
  view->DelRoute("A2", "SPI0_CLK");
  EXPECT_EQ(Pins(), (std::vector<std::string>{"A2"}));
  EXPECT_EQ(Colour("A2", 3), DefaultColour());

  // A route added to a hidden pin does not make it appear.
  ASSERT_TRUE(ds->add_route("B10", "UART1_RX"));
  view->AddRoute("B10", "UART1_RX");
  EXPECT_EQ(Pins(), (std::vector<std::string>{"A2"}));

  view->Refill();
  EXPECT_EQ(Pins(), (std::vector<std::string>{"B10"}));
  EXPECT_EQ(Colour("B10", 4), kGreen);
}

TEST_F(PinPanelTest, ANewTableResetsTheControls) {
  view->SetDataSource(MakeTable({"UART0_TX", "I2C0_SDA"}));
  Toggle(view->m_btn_filter_route, true);
  Toggle(view->m_btn_filter_collision, true);
  view->m_text_filter->SetValue(wxS("a1"));
  ClickLabel(0);
  ClickLabel(1);
  ASSERT_EQ(Pins(), (std::vector<std::string>{"A1"}));

  view->SetDataSource(MakeTable({"SPI0_CLK"}));
  Posted();
  EXPECT_FALSE(view->m_btn_filter_route->GetValue());
  EXPECT_FALSE(view->m_btn_filter_collision->GetValue());
  EXPECT_TRUE(view->m_text_filter->GetValue().empty());
  EXPECT_EQ(grid->GetColLabelValue(0), wxS("Pin"));
  EXPECT_EQ(grid->GetColLabelValue(1), wxS("GPIO"));
  EXPECT_EQ(Pins().size(), 7u);
  EXPECT_EQ(Colour("A2", 3), kGreen);
  EXPECT_EQ(Colour("A1", 4), DefaultColour());
  // The controls and the new table agree: pressing the route filter now filters.
  Toggle(view->m_btn_filter_route, true);
  EXPECT_EQ(Pins(), (std::vector<std::string>{"A2"}));

  // Closing the project empties the grid and disables the filters.
  view->SetDataSource(nullptr);
  EXPECT_EQ(view->DataSource(), nullptr);
  EXPECT_EQ(grid->GetNumberRows(), 0);
  EXPECT_FALSE(view->m_btn_filter_route->IsEnabled());
  EXPECT_FALSE(view->m_btn_filter_route->GetValue());
  GridEvent(wxEVT_GRID_CELL_LEFT_CLICK, 0, 0);
  EXPECT_TRUE(Posted().empty());
}

// What the grid paints after each in-place repaint, read from the screen: a cell that leaves a route
// must lose its colour at once, not when the row happens to be painted for another reason. The search
// narrows the grid to the pin and the pin C5, as a person narrowing the view would.
TEST_F(PinPanelTest, InPlaceRepaintsShowOnScreen) {
  frame->SetSize(wxSize(1600, 500));  // every function column in view
  view->SetDataSource(MakeTable({}));
  ppr::PinPanelDS* ds = view->DataSource();
  view->m_text_filter->SetValue(wxS("gpio0a1"));
  ASSERT_EQ(Pins(), (std::vector<std::string>{"C5", "A1"}));
  const wxColour plain = PaintedCellColour(grid, Row("A1"), 3);
  ASSERT_NE(plain, kGreen);
  ASSERT_NE(plain, kRed);

  // A1's functions: GPIO0_A1 in column 2, UART0_TX in 4, I2C0_SDA in 5.
  struct Step {
    bool add;
    const char* function;
    std::vector<std::pair<int, wxColour>> coloured;  // every other function cell of the row is plain
  };
  const Step steps[] = {
      {true, "UART0_TX", {{4, kGreen}}},
      {false, "UART0_TX", {}},
      {true, "UART0_TX", {{4, kGreen}}},
      {true, "I2C0_SDA", {{4, kRed}, {5, kRed}}},  // a second route: both collide
      {true, "GPIO0_A1", {{2, kRed}, {4, kRed}, {5, kRed}}},
      {false, "I2C0_SDA", {{2, kRed}, {4, kRed}}},  // two left: still a collision
      {false, "GPIO0_A1", {{4, kGreen}}},           // one of two leaves: the other turns green
      {false, "UART0_TX", {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.add ? "add " : "del ") + s.function);
    if (s.add) {
      ASSERT_TRUE(ds->add_route("A1", s.function));
      view->AddRoute("A1", s.function);
    } else {
      ASSERT_TRUE(ds->del_route("A1", s.function));
      view->DelRoute("A1", s.function);
    }
    FlushEvents();
    for (int col = 2; col < 16; ++col) {
      wxColour want = plain;
      for (const auto& [c, colour] : s.coloured)
        if (c == col) want = colour;
      EXPECT_EQ(PaintedCellColour(grid, Row("A1"), col), want) << "column " << col;
    }
    EXPECT_EQ(PaintedCellColour(grid, Row("C5"), 2), plain);
  }
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "panel/route_panel_ex.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"
#include "property_dlg_expect.h"

#include <wx/uiaction.h>

using dlgtest::Apply;
using dlgtest::Click;
using dlgtest::PickChoice;

namespace {

// Pins: A1 carries UART1_TX and I2C0_SDA, B2 carries I2C0_SCL, PWM0 and PWM2 (two collision pins);
// C3 (PWM1) and A2 (UART1_RX) carry one route each. GPIO1B2 belongs to no power domain.
const char* kChip = R"({
  "chip": "TCHIP",
  "ip": {
    "uart1": {"map": {
      "UART1_TX": ["A1", "GPIO0A1", "O", "0,4,2", "GRF_A", "a1_sel"],
      "UART1_RX": ["A2", "GPIO0A2", "I", "0,4,2", "GRF_A", "a2_sel"]
    }},
    "i2c0": {"map": {
      "I2C0_SDA": ["A1", "GPIO0A1", "I/O", "0,4,3", "GRF_A", "a1_sel"],
      "I2C0_SCL": ["B2", "GPIO1B2", "I/O", "0,4,3", "GRF_B", "b2_sel"]
    }},
    "pwm": {"map": {
      "PWM0": ["B2", "GPIO1B2", "O", "0,4,1", "GRF_B", "b2_sel"],
      "PWM1": ["C3", "GPIO2C3", "O", "0,4,1", "GRF_C", "c3_sel"],
      "PWM2": ["B2", "GPIO1B2", "O", "0,4,5", "GRF_B", "b2_sel"]
    }},
    "gpio": {"map": {
      "GPIO0_A1": ["A1", "GPIO0A1", "I/O", "0,4,0", "GRF_A", "a1_sel"]
    }}
  },
  "power_domain": {"vccio_key": ["vccio1", "vccio2"], "pmuio_key": [],
    "vccio1": {"gpio": ["GPIO0A1", "GPIO0A2"]}, "vccio2": {"gpio": ["GPIO2C3"]}}
})";

// Routes in table order: pull, strength, slew, schmitt, dir, level.
const char* kRoutes = R"({
  "UART1_TX": ["", "level 2", "level 1", "schmitt", "O", "High"],
  "UART1_RX": ["pull-up", "level 3", "", "schmitt", "I", "Low"],
  "I2C0_SDA": ["pull-up", "level 1", "level 0", "no-schmitt", "i/o", "Low"],
  "I2C0_SCL": ["none", "level 1", "level 2", "schmitt", "IO", "High"],
  "PWM0": ["pull-down", "level 6", "level 3", "schmitt", "o", "Low"],
  "PWM1": ["weird", "LEVEL 5", "", "", "O", "high"],
  "PWM2": ["", "", "", "", "", ""],
  "UNKNOWN_SIG": ["none", "", "", "", "I", ""]
})";

std::shared_ptr<ppr::RoutePanelDS> MakeTable(const char* routes_json = kRoutes) {
  const ppr::Json chip = ppr::Json::parse(kChip);
  const ppr::Json routes = ppr::Json::parse(routes_json);
  ppr::JsonMap map;
  for (const auto& [k, v] : routes.items()) map.put(k, v);
  return std::make_shared<ppr::RoutePanelDS>(&map, std::make_shared<ppr::SignalDS>(chip),
                                             std::make_shared<ppr::PowerDS>(chip["power_domain"]));
}

std::vector<std::string> Params(const UserEvent& e) {
  std::vector<std::string> out;
  for (const auto& p : e.param)
    out.push_back(std::holds_alternative<int>(p) ? "#" + std::to_string(std::get<int>(p)) : std::get<std::string>(p));
  return out;
}

std::vector<std::string> RowTexts(wxGrid* g, int row) {
  std::vector<std::string> out;
  for (int c = 0; c < g->GetNumberCols(); ++c) out.push_back(ui::S8(g->GetCellValue(row, c)));
  return out;
}

// An error message box with OK and the given text.
class ExpectErrorBox : public wxExpectModalBase<wxMessageDialog, ExpectErrorBox> {
 public:
  explicit ExpectErrorBox(std::string text) : text_(std::move(text)) {}

 protected:
  int OnInvoked(wxMessageDialog* d) const override {
    EXPECT_EQ(ui::S8(d->GetMessage()), text_);
    EXPECT_TRUE(d->GetMessageDialogStyle() & wxICON_ERROR);
    EXPECT_TRUE(d->GetMessageDialogStyle() & wxOK);
    return wxID_OK;
  }

 private:
  std::string text_;
};

class RoutePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new RecordingFrame();
    view = new RoutePanelEx(frame, "eng", std::filesystem::path(MUXSMITH_SOURCE_DIR) / "icon");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    FlushEvents();
    grid = view->m_grid_route;
  }
  void TearDown() override {
    frame->Destroy();
    FlushEvents();
  }
  void Attach(const char* routes = kRoutes) {
    table = MakeTable(routes);
    view->SetDataSource(table);
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (int r = 0; r < grid->GetNumberRows(); ++r) out.push_back(ui::S8(grid->GetCellValue(r, ROUTE_GRID_COL_TO)));
    return out;
  }
  std::vector<std::string> SelectedRoutes() const {
    wxArrayInt rows = grid->GetSelectedRows();
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (int r : rows) out.push_back(ui::S8(grid->GetCellValue(r, ROUTE_GRID_COL_TO)));
    return out;
  }
  void Select(std::initializer_list<const char*> routes) {
    grid->ClearSelection();
    for (const char* r : routes) grid->SelectRow(view->FindRouteRow(r), true);
  }
  void Press(wxButton* b) { Click(b); }
  void Type(const std::string& text) { view->m_text_filter_route->SetValue(ui::U8(text)); }
  // Commands that reached the main window since the last call.
  std::vector<UserEvent> Posted() {
    FlushEvents();
    std::vector<UserEvent> out;
    out.swap(frame->commands);
    return out;
  }
  void DoubleClick(int row, int col, wxPoint at = wxPoint(20, 20)) {
    wxGridEvent ev(grid->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, grid, row, col, at.x, at.y);
    grid->GetEventHandler()->ProcessEvent(ev);
  }
  void RightClick(int row, int col) {
    wxGridEvent ev(grid->GetId(), wxEVT_GRID_CELL_RIGHT_CLICK, grid, row, col, 30, 30);
    grid->GetEventHandler()->ProcessEvent(ev);
  }

  RecordingFrame* frame = nullptr;
  RoutePanelEx* view = nullptr;
  wxGrid* grid = nullptr;
  std::shared_ptr<ppr::RoutePanelDS> table;
};

}  // namespace

TEST_F(RoutePanelTest, ConstructedEmptyWithLabelsWidthsAndTooltips) {
  EXPECT_EQ(grid->GetNumberRows(), 0);
  ASSERT_EQ(grid->GetNumberCols(), 11);
  const char* labels[] = {"Pad",      "Peripheral", "Function", "GPIO", "PowerDomain", "Pull",
                          "Strength", "Slew",       "Schmitt",  "Dir",  "Level"};
  const std::vector<int> widths{50, 100, 150, 80, 80, 80, 80, 50, 80, 50, 50};
  for (int c = 0; c < 11; ++c) EXPECT_EQ(ui::S8(grid->GetColLabelValue(c)), labels[c]);
  ExpectColumnLabelsFit(grid, widths);  // the designed widths, wider where a label needs it
  EXPECT_FALSE(grid->IsEditable());
  EXPECT_EQ(grid->GetSelectionMode(), wxGrid::wxGridSelectRows);
  EXPECT_EQ(ui::S8(view->m_button_move_up->GetToolTipText()), "Previous Collision");
  EXPECT_TRUE(view->m_button_go_first->GetBitmapLabel().IsOk());
  EXPECT_EQ(ui::S8(view->m_static_collision->GetLabel()), "");
  EXPECT_EQ(ui::S8(view->m_text_filter_route->GetDescriptiveText()), "Search");
  EXPECT_EQ(view->PropertyDialog(), nullptr);

  auto* cn = new RoutePanelEx(frame, "cn", std::filesystem::path(MUXSMITH_SOURCE_DIR) / "icon");
  EXPECT_EQ(ui::S8(cn->m_grid_route->GetColLabelValue(ROUTE_GRID_COL_POWER)), "电源域");
  ExpectColumnLabelsFit(cn->m_grid_route, widths);
  EXPECT_EQ(ui::S8(cn->m_button_del->GetToolTipText()), "删除");
  EXPECT_EQ(ui::S8(cn->m_text_filter_route->GetDescriptiveText()), "搜索");
  cn->SetDataSource(MakeTable());
  EXPECT_EQ(ui::S8(cn->m_static_collision->GetLabel()), "冲突:2");
}

// Each row shows pin, IP, GPIO, power domain and the properties that the stored direction allows;
// the hidden values stay in the table.
TEST_F(RoutePanelTest, RowsFollowTheDirectionRule) {
  Attach();
  using V = std::vector<std::string>;
  const std::vector<V> expected{
      // Pad, Peripheral, Function, GPIO, PowerDomain, Pull, Strength, Slew, Schmitt, Dir, Level
      {"A1", "uart1", "UART1_TX", "GPIO0A1", "vccio1", "", "level 2", "level 1", "", "O", "High"},
      {"A2", "uart1", "UART1_RX", "GPIO0A2", "vccio1", "pull-up", "", "", "schmitt", "I", ""},
      {"A1", "i2c0", "I2C0_SDA", "GPIO0A1", "vccio1", "pull-up", "level 1", "level 0", "no-schmitt", "i/o", "Low"},
      {"B2", "i2c0", "I2C0_SCL", "GPIO1B2", "", "", "", "", "", "IO", ""},
      {"B2", "pwm", "PWM0", "GPIO1B2", "", "pull-down", "level 6", "level 3", "", "o", "Low"},
      {"C3", "pwm", "PWM1", "GPIO2C3", "vccio2", "weird", "LEVEL 5", "", "", "O", "high"},
      {"B2", "pwm", "PWM2", "GPIO1B2", "", "", "", "", "", "", ""},
      {"", "", "UNKNOWN_SIG", "", "", "none", "", "", "", "I", ""},
  };
  ASSERT_EQ(grid->GetNumberRows(), static_cast<int>(expected.size()));
  for (int r = 0; r < grid->GetNumberRows(); ++r) EXPECT_EQ(RowTexts(grid, r), expected[r]) << "row " << r;
  EXPECT_EQ(table->get_property("UART1_RX", "strength"), "level 3");
  EXPECT_EQ(table->get_property("I2C0_SCL", "pull"), "none");
}

// The collision label is left out of the view's first layout (it is empty, and measuring its large font
// would hold the window back) and shown with the first count, laid out in its font. The button row is as
// high either way, so nothing else moves when it appears.
TEST_F(RoutePanelTest, TheFirstCountAppearsInTheLargeFontWithoutMovingTheGrid) {
  frame->SetSize(wxSize(900, 500));
  frame->Layout();
  FlushEvents();
  EXPECT_FALSE(view->m_static_collision->IsShown());
  const wxRect grid_before = grid->GetRect();
  const wxRect button_before = view->m_button_del->GetRect();
  Attach();
  FlushEvents();
  wxStaticText* label = view->m_static_collision;
  const wxSize laid_out = label->GetSize();  // what the layout that follows the count gave it
  EXPECT_TRUE(label->IsShownOnScreen());
  EXPECT_EQ(ui::S8(label->GetLabel()), "Collision:2");
  EXPECT_EQ(label->GetFont().GetPointSize(), 18);
  // Laid out at the size the toolkit itself gives the same text in that font, once it has taken the font
  // into its measuring (a window shown for a while), and well above a line of the default font.
  auto* other = new wxFrame(nullptr, wxID_ANY, wxS("reference"));
  auto* reference =
      new wxStaticText(other, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  reference->SetFont(label->GetFont());
  other->Show();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) FlushEvents();
  reference->SetLabel(label->GetLabel());
  const wxSize expected = reference->GetBestSize();
  other->Destroy();
  EXPECT_EQ(laid_out.y, expected.y);
  EXPECT_GE(laid_out.x, expected.x);
  EXPECT_GT(laid_out.y, view->GetCharHeight() * 3 / 2);
  EXPECT_GT(label->GetPosition().x, view->m_button_move_down->GetRect().GetRight());
  EXPECT_EQ(grid->GetRect(), grid_before);
  EXPECT_EQ(view->m_button_del->GetRect(), button_before);
  // Without a table the label is empty again; the grid stays where it is.
  view->SetDataSource(nullptr);
  FlushEvents();
  EXPECT_EQ(ui::S8(label->GetLabel()), "");
  EXPECT_EQ(grid->GetRect(), grid_before);
}

TEST_F(RoutePanelTest, CollisionLabelCountsPinsInRedOrZeroInBlack) {
  Attach();
  EXPECT_EQ(ui::S8(view->m_static_collision->GetLabel()), "Collision:2");
  EXPECT_EQ(view->m_static_collision->GetForegroundColour(), *wxRED);
  view->SetDataSource(MakeTable("{}"));
  EXPECT_EQ(grid->GetNumberRows(), 0);
  EXPECT_EQ(ui::S8(view->m_static_collision->GetLabel()), "Collision:0");
  EXPECT_EQ(view->m_static_collision->GetForegroundColour(), *wxBLACK);
  // The collision buttons do nothing on a table without collisions.
  Press(view->m_button_move_down);
  EXPECT_FALSE(grid->IsSelection());
}

// Buttons are enabled exactly while a table is attached; the dialog lives from attach to detach; the
// filter box keeps its text over a re-attach while the new table lists every route.
TEST_F(RoutePanelTest, AttachAndDetach) {
  auto enabled = [this] {
    FlushEvents();
    int n = 0;
    for (wxWindow* b : {view->m_button_clear, view->m_button_del, view->m_button_go_first, view->m_button_go_last,
                        view->m_button_move_up, view->m_button_move_down})
      n += b->IsEnabled() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(enabled(), 0);
  Type("zzz");  // typing without a table does nothing
  EXPECT_EQ(grid->GetNumberRows(), 0);
  Attach();
  EXPECT_EQ(enabled(), 6);
  EXPECT_NE(view->PropertyDialog(), nullptr);
  EXPECT_FALSE(view->PropertyDialog()->IsShown());
  EXPECT_EQ(grid->GetNumberRows(), 8);  // the new table has no filter text yet
  EXPECT_EQ(ui::S8(view->m_text_filter_route->GetValue()), "zzz");

  view->SetAssistData(ppr::Json::object({{"GPIO0A1", 1}}), ppr::Json::object(), std::nullopt, ppr::Json::array());
  EXPECT_TRUE(view->AssistData().pull.has_value());
  EXPECT_FALSE(view->AssistData().slew.has_value());

  wxWindowID dlg_id = view->PropertyDialog()->GetId();
  view->SetDataSource();
  view->SetAssistData();
  FlushEvents();
  EXPECT_EQ(enabled(), 0);
  EXPECT_EQ(view->PropertyDialog(), nullptr);
  EXPECT_EQ(wxWindow::FindWindowById(dlg_id), nullptr);  // the dialog is gone
  EXPECT_EQ(grid->GetNumberRows(), 0);
  EXPECT_EQ(ui::S8(view->m_static_collision->GetLabel()), "");
  EXPECT_FALSE(view->AssistData().pull.has_value());
  EXPECT_EQ(view->DataSource(), nullptr);
  DoubleClick(0, 0);  // no table, no dialog: nothing happens (an unexpected dialog would fail)
}

// The filter matches the route name only, ignoring case, refills on every keystroke and hands the
// keyboard focus back to the box 10 ms later.
TEST_F(RoutePanelTest, FilterByRouteNameOnly) {
  Attach();
  Type("sDa");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"I2C0_SDA"}));
  Type("uart1");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"UART1_TX", "UART1_RX"}));
  Type("B2");  // a pad name: the Pad column is not searched
  EXPECT_TRUE(Shown().empty());
  Type("GPIO1");  // nor the GPIO column
  EXPECT_TRUE(Shown().empty());
  Type("pwm");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"PWM0", "PWM1", "PWM2"}));
  EXPECT_EQ(ui::S8(view->m_static_collision->GetLabel()), "Collision:2");  // counts the whole table
  EXPECT_EQ(table->filter_text(), "pwm");

  grid->SetFocus();
  const auto in_filter = [&] {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == view->m_text_filter_route || focus->GetParent() == view->m_text_filter_route);
  };
  ASSERT_TRUE(PumpUntil(in_filter, 2000)) << "the filter text did not get the focus back";
  EXPECT_EQ(view->m_text_filter_route->GetInsertionPoint(), view->m_text_filter_route->GetLastPosition());
  Type("");
  EXPECT_EQ(grid->GetNumberRows(), 8);
}

// Navigation between collision pins A1 (UART1_TX, I2C0_SDA) and B2 (I2C0_SCL, PWM0, PWM2).
TEST_F(RoutePanelTest, CollisionNavigation) {
  Attach();
  const std::vector<std::string> a1{"UART1_TX", "I2C0_SDA"};
  const std::vector<std::string> b2{"I2C0_SCL", "PWM0", "PWM2"};
  struct Case {
    std::vector<const char*> selected;
    wxBitmapButton* RoutePanelEx::*button;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{}, &RoutePanelEx::m_button_move_down, a1},  // nothing selected: first pin
      {{}, &RoutePanelEx::m_button_move_up, a1},    // also for previous
      {{}, &RoutePanelEx::m_button_go_last, b2},
      {{"PWM2"}, &RoutePanelEx::m_button_go_first, a1},
      {{"UART1_TX"}, &RoutePanelEx::m_button_move_down, b2},  // next
      {{"PWM0"}, &RoutePanelEx::m_button_move_down, a1},      // from the last pin wraps to the first
      {{"I2C0_SDA"}, &RoutePanelEx::m_button_move_up, b2},    // from the first pin wraps to the last
      {{"PWM0"}, &RoutePanelEx::m_button_move_up, a1},
      {{"PWM1"}, &RoutePanelEx::m_button_move_up, a1},  // a pin of its own: the first pin
      {{"UART1_RX"}, &RoutePanelEx::m_button_move_down, a1},
      {{"UNKNOWN_SIG"}, &RoutePanelEx::m_button_move_down, a1},
      {{"PWM1", "PWM2"}, &RoutePanelEx::m_button_move_down, a1},  // the topmost selected row counts
  };
  for (const Case& c : cases) {
    grid->ClearSelection();
    for (const char* r : c.selected) grid->SelectRow(view->FindRouteRow(r), true);
    Press(view->*c.button);
    std::vector<std::string> got = SelectedRoutes();
    std::vector<std::string> want = c.expected;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "case starting at " << (c.selected.empty() ? "nothing" : c.selected[0]);
  }
}

TEST_F(RoutePanelTest, SingleCollisionPinReselectsTheSameRows) {
  Attach(R"({"PWM0": ["", "", "", "", "O", ""], "UART1_TX": ["", "", "", "", "O", ""],
             "I2C0_SCL": ["", "", "", "", "O", ""]})");
  for (wxBitmapButton* b : {view->m_button_move_down, view->m_button_move_up, view->m_button_move_down}) {
    Press(b);
    EXPECT_EQ(SelectedRoutes(), (std::vector<std::string>{"PWM0", "I2C0_SCL"}));
  }
}

// With any text in the filter box, even a blank, every collision button shows the error box and leaves
// the selection alone.
TEST_F(RoutePanelTest, CollisionButtonsRefuseWhileFiltering) {
  Attach();
  for (const char* filter : {" ", "_"}) {  // a blank hides every row; "_" hides none
    Type(filter);
    grid->ClearSelection();
    if (grid->GetNumberRows() > 0) Select({"UART1_RX"});
    const std::vector<std::string> before = SelectedRoutes();
    for (wxBitmapButton* b :
         {view->m_button_go_first, view->m_button_go_last, view->m_button_move_up, view->m_button_move_down}) {
      wxTEST_DIALOG(Press(b), ExpectErrorBox("Please clear text of search firstly"));
      EXPECT_EQ(SelectedRoutes(), before) << "filter '" << filter << "'";
    }
  }
}

// Delete posts the selected rows bottom-up; Clear posts the shown rows top-down; nothing changes in the
// grid until the main window answers. A route unknown to the catalogue is posted by name alone.
TEST_F(RoutePanelTest, DeleteAndClearPostInOrder) {
  Attach();
  Press(view->m_button_del);
  EXPECT_TRUE(Posted().empty());  // nothing selected

  grid->SelectRow(2, true);
  grid->SelectRow(5, true);
  Press(view->m_button_del);
  auto cmds = Posted();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].cmd, CMD_DEL_ROUTE);
  EXPECT_EQ(cmds[0].source, SRC_ROUTE);
  EXPECT_EQ(Params(cmds[0]), (std::vector<std::string>{"C3", "PWM1", "pwm", "GRF_C", "c3_sel", "#1"}));
  EXPECT_EQ(Params(cmds[1]), (std::vector<std::string>{"A1", "I2C0_SDA", "i2c0", "GRF_A", "a1_sel", "#3"}));
  EXPECT_EQ(grid->GetNumberRows(), 8);

  Select({"UNKNOWN_SIG"});
  Press(view->m_button_del);
  cmds = Posted();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(Params(cmds[0]), (std::vector<std::string>{"", "UNKNOWN_SIG", "", "", "", "#0"}));

  Press(view->m_button_clear);
  cmds = Posted();
  ASSERT_EQ(cmds.size(), 8u);
  for (std::size_t i = 0; i < cmds.size(); ++i) {
    EXPECT_EQ(cmds[i].cmd, CMD_DEL_ROUTE);
    EXPECT_EQ(ppr::param_str(cmds[i].param, 1), Shown()[i]);
  }

  Type("uart");
  Press(view->m_button_clear);
  cmds = Posted();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(Params(cmds[0]), (std::vector<std::string>{"A1", "UART1_TX", "uart1", "GRF_A", "a1_sel", "#2"}));
  EXPECT_EQ(ppr::param_str(cmds[1].param, 1), "UART1_RX");
}

TEST_F(RoutePanelTest, AddDelChangeAndJumpRoute) {
  Attach();
  Type("uart");
  // AddRoute puts the row at the top whatever the filter; the next keystroke hides it again.
  table->set_property(std::string("GPIO0_A1"),
                      ppr::RouteProps{{}, std::string("level 4"), {}, {}, std::string(""), {}});
  view->AddRoute("GPIO0_A1");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"GPIO0_A1", "UART1_TX", "UART1_RX"}));
  EXPECT_EQ(RowTexts(grid, 0),
            (std::vector<std::string>{"A1", "gpio", "GPIO0_A1", "GPIO0A1", "vccio1", "", "", "", "", "", ""}));
  EXPECT_EQ(ui::S8(view->m_static_collision->GetLabel()), "Collision:2");
  Type("uart1");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"UART1_TX", "UART1_RX"}));

  // DelRoute of a hidden route changes no row but refreshes the label.
  table->del_property("PWM0");
  table->del_property("PWM2");
  view->DelRoute("PWM0");
  EXPECT_EQ(grid->GetNumberRows(), 2);
  EXPECT_EQ(ui::S8(view->m_static_collision->GetLabel()), "Collision:1");
  table->del_property("UART1_RX");
  view->DelRoute("UART1_RX");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"UART1_TX"}));

  // ChangeRoute rewrites the route's row from the table under the direction rule: the new direction hides
  // the output's properties and shows the Schmitt value stored while it was hidden.
  table->set_property(std::string("UART1_TX"), ppr::RouteProps{{}, {}, {}, {}, std::string("I"), {}});
  view->ChangeRoute(CH_DIR, "UART1_TX");
  const std::vector<std::string> as_input{"A1", "uart1", "UART1_TX", "GPIO0A1", "vccio1", "",
                                          "",   "",      "schmitt",  "I",       ""};
  EXPECT_EQ(RowTexts(grid, 0), as_input);
  view->ChangeRoute(CH_SCHMITT, "UART1_TX");
  EXPECT_EQ(RowTexts(grid, 0), as_input);
  // A kind that names no property writes nothing, not even the direction.
  table->set_property(std::string("UART1_TX"), ppr::RouteProps{{}, {}, {}, {}, std::string("O"), {}});
  const std::vector<std::string> shown = RowTexts(grid, 0);
  view->ChangeRoute(CH_ROUTE, "UART1_TX");
  view->ChangeRoute(42, "UART1_TX");
  EXPECT_EQ(RowTexts(grid, 0), shown);
  view->ChangeRoute(CH_PULL, "I2C0_SDA");  // hidden by the filter: nothing
  EXPECT_EQ(grid->GetNumberRows(), 1);

  // JumpRoute selects the one row, or clears the selection when the route has no row.
  Type("");
  grid->SelectRow(0);
  view->JumpRoute("PWM1");
  EXPECT_EQ(SelectedRoutes(), (std::vector<std::string>{"PWM1"}));
  view->JumpRoute("NOT_THERE");
  EXPECT_FALSE(grid->IsSelection());
}

// The context menu opens only on a selected row; its items post the two jump commands for that row.
TEST_F(RoutePanelTest, ContextMenuOnlyOnSelectedRows) {
  Attach();
  Select({"I2C0_SDA", "PWM1"});
  RightClick(view->FindRouteRow("UART1_RX"), ROUTE_GRID_COL_PIN);
  EXPECT_EQ(view->PopupRow(), -1);

  // Opens the menu on `route` and, while it is open, picks its `item`-th entry with the keyboard.
  auto pick = [this](const char* route, int item) {
    int opened = 0;
    auto on_open = [&opened](wxMenuEvent& e) {
      ++opened;
      e.Skip();
    };
    view->Bind(wxEVT_MENU_OPEN, on_open);
    wxTimer keys;
    ArmMenuPick(keys, item, 200);
    RightClick(view->FindRouteRow(route), ROUTE_GRID_COL_SLEW);
    view->Unbind(wxEVT_MENU_OPEN, on_open);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(view->PopupRow(), view->FindRouteRow(route));
  };
  pick("PWM1", 0);
  auto cmds = Posted();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].cmd, CMD_JUMP_INTO_PIN);
  EXPECT_EQ(Params(cmds[0]), (std::vector<std::string>{"C3"}));

  pick("I2C0_SDA", 1);
  cmds = Posted();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].cmd, CMD_JUMP_INTO_IP);
  EXPECT_EQ(Params(cmds[0]), (std::vector<std::string>{"i2c0", "I2C0_SDA"}));
}

namespace {

struct Change {
  int kind;
  std::string new_text, old_text;
};

bool operator==(const Change& a, const Change& b) {
  return a.kind == b.kind && a.new_text == b.new_text && a.old_text == b.old_text;
}
std::ostream& operator<<(std::ostream& os, const Change& c) {
  return os << "{" << c.kind << ", '" << c.new_text << "', '" << c.old_text << "'}";
}

}  // namespace

class RouteEditTest : public RoutePanelTest {
 protected:
  // Double-clicks the route's row with `act` playing the user in the dialog; answers the property
  // commands posted, checking that each names the route and its catalogue pin.
  std::vector<Change> Edit(const std::string& route, std::function<void(PropertyDlgEx*)> act) {
    const int row = view->FindRouteRow(route);
    EXPECT_GE(row, 0) << route;
    wxTEST_DIALOG(DoubleClick(row, ROUTE_GRID_COL_PULL), wxExpectModal<PropertyDlgEx>(std::move(act)));
    std::vector<Change> out;
    for (const UserEvent& e : Posted()) {
      EXPECT_EQ(e.cmd, CMD_CHANGE_ROUTE_PROP);
      EXPECT_EQ(e.source, SRC_ROUTE);
      EXPECT_EQ(ppr::param_str(e.param, 0), table->get_fun_pin(route).value_or(""));
      EXPECT_EQ(ppr::param_str(e.param, 1), route);
      out.push_back({ppr::param_int(e.param, 2), ppr::param_str(e.param, 3), ppr::param_str(e.param, 4)});
    }
    return out;
  }
  std::string CellOf(const std::string& route, int col) {
    return ui::S8(grid->GetCellValue(view->FindRouteRow(route), col));
  }
};

// Applying untouched posts nothing when the shown texts are the vocabulary's own; otherwise each text
// that is not an entry becomes the matching entry or, when none matches, the empty text.
TEST_F(RouteEditTest, ApplyUntouched) {
  Attach();
  struct Case {
    const char* route;
    std::vector<Change> expected;
  };
  const Case cases[] = {
      {"UART1_TX", {}},
      {"UART1_RX", {}},
      {"PWM2", {}},
      {"I2C0_SDA", {{CH_DIR, "I/O", "i/o"}}},
      {"PWM0", {{CH_DIR, "O", "o"}}},
      {"PWM1", {{CH_PULL, "", "weird"}, {CH_STRENGTH, "level 5", "LEVEL 5"}, {CH_LEVEL, "High", "high"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    const std::vector<std::string> before = RowTexts(grid, view->FindRouteRow(c.route));
    EXPECT_EQ(Edit(c.route, Apply), c.expected);
    if (c.expected.empty()) {
      EXPECT_EQ(RowTexts(grid, view->FindRouteRow(c.route)), before);
    }
  }
  EXPECT_EQ(CellOf("PWM1", ROUTE_GRID_COL_STRENGTH), "level 5");
  EXPECT_EQ(CellOf("PWM1", ROUTE_GRID_COL_PULL), "");
}

// An input route made an output with a drive strength: two commands, direction first; the old strength
// is the one the table keeps behind the hidden cell. The cells are written at once and the Schmitt cell
// keeps its text until the next refill.
TEST_F(RouteEditTest, DirectionAndStrengthInThatOrder) {
  Attach();
  const auto changes = Edit("UART1_RX", [](PropertyDlgEx* d) {
    EXPECT_EQ(d->m_choice_drive->GetSelection(), wxNOT_FOUND);  // the stored "level 3" is hidden
    PickChoice(d->m_choice_dir, ppr::DIR_O);
    PickChoice(d->m_choice_drive, 5);  // "level 4"
    Apply(d);
  });
  EXPECT_EQ(changes, (std::vector<Change>{{CH_DIR, "O", "I"}, {CH_STRENGTH, "level 4", "level 3"}}));
  EXPECT_EQ(CellOf("UART1_RX", ROUTE_GRID_COL_DIR), "O");
  EXPECT_EQ(CellOf("UART1_RX", ROUTE_GRID_COL_STRENGTH), "level 4");
  EXPECT_EQ(CellOf("UART1_RX", ROUTE_GRID_COL_SCHMITT), "schmitt");
  EXPECT_EQ(table->get_property("UART1_RX", "dir"), "I");  // the table waits for the main window
}

// A strength stored for an input route is hidden, so an Apply that leaves it unset posts nothing for it;
// once the route is an output and the grid refills, the stored strength shows again.
TEST_F(RouteEditTest, HiddenStoredStrengthSurvives) {
  Attach();
  const auto changes = Edit("UART1_RX", [](PropertyDlgEx* d) {
    PickChoice(d->m_choice_dir, ppr::DIR_O);
    Apply(d);
  });
  ASSERT_EQ(changes, (std::vector<Change>{{CH_DIR, "O", "I"}}));
  table->set_property(std::string("UART1_RX"), ppr::RouteProps{{}, {}, {}, {}, std::string("O"), {}});
  EXPECT_EQ(CellOf("UART1_RX", ROUTE_GRID_COL_STRENGTH), "");
  Type("rx");
  EXPECT_EQ(CellOf("UART1_RX", ROUTE_GRID_COL_STRENGTH), "level 3");
  EXPECT_EQ(CellOf("UART1_RX", ROUTE_GRID_COL_SCHMITT), "");
}

// Picking the very text that the table keeps behind a hidden cell shows it again but records no change.
TEST_F(RouteEditTest, PickingTheHiddenStoredTextPostsNoChangeForIt) {
  Attach();
  const auto changes = Edit("UART1_RX", [](PropertyDlgEx* d) {
    PickChoice(d->m_choice_dir, ppr::DIR_O);
    PickChoice(d->m_choice_drive, 4);  // "level 3", the stored strength
    Apply(d);
  });
  EXPECT_EQ(changes, (std::vector<Change>{{CH_DIR, "O", "I"}}));
  EXPECT_EQ(CellOf("UART1_RX", ROUTE_GRID_COL_STRENGTH), "level 3");
}

TEST_F(RouteEditTest, EverythingChangedPostsSixCommandsInOrder) {
  Attach();
  const auto changes = Edit("UART1_TX", [](PropertyDlgEx* d) {
    Click(d->m_button_clear);
    PickChoice(d->m_choice_dir, ppr::DIR_I_O);  // fills back level, slew, drive, schmitt(hidden: empty)
    PickChoice(d->m_choice_pull, 2);
    PickChoice(d->m_choice_drive, 0);
    PickChoice(d->m_choice_slew, 3);
    PickChoice(d->m_choice_schmitt, 1);
    PickChoice(d->m_choice_output_data, 0);
    Apply(d);
  });
  EXPECT_EQ(changes, (std::vector<Change>{{CH_DIR, "I/O", "O"},
                                          {CH_PULL, "pull-down", ""},
                                          {CH_STRENGTH, "disable", "level 2"},
                                          {CH_SLEW, "level 3", "level 1"},
                                          {CH_SCHMITT, "no-schmitt", "schmitt"},  // stored, hidden
                                          {CH_LEVEL, "Low", "High"}}));
  EXPECT_EQ(RowTexts(grid, view->FindRouteRow("UART1_TX")),
            (std::vector<std::string>{"A1", "uart1", "UART1_TX", "GPIO0A1", "vccio1", "pull-down", "disable", "level 3",
                                      "no-schmitt", "I/O", "Low"}));
}

// Closing by the title bar changes nothing; the dialog is titled with the route. (Where it opens is
// tested with a real double-click below.)
TEST_F(RouteEditTest, CloseChangesNothingAndDialogIsTitledWithTheRoute) {
  Attach();
  const std::vector<std::string> before = RowTexts(grid, view->FindRouteRow("PWM1"));
  const int row = view->FindRouteRow("PWM1");
  wxTEST_DIALOG(DoubleClick(row, ROUTE_GRID_COL_DIR), wxExpectModal<PropertyDlgEx>([&](PropertyDlgEx* d) {
                  EXPECT_EQ(ui::S8(d->GetTitle()), "PWM1 Property");
                  Click(d->m_button_clear);
                  dlgtest::CloseByTitleBar(d);
                }));
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(RowTexts(grid, row), before);
}

// The export writes the whole table's text (whatever the filter) with LF line ends, replacing any old
// content, and answers false, writing nothing, when there is nothing to write or the write fails.
TEST_F(RoutePanelTest, ExportRouteDts) {
  TempDir dir;
  const std::filesystem::path out = std::filesystem::path(dir.path()) / "TCHIP-pinctrl.dtsi";
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  EXPECT_FALSE(view->ExportRouteDts("TCHIP", out));  // no table
  EXPECT_FALSE(std::filesystem::exists(out));

  Attach();
  { std::ofstream(out) << "old content that is longer than nothing\r\n"; }
  Type("uart");  // the export still covers every route
  ASSERT_TRUE(view->ExportRouteDts("TCHIP", out));
  const std::string text = read(out);
  EXPECT_EQ(text, table->get_dts_string("TCHIP"));
  EXPECT_NE(text.find("PWM1"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);

  const std::filesystem::path out2 = std::filesystem::path(dir.path()) / "b.dtsi";
  Type("no route has this");
  EXPECT_FALSE(view->ExportRouteDts("TCHIP", out2));  // the grid shows no rows
  EXPECT_FALSE(std::filesystem::exists(out2));

  Type("");
  const std::filesystem::path bad = out / "c.dtsi";  // the parent is a file: the write fails
  EXPECT_FALSE(view->ExportRouteDts("TCHIP", bad));

  table->clear();  // the grid still shows rows until the main window catches up; the text is empty
  ASSERT_GT(grid->GetNumberRows(), 0);
  EXPECT_FALSE(view->ExportRouteDts("TCHIP", out2));
  EXPECT_FALSE(std::filesystem::exists(out2));
  EXPECT_EQ(read(out), text);
}

namespace {

bool Near(const wxPoint& a, const wxPoint& b) { return std::abs(a.x - b.x) <= 3 && std::abs(a.y - b.y) <= 3; }

}  // namespace

// A real double-click opens the property dialog with its corner at the pointer, and a real right-click
// on a selected row opens the context menu there, on a row near the top and one further down.
TEST_F(RoutePanelTest, DialogAndMenuOpenWhereTheRealClickWas) {
  Attach();
  wxUIActionSimulator sim;
  struct Case {
    const char* route;
    int col;
  };
  const Case cases[] = {{"UART1_TX", ROUTE_GRID_COL_PIN}, {"PWM1", ROUTE_GRID_COL_DIR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    const int row = view->FindRouteRow(c.route);
    const wxPoint at = CellOnScreen(grid, row, c.col);
    sim.MouseMove(at);
    FlushEvents();
    wxMilliSleep(600);  // not a double-click with the case before

    wxPoint dialog_at = wxDefaultPosition;
    auto double_click = [&] {
      sim.MouseDblClick();
      PumpUntil([&] { return dialog_at != wxDefaultPosition; });
    };
    wxTEST_DIALOG(double_click(),
                  wxExpectModal<PropertyDlgEx>([&](PropertyDlgEx* d) { dialog_at = d->GetPosition(); }));
    EXPECT_TRUE(Near(dialog_at, at)) << "dialog at " << dialog_at.x << "," << dialog_at.y << ", click at " << at.x
                                     << "," << at.y;
    Posted();

    // The double-click selected the row; the menu is closed again with Escape once it is open.
    ASSERT_EQ(SelectedRoutes(), (std::vector<std::string>{c.route}));
    wxMilliSleep(600);
    wxTimer escape;
    escape.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
    escape.StartOnce(300);
    const int before = view->PopupRow();
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return !escape.IsRunning() && view->PopupRow() == row; }));
    EXPECT_NE(before, row);
    EXPECT_TRUE(Near(view->PopupPoint(), at))
        << "menu at " << view->PopupPoint().x << "," << view->PopupPoint().y << ", click at " << at.x << "," << at.y;
    EXPECT_TRUE(Posted().empty());
  }
}

namespace {

// The function view with the main window's part played: every delete command that the view posts is
// applied to the table and the view is told, as the main window does.
class RouteDeleteTest : public RoutePanelTest {
 protected:
  std::vector<std::string> ApplyDeletes() {
    std::vector<std::string> deleted;
    for (const UserEvent& e : Posted()) {
      EXPECT_EQ(e.cmd, CMD_DEL_ROUTE);
      deleted.push_back(ppr::param_str(e.param, 1));
      table->del_property(ppr::param_str(e.param, 1));
      view->DelRoute(ppr::param_str(e.param, 1));
    }
    return deleted;
  }
  // Selects rows first..last as a person does: a click on the first, a shift-click on the last.
  void SelectByClicks(int first, int last) {
    wxUIActionSimulator sim;
    wxMilliSleep(600);  // no double-click with an earlier click
    sim.MouseMove(CellOnScreen(grid, first, ROUTE_GRID_COL_IP));
    sim.MouseClick();
    if (last != first) {
      sim.MouseMove(CellOnScreen(grid, last, ROUTE_GRID_COL_IP));
      sim.KeyDown(WXK_SHIFT);
      sim.MouseClick();
      sim.KeyUp(WXK_SHIFT);
    }
    PumpUntil([&] { return static_cast<int>(grid->GetSelectedRows().size()) == last - first + 1; });
  }
  std::vector<std::string> RoutesOfRows(int first, int last) const {
    std::vector<std::string> out;
    for (int r = first; r <= last; ++r) out.push_back(ui::S8(grid->GetCellValue(r, ROUTE_GRID_COL_TO)));
    return out;
  }
};

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// Delete removes exactly the selected block, wherever it lies; nothing stays selected afterwards, so a
// second Delete removes nothing.
TEST_F(RouteDeleteTest, DeleteRemovesTheSelectedBlockAndNothingElse) {
  struct Case {
    const char* what;
    int first, last;
  };
  const Case cases[] = {
      {"top", 0, 1}, {"middle", 2, 4}, {"bottom", 5, 7}, {"last row", 7, 7}, {"everything", 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Attach();
    ASSERT_EQ(grid->GetNumberRows(), 8);
    const std::vector<std::string> chosen = RoutesOfRows(c.first, c.last);
    SelectByClicks(c.first, c.last);
    ASSERT_EQ(SelectedRoutes(), chosen);

    Press(view->m_button_del);
    EXPECT_EQ(Sorted(ApplyDeletes()), Sorted(chosen));
    EXPECT_EQ(grid->GetNumberRows(), 8 - static_cast<int>(chosen.size()));
    EXPECT_FALSE(grid->IsSelection());
    EXPECT_TRUE(grid->GetSelectedRows().empty());

    const std::vector<std::string> left = Shown();
    Press(view->m_button_del);
    EXPECT_TRUE(ApplyDeletes().empty());
    EXPECT_EQ(Shown(), left);
  }
}

// Rows that come and go through the main window (another view, undo) leave the selection on the routes
// that were selected, never on a neighbour that moved into a deleted row's place.
TEST_F(RouteDeleteTest, SelectionFollowsItsRoutesWhenRowsComeAndGo) {
  Attach();
  SelectByClicks(4, 6);  // PWM0, PWM1, PWM2
  ASSERT_EQ(SelectedRoutes(), (std::vector<std::string>{"PWM0", "PWM1", "PWM2"}));

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> selected;
  };
  const Step steps[] = {
      {"the bottom row of the block goes",
       [&] {
         table->del_property("PWM2");
         view->DelRoute("PWM2");
       },
       {"PWM0", "PWM1"}},
      {"a row above the block goes",
       [&] {
         table->del_property("UART1_TX");
         view->DelRoute("UART1_TX");
       },
       {"PWM0", "PWM1"}},
      {"a row is added at the top",
       [&] {
         table->set_property(std::string("GPIO0_A1"), ppr::RouteProps{});
         view->AddRoute("GPIO0_A1");
       },
       {"PWM0", "PWM1"}},
      {"the top row of the block goes",
       [&] {
         table->del_property("PWM0");
         view->DelRoute("PWM0");
       },
       {"PWM1"}},
      {"the last selected row goes",
       [&] {
         table->del_property("PWM1");
         view->DelRoute("PWM1");
       },
       {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    FlushEvents();
    EXPECT_EQ(SelectedRoutes(), s.selected);
    Press(view->m_button_del);
    const std::vector<UserEvent> posted = Posted();
    std::vector<std::string> named;
    for (const UserEvent& e : posted) named.push_back(ppr::param_str(e.param, 1));
    EXPECT_EQ(Sorted(named), Sorted(s.selected));
  }
}

// A refill (typing in the filter box) starts without a selection, even when the selected rows lay past
// the new end of the grid; events naming a row past the end do nothing.
TEST_F(RouteDeleteTest, RefillsAndRowsPastTheEnd) {
  Attach();
  SelectByClicks(6, 7);
  Type("uart");
  ASSERT_EQ(grid->GetNumberRows(), 2);
  EXPECT_FALSE(grid->IsSelection());
  Press(view->m_button_del);
  EXPECT_TRUE(Posted().empty());

  RightClick(5, ROUTE_GRID_COL_PIN);
  EXPECT_EQ(view->PopupRow(), -1);
  DoubleClick(5, ROUTE_GRID_COL_PIN);  // no dialog: an unexpected one would fail the test
  EXPECT_TRUE(Posted().empty());
}

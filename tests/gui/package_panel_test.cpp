// The package view in a real frame beside the pin view that owns the pin table: ball colours read back
// from the painted pixels as routes come and go, real clicks at several zooms, the commands that clicks
// and the context menu post, the rings that mirror the pin view's filters, tooltips, the SVG export.
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "gui_test_util.h"
#include "panel/package_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/view_colours.h"
#include "ppr/store/file_util.h"
#include "ppr/model/json_types.h"
#include "ppr/layout/package_layout.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/signal_catalogue.h"

namespace {

// Rows A..C, columns 1..4; B2 and the other missing cells are empty places of the package.
const char* const kChip = R"({
  "chip": "TPKG",
  "pin": {
    "A1": {"name": "GPIO0_A1/UART0_TX/I2C0_SDA", "type": 0},
    "A2": {"name": "GPIO0_A2/SPI0_CLK", "type": 4},
    "A4": {"name": "VSS", "type": 2},
    "B1": {"name": "GPIO0_B1/PWM0", "type": 0},
    "B3": {"name": "VDD_IO", "type": 1},
    "C2": {"name": "GPIO0_C2", "type": 0},
    "C4": {"name": "GPIO0_C4/UART1_RX", "type": 0}
  },
  "ip": {
    "gpio0": {"map": {
      "GPIO0_A1": ["A1", "GPIO0A1", "I/O", "0,4,0", "GRF_A", "a1_sel"],
      "GPIO0_A2": ["A2", "GPIO0A2", "I/O", "4,4,0", "GRF_A", "a2_sel"],
      "GPIO0_B1": ["B1", "GPIO0B1", "I/O", "0,4,0", "GRF_B", "b1_sel"],
      "GPIO0_C2": ["C2", "GPIO0C2", "I/O", "0,4,0", "GRF_C", "c2_sel"],
      "GPIO0_C4": ["C4", "GPIO0C4", "I/O", "0,4,0", "GRF_C", "c4_sel"]
    }, "signal": ["GPIO0_A1"], "mode": []},
    "uart0": {"map": {"UART0_TX": ["A1", "GPIO0A1", "O", "0,4,2", "GRF_A", "a1_sel"]}, "signal": ["UART0_TX"], "mode": []},
    "i2c0": {"map": {"I2C0_SDA": ["A1", "GPIO0A1", "I/O", "0,4,3", "GRF_A", "a1_sel"]}, "signal": ["I2C0_SDA"], "mode": []},
    "spi0": {"map": {"SPI0_CLK": ["A2", "GPIO0A2", "O", "4,4,1", "GRF_A", "a2_sel"]}, "signal": ["SPI0_CLK"], "mode": []},
    "pwm0": {"map": {"PWM0": ["B1", "GPIO0B1", "O", "0,4,1", "GRF_B", "b1_sel"]}, "signal": ["PWM0"], "mode": []},
    "uart1": {"map": {"UART1_RX": ["C4", "GPIO0C4", "I", "0,4,2", "GRF_C", "c4_sel"]}, "signal": ["UART1_RX"], "mode": []}
  },
  "power_domain": {
    "vccio_key": ["vccio1"],
    "pmuio_key": ["pmuio1"],
    "vccio1": {"gpio": ["GPIO0A1", "GPIO0A2", "GPIO0C4"], "default": "1.8V/3.3V", "nets": []},
    "pmuio1": {"gpio": ["GPIO0B1"], "default": "1.8V", "nets": []}
  }
})";

// The rings the view draws around the balls that the pin view's filters show and around the selection.
const wxColour kFilterRing(255, 170, 0);
const wxColour kSelectionRing(0, 0, 200);

class PackageView : public PackagePanelEx {
 public:
  using PackagePanel::m_btn_by_domain;
  using PackagePanel::m_btn_export;
  using PackagePanel::m_btn_fit;
  using PackagePanel::m_canvas;
  using PackagePanel::m_panel_legend;
  using PackagePanelEx::PackagePanelEx;
};

class PinView : public PinPanelEx {
 public:
  using PinPanel::m_btn_filter_route;
  using PinPanel::m_text_filter;
  using PinPanelEx::PinPanelEx;
};

class PackagePanelTest : public ::testing::Test {
 protected:
  void SetUp() override { Open("eng", {}); }
  void TearDown() override {
    frame->Destroy();
    FlushEvents();
  }

  // The pin view and the package view side by side, both fed from one pin table as the main window
  // feeds them; the pin view's filter notice is passed on as the main window passes it.
  void Open(const std::string& language, std::initializer_list<const char*> routes) {
    frame = new RecordingFrame();
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    pin_view = new PinView(frame, language, std::filesystem::path(MUXSMITH_SOURCE_DIR) / "icon");
    view = new PackageView(frame, language);
    sizer->Add(pin_view, 1, wxEXPAND);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Bind(EVT_PIN_FILTER_CHANGED, [this](wxCommandEvent&) { view->MirrorFilter(); });
    frame->Show();
    FlushEvents();

    ppr::JsonMap map;
    for (const char* r : routes) map.put(r, ppr::Json::array({"", "", "", "", "", ""}));
    auto signals = std::make_shared<ppr::SignalDS>(chip);
    pin_view->SetDataSource(std::make_unique<ppr::PinPanelDS>(chip, map, signals));
    PackagePanelEx::Source source;
    source.chip = &chip;
    source.pins = pin_view->DataSource();
    source.power = std::make_shared<ppr::PowerDS>(chip["power_domain"]);
    source.voltage = [](const std::string& domain) { return domain == "vccio1" ? std::string("3.3V") : std::string(); };
    source.project = "board";
    source.chip_name = "TPKG";
    view->SetDataSource(source);
    FlushEvents();
    canvas = view->m_canvas;
    // Button releases that reached the view, counted before the view handles them (the view's own
    // handlers run right after, in the same dispatch): a test waits for its click to arrive.
    canvas->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
      ++left_ups;
      e.Skip();
    });
    canvas->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
      ++right_ups;
      e.Skip();
    });
  }

  ppr::PinPanelDS& Pins() { return *pin_view->DataSource(); }

  wxPoint Centre(const std::string& pin) const {
    const auto p = view->BallPoint(pin);
    EXPECT_TRUE(p) << pin;
    return p.value_or(wxPoint());
  }
  wxColour Painted(const std::string& pin) { return PaintedColour(canvas, Centre(pin)); }
  // The pixel `gap` pixels right of the ball's edge.
  wxColour PaintedBeside(const std::string& pin, double gap) {
    const wxPoint c = Centre(pin);
    return PaintedColour(canvas, c + wxPoint(static_cast<int>(std::lround(view->BallRadiusPx() + gap)), 0));
  }

  std::vector<UserEvent> Posted() {
    FlushEvents();
    std::vector<UserEvent> out = frame->commands;
    frame->commands.clear();
    return out;
  }

  // Plays the main window: applies a route command to the pin table, then tells the two views.
  void Apply(const UserEvent& e) {
    const std::string pin = ppr::param_str(e.param, 0), route = ppr::param_str(e.param, 1);
    if (e.cmd == CMD_ADD_ROUTE) {
      Pins().add_route(pin, route);
      pin_view->AddRoute(pin, route);
      view->AddRoute(pin, route);
    } else if (e.cmd == CMD_DEL_ROUTE) {
      Pins().del_route(pin, route);
      pin_view->DelRoute(pin, route);
      view->DelRoute(pin, route);
    }
  }
  // Undo of an applied add or delete: its inverse, as the undo of the main window posts it.
  void Undo(const UserEvent& e) {
    UserEvent inverse(e.cmd == CMD_ADD_ROUTE ? CMD_DEL_ROUTE : CMD_ADD_ROUTE, SRC_UNDO, e.param);
    Apply(inverse);
  }

  // Opens the ball's context menu with a real right click and picks its item-th entry with the keyboard.
  UserEvent PickFromMenu(const std::string& pin, int item) {
    wxUIActionSimulator sim;
    sim.MouseMove(canvas->ClientToScreen(Centre(pin)));
    FlushEvents();
    wxTimer keys;
    ArmMenuPick(keys, item);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(PumpUntil([&] { return !keys.IsRunning() && !frame->commands.empty(); }));
    EXPECT_EQ(view->PopupPin(), pin);
    const std::vector<UserEvent> posted = Posted();
    EXPECT_EQ(posted.size(), 1u);
    return posted.empty() ? UserEvent() : posted.front();
  }

  void RealClick(const wxPoint& at) {
    wxUIActionSimulator sim;
    wxMilliSleep(600);  // no double click with the click before
    sim.MouseMove(canvas->ClientToScreen(at));
    FlushEvents();
    const int before = left_ups;
    sim.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return left_ups > before; })) << "the click never reached the view";
    FlushEvents();
  }

  void Wheel(const wxPoint& at, int notches) {
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.SetPosition(at);
    e.m_wheelRotation = 120 * notches;
    e.m_wheelDelta = 120;
    e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    e.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(e);
    FlushEvents();
  }

  ppr::Json chip = ppr::Json::parse(kChip);
  RecordingFrame* frame = nullptr;
  PinView* pin_view = nullptr;
  PackageView* view = nullptr;
  wxWindow* canvas = nullptr;
  int left_ups = 0, right_ups = 0;
};

// A 16 x 16 ball grid of signal balls, each with a GPIO of its own, and two names that fit no grid: a
// stray "NC1" and a supply "VDD1".
ppr::Json BigGridChip() {
  ppr::Json pins = ppr::Json::object(), map = ppr::Json::object();
  for (char row : std::string("ABCDEFGHJKLMNPRT"))
    for (int col = 1; col <= 16; ++col) {
      const std::string pin = std::string(1, row) + std::to_string(col);
      pins[pin] = {{"name", "GPIO_" + pin}, {"type", 0}};
      map["GPIO_" + pin] = ppr::Json::array({pin, "G" + pin, "I/O", "0,4,0", "GRF", pin + "_sel"});
    }
  pins["NC1"] = {{"name", "NC"}, {"type", 2}};
  pins["VDD1"] = {{"name", "VDD"}, {"type", 1}};
  ppr::Json chip = {{"chip", "TBIG"}, {"pin", pins}};
  chip["ip"]["gpio"] = {{"map", map}, {"signal", ppr::Json::array({"GPIO_A1"})}, {"mode", ppr::Json::array()}};
  chip["power_domain"] = {
      {"vccio_key", ppr::Json::array({"vccio1"})},
      {"vccio1", {{"gpio", ppr::Json::array()}, {"default", "1.8V"}, {"nets", ppr::Json::array()}}}};
  return chip;
}

bool Dark(const wxColour& c) { return c.Red() + c.Green() + c.Blue() < 3 * 128; }

// Rows from y0 to y1 (exclusive) that hold a dark pixel between x0 and x1: the height of the ink there.
int InkRows(wxWindow* canvas, int x0, int x1, int y0, int y1) {
  int first = -1, last = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (Dark(PaintedColour(canvas, wxPoint(x, y)))) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

std::vector<std::string> Params(const UserEvent& e) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < e.param.size(); ++i)
    out.push_back(std::holds_alternative<int>(e.param[i]) ? std::to_string(ppr::param_int(e.param, i))
                                                          : ppr::param_str(e.param, i));
  return out;
}

}  // namespace

// Without data the view is empty and its buttons are off; with data every ball shows in the colour of
// its kind: free signal balls, non-signal balls by type.
TEST_F(PackagePanelTest, EmptyThenEveryBallInTheColourOfItsKind) {
  view->SetDataSource();
  FlushEvents();
  EXPECT_FALSE(view->HasData());
  EXPECT_FALSE(view->m_btn_export->IsEnabled());
  EXPECT_FALSE(view->m_btn_by_domain->IsEnabled());
  EXPECT_FALSE(view->BallPoint("A1"));
  EXPECT_EQ(PaintedColour(canvas, wxPoint(canvas->GetClientSize().x / 2, canvas->GetClientSize().y / 2)), *wxWHITE);

  frame->Destroy();
  FlushEvents();
  Open("eng", {"UART1_RX"});
  EXPECT_TRUE(view->m_btn_export->IsEnabled());
  EXPECT_EQ(Painted("A1"), ui::ToColour(ppr::kFreeBallRgb));
  EXPECT_EQ(Painted("C4"), ui::ToColour(ppr::kRouteRgb));
  EXPECT_EQ(Painted("A4"), ui::ToColour(ppr::nonsignal_colour(2)));
  EXPECT_EQ(Painted("B3"), ui::ToColour(ppr::nonsignal_colour(1)));
  EXPECT_NE(ppr::nonsignal_colour(1), ppr::nonsignal_colour(2));
  // An empty place of the package stays background.
  const wxPoint a1 = Centre("A1"), c2 = Centre("C2");
  EXPECT_EQ(PaintedColour(canvas, wxPoint(c2.x, (a1.y + c2.y) / 2)), *wxWHITE);  // B2
}

// Routes added and removed through the context menu, a collision and the undo of each step: the painted
// ball follows every step, and a step repaints only the ball it changed.
TEST_F(PackagePanelTest, ColoursFollowAddDeleteCollisionAndUndo) {
  const wxColour free = ui::ToColour(ppr::kFreeBallRgb), green = ui::ToColour(ppr::kRouteRgb),
                 red = ui::ToColour(ppr::kCollisionRgb);
  ASSERT_EQ(Painted("A1"), free);

  const UserEvent add_tx = PickFromMenu("A1", 1);  // GPIO0_A1, UART0_TX, I2C0_SDA: the second
  EXPECT_EQ(add_tx.cmd, CMD_ADD_ROUTE);
  EXPECT_EQ(add_tx.source, SRC_PIN);
  EXPECT_EQ(Params(add_tx), (std::vector<std::string>{"A1", "UART0_TX", "uart0", "GRF_A", "a1_sel", "2"}));
  canvas->Update();
  FlushEvents();
  Apply(add_tx);
  canvas->Update();
  const wxRect box = view->LastPaintBox();
  const double diameter = 2 * view->BallRadiusPx();
  EXPECT_LT(box.width, 2 * diameter) << "repainted " << box.width << " px wide";
  EXPECT_LT(box.height, 2 * diameter);
  EXPECT_TRUE(box.Contains(Centre("A1")));
  EXPECT_EQ(Painted("A1"), green);

  const UserEvent add_sda = PickFromMenu("A1", 2);
  EXPECT_EQ(Params(add_sda), (std::vector<std::string>{"A1", "I2C0_SDA", "i2c0", "GRF_A", "a1_sel", "3"}));
  Apply(add_sda);
  EXPECT_EQ(Painted("A1"), red);
  EXPECT_EQ(Painted("C2"), free);  // a neighbour is untouched

  // The menu offers the routed functions checked; picking one removes it.
  const UserEvent del_tx = PickFromMenu("A1", 1);
  EXPECT_EQ(del_tx.cmd, CMD_DEL_ROUTE);
  EXPECT_EQ(Params(del_tx), (std::vector<std::string>{"A1", "UART0_TX", "uart0", "GRF_A", "a1_sel", "2"}));
  Apply(del_tx);
  EXPECT_EQ(Painted("A1"), green);

  Undo(del_tx);
  EXPECT_EQ(Painted("A1"), red);
  Undo(add_sda);
  EXPECT_EQ(Painted("A1"), green);
  Undo(add_tx);
  EXPECT_EQ(Painted("A1"), free);

  // A non-signal ball has no menu.
  wxUIActionSimulator sim;
  sim.MouseMove(canvas->ClientToScreen(Centre("B3")));
  const int before = right_ups;
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(PumpUntil([&] { return right_ups > before; })) << "the click never reached the view";
  FlushEvents();
  EXPECT_TRUE(Posted().empty());
}

// Real left clicks at the fitted size, zoomed in around a point and zoomed out: each ball is found
// where it is painted, a click between balls finds none, the point under the wheel stays put, and
// dragging pans without selecting.
TEST_F(PackagePanelTest, RealClicksHitTheBallsAtSeveralZooms) {
  Pins().add_route("C4", "UART1_RX");
  view->AddRoute("C4", "UART1_RX");
  const double fitted = view->Scale();
  struct Zoom {
    const char* what;
    const char* around;  // the ball under the wheel
    int notches;
  };
  const Zoom zooms[] = {{"fitted", nullptr, 0}, {"zoomed in on C4", "C4", 2}, {"zoomed out on C2", "C2", -4}};
  for (const Zoom& z : zooms) {
    SCOPED_TRACE(z.what);
    if (z.around) {
      const wxPoint before = Centre(z.around);
      const double scale = view->Scale();
      Wheel(before, z.notches);
      EXPECT_NE(view->Scale(), scale);
      const wxPoint after = Centre(z.around);
      EXPECT_LE(std::abs(after.x - before.x), 1);
      EXPECT_LE(std::abs(after.y - before.y), 1);
    }
    const wxRect client(wxPoint(0, 0), canvas->GetClientSize());
    int clicked = 0;
    for (const char* pin : {"A1", "C4", "C2", "A2"}) {
      const wxPoint at = Centre(pin);
      if (!client.Contains(at)) continue;
      ++clicked;
      RealClick(at + wxPoint(static_cast<int>(view->BallRadiusPx() * 0.6), 0));  // off centre, inside
      EXPECT_EQ(view->Selected(), pin);
      const std::vector<UserEvent> posted = Posted();
      ASSERT_GE(posted.size(), 1u) << pin;
      EXPECT_EQ(posted[0].cmd, CMD_JUMP_INTO_PIN);
      EXPECT_EQ(Params(posted[0]), (std::vector<std::string>{pin}));
      if (std::string(pin) == "C4") {
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(posted[1].cmd, CMD_JUMP_INTO_ROUTE);
        EXPECT_EQ(Params(posted[1]), (std::vector<std::string>{"UART1_RX"}));
      } else {
        EXPECT_EQ(posted.size(), 1u) << pin;
      }
      EXPECT_EQ(PaintedBeside(pin, 6), kSelectionRing);
    }
    EXPECT_GE(clicked, 2);
    // Between A1 and C2 lies the empty place B2 (when it is on screen): nothing happens there.
    const wxPoint gap((Centre("A1").x + Centre("C2").x) / 2, (Centre("A1").y + Centre("C2").y) / 2);
    if (client.Contains(gap)) {
      const std::string selected = view->Selected();
      RealClick(gap);
      EXPECT_EQ(view->Selected(), selected);
      EXPECT_TRUE(Posted().empty());
    }
  }

  // A drag moves the picture by the drag and selects nothing.
  view->FitView();
  FlushEvents();
  const wxPoint from = Centre("C2");
  const std::string selected = view->Selected();
  wxUIActionSimulator sim;
  wxMilliSleep(600);
  sim.MouseMove(canvas->ClientToScreen(from));
  FlushEvents();
  sim.MouseDown();
  // The press takes the mouse: once it has, the moves that follow are the drag's.
  ASSERT_TRUE(PumpUntil([&] { return canvas->HasCapture(); })) << "the press never reached the view";
  // A loaded X server may deliver a move late: each step waits for the picture to follow the pointer.
  const auto follows = [&](const wxPoint& want) {
    const wxPoint at = Centre("C2");
    return std::abs(at.x - want.x) <= 1 && std::abs(at.y - want.y) <= 1;
  };
  for (int step = 1; step <= 4; ++step) {
    const wxPoint want = from + wxPoint(10 * step, 5 * step);
    sim.MouseMove(canvas->ClientToScreen(want));
    EXPECT_TRUE(PumpUntil([&] { return follows(want); }))
        << "step " << step << ": C2 is drawn at " << Centre("C2").x << "," << Centre("C2").y << ", not at " << want.x
        << "," << want.y;
  }
  sim.MouseUp();
  ASSERT_TRUE(PumpUntil([&] { return !canvas->HasCapture(); })) << "the release never reached the view";
  FlushEvents();
  EXPECT_TRUE(follows(from + wxPoint(40, 20)));
  EXPECT_EQ(view->Selected(), selected);
  EXPECT_TRUE(Posted().empty());

  // A double click on an empty place fits the package again.
  wxMilliSleep(600);
  sim.MouseMove(canvas->ClientToScreen(wxPoint(2, 2)));
  FlushEvents();
  sim.MouseDblClick();
  PumpUntil([&] { return view->Scale() == fitted; }, 1000);
  EXPECT_DOUBLE_EQ(view->Scale(), fitted);
}

// The pin view's search text and filter buttons ring the balls they show, here as well.
TEST_F(PackagePanelTest, FiltersOfThePinViewRingTheBallsTheyShow) {
  Pins().add_route("B1", "PWM0");
  view->AddRoute("B1", "PWM0");
  FlushEvents();
  for (const char* pin : {"A1", "B1", "C2"}) EXPECT_NE(PaintedBeside(pin, 2.5), kFilterRing) << pin;

  pin_view->m_text_filter->SetValue(wxS("c2"));  // a real text change: the pin view filters and tells
  FlushEvents();
  EXPECT_EQ(PaintedBeside("C2", 2.5), kFilterRing);
  EXPECT_NE(PaintedBeside("A1", 2.5), kFilterRing);
  EXPECT_NE(PaintedBeside("B1", 2.5), kFilterRing);

  pin_view->m_text_filter->SetValue(wxString());
  pin_view->m_btn_filter_route->SetValue(true);
  wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, pin_view->m_btn_filter_route->GetId());
  toggle.SetEventObject(pin_view->m_btn_filter_route);
  toggle.SetInt(1);
  pin_view->m_btn_filter_route->GetEventHandler()->ProcessEvent(toggle);
  FlushEvents();
  EXPECT_EQ(PaintedBeside("B1", 2.5), kFilterRing);
  EXPECT_NE(PaintedBeside("C2", 2.5), kFilterRing);
  EXPECT_NE(PaintedBeside("B3", 2.5), kFilterRing);  // non-signal balls are never ringed
}

// Jumps from other views select the ball; the domain toggle paints routed balls by domain.
TEST_F(PackagePanelTest, JumpsSelectAndTheDomainToggleRecolours) {
  view->JumpPin("C2");
  EXPECT_EQ(view->Selected(), "C2");
  EXPECT_EQ(PaintedBeside("C2", 6), kSelectionRing);
  view->JumpRoute("PWM0");
  EXPECT_EQ(view->Selected(), "B1");
  EXPECT_EQ(PaintedBeside("B1", 6), kSelectionRing);
  EXPECT_NE(PaintedBeside("C2", 6), kSelectionRing);
  view->JumpPin("NOT_A_PIN");
  EXPECT_EQ(view->Selected(), "");
  EXPECT_NE(PaintedBeside("B1", 6), kSelectionRing);

  for (const char* r : {"UART1_RX", "PWM0"}) {
    const std::string pin = r == std::string("PWM0") ? "B1" : "C4";
    Pins().add_route(pin, r);
    view->AddRoute(pin, r);
  }
  EXPECT_EQ(Painted("C4"), ui::ToColour(ppr::kRouteRgb));
  view->m_btn_by_domain->SetValue(true);
  wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, view->m_btn_by_domain->GetId());
  toggle.SetEventObject(view->m_btn_by_domain);
  toggle.SetInt(1);
  view->m_btn_by_domain->GetEventHandler()->ProcessEvent(toggle);
  EXPECT_EQ(Painted("C4"), ui::ToColour(ppr::domain_colour(0)));  // vccio1
  EXPECT_EQ(Painted("B1"), ui::ToColour(ppr::domain_colour(1)));  // pmuio1
  EXPECT_EQ(Painted("A1"), ui::ToColour(ppr::kFreeBallRgb));
  // The legend names the domains.
  std::vector<std::string> legend;
  for (wxWindow* w : view->m_panel_legend->GetChildren())
    if (auto* t = dynamic_cast<wxStaticText*>(w)) legend.push_back(t->GetLabel().utf8_string());
  EXPECT_EQ(legend,
            (std::vector<std::string>{"Free signal ball", "Routed, no power domain", "Collision", "Non-signal, type 1",
                                      "Non-signal, type 2", "Domain vccio1", "Domain pmuio1"}));

  // However the legend wraps, each swatch stays on its name's line, just before it.
  for (int width : {560, 640, 760, 900}) {
    SCOPED_TRACE(width);
    frame->SetClientSize(width, frame->GetClientSize().y);
    frame->Layout();
    view->Layout();
    view->m_panel_legend->Layout();
    FlushEvents();
    const wxWindowList& children = view->m_panel_legend->GetChildren();
    std::set<int> lines;
    for (auto it = children.begin(); it != children.end(); ++it) {
      auto* swatch = dynamic_cast<wxStaticBitmap*>(*it);
      if (!swatch) continue;
      const auto next = std::next(it);
      ASSERT_NE(next, children.end());
      auto* text = dynamic_cast<wxStaticText*>(*next);
      ASSERT_NE(text, nullptr);
      const wxRect sr = swatch->GetRect(), tr = text->GetRect();
      lines.insert(tr.y);
      EXPECT_NEAR(sr.y + sr.height / 2, tr.y + tr.height / 2, 4) << text->GetLabel();
      EXPECT_GT(tr.x, sr.GetRight()) << text->GetLabel();
      EXPECT_LE(tr.x - sr.GetRight(), 10) << text->GetLabel();
    }
    EXPECT_GT(lines.size(), 1u) << "the legend did not wrap";
  }
}

// The pointer resting on a ball shows the pin, its GPIO, functions, routes and domain with its voltage.
TEST_F(PackagePanelTest, TooltipOfTheBallUnderThePointer) {
  Pins().add_route("A1", "I2C0_SDA");
  view->AddRoute("A1", "I2C0_SDA");
  struct Case {
    const char* pin;
    const char* tip;
  };
  const Case cases[] = {
      {"A1", "A1\nGPIO: GPIO0A1\nFunctions: GPIO0_A1, UART0_TX, I2C0_SDA\nRoutes: I2C0_SDA\nDomain: vccio1 (3.3V)"},
      {"B1", "B1\nGPIO: GPIO0B1\nFunctions: GPIO0_B1, PWM0\nRoutes: none\nDomain: pmuio1"},
      {"A4", "A4\nType: 2 (VSS)"},
  };
  wxUIActionSimulator sim;
  for (const Case& c : cases) {
    sim.MouseMove(canvas->ClientToScreen(Centre(c.pin) + wxPoint(1, 1)));
    FlushEvents();
    sim.MouseMove(canvas->ClientToScreen(Centre(c.pin)));
    PumpUntil([&] { return canvas->GetToolTipText() == wxString::FromUTF8(c.tip); }, 1000);
    EXPECT_EQ(canvas->GetToolTipText().utf8_string(), c.tip);
  }
}

TEST_F(PackagePanelTest, ChineseTexts) {
  frame->Destroy();
  FlushEvents();
  Open("cn", {});
  EXPECT_EQ(view->m_btn_export->GetLabel(), wxS("导出SVG"));
  EXPECT_EQ(view->m_btn_by_domain->GetLabel(), wxS("按电源域"));
  EXPECT_EQ(view->m_btn_fit->GetLabel(), wxS("适应窗口"));
  std::vector<std::string> legend;
  for (wxWindow* w : view->m_panel_legend->GetChildren())
    if (auto* t = dynamic_cast<wxStaticText*>(w)) legend.push_back(t->GetLabel().utf8_string());
  ASSERT_FALSE(legend.empty());
  EXPECT_EQ(legend.front(), "空闲信号引脚");
  wxUIActionSimulator sim;
  sim.MouseMove(canvas->ClientToScreen(Centre("B1") + wxPoint(1, 1)));
  FlushEvents();
  sim.MouseMove(canvas->ClientToScreen(Centre("B1")));
  const char* tip = "B1\nGPIO: GPIO0B1\n功能: GPIO0_B1, PWM0\n已选功能: 无\n电源域: pmuio1";
  PumpUntil([&] { return canvas->GetToolTipText() == wxString::FromUTF8(tip); }, 1000);
  EXPECT_EQ(canvas->GetToolTipText().utf8_string(), tip);
}

// The button writes the picture that the core makes for the view's state to the chosen file; a name
// typed without an extension gets ".svg".
TEST_F(PackagePanelTest, ExportSvgButtonWritesThePicture) {
  Pins().add_route("A1", "UART0_TX");
  view->AddRoute("A1", "UART0_TX");
  TempDir dir;
  const std::string chosen = dir.path() + "/pkg";
  auto press = [&] {
    wxCommandEvent e(wxEVT_BUTTON, view->m_btn_export->GetId());
    e.SetEventObject(view->m_btn_export);
    view->m_btn_export->GetEventHandler()->ProcessEvent(e);
  };
  wxTEST_DIALOG(press(),
                ExpectFileDialog(wxString::FromUTF8(chosen),
                                 FileDialogLooks{"Save into an SVG File", "*.svg", wxFD_SAVE, 0, "board-package.svg"}),
                wxExpectModal<wxMessageDialog>(wxOK));
  const std::string svg = ppr::read_file(chosen + ".svg");
  EXPECT_NE(svg.find("<circle cx="), std::string::npos);
  EXPECT_NE(svg.find("class=\"routed\""), std::string::npos);
  EXPECT_NE(svg.find("<title>A1\nGPIO: GPIO0A1"), std::string::npos);
  EXPECT_NE(svg.find("board - TPKG"), std::string::npos);
  std::size_t circles = 0;
  for (std::size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) ++circles;
  EXPECT_EQ(circles, chip["pin"].size());
}

// On a big grid at a small zoom the row letters stay legible; zoomed in, the labels stay at the edges of
// the view over the balls; a filter ring ends before the middle between two balls; the names that fit no
// grid are drawn in a row of their own below the package under "unplaced".
TEST_F(PackagePanelTest, LabelsStayReadableAndOddNamesGoBelowThePackage) {
  frame->Destroy();
  FlushEvents();
  chip = BigGridChip();
  Open("eng", {});
  const auto pitch = [&] { return Centre("A2").x - Centre("A1").x; };
  // Zoomed out until a cell is 13 pixels or less: the size of a docked view of a big chip.
  for (int i = 0; i < 12 && pitch() > 13; ++i) Wheel(wxPoint(canvas->GetClientSize().x / 2, 20), -1);
  canvas->Update();
  ASSERT_LE(pitch(), 13);
  ASSERT_GE(pitch(), 8);

  // The letter A left of ball A1 (and left of the package's edge) is at least 6 pixels tall.
  const wxPoint a1 = Centre("A1");
  const int edge = a1.x - pitch() / 2;
  EXPECT_GE(InkRows(canvas, std::max(0, edge - 30), edge - 2, a1.y - pitch(), a1.y + pitch()), 6);
  // The corner of ball A1 is marked.
  EXPECT_TRUE(Dark(PaintedColour(canvas, wxPoint(edge + 1, a1.y - pitch() / 2 + 1))));

  // The two odd names lie below the package, in the colours of their kinds, under the label.
  const wxPoint t1 = Centre("T1"), nc = Centre("NC1"), vdd = Centre("VDD1");
  EXPECT_GT(nc.y, t1.y + pitch() * 3 / 2);
  EXPECT_EQ(vdd.y, nc.y);
  EXPECT_EQ(vdd.x - nc.x, pitch());
  EXPECT_EQ(Painted("NC1"), ui::ToColour(ppr::nonsignal_colour(2)));
  EXPECT_EQ(Painted("VDD1"), ui::ToColour(ppr::nonsignal_colour(1)));
  const int r = static_cast<int>(std::ceil(view->BallRadiusPx()));
  // The label's letters right of the two tray balls, between the package's edge and the tray's row.
  EXPECT_GE(InkRows(canvas, vdd.x + r + 2, nc.x + 8 * pitch(), t1.y + pitch() / 2 + 2, nc.y), 4) << "no unplaced label";

  // Neighbours A10 and A11 both ringed: each ring shows, and neither reaches the middle between them.
  pin_view->m_text_filter->SetValue(wxS("A1"));
  FlushEvents();
  canvas->Update();
  const wxPoint a10 = Centre("A10"), a11 = Centre("A11");
  const auto ringish = [&](int x, int y) {
    const wxColour c = PaintedColour(canvas, wxPoint(x, y));
    return c.Red() - c.Blue() > 80;
  };
  bool ring_seen = false;
  for (int x = a10.x; x < (a10.x + a11.x) / 2; ++x) ring_seen = ring_seen || ringish(x, a10.y);
  EXPECT_TRUE(ring_seen);
  EXPECT_FALSE(ringish((a10.x + a11.x) / 2, a10.y)) << "the rings of A10 and A11 meet";
  pin_view->m_text_filter->SetValue(wxString());
  FlushEvents();

  // Zoomed in on the middle until column 1 and row A are far off screen: the labels of the balls on
  // screen are still drawn, on a band of their own at the left and top edges.
  view->FitView();
  FlushEvents();
  Wheel(Centre("J8"), 6);
  canvas->Update();
  const wxPoint j8 = Centre("J8");
  ASSERT_LT(Centre("J1").x, 0);
  ASSERT_LT(Centre("A8").y, 0);
  const int p = pitch();
  ASSERT_GT(j8.x, 60);
  ASSERT_GT(j8.y, 60);
  bool band_clear = true;  // no ball shows through the left band
  for (int y = 0; y < canvas->GetClientSize().y; ++y)
    band_clear = band_clear && !Dark(PaintedColour(canvas, wxPoint(1, y)));
  EXPECT_TRUE(band_clear);
  EXPECT_GE(InkRows(canvas, 2, 16, j8.y - p / 2, j8.y + p / 2), 6) << "no row letter at the left edge";
  int ink_cols = 0;  // the column number above J8, at the top edge
  for (int x = j8.x - p / 2; x < j8.x + p / 2; ++x)
    for (int y = 0; y < 14; ++y)
      if (Dark(PaintedColour(canvas, wxPoint(x, y)))) {
        ++ink_cols;
        break;
      }
  EXPECT_GE(ink_cols, 3) << "no column number at the top edge";
}

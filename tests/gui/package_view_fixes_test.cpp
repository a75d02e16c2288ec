// The package view in the real window, where it must agree with the rest of the program: the tooltip of
// the ball under a resting pointer follows every change of that ball (a route from its context menu, undo,
// redo, its domain's voltage); the title shows a project name as typed; Export SVG starts beside the
// project's file with a file name every platform accepts.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <wx/uiaction.h>

#include "panel/package_panel_ex.h"
#include "rules_project_fixture.h"

namespace {

class PackageViewFixesTest : public RulesProjectFixture {
 protected:
  PackagePanelEx* Package() const { return frame_->GetPackageView(); }
  wxWindow* Canvas() const { return Package()->Canvas(); }
  std::string Tip() const { return ui::S8(Canvas()->GetToolTipText()); }

  // Brings the package page to the front of its notebook, so that it is on screen.
  void ShowPackage() {
    ShowViewPage(MainFrame::MENU_VIEW_PACKAGE_ID);
    Package()->FitView();
    FlushEvents();
  }

  wxPoint Centre(const std::string& pin) const {
    const auto p = Package()->BallPoint(pin);
    EXPECT_TRUE(p) << pin;
    return p.value_or(wxPoint());
  }

  // The real pointer comes to rest on the ball, and the view's tooltip for it is in place.
  void Hover(const std::string& pin, const std::string& tip) {
    wxUIActionSimulator sim;
    sim.MouseMove(Canvas()->ClientToScreen(Centre(pin) + wxPoint(1, 1)));
    FlushEvents();
    sim.MouseMove(Canvas()->ClientToScreen(Centre(pin)));
    PumpUntil([&] { return Tip() == tip; }, 1000);
    ASSERT_EQ(Tip(), tip);
  }

  // With the pointer resting on the ball: a real right click opens its menu, the keyboard picks the
  // item-th function, and the window applies the posted command.
  void PickFromBallMenu(int item) {
    wxTimer keys;
    ArmMenuPick(keys, item);
    wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT);
    PumpUntil([&] { return !keys.IsRunning(); });
    FlushEvents();
  }
};

// Hovering A2 said "Routes: none"; after routing it from its own menu the tooltip still said none until
// the pointer left the ball and came back, and undo and redo did the same.
TEST_F(PackageViewFixesTest, TooltipOfTheBallUnderThePointerFollowsEveryChange) {
  OpenRulesProject("errors.ppr");
  ShowPackage();
  const std::string head = "A2\nGPIO: GPIO0A2\nFunctions: GPIO0_A2, UART2_RX_M0, SPI1_MOSI\n";
  const std::string unrouted = head + "Routes: none\nDomain: VCCIO1 (1.8v)";
  const std::string routed = head + "Routes: UART2_RX_M0\nDomain: VCCIO1 (1.8v)";
  Hover("A2", unrouted);

  PickFromBallMenu(1);  // GPIO0_A2, UART2_RX_M0, SPI1_MOSI: the second
  ASSERT_EQ(Package()->PopupPin(), "A2");
  // The keys reach the menu through the X server, and the pick is applied once the menu has closed.
  const auto picked = [&] {
    const std::vector<std::string> table = TableRoutes();
    return std::find(table.begin(), table.end(), "UART2_RX_M0") != table.end();
  };
  ASSERT_TRUE(PumpUntil(picked)) << "the menu pick was not applied";
  PumpUntil([&] { return Tip() == routed; }, 500);
  EXPECT_EQ(Tip(), routed);

  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_EQ(Tip(), unrouted);
  Menu(MainFrame::MENU_EDIT_REDO_ID);
  FlushEvents();
  EXPECT_EQ(Tip(), routed);

  // The domain's voltage set in the power view (or by its undo) shows in the tooltip too.
  Post(CMD_CHANGE_POWER, SRC_PIN, {std::string("VCCIO1"), 4, std::string("3.3V"), std::string("1.8v")});
  EXPECT_EQ(Tip(), head + "Routes: UART2_RX_M0\nDomain: VCCIO1 (3.3V)");
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_EQ(Tip(), routed);

  // A change of another ball leaves the tooltip of this one as it is.
  Post(CMD_ADD_ROUTE, SRC_PIN, ParamsOf("UART2_CTS_M0"));
  EXPECT_EQ(Tip(), routed);
}

// The leftmost and rightmost columns where a control painted dark text, read back from its parent's
// window (a label draws into its parent's window), -1 when there is none or when the area shows no light
// background yet (a window the X server has not painted reads back black, which would look like ink
// across its whole width).
std::pair<int, int> InkColumns(wxWindow* w) {
  w->GetParent()->Update();
  FlushEvents();
  const wxRect r = w->GetRect();
  wxBitmap grab(r.width, r.height, 24);
  {
    wxClientDC screen(w->GetParent());
    wxMemoryDC mem(grab);
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  }
  const wxImage image = grab.ConvertToImage();
  bool background = false;
  for (int x = 0; x < image.GetWidth() && !background; ++x)
    for (int y = 0; y < image.GetHeight() && !background; ++y)
      background = image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 3 * 200;
  if (!background) return {-1, -1};
  int left = -1, right = -1;
  for (int x = 0; x < image.GetWidth(); ++x)
    for (int y = 0; y < image.GetHeight(); ++y)
      if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 128) {
        if (left < 0) left = x;
        right = x;
        break;
      }
  return {left, right};
}

// "R&D board" came out as "RD board" with an underlined D: the ampersand was taken for a mnemonic marker.
// The title's painted text is as wide as the whole name drawn in its font, ampersand included.
TEST_F(PackageViewFixesTest, TitleShowsAnAmpersandOfTheProjectName) {
  OpenRenamedRulesProject("errors.ppr", "R&D board", Work() / "rd.ppr");
  ShowPackage();
  wxStaticText* title = nullptr;
  for (wxWindow* child : Package()->GetChildren())
    if (auto* text = dynamic_cast<wxStaticText*>(child)) title = text;
  ASSERT_NE(title, nullptr);

  wxClientDC dc(title);
  dc.SetFont(title->GetFont());
  const int whole = dc.GetTextExtent(wxS("R&D board - TRULES")).x;
  const int without = dc.GetTextExtent(wxS("RD board - TRULES")).x;
  ASSERT_GE(whole - without, 5) << "the ampersand is too narrow in this font to tell the two apart";

  std::pair<int, int> ink;
  PumpUntil(
      [&] {
        ink = InkColumns(title);
        return ink.first >= 0;
      },
      2000);
  ASSERT_GE(ink.first, 0) << "no text painted in the title";
  const int painted = ink.second - ink.first + 1;
  EXPECT_LE(std::abs(painted - whole), 3) << "painted " << painted << " px, the whole name is " << whole
                                          << " px, without the ampersand " << without << " px";
}

// What the SVG save dialog proposes: the folder it starts in and the file name.
class ExpectSvgDialog : public wxExpectModalBase<wxFileDialog, ExpectSvgDialog> {
 public:
  ExpectSvgDialog(std::string folder, std::string name) : m_folder(std::move(folder)), m_name(std::move(name)) {}

 protected:
  int OnInvoked(wxFileDialog* d) const override {
    EXPECT_EQ(d->GetMessage().utf8_string(), "Save into an SVG File");
    EXPECT_EQ(d->GetFilename().utf8_string(), m_name);
    if (!m_folder.empty()) {
      wxStopWatch sw;
      while (d->GetDirectory().utf8_string() != m_folder && sw.Time() < 2000) wxYield();
      EXPECT_EQ(d->GetDirectory().utf8_string(), m_folder);
    }
    return wxID_CANCEL;
  }
  wxString GetDefaultDescription() const override { return wxASCII_STR("SVG save dialog"); }

 private:
  std::string m_folder, m_name;
};

// Export SVG started in the program's folder and proposed the raw project name, "<", ">" and '"'
// included, as the file name.
TEST_F(PackageViewFixesTest, ExportSvgStartsBesideTheProjectWithASafeName) {
  const std::filesystem::path folder = Work() / "boards" / "rev b";
  OpenRenamedRulesProject("errors.ppr", "<rev \"B\"> main: 1/2", folder / "main.ppr");
  ShowPackage();
  wxButton* export_svg = nullptr;
  for (wxWindow* child : Package()->GetChildren())
    if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == wxS("Export SVG")) export_svg = b;
  ASSERT_NE(export_svg, nullptr);
  const auto press = [&] {
    wxCommandEvent e(wxEVT_BUTTON, export_svg->GetId());
    e.SetEventObject(export_svg);
    export_svg->GetEventHandler()->ProcessEvent(e);
  };
  wxTEST_DIALOG(press(), ExpectSvgDialog(folder.u8string(), "_rev _B__ main_ 1_2-package.svg"));
}

}  // namespace

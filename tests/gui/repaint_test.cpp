// What the views paint after an edit has gone through the main window, read back from the screen. Each
// path that repaints a cell or a node in place is driven the way a person drives it: from the pin view,
// the function view, the peripheral tree and by undo.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/srchctrl.h>

#include "lifecycle_test_fixture.h"

using namespace lifecycle;

namespace {

const wxColour kGreen(0, 255, 0);
const wxColour kRed(255, 0, 0);

bool SameImage(const wxImage& a, const wxImage& b) {
  return a.GetSize() == b.GetSize() &&
         std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

wxImage Grab(wxWindow* win, const wxRect& rect) {
  win->Update();
  FlushEvents();
  wxBitmap bmp(rect.width, rect.height, 24);
  {
    wxClientDC screen(win);
    wxMemoryDC mem(bmp);
    mem.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  return bmp.ConvertToImage();
}

// The pixels of `rect` (client coordinates of `win`) as the screen shows them once they stop changing (a
// page just brought to the front may still be laid out). A stale cell stays stale, so waiting hides none.
wxImage PaintedImage(wxWindow* win, const wxRect& rect) {
  wxImage last = Grab(win, rect);
  wxStopWatch sw;
  while (sw.Time() < 2000) {
    wxMilliSleep(30);
    wxImage now = Grab(win, rect);
    if (SameImage(now, last)) return now;
    last = now;
  }
  return last;
}

// What a paint of the whole window shows in `rect`: the reference for a repaint in place.
wxImage FreshlyPainted(wxWindow* win, const wxRect& rect) {
  win->Refresh();
  return PaintedImage(win, rect);
}

wxRect CellRect(wxGrid* grid, int row, int col) {
  wxRect r = grid->CellToRect(row, col);
  r.SetPosition(grid->CalcScrolledPosition(r.GetPosition()));
  return r;
}

class RepaintTest : public LifecycleFixture {
 protected:
  void SetUp() override {
    StartWithData();
    frame_->SetSize(wxSize(1400, 850));
    NewProject("CV7100", "CV7100-EVB", "demo");
    ASSERT_TRUE(frame_->IsProjectOpen());
  }

  void ShowPage(wxWindow* page) {
    for (wxAuiNotebook* nb : {frame_->NotebookLeftBottom(), frame_->NotebookCenter(), frame_->NotebookLeftTop()}) {
      // A view sits in its notebook page.
      const int i = nb->GetPageIndex(page->GetParent());
      if (i != wxNOT_FOUND) nb->SetSelection(static_cast<size_t>(i));
    }
    FlushEvents();
    ASSERT_TRUE(page->IsShownOnScreen());
    PaintedImage(page, page->GetClientRect());  // laid out and painted
  }

  // What a right click on the route's cell in the pin view does.
  void PinRightClick(const std::string& route) {
    const UserParams p = ParamsOf(route);
    wxGrid* g = PinGrid();
    wxGridEvent e(g->GetId(), wxEVT_GRID_CELL_RIGHT_CLICK, g, PinRow(std::get<std::string>(p[0])),
                  2 + std::get<int>(p[5]));
    g->GetEventHandler()->ProcessEvent(e);
    FlushEvents();
  }
  // What a click on the route's check box in the peripheral tree does.
  void TreeClick(const std::string& route) {
    wxTreeEvent e(wxEVT_TREE_STATE_IMAGE_CLICK, Peri()->GetTree(), TreeNode(route));
    Peri()->GetTree()->GetEventHandler()->ProcessEvent(e);
    FlushEvents();
  }
  // Selects the route's row of the function view and presses Delete.
  void FunctionViewDelete(const std::string& route) {
    RouteGrid()->SelectRow(Routes()->FindRouteRow(route));
    wxCommandEvent press(wxEVT_BUTTON, Routes()->m_button_del->GetId());
    press.SetEventObject(Routes()->m_button_del);
    Routes()->m_button_del->GetEventHandler()->ProcessEvent(press);
    FlushEvents();
  }
  void Undo() {
    Menu(MainFrame::MENU_EDIT_UNDO_ID);
    FlushEvents();
  }

  wxColour PaintedPinCell(const std::string& route) {
    const UserParams p = ParamsOf(route);
    return PaintedCellColour(PinGrid(), PinRow(std::get<std::string>(p[0])), 2 + std::get<int>(p[5]));
  }
};

// The pin F12 carries GPIO0_D0 and UART0_TX and no route in the template. Its two cells are checked on
// the screen after every step, with the pin view narrowed to it by its GPIO name.
TEST_F(RepaintTest, PinCellsShowEveryRouteChangeAtOnce) {
  ShowPage(Pins());
  FindChild<wxSearchCtrl>(Pins())->SetValue(wxS("GPIO0D0"));
  FlushEvents();
  ASSERT_EQ(PinGrid()->GetNumberRows(), 1);
  const wxColour plain = PaintedPinCell("UART0_TX");
  ASSERT_NE(plain, kGreen);

  struct Step {
    const char* what;
    std::function<void()> act;
    wxColour gpio, uart;
  };
  const Step steps[] = {
      {"pin view adds", [&] { PinRightClick("UART0_TX"); }, plain, kGreen},
      {"pin view removes", [&] { PinRightClick("UART0_TX"); }, plain, plain},
      {"tree adds", [&] { TreeClick("UART0_TX"); }, plain, kGreen},
      {"function view deletes", [&] { FunctionViewDelete("UART0_TX"); }, plain, plain},
      {"undo of the delete", [&] { Undo(); }, plain, kGreen},
      {"undo of the tree's add", [&] { Undo(); }, plain, plain},
      {"a first route", [&] { PinRightClick("GPIO0_D0"); }, kGreen, plain},
      {"a second route collides", [&] { PinRightClick("UART0_TX"); }, kRed, kRed},
      {"the tree removes one of two", [&] { TreeClick("UART0_TX"); }, kGreen, plain},
      {"undo brings the collision back", [&] { Undo(); }, kRed, kRed},
      {"the function view deletes one of two", [&] { FunctionViewDelete("GPIO0_D0"); }, plain, kGreen},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(PaintedPinCell("GPIO0_D0"), s.gpio);
    EXPECT_EQ(PaintedPinCell("UART0_TX"), s.uart);
  }
}

// The check boxes of the tree and the cells of the function and power views rewritten by undo show the
// new state at once: the painted pixels equal those of a full paint, and differ from before the undo.
TEST_F(RepaintTest, TreeNodesAndRewrittenCellsShowTheirNewState) {
  // Tree: a tick from the pin view, and its removal.
  ShowPage(Peri());
  wxTreeCtrl* tree = Peri()->GetTree();
  tree->Expand(TreeNode("uart0"));
  tree->EnsureVisible(TreeNode("UART0_TX"));
  FlushEvents();
  // The node's check box and text; not the full row, whose right end the scroll bar may cover for a while.
  wxRect node, text;
  ASSERT_TRUE(tree->GetBoundingRect(TreeNode("UART0_TX"), node));
  ASSERT_TRUE(tree->GetBoundingRect(TreeNode("UART0_TX"), text, true));
  node.SetRight(text.GetRight() + 4);
  const wxImage clear = PaintedImage(tree, node);
  Post(CMD_ADD_ROUTE, SRC_PIN, ParamsOf("UART0_TX"));
  const wxImage ticked = PaintedImage(tree, node);
  EXPECT_FALSE(SameImage(ticked, clear));
  EXPECT_TRUE(SameImage(ticked, FreshlyPainted(tree, node)));
  Undo();
  EXPECT_TRUE(SameImage(PaintedImage(tree, node), clear));

  // Function view: a property changed as the property editor does it (cell first, then the command),
  // then undone.
  const std::string route = "UART2_TX_M0";
  const int row = Routes()->FindRouteRow(route);
  ASSERT_GE(row, 0);
  RouteGrid()->MakeCellVisible(row, ROUTE_GRID_COL_PULL);
  FlushEvents();
  const wxRect pull = CellRect(RouteGrid(), row, ROUTE_GRID_COL_PULL);
  wxWindow* route_window = RouteGrid()->GetGridWindow();
  const wxImage before = PaintedImage(route_window, pull);
  const std::string pin = std::get<std::string>(ParamsOf(route)[0]);
  RouteGrid()->SetCellValue(row, ROUTE_GRID_COL_PULL, wxS("pull-down"));
  Post(CMD_CHANGE_ROUTE_PROP, SRC_ROUTE,
       UserParams{pin, route, CH_PULL, std::string("pull-down"), std::string("pull-up")});
  const wxImage changed = PaintedImage(route_window, pull);
  EXPECT_FALSE(SameImage(changed, before));
  Undo();
  const wxImage undone = PaintedImage(route_window, pull);
  EXPECT_TRUE(SameImage(undone, before));
  EXPECT_TRUE(SameImage(undone, FreshlyPainted(route_window, pull)));

  // Power view: a supply typed into the grid, then undone.
  ShowPage(Power());
  wxGrid* power = Power()->GetGrid();
  const wxRect supply = CellRect(power, 0, POWER_GRID_COL_SUPPLY);
  const std::string domain = ui::S8(power->GetCellValue(0, POWER_GRID_COL_NAME));
  const std::string old_supply = ui::S8(power->GetCellValue(0, POWER_GRID_COL_SUPPLY));
  const wxImage supply_before = PaintedImage(power->GetGridWindow(), supply);
  power->SetCellValue(0, POWER_GRID_COL_SUPPLY, wxS("vcc_other"));
  Post(CMD_CHANGE_POWER, SRC_POWER, UserParams{domain, 3, std::string("vcc_other"), old_supply});
  EXPECT_FALSE(SameImage(PaintedImage(power->GetGridWindow(), supply), supply_before));
  Undo();
  const wxImage supply_undone = PaintedImage(power->GetGridWindow(), supply);
  EXPECT_TRUE(SameImage(supply_undone, supply_before));
  EXPECT_TRUE(SameImage(supply_undone, FreshlyPainted(power->GetGridWindow(), supply)));
}

}  // namespace

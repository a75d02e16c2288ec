// What only shows under a window manager: the reused property dialog opening at each double-click. The
// test runs openbox on its own X display and skips when it cannot.
#include "lifecycle_test_fixture.h"
#include "panel/property_dlg_ex.h"

namespace {

namespace fs = std::filesystem;

class WindowManagerTest : public lifecycle::LifecycleFixture {};

// The property dialog is made once and reused; a window manager placed it at the first double-click only
// and kept it there afterwards. It opens where each double-click was.
TEST_F(WindowManagerTest, ThePropertyDialogOpensAtEachDoubleClick) {
  WindowManager wm;
  if (!wm.running()) GTEST_SKIP() << "no window manager to run";
  StartWithData();
  const fs::path file = Work() / "demo.ppr";
  fs::copy_file(Dir() / "data" / "CV7100-EVB.ppr", file);
  ASSERT_TRUE(frame_->OpenProjectFile(file, true));
  ASSERT_TRUE(ShowFramed(frame_));
  wxGrid* g = RouteGrid();
  ASSERT_GE(g->GetNumberRows(), 3);
  for (int row : {0, 2, 0}) {
    SCOPED_TRACE(row);
    const wxRect cell = g->CellToRect(row, ROUTE_GRID_COL_TO);
    const wxPoint at = g->CalcScrolledPosition(cell.GetTopLeft()) + wxPoint(10 + 60 * row, 5);
    // Where the function view asks the dialog to open for this event.
    const wxPoint on_screen = g->ClientToScreen(at);
    wxPoint opened_at = wxDefaultPosition;
    const auto near = [&](const wxPoint& p) {
      // The frame's corner goes where the click was; allow for the window manager's decoration.
      return std::abs(p.x - on_screen.x) <= 30 && std::abs(p.y - on_screen.y) <= 40;
    };
    int ticks_shown = 0;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      PropertyDlgEx* d = Routes()->PropertyDialog();
      if (!d || !d->IsShown()) return;
      // Where it settles: a loaded window manager places it late, so watch for up to three seconds.
      opened_at = d->GetScreenPosition();
      if (!near(opened_at) && ++ticks_shown < 20) return;
      look.Stop();
      d->EndModal(wxID_CANCEL);
    });
    look.Start(150);
    wxGridEvent ev(g->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, g, row, ROUTE_GRID_COL_TO, at.x, at.y);
    WithRealDialogs([&] { g->GetEventHandler()->ProcessEvent(ev); });  // returns when the dialog is closed
    look.Stop();
    FlushEvents();
    ASSERT_NE(opened_at, wxDefaultPosition) << "the dialog did not show";
    EXPECT_TRUE(near(opened_at)) << "opened at " << opened_at.x << "," << opened_at.y << ", clicked at " << on_screen.x
                                 << "," << on_screen.y;
  }
}

}  // namespace

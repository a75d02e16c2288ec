// Views that nobody has looked at yet are not made at start; when one is first shown it shows the open
// project as it stands, edits made meanwhile included.
#include <algorithm>

#include <wx/aui/auibook.h>
#include <wx/uiaction.h>

#include "gui_test_util.h"
#include "lifecycle_test_fixture.h"
#include "main_frame_probe.h"
#include "panel/log_panel_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/problem_panel_ex.h"

using namespace lifecycle;

namespace {

class LazyViewsTest : public LifecycleFixture {
 protected:
  bool Built(int id) const { return frame_->IsViewBuilt(id); }

  // A real click on the tab of a view's page.
  void ClickTab(int view_id) {
    wxWindow* page = frame_->PageWindow(view_id);
    ASSERT_NE(page, nullptr);
    wxAuiNotebook* nb = dynamic_cast<wxAuiNotebook*>(page->GetParent());
    ASSERT_NE(nb, nullptr);
    wxAuiTabCtrl* tabs = nullptr;
    int idx = -1;
    ASSERT_TRUE(nb->FindTab(page, &tabs, &idx));
    const wxRect tab = tabs->GetPage(static_cast<size_t>(idx)).rect;
    ASSERT_FALSE(tab.IsEmpty());
    wxUIActionSimulator sim;
    // Left of the tab's middle: the close button sits at its right end.
    sim.MouseMove(tabs->ClientToScreen(wxPoint(tab.x + tab.width / 3, tab.y + tab.height / 2)));
    FlushEvents();
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return nb->GetSelection() == nb->GetPageIndex(page); }))
        << "the tab click never selected the page";
    FlushEvents();
  }

  std::string TabText(int view_id) const {
    wxWindow* page = frame_->PageWindow(view_id);
    auto* nb = dynamic_cast<wxAuiNotebook*>(page->GetParent());
    const int idx = nb->GetPageIndex(page);
    return idx == wxNOT_FOUND ? "<hidden>" : ui::S8(nb->GetPageText(static_cast<size_t>(idx)));
  }
};

TEST_F(LazyViewsTest, AViewFirstShownAfterEditsShowsTheProjectAsItStands) {
  StartWithData();
  frame_->SetSize(wxSize(1400, 850));
  FlushEvents();
  // The selected page of each notebook is made; the others wait.
  for (int id : {MainFrame::MENU_VIEW_PIN_ID, MainFrame::MENU_VIEW_PERI_ID, MainFrame::MENU_VIEW_ROUTE_ID})
    EXPECT_TRUE(Built(id)) << id;
  for (int id : {MainFrame::MENU_VIEW_PROBLEM_ID, MainFrame::MENU_VIEW_PACKAGE_ID, MainFrame::MENU_VIEW_PWD_ID,
                 MainFrame::MENU_VIEW_LOG_ID, MainFrame::MENU_VIEW_OUTPUT_ID})
    EXPECT_FALSE(Built(id)) << id;

  NewProject("CV7100", "CV7100-EVB", "demo");
  ASSERT_TRUE(frame_->IsProjectOpen());
  EXPECT_FALSE(Built(MainFrame::MENU_VIEW_PWD_ID));
  EXPECT_FALSE(Built(MainFrame::MENU_VIEW_PROBLEM_ID));

  // Two edits while the power, problems and log views do not exist: a supply and a removed route.
  ppr::OpenProject& project = *MainFrameProbe(frame_)._project;
  ASSERT_FALSE(project.power().empty());
  const std::string domain = project.power().begin()->first;
  const ppr::Json& entry = project.power().begin()->second;
  const std::string old_supply = entry.is_array() && entry.size() == 3 ? entry[1].get<std::string>() : "";
  Post(CMD_CHANGE_POWER, SRC_POWER, UserParams{domain, POWER_GRID_COL_SUPPLY, std::string("vcc_lazy"), old_supply});
  const std::vector<std::string> routes = TableRoutes();
  ASSERT_FALSE(routes.empty());
  const std::string removed = routes.front();
  Post(CMD_DEL_ROUTE, SRC_PIN, ParamsOf(removed));
  ASSERT_EQ(project.history().undo_list().size(), 2u);

  // The Problems tab counts the problems of the edited project although its view was never made.
  const std::vector<ppr::Problem> problems = ppr::check_rules(project.rule_inputs());
  EXPECT_EQ(TabText(MainFrame::MENU_VIEW_PROBLEM_ID),
            ui::S8(ProblemPanelEx::CaptionOf("eng", ppr::count_problems(problems))));
  EXPECT_FALSE(Built(MainFrame::MENU_VIEW_PROBLEM_ID));

  // Clicked, the power page makes its view, which shows the supply typed while it did not exist.
  ClickTab(MainFrame::MENU_VIEW_PWD_ID);
  ASSERT_TRUE(Built(MainFrame::MENU_VIEW_PWD_ID));
  wxGrid* power = Power()->GetGrid();
  ASSERT_TRUE(power->IsShownOnScreen());
  int row = -1;
  for (int r = 0; r < power->GetNumberRows(); ++r)
    if (ui::S8(power->GetCellValue(r, POWER_GRID_COL_NAME)) == domain) row = r;
  ASSERT_GE(row, 0) << domain;
  EXPECT_EQ(ui::S8(power->GetCellValue(row, POWER_GRID_COL_SUPPLY)), "vcc_lazy");

  // The problems page lists every problem once made.
  ClickTab(MainFrame::MENU_VIEW_PROBLEM_ID);
  ASSERT_TRUE(Built(MainFrame::MENU_VIEW_PROBLEM_ID));
  EXPECT_EQ(frame_->GetProblemView()->List()->GetItemCount(), static_cast<int>(problems.size()));

  // The log, shown from the View menu, lists both records, the newest on top.
  frame_->ViewMenu()->Check(MainFrame::MENU_VIEW_LOG_ID, true);
  frame_->ViewMenu()->SendEvent(MainFrame::MENU_VIEW_LOG_ID, 1);
  FlushEvents();
  ASSERT_TRUE(Built(MainFrame::MENU_VIEW_LOG_ID));
  ASSERT_EQ(Log()->List()->GetItemCount(), 2);
  EXPECT_EQ(LogRow(0)[2], removed);

  // Undo reaches the views made late like the others.
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_EQ(Log()->List()->GetItemCount(), 0);
  EXPECT_EQ(ui::S8(power->GetCellValue(row, POWER_GRID_COL_SUPPLY)), old_supply);
  // The route is back (at the table's end, where an added route goes).
  std::vector<std::string> after = TableRoutes(), before = routes;
  std::sort(after.begin(), after.end());
  std::sort(before.begin(), before.end());
  EXPECT_EQ(after, before);
}

}  // namespace

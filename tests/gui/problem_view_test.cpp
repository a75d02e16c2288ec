// The Problems view in the real window: its rows and tab counts after open, commands, undo and close; the
// jumps of a double-click; the quick fixes of the context menu and their undo; the question before an
// export while errors are present. Both languages.
#include <algorithm>
#include <functional>
#include <set>

#include <wx/uiaction.h>

#include "rules_project_fixture.h"

namespace {

using lifecycle::ExpectBox;

class ProblemViewTest : public RulesProjectFixture {
 protected:
  ProblemPanelEx* View() const { return frame_->GetProblemView(); }
  wxListCtrl* List() const { return ProblemList(); }
  std::string Cell(long row, int col) const { return ProblemCell(row, col); }
  std::vector<std::string> Rules() const {
    std::vector<std::string> out;
    for (long r = 0; r < List()->GetItemCount(); ++r) out.push_back(Cell(r, 1));
    return out;
  }
  std::string TabText() const { return ProblemsTabText(); }
  long RowOf(const std::string& rule) const { return ProblemRowOf(rule); }
  wxPoint RowOnScreen(long row) const { return ProblemRowOnScreen(row); }
  void ShowProblemsPage() { ShowViewPage(MainFrame::MENU_VIEW_PROBLEM_ID); }

  void Undo(int times) {
    for (int i = 0; i < times; ++i) Menu(MainFrame::MENU_EDIT_UNDO_ID);
    FlushEvents();
  }
};

const std::vector<std::string> kErrorRules{"collision",           "mixed-modes",      "unknown-route",
                                           "voltage-unsupported", "domain-no-supply", "domain-no-voltage",
                                           "hidden-property"};

TEST_F(ProblemViewTest, ListsTheProblemsInOrderWithTheCountsInTheTab) {
  OpenRulesProject("errors.ppr");
  wxAuiNotebook* nb = frame_->NotebookLeftBottom();
  // A page of the bottom notebook right beside the pin view, with a View item that hides and shows it.
  EXPECT_EQ(nb->GetPageIndex(View()->GetParent()), 1);
  EXPECT_EQ(frame_->GetPageIndex(nb, wxS("Problems")), 1);
  EXPECT_EQ(Rules(), kErrorRules);
  EXPECT_EQ(Cell(0, 0), "error");
  EXPECT_EQ(Cell(4, 0), "warning");
  EXPECT_EQ(Cell(6, 0), "info");
  EXPECT_EQ(Cell(0, 2), "Pin A1 carries 2 routes: UART2_TX_M0, SPI1_CLK");
  EXPECT_EQ(Cell(0, 3), "pin=A1 routes=UART2_TX_M0|SPI1_CLK");
  EXPECT_EQ(TabText(), "Problems (4 errors, 2 warnings, 1 info)");

  // The severity icons as painted: a red mark on an error row, an amber one on a warning row, a blue one
  // on the info row; counted over the icon's rectangle on screen.
  ShowProblemsPage();
  wxWindow* rows = nullptr;  // the rows are painted by the list's inner window, the tallest child
  for (wxWindow* child : List()->GetChildren())
    if (!rows || child->GetSize().y > rows->GetSize().y) rows = child;
  ASSERT_NE(rows, nullptr);
  rows->Update();
  FlushEvents();
  const auto count_painted = [&](long row, const std::function<bool(int, int, int)>& match) {
    wxRect icon;
    EXPECT_TRUE(List()->GetItemRect(row, icon, wxLIST_RECT_ICON));
    const wxPoint at = rows->ScreenToClient(List()->ClientToScreen(icon.GetPosition()));
    wxBitmap grab(icon.width, icon.height, 24);
    {
      wxClientDC screen(rows);
      wxMemoryDC mem(grab);
      mem.Blit(0, 0, icon.width, icon.height, &screen, at.x, at.y);
    }
    const wxImage image = grab.ConvertToImage();
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        n += match(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    return n;
  };
  const auto red = [](int r, int g, int b) { return r > 170 && g < 80 && b < 80; };
  const auto amber = [](int r, int g, int b) { return r > 200 && g > 130 && g < 200 && b < 60; };
  const auto blue = [](int r, int g, int b) { return r < 80 && g < 130 && b > 170; };
  // The list paints its rows when the X server asks, which may come after the events pumped so far.
  PumpUntil([&] { return count_painted(0, red) > 40 && count_painted(4, amber) > 40; });
  EXPECT_GT(count_painted(0, red), 40);
  EXPECT_EQ(count_painted(0, amber), 0);
  EXPECT_GT(count_painted(4, amber), 40);
  EXPECT_EQ(count_painted(4, red), 0);
  EXPECT_GT(count_painted(6, blue), 40);

  Menu(MainFrame::MENU_PRJ_CLOSE_ID);  // no edits: closes without a question
  FlushEvents();
  EXPECT_EQ(List()->GetItemCount(), 0);
  EXPECT_EQ(TabText(), "Problems");

  // Hidden from the View menu and shown again, the tab keeps its counts.
  ASSERT_TRUE(
      frame_->OpenProjectFile(std::filesystem::path(MUXSMITH_SOURCE_DIR) / "tests/fixtures/rules/warnings.ppr", true));
  FlushEvents();
  frame_->ShowPage(nb, wxS("Problems"), false);
  EXPECT_EQ(TabText(), "<hidden>");
  frame_->ShowPage(nb, wxS("Problems"), true);
  EXPECT_EQ(TabText(), "Problems (0 errors, 2 warnings, 1 info)");
}

TEST_F(ProblemViewTest, ChineseTextsAndCounts) {
  OpenRulesProject("errors.ppr", "cn");
  EXPECT_EQ(TabText(), "问题 (4 个错误, 2 个警告, 1 条信息)");
  EXPECT_EQ(frame_->GetPageIndex(frame_->NotebookLeftBottom(), wxS("问题")), 1);
  EXPECT_EQ(Cell(0, 0), "错误");
  EXPECT_EQ(Cell(0, 2), View()->Problems()[0].message[1]);
  EXPECT_EQ(ui::S8(frame_->ViewMenu()->FindItem(MainFrame::MENU_VIEW_PROBLEM_ID)->GetItemLabelText()), "问题");
}

TEST_F(ProblemViewTest, RefreshedAfterEveryCommandAndUndo) {
  OpenRulesProject("errors.ppr");
  // Removing the stale route takes its problem away; undo brings it back.
  Post(CMD_DEL_ROUTE, SRC_ROUTE, ppr::route_params("", "OLD_SIG", "", "", "", 0));
  EXPECT_EQ(RowOf("unknown-route"), -1);
  EXPECT_EQ(TabText(), "Problems (3 errors, 2 warnings, 1 info)");
  Undo(1);
  EXPECT_NE(RowOf("unknown-route"), -1);
  EXPECT_EQ(TabText(), "Problems (4 errors, 2 warnings, 1 info)");

  // A power edit in the grid counts before any save: VCCIO2 set to a voltage it supports.
  Power()->ChangePower("VCCIO2", 4, "3.3V");  // what the grid editor leaves in the cell
  Post(CMD_CHANGE_POWER, SRC_POWER, {std::string("VCCIO2"), 4, std::string("3.3V"), std::string("1.8V")});
  EXPECT_EQ(RowOf("voltage-unsupported"), -1);
}

TEST_F(ProblemViewTest, DoubleClickJumpsToTheSubjectAndShowsItsView) {
  OpenRulesProject("errors.ppr");
  ShowProblemsPage();
  wxAuiNotebook* bottom = frame_->NotebookLeftBottom();
  wxUIActionSimulator sim;

  // The collision row: the pin view comes to the front with pin A1 selected; the function view selects the
  // first route.
  sim.MouseMove(RowOnScreen(RowOf("collision")));
  FlushEvents();
  sim.MouseDblClick();
  ASSERT_TRUE(PumpUntil([&] { return bottom->GetCurrentPage() == Pins()->GetParent(); }));
  FlushEvents();
  const wxArrayInt pin_rows = PinGrid()->GetSelectedRows();
  ASSERT_EQ(pin_rows.size(), 1u);
  EXPECT_EQ(ui::S8(PinGrid()->GetCellValue(pin_rows[0], 0)), "A1");
  const wxArrayInt route_rows = RouteGrid()->GetSelectedRows();
  ASSERT_EQ(route_rows.size(), 1u);
  EXPECT_EQ(ui::S8(RouteGrid()->GetCellValue(route_rows[0], ROUTE_GRID_COL_TO)), "UART2_TX_M0");

  // The domain row: the power view comes to the front of its notebook, even from hidden, with VCCIO2 selected.
  frame_->ShowPage(frame_->NotebookCenter(), wxS("Power Domain"), false);
  ShowProblemsPage();
  sim.MouseMove(RowOnScreen(RowOf("voltage-unsupported")));
  FlushEvents();
  sim.MouseDblClick();
  ASSERT_TRUE(PumpUntil([&] { return frame_->NotebookCenter()->GetCurrentPage() == Power()->GetParent(); }));
  FlushEvents();
  EXPECT_TRUE(frame_->ViewMenu()->FindItem(MainFrame::MENU_VIEW_PWD_ID)->IsChecked());
  const wxArrayInt power_rows = Power()->GetGrid()->GetSelectedRows();
  ASSERT_EQ(power_rows.size(), 1u);
  EXPECT_EQ(ui::S8(Power()->GetGrid()->GetCellValue(power_rows[0], POWER_GRID_COL_NAME)), "VCCIO2");
}

TEST_F(ProblemViewTest, ContextMenuQuickFixAppliesAndUndoes) {
  OpenRulesProject("errors.ppr");
  ShowProblemsPage();
  const std::vector<std::string> before = TableRoutes();
  const long row = RowOf("collision");
  const std::vector<ppr::QuickFix> fixes = View()->FixesOf(row);
  ASSERT_EQ(fixes.size(), 2u);  // keep either route of pin A1
  EXPECT_EQ(fixes[1].keep, "SPI1_CLK");

  // A real right click opens the menu; the keyboard picks "Go to", then the two fixes in order.
  wxUIActionSimulator sim;
  wxTimer keys;
  int step = 0;
  keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    // Down to the second fix (the separator is skipped), then Return.
    const int chord[] = {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
    if (step < 4) sim.Char(chord[step++]);
    if (step == 4) keys.Stop();
  });
  sim.MouseMove(RowOnScreen(row));
  FlushEvents();
  keys.Start(250);
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return step == 4 && !keys.IsRunning(); }, 5000));
  ASSERT_TRUE(PumpUntil([&] {
    const auto now = TableRoutes();
    return std::find(now.begin(), now.end(), "UART2_TX_M0") == now.end();
  }));
  FlushEvents();
  std::vector<std::string> expected = before;
  expected.erase(std::find(expected.begin(), expected.end(), "UART2_TX_M0"));
  EXPECT_EQ(TableRoutes(), expected);
  EXPECT_EQ(RowOf("collision"), -1);
  EXPECT_EQ(Log()->RecordCount(), 1);
  Undo(1);
  EXPECT_EQ(RowOf("collision"), 0);
  EXPECT_EQ(Log()->RecordCount(), 0);
}

// Without a mouse: Shift+F10 and the Menu key open the focused row's menu below its message, and the
// keyboard picks the fix.
TEST_F(ProblemViewTest, KeyboardOpensTheQuickFixMenuOfTheFocusedRow) {
  OpenRulesProject("errors.ppr");
  ShowProblemsPage();
  struct Case {
    const char* name;
    int key;
    int modifiers;
  };
  const Case cases[] = {{"Shift+F10", WXK_F10, wxMOD_SHIFT}, {"Menu", WXK_MENU, wxMOD_NONE}};
  wxUIActionSimulator sim;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long row = RowOf("collision");
    ASSERT_GE(row, 0);
    // A real click on the row focuses the list and the row.
    sim.MouseMove(RowOnScreen(row));
    FlushEvents();
    sim.MouseClick();
    const auto focused = [&] { return List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED); };
    ASSERT_TRUE(PumpUntil([&] { return focused() == row; })) << "focused row " << focused();
    // The first fix keeps UART2_TX_M0.
    PickFirstFixByKeys(c.key, c.modifiers);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(PumpUntil([&] { return RowOf("collision") == -1; })) << "the fix was not applied";
    const auto routes = TableRoutes();
    EXPECT_EQ(std::count(routes.begin(), routes.end(), "SPI1_CLK"), 0);
    EXPECT_EQ(std::count(routes.begin(), routes.end(), "UART2_TX_M0"), 1);
    // The menu opened below the row's message, not at the pointer or the list's corner.
    wxRect message;
    ASSERT_TRUE(List()->GetSubItemRect(row, 2, message));
    EXPECT_EQ(View()->PopupPoint(), View()->ScreenToClient(List()->ClientToScreen(message.GetBottomLeft())));
    Undo(1);
    ASSERT_EQ(RowOf("collision"), row);
  }
}

// A message cut by its column shows whole in a tooltip over its row; a message that fits has none.
TEST_F(ProblemViewTest, ACutMessageShowsWholeInATooltip) {
  OpenRulesProject("errors.ppr");
  ShowProblemsPage();
  wxWindow* rows = nullptr;  // the rows are painted by the list's inner window, the tallest child
  for (wxWindow* child : List()->GetChildren())
    if (!rows || child->GetSize().y > rows->GetSize().y) rows = child;
  ASSERT_NE(rows, nullptr);
  wxUIActionSimulator sim;
  const long row = RowOf("collision");
  const std::string whole = Cell(row, 2);

  List()->SetColumnWidth(2, 80);
  FlushEvents();
  sim.MouseMove(RowOnScreen(row));
  EXPECT_TRUE(PumpUntil([&] { return ui::S8(rows->GetToolTipText()) == whole; }))
      << "tooltip \"" << ui::S8(rows->GetToolTipText()) << "\"";

  List()->SetColumnWidth(2, List()->GetTextExtent(ui::U8(whole)).x + 60);
  FlushEvents();
  sim.MouseMove(RowOnScreen(row) + wxPoint(4, 0));
  EXPECT_TRUE(PumpUntil([&] { return rows->GetToolTipText().empty(); }))
      << "tooltip \"" << ui::S8(rows->GetToolTipText()) << "\"";
}

TEST_F(ProblemViewTest, EveryQuickFixIsOneEntryThatOneUndoTakesBack) {
  struct Case {
    const char* rule;
    std::size_t fix;
    const char* gone;  // a route the fix removes
  };
  const std::vector<Case> cases{
      {"collision", 0, "SPI1_CLK"},
      {"mixed-modes", 0, "UART2_RX_M1"},  // to M0
      {"mixed-modes", 1, "UART2_TX_M0"},  // to M1
      {"unknown-route", 0, "OLD_SIG"},
  };
  OpenRulesProject("errors.ppr");
  const std::vector<std::string> before = TableRoutes();
  const std::vector<std::string> grid_before = GridRoutes();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + " fix " + std::to_string(c.fix));
    const long row = RowOf(c.rule);
    ASSERT_NE(row, -1);
    const std::vector<ppr::QuickFix> fixes = View()->FixesOf(row);
    ASSERT_GT(fixes.size(), c.fix);
    View()->ApplyFix(row, c.fix);
    FlushEvents();
    const std::vector<std::string> after = TableRoutes();
    EXPECT_EQ(std::find(after.begin(), after.end(), c.gone), after.end());
    EXPECT_EQ(RowOf(c.rule), -1);
    // Moving uart2 to M0 carries UART2_RX_M1's pull-up to UART2_RX_M0, in the function view too.
    if (std::string(c.gone) == "UART2_RX_M1") {
      EXPECT_EQ(RouteCell("UART2_RX_M0", ROUTE_GRID_COL_PULL), "pull-up");
    }
    // The fix is one change-log entry, its row named by the fix's menu text: one Undo takes it back.
    EXPECT_GT(fixes[c.fix].commands.size(), 0u);
    ASSERT_EQ(Log()->RecordCount(), 1);
    EXPECT_EQ(Log()->List()->GetItemText(0, 3), ui::U8(fixes[c.fix].label[0]));
    Undo(1);
    std::vector<std::string> restored = TableRoutes();
    EXPECT_EQ(std::set<std::string>(restored.begin(), restored.end()),
              std::set<std::string>(before.begin(), before.end()));
    EXPECT_NE(RowOf(c.rule), -1);
    EXPECT_EQ(TabText(), "Problems (4 errors, 2 warnings, 1 info)");
  }
  std::vector<std::string> grid_after = GridRoutes();
  EXPECT_EQ(std::set<std::string>(grid_after.begin(), grid_after.end()),
            std::set<std::string>(grid_before.begin(), grid_before.end()));
}

TEST_F(ProblemViewTest, ExportsAskOnceNamingTheErrorCount) {
  OpenRulesProject("errors.ppr");
  const wxString question = wxS("The project has 4 errors (see the Problems view).\nExport anyway?");
  const std::filesystem::path pin_out = Work() / "pins.dtsi";
  const std::filesystem::path power_out = Work() / "power.dtsi";
  {
    // No: nothing is asked further and nothing is written.
    wxTEST_DIALOG(Menu(MainFrame::MENU_FUN_EXPORT_PIN_ID), ExpectBox(question, wxICON_WARNING, wxID_NO));
    wxTEST_DIALOG(Menu(MainFrame::MENU_FUN_EXPORT_POWER_ID), ExpectBox(question, wxICON_WARNING, wxID_NO));
  }
  EXPECT_FALSE(std::filesystem::exists(pin_out));
  {
    // Yes: the usual save dialog and the usual message follow.
    wxTEST_DIALOG(Menu(MainFrame::MENU_FUN_EXPORT_PIN_ID), ExpectBox(question, wxICON_WARNING, wxID_YES),
                  ExpectFileDialog(ui::U8(lifecycle::U8Path(pin_out))),
                  ExpectBox(wxS("Exporting Pin OK"), wxICON_INFORMATION));
    wxTEST_DIALOG(Menu(MainFrame::MENU_FUN_EXPORT_POWER_ID), ExpectBox(question, wxICON_WARNING, wxID_YES),
                  ExpectFileDialog(ui::U8(lifecycle::U8Path(power_out))),
                  ExpectBox(wxS("Exporting Power OK"), wxICON_INFORMATION));
  }
  EXPECT_TRUE(std::filesystem::exists(pin_out));
  EXPECT_TRUE(std::filesystem::exists(power_out));
}

TEST_F(ProblemViewTest, WarningsAloneAskNothingBeforeAnExport) {
  OpenRulesProject("warnings.ppr");
  const std::filesystem::path out = Work() / "pins.dtsi";
  wxTEST_DIALOG(Menu(MainFrame::MENU_FUN_EXPORT_PIN_ID), ExpectFileDialog(ui::U8(lifecycle::U8Path(out))),
                ExpectBox(wxS("Exporting Pin OK"), wxICON_INFORMATION));
  EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace

// A quick fix in the change log as the person drives it with keys and clicks: one row, taken back by one
// Undo or by Undo Last on its row, brought back by one Redo, each time to exactly the routes and properties
// the function view showed. And the routes of a problem named in one order by the window and by the
// command-line program on the saved file, and by the window again after the file is reopened.
#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <sstream>

#include <sys/wait.h>

#include <wx/uiaction.h>

#include "rules_project_fixture.h"

namespace {

namespace fs = std::filesystem;
using lifecycle::ExpectBox;

class QuickFixHistoryTest : public RulesProjectFixture {
 protected:
  ProblemPanelEx* View() const { return frame_->GetProblemView(); }
  wxListCtrl* List() const { return ProblemList(); }
  std::string Cell(long row, int col) const { return ProblemCell(row, col); }
  long RowOf(const std::string& rule) const { return ProblemRowOf(rule); }

  // The function view's rows as shown: the route's name, then its pull, strength, slew, schmitt,
  // direction and level texts.
  std::vector<std::array<std::string, 7>> ShownRoutes() const {
    std::vector<std::array<std::string, 7>> out;
    wxGrid* g = RouteGrid();
    for (int r = 0; r < g->GetNumberRows(); ++r) {
      std::array<std::string, 7> row;
      row[0] = ui::S8(g->GetCellValue(r, ROUTE_GRID_COL_TO));
      for (int c = 0; c < 6; ++c) row[1 + c] = ui::S8(g->GetCellValue(r, ROUTE_GRID_COL_PULL + c));
      out.push_back(row);
    }
    return out;
  }
  // The same rows in name order: a route that an undo brings back comes in at the top, as any route
  // added to the view does, so only the rows themselves are the state to restore.
  std::vector<std::array<std::string, 7>> ShownRoutesByName() const {
    std::vector<std::array<std::string, 7>> out = ShownRoutes();
    std::sort(out.begin(), out.end());
    return out;
  }

  // A chord pressed in the window, with time for the accelerator to be handled; the update-UI pass first
  // enables the menu items the chord belongs to, as an idle window does.
  void Press(int key, int modifiers) {
    UpdateUI();
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    wxStopWatch sw;
    while (sw.Time() < 400) FlushEvents();
  }

  // The routes named by a problem's subjects text ("pin=A1 routes=X|Y ..."), in the order written.
  static std::vector<std::string> RoutesOf(const std::string& subjects) {
    std::vector<std::string> out;
    std::istringstream words(subjects);
    std::string word;
    while (words >> word) {
      if (word.rfind("routes=", 0) != 0) continue;
      std::istringstream names(word.substr(7));
      std::string name;
      while (std::getline(names, name, '|')) out.push_back(name);
    }
    return out;
  }
};

// The quick fix "Move uart2 to mode M0" from the focused row's menu, opened and picked with real keys,
// then Ctrl+Z, Ctrl+Y and Undo Last on the log row clicked by the mouse.
TEST_F(QuickFixHistoryTest, AQuickFixIsOneStepOfUndoRedoAndUndoLast) {
  struct Case {
    const char* language;
    const char* menu_key_name;
    int menu_key;
    int menu_modifiers;
    const char* log_caption;
  };
  const Case cases[] = {{"eng", "Menu", WXK_MENU, wxMOD_NONE, "Log"},
                        {"cn", "Shift+F10", WXK_F10, wxMOD_SHIFT, "日志"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + ", menu by " + c.menu_key_name);
    if (frame_) DestroyFrame();
    fs::remove_all(Dir() / "data");
    fs::remove(Dir() / "config.json");
    OpenRulesProject("errors.ppr", c.language);
    ShowViewPage(MainFrame::MENU_VIEW_PROBLEM_ID);
    frame_->Raise();
    FlushEvents();

    const std::vector<std::array<std::string, 7>> before = ShownRoutesByName();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(Log()->RecordCount(), 0);
    const long row = RowOf("mixed-modes");
    ASSERT_GE(row, 0);
    const std::vector<ppr::QuickFix> fixes = View()->FixesOf(row);
    ASSERT_GE(fixes.size(), 1u);
    const std::string label = fixes[0].label[std::string(c.language) == "cn" ? 1 : 0];
    if (std::string(c.language) == "eng") {
      EXPECT_EQ(label.rfind("Move uart2 to mode M0", 0), 0u) << label;
    }

    // A real click focuses the row; the key opens its menu; Down past "Go to" and the separator to the
    // first fix, then Return.
    wxUIActionSimulator sim;
    sim.MouseMove(ProblemRowOnScreen(row));
    FlushEvents();
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) == row; }));
    PickFirstFixByKeys(c.menu_key, c.menu_modifiers);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(PumpUntil([&] { return RowOf("mixed-modes") == -1; })) << "the fix was not applied";
    FlushEvents();

    // One new log row, named by the fix; the function view changed (UART2_RX_M1 became UART2_RX_M0).
    const std::vector<std::array<std::string, 7>> fixed = ShownRoutes();
    EXPECT_NE(ShownRoutesByName(), before);
    EXPECT_EQ(RouteCell("UART2_RX_M1", ROUTE_GRID_COL_TO), "<none>");
    EXPECT_EQ(RouteCell("UART2_RX_M0", ROUTE_GRID_COL_PULL), "pull-up");  // carried over from UART2_RX_M1
    ASSERT_EQ(Log()->RecordCount(), 1);
    const std::vector<std::string> fix_row = LogRow(0);
    EXPECT_EQ(fix_row[3], label);

    // Ctrl+Z: exactly the rows before the fix, and the log row goes.
    Press('z', wxMOD_CONTROL);
    EXPECT_EQ(ShownRoutesByName(), before);
    EXPECT_EQ(Log()->RecordCount(), 0);
    EXPECT_NE(RowOf("mixed-modes"), -1);

    // Ctrl+Y: exactly the fixed rows in the same order, and the same log row.
    Press('y', wxMOD_CONTROL);
    EXPECT_EQ(ShownRoutes(), fixed);
    ASSERT_EQ(Log()->RecordCount(), 1);
    EXPECT_EQ(LogRow(0), fix_row);
    EXPECT_EQ(RowOf("mixed-modes"), -1);

    // A real click on the log row selects it; Undo Last takes back it and what follows it: the fix alone.
    frame_->ShowPage(frame_->NotebookCenter(), ui::U8(c.log_caption), true);
    ShowViewPage(MainFrame::MENU_VIEW_LOG_ID);
    sim.MouseMove(RowOnScreen(Log()->List(), 0, 3));
    FlushEvents();
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return Log()->FirstSelected() == 0; })) << "selected " << Log()->FirstSelected();
    UpdateUI();
    ASSERT_TRUE(frame_->GetMenuBar()->IsEnabled(MainFrame::MENU_EDIT_UNDO_LAST_ID));
    Menu(MainFrame::MENU_EDIT_UNDO_LAST_ID);
    FlushEvents();
    EXPECT_EQ(ShownRoutesByName(), before);
    EXPECT_EQ(Log()->RecordCount(), 0);
    EXPECT_NE(RowOf("mixed-modes"), -1);
  }
}

// A collision made in the window (SPI1_CLK routed onto A1, which carries UART2_TX_M0) and saved: the
// Problems view, the command-line program on the saved file and the Problems view after reopening name
// the pin's routes in one order.
TEST_F(QuickFixHistoryTest, WindowAndCommandLineNameAProblemsRoutesInOneOrder) {
  const fs::path cli = fs::path(MUXSMITH_APP).parent_path() / "muxsmith-cli";
  ASSERT_TRUE(fs::exists(cli)) << cli << " (build the muxsmith-cli target)";
  const fs::path file = Work() / "collide.ppr";
  OpenRenamedRulesProject("clean.ppr", "collide", file);
  ASSERT_EQ(RowOf("collision"), -1);
  Post(CMD_ADD_ROUTE, SRC_PIN, ParamsOf("SPI1_CLK"));
  ASSERT_TRUE(PumpUntil([&] { return RowOf("collision") != -1; })) << "no collision after the edit";
  const std::vector<std::string> shown = RoutesOf(Cell(RowOf("collision"), 3));
  ASSERT_EQ(std::set<std::string>(shown.begin(), shown.end()), (std::set<std::string>{"SPI1_CLK", "UART2_TX_M0"}))
      << Cell(RowOf("collision"), 3);

  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  ASSERT_NE(ReadText(file).find("SPI1_CLK"), std::string::npos);

  // The program's line of the collision: "error collision: ... [pin=A1 routes=X|Y]".
  const std::string command =
      "'" + cli.string() + "' --data '" + (Dir() / "data").string() + "' validate '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (const size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << out;
  std::string line;
  {
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("error collision:", 0) == 0) line = l;
  }
  ASSERT_FALSE(line.empty()) << out;
  const size_t open = line.rfind('[');
  ASSERT_NE(open, std::string::npos) << line;
  EXPECT_EQ(RoutesOf(line.substr(open + 1, line.size() - open - 2)), shown) << line;

  Menu(MainFrame::MENU_PRJ_CLOSE_ID);  // saved: closes without a question
  FlushEvents();
  ASSERT_EQ(List()->GetItemCount(), 0);
  ASSERT_TRUE(frame_->OpenProjectFile(file, true));
  FlushEvents();
  ASSERT_NE(RowOf("collision"), -1);
  EXPECT_EQ(RoutesOf(Cell(RowOf("collision"), 3)), shown) << Cell(RowOf("collision"), 3);
}

}  // namespace

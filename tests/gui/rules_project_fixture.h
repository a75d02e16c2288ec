// The main window on the small chip of the rule fixtures (tests/fixtures/rules), with one of its projects
// open, and what the window shows about it: the Problems tab's text and the status bar's fields.
#pragma once

#include <filesystem>
#include <string>

#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "lifecycle_test_fixture.h"
#include "panel/problem_panel_ex.h"
#include "ppr/store/file_util.h"

class RulesProjectFixture : public lifecycle::LifecycleFixture {
 protected:
  static std::filesystem::path RulesFixtures() {
    return std::filesystem::path(MUXSMITH_SOURCE_DIR) / "tests/fixtures/rules";
  }

  void OpenRulesProject(const std::string& name, const std::string& language = "eng") {
    std::filesystem::copy(RulesFixtures() / "data", Dir() / "data", std::filesystem::copy_options::recursive);
    Start(language);
    ASSERT_TRUE(frame_->OpenProjectFile(RulesFixtures() / name, true));
    FlushEvents();
  }

  // A copy of a fixture project renamed `name`, written as `file` (whose folder is made), then opened.
  void OpenRenamedRulesProject(const std::string& fixture, const std::string& name, const std::filesystem::path& file,
                               const std::string& language = "eng") {
    ppr::Json project = ppr::read_json_file(RulesFixtures() / fixture);
    project["name"] = name;
    WriteText(file, ppr::dump_json(project));
    std::filesystem::copy(RulesFixtures() / "data", Dir() / "data", std::filesystem::copy_options::recursive);
    Start(language);
    ASSERT_TRUE(frame_->OpenProjectFile(file, true));
    FlushEvents();
  }

  // The Problems page's tab text as the notebook shows it; "<hidden>" while the page is hidden.
  std::string ProblemsTabText() const {
    wxAuiNotebook* nb = frame_->NotebookLeftBottom();
    const int idx = nb->GetPageIndex(frame_->PageWindow(MainFrame::MENU_VIEW_PROBLEM_ID));
    return idx == wxNOT_FOUND ? "<hidden>" : ui::S8(nb->GetPageText(static_cast<size_t>(idx)));
  }

  std::string StatusText(int field) const { return ui::S8(frame_->GetStatusBar()->GetStatusText(field)); }

  // The Problems view's list and what it shows: a cell's text, the first row of a rule (-1: none), and the
  // screen point of a row's text in a column, where a real click on it lands (by default its message).
  wxListCtrl* ProblemList() const { return frame_->GetProblemView()->List(); }
  std::string ProblemCell(long row, int col) const { return ui::S8(ProblemList()->GetItemText(row, col)); }
  long ProblemRowOf(const std::string& rule) const {
    for (long r = 0; r < ProblemList()->GetItemCount(); ++r)
      if (ProblemCell(r, 1) == rule) return r;
    return -1;
  }
  static wxPoint RowOnScreen(wxListCtrl* list, long row, int col) {
    wxRect rect;
    EXPECT_TRUE(list->GetSubItemRect(row, col, rect));
    return list->ClientToScreen(wxPoint(rect.x + 10, rect.y + rect.height / 2));
  }
  wxPoint ProblemRowOnScreen(long row) const { return RowOnScreen(ProblemList(), row, 2); }

  // Opens the focused problem's menu with a real key (the Menu key, or Shift+F10) and picks its first
  // quick fix a key at a time, as a person does: Down past "Go to" and the separator, then Return.
  void PickFirstFixByKeys(int key, int modifiers) {
    wxUIActionSimulator sim;
    wxTimer keys;
    int step = 0;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      const int chord[] = {WXK_DOWN, WXK_DOWN, WXK_RETURN};
      if (step < 3) sim.Char(chord[step++]);
      if (step == 3) keys.Stop();
    });
    keys.Start(250);
    sim.Char(key, modifiers);
    ASSERT_TRUE(PumpUntil([&] { return step == 3 && !keys.IsRunning(); }, 5000)) << "the menu keys were not sent";
  }
};

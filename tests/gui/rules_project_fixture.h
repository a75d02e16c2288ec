// The main window on the small chip of the rule fixtures (tests/fixtures/rules), with one of its projects
// open, and what the window shows about it: the Problems tab's text and the status bar's fields.
#pragma once

#include <filesystem>
#include <string>

#include <wx/statusbr.h>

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
    const int idx = nb->GetPageIndex(frame_->GetProblemView()->GetParent());
    return idx == wxNOT_FOUND ? "<hidden>" : ui::S8(nb->GetPageText(static_cast<size_t>(idx)));
  }

  std::string StatusText(int field) const { return ui::S8(frame_->GetStatusBar()->GetStatusText(field)); }
};

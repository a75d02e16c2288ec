// The Problems tab and the status bar count every severity the view lists: infos as well as errors and
// warnings, in both languages, with the English singular and plural forms.
#include "rules_project_fixture.h"

namespace {

class ProblemCountsTest : public RulesProjectFixture {};

TEST_F(ProblemCountsTest, TabAndStatusBarCountTheInfosTheViewLists) {
  struct Case {
    const char* project;
    const char* language;
    std::size_t listed;  // rows of the Problems view
    const char* counts;  // the tab's text, and the status bar's problems field
  };
  // infos_only: four hidden properties and nothing else. infos_mixed: a collision and an unknown route, a
  // domain without a supply, and the same four hidden properties.
  const Case cases[] = {
      {"infos_only.ppr", "eng", 4, "Problems (0 errors, 0 warnings, 4 infos)"},
      {"infos_only.ppr", "cn", 4, "问题 (0 个错误, 0 个警告, 4 条信息)"},
      {"infos_mixed.ppr", "eng", 7, "Problems (2 errors, 1 warning, 4 infos)"},
      {"infos_mixed.ppr", "cn", 7, "问题 (2 个错误, 1 个警告, 4 条信息)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.project) + " " + c.language);
    OpenRulesProject(c.project, c.language);
    EXPECT_EQ(frame_->GetProblemView()->List()->GetItemCount(), static_cast<int>(c.listed));
    EXPECT_EQ(ProblemsTabText(), c.counts);
    EXPECT_EQ(StatusText(3), c.counts);
    DestroyFrame();
    std::filesystem::remove_all(Dir() / "data");
    std::filesystem::remove(Dir() / "config.json");
  }
}

// An edit that takes one info away, and its undo: the tab and the status bar follow, down to the singular.
TEST_F(ProblemCountsTest, CountsFollowAnEditAndItsUndo) {
  OpenRulesProject("infos_only.ppr");
  const UserParams params = ParamsOf("UART2_TX_M0");
  // The output-only route's stored schmitt setting is cleared: three infos are left.
  Post(CMD_CHANGE_ROUTE_PROP, SRC_PIN,
       {std::get<std::string>(params[0]), std::string("UART2_TX_M0"), CH_SCHMITT, std::string(""),
        std::string("schmitt")});
  EXPECT_EQ(ProblemsTabText(), "Problems (0 errors, 0 warnings, 3 infos)");
  EXPECT_EQ(StatusText(3), "Problems (0 errors, 0 warnings, 3 infos)");
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_EQ(ProblemsTabText(), "Problems (0 errors, 0 warnings, 4 infos)");
  EXPECT_EQ(StatusText(3), "Problems (0 errors, 0 warnings, 4 infos)");
}

}  // namespace

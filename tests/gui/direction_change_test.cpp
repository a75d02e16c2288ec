// A direction picked in the property dialog decides what the function view shows, what the pinctrl
// export writes and what the checks report, and all three agree: a value stored while its direction hid
// it shows as soon as it applies, because the export then writes it.
#include "property_dlg_expect.h"
#include "rules_project_fixture.h"

namespace {

class DirectionChangeTest : public RulesProjectFixture {
 protected:
  // Double-clicks the route's row and plays the user in the property dialog.
  void Edit(const std::string& route, std::function<void(PropertyDlgEx*)> act) {
    const int row = Routes()->FindRouteRow(route);
    ASSERT_GE(row, 0);
    wxGrid* g = RouteGrid();
    wxGridEvent ev(g->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, g, row, ROUTE_GRID_COL_PULL, 20, 20);
    wxTEST_DIALOG(g->GetEventHandler()->ProcessEvent(ev), wxExpectModal<PropertyDlgEx>(std::move(act)));
    FlushEvents();
  }
  // The route's line of the pinctrl export.
  std::string ExportedLine(const std::string& route) const {
    const std::string text = Routes()->DataSource()->get_dts_string("TRULES");
    const std::size_t at = text.find("/* " + route + " */\n");
    if (at == std::string::npos) return "<not exported>";
    const std::size_t start = text.find('\n', at) + 1;
    return text.substr(start, text.find('\n', start) - start);
  }
  // The hidden-property problems the Problems view lists for the route, as "property: message".
  std::vector<std::string> HiddenOf(const std::string& route) const {
    std::vector<std::string> out;
    for (const ppr::Problem& p : frame_->GetProblemView()->Problems())
      if (p.rule == ppr::kRuleHiddenProperty && p.routes == std::vector<std::string>{route})
        out.push_back(p.property.value_or("") + ": " + p.message[0]);
    return out;
  }
};

TEST_F(DirectionChangeTest, ASchmittStoredUnderAnOutputShowsOnceTheDirectionTakesInput) {
  OpenRulesProject("infos_only.ppr");  // UART2_TX_M0: direction O, Schmitt "schmitt" stored
  const std::string route = "UART2_TX_M0";
  EXPECT_EQ(RouteCell(route, ROUTE_GRID_COL_SCHMITT), "");
  EXPECT_EQ(ExportedLine(route), "\t\t\t\t<0 CV_PA1 1 &pcfg_pull_none>,");
  EXPECT_EQ(HiddenOf(route), (std::vector<std::string>{
                                 "schmitt: Route UART2_TX_M0: Schmitt trigger \"schmitt\" is stored but not exported "
                                 "(direction \"O\")"}));

  Edit(route, [](PropertyDlgEx* d) {
    dlgtest::PickChoice(d->m_choice_dir, ppr::DIR_I_O);
    dlgtest::Apply(d);
  });
  EXPECT_EQ(Routes()->DataSource()->get_property(route, "dir"), "I/O");
  // The row shows what the export now writes, and the checks no longer call it hidden.
  EXPECT_EQ(RouteCell(route, ROUTE_GRID_COL_DIR), "I/O");
  EXPECT_EQ(RouteCell(route, ROUTE_GRID_COL_SCHMITT), "schmitt");
  EXPECT_EQ(ExportedLine(route), "\t\t\t\t<0 CV_PA1 1 &pcfg_pull_none_smt>,");
  EXPECT_TRUE(HiddenOf(route).empty()) << HiddenOf(route).front();

  // Undo takes the direction back, and the row hides the value again.
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_EQ(RouteCell(route, ROUTE_GRID_COL_DIR), "O");
  EXPECT_EQ(RouteCell(route, ROUTE_GRID_COL_SCHMITT), "");
  EXPECT_EQ(ExportedLine(route), "\t\t\t\t<0 CV_PA1 1 &pcfg_pull_none>,");
  EXPECT_EQ(HiddenOf(route).size(), 1u);
}

}  // namespace

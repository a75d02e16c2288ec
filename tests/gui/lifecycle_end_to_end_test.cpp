// One whole job in the real window: a new project from a board template, edits in every view, an undo,
// save, close and reopen from the recent list; the views and the file show exactly what was saved.
#include <functional>

#include "main_frame_probe.h"
#include "lifecycle_test_fixture.h"
#include "property_dlg_expect.h"
#include "ppr/store/file_util.h"

using namespace lifecycle;
namespace fs = std::filesystem;

namespace {

class EndToEndTest : public LifecycleFixture {
 protected:
  void RightClickPinCell(const std::string& route) {
    const UserParams p = ParamsOf(route);
    const int row = PinRow(std::get<std::string>(p[0]));
    ASSERT_GE(row, 0);
    wxGrid* g = PinGrid();
    wxGridEvent e(g->GetId(), wxEVT_GRID_CELL_RIGHT_CLICK, g, row, 2 + std::get<int>(p[5]));
    g->GetEventHandler()->ProcessEvent(e);
    FlushEvents();
  }

  void ClickTreeBox(const std::string& signal) {
    const wxTreeItemId item = TreeNode(signal);
    ASSERT_TRUE(item.IsOk()) << signal;
    wxTreeEvent ev(wxEVT_TREE_STATE_IMAGE_CLICK, Peri()->GetTree(), item);
    Peri()->GetTree()->GetEventHandler()->ProcessEvent(ev);
    FlushEvents();
  }

  // Double-clicks the route's row and lets `act` play the user in the property dialog.
  void EditProperties(const std::string& route, std::function<void(PropertyDlgEx*)> act) {
    const int row = Routes()->FindRouteRow(route);
    ASSERT_GE(row, 0) << route;
    wxGrid* g = RouteGrid();
    wxGridEvent ev(g->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, g, row, ROUTE_GRID_COL_PULL, 20, 20);
    wxTEST_DIALOG(g->GetEventHandler()->ProcessEvent(ev), wxExpectModal<PropertyDlgEx>(std::move(act)));
    FlushEvents();
  }

  // Types a supply into the power view's grid as the user does.
  void TypeSupply(int row, const wxString& value) {
    ShowViewPage(MainFrame::MENU_VIEW_PWD_ID);  // in front, where the user types
    wxGrid* grid = Power()->GetGrid();
    grid->SetFocus();
    grid->SetGridCursor(row, POWER_GRID_COL_SUPPLY);
    grid->EnableCellEditControl();
    FlushEvents();
    wxGridCellEditor* ed = grid->GetCellEditor(row, POWER_GRID_COL_SUPPLY);
    auto* text = dynamic_cast<wxTextCtrl*>(ed->GetControl());
    ed->DecRef();
    ASSERT_NE(text, nullptr);
    text->SetValue(value);
    grid->DisableCellEditControl();
    FlushEvents();
  }
};

TEST_F(EndToEndTest, NewEditUndoSaveCloseReopen) {
  StartWithData();
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_NEW_ID), ExpectNewProject("CV7100", "CV7100-EVB", "e2e"));
  ASSERT_TRUE(frame_->IsProjectOpen());

  RightClickPinCell("UART0_TX");
  ClickTreeBox("I2C0_SDA");
  ASSERT_TRUE(Routes()->DataSource()->data().contains("UART0_TX"));
  ASSERT_TRUE(Routes()->DataSource()->data().contains("I2C0_SDA"));

  std::string pull;
  EditProperties("UART0_TX", [&](PropertyDlgEx* d) {
    dlgtest::PickChoice(d->m_choice_pull, 1);
    pull = ui::S8(d->m_choice_pull->GetString(1));
    dlgtest::Apply(d);
  });
  ASSERT_FALSE(pull.empty());
  EXPECT_EQ(RouteCell("UART0_TX", ROUTE_GRID_COL_PULL), pull);
  const std::string domain = ui::S8(Power()->GetGrid()->GetCellValue(3, POWER_GRID_COL_NAME));
  TypeSupply(3, wxS("vcc_e2e"));
  // A last change, then undone.
  EditProperties("I2C0_SDA", [&](PropertyDlgEx* d) {
    dlgtest::PickChoice(d->m_choice_pull, 1);
    dlgtest::Apply(d);
  });
  ASSERT_EQ(Log()->RecordCount(), 5);
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_EQ(RouteCell("I2C0_SDA", ROUTE_GRID_COL_PULL), "");

  const fs::path file = Work() / "e2e.ppr";
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectSaveDialog(ui::U8(U8Path(file)), wxS("e2e")),
                ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  Menu(MainFrame::MENU_PRJ_CLOSE_ID);  // nothing pending: no question
  ASSERT_FALSE(frame_->IsProjectOpen());

  // The file: the template under the new name, the two new routes appended, the supply set.
  ppr::Json expected = ppr::Json::parse(ReadText(Dir() / "data" / "CV7100-EVB.ppr"));
  expected["name"] = "e2e";
  expected["modified_date"] = ppr::local_date();
  expected["io_route"]["UART0_TX"] = ppr::Json::array({pull, "", "", "", "O", ""});
  expected["io_route"]["I2C0_SDA"] = ppr::Json::array({"", "", "", "", "I/O", ""});
  ASSERT_TRUE(expected["io_power_domain"].contains(domain)) << domain;
  expected["io_power_domain"][domain][1] = "vcc_e2e";
  EXPECT_EQ(ReadText(file), ppr::dump_json(expected));

  // Reopen from the recent list: every view shows what was saved.
  ASSERT_EQ(RecentLabels().front(), "e2e");
  Menu(MainFrame::MENU_PRJ_RECENT_ID_BASE);
  ASSERT_TRUE(frame_->IsProjectOpen());
  EXPECT_EQ(MainFrameProbe(frame_).project()->SavePath(), file);
  EXPECT_EQ(ui::S8(frame_->GetTitle()), ui::S8(frame_->BaseTitle()) + "(Current Project:e2e)");
  EXPECT_EQ(TableRoutes().size(), 30u);
  EXPECT_EQ(RouteGrid()->GetNumberRows(), 30);
  EXPECT_EQ(RouteCell("UART0_TX", ROUTE_GRID_COL_PULL), pull);
  EXPECT_EQ(RouteCell("I2C0_SDA", ROUTE_GRID_COL_DIR), "I/O");
  EXPECT_TRUE(TreeChecked("UART0_TX"));
  EXPECT_TRUE(TreeChecked("I2C0_SDA"));
  EXPECT_EQ(Pins()->DataSource()->get_route(std::get<std::string>(ParamsOf("UART0_TX")[0])),
            std::vector<std::string>{"UART0_TX"});
  EXPECT_EQ(ui::S8(Power()->GetGrid()->GetCellValue(3, POWER_GRID_COL_SUPPLY)), "vcc_e2e");
  EXPECT_EQ(Log()->RecordCount(), 0);
}

}  // namespace

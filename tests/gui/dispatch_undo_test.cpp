// Commands applied by the main window to every view, the change log, and undo through the Edit items.
#include "main_frame_probe.h"
#include "lifecycle_test_fixture.h"
#include "property_dlg_expect.h"

using namespace lifecycle;

namespace {

// Fixture for tests that post commands to the main window and then compare the views, the data
// sources, the change log and the undo records. Each test starts with a new project already open.
class DispatchTest : public LifecycleFixture {
 protected:
  void SetUp() override {
    StartWithData();
    NewProject("CV7100", "CV7100-EVB", "demo");
    ASSERT_TRUE(frame_->IsProjectOpen());
  }

  // Records counts undo records and Rows counts change log lines. A logged edit adds one to both
  // and an undo removes one from both, so the tests check them side by side.
  std::size_t Records() const { return MainFrameProbe(frame_).history().undo_list().size(); }
  long Rows() const { return Log()->RecordCount(); }
};

TEST_F(DispatchTest, AddThenUndoLeavesNoTraceInAnyView) {
  // Read before the route is added, as the baseline for both colour checks: different while
  // routed, equal again after the undo.
  const wxColour plain = PinCellColour("UART0_TX");
  Post(CMD_ADD_ROUTE, SRC_PIN, ParamsOf("UART0_TX"));
  // The route table appends, so the new route is last here although the grid shows it first.
  EXPECT_EQ(TableRoutes().back(), "UART0_TX");
  EXPECT_EQ(GridRoutes().front(), "UART0_TX");  // new rows go to the top of the function view
  EXPECT_EQ(RouteCell("UART0_TX", ROUTE_GRID_COL_DIR), "O");
  EXPECT_TRUE(TreeChecked("UART0_TX"));
  EXPECT_NE(PinCellColour("UART0_TX"), plain);
  EXPECT_EQ(Pins()->DataSource()->get_route("F12"), std::vector<std::string>{"UART0_TX"});
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(LogRow(0), (std::vector<std::string>{"Add", "F12", "UART0_TX", ""}));
  ASSERT_EQ(Records(), 1u);
  EXPECT_EQ(MainFrameProbe(frame_).history().undo_list().front().record.op, OP_ADD);

  UpdateUI();
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  // The record and its row go at once; the inverse command arrives through the queue.
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Records(), 0u);
  FlushEvents();
  EXPECT_EQ(RouteCell("UART0_TX", ROUTE_GRID_COL_DIR), "<none>");
  EXPECT_FALSE(Routes()->DataSource()->data().contains("UART0_TX"));
  EXPECT_FALSE(TreeChecked("UART0_TX"));
  EXPECT_EQ(PinCellColour("UART0_TX"), plain);
  EXPECT_TRUE(Pins()->DataSource()->get_route("F12").empty());
  EXPECT_EQ(Rows(), 0);  // undo is not recorded
  EXPECT_EQ(Records(), 0u);
}

TEST_F(DispatchTest, UndoOfADeletionBringsTheRouteBackWithItsProperties) {
  // A copy of the row, because the deletion below takes the original out of the table.
  const ppr::RouteRow before = *Routes()->DataSource()->data().find("UART2_TX_M0");
  // A stored pull value makes the test meaningful: a route brought back with blank properties
  // would fail the comparison below.
  ASSERT_EQ(before[ppr::COL_PULL], "pull-up");
  Post(CMD_DEL_ROUTE, SRC_ROUTE, ParamsOf("UART2_TX_M0"));
  EXPECT_EQ(RouteCell("UART2_TX_M0", ROUTE_GRID_COL_PULL), "<none>");
  EXPECT_EQ(LogRow(0)[0], "Del");

  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  ASSERT_TRUE(Routes()->DataSource()->data().contains("UART2_TX_M0"));
  // Compares the whole row, so a property that the cell checks below don't read must come back
  // too.
  EXPECT_EQ(*Routes()->DataSource()->data().find("UART2_TX_M0"), before);
  EXPECT_EQ(RouteCell("UART2_TX_M0", ROUTE_GRID_COL_PULL), "pull-up");
  EXPECT_EQ(RouteCell("UART2_TX_M0", ROUTE_GRID_COL_STRENGTH), "level 2");
  EXPECT_TRUE(TreeChecked("UART2_TX_M0"));
  EXPECT_EQ(Rows(), 0);
}

TEST_F(DispatchTest, TwoChangesOfOnePropertyUndoneOneStepAtATime) {
  const std::string pin = std::get<std::string>(ParamsOf("UART2_TX_M0")[0]);
  // Posts one pull change. The command takes the new value before the old one, while the log
  // prints old first: change("none", "pull-down") is logged as "pull-down==>none".
  auto change = [&](const std::string& new_value, const std::string& old_value) {
    Post(CMD_CHANGE_ROUTE_PROP, SRC_ROUTE, UserParams{pin, std::string("UART2_TX_M0"), CH_PULL, new_value, old_value});
  };
  change("pull-down", "pull-up");
  // The old value must be what the previous change stored, because undo writes it back. The pull
  // goes pull-up, pull-down, none, and two undos walk it back through pull-down to pull-up.
  change("none", "pull-down");
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(LogRow(0), (std::vector<std::string>{"Property", pin, "UART2_TX_M0", "pull-down==>none"}));
  EXPECT_EQ(Routes()->DataSource()->get_property("UART2_TX_M0", "pull"), "none");

  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_EQ(Routes()->DataSource()->get_property("UART2_TX_M0", "pull"), "pull-down");
  EXPECT_EQ(RouteCell("UART2_TX_M0", ROUTE_GRID_COL_PULL), "pull-down");
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_EQ(Routes()->DataSource()->get_property("UART2_TX_M0", "pull"), "pull-up");
  EXPECT_EQ(RouteCell("UART2_TX_M0", ROUTE_GRID_COL_PULL), "pull-up");
  EXPECT_EQ(Rows(), 0);
}

// Five edits of different kinds, with the jumps in between leaving no record.
class FiveEditsTest : public DispatchTest {
 protected:
  // Reads the starting values first, then posts the edits. The row numbers on the right are the
  // final log positions: the log is newest first, so the first of five edits ends at row 4.
  void SetUp() override {
    DispatchTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // edits would run with no project open.
    if (HasFatalFailure()) return;
    start_routes = TableRoutes();
    domain = ui::S8(Power()->GetGrid()->GetCellValue(0, POWER_GRID_COL_NAME));
    old_supply = ui::S8(Power()->GetGrid()->GetCellValue(0, POWER_GRID_COL_SUPPLY));
    old_voltage = ui::S8(Power()->GetGrid()->GetCellValue(0, POWER_GRID_COL_VAL));
    const std::string pin = std::get<std::string>(ParamsOf("UART2_TX_M0")[0]);

    Post(CMD_ADD_ROUTE, SRC_PIN, ParamsOf("UART0_TX"));                        // row 4
    Post(CMD_JUMP_INTO_ROUTE, SRC_NONE, UserParams{std::string("UART0_TX")});  // not logged
    Post(CMD_ADD_ROUTE, SRC_IP, ParamsOf("SPI0_CLK"));                         // row 3
    Post(CMD_CHANGE_ROUTE_PROP, SRC_ROUTE,                                     // row 2
         UserParams{pin, std::string("UART2_TX_M0"), CH_STRENGTH, std::string("level 5"), std::string("level 2")});
    // The power view writes the cell itself before it posts.
    Power()->GetGrid()->SetCellValue(0, POWER_GRID_COL_SUPPLY, wxS("vcc_new"));
    // The number is the grid column that the log prints as "Col3"; the voltage change below uses
    // 4. The old value comes from old_supply, since the cell already holds the new text.
    Post(CMD_CHANGE_POWER, SRC_POWER, UserParams{domain, 3, std::string("vcc_new"), old_supply});  // row 1
    Post(CMD_JUMP_INTO_PIN, SRC_NONE, UserParams{pin});                                            // not logged
    Power()->GetGrid()->SetCellValue(0, POWER_GRID_COL_VAL, wxS("3.3V"));
    Post(CMD_CHANGE_POWER, SRC_POWER, UserParams{domain, 4, std::string("3.3V"), old_voltage});  // row 0
  }

  // The state before the edits, which the tests compare with after undoing.
  std::vector<std::string> start_routes;
  std::string domain, old_supply, old_voltage;
};

TEST_F(FiveEditsTest, LogRowsMatchRecordsAndPowerNamesItsColumn) {
  ASSERT_EQ(Rows(), 5);
  // Fatal on purpose: the loop below indexes the first five records.
  ASSERT_EQ(Records(), 5u);
  EXPECT_EQ(LogRow(0), (std::vector<std::string>{"Power", "", "", domain + " Col4 " + old_voltage + "==>3.3V"}));
  EXPECT_EQ(LogRow(1), (std::vector<std::string>{"Power", "", "", domain + " Col3 " + old_supply + "==>vcc_new"}));
  EXPECT_EQ(LogRow(2)[3], "level 2==>level 5");
  EXPECT_EQ(LogRow(3)[2], "SPI0_CLK");
  EXPECT_EQ(LogRow(4)[2], "UART0_TX");
  // Newest first like the log rows, so the two additions, posted earliest, come last.
  const RecordOPType ops[] = {OP_CHANGE_POWER, OP_CHANGE_POWER, OP_CHANGE_PROP, OP_ADD, OP_ADD};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(MainFrameProbe(frame_).history().undo_list()[static_cast<std::size_t>(i)].record.op, ops[i]) << i;
}

TEST_F(FiveEditsTest, UndoLastWithTheThirdRowSelectedUndoesTheThreeNewest) {
  Menu(MainFrame::MENU_EDIT_UNDO_LAST_ID);  // no selection: nothing
  FlushEvents();
  EXPECT_EQ(Rows(), 5);

  // Row 2 is the third newest, so rows 0 to 2 are undone (voltage, supply, strength) and 5 - 3 = 2
  // remain, with SPI0_CLK as the newest.
  Log()->List()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  Menu(MainFrame::MENU_EDIT_UNDO_LAST_ID);
  EXPECT_EQ(Rows(), 2);  // at once
  EXPECT_EQ(Records(), 2u);
  EXPECT_EQ(LogRow(0)[2], "SPI0_CLK");
  FlushEvents();
  EXPECT_EQ(ui::S8(Power()->GetGrid()->GetCellValue(0, POWER_GRID_COL_VAL)), old_voltage);
  EXPECT_EQ(ui::S8(Power()->GetGrid()->GetCellValue(0, POWER_GRID_COL_SUPPLY)), old_supply);
  EXPECT_EQ(Routes()->DataSource()->get_property("UART2_TX_M0", "strength"), "level 2");
  EXPECT_TRUE(Routes()->DataSource()->data().contains("SPI0_CLK"));
  EXPECT_EQ(Rows(), 2);
}

TEST_F(FiveEditsTest, UndoAllRestoresTheStartingTables) {
  // A second change of the same property: only newest-first undo brings the first value back.
  const std::string pin = std::get<std::string>(ParamsOf("UART2_TX_M0")[0]);
  // SetUp already moved the strength from level 2 to level 5, so level 5 is the old value here.
  // Undone newest first it goes 7, 5, 2; oldest first would write level 2 and then end on level 5.
  Post(CMD_CHANGE_ROUTE_PROP, SRC_ROUTE,
       UserParams{pin, std::string("UART2_TX_M0"), CH_STRENGTH, std::string("level 7"), std::string("level 5")});
  ASSERT_EQ(Rows(), 6);
  Menu(MainFrame::MENU_EDIT_RESET_ID);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Records(), 0u);
  FlushEvents();
  // Compares order as well as content, so the remaining routes must also keep their places.
  EXPECT_EQ(TableRoutes(), start_routes);
  EXPECT_EQ(Routes()->DataSource()->get_property("UART2_TX_M0", "strength"), "level 2");
  EXPECT_FALSE(TreeChecked("UART0_TX"));
  EXPECT_FALSE(TreeChecked("SPI0_CLK"));
  EXPECT_TRUE(Pins()->DataSource()->get_route("F12").empty());
  EXPECT_EQ(ui::S8(Power()->GetGrid()->GetCellValue(0, POWER_GRID_COL_SUPPLY)), old_supply);
  EXPECT_EQ(Rows(), 0);
}

// A strength that the direction hides is still stored; changing it together with the direction in one
// Apply must record the stored text, so Undo All brings it back rather than an empty one.
TEST_F(DispatchTest, UndoAllOfAnEditBringsBackAStrengthTheDirectionHid) {
  const std::string route = "EMMC_CMD";
  ASSERT_EQ(Routes()->DataSource()->get_property(route, "dir"), "I/O");
  ASSERT_EQ(Routes()->DataSource()->get_property(route, "strength"), "level 3");
  // Double-clicks the route's row in the function view and plays the user in the property dialog.
  auto edit = [&](std::function<void(PropertyDlgEx*)> act) {
    const int row = Routes()->FindRouteRow(route);
    // Leaves only this lambda when it fails; the test body carries on after the call.
    ASSERT_GE(row, 0);
    wxGrid* g = RouteGrid();
    wxGridEvent ev(g->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, g, row, ROUTE_GRID_COL_PULL, 20, 20);
    // ProcessEvent runs the handler synchronously, so the modal dialog opens inside this macro and
    // act runs while it is up.
    wxTEST_DIALOG(g->GetEventHandler()->ProcessEvent(ev), wxExpectModal<PropertyDlgEx>(std::move(act)));
    FlushEvents();
  };
  edit([](PropertyDlgEx* d) {
    dlgtest::PickChoice(d->m_choice_dir, ppr::DIR_I);
    dlgtest::Apply(d);
  });
  // A refill applies the direction rule: the stored strength no longer shows.
  Routes()->m_text_filter_route->SetValue(wxS("EMMC"));
  Routes()->m_text_filter_route->SetValue(wxString());
  FlushEvents();
  ASSERT_EQ(RouteCell(route, ROUTE_GRID_COL_STRENGTH), "");
  // Together with the empty cell above this is the state under test: hidden in the view, still
  // stored.
  ASSERT_EQ(Routes()->DataSource()->get_property(route, "strength"), "level 3");

  edit([](PropertyDlgEx* d) {
    // The dialog has nothing selected for the hidden strength, so the old text in the record can't
    // come from this control.
    EXPECT_EQ(d->m_choice_drive->GetSelection(), wxNOT_FOUND);
    dlgtest::PickChoice(d->m_choice_dir, ppr::DIR_O);
    dlgtest::PickChoice(d->m_choice_drive, 2);  // "level 1"
    dlgtest::Apply(d);
  });
  // One row from the first dialog (direction) and two from the second (direction and strength).
  ASSERT_EQ(Rows(), 3);
  EXPECT_EQ(LogRow(0)[3], "level 3==>level 1");
  EXPECT_EQ(Routes()->DataSource()->get_property(route, "strength"), "level 1");

  // Newest first, this puts back strength level 3, then direction I, then I/O.
  Menu(MainFrame::MENU_EDIT_RESET_ID);
  FlushEvents();
  EXPECT_EQ(Routes()->DataSource()->get_property(route, "strength"), "level 3");
  EXPECT_EQ(Routes()->DataSource()->get_property(route, "dir"), "I/O");
  EXPECT_EQ(Rows(), 0);
}

TEST_F(DispatchTest, CommandsWithoutAProjectAndReservedCommandsAreIgnored) {
  Post(CMD_CHANGE_ROUTE, SRC_ROUTE, ParamsOf("UART0_TX"));
  Post(CMD_JUMP_INTO_REG, SRC_NONE, UserParams{std::string("GRF")});
  EXPECT_EQ(Rows(), 0);
  // The same parameters add a route in the first test, so here only the reset project state can
  // account for the empty log.
  const UserParams params = ParamsOf("UART0_TX");
  MainFrameProbe(frame_).ResetProjectState();
  Post(CMD_ADD_ROUTE, SRC_PIN, params);
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(MainFrameProbe(frame_).history().undo_list().empty());
}

}  // namespace

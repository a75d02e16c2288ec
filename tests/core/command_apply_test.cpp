/*
 * Runs user commands against the pin table and the route table and checks three things: the
 * tables' contents, the undo record and the text of the log row. A command goes through
 * apply_command_tables, its record, if there is one, goes to the front of the log, and undo turns
 * the front record into an inverse command that takes the same way. The log therefore reads newest
 * first, and index 0 is the latest edit.
 */
#include <gtest/gtest.h>

#include <deque>

#include "chip_fixture.h"
#include "ppr/model/command_apply.h"

using namespace ppr;

namespace {

// The two working tables of an open project, plus the project log list, driven the way the main window
// drives them: apply, record at the front, undo newest first through the inverse command.
struct Project {
  // Members are initialised in declaration order: the chip and the routes come first because the
  // tables below are built from them.
  Json chip = fixture::demo_chip();
  JsonMap routes;
  std::shared_ptr<const SignalDS> signals = std::make_shared<SignalDS>(chip);
  std::shared_ptr<const PowerDS> power = std::make_shared<PowerDS>(chip["power_domain"]);
  PinPanelDS pins{chip, routes, signals};
  RoutePanelDS table{&routes, signals, power};
  std::deque<UndoRecord> log;

  void run(const Command& c) {
    CommandResult r = apply_command_tables(&pins, &table, c);
    if (r.record) log.push_front(*r.record);
  }
  // The inverse is built before the pop, since the pop destroys the front record. The inverse then
  // goes through run, so a record made for it would show up in the log.
  void undo_one() {
    ASSERT_FALSE(log.empty());
    Command inverse = inverse_command(log.front());
    log.pop_front();
    run(inverse);
  }
};

// The last four parameters are the same for any route, so adding GPIO0_B3 carries them too; the
// tests check only pins, routes and properties.
Command add(const std::string& pin, const std::string& route, int source = SRC_PIN) {
  return Command{CMD_ADD_ROUTE, source, route_params(pin, route, "uart1", "GRF_A", "a10_sel", 2)};
}
Command del(const std::string& pin, const std::string& route, int source = SRC_ROUTE) {
  return Command{CMD_DEL_ROUTE, source, route_params(pin, route, "uart1", "GRF_A", "a10_sel", 2)};
}
// The new value comes before the old one. The caller supplies the old value, and undo goes back to
// it, so it has to match what the table holds. The pin is fixed, which suits only routes on A10.
Command change(const std::string& route, int kind, const std::string& now, const std::string& before) {
  return Command{CMD_CHANGE_ROUTE_PROP, SRC_ROUTE, CmdParams{std::string("A10"), route, kind, now, before}};
}

}  // namespace

TEST(CommandApply, AddTakesCatalogueDirectionExceptForGpioAndUndoRemovesEverywhere) {
  Project p;
  p.run(add("A10", "UART1_TX"));
  p.run(add("B3", "GPIO0_B3"));
  EXPECT_EQ(p.pins.get_route("A10"), std::vector<std::string>{"UART1_TX"});
  // The fixture's catalogue lists UART1_TX as "O". GPIO0_B3 is listed there as "I/O", yet it
  // starts empty.
  EXPECT_EQ(p.table.get_property("UART1_TX", "dir"), "O");
  EXPECT_EQ(p.table.get_property("GPIO0_B3", "dir"), "");  // a GPIO function starts without a direction
  ASSERT_EQ(p.log.size(), 2u);
  EXPECT_EQ(p.log.front().op, OP_ADD);

  p.undo_one();
  p.undo_one();
  EXPECT_TRUE(p.log.empty());  // commands from undo are not recorded
  EXPECT_TRUE(p.pins.get_route("A10").empty());
  EXPECT_TRUE(p.pins.get_route("B3").empty());
  EXPECT_TRUE(p.table.data().empty());
}

TEST(CommandApply, UndoOfDeletionRestoresTheRouteWithItsProperties) {
  Project p;
  p.run(add("A10", "UART1_TX"));
  p.run(change("UART1_TX", CH_PULL, "pull-up", ""));
  p.run(change("UART1_TX", CH_LEVEL, "High", ""));
  // The row leaves the table here, and undo_one starts from nothing but the deletion's record.
  p.run(del("A10", "UART1_TX"));
  EXPECT_FALSE(p.table.data().contains("UART1_TX"));
  EXPECT_TRUE(p.pins.get_route("A10").empty());

  p.undo_one();
  const RouteRow* row = p.table.data().find("UART1_TX");
  ASSERT_NE(row, nullptr);
  // The row order is pull, strength, slew, schmitt, direction, level. Pull and level come from the
  // two changes, "O" from the addition.
  EXPECT_EQ(*row, (RouteRow{"pull-up", "", "", "", "O", "High"}));
  EXPECT_EQ(p.pins.get_route("A10"), std::vector<std::string>{"UART1_TX"});
}

TEST(CommandApply, TwoChangesOfOnePropertyUndoOneStepEach) {
  Project p;
  p.run(add("A10", "UART1_TX"));
  p.run(change("UART1_TX", CH_STRENGTH, "level 2", ""));
  p.run(change("UART1_TX", CH_STRENGTH, "level 5", "level 2"));
  EXPECT_EQ(log_row(p.log.front()).content, "level 2==>level 5");
  // Each record carries its own old value: the first undo goes from level 5 to level 2, the second
  // from level 2 to empty.
  p.undo_one();
  EXPECT_EQ(p.table.get_property("UART1_TX", "strength"), "level 2");
  p.undo_one();
  EXPECT_EQ(p.table.get_property("UART1_TX", "strength"), "");
  EXPECT_EQ(p.log.size(), 1u);  // only the addition is left
}

TEST(CommandApply, EachChangeKindWritesItsColumn) {
  // CH_ROUTE and the unknown kind 42 both end up in the direction column.
  const struct {
    int kind;
    RouteCol col;
  } cases[] = {{CH_PULL, COL_PULL}, {CH_STRENGTH, COL_STRENGTH}, {CH_SLEW, COL_SLEW}, {CH_SCHMITT, COL_SCHMITT},
               {CH_DIR, COL_DIR},   {CH_LEVEL, COL_LEVEL},       {CH_ROUTE, COL_DIR}, {42, COL_DIR}};
  for (const auto& c : cases) {
    Project p;
    // This route starts with direction "I", so an "X" in that column can only come from the
    // change.
    p.run(add("A10", "UART1_RX"));
    p.run(change("UART1_RX", c.kind, "X", ""));
    EXPECT_EQ((*p.table.data().find("UART1_RX"))[c.col], "X") << "kind " << c.kind;
  }
}

TEST(CommandApply, PowerChangeIsRecordedWithSwappedValuesAndColumn) {
  Project p;
  p.run(Command{CMD_CHANGE_POWER, SRC_POWER,
                CmdParams{std::string("vccio1"), 3, std::string("vcc_3v3"), std::string("")}});
  p.run(Command{CMD_CHANGE_POWER, SRC_POWER,
                CmdParams{std::string("vccio1"), 4, std::string("3.3V"), std::string("1.8V")}});
  ASSERT_EQ(p.log.size(), 2u);
  // The older change is at index 1. Its old value was empty, so nothing stands between the column
  // and the arrow.
  EXPECT_EQ(log_row(p.log[1]).content, "vccio1 Col3 ==>vcc_3v3");
  EXPECT_EQ(log_row(p.log[0]).content, "vccio1 Col4 1.8V==>3.3V");
  const Command inverse = inverse_command(p.log[0]);
  EXPECT_EQ(inverse.cmd, CMD_CHANGE_POWER);
  EXPECT_EQ(inverse.source, SRC_UNDO);
  EXPECT_EQ(param_str(inverse.param, 2), "1.8V");  // the old value goes back as the new one
  EXPECT_EQ(param_int(inverse.param, 1), 4);
}

TEST(CommandApply, JumpsAreNotRecordedAndReservedCommandsAreIgnored) {
  Project p;
  const CommandResult jump =
      apply_command_tables(&p.pins, &p.table, Command{CMD_JUMP_INTO_ROUTE, SRC_NONE, {std::string("UART1_TX")}});
  // A jump counts as handled although it leaves nothing to undo; the result is read directly
  // because run would drop this flag.
  EXPECT_TRUE(jump.handled);
  EXPECT_FALSE(jump.record);
  for (UserCmd reserved : {CMD_CHANGE_ROUTE, CMD_JUMP_INTO_REG}) {
    const CommandResult r = apply_command_tables(&p.pins, &p.table, Command{reserved, SRC_ROUTE, {}});
    EXPECT_FALSE(r.handled);
    EXPECT_FALSE(r.record);
  }
  EXPECT_TRUE(p.table.data().empty());
}

TEST(CommandApply, LogRowsOfAdditionsAndDeletions) {
  Project p;
  p.run(add("A10", "UART1_TX"));
  p.run(del("A10", "UART1_TX"));
  const LogRow del_row = log_row(p.log[0]);
  const LogRow add_row = log_row(p.log[1]);
  EXPECT_EQ(del_row.op, OP_DEL);
  EXPECT_EQ(add_row.op, OP_ADD);
  EXPECT_EQ(del_row.pin, "A10");
  EXPECT_EQ(del_row.route, "UART1_TX");
  // Additions and deletions have no old and new value to show.
  EXPECT_EQ(del_row.content, "");
}

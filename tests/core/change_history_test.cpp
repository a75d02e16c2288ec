// Redo and the save point of the change log, driven headless the way the main window drives them: a
// command's record goes into the history; undo and redo hand back the command to apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "chip_fixture.h"
#include "ppr/model/command_apply.h"

using namespace ppr;

namespace {

struct Project {
  Json chip = fixture::demo_chip();
  JsonMap routes;
  std::shared_ptr<const SignalDS> signals = std::make_shared<SignalDS>(chip);
  std::shared_ptr<const PowerDS> power = std::make_shared<PowerDS>(chip["power_domain"]);
  PinPanelDS pins{chip, routes, signals};
  RoutePanelDS table{&routes, signals, power};
  ChangeHistory history;

  void run(const Command& c) {
    CommandResult r = apply_command_tables(&pins, &table, c);
    if (c.cmd == CMD_GROUP_BEGIN) history.begin_group(param_str(c.param, 0));
    if (c.cmd == CMD_GROUP_END) history.end_group();
    if (r.record) history.record(*r.record);
  }
  void undo() {
    const std::vector<Command> commands = history.undo();
    ASSERT_FALSE(commands.empty());
    for (const Command& c : commands) run(c);
  }
  void redo() {
    const std::vector<Command> commands = history.redo();
    ASSERT_FALSE(commands.empty());
    for (const Command& c : commands) run(c);
  }
  // The route table and the pin table's routes of the fixture's pins, as one comparable value. Sorted:
  // undoing a deletion brings the route back at the end of the table, as any addition.
  std::vector<std::string> state() const {
    std::vector<std::string> out;
    for (const auto& [name, row] : table.data()) {
      std::string line = name;
      for (const std::string& v : row) line += "|" + v;
      out.push_back(line);
    }
    for (const char* pin : {"A10", "B3"})
      for (const std::string& r : pins.get_route(pin)) out.push_back(std::string(pin) + ":" + r);
    std::sort(out.begin(), out.end());
    return out;
  }
};

Command add(const std::string& pin, const std::string& route) {
  return Command{CMD_ADD_ROUTE, SRC_PIN, route_params(pin, route, "uart1", "GRF_A", "a10_sel", 2)};
}
Command del(const std::string& pin, const std::string& route) {
  return Command{CMD_DEL_ROUTE, SRC_ROUTE, route_params(pin, route, "uart1", "GRF_A", "a10_sel", 2)};
}
Command change(const std::string& route, int kind, const std::string& now, const std::string& before) {
  return Command{CMD_CHANGE_ROUTE_PROP, SRC_ROUTE, CmdParams{std::string("A10"), route, kind, now, before}};
}
Command power(const std::string& domain, const std::string& now, const std::string& before) {
  return Command{CMD_CHANGE_POWER, SRC_POWER, CmdParams{domain, 4, now, before}};
}

}  // namespace

TEST(ChangeHistory, RedoReplaysEveryKindOfEditAfterUndo) {
  Project p;
  std::vector<std::vector<std::string>> states{p.state()};
  const std::vector<Command> edits{add("A10", "UART1_TX"), change("UART1_TX", CH_PULL, "pull-up", ""),
                                   add("B3", "GPIO0_B3"), del("A10", "UART1_TX")};
  for (const Command& c : edits) {
    p.run(c);
    states.push_back(p.state());
  }
  // Down one step at a time, then up again: every state comes back exactly.
  for (std::size_t i = edits.size(); i > 0; --i) {
    p.undo();
    EXPECT_EQ(p.state(), states[i - 1]) << "after undo to " << i - 1;
  }
  EXPECT_FALSE(p.history.can_undo());
  for (std::size_t i = 1; i <= edits.size(); ++i) {
    p.redo();
    EXPECT_EQ(p.state(), states[i]) << "after redo to " << i;
  }
  EXPECT_FALSE(p.history.can_redo());
  ASSERT_EQ(p.history.undo_list().size(), edits.size());
  EXPECT_EQ(p.history.undo_list().front().record.op, OP_DEL);
}

// A group (auto-assign's plan, a quick fix) is one entry: one undo takes all of its edits back, newest
// first, so edits that depend on each other inside it (a route added, changed, then removed) unwind
// correctly; one redo replays them in order.
TEST(ChangeHistory, AGroupIsOneEntryForUndoAndRedo) {
  Project p;
  p.run(add("B3", "GPIO0_B3"));
  const std::vector<std::string> before = p.state();
  const std::vector<Command> group{Command{CMD_GROUP_BEGIN, SRC_NONE, CmdParams{std::string("Auto-assign")}},
                                   add("A10", "UART1_TX"),
                                   change("UART1_TX", CH_PULL, "pull-up", ""),
                                   del("A10", "UART1_TX"),
                                   del("B3", "GPIO0_B3"),
                                   add("A10", "UART1_RX"),
                                   power("VCCIO1", "1.8V", ""),
                                   Command{CMD_GROUP_END, SRC_NONE, {}}};
  for (const Command& c : group) p.run(c);
  const std::vector<std::string> after = p.state();
  ASSERT_NE(after, before);
  ASSERT_EQ(p.history.undo_list().size(), 2u);
  const UndoRecord& entry = p.history.undo_list().front().record;
  EXPECT_EQ(entry.op, OP_GROUP);
  EXPECT_EQ(entry.parts.size(), 6u);
  EXPECT_EQ(log_row(entry).content, "Auto-assign");
  EXPECT_EQ(log_row(entry).op, OP_GROUP);

  p.undo();
  EXPECT_EQ(p.state(), before);
  EXPECT_EQ(p.history.undo_list().size(), 1u);
  p.redo();
  EXPECT_EQ(p.state(), after);
  p.undo();
  p.undo();
  EXPECT_FALSE(p.history.can_undo());
  p.redo();
  EXPECT_EQ(p.state(), before);
  p.redo();
  EXPECT_EQ(p.state(), after);
}

// A group in which nothing was recorded (every command refused, or none posted) leaves no entry and does
// not empty the redo list; an undo while a group is open closes it first.
TEST(ChangeHistory, AnEmptyGroupLeavesNoEntryAndUndoClosesAnOpenGroup) {
  Project p;
  p.run(add("A10", "UART1_TX"));
  p.undo();
  ASSERT_TRUE(p.history.can_redo());
  p.history.begin_group("nothing");
  EXPECT_TRUE(p.history.in_group());
  EXPECT_FALSE(p.history.end_group());
  EXPECT_TRUE(p.history.can_redo());
  EXPECT_FALSE(p.history.can_undo());

  p.run(add("B3", "GPIO0_B3"));
  const std::vector<std::string> before = p.state();
  p.run(Command{CMD_GROUP_BEGIN, SRC_NONE, CmdParams{std::string("fix")}});
  p.run(add("A10", "UART1_TX"));
  p.undo();  // the group is closed and taken back whole
  EXPECT_FALSE(p.history.in_group());
  EXPECT_EQ(p.state(), before);
  EXPECT_EQ(p.history.undo_list().size(), 1u);
}

TEST(ChangeHistory, RedoOfAPowerChangeCarriesTheNewValue) {
  const UndoRecord r{OP_CHANGE_POWER, CmdParams{std::string("VCCIO1"), 4, std::string("1.8V"), std::string("3.3V")}};
  // The record holds the old value first; redo carries the new one where the view puts it.
  const Command c = redo_command(r);
  EXPECT_EQ(c.cmd, CMD_CHANGE_POWER);
  EXPECT_EQ(c.source, SRC_REDO);
  EXPECT_EQ(param_str(c.param, 2), "3.3V");
  EXPECT_EQ(param_str(c.param, 3), "1.8V");
  // A redo is not recorded again by the command code: the history keeps the same record.
  Project p;
  p.run(power("VCCIO1", "3.3V", "1.8V"));
  p.undo();
  p.redo();
  ASSERT_EQ(p.history.undo_list().size(), 1u);
  EXPECT_EQ(param_str(p.history.undo_list().front().record.undo, 2), "1.8V");
}

TEST(ChangeHistory, UndoLastAndUndoAllRedoOldestFirst) {
  Project p;
  p.run(add("A10", "UART1_TX"));
  const auto one = p.state();
  p.run(add("B3", "GPIO0_B3"));
  p.run(change("UART1_TX", CH_PULL, "pull-up", ""));
  const auto three = p.state();
  // Undo All: newest first.
  p.undo();
  p.undo();
  p.undo();
  ASSERT_EQ(p.history.redo_list().size(), 3u);
  // The first redo replays the oldest of them.
  p.redo();
  EXPECT_EQ(p.state(), one);
  p.redo();
  p.redo();
  EXPECT_EQ(p.state(), three);
}

TEST(ChangeHistory, ANewEditEmptiesTheRedoList) {
  Project p;
  p.run(add("A10", "UART1_TX"));
  p.run(add("B3", "GPIO0_B3"));
  p.undo();
  EXPECT_TRUE(p.history.can_redo());
  p.run(change("UART1_TX", CH_PULL, "pull-up", ""));
  EXPECT_FALSE(p.history.can_redo());
  EXPECT_TRUE(p.history.redo().empty());
}

TEST(ChangeHistory, ModifiedFollowsTheSavePointUnderUndoAndRedo) {
  Project p;
  struct Step {
    const char* what;
    std::function<void()> act;
    bool at_save_point;
  };
  const std::vector<Step> steps{
      {"opened", [] {}, true},
      {"edit A", [&] { p.run(add("A10", "UART1_TX")); }, false},
      {"undo A", [&] { p.undo(); }, true},
      {"redo A", [&] { p.redo(); }, false},
      {"edit B", [&] { p.run(add("B3", "GPIO0_B3")); }, false},
      {"save", [&] { p.history.mark_saved(); }, true},
      {"undo B", [&] { p.undo(); }, false},
      {"undo A", [&] { p.undo(); }, false},
      {"redo A", [&] { p.redo(); }, false},
      {"redo B", [&] { p.redo(); }, true},  // back at the saved state
      {"undo B", [&] { p.undo(); }, false},
      {"edit C", [&] { p.run(change("UART1_TX", CH_PULL, "pull-up", "")); }, false},
      {"undo C", [&] { p.undo(); }, false},  // B is gone for good: the saved state cannot come back
      {"save", [&] { p.history.mark_saved(); }, true},
      {"clear", [&] { p.history.clear(); }, true},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(p.history.at_save_point(), s.at_save_point) << s.what;
  }
  EXPECT_FALSE(p.history.can_undo());
  EXPECT_FALSE(p.history.can_redo());
}

#include "gui_test_util.h"

// Commands queued by a view arrive at the main window after the posting handler returns, in posting order.
TEST(UserEvent, QueuedCommandsArriveInPostingOrderAfterTheHandler) {
  auto* frame = new RecordingFrame();
  auto* panel = new wxPanel(frame);
  frame->Show();
  FlushEvents();
  frame->commands.clear();

  PostUserCmd(panel, CMD_DEL_ROUTE, SRC_ROUTE, ppr::route_params("A1", "UART0_TX", "uart0", "GRF_A", "a1_sel", 2));
  PostUserCmd(panel, CMD_JUMP_INTO_PIN, SRC_NONE, {std::string("B2")});
  EXPECT_TRUE(frame->commands.empty());  // nothing is applied before the handler returns
  FlushEvents();
  ASSERT_EQ(frame->commands.size(), 2u);
  EXPECT_EQ(frame->commands[0].cmd, CMD_DEL_ROUTE);
  EXPECT_EQ(frame->commands[0].source, SRC_ROUTE);
  EXPECT_EQ(ppr::param_str(frame->commands[0].param, 1), "UART0_TX");
  EXPECT_EQ(ppr::param_int(frame->commands[0].param, 5), 2);
  EXPECT_EQ(frame->commands[1].cmd, CMD_JUMP_INTO_PIN);
  EXPECT_EQ(ppr::param_str(frame->commands[1].param, 0), "B2");
  EXPECT_EQ(ppr::param_str(frame->commands[1].param, 7), "");  // a missing position is empty, never a crash
  frame->Destroy();
  FlushEvents();
}

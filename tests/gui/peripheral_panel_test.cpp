#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "gui_test_util.h"
#include "panel/peripheral_panel_ex.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"

namespace {

// uart0: modes M0 and M1, a direct signal sharing pin A2 with UART0_RX_M0, a signal outside the catalogue.
// spi0: no modes; signals sorted by character code; SPI0_CLK and SPI0_MISO share pin A1 with UART0_TX_M0.
// ghost: every signal outside the catalogue (no node). gpt: an empty mode listed before the used one.
// pwm: a signal without "_" equal to a mode name. can0: both signals on pins of uart0's M0.
const char* kChip = R"({
  "chip": "TCHIP",
  "ip": {
    "uart0": {
      "map": {
        "UART0_TX_M0": ["A1", "GPIO0A1", "O", "0,4,1", "GRF_A", "a1_sel"],
        "UART0_RX_M0": ["A2", "GPIO0A2", "I", "0,4,1", "GRF_A", "a2_sel"],
        "UART0_TX_M1": ["B1", "GPIO0B1", "O", "0,4,2", "GRF_B", "b1_sel"],
        "UART0_RX_M1": ["B2", "GPIO0B2", "I", "0,4,2", "GRF_B", "b2_sel"],
        "UART0_CTS":   ["A2", "GPIO0A2", "I", "0,4,3", "GRF_A", "a2_sel"]
      },
      "signal": ["UART0_TX_M1", "UART0_CTS", "UART0_TX_M0", "UART0_RX_M1", "UART0_RX_M0", "UART0_NOTCAT"],
      "mode": ["M0", "M1"]
    },
    "spi0": {
      "map": {
        "SPI0_CLK":  ["A1", "GPIO0A1", "O", "0,4,2", "GRF_A", "a1_sel"],
        "SPI0_CS_N": ["C1", "GPIO0C1", "O", "0,4,2", "GRF_C", "c1_sel"],
        "SPI0_CSN":  ["C2", "GPIO0C2", "O", "0,4,2", "GRF_C", "c2_sel"],
        "SPI0_CS1":  ["C3", "GPIO0C3", "O", "0,4,2", "GRF_C", "c3_sel"],
        "SPI0_MISO": ["A1", "GPIO0A1", "I", "0,4,3", "GRF_A", "a1_sel"]
      },
      "signal": ["SPI0_CS_N", "SPI0_CLK", "SPI0_CSN", "SPI0_CS1", "SPI0_MISO"],
      "mode": []
    },
    "ghost": {
      "map": {"GHOST_X": ["D1", "GPIO0D1", "O", "0,4,1", "GRF_D", ""]},
      "signal": ["GHOST_X", "GHOST_Y"],
      "mode": []
    },
    "gpt": {
      "map": {
        "GPT_A": ["D2", "GPIO0D2", "O", "0,4,1", "GRF_D", "d2_sel"],
        "GPT_D": ["D3", "GPIO0D3", "O", "0,4,1", "GRF_D", "d3_sel"]
      },
      "signal": ["GPT_D", "GPT_A"],
      "mode": ["B", "A"]
    },
    "pwm": {
      "map": {
        "PWM1": ["E1", "GPIO0E1", "O", "0,4,1", "GRF_E", "e1_sel"],
        "PWM2": ["E2", "GPIO0E2", "O", "0,4,1", "GRF_E", "e2_sel"]
      },
      "signal": ["PWM2", "PWM1"],
      "mode": ["PWM1"]
    },
    "can0": {
      "map": {
        "CAN0_RX": ["A1", "GPIO0A1", "I", "0,4,4", "GRF_A", "a1_sel"],
        "CAN0_TX": ["A2", "GPIO0A2", "O", "0,4,4", "GRF_A", "a2_sel"]
      },
      "signal": ["CAN0_TX", "CAN0_RX"],
      "mode": []
    }
  }
})";

const char* kShape =
    "TCHIP R\n"
    " uart0 I-\n"
    "  M0 M-\n"
    "   UART0_RX_M0 S-\n"
    "   UART0_TX_M0 S-\n"
    "  M1 M-\n"
    "   UART0_RX_M1 S-\n"
    "   UART0_TX_M1 S-\n"
    "  UART0_CTS S-\n"
    " spi0 I-\n"
    "  SPI0_CLK S-\n"
    "  SPI0_CS1 S-\n"
    "  SPI0_CSN S-\n"
    "  SPI0_CS_N S-\n"
    "  SPI0_MISO S-\n"
    " gpt I-\n"
    "  B M-\n"
    "  A M-\n"
    "   GPT_A S-\n"
    "  GPT_D S-\n"
    " pwm I-\n"
    "  PWM1 M-\n"
    "   PWM1 S-\n"
    "  PWM2 S-\n"
    " can0 I-\n"
    "  CAN0_RX S-\n"
    "  CAN0_TX S-\n";

// Answers every message box from a list and keeps its text and style, so a test can check the prompt.
class PromptAnswers : public wxModalDialogHook {
 public:
  explicit PromptAnswers(std::vector<int> answers) : answers_(std::move(answers)) { Register(); }
  ~PromptAnswers() override { Unregister(); }
  std::vector<std::string> texts;
  std::vector<long> styles;
  std::vector<std::string> captions;  // the caption and the Yes and No buttons' labels, "|" between
  std::size_t unused() const { return answers_.size() - next_; }

 protected:
  int Enter(wxDialog* d) override {
    auto* box = dynamic_cast<wxMessageDialog*>(d);
    if (!box) {
      ADD_FAILURE() << "a dialog that is no message box";
      return wxID_CANCEL;
    }
    texts.push_back(ui::S8(box->GetMessage()));
    styles.push_back(box->GetMessageDialogStyle());
    captions.push_back(ui::S8(box->GetTitle() + wxS("|") + box->GetYesLabel() + wxS("|") + box->GetNoLabel()));
    if (next_ >= answers_.size()) {
      ADD_FAILURE() << "unexpected prompt: " << texts.back();
      return wxID_NO;
    }
    return answers_[next_++];
  }
  void Exit(wxDialog*) override {}

 private:
  std::vector<int> answers_;
  std::size_t next_ = 0;
};

using Posted = std::vector<std::pair<int, std::string>>;  // (command, route)

class PeripheralPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chip = ppr::Json::parse(kChip);
    signals = std::make_shared<ppr::SignalDS>(chip);
    frame = new RecordingFrame();
    panel = new PeripheralPanelEx(frame, "eng", std::filesystem::path(MUXSMITH_SOURCE_DIR) / "icon");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    FlushEvents();
    tree = panel->GetTree();
  }
  void TearDown() override {
    frame->Destroy();
    FlushEvents();
  }

  // Builds the route table with the given routes and hands it to the view.
  void Open(const std::vector<std::string>& routes, const std::string& language = "eng") {
    ppr::JsonMap map;
    for (const std::string& r : routes) map.put(r, ppr::Json::array({"", "", "", "", "", ""}));
    table = std::make_shared<ppr::RoutePanelDS>(&map, signals, nullptr);
    panel->SetLanguage(language);
    panel->SetDataSource("TCHIP", chip["ip"], table);
    FlushEvents();
    frame->commands.clear();
  }

  std::string Dump() const {
    std::string out;
    if (tree->GetRootItem().IsOk()) Dump(tree->GetRootItem(), 0, out);
    return out;
  }
  void Dump(const wxTreeItemId& item, int depth, std::string& out) const {
    static const char* kinds = "IMS";
    const auto* data = tree->GetItemData(item);
    out += std::string(depth, ' ') + ui::S8(tree->GetItemText(item)) + " ";
    if (data == nullptr) {
      out += "R";
      EXPECT_EQ(tree->GetItemState(item), wxTREE_ITEMSTATE_NONE) << "the root carries no check box";
    } else {
      const auto* node = dynamic_cast<const TreeNodeData*>(data);
      if (!node) {
        ADD_FAILURE() << "item data of another kind";
        return;
      }
      out += kinds[node->type];
      out += tree->GetItemState(item) == 1 ? "+" : "-";
    }
    out += "\n";
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
      Dump(c, depth + 1, out);
  }
  wxTreeItemId Find(const std::vector<std::string>& path) const {
    wxTreeItemId item = tree->GetRootItem();
    for (const std::string& name : path) {
      wxTreeItemIdValue cookie;
      wxTreeItemId c = tree->GetFirstChild(item, cookie);
      while (c.IsOk() && ui::S8(tree->GetItemText(c)) != name) c = tree->GetNextChild(item, cookie);
      if (!c.IsOk()) {
        ADD_FAILURE() << "no node " << name;
        return c;
      }
      item = c;
    }
    return item;
  }
  bool Checked(const std::vector<std::string>& path) const { return tree->GetItemState(Find(path)) == 1; }

  void Click(const wxTreeItemId& item) {
    wxTreeEvent ev(wxEVT_TREE_STATE_IMAGE_CLICK, tree, item);
    tree->GetEventHandler()->ProcessEvent(ev);
  }

  Posted Commands() {
    FlushEvents();
    Posted out;
    for (const UserEvent& e : frame->commands) out.emplace_back(e.cmd, ppr::param_str(e.param, 1));
    return out;
  }

  // What the main window does with the posted route commands: change the table, then call the view back.
  void ApplyCommands() {
    FlushEvents();
    std::vector<UserEvent> cmds;
    cmds.swap(frame->commands);
    for (const UserEvent& e : cmds) {
      const std::string route = ppr::param_str(e.param, 1);
      if (e.cmd == CMD_ADD_ROUTE) {
        std::const_pointer_cast<ppr::RoutePanelDS>(table)->set_property(route, {});
        panel->AddRoute(ppr::param_str(e.param, 2), route);
      } else if (e.cmd == CMD_DEL_ROUTE) {
        std::const_pointer_cast<ppr::RoutePanelDS>(table)->del_property(route);
        panel->DelRoute(ppr::param_str(e.param, 2), route);
      }
    }
  }

  ppr::Json chip;
  std::shared_ptr<const ppr::SignalDS> signals;
  std::shared_ptr<ppr::RoutePanelDS> table;
  RecordingFrame* frame = nullptr;
  PeripheralPanelEx* panel = nullptr;
  wxTreeCtrl* tree = nullptr;
};

}  // namespace

TEST_F(PeripheralPanelTest, TreeShapeModesSortedSignalsAndDroppedIps) {
  EXPECT_EQ(tree->GetCount(), 0u);  // empty until a project is open
  Open({});
  EXPECT_EQ(Dump(), kShape);
  EXPECT_TRUE(tree->IsExpanded(tree->GetRootItem()));
  EXPECT_FALSE(tree->IsExpanded(Find({"uart0"})));

  // Every node but the root shows a check box once it can be seen.
  tree->ExpandAll();
  std::function<void(const wxTreeItemId&)> boxes = [&](const wxTreeItemId& item) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie)) {
      EXPECT_EQ(tree->GetItemState(c), 0) << ui::S8(tree->GetItemText(c));
      boxes(c);
    }
  };
  boxes(tree->GetRootItem());
}

TEST_F(PeripheralPanelTest, CheckMarksFromTheRouteTableAndNoNodeAfterClose) {
  Open({"UART0_TX_M1", "NOT_A_SIGNAL", "GPT_D"});  // a route without IP is logged and skipped
  EXPECT_TRUE(Checked({"uart0", "M1", "UART0_TX_M1"}));
  EXPECT_TRUE(Checked({"uart0", "M1"}));
  EXPECT_TRUE(Checked({"uart0"}));
  EXPECT_FALSE(Checked({"uart0", "M0"}));
  EXPECT_TRUE(Checked({"gpt", "GPT_D"}));
  EXPECT_FALSE(Checked({"gpt", "A"}));
  EXPECT_TRUE(Checked({"gpt"}));
  EXPECT_FALSE(Checked({"spi0"}));
  EXPECT_TRUE(Commands().empty());  // check marks written by the program raise no event

  tree->SelectItem(Find({"uart0", "M1", "UART0_TX_M1"}));  // a selected node does not outlive the close
  frame->commands.clear();
  panel->SetDataSource();
  EXPECT_EQ(tree->GetCount(), 0u);
  EXPECT_FALSE(tree->GetRootItem().IsOk());
  panel->AddRoute("uart0", "UART0_TX_M0");  // nothing left to update: no crash, no node
  EXPECT_EQ(tree->GetCount(), 0u);
}

TEST_F(PeripheralPanelTest, AddAndDelRouteKeepTheCheckMarkRule) {
  Open({});
  table->set_property(std::string("UART0_RX_M0"), {});
  panel->AddRoute("uart0", "UART0_RX_M0");
  table->set_property(std::string("UART0_TX_M0"), {});
  panel->AddRoute("uart0", "UART0_TX_M0");
  EXPECT_TRUE(Checked({"uart0", "M0", "UART0_RX_M0"}));
  EXPECT_TRUE(Checked({"uart0", "M0"}));
  EXPECT_TRUE(Checked({"uart0"}));

  panel->DelRoute("uart0", "UART0_RX_M0");
  EXPECT_FALSE(Checked({"uart0", "M0", "UART0_RX_M0"}));
  EXPECT_TRUE(Checked({"uart0", "M0"}));  // one of its signals is still routed
  EXPECT_TRUE(Checked({"uart0"}));
  panel->DelRoute("uart0", "UART0_TX_M0");
  EXPECT_FALSE(Checked({"uart0", "M0"}));  // the last child cleared: mode and IP clear
  EXPECT_FALSE(Checked({"uart0"}));

  // A signal named like its mode, and a direct signal: the IP follows its children.
  panel->AddRoute("pwm", "PWM1");
  EXPECT_TRUE(Checked({"pwm", "PWM1", "PWM1"}));
  EXPECT_TRUE(Checked({"pwm", "PWM1"}));
  panel->AddRoute("pwm", "PWM2");
  panel->DelRoute("pwm", "PWM1");
  EXPECT_FALSE(Checked({"pwm", "PWM1"}));
  EXPECT_TRUE(Checked({"pwm"}));
  panel->DelRoute("pwm", "PWM2");
  EXPECT_FALSE(Checked({"pwm"}));

  // Unknown IP, a signal of another IP, a signal outside the catalogue: nothing changes.
  const std::string before = Dump();
  panel->AddRoute("nope", "UART0_TX_M0");
  panel->AddRoute("spi0", "UART0_TX_M0");
  panel->AddRoute("uart0", "UART0_NOTCAT");
  panel->AddRoute("ghost", "GHOST_X");
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(Commands().empty());
}

namespace {

struct CheckCase {
  const char* what;
  std::vector<std::string> routes;  // the route table before the click
  std::vector<std::string> node;    // path of the clicked node
  std::vector<int> answers;         // answers to the collision prompts, in order
  Posted posted;
  bool checked_after;  // the clicked node's state once the handler has returned
};

}  // namespace

TEST_F(PeripheralPanelTest, OnItemCheckedCases) {
  const int ADD = CMD_ADD_ROUTE, DEL = CMD_DEL_ROUTE;
  const CheckCase cases[] = {
      {"signal ticked, pin free", {}, {"uart0", "M0", "UART0_RX_M0"}, {}, {{ADD, "UART0_RX_M0"}}, true},
      {"signal ticked, prompt declined", {"UART0_TX_M0"}, {"spi0", "SPI0_CLK"}, {wxID_NO}, {}, false},
      {"signal ticked, prompt accepted", {"UART0_TX_M0"}, {"spi0", "SPI0_CLK"}, {wxID_YES}, {{ADD, "SPI0_CLK"}}, true},
      {"signal cleared", {"SPI0_CLK"}, {"spi0", "SPI0_CLK"}, {}, {{DEL, "SPI0_CLK"}}, false},
      {"mode cleared: only its checked signals", {"UART0_TX_M1"}, {"uart0", "M1"}, {}, {{DEL, "UART0_TX_M1"}}, false},
      {"mode ticked: clear signals, one after a prompt",
       {"SPI0_CLK"},
       {"uart0", "M0"},
       {wxID_YES},
       {{ADD, "UART0_RX_M0"}, {ADD, "UART0_TX_M0"}},
       true},
      {"mode ticked, every addition declined",
       {"SPI0_CLK", "UART0_CTS"},
       {"uart0", "M0"},
       {wxID_NO, wxID_NO},
       {},
       false},
      {"empty mode ticked", {}, {"gpt", "B"}, {}, {}, false},
      {"IP cleared: checked children only",
       {"UART0_TX_M0", "UART0_RX_M1", "UART0_CTS"},
       {"uart0"},
       {},
       {{DEL, "UART0_TX_M0"}, {DEL, "UART0_RX_M1"}, {DEL, "UART0_CTS"}},
       false},
      // UART0_CTS shares pin A2 with UART0_RX_M0; the table before the click has neither: no prompt.
      {"IP ticked: first mode and direct signals",
       {},
       {"uart0"},
       {},
       {{ADD, "UART0_RX_M0"}, {ADD, "UART0_TX_M0"}, {ADD, "UART0_CTS"}},
       true},
      {"IP ticked, first clear mode empty", {}, {"gpt"}, {}, {{ADD, "GPT_D"}}, true},
      {"IP ticked, every addition declined", {"UART0_TX_M0", "UART0_RX_M0"}, {"can0"}, {wxID_NO, wxID_NO}, {}, true},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.routes);
    const wxTreeItemId node = Find(c.node);
    {
      PromptAnswers prompts(c.answers);
      Click(node);
      EXPECT_EQ(prompts.unused(), 0u);
    }
    EXPECT_EQ(tree->GetItemState(node) == 1, c.checked_after);
    EXPECT_EQ(Commands(), c.posted);
    for (const UserEvent& e : frame->commands) EXPECT_EQ(e.source, SRC_IP);
  }
}

TEST_F(PeripheralPanelTest, PostedRouteParametersAndRoundTripThroughTheTable) {
  Open({});
  Click(Find({"uart0"}));
  FlushEvents();
  ASSERT_EQ(frame->commands.size(), 3u);
  const UserEvent& first = frame->commands[0];
  EXPECT_EQ(first.param, ppr::route_params("A2", "UART0_RX_M0", "uart0", "GRF_A", "a2_sel", 1));

  ApplyCommands();
  EXPECT_TRUE(Checked({"uart0", "M0", "UART0_RX_M0"}));
  EXPECT_TRUE(Checked({"uart0", "M0", "UART0_TX_M0"}));
  EXPECT_TRUE(Checked({"uart0", "UART0_CTS"}));
  EXPECT_FALSE(Checked({"uart0", "M1"}));

  Click(Find({"uart0"}));  // clearing the IP removes all three again
  ApplyCommands();
  EXPECT_EQ(Dump(), kShape);
}

TEST_F(PeripheralPanelTest, CollisionPromptListsTheNewSignalFirst) {
  Open({"UART0_TX_M0", "SPI0_CLK"});
  PromptAnswers prompts({wxID_YES});
  Click(Find({"spi0", "SPI0_MISO"}));
  ASSERT_EQ(prompts.texts.size(), 1u);
  EXPECT_EQ(prompts.texts[0], "Collision:\r\nSPI0_MISO|UART0_TX_M0|SPI0_CLK\r\nWould you like to add?");
  EXPECT_TRUE(prompts.styles[0] & wxICON_WARNING);
  EXPECT_TRUE(prompts.styles[0] & wxYES_NO);
  EXPECT_EQ(Commands(), (Posted{{CMD_ADD_ROUTE, "SPI0_MISO"}}));
}

TEST_F(PeripheralPanelTest, ChinesePromptDeclinedThroughTheDialogHook) {
  Open({"SPI0_CLK"}, "cn");
  {
    PromptAnswers prompts({wxID_NO});
    Click(Find({"uart0", "M0", "UART0_TX_M0"}));
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], "冲突:\r\nUART0_TX_M0|SPI0_CLK\r\n是否继续添加?");
    // The toolkit's own labels follow the system's locale; the window's language decides here.
    EXPECT_EQ(prompts.captions[0], "消息|是|否");
  }
  EXPECT_FALSE(Checked({"uart0", "M0", "UART0_TX_M0"}));
  EXPECT_TRUE(Commands().empty());

  // The same decline as the main window's test hook sees it.
  wxTEST_DIALOG(Click(Find({"uart0", "M0", "UART0_TX_M0"})), wxExpectModal<wxMessageDialog>(wxNO));
  EXPECT_FALSE(Checked({"uart0", "M0", "UART0_TX_M0"}));
  EXPECT_TRUE(Commands().empty());
}

TEST_F(PeripheralPanelTest, SpaceTogglesTheFocusedNodeLikeAClick) {
  Open({});
  const wxTreeItemId node = Find({"spi0", "SPI0_CS1"});
  tree->SelectItem(node);
  FlushEvents();
  frame->commands.clear();

  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = WXK_SPACE;
  wxTreeEvent ev(wxEVT_TREE_KEY_DOWN, tree);
  ev.SetKeyEvent(key);
  tree->GetEventHandler()->ProcessEvent(ev);
  EXPECT_EQ(tree->GetItemState(node), 1);
  EXPECT_EQ(Commands(), (Posted{{CMD_ADD_ROUTE, "SPI0_CS1"}}));
}

// A real click on a node's check box toggles it and posts the addition alone: the selection stays where
// it was, so no jump reaches the function view first. A real click on the label selects the node and
// posts the jump alone.
TEST_F(PeripheralPanelTest, RealClicksOnTheCheckBoxToggleOnlyAndOnTheLabelSelectAndJump) {
  Open({});
  tree->Expand(Find({"spi0"}));
  tree->SetFocus();
  FlushEvents();
  const wxTreeItemId box_node = Find({"spi0", "SPI0_CS1"});
  const wxTreeItemId label_node = Find({"spi0", "SPI0_CLK"});
  const wxTreeItemId selected_before = tree->GetSelection();
  ASSERT_NE(selected_before, box_node);
  frame->commands.clear();

  // The middle of the part of the node's row that the tree reports with `flag`.
  auto spot = [&](const wxTreeItemId& item, int flag) {
    wxRect row;
    EXPECT_TRUE(tree->GetBoundingRect(item, row));
    const int y = row.y + row.height / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < tree->GetClientSize().x; ++x) {
      int flags = 0;
      if (tree->HitTest(wxPoint(x, y), flags) == item && (flags & flag)) {
        if (first < 0) first = x;
        last = x;
      }
    }
    EXPECT_GE(first, 0) << "no such part of the row";
    return wxPoint((first + last) / 2, y);
  };
  auto click = [&](const wxPoint& at, std::function<bool()> done) {
    wxUIActionSimulator sim;
    sim.MouseMove(tree->ClientToScreen(at));
    FlushEvents();
    sim.MouseClick();
    wxStopWatch sw;
    while (!done() && sw.Time() < 2000) FlushEvents();
    FlushEvents();
  };

  click(spot(box_node, wxTREE_HITTEST_ONITEMSTATEICON), [&] { return tree->GetItemState(box_node) == 1; });
  EXPECT_EQ(tree->GetItemState(box_node), 1);
  EXPECT_EQ(tree->GetSelection(), selected_before);
  ASSERT_EQ(frame->commands.size(), 1u);
  EXPECT_EQ(frame->commands[0].cmd, CMD_ADD_ROUTE);
  EXPECT_EQ(ppr::param_str(frame->commands[0].param, 1), "SPI0_CS1");
  frame->commands.clear();

  click(spot(label_node, wxTREE_HITTEST_ONITEMLABEL), [&] { return tree->GetSelection() == label_node; });
  EXPECT_EQ(tree->GetSelection(), label_node);
  EXPECT_EQ(tree->GetItemState(label_node), 0);
  ASSERT_EQ(frame->commands.size(), 1u);
  EXPECT_EQ(frame->commands[0].cmd, CMD_JUMP_INTO_ROUTE);
  EXPECT_EQ(frame->commands[0].param, UserParams{std::string("SPI0_CLK")});
}

TEST_F(PeripheralPanelTest, JumpRouteSelectsTheSignalAndPostsTheJump) {
  Open({});
  panel->JumpRoute("uart0", "UART0_TX_M1");
  EXPECT_EQ(tree->GetSelection(), Find({"uart0", "M1", "UART0_TX_M1"}));
  EXPECT_TRUE(tree->IsVisible(tree->GetSelection()));
  FlushEvents();
  ASSERT_EQ(frame->commands.size(), 1u);
  EXPECT_EQ(frame->commands[0].cmd, CMD_JUMP_INTO_ROUTE);
  EXPECT_EQ(frame->commands[0].source, SRC_NONE);
  EXPECT_EQ(frame->commands[0].param, UserParams{std::string("UART0_TX_M1")});

  frame->commands.clear();
  panel->JumpRoute("spi0", "UART0_TX_M1");  // not a signal of that IP: nothing
  tree->SelectItem(Find({"gpt", "A"}));     // a mode node: no jump
  tree->SelectItem(Find({"gpt"}));
  EXPECT_TRUE(Commands().empty());
}

// Menus and tool row of the main window in both languages.
#include <map>
#include <memory>

#include "main_frame_probe.h"
#include "main_frame_test_fixture.h"

namespace {

// Expected state of one menu item. The label fields hold the full text, shortcut after the tab
// included, so a changed chord has to be edited in both labels and in the two accel fields.
struct MenuCase {
  int id;
  const char* eng;
  const char* cn;
  int accel_flags;  // 0 with no shortcut
  int accel_key;
};

const MenuCase kMenuCases[] = {
    {11, "New...\tCtrl+N", "新建...\tCtrl+N", wxACCEL_CTRL, 'N'},
    {12, "Open\tCtrl+O", "打开\tCtrl+O", wxACCEL_CTRL, 'O'},
    {18, "Import Device Tree...", "导入设备树...", 0, 0},
    {13, "Save\tCtrl+S", "保存\tCtrl+S", wxACCEL_CTRL, 'S'},
    {14, "Save As...", "另存为...", 0, 0},
    {15, "Close\tCtrl+W", "关闭\tCtrl+W", wxACCEL_CTRL, 'W'},
    {16, "Recent Projects", "最近打开", 0, 0},
    {17, "Quit\tCtrl+Q", "退出\tCtrl+Q", wxACCEL_CTRL, 'Q'},
    {21, "Undo\tCtrl+Z", "撤销\tCtrl+Z", wxACCEL_CTRL, 'Z'},
    {22, "Undo Last", "撤销后面操作", 0, 0},
    {24, "Redo\tCtrl+Y", "重做\tCtrl+Y", wxACCEL_CTRL, 'Y'},
    // Shift+Ctrl+Z is Undo All's alone: Redo has Ctrl+Y and no second chord.
    {23, "Undo All\tShift+Ctrl+Z", "撤销所有\tShift+Ctrl+Z", wxACCEL_CTRL | wxACCEL_SHIFT, 'Z'},
    {25, "Find\tCtrl+F", "查找\tCtrl+F", wxACCEL_CTRL, 'F'},
    {31, "Export Pin", "导出Pin", 0, 0},
    {32, "Export Power", "导出Power", 0, 0},
    {33, "Check IOMux", "检查IOmux", 0, 0},
    {34, "Check Power", "检查Power", 0, 0},
    {35, "Auto-assign...", "自动分配...", 0, 0},
    {41, "Pin", "引脚", 0, 0},
    {42, "Peripheral", "外设", 0, 0},
    {43, "Power Domain", "电源域", 0, 0},
    {44, "Problems", "问题", 0, 0},
    {45, "Package", "封装", 0, 0},
    {51, "Reset Layout", "重置布局", 0, 0},
    {46, "Function", "功能", 0, 0},
    {47, "Log", "日志", 0, 0},
    {50, "Output", "输出", 0, 0},
};

// Item identifiers of one menu from top to bottom; separators as wxID_SEPARATOR.
std::vector<int> ItemIds(wxMenu* menu) {
  std::vector<int> ids;
  for (wxMenuItem* item : menu->GetMenuItems()) ids.push_back(item->IsSeparator() ? wxID_SEPARATOR : item->GetId());
  return ids;
}

// Each TEST_P below runs once per language: the parameter goes to Start, which writes it into
// config.json as LANGUAGE, and Text picks the matching expected string.
class MainFrameMenus : public MainFrameFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  // Goes through std::string because comparing two const char* with == would compare addresses,
  // not characters.
  bool Chinese() const { return std::string(GetParam()) == "cn"; }
  wxString Text(const char* eng, const char* cn) const { return ui::U8(Chinese() ? cn : eng); }
};

TEST_P(MainFrameMenus, LabelsIdentifiersAndAccelerators) {
  MainFrame* f = Start(GetParam());
  wxMenuBar* bar = f->GetMenuBar();
  for (const MenuCase& c : kMenuCases) {
    SCOPED_TRACE(c.eng);
    wxMenuItem* item = bar->FindItem(c.id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabel(), Text(c.eng, c.cn));
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    if (c.accel_flags == 0) {
      EXPECT_EQ(accel, nullptr);
    } else {
      ASSERT_NE(accel, nullptr);
      EXPECT_EQ(accel->GetFlags(), c.accel_flags);
      EXPECT_EQ(accel->GetKeyCode(), c.accel_key);
    }
  }
  // No item answers a chord its menu does not show: Shift+Ctrl+Z stays Undo All's.
  for (const MainFrame::Action& a : MainFrame::ActionTable()) {
    if (wxMenuItem* item = bar->FindItem(a.id)) {
      EXPECT_TRUE(item->GetExtraAccels().empty()) << a.id;
    }
  }
}

TEST_P(MainFrameMenus, MenusHoldTheirItemsInOrder) {
  MainFrame* f = Start(GetParam());
  wxMenuBar* bar = f->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 4u);
  EXPECT_EQ(bar->GetMenuLabelText(0), Text("Project", "工程"));
  EXPECT_EQ(bar->GetMenuLabelText(1), Text("Edit", "编辑"));
  EXPECT_EQ(bar->GetMenuLabelText(2), Text("Function", "功能"));
  EXPECT_EQ(bar->GetMenuLabelText(3), Text("View", "视图"));

  const int sep = wxID_SEPARATOR;
  // Whole lists are compared, so a missing, surplus or moved item or separator fails. The ids do
  // not rise steadily: 18 follows 12 here, and 24 follows 21 in the Edit menu.
  EXPECT_EQ(ItemIds(bar->GetMenu(0)), (std::vector<int>{11, 12, 18, 13, 14, 15, sep, 16, sep, 17}));
  EXPECT_EQ(ItemIds(bar->GetMenu(1)), (std::vector<int>{21, 24, 22, 23, sep, 25}));
  EXPECT_EQ(ItemIds(bar->GetMenu(2)), (std::vector<int>{31, 32, 33, 34, sep, 35}));
  EXPECT_EQ(ItemIds(bar->GetMenu(3)), (std::vector<int>{41, 46, 44, 45, sep, 42, 43, sep, 47, 50, sep, 51}));
  // Item 16 carries the submenu itself, and RecentMenu must return that same object, since the
  // recent entries are built into it.
  EXPECT_EQ(bar->FindItem(16)->GetSubMenu(), f->RecentMenu());

  // Only the View items are check items; Log and Output start unchecked.
  for (const MenuCase& c : kMenuCases) {
    wxMenuItem* item = bar->FindItem(c.id);
    EXPECT_EQ(item->IsCheckable(), c.id >= 41 && c.id <= 50) << c.id;  // Reset Layout (51) is a plain item
    if (item->IsCheckable()) {
      // Reached for check items alone: 41 to 46 must start ticked, 47 and 50 cleared.
      EXPECT_EQ(item->IsChecked(), c.id != 47 && c.id != 50) << c.id;
    }
  }
}

TEST_P(MainFrameMenus, ToolRowMirrorsTheProjectAndEditItems) {
  MainFrame* f = Start(GetParam());
  wxAuiToolBar* tools = f->ToolRow();
  // A marker for this list, not a tool id; separators are recognised by their kind before any id
  // is compared.
  const int sep = -1;
  const std::vector<int> expected{11, 12, 13, 15, sep, 21, 24, 22, 23, sep};
  // Ten entries, the trailing separator included. Equal counts also keep every index passed to
  // FindToolByIndex in range.
  ASSERT_EQ(tools->GetToolCount(), static_cast<int>(expected.size()));
  EXPECT_EQ(tools->GetToolPacking(), 5);
  for (size_t i = 0; i < expected.size(); ++i) {
    wxAuiToolBarItem* tool = tools->FindToolByIndex(static_cast<int>(i));
    if (expected[i] == sep) {
      EXPECT_EQ(tool->GetKind(), wxITEM_SEPARATOR) << i;
      continue;
    }
    EXPECT_EQ(tool->GetId(), expected[i]);
    // The tool's label and tooltip are its menu item's label without the shortcut.
    const wxString label = f->GetMenuBar()->FindItem(expected[i])->GetItemLabelText();
    EXPECT_EQ(tool->GetLabel(), label);
    EXPECT_EQ(tool->GetShortHelp(), label);
    // The default size is the one at 100% scaling, so the result does not depend on the display's
    // scale.
    EXPECT_EQ(tool->GetBitmapBundle().GetDefaultSize(), wxSize(32, 32));
  }
  // The tool row is docked at the top.
  const wxAuiPaneInfo& pane = f->AuiManager().GetPane(tools);
  // GetPane returns an invalid pane, not a null pointer, for a window the manager does not know.
  ASSERT_TRUE(pane.IsOk());
  EXPECT_TRUE(pane.IsToolbar());
  EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_TOP);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, MainFrameMenus, ::testing::Values("eng", "cn"));

}  // namespace

namespace {

using MainFrameEnabling = MainFrameFixture;

// Puts each state straight into the window's project and undo history through the probe, runs the
// update handlers, then compares menu items and tools with one expected list.
TEST_F(MainFrameEnabling, ItemsAndToolsFollowTheProjectAndItsLog) {
  // One recent project is needed so that an item with id MENU_PRJ_RECENT_ID_BASE exists for the
  // last expected row.
  WriteConfig("{\"APP_VERSION\": \"v1.0\", \"LANGUAGE\": \"eng\", \"RECENT_FILES\": {\"demo\": \"/p/demo.ppr\"}}");
  MainFrame* f = Start();
  // modified is the project's own flag and records says whether the undo history holds an entry.
  // The states set them separately because Save (13) is enabled by either one.
  struct State {
    const char* name;
    bool project;
    bool modified;
    bool records;
  };
  const State states[] = {
      {"no project", false, false, false},
      {"new project, no edits", true, true, false},
      {"opened project, no edits", true, false, false},
      {"opened project with edits", true, false, true},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    // Project and history are both cleared on each pass, so no state inherits from the one before.
    MainFrameProbe(f)._project.reset();
    if (s.project) {
      MainFrameProbe(f)._project = MainFrameProbe::BareProject("CV7100", "demo");
      MainFrameProbe(f).project()->HasModified(s.modified);
    }
    MainFrameProbe(f).history().clear();
    if (s.records) MainFrameProbe(f).history().record(ppr::UndoRecord{OP_ADD, {}});
    // Without this the items would still show the enabling of the previous state.
    UpdateUI();

    const bool open = s.project;
    const bool undoable = open && s.records;
    // For the new project 13 is on through modified alone, with 21 to 23 off; for the opened
    // project with edits it is on through the record. Redo (24) stays off because no state has
    // undone anything. The recent submenu (16) stays enabled while its entry is greyed by an open
    // project.
    const std::pair<int, bool> expected[] = {
        {11, !open},
        {12, !open},
        {13, open && (s.modified || s.records)},
        {14, open},
        {15, open},
        {16, true},
        {17, true},
        {21, undoable},
        {22, undoable},
        {23, undoable},
        {24, false},
        {25, true},
        {31, open},
        {32, open},
        {33, open},
        {34, open},
        {41, true},
        {42, true},
        {43, true},
        {46, true},
        {44, true},
        {45, true},
        {51, true},
        {47, true},
        {50, true},
        {MainFrame::MENU_PRJ_RECENT_ID_BASE, !open},
    };
    for (const auto& [id, enabled] : expected) {
      EXPECT_EQ(f->GetMenuBar()->IsEnabled(id), enabled) << "menu item " << id;
      // Many listed ids, such as 14 or 31, have no tool; FindTool returns null for those.
      if (f->ToolRow()->FindTool(id)) {
        EXPECT_EQ(f->ToolRow()->GetToolEnabled(id), enabled) << "tool " << id;
      }
    }
  }
}

TEST_F(MainFrameEnabling, RecentSubmenuListsTheRecentProjectsInOrder) {
  WriteConfig(
      "{\"APP_VERSION\": \"v1.0\", \"LANGUAGE\": \"eng\", \"RECENT_FILES\": {\"Tom & Jerry\": \"/p/tj.ppr\", "
      "\"b\": \"\", \"c\": \"/p/c.ppr\", \"d\": \"/p/d.ppr\", \"e\": \"/p/e.ppr\", \"f\": \"/p/f.ppr\", \"g\": "
      "\"/p/g.ppr\"}}");
  MainFrame* f = Start();
  wxMenu* recent = f->RecentMenu();
  // Seven members: the first four and the seventh, each beyond the fifth replacing the last.
  const std::vector<std::string> names{"Tom & Jerry", "b", "c", "d", "g"};
  ASSERT_EQ(recent->GetMenuItemCount(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    wxMenuItem* item = recent->FindItemByPosition(i);
    // Ids follow the position in the submenu, not the place in config.json: "g" is the seventh
    // member there but gets base + 4.
    EXPECT_EQ(item->GetId(), MainFrame::MENU_PRJ_RECENT_ID_BASE + static_cast<int>(i));
    EXPECT_EQ(item->GetItemLabelText().utf8_string(), names[i]);  // "&" shows as typed
  }

  // Rebuilt from the list, e.g. after a project was shown.
  MainFrameProbe(f)._recent_mgr.open("x", "/p/x.ppr");
  // The pointer taken before the rebuild is used again below, so BuildRecentMenu must refill the
  // same wxMenu and not replace it.
  MainFrameProbe(f).BuildRecentMenu();
  // "x" enters at the front and the length stays five, so one older entry has dropped out.
  ASSERT_EQ(recent->GetMenuItemCount(), 5u);
  EXPECT_EQ(recent->FindItemByPosition(0)->GetItemLabelText(), wxS("x"));
  EXPECT_EQ(recent->FindItemByPosition(1)->GetItemLabelText(), wxS("Tom & Jerry"));
  EXPECT_EQ(recent->FindItemByPosition(4)->GetId(), MainFrame::MENU_PRJ_RECENT_ID_BASE + 4);
}

}  // namespace

// Every key chord of the window runs one action: no two actions share one, none is an AltGr combination
// (Ctrl with Alt), and Undo All has its own.
TEST(MainFrameChords, EveryChordNamesOneAction) {
  std::map<std::pair<int, int>, int> owner;
  for (const MainFrame::Action& a : MainFrame::ActionTable()) {
    std::vector<const char*> chords = a.extra_accels;
    if (a.accel) chords.push_back(a.accel);
    for (const char* chord : chords) {
      wxAcceleratorEntry entry;
      ASSERT_TRUE(entry.FromString(wxString::FromUTF8(chord))) << chord;
      const auto key = std::make_pair(entry.GetFlags(), entry.GetKeyCode());
      const auto [it, fresh] = owner.emplace(key, a.id);
      EXPECT_TRUE(fresh) << chord << " belongs to " << it->second << " and " << a.id;
      EXPECT_NE(entry.GetFlags() & (wxACCEL_CTRL | wxACCEL_ALT), wxACCEL_CTRL | wxACCEL_ALT) << chord;
    }
  }
  const MainFrame::Action* undo_all = MainFrame::FindAction(MainFrame::MENU_EDIT_RESET_ID);
  ASSERT_NE(undo_all, nullptr);
  EXPECT_NE(undo_all->accel, nullptr);
}

namespace {

class MainFrameMenusAtStart : public MainFrameFixture {};

// The menus' items come once the window is up (the first frame shows the menu titles only), made as the
// window stands then: a project opened before any event ran, as a start with a project on the command
// line may, is the first recent project, and a page hidden meanwhile has its View item unchecked.
TEST_F(MainFrameMenusAtStart, ItemsShowTheWindowAsItStandsOnceItIsUp) {
  std::filesystem::copy(std::filesystem::path(MUXSMITH_SOURCE_DIR) / "data", Dir() / "data");
  CopyIcons();
  WriteConfig("{\n    \"APP_VERSION\": \"v1.0\",\n    \"LANGUAGE\": \"eng\"\n}");
  frame_ = new MainFrame(nullptr, Dir());
  ASSERT_TRUE(frame_->OpenProjectFile(Dir() / "data" / "CV7100-EVB.ppr", false));
  frame_->ShowPage(frame_->NotebookCenter(), wxS("Peripheral"), false);
  frame_->Show();
  FlushEvents();
  wxMenuBar* bar = frame_->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 4u);
  ASSERT_NE(frame_->RecentMenu(), nullptr);
  ASSERT_GE(frame_->RecentMenu()->GetMenuItemCount(), 1u);
  EXPECT_EQ(ui::S8(frame_->RecentMenu()->FindItemByPosition(0)->GetItemLabelText()), "CV7100-EVB");
  EXPECT_FALSE(frame_->ViewMenu()->IsChecked(MainFrame::MENU_VIEW_PERI_ID));
  EXPECT_TRUE(frame_->ViewMenu()->IsChecked(MainFrame::MENU_VIEW_PWD_ID));
  EXPECT_TRUE(frame_->ViewMenu()->IsChecked(MainFrame::MENU_VIEW_PIN_ID));
  wxMenuItem* open = bar->FindItem(MainFrame::MENU_PRJ_OPEN_ID);
  ASSERT_NE(open, nullptr);
  std::unique_ptr<wxAcceleratorEntry> accel(open->GetAccel());
  ASSERT_NE(accel, nullptr);
  EXPECT_EQ(accel->GetKeyCode(), 'O');
  // Checking the item brings the page back, as from the start.
  frame_->ProcessCommand(MainFrame::MENU_VIEW_PERI_ID);
  FlushEvents();
  EXPECT_TRUE(frame_->IsPageShown(frame_->NotebookCenter(), wxS("Peripheral")));
}

}  // namespace

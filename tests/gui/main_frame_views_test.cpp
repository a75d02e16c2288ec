// Docked notebooks and the hiding and showing of views.

#include <vector>

#include "main_frame_test_fixture.h"
#include "panel/problem_panel_ex.h"
#include "panel/log_panel_ex.h"
#include "panel/output_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/route_panel_ex.h"
#include "panel/peripheral_panel_ex.h"

namespace {

// Captions of the tabs a notebook draws, left to right.
std::vector<std::string> Tabs(wxAuiNotebook* nb) {
  std::vector<std::string> out;
  for (size_t i = 0; i < nb->GetPageCount(); ++i) out.push_back(nb->GetPageText(i).utf8_string());
  return out;
}

// The helpers work on frame_, so a test must call Start before using them.
class MainFrameViews : public MainFrameFixture {
 protected:
  // Ticks or clears a View item as a click on it does: the check mark changes, then the command runs.
  void ClickViewItem(int id, bool checked) {
    // Check changes the mark without sending an event, so the command has to be sent separately;
    // with either half missing, the menu and the page would disagree.
    frame_->ViewMenu()->Check(id, checked);
    frame_->ViewMenu()->SendEvent(id, checked ? 1 : 0);
    FlushEvents();
  }

  // Presses the close button on a page's tab.
  void CloseTab(wxAuiNotebook* nb, wxWindow* page) {
    wxAuiTabCtrl* tabs = nullptr;
    int idx = -1;
    // Finds the tab control that holds the page and the page's index inside that control, which
    // differs from the notebook's index once the notebook is split. A failed ASSERT leaves this
    // helper, not the calling test.
    ASSERT_TRUE(nb->FindTab(page, &tabs, &idx));
    // The event has to look as if it came from the tab control, with its id and object, because
    // the notebook listens for button events of its tab controls. ProcessEvent runs the handlers
    // before it returns.
    wxAuiNotebookEvent e(wxEVT_AUINOTEBOOK_BUTTON, tabs->GetId());
    e.SetInt(wxAUI_BUTTON_CLOSE);
    e.SetSelection(idx);
    e.SetEventObject(tabs);
    tabs->GetEventHandler()->ProcessEvent(e);
    FlushEvents();
  }

  bool Checked(int id) { return frame_->ViewMenu()->IsChecked(id); }
};

TEST_F(MainFrameViews, ThreeDockedNotebooksWithTheirPages) {
  MainFrame* f = Start();
  wxAuiManager& mgr = f->AuiManager();
  struct PaneCase {
    const char* notebook;
    const char* pane;
    int side;
    wxSize best;
    std::vector<std::string> tabs;
  };
  const PaneCase cases[] = {
      {"NBLeftBottom", "pin", wxAUI_DOCK_BOTTOM, wxSize(-1, 400), {"Pin", "Problems", "Package"}},
      {"NBCenter", "other", wxAUI_DOCK_RIGHT, wxSize(700, -1), {"Peripheral", "Power Domain"}},
      {"NBLeftTop", "route", wxAUI_DOCK_CENTER, wxSize(900, -1), {"Function"}},
  };
  for (const PaneCase& c : cases) {
    SCOPED_TRACE(c.notebook);
    auto* nb = dynamic_cast<wxAuiNotebook*>(wxWindow::FindWindowByName(ui::U8(c.notebook), f));
    ASSERT_NE(nb, nullptr);
    const wxAuiPaneInfo& pane = mgr.GetPane(nb);
    ASSERT_TRUE(pane.IsOk());
    EXPECT_EQ(pane.name, ui::U8(c.pane));
    EXPECT_EQ(pane.dock_direction, c.side);
    EXPECT_EQ(pane.best_size, c.best);
    EXPECT_TRUE(pane.IsShown());
    EXPECT_FALSE(pane.HasCloseButton());
    EXPECT_TRUE(pane.HasMaximizeButton());
    EXPECT_EQ(Tabs(nb), c.tabs);
    EXPECT_EQ(nb->GetSelection(), 0);  // the first page is the one shown
  }
  EXPECT_EQ(mgr.GetPane(wxS("pin")).min_size, wxSize(-1, 400));
  EXPECT_EQ(mgr.GetPane(wxS("other")).min_size, wxSize(700, -1));

  // Pages in their fixed order, hidden ones included; every view in its notebook.
  EXPECT_EQ(f->GetPageIndex(f->NotebookLeftBottom(), wxS("Pin")), 0);
  EXPECT_EQ(f->GetPageIndex(f->NotebookLeftBottom(), wxS("Problems")), 1);
  EXPECT_EQ(f->GetPageIndex(f->NotebookLeftBottom(), wxS("Package")), 2);
  EXPECT_EQ(f->GetPageIndex(f->NotebookLeftBottom(), wxS("Output")), 3);
  EXPECT_EQ(f->GetPageIndex(f->NotebookCenter(), wxS("Peripheral")), 0);
  EXPECT_EQ(f->GetPageIndex(f->NotebookCenter(), wxS("Power Domain")), 1);
  EXPECT_EQ(f->GetPageIndex(f->NotebookCenter(), wxS("Log")), 2);
  EXPECT_EQ(f->GetPageIndex(f->NotebookLeftTop(), wxS("Function")), 0);
  EXPECT_EQ(f->GetPageIndex(f->NotebookLeftTop(), wxS("Log")), -1);  // only its own notebook counts
  EXPECT_EQ(f->GetPageIndex(f->NotebookCenter(), wxS("log")), -1);   // captions compare exactly
  ASSERT_NE(f->GetPinView(), nullptr);
  ASSERT_NE(f->GetRouteView(), nullptr);
  ASSERT_NE(f->GetPeripheralView(), nullptr);
  ASSERT_NE(f->GetPowerView(), nullptr);
  ASSERT_NE(f->GetLogView(), nullptr);
  ASSERT_NE(f->GetOutputView(), nullptr);
  ASSERT_NE(f->GetProblemView(), nullptr);
  EXPECT_EQ(f->GetPinView()->GetParent()->GetParent(), f->NotebookLeftBottom());
  EXPECT_EQ(f->GetRouteView()->GetParent()->GetParent(), f->NotebookLeftTop());
  EXPECT_EQ(f->GetPowerView()->GetParent()->GetParent(), f->NotebookCenter());
  EXPECT_EQ(f->GetLogView()->GetParent()->GetParent(), f->NotebookCenter());
  EXPECT_EQ(f->GetOutputView()->GetParent()->GetParent(), f->NotebookLeftBottom());
  EXPECT_EQ(f->GetProblemView()->GetParent()->GetParent(), f->NotebookLeftBottom());
}

// The tab rows get one height, measured once while the window is made; once the window is up the
// notebooks measure for themselves again. The height the window was laid out and shown with must be the
// one each notebook measures for its own tabs, in either language, and stay so when a page comes back.
TEST_F(MainFrameViews, TabRowsKeepTheHeightTheirNotebooksMeasure) {
  for (const char* language : {"eng", "cn"}) {
    SCOPED_TRACE(language);
    WriteConfig(std::string("{\n    \"APP_VERSION\": \"v1.0\",\n    \"LANGUAGE\": \"") + language + "\"\n}");
    frame_ = new MainFrame(nullptr, Dir());
    wxAuiNotebook* const notebooks[] = {frame_->NotebookLeftBottom(), frame_->NotebookCenter(),
                                        frame_->NotebookLeftTop()};
    // The tab control of a notebook's first page, and the height the notebook measures for its tabs.
    const auto tab_ctrl = [](wxAuiNotebook* nb) {
      wxAuiTabCtrl* tabs = nullptr;
      int idx = -1;
      return nb->GetPageCount() > 0 && nb->FindTab(nb->GetPage(0), &tabs, &idx) ? tabs : nullptr;
    };
    const auto measured = [&](wxAuiNotebook* nb) {
      return nb->GetArtProvider()->GetBestTabCtrlSize(nb, tab_ctrl(nb)->GetPages(), wxDefaultSize);
    };
    std::vector<int> made;
    for (wxAuiNotebook* nb : notebooks) {
      ASSERT_NE(tab_ctrl(nb), nullptr);
      made.push_back(nb->GetTabCtrlHeight());
      EXPECT_EQ(made.back(), measured(nb));
      EXPECT_GT(made.back(), 10);
    }
    frame_->Show();
    FlushEvents();
    for (size_t i = 0; i < 3; ++i) {
      wxAuiNotebook* nb = notebooks[i];
      EXPECT_EQ(nb->GetTabCtrlHeight(), made[i]) << nb->GetName();
      EXPECT_EQ(nb->GetTabCtrlHeight(), measured(nb)) << nb->GetName();
      EXPECT_EQ(tab_ctrl(nb)->GetSize().y, made[i]) << nb->GetName();
    }
    // A page shown later joins a row of the same height.
    frame_->ViewMenu()->Check(MainFrame::MENU_VIEW_LOG_ID, true);
    frame_->ViewMenu()->SendEvent(MainFrame::MENU_VIEW_LOG_ID, 1);
    FlushEvents();
    ASSERT_TRUE(frame_->IsPageShown(frame_->NotebookCenter(), frame_->Label(MainFrame::MENU_VIEW_LOG_ID)));
    EXPECT_EQ(frame_->NotebookCenter()->GetTabCtrlHeight(), made[1]);
    EXPECT_EQ(tab_ctrl(frame_->NotebookCenter())->GetSize().y, made[1]);
    DestroyFrame();
  }
}

// Lookups by caption use the translated text, so code that finds a page by caption must pass the
// string of the running language.
TEST_F(MainFrameViews, ChineseCaptionsEqualTheViewItems) {
  MainFrame* f = Start("cn");
  EXPECT_EQ(Tabs(f->NotebookLeftBottom()), (std::vector<std::string>{"引脚", "问题", "封装"}));
  EXPECT_EQ(Tabs(f->NotebookCenter()), (std::vector<std::string>{"外设", "电源域"}));
  EXPECT_EQ(Tabs(f->NotebookLeftTop()), (std::vector<std::string>{"功能"}));
  EXPECT_EQ(f->GetPageIndex(f->NotebookCenter(), wxS("日志")), 2);
  EXPECT_EQ(f->GetPageIndex(f->NotebookLeftBottom(), wxS("输出")), 3);
}

// index is the place in the fixed order, hidden pages counted. It equals the tab position as long
// as no page before it is hidden.
struct ViewCase {
  int id;
  const char* caption;
  int notebook;  // 0 NBLeftBottom, 1 NBCenter, 2 NBLeftTop
  int index;
  bool shown_at_start;
};

// The captions are English, so tests using this table start the window with the default language.
const ViewCase kViews[] = {
    {41, "Pin", 0, 0, true},     {44, "Problems", 0, 1, true},   {45, "Package", 0, 2, true},
    {50, "Output", 0, 3, false}, {42, "Peripheral", 1, 0, true}, {43, "Power Domain", 1, 1, true},
    {47, "Log", 1, 2, false},    {46, "Function", 2, 0, true},
};

// Values other than 0 and 1 select the top notebook.
wxAuiNotebook* NotebookOf(MainFrame* f, int which) {
  return which == 0 ? f->NotebookLeftBottom() : which == 1 ? f->NotebookCenter() : f->NotebookLeftTop();
}

// Takes every view away from its starting state and back again, so each row begins with the layout
// the window opened with.
TEST_F(MainFrameViews, ViewItemsHideAndShowTheirPage) {
  MainFrame* f = Start();
  for (const ViewCase& v : kViews) {
    SCOPED_TRACE(v.caption);
    wxAuiNotebook* nb = NotebookOf(f, v.notebook);
    const wxString caption = ui::U8(v.caption);
    // Must succeed for Log and Output too, which are hidden at this point.
    wxWindow* page = f->GetPage(nb, caption);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(f->IsPageShown(nb, caption), v.shown_at_start);
    EXPECT_EQ(Checked(v.id), v.shown_at_start);

    // The first click goes to the opposite state: Pin is hidden and then shown, Log shown and then
    // hidden.
    ClickViewItem(v.id, !v.shown_at_start);
    EXPECT_EQ(f->IsPageShown(nb, caption), !v.shown_at_start);
    EXPECT_EQ(f->GetPageIndex(nb, caption), v.index);  // found whether shown or hidden
    EXPECT_EQ(f->GetPage(nb, caption), page);          // the same window: hidden, never re-created

    ClickViewItem(v.id, v.shown_at_start);
    EXPECT_EQ(f->IsPageShown(nb, caption), v.shown_at_start);
    // Skipped for Log and Output, which end hidden and have no tab. For the others the tab
    // position equals the fixed index, because the hidden pages stand last in their notebooks:
    // Power Domain is 1 both ways.
    if (v.shown_at_start) {
      EXPECT_EQ(nb->GetPageIndex(page), v.index);
    }
  }
}

TEST_F(MainFrameViews, ClosingATabHidesAndUnchecksAndCheckingRestoresItsPlace) {
  MainFrame* f = Start();
  // Show every page first, so each closes from its own place among visible neighbours.
  ClickViewItem(47, true);
  // With Log and Output shown, the bottom notebook has four tabs and the centre one three, so the
  // tab position of each view equals v.index, which the assertion in the loop relies on.
  ClickViewItem(50, true);
  for (const ViewCase& v : kViews) {
    SCOPED_TRACE(v.caption);
    wxAuiNotebook* nb = NotebookOf(f, v.notebook);
    const wxString caption = ui::U8(v.caption);
    wxWindow* page = f->GetPage(nb, caption);
    const std::vector<std::string> before = Tabs(nb);
    ASSERT_EQ(nb->GetPageIndex(page), v.index);

    // After the close the page must be gone from the tabs yet remain a hidden child of the
    // notebook, and its View item must be cleared without a click on the menu.
    CloseTab(nb, page);
    EXPECT_FALSE(f->IsPageShown(nb, caption));
    EXPECT_EQ(nb->GetPageIndex(page), wxNOT_FOUND);
    EXPECT_FALSE(Checked(v.id));
    EXPECT_EQ(f->GetPageIndex(nb, caption), v.index);
    EXPECT_EQ(page->GetParent(), nb);  // alive, still the notebook's child
    EXPECT_FALSE(page->IsShown());
    EXPECT_EQ(Tabs(nb).size(), before.size() - 1);

    // Closing Problems leaves Pin, Package, Output; ticking it again must put it at 1, between Pin
    // and Package, and select it. This also restores the full set of tabs for the next row.
    ClickViewItem(v.id, true);
    EXPECT_EQ(Tabs(nb), before);  // back in its old place
    EXPECT_EQ(nb->GetPageIndex(page), v.index);
    EXPECT_EQ(nb->GetSelection(), v.index);  // and shown
  }
}

TEST_F(MainFrameViews, HiddenPagesComeBackBetweenTheirNeighbours) {
  MainFrame* f = Start();
  wxAuiNotebook* nb = f->NotebookCenter();
  ClickViewItem(47, true);  // Peripheral, Power Domain, Log
  ClickViewItem(42, false);
  ClickViewItem(43, false);
  EXPECT_EQ(Tabs(nb), (std::vector<std::string>{"Log"}));
  // Power Domain has fixed index 1 but must land at tab position 0, since Peripheral is still
  // hidden and Log, with index 2, is the one tab present.
  ClickViewItem(43, true);
  EXPECT_EQ(Tabs(nb), (std::vector<std::string>{"Power Domain", "Log"}));
  ClickViewItem(42, true);
  EXPECT_EQ(Tabs(nb), (std::vector<std::string>{"Peripheral", "Power Domain", "Log"}));

  // Every page hidden, then shown again in another order: the fixed order still holds.
  for (int id : {42, 43, 47}) ClickViewItem(id, false);
  EXPECT_EQ(nb->GetPageCount(), 0u);
  // Log enters the empty notebook first, Peripheral must then go before it, and Power Domain
  // between the two.
  for (int id : {47, 42, 43}) ClickViewItem(id, true);
  EXPECT_EQ(Tabs(nb), (std::vector<std::string>{"Peripheral", "Power Domain", "Log"}));
}

TEST_F(MainFrameViews, ClosingTheFunctionTabUnchecksOnlyTheViewItem) {
  MainFrame* f = Start();
  wxMenuBar* bar = f->GetMenuBar();
  wxMenu* function_menu = bar->GetMenu(2);
  ASSERT_EQ(bar->GetMenuLabelText(2), wxS("Function"));  // same text as the function view's caption

  // The caption equals the title of the third menu, so clearing the check mark by searching for
  // the text could hit that menu instead; the checks below make sure it is left as it was.
  CloseTab(f->NotebookLeftTop(), f->GetPage(f->NotebookLeftTop(), wxS("Function")));
  EXPECT_FALSE(Checked(46));
  EXPECT_EQ(f->NotebookLeftTop()->GetPageCount(), 0u);
  for (int id : {41, 42, 43}) EXPECT_TRUE(Checked(id)) << id;
  for (int id : {47, 50}) EXPECT_FALSE(Checked(id)) << id;
  EXPECT_EQ(function_menu->GetMenuItemCount(), 6u);  // four items, a separator, Auto-assign
  EXPECT_EQ(bar->GetMenuLabelText(2), wxS("Function"));

  // The top notebook has no tab left here, so the page must also find its way back into an empty
  // notebook.
  ClickViewItem(46, true);
  EXPECT_EQ(Tabs(f->NotebookLeftTop()), (std::vector<std::string>{"Function"}));
}

TEST_F(MainFrameViews, AShownPageRejoinsItsNeighbourAfterTheNotebookWasSplit) {
  MainFrame* f = Start();
  wxAuiNotebook* nb = f->NotebookCenter();
  wxWindow* power = f->GetPage(nb, wxS("Power Domain"));
  nb->Split(static_cast<size_t>(nb->GetPageIndex(power)), wxRIGHT);
  FlushEvents();
  nb->SetSelection(0);  // the Peripheral group is the active one
  ClickViewItem(47, true);

  wxAuiTabCtrl* log_tabs = nullptr;
  wxAuiTabCtrl* power_tabs = nullptr;
  wxAuiTabCtrl* peri_tabs = nullptr;
  int idx = -1;
  ASSERT_TRUE(nb->FindTab(f->GetLogView()->GetParent(), &log_tabs, &idx));
  ASSERT_TRUE(nb->FindTab(power, &power_tabs, &idx));
  ASSERT_TRUE(nb->FindTab(f->GetPage(nb, wxS("Peripheral")), &peri_tabs, &idx));
  EXPECT_NE(peri_tabs, power_tabs);
  EXPECT_EQ(log_tabs, power_tabs);
  EXPECT_EQ(f->GetPageIndex(nb, wxS("Log")), 2);
}

TEST_F(MainFrameViews, AHiddenViewKeepsReceivingData) {
  MainFrame* f = Start();
  LogPanelEx* log = f->GetLogView();
  // The record below has to arrive while the page is hidden, so a shown Log would make the test
  // pointless.
  ASSERT_FALSE(f->IsPageShown(f->NotebookCenter(), wxS("Log")));
  log->AddLogRecord(OP_ADD, "A1", "UART0_TX", "");
  ClickViewItem(47, true);
  EXPECT_EQ(f->GetLogView(), log);
  EXPECT_EQ(log->RecordCount(), 1);
  // Row 0, column 2 shows the third argument of AddLogRecord.
  EXPECT_EQ(log->List()->GetItemText(0, 2), wxS("UART0_TX"));
}

TEST_F(MainFrameViews, CommandsPostedByAViewReachTheMainWindowInPostingOrder) {
  MainFrame* f = Start();
  std::vector<UserEvent> seen;
  // A handler bound later runs before the window's earlier ones; Skip passes the event on so that
  // the window still handles it.
  f->Bind(EVT_USER, [&](UserEvent& e) {
    seen.push_back(e);
    e.Skip();
  });
  // From a shown view and from a hidden one, inside one handler: nothing arrives before it returns.
  PostUserCmd(f->GetPinView(), CMD_ADD_ROUTE, SRC_PIN, ppr::route_params("A1", "UART0_TX", "uart0", "GRF", "a1", 1));
  // Log is hidden here, so this shows that a view without a tab still reaches the main window.
  PostUserCmd(f->GetLogView(), CMD_JUMP_INTO_ROUTE, SRC_NONE, {std::string("UART0_TX")});
  PostUserCmd(f->GetRouteView(), CMD_DEL_ROUTE, SRC_ROUTE,
              ppr::route_params("A1", "UART0_TX", "uart0", "GRF", "a1", 1));
  // Posting only queues the commands; they are delivered by the FlushEvents that follows.
  EXPECT_TRUE(seen.empty());
  FlushEvents();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].cmd, CMD_ADD_ROUTE);
  EXPECT_EQ(seen[1].cmd, CMD_JUMP_INTO_ROUTE);
  EXPECT_EQ(seen[2].cmd, CMD_DEL_ROUTE);
  EXPECT_EQ(seen[2].source, SRC_ROUTE);
  // Index 1 counts from zero, so it is the second value given to route_params.
  EXPECT_EQ(ppr::param_str(seen[2].param, 1), "UART0_TX");
}

// The tool row cannot be lost: a real drag from its left end (where a gripper would sit) out over the
// window and the manager's close request both leave it docked at the top and on screen.
TEST_F(MainFrameViews, TheToolRowStaysDockedAndShown) {
  MainFrame* f = Start();
  wxAuiManager& mgr = f->AuiManager();
  wxAuiToolBar* tools = f->ToolRow();
  // Looks the pane up afresh on each call and adds the step's name to a failure, since the same
  // checks run three times.
  auto expect_docked = [&](const char* after) {
    SCOPED_TRACE(after);
    const wxAuiPaneInfo& pane = mgr.GetPane(tools);
    ASSERT_TRUE(pane.IsOk());
    EXPECT_TRUE(pane.IsShown());
    EXPECT_TRUE(pane.IsDocked());
    EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_TOP);
    // A floated tool bar would be moved into a frame of its own, which would then be its top-level
    // parent.
    EXPECT_EQ(wxGetTopLevelParent(tools), f);
    EXPECT_TRUE(tools->IsShownOnScreen());
    EXPECT_FALSE(pane.HasCloseButton());
    EXPECT_FALSE(pane.IsFloatable());
  };
  expect_docked("start");

  // The press lands 3 pixels from the left edge at half height, converted to screen coordinates
  // because the mouse moves on the screen.
  DragWithMouse(tools->ClientToScreen(wxPoint(3, tools->GetClientSize().y / 2)), wxPoint(40, 25), 12);
  // Events are handled for another half second, so a reaction that comes late is seen before the
  // state is checked.
  wxStopWatch sw;
  while (sw.Time() < 500) FlushEvents();
  expect_docked("a drag from its left end");

  // Sent straight to the manager: the pane has no close button to press, yet a close request from
  // elsewhere must not hide it either.
  wxAuiManagerEvent close(wxEVT_AUI_PANE_BUTTON);
  close.SetManager(&mgr);
  close.SetPane(&mgr.GetPane(tools));
  close.SetButton(wxAUI_BUTTON_CLOSE);
  mgr.ProcessEvent(close);
  FlushEvents();
  expect_docked("a close request");
}

TEST_F(MainFrameViews, RestoringAMaximizedPaneBringsTheFunctionPaneBack) {
  MainFrame* f = Start();
  wxAuiManager& mgr = f->AuiManager();
  wxAuiPaneInfo& pin = mgr.GetPane(wxS("pin"));
  mgr.MaximizePane(pin);
  // MaximizePane changes the pane states; Update applies them to the windows.
  mgr.Update();
  FlushEvents();
  // Maximizing one pane hides the others, so the function pane must be gone before the restore can
  // be seen to bring it back.
  EXPECT_FALSE(mgr.GetPane(wxS("route")).IsShown());

  // The pane's maximize/restore button, pressed again.
  wxAuiManagerEvent e(wxEVT_AUI_PANE_BUTTON);
  e.SetManager(&mgr);
  e.SetPane(&pin);
  // The same button code maximizes or restores according to the pane's state; as the pane is
  // maximized now, it restores.
  e.SetButton(wxAUI_BUTTON_MAXIMIZE_RESTORE);
  mgr.ProcessEvent(e);
  FlushEvents();
  EXPECT_FALSE(mgr.GetPane(wxS("pin")).IsMaximized());
  // Checks all three notebook panes, so one left hidden by the maximizing is named in the failure.
  for (const char* name : {"pin", "other", "route"}) EXPECT_TRUE(mgr.GetPane(ui::U8(name)).IsShown()) << name;
}

}  // namespace

// Function > Auto-assign: the dialog's plan and conflict in both languages, and Apply as one change that
// one Undo takes back and one Redo puts back, checked on the painted pin view.
#include <functional>
#include <set>

#include <wx/dataview.h>
#include <wx/srchctrl.h>
#include <wx/uiaction.h>

#include "lifecycle_test_fixture.h"
#include "main_frame_probe.h"
#include "panel/auto_assign_dlg.h"
#include "ppr/model/text_util.h"

using namespace lifecycle;

namespace {

const wxColour kGreen(0, 255, 0);

// The auto-assign dialog opened by the menu, driven by `act`, which answers how it closes.
class ExpectAutoAssign : public wxExpectModalBase<AutoAssignDlg, ExpectAutoAssign> {
 public:
  explicit ExpectAutoAssign(std::function<int(AutoAssignDlg*)> act) : m_act(std::move(act)) {}

 protected:
  int OnInvoked(AutoAssignDlg* d) const override { return m_act(d); }
  wxString GetDefaultDescription() const override { return wxS("auto-assign dialog"); }

 private:
  std::function<int(AutoAssignDlg*)> m_act;
};

wxTreeListItem ItemOf(const AutoAssignDlg* d, const std::string& text) {
  for (wxTreeListItem i = d->m_tree->GetFirstItem(); i.IsOk(); i = d->m_tree->GetNextItem(i))
    if (ui::S8(d->m_tree->GetItemText(i)) == text) return i;
  ADD_FAILURE() << "no row " << text;
  return {};
}

// A click on a row's check box, as the list's model receives it: the control raises its checked event.
void UserTicks(AutoAssignDlg* d, const std::string& text, bool on) {
  const wxTreeListItem item = ItemOf(d, text);
  if (!item.IsOk()) return;
  wxDataViewCheckIconText value(d->m_tree->GetItemText(item), wxBitmapBundle(), on ? wxCHK_CHECKED : wxCHK_UNCHECKED);
  wxVariant v;
  v << value;
  d->m_tree->GetDataView()->GetModel()->ChangeValue(v, wxDataViewItem(item.GetID()), 0);
}

void Press(wxButton* b) {
  wxCommandEvent e(wxEVT_BUTTON, b->GetId());
  e.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(e);
}

std::vector<std::string> Lines(const wxString& text) { return ppr::split(ui::S8(text), '\n'); }

class AutoAssignTest : public LifecycleFixture {
 protected:
  void SetUp() override {
    StartWithData();
    frame_->SetSize(wxSize(1400, 850));
    NewProject("CV7100", "CV7100-EVB", "demo");
    ASSERT_TRUE(frame_->IsProjectOpen());
  }

  const ppr::OpenProject& Project() const { return *MainFrameProbe(frame_)._project; }

  // The pin view narrowed to the route's pin by its GPIO name, brought to the front; the colour that the
  // screen shows for the route's cell.
  wxColour PaintedRouteCell(const std::string& route) {
    const ppr::SignalRow* s = Project().signals()->find(route);
    if (!s) return wxColour();
    for (wxAuiNotebook* nb : {frame_->NotebookLeftBottom(), frame_->NotebookCenter(), frame_->NotebookLeftTop()}) {
      const int i = nb->GetPageIndex(Pins()->GetParent());
      if (i != wxNOT_FOUND) nb->SetSelection(static_cast<size_t>(i));
    }
    FindChild<wxSearchCtrl>(Pins())->SetValue(ui::U8(s->gpio));
    FlushEvents();
    return PaintedCellColour(PinGrid(), PinRow(std::string(s->pin)), 2 + s->value);
  }

  void Undo() {
    UpdateUI();
    Menu(MainFrame::MENU_EDIT_UNDO_ID);
    FlushEvents();
  }
  void Redo() {
    UpdateUI();
    Menu(MainFrame::MENU_EDIT_REDO_ID);
    FlushEvents();
  }
};

TEST_F(AutoAssignTest, ApplyIsOneChangeThatOneUndoTakesBackAndOneRedoPutsBack) {
  std::optional<ppr::Plan> plan;
  wxTEST_DIALOG(Menu(MainFrame::MENU_FUN_AUTO_ASSIGN_ID), ExpectAutoAssign([&](AutoAssignDlg* d) {
                  EXPECT_EQ(ui::S8(d->GetTitle()), "Auto-assign");
                  EXPECT_FALSE(d->m_apply->IsEnabled());
                  UserTicks(d, "uart3", true);
                  Press(d->m_solve);
                  plan = d->PlanToApply();
                  EXPECT_TRUE(d->m_apply->IsEnabled());
                  return wxID_APPLY;
                }));
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->needs.size(), 1u);
  ASSERT_FALSE(plan->added.empty());
  FlushEvents();
  const std::vector<std::string> before_grid = GridRoutes();

  // Every added route is in the tables and the function view; the first one is painted routed.
  for (const std::string& r : plan->added) {
    EXPECT_TRUE(Routes()->DataSource()->data().contains(r)) << r;
    EXPECT_NE(Routes()->FindRouteRow(r), -1) << r;
  }
  const std::string shown = plan->added.front();
  EXPECT_EQ(PaintedRouteCell(shown), kGreen);
  ASSERT_EQ(Log()->RecordCount(), 1);
  EXPECT_EQ(LogRow(0), (std::vector<std::string>{"Group", "", "", "Auto-assign: uart3"}));

  Undo();
  for (const std::string& r : plan->added) {
    EXPECT_FALSE(Routes()->DataSource()->data().contains(r)) << r;
    EXPECT_EQ(Routes()->FindRouteRow(r), -1) << r;
  }
  EXPECT_NE(PaintedRouteCell(shown), kGreen);
  EXPECT_EQ(Log()->RecordCount(), 0);
  EXPECT_FALSE(MainFrameProbe(frame_).history().can_undo());

  Redo();
  for (const std::string& r : plan->added) EXPECT_TRUE(Routes()->DataSource()->data().contains(r)) << r;
  EXPECT_EQ(PaintedRouteCell(shown), kGreen);
  EXPECT_EQ(Log()->RecordCount(), 1);
  const std::vector<std::string> redone_grid = GridRoutes();
  EXPECT_EQ(std::set<std::string>(redone_grid.begin(), redone_grid.end()),
            std::set<std::string>(before_grid.begin(), before_grid.end()));

  // The dialog remembers what was asked for this project while the window is open; Close applies nothing.
  wxTEST_DIALOG(Menu(MainFrame::MENU_FUN_AUTO_ASSIGN_ID), ExpectAutoAssign([&](AutoAssignDlg* d) {
                  const std::vector<ppr::Need> needs = d->Needs();
                  EXPECT_EQ(needs.size(), 1u);
                  EXPECT_TRUE(!needs.empty() && needs[0].ip == "uart3" && needs[0].signals.empty());
                  EXPECT_EQ(d->m_tree->GetCheckedState(ItemOf(d, "uart3")), wxCHK_CHECKED);
                  return wxID_CANCEL;
                }));
  FlushEvents();
  EXPECT_EQ(Log()->RecordCount(), 1);
}

// The plan and the conflict as the dialog words them, in English and in Chinese. can0 in M0 and uart3 in
// M1 both need the pins D10 and E10.
TEST_F(AutoAssignTest, PlanAndConflictInBothLanguages) {
  struct Texts {
    const char* language;
    const char* title;
    const char* solve;
    const char* conflict_head;
    const char* need;
    const char* pins;
    const char* result;
    const char* count;  // the plan's count line for uart3 alone: routes added, nothing else
  };
  const Texts cases[] = {
      {"eng", "Auto-assign", "Solve", "No pin-out meets these together:", "  need ", "pins: ", "conflict",
       "{} routes added, 0 removed, 0 moved, 0 voltages set"},
      {"cn", "自动分配", "求解", "以下各项无法同时满足:", "  需求 ", "引脚: ", "冲突",
       "增加 {} 个功能，删除 0 个，移动 0 个，设置 0 个电压"},
  };
  for (const Texts& t : cases) {
    SCOPED_TRACE(t.language);
    AutoAssignDlg dlg(frame_, t.language, Project(), {}, false);
    dlg.Show();
    FlushEvents();
    EXPECT_EQ(ui::S8(dlg.GetTitle()), t.title);
    EXPECT_EQ(ui::S8(dlg.m_solve->GetLabel()), t.solve);

    UserTicks(&dlg, "uart3", true);
    Press(dlg.m_solve);
    ASSERT_TRUE(dlg.PlanToApply());
    const ppr::Plan& plan = *dlg.PlanToApply();
    std::vector<std::string> placed;
    for (const ppr::PlacedRoute& r : plan.needs.at(0).routes) placed.push_back(r.route + " " + r.pin);
    const std::vector<std::string> lines = Lines(dlg.m_result->GetValue());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "uart3 " + plan.needs[0].mode.value_or("") + ": " + ppr::join(placed, ", "));
    EXPECT_EQ(lines.back(), fmt::format(fmt::runtime(t.count), plan.added.size()));
    EXPECT_EQ(ui::S8(dlg.RowText("uart3", 3)), plan.needs[0].mode.value_or(""));

    UserTicks(&dlg, "can0", true);
    dlg.ChooseMode("can0", "M0");
    dlg.ChooseMode("uart3", "M1");
    EXPECT_FALSE(dlg.m_apply->IsEnabled());  // what is stated changed: the plan is gone
    EXPECT_TRUE(dlg.m_result->IsEmpty());
    Press(dlg.m_solve);
    EXPECT_FALSE(dlg.PlanToApply());
    EXPECT_FALSE(dlg.m_apply->IsEnabled());
    const std::vector<std::string> conflict = Lines(dlg.m_result->GetValue());
    ASSERT_GE(conflict.size(), 3u);
    EXPECT_EQ(conflict[0], t.conflict_head);
    EXPECT_EQ(conflict[1], std::string(t.need) + "can0=M0");
    EXPECT_EQ(conflict[2], std::string(t.need) + "uart3=M1");
    EXPECT_NE(std::find(conflict.begin(), conflict.end(), std::string(t.pins) + "D10, E10"), conflict.end());
    EXPECT_EQ(ui::S8(dlg.RowText("can0", 3)), t.result);
    EXPECT_EQ(ui::S8(dlg.RowText("uart3", 3)), t.result);
    EXPECT_EQ(ui::S8(dlg.RowText("can0", 1)), "M0");
    dlg.Hide();
  }
}

// Unticking every signal of a peripheral drops the need; ticking some of them lists those.
TEST_F(AutoAssignTest, TheSignalsTickedAreTheNeed) {
  AutoAssignDlg dlg(frame_, "eng", Project(), {}, false);
  dlg.Show();
  FlushEvents();
  UserTicks(&dlg, "uart3", true);
  ASSERT_EQ(dlg.Needs().size(), 1u);
  EXPECT_TRUE(dlg.Needs()[0].signals.empty());  // all of them: the chosen mode's signals
  UserTicks(&dlg, "UART3_CTSN", false);
  UserTicks(&dlg, "UART3_RTSN", false);
  ASSERT_EQ(dlg.Needs().size(), 1u);
  EXPECT_EQ(dlg.Needs()[0].signals, (std::vector<std::string>{"UART3_TX", "UART3_RX"}));
  EXPECT_EQ(dlg.m_tree->GetCheckedState(ItemOf(&dlg, "uart3")), wxCHK_UNDETERMINED);
  UserTicks(&dlg, "UART3_TX", false);
  UserTicks(&dlg, "UART3_RX", false);
  EXPECT_TRUE(dlg.Needs().empty());
  EXPECT_EQ(dlg.m_tree->GetCheckedState(ItemOf(&dlg, "uart3")), wxCHK_UNCHECKED);
}

// A click on a peripheral's row shows its modes below the list; choosing one there sets the need's mode
// and the row's Mode column.
TEST_F(AutoAssignTest, TheChoicesBelowTheListSetTheClickedPeripheralsMode) {
  AutoAssignDlg dlg(frame_, "eng", Project(), {}, false);
  dlg.Show();
  FlushEvents();
  UserTicks(&dlg, "uart3", true);
  wxDataViewCtrl* view = dlg.m_tree->GetDataView();
  const wxDataViewItem item(ItemOf(&dlg, "uart3").GetID());
  view->EnsureVisible(item);  // far down the list: scrolled into view first
  // The list scrolls when the toolkit gets to it, which a loaded X server may deliver late: the row's
  // place is taken once it stays the same over two looks, or the click lands on another row.
  wxRect row, last;
  ASSERT_TRUE(PumpUntil([&] {
    row = view->GetItemRect(item, view->GetColumn(0));
    const bool settled = !row.IsEmpty() && row == last;
    last = row;
    if (!settled) wxMilliSleep(40);
    return settled;
  }));
  wxUIActionSimulator sim;
  // The name's middle, right of the expander and the check box.
  sim.MouseMove(view->GetMainWindow()->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
  FlushEvents();
  sim.MouseClick();
  const wxTreeListItem uart3 = ItemOf(&dlg, "uart3");
  ASSERT_TRUE(PumpUntil([&] { return dlg.m_tree->GetSelection() == uart3; }))
      << row.x << "," << row.y << " " << row.width << "x" << row.height << " selected "
      << ui::S8(dlg.m_tree->GetItemText(dlg.m_tree->GetSelection()));
  ASSERT_EQ(dlg.m_mode->GetCount(), 4u);  // "any", M0, M1, M2
  EXPECT_TRUE(dlg.m_mode->IsEnabled());
  dlg.m_mode->SetSelection(2);
  wxCommandEvent choose(wxEVT_CHOICE, dlg.m_mode->GetId());
  choose.SetEventObject(dlg.m_mode);
  choose.SetInt(2);
  dlg.m_mode->GetEventHandler()->ProcessEvent(choose);
  EXPECT_EQ(ui::S8(dlg.RowText("uart3", 1)), "M1");
  ASSERT_EQ(dlg.Needs().size(), 1u);
  EXPECT_EQ(dlg.Needs()[0].mode, std::optional<std::string>("M1"));
  EXPECT_EQ(dlg.m_tree->GetCheckedState(ItemOf(&dlg, "uart3")), wxCHK_CHECKED);  // the click left the tick alone
}

}  // namespace

// The new-project dialog: the lists it offers, how Create resolves chip, board and name, and its refusals.
#include <functional>
#include <string>
#include <vector>

#include "gui_test_util.h"
#include "panel/new_project_dlg_ex.h"

// Drives the dialog inside its modal run, then ends the run with the code the dialog itself chose:
// OK only when Create accepted the answers, Cancel otherwise (the user closing it).
template <>
class wxExpectModal<NewProjectDlgEx> : public wxExpectModalBase<NewProjectDlgEx> {
 public:
  explicit wxExpectModal(std::function<void(NewProjectDlgEx*)> drive) : m_drive(std::move(drive)) {}

 protected:
  int OnInvoked(NewProjectDlgEx* d) const override {
    d->SetReturnCode(wxID_NONE);
    m_drive(d);
    return d->GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
  }

 private:
  std::function<void(NewProjectDlgEx*)> m_drive;
};

namespace {

// A message box with this exact text and icon, answered with OK.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  ExpectMessage(const wxString& text, long icon) : m_text(text), m_icon(icon) {}

 protected:
  int OnInvoked(wxMessageDialog* d) const override {
    EXPECT_EQ(ui::S8(d->GetMessage()), ui::S8(m_text));
    EXPECT_TRUE(d->GetMessageDialogStyle() & m_icon) << "icon style " << d->GetMessageDialogStyle();
    EXPECT_TRUE(d->GetMessageDialogStyle() & wxOK);
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return wxS("message box ") + m_text; }

 private:
  wxString m_text;
  long m_icon;
};

// Chip A has no templates; the board name SHARED is listed by both B and C.
ChipBoardMap Library() {
  ChipBoardMap m;
  m.put("A", {});
  m.put("B", {"SHARED", "B_EVB"});
  m.put("C", {"C_MINI", "SHARED"});
  return m;
}

std::vector<std::string> Items(const wxChoice* c) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < c->GetCount(); ++i) out.push_back(ui::S8(c->GetString(i)));
  return out;
}

// The user's pick in a drop-down list: the selection changes and the control reports it.
void Pick(wxChoice* c, int index) {
  c->SetSelection(index);
  wxCommandEvent ev(wxEVT_CHOICE, c->GetId());
  ev.SetEventObject(c);
  ev.SetInt(index);
  ev.SetString(c->GetString(static_cast<unsigned>(index)));
  c->GetEventHandler()->ProcessEvent(ev);
}

void Click(wxButton* b) {
  wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
  ev.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(ev);
}

struct Answer {
  int rc;
  std::string name, chip, board;
};

// The main window's use: construct, run modally, read the three answers.
Answer RunModal(const ChipBoardMap& lib, std::function<void(NewProjectDlgEx*)> drive) {
  NewProjectDlgEx dlg(nullptr, "eng", lib);
  int rc = 0;
  wxTEST_DIALOG(rc = dlg.ShowModal(), wxExpectModal<NewProjectDlgEx>(std::move(drive)));
  return {rc, dlg.ProjectName(), dlg.ProjectChip(), dlg.ProjectBoard()};
}

}  // namespace

TEST(NewProjectDlg, OpensWithEveryChipAndEveryBoardAndNoSelection) {
  NewProjectDlgEx dlg(nullptr, "eng", Library());
  EXPECT_GE(dlg.GetSize().x, 363);  // the designed size is the least; the contents may need more
  EXPECT_GE(dlg.GetSize().y, 211);
  EXPECT_FALSE(dlg.HasFlag(wxRESIZE_BORDER));
  EXPECT_EQ(ui::S8(dlg.GetTitle()), "New Project");
  EXPECT_EQ(ui::S8(dlg.m_label_chip->GetLabel()), "Chip:");
  EXPECT_EQ(ui::S8(dlg.m_label_board->GetLabel()), "Board:");
  EXPECT_EQ(ui::S8(dlg.m_label_prj_name->GetLabel()), "Project Name:");
  EXPECT_EQ(ui::S8(dlg.m_button_ok->GetLabel()), "Create");
  EXPECT_EQ(Items(dlg.m_choice_chip), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Items(dlg.m_choice_board), (std::vector<std::string>{"SHARED", "B_EVB", "C_MINI", "SHARED"}));
  EXPECT_EQ(dlg.m_choice_chip->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(dlg.m_choice_board->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(dlg.ProjectName(), "");
  EXPECT_EQ(dlg.ProjectChip(), "");
  EXPECT_EQ(dlg.ProjectBoard(), "");

  dlg.Show();
  FlushEvents();
  EXPECT_EQ(wxWindow::FindFocus(), dlg.m_choice_chip);
  dlg.Hide();
}

// On a desktop with a window manager, every control shows whole inside the dialog in either language,
// with a board name longer than the designed width allows for.
TEST(NewProjectDlg, ShownDialogHoldsEveryControlWhole) {
  WindowManager wm;
  if (!wm.running()) GTEST_SKIP() << "no window manager to run";
  ChipBoardMap lib = Library();
  lib.put("D", {"D_EVALUATION_BOARD_WITH_A_VERY_LONG_TEMPLATE_NAME"});
  for (const char* language : {"eng", "cn"}) {
    SCOPED_TRACE(language);
    NewProjectDlgEx dlg(nullptr, language, lib);
    ASSERT_TRUE(ShowFramed(&dlg));
    ExpectControlsFitInside(&dlg);
    EXPECT_GE(dlg.GetClientSize().x, 363);
    EXPECT_GE(dlg.GetClientSize().y, 211);
    dlg.Hide();
  }
}

TEST(NewProjectDlg, ChineseStringsOnlyForExactlyCn) {
  NewProjectDlgEx cn(nullptr, "cn", Library());
  EXPECT_EQ(ui::S8(cn.GetTitle()), "新建工程");
  EXPECT_EQ(ui::S8(cn.m_label_chip->GetLabel()), "芯片:");
  EXPECT_EQ(ui::S8(cn.m_label_board->GetLabel()), "硬件板:");
  EXPECT_EQ(ui::S8(cn.m_label_prj_name->GetLabel()), "工程名:");
  EXPECT_EQ(ui::S8(cn.m_button_ok->GetLabel()), "创建");
  NewProjectDlgEx other(nullptr, "CN", Library());
  EXPECT_EQ(ui::S8(other.GetTitle()), "New Project");
}

TEST(NewProjectDlg, ChoosingAChipListsOnlyItsBoardsWithTheFirstSelected) {
  NewProjectDlgEx dlg(nullptr, "eng", Library());
  Pick(dlg.m_choice_chip, 2);
  EXPECT_EQ(Items(dlg.m_choice_board), (std::vector<std::string>{"C_MINI", "SHARED"}));
  EXPECT_EQ(dlg.m_choice_board->GetSelection(), 0);
  Pick(dlg.m_choice_chip, 0);
  EXPECT_TRUE(Items(dlg.m_choice_board).empty());
  EXPECT_EQ(dlg.m_choice_board->GetSelection(), wxNOT_FOUND);
  Pick(dlg.m_choice_chip, 1);
  EXPECT_EQ(Items(dlg.m_choice_board), (std::vector<std::string>{"SHARED", "B_EVB"}));
  EXPECT_EQ(dlg.m_choice_board->GetSelection(), 0);
}

// Every way Create can resolve the answers, run as the main window runs the dialog.
TEST(NewProjectDlg, CreateResolvesChipBoardAndName) {
  struct Case {
    const char* what;
    int chip;   // index picked in the chip list, or -1
    int board;  // index picked in the board list afterwards, or -1 to leave it
    std::string typed;
    Answer want;
  };
  const std::vector<Case> cases = {
      {"chip with templates, Create at once", 1, -1, "demo", {wxID_OK, "demo", "B", "SHARED"}},
      {"chip with templates, second board", 2, 1, "demo", {wxID_OK, "demo", "C", "SHARED"}},
      {"chip without templates", 0, -1, "demo", {wxID_OK, "demo", "A", ""}},
      {"board only, listed by one chip", -1, 2, "x", {wxID_OK, "x", "C", "C_MINI"}},
      {"board only, the later chip's copy of a shared name", -1, 3, "x", {wxID_OK, "x", "B", "SHARED"}},
      {"empty name", 2, -1, "", {wxID_OK, "C_UnTitled", "C", "C_MINI"}},
      {"empty name, board only", -1, 1, "", {wxID_OK, "B_UnTitled", "B", "B_EVB"}},
      {"blanks are a name", 0, -1, "   ", {wxID_OK, "   ", "A", ""}},
      {"name kept as typed", 1, -1, " 工程 1/\\: ", {wxID_OK, " 工程 1/\\: ", "B", "SHARED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer got = RunModal(Library(), [&](NewProjectDlgEx* d) {
      if (c.chip >= 0) Pick(d->m_choice_chip, c.chip);
      if (c.board >= 0) Pick(d->m_choice_board, c.board);
      d->m_text_prj_name->ChangeValue(ui::U8(c.typed));
      Click(d->m_button_ok);
    });
    EXPECT_EQ(got.rc, c.want.rc);
    EXPECT_EQ(got.name, c.want.name);
    EXPECT_EQ(got.chip, c.want.chip);
    EXPECT_EQ(got.board, c.want.board);
  }
}

TEST(NewProjectDlg, CreateWithNothingChosenRefusesAndStaysOpen) {
  NewProjectDlgEx dlg(nullptr, "eng", Library());
  dlg.Show();
  FlushEvents();
  dlg.m_text_prj_name->SetFocus();
  dlg.m_text_prj_name->ChangeValue(wxS("demo"));
  wxTEST_DIALOG(Click(dlg.m_button_ok), ExpectMessage(wxS("please get chip selected"), wxICON_ERROR));
  FlushEvents();
  EXPECT_TRUE(dlg.IsShown());
  EXPECT_EQ(wxWindow::FindFocus(), dlg.m_choice_chip);
  EXPECT_EQ(dlg.ProjectName(), "");
  EXPECT_EQ(dlg.ProjectChip(), "");

  // The refusal changes nothing: choosing a chip afterwards is accepted.
  Pick(dlg.m_choice_chip, 0);
  Click(dlg.m_button_ok);
  EXPECT_FALSE(dlg.IsShown());
  EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);
  EXPECT_EQ(dlg.ProjectChip(), "A");
  EXPECT_EQ(dlg.ProjectName(), "demo");
}

TEST(NewProjectDlg, EmptyLibraryOffersNothingAndCanOnlyBeClosed) {
  Answer got = RunModal(ChipBoardMap(), [](NewProjectDlgEx* d) {
    EXPECT_EQ(d->m_choice_chip->GetCount(), 0u);
    EXPECT_EQ(d->m_choice_board->GetCount(), 0u);
    wxTEST_DIALOG(Click(d->m_button_ok), ExpectMessage(wxS("please get chip selected"), wxICON_ERROR));
  });
  EXPECT_EQ(got.rc, wxID_CANCEL);
  EXPECT_EQ(got.chip, "");

  NewProjectDlgEx cn(nullptr, "cn", ChipBoardMap());
  wxTEST_DIALOG(Click(cn.m_button_ok), ExpectMessage(wxS("请选择芯片"), wxICON_ERROR));
}

TEST(NewProjectDlg, EscapeAndCloseBoxEndWithCancelAndNoAnswers) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "escape" : "close box");
    NewProjectDlgEx dlg(nullptr, "eng", Library());
    dlg.Show();
    FlushEvents();
    Pick(dlg.m_choice_chip, 1);
    dlg.m_text_prj_name->ChangeValue(wxS("demo"));
    dlg.SetReturnCode(wxID_NONE);
    if (escape) {
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      key.m_keyCode = WXK_ESCAPE;
      key.SetEventObject(dlg.m_text_prj_name);
      dlg.m_text_prj_name->GetEventHandler()->ProcessEvent(key);
    } else {
      dlg.Close();
    }
    FlushEvents();
    EXPECT_FALSE(dlg.IsShown());
    EXPECT_NE(dlg.GetReturnCode(), wxID_OK);
    EXPECT_EQ(dlg.ProjectChip(), "");
    EXPECT_EQ(dlg.ProjectName(), "");
  }
}

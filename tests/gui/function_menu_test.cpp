// The Function menu's export commands on a demo project fed to the views the way opening a project does.
#include <wx/filedlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "main_frame_probe.h"
#include "main_frame_test_fixture.h"
#include "panel/compare_dlg_ex.h"
#include "panel/peripheral_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/property_dlg_ex.h"
#include "panel/route_panel_ex.h"
#include "ppr/store/file_util.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/route_table.h"

namespace {

// A message box whose text must start with `text` and which shows `icon`; answered with `answer`.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  explicit ExpectMessage(const wxString& text, long icon = wxICON_INFORMATION, int answer = wxID_OK)
      : m_text(text), m_icon(icon), m_answer(answer) {}

 protected:
  int OnInvoked(wxMessageDialog* d) const override {
    EXPECT_TRUE(d->GetMessage().StartsWith(m_text)) << d->GetMessage().utf8_string();
    EXPECT_TRUE(d->GetMessageDialogStyle() & m_icon) << "style " << d->GetMessageDialogStyle();
    return m_answer;
  }
  wxString GetDefaultDescription() const override { return m_text; }

 private:
  wxString m_text;
  long m_icon;
  int m_answer;
};

// The export save dialog: title, filter, overwrite prompt and the chip's default name; answered with
// `path`.
ExpectFileDialog ExpectDtsDialog(const std::filesystem::path& path, const char* default_name) {
  return ExpectFileDialog(ui::U8(path.u8string()), FileDialogLooks{"Save into a DTS File", "*.dtsi",
                                                                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT, 0, default_name});
}

// The comparison dialog opened by a check command: its title and the open project on the left.
class ExpectCompareDlg : public wxExpectModalBase<CompareDlgEx, ExpectCompareDlg> {
 public:
  ExpectCompareDlg(const char* title, const std::filesystem::path& left) : m_title(title), m_left(left.u8string()) {}

 protected:
  int OnInvoked(CompareDlgEx* d) const override {
    EXPECT_EQ(ui::S8(d->GetTitle()), m_title);
    EXPECT_EQ(ui::S8(d->m_text_left_file->GetValue()), m_left);
    EXPECT_TRUE(d->m_text_right_file->GetValue().empty());
    return wxID_CANCEL;
  }
  wxString GetDefaultDescription() const override { return wxS("comparison dialog"); }

 private:
  std::string m_title;
  std::string m_left;
};

class FunctionMenu : public MainFrameFixture {
 protected:
  // Starts the window and shows the CV7100-EVB template as the open project.
  MainFrame* StartWithDemoProject() {
    std::filesystem::copy(std::filesystem::path(MUXSMITH_SOURCE_DIR) / "data", Dir() / "data");
    MainFrame* f = Start();
    EXPECT_TRUE(f->OpenProjectFile(Dir() / "data" / "CV7100-EVB.ppr", true));
    FlushEvents();
    return f;
  }

  void RunMenu(int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    frame_->GetEventHandler()->ProcessEvent(e);
  }
};

TEST_F(FunctionMenu, ExportPinWritesTheRouteTableTextWithTheChipDefaultName) {
  MainFrame* f = StartWithDemoProject();
  const std::filesystem::path out = Dir() / "out" / "board.dtsi";
  std::filesystem::create_directories(out.parent_path());
  wxTEST_DIALOG(RunMenu(MainFrame::MENU_FUN_EXPORT_PIN_ID), ExpectDtsDialog(out, "CV7100-pinctrl.dtsi"),
                ExpectMessage(wxS("Exporting Pin OK")));
  const std::string expected = f->GetRouteView()->DataSource()->get_dts_string("CV7100");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadText(out), expected);
}

TEST_F(FunctionMenu, ExportPinDoesNothingWhenTheGridShowsNoRows) {
  MainFrame* f = StartWithDemoProject();
  f->GetRouteView()->m_text_filter_route->SetValue(wxS("no route has this name"));
  FlushEvents();
  ASSERT_EQ(f->GetRouteView()->m_grid_route->GetNumberRows(), 0);
  RunMenu(MainFrame::MENU_FUN_EXPORT_PIN_ID);  // any dialog here would fail the test
}

TEST_F(FunctionMenu, CancelledSaveDialogsWriteNothingAndSayNothing) {
  StartWithDemoProject();
  for (int id : {MainFrame::MENU_FUN_EXPORT_PIN_ID, MainFrame::MENU_FUN_EXPORT_POWER_ID}) {
    wxTEST_DIALOG(RunMenu(id), ExpectFileDialog(wxString(), wxID_CANCEL));
  }
  EXPECT_TRUE(ppr::list_files(Dir(), ".dtsi").empty());
}

TEST_F(FunctionMenu, ExportPowerWritesThePowerViewTextAndAddsTheExtension) {
  MainFrame* f = StartWithDemoProject();
  const std::filesystem::path typed = Dir() / "io-domain";
  wxTEST_DIALOG(RunMenu(MainFrame::MENU_FUN_EXPORT_POWER_ID), ExpectDtsDialog(typed, "CV7100-io-domain.dtsi"),
                ExpectMessage(wxS("Exporting Power OK")));
  const std::string text = ReadText(Dir() / "io-domain.dtsi");
  EXPECT_EQ(text, f->GetPowerView()->ExportPowerDts());
  EXPECT_NE(text.find("vcc_3v3"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

// The engineer's lines after the generated part of an earlier export stay in the file, and the message
// says how many; a file of someone else's is replaced whole, as always.
TEST_F(FunctionMenu, ExportsKeepTheEngineersLinesAfterTheGeneratedPart) {
  MainFrame* f = StartWithDemoProject();
  const std::string own = "\n/* board fixes */\n&uart2 { status = \"okay\"; };";
  struct Case {
    int id;
    const char* file;
    std::string generated;
    const char* done;
  };
  const std::vector<Case> cases{
      {MainFrame::MENU_FUN_EXPORT_PIN_ID, "pins.dtsi", f->GetRouteView()->DataSource()->get_dts_string("CV7100"),
       "Exporting Pin OK"},
      {MainFrame::MENU_FUN_EXPORT_POWER_ID, "domains.dtsi", f->GetPowerView()->ExportPowerDts(), "Exporting Power OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path target = Dir() / c.file;
    WriteText(target, c.generated + own);
    wxTEST_DIALOG(
        RunMenu(c.id), ExpectFileDialog(ui::U8(target.u8string())),
        ExpectMessage(wxString::FromUTF8(c.done) + wxS(" (kept 2 lines of your own after the generated part)")));
    EXPECT_EQ(ReadText(target), c.generated + own);
    WriteText(target, "/* not ours */\n&pinctrl {\n};" + own);
    wxTEST_DIALOG(RunMenu(c.id), ExpectFileDialog(ui::U8(target.u8string())),
                  ExpectMessage(wxString::FromUTF8(c.done)));
    EXPECT_EQ(ReadText(target), c.generated);
  }
}

TEST_F(FunctionMenu, ExportPowerThatCannotWriteSaysSoAndKeepsNoSuccessMessage) {
  StartWithDemoProject();
  // The chosen name is an existing folder: the file cannot replace it.
  const std::filesystem::path target = Dir() / "taken.dtsi";
  std::filesystem::create_directories(target / "inside");
  wxTEST_DIALOG(RunMenu(MainFrame::MENU_FUN_EXPORT_POWER_ID), ExpectFileDialog(ui::U8(target.string())),
                ExpectMessage(wxS("Failed to export Power"), wxICON_ERROR));
  EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
}

TEST_F(FunctionMenu, ExportPinThatCannotWriteSaysSo) {
  StartWithDemoProject();
  const std::filesystem::path target = Dir() / "taken.dtsi";
  std::filesystem::create_directories(target / "inside");
  wxTEST_DIALOG(
      RunMenu(MainFrame::MENU_FUN_EXPORT_PIN_ID), ExpectFileDialog(ui::U8(target.string())),
      ExpectMessage(wxS("Failed to export PIN\ncannot write ") + ui::U8(target.u8string()) + wxS(": it is a folder"),
                    wxICON_ERROR));
  EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
}

// The dialog asked about the name as typed; the name completed with ".dtsi" is asked about here.
TEST_F(FunctionMenu, ACompletedNameThatExistsIsReplacedOnlyWhenTheUserSaysYes) {
  MainFrame* f = StartWithDemoProject();
  const std::filesystem::path typed = Dir() / "board";
  const std::filesystem::path completed = Dir() / "board.dtsi";
  WriteText(completed, "old");
  wxTEST_DIALOG(RunMenu(MainFrame::MENU_FUN_EXPORT_PIN_ID), ExpectFileDialog(ui::U8(typed.string())),
                ExpectMessage(ui::U8(completed.u8string()), wxICON_WARNING, wxID_NO));
  EXPECT_EQ(ReadText(completed), "old");
  wxTEST_DIALOG(RunMenu(MainFrame::MENU_FUN_EXPORT_PIN_ID), ExpectFileDialog(ui::U8(typed.string())),
                ExpectMessage(ui::U8(completed.u8string()), wxICON_WARNING, wxID_YES),
                ExpectMessage(wxS("Exporting Pin OK")));
  EXPECT_EQ(ReadText(completed), f->GetRouteView()->DataSource()->get_dts_string("CV7100"));
  EXPECT_FALSE(std::filesystem::exists(typed));
}

TEST_F(FunctionMenu, ChecksOpenTheComparisonDialogOnTheOpenProject) {
  StartWithDemoProject();
  const std::filesystem::path left = Dir() / "data" / "CV7100-EVB.ppr";
  wxTEST_DIALOG(RunMenu(MainFrame::MENU_FUN_CHECK_PIN_ID), ExpectCompareDlg("IOMux Check", left));
  wxTEST_DIALOG(RunMenu(MainFrame::MENU_FUN_CHECK_POWER_ID), ExpectCompareDlg("Power Check", left));
}

// Presses the real Escape key until the modal dialog that `open` shows has gone; a dialog still up after
// a few seconds is ended by force, and the answer says so.
bool EscapeCloses(const std::function<void()>& open) {
  int presses = 0;
  bool forced = false;
  wxTimer escape;
  escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (++presses < 20) {
      wxUIActionSimulator().Char(WXK_ESCAPE);
      return;
    }
    for (wxWindow* w : wxTopLevelWindows) {
      auto* d = dynamic_cast<wxDialog*>(w);
      if (d && d->IsModal()) {
        forced = true;
        d->EndModal(wxID_ABORT);
      }
    }
  });
  escape.Start(300);
  WithRealDialogs(open);
  escape.Stop();
  FlushEvents();
  return !forced;
}

TEST_F(FunctionMenu, EscapeClosesTheCheckDialogsAndThePropertyDialog) {
  MainFrame* f = StartWithDemoProject();
  for (int id : {MainFrame::MENU_FUN_CHECK_PIN_ID, MainFrame::MENU_FUN_CHECK_POWER_ID}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(EscapeCloses([&] { RunMenu(id); }));
  }
  // The property dialog of the first route: Escape changes nothing.
  wxGrid* grid = f->GetRouteView()->m_grid_route;
  const std::string before = f->GetRouteView()->DataSource()->get_dts_string("CV7100");
  EXPECT_TRUE(EscapeCloses([&] {
    wxGridEvent ev(grid->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, grid, 0, ROUTE_GRID_COL_PULL, 20, 20);
    grid->GetEventHandler()->ProcessEvent(ev);
  }));
  FlushEvents();
  EXPECT_EQ(f->GetRouteView()->DataSource()->get_dts_string("CV7100"), before);
  ASSERT_NE(f->GetRouteView()->PropertyDialog(), nullptr);
  EXPECT_FALSE(f->GetRouteView()->PropertyDialog()->IsShown());
}

}  // namespace

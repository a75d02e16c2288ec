// The Function menu's export commands on a demo project fed to the views the way opening a project does.
#include <wx/filedlg.h>

#include "main_frame_probe.h"
#include "main_frame_test_fixture.h"
#include "panel/compare_dlg_ex.h"
#include "panel/peripheral_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/power_panel_ex.h"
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
    MainFrameProbe(f)._ppr_object = std::make_unique<ppr::PPR>(ppr::PPR::create_from_file(Dir() / "data" / "CV7100-EVB.ppr"));
    MainFrameProbe(f)._current_chip = "CV7100";
    MainFrameProbe(f)._current_chip_dict = *MainFrameProbe(f)._all_chip_dict.find("CV7100");
    const ppr::Json& chip = *MainFrameProbe(f)._current_chip_dict;
    auto signals = std::make_shared<const ppr::SignalDS>(chip);
    f->GetPinView()->SetDataSource(std::make_unique<ppr::PinPanelDS>(chip, MainFrameProbe(f)._ppr_object->IORoute(), signals));
    auto routes = std::make_shared<ppr::RoutePanelDS>(&MainFrameProbe(f)._ppr_object->IORoute(), signals,
                                                      std::make_shared<const ppr::PowerDS>(chip["power_domain"]));
    f->GetRouteView()->SetDataSource(routes);
    f->GetPowerView()->SetDataSource(chip["power_domain"], chip["ip"], MainFrameProbe(f)._ppr_object->IOPower());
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
  wxTEST_DIALOG(RunMenu(MainFrame::MENU_FUN_EXPORT_PIN_ID), ExpectFileDialog(ui::U8(target.string())),
                ExpectMessage(wxS("Failed to export PIN"), wxICON_ERROR));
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

}  // namespace

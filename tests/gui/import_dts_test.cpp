// Project > Import Device Tree: a board's pinctrl and IO-domain files become a new, unsaved project shown
// in every view, one change-log entry; the Output view lists what was not imported as written; Save
// writes the project.
#include <fstream>

#include "lifecycle_test_fixture.h"
#include "main_frame_probe.h"
#include "panel/import_dts_dlg.h"
#include "panel/output_panel_ex.h"
#include "ppr/store/file_util.h"

using namespace lifecycle;
namespace fs = std::filesystem;

namespace {

const fs::path kImport = fs::path(MUXSMITH_FIXTURES) / "import";

// The import dialog answered with a chip and files, as the user picks them.
class ExpectImportDlg : public wxExpectModalBase<ImportDtsDlg, ExpectImportDlg> {
 public:
  ExpectImportDlg(std::string title, std::string chip, fs::path pinctrl, std::optional<fs::path> power)
      : m_title(std::move(title)), m_chip(std::move(chip)), m_pinctrl(std::move(pinctrl)), m_power(std::move(power)) {}

 protected:
  int OnInvoked(ImportDtsDlg* d) const override {
    EXPECT_EQ(ui::S8(d->GetTitle()), m_title);
    EXPECT_TRUE(d->m_chip->SetStringSelection(ui::U8(m_chip)));
    d->m_pinctrl->SetPath(ui::U8(m_pinctrl.u8string()));
    if (m_power) d->m_power->SetPath(ui::U8(m_power->u8string()));
    EXPECT_EQ(d->Chip(), m_chip);
    EXPECT_EQ(d->PinctrlPath(), m_pinctrl);
    EXPECT_EQ(d->PowerPath(), m_power);
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return wxS("import dialog"); }

 private:
  std::string m_title, m_chip;
  fs::path m_pinctrl;
  std::optional<fs::path> m_power;
};

class ImportDtsTest : public LifecycleFixture {
 protected:
  std::vector<std::string> OutputLines() const {
    std::vector<std::string> out;
    wxListBox* list = frame_->GetOutputView()->List();
    for (unsigned i = 0; i < list->GetCount(); ++i) out.push_back(ui::S8(list->GetString(i)));
    return out;
  }
};

TEST_F(ImportDtsTest, BoardFilesBecomeANewUnsavedProjectInEveryViewInBothLanguages) {
  struct Case {
    const char* language;
    const char* title;
    const char* box;
    const char* log_text;
    const char* note;  // one of the Output view's lines
  };
  const Case cases[] = {
      {"cn", "导入设备树", "已导入 10 个功能和 3 个电源；跳过 9 行。\n输出视图列出了未按原样导入的内容。",
       "导入: board-pinctrl.dtsi", "board-pinctrl.dtsi:28: 注释写的是 I2C1_SDA_M0, 但单元选择的是 I2C1_SCL_M0"},
      {"eng", "Import Device Tree",
       "Imported 10 routes and 3 supplies; 9 lines skipped.\nThe Output view lists what was not imported as written.",
       "Import: board-pinctrl.dtsi",
       "board-pinctrl.dtsi:28: the comment names I2C1_SDA_M0, but the cells select I2C1_SCL_M0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    RestartWithData(c.language);
    UpdateUI();
    wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_IMPORT_ID),
                  ExpectImportDlg(c.title, "CV7100", kImport / "board-pinctrl.dtsi", kImport / "board-io-domain.dtsi"),
                  ExpectBox(ui::U8(c.box), wxICON_INFORMATION));
    FlushEvents();
    ASSERT_TRUE(frame_->IsProjectOpen());
    EXPECT_EQ(MainFrameProbe(frame_).project()->Name(), "board-pinctrl");
    EXPECT_EQ(MainFrameProbe(frame_).chip(), "CV7100");

    // The routes are in the tables and in the views, one log row, modified until saved.
    const std::vector<std::string> routes = TableRoutes();
    ASSERT_EQ(routes.size(), 10u);
    EXPECT_EQ(routes.front(), "UART2_RX_M0");
    for (const std::string& r : routes) EXPECT_NE(Routes()->FindRouteRow(r), -1) << r;
    EXPECT_TRUE(TreeChecked("UART2_TX_M0"));
    EXPECT_EQ(RouteCell("UART2_TX_M0", ROUTE_GRID_COL_PULL), "pull-up");
    ASSERT_EQ(Log()->RecordCount(), 1);
    EXPECT_EQ(LogRow(0)[3], c.log_text);
    EXPECT_TRUE(ui::S8(frame_->GetTitle()).find("board-pinctrl*") != std::string::npos) << ui::S8(frame_->GetTitle());
    EXPECT_EQ(MainFrameProbe(frame_)._project->power().find("vccio1")->at(1), "vcc_1v8");

    // Every note in the Output view, by file and line, in the window's language, and the view is in front.
    const std::vector<std::string> notes = OutputLines();
    EXPECT_EQ(notes.size(), 12u);
    EXPECT_NE(std::find(notes.begin(), notes.end(), c.note), notes.end());
    for (const std::string& n : notes) {
      const wxString text = ui::U8(n);
      const bool chinese = std::any_of(text.begin(), text.end(),
                                       [](wxUniChar ch) { return ch.GetValue() >= 0x4E00 && ch.GetValue() <= 0x9FFF; });
      EXPECT_EQ(chinese, std::string(c.language) == "cn") << n;
    }
    EXPECT_TRUE(frame_->GetOutputView()->IsShownOnScreen());
  }

  // Save asks for a file, as for any new project, and writes the imported routes and supplies (the
  // English window: the last case).
  const fs::path saved = Work() / "board.ppr";
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectSaveDialog(ui::U8(U8Path(saved)), wxS("board-pinctrl")),
                ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  const ppr::Json written = ppr::read_json_file(saved);
  EXPECT_EQ(written["chip"], "CV7100");
  EXPECT_EQ(written["io_route"].size(), 10u);
  EXPECT_EQ(written["io_power_domain"]["vccio1"][1], "vcc_1v8");
  EXPECT_EQ(ui::S8(frame_->GetTitle()).find('*'), std::string::npos) << ui::S8(frame_->GetTitle());
}

TEST_F(ImportDtsTest, AFileThatCannotBeReadOpensNothing) {
  StartWithData();
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_IMPORT_ID),
                ExpectImportDlg("Import Device Tree", "CV7100", Work() / "missing.dtsi", std::nullopt),
                ExpectErrorContaining("missing.dtsi"));
  FlushEvents();
  EXPECT_FALSE(frame_->IsProjectOpen());
}

}  // namespace

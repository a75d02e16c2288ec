// Whole-project flows of the main window: new, open, recent entries, save, save as, close, and the
// refusals along the way.
#include <algorithm>
#include <chrono>
#include <sstream>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <wx/choice.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "main_frame_probe.h"
#include "lifecycle_test_fixture.h"
#include "panel/package_panel_ex.h"
#include "ppr/store/file_util.h"
#include "ppr/model/json_types.h"

using namespace lifecycle;
namespace fs = std::filesystem;

namespace {

ppr::Json ReadJson(const fs::path& p) { return ppr::Json::parse(ReadText(p)); }

std::vector<std::string> Keys(const ppr::Json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

// The "Saving project file OK" box, which must find `file` on disk when it shows.
class ExpectSavedFile : public wxExpectModalBase<wxMessageDialog, ExpectSavedFile> {
 public:
  explicit ExpectSavedFile(fs::path file) : m_file(std::move(file)) {}

 protected:
  int OnInvoked(wxMessageDialog* d) const override {
    EXPECT_EQ(ui::S8(d->GetMessage()), "Saving project file OK");
    EXPECT_TRUE(d->GetMessageDialogStyle() & wxICON_INFORMATION);
    EXPECT_TRUE(fs::exists(m_file)) << "the box says OK while " << m_file << " is not on disk";
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return wxS("save done box"); }

 private:
  fs::path m_file;
};

class LifecycleTest : public LifecycleFixture {
 protected:
  void SetUp() override { StartWithData(); }

  // A copy of the board template under another project name.
  fs::path WriteProject(const std::string& file, const std::string& name) {
    ppr::Json j = ReadJson(Dir() / "data" / "CV7100-EVB.ppr");
    j["name"] = name;
    const fs::path p = Work() / file;
    WriteText(p, ppr::dump_json(j));
    return p;
  }

  void Open(const fs::path& p) {
    frame_->OpenProjectFile(p, false);
    FlushEvents();
  }

  void ExpectNoProject() {
    EXPECT_FALSE(frame_->IsProjectOpen());
    EXPECT_EQ(frame_->GetTitle(), frame_->BaseTitle());
    EXPECT_EQ(PinGrid()->GetNumberRows(), 0);
    EXPECT_EQ(RouteGrid()->GetNumberRows(), 0);
    EXPECT_EQ(Power()->GetGrid()->GetNumberRows(), 0);
    EXPECT_TRUE(MainFrameProbe(frame_).chip().empty());
    EXPECT_EQ(MainFrameProbe(frame_)._project, nullptr);
  }

  // An edit through the window: the pull of UART2_RX_M0.
  void EditPull(const std::string& new_value) {
    const std::string old = Routes()->DataSource()->get_property("UART2_RX_M0", "pull").value_or("");
    Post(CMD_CHANGE_ROUTE_PROP, SRC_ROUTE,
         UserParams{ParamsOf("UART2_RX_M0")[0], std::string("UART2_RX_M0"), CH_PULL, new_value, old});
  }

  std::string SavedPull(const fs::path& p) { return ReadJson(p)["io_route"]["UART2_RX_M0"][0].get<std::string>(); }
};

TEST_F(LifecycleTest, NewFromAChipOrABoardTemplate) {
  struct Case {
    const char* board;
    const char* name;
    std::size_t routes;
  };
  for (const Case& c : {Case{"", "plain", 0}, Case{"CV7100-EVB", "from board", 28}}) {
    SCOPED_TRACE(c.name);
    NewProject("CV7100", c.board, c.name);
    ASSERT_TRUE(frame_->IsProjectOpen());
    const ppr::PPR& p = *MainFrameProbe(frame_).project();
    EXPECT_EQ(p.Name(), c.name);
    EXPECT_EQ(p.Chip(), "CV7100");
    EXPECT_TRUE(p.SavePath().empty());
    EXPECT_TRUE(p.HasModified());
    EXPECT_EQ(TableRoutes().size(), c.routes);
    EXPECT_EQ(RouteGrid()->GetNumberRows(), static_cast<int>(c.routes));
    EXPECT_GT(PinGrid()->GetNumberRows(), 0);
    EXPECT_GT(Power()->GetGrid()->GetNumberRows(), 0);
    EXPECT_EQ(ui::S8(frame_->GetTitle()), ui::S8(frame_->BaseTitle()) + "(Current Project:" + c.name + ")");
    EXPECT_EQ(RecentLabels().front(), c.name);
    EXPECT_EQ(MainFrameProbe(frame_)._recent_mgr.get(c.name), "");
    // One route table serves the function view and the peripheral view; one catalogue serves it and
    // the pin table.
    ASSERT_NE(Routes()->DataSource(), nullptr);
    EXPECT_EQ(Peri()->RouteDataSource(), Routes()->DataSource().get());
    EXPECT_EQ(Pins()->DataSource()->signals(), Routes()->DataSource()->signals());
    EXPECT_EQ(MainFrameProbe(frame_).history().undo_list().size(), 0u);
    // No edits: closed without the question.
    Menu(MainFrame::MENU_PRJ_CLOSE_ID);
    ExpectNoProject();
  }
}

TEST_F(LifecycleTest, NewThroughTheDialogAndANameWithAnAmpersand) {
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_NEW_ID), ExpectNewProject("CV7200", "", "R&D board"));
  ASSERT_TRUE(frame_->IsProjectOpen());
  EXPECT_EQ(MainFrameProbe(frame_).project()->Chip(), "CV7200");
  EXPECT_EQ(MainFrameProbe(frame_).project()->Name(), "R&D board");
  // The label escapes the ampersand, so the menu shows the name as typed.
  EXPECT_EQ(RecentLabels().front(), "R&&D board");
  EXPECT_EQ(ui::S8(frame_->RecentMenu()->FindItemByPosition(0)->GetItemLabelText()), "R&D board");
  // The package view's title shows it as typed too.
  bool titled = false;
  for (wxWindow* child : frame_->GetPackageView()->GetChildren()) {
    auto* text = dynamic_cast<wxStaticText*>(child);
    if (text && ui::S8(text->GetLabelText()).find("R&D board") != std::string::npos) titled = true;
  }
  EXPECT_TRUE(titled);
  // Never saved, so its entry has no file: choosing it is refused.
  Menu(MainFrame::MENU_PRJ_CLOSE_ID);
  ExpectNoProject();
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_RECENT_ID_BASE), ExpectBox(wxS("Project file is not existed"), wxICON_ERROR));
  ExpectNoProject();

  // A saved project whose name holds "&" is opened from its entry.
  const fs::path saved = WriteProject("rd.ppr", "R&D saved");
  Open(saved);
  Menu(MainFrame::MENU_PRJ_CLOSE_ID);
  EXPECT_EQ(RecentLabels(), (std::vector<std::string>{"R&&D saved", "R&&D board"}));
  Menu(MainFrame::MENU_PRJ_RECENT_ID_BASE);
  ASSERT_TRUE(frame_->IsProjectOpen());
  EXPECT_EQ(MainFrameProbe(frame_).project()->Name(), "R&D saved");
  EXPECT_EQ(MainFrameProbe(frame_).project()->SavePath(), saved);
}

// Another chip has a template of the same name, and its file is read first: the new project still starts
// from the chosen chip's template and is saved for that chip.
TEST_F(LifecycleTest, NewFromATemplateTakesTheChosenChipsTemplate) {
  ppr::Json other = ReadJson(Dir() / "data" / "CV7200-EVB.ppr");
  other["name"] = "Shared";
  WriteText(Dir() / "data" / "A_shared.ppr", ppr::dump_json(other));
  ppr::Json mine = ReadJson(Dir() / "data" / "CV7100-EVB.ppr");
  mine["name"] = "Shared";
  WriteText(Dir() / "data" / "B_shared.ppr", ppr::dump_json(mine));
  DestroyFrame();
  Start();

  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_NEW_ID), ExpectNewProject("CV7100", "Shared", "mine"));
  ASSERT_TRUE(frame_->IsProjectOpen());
  EXPECT_EQ(MainFrameProbe(frame_).project()->Chip(), "CV7100");
  EXPECT_EQ(TableRoutes(), Keys(mine["io_route"]));
  const fs::path saved = Work() / "mine.ppr";
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectSaveDialog(ui::U8(U8Path(saved)), wxS("mine")),
                ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  EXPECT_EQ(ReadJson(saved)["chip"], "CV7100");
  EXPECT_EQ(ReadJson(saved)["io_route"], mine["io_route"]);
}

TEST_F(LifecycleTest, ChipKnownOnlyFromABoardTemplateIsRefused) {
  ppr::Json j = ReadJson(Dir() / "data" / "CV7100-EVB.ppr");
  j["chip"] = "CV9999";
  j["name"] = "CV9999-EVB";
  WriteText(Dir() / "data" / "CV9999-EVB.ppr", ppr::dump_json(j));
  WriteText(Work() / "orphan.ppr", ppr::dump_json(j));
  DestroyFrame();
  Start();
  ASSERT_TRUE(MainFrameProbe(frame_)._all_board_dict.contains("CV9999"));
  wxTEST_DIALOG(NewProject("CV9999", "CV9999-EVB", "x"), ExpectBox(wxS("Invalid project file"), wxICON_ERROR));
  ExpectNoProject();
  wxTEST_DIALOG(Open(Work() / "orphan.ppr"), ExpectBox(wxS("Invalid project file"), wxICON_ERROR));
  ExpectNoProject();
}

// A chip description without one of the members that the views read is refused when a project is
// created from it or opened for it, with the file and the member in the log.
TEST_F(LifecycleTest, ChipDescriptionLackingARequiredMemberIsRefused) {
  const std::vector<std::string> members{"power_domain", "pull", "drive_strength", "slew", "schmitt"};
  const ppr::Json full = ReadJson(Dir() / "data" / "CV7100.json");
  ppr::Json project = ReadJson(Dir() / "data" / "CV7100-EVB.ppr");
  for (const std::string& m : members) {
    ppr::Json chip = full;
    chip.erase(m);
    chip["chip"] = "NO_" + m;
    WriteText(Dir() / "data" / ("no_" + m + ".json"), ppr::dump_json(chip));
    project["chip"] = "NO_" + m;
    WriteText(Work() / ("no_" + m + ".ppr"), ppr::dump_json(project));
  }
  DestroyFrame();
  Start();

  std::ostringstream log;
  auto capture = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  capture->set_level(spdlog::level::debug);
  const auto saved = spdlog::default_logger();
  spdlog::set_default_logger(capture);
  for (const std::string& m : members) {
    SCOPED_TRACE(m);
    const std::string file = (Dir() / "data" / ("no_" + m + ".json")).string();
    log.str("");
    wxTEST_DIALOG(NewProject("NO_" + m, "", "n"), ExpectBox(wxS("Invalid project file"), wxICON_ERROR));
    ExpectNoProject();
    EXPECT_NE(log.str().find(file + ": the chip description lacks the member \"" + m + "\""), std::string::npos)
        << log.str();
    log.str("");
    wxTEST_DIALOG(Open(Work() / ("no_" + m + ".ppr")), ExpectBox(wxS("Invalid project file"), wxICON_ERROR));
    ExpectNoProject();
    EXPECT_NE(log.str().find(file), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("\"" + m + "\""), std::string::npos) << log.str();
  }
  spdlog::set_default_logger(saved);
}

TEST_F(LifecycleTest, InvalidProjectFilesOpenNothing) {
  ppr::Json good = ReadJson(Dir() / "data" / "CV7100-EVB.ppr");
  ppr::Json missing = good;
  missing.erase("io_power_domain");
  ppr::Json unknown = good;
  unknown["chip"] = "ZZ9";
  ppr::Json bad_row = good;
  bad_row["io_route"]["UART2_TX_M0"] = ppr::Json::array({"pull-up", "", ""});
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "{\"name\": \"x\", "},
      {"missing member", ppr::dump_json(missing)},
      {"unknown chip", ppr::dump_json(unknown)},
      {"malformed route row", ppr::dump_json(bad_row)},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    const fs::path p = Work() / (std::string(what) + ".ppr");
    WriteText(p, text);
    wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_OPEN_ID),
                  ExpectFileDialog(ui::U8(U8Path(p)),
                                   FileDialogLooks{"Open a Project File", "*.ppr", wxFD_OPEN | wxFD_FILE_MUST_EXIST}),
                  ExpectBox(wxS("Invalid project file"), wxICON_ERROR));
    ExpectNoProject();
    // A file that could not be opened never reaches the recent list.
    EXPECT_EQ(MainFrameProbe(frame_)._recent_mgr.size(), 0u);
  }
}

TEST_F(LifecycleTest, OpenTheDemoTemplateFileBound) {
  const fs::path p = Work() / "evb.ppr";
  fs::copy_file(Dir() / "data" / "CV7100-EVB.ppr", p);
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_OPEN_ID), ExpectFileDialog(ui::U8(U8Path(p))));
  ASSERT_TRUE(frame_->IsProjectOpen());
  EXPECT_EQ(MainFrameProbe(frame_).project()->SavePath(), p);
  EXPECT_FALSE(MainFrameProbe(frame_).project()->HasModified());
  EXPECT_EQ(MainFrameProbe(frame_).chip(), "CV7100");
  EXPECT_EQ(TableRoutes().size(), 28u);
  EXPECT_TRUE(TreeChecked("EMMC_CMD"));
  EXPECT_EQ(MainFrameProbe(frame_)._recent_mgr.get("CV7100-EVB"), U8Path(p));
  // Saving an unchanged project does nothing, and asks nothing.
  Menu(MainFrame::MENU_PRJ_SAVE_ID);
  // Cancel in the open dialog changes nothing.
  Menu(MainFrame::MENU_PRJ_CLOSE_ID);
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_OPEN_ID), ExpectFileDialog(wxEmptyString, wxID_CANCEL));
  ExpectNoProject();
}

TEST_F(LifecycleTest, RecentListOrderFirstEntryRuleAndMissingFiles) {
  std::vector<fs::path> files;
  for (const char* name : {"A", "B", "C", "D", "E", "F"})
    files.push_back(WriteProject(std::string(name) + ".ppr", name));
  for (int i = 0; i < 3; ++i) {
    Open(files[static_cast<std::size_t>(i)]);
    Menu(MainFrame::MENU_PRJ_CLOSE_ID);
  }
  EXPECT_EQ(RecentLabels(), (std::vector<std::string>{"C", "B", "A"}));

  // The first entry: opened, the submenu is left as it was (a rebuilt item would lose the mark).
  frame_->RecentMenu()->FindItemByPosition(0)->SetHelp(wxS("kept"));
  Menu(MainFrame::MENU_PRJ_RECENT_ID_BASE);
  ASSERT_TRUE(frame_->IsProjectOpen());
  EXPECT_EQ(MainFrameProbe(frame_).project()->Name(), "C");
  EXPECT_EQ(ui::S8(frame_->RecentMenu()->FindItemByPosition(0)->GetHelp()), "kept");
  Menu(MainFrame::MENU_PRJ_CLOSE_ID);

  // The third entry moves to the front.
  Menu(MainFrame::MENU_PRJ_RECENT_ID_BASE + 2);
  EXPECT_EQ(MainFrameProbe(frame_).project()->Name(), "A");
  EXPECT_EQ(RecentLabels(), (std::vector<std::string>{"A", "C", "B"}));
  Menu(MainFrame::MENU_PRJ_CLOSE_ID);

  // A file that is gone: refused, the entry stays.
  fs::remove(files[1]);
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_RECENT_ID_BASE + 2),
                ExpectBox(wxS("Project file is not existed"), wxICON_ERROR));
  EXPECT_FALSE(frame_->IsProjectOpen());
  EXPECT_EQ(RecentLabels(), (std::vector<std::string>{"A", "C", "B"}));

  // Opening a file under a listed name takes the new path; a sixth name drops the last entry.
  const fs::path a2 = WriteProject("A2.ppr", "A");
  Open(a2);
  Menu(MainFrame::MENU_PRJ_CLOSE_ID);
  EXPECT_EQ(MainFrameProbe(frame_)._recent_mgr.get("A"), U8Path(a2));
  for (std::size_t i = 3; i < 6; ++i) {
    Open(files[i]);
    Menu(MainFrame::MENU_PRJ_CLOSE_ID);
  }
  EXPECT_EQ(RecentLabels(), (std::vector<std::string>{"F", "E", "D", "A", "C"}));
}

TEST_F(LifecycleTest, SaveOfAnUnboundProjectAsksWithTheNameAndBindsIt) {
  NewProject("CV7100", "", "fresh");
  Post(CMD_ADD_ROUTE, SRC_PIN, ParamsOf("UART0_TX"));
  // Cancel: nothing changes.
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectSaveDialog(wxEmptyString, wxS("fresh"), wxID_CANCEL));
  EXPECT_TRUE(MainFrameProbe(frame_).project()->SavePath().empty());
  EXPECT_EQ(Log()->RecordCount(), 1);

  // A name typed without an extension gets ".ppr".
  const fs::path typed = Work() / "fresh";
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectSaveDialog(ui::U8(U8Path(typed)), wxS("fresh")),
                ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  const fs::path saved = Work() / "fresh.ppr";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(MainFrameProbe(frame_).project()->SavePath(), saved);
  EXPECT_FALSE(MainFrameProbe(frame_).project()->HasModified());
  EXPECT_EQ(MainFrameProbe(frame_)._recent_mgr.get("fresh"), U8Path(saved));
  // The change log stays, now at its save point.
  EXPECT_EQ(Log()->RecordCount(), 1);
  EXPECT_EQ(MainFrameProbe(frame_).history().undo_list().size(), 1u);
  EXPECT_TRUE(MainFrameProbe(frame_).history().at_save_point());
  const ppr::Json j = ReadJson(saved);
  EXPECT_EQ(j["name"], "fresh");
  EXPECT_EQ(Keys(j["io_route"]), std::vector<std::string>{"UART0_TX"});
  EXPECT_EQ(j["io_route"]["UART0_TX"], ppr::Json::array({"", "", "", "", "O", ""}));
  // The power map gets every row of the power view.
  EXPECT_EQ(j["io_power_domain"].size(), static_cast<std::size_t>(Power()->GetGrid()->GetNumberRows()));
}

TEST_F(LifecycleTest, SaveAsOfAnUnboundProjectWritesEveryCopyAndStaysUnbound) {
  NewProject("CV7100", "CV7100-EVB", "loose");
  for (const char* name : {"one.ppr", "two.ppr"}) {
    wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_AS_ID), ExpectSaveDialog(ui::U8(U8Path(Work() / name)), wxEmptyString),
                  ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
    ASSERT_TRUE(fs::exists(Work() / name)) << name;
    EXPECT_EQ(ReadJson(Work() / name)["name"], "loose");
    EXPECT_TRUE(MainFrameProbe(frame_).project()->SavePath().empty());
  }
  // The next Save asks again, with the name as default.
  EditPull("none");
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectSaveDialog(wxEmptyString, wxS("loose"), wxID_CANCEL));
  EXPECT_EQ(MainFrameProbe(frame_)._recent_mgr.get("loose"), "");
}

// Save As leaves an unbound project unbound; the next Save to another file writes that file, although
// the edits since then cancel out and the project equals what Save As wrote.
TEST_F(LifecycleTest, SaveAfterSaveAsWritesTheFileItChose) {
  NewProject("CV7100", "", "twice");
  Post(CMD_ADD_ROUTE, SRC_PIN, ParamsOf("UART0_TX"));
  const fs::path one = Work() / "one.ppr", two = Work() / "two.ppr";
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_AS_ID), ExpectSaveDialog(ui::U8(U8Path(one)), wxEmptyString),
                ExpectSavedFile(one));
  Post(CMD_ADD_ROUTE, SRC_PIN, ParamsOf("UART2_TX_M0"));
  Post(CMD_DEL_ROUTE, SRC_ROUTE, ParamsOf("UART2_TX_M0"));
  ASSERT_EQ(Log()->RecordCount(), 3);  // the record saved by Save As stays in the history
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectSaveDialog(ui::U8(U8Path(two)), wxS("twice")),
                ExpectSavedFile(two));
  ASSERT_TRUE(fs::exists(two));
  const ppr::Json j = ReadJson(two);
  EXPECT_EQ(j["name"], "twice");
  EXPECT_EQ(j["chip"], "CV7100");
  EXPECT_EQ(Keys(j["io_route"]), std::vector<std::string>{"UART0_TX"});
  EXPECT_EQ(MainFrameProbe(frame_).project()->SavePath(), two);
  EXPECT_EQ(MainFrameProbe(frame_)._recent_mgr.get("twice"), U8Path(two));

  // What the recent list now names opens after a restart of the project.
  Menu(MainFrame::MENU_PRJ_CLOSE_ID);
  Menu(MainFrame::MENU_PRJ_RECENT_ID_BASE);
  ASSERT_TRUE(frame_->IsProjectOpen());
  EXPECT_EQ(TableRoutes(), std::vector<std::string>{"UART0_TX"});
}

// A project file deleted outside the program is written again by Save, whether edits are pending or not.
TEST_F(LifecycleTest, SaveWritesTheProjectFileAgainWhenItWasDeleted) {
  for (const bool edits : {true, false}) {
    SCOPED_TRACE(edits ? "an edit and its reversal pending" : "nothing pending");
    const fs::path own = WriteProject("deleted.ppr", "deleted");
    Open(own);
    if (edits) {
      EditPull("none");
      EditPull("pull-up");
    }
    fs::remove(own);
    wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectSavedFile(own));
    ASSERT_TRUE(fs::exists(own));
    EXPECT_EQ(ReadJson(own)["name"], "deleted");
    EXPECT_EQ(SavedPull(own), "pull-up");
    EXPECT_EQ(Keys(ReadJson(own)["io_route"]).size(), 28u);
    Menu(MainFrame::MENU_PRJ_CLOSE_ID);
  }
}

TEST_F(LifecycleTest, SaveAsOfABoundProjectWritesPendingEditsToBothFiles) {
  const fs::path own = WriteProject("own.ppr", "bound");
  Open(own);
  EditPull("pull-down");
  const fs::path copy = Work() / "copy.ppr";
  WriteText(copy, "old content");
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_AS_ID), ExpectSaveDialog(ui::U8(U8Path(copy)), wxEmptyString),
                ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  EXPECT_EQ(SavedPull(own), "pull-down");
  EXPECT_EQ(ReadText(copy), ReadText(own));
  EXPECT_EQ(MainFrameProbe(frame_).project()->SavePath(), own);
  EXPECT_EQ(Log()->RecordCount(), 1);
  EXPECT_TRUE(MainFrameProbe(frame_).history().at_save_point());
}

TEST_F(LifecycleTest, SaveKeepsHiddenRoutesAndMovesAChangedRouteToTheEnd) {
  const fs::path own = WriteProject("filtered.ppr", "filtered");
  const std::vector<std::string> before = Keys(ReadJson(own)["io_route"]);
  Open(own);
  EditPull("none");
  // The function view shows only the EMMC routes.
  auto* filter = FindChild<wxSearchCtrl>(Routes());
  filter->SetValue(wxS("EMMC"));
  FlushEvents();
  ASSERT_LT(RouteGrid()->GetNumberRows(), 28);
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  std::vector<std::string> expected = before;
  expected.erase(std::find(expected.begin(), expected.end(), "UART2_RX_M0"));
  expected.push_back("UART2_RX_M0");
  EXPECT_EQ(Keys(ReadJson(own)["io_route"]), expected);
  EXPECT_EQ(SavedPull(own), "none");
}

TEST_F(LifecycleTest, AnEditAndItsReversalLeaveTheFileUntouched) {
  const fs::path own = WriteProject("same.ppr", "same");
  const std::string text = ReadText(own);
  fs::last_write_time(own, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const auto stamp = fs::last_write_time(own);
  Open(own);
  EditPull("none");
  EditPull("pull-up");
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  EXPECT_EQ(fs::last_write_time(own), stamp);
  EXPECT_EQ(ReadText(own), text);
  EXPECT_EQ(Log()->RecordCount(), 2);
}

TEST_F(LifecycleTest, CloseAsksWhenTheLogHoldsEdits) {
  struct Case {
    const char* name;
    bool bound;
    int answer;
    int save_dialog;  // 0: none shown, else the answer to the save dialog
    const char* saved_pull;
  };
  const Case cases[] = {
      {"yes saves a bound project", true, wxID_YES, 0, "none"},
      {"no discards", true, wxID_NO, 0, "pull-up"},
      {"yes then cancel closes unsaved", false, wxID_YES, wxID_CANCEL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path own = WriteProject(std::string(c.name) + ".ppr", c.name);
    if (c.bound) {
      Open(own);
    } else {
      NewProject("CV7100", "CV7100-EVB", c.name);
    }
    EditPull("none");
    if (c.save_dialog) {
      wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_CLOSE_ID),
                    ExpectBox(wxS("do you want to save modification?"), wxICON_INFORMATION, c.answer),
                    ExpectSaveDialog(wxEmptyString, ui::U8(c.name), c.save_dialog));
    } else if (c.answer == wxID_YES) {
      wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_CLOSE_ID),
                    ExpectBox(wxS("do you want to save modification?"), wxICON_INFORMATION, c.answer),
                    ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
    } else {
      wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_CLOSE_ID),
                    ExpectBox(wxS("do you want to save modification?"), wxICON_INFORMATION, c.answer));
    }
    ExpectNoProject();
    EXPECT_EQ(Log()->RecordCount(), 0);
    if (c.saved_pull) {
      EXPECT_EQ(SavedPull(own), c.saved_pull);
    }
  }
}

TEST_F(LifecycleTest, FailedWritesKeepTheLogAndSayWhy) {
  // Save: the project's folder has gone since it was opened.
  fs::create_directories(Work() / "gone");
  const fs::path own = Work() / "gone" / "p.ppr";
  fs::copy_file(WriteProject("p.ppr", "p"), own);
  Open(own);
  EditPull("none");
  fs::remove_all(Work() / "gone");
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectErrorContaining("cannot write"));
  EXPECT_EQ(Log()->RecordCount(), 1);
  EXPECT_EQ(MainFrameProbe(frame_).history().undo_list().size(), 1u);
  EXPECT_EQ(MainFrameProbe(frame_).project()->SavePath(), own);

  // Close with Yes and a failing save keeps the project open, so the work can be saved elsewhere.
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_CLOSE_ID),
                ExpectBox(wxS("do you want to save modification?"), wxICON_INFORMATION, wxID_YES),
                ExpectErrorContaining("cannot write"));
  EXPECT_TRUE(frame_->IsProjectOpen());
  EXPECT_EQ(Log()->RecordCount(), 1);

  // Closing the window and Quit ask the same question; a failing save keeps the window and the work,
  // and Quit asks only once.
  wxTEST_DIALOG(EXPECT_FALSE(frame_->Close()),
                ExpectBox(wxS("do you want to save modification?"), wxICON_INFORMATION, wxID_YES),
                ExpectErrorContaining("cannot write"));
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_EXIT_ID),
                ExpectBox(wxS("do you want to save modification?"), wxICON_INFORMATION, wxID_YES),
                ExpectErrorContaining("cannot write"));
  FlushEvents();
  EXPECT_FALSE(frame_->IsBeingDeleted());
  EXPECT_TRUE(frame_->IsProjectOpen());
  EXPECT_EQ(Log()->RecordCount(), 1);

  // Save As onto a path that cannot be replaced: the project's own file is written, the copy is not.
  fs::create_directories(Work() / "gone");
  const fs::path blocked = Work() / "blocked.ppr";
  fs::create_directories(blocked / "inside");
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_AS_ID), ExpectSaveDialog(ui::U8(U8Path(blocked)), wxEmptyString),
                ExpectErrorContaining("blocked.ppr"));
  EXPECT_EQ(Log()->RecordCount(), 1);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(MainFrameProbe(frame_).project()->SavePath(), own);
  EXPECT_EQ(SavedPull(own), "none");
}

TEST_F(LifecycleTest, FailedSaveOfAnUnboundProjectLeavesItUnboundAndTheOldFileIntact) {
  NewProject("CV7100", "", "loose");
  Post(CMD_ADD_ROUTE, SRC_PIN, ParamsOf("UART0_TX"));
  const fs::path blocked = Work() / "taken.ppr";
  fs::create_directories(blocked / "inside");
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectSaveDialog(ui::U8(U8Path(blocked)), wxS("loose")),
                ExpectErrorContaining("taken.ppr"));
  EXPECT_TRUE(MainFrameProbe(frame_).project()->SavePath().empty());
  EXPECT_EQ(MainFrameProbe(frame_)._recent_mgr.get("loose"), "");
  EXPECT_EQ(Log()->RecordCount(), 1);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
}

TEST_F(LifecycleTest, ClosingTheWindowRunsTheCloseFlowAndWritesTheRecentList) {
  const fs::path own = WriteProject("w.ppr", "windowed");
  Open(own);
  EditPull("none");
  wxTEST_DIALOG(CloseFrame(), ExpectBox(wxS("do you want to save modification?"), wxICON_INFORMATION, wxID_NO));
  const ppr::Json config = ReadJson(Dir() / "config.json");
  EXPECT_EQ(config["RECENT_FILES"]["windowed"], U8Path(own));
  EXPECT_EQ(SavedPull(own), "pull-up");
}

}  // namespace

namespace {

// The save question with its three answers named in the window's language; answered with `answer`.
class ExpectSaveQuestion : public wxExpectModalBase<wxMessageDialog, ExpectSaveQuestion> {
 public:
  explicit ExpectSaveQuestion(int answer) : m_answer(answer) {}

 protected:
  int OnInvoked(wxMessageDialog* d) const override {
    EXPECT_EQ(ui::S8(d->GetMessage()), "do you want to save modification?");
    EXPECT_TRUE(d->GetMessageDialogStyle() & wxCANCEL) << "no Cancel button";
    EXPECT_EQ(ui::S8(d->GetYesLabel()), "Save");
    EXPECT_EQ(ui::S8(d->GetNoLabel()), "Don't Save");
    EXPECT_EQ(ui::S8(d->GetCancelLabel()), "Cancel");
    return m_answer;
  }
  wxString GetDefaultDescription() const override { return wxS("the save question"); }

 private:
  int m_answer;
};

// Cancel keeps the program and the project as they were, from every way of closing.
TEST_F(LifecycleTest, CancelAtTheSaveQuestionKeepsTheProjectOpenAndModified) {
  const fs::path own = WriteProject("keep.ppr", "keep");
  Open(own);
  EditPull("pull-down");
  const wxString title = frame_->GetTitle();
  ASSERT_TRUE(title.EndsWith(wxS("keep*)"))) << title.utf8_string();

  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_CLOSE_ID), ExpectSaveQuestion(wxID_CANCEL));
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_EXIT_ID), ExpectSaveQuestion(wxID_CANCEL));
  // The window's close box: a close that may be refused.
  wxTEST_DIALOG(frame_->Close(false), ExpectSaveQuestion(wxID_CANCEL));
  FlushEvents();
  ASSERT_TRUE(frame_->IsShown());
  EXPECT_TRUE(frame_->IsProjectOpen());
  EXPECT_EQ(frame_->GetTitle(), title);
  EXPECT_EQ(Log()->RecordCount(), 1);
  EXPECT_EQ(SavedPull(own), "pull-up");

  // Don't Save closes without writing.
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_CLOSE_ID), ExpectSaveQuestion(wxID_NO));
  ExpectNoProject();
  EXPECT_EQ(SavedPull(own), "pull-up");
}

// The real question, answered with the real Escape key: the project stays.
TEST_F(LifecycleTest, EscapeAtTheRealSaveQuestionKeepsTheProject) {
  const fs::path own = WriteProject("esc.ppr", "esc");
  Open(own);
  EditPull("pull-down");
  // Escape goes to whatever holds the keyboard until the question is up and takes it.
  wxTimer escape;
  escape.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
  escape.Start(400);
  WithRealDialogs([&] { Menu(MainFrame::MENU_PRJ_CLOSE_ID); });
  escape.Stop();
  FlushEvents();
  EXPECT_TRUE(frame_->IsProjectOpen());
  EXPECT_TRUE(frame_->GetTitle().EndsWith(wxS("esc*)"))) << frame_->GetTitle().utf8_string();
  EXPECT_EQ(Log()->RecordCount(), 1);
}

// The project's own file went away with its folder (a removed stick, a lost share): Save fails, and Save As
// still writes the chosen file, then says that the own file could not follow.
TEST_F(LifecycleTest, SaveAsWritesTheChosenFileWhenTheOwnFileHasGone) {
  fs::create_directories(Work() / "stick");
  const fs::path own = Work() / "stick" / "gone.ppr";
  fs::copy_file(WriteProject("gone.ppr", "gone"), own);
  Open(own);
  EditPull("pull-down");
  fs::remove_all(Work() / "stick");

  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectErrorContaining("gone.ppr"));
  const fs::path chosen = Work() / "rescued.ppr";
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_AS_ID), ExpectSaveDialog(ui::U8(U8Path(chosen)), wxEmptyString),
                ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION),
                ExpectErrorContaining("The copy was saved, but the project's own file could not be written:\n"));
  ASSERT_TRUE(fs::exists(chosen));
  EXPECT_EQ(SavedPull(chosen), "pull-down");
  EXPECT_EQ(ReadJson(chosen)["name"], "gone");
  // Still bound to its own file, which lacks the edit: the title keeps its asterisk.
  EXPECT_EQ(MainFrameProbe(frame_).project()->SavePath(), own);
  EXPECT_TRUE(frame_->GetTitle().EndsWith(wxS("gone*)"))) << frame_->GetTitle().utf8_string();
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_CLOSE_ID), ExpectSaveQuestion(wxID_NO));
}

// A project name of a million characters: the title and the package view show its first 256 and "…";
// the name itself is kept whole.
TEST_F(LifecycleTest, AHugeProjectNameIsCutWhereTheWindowShowsIt) {
  const std::string huge = std::string(1000000, 'N');
  const fs::path p = WriteProject("huge.ppr", huge);
  wxStopWatch sw;
  Open(p);
  EXPECT_EQ(MainFrameProbe(frame_).project()->Name(), huge);
  const std::string shown = std::string(256, 'N') + "\xe2\x80\xa6";
  EXPECT_NE(ui::S8(frame_->GetTitle()).find(shown + ")"), std::string::npos)
      << ui::S8(frame_->GetTitle()).substr(0, 60);
  EXPECT_LT(frame_->GetTitle().length(), 400u);
  auto* package = frame_->GetPackageView();
  bool found = false;
  for (wxWindow* child : package->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) {
      const std::string label = ui::S8(text->GetLabel());
      if (label.find('N') == std::string::npos) continue;
      found = true;
      EXPECT_NE(label.find(shown), std::string::npos);
      EXPECT_LT(label.size(), 400u);
    }
  }
  EXPECT_TRUE(found) << "no title in the package view";
  EXPECT_LT(sw.Time(), 10000) << "opening took " << sw.Time() << " ms";
}

// Two windows on one project file: neither overwrites the other's save silently, and an unmodified one
// offers to show what the other wrote.
TEST_F(LifecycleTest, TwoWindowsOnOneFileNeverOverwriteEachOtherSilently) {
  const wxString overwrite = wxS("The file was changed by another program since it was opened. Overwrite it?");
  const wxString reload = wxS("The file was changed by another program. Reload it?");
  const fs::path own = WriteProject("shared.ppr", "shared");
  Open(own);
  MainFrame* other = new MainFrame(nullptr, Dir());
  other->Show();
  FlushEvents();
  ASSERT_TRUE(other->OpenProjectFile(own, true));
  FlushEvents();
  const std::string pin = std::get<std::string>(ParamsOf("UART2_RX_M0")[0]);
  auto pull_in = [](MainFrame* f) { return f->GetRouteView()->DataSource()->get_property("UART2_RX_M0", "pull"); };
  auto activate = [](MainFrame* f) {
    wxActivateEvent e(wxEVT_ACTIVATE, true, f->GetId());
    e.SetEventObject(f);
    f->ProcessWindowEvent(e);
    FlushEvents();
  };
  auto save = [](MainFrame* f) {
    wxCommandEvent e(wxEVT_MENU, MainFrame::MENU_PRJ_SAVE_ID);
    e.SetEventObject(f);
    f->ProcessWindowEvent(e);
    FlushEvents();
  };

  // The other window saves an edit.
  PostUserCmd(other->GetPinView(), CMD_CHANGE_ROUTE_PROP, SRC_ROUTE,
              UserParams{pin, std::string("UART2_RX_M0"), CH_PULL, std::string("pull-down"), std::string("pull-up")});
  FlushEvents();
  wxTEST_DIALOG(save(other), ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  ASSERT_EQ(SavedPull(own), "pull-down");

  // This window, unmodified, is offered the new file when it becomes active; No keeps what it shows and
  // is not asked again for the same file.
  wxTEST_DIALOG(activate(frame_), ExpectBox(reload, wxICON_QUESTION, wxID_NO));
  activate(frame_);
  EXPECT_EQ(pull_in(frame_), "pull-up");

  // Its own edit then asks before replacing the other's file; No writes nothing and keeps the work.
  EditPull("none");
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectBox(overwrite, wxICON_WARNING, wxID_NO));
  EXPECT_EQ(SavedPull(own), "pull-down");
  EXPECT_TRUE(frame_->GetTitle().EndsWith(wxS("shared*)"))) << frame_->GetTitle().utf8_string();
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectBox(overwrite, wxICON_WARNING, wxID_YES),
                ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  EXPECT_EQ(SavedPull(own), "none");

  // The other window, unmodified since its save, reloads this one's version on Yes.
  wxTEST_DIALOG(activate(other), ExpectBox(reload, wxICON_QUESTION, wxID_YES));
  EXPECT_TRUE(other->IsProjectOpen());
  EXPECT_EQ(pull_in(other), "none");
  other->Close(true);
  FlushEvents();
}

}  // namespace

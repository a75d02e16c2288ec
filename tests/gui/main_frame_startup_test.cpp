// Start-up and close of the main window on a program directory of the test's own.
#include "main_frame_probe.h"
#include "main_frame_test_fixture.h"
#include "ppr/store/file_util.h"
#include "ppr/store/log.h"

namespace {

using MainFrameStartup = MainFrameFixture;

// The language code is matched case-sensitively: "cn" gives the Chinese title, while "CN" gets the
// English one. Each case writes its settings before the window starts, because the title is built
// from them, and destroys the window so that the next case starts afresh.
TEST_F(MainFrameStartup, TitleSizeAndPosition) {
  struct Case {
    const char* language;
    const char* version;
    const char* title;
  };
  const Case cases[] = {
      {"eng", "v1.0", "Muxsmith Tool for Corvane v1.0"},
      {"cn", "v2.3", "科凡达Muxsmith工具 v2.3"},
      {"CN", "v1.0", "Muxsmith Tool for Corvane v1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    WriteConfig(std::string("{\"APP_VERSION\": \"") + c.version + "\", \"LANGUAGE\": \"" + c.language + "\"}");
    MainFrame* f = Start();
    EXPECT_EQ(f->GetTitle().utf8_string(), c.title);
    EXPECT_EQ(f->GetSize(), wxSize(1600, 768));
    EXPECT_TRUE(f->HasFlag(wxTAB_TRAVERSAL));
    // On a display 1920 wide the left edge is (1920 - 1600) / 2 = 160; on one narrower than the
    // window it is negative, so both sides overhang equally.
    EXPECT_EQ(f->GetPosition(), wxPoint((wxGetDisplaySize().x - 1600) / 2, 0));  // top edge, centred
    EXPECT_TRUE(std::filesystem::is_directory(Dir() / "Temp"));
    DestroyFrame();
  }
}

// Making the window reads no chip file: the scan runs once the event loop has the window up, or
// earlier when a project is opened before that.
TEST_F(MainFrameStartup, TheDataLibraryIsReadOnceTheWindowIsUpOrWhenFirstNeeded) {
  std::filesystem::copy(std::filesystem::path(MUXSMITH_SOURCE_DIR) / "data", Dir() / "data");
  frame_ = new MainFrame(nullptr, Dir());
  EXPECT_FALSE(frame_->IsDataLibraryRead());
  frame_->Show();
  FlushEvents();
  EXPECT_TRUE(frame_->IsDataLibraryRead());
  EXPECT_EQ(MainFrameProbe(frame_)._all_chip_files.size(), 2u);

  // A project opened before any event ran (as a start with a project on the command line may) finds its
  // chip all the same.
  MainFrame* early = new MainFrame(nullptr, Dir());
  ASSERT_FALSE(early->IsDataLibraryRead());
  EXPECT_TRUE(early->OpenProjectFile(Dir() / "data" / "CV7100-EVB.ppr", true));
  EXPECT_TRUE(early->IsProjectOpen());
  EXPECT_TRUE(early->IsDataLibraryRead());
  early->Destroy();
  FlushEvents();
  wxTheApp->ProcessIdle();
}

TEST_F(MainFrameStartup, MissingSettingsStillLoadTheDataLibrary) {
  std::filesystem::copy(std::filesystem::path(MUXSMITH_SOURCE_DIR) / "data", Dir() / "data");
  WriteConfig("not json");
  MainFrame* f = Start();
  EXPECT_EQ(f->GetTitle(), wxS("Muxsmith Tool for Corvane v1.0"));
  EXPECT_EQ(MainFrameProbe(f)._all_chip_files.size(), 2u);
  EXPECT_TRUE(MainFrameProbe(f)._all_chip_files.contains("CV7100"));
  EXPECT_TRUE(MainFrameProbe(f)._all_chip_files.contains("CV7200"));
  // The descriptions themselves are read when a project needs one, and let go with the last project on it.
  EXPECT_TRUE(MainFrameProbe(f)._chips_in_use.empty());
  MainFrameProbe(f).ProjectNewProc("P", "CV7100", "");
  ASSERT_NE(MainFrameProbe(f).project(), nullptr);
  const std::weak_ptr<const ppr::JsonDocument>* held = MainFrameProbe(f)._chips_in_use.find("CV7100");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->lock(), MainFrameProbe(f)._project->chip_description());
  EXPECT_EQ(MainFrameProbe(f)._project->chip().at("chip"), "CV7100");
  MainFrameProbe(f).ResetProjectState();
  EXPECT_TRUE(held->expired());
  ASSERT_TRUE(MainFrameProbe(f)._all_board_dict.contains("CV7100"));
  EXPECT_EQ(*MainFrameProbe(f)._all_board_dict.find("CV7100"), (std::vector<std::string>{"CV7100-EVB"}));
  EXPECT_EQ(MainFrameProbe(f).GetPPRFromName("CV7200", "CV7200-EVB"),
            std::optional<std::filesystem::path>(Dir() / "data" / "CV7200-EVB.ppr"));
  EXPECT_EQ(MainFrameProbe(f).GetPPRFromName("CV7200", "cv7200-evb"), std::nullopt);
  EXPECT_EQ(MainFrameProbe(f).GetPPRFromName("CV7100", "CV7200-EVB"), std::nullopt);
}

// The settings text without its last member, the window layout that every close writes; empty when
// that member is not last.
std::string WithoutLayout(const std::string& text) {
  const std::string member = ",\n    \"WINDOW_LAYOUT\": {";
  // Searching from the end finds the last match. The match starts at the comma before the member,
  // so cutting there leaves no dangling comma once the closing brace is put back.
  const std::size_t at = text.rfind(member);
  const std::string tail = "\n    }\n}";
  // The size is compared before the subtraction, which would wrap round for a text shorter than
  // the tail. The empty result equals none of the texts the tests expect, so a missing layout
  // makes the caller's comparison fail.
  if (at == std::string::npos || text.size() < tail.size() ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    return "";
  return text.substr(0, at) + "\n}";
}

// The first case shows the rules together: "new" has an empty path and is dropped, "b" stays ahead
// of "a" rather than being sorted, the unrelated keys keep their values and places, and the
// escaped character in NOTE is written as an escape again.
TEST_F(MainFrameStartup, CloseWritesRecentFilesAndKeepsEveryOtherKeyInPlace) {
  struct Case {
    const char* name;
    std::string before;  // config.json at start (empty: no file)
    std::string after;   // config.json after the window closed
  };
  const Case cases[] = {
      {"recent list in the middle: updated in place, unsaved entries dropped",
       "{\"APP_VERSION\": \"v1.0\", \"LANGUAGE\": \"eng\", \"RECENT_FILES\": {\"b\": \"/p/b.ppr\", \"new\": \"\", "
       "\"a\": \"/p/a.ppr\"}, \"WINDOW\": [1, {}], \"NOTE\": \"\\u4e2d\"}",
       "{\n    \"APP_VERSION\": \"v1.0\",\n    \"LANGUAGE\": \"eng\",\n    \"RECENT_FILES\": {\n"
       "        \"b\": \"/p/b.ppr\",\n        \"a\": \"/p/a.ppr\"\n    },\n    \"WINDOW\": [\n        1,\n"
       "        {}\n    ],\n    \"NOTE\": \"\\u4e2d\"\n}"},
      {"no recent list yet: appended last", "{\"LANGUAGE\": \"cn\", \"APP_VERSION\": \"v1.0\", \"LOG\": 0}",
       "{\n    \"LANGUAGE\": \"cn\",\n    \"APP_VERSION\": \"v1.0\",\n    \"LOG\": 0,\n    \"RECENT_FILES\": {}\n}"},
      {"no settings file", "", "{\n    \"RECENT_FILES\": {}\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder and each close writes this file, so the previous result has to go
    // first.
    std::filesystem::remove(Dir() / "config.json");
    if (!c.before.empty()) WriteConfig(c.before);
    if (c.before.empty()) {
      // The window is built directly here, not through Start(), so that it comes up with no
      // config.json in the folder.
      frame_ = new MainFrame(nullptr, Dir());
      frame_->Show();
      FlushEvents();
    } else {
      Start();
    }
    CloseFrame();
    EXPECT_EQ(WithoutLayout(ReadText(Dir() / "config.json")), c.after);
  }
}

// One typo makes config.json unreadable; the close still writes the settings, but keeps that text first.
TEST_F(MainFrameStartup, AnUnreadableSettingsFileIsKeptAsBakAtTheClose) {
  // The comma after "eng" is missing, so the text is not valid JSON. None of its keys reach the
  // newly written settings, which leaves the .bak file as the only place where the user's own
  // entries survive.
  const std::string typo = "{\"APP_VERSION\": \"v2\", \"LANGUAGE\": \"eng\" \"MY_NOTE\": \"hand-made\"}";
  WriteConfig(typo);
  Start();
  CloseFrame();
  EXPECT_EQ(ReadText(Dir() / "config.json.bak"), typo);
  EXPECT_EQ(WithoutLayout(ReadText(Dir() / "config.json")), "{\n    \"RECENT_FILES\": {}\n}");

  // The next run reads the written file, so nothing is kept again.
  std::filesystem::remove(Dir() / "config.json.bak");
  Start();
  CloseFrame();
  // The earlier copy was removed before this run, so a file here could only come from the second
  // close.
  EXPECT_FALSE(std::filesystem::exists(Dir() / "config.json.bak"));
}

// An error box whose text starts with `start`, answered with OK.
class ExpectErrorStarting : public wxExpectModalBase<wxMessageDialog, ExpectErrorStarting> {
 public:
  explicit ExpectErrorStarting(const std::string& start) : m_start(start) {}

 protected:
  int OnInvoked(wxMessageDialog* d) const override {
    // With start position 0, rfind can match only at the very beginning, which makes this a prefix
    // test. The rest of the message may vary, such as a reason given by the system.
    EXPECT_EQ(ui::S8(d->GetMessage()).rfind(m_start, 0), 0u) << ui::S8(d->GetMessage());
    EXPECT_TRUE(d->GetMessageDialogStyle() & wxICON_ERROR);
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return ui::U8(m_start); }

 private:
  std::string m_start;
};

TEST_F(MainFrameStartup, AnUnwritableSettingsFileDoesNotStopTheClose) {
  Start();
  // A folder in the way of config.json: the write fails and the user is told (the recent list and the
  // layout are lost), and the window still goes away.
  std::filesystem::remove(Dir() / "config.json");
  // The file has to be removed first, since a directory cannot be created over it.
  std::filesystem::create_directory(Dir() / "config.json");
  wxWindowList::size_type before = wxTopLevelWindows.size();
  // The macro fails the test if the close does not bring up this box, so a silent loss of the
  // settings would be noticed.
  wxTEST_DIALOG(CloseFrame(), ExpectErrorStarting("The settings (recent projects, window layout) could not be saved:\n"
                                                  "cannot write " +
                                                  (Dir() / "config.json").u8string()));
  EXPECT_EQ(wxTopLevelWindows.size(), before - 1);
  EXPECT_TRUE(std::filesystem::is_directory(Dir() / "config.json"));
}

TEST_F(MainFrameStartup, QuitClosesTheProjectThenTheWindow) {
  WriteConfig("{\"APP_VERSION\": \"v1.0\", \"LANGUAGE\": \"eng\", \"RECENT_FILES\": {\"demo\": \"/p/demo.ppr\"}}");
  MainFrame* f = Start();
  // The probe's member is a reference to the window's own pointer, so assigning through this
  // temporary probe opens the project in the window itself.
  MainFrameProbe(f)._project = MainFrameProbe::BareProject("CV7100", "demo");
  wxWindowList::size_type before = wxTopLevelWindows.size();
  wxCommandEvent quit(wxEVT_MENU, MainFrame::MENU_PRJ_EXIT_ID);
  f->ProcessWindowEvent(quit);
  // The quit command has already closed the window, so the fixture must not close or destroy it
  // again. The flush then completes the deletion before the windows are counted.
  frame_ = nullptr;
  FlushEvents();
  EXPECT_EQ(wxTopLevelWindows.size(), before - 1);
  EXPECT_EQ(WithoutLayout(ReadText(Dir() / "config.json")),
            "{\n    \"APP_VERSION\": \"v1.0\",\n    \"LANGUAGE\": \"eng\",\n    \"RECENT_FILES\": {\n"
            "        \"demo\": \"/p/demo.ppr\"\n    }\n}");
}

TEST_F(MainFrameStartup, LogRecordsGoToTheDailyFileWhenLogIsOn) {
  // LOG is given as a string here, and that switches the file log on just as well.
  WriteConfig("{\"APP_VERSION\": \"v1.0\", \"LANGUAGE\": \"eng\", \"LOG\": \"yes\"}");
  MainFrame* f = Start();
  const std::filesystem::path file = Dir() / "Log" / ("log_" + ppr::local_date() + ".txt");
  EXPECT_EQ(MainFrameProbe(f)._log_file, file);
  EXPECT_EQ(MainFrameProbe(f)._log_dir, Dir() / "Log");
  CloseFrame();
  // Read after the close, because the second record checked is written by OnClose.
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("main_frame_ui.cpp:InitializeUI    Frame Initialize OK\n"), std::string::npos) << text;
  EXPECT_NE(text.find("main_frame.cpp:OnClose    Frame Close\n"), std::string::npos) << text;
  ppr::init_log(Dir(), false);  // later tests log to the console again
}

TEST_F(MainFrameStartup, ToolIconsComeFromTheIconFolderOrAStockBitmap) {
  CopyIcons();
  // Removed before the start, so that the window finds no picture for this tool when it builds the
  // row.
  std::filesystem::remove(Dir() / "icon" / "undo_last.png");
  MainFrame* f = Start();
  wxImage expected;
  ASSERT_TRUE(expected.LoadFile(ui::U8((Dir() / "icon" / "new_project.png").string()), wxBITMAP_TYPE_PNG));
  // The expected picture goes through the same size and quality as the tool's, since another
  // scaling method would give different pixels.
  expected.Rescale(32, 32, wxIMAGE_QUALITY_HIGH);
  const wxImage shown = f->ToolRow()->FindTool(MainFrame::MENU_PRJ_NEW_ID)->GetBitmapFor(f).ConvertToImage();
  // The size must be right before the bytes are compared: memcmp reads 32 * 32 * 3 = 3072 bytes
  // from each image, three colour bytes per pixel. Transparency is stored separately and is not
  // compared.
  ASSERT_EQ(shown.GetSize(), wxSize(32, 32));
  EXPECT_EQ(0, memcmp(shown.GetData(), expected.GetData(), 32 * 32 * 3));
  // The missing file's tool still shows a bitmap of the right size.
  const wxBitmap stock = f->ToolRow()->FindTool(MainFrame::MENU_EDIT_UNDO_LAST_ID)->GetBitmapFor(f);
  EXPECT_TRUE(stock.IsOk());
  EXPECT_EQ(stock.GetSize(), wxSize(32, 32));
  EXPECT_TRUE(f->GetIcon().IsOk());  // main.ico
}

}  // namespace

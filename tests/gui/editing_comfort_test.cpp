// Redo, undo across saves, the remembered layout, the status bar, Delete and Ctrl+F, and the reset values
// in the property dialog: in the real window, on the shipped demo data.
#include <regex>

#include <wx/srchctrl.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "lifecycle_test_fixture.h"
#include "panel/problem_panel_ex.h"
#include "property_dlg_expect.h"

namespace {

namespace fs = std::filesystem;
using lifecycle::ExpectBox;

// A message box that must not come: optional for the hook, a failure when it shows.
class NoQuestion : public wxExpectModalBase<wxMessageDialog, NoQuestion> {
 protected:
  int OnInvoked(wxMessageDialog* d) const override {
    ADD_FAILURE() << "asked: " << ui::S8(d->GetMessage());
    return wxID_NO;
  }
  wxString GetDefaultDescription() const override { return wxS("no message box"); }
};

class EditingComfortTest : public lifecycle::LifecycleFixture {
 protected:
  // The demo board project, copied so that saving writes the test's own file.
  fs::path OpenDemo() {
    const fs::path file = Work() / "demo.ppr";
    fs::copy_file(Dir() / "data" / "CV7100-EVB.ppr", file);
    EXPECT_TRUE(frame_->OpenProjectFile(file, true));
    FlushEvents();
    return file;
  }
  std::string Title() const { return ui::S8(frame_->GetTitle()); }
  std::string TitleFor(const std::string& name) const {
    return ui::S8(frame_->BaseTitle()) + "(Current Project:" + name + ")";
  }
  void AddRoute(const std::string& route) { Post(CMD_ADD_ROUTE, SRC_PIN, ParamsOf(route)); }
  // Signals of the demo chip whose pins carry no route yet, one per pin, in the description's order.
  std::vector<std::string> FreeSignals(std::size_t n) const {
    const ppr::Json chip = ppr::Json::parse(ReadText(Dir() / "data" / "CV7100.json"));
    std::vector<std::string> out, pins;
    for (const auto& [ip, entry] : chip.at("ip").items()) {
      for (const auto& [signal, row] : entry.at("map").items()) {
        const std::string pin = row.at(0).get<std::string>();
        if (out.size() == n || Routed(signal) || !Pins()->DataSource()->get_route(pin).empty() ||
            std::find(pins.begin(), pins.end(), pin) != pins.end())
          continue;
        out.push_back(signal);
        pins.push_back(pin);
      }
    }
    return out;
  }
  bool Routed(const std::string& route) const {
    const auto routes = TableRoutes();
    return std::find(routes.begin(), routes.end(), route) != routes.end();
  }
  std::string Status(int field) const { return ui::S8(frame_->GetStatusBar()->GetStatusText(field)); }
  bool LogRowBold(long row) const { return Log()->List()->GetItemFont(row).GetWeight() == wxFONTWEIGHT_BOLD; }
};

TEST_F(EditingComfortTest, RedoReplaysWhatUndoTookBackAndANewEditEndsIt) {
  StartWithData();
  OpenDemo();
  const std::vector<std::string> free = FreeSignals(3);
  ASSERT_EQ(free.size(), 3u);
  const std::string& one = free[0];
  const std::string& two = free[1];
  AddRoute(one);
  AddRoute(two);
  ASSERT_TRUE(Routed(two));
  UpdateUI();
  EXPECT_FALSE(frame_->GetMenuBar()->IsEnabled(MainFrame::MENU_EDIT_REDO_ID));

  Menu(MainFrame::MENU_EDIT_RESET_ID);  // Undo All
  FlushEvents();
  EXPECT_FALSE(Routed(one));
  EXPECT_EQ(Log()->RecordCount(), 0);
  UpdateUI();
  EXPECT_TRUE(frame_->GetMenuBar()->IsEnabled(MainFrame::MENU_EDIT_REDO_ID));
  EXPECT_TRUE(frame_->ToolRow()->GetToolEnabled(MainFrame::MENU_EDIT_REDO_ID));

  // The oldest comes back first, logged again on top.
  Menu(MainFrame::MENU_EDIT_REDO_ID);
  FlushEvents();
  EXPECT_TRUE(Routed(one));
  EXPECT_FALSE(Routed(two));
  ASSERT_EQ(Log()->RecordCount(), 1);
  EXPECT_EQ(LogRow(0)[2], one);
  EXPECT_EQ(PinCellColour(one), wxColour(0, 255, 0));  // the pin view's routed green

  // A new edit empties the redo list.
  AddRoute(free[2]);
  UpdateUI();
  EXPECT_FALSE(frame_->GetMenuBar()->IsEnabled(MainFrame::MENU_EDIT_REDO_ID));
  Menu(MainFrame::MENU_EDIT_REDO_ID);
  FlushEvents();
  EXPECT_FALSE(Routed(two));
}

// The chords of Undo All and of Redo, pressed as keys in the window, in both languages: Ctrl+Alt+Z (AltGr+Z
// on Windows, a letter on some keyboards) does nothing; Shift+Ctrl+Z takes every change back; Ctrl+Y
// brings one back at a time, the oldest first.
TEST_F(EditingComfortTest, UndoAllAndRedoChordsFromTheKeyboard) {
  for (const char* language : {"eng", "cn"}) {
    SCOPED_TRACE(language);
    RestartWithData(language);
    const fs::path file = Work() / "demo.ppr";
    fs::copy_file(Dir() / "data" / "CV7100-EVB.ppr", file, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(frame_->OpenProjectFile(file, true));
    FlushEvents();
    const std::vector<std::string> free = FreeSignals(2);
    ASSERT_EQ(free.size(), 2u);
    AddRoute(free[0]);
    AddRoute(free[1]);
    ppr::ChangeHistory& history = MainFrameProbe(frame_).history();
    ASSERT_EQ(history.undo_list().size(), 2u);
    frame_->Raise();
    RouteGrid()->SetFocus();
    FlushEvents();
    UpdateUI();

    wxUIActionSimulator sim;
    const auto press = [&](int key, int modifiers) {
      sim.Char(key, modifiers);
      wxStopWatch sw;
      while (sw.Time() < 400) FlushEvents();  // long enough for a chord to be handled
    };
    press('z', wxMOD_CONTROL | wxMOD_ALT);
    EXPECT_EQ(history.undo_list().size(), 2u) << "Ctrl+Alt+Z changed the log";
    EXPECT_TRUE(Routed(free[0]) && Routed(free[1]));

    press('z', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_FALSE(history.can_undo());
    EXPECT_EQ(history.redo_list().size(), 2u);
    EXPECT_FALSE(Routed(free[0]) || Routed(free[1]));
    EXPECT_EQ(Log()->RecordCount(), 0);
    UpdateUI();

    press('y', wxMOD_CONTROL);
    EXPECT_EQ(history.undo_list().size(), 1u);
    EXPECT_TRUE(Routed(free[0]));
    EXPECT_FALSE(Routed(free[1]));
    UpdateUI();

    press('y', wxMOD_CONTROL);
    EXPECT_EQ(history.undo_list().size(), 2u);
    EXPECT_FALSE(history.can_redo());
    EXPECT_TRUE(Routed(free[1]));
    EXPECT_EQ(Log()->RecordCount(), 2);
  }
}

TEST_F(EditingComfortTest, SaveKeepsTheHistoryAndTheSavePointDecidesModified) {
  StartWithData();
  const fs::path file = OpenDemo();
  const std::vector<std::string> free = FreeSignals(2);
  ASSERT_EQ(free.size(), 2u);
  EXPECT_EQ(Title(), TitleFor("CV7100-EVB"));
  AddRoute(free[0]);
  EXPECT_EQ(Title(), TitleFor("CV7100-EVB*"));
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_SAVE_ID), ExpectBox(wxS("Saving project file OK"), wxICON_INFORMATION));
  EXPECT_EQ(Title(), TitleFor("CV7100-EVB"));
  ASSERT_EQ(Log()->RecordCount(), 1);  // the change log stays, its newest row marks the save
  EXPECT_TRUE(LogRowBold(0));

  AddRoute(free[1]);
  EXPECT_EQ(Title(), TitleFor("CV7100-EVB*"));
  EXPECT_FALSE(LogRowBold(0));
  EXPECT_TRUE(LogRowBold(1));
  // Back to the save point: unmodified, and Close asks nothing.
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_EQ(Title(), TitleFor("CV7100-EVB"));
  UpdateUI();
  EXPECT_FALSE(frame_->GetMenuBar()->IsEnabled(MainFrame::MENU_PRJ_SAVE_ID));
  // Past it, through a record made before the save: modified again.
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_FALSE(Routed(free[0]));
  EXPECT_EQ(Title(), TitleFor("CV7100-EVB*"));
  Menu(MainFrame::MENU_EDIT_REDO_ID);
  FlushEvents();
  EXPECT_EQ(Title(), TitleFor("CV7100-EVB"));
  EXPECT_TRUE(LogRowBold(0));
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_CLOSE_ID), NoQuestion().Optional());
  EXPECT_FALSE(frame_->IsProjectOpen());

  // Modified: the question comes.
  ASSERT_TRUE(frame_->OpenProjectFile(file, true));
  FlushEvents();
  EXPECT_EQ(Log()->RecordCount(), 0);  // opening starts a fresh history
  AddRoute(free[1]);
  wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_CLOSE_ID),
                ExpectBox(wxS("do you want to save modification?"), wxICON_INFORMATION, wxID_NO));
  EXPECT_FALSE(frame_->IsProjectOpen());
}

TEST_F(EditingComfortTest, TheLayoutComesBackAfterARestart) {
  Start();
  MainFrame* f = frame_;
  f->SetSize(wxRect(40, 30, 1300, 760));
  FlushEvents();
  wxAuiNotebook* right = f->NotebookCenter();
  f->ShowPage(right, wxS("Peripheral"), false);
  f->ViewMenu()->Check(MainFrame::MENU_VIEW_PERI_ID, false);
  f->ShowPage(f->NotebookLeftBottom(), wxS("Output"), true);
  f->ViewMenu()->Check(MainFrame::MENU_VIEW_OUTPUT_ID, true);
  // Widen the right pane by a real drag of its sash, 200 pixels to the left.
  const wxRect pane = right->GetScreenRect();
  const int width_before = pane.width;
  DragWithMouse(wxPoint(pane.x - 2, pane.y + pane.height / 2), wxPoint(-20, 0), 10);
  // The pane takes its new width when the release is handled, which a loaded X server may deliver late.
  PumpUntil([&] { return right->GetSize().x > width_before + 100; });
  const int width_dragged = right->GetSize().x;
  ASSERT_GT(width_dragged, width_before + 100) << "the drag did not resize the pane";
  CloseFrame();

  const ppr::Json config = ppr::Json::parse(ReadText(Dir() / "config.json"));
  ASSERT_TRUE(config.contains("WINDOW_LAYOUT"));
  EXPECT_EQ(config.items().begin().key(), config.begin().key());

  Start();
  FlushEvents();
  EXPECT_EQ(frame_->GetSize(), wxSize(1300, 760));
  EXPECT_FALSE(frame_->IsPageShown(frame_->NotebookCenter(), wxS("Peripheral")));
  EXPECT_FALSE(frame_->ViewMenu()->IsChecked(MainFrame::MENU_VIEW_PERI_ID));
  EXPECT_TRUE(frame_->IsPageShown(frame_->NotebookLeftBottom(), wxS("Output")));
  EXPECT_TRUE(frame_->ViewMenu()->IsChecked(MainFrame::MENU_VIEW_OUTPUT_ID));
  EXPECT_NEAR(frame_->NotebookCenter()->GetSize().x, width_dragged, 8);

  // Reset Layout: the first start's layout.
  Menu(MainFrame::MENU_VIEW_RESET_LAYOUT_ID);
  FlushEvents();
  EXPECT_EQ(frame_->GetSize(), wxSize(1600, 768));
  EXPECT_TRUE(frame_->IsPageShown(frame_->NotebookCenter(), wxS("Peripheral")));
  EXPECT_TRUE(frame_->ViewMenu()->IsChecked(MainFrame::MENU_VIEW_PERI_ID));
  EXPECT_FALSE(frame_->IsPageShown(frame_->NotebookLeftBottom(), wxS("Output")));
  EXPECT_NEAR(frame_->NotebookCenter()->GetSize().x, width_before, 8);
}

// A view pane's caption bar is no handle: dragged by it, the pane once floated away and vanished (the Pin,
// Problems and Package pages gone with it) and a docking hint strip stayed painted over the window.
TEST_F(EditingComfortTest, DraggingAPaneCaptionLeavesEveryViewInPlace) {
  Start();
  MainFrame* f = frame_;
  f->SetSize(wxRect(40, 30, 1300, 760));
  FlushEvents();
  const int caption = f->AuiManager().GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
  ASSERT_GT(caption, 4);
  const std::vector<wxAuiNotebook*> notebooks = {f->NotebookLeftBottom(), f->NotebookCenter(), f->NotebookLeftTop()};
  std::vector<wxRect> before;
  for (wxAuiNotebook* nb : notebooks) before.push_back(nb->GetScreenRect());
  for (std::size_t i = 0; i < notebooks.size(); ++i) {
    SCOPED_TRACE(i);
    // From the caption bar's middle, left of its buttons.
    DragWithMouse(wxPoint(before[i].x + before[i].width / 3, before[i].y - caption / 2 - 1), wxPoint(15, 25), 12);
    PumpUntil([&] { return !wxGetMouseState().LeftIsDown(); });
    for (std::size_t j = 0; j < notebooks.size(); ++j) {
      const wxAuiPaneInfo& pane = f->AuiManager().GetPane(notebooks[j]);
      EXPECT_TRUE(pane.IsShown() && pane.IsDocked()) << "pane " << j << " floated or hidden";
      EXPECT_TRUE(notebooks[j]->IsShownOnScreen()) << "pane " << j;
      EXPECT_EQ(notebooks[j]->GetScreenRect(), before[j]) << "pane " << j << " moved";
    }
    // Nothing but the frame on screen: no floating pane, no hint left behind.
    for (wxWindow* top : wxTopLevelWindows)
      EXPECT_TRUE(top == f || !top->IsShown())
          << "a window of " << top->GetSize().x << "x" << top->GetSize().y << " is shown";
  }
}

TEST_F(EditingComfortTest, ABrokenLayoutIsIgnoredPartByPart) {
  struct Case {
    const char* name;
    const char* layout;
    wxSize size;
    bool peripheral_shown;
  };
  const Case cases[] = {
      {"not an object", "5", wxSize(1600, 768), true},
      {"numbers as text", R"({"x": "a", "y": 0, "width": "900", "height": 700})", wxSize(1600, 768), true},
      {"too small", R"({"x": 0, "y": 0, "width": 20, "height": 10})", wxSize(1600, 768), true},
      {"off every screen", R"({"x": 90000, "y": 90000, "width": 900, "height": 700})", wxSize(1600, 768), true},
      {"docking garbage", R"({"panes": "no layout here", "x": 0, "y": 0, "width": 1000, "height": 700})",
       wxSize(1000, 700), true},
      {"docking of the wrong type", R"({"panes": 7})", wxSize(1600, 768), true},
      {"page names of the wrong type", R"({"notebooks": {"right": {"shown": [1, 2]}}})", wxSize(1600, 768), true},
      {"a view that no longer exists", R"({"notebooks": {"right": {"shown": ["power", "gone"], "selected": "gone"}}})",
       wxSize(1600, 768), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(std::string("{\"APP_VERSION\": \"v1.0\", \"LANGUAGE\": \"eng\", \"WINDOW_LAYOUT\": ") + c.layout + "}");
    Start();
    EXPECT_EQ(frame_->GetSize(), c.size);
    EXPECT_EQ(frame_->IsPageShown(frame_->NotebookCenter(), wxS("Peripheral")), c.peripheral_shown);
    EXPECT_TRUE(frame_->IsPageShown(frame_->NotebookCenter(), wxS("Power Domain")));
    EXPECT_TRUE(frame_->AuiManager().GetPane(frame_->ToolRow()).IsShown());
    EXPECT_TRUE(frame_->GetPinView()->IsShownOnScreen());
    DestroyFrame();
  }
}

// A pane maximised with its button at exit came back alone: the other notebooks' pages were gone while
// the View menu still ticked them. The stored docking never holds a maximised pane.
TEST_F(EditingComfortTest, APaneMaximisedAtExitComesBackRestored) {
  Start();
  wxAuiManager& mgr = frame_->AuiManager();
  wxAuiPaneInfo& bottom = mgr.GetPane(frame_->NotebookLeftBottom());
  mgr.MaximizePane(bottom);  // what the pane's maximise button does
  mgr.Update();
  FlushEvents();
  ASSERT_FALSE(frame_->NotebookCenter()->IsShownOnScreen());
  CloseFrame();

  Start();
  EXPECT_FALSE(frame_->AuiManager().GetPane(frame_->NotebookLeftBottom()).IsMaximized());
  for (wxWindow* nb :
       {static_cast<wxWindow*>(frame_->NotebookLeftBottom()), static_cast<wxWindow*>(frame_->NotebookCenter()),
        static_cast<wxWindow*>(frame_->NotebookLeftTop())}) {
    EXPECT_TRUE(nb->IsShownOnScreen());
    EXPECT_GT(nb->GetSize().y, 100);
  }
  for (const char* page : {"Pin", "Problems", "Package"})
    EXPECT_TRUE(frame_->IsPageShown(frame_->NotebookLeftBottom(), wxString::FromUTF8(page))) << page;
  EXPECT_TRUE(frame_->IsPageShown(frame_->NotebookCenter(), wxS("Peripheral")));
  EXPECT_TRUE(frame_->GetPinView()->IsShownOnScreen());
}

// Stored docking from another screen or another version: sizes that no longer fit, a notebook on another
// side or floating, a list of views that no longer exist. Each view keeps a usable size on its side.
TEST_F(EditingComfortTest, AStoredDockingThatCannotWorkHereIsMadeToFit) {
  Start();
  const std::string panes = ui::S8(frame_->AuiManager().SavePerspective());
  DestroyFrame();
  struct Case {
    const char* name;
    std::string panes;
    const char* notebooks;
  };
  const auto edit = [&](const char* pattern, const char* with) {
    std::string out = std::regex_replace(panes, std::regex(pattern), with);
    EXPECT_NE(out, panes) << "the default docking has no " << pattern << ": " << panes;
    return out;
  };
  const Case cases[] = {
      {"a bottom pane taller than the window", edit(R"(dock_size\(3,0,0\)=\d+)", "dock_size(3,0,0)=5000"), "{}"},
      {"a right pane wider than the screen", edit(R"(dock_size\(2,0,0\)=\d+)", "dock_size(2,0,0)=5000"), "{}"},
      {"the pin notebook on the left", edit(R"((name=pin;[^|]*dir=)3)", "$014"), "{}"},
      {"the pin notebook on another layer", edit(R"((name=pin;[^|]*layer=)0)", "$017"), "{}"},
      {"the right notebook floating", edit(R"((name=other;[^|]*state=)(\d+))", "$0116385"), "{}"},
      {"the centre maximised", edit(R"((name=route;[^|]*state=)(\d+))", "$0165536"), "{}"},
      {"only views that no longer exist", panes, R"({"right": {"shown": ["gone"]}, "bottom": {"shown": ["old"]}})"},
      {"a dock numbered beyond any integer", panes + "dock_size(99999999999,0,0)=300|dock_size(3,77777777777,0)=9|",
       "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ppr::Json config = {{"APP_VERSION", "v1.0"}, {"LANGUAGE", "eng"}};
    config["WINDOW_LAYOUT"] = {{"x", 0}, {"y", 0}, {"width", 1200}, {"height", 760}, {"panes", c.panes}};
    config["WINDOW_LAYOUT"]["notebooks"] = ppr::Json::parse(c.notebooks);
    WriteConfig(config.dump());
    Start();
    FlushEvents();
    wxAuiManager& mgr = frame_->AuiManager();
    const struct {
      wxWindow* nb;
      int direction;
    } docks[] = {{frame_->NotebookLeftBottom(), wxAUI_DOCK_BOTTOM},
                 {frame_->NotebookCenter(), wxAUI_DOCK_RIGHT},
                 {frame_->NotebookLeftTop(), wxAUI_DOCK_CENTER}};
    for (const auto& d : docks) {
      const wxAuiPaneInfo& pane = mgr.GetPane(d.nb);
      EXPECT_TRUE(pane.IsDocked());
      EXPECT_FALSE(pane.IsMaximized());
      EXPECT_EQ(pane.dock_direction, d.direction);
      EXPECT_EQ(pane.dock_layer, 0);
      EXPECT_TRUE(d.nb->IsShownOnScreen());
      EXPECT_TRUE(frame_->GetClientRect().Contains(frame_->ScreenToClient(d.nb->GetScreenRect().GetTopLeft())));
    }
    // The function view keeps a usable size beside and above the docked notebooks.
    EXPECT_GE(frame_->NotebookLeftTop()->GetSize().x, 250);
    EXPECT_GE(frame_->NotebookLeftTop()->GetSize().y, 100);
    EXPECT_TRUE(frame_->IsPageShown(frame_->NotebookCenter(), wxS("Peripheral")));
    EXPECT_TRUE(frame_->IsPageShown(frame_->NotebookLeftBottom(), wxS("Pin")));
    EXPECT_TRUE(frame_->GetPinView()->IsShownOnScreen());
    DestroyFrame();
  }
}

// Stored pane sizes (least and best, as the docking string keeps them) from another screen or another
// version, on the window a person has here, down to a small one: the dock sizes alone were clamped, so
// a stored least height of the pin pane still pushed the function view off the window, and on an
// 800 x 600 window even the first start's least sizes left it a sliver. Each view keeps a usable part
// of the window on its own side, as the screen shows it.
TEST_F(EditingComfortTest, StoredPaneSizesThatCannotWorkHereAreMadeToFit) {
  Start();
  const std::string panes = ui::S8(frame_->AuiManager().SavePerspective());
  DestroyFrame();
  const auto every = [&](const char* member, const char* value) {
    const std::string out =
        std::regex_replace(panes, std::regex(std::string("(name=(pin|other|route);[^|]*") + member + ")=-?\\d+"),
                           std::string("$1=") + value);
    EXPECT_NE(out, panes) << "the docking names no " << member << ": " << panes;
    return out;
  };
  struct Case {
    const char* name;
    std::string panes;
    wxSize window;
  };
  const Case cases[] = {
      {"the first start's docking on a small window", panes, wxSize(800, 600)},
      {"huge least widths", every("minw", "5000"), wxSize(800, 600)},
      {"huge least heights", every("minh", "5000"), wxSize(800, 600)},
      {"huge best sizes", every("besth", "5000"), wxSize(800, 600)},
      {"huge least heights on a larger window", every("minh", "3000"), wxSize(1200, 760)},
      {"huge least widths on a larger window", every("minw", "3000"), wxSize(1200, 760)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ppr::Json config = {{"APP_VERSION", "v1.0"}, {"LANGUAGE", "eng"}};
    config["WINDOW_LAYOUT"] = {{"x", 0}, {"y", 0}, {"width", c.window.x}, {"height", c.window.y}, {"panes", c.panes}};
    WriteConfig(config.dump());
    Start();
    PumpUntil([&] { return frame_->GetSize() == c.window; });
    FlushEvents();
    ASSERT_EQ(frame_->GetSize(), c.window);
    const wxRect client(frame_->ClientToScreen(wxPoint(0, 0)), frame_->GetClientSize());
    wxWindow* const bottom = frame_->NotebookLeftBottom();
    wxWindow* const right = frame_->NotebookCenter();
    wxWindow* const centre = frame_->NotebookLeftTop();
    for (wxWindow* nb : {bottom, right, centre}) {
      const wxRect r = nb->GetScreenRect();
      const std::string what = ui::S8(nb->GetName()) + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                               std::to_string(r.width) + "x" + std::to_string(r.height);
      EXPECT_TRUE(nb->IsShownOnScreen()) << what;
      EXPECT_TRUE(client.Contains(r)) << what;
    }
    // The function view: a usable area beside the right pane and above the pin pane.
    EXPECT_GE(centre->GetSize().x, 250);
    EXPECT_GE(centre->GetSize().y, 100);
    EXPECT_LE(centre->GetScreenRect().GetRight(), right->GetScreenRect().GetLeft());
    EXPECT_LE(centre->GetScreenRect().GetBottom(), bottom->GetScreenRect().GetTop());
    // The docked views keep theirs too.
    EXPECT_GE(right->GetSize().x, 100);
    EXPECT_GE(right->GetSize().y, 100);
    EXPECT_GE(bottom->GetSize().y, 100);
    EXPECT_GE(bottom->GetSize().x, 400);
    EXPECT_TRUE(frame_->GetPinView()->IsShownOnScreen());
    EXPECT_TRUE(frame_->GetRouteView()->IsShownOnScreen());
    DestroyFrame();
  }
}

// A first start on Windows once stored the tool row as tall as the whole window (the frame had stretched
// it before the docking took it over), which left the views no room. Whatever the stored docking says, the
// row gets its tools' height back.
TEST_F(EditingComfortTest, AToolRowStoredAsTallAsTheWindowGetsItsToolsHeightBack) {
  Start();
  const int row_height = frame_->ToolRow()->GetSize().y;
  ASSERT_GT(row_height, 0);
  std::string panes = ui::S8(frame_->AuiManager().SavePerspective());
  DestroyFrame();
  const std::string before = panes;
  panes = std::regex_replace(panes, std::regex(R"((name=toolbar;[^|]*besth=)-?\d+)"), "$01700");
  panes = std::regex_replace(panes, std::regex(R"((dock_size\(1,10,0\)=)\d+)"), "$01700");
  ASSERT_NE(panes, before) << "the stored docking names no tool row: " << before;
  ppr::Json config = {{"APP_VERSION", "v1.0"}, {"LANGUAGE", "eng"}};
  config["WINDOW_LAYOUT"] = {{"panes", panes}};
  WriteConfig(config.dump());
  Start();
  EXPECT_EQ(frame_->ToolRow()->GetSize().y, row_height);
  EXPECT_GT(frame_->GetPinView()->GetSize().y, 200);
  EXPECT_GT(frame_->NotebookLeftTop()->GetSize().y, 100);
}

TEST_F(EditingComfortTest, StatusBarFollowsEveryCommand) {
  StartWithData();
  EXPECT_EQ(Status(0), "");
  OpenDemo();
  const std::size_t routes = TableRoutes().size();
  EXPECT_EQ(Status(0), "Chip: CV7100");
  EXPECT_EQ(Status(1), std::to_string(routes) + " routes");
  EXPECT_EQ(Status(2), "0 collisions");
  // A second function on a routed pin: one more route, one collision.
  const std::string pin = std::get<std::string>(ParamsOf(TableRoutes().front())[0]);
  std::string other;
  const ppr::Json chip = ppr::Json::parse(ReadText(Dir() / "data" / "CV7100.json"));
  for (const auto& [ip, entry] : chip.at("ip").items())
    for (const auto& [signal, row] : entry.at("map").items())
      if (other.empty() && row.at(0) == pin && !Routed(signal)) other = signal;
  ASSERT_FALSE(other.empty());
  AddRoute(other);
  EXPECT_EQ(Status(1), std::to_string(routes + 1) + " routes");
  EXPECT_EQ(Status(2), "1 collision");
  EXPECT_EQ(Status(3), ui::S8(frame_->GetProblemView()->Caption()));
  Menu(MainFrame::MENU_EDIT_UNDO_ID);
  FlushEvents();
  EXPECT_EQ(Status(2), "0 collisions");
  Menu(MainFrame::MENU_PRJ_CLOSE_ID);
  FlushEvents();
  EXPECT_EQ(Status(0), "");
}

TEST_F(EditingComfortTest, DeleteKeyRemovesTheSelectedRoutesAndCtrlFFindsTheSearchBox) {
  StartWithData();
  OpenDemo();
  wxGrid* grid = RouteGrid();
  const std::string first = ui::S8(grid->GetCellValue(0, ROUTE_GRID_COL_TO));
  const std::string second = ui::S8(grid->GetCellValue(1, ROUTE_GRID_COL_TO));
  wxUIActionSimulator sim;
  sim.MouseMove(CellOnScreen(grid, 0, ROUTE_GRID_COL_TO));
  FlushEvents();
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return grid->IsInSelection(0, 0); }));
  sim.Char(WXK_DELETE);
  ASSERT_TRUE(PumpUntil([&] { return !Routed(first); }));
  EXPECT_TRUE(Routed(second));
  EXPECT_EQ(Log()->RecordCount(), 1);

  // Ctrl+F from the function view goes to its own search box; from elsewhere to the pin view's.
  auto* route_search = lifecycle::FindChild<wxSearchCtrl>(Routes());
  auto* pin_search = lifecycle::FindChild<wxSearchCtrl>(Pins());
  ASSERT_TRUE(route_search && pin_search);
  grid->SetFocus();
  FlushEvents();
  sim.Char('f', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == route_search || focus->GetParent() == route_search);
  }));
  frame_->GetLogView()->List()->SetFocus();  // a view without a search box (hidden: the focus stays put)
  Power()->GetGrid()->SetFocus();
  FlushEvents();
  sim.Char('f', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == pin_search || focus->GetParent() == pin_search);
  }));
}

TEST_F(EditingComfortTest, PropertyDialogShowsTheGpiosResetValues) {
  StartWithData();
  OpenDemo();
  const ppr::Json chip = ppr::Json::parse(ReadText(Dir() / "data" / "CV7100.json"));
  // A routed function of the demo board and its GPIO; the expected labels come from the description file.
  const std::string route = TableRoutes().front();
  const std::string gpio = Routes()->DataSource()->get_fun_gpio(route).value_or("");
  ASSERT_FALSE(gpio.empty());
  std::string key = gpio;
  for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const auto label = [&](const char* table) {
    const ppr::Json& t = chip.at(table);
    return "reset: " + t.at("key_value").at(std::to_string(t.at(key).get<int>())).get<std::string>();
  };
  std::vector<std::string> shown;
  const int row = Routes()->FindRouteRow(route);
  ASSERT_GE(row, 0);
  wxGridEvent dclick(RouteGrid()->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, RouteGrid(), row, ROUTE_GRID_COL_TO);
  wxTEST_DIALOG(RouteGrid()->GetEventHandler()->ProcessEvent(dclick),
                wxExpectModal<PropertyDlgEx>([&](PropertyDlgEx* d) {
                  for (int i = 0; i < 4; ++i) shown.push_back(ui::S8(d->ResetText(i)));
                  ExpectControlsFitInside(d);
                }));
  EXPECT_EQ(shown, (std::vector<std::string>{label("pull"), label("drive_strength"), label("slew"), label("schmitt")}));
}

}  // namespace

// Shared helpers of the GUI tests: event pumping, modal-dialog expectations, a frame that records the
// user commands that views post.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook
#include <wx/modalhook.h>
#include <wx/grid.h>
#include <wx/testing.h>
#include <wx/wx.h>

#include "app/user_event.h"
#include "form/ui_util.h"

// Reports expectation failures of wxTEST_DIALOG to gtest and never blocks on an unexpected dialog.
class GTestModalHook : public wxTestingModalHook {
 public:
  using wxTestingModalHook::wxTestingModalHook;

 protected:
  int Enter(wxDialog* d) override {
    const int rc = wxTestingModalHook::Enter(d);
    return rc == wxID_NONE ? wxID_CANCEL : rc;
  }
  void ReportFailure(const wxString& m) override { ADD_FAILURE() << m.utf8_string(); }
};

// Runs `act` with the guard against unexpected modal dialogs lifted, so a dialog that `act` opens is the
// real one, answered by real keys or clicks that the test sends.
void WithRealDialogs(const std::function<void()>& act);

// Arms `keys` to pick the item-th entry (0 = the first) of the popup menu that the test opens next, with
// real Down and Return keys `delay_ms` later: a popup menu runs a loop of its own, so the keys come from a
// timer. `keys` must outlive the menu; IsRunning() turns false once the keys are sent.
void ArmMenuPick(wxTimer& keys, int item, int delay_ms = 300);

// Runs queued events, CallAfter calls and idle handlers (a Destroy() completes only in idle).
void FlushEvents();

// Runs the event loop until `done` holds or `ms` milliseconds have passed; answers whether it holds.
bool PumpUntil(const std::function<bool()>& done, int ms = 3000);

// A left-button drag with real mouse events: press at `from` (screen coordinates), move `steps` times by
// `step`, release. Events are run after each part; what the release brings about may still be pending.
void DragWithMouse(const wxPoint& from, const wxPoint& step, int steps);

// The screen position of a grid cell's centre, where a real click on it lands. The cell must be in view.
wxPoint CellOnScreen(wxGrid* grid, int row, int col);

// The colour on screen at `at` (client coordinates of `win`), read back through a client DC after the
// event loop ran and the window painted itself: what the person sees, not what the control was told.
wxColour PaintedColour(wxWindow* win, const wxPoint& at);
// The painted background of a grid cell, read near its bottom right corner, clear of text and lines.
// The cell must be in view.
wxColour PaintedCellColour(wxGrid* grid, int row, int col);

// The pixels of a window's client area as the screen shows them, its child windows included, read back
// through a client DC once the event loop ran and the window painted itself.
wxImage PaintedArea(wxWindow* win);

// Lets failure messages show a colour as its RGB text.
inline void PrintTo(const wxColour& c, std::ostream* os) { *os << c.GetAsString(wxC2S_CSS_SYNTAX).utf8_string(); }

// What a file dialog must look like: its title (GTK keeps it as the dialog's message), its filter, the
// style flags it must have and those it must not have, and its default file name when one is given.
struct FileDialogLooks {
  std::string title;
  std::string wildcard;
  long with = 0;
  long without = 0;
  std::optional<std::string> default_name = std::nullopt;
};

// Answers a GTK file dialog with a path (the file must exist for open, its folder for save), after
// checking its looks when they are given.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
 public:
  explicit ExpectFileDialog(const wxString& path, int id = wxID_OK) : m_path(path), m_id(id) {}
  ExpectFileDialog(const wxString& path, FileDialogLooks looks, int id = wxID_OK)
      : m_path(path), m_id(id), m_looks(std::move(looks)) {}

 protected:
  int OnInvoked(wxFileDialog* d) const override;
  wxString GetDefaultDescription() const override { return wxASCII_STR("file dialog"); }

 private:
  wxString m_path;
  int m_id;
  std::optional<FileDialogLooks> m_looks;  // absent: the dialog's looks are not checked
};

// A top-level frame that keeps every UserEvent queued to it, so a view placed inside can be tested alone.
class RecordingFrame : public wxFrame {
 public:
  RecordingFrame();
  std::vector<UserEvent> commands;

 private:
  void OnUser(UserEvent& e) { commands.push_back(e); }
};

// Every shown control of a top-level window lies whole inside its client area and is not squeezed below
// the size it asks for (its designed size where it has one), as the window stands on screen now.
inline void ExpectControlsFitInside(wxTopLevelWindow* w) {
  const wxRect client(wxPoint(0, 0), w->GetClientSize());
  for (wxWindow* c : w->GetChildren()) {
    if (c->IsTopLevel() || !c->IsShown()) continue;
    const wxRect r = c->GetRect();
    const std::string what = wxString(c->GetClassInfo()->GetClassName()).utf8_string() + " '" +
                             c->GetLabel().utf8_string() + "' at " + std::to_string(r.x) + "," + std::to_string(r.y) +
                             " " + std::to_string(r.width) + "x" + std::to_string(r.height) + " in " +
                             std::to_string(client.width) + "x" + std::to_string(client.height);
    EXPECT_TRUE(client.Contains(r)) << what;
    EXPECT_GE(r.width, c->GetEffectiveMinSize().x) << what;
    EXPECT_GE(r.height, c->GetEffectiveMinSize().y) << what;
  }
}

// Every column of a grid shows its whole label: the column is wider than the label's text in the label
// font by at least the few pixels the label renderer keeps free, and no narrower than designed.
inline void ExpectColumnLabelsFit(wxGrid* g, const std::vector<int>& designed) {
  ASSERT_EQ(static_cast<int>(designed.size()), g->GetNumberCols());
  wxClientDC dc(g->GetGridColLabelWindow());
  dc.SetFont(g->GetLabelFont());
  for (int c = 0; c < g->GetNumberCols(); ++c) {
    const wxString label = g->GetColLabelValue(c);
    EXPECT_GE(g->GetColSize(c), dc.GetTextExtent(label).x + 6) << label.utf8_string();
    EXPECT_GE(g->GetColSize(c), designed[static_cast<std::size_t>(c)]) << label.utf8_string();
  }
}

// A window manager (openbox) on the test's X display for as long as the object lives, so top-level
// windows get the frame and title bar of a person's desktop and lose that much of their size to it.
// running() is false when none could be started; the caller then skips.
class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool running() const { return running_; }

 private:
  int pid_ = -1;
  bool running_ = false;
};

// Shows a top-level window and runs the event loop until the window manager has framed it (its client
// area no longer starts at its outer corner) or a few seconds passed; true when it was framed.
bool ShowFramed(wxTopLevelWindow* w);

// A temporary directory removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Test main of the GUI tests: a real wxApp under the X server given by xvfb-run.
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "gui_test_util.h"

#include <wx/uiaction.h>

namespace {

class TestApp : public wxApp {
 public:
  // Skips wxApp::OnInit, which would parse the command line itself; returning true is what lets
  // CallOnInit in main succeed.
  bool OnInit() override { return true; }
};

// Fails any modal dialog that no wxTEST_DIALOG expects, and answers it with Cancel so nothing blocks.
class NoUnexpectedModal : public wxModalDialogHook {
 protected:
  // Called before a dialog is shown. Any result other than wxID_NONE becomes ShowModal's return
  // value, and the dialog never appears.
  int Enter(wxDialog* d) override {
    ADD_FAILURE() << "unexpected modal dialog: " << d->GetTitle().utf8_string() << " "
                  << wxString(d->GetClassInfo()->GetClassName()).utf8_string();
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

// Points at the guard that lives on main's stack, so WithRealDialogs can lift it; null until main
// has registered it, hence the checks there.
NoUnexpectedModal* g_modal_guard = nullptr;

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

void WithRealDialogs(const std::function<void()>& act) {
  if (g_modal_guard) g_modal_guard->Unregister();
  act();
  if (g_modal_guard) g_modal_guard->Register();
}

void ArmMenuPick(wxTimer& keys, int item, int delay_ms) {
  // `item` is captured by value because the handler runs after this function has returned.
  keys.Bind(wxEVT_TIMER, [item](wxTimerEvent&) {
    wxUIActionSimulator sim;
    // The menu opens with no entry highlighted, so entry 0 takes one Down and entry 2 takes three.
    for (int i = 0; i <= item; ++i) sim.Char(WXK_DOWN);
    sim.Char(WXK_RETURN);
  });
  keys.StartOnce(delay_ms);
}

void FlushEvents() {
  // A handler may queue further events, so one round is not enough; the fixed count keeps a window
  // that always has work from looping forever.
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxTheApp->ProcessIdle();
  }
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  wxStopWatch sw;
  while (!done() && sw.Time() < ms) {
    FlushEvents();
    wxMilliSleep(5);
  }
  // Asked once more, so a condition that came true in the last round before the timeout still
  // counts.
  return done();
}

void DragWithMouse(const wxPoint& from, const wxPoint& step, int steps) {
  wxUIActionSimulator sim;
  sim.MouseMove(from);
  FlushEvents();
  sim.MouseDown();
  FlushEvents();
  for (int i = 1; i <= steps; ++i) {
    // Each position is reckoned from the start: from (100,50) with step (5,0) and 3 steps, the
    // pointer visits x = 105, 110 and 115.
    sim.MouseMove(from + wxPoint(step.x * i, step.y * i));
    FlushEvents();
  }
  sim.MouseUp();
  FlushEvents();
}

wxPoint CellOnScreen(wxGrid* grid, int row, int col) {
  const wxRect cell = grid->CellToRect(row, col);
  // CellToRect ignores scrolling, so the centre is first shifted by the scroll offset and only
  // then turned into screen coordinates.
  const wxPoint centre = grid->CalcScrolledPosition(cell.GetTopLeft() + wxSize(cell.width / 2, cell.height / 2));
  return grid->GetGridWindow()->ClientToScreen(centre);
}

wxColour PaintedColour(wxWindow* win, const wxPoint& at) {
  // Paint whatever is pending first: a repaint only requested is not on the screen yet.
  win->Update();
  FlushEvents();
  wxBitmap pixel(1, 1, 24);
  {
    wxClientDC screen(win);
    wxMemoryDC mem(pixel);
    mem.Blit(0, 0, 1, 1, &screen, at.x, at.y);
  }
  // The inner block has ended, so the memory DC has let go of the bitmap; it must not be selected
  // into a DC while it is converted.
  const wxImage image = pixel.ConvertToImage();
  return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

wxColour PaintedCellColour(wxGrid* grid, int row, int col) {
  EXPECT_TRUE(grid->IsVisible(row, col, true)) << "cell " << row << "," << col << " is not in view";
  const wxRect cell = grid->CellToRect(row, col);
  const wxPoint corner = grid->CalcScrolledPosition(cell.GetBottomRight());
  // GetBottomRight is the last pixel inside the cell: an 80x20 cell at (0,0) gives (79,19), so the
  // pixel read is (76,16).
  return PaintedColour(grid->GetGridWindow(), corner - wxPoint(3, 3));
}

wxImage PaintedArea(wxWindow* win) {
  // The toolkit paints on its frame clock, not at once: a few of its frames must pass.
  win->Update();
  wxStopWatch sw;
  while (sw.Time() < 300) {
    FlushEvents();
    wxMilliSleep(10);
  }
  const wxSize size = win->GetClientSize();
  wxBitmap shot(size.x, size.y, 24);
  {
    wxClientDC screen(win);
    wxMemoryDC mem(shot);
    mem.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  }
  return shot.ConvertToImage();
}

int ExpectFileDialog::OnInvoked(wxFileDialog* d) const {
  if (m_looks) {
    EXPECT_EQ(d->GetMessage().utf8_string(), m_looks->title);
    EXPECT_EQ(d->GetWildcard().utf8_string(), m_looks->wildcard);
    // Only the bits in `with` are compared, so extra style flags pass unless `without` names them.
    EXPECT_EQ(d->GetWindowStyleFlag() & m_looks->with, m_looks->with) << "style " << d->GetWindowStyleFlag();
    EXPECT_EQ(d->GetWindowStyleFlag() & m_looks->without, 0) << "style " << d->GetWindowStyleFlag();
    if (m_looks->default_name) {
      EXPECT_EQ(d->GetFilename().utf8_string(), *m_looks->default_name);
    }
  }
  // A cancelled dialog needs no path, so none is set or waited for.
  if (m_id != wxID_OK) return m_id;
  d->SetPath(m_path);
  // The GTK dialog may take up the path only after events run; the wait ends after two seconds,
  // and m_id is returned either way.
  wxStopWatch sw;
  while (d->GetPath() != m_path && sw.Time() < 2000) wxYield();
  return m_id;
}

RecordingFrame::RecordingFrame()
    : wxFrame(nullptr, wxID_ANY, wxASCII_STR("test"), wxDefaultPosition, wxSize(1200, 800)) {
  Bind(EVT_USER, &RecordingFrame::OnUser, this, ID_USER_CMD());
}

extern char** environ;

WindowManager::WindowManager() {
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  char name[] = "openbox";
  char* argv[] = {name, nullptr};
  pid_t pid = -1;
  // pid_ is set only on success, so -1 means there is no child to wait for or to stop in the
  // destructor.
  if (posix_spawnp(&pid, name, &quiet, nullptr, argv, environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&quiet);
  if (pid_ < 0) return;
  // Openbox takes the display within a moment. A probe mapped before that is adopted without the toolkit
  // learning of its frame, so it can look unframed for good: a fresh probe is mapped again.
  for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
    wxFrame probe(nullptr, wxID_ANY, wxASCII_STR("window manager probe"), wxDefaultPosition, wxSize(200, 100));
    running_ = ShowFramed(&probe);
    probe.Hide();
  }
}

WindowManager::~WindowManager() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  // Reaps the child, so it has really ended before a later test starts another window manager.
  waitpid(pid_, nullptr, 0);
  FlushEvents();
}

bool ShowFramed(wxTopLevelWindow* w) {
  w->Show();
  wxStopWatch sw;
  while (sw.Time() < 5000) {
    FlushEvents();
    // Unframed, both points coincide; with a title bar the client origin lies lower, say (101,120)
    // against (100,100).
    if (w->ClientToScreen(wxPoint(0, 0)) != w->GetScreenPosition()) {
      FlushEvents();
      return true;
    }
    wxMilliSleep(20);
  }
  return false;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "muxsmith-test-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so path_ is copied only afterwards.
  if (!mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ec);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // discovery needs no display
  if (!wxEntryStart(argc, argv)) return 2;
  if (!wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return 3;
  }
  // Turns a toolkit assert into a failure of the running test, in place of the default handler's
  // dialog.
  wxSetAssertHandler(
      [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
        ADD_FAILURE_AT(file.utf8_string().c_str(), line)
            << "wx assert " << cond.utf8_string() << " in " << func.utf8_string() << ": " << msg.utf8_string();
      });
  NoUnexpectedModal guard;
  guard.Register();
  g_modal_guard = &guard;
  const int rc = RUN_ALL_TESTS();
  guard.Unregister();
  // main starts the toolkit by hand, without wxEntry, so it also has to call OnExit and the
  // cleanup itself, in this order.
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}

// The window's start-up and the opening of a big project, under Xvfb.
//
// BM_StartToMapped starts a program as its own process and times it from the spawn to the X server's
// MapNotify of its top-level window (the first moment a window manager could show it); the process is
// then killed. The cases, interleaved in every iteration so that load on the machine hits them alike:
//   bare      this program with --bare-frame: a frame of the main window's size with an AUI manager and an
//             empty grid, the floor any window of this kind pays;
//   demo      muxsmith from a program folder holding the demo chips;
//   big_data  muxsmith from a folder that also holds three large chips (1500, 3000 and 6000 pins).
// Each program folder is a copy made for the run (muxsmith finds its folder from its executable's path),
// with its own HOME, so the instance lock and the settings of one start never meet another's.
//
// BM_OpenBigProject opens the 1500-pin project in a window of this process by a real key press and
// times the press to the moment the window handles the key pressed right after it (the window is usable
// again), and to the moment every view has painted what the open changed. The keys are sent through the
// X server's test extension, as a keyboard would send them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/aui/aui.h>
#include <wx/grid.h>
#include <wx/wx.h>

#include "app/main_frame.h"
#include "ppr/store/file_util.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kBigData = MUXSMITH_BENCH_DATA;  // CVBIG.json, CVBIG.ppr and pins-N/

bool g_bare_frame = false;

class BenchApp : public wxApp {
 public:
  bool OnInit() override {
    if (!g_bare_frame) return true;
    // The same size and style as the main window; the grid is the kind of control its views are made of.
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("bare frame"), wxDefaultPosition, wxSize(1600, 768),
                              wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    auto* manager = new wxAuiManager(frame);
    auto* grid = new wxGrid(frame, wxID_ANY);
    grid->CreateGrid(0, 0);
    manager->AddPane(grid, wxAuiPaneInfo().CenterPane());
    manager->Update();
    frame->Show();
    return true;
  }
};

void Copy(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// A program folder for muxsmith: the executable, config.json, icon/ and data/ copied from the build's,
// with `extra_chips` (chip file, chip name to give it) added to data/.
fs::path StageProgram(const std::string& name, const std::vector<std::pair<fs::path, std::string>>& extra_chips) {
  const fs::path bin = ppr::executable_dir();
  const fs::path dir = fs::temp_directory_path() / ("muxsmith-startup-bench-" + std::to_string(getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  Copy(bin / "muxsmith", dir / "muxsmith");
  Copy(bin / "config.json", dir / "config.json");
  Copy(bin / "icon", dir / "icon");
  Copy(bin / "data", dir / "data");
  for (const auto& [file, chip] : extra_chips) {
    std::string text = ppr::read_file(file);
    const std::string from = "\"chip\": \"CVBIG\"";
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), "\"chip\": \"" + chip + "\"");
    std::ofstream(dir / "data" / (chip + ".json"), std::ios::binary) << text;
  }
  return dir;
}

struct Start {
  double to_map_s = 0;  // spawn to MapNotify of the program's top-level window
  double cpu_s = 0;     // the process's CPU time until it was killed right after the map
};

// The pid a top-level window was made by (_NET_WM_PID), or 0.
long WindowPid(Display* dpy, Window w) {
  static const Atom pid_atom = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(dpy, w, pid_atom, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// Starts `args` with HOME set to `home` and waits for its window to be mapped.
Start StartOnce(Display* dpy, const std::vector<std::string>& args, const fs::path& home, benchmark::State& state) {
  Start result;
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "HOME=", 5) != 0) env_text.emplace_back(*e);
  env_text.push_back("HOME=" + home.string());
  std::vector<char*> envp, argv;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  XSync(dpy, True);  // nothing of an earlier start is left in the queue
  const auto start = Clock::now();
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) {
    state.SkipWithError(("cannot start " + args[0] + ": " + std::strerror(err)).c_str());
    return result;
  }
  bool mapped = false;
  const int fd = ConnectionNumber(dpy);
  while (!mapped && Clock::now() - start < std::chrono::seconds(20)) {
    while (!mapped && XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type != MapNotify || ev.xmap.override_redirect) continue;
      if (WindowPid(dpy, ev.xmap.window) != pid) continue;
      result.to_map_s = std::chrono::duration<double>(Clock::now() - start).count();
      mapped = true;
    }
    if (mapped) break;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval tv{0, 100000};
    select(fd + 1, &fds, nullptr, nullptr, &tv);
  }
  kill(pid, SIGKILL);
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  result.cpu_s = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
  // The killed window leaves its instance lock and socket behind.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(home, ec))
    if (entry.path().filename().string().rfind(".muxsmith-", 0) == 0) fs::remove(entry.path(), ec);
  if (!mapped) state.SkipWithError((args[0] + ": no window mapped within 20 s").c_str());
  return result;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_StartToMapped(benchmark::State& state) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    state.SkipWithError("no X display");
    return;
  }
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  const fs::path demo = StageProgram("demo", {});
  const fs::path big = StageProgram("big_data", {{kBigData / "pins-1500" / "CVBIG.json", "CVBIG1500"},
                                                 {kBigData / "pins-3000" / "CVBIG.json", "CVBIG3000"},
                                                 {kBigData / "pins-6000" / "CVBIG.json", "CVBIG6000"}});
  const std::vector<std::string> bare_args{(ppr::executable_dir() / "gui_startup_bench").string(), "--bare-frame"};
  std::vector<double> bare, with_demo, with_big, bare_cpu, demo_cpu, big_cpu;
  // One start of each first, unmeasured: the files and the fonts come into the page cache.
  StartOnce(dpy, bare_args, demo / "home", state);
  StartOnce(dpy, {(demo / "muxsmith").string()}, demo / "home", state);
  StartOnce(dpy, {(big / "muxsmith").string()}, big / "home", state);
  for (auto _ : state) {
    const Start b = StartOnce(dpy, bare_args, demo / "home", state);
    const Start d = StartOnce(dpy, {(demo / "muxsmith").string()}, demo / "home", state);
    const Start g = StartOnce(dpy, {(big / "muxsmith").string()}, big / "home", state);
    bare.push_back(b.to_map_s);
    with_demo.push_back(d.to_map_s);
    with_big.push_back(g.to_map_s);
    bare_cpu.push_back(b.cpu_s);
    demo_cpu.push_back(d.cpu_s);
    big_cpu.push_back(g.cpu_s);
    state.SetIterationTime(d.to_map_s);
  }
  XCloseDisplay(dpy);
  fs::remove_all(demo.parent_path());
  // Medians: a start now and then waits for the X server or the disk far longer than the others.
  const double b = Median(bare), d = Median(with_demo), g = Median(with_big);
  state.counters["bare_ms"] = b * 1e3;
  state.counters["demo_ms"] = d * 1e3;
  state.counters["big_data_ms"] = g * 1e3;
  state.counters["demo_vs_bare"] = b > 0 ? d / b : 0;
  state.counters["big_vs_demo"] = d > 0 ? g / d : 0;
  state.counters["bare_cpu_ms"] = Median(bare_cpu) * 1e3;
  state.counters["demo_cpu_ms"] = Median(demo_cpu) * 1e3;
  state.counters["big_cpu_ms"] = Median(big_cpu) * 1e3;
}
BENCHMARK(BM_StartToMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void Pump() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

// Yields until `done` or five seconds have passed.
template <class Done>
bool PumpUntil(Done done) {
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (!done() && Clock::now() < until) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
  return done();
}

void BM_OpenBigProject(benchmark::State& state) {
  // A program folder whose data holds the big chip, with the window of this process in it.
  const fs::path dir = fs::temp_directory_path() / ("muxsmith-open-bench-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Copy(ppr::executable_dir() / "config.json", dir / "config.json");
  Copy(ppr::executable_dir() / "icon", dir / "icon");
  Copy(ppr::executable_dir() / "data", dir / "data");
  Copy(kBigData / "CVBIG.json", dir / "data" / "CVBIG.json");
  const fs::path project = dir / "CVBIG.ppr";
  Copy(kBigData / "CVBIG.ppr", project);

  auto* frame = new MainFrame(nullptr, dir);
  frame->SetPosition(wxPoint(0, 0));
  frame->Show();
  frame->Raise();
  Pump();
  // With 1, every view has been made (each page was shown once) and so takes part in every open; the
  // bottom notebook then shows the Problems page.
  if (state.range(0) == 1) {
    for (int id : {MainFrame::MENU_VIEW_OUTPUT_ID, MainFrame::MENU_VIEW_LOG_ID, MainFrame::MENU_VIEW_PACKAGE_ID,
                   MainFrame::MENU_VIEW_PWD_ID, MainFrame::MENU_VIEW_PERI_ID, MainFrame::MENU_VIEW_PROBLEM_ID})
      frame->ViewPage(id);
    wxAuiNotebook* bottom = frame->NotebookLeftBottom();
    bottom->SetSelection(static_cast<size_t>(bottom->GetPageIndex(frame->PageWindow(MainFrame::MENU_VIEW_PROBLEM_ID))));
    Pump();
  }
  Clock::time_point next_key_handled{}, key_seen{}, open_done{};
  bool opened = false;
  // Two keys of the bench's own: F11 opens the project as the Open command does, F12 is the next key.
  frame->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_F11) {
      key_seen = Clock::now();
      opened = frame->OpenProjectFile(project, true);
      open_done = Clock::now();
    } else if (e.GetKeyCode() == WXK_F12) {
      next_key_handled = Clock::now();
    } else {
      e.Skip();
    }
  });
  Display* keys = XOpenDisplay(nullptr);
  if (!keys) {
    state.SkipWithError("no X display");
    return;
  }
  const KeyCode f11 = XKeysymToKeycode(keys, XK_F11), f12 = XKeysymToKeycode(keys, XK_F12);
  std::vector<double> usable, painted, to_handler, in_handler;
  for (auto _ : state) {
    next_key_handled = {};
    opened = false;
    frame->SetFocus();
    Pump();
    const auto press = Clock::now();
    // Both keys go to the X server at once, as two quick presses of a user's would; the toolkit's own
    // simulator waits after each key, which would be counted here.
    XTestFakeKeyEvent(keys, f11, True, 0);
    XTestFakeKeyEvent(keys, f11, False, 0);
    XTestFakeKeyEvent(keys, f12, True, 0);
    XTestFakeKeyEvent(keys, f12, False, 0);
    XFlush(keys);
    if (!PumpUntil([&] { return next_key_handled != Clock::time_point{}; }) || !opened) {
      state.SkipWithError("the project did not open, or the next key never arrived");
      break;
    }
    // Everything the open made invalid is painted, as the next frame of the screen would show it.
    frame->Update();
    wxTheApp->ProcessIdle();
    frame->Update();
    const auto shown = Clock::now();
    usable.push_back(std::chrono::duration<double>(next_key_handled - press).count());
    painted.push_back(std::chrono::duration<double>(shown - press).count());
    to_handler.push_back(std::chrono::duration<double>(key_seen - press).count());
    in_handler.push_back(std::chrono::duration<double>(open_done - key_seen).count());
    state.SetIterationTime(usable.back());
    state.PauseTiming();
    wxCommandEvent close(wxEVT_MENU, MainFrame::MENU_PRJ_CLOSE_ID);
    frame->ProcessWindowEvent(close);
    Pump();
    state.ResumeTiming();
  }
  XCloseDisplay(keys);
  state.counters["usable_ms"] = Median(usable) * 1e3;
  state.counters["painted_ms"] = Median(painted) * 1e3;
  // From the press to the open's handler, and the handler itself: the rest of usable_ms is what the
  // toolkit does before it hands over the next key (layout, paint).
  state.counters["to_handler_ms"] = Median(to_handler) * 1e3;
  state.counters["handler_ms"] = Median(in_handler) * 1e3;
  frame->Destroy();
  Pump();
  wxTheApp->ProcessIdle();
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenBigProject)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("all_views_made")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare-frame") == 0) {
    g_bare_frame = true;
    return wxEntry(argc, argv);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!wxEntryStart(argc, argv)) return 2;
  if (!wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return 3;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}

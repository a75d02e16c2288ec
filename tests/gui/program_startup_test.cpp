// The built program, started as a child process on a program directory of the test's own, on the X
// server of the test.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "main_frame_test_fixture.h"

namespace fs = std::filesystem;

namespace {

// A copy of the program with the shipped icons and chip data, and `config` as its settings.
fs::path MakeProgramDir(const fs::path& dir, const std::string& config) {
  fs::copy_file(MUXSMITH_APP, dir / "muxsmith");
  fs::copy(fs::path(MUXSMITH_SOURCE_DIR) / "icon", dir / "icon", fs::copy_options::recursive);
  fs::copy(fs::path(MUXSMITH_SOURCE_DIR) / "data", dir / "data", fs::copy_options::recursive);
  WriteText(dir / "config.json", config);
  return dir / "muxsmith";
}

// The daily log file of the program directory; empty when there is none.
fs::path LogFileIn(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir / "Log", ec)) return e.path();
  return {};
}

// Runs `exe` with its standard output and error going to files, until `ready` says the window is up (or
// a minute has passed, or the program ended), then ends it.
void RunUntil(const fs::path& exe, const fs::path& out, const fs::path& err, const std::function<bool()>& ready) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) ::_exit(126);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // A home of its own: the program's instance lock and socket live there, and another test's program
    // running at the same time must not receive this start.
    ::setenv("HOME", exe.parent_path().c_str(), 1);
    ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (!ready() && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_FALSE(ended) << "the program ended by itself, status " << status;
}

// Start-up reads the settings and the data folder before the log is set up; a data file that cannot be
// read still leaves its trace in the log, wherever the settings send it.
TEST(ProgramStartup, UnreadableDataFilesAreNamedInTheLog) {
  struct Case {
    const char* name;
    const char* log;  // the "LOG" setting
    bool to_file;     // the log goes to the daily file, else to standard error
  };
  for (const Case& c : {Case{"daily file", "true", true}, Case{"standard error", "false", false}}) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path dir = tmp.path();
    const fs::path exe =
        MakeProgramDir(dir, std::string("{\"APP_VERSION\": \"v1.0\", \"LANGUAGE\": \"eng\", \"LOG\": ") + c.log + "}");
    WriteText(dir / "data" / "zz_broken.json", "{\"chip\": \"CV9\", ");
    WriteText(dir / "data" / "zz_broken.ppr", "{\"name\": ");
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const auto log_text = [&] { return c.to_file ? ReadText(LogFileIn(dir)) : ReadText(err); };
    RunUntil(exe, out, err, [&] { return log_text().find("Frame Initialize OK") != std::string::npos; });

    const std::string text = log_text();
    EXPECT_NE(text.find("Frame Initialize OK"), std::string::npos) << text;
    for (const char* file : {"zz_broken.json", "zz_broken.ppr"}) {
      const auto at = text.find((dir / "data" / file).string());
      if (at == std::string::npos) {
        ADD_FAILURE() << file << " is not named in the log:\n" << text << "\nstandard output:\n" << ReadText(out);
        continue;
      }
      // The record has the log's layout: source file, function, four blanks.
      const auto line = text.rfind('\n', at) + 1;
      EXPECT_EQ(text.compare(line, 17, "data_library.cpp:"), 0) << text.substr(line, at - line);
    }
  }
}

}  // namespace

namespace {

// Starts `exe` with `args` in the folder `cwd`, with `home` as its home folder (or no display when
// `display` is false); its standard output goes to `out`, its standard error to `out` + ".err".
pid_t Start(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd, const fs::path& home,
            const fs::path& out, bool display = true) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = ::open((out.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (o < 0 || e < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
  ::dup2(o, 1);
  ::dup2(e, 2);
  ::setenv("HOME", home.c_str(), 1);
  if (!display) ::unsetenv("DISPLAY");
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(exe.c_str(), argv.data());
  ::_exit(127);
}

// The exit status of `pid` once it has ended within `seconds`; -1 when it is still running (it is then
// ended) or did not exit normally.
int WaitExit(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

// Whether a window whose title contains `text` is on the test's display, waiting up to `seconds`.
bool WindowTitled(const std::string& text, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const std::string command = "xdotool search --name '" + text + "' >/dev/null 2>&1";
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::system(command.c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The geometry (width x height) of the visible window titled `text`, as the X server has it; empty when
// there is none.
wxSize WindowGeometry(const std::string& text) {
  const std::string command = "xdotool search --onlyvisible --name '" + text + "' getwindowgeometry 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return wxSize();
  char line[256];
  wxSize size;
  while (std::fgets(line, sizeof line, p)) {
    int w = 0, h = 0;
    if (std::sscanf(line, " Geometry: %dx%d", &w, &h) == 2) size = wxSize(w, h);
  }
  ::pclose(p);
  return size;
}

}  // namespace

// --help and --version answer without a display; an unknown option is a usage error.
TEST(ProgramStartup, HelpVersionAndUsageErrorsNeedNoDisplay) {
  TempDir tmp;
  const fs::path dir = tmp.path();
  const fs::path exe = MakeProgramDir(dir, "{\"APP_VERSION\": \"v1.0\", \"LANGUAGE\": \"eng\"}");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // a part of the standard output
  };
  const Case cases[] = {{{"--version"}, 0, "muxsmith v1.0\n"},
                        {{"--help"}, 0, "[PROJECT.ppr]"},
                        {{"-h"}, 0, "--version"},
                        {{"--no-such-option"}, 2, ""},
                        {{"a.ppr", "b.ppr"}, 2, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const fs::path out = dir / "out.txt";
    const pid_t pid = Start(exe, c.args, dir, dir, out, false);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 30), c.status);
    EXPECT_NE(ReadText(out).find(c.out), std::string::npos) << ReadText(out);
    if (c.status != 0) {
      EXPECT_NE(ReadText(out.string() + ".err").find("muxsmith --help"), std::string::npos);
    }
  }
}

// `muxsmith PROJECT.ppr` opens the project; a second start while the window runs hands its project to
// that window and leaves, and a start without a project only raises the running window.
TEST(ProgramStartup, ALaterStartOpensItsProjectInTheRunningWindow) {
  TempDir tmp;
  const fs::path dir = tmp.path();
  const fs::path exe = MakeProgramDir(dir, "{\"APP_VERSION\": \"v1.0\", \"LANGUAGE\": \"eng\"}");
  const fs::path home = dir / "home";
  fs::create_directories(home);

  const pid_t first = Start(exe, {}, dir, home, dir / "first.txt");
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WindowTitled("Muxsmith Tool", 60)) << ReadText(dir / "first.txt.err");
  EXPECT_FALSE(WindowTitled("CV7200-EVB", 0));

  // Relative to the second start's own folder, which the running window does not share.
  const pid_t second = Start(exe, {"CV7200-EVB.ppr"}, dir / "data", home, dir / "second.txt");
  EXPECT_EQ(WaitExit(second, 60), 0) << ReadText(dir / "second.txt.err");
  EXPECT_TRUE(WindowTitled("CV7200-EVB", 30)) << "the running window did not open the project";

  const pid_t third = Start(exe, {}, dir, home, dir / "third.txt");
  EXPECT_EQ(WaitExit(third, 60), 0) << "a start without a project did not leave the running window alone";
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the running window ended";
  // The window still answers: a request without a project once left it waiting for bytes that never came.
  const pid_t fourth = Start(exe, {(dir / "data" / "CV7100-EVB.ppr").string()}, dir, home, dir / "fourth.txt");
  EXPECT_EQ(WaitExit(fourth, 60), 0) << "the running window no longer takes a project";
  EXPECT_TRUE(WindowTitled("CV7100-EVB", 30)) << "the running window did not open the second project";
  ::kill(first, SIGTERM);
  ::waitpid(first, nullptr, 0);

  // Alone, a start with a project opens it in its own window.
  const pid_t alone = Start(exe, {(dir / "data" / "CV7200-EVB.ppr").string()}, dir, home, dir / "alone.txt");
  EXPECT_TRUE(WindowTitled("CV7200-EVB", 60)) << ReadText(dir / "alone.txt.err");
  ::kill(alone, SIGTERM);
  ::waitpid(alone, nullptr, 0);
}

// Started maximised as stored, then un-maximised with a real double-click on the title bar: the window
// manager restored a window first mapped maximised to what it saw before the map, a 221x25 strip. The
// window comes back at its stored normal size and stays there.
TEST(ProgramStartup, AWindowStartedMaximisedUnmaximisesToItsStoredSize) {
  WindowManager wm;
  if (!wm.running()) GTEST_SKIP() << "no window manager to run";
  TempDir tmp;
  const fs::path dir = tmp.path();
  const fs::path exe = MakeProgramDir(dir, R"({"APP_VERSION": "v1.0", "LANGUAGE": "eng", "WINDOW_LAYOUT": )"
                                           R"({"maximized": true, "x": 60, "y": 40, "width": 1100, "height": 700}})");
  const fs::path home = dir / "home";
  fs::create_directories(home);
  const pid_t pid = Start(exe, {}, dir, home, dir / "out.txt");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WindowTitled("Muxsmith Tool", 60)) << ReadText(dir / "out.txt.err");
  const auto until = [](const std::function<bool()>& done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return done();
  };
  wxSize size;
  ASSERT_TRUE(until([&] { return (size = WindowGeometry("Muxsmith Tool")).x >= 1500; }, 10000))
      << "not maximised: " << size.x << "x" << size.y;
  // The client area's corner is at the screen's top: the title bar is the strip above it.
  ASSERT_EQ(std::system("xdotool mousemove 700 8 click --repeat 2 --delay 100 1"), 0);
  // The window's client area, without the manager's title bar and border.
  const auto normal = [&] {
    size = WindowGeometry("Muxsmith Tool");
    return std::abs(size.x - 1100) <= 10 && std::abs(size.y - 700) <= 40;
  };
  EXPECT_TRUE(until(normal, 5000)) << "un-maximised to " << size.x << "x" << size.y;
  // The manager's own restore may still come after the program's answer: the size must hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(normal()) << "then " << size.x << "x" << size.y;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// The built program, started as a child process on a program directory of the test's own, on the X
// server of the test.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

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

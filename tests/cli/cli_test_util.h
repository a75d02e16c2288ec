// Runs the built muxsmith-cli as a child process and captures its exit status, standard output and
// standard error; temporary folders; the texts the core produces for the same inputs.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ppr/store/file_util.h"

namespace cli_test {

namespace fs = std::filesystem;

// The build's program, or another one named by MUXSMITH_CLI_UNDER_TEST (the Windows build, started through a
// wrapper that runs it under Wine).
inline const fs::path kCli =
    std::getenv("MUXSMITH_CLI_UNDER_TEST") ? fs::path(std::getenv("MUXSMITH_CLI_UNDER_TEST")) : fs::path(MUXSMITH_CLI);
// False when the program under test is another build's, started through a wrapper (the Windows program
// under Wine): it runs with the user's own Wine prefix only, and meets the files of its own system.
inline const bool kOwnProgram = std::getenv("MUXSMITH_CLI_UNDER_TEST") == nullptr;
inline const fs::path kSourceData = fs::path(MUXSMITH_SOURCE_DIR) / "data";
inline const fs::path kFixtures = fs::path(MUXSMITH_FIXTURES) / "cli";

struct Outcome {
  int exit_code = -1;  // -1: killed by a signal or not started
  std::string out;
  std::string err;
};

// A user and group to run the child as.
struct RunAs {
  uid_t uid;
  gid_t gid;
};

struct RunOptions {
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE of the child, with SIGXFSZ ignored
  std::optional<fs::path> stdout_path;    // standard output goes to this file instead of being captured
  std::optional<RunAs> as_user;           // the child drops to this user (the test must run as root)
  std::optional<fs::path> program;        // a copy of muxsmith-cli to run instead of the build's
  std::optional<unsigned> time_limit;     // seconds until the child is killed (a run that hangs fails)
  std::optional<rlim_t> memory_limit;     // RLIMIT_AS of the child (a run that reads without end fails)
};

// True in a build with AddressSanitizer, which reserves more address space than any memory limit allows.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Root writes whatever the permission bits say, so permission behaviour is only seen as an ordinary
// user: "nobody" when the tests run as root, else the user running them (then nothing is dropped).
// Absent when root has no such user.
inline std::optional<RunAs> ordinary_user() {
  if (::geteuid() != 0) return RunAs{::geteuid(), ::getegid()};
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) return std::nullopt;
  return RunAs{pw->pw_uid, pw->pw_gid};
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("muxsmith-cli-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Runs muxsmith-cli with `args` (no shell involved).
inline Outcome run_cli(const std::vector<std::string>& args, const RunOptions& options = {}) {
  TempDir capture;
  const fs::path out_file = options.stdout_path ? *options.stdout_path : capture / "stdout";
  // Standard error goes through a pipe, which a file size limit does not touch; its one line fits the
  // pipe's buffer, so it is read after the child has ended.
  int err_pipe[2];
  if (::pipe(err_pipe) != 0) return {};
  std::vector<std::string> argv_s{(options.program ? *options.program : kCli).string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) ::_exit(126);
    ::dup2(out, 1);
    ::dup2(err_pipe[1], 2);
    ::close(err_pipe[0]);
    if (options.as_user && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(options.as_user->gid) != 0 || ::setuid(options.as_user->uid) != 0))
      ::_exit(125);
    if (options.file_size_limit) {
      std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG instead of killing
      const rlimit lim{*options.file_size_limit, *options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (options.memory_limit) {
      const rlimit lim{*options.memory_limit, *options.memory_limit};
      ::setrlimit(RLIMIT_AS, &lim);
    }
    if (options.time_limit) ::alarm(*options.time_limit);  // the alarm outlives exec and ends the program
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Outcome o;
  ::close(err_pipe[1]);
  if (pid >= 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
    if (!options.stdout_path) o.out = ppr::read_file(out_file);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(err_pipe[0], buf, sizeof buf)) > 0) o.err.append(buf, static_cast<std::size_t>(n));
  }
  ::close(err_pipe[0]);
  return o;
}

// True when `err` is exactly one line (one line feed, at the end).
inline bool one_line(const std::string& err) {
  return !err.empty() && err.back() == '\n' && err.find('\n') == err.size() - 1;
}

// The users that the file tests run the program as: the one running the tests and, when that is root and
// the program is the build's own, "nobody" as well, since root may open and replace what an ordinary
// user may not.
struct TestUser {
  std::string name;
  std::optional<RunAs> as;  // absent: the user running the tests
};
inline std::vector<TestUser> test_users() {
  std::vector<TestUser> users{{::geteuid() == 0 ? "root" : "the user running the tests", std::nullopt}};
  if (::geteuid() == 0 && kOwnProgram)
    if (const passwd* pw = ::getpwnam("nobody")) users.push_back({"nobody", RunAs{pw->pw_uid, pw->pw_gid}});
  return users;
}

// A copy of the program in a folder that every user may enter, once per test program: the build tree may
// sit in a folder private to the user running the tests.
inline const fs::path& reachable_cli() {
  static const TempDir dir;
  static const fs::path program = [] {
    const fs::path p = dir / "muxsmith-cli";
    fs::copy_file(kCli, p);
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(p, fs::perms(0755));
    return p;
  }();
  return program;
}

// Runs the reachable copy of the program as `user`.
inline RunOptions as(const TestUser& user, RunOptions options = {}) {
  options.as_user = user.as;
  options.program = reachable_cli();
  return options;
}

// Hands everything below `dir`, `dir` included, to `user` and makes `dir` private to it.
inline void hand_over(const fs::path& dir, const TestUser& user) {
  if (user.as) {
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (::lchown(e.path().c_str(), user.as->uid, user.as->gid) != 0) ADD_FAILURE() << "cannot hand over " << e.path();
    if (::chown(dir.c_str(), user.as->uid, user.as->gid) != 0) ADD_FAILURE() << "cannot hand over " << dir;
  }
  fs::permissions(dir, fs::perms(0700));
}

}  // namespace cli_test

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ppr/store/file_util.h"
#include "ppr/model/json_types.h"
#include "scratch.h"

using namespace ppr;

namespace {

struct OrdinaryUser {
  uid_t uid;
  gid_t gid;
};

// Root writes whatever the permission bits say, so permission behaviour is only seen as an ordinary
// user: "nobody" when the tests run as root, else the user running them. Absent when root has no such user.
std::optional<OrdinaryUser> ordinary_user() {
  if (::geteuid() != 0) return OrdinaryUser{::geteuid(), ::getegid()};
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) return std::nullopt;
  return OrdinaryUser{pw->pw_uid, pw->pw_gid};
}

// Runs `body` in a child process as `user` and answers what it returned (or why it could not run).
std::string run_as(const OrdinaryUser& user, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string answer;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)) {
      answer = "cannot become the ordinary user";
    } else {
      ::umask(022);
      try {
        answer = body();
      } catch (const std::exception& e) {
        answer = std::string("exception: ") + e.what();
      }
    }
    const char* p = answer.data();
    std::size_t left = answer.size();
    while (left > 0) {
      const ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

void put(const fs::path& p, const std::string& text, fs::perms mode) {
  std::ofstream(p, std::ios::binary) << text;
  fs::permissions(p, mode);
}

unsigned mode_of(const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask); }

// Names below `dir` that look like a left-over temporary file.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().string());
  }
  return out;
}

}  // namespace

// What an atomic replace does to what it replaces, seen by an ordinary user.
TEST(FileWrite, ReplaceKeepsLinksAndModesAndRefusesWhatTheUserMayNotWrite) {
  const std::optional<OrdinaryUser> user = ordinary_user();
  if (!user) GTEST_SKIP() << "no user \"nobody\" to run the permission cases as";

  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> prepare;  // makes the folder's files; answers the path written
    const char* file;                                  // the file looked at afterwards
    const char* link;                                  // a link that must still be a link, or nullptr
    bool written;                                      // the new text arrived in `file`
    unsigned mode;                                     // permission bits of `file` afterwards
    std::vector<std::string> error_mentions;           // empty: the write succeeds
  };
  const std::vector<Case> cases{
      {"symbolic link",
       [](const fs::path& d) {
         put(d / "real.txt", "old", fs::perms(0640));
         fs::create_symlink("real.txt", d / "link.txt");
         return d / "link.txt";
       },
       "real.txt",
       "link.txt",
       true,
       0640,
       {}},
      {"link to a file not made yet",
       [](const fs::path& d) {
         fs::create_symlink("made.txt", d / "ahead.txt");
         return d / "ahead.txt";
       },
       "made.txt",
       "ahead.txt",
       true,
       0644,
       {}},
      {"private file",
       [](const fs::path& d) {
         put(d / "secret.txt", "old", fs::perms(0600));
         return d / "secret.txt";
       },
       "secret.txt",
       nullptr,
       true,
       0600,
       {}},
      {"read-only file",
       [](const fs::path& d) {
         put(d / "ro.txt", "old", fs::perms(0444));
         return d / "ro.txt";
       },
       "ro.txt",
       nullptr,
       false,
       0444,
       {"ro.txt", "read-only"}},
      {"read-only folder",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         put(d / "sub" / "f.txt", "old", fs::perms(0644));
         fs::permissions(d / "sub", fs::perms(0555));
         return d / "sub" / "f.txt";
       },
       "sub/f.txt",
       nullptr,
       false,
       0644,
       {"sub/f.txt", "folder", "not writable"}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch::ScratchDir dir;
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(dir.path().c_str(), user->uid, user->gid), 0);
    }
    const std::string answer = run_as(*user, [&] {
      const fs::path target = c.prepare(dir.path());
      Json seen = Json::object();
      try {
        write_file_atomic(target, "new text", LineEnd::LF);
        seen["error"] = "";
      } catch (const FileError& e) {
        seen["error"] = e.what();
      }
      const bool there = fs::exists(dir / c.file);
      seen["content"] = there ? read_file(dir / c.file) : "<no file>";
      seen["mode"] = there ? mode_of(dir / c.file) : 0u;
      seen["link_kept"] = c.link && fs::is_symlink(dir / c.link);
      seen["leftovers"] = leftovers(dir.path());
      std::error_code ec;
      fs::permissions(dir / "sub", fs::perms(0755), ec);  // lets the scratch folder go
      return seen.dump();
    });
    const Json seen = Json::parse(answer, nullptr, false);
    if (!seen.is_object()) {
      ADD_FAILURE() << answer;
      continue;
    }

    const std::string error = seen["error"];
    if (c.error_mentions.empty()) {
      EXPECT_EQ(error, "");
    } else {
      for (const std::string& part : c.error_mentions) EXPECT_NE(error.find(part), std::string::npos) << error;
      EXPECT_EQ(error.find(".tmp"), std::string::npos) << "names the temporary file: " << error;
    }
    EXPECT_EQ(seen["content"], std::string(c.written ? "new text" : "old"));
    EXPECT_EQ(seen["mode"], c.mode);
    if (c.link) {
      EXPECT_TRUE(seen["link_kept"].get<bool>()) << c.link << " was replaced by a plain file";
    }
    EXPECT_EQ(seen["leftovers"], Json::array());
  }
}

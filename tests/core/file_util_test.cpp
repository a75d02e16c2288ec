#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ppr/store/file_identity.h"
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
    ::alarm(30);  // a body that waits for ever ends here, with no answer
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

// The users a case runs as: the one running the tests and, when that is root, "nobody" as well.
std::vector<std::pair<std::string, OrdinaryUser>> test_users() {
  std::vector<std::pair<std::string, OrdinaryUser>> users;
  if (::geteuid() == 0) users.push_back({"root", OrdinaryUser{0, 0}});
  if (const std::optional<OrdinaryUser> user = ordinary_user())
    users.push_back({::geteuid() == 0 ? "nobody" : "the user running the tests", *user});
  return users;
}

// Hands `dir` and everything below it to `user`.
void hand_over(const fs::path& dir, const OrdinaryUser& user) {
  if (::geteuid() != 0) return;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    EXPECT_EQ(::lchown(e.path().c_str(), user.uid, user.gid), 0) << e.path();
  EXPECT_EQ(::chown(dir.c_str(), user.uid, user.gid), 0) << dir;
}

// What a path names, links not followed.
std::string node_kind(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return "missing";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISCHR(st.st_mode)) return "character device";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISSOCK(st.st_mode)) return "socket";
  return "other";
}

// A Unix socket file at `path` (the socket itself is closed again; the file stays).
bool make_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// What a FIFO's reader, opened without waiting for a writer, has received.
std::string drain(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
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

// A target that exists and is not a regular file is written in place: renaming a file over it would put a
// plain file where a device was (as root, in /dev too) and leave a FIFO's reader without the text. A
// socket cannot be opened: the write fails, naming it, and the socket stays.
TEST(FileWrite, DevicesPipesAndSocketsAreWrittenInPlace) {
  enum Kind { NullNode, DevNull, Fifo, LinkToFifo, Socket };
  struct Case {
    const char* name;
    Kind kind;
  };
  const std::vector<Case> cases{{"a null device in the folder", NullNode},
                                {"/dev/null", DevNull},
                                {"a FIFO with a reader", Fifo},
                                {"a link to a FIFO with a reader", LinkToFifo},
                                {"a socket", Socket}};
  for (const auto& [who, user] : test_users()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", as " + who);
      scratch::ScratchDir dir;
      fs::path target, node;  // what is written to, and what must keep its nature
      int reader = -1;
      switch (c.kind) {
        case NullNode:
          node = target = dir / "null";
          if (::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            std::printf("skipped \"%s\": no device node can be made here\n", c.name);
            continue;
          }
          fs::permissions(target, fs::perms(0666));
          break;
        case DevNull:
          // Root is not let near the system's own /dev/null: a replacing write would break the machine.
          if (user.uid == 0) continue;
          node = target = "/dev/null";
          break;
        case Fifo:
        case LinkToFifo:
          node = target = dir / "fifo";
          ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
          reader = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
          ASSERT_GE(reader, 0);
          if (c.kind == LinkToFifo) {
            target = dir / "to-fifo";
            fs::create_symlink("fifo", target);
          }
          break;
        case Socket:
          node = target = dir / "sock";
          ASSERT_TRUE(make_socket(target));
          break;
      }
      hand_over(dir.path(), user);
      const std::string kind = node_kind(node);
      const std::string answer = run_as(user, [&] {
        try {
          write_file_atomic(target, "text\n", LineEnd::LF);
          return std::string("written");
        } catch (const FileError& e) {
          return std::string(e.what());
        }
      });
      EXPECT_EQ(node_kind(node), kind) << node << " was replaced";
      if (c.kind == Socket) {
        EXPECT_NE(answer.find(target.string()), std::string::npos) << answer;
        EXPECT_NE(answer.find("cannot write"), std::string::npos) << answer;
      } else {
        EXPECT_EQ(answer, "written");
      }
      if (reader >= 0) {
        EXPECT_EQ(drain(reader), "text\n");
        ::close(reader);
      }
      if (c.kind == LinkToFifo) {
        EXPECT_EQ(node_kind(target), "link");
      }
      EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
    }
  }
}

// A save killed between writing its temporary file and the rename leaves ".NAME.<hex>.tmp" behind. The
// next write of the same file removes those older than the program; everything else stays: a newer one
// may belong to a save running now, and other names are not the writer's.
TEST(FileWrite, StaleTemporariesOfTheTargetGoBeforeItsNextWrite) {
  struct Entry {
    const char* name;
    const char* kind;  // "file", "folder" or "link"
    bool old;          // older than this program
    bool removed;
  };
  const std::vector<Entry> entries{
      {".board.ppr.1a2b3c4d.tmp", "file", true, true},   {".board.ppr.0.tmp", "file", true, true},
      {".board.ppr.5e6f.tmp", "file", false, false},     {".other.ppr.1a2b.tmp", "file", true, false},
      {".board.ppr.xyz.tmp", "file", true, false},       {".board.ppr.1A2B.tmp", "file", true, false},
      {".board.ppr.123456789.tmp", "file", true, false}, {".board.ppr..tmp", "file", true, false},
      {"board.ppr.1a2b.tmp", "file", true, false},       {".board.ppr.1a2b.tmp.bak", "file", true, false},
      {".board.ppr.cafe.tmp", "folder", true, false},    {".board.ppr.beef.tmp", "link", true, false},
  };
  // The file is written once by its own name and once through a link: the target's temporary files go.
  for (const char* written : {"board.ppr", "link-to-board.ppr"}) {
    SCOPED_TRACE(written);
    scratch::ScratchDir dir;
    write_file_atomic(dir / "board.ppr", "old", LineEnd::LF);
    fs::create_symlink("board.ppr", dir / "link-to-board.ppr");
    const timespec hour_ago[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    for (const Entry& e : entries) {
      const fs::path p = dir / e.name;
      if (std::string(e.kind) == "file") put(p, "left", fs::perms(0644));
      if (std::string(e.kind) == "folder") fs::create_directory(p);
      if (std::string(e.kind) == "link") fs::create_symlink("board.ppr", p);
      if (e.old) {
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), hour_ago, AT_SYMLINK_NOFOLLOW), 0) << p;
      }
    }
    write_file_atomic(dir / written, "new", LineEnd::LF);
    EXPECT_EQ(read_file(dir / "board.ppr"), "new");
    EXPECT_EQ(node_kind(dir / "link-to-board.ppr"), "link");
    for (const Entry& e : entries) EXPECT_EQ(node_kind(dir / e.name), e.removed ? "missing" : e.kind) << e.name;
  }
}

// After the rename the folder is flushed, so that the new name survives a power cut. The flush never
// turns a write that succeeds into a failure: a folder that the user may write but not read cannot be
// opened for it, and a relative name has no folder part.
TEST(FileWrite, FolderFlushDoesNotFailAWriteThatSucceeds) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare;  // answers the path written, relative to `dir`
    const char* file;                                      // the file that receives the text
  };
  const std::vector<Case> cases{
      {"an ordinary folder", [](const fs::path&) { return fs::path("a.txt"); }, "a.txt"},
      {"a folder the user may write but not read",
       [](const fs::path& d) {
         fs::create_directory(d / "drop");
         fs::permissions(d / "drop", fs::perms(0300));
         return fs::path("drop/b.txt");
       },
       "drop/b.txt"},
      {"a link into another folder",
       [](const fs::path& d) {
         fs::create_directory(d / "other");
         fs::create_symlink("other/c.txt", d / "c.txt");
         return fs::path("c.txt");
       },
       "other/c.txt"},
  };
  for (const auto& [who, user] : test_users()) {
    for (const Case& c : cases) {
      for (const bool relative : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (relative ? ", by a relative name" : "") + ", as " + who);
        scratch::ScratchDir dir;
        const fs::path written = c.prepare(dir.path());
        hand_over(dir.path(), user);
        const std::string answer = run_as(user, [&] {
          if (relative) fs::current_path(dir.path());
          try {
            write_file_atomic(relative ? written : dir.path() / written, "flushed", LineEnd::LF);
            return std::string("written");
          } catch (const FileError& e) {
            return std::string(e.what());
          }
        });
        EXPECT_EQ(answer, "written");
        EXPECT_EQ(read_file(dir / c.file), "flushed");
        std::error_code ec;
        fs::permissions(dir / "drop", fs::perms(0755), ec);  // lets the scratch folder be looked at and go
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
      }
    }
  }
}

// Only a regular file is read, and only up to the limit it is given: a folder, a device, a pipe (which is
// not waited on) and a socket are refused with the path and the reason.
TEST(FileRead, OnlyRegularFilesWithinTheLimit) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare;  // answers the path read
    std::uintmax_t limit;
    std::string answer;  // "read: TEXT" or the part of the refusal after the path
  };
  const auto file = [](const char* name, const char* text) {
    return [name, text](const fs::path& d) {
      put(d / name, text, fs::perms(0644));
      return d / name;
    };
  };
  const auto fifo = [](const fs::path& d) {
    EXPECT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    return d / "fifo";
  };
  const std::vector<Case> cases{
      {"a file at the limit", file("five", "12345"), 5, "read: 12345"},
      {"an empty file", file("empty", ""), 5, "read: "},
      {"a file one byte past the limit", file("six", "123456"), 5, ": it is larger than 5 bytes"},
      {"a folder",
       [](const fs::path& d) {
         fs::create_directory(d / "folder");
         return d / "folder";
       },
       kMaxProjectFileSize, ": it is a folder"},
      {"a FIFO without a writer", fifo, kMaxProjectFileSize, ": it is a pipe (FIFO), not a regular file"},
      {"a link to a FIFO",
       [&fifo](const fs::path& d) {
         fifo(d);
         fs::create_symlink("fifo", d / "to-fifo");
         return d / "to-fifo";
       },
       kMaxProjectFileSize, ": it is a pipe (FIFO), not a regular file"},
      {"/dev/null", [](const fs::path&) { return fs::path("/dev/null"); }, kMaxProjectFileSize,
       ": it is a character device, not a regular file"},
      {"a socket",
       [](const fs::path& d) {
         EXPECT_TRUE(make_socket(d / "sock"));
         return d / "sock";
       },
       kMaxProjectFileSize, ": it is a socket, not a regular file"},
      {"a file larger than a chip description may be",
       [](const fs::path& d) {
         put(d / "big.json", "{", fs::perms(0644));
         fs::resize_file(d / "big.json", kMaxChipFileSize + 1);  // sparse: takes no disk space
         return d / "big.json";
       },
       kMaxChipFileSize, ": it is larger than 256 MB"},
  };
  for (const auto& [who, user] : test_users()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", as " + who);
      scratch::ScratchDir dir;
      const fs::path path = c.prepare(dir.path());
      hand_over(dir.path(), user);
      // Read as a text and into a buffer, which must answer alike.
      const std::string answer = run_as(user, [&] {
        std::string answers[2];
        for (int into_buffer = 0; into_buffer < 2; ++into_buffer) {
          try {
            TextBuffer buffer;
            const std::string text =
                into_buffer ? (read_file(path, c.limit, buffer), std::string(buffer.view())) : read_file(path, c.limit);
            // A text too long to show in a failure is answered by its length.
            answers[into_buffer] = "read: " + (text.size() <= 64 ? text : std::to_string(text.size()) + " bytes");
          } catch (const FileError& e) {
            answers[into_buffer] = e.what();
          }
        }
        return answers[0] == answers[1] ? answers[0] : "read differently: " + answers[0] + " | " + answers[1];
      });
      if (c.answer.rfind("read: ", 0) == 0)
        EXPECT_EQ(answer, c.answer);
      else
        EXPECT_EQ(answer, "cannot read " + path.string() + c.answer);
    }
  }
}

// A file whose size the system gives as 0 is still read to its end (a kernel's text file), into a text
// and into a buffer alike, which grow as the bytes come.
TEST(FileRead, AFileThatSaysItIsEmptyIsReadToItsEnd) {
  const fs::path version = "/proc/version";
  if (!fs::exists(version)) GTEST_SKIP() << "no " << version;
  ASSERT_EQ(fs::file_size(version), 0u);
  TextBuffer buffer;
  read_file(version, kMaxProjectFileSize, buffer);
  const std::string text = read_file(version, kMaxProjectFileSize);
  EXPECT_GT(text.size(), 16u);
  EXPECT_EQ(std::string(buffer.view()), text);
  EXPECT_GE(buffer.capacity(), buffer.size());
}

// A same-size rewrite with the old modification time is still told apart by the bytes, wherever the change
// falls: the first word, a word inside, the short tail, past the first read block; the same bytes again
// are the same identity, and a file that is one zero byte longer is another.
TEST(FileIdentity, SeesEveryChangedByteAtTheSameSizeAndTime) {
  scratch::ScratchDir dir;
  const fs::path file = dir.path() / "board.ppr";
  std::string base(70001, 'x');
  for (std::size_t i = 0; i < base.size(); ++i) base[i] = static_cast<char>('a' + i % 23);
  const auto identity_of = [&](const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    fs::last_write_time(file, fs::file_time_type::clock::time_point{} + std::chrono::hours(24 * 365 * 50));
    const std::optional<ppr::FileIdentity> id = ppr::file_identity(file);
    EXPECT_TRUE(id.has_value());
    return id.value_or(ppr::FileIdentity{});
  };
  const ppr::FileIdentity original = identity_of(base);
  EXPECT_EQ(original.size, base.size());
  EXPECT_EQ(identity_of(base), original);
  for (const std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{4100}, std::size_t{65535},
                               std::size_t{65536}, std::size_t{69999}, base.size() - 1}) {
    std::string changed = base;
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_NE(identity_of(changed), original) << "byte " << at;
  }
  EXPECT_NE(identity_of(base + std::string(1, '\0')), original);
  EXPECT_EQ(ppr::file_identity(dir.path() / "gone.ppr"), std::nullopt);
}

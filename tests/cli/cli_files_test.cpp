// What muxsmith-cli does with the files it is given: an output that is one of its inputs is refused, a
// device or a pipe as the output is written in place, and an input that is not a regular file, is too
// large or nests too deep is refused at once. Every case runs as the user running the tests and, when
// that is root, as "nobody", in a folder private to the user.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_util.h"
#include "ppr/model/text_util.h"

namespace {

using namespace cli_test;

const fs::path kData = kFixtures / "data";
const fs::path kProject = kFixtures / "tcli.ppr";
const fs::path kOther = kFixtures / "tcli_other.ppr";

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

ino_t inode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Everything below `dir`: relative path -> kind, and the bytes of a file or the text of a link.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string kind = node_kind(e.path());
    std::string& entry = out[fs::relative(e.path(), dir).string()];
    entry = kind;
    if (kind == "file") entry += ": " + ppr::read_file(e.path());
    if (kind == "link") entry += ": " + fs::read_symlink(e.path()).string();
  }
  return out;
}

// Names below `dir` that look like a temporary file of a write.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().string());
  return out;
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

// The read end of a FIFO, opened without waiting for a writer; drain() answers what has arrived.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& fifo) : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~FifoReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  bool open() const { return fd_ >= 0; }
  std::string drain() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fd_;
};

// A private folder of one user with the fixture chip's data folder (its description and a board
// template) and two projects of the chip, p.ppr and q.ppr.
struct Workspace {
  TempDir dir;
  fs::path data = dir / "data";
  fs::path p = dir / "p.ppr";
  fs::path q = dir / "q.ppr";
  Workspace() {
    fs::copy(kData, data, fs::copy_options::recursive);
    fs::copy_file(kProject, p);
    fs::copy_file(kOther, q);
    fs::copy_file(kProject, data / "board.ppr");
  }
};

std::vector<std::string> with_data(const fs::path& data, std::vector<std::string> args) {
  args.insert(args.begin(), {"--data", data.string()});
  return args;
}

// The text a command writes to standard output, for the files of the data folder `data`.
std::string text_of(const fs::path& data, const std::vector<std::string>& args) {
  const Outcome o = run_cli(with_data(data, args));
  EXPECT_LE(o.exit_code, 1) << o.err;
  EXPECT_NE(o.out, "");
  return o.out;
}

void expect_refusal(const Outcome& o, const std::vector<std::string>& mentions) {
  EXPECT_EQ(o.exit_code, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(one_line(o.err)) << o.err;
  for (const std::string& m : mentions)
    EXPECT_NE(o.err.find(m), std::string::npos) << "no \"" << m << "\" in " << o.err;
}

// -o naming a file that the command reads would replace the command's own input with its output. The
// files are compared, not their names, and nothing in the folder changes.
TEST(CliFiles, OutputThatIsAnInputIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> command;  // subcommand and projects ("p", "q" stand for the workspace's)
    std::function<fs::path(const Workspace&)> output;
    std::function<fs::path(const Workspace&)> input;  // the input it is; nullptr: no input, written
  };
  const auto file = [](const char* name) { return [name](const Workspace& w) { return w.dir / name; }; };
  const auto link_to = [](const char* link, const char* target) {
    return [link, target](const Workspace& w) {
      fs::create_symlink(target, w.dir / link);
      return w.dir / link;
    };
  };
  const auto hard_link_to = [](const char* link, const char* target) {
    return [link, target](const Workspace& w) {
      fs::create_hard_link(w.dir / target, w.dir / link);
      return w.dir / link;
    };
  };
  const auto p = [](const Workspace& w) { return w.p; };
  const auto q = [](const Workspace& w) { return w.q; };
  const auto chip = [](const Workspace& w) { return w.data / "TCLI.json"; };
  const std::vector<Case> cases{
      {"the project", {"export-pin", "p"}, file("p.ppr"), p},
      {"the project through a symbolic link", {"export-power", "p"}, link_to("link.dtsi", "p.ppr"), p},
      {"the project through ..",
       {"validate", "p"},
       [](const Workspace& w) {
         fs::create_directory(w.dir / "sub");
         return w.dir / "sub" / ".." / "p.ppr";
       },
       p},
      {"the project through a hard link", {"package", "p"}, hard_link_to("hard.svg", "p.ppr"), p},
      {"the other project of a check", {"check-iomux", "p", "q"}, file("q.ppr"), q},
      {"the current project of a check through a link", {"check-power", "p", "q"}, link_to("r.diff", "p.ppr"), p},
      {"the chip description", {"export-power", "p"}, file("data/TCLI.json"), chip},
      {"the chip description through a link", {"validate", "p"}, link_to("chip.txt", "data/TCLI.json"), chip},
      {"the chip description through a hard link",
       {"check-power", "p", "q"},
       hard_link_to("c.diff", "data/TCLI.json"),
       chip},
      {"a board template of the data folder",
       {"export-pin", "p"},
       file("data/board.ppr"),
       [](const Workspace& w) { return w.data / "board.ppr"; }},
      {"a new file beside the inputs", {"export-pin", "p"}, file("new.dtsi"), nullptr},
      {"a file of the data folder that is no data file",
       {"export-power", "p"},
       [](const Workspace& w) {
         ppr::write_file_atomic(w.data / "notes.txt", "old", ppr::LineEnd::LF);
         return w.data / "notes.txt";
       },
       nullptr},
  };
  for (const TestUser& user : test_users()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", as " + user.name);
      Workspace w;
      const fs::path out = c.output(w);
      hand_over(w.dir.path(), user);
      std::vector<std::string> args{c.command[0]};
      for (std::size_t i = 1; i < c.command.size(); ++i) args.push_back((c.command[i] == "p" ? w.p : w.q).string());
      const std::string expected = c.input ? "" : text_of(w.data, args);
      args.insert(args.end(), {"-o", out.string()});
      const auto before = snapshot(w.dir.path());
      const Outcome o = run_cli(with_data(w.data, args), as(user));
      if (c.input) {
        // A Windows program joins a data folder and its file's name with its own separator.
        const fs::path input = c.input(w);
        expect_refusal(o, {out.string(), kOwnProgram ? input.string() : input.filename().string(), "same file"});
        EXPECT_EQ(snapshot(w.dir.path()), before) << "a file of the folder changed";
      } else {
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(node_kind(out), "file");
        EXPECT_EQ(ppr::read_file(out), expected);
      }
      EXPECT_EQ(leftovers(w.dir.path()), std::vector<std::string>{});
    }
  }
}

// An output that exists and is not a regular file is written in place: a device stays a device, a FIFO's
// reader gets the text, /dev/stdout reaches whatever standard output is. A socket cannot be opened, and
// is reported, not replaced.
TEST(CliFiles, DevicesAndPipesAreWrittenInPlace) {
  if (!kOwnProgram) GTEST_SKIP() << "devices, FIFOs and sockets of this system are not those of the program under test";
  enum Kind { NullNode, DevNull, Fifo, LinkToFifo, StdoutPipe, StdoutFile, Socket };
  struct Case {
    const char* name;
    Kind kind;
    const char* command;  // a device-tree export or a comparison, whose result files are written apart
  };
  const std::vector<Case> cases{
      {"a null device in the folder", NullNode, "export-power"},
      {"/dev/null", DevNull, "check-power"},
      {"a FIFO with a reader", Fifo, "check-power"},
      {"a link to a FIFO with a reader", LinkToFifo, "export-power"},
      {"/dev/stdout on a pipe", StdoutPipe, "export-power"},
      {"/dev/stdout on a file", StdoutFile, "check-power"},
      {"a socket", Socket, "export-power"},
  };
  for (const TestUser& user : test_users()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", as " + user.name);
      const bool check = std::string(c.command) == "check-power";
      Workspace w;
      std::vector<std::string> args{c.command, w.p.string()};
      if (check) args.push_back(w.q.string());
      const std::string expected = text_of(w.data, args);
      fs::path out, node;  // the -o path and what must keep its nature
      RunOptions options;
      options.time_limit = 20;  // a write that waits for nothing ends the run
      std::optional<FifoReader> reader;
      switch (c.kind) {
        case NullNode:
          node = out = w.dir / "null";
          if (::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            std::printf("skipped \"%s\": no device node can be made here\n", c.name);
            continue;
          }
          fs::permissions(out, fs::perms(0666));
          break;
        case DevNull:
          // Root is not let near the system's own /dev/null: a replacing write would break the machine.
          if (!user.as && ::geteuid() == 0) continue;
          node = out = "/dev/null";
          break;
        case Fifo:
        case LinkToFifo:
        case StdoutPipe:
          node = w.dir / "fifo";
          ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
          reader.emplace(node);
          ASSERT_TRUE(reader->open());
          out = node;
          if (c.kind == LinkToFifo) {
            out = w.dir / "to-fifo";
            fs::create_symlink("fifo", out);
          }
          if (c.kind == StdoutPipe) {
            options.stdout_path = node;
            out = "/dev/stdout";
          }
          break;
        case StdoutFile:
          node = w.dir / "stdout.txt";
          ppr::write_file_atomic(node, "", ppr::LineEnd::LF);
          options.stdout_path = node;
          out = "/dev/stdout";
          break;
        case Socket:
          node = out = w.dir / "sock";
          ASSERT_TRUE(make_socket(out));
          break;
      }
      hand_over(w.dir.path(), user);
      const std::string kind_before = node_kind(node);
      const ino_t inode_before = inode_of(node);
      args.insert(args.end(), {"-o", out.string()});
      const Outcome o = run_cli(with_data(w.data, args), as(user, options));

      EXPECT_EQ(node_kind(node), kind_before) << node << " was replaced";
      EXPECT_EQ(inode_of(node), inode_before) << node << " was replaced";
      if (c.kind == Socket) {
        expect_refusal(o, {out.string(), "cannot write"});
      } else {
        EXPECT_EQ(o.exit_code, check ? 1 : 0) << o.err;  // the fixture projects differ
        EXPECT_EQ(o.err, "");
      }
      if (reader) {
        EXPECT_EQ(reader->drain(), expected);
      }
      if (c.kind == StdoutFile) {
        EXPECT_EQ(ppr::read_file(node), expected);
      }
      if (c.kind == LinkToFifo) {
        EXPECT_EQ(node_kind(out), "link");
      }
      EXPECT_EQ(leftovers(w.dir.path()), std::vector<std::string>{});
    }
  }
}

// A project that is not a regular file, or is larger than any project, is refused at once with its name
// and the reason, whichever place of the command line it takes: nothing waits for a writer of a FIFO or
// reads a device without end.
TEST(CliFiles, ProjectThatIsNoRegularFileIsRefused) {
  struct Case {
    const char* name;
    std::function<fs::path(const Workspace&)> make;  // answers the path given as the project
    const char* says;
  };
  // Devices, FIFOs and sockets of this system are not what a program of another one (Windows under Wine)
  // meets: with such a program only the folder and the large file are tried.
  const auto ours = [](const std::string& name) { return name == "a folder" || name == "a file larger than 64 MB"; };
  const std::vector<Case> cases{
      {"a folder",
       [](const Workspace& w) {
         fs::create_directory(w.dir / "folder.ppr");
         return w.dir / "folder.ppr";
       },
       "is a folder"},
      {"a FIFO without a writer",
       [](const Workspace& w) {
         EXPECT_EQ(::mkfifo((w.dir / "fifo.ppr").c_str(), 0600), 0);
         return w.dir / "fifo.ppr";
       },
       "is a pipe"},
      {"a socket",
       [](const Workspace& w) {
         EXPECT_TRUE(make_socket(w.dir / "sock.ppr"));
         return w.dir / "sock.ppr";
       },
       "is a socket"},
      {"/dev/null", [](const Workspace&) { return fs::path("/dev/null"); }, "is a character device"},
      {"/dev/zero", [](const Workspace&) { return fs::path("/dev/zero"); }, "is a character device"},
      {"/dev/urandom", [](const Workspace&) { return fs::path("/dev/urandom"); }, "is a character device"},
      {"a file larger than 64 MB",
       [](const Workspace& w) {
         ppr::write_file_atomic(w.dir / "big.ppr", "{", ppr::LineEnd::LF);
         fs::resize_file(w.dir / "big.ppr", (std::uintmax_t{64} << 20) + 1);  // sparse: takes no disk space
         return w.dir / "big.ppr";
       },
       "larger than 64 MB"},
  };
  for (const TestUser& user : test_users()) {
    for (const Case& c : cases) {
      const bool endless = std::string(c.name) == "/dev/zero" || std::string(c.name) == "/dev/urandom";
      // A memory limit keeps a reader that does not stop from taking the machine's memory; a sanitizer
      // build cannot run under one, and is left these two cases.
      if ((endless && kSanitized) || (!kOwnProgram && !ours(c.name))) continue;
      Workspace w;
      const fs::path project = c.make(w);
      hand_over(w.dir.path(), user);
      RunOptions options;
      options.time_limit = 20;
      // Neither can Wine, which reserves its whole address space at start: another build's program runs
      // only the cases that end by themselves.
      if (!kSanitized && kOwnProgram) options.memory_limit = rlim_t{1} << 30;
      for (const bool as_other : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (as_other ? " as the other project of a check" : " as the project") +
                     ", as " + user.name);
        const std::vector<std::string> args =
            as_other ? std::vector<std::string>{"check-iomux", w.p.string(), project.string()}
                     : std::vector<std::string>{"export-power", project.string()};
        expect_refusal(run_cli(with_data(w.data, args), as(user, options)), {project.string(), c.says});
      }
    }
  }
}

// Arrays and objects nested deeper than 256 levels are refused while the file is parsed: a project or a
// chip description nested 80,000 levels deep (160 KB) once overflowed the stack. 256 levels are read.
TEST(CliFiles, DeepNestingIsRefused) {
  const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // A project of the fixture chip with one more member, nested `levels` deep in all (the object included).
  const auto project = [&nested](int levels) {
    return R"({"name": "deep", "chip": "TCLI", "io_route": {}, "io_power_domain": {}, "layout": )" +
           nested(levels - 1) + "}";
  };
  // A route row nested `levels` deep in all: the row is copied into the project's map, and that copy
  // recursed once per level.
  const auto deep_row = [&nested](int levels) {
    return R"({"name": "deep", "chip": "TCLI", "io_route": {"PWM0": )" + nested(levels - 2) +
           R"(}, "io_power_domain": {}})";
  };
  struct Case {
    const char* name;
    std::string project;  // the project's text; empty: the fixture project
    std::string chip;     // the only chip description's text; empty: the fixture's
    bool as_other;        // the text is the other project of a check
    int exit_code;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases{
      {"a project nested 256 levels", project(256), "", false, 0, {}},
      {"a project nested 257 levels", project(257), "", false, 2, {"invalid project file", "deeper than 256"}},
      {"a project nested 80,000 levels", project(80000), "", false, 2, {"invalid project file", "deeper than 256"}},
      {"a route row nested 80,000 levels", deep_row(80000), "", false, 2, {"invalid project file", "deeper than 256"}},
      {"the other project of a check, its route row nested 80,000 levels",
       deep_row(80000),
       "",
       true,
       2,
       {"deeper than 256"}},
      {"the chip description, nested 80,000 levels",
       "",
       R"({"chip": "TCLI", "pin": {}, "ip": {}, "layout": )" + nested(80000) + "}",
       false,
       2,
       {"unknown chip \"TCLI\""}},
  };
  for (const TestUser& user : test_users()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", as " + user.name);
      Workspace w;
      const fs::path deep = w.dir / "deep.ppr";
      if (!c.project.empty()) ppr::write_file_atomic(deep, c.project, ppr::LineEnd::LF);
      if (!c.chip.empty()) ppr::write_file_atomic(w.data / "TCLI.json", c.chip, ppr::LineEnd::LF);
      hand_over(w.dir.path(), user);
      const fs::path given = c.project.empty() ? w.p : deep;
      const std::vector<std::string> args = c.as_other
                                                ? std::vector<std::string>{"check-iomux", w.p.string(), given.string()}
                                                : std::vector<std::string>{"export-power", given.string()};
      const Outcome o = run_cli(with_data(w.data, args), as(user));
      if (c.exit_code == 0) {
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.out, "&pmu_io_domains {\n\tstatus = \"okay\";\n};");
      } else {
        std::vector<std::string> says = c.says;
        says.push_back(given.string());
        expect_refusal(o, says);
      }
    }
  }
}

// After the rename that replaces the output, the folder is opened and flushed, so that the new name is on
// the disk before the program says it is done. Seen in the system calls that strace records.
TEST(CliFiles, OutputFolderIsFlushedAfterTheRename) {
  // Windows has no folder to flush: its rename is written through.
  if (!kOwnProgram) GTEST_SKIP() << "the program under test is not this system's";
  fs::path strace;
  for (const char* p : {"/usr/bin/strace", "/bin/strace"})
    if (fs::exists(p)) strace = p;
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  const fs::path out = dir / "out.dtsi", log = dir / "trace";
  RunOptions options;
  options.program = strace;
  const Outcome o =
      run_cli({"-f", "-qq", "-o", log.string(), "-e", "trace=open,openat,fsync,close,rename,renameat,renameat2",
               kCli.string(), "--data", kData.string(), "export-power", kProject.string(), "-o", out.string()},
              options);
  if (o.exit_code != 0 && o.err.find("ptrace") != std::string::npos) GTEST_SKIP() << "cannot trace here: " << o.err;
  ASSERT_EQ(o.exit_code, 0) << o.err;
  ASSERT_EQ(ppr::read_file(out), text_of(kData, {"export-power", kProject.string()}));

  // "PID name(arguments) = result" per line, runs of blanks made one.
  std::vector<std::string> lines;
  for (const std::string& line : ppr::split(ppr::read_file(log), '\n')) {
    std::string tidy;
    for (char ch : line)
      if (ch != ' ' || tidy.empty() || tidy.back() != ' ') tidy += ch;
    if (!tidy.empty()) lines.push_back(tidy);
  }
  const std::string quoted_out = "\"" + out.string() + "\"", quoted_dir = "\"" + dir.path().string() + "\"";
  std::size_t renamed = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(" rename") != std::string::npos && lines[i].find(quoted_out + ") = 0") != std::string::npos)
      renamed = i;
  ASSERT_LT(renamed, lines.size()) << "no rename onto " << out << " in:\n" << ppr::read_file(log);
  bool flushed = false;
  for (std::size_t i = renamed + 1; i < lines.size() && !flushed; ++i) {
    const std::string& open = lines[i];
    const std::size_t result = open.rfind(" = ");
    if (open.find(" open") == std::string::npos || open.find(quoted_dir) == std::string::npos ||
        open.find("O_DIRECTORY") == std::string::npos || result == std::string::npos)
      continue;
    const std::string fd = open.substr(result + 3);
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      if (lines[j].find(" fsync(" + fd + ") = 0") != std::string::npos) flushed = true;
      if (flushed || lines[j].find(" close(" + fd + ")") != std::string::npos) break;
    }
  }
  EXPECT_TRUE(flushed) << "the folder was not flushed after the rename:\n" << ppr::read_file(log);
}

}  // namespace

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ppr/store/data_library.h"
#include "ppr/store/file_util.h"
#include "ppr/store/platform.h"
#include "scratch.h"

using namespace ppr;
namespace pf = ppr::platform;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

pf::EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end() || it->second.empty()) return std::nullopt;
    return it->second;
  };
}

}  // namespace

// Text files take the platform's line end where the format asks for it and a bare LF where it does not,
// whatever line ends the text came with; paths with characters outside ASCII are written and read back.
TEST(PlatformFiles, LineEndsAndNonAsciiPaths) {
  scratch::ScratchDir dir;
  const fs::path folder = dir.path() / pf::path_from_utf8("引脚 Ä");
  fs::create_directories(folder);
  const std::string crlf_or_lf = kWindows ? "\r\n" : "\n";
  struct Case {
    const char* file;
    LineEnd end;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"配置.json", LineEnd::Platform, "{" + crlf_or_lf + "    \"a\": 1" + crlf_or_lf + "}"},
      {"result.diff", LineEnd::Platform, "x" + crlf_or_lf + crlf_or_lf + "y" + crlf_or_lf},
      {"板.dtsi", LineEnd::LF, "x\n\ny\n"},
  };
  const std::map<std::string, std::string> input = {
      {"配置.json", "{\n    \"a\": 1\n}"}, {"result.diff", "x\n\ny\n"}, {"板.dtsi", "x\n\ny\n"}};
  for (const Case& c : cases) {
    const fs::path target = folder / pf::path_from_utf8(c.file);
    write_file_atomic(target, input.at(c.file), c.end);
    EXPECT_EQ(read_file(target), c.expected) << c.file;
    // Replacing an existing file works as well as creating one, and leaves no temporary file behind.
    write_file_atomic(target, input.at(c.file), c.end);
    EXPECT_EQ(read_file(target), c.expected) << c.file;
  }
  EXPECT_EQ(list_files(folder, ".json").size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
  // The names read back as the UTF-8 text they were made from.
  EXPECT_EQ(shown_path(list_files(folder, ".json").at(0).filename()), "配置.json");
  EXPECT_EQ(pf::path_to_utf8(pf::path_from_utf8("板/引脚.ppr")), "板/引脚.ppr");
  EXPECT_EQ(pf::path_to_utf8(pf::path_from_utf8("板/引脚.ppr").filename()), "引脚.ppr");
}

TEST(PlatformFiles, ExecutableIsTheRunningTestProgram) {
  const fs::path exe = pf::executable_path();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(fs::is_regular_file(exe));
  EXPECT_EQ(exe.stem().string(), "core_tests");
  EXPECT_EQ(executable_dir(), exe.parent_path());
}

// Where settings, log, temporary files, icons and chip data are for a portable copy and for an installed
// program, with the user's folders given or left to their defaults.
TEST(RunFolders, PortableCopyAndInstalledProgram) {
  scratch::ScratchDir dir;
  const fs::path portable = dir / "portable";
  put(portable / "data" / "CV1.json", "{}");
  const fs::path prefix = dir / "usr";
  fs::create_directories(prefix / "bin");
  put(prefix / "share" / "muxsmith" / "data" / "CV1.json", "{}");
  put(prefix / "share" / "muxsmith" / "config.json", "{}");
  const fs::path home = dir / "home";
  const fs::path shipped = prefix / "share" / "muxsmith";

  struct Case {
    const char* name;
    fs::path program_dir;
    std::map<std::string, std::string> env;
    bool portable;
    fs::path config, log_parent, tmp, icon;
    std::vector<fs::path> data;
  };
  // A writable folder without data/ and without a share/muxsmith beside it is a portable copy too.
  const fs::path bare = dir / "bare";
  fs::create_directories(bare);
  std::vector<Case> cases = {
      {"portable copy",
       portable,
       {{"HOME", home.string()}},
       true,
       portable / "config.json",
       portable,
       portable / "Temp",
       portable / "icon",
       {portable / "data"}},
      {"bare program folder",
       bare,
       {{"HOME", home.string()}},
       true,
       bare / "config.json",
       bare,
       bare / "Temp",
       bare / "icon",
       {bare / "data"}},
  };
  if (kWindows) {
    const fs::path local = dir / "local";
    cases.push_back({"installed",
                     prefix / "bin",
                     {{"LOCALAPPDATA", local.string()}},
                     false,
                     local / "muxsmith" / "config.json",
                     local / "muxsmith",
                     local / "muxsmith" / "Temp",
                     shipped / "icon",
                     {local / "muxsmith" / "data", shipped / "data"}});
  } else {
    const fs::path xdg = dir / "xdg";
    cases.push_back({"installed, XDG folders given",
                     prefix / "bin",
                     {{"HOME", home.string()},
                      {"XDG_CONFIG_HOME", (xdg / "c").string()},
                      {"XDG_STATE_HOME", (xdg / "s").string()},
                      {"XDG_CACHE_HOME", (xdg / "k").string()},
                      {"XDG_DATA_HOME", (xdg / "d").string()}},
                     false,
                     xdg / "c" / "muxsmith" / "config.json",
                     xdg / "s" / "muxsmith",
                     xdg / "k" / "muxsmith" / "Temp",
                     shipped / "icon",
                     {xdg / "d" / "muxsmith" / "data", shipped / "data"}});
    // An empty or relative variable is not a base folder: the default under HOME stands.
    cases.push_back({"installed, XDG folders left to their defaults",
                     prefix / "bin",
                     {{"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", "rel/state"}},
                     false,
                     home / ".config" / "muxsmith" / "config.json",
                     home / ".local" / "state" / "muxsmith",
                     home / ".cache" / "muxsmith" / "Temp",
                     shipped / "icon",
                     {home / ".local" / "share" / "muxsmith" / "data", shipped / "data"}});
  }
  for (const Case& c : cases) {
    const pf::RunFolders f = pf::run_folders(c.program_dir, env_of(c.env));
    EXPECT_EQ(f.portable, c.portable) << c.name;
    EXPECT_EQ(f.config_file, c.config) << c.name;
    EXPECT_EQ(f.log_parent, c.log_parent) << c.name;
    EXPECT_EQ(f.tmp_dir, c.tmp) << c.name;
    EXPECT_EQ(f.icon_dir, c.icon) << c.name;
    EXPECT_EQ(f.data_dirs, c.data) << c.name;
    EXPECT_EQ(f.shipped_config, c.portable ? fs::path() : shipped / "config.json") << c.name;
  }
  // Deciding creates nothing, in the program folder or the user's.
  EXPECT_FALSE(fs::exists(portable / "Temp"));
  EXPECT_FALSE(fs::exists(home));
}

// The first run of an installed program starts from the shipped settings, and a later run keeps the
// user's own; the user's data folder wins over the shipped one for the same chip, and its templates are
// found first.
TEST(RunFolders, InstalledProgramSeedsSettingsAndPrefersTheUsersData) {
  scratch::ScratchDir dir;
  const fs::path prefix = dir / "usr";
  const fs::path shipped = prefix / "share" / "muxsmith";
  fs::create_directories(prefix / "bin");
  put(shipped / "config.json", R"({"APP_VERSION": "v9"})");
  put(shipped / "data" / "a.json", R"({"chip": "CV1", "from": "shipped"})");
  put(shipped / "data" / "b.json", R"({"chip": "CV2", "from": "shipped"})");
  put(shipped / "data" / "t.ppr", R"({"chip": "CV1", "name": "board"})");
  const fs::path home = dir / "home";
  const pf::EnvLookup env = env_of({{"HOME", home.string()}, {"LOCALAPPDATA", (home / "local").string()}});
  const pf::RunFolders f = pf::run_folders(prefix / "bin", env);
  ASSERT_FALSE(f.portable);
  put(f.data_dirs.at(0) / "z.json", R"({"chip": "CV1", "from": "user"})");
  put(f.data_dirs.at(0) / "u.ppr", R"({"chip": "CV1", "name": "board"})");

  pf::prepare_run_folders(f);
  EXPECT_EQ(read_file(f.config_file), R"({"APP_VERSION": "v9"})");
  EXPECT_TRUE(fs::is_directory(f.log_parent));
  put(f.config_file, R"({"APP_VERSION": "mine"})");
  pf::prepare_run_folders(f);
  EXPECT_EQ(read_file(f.config_file), R"({"APP_VERSION": "mine"})");

  const DataLibrary lib = scan_data_library(f.data_dirs);
  ASSERT_EQ(lib.chip_files.size(), 2u);
  ASSERT_TRUE(lib.chip_files.find("CV1") && lib.chip_files.find("CV2") && lib.boards.find("CV1"));
  EXPECT_EQ(read_chip_description(*lib.chip_files.find("CV1"))->json().at("from"), "user");
  EXPECT_EQ(read_chip_description(*lib.chip_files.find("CV2"))->json().at("from"), "shipped");
  EXPECT_EQ(*lib.chip_files.find("CV1"), f.data_dirs.at(0) / "z.json");
  EXPECT_EQ(*lib.boards.find("CV1"), (std::vector<std::string>{"board", "board"}));
  EXPECT_EQ(find_template(f.data_dirs, "CV1", "board"), f.data_dirs.at(0) / "u.ppr");
  const auto chip = find_chip_description(f.data_dirs, "CV2");
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->path, shipped / "data" / "b.json");
}

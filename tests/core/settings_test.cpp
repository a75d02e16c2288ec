/*
 * Checks how settings are read from JSON text, changed, and written back. Parsing gives a Settings
 * whose typed members hold the version, language, log flag and recent files, while its map keeps
 * the JSON object with its keys in order. A RecentMgr takes over the recent files,
 * put_recent_files stores its list back into the map, and settings_text or write_settings turns
 * that map into text. The first tests work in memory; those from the disk round trip on each make
 * their own ScratchDir, so they share no files and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ppr/store/file_util.h"
#include "ppr/store/recent_mgr.h"
#include "ppr/store/settings.h"
#include "scratch.h"

using namespace ppr;

namespace {

// Flattens the recent list into pairs in iteration order, so one comparison checks names, paths
// and order together.
std::vector<std::pair<std::string, std::string>> recent_of(const Settings& s) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, path] : s.recent) out.emplace_back(name, path);
  return out;
}

}  // namespace

TEST(Settings, LogTruthiness) {
  // The values are raw JSON spliced into the text, so "0" in quotes is a non-empty string and
  // counts as true, while the numbers 0 and 0.0 are false. Containers go by whether they hold
  // anything: [0] is true although its one element is zero.
  const std::pair<const char*, bool> cases[] = {
      {"true", true}, {"false", false}, {"1", true},     {"0", false},        {"-3", true},
      {"0.0", false}, {"0.5", true},    {"\"\"", false}, {"\"0\"", true},     {"\"x\"", true},
      {"[]", false},  {"[0]", true},    {"{}", false},   {"{\"a\":0}", true}, {"null", false},
  };
  for (const auto& [value, expected] : cases) {
    // LOG is read here without a version or a language, so it is not subject to the early stop
    // that the recent files are.
    const Settings s = parse_settings(std::string("{\"LOG\": ") + value + "}");
    EXPECT_EQ(s.log_to_file, expected) << value;
  }
  EXPECT_FALSE(parse_settings("{\"APP_VERSION\": \"v1.0\"}").log_to_file);  // absent
}

TEST(Settings, OnlyExactlyCnSelectsChinese) {
  const std::pair<const char*, bool> cases[] = {{"cn", true},  {"CN", false}, {"Cn", false}, {"eng", false},
                                                {"zh", false}, {"", false},   {" cn", false}};
  for (const auto& [lang, chinese] : cases) {
    const Settings s = parse_settings(std::string("{\"APP_VERSION\": \"v2\", \"LANGUAGE\": \"") + lang + "\"}");
    // The language is kept exactly as written, even when it is empty or unknown; only the test for
    // Chinese is strict about case and spaces.
    EXPECT_EQ(s.language, lang);
    EXPECT_EQ(s.chinese(), chinese) << lang;
  }
}

TEST(Settings, ReadingStopsAtTheFirstMissingOfVersionAndLanguage) {
  struct Case {
    const char* text;
    const char* version;
    const char* language;
    std::size_t recent;
  };
  const char* recent = R"("RECENT_FILES": {"p1": "/a.ppr", "p2": "/b.ppr"})";
  const std::string both = std::string(R"({"APP_VERSION": "v3", "LANGUAGE": "cn", )") + recent + "}";
  const std::string no_version = std::string(R"({"LANGUAGE": "cn", )") + recent + "}";
  // The version is read before the language, so "v3" survives here, but the language falls back to
  // "eng" and the two recent files are not taken.
  const std::string no_language = std::string(R"({"APP_VERSION": "v3", )") + recent + "}";
  // A version of the wrong type counts as missing: the result is the same as for no_version,
  // although "cn" and both files are in the text.
  const std::string version_not_text = std::string(R"({"APP_VERSION": 3, "LANGUAGE": "cn", )") + recent + "}";
  // The cases point into the strings above through c_str(), so those strings must stay alive and
  // unchanged until the loop ends.
  const Case cases[] = {
      {both.c_str(), "v3", "cn", 2},
      {no_version.c_str(), "v1.0", "eng", 0},
      {no_language.c_str(), "v3", "eng", 0},
      {version_not_text.c_str(), "v1.0", "eng", 0},
      {R"({"APP_VERSION": "v3", "LANGUAGE": "cn", "RECENT_FILES": ["x"]})", "v3", "cn", 0},
      {"{}", "v1.0", "eng", 0},
      {"[1, 2]", "v1.0", "eng", 0},
      {"{not json", "v1.0", "eng", 0},
      {"", "v1.0", "eng", 0},
  };
  for (const auto& c : cases) {
    const Settings s = parse_settings(c.text);
    EXPECT_EQ(s.app_version, c.version) << c.text;
    EXPECT_EQ(s.language, c.language) << c.text;
    EXPECT_EQ(s.recent.size(), c.recent) << c.text;
  }
  EXPECT_TRUE(parse_settings("[1, 2]").map.empty());
  // An array is valid JSON but cannot hold named keys, so the map has to be an empty object for
  // put_recent_files to add to.
  EXPECT_TRUE(parse_settings("[1, 2]").map.is_object());
}

TEST(Settings, RecentFilesKeepFileOrderAndSkipNonTextPaths) {
  const Settings s = parse_settings(
      R"({"APP_VERSION": "v1.0", "LANGUAGE": "eng", "RECENT_FILES": {"z": "/z.ppr", "bad": 5, "a": "", "m": "/m"}})");
  // Only "bad" is dropped, because 5 is not text. An empty path is still text and stays, and z, a,
  // m shows that the names are not sorted.
  EXPECT_EQ(recent_of(s), (std::vector<std::pair<std::string, std::string>>{{"z", "/z.ppr"}, {"a", ""}, {"m", "/m"}}));

  // Loaded into the main window's list, seven members keep the first four and the seventh.
  const Settings seven = parse_settings(
      R"({"APP_VERSION": "v1.0", "LANGUAGE": "eng", "RECENT_FILES":
          {"a": "1", "b": "2", "c": "3", "d": "4", "e": "5", "f": "6", "g": "7"}})");
  RecentMgr m(150, 5);
  // The entries go in one after another, and of e, f and g, which compete for the fifth place, the
  // last one added ends up holding it.
  m.extend(seven.recent);
  std::string names;
  for (const auto& e : m) names += e.name;
  EXPECT_EQ(names, "abcdg");
}

TEST(Settings, WrittenTextKeepsOtherKeysInPlace) {
  Settings s = parse_settings(
      "{\"FONT\": {\"size\": 9}, \"APP_VERSION\": \"v1.0\", \"RECENT_FILES\": {\"old\": \"/old\"},"
      " \"LANGUAGE\": \"cn\", \"LOG\": 0, \"NOTE\": \"\xe5\xbc\x95\"}");
  RecentMgr m(150, 5);
  m.extend(s.recent);
  // The opened file goes ahead of the loaded "old", which is why it comes first in the expected
  // text.
  m.open("\xe6\x9d\xbf", "/b.ppr");
  m.add("unsaved", "");
  // The entry with an empty path must not reach the written text, so the list is filtered before
  // it is put into the map.
  m.filterdata();
  // The value is replaced under its existing key, so RECENT_FILES stays between the version and
  // the language instead of moving to the end.
  put_recent_files(s.map, m);
  EXPECT_EQ(settings_text(s.map),
            "{\n"
            "    \"FONT\": {\n"
            "        \"size\": 9\n"
            "    },\n"
            "    \"APP_VERSION\": \"v1.0\",\n"
            "    \"RECENT_FILES\": {\n"
            "        \"\\u677f\": \"/b.ppr\",\n"
            "        \"old\": \"/old\"\n"
            "    },\n"
            "    \"LANGUAGE\": \"cn\",\n"
            "    \"LOG\": 0,\n"
            "    \"NOTE\": \"\\u5f15\"\n"
            "}");
}

TEST(Settings, RecentFilesAppendedWhenAbsentAndWrittenAloneForEmptySettings) {
  Settings s = parse_settings(R"({"APP_VERSION": "v1.0", "LANGUAGE": "eng"})");
  RecentMgr m(150, 5);
  // An empty list still writes the key, with an empty object as its value.
  put_recent_files(s.map, m);
  EXPECT_EQ(settings_text(s.map),
            "{\n    \"APP_VERSION\": \"v1.0\",\n    \"LANGUAGE\": \"eng\",\n    \"RECENT_FILES\": {}\n}");

  // Unparsable text leaves an empty map. The default version and language live only in the typed
  // members, so they do not appear in the output.
  Settings none = parse_settings("garbage");
  m.add("p", "/p.ppr");
  put_recent_files(none.map, m);
  EXPECT_EQ(settings_text(none.map), "{\n    \"RECENT_FILES\": {\n        \"p\": \"/p.ppr\"\n    }\n}");
}

TEST(Settings, LoadAndWriteThroughTheDisk) {
  scratch::ScratchDir dir;
  const auto config = dir / "config.json";
  EXPECT_EQ(load_settings(config).app_version, "v1.0");  // missing file: defaults
  EXPECT_TRUE(load_settings(config).map.empty());

  write_file_atomic(config, R"({"APP_VERSION": "v9", "LANGUAGE": "cn", "LOG": true})", LineEnd::LF);
  Settings s = load_settings(config);
  EXPECT_EQ(s.app_version, "v9");
  EXPECT_TRUE(s.chinese());
  EXPECT_TRUE(s.log_to_file);

  RecentMgr m(150, 5);
  m.add("p", "/p.ppr");
  put_recent_files(s.map, m);
  write_settings(config, s.map);
  // settings_text uses LF while the file gets the platform's line end, so the expected text is
  // converted before the comparison.
  EXPECT_EQ(read_file(config), scratch::platform_lines(settings_text(s.map)));
  // The recent files are read only when both version and language are present, so this also shows
  // that those two survived the rewrite.
  EXPECT_EQ(recent_of(load_settings(config)), (std::vector<std::pair<std::string, std::string>>{{"p", "/p.ppr"}}));
}

TEST(Settings, FailedWriteLeavesTheOldFileIntact) {
  scratch::ScratchDir dir;
  const auto config = dir / "config.json";
  const std::string old_text = "{\n    \"APP_VERSION\": \"v1.0\"\n}";
  write_file_atomic(config, old_text, LineEnd::LF);

  Json bad = Json::object();
  bad["NAME"] = std::string("\xff\xfe");  // not UTF-8: cannot be written as JSON
  // Text that cannot be serialised is reported as FileError, just like a disk failure, and must
  // not have touched the existing file.
  EXPECT_THROW(write_settings(config, bad), FileError);
  EXPECT_EQ(read_file(config), old_text);

  fs::create_directory(dir / "taken");  // a directory where the file should go
  EXPECT_THROW(write_settings(dir / "taken", Json::object()), FileError);
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  EXPECT_THROW(write_settings(config / "config.json", Json::object()), FileError);  // parent is a file
  EXPECT_EQ(read_file(config), old_text);
  std::size_t files = 0;
  // Only regular files directly in the folder are counted, each adding 1, so the "taken" directory
  // does not count and config.json is the single one expected.
  for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

// A settings file that could not be used at start-up is rewritten at exit, but its text is kept first.
TEST(Settings, AnUnreadableFileIsKeptAsBakBeforeTheRewrite) {
  struct Case {
    const char* title;
    const char* text;  // nullptr: no file
    // Serves as the expected unreadable flag and also as whether a backup must exist afterwards. A
    // missing file is not unreadable: there is no text to keep.
    bool kept;
  };
  const Case cases[] = {
      {"one typo", "{\"APP_VERSION\": \"v2\",\n \"LANGUAGE\": \"cn\"\n \"MINE\": 1}", true},
      {"not an object", "[\"APP_VERSION\"]", true},
      {"readable", "{\"APP_VERSION\": \"v2\", \"LANGUAGE\": \"cn\"}", false},
      {"missing", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    scratch::ScratchDir dir;
    const fs::path config = dir / "config.json", backup = dir / "config.json.bak";
    if (c.text) write_file_atomic(config, c.text, LineEnd::LF);
    // The capture starts before loading and lasts through the write, so records from both steps
    // are searched for the backup's path.
    scratch::LogCapture log;
    Settings s = load_settings(config);
    EXPECT_EQ(s.unreadable, c.kept);
    RecentMgr m(150, 5);
    put_recent_files(s.map, m);
    // The third argument asks for the old text to be kept first. For an unreadable file the map
    // holds nothing of that text, so without the copy the rewrite would lose it.
    write_settings(config, s.map, s.unreadable);
    EXPECT_EQ(read_file(config), scratch::platform_lines(settings_text(s.map)));
    if (c.kept) {
      ASSERT_TRUE(fs::exists(backup));
      // The backup has the original text with its LF line ends, whereas the rewritten file follows
      // the platform.
      EXPECT_EQ(read_file(backup), c.text);
      EXPECT_NE(log.text().find(backup.string()), std::string::npos) << log.text();
    } else {
      EXPECT_FALSE(fs::exists(backup));
    }
  }
}

TEST(Settings, NoRewriteWhenTheUnreadableFileCannotBeKept) {
  scratch::ScratchDir dir;
  const fs::path config = dir / "config.json";
  write_file_atomic(config, "{typo", LineEnd::LF);
  // The inner folder makes config.json.bak non-empty, so a plain remove could not clear it out of
  // the way.
  fs::create_directories(dir / "config.json.bak" / "inside");  // a folder in the way of the copy
  // The copy comes before the rewrite, so when it fails the exception leaves the only copy of the
  // text in place.
  EXPECT_THROW(write_settings(config, Json::object(), true), FileError);
  EXPECT_EQ(read_file(config), "{typo");
}

// A config.json that is no file the settings could come from (a folder, a file larger than any settings
// file) leaves the defaults in place, marked unreadable, and the log names it with the reason.
TEST(Settings, WhatIsNoSettingsFileGivesTheDefaults) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& config)> make;
    const char* says;
  };
  const std::vector<Case> cases{
      {"a folder", [](const fs::path& config) { fs::create_directory(config); }, "it is a folder"},
      {"a file larger than 64 MB",
       [](const fs::path& config) {
         // The file starts as usable settings with version "v9", then grows one byte past the
         // limit; getting the default version shows that its beginning was not used.
         write_file_atomic(config, R"({"APP_VERSION": "v9", "LANGUAGE": "cn"})", LineEnd::LF);
         fs::resize_file(config, kMaxProjectFileSize + 1);  // sparse where the disk allows it
       },
       "it is larger than 64 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch::ScratchDir dir;
    const fs::path config = dir / "config.json";
    c.make(config);
    scratch::LogCapture log;
    const Settings s = load_settings(config);
    EXPECT_TRUE(s.unreadable);
    EXPECT_EQ(s.app_version, Settings().app_version);
    // The record must have the path as shown_path spells it, then a colon and the reason, so each
    // case is refused for its own cause.
    EXPECT_NE(log.text().find(shown_path(config) + ": " + c.says), std::string::npos) << log.text();
  }
}

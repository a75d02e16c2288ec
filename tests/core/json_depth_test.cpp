// Arrays and objects nested deeper than kMaxJsonDepth are refused while a file is parsed, by every reader:
// copies, comparisons and dumps of a parsed value recurse once per level, and a file nested 80,000 levels
// deep (160 KB) once overflowed the stack of the program and of the command-line tool.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ppr/model/chip_error.h"
#include "ppr/model/ppr.h"
#include "ppr/store/data_library.h"
#include "ppr/store/file_util.h"
#include "ppr/store/settings.h"
#include "scratch.h"

using namespace ppr;

namespace {

// `levels` arrays, one inside the other.
std::string arrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// `levels` objects, one inside the other, each under the key "k".
std::string objects(int levels) {
  std::string text;
  for (int i = 1; i < levels; ++i) text += "{\"k\": ";
  text += "{}";
  return text + std::string(levels - 1, '}');
}

}  // namespace

TEST(JsonDepth, ParseTakesTheLimitAndRefusesOneLevelMore) {
  ASSERT_EQ(kMaxJsonDepth, 256);
  struct Case {
    const char* name;
    std::string text;
    bool refused;
    bool unclosed = false;  // refused as text that is no JSON, which it is as well
  };
  const std::vector<Case> cases{
      {"arrays to the limit", arrays(256), false},
      {"arrays one past the limit", arrays(257), true},
      {"objects to the limit", objects(256), false},
      {"objects one past the limit", objects(257), true},
      {"arrays and objects to the limit", "{\"a\": " + arrays(255) + "}", false},
      {"arrays and objects one past the limit", "{\"a\": [" + objects(256) + "]}", true},
      {"80,000 levels", arrays(80000), true},
      {"deep, then cut off", std::string(80000, '['), true, true},
      {"brackets inside a text", "[\"" + std::string(1000, '[') + "\"]", false},
      {"many containers side by side", "[" + arrays(200) + "," + arrays(200) + "," + objects(200) + "]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const Json j = parse_json(c.text);
      EXPECT_FALSE(c.refused) << "accepted";
      EXPECT_EQ(j, Json::parse(c.text));  // what is taken is parsed as it always was
    } catch (const JsonDepthError& e) {
      EXPECT_TRUE(c.refused && !c.unclosed) << e.what();
      EXPECT_NE(std::string(e.what()).find("deeper than 256"), std::string::npos) << e.what();
    } catch (const JsonSyntaxError& e) {
      EXPECT_TRUE(c.unclosed) << e.what();
    }
  }
  // Text that is no JSON is still reported as a parse error.
  EXPECT_THROW(parse_json("[1, 2"), JsonSyntaxError);
}

// Every file the program reads: the project, a chip description and a board template of the data folder,
// and config.json. One past the limit and 80,000 levels are refused and logged; the limit is read.
TEST(JsonDepth, EveryReaderRefusesDeepFiles) {
  struct Reader {
    const char* name;
    std::function<std::string(int levels)> text;  // the file, nested `levels` deep in all
    const char* file;
    // Reads `path`; answers whether it was taken, and leaves the reason of a refusal in `why`.
    std::function<bool(const fs::path& path, std::string& why)> read;
  };
  const std::vector<Reader> readers{
      {"project",
       // A route row is copied into the project's map: the copy is what recursed once per level.
       [](int levels) {
         return R"({"name": "n", "chip": "C", "io_route": {"R": )" + arrays(levels - 2) +
                R"(}, "io_power_domain": {}})";
       },
       "p.ppr",
       [](const fs::path& path, std::string& why) {
         try {
           return PPR::create_from_file(path).Name() == "n";
         } catch (const ChipDataError& e) {
           why = e.what();
           return false;
         }
       }},
      {"chip description", [](int levels) { return R"({"chip": "C", "extra": )" + arrays(levels - 1) + "}"; }, "c.json",
       [](const fs::path& path, std::string& why) {
         const scratch::LogCapture log;
         const bool found = find_chip_description(path.parent_path(), "C").has_value();
         const bool scanned = scan_data_library(path.parent_path()).chip_files.find("C") != nullptr;
         EXPECT_EQ(found, scanned);
         why = log.text();
         return found;
       }},
      {"board template",
       [](int levels) { return R"({"chip": "C", "name": "B", "extra": )" + arrays(levels - 1) + "}"; }, "b.ppr",
       [](const fs::path& path, std::string& why) {
         const scratch::LogCapture log;
         const DataLibrary lib = scan_data_library(path.parent_path());
         why = log.text();
         return lib.boards.find("C") != nullptr && find_template(path.parent_path(), "C", "B").has_value();
       }},
      {"config.json",
       [](int levels) { return R"({"APP_VERSION": "v7", "LANGUAGE": "cn", "extra": )" + arrays(levels - 1) + "}"; },
       "config.json",
       [](const fs::path& path, std::string& why) {
         const scratch::LogCapture log;
         const Settings s = load_settings(path);
         why = log.text();
         return !s.unreadable && s.app_version == "v7";
       }},
  };
  struct Depth {
    int levels;  // of the whole file, its outer object included
    bool taken;
  };
  for (const Reader& r : readers) {
    for (const Depth& d : {Depth{256, true}, Depth{257, false}, Depth{80000, false}}) {
      SCOPED_TRACE(std::string(r.name) + " nested " + std::to_string(d.levels) + " levels");
      scratch::ScratchDir dir;
      const fs::path path = dir / r.file;
      write_file_atomic(path, r.text(d.levels), LineEnd::LF);
      std::string why;
      EXPECT_EQ(r.read(path, why), d.taken) << why;
      if (!d.taken) {
        EXPECT_NE(why.find("deeper than 256"), std::string::npos) << why;
        EXPECT_NE(why.find(r.file), std::string::npos) << why;
      }
    }
  }
}

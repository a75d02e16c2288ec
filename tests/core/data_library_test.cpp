#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ppr/store/data_library.h"
#include "ppr/store/file_util.h"
#include "ppr/model/ppr.h"
#include "scratch.h"

using namespace ppr;

namespace {

const fs::path kLibrary = fs::path(MUXSMITH_FIXTURES) / "library";

std::vector<std::string> keys_of(const DataLibrary& lib) {
  std::vector<std::string> out;
  for (const auto& row : lib.boards) out.push_back(row.first);
  return out;
}

}  // namespace

TEST(DataLibrary, ScanBuildsChipAndBoardMaps) {
  scratch::LogCapture log;
  const DataLibrary lib = scan_data_library(kLibrary);

  // First file of a chip wins (sorted name order); files without "chip" or unparsable are left out.
  ASSERT_EQ(lib.chip_files.size(), 2u);
  EXPECT_EQ(lib.chip_files.at(0).first, "CHIPA");
  EXPECT_EQ(read_chip_description(*lib.chip_files.find("CHIPA"))->json().at("origin"), "first");
  EXPECT_EQ(read_chip_description(*lib.chip_files.find("CHIPB"))->json().at("origin"), "only");

  // Every chip has an entry; a template of an unknown chip adds its own; duplicate names all listed.
  EXPECT_EQ(keys_of(lib), (std::vector<std::string>{"CHIPA", "CHIPB", "GHOST"}));
  EXPECT_EQ(*lib.boards.find("CHIPA"), (std::vector<std::string>{"EVB", "EVB"}));
  EXPECT_EQ(*lib.boards.find("CHIPB"), (std::vector<std::string>{"Mini"}));
  EXPECT_EQ(*lib.boards.find("GHOST"), (std::vector<std::string>{"Ghost board"}));
  EXPECT_EQ(lib.chip_files.find("GHOST"), nullptr);

  // The unparsable files are named in the log with the reason.
  const std::string text = log.text();
  EXPECT_NE(text.find("c_broken.json"), std::string::npos) << text;
  EXPECT_NE(text.find("board4.ppr"), std::string::npos) << text;
  EXPECT_NE(text.find("parse error"), std::string::npos) << text;
}

TEST(DataLibrary, ChipWithoutTemplatesHasAnEmptyBoardList) {
  scratch::ScratchDir dir;
  write_file_atomic(dir / "x.json", R"({"chip": "X1"})", LineEnd::LF);
  fs::create_directory(dir / "folder.json");  // not a file: ignored
  const DataLibrary lib = scan_data_library(dir.path());
  ASSERT_NE(lib.boards.find("X1"), nullptr);
  EXPECT_TRUE(lib.boards.find("X1")->empty());
  EXPECT_EQ(lib.chip_files.size(), 1u);
}

TEST(DataLibrary, MissingOrEmptyDirectoryGivesAnEmptyLibrary) {
  scratch::ScratchDir dir;
  for (const auto& d : {dir.path(), dir / "absent"}) {
    const DataLibrary lib = scan_data_library(d);
    EXPECT_TRUE(lib.chip_files.empty());
    EXPECT_TRUE(lib.boards.empty());
  }
}

TEST(DataLibrary, FindTemplateByExactChipAndName) {
  scratch::LogCapture log;
  EXPECT_EQ(find_template(kLibrary, "CHIPA", "EVB"), kLibrary / "board1.ppr");  // first of two in name order
  EXPECT_EQ(find_template(kLibrary, "GHOST", "Ghost board"), kLibrary / "board2.ppr");
  EXPECT_EQ(find_template(kLibrary, "CHIPA", "evb"), std::nullopt);
  EXPECT_EQ(find_template(kLibrary, "CHIPA", "Broken"), std::nullopt);
  EXPECT_EQ(find_template(kLibrary, "CHIPA", ""), std::nullopt);
  EXPECT_EQ(find_template(kLibrary / "absent", "CHIPA", "EVB"), std::nullopt);
  EXPECT_NE(log.text().find("board4.ppr"), std::string::npos);
}

// Two chips with a template of the same name: each chip gets its own, whichever file comes first.
TEST(DataLibrary, TemplatesOfTheSameNameAreToldApartByTheirChip) {
  scratch::ScratchDir dir;
  write_file_atomic(dir / "a_b_evb.ppr", R"({"name": "EVB", "chip": "CHIPB", "io_route": {}, "io_power_domain": {}})",
                    LineEnd::LF);
  write_file_atomic(dir / "b_a_evb.ppr", R"({"name": "EVB", "chip": "CHIPA", "io_route": {}, "io_power_domain": {}})",
                    LineEnd::LF);
  EXPECT_EQ(find_template(dir.path(), "CHIPA", "EVB"), dir / "b_a_evb.ppr");
  EXPECT_EQ(find_template(dir.path(), "CHIPB", "EVB"), dir / "a_b_evb.ppr");
  EXPECT_EQ(find_template(dir.path(), "CHIPC", "EVB"), std::nullopt);
  EXPECT_EQ(find_template(dir.path(), "chipa", "EVB"), std::nullopt);
}

TEST(DataLibrary, ShippedDemoDataLoadsAndItsTemplatesRoundTrip) {
  const fs::path data = fs::path(MUXSMITH_SOURCE_DIR) / "data";
  scratch::LogCapture log;
  const DataLibrary lib = scan_data_library(data);
  EXPECT_EQ(log.text(), "") << "every shipped file parses";
  for (const std::string chip : {"CV7100", "CV7200"}) {
    SCOPED_TRACE(chip);
    ASSERT_NE(lib.chip_files.find(chip), nullptr);
    ASSERT_NE(lib.boards.find(chip), nullptr);
    EXPECT_EQ(*lib.boards.find(chip), (std::vector<std::string>{chip + "-EVB"}));

    // A template written again differs from the shipped file in its modified date alone.
    const auto path = find_template(data, chip, chip + "-EVB");
    ASSERT_TRUE(path.has_value());
    PPR p = PPR::create_from_file(*path);
    EXPECT_EQ(p.Chip(), chip);
    const Json shipped = read_json_file(*path);
    EXPECT_EQ(p.to_text(shipped.at("modified_date").get<std::string>()), read_file(*path));
  }
}

// A data file larger than any file of its kind is passed over without being read, and the log says why:
// a chip description may take 256 MB, a board template 64 MB.
TEST(DataLibrary, FilesLargerThanTheirKindAreSkipped) {
  scratch::ScratchDir dir;
  const auto sparse = [&dir](const char* name, std::uintmax_t size) {
    write_file_atomic(dir / name, "{", LineEnd::LF);
    fs::resize_file(dir / name, size);  // sparse where the disk allows it
  };
  sparse("a_big.json", kMaxChipFileSize + 1);
  write_file_atomic(dir / "b.json", R"({"chip": "X1"})", LineEnd::LF);
  sparse("big.ppr", kMaxProjectFileSize + 1);
  write_file_atomic(dir / "board.ppr", R"({"chip": "X1", "name": "EVB"})", LineEnd::LF);

  scratch::LogCapture log;
  const DataLibrary lib = scan_data_library(dir.path());
  ASSERT_NE(lib.chip_files.find("X1"), nullptr);
  EXPECT_EQ(lib.chip_files.find("X1")->filename(), "b.json");
  EXPECT_EQ(*lib.boards.find("X1"), (std::vector<std::string>{"EVB"}));
  const std::string text = log.text();
  EXPECT_NE(text.find(shown_path(dir / "a_big.json") + ": it is larger than 256 MB"), std::string::npos) << text;
  EXPECT_NE(text.find(shown_path(dir / "big.ppr") + ": it is larger than 64 MB"), std::string::npos) << text;
}

// The scan reads only each file's top level, but by the same rules as opening the file: "chip" wherever
// it stands, the last one when it repeats, an escaped key unescaped; a file that is no object, whose chip
// is no text, or that is malformed anywhere (however deep) is logged and passed over, and the files after
// it are still read.
TEST(DataLibrary, ScanReadsEachFilesTopLevelAsOpeningItWould) {
  scratch::ScratchDir dir;
  const std::vector<std::pair<const char*, std::string>> chips{
      {"a_late.json", R"({"origin": "a", "pin": {"A1": {"name": "chip"}}, "chip": "LATE"})"},
      {"b_repeated.json", R"({"chip": "OLD", "origin": "b", "chip": "NEW"})"},
      {"c_array.json", R"([{"chip": "ARRAY"}])"},
      {"d_number.json", R"({"chip": 7, "origin": "d"})"},
      {"e_deep_fault.json", R"({"chip": "FAULT", "pin": {"A1": {"name": "x" "type": "y"}}})"},
      {"f_truncated.json", R"({"chip": "CUT", "pin": {"A1": [1, 2)"},
      {"g_after.json", R"({"chip": "AFTER", "origin": "g"})"},
      {"h_escaped.json", R"({"ch\u0069p": "ESC", "origin": "h"})"},
      {"i_old.json", R"({"chip": "OLD", "origin": "i"})"},
  };
  for (const auto& [name, text] : chips) write_file_atomic(dir / name, text, LineEnd::LF);
  const std::vector<std::pair<const char*, std::string>> templates{
      {"t1.ppr", R"({"name": "N1", "io_route": {}, "chip": "LATE"})"},
      {"t2.ppr", R"({"chip": "LATE", "name": "A", "name": "B"})"},
      {"t3.ppr", R"({"chip": "LATE", "name": "BAD", "io_route": {"X": ["a", "b",]}})"},
      {"t4.ppr", R"({"chip": "LATE", "name": 5})"},
      {"t5.ppr", R"({"chip": "NEW", "name": "C"})"},
  };
  for (const auto& [name, text] : templates) write_file_atomic(dir / name, text, LineEnd::LF);

  scratch::LogCapture log;
  const DataLibrary lib = scan_data_library(dir.path());
  std::vector<std::string> chip_names;
  for (const auto& [chip, file] : lib.chip_files) chip_names.push_back(chip);
  EXPECT_EQ(chip_names, (std::vector<std::string>{"LATE", "NEW", "AFTER", "ESC", "OLD"}));
  // Each name is the one that opening the file reads.
  for (const auto& [chip, file] : lib.chip_files) {
    SCOPED_TRACE(chip);
    EXPECT_EQ(read_chip_description(file)->json().at("chip"), chip);
  }
  EXPECT_EQ(lib.chip_files.find("NEW")->filename(), "b_repeated.json");
  EXPECT_EQ(lib.chip_files.find("OLD")->filename(), "i_old.json");
  EXPECT_EQ(*lib.boards.find("LATE"), (std::vector<std::string>{"N1", "B"}));
  EXPECT_EQ(*lib.boards.find("NEW"), (std::vector<std::string>{"C"}));

  const std::string text = log.text();
  const auto logged = [&text](const fs::path& file, const std::string& says) {
    return text.find("skipped " + shown_path(file) + ": " + says) != std::string::npos;
  };
  EXPECT_TRUE(logged(dir / "c_array.json", "no \"chip\" text")) << text;
  EXPECT_TRUE(logged(dir / "d_number.json", "no \"chip\" text")) << text;
  EXPECT_TRUE(logged(dir / "e_deep_fault.json", "parse error")) << text;
  EXPECT_TRUE(logged(dir / "f_truncated.json", "parse error")) << text;
  EXPECT_TRUE(logged(dir / "t3.ppr", "parse error")) << text;
  EXPECT_TRUE(logged(dir / "t4.ppr", "no \"chip\" and \"name\" texts")) << text;
  EXPECT_FALSE(text.find("FAULT") != std::string::npos || lib.chip_files.contains("FAULT"));
  EXPECT_FALSE(lib.chip_files.contains("CUT"));
}

// A file named after the chip is parsed at once, the others read for their keys first; either way the
// first file in listing order that names the chip is the one found.
TEST(DataLibrary, LookupFindsTheFirstFileThatNamesTheChipWhateverTheFileNames) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // name, text
    const char* found;                                       // nullptr: none
  };
  const Case cases[] = {
      {"the chip's own file", {{"W.json", R"({"chip": "W"})"}, {"X.json", R"({"chip": "X", "n": 1})"}}, "X.json"},
      {"an earlier file names it first",
       {{"A.json", R"({"n": 0, "chip": "X"})"}, {"X.json", R"({"chip": "X"})"}},
       "A.json"},
      {"the own file is malformed",
       {{"X.json", R"({"chip": "X", "pin": [1,]})"}, {"Z.json", R"({"chip": "X"})"}},
       "Z.json"},
      {"the own file names another chip", {{"X.json", R"({"chip": "Q"})"}, {"Y.json", R"({"chip": "X"})"}}, "Y.json"},
      {"the own file's last chip member counts",
       {{"X.json", R"({"chip": "X", "chip": "Q"})"}, {"Y.json", R"({"chip": "Q", "chip": "X"})"}},
       "Y.json"},
      {"nothing names it", {{"X.json", R"([1, 2])"}, {"Y.json", R"({"chip": 7})"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch::ScratchDir dir;
    for (const auto& [name, text] : c.files) write_file_atomic(dir / name, text, LineEnd::LF);
    const auto found = find_chip_description(dir.path(), "X");
    if (!c.found) {
      EXPECT_FALSE(found.has_value());
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, dir / c.found);
    EXPECT_EQ(found->description->json().at("chip"), "X");
    // The window's scan takes the same file.
    EXPECT_EQ(*scan_data_library(dir.path()).chip_files.find("X"), dir / c.found);
  }
}

// The command-line tool's lookup reads the files before the chip's own for their top level alone: a
// malformed file that sorts first and names the same chip is passed over, and the chip's own file is the
// one parsed. Templates are found the same way.
TEST(DataLibrary, LookupsPassOverMalformedFilesThatSortFirst) {
  const std::vector<std::pair<const char*, std::string>> faults{
      {"truncated", R"({"chip": "X", "pin": {)"},
      {"a missing comma deep inside", R"({"chip": "X", "pin": {"A1": {"name": "x" "type": "y"}}})"},
      {"a bad number deep inside", R"({"chip": "X", "pin": [1, 2, 03]})"},
      {"more after the root", R"({"chip": "X"} {"chip": "Y"})"},
      {"invalid UTF-8", "{\"chip\": \"X\", \"pin\": \"\xc3\"}"},
  };
  for (const auto& [what, fault] : faults) {
    SCOPED_TRACE(what);
    scratch::ScratchDir dir;
    write_file_atomic(dir / "a_broken.json", fault, LineEnd::LF);
    write_file_atomic(dir / "b_other.json", R"({"chip": "W", "n": 1})", LineEnd::LF);
    write_file_atomic(dir / "c_good.json", R"({"n": 2, "chip": "OLD", "chip": "X"})", LineEnd::LF);
    write_file_atomic(dir / "d_later.json", R"({"chip": "X", "n": 3})", LineEnd::LF);
    write_file_atomic(dir / "a_broken.ppr", std::string(fault).insert(1, R"("name": "EVB", )"), LineEnd::LF);
    write_file_atomic(dir / "b_good.ppr", R"({"chip": "X", "name": "EVB"})", LineEnd::LF);
    scratch::LogCapture log;
    const auto found = find_chip_description(dir.path(), "X");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, dir / "c_good.json");
    EXPECT_EQ(found->description->json().at("n"), 2);
    EXPECT_EQ(find_chip_description(dir.path(), "OLD"), std::nullopt);
    const auto outline = find_chip_outline({dir.path()}, "X");
    ASSERT_TRUE(outline.has_value());
    EXPECT_EQ(outline->path, dir / "c_good.json");
    EXPECT_EQ(find_template(dir.path(), "X", "EVB"), dir / "b_good.ppr");
    EXPECT_NE(log.text().find(shown_path(dir / "a_broken.json")), std::string::npos) << log.text();
    EXPECT_NE(log.text().find(shown_path(dir / "a_broken.ppr")), std::string::npos) << log.text();
    // The scan agrees.
    EXPECT_EQ(*scan_data_library(dir.path()).chip_files.find("X"), dir / "c_good.json");
  }
}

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

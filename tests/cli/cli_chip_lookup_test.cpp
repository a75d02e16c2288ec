// The command-line tool finds a chip's description with find_chip_description, which reads only the files
// up to the chip's own; it must agree with the chip map that the program builds at start-up.
#include <gtest/gtest.h>

#include "cli_test_util.h"
#include "ppr/store/data_library.h"

namespace {

using namespace cli_test;

TEST(ChipLookup, AgreesWithTheChipMap) {
  const fs::path library_fixture = fs::path(MUXSMITH_FIXTURES) / "library";
  for (const fs::path& dir : {kSourceData, library_fixture, kFixtures / "data"}) {
    SCOPED_TRACE(dir.string());
    const ppr::DataLibrary library = ppr::scan_data_library(dir);
    ASSERT_FALSE(library.chip_files.empty());
    for (const auto& [chip, file] : library.chip_files) {
      SCOPED_TRACE(chip);
      const auto found = ppr::find_chip_description(dir, chip);
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->path, file);
      EXPECT_EQ(found->description->json(), ppr::read_chip_description(file)->json());
    }
    EXPECT_FALSE(ppr::find_chip_description(dir, "NO_SUCH_CHIP").has_value());
  }
  EXPECT_FALSE(ppr::find_chip_description(kFixtures / "no_such_folder", "TCLI").has_value());
}

// Two files for one chip: the first in name order wins, after a broken file that is passed over.
TEST(ChipLookup, FirstReadableFileWins) {
  TempDir dir;
  ppr::write_file_atomic(dir / "a.json", "{\"chip\": \"X\",", ppr::LineEnd::LF);
  ppr::write_file_atomic(dir / "b.json", R"({"chip": "X", "n": 2})", ppr::LineEnd::LF);
  ppr::write_file_atomic(dir / "c.json", R"({"chip": "X", "n": 3})", ppr::LineEnd::LF);
  ppr::write_file_atomic(dir / "a.ppr", R"({"chip": "X", "name": "board"})", ppr::LineEnd::LF);
  const auto found = ppr::find_chip_description(dir.path(), "X");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, dir / "b.json");
  EXPECT_EQ(found->description->json().at("n"), 2);
}

}  // namespace

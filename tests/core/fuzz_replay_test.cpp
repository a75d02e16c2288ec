// The inputs that once broke a reader (tests/fixtures/fuzz-regress/TARGET/) and the fuzz seeds, replayed
// through the fuzz targets' own harnesses: no crash, no sanitizer report (in the sanitizer build), no
// broken property.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/harness.h"
#include "ppr/store/file_util.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  void (*run)(std::string_view);
  std::vector<fs::path> seeds;  // seed files or folders besides the regression folder
};

// The seed paths come first and the regression folder last; a file is taken as it is, a folder is
// walked with its subfolders. A path that does not exist adds nothing and raises no error, so a
// target can do without a regression folder.
std::vector<fs::path> inputs_of(const Target& t) {
  std::vector<fs::path> dirs = t.seeds;
  dirs.push_back(fs::path(MUXSMITH_FIXTURES) / "fuzz-regress" / t.name);
  std::vector<fs::path> files;
  for (const fs::path& d : dirs) {
    if (fs::is_regular_file(d)) files.push_back(d);
    if (!fs::is_directory(d)) continue;
    for (const auto& e : fs::recursive_directory_iterator(d))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  return files;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryInputPasses) {
  const Target& t = GetParam();
  const std::vector<fs::path> files = inputs_of(t);
  // Missing paths are skipped silently, so the list could end up empty; without this check the
  // loop would replay nothing and the test would pass.
  ASSERT_FALSE(files.empty());
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    const std::string bytes = ppr::read_file(f);
    // The handlers sit inside the loop and ADD_FAILURE does not return, so one bad input does not
    // keep the later ones from being replayed.
    try {
      t.run(bytes);
    } catch (const fuzzh::Violation& v) {
      ADD_FAILURE() << v.what;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "unhandled exception: " << e.what();
    }
  }
}

const fs::path kSrc = MUXSMITH_SOURCE_DIR;

// Each name serves twice: as the folder under fuzz-regress and, through the lambda, as part of the
// test's name, where googletest wants unique names of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzReplay,
    ::testing::Values(
        Target{"settings", fuzzh::run_settings, {kSrc / "config.json", kSrc / "fuzz/seeds/settings"}},
        Target{"chip",
               fuzzh::run_chip,
               {kSrc / "data/CV7100.json", kSrc / "tests/fixtures/cli/data", kSrc / "tests/fixtures/rules/data",
                kSrc / "tests/fixtures/library"}},
        Target{"project",
               fuzzh::run_project,
               {kSrc / "data/CV7100-EVB.ppr", kSrc / "tests/fixtures/rules", kSrc / "fuzz/seeds/project"}},
        Target{"dts_import", fuzzh::run_dts_import, {kSrc / "tests/fixtures/import", kSrc / "fuzz/seeds/dts_import"}}),
    [](const ::testing::TestParamInfo<Target>& p) { return std::string(p.param.name); });

}  // namespace

// Command lines that once broke muxsmith-cli (tests/fixtures/fuzz-regress/cli_args/) and the fuzz seeds,
// replayed through the fuzz target's harness: parsed and run in a scratch folder.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/harness.h"
#include "ppr/store/file_util.h"

namespace {

namespace fs = std::filesystem;

TEST(CliFuzzReplay, EveryInputPasses) {
  std::vector<fs::path> files;
  for (const fs::path& d :
       {fs::path(MUXSMITH_SOURCE_DIR) / "fuzz/seeds/cli_args", fs::path(MUXSMITH_FIXTURES) / "fuzz-regress/cli_args"}) {
    if (!fs::is_directory(d)) continue;
    for (const auto& e : fs::directory_iterator(d))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  ASSERT_FALSE(files.empty());
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    try {
      fuzzh::run_cli_args(ppr::read_file(f));
    } catch (const fuzzh::Violation& v) {
      ADD_FAILURE() << v.what;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "unhandled exception: " << e.what();
    }
  }
}

}  // namespace

// The files that muxsmith-cli writes are accepted by the real preprocessor and device-tree compiler, with
// the fixture include tree that the export tests use.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/dtc_fixture.h"
#include "cli_test_util.h"

namespace {

using namespace cli_test;

TEST(CliDtc, ExportedFilesCompile) {
  std::string missing;
  ASSERT_TRUE(dtc_fixture::tools_present(&missing))
      << missing << " is not installed (tools/install_deps.sh installs cpp and device-tree-compiler)";
  struct Case {
    fs::path project, data;
  };
  std::vector<Case> cases{{kFixtures / "tcli.ppr", kFixtures / "data"}};
  for (const auto& p : ppr::list_files(kSourceData, ".ppr")) cases.push_back({p, kSourceData});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project.string());
    TempDir dir;
    const fs::path pinctrl = dir / "pinctrl.dtsi", io_domain = dir / "io-domain.dtsi";
    ASSERT_EQ(run_cli({"--data", c.data.string(), "export-pin", c.project.string(), "-o", pinctrl.string()}).exit_code,
              0);
    ASSERT_EQ(
        run_cli({"--data", c.data.string(), "export-power", c.project.string(), "-o", io_domain.string()}).exit_code,
        0);
    const auto outcome = dtc_fixture::compile_exports(ppr::read_file(pinctrl), ppr::read_file(io_domain));
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  }
}

}  // namespace

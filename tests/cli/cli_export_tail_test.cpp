// export-pin and export-power with -o keep the lines the engineer added after the generated part of the
// file they replace, say so on standard error, and write only the generated text with --no-keep.
#include <fstream>
#include <iterator>

#include "cli_test_util.h"

namespace {

using namespace cli_test;

// Binary mode keeps line feeds as they are, so the comparisons below are byte for byte. A file
// that cannot be opened reads as an empty string.
std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, so the next run of the program finds the whole text on disk.
void write_bytes(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The command's text on standard output, which never keeps anything.
std::string generated(const std::string& command, const std::string& project) {
  // Without -o the text comes back on standard output, which gives the reference for what -o must
  // write.
  const Outcome o = run_cli({"--data", kSourceData.string(), command, (kSourceData / project).string()});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_FALSE(o.out.empty());
  return o.out;
}

Outcome export_to(const std::string& command, const std::string& project, const fs::path& out,
                  std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"--data", kSourceData.string(), command, (kSourceData / project).string(),
                                "-o",     out.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_cli(args);
}

TEST(CliExportTail, TheEngineersLinesSurviveTwoExportsAndNoKeepDropsThem) {
  // Comments, a node of the engineer's own and no final line feed.
  const std::string tail = "\n\n/* board fixes */\n&uart2 {\n\tstatus = \"okay\";\n};\n// last line, no feed";
  for (const std::string command : {"export-pin", "export-power"}) {
    SCOPED_TRACE(command);
    const std::string a = generated(command, "CV7100-EVB.ppr");
    const std::string b = generated(command, "CV7200-EVB.ppr");
    // If both projects gave the same text, the checks below could not tell a replaced generated
    // part from one left alone.
    ASSERT_NE(a, b);
    TempDir dir;
    const fs::path out = dir / "board.dtsi";

    Outcome o = export_to(command, "CV7100-EVB.ppr", out);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");  // a new file: nothing kept, nothing said
    EXPECT_EQ(read_bytes(out), a);

    write_bytes(out, a + tail);
    // The other project's text differs from the generated part already in the file, so the tail
    // cannot be found by comparing the old file with the new text.
    o = export_to(command, "CV7200-EVB.ppr", out);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(read_bytes(out), b + tail);
    // The six are the blank line, the comment, three lines of the node and the last line without a
    // feed; the tail's first line feed only ends the generated text.
    EXPECT_NE(o.err.find("kept 6 lines of your own after the generated part of"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("board.dtsi"), std::string::npos) << o.err;
    EXPECT_TRUE(one_line(o.err)) << o.err;
    EXPECT_EQ(o.out, "");

    // This run starts from a file the program itself joined together, so a tail that grew or lost
    // a byte on each export would show here.
    o = export_to(command, "CV7100-EVB.ppr", out);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(read_bytes(out), a + tail);

    // The file still holds the tail from the run before, so there is something to drop.
    o = export_to(command, "CV7100-EVB.ppr", out, {"--no-keep"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(read_bytes(out), a);
  }
}

TEST(CliExportTail, AFileThatIsNotOursIsReplacedWhole) {
  struct Case {
    const char* command;
    std::string old;
  };
  // Both texts end in a comment that would count as a tail if the part before it were taken for
  // generated text.
  const std::vector<Case> cases{
      {"export-pin", "/* hand written */\n&pinctrl {\n};\n/* mine */\n"},
      {"export-power", "&other {\n};\n/* mine */\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    const fs::path out = dir / "board.dtsi";
    write_bytes(out, c.old);
    const Outcome o = export_to(c.command, "CV7100-EVB.ppr", out);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(read_bytes(out), generated(c.command, "CV7100-EVB.ppr"));
  }
}

TEST(CliExportTail, NoKeepBelongsToTheExports) {
  for (const std::string command : {"collisions", "validate", "pins"}) {
    const Outcome o =
        run_cli({"--data", kSourceData.string(), command, (kSourceData / "CV7100-EVB.ppr").string(), "--no-keep"});
    EXPECT_EQ(o.exit_code, 2) << command;
    // The message ties exit code 2 to the option rather than to some other refusal.
    EXPECT_NE(o.err.find("has no option --no-keep"), std::string::npos) << o.err;
  }
}

}  // namespace

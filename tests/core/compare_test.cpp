/*
 * Checks how two maps of pin routes or power domains are compared, and the exact text that reports
 * the result. compare_maps sorts names into four groups: only in the current map, only in the
 * other, different, and equal. The groups carry names but no values, so compare_rows and
 * compare_result_text take the same two maps again, in the same order, to fill in each side.
 * Expected strings are spelled out blank by blank, so a change to the column width, the marks or
 * the field order shows up here. The last tests go through files, comparing a saved project with
 * its copy and two ways of reading the same routes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ppr/export/compare.h"
#include "ppr/store/file_util.h"
#include "ppr/model/ppr.h"
#include "scratch.h"

using namespace ppr;

namespace {

using Names = std::vector<std::string>;

// Builds rows in the order given, which the tests rely on: the expected groups follow insertion
// order, not the alphabet. A row holds supported voltages, supply and voltage, in that order.
JsonMap power_map(std::initializer_list<std::pair<const char*, std::vector<const char*>>> entries) {
  JsonMap m;
  for (const auto& [name, values] : entries) {
    Json row = Json::array();
    for (const char* v : values) row.push_back(v);
    m.put(name, row);
  }
  return m;
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }
std::string stars(std::size_t n) { return std::string(n, '*'); }

}  // namespace

// Fixes both the grouping and the full text. B1 and C1 hold only empty values yet still land in
// the one-sided groups, because a name's presence decides that, not its contents.
TEST(Compare, PowerGroupsComparedOnSupplyAndVoltageOnly) {
  const JsonMap current = power_map({{"Z1", {"3.3V", "S1", "V1"}},
                                     {"DIFF", {"1.8V", "vcc_a", "1.8V"}},
                                     {"SAME", {"1.8V/3.3V", "vcc_io", "3.3V"}},
                                     {"B1", {"1.8V", "", ""}}});
  const JsonMap other = power_map({{"Q1", {"1.8V", "vcc_q", "1.8V"}},
                                   {"SAME", {"3.3V", "vcc_io", "3.3V"}},  // support text differs: still equal
                                   {"DIFF", {"1.8V", "vcc_b", "1.8V"}},
                                   {"C1", {"", "", ""}}});
  const CompareGroups g = compare_maps(COMPARE_POWER, current, other);
  // Names missing on the right come in the current map's order, so Z1 stays before B1; the next
  // check does the same with the other map's order.
  EXPECT_EQ(g.right_blank, (Names{"Z1", "B1"}));
  EXPECT_EQ(g.left_blank, (Names{"Q1", "C1"}));
  EXPECT_EQ(g.diff, (Names{"DIFF"}));
  EXPECT_EQ(g.same, (Names{"SAME"}));

  // Line "name=Z1    supply=S1    voltage=V1" has 34 characters, so 30 blanks pad it to 64.
  // clang-format off
  const std::string expected =
      stars(29) + "a.ppr" + stars(30) + "    " + stars(25) + "demo_board.ppr" + stars(25) + "\n" +
      "name=Z1    supply=S1    voltage=V1" + spaces(30) + ">>>>    \n" +
      "name=B1    supply=    voltage=" + spaces(34) + ">>>>    \n" +
      spaces(64) + "<<<<    name=Q1    supply=vcc_q    voltage=1.8V\n" +
      spaces(64) + "<<<<    name=C1    supply=    voltage=\n" +
      "name=DIFF    supply=vcc_a    voltage=1.8V" + spaces(23) + "!===    name=DIFF    supply=vcc_b    voltage=1.8V\n" +
      "name=SAME    supply=vcc_io    voltage=3.3V" + spaces(22) + "====    name=SAME    supply=vcc_io    voltage=3.3V\n";
  // clang-format on
  EXPECT_EQ(compare_result_text(COMPARE_POWER, g, current, other, "a.ppr", "demo_board.ppr"), expected);
}

// A route row holds pull, strength, slew, schmitt, direction and level by position. Only positions
// 4, 0 and 1 are compared, and they are shown in that order.
TEST(Compare, IOMuxComparedOnDirPullAndStrengthOnly) {
  JsonMap current, other;
  current.put("UART2_TX", Json::array({"up", "level2", "fast", "enable", "O", "high"}));
  other.put("UART2_TX", Json::array({"up", "level2", "slow", "", "O", "low"}));  // slew/schmitt/level ignored
  // This pair differs in strength alone and the next in direction alone, so each field is shown to
  // be enough for a difference.
  current.put("I2C1_SDA", Json::array({"up", "level2", "", "", "I/O", ""}));
  other.put("I2C1_SDA", Json::array({"up", "level3", "", "", "I/O", ""}));
  current.put("SPI0_CLK", Json::array({"", "", "", "", "O", ""}));
  other.put("SPI0_CLK", Json::array({"", "", "", "", "I", ""}));
  // Missing positions count as empty, so this one-value row equals the six-value row that spells
  // the blanks out.
  current.put("GPIO0_A1", Json::array({"down"}));  // a short row shows empty values
  other.put("GPIO0_A1", Json::array({"down", "", "", "", "", ""}));

  const CompareGroups g = compare_maps(COMPARE_PIN, current, other);
  EXPECT_TRUE(g.right_blank.empty());
  EXPECT_TRUE(g.left_blank.empty());
  EXPECT_EQ(g.diff, (Names{"I2C1_SDA", "SPI0_CLK"}));
  EXPECT_EQ(g.same, (Names{"UART2_TX", "GPIO0_A1"}));

  EXPECT_EQ(compare_line(COMPARE_PIN, "UART2_TX", *current.find("UART2_TX")),
            "name=UART2_TX    dir=O    pull=up    ds=level2");
  EXPECT_EQ(compare_line(COMPARE_PIN, "GPIO0_A1", *current.find("GPIO0_A1")),
            "name=GPIO0_A1    dir=    pull=down    ds=");
  // A null row gives empty fields instead of failing. Values that are not text are shown as JSON
  // writes them, so 3 becomes "3" and null becomes "null".
  EXPECT_EQ(compare_line(COMPARE_POWER, "D", Json()), "name=D    supply=    voltage=");
  EXPECT_EQ(compare_line(COMPARE_POWER, "D", Json::array({"", 3, nullptr})), "name=D    supply=3    voltage=null");

  // The last argument asks for equal names too: the two differences come first, then the two equal
  // rows. Without it only the differences remain.
  const auto rows = compare_rows(COMPARE_PIN, g, current, other, true);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].kind, COMPARE_DIFF);
  EXPECT_EQ(rows[1].right, "name=SPI0_CLK    dir=I    pull=    ds=");
  EXPECT_EQ(rows[3].kind, COMPARE_EQUAL);
  EXPECT_EQ(rows[3].left, "name=GPIO0_A1    dir=    pull=down    ds=");
  EXPECT_EQ(compare_rows(COMPARE_PIN, g, current, other, false).size(), 2u);
}

// The two maps list their names in different orders, so the row order can only come from the
// groups.
TEST(Compare, RowsFollowTheGroupOrderWithBlankSides) {
  const JsonMap current = power_map({{"EQ", {"", "s", "v"}}, {"MINE", {"", "s", "v"}}, {"DF", {"", "a", ""}}});
  const JsonMap other = power_map({{"DF", {"", "b", ""}}, {"THEIRS", {"", "t", "w"}}, {"EQ", {"", "s", "v"}}});
  const CompareGroups g = compare_maps(COMPARE_POWER, current, other);
  const auto rows = compare_rows(COMPARE_POWER, g, current, other, true);
  std::vector<CompareResult> kinds;
  std::string marks;
  for (const auto& r : rows) {
    kinds.push_back(r.kind);
    marks += compare_mark(r.kind);
  }
  EXPECT_EQ(kinds, (std::vector<CompareResult>{COMPARE_RIGHT_BLANK, COMPARE_LEFT_BLANK, COMPARE_DIFF, COMPARE_EQUAL}));
  // The four marks joined: ">>>>", "<<<<", "!===" and "====", each four characters wide.
  EXPECT_EQ(marks, ">>>><<<<!=======");
  EXPECT_EQ(rows[0].left, "name=MINE    supply=s    voltage=v");
  EXPECT_TRUE(rows[0].right.empty());
  EXPECT_TRUE(rows[1].left.empty());
  EXPECT_EQ(rows[1].right, "name=THEIRS    supply=t    voltage=w");
}

// The name is centred in 64 characters and an odd star goes to the right: "a.ppr" leaves 59, split
// 29 and 30. The Chinese name gets 58 stars for its 6 characters; counting its 10 bytes would give
// 54.
TEST(Compare, HeaderCentringCountsCharacters) {
  const std::string name64(64, 'n');
  const std::string name70(70, 'n');
  const std::string name63(63, 'n');
  const std::string chinese = "\xe6\x9d\xbf\xe5\xad\x90.ppr";  // 6 characters, 10 bytes
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"", stars(64)},
      {"a.ppr", stars(29) + "a.ppr" + stars(30)},
      {"demo_board.ppr", stars(25) + "demo_board.ppr" + stars(25)},
      {name63, name63 + "*"},
      {name64, name64},
      {name70, name70},
      {chinese, stars(29) + chinese + stars(29)},
  };
  for (const auto& c : cases) EXPECT_EQ(centre_in_stars(c.name), c.expected) << c.name;

  const JsonMap empty;
  const CompareGroups none = compare_maps(COMPARE_PIN, empty, empty);
  // With nothing to compare the header line is still written, and a name over 64 characters is not
  // cut.
  EXPECT_EQ(compare_result_text(COMPARE_PIN, none, empty, empty, "", name70), stars(64) + "    " + name70 + "\n");
}

TEST(Compare, LongAndWideLinesInTheResultFile) {
  JsonMap current, other;
  const std::string long_name = "PCIE30X2_CLKREQN_M1_VERY_LONG_ROUTE_NAME";
  current.put(long_name, Json::array({"up", "level5", "", "", "I/O", ""}));
  other.put(long_name, Json::array({"down", "level5", "", "", "I/O", ""}));
  const std::string wide = "\xe4\xb8\xad\xe6\x96\x87";  // two characters, six bytes
  // Added second but expected first in the text, since names found only on the left come before
  // differences.
  current.put(wide, Json::array({"", "", "", "", "", ""}));

  const CompareGroups g = compare_maps(COMPARE_PIN, current, other);
  const std::string text = compare_result_text(COMPARE_PIN, g, current, other, "x.ppr", "y.ppr");
  const std::string long_line = "name=" + long_name + "    dir=I/O    pull=up    ds=level5";
  // The line is 80 characters long, so it gets no padding and the mark follows it directly. This
  // guard keeps the case meaningful if the name is ever shortened.
  ASSERT_GT(long_line.size(), 64u);
  // The wide line "name=中文    dir=    pull=    ds=" has 31 characters: 33 blanks make 64.
  const std::string expected_body = "name=" + wide + "    dir=    pull=    ds=" + spaces(33) + ">>>>    \n" +
                                    long_line + "!===    name=" + long_name + "    dir=I/O    pull=down    ds=level5\n";
  // Skips the header line, which other tests cover.
  EXPECT_EQ(text.substr(text.find('\n') + 1), expected_body);
}

TEST(Compare, ProjectAgainstItsCopyAndTheWrittenFile) {
  scratch::ScratchDir dir;
  JsonMap routes;
  routes.put("UART0_RX", Json::array({"up", "", "", "", "I", ""}));
  JsonMap power;
  power.put("VCCIO1", Json::array({"1.8V/3.3V", "vcc_3v3", "3.3V"}));
  PPR project("CV7100", "board", &routes, &power);
  // Saving must come before the copy, and it also gives the project the path whose file name heads
  // the left column below.
  project.save(dir / "board.ppr");
  fs::copy_file(dir / "board.ppr", dir / "copy.ppr");
  const PPR copy = PPR::create_from_file(dir / "copy.ppr");

  for (CompareType type : {COMPARE_PIN, COMPARE_POWER}) {
    const CompareGroups g = compare_maps(type, compared_map(project, type), compared_map(copy, type));
    EXPECT_EQ(g.same.size(), 1u);
    EXPECT_TRUE(g.diff.empty() && g.left_blank.empty() && g.right_blank.empty());
    // Equal rows are left out here, so identical projects give no rows at all.
    EXPECT_TRUE(compare_rows(type, g, compared_map(project, type), compared_map(copy, type), false).empty());
  }

  const CompareGroups g = compare_maps(COMPARE_POWER, project.IOPower(), copy.IOPower());
  const std::string text =
      compare_result_text(COMPARE_POWER, g, project.IOPower(), copy.IOPower(),
                          file_name_part(project.SavePath().string()), file_name_part(copy.SavePath().string()));
  write_compare_result(dir / "out.diff", text);
  const std::string line = "name=VCCIO1    supply=vcc_3v3    voltage=3.3V";
  // The expected text goes through platform_lines because the written file is compared byte for
  // byte, line ends included.
  EXPECT_EQ(read_file(dir / "out.diff"),
            scratch::platform_lines(stars(27) + "board.ppr" + stars(28) + "    " + stars(28) + "copy.ppr" + stars(28) +
                                    "\n" + line + spaces(64 - line.size()) + "====    " + line + "\n"));
  EXPECT_EQ(file_name_part(""), "");
}

// A check reads the other project's routes where the file's document holds them, the window reads them
// as JSON values: both must give the same compared values, whatever a hand-edited row holds.
TEST(Compare, RoutesReadInTheDocumentCompareAsTheirJsonValues) {
  scratch::ScratchDir dir;
  write_file_atomic(dir / "odd.ppr", R"({"name": "odd", "chip": "CV7100", "io_power_domain": {}, "io_route": {
      "PLAIN": ["up", "level 2", "", "", "I/O", ""],
      "NUMBERS": [1, 2.50, "", "", true, null],
      "NESTED": [["a"], {"b": 1}, "", "", "O", ""],
      "SHORT": ["down"],
      "TEXT": "not a row",
      "ESCAPED": ["\u00e9\n", "", "", "", "I", ""],
      "PLAIN": ["down", "level 3", "", "", "O", ""]}})",
                    LineEnd::LF);
  const PPR stored = PPR::create_from_file(dir / "odd.ppr");
  const ComparedMap from_document = compared_values(stored, COMPARE_PIN);
  EXPECT_NE(stored.stored_routes(), nullptr);  // read in the document, not converted
  // Loaded a second time so that asking for the JSON routes cannot affect the object checked
  // above.
  const PPR converted = PPR::create_from_file(dir / "odd.ppr");
  const ComparedMap from_json = compared_values(COMPARE_PIN, converted.IORoute());
  EXPECT_EQ(from_document, from_json);
  // Seven members but six names: PLAIN repeats, and its last row is the one kept.
  EXPECT_EQ(from_document.size(), 6u);
  EXPECT_EQ(*from_document.find("PLAIN"), (Names{"O", "down", "level 3"}));
  // Numbers are compared by value, not spelling, so 2.50 reads as "2.5".
  EXPECT_EQ(*from_document.find("NUMBERS"), (Names{"true", "1", "2.5"}));
  EXPECT_EQ(*from_document.find("SHORT"), (Names{"", "down", ""}));
  // Arrays and objects are shown as compact JSON, without the blank that the file has after the
  // colon.
  EXPECT_EQ(compare_line(COMPARE_PIN, "NESTED", *from_document.find("NESTED")),
            R"(name=NESTED    dir=O    pull=["a"]    ds={"b":1})");
}

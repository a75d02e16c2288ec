// Importing device-tree include files into a new project: a hand-written board file comes in as the
// expected routes, supplies and notes; our own exports of seeded random projects, on the demo chips and
// on generated chips, import to projects that export the same bytes again. Every random case prints its
// seed; MUXSMITH_IMPORT_SEED=N runs that case alone.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ppr/export/power_export.h"
#include "ppr/import/dts_import.h"
#include "ppr/import/dts_source.h"
#include "ppr/model/open_project.h"
#include "ppr/model/ppr.h"
#include "ppr/model/text_util.h"
#include "ppr/store/file_util.h"
#include "chip_fixture.h"

namespace {

using ppr::Json;
namespace fs = std::filesystem;

const fs::path kData = fs::path(MUXSMITH_SOURCE_DIR) / "data";
const fs::path kFixtures = fs::path(MUXSMITH_FIXTURES) / "import";

// Property vocabulary of route rows, the empty text first.
const std::vector<std::vector<std::string>> kVocabulary{
    {"", "none", "pull-up", "pull-down"},
    {"", "disable", "level 0", "level 1", "level 2", "level 3", "level 4", "level 5", "level 6"},
    {"", "level 0", "level 1", "level 2", "level 3"},
    {"", "disable", "no-schmitt", "schmitt"},
    {"", "I", "O", "I/O"},
    {"", "Low", "High"}};

// Parses each demo chip once and shares it between tests. The pointee is const, so no case can
// change what a later one sees; a test that needs a changed chip builds its own.
std::shared_ptr<const Json> demo_chip(const std::string& chip) {
  static std::map<std::string, std::shared_ptr<const Json>> cache;
  auto& c = cache[chip];
  if (!c) c = std::make_shared<const Json>(ppr::read_json_file(kData / (chip + ".json")));
  return c;
}

// Answers with the given chip whatever name is asked for, so a generated chip that exists in no
// file can be opened like a demo chip. The lambda holds its own shared_ptr, which keeps the chip
// alive as long as the lookup.
ppr::ChipLookup lookup(std::shared_ptr<const Json> chip) {
  return [chip](const std::string&) -> std::optional<ppr::ChipRef> { return ppr::ChipRef{chip, "chip.json"}; };
}

// A new project of the chip with the files imported into it.
struct Imported {
  std::unique_ptr<ppr::OpenProject> project;
  ppr::ImportResult result;
};
// Runs the whole import as the tests need it: a fresh project of the chip, the text read against
// it, the result applied. The names "pinctrl.dtsi" and "io.dtsi" given here are the ones the notes
// carry, and expect_notes selects by them. Without `power` no IO-domain file takes part.
Imported import_into_new(std::shared_ptr<const Json> chip, const std::string& pinctrl,
                         const std::optional<std::string>& power = std::nullopt) {
  Imported out;
  out.project = ppr::OpenProject::create(chip->at("chip").get<std::string>(), "imported", std::nullopt, lookup(chip));
  std::optional<ppr::ImportFile> power_file;
  if (power) power_file = ppr::ImportFile{"io.dtsi", *power};
  out.result = ppr::import_dts(*out.project, ppr::ImportFile{"pinctrl.dtsi", pinctrl}, power_file);
  // Reading and applying are separate steps: the result holds the notes and counts, and the tests
  // look at the project only after this call.
  ppr::apply_import(*out.project, out.result);
  return out;
}

// This text and that of io_domain_of are what a round trip compares, so two projects count as
// equal when they export the same bytes, even if their stored property texts differ.
std::string pinctrl_of(const ppr::OpenProject& p) { return p.routes()->get_dts_string(p.chip_name()); }
std::string io_domain_of(const ppr::OpenProject& p) { return ppr::io_domain_dts(p.power_rows()); }

// One "file:line: reason" line for each note, used as the failure message wherever notes or routes
// are not the expected ones.
std::string notes_text(const ppr::ImportResult& r) {
  std::string out;
  for (const auto& n : r.notes)
    out += fmt::format("{}:{}: {}{}\n", n.file, n.line, n.reason, n.skipped ? " [skipped]" : "");
  return out;
}

// A Chinese character in UTF-8 text (U+4E00 to U+9FFF: a lead byte E4 to E9).
bool has_chinese(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0xE4 && b <= 0xE9;
  });
}

// The Chinese window shows a note's Chinese reason: there is one, and it is Chinese.
void expect_chinese_reason(const ppr::ImportNote& n) {
  EXPECT_TRUE(has_chinese(n.reason_cn)) << n.reason << " / " << n.reason_cn;
  EXPECT_EQ(n.reason_for("cn"), n.reason_cn);
  EXPECT_EQ(n.reason_for("eng"), n.reason);
}

// --- The hand-written board files -----------------------------------------------------------------

struct ExpectedNote {
  int line;
  const char* says;  // a part of the reason
  // True when the line brought nothing into the project, false when it was imported and the note
  // only tells what was assumed or left out.
  bool skipped;
};

void expect_notes(const std::vector<ppr::ImportNote>& notes, const std::string& file,
                  const std::vector<ExpectedNote>& expected) {
  std::vector<const ppr::ImportNote*> of_file;
  for (const auto& n : notes)
    if (n.file == file) of_file.push_back(&n);
  ASSERT_EQ(of_file.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(fmt::format("note {}: {}:{}: {}", i, of_file[i]->file, of_file[i]->line, of_file[i]->reason));
    EXPECT_EQ(of_file[i]->line, expected[i].line);
    EXPECT_NE(of_file[i]->reason.find(expected[i].says), std::string::npos) << expected[i].says;
    EXPECT_EQ(of_file[i]->skipped, expected[i].skipped);
    expect_chinese_reason(*of_file[i]);
  }
}

// An import's commands are the user's edits: applied at once (apply_import) or one by one, they leave
// the same change log, with the same records for undo, and the same tables.
TEST(DtsImport, AppliedAtOnceOrOneByOneTheImportLeavesTheSameLog) {
  const Imported at_once = import_into_new(demo_chip("CV7100"), ppr::read_file(kFixtures / "board-pinctrl.dtsi"),
                                           ppr::read_file(kFixtures / "board-io-domain.dtsi"));
  auto one_by_one = ppr::OpenProject::create("CV7100", "imported", std::nullopt, lookup(demo_chip("CV7100")));
  std::vector<ppr::UndoRecord> answered;
  for (const ppr::Command& c : at_once.result.commands)
    if (const ppr::CommandResult r = one_by_one->apply(c); r.record) answered.push_back(*r.record);
  // A third takes the commands over: its records are made of the commands' own parameters.
  auto taken = ppr::OpenProject::create("CV7100", "imported", std::nullopt, lookup(demo_chip("CV7100")));
  ppr::apply_import(*taken, std::vector<ppr::Command>(at_once.result.commands));
  const auto& log = at_once.project->history().undo_list();
  const auto& other = one_by_one->history().undo_list();
  const auto& moved = taken->history().undo_list();
  ASSERT_GT(log.size(), 10u);
  ASSERT_EQ(other.size(), log.size());
  ASSERT_EQ(moved.size(), log.size());
  // The one-by-one caller was answered each record as it went into the log (newest first there).
  ASSERT_EQ(answered.size(), log.size());
  for (std::size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(i);
    const ppr::UndoRecord& r = log[i].record;
    EXPECT_EQ(r.op, other[i].record.op);
    EXPECT_EQ(r.undo, other[i].record.undo);
    EXPECT_EQ(moved[i].record.op, r.op);
    EXPECT_EQ(moved[i].record.undo, r.undo);
    EXPECT_EQ(r.undo, answered[log.size() - 1 - i].undo);
    const ppr::LogRow a = ppr::log_row(r), b = ppr::log_row(other[i].record);
    EXPECT_EQ(std::tie(a.pin, a.route, a.content), std::tie(b.pin, b.route, b.content));
  }
  EXPECT_EQ(pinctrl_of(*at_once.project), pinctrl_of(*one_by_one));
  EXPECT_EQ(taken->routes()->data(), at_once.project->routes()->data());
  // Undone step by step, the import goes back to nothing in all of them.
  for (auto* p : {at_once.project.get(), one_by_one.get(), taken.get()})
    while (!p->history().undo_list().empty())
      for (const ppr::Command& c : p->history().undo()) p->apply(c);
  EXPECT_EQ(at_once.project->routes()->data().size(), 0u);
  EXPECT_EQ(one_by_one->routes()->data().size(), 0u);
  EXPECT_EQ(taken->routes()->data().size(), 0u);
}

// One import of both fixture files is checked from every side: routes with their properties, pin
// table, notes by line, supplies and the three counts. The line numbers and texts below belong to
// the fixture files, so an edit there has to be followed here.
TEST(DtsImport, HandWrittenBoardFilesImportTheirRoutesSuppliesAndNotes) {
  const Imported im = import_into_new(demo_chip("CV7100"), ppr::read_file(kFixtures / "board-pinctrl.dtsi"),
                                      ppr::read_file(kFixtures / "board-io-domain.dtsi"));
  SCOPED_TRACE(notes_text(im.result));

  // Route -> pull, strength, slew, schmitt, dir, level; in file order.
  const std::vector<std::pair<std::string, ppr::RouteRow>> routes{
      {"UART2_RX_M0", {"pull-up", "", "", "", "I", ""}},
      {"UART2_TX_M0", {"pull-up", "level 2", "", "", "O", ""}},
      {"UART2_CTSN_M0", {"none", "", "", "", "I", ""}},  // pin cell 12: port B, pin 4
      {"I2C1_SCL_M0", {"none", "", "", "schmitt", "I/O", ""}},
      {"I2C1_SDA_M0", {"none", "", "", "schmitt", "I/O", ""}},
      {"SDMMC0_D0", {"pull-up", "level 2", "", "", "I/O", ""}},
      {"SDMMC0_D1", {"pull-up", "level 2", "", "", "I/O", ""}},
      {"SDMMC0_DET", {"", "", "", "", "I", ""}},              // the board's own configuration: no properties
      {"SPI0_MISO", {"none", "level 3", "", "", "I/O", ""}},  // an input that the drive part makes I/O
      {"GPIO0_A2", {"", "", "", "", "O", "High"}},
  };
  const auto& data = im.project->routes()->data();
  // Must hold before the loop, which reads both sequences up to routes.size().
  ASSERT_EQ(data.size(), routes.size());
  for (std::size_t i = 0; i < routes.size(); ++i) {
    EXPECT_EQ(data.at(i).first, routes[i].first);
    EXPECT_EQ(data.at(i).second, routes[i].second) << routes[i].first;
  }
  // Each route sits on its catalogue pin in the pin table.
  EXPECT_EQ(im.project->pins()->data().find(*im.project->routes()->get_fun_pin("UART2_CTSN_M0"))->to, "UART2_CTSN_M0");

  // The first two notes belong to lines that still gave a route, so they are not marked as
  // skipped; the other five lines gave nothing.
  expect_notes(im.result.notes, "pinctrl.dtsi",
               {{28, "the comment names I2C1_SDA_M0, but the cells select I2C1_SCL_M0", false},
                {41, "&pcfg_board_det", false},
                {57, "\"bias-pull-up\" ignored", true},
                {58, "\"input-schmitt-enable\" ignored", true},
                {63, "the chip has no pin GPIO0_A7", true},
                {64, "GPIO0_A0 has no function 9", true},
                {68, "/delete-node/", true}});

  std::map<std::string, std::string> supplies;
  // An entry holds the supported voltages, the supply name and the chosen voltage, in that order.
  // Domains without a supply are listed too, with an empty name, and are left out of the
  // comparison.
  for (const auto& [domain, entry] : im.project->power())
    if (!entry[1].get<std::string>().empty()) supplies[domain] = entry[1].get<std::string>();
  EXPECT_EQ(supplies, (std::map<std::string, std::string>{
                          {"pmuio1", "vcc3v3_pmu"}, {"vccio1", "vcc_1v8"}, {"vccio3", "vcc_3v3"}}));
  // The import sets supplies only, so the third element has to stay empty for every domain, the
  // supplied ones included.
  for (const auto& [domain, entry] : im.project->power()) EXPECT_EQ(entry[2], "") << domain << ": no voltage";
  expect_notes(im.result.notes, "io.dtsi",
               {{8, "no IO domain \"vccio9\"", true},
                {10, "not one supply reference", true},
                {11, "replaces the supply of vccio3 set at line 9", false},
                {12, "\"regulator-name\" ignored", true},
                {16, "not in &pmu_io_domains", true}});

  EXPECT_EQ(im.result.routes, 10u);
  EXPECT_EQ(im.result.supplies, 3u);
  // The sum of the notes marked as skipped in both files: five in the pinctrl file and four in the
  // IO-domain file.
  EXPECT_EQ(im.result.skipped_lines, 9u);
}

// --- Configuration references, one tuple each --------------------------------------------------

struct ConfigCase {
  const char* tuple;  // on CV7100
  const char* route;  // the route it selects
  ppr::RouteRow row;  // its properties
  const char* note;   // a part of the one note, or "" for none
};

TEST(DtsImport, ConfigurationReferencesGiveTheProperties) {
  const std::vector<ConfigCase> cases{
      // GPIO function (GPIO0_A2, value 0): direction and level; a pull part alone leaves no direction.
      {"<0 CV_PA2 0 &pcfg_input>", "GPIO0_A2", {"", "", "", "", "I", ""}, ""},
      {"<0 CV_PA2 0 &pcfg_input_output>", "GPIO0_A2", {"", "", "", "", "I/O", ""}, ""},
      {"<0 CV_PA2 0 &pcfg_output_low>", "GPIO0_A2", {"", "", "", "", "O", "Low"}, ""},
      {"<0 CV_PA2 0 &pcfg_pull_down>", "GPIO0_A2", {"pull-down", "", "", "", "", ""}, ""},
      {"<0 CV_PA2 0 &pcfg_pull_none>", "GPIO0_A2", {"", "", "", "", "", ""}, ""},
      {"<0 CV_PA2 0 &pcfg_pull_up_drv_level_2>", "GPIO0_A2", {"", "", "", "", "", ""}, "GPIO function"},
      // UART0_TX (GPIO0D0, 6) is an output in the catalogue: "_smt" makes it I/O.
      {"<0 CV_PD0 6 &pcfg_pull_none>", "UART0_TX", {"none", "", "", "", "O", ""}, ""},
      {"<0 CV_PD0 6 &pcfg_pull_up_smt>", "UART0_TX", {"pull-up", "", "", "schmitt", "I/O", ""}, ""},
      {"<0 CV_PD0 6 &pcfg_pull_down_drv_level_6>", "UART0_TX", {"pull-down", "level 6", "", "", "O", ""}, ""},
      // UART0_RX (GPIO0D1, 6) is an input: "_smt" keeps it, the drive part widens it.
      {"<0 CV_PD1 6 &pcfg_pull_up_smt>", "UART0_RX", {"pull-up", "", "", "schmitt", "I", ""}, ""},
      {"<0 CV_PD1 6 &pcfg_pull_none_smt_drv_level_0>", "UART0_RX", {"none", "level 0", "", "schmitt", "I/O", ""}, ""},
      // References the export never writes: routed, as a new route is, without properties.
      {"<0 CV_PD1 6 &pcfg_pull_up_drv_level_9>", "UART0_RX", {"", "", "", "", "I", ""}, "no drive strength"},
      {"<0 CV_PD1 6 &pcfg_pull_up_drv_12ma>", "UART0_RX", {"", "", "", "", "I", ""}, "&pcfg_pull_up_drv_12ma"},
      {"<0 CV_PD1 6 &pcfg_smt_pull_up>", "UART0_RX", {"", "", "", "", "I", ""}, "&pcfg_smt_pull_up"},
      {"<0 CV_PD1 6 &uart0_cfg>", "UART0_RX", {"", "", "", "", "I", ""}, "not a &pcfg_"},
      {"<0 CV_PD1 6 0x3>", "UART0_RX", {"", "", "", "", "I", ""}, "not a &pcfg_"},
      // Pin and function cells written as numbers: 25 is port D pin 1, hexadecimal accepted.
      {"<0 25 0x6 &pcfg_pull_up>", "UART0_RX", {"pull-up", "", "", "", "I", ""}, ""},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.tuple);
    const Imported im =
        import_into_new(demo_chip("CV7100"), fmt::format("&pinctrl {{ g {{ corvane,pins = {}; }}; }};", c.tuple));
    const auto& data = im.project->routes()->data();
    ASSERT_EQ(data.size(), 1u) << notes_text(im.result);
    EXPECT_EQ(data.at(0).first, c.route);
    EXPECT_EQ(data.at(0).second, c.row);
    if (*c.note) {
      ASSERT_EQ(im.result.notes.size(), 1u) << notes_text(im.result);
      EXPECT_NE(im.result.notes[0].reason.find(c.note), std::string::npos) << notes_text(im.result);
      EXPECT_FALSE(im.result.notes[0].skipped);
      expect_chinese_reason(im.result.notes[0]);
    } else {
      EXPECT_TRUE(im.result.notes.empty()) << notes_text(im.result);
    }
  }
}

TEST(DtsImport, AGpioAndFunctionOfSeveralSignalsTakeTheOneTheCommentNames) {
  // Two signals at function 7 whose GPIO names end alike: the cells cannot tell them apart.
  auto chip = std::make_shared<Json>(fixture::demo_chip());
  (*chip)["ip"]["uart1"]["map"]["TWIN_A"] = {"D1", "GPIO1A1", "I", "0,4,7", "GRF_D", "d1_sel"};
  (*chip)["ip"]["uart1"]["map"]["TWIN_B"] = {"B3", "GPIO21A1", "O", "0,4,7", "GRF_B", "b3_sel"};
  const struct {
    const char* text;
    const char* route;
    bool noted;
  } cases[]{
      {"<1 CV_PA1 7 &pcfg_pull_none>", "TWIN_A", true},
      {"/* TWIN_B */ <1 CV_PA1 7 &pcfg_pull_none>", "TWIN_B", false},
      {"<1 CV_PA1 7 &pcfg_pull_none>, /* twin_a */", "TWIN_A", false},
      {"<1 CV_PA1 7 &pcfg_pull_none>, /* Twin_B */", "TWIN_B", false},
      // The naming comment is found however many comments come before it.
      {"/* 1 */ /* 2 */ /* 3 */ /* 4 */ /* 5 */ /* 6 */ /* 7 */ /* 8 */ /* 9 */ /* 10 */ /* 11 */ /* 12 */\n"
       "/* TWIN_B */ <1 CV_PA1 7 &pcfg_pull_none>",
       "TWIN_B", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Imported im = import_into_new(chip, fmt::format("&pinctrl {{ g {{ corvane,pins = {}; }}; }};", c.text));
    ASSERT_EQ(im.project->routes()->data().size(), 1u) << notes_text(im.result);
    EXPECT_EQ(im.project->routes()->data().at(0).first, c.route);
    ASSERT_EQ(im.result.notes.size(), c.noted ? 1u : 0u) << notes_text(im.result);
    if (c.noted) {
      EXPECT_NE(im.result.notes[0].reason.find("any of TWIN_A, TWIN_B"), std::string::npos);
    }
  }
}

// --- Reading the source text ---------------------------------------------------------------------

struct SourceCase {
  const char* name;
  const char* text;
  std::vector<std::string> routes;  // imported, in order
  std::vector<int> note_lines;
};

TEST(DtsImport, SourceTextIsReadAsTheDeviceTreeCompilerReadsIt) {
  const std::vector<SourceCase> cases{
      {"a property named with # is read, a directive is not",
       "#define X 1\n#if 0\n#endif\n&pinctrl {\n\t#pinctrl-cells = <1>;\n"
       "\tg { corvane,pins = <0 CV_PD0 6 &pcfg_pull_none>; };\n};\n",
       {"UART0_TX"},
       {5}},
      {"a directive continued with a backslash",
       "#define LONG \\\n  <0 CV_PD0 6 &pcfg_pull_none>\n&pinctrl { g { corvane,pins = <0 CV_PD1 6 &pcfg_pull_none>; "
       "}; };",
       {"UART0_RX"},
       {}},
      {"comment marks inside strings and comments inside cells",
       "&pinctrl { g { label = \"a // b /* c\"; corvane,pins = <0 /* bank */ CV_PD0 6 // x\n &pcfg_pull_none>; }; };",
       {"UART0_TX"},
       {1}},
      {"two tuples in one cell list, and cells left over",
       "&pinctrl { g { corvane,pins = <0 CV_PD0 6 &pcfg_pull_none 0 CV_PD1 6 &pcfg_pull_none>,\n<0 CV_PD2 6>; }; };",
       {"UART0_TX", "UART0_RX"},
       {2}},
      {"groups under a labelled node, anywhere in the file, and the same pin twice",
       "/ { pinctrl: pinctrl { uart0 { a: b: uart0-xfer { corvane,pins = <0 CV_PD0 6 &pcfg_pull_none>; }; }; }; };\n"
       "&{/pinctrl} { x { corvane,pins =\n <0 CV_PD0 6 &pcfg_pull_up>; }; };",
       {"UART0_TX"},
       {3}},
      {"unreadable text is skipped up to its statement's end",
       "&pinctrl {\n\tg { corvane,pins = <0 CV_PD0 6 &pcfg_pull_none; };\n"
       "\th { corvane,pins = <0 CV_PD1 6 &pcfg_pull_none>; };\n};\n}\n",
       {"UART0_RX"},
       {2, 5}},
      {"a comment that is never closed",
       "&pinctrl { g { corvane,pins = <0 CV_PD1 6 &pcfg_pull_none>; }; };\n/* open",
       {"UART0_RX"},
       {2}},
      {"bank and pin cells that name no GPIO",
       "&pinctrl { g { corvane,pins = <10 CV_PD1 6 &pcfg_pull_none>,\n"
       "<0 32 6 &pcfg_pull_none>, <0 RK_PD1 6 &pcfg_pull_none>, <0 CV_PD1 RK_FUNC_6 &pcfg_pull_none>; }; };",
       {},
       {1, 2, 2, 2}},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported im = import_into_new(demo_chip("CV7100"), c.text);
    std::vector<std::string> routes;
    for (const auto& [route, row] : im.project->routes()->data()) routes.push_back(route);
    EXPECT_EQ(routes, c.routes);
    std::vector<int> lines;
    for (const auto& n : im.result.notes) {
      lines.push_back(n.line);
      expect_chinese_reason(n);
    }
    EXPECT_EQ(lines, c.note_lines) << notes_text(im.result);
  }
}

TEST(DtsImport, CellsStayReadableWhereverTheirSourceGoes) {
  // The cells are views into the source's cleaned text; a short text (held inside a string object) must
  // not move away from them when the source is moved or copied and the original goes.
  for (const std::string text : {"a = <1 x>;", "corvane,pins = <0 CV_PD1 6 &pcfg_pull_none_drv_level_2>;"}) {
    SCOPED_TRACE(text);
    auto first = std::make_unique<ppr::DtsSource>(ppr::read_dts_source(text));
    const ppr::DtsSource copied = *first;
    const ppr::DtsSource moved = std::move(*first);
    first.reset();
    for (const ppr::DtsSource* s : {&copied, &moved}) {
      ASSERT_EQ(s->properties.size(), 1u);
      ASSERT_EQ(s->properties[0].values.size(), 1u);
      const ppr::DtsCells& cells = s->properties[0].values[0].cells;
      ASSERT_GE(cells.size(), 2u);
      std::string joined;
      for (const ppr::DtsCell& c : cells) joined += std::string(c.text) + " ";
      EXPECT_EQ(joined, text.substr(text.find('<') + 1, text.find('>') - text.find('<') - 1) + " ");
    }
  }
}

TEST(DtsImport, CommentsAndStringsAreFoundAtAnyPlaceOfALongLine) {
  // The reader steps over a line's text many bytes at a time: a comment mark, a quote or a line feed at
  // any of 40 places must still stop it.
  for (std::size_t k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    const std::string pad(k, 'x');
    const std::string text = "p = \"" + pad + "//s\"; q = <" + pad + "1>; // c" + pad + "\nr = \"" + pad + "\";";
    const ppr::DtsSource source = ppr::read_dts_source(text);
    ASSERT_EQ(source.properties.size(), 3u);
    EXPECT_EQ(source.properties[0].values.at(0).text, pad + "//s");
    EXPECT_EQ(source.properties[1].values.at(0).cells.at(0).text, pad + "1");
    EXPECT_EQ(source.properties[2].values.at(0).text, pad);
    EXPECT_EQ(source.properties[2].line, 2);
    ASSERT_EQ(source.comments.size(), 1u);
    EXPECT_EQ(source.comments[0].text, "c" + pad);
    EXPECT_EQ(source.comments[0].begin, text.find("// c"));
    EXPECT_TRUE(source.ignored.empty());
  }
}

// A reader that called itself for each node would need 200000 nested stack frames here and could
// run out of stack. The text goes to read_dts_source directly, without a project or chip.
TEST(DtsImport, DeepNestingIsReadWithoutRecursion) {
  std::string text;
  constexpr int kDepth = 200000;
  for (int i = 0; i < kDepth; ++i) text += "n {";
  text += "corvane,pins = <0 CV_PD1 6 &pcfg_pull_none>;";
  for (int i = 0; i < kDepth; ++i) text += "};";
  const ppr::DtsSource source = ppr::read_dts_source(text);
  ASSERT_EQ(source.properties.size(), 1u);
  // Depth counts the nodes open around the property, so it equals the number of "n {" written
  // before it.
  EXPECT_EQ(source.properties[0].depth, static_cast<std::size_t>(kDepth));
  EXPECT_TRUE(source.ignored.empty());
}

// --- Round trips of our own exports --------------------------------------------------------------

std::vector<unsigned> seeds(unsigned cases) {
  if (const char* one = std::getenv("MUXSMITH_IMPORT_SEED")) return {static_cast<unsigned>(std::stoul(one))};
  std::vector<unsigned> out;
  // The multiplied value is the seed itself (104729, 209458, ...), and it is also what a failure
  // prints, so it can be put into the variable as it stands.
  for (unsigned i = 1; i <= cases; ++i) out.push_back(i * 104729u);
  return out;
}

// A project of the chip: a random share of its signals routed with random property texts (the program's
// vocabulary and the chip's own labels), some domains supplied, in a random order.
ppr::PPR random_project(std::mt19937& rng, const Json& chip) {
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::vector<std::vector<std::string>> words = kVocabulary;
  const char* tables[] = {"pull", "drive_strength", "slew", "schmitt"};
  for (int t = 0; t < 4; ++t)
    for (const auto& label : chip.at(tables[t]).at("key_value")) words[t].push_back(label.get<std::string>());
  const ppr::SignalDS signals(chip);
  std::vector<std::string> names;
  for (const auto& [name, row] : signals) names.emplace_back(name);
  std::shuffle(names.begin(), names.end(), rng);
  const std::size_t share = 1 + pick(4);
  ppr::JsonMap routes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (pick(share + 1) != 0) continue;
    Json row = Json::array();
    for (const auto& w : words) row.push_back(w[pick(w.size())]);
    routes.put(names[i], row);
  }
  ppr::JsonMap power;
  const ppr::PowerDomains domains(chip.at("power_domain"));
  for (const auto& [name, d] : domains.domains())
    if (pick(3) != 0) power.put(name, Json::array({d.support, pick(2) ? "vcc_" + name : "VDD_IO" + name, "1.8V"}));
  return ppr::PPR(chip.at("chip").get<std::string>(), "random", &routes, &power);
}

// Export, import into a new project, export again: the same bytes, and nothing to note. Answers the
// number of routes exported.
std::size_t expect_round_trip(std::shared_ptr<const Json> chip, const ppr::PPR& original) {
  // The original is opened as an existing project, while the imported one starts from an empty new
  // project, so whatever the second export holds must have come through the text.
  const auto opened = ppr::OpenProject::open(original, ppr::ChipRef{chip, "chip.json"});
  const std::string pinctrl = pinctrl_of(*opened);
  const std::string io_domain = io_domain_of(*opened);
  const Imported im = import_into_new(chip, pinctrl, io_domain);
  // Checks use EXPECT throughout, as ASSERT cannot be used in a function that returns a value; the
  // callers look at HasFailure or at the count returned.
  EXPECT_TRUE(im.result.notes.empty()) << notes_text(im.result);
  EXPECT_EQ(im.result.skipped_lines, 0u);
  EXPECT_EQ(pinctrl_of(*im.project), pinctrl);
  EXPECT_EQ(io_domain_of(*im.project), io_domain);
  // The counts are those of the exported lines.
  std::size_t tuples = 0, supply_lines = 0;
  // Each exported tuple has one "&pcfg_" reference, so counting these in the text gives a number
  // of routes that does not rely on the importer.
  for (std::size_t at = pinctrl.find("&pcfg_"); at != std::string::npos; at = pinctrl.find("&pcfg_", at + 1)) ++tuples;
  for (std::size_t at = io_domain.find("-supply"); at != std::string::npos; at = io_domain.find("-supply", at + 1))
    ++supply_lines;
  EXPECT_EQ(im.result.routes, tuples);
  EXPECT_EQ(im.result.supplies, supply_lines);
  return tuples;
}

// Each chip gets 40 projects, or a single one when the variable names a seed.
TEST(DtsImportRoundTrip, DemoChipsRandomProjectsExportTheSameBytes) {
  for (const char* name : {"CV7100", "CV7200"}) {
    const auto chip = demo_chip(name);
    std::size_t exported = 0;
    for (unsigned seed : seeds(40)) {
      SCOPED_TRACE(fmt::format("{} seed {} (MUXSMITH_IMPORT_SEED={})", name, seed, seed));
      std::mt19937 rng(seed);
      exported += expect_round_trip(chip, random_project(rng, *chip));
      // Ends the test at the first failing seed, so the log shows one case to run again rather
      // than many of the same kind.
      if (HasFailure()) return;
    }
    // Two empty exports would compare equal, so this makes sure that the rounds had routes to
    // carry.
    EXPECT_GT(exported, 0u);
  }
}

TEST(DtsImportRoundTrip, ShippedBoardTemplatesExportTheSameBytes) {
  for (const char* name : {"CV7100", "CV7200"}) {
    SCOPED_TRACE(name);
    EXPECT_GT(expect_round_trip(demo_chip(name), ppr::PPR::create_from_file(kData / (std::string(name) + "-EVB.ppr"))),
              0u);
  }
}

// A chip in the shape of the shipped ones, with property labels of its own: GPIOs named
// GPIO<bank><port><pin>, each ball's GPIO function at value 0 and peripheral functions at free values
// 1..13; IO domains named in either case, some listed by an extra group.
Json generated_chip(std::mt19937& rng, const std::string& name) {
  // Works as in random_project and draws from the same generator, so the same rule about the order
  // of calls holds here.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  // A ball while the chip is being built: its GPIO, the register and field that select its
  // function, the function values already given out and the names of its functions, the GPIO
  // signal first.
  struct Ball {
    std::string name, gpio, reg, field;
    // One flag for each function value from 0 to 13. The written-out type is needed because braces
    // would make a list of two elements instead of 14 flags.
    std::vector<bool> used = std::vector<bool>(14, false);
    std::vector<std::string> functions;
  };
  std::vector<Ball> balls;
  Json ips = Json::object(), pins = Json::object();
  Json gpio_ip{{"map", Json::object()}, {"signal", Json::array()}, {"mode", Json::array()}};
  // A sorted map, so the domains made from it below come in the same order for the same seed.
  std::map<std::string, std::vector<std::string>> bank_gpios;
  const std::size_t banks = 1 + pick(4);
  for (std::size_t b = 0; b < banks; ++b)
    for (char port : std::string("ABCD")) {
      // Each port has 1 to 8 pins, numbered from 0 without gaps; with 1 to 4 banks of four ports a
      // chip has between 4 and 128 balls.
      const std::size_t count = 1 + pick(8);
      for (std::size_t n = 0; n < count; ++n) {
        Ball ball;
        ball.name = fmt::format("P{}", balls.size() + 1);
        ball.gpio = fmt::format("GPIO{}{}{}", b, port, n);
        ball.reg = fmt::format("GRF_GPIO{}{}_IOMUX", b, port);
        // Turns the port letter into lower case: bank 0, port 'B', pin 3 gives "gpio0b3_sel".
        ball.field = fmt::format("gpio{}{}{}_sel", b, char(port - 'A' + 'a'), n);
        ball.used[0] = true;
        const std::string signal = fmt::format("GPIO{}_{}{}", b, port, n);
        ball.functions.push_back(signal);
        // The columns are ball, GPIO, direction, a triple that ends in the function value,
        // register and field; the peripheral signals below use the same layout.
        gpio_ip["map"][signal] = {ball.name, ball.gpio, "I/O", "0,4,0", ball.reg, ball.field};
        gpio_ip["signal"].push_back(signal);
        // Each pin goes to the bank's "L" or "H" group at random, so a bank ends up with one or
        // two IO domains, and every GPIO belongs to exactly one.
        bank_gpios[fmt::format("{}{}", b, pick(2) ? "L" : "H")].push_back(ball.gpio);
        // Has to come last in the loop body, since the ball's texts are used up to the line before
        // and are moved away here.
        balls.push_back(std::move(ball));
      }
    }
  ips["gpio"] = gpio_ip;
  // Signals of each kind with their directions. "misc" adds the spellings "x" and "i/o", so the
  // round trip also meets direction texts other than I, O and I/O.
  const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> kinds{
      {"uart", {{"TX", "O"}, {"RX", "I"}, {"CTSN", "I"}, {"RTSN", "O"}}},
      {"i2c", {{"SCL", "I/O"}, {"SDA", "I/O"}}},
      {"spi", {{"CLK", "O"}, {"MOSI", "O"}, {"MISO", "I"}, {"CS0", "O"}}},
      {"pwm", {{"OUT", "O"}}},
      {"misc", {{"ODD", "x"}, {"LOW", "i/o"}}}};
  const std::size_t peripherals = 2 + pick(6);
  for (std::size_t p = 0; p < peripherals; ++p) {
    const auto& kind = kinds[pick(kinds.size())];
    // The running number p makes the name unique even when a kind is picked twice: "uart0",
    // "uart3".
    const std::string ip = fmt::format("{}{}", kind.first, p);
    Json entry{{"map", Json::object()}, {"signal", Json::array()}, {"mode", Json::array()}};
    for (const auto& [sig, io] : kind.second) {
      const std::string signal = ppr::to_upper(ip) + "_" + sig;
      Ball& ball = balls[pick(balls.size())];
      const std::size_t value = 1 + pick(13);
      // A signal whose value is already taken on its ball is dropped. Two signals with the same
      // GPIO and value could not be told apart by the cells, and the import would add a note where
      // the round trip expects none.
      if (ball.used[value]) continue;
      ball.used[value] = true;
      ball.functions.push_back(signal);
      entry["map"][signal] = {ball.name, ball.gpio, io, fmt::format("0,4,{}", value), ball.reg, ball.field};
      entry["signal"].push_back(signal);
    }
    // An IP that lost all its signals that way is left out of the chip.
    if (!entry["signal"].empty()) ips[ip] = entry;
  }
  // Done after the peripherals, when each ball's list is complete; a name then reads like
  // "GPIO0_A0/UART0_TX".
  for (const Ball& ball : balls) pins[ball.name] = {{"name", ppr::join(ball.functions, "/")}, {"type", 0}};

  Json power{{"vccio_key", Json::array()}, {"pmuio_key", Json::array()}, {"extra_key", Json::array()}};
  std::size_t d = 0;
  for (const auto& [group, gpios] : bank_gpios) {
    // Goes round three groups by d: 0 gives "PMUIO0" in pmuio_key, 1 gives "vccio1" in vccio_key,
    // 2 gives "vccio2" in extra_key, 3 gives "PMUIO3" again in pmuio_key.
    const std::string domain = d % 3 == 0 ? fmt::format("PMUIO{}", d) : fmt::format("vccio{}", d);
    power[d % 3 == 0 ? "pmuio_key" : d % 3 == 1 ? "vccio_key" : "extra_key"].push_back(domain);
    power[domain] = {{"gpio", gpios}, {"default", "1.8V/3.3V"}, {"nets", Json::array()}};
    ++d;
  }
  // Three choices: no labels, the program's own words, or other spellings. random_project adds the
  // chosen labels to its words, so the export meets them as property texts.
  const std::vector<Json> pulls{Json::object(),
                                {{"0", "none"}, {"1", "pull-up"}, {"2", "pull-down"}},
                                {{"0", "Disabled"}, {"1", "Pull Up"}, {"2", "Pull Down"}}};
  // The last set numbers its levels downwards and the one before it names currents, so a label's
  // key and the number in its text need not agree.
  const std::vector<Json> drives{Json::object(),
                                 {{"0", "level 0"}, {"1", "level 1"}, {"2", "level 2"}, {"3", "level 3"}},
                                 {{"0", "2mA"}, {"1", "4mA"}, {"2", "8mA"}, {"3", "12mA"}},
                                 {{"0", "Level-9"}, {"1", "Level-8"}, {"2", "disable"}}};
  const std::vector<Json> schmitts{
      Json::object(), {{"0", "no-schmitt"}, {"1", "schmitt"}}, {{"0", "Off"}, {"1", "SCHMITT"}}};
  return {{"chip", name},
          {"pin", pins},
          {"ip", ips},
          {"power_domain", power},
          {"pull", {{"key_value", pulls[pick(pulls.size())]}}},
          {"drive_strength", {{"key_value", drives[pick(drives.size())]}}},
          {"slew", {{"key_value", {{"0", "slow"}, {"1", "fast"}}}}},
          {"schmitt", {{"key_value", schmitts[pick(schmitts.size())]}}}};
}

// One generator makes first the chip and then the project, so a single seed brings back both. The
// chip's name carries the seed as well.
TEST(DtsImportRoundTrip, GeneratedChipsRandomProjectsExportTheSameBytes) {
  std::size_t exported = 0;
  for (unsigned seed : seeds(200)) {
    SCOPED_TRACE(fmt::format("seed {} (MUXSMITH_IMPORT_SEED={})", seed, seed));
    std::mt19937 rng(seed);
    const auto chip = std::make_shared<const Json>(generated_chip(rng, fmt::format("CVG{}", seed)));
    exported += expect_round_trip(chip, random_project(rng, *chip));
    // As above, the first failing seed ends the test.
    if (HasFailure()) return;
  }
  EXPECT_GT(exported, 0u);
}

}  // namespace

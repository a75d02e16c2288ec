// validate: the three output formats and the exit status, on projects of the TRULES fixture chip.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_test_util.h"
#include "ppr/model/json_types.h"
#include "ppr/model/text_util.h"

namespace {

using namespace cli_test;

// Holds the .ppr projects next to a data folder with the chip they name. The data folder goes to
// the program as --data, so results here do not depend on the shipped boards.
const fs::path kRules = fs::path(MUXSMITH_FIXTURES) / "rules";
const std::string kData = (kRules / "data").string();

std::string project(const std::string& name) { return (kRules / name).string(); }

// Extra arguments come after the project file, so these runs also show that options are accepted
// behind it. Standard output is captured, since no run options are passed.
Outcome validate(const std::string& file, std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"--data", kData, "validate", file};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_cli(args);
}

// errors.ppr: every severity, four error rules, both domain warnings, one hidden property.
const char* const kErrorsText =
    "error collision: Pin A1 carries 2 routes: UART2_TX_M0, SPI1_CLK [pin=A1 routes=UART2_TX_M0|SPI1_CLK]\n"
    "error mixed-modes: IP uart2 takes its routes from 2 modes: M0 (UART2_TX_M0), M1 (UART2_RX_M1) "
    "[routes=UART2_TX_M0|UART2_RX_M1 ip=uart2]\n"
    "error unknown-route: Route OLD_SIG is not a signal of the chip [routes=OLD_SIG]\n"
    "error voltage-unsupported: Domain VCCIO2 is set to 1.8V, which is not among its supported voltages \"3.3V\" "
    "[domain=VCCIO2]\n"
    "warning domain-no-supply: Domain VCCIO3 supplies 1 routed pin and has no supply [domain=VCCIO3]\n"
    "warning domain-no-voltage: Domain VCCIO3 supplies 1 routed pin and has no voltage [domain=VCCIO3]\n"
    "info hidden-property: Route GPIO0_D1: pull \"pull-up\" is shown nowhere but exported (no direction) "
    "[routes=GPIO0_D1 property=pull]\n"
    "4 errors, 2 warnings, 1 info\n";

// Compares the whole text, so wording, order of problems and plurals are all fixed by kErrorsText.
// A project without problems still prints its count line.
TEST(CliValidate, TextIsOneLinePerProblemAndACountLine) {
  const Outcome o = validate(project("errors.ppr"));
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, kErrorsText);

  const Outcome clean = validate(project("clean.ppr"));
  EXPECT_EQ(clean.exit_code, 0);
  EXPECT_EQ(clean.out, "0 errors, 0 warnings, 0 infos\n");
}

TEST(CliValidate, ExitStatus) {
  // A null count_line marks the JSON and SARIF runs, whose output has no such line; for them the
  // exit status and the empty standard error are checked.
  struct Case {
    const char* project;
    std::vector<std::string> extra;
    int exit_code;
    const char* count_line;
  };
  // --werror changes the status and not the counts: warnings.ppr gives 0 without it and 1 with it,
  // while the line still says 0 errors. An info never fails a run, as infos.ppr stays at 0 even
  // with --werror.
  const std::vector<Case> cases{
      {"clean.ppr", {}, 0, "0 errors, 0 warnings, 0 infos"},
      {"clean.ppr", {"--werror"}, 0, "0 errors, 0 warnings, 0 infos"},
      {"infos.ppr", {"--werror"}, 0, "0 errors, 0 warnings, 1 info"},
      {"warnings.ppr", {}, 0, "0 errors, 2 warnings, 1 info"},
      {"warnings.ppr", {"--werror"}, 1, "0 errors, 2 warnings, 1 info"},
      {"errors.ppr", {}, 1, "4 errors, 2 warnings, 1 info"},
      {"errors.ppr", {"--format", "json"}, 1, nullptr},
      {"warnings.ppr", {"--format=sarif", "--werror"}, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.project) + " " + ppr::join(c.extra, " "));
    const Outcome o = validate(project(c.project), c.extra);
    EXPECT_EQ(o.exit_code, c.exit_code);
    EXPECT_EQ(o.err, "");
    if (c.count_line) {
      const std::vector<std::string> lines = ppr::split(o.out, '\n');
      // Keeps the index below from wrapping around. The clean project's single line splits into
      // two parts, the line and an empty string, so the count line is then lines[0].
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[lines.size() - 2], c.count_line);  // the text ends with a line feed
    }
  }
}

// Returns the keys in iteration order, so comparing with a vector checks the order as well as the
// presence. The expected project, chip, problems is not alphabetical and could not match if the
// object sorted its keys.
std::vector<std::string> keys(const ppr::Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// The text output's lines without the count line: "SEVERITY RULE: message [subjects]".
std::vector<std::string> text_lines() {
  // kErrorsText has seven problems and a count line, which split into nine parts with the empty
  // one after the last line feed. Dropping two leaves the seven problems.
  std::vector<std::string> lines = ppr::split(kErrorsText, '\n');
  lines.resize(lines.size() - 2);
  return lines;
}

TEST(CliValidate, JsonHasTheKeysInOrderAndLeavesAbsentSubjectsOut) {
  const Outcome o = validate(project("errors.ppr"), {"--format", "json"});
  // Stops here if the run went wrong, because parsing empty or broken output would throw and hide
  // the real cause.
  ASSERT_EQ(o.exit_code, 1);
  const ppr::Json j = ppr::Json::parse(o.out);
  EXPECT_EQ(keys(j), (std::vector<std::string>{"project", "chip", "problems"}));
  // The project name ends in a letter beyond ASCII, so this also checks that the name comes
  // through as UTF-8.
  EXPECT_EQ(j["project"], "rules errors \u677f");
  EXPECT_EQ(j["chip"], "TRULES");

  // One row per problem, in the order of kErrorsText. A subject that a problem lacks must have no
  // key at all, not a null: the collision in row 0 has pin and routes but no ip.
  const std::vector<std::vector<std::string>> expected_keys{
      {"severity", "rule", "message", "pin", "routes"},
      {"severity", "rule", "message", "routes", "ip"},
      {"severity", "rule", "message", "routes"},
      {"severity", "rule", "message", "domain"},
      {"severity", "rule", "message", "domain"},
      {"severity", "rule", "message", "domain"},
      {"severity", "rule", "message", "routes", "property"},
  };
  const ppr::Json& problems = j["problems"];
  // The loop uses one index for the problems, the expected keys and the text lines, so the sizes
  // must agree first. Adding a problem to errors.ppr means extending kErrorsText and the rows
  // above together.
  ASSERT_EQ(problems.size(), expected_keys.size());
  const std::vector<std::string> lines = text_lines();
  for (std::size_t i = 0; i < problems.size(); ++i) {
    SCOPED_TRACE(i);
    const ppr::Json& p = problems[i];
    EXPECT_EQ(keys(p), expected_keys[i]);
    // The same problem as the text line, field by field.
    const std::string head = p["severity"].get<std::string>() + " " + p["rule"].get<std::string>() + ": " +
                             p["message"].get<std::string>() + " [";
    // A search with rfind from position 0 is a test for "starts with". The head ends in " [", so
    // the message must match to its end and not just as a prefix.
    EXPECT_EQ(lines[i].rfind(head, 0), 0u) << lines[i];
  }
  // The loop stops at the opening bracket, so values of the subjects are checked here.
  EXPECT_EQ(problems[0]["pin"], "A1");
  EXPECT_EQ(problems[0]["routes"], (ppr::Json{"UART2_TX_M0", "SPI1_CLK"}));
  EXPECT_EQ(problems[1]["ip"], "uart2");
  EXPECT_EQ(problems[6]["property"], "pull");
}

// SARIF 2.1.0: the log's version and schema, one run whose driver lists the rules, one result per problem
// with its rule id (and index into the rules), level, message and the project file as the location.
void expect_sarif_log(const ppr::Json& log, const std::string& uri) {
  EXPECT_EQ(log["version"], "2.1.0");
  ASSERT_TRUE(log["$schema"].is_string());
  EXPECT_NE(log["$schema"].get<std::string>().find("sarif-2.1.0"), std::string::npos);
  ASSERT_TRUE(log["runs"].is_array());
  ASSERT_EQ(log["runs"].size(), 1u);
  const ppr::Json& run = log["runs"][0];
  const ppr::Json& driver = run["tool"]["driver"];
  EXPECT_EQ(driver["name"], "muxsmith-cli");
  ASSERT_TRUE(driver["rules"].is_array());
  // Collects the ids to catch duplicates: insert reports false in second when the id is already
  // there.
  std::set<std::string> ids;
  for (const auto& rule : driver["rules"]) {
    ASSERT_TRUE(rule["id"].is_string());
    EXPECT_TRUE(ids.insert(rule["id"].get<std::string>()).second) << "rule listed twice: " << rule["id"];
    EXPECT_FALSE(rule["shortDescription"]["text"].get<std::string>().empty());
  }
  // errors.ppr breaks each of these seven rules once. The set ignores the order of the list; the
  // ruleIndex check below ties each result to its entry.
  EXPECT_EQ(ids, (std::set<std::string>{"collision", "mixed-modes", "unknown-route", "domain-no-supply",
                                        "domain-no-voltage", "voltage-unsupported", "hidden-property"}));

  const std::vector<std::string> lines = text_lines();
  const ppr::Json& results = run["results"];
  ASSERT_TRUE(results.is_array());
  // Results must come in the order of the text lines, since both are read with the same index.
  ASSERT_EQ(results.size(), lines.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const ppr::Json& r = results[i];
    const std::string rule_id = r["ruleId"].get<std::string>();
    // The severity is the first word of the text line, for example "warning" in "warning
    // domain-no-supply: ...".
    const std::string severity = lines[i].substr(0, lines[i].find(' '));
    EXPECT_EQ(lines[i].rfind(severity + " " + rule_id + ": " + r["message"]["text"].get<std::string>() + " [", 0), 0u);
    EXPECT_EQ(driver["rules"][r["ruleIndex"].get<std::size_t>()]["id"], rule_id);
    // SARIF has no "info" level; an info is a note.
    EXPECT_EQ(r["level"], severity == "info" ? "note" : severity);
    ASSERT_TRUE(r["locations"].is_array());
    ASSERT_EQ(r["locations"].size(), 1u);
    EXPECT_EQ(r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], uri);
  }
}

TEST(CliValidate, SarifIsA210LogWithTheProjectFileAsLocation) {
  // An absolute path becomes a file URI.
  const std::string absolute = fs::absolute(project("errors.ppr")).lexically_normal().string();
  const Outcome a = validate(absolute, {"--format", "sarif"});
  ASSERT_EQ(a.exit_code, 1);
  // The path already begins with a slash, so the URI has three. It is compared unencoded, so this
  // needs a source path without characters that would be percent-encoded.
  expect_sarif_log(ppr::Json::parse(a.out), "file://" + absolute);

  // A relative path stays relative, as code-scanning services resolve it against the repository.
  const fs::path relative = fs::relative(absolute, fs::current_path());
  ASSERT_TRUE(relative.is_relative());
  const Outcome r = validate(relative.string(), {"--format", "sarif"});
  ASSERT_EQ(r.exit_code, 1);
  expect_sarif_log(ppr::Json::parse(r.out), relative.generic_string());

  // Characters outside the URI's unreserved set are percent-encoded (UTF-8 bytes).
  TempDir dir;
  // A space and one letter of three UTF-8 bytes. The space must become %20 and the bytes
  // %E6%9D%BF, while the slashes and the dot stay as they are.
  const fs::path odd = dir / "my board \xe6\x9d\xbf.ppr";
  fs::copy_file(project("errors.ppr"), odd);
  const Outcome e = validate(odd.string(), {"--format", "sarif"});
  ASSERT_EQ(e.exit_code, 1);
  expect_sarif_log(ppr::Json::parse(e.out), "file://" + dir.path().string() + "/my%20board%20%E6%9D%BF.ppr");
}

// The same run twice, with and without -o. Writing to a file leaves standard output empty but
// keeps status 1, which still tells of the problems found.
TEST(CliValidate, OutputFileHoldsWhatStandardOutputShows) {
  for (const std::string format : {"text", "json", "sarif"}) {
    SCOPED_TRACE(format);
    TempDir dir;
    const fs::path out = dir / "problems.out";
    const Outcome shown = validate(project("errors.ppr"), {"--format", format});
    const Outcome written = validate(project("errors.ppr"), {"--format", format, "-o", out.string()});
    EXPECT_EQ(written.exit_code, 1);
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(ppr::read_file(out), shown.out);
    // Two empty outputs would also be equal, so the comparison above needs this to mean anything.
    EXPECT_FALSE(shown.out.empty());
  }
}

// Status 2 keeps a run that could not be done apart from status 1, a run that found problems.
// Nothing may reach standard output then, and the reason is a single line on standard error.
TEST(CliValidate, BadUsageOrInputIsStatus2) {
  TempDir dir;
  const fs::path unknown_chip = dir / "unknown_chip.ppr";
  // Well-formed JSON with the expected keys, so the refusal is about the chip's name and not about
  // the file's syntax.
  ppr::write_file_atomic(unknown_chip, R"({"name": "x", "chip": "NOCHIP", "io_route": {}, "io_power_domain": {}})",
                         ppr::LineEnd::LF);
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Wrong or repeated options, options that belong to another command, and files that cannot be
  // loaded. The argument lists are complete because some cases use other commands than validate.
  const std::vector<Case> cases{
      {{"--data", kData, "validate"}, "validate needs a project file"},
      {{"--data", kData, "validate", project("clean.ppr"), "--format", "xml"}, "unknown format \"xml\""},
      {{"--data", kData, "validate", project("clean.ppr"), "--format", "json", "--format", "text"},
       "--format given twice"},
      {{"--data", kData, "validate", project("clean.ppr"), "--format"}, "--format needs a value"},
      {{"--data", kData, "export-pin", project("clean.ppr"), "--werror"}, "export-pin has no option --werror"},
      {{"--data", kData, "pins", project("clean.ppr"), "--format", "json"}, "pins has no option --format"},
      {{"--data", kData, "validate", (dir / "missing.ppr").string()}, "missing.ppr"},
      {{"--data", kData, "validate", unknown_chip.string()}, "unknown chip \"NOCHIP\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ppr::join(c.args, " "));
    const Outcome o = run_cli(c.args);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(one_line(o.err)) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
}

// A name may hold any character JSON can carry. The text output writes a control character of a name as
// \u and four hexadecimal digits and doubles a backslash, so a line stays one line and nothing reaches
// the terminal as a command; the JSON output carries the name as it is. Run as every test user.
TEST(CliValidate, TextEscapesControlCharactersOfNames) {
  struct Case {
    const char* name;
    std::string route;  // an unknown route of the project, as bytes
    std::string shown;  // as the text output writes it
  };
  const std::vector<Case> cases{
      {"NUL", std::string("OLD\0SIG", 7), "OLD\\u0000SIG"},
      {"line feed", "A\nB", "A\\u000aB"},
      {"carriage return", "A\rB", "A\\u000dB"},
      {"tab", "A\tB", "A\\u0009B"},
      {"escape sequence", "A\x1b[2JB", "A\\u001b[2JB"},
      {"delete",
       "A\x7f"
       "B",
       "A\\u007fB"},
      {"C1 control",
       "A\xc2\x9b"
       "B",
       "A\\u009bB"},
      {"backslash", "A\\u0000B", "A\\\\u0000B"},
      {"letters beyond ASCII", "A\xc3\xa9\xe6\x9d\xbf", "A\xc3\xa9\xe6\x9d\xbf"},
  };
  for (const TestUser& user : test_users()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", as " + user.name);
      TempDir dir;
      // The data is copied along because an ordinary user may be unable to enter the source tree.
      fs::copy(kRules / "data", dir / "data", fs::copy_options::recursive);
      ppr::Json routes = ppr::Json::object();
      routes[c.route] = ppr::Json::array({"", "", "", "", "", ""});
      const ppr::Json project_json = {
          {"name", "names"}, {"chip", "TRULES"}, {"io_route", routes}, {"io_power_domain", ppr::Json::object()}};
      const fs::path file = dir / "names.ppr";
      ppr::write_file_atomic(file, ppr::dump_json(project_json), ppr::LineEnd::LF);
      // Must follow the last write to the folder: it changes the owner of what exists at that
      // moment and then closes the folder to others.
      hand_over(dir.path(), user);

      const std::vector<std::string> args{"--data", (dir / "data").string(), "validate", file.string()};
      const Outcome text = run_cli(args, as(user));
      EXPECT_EQ(text.exit_code, 1) << text.err;
      // The name appears twice, in the message and in the bracketed subjects, and both must be
      // escaped.
      EXPECT_EQ(text.out, "error unknown-route: Route " + c.shown + " is not a signal of the chip [routes=" + c.shown +
                              "]\n1 error, 0 warnings, 0 infos\n");

      std::vector<std::string> json_args = args;
      json_args.insert(json_args.end(), {"--format", "json"});
      const Outcome json = run_cli(json_args, as(user));
      // Parsing without exceptions yields a value that is not an object when the text is invalid,
      // so the assertion can show the output.
      const ppr::Json j = ppr::Json::parse(json.out, nullptr, false);
      ASSERT_TRUE(j.is_object()) << json.out;
      // Compared after parsing, so whatever escapes the JSON text uses, the original bytes must
      // come back, NUL included.
      EXPECT_EQ(j["problems"][0]["routes"][0], c.route);
    }
  }
}

}  // namespace

/*
 * Exercises PPR, a project with a name, a chip, routes and power domains, on its way between a
 * file and memory. The tests load a project with create_from_file or build one with the
 * constructor, change it through its accessors, then compare what save writes or to_text returns
 * with the fixed text or with the general JSON writer. Two pieces of state steer save, the bound
 * path and the modified flag, so tests often set the flag by hand just before the step they check.
 * Routes can be kept as read from the file, as route table rows or as JSON values, and the results
 * must agree whichever form is in use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ppr/model/chip_error.h"
#include "ppr/store/file_util.h"
#include "ppr/model/ppr.h"
#include "scratch.h"

using namespace ppr;

namespace {

// A project file in the written layout; @DATE@ stands for the modified date.
const std::string kProjectText =
    "{\n"
    "    \"name\": \"\\u6d4b\\u8bd5\\u677f \\ud83d\\ude00\",\n"
    "    \"chip\": \"CV7100\",\n"
    "    \"modified_date\": \"@DATE@\",\n"
    "    \"io_route\": {\n"
    "        \"UART2_TX_M0\": [\n"
    "            \"up\",\n"
    "            \"level2\",\n"
    "            \"\",\n"
    "            \"\",\n"
    "            \"O\",\n"
    "            \"\"\n"
    "        ],\n"
    "        \"GPIO0_A1\": [\n"
    "            \"\",\n"
    "            \"\",\n"
    "            \"\",\n"
    "            \"\",\n"
    "            \"\",\n"
    "            \"\"\n"
    "        ]\n"
    "    },\n"
    "    \"io_power_domain\": {\n"
    "        \"VCCIO1\": [\n"
    "            \"1.8V/3.3V\",\n"
    "            \"vcc_3v3\",\n"
    "            \"3.3V\"\n"
    "        ],\n"
    "        \"PMUIO0\": [\n"
    "            \"1.8V\",\n"
    "            \"\",\n"
    "            \"\"\n"
    "        ]\n"
    "    }\n"
    "}";

// Takes the text by value, so the shared template keeps its marker for the next test. The first
// marker alone is replaced; the 6 is the length of "@DATE@". Text without the marker comes back
// unchanged.
std::string with_date(std::string text, const std::string& date) {
  const auto at = text.find("@DATE@");
  return at == std::string::npos ? text : text.replace(at, 6, date);
}

// Builds a route row of six cells with pull first, strength second and direction fifth: row("up",
// "", "I") gives ["up", "", "", "", "I", ""].
Json row(const char* pull, const char* strength, const char* dir) {
  return Json::array({pull, strength, "", "", dir, ""});
}

}  // namespace

// Loads the fixed text, saves it under a second name and compares the bytes, so member order,
// indentation and escaping must all survive. The date is the one part expected to differ.
TEST(PPR, RoundTripIsByteForByte) {
  scratch::ScratchDir dir;
  // The input is written with bare LF on every platform, while the saved file below is expected
  // with the platform's line ends.
  write_file_atomic(dir / "in.ppr", with_date(kProjectText, "2020-01-02"), LineEnd::LF);

  PPR p = PPR::create_from_file(dir / "in.ppr");
  EXPECT_EQ(p.Name(), "\xe6\xb5\x8b\xe8\xaf\x95\xe6\x9d\xbf \xf0\x9f\x98\x80");  // "测试板 😀"
  EXPECT_EQ(p.Chip(), "CV7100");
  EXPECT_EQ(p.SavePath(), dir / "in.ppr");
  EXPECT_FALSE(p.HasModified());
  ASSERT_EQ(p.IORoute().size(), 2u);
  EXPECT_EQ(p.IORoute().at(0).first, "UART2_TX_M0");
  EXPECT_EQ(p.IOPower().at(1).first, "PMUIO0");

  // The new path would be reason enough to write. The flag is set so that the check after the save
  // can show that a successful write clears it.
  p.HasModified(true);
  p.save(dir / "out.ppr");
  EXPECT_FALSE(p.HasModified());
  EXPECT_EQ(p.SavePath(), dir / "out.ppr");
  // The old date from the input must be gone: save puts in the current local date, not the one it
  // read.
  EXPECT_EQ(read_file(dir / "out.ppr"), scratch::platform_lines(with_date(kProjectText, local_date())));

  const PPR again = PPR::create_from_file(dir / "out.ppr");
  EXPECT_EQ(again.Name(), p.Name());
  EXPECT_EQ(again.IORoute(), p.IORoute());
  EXPECT_EQ(again.IOPower(), p.IOPower());
}

// A new project starts out modified and without a path, so its first save has to be given one.
// Empty maps are written as {} on one line, not opened and closed over two.
TEST(PPR, NewProjectWithoutMapsWritesEmptyObjects) {
  scratch::ScratchDir dir;
  PPR p("CV7200", "board");
  EXPECT_TRUE(p.HasModified());
  EXPECT_TRUE(p.SavePath().empty());
  p.save(dir / "b.ppr");
  EXPECT_EQ(
      read_file(dir / "b.ppr"),
      scratch::platform_lines("{\n    \"name\": \"board\",\n    \"chip\": \"CV7200\",\n    \"modified_date\": \"" +
                              local_date() + "\",\n    \"io_route\": {},\n    \"io_power_domain\": {}\n}"));
}

TEST(PPR, ConstructorCopiesTheMapsAndHandsOutLiveOnes) {
  JsonMap routes;
  routes.put("A", row("up", "", "I"));
  JsonMap power;
  power.put("VCCIO1", Json::array({"3.3V", "", ""}));
  // The maps go in by pointer, yet the project must not keep looking at them: "B" is added to the
  // caller's map right after this and must not show up in the project.
  PPR p("CV7100", "n", &routes, &power);
  routes.put("B", row("", "", ""));
  EXPECT_EQ(p.IORoute().size(), 1u);  // a private copy

  // IOPower hands out a reference into the project, so assigning to a cell changes the project
  // itself and the next to_text must show it.
  p.IOPower().find("VCCIO1")->at(1) = "vcc";  // the live map
  EXPECT_EQ(p.IOPower().find("VCCIO1")->at(1), "vcc");
  EXPECT_NE(p.to_text("D").find("\"vcc\""), std::string::npos);
}

// The project text is written member by member; it must be exactly the JSON writer's text of the same
// value, whatever the maps hold: empty maps, non-ASCII and characters that need escaping in names, keys
// and values, nested values, empty arrays.
TEST(PPR, TextIsTheJsonWritersTextOfTheProject) {
  // Builds the reference text from a single JSON value. The members have to be added in the order
  // of the file layout, since the writer prints them in the order they were inserted.
  const auto whole = [](const PPR& p, const std::string& date) {
    Json j = Json::object();
    j["name"] = p.Name();
    j["chip"] = p.Chip();
    j["modified_date"] = date;
    j["io_route"] = map_to_json(p.IORoute());
    j["io_power_domain"] = map_to_json(p.IOPower());
    return dump_json(j);
  };
  JsonMap routes;
  routes.put("UART2_TX_M0", row("up", "level2", "O"));
  // The key mixes a quote, a backslash, a line feed, a tab and a non-ASCII character. The cells
  // add a control character, which JSON requires to be escaped, and a slash, which it lets stand.
  routes.put("\"q\\u\"\n\t\u6d4b", row("\u00e9\u00e8", "\x01", "/"));
  routes.put("EMPTY", Json::array());
  // Bytes 0x7e and 0x7f lie on either side of the end of printable ASCII, where two writers could
  // easily disagree on what to escape.
  routes.put("DEL \x7f~ ", row("\x7f", "~", " "));
  // This row and the next are not six strings, so the project's writer must also cope with
  // numbers, null, booleans and nested containers inside a row.
  routes.put("MIXED", Json::array({"a", 1, "b"}));
  routes.put("NESTED", Json::array({Json::object({{"k", Json::array({1, 2.5, nullptr, true})}}), Json::object()}));
  JsonMap power;
  power.put("VCCIO1", Json::array({"3.3V", "vcc_3v3", "3.3V"}));
  power.put("\u7535\u6e90", Json::array({"", "", ""}));
  const struct {
    const char* what;
    PPR project;
  } cases[]{
      {"no routes, no supplies", PPR("CV7100", "board")},
      {"routes and supplies", PPR("CV7100", "\u6d4b\u8bd5\u677f \"x\"", &routes, &power)},
      {"routes only", PPR("CV\\7200", "n", &routes, nullptr)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // to_text puts the date in as the text it is given, so a value with a time of day does as well
    // as a plain date.
    EXPECT_EQ(c.project.to_text("2027-01-03 12:00:00"), whole(c.project, "2027-01-03 12:00:00"));
  }
}

TEST(PPR, RouteRowsAreWrittenAsTheJsonWriterWritesTheirValues) {
  // A save hands the project the route table's rows; the text and the routes read back must be what the
  // same rows as JSON values give, whether a text needs escapes (the measured copy gives way) or not.
  const auto rows_of = [](std::vector<std::pair<std::string, RouteRow>> list) {
    RouteRows rows;
    for (auto& [name, row] : list) rows.put(name, row);
    return rows;
  };
  const struct {
    const char* what;
    RouteRows rows;
  } cases[]{
      {"no routes", RouteRows()},
      {"plain texts", rows_of({{"UART2_TX_M0", {"pull-up", "level 2", "", "", "O", ""}},
                               {"GPIO0_A1", {"", "", "", "", "", ""}},
                               {"I2C0_SCL", {"none", "", "", "schmitt", "I/O", "High"}}})},
      {"a name to escape", rows_of({{"A", {"", "", "", "", "", ""}}, {"\"q\\\n", {"x", "", "", "", "", ""}}})},
      {"texts to escape",
       rows_of({{"A", {"\x7f", "~", " ", "\x01", "\u00e9", "\t"}}, {"B", {"", "", "", "", "", "z"}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same rows go into two projects, one as JSON values through the constructor and one as a
    // route table through SetRouteRows. The JSON project supplies the expected text.
    JsonMap as_json;
    for (const auto& [name, row] : c.rows) as_json.put(name, Json(row));
    PPR from_json("CV7100", "board", &as_json, nullptr);
    PPR from_rows("CV7100", "board");
    // A new project is already marked modified. Without clearing the flag here, the check after
    // SetRouteRows would pass even if that call did not set it.
    from_rows.HasModified(false);
    from_rows.SetRouteRows(std::make_shared<const RouteRows>(c.rows));
    EXPECT_TRUE(from_rows.HasModified());
    EXPECT_EQ(from_rows.to_text("2027-01-04"), from_json.to_text("2027-01-04"));
    std::vector<std::string> seen;
    // Runs before IORoute is called, so the visit goes over the rows as they were handed in and
    // not over converted JSON values.
    from_rows.ForEachRoute([&](std::string_view name, const PPR::RouteCells* cells) {
      // A failed ASSERT inside the lambda leaves the lambda only, not the test. The visit goes on,
      // and the skipped name is then missing from the count below.
      ASSERT_NE(cells, nullptr);
      const RouteRow* row = c.rows.find(name);
      ASSERT_NE(row, nullptr);
      EXPECT_TRUE(std::equal(row->begin(), row->end(), cells->begin()));
      seen.emplace_back(name);
    });
    // Without this count the checks in the lambda would pass unnoticed if the visit skipped rows
    // or called nothing at all.
    EXPECT_EQ(seen.size(), c.rows.size());
    // Asked for as JSON values, the rows are converted once and stay the project's routes.
    EXPECT_EQ(from_rows.IORoute(), as_json);
    // The text is compared again because the routes have now been asked for as JSON values; that
    // must not change what is written.
    EXPECT_EQ(from_rows.to_text("2027-01-04"), from_json.to_text("2027-01-04"));
  }
}

TEST(PPR, EachRouteIsVisitedWhereverTheRoutesAreKept) {
  scratch::ScratchDir dir;
  const fs::path file = dir / "p.ppr";
  // A repeated route counts once, at its first place, with its last row; a malformed row has no cells.
  write_file_atomic(file,
                    "{\"name\": \"n\", \"chip\": \"CV7100\", \"io_power_domain\": {}, \"io_route\": {"
                    "\"A\": [\"1\", \"\", \"\", \"\", \"\", \"\"], \"B\": [\"x\"],"
                    "\"A\": [\"2\", \"\", \"\", \"\", \"\", \"\"], \"C\": 5}}",
                    LineEnd::LF);
  // Renders a visit as text, giving each name with its first cell, or "-" where the route has no
  // cells. "A" occurs twice and keeps its first place with the later row, "B" has one cell instead
  // of six and "C" is a number, which gives "A=2;B=-;C=-;".
  const auto visit = [](const PPR& p) {
    std::string out;
    p.ForEachRoute([&](std::string_view name, const PPR::RouteCells* cells) {
      out += std::string(name) + "=" + (cells ? std::string((*cells)[0]) : std::string("-")) + ";";
    });
    return out;
  };
  PPR stored = PPR::create_from_file(file);
  // Makes sure the first visit really runs over the routes as stored from the file. Otherwise both
  // visits could take the same path and the comparison would prove nothing.
  ASSERT_NE(stored.stored_routes(), nullptr);
  EXPECT_EQ(visit(stored), "A=2;B=-;C=-;");
  // Called for its side effect: the stored form is dropped, so the second visit must get the same
  // answer from JSON values.
  stored.IORoute();  // converted into JSON values
  ASSERT_EQ(stored.stored_routes(), nullptr);
  EXPECT_EQ(visit(stored), "A=2;B=-;C=-;");
}

TEST(PPR, RouteOperationsAndTheModifiedFlag) {
  PPR p("CV7100", "n");
  p.HasModified(false);

  p.DelRoute("absent");
  EXPECT_FALSE(p.HasModified()) << "deleting an absent route changes nothing";
  p.ClearRoute();
  EXPECT_FALSE(p.HasModified()) << "clearing an empty map changes nothing";
  p.Name("other");
  EXPECT_FALSE(p.HasModified()) << "renaming does not mark the project";
  p.SavePath("/somewhere.ppr");
  EXPECT_FALSE(p.HasModified());

  p.AddRoute("A", row("up", "", "I"));
  p.AddRoute("B", row("", "", ""));
  EXPECT_TRUE(p.HasModified());
  // The flag stays set once raised, so it is cleared between steps; each later check then speaks
  // for the one call before it.
  p.HasModified(false);
  p.AddRoute("A", row("down", "", "I"));  // existing name keeps its place
  EXPECT_TRUE(p.HasModified());
  EXPECT_EQ(p.IORoute().at(0).first, "A");
  EXPECT_EQ(p.GetRoute("A"), row("down", "", "I"));
  // An absent route gives no value at all, which is different from a route whose stored value is
  // null.
  EXPECT_EQ(p.GetRoute("Z"), std::nullopt);

  p.HasModified(false);
  p.DelRoute("A");
  EXPECT_TRUE(p.HasModified());
  EXPECT_EQ(p.GetRoute("A"), std::nullopt);
  p.HasModified(false);
  // "B" is still in the map here, so this clear removes something and must raise the flag, unlike
  // the clear of an empty map above.
  p.ClearRoute();
  EXPECT_TRUE(p.HasModified());
  EXPECT_TRUE(p.IORoute().empty());
}

TEST(PPR, SaveWritesOnlyWhenBoundAndModifiedOrElsewhere) {
  scratch::ScratchDir dir;
  write_file_atomic(dir / "p.ppr", with_date(kProjectText, "2020-01-02"), LineEnd::LF);
  PPR p = PPR::create_from_file(dir / "p.ppr");

  // Right after opening nothing is written: the file on disk is left as it is.
  write_file_atomic(dir / "p.ppr", "sentinel", LineEnd::LF);
  // The file now holds text that is not the project's. If save wrote anything, that text would be
  // gone.
  p.save();
  EXPECT_EQ(read_file(dir / "p.ppr"), "sentinel");

  // A new path on an unmodified project is stored, and as that file does not hold the project, written.
  p.save(dir / "new.ppr");
  EXPECT_EQ(p.SavePath(), dir / "new.ppr");
  EXPECT_EQ(read_file(dir / "new.ppr"), scratch::platform_lines(p.to_text(local_date())));
  // Removed so that the existence check at the end can pass only through the last save.
  fs::remove(dir / "new.ppr");

  // A modified project without a path writes nothing and stays modified.
  PPR fresh("CV7100", "fresh");
  fresh.save();
  EXPECT_TRUE(fresh.HasModified());

  // Unbinding with an empty path stops later saves.
  p.HasModified(true);
  p.SavePath(fs::path());
  p.save();
  EXPECT_TRUE(p.HasModified());
  p.save(dir / "new.ppr");
  EXPECT_FALSE(p.HasModified());
  EXPECT_TRUE(fs::exists(dir / "new.ppr"));
}

// An unmodified project is not rewritten into the file it was read from or last written to; any other
// file, or that file once it is gone, is written.
TEST(PPR, SaveWritesEveryFileThatDoesNotHoldTheProject) {
  struct Case {
    const char* title;
    std::function<fs::path(const fs::path& dir, PPR& p)> act;  // answers the file that save goes to
    bool written;
  };
  const Case cases[] = {
      {"its own file, unchanged", [](const fs::path& d, PPR&) { return d / "p.ppr"; }, false},
      {"its own file by another spelling", [](const fs::path& d, PPR&) { return d / "." / "p.ppr"; }, false},
      {"its own file, deleted since",
       [](const fs::path& d, PPR&) {
         fs::remove(d / "p.ppr");
         return d / "p.ppr";
       },
       true},
      {"another file", [](const fs::path& d, PPR&) { return d / "other.ppr"; }, true},
      {"another file after a write elsewhere",
       [](const fs::path& d, PPR& p) {
         p.HasModified(true);
         p.save(d / "one.ppr");
         // Leaves the project unmodified but bound to no path, with its content in one.ppr. Saving
         // to two.ppr must still write, since that file does not hold it.
         p.SavePath(fs::path());
         return d / "two.ppr";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    scratch::ScratchDir dir;
    write_file_atomic(dir / "p.ppr", with_date(kProjectText, "2020-01-02"), LineEnd::LF);
    PPR p = PPR::create_from_file(dir / "p.ppr");
    // The action runs before the file is looked at, because it may delete the target or save the
    // project elsewhere first.
    const fs::path target = c.act(dir.path(), p);
    // A stand-in text shows whether an existing file was rewritten.
    if (fs::exists(target)) write_file_atomic(target, "stand-in", LineEnd::LF);
    // With the flag down, a write below can come only from the rule about which file holds the
    // project.
    ASSERT_FALSE(p.HasModified());
    p.save(target);
    // The given path is bound even when nothing is written: for the spelling with "." the file
    // keeps its text, yet the save path becomes that spelling.
    EXPECT_EQ(p.SavePath(), target);
    if (!fs::exists(target)) {
      ADD_FAILURE() << "no file written";
      continue;
    }
    EXPECT_EQ(read_file(target), c.written ? scratch::platform_lines(p.to_text(local_date())) : "stand-in");
    EXPECT_FALSE(p.HasModified());

    // Saved again without a change, the file is left alone.
    write_file_atomic(target, "stand-in", LineEnd::LF);
    p.save();
    EXPECT_EQ(read_file(target), "stand-in");
  }
}

TEST(PPR, CreateFromFileFailuresNameTheProblem) {
  scratch::ScratchDir dir;
  struct Case {
    const char* file;
    const char* text;  // nullptr: no file
    bool file_error;   // FileError, else ChipDataError
    const char* mentions;
  };
  // Each text that parses has a single defect, one member missing or of the wrong type, so the
  // fragment expected in the message can point to that defect alone.
  const Case cases[] = {
      {"missing.ppr", nullptr, true, "missing.ppr"},
      {"notjson.ppr", "{\"name\": ", false, "not a JSON text"},
      {"array.ppr", "[1]", false, "array.ppr"},
      {"noname.ppr", R"({"chip": "C", "io_route": {}, "io_power_domain": {}})", false, "\"name\""},
      {"nochip.ppr", R"({"name": "n", "io_route": {}, "io_power_domain": {}})", false, "\"chip\""},
      {"noroute.ppr", R"({"name": "n", "chip": "C", "io_power_domain": {}})", false, "\"io_route\""},
      {"nopower.ppr", R"({"name": "n", "chip": "C", "io_route": {}})", false, "\"io_power_domain\""},
      {"routearray.ppr", R"({"name": "n", "chip": "C", "io_route": [], "io_power_domain": {}})", false, "\"io_route\""},
      {"chipnumber.ppr", R"({"name": "n", "chip": 7, "io_route": {}, "io_power_domain": {}})", false, "\"chip\""},
  };
  for (const auto& c : cases) {
    if (c.text) write_file_atomic(dir / c.file, c.text, LineEnd::LF);
    try {
      PPR::create_from_file(dir / c.file);
      ADD_FAILURE() << c.file << " was accepted";
    } catch (const FileError& e) {
      EXPECT_TRUE(c.file_error) << c.file << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    } catch (const ChipDataError& e) {
      EXPECT_FALSE(c.file_error) << c.file << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
      // The message must name the file as well as the problem. The file error above needs no such
      // extra check, as its expected fragment is the file name itself.
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
    }
  }
}

// What is no project file is refused before it is read: a folder, and a file larger than any project.
TEST(PPR, CreateFromFileRefusesWhatIsNoProjectFile) {
  scratch::ScratchDir dir;
  struct Case {
    const char* name;
    // Creates the file or folder when its case runs and answers its path.
    std::function<fs::path()> make;
    const char* says;
  };
  const std::vector<Case> cases{
      {"a folder",
       [&dir] {
         fs::create_directory(dir / "folder.ppr");
         return dir / "folder.ppr";
       },
       "it is a folder"},
      {"a file larger than 64 MB",
       [&dir] {
         // A lone brace is not valid JSON. If the file were read in spite of its size, the error
         // would be about its content and the exact message expected below would not match.
         write_file_atomic(dir / "big.ppr", "{", LineEnd::LF);
         // One byte over the limit is the smallest size that has to be refused.
         fs::resize_file(dir / "big.ppr", kMaxProjectFileSize + 1);  // sparse where the disk allows it
         return dir / "big.ppr";
       },
       "it is larger than 64 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = c.make();
    try {
      PPR::create_from_file(path);
      ADD_FAILURE() << "accepted";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot read " + shown_path(path) + ": " + c.says);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not reported as a file that cannot be read: " << e.what();
    }
  }
}

TEST(PPR, LenientReadingOfOptionalParts) {
  scratch::ScratchDir dir;
  // No modified_date, an unknown chip, extra members and oddly shaped rows are all readable.
  write_file_atomic(dir / "p.ppr",
                    R"({"io_power_domain": {"D": [1]}, "extra": true, "chip": "NOSUCH", "name": "n",
                        "io_route": {"R": null}})",
                    LineEnd::LF);
  const PPR p = PPR::create_from_file(dir / "p.ppr");
  EXPECT_EQ(p.Chip(), "NOSUCH");
  // The route exists with a null value, so the result holds a JSON null and is not the empty
  // optional that an absent route gives.
  EXPECT_EQ(p.GetRoute("R"), Json());
  EXPECT_EQ(*p.IOPower().find("D"), Json::array({1}));
}

TEST(PPR, FailedSaveKeepsTheOldFileAndTheModifiedFlag) {
  scratch::ScratchDir dir;
  const std::string old_text = with_date(kProjectText, "2020-01-02");
  write_file_atomic(dir / "p.ppr", old_text, LineEnd::LF);
  fs::create_directory(dir / "folder.ppr");

  struct Case {
    const char* title;
    fs::path target;
    bool bad_name;
  };
  const Case cases[] = {
      {"target is a directory", dir / "folder.ppr", false},
      {"parent is a regular file", dir / "p.ppr" / "x.ppr", false},
      {"name is not UTF-8", dir / "p.ppr", true},
  };
  for (const auto& c : cases) {
    // Loaded afresh for each case, so the bad name or a path from one failed save cannot carry
    // over into the next.
    PPR p = PPR::create_from_file(dir / "p.ppr");
    // Byte 0xC3 opens a two-byte UTF-8 sequence, but "(" cannot continue it, so the name has no
    // valid JSON text. Save must report this as a FileError too.
    if (c.bad_name) p.Name("bad \xc3(");
    // Needed most by the bad name case, whose target is the project's own file: an unmodified
    // project would not be written there and nothing would be thrown.
    p.HasModified(true);
    EXPECT_THROW(p.save(c.target), FileError) << c.title;
    EXPECT_TRUE(p.HasModified()) << c.title;
    EXPECT_EQ(read_file(dir / "p.ppr"), old_text) << c.title;
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder.ppr"));
  std::size_t entries = 0;
  // Adds one per entry at the top level of the folder. The two expected are p.ppr and folder.ppr;
  // a leftover temporary file beside them would make it three.
  for (const auto& e : fs::directory_iterator(dir.path())) entries += !e.path().empty();
  EXPECT_EQ(entries, 2u) << "no temporary file is left behind";
}

TEST(PPR, MapConversionsKeepOrder) {
  // The keys are deliberately out of alphabetical order: a sorting map would put "a" first and "z"
  // last.
  const Json j = Json::parse(R"({"z": 1, "a": [2], "m": {"k": 3}})");
  const JsonMap map = json_to_map(j);
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at(0).first, "z");
  EXPECT_EQ(map.at(2).first, "m");
  // Compares the dumped text, so the order of the members counts and not just their values.
  EXPECT_EQ(map_to_json(map).dump(), j.dump());
  // A value that is not an object converts to an empty map instead of raising an error.
  EXPECT_TRUE(json_to_map(Json::array({1})).empty());
}

// The open project without a window: how it is opened or created, what it refuses, how commands and undo
// move its save point, and what Save and Save As write.
#include "ppr/model/open_project.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ppr/export/dts_export.h"
#include "ppr/store/data_library.h"
#include "ppr/store/file_util.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using ppr::Json;
using ppr::OpenError;
using ppr::OpenProject;

const fs::path kData = fs::path(MUXSMITH_SOURCE_DIR) / "data";

// The demo chips as the window's data library has them.
ppr::ChipLookup DemoChips() {
  auto library = std::make_shared<ppr::DataLibrary>(ppr::scan_data_library(kData));
  return [library](const std::string& chip) -> std::optional<ppr::ChipRef> {
    const auto* file = library->chip_files.find(chip);
    if (!file) return std::nullopt;
    return ppr::ChipRef{ppr::read_chip_description(*file), *file};
  };
}

ppr::Command AddRoute(const OpenProject& p, const std::string& pin, const std::string& route) {
  const auto rfv = p.routes()->get_fun_reg_field_value(route).value();
  return ppr::Command{
      CMD_ADD_ROUTE, SRC_PIN,
      ppr::route_params(pin, route, p.routes()->get_fun_ip(route).value(), rfv.reg, rfv.field, rfv.value)};
}

TEST(OpenProject, OpenRefusesWhatTheWindowAndTheCommandLineRefuse) {
  scratch::ScratchDir dir;
  const std::string evb = ppr::read_file(kData / "CV7100-EVB.ppr");
  ppr::write_file_atomic(dir / "text.ppr", "not a project", ppr::LineEnd::LF);
  ppr::write_file_atomic(dir / "nochip.ppr", R"({"name": "x", "chip": "NOPE", "io_route": {}, "io_power_domain": {}})",
                         ppr::LineEnd::LF);
  Json bad_row = Json::parse(evb);
  bad_row["io_route"]["UART2_TX_M0"] = "pull-up";
  ppr::write_file_atomic(dir / "badrow.ppr", bad_row.dump(4), ppr::LineEnd::LF);

  struct Case {
    const char* file;
    OpenError::Kind kind;
  };
  for (const Case& c : {Case{"missing.ppr", OpenError::ProjectUnreadable}, Case{"text.ppr", OpenError::ProjectInvalid},
                        Case{"nochip.ppr", OpenError::UnknownChip}, Case{"badrow.ppr", OpenError::MalformedRoutes}}) {
    SCOPED_TRACE(c.file);
    try {
      OpenProject::open_file(dir / c.file, DemoChips());
      ADD_FAILURE() << "opened";
    } catch (const OpenError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
      if (c.kind == OpenError::UnknownChip) {
        EXPECT_EQ(e.chip(), "NOPE");
      }
    }
  }

  // A description without one of the members the tables read is refused before any table is built,
  // whatever tables the caller asked for; the error names the description's file.
  Json chip = ppr::read_json_file(kData / "CV7100.json");
  chip.erase("schmitt");
  const auto shared = std::make_shared<const Json>(chip);
  for (unsigned tables : {unsigned{OpenProject::NO_TABLES}, unsigned{OpenProject::ALL}}) {
    try {
      OpenProject::open_file(
          kData / "CV7100-EVB.ppr",
          [&](const std::string&) {
            return ppr::ChipRef{shared, dir / "CV7100.json"};
          },
          tables);
      ADD_FAILURE() << "opened on a description without \"schmitt\"";
    } catch (const OpenError& e) {
      EXPECT_EQ(e.kind(), OpenError::MalformedChip);
      EXPECT_EQ(e.file(), dir / "CV7100.json");
      EXPECT_NE(std::string(e.what()).find("schmitt"), std::string::npos) << e.what();
    }
  }
}

// A command-line command builds only the tables it reads, and its route table is read straight from the
// project file's document; the window's converts the routes to JSON values first. Both must see the same
// rows (a repeated route name counts once, at its first place, with its last row) and refuse the same rows.
TEST(OpenProject, RouteRowsReadTheSameWhateverTablesAreBuilt) {
  scratch::ScratchDir dir;
  Json evb = Json::parse(ppr::read_file(kData / "CV7100-EVB.ppr"));
  evb["io_route"] = "@ROUTES@";
  const std::string frame = evb.dump(4);
  const auto with_routes = [&](const std::string& name, const std::string& routes) {
    std::string text = frame;
    text.replace(text.find("\"@ROUTES@\""), 10, routes);
    ppr::write_file_atomic(dir / name, text, ppr::LineEnd::LF);
    return dir / name;
  };
  const fs::path good = with_routes("good.ppr", R"({
    "UART2_TX_M0": ["pull-up", "level 1", "", "", "O", ""],
    "SIG_\u00e9": ["", "", "", "", "", ""],
    "UART2_TX_M0": ["pull-down", "level 2", "", "", "O", ""],
    "UART2_RX_M0": ["", "", "fast", "schmitt", "I", "high"]})");
  const std::vector<std::pair<std::string, ppr::RouteRow>> expected = {
      {"UART2_TX_M0", {"pull-down", "level 2", "", "", "O", ""}},
      {"SIG_\xc3\xa9", {"", "", "", "", "", ""}},
      {"UART2_RX_M0", {"", "", "fast", "schmitt", "I", "high"}}};
  for (unsigned tables :
       {unsigned{OpenProject::NO_TABLES}, unsigned{OpenProject::SIGNALS}, unsigned{OpenProject::ALL}}) {
    SCOPED_TRACE(tables);
    const auto p = OpenProject::open_file(good, DemoChips(), tables);
    EXPECT_EQ(p->routes()->data().rows(), expected);
    if (p->pins()) {
      // The pin table, built before anything converted the routes, marks what one built from them marks.
      const ppr::PinPanelDS converted(*p->chip_description(), p->project().IORoute(), p->signals());
      ASSERT_EQ(p->pins()->data().size(), converted.data().size());
      std::size_t routed = 0;
      for (const auto& [pin, row] : converted.data()) {
        EXPECT_EQ(p->pins()->data().find(pin)->to, row.to) << pin;
        routed += !row.to.empty();
      }
      EXPECT_EQ(routed, 2u);  // the pins of UART2_TX_M0 and UART2_RX_M0
    }
    // The project's own map, asked for after the table was built, holds the same rows.
    std::vector<std::pair<std::string, ppr::RouteRow>> stored;
    for (const auto& [name, row] : p->project().IORoute()) stored.emplace_back(name, row.get<ppr::RouteRow>());
    EXPECT_EQ(stored, expected);
  }

  for (const char* row : {R"("pull-up")", R"(["", "", "", "", ""])", R"(["", "", "", "", "", "", ""])",
                          R"(["", "", "", "", "", 1])", R"({"0": ""})"}) {
    SCOPED_TRACE(row);
    const fs::path bad =
        with_routes("bad.ppr", std::string(R"({"UART2_RX_M0": ["", "", "", "", "", ""], "UART2_TX_M0": )") + row + "}");
    for (unsigned tables : {unsigned{OpenProject::NO_TABLES}, unsigned{OpenProject::ALL},
                            unsigned{OpenProject::PINS | OpenProject::ROUTES_CHECKED_ONLY}}) {
      try {
        OpenProject::open_file(bad, DemoChips(), tables);
        ADD_FAILURE() << "opened with tables " << tables;
      } catch (const OpenError& e) {
        EXPECT_EQ(e.kind(), OpenError::MalformedRoutes);
        EXPECT_STREQ(e.what(), "project: route \"UART2_TX_M0\" is not an array of six strings");
      }
    }
  }
}

TEST(OpenProject, CreateStartsUnsavedEmptyOrFromTheTemplate) {
  const auto empty = OpenProject::create("CV7100", "blank", std::nullopt, DemoChips());
  EXPECT_TRUE(empty->routes()->data().empty());
  EXPECT_TRUE(empty->project().SavePath().empty());
  EXPECT_TRUE(empty->needs_save());
  EXPECT_FALSE(empty->modified());  // nothing in the change log: the question at close is not asked

  const auto board = OpenProject::create("CV7100", "board", kData / "CV7100-EVB.ppr", DemoChips());
  const ppr::PPR evb = ppr::PPR::create_from_file(kData / "CV7100-EVB.ppr");
  EXPECT_EQ(board->project().Name(), "board");
  EXPECT_TRUE(board->project().SavePath().empty());  // never bound to the template
  EXPECT_EQ(board->routes()->data().size(), evb.IORoute().size());
  EXPECT_EQ(board->routes()->get_dts_string("CV7100"),
            OpenProject::open_file(kData / "CV7100-EVB.ppr", DemoChips())->routes()->get_dts_string("CV7100"));

  EXPECT_THROW(OpenProject::create("CV9999", "x", std::nullopt, DemoChips()), OpenError);
}

TEST(OpenProject, UndoBackToTheSavePointIsUnmodifiedAndRedoIsModifiedAgain) {
  scratch::ScratchDir dir;
  ppr::write_file_atomic(dir / "p.ppr", ppr::read_file(kData / "CV7100-EVB.ppr"), ppr::LineEnd::LF);
  auto p = OpenProject::open_file(dir / "p.ppr", DemoChips());
  EXPECT_FALSE(p->modified());
  EXPECT_FALSE(p->needs_save());

  const std::string pin = p->routes()->get_fun_pin("UART2_TX_M0").value();
  const ppr::Command del{CMD_DEL_ROUTE, SRC_ROUTE, ppr::route_params(pin, "UART2_TX_M0", "uart2", "", "", 0)};
  ASSERT_TRUE(p->apply(del).record);
  EXPECT_TRUE(p->modified());
  EXPECT_FALSE(p->routes()->data().contains("UART2_TX_M0"));

  p->save(dir / "p.ppr");
  EXPECT_FALSE(p->modified());
  EXPECT_EQ(ppr::PPR::create_from_file(dir / "p.ppr").IORoute().find("UART2_TX_M0"), nullptr);

  // Undo past the save point: modified; redo back to it: unmodified, the route gone again.
  const std::vector<ppr::Command> undo = p->history().undo();
  ASSERT_EQ(undo.size(), 1u);
  p->apply(undo[0]);
  EXPECT_TRUE(p->modified());
  EXPECT_TRUE(p->routes()->data().contains("UART2_TX_M0"));
  EXPECT_TRUE(p->pins()->get_route(pin).size() >= 1);
  const std::vector<ppr::Command> redo = p->history().redo();
  ASSERT_EQ(redo.size(), 1u);
  const ppr::CommandResult redone = p->apply(redo[0]);
  EXPECT_FALSE(redone.record);  // a redo step records nothing of its own
  EXPECT_FALSE(p->modified());
  EXPECT_FALSE(p->routes()->data().contains("UART2_TX_M0"));
  EXPECT_EQ(p->history().undo_list().size(), 1u);
}

TEST(OpenProject, SaveWritesTheTablesEditsAndTheUnsavedPowerSettings) {
  scratch::ScratchDir dir;
  ppr::write_file_atomic(dir / "p.ppr", ppr::read_file(kData / "CV7100-EVB.ppr"), ppr::LineEnd::LF);
  auto p = OpenProject::open_file(dir / "p.ppr", DemoChips());
  const std::string first = p->routes()->data().at(0).first;
  const std::string pin = p->routes()->get_fun_pin(first).value();

  // A property change moves the route to the end of the saved map, as a changed route always did.
  p->apply(ppr::Command{CMD_CHANGE_ROUTE_PROP, SRC_ROUTE, ppr::CmdParams{pin, first, CH_PULL, "pull-down", "pull-up"}});
  // A power change counts for the checks and the export before it is saved.
  const std::string domain = p->power().at(0).first;
  p->apply(ppr::Command{CMD_CHANGE_POWER, SRC_POWER, ppr::CmdParams{domain, 3, "vcc_new", "vcc_1v8"}});
  EXPECT_EQ(p->power().find(domain)->at(1), "vcc_new");
  EXPECT_EQ(p->power_rows().front().supply, "vcc_new");
  EXPECT_EQ(p->rule_inputs().power.find(domain)->at(1), "vcc_new");
  EXPECT_EQ(p->project().IOPower().find(domain)->at(1), "vcc_1v8");  // the project object waits for Save

  std::vector<std::string> order;  // the routes as saved before, the changed one moved to the end
  for (const auto& [route, row] : p->routes()->data())
    if (route != first) order.push_back(route);
  order.push_back(first);
  p->save(dir / "p.ppr");
  const ppr::PPR saved = ppr::PPR::create_from_file(dir / "p.ppr");
  std::vector<std::string> saved_order;
  for (const auto& [route, row] : saved.IORoute()) saved_order.push_back(route);
  EXPECT_EQ(saved_order, order);
  EXPECT_EQ(saved.IORoute().find(first)->at(0), "pull-down");
  EXPECT_EQ(saved.IOPower().find(domain)->at(1), "vcc_new");
  // Reopened, every route has the row it was saved with.
  const auto reopened = OpenProject::open_file(dir / "p.ppr", DemoChips());
  ASSERT_EQ(reopened->routes()->data().size(), p->routes()->data().size());
  for (const auto& [route, row] : p->routes()->data()) {
    ASSERT_NE(reopened->routes()->data().find(route), nullptr) << route;
    EXPECT_EQ(*reopened->routes()->data().find(route), row) << route;
  }
}

TEST(OpenProject, EverySaveMovesOnlyTheTouchedRoutesToTheEnd) {
  scratch::ScratchDir dir;
  ppr::write_file_atomic(dir / "p.ppr", ppr::read_file(kData / "CV7100-EVB.ppr"), ppr::LineEnd::LF);
  auto p = OpenProject::open_file(dir / "p.ppr", DemoChips());
  const auto saved_order = [&] {
    std::vector<std::string> out;
    const ppr::PPR saved = ppr::PPR::create_from_file(dir / "p.ppr");
    for (const auto& [route, row] : saved.IORoute()) out.push_back(route);
    return out;
  };
  // A pull other than the route's own, so that the row changes.
  const auto change = [&](const std::string& route) {
    const std::string pin = p->routes()->get_fun_pin(route).value();
    const std::string old = p->routes()->get_property(route, "pull").value();
    const std::string pull = old == "pull-down" ? "pull-up" : "pull-down";
    p->apply(ppr::Command{CMD_CHANGE_ROUTE_PROP, SRC_ROUTE, ppr::CmdParams{pin, route, CH_PULL, pull, old}});
    return pull;
  };
  std::vector<std::string> order = saved_order();
  ASSERT_GE(order.size(), 5u);
  const std::string a = order[1], b = order[3], gone = order[2];

  // The first save takes the routes from the file's document, the next ones from what the last save left.
  change(a);
  p->save(dir / "p.ppr");
  order.erase(std::find(order.begin(), order.end(), a));
  order.push_back(a);
  EXPECT_EQ(saved_order(), order);

  const std::string b_pull = change(b);
  const std::string pin = p->routes()->get_fun_pin(gone).value();
  p->apply(ppr::Command{CMD_DEL_ROUTE, SRC_ROUTE, ppr::CmdParams{pin, gone}});
  p->save(dir / "p.ppr");
  order.erase(std::find(order.begin(), order.end(), b));
  order.erase(std::find(order.begin(), order.end(), gone));
  order.push_back(b);
  EXPECT_EQ(saved_order(), order);
  const ppr::PPR saved = ppr::PPR::create_from_file(dir / "p.ppr");
  EXPECT_EQ(saved.IORoute().find(b)->at(0), b_pull);

  // A save with nothing changed leaves the project as it is, unmodified.
  p->project().HasModified(false);
  p->save(dir / "p.ppr");
  EXPECT_FALSE(p->project().HasModified());
  EXPECT_EQ(saved_order(), order);

  // Every route removed: the saved map is empty.
  for (const std::string& route : order) {
    const std::string at = p->routes()->get_fun_pin(route).value();
    p->apply(ppr::Command{CMD_DEL_ROUTE, SRC_ROUTE, ppr::CmdParams{at, route}});
  }
  p->save(dir / "p.ppr");
  EXPECT_TRUE(saved_order().empty());
}

TEST(OpenProject, AnEditAfterASaveLeavesTheSavedRoutesAsTheyWere) {
  // A save hands a new project the route table's rows as they are; an edit after it must change the table
  // alone, and the next save writes the edit.
  scratch::ScratchDir dir;
  auto p = OpenProject::create("CV7100", "board", std::nullopt, DemoChips());
  const std::string route = "UART2_TX_M0";
  p->apply(AddRoute(*p, p->routes()->get_fun_pin(route).value(), route));
  p->save(dir / "p.ppr");
  const std::string saved = ppr::read_file(dir / "p.ppr");

  const std::string at = p->routes()->get_fun_pin(route).value();
  p->apply(ppr::Command{CMD_CHANGE_ROUTE_PROP, SRC_ROUTE, ppr::CmdParams{at, route, CH_PULL, "pull-up", ""}});
  EXPECT_EQ(p->routes()->get_property(route, "pull"), "pull-up");
  EXPECT_EQ(p->project().IORoute().find(route)->at(0), "");  // what the file holds
  EXPECT_EQ(ppr::read_file(dir / "p.ppr"), saved);
  p->save(dir / "p.ppr");
  const ppr::PPR reread = ppr::PPR::create_from_file(dir / "p.ppr");
  EXPECT_EQ(reread.IORoute().find(route)->at(0), "pull-up");
}

TEST(OpenProject, AFailedSaveKeepsTheBindingAndTheChangeLog) {
  scratch::ScratchDir dir;
  ppr::write_file_atomic(dir / "p.ppr", ppr::read_file(kData / "CV7100-EVB.ppr"), ppr::LineEnd::LF);
  auto p = OpenProject::open_file(dir / "p.ppr", DemoChips());
  const ppr::Command add = AddRoute(*p, p->pins()->data().at(0).first, "GPIO0_A0");
  p->apply(add);
  ASSERT_TRUE(p->modified());
  EXPECT_THROW(p->save(dir / "no" / "such" / "folder" / "x.ppr"), ppr::FileError);
  EXPECT_EQ(p->project().SavePath(), dir / "p.ppr");
  EXPECT_TRUE(p->modified());
  EXPECT_EQ(p->history().undo_list().size(), 1u);
}

TEST(OpenProject, SaveAsOfAnUnboundProjectLeavesItUnbound) {
  scratch::ScratchDir dir;
  auto p = OpenProject::create("CV7100", "loose", std::nullopt, DemoChips());
  p->save_as(dir / "copy.ppr");
  EXPECT_TRUE(p->project().SavePath().empty());
  EXPECT_EQ(ppr::PPR::create_from_file(dir / "copy.ppr").Name(), "loose");
}

}  // namespace

// An opened file is watched for what another program writes over it, unless the opener asks not to (a
// command that never asks, and is spared reading the file a second time).
TEST(OpenProject, AWatchedFileTellsAChangeOnTheDiskAnUnwatchedOneDoesNot) {
  scratch::ScratchDir dir;
  const std::string text = ppr::read_file(kData / "CV7100-EVB.ppr");
  ppr::write_file_atomic(dir / "p.ppr", text, ppr::LineEnd::LF);
  const auto watched = OpenProject::open_file(dir / "p.ppr", DemoChips());
  const auto unwatched = OpenProject::open_file(dir / "p.ppr", DemoChips(), OpenProject::ALL | OpenProject::UNWATCHED);
  EXPECT_FALSE(watched->disk_change());
  ppr::write_file_atomic(dir / "p.ppr", text + " ", ppr::LineEnd::LF);
  EXPECT_TRUE(watched->disk_change());
  EXPECT_FALSE(unwatched->disk_change());
  // The tables are what they are without the flag.
  EXPECT_EQ(unwatched->routes()->data().size(), watched->routes()->data().size());
  // A save notes what it wrote on a watched project only.
  watched->save(dir / "w.ppr");
  unwatched->save(dir / "u.ppr");
  ppr::write_file_atomic(dir / "w.ppr", text, ppr::LineEnd::LF);
  ppr::write_file_atomic(dir / "u.ppr", text, ppr::LineEnd::LF);
  EXPECT_TRUE(watched->disk_change());
  EXPECT_FALSE(unwatched->disk_change());
}

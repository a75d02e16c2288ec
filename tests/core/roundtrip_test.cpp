// Round trips on seeded random chips and projects shaped like the demo data: a project file saves to
// the bytes it reads back as, a run of commands is taken back whole by Undo All, and the export texts
// depend only on the saved file. Every case prints its seed; MUXSMITH_ROUNDTRIP_SEED=N runs that case alone.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ppr/model/chip_description.h"
#include "ppr/model/open_project.h"
#include "ppr/model/command_apply.h"
#include "ppr/store/file_util.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/export/power_export.h"
#include "ppr/model/ppr.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"
#include "ppr/model/text_util.h"
#include "scratch.h"

namespace {

using ppr::Json;
namespace fs = std::filesystem;

constexpr unsigned kCases = 300;

// Property vocabulary of route rows, the empty text first.
const std::vector<std::vector<std::string>> kVocabulary{
    {"", "none", "pull-up", "pull-down"},
    {"", "disable", "level 0", "level 1", "level 2", "level 3", "level 4", "level 5", "level 6"},
    {"", "level 0", "level 1", "level 2", "level 3"},
    {"", "disable", "no-schmitt", "schmitt"},
    {"", "I", "O", "I/O"},
    {"", "Low", "High"}};

// Names the readers and writers must carry unchanged: escapes, non-ASCII, a character beyond 16 bits.
const std::vector<std::string> kOddNames{"plain",     "quote \" and \\ slash",  "\xe6\x9d\xbf\xe5\xad\x90 board",
                                         "tab\there", "emoji \xf0\x9f\x98\x80", "caf\xc3\xa9"};

struct Peripheral {
  const char* kind;
  std::vector<std::pair<const char*, const char*>> signals;  // name, direction
};
const std::vector<Peripheral> kPeripherals{
    {"UART", {{"TX", "O"}, {"RX", "I"}, {"CTSN", "I"}, {"RTSN", "O"}}},
    {"I2C", {{"SCL", "I/O"}, {"SDA", "I/O"}}},
    {"SPI", {{"CLK", "O"}, {"MOSI", "O"}, {"MISO", "I"}, {"CS0", "O"}}},
    {"PWM", {{"", "O"}}},
};

// A chip in the shape of the shipped ones: IO balls each with a GPIO at value 0 and alternate functions
// at distinct values 1..13 sharing the ball's register and field; peripherals, some with modes M0/M1
// whose signals end in _M0/_M1; IO domains owning whole GPIO ports; the four property tables.
struct Generated {
  Json chip;
  std::vector<std::string> signals;  // every usable signal
  std::vector<std::string> domains;
};

Generated make_chip(std::mt19937& rng, const std::string& name) {
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  Generated g;
  Json pins = Json::object(), ips = Json::object();
  struct Ball {
    std::string name, gpio, reg, field;
    std::vector<bool> used = std::vector<bool>(14, false);
    std::vector<std::string> functions;
  };
  std::vector<Ball> balls;
  const std::string rows = "ABCDEFGHJKLMNPRTUVWY";
  const std::size_t banks = 1 + pick(2);
  Json gpio_ip{{"map", Json::object()}, {"signal", Json::array()}, {"mode", Json::array()}};
  std::map<std::string, std::vector<std::string>> port_gpios;  // "0A" -> GPIO names
  for (std::size_t b = 0; b < banks; ++b) {
    for (char port : std::string("ABCD")) {
      const std::size_t count = 2 + pick(7);
      for (std::size_t n = 0; n < count; ++n) {
        Ball ball;
        ball.name = fmt::format("{}{}", rows[balls.size() % rows.size()], 1 + balls.size() / rows.size());
        ball.gpio = fmt::format("GPIO{}_{}{}", b, port, n);
        ball.reg = fmt::format("GRF_GPIO{}{}_IOMUX_{}", b, port, n < 4 ? 'L' : 'H');
        ball.field = fmt::format("gpio{}{}{}_sel", b, char(port - 'A' + 'a'), n);
        ball.used[0] = true;
        ball.functions.push_back(ball.gpio);
        gpio_ip["map"][ball.gpio] = {ball.name, ball.gpio, "I/O", fmt::format("{},4,0", 4 * (n % 4)),
                                     ball.reg,  ball.field};
        gpio_ip["signal"].push_back(ball.gpio);
        port_gpios[fmt::format("{}{}", b, port)].push_back(ball.gpio);
        g.signals.push_back(ball.gpio);
        balls.push_back(std::move(ball));
      }
    }
  }
  ips["GPIO"] = gpio_ip;

  const std::size_t peripherals = 2 + pick(5);
  for (std::size_t p = 0; p < peripherals; ++p) {
    const Peripheral& kind = kPeripherals[pick(kPeripherals.size())];
    const std::string ip = fmt::format("{}{}", kind.kind, p);
    const bool moded = pick(2) == 0;
    Json entry{{"map", Json::object()}, {"signal", Json::array()}, {"mode", Json::array()}};
    for (int m = 0; m < (moded ? 2 : 1); ++m) {
      if (moded) entry["mode"].push_back(fmt::format("M{}", m));
      for (const auto& [sig, io] : kind.signals) {
        std::string signal = *sig ? fmt::format("{}_{}", ip, sig) : ip;
        if (moded) signal += fmt::format("_M{}", m);
        // A ball with a free function value.
        for (int tries = 0; tries < 20; ++tries) {
          Ball& ball = balls[pick(balls.size())];
          const std::size_t value = 1 + pick(13);
          if (ball.used[value]) continue;
          ball.used[value] = true;
          ball.functions.push_back(signal);
          entry["map"][signal] = {ball.name, ball.gpio, io, fmt::format("0,4,{}", value), ball.reg, ball.field};
          entry["signal"].push_back(signal);
          g.signals.push_back(signal);
          break;
        }
      }
    }
    if (!entry["signal"].empty()) ips[ip] = entry;
  }
  for (const Ball& ball : balls) pins[ball.name] = {{"name", ppr::join(ball.functions, "/")}, {"type", 0}};
  pins["VSS_1"] = {{"name", ""}, {"type", 1}};

  Json power{{"vccio_key", Json::array()}, {"pmuio_key", Json::array()}};
  std::size_t d = 0;
  for (const auto& [port, gpios] : port_gpios) {
    const std::string domain = d == 0 ? "PMUIO1" : fmt::format("VCCIO{}", d);
    power[d == 0 ? "pmuio_key" : "vccio_key"].push_back(domain);
    power[domain] = {{"gpio", gpios}, {"default", pick(2) ? "1.8V/3.3V" : "3.3V"}, {"nets", {domain + "_NET"}}};
    g.domains.push_back(domain);
    ++d;
  }
  Json tables = Json::object();
  for (const char* table : {"pull", "drive_strength", "slew", "schmitt"}) {
    Json t{{"key_value", {{"0", "none"}, {"1", "pull-up"}}}};
    for (const std::string& s : g.signals)
      if (s.rfind("GPIO", 0) == 0) t[ppr::to_lower(s)] = static_cast<int>(pick(2));
    tables[table] = t;
  }
  g.chip = {{"chip", name},
            {"pin", pins},
            {"ip", ips},
            {"power_domain", power},
            {"pull", tables["pull"]},
            {"drive_strength", tables["drive_strength"]},
            {"slew", tables["slew"]},
            {"schmitt", tables["schmitt"]}};
  return g;
}

// A project file of the chip: a random share of its signals routed with random property texts, some of
// its domains supplied, written in one of several JSON layouts (any JSON is read).
std::string make_project_text(std::mt19937& rng, const Generated& g, const std::string& chip) {
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  Json routes = Json::object();
  for (const std::string& s : g.signals) {
    if (pick(4) != 0) continue;
    Json row = Json::array();
    for (const auto& words : kVocabulary) row.push_back(words[pick(words.size())]);
    routes[s] = row;
  }
  Json power = Json::object();
  for (const std::string& d : g.domains)
    if (pick(2)) power[d] = {"1.8V/3.3V", pick(2) ? "vcc_" + d : "", pick(2) ? "1.8V" : ""};
  const Json project{{"name", kOddNames[pick(kOddNames.size())]},
                     {"chip", chip},
                     {"modified_date", "2023-02-03"},
                     {"io_route", routes},
                     {"io_power_domain", power}};
  switch (pick(3)) {
    case 0:
      return project.dump();
    case 1:
      return project.dump(2, ' ', false);  // raw UTF-8
    default:
      return project.dump(4, ' ', true);
  }
}

// One seeded case: a chip, a project file on it, and the scratch folder the files go to.
struct Case {
  unsigned seed;
  std::mt19937 rng;
  Generated gen;
  std::string text;
  scratch::ScratchDir dir;

  explicit Case(unsigned s) : seed(s), rng(s) {
    const std::string chip = fmt::format("CVR{}", seed);
    gen = make_chip(rng, chip);
    text = make_project_text(rng, gen, chip);
  }
  fs::path write(const std::string& name, const std::string& content) const {
    const fs::path p = dir / name;
    ppr::write_file_atomic(p, content, ppr::LineEnd::LF);
    return p;
  }
};

struct Tables {
  std::shared_ptr<ppr::OpenProject> project;
  std::shared_ptr<ppr::PinPanelDS> pins;
  std::shared_ptr<ppr::RoutePanelDS> routes;
};

// The project opened as the main window opens it.
Tables open_tables(const Json& chip, const ppr::PPR& project) {
  Tables t;
  t.project = ppr::OpenProject::open(project, ppr::ChipRef{std::make_shared<const Json>(chip), "generated.json"});
  t.pins = t.project->pins();
  t.routes = t.project->routes();
  return t;
}

// The date line differs between saves made on different days; everything else must not.
std::string without_date(std::string text) {
  const std::size_t at = text.find("\"modified_date\": \"");
  if (at != std::string::npos) text.replace(at + 18, 10, "YYYY-MM-DD");
  return text;
}

std::vector<unsigned> seeds() {
  if (const char* one = std::getenv("MUXSMITH_ROUNDTRIP_SEED")) return {static_cast<unsigned>(std::stoul(one))};
  std::vector<unsigned> out;
  for (unsigned i = 1; i <= kCases; ++i) out.push_back(i * 7919u);
  return out;
}

TEST(RoundTrip, OpenSaveOpenSaveGivesTheSameBytes) {
  for (unsigned seed : seeds()) {
    SCOPED_TRACE(fmt::format("seed {} (MUXSMITH_ROUNDTRIP_SEED={})", seed, seed));
    const Case c(seed);
    const Json original = Json::parse(c.text);

    ppr::PPR first = ppr::PPR::create_from_file(c.write("generated.ppr", c.text));
    first.HasModified(true);
    first.save(c.dir / "first.ppr");
    const std::string first_bytes = ppr::read_file(c.dir / "first.ppr");
    ppr::PPR second = ppr::PPR::create_from_file(c.dir / "first.ppr");
    second.HasModified(true);
    second.save(c.dir / "second.ppr");
    const std::string second_bytes = ppr::read_file(c.dir / "second.ppr");

    ASSERT_EQ(without_date(first_bytes), without_date(second_bytes));
    // What was saved is what the generated file held, member for member and in order.
    const Json saved = Json::parse(first_bytes);
    EXPECT_EQ(saved.at("name"), original.at("name"));
    EXPECT_EQ(saved.at("io_route"), original.at("io_route"));
    EXPECT_EQ(saved.at("io_power_domain"), original.at("io_power_domain"));
    // Every line ends with the platform's line end and nothing else.
    const auto crs = std::count(first_bytes.begin(), first_bytes.end(), '\r');
    const auto lfs = std::count(first_bytes.begin(), first_bytes.end(), '\n');
    EXPECT_EQ(crs, ppr::platform::text_line_end() == "\r\n" ? lfs : 0);
    EXPECT_TRUE(std::all_of(first_bytes.begin(), first_bytes.end(), [](char ch) { return (ch & 0x80) == 0; }));
    if (HasFatalFailure() || HasFailure()) return;
  }
}

// The tables by key: the route rows and each pin's routes. A route brought back by undo comes back at
// the end of the table, as any added route does, so order is left out.
struct Keyed {
  std::map<std::string, ppr::RouteRow> routes;
  std::map<std::string, std::set<std::string>> pins;
  bool operator==(const Keyed& o) const { return routes == o.routes && pins == o.pins; }
};
Keyed keyed(const Tables& t) {
  Keyed k;
  for (const auto& [route, row] : t.routes->data()) k.routes.emplace(route, row);
  for (const auto& [pin, row] : t.pins->data()) {
    auto& set = k.pins[pin];
    for (const std::string& fn : ppr::split(row.to, '/')) set.insert(fn);
  }
  return k;
}

TEST(RoundTrip, UndoAllAfterRandomCommandsGivesBackTheOpenedTables) {
  for (unsigned seed : seeds()) {
    SCOPED_TRACE(fmt::format("seed {} (MUXSMITH_ROUNDTRIP_SEED={})", seed, seed));
    Case c(seed);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(c.rng); };
    const ppr::PPR project = ppr::PPR::create_from_file(c.write("p.ppr", c.text));
    Tables t = open_tables(c.gen.chip, project);
    const Keyed opened = keyed(t);
    const auto opened_order = t.pins->data().rows();

    std::vector<ppr::UndoRecord> log;  // newest last
    std::size_t applied = 0;
    const std::size_t steps = 5 + pick(40);
    for (std::size_t step = 0; step < steps; ++step) {
      ppr::Command cmd;
      const std::size_t kind = pick(4);
      if (kind == 0) {  // add: a function of a pin that is not routed yet, as the pin view offers it
        const auto& [pin, row] = t.pins->data().at(pick(t.pins->data().size()));
        const std::vector<std::string> fns = ppr::split(row.functions, '/');
        const std::string& fn = fns[pick(fns.size())];
        if (t.routes->data().contains(fn)) continue;
        const auto rfv = *t.routes->get_fun_reg_field_value(fn);
        cmd = {CMD_ADD_ROUTE, SRC_PIN,
               ppr::route_params(pin, fn, *t.routes->get_fun_ip(fn), rfv.reg, rfv.field, rfv.value)};
      } else if (kind == 1 || kind == 2) {
        if (t.routes->data().empty()) continue;
        const std::string route = t.routes->data().at(pick(t.routes->data().size())).first;
        const std::string pin = t.routes->get_fun_pin(route).value_or("");
        if (kind == 1) {  // delete from the function view
          const auto rfv = t.routes->get_fun_reg_field_value(route).value_or(ppr::RegFieldValue{});
          cmd = {
              CMD_DEL_ROUTE, SRC_ROUTE,
              ppr::route_params(pin, route, t.routes->get_fun_ip(route).value_or(""), rfv.reg, rfv.field, rfv.value)};
        } else {  // property change from the property dialog
          const int change = CH_PULL + static_cast<int>(pick(6));
          const auto col = *ppr::property_of_change(change);
          const auto& words = kVocabulary[col];
          cmd = {CMD_CHANGE_ROUTE_PROP, SRC_ROUTE,
                 ppr::CmdParams{pin, route, change, words[pick(words.size())],
                                *t.routes->get_property(route, ppr::kRouteColumnNames[col])}};
        }
      } else {  // power change: recorded, no table changes
        const std::string& domain = c.gen.domains[pick(c.gen.domains.size())];
        cmd = {CMD_CHANGE_POWER, SRC_POWER, ppr::CmdParams{domain, 2, "3.3V", "1.8V"}};
      }
      ppr::CommandResult r = ppr::apply_command_tables(t.pins.get(), t.routes.get(), cmd);
      ASSERT_TRUE(r.handled);
      ASSERT_TRUE(r.record.has_value());
      log.push_back(std::move(*r.record));
      ++applied;
    }
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      const ppr::CommandResult r = ppr::apply_command_tables(t.pins.get(), t.routes.get(), ppr::inverse_command(*it));
      EXPECT_FALSE(r.record.has_value());
    }
    const Keyed undone = keyed(t);
    EXPECT_TRUE(undone == opened) << applied << " commands";
    std::vector<std::string> pin_order_before, pin_order_after;
    for (const auto& [pin, row] : opened_order) pin_order_before.push_back(pin);
    for (const auto& [pin, row] : t.pins->data()) pin_order_after.push_back(pin);
    EXPECT_EQ(pin_order_before, pin_order_after);
    if (HasFailure()) return;
  }
}

TEST(RoundTrip, ExportTextsArePureFunctionsOfTheSavedFile) {
  for (unsigned seed : seeds()) {
    SCOPED_TRACE(fmt::format("seed {} (MUXSMITH_ROUNDTRIP_SEED={})", seed, seed));
    const Case c(seed);
    const std::string chip = c.gen.chip.at("chip").get<std::string>();
    const ppr::PowerDomains domains(c.gen.chip.at("power_domain"));
    auto exports = [&](const ppr::PPR& p) {
      const Tables t = open_tables(c.gen.chip, p);
      return std::make_pair(t.routes->get_dts_string(chip), ppr::io_domain_dts(ppr::power_rows(domains, &p.IOPower())));
    };
    ppr::PPR opened = ppr::PPR::create_from_file(c.write("p.ppr", c.text));
    const auto before = exports(opened);
    opened.HasModified(true);
    opened.save(c.dir / "saved.ppr");
    const ppr::PPR reopened = ppr::PPR::create_from_file(c.dir / "saved.ppr");
    const auto after = exports(reopened);
    ASSERT_EQ(before.first, after.first);
    ASSERT_EQ(before.second, after.second);
    // A project with routes exports a pinctrl group; one with a supplied domain an IO-domain line.
    EXPECT_EQ(before.first.empty(), opened.IORoute().empty());
  }
}

}  // namespace

// Chip description parse, table construction and the per-keystroke table paths on the big chip.
#include <benchmark/benchmark.h>

#include <memory>

#include <spdlog/spdlog.h>

#include "ppr/store/file_util.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/ppr.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"

namespace {

using namespace ppr;

const fs::path kData = MUXSMITH_BENCH_DATA;

// Members initialise in declaration order, and later ones read earlier ones: text feeds both
// parses, doc feeds signals, and routes takes the address of the route map inside project. Moving
// a member above one it uses would read an object that is not built yet.
struct BigChip {
  std::string text = read_file(kData / "CVBIG.json");
  Json chip = Json::parse(text);
  std::shared_ptr<const JsonDocument> doc = std::make_shared<const JsonDocument>(text);
  PPR project = PPR::create_from_file(kData / "CVBIG.ppr");
  std::shared_ptr<const SignalDS> signals = std::make_shared<SignalDS>(doc);
  std::shared_ptr<const PowerDS> power = std::make_shared<PowerDS>(chip["power_domain"]);
  PinPanelDS pins{*doc, project.IORoute(), signals};
  RoutePanelDS routes{&project.IORoute(), signals, power};
};

// The function-local static is built on the first call and then shared read-only. The library may
// call a benchmark function several times while it settles the iteration count, and this keeps
// those calls from loading the project again.
const BigChip& big() {
  static const BigChip b;
  return b;
}

void BM_ParseChipDescription(benchmark::State& state) {
  const std::string& text = big().text;
  // The text is already in memory, so file reading stays out of the time; destroying the temporary
  // document is part of it.
  for (auto _ : state) benchmark::DoNotOptimize(JsonDocument(text));
  // Bytes handled are iterations times text length, so 10 passes over 2,000 bytes report 20,000,
  // from which the library derives a rate.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseChipDescription)->Unit(benchmark::kMillisecond);

// What opening a project builds from the parsed description and route map, in that order.
void BM_BuildAllTables(benchmark::State& state) {
  const BigChip& b = big();
  // The tables are locals of the loop body, so their destruction is timed along with their
  // construction.
  for (auto _ : state) {
    auto signals = std::make_shared<const SignalDS>(b.doc);
    PinPanelDS pins(*b.doc, b.project.IORoute(), signals);
    auto power = std::make_shared<const PowerDS>(b.chip["power_domain"]);
    RoutePanelDS routes(&b.project.IORoute(), signals, power);
    benchmark::DoNotOptimize(pins);
    benchmark::DoNotOptimize(routes);
  }
}
BENCHMARK(BM_BuildAllTables)->Unit(benchmark::kMillisecond);

// The pin view's refill: filter text plus the two sort keys it uses. Arg 0: no filter text (every row).
void BM_PinRowsFilterAndSort(benchmark::State& state) {
  // Works on a copy because the shared tables are const. Filter and sort keys are set before the
  // loop, leaving only rows() in the time.
  PinPanelDS pins = big().pins;
  pins.set_filter_text(state.range(0) ? "a1" : "");
  pins.add_sort("gpio");
  pins.add_sort("pin");
  std::size_t n = 0;
  for (auto _ : state) {
    auto rows = pins.rows();
    n = rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_PinRowsFilterAndSort)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GetCollision(benchmark::State& state) {
  const RoutePanelDS& routes = big().routes;
  std::size_t n = 0;
  for (auto _ : state) {
    auto c = routes.get_collision();
    n = c.size();
    benchmark::DoNotOptimize(c);
  }
  state.counters["pins"] = static_cast<double>(n);
}
BENCHMARK(BM_GetCollision)->Unit(benchmark::kMicrosecond);

void BM_GetExistRoute(benchmark::State& state) {
  // The pin comes from the route at index size / 2, such as 150 of 301, so the route table must
  // not be empty.
  const BigChip& b = big();
  // A pin that carries a route, so the answer is not trivially empty.
  const std::string pin = *b.routes.get_fun_pin(b.routes.data().at(b.routes.data().size() / 2).first);
  for (auto _ : state) benchmark::DoNotOptimize(b.routes.get_exist_route(pin));
}
BENCHMARK(BM_GetExistRoute)->Unit(benchmark::kMicrosecond);

void BM_PinctrlText(benchmark::State& state) {
  const RoutePanelDS& routes = big().routes;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = routes.get_dts_string("CVBIG");
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["routes"] = static_cast<double>(routes.data().size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PinctrlText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::off);  // construction-time log lines would flood the output
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Builds the shared project before the run, after logging is off and the arguments have been
  // accepted.
  big();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The whole design-rule check on the big chip's project, as the window runs it after every command.
#include <benchmark/benchmark.h>

#include <memory>

#include <spdlog/spdlog.h>

#include "ppr/store/file_util.h"
#include "ppr/model/domain_map.h"
#include "ppr/export/power_export.h"
#include "ppr/model/ppr.h"
#include "ppr/model/route_table.h"
#include "ppr/check/rules.h"
#include "ppr/model/signal_catalogue.h"

namespace {

using namespace ppr;

const fs::path kData = MUXSMITH_BENCH_DATA;

// The tables of the opened project; they are built once per project, not per check.
struct BigProject {
  Json chip = read_json_file(kData / "CVBIG.json");
  JsonDocument doc{read_file(kData / "CVBIG.json")};
  PPR project = PPR::create_from_file(kData / "CVBIG.ppr");
  std::shared_ptr<const SignalDS> signals = std::make_shared<SignalDS>(chip);
  std::shared_ptr<const PowerDS> power = std::make_shared<PowerDS>(chip["power_domain"]);
  RoutePanelDS routes{&project.IORoute(), signals, power};
  PowerDomains domains{chip["power_domain"]};
  IpModes modes{chip["ip"]};
  RuleInputs inputs() const { return {routes, domains, modes, project.IOPower()}; }
};

const BigProject& big() {
  static const BigProject b;
  return b;
}

void BM_CheckRules(benchmark::State& state) {
  const BigProject& b = big();
  const RuleInputs in = b.inputs();
  ProblemCounts counts;
  for (auto _ : state) {
    auto problems = check_rules(in);
    counts = count_problems(problems);
    benchmark::DoNotOptimize(problems);
  }
  state.counters["routes"] = static_cast<double>(b.routes.data().size());
  state.counters["errors"] = static_cast<double>(counts.errors);
  state.counters["warnings"] = static_cast<double>(counts.warnings);
  state.counters["infos"] = static_cast<double>(counts.infos);
}
BENCHMARK(BM_CheckRules)->Unit(benchmark::kMicrosecond);

// The per-project part the window builds when a project opens: the chip's modes and power domains.
void BM_BuildRuleTables(benchmark::State& state) {
  const BigProject& b = big();
  for (auto _ : state) {
    IpModes modes(b.doc);
    PowerDomains domains(b.chip["power_domain"]);
    benchmark::DoNotOptimize(modes);
    benchmark::DoNotOptimize(domains);
  }
}
BENCHMARK(BM_BuildRuleTables)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::off);  // construction-time log lines would flood the output
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  big();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

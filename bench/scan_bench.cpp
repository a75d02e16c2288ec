// The data library's scan at the window's start: scan_data_library over the shipped demo data alone and
// with three large chips (1500, 3000 and 6000 pins) beside it. A scan at start runs once in a fresh
// process, where first touches of memory cost more than the reading itself, so each iteration starts
// this program as `scan_bench --scan DIR...`, which scans once and exits; the time is the child's wall
// time (spawn to reaped) and its CPU time and peak resident memory are counters. A scan of an empty folder
// is the floor: the process's own start and exit. BM_ScanWarm repeats the scan in this process, for the
// reading alone.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "ppr/store/data_library.h"
#include "ppr/store/file_util.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kBigData = MUXSMITH_BENCH_DATA;
const fs::path kDemoData = fs::path(MUXSMITH_SOURCE_DIR) / "data";

// The three scaled chips of bench/CMakeLists.txt under names of their own (they are all "CVBIG"), in a
// folder of their own: the first file of a chip would otherwise hide the others.
fs::path big_chips() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "muxsmith-scan-bench";
    fs::create_directories(d);
    for (const int pins : {1500, 3000, 6000}) {
      std::string text = ppr::read_file(kBigData / ("pins-" + std::to_string(pins)) / "CVBIG.json");
      const std::string from = "\"chip\": \"CVBIG\"", to = "\"chip\": \"CVBIG" + std::to_string(pins) + "\"";
      const std::size_t at = text.find(from);
      if (at == std::string::npos) throw std::runtime_error("no chip name in the generated chip");
      text.replace(at, from.size(), to);
      ppr::write_file_atomic(d / ("CVBIG" + std::to_string(pins) + ".json"), text, ppr::LineEnd::LF);
    }
    return d;
  }();
  return dir;
}

std::vector<fs::path> folders(int which) {
  if (which == 0) return {fs::temp_directory_path() / "muxsmith-scan-bench-empty"};
  if (which == 1) return {kDemoData};
  return {kDemoData, big_chips()};
}

const char* kCase[] = {"empty folder (process floor)", "demo data", "demo data + 3 large chips"};

void BM_ScanAtStart(benchmark::State& state) {
  const std::vector<fs::path> dirs = folders(static_cast<int>(state.range(0)));
  fs::create_directories(folders(0)[0]);
  std::vector<std::string> args{(ppr::executable_dir() / "scan_bench").string(), "--scan"};
  for (const auto& d : dirs) args.push_back(d.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  double cpu = 0;
  long peak_kb = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (const int err = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ)) {
      state.SkipWithError(std::strerror(err));
      return;
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the scan failed");
      return;
    }
    cpu += ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    peak_kb = std::max(peak_kb, ru.ru_maxrss);
  }
  state.SetLabel(kCase[state.range(0)]);
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1e3;
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
}
BENCHMARK(BM_ScanAtStart)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ScanWarm(benchmark::State& state) {
  const std::vector<fs::path> dirs = folders(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ppr::scan_data_library(dirs));
  state.SetLabel(kCase[state.range(0)]);
}
BENCHMARK(BM_ScanWarm)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--scan") == 0) {
    std::vector<fs::path> dirs(argv + 2, argv + argc);
    const ppr::DataLibrary lib = ppr::scan_data_library(dirs);
    return lib.chip_files.empty() && !dirs.empty() && dirs[0] != folders(0)[0] ? 1 : 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

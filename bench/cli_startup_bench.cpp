// Cold start to exit of muxsmith-cli, measured as separate processes, against a process that does nothing
// but read and parse the same inputs with simdjson (the floor any tool on these files pays), and, for the
// record, one that parses them with a plain nlohmann::json.
//
// Each iteration runs the three processes one after the other, so load on the machine hits them alike.
// The time of a benchmark is the command's CPU time (user + system, from wait4), which stays meaningful on
// a busy machine; wall time and the ratios to the two parses are counters. This program is also the bare
// parse: started as `cli_startup_bench --bare-parse FILE...` (simdjson) or `--nlohmann-parse FILE...` it
// parses the files and exits.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "ppr/store/file_util.h"
#include "ppr/store/platform.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kBigData = MUXSMITH_BENCH_DATA;  // CVBIG.json and CVBIG.ppr

struct Run {
  double cpu_s = 0;   // user + system time of the child
  double wall_s = 0;  // from spawn to reaped
};

// Runs `args` with standard output and error on /dev/null; aborts the benchmark if it fails.
Run run(const std::vector<std::string>& args, benchmark::State& state, int expected_exit = 0) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  Run r;
  if (err != 0) {
    state.SkipWithError(("cannot start " + args[0] + ": " + std::strerror(err)).c_str());
    return r;
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu_s = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_exit)
    state.SkipWithError((args[0] + " " + args[1] + " did not exit with " + std::to_string(expected_exit)).c_str());
  return r;
}

std::string self_path() { return (ppr::executable_dir() / "cli_startup_bench").string(); }
std::string cli_path() { return (ppr::executable_dir() / "muxsmith-cli").string(); }
std::string out_path() { return (fs::temp_directory_path() / "muxsmith-cli-bench.dtsi").string(); }

// A CLI command against the bare parses of `inputs`, interleaved.
void compare_with_bare_parse(benchmark::State& state, const std::vector<std::string>& command,
                             const std::vector<std::string>& inputs, int expected_exit = 0) {
  std::vector<std::string> bare{self_path(), "--bare-parse"}, plain{self_path(), "--nlohmann-parse"};
  bare.insert(bare.end(), inputs.begin(), inputs.end());
  plain.insert(plain.end(), inputs.begin(), inputs.end());
  double cli_cpu = 0, cli_wall = 0, bare_cpu = 0, bare_wall = 0, plain_cpu = 0;
  for (auto _ : state) {
    const Run b = run(bare, state);
    const Run p = run(plain, state);
    const Run c = run(command, state, expected_exit);
    bare_cpu += b.cpu_s;
    bare_wall += b.wall_s;
    plain_cpu += p.cpu_s;
    cli_cpu += c.cpu_s;
    cli_wall += c.wall_s;
    state.SetIterationTime(c.cpu_s);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cli_cpu_ms"] = cli_cpu / n * 1e3;
  state.counters["parse_cpu_ms"] = bare_cpu / n * 1e3;
  state.counters["cpu_ratio"] = bare_cpu > 0 ? cli_cpu / bare_cpu : 0;
  state.counters["nl_cpu_ms"] = plain_cpu / n * 1e3;
  state.counters["nl_ratio"] = plain_cpu > 0 ? cli_cpu / plain_cpu : 0;
  state.counters["cli_wall_ms"] = cli_wall / n * 1e3;
  state.counters["parse_wall_ms"] = bare_wall / n * 1e3;
  state.counters["wall_ratio"] = bare_wall > 0 ? cli_wall / bare_wall : 0;
}

// The chip of `pins` pins and its project (bench/CMakeLists.txt generates them).
fs::path scaled(int pins) { return kBigData / ("pins-" + std::to_string(pins)); }

// The command benchmarks' settings: the 1500- and 6000-pin chips, timed by the command's CPU time (set in
// compare_with_bare_parse), at least 2 s each.
void at_two_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1500)->Arg(6000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

// Every command that reads a project and its chip, on the scaled chips.
void BM_CommandBySize(benchmark::State& state, const char* command) {
  const fs::path dir = scaled(static_cast<int>(state.range(0)));
  std::vector<std::string> args{cli_path(), "--data", dir.string(), command, (dir / "CVBIG.ppr").string()};
  // validate reports the project's deliberate collisions with exit 1.
  const int exit_code = std::string(command) == "validate" ? 1 : 0;
  if (std::string(command) != "validate") args.insert(args.end(), {"-o", out_path()});
  compare_with_bare_parse(state, args, {(dir / "CVBIG.json").string(), (dir / "CVBIG.ppr").string()}, exit_code);
}
BENCHMARK_CAPTURE(BM_CommandBySize, export_pin, "export-pin")
    ->Arg(150)
    ->Arg(500)
    ->Arg(1500)
    ->Arg(3000)
    ->Arg(6000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_CommandBySize, export_power, "export-power")->Apply(at_two_sizes);
BENCHMARK_CAPTURE(BM_CommandBySize, validate, "validate")->Apply(at_two_sizes);

// The commands that read a project and its chip for a report of their own: the collision list (exit 1:
// the project has deliberate collisions), the pin table as CSV, the package drawing.
void BM_ReportBySize(benchmark::State& state, const char* command) {
  const fs::path dir = scaled(static_cast<int>(state.range(0)));
  const std::string c = command;
  std::vector<std::string> args{cli_path(), "--data", dir.string(), c, (dir / "CVBIG.ppr").string()};
  if (c == "package") args.insert(args.end(), {"-o", out_path()});
  compare_with_bare_parse(state, args, {(dir / "CVBIG.json").string(), (dir / "CVBIG.ppr").string()},
                          c == "collisions" ? 1 : 0);
}
BENCHMARK_CAPTURE(BM_ReportBySize, collisions, "collisions")->Apply(at_two_sizes);
BENCHMARK_CAPTURE(BM_ReportBySize, pins, "pins")->Apply(at_two_sizes);
BENCHMARK_CAPTURE(BM_ReportBySize, package, "package")->Apply(at_two_sizes);

// A new project from the device-tree texts that export-pin and export-power write of the chip's project
// (1000 routes and the supplies), written to a file. The floor parses the chip and a project of that size.
void BM_ImportBySize(benchmark::State& state) {
  const fs::path dir = scaled(static_cast<int>(state.range(0)));
  const fs::path tmp = fs::temp_directory_path();
  const std::string pinctrl = (tmp / "muxsmith-cli-bench-pinctrl.dtsi").string();
  const std::string power = (tmp / "muxsmith-cli-bench-io.dtsi").string();
  const std::string project = (dir / "CVBIG.ppr").string();
  run({cli_path(), "--data", dir.string(), "export-pin", project, "-o", pinctrl, "--no-keep"}, state);
  run({cli_path(), "--data", dir.string(), "export-power", project, "-o", power, "--no-keep"}, state);
  compare_with_bare_parse(state,
                          {cli_path(), "--data", dir.string(), "import-dts", "--chip", "CVBIG", pinctrl, "--power",
                           power, "-o", (tmp / "muxsmith-cli-bench-import.ppr").string()},
                          {(dir / "CVBIG.json").string(), project});
}
BENCHMARK(BM_ImportBySize)->Apply(at_two_sizes);

// A check of the chip's project against itself: the current project is refused where opening it would
// be, the comparison reads the two projects' maps. The floor parses the chip and the project twice.
void BM_Check(benchmark::State& state, const char* command) {
  const fs::path dir = scaled(static_cast<int>(state.range(0)));
  const std::string project = (dir / "CVBIG.ppr").string();
  std::vector<std::string> args{cli_path(), "--data", dir.string(), command, project, project, "-o", out_path()};
  compare_with_bare_parse(state, args, {(dir / "CVBIG.json").string(), project, project});
}
BENCHMARK_CAPTURE(BM_Check, check_iomux, "check-iomux")->Apply(at_two_sizes);
BENCHMARK_CAPTURE(BM_Check, check_power, "check-power")->Apply(at_two_sizes);

void BM_ExportPinBigChip(benchmark::State& state) {
  compare_with_bare_parse(
      state,
      {cli_path(), "--data", kBigData.string(), "export-pin", (kBigData / "CVBIG.ppr").string(), "-o", out_path()},
      {(kBigData / "CVBIG.json").string(), (kBigData / "CVBIG.ppr").string()});
}
BENCHMARK(BM_ExportPinBigChip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ExportPowerBigChip(benchmark::State& state) {
  compare_with_bare_parse(
      state,
      {cli_path(), "--data", kBigData.string(), "export-power", (kBigData / "CVBIG.ppr").string(), "-o", out_path()},
      {(kBigData / "CVBIG.json").string(), (kBigData / "CVBIG.ppr").string()});
}
BENCHMARK(BM_ExportPowerBigChip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The demo chip, with the data folder beside the executable as a build pipeline would use it.
void BM_ExportPinDemoChip(benchmark::State& state) {
  const fs::path data = ppr::executable_dir() / "data";
  compare_with_bare_parse(state, {cli_path(), "export-pin", (data / "CV7100-EVB.ppr").string(), "-o", out_path()},
                          {(data / "CV7100.json").string(), (data / "CV7100-EVB.ppr").string()});
}
BENCHMARK(BM_ExportPinDemoChip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  const bool floor =
      argc > 1 && (std::strcmp(argv[1], "--bare-parse") == 0 || std::strcmp(argv[1], "--nlohmann-parse") == 0);
  // The floors get the command-line tool's heap, so a ratio shows what the tool adds to the parse and not
  // how differently the two processes take memory.
  if (floor) ppr::platform::prepare_heap_for_batch_run();
  if (argc > 1 && std::strcmp(argv[1], "--bare-parse") == 0) {
    // Parsed documents are left to the process's end, as the command-line tool leaves its own.
    for (int i = 2; i < argc; ++i) {
      auto* parser = new simdjson::dom::parser;
      simdjson::dom::element root;
      if (parser->load(argv[i]).get(root)) std::_Exit(1);
      benchmark::DoNotOptimize(root);
    }
    std::_Exit(0);
  }
  if (argc > 1 && std::strcmp(argv[1], "--nlohmann-parse") == 0) {
    for (int i = 2; i < argc; ++i)
      benchmark::DoNotOptimize(new nlohmann::json(nlohmann::json::parse(ppr::read_file(argv[i]))));
    std::_Exit(0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The pin view on the big chip under Xvfb: a search-box refill with the paint of the visible rows, and
// handing a new pin table to the view. Budget of the refill: 8 ms (half a 60 Hz frame).
//
// Each case runs at two view sizes: the whole 1600 x 900 screen (all 16 columns and ~33 rows painted,
// the most the grid ever paints here) and 1000 x 450, about the size of the view docked in the main
// window. Besides the time of this process, the X server's CPU time per iteration is reported
// (x_server_ms): with Xvfb the drawing itself is done by the server.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/wx.h>

#include "panel/pin_panel_ex.h"
#include "ppr/store/file_util.h"
#include "ppr/model/json_types.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/ppr.h"
#include "ppr/model/signal_catalogue.h"

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Opens the search box and the grid to the benchmark, which types into the box like a user.
class PinView : public PinPanelEx {
 public:
  using PinPanel::m_grid_pins;
  using PinPanel::m_text_filter;
  using PinPanelEx::PinPanelEx;
};

struct World {
  ppr::Json chip;
  ppr::JsonMap routes;
  std::shared_ptr<const ppr::SignalDS> signals;
  wxFrame* frame = nullptr;
  PinView* view = nullptr;
  int paints = 0;     // paint events of the grid's cell window: shows that the paint is measured
  int x_server = -1;  // pid of the Xvfb serving DISPLAY, -1 when not found

  std::unique_ptr<ppr::PinPanelDS> NewTable() const { return std::make_unique<ppr::PinPanelDS>(chip, routes, signals); }
};
World* g_world = nullptr;

void Pump() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

// The Xvfb process whose display argument is our DISPLAY.
int FindXServer() {
  const char* display = std::getenv("DISPLAY");
  if (!display) return -1;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string exe = cmdline.substr(0, cmdline.find('\0'));
    if (exe.size() < 4 || exe.compare(exe.size() - 4, 4, "Xvfb") != 0) continue;
    const std::string want = std::string(display) + '\0';
    if (cmdline.compare(exe.size() + 1, want.size(), want) == 0) return std::atoi(entry.path().filename().c_str());
  }
  return -1;
}

// CPU time (user + system) of a process in milliseconds, or -1.
double ProcessCpuMs(int pid) {
  if (pid < 0) return -1;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void SizeView(benchmark::State& state) {
  g_world->frame->SetSize(wxSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  g_world->frame->Layout();
  Pump();
}

void ReportXServer(benchmark::State& state, double cpu_before) {
  const double after = ProcessCpuMs(g_world->x_server);
  if (cpu_before >= 0 && after >= 0)
    state.counters["x_server_ms"] = benchmark::Counter(after - cpu_before, benchmark::Counter::kAvgIterations);
}

// The first rows of the table (the A ring) carry only their GPIO function, so the all-rows case paints
// sparse rows and is mostly data work (1500 rows copied, placed and handed to the grid).
// Each iteration changes the search text once, alternating between the two texts of the case, which
// refills the grid; with `paint` the visible cells are then painted at once (Update).
void BM_SearchRefill(benchmark::State& state, const char* first, const char* second, bool paint) {
  World& w = *g_world;
  SizeView(state);
  w.view->SetDataSource(w.NewTable());
  w.view->Update();
  Pump();
  const wxString texts[2] = {wxString::FromUTF8(first), wxString::FromUTF8(second)};
  int rows[2] = {0, 0};
  int i = 0;
  const int paints_before = w.paints;
  const double x_before = ProcessCpuMs(w.x_server);
  for (auto _ : state) {
    w.view->m_text_filter->SetValue(texts[i]);
    if (paint) w.view->m_grid_pins->Update();
    rows[i] = w.view->m_grid_pins->GetNumberRows();
    i ^= 1;
  }
  ReportXServer(state, x_before);
  state.counters["rows_a"] = rows[0];
  state.counters["rows_b"] = rows[1];
  state.counters["paints"] = benchmark::Counter(w.paints - paints_before, benchmark::Counter::kAvgIterations);
  Pump();  // lets the search box's focus timer run
}
#define VIEW_SIZES Args({1600, 900})->Args({1000, 450})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(BM_SearchRefill, all_rows_vs_a, "", "a", true)->VIEW_SIZES;
// Rows of the H ring carry 3 to 12 functions each: the densest paint.
BENCHMARK_CAPTURE(BM_SearchRefill, dense_h_vs_h1, "h", "h1", true)->VIEW_SIZES;
BENCHMARK_CAPTURE(BM_SearchRefill, no_match, "zz", "zzz", true)->VIEW_SIZES;
// The same refills without the paint: the data work alone (table rows, snapshot, grid notification).
BENCHMARK_CAPTURE(BM_SearchRefill, all_rows_vs_a_no_paint, "", "a", false)
    ->Args({1600, 900})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchRefill, typing_gpio1_no_paint, "gpio1", "gpio1a", false)
    ->Args({1600, 900})
    ->Unit(benchmark::kMillisecond);

// Handing a freshly built table to the view (a project opens): the view's placement of every pin's
// functions, the fill of all rows and the paint. The table's construction is not timed.
void BM_SetDataSource(benchmark::State& state) {
  World& w = *g_world;
  SizeView(state);
  const double x_before = ProcessCpuMs(w.x_server);
  for (auto _ : state) {
    state.PauseTiming();
    auto table = w.NewTable();
    state.ResumeTiming();
    w.view->SetDataSource(std::move(table));
    w.view->m_grid_pins->Update();
  }
  ReportXServer(state, x_before);
  state.counters["rows"] = w.view->m_grid_pins->GetNumberRows();
}
BENCHMARK(BM_SetDataSource)->VIEW_SIZES;

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!wxEntryStart(argc, argv)) return 2;
  if (!wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return 3;
  }
  {
    const std::filesystem::path data(MUXSMITH_BENCH_DATA);
    World w;
    w.chip = ppr::Json::parse(ppr::read_file(data / "CVBIG.json"));
    w.routes = ppr::PPR::create_from_file(data / "CVBIG.ppr").IORoute();
    w.signals = std::make_shared<ppr::SignalDS>(w.chip);
    w.x_server = FindXServer();
    w.frame = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("bench"), wxPoint(0, 0), wxSize(1600, 900));
    w.view = new PinView(w.frame, "eng", std::filesystem::path(MUXSMITH_SOURCE_DIR) / "icon");
    w.view->m_grid_pins->GetGridWindow()->Bind(wxEVT_PAINT, [&w](wxPaintEvent& e) {
      ++w.paints;
      e.Skip();
    });
    w.frame->Show();
    Pump();
    g_world = &w;
    benchmark::RunSpecifiedBenchmarks();
    g_world = nullptr;
    w.frame->Destroy();
    Pump();
    wxTheApp->ProcessIdle();
  }
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}

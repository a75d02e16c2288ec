// The package view on the big chip under Xvfb: a full paint of every ball (about 1500 balls with their
// row and column labels) and the repaint of one ball after a route change. Budget of the full paint:
// 8 ms (half a 60 Hz frame).
//
// Each case runs at two view sizes: the whole 1600 x 900 screen and 1000 x 450, about the size of the
// view docked in the main window. Besides the time of this process, the X server's CPU time per
// iteration is reported (x_server_ms): with Xvfb the drawing itself ends in the server.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/wx.h>

#include "panel/package_panel_ex.h"
#include "ppr/store/file_util.h"
#include "ppr/model/json_types.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/ppr.h"
#include "ppr/model/signal_catalogue.h"

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

class PackageView : public PackagePanelEx {
 public:
  using PackagePanel::m_canvas;
  using PackagePanelEx::PackagePanelEx;
};

struct World {
  ppr::Json chip;
  std::unique_ptr<ppr::PinPanelDS> pins;
  std::shared_ptr<const ppr::PowerDS> power;
  wxFrame* frame = nullptr;
  PackageView* view = nullptr;
  int paints = 0;     // paint events of the drawing area: shows that the paint is measured
  int x_server = -1;  // pid of the Xvfb serving DISPLAY, -1 when not found
};
World* g_world = nullptr;

void Pump() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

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
  g_world->view->FitView();
  g_world->view->m_canvas->Update();
  Pump();
}

void ReportXServer(benchmark::State& state, double cpu_before) {
  const double after = ProcessCpuMs(g_world->x_server);
  if (cpu_before >= 0 && after >= 0)
    state.counters["x_server_ms"] = benchmark::Counter(after - cpu_before, benchmark::Counter::kAvgIterations);
}

// The whole drawing area repainted: every ball, the rings of the filter (search text "a" rings about
// 900 balls) and the labels.
void BM_FullPaint(benchmark::State& state, const char* filter) {
  World& w = *g_world;
  w.pins->set_filter_text(filter);
  SizeView(state);
  const int paints_before = w.paints;
  const double x_before = ProcessCpuMs(w.x_server);
  for (auto _ : state) {
    w.view->m_canvas->Refresh();
    w.view->m_canvas->Update();
  }
  ReportXServer(state, x_before);
  state.counters["balls"] = static_cast<double>(w.chip["pin"].size());
  state.counters["paints"] = benchmark::Counter(w.paints - paints_before, benchmark::Counter::kAvgIterations);
  w.pins->set_filter_text("");
}
#define VIEW_SIZES Args({1600, 900})->Args({1000, 450})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(BM_FullPaint, plain, "")->VIEW_SIZES;
BENCHMARK_CAPTURE(BM_FullPaint, search_a, "a")->VIEW_SIZES;

// A route added and removed on one pin, each followed by the paint: only that ball's box is redrawn.
void BM_RouteRepaint(benchmark::State& state) {
  World& w = *g_world;
  SizeView(state);
  const auto& [pin, row] = *w.pins->data().begin();
  const std::string function = row.functions.substr(0, row.functions.find('/'));
  const bool routed = !row.to.empty();
  const double x_before = ProcessCpuMs(w.x_server);
  bool add = !routed;
  for (auto _ : state) {
    if (add)
      w.pins->add_route(pin, function);
    else
      w.pins->del_route(pin, function);
    w.view->AddRoute(pin, function);
    w.view->m_canvas->Update();
    add = !add;
  }
  ReportXServer(state, x_before);
  state.counters["box_px"] = w.view->LastPaintBox().width * w.view->LastPaintBox().height;
}
BENCHMARK(BM_RouteRepaint)->VIEW_SIZES;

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
    const ppr::PPR project = ppr::PPR::create_from_file(data / "CVBIG.ppr");
    w.pins = std::make_unique<ppr::PinPanelDS>(w.chip, project.IORoute(), std::make_shared<ppr::SignalDS>(w.chip));
    w.power = std::make_shared<ppr::PowerDS>(w.chip["power_domain"]);
    w.x_server = FindXServer();
    w.frame = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("bench"), wxPoint(0, 0), wxSize(1600, 900));
    w.view = new PackageView(w.frame, "eng");
    w.view->m_canvas->Bind(wxEVT_PAINT, [&w](wxPaintEvent& e) {
      ++w.paints;
      e.Skip();
    });
    w.frame->Show();
    Pump();
    PackagePanelEx::Source source;
    source.chip = &w.chip;
    source.pins = w.pins.get();
    source.power = w.power;
    source.project = project.Name();
    source.chip_name = "CVBIG";
    w.view->SetDataSource(source);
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

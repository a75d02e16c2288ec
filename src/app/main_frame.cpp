// Start-up and exit of the main window: directories, settings, data library, log, config.json on close.
#include "app/main_frame.h"

#include <fmt/format.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include "form/ui_util.h"
#include "ppr/store/log.h"
#include "ppr/store/platform.h"
#include "ppr/store/settings.h"

std::filesystem::path get_program_dir() {
  const std::filesystem::path exe =
      ppr::platform::path_from_utf8(wxStandardPaths::Get().GetExecutablePath().utf8_string());
  return exe.parent_path();
}

MainFrame::MainFrame(wxWindow* parent, const std::filesystem::path& program_dir) : _program_dir(program_dir) {
  const ppr::platform::RunFolders folders = ppr::platform::run_folders(_program_dir);
  // The icons are decoded on a worker thread while the toolkit makes the frame, which takes a good part
  // of the start and needs none of them; the tool row, the views and the window icon take them decoded.
  _icon_preload = std::make_unique<ui::IconPreload>(folders.icon_dir, FirstFrameIcons());
  Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(1600, 768),
         wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
  // The settings are read before the log is set up; what they log is kept until then.
  ppr::start_log_buffer();
  ppr::platform::prepare_run_folders(folders);
  _icon_dir = folders.icon_dir;
  _tmp_dir = folders.tmp_dir;
  _data_dirs = folders.data_dirs;
  _config_file = folders.config_file;
  std::error_code ec;
  if (!std::filesystem::is_directory(_tmp_dir, ec) && !std::filesystem::create_directories(_tmp_dir, ec)) {
    _tmp_dir.clear();
  }
  LoadConfigFile();
  const ppr::LogTarget log =
      ppr::init_log(folders.log_parent, _configs.contains("LOG") && ppr::is_truthy(_configs["LOG"]));
  _log_dir = log.log_dir;
  _log_file = log.log_file;
  SetLanguage();
  // The desktop session's end closes the window like any close; only this tells the two apart.
  if (wxTheApp) wxTheApp->Bind(wxEVT_END_SESSION, &MainFrame::OnEndSession, this);
  InitializeUI();
  RestoreLayout();
  // Once the window is up: the menu items (the first frame shows only the menu titles; making the items
  // and their key chords was a good part of the menus' cost), and the chips and templates, which the first
  // frame needs none of (a data folder with large chips would otherwise hold the window back).
  CallAfter([this] {
    _icon_preload.reset();  // what the first frame needed is taken
    BuildMenuItems();
    ResumeTabMeasuring();
    EnsureDataLibrary();
  });
}

MainFrame::~MainFrame() {
  if (wxTheApp) wxTheApp->Unbind(wxEVT_END_SESSION, &MainFrame::OnEndSession, this);
  _aui_mgr.UnInit();
}

void MainFrame::OnEndSession(wxCloseEvent& event) {
  _session_ending = true;
  event.Skip();  // the application's own handler closes the window
}

void MainFrame::LoadConfigFile() {
  ppr::Settings settings = ppr::load_settings(_config_file);
  _configs = std::move(settings.map);
  _config_unreadable = settings.unreadable;
  _app_version = settings.app_version;
  _language = settings.language;
  _recent_mgr.extend(settings.recent);
}

void MainFrame::EnsureDataLibrary() const {
  if (_library_scanned) return;
  _library_scanned = true;
  // The data directory is scanned even when the settings are missing or incomplete, so a fresh
  // installation still offers its chips.
  ppr::DataLibrary library = ppr::scan_data_library(_data_dirs);
  _all_chip_files = std::move(library.chip_files);
  _all_board_dict = std::move(library.boards);
}

std::optional<std::filesystem::path> MainFrame::GetPPRFromName(const std::string& chip, const std::string& name) const {
  return ppr::find_template(_data_dirs, chip, name);
}

std::optional<std::string> MainFrame::SaveConfigFile() {
  _recent_mgr.filterdata();
  // Another instance may have written its recent projects since this one started: keep them after ours,
  // as far as the list has room, rather than overwrite them.
  const ppr::Settings on_disk = ppr::load_settings(_config_file);
  for (const auto& [name, path] : on_disk.recent) {
    if (_recent_mgr.size() >= _recent_mgr.limit()) break;
    if (!path.empty()) _recent_mgr.add(name, path);
  }
  ppr::put_recent_files(_configs, _recent_mgr);
  // After the recent list, so that a first layout lands as the last member.
  _configs["WINDOW_LAYOUT"] = LayoutJson();
  try {
    ppr::write_settings(_config_file, _configs, _config_unreadable);
    return std::nullopt;
  } catch (const std::exception& e) {
    // The program still exits; the old file stays as it was.
    SPDLOG_DEBUG("{}", e.what());
    return std::string(e.what());
  }
}

void MainFrame::OnClose(wxCloseEvent& event) {
  SPDLOG_DEBUG("Frame Close");
  // A save the user asked for that could not be written keeps the window (and the work) unless the
  // close cannot be refused; the error box has told why.
  if (!CloseProject() && event.CanVeto()) {
    event.Veto();
    return;
  }
  // The recent list and the layout are lost when the settings cannot be written: say so, unless the
  // desktop session is ending and nobody is there to read it.
  if (const std::optional<std::string> failure = SaveConfigFile(); failure && !_session_ending)
    ShowError(ui::U8(fmt::format(fmt::runtime(ui::S8(MSG_SETTINGS_NOT_SAVED)), *failure)));
  event.Skip();
}

void MainFrame::OnQuit(wxCommandEvent&) {
  if (!CloseProject()) return;
  Close(true);
}

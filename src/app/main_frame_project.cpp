// Whole-project flows of the main window: new, open, recent entries, showing and emptying the views,
// bringing the views' edits into the project object, save, save as and close.
//
// The project object changes only when the user saves; until then the views work on tables built from
// it when it was shown. A write that fails leaves everything as it was before the attempt (the old file,
// the change log, the log view), so the user can still save elsewhere.
#include <fmt/format.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "app/main_frame.h"
#include "form/ui_util.h"
#include "panel/log_panel_ex.h"
#include "panel/new_project_dlg_ex.h"
#include "panel/output_panel_ex.h"
#include "panel/package_panel_ex.h"
#include "panel/peripheral_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/route_panel_ex.h"
#include "ppr/model/chip_description.h"
#include "ppr/store/file_util.h"
#include "ppr/store/log.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"

namespace fs = std::filesystem;

namespace {

fs::path PathFromUi(const wxString& text) {
  const std::string u8 = ui::S8(text);
  return fs::u8path(u8);
}

// A name typed without an extension gets ".ppr".
fs::path WithPprExtension(fs::path path) {
  if (!path.empty() && !path.has_extension()) path += ".ppr";
  return path;
}

}  // namespace

wxString MainFrame::ProjectTitle() const {
  if (!_ppr_object) return BaseTitle();
  // An asterisk after the name while the project differs from its file.
  const std::string name = _ppr_object->Name() + (IsModified() ? "*" : "");
  const std::string part = fmt::format(fmt::runtime(ui::S8(STR_CURR_OPEN_PRJ)), name);
  return BaseTitle() + wxS("(") + ui::U8(part) + wxS(")");
}

void MainFrame::ShowError(const wxString& text) {
  wxMessageBox(text, wxASCII_STR(wxMessageBoxCaptionStr), wxOK | wxICON_ERROR, this);
}

// ---- new, open, recent ----------------------------------------------------------------------------

void MainFrame::OnProjectNew(wxCommandEvent&) {
  if (IsProjectOpen()) return;
  NewProjectDlgEx dlg(this, _language, _all_board_dict);
  if (dlg.ShowModal() != wxID_OK) return;
  _current_project_name = dlg.ProjectName();
  _current_chip = dlg.ProjectChip();
  _current_board = dlg.ProjectBoard();
  ProjectNewProc();
}

void MainFrame::ProjectNewProc() {
  const std::shared_ptr<const ppr::Json>* chip_dict = _all_chip_dict.find(_current_chip);
  if (!chip_dict || !*chip_dict) {
    // A chip that only a board template names: without its description nothing can be shown.
    SPDLOG_DEBUG("{} did not match any of series", _current_chip);
    ResetProjectState();
    ShowError(MSG_INVALID_PPR);
    return;
  }
  _current_chip_dict = *chip_dict;
  try {
    std::unique_ptr<ppr::PPR> project;
    if (!_current_board.empty()) {
      const std::optional<fs::path> path = GetPPRFromName(_current_chip, _current_board);
      if (!path) throw ppr::FileError(fmt::format("board template {} not found", _current_board));
      project = std::make_unique<ppr::PPR>(ppr::PPR::create_from_file(*path));
      project->SavePath(fs::path());
      project->Name(_current_project_name);
    } else {
      project = std::make_unique<ppr::PPR>(_current_chip, _current_project_name);
    }
    project->HasModified(true);
    _ppr_object = std::move(project);
    ProjectOpenUI();
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("{}", e.what());
    ResetProjectState();
    ShowError(MSG_INVALID_PPR);
  }
}

void MainFrame::OnProjectOpen(wxCommandEvent&) {
  if (IsProjectOpen()) return;
  wxFileDialog dlg(this, DIALOG_OPEN_PPR_FILE, wxEmptyString, wxEmptyString, wxS("*.ppr"),
                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return;
  fs::path path = PathFromUi(dlg.GetPath());
  std::error_code ec;
  if (!fs::exists(path, ec) && fs::exists(WithPprExtension(path), ec)) path = WithPprExtension(path);
  OpenProjectFile(path, false);
}

void MainFrame::OnRecentClick(wxCommandEvent& event) {
  if (IsProjectOpen()) return;
  // The entry is found by position, which is what its label shows, whatever characters the name holds.
  const int pos = event.GetId() - MENU_PRJ_RECENT_ID_BASE;
  if (pos < 0 || static_cast<std::size_t>(pos) >= _recent_mgr.size()) return;
  const auto& entry = *(_recent_mgr.DictData().begin() + pos);
  const std::string& path_text = entry.second;
  std::error_code ec;
  if (path_text.empty() || !fs::is_regular_file(fs::u8path(path_text), ec)) {
    ShowError(MSG_RECENT_PPR_DROP);
    return;
  }
  // The first entry is already at the front: list and submenu stay as they are.
  OpenProjectFile(fs::u8path(path_text), pos == 0);
}

bool MainFrame::OpenProjectFile(const fs::path& path, bool skip_recent) {
  try {
    _ppr_object = std::make_unique<ppr::PPR>(ppr::PPR::create_from_file(path));
    const std::string chip = _ppr_object->Chip();
    const std::shared_ptr<const ppr::Json>* chip_dict = _all_chip_dict.find(chip);
    if (!_all_board_dict.contains(chip) || !chip_dict || !*chip_dict)
      throw ppr::FileError(fmt::format("{} did not match any of series", chip));
    _current_chip = chip;
    _current_chip_dict = *chip_dict;
    ProjectOpenUI(skip_recent);
    return true;
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("{}", e.what());
  }
  ResetProjectState();
  ShowError(MSG_INVALID_PPR);
  return false;
}

// ---- showing and emptying the views ---------------------------------------------------------------

void MainFrame::ProjectOpenUI(bool skip_recent) {
  const ppr::Json& chip = *_current_chip_dict;
  // The tables are built before anything is shown: a malformed chip description or route row throws
  // here, and a file that cannot be opened must not reach the title or the recent list.
  const fs::path* chip_file = _all_chip_files.find(_current_chip);
  ppr::check_chip_description(chip, chip_file ? *chip_file : fs::path(_current_chip));
  // One catalogue for the pin table and the route table; one route table for the function view and the
  // peripheral view.
  auto signals = std::make_shared<const ppr::SignalDS>(chip);
  auto pins = std::make_unique<ppr::PinPanelDS>(chip, _ppr_object->IORoute(), signals);
  auto power = std::make_shared<const ppr::PowerDS>(chip.at("power_domain"));
  auto routes = std::make_shared<ppr::RoutePanelDS>(&_ppr_object->IORoute(), signals, power);

  SetTitle(ProjectTitle());
  if (!skip_recent) {
    _recent_mgr.open(_ppr_object->Name(), _ppr_object->SavePath().u8string());
    BuildRecentMenu();
  }
  PinPanelEx* pin_view = GetPinView();
  pin_view->SetDataSource(std::move(pins));
  // The package reads the pin view's table (routes, filters, search text) and the power grid's voltages.
  PackagePanelEx::Source package;
  package.chip = _current_chip_dict.get();
  package.pins = pin_view->DataSource();
  package.power = power;
  package.voltage = [this](const std::string& domain) {
    const ppr::JsonMap grid = GetPowerView()->GetDataSource();
    const ppr::Json* row = grid.find(domain);
    return row && row->is_array() && row->size() == 3 && (*row)[2].is_string() ? (*row)[2].get<std::string>()
                                                                               : std::string();
  };
  package.project = _ppr_object->Name();
  package.chip_name = _current_chip;
  GetPackageView()->SetDataSource(std::move(package));
  RoutePanelEx* route_view = GetRouteView();
  route_view->SetAssistData(chip.at("pull"), chip.at("drive_strength"), chip.at("slew"), chip.at("schmitt"));
  route_view->SetDataSource(routes);
  GetPeripheralView()->SetDataSource(_current_chip, chip.at("ip"), routes);
  GetPowerView()->SetDataSource(chip.at("power_domain"), chip.at("ip"), _ppr_object->IOPower());
  _rule_domains = std::make_unique<const ppr::PowerDomains>(chip.at("power_domain"));
  _rule_modes = std::make_unique<const ppr::IpModes>(chip.at("ip"));
  RefreshProblems();
}

void MainFrame::ProjectCloseUI() {
  SetTitle(BaseTitle());
  GetPackageView()->SetDataSource();  // before the pin view drops the table it reads
  GetPinView()->SetDataSource();
  RoutePanelEx* route_view = GetRouteView();
  route_view->SetDataSource();
  route_view->SetAssistData();
  GetPeripheralView()->SetDataSource();
  GetPowerView()->SetDataSource();
  GetLogView()->ClearRecord();
  GetOutputView()->List()->Clear();
  _rule_domains.reset();
  _rule_modes.reset();
  RefreshProblems();
}

void MainFrame::ResetProjectState() {
  _current_project_name.clear();
  _current_chip.clear();
  _current_board.clear();
  _current_chip_dict.reset();
  _history.clear();
  _ppr_object.reset();
  ProjectCloseUI();
}

// ---- synchronisation ------------------------------------------------------------------------------

void MainFrame::SyncRouteInfo() {
  const std::shared_ptr<ppr::RoutePanelDS> routes = GetRouteView()->DataSource();
  if (!routes || !_ppr_object) return;
  ppr::JsonMap& stored = _ppr_object->IORoute();
  // Every row, whatever filter the function view shows.
  for (const auto& [name, row] : routes->data()) {
    ppr::Json jrow = ppr::Json::array();
    for (const std::string& v : row) jrow.push_back(v);
    const ppr::Json* old = stored.find(name);
    if (!old) {
      _ppr_object->AddRoute(name, std::move(jrow));
    } else if (*old != jrow) {
      // A changed route moves to the end of the map.
      _ppr_object->DelRoute(name);
      _ppr_object->AddRoute(name, std::move(jrow));
    }
  }
  std::vector<std::string> gone;
  for (const auto& [name, row] : stored) {
    if (!routes->data().contains(name)) gone.push_back(name);
  }
  for (const std::string& name : gone) _ppr_object->DelRoute(name);
}

void MainFrame::SyncPowerInfo() {
  if (!_ppr_object) return;
  const ppr::JsonMap view = GetPowerView()->GetDataSource();
  ppr::JsonMap& stored = _ppr_object->IOPower();
  for (const auto& [name, entry] : view) {
    const ppr::Json* old = stored.find(name);
    if (!old || *old != entry) {
      stored.put(name, entry);
      _ppr_object->HasModified(true);
    }
  }
}

// ---- save, save as, close -------------------------------------------------------------------------

std::optional<fs::path> MainFrame::AskSavePath(const wxString& default_name) {
  wxFileDialog dlg(this, DIALOG_SAVE_PPR_FILE, wxS("."), default_name, wxS("*.ppr"), wxFD_SAVE);
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  const fs::path path = WithPprExtension(PathFromUi(dlg.GetPath()));
  if (path.empty()) return std::nullopt;
  return path;
}

void MainFrame::MarkSaved() {
  _history.mark_saved();
  ShowChangeLogState();
}

MainFrame::SaveOutcome MainFrame::SaveProject() {
  if (!_ppr_object) return SaveOutcome::Nothing;
  const fs::path old_path = _ppr_object->SavePath();
  std::error_code ec;
  // A bound project whose file has gone is written again even when nothing changed.
  const bool file_gone = !old_path.empty() && !fs::exists(old_path, ec);
  if (!IsModified() && !_ppr_object->HasModified() && !file_gone) return SaveOutcome::Nothing;
  fs::path target = old_path;
  if (target.empty()) {
    const std::optional<fs::path> chosen = AskSavePath(ui::U8(_ppr_object->Name()));
    if (!chosen) return SaveOutcome::Cancelled;
    target = *chosen;
  }
  SyncRouteInfo();
  SyncPowerInfo();
  try {
    _ppr_object->save(target);
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("{}", e.what());
    // Not written: the project stays bound to what it was bound to, the change log stays.
    _ppr_object->SavePath(old_path);
    ShowError(ui::U8(e.what()));
    return SaveOutcome::Failed;
  }
  if (old_path.empty()) _recent_mgr.set(_ppr_object->Name(), target.u8string());
  MarkSaved();
  wxMessageBox(MSG_SAVE_PPR_DONE, wxASCII_STR(wxMessageBoxCaptionStr), wxOK | wxICON_INFORMATION, this);
  return SaveOutcome::Saved;
}

void MainFrame::OnProjectSave(wxCommandEvent&) { SaveProject(); }

void MainFrame::OnProjectSaveAs(wxCommandEvent&) {
  if (!_ppr_object) return;
  const std::optional<fs::path> chosen = AskSavePath(wxEmptyString);
  if (!chosen) return;
  if (IsModified()) {
    SyncRouteInfo();
    SyncPowerInfo();
  }
  const fs::path own = _ppr_object->SavePath();
  try {
    if (!own.empty()) {
      // Pending changes reach the project's own file too; the copy is written whole, so a failed copy
      // leaves any file at the chosen path as it was.
      _ppr_object->save();
      if (*chosen != own) {
        ppr::write_file_atomic(*chosen, ppr::read_file(own), ppr::LineEnd::LF);
      }
    } else {
      _ppr_object->HasModified(true);
      _ppr_object->save(*chosen);
      _ppr_object->SavePath(fs::path());
    }
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("{}", e.what());
    _ppr_object->SavePath(own);
    ShowError(ui::U8(e.what()));
    return;
  }
  MarkSaved();
  wxMessageBox(MSG_SAVE_PPR_DONE, wxASCII_STR(wxMessageBoxCaptionStr), wxOK | wxICON_INFORMATION, this);
}

bool MainFrame::CloseProjectFlow() {
  if (!_ppr_object) return true;
  if (IsModified()) {
    const int answer =
        wxMessageBox(MSG_SAVE_BEFORE_CLOSE, wxASCII_STR(wxMessageBoxCaptionStr), wxYES_NO | wxICON_INFORMATION, this);
    // A cancelled file dialog closes the project unsaved; a failed write keeps it open so the work can
    // still be saved elsewhere.
    if (answer == wxYES && SaveProject() == SaveOutcome::Failed) return false;
  }
  ResetProjectState();
  return true;
}

void MainFrame::OnProjectClose(wxCommandEvent&) { CloseProjectFlow(); }

bool MainFrame::CloseProject() { return CloseProjectFlow(); }

// Whole-project flows of the main window: new, open, recent entries, showing and emptying the views, save,
// save as and close. The open project (ppr::OpenProject) does the work; the window asks the user and shows
// the result.
//
// A write that fails leaves everything as it was before the attempt (the old file, the change log, the log
// view), so the user can still save elsewhere.
#include <fmt/format.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "app/main_frame.h"
#include "form/ui_util.h"
#include "panel/import_dts_dlg.h"
#include "panel/log_panel_ex.h"
#include "panel/new_project_dlg_ex.h"
#include "panel/output_panel_ex.h"
#include "panel/package_panel_ex.h"
#include "panel/peripheral_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/problem_panel_ex.h"
#include "panel/route_panel_ex.h"
#include "ppr/import/dts_import.h"
#include "ppr/model/text_util.h"
#include "ppr/store/file_util.h"
#include "ppr/store/log.h"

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
  if (!_project) return BaseTitle();
  // An asterisk after the name while the project differs from its file.
  const std::string name = ppr::shown_name(_project->project().Name()) + (IsModified() ? "*" : "");
  const std::string part = fmt::format(fmt::runtime(ui::S8(STR_CURR_OPEN_PRJ)), name);
  return BaseTitle() + wxS("(") + ui::U8(part) + wxS(")");
}

void MainFrame::ShowError(const wxString& text) { ui::ShowMessage(this, text, wxOK | wxICON_ERROR, _language); }

ppr::ChipLookup MainFrame::ChipLookup() const {
  return [this](const std::string& chip) -> std::optional<ppr::ChipRef> {
    EnsureDataLibrary();
    const fs::path* file = _all_chip_files.find(chip);
    if (!file) return std::nullopt;
    if (const std::weak_ptr<const ppr::JsonDocument>* held = _chips_in_use.find(chip))
      if (std::shared_ptr<const ppr::JsonDocument> description = held->lock()) return ppr::ChipRef{description, *file};
    try {
      std::shared_ptr<const ppr::JsonDocument> description = ppr::read_chip_description(*file);
      _chips_in_use.put(chip, description);
      return ppr::ChipRef{description, *file};
    } catch (const std::exception& e) {
      // Changed since the scan at start: the project is refused as for an unknown chip, the reason logged.
      SPDLOG_DEBUG("cannot read the description of {}: {}", chip, e.what());
      return std::nullopt;
    }
  };
}

// ---- new, open, recent ----------------------------------------------------------------------------

void MainFrame::OnProjectNew(wxCommandEvent&) {
  if (IsProjectOpen()) return;
  EnsureDataLibrary();
  NewProjectDlgEx dlg(this, _language, _all_board_dict);
  if (dlg.ShowModal() != wxID_OK) return;
  ProjectNewProc(dlg.ProjectName(), dlg.ProjectChip(), dlg.ProjectBoard());
}

void MainFrame::ProjectNewProc(const std::string& name, const std::string& chip, const std::string& board) {
  try {
    std::optional<fs::path> board_template;
    if (!board.empty()) {
      board_template = GetPPRFromName(chip, board);
      if (!board_template) throw ppr::FileError(fmt::format("board template {} not found", board));
    }
    ProjectOpenUI(ppr::OpenProject::create(chip, name, board_template, ChipLookup()));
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

void MainFrame::OnProjectImport(wxCommandEvent&) {
  if (IsProjectOpen()) return;
  EnsureDataLibrary();
  std::vector<std::string> chips;
  for (const auto& [chip, boards] : _all_board_dict) chips.push_back(chip);
  ImportDtsDlg dlg(this, _language, chips);
  if (dlg.ShowModal() != wxID_OK) return;
  ImportDeviceTree(dlg.Chip(), dlg.PinctrlPath(), dlg.PowerPath());
}

void MainFrame::ImportDeviceTree(const std::string& chip, const fs::path& pinctrl,
                                 const std::optional<fs::path>& power) {
  std::unique_ptr<ppr::OpenProject> project;
  ppr::ImportResult result;
  try {
    const std::string pin_text = ppr::read_file(pinctrl, ppr::kMaxProjectFileSize);
    const std::string power_text = power ? ppr::read_file(*power, ppr::kMaxProjectFileSize) : std::string();
    project = ppr::OpenProject::create(chip, pinctrl.stem().u8string(), std::nullopt, ChipLookup());
    std::optional<ppr::ImportFile> power_file;
    if (power) power_file = ppr::ImportFile{power->filename().u8string(), power_text};
    result = ppr::import_dts(*project, ppr::ImportFile{pinctrl.filename().u8string(), pin_text}, power_file);
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("{}", e.what());
    ShowError(MSG_IMPORT_ERR + wxS("\n") + ui::U8(e.what()));
    return;
  }
  ProjectOpenUI(std::move(project));
  // The imported routes and supplies are edits of the new project, taken back together by one Undo; the
  // project stays modified until it is saved.
  PostUserCmd(this, CMD_GROUP_BEGIN, SRC_NONE,
              {ui::S8(ui::Pick({"Import", "导入"}, _language)) + ": " + pinctrl.filename().u8string()});
  for (const ppr::Command& c : result.commands) PostUserCmd(this, c.cmd, c.source, c.param);
  PostUserCmd(this, CMD_GROUP_END, SRC_NONE, {});
  if (OutputPanelEx* output = GetOutputView()) {
    output->List()->Clear();
    for (const ppr::ImportNote& n : result.notes)
      output->List()->Append(ui::U8(fmt::format("{}:{}: {}", n.file, n.line, n.reason_for(_language))));
    if (!result.notes.empty()) BringViewToFront(MENU_VIEW_OUTPUT_ID);
  }
  wxString text =
      ui::U8(fmt::format(fmt::runtime(ui::S8(MSG_IMPORT_DONE)), result.routes, result.supplies, result.skipped_lines));
  if (!result.notes.empty()) text += wxS("\n") + MSG_IMPORT_NOTES;
  ui::ShowMessage(this, text, wxOK | wxICON_INFORMATION, _language);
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

void MainFrame::OpenFromStart(const fs::path& path) {
  if (IsIconized()) Iconize(false);
  Raise();
  if (path.empty()) return;
  if (!CloseProjectFlow()) return;
  OpenProjectFile(path, false);
}

bool MainFrame::OpenProjectFile(const fs::path& path, bool skip_recent) {
  try {
    ProjectOpenUI(ppr::OpenProject::open_file(path, ChipLookup()), skip_recent);
    return true;
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("{}", e.what());
  }
  ResetProjectState();
  ShowError(MSG_INVALID_PPR);
  return false;
}

// ---- showing and emptying the views ---------------------------------------------------------------

void MainFrame::ProjectOpenUI(std::unique_ptr<ppr::OpenProject> project, bool skip_recent) {
  _project = std::move(project);
  _auto_needs.clear();
  _auto_moves = false;
  SetTitle(ProjectTitle());
  if (!skip_recent) {
    _recent_mgr.open(_project->project().Name(), _project->project().SavePath().u8string());
    BuildRecentMenu();
  }
  // The checks first: the Problems view, made or not, and the status bar show their result.
  RefreshProblems();
  // Only the views made so far; the others read the project when they are first shown. The package view
  // reads the pin table, so it comes after the pin view.
  for (int id : {MENU_VIEW_PIN_ID, MENU_VIEW_PACKAGE_ID, MENU_VIEW_ROUTE_ID, MENU_VIEW_PERI_ID, MENU_VIEW_PWD_ID})
    if (IsViewBuilt(id)) FeedView(id);
}

void MainFrame::FeedPackageView(PackagePanelEx& view) {
  const ppr::OpenProject& p = *_project;
  // The package reads the pin table (routes, filters, search text) and the unsaved power settings.
  PackagePanelEx::Source package;
  package.chip = &p.chip();
  package.pins = p.pins().get();
  package.power = p.domain_map();
  package.voltage = [this](const std::string& domain) {
    const ppr::Json* row = _project ? _project->power().find(domain) : nullptr;
    return row && row->is_array() && row->size() == 3 && (*row)[2].is_string() ? (*row)[2].get<std::string>()
                                                                               : std::string();
  };
  package.project = p.project().Name();
  package.chip_name = p.chip_name();
  package.folder = [this] { return ProjectFolder(); };
  view.SetDataSource(std::move(package));
}

void MainFrame::FeedView(int view_id) {
  const PageSlot* slot = SlotOf(view_id);
  if (!slot || !slot->view) return;
  // Without a project a view is emptied: one made then starts empty, one that showed a project lets it go.
  ppr::OpenProject* p = _project.get();
  switch (view_id) {
    case MENU_VIEW_PIN_ID: {
      PinPanelEx* pins = BuiltView<PinPanelEx>(view_id);
      if (p) {
        pins->SetDataSource(p->pins());
      } else {
        pins->SetDataSource();
      }
      break;
    }
    case MENU_VIEW_PACKAGE_ID: {
      PackagePanelEx* package = BuiltView<PackagePanelEx>(view_id);
      if (p) {
        FeedPackageView(*package);
      } else {
        package->SetDataSource();
      }
      break;
    }
    case MENU_VIEW_ROUTE_ID: {
      RoutePanelEx* routes = BuiltView<RoutePanelEx>(view_id);
      if (p) {
        const ppr::Json& chip = p->chip();
        routes->SetAssistData(chip.at("pull"), chip.at("drive_strength"), chip.at("slew"), chip.at("schmitt"));
        routes->SetDataSource(p->routes());
      } else {
        routes->SetDataSource();
        routes->SetAssistData();
      }
      break;
    }
    case MENU_VIEW_PERI_ID: {
      PeripheralPanelEx* peripherals = BuiltView<PeripheralPanelEx>(view_id);
      if (p) {
        peripherals->SetDataSource(p->chip_name(), p->chip().at("ip"), p->routes());
      } else {
        peripherals->SetDataSource();
      }
      break;
    }
    case MENU_VIEW_PWD_ID: {
      PowerPanelEx* power = BuiltView<PowerPanelEx>(view_id);
      if (p) {
        power->SetDataSource(p->chip().at("power_domain"), p->chip().at("ip"), p->power());
      } else {
        power->SetDataSource();
      }
      break;
    }
    case MENU_VIEW_PROBLEM_ID: {
      ProblemPanelEx* problems = BuiltView<ProblemPanelEx>(view_id);
      if (p) {
        problems->SetProblems(_problems, [this](const ppr::Problem& problem) {
          return _project ? ppr::plan_quick_fixes(problem, _project->rule_inputs()) : std::vector<ppr::QuickFix>();
        });
      } else {
        problems->SetProblems();
      }
      break;
    }
    case MENU_VIEW_LOG_ID: {
      // The rows of the change log as it stands, newest on top, with the save mark.
      LogPanelEx* log_view = BuiltView<LogPanelEx>(view_id);
      log_view->ClearRecord();
      if (!p) break;
      const auto& records = p->history().undo_list();
      for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const ppr::LogRow row = ppr::log_row(it->record);
        log_view->AddLogRecord(row.op, row.pin, row.route, row.content);
      }
      ShowChangeLogState();
      break;
    }
    case MENU_VIEW_OUTPUT_ID:
      // What the output view lists belongs to the last import; a project shown afresh has none yet.
      if (!p) BuiltView<OutputPanelEx>(view_id)->List()->Clear();
      break;
    default:
      break;
  }
}

void MainFrame::ProjectCloseUI() {
  SetTitle(BaseTitle());
  // The package view lets go before the pin view drops the table it reads.
  for (int id : {MENU_VIEW_PACKAGE_ID, MENU_VIEW_PIN_ID, MENU_VIEW_ROUTE_ID, MENU_VIEW_PERI_ID, MENU_VIEW_PWD_ID,
                 MENU_VIEW_LOG_ID, MENU_VIEW_OUTPUT_ID})
    FeedView(id);
  RefreshProblems();
}

void MainFrame::ResetProjectState() {
  // The views let go of the tables before the project that holds them goes.
  std::unique_ptr<ppr::OpenProject> closing = std::move(_project);
  ProjectCloseUI();
}

// ---- save, save as, close -------------------------------------------------------------------------

std::optional<fs::path> MainFrame::AskSavePath(const wxString& default_name) {
  wxFileDialog dlg(this, DIALOG_SAVE_PPR_FILE, wxS("."), default_name, wxS("*.ppr"), wxFD_SAVE);
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  const fs::path path = WithPprExtension(PathFromUi(dlg.GetPath()));
  if (path.empty()) return std::nullopt;
  return path;
}

void MainFrame::MarkSaved() { ShowChangeLogState(); }

MainFrame::SaveOutcome MainFrame::SaveProject() {
  if (!_project) return SaveOutcome::Nothing;
  if (!_project->needs_save()) return SaveOutcome::Nothing;
  const fs::path old_path = _project->project().SavePath();
  fs::path target = old_path;
  if (target.empty()) {
    const std::optional<fs::path> chosen = AskSavePath(ui::U8(_project->project().Name()));
    if (!chosen) return SaveOutcome::Cancelled;
    target = *chosen;
  } else if (_project->disk_change()) {
    // Another window or program saved the file since: the last writer would silently win.
    if (ui::ShowMessage(this, MSG_FILE_CHANGED_OVERWRITE, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, _language) != wxYES)
      return SaveOutcome::Declined;
  }
  try {
    _project->save(target);
  } catch (const std::exception& e) {
    // Not written: the project stays bound to what it was bound to, the change log stays.
    SPDLOG_DEBUG("{}", e.what());
    ShowError(ui::U8(e.what()));
    return SaveOutcome::Failed;
  }
  if (old_path.empty()) _recent_mgr.set(_project->project().Name(), target.u8string());
  MarkSaved();
  ui::ShowMessage(this, MSG_SAVE_PPR_DONE, wxOK | wxICON_INFORMATION, _language);
  return SaveOutcome::Saved;
}

void MainFrame::OnProjectSave(wxCommandEvent&) { SaveProject(); }

void MainFrame::OnProjectSaveAs(wxCommandEvent&) {
  if (!_project) return;
  const std::optional<fs::path> chosen = AskSavePath(wxEmptyString);
  if (!chosen) return;
  std::optional<std::string> own_failure;
  try {
    own_failure = _project->save_as(*chosen);
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("{}", e.what());
    ShowError(ui::U8(e.what()));
    return;
  }
  MarkSaved();
  ui::ShowMessage(this, MSG_SAVE_PPR_DONE, wxOK | wxICON_INFORMATION, _language);
  // The copy holds the work; that the project's own file could not follow is told after.
  if (own_failure) ShowError(ui::U8(fmt::format(fmt::runtime(ui::S8(MSG_SAVE_OWN_FAILED)), *own_failure)));
}

bool MainFrame::CloseProjectFlow() {
  if (!_project) return true;
  if (IsModified()) {
    wxMessageDialog question(this, MSG_SAVE_BEFORE_CLOSE, ui::MessageCaption(_language),
                             wxYES_NO | wxCANCEL | wxICON_INFORMATION);
    question.SetYesNoCancelLabels(STR_SAVE, STR_DONT_SAVE, STR_CANCEL);
    const int answer = question.ShowModal();
    // Escape and the question's close box answer Cancel: the work stays as it is.
    if (answer != wxID_YES && answer != wxID_NO) return false;
    // A cancelled file dialog closes the project unsaved; a failed write keeps it open so the work can
    // still be saved elsewhere.
    if (answer == wxID_YES) {
      const SaveOutcome saved = SaveProject();
      if (saved == SaveOutcome::Failed || saved == SaveOutcome::Declined) return false;
    }
  }
  ResetProjectState();
  return true;
}

void MainFrame::OnProjectClose(wxCommandEvent&) { CloseProjectFlow(); }

// ---- a file written by someone else --------------------------------------------------------------

void MainFrame::OnActivate(wxActivateEvent& event) {
  event.Skip();
  // Asked once the activation is over: a message box inside the activation handler would re-enter it.
  if (event.GetActive() && _project && !_offering_reload) CallAfter(&MainFrame::OfferReload);
}

void MainFrame::OfferReload() {
  // Only a project without unsaved work is offered: reloading must never throw edits away.
  if (!_project || HasUnsavedWork() || _offering_reload) return;
  const std::optional<ppr::FileIdentity> change = _project->disk_change();
  if (!change || change == _reload_declined) return;
  _offering_reload = true;
  const int answer = ui::ShowMessage(this, MSG_FILE_CHANGED_RELOAD, wxYES_NO | wxICON_QUESTION, _language);
  _offering_reload = false;
  if (answer != wxYES) {
    _reload_declined = change;
    return;
  }
  const fs::path path = _project->project().SavePath();
  ResetProjectState();
  OpenProjectFile(path, true);
}

bool MainFrame::CloseProject() { return CloseProjectFlow(); }

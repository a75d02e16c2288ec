// The design-rule checks of the open project, and the Function menu: the pinctrl include file from the route
// table, the IO-domain include file from the power settings with their unsaved edits (device-tree files end
// lines with a single LF), and the two project checks.
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "app/main_frame.h"
#include "form/ui_util.h"
#include "panel/auto_assign_dlg.h"
#include "panel/compare_dlg_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/problem_panel_ex.h"
#include "panel/route_panel_ex.h"
#include "ppr/export/dts_tail.h"
#include "ppr/model/text_util.h"
#include "ppr/store/file_util.h"

namespace {

// Runs a save dialog for a .dtsi file, starting in `folder` (the project's, where the board's sources
// usually are; empty for the toolkit's choice); empty text on Cancel. A name typed without an extension gets
// ".dtsi"; the dialog asked about replacing the name as typed, so replacing the completed name is asked
// here.
wxString AskDtsPath(wxWindow* parent, const wxString& title, const std::filesystem::path& folder,
                    const std::string& default_name, const wxString& replace_question, std::string_view language) {
  wxFileDialog dlg(parent, title, ui::U8(folder.u8string()), ui::U8(default_name), wxASCII_STR("*.dtsi"),
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dlg.ShowModal() != wxID_OK) return wxString();
  const wxString path = dlg.GetPath();
  if (path.empty() || std::filesystem::u8path(ui::S8(path)).has_extension()) return path;
  const wxString completed = path + wxASCII_STR(".dtsi");
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::u8path(ui::S8(completed)), ec)) {
    const wxString question = ui::U8(fmt::format(fmt::runtime(ui::S8(replace_question)), ui::S8(completed)));
    if (ui::ShowMessage(parent, question, wxYES_NO | wxICON_WARNING, language) != wxYES) return wxString();
  }
  return completed;
}

}  // namespace

// ---- design-rule checks ------------------------------------------------------------------------------

void MainFrame::RefreshProblems() {
  _problems = _project ? ppr::check_rules(_project->rule_inputs()) : std::vector<ppr::Problem>();
  if (BuiltView<ProblemPanelEx>(MENU_VIEW_PROBLEM_ID)) FeedView(MENU_VIEW_PROBLEM_ID);
  if (const PageSlot* slot = SlotOf(MENU_VIEW_PROBLEM_ID)) {
    const int idx = slot->notebook->GetPageIndex(slot->page);
    if (idx != wxNOT_FOUND) slot->notebook->SetPageText(static_cast<size_t>(idx), TabText(*slot));
  }
  UpdateStatusBar();
}

void MainFrame::UpdateStatusBar() {
  wxStatusBar* bar = GetStatusBar();
  if (!bar) return;
  if (!_project) {
    for (int i = 0; i < bar->GetFieldsCount(); ++i) bar->SetStatusText(wxEmptyString, i);
    return;
  }
  const auto text = [](const wxString& pattern, const auto& value) {
    return ui::U8(fmt::format(fmt::runtime(ui::S8(pattern)), value));
  };
  std::size_t collisions = 0;
  for (const ppr::Problem& p : _problems) collisions += p.rule == ppr::kRuleCollision ? 1 : 0;
  const std::size_t n = _project->routes()->data().size();
  bar->SetStatusText(text(STR_STATUS_CHIP, _project->chip_name()), 0);
  bar->SetStatusText(text(n == 1 ? STR_STATUS_ROUTE : STR_STATUS_ROUTES, n), 1);
  bar->SetStatusText(text(collisions == 1 ? STR_STATUS_COLLISION : STR_STATUS_COLLISIONS, collisions), 2);
  bar->SetStatusText(ProblemPanelEx::CaptionOf(_language, ppr::count_problems(_problems)), 3);
}

bool MainFrame::ConfirmExportWithErrors() {
  const std::size_t errors = _project ? ppr::count_problems(_problems).errors : 0;
  if (errors == 0) return true;
  const wxString& text = errors == 1 ? MSG_EXPORT_WITH_ERROR : MSG_EXPORT_WITH_ERRORS;
  const wxString question = ui::U8(fmt::format(fmt::runtime(ui::S8(text)), errors));
  return ui::ShowMessage(this, question, wxYES_NO | wxICON_WARNING, _language) == wxYES;
}

// ---- Function menu ----------------------------------------------------------------------------------

void MainFrame::OnExportPin(wxCommandEvent&) {
  RoutePanelEx* routes = GetRouteView();
  if (!IsProjectOpen() || !routes || routes->m_grid_route->GetNumberRows() == 0) return;
  if (!ConfirmExportWithErrors()) return;
  const std::string& chip = _project->chip_name();
  const wxString path =
      AskDtsPath(this, DIALOG_SAVE_DTS_FILE, ProjectFolder(), chip + "-pinctrl.dtsi", MSG_REPLACE_FILE, _language);
  if (path.empty()) return;
  std::size_t kept = 0;
  try {
    std::string text = _project->routes()->get_dts_string(chip);
    if (text.empty()) throw ppr::FileError("no pinctrl group to write");
    const std::filesystem::path file = std::filesystem::u8path(ui::S8(path));
    ppr::KeptTail out = ppr::export_over(ppr::DtsKind::Pinctrl, file, std::move(text));
    kept = out.lines;
    ppr::write_file_atomic(file, out.text, ppr::LineEnd::LF);
  } catch (const std::exception& e) {
    // A failed write never reports success; the user sees why and any earlier file is left as it was.
    SPDLOG_DEBUG("{}", e.what());
    ui::ShowMessage(this, MSG_EXPORT_PIN_ERR + wxS("\n") + ui::U8(e.what()), wxOK | wxICON_ERROR, _language);
    return;
  }
  ui::ShowMessage(this, MSG_EXPORT_PIN_DONE + KeptText(kept), wxOK | wxICON_INFORMATION, _language);
}

wxString MainFrame::KeptText(std::size_t lines) const {
  if (lines == 0) return wxString();
  return ui::U8(fmt::format(fmt::runtime(ui::S8(lines == 1 ? STR_KEPT_LINE : STR_KEPT_LINES)), lines));
}

void MainFrame::OnExportPower(wxCommandEvent&) {
  if (!_project) return;
  if (!ConfirmExportWithErrors()) return;
  const wxString path = AskDtsPath(this, DIALOG_SAVE_DTS_FILE, ProjectFolder(),
                                   _project->chip_name() + "-io-domain.dtsi", MSG_REPLACE_FILE, _language);
  if (path.empty()) return;
  std::size_t kept = 0;
  try {
    const std::filesystem::path file = std::filesystem::u8path(ui::S8(path));
    ppr::KeptTail out = ppr::export_over(ppr::DtsKind::IoDomain, file, ppr::io_domain_dts(_project->power_rows()));
    kept = out.lines;
    ppr::write_file_atomic(file, out.text, ppr::LineEnd::LF);
  } catch (const std::exception& e) {
    // A failed write never reports success; the user sees why and any earlier file is left as it was.
    SPDLOG_DEBUG("{}", e.what());
    ui::ShowMessage(this, MSG_EXPORT_POWER_ERR + wxS("\n") + ui::U8(e.what()), wxOK | wxICON_ERROR, _language);
    return;
  }
  ui::ShowMessage(this, MSG_EXPORT_POWER_DONE + KeptText(kept), wxOK | wxICON_INFORMATION, _language);
}

// The checks compare the project as last saved or opened (the project object), not the unsaved edits.
void MainFrame::OnCheckPin(wxCommandEvent&) {
  if (!IsProjectOpen()) return;
  CompareDlgEx dlg(this, _language, ppr::COMPARE_PIN, _project->project());
  dlg.ShowModal();
}

void MainFrame::OnCheckPower(wxCommandEvent&) {
  if (!IsProjectOpen()) return;
  CompareDlgEx dlg(this, _language, ppr::COMPARE_POWER, _project->project());
  dlg.ShowModal();
}

void MainFrame::OnAutoAssign(wxCommandEvent&) {
  if (!IsProjectOpen()) return;
  AutoAssignDlg dlg(this, _language, *_project, _auto_needs, _auto_moves);
  const int rc = dlg.ShowModal();
  _auto_needs = dlg.Needs();
  _auto_moves = dlg.AllowMoves();
  if (rc == wxID_APPLY && dlg.PlanToApply()) ApplyPlan(*dlg.PlanToApply(), _auto_needs);
}

void MainFrame::ApplyPlan(const ppr::Plan& plan, const std::vector<ppr::Need>& needs) {
  if (plan.commands.empty()) return;
  std::vector<std::string> ips;
  for (const ppr::Need& n : needs) ips.push_back(n.ip);
  const std::string text = ui::S8(ui::Pick({"Auto-assign", "自动分配"}, _language)) + ": " + ppr::join(ips, ", ");
  // Ordinary edits between the group marks: one log row, one undo. Their source tells every view,
  // the route and power views included, to show the change.
  PostUserCmd(this, CMD_GROUP_BEGIN, SRC_PLAN, {text});
  for (const ppr::Command& c : plan.commands) PostUserCmd(this, c.cmd, SRC_PLAN, c.param);
  PostUserCmd(this, CMD_GROUP_END, SRC_PLAN, {});
}

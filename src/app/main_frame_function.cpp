// The design-rule checks of the open project, and the Function menu: the pinctrl include file from the function view's
// route table, the IO-domain include file from the power view's rows (device-tree files end lines with a single LF),
// and the two project checks.
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "app/main_frame.h"
#include "form/ui_util.h"
#include "panel/compare_dlg_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/problem_panel_ex.h"
#include "panel/route_panel_ex.h"
#include "ppr/store/file_util.h"

namespace {

// Runs a save dialog for a .dtsi file; empty text on Cancel. A name typed without an extension gets
// ".dtsi"; the dialog asked about replacing the name as typed, so replacing the completed name is asked
// here.
wxString AskDtsPath(wxWindow* parent, const wxString& title, const std::string& default_name,
                    const wxString& replace_question) {
  wxFileDialog dlg(parent, title, wxString(), ui::U8(default_name), wxASCII_STR("*.dtsi"),
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dlg.ShowModal() != wxID_OK) return wxString();
  const wxString path = dlg.GetPath();
  if (path.empty() || std::filesystem::u8path(ui::S8(path)).has_extension()) return path;
  const wxString completed = path + wxASCII_STR(".dtsi");
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::u8path(ui::S8(completed)), ec)) {
    const wxString question = ui::U8(fmt::format(fmt::runtime(ui::S8(replace_question)), ui::S8(completed)));
    if (wxMessageBox(question, wxASCII_STR(wxMessageBoxCaptionStr), wxYES_NO | wxICON_WARNING, parent) != wxYES)
      return wxString();
  }
  return completed;
}

}  // namespace

// ---- design-rule checks ------------------------------------------------------------------------------

bool MainFrame::WithRuleInputs(const std::function<void(const ppr::RuleInputs&)>& use) const {
  RoutePanelEx* route_view = GetRouteView();
  PowerPanelEx* power_view = GetPowerView();
  if (!IsProjectOpen() || !_rule_domains || !_rule_modes || !route_view || !power_view) return false;
  const std::shared_ptr<ppr::RoutePanelDS> routes = route_view->DataSource();
  if (!routes) return false;
  // The power grid holds the unsaved power settings; the checks read them from there.
  const ppr::JsonMap power = power_view->GetDataSource();
  use(ppr::RuleInputs{*routes, *_rule_domains, *_rule_modes, power});
  return true;
}

void MainFrame::RefreshProblems() {
  ProblemPanelEx* view = GetProblemView();
  if (!view) return;
  std::vector<ppr::Problem> problems;
  if (WithRuleInputs([&problems](const ppr::RuleInputs& in) { problems = ppr::check_rules(in); })) {
    view->SetProblems(std::move(problems), [this](const ppr::Problem& p) {
      std::vector<ppr::QuickFix> fixes;
      WithRuleInputs([&](const ppr::RuleInputs& in) { fixes = ppr::plan_quick_fixes(p, in); });
      return fixes;
    });
  } else {
    view->SetProblems();
  }
  const int idx = _nb_left_bottom->GetPageIndex(view);
  if (idx != wxNOT_FOUND) _nb_left_bottom->SetPageText(static_cast<size_t>(idx), view->Caption());
  UpdateStatusBar();
}

void MainFrame::UpdateStatusBar() {
  wxStatusBar* bar = GetStatusBar();
  const ProblemPanelEx* problems = GetProblemView();
  const RoutePanelEx* route_view = GetRouteView();
  if (!bar || !problems || !route_view) return;
  const std::shared_ptr<ppr::RoutePanelDS> routes = route_view->DataSource();
  if (!IsProjectOpen() || !routes) {
    for (int i = 0; i < bar->GetFieldsCount(); ++i) bar->SetStatusText(wxEmptyString, i);
    return;
  }
  const auto text = [](const wxString& pattern, const auto& value) {
    return ui::U8(fmt::format(fmt::runtime(ui::S8(pattern)), value));
  };
  std::size_t collisions = 0;
  for (const ppr::Problem& p : problems->Problems()) collisions += p.rule == ppr::kRuleCollision ? 1 : 0;
  const std::size_t n = routes->data().size();
  bar->SetStatusText(text(STR_STATUS_CHIP, _current_chip), 0);
  bar->SetStatusText(text(n == 1 ? STR_STATUS_ROUTE : STR_STATUS_ROUTES, n), 1);
  bar->SetStatusText(text(collisions == 1 ? STR_STATUS_COLLISION : STR_STATUS_COLLISIONS, collisions), 2);
  bar->SetStatusText(problems->Caption(), 3);
}

bool MainFrame::ConfirmExportWithErrors() {
  const ProblemPanelEx* view = GetProblemView();
  const std::size_t errors = view ? view->Counts().errors : 0;
  if (errors == 0) return true;
  const wxString& text = errors == 1 ? MSG_EXPORT_WITH_ERROR : MSG_EXPORT_WITH_ERRORS;
  const wxString question = ui::U8(fmt::format(fmt::runtime(ui::S8(text)), errors));
  return wxMessageBox(question, wxASCII_STR(wxMessageBoxCaptionStr), wxYES_NO | wxICON_WARNING, this) == wxYES;
}

// ---- Function menu ----------------------------------------------------------------------------------

void MainFrame::OnExportPin(wxCommandEvent&) {
  RoutePanelEx* routes = GetRouteView();
  if (!IsProjectOpen() || !routes || routes->m_grid_route->GetNumberRows() == 0) return;
  if (!ConfirmExportWithErrors()) return;
  const wxString path = AskDtsPath(this, DIALOG_SAVE_DTS_FILE, _current_chip + "-pinctrl.dtsi", MSG_REPLACE_FILE);
  if (path.empty()) return;
  if (routes->ExportRouteDts(_current_chip, std::filesystem::u8path(ui::S8(path))))
    wxMessageBox(MSG_EXPORT_PIN_DONE, wxASCII_STR(wxMessageBoxCaptionStr), wxOK | wxICON_INFORMATION, this);
  else
    wxMessageBox(MSG_EXPORT_PIN_ERR, wxASCII_STR(wxMessageBoxCaptionStr), wxOK | wxICON_ERROR, this);
}

void MainFrame::OnExportPower(wxCommandEvent&) {
  PowerPanelEx* power = GetPowerView();
  if (!IsProjectOpen() || !power) return;
  if (!ConfirmExportWithErrors()) return;
  const wxString path = AskDtsPath(this, DIALOG_SAVE_DTS_FILE, _current_chip + "-io-domain.dtsi", MSG_REPLACE_FILE);
  if (path.empty()) return;
  try {
    ppr::write_file_atomic(std::filesystem::u8path(ui::S8(path)), power->ExportPowerDts(), ppr::LineEnd::LF);
  } catch (const std::exception& e) {
    // A failed write never reports success; the user sees why and any earlier file is left as it was.
    SPDLOG_DEBUG("{}", e.what());
    wxMessageBox(MSG_EXPORT_POWER_ERR + wxS("\n") + ui::U8(e.what()), wxASCII_STR(wxMessageBoxCaptionStr),
                 wxOK | wxICON_ERROR, this);
    return;
  }
  wxMessageBox(MSG_EXPORT_POWER_DONE, wxASCII_STR(wxMessageBoxCaptionStr), wxOK | wxICON_INFORMATION, this);
}

// The checks compare the project as last saved or opened (the project object), not the unsaved edits.
void MainFrame::OnCheckPin(wxCommandEvent&) {
  if (!IsProjectOpen()) return;
  CompareDlgEx dlg(this, _language, ppr::COMPARE_PIN, *_ppr_object);
  dlg.ShowModal();
}

void MainFrame::OnCheckPower(wxCommandEvent&) {
  if (!IsProjectOpen()) return;
  CompareDlgEx dlg(this, _language, ppr::COMPARE_POWER, *_ppr_object);
  dlg.ShowModal();
}

// The Function menu: the pinctrl include file from the function view's route table, the IO-domain include
// file from the power view's rows (device-tree files end lines with a single LF), and the two project checks.
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "app/main_frame.h"
#include "form/ui_util.h"
#include "panel/compare_dlg_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/route_panel_ex.h"
#include "ppr/file_util.h"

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

void MainFrame::OnExportPin(wxCommandEvent&) {
  RoutePanelEx* routes = GetRouteView();
  if (!IsProjectOpen() || !routes || routes->m_grid_route->GetNumberRows() == 0) return;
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

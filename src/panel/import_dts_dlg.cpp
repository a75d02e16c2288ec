/*
 * Builds the form that gathers the inputs of a device-tree import and hands them back; it reads no
 * file itself. The constructor creates the controls, and the accessors read them directly, so the
 * dialog object must still exist when they are called. Import stays disabled until the required
 * inputs are there, so the chip and pinctrl path are sure to be filled in only after the dialog
 * ends with wxID_OK.
 */
#include "panel/import_dts_dlg.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "form/ui_util.h"

ImportDtsDlg::ImportDtsDlg(wxWindow* parent, const std::string& language, const std::vector<std::string>& chips)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      _language(language) {
  // Reads _language, which the initialiser list has already set by now.
  const auto T = [this](const char* eng, const char* cn) { return ui::Pick(ui::Tr{eng, cn}, _language); };
  // The filter's names are shown in the file dialog's filter list.
  const wxString wildcard =
      T("Device tree (*.dtsi;*.dts)|*.dtsi;*.dts|All files|*", "设备树 (*.dtsi;*.dts)|*.dtsi;*.dts|所有文件|*");
  SetTitle(T("Import Device Tree", "导入设备树"));

  auto* grid = new wxFlexGridSizer(2, wxSize(8, 8));
  // Extra width goes to the fields in column 1; the labels keep theirs.
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, T("Chip:", "芯片:")), 0, wxALIGN_CENTER_VERTICAL);
  m_chip = new wxChoice(this, wxID_ANY);
  for (const std::string& c : chips) m_chip->Append(ui::U8(c));
  // With an empty list the selection stays wxNOT_FOUND, which keeps Import disabled.
  if (!chips.empty()) m_chip->SetSelection(0);
  grid->Add(m_chip, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, T("Pinctrl file:", "Pinctrl 文件:")), 0, wxALIGN_CENTER_VERTICAL);
  m_pinctrl = new wxFilePickerCtrl(
      this, wxID_ANY, wxEmptyString, T("Choose the pinctrl include file", "选择 pinctrl 文件"), wildcard,
      wxDefaultPosition, wxSize(420, -1), wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
  grid->Add(m_pinctrl, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, T("IO-domain file (optional):", "IO 电源域文件（可选）:")), 0,
            wxALIGN_CENTER_VERTICAL);
  m_power = new wxFilePickerCtrl(
      this, wxID_ANY, wxEmptyString, T("Choose the IO-domain include file", "选择 IO 电源域文件"), wildcard,
      wxDefaultPosition, wxSize(420, -1), wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
  grid->Add(m_power, 1, wxEXPAND);
  // The pickers' buttons come labelled in the toolkit's catalogue language, which need not be the window's.
  for (wxFilePickerCtrl* picker : {m_pinctrl, m_power}) picker->GetPickerCtrl()->SetLabel(T("Browse", "浏览"));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  m_ok = new wxButton(this, wxID_OK, T("Import", "导入"));
  buttons->Add(m_ok, 0, wxRIGHT, 8);
  buttons->Add(new wxButton(this, wxID_CANCEL, T("Cancel", "取消")), 0);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxALL | wxEXPAND, 12);
  top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 12);
  // Comes after every control and label is in place, because the fitted size also becomes the
  // minimum size.
  SetSizerAndFit(top);
  SetEscapeId(wxID_CANCEL);
  m_ok->SetDefault();
  // Import needs a chip and a pinctrl file.
  m_ok->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
    // Polled through update events, so neither the choice nor the picker needs a change handler.
    e.Enable(m_chip->GetSelection() != wxNOT_FOUND && !m_pinctrl->GetPath().empty());
  });
  CentreOnParent();
}

std::string ImportDtsDlg::Chip() const { return ui::S8(m_chip->GetStringSelection()); }

std::filesystem::path ImportDtsDlg::PinctrlPath() const {
  // u8path takes its input as UTF-8, so non-ASCII file names don't depend on the system's narrow
  // encoding.
  return std::filesystem::u8path(ui::S8(m_pinctrl->GetPath()));
}

std::optional<std::filesystem::path> ImportDtsDlg::PowerPath() const {
  // Without this check, an empty path would pass for a chosen file.
  if (m_power->GetPath().empty()) return std::nullopt;
  return std::filesystem::u8path(ui::S8(m_power->GetPath()));
}

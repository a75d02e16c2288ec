// The Import Device Tree dialog: the chip of the new project, the board's pinctrl include file and,
// optionally, its IO-domain include file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filepicker.h>

class ImportDtsDlg : public wxDialog {
 public:
  // `chips`: the chips of the data library, in the New Project dialog's order.
  ImportDtsDlg(wxWindow* parent, const std::string& language, const std::vector<std::string>& chips);

  std::string Chip() const;
  std::filesystem::path PinctrlPath() const;
  std::optional<std::filesystem::path> PowerPath() const;  // absent when no IO-domain file was chosen

  wxChoice* m_chip = nullptr;
  wxFilePickerCtrl* m_pinctrl = nullptr;
  wxFilePickerCtrl* m_power = nullptr;
  wxButton* m_ok = nullptr;

 private:
  std::string _language;
};

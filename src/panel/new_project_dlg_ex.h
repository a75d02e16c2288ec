// The new-project dialog: asks for the chip, an optional board template and the project name.
#pragma once

#include <string>
#include <vector>

#include "form/new_project_dlg_form.h"
#include "ppr/model/ordered_table.h"

// Chip name -> board-template names for that chip (empty for a chip without templates), in library order.
using ChipBoardMap = ppr::OrderedTable<std::vector<std::string>>;

class NewProjectDlgEx : public NewProjectDlg {
 public:
  NewProjectDlgEx(wxWindow* parent, const std::string& language, const ChipBoardMap& series);

  // The answers; empty until Create succeeded. ProjectBoard is empty when no template was chosen.
  const std::string& ProjectName() const { return _name; }
  const std::string& ProjectChip() const { return _chip; }
  const std::string& ProjectBoard() const { return _board; }

  void SetLanguage(const std::string& language);

 protected:
  void OnChipChoice(wxCommandEvent& event) override;
  void OnOkClick(wxCommandEvent& event) override;

 private:
  void FillLists();
  void OnCharHook(wxKeyEvent& event);

  ChipBoardMap _series;
  std::string _language;
  std::string _name;
  std::string _chip;
  std::string _board;
};

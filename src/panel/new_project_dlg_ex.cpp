#include "panel/new_project_dlg_ex.h"

#include <algorithm>

#include <wx/msgdlg.h>

#include "form/ui_util.h"

namespace {

const ui::Tr STR_TITLE{"New Project", "新建工程"};
const ui::Tr STR_PRJ_NAME{"Project Name:", "工程名:"};
const ui::Tr STR_CHIP{"Chip:", "芯片:"};
const ui::Tr STR_BOARD{"Board:", "硬件板:"};
const ui::Tr STR_OK_BTN{"Create", "创建"};
const ui::Tr STR_PROMPT_EMPTY_CHIP{"please get chip selected", "请选择芯片"};

const char* const UNTITLED_SUFFIX = "_UnTitled";

}  // namespace

NewProjectDlgEx::NewProjectDlgEx(wxWindow* parent, const std::string& language, const ChipBoardMap& series)
    : NewProjectDlg(parent), _series(series), _language(language) {
  SetLanguage(language);
  FillLists();
  // Every board is listed before a chip is chosen, so this fitting makes room for the longest name.
  ui::FitToContents(*this);
  Centre(wxBOTH);
  // No Cancel button: Escape and the close box both end the dialog with Cancel.
  Bind(wxEVT_CHAR_HOOK, &NewProjectDlgEx::OnCharHook, this);
  m_choice_chip->SetFocus();
}

void NewProjectDlgEx::SetLanguage(const std::string& language) {
  _language = language;
  SetTitle(ui::Pick(STR_TITLE, language));
  m_label_chip->SetLabel(ui::Pick(STR_CHIP, language));
  m_label_board->SetLabel(ui::Pick(STR_BOARD, language));
  m_label_prj_name->SetLabel(ui::Pick(STR_PRJ_NAME, language));
  m_button_ok->SetLabel(ui::Pick(STR_OK_BTN, language));
  ui::FitToContents(*this);
}

void NewProjectDlgEx::FillLists() {
  m_choice_chip->Clear();
  m_choice_board->Clear();
  // Before a chip is chosen the board list offers every template, chip by chip.
  for (const auto& [chip, boards] : _series) {
    m_choice_chip->Append(ui::U8(chip));
    for (const std::string& board : boards) m_choice_board->Append(ui::U8(board));
  }
  m_choice_chip->SetSelection(wxNOT_FOUND);
  m_choice_board->SetSelection(wxNOT_FOUND);
}

void NewProjectDlgEx::OnChipChoice(wxCommandEvent&) {
  const int sel = m_choice_chip->GetSelection();
  m_choice_board->Clear();
  if (sel == wxNOT_FOUND || static_cast<std::size_t>(sel) >= _series.size()) return;
  const std::vector<std::string>& boards = _series.at(static_cast<std::size_t>(sel)).second;
  for (const std::string& board : boards) m_choice_board->Append(ui::U8(board));
  m_choice_board->SetSelection(boards.empty() ? wxNOT_FOUND : 0);
}

void NewProjectDlgEx::OnOkClick(wxCommandEvent&) {
  const int chip_sel = m_choice_chip->GetSelection();
  const int board_sel = m_choice_board->GetSelection();
  std::string chip;
  std::string board;
  if (chip_sel != wxNOT_FOUND) {
    chip = ui::S8(m_choice_chip->GetString(static_cast<unsigned>(chip_sel)));
    if (board_sel != wxNOT_FOUND) board = ui::S8(m_choice_board->GetString(static_cast<unsigned>(board_sel)));
  } else if (board_sel != wxNOT_FOUND) {
    // A board picked from the full list: the first chip in library order that lists it owns it.
    board = ui::S8(m_choice_board->GetString(static_cast<unsigned>(board_sel)));
    for (const auto& [name, boards] : _series) {
      if (std::find(boards.begin(), boards.end(), board) != boards.end()) {
        chip = name;
        break;
      }
    }
  }
  if (chip.empty()) {
    ui::ShowMessage(this, ui::Pick(STR_PROMPT_EMPTY_CHIP, _language), wxOK | wxICON_ERROR, _language);
    m_choice_chip->SetFocus();
    return;
  }
  // The name is taken exactly as typed: no trimming, no check of its characters.
  std::string name = ui::S8(m_text_prj_name->GetValue());
  if (name.empty()) name = chip + UNTITLED_SUFFIX;
  _chip = chip;
  _board = board;
  _name = name;
  SetReturnCode(wxID_OK);
  EndDialog(wxID_OK);
}

void NewProjectDlgEx::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    SetReturnCode(wxID_CANCEL);
    EndDialog(wxID_CANCEL);
    return;
  }
  event.Skip();
}

#include "panel/property_dlg_ex.h"

#include <fmt/format.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "form/ui_util.h"
#include "ppr/model/text_util.h"

namespace {

const ui::Tr STR_TITLE{"{} Property", "{}属性"};
const ui::Tr STR_DIRECTION{"Direction:", "方向:"};
const ui::Tr STR_PULL{"Pull:", "上下拉:"};
const ui::Tr STR_DRIVE{"Drive Strength:", "驱动强度:"};
const ui::Tr STR_SLEW{"Slew:", "压摆率:"};
const ui::Tr STR_SCHMITT{"Schmitt:", "施密特:"};
const ui::Tr STR_APPLY_BTN{"Apply", "应用"};
const ui::Tr STR_RESET{"reset: {}", "复位值: {}"};

void Fill(wxChoice* c, const std::vector<std::string>& items) {
  for (const auto& s : items) c->Append(ui::U8(s));
}

// Selects the entry equal to `text` ignoring letter case; leaves the choice as it is when none matches.
void SelectMatching(wxChoice* c, const std::string& text) {
  if (text.empty()) return;
  for (unsigned i = 0; i < c->GetCount(); ++i) {
    if (ppr::iequals(ui::S8(c->GetString(i)), text)) {
      c->SetSelection(static_cast<int>(i));
      return;
    }
  }
}

std::string SelectedText(const wxChoice* c) {
  const int sel = c->GetSelection();
  return sel == wxNOT_FOUND ? std::string() : ui::S8(c->GetString(static_cast<unsigned>(sel)));
}

}  // namespace

const std::vector<std::string>& PropertyDlgEx::LevelList() {
  static const std::vector<std::string> list{"Low", "High"};
  return list;
}

PropertyDlgEx::PropertyDlgEx(wxWindow* parent, const std::string& language, const std::vector<std::string>& dir_list,
                             const std::vector<std::string>& pull_list, const std::vector<std::string>& drive_list,
                             const std::vector<std::string>& slew_list, const std::vector<std::string>& schmitt_list)
    : PropertyDlg(parent) {
  SetLanguage(language);
  Fill(m_choice_dir, dir_list);
  Fill(m_choice_pull, pull_list);
  Fill(m_choice_drive, drive_list);
  Fill(m_choice_slew, slew_list);
  Fill(m_choice_schmitt, schmitt_list);
  Fill(m_choice_output_data, LevelList());
  ui::FitToContents(*this);  // the choices are as wide as their longest entry
  m_choice_dir->Bind(wxEVT_CHOICE, &PropertyDlgEx::OnDirChoice, this);
  m_button_clear->Bind(wxEVT_BUTTON, &PropertyDlgEx::OnClearClick, this);
  m_button_apply->Bind(wxEVT_BUTTON, &PropertyDlgEx::OnApplyClick, this);
  Bind(wxEVT_CLOSE_WINDOW, &PropertyDlgEx::OnClose, this);
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    e.Skip();
    if (!e.IsShown() || _open_at == wxDefaultPosition) return;
    _shown_ms = wxGetLocalTimeMillis();
    _moved_back = 0;
    // After the window manager has mapped it: a move of a mapped window is a request it honours.
    CallAfter([this] { MoveBackToOpenAt(); });
  });
  // A window manager places a re-shown window by its own rule, and a loaded one does so after the move
  // above: a placement that comes shortly after the show is undone. A drag (a button held) is the user's
  // and is left alone, and a few tries are the most, so a manager that insists is not fought forever.
  Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
    e.Skip();
    if (_open_at == wxDefaultPosition || wxGetLocalTimeMillis() - _shown_ms > 2000 || _moved_back >= 3) return;
    if (wxGetMouseState().LeftIsDown()) return;
    CallAfter([this] { MoveBackToOpenAt(); });
  });
  // The dialog has no Cancel button for the toolkit to press on Escape: Escape closes it, changing nothing.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) {
      Finish(wxID_CANCEL);
      return;
    }
    e.Skip();
  });
}

void PropertyDlgEx::ShowResetValues(const std::optional<std::string>& pull, const std::optional<std::string>& drive,
                                    const std::optional<std::string>& slew, const std::optional<std::string>& schmitt) {
  const auto show = [this](wxStaticText* label, const std::optional<std::string>& value) {
    label->SetLabel(value ? ui::U8(fmt::format(fmt::runtime(ui::S8(ui::Pick(STR_RESET, _language))), *value))
                          : wxString());
  };
  show(m_static_reset_pull, pull);
  show(m_static_reset_drive, drive);
  show(m_static_reset_slew, slew);
  show(m_static_reset_schmitt, schmitt);
  ui::FitToContents(*this);
}

wxString PropertyDlgEx::ResetText(int which) const {
  const wxStaticText* labels[] = {m_static_reset_pull, m_static_reset_drive, m_static_reset_slew,
                                  m_static_reset_schmitt};
  return which >= 0 && which < 4 ? labels[which]->GetLabel() : wxString();
}

void PropertyDlgEx::SetLanguage(const std::string& language) {
  _language = language;
  m_static_dir->SetLabel(ui::Pick(STR_DIRECTION, language));
  m_static_pull->SetLabel(ui::Pick(STR_PULL, language));
  m_static_drive->SetLabel(ui::Pick(STR_DRIVE, language));
  m_static_slew->SetLabel(ui::Pick(STR_SLEW, language));
  m_static_schmitt->SetLabel(ui::Pick(STR_SCHMITT, language));
  m_button_apply->SetLabel(ui::Pick(STR_APPLY_BTN, language));
  ui::FitToContents(*this);
}

void PropertyDlgEx::UpdateUI(const std::string& route, const std::string& dir, const std::string& pull,
                             const std::string& drive, const std::string& slew, const std::string& schmitt,
                             const std::string& level) {
  _dir_type = ppr::IOstrTotype(dir);
  _dir = dir;
  _pull = pull;
  _drive = drive;
  _slew = slew;
  _schmitt = schmitt;
  _level = level;
  for (wxChoice* c :
       {m_choice_dir, m_choice_pull, m_choice_drive, m_choice_slew, m_choice_schmitt, m_choice_output_data})
    c->SetSelection(wxNOT_FOUND);
  if (_dir_type != ppr::DIR_NONE) m_choice_dir->SetSelection(static_cast<int>(_dir_type));
  SelectMatching(m_choice_pull, pull);
  SelectMatching(m_choice_schmitt, schmitt);
  SelectMatching(m_choice_output_data, level);
  SelectMatching(m_choice_slew, slew);
  SelectMatching(m_choice_drive, drive);
  // A reused dialog must not keep the enabled states that the previous route's direction left.
  ApplyDirectionRule(_dir_type);
  SetTitle(ui::U8(fmt::format(fmt::runtime(ui::S8(ui::Pick(STR_TITLE, _language))), route)));
}

void PropertyDlgEx::ApplyDirectionRule(ppr::IOtype kind) {
  m_choice_pull->Enable(ppr::property_applies(kind, ppr::COL_PULL));
  m_choice_schmitt->Enable(ppr::property_applies(kind, ppr::COL_SCHMITT));
  m_choice_output_data->Enable(ppr::property_applies(kind, ppr::COL_LEVEL));
  m_choice_slew->Enable(ppr::property_applies(kind, ppr::COL_SLEW));
  m_choice_drive->Enable(ppr::property_applies(kind, ppr::COL_STRENGTH));
}

void PropertyDlgEx::OnDirChoice(wxCommandEvent& e) {
  const int pos = m_choice_dir->GetSelection();
  m_choice_pull->Enable(true);
  m_choice_drive->Enable(false);
  m_choice_slew->Enable(false);
  m_choice_schmitt->Enable(false);
  m_choice_output_data->Enable(false);
  // Choices that the user cleared are filled back from the loaded texts once they apply again.
  auto refill = [](wxChoice* c, const std::string& text) {
    c->Enable(true);
    if (c->GetSelection() == wxNOT_FOUND) SelectMatching(c, text);
  };
  if (pos == ppr::DIR_I || pos == ppr::DIR_I_O) refill(m_choice_schmitt, _schmitt);
  if (pos == ppr::DIR_O || pos == ppr::DIR_I_O) {
    refill(m_choice_output_data, _level);
    refill(m_choice_slew, _slew);
    refill(m_choice_drive, _drive);
  }
  e.Skip();
}

void PropertyDlgEx::OnClearClick(wxCommandEvent&) {
  for (wxChoice* c :
       {m_choice_dir, m_choice_pull, m_choice_drive, m_choice_slew, m_choice_schmitt, m_choice_output_data})
    c->SetSelection(wxNOT_FOUND);
}

void PropertyDlgEx::OnApplyClick(wxCommandEvent&) {
  const int pos = m_choice_dir->GetSelection();
  if (pos == wxNOT_FOUND)
    _dir_type = ppr::DIR_NONE;
  else if (pos == 0)
    _dir_type = ppr::DIR_I;
  else if (pos == 1)
    _dir_type = ppr::DIR_O;
  else
    _dir_type = ppr::DIR_I_O;
  _dir = ppr::IOtypeToStr(_dir_type);
  _pull = SelectedText(m_choice_pull);
  _schmitt = SelectedText(m_choice_schmitt);
  _slew = SelectedText(m_choice_slew);
  _drive = SelectedText(m_choice_drive);
  _level = SelectedText(m_choice_output_data);
  Finish(wxID_OK);
}

void PropertyDlgEx::OnClose(wxCloseEvent&) { Finish(wxID_CANCEL); }

void PropertyDlgEx::Finish(int rc) {
  if (IsModal()) {
    EndModal(rc);
  } else {
    SetReturnCode(rc);
    Hide();
  }
}

void PropertyDlgEx::MoveBackToOpenAt() {
  if (!IsShown() || GetScreenPosition() == _open_at) return;
  ++_moved_back;
  Move(_open_at);
}

void PropertyDlgEx::OpenAt(const wxPoint& screen) {
  _open_at = screen;
  Move(screen);
}

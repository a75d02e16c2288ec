#include "form/new_project_dlg_form.h"

NewProjectDlg::NewProjectDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  auto* grid = new wxGridBagSizer(0, 0);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

  m_label_chip = new wxStaticText(this, wxID_ANY, wxString());
  grid->Add(m_label_chip, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_choice_chip = new wxChoice(this, wxID_ANY);
  grid->Add(m_choice_chip, wxGBPosition(0, 1), wxGBSpan(1, 1), wxALL, 5);

  m_label_board = new wxStaticText(this, wxID_ANY, wxString());
  grid->Add(m_label_board, wxGBPosition(1, 0), wxGBSpan(1, 1), wxALL, 5);
  m_choice_board = new wxChoice(this, wxID_ANY);
  grid->Add(m_choice_board, wxGBPosition(1, 1), wxGBSpan(1, 1), wxALL | wxEXPAND, 5);

  m_label_prj_name = new wxStaticText(this, wxID_ANY, wxString());
  grid->Add(m_label_prj_name, wxGBPosition(2, 0), wxGBSpan(1, 1), wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_text_prj_name = new wxTextCtrl(this, wxID_ANY, wxString());
  grid->Add(m_text_prj_name, wxGBPosition(2, 1), wxGBSpan(1, 1), wxALL | wxEXPAND, 5);

  // Not wxID_OK: the dialog's stock OK handling would end it without the checks of OnOkClick, and Escape
  // would fall back to that button when there is no Cancel button.
  m_button_ok = new wxButton(this, wxID_ANY, wxString());
  grid->Add(m_button_ok, wxGBPosition(3, 0), wxGBSpan(1, 1), wxALL, 5);

  grid->AddGrowableCol(1);
  grid->SetMinSize(size);  // the designed size is the least; the texts may need more (FitToContents)
  SetSizer(grid);
  Layout();
  Centre(wxBOTH);

  m_choice_chip->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { OnChipChoice(e); });
  m_button_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnOkClick(e); });
}

/*
 * Fills a three-column grid row by row, so the order of the add calls alone decides where each
 * control lands. Labels and choices start empty and no event is bound here; the dialog, as parent,
 * owns the controls.
 */
#include "form/property_dlg_form.h"

#include <wx/sizer.h>

PropertyDlg::PropertyDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                         long style)
    : wxDialog(parent, id, title, pos, size, style) {
  // Six rows of three hold exactly 18 items: the five property rows make 15, the spacer and the
  // two buttons the rest.
  auto* grid = new wxFlexGridSizer(6, 3, 0, 0);
  auto add = [grid](wxWindow* w) { grid->Add(w, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5); };
  auto label = [this]() { return new wxStaticText(this, wxID_ANY, wxString()); };
  auto choice = [this]() { return new wxChoice(this, wxID_ANY); };

  m_static_dir = label();
  m_choice_dir = choice();
  m_choice_output_data = choice();
  add(m_static_dir);
  add(m_choice_dir);
  add(m_choice_output_data);

  m_static_pull = label();
  m_choice_pull = choice();
  add(m_static_pull);
  add(m_choice_pull);
  m_static_reset_pull = label();
  add(m_static_reset_pull);

  m_static_drive = label();
  m_choice_drive = choice();
  add(m_static_drive);
  add(m_choice_drive);
  m_static_reset_drive = label();
  add(m_static_reset_drive);

  m_static_slew = label();
  m_choice_slew = choice();
  add(m_static_slew);
  add(m_choice_slew);
  m_static_reset_slew = label();
  add(m_static_reset_slew);

  m_static_schmitt = label();
  m_choice_schmitt = choice();
  add(m_static_schmitt);
  add(m_choice_schmitt);
  m_static_reset_schmitt = label();
  add(m_static_reset_schmitt);

  // The empty item takes the first cell of the last row, which puts Clear and Apply in columns two
  // and three; without it both would shift left.
  grid->AddSpacer(0);
  m_button_clear = new wxButton(this, wxID_ANY, wxS("Clear"));  // the same word in both languages
  m_button_apply = new wxButton(this, wxID_ANY, wxString());
  add(m_button_clear);
  add(m_button_apply);

  grid->SetMinSize(size);  // the designed size is the least; the texts may need more (FitToContents)
  SetSizer(grid);
  Layout();
  Centre(wxBOTH);
}

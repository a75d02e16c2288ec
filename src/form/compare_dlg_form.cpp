/*
 * Builds the comparison dialog in its constructor and routes control events to virtual handlers,
 * so an override in a derived class receives them. A vertical sizer stacks the button row over a
 * grid with the file boxes and lists, and the handlers are bound last, once the controls exist.
 * Apart from the file button, the controls start without text, so labels and contents must be set
 * after construction.
 */
#include "form/compare_dlg_form.h"

CompareDlg::CompareDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxDialog(parent, id, title, pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_button_check = new wxButton(this, wxID_ANY, wxString());
  buttons->Add(m_button_check, 0, wxALL, 5);
  m_button_result_save = new wxButton(this, wxID_ANY, wxString());
  buttons->Add(m_button_result_save, 0, wxALL, 5);
  m_button_diff = new wxToggleButton(this, wxID_ANY, wxString());
  buttons->Add(m_button_diff, 0, wxALL, 5);
  // Weight 1 here against 10 for the grid shares the height: of 473 pixels the row gets about 43
  // and the grid about 430, provided the minimum sizes fit.
  top->Add(buttons, 1, wxEXPAND, 5);

  auto* grid = new wxGridBagSizer(0, 0);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

  m_text_left_file = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  grid->Add(m_text_left_file, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL | wxEXPAND, 5);
  m_text_right_file = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  grid->Add(m_text_right_file, wxGBPosition(0, 2), wxGBSpan(1, 1), wxALL | wxEXPAND, 5);
  m_button_file = new wxButton(this, wxID_ANY, wxASCII_STR("..."), wxDefaultPosition, wxSize(50, -1));
  grid->Add(m_button_file, wxGBPosition(0, 3), wxGBSpan(1, 1), wxALL, 5);

  m_listbox_left = new wxListBox(this, wxID_ANY);
  grid->Add(m_listbox_left, wxGBPosition(1, 0), wxGBSpan(1, 1), wxALL | wxEXPAND, 5);
  m_listBox_sign = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(50, -1), 0, nullptr, wxLB_NO_SB);
  grid->Add(m_listBox_sign, wxGBPosition(1, 1), wxGBSpan(1, 1), wxALL | wxEXPAND, 5);
  m_listbox_right = new wxListBox(this, wxID_ANY);
  grid->Add(m_listbox_right, wxGBPosition(1, 2), wxGBSpan(1, 1), wxALL | wxEXPAND, 5);

  // Equal weights split extra width evenly between the two file lists; the sign column and the
  // file button keep their widths.
  grid->AddGrowableCol(0, 1);
  grid->AddGrowableCol(2, 1);
  grid->AddGrowableRow(1);
  top->Add(grid, 10, wxEXPAND, 5);

  top->SetMinSize(size);  // the designed size is the least; the texts may need more (FitToContents)
  SetSizer(top);
  Layout();
  Centre(wxBOTH);

  m_button_check->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnCompareClick(e); });
  m_button_result_save->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnSaveClick(e); });
  m_button_diff->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& e) { OnDiffToggle(e); });
  m_button_file->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnDestFileClick(e); });
  m_listbox_left->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { OnLeftHandler(e); });
  m_listbox_right->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { OnRightHandler(e); });
  // Both lists share one handler, which can tell them apart by the event object. wxWidgets sends
  // these updates repeatedly in idle time, so the handler has to stay cheap.
  m_listbox_left->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { OnScrollHandler(e); });
  m_listbox_right->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { OnScrollHandler(e); });
}

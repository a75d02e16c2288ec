/*
 * Fills the panel with a single-selection list box and sends right clicks on it to a virtual
 * handler.
 */
#include "form/output_panel_form.h"

#include <wx/sizer.h>

OutputPanel::OutputPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style) {
  auto* box = new wxBoxSizer(wxVERTICAL);
  long list_style = wxLB_SINGLE | wxLB_HSCROLL;
#ifdef __WXMSW__
  list_style |= wxLB_OWNERDRAW;  // owner-drawn items exist only in the Windows list box
#endif
  m_text_out = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, list_style);
  box->Add(m_text_out, 1, wxALL | wxEXPAND, 5);
  SetSizer(box);
  Layout();
  // Bound on the list itself because mouse events, unlike command events, do not propagate to the
  // parent window.
  m_text_out->Bind(wxEVT_RIGHT_UP, &OutputPanel::OnListRClick, this);
}

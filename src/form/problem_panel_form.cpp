/*
 * Makes the list a child of the panel and hands its sizing to one box sizer.
 */
#include "form/problem_panel_form.h"

#include <wx/sizer.h>

ProblemPanel::ProblemPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style) {
  auto* box = new wxBoxSizer(wxVERTICAL);
  m_list_problems = new ui::ReportList(this, wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  // Proportion 1 takes the height, wxEXPAND the width.
  box->Add(m_list_problems, 1, wxALL | wxEXPAND, 5);
  SetSizer(box);
  Layout();
}

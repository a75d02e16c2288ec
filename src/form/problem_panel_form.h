// Layout of the Problems view: one report list filling the panel.
#pragma once

#include <wx/listctrl.h>
#include <wx/panel.h>

class ProblemPanel : public wxPanel {
 public:
  ProblemPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

 protected:
  wxListCtrl* m_list_problems;
};

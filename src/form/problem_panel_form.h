// Layout of the Problems view: one report list filling the panel.
#pragma once

#include <wx/panel.h>

#include "form/report_list.h"

class ProblemPanel : public wxPanel {
 public:
  ProblemPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

 protected:
  ui::ReportList* m_list_problems;
};

// Layout of the change-log view: one report list filling the panel.
#pragma once

#include <wx/listctrl.h>
#include <wx/panel.h>

class LogPanel : public wxPanel {
 public:
  LogPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

 protected:
  wxListCtrl* m_list_records;
};

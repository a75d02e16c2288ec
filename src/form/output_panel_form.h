// Layout of the output view: one list box filling the panel.
#pragma once

#include <wx/listbox.h>
#include <wx/panel.h>

class OutputPanel : public wxPanel {
 public:
  OutputPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(345, 269), long style = wxTAB_TRAVERSAL);

 protected:
  virtual void OnListRClick(wxMouseEvent& event) { event.Skip(); }

  wxListBox* m_text_out;
};

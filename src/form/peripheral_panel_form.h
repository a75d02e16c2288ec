// Layout of the peripheral view: one inner panel that the behaviour class fills with the device tree.
#pragma once

#include <wx/panel.h>
#include <wx/sizer.h>

class PeripheralPanel : public wxPanel {
 public:
  explicit PeripheralPanel(wxWindow* parent, wxWindowID id = wxID_ANY);

 protected:
  wxPanel* m_panel_device = nullptr;
  wxBoxSizer* m_sizer_device = nullptr;  // vertical sizer of m_panel_device
};

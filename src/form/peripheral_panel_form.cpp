/*
 * Nests an inner panel that takes up all the space inside a 5-pixel border, its vertical sizer
 * left empty.
 */
#include "form/peripheral_panel_form.h"

PeripheralPanel::PeripheralPanel(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  m_panel_device = new wxPanel(this, wxID_ANY);
  m_sizer_device = new wxBoxSizer(wxVERTICAL);
  m_panel_device->SetSizer(m_sizer_device);
  outer->Add(m_panel_device, 1, wxEXPAND | wxALL, 5);
  SetSizer(outer);
}

/*
 * Sets an empty vertical sizer first, because PlaceDeviceTree adds the tree through GetSizer().
 */
#include "form/peripheral_panel_form.h"

PeripheralPanel::PeripheralPanel(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
  SetSizer(new wxBoxSizer(wxVERTICAL));
}

void PeripheralPanel::PlaceDeviceTree(wxWindow* tree) { GetSizer()->Add(tree, 1, wxEXPAND | wxALL, 5); }

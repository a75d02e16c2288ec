#include "panel/peripheral_panel_ex.h"

#include "app/user_event.h"

PeripheralPanelEx::PeripheralPanelEx(wxWindow* parent, const std::string& language,
                                     const std::filesystem::path& icon_dir)
    : PeripheralPanel(parent) {
  _device_tree = new wxTreeCtrl(m_panel_device, wxID_ANY);
  m_sizer_device->Add(_device_tree, 1, wxEXPAND);
  SetLanguage(language);
}

void PeripheralPanelEx::SetLanguage(const std::string& language) { _language = language; }

void PeripheralPanelEx::SetDataSource(const std::string& chip, const ppr::Json&,
                                      std::shared_ptr<const ppr::RoutePanelDS> route_ds) {
  _chip = chip;
  _route_ds = std::move(route_ds);
}

void PeripheralPanelEx::SetDataSource() {
  _chip.clear();
  _route_ds.reset();
  _ip_index.clear();
  _device_tree->DeleteAllItems();
}

void PeripheralPanelEx::AddRoute(const std::string&, const std::string&) {}
void PeripheralPanelEx::DelRoute(const std::string&, const std::string&) {}
void PeripheralPanelEx::JumpRoute(const std::string&, const std::string&) {}

#include "panel/power_panel_ex.h"

#include "app/user_event.h"

PowerPanelEx::PowerPanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir)
    : PowerPanel(parent, icon_dir), _icon_dir(icon_dir) {
  SetLanguage(language);
}

void PowerPanelEx::SetLanguage(const std::string& language) { _language = language; }

void PowerPanelEx::SetDataSource(const ppr::Json&, const ppr::Json&, const ppr::JsonMap&) {}
void PowerPanelEx::SetDataSource() {}
ppr::JsonMap PowerPanelEx::GetDataSource() const { return {}; }
void PowerPanelEx::ChangePower(const std::string&, int, const std::string&) {}
std::string PowerPanelEx::ExportPowerDts() const { return ppr::io_domain_dts({}); }

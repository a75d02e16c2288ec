// Power domain view: one grid row per IO power domain with its supply and voltage, the GPIO and IP
// printouts, and the IO-domain device-tree text. Edits are reported as CMD_CHANGE_POWER; the grid is the
// only place where unsaved power settings live.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "form/power_panel_form.h"
#include "ppr/model/json_types.h"
#include "ppr/export/power_export.h"

enum PowerGridCol {
  POWER_GRID_COL_NAME = 0,
  POWER_GRID_COL_PIN = 1,
  POWER_GRID_COL_SUPPORT = 2,
  POWER_GRID_COL_SUPPLY = 3,
  POWER_GRID_COL_VAL = 4,
};

class PowerPanelEx : public PowerPanel {
 public:
  PowerPanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir);

  void SetLanguage(const std::string& language);

  // Fills the grid from the chip description's "power_domain" and "ip" objects (read and indexed here,
  // not kept) and the project's power-domain map (domain -> [support, supply, voltage]).
  void SetDataSource(const ppr::Json& power_domain, const ppr::Json& ip_dict, const ppr::JsonMap& io_power);
  // Empties the grid and the text box and disables the print buttons.
  void SetDataSource();

  // Domain name -> [support, supply, voltage] for every row, in row order.
  ppr::JsonMap GetDataSource() const;
  // Sets one cell of the domain's row without raising a change event; unknown domain: nothing.
  void ChangePower(const std::string& domain, int col, const std::string& value);
  // Selects the domain's row and scrolls it into view; unknown domain: the selection is cleared.
  void JumpDomain(const std::string& domain);
  // IO-domain device-tree include text of the rows on screen.
  std::string ExportPowerDts() const;

  wxGrid* GetGrid() const { return m_grid_power; }
  wxTextCtrl* GetTextOut() const { return m_text_out; }
  wxButton* GetPrintGpioButton() const { return m_button_print_gpio_tree; }
  wxButton* GetPrintIpButton() const { return m_button_print_ip_tree; }

 private:
  std::vector<ppr::PowerRow> GridRows() const;
  void OnCellChanged(wxGridEvent& e);
  void OnPrintGpioClick(wxCommandEvent& e);
  void OnPrintIPClick(wxCommandEvent& e);
  void ShowPrintout(const std::string& text);

  std::string _language;
  std::filesystem::path _icon_dir;
  std::optional<ppr::PowerDomains> _ds;  // absent while no project is open
  std::vector<ppr::IpGpio> _ip_gpios;
  wxSize _grid_size;  // the grid's size when its editor opened, or at its last size event since
};

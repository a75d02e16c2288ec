// The pin view: one grid row per listed pin, each function in the column of its function value, routed
// functions green (red on a pin with more than one route); filter buttons, search box, sorting by the
// "Pin" and "GPIO" labels; clicks post route commands to the main window.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <wx/timer.h>

#include "form/pin_panel_form.h"
#include "panel/row_grid_table.h"
#include "ppr/model/pin_table.h"

// Raised by the pin view, travelling up to its parents, after its filter buttons or search text changed
// the table's filters: other views that mark the pins it shows bring themselves in line.
wxDECLARE_EVENT(EVT_PIN_FILTER_CHANGED, wxCommandEvent);

class PinPanelEx : public PinPanel {
 public:
  PinPanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir);
  ~PinPanelEx() override;

  // Shows the pin table of an opened project (the project owns it; the view shares it) and fills the grid;
  // nullptr drops the table and empties the grid. Either way the filter buttons are released, the search
  // text emptied and the sort marks removed, so the controls always show the state of the table held.
  void SetDataSource(std::shared_ptr<ppr::PinPanelDS> ds = nullptr);
  // The pin table, or null when no project is open.
  ppr::PinPanelDS* DataSource() const { return _ds.get(); }

  // Selects the pin's row and scrolls its first function column into view; a pin not shown is ignored.
  void JumpPin(const std::string& pin);
  // Repaint the pin's route cells after the table gained or lost a route. The row is repainted in
  // place: filters and sorting apply again only at the next refill.
  void AddRoute(const std::string& pin, const std::string& function);
  void DelRoute(const std::string& pin, const std::string& function);

  void SetLanguage(const std::string& language);

  // The icon files the view loads when it is made, from the icon folder it is given.
  static const std::vector<std::string>& IconFiles();

  // Rebuilds the rows from the table's filtered, sorted iteration.
  void Refill();

 private:
  void OnFilterButton(wxCommandEvent& e);
  void OnSearchText(wxCommandEvent& e);
  void OnFocusTimer(wxTimerEvent& e);
  void OnCellLeftClick(wxGridEvent& e);
  void OnCellRightClick(wxGridEvent& e);
  void OnLabelLeftClick(wxGridEvent& e);
  void OnGridMotion(wxMouseEvent& e);

  void LoadFilterIcons(const std::filesystem::path& icon_dir);
  void NotifyFilterChanged();
  void ResetControls();
  void UpdateLabels();
  // Grid column of a function (2 + its value), or nullopt when it has no column; an unknown value or one
  // outside 0..13 is logged once per table. The one place that maps a function to its column.
  std::optional<int> FunctionCol(const std::string& function);
  // Computes every pin's function columns once per table, so a refill looks up only the routed ones.
  void BuildPlacement();
  // Row showing the pin, or -1.
  int FindRow(const std::string& pin);
  // Whether a row index (from an event) names a row of the grid.
  bool IsRow(int row) const;
  void PaintRoutes(int row, const std::vector<std::string>& routes);

  std::shared_ptr<ppr::PinPanelDS> _ds;
  ui::RowGridTable* _table;  // owned by the grid
  ui::RowGridTable::Style _route_style = 0;
  ui::RowGridTable::Style _collision_style = 0;
  std::string _language;
  bool _sort_pin = false;
  bool _sort_gpio = false;
  wxTimer _focus_timer;
  std::unordered_set<std::string> _reported_functions;
  // Per pin of the table, in table order: its functions in `functions` order with their grid column
  // (-1 when none). A pin's functions never change while the table is held; only its routes do.
  struct Placed {
    std::string function;
    int col;
  };
  std::vector<std::vector<Placed>> _placement;
  // pin name -> grid row, built on first use after a refill
  std::unordered_map<std::string, int> _row_of_pin;
  bool _row_index_valid = false;
};

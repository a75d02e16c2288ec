// The function view: one grid row per route of the open project with its pin, IP, GPIO, power domain
// and six properties; filter, delete and clear, collision navigation, jumps and property editing.
// The view never changes the route table: every edit is posted to the main window as a user command,
// and the main window calls AddRoute / DelRoute / ChangeRoute / JumpRoute to bring the grid in line.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/timer.h>

#include "form/route_panel_form.h"
#include "ppr/model/json_types.h"
#include "ppr/model/route_table.h"

class PropertyDlgEx;
class RouteGridTable;

enum RouteGridCol {
  ROUTE_GRID_COL_PIN = 0,
  ROUTE_GRID_COL_IP = 1,
  ROUTE_GRID_COL_TO = 2,
  ROUTE_GRID_COL_IO = 3,
  ROUTE_GRID_COL_POWER = 4,
  ROUTE_GRID_COL_PULL = 5,
  ROUTE_GRID_COL_STRENGTH = 6,
  ROUTE_GRID_COL_SLEW = 7,
  ROUTE_GRID_COL_SCHMITT = 8,
  ROUTE_GRID_COL_DIR = 9,
  ROUTE_GRID_COL_LEVEL = 10,
  ROUTE_GRID_COL_COUNT = 11,
};

constexpr int POPMENU_JUMP_PIN_ID = 70;
constexpr int POPMENU_JUMP_SIGNAL_ID = 71;

// The four per-GPIO property tables of the chip description, kept for the life of a project.
struct RouteAssistData {
  std::optional<ppr::Json> pull, drive_strength, slew, schmitt;
};

class RoutePanelEx : public RoutePanel {
 public:
  RoutePanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir);
  ~RoutePanelEx() override;

  void SetLanguage(const std::string& language);

  // The icon files the view loads when it is made, from the icon folder it is given: the pictures of the
  // button row, left to right.
  static const std::vector<std::string>& IconFiles();

  // The attached route table, or null. The peripheral view holds the same object.
  std::shared_ptr<ppr::RoutePanelDS> DataSource() const { return _ds; }
  // Attaches a table (fills the grid, creates the property dialog) or, with null, detaches (empties the
  // grid, blanks the collision label, discards the dialog). The filter box keeps its text.
  void SetDataSource(std::shared_ptr<ppr::RoutePanelDS> ds = nullptr);

  // Keeps the four tables; with nothing, all four become absent.
  void SetAssistData(std::optional<ppr::Json> pull = std::nullopt,
                     std::optional<ppr::Json> drive_strength = std::nullopt,
                     std::optional<ppr::Json> slew = std::nullopt, std::optional<ppr::Json> schmitt = std::nullopt);
  const RouteAssistData& AssistData() const { return _assist; }

  // Update operations, called by the main window after it changed the route table.
  void AddRoute(const std::string& route);  // a new row at the top, whatever the filter
  void DelRoute(const std::string& route);
  void ChangeRoute(int kind, const std::string& route);  // the route's row from the table, direction rule applied
  void JumpRoute(const std::string& route);

  // Writes the pinctrl include text of the whole table with LF line ends. False, and nothing written,
  // without a table, while the grid shows no rows, when the text is empty or when the write fails.
  bool ExportRouteDts(const std::string& chip, const std::filesystem::path& path);

  // The property dialog, present exactly while a table is attached: made when it is first needed (a
  // double-click or this call) and reused until the table goes.
  PropertyDlgEx* PropertyDialog();
  // The row on which the context menu was last opened, -1 before the first time.
  int PopupRow() const { return _pop_row; }
  // The screen point at which the context menu was last opened (its top left corner).
  wxPoint PopupPoint() const { return _pop_point; }
  // Row of the first grid row whose Function cell equals `route` exactly, or -1.
  int FindRouteRow(const std::string& route) const;

  // Handlers, public so that the main window's tests and ours can drive them like a click would.
  void OnFilterRoute(wxCommandEvent& e);
  void OnClearClick(wxCommandEvent& e);
  void OnDelClick(wxCommandEvent& e);
  void OnGoFirstClick(wxCommandEvent& e);
  void OnGoLastClick(wxCommandEvent& e);
  void OnMoveUpClick(wxCommandEvent& e);
  void OnMoveDownClick(wxCommandEvent& e);
  void OnGridCellRClick(wxGridEvent& e);
  void OnGridCellLDClick(wxGridEvent& e);
  void OnPopItemClick(wxCommandEvent& e);

  // Selects the rows of `pin`'s routes and scrolls the first one found into view.
  void DoCollisionMove(const std::vector<std::pair<std::string, std::vector<std::string>>>& collisions,
                       const std::string& pin);

 private:
  using Row = std::array<std::string, ROUTE_GRID_COL_COUNT>;
  Row MakeRow(const std::string& route, const ppr::RouteRow& props) const;
  void FilterDataSource();
  void UpdateCollisionLabel();
  void CreatePropertyDlg();
  void DestroyPropertyDlg();
  void FilterTextFocus();
  // Starts collision navigation: the collision list, or nothing when the filter box holds text (after the
  // error box) or there are no collisions.
  std::optional<std::vector<std::pair<std::string, std::vector<std::string>>>> CollisionsForMove();
  void PostDelete(int row);
  // The selected rows in ascending order, each within the grid's row count.
  std::vector<int> SelectedRows() const;
  // Runs `change`, which inserts or deletes grid rows, and keeps every selected row selected under the
  // index that `renumber` gives it afterwards (-1: the row is gone).
  void ChangeRows(const std::function<void()>& change, const std::function<int(int)>& renumber);
  std::string Cell(int row, int col) const;

  std::string _language;
  std::filesystem::path _icon_dir;
  std::shared_ptr<ppr::RoutePanelDS> _ds;
  RouteGridTable* _table = nullptr;  // owned by the grid
  PropertyDlgEx* _property_dlg = nullptr;
  RouteAssistData _assist;
  wxMenu _pop_menu;
  int _pop_row = -1;
  wxPoint _pop_point = wxDefaultPosition;
  wxTimer _focus_timer;
};

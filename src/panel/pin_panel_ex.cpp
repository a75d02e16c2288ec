/*
 * Shows the pin table as a grid: the table's filters, search text and sort keys decide which rows
 * appear and in what order, and each refill replaces the grid's rows as a whole. A new table first
 * gets its functions mapped to columns, then the controls are reset, then the rows are filled.
 * Single route changes bypass the refill and recolour cells of one row, found through a name index
 * that is rebuilt on demand. Clicks on cells change nothing here: they post user commands, and
 * colours follow once AddRoute or DelRoute is called.
 */
#include "panel/pin_panel_ex.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "app/user_event.h"
#include "form/ui_util.h"
#include "panel/view_colours.h"
#include "ppr/model/text_util.h"

namespace {

const ui::Tr STR_TOOLTIP_ROUTE{"Show Routed Pins", "显示功能已选的引脚"};
const ui::Tr STR_TOOLTIP_COLLISION{"Show Collision Pins", "显示有冲突的引脚"};
const ui::Tr STR_COLLABEL_LIST[] = {{"Pin", "引脚"}, {"GPIO", "GPIO"}};

const wxColour kRouteColour = ui::ToColour(ppr::kRouteRgb);
const wxColour kCollisionColour = ui::ToColour(ppr::kCollisionRgb);
constexpr int kFocusDelayMs = 10;

// Leaves the labels before the first function column empty for UpdateLabels to fill. Function
// columns are numbered from 0, so with two leading columns, column 5 is labelled "3", the function
// value it holds.
std::vector<wxString> InitialLabels() {
  std::vector<wxString> labels(PinPanel::kCols);
  for (int c = PinPanel::kFirstFunctionCol; c < PinPanel::kCols; ++c)
    labels[c] = wxString::Format(wxASCII_STR("%d"), c - PinPanel::kFirstFunctionCol);
  return labels;
}

}  // namespace

wxDEFINE_EVENT(EVT_PIN_FILTER_CHANGED, wxCommandEvent);

PinPanelEx::PinPanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir)
    : PinPanel(parent), _table(new ui::RowGridTable(InitialLabels())), _language(language), _focus_timer(this) {
  // Both styles are registered before any row is filled, because Refill and PaintRoutes store
  // these handles in the cells.
  _route_style = _table->AddStyle(kRouteColour);
  _collision_style = _table->AddStyle(kCollisionColour);
  {
    // The table, the columns and their labels in one batch: the grid computes its size once.
    wxGridUpdateLocker batch(m_grid_pins);
    // The second argument hands the table to the grid, which deletes it; _table stays a plain
    // pointer and must not be deleted here.
    m_grid_pins->SetTable(_table, true, wxGrid::wxGridSelectRows);
    ui::UsePlainTextRenderer(*m_grid_pins);
    LayoutPinGrid();
    // The function columns' labels are their values, set once here; SetLanguage fits the other two.
    ui::FitColumnsToLabels(*m_grid_pins, kFirstFunctionCol, kCols);
    SetLanguage(language);
  }
  LoadFilterIcons(icon_dir);
  // With no table held there is nothing to filter; SetDataSource enables the buttons.
  m_btn_filter_route->Enable(false);
  m_btn_filter_collision->Enable(false);

  m_btn_filter_route->Bind(wxEVT_TOGGLEBUTTON, &PinPanelEx::OnFilterButton, this);
  m_btn_filter_collision->Bind(wxEVT_TOGGLEBUTTON, &PinPanelEx::OnFilterButton, this);
  m_text_filter->Bind(wxEVT_TEXT, &PinPanelEx::OnSearchText, this);
  Bind(wxEVT_TIMER, &PinPanelEx::OnFocusTimer, this, _focus_timer.GetId());
  m_grid_pins->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &PinPanelEx::OnCellLeftClick, this);
  m_grid_pins->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &PinPanelEx::OnCellRightClick, this);
  m_grid_pins->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &PinPanelEx::OnLabelLeftClick, this);
  m_grid_pins->GetGridWindow()->Bind(wxEVT_MOTION, &PinPanelEx::OnGridMotion, this);
}

PinPanelEx::~PinPanelEx() { _focus_timer.Stop(); }

const std::vector<std::string>& PinPanelEx::IconFiles() {
  static const std::vector<std::string> files{"route.png", "collision.png"};  // the two filter buttons
  return files;
}

void PinPanelEx::LoadFilterIcons(const std::filesystem::path& icon_dir) {
  m_btn_filter_route->SetBitmap(ui::LoadIcon(icon_dir, IconFiles()[0]));
  m_btn_filter_collision->SetBitmap(ui::LoadIcon(icon_dir, IconFiles()[1]));
}

void PinPanelEx::SetLanguage(const std::string& language) {
  _language = language;
  m_btn_filter_route->SetToolTip(ui::Pick(STR_TOOLTIP_ROUTE, language));
  m_btn_filter_collision->SetToolTip(ui::Pick(STR_TOOLTIP_COLLISION, language));
  UpdateLabels();
}

// A star behind a label marks an active sort key, for example "Pin*". Both the star and the
// language change the text width, so the two columns are fitted again after each update.
void PinPanelEx::UpdateLabels() {
  const bool marked[2] = {_sort_pin, _sort_gpio};
  for (int c = 0; c < 2; ++c) {
    wxString label = ui::Pick(STR_COLLABEL_LIST[c], _language);
    if (marked[c]) label += wxS("*");
    m_grid_pins->SetColLabelValue(c, label);
  }
  ui::FitColumnsToLabels(*m_grid_pins, 0, kFirstFunctionCol);
}

void PinPanelEx::ResetControls() {
  m_btn_filter_route->SetValue(false);
  m_btn_filter_collision->SetValue(false);
  // ChangeValue raises no text event, unlike SetValue on a text control, so OnSearchText does not
  // run and start a refill of its own during a reset.
  m_text_filter->ChangeValue(wxString());
  _sort_pin = _sort_gpio = false;
  UpdateLabels();
}

void PinPanelEx::SetDataSource(std::shared_ptr<ppr::PinPanelDS> ds) {
  _focus_timer.Stop();
  _ds = std::move(ds);
  // Cleared before BuildPlacement, which calls FunctionCol and would otherwise keep quiet about
  // functions already logged for the previous table.
  _reported_functions.clear();
  BuildPlacement();
  ResetControls();
  // A new table starts without filters, filter text or sort keys; the released controls match it.
  m_btn_filter_route->Enable(_ds != nullptr);
  m_btn_filter_collision->Enable(_ds != nullptr);
  Refill();
}

std::optional<int> PinPanelEx::FunctionCol(const std::string& function) {
  const ppr::SignalDS* signals = _ds ? _ds->signals() : nullptr;
  const ppr::SignalRow* sig = signals ? signals->find(function) : nullptr;
  // With two leading columns and 14 function columns, value 3 gives column 5 and value 13 gives
  // column 15; 14 or a negative value gives no column.
  if (sig && sig->value >= 0 && sig->value < kFunctionCols) return kFirstFunctionCol + sig->value;
  // insert() reports true only for a name not yet in the set, which limits the log to one line per
  // function.
  if (_reported_functions.insert(function).second) {
    if (sig)
      SPDLOG_DEBUG("function {} has value {}, outside 0..{}: not shown", function, sig->value, kFunctionCols - 1);
    else
      SPDLOG_DEBUG("function {} has no function value: not shown", function);
  }
  return std::nullopt;
}

// Entry i belongs to the pin at position i of the unfiltered table. A pin therefore gets its entry
// even when it has no functions; skipping one would shift the functions of all later pins.
void PinPanelEx::BuildPlacement() {
  _placement.clear();
  if (!_ds) return;
  _placement.reserve(_ds->data().size());
  for (const auto& [pin, data] : _ds->data()) {
    std::vector<Placed>& placed = _placement.emplace_back();
    for (std::string& fn : ppr::split(data.functions, '/')) {
      // The column is looked up before the name is moved into the entry, since the move may leave
      // the string empty.
      const int col = FunctionCol(fn).value_or(-1);
      placed.push_back({std::move(fn), col});
    }
  }
}

void PinPanelEx::Refill() {
  ui::RowGridTable::Rows rows(kCols);
  if (_ds) {
    const std::vector<ppr::PinPanelDS::Item> items = _ds->rows();
    rows.Reserve(items.size());
    for (const auto& [pin, data] : items) {
      const int r = rows.AppendRow();
      rows.SetText(r, 0, pin);
      rows.SetText(r, 1, data.gpio);
      // Filtering and sorting make the grid row differ from the table position, so the placement
      // is looked up by position, not by r. An unknown pin yields the size, which fails the check
      // below.
      const std::size_t pos = _ds->data().position(pin).value_or(_placement.size());
      if (pos < _placement.size()) {
        // When two functions share a value the later one wins.
        for (const Placed& p : _placement[pos])
          if (p.col >= 0) rows.SetText(r, p.col, p.function);
      }
      if (!data.to.empty()) {
        const std::vector<std::string> routes = ppr::split(data.to, '/');
        // A single route such as "A" gets the route colour; "A/B" makes two, so both cells get the
        // collision colour.
        const auto style = routes.size() > 1 ? _collision_style : _route_style;
        for (const std::string& fn : routes)
          if (auto col = FunctionCol(fn)) rows.SetStyle(r, *col, style);
      }
    }
  }
  // New rows may put any pin at another row number, so the name index is dropped and FindRow
  // rebuilds it at the next lookup.
  _row_index_valid = false;
  _table->Replace(std::move(rows));
}

int PinPanelEx::FindRow(const std::string& pin) {
  if (!_row_index_valid) {
    _row_of_pin.clear();
    const int n = _table->GetRows().RowCount();
    _row_of_pin.reserve(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) _row_of_pin.emplace(_table->Text(r, 0), r);  // first row of a name wins
    _row_index_valid = true;
  }
  auto it = _row_of_pin.find(pin);
  return it == _row_of_pin.end() ? -1 : it->second;
}

void PinPanelEx::JumpPin(const std::string& pin) {
  const int row = FindRow(pin);
  if (row < 0) return;
  m_grid_pins->SelectRow(row, false);
  m_grid_pins->MakeCellVisible(row, kFirstFunctionCol);
}

// Colours all the given routes, not just the latest: a second route turns the first one's cell to
// the collision colour too.
void PinPanelEx::PaintRoutes(int row, const std::vector<std::string>& routes) {
  const auto style = routes.size() > 1 ? _collision_style : _route_style;
  for (const std::string& fn : routes)
    if (auto col = FunctionCol(fn)) _table->SetStyle(row, *col, style);
}

// The table must already hold the new route, because the colours come from its current route list.
// A pin hidden by a filter has no row and is skipped.
void PinPanelEx::AddRoute(const std::string& pin, const std::string& function) {
  if (!_ds) return;
  const int row = FindRow(pin);
  if (row < 0) return;
  PaintRoutes(row, _ds->get_route(pin));
  _table->RefreshRow(row);
}

// Call this after the table has dropped the route. With A and B routed, removing B clears its cell
// and leaves one route, so A goes from collision to route colour. If two or more remain, their
// cells already have the collision colour and stay as they are.
void PinPanelEx::DelRoute(const std::string& pin, const std::string& function) {
  if (!_ds) return;
  const int row = FindRow(pin);
  if (row < 0) return;
  if (auto col = FunctionCol(function)) _table->SetStyle(row, *col, ui::RowGridTable::kDefaultStyle);
  const std::vector<std::string> left = _ds->get_route(pin);
  if (left.size() == 1) PaintRoutes(row, left);
  _table->RefreshRow(row);
}

void PinPanelEx::OnFilterButton(wxCommandEvent& e) {
  if (!_ds) return;
  const bool route = e.GetEventObject() == m_btn_filter_route;
  const char* criterion = route ? "routed" : "collision";
  if (e.IsChecked())
    _ds->add_filter(criterion);
  else
    _ds->del_filter(criterion);
  Refill();
  NotifyFilterChanged();
}

void PinPanelEx::NotifyFilterChanged() {
  wxCommandEvent e(EVT_PIN_FILTER_CHANGED, GetId());
  e.SetEventObject(this);
  ProcessWindowEvent(e);
}

void PinPanelEx::OnSearchText(wxCommandEvent&) {
  if (!_ds) return;
  _ds->set_filter_text(ui::S8(m_text_filter->GetValue()));
  Refill();
  NotifyFilterChanged();
  // Refilling can take the focus away from the search box; hand it back once the grid has settled.
  _focus_timer.StartOnce(kFocusDelayMs);
}

void PinPanelEx::OnFocusTimer(wxTimerEvent&) {
  m_text_filter->SetFocus();
  // Taking the focus can select the whole text on some platforms; placing the caret at the end
  // keeps the next key from replacing what was typed.
  m_text_filter->SetInsertionPointEnd();
}

bool PinPanelEx::IsRow(int row) const { return row >= 0 && row < _table->GetRows().RowCount(); }

void PinPanelEx::OnCellLeftClick(wxGridEvent& e) {
  e.Skip();  // the click still selects the row
  if (!_ds || !IsRow(e.GetRow())) return;
  const std::vector<std::string> routes = _ds->get_route(_table->Text(e.GetRow(), 0));
  // On a pin with several routes, the jump goes to the first one in the table's list.
  if (!routes.empty()) PostUserCmd(this, CMD_JUMP_INTO_ROUTE, SRC_NONE, {routes.front()});
}

// Toggles the function under the pointer: a routed one is posted for deletion, any other for
// addition. Empty cells and the pin and GPIO columns do nothing.
void PinPanelEx::OnCellRightClick(wxGridEvent& e) {
  if (!_ds || !IsRow(e.GetRow()) || e.GetCol() < kFirstFunctionCol) return;
  const std::string& pin = _table->Text(e.GetRow(), 0);
  const std::string& function = _table->Text(e.GetRow(), e.GetCol());
  if (function.empty()) return;
  const std::vector<std::string> routes = _ds->get_route(pin);
  const bool routed = std::find(routes.begin(), routes.end(), function) != routes.end();
  // A function without register data is still posted, with default register, field and value.
  const ppr::RegFieldValue mux = _ds->get_fun_reg_field_value(function).value_or(ppr::RegFieldValue{});
  PostUserCmd(this, routed ? CMD_DEL_ROUTE : CMD_ADD_ROUTE, SRC_PIN,
              ppr::route_params(pin, function, _ds->get_fun_ip(function).value_or(std::string()), mux.reg, mux.field,
                                mux.value));
}

// A function name cut off by its column shows whole in the tooltip of its cell.
void PinPanelEx::OnGridMotion(wxMouseEvent& e) {
  e.Skip();
  wxWindow* win = m_grid_pins->GetGridWindow();
  // Mouse positions are relative to the visible part of the grid, while YToRow and XToCol expect
  // positions in the whole scrolled area.
  const wxPoint pos = m_grid_pins->CalcUnscrolledPosition(e.GetPosition());
  const int row = m_grid_pins->YToRow(pos.y);
  const int col = m_grid_pins->XToCol(pos.x);
  wxString tip;
  if (row >= 0 && col >= 0 && !ui::CellTextFits(*m_grid_pins, row, col)) tip = m_grid_pins->GetCellValue(row, col);
  // Motion events arrive in quick succession; leaving an unchanged tooltip alone avoids setting it
  // again at each one.
  if (tip == win->GetToolTipText()) return;
  if (tip.empty())
    win->UnsetToolTip();
  else
    win->SetToolTip(tip);
}

void PinPanelEx::OnLabelLeftClick(wxGridEvent& e) {
  const int col = e.GetCol();
  // A click on a column label carries row -1, so a row of 0 or more is not a column label; only
  // the first two columns can sort.
  if (!_ds || e.GetRow() >= 0 || col < 0 || col > 1) return;
  bool& marked = col == 0 ? _sort_pin : _sort_gpio;
  const char* key = col == 0 ? "pin" : "gpio";
  if (marked)
    _ds->del_sort(key);
  else
    _ds->add_sort(key);
  marked = !marked;
  UpdateLabels();
  // Sorting reorders the rows without changing which pins are shown, so no filter notification is
  // sent.
  Refill();
}

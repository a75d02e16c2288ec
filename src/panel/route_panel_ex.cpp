#include "panel/route_panel_ex.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <wx/msgdlg.h>

#include "app/user_event.h"
#include "form/ui_util.h"
#include "ppr/model/chip_description.h"
#include "panel/property_dlg_ex.h"
#include "ppr/model/command_apply.h"
#include "ppr/store/file_util.h"
#include "ppr/model/io_type.h"

namespace {

const ui::Tr STR_TOOLTIP_CLEAR{"Clear", "清空"};
const ui::Tr STR_SEARCH_HINT{"Search", "搜索"};
const ui::Tr STR_TOOLTIP_DEL{"Del", "删除"};
const ui::Tr STR_TOOLTIP_GO_FIRST{"First Collision", "第一个冲突"};
const ui::Tr STR_TOOLTIP_GO_LAST{"Last Collision", "最后一个冲突"};
const ui::Tr STR_TOOLTIP_MOVE_UP{"Previous Collision", "上一个冲突"};
const ui::Tr STR_TOOLTIP_MOVE_DOWN{"Next Collision", "下一个冲突"};
// Format1 fills the single {} in each language's text with the count.
const ui::Tr STR_COLLISION{"Collision:{}", "冲突:{}"};
const ui::Tr STR_CLEAR_FILTER{"Please clear text of search firstly", "请先清空搜索内容"};
const ui::Tr POPMENU_JUMP_PIN{"Jump into Pin", "跳转到引脚"};
const ui::Tr POPMENU_JUMP_SIGNAL{"Jump into IP", "跳转到外设"};
// Indexed by grid column number, so the entries must stand in the order of the ROUTE_GRID_COL_
// values.
const std::array<ui::Tr, ROUTE_GRID_COL_COUNT> STR_COLLABEL_LIST{{
    {"Pad", "引脚"},
    {"Peripheral", "外设"},
    {"Function", "功能"},
    {"GPIO", "GPIO"},
    {"PowerDomain", "电源域"},
    {"Pull", "上下拉"},
    {"Strength", "驱动强度"},
    {"Slew", "压摆率"},
    {"Schmitt", "施密特"},
    {"Dir", "方向"},
    {"Level", "电平"},
}};
// Widths in pixels, in the same column order as the labels above. An entry left out would become
// 0, and a width of 0 hides the column in wxGrid.
constexpr std::array<int, ROUTE_GRID_COL_COUNT> kColWidths{50, 100, 150, 80, 80, 80, 80, 50, 80, 50, 50};

// Grid column of each route-row position (pull, strength, slew, schmitt, dir, level).
constexpr std::array<int, 6> kPropGridCol{ROUTE_GRID_COL_PULL,    ROUTE_GRID_COL_STRENGTH, ROUTE_GRID_COL_SLEW,
                                          ROUTE_GRID_COL_SCHMITT, ROUTE_GRID_COL_DIR,      ROUTE_GRID_COL_LEVEL};

// The property vocabulary: the only texts that the property editor writes.
const std::vector<std::string> kDirList{"input", "output", "input|output"};
const std::vector<std::string> kPullList{"none", "pull-up", "pull-down"};
const std::vector<std::string> kDriveList{"disable", "level 0", "level 1", "level 2",
                                          "level 3", "level 4", "level 5", "level 6"};
const std::vector<std::string> kSlewList{"level 0", "level 1", "level 2", "level 3"};
const std::vector<std::string> kSchmittList{"disable", "no-schmitt", "schmitt"};

// The pattern depends on the language and is known only at run time, hence fmt::runtime; a
// malformed pattern is then not caught by the compiler but throws fmt::format_error. For example
// "Collision:{}" with "3" gives "Collision:3".
wxString Format1(const ui::Tr& tr, const std::string& language, const std::string& arg) {
  return ui::U8(fmt::format(fmt::runtime(ui::S8(ui::Pick(tr, language))), arg));
}

// The route's six property texts as the table stores them, empty where none is stored.
ppr::RouteRow StoredProps(const ppr::RoutePanelDS& ds, const std::string& route) {
  ppr::RouteRow props;
  // Position p names the same property in RouteRow, kRouteColumnNames and kPropGridCol; the loops
  // over six properties depend on this shared order.
  for (int p = 0; p < 6; ++p) props[p] = ds.get_property(route, ppr::kRouteColumnNames[p]).value_or("");
  return props;
}

}  // namespace

// The grid's rows as a snapshot of texts held by the view, so a refill replaces one vector and the grid
// paints only the visible cells.
class RouteGridTable : public wxGridTableBase {
 public:
  using Row = std::array<std::string, ROUTE_GRID_COL_COUNT>;

  int GetNumberRows() override { return static_cast<int>(rows_.size()); }
  int GetNumberCols() override { return ROUTE_GRID_COL_COUNT; }
  wxString GetValue(int row, int col) override { return InRange(row, col) ? ui::U8(rows_[row][col]) : wxString(); }
  void SetValue(int row, int col, const wxString& value) override {
    if (InRange(row, col)) rows_[row][col] = ui::S8(value);
  }
  // wxGrid also asks this to decide whether a long text in a neighbouring cell may run over into
  // this one.
  bool IsEmptyCell(int row, int col) override { return !InRange(row, col) || rows_[row][col].empty(); }
  wxString GetColLabelValue(int col) override {
    return col >= 0 && col < ROUTE_GRID_COL_COUNT ? labels_[col] : wxString();
  }
  // The base class ignores new column labels and answers with A, B, C, so the labels are kept
  // here.
  void SetColLabelValue(int col, const wxString& label) override {
    if (col >= 0 && col < ROUTE_GRID_COL_COUNT) labels_[col] = label;
  }

  // Out-of-range positions read as empty and are ignored when written.
  const std::string& Text(int row, int col) const { return InRange(row, col) ? rows_[row][col] : kNoText; }
  void SetText(int row, int col, const std::string& text) {
    if (InRange(row, col)) rows_[row][col] = text;
  }
  // The reference shows the live rows; positions and row references taken from it do not survive
  // Replace, InsertAt or EraseAt.
  const std::vector<Row>& Rows() const { return rows_; }

  // Replaces every row; the view lifts the grid's selection first, while the rows it names exist.
  void Replace(std::vector<Row> rows) {
    // The grid keeps its own row count and learns of changes through messages, so the old count is
    // taken before the rows go. Going from 5 rows to 3 sends "deleted 5 at 0" while the vector is
    // empty, then "appended 3" once it is filled, so the vector agrees with the grid's count after
    // each message.
    const int old = GetNumberRows();
    rows_.clear();
    Notify(wxGRIDTABLE_NOTIFY_ROWS_DELETED, 0, old);
    rows_ = std::move(rows);
    Notify(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, GetNumberRows(), -1);
  }
  void InsertAt(int pos, Row row) {
    // A position equal to the row count is accepted and adds the row at the end.
    if (pos < 0 || pos > GetNumberRows()) return;
    rows_.insert(rows_.begin() + pos, std::move(row));
    Notify(wxGRIDTABLE_NOTIFY_ROWS_INSERTED, pos, 1);
  }
  void EraseAt(int pos) {
    // Unlike InsertAt, one past the end is refused, since there is no row to erase there.
    if (pos < 0 || pos >= GetNumberRows()) return;
    rows_.erase(rows_.begin() + pos);
    Notify(wxGRIDTABLE_NOTIFY_ROWS_DELETED, pos, 1);
  }

 private:
  // Text returns a reference, so its answer for an out-of-range position must be an object that
  // outlives the call.
  static inline const std::string kNoText;

  bool InRange(int row, int col) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) && col >= 0 && col < ROUTE_GRID_COL_COUNT;
  }
  // ROWS_APPENDED takes the count as its first number; INSERTED and DELETED take position and count.
  void Notify(int what, int a, int b) {
    // Nothing is sent before a grid has taken the table, nor for a count of zero: Replace on an
    // empty table with 3 new rows sends just the append message.
    if (!GetView() || (what == wxGRIDTABLE_NOTIFY_ROWS_APPENDED ? a : b) == 0) return;
    wxGridTableMessage msg(this, what, a, b);
    GetView()->ProcessTableMessage(msg);
  }

  std::vector<Row> rows_;
  std::array<wxString, ROUTE_GRID_COL_COUNT> labels_;
};

RoutePanelEx::RoutePanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir)
    : RoutePanel(parent), _language(language), _icon_dir(icon_dir), _focus_timer(this) {
  // The table, the column widths and (in SetLanguage) the labels in one batch: the grid computes its
  // size once, not once per column.
  m_grid_route->BeginBatch();
  _table = new RouteGridTable();
  m_grid_route->SetTable(_table, true, wxGrid::wxGridSelectRows);
  for (int c = 0; c < ROUTE_GRID_COL_COUNT; ++c) m_grid_route->SetColSize(c, kColWidths[c]);

  wxBitmapButton* const buttons[] = {m_button_clear,   m_button_del,     m_button_go_first,
                                     m_button_go_last, m_button_move_up, m_button_move_down};
  for (std::size_t i = 0; i < std::size(buttons); ++i)
    buttons[i]->SetBitmapLabel(ui::LoadIcon(icon_dir, IconFiles()[i]));

  _pop_menu.Append(POPMENU_JUMP_PIN_ID, ui::Pick(POPMENU_JUMP_PIN, language));
  _pop_menu.Append(POPMENU_JUMP_SIGNAL_ID, ui::Pick(POPMENU_JUMP_SIGNAL, language));
  SetLanguage(language);
  m_grid_route->EndBatch();

  m_text_filter_route->Bind(wxEVT_TEXT, &RoutePanelEx::OnFilterRoute, this);
  m_button_clear->Bind(wxEVT_BUTTON, &RoutePanelEx::OnClearClick, this);
  m_button_del->Bind(wxEVT_BUTTON, &RoutePanelEx::OnDelClick, this);
  m_button_go_first->Bind(wxEVT_BUTTON, &RoutePanelEx::OnGoFirstClick, this);
  m_button_go_last->Bind(wxEVT_BUTTON, &RoutePanelEx::OnGoLastClick, this);
  m_button_move_up->Bind(wxEVT_BUTTON, &RoutePanelEx::OnMoveUpClick, this);
  m_button_move_down->Bind(wxEVT_BUTTON, &RoutePanelEx::OnMoveDownClick, this);
  for (wxWindow* b : {static_cast<wxWindow*>(m_button_clear), static_cast<wxWindow*>(m_button_del),
                      static_cast<wxWindow*>(m_button_go_first), static_cast<wxWindow*>(m_button_go_last),
                      static_cast<wxWindow*>(m_button_move_up), static_cast<wxWindow*>(m_button_move_down)}) {
    b->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(_ds != nullptr); });
  }
  m_grid_route->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &RoutePanelEx::OnGridCellRClick, this);
  // Delete on the grid does what the Delete button does; the grid itself would only clear a cell.
  m_grid_route->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_DELETE && e.GetModifiers() == wxMOD_NONE && !m_grid_route->IsCellEditControlEnabled()) {
      wxCommandEvent press(wxEVT_BUTTON, m_button_del->GetId());
      OnDelClick(press);
      return;
    }
    e.Skip();
  });
  m_grid_route->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &RoutePanelEx::OnGridCellLDClick, this);
  Bind(wxEVT_MENU, &RoutePanelEx::OnPopItemClick, this, POPMENU_JUMP_PIN_ID, POPMENU_JUMP_SIGNAL_ID);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { FilterTextFocus(); }, _focus_timer.GetId());
}

// A one-shot started by OnFilterRoute may still be pending and must not fire into a panel that is
// being torn down.
RoutePanelEx::~RoutePanelEx() { _focus_timer.Stop(); }

const std::vector<std::string>& RoutePanelEx::IconFiles() {
  static const std::vector<std::string> files{"clear.png",   "del.png",     "go_first.png",
                                              "go_last.png", "move_up.png", "move_down.png"};
  return files;
}

// Also run by the constructor, when there is neither a dialog nor a data source yet, hence the two
// checks at the end. The column fit has to follow the new labels.
void RoutePanelEx::SetLanguage(const std::string& language) {
  _language = language;
  m_button_clear->SetToolTip(ui::Pick(STR_TOOLTIP_CLEAR, language));
  m_text_filter_route->SetDescriptiveText(ui::Pick(STR_SEARCH_HINT, language));
  m_button_del->SetToolTip(ui::Pick(STR_TOOLTIP_DEL, language));
  m_button_go_first->SetToolTip(ui::Pick(STR_TOOLTIP_GO_FIRST, language));
  m_button_go_last->SetToolTip(ui::Pick(STR_TOOLTIP_GO_LAST, language));
  m_button_move_up->SetToolTip(ui::Pick(STR_TOOLTIP_MOVE_UP, language));
  m_button_move_down->SetToolTip(ui::Pick(STR_TOOLTIP_MOVE_DOWN, language));
  for (int c = 0; c < ROUTE_GRID_COL_COUNT; ++c)
    m_grid_route->SetColLabelValue(c, ui::Pick(STR_COLLABEL_LIST[c], language));
  ui::FitColumnsToLabels(*m_grid_route);
  _pop_menu.SetLabel(POPMENU_JUMP_PIN_ID, ui::Pick(POPMENU_JUMP_PIN, language));
  _pop_menu.SetLabel(POPMENU_JUMP_SIGNAL_ID, ui::Pick(POPMENU_JUMP_SIGNAL, language));
  if (_property_dlg) _property_dlg->SetLanguage(language);
  // The label holds finished text with the count in it, so it is built again in the new language.
  if (_ds) UpdateCollisionLabel();
}

// Returns a copy, unlike the table's Text, so the result stays valid when the rows change. An
// out-of-range position gives an empty text.
std::string RoutePanelEx::Cell(int row, int col) const { return _table->Text(row, col); }

// Linear search with an exact comparison on the route name. The result is -1 for a route that the
// grid does not currently show, and it holds only until rows are inserted or erased.
int RoutePanelEx::FindRouteRow(const std::string& route) const {
  const auto& rows = _table->Rows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i][ROUTE_GRID_COL_TO] == route) return static_cast<int>(i);
  return -1;
}

// Builds the texts of one row: the route's fixed facts come from the data source, the properties
// from the given texts. The caller must have checked _ds; a fact that the source does not know
// becomes an empty cell.
RoutePanelEx::Row RoutePanelEx::MakeRow(const std::string& route, const ppr::RouteRow& props) const {
  Row row;
  row[ROUTE_GRID_COL_PIN] = _ds->get_fun_pin(route).value_or("");
  row[ROUTE_GRID_COL_IP] = _ds->get_fun_ip(route).value_or("");
  row[ROUTE_GRID_COL_TO] = route;
  row[ROUTE_GRID_COL_IO] = _ds->get_fun_gpio(route).value_or("");
  row[ROUTE_GRID_COL_POWER] = _ds->get_fun_power_io(route).value_or("");
  // The direction decides which of the other properties are shown, so it is worked out before the
  // loop. A property that does not apply keeps the empty text that the row started with.
  const ppr::IOtype kind = ppr::IOstrTotype(props[ppr::COL_DIR]);
  for (int p = 0; p < 6; ++p) {
    const auto col = static_cast<ppr::RouteCol>(p);
    // Hidden properties stay stored in the table; only the grid leaves them out.
    if (ppr::property_applies(kind, col)) row[kPropGridCol[p]] = props[p];
  }
  return row;
}

void RoutePanelEx::SetDataSource(std::shared_ptr<ppr::RoutePanelDS> ds) {
  _ds = std::move(ds);
  m_grid_route->ClearSelection();
  _table->Replace({});
  m_static_collision->SetLabel(wxString());
  if (!_ds) {
    DestroyPropertyDlg();
    return;
  }
  // The dialog of the previous table goes; the new table's is made when it is first opened, which keeps
  // the dialog's construction out of a project's opening.
  DestroyPropertyDlg();
  FilterDataSource();
  UpdateCollisionLabel();
}

PropertyDlgEx* RoutePanelEx::PropertyDialog() {
  if (!_property_dlg && _ds) CreatePropertyDlg();
  return _property_dlg;
}

// Keeps the per-GPIO tables from which OnGridCellLDClick looks up reset values. Nothing is
// redrawn, so new tables take effect the next time the dialog is opened.
void RoutePanelEx::SetAssistData(std::optional<ppr::Json> pull, std::optional<ppr::Json> drive_strength,
                                 std::optional<ppr::Json> slew, std::optional<ppr::Json> schmitt) {
  _assist.pull = std::move(pull);
  _assist.drive_strength = std::move(drive_strength);
  _assist.slew = std::move(slew);
  _assist.schmitt = std::move(schmitt);
}

void RoutePanelEx::CreatePropertyDlg() {
  // Removing the previous dialog first keeps the panel at one dialog however often the source is
  // replaced.
  DestroyPropertyDlg();
  _property_dlg = new PropertyDlgEx(this, _language, kDirList, kPullList, kDriveList, kSlewList, kSchmittList);
}

void RoutePanelEx::DestroyPropertyDlg() {
  if (!_property_dlg) return;
  // Destroy rather than delete: wxWidgets puts off deleting a dialog until its pending events are
  // handled. The pointer is cleared at once because OnGridCellLDClick tests it.
  _property_dlg->Destroy();
  _property_dlg = nullptr;
}

// Does no filtering itself: it takes the rows that the source returns, so the filter text must
// have been handed to the source before. The rows are built before the grid is touched, and the
// batch holds back painting until the exchange is complete.
void RoutePanelEx::FilterDataSource() {
  std::vector<Row> rows;
  if (_ds) {
    const auto items = _ds->rows();
    rows.reserve(items.size());
    for (const auto& [route, props] : items) rows.push_back(MakeRow(route, props));
  }
  m_grid_route->BeginBatch();
  // New rows start without a selection; it is lifted while the rows it names still exist.
  m_grid_route->ClearSelection();
  _table->Replace(std::move(rows));
  m_grid_route->EndBatch();
}

void RoutePanelEx::UpdateCollisionLabel() {
  if (!_ds) return;
  const std::size_t n = _ds->get_collision().size();
  const wxString text = Format1(STR_COLLISION, _language, std::to_string(n));
  const wxColour colour = n > 0 ? *wxRED : *wxBLACK;
  if (m_static_collision->GetForegroundColour() != colour) {
    m_static_collision->SetForegroundColour(colour);
    m_static_collision->Refresh();
  }
  // Laying out the row again only when the text changes keeps a long run of deletions cheap.
  if (m_static_collision->GetLabel() != text || !m_static_collision->IsShown()) {
    // The label's size is the text's in the label's font. The toolkit measured the label when it was made,
    // empty and in the default font, and takes the large font into its own measuring only at a later
    // frame, after this layout: the text is measured here.
    UseCollisionFont();
    wxSize size;
    m_static_collision->GetTextExtent(text, &size.x, &size.y);
    m_static_collision->SetMinSize(size);
    m_static_collision->SetLabel(text);
    m_static_collision->Show();
    Layout();
  }
}

void RoutePanelEx::OnFilterRoute(wxCommandEvent&) {
  if (!_ds) return;
  _ds->set_filter_text(ui::S8(m_text_filter_route->GetValue()));
  FilterDataSource();
  // Puts the keyboard focus back into the search box 10 ms after the refill. Starting a running
  // timer restarts it, so fast typing ends in a single call.
  _focus_timer.StartOnce(10);
}

void RoutePanelEx::FilterTextFocus() {
  m_text_filter_route->SetFocus();
  // Taking the focus can select the whole text on some platforms, and the next key would then
  // replace it; moving the caret to the end prevents this.
  m_text_filter_route->SetInsertionPointEnd();
}

// Posts the command and leaves the grid alone; the row goes when DelRoute is called. The row must
// be in range and _ds set, which both callers see to.
void RoutePanelEx::PostDelete(int row) {
  const std::string route = Cell(row, ROUTE_GRID_COL_TO);
  // A route unknown to the catalogue has no register triple; it is still deleted by name.
  const ppr::RegFieldValue rfv = _ds->get_fun_reg_field_value(route).value_or(ppr::RegFieldValue{});
  PostUserCmd(this, CMD_DEL_ROUTE, SRC_ROUTE,
              ppr::route_params(Cell(row, ROUTE_GRID_COL_PIN), route, Cell(row, ROUTE_GRID_COL_IP), rfv.reg, rfv.field,
                                rfv.value));
}

// Returns the selected rows in ascending order, without duplicates and without indexes past the
// end. In a grid of 5 rows a reported 7, 2, 2 becomes just 2. OnDelClick and ChangeRows rely on
// the order.
std::vector<int> RoutePanelEx::SelectedRows() const {
  std::vector<int> rows;
  if (!m_grid_route->IsSelection()) return rows;
  const int n = m_grid_route->GetNumberRows();
  for (int r : m_grid_route->GetSelectedRows())
    if (r >= 0 && r < n) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  // std::unique drops only adjacent duplicates, so it needs the sort before it.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// The grid's own bookkeeping of a selection over rows that come and go is unreliable (a selected block
// keeps its height when its bottom row is deleted, and then names rows past the end), so the selection is
// lifted while every selected row still exists and put back on the same rows under their new indexes.
void RoutePanelEx::ChangeRows(const std::function<void()>& change, const std::function<int(int)>& renumber) {
  // Here change edits the table and renumber maps an old index to the new one, or to -1 for a row
  // that is gone. With rows 1, 2, 3 selected and row 2 deleted, the results are 1, -1, 2, so rows
  // 1 and 2 end up selected.
  const std::vector<int> before = SelectedRows();
  if (!before.empty()) m_grid_route->ClearSelection();
  change();
  std::vector<int> after;
  // Counted again after the change, so that an index past the new end is dropped.
  const int n = m_grid_route->GetNumberRows();
  for (int r : before) {
    const int moved = renumber(r);
    if (moved >= 0 && moved < n) after.push_back(moved);
  }
  // One block per run of adjacent rows.
  for (std::size_t i = 0; i < after.size();) {
    // The runs are found correctly because the indexes ascend: they start out sorted and the
    // renumberings used here keep the order. Rows 1, 2, 5 give the blocks 1 to 2 and 5 to 5.
    std::size_t j = i;
    while (j + 1 < after.size() && after[j + 1] == after[j] + 1) ++j;
    // The final true adds the block to the selection; otherwise each block would replace the one
    // before.
    m_grid_route->SelectBlock(after[i], 0, after[j], ROUTE_GRID_COL_COUNT - 1, true);
    i = j + 1;
  }
}

void RoutePanelEx::OnDelClick(wxCommandEvent&) {
  if (!_ds) return;
  std::vector<int> rows = SelectedRows();
  // Working upwards keeps the remaining indexes valid, since removing a row moves only the rows
  // below it.
  std::reverse(rows.begin(), rows.end());  // bottom row first
  for (int r : rows) PostDelete(r);
}

// Deletes the routes that the grid shows, so with a filter set the routes it leaves out are kept.
// The loop counts upwards over a fixed number of rows and therefore needs them to stay in place
// until it ends.
void RoutePanelEx::OnClearClick(wxCommandEvent&) {
  if (!_ds) return;
  const int n = m_grid_route->GetNumberRows();
  for (int r = 0; r < n; ++r) PostDelete(r);
}

// The common gate for the four collision buttons: a result is never an empty list, so callers may
// use front, back and index 0 unchecked. The search box must be empty because a filtered grid may
// lack some of the colliding routes.
std::optional<std::vector<std::pair<std::string, std::vector<std::string>>>> RoutePanelEx::CollisionsForMove() {
  if (!_ds) return std::nullopt;
  if (!m_text_filter_route->GetValue().empty()) {
    ui::ShowMessage(this, ui::Pick(STR_CLEAR_FILTER, _language), wxOK | wxICON_ERROR, _language);
    return std::nullopt;
  }
  auto collisions = _ds->get_collision();
  if (collisions.empty()) return std::nullopt;
  return collisions;
}

void RoutePanelEx::OnGoFirstClick(wxCommandEvent&) {
  const auto c = CollisionsForMove();
  if (c) DoCollisionMove(*c, c->front().first);
}

void RoutePanelEx::OnGoLastClick(wxCommandEvent&) {
  const auto c = CollisionsForMove();
  if (c) DoCollisionMove(*c, c->back().first);
}

namespace {

// Position of the current pin (that of the topmost selected row's route) in the collision list, or -1.
int CurrentCollision(const wxGrid* grid, const ppr::RoutePanelDS& ds, const RouteGridTable& table,
                     const std::vector<std::pair<std::string, std::vector<std::string>>>& collisions) {
  const wxArrayInt selected = grid->GetSelectedRows();
  const int n = grid->GetNumberRows();
  // The row count serves as the mark for "nothing selected", as no real row can have that index.
  int top = n;
  for (int r : selected)
    if (r >= 0 && r < top) top = r;
  if (top == n) return -1;
  const auto pin = ds.get_fun_pin(table.Text(top, ROUTE_GRID_COL_TO));
  // A route without a pin, like a pin that is not in the list, gives -1, and both move buttons
  // then start at the first collision.
  if (!pin) return -1;
  for (std::size_t i = 0; i < collisions.size(); ++i)
    if (collisions[i].first == *pin) return static_cast<int>(i);
  return -1;
}

}  // namespace

void RoutePanelEx::OnMoveUpClick(wxCommandEvent&) {
  const auto c = CollisionsForMove();
  if (!c) return;
  const int cur = CurrentCollision(m_grid_route, *_ds, *_table, *c);
  const int n = static_cast<int>(c->size());
  // Steps back and wraps round. With 3 collisions, current 2 goes to 1, current 0 goes to 2, and
  // no current one goes to 0.
  const int target = cur < 0 ? 0 : (cur == 0 ? n - 1 : cur - 1);
  DoCollisionMove(*c, (*c)[target].first);
}

void RoutePanelEx::OnMoveDownClick(wxCommandEvent&) {
  const auto c = CollisionsForMove();
  if (!c) return;
  const int cur = CurrentCollision(m_grid_route, *_ds, *_table, *c);
  const int n = static_cast<int>(c->size());
  // The mirror of OnMoveUpClick: with 3 collisions, 0 goes to 1, 2 wraps to 0, and no current one
  // goes to 0.
  const int target = cur < 0 ? 0 : (cur == n - 1 ? 0 : cur + 1);
  DoCollisionMove(*c, (*c)[target].first);
}

// Selects every shown row whose route claims the pin, which also makes this pin the current one
// for the next move. The view scrolls to the first route in the collision's own order, which need
// not be the topmost row.
void RoutePanelEx::DoCollisionMove(const std::vector<std::pair<std::string, std::vector<std::string>>>& collisions,
                                   const std::string& pin) {
  m_grid_route->ClearSelection();
  const auto it = std::find_if(collisions.begin(), collisions.end(), [&](const auto& p) { return p.first == pin; });
  if (it == collisions.end()) return;
  int first = -1;
  for (const auto& route : it->second) {
    const int row = FindRouteRow(route);
    if (row < 0) continue;
    m_grid_route->SelectRow(row, true);
    if (first < 0) first = row;
  }
  if (first >= 0) m_grid_route->MakeCellVisible(first, ROUTE_GRID_COL_TO);
}

// The source must already hold the route, since the row's texts are read from it. The new row goes
// on top, so every selected row moves down by one.
void RoutePanelEx::AddRoute(const std::string& route) {
  if (!_ds) return;
  ChangeRows([&] { _table->InsertAt(0, MakeRow(route, StoredProps(*_ds, route))); }, [](int r) { return r + 1; });
  UpdateCollisionLabel();
}

void RoutePanelEx::DelRoute(const std::string& route) {
  const int row = FindRouteRow(route);
  // A route that is not shown has no row to erase, but its removal can still end a collision, so
  // the label is updated either way.
  if (row >= 0) {
    // Rows above keep their index, the row itself is gone and those below move up: with row 2
    // deleted, 1 stays 1, 2 becomes -1 and 4 becomes 3.
    ChangeRows([&] { _table->EraseAt(row); }, [row](int r) { return r < row ? r : (r == row ? -1 : r - 1); });
  }
  UpdateCollisionLabel();
}

void RoutePanelEx::ChangeRoute(int kind, const std::string& route) {
  if (!_ds) return;
  const int row = FindRouteRow(route);
  // The kind serves only as a check that a route property changed; after that all six cells are
  // compared, whichever property it was.
  if (row < 0 || !ppr::property_of_change(kind)) return;
  // The whole row from the table: a new direction shows or hides the other properties, and a value that
  // was stored while hidden must appear once it applies (the export writes it then).
  const Row shown = MakeRow(route, StoredProps(*_ds, route));
  for (int p = 0; p < 6; ++p) {
    const int col = kPropGridCol[p];
    const wxString text = ui::U8(shown[col]);
    if (m_grid_route->GetCellValue(row, col) != text) m_grid_route->SetCellValue(row, col, text);
  }
}

// A route that the grid does not show still clears the selection, so no other row is mistaken for
// the target.
void RoutePanelEx::JumpRoute(const std::string& route) {
  if (m_grid_route->GetNumberRows() == 0) return;
  const int row = FindRouteRow(route);
  m_grid_route->ClearSelection();
  if (row < 0) return;
  m_grid_route->SelectRow(row, false);
  m_grid_route->MakeCellVisible(row, ROUTE_GRID_COL_TO);
}

void RoutePanelEx::OnGridCellRClick(wxGridEvent& e) {
  const int row = e.GetRow();
  // The menu opens just for a row that is already selected. Testing column 0 is enough, as
  // selection is by whole rows.
  if (row < 0 || row >= m_grid_route->GetNumberRows() || !m_grid_route->IsInSelection(row, 0)) return;
  // The menu event does not tell which row was clicked, so the row is remembered for
  // OnPopItemClick.
  _pop_row = row;
  // A grid event's position is in the grid's own coordinates, which include the label row.
  const wxPoint screen = m_grid_route->ClientToScreen(e.GetPosition());
  _pop_point = screen;
  // PopupMenu expects the panel's coordinates, not the grid's, so the point travels by way of
  // screen coordinates.
  PopupMenu(&_pop_menu, ScreenToClient(screen));
}

void RoutePanelEx::OnPopItemClick(wxCommandEvent& e) {
  // The rows may have changed since the menu was opened, so the remembered index is checked again.
  if (_pop_row < 0 || _pop_row >= m_grid_route->GetNumberRows()) return;
  if (e.GetId() == POPMENU_JUMP_PIN_ID) {
    PostUserCmd(this, CMD_JUMP_INTO_PIN, SRC_NONE, {Cell(_pop_row, ROUTE_GRID_COL_PIN)});
  } else if (e.GetId() == POPMENU_JUMP_SIGNAL_ID) {
    PostUserCmd(this, CMD_JUMP_INTO_IP, SRC_NONE,
                {Cell(_pop_row, ROUTE_GRID_COL_IP), Cell(_pop_row, ROUTE_GRID_COL_TO)});
  }
}

void RoutePanelEx::OnGridCellLDClick(wxGridEvent& e) {
  if (!PropertyDialog()) return;
  const int row = e.GetRow();
  if (row < 0 || row >= m_grid_route->GetNumberRows()) return;
  const std::string route = Cell(row, ROUTE_GRID_COL_TO);
  const std::string pin = _ds->get_fun_pin(route).value_or("");
  struct Prop {
    ChangeType kind;
    ppr::RouteCol prop;
    int col;
    std::string shown;
  };
  // The order in which changes are posted: direction, pull, strength, slew, schmitt, level.
  std::array<Prop, 6> props{{{CH_DIR, ppr::COL_DIR, 0, {}},
                             {CH_PULL, ppr::COL_DIR, 0, {}},
                             {CH_STRENGTH, ppr::COL_DIR, 0, {}},
                             {CH_SLEW, ppr::COL_DIR, 0, {}},
                             {CH_SCHMITT, ppr::COL_DIR, 0, {}},
                             {CH_LEVEL, ppr::COL_DIR, 0, {}}}};
  for (auto& p : props) {
    p.prop = *ppr::property_of_change(p.kind);
    p.col = kPropGridCol[p.prop];
    p.shown = Cell(row, p.col);
  }
  _property_dlg->UpdateUI(route, props[0].shown, props[1].shown, props[2].shown, props[3].shown, props[4].shown,
                          props[5].shown);
  // Beside each per-GPIO property, what the pin does when the route leaves it unset.
  const std::string gpio = _ds->get_fun_gpio(route).value_or("");
  const auto reset = [&gpio](const std::optional<ppr::Json>& table) {
    return ppr::gpio_reset_label(table ? &*table : nullptr, gpio);
  };
  _property_dlg->ShowResetValues(reset(_assist.pull), reset(_assist.drive_strength), reset(_assist.slew),
                                 reset(_assist.schmitt));
  _property_dlg->OpenAt(m_grid_route->ClientToScreen(e.GetPosition()));
  if (_property_dlg->ShowModal() != wxID_OK) return;
  const std::array<std::string, 6> results{_property_dlg->PropertyIO(),      _property_dlg->PropertyPull(),
                                           _property_dlg->PropertyDrive(),   _property_dlg->PropertySlew(),
                                           _property_dlg->PropertySchmitt(), _property_dlg->PropertyIOData()};
  for (std::size_t i = 0; i < props.size(); ++i) {
    if (results[i] == props[i].shown) continue;
    m_grid_route->SetCellValue(row, props[i].col, ui::U8(results[i]));
    // The old text is the stored one: a cell that the direction hides shows "" while the table keeps a
    // value, and undo must bring that value back.
    const std::string stored = _ds->get_property(route, ppr::kRouteColumnNames[props[i].prop]).value_or("");
    if (results[i] == stored) continue;  // the table already holds it: nothing to record
    PostUserCmd(this, CMD_CHANGE_ROUTE_PROP, SRC_ROUTE,
                {pin, route, static_cast<int>(props[i].kind), results[i], stored});
  }
}

// Returns false when there is nothing to export as well as when writing fails; the caller cannot
// tell these apart, and the reason for a failed write goes to the debug log.
bool RoutePanelEx::ExportRouteDts(const std::string& chip, const std::filesystem::path& path) {
  if (!_ds || m_grid_route->GetNumberRows() == 0) return false;
  const std::string text = _ds->get_dts_string(chip);
  if (text.empty()) return false;
  try {
    ppr::write_file_atomic(path, text, ppr::LineEnd::LF);
  } catch (const std::exception& ex) {
    SPDLOG_DEBUG("writing {} failed: {}", path.string(), ex.what());
    return false;
  }
  return true;
}

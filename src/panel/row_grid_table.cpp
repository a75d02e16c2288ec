/*
 * Backs a wxGrid with a flat, row-major store of cell texts and style indexes, and paints the text
 * cells with a renderer that remembers measured widths. A view fills a Rows snapshot on its own
 * and hands it to Replace, which swaps it in, drops stale cached attributes and tells the grid
 * only how the row count changed. While painting, the grid pulls texts through GetValue and looks
 * through GetAttr, which turns a cell's style index into a shared attribute. A look has to be
 * registered with AddStyle before cells can use its index.
 */
#include "panel/row_grid_table.h"

#include <algorithm>

#include "form/ui_util.h"

namespace ui {

namespace {
// Text() answers by reference, so its out-of-range result must be an object that outlives the
// call.
const std::string kEmpty;
}

void RowGridTable::Rows::Reserve(std::size_t rows) {
  texts_.reserve(rows * static_cast<std::size_t>(cols_));
  styles_.reserve(rows * static_cast<std::size_t>(cols_));
}

// The index is read before the vectors grow: with 11 columns and 22 stored texts it answers 2 and
// leaves 33 texts.
int RowGridTable::Rows::AppendRow() {
  const int row = RowCount();
  texts_.resize(texts_.size() + static_cast<std::size_t>(cols_));
  styles_.resize(styles_.size() + static_cast<std::size_t>(cols_), kDefaultStyle);
  return row;
}

// Cell (2, 3) of an 11-column snapshot sits at 2 * 11 + 3 = 25. The reference points into the
// storage, so don't hold it across AppendRow or Replace.
const std::string& RowGridTable::Rows::Text(int row, int col) const {
  return Contains(row, col) ? texts_[static_cast<std::size_t>(row) * cols_ + col] : kEmpty;
}

void RowGridTable::Rows::SetText(int row, int col, std::string text) {
  if (Contains(row, col)) texts_[static_cast<std::size_t>(row) * cols_ + col] = std::move(text);
}

RowGridTable::Style RowGridTable::Rows::StyleAt(int row, int col) const {
  return Contains(row, col) ? styles_[static_cast<std::size_t>(row) * cols_ + col] : kDefaultStyle;
}

// The index is stored unchecked, since a snapshot doesn't know the table's style list. It must
// come from AddStyle of the table that will show the snapshot, because GetAttr indexes the list
// with it.
void RowGridTable::Rows::SetStyle(int row, int col, Style style) {
  if (Contains(row, col)) styles_[static_cast<std::size_t>(row) * cols_ + col] = style;
}

// rows_ is declared before labels_ and so initialised first; the label count is read before the
// vector is moved away.
RowGridTable::RowGridTable(std::vector<wxString> col_labels)
    : rows_(static_cast<int>(col_labels.size())), labels_(std::move(col_labels)), styles_{nullptr} {}

RowGridTable::~RowGridTable() {
  for (wxGridCellAttr* a : styles_)
    if (a) a->DecRef();
}

// A Style has 8 bits and slot 0 is the null default, which leaves 255 looks to register; the first
// call answers 1.
RowGridTable::Style RowGridTable::AddStyle(const wxColour& background, const wxColour& text) {
  wxASSERT_MSG(styles_.size() < 256, wxASCII_STR("too many cell styles"));
  auto* attr = new wxGridCellAttr();
  if (background.IsOk()) attr->SetBackgroundColour(background);
  if (text.IsOk()) attr->SetTextColour(text);
  styles_.push_back(attr);
  return static_cast<Style>(styles_.size() - 1);
}

void RowGridTable::Replace(Rows rows) {
  wxASSERT(rows.ColCount() == rows_.ColCount());
  const int old_count = rows_.RowCount();
  std::swap(rows_, rows);  // `rows` holds the old snapshot now
  const int new_count = rows_.RowCount();
  wxGrid* grid = GetView();
  // Without a grid attached, swapping the data is all there is to do.
  if (!grid) return;
  // A cell whose style differs, or that exists in only one of the two snapshots, may have a stale entry.
  const int cols = rows_.ColCount();
  for (int r = 0; r < std::max(old_count, new_count); ++r)
    for (int c = 0; c < cols; ++c)
      if (r >= old_count || r >= new_count || rows.StyleAt(r, c) != rows_.StyleAt(r, c)) ForgetCachedAttr(r, c);
  grid->ClearSelection();
  // Only the difference in row count is announced; the rows themselves are read on demand.
  if (new_count < old_count) {
    // Going from 5 rows to 3 reports 2 rows deleted at position 3, whichever rows really went
    // away.
    wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, new_count, old_count - new_count);
    grid->ProcessTableMessage(msg);
  } else if (new_count > old_count) {
    wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, new_count - old_count);
    grid->ProcessTableMessage(msg);
  }
  // With an unchanged row count no message is sent, so this repaint is what brings the new texts
  // to the screen.
  grid->GetGridWindow()->Refresh();
}

// An index that was never registered falls back to the default look.
void RowGridTable::SetStyle(int row, int col, Style style) {
  if (!rows_.Contains(row, col)) return;
  rows_.SetStyle(row, col, style < styles_.size() ? style : kDefaultStyle);
  ForgetCachedAttr(row, col);
}

void RowGridTable::RefreshRow(int row) {
  wxGrid* grid = GetView();
  if (!grid || row < 0 || row >= rows_.RowCount()) return;
  grid->RefreshBlock(row, 0, row, rows_.ColCount() - 1);
}

wxString RowGridTable::GetValue(int row, int col) { return U8(rows_.Text(row, col)); }

void RowGridTable::SetValue(int row, int col, const wxString& value) { rows_.SetText(row, col, S8(value)); }

wxString RowGridTable::GetColLabelValue(int col) {
  return col >= 0 && col < static_cast<int>(labels_.size()) ? labels_[col] : wxString();
}

void RowGridTable::SetColLabelValue(int col, const wxString& label) {
  if (col >= 0 && col < static_cast<int>(labels_.size())) labels_[col] = label;
}

// The grid releases the attribute it gets, so each answer needs a reference of its own; without it
// the shared attribute would be destroyed while styles_ still points to it.
wxGridCellAttr* RowGridTable::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind) {
  wxGridCellAttr* attr = styles_[rows_.StyleAt(row, col)];
  if (attr) attr->IncRef();
  return attr;
}

void RowGridTable::ForgetCachedAttr(int row, int col) {
  if (wxGrid* grid = GetView()) grid->RefreshAttr(row, col);
}

namespace {
constexpr int kTextMargin = 2;  // pixels between the cell border and its text
}

void PlainTextRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
                             bool selected) {
  wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, selected);  // background
  const wxString text = grid.GetCellValue(row, col);
  if (text.empty()) return;
  SetTextColoursAndFont(grid, attr, dc, selected);
  int h = wxALIGN_LEFT, v = wxALIGN_TOP;
  attr.GetAlignment(&h, &v);
  if (h == wxALIGN_LEFT && v == wxALIGN_TOP && text.find(wxS('\n')) == wxString::npos) {
    // Must follow SetTextColoursAndFont, which puts the cell's font into the dc; the cached sizes
    // hold for that font alone.
    UseFont(dc.GetFont());
    // A text 40 pixels wide needs a column of at least 44, with a margin of 2 on both sides.
    const bool fits =
        TextWidth(dc, text) + 2 * kTextMargin <= rect.width && LineHeight(dc) + 2 * kTextMargin <= rect.height;
    if (fits) {
      dc.DrawText(text, rect.x + kTextMargin, rect.y + kTextMargin);
    } else {
      wxDCClipper clip(dc, rect);
      dc.DrawText(text, rect.x + kTextMargin, rect.y + kTextMargin);
    }
    return;
  }
  // Multi-line texts and other alignments are left to DrawLabel and are clipped every time.
  wxDCClipper clip(dc, rect);
  wxRect inner = rect;
  inner.Deflate(kTextMargin);
  dc.DrawLabel(text, inner, h | v);
}

// A font change empties the cache, as old widths would misjudge what fits.
void PlainTextRenderer::UseFont(const wxFont& font) {
  if (font_.IsOk() && font == font_) return;
  font_ = font;
  line_height_ = -1;
  widths_.clear();
}

wxCoord PlainTextRenderer::TextWidth(wxDC& dc, const wxString& text) {
  const auto found = widths_.find(text);
  if (found != widths_.end()) return found->second;
  const wxCoord width = dc.GetTextExtent(text).x;
  widths_.emplace(text, width);
  return width;
}

wxCoord PlainTextRenderer::LineHeight(wxDC& dc) {
  if (line_height_ < 0) line_height_ = dc.GetCharHeight();
  return line_height_;
}

wxSize PlainTextRenderer::GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) {
  dc.SetFont(attr.GetFont());
  const wxSize size = dc.GetMultiLineTextExtent(grid.GetCellValue(row, col));
  return wxSize(size.x + 2 * kTextMargin, size.y + 2 * kTextMargin);
}

// Tests the width only; the row height is not considered.
bool CellTextFits(const wxGrid& grid, int row, int col) {
  const wxString text = grid.GetCellValue(row, col);
  if (text.empty()) return true;
  int w = 0;
  int h = 0;
  const wxFont font = grid.GetCellFont(row, col);
  grid.GetGridWindow()->GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
  return w + 2 * kTextMargin <= grid.GetColSize(col);
}

// The grid takes ownership of the renderer and the editor.
void UsePlainTextRenderer(wxGrid& grid) {
  grid.RegisterDataType(wxGRID_VALUE_STRING, new PlainTextRenderer, new wxGridCellTextEditor);
  // The renderer clips to the cell; without overflow the grid also stops redrawing a text's left
  // neighbours for every empty cell it paints.
  grid.SetDefaultCellOverflow(false);
}

}  // namespace ui

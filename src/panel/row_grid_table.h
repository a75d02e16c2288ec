// A read-only wxGrid table over a snapshot of rows held by the view: one UTF-8 text and one style per
// cell. A refill builds a new snapshot (Rows) and hands it over whole; the grid then asks only for the
// cells it paints, so the cost of a refill is the data work plus painting the visible rows, not one
// toolkit call per cell. Cells can also be changed in place (texts, styles) without a refill.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/grid.h>

namespace ui {

class RowGridTable : public wxGridTableBase {
 public:
  // Index into the table's list of cell looks; 0 is the grid's default look.
  using Style = std::uint8_t;
  static constexpr Style kDefaultStyle = 0;

  // Row-major texts and styles of a fixed number of columns.
  class Rows {
   public:
    explicit Rows(int cols) : cols_(cols) {}
    void Reserve(std::size_t rows);
    // Appends an empty row with default styles and answers its index.
    int AppendRow();
    int RowCount() const { return cols_ ? static_cast<int>(texts_.size() / cols_) : 0; }
    int ColCount() const { return cols_; }
    bool Contains(int row, int col) const { return row >= 0 && col >= 0 && row < RowCount() && col < cols_; }
    // Out-of-range positions read as empty / default and are ignored when written.
    const std::string& Text(int row, int col) const;
    void SetText(int row, int col, std::string text);
    Style StyleAt(int row, int col) const;
    void SetStyle(int row, int col, Style style);

   private:
    int cols_;
    std::vector<std::string> texts_;
    std::vector<Style> styles_;
  };

  explicit RowGridTable(std::vector<wxString> col_labels);
  ~RowGridTable() override;
  RowGridTable(const RowGridTable&) = delete;
  RowGridTable& operator=(const RowGridTable&) = delete;

  // Registers a cell look; an invalid colour keeps the grid's default for that part.
  Style AddStyle(const wxColour& background, const wxColour& text = wxNullColour);

  // Replaces every row. The grid drops its selection, learns the new row count and repaints.
  // The snapshot must have the table's column count.
  void Replace(Rows rows);
  const Rows& GetRows() const { return rows_; }

  // In-place edits; call RefreshRow / the grid's Refresh afterwards to repaint.
  void SetText(int row, int col, std::string text) { rows_.SetText(row, col, std::move(text)); }
  void SetStyle(int row, int col, Style style);
  const std::string& Text(int row, int col) const { return rows_.Text(row, col); }
  Style StyleAt(int row, int col) const { return rows_.StyleAt(row, col); }
  // Repaints one row of the grid showing this table.
  void RefreshRow(int row);

  int GetNumberRows() override { return rows_.RowCount(); }
  int GetNumberCols() override { return rows_.ColCount(); }
  wxString GetValue(int row, int col) override;
  void SetValue(int row, int col, const wxString& value) override;
  bool IsEmptyCell(int row, int col) override { return Text(row, col).empty(); }
  wxString GetColLabelValue(int col) override;
  void SetColLabelValue(int col, const wxString& label) override;
  bool CanHaveAttributes() override { return true; }
  wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

 private:
  // The grid keeps the attribute of a recently painted cell and does not ask the table again for it. Which
  // cell that is cannot be known here (it skips cells without an attribute, for one), so the entry of
  // every cell whose style changes is dropped.
  void ForgetCachedAttr(int row, int col);

  Rows rows_;
  std::vector<wxString> labels_;
  std::vector<wxGridCellAttr*> styles_;  // index = Style; [0] is null (the grid's default)
};

// Draws a cell's text once at the attribute's alignment, never past the cell. The toolkit's string
// renderer measures each text up to three times (overflow, line split, alignment), which is most of the
// cost of painting a grid full of short texts. This one measures a left/top-aligned text once per font
// (the widths are kept) and sets a clip region only for a text that does not fit: a clip per cell costs
// about as much again as drawing the text. Texts never overflow into empty neighbour cells.
class PlainTextRenderer : public wxGridCellRenderer {
 public:
  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col, bool selected) override;
  wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
  wxGridCellRenderer* Clone() const override { return new PlainTextRenderer; }

 private:
  // Width of `text` in the dc's current font; heights of the font's lines.
  wxCoord TextWidth(wxDC& dc, const wxString& text);
  wxCoord LineHeight(wxDC& dc);
  void UseFont(const wxFont& font);

  wxFont font_;
  wxCoord line_height_ = -1;
  std::unordered_map<wxString, wxCoord, wxStringHash, wxStringEqual> widths_;
};

// Makes the grid draw its text cells with PlainTextRenderer and turns text overflow off. The grid picks
// a cell's renderer by the table's type name ("string"), not from its default attribute, so the type's
// entry is replaced.
void UsePlainTextRenderer(wxGrid& grid);

// Whether a cell's text shows whole in its column as PlainTextRenderer draws it (single line).
bool CellTextFits(const wxGrid& grid, int row, int col);

}  // namespace ui

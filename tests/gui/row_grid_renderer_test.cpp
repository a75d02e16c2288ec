// The grid text renderer draws nothing outside its cell, whether the text fits (drawn without a clip
// region) or not, and whatever font it drew with before (it keeps text widths per font).
#include <memory>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/rawbmp.h>

#include "gui_test_util.h"
#include "panel/row_grid_table.h"

namespace {

const wxColour kPaper(0, 255, 0);  // no background or text colour of the grid

struct Counts {
  int outside_changed = 0;  // pixels outside the cell that are no longer paper
  int inside_ink = 0;       // pixels inside the cell that are neither paper nor the cell background
};

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, wxS("renderer"));
    grid_ = new wxGrid(frame_, wxID_ANY);
    auto* table = new ui::RowGridTable({wxS("A")});
    grid_->SetTable(table, true);
    ui::RowGridTable::Rows rows(1);
    rows.AppendRow();
    table->Replace(std::move(rows));
    table_ = table;
    ui::UsePlainTextRenderer(*grid_);
    renderer_ = grid_->GetDefaultRendererForType(wxGRID_VALUE_STRING);
  }
  void TearDown() override {
    renderer_->DecRef();
    frame_->Destroy();
    FlushEvents();
  }

  // Draws cell (0,0) holding `text` into `cell` of a paper-filled bitmap with `font`, then counts.
  Counts Draw(const char* text, const wxRect& cell, const wxFont& font) {
    table_->SetText(0, 0, text);
    auto* attr = new wxGridCellAttr(*wxBLACK, *wxWHITE, font, wxALIGN_LEFT, wxALIGN_TOP);
    wxBitmap bmp(200, 80, 24);
    {
      wxMemoryDC dc(bmp);
      dc.SetBackground(wxBrush(kPaper));
      dc.Clear();
      renderer_->Draw(*grid_, *attr, dc, cell, 0, 0, false);
    }
    attr->DecRef();
    Counts c;
    wxNativePixelData data(bmp);
    wxNativePixelData::Iterator p(data);
    for (int y = 0; y < bmp.GetHeight(); ++y) {
      wxNativePixelData::Iterator row = p;
      for (int x = 0; x < bmp.GetWidth(); ++x, ++p) {
        const wxColour px(p.Red(), p.Green(), p.Blue());
        if (!cell.Contains(x, y)) {
          if (px != kPaper) ++c.outside_changed;
        } else if (px != kPaper && px != *wxWHITE) {
          ++c.inside_ink;
        }
      }
      p = row;
      p.OffsetY(data, 1);
    }
    return c;
  }

  wxFrame* frame_ = nullptr;
  wxGrid* grid_ = nullptr;
  ui::RowGridTable* table_ = nullptr;
  wxGridCellRenderer* renderer_ = nullptr;
};

TEST_F(RendererTest, TextNeverLeavesItsCell) {
  const wxFont small(wxFontInfo(8));
  const wxFont big(wxFontInfo(28));
  struct Case {
    const char* what;
    const char* text;
    wxRect cell;
    const wxFont* font;
  };
  const Case cases[] = {
      {"fits", "UART0", wxRect(20, 20, 100, 30), &small},
      {"too wide", "WWWWWWWWWWWWWWWWWWWW", wxRect(20, 20, 60, 30), &small},
      {"too low", "UART0", wxRect(20, 20, 100, 8), &small},
      // The same text and cell as the first case after the font has grown: the kept width is of the
      // small font and must not be used.
      {"fits small, not big", "UART0", wxRect(20, 20, 100, 30), &big},
      {"back to small", "UART0", wxRect(20, 20, 100, 30), &small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Counts counts = Draw(c.text, c.cell, *c.font);
    EXPECT_EQ(counts.outside_changed, 0);
    EXPECT_GT(counts.inside_ink, 0);
  }
}

}  // namespace

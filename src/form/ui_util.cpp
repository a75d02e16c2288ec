#include "form/ui_util.h"

#include <spdlog/spdlog.h>
#include <wx/artprov.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

namespace ui {

wxBitmap LoadIcon(const std::filesystem::path& icon_dir, const std::string& name, int size) {
  static const bool handlers = [] {
    wxInitAllImageHandlers();
    return true;
  }();
  (void)handlers;
  const std::filesystem::path path = icon_dir / name;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    wxImage img;
    if (img.LoadFile(wxString::FromUTF8(path.string()))) {
      if (img.GetWidth() != size || img.GetHeight() != size) img.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
      return wxBitmap(img);
    }
  }
  SPDLOG_DEBUG("icon {} missing or unreadable, using a stock bitmap", path.string());
  return wxArtProvider::GetBitmap(wxASCII_STR(wxART_MISSING_IMAGE), wxASCII_STR(wxART_TOOLBAR), wxSize(size, size));
}

void FitToContents(wxTopLevelWindow& window) {
  if (wxSizer* sizer = window.GetSizer()) sizer->SetSizeHints(&window);
}

int ColumnLabelWidth(const wxGrid& grid, int col) {
  // The label renderer keeps a few pixels free on each side of the text and draws a border.
  constexpr int kLabelPadding = 12;
  int w = 0;
  int h = 0;
  const wxFont font = grid.GetLabelFont();
  grid.GetGridColLabelWindow()->GetTextExtent(grid.GetColLabelValue(col), &w, &h, nullptr, nullptr, &font);
  return w + kLabelPadding;
}

void FitColumnsToLabels(wxGrid& grid) {
  for (int c = 0; c < grid.GetNumberCols(); ++c) {
    const int needed = ColumnLabelWidth(grid, c);
    if (grid.GetColSize(c) < needed) grid.SetColSize(c, needed);
  }
}

}  // namespace ui

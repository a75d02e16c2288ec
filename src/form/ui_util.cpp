#include "form/ui_util.h"

#include <algorithm>

#include <spdlog/spdlog.h>
#include <wx/artprov.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "ppr/store/file_util.h"

namespace ui {

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
  try {
    ppr::read_file(path, ppr::kMaxChipFileSize, bytes);
    return true;
  } catch (const ppr::FileError& e) {
    SPDLOG_DEBUG("{}", e.what());
    return false;
  }
}

wxBitmap LoadIcon(const std::filesystem::path& icon_dir, const std::string& name, int size) {
  static const bool handlers = [] {
    wxInitAllImageHandlers();
    return true;
  }();
  (void)handlers;
  const std::filesystem::path path = icon_dir / name;
  // Read whole first: finding the image type probes every handler, a dozen seeks and reads on a file.
  std::string bytes;
  if (ReadWholeFile(path, bytes)) {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage img;
    if (img.LoadFile(in)) {
      if (img.GetWidth() != size || img.GetHeight() != size) img.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
      return wxBitmap(img);
    }
  }
  SPDLOG_DEBUG("icon {} missing or unreadable, using a stock bitmap", path.string());
  return wxArtProvider::GetBitmap(wxASCII_STR(wxART_MISSING_IMAGE), wxASCII_STR(wxART_TOOLBAR), wxSize(size, size));
}

wxString MessageCaption(std::string_view language) {
  static const Tr kCaption{"Message", "消息"};
  return Pick(kCaption, language);
}

int ShowMessage(wxWindow* parent, const wxString& text, long style, std::string_view language) {
  static const Tr kOk{"OK", "确定"};
  static const Tr kCancel{"Cancel", "取消"};
  static const Tr kYes{"Yes", "是"};
  static const Tr kNo{"No", "否"};
  wxMessageDialog box(parent, text, MessageCaption(language), style);
  if (style & wxYES_NO) {
    if (style & wxCANCEL)
      box.SetYesNoCancelLabels(Pick(kYes, language), Pick(kNo, language), Pick(kCancel, language));
    else
      box.SetYesNoLabels(Pick(kYes, language), Pick(kNo, language));
  } else if (style & wxCANCEL) {
    box.SetOKCancelLabels(Pick(kOk, language), Pick(kCancel, language));
  } else {
    box.SetOKLabel(Pick(kOk, language));
  }
  switch (box.ShowModal()) {
    case wxID_OK:
      return wxOK;
    case wxID_YES:
      return wxYES;
    case wxID_NO:
      return wxNO;
    default:
      return wxCANCEL;
  }
}

void FitToContents(wxTopLevelWindow& window) {
  if (wxSizer* sizer = window.GetSizer()) sizer->SetSizeHints(&window);
}

namespace {

// The label renderer keeps a few pixels free on each side of the text and draws a border.
constexpr int kLabelPadding = 12;

// A drawing context of the grid's label window with the label font: labels are measured as the grid
// draws them (and as its own label sizing measures them). The context's fonts are the ones the window's
// first paint uses anyway; measuring through the label window itself made its own copy of the label
// font for the window's text layout, before the window could be shown (about 3 M instructions at start).
class LabelMeasure {
 public:
  explicit LabelMeasure(const wxGrid& grid) : grid_(grid), dc_(grid.GetGridColLabelWindow()) {
    dc_.SetFont(grid.GetLabelFont());
  }
  int Width(int col) { return dc_.GetTextExtent(grid_.GetColLabelValue(col)).x + kLabelPadding; }

 private:
  const wxGrid& grid_;
  wxClientDC dc_;
};

}  // namespace

int ColumnLabelWidth(const wxGrid& grid, int col) { return LabelMeasure(grid).Width(col); }

void FitColumnsToLabels(wxGrid& grid, int first, int end) {
  if (end < 0 || end > grid.GetNumberCols()) end = grid.GetNumberCols();
  first = std::max(first, 0);
  if (first >= end) return;
  LabelMeasure measure(grid);
  for (int c = first; c < end; ++c) {
    const int needed = measure.Width(c);
    if (grid.GetColSize(c) < needed) grid.SetColSize(c, needed);
  }
}

}  // namespace ui

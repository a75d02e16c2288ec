#include "form/ui_util.h"

#include <spdlog/spdlog.h>
#include <wx/artprov.h>
#include <wx/image.h>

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

}  // namespace ui

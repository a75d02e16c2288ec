#include "form/ui_util.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include <spdlog/spdlog.h>
#include <wx/artprov.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "ppr/store/file_util.h"

namespace ui {

namespace {

// The image handlers, registered once on the main thread before any image is decoded.
void EnsureImageHandlers() {
  static const bool handlers = [] {
    wxInitAllImageHandlers();
    return true;
  }();
  (void)handlers;
}

std::string LowerExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Reads a whole file and decodes it: the one image LoadIcon shows, or, for `bundle`, every image in the
// order the toolkit's icon bundle reads them (each from the start of the file). Writes nothing to the
// program's log, whose set-up the main thread may be changing meanwhile, and keeps the toolkit's decoders
// quiet: from a worker their complaints would pop up as an error box at some later moment, and a damaged
// icon is no news for a box; the loads log a file they could not use when they take the result.
IconPreload::Decoded Decode(const std::filesystem::path& path, bool bundle) {
  IconPreload::Decoded out;
  std::string bytes;
  try {
    // Read whole first (the core's reader, with its size limit): finding the image type probes every
    // handler, which is cheap in memory and a seek and a read each on an open file.
    ppr::read_file(path, ppr::kMaxChipFileSize, bytes);
  } catch (const ppr::FileError& e) {
    out.read_error = e.what();
    return out;
  }
  wxLogNull quiet;  // this thread's toolkit messages
  wxMemoryInputStream in(bytes.data(), bytes.size());
  if (!bundle) {
    wxImage img;
    if (img.LoadFile(in)) out.images.push_back(img);
    return out;
  }
  wxImageHandler* handler = wxImage::FindHandler(wxBITMAP_TYPE_ICO);
  const int count = handler ? handler->GetImageCount(in) : 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) in.SeekI(0);
    wxImage img;
    if (img.LoadFile(in, wxBITMAP_TYPE_ICO, i)) out.images.push_back(img);
  }
  return out;
}

// The preloads alive, newest last; the loads look there before decoding a file themselves.
std::vector<IconPreload*>& Preloads() {
  static std::vector<IconPreload*> preloads;
  return preloads;
}

// The newest preload's decoding of the file (it read the file last), if one holds it.
std::optional<IconPreload::Decoded> TakePreloaded(const std::filesystem::path& path, bool bundle) {
  std::vector<IconPreload*>& preloads = Preloads();
  for (auto it = preloads.rbegin(); it != preloads.rend(); ++it)
    if (std::optional<IconPreload::Decoded> d = (*it)->Take(path, bundle)) return d;
  return std::nullopt;
}

IconPreload::Decoded DecodeNowOrTake(const std::filesystem::path& path, bool bundle) {
  if (std::optional<IconPreload::Decoded> d = TakePreloaded(path, bundle)) return std::move(*d);
  return Decode(path, bundle);
}

}  // namespace

struct IconPreload::File {
  std::filesystem::path path;
  bool bundle = false;
  std::promise<Decoded> promise;
  std::future<Decoded> result;
  bool taken = false;
};

IconPreload::IconPreload(const std::filesystem::path& icon_dir, const std::vector<std::string>& names) {
  EnsureImageHandlers();
  for (const std::string& name : names) {
    auto f = std::make_unique<File>();
    f->path = icon_dir / name;
    f->bundle = LowerExtension(f->path) == ".ico";
    f->result = f->promise.get_future();
    files_.push_back(std::move(f));
  }
  Preloads().push_back(this);
  if (files_.empty()) return;
  std::vector<File*> work;
  for (const auto& f : files_) work.push_back(f.get());
  try {
    worker_ = std::thread([work] {
      for (File* f : work) {
        try {
          f->promise.set_value(Decode(f->path, f->bundle));
        } catch (...) {
          f->promise.set_exception(std::current_exception());  // raised again where the file is taken
        }
      }
    });
  } catch (const std::system_error& e) {
    // No thread to be had: nothing is preloaded, the loads decode their files themselves.
    SPDLOG_DEBUG("icons not preloaded: {}", e.what());
    files_.clear();
  }
}

IconPreload::~IconPreload() {
  if (worker_.joinable()) worker_.join();
  std::vector<IconPreload*>& preloads = Preloads();
  preloads.erase(std::remove(preloads.begin(), preloads.end(), this), preloads.end());
}

std::optional<IconPreload::Decoded> IconPreload::Take(const std::filesystem::path& path, bool bundle) {
  for (const auto& f : files_) {
    if (f->taken || f->bundle != bundle || f->path != path) continue;
    f->taken = true;
    return f->result.get();
  }
  return std::nullopt;
}

wxBitmap LoadIcon(const std::filesystem::path& icon_dir, const std::string& name, int size) {
  EnsureImageHandlers();
  const std::filesystem::path path = icon_dir / name;
  IconPreload::Decoded d = DecodeNowOrTake(path, false);
  if (d.read_error) SPDLOG_DEBUG("{}", *d.read_error);
  if (!d.images.empty()) {
    wxImage& img = d.images.front();
    if (img.GetWidth() != size || img.GetHeight() != size) img.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(img);
  }
  SPDLOG_DEBUG("icon {} missing or unreadable, using a stock bitmap", path.string());
  return wxArtProvider::GetBitmap(wxASCII_STR(wxART_MISSING_IMAGE), wxASCII_STR(wxART_TOOLBAR), wxSize(size, size));
}

wxIconBundle LoadIconBundle(const std::filesystem::path& path) {
  EnsureImageHandlers();
  const IconPreload::Decoded d = DecodeNowOrTake(path, true);
  if (d.read_error) SPDLOG_DEBUG("{}", *d.read_error);
  wxIconBundle icons;
  for (const wxImage& img : d.images) {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(img));
    icons.AddIcon(icon);
  }
  return icons;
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
  // ShowModal answers with window ids, while callers expect the wxMessageBox codes, so each id is
  // translated.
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
  // SetSizeHints both resizes the window and sets its minimum size; a window without a sizer is
  // left as it is.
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

// The boundary between UTF-8 std::string (core) and wxString (UI), language tables and icon loading.
#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/string.h>

class wxGrid;
class wxWindow;
class wxTopLevelWindow;

namespace ui {

inline wxString U8(std::string_view s) { return wxString::FromUTF8(s.data(), s.size()); }
inline std::string S8(const wxString& s) { return s.utf8_string(); }

// One display string in both languages; index 0 English, index 1 Chinese (UTF-8 literals).
struct Tr {
  const char* eng;
  const char* cn;
};

// Chinese only when the language setting is exactly "cn".
inline bool IsChinese(std::string_view language) { return language == "cn"; }
inline wxString Pick(const Tr& t, std::string_view language) { return U8(IsChinese(language) ? t.cn : t.eng); }

// A message box whose caption and buttons read in the program's language; the toolkit's own labels follow
// the system's locale, which need not be the language the window shows. `style` and the answer are those
// of wxMessageBox (wxOK, wxYES_NO, wxCANCEL, icons; answers wxOK, wxYES, wxNO, wxCANCEL). Escape and the
// close box answer wxCANCEL where there is a Cancel button, otherwise wxNO (Yes/No) or wxOK.
int ShowMessage(wxWindow* parent, const wxString& text, long style, std::string_view language);
// The caption of the program's message boxes.
wxString MessageCaption(std::string_view language);

// Loads a PNG (or ICO) from the icon directory. A missing, unreadable or damaged file is logged (the
// program's log, not a toolkit error box) and replaced by a stock bitmap of the toolkit of the given size,
// so the control still shows something.
wxBitmap LoadIcon(const std::filesystem::path& icon_dir, const std::string& name, int size = 32);

// Every size an icon file (.ico) holds, as a window's icons; empty when the file cannot be read or holds
// no image (logged).
wxIconBundle LoadIconBundle(const std::filesystem::path& path);

// Icon files decoded ahead on a worker thread while the window that shows them is being made: making a
// frame keeps the toolkit busy for a while and needs none of them. While one is
// alive, LoadIcon and LoadIconBundle take the images it decoded for their file (waiting for the worker
// if it has not got that far) instead of decoding the file themselves. Each file is taken once; a later
// load reads the file again. What is taken is what decoding on the spot gives: the bytes read by the
// same reader, the same decoder, a .ico file read as LoadIconBundle reads it and any other as LoadIcon
// does; a file that cannot be read or decoded is reported when it is taken. Made, used and destroyed on
// the main thread only.
class IconPreload {
 public:
  // Starts decoding the files `names` of `icon_dir`, in that order.
  IconPreload(const std::filesystem::path& icon_dir, const std::vector<std::string>& names);
  // Waits for the worker; images not taken are dropped.
  ~IconPreload();
  IconPreload(const IconPreload&) = delete;
  IconPreload& operator=(const IconPreload&) = delete;

  struct Decoded {
    std::optional<std::string> read_error;  // the reader's message when the file could not be read
    std::vector<wxImage> images;            // empty when nothing could be decoded
  };
  // The decoded file, once, when it is among this preload's files and was decoded the way `bundle` asks
  // (every image of an icon file, or the one image LoadIcon reads); absent otherwise.
  std::optional<Decoded> Take(const std::filesystem::path& path, bool bundle);

 private:
  struct File;
  std::vector<std::unique_ptr<File>> files_;
  std::thread worker_;
};

// Sizes a dialog to what its sizer needs with the fonts and texts it has now; the minimum size recorded
// on the sizer (the designed size) stays the least size. Call again after the texts change. The toolkit
// repeats the fitting once the window is first shown, when the window manager's frame is known.
void FitToContents(wxTopLevelWindow& window);

// Widens every column in [first, end) whose label, in the grid's label font, would not fit it (end -1:
// up to the last column). Columns never shrink, so the designed widths (set before) stay the minimum.
// Call after the labels change, for the columns whose labels changed.
void FitColumnsToLabels(wxGrid& grid, int first = 0, int end = -1);
// The width a column needs to show its whole label.
int ColumnLabelWidth(const wxGrid& grid, int col);

}  // namespace ui

// Lets spdlog/fmt format wxString as UTF-8.
template <>
struct fmt::formatter<wxString> : fmt::formatter<std::string_view> {
  template <typename Ctx>
  auto format(const wxString& s, Ctx& ctx) const {
    const wxScopedCharBuffer b = s.utf8_str();
    return fmt::formatter<std::string_view>::format(std::string_view(b.data(), b.length()), ctx);
  }
};

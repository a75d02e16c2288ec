// The boundary between UTF-8 std::string (core) and wxString (UI), language tables and icon loading.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <wx/bitmap.h>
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

// The whole content of a file (the core's reader, with its size limit); false when it cannot be read.
// The toolkit's image readers probe the stream they are given many times over, which is cheap in memory
// and a seek and a read each on an open file.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// Loads a PNG (or ICO) from the icon directory. A missing or unreadable file is logged and replaced by
// a stock bitmap of the toolkit of the given size, so the control still shows something.
wxBitmap LoadIcon(const std::filesystem::path& icon_dir, const std::string& name, int size = 32);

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

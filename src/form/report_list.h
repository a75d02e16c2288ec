// A report list whose rows are not stored in the control: it asks for the texts and the icon of the rows
// it paints, so filling it with thousands of rows costs nothing but setting their number.
#pragma once

#include <functional>

#include <wx/listctrl.h>

namespace ui {

class ReportList : public wxListCtrl {
 public:
  // The text of (row, column); the icon of a row's first column (-1: none).
  using TextOf = std::function<wxString(long row, long column)>;
  using ImageOf = std::function<int(long row)>;

  ReportList(wxWindow* parent, long style)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxLC_REPORT | wxLC_VIRTUAL) {}

  void SetRowSource(TextOf text, ImageOf image) {
    text_ = std::move(text);
    image_ = std::move(image);
  }

 protected:
  wxString OnGetItemText(long row, long column) const override { return text_ ? text_(row, column) : wxString(); }
  int OnGetItemImage(long row) const override { return image_ ? image_(row) : -1; }
  int OnGetItemColumnImage(long row, long column) const override { return column == 0 ? OnGetItemImage(row) : -1; }

 private:
  TextOf text_;
  ImageOf image_;
};

}  // namespace ui

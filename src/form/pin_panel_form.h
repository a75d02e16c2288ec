// Layout of the pin view: filter buttons, search box and the pin grid. No behaviour.
#pragma once

#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/statline.h>
#include <wx/tglbtn.h>

class PinPanel : public wxPanel {
 public:
  // Grid columns: pin name, GPIO name, then one column per function value 0..13.
  static constexpr int kFirstFunctionCol = 2;
  static constexpr int kFunctionCols = 14;
  static constexpr int kCols = kFirstFunctionCol + kFunctionCols;

  explicit PinPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxSize(800, 400), long style = wxTAB_TRAVERSAL);

 protected:
  // Column sizes, labels, alignment and selection mode of the grid. wxGrid::SetTable resets the
  // selection mode and sizes, so a view that attaches a table of its own calls this again afterwards.
  void LayoutPinGrid();

  wxBoxSizer* m_sizer_top;
  wxBitmapToggleButton* m_btn_filter_route;
  wxBitmapToggleButton* m_btn_filter_collision;
  wxStaticLine* m_staticline_one;
  wxSearchCtrl* m_text_filter;
  wxGrid* m_grid_pins;
};

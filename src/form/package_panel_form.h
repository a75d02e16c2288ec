// Layout of the package view: a row of buttons, the drawing area and the legend below it. No behaviour.
#pragma once

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/wrapsizer.h>

class PackagePanel : public wxPanel {
 public:
  explicit PackagePanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxSize(800, 400), long style = wxTAB_TRAVERSAL);

 protected:
  wxToggleButton* m_btn_by_domain;  // colour routed balls by their IO power domain
  wxButton* m_btn_fit;
  wxButton* m_btn_export;
  wxStaticText* m_text_title;  // project and chip
  wxWindow* m_canvas;          // the balls, painted by the view
  wxPanel* m_panel_legend;
  wxWrapSizer* m_sizer_legend;  // one swatch and text per entry
};

/*
 * Stacks a button bar, a canvas and a legend panel in one vertical sizer. The constructor binds no
 * events and leaves the texts and the legend empty, so a user of the form supplies both.
 */
#include "form/package_panel_form.h"

PackagePanel::PackagePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style) {
  auto* main = new wxBoxSizer(wxVERTICAL);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  m_btn_by_domain = new wxToggleButton(this, wxID_ANY, wxString());
  top->Add(m_btn_by_domain, 0, wxALL, 5);
  m_btn_fit = new wxButton(this, wxID_ANY, wxString());
  top->Add(m_btn_fit, 0, wxALL, 5);
  m_btn_export = new wxButton(this, wxID_ANY, wxString());
  top->Add(m_btn_export, 0, wxALL, 5);
  m_text_title = new wxStaticText(this, wxID_ANY, wxString());
  top->Add(m_text_title, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  main->Add(top, 0, wxEXPAND, 0);

  // Painted whole by the view: no background erase, and a resize repaints everything (the picture is
  // fitted to the size).
  m_canvas = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS);
  m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Only the canvas has a weight in this sizer, so it takes the height that the bar and the legend
  // leave.
  main->Add(m_canvas, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);

  m_panel_legend = new wxPanel(this, wxID_ANY);
  // Entries that do not fit the width wrap onto a further row. They need m_panel_legend as parent,
  // since its sizer lays them out.
  m_sizer_legend = new wxWrapSizer(wxHORIZONTAL);
  m_panel_legend->SetSizer(m_sizer_legend);
  main->Add(m_panel_legend, 0, wxEXPAND | wxALL, 5);

  SetSizer(main);
  Layout();
}

#include "form/pin_panel_form.h"

PinPanel::PinPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style) {
  auto* main = new wxBoxSizer(wxVERTICAL);

  m_sizer_top = new wxBoxSizer(wxHORIZONTAL);
  // Picture buttons without their pictures: the view loads them from its icon folder.
  m_btn_filter_route = new wxBitmapToggleButton(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(32, 32));
  m_sizer_top->Add(m_btn_filter_route, 0, wxALL, 5);
  m_btn_filter_collision = new wxBitmapToggleButton(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(32, 32));
  m_sizer_top->Add(m_btn_filter_collision, 0, wxALL, 5);
  m_staticline_one = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
  m_sizer_top->Add(m_staticline_one, 0, wxEXPAND | wxALL, 5);
  // GTK's native search entry asks for about 40 pixels, too narrow to read a pin name; give it room.
  m_text_filter = new wxSearchCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(200, -1), 0);
  m_text_filter->ShowSearchButton(true);
  m_text_filter->ShowCancelButton(false);
  m_text_filter->SetDescriptiveText(wxString());
  m_sizer_top->Add(m_text_filter, 0, wxEXPAND | wxALL, 5);
  main->Add(m_sizer_top, 1, wxEXPAND, 0);

  // The grid sits in the view itself: a panel of its own around it, filled edge to edge, drew nothing and
  // was one more window to make and show.
  m_grid_pins = new wxGrid(this, wxID_ANY);
  {
    // One size computation for all the columns, not one per column.
    wxGridUpdateLocker batch(m_grid_pins);
    m_grid_pins->CreateGrid(0, kCols, wxGrid::wxGridSelectRows);
    LayoutPinGrid();
  }
  main->Add(m_grid_pins, 19, wxEXPAND, 0);

  SetSizer(main);
  Layout();
}

// Each setting is absolute, so a repeated call gives the same layout, but the grid must already
// have its kCols columns.
void PinPanel::LayoutPinGrid() {
  wxGrid* g = m_grid_pins;
  g->EnableEditing(false);
  g->EnableGridLines(true);
  g->EnableDragGridSize(false);
  g->SetMargins(0, 0);
  g->SetColSize(0, 50);
  g->SetColSize(1, 80);
  // Labels count from zero, not from the column index: column 2 reads 0 and column 15 reads 13.
  for (int c = kFirstFunctionCol; c < kCols; ++c) {
    g->SetColSize(c, 100);
    g->SetColLabelValue(c, wxString::Format(wxASCII_STR("%d"), c - kFirstFunctionCol));
  }
  g->SetColLabelValue(0, wxASCII_STR("Pin"));
  g->SetColLabelValue(1, wxASCII_STR("GPIO"));
  g->EnableDragColMove(false);
  g->EnableDragColSize(true);
  g->EnableDragRowSize(true);
  g->SetColLabelSize(30);
  g->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  g->HideRowLabels();
  g->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_TOP);
  g->SetSelectionMode(wxGrid::wxGridSelectRows);
}

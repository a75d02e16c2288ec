/*
 * Stacks the print buttons, the domain grid and the text box in one vertical sizer. Their
 * proportions 1, 8 and 6 split the height into 15 parts, of which the grid gets 8, as far as the
 * minimum sizes allow. No event is bound and no column label is set here.
 */
#include "form/power_panel_form.h"

#include "form/ui_util.h"

PowerPanel::PowerPanel(wxWindow* parent, const std::filesystem::path& icon_dir, wxWindowID id) : wxPanel(parent, id) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  // One load serves both buttons, so they look the same as built here.
  const wxBitmap bmp = ui::LoadIcon(icon_dir, "pmuio_out.png");
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_button_print_gpio_tree = new wxBitmapButton(this, wxID_ANY, bmp);
  m_button_print_ip_tree = new wxBitmapButton(this, wxID_ANY, bmp);
  buttons->Add(m_button_print_gpio_tree, 0, wxALL, 5);
  buttons->Add(m_button_print_ip_tree, 0, wxALL, 5);
  top->Add(buttons, 1, wxEXPAND | wxALL, 5);

  m_grid_power = new wxGrid(this, wxID_ANY);
  m_grid_power->CreateGrid(0, 5);
  m_grid_power->EnableEditing(true);
  m_grid_power->EnableGridLines(true);
  m_grid_power->SetColLabelSize(30);
  m_grid_power->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  m_grid_power->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_TOP);
  m_grid_power->EnableDragColSize(true);
  m_grid_power->EnableDragColMove(false);
  m_grid_power->EnableDragRowSize(true);
  m_grid_power->SetRowLabelSize(0);
  m_grid_power->SetSelectionMode(wxGrid::wxGridSelectRows);
  // One width per column: the array, the loop bound and the count given to CreateGrid must change
  // together.
  const int widths[5] = {80, 80, 100, 150, 80};
  for (int c = 0; c < 5; ++c) m_grid_power->SetColSize(c, widths[c]);
  top->Add(m_grid_power, 8, wxEXPAND | wxALL, 5);

  m_text_out = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
  top->Add(m_text_out, 6, wxEXPAND | wxALL, 5);

  SetSizer(top);
}

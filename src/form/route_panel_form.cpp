#include "form/route_panel_form.h"

#include <wx/sizer.h>

RoutePanel::RoutePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  m_text_filter_route = new wxSearchCtrl(this, wxID_ANY);
  m_text_filter_route->ShowSearchButton(true);
  m_text_filter_route->ShowCancelButton(false);
  top->Add(m_text_filter_route, 0, wxALL | wxEXPAND, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto make_button = [this, buttons]() {
    auto* b = new wxBitmapButton(this, wxID_ANY, wxNullBitmap);
    buttons->Add(b, 0, wxALL, 5);
    return b;
  };
  m_button_clear = make_button();
  m_button_del = make_button();
  m_button_go_first = make_button();
  m_button_go_last = make_button();
  m_button_move_up = make_button();
  m_button_move_down = make_button();

  // The collision count, in a large font (UseCollisionFont). It starts empty and hidden, and the view shows
  // it with the first count: until then it would only be measured, and a font of a new size is a font
  // look-up of its own before the window can be shown. The row's height is the buttons' either way, and
  // the label only takes the room after them. It resizes with the row's layout, not on its own.
  m_static_collision = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                        wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  m_static_collision->Hide();
  buttons->Add(m_static_collision, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  top->Add(buttons, 1, wxEXPAND, 0);

  m_grid_route = new wxGrid(this, wxID_ANY);
  m_grid_route->BeginBatch();  // the settings below, one size computation at the end
  m_grid_route->CreateGrid(0, 11, wxGrid::wxGridSelectRows);
  m_grid_route->EnableEditing(false);
  m_grid_route->EnableGridLines(true);
  m_grid_route->EnableDragColMove(false);
  m_grid_route->EnableDragColSize(true);
  m_grid_route->EnableDragRowSize(true);
  m_grid_route->SetColLabelSize(30);
  m_grid_route->SetColLabelAlignment(wxALIGN_CENTER, wxALIGN_CENTER);
  m_grid_route->SetRowLabelSize(0);
  m_grid_route->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_TOP);
  m_grid_route->EndBatch();
  top->Add(m_grid_route, 18, wxALL | wxEXPAND, 5);

  SetSizer(top);
  Layout();
}

void RoutePanel::UseCollisionFont() {
  if (m_collision_font_set) return;
  m_collision_font_set = true;
  m_static_collision->SetFont(wxFont(18, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
}

// Layout of the function view: filter box, button row with the collision label, the route grid.
#pragma once

#include <wx/bmpbuttn.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>

class RoutePanel : public wxPanel {
 public:
  explicit RoutePanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxSize(900, 500), long style = wxTAB_TRAVERSAL);

  // Gives the collision label its large font, once; called before the label is first measured or shown.
  // Setting it while the label is empty and hidden would restyle the label before the window can be
  // shown, for nothing the first frame shows.
  void UseCollisionFont();

  // Controls are public: the main window reads the grid's row count and tests drive them directly.
  wxSearchCtrl* m_text_filter_route;
  wxBitmapButton* m_button_clear;
  wxBitmapButton* m_button_del;
  wxBitmapButton* m_button_go_first;
  wxBitmapButton* m_button_go_last;
  wxBitmapButton* m_button_move_up;
  wxBitmapButton* m_button_move_down;
  wxStaticText* m_static_collision;
  wxGrid* m_grid_route;

 private:
  bool m_collision_font_set = false;
};

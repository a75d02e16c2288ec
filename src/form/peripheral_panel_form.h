// Layout of the peripheral view: the device tree, which the behaviour class makes, 5 pixels in from the
// view's edges. (The tree sits in the view itself: a panel of its own around it drew nothing and was one
// more window to make and show.)
#pragma once

#include <wx/panel.h>
#include <wx/sizer.h>

class PeripheralPanel : public wxPanel {
 public:
  explicit PeripheralPanel(wxWindow* parent, wxWindowID id = wxID_ANY);

 protected:
  // Places the device tree, a child of the view, in the view's layout.
  void PlaceDeviceTree(wxWindow* tree);
};

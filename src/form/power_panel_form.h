// Layout of the power domain view: two print buttons, the domain grid and the printout text box.
#pragma once

#include <filesystem>

#include <wx/bmpbuttn.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

class PowerPanel : public wxPanel {
 public:
  // Both buttons show "pmuio_out.png" from `icon_dir` (a stock bitmap when it is missing).
  PowerPanel(wxWindow* parent, const std::filesystem::path& icon_dir, wxWindowID id = wxID_ANY);

 protected:
  wxBitmapButton* m_button_print_gpio_tree = nullptr;
  wxBitmapButton* m_button_print_ip_tree = nullptr;
  wxGrid* m_grid_power = nullptr;  // 0 rows, 5 columns
  wxTextCtrl* m_text_out = nullptr;
};

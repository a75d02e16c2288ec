// Layout of the route property dialog: six choices (direction with output level beside it, pull,
// drive strength, slew, schmitt) and the Clear and Apply buttons.
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

class PropertyDlg : public wxDialog {
 public:
  explicit PropertyDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxString(),
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(355, 255),
                       long style = wxDEFAULT_DIALOG_STYLE);

  wxStaticText* m_static_dir;
  wxChoice* m_choice_dir;
  wxChoice* m_choice_output_data;
  wxStaticText* m_static_pull;
  wxChoice* m_choice_pull;
  wxStaticText* m_static_drive;
  wxChoice* m_choice_drive;
  wxStaticText* m_static_slew;
  wxChoice* m_choice_slew;
  wxStaticText* m_static_schmitt;
  wxChoice* m_choice_schmitt;
  // The GPIO's reset value beside each of the four per-GPIO properties.
  wxStaticText* m_static_reset_pull;
  wxStaticText* m_static_reset_drive;
  wxStaticText* m_static_reset_slew;
  wxStaticText* m_static_reset_schmitt;
  // Neither button carries wxID_OK or wxID_CANCEL: closing by the title bar must never act as Apply.
  wxButton* m_button_clear;
  wxButton* m_button_apply;
};

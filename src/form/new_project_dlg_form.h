// Layout of the new-project dialog: chip list, board-template list, project name and the Create button.
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class NewProjectDlg : public wxDialog {
 public:
  // The size passed here also becomes the sizer's minimum in the constructor, so a smaller
  // argument lowers that minimum too.
  explicit NewProjectDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxString(),
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(363, 211),
                         long style = wxDEFAULT_DIALOG_STYLE);
  ~NewProjectDlg() override = default;

  // The constructor creates these controls as children of the dialog, which destroys them with
  // itself; callers must not delete them.
  wxStaticText* m_label_chip;
  wxChoice* m_choice_chip;
  wxStaticText* m_label_board;
  wxChoice* m_choice_board;
  wxStaticText* m_label_prj_name;
  wxTextCtrl* m_text_prj_name;
  wxButton* m_button_ok;

 protected:
  virtual void OnChipChoice(wxCommandEvent& event) { event.Skip(); }
  virtual void OnOkClick(wxCommandEvent& event) { event.Skip(); }
};

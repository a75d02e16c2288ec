// Layout of the comparison dialog: a button row above the two file boxes and the three lists
// (current project, sign column, other project).
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gbsizer.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

class CompareDlg : public wxDialog {
 public:
  explicit CompareDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxString(),
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(889, 473),
                      long style = wxDEFAULT_DIALOG_STYLE);
  ~CompareDlg() override = default;

  wxButton* m_button_check;
  wxButton* m_button_result_save;
  wxToggleButton* m_button_diff;
  wxTextCtrl* m_text_left_file;
  wxTextCtrl* m_text_right_file;
  wxButton* m_button_file;
  wxListBox* m_listbox_left;
  wxListBox* m_listBox_sign;
  wxListBox* m_listbox_right;

 protected:
  virtual void OnCompareClick(wxCommandEvent& event) { event.Skip(); }
  virtual void OnSaveClick(wxCommandEvent& event) { event.Skip(); }
  virtual void OnDiffToggle(wxCommandEvent& event) { event.Skip(); }
  virtual void OnDestFileClick(wxCommandEvent& event) { event.Skip(); }
  virtual void OnLeftHandler(wxCommandEvent& event) { event.Skip(); }
  virtual void OnRightHandler(wxCommandEvent& event) { event.Skip(); }
  // User-interface updates of either list (the scroll synchronisation runs there).
  virtual void OnScrollHandler(wxUpdateUIEvent& event) { event.Skip(); }
};

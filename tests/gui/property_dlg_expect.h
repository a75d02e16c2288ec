// Answers the route property dialog inside its modal run: the action plays the user (picks entries,
// presses Clear or Apply, closes the window) and the code that the dialog itself ends with becomes the
// result of ShowModal, so Apply and close are judged by the dialog's own handlers.
#pragma once

#include <functional>
#include <utility>

#include "gui_test_util.h"
#include "panel/property_dlg_ex.h"

template <>
class wxExpectModal<PropertyDlgEx> : public wxExpectModalBase<PropertyDlgEx> {
 public:
  explicit wxExpectModal(std::function<void(PropertyDlgEx*)> act) : m_act(std::move(act)) {}

 protected:
  int OnInvoked(PropertyDlgEx* d) const override {
    d->SetReturnCode(wxID_NONE);
    m_act(d);
    const int rc = d->GetReturnCode();
    return rc == wxID_NONE ? wxID_CANCEL : rc;  // a dialog left open counts as cancelled
  }
  wxString GetDefaultDescription() const override { return wxASCII_STR("route property dialog"); }

 private:
  std::function<void(PropertyDlgEx*)> m_act;
};

namespace dlgtest {

// What a user's pick in a choice does: the selection changes, then the choice event runs.
inline void PickChoice(wxChoice* c, int pos) {
  c->SetSelection(pos);
  wxCommandEvent ev(wxEVT_CHOICE, c->GetId());
  ev.SetEventObject(c);
  ev.SetInt(pos);
  c->GetEventHandler()->ProcessEvent(ev);
}

inline void Click(wxButton* b) {
  wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
  ev.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(ev);
}

// The title bar's close button.
inline void CloseByTitleBar(wxDialog* d) {
  wxCloseEvent ev(wxEVT_CLOSE_WINDOW, d->GetId());
  ev.SetEventObject(d);
  ev.SetCanVeto(true);
  d->GetEventHandler()->ProcessEvent(ev);
}

inline void Apply(PropertyDlgEx* d) { Click(d->m_button_apply); }

}  // namespace dlgtest

// The output view: a list box that the main window empties when a project closes.
#pragma once

#include <string>

#include "form/output_panel_form.h"

class OutputPanelEx : public OutputPanel {
 public:
  OutputPanelEx(wxWindow* parent, const std::string& language);

  // The view has no strings of its own; this only keeps the language like every other view.
  void SetLanguage() {}

  wxListBox* List() const { return m_text_out; }

 protected:
  void OnListRClick(wxMouseEvent& event) override { event.Skip(); }

 private:
  std::string _language;
};

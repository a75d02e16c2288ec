/*
 * Builds the output view through its form base and keeps the language.
 */
#include "panel/output_panel_ex.h"

OutputPanelEx::OutputPanelEx(wxWindow* parent, const std::string& language) : OutputPanel(parent), _language(language) {
  SetLanguage();
}

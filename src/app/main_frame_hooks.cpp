// Handlers of the export and check commands. They are bound by InitializeUI; each body moves to its own
// file when it is written.
#include "app/main_frame.h"

void MainFrame::OnExportPin(wxCommandEvent&) {}
void MainFrame::OnExportPower(wxCommandEvent&) {}
void MainFrame::OnCheckPin(wxCommandEvent&) {}
void MainFrame::OnCheckPower(wxCommandEvent&) {}

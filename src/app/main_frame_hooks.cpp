// Handlers whose behaviour belongs to the project lifecycle, the undo code and the export and check
// commands. They are bound by InitializeUI; each body moves to its own file when it is written.
#include "app/main_frame.h"

void MainFrame::OnProjectNew(wxCommandEvent&) {}
void MainFrame::OnProjectOpen(wxCommandEvent&) {}
void MainFrame::OnProjectSave(wxCommandEvent&) {}
void MainFrame::OnProjectSaveAs(wxCommandEvent&) {}
void MainFrame::OnProjectClose(wxCommandEvent&) {}
void MainFrame::OnRecentClick(wxCommandEvent&) {}
void MainFrame::OnEditUndo(wxCommandEvent&) {}
void MainFrame::OnEditUndoLast(wxCommandEvent&) {}
void MainFrame::OnEditReset(wxCommandEvent&) {}
void MainFrame::OnExportPin(wxCommandEvent&) {}
void MainFrame::OnExportPower(wxCommandEvent&) {}
void MainFrame::OnCheckPin(wxCommandEvent&) {}
void MainFrame::OnCheckPower(wxCommandEvent&) {}
void MainFrame::OnUserCmd(UserEvent&) {}

void MainFrame::CloseProject() {}

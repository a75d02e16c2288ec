// Dispatch of the user commands that views post, the change log and undo.
//
// The open project applies every command to its tables and records it (ppr::OpenProject::apply, the same
// code that the core tests and the command line run); here the views are brought in line after the tables,
// and the edit gets its log row, kept one to one with the change log's records (newest first).
#include <wx/menu.h>

#include "app/main_frame.h"
#include "form/ui_util.h"
#include "panel/log_panel_ex.h"
#include "panel/package_panel_ex.h"
#include "panel/peripheral_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/route_panel_ex.h"
#include "ppr/store/log.h"

void MainFrame::OnUserCmd(UserEvent& event) {
  // Views post only while they show a project; a command still queued after a close is stale.
  if (!IsProjectOpen()) return;

  // Tables first: the views read them when they bring themselves in line.
  const ppr::CommandResult result = _project->apply(ppr::Command{event.cmd, event.source, event.param});
  if (!result.handled) return;
  SPDLOG_DEBUG("cmd {} source {}", static_cast<int>(event.cmd), event.source);

  // The Problems view's jumps bring the view they jump into to the front (which makes it if need be).
  // Views not made yet are left alone: they read the tables as they stand when they are made.
  const bool reveal = event.source == SRC_PROBLEM;
  const auto text = [&event](std::size_t i) { return ppr::param_str(event.param, i); };
  const auto number = [&event](std::size_t i) { return ppr::param_int(event.param, i); };
  const auto reveal_view = [this, reveal](int id) {
    if (reveal) BringViewToFront(id);
  };
  PinPanelEx* pin_view = BuiltView<PinPanelEx>(MENU_VIEW_PIN_ID);
  RoutePanelEx* route_view = BuiltView<RoutePanelEx>(MENU_VIEW_ROUTE_ID);
  PeripheralPanelEx* peri_view = BuiltView<PeripheralPanelEx>(MENU_VIEW_PERI_ID);
  PowerPanelEx* power_view = BuiltView<PowerPanelEx>(MENU_VIEW_PWD_ID);
  PackagePanelEx* package_view = BuiltView<PackagePanelEx>(MENU_VIEW_PACKAGE_ID);
  switch (event.cmd) {
    case CMD_JUMP_INTO_PIN:
      reveal_view(MENU_VIEW_PIN_ID);
      if ((pin_view = BuiltView<PinPanelEx>(MENU_VIEW_PIN_ID))) pin_view->JumpPin(text(0));
      if (package_view) package_view->JumpPin(text(0));
      return;
    case CMD_JUMP_INTO_IP:
      reveal_view(MENU_VIEW_PERI_ID);
      if ((peri_view = BuiltView<PeripheralPanelEx>(MENU_VIEW_PERI_ID))) peri_view->JumpRoute(text(0), text(1));
      return;
    case CMD_JUMP_INTO_ROUTE:
      reveal_view(MENU_VIEW_ROUTE_ID);
      if ((route_view = BuiltView<RoutePanelEx>(MENU_VIEW_ROUTE_ID))) route_view->JumpRoute(text(0));
      if (package_view) package_view->JumpRoute(text(0));
      return;
    case CMD_JUMP_INTO_DOMAIN:
      reveal_view(MENU_VIEW_PWD_ID);
      if ((power_view = BuiltView<PowerPanelEx>(MENU_VIEW_PWD_ID))) power_view->JumpDomain(text(0));
      return;
    case CMD_ADD_ROUTE:
      if (route_view) route_view->AddRoute(text(1));
      if (peri_view) peri_view->AddRoute(text(2), text(1));
      if (pin_view) pin_view->AddRoute(text(0), text(1));
      if (package_view) package_view->AddRoute(text(0), text(1));
      break;
    case CMD_DEL_ROUTE:
      if (route_view) route_view->DelRoute(text(1));
      if (peri_view) peri_view->DelRoute(text(2), text(1));
      if (pin_view) pin_view->DelRoute(text(0), text(1));
      if (package_view) package_view->DelRoute(text(0), text(1));
      break;
    case CMD_CHANGE_ROUTE_PROP:
      // Even a change made in the grid: its row is rewritten from the table, which decides what shows.
      if (route_view) route_view->ChangeRoute(number(2), text(1));
      break;
    case CMD_CHANGE_POWER:
      if (power_view && event.source != SRC_POWER) power_view->ChangePower(text(0), number(1), text(2));
      if (package_view) package_view->ChangePower();
      break;
    case CMD_GROUP_BEGIN:
      return;
    case CMD_GROUP_END:
      // The group's edits are in the views: the checks run once for all of them, and the group gets its
      // one log row (none when nothing in it was recorded).
      break;
    default:
      return;
  }
  // Inside a group the checks wait for its end, and its edits share the group's row.
  if (_project->history().in_group()) return;
  RefreshProblems();
  if (!result.record) return;
  if (LogPanelEx* log_view = BuiltView<LogPanelEx>(MENU_VIEW_LOG_ID)) {
    const ppr::LogRow row = ppr::log_row(*result.record);
    log_view->AddLogRecord(row.op, row.pin, row.route, row.content);
  }
  ShowChangeLogState();
}

void MainFrame::ShowChangeLogState() {
  SetTitle(ProjectTitle());
  if (LogPanelEx* log_view = BuiltView<LogPanelEx>(MENU_VIEW_LOG_ID)) {
    const std::optional<std::size_t> saved = _project ? _project->history().saved_position() : std::nullopt;
    log_view->MarkSavedRecord(saved ? static_cast<long>(*saved) : -1);
  }
}

void MainFrame::UndoOneRecord() {
  if (!_project) return;
  const std::vector<ppr::Command> inverse = _project->history().undo();
  if (inverse.empty()) return;
  // The inverse commands are applied later through the queue; the record and its row go at once, so a
  // loop of undos walks from the newest record to older ones.
  for (const ppr::Command& c : inverse) PostUserCmd(this, c.cmd, c.source, c.param);
  if (LogPanelEx* log_view = BuiltView<LogPanelEx>(MENU_VIEW_LOG_ID)) log_view->DelFirstRecord();
  ShowChangeLogState();
}

void MainFrame::RedoOneRecord() {
  if (!_project) return;
  const std::vector<ppr::Command> original = _project->history().redo();
  if (original.empty()) return;
  for (const ppr::Command& c : original) PostUserCmd(this, c.cmd, c.source, c.param);
  const ppr::LogRow row = ppr::log_row(_project->history().undo_list().front().record);
  if (LogPanelEx* log_view = BuiltView<LogPanelEx>(MENU_VIEW_LOG_ID))
    log_view->AddLogRecord(row.op, row.pin, row.route, row.content);
  ShowChangeLogState();
}

void MainFrame::UndoLastRecord() {
  // A row can be selected only in a log view that has been made.
  LogPanelEx* log_view = BuiltView<LogPanelEx>(MENU_VIEW_LOG_ID);
  if (!log_view) return;
  const long selected = log_view->FirstSelected();
  if (selected < 0) return;
  for (long i = 0; i <= selected; ++i) UndoOneRecord();
}

void MainFrame::UndoResetRecord() {
  if (!_project) return;
  const std::size_t count = _project->history().undo_list().size();
  for (std::size_t i = 0; i < count; ++i) UndoOneRecord();
}

bool MainFrame::EditMenuHolds(int id) const {
  const wxMenuBar* bar = GetMenuBar();
  if (!bar) return false;
  const auto edit = static_cast<size_t>(Menu::Edit);
  return edit < bar->GetMenuCount() && bar->GetMenu(edit)->FindItem(id) != nullptr;
}

void MainFrame::OnEditUndo(wxCommandEvent& event) {
  if (EditMenuHolds(event.GetId())) UndoOneRecord();
}

void MainFrame::OnEditUndoLast(wxCommandEvent& event) {
  if (EditMenuHolds(event.GetId())) UndoLastRecord();
}

void MainFrame::OnEditReset(wxCommandEvent& event) {
  if (EditMenuHolds(event.GetId())) UndoResetRecord();
}

void MainFrame::OnEditRedo(wxCommandEvent& event) {
  if (EditMenuHolds(event.GetId())) RedoOneRecord();
}

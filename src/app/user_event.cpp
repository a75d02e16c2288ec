/*
 * Builds the user command event and queues it on the event handler of the caller's top-level
 * window.
 */
#include "app/user_event.h"

#include <wx/toplevel.h>
#include <wx/windowid.h>

wxDEFINE_EVENT(EVT_USER, UserEvent);

UserEvent::UserEvent(UserCmd cmd_, int source_, UserParams param_)
    : wxCommandEvent(EVT_USER, ID_USER_CMD()), cmd(cmd_), source(source_), param(std::move(param_)) {}

int ID_USER_CMD() {
  static const int id = wxIdManager::ReserveId();
  return id;
}

void PostUserCmd(wxWindow* from, UserCmd cmd, int source, UserParams param) {
  wxWindow* top = wxGetTopLevelParent(from);
  // Without a top-level parent the command is dropped silently.
  if (!top) return;
  wxQueueEvent(top->GetEventHandler(), new UserEvent(cmd, source, std::move(param)));
}

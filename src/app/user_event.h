// The user command event that views post to the main window. This header includes no other app header,
// so views may include it.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include <wx/event.h>
#include <wx/window.h>

#include "ppr/model/user_cmd.h"

using UserParam = ppr::CmdParam;
using UserParams = ppr::CmdParams;

class UserEvent : public wxCommandEvent {
 public:
  UserEvent(UserCmd cmd = CMD_JUMP_INTO_ROUTE, int source = SRC_NONE, UserParams param = {});
  wxEvent* Clone() const override { return new UserEvent(*this); }

  UserCmd cmd;
  int source;        // a RouteOPSource value; SRC_NONE on jump commands
  UserParams param;  // read with ppr::param_int and ppr::param_str
};

wxDECLARE_EVENT(EVT_USER, UserEvent);

// Identifier of every user command, handed out once from the toolkit's pool of free identifiers.
int ID_USER_CMD();

// Queues a command to the main window (the top-level window holding `from`) and returns at once.
void PostUserCmd(wxWindow* from, UserCmd cmd, int source, UserParams param);

// The user command event that views post to the main window. This header includes no other app header,
// so views may include it.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include <wx/event.h>
#include <wx/window.h>

enum UserCmd {
  CMD_ADD_ROUTE = 0,
  CMD_DEL_ROUTE = 1,
  CMD_CHANGE_ROUTE = 2,  // reserved: never posted, ignored
  CMD_CHANGE_ROUTE_PROP = 3,
  CMD_JUMP_INTO_PIN = 4,
  CMD_JUMP_INTO_IP = 5,
  CMD_JUMP_INTO_REG = 6,  // reserved: never posted, ignored
  CMD_JUMP_INTO_ROUTE = 7,
  CMD_CHANGE_POWER = 8,
};

enum RouteOPSource { SRC_NONE = -1, SRC_PIN = 0, SRC_IP = 1, SRC_ROUTE = 2, SRC_POWER = 3, SRC_UNDO = 4 };

enum ChangeType { CH_ROUTE = 0, CH_PULL = 1, CH_STRENGTH = 2, CH_SLEW = 3, CH_SCHMITT = 4, CH_DIR = 5, CH_LEVEL = 6 };

using UserParam = std::variant<int, std::string>;
using UserParams = std::vector<UserParam>;

class UserEvent : public wxCommandEvent {
 public:
  UserEvent(UserCmd cmd = CMD_JUMP_INTO_ROUTE, int source = SRC_NONE, UserParams param = {});
  wxEvent* Clone() const override { return new UserEvent(*this); }

  UserCmd cmd;
  int source;  // a RouteOPSource value; SRC_NONE on jump commands
  UserParams param;

  // Typed access; a missing position or a different type gives 0 / empty text.
  int IntAt(std::size_t i) const;
  std::string StrAt(std::size_t i) const;
};

wxDECLARE_EVENT(EVT_USER, UserEvent);

// Identifier of every user command, handed out once from the toolkit's pool of free identifiers.
int ID_USER_CMD();

// Queues a command to the main window (the top-level window holding `from`) and returns at once.
void PostUserCmd(wxWindow* from, UserCmd cmd, int source, UserParams param);

// The six route parameters: pin, route, IP, register, field, function value.
UserParams RouteParams(const std::string& pin, const std::string& route, const std::string& ip,
                       const std::string& reg, const std::string& field, int value);

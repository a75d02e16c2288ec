#include "app/user_event.h"

#include <wx/toplevel.h>
#include <wx/windowid.h>

wxDEFINE_EVENT(EVT_USER, UserEvent);

UserEvent::UserEvent(UserCmd cmd_, int source_, UserParams param_)
    : wxCommandEvent(EVT_USER, ID_USER_CMD()), cmd(cmd_), source(source_), param(std::move(param_)) {}

int UserEvent::IntAt(std::size_t i) const {
  if (i >= param.size()) return 0;
  if (const int* v = std::get_if<int>(&param[i])) return *v;
  return 0;
}

std::string UserEvent::StrAt(std::size_t i) const {
  if (i >= param.size()) return {};
  if (const std::string* v = std::get_if<std::string>(&param[i])) return *v;
  return {};
}

int ID_USER_CMD() {
  static const int id = wxIdManager::ReserveId();
  return id;
}

void PostUserCmd(wxWindow* from, UserCmd cmd, int source, UserParams param) {
  wxWindow* top = wxGetTopLevelParent(from);
  if (!top) return;
  wxQueueEvent(top->GetEventHandler(), new UserEvent(cmd, source, std::move(param)));
}

UserParams RouteParams(const std::string& pin, const std::string& route, const std::string& ip,
                       const std::string& reg, const std::string& field, int value) {
  return UserParams{pin, route, ip, reg, field, value};
}

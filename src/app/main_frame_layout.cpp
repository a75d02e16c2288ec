// The window's remembered layout: size, position, maximised state, the docking of the three notebooks
// and which view pages each shows and selects. Written to the settings map at exit under
// "WINDOW_LAYOUT", read back at the next start. Every part is checked on its own: a part that is missing,
// of the wrong type or that no longer fits the screen leaves that part at its default, and nothing in
// the value can stop the start.
#include <algorithm>
#include <optional>
#include <regex>

#include <wx/display.h>

#include "app/main_frame.h"
#include "ppr/store/log.h"

namespace {

constexpr const char* kLayoutKey = "WINDOW_LAYOUT";
// The smallest window a remembered size may give; a smaller one is taken as damaged.
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 300;

const ppr::Json* Member(const ppr::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool IntMember(const ppr::Json& object, const char* key, int& out) {
  const ppr::Json* v = Member(object, key);
  if (!v || !v->is_number_integer()) return false;
  const long long n = v->get<long long>();
  if (n < -100000 || n > 100000) return false;
  out = static_cast<int>(n);
  return true;
}

// The client area of the first screen the rectangle overlaps; absent when it is on none.
std::optional<wxRect> ScreenOf(const wxRect& r) {
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect area = wxDisplay(i).GetClientArea();
    if (area.Intersects(r)) return area;
  }
  return std::nullopt;
}

}  // namespace

wxString MainFrame::NotebookKey(Dock dock) {
  switch (dock) {
    case Dock::Bottom:
      return wxS("bottom");
    case Dock::Right:
      return wxS("right");
    case Dock::Centre:
      break;
  }
  return wxS("centre");
}

ppr::Json MainFrame::LayoutJson() const {
  ppr::Json out = ppr::Json::object();
  out["maximized"] = IsMaximized();
  // The restored rectangle, so a maximised window comes back to its normal size when un-maximised.
  const wxRect r = IsMaximized() ? _normal_rect : GetRect();
  out["x"] = r.x;
  out["y"] = r.y;
  out["width"] = r.width;
  out["height"] = r.height;
  out["panes"] = const_cast<wxAuiManager&>(_aui_mgr).SavePerspective().utf8_string();
  ppr::Json notebooks = ppr::Json::object();
  for (Dock dock : {Dock::Bottom, Dock::Right, Dock::Centre}) {
    wxAuiNotebook* nb = NotebookOf(dock);
    ppr::Json shown = ppr::Json::array();
    std::string selected;
    for (const Page& p : PageTable()) {
      if (p.dock != dock) continue;
      wxWindow* page = ViewPage(p.view_id);
      const int idx = nb->GetPageIndex(page);
      if (idx == wxNOT_FOUND) continue;
      shown.push_back(p.key);
      if (nb->GetSelection() == idx) selected = p.key;
    }
    ppr::Json entry = ppr::Json::object();
    entry["shown"] = std::move(shown);
    entry["selected"] = selected;
    notebooks[NotebookKey(dock).utf8_string()] = std::move(entry);
  }
  out["notebooks"] = std::move(notebooks);
  return out;
}

void MainFrame::ApplyDefaultLayout() {
  if (IsMaximized()) Maximize(false);
  SetSize(wxSize(1600, 768));
  Move(0, 0);
  CentreOnScreen(wxHORIZONTAL);
  if (!_default_panes.empty()) _aui_mgr.LoadPerspective(_default_panes, true);
  for (const Page& p : PageTable()) ShowView(p.view_id, p.shown_at_start);
  for (Dock dock : {Dock::Bottom, Dock::Right, Dock::Centre}) {
    wxAuiNotebook* nb = NotebookOf(dock);
    if (nb->GetPageCount() > 0) nb->SetSelection(0);
  }
  _aui_mgr.Update();
}

void MainFrame::RestoreLayout() {
  const ppr::Json* layout = Member(_configs, kLayoutKey);
  if (!layout || !layout->is_object()) {
    if (layout) SPDLOG_DEBUG("{} is not an object: default layout", kLayoutKey);
    return;
  }
  // The window rectangle, when it is whole, large enough and at least partly on a screen.
  wxRect r;
  if (IntMember(*layout, "x", r.x) && IntMember(*layout, "y", r.y) && IntMember(*layout, "width", r.width) &&
      IntMember(*layout, "height", r.height) && r.width >= kMinWidth && r.height >= kMinHeight && ScreenOf(r)) {
    const wxRect screen = *ScreenOf(r);
    r.width = std::min(r.width, screen.width);
    r.height = std::min(r.height, screen.height);
    SetSize(r);
    _normal_rect = r;
  } else {
    SPDLOG_DEBUG("{}: window rectangle unusable, default kept", kLayoutKey);
  }
  // The docking: pane sizes and places. Panes the string names that no longer exist are skipped by the
  // manager; the fixed properties of the tool row and the notebooks are put back whatever it said.
  if (const ppr::Json* panes = Member(*layout, "panes"); panes && panes->is_string()) {
    // The tool row's dock takes its height from the tools; a stored height for it can only be stale or
    // wrong, so it is left out. The dock is named by the row's own direction and layer.
    const wxAuiPaneInfo& tools = _aui_mgr.GetPane(_tool_bar);
    const std::regex tool_dock_size("dock_size\\(" + std::to_string(tools.dock_direction) + "," +
                                    std::to_string(tools.dock_layer) + ",[0-9]+\\)=[0-9]+\\|?");
    const std::string docking = std::regex_replace(panes->get<std::string>(), tool_dock_size, "");
    if (!_aui_mgr.LoadPerspective(wxString::FromUTF8(docking), false)) {
      SPDLOG_DEBUG("{}: docking unreadable, default kept", kLayoutKey);
      _aui_mgr.LoadPerspective(_default_panes, false);
    }
    EnforcePaneRules();
  }
  // Pages: per notebook, the views it shows and the one selected.
  if (const ppr::Json* notebooks = Member(*layout, "notebooks"); notebooks && notebooks->is_object()) {
    for (Dock dock : {Dock::Bottom, Dock::Right, Dock::Centre}) {
      const ppr::Json* entry = Member(*notebooks, NotebookKey(dock).utf8_string().c_str());
      const ppr::Json* shown = entry ? Member(*entry, "shown") : nullptr;
      if (!shown || !shown->is_array()) continue;
      std::vector<std::string> keys;
      bool usable = true;
      for (const ppr::Json& k : *shown) {
        if (!k.is_string())
          usable = false;
        else
          keys.push_back(k.get<std::string>());
      }
      if (!usable) continue;
      for (const Page& p : PageTable()) {
        if (p.dock != dock) continue;
        ShowView(p.view_id, std::find(keys.begin(), keys.end(), p.key) != keys.end());
      }
      const ppr::Json* selected = Member(*entry, "selected");
      wxAuiNotebook* nb = NotebookOf(dock);
      for (const Page& p : PageTable()) {
        if (p.dock != dock || !selected || !selected->is_string() || selected->get<std::string>() != p.key) continue;
        const int idx = nb->GetPageIndex(ViewPage(p.view_id));
        if (idx != wxNOT_FOUND) nb->SetSelection(static_cast<size_t>(idx));
      }
      if (nb->GetPageCount() > 0 && nb->GetSelection() == wxNOT_FOUND) nb->SetSelection(0);
    }
  }
  _aui_mgr.Update();
  if (const ppr::Json* max = Member(*layout, "maximized"); max && max->is_boolean() && max->get<bool>()) Maximize(true);
}

void MainFrame::EnforcePaneRules() {
  wxAuiPaneInfo& tools = _aui_mgr.GetPane(_tool_bar);
  if (tools.IsOk()) {
    tools.Show().Top().Gripper(false).Floatable(false).Movable(false).Dockable(false).CloseButton(false).BestSize(
        _tool_bar->GetBestSize());
    tools.Dock();
  }
  for (wxWindow* nb : {static_cast<wxWindow*>(_nb_left_bottom), static_cast<wxWindow*>(_nb_center),
                       static_cast<wxWindow*>(_nb_left_top)}) {
    wxAuiPaneInfo& pane = _aui_mgr.GetPane(nb);
    if (pane.IsOk()) pane.Show().CloseButton(false).MaximizeButton(true).MinimizeButton(true);
  }
}

void MainFrame::ShowView(int view_id, bool show) {
  for (const PageSlot& s : _pages) {
    if (s.view_id != view_id) continue;
    if (show) {
      ShowSlot(s);
    } else {
      HideSlot(s);
    }
    if (wxMenuItem* item = _menu_view ? _menu_view->FindItem(view_id) : nullptr) item->Check(show);
  }
}

void MainFrame::OnResetLayout(wxCommandEvent&) { ApplyDefaultLayout(); }

void MainFrame::OnSizeOrMove(wxEvent& event) {
  if (!IsMaximized() && !IsIconized() && IsShown()) _normal_rect = GetRect();
  event.Skip();
}

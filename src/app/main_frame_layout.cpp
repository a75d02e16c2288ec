// The window's remembered layout: size, position, maximised state, the docking of the three notebooks
// and which view pages each shows and selects. Written to the settings map at exit under
// "WINDOW_LAYOUT", read back at the next start. Every part is checked on its own: a part that is missing,
// of the wrong type or that no longer fits the screen leaves that part at its default, and nothing in
// the value can stop the start.
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include <wx/display.h>

#include "app/main_frame.h"
#include "ppr/store/log.h"

namespace {

constexpr const char* kLayoutKey = "WINDOW_LAYOUT";
// The smallest window a remembered size may give; a smaller one is taken as damaged.
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 300;
// The function view in the centre keeps at least this much beside and above the docked notebooks, pane
// captions and sashes included; a docked notebook keeps at least kDockMin across its side.
constexpr int kCentreMinWidth = 300;
constexpr int kCentreMinHeight = 200;
constexpr int kDockMin = 100;

// A pane size (a least or a best size) no larger than `room`; an unset part (-1) stays unset.
wxSize Fitted(const wxSize& size, const wxSize& room) {
  return wxSize(size.x > room.x ? room.x : size.x, size.y > room.y ? room.y : size.y);
}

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

// One "dock_size(direction,layer,row)=size" entry of a docking string, with the "|" after it when there
// is one; the numbers are the digits as written.
struct DockSizeEntry {
  std::size_t begin = 0, end = 0;
  std::string_view direction, layer, row, size;
};

// Reads a run of digits at `at`; empty (and `at` unchanged) when there is none.
std::string_view Digits(std::string_view text, std::size_t& at) {
  const std::size_t from = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return text.substr(from, at - from);
}

bool Expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// Every dock size entry of a docking string, in order. Read by hand rather than with a regular
// expression: compiling one costs more than the whole restored layout otherwise does at start.
std::vector<DockSizeEntry> DockSizeEntries(std::string_view text) {
  static constexpr std::string_view kTag = "dock_size(";
  std::vector<DockSizeEntry> out;
  std::size_t from = 0;
  while ((from = text.find(kTag, from)) != std::string_view::npos) {
    DockSizeEntry e;
    e.begin = from;
    std::size_t at = from + kTag.size();
    e.direction = Digits(text, at);
    bool ok = !e.direction.empty() && Expect(text, at, ',');
    if (ok) e.layer = Digits(text, at);
    ok = ok && !e.layer.empty() && Expect(text, at, ',');
    if (ok) e.row = Digits(text, at);
    ok = ok && !e.row.empty() && Expect(text, at, ')') && Expect(text, at, '=');
    if (ok) e.size = Digits(text, at);
    if (!ok || e.size.empty()) {
      ++from;  // not an entry here; a later one may start inside what was read
      continue;
    }
    Expect(text, at, '|');
    e.end = at;
    out.push_back(e);
    from = at;
  }
  return out;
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
  out["panes"] = PerspectiveRestored().utf8_string();
  ppr::Json notebooks = ppr::Json::object();
  for (Dock dock : {Dock::Bottom, Dock::Right, Dock::Centre}) {
    wxAuiNotebook* nb = NotebookOf(dock);
    ppr::Json shown = ppr::Json::array();
    std::string selected;
    for (const Page& p : PageTable()) {
      if (p.dock != dock) continue;
      wxWindow* page = PageWindow(p.view_id);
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
  _maximise_at_show = false;
  _maximising = false;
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
    const std::string stored = panes->get<std::string>();
    const std::string tool_direction = std::to_string(tools.dock_direction);
    const std::string tool_layer = std::to_string(tools.dock_layer);
    std::string without_tools;
    std::size_t copied = 0;
    for (const DockSizeEntry& e : DockSizeEntries(stored)) {
      if (e.direction != tool_direction || e.layer != tool_layer) continue;
      without_tools.append(stored, copied, e.begin - copied);
      copied = e.end;
    }
    without_tools.append(stored, copied, std::string::npos);
    const std::string docking = ClampedDocking(without_tools);
    if (!_aui_mgr.LoadPerspective(wxString::FromUTF8(docking), false)) {
      SPDLOG_DEBUG("{}: docking unreadable, default kept", kLayoutKey);
      _aui_mgr.LoadPerspective(_default_panes, false);
    }
    EnforcePaneRules();
  }
  FitPanesToWindow();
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
      // A list naming no view of this notebook (every name from another version, say) would leave it
      // empty: its default pages stay.
      const bool names_one = std::any_of(PageTable().begin(), PageTable().end(), [&](const Page& p) {
        return p.dock == dock && std::find(keys.begin(), keys.end(), p.key) != keys.end();
      });
      if (!usable || (!keys.empty() && !names_one)) continue;
      for (const Page& p : PageTable()) {
        if (p.dock != dock) continue;
        ShowView(p.view_id, std::find(keys.begin(), keys.end(), p.key) != keys.end());
      }
      const ppr::Json* selected = Member(*entry, "selected");
      wxAuiNotebook* nb = NotebookOf(dock);
      for (const Page& p : PageTable()) {
        if (p.dock != dock || !selected || !selected->is_string() || selected->get<std::string>() != p.key) continue;
        const int idx = nb->GetPageIndex(PageWindow(p.view_id));
        if (idx != wxNOT_FOUND) nb->SetSelection(static_cast<size_t>(idx));
      }
      if (nb->GetPageCount() > 0 && nb->GetSelection() == wxNOT_FOUND) nb->SetSelection(0);
    }
  }
  _aui_mgr.Update();
  if (const ppr::Json* max = Member(*layout, "maximized"); max && max->is_boolean() && max->get<bool>()) {
#ifdef __WXGTK__
    // A window mapped maximised is restored by some window managers to whatever they saw before the map
    // (a 221x25 strip under openbox) when the user un-maximises it. It is mapped at its normal size and
    // maximised once the manager has it: at its first activation, or a second after the show at the latest.
    _maximise_at_show = true;
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
      e.Skip();
      if (e.GetActive()) MaximiseAsStored();
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
      e.Skip();
      if (e.IsShown() && _maximise_at_show) _maximise_timer.StartOnce(1000);
    });
    _maximise_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { MaximiseAsStored(); });
#else
    Maximize(true);
#endif
  }
}

void MainFrame::MaximiseAsStored() {
  if (!_maximise_at_show) return;
  _maximise_at_show = false;
  _maximise_timer.Stop();
  CallAfter([this] {
    if (!IsShown()) return;
    _maximising = true;
    Maximize(true);
  });
}

void MainFrame::EnforcePaneRules() {
  wxAuiPaneInfo& tools = _aui_mgr.GetPane(_tool_bar);
  if (tools.IsOk()) {
    tools.Show().Top().Gripper(false).Floatable(false).Movable(false).Dockable(false).CloseButton(false).BestSize(
        _tool_bar->GetBestSize());
    tools.Dock();
  }
  for (const wxAuiPaneInfo& first : _default_notebook_panes) {
    wxAuiPaneInfo& pane = _aui_mgr.GetPane(first.window);
    if (!pane.IsOk()) continue;
    pane.Restore().Show().Dock().Floatable(false).Movable(false).CloseButton(false).MaximizeButton(true).MinimizeButton(
        true);
    pane.SetFlag(wxAuiPaneInfo::savedHiddenState, false);
    if (pane.dock_direction != first.dock_direction || pane.dock_layer != first.dock_layer) {
      pane.Direction(first.dock_direction).Layer(first.dock_layer).Row(first.dock_row).Position(first.dock_pos);
    }
  }
}

wxString MainFrame::PerspectiveRestored() const {
  auto& mgr = const_cast<wxAuiManager&>(_aui_mgr);
  wxAuiPaneInfoArray& panes = mgr.GetAllPanes();
  bool maximised = false;
  for (size_t i = 0; i < panes.GetCount(); ++i) maximised = maximised || panes.Item(i).IsMaximized();
  if (!maximised) return mgr.SavePerspective();
  // What the manager's own restore does, on a copy that is put back after: the window stays as it is.
  const wxAuiPaneInfoArray as_shown = panes;
  for (size_t i = 0; i < panes.GetCount(); ++i) {
    wxAuiPaneInfo& p = panes.Item(i);
    if (p.IsMaximized()) {
      p.Restore();
    } else {
      p.Show(!p.HasFlag(wxAuiPaneInfo::savedHiddenState));
      p.SetFlag(wxAuiPaneInfo::savedHiddenState, false);
    }
  }
  const wxString perspective = mgr.SavePerspective();
  panes = as_shown;
  return perspective;
}

wxSize MainFrame::ViewsArea() const {
  wxSize client = GetClientSize();
  client.y -= _tool_bar->GetBestSize().y;
  return client;
}

void MainFrame::FitPanesToWindow() {
  const wxSize area = ViewsArea();
  for (const wxAuiPaneInfo& first : _default_notebook_panes) {
    wxAuiPaneInfo& pane = _aui_mgr.GetPane(first.window);
    if (!pane.IsOk()) continue;
    // The room the pane may take on its side while the others keep theirs.
    wxSize room(std::max(kDockMin, area.x - kDockMin), std::max(kDockMin, area.y - kDockMin));
    if (first.dock_direction == wxAUI_DOCK_LEFT || first.dock_direction == wxAUI_DOCK_RIGHT)
      room = wxSize(std::max(kDockMin, area.x - kCentreMinWidth), area.y);
    else if (first.dock_direction == wxAUI_DOCK_TOP || first.dock_direction == wxAUI_DOCK_BOTTOM)
      room = wxSize(area.x, std::max(kDockMin, area.y - kCentreMinHeight));
    // The least size is the window's own design, never a stored one; the best size is the stored one.
    pane.MinSize(Fitted(first.min_size, room)).BestSize(Fitted(pane.best_size, room));
  }
  // Dock sizes from before the window took its size are fitted the way stored ones are.
  const std::string docking = ClampedDocking(_aui_mgr.SavePerspective().utf8_string());
  _aui_mgr.LoadPerspective(wxString::FromUTF8(docking), false);
  EnforcePaneRules();
}

std::string MainFrame::ClampedDocking(const std::string& docking) const {
  const wxSize client = ViewsArea();
  std::string out;
  std::size_t copied = 0;
  for (const DockSizeEntry& e : DockSizeEntries(docking)) {
    out.append(docking, copied, e.begin - copied);
    copied = e.end;
    // No notebook docks at a side or layer of more than six digits; such a number does not fit an int.
    if (e.direction.size() > 6 || e.layer.size() > 6) continue;
    const int direction = std::stoi(std::string(e.direction));
    const int layer = std::stoi(std::string(e.layer));
    const bool used =
        std::any_of(_default_notebook_panes.begin(), _default_notebook_panes.end(),
                    [&](const wxAuiPaneInfo& p) { return p.dock_direction == direction && p.dock_layer == layer; });
    if (!used) continue;
    long size = e.size.size() > 6 ? 1000000 : std::stol(std::string(e.size));
    if (direction == wxAUI_DOCK_LEFT || direction == wxAUI_DOCK_RIGHT)
      size = std::clamp<long>(size, kDockMin, std::max(kDockMin, client.x - kCentreMinWidth));
    else if (direction == wxAUI_DOCK_TOP || direction == wxAUI_DOCK_BOTTOM)
      size = std::clamp<long>(size, kDockMin, std::max(kDockMin, client.y - kCentreMinHeight));
    out += "dock_size(";
    out.append(e.direction).append(",").append(e.layer).append(",").append(e.row);
    out += ")=" + std::to_string(size) + "|";
  }
  out.append(docking, copied, std::string::npos);
  return out;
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
  if (IsMaximized())
    _maximising = false;
  else if (!IsIconized() && IsShown() && !_maximising)
    _normal_rect = GetRect();
  event.Skip();
}

/*
 * Shows a chip's IPs, modes and signals as a tree with check boxes and turns box changes into
 * posted route commands. SetDataSource builds the tree together with `_ip_index`, through which
 * AddRoute, DelRoute and JumpRoute later find their nodes by name. A click or the space key flips
 * a box and hands the node to OnItemChecked, which posts additions or deletions for the signals
 * below it. AddRoute and DelRoute work the other way: they set the boxes from routes and settle
 * the mode and IP above, without posting anything.
 */
#include "panel/peripheral_panel_ex.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/renderer.h>
#include <wx/wupdlock.h>

#include "form/ui_util.h"
#include "ppr/model/text_util.h"

namespace {

// The placeholder receives the names that share the pin, joined by "|". A text with a second
// placeholder would make the formatting throw, because only one argument is passed.
const ui::Tr STR_COLLISION{"Collision:\r\n{}\r\nWould you like to add?", "冲突:\r\n{}\r\n是否继续添加?"};

// State image indexes of the check boxes.
constexpr int STATE_CLEAR = 0;
constexpr int STATE_CHECKED = 1;

// Anything but an array of strings under the key gives an empty or shortened list instead of an
// error. Order and duplicates are kept, so the caller has to drop repeated names itself.
std::vector<std::string> StringList(const ppr::Json& obj, const char* key) {
  std::vector<std::string> out;
  if (!obj.is_object()) return out;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_array()) return out;
  for (const ppr::Json& e : *it)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

wxBitmap CheckBoxBitmap(wxWindow* win, bool checked) {
  wxBitmap bmp(16, 16);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  wxRendererNative::Get().DrawCheckBox(win, dc, wxRect(0, 0, 16, 16), checked ? int(wxCONTROL_CHECKED) : 0);
  // The bitmap must be released from the drawing context before it is handed on; while selected
  // there it cannot be reliably used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

}  // namespace

PeripheralPanelEx::PeripheralPanelEx(wxWindow* parent, const std::string& language,
                                     const std::filesystem::path& /*icon_dir*/)
    : PeripheralPanel(parent) {
  _device_tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_DEFAULT_STYLE);
  PlaceDeviceTree(_device_tree);

  _device_tree->Bind(wxEVT_LEFT_DOWN, &PeripheralPanelEx::OnTreeLeftDown, this);
  // The second press of a quick pair arrives as a double click, not as a press, so it needs the
  // same handling for a check box clicked twice in a row.
  _device_tree->Bind(wxEVT_LEFT_DCLICK, &PeripheralPanelEx::OnTreeLeftDown, this);
  _device_tree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &PeripheralPanelEx::OnStateImageClick, this);
  _device_tree->Bind(wxEVT_TREE_KEY_DOWN, &PeripheralPanelEx::OnKeyDown, this);
  _device_tree->Bind(wxEVT_TREE_SEL_CHANGED, &PeripheralPanelEx::OnItemChanged, this);
  _device_tree->Bind(wxEVT_TREE_ITEM_EXPANDING, &PeripheralPanelEx::OnItemExpanding, this);
  SetLanguage(language);
}

void PeripheralPanelEx::SetLanguage(const std::string& language) {
  _language = language;
  _str_collision = ui::Pick(STR_COLLISION, language);
}

// Works in three steps: empty the old tree, add the nodes of each IP, then tick the routes that
// the data source already holds. The ticking must come last, since AddRoute finds nodes through
// the index filled in the second step.
void PeripheralPanelEx::SetDataSource(const std::string& chip, const ppr::Json& ip_dict,
                                      std::shared_ptr<const ppr::RoutePanelDS> route_ds) {
  // Must precede the assignments below, because it clears the same members.
  SetDataSource();
  _chip = chip;
  _route_ds = std::move(route_ds);
  if (chip.empty() && !ip_dict.is_object()) return;

  // Holds back repainting until the function returns, so that adding many nodes does not redraw
  // the tree each time.
  wxWindowUpdateLocker freeze(_device_tree);
  // The check boxes are drawn by the theme the first time a tree is filled, not at start: the first
  // drawing of a native check box is a good part of making the view.
  if (!_device_tree->GetStateImageList()) {
    auto* states = new wxImageList(16, 16, true, 2);
    // The order of the two additions gives the images their indexes, which must stay equal to the
    // STATE_ constants.
    states->Add(CheckBoxBitmap(_device_tree, false));  // STATE_CLEAR
    states->Add(CheckBoxBitmap(_device_tree, true));   // STATE_CHECKED
    // Assigning, unlike setting, passes ownership to the tree, so the list is not deleted here.
    _device_tree->AssignStateImageList(states);
  }
  // The root carries no TreeNodeData, so NodeType gives -1 for it and the click and key handlers
  // leave it alone.
  const wxTreeItemId root = _device_tree->AddRoot(ui::U8(chip));
  if (ip_dict.is_object()) {
    for (auto it = ip_dict.begin(); it != ip_dict.end(); ++it) {
      IpIndex index;
      const wxTreeItemId ip_node = _device_tree->AppendItem(root, ui::U8(it.key()), -1, -1, new TreeNodeData(NODE_IP));
      SetChecked(ip_node, false);

      // A mode name listed twice gets one node.
      std::unordered_map<std::string, wxTreeItemId> modes;
      for (const std::string& m : StringList(it.value(), "mode")) {
        if (modes.count(m)) continue;
        const wxTreeItemId node = _device_tree->AppendItem(ip_node, ui::U8(m), -1, -1, new TreeNodeData(NODE_MODE));
        SetChecked(node, false);
        modes.emplace(m, node);
      }

      std::vector<std::string> signals = StringList(it.value(), "signal");
      std::sort(signals.begin(), signals.end());  // character-code order
      for (const std::string& s : signals) {
        if (index.listed.count(s)) continue;  // a signal listed twice gets one node
        // Recorded before the routing test, so `listed` also holds signals that get no node, while
        // `placed` holds only those that do.
        index.listed.emplace(s, true);
        if (!_route_ds || !_route_ds->get_fun_reg_field_value(s)) continue;  // cannot be routed
        // The part after the last underscore chooses the parent: "A_B_0" goes under the mode "0"
        // if the IP has one, otherwise directly under the IP. A name without an underscore is
        // compared whole.
        const std::size_t us = s.rfind('_');
        const std::string tail = us == std::string::npos ? s : s.substr(us + 1);
        auto mode = modes.find(tail);
        const wxTreeItemId parent = mode != modes.end() ? mode->second : ip_node;
        // The clear box of a signal is drawn when its parent is first expanded (OnItemExpanding): setting a
        // state measures the item, and most signals of a big chip are never shown.
        const wxTreeItemId node = _device_tree->AppendItem(parent, ui::U8(s), -1, -1, new TreeNodeData(NODE_SIGNAL));
        // An invalid mode id marks a signal that sits directly under its IP; AddRoute and DelRoute
        // test for it.
        index.placed.emplace(s, Located{ip_node, mode != modes.end() ? mode->second : wxTreeItemId(), node});
      }

      // Mode nodes count as children too, so an IP that lists modes but no routable signal stays.
      // An IP without any child is removed, and its index entry keeps an invalid node that Locate
      // treats as unknown.
      if (_device_tree->ItemHasChildren(ip_node)) {
        index.node = ip_node;
      } else {
        _device_tree->Delete(ip_node);
        index.placed.clear();
      }
      _ip_index.emplace(it.key(), std::move(index));
    }
  }

  if (_route_ds) {
    for (const auto& [route, row] : _route_ds->data()) {
      const std::optional<std::string> ip = _route_ds->get_fun_ip(route);
      if (!ip) {
        SPDLOG_DEBUG("{} failed to get ip", route);
        continue;
      }
      AddRoute(*ip, route);
    }
  }
  _device_tree->Expand(root);
}

// The index goes together with the items, because its ids mean nothing once the tree has deleted
// them.
void PeripheralPanelEx::SetDataSource() {
  _chip.clear();
  _route_ds.reset();
  _ip_index.clear();
  _device_tree->DeleteAllItems();
}

// An unknown IP or route gives ids that are all invalid. Testing the signal id is enough for
// callers, since the IP id is stored along with it.
PeripheralPanelEx::Located PeripheralPanelEx::Locate(const std::string& ip, const std::string& route) const {
  auto it = _ip_index.find(ip);
  if (it == _ip_index.end() || !it->second.node.IsOk()) return {};
  auto placed = it->second.placed.find(route);
  if (placed == it->second.placed.end()) return {};
  return placed->second;
}

// A node without a state yet is clear.
bool PeripheralPanelEx::IsChecked(const wxTreeItemId& item) const {
  return item.IsOk() && _device_tree->GetItemState(item) == STATE_CHECKED;
}

// Setting a state from code raises no state image click, so AddRoute and DelRoute can change boxes
// without triggering a command.
void PeripheralPanelEx::SetChecked(const wxTreeItemId& item, bool checked) {
  if (item.IsOk()) _device_tree->SetItemState(item, checked ? STATE_CHECKED : STATE_CLEAR);
}

// Collects the direct children only; the signals under a mode need a second call on that mode.
std::vector<wxTreeItemId> PeripheralPanelEx::Children(const wxTreeItemId& item) const {
  std::vector<wxTreeItemId> out;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = _device_tree->GetFirstChild(item, cookie); c.IsOk();
       c = _device_tree->GetNextChild(item, cookie))
    out.push_back(c);
  return out;
}

bool PeripheralPanelEx::AnyChildChecked(const wxTreeItemId& item) const {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = _device_tree->GetFirstChild(item, cookie); c.IsOk();
       c = _device_tree->GetNextChild(item, cookie))
    if (IsChecked(c)) return true;
  return false;
}

int PeripheralPanelEx::NodeType(const wxTreeItemId& item) const {
  if (!item.IsOk()) return -1;
  const auto* data = dynamic_cast<const TreeNodeData*>(_device_tree->GetItemData(item));
  return data ? data->type : -1;
}

// Repeating a route is harmless, as boxes already ticked are left alone. A signal the user has
// just ticked still gets its mode and IP ticked here.
void PeripheralPanelEx::AddRoute(const std::string& ip, const std::string& route) {
  const Located n = Locate(ip, route);
  if (!n.signal.IsOk()) return;
  if (!IsChecked(n.signal)) SetChecked(n.signal, true);
  if (n.mode.IsOk() && !IsChecked(n.mode)) SetChecked(n.mode, true);
  if (!IsChecked(n.ip)) SetChecked(n.ip, true);
  _device_tree->Refresh();
}

// With two routed signals in an IP's only checked mode, removing the first clears just its own
// box; removing the second clears the signal, then the mode, then the IP if no other child is
// checked.
void PeripheralPanelEx::DelRoute(const std::string& ip, const std::string& route) {
  const Located n = Locate(ip, route);
  if (!n.signal.IsOk()) return;
  if (IsChecked(n.signal)) SetChecked(n.signal, false);
  // The mode is settled first, so the last route of the last checked mode clears the IP as well.
  if (n.mode.IsOk() && IsChecked(n.mode) && !AnyChildChecked(n.mode)) SetChecked(n.mode, false);
  if (IsChecked(n.ip) && !AnyChildChecked(n.ip)) SetChecked(n.ip, false);
  _device_tree->Refresh();
}

void PeripheralPanelEx::JumpRoute(const std::string& ip, const std::string& route) {
  const Located n = Locate(ip, route);
  if (!n.signal.IsOk()) return;
  _device_tree->SelectItem(n.signal);  // raises the selection event: OnItemChanged posts the jump
  _device_tree->EnsureVisible(n.signal);
}

// An empty result means that the pin, the IP or the register value is unknown; TryAdd and PostDel
// then post nothing.
UserParams PeripheralPanelEx::SignalParams(const std::string& signal) const {
  if (!_route_ds) return {};
  const auto pin = _route_ds->get_fun_pin(signal);
  const auto ip = _route_ds->get_fun_ip(signal);
  const auto rfv = _route_ds->get_fun_reg_field_value(signal);
  if (!pin || !ip || !rfv) return {};
  return ppr::route_params(*pin, signal, *ip, rfv->reg, rfv->field, rfv->value);
}

// Asks only when the signal's pin already carries routes. Adding "A" to a pin that holds "B" shows
// "A|B", the new name first; No refuses, and without a known pin or an existing route the addition
// passes unasked.
bool PeripheralPanelEx::AcceptAddition(const std::string& signal) {
  const auto pin = _route_ds ? _route_ds->get_fun_pin(signal) : std::nullopt;
  if (!pin) return true;
  std::vector<std::string> names = _route_ds->get_exist_route(*pin);
  if (names.empty()) return true;
  names.insert(names.begin(), signal);
  const std::string text = fmt::format(fmt::runtime(ui::S8(_str_collision)), ppr::join(names, "|"));
  return ui::ShowMessage(this, ui::U8(text), wxYES_NO | wxICON_WARNING, _language) != wxNO;
}

// True means that the command was posted, not that the route exists. The signal name is read back
// from the node's label, so the label must stay the exact name used by the data source.
bool PeripheralPanelEx::TryAdd(const wxTreeItemId& signal_node) {
  const std::string signal = ui::S8(_device_tree->GetItemText(signal_node));
  UserParams params = SignalParams(signal);
  if (params.empty()) return false;
  if (!AcceptAddition(signal)) return false;
  PostUserCmd(this, CMD_ADD_ROUTE, SRC_IP, std::move(params));
  return true;
}

void PeripheralPanelEx::PostDel(const wxTreeItemId& signal_node) {
  const std::string signal = ui::S8(_device_tree->GetItemText(signal_node));
  UserParams params = SignalParams(signal);
  if (params.empty()) return;
  PostUserCmd(this, CMD_DEL_ROUTE, SRC_IP, std::move(params));
}

// The box is flipped first because OnItemChecked reads the new state to choose between adding and
// deleting.
void PeripheralPanelEx::OnStateImageClick(wxTreeEvent& e) {
  const wxTreeItemId item = e.GetItem();
  if (NodeType(item) < 0) return;
  SetChecked(item, !IsChecked(item));
  OnItemChecked(item);
}

// The tree selects the node under a button press before the click ends; on a check box that would post
// a jump ahead of the toggle. A press on a node's check box is therefore kept from the tree, which still
// reports the release as a state image click (the toggle); everywhere else the tree acts as usual.
void PeripheralPanelEx::OnTreeLeftDown(wxMouseEvent& e) {
  int flags = 0;
  const wxTreeItemId item = _device_tree->HitTest(e.GetPosition(), flags);
  if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMSTATEICON) && NodeType(item) >= 0) return;
  e.Skip();
}

// Only a plain space toggles; other keys, and space with a modifier, go on to the tree.
void PeripheralPanelEx::OnKeyDown(wxTreeEvent& e) {
  if (e.GetKeyCode() != WXK_SPACE || e.GetKeyEvent().HasModifiers()) {
    e.Skip();
    return;
  }
  wxTreeItemId item = _device_tree->GetFocusedItem();
  if (!item.IsOk()) item = _device_tree->GetSelection();
  if (NodeType(item) < 0) return;
  SetChecked(item, !IsChecked(item));
  OnItemChecked(item);
}

// Expects the node's box to show the wanted state already. Boxes of child nodes are not changed
// here: they follow when AddRoute or DelRoute is called for their signals.
void PeripheralPanelEx::OnItemChecked(const wxTreeItemId& item) {
  const bool checked = IsChecked(item);
  switch (NodeType(item)) {
    case NODE_SIGNAL:
      if (!checked) {
        PostDel(item);
      } else if (!TryAdd(item)) {
        SetChecked(item, false);
        _device_tree->Refresh();
      }
      break;
    case NODE_MODE:
      if (!checked) {
        for (const wxTreeItemId& s : Children(item))
          if (IsChecked(s)) PostDel(s);
      } else {
        // The mode keeps its tick if at least one signal was checked before or has just been
        // posted. With three clear signals, one accepted and two refused, it stays; with all three
        // refused it is cleared again.
        bool kept = false;
        for (const wxTreeItemId& s : Children(item)) {
          if (IsChecked(s))
            kept = true;
          else if (TryAdd(s))
            kept = true;
        }
        if (!kept) {
          SetChecked(item, false);
          _device_tree->Refresh();
        }
      }
      break;
    case NODE_IP:
      if (!checked) {
        // Children may be modes or signals placed directly under the IP. Skipping a clear mode
        // relies on AddRoute ticking the mode along with its signal.
        for (const wxTreeItemId& c : Children(item)) {
          if (!IsChecked(c)) continue;
          if (NodeType(c) == NODE_MODE) {
            for (const wxTreeItemId& s : Children(c))
              if (IsChecked(s)) PostDel(s);
          } else {
            PostDel(c);
          }
        }
      } else {
        // Only the first clear mode is added: the modes are alternative pin mappings of one IP.
        bool mode_taken = false;
        // With clear modes M1 and M2 and a clear direct signal S, this tries the signals of M1 and
        // S but leaves M2 out. Each signal may bring up its own collision question.
        for (const wxTreeItemId& c : Children(item)) {
          if (IsChecked(c)) continue;
          if (NodeType(c) == NODE_MODE) {
            if (mode_taken) continue;
            mode_taken = true;
            for (const wxTreeItemId& s : Children(c))
              if (!IsChecked(s)) TryAdd(s);
          } else {
            TryAdd(c);
          }
        }
      }
      break;
    default:
      break;
  }
}

// Selecting an IP or a mode posts nothing; only signals have a route to jump to.
void PeripheralPanelEx::OnItemChanged(wxTreeEvent& e) {
  const wxTreeItemId item = e.GetItem();
  if (NodeType(item) != NODE_SIGNAL) return;
  PostUserCmd(this, CMD_JUMP_INTO_ROUTE, SRC_NONE, {ui::S8(_device_tree->GetItemText(item))});
}

// Only children without a state are given the clear box, so a signal that AddRoute ticked while
// its parent was collapsed keeps its tick.
void PeripheralPanelEx::OnItemExpanding(wxTreeEvent& e) {
  for (const wxTreeItemId& c : Children(e.GetItem()))
    if (_device_tree->GetItemState(c) == wxTREE_ITEMSTATE_NONE && NodeType(c) >= 0) SetChecked(c, false);
  e.Skip();
}

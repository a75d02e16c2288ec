// Peripheral view: the chip's IPs, their modes and signals as a tree with check boxes. A checked signal
// node stands for a route of the shared route table; every tick or clear is posted as user commands and
// the check marks follow the table only through AddRoute/DelRoute.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/treectrl.h>

#include "app/user_event.h"
#include "form/peripheral_panel_form.h"
#include "ppr/model/json_types.h"
#include "ppr/model/route_table.h"

// Item data of every IP, mode and signal node (the root has none).
enum TreeNodeType { NODE_IP = 0, NODE_MODE = 1, NODE_SIGNAL = 2 };

class TreeNodeData : public wxTreeItemData {
 public:
  explicit TreeNodeData(TreeNodeType t) : type(t) {}
  TreeNodeType type;
};

class PeripheralPanelEx : public PeripheralPanel {
 public:
  PeripheralPanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir);

  void SetLanguage(const std::string& language);

  // Rebuilds the tree for an opened project. `ip_dict` is the chip description's "ip" object; it is read
  // here and indexed, not kept. The route table is shared with the function view; the view keeps its
  // own reference until the next SetDataSource, and only reads it. A null table gives no check marks.
  void SetDataSource(const std::string& chip, const ppr::Json& ip_dict,
                     std::shared_ptr<const ppr::RoutePanelDS> route_ds);
  // Forgets the chip and the table and leaves the tree without any node.
  void SetDataSource();
  // The route table the check marks follow; null without a project.
  const ppr::RoutePanelDS* RouteDataSource() const { return _route_ds.get(); }

  // Bring the check marks of one signal, its mode and its IP in line after the route was added/removed.
  void AddRoute(const std::string& ip, const std::string& route);
  void DelRoute(const std::string& ip, const std::string& route);
  // Selects the signal's node; the selection event then posts CMD_JUMP_INTO_ROUTE.
  void JumpRoute(const std::string& ip, const std::string& route);

  wxTreeCtrl* GetTree() const { return _device_tree; }

 private:
  struct Located {
    wxTreeItemId ip, mode, signal;
  };
  // Index of one IP's nodes, so that locating a signal never searches the tree by text.
  struct IpIndex {
    wxTreeItemId node;                             // invalid when the IP node was removed (no usable signal, no mode)
    std::unordered_map<std::string, bool> listed;  // names of the IP's "signal" list
    // Signal name -> the mode node it was placed under (invalid when directly under the IP) and its node.
    std::unordered_map<std::string, Located> placed;
  };

  Located Locate(const std::string& ip, const std::string& route) const;
  bool IsChecked(const wxTreeItemId& item) const;
  void SetChecked(const wxTreeItemId& item, bool checked);
  bool AnyChildChecked(const wxTreeItemId& item) const;
  std::vector<wxTreeItemId> Children(const wxTreeItemId& item) const;
  int NodeType(const wxTreeItemId& item) const;  // -1 for the root or an invalid item

  // Route parameters of a signal from the route table's catalogue; empty when it cannot be routed.
  UserParams SignalParams(const std::string& signal) const;
  // Collision prompt; true when the addition is accepted.
  bool AcceptAddition(const std::string& signal);
  // Posts the addition of one clear signal node after the prompt; true when accepted.
  bool TryAdd(const wxTreeItemId& signal_node);
  void PostDel(const wxTreeItemId& signal_node);

  void OnTreeLeftDown(wxMouseEvent& e);
  void OnStateImageClick(wxTreeEvent& e);
  void OnKeyDown(wxTreeEvent& e);
  void OnItemChecked(const wxTreeItemId& item);  // the node already shows its new state
  void OnItemChanged(wxTreeEvent& e);
  void OnItemExpanding(wxTreeEvent& e);  // gives children that have none their clear check box

  std::string _language;
  std::string _chip;
  std::shared_ptr<const ppr::RoutePanelDS> _route_ds;
  std::unordered_map<std::string, IpIndex> _ip_index;
  wxTreeCtrl* _device_tree = nullptr;
  wxString _str_collision;
};

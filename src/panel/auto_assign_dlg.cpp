/*
 * Lets the user tick peripherals, choose a mode and voltage for each, and ask the solver for a
 * pin-out. Each entry of _rows ties one solver choice to its tree items. Ticks live in the tree,
 * mode and voltage in the row, and Needs() merges them. Solve() hands the result to ppr::solve and
 * shows a plan or a conflict. Input changes go through Stale(), which drops the plan and disables
 * Apply, so a kept plan fits the input shown. Apply only ends the dialog with wxID_APPLY; the
 * plan's commands are not run here.
 */
#include "panel/auto_assign_dlg.h"

#include <wx/sizer.h>

#include <fmt/format.h>

#include "form/ui_util.h"
#include "ppr/model/text_util.h"

namespace {

// These numbers must match the order of the AppendColumn calls in the constructor.
constexpr unsigned kColName = 0, kColMode = 1, kColVoltage = 2, kColResult = 3;

}  // namespace

// The order of the steps matters: rows must exist before `needs` can be shown in them, and the
// handlers are bound last, so filling the dialog does not run them.
AutoAssignDlg::AutoAssignDlg(wxWindow* parent, const std::string& language, const ppr::OpenProject& project,
                             const std::vector<ppr::Need>& needs, bool allow_moves)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(820, 640),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      _project(project),
      _language(language) {
  SetTitle(T("Auto-assign", "自动分配"));
  // Without signals there are no choices, so the tree stays empty and Solve only asks for a tick.
  if (project.signals()) _choices = ppr::need_choices(*project.signals(), project.ip_modes());
  _voltages = ppr::supported_voltages(project.power_domains());

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* hint = new wxStaticText(
      this, wxID_ANY,
      T("Tick the peripherals the board needs. Solve finds modes and pins for them without collisions; Apply "
        "makes the change (one Undo takes it back).",
        "勾选板子需要的外设。“求解”为它们找出不冲突的模式和引脚；“应用”执行修改（一次撤销即可全部撤回）。"));
  hint->Wrap(780);
  top->Add(hint, 0, wxALL | wxEXPAND, 8);

  m_tree =
      new wxTreeListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 260), wxTL_SINGLE | wxTL_CHECKBOX | wxTL_3STATE);
  m_tree->AppendColumn(T("Peripheral", "外设"), 220);
  m_tree->AppendColumn(T("Mode", "模式"), 90);
  m_tree->AppendColumn(T("Voltage", "电压"), 90);
  m_tree->AppendColumn(T("Result", "结果"), 160);
  top->Add(m_tree, 3, wxLEFT | wxRIGHT | wxEXPAND, 8);

  auto* choices = new wxBoxSizer(wxHORIZONTAL);
  choices->Add(new wxStaticText(this, wxID_ANY, T("Mode:", "模式:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  m_mode = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(120, -1));
  choices->Add(m_mode, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
  choices->Add(new wxStaticText(this, wxID_ANY, T("Voltage:", "电压:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  m_voltage = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(120, -1));
  choices->Add(m_voltage, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
  m_allow_moves = new wxCheckBox(this, wxID_ANY, T("Allow moving other peripherals", "允许移动其他外设"));
  m_allow_moves->SetValue(allow_moves);
  choices->Add(m_allow_moves, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(choices, 0, wxALL | wxEXPAND, 8);

  m_result = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 160),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
  top->Add(m_result, 2, wxLEFT | wxRIGHT | wxEXPAND, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  m_solve = new wxButton(this, wxID_ANY, T("Solve", "求解"));
  m_apply = new wxButton(this, wxID_APPLY, T("Apply", "应用"));
  m_close = new wxButton(this, wxID_CANCEL, T("Close", "关闭"));
  buttons->Add(m_solve, 0, wxRIGHT, 8);
  buttons->Add(m_apply, 0, wxRIGHT, 8);
  buttons->Add(m_close, 0);
  top->Add(buttons, 0, wxALL | wxEXPAND, 8);
  SetSizer(top);
  // Escape acts like the Close button, so both end with wxID_CANCEL, which a caller can tell from
  // wxID_APPLY.
  SetEscapeId(wxID_CANCEL);

  // One row per peripheral, its signals below it, all ticked: ticking the peripheral wants all of them.
  _rows.reserve(_choices.size());
  const wxTreeListItem root = m_tree->GetRootItem();
  for (const ppr::NeedChoice& c : _choices) {
    IpRow row;
    // The row points into _choices, so that vector must not be changed once the rows exist.
    row.choice = &c;
    row.item = m_tree->AppendItem(root, ui::U8(c.ip));
    for (const std::string& base : c.bases) row.signals.push_back(m_tree->AppendItem(row.item, ui::U8(base)));
    // Taken before push_back, the size is the index this row is about to get. Should a name occur
    // twice, emplace keeps the first index.
    _row_of_ip.emplace(c.ip, _rows.size());
    _rows.push_back(std::move(row));
  }
  for (IpRow& row : _rows) ShowRowTexts(row);
  for (const ppr::Need& n : needs) {
    auto it = _row_of_ip.find(n.ip);
    // A need for a peripheral that is not among the choices is skipped.
    if (it == _row_of_ip.end()) continue;
    IpRow& row = _rows[it->second];
    // An empty signal list means the whole peripheral; Needs() writes the same form when every
    // signal is ticked.
    if (n.signals.empty()) {
      m_tree->CheckItemRecursively(row.item, wxCHK_CHECKED);
    } else {
      for (std::size_t i = 0; i < row.signals.size(); ++i) {
        const bool wanted = std::find(n.signals.begin(), n.signals.end(), row.choice->bases[i]) != n.signals.end();
        m_tree->CheckItem(row.signals[i], wanted ? wxCHK_CHECKED : wxCHK_UNCHECKED);
      }
      // One child is enough here, because the parent's state is worked out from all of its
      // children.
      if (!row.signals.empty()) m_tree->UpdateItemParentStateRecursively(row.signals.front());
    }
    // In a row the empty string stands for "any"; Needs() turns it back into an unset optional.
    row.mode = n.mode.value_or("");
    row.voltage = n.voltage.value_or("");
    ShowRowTexts(row);
  }
  // Nothing is selected yet, so both choices start disabled and hold only "any".
  ShowChoicesOf(nullptr);
  m_apply->Disable();

  m_tree->Bind(wxEVT_TREELIST_ITEM_CHECKED, &AutoAssignDlg::OnChecked, this);
  m_tree->Bind(wxEVT_TREELIST_SELECTION_CHANGED, &AutoAssignDlg::OnSelected, this);
  // The choices below the list set the selected peripheral's mode and voltage; item 0 is "any".
  m_mode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    const IpRow* row = SelectedRow();
    const int i = m_mode->GetSelection();
    // Entry 0 is "any", so the list is offset by one: selection 2 means modes[1]. Selection 0, or
    // -1 for none, stores the empty string.
    if (row) Choose(row->choice->ip, &IpRow::mode, i > 0 ? row->choice->modes[static_cast<std::size_t>(i - 1)] : "");
  });
  m_voltage->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    const IpRow* row = SelectedRow();
    const int i = m_voltage->GetSelection();
    if (row) Choose(row->choice->ip, &IpRow::voltage, i > 0 ? _voltages[static_cast<std::size_t>(i - 1)] : "");
  });
  m_allow_moves->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Stale(); });
  m_solve->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Solve(); });
  m_apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (_plan) EndModal(wxID_APPLY);
  });
  CentreOnParent();
}

wxString AutoAssignDlg::T(const char* eng, const char* cn) const { return ui::Pick(ui::Tr{eng, cn}, _language); }

// Accepts the item of a peripheral or of one of its signals and returns the peripheral's row in
// both cases, or null when there is no valid item. This lets a selected signal show and change its
// peripheral's mode and voltage.
AutoAssignDlg::IpRow* AutoAssignDlg::RowOf(wxTreeListItem item) {
  if (!item.IsOk()) return nullptr;
  for (IpRow& row : _rows) {
    if (row.item == item) return &row;
    for (const wxTreeListItem& s : row.signals)
      if (s == item) return &row;
  }
  return nullptr;
}

const AutoAssignDlg::IpRow* AutoAssignDlg::FindRow(const std::string& ip) const {
  auto it = _row_of_ip.find(ip);
  return it == _row_of_ip.end() ? nullptr : &_rows[it->second];
}

AutoAssignDlg::IpRow* AutoAssignDlg::SelectedRow() { return RowOf(m_tree->GetSelection()); }

// Reads the ticks from the tree and the mode and voltage from the rows. The needs come out in row
// order, and Solve() relies on their positions when it matches the answer to them.
std::vector<ppr::Need> AutoAssignDlg::Needs() const {
  std::vector<ppr::Need> needs;
  for (const IpRow& row : _rows) {
    // Only a fully unticked peripheral is left out; a partly ticked one is in the third state and
    // still counts.
    if (m_tree->GetCheckedState(row.item) == wxCHK_UNCHECKED) continue;
    ppr::Need n;
    n.ip = row.choice->ip;
    bool all = true;
    for (std::size_t i = 0; i < row.signals.size(); ++i) {
      if (m_tree->GetCheckedState(row.signals[i]) == wxCHK_CHECKED)
        n.signals.push_back(row.choice->bases[i]);
      else
        all = false;
    }
    // With two signals A and B, ticking A alone gives the list {A}, while ticking both gives an
    // empty list, meaning all. A peripheral without signals also ends up here with an empty list.
    if (all) n.signals.clear();
    if (!row.mode.empty()) n.mode = row.mode;
    if (!row.voltage.empty()) n.voltage = row.voltage;
    needs.push_back(std::move(n));
  }
  return needs;
}

// Does in code what a click does in the tree. An empty `signal` means the whole peripheral. An
// unknown peripheral changes nothing and keeps the plan; an unknown signal changes no tick but
// still drops the plan.
void AutoAssignDlg::Tick(const std::string& ip, const std::string& signal, bool on) {
  auto it = _row_of_ip.find(ip);
  if (it == _row_of_ip.end()) return;
  IpRow& row = _rows[it->second];
  const wxCheckBoxState state = on ? wxCHK_CHECKED : wxCHK_UNCHECKED;
  if (signal.empty()) {
    m_tree->CheckItemRecursively(row.item, state);
  } else {
    for (std::size_t i = 0; i < row.signals.size(); ++i)
      if (row.choice->bases[i] == signal) {
        m_tree->CheckItem(row.signals[i], state);
        m_tree->UpdateItemParentStateRecursively(row.signals[i]);
      }
  }
  Stale();
}

void AutoAssignDlg::ChooseMode(const std::string& ip, const std::string& mode) { Choose(ip, &IpRow::mode, mode); }

void AutoAssignDlg::ChooseVoltage(const std::string& ip, const std::string& voltage) {
  Choose(ip, &IpRow::voltage, voltage);
}

// The member pointer selects the mode or the voltage of the row, so both follow the same steps:
// store, redraw the row, drop the plan. An empty value means "any", and an unknown peripheral is
// ignored.
void AutoAssignDlg::Choose(const std::string& ip, std::string IpRow::*field, const std::string& value) {
  auto it = _row_of_ip.find(ip);
  if (it == _row_of_ip.end()) return;
  IpRow& row = _rows[it->second];
  row.*field = value;
  ShowRowTexts(row);
  // The choices below the tree describe the selected peripheral only, so a change to another row
  // must not touch them.
  if (SelectedRow() == &row) ShowChoicesOf(&row);
  Stale();
}

// Returns the text the tree shows at the moment, including the outcome of the last solve, or an
// empty string for an unknown peripheral.
wxString AutoAssignDlg::RowText(const std::string& ip, unsigned column) const {
  const IpRow* row = FindRow(ip);
  return row ? m_tree->GetItemText(row->item, column) : wxString();
}

// Rebuilds both lists from scratch for the given row; null leaves them disabled with "any" alone.
// Setting a selection from code sends no choice event, so this does not run the handlers that call
// Choose().
void AutoAssignDlg::ShowChoicesOf(const IpRow* row) {
  m_mode->Clear();
  m_voltage->Clear();
  m_mode->Append(T("any", "任意"));
  m_voltage->Append(T("any", "任意"));
  m_mode->SetSelection(0);
  m_voltage->SetSelection(0);
  m_mode->Enable(row != nullptr && !row->choice->modes.empty());
  m_voltage->Enable(row != nullptr && !_voltages.empty());
  if (!row) return;
  for (std::size_t i = 0; i < row->choice->modes.size(); ++i) {
    m_mode->Append(ui::U8(row->choice->modes[i]));
    // The position is shifted by one because "any" was appended first: modes[0] is entry 1.
    if (row->choice->modes[i] == row->mode) m_mode->SetSelection(static_cast<int>(i + 1));
  }
  for (std::size_t i = 0; i < _voltages.size(); ++i) {
    m_voltage->Append(ui::U8(_voltages[i]));
    if (_voltages[i] == row->voltage) m_voltage->SetSelection(static_cast<int>(i + 1));
  }
}

void AutoAssignDlg::ShowRowTexts(const IpRow& row) {
  m_tree->SetItemText(row.item, kColMode, row.mode.empty() ? T("any", "任意") : ui::U8(row.mode));
  m_tree->SetItemText(row.item, kColVoltage, row.voltage.empty() ? T("any", "任意") : ui::U8(row.voltage));
}

// Drops only what a solve has produced; the ticks, modes and voltages stay as they are.
void AutoAssignDlg::Stale() {
  // A plan or conflict shown for other needs would mislead: it goes with the plan.
  _plan.reset();
  m_result->Clear();
  m_apply->Disable();
  for (const IpRow& row : _rows) m_tree->SetItemText(row.item, kColResult, wxEmptyString);
}

// Keeps a peripheral and its signals in step: a click on the peripheral passes its state down, a
// click on a signal works out the parent's state again.
void AutoAssignDlg::OnChecked(wxTreeListEvent& event) {
  const wxTreeListItem item = event.GetItem();
  if (IpRow* row = RowOf(item)) {
    // The third state counts as ticked here, so after a click on the peripheral its signals are
    // either all ticked or all unticked.
    if (item == row->item)
      m_tree->CheckItemRecursively(item,
                                   m_tree->GetCheckedState(item) == wxCHK_UNCHECKED ? wxCHK_UNCHECKED : wxCHK_CHECKED);
    else
      m_tree->UpdateItemParentStateRecursively(item);
  }
  Stale();
}

void AutoAssignDlg::OnSelected(wxTreeListEvent&) { ShowChoicesOf(SelectedRow()); }

void AutoAssignDlg::Solve() {
  // Clearing first means that the early returns below leave no old plan behind and Apply disabled.
  Stale();
  // This one list goes to the solver and to the display functions, because the answer refers to
  // needs by position.
  const std::vector<ppr::Need> needs = Needs();
  if (needs.empty()) {
    m_result->SetValue(T("Tick at least one peripheral.", "请至少勾选一个外设。"));
    return;
  }
  // The project must have routes and pins by now, since both pointers are dereferenced.
  ppr::SolveInput in{*_project.routes(),  *_project.pins(), _project.power_domains(),
                     _project.ip_modes(), _project.power(), needs,
                     AllowMoves()};
  ppr::SolveResult result;
  // A standard exception from the solver becomes text in the result box, and the dialog stays open
  // for another try.
  try {
    result = ppr::solve(in);
  } catch (const std::exception& e) {
    m_result->SetValue(T("Cannot solve: ", "无法求解: ") + ui::U8(e.what()));
    return;
  }
  if (const ppr::Plan* plan = std::get_if<ppr::Plan>(&result)) {
    ShowPlan(*plan, needs);
    // A plan without commands is shown but not kept: there is nothing to apply, so Apply stays
    // disabled.
    if (!plan->commands.empty()) {
      _plan = *plan;
      m_apply->Enable();
    }
  } else {
    ShowConflict(std::get<ppr::Conflict>(result), needs);
  }
}

// Writes one line per placed need, then the changes, then a summary, and fills the Result column
// of the rows concerned. The text is collected as UTF-8 and converted once at the end.
void AutoAssignDlg::ShowPlan(const ppr::Plan& plan, const std::vector<ppr::Need>& needs) {
  const bool cn = ui::IsChinese(_language);
  std::string text;
  for (std::size_t i = 0; i < plan.needs.size() && i < needs.size(); ++i) {
    const ppr::NeedPlacement& p = plan.needs[i];
    std::vector<std::string> placed;
    for (const ppr::PlacedRoute& r : p.routes) placed.push_back(r.route + " " + r.pin);
    // For a peripheral X in mode M with route A on pin 1 and route B on pin 2, the line reads "X
    // M: A 1, B 2". Without a mode the M is left out.
    text += p.ip + (p.mode ? " " + *p.mode : std::string()) + ": " + ppr::join(placed, ", ") + "\n";
    // The column shows the mode that was picked, which matters most where the user left it at
    // "any"; a need without a mode reads "placed".
    if (const IpRow* row = FindRow(p.ip))
      m_tree->SetItemText(row->item, kColResult, p.mode ? ui::U8(*p.mode) : T("placed", "已放置"));
  }
  if (!plan.added.empty()) text += (cn ? "增加: " : "added: ") + ppr::join(plan.added, ", ") + "\n";
  if (!plan.removed.empty()) text += (cn ? "删除: " : "removed: ") + ppr::join(plan.removed, ", ") + "\n";
  for (const ppr::MovedRoute& m : plan.moved)
    text += fmt::format("{}{} -> {} ({})\n", cn ? "移动: " : "moved: ", m.from, m.to, m.pin);
  for (const ppr::VoltageSet& v : plan.voltages)
    text += fmt::format("{}{} {}\n", cn ? "电压: " : "voltage: ", v.domain, v.voltage);
  if (plan.commands.empty()) {
    text += cn ? "项目已满足这些需求，无需修改。" : "The project already meets these needs: nothing to change.";
  } else if (cn) {
    text += fmt::format("增加 {} 个功能，删除 {} 个，移动 {} 个，设置 {} 个电压", plan.added.size(),
                        plan.removed.size(), plan.moved.size(), plan.voltages.size());
  } else {
    // Only the two nouns change with the count, for example "1 route added, 0 removed, 2 moved, 0
    // voltages set".
    text += fmt::format("{} route{} added, {} removed, {} moved, {} voltage{} set", plan.added.size(),
                        plan.added.size() == 1 ? "" : "s", plan.removed.size(), plan.moved.size(), plan.voltages.size(),
                        plan.voltages.size() == 1 ? "" : "s");
  }
  m_result->SetValue(ui::U8(text));
}

// Lists what cannot be met together and marks the rows concerned in the Result column. Both
// conflict.needs and conflict.unplaceable hold positions in `needs`, so the caller must pass the
// same list it gave to the solver.
void AutoAssignDlg::ShowConflict(const ppr::Conflict& conflict, const std::vector<ppr::Need>& needs) {
  const bool cn = ui::IsChinese(_language);
  std::string text = cn ? "以下各项无法同时满足:\n" : "No pin-out meets these together:\n";
  for (std::size_t i : conflict.needs) {
    // A position beyond the list is skipped instead of being read out of range.
    if (i >= needs.size()) continue;
    // Tells a need that has no fitting mode from one that only clashes with the others, in the
    // text and in the row.
    const bool unplaceable =
        std::find(conflict.unplaceable.begin(), conflict.unplaceable.end(), i) != conflict.unplaceable.end();
    text += (cn ? "  需求 " : "  need ") + ppr::format_need(needs[i]);
    if (unplaceable) text += cn ? "（没有可用的模式）" : " (no mode of it fits)";
    text += "\n";
    if (const IpRow* row = FindRow(needs[i].ip))
      m_tree->SetItemText(row->item, kColResult, unplaceable ? T("no mode fits", "无可用模式") : T("conflict", "冲突"));
  }
  for (const ppr::ConflictRoute& r : conflict.locked)
    text += cn ? fmt::format("  固定的功能 {}（引脚 {}）\n", r.route, r.pin)
               : fmt::format("  locked route {} on {}\n", r.route, r.pin);
  for (const std::string& ip : conflict.movable) text += (cn ? "  可移动的外设 " : "  movable peripheral ") + ip + "\n";
  // Pins and domains get a line only when there are some, so no heading stands without entries.
  if (!conflict.pins.empty()) text += (cn ? "引脚: " : "pins: ") + ppr::join(conflict.pins, ", ") + "\n";
  if (!conflict.domains.empty()) text += (cn ? "电源域: " : "domains: ") + ppr::join(conflict.domains, ", ") + "\n";
  m_result->SetValue(ui::U8(text));
}

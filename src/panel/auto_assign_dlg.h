// The auto-assign dialog: the engineer ticks the peripherals the board needs (and, per peripheral, the
// signals, a mode and an IO voltage); Solve shows the plan that places them or the conflict that stops
// them; Apply closes the dialog with the plan for the window to post as one change-log entry.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treelist.h>

#include "ppr/model/open_project.h"
#include "ppr/solve/auto_assign.h"
#include "ppr/solve/need_choices.h"

class AutoAssignDlg : public wxDialog {
 public:
  // `project` is read when Solve runs and must outlive the dialog. `needs` are shown ticked: the needs
  // the engineer stated last time for this project.
  AutoAssignDlg(wxWindow* parent, const std::string& language, const ppr::OpenProject& project,
                const std::vector<ppr::Need>& needs, bool allow_moves);

  // The needs the list states now, in list order: a ticked peripheral with its ticked signals (none
  // listed when all are ticked), its mode and its voltage.
  std::vector<ppr::Need> Needs() const;
  bool AllowMoves() const { return m_allow_moves->GetValue(); }
  // The plan of the last Solve, while nothing was changed since; what Apply posts.
  const std::optional<ppr::Plan>& PlanToApply() const { return _plan; }

  // Runs the solver on the stated needs and shows the plan or the conflict (the Solve button).
  void Solve();
  // Ticks or unticks a peripheral, or one of its signals (`signal` empty: the peripheral), as a click on
  // its check box does.
  void Tick(const std::string& ip, const std::string& signal, bool on);
  // Chooses the mode or the voltage of a peripheral (empty: any), as the choices below the list do.
  void ChooseMode(const std::string& ip, const std::string& mode);
  void ChooseVoltage(const std::string& ip, const std::string& voltage);
  // The list's row text of a peripheral in a column (0 name, 1 mode, 2 voltage, 3 result).
  wxString RowText(const std::string& ip, unsigned column) const;

  wxTreeListCtrl* m_tree = nullptr;
  wxChoice* m_mode = nullptr;
  wxChoice* m_voltage = nullptr;
  wxCheckBox* m_allow_moves = nullptr;
  wxTextCtrl* m_result = nullptr;
  wxButton* m_solve = nullptr;
  wxButton* m_apply = nullptr;
  wxButton* m_close = nullptr;

 private:
  struct IpRow {
    const ppr::NeedChoice* choice = nullptr;
    wxTreeListItem item;
    std::vector<wxTreeListItem> signals;  // one per base name, in the choice's order
    std::string mode, voltage;            // empty: any
  };

  wxString T(const char* eng, const char* cn) const;
  IpRow* RowOf(wxTreeListItem item);
  const IpRow* FindRow(const std::string& ip) const;
  // The peripheral of the selected row (a signal's peripheral when a signal is selected).
  IpRow* SelectedRow();
  void ShowChoicesOf(const IpRow* row);
  // Sets the peripheral's mode or voltage (`field`) as its choice below the list does.
  void Choose(const std::string& ip, std::string IpRow::*field, const std::string& value);
  void ShowRowTexts(const IpRow& row);
  // The list or a choice changed: the last plan no longer matches what is stated.
  void Stale();
  void ShowPlan(const ppr::Plan& plan, const std::vector<ppr::Need>& needs);
  void ShowConflict(const ppr::Conflict& conflict, const std::vector<ppr::Need>& needs);

  void OnChecked(wxTreeListEvent& event);
  void OnSelected(wxTreeListEvent& event);

  const ppr::OpenProject& _project;
  std::string _language;
  std::vector<ppr::NeedChoice> _choices;
  std::vector<std::string> _voltages;
  std::vector<IpRow> _rows;
  std::map<std::string, std::size_t> _row_of_ip;
  std::optional<ppr::Plan> _plan;
};

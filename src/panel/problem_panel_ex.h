// The Problems view: the design-rule problems of the open project, one row each in the checks' order,
// with a severity icon, the message and the subjects. A double-click jumps to the row's subject (pin,
// route or power domain) and the context menu offers the problem's quick fixes; both post the ordinary
// user commands, so a fix is logged and undone like an edit made by hand.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form/problem_panel_form.h"
#include "ppr/check/rules.h"

class wxImageList;

class ProblemPanelEx : public ProblemPanel {
 public:
  // The quick fixes of a problem on the project's current tables.
  using FixPlanner = std::function<std::vector<ppr::QuickFix>(const ppr::Problem&)>;

  ProblemPanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir);
  ~ProblemPanelEx() override;

  // Shows the problems in the given order; `planner` answers the context menu until the next call.
  void SetProblems(std::vector<ppr::Problem> problems, FixPlanner planner);
  // No project: an empty list.
  void SetProblems();

  const std::vector<ppr::Problem>& Problems() const { return _problems; }
  ppr::ProblemCounts Counts() const { return ppr::count_problems(_problems); }
  // The notebook caption: "Problems" and, while a project is open, its error and warning counts.
  wxString Caption() const;
  // The same caption for `counts`, absent without a project, before any view exists.
  static wxString CaptionOf(const std::string& language, std::optional<ppr::ProblemCounts> counts);
  wxListCtrl* List() const { return m_list_problems; }

  // Posts the jump commands of row `row`; nothing for a row out of range.
  void JumpToSubject(long row);
  // Posts the commands of the row's fix number `fix` (as the context menu lists them).
  void ApplyFix(long row, std::size_t fix);
  // The fixes the context menu offers for a row.
  std::vector<ppr::QuickFix> FixesOf(long row) const;

  // Where the context menu last opened, in this panel's coordinates (for tests).
  wxPoint PopupPoint() const { return _popup_point; }

 private:
  void OnActivated(wxListEvent& e);
  void OnContextMenu(wxListEvent& e);
  // Shift+F10 and the Menu key open the focused row's menu below its message.
  void OnCharHook(wxKeyEvent& e);
  // The whole message as the tooltip of a row whose message column cuts it.
  void OnListMotion(wxMouseEvent& e);
  // The Go to and quick-fix menu of a row, opened at `at` (the list's client coordinates).
  void ShowRowMenu(long row, const wxPoint& at);
  void PostFix(const ppr::QuickFix& fix);
  // The problem of a list row; nullptr for a row out of range.
  const ppr::Problem* ProblemAt(long row) const;
  // The text the list shows in a cell.
  wxString CellText(long row, long column) const;

  std::string _language;
  std::filesystem::path _icon_dir;
  std::vector<ppr::Problem> _problems;
  FixPlanner _planner;
  bool _open = false;
  wxImageList* _icons = nullptr;
  wxPoint _popup_point;
  long _tip_row = -1;  // the row whose message the list window's tooltip holds
};

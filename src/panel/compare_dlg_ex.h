// The comparison dialog: the open project beside another project file, for routes (IOMux) or power
// domains, with marks per line, synchronised scrolling, a differences-only view and a result file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "form/compare_dlg_form.h"
#include "ppr/export/compare.h"
#include "ppr/model/ppr.h"

class CompareDlgEx : public CompareDlg {
 public:
  // `source` is the open project (left side), read only; it must outlive the dialog.
  CompareDlgEx(wxWindow* parent, const std::string& language, ppr::CompareType type, const ppr::PPR& source);

  void SetLanguage(const std::string& language);

  // The names of the last comparison's four groups, in listing order.
  const std::vector<std::string>& RightBlankList() const { return _right_blank_list; }
  const std::vector<std::string>& LeftBlankList() const { return _left_blank_list; }
  const std::vector<std::string>& DiffList() const { return _diff_list; }
  const std::vector<std::string>& SameList() const { return _same_list; }

 protected:
  void OnCompareClick(wxCommandEvent& event) override;
  void OnSaveClick(wxCommandEvent& event) override;
  void OnDiffToggle(wxCommandEvent& event) override;
  void OnDestFileClick(wxCommandEvent& event) override;
  void OnLeftHandler(wxCommandEvent& event) override;
  void OnRightHandler(wxCommandEvent& event) override;
  void OnScrollHandler(wxUpdateUIEvent& event) override;

 private:
  const ppr::JsonMap& SourceMap() const;
  const ppr::JsonMap& DestMap() const;
  // Empties the three lists, then lists the stored groups; the equal group only when asked.
  void ListGroups(bool with_equal);
  void ClearLists();
  // Rebuilds the sign column for the rows of the left list that are in view.
  void RefreshSignUI();
  // Mirrors a selection made in one list into the other list and into the sign column.
  // Sends the other list to the row where the leading list now stands.
  void StartFollow(bool left_leads, int lead);
  void MirrorSelection(int row, const wxListBox* clicked, wxListBox* other);
  void ShowMessage(const wxString& text, long icon);

  const ppr::PPR& _source;
  ppr::CompareType _type;
  std::string _language;
  std::optional<std::string> _dest_ppr;
  std::optional<ppr::PPR> _dest;
  // The file _dest was loaded from: the result file names it even when another file has been chosen since.
  std::string _dest_compared;
  std::vector<std::string> _right_blank_list;
  std::vector<std::string> _left_blank_list;
  std::vector<std::string> _diff_list;
  std::vector<std::string> _same_list;
  int _left_scroll_pos = 0;
  int _right_scroll_pos = 0;
  bool _scroll = false;
  // The sign column waits for the left list's first layout after a refill.
  bool _sign_pending = false;
  // While a synchronised scroll is under way: the list that leads, the row the follower was sent to, the
  // follower's last seen row and when it last moved.
  bool _left_leads = true;
  int _scroll_target = 0;
  int _follow_pos = 0;
  wxLongLong _follow_moved_at;
};

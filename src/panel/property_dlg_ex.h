// The route property dialog: loads one route's six property texts, lets the user pick from the fixed
// vocabulary and, on Apply, hands back the six texts. It changes nothing itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "form/property_dlg_form.h"
#include "ppr/model/io_type.h"

class PropertyDlgEx : public PropertyDlg {
 public:
  // The direction list's positions 0, 1, 2 must mean input, output, input-and-output: a position is
  // turned into the stored text through IOtype. Not shown by the constructor.
  PropertyDlgEx(wxWindow* parent, const std::string& language, const std::vector<std::string>& dir_list,
                const std::vector<std::string>& pull_list, const std::vector<std::string>& drive_list,
                const std::vector<std::string>& slew_list, const std::vector<std::string>& schmitt_list);

  void SetLanguage(const std::string& language);

  // Loads one route: the texts become the results, the choices select the matching entries (letter case
  // ignored; an unknown text leaves its choice empty) and the choices are enabled by the direction rule.
  void UpdateUI(const std::string& route, const std::string& dir, const std::string& pull, const std::string& drive,
                const std::string& slew, const std::string& schmitt, const std::string& level);

  // The reset values of the route's GPIO (labels of the chip description's per-GPIO tables) beside the
  // pull, drive, slew and schmitt choices, e.g. "reset: pull-down"; an absent value shows nothing.
  void ShowResetValues(const std::optional<std::string>& pull, const std::optional<std::string>& drive,
                       const std::optional<std::string>& slew, const std::optional<std::string>& schmitt);
  wxString ResetText(int which) const;  // 0 pull, 1 drive, 2 slew, 3 schmitt: the text shown

  // Places the dialog's corner at `screen` for the next time it shows. The dialog is reused: a window
  // manager may bring a re-shown window back where it last was, so the place is set again once shown.
  void OpenAt(const wxPoint& screen);

  // Results: the texts given to UpdateUI until Apply replaces them with the selected entries.
  const std::string& PropertyIO() const { return _dir; }
  const std::string& PropertyPull() const { return _pull; }
  const std::string& PropertyDrive() const { return _drive; }
  const std::string& PropertySlew() const { return _slew; }
  const std::string& PropertySchmitt() const { return _schmitt; }
  const std::string& PropertyIOData() const { return _level; }
  ppr::IOtype DirType() const { return _dir_type; }

  // The output-level list that the dialog owns.
  static const std::vector<std::string>& LevelList();

 private:
  void OnDirChoice(wxCommandEvent& e);
  void OnClearClick(wxCommandEvent& e);
  void OnApplyClick(wxCommandEvent& e);
  void OnClose(wxCloseEvent& e);
  // Ends the modal loop, or, when the dialog was answered without one (a test hook), hides it with the
  // same return code.
  void Finish(int rc);
  void ApplyDirectionRule(ppr::IOtype kind);
  // Moves the shown dialog to where it was asked to open, when it is elsewhere.
  void MoveBackToOpenAt();

  std::string _language;
  wxPoint _open_at = wxDefaultPosition;
  // When the dialog was last shown, and how often since then it was moved back to _open_at.
  wxLongLong _shown_ms = 0;
  int _moved_back = 0;
  ppr::IOtype _dir_type = ppr::DIR_NONE;
  std::string _dir, _level, _pull, _drive, _slew, _schmitt;
};

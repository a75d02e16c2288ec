// The change-log view: one row per undo record of the open project, newest on top.
#pragma once

#include <filesystem>
#include <string>

#include "form/log_panel_form.h"
#include "ppr/model/user_cmd.h"

class LogPanelEx : public LogPanel {
 public:
  // The icon directory is accepted like every other view's, though the log view shows no icons.
  LogPanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir);

  void SetLanguage();

  // Inserts a row at the top: the operation text of `op` (a RecordOPType value), then pin, route and content.
  // An `op` outside the operation texts leaves the operation column empty.
  void AddLogRecord(int op, const std::string& pin, const std::string& route, const std::string& content);
  // Removes the top row, if there is one.
  void DelFirstRecord();
  // Removes every row.
  void ClearRecord();
  // Shows row `row` (the record that was newest at the last save) in bold, every other row plainly; -1:
  // no row.
  void MarkSavedRecord(long row);
  // With the first selected row at index k, removes the top k + 1 rows; nothing without a selection.
  void DelSelectionRecord();

  // Index of the first selected row, or -1; the main window's undo reads it.
  long FirstSelected() const;
  long RecordCount() const { return m_list_records->GetItemCount(); }
  wxListCtrl* List() const { return m_list_records; }

 private:
  std::string _language;
  std::filesystem::path _icon_dir;
  wxArrayString STR_OP_LIST;
};

/*
 * Keeps a four-column list in which row 0 is the latest insertion, so removals work from the top
 * down. Operation names come from a table filled in the constructor before a row can be added;
 * rows already inserted keep their text when the table is rebuilt.
 */
#include "panel/log_panel_ex.h"

#include "form/ui_util.h"

namespace {

const ui::Tr STR_COLLABEL_LIST[] = {
    {"Operation", "操作"},
    {"Pin", "引脚"},
    {"Function", "功能"},
    {"Content", "内容"},
};
const int COL_WIDTHS[] = {80, 50, 150, 300};

// The position is the operation code: 0 gives Add, 2 gives Change, so reordering entries relabels
// operations.
const ui::Tr STR_OP_TEXTS[] = {
    {"Add", "增加"}, {"Del", "删除"}, {"Change", "修改"}, {"Property", "属性"}, {"Power", "电源域"}, {"Group", "组合"},
};

}  // namespace

LogPanelEx::LogPanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir)
    : LogPanel(parent), _language(language), _icon_dir(icon_dir) {
  SetLanguage();
  for (int i = 0; i < 4; ++i) {
    m_list_records->AppendColumn(ui::Pick(STR_COLLABEL_LIST[i], _language), wxLIST_FORMAT_CENTRE, COL_WIDTHS[i]);
  }
}

void LogPanelEx::SetLanguage() {
  STR_OP_LIST.clear();
  for (const ui::Tr& t : STR_OP_TEXTS) STR_OP_LIST.Add(ui::Pick(t, _language));
}

void LogPanelEx::AddLogRecord(int op, const std::string& pin, const std::string& route, const std::string& content) {
  // With six texts, codes 0 to 5 index the list; -1 or 6 yields an empty string instead of an
  // out-of-range access.
  const wxString op_text = op >= 0 && op < static_cast<int>(STR_OP_LIST.size()) ? STR_OP_LIST[op] : wxString();
  const long row = m_list_records->InsertItem(0, op_text);
  m_list_records->SetItem(row, 1, ui::U8(pin));
  m_list_records->SetItem(row, 2, ui::U8(route));
  m_list_records->SetItem(row, 3, ui::U8(content));
}

void LogPanelEx::DelFirstRecord() {
  if (m_list_records->GetItemCount() > 0) m_list_records->DeleteItem(0);
}

void LogPanelEx::ClearRecord() {
  if (m_list_records->GetItemCount() > 0) m_list_records->DeleteAllItems();
}

void LogPanelEx::MarkSavedRecord(long row) {
  wxFont plain = m_list_records->GetFont();
  wxFont bold = plain.Bold();
  // Resets the other rows too, so an earlier mark disappears; -1 matches no row.
  for (long r = 0; r < m_list_records->GetItemCount(); ++r) m_list_records->SetItemFont(r, r == row ? bold : plain);
}

long LogPanelEx::FirstSelected() const {
  return m_list_records->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void LogPanelEx::DelSelectionRecord() {
  const long k = FirstSelected();
  if (k < 0) return;
  // Rows shift up after each deletion, so index 0 is deleted every time: k = 2 removes three rows,
  // the selected one included.
  for (long i = 0; i <= k; ++i) m_list_records->DeleteItem(0);
}

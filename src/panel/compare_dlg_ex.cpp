#include "panel/compare_dlg_ex.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>

#include <spdlog/spdlog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/wupdlock.h>

#include "form/ui_util.h"
#include "ppr/model/open_project.h"
#include "ppr/store/file_util.h"

namespace {

const ui::Tr STR_TITLE{"{} Check", "{} 检查"};
const ui::Tr STR_COMPARE_BTN{"Compare", "比较检查"};
const ui::Tr STR_SAVE_BTN{"Save", "保存结果"};
const ui::Tr STR_DIFF_BTN{"Diff", "显示差异"};
const ui::Tr MSG_COMPARE_DONE{"Compare OK", "比对完成"};
const ui::Tr MSG_SAVE_DONE{"Save OK", "保存完成"};
const ui::Tr MSG_INVALID_PPR{"Invalid project file", "无效工程文件"};
const ui::Tr MSG_SAVE_ERR{"Failed to save the result: {}", "保存结果失败: {}"};
const ui::Tr DIALOG_OPEN_OTHER{"Open a Project File to Compare", "打开一个要比较的工程文件"};
const ui::Tr DIALOG_SAVE_RESULT{"Save the Result into a Diff File", "保存结果到一个Diff文件"};

// How long a follower may stand still short of its row before the synchronised scroll gives up.
constexpr long FOLLOW_STALL_MS = 1000;

const char* KindName(ppr::CompareType type) { return type == ppr::COMPARE_POWER ? "Power" : "IOMux"; }

// The row that stands in the first row place of a list: the row at half a row's height below the top.
// The toolkit's own top row is the first one with any pixel in view, and it scrolls a row to the top
// leaving a one-pixel sliver of the row above, so its top row and the row the user sees at the top
// often differ by one. Before the list has laid out its rows, the toolkit's answer is all there is.
int RowInView(const wxListBox* list) {
  const int page = list->GetCountPerPage();
  if (page <= 0 || list->GetCount() == 0) return list->GetTopItem();
  const int row_height = std::max(1, list->GetClientSize().y / page);
  const int row = list->HitTest(wxPoint(2, row_height / 2));
  return row == wxNOT_FOUND ? list->GetTopItem() : row;
}

void* KindData(ppr::CompareResult kind) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(kind)); }

}  // namespace

CompareDlgEx::CompareDlgEx(wxWindow* parent, const std::string& language, ppr::CompareType type, const ppr::PPR& source)
    : CompareDlg(parent), _source(source), _type(type), _language(language) {
  SetLanguage(language);
  Centre(wxBOTH);
  m_text_left_file->ChangeValue(ui::U8(_source.SavePath().string()));
  m_text_left_file->SetInsertionPointEnd();
  _left_scroll_pos = RowInView(m_listbox_left);
  _right_scroll_pos = RowInView(m_listbox_right);

  m_button_check->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(_dest_ppr.has_value()); });
  m_button_result_save->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(_dest.has_value()); });
  m_button_diff->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(_dest.has_value()); });
  // The keyboard starts on the file choice, the first thing to do here; keys reach the dialog from there.
  m_button_file->SetFocus();
  // Without a Cancel button the toolkit does nothing on Escape; it closes the dialog like its close box.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) {
      Close();
      return;
    }
    e.Skip();
  });
}

void CompareDlgEx::SetLanguage(const std::string& language) {
  _language = language;
  SetTitle(ui::U8(fmt::format(fmt::runtime(ui::S8(ui::Pick(STR_TITLE, language))), KindName(_type))));
  m_button_check->SetLabel(ui::Pick(STR_COMPARE_BTN, language));
  m_button_result_save->SetLabel(ui::Pick(STR_SAVE_BTN, language));
  m_button_diff->SetLabel(ui::Pick(STR_DIFF_BTN, language));
  ui::FitToContents(*this);
}

const ppr::JsonMap& CompareDlgEx::SourceMap() const { return ppr::compared_map(_source, _type); }

const ppr::JsonMap& CompareDlgEx::DestMap() const { return ppr::compared_map(*_dest, _type); }

void CompareDlgEx::ShowMessage(const wxString& text, long icon) { ui::ShowMessage(this, text, wxOK | icon, _language); }

void CompareDlgEx::OnDestFileClick(wxCommandEvent&) {
  wxFileDialog dlg(this, ui::Pick(DIALOG_OPEN_OTHER, _language), wxString(), wxString(), wxS("*.ppr"),
                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return;
  // Only the choice is kept: the lists show the last comparison until Compare is pressed again.
  m_text_right_file->ChangeValue(dlg.GetPath());
  m_text_right_file->SetInsertionPointEnd();
  _dest_ppr = ui::S8(dlg.GetPath());
}

void CompareDlgEx::ClearLists() {
  m_listbox_left->Clear();
  m_listBox_sign->Clear();
  m_listbox_right->Clear();
  // Emptied lists stand together at their start: a follow under way has nothing left to follow.
  _scroll = false;
}

void CompareDlgEx::OnCompareClick(wxCommandEvent&) {
  if (!_dest_ppr) return;
  ClearLists();
  _right_blank_list.clear();
  _left_blank_list.clear();
  _diff_list.clear();
  _same_list.clear();
  // A failed load leaves nothing compared, so Save and Diff cannot act on an earlier comparison's lists.
  _dest.reset();
  try {
    _dest.emplace(ppr::OpenProject::read_project(*_dest_ppr));
    _dest_compared = *_dest_ppr;
  } catch (const std::exception& e) {
    SPDLOG_DEBUG("cannot compare with {}: {}", *_dest_ppr, e.what());
    _dest.reset();
    ShowMessage(ui::Pick(MSG_INVALID_PPR, _language), wxICON_ERROR);
    return;
  }
  ppr::CompareGroups groups = ppr::compare_maps(_type, SourceMap(), DestMap());
  _right_blank_list = std::move(groups.right_blank);
  _left_blank_list = std::move(groups.left_blank);
  _diff_list = std::move(groups.diff);
  _same_list = std::move(groups.same);
  // A comparison lists every group whatever the Diff toggle shows; the toggle acts when next switched.
  ListGroups(true);
  RefreshSignUI();
  ShowMessage(ui::Pick(MSG_COMPARE_DONE, _language), wxICON_INFORMATION);
}

void CompareDlgEx::ListGroups(bool with_equal) {
  ClearLists();
  if (!_dest) return;
  const ppr::CompareGroups groups{_right_blank_list, _left_blank_list, _diff_list, _same_list};
  const std::vector<ppr::CompareRow> rows = ppr::compare_rows(_type, groups, SourceMap(), DestMap(), with_equal);
  if (rows.empty()) return;
  wxArrayString left;
  wxArrayString right;
  std::vector<void*> kinds;
  left.reserve(rows.size());
  right.reserve(rows.size());
  kinds.reserve(rows.size());
  for (const ppr::CompareRow& row : rows) {
    left.Add(ui::U8(row.left));
    right.Add(ui::U8(row.right));
    kinds.push_back(KindData(row.kind));
  }
  wxWindowUpdateLocker lock_left(m_listbox_left);
  wxWindowUpdateLocker lock_right(m_listbox_right);
  m_listbox_left->Append(left, kinds.data());
  m_listbox_right->Append(right);
}

void CompareDlgEx::OnDiffToggle(wxCommandEvent&) {
  // Pressed hides the equal group; released shows it again. The groups are not recomputed.
  ListGroups(!m_button_diff->GetValue());
  RefreshSignUI();
}

void CompareDlgEx::RefreshSignUI() {
  m_listBox_sign->Clear();
  _sign_pending = false;
  const int count = static_cast<int>(m_listbox_left->GetCount());
  if (count == 0) return;
  const int page = m_listbox_left->GetCountPerPage();
  if (page <= 0) {
    // A list just filled has not laid out its rows yet, so which rows are in view is not known; the
    // next user-interface update, after the layout, builds the column.
    _sign_pending = true;
    wxWakeUpIdle();
    return;
  }
  const int top = std::max(0, RowInView(m_listbox_left));
  const int end = std::min(count, top + page);
  wxArrayString marks;
  for (int i = top; i < end; ++i) {
    const auto kind = static_cast<ppr::CompareResult>(
        reinterpret_cast<std::intptr_t>(m_listbox_left->GetClientData(static_cast<unsigned>(i))));
    marks.Add(ui::U8(ppr::compare_mark(kind)));
  }
  m_listBox_sign->Append(marks);
}

void CompareDlgEx::OnScrollHandler(wxUpdateUIEvent& event) {
  if (_sign_pending && m_listbox_left->GetCountPerPage() > 0) RefreshSignUI();
  const int left = RowInView(m_listbox_left);
  const int right = RowInView(m_listbox_right);
  if (left < 0 || right < 0) {
    // Empty, or not laid out yet: there is no row to follow.
    event.Skip();
    return;
  }
  if (_scroll) {
    // The toolkit animates a scroll over several frames. Until the follower stands where the leader
    // stands, the leader keeps the lead (a follower still on its way must not be taken for a list the
    // user moved), and a leader that moved on is followed to its new place.
    const int lead = _left_leads ? left : right;
    const int follow = _left_leads ? right : left;
    const wxLongLong now = wxGetLocalTimeMillis();
    if (lead != _scroll_target) {
      _scroll_target = lead;
      (_left_leads ? _left_scroll_pos : _right_scroll_pos) = lead;
      (_left_leads ? m_listbox_right : m_listbox_left)->SetFirstItem(lead);
      _follow_moved_at = now;
    } else if (follow != _follow_pos) {
      _follow_moved_at = now;
    }
    _follow_pos = follow;
    // A follower that cannot reach the row (it stopped elsewhere) ends the scroll too, so the updates
    // do not keep the idle loop busy for ever.
    if (follow == _scroll_target || now - _follow_moved_at > FOLLOW_STALL_MS) {
      _left_scroll_pos = left;
      _right_scroll_pos = right;
      _scroll = false;
      RefreshSignUI();
    }
  } else if (left != right) {
    if (left != _left_scroll_pos) {
      StartFollow(true, left);
    } else if (right != _right_scroll_pos) {
      StartFollow(false, right);
    }
  } else {
    _left_scroll_pos = left;
    _right_scroll_pos = right;
  }
  // The follower's animation raises no input event; keep idle time (and these updates) coming until the
  // two lists stand together, so the sign column catches up without waiting for the next mouse move.
  if (_scroll) wxWakeUpIdle();
  event.Skip();
}

void CompareDlgEx::StartFollow(bool left_leads, int lead) {
  _left_leads = left_leads;
  (left_leads ? _left_scroll_pos : _right_scroll_pos) = lead;
  _scroll = true;
  _scroll_target = lead;
  _follow_pos = RowInView(left_leads ? m_listbox_right : m_listbox_left);
  _follow_moved_at = wxGetLocalTimeMillis();
  (left_leads ? m_listbox_right : m_listbox_left)->SetFirstItem(lead);
}

void CompareDlgEx::MirrorSelection(int row, const wxListBox* clicked, wxListBox* other) {
  if (row == wxNOT_FOUND) return;
  if (row < static_cast<int>(other->GetCount())) other->SetSelection(row);  // raises no selection event
  const int sign_row = row - RowInView(clicked);
  if (sign_row >= 0 && sign_row < static_cast<int>(m_listBox_sign->GetCount())) m_listBox_sign->SetSelection(sign_row);
}

void CompareDlgEx::OnLeftHandler(wxCommandEvent& event) {
  MirrorSelection(event.GetSelection(), m_listbox_left, m_listbox_right);
}

void CompareDlgEx::OnRightHandler(wxCommandEvent& event) {
  MirrorSelection(event.GetSelection(), m_listbox_right, m_listbox_left);
}

void CompareDlgEx::OnSaveClick(wxCommandEvent&) {
  if (!_dest) return;
  wxFileDialog dlg(this, ui::Pick(DIALOG_SAVE_RESULT, _language), wxS("."), wxString(), wxS("*.diff"), wxFD_SAVE);
  if (dlg.ShowModal() != wxID_OK) return;
  std::filesystem::path path(ui::S8(dlg.GetPath()));
  if (path.extension().empty()) path += ".diff";
  try {
    const ppr::CompareGroups groups{_right_blank_list, _left_blank_list, _diff_list, _same_list};
    const std::string text =
        ppr::compare_result_text(_type, groups, SourceMap(), DestMap(),
                                 ppr::file_name_part(_source.SavePath().string()), ppr::file_name_part(_dest_compared));
    ppr::write_file_atomic(path, text, ppr::LineEnd::Platform);
  } catch (const std::exception& e) {
    // A failed write is never reported as a saved result; the reason goes to the user.
    SPDLOG_DEBUG("cannot save the comparison to {}: {}", path.string(), e.what());
    ShowMessage(ui::U8(fmt::format(fmt::runtime(ui::S8(ui::Pick(MSG_SAVE_ERR, _language))), e.what())), wxICON_ERROR);
    return;
  }
  ShowMessage(ui::Pick(MSG_SAVE_DONE, _language), wxICON_INFORMATION);
}

#include "panel/problem_panel_ex.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/menu.h>

#include "app/user_event.h"
#include "form/ui_util.h"
#include "ppr/model/text_util.h"

namespace {

const ui::Tr STR_CAPTION{"Problems", "问题"};
const ui::Tr STR_COLLABEL_LIST[] = {
    {"Severity", "级别"},
    {"Rule", "规则"},
    {"Message", "信息"},
    {"Subjects", "对象"},
};
const int COL_WIDTHS[] = {90, 150, 520, 300};
// Indexed by the numeric value of ppr::Severity, so the entries must stay in the order of that
// enum.
const ui::Tr STR_SEVERITY[] = {{"error", "错误"}, {"warning", "警告"}, {"info", "提示"}};
const ui::Tr STR_JUMP{"Go to", "转到"};
const ui::Tr STR_NO_FIX{"No quick fix", "没有快速修复"};

constexpr int kIconSize = 16;
// Menu ids count from here: fix i gets 1000 + i, while 999 is the jump entry and 998 the disabled
// "no quick fix" entry. The two fixed ids lie below the base so that no number of fixes can
// collide with them.
constexpr int kFixIdBase = 1000;

// The severity marks: a red disc, an amber triangle, a blue disc; drawn here so that they look the same
// whatever icon theme the desktop has.
wxBitmap SeverityIcon(ppr::Severity severity) {
  // The coordinates below are written for a 16-pixel square; a change of kIconSize needs new
  // shapes as well.
  wxBitmap bmp(kIconSize, kIconSize, 24);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxTRANSPARENT_PEN);
  switch (severity) {
    case ppr::Severity::Error:
      dc.SetBrush(wxBrush(wxColour(0xd0, 0x20, 0x20)));
      dc.DrawCircle(8, 8, 7);
      dc.SetPen(wxPen(*wxWHITE, 2));
      dc.DrawLine(5, 5, 11, 11);
      dc.DrawLine(11, 5, 5, 11);
      break;
    case ppr::Severity::Warning: {
      dc.SetBrush(wxBrush(wxColour(0xf0, 0xa0, 0x00)));
      const wxPoint tri[] = {{8, 1}, {15, 14}, {1, 14}};
      dc.DrawPolygon(3, tri);
      dc.SetPen(wxPen(*wxBLACK, 2));
      dc.DrawLine(8, 5, 8, 10);
      dc.DrawPoint(8, 12);
      break;
    }
    case ppr::Severity::Info:
      dc.SetBrush(wxBrush(wxColour(0x20, 0x60, 0xd0)));
      dc.DrawCircle(8, 8, 7);
      dc.SetPen(wxPen(*wxWHITE, 2));
      dc.DrawLine(8, 7, 8, 12);
      dc.DrawPoint(8, 4);
      break;
  }
  // The bitmap must be released from the memory DC before anything else uses it, here the image
  // list.
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

// Joins only the subjects that the problem has, in a fixed order. With pin "A1" and routes "X" and
// "Y" the text is "pin=A1 routes=X|Y"; a problem without subjects gives an empty cell.
std::string SubjectsText(const ppr::Problem& p) {
  std::vector<std::string> parts;
  if (p.pin) parts.push_back("pin=" + *p.pin);
  if (!p.routes.empty()) parts.push_back("routes=" + ppr::join(p.routes, "|"));
  if (p.ip) parts.push_back("ip=" + *p.ip);
  if (p.domain) parts.push_back("domain=" + *p.domain);
  if (p.property) parts.push_back("property=" + *p.property);
  return ppr::join(parts, " ");
}

}  // namespace

ProblemPanelEx::ProblemPanelEx(wxWindow* parent, const std::string& language, const std::filesystem::path& icon_dir)
    : ProblemPanel(parent), _language(language), _icon_dir(icon_dir) {
  _icons = new wxImageList(kIconSize, kIconSize, false, 3);
  for (ppr::Severity s : {ppr::Severity::Error, ppr::Severity::Warning, ppr::Severity::Info})
    _icons->Add(SeverityIcon(s));
  m_list_problems->SetImageList(_icons, wxIMAGE_LIST_SMALL);
  m_list_problems->SetRowSource([this](long row, long column) { return CellText(row, column); },
                                [this](long row) {
                                  const ppr::Problem* p = ProblemAt(row);
                                  return p ? static_cast<int>(p->severity) : -1;
                                });
  for (int i = 0; i < 4; ++i) {
    m_list_problems->AppendColumn(ui::Pick(STR_COLLABEL_LIST[i], _language), wxLIST_FORMAT_LEFT, COL_WIDTHS[i]);
  }
  m_list_problems->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ProblemPanelEx::OnActivated, this);
  m_list_problems->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &ProblemPanelEx::OnContextMenu, this);
  m_list_problems->Bind(wxEVT_CHAR_HOOK, &ProblemPanelEx::OnCharHook, this);
  // The rows are painted, and the pointer moves, in the list's inner window.
  for (wxWindow* child : m_list_problems->GetChildren()) child->Bind(wxEVT_MOTION, &ProblemPanelEx::OnListMotion, this);
}

// The list does not own an image list given with SetImageList.
ProblemPanelEx::~ProblemPanelEx() {
  // The list outlives this object's members while the base class destroys it.
  m_list_problems->SetRowSource({}, {});
  m_list_problems->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
  delete _icons;
}

void ProblemPanelEx::SetProblems(std::vector<ppr::Problem> problems, FixPlanner planner) {
  _problems = std::move(problems);
  _planner = std::move(planner);
  _open = true;
  // The list asks for the texts of the rows it paints: a refill after every edit costs nothing per row.
  m_list_problems->DeleteAllItems();
  m_list_problems->SetItemCount(static_cast<long>(_problems.size()));
  m_list_problems->Refresh();
}

const ppr::Problem* ProblemPanelEx::ProblemAt(long row) const {
  return row >= 0 && static_cast<std::size_t>(row) < _problems.size() ? &_problems[static_cast<std::size_t>(row)]
                                                                      : nullptr;
}

wxString ProblemPanelEx::CellText(long row, long column) const {
  const ppr::Problem* found = ProblemAt(row);
  if (!found) return wxString();
  const ppr::Problem& p = *found;
  switch (column) {
    case 0:
      return ui::Pick(STR_SEVERITY[static_cast<int>(p.severity)], _language);
    case 1:
      return ui::U8(p.rule);
    case 2:
      return ui::U8(p.message[ui::IsChinese(_language) ? 1 : 0]);
    case 3:
      return ui::U8(SubjectsText(p));
    default:
      return wxString();
  }
}

void ProblemPanelEx::SetProblems() {
  _problems.clear();
  _planner = nullptr;
  _open = false;
  m_list_problems->DeleteAllItems();
}

wxString ProblemPanelEx::Caption() const {
  return CaptionOf(_language, _open ? std::optional(Counts()) : std::nullopt);
}

wxString ProblemPanelEx::CaptionOf(const std::string& language, std::optional<ppr::ProblemCounts> counts) {
  const wxString base = ui::Pick(STR_CAPTION, language);
  if (!counts) return base;
  const ppr::ProblemCounts& c = *counts;
  // Infos count too: a caption of "0 errors, 0 warnings" above four listed infos reads as a contradiction.
  if (ui::IsChinese(language)) {
    return base + ui::U8(fmt::format(" ({} 个错误, {} 个警告, {} 条信息)", c.errors, c.warnings, c.infos));
  }
  return base + ui::U8(fmt::format(" ({} {}, {} {}, {} {})", c.errors, c.errors == 1 ? "error" : "errors", c.warnings,
                                   c.warnings == 1 ? "warning" : "warnings", c.infos, c.infos == 1 ? "info" : "infos"));
}

void ProblemPanelEx::JumpToSubject(long row) {
  const ppr::Problem* found = ProblemAt(row);
  if (!found) return;
  const ppr::Problem& p = *found;
  if (p.pin) PostUserCmd(this, CMD_JUMP_INTO_PIN, SRC_PROBLEM, {*p.pin});
  if (!p.routes.empty()) {
    PostUserCmd(this, CMD_JUMP_INTO_ROUTE, SRC_PROBLEM, {p.routes.front()});
    if (p.ip) PostUserCmd(this, CMD_JUMP_INTO_IP, SRC_PROBLEM, {*p.ip, p.routes.front()});
  }
  if (p.domain) PostUserCmd(this, CMD_JUMP_INTO_DOMAIN, SRC_PROBLEM, {*p.domain});
}

std::vector<ppr::QuickFix> ProblemPanelEx::FixesOf(long row) const {
  const ppr::Problem* p = ProblemAt(row);
  if (!_planner || !p) return {};
  return _planner(*p);
}

void ProblemPanelEx::ApplyFix(long row, std::size_t fix) {
  // The fixes are planned again here, so the number counts in the new list; one past its end posts
  // nothing.
  const std::vector<ppr::QuickFix> fixes = FixesOf(row);
  if (fix < fixes.size()) PostFix(fixes[fix]);
}

void ProblemPanelEx::PostFix(const ppr::QuickFix& fix) {
  // One change-log entry for the whole fix, named by its menu text: one undo takes it back.
  PostUserCmd(this, CMD_GROUP_BEGIN, SRC_PROBLEM, {fix.label[ui::IsChinese(_language) ? 1 : 0]});
  // Posted as this view's: the function and power views then show every change, the carried settings too.
  for (const ppr::Command& c : fix.commands) PostUserCmd(this, c.cmd, SRC_PROBLEM, c.param);
  // Posted even when the fix holds no commands, so the group opened above is closed in every case.
  PostUserCmd(this, CMD_GROUP_END, SRC_PROBLEM, {});
}

void ProblemPanelEx::OnActivated(wxListEvent& e) { JumpToSubject(e.GetIndex()); }

void ProblemPanelEx::OnContextMenu(wxListEvent& e) {
  // A list event's point is in the list's own coordinates.
  ShowRowMenu(e.GetIndex(), e.GetPoint());
}

void ProblemPanelEx::OnCharHook(wxKeyEvent& e) {
  const bool menu_key = e.GetKeyCode() == WXK_MENU || (e.GetKeyCode() == WXK_F10 && e.GetModifiers() == wxMOD_SHIFT);
  if (!menu_key) {
    e.Skip();
    return;
  }
  // The focused row comes first, then the first selected one. With neither, the key is still
  // consumed but no menu opens.
  long row = m_list_problems->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  if (row < 0) row = m_list_problems->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0) return;
  // Scrolled into view before its rectangle is read, so that the menu opens at a row the user can
  // see.
  m_list_problems->EnsureVisible(row);
  wxRect rect;
  if (!m_list_problems->GetSubItemRect(row, 2, rect)) return;
  ShowRowMenu(row, rect.GetBottomLeft());
}

void ProblemPanelEx::OnListMotion(wxMouseEvent& e) {
  e.Skip();
  wxWindow* rows = dynamic_cast<wxWindow*>(e.GetEventObject());
  if (!rows) return;
  // The list's hit test takes the inner window's coordinates (its item rectangles are the list's own).
  int flags = 0;
  const long row = m_list_problems->HitTest(e.GetPosition(), flags);
  long cut_row = -1;
  if (ProblemAt(row)) {
    const wxString text = m_list_problems->GetItemText(row, 2);
    // The renderer keeps a few pixels of margin on each side of a cell's text.
    constexpr int kCellMargin = 8;
    if (m_list_problems->GetTextExtent(text).x + kCellMargin > m_list_problems->GetColumnWidth(2)) cut_row = row;
  }
  if (cut_row == _tip_row) return;
  _tip_row = cut_row;
  if (cut_row < 0)
    rows->UnsetToolTip();
  else
    rows->SetToolTip(m_list_problems->GetItemText(cut_row, 2));
}

void ProblemPanelEx::ShowRowMenu(long row, const wxPoint& at) {
  if (!ProblemAt(row)) return;
  const std::vector<ppr::QuickFix> fixes = FixesOf(row);
  const bool cn = ui::IsChinese(_language);
  wxMenu menu;
  menu.Append(kFixIdBase - 1, ui::Pick(STR_JUMP, _language));
  menu.AppendSeparator();
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    // Labels may hold "&" (signal names do not, but a chip description could).
    wxString label = ui::U8(fixes[i].label[cn ? 1 : 0]);
    label.Replace(wxS("&"), wxS("&&"));
    menu.Append(kFixIdBase + static_cast<int>(i), label);
  }
  if (fixes.empty()) menu.Append(kFixIdBase - 2, ui::Pick(STR_NO_FIX, _language))->Enable(false);
  _popup_point = ScreenToClient(m_list_problems->ClientToScreen(at));
  const int chosen = GetPopupMenuSelectionFromUser(menu, _popup_point);
  if (chosen == kFixIdBase - 1) {
    JumpToSubject(row);
  } else if (chosen >= kFixIdBase && static_cast<std::size_t>(chosen - kFixIdBase) < fixes.size()) {
    PostFix(fixes[static_cast<std::size_t>(chosen - kFixIdBase)]);
  }
}

// The page registry of the three notebooks: finding views by caption, hiding and showing pages.
//
// The docking toolkit's notebook cannot hide a page, so a hidden page is removed from its notebook (the
// window stays alive and stays the notebook's child) and the registry keeps its caption and its fixed
// position. Look-ups go through the registry, so hidden pages are found like shown ones.
//
// Each page is a holder; its view is made inside it when the holder is first shown or when the view is
// first asked for (ViewPage and the typed getters), and is then given the open project (FeedView).
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/wupdlock.h>

#include "app/main_frame.h"
#include "form/ui_util.h"
#include "panel/log_panel_ex.h"
#include "panel/output_panel_ex.h"
#include "panel/peripheral_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/package_panel_ex.h"
#include "panel/problem_panel_ex.h"
#include "panel/route_panel_ex.h"

const MainFrame::PageSlot* MainFrame::FindSlot(wxAuiNotebook* nb, const wxString& caption) const {
  for (const PageSlot& s : _pages) {
    if (s.notebook == nb && s.caption == caption) return &s;
  }
  return nullptr;
}

const MainFrame::PageSlot* MainFrame::FindSlot(const wxWindow* page) const {
  for (const PageSlot& s : _pages) {
    if (s.page == page) return &s;
  }
  return nullptr;
}

const MainFrame::PageSlot* MainFrame::SlotOf(int view_id) const {
  for (const PageSlot& s : _pages) {
    if (s.view_id == view_id) return &s;
  }
  return nullptr;
}

wxWindow* MainFrame::BuildView(const PageSlot& slot) {
  if (slot.view) return slot.view;
  for (const Page& p : PageTable()) {
    if (p.view_id != slot.view_id) continue;
    wxWindowUpdateLocker freeze(slot.page);
    slot.view = p.make(*this, slot.page);
    slot.page->GetSizer()->Add(slot.view, 1, wxEXPAND);
    // Laid out with the project in it, as a page made at start and first shown later was: a view's own
    // layout gives its grid the room its rows ask for.
    FeedView(slot.view_id);
    slot.page->Layout();
    break;
  }
  return slot.view;
}

int MainFrame::GetPageIndex(wxAuiNotebook* nb, const wxString& caption) const {
  int index = 0;
  for (const PageSlot& s : _pages) {
    if (s.notebook != nb) continue;
    if (s.caption == caption) return index;
    ++index;
  }
  return -1;
}

wxWindow* MainFrame::GetPage(wxAuiNotebook* nb, const wxString& caption) const {
  const PageSlot* s = FindSlot(nb, caption);
  return s ? s->page : nullptr;
}

bool MainFrame::IsPageShown(wxAuiNotebook* nb, const wxString& caption) const {
  const PageSlot* s = FindSlot(nb, caption);
  return s && nb->GetPageIndex(s->page) != wxNOT_FOUND;
}

void MainFrame::ShowPage(wxAuiNotebook* nb, const wxString& caption, bool show) {
  const PageSlot* s = FindSlot(nb, caption);
  if (!s) return;
  if (show) {
    ShowSlot(*s);
  } else {
    HideSlot(*s);
  }
}

void MainFrame::HideSlot(const PageSlot& slot) {
  const int idx = slot.notebook->GetPageIndex(slot.page);
  if (idx == wxNOT_FOUND) return;
  slot.notebook->RemovePage(static_cast<size_t>(idx));
  slot.page->Hide();
}

void MainFrame::ShowSlot(const PageSlot& slot) {
  wxAuiNotebook* nb = slot.notebook;
  if (nb->GetPageIndex(slot.page) != wxNOT_FOUND) return;
  // Its place among the visible pages: the number of shown pages that come before it in fixed order.
  size_t pos = 0;
  wxWindow* neighbour = nullptr;  // a visible page next to it, preferring the one before
  bool passed = false;
  for (const PageSlot& s : _pages) {
    if (s.notebook != nb) continue;
    if (s.page == slot.page) {
      passed = true;
      continue;
    }
    if (nb->GetPageIndex(s.page) == wxNOT_FOUND) continue;
    if (!passed) {
      ++pos;
      neighbour = s.page;
    } else if (!neighbour) {
      neighbour = s.page;
    }
  }
  // After the user split the notebook, a new page goes into the active tab group: make the neighbour's
  // group active first, so the page returns beside the pages it was shown with.
  if (neighbour) nb->SetSelection(static_cast<size_t>(nb->GetPageIndex(neighbour)));
  nb->InsertPage(pos, slot.page, TabText(slot), true);
}

wxString MainFrame::TabText(const PageSlot& slot) const {
  if (slot.view_id == MENU_VIEW_PROBLEM_ID)
    return ProblemPanelEx::CaptionOf(_language,
                                     _project ? std::optional(ppr::count_problems(_problems)) : std::nullopt);
  return slot.caption;
}

void MainFrame::BringViewToFront(int view_id) {
  for (const PageSlot& s : _pages) {
    if (s.view_id != view_id) continue;
    const int idx = s.notebook->GetPageIndex(s.page);
    if (idx == wxNOT_FOUND) {
      ShowSlot(s);
      if (wxMenuItem* item = _menu_view->FindItem(view_id)) item->Check(true);
    } else {
      s.notebook->SetSelection(static_cast<size_t>(idx));
    }
  }
}

wxWindow* MainFrame::ViewPage(int view_id) const {
  const PageSlot* s = SlotOf(view_id);
  // Making a view changes nothing that the window's callers could tell apart: it shows the same project.
  return s ? const_cast<MainFrame*>(this)->BuildView(*s) : nullptr;
}

wxWindow* MainFrame::PageWindow(int view_id) const {
  const PageSlot* s = SlotOf(view_id);
  return s ? s->page : nullptr;
}

bool MainFrame::IsViewBuilt(int view_id) const {
  const PageSlot* s = SlotOf(view_id);
  return s && s->view;
}

PinPanelEx* MainFrame::GetPinView() const { return FindView<PinPanelEx>(MENU_VIEW_PIN_ID); }

RoutePanelEx* MainFrame::GetRouteView() const { return FindView<RoutePanelEx>(MENU_VIEW_ROUTE_ID); }

PeripheralPanelEx* MainFrame::GetPeripheralView() const { return FindView<PeripheralPanelEx>(MENU_VIEW_PERI_ID); }

PowerPanelEx* MainFrame::GetPowerView() const { return FindView<PowerPanelEx>(MENU_VIEW_PWD_ID); }

LogPanelEx* MainFrame::GetLogView() const { return FindView<LogPanelEx>(MENU_VIEW_LOG_ID); }

OutputPanelEx* MainFrame::GetOutputView() const { return FindView<OutputPanelEx>(MENU_VIEW_OUTPUT_ID); }

ProblemPanelEx* MainFrame::GetProblemView() const { return FindView<ProblemPanelEx>(MENU_VIEW_PROBLEM_ID); }

PackagePanelEx* MainFrame::GetPackageView() const { return FindView<PackagePanelEx>(MENU_VIEW_PACKAGE_ID); }

void MainFrame::OnViewCheck(wxCommandEvent& event) {
  for (const PageSlot& s : _pages) {
    if (s.view_id != event.GetId()) continue;
    if (event.IsChecked()) {
      ShowSlot(s);
    } else {
      HideSlot(s);
    }
  }
  event.Skip();
}

namespace {

wxSearchCtrl* FirstSearchBox(wxWindow* w) {
  if (auto* box = dynamic_cast<wxSearchCtrl*>(w)) return box;
  for (wxWindow* child : w->GetChildren()) {
    if (wxSearchCtrl* box = FirstSearchBox(child)) return box;
  }
  return nullptr;
}

}  // namespace

void MainFrame::OnEditFind(wxCommandEvent&) {
  wxSearchCtrl* box = nullptr;
  // The page holding the focus, found through the registry: a page is a direct child of its notebook.
  for (wxWindow* w = wxWindow::FindFocus(); w && !box; w = w->GetParent()) {
    if (FindSlot(w)) box = FirstSearchBox(w);
  }
  if (!box) {
    BringViewToFront(MENU_VIEW_PIN_ID);
    if (PinPanelEx* pins = GetPinView()) box = FirstSearchBox(pins);
  }
  if (box) {
    box->SetFocus();
    box->SelectAll();
  }
}

void MainFrame::OnPageClose(wxAuiNotebookEvent& event) {
  auto* nb = dynamic_cast<wxAuiNotebook*>(event.GetEventObject());
  const int sel = event.GetSelection();
  if (!nb || sel < 0 || static_cast<size_t>(sel) >= nb->GetPageCount()) return;
  wxWindow* page = nb->GetPage(static_cast<size_t>(sel));
  if (const PageSlot* s = FindSlot(page)) {
    if (wxMenuItem* item = _menu_view->FindItem(s->view_id)) item->Check(false);
  }
  // The page must never be destroyed: veto the close and hide it once the notebook is done with the event.
  event.Veto();
  CallAfter([this, page] {
    if (const PageSlot* s = FindSlot(page)) HideSlot(*s);
  });
}

void MainFrame::OnPaneClose(wxAuiManagerEvent& event) {
  // The manager closes a pane on request whatever its buttons; the tool row must never go.
  if (event.GetPane() && event.GetPane()->window == _tool_bar) event.Veto();
}

void MainFrame::OnPaneRestore(wxAuiManagerEvent& event) {
  // A restore brings back the panes that a maximize hid; make sure the function view's centre pane is
  // among them once the manager has finished.
  (void)event;
  CallAfter([this] {
    wxAuiPaneInfo& route = _aui_mgr.GetPane(wxS("route"));
    if (route.IsOk() && !route.IsShown() && !route.IsMaximized()) {
      bool other_maximized = false;
      wxAuiPaneInfoArray& panes = _aui_mgr.GetAllPanes();
      for (size_t i = 0; i < panes.GetCount(); ++i) other_maximized = other_maximized || panes[i].IsMaximized();
      if (!other_maximized) {
        route.Show();
        _aui_mgr.Update();
      }
    }
  });
}

// Every text that the window and its dialogs show reads in the window's language: labels, tooltips,
// hints, column and tab captions, menus and tools, on the shipped demo board with every view shown.
#include <wx/aui/auibar.h>
#include <wx/dataview.h>
#include <wx/listctrl.h>
#include <wx/srchctrl.h>
#include <wx/tglbtn.h>

#include "lifecycle_test_fixture.h"
#include "panel/auto_assign_dlg.h"
#include "panel/compare_dlg_ex.h"
#include "panel/import_dts_dlg.h"
#include "property_dlg_expect.h"

namespace {

namespace fs = std::filesystem;

struct Shown {
  std::string where;  // the kind of window and what of it
  wxString text;
};

// The texts a window and every window inside it show of themselves (not the data they hold).
void CollectTexts(wxWindow* w, std::vector<Shown>& out) {
  const std::string kind = wxString(w->GetClassInfo()->GetClassName()).utf8_string();
  const auto add = [&](const char* what, const wxString& text) {
    if (!text.empty()) out.push_back({kind + " " + what, text});
  };
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) add("title", top->GetTitle());
  if (dynamic_cast<wxAnyButton*>(w) || dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxCheckBox*>(w))
    add("label", w->GetLabel());
  add("tooltip", w->GetToolTipText());
  if (auto* search = dynamic_cast<wxSearchCtrl*>(w)) add("hint", search->GetDescriptiveText());
  if (auto* text = dynamic_cast<wxTextCtrl*>(w)) add("hint", text->GetHint());
  if (auto* grid = dynamic_cast<wxGrid*>(w))
    for (int c = 0; c < grid->GetNumberCols(); ++c) add("column", grid->GetColLabelValue(c));
  if (auto* list = dynamic_cast<wxListCtrl*>(w); list && list->InReportView()) {
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      wxListItem item;
      item.SetMask(wxLIST_MASK_TEXT);
      list->GetColumn(c, item);
      add("column", item.GetText());
    }
  }
  if (auto* view = dynamic_cast<wxDataViewCtrl*>(w))
    for (unsigned c = 0; c < view->GetColumnCount(); ++c) add("column", view->GetColumn(c)->GetTitle());
  if (auto* nb = dynamic_cast<wxAuiNotebook*>(w))
    for (size_t p = 0; p < nb->GetPageCount(); ++p) add("tab", nb->GetPageText(p));
  if (auto* tools = dynamic_cast<wxAuiToolBar*>(w)) {
    for (size_t t = 0; t < tools->GetToolCount(); ++t) {
      const int id = tools->FindToolByIndex(static_cast<int>(t))->GetId();
      add("tool", tools->GetToolShortHelp(id));
    }
  }
  for (wxWindow* child : w->GetChildren())
    if (!child->IsTopLevel()) CollectTexts(child, out);
}

void CollectMenu(const wxMenu* menu, std::vector<Shown>& out) {
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    // The recent-project entries are file names: data, not texts of the window.
    if (item->GetId() >= MainFrame::MENU_PRJ_RECENT_ID_BASE && item->GetId() < MainFrame::MENU_PRJ_RECENT_ID_MAX)
      continue;
    out.push_back({"menu item", item->GetItemLabelText()});
    if (item->GetSubMenu()) CollectMenu(item->GetSubMenu(), out);
  }
}

bool HasChinese(const wxString& s) {
  for (const wxUniChar ch : s) {
    const auto c = ch.GetValue();
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  }
  return false;
}

// An ordinary English word in a text without any Chinese: a run of at least three letters, lower case
// after the first, standing between characters that are neither letters nor digits. Names of pins,
// signals and file kinds (GPIO, IOMux, uart2, SVG) are not words in this sense.
bool HasEnglishWord(const wxString& s) {
  const std::string text = ui::S8(s);
  std::size_t i = 0;
  while (i < text.size()) {
    if (!std::isalnum(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j]))) ++j;
    const std::string token = text.substr(i, j - i);
    bool word = token.size() >= 3 && std::isalpha(static_cast<unsigned char>(token[0]));
    for (std::size_t k = 1; word && k < token.size(); ++k) word = std::islower(static_cast<unsigned char>(token[k]));
    if (word) return true;
    i = j;
  }
  return false;
}

// Runs a modal dialog's expectation with the dialog shown on screen (not modally) while `act` reads it.
template <class D>
class ShowAndRead : public wxExpectModalBase<D, ShowAndRead<D>> {
 public:
  explicit ShowAndRead(std::function<void(wxDialog*)> act) : m_act(std::move(act)) {}

 protected:
  int OnInvoked(D* d) const override {
    d->Show();
    FlushEvents();
    m_act(d);
    d->Hide();
    return wxID_CANCEL;
  }
  wxString GetDefaultDescription() const override { return wxS("a dialog of the window"); }

 private:
  std::function<void(wxDialog*)> m_act;
};

class WindowTextsTest : public lifecycle::LifecycleFixture {
 protected:
  // The window's texts and those of each dialog it opens, as the user reaches them.
  std::vector<Shown> AllTexts() {
    std::vector<Shown> out;
    const auto read = [&](wxDialog* d) { CollectTexts(d, out); };
    // Dialogs of the window without a project: new project, device-tree import.
    wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_NEW_ID), ShowAndRead<NewProjectDlgEx>(read));
    wxTEST_DIALOG(Menu(MainFrame::MENU_PRJ_IMPORT_ID), ShowAndRead<ImportDtsDlg>(read));

    const fs::path file = Work() / "demo.ppr";
    fs::copy_file(Dir() / "data" / "CV7100-EVB.ppr", file, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(frame_->OpenProjectFile(file, true));
    FlushEvents();
    // Every view shown, as its View menu item does when the user ticks it.
    for (const MainFrame::Page& p : MainFrame::PageTable()) {
      frame_->ViewMenu()->Check(p.view_id, true);
      wxCommandEvent tick(wxEVT_MENU, p.view_id);
      tick.SetInt(1);
      tick.SetEventObject(frame_);
      frame_->ProcessWindowEvent(tick);
    }
    FlushEvents();
    UpdateUI();

    // Dialogs of an open project: both comparisons, auto-assign, a route's properties.
    wxTEST_DIALOG(Menu(MainFrame::MENU_FUN_CHECK_PIN_ID), ShowAndRead<CompareDlgEx>(read));
    wxTEST_DIALOG(Menu(MainFrame::MENU_FUN_CHECK_POWER_ID), ShowAndRead<CompareDlgEx>(read));
    wxTEST_DIALOG(Menu(MainFrame::MENU_FUN_AUTO_ASSIGN_ID), ShowAndRead<AutoAssignDlg>(read));
    wxGridEvent dclick(RouteGrid()->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, RouteGrid(), 0, ROUTE_GRID_COL_TO);
    wxTEST_DIALOG(RouteGrid()->GetEventHandler()->ProcessEvent(dclick),
                  wxExpectModal<PropertyDlgEx>([&](PropertyDlgEx* d) {
                    d->Show();
                    FlushEvents();
                    CollectTexts(d, out);
                    d->Hide();
                  }));

    CollectTexts(frame_, out);
    wxMenuBar* bar = frame_->GetMenuBar();
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
      out.push_back({"menu", bar->GetMenuLabelText(m)});
      CollectMenu(bar->GetMenu(m), out);
    }
    return out;
  }
};

}  // namespace

// The Chinese window once showed the property dialog's Clear button, the power view's Supply column and
// the import dialog's Browse buttons in English; the English window shows no Chinese anywhere.
TEST_F(WindowTextsTest, EveryTextReadsInTheWindowsLanguage) {
  for (const char* language : {"cn", "eng"}) {
    SCOPED_TRACE(language);
    RestartWithData(language);
    UpdateUI();
    const std::vector<Shown> texts = AllTexts();
    EXPECT_GT(texts.size(), 100u);  // the walk reached the views, menus, tools and dialogs
    const bool chinese = std::string(language) == "cn";
    for (const Shown& s : texts) {
      // Two labels read the same in both languages: the property dialog's Clear button and the power
      // grid's Supply column.
      if (chinese && (s.text == wxS("Clear") || s.text == wxS("Supply"))) continue;
      if (chinese)
        EXPECT_FALSE(!HasChinese(s.text) && HasEnglishWord(s.text)) << s.where << ": " << ui::S8(s.text);
      else
        EXPECT_FALSE(HasChinese(s.text)) << s.where << ": " << ui::S8(s.text);
    }
  }
}

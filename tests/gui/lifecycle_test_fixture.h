// A main window on a program directory with the shipped chip data, plus the look-ups and answers that
// the project-lifecycle and command-dispatch tests share.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/aui/auibook.h>
#include <wx/treectrl.h>

#include "main_frame_probe.h"
#include "main_frame_test_fixture.h"
#include "panel/log_panel_ex.h"
#include "panel/new_project_dlg_ex.h"
#include "panel/peripheral_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/route_panel_ex.h"

namespace lifecycle {

// A message box with this exact text and icon, answered with `answer` (wxID_OK, wxID_YES, wxID_NO).
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
 public:
  ExpectBox(const wxString& text, long icon, int answer = wxID_OK) : m_text(text), m_icon(icon), m_answer(answer) {}

 protected:
  int OnInvoked(wxMessageDialog* d) const override {
    EXPECT_EQ(ui::S8(d->GetMessage()), ui::S8(m_text));
    EXPECT_TRUE(d->GetMessageDialogStyle() & m_icon) << "style " << d->GetMessageDialogStyle();
    return m_answer;
  }
  wxString GetDefaultDescription() const override { return wxS("message box ") + m_text; }

 private:
  wxString m_text;
  long m_icon;
  int m_answer;
};

// An error box whose text contains `part` (the reason of a failed write), answered with OK.
class ExpectErrorContaining : public wxExpectModalBase<wxMessageDialog, ExpectErrorContaining> {
 public:
  explicit ExpectErrorContaining(const std::string& part) : m_part(part) {}

 protected:
  int OnInvoked(wxMessageDialog* d) const override {
    EXPECT_NE(ui::S8(d->GetMessage()).find(m_part), std::string::npos) << ui::S8(d->GetMessage());
    EXPECT_TRUE(d->GetMessageDialogStyle() & wxICON_ERROR);
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return wxS("error box"); }

 private:
  std::string m_part;
};

// The project save dialog: its title, filter, no overwrite question and the default name; answered with
// `path` (its folder must exist).
inline ExpectFileDialog ExpectSaveDialog(const wxString& path, const wxString& default_name, int id = wxID_OK) {
  return ExpectFileDialog(
      path, FileDialogLooks{"Save as a Project File", "*.ppr", wxFD_SAVE, wxFD_OVERWRITE_PROMPT, ui::S8(default_name)},
      id);
}

template <class T>
T* FindChild(wxWindow* w) {
  if (auto* t = dynamic_cast<T*>(w)) return t;
  for (wxWindow* c : w->GetChildren()) {
    if (T* t = FindChild<T>(c)) return t;
  }
  return nullptr;
}

template <class T>
void FindChildren(wxWindow* w, std::vector<T*>& out) {
  if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
  for (wxWindow* c : w->GetChildren()) FindChildren<T>(c, out);
}

// What a user's pick in a drop-down list does: the selection changes, then the choice event runs.
inline void PickString(wxChoice* c, const std::string& text) {
  const int pos = c->FindString(ui::U8(text));
  EXPECT_NE(pos, wxNOT_FOUND) << text;
  c->SetSelection(pos);
  wxCommandEvent pick(wxEVT_CHOICE, c->GetId());
  pick.SetEventObject(c);
  pick.SetInt(pos);
  c->GetEventHandler()->ProcessEvent(pick);
}

// Plays the user in the new-project dialog: picks the chip (and a board), types a name, presses Create.
class ExpectNewProject : public wxExpectModalBase<NewProjectDlgEx, ExpectNewProject> {
 public:
  ExpectNewProject(const std::string& chip, const std::string& board, const std::string& name)
      : m_chip(chip), m_board(board), m_name(name) {}

 protected:
  int OnInvoked(NewProjectDlgEx* d) const override {
    d->SetReturnCode(wxID_NONE);
    std::vector<wxChoice*> choices;  // chip list, then board list
    FindChildren(d, choices);
    EXPECT_EQ(choices.size(), 2u);
    if (choices.size() != 2) return wxID_CANCEL;
    PickString(choices[0], m_chip);
    if (!m_board.empty()) PickString(choices[1], m_board);
    FindChild<wxTextCtrl>(d)->SetValue(ui::U8(m_name));
    auto* ok = FindChild<wxButton>(d);
    wxCommandEvent press(wxEVT_BUTTON, ok->GetId());
    press.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(press);
    return d->GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
  }
  wxString GetDefaultDescription() const override { return wxS("new project dialog"); }

 private:
  std::string m_chip, m_board, m_name;
};

inline std::string U8Path(const std::filesystem::path& p) { return p.u8string(); }

class LifecycleFixture : public MainFrameFixture {
 protected:
  // Starts the window on a program directory holding the shipped chip descriptions and templates.
  MainFrame* StartWithData() {
    std::filesystem::copy(std::filesystem::path(MUXSMITH_SOURCE_DIR) / "data", Dir() / "data",
                          std::filesystem::copy_options::recursive);
    return Start();
  }

  // A fresh start in `language` on the shipped data: the window of an earlier case of the same test, its
  // settings and data folder go first.
  MainFrame* RestartWithData(const std::string& language) {
    DestroyFrame();
    std::filesystem::remove_all(Dir() / "data");
    std::filesystem::remove(Dir() / "config.json");
    WriteConfig("{\n    \"APP_VERSION\": \"v1.0\",\n    \"LANGUAGE\": \"" + language + "\"\n}");
    return StartWithData();
  }

  // Brings a view's page to the front of its notebook, as a click on its tab does.
  void ShowViewPage(int view_id) {
    wxWindow* page = frame_->PageWindow(view_id);
    ASSERT_NE(page, nullptr);
    auto* nb = dynamic_cast<wxAuiNotebook*>(page->GetParent());
    ASSERT_NE(nb, nullptr);
    const int idx = nb->GetPageIndex(page);
    ASSERT_NE(idx, wxNOT_FOUND) << "the page is hidden";
    nb->SetSelection(static_cast<size_t>(idx));
    FlushEvents();
  }

  // A new project as the new-project dialog would hand it over.
  void NewProject(const std::string& chip, const std::string& board, const std::string& name) {
    MainFrameProbe(frame_).ProjectNewProc(name, chip, board);
    FlushEvents();
  }

  // A folder for the test's project files.
  std::filesystem::path Work() const {
    std::filesystem::create_directories(Dir() / "work");
    return Dir() / "work";
  }

  PinPanelEx* Pins() const { return frame_->GetPinView(); }
  RoutePanelEx* Routes() const { return frame_->GetRouteView(); }
  PeripheralPanelEx* Peri() const { return frame_->GetPeripheralView(); }
  PowerPanelEx* Power() const { return frame_->GetPowerView(); }
  LogPanelEx* Log() const { return frame_->GetLogView(); }
  wxGrid* PinGrid() const { return FindChild<wxGrid>(Pins()); }
  wxGrid* RouteGrid() const { return FindChild<wxGrid>(Routes()); }

  // The route parameters of a catalogue signal, as a view would post them.
  UserParams ParamsOf(const std::string& route) const {
    const auto ds = Routes()->DataSource();
    const auto rfv = ds->get_fun_reg_field_value(route).value_or(ppr::RegFieldValue{});
    return ppr::route_params(ds->get_fun_pin(route).value_or(""), route, ds->get_fun_ip(route).value_or(""), rfv.reg,
                             rfv.field, rfv.value);
  }

  void Post(UserCmd cmd, int source, UserParams params) {
    PostUserCmd(Pins(), cmd, source, std::move(params));
    FlushEvents();
  }

  void Menu(int id) {
    wxCommandEvent ev(wxEVT_MENU, id);
    ev.SetEventObject(frame_);
    frame_->ProcessWindowEvent(ev);
  }

  std::vector<std::string> TableRoutes() const {
    std::vector<std::string> out;
    if (auto ds = Routes()->DataSource())
      for (const auto& [name, row] : ds->data()) out.push_back(name);
    return out;
  }

  std::vector<std::string> GridRoutes() const {
    std::vector<std::string> out;
    wxGrid* g = RouteGrid();
    for (int r = 0; r < g->GetNumberRows(); ++r) out.push_back(ui::S8(g->GetCellValue(r, ROUTE_GRID_COL_TO)));
    return out;
  }

  // Text of one route's cell in the function view; "<none>" when the route has no row.
  std::string RouteCell(const std::string& route, int col) const {
    const int row = Routes()->FindRouteRow(route);
    if (row < 0) return "<none>";
    return ui::S8(RouteGrid()->GetCellValue(row, col));
  }

  // The peripheral tree node with this text anywhere below the root; invalid when none.
  wxTreeItemId TreeNode(const std::string& text) const {
    wxTreeCtrl* tree = Peri()->GetTree();
    std::vector<wxTreeItemId> todo;
    if (tree->GetRootItem().IsOk()) todo.push_back(tree->GetRootItem());
    while (!todo.empty()) {
      wxTreeItemId item = todo.back();
      todo.pop_back();
      if (item != tree->GetRootItem() && ui::S8(tree->GetItemText(item)) == text) return item;
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
        todo.push_back(c);
    }
    return wxTreeItemId();
  }
  bool TreeChecked(const std::string& text) const {
    const wxTreeItemId item = TreeNode(text);
    return item.IsOk() && Peri()->GetTree()->GetItemState(item) == 1;
  }

  int PinRow(const std::string& pin) const {
    wxGrid* g = PinGrid();
    for (int r = 0; r < g->GetNumberRows(); ++r)
      if (ui::S8(g->GetCellValue(r, 0)) == pin) return r;
    return -1;
  }
  // The pin view's cell of a route: column 2 + function value.
  wxColour PinCellColour(const std::string& route) const {
    const UserParams p = ParamsOf(route);
    const int row = PinRow(std::get<std::string>(p[0]));
    return PinGrid()->GetCellBackgroundColour(row, 2 + std::get<int>(p[5]));
  }

  std::vector<std::string> LogRow(long row) const {
    std::vector<std::string> out;
    for (int c = 0; c < 4; ++c) out.push_back(ui::S8(Log()->List()->GetItemText(row, c)));
    return out;
  }

  std::vector<std::string> RecentLabels() const {
    std::vector<std::string> out;
    for (wxMenuItem* item : frame_->RecentMenu()->GetMenuItems()) out.push_back(ui::S8(item->GetItemLabel()));
    return out;
  }
};

}  // namespace lifecycle

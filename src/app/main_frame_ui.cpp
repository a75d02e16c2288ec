// Strings, menus, tool row, docking layout and the enabling rules of the main window.
#include <wx/artprov.h>
#include <wx/iconbndl.h>

#include "app/main_frame.h"
#include "form/ui_util.h"
#include "ppr/model/text_util.h"
#include "panel/log_panel_ex.h"
#include "panel/output_panel_ex.h"
#include "panel/peripheral_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/package_panel_ex.h"
#include "panel/problem_panel_ex.h"
#include "panel/route_panel_ex.h"

namespace {

// Display strings of the main window that are not action labels.
const ui::Tr T_APP_TITLE{"Muxsmith Tool for Corvane", "科凡达Muxsmith工具"};
// Indexed by the numeric value of Menu: BuildMenusAndTools compares each row's menu with the
// counter m and then takes T_MENU_TITLES[m], so the order here has to follow the enumerators.
const ui::Tr T_MENU_TITLES[] = {{"Project", "工程"}, {"Edit", "编辑"}, {"Function", "功能"}, {"View", "视图"}};
const ui::Tr T_MSG_SAVE_BEFORE_CLOSE{"do you want to save modification?", "是否需要保存修改?"};
// The answers to the save question: Cancel (and Escape, and the question's close box) keeps everything.
const ui::Tr T_STR_SAVE{"Save", "保存"};
const ui::Tr T_STR_DONT_SAVE{"Don't Save", "不保存"};
const ui::Tr T_STR_CANCEL{"Cancel", "取消"};
// Both translations carry the same {} marker, so whichever language is picked can be filled with
// the same argument.
const ui::Tr T_MSG_SAVE_OWN_FAILED{"The copy was saved, but the project's own file could not be written:\n{}",
                                   "副本已保存，但工程自身的文件无法写入：\n{}"};
const ui::Tr T_MSG_FILE_CHANGED_OVERWRITE{"The file was changed by another program since it was opened. Overwrite it?",
                                          "文件在打开后已被其他程序修改。是否覆盖？"};
const ui::Tr T_MSG_FILE_CHANGED_RELOAD{"The file was changed by another program. Reload it?",
                                       "文件已被其他程序修改。是否重新加载？"};
const ui::Tr T_STR_KEPT_LINE{" (kept {} line of your own after the generated part)",
                             "（保留了生成部分之后您自己的 {} 行）"};
const ui::Tr T_STR_KEPT_LINES{" (kept {} lines of your own after the generated part)",
                              "（保留了生成部分之后您自己的 {} 行）"};
const ui::Tr T_MSG_SETTINGS_NOT_SAVED{"The settings (recent projects, window layout) could not be saved:\n{}",
                                      "无法保存设置（最近的工程、窗口布局）：\n{}"};
const ui::Tr T_DIALOG_OPEN_PPR_FILE{"Open a Project File", "打开一个工程文件"};
const ui::Tr T_DIALOG_SAVE_PPR_FILE{"Save as a Project File", "保存一个工程文件"};
const ui::Tr T_DIALOG_SAVE_DTS_FILE{"Save into a DTS File", "保存到一个DTS文件"};
const ui::Tr T_MSG_INVALID_PPR{"Invalid project file", "无效工程文件"};
// The three {} markers are filled by position: routes, supplies, skipped lines. A translation has
// to keep that order, or the numbers end up beside the wrong words.
const ui::Tr T_MSG_IMPORT_DONE{"Imported {} routes and {} supplies; {} lines skipped.",
                               "已导入 {} 个功能和 {} 个电源；跳过 {} 行。"};
const ui::Tr T_MSG_IMPORT_NOTES{"The Output view lists what was not imported as written.",
                                "输出视图列出了未按原样导入的内容。"};
const ui::Tr T_MSG_IMPORT_ERR{"Cannot import the device tree:", "无法导入设备树："};
const ui::Tr T_MSG_SAVE_PPR_DONE{"Saving project file OK", "保存工程文件成功"};
const ui::Tr T_MSG_RECENT_PPR_DROP{"Project file is not existed", "找不到工程文件"};
const ui::Tr T_MSG_EXPORT_PIN_DONE{"Exporting Pin OK", "导出Pin成功"};
const ui::Tr T_MSG_EXPORT_POWER_DONE{"Exporting Power OK", "导出Power成功"};
const ui::Tr T_MSG_EXPORT_PIN_ERR{"Failed to export PIN", "导出PIN失败"};
const ui::Tr T_MSG_EXPORT_C_DONE{"Exporting C code OK", "导出代码成功"};
const ui::Tr T_MSG_EXPORT_POWER_ERR{"Failed to export Power", "导出Power失败"};
// Asked when the extension added to a typed name leads to a file the save dialog did not ask about.
const ui::Tr T_MSG_REPLACE_FILE{"{} already exists.\nDo you want to replace it?", "{} 已存在。\n要替换它吗？"};
const ui::Tr T_STR_CURR_OPEN_PRJ{"Current Project:{}", "当前工程:{}"};
// Status bar fields; {} is the chip name or a count.
const ui::Tr T_STR_STATUS_CHIP{"Chip: {}", "芯片: {}"};
// English needs separate singular and plural texts while the Chinese ones are identical, so
// whoever shows a count has to choose the entry by the number.
const ui::Tr T_STR_STATUS_ROUTE{"{} route", "{} 个功能"};
const ui::Tr T_STR_STATUS_ROUTES{"{} routes", "{} 个功能"};
const ui::Tr T_STR_STATUS_COLLISION{"{} collision", "{} 个冲突"};
const ui::Tr T_STR_STATUS_COLLISIONS{"{} collisions", "{} 个冲突"};
// Asked before an export while the checks report errors; {} is their count.
const ui::Tr T_MSG_EXPORT_WITH_ERROR{"The project has {} error (see the Problems view).\nExport anyway?",
                                     "工程有 {} 个错误（见问题视图）。\n仍要导出吗？"};
const ui::Tr T_MSG_EXPORT_WITH_ERRORS{"The project has {} errors (see the Problems view).\nExport anyway?",
                                      "工程有 {} 个错误（见问题视图）。\n仍要导出吗？"};

// Menu labels may contain "&" (project names); the toolkit would read it as a mnemonic marker.
wxString EscapeMnemonics(const wxString& label) {
  wxString out = label;
  // Replace changes every occurrence and does not look again at what it has inserted, so "R&D &
  // Co" becomes "R&&D && Co" and the menu shows the name as it was written.
  out.Replace(wxS("&"), wxS("&&"));
  return out;
}

using M = MainFrame;

// Shorthands for the rows below.
constexpr auto kProject = M::Menu::Project;
constexpr auto kEdit = M::Menu::Edit;
constexpr auto kFunction = M::Menu::Function;
constexpr auto kView = M::Menu::View;
constexpr auto kItem = M::ActionKind::Item;
constexpr auto kCheck = M::ActionKind::Check;

}  // namespace

const std::vector<MainFrame::Action>& MainFrame::ActionTable() {
  // clang-format off
  static const std::vector<Action> table = {
      // id                      menu       kind                  label                                   chord           extra  icon                  sep    handler                    enabled
      {MENU_PRJ_NEW_ID,          kProject,  kItem,                {"New...", "新建..."},                  "Ctrl+N",       {},    "new_project.png",    false, &M::OnProjectNew,          &M::NoProjectOpen},
      {MENU_PRJ_OPEN_ID,         kProject,  kItem,                {"Open", "打开"},                       "Ctrl+O",       {},    "open_project.png",   false, &M::OnProjectOpen,         &M::NoProjectOpen},
      {MENU_PRJ_IMPORT_ID,       kProject,  kItem,                {"Import Device Tree...", "导入设备树..."}, nullptr,      {},    nullptr,              false, &M::OnProjectImport,       &M::NoProjectOpen},
      {MENU_PRJ_SAVE_ID,         kProject,  kItem,                {"Save", "保存"},                       "Ctrl+S",       {},    "save_project.png",   false, &M::OnProjectSave,         &M::HasUnsavedWork},
      {MENU_PRJ_SAVE_AS_ID,      kProject,  kItem,                {"Save As...", "另存为..."},            nullptr,        {},    nullptr,              false, &M::OnProjectSaveAs,       &M::IsProjectOpen},
      {MENU_PRJ_CLOSE_ID,        kProject,  kItem,                {"Close", "关闭"},                      "Ctrl+W",       {},    "close_project.png",  false, &M::OnProjectClose,        &M::IsProjectOpen},
      {MENU_PRJ_RECENT_ID,       kProject,  ActionKind::Submenu,  {"Recent Projects", "最近打开"},        nullptr,        {},    nullptr,              true,  nullptr,                   &M::AlwaysEnabled},
      {MENU_PRJ_EXIT_ID,         kProject,  kItem,                {"Quit", "退出"},                       "Ctrl+Q",       {},    nullptr,              true,  &M::OnQuit,                &M::AlwaysEnabled},
      {MENU_EDIT_UNDO_ID,        kEdit,     kItem,                {"Undo", "撤销"},                       "Ctrl+Z",       {},    "undo.png",           false, &M::OnEditUndo,            &M::HasChangeLog},
      {MENU_EDIT_REDO_ID,        kEdit,     kItem,                {"Redo", "重做"},                       "Ctrl+Y",       {},    "redo.png",           false, &M::OnEditRedo,            &M::HasRedo},
      {MENU_EDIT_UNDO_LAST_ID,   kEdit,     kItem,                {"Undo Last", "撤销后面操作"},          nullptr,        {},    "undo_last.png",      false, &M::OnEditUndoLast,        &M::HasChangeLog},
      {MENU_EDIT_RESET_ID,       kEdit,     kItem,                {"Undo All", "撤销所有"},               "Shift+Ctrl+Z", {},    "undo_all.png",       false, &M::OnEditReset,           &M::HasChangeLog},
      {MENU_EDIT_FIND_ID,        kEdit,     kItem,                {"Find", "查找"},                       "Ctrl+F",       {},    nullptr,              true,  &M::OnEditFind,            &M::AlwaysEnabled},
      {MENU_FUN_EXPORT_PIN_ID,   kFunction, kItem,                {"Export Pin", "导出Pin"},              nullptr,        {},    nullptr,              false, &M::OnExportPin,           &M::IsProjectOpen},
      {MENU_FUN_EXPORT_POWER_ID, kFunction, kItem,                {"Export Power", "导出Power"},          nullptr,        {},    nullptr,              false, &M::OnExportPower,         &M::IsProjectOpen},
      {MENU_FUN_CHECK_PIN_ID,    kFunction, kItem,                {"Check IOMux", "检查IOmux"},           nullptr,        {},    nullptr,              false, &M::OnCheckPin,            &M::IsProjectOpen},
      {MENU_FUN_CHECK_POWER_ID,  kFunction, kItem,                {"Check Power", "检查Power"},           nullptr,        {},    nullptr,              false, &M::OnCheckPower,          &M::IsProjectOpen},
      {MENU_FUN_AUTO_ASSIGN_ID,  kFunction, kItem,                {"Auto-assign...", "自动分配..."},      nullptr,        {},    nullptr,              true,  &M::OnAutoAssign,          &M::IsProjectOpen},
      {MENU_VIEW_PIN_ID,         kView,     kCheck,               {"Pin", "引脚"},                        nullptr,        {},    nullptr,              false, nullptr,                   nullptr},
      {MENU_VIEW_ROUTE_ID,       kView,     kCheck,               {"Function", "功能"},                   nullptr,        {},    nullptr,              false, nullptr,                   nullptr},
      {MENU_VIEW_PROBLEM_ID,     kView,     kCheck,               {"Problems", "问题"},                   nullptr,        {},    nullptr,              false, nullptr,                   nullptr},
      {MENU_VIEW_PACKAGE_ID,     kView,     kCheck,               {"Package", "封装"},                    nullptr,        {},    nullptr,              false, nullptr,                   nullptr},
      {MENU_VIEW_PERI_ID,        kView,     kCheck,               {"Peripheral", "外设"},                 nullptr,        {},    nullptr,              true,  nullptr,                   nullptr},
      {MENU_VIEW_PWD_ID,         kView,     kCheck,               {"Power Domain", "电源域"},             nullptr,        {},    nullptr,              false, nullptr,                   nullptr},
      {MENU_VIEW_LOG_ID,         kView,     kCheck,               {"Log", "日志"},                        nullptr,        {},    nullptr,              true,  nullptr,                   nullptr},
      {MENU_VIEW_OUTPUT_ID,      kView,     kCheck,               {"Output", "输出"},                     nullptr,        {},    nullptr,              false, nullptr,                   nullptr},
      {MENU_VIEW_RESET_LAYOUT_ID, kView,    kItem,                {"Reset Layout", "重置布局"},           nullptr,        {},    nullptr,              true,  &M::OnResetLayout,         &M::AlwaysEnabled},
  };
  // clang-format on
  return table;
}

const std::vector<MainFrame::Page>& MainFrame::PageTable() {
  static const std::vector<Page> table = {
      {MENU_VIEW_PIN_ID, "pin", Dock::Bottom, true,
       [](M& f, wxWindow* p) -> wxWindow* { return new PinPanelEx(p, f._language, f._icon_dir); },
       &PinPanelEx::IconFiles},
      {MENU_VIEW_PROBLEM_ID, "problems", Dock::Bottom, true,
       [](M& f, wxWindow* p) -> wxWindow* { return new ProblemPanelEx(p, f._language, f._icon_dir); }},
      {MENU_VIEW_PACKAGE_ID, "package", Dock::Bottom, true,
       [](M& f, wxWindow* p) -> wxWindow* { return new PackagePanelEx(p, f._language); }},
      {MENU_VIEW_OUTPUT_ID, "output", Dock::Bottom, false,
       [](M& f, wxWindow* p) -> wxWindow* { return new OutputPanelEx(p, f._language); }},
      {MENU_VIEW_PERI_ID, "peripheral", Dock::Right, true,
       [](M& f, wxWindow* p) -> wxWindow* { return new PeripheralPanelEx(p, f._language, f._icon_dir); }},
      {MENU_VIEW_PWD_ID, "power", Dock::Right, true,
       [](M& f, wxWindow* p) -> wxWindow* { return new PowerPanelEx(p, f._language, f._icon_dir); }},
      {MENU_VIEW_LOG_ID, "log", Dock::Right, false,
       [](M& f, wxWindow* p) -> wxWindow* { return new LogPanelEx(p, f._language, f._icon_dir); }},
      {MENU_VIEW_ROUTE_ID, "function", Dock::Centre, true,
       [](M& f, wxWindow* p) -> wxWindow* { return new RoutePanelEx(p, f._language, f._icon_dir); },
       &RoutePanelEx::IconFiles},
  };
  return table;
}

// Returns null for an id without a row, as with the entries of the recent submenu, so callers test
// the result. A hit points into the static table and is not owned by the caller.
const MainFrame::Action* MainFrame::FindAction(int id) {
  for (const Action& a : ActionTable()) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

// Gives an empty string for an unknown id. For views the result doubles as a look-up key, because
// FindSlot compares captions; the language therefore has to be the same when a page is registered
// and when it is looked up by caption.
wxString MainFrame::Label(int id) const {
  const Action* a = FindAction(id);
  return a ? ui::Pick(a->label, _language) : wxString();
}

// Copies the texts for _language into the frame's string members. It has to run before
// InitializeUI, whose title is built from APP_TITLE. Menu titles, action labels and tab captions
// are not set here: they are picked from _language while the menus and notebooks are built, so a
// later call leaves them as they are. A new T_ text with a member of its own needs a line here
// too.
void MainFrame::SetLanguage() {
  const std::string& l = _language;
  APP_TITLE = ui::Pick(T_APP_TITLE, l);
  MSG_SAVE_BEFORE_CLOSE = ui::Pick(T_MSG_SAVE_BEFORE_CLOSE, l);
  STR_SAVE = ui::Pick(T_STR_SAVE, l);
  STR_DONT_SAVE = ui::Pick(T_STR_DONT_SAVE, l);
  STR_CANCEL = ui::Pick(T_STR_CANCEL, l);
  MSG_SAVE_OWN_FAILED = ui::Pick(T_MSG_SAVE_OWN_FAILED, l);
  MSG_SETTINGS_NOT_SAVED = ui::Pick(T_MSG_SETTINGS_NOT_SAVED, l);
  MSG_FILE_CHANGED_OVERWRITE = ui::Pick(T_MSG_FILE_CHANGED_OVERWRITE, l);
  MSG_FILE_CHANGED_RELOAD = ui::Pick(T_MSG_FILE_CHANGED_RELOAD, l);
  STR_KEPT_LINE = ui::Pick(T_STR_KEPT_LINE, l);
  STR_KEPT_LINES = ui::Pick(T_STR_KEPT_LINES, l);
  DIALOG_OPEN_PPR_FILE = ui::Pick(T_DIALOG_OPEN_PPR_FILE, l);
  DIALOG_SAVE_PPR_FILE = ui::Pick(T_DIALOG_SAVE_PPR_FILE, l);
  DIALOG_SAVE_DTS_FILE = ui::Pick(T_DIALOG_SAVE_DTS_FILE, l);
  MSG_INVALID_PPR = ui::Pick(T_MSG_INVALID_PPR, l);
  MSG_IMPORT_DONE = ui::Pick(T_MSG_IMPORT_DONE, l);
  MSG_IMPORT_NOTES = ui::Pick(T_MSG_IMPORT_NOTES, l);
  MSG_IMPORT_ERR = ui::Pick(T_MSG_IMPORT_ERR, l);
  MSG_SAVE_PPR_DONE = ui::Pick(T_MSG_SAVE_PPR_DONE, l);
  MSG_RECENT_PPR_DROP = ui::Pick(T_MSG_RECENT_PPR_DROP, l);
  MSG_EXPORT_PIN_DONE = ui::Pick(T_MSG_EXPORT_PIN_DONE, l);
  MSG_EXPORT_POWER_DONE = ui::Pick(T_MSG_EXPORT_POWER_DONE, l);
  MSG_EXPORT_PIN_ERR = ui::Pick(T_MSG_EXPORT_PIN_ERR, l);
  MSG_EXPORT_C_DONE = ui::Pick(T_MSG_EXPORT_C_DONE, l);
  MSG_EXPORT_POWER_ERR = ui::Pick(T_MSG_EXPORT_POWER_ERR, l);
  MSG_REPLACE_FILE = ui::Pick(T_MSG_REPLACE_FILE, l);
  STR_CURR_OPEN_PRJ = ui::Pick(T_STR_CURR_OPEN_PRJ, l);
  MSG_EXPORT_WITH_ERROR = ui::Pick(T_MSG_EXPORT_WITH_ERROR, l);
  MSG_EXPORT_WITH_ERRORS = ui::Pick(T_MSG_EXPORT_WITH_ERRORS, l);
  STR_STATUS_CHIP = ui::Pick(T_STR_STATUS_CHIP, l);
  STR_STATUS_ROUTE = ui::Pick(T_STR_STATUS_ROUTE, l);
  STR_STATUS_ROUTES = ui::Pick(T_STR_STATUS_ROUTES, l);
  STR_STATUS_COLLISION = ui::Pick(T_STR_STATUS_COLLISION, l);
  STR_STATUS_COLLISIONS = ui::Pick(T_STR_STATUS_COLLISIONS, l);
}

wxString MainFrame::BaseTitle() const { return APP_TITLE + wxS(" ") + ui::U8(_app_version); }

void MainFrame::InitializeUI() {
  SetTitle(BaseTitle());
  BuildMenusAndTools();
  CreateStatusBar(4);
  const int widths[] = {-1, 160, 160, 320};
  GetStatusBar()->SetStatusWidths(4, widths);

  _aui_mgr.SetManagedWindow(this);
  // No floating: a floated pane could not be seen or docked again here (under GTK the manager's drag never
  // follows the pointer), and dragging left its docking hint painted over the window.
  _aui_mgr.SetFlags((wxAUI_MGR_DEFAULT & ~wxAUI_MGR_ALLOW_FLOATING) | wxAUI_MGR_ALLOW_ACTIVE_PANE);
  BuildNotebooks();

  // The docking toolkit draws no minimize button; maximize/restore stand in for it on every pane. The panes
  // stay on their sides (the remembered layout accepts no other): their caption bars are not handles.
  _aui_mgr.AddPane(_nb_left_bottom, wxAuiPaneInfo()
                                        .Name(wxS("pin"))
                                        .Bottom()
                                        .BestSize(wxSize(-1, 400))
                                        .MinSize(wxSize(-1, 400))
                                        .CloseButton(false)
                                        .Floatable(false)
                                        .Movable(false)
                                        .MaximizeButton(true)
                                        .MinimizeButton(true));
  _aui_mgr.AddPane(_nb_center, wxAuiPaneInfo()
                                   .Name(wxS("other"))
                                   .Right()
                                   .BestSize(wxSize(700, -1))
                                   .MinSize(wxSize(700, -1))
                                   .CloseButton(false)
                                   .Floatable(false)
                                   .Movable(false)
                                   .MaximizeButton(true)
                                   .MinimizeButton(true));
  _aui_mgr.AddPane(_nb_left_top, wxAuiPaneInfo()
                                     .Name(wxS("route"))
                                     .Center()
                                     .BestSize(wxSize(900, -1))
                                     .CloseButton(false)
                                     .Floatable(false)
                                     .Movable(false)
                                     .MaximizeButton(true)
                                     .MinimizeButton(true));
  // The tool row stays where it is: nothing on screen could bring it back once it was floated away or
  // closed, so it has no gripper to drag, cannot float or move, and has no close button.
  // The row's height is its tools' height, never its current size: on Windows the frame stretches its only
  // child over the whole client area while the menus and the status bar are made, and the manager would
  // keep that as the row's height, leaving no room for the views.
  _aui_mgr.AddPane(_tool_bar, wxAuiPaneInfo()
                                  .Name(wxS("toolbar"))
                                  .ToolbarPane()
                                  .BestSize(_tool_bar->GetBestSize())
                                  .Top()
                                  .Row(0)
                                  .Gripper(false)
                                  .Floatable(false)
                                  .Movable(false)
                                  .Dockable(false)
                                  .CloseButton(false));
  _aui_mgr.Update();
  _default_panes = _aui_mgr.SavePerspective();
  for (wxWindow* nb : {static_cast<wxWindow*>(_nb_left_bottom), static_cast<wxWindow*>(_nb_center),
                       static_cast<wxWindow*>(_nb_left_top)})
    _default_notebook_panes.push_back(_aui_mgr.GetPane(nb));

  for (wxAuiNotebook* nb : {_nb_left_bottom, _nb_center, _nb_left_top}) {
    nb->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &MainFrame::OnPageClose, this);
  }
  // The manager offers its events to the frame first and then acts on them itself, so this handler
  // must not Skip() (it would run twice).
  Bind(wxEVT_AUI_PANE_RESTORE, &MainFrame::OnPaneRestore, this);
  Bind(wxEVT_AUI_PANE_CLOSE, &MainFrame::OnPaneClose, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
  Bind(wxEVT_ACTIVATE, &MainFrame::OnActivate, this);
  Bind(EVT_USER, &MainFrame::OnUserCmd, this, ID_USER_CMD());
  // The package view rings the balls that the pin view's filters and search text show.
  Bind(EVT_PIN_FILTER_CHANGED, [this](wxCommandEvent& e) {
    if (PackagePanelEx* package = BuiltView<PackagePanelEx>(MENU_VIEW_PACKAGE_ID)) package->MirrorFilter();
    e.Skip();
  });

  SetWindowIcon();
  Move(0, 0);
  CentreOnScreen(wxHORIZONTAL);
  _normal_rect = GetRect();
  Bind(wxEVT_SIZE, &MainFrame::OnSizeOrMove, this);
  Bind(wxEVT_MOVE, &MainFrame::OnSizeOrMove, this);
  SPDLOG_DEBUG("Frame Initialize OK");
}

void MainFrame::BuildMenusAndTools() {
  auto* bar = new wxMenuBar();
  _tool_bar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_DEFAULT_STYLE);
  _tool_bar->SetToolBitmapSize(wxSize(32, 32));
  _tool_bar->SetToolPacking(5);

  // The menus start empty: the first frame shows only their titles, and their items come once the window
  // is up (BuildMenuItems). The handlers are bound here, so a tool works from the first frame on.
  wxMenu* menus[] = {new wxMenu(), new wxMenu(), new wxMenu(), new wxMenu()};
  _menu_view = menus[static_cast<int>(Menu::View)];
  for (int m = 0; m < 4; ++m) {
    bool tools = false;
    for (const Action& a : ActionTable()) {
      if (static_cast<int>(a.menu) != m) continue;
      switch (a.kind) {
        case ActionKind::Item:
          Bind(wxEVT_MENU, a.handler, this, a.id);
          break;
        case ActionKind::Check:
          Bind(wxEVT_MENU, &MainFrame::OnViewCheck, this, a.id);
          break;
        case ActionKind::Submenu:
          break;
      }
      if (a.enabled) Bind(wxEVT_UPDATE_UI, &MainFrame::OnActionUpdateUI, this, a.id);
      if (a.icon) {
        const wxString label = ui::Pick(a.label, _language);
        _tool_bar->AddTool(a.id, label, ui::LoadIcon(_icon_dir, a.icon, 32), label);
        tools = true;
      }
    }
    if (tools) _tool_bar->AddSeparator();
    bar->Append(menus[m], ui::Pick(T_MENU_TITLES[m], _language));
  }
  Bind(wxEVT_UPDATE_UI, &MainFrame::OnRecentUpdateUI, this, MENU_PRJ_RECENT_ID_BASE, MENU_PRJ_RECENT_ID_MAX);
  // One binding serves every recent entry, however often the submenu is rebuilt.
  Bind(wxEVT_MENU, &MainFrame::OnRecentClick, this, MENU_PRJ_RECENT_ID_BASE, MENU_PRJ_RECENT_ID_MAX - 1);
  SetMenuBar(bar);
  _tool_bar->Realize();
}

void MainFrame::BuildMenuItems() {
  wxMenuBar* bar = GetMenuBar();
  if (_menu_items_built || !bar) return;
  _menu_items_built = true;
  for (int m = 0; m < 4; ++m) {
    wxMenu* menu = bar->GetMenu(static_cast<size_t>(m));
    for (const Action& a : ActionTable()) {
      if (static_cast<int>(a.menu) != m) continue;
      if (a.separator_before) menu->AppendSeparator();
      const wxString label = ui::Pick(a.label, _language);
      const wxString text = a.accel ? label + wxS("\t") + wxString::FromAscii(a.accel) : label;
      wxMenuItem* item = nullptr;
      switch (a.kind) {
        case ActionKind::Item:
          item = menu->Append(a.id, text);
          break;
        case ActionKind::Check: {
          item = menu->AppendCheckItem(a.id, text);
          // The pages shown now, which a remembered layout may have changed since the window was made.
          const PageSlot* s = SlotOf(a.id);
          item->Check(s && s->notebook->GetPageIndex(s->page) != wxNOT_FOUND);
          break;
        }
        case ActionKind::Submenu:
          _menu_recent = new wxMenu();
          item = menu->Append(a.id, text, _menu_recent);
          BuildRecentMenu();
          break;
      }
      for (const char* chord : a.extra_accels) {
        wxAcceleratorEntry entry;
        if (entry.FromString(wxString::FromAscii(chord))) item->AddExtraAccel(entry);
      }
    }
  }
}

// Can be called again whenever the list changes: it empties the submenu and fills it from
// _recent_mgr in that object's order. Before the submenu exists the call has no effect.
void MainFrame::BuildRecentMenu() {
  if (!_menu_recent) return;
  // Positions shift down after each removal, so taking item 0 until the count is zero reaches all
  // of them. Destroy also deletes the item, where Remove would only detach it.
  while (_menu_recent->GetMenuItemCount() > 0) {
    _menu_recent->Destroy(_menu_recent->FindItemByPosition(0));
  }
  for (const ppr::RecentMgr::Entry& e : _recent_mgr)
    _menu_recent->Append(e.id, EscapeMnemonics(ui::U8(ppr::shown_name(e.name))));
}

void MainFrame::BuildNotebooks() {
  const long style = wxAUI_NB_DEFAULT_STYLE;
  // A notebook measures its tab row when it is made and again, with a drawing context of its own, for
  // every page added, and takes a new copy of its tab art when the height first changes. Every tab of
  // the three is text alone in the same art and font, so the row has one height: measured once here as
  // the notebook would, before any page is added, and given to all three. The first is made with a
  // stand-in height, which only spares it measuring a row without tabs. The notebooks go back to
  // measuring for themselves once the window is up (ResumeTabMeasuring).
  auto notebook_with_tab_height = [&](int height) {
    auto* nb = new wxAuiNotebook();
    nb->SetTabCtrlHeight(height);
    nb->Create(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    return nb;
  };
  _nb_left_bottom = notebook_with_tab_height(1);
  wxAuiNotebookPageArray text_tab;
  text_tab.Add(wxAuiNotebookPage());
  const int tab_height =
      _nb_left_bottom->GetArtProvider()->GetBestTabCtrlSize(_nb_left_bottom, text_tab, wxDefaultSize);
  _nb_left_bottom->SetTabCtrlHeight(tab_height);
  _nb_center = notebook_with_tab_height(tab_height);
  _nb_left_top = notebook_with_tab_height(tab_height);
  _nb_left_bottom->SetName(wxS("NBLeftBottom"));
  _nb_center->SetName(wxS("NBCenter"));
  _nb_left_top->SetName(wxS("NBLeftTop"));
  // A holder is made hidden, so that its notebook's showing it is the event that makes its view.
  _pages.reserve(PageTable().size());
  for (const Page& p : PageTable()) {
    wxAuiNotebook* nb = NotebookOf(p.dock);
    auto* holder = new wxPanel(nb, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    holder->SetName(wxString::FromUTF8(p.key));
    holder->SetSizer(new wxBoxSizer(wxVERTICAL));
    holder->Hide();
    const wxString caption = Label(p.view_id);
    _pages.push_back(PageSlot{nb, holder, caption, p.view_id});
    const int view_id = p.view_id;
    holder->Bind(wxEVT_SHOW, [this, view_id](wxShowEvent& e) {
      e.Skip();
      if (e.IsShown())
        if (const PageSlot* s = SlotOf(view_id)) BuildView(*s);
    });
    if (p.shown_at_start) nb->AddPage(holder, TabText(_pages.back()), false);
  }
}

void MainFrame::ResumeTabMeasuring() {
  // The measured height is the one fixed at start, so nothing moves; later font or resolution changes
  // are the notebooks' own again.
  for (wxAuiNotebook* nb : {_nb_left_bottom, _nb_center, _nb_left_top}) nb->SetTabCtrlHeight(-1);
}

// The member names do not follow the dock sides: Right maps to _nb_center and Centre to
// _nb_left_top. Going through this method keeps the page table free of that detail.
wxAuiNotebook* MainFrame::NotebookOf(Dock dock) const {
  switch (dock) {
    case Dock::Bottom:
      return _nb_left_bottom;
    case Dock::Right:
      return _nb_center;
    // Centre leaves the switch and shares the final return, so the function also yields a notebook
    // for a value outside the enumerators.
    case Dock::Centre:
      break;
  }
  return _nb_left_top;
}

std::vector<std::string> MainFrame::FirstFrameIcons() {
  std::vector<std::string> names;
  for (const Action& a : ActionTable())
    if (a.icon) names.emplace_back(a.icon);
  names.emplace_back("main.ico");
  for (Dock dock : {Dock::Bottom, Dock::Right, Dock::Centre}) {
    for (const Page& p : PageTable()) {
      if (p.dock != dock || !p.shown_at_start) continue;
      if (p.icons) names.insert(names.end(), p.icons().begin(), p.icons().end());
      break;
    }
  }
  return names;
}

void MainFrame::SetWindowIcon() {
  const std::filesystem::path ico = _icon_dir / "main.ico";
  std::error_code ec;
  if (!std::filesystem::exists(ico, ec)) {
    SPDLOG_DEBUG("icon {} missing, keeping the toolkit's window icon", ico.string());
    return;
  }
  const wxIconBundle icons = ui::LoadIconBundle(ico);
  if (icons.IsEmpty()) {
    SPDLOG_DEBUG("icon {} unreadable, keeping the toolkit's window icon", ico.string());
    return;
  }
  SetIcons(icons);
}

// ---- enabling rules ---------------------------------------------------------------------------------

bool MainFrame::IsProjectOpen() const { return _project != nullptr; }

// Work counts as unsaved if either the open document reports a change or the project inside it
// does. The check for an open project comes first, so _project is not dereferenced when null. This
// rule enables Save.
bool MainFrame::HasUnsavedWork() const {
  return IsProjectOpen() && (IsModified() || _project->project().HasModified());
}

// The result is empty without a project, and also when the save path has no folder part, as with a
// bare "board.ppr". Callers must be ready for an empty path.
std::filesystem::path MainFrame::ProjectFolder() const {
  return _project ? _project->project().SavePath().parent_path() : std::filesystem::path();
}

// Enables Undo, Undo Last and Undo All alike. Without a project it answers false before the
// history is touched.
bool MainFrame::HasChangeLog() const { return IsProjectOpen() && _project->history().can_undo(); }

bool MainFrame::HasRedo() const { return IsProjectOpen() && _project->history().can_redo(); }

// Covers only the document's own flag; HasUnsavedWork adds the project's flag to it.
bool MainFrame::IsModified() const { return IsProjectOpen() && _project->modified(); }

// Shared by every action that has a rule. The toolkit sends these events repeatedly, when idle and
// before a menu opens, so a rule should be quick and change nothing; state changes then reach
// menus and tools without explicit refresh calls.
void MainFrame::OnActionUpdateUI(wxUpdateUIEvent& event) {
  const Action* a = FindAction(event.GetId());
  // The rule is a pointer to a member function, called on this frame. One Enable answer applies to
  // the menu item or the tool that asked, so both follow the same rule.
  if (a && a->enabled) event.Enable((this->*(a->enabled))());
}

void MainFrame::OnRecentUpdateUI(wxUpdateUIEvent& event) { event.Enable(!IsProjectOpen()); }

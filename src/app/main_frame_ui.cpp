// Strings, menus, tool row, docking layout and the enabling rules of the main window.
#include <wx/artprov.h>
#include <wx/iconbndl.h>
#include <wx/log.h>

#include "app/main_frame.h"
#include "form/ui_util.h"
#include "panel/log_panel_ex.h"
#include "panel/output_panel_ex.h"
#include "panel/peripheral_panel_ex.h"
#include "panel/pin_panel_ex.h"
#include "panel/power_panel_ex.h"
#include "panel/route_panel_ex.h"

namespace {

// Display strings of the main window; "\t" separates a menu label from its keyboard shortcut.
const ui::Tr T_APP_TITLE{"Muxsmith Tool for Corvane", "科凡达Muxsmith工具"};
const ui::Tr T_MENU_PROJECT{"Project", "工程"};
const ui::Tr T_MENU_EDIT{"Edit", "编辑"};
const ui::Tr T_MENU_FUNCTION{"Function", "功能"};
const ui::Tr T_MENU_VIEW{"View", "视图"};
const ui::Tr T_MENU_PRJ_NEW{"New...\tCtrl+N", "新建...\tCtrl+N"};
const ui::Tr T_MENU_PRJ_OPEN{"Open\tCtrl+O", "打开\tCtrl+O"};
const ui::Tr T_MENU_PRJ_SAVE{"Save\tCtrl+S", "保存\tCtrl+S"};
const ui::Tr T_MENU_PRJ_SAVE_AS{"Save As...", "另存为..."};
const ui::Tr T_MENU_PRJ_CLOSE{"Close\tCtrl+W", "关闭\tCtrl+W"};
const ui::Tr T_MENU_PRJ_RECENT{"Recent Projects", "最近打开"};
const ui::Tr T_MENU_PRJ_EXIT{"Quit\tCtrl+Q", "退出\tCtrl+Q"};
const ui::Tr T_MENU_EDIT_UNDO{"Undo\tCtrl+Z", "撤销\tCtrl+Z"};
const ui::Tr T_MENU_EDIT_UNDO_LAST{"Undo Last", "撤销后面操作"};
const ui::Tr T_MENU_EDIT_RESET{"Undo All\tShift+Ctrl+Z", "撤销所有\tShift+Ctrl+Z"};
const ui::Tr T_MENU_FUN_EXPORT_PIN{"Export Pin", "导出Pin"};
const ui::Tr T_MENU_FUN_EXPORT_POWER{"Export Power", "导出Power"};
const ui::Tr T_MENU_FUN_CHECK_PIN{"Check IOMux", "检查IOmux"};
const ui::Tr T_MENU_FUN_CHECK_POWER{"Check Power", "检查Power"};
const ui::Tr T_MENU_VIEW_PIN{"Pin", "引脚"};
const ui::Tr T_MENU_VIEW_PERI{"Peripheral", "外设"};
const ui::Tr T_MENU_VIEW_PWD{"Power Domain", "电源域"};
const ui::Tr T_MENU_VIEW_ROUTE{"Function", "功能"};
const ui::Tr T_MENU_VIEW_LOG{"Log", "日志"};
const ui::Tr T_MENU_VIEW_OUTPUT{"Output", "输出"};
const ui::Tr T_MSG_SAVE_BEFORE_CLOSE{"do you want to save modification?", "是否需要保存修改?"};
const ui::Tr T_DIALOG_OPEN_PPR_FILE{"Open a Project File", "打开一个工程文件"};
const ui::Tr T_DIALOG_SAVE_PPR_FILE{"Save as a Project File", "保存一个工程文件"};
const ui::Tr T_DIALOG_SAVE_DTS_FILE{"Save into a DTS File", "保存到一个DTS文件"};
const ui::Tr T_MSG_INVALID_PPR{"Invalid project file", "无效工程文件"};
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

// Menu labels may contain "&" (project names); the toolkit would read it as a mnemonic marker.
wxString EscapeMnemonics(const wxString& label) {
  wxString out = label;
  out.Replace(wxS("&"), wxS("&&"));
  return out;
}

}  // namespace

void MainFrame::SetLanguage() {
  const std::string& l = _language;
  APP_TITLE = ui::Pick(T_APP_TITLE, l);
  MENU_PROJECT = ui::Pick(T_MENU_PROJECT, l);
  MENU_EDIT = ui::Pick(T_MENU_EDIT, l);
  MENU_FUNCTION = ui::Pick(T_MENU_FUNCTION, l);
  MENU_VIEW = ui::Pick(T_MENU_VIEW, l);
  MENU_PRJ_NEW = ui::Pick(T_MENU_PRJ_NEW, l);
  MENU_PRJ_OPEN = ui::Pick(T_MENU_PRJ_OPEN, l);
  MENU_PRJ_SAVE = ui::Pick(T_MENU_PRJ_SAVE, l);
  MENU_PRJ_SAVE_AS = ui::Pick(T_MENU_PRJ_SAVE_AS, l);
  MENU_PRJ_CLOSE = ui::Pick(T_MENU_PRJ_CLOSE, l);
  MENU_PRJ_RECENT = ui::Pick(T_MENU_PRJ_RECENT, l);
  MENU_PRJ_EXIT = ui::Pick(T_MENU_PRJ_EXIT, l);
  MENU_EDIT_UNDO = ui::Pick(T_MENU_EDIT_UNDO, l);
  MENU_EDIT_UNDO_LAST = ui::Pick(T_MENU_EDIT_UNDO_LAST, l);
  MENU_EDIT_RESET = ui::Pick(T_MENU_EDIT_RESET, l);
  MENU_FUN_EXPORT_PIN = ui::Pick(T_MENU_FUN_EXPORT_PIN, l);
  MENU_FUN_EXPORT_POWER = ui::Pick(T_MENU_FUN_EXPORT_POWER, l);
  MENU_FUN_CHECK_PIN = ui::Pick(T_MENU_FUN_CHECK_PIN, l);
  MENU_FUN_CHECK_POWER = ui::Pick(T_MENU_FUN_CHECK_POWER, l);
  MENU_VIEW_PIN = ui::Pick(T_MENU_VIEW_PIN, l);
  MENU_VIEW_PERI = ui::Pick(T_MENU_VIEW_PERI, l);
  MENU_VIEW_PWD = ui::Pick(T_MENU_VIEW_PWD, l);
  MENU_VIEW_ROUTE = ui::Pick(T_MENU_VIEW_ROUTE, l);
  MENU_VIEW_LOG = ui::Pick(T_MENU_VIEW_LOG, l);
  MENU_VIEW_OUTPUT = ui::Pick(T_MENU_VIEW_OUTPUT, l);
  MSG_SAVE_BEFORE_CLOSE = ui::Pick(T_MSG_SAVE_BEFORE_CLOSE, l);
  DIALOG_OPEN_PPR_FILE = ui::Pick(T_DIALOG_OPEN_PPR_FILE, l);
  DIALOG_SAVE_PPR_FILE = ui::Pick(T_DIALOG_SAVE_PPR_FILE, l);
  DIALOG_SAVE_DTS_FILE = ui::Pick(T_DIALOG_SAVE_DTS_FILE, l);
  MSG_INVALID_PPR = ui::Pick(T_MSG_INVALID_PPR, l);
  MSG_SAVE_PPR_DONE = ui::Pick(T_MSG_SAVE_PPR_DONE, l);
  MSG_RECENT_PPR_DROP = ui::Pick(T_MSG_RECENT_PPR_DROP, l);
  MSG_EXPORT_PIN_DONE = ui::Pick(T_MSG_EXPORT_PIN_DONE, l);
  MSG_EXPORT_POWER_DONE = ui::Pick(T_MSG_EXPORT_POWER_DONE, l);
  MSG_EXPORT_PIN_ERR = ui::Pick(T_MSG_EXPORT_PIN_ERR, l);
  MSG_EXPORT_C_DONE = ui::Pick(T_MSG_EXPORT_C_DONE, l);
  MSG_EXPORT_POWER_ERR = ui::Pick(T_MSG_EXPORT_POWER_ERR, l);
  MSG_REPLACE_FILE = ui::Pick(T_MSG_REPLACE_FILE, l);
  STR_CURR_OPEN_PRJ = ui::Pick(T_STR_CURR_OPEN_PRJ, l);
}

wxString MainFrame::BaseTitle() const { return APP_TITLE + wxS(" ") + ui::U8(_app_version); }

void MainFrame::InitializeUI() {
  SetTitle(BaseTitle());
  BuildMenusAndTools();

  _aui_mgr.SetManagedWindow(this);
  _aui_mgr.SetFlags(wxAUI_MGR_DEFAULT | wxAUI_MGR_TRANSPARENT_DRAG | wxAUI_MGR_ALLOW_ACTIVE_PANE);
  BuildNotebooks();

  // The docking toolkit draws no minimize button; maximize/restore stand in for it on every pane.
  _aui_mgr.AddPane(_nb_left_bottom, wxAuiPaneInfo()
                                        .Name(wxS("pin"))
                                        .Bottom()
                                        .BestSize(wxSize(-1, 400))
                                        .MinSize(wxSize(-1, 400))
                                        .CloseButton(false)
                                        .MaximizeButton(true)
                                        .MinimizeButton(true));
  _aui_mgr.AddPane(_nb_center, wxAuiPaneInfo()
                                   .Name(wxS("other"))
                                   .Right()
                                   .BestSize(wxSize(700, -1))
                                   .MinSize(wxSize(700, -1))
                                   .CloseButton(false)
                                   .MaximizeButton(true)
                                   .MinimizeButton(true));
  _aui_mgr.AddPane(_nb_left_top, wxAuiPaneInfo()
                                     .Name(wxS("route"))
                                     .Center()
                                     .BestSize(wxSize(900, -1))
                                     .CloseButton(false)
                                     .MaximizeButton(true)
                                     .MinimizeButton(true));
  // The tool row stays where it is: nothing on screen could bring it back once it was floated away or
  // closed, so it has no gripper to drag, cannot float or move, and has no close button.
  _aui_mgr.AddPane(_tool_bar, wxAuiPaneInfo()
                                  .Name(wxS("toolbar"))
                                  .ToolbarPane()
                                  .Top()
                                  .Row(0)
                                  .Gripper(false)
                                  .Floatable(false)
                                  .Movable(false)
                                  .Dockable(false)
                                  .CloseButton(false));
  _aui_mgr.Update();

  Bind(wxEVT_MENU, &MainFrame::OnQuit, this, MENU_PRJ_EXIT_ID);
  Bind(wxEVT_MENU, &MainFrame::OnProjectNew, this, MENU_PRJ_NEW_ID);
  Bind(wxEVT_MENU, &MainFrame::OnProjectOpen, this, MENU_PRJ_OPEN_ID);
  Bind(wxEVT_MENU, &MainFrame::OnProjectSave, this, MENU_PRJ_SAVE_ID);
  Bind(wxEVT_MENU, &MainFrame::OnProjectSaveAs, this, MENU_PRJ_SAVE_AS_ID);
  Bind(wxEVT_MENU, &MainFrame::OnProjectClose, this, MENU_PRJ_CLOSE_ID);
  Bind(wxEVT_MENU, &MainFrame::OnEditUndo, this, MENU_EDIT_UNDO_ID);
  Bind(wxEVT_MENU, &MainFrame::OnEditUndoLast, this, MENU_EDIT_UNDO_LAST_ID);
  Bind(wxEVT_MENU, &MainFrame::OnEditReset, this, MENU_EDIT_RESET_ID);
  Bind(wxEVT_MENU, &MainFrame::OnExportPin, this, MENU_FUN_EXPORT_PIN_ID);
  Bind(wxEVT_MENU, &MainFrame::OnExportPower, this, MENU_FUN_EXPORT_POWER_ID);
  Bind(wxEVT_MENU, &MainFrame::OnCheckPin, this, MENU_FUN_CHECK_PIN_ID);
  Bind(wxEVT_MENU, &MainFrame::OnCheckPower, this, MENU_FUN_CHECK_POWER_ID);
  for (wxAuiNotebook* nb : {_nb_left_bottom, _nb_center, _nb_left_top}) {
    nb->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &MainFrame::OnPageClose, this);
  }
  // The manager offers its events to the frame first and then acts on them itself, so this handler
  // must not Skip() (it would run twice).
  Bind(wxEVT_AUI_PANE_RESTORE, &MainFrame::OnPaneRestore, this);
  Bind(wxEVT_AUI_PANE_CLOSE, &MainFrame::OnPaneClose, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
  Bind(EVT_USER, &MainFrame::OnUserCmd, this, ID_USER_CMD());

  SetWindowIcon();
  Move(0, 0);
  CentreOnScreen(wxHORIZONTAL);
  SPDLOG_DEBUG("Frame Initialize OK");
}

void MainFrame::AddTool(int id, const wxString& label, const char* icon) {
  const wxString text = wxStripMenuCodes(label, wxStrip_Accel);
  _tool_bar->AddTool(id, text, ui::LoadIcon(_icon_dir, icon, 32), text);
}

void MainFrame::BuildMenusAndTools() {
  auto* bar = new wxMenuBar();
  _tool_bar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_DEFAULT_STYLE);
  _tool_bar->SetToolBitmapSize(wxSize(32, 32));
  _tool_bar->SetToolPacking(5);

  auto* project = new wxMenu();
  auto* edit = new wxMenu();
  auto* function = new wxMenu();
  _menu_view = new wxMenu();

  project->Append(MENU_PRJ_NEW_ID, MENU_PRJ_NEW);
  AddTool(MENU_PRJ_NEW_ID, MENU_PRJ_NEW, "new_project.png");
  project->Append(MENU_PRJ_OPEN_ID, MENU_PRJ_OPEN);
  AddTool(MENU_PRJ_OPEN_ID, MENU_PRJ_OPEN, "open_project.png");
  project->Append(MENU_PRJ_SAVE_ID, MENU_PRJ_SAVE);
  project->Append(MENU_PRJ_SAVE_AS_ID, MENU_PRJ_SAVE_AS);
  AddTool(MENU_PRJ_SAVE_ID, MENU_PRJ_SAVE, "save_project.png");
  project->Append(MENU_PRJ_CLOSE_ID, MENU_PRJ_CLOSE);
  AddTool(MENU_PRJ_CLOSE_ID, MENU_PRJ_CLOSE, "close_project.png");
  project->AppendSeparator();
  _menu_recent = new wxMenu();
  project->Append(MENU_PRJ_RECENT_ID, MENU_PRJ_RECENT, _menu_recent);
  BuildRecentMenu();
  project->AppendSeparator();
  project->Append(MENU_PRJ_EXIT_ID, MENU_PRJ_EXIT);
  _tool_bar->AddSeparator();

  edit->Append(MENU_EDIT_UNDO_ID, MENU_EDIT_UNDO);
  AddTool(MENU_EDIT_UNDO_ID, MENU_EDIT_UNDO, "undo.png");
  edit->Append(MENU_EDIT_UNDO_LAST_ID, MENU_EDIT_UNDO_LAST);
  AddTool(MENU_EDIT_UNDO_LAST_ID, MENU_EDIT_UNDO_LAST, "undo_last.png");
  edit->Append(MENU_EDIT_RESET_ID, MENU_EDIT_RESET);
  AddTool(MENU_EDIT_RESET_ID, MENU_EDIT_RESET, "undo_all.png");
  _tool_bar->AddSeparator();

  function->Append(MENU_FUN_EXPORT_PIN_ID, MENU_FUN_EXPORT_PIN);
  function->Append(MENU_FUN_EXPORT_POWER_ID, MENU_FUN_EXPORT_POWER);
  function->Append(MENU_FUN_CHECK_PIN_ID, MENU_FUN_CHECK_PIN);
  function->Append(MENU_FUN_CHECK_POWER_ID, MENU_FUN_CHECK_POWER);

  _menu_view->AppendCheckItem(MENU_VIEW_PIN_ID, MENU_VIEW_PIN)->Check(true);
  _menu_view->AppendCheckItem(MENU_VIEW_ROUTE_ID, MENU_VIEW_ROUTE)->Check(true);
  _menu_view->AppendSeparator();
  _menu_view->AppendCheckItem(MENU_VIEW_PERI_ID, MENU_VIEW_PERI)->Check(true);
  _menu_view->AppendCheckItem(MENU_VIEW_PWD_ID, MENU_VIEW_PWD)->Check(true);
  _menu_view->AppendSeparator();
  _menu_view->AppendCheckItem(MENU_VIEW_LOG_ID, MENU_VIEW_LOG)->Check(false);
  _menu_view->AppendCheckItem(MENU_VIEW_OUTPUT_ID, MENU_VIEW_OUTPUT)->Check(false);

  Bind(wxEVT_UPDATE_UI, &MainFrame::OnProjectUpdateUI, this, MENU_PRJ_NEW_ID, MENU_PRJ_EXIT_ID);
  Bind(wxEVT_UPDATE_UI, &MainFrame::OnEditUpdateUI, this, MENU_EDIT_UNDO_ID, MENU_EDIT_RESET_ID);
  Bind(wxEVT_UPDATE_UI, &MainFrame::OnFunUpdateUI, this, MENU_FUN_EXPORT_PIN_ID, MENU_FUN_CHECK_POWER_ID);
  Bind(wxEVT_UPDATE_UI, &MainFrame::OnRecentUpdateUI, this, MENU_PRJ_RECENT_ID_BASE, MENU_PRJ_RECENT_ID_MAX);
  Bind(wxEVT_MENU, &MainFrame::OnViewCheck, this, MENU_VIEW_PIN_ID, MENU_VIEW_OUTPUT_ID);
  // One binding serves every recent entry, however often the submenu is rebuilt.
  Bind(wxEVT_MENU, &MainFrame::OnRecentClick, this, MENU_PRJ_RECENT_ID_BASE, MENU_PRJ_RECENT_ID_MAX - 1);

  bar->Append(project, MENU_PROJECT);
  bar->Append(edit, MENU_EDIT);
  bar->Append(function, MENU_FUNCTION);
  bar->Append(_menu_view, MENU_VIEW);
  SetMenuBar(bar);
  _tool_bar->Realize();
}

void MainFrame::BuildRecentMenu() {
  if (!_menu_recent) return;
  while (_menu_recent->GetMenuItemCount() > 0) {
    _menu_recent->Destroy(_menu_recent->FindItemByPosition(0));
  }
  for (const ppr::RecentMgr::Entry& e : _recent_mgr) _menu_recent->Append(e.id, EscapeMnemonics(ui::U8(e.name)));
}

void MainFrame::BuildNotebooks() {
  const long style = wxAUI_NB_DEFAULT_STYLE;

  _nb_left_bottom = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
  _nb_left_bottom->SetName(wxS("NBLeftBottom"));
  AddPageSlot(_nb_left_bottom, new PinPanelEx(_nb_left_bottom, _language, _icon_dir), MENU_VIEW_PIN);
  AddPageSlot(_nb_left_bottom, new OutputPanelEx(_nb_left_bottom, _language), MENU_VIEW_OUTPUT);
  ShowPage(_nb_left_bottom, MENU_VIEW_OUTPUT, false);

  _nb_center = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
  _nb_center->SetName(wxS("NBCenter"));
  AddPageSlot(_nb_center, new PeripheralPanelEx(_nb_center, _language, _icon_dir), MENU_VIEW_PERI);
  AddPageSlot(_nb_center, new PowerPanelEx(_nb_center, _language, _icon_dir), MENU_VIEW_PWD);
  AddPageSlot(_nb_center, new LogPanelEx(_nb_center, _language, _icon_dir), MENU_VIEW_LOG);
  ShowPage(_nb_center, MENU_VIEW_LOG, false);

  _nb_left_top = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
  _nb_left_top->SetName(wxS("NBLeftTop"));
  AddPageSlot(_nb_left_top, new RoutePanelEx(_nb_left_top, _language, _icon_dir), MENU_VIEW_ROUTE);
}

void MainFrame::SetWindowIcon() {
  const std::filesystem::path ico = _icon_dir / "main.ico";
  std::error_code ec;
  if (!std::filesystem::exists(ico, ec)) {
    SPDLOG_DEBUG("icon {} missing, keeping the toolkit's window icon", ico.string());
    return;
  }
  // The image handlers are in place: the tool icons were loaded before.
  wxLogNull quiet;  // a damaged file must not pop up the toolkit's error box
  wxIconBundle icons(ui::U8(ico.string()), wxBITMAP_TYPE_ICO);
  if (icons.IsEmpty()) {
    SPDLOG_DEBUG("icon {} unreadable, keeping the toolkit's window icon", ico.string());
    return;
  }
  SetIcons(icons);
}

// ---- enabling rules ---------------------------------------------------------------------------------

bool MainFrame::IsProjectOpen() const { return _ppr_object != nullptr; }

void MainFrame::OnProjectUpdateUI(wxUpdateUIEvent& event) {
  const bool open = IsProjectOpen();
  switch (event.GetId()) {
    case MENU_PRJ_NEW_ID:
    case MENU_PRJ_OPEN_ID:
      event.Enable(!open);
      break;
    case MENU_PRJ_SAVE_ID:
      event.Enable(open && (!_project_log_list.empty() || _ppr_object->HasModified()));
      break;
    case MENU_PRJ_SAVE_AS_ID:
    case MENU_PRJ_CLOSE_ID:
      event.Enable(open);
      break;
    default:  // Recent Projects submenu, Quit
      event.Enable(true);
      break;
  }
}

void MainFrame::OnEditUpdateUI(wxUpdateUIEvent& event) { event.Enable(IsProjectOpen() && !_project_log_list.empty()); }

void MainFrame::OnFunUpdateUI(wxUpdateUIEvent& event) { event.Enable(IsProjectOpen()); }

void MainFrame::OnRecentUpdateUI(wxUpdateUIEvent& event) { event.Enable(!IsProjectOpen()); }

// The main window: owner of the settings, the data library, the recent-projects list, the open project and
// its change log; host of the menus, the tool row and the three docked notebooks with the six views.
//
// The window keeps no pointers to its views: it finds each one by caption in its notebook (GetPage), and
// a view's page is only ever hidden, never destroyed, so the look-up always succeeds.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/frame.h>

#include "app/user_event.h"
#include "ppr/command_apply.h"
#include "ppr/data_library.h"
#include "ppr/json_types.h"
#include "ppr/ppr.h"
#include "ppr/recent_mgr.h"

class LogPanelEx;
class OutputPanelEx;
class PeripheralPanelEx;
class PinPanelEx;
class PowerPanelEx;
class RoutePanelEx;

// Directory of the running executable: every fixed path of the program is taken relative to it.
std::filesystem::path get_program_dir();

class MainFrame : public wxFrame {
 public:
  // Menu and tool identifiers. The recent entries take MENU_PRJ_RECENT_ID_BASE + position.
  static constexpr int MENU_PRJ_NEW_ID = 11;
  static constexpr int MENU_PRJ_OPEN_ID = 12;
  static constexpr int MENU_PRJ_SAVE_ID = 13;
  static constexpr int MENU_PRJ_SAVE_AS_ID = 14;
  static constexpr int MENU_PRJ_CLOSE_ID = 15;
  static constexpr int MENU_PRJ_RECENT_ID = 16;
  static constexpr int MENU_PRJ_EXIT_ID = 17;
  static constexpr int MENU_EDIT_UNDO_ID = 21;
  static constexpr int MENU_EDIT_UNDO_LAST_ID = 22;
  static constexpr int MENU_EDIT_RESET_ID = 23;
  static constexpr int MENU_FUN_EXPORT_PIN_ID = 31;
  static constexpr int MENU_FUN_EXPORT_POWER_ID = 32;
  static constexpr int MENU_FUN_CHECK_PIN_ID = 33;
  static constexpr int MENU_FUN_CHECK_POWER_ID = 34;
  static constexpr int MENU_VIEW_PIN_ID = 41;
  static constexpr int MENU_VIEW_PERI_ID = 42;
  static constexpr int MENU_VIEW_PWD_ID = 43;
  static constexpr int MENU_VIEW_ROUTE_ID = 46;
  static constexpr int MENU_VIEW_LOG_ID = 47;
  static constexpr int MENU_VIEW_OUTPUT_ID = 50;
  static constexpr int MENU_PRJ_RECENT_ID_BASE = 150;
  static constexpr int MENU_PRJ_RECENT_ID_MAX = 155;

  // Builds the whole window. `program_dir` holds config.json, data/ and icon/; tests pass a folder of
  // their own.
  explicit MainFrame(wxWindow* parent = nullptr, const std::filesystem::path& program_dir = get_program_dir());
  ~MainFrame() override;

  MainFrame(const MainFrame&) = delete;
  MainFrame& operator=(const MainFrame&) = delete;

  // ---- strings and window contents (main_frame_ui.cpp) ----
  void SetLanguage();
  void InitializeUI();
  // Title without a project: the application title, one blank, the version.
  wxString BaseTitle() const;
  // Empties the Recent Projects submenu and adds one item per entry of the recent list, in list order.
  void BuildRecentMenu();

  // ---- notebook pages (main_frame_views.cpp) ----
  // Position of the first page of `nb` whose caption equals `caption`, hidden pages included; -1 when none.
  // Pages keep their position for the whole run, whether shown or hidden.
  int GetPageIndex(wxAuiNotebook* nb, const wxString& caption) const;
  // The page window with that caption, shown or hidden; nullptr when none.
  wxWindow* GetPage(wxAuiNotebook* nb, const wxString& caption) const;
  bool IsPageShown(wxAuiNotebook* nb, const wxString& caption) const;
  // Shows or hides a page. A shown page gets its tab back among the visible pages at its own position
  // and becomes the selected page of its notebook.
  void ShowPage(wxAuiNotebook* nb, const wxString& caption, bool show);

  template <class View>
  View* FindView(wxAuiNotebook* nb, const wxString& caption) const {
    return dynamic_cast<View*>(GetPage(nb, caption));
  }
  PinPanelEx* GetPinView() const;
  RoutePanelEx* GetRouteView() const;
  PeripheralPanelEx* GetPeripheralView() const;
  PowerPanelEx* GetPowerView() const;
  LogPanelEx* GetLogView() const;
  OutputPanelEx* GetOutputView() const;

  wxAuiNotebook* NotebookLeftBottom() const { return _nb_left_bottom; }
  wxAuiNotebook* NotebookCenter() const { return _nb_center; }
  wxAuiNotebook* NotebookLeftTop() const { return _nb_left_top; }
  wxAuiManager& AuiManager() { return _aui_mgr; }
  wxAuiToolBar* ToolRow() const { return _tool_bar; }
  wxMenu* RecentMenu() const { return _menu_recent; }
  wxMenu* ViewMenu() const { return _menu_view; }

  // ---- enabling rules ----
  bool IsProjectOpen() const;
  void OnProjectUpdateUI(wxUpdateUIEvent& event);
  void OnEditUpdateUI(wxUpdateUIEvent& event);
  void OnFunUpdateUI(wxUpdateUIEvent& event);
  void OnRecentUpdateUI(wxUpdateUIEvent& event);

  // ---- event handlers ----
  void OnViewCheck(wxCommandEvent& event);
  void OnPageClose(wxAuiNotebookEvent& event);
  void OnPaneRestore(wxAuiManagerEvent& event);
  void OnPaneClose(wxAuiManagerEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnQuit(wxCommandEvent& event);

  // Handlers of the project, edit and function commands and of the user commands; their bodies belong
  // to the project lifecycle (main_frame_project.cpp), undo (main_frame_commands.cpp) and export and
  // check code (main_frame_function.cpp).
  void OnProjectNew(wxCommandEvent& event);
  void OnProjectOpen(wxCommandEvent& event);
  void OnProjectSave(wxCommandEvent& event);
  void OnProjectSaveAs(wxCommandEvent& event);
  void OnProjectClose(wxCommandEvent& event);
  void OnRecentClick(wxCommandEvent& event);
  void OnEditUndo(wxCommandEvent& event);
  void OnEditUndoLast(wxCommandEvent& event);
  void OnEditReset(wxCommandEvent& event);
  void OnExportPin(wxCommandEvent& event);
  void OnExportPower(wxCommandEvent& event);
  void OnCheckPin(wxCommandEvent& event);
  void OnCheckPower(wxCommandEvent& event);
  void OnUserCmd(UserEvent& event);
  // The project-close step of Quit and of closing the window; true when no project is open any more.
  // False when the user's save could not be written: the window stays so the work can be saved elsewhere.
  bool CloseProject();

  // ---- project lifecycle (main_frame_project.cpp) ----
  enum class SaveOutcome { Nothing, Saved, Cancelled, Failed };
  // Makes the project object for the new-project choice held in _current_project_name, _current_chip and
  // _current_board, and shows it. A failure is logged, told as "Invalid project file" and leaves no
  // project open.
  void ProjectNewProc();
  // Reads a project file and shows it; on failure tells the user "Invalid project file" and leaves no
  // project open. `skip_recent` leaves the recent list and submenu as they are.
  bool OpenProjectFile(const std::filesystem::path& path, bool skip_recent);
  // Puts the project in the title, in front of the recent list (unless told to skip) and into the views.
  void ProjectOpenUI(bool skip_recent = false);
  // Title without a project and every view emptied.
  void ProjectCloseUI();
  // Back to the no-project state: the project is discarded without being written.
  void ResetProjectState();
  // Bring the function view's route table and the power view's grid into the project object.
  void SyncRouteInfo();
  void SyncPowerInfo();
  // Save of the open project, asking for a file when it is unbound. A failed write shows the reason and
  // keeps the change log.
  SaveOutcome SaveProject();
  // Close with the save question; false when the user's save could not be written (the project stays).
  bool CloseProjectFlow();
  // The save dialog; absent on Cancel. A name typed without an extension gets ".ppr".
  std::optional<std::filesystem::path> AskSavePath(const wxString& default_name);
  wxString ProjectTitle() const;
  void ShowError(const wxString& text);
  void ClearChangeLog();

  // ---- dispatch and undo (main_frame_commands.cpp) ----
  // Posts the inverse of the newest record (applied later through the queue); the record and its log
  // row go at once.
  void UndoOneRecord();
  // Undoes every record down to and including the log view's first selected row; nothing without one.
  void UndoLastRecord();
  // Undoes every record.
  void UndoResetRecord();
  bool EditMenuHolds(int id) const;

  // ---- start-up and exit (main_frame.cpp) ----
  // Reads config.json into the settings map, then fills the data library.
  void LoadConfigFile();
  // Path of the chip's board template with that name, or absent.
  std::optional<std::filesystem::path> GetPPRFromName(const std::string& chip, const std::string& name) const;
  // Writes the settings map, with the recent list under "RECENT_FILES", to config.json; a file that could
  // not be read at start-up is first kept as config.json.bak. A failure is logged and answered with
  // false; the old file stays intact.
  bool SaveConfigFile();

  // ---- display strings, picked by SetLanguage ----
  wxString APP_TITLE;
  wxString MENU_PROJECT, MENU_EDIT, MENU_FUNCTION, MENU_VIEW;
  wxString MENU_PRJ_NEW, MENU_PRJ_OPEN, MENU_PRJ_SAVE, MENU_PRJ_SAVE_AS, MENU_PRJ_CLOSE, MENU_PRJ_RECENT, MENU_PRJ_EXIT;
  wxString MENU_EDIT_UNDO, MENU_EDIT_UNDO_LAST, MENU_EDIT_RESET;
  wxString MENU_FUN_EXPORT_PIN, MENU_FUN_EXPORT_POWER, MENU_FUN_CHECK_PIN, MENU_FUN_CHECK_POWER;
  wxString MENU_VIEW_PIN, MENU_VIEW_PERI, MENU_VIEW_PWD, MENU_VIEW_ROUTE, MENU_VIEW_LOG, MENU_VIEW_OUTPUT;
  wxString MSG_SAVE_BEFORE_CLOSE, DIALOG_OPEN_PPR_FILE, DIALOG_SAVE_PPR_FILE, DIALOG_SAVE_DTS_FILE, MSG_INVALID_PPR,
      MSG_SAVE_PPR_DONE, MSG_RECENT_PPR_DROP, MSG_EXPORT_PIN_DONE, MSG_EXPORT_POWER_DONE, MSG_EXPORT_PIN_ERR,
      MSG_EXPORT_C_DONE, MSG_EXPORT_POWER_ERR, MSG_REPLACE_FILE, STR_CURR_OPEN_PRJ;

  // ---- state owned by the window ----
  std::filesystem::path _program_dir;
  std::filesystem::path _icon_dir, _data_dir;
  std::filesystem::path _tmp_dir;  // empty when Temp could not be created
  std::filesystem::path _config_file;
  ppr::Json _configs = ppr::Json::object();  // the settings map, key order as read
  bool _config_unreadable = false;           // config.json was there but unusable: kept as .bak at exit
  std::string _app_version = "v1.0";
  std::string _language = "eng";
  std::filesystem::path _log_dir, _log_file;
  ppr::OrderedTable<std::shared_ptr<const ppr::Json>> _all_chip_dict;  // chip name -> chip description
  ppr::OrderedTable<std::filesystem::path> _all_chip_files;            // chip name -> its description's file
  ppr::OrderedTable<std::vector<std::string>> _all_board_dict;         // chip name -> board template names
  ppr::RecentMgr _recent_mgr{MENU_PRJ_RECENT_ID_BASE, MENU_PRJ_RECENT_ID_MAX - MENU_PRJ_RECENT_ID_BASE};
  std::unique_ptr<ppr::PPR> _ppr_object;          // the open project; null while none is open
  std::deque<ppr::UndoRecord> _project_log_list;  // newest first
  std::string _current_chip;
  std::shared_ptr<const ppr::Json> _current_chip_dict;  // null while no project is open
  std::string _current_project_name, _current_board;

 private:
  struct PageSlot {
    wxAuiNotebook* notebook;
    wxWindow* page;
    wxString caption;
  };

  void BuildMenusAndTools();
  void BuildNotebooks();
  void AddPageSlot(wxAuiNotebook* nb, wxWindow* page, const wxString& caption);
  const PageSlot* FindSlot(wxAuiNotebook* nb, const wxString& caption) const;
  const PageSlot* FindSlot(const wxWindow* page) const;
  void HideSlot(const PageSlot& slot);
  void ShowSlot(const PageSlot& slot);
  void AddTool(int id, const wxString& label, const char* icon);
  void SetWindowIcon();

  wxAuiManager _aui_mgr;
  wxAuiToolBar* _tool_bar = nullptr;
  wxMenu* _menu_recent = nullptr;
  wxMenu* _menu_view = nullptr;
  wxAuiNotebook* _nb_left_bottom = nullptr;
  wxAuiNotebook* _nb_center = nullptr;
  wxAuiNotebook* _nb_left_top = nullptr;
  std::vector<PageSlot> _pages;  // every page of the three notebooks, in each notebook's fixed order
};

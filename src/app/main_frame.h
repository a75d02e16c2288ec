// The main window: owner of the settings, the data library, the recent-projects list and the open project
// (a ppr::OpenProject, which holds the project's tables and change log); host of the menus, the tool row
// and the three docked notebooks with the views, which show the open project's tables.
//
// Every menu item, tool and key chord of the window is a row of one table of actions (ActionTable), and
// every view page a row of one table of pages (PageTable): adding an action or a view is adding a row.
//
// The window keeps no pointers to its views: it finds each one through the registry of its pages, and a
// view's page is only ever hidden, never destroyed, so the look-up always succeeds. A page is a holder
// window in its notebook; the view inside it is made when the page is first shown or the view is first
// asked for, and then given what the open project holds, so pages nobody looks at cost nothing at start.
#pragma once

#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "app/user_event.h"
#include "form/ui_util.h"
#include "ppr/model/json_types.h"
#include "ppr/check/rules.h"
#include "ppr/model/open_project.h"
#include "ppr/solve/auto_assign.h"
#include "ppr/store/data_library.h"
#include "ppr/store/recent_mgr.h"

class LogPanelEx;
class OutputPanelEx;
class PeripheralPanelEx;
class PinPanelEx;
class PowerPanelEx;
class ProblemPanelEx;
class PackagePanelEx;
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
  static constexpr int MENU_PRJ_IMPORT_ID = 18;
  static constexpr int MENU_EDIT_UNDO_ID = 21;
  static constexpr int MENU_EDIT_UNDO_LAST_ID = 22;
  static constexpr int MENU_EDIT_RESET_ID = 23;
  static constexpr int MENU_EDIT_REDO_ID = 24;
  static constexpr int MENU_EDIT_FIND_ID = 25;
  static constexpr int MENU_FUN_EXPORT_PIN_ID = 31;
  static constexpr int MENU_FUN_EXPORT_POWER_ID = 32;
  static constexpr int MENU_FUN_CHECK_PIN_ID = 33;
  static constexpr int MENU_FUN_CHECK_POWER_ID = 34;
  static constexpr int MENU_FUN_AUTO_ASSIGN_ID = 35;
  static constexpr int MENU_VIEW_PIN_ID = 41;
  static constexpr int MENU_VIEW_PERI_ID = 42;
  static constexpr int MENU_VIEW_PWD_ID = 43;
  static constexpr int MENU_VIEW_PROBLEM_ID = 44;
  static constexpr int MENU_VIEW_PACKAGE_ID = 45;
  static constexpr int MENU_VIEW_ROUTE_ID = 46;
  static constexpr int MENU_VIEW_LOG_ID = 47;
  static constexpr int MENU_VIEW_OUTPUT_ID = 50;
  static constexpr int MENU_VIEW_RESET_LAYOUT_ID = 51;
  static constexpr int MENU_PRJ_RECENT_ID_BASE = 150;
  static constexpr int MENU_PRJ_RECENT_ID_MAX = 155;

  // The four menus of the bar, in bar order.
  enum class Menu { Project, Edit, Function, View };
  // An item runs its handler; a check item shows or hides the view page of the same identifier; a
  // submenu holds entries made at run time (the recent projects).
  enum class ActionKind { Item, Check, Submenu };
  // One action of the window. Its menu item, its tool (when it has an icon) and its key chords are made
  // from this row, in table order within each menu; the tool row follows the same order, one separator
  // after the tools of each menu.
  struct Action {
    int id;
    Menu menu;
    ActionKind kind;
    ui::Tr label;  // without the key chord
    // The chord shown in the menu ("Ctrl+N"); nullptr: none. No chord of the table holds Ctrl and Alt
    // together: on Windows that is AltGr, which types letters on many keyboard layouts (AltGr+Z is "ż"
    // on a Polish one), so the action would run while the user types.
    const char* accel;
    std::vector<const char*> extra_accels;        // further chords for the same action
    const char* icon;                             // tool-row icon file in icon/; nullptr: not on the tool row
    bool separator_before;                        // a menu separator above the item
    void (MainFrame::*handler)(wxCommandEvent&);  // Item only
    bool (MainFrame::*enabled)() const;           // nullptr: always enabled
  };
  // Where a view page docks.
  enum class Dock { Bottom, Right, Centre };
  // One view page: its caption is the label of the View item of the same identifier; pages keep table
  // order within their notebook.
  struct Page {
    int view_id;
    const char* key;  // the page's name in the remembered layout
    Dock dock;
    bool shown_at_start;
    wxWindow* (*make)(MainFrame& frame, wxWindow* parent);
    // The icon files the view loads when it is made; nullptr: none worth decoding ahead.
    const std::vector<std::string>& (*icons)() = nullptr;
  };
  static const std::vector<Action>& ActionTable();
  static const std::vector<Page>& PageTable();
  // The row of an identifier; nullptr when none.
  static const Action* FindAction(int id);

  // Builds the whole window. `program_dir` holds config.json, data/ and icon/; tests pass a folder of
  // their own.
  explicit MainFrame(wxWindow* parent = nullptr, const std::filesystem::path& program_dir = get_program_dir());
  ~MainFrame() override;

  MainFrame(const MainFrame&) = delete;
  MainFrame& operator=(const MainFrame&) = delete;

  // The label of an action in the window's language, without its key chord; a view's page caption.
  wxString Label(int id) const;
  // Title without a project: the application title, one blank, the version.
  wxString BaseTitle() const;
  bool IsProjectOpen() const;
  // Whether the data folders have been scanned: not while the window is made, at once after it is shown
  // (or earlier where a project or a dialog needs the chips).
  bool IsDataLibraryRead() const { return _library_scanned; }
  // Reads a project file and shows it; on failure tells the user "Invalid project file" and leaves no
  // project open. `skip_recent` leaves the recent list and submenu as they are.
  bool OpenProjectFile(const std::filesystem::path& path, bool skip_recent);
  // A project named when the program was started, here or by a later start handed over to this window:
  // the window comes to the front; a project of its own is closed first with the save question (Cancel
  // keeps it and opens nothing). An empty path only raises the window.
  void OpenFromStart(const std::filesystem::path& path);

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
  View* FindView(int view_id) const {
    return dynamic_cast<View*>(ViewPage(view_id));
  }
  // The view of a view identifier, shown or hidden, made now if it was not yet; nullptr when none.
  wxWindow* ViewPage(int view_id) const;
  // The notebook page that holds a view (the view's parent); nullptr when none.
  wxWindow* PageWindow(int view_id) const;
  // Whether the view of an identifier has been made.
  bool IsViewBuilt(int view_id) const;
  PinPanelEx* GetPinView() const;
  RoutePanelEx* GetRouteView() const;
  PeripheralPanelEx* GetPeripheralView() const;
  PowerPanelEx* GetPowerView() const;
  LogPanelEx* GetLogView() const;
  OutputPanelEx* GetOutputView() const;
  ProblemPanelEx* GetProblemView() const;
  PackagePanelEx* GetPackageView() const;

  wxAuiNotebook* NotebookLeftBottom() const { return _nb_left_bottom; }
  wxAuiNotebook* NotebookCenter() const { return _nb_center; }
  wxAuiNotebook* NotebookLeftTop() const { return _nb_left_top; }
  wxAuiNotebook* NotebookOf(Dock dock) const;
  wxAuiManager& AuiManager() { return _aui_mgr; }
  wxAuiToolBar* ToolRow() const { return _tool_bar; }
  wxMenu* RecentMenu() const { return _menu_recent; }
  wxMenu* ViewMenu() const { return _menu_view; }

 private:
  // Reads the window's state for the tests; the views and the application use the interface above.
  friend struct MainFrameProbe;

  // ---- strings and window contents (main_frame_ui.cpp) ----
  void SetLanguage();
  void InitializeUI();
  // Empties the Recent Projects submenu and adds one item per entry of the recent list, in list order.
  void BuildRecentMenu();

  // ---- enabling rules ----
  bool AlwaysEnabled() const { return true; }
  bool NoProjectOpen() const { return !IsProjectOpen(); }
  bool HasUnsavedWork() const;
  // The folder of the open project's file, where file dialogs start; empty without a project.
  std::filesystem::path ProjectFolder() const;
  bool HasChangeLog() const;
  bool HasRedo() const;
  // The project differs from what was last saved or opened: the change log is not at its save point.
  bool IsModified() const;
  void OnActionUpdateUI(wxUpdateUIEvent& event);
  void OnRecentUpdateUI(wxUpdateUIEvent& event);

  // ---- event handlers ----
  void OnViewCheck(wxCommandEvent& event);
  void OnPageClose(wxAuiNotebookEvent& event);
  void OnPaneRestore(wxAuiManagerEvent& event);
  void OnPaneClose(wxAuiManagerEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnEndSession(wxCloseEvent& event);
  void OnQuit(wxCommandEvent& event);

  // Handlers of the project, edit and function commands and of the user commands; their bodies belong
  // to the project lifecycle (main_frame_project.cpp), undo (main_frame_commands.cpp) and export and
  // check code (main_frame_function.cpp).
  void OnProjectNew(wxCommandEvent& event);
  void OnProjectOpen(wxCommandEvent& event);
  // Import Device Tree: a new, unsaved project of `chip` holding the routes and supplies of a board's
  // pinctrl file (and IO-domain file), put in as one change-log entry; what could not be imported as
  // written is listed in the Output view, and a box gives the counts.
  void OnProjectImport(wxCommandEvent& event);
  void ImportDeviceTree(const std::string& chip, const std::filesystem::path& pinctrl,
                        const std::optional<std::filesystem::path>& power);
  void OnProjectSave(wxCommandEvent& event);
  void OnProjectSaveAs(wxCommandEvent& event);
  void OnProjectClose(wxCommandEvent& event);
  void OnRecentClick(wxCommandEvent& event);
  void OnEditUndo(wxCommandEvent& event);
  void OnEditUndoLast(wxCommandEvent& event);
  void OnEditReset(wxCommandEvent& event);
  void OnEditRedo(wxCommandEvent& event);
  // Puts the focus in the search box of the view that holds the focus, or of the pin view.
  void OnEditFind(wxCommandEvent& event);
  void OnExportPin(wxCommandEvent& event);
  void OnExportPower(wxCommandEvent& event);
  void OnCheckPin(wxCommandEvent& event);
  void OnCheckPower(wxCommandEvent& event);
  // The auto-assign dialog; its plan, when applied, is posted as one change-log entry.
  void OnAutoAssign(wxCommandEvent& event);
  void ApplyPlan(const ppr::Plan& plan, const std::vector<ppr::Need>& needs);
  void OnUserCmd(UserEvent& event);
  // The project-close step of Quit and of closing the window; true when no project is open any more.
  // False when the user cancelled or the save could not be written: the window stays with the work.
  bool CloseProject();

  // ---- project lifecycle (main_frame_project.cpp) ----
  // Declined: the user would not overwrite a file that another program changed; the work stays open.
  enum class SaveOutcome { Nothing, Saved, Cancelled, Declined, Failed };
  // Makes a new project named `name` on `chip`, from the chip's board template `board` when not empty,
  // and shows it. A failure is logged, told as "Invalid project file" and leaves no project open.
  void ProjectNewProc(const std::string& name, const std::string& chip, const std::string& board);
  // Makes `project` the open project and shows it: title, recent list (unless told to skip), views.
  void ProjectOpenUI(std::unique_ptr<ppr::OpenProject> project, bool skip_recent = false);
  // Title without a project and every view emptied.
  void ProjectCloseUI();
  // Back to the no-project state: the project is discarded without being written.
  void ResetProjectState();
  // The chip descriptions of the data library, as the open project looks them up.
  ppr::ChipLookup ChipLookup() const;
  // Save of the open project, asking for a file when it is unbound. A failed write shows the reason and
  // keeps the change log.
  SaveOutcome SaveProject();
  // Close with the save question (Save, Don't Save, Cancel); false when the project stays open: the user
  // cancelled the question, or the save could not be written.
  bool CloseProjectFlow();
  // The window is active again: offers to reload an unmodified project whose file another program wrote.
  void OnActivate(wxActivateEvent& event);
  void OfferReload();
  // The save dialog; absent on Cancel. A name typed without an extension gets ".ppr".
  std::optional<std::filesystem::path> AskSavePath(const wxString& default_name);
  wxString ProjectTitle() const;
  void ShowError(const wxString& text);
  // The project as it stands is saved: the change log stays, with its save point here.
  void MarkSaved();

  // ---- dispatch and undo (main_frame_commands.cpp) ----
  // Posts the inverse of the newest record (applied later through the queue); the record and its log
  // row go at once.
  void UndoOneRecord();
  // Undoes every record down to and including the log view's first selected row; nothing without one.
  void UndoLastRecord();
  // Undoes every record.
  void UndoResetRecord();
  // Posts the original command of the newest undone record again; the record and its log row come back
  // at once.
  void RedoOneRecord();
  // The title, and the log view's save mark, after the change log moved.
  void ShowChangeLogState();
  bool EditMenuHolds(int id) const;

  // ---- design-rule checks (main_frame_function.cpp) ----
  // Runs the checks on the open project's tables and shows the result in the Problems view and its tab;
  // with no project open, empties them.
  void RefreshProblems();
  // The status bar's fields: the chip, the number of routes, of collision pins and the problem counts.
  void UpdateStatusBar();
  // What an export message adds when the file kept the engineer's lines after the generated part.
  wxString KeptText(std::size_t lines) const;
  // With errors present, asks whether to export anyway; true to go on.
  bool ConfirmExportWithErrors();
  // Brings the page of a view to the front of its notebook, showing it if it was hidden.
  void BringViewToFront(int view_id);

  // ---- the remembered layout (main_frame_layout.cpp) ----
  // The notebook's name in the remembered layout.
  static wxString NotebookKey(Dock dock);
  // The window's layout as it is now, for "WINDOW_LAYOUT".
  ppr::Json LayoutJson() const;
  // Applies the settings' "WINDOW_LAYOUT", part by part; an unusable part keeps its default.
  void RestoreLayout();
  // The layout of a first start: size, docking, pages.
  void ApplyDefaultLayout();
  // The tool row and the notebooks keep their fixed pane properties whatever a loaded docking said: the
  // notebooks stay docked on the side and layer of the first start's layout, and none stays maximised.
  void EnforcePaneRules();
  // The docking as SavePerspective gives it, except that a pane maximised with its button is stored
  // restored (the others shown as they were before): a stored maximised pane would hide the others at
  // the next start.
  wxString PerspectiveRestored() const;
  // A stored docking with dock sizes that no longer fit this window clamped, and docks on sides or
  // layers that the views never use dropped, so every view keeps a usable size.
  std::string ClampedDocking(const std::string& docking) const;
  // Every pane size fitted to the window as it stands: the notebooks' least sizes (their design, never a
  // stored value), their best sizes and the dock sizes, so that a small window or a docking stored on
  // another screen leaves each view a usable part of the window.
  void FitPanesToWindow();
  // The client area less the tool row: where the views are docked.
  wxSize ViewsArea() const;
  // Shows or hides a view's page and sets its View item to match.
  void ShowView(int view_id, bool show);
  void OnResetLayout(wxCommandEvent& event);
  void OnSizeOrMove(wxEvent& event);
  // Maximises the window as the stored layout asks, once it is mapped at its normal size (at most once).
  void MaximiseAsStored();

  // ---- start-up and exit (main_frame.cpp) ----
  // Reads config.json into the settings map.
  void LoadConfigFile();
  // Fills the data library from the data folders the first time it is needed: the scan is asked for
  // right after the window is shown, and anything that reads the library before that runs it first.
  void EnsureDataLibrary() const;
  // Path of the chip's board template with that name, or absent.
  std::optional<std::filesystem::path> GetPPRFromName(const std::string& chip, const std::string& name) const;
  // Writes the settings map, with the recent list under "RECENT_FILES", to config.json; a file that could
  // not be read at start-up is first kept as config.json.bak. A failure is logged and answered with its
  // reason; the old file stays intact.
  std::optional<std::string> SaveConfigFile();

  // ---- display strings, picked by SetLanguage (the actions' labels come from the table) ----
  wxString APP_TITLE;
  wxString MSG_SAVE_BEFORE_CLOSE, DIALOG_OPEN_PPR_FILE, DIALOG_SAVE_PPR_FILE, DIALOG_SAVE_DTS_FILE, MSG_INVALID_PPR,
      MSG_SAVE_PPR_DONE, MSG_RECENT_PPR_DROP, MSG_EXPORT_PIN_DONE, MSG_EXPORT_POWER_DONE, MSG_EXPORT_PIN_ERR,
      MSG_EXPORT_C_DONE, MSG_EXPORT_POWER_ERR, MSG_REPLACE_FILE, STR_CURR_OPEN_PRJ, MSG_EXPORT_WITH_ERROR,
      MSG_EXPORT_WITH_ERRORS, STR_STATUS_CHIP, STR_STATUS_ROUTE, STR_STATUS_ROUTES, STR_STATUS_COLLISION,
      STR_STATUS_COLLISIONS, STR_SAVE, STR_DONT_SAVE, STR_CANCEL, MSG_SAVE_OWN_FAILED, MSG_SETTINGS_NOT_SAVED,
      MSG_FILE_CHANGED_OVERWRITE, MSG_FILE_CHANGED_RELOAD, STR_KEPT_LINE, STR_KEPT_LINES, MSG_IMPORT_DONE,
      MSG_IMPORT_NOTES, MSG_IMPORT_ERR;

  // ---- state owned by the window ----
  std::filesystem::path _program_dir;
  std::filesystem::path _icon_dir;
  std::unique_ptr<ui::IconPreload> _icon_preload;  // until the window is up
  std::vector<std::filesystem::path> _data_dirs;   // read in order: an installed program's user folder first
  std::filesystem::path _tmp_dir;                  // empty when Temp could not be created
  std::filesystem::path _config_file;
  ppr::Json _configs = ppr::Json::object();  // the settings map, key order as read
  bool _config_unreadable = false;           // config.json was there but unusable: kept as .bak at exit
  std::string _app_version = "v1.0";
  std::string _language = "eng";
  std::filesystem::path _log_dir, _log_file;
  // Chip name -> its description while a project of the chip holds it: read when a project of the chip is
  // opened or created, shared by the projects that use it, let go with the last of them.
  mutable ppr::OrderedTable<std::weak_ptr<const ppr::JsonDocument>> _chips_in_use;
  // The data library, filled by EnsureDataLibrary: what the window shows first needs none of it.
  mutable bool _library_scanned = false;
  mutable ppr::OrderedTable<std::filesystem::path> _all_chip_files;     // chip name -> its description's file
  mutable ppr::OrderedTable<std::vector<std::string>> _all_board_dict;  // chip name -> board template names
  ppr::RecentMgr _recent_mgr{MENU_PRJ_RECENT_ID_BASE, MENU_PRJ_RECENT_ID_MAX - MENU_PRJ_RECENT_ID_BASE};
  std::unique_ptr<ppr::OpenProject> _project;  // null while no project is open
  // The open project's problems as last checked (empty without a project); the Problems view shows them.
  std::vector<ppr::Problem> _problems;
  // What the auto-assign dialog stated last for the open project; a project opened or created starts empty.
  std::vector<ppr::Need> _auto_needs;
  bool _auto_moves = false;
  // The other program's version of the file that the user chose not to reload; not offered again.
  std::optional<ppr::FileIdentity> _reload_declined;
  bool _offering_reload = false;
  bool _session_ending = false;  // the desktop is logging out: nobody is there to read a message

  struct PageSlot {
    wxAuiNotebook* notebook;
    wxWindow* page;  // the holder in the notebook
    wxString caption;
    int view_id;
    mutable wxWindow* view = nullptr;  // the view in the holder, once made
  };
  // The slot of a view identifier; nullptr when none.
  const PageSlot* SlotOf(int view_id) const;
  // Makes the slot's view if it is not made yet and gives it the open project; answers the view.
  wxWindow* BuildView(const PageSlot& slot);
  // Gives a made view what the open project holds (or empties it without one).
  void FeedView(int view_id);
  // The view if it has been made, else nullptr: views that do not exist yet need no update, they read
  // the tables when they are made.
  template <class View>
  View* BuiltView(int view_id) const {
    const PageSlot* s = SlotOf(view_id);
    return s ? dynamic_cast<View*>(s->view) : nullptr;
  }
  // What the open project hands the package view.
  void FeedPackageView(PackagePanelEx& view);

  // The menu bar with its titles and empty menus, and the tool row; the handlers of every action.
  void BuildMenusAndTools();
  // Fills the menus with their items and key chords, once. Until then a menu holds nothing.
  void BuildMenuItems();
  void BuildNotebooks();
  // Lets the notebooks measure their tab rows again; BuildNotebooks fixes the height while the pages
  // are added.
  void ResumeTabMeasuring();
  const PageSlot* FindSlot(wxAuiNotebook* nb, const wxString& caption) const;
  const PageSlot* FindSlot(const wxWindow* page) const;
  void HideSlot(const PageSlot& slot);
  void ShowSlot(const PageSlot& slot);
  // The tab text of a page: its caption, with the problem counts for the Problems view.
  wxString TabText(const PageSlot& slot) const;
  void SetWindowIcon();
  // The icon files the first frame shows: the tool row's, the window icon and those of the views made
  // with it (the first page shown in each notebook).
  static std::vector<std::string> FirstFrameIcons();

  wxAuiManager _aui_mgr;
  wxAuiToolBar* _tool_bar = nullptr;
  wxMenu* _menu_recent = nullptr;
  wxMenu* _menu_view = nullptr;
  bool _menu_items_built = false;
  wxAuiNotebook* _nb_left_bottom = nullptr;
  wxAuiNotebook* _nb_center = nullptr;
  wxAuiNotebook* _nb_left_top = nullptr;
  std::vector<PageSlot> _pages;  // every page of the three notebooks, in each notebook's fixed order
  wxString _default_panes;       // the docking as first built, for Reset Layout
  // The notebooks' panes as first built: their side, layer, row and position are the only ones used.
  std::vector<wxAuiPaneInfo> _default_notebook_panes;
  wxRect _normal_rect;  // the window's rectangle when last neither maximised nor minimised
  // The stored layout asks for a maximised window that is not maximised yet.
  bool _maximise_at_show = false;
  // Maximise asked, not yet seen: the sizes in between are not the normal rectangle.
  bool _maximising = false;
  wxTimer _maximise_timer;  // maximises a window whose first activation does not come
};

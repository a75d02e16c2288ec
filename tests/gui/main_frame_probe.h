// Read and write access to the main window's own state for the tests, which check what the window holds
// beside what it shows. `MainFrameProbe(frame)._ppr_object` names the same object as the window's member.
#pragma once

#include "app/main_frame.h"

struct MainFrameProbe {
  explicit MainFrameProbe(MainFrame* f)
      : frame(f),
        _ppr_object(f->_ppr_object),
        _history(f->_history),
        _recent_mgr(f->_recent_mgr),
        _current_chip(f->_current_chip),
        _current_chip_dict(f->_current_chip_dict),
        _current_project_name(f->_current_project_name),
        _current_board(f->_current_board),
        _all_chip_dict(f->_all_chip_dict),
        _all_board_dict(f->_all_board_dict),
        _log_dir(f->_log_dir),
        _log_file(f->_log_file) {}

  void ProjectNewProc() { frame->ProjectNewProc(); }
  void ResetProjectState() { frame->ResetProjectState(); }
  void BuildRecentMenu() { frame->BuildRecentMenu(); }
  std::optional<std::filesystem::path> GetPPRFromName(const std::string& chip, const std::string& name) const {
    return frame->GetPPRFromName(chip, name);
  }

  MainFrame* frame;
  std::unique_ptr<ppr::PPR>& _ppr_object;
  ppr::ChangeHistory& _history;
  ppr::RecentMgr& _recent_mgr;
  std::string& _current_chip;
  std::shared_ptr<const ppr::Json>& _current_chip_dict;
  std::string& _current_project_name;
  std::string& _current_board;
  ppr::OrderedTable<std::shared_ptr<const ppr::Json>>& _all_chip_dict;
  ppr::OrderedTable<std::vector<std::string>>& _all_board_dict;
  std::filesystem::path& _log_dir;
  std::filesystem::path& _log_file;
};

// Read and write access to the main window's own state for the tests, which check what the window holds
// beside what it shows. `MainFrameProbe(frame)._project` names the same object as the window's member.
#pragma once

#include "app/main_frame.h"

struct MainFrameProbe {
  explicit MainFrameProbe(MainFrame* f)
      : frame((f->EnsureDataLibrary(), f)),
        _project(f->_project),
        _recent_mgr(f->_recent_mgr),
        _all_chip_files(f->_all_chip_files),
        _chips_in_use(f->_chips_in_use),
        _all_board_dict(f->_all_board_dict),
        _log_dir(f->_log_dir),
        _log_file(f->_log_file) {}

  void ProjectNewProc(const std::string& name, const std::string& chip, const std::string& board) {
    frame->ProjectNewProc(name, chip, board);
  }
  void ResetProjectState() { frame->ResetProjectState(); }
  void BuildRecentMenu() { frame->BuildRecentMenu(); }
  std::optional<std::filesystem::path> GetPPRFromName(const std::string& chip, const std::string& name) const {
    return frame->GetPPRFromName(chip, name);
  }
  ppr::ChipLookup ChipLookup() const { return frame->ChipLookup(); }

  // The open project's project object; null while none is open.
  ppr::PPR* project() const { return _project ? &_project->project() : nullptr; }
  // The open project's change log; an empty one while no project is open.
  ppr::ChangeHistory& history() const {
    static ppr::ChangeHistory none;
    if (_project) return _project->history();
    none.clear();
    return none;
  }
  std::string chip() const { return _project ? _project->chip_name() : std::string(); }

  // A project named `name` on a chip description with no pins, IPs or domains, for tests of what the
  // window's state decides (enabling, title, close) without a data library.
  static std::unique_ptr<ppr::OpenProject> BareProject(const std::string& chip, const std::string& name) {
    auto description = std::make_shared<const ppr::Json>(ppr::Json{{"chip", chip},
                                                                   {"pin", ppr::Json::object()},
                                                                   {"ip", ppr::Json::object()},
                                                                   {"power_domain", ppr::Json::object()},
                                                                   {"pull", ppr::Json::object()},
                                                                   {"drive_strength", ppr::Json::object()},
                                                                   {"slew", ppr::Json::object()},
                                                                   {"schmitt", ppr::Json::object()}});
    return ppr::OpenProject::open(ppr::PPR(chip, name), ppr::ChipRef{std::move(description), chip + ".json"});
  }

  MainFrame* frame;
  std::unique_ptr<ppr::OpenProject>& _project;
  ppr::RecentMgr& _recent_mgr;
  ppr::OrderedTable<std::filesystem::path>& _all_chip_files;
  ppr::OrderedTable<std::weak_ptr<const ppr::JsonDocument>>& _chips_in_use;
  ppr::OrderedTable<std::vector<std::string>>& _all_board_dict;
  std::filesystem::path& _log_dir;
  std::filesystem::path& _log_file;
};

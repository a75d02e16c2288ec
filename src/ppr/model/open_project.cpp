#include "ppr/model/open_project.h"

#include <algorithm>

#include <fmt/format.h>

#include "ppr/model/chip_description.h"
#include "ppr/model/chip_error.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/stored_routes.h"
#include "ppr/store/data_library.h"
#include "ppr/store/file_util.h"
#include "ppr/store/json_reader.h"

namespace ppr {

namespace {

// The power settings' position of a power grid column: support, supply, voltage follow name and pins.
constexpr int kFirstPowerColumn = 2;
constexpr int kPowerEntrySize = 3;

// The names of the routes still in the project file's document, as the pin table marks the routed
// functions of every pin, read there without converting the routes.
std::vector<std::string_view> stored_route_names(const StoredRoutes& stored) {
  std::vector<std::string_view> names;
  names.reserve(stored.routes.size());
  for (const auto [name, value] : stored.routes) names.push_back(name);
  return names;
}

std::optional<ChipRef> find_chip(const ChipLookup& chips, const std::string& chip) {
  std::optional<ChipRef> ref = chips ? chips(chip) : std::nullopt;
  if (!ref || !ref->description)
    throw OpenError(OpenError::UnknownChip, fmt::format("{} did not match any of series", chip), chip);
  return ref;
}

}  // namespace

ChipLookup chips_in_folders(std::vector<fs::path> data_dirs) {
  return [dirs = std::move(data_dirs)](const std::string& chip) -> std::optional<ChipRef> {
    std::optional<ChipFile> found = find_chip_description(dirs, chip);
    if (!found) return std::nullopt;
    return ChipRef{std::move(found->description), std::move(found->path)};
  };
}

ChipOutlineLookup chip_outlines_in_folders(std::vector<fs::path> data_dirs) {
  return [dirs = std::move(data_dirs)](const std::string& chip) { return find_chip_outline(dirs, chip); };
}

PPR OpenProject::read_checked(const fs::path& path, const ChipOutlineLookup& chips) {
  PPR project = read_project(path);
  const std::string& chip = project.Chip();
  const std::optional<ChipOutline> outline = chips ? chips(chip) : std::nullopt;
  if (!outline) throw OpenError(OpenError::UnknownChip, fmt::format("{} did not match any of series", chip), chip);
  // The checks of open() and build(), in their order; with the description's members there, the tables
  // that open_file builds for every command (the power domains, the IP modes) cannot fail.
  try {
    check_chip_description(outline->top, outline->path.empty() ? fs::path(chip) : outline->path);
  } catch (const ChipDataError& e) {
    throw OpenError(OpenError::MalformedChip, e.what(), chip, outline->path);
  }
  try {
    check_route_rows(project);
  } catch (const std::exception& e) {
    throw OpenError(OpenError::MalformedRoutes, e.what(), chip);
  }
  return project;
}

PPR OpenProject::read_project(const fs::path& path) {
  try {
    return PPR::create_from_file(path);
  } catch (const FileError& e) {
    throw OpenError(OpenError::ProjectUnreadable, e.what());
  } catch (const std::exception& e) {
    throw OpenError(OpenError::ProjectInvalid, e.what());
  }
}

std::unique_ptr<OpenProject> OpenProject::open_file(const fs::path& path, const ChipLookup& chips, unsigned tables) {
  PPR project = read_project(path);
  std::optional<ChipRef> chip = find_chip(chips, project.Chip());
  std::unique_ptr<OpenProject> p = open(std::move(project), std::move(*chip), tables);
  p->note_disk_state();
  return p;
}

std::unique_ptr<OpenProject> OpenProject::create(const std::string& chip, const std::string& name,
                                                 const std::optional<fs::path>& board_template, const ChipLookup& chips,
                                                 unsigned tables) {
  std::optional<ChipRef> ref = find_chip(chips, chip);
  std::optional<PPR> project;
  if (board_template) {
    project.emplace(read_project(*board_template));
    // The template is where the routes come from, not where the new project is kept.
    project->SavePath(fs::path());
    project->Name(name);
  } else {
    project.emplace(chip, name);
  }
  project->HasModified(true);
  std::unique_ptr<OpenProject> p = open(std::move(*project), std::move(*ref), tables);
  // Without the pin table a new project is still refused where the table would refuse its chip.
  if ((tables & PINS) != PINS) {
    try {
      check_pin_list(*p->chip_description());
    } catch (const std::exception& e) {
      throw OpenError(OpenError::MalformedChip, e.what(), chip, p->chip_file());
    }
  }
  return p;
}

std::unique_ptr<OpenProject> OpenProject::open(PPR project, ChipRef chip, unsigned tables) {
  if (!chip.description)
    throw OpenError(OpenError::UnknownChip, fmt::format("{} did not match any of series", project.Chip()),
                    project.Chip());
  try {
    check_chip_description(*chip.description, chip.file.empty() ? fs::path(project.Chip()) : chip.file);
  } catch (const ChipDataError& e) {
    throw OpenError(OpenError::MalformedChip, e.what(), project.Chip(), chip.file);
  }
  std::unique_ptr<OpenProject> p(new OpenProject(std::move(project), std::move(chip)));
  p->watched_ = !(tables & UNWATCHED);
  p->build(tables);
  return p;
}

OpenProject::OpenProject(PPR project, ChipRef chip) : project_(std::move(project)), chip_(std::move(chip)) {}

void OpenProject::build(unsigned tables) {
  // The tables are read from the parsed document.
  const simdjson::dom::element chip = chip_.description->root();
  // A malformed description throws here, before anything is shown: the tables are all or nothing.
  try {
    // The member is there: a description is checked for it before a project of its chip opens.
    const simdjson::dom::element power_domain = *find_member(chip, "power_domain");
    if (tables & SIGNALS) signals_ = std::make_shared<const SignalDS>(chip_.description);
    if ((tables & PINS) == PINS) {
      const StoredRoutes* stored = project_.stored_routes();
      pins_ = stored ? std::make_shared<PinPanelDS>(*chip_.description, stored_route_names(*stored), signals_)
                     : std::make_shared<PinPanelDS>(*chip_.description, project_.IORoute(), signals_);
    }
    if (tables & POWER) domain_map_ = std::make_shared<const PowerDS>(PowerDS::from_member(power_domain));
    domains_ = std::make_unique<const PowerDomains>(PowerDomains::from_member(power_domain));
  } catch (const std::exception& e) {
    throw OpenError(OpenError::MalformedChip, e.what(), project_.Chip(), chip_.file);
  }
  // The route table checks the project's route rows against the chip. Routes still in the project file's
  // document are read there: a command that only exports or checks them never converts them.
  try {
    if (tables & ROUTES_CHECKED_ONLY)
      check_route_rows(project_);
    else if (const StoredRoutes* stored = project_.stored_routes())
      routes_ = std::make_shared<RoutePanelDS>(*stored, signals_, domain_map_);
    else
      routes_ = std::make_shared<RoutePanelDS>(&project_.IORoute(), signals_, domain_map_);
  } catch (const std::exception& e) {
    throw OpenError(OpenError::MalformedRoutes, e.what(), project_.Chip());
  }
  for (const PowerRow& row : ppr::power_rows(*domains_, &project_.IOPower()))
    power_.put(row.name, Json::array({row.support, row.supply, row.voltage}));
}

const IpModes& OpenProject::ip_modes() const {
  // The reader throws nothing: a malformed mode list reads as no modes, so reading late refuses nothing
  // that the open would have refused.
  std::call_once(modes_read_, [this] { modes_ = std::make_unique<const IpModes>(*chip_.description); });
  return *modes_;
}

std::vector<PowerRow> OpenProject::power_rows() const { return ppr::power_rows(*domains_, &power_); }

CommandResult OpenProject::apply(const Command& command) { return apply(command, true); }

void OpenProject::apply_all(std::vector<Command> commands) {
  if (routes_) {
    const auto adds =
        std::count_if(commands.begin(), commands.end(), [](const Command& c) { return c.cmd == CMD_ADD_ROUTE; });
    routes_->reserve(routes_->data().size() + static_cast<std::size_t>(adds));
  }
  for (Command& c : commands) {
    CommandResult result = apply_command_tables(pins_.get(), routes_.get(), std::move(c));
    finish_apply(c, std::move(result), false);
  }
}

CommandResult OpenProject::apply(const Command& command, bool answer) {
  return finish_apply(command, apply_command_tables(pins_.get(), routes_.get(), command), answer);
}

CommandResult OpenProject::finish_apply(const Command& command, CommandResult result, bool answer) {
  if (!result.handled) return result;
  if (command.cmd == CMD_CHANGE_POWER) {
    // (domain, grid column, value to set, value it replaces)
    const int pos = param_int(command.param, 1) - kFirstPowerColumn;
    Json* entry = power_.find(param_str(command.param, 0));
    if (entry && pos >= 0 && pos < kPowerEntrySize)
      (*entry)[static_cast<std::size_t>(pos)] = param_str(command.param, 2);
  }
  if (command.cmd == CMD_GROUP_BEGIN) history_.begin_group(param_str(command.param, 0));
  if (result.record) {
    if (answer) {
      history_.record(*result.record);
    } else {
      history_.record(std::move(*result.record));
      result.record.reset();
    }
  }
  // The end of a group answers the group's record when the group made an entry.
  if (command.cmd == CMD_GROUP_END && history_.end_group() && answer)
    result.record = history_.undo_list().front().record;
  return result;
}

bool OpenProject::needs_save() const {
  const fs::path& bound = project_.SavePath();
  std::error_code ec;
  // A bound project whose file has gone is written again even when nothing changed.
  const bool file_gone = !bound.empty() && !fs::exists(bound, ec);
  return modified() || project_.HasModified() || file_gone;
}

void OpenProject::sync_project() {
  // Without a route table nothing can have changed a route.
  if (routes_) sync_routes();
  JsonMap& power = project_.IOPower();
  for (const auto& [name, entry] : power_) {
    const Json* old = power.find(name);
    if (!old || *old != entry) {
      power.put(name, entry);
      project_.HasModified(true);
    }
  }
}

void OpenProject::sync_routes() {
  // The project's routes become the table's rows: those it holds unchanged stay in its order, changed
  // and new ones follow in table order, so a save moves only what the user touched. Nothing happens
  // to a project whose routes are all the table's.
  const RouteRows& table = routes_->data();
  RouteRows kept;
  kept.reserve(table.size());
  bool changed = false;
  project_.ForEachRoute([&](std::string_view name, const PPR::RouteCells* cells) {
    const RouteRow* row = table.find(name);
    if (row && cells && std::equal(row->begin(), row->end(), cells->begin()))
      kept.put(std::string(name), *row);
    else
      changed = true;
  });
  if (kept.empty()) {
    // Nothing kept (a new project, or every route changed or gone): the table as it stands.
    if (changed || !table.empty()) project_.SetRouteRows(routes_->shared_data());
    return;
  }
  for (const auto& [name, row] : table) {
    if (kept.contains(name)) continue;
    kept.put(name, row);
    changed = true;
  }
  if (changed) project_.SetRouteRows(std::make_shared<const RouteRows>(std::move(kept)));
}

void OpenProject::save(const fs::path& target) {
  const fs::path bound = project_.SavePath();
  sync_project();
  try {
    project_.save(target);
  } catch (...) {
    // Not written: the project stays bound to what it was bound to.
    project_.SavePath(bound);
    throw;
  }
  history_.mark_saved();
  note_disk_state();
}

std::optional<FileIdentity> OpenProject::disk_change() const {
  if (project_.SavePath().empty() || !disk_) return std::nullopt;
  std::optional<FileIdentity> now = file_identity(project_.SavePath());
  if (!now || *now == *disk_) return std::nullopt;
  return now;
}

std::optional<std::string> OpenProject::save_as(const fs::path& chosen) {
  if (modified()) sync_project();
  const fs::path own = project_.SavePath();
  if (own.empty()) {
    try {
      project_.HasModified(true);
      project_.save(chosen);
    } catch (...) {
      project_.SavePath(own);
      throw;
    }
    project_.SavePath(fs::path());
    history_.mark_saved();
    return std::nullopt;
  }
  std::optional<std::string> own_failure;
  try {
    // Pending changes reach the project's own file too; the copy is then that file's bytes.
    project_.save();
  } catch (const std::exception& e) {
    project_.SavePath(own);
    own_failure = e.what();
  }
  std::error_code ec;
  if (!own_failure) {
    // The copy is written whole, so a failed copy leaves any file at the chosen path as it was.
    note_disk_state();
    if (!fs::equivalent(chosen, own, ec)) write_file_atomic(chosen, read_file(own), LineEnd::LF);
    history_.mark_saved();
    return std::nullopt;
  }
  // The own file could not be written: the chosen file gets the project all the same.
  PPR copy = project_;
  copy.HasModified(true);
  copy.save(chosen);
  return own_failure;
}

}  // namespace ppr

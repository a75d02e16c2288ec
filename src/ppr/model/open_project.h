// The open project: one project file (or a new, unsaved project) on its chip's description, with the
// working tables built from both, the unsaved power settings, the change log with its save point, and the
// file the project is bound to.
//
// The window, the command line and the fuzz harnesses open projects only through this class, so a chip
// description or a route map that one of them refuses is refused by all, and a command changes the tables
// the same way wherever it comes from.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ppr/check/rules.h"
#include "ppr/export/power_export.h"
#include "ppr/model/command_apply.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/json_types.h"
#include "ppr/model/pin_table.h"
#include "ppr/model/ppr.h"
#include "ppr/model/route_table.h"
#include "ppr/model/signal_catalogue.h"
#include "ppr/store/data_library.h"
#include "ppr/store/file_identity.h"
#include "ppr/store/json_document.h"

namespace ppr {

namespace fs = std::filesystem;

// A chip description as the data library hands it out: the parsed description and the file it came from.
struct ChipRef {
  ChipRef(std::shared_ptr<const JsonDocument> d, fs::path f) : description(std::move(d)), file(std::move(f)) {}
  // A description made in memory (a generated chip, a test's).
  ChipRef(const std::shared_ptr<const Json>& d, fs::path f)
      : description(d ? JsonDocument::from_value(*d) : nullptr), file(std::move(f)) {}
  std::shared_ptr<const JsonDocument> description;
  fs::path file;
};
// The description of a chip by the chip's name; absent when the library has none.
using ChipLookup = std::function<std::optional<ChipRef>(const std::string& chip)>;
// The chips of the data folders, each description read only when a project asks for it (the way the
// data library would find it), for a program that opens one project and ends.
ChipLookup chips_in_folders(std::vector<fs::path> data_dirs);

// The top level of a chip's description and its file, found by the chip's name; absent when no file
// describes the chip.
using ChipOutlineLookup = std::function<std::optional<ChipOutline>(const std::string& chip)>;
// The chips of the data folders, as chips_in_folders finds them, read for their top level alone.
ChipOutlineLookup chip_outlines_in_folders(std::vector<fs::path> data_dirs);

// Why a project could not be opened or created; what() says what and where.
class OpenError : public std::runtime_error {
 public:
  enum Kind {
    ProjectUnreadable,  // the project file is missing or cannot be read
    ProjectInvalid,     // its text is not a project
    UnknownChip,        // no description of the project's chip (chip() names it)
    MalformedChip,      // the chip description lacks what the tables need (file() names it)
    MalformedRoutes,    // a route row of the project does not fit its chip
  };
  OpenError(Kind kind, const std::string& message, std::string chip = {}, fs::path file = {})
      : std::runtime_error(message), kind_(kind), chip_(std::move(chip)), file_(std::move(file)) {}
  Kind kind() const { return kind_; }
  const std::string& chip() const { return chip_; }
  const fs::path& file() const { return file_; }

 private:
  Kind kind_;
  std::string chip_;
  fs::path file_;
};

class OpenProject {
 public:
  // The tables a user of the project needs. The window needs them all; a command-line command builds
  // only those it reads. The route table is built unless ROUTES_CHECKED_ONLY is asked for: the project's
  // route rows are then checked as the table checks them (a project refused with the table is refused
  // without it), and routes() is null. With UNWATCHED the project's file is not read again for what it
  // holds on the disk after an open or a save (for a command that ends without asking disk_change(),
  // which then answers nothing).
  enum Tables : unsigned {
    NO_TABLES = 0,
    SIGNALS = 1,
    PINS = 2 | SIGNALS,
    POWER = 4,
    ALL = PINS | POWER,
    ROUTES_CHECKED_ONLY = 8,
    UNWATCHED = 16,
  };

  // Reads a project file and opens it on its chip's description. The project is bound to `path` and
  // unmodified. Throws OpenError.
  static std::unique_ptr<OpenProject> open_file(const fs::path& path, const ChipLookup& chips, unsigned tables = ALL);
  // A new project named `name` on `chip`: empty, or a copy of the board template file `board_template`
  // (renamed, bound to no file). Unsaved and marked modified. Throws OpenError.
  static std::unique_ptr<OpenProject> create(const std::string& chip, const std::string& name,
                                             const std::optional<fs::path>& board_template, const ChipLookup& chips,
                                             unsigned tables = ALL);
  // A project already read, on a given chip description. Throws OpenError.
  static std::unique_ptr<OpenProject> open(PPR project, ChipRef chip, unsigned tables = ALL);
  // A project file read but not opened on its chip (the other side of a comparison). Throws OpenError:
  // ProjectUnreadable or ProjectInvalid.
  static PPR read_project(const fs::path& path);
  // A project file read and refused exactly where open_file would refuse it (its chip unknown, the chip's
  // description without a member the tables read, a route row that is no six strings), but neither
  // opened nor with a table built: for a reader of the project's own maps, such as the comparison of the
  // current project with another. The description is read for its top level alone. Throws OpenError.
  static PPR read_checked(const fs::path& path, const ChipOutlineLookup& chips);

  OpenProject(const OpenProject&) = delete;
  OpenProject& operator=(const OpenProject&) = delete;

  // The project object as last opened or saved; the tables hold the edits since then (sync_project
  // brings them in).
  PPR& project() { return project_; }
  const PPR& project() const { return project_; }
  const std::string& chip_name() const { return project_.Chip(); }
  // The chip description as a JSON value, built on the first call: the tables are built without it.
  const Json& chip() const { return chip_.description->json(); }
  const std::shared_ptr<const JsonDocument>& chip_description() const { return chip_.description; }
  // Only the named members of the chip description (see JsonDocument::members).
  Json chip_members(std::initializer_list<std::string_view> keys) const { return chip_.description->members(keys); }
  const fs::path& chip_file() const { return chip_.file; }

  // The working tables; null when not built (see Tables).
  const std::shared_ptr<const SignalDS>& signals() const { return signals_; }
  const std::shared_ptr<PinPanelDS>& pins() const { return pins_; }
  const std::shared_ptr<const PowerDS>& domain_map() const { return domain_map_; }
  const std::shared_ptr<RoutePanelDS>& routes() const { return routes_; }

  // The chip's power domains and pin-mapping modes, as the checks and the power view read them.
  const PowerDomains& power_domains() const { return *domains_; }
  // The modes are read at the first ask: only the checks and auto-assign need them.
  const IpModes& ip_modes() const;
  // The power settings with the edits since the last save: one entry per power domain of the chip, in the
  // chip's order, domain -> [support, supply, voltage].
  const JsonMap& power() const { return power_; }
  // The same as the power view's rows (with each domain's pins).
  std::vector<PowerRow> power_rows() const;
  // The design-rule checks' inputs on the tables as they are now; needs the route table.
  RuleInputs rule_inputs() const { return RuleInputs{*routes_, *domains_, ip_modes(), power_}; }

  // Applies one command to the tables and the power settings. A command from the user is recorded in the
  // change log (the redo list is emptied); one from undo or redo is not.
  CommandResult apply(const Command& command);
  // Applies each command as apply() does, for a caller that reads none of their results (an import): the
  // records go into the change log without copies of them to answer, and those of adds and property
  // changes are made of the commands' own parameters.
  void apply_all(std::vector<Command> commands);
  ChangeHistory& history() { return history_; }
  const ChangeHistory& history() const { return history_; }

  // The project differs from what its file held when last opened or saved.
  bool modified() const { return !history_.at_save_point(); }
  // Save has something to write: edits, a new project, or a bound file that has gone.
  bool needs_save() const;

  // The project's own file as it is now, when another program (or another window) wrote it since this
  // project read or last wrote it; absent when it did not, when the project is bound to no file, or when
  // the file has gone.
  std::optional<FileIdentity> disk_change() const;

  // Brings the tables' routes and the power settings into the project object. A route whose row changed
  // moves to the end of the route map, as a new one is added there; a removed route goes.
  void sync_project();
  // Writes the project, with the tables' edits, to `target` and binds it there; the change log stays, with
  // its save point here. Throws FileError; then the project stays bound as it was and the change log
  // keeps its save point.
  void save(const fs::path& target);
  // Save As: writes the project to `chosen`, and a project bound to a file brings its own file up to date
  // too and stays bound to it; an unbound project stays unbound. The chosen file is written whatever
  // happens to the project's own file (it may have become read-only or gone with its drive): the own
  // file's failure is answered with its reason, and the project then stays modified, since its own file
  // lacks the edits. Throws FileError when the chosen file could not be written; nothing is then marked
  // saved.
  std::optional<std::string> save_as(const fs::path& chosen);

 private:
  OpenProject(PPR project, ChipRef chip);
  void build(unsigned tables);
  // apply(); without `answer`, the record is moved into the change log and the result holds none.
  CommandResult apply(const Command& command, bool answer);
  // What apply() does after the tables: the power settings, the change log. `command` is read only where
  // the tables could not have taken its parameters (a power change, a group).
  CommandResult finish_apply(const Command& command, CommandResult result, bool answer);
  // The route table's rows into the project object (see sync_project).
  void sync_routes();
  // Remembers what the bound file is now: it holds the project as read or written.
  void note_disk_state() {
    if (watched_) disk_ = file_identity(project_.SavePath());
  }

  PPR project_;
  ChipRef chip_;
  std::shared_ptr<const SignalDS> signals_;
  std::shared_ptr<PinPanelDS> pins_;
  std::shared_ptr<const PowerDS> domain_map_;
  std::shared_ptr<RoutePanelDS> routes_;
  std::unique_ptr<const PowerDomains> domains_;
  mutable std::once_flag modes_read_;
  mutable std::unique_ptr<const IpModes> modes_;
  JsonMap power_;
  ChangeHistory history_;
  bool watched_ = true;  // false when opened UNWATCHED
  std::optional<FileIdentity> disk_;
};

}  // namespace ppr

// The project object: one chip's routes and IO power supplies, and the .ppr file that holds them.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ppr/model/json_types.h"

namespace ppr {

namespace fs = std::filesystem;

struct StoredRoutes;  // ppr/model/stored_routes.h

class PPR {
 public:
  // Copies the maps (empty when null). Not bound to a file, modified.
  PPR(std::string chip, std::string name, const JsonMap* routes = nullptr, const JsonMap* power = nullptr);

  // Reads a project file; the object is bound to `path` and not modified. Throws FileError when the file
  // is missing or unreadable, ChipDataError when the text is not JSON or lacks "chip", "name", "io_route"
  // or "io_power_domain" (or they have the wrong JSON type). The message names the path and the member.
  static PPR create_from_file(const fs::path& path);

  // Binds to `path` when given (even if nothing is written), then writes the file when the object is
  // bound and either modified or bound to a file that it was not read from or last written to, or that
  // no longer exists; a write clears the modified flag. So a save never reports a file that is not on
  // disk, and an unchanged project is not rewritten into its own file. Throws FileError on any failure
  // (text that is not valid UTF-8 included); the old file is then intact and the modified flag stays as
  // it was.
  void save(const std::optional<fs::path>& path = std::nullopt);

  // The file text that save writes (modified_date = `date`), with '\n' line ends. Throws
  // nlohmann::json::type_error on text that is not valid UTF-8.
  std::string to_text(const std::string& date) const;

  const std::string& Name() const { return _name; }
  void Name(const std::string& name) { _name = name; }  // does not mark the project modified
  const std::string& Chip() const { return _chip; }
  bool HasModified() const { return _modified; }
  void HasModified(bool modified) { _modified = modified; }
  // Empty path = not bound to a file.
  const fs::path& SavePath() const { return _save_path; }
  void SavePath(const fs::path& path) { _save_path = path; }

  // The live maps, not copies: route name -> route row, domain name -> [support, supply, voltage].
  // A project read from a file converts its routes into JSON values at the first call of IORoute()
  // (not safe to begin from two threads at once).
  JsonMap& IORoute() { return routes(); }
  const JsonMap& IORoute() const { return routes(); }
  JsonMap& IOPower() { return _power; }
  const JsonMap& IOPower() const { return _power; }

  // Stores the row (an existing name keeps its place) and marks the project modified.
  void AddRoute(const std::string& route, Json row);
  // Removes a present route and marks the project modified; an absent one changes nothing.
  void DelRoute(const std::string& route);
  std::optional<Json> GetRoute(const std::string& route) const;
  // Empties a non-empty route map and marks the project modified.
  void ClearRoute();

  // The routes of a project read from a file, in the file's document, until IORoute() was first asked
  // for; null after that and for a project made in memory. A reader that only builds a table from them
  // (a command-line command) reads them there, and they are never converted.
  const StoredRoutes* stored_routes() const { return _stored_routes.get(); }

  // Replaces every route with `rows`, in their order, and marks the project modified. The rows are kept
  // as they are (shared, never changed here), written from there, and converted into JSON values only when
  // IORoute() is asked for.
  void SetRouteRows(std::shared_ptr<const RouteRows> rows);
  // A route's six texts as views, or null when its stored value is not an array of six texts.
  using RouteCells = std::array<std::string_view, 6>;
  // Calls each(name, cells) for every route in the project's order, wherever the routes are kept (a
  // name that the file repeats counts once, at its first place, with its last value). Nothing is converted.
  void ForEachRoute(const std::function<void(std::string_view, const RouteCells*)>& each) const;

 private:
  JsonMap& routes() const;

  std::string _chip;
  std::string _name;
  fs::path _save_path;
  fs::path _disk_path;  // the file last read or written: it held the project as it was then
  bool _modified = true;
  mutable JsonMap _routes;
  mutable std::shared_ptr<const StoredRoutes> _stored_routes;  // not converted into _routes yet
  mutable std::shared_ptr<const RouteRows> _route_rows;        // set by SetRouteRows, not converted yet
  JsonMap _power;
};

// A JSON object as an ordered map (member order kept); a non-object gives an empty map.
JsonMap json_to_map(const Json& object);
// The map as a JSON object, members in map order.
Json map_to_json(const JsonMap& map);

}  // namespace ppr

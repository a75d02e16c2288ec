#include "ppr/model/ppr.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "ppr/model/chip_error.h"
#include "ppr/model/stored_routes.h"
#include "ppr/store/file_util.h"
#include "ppr/store/json_reader.h"

namespace ppr {

JsonMap json_to_map(const Json& object) {
  JsonMap map;
  if (!object.is_object()) return map;
  map.reserve(object.size());
  for (const auto& [key, value] : object.items()) map.put(key, value);
  return map;
}

Json map_to_json(const JsonMap& map) {
  Json j = Json::object();
  // The map's keys are unique, so members are appended directly (ordered_json's own insert searches
  // linearly for the key, which would make this quadratic).
  auto& members = j.get_ref<Json::object_t&>();
  members.reserve(map.size());
  for (const auto& [key, value] : map) members.Json::object_t::Container::emplace_back(key, value);
  return j;
}

PPR::PPR(std::string chip, std::string name, const JsonMap* routes, const JsonMap* power)
    : _chip(std::move(chip)), _name(std::move(name)) {
  if (routes) _routes = *routes;
  if (power) _power = *power;
}

namespace {

// The members of a project's object as the project keeps them, each value read straight from the document.
JsonMap document_to_map(simdjson::dom::object object) {
  JsonMap map;
  const JsonMembers members = object_members(object);
  map.reserve(members.size());
  for (const auto& [key, value] : members) map.put(std::string(key), to_json(value));
  return map;
}

}  // namespace

PPR PPR::create_from_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) throw FileError(fmt::format("project file not found: {}", path.string()));
  const std::string text = read_file(path, kMaxProjectFileSize);
  std::shared_ptr<const JsonDocument> document;
  try {
    document = std::make_shared<const JsonDocument>(text);
  } catch (const JsonSyntaxError& e) {
    throw ChipDataError(fmt::format("{} is not a JSON text: {}", path.string(), e.what()));
  } catch (const JsonDepthError& e) {
    throw ChipDataError(fmt::format("{} is not a project: {}", path.string(), e.what()));
  }
  const simdjson::dom::element root = document->root();
  if (!root.is_object()) throw ChipDataError(fmt::format("{} does not hold a JSON object", path.string()));

  auto member = [&](const char* key, bool want_object) {
    const std::optional<simdjson::dom::element> found = find_member(root, key);
    if (!found) throw ChipDataError(fmt::format("{} lacks the member \"{}\"", path.string(), key));
    if (want_object ? !found->is_object() : !found->is_string())
      throw ChipDataError(
          fmt::format("{}: member \"{}\" is not {}", path.string(), key, want_object ? "an object" : "a string"));
    return *found;
  };
  const simdjson::dom::element chip = member("chip", false);
  const simdjson::dom::element name = member("name", false);
  const simdjson::dom::object routes = member("io_route", true).get_object().value_unsafe();
  JsonMap power = document_to_map(member("io_power_domain", true).get_object().value_unsafe());

  PPR p(std::string(chip.get_string().value_unsafe()), std::string(name.get_string().value_unsafe()));
  p._stored_routes = std::make_shared<const StoredRoutes>(StoredRoutes{std::move(document), routes});
  p._power = std::move(power);
  p._save_path = path;
  p._disk_path = path;
  p._modified = false;
  return p;
}

JsonMap& PPR::routes() const {
  if (_stored_routes) {
    _routes = document_to_map(_stored_routes->routes);
    _stored_routes.reset();
  }
  if (_route_rows) {
    _routes = JsonMap();
    _routes.reserve(_route_rows->size());
    for (const auto& [name, row] : *_route_rows) _routes.put(name, Json(row));
    _route_rows.reset();
  }
  return _routes;
}

void PPR::SetRouteRows(std::shared_ptr<const RouteRows> rows) {
  _route_rows = std::move(rows);
  _stored_routes.reset();
  _routes.clear();
  _modified = true;
}

void PPR::ForEachRoute(const std::function<void(std::string_view, const RouteCells*)>& each) const {
  RouteCells cells;
  if (_route_rows) {
    for (const auto& [name, row] : *_route_rows) {
      for (std::size_t i = 0; i < row.size(); ++i) cells[i] = row[i];
      each(name, &cells);
    }
    return;
  }
  if (_stored_routes) {
    for (const auto& [name, value] : object_members(_stored_routes->routes))
      each(name, stored_row_texts(value, cells) ? &cells : nullptr);
    return;
  }
  for (const auto& [name, value] : _routes) {
    bool ok = value.is_array() && value.size() == cells.size();
    for (std::size_t i = 0; ok && i < cells.size(); ++i) {
      ok = value[i].is_string();
      if (ok) cells[i] = value[i].get_ref<const std::string&>();
    }
    each(name, ok ? &cells : nullptr);
  }
}

namespace {

// A text as the JSON writer prints it: quoted, escaped, non-ASCII as \u escapes. Printable ASCII other
// than the quote and the backslash stands as it is, which is the common case and needs no writer.
void append_json_text(std::string& out, const std::string& text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\'; })) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += Json(text).dump(-1, ' ', true);
}

// A non-empty array of texts as the writer lays it out at `indent` spaces: one text a line, four spaces
// further in, the bracket back at the indent. text_at(i) answers the i-th of the `count` texts.
template <class TextAt>
void append_texts_at(std::string& out, std::size_t count, const TextAt& text_at, std::size_t indent) {
  out += "[\n";
  for (std::size_t i = 0; i < count; ++i) {
    out.append(indent + 4, ' ');
    append_json_text(out, text_at(i));
    out += i + 1 < count ? ",\n" : "\n";
  }
  out.append(indent, ' ');
  out += ']';
}

// A value as the JSON writer prints it at `indent` spaces (four a level, non-ASCII escaped, as
// dump_json): the writer's text with every line after the first moved right. A string value holds no
// raw line break (the writer escapes it), so every line break of the text is the layout's.
void append_json_at(std::string& out, const Json& value, std::size_t indent) {
  // A route row or a supply entry, an array of texts, is written by hand as the writer lays it out.
  if (value.is_array() && !value.empty() &&
      std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); })) {
    append_texts_at(
        out, value.size(),
        [&value](std::size_t i) -> const std::string& { return value[i].get_ref<const std::string&>(); }, indent);
    return;
  }
  const std::string text = dump_json(value);
  std::size_t from = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
    out.append(text, from, nl + 1 - from);
    out.append(indent, ' ');
    from = nl + 1;
  }
  out.append(text, from, std::string::npos);
}

void append_value_at(std::string& out, const Json& value, std::size_t indent) { append_json_at(out, value, indent); }
// A route row is an array of six texts.
void append_value_at(std::string& out, const RouteRow& row, std::size_t indent) {
  append_texts_at(
      out, row.size(), [&row](std::size_t i) -> const std::string& { return row[i]; }, indent);
}

// A map as the value of a top-level member: what dump_json prints for the same object there.
template <class V>
void append_map(std::string& out, const OrderedTable<V>& map) {
  if (map.size() == 0) {
    out += "{}";
    return;
  }
  out += "{\n";
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out += ",\n";
    first = false;
    out.append(8, ' ');
    append_json_text(out, key);
    out += ": ";
    append_value_at(out, value, 8);
  }
  out += "\n    }";
}

// Whether a text is written as it stands between its quotes: printable ASCII but the quote and the backslash.
bool plain_text(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  return true;
}

// The route rows as append_map writes them, for the common case of texts that need no escapes measured
// first and copied into room made once; a text to escape sends the whole map through append_map.
void append_rows(std::string& out, const RouteRows& rows, std::size_t room_after) {
  constexpr std::size_t kIndent = 8;
  constexpr std::string_view kCellIndent = "            ";  // kIndent + 4 blanks
  // Per row: the indent, the quoted name, ": [\n", the indent and "]" at the end, ",\n" between rows.
  std::size_t size = rows.empty() ? 2 : 2 + 6;  // "{}", or "{\n" ... "\n    }"
  for (const auto& [name, row] : rows) {
    if (!plain_text(name)) return append_map(out, rows);
    size += kIndent + name.size() + 2 + 4 + kIndent + 1 + 2;
    for (const std::string& cell : row) {
      if (!plain_text(cell)) return append_map(out, rows);
      size += kCellIndent.size() + cell.size() + 2 + 2;  // quoted, then ",\n"
    }
    size -= 1;  // the last cell ends in "\n" alone
  }
  if (rows.empty()) {
    out += "{}";
    return;
  }
  size -= 2;  // no ",\n" after the last row
  const std::size_t at = out.size();
  // Written into room made at once (with `room_after` for what follows); the measure above is the text's
  // exact length.
  out.reserve(at + size + room_after);
  out.resize(at + size);
  char* p = out.data() + at;
  const auto put = [&p](std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  };
  put("{\n");
  bool first = true;
  for (const auto& [name, row] : rows) {
    if (!first) put(",\n");
    first = false;
    put(std::string_view(kCellIndent.data(), kIndent));
    *p++ = '"';
    put(name);
    put("\": [\n");
    for (std::size_t i = 0; i < row.size(); ++i) {
      put(kCellIndent);
      *p++ = '"';
      put(row[i]);
      put(i + 1 < row.size() ? "\",\n" : "\"\n");
    }
    put(std::string_view(kCellIndent.data(), kIndent));
    *p++ = ']';
  }
  put("\n    }");
}

}  // namespace

// dump_json's text of {"name", "chip", "modified_date", "io_route", "io_power_domain"}, written member by
// member: the two maps are printed where they lie instead of being copied into one JSON value first (for a
// large project most of a save's time went to that copy and its freeing).
std::string PPR::to_text(const std::string& date) const {
  std::string out = "{\n    \"name\": ";
  append_json_text(out, _name);
  out += ",\n    \"chip\": ";
  append_json_text(out, _chip);
  out += ",\n    \"modified_date\": ";
  append_json_text(out, date);
  out += ",\n    \"io_route\": ";
  if (_route_rows) {
    // The supplies that follow are a few short texts each; a longer one only makes the text grow once.
    std::size_t supplies = 64;
    for (const auto& [name, entry] : _power) supplies += name.size() + 96;
    append_rows(out, *_route_rows, supplies);
  } else
    append_map(out, routes());
  out += ",\n    \"io_power_domain\": ";
  append_map(out, _power);
  out += "\n}";
  return out;
}

namespace {

// An unset path matches nothing. Equal paths match without asking the file system; otherwise an
// error from it counts as not the same file.
bool same_file(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

}  // namespace

void PPR::save(const std::optional<fs::path>& path) {
  if (path) _save_path = *path;
  if (_save_path.empty()) return;
  std::error_code ec;
  // Skipping needs all three conditions, so an unmodified project read from one file and saved to
  // another is still written.
  if (!_modified && same_file(_save_path, _disk_path) && fs::exists(_save_path, ec)) return;
  std::string text;
  try {
    // The text is built before the file is touched, so text that cannot be encoded leaves the
    // existing file as it was.
    text = to_text(local_date());
  } catch (const Json::exception& e) {
    throw FileError(fmt::format("cannot write {}: the project holds text that is not valid UTF-8 ({})",
                                _save_path.string(), e.what()));
  }
  write_file_atomic(_save_path, text, LineEnd::Platform);
  // Reached only after a successful write: if that throws, the flag and the old disk path remain,
  // so the next save tries again.
  _modified = false;
  _disk_path = _save_path;
}

void PPR::AddRoute(const std::string& route, Json row) {
  routes().put(route, std::move(row));
  _modified = true;
}

void PPR::DelRoute(const std::string& route) {
  if (routes().erase(route)) _modified = true;
}

std::optional<Json> PPR::GetRoute(const std::string& route) const {
  const Json* row = routes().find(route);
  if (!row) return std::nullopt;
  return *row;
}

void PPR::ClearRoute() {
  if (routes().empty()) return;
  _routes.clear();
  _modified = true;
}

}  // namespace ppr

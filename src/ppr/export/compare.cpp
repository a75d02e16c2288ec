/*
 * Reduces each map entry to a short list of texts, sorts the names into four groups by comparing
 * those lists, and turns the groups into rows and then into the result text. Data runs from
 * compared_values through compare_maps and compare_rows to compare_result_text, which also needs
 * the two maps again because the groups hold names only. Both maps must be reduced with the same
 * type, since lists are compared position by position. The JsonMap overloads do that reduction on
 * every call and hand over to the ComparedMap ones.
 */
#include "ppr/export/compare.h"

#include <algorithm>
#include <iterator>

#include "ppr/model/stored_routes.h"
#include "ppr/store/file_util.h"
#include "ppr/store/json_reader.h"
#include "ppr/store/platform.h"
#include "ppr/model/ppr.h"
#include "ppr/model/text_util.h"

namespace ppr {
namespace {

// Width of the left column in code points, equal to the default width of centre_in_stars.
constexpr std::size_t kField = 64;
const std::string kGap = "    ";

// Positions of the compared elements: supply and voltage of a power entry; dir, pull and drive strength
// of a route row. And the keys of a line before each value.
constexpr std::size_t kPowerPositions[] = {1, 2};
// Order matters: the i-th position here is printed after the i-th entry of kRouteKeys. A row
// ["up", "2", x, y, "in"] gives {"in", "up", "2"} and prints as dir=in, pull=up, ds=2.
constexpr std::size_t kRoutePositions[] = {4, 0, 1};
constexpr const char* kPowerKeys[] = {"    supply=", "    voltage="};
constexpr const char* kRouteKeys[] = {"    dir=", "    pull=", "    ds="};

// Strings lose their JSON quotes and other elements are dumped, so the string "1" and the number 1
// both become 1 and compare equal. A JSON null becomes the text null, which differs from the empty
// text of a missing element.
std::string element_text(const Json& value, std::size_t pos) {
  if (!value.is_array() || pos >= value.size()) return {};
  const Json& e = value[pos];
  if (e.is_string()) return e.get<std::string>();
  return e.dump();
}

// Gives exactly N texts in the order of the positions, whatever the entry's length. Both sources,
// Json and simdjson, go through it, so their lists line up.
template <class Element, std::size_t N>
std::vector<std::string> texts_at(const std::size_t (&positions)[N], const Element& text_at) {
  std::vector<std::string> out;
  out.reserve(N);
  for (const std::size_t pos : positions) out.push_back(text_at(pos));
  return out;
}

// The compared values of a value as the project file's document holds it, as compared_values(type, Json)
// gives them for its JSON value.
std::vector<std::string> stored_values(CompareType type, simdjson::dom::element value) {
  simdjson::dom::array cells;
  // The simdjson get returns an error code that is zero on success, hence the negation. When it
  // fails, cells is not filled, so text_at tests array before touching it.
  const bool array = !value.get_array().get(cells);
  const auto text_at = [&](std::size_t pos) -> std::string {
    if (!array || pos >= cells.size()) return {};
    // The unchecked access relies on the bounds test just above.
    const simdjson::dom::element cell = cells.at(pos).value_unsafe();
    std::string_view text;
    // The view points into the parsed document's memory; the copy lets the result outlive it.
    if (!cell.get_string().get(text)) return std::string(text);
    // Converting to Json first gives non-string cells the same spelling as element_text, so stored
    // and converted routes compare alike.
    return to_json(cell).dump();
  };
  return type == COMPARE_POWER ? texts_at(kPowerPositions, text_at) : texts_at(kRoutePositions, text_at);
}

}  // namespace

const char* compare_mark(CompareResult kind) {
  switch (kind) {
    case COMPARE_EQUAL:
      return "====";
    case COMPARE_DIFF:
      return "!===";
    case COMPARE_LEFT_BLANK:
      return "<<<<";
    case COMPARE_RIGHT_BLANK:
      return ">>>>";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

const JsonMap& compared_map(const PPR& project, CompareType type) {
  return type == COMPARE_POWER ? project.IOPower() : project.IORoute();
}

std::vector<std::string> compared_values(CompareType type, const Json& value) {
  const auto text_at = [&](std::size_t pos) { return element_text(value, pos); };
  return type == COMPARE_POWER ? texts_at(kPowerPositions, text_at) : texts_at(kRoutePositions, text_at);
}

ComparedMap compared_values(CompareType type, const JsonMap& map) {
  ComparedMap out;
  out.reserve(map.size());
  for (const auto& [name, value] : map) out.put(name, compared_values(type, value));
  return out;
}

ComparedMap compared_values(const PPR& project, CompareType type) {
  // Only the route map can be read from the stored document; a null pointer means the JSON map has
  // to be used, as it is for power.
  const StoredRoutes* stored = type == COMPARE_PIN ? project.stored_routes() : nullptr;
  if (!stored) return compared_values(type, compared_map(project, type));
  ComparedMap out;
  out.reserve(stored->routes.size());
  for (const auto& [name, value] : object_members(stored->routes))
    out.put(std::string(name), stored_values(type, value));
  return out;
}

std::string compare_line(CompareType type, const std::string& name, const std::vector<std::string>& values) {
  const bool power = type == COMPARE_POWER;
  // The keys set the count, not the values: a list with only "1" for power name A still gives
  // "name=A    supply=1    voltage=".
  const std::size_t count = power ? std::size(kPowerKeys) : std::size(kRouteKeys);
  std::string line = "name=";
  line += name;
  for (std::size_t i = 0; i < count; ++i) {
    line += power ? kPowerKeys[i] : kRouteKeys[i];
    if (i < values.size()) line += values[i];
  }
  return line;
}

std::string compare_line(CompareType type, const std::string& name, const Json& value) {
  return compare_line(type, name, compared_values(type, value));
}

// With current {A, B, C} and other {B, C, D}, where only B's values differ, right_blank is A,
// left_blank is D, diff is B and same is C.
CompareGroups compare_maps(const ComparedMap& current, const ComparedMap& other) {
  CompareGroups g;
  std::vector<std::string> common;
  for (const auto& [name, values] : current) {
    if (other.contains(name))
      common.push_back(name);
    else
      g.right_blank.push_back(name);
  }
  for (const auto& [name, values] : other)
    if (!current.contains(name)) g.left_blank.push_back(name);
  for (const auto& name : common) {
    // Both lookups can be dereferenced because common holds only names found in both maps.
    const bool equal = *current.find(name) == *other.find(name);
    (equal ? g.same : g.diff).push_back(name);
  }
  return g;
}

CompareGroups compare_maps(CompareType type, const JsonMap& current, const JsonMap& other) {
  return compare_maps(compared_values(type, current), compared_values(type, other));
}

namespace {

// The line of `name` in `map`; a name the map does not hold shows empty values.
std::string line_in(CompareType type, const ComparedMap& map, const std::string& name) {
  // Being a const vector like the found one, it lets the conditional below bind by reference
  // without copying.
  static const std::vector<std::string> kNone;
  const std::vector<std::string>* values = map.find(name);
  return compare_line(type, name, values ? *values : kNone);
}

// Counts code points rather than bytes, so names with multi-byte characters do not shift the mark.
// Text already at or over the width is not cut, and the mark then follows it directly.
std::string pad_right(std::string text, std::size_t width) {
  const std::size_t len = utf8_length(text);
  if (len < width) text.append(width - len, ' ');
  return text;
}

}  // namespace

std::vector<CompareRow> compare_rows(CompareType type, const CompareGroups& groups, const ComparedMap& current,
                                     const ComparedMap& other, bool with_equal) {
  std::vector<CompareRow> rows;
  rows.reserve(groups.right_blank.size() + groups.left_blank.size() + groups.diff.size() +
               (with_equal ? groups.same.size() : 0));
  for (const auto& name : groups.right_blank) rows.push_back({COMPARE_RIGHT_BLANK, line_in(type, current, name), {}});
  for (const auto& name : groups.left_blank) rows.push_back({COMPARE_LEFT_BLANK, {}, line_in(type, other, name)});
  for (const auto& name : groups.diff)
    rows.push_back({COMPARE_DIFF, line_in(type, current, name), line_in(type, other, name)});
  if (with_equal)
    for (const auto& name : groups.same)
      rows.push_back({COMPARE_EQUAL, line_in(type, current, name), line_in(type, other, name)});
  return rows;
}

std::vector<CompareRow> compare_rows(CompareType type, const CompareGroups& groups, const JsonMap& current,
                                     const JsonMap& other, bool with_equal) {
  return compare_rows(type, groups, compared_values(type, current), compared_values(type, other), with_equal);
}

std::string centre_in_stars(std::string_view name, std::size_t width) {
  const std::size_t len = utf8_length(name);
  // This return also keeps the unsigned subtraction below from wrapping round.
  if (len >= width) return std::string(name);
  // An odd remainder puts the extra star behind: 5 code points in 64 leave 59 stars, 29 before and
  // 30 after.
  const std::size_t before = (width - len) / 2;
  return std::string(before, '*') + std::string(name) + std::string(width - len - before, '*');
}

std::string file_name_part(std::string_view path_text) {
  return shown_path(platform::path_from_utf8(path_text).filename());
}

std::string compare_result_text(CompareType type, const CompareGroups& groups, const ComparedMap& current,
                                const ComparedMap& other, std::string_view left_file_name,
                                std::string_view right_file_name) {
  std::string out = centre_in_stars(left_file_name) + kGap + centre_in_stars(right_file_name) + "\n";
  for (const auto& row : compare_rows(type, groups, current, other, true)) {
    // For a name only in the other map the left text is empty, so the line starts with 64 blanks,
    // then "<<<<", the gap and the other line.
    out += pad_right(row.left, kField);
    out += compare_mark(row.kind);
    out += kGap;
    out += row.right;
    out += '\n';
  }
  return out;
}

std::string compare_result_text(CompareType type, const CompareGroups& groups, const JsonMap& current,
                                const JsonMap& other, std::string_view left_file_name,
                                std::string_view right_file_name) {
  return compare_result_text(type, groups, compared_values(type, current), compared_values(type, other), left_file_name,
                             right_file_name);
}

void write_compare_result(const fs::path& path, const std::string& text) {
  write_file_atomic(path, text, LineEnd::Platform);
}

}  // namespace ppr

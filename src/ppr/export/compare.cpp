#include "ppr/export/compare.h"

#include <algorithm>
#include <iterator>

#include "ppr/store/file_util.h"
#include "ppr/store/platform.h"
#include "ppr/model/ppr.h"
#include "ppr/model/text_util.h"

namespace ppr {
namespace {

constexpr std::size_t kField = 64;
const std::string kGap = "    ";

std::string element_text(const Json& value, std::size_t pos) {
  if (!value.is_array() || pos >= value.size()) return {};
  const Json& e = value[pos];
  if (e.is_string()) return e.get<std::string>();
  return e.dump();
}

// The element's text without a copy where it is a string (nearly always): the comparison and the lines
// read every compared element of both projects.
void append_element_text(std::string& out, const Json& value, std::size_t pos) {
  if (!value.is_array() || pos >= value.size()) return;
  const Json& e = value[pos];
  if (e.is_string())
    out += e.get_ref<const std::string&>();
  else
    out += e.dump();
}

bool same_element_text(const Json& a, const Json& b, std::size_t pos) {
  const Json* ea = a.is_array() && pos < a.size() ? &a[pos] : nullptr;
  const Json* eb = b.is_array() && pos < b.size() ? &b[pos] : nullptr;
  if (ea && eb && ea->is_string() && eb->is_string())
    return ea->get_ref<const std::string&>() == eb->get_ref<const std::string&>();
  return element_text(a, pos) == element_text(b, pos);
}

// Positions of the compared elements: supply and voltage of a power entry; dir, pull and drive strength
// of a route row.
constexpr std::size_t kPowerPositions[] = {1, 2};
constexpr std::size_t kRoutePositions[] = {4, 0, 1};

// The line of `name` in `map`; a name the map does not hold shows empty values.
std::string line_in(CompareType type, const JsonMap& map, const std::string& name) {
  static const Json kNone;
  const Json* value = map.find(name);
  return compare_line(type, name, value ? *value : kNone);
}

std::string pad_right(std::string text, std::size_t width) {
  const std::size_t len = utf8_length(text);
  if (len < width) text.append(width - len, ' ');
  return text;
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
  return "";
}

const JsonMap& compared_map(const PPR& project, CompareType type) {
  return type == COMPARE_POWER ? project.IOPower() : project.IORoute();
}

std::vector<std::string> compared_values(CompareType type, const Json& value) {
  std::vector<std::string> out;
  if (type == COMPARE_POWER)
    for (const std::size_t pos : kPowerPositions) out.push_back(element_text(value, pos));
  else
    for (const std::size_t pos : kRoutePositions) out.push_back(element_text(value, pos));
  return out;
}

std::string compare_line(CompareType type, const std::string& name, const Json& value) {
  static constexpr const char* kPowerKeys[] = {"    supply=", "    voltage="};
  static constexpr const char* kRouteKeys[] = {"    dir=", "    pull=", "    ds="};
  std::string line = "name=";
  line += name;
  if (type == COMPARE_POWER) {
    for (std::size_t i = 0; i < std::size(kPowerPositions); ++i) {
      line += kPowerKeys[i];
      append_element_text(line, value, kPowerPositions[i]);
    }
  } else {
    for (std::size_t i = 0; i < std::size(kRoutePositions); ++i) {
      line += kRouteKeys[i];
      append_element_text(line, value, kRoutePositions[i]);
    }
  }
  return line;
}

namespace {

bool same_compared_values(CompareType type, const Json& a, const Json& b) {
  if (type == COMPARE_POWER)
    return std::all_of(std::begin(kPowerPositions), std::end(kPowerPositions),
                       [&](std::size_t pos) { return same_element_text(a, b, pos); });
  return std::all_of(std::begin(kRoutePositions), std::end(kRoutePositions),
                     [&](std::size_t pos) { return same_element_text(a, b, pos); });
}

}  // namespace

CompareGroups compare_maps(CompareType type, const JsonMap& current, const JsonMap& other) {
  CompareGroups g;
  std::vector<std::string> common;
  for (const auto& [name, value] : current) {
    if (other.contains(name))
      common.push_back(name);
    else
      g.right_blank.push_back(name);
  }
  for (const auto& [name, value] : other)
    if (!current.contains(name)) g.left_blank.push_back(name);
  for (const auto& name : common) {
    const bool equal = same_compared_values(type, *current.find(name), *other.find(name));
    (equal ? g.same : g.diff).push_back(name);
  }
  return g;
}

std::vector<CompareRow> compare_rows(CompareType type, const CompareGroups& groups, const JsonMap& current,
                                     const JsonMap& other, bool with_equal) {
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

std::string centre_in_stars(std::string_view name, std::size_t width) {
  const std::size_t len = utf8_length(name);
  if (len >= width) return std::string(name);
  const std::size_t before = (width - len) / 2;
  return std::string(before, '*') + std::string(name) + std::string(width - len - before, '*');
}

std::string file_name_part(std::string_view path_text) {
  return shown_path(platform::path_from_utf8(path_text).filename());
}

std::string compare_result_text(CompareType type, const CompareGroups& groups, const JsonMap& current,
                                const JsonMap& other, std::string_view left_file_name,
                                std::string_view right_file_name) {
  std::string out = centre_in_stars(left_file_name) + kGap + centre_in_stars(right_file_name) + "\n";
  for (const auto& row : compare_rows(type, groups, current, other, true)) {
    out += pad_right(row.left, kField);
    out += compare_mark(row.kind);
    out += kGap;
    out += row.right;
    out += '\n';
  }
  return out;
}

void write_compare_result(const fs::path& path, const std::string& text) {
  write_file_atomic(path, text, LineEnd::Platform);
}

}  // namespace ppr

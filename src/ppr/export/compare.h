// Comparison of two projects' route maps (IOMux check) or power maps (power check): the four groups of
// names, the line texts and the result file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ppr/model/json_types.h"

namespace ppr {

namespace fs = std::filesystem;
class PPR;

enum CompareType { COMPARE_PIN = 0, COMPARE_POWER = 1 };

// LEFT_BLANK: only the other project (right side) has the name; RIGHT_BLANK: only the current one has it.
enum CompareResult { COMPARE_EQUAL = 0, COMPARE_DIFF = 1, COMPARE_LEFT_BLANK = 2, COMPARE_RIGHT_BLANK = 3 };

// "====", "!===", "<<<<", ">>>>".
const char* compare_mark(CompareResult kind);

// The map a check compares: the route map for COMPARE_PIN, the power map for COMPARE_POWER.
const JsonMap& compared_map(const PPR& project, CompareType type);

// The values a check shows and compares, in line order: dir (row position 4), pull (0), strength (1) of a
// route row; supply (1), voltage (2) of a power entry. A string element is taken as it is, any other
// element as its JSON text, a missing one (short row, not an array) as empty text.
std::vector<std::string> compared_values(CompareType type, const Json& value);

// What a comparison reads of a map: the compared values of each entry, by name, in map order.
using ComparedMap = OrderedTable<std::vector<std::string>>;
ComparedMap compared_values(CompareType type, const JsonMap& map);
// The same for the project's map that a check of `type` compares. Routes still in the project file's
// document are read there, without converting them into JSON values.
ComparedMap compared_values(const PPR& project, CompareType type);

// "name={}    dir={}    pull={}    ds={}" or "name={}    supply={}    voltage={}"; missing values are
// empty.
std::string compare_line(CompareType type, const std::string& name, const std::vector<std::string>& values);
std::string compare_line(CompareType type, const std::string& name, const Json& value);

// The names of a comparison, by group. Only-current names follow the current map's order, only-other
// names the other map's order, different and equal names the current map's order.
struct CompareGroups {
  std::vector<std::string> right_blank;  // only in the current project
  std::vector<std::string> left_blank;   // only in the other project
  std::vector<std::string> diff;         // in both, some compared value differs
  std::vector<std::string> same;         // in both, every compared value equal
};

CompareGroups compare_maps(const ComparedMap& current, const ComparedMap& other);
CompareGroups compare_maps(CompareType type, const JsonMap& current, const JsonMap& other);

// One facing pair of list rows; an empty text is a blank row.
struct CompareRow {
  CompareResult kind;
  std::string left;
  std::string right;
};

// The list rows of the groups in the order only-current, only-other, different, then equal when
// `with_equal`. Lines are made from the maps as they are now; a name a map no longer holds shows
// empty values.
std::vector<CompareRow> compare_rows(CompareType type, const CompareGroups& groups, const ComparedMap& current,
                                     const ComparedMap& other, bool with_equal);
std::vector<CompareRow> compare_rows(CompareType type, const CompareGroups& groups, const JsonMap& current,
                                     const JsonMap& other, bool with_equal);

// `name` centred in `width` "*": (width - length) / 2 stars before, the rest after; a name at least
// `width` long is returned whole. Lengths count code points.
std::string centre_in_stars(std::string_view name, std::size_t width = 64);

// The file-name part of a path text ("" for an empty path).
std::string file_name_part(std::string_view path_text);

// The result file text: the header line (both file names centred in 64 "*", four blanks between), then
// one line per name of every group (all four, whatever the list shows). Current lines are padded with
// blanks to 64 code points (longer ones are written whole), then the mark, four blanks and the other
// line. Every line ends with '\n', the last one included.
std::string compare_result_text(CompareType type, const CompareGroups& groups, const ComparedMap& current,
                                const ComparedMap& other, std::string_view left_file_name,
                                std::string_view right_file_name);
std::string compare_result_text(CompareType type, const CompareGroups& groups, const JsonMap& current,
                                const JsonMap& other, std::string_view left_file_name,
                                std::string_view right_file_name);

// Writes compare_result_text (UTF-8) with the platform's line end, atomically. Throws FileError.
void write_compare_result(const fs::path& path, const std::string& text);

}  // namespace ppr

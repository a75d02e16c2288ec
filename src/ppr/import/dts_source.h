// A forgiving reader of device-tree source text: the properties of every node with their values and
// line numbers, the comments, and what it could not read. It is what the importer walks; it checks no
// binding and resolves no reference.
//
// Comments (/* */ and //) and preprocessor lines (#include, #define, #if ... at the start of a line) are
// skipped, as is /include/; a line that starts with "#" followed by a property name ("#address-cells")
// is a property. Whatever cannot be read is reported with its line and skipped up to the end of its
// statement, and reading goes on. Nesting is walked without recursion, so no input can exhaust the stack.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ppr {

// One cell of a <...> list: a number, a macro name, a reference (&label, &{/path}) or a parenthesised
// expression, as written (in the cleaned text of its DtsSource, which it must not outlive).
struct DtsCell {
  std::string_view text;
  int line = 0;
};

// The cells of one <...> list, in text order: a run of the cells its DtsSource holds.
class DtsCells {
 public:
  DtsCells() = default;
  DtsCells(const DtsCell* first, std::size_t count) : first_(first), count_(count) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const DtsCell& operator[](std::size_t i) const { return first_[i]; }
  const DtsCell& at(std::size_t i) const {
    if (i >= count_) throw std::out_of_range("DtsCells::at");
    return first_[i];
  }
  const DtsCell* begin() const { return first_; }
  const DtsCell* end() const { return first_ + count_; }

 private:
  const DtsCell* first_ = nullptr;
  std::size_t count_ = 0;
};

// One element of a property value.
struct DtsValue {
  enum Kind { Cells, String, Bytes, Reference, Other };
  Kind kind = Other;
  DtsCells cells;    // Cells: the cells between < and >
  std::string text;  // String: the text between the quotes; Reference: "&label"; Other: as written
  int line = 0;
  std::size_t begin = 0, end = 0;  // offsets in the text: the "<" and one past the ">" (all kinds)
};

// A node as its opening line names it: "&label {", "label: name@unit {", "&{/path} {".
struct DtsNode {
  std::string name;                 // "name@unit"; empty for a reference
  std::string reference;            // "label" of "&label", "{/path}" of "&{/path}"; empty for a name
  std::vector<std::string> labels;  // labels defined on the node
  int line = 0;
};

struct DtsProperty {
  std::string name;
  int line = 0;
  DtsNode node;           // the node the property belongs to; all empty at the top level
  std::size_t depth = 0;  // how many nodes enclose it
  std::vector<DtsValue> values;
  bool has_value = false;  // "name = ...;" rather than "name;"
};

// A directive that changes the tree (/delete-node/, /delete-property/, /memreserve/ ...) or text that is
// not device-tree source; what says which, in a few words, in English and in Chinese.
struct DtsIgnored {
  int line = 0;
  std::string what;
  std::string what_cn;
};

struct DtsComment {
  std::size_t begin = 0, end = 0;  // offsets: the opening "/*" or "//" and one past the comment
  int line = 0;
  std::string text;  // without the comment marks, trimmed
};

struct DtsSource {
  std::vector<DtsProperty> properties;  // in text order
  std::vector<DtsIgnored> ignored;      // in text order
  std::vector<DtsComment> comments;     // in text order
  // The text with comments and preprocessor lines blanked, same offsets. The cells are views into it:
  // it stays where it is when the source is moved or copied.
  std::shared_ptr<const std::string> cleaned = std::make_shared<const std::string>();
  // Every cell of the values, in text order; each value's cells are a run of them. Shared, as the text.
  std::shared_ptr<const std::vector<DtsCell>> cells = std::make_shared<const std::vector<DtsCell>>();
};

DtsSource read_dts_source(std::string_view text);

// A letter, a digit or "_" (ASCII, as the source's names are): the characters of a label, as the reader
// takes them after "&".
bool dts_ident_char(char c);

}  // namespace ppr

// The JSON reader behind parse_json and the data library: simdjson parses and validates a whole text at
// once, and the value the rest of the program keeps (member order as read) is built from its document in
// one pass. Only the few files that read documents themselves include this header.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "ppr/model/json_types.h"
#include "ppr/store/json_document.h"
#include "ppr/store/json_top_level.h"
#include "ppr/store/text_buffer.h"

namespace ppr {

// A parser for the program's files: nesting deeper than kMaxJsonDepth is refused while parsing. One
// parser may read many texts in turn; each parse replaces the document of the last one.
simdjson::dom::parser make_json_parser();

// Parses `text` into `parser`'s document. Throws JsonSyntaxError for text that is not JSON and
// JsonDepthError for nesting deeper than kMaxJsonDepth. The element lives as long as the parser's
// document, until the next parse.
simdjson::dom::element parse_document(simdjson::dom::parser& parser, std::string_view text);
// A string with room after its text (as read_file leaves it) is parsed where it lies, without a copy.
simdjson::dom::element parse_document(simdjson::dom::parser& parser, const std::string& text);
// The same for the bytes of a file read into a buffer, which read_file leaves with room after them too.
simdjson::dom::element parse_document(simdjson::dom::parser& parser, const TextBuffer& text);
// The same into a document of the caller's, which outlives the parser's next parse.
simdjson::dom::element parse_document(simdjson::dom::parser& parser, simdjson::dom::document& doc,
                                      const std::string& text);
simdjson::dom::element parse_document(simdjson::dom::parser& parser, simdjson::dom::document& doc,
                                      const TextBuffer& text);

// Readers that build tables from a document see what the program's JSON value would hold: a key that comes
// twice in one object counts once, at its first position, with its last value.
using JsonMembers = std::vector<std::pair<std::string_view, simdjson::dom::element>>;
JsonMembers object_members(simdjson::dom::object object);
// The same into `rows`, whose room is kept: for a reader that walks many small objects in turn.
void object_members(simdjson::dom::object object, JsonMembers& rows);
// The value under `key` (the last one when the key repeats); absent when `value` is no object or lacks it.
std::optional<simdjson::dom::element> find_member(simdjson::dom::element value, std::string_view key);
// Two members found as find_member finds each, in one walk over the object.
std::pair<std::optional<simdjson::dom::element>, std::optional<simdjson::dom::element>> find_members(
    simdjson::dom::element value, std::string_view first, std::string_view second);

// The top level of a parsed document, by the repeated-key rule above.
JsonTopLevel top_level_of(simdjson::dom::element root);

// Reads the top level of JSON files without building their documents, for readers that look at many
// files for a few top-level texts (the data library's scan). simdjson's On-Demand parser walks the whole
// text and every value in it is checked as the document parser checks it (structure, strings, numbers,
// literals, nesting, nothing after the root), so a file passes exactly when parse_document takes it: a
// text the walk refuses is handed to the document parser, whose verdict and message stand. One probe
// reads many files in turn into the same buffer and parser memory.
class JsonProbe {
 public:
  JsonProbe() = default;
  JsonProbe(const JsonProbe&) = delete;
  JsonProbe& operator=(const JsonProbe&) = delete;

  // Room for texts of up to `size` bytes, so that reading files of growing sizes does not move to fresh
  // memory for each larger one: the text's room is made at once (throws std::bad_alloc), the walk's at
  // the first walk.
  void reserve(std::size_t size);
  // Reads `path` (refused above `max_size` bytes) and walks it. Throws FileError, JsonSyntaxError or
  // JsonDepthError, with the messages of read_file and parse_document. The answer lives until the next read.
  const JsonTopLevel& read(const std::filesystem::path& path, std::uintmax_t max_size);
  // Reads `path` like read() but takes only the root object's keys and its text members, passing over
  // every other value unread: a text is not checked beyond its top level. Absent when the text is no
  // object or its top level cannot be read; the document parser is then the judge. For a lookup whose
  // match is parsed into a document anyway (which checks it whole), at a fraction of a full walk.
  // Throws FileError.
  const JsonTopLevel* read_keys(const std::filesystem::path& path, std::uintmax_t max_size);
  // The text last read, with room after it so that a document parser reads it where it lies.
  const TextBuffer& text() const { return text_; }
  // The buffer that reads fill, for a text read here to be parsed without a walk.
  TextBuffer& text_buffer() { return text_; }
  // Whether the walk alone took the last text read, with no document built (the way of every valid text
  // but one nested to within two levels of the depth limit).
  bool walked() const { return walked_; }

 private:
  // Walks text_ into top_; false when the On-Demand walk refuses the text.
  bool walk();
  // Takes the root object's keys and text members of text_ into top_, skipping the other values.
  bool walk_keys();
  // Gives the walk's parser room for the reserved size (or the text's, when larger), or failing that for
  // the text alone.
  void make_walk_room();

  simdjson::ondemand::parser parser_;
  std::optional<simdjson::dom::parser> dom_;  // made for the first text that the walk refuses
  TextBuffer text_;
  std::size_t walk_room_ = 0;  // the size reserve() was asked for
  JsonTopLevel top_;
  bool walked_ = false;
};

// The value as the program keeps it. Linear in the size of the value: members are appended in document
// order, and a key that comes twice in one object keeps its first position and takes the last value, as
// the writer's own parser does.
Json to_json(simdjson::dom::element element);

}  // namespace ppr

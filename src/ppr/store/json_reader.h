// The JSON reader behind parse_json and the data library: simdjson parses and validates a whole text at
// once, and the value the rest of the program keeps (member order as read) is built from its document in
// one pass. Only the few files that read documents themselves include this header.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "ppr/model/json_types.h"
#include "ppr/store/json_document.h"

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
// The same into a document of the caller's, which outlives the parser's next parse.
simdjson::dom::element parse_document(simdjson::dom::parser& parser, simdjson::dom::document& doc,
                                      const std::string& text);

// Readers that build tables from a document see what the program's JSON value would hold: a key that comes
// twice in one object counts once, at its first position, with its last value.
using JsonMembers = std::vector<std::pair<std::string_view, simdjson::dom::element>>;
JsonMembers object_members(simdjson::dom::object object);
// The value under `key` (the last one when the key repeats); absent when `value` is no object or lacks it.
std::optional<simdjson::dom::element> find_member(simdjson::dom::element value, std::string_view key);

// The value as the program keeps it. Linear in the size of the value: members are appended in document
// order, and a key that comes twice in one object keeps its first position and takes the last value, as
// the writer's own parser does.
Json to_json(simdjson::dom::element element);

}  // namespace ppr

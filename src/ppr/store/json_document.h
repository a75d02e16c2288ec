// A parsed JSON file kept for reading. The tables of a chip are built straight from the parsed document,
// which costs a fraction of building the program's own JSON value; that value is made only when a reader
// asks for it (the window's views, the package drawing), once, and then kept with the document.
#pragma once

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ppr/model/json_types.h"
#include "ppr/store/text_buffer.h"

namespace simdjson::dom {
class document;
class element;
class parser;
}  // namespace simdjson::dom

namespace ppr {

class JsonDocument {
 public:
  // Parses `text` with `parser`, which may then read other texts: the document is this object's own.
  // Throws JsonSyntaxError or JsonDepthError, as parse_document does.
  JsonDocument(simdjson::dom::parser& parser, const std::string& text);
  // The same from a file's bytes as read into a buffer.
  JsonDocument(simdjson::dom::parser& parser, const TextBuffer& text);
  // The same with a parser of its own.
  explicit JsonDocument(const std::string& text);
  // A document holding `value` (written out and read back); json() answers `value` itself.
  static std::shared_ptr<const JsonDocument> from_value(const Json& value);
  ~JsonDocument();
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  // The root of the document; valid as long as this object.
  simdjson::dom::element root() const;
  // The whole document as the program's JSON value (see to_json). Built on the first call, from any
  // thread; later calls answer the same value.
  const Json& json() const;
  // An object of only the named top-level members that the document has, converted on each call: for a
  // reader that needs a few small members of a large document.
  Json members(std::initializer_list<std::string_view> keys) const;

 private:
  struct FromValue {};
  JsonDocument(const Json& value, FromValue);

  std::unique_ptr<simdjson::dom::document> doc_;
  mutable std::once_flag converted_;
  mutable Json json_;
};

}  // namespace ppr

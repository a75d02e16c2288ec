#include "ppr/store/json_reader.h"

#include <cstdint>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "ppr/store/file_util.h"

namespace ppr {

namespace {

// Objects up to this size look for a repeated key by scanning what they hold; larger ones index their
// keys, so that an object of 80,000 routes is read in linear time.
constexpr std::size_t kScannedObjectSize = 16;

Json object_to_json(simdjson::dom::object object) {
  Json out(Json::value_t::object);
  auto& members = out.get_ref<Json::object_t&>();
  // ordered_map::emplace searches every earlier member; appending to its vector does not.
  auto& rows = static_cast<Json::object_t::Container&>(members);
  const JsonMembers read = object_members(object);
  rows.reserve(read.size());
  for (const auto& [key, value] : read) rows.emplace_back(std::string(key), to_json(value));
  return out;
}

}  // namespace

JsonMembers object_members(simdjson::dom::object object) {
  JsonMembers rows;
  const std::size_t size = object.size();
  rows.reserve(size);
  if (size <= kScannedObjectSize) {
    for (const simdjson::dom::key_value_pair member : object) {
      const std::string_view key = member.key;
      std::size_t at = rows.size();
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first == key) at = i;
      if (at < rows.size())
        rows[at].second = member.value;
      else
        rows.emplace_back(key, member.value);
    }
    return rows;
  }
  // Open addressing over row positions, at most half full: no allocation per key.
  std::size_t slots = 2;
  while (slots < 2 * size) slots *= 2;
  constexpr std::uint32_t kEmpty = UINT32_MAX;
  std::vector<std::uint32_t> table(slots, kEmpty);
  const std::size_t mask = slots - 1;
  for (const simdjson::dom::key_value_pair member : object) {
    const std::string_view key = member.key;
    std::size_t slot = std::hash<std::string_view>{}(key)&mask;
    while (table[slot] != kEmpty && rows[table[slot]].first != key) slot = (slot + 1) & mask;
    if (table[slot] != kEmpty) {
      rows[table[slot]].second = member.value;
      continue;
    }
    table[slot] = static_cast<std::uint32_t>(rows.size());
    rows.emplace_back(key, member.value);
  }
  return rows;
}

std::optional<simdjson::dom::element> find_member(simdjson::dom::element value, std::string_view key) {
  simdjson::dom::object object;
  if (value.get(object)) return std::nullopt;
  std::optional<simdjson::dom::element> found;
  for (const simdjson::dom::key_value_pair member : object)
    if (member.key == key) found = member.value;
  return found;
}

simdjson::dom::parser make_json_parser() {
  simdjson::dom::parser parser;
  // The depth is fixed when the parser's buffers are made; later parses grow the capacity and keep it.
  if (const simdjson::error_code e = parser.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, kMaxJsonDepth))
    throw std::bad_alloc();
  return parser;
}

namespace {

simdjson::dom::element checked_root(simdjson::simdjson_result<simdjson::dom::element> parsed) {
  simdjson::dom::element root;
  const simdjson::error_code e = std::move(parsed).get(root);
  if (e == simdjson::DEPTH_ERROR)
    throw JsonDepthError(fmt::format("arrays and objects nested deeper than {} levels", kMaxJsonDepth));
  if (e == simdjson::MEMALLOC) throw std::bad_alloc();
  if (e) throw JsonSyntaxError(fmt::format("parse error: {}", simdjson::error_message(e)));
  return root;
}

}  // namespace

simdjson::dom::element parse_document(simdjson::dom::parser& parser, std::string_view text) {
  return checked_root(parser.parse(text.data(), text.size(), true));
}

simdjson::dom::element parse_document(simdjson::dom::parser& parser, const std::string& text) {
  return checked_root(parser.parse(text));
}

simdjson::dom::element parse_document(simdjson::dom::parser& parser, simdjson::dom::document& doc,
                                      const std::string& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return checked_root(
      parser.parse_into_document(doc, bytes, text.size(), text.capacity() - text.size() < simdjson::SIMDJSON_PADDING));
}

Json to_json(simdjson::dom::element element) {
  using simdjson::dom::element_type;
  switch (element.type()) {
    case element_type::OBJECT:
      return object_to_json(element.get_object().value_unsafe());
    case element_type::ARRAY: {
      const simdjson::dom::array array = element.get_array().value_unsafe();
      Json out(Json::value_t::array);
      auto& items = out.get_ref<Json::array_t&>();
      items.reserve(array.size());
      for (const simdjson::dom::element item : array) items.push_back(to_json(item));
      return out;
    }
    case element_type::STRING:
      return Json(std::string(element.get_string().value_unsafe()));
    case element_type::INT64: {
      // Non-negative whole numbers are unsigned in the writer's own parser; the kind shows in comparisons
      // of values read with it.
      const std::int64_t v = element.get_int64().value_unsafe();
      return v >= 0 ? Json(static_cast<std::uint64_t>(v)) : Json(v);
    }
    case element_type::UINT64:
      return Json(element.get_uint64().value_unsafe());
    case element_type::DOUBLE:
      return Json(element.get_double().value_unsafe());
    case element_type::BOOL:
      return Json(element.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
      break;
  }
  return Json(nullptr);
}

JsonDocument::JsonDocument(simdjson::dom::parser& parser, const std::string& text)
    : doc_(std::make_unique<simdjson::dom::document>()) {
  parse_document(parser, *doc_, text);
}

JsonDocument::JsonDocument(const std::string& text) : doc_(std::make_unique<simdjson::dom::document>()) {
  simdjson::dom::parser parser = make_json_parser();
  parse_document(parser, *doc_, text);
}

JsonDocument::JsonDocument(const Json& value, FromValue) : JsonDocument(value.dump()) {
  std::call_once(converted_, [&] { json_ = value; });
}

std::shared_ptr<const JsonDocument> JsonDocument::from_value(const Json& value) {
  return std::shared_ptr<const JsonDocument>(new JsonDocument(value, FromValue{}));
}

JsonDocument::~JsonDocument() = default;

simdjson::dom::element JsonDocument::root() const { return doc_->root(); }

const Json& JsonDocument::json() const {
  std::call_once(converted_, [this] { json_ = to_json(root()); });
  return json_;
}

Json JsonDocument::members(std::initializer_list<std::string_view> keys) const {
  Json out(Json::value_t::object);
  for (const std::string_view key : keys)
    if (const std::optional<simdjson::dom::element> value = find_member(root(), key))
      out[std::string(key)] = to_json(*value);
  return out;
}

Json parse_json(std::string_view text) {
  simdjson::dom::parser parser = make_json_parser();
  return to_json(parse_document(parser, text));
}

}  // namespace ppr

#include "ppr/store/json_reader.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "ppr/store/file_util.h"
#include "ppr/store/view_index.h"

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
  object_members(object, rows);
  return rows;
}

void object_members(simdjson::dom::object object, JsonMembers& rows) {
  rows.clear();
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
    return;
  }
  ViewIndex index(size);
  const auto key_at = [&rows](std::size_t at) { return rows[at].first; };
  for (const simdjson::dom::key_value_pair member : object) {
    const auto [at, added] = index.insert(member.key, rows.size(), key_at);
    if (added)
      rows.emplace_back(member.key, member.value);
    else
      rows[at].second = member.value;
  }
}

std::optional<simdjson::dom::element> find_member(simdjson::dom::element value, std::string_view key) {
  simdjson::dom::object object;
  if (value.get(object)) return std::nullopt;
  std::optional<simdjson::dom::element> found;
  for (const simdjson::dom::key_value_pair member : object)
    if (member.key == key) found = member.value;
  return found;
}

std::pair<std::optional<simdjson::dom::element>, std::optional<simdjson::dom::element>> find_members(
    simdjson::dom::element value, std::string_view first, std::string_view second) {
  std::pair<std::optional<simdjson::dom::element>, std::optional<simdjson::dom::element>> found;
  simdjson::dom::object object;
  if (value.get(object)) return found;
  for (const simdjson::dom::key_value_pair member : object) {
    if (member.key == first) found.first = member.value;
    if (member.key == second) found.second = member.value;
  }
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

namespace {

// A text with room after it (a string's or a buffer's capacity) is parsed where it lies; one without room
// for the parser's read-ahead is copied first.
template <class Text>
bool needs_copy(const Text& text) {
  return text.capacity() - text.size() < simdjson::SIMDJSON_PADDING;
}

template <class Text>
simdjson::dom::element parse_where_it_lies(simdjson::dom::parser& parser, const Text& text) {
  return checked_root(parser.parse(text.data(), text.size(), needs_copy(text)));
}

template <class Text>
simdjson::dom::element parse_where_it_lies(simdjson::dom::parser& parser, simdjson::dom::document& doc,
                                           const Text& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return checked_root(parser.parse_into_document(doc, bytes, text.size(), needs_copy(text)));
}

}  // namespace

simdjson::dom::element parse_document(simdjson::dom::parser& parser, const std::string& text) {
  return parse_where_it_lies(parser, text);
}

simdjson::dom::element parse_document(simdjson::dom::parser& parser, const TextBuffer& text) {
  return parse_where_it_lies(parser, text);
}

simdjson::dom::element parse_document(simdjson::dom::parser& parser, simdjson::dom::document& doc,
                                      const std::string& text) {
  return parse_where_it_lies(parser, doc, text);
}

simdjson::dom::element parse_document(simdjson::dom::parser& parser, simdjson::dom::document& doc,
                                      const TextBuffer& text) {
  return parse_where_it_lies(parser, doc, text);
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

namespace {

JsonKind kind_of(simdjson::dom::element_type type) {
  using simdjson::dom::element_type;
  switch (type) {
    case element_type::OBJECT:
      return JsonKind::Object;
    case element_type::ARRAY:
      return JsonKind::Array;
    case element_type::STRING:
      return JsonKind::String;
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
      return JsonKind::Number;
    case element_type::BOOL:
      return JsonKind::Boolean;
    case element_type::NULL_VALUE:
      break;
  }
  return JsonKind::Null;
}

namespace od = simdjson::ondemand;

// The kind the walk saw, named as the document parser's kind_of names it.
JsonKind kind_of(od::json_type type) {
  switch (type) {
    case od::json_type::object:
      return JsonKind::Object;
    case od::json_type::array:
      return JsonKind::Array;
    case od::json_type::string:
      return JsonKind::String;
    case od::json_type::number:
      return JsonKind::Number;
    case od::json_type::boolean:
      return JsonKind::Boolean;
    case od::json_type::null:
      break;
  }
  return JsonKind::Null;
}

// The walk stops a little short of the document parser's depth limit, so that it never takes a text that
// the limit refuses; a text it stops on goes to the document parser, which decides at the limit itself.
constexpr int kWalkDepth = kMaxJsonDepth - 2;

simdjson::error_code walk_value(od::value value, int depth);

simdjson::error_code walk_object(od::object object, int depth) {
  for (simdjson::simdjson_result<od::field> member : object) {
    od::field field;
    std::string_view key;
    if (const simdjson::error_code e = std::move(member).get(field)) return e;
    // The key is unescaped for its check alone.
    if (const simdjson::error_code e = field.unescaped_key().get(key)) return e;
    if (const simdjson::error_code e = walk_value(field.value(), depth)) return e;
  }
  return simdjson::SUCCESS;
}

simdjson::error_code walk_array(od::array array, int depth) {
  for (simdjson::simdjson_result<od::value> item : array) {
    od::value value;
    if (const simdjson::error_code e = std::move(item).get(value)) return e;
    if (const simdjson::error_code e = walk_value(value, depth)) return e;
  }
  return simdjson::SUCCESS;
}

// Every value is read as the document parser would read it: containers member by member, strings
// unescaped, numbers and literals parsed, so that no malformed part passes unread.
simdjson::error_code walk_value(od::value value, int depth) {
  od::json_type type;
  if (const simdjson::error_code e = value.type().get(type)) return e;
  switch (type) {
    case od::json_type::object: {
      if (depth >= kWalkDepth) return simdjson::DEPTH_ERROR;
      od::object object;
      if (const simdjson::error_code e = value.get_object().get(object)) return e;
      return walk_object(object, depth + 1);
    }
    case od::json_type::array: {
      if (depth >= kWalkDepth) return simdjson::DEPTH_ERROR;
      od::array array;
      if (const simdjson::error_code e = value.get_array().get(array)) return e;
      return walk_array(array, depth + 1);
    }
    case od::json_type::string: {
      std::string_view text;
      return value.get_string().get(text);
    }
    case od::json_type::number: {
      od::number number;
      return value.get_number().get(number);
    }
    case od::json_type::boolean: {
      bool b = false;
      return value.get_bool().get(b);
    }
    case od::json_type::null: {
      bool null = false;
      if (const simdjson::error_code e = value.is_null().get(null)) return e;
      return null ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
    }
  }
  return simdjson::TAPE_ERROR;
}

// The root object's members into `top`: each value is walked, and its kind (and a string's text) kept.
simdjson::error_code walk_root_object(od::object object, JsonTopLevel& top) {
  top.is_object = true;
  for (simdjson::simdjson_result<od::field> member : object) {
    od::field field;
    std::string_view key_view;
    if (const simdjson::error_code e = std::move(member).get(field)) return e;
    if (const simdjson::error_code e = field.unescaped_key().get(key_view)) return e;
    // The key lies in the parser's string buffer, which the value's own text may reuse.
    const std::string key(key_view);
    od::value value = field.value();
    od::json_type type;
    if (const simdjson::error_code e = value.type().get(type)) return e;
    if (type == od::json_type::string) {
      std::string_view text;
      if (const simdjson::error_code e = value.get_string().get(text)) return e;
      top.put(key, JsonKind::String, text);
      continue;
    }
    if (const simdjson::error_code e = walk_value(value, 1)) return e;
    top.put(key, kind_of(type), {});
  }
  return simdjson::SUCCESS;
}

}  // namespace

JsonTopLevel top_level_of(simdjson::dom::element root) {
  JsonTopLevel top;
  simdjson::dom::object object;
  if (root.get(object)) return top;
  top.is_object = true;
  for (const simdjson::dom::key_value_pair member : object) {
    std::string_view text;
    const bool is_text = !member.value.get(text);
    top.put(member.key, kind_of(member.value.type()), is_text ? text : std::string_view());
  }
  return top;
}

void JsonProbe::reserve(std::size_t size) {
  text_.reserve(size + 1 + simdjson::SIMDJSON_PADDING);
  walk_room_ = std::max(walk_room_, size);
}

void JsonProbe::make_walk_room() {
  // Made at the first walk: a lookup that finds its chip's file by name reads it without one.
  const std::size_t size = std::max(walk_room_, text_.size());
  if (size <= parser_.capacity() || !parser_.allocate(size, kMaxJsonDepth)) return;
  // No room for the largest text: each then takes what it needs. Should even this fail, the walk finds
  // no room and refuses the text.
  walk_room_ = 0;
  if (text_.size() > parser_.capacity()) {
    const simdjson::error_code refused = parser_.allocate(text_.size(), kMaxJsonDepth);
    (void)refused;
  }
}

bool JsonProbe::walk() {
  top_ = JsonTopLevel();
  make_walk_room();
  od::document doc;
  if (parser_.iterate(text_.data(), text_.size(), text_.capacity()).get(doc)) return false;
  od::json_type type;
  if (doc.type().get(type)) return false;
  simdjson::error_code e = simdjson::SUCCESS;
  switch (type) {
    case od::json_type::object: {
      od::object object;
      e = doc.get_object().get(object);
      if (!e) e = walk_root_object(object, top_);
      break;
    }
    case od::json_type::array: {
      od::array array;
      e = doc.get_array().get(array);
      if (!e) e = walk_array(array, 1);
      break;
    }
    case od::json_type::string:
    case od::json_type::number:
    case od::json_type::boolean:
    case od::json_type::null:
      // A value alone is never a description, and the walk's reading of a lone atom is laxer than the
      // document parser's ("false1" passes it): the document parser gives the verdict.
      return false;
  }
  // Nothing may follow the root value: the walk has then gone past the last token.
  return !e && doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

bool JsonProbe::walk_keys() {
  top_ = JsonTopLevel();
  make_walk_room();
  od::document doc;
  od::object object;
  if (parser_.iterate(text_.data(), text_.size(), text_.capacity()).get(doc) || doc.get_object().get(object))
    return false;
  top_.is_object = true;
  for (simdjson::simdjson_result<od::field> member : object) {
    od::field field;
    std::string_view key_view;
    if (std::move(member).get(field) || field.unescaped_key().get(key_view)) return false;
    const std::string key(key_view);
    od::value value = field.value();
    od::json_type type;
    if (value.type().get(type)) return false;
    if (type == od::json_type::string) {
      std::string_view text;
      if (value.get_string().get(text)) return false;
      top_.put(key, JsonKind::String, text);
      continue;
    }
    // Left unread, the value is passed over when the iteration moves on to the next member.
    top_.put(key, kind_of(type), {});
  }
  return true;
}

const JsonTopLevel* JsonProbe::read_keys(const std::filesystem::path& path, std::uintmax_t max_size) {
  walked_ = false;
  ppr::read_file(path, max_size, text_);
  return walk_keys() ? &top_ : nullptr;
}

const JsonTopLevel& JsonProbe::read(const std::filesystem::path& path, std::uintmax_t max_size) {
  top_ = JsonTopLevel();
  walked_ = false;
  ppr::read_file(path, max_size, text_);
  walked_ = walk();
  if (walked_) return top_;
  // The document parser's verdict and message on what the walk refused: most often it throws, and a text
  // that it takes after all is read from its document.
  if (!dom_) dom_.emplace(make_json_parser());
  top_ = top_level_of(parse_document(*dom_, text_));
  return top_;
}

JsonDocument::JsonDocument(simdjson::dom::parser& parser, const std::string& text)
    : doc_(std::make_unique<simdjson::dom::document>()) {
  parse_document(parser, *doc_, text);
}

JsonDocument::JsonDocument(simdjson::dom::parser& parser, const TextBuffer& text)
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

#include "ppr/store/json_reader.h"

#include <cstdint>
#include <string>
#include <unordered_map>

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
  rows.reserve(object.size());
  std::unordered_map<std::string_view, std::size_t> index;
  for (const simdjson::dom::key_value_pair member : object) {
    const std::string_view key = member.key;
    std::size_t at = rows.size();
    if (rows.size() < kScannedObjectSize) {
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first == key) at = i;
    } else {
      if (index.empty())
        for (std::size_t i = 0; i < rows.size(); ++i) index.emplace(rows[i].first, i);
      if (const auto it = index.find(key); it != index.end()) at = it->second;
    }
    if (at < rows.size()) {
      rows[at].second = to_json(member.value);
      continue;
    }
    rows.emplace_back(std::string(key), to_json(member.value));
    if (!index.empty()) index.emplace(rows.back().first, at);
  }
  return out;
}

}  // namespace

simdjson::dom::parser make_json_parser() {
  simdjson::dom::parser parser;
  // The depth is fixed when the parser's buffers are made; later parses grow the capacity and keep it.
  if (const simdjson::error_code e = parser.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, kMaxJsonDepth))
    throw std::bad_alloc();
  return parser;
}

simdjson::dom::element parse_document(simdjson::dom::parser& parser, std::string_view text) {
  simdjson::dom::element root;
  const simdjson::error_code e = parser.parse(text.data(), text.size(), true).get(root);
  if (e == simdjson::DEPTH_ERROR)
    throw JsonDepthError(fmt::format("arrays and objects nested deeper than {} levels", kMaxJsonDepth));
  if (e == simdjson::MEMALLOC) throw std::bad_alloc();
  if (e) throw JsonSyntaxError(fmt::format("parse error: {}", simdjson::error_message(e)));
  return root;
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

Json parse_json(std::string_view text) {
  simdjson::dom::parser parser = make_json_parser();
  return to_json(parse_document(parser, text));
}

}  // namespace ppr

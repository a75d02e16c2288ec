// The top level of a JSON text as the data library's name probe reads it: whether the root is an object,
// and each top-level member's key, kind and (for a string) text. The probe learns this without building
// the document, so a folder of large chip descriptions is listed at the cost of reading it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ppr {

enum class JsonKind { Object, Array, String, Number, Boolean, Null };

struct JsonTopLevelMember {
  std::string key;
  JsonKind kind = JsonKind::Null;
  std::string text;  // the value when it is a string, else empty
};

struct JsonTopLevel {
  bool is_object = false;
  // The repeated-key rule of every reader of the program: a key that comes twice counts once, at its first
  // position, with its last value.
  std::vector<JsonTopLevelMember> members;

  const JsonTopLevelMember* find(std::string_view key) const {
    for (const JsonTopLevelMember& m : members)
      if (m.key == key) return &m;
    return nullptr;
  }
  // The member's text; absent when the root is no object, lacks the member or its value is no string.
  std::optional<std::string_view> text(std::string_view key) const {
    const JsonTopLevelMember* m = find(key);
    if (!m || m->kind != JsonKind::String) return std::nullopt;
    return std::string_view(m->text);
  }
  // Sets a member as a later member of the same key would: its value replaces the earlier one in place.
  void put(std::string_view key, JsonKind kind, std::string_view text) {
    for (JsonTopLevelMember& m : members)
      if (m.key == key) {
        m.kind = kind;
        m.text.assign(text);
        return;
      }
    members.push_back({std::string(key), kind, std::string(text)});
  }
};

}  // namespace ppr

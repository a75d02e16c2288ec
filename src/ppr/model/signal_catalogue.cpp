#include "ppr/model/signal_catalogue.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "ppr/model/chip_error.h"
#include "ppr/store/json_reader.h"

namespace ppr {
namespace {

struct Member {
  std::string_view key;
  std::size_t hash;
  simdjson::dom::element value;
};

// Reads one map entry: exactly six strings. The IP and signal name the entry in the error text.
SignalRow read_entry(std::string_view ip, std::string_view signal, simdjson::dom::element entry) {
  simdjson::dom::array items;
  std::string_view text[6];
  std::size_t n = 0;
  bool ok = !entry.get(items);
  if (ok)
    for (const simdjson::dom::element item : items) {
      if (n == 6 || item.get(text[n])) {
        ok = false;
        break;
      }
      ++n;
    }
  if (!ok || n != 6)
    throw ChipDataError(fmt::format(
        "chip description: map entry of signal \"{}\" in IP \"{}\" is not an array of six strings", signal, ip));
  return SignalRow{ip, text[0], text[1], text[2], text[3], text[4], text[5]};
}

// A map's members as the description's JSON value holds them (a repeated key once, at its first place,
// with its last value), each with the hash that places it in the catalogue's index: a key is hashed once.
void map_members(simdjson::dom::object map, std::vector<Member>& out) {
  // A map the size of an IP's is searched by hash; a larger one gets an index of its own.
  constexpr std::size_t kScanned = 64;
  out.clear();
  const std::size_t size = map.size();
  out.reserve(size);
  if (size <= kScanned) {
    // One bit per hash value modulo 64 of the keys so far: a key whose bit is clear cannot be a repeat,
    // and the members are searched only for the rest.
    std::uint64_t seen = 0;
    for (const simdjson::dom::key_value_pair member : map) {
      const std::size_t hash = ViewIndex::hash_of(member.key);
      const std::uint64_t bit = std::uint64_t{1} << (hash & 63);
      if (seen & bit) {
        const auto same = std::find_if(out.begin(), out.end(),
                                       [&](const Member& m) { return m.hash == hash && m.key == member.key; });
        if (same != out.end()) {
          same->value = member.value;
          continue;
        }
      }
      seen |= bit;
      out.push_back({member.key, hash, member.value});
    }
    return;
  }
  ViewIndex index(size);
  const auto key_at = [&out](std::size_t at) { return out[at].key; };
  for (const simdjson::dom::key_value_pair member : map) {
    const std::size_t hash = ViewIndex::hash_of(member.key);
    const auto [at, added] = index.insert_hashed(member.key, hash, out.size(), key_at);
    if (added)
      out.push_back({member.key, hash, member.value});
    else
      out[at].value = member.value;
  }
}

}  // namespace

int SignalDS::parse_function_value(std::string_view off_width_val) {
  // Only the text after the last comma counts, or the whole text when there is no comma: "a,b,12"
  // gives the part "12" and the value 12, while "a,b," leaves an empty part and throws.
  const std::size_t comma = off_width_val.rfind(',');
  const std::string_view part = comma == std::string_view::npos ? off_width_val : off_width_val.substr(comma + 1);
  if (part.empty()) throw ChipDataError(fmt::format("function value missing in \"{}\"", off_width_val));
  long long v = 0;
  for (char c : part) {
    // Signs and blanks are refused too, so "a, 3" throws because of the space.
    if (c < '0' || c > '9')
      throw ChipDataError(fmt::format("function value \"{}\" in \"{}\" is not a decimal integer", part, off_width_val));
    v = v * 10 + (c - '0');
    // Checking after each digit keeps the wider accumulator from overflowing however long the text
    // is. With a 32-bit int, 2147483647 is accepted and 2147483648 throws.
    if (v > INT_MAX)
      throw ChipDataError(fmt::format("function value \"{}\" in \"{}\" is too large", part, off_width_val));
  }
  return static_cast<int>(v);
}

SignalDS::SignalDS(std::shared_ptr<const JsonDocument> chip) : chip_(std::move(chip)) {
  if (chip_) read(chip_->root());
}

SignalDS::SignalDS(const Json& chip) : SignalDS(JsonDocument::from_value(chip)) {}

void SignalDS::read(simdjson::dom::element chip) {
  if (!chip.is_object()) return;
  const auto start = std::chrono::steady_clock::now();

  const std::optional<simdjson::dom::element> ips = find_member(chip, "ip");
  if (!ips || !ips->is_object()) throw ChipDataError("chip description: missing \"ip\" object");
  const JsonMembers ip_list = object_members(*ips);
  // Room for every entry up front: the table then never moves its rows while it grows.
  std::size_t entries = 0;
  std::vector<std::optional<simdjson::dom::element>> maps;
  maps.reserve(ip_list.size());
  for (const auto& member : ip_list) {
    maps.push_back(find_member(member.second, "map"));
    if (maps.back() && maps.back()->is_object()) entries += maps.back()->get_object().value_unsafe().size();
  }
  rows_.reserve(entries);
  index_ = ViewIndex(entries);
  std::vector<Member> signals;
  for (std::size_t i = 0; i < ip_list.size(); ++i) {
    const auto& [ip, ip_obj] = ip_list[i];
    if (!ip_obj.is_object()) throw ChipDataError(fmt::format("chip description: IP \"{}\" is not an object", ip));
    const std::optional<simdjson::dom::element>& map = maps[i];
    if (!map || !map->is_object())
      throw ChipDataError(fmt::format("chip description: IP \"{}\" has no \"map\" object", ip));
    map_members(map->get_object().value_unsafe(), signals);
    for (const auto& [signal, hash, entry] : signals) {
      SignalRow row = read_entry(ip, signal, entry);
      // A signal without a mux field cannot be selected: it is not usable.
      if (row.field.empty()) continue;
      try {
        row.value = parse_function_value(row.off_width_val);
      } catch (const ChipDataError& e) {
        throw ChipDataError(fmt::format("chip description: signal \"{}\" in IP \"{}\": {}", signal, ip, e.what()));
      }
      // A later IP listing the same signal takes over the row but not its place.
      const auto [at, added] = index_.insert_hashed(signal, hash, rows_.size(), key_at());
      if (added)
        rows_.emplace_back(signal, row);
      else
        rows_[at].second = row;
    }
  }

  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  SPDLOG_DEBUG("SignalDS elapsed:{}", elapsed.count());
}

std::optional<std::string> SignalDS::get_property(std::string_view signal, std::string_view column) const {
  const SignalRow* row = find(signal);
  if (!row) return std::nullopt;
  if (column == "ip") return std::string(row->ip);
  if (column == "pin") return std::string(row->pin);
  if (column == "gpio") return std::string(row->gpio);
  if (column == "io") return std::string(row->io);
  if (column == "off_width_val") return std::string(row->off_width_val);
  if (column == "reg") return std::string(row->reg);
  if (column == "field") return std::string(row->field);
  return std::nullopt;
}

std::optional<RegFieldValue> SignalDS::get_fun_reg_field_value(std::string_view signal) const {
  const SignalRow* row = find(signal);
  if (!row) return std::nullopt;
  return RegFieldValue{std::string(row->reg), std::string(row->field), row->value};
}

std::vector<std::pair<std::string, int>> SignalDS::get_field_functions(std::string_view field) const {
  // Asked for rarely; an index by field would cost every opened project its memory.
  std::vector<std::pair<std::string, int>> out;
  for (const auto& [name, row] : rows_)
    if (row.field == field) out.emplace_back(name, row.value);
  return out;
}

}  // namespace ppr

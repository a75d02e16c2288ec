/*
 * Turns a chip description into a table of signals and answers lookups by signal name or by field.
 * The constructor walks each IP's map, has read_entry check and copy the entry, derives the
 * function value and stores the row under the signal's name. The field index is filled last and
 * holds row positions, so it stays correct only while the table is left unchanged, as the other
 * methods do.
 */
#include "ppr/model/signal_catalogue.h"

#include <chrono>
#include <climits>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "ppr/model/chip_error.h"

namespace ppr {
namespace {

// Reads one map entry: exactly six strings. `where` names the IP and signal for the error text.
SignalRow read_entry(const std::string& ip, const std::string& signal, const Json& entry) {
  if (!entry.is_array() || entry.size() != 6)
    throw ChipDataError(fmt::format(
        "chip description: map entry of signal \"{}\" in IP \"{}\" is not an array of six strings", signal, ip));
  for (const auto& e : entry)
    if (!e.is_string())
      throw ChipDataError(fmt::format(
          "chip description: map entry of signal \"{}\" in IP \"{}\" is not an array of six strings", signal, ip));
  // The entry order is pin, GPIO, io, off_width_val, register, field. The value member stays 0
  // here; the constructor fills it in afterwards.
  SignalRow row;
  row.ip = ip;
  row.pin = entry[0].get<std::string>();
  row.gpio = entry[1].get<std::string>();
  row.io = entry[2].get<std::string>();
  row.off_width_val = entry[3].get<std::string>();
  row.reg = entry[4].get<std::string>();
  row.field = entry[5].get<std::string>();
  return row;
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

SignalDS::SignalDS(const Json& chip) {
  if (!chip.is_object()) return;
  const auto start = std::chrono::steady_clock::now();

  const auto ips = chip.find("ip");
  // An object without "ip" is an error, unlike a description that is not an object at all, which
  // has already returned as an empty catalogue.
  if (ips == chip.end() || !ips->is_object()) throw ChipDataError("chip description: missing \"ip\" object");
  for (const auto& [ip, ip_obj] : ips->items()) {
    if (!ip_obj.is_object()) throw ChipDataError(fmt::format("chip description: IP \"{}\" is not an object", ip));
    const auto map = ip_obj.find("map");
    if (map == ip_obj.end() || !map->is_object())
      throw ChipDataError(fmt::format("chip description: IP \"{}\" has no \"map\" object", ip));
    for (const auto& [signal, entry] : map->items()) {
      // The entry's shape is checked before its field is looked at, so a malformed entry stops the
      // build. A signal dropped for its empty field never has its function value parsed.
      SignalRow row = read_entry(ip, signal, entry);
      // A signal without a mux field cannot be selected: it is not usable.
      if (row.field.empty()) continue;
      try {
        row.value = parse_function_value(row.off_width_val);
      } catch (const ChipDataError& e) {
        // The parser knows only the text it was given, so its message is wrapped here with the
        // signal and IP.
        throw ChipDataError(fmt::format("chip description: signal \"{}\" in IP \"{}\": {}", signal, ip, e.what()));
      }
      // A later IP listing the same signal takes over the row but not its place.
      rows_.put(signal, std::move(row));
    }
  }

  // Index by field for get_field_functions, built after the last overwrite so it reflects the final rows.
  for (std::size_t i = 0; i < rows_.size(); ++i) by_field_[rows_.at(i).second.field].push_back(i);

  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  SPDLOG_DEBUG("SignalDS elapsed:{}", elapsed.count());
}

// The parsed function value is not offered as a column: "value" gives nullopt, just as an unknown
// signal does.
std::optional<std::string> SignalDS::get_property(const std::string& signal, std::string_view column) const {
  const SignalRow* row = rows_.find(signal);
  if (!row) return std::nullopt;
  if (column == "ip") return row->ip;
  if (column == "pin") return row->pin;
  if (column == "gpio") return row->gpio;
  if (column == "io") return row->io;
  if (column == "off_width_val") return row->off_width_val;
  if (column == "reg") return row->reg;
  if (column == "field") return row->field;
  return std::nullopt;
}

std::optional<RegFieldValue> SignalDS::get_fun_reg_field_value(const std::string& signal) const {
  const SignalRow* row = rows_.find(signal);
  if (!row) return std::nullopt;
  return RegFieldValue{row->reg, row->field, row->value};
}

std::vector<std::pair<std::string, int>> SignalDS::get_field_functions(const std::string& field) const {
  std::vector<std::pair<std::string, int>> out;
  auto it = by_field_.find(field);
  if (it == by_field_.end()) return out;
  out.reserve(it->second.size());
  // The positions were appended in ascending order, so the functions come out in row order without
  // sorting.
  for (std::size_t pos : it->second) {
    const auto& [name, row] = rows_.at(pos);
    out.emplace_back(name, row.value);
  }
  return out;
}

}  // namespace ppr

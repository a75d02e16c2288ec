#include "ppr/model/pin_table.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <unordered_set>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "ppr/model/chip_error.h"
#include "ppr/model/text_util.h"
#include "ppr/store/json_reader.h"

namespace ppr {
namespace {

bool listed(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// First function whose lower-case form holds "gpio", unchanged; empty when none.
std::string first_gpio_function(const std::vector<std::string>& functions) {
  for (const auto& f : functions)
    if (icontains(f, "gpio")) return f;
  return {};
}

// Sort keys resolved once per iteration: 0 = pin name, 1..3 = the row's columns.
int sort_key_index(const std::string& key) {
  if (key == "pin") return 0;
  if (key == "functions") return 1;
  if (key == "to") return 2;
  if (key == "gpio") return 3;
  return -1;
}

// Returns a reference into the row, so sorting compares without copying text. The default branch
// serves key 3; rows() drops the -1 of unknown keys before calling this.
const std::string& key_text(const OrderedTable<PinRow>::Row& row, int key) {
  switch (key) {
    case 0:
      return row.first;
    case 1:
      return row.second.functions;
    case 2:
      return row.second.to;
    default:
      return row.second.gpio;
  }
}

// A member of the description's "pin" object: its "name" text when its kind carries signals (0 or 4), or
// nothing. Throws ChipDataError for a pin without an integer "type" or a "name" text.
std::optional<std::string_view> signal_names(std::string_view pin, simdjson::dom::element obj) {
  if (!obj.is_object()) throw ChipDataError(fmt::format("chip description: pin \"{}\" is not an object", pin));
  const auto [type, name] = find_members(obj, "type", "name");
  if (!type || !(type->is_int64() || type->is_uint64()))
    throw ChipDataError(fmt::format("chip description: pin \"{}\" has no integer \"type\"", pin));
  if (!name || !name->is_string())
    throw ChipDataError(fmt::format("chip description: pin \"{}\" has no \"name\" text", pin));
  // Only the kinds 0 and 4 carry signals; a number past the signed range is neither.
  const bool signal_kind =
      type->is_int64() && (type->get_int64().value_unsafe() == 0 || type->get_int64().value_unsafe() == 4);
  if (!signal_kind) return std::nullopt;
  return name->get_string().value_unsafe();
}

// The description's "pin" object; throws ChipDataError when there is none.
simdjson::dom::object pin_object(simdjson::dom::element chip) {
  const std::optional<simdjson::dom::element> pins = find_member(chip, "pin");
  if (!pins || !pins->is_object()) throw ChipDataError("chip description: missing \"pin\" object");
  return pins->get_object().value_unsafe();
}

std::vector<std::string_view> names_of(const JsonMap& routes) {
  std::vector<std::string_view> names;
  names.reserve(routes.size());
  for (const auto& [name, row] : routes) names.emplace_back(name);
  return names;
}

}  // namespace

PinPanelDS::PinPanelDS(const JsonDocument& chip, const JsonMap& routes, std::shared_ptr<const SignalDS> signals)
    : signals_(std::move(signals)) {
  read(chip.root(), names_of(routes));
}

PinPanelDS::PinPanelDS(const JsonDocument& chip, const std::vector<std::string_view>& routes,
                       std::shared_ptr<const SignalDS> signals)
    : signals_(std::move(signals)) {
  read(chip.root(), routes);
}

PinPanelDS::PinPanelDS(const Json& chip, const JsonMap& routes, std::shared_ptr<const SignalDS> signals)
    : signals_(std::move(signals)) {
  read(JsonDocument::from_value(chip)->root(), names_of(routes));
}

void PinPanelDS::read(simdjson::dom::element chip, const std::vector<std::string_view>& routes) {
  if (!chip.is_object()) return;
  const auto start = std::chrono::steady_clock::now();

  // Which functions are routed: with a catalogue (which every kept function is in) by catalogue
  // position, so that each function of each pin is looked up once; without one by name.
  std::vector<bool> routed_signal;
  std::unordered_set<std::string_view> routed_name;
  if (signals_) {
    routed_signal.assign(signals_->size(), false);
    for (const std::string_view route : routes)
      if (const std::optional<std::size_t> at = signals_->position(route)) routed_signal[*at] = true;
  } else {
    routed_name.insert(routes.begin(), routes.end());
  }

  // Every part of every signal pin's names, as views into the description. The description is read
  // whole first (a malformed pin is refused before anything else), then every part is looked up in the
  // catalogue in one run, then the rows are made: a lookup between the reading and the writing of rows
  // finds the catalogue's index gone from the processor's caches.
  struct Function {
    std::string_view name;
    std::size_t at = 0;  // catalogue position, kNone when it has none
  };
  constexpr std::size_t kNone = SIZE_MAX;
  struct Pin {
    std::string_view name, names;
    std::size_t first, end;  // its functions
  };
  std::vector<Function> functions;
  std::vector<Pin> pins;
  const JsonMembers pin_list = object_members(pin_object(chip));
  pins.reserve(pin_list.size());
  for (const auto& [pin, obj] : pin_list) {
    const std::optional<std::string_view> listed_names = signal_names(pin, obj);
    if (!listed_names) continue;
    const std::string_view names = *listed_names;
    const std::size_t first = functions.size();
    for (std::size_t from = 0; from <= names.size();) {
      const std::size_t to = std::min(names.find('/', from), names.size());
      // An empty part cannot name a signal.
      if (to > from) functions.push_back({names.substr(from, to - from)});
      from = to + 1;
    }
    if (functions.size() > first) pins.push_back({pin, names, first, functions.size()});
  }
  if (signals_)
    for (Function& f : functions) f.at = signals_->position(f.name).value_or(kNone);

  rows_.reserve(pins.size());
  for (const Pin& pin : pins) {
    // Without a catalogue every function counts as usable.
    const auto usable = [&](const Function& f) { return !signals_ || f.at != kNone; };
    const auto routed = [&](const Function& f) {
      return signals_ ? routed_signal[f.at] : routed_name.count(f.name) != 0;
    };
    const auto begin = functions.begin() + static_cast<std::ptrdiff_t>(pin.first);
    const auto end = functions.begin() + static_cast<std::ptrdiff_t>(pin.end);
    if (std::none_of(begin, end, usable)) continue;

    PinRow row;
    // Nearly every pin's names are all usable functions, with no empty part: its functions are its names.
    const bool whole =
        std::all_of(begin, end, usable) &&
        pin.names.size() == static_cast<std::size_t>(end - begin) - 1 +
                                std::accumulate(begin, end, std::size_t{0},
                                                [](std::size_t n, const Function& f) { return n + f.name.size(); });
    if (whole)
      row.functions.assign(pin.names);
    else
      row.functions.reserve(pin.names.size());  // at most the whole name
    for (auto f = begin; f != end; ++f) {
      if (!usable(*f)) continue;
      if (!whole) {
        if (!row.functions.empty()) row.functions += '/';
        row.functions += f->name;
      }
      if (routed(*f)) {
        if (!row.to.empty()) row.to += '/';
        row.to += f->name;
      }
      if (row.gpio.empty() && icontains(f->name, "gpio")) {
        for (const char c : f->name)
          if (c != '_') row.gpio += c;
      }
    }
    rows_.put(std::string(pin.name), std::move(row));
  }

  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  SPDLOG_DEBUG("PinDS elapsed:{}", elapsed.count());
}

void check_pin_list(const JsonDocument& chip) {
  const simdjson::dom::element root = chip.root();
  if (!root.is_object()) return;
  const simdjson::dom::object pins = pin_object(root);
  // When every member as it stands is a pin the table can read, so is the last value of every key, and
  // nothing needs to be told apart.
  try {
    for (const simdjson::dom::key_value_pair member : pins) signal_names(member.key, member.value);
    return;
  } catch (const ChipDataError&) {
  }
  // Every member, as the table reads them: a key that comes twice is read for its last value only, and
  // the table's order of errors is the document's order of first keys.
  for (const auto& [pin, obj] : object_members(pins)) signal_names(pin, obj);
}

std::vector<PinPanelDS::Item> PinPanelDS::rows() const {
  const Filter filter = current_filter();
  const auto& all = rows_.rows();

  // Filter and sort positions, then copy only the rows that are delivered.
  std::vector<std::size_t> picked;
  picked.reserve(all.size());
  for (std::size_t i = 0; i < all.size(); ++i)
    if (passes(filter, all[i].first, all[i].second)) picked.push_back(i);

  std::vector<int> keys;
  for (const auto& k : sort_keys_) {
    const int idx = sort_key_index(k);
    if (idx >= 0) keys.push_back(idx);
  }
  if (!keys.empty() && picked.size() > 1) {
    std::stable_sort(picked.begin(), picked.end(), [&](std::size_t a, std::size_t b) {
      // The first key with a difference decides; rows equal under every key keep table order
      // because the sort is stable.
      for (int k : keys) {
        const int c = key_text(all[a], k).compare(key_text(all[b], k));
        if (c != 0) return c < 0;
      }
      return false;
    });
  }

  std::vector<Item> out;
  out.reserve(picked.size());
  for (std::size_t i : picked) out.emplace_back(all[i]);
  return out;
}

PinPanelDS::Filter PinPanelDS::current_filter() const {
  // Only these two names have an effect; any other criterion is stored but filters nothing, and
  // filtering() ignores it too.
  return {listed(filters_, "routed"), listed(filters_, "collision")};
}

bool PinPanelDS::passes(const Filter& filter, const std::string& pin, const PinRow& row) const {
  if (filter.routed && row.to.empty()) return false;
  // A slash in the text stands for two or more routed functions: "UART_TX/SPI_CLK" passes,
  // "UART_TX" does not.
  if (filter.collision && row.to.find('/') == std::string::npos) return false;
  // The row's GPIO name has no underscores, so "gpio1" finds a row built from "GPIO_1", while
  // "gpio_1" can match only through the pin name.
  return filter_text_.empty() || icontains(row.gpio, filter_text_) || icontains(pin, filter_text_);
}

bool PinPanelDS::filtering() const {
  const Filter filter = current_filter();
  return filter.routed || filter.collision || !filter_text_.empty();
}

bool PinPanelDS::shows(const std::string& pin) const {
  const PinRow* row = rows_.find(pin);
  return row && passes(current_filter(), pin, *row);
}

void PinPanelDS::add_filter(const std::string& criterion) {
  if (!listed(filters_, criterion)) filters_.push_back(criterion);
}

void PinPanelDS::del_filter(const std::string& criterion) {
  filters_.erase(std::remove(filters_.begin(), filters_.end(), criterion), filters_.end());
}

void PinPanelDS::clear_filter() { filters_.clear(); }

void PinPanelDS::set_filter_text(const std::string& text) { filter_text_ = text; }

void PinPanelDS::add_sort(const std::string& key) {
  if (!listed(sort_keys_, key)) sort_keys_.push_back(key);
}

void PinPanelDS::del_sort(const std::string& key) {
  sort_keys_.erase(std::remove(sort_keys_.begin(), sort_keys_.end(), key), sort_keys_.end());
}

// Appends at the end, so after edits the routes stand in the order they were added, not in
// function list order. Returns false, with the row unchanged, for an unlisted pin or a function
// already routed there.
bool PinPanelDS::add_route(const std::string& pin, const std::string& function) {
  PinRow* row = rows_.find(pin);
  if (!row) return false;
  if (listed(split(row->to, '/'), function)) return false;
  if (!row->to.empty()) row->to += '/';
  row->to += function;
  return true;
}

bool PinPanelDS::del_route(const std::string& pin, const std::string& function) {
  PinRow* row = rows_.find(pin);
  if (!row) return false;
  // Compares whole parts rather than searching the text, so deleting "SPI1" from "SPI10/SPI1"
  // leaves "SPI10".
  auto parts = split(row->to, '/');
  auto it = std::find(parts.begin(), parts.end(), function);
  if (it == parts.end()) return false;
  parts.erase(it);
  row->to = join(parts, "/");
  return true;
}

std::vector<std::string> PinPanelDS::get_route(const std::string& pin) const {
  const PinRow* row = rows_.find(pin);
  if (!row) return {};
  return split(row->to, '/');
}

std::optional<std::string> PinPanelDS::get_fun_ip(const std::string& function) const {
  if (!signals_) return std::nullopt;
  const SignalRow* row = signals_->find(function);
  if (!row) return std::nullopt;
  return std::string(row->ip);
}

std::optional<RegFieldValue> PinPanelDS::get_fun_reg_field_value(const std::string& function) const {
  if (!signals_) return std::nullopt;
  return signals_->get_fun_reg_field_value(function);
}

// Replaces the whole route text as given. An absent argument or an unlisted pin changes nothing,
// whereas an empty text clears the routes.
void PinPanelDS::set_property(const std::optional<std::string>& pin, const std::optional<std::string>& to) {
  if (!pin || !to) return;
  if (PinRow* row = rows_.find(*pin)) row->to = *to;
}

std::optional<std::string> PinPanelDS::get_property(const std::string& pin, std::string_view column) const {
  const PinRow* row = rows_.find(pin);
  if (!row) return std::nullopt;
  if (column == "functions") return row->functions;
  if (column == "to") return row->to;
  if (column == "gpio") return row->gpio;
  return std::nullopt;
}

void PinPanelDS::clear_route() {
  for (auto& [pin, row] : rows_) row.to.clear();
}

// Takes the name from the function list, not from the gpio column, so underscores stay: "GPIO_1"
// here, "GPIO1" in the row.
std::optional<std::string> PinPanelDS::get_pin_gpio(const std::string& pin) const {
  const PinRow* row = rows_.find(pin);
  if (!row) return std::nullopt;
  std::string gpio = first_gpio_function(split(row->functions, '/'));
  if (gpio.empty()) return std::nullopt;
  return gpio;
}

std::optional<std::string> PinPanelDS::get_fun_with_val(const std::string& function) const {
  if (!signals_) return std::nullopt;
  const SignalRow* row = signals_->find(function);
  if (!row) return std::nullopt;
  return fmt::format("{}({})", function, row->value);
}

std::optional<std::vector<std::string>> PinPanelDS::get_pin_functions_with_val(const std::string& pin) const {
  const PinRow* row = rows_.find(pin);
  if (!row) return std::nullopt;
  std::vector<std::string> out = split(row->functions, '/');
  for (auto& f : out)
    if (auto with_val = get_fun_with_val(f)) f = std::move(*with_val);
  return out;
}

std::string PinPanelDS::cut_fun_with_val(const std::string& text) {
  // Whole text = one or more characters, "(", one or more decimal digits, ")".
  if (text.size() < 4 || text.back() != ')') return text;
  // For "UART_TX(3)", 10 characters long, the last opening parenthesis is at 7, so the one
  // character from 8 is tested and "UART_TX" is returned.
  const std::size_t open = text.rfind('(');
  if (open == std::string::npos || open == 0) return text;
  if (!is_decimal(std::string_view(text).substr(open + 1, text.size() - open - 2))) return text;
  return text.substr(0, open);
}

// Gives the index in table order, which the filtered and sorted result of rows() need not follow;
// -1 for an unlisted pin.
int PinPanelDS::get_pin_index(const std::string& pin) const {
  const auto pos = rows_.position(pin);
  return pos ? static_cast<int>(*pos) : -1;
}

}  // namespace ppr

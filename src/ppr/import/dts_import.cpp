#include "ppr/import/dts_import.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <climits>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "ppr/import/dts_source.h"
#include "ppr/model/open_project.h"
#include "ppr/model/route_table.h"
#include "ppr/model/text_util.h"
#include "ppr/store/json_reader.h"

namespace ppr {

namespace {

constexpr const char* kPinsProperty = "corvane,pins";
constexpr const char* kConfigPrefix = "&pcfg_";
constexpr const char* kIoDomainsLabel = "pmu_io_domains";
constexpr std::string_view kSupplySuffix = "-supply";
constexpr int kSupplyGridColumn = 3;  // name, pins, support, supply, voltage
constexpr std::size_t kTupleCells = 4;

// The property texts the program itself writes, for a chip whose tables offer no fitting label.
constexpr const char* kPullUp = "pull-up";
constexpr const char* kPullDown = "pull-down";
constexpr const char* kPullNone = "none";
constexpr const char* kSchmitt = "schmitt";
constexpr const char* kLevelLow = "Low";
constexpr const char* kLevelHigh = "High";
constexpr char kMaxDriveLevel = '6';

// A decimal or hexadecimal cell; absent for anything else (a macro, an expression, a reference).
std::optional<std::int64_t> cell_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // A cell is 32 bits; 64 bits hold any such value and the digit that overflows it, on every platform.
  std::int64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    v = v * base + d;
    if (v > std::int64_t{0xffffffff}) return std::nullopt;
  }
  return v;
}

// Port letter and pin digit of a pin cell: "CV_PC5", or a number 0..31.
std::optional<std::pair<char, char>> cell_pin(std::string_view s) {
  if (s.size() == 6 && s.substr(0, 4) == "CV_P" && s[4] >= 'A' && s[4] <= 'Z' && s[5] >= '0' && s[5] <= '7')
    return std::make_pair(s[4], s[5]);
  if (const auto n = cell_number(s); n && *n < 32)
    return std::make_pair(static_cast<char>('A' + *n / 8), static_cast<char>('0' + *n % 8));
  return std::nullopt;
}

// The labels of one of the description's per-GPIO property tables, in table order (a key that comes
// twice keeps its first place and its last value, as everywhere the description is read).
std::vector<std::string> table_labels(simdjson::dom::element chip, const char* table) {
  std::vector<std::string> out;
  const std::optional<simdjson::dom::element> t = find_member(chip, table);
  const std::optional<simdjson::dom::element> kv = t ? find_member(*t, "key_value") : std::nullopt;
  simdjson::dom::object labels;
  if (!kv || kv->get_object().get(labels)) return out;
  for (const auto& [key, label] : object_members(labels)) {
    std::string_view text;
    if (!label.get_string().get(text) && !text.empty()) out.emplace_back(text);
  }
  return out;
}

// The property texts that the configuration suffixes stand for on this chip: the first label of the
// chip's table that the export would write back as the same suffix, else the program's own text.
class Labels {
 public:
  // Each text is chosen once: a file names a configuration for every pin.
  explicit Labels(simdjson::dom::element chip) {
    const std::vector<std::string> pull = table_labels(chip, "pull");
    const std::vector<std::string> drive = table_labels(chip, "drive_strength");
    const std::vector<std::string> schmitt = table_labels(chip, "schmitt");
    pull_up_ = first(
        pull, [](const std::string& l) { return icontains(l, "up"); }, kPullUp);
    pull_down_ = first(
        pull, [](const std::string& l) { return !icontains(l, "up") && icontains(l, "down"); }, kPullDown);
    pull_none_ = first(
        pull, [](const std::string& l) { return !icontains(l, "up") && !icontains(l, "down"); }, kPullNone);
    schmitt_ = first(
        schmitt, [](const std::string& l) { return to_lower(l) == "schmitt"; }, kSchmitt);
    for (std::size_t c = 0; c < drive_.size(); ++c) {
      for (const std::string& l : drive)
        if (static_cast<unsigned char>(l.back()) == c && !icontains(l, "disable")) {
          drive_[c] = l;
          break;
        }
      if (!drive_[c] && c >= '0' && c <= static_cast<std::size_t>(kMaxDriveLevel))
        drive_[c] = std::string("level ") + static_cast<char>(c);
    }
  }

  const std::string& pull_up() const { return pull_up_; }
  const std::string& pull_down() const { return pull_down_; }
  const std::string& pull_none() const { return pull_none_; }
  const std::string& schmitt() const { return schmitt_; }
  // The drive strength written as "_drv_level_<c>"; absent when neither the chip nor the program has one.
  const std::optional<std::string>& drive(char c) const { return drive_[static_cast<unsigned char>(c)]; }

 private:
  template <class Fits>
  static std::string first(const std::vector<std::string>& labels, Fits fits, const char* own) {
    for (const std::string& l : labels)
      if (fits(l)) return l;
    return own;
  }

  std::string pull_up_, pull_down_, pull_none_, schmitt_;
  std::array<std::optional<std::string>, 256> drive_;  // by the character after "_drv_level_"
};

// Why a configuration reference was not taken: in English, then in Chinese.
using Why = std::array<std::string, 2>;
const Why kNotExported{"not one of the configurations the export writes", "不是导出所写的配置之一"};

// The properties a configuration reference stands for; an absent one is left as the new route has it. The
// texts are the chip's labels, the program's own words or the catalogue's direction, which all outlive it.
struct Config {
  std::optional<std::string_view> pull, strength, schmitt, dir, level;
};

// The catalogue's direction widened to what the Schmitt and drive parts need: an input for "_smt", an
// output for "_drv_level_", both for both. A direction that already allows them is kept as it is.
std::string_view direction_for(std::string_view catalogue_io, bool need_in, bool need_out) {
  const bool has_in = iequals(catalogue_io, "I") || iequals(catalogue_io, "I/O");
  const bool has_out = iequals(catalogue_io, "O") || iequals(catalogue_io, "I/O");
  if ((!need_in || has_in) && (!need_out || has_out)) return catalogue_io;
  const bool in = has_in || need_in;
  const bool out = has_out || need_out;
  return in && out ? "I/O" : in ? "I" : "O";
}

// The properties of a configuration suffix (after "&pcfg_"); absent when the export never writes it
// for such a function on this chip.
std::optional<Config> parse_config(std::string_view suffix, bool gpio_function, std::string_view catalogue_io,
                                   const Labels& labels, Why* why) {
  Config c;
  if (gpio_function) {
    if (suffix == "input") {
      c.dir = "I";
    } else if (suffix == "input_output") {
      c.dir = "I/O";
    } else if (suffix == "output_low" || suffix == "output_high") {
      c.dir = "O";
      c.level = suffix == "output_low" ? kLevelLow : kLevelHigh;
    } else if (suffix == "pull_up" || suffix == "pull_down") {
      // The GPIO function without a direction: the export writes its pull part alone.
      c.pull = suffix == "pull_up" ? labels.pull_up() : labels.pull_down();
    } else if (suffix == "pull_none") {
      // What the export writes for a GPIO function with neither direction nor pull: a pull of "none" would
      // give the same text, but the missing direction would hide it.
    } else {
      *why = {"not a configuration of a GPIO function", "不是 GPIO 功能的配置"};
      return std::nullopt;
    }
    return c;
  }
  std::string_view rest = suffix;
  const auto take = [&rest](std::string_view part) {
    if (rest.substr(0, part.size()) != part) return false;
    rest.remove_prefix(part.size());
    return true;
  };
  if (take("pull_up"))
    c.pull = labels.pull_up();
  else if (take("pull_down"))
    c.pull = labels.pull_down();
  else if (take("pull_none"))
    c.pull = labels.pull_none();
  else {
    *why = kNotExported;
    return std::nullopt;
  }
  const bool smt = take("_smt");
  if (smt) c.schmitt = labels.schmitt();
  const bool drv = take("_drv_level_");
  if (drv) {
    if (rest.size() != 1) {
      *why = kNotExported;
      return std::nullopt;
    }
    c.strength = labels.drive(rest[0]);
    if (!c.strength) {
      *why = {fmt::format("the chip has no drive strength written as level {}", rest[0]),
              fmt::format("芯片没有写作 level {} 的驱动强度", rest[0])};
      return std::nullopt;
    }
    rest.remove_prefix(1);
  }
  if (!rest.empty()) {
    *why = kNotExported;
    return std::nullopt;
  }
  const std::string_view dir = direction_for(catalogue_io, smt, drv);
  if (dir != catalogue_io) c.dir = dir;
  return c;
}

// Key of the catalogue index: the GPIO's bank digit, port letter and pin digit (any three characters),
// then the function value (never negative), in one number.
std::uint64_t gpio_key(char bank, char port, char pin, int value) {
  const auto byte = [](char c, int shift) { return std::uint64_t{static_cast<unsigned char>(c)} << shift; };
  return byte(bank, 56) | byte(port, 48) | byte(pin, 40) | static_cast<std::uint32_t>(value);
}

// The part of a key that names the GPIO.
constexpr std::uint64_t kGpioPart = ~std::uint64_t{0} << 40;

// Numeric keys with their values, by open addressing at most half full, for a known number of entries.
// No key is removed, so the entries of one key lie along its probe run in the order they were added.
class KeyRuns {
 public:
  explicit KeyRuns(std::size_t entries) {
    while ((std::size_t{1} << bits_) < 2 * entries) ++bits_;
    slots_.assign(std::size_t{1} << bits_, Slot{kFree, 0});
  }
  void add(std::uint64_t key, std::uint32_t value) {
    std::size_t at = home(key);
    while (slots_[at].key != kFree) at = next(at);
    slots_[at] = Slot{key, value};
  }
  // Calls f(value) for each entry of `key`, in the order they were added.
  template <class F>
  void each(std::uint64_t key, F f) const {
    for (std::size_t at = home(key); slots_[at].key != kFree; at = next(at))
      if (slots_[at].key == key) f(slots_[at].value);
  }
  bool has(std::uint64_t key) const {
    for (std::size_t at = home(key); slots_[at].key != kFree; at = next(at))
      if (slots_[at].key == key) return true;
    return false;
  }

 private:
  // No gpio_key: a function value never sets bits 32 to 39.
  static constexpr std::uint64_t kFree = ~std::uint64_t{0};
  struct Slot {
    std::uint64_t key;
    std::uint32_t value;
  };
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }
  std::size_t next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }

  unsigned bits_ = 2;
  std::vector<Slot> slots_;
};

class Importer {
 public:
  explicit Importer(const ImportChip& chip)
      : chip_(chip), labels_(chip.description.root()), by_gpio_(chip.signals.size()) {
    std::uint32_t at = 0;
    for (const auto& [name, row] : chip.signals) {
      if (const std::optional<std::uint64_t> key = key_of(row)) by_gpio_.add(*key, at);
      ++at;
    }
  }

  void pinctrl(const ImportFile& file) {
    file_ = &file;
    source_ = read_dts_source(file.text);
    for (const DtsIgnored& d : source_.ignored)
      note(d.line, fmt::format("{}: ignored", d.what), fmt::format("{}: 已忽略", d.what_cn), true);
    // Room for the most a file can give: per pin an add and five property changes.
    std::size_t tuples = 0;
    for (const DtsProperty& p : source_.properties)
      if (p.name == kPinsProperty)
        for (const DtsValue& v : p.values) tuples += v.cells.size() / kTupleCells;
    result_.commands.reserve(result_.commands.size() + 6 * tuples);
    if (line_of_.empty()) line_of_.assign(chip_.signals.size(), 0);
    for (const DtsProperty& p : source_.properties) {
      if (p.name != kPinsProperty) {
        note(p.line, fmt::format("property \"{}\" ignored", p.name), fmt::format("已忽略属性 \"{}\"", p.name), true);
        continue;
      }
      for (std::size_t i = 0; i < p.values.size(); ++i) pins_value(p, i);
    }
    sort_notes(0);
  }

  void power(const ImportFile& file) {
    file_ = &file;
    const std::size_t first_note = result_.notes.size();
    source_ = read_dts_source(file.text);
    for (const DtsIgnored& d : source_.ignored)
      note(d.line, fmt::format("{}: ignored", d.what), fmt::format("{}: 已忽略", d.what_cn), true);
    // Domain (as the chip spells it) -> supply and line, in the order first set.
    std::vector<std::pair<std::string, std::pair<std::string, int>>> supplies;
    for (const DtsProperty& p : source_.properties) {
      const bool in_domains =
          p.node.reference == kIoDomainsLabel ||
          std::find(p.node.labels.begin(), p.node.labels.end(), kIoDomainsLabel) != p.node.labels.end();
      if (!in_domains) {
        note(p.line, fmt::format("property \"{}\" ignored: not in &{}", p.name, kIoDomainsLabel),
             fmt::format("已忽略属性 \"{}\": 不在 &{} 中", p.name, kIoDomainsLabel), true);
        continue;
      }
      if (p.name == "status") {
        if (p.values.size() != 1 || p.values[0].kind != DtsValue::String || p.values[0].text != "okay")
          note(p.line, "status other than \"okay\" ignored", "已忽略不是 \"okay\" 的 status", true);
        continue;
      }
      const std::string& n = p.name;
      if (n.size() <= kSupplySuffix.size() || n.compare(n.size() - kSupplySuffix.size(), std::string::npos,
                                                        kSupplySuffix.data(), kSupplySuffix.size()) != 0) {
        note(p.line, fmt::format("property \"{}\" ignored", n), fmt::format("已忽略属性 \"{}\"", n), true);
        continue;
      }
      const std::string named = n.substr(0, n.size() - kSupplySuffix.size());
      const std::string* domain = nullptr;
      for (const auto& [name, d] : chip_.domains.domains())
        if (iequals(name, named)) {
          domain = &name;
          break;
        }
      if (!domain) {
        note(p.line, fmt::format("the chip has no IO domain \"{}\"", named),
             fmt::format("芯片没有 IO 电源域 \"{}\"", named), true);
        continue;
      }
      const std::optional<std::string> supply = supply_of(p);
      if (!supply) {
        note(p.line, fmt::format("{}: the value is not one supply reference <&name>", n),
             fmt::format("{}: 值不是单个电源引用 <&name>", n), true);
        continue;
      }
      auto it = std::find_if(supplies.begin(), supplies.end(), [&](const auto& s) { return s.first == *domain; });
      if (it == supplies.end()) {
        supplies.emplace_back(*domain, std::make_pair(*supply, p.line));
      } else {
        note(p.line, fmt::format("replaces the supply of {} set at line {}", *domain, it->second.second),
             fmt::format("替换了第 {1} 行设置的 {0} 的电源", *domain, it->second.second), false);
        it->second = std::make_pair(*supply, p.line);
      }
    }
    for (const auto& [domain, s] : supplies) {
      result_.commands.push_back(
          Command{CMD_CHANGE_POWER, SRC_NONE, CmdParams{domain, kSupplyGridColumn, s.first, std::string()}});
      ++result_.supplies;
    }
    sort_notes(first_note);
  }

  ImportResult finish() {
    std::set<std::pair<std::string, int>> skipped;
    for (const ImportNote& n : result_.notes)
      if (n.skipped) skipped.emplace(n.file, n.line);
    result_.skipped_lines = skipped.size();
    return std::move(result_);
  }

 private:
  void note(int line, std::string reason, std::string reason_cn, bool skipped) {
    result_.notes.push_back(ImportNote{file_->name, line, std::move(reason), std::move(reason_cn), skipped});
  }

  void sort_notes(std::size_t from) {
    std::stable_sort(result_.notes.begin() + static_cast<std::ptrdiff_t>(from), result_.notes.end(),
                     [](const ImportNote& a, const ImportNote& b) { return a.line < b.line; });
  }

  static std::optional<std::string> supply_of(const DtsProperty& p) {
    if (p.values.size() != 1 || p.values[0].kind != DtsValue::Cells || p.values[0].cells.size() != 1)
      return std::nullopt;
    const std::string_view cell = p.values[0].cells[0].text;
    if (cell.size() < 2 || cell[0] != '&') return std::nullopt;
    for (std::size_t i = 1; i < cell.size(); ++i)
      if (!dts_ident_char(cell[i])) return std::nullopt;
    return std::string(cell.substr(1));
  }

  // Only blanks and commas in the cleaned text between two offsets; `newline` allows line feeds too.
  bool blank_between(std::size_t b, std::size_t e, bool newline) const {
    const std::string& cleaned = *source_.cleaned;
    for (std::size_t i = b; i < e && i < cleaned.size(); ++i) {
      const char c = cleaned[i];
      if (c == '\n' && !newline) return false;
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ',') return false;
    }
    return true;
  }

  // The place of the first comment that begins at or after `at`. The values are asked about in text
  // order, a value's end and the next one's start in turn, so the search starts where the last one
  // ended and steps a few comments either way before it halves.
  std::size_t first_comment_from(std::size_t at) const {
    const std::vector<DtsComment>& cs = source_.comments;
    std::size_t k = std::min(comment_hint_, cs.size());
    for (int steps = 0; steps < 8; ++steps) {
      if (k < cs.size() && cs[k].begin < at)
        ++k;
      else if (k > 0 && !(cs[k - 1].begin < at))
        --k;
      else
        return comment_hint_ = k;
    }
    const auto it =
        std::lower_bound(cs.begin(), cs.end(), at, [](const DtsComment& c, std::size_t off) { return c.begin < off; });
    return comment_hint_ = static_cast<std::size_t>(it - cs.begin());
  }

  // The comment after a value on the value's own line.
  const DtsComment* trailing_comment(const DtsValue& v) const {
    const auto& cs = source_.comments;
    const std::size_t k = first_comment_from(v.end);
    if (k == cs.size() || !blank_between(v.end, cs[k].begin, false)) return nullptr;
    return &cs[k];
  }

  // The comment right before a value, unless it trails the value before.
  const DtsComment* leading_comment(const DtsProperty& p, std::size_t i) const {
    const DtsValue& v = p.values[i];
    const auto& cs = source_.comments;
    auto it = cs.begin() + static_cast<std::ptrdiff_t>(first_comment_from(v.begin));
    if (it == cs.begin()) return nullptr;
    --it;
    if (it->end > v.begin || !blank_between(it->end, v.begin, true)) return nullptr;
    if (i > 0 && trailing_comment(p.values[i - 1]) == &*it) return nullptr;
    return &*it;
  }

  // The catalogue signal that a comment names, compared without regard to case; null when it names none.
  std::optional<std::uint32_t> named_signal(const DtsComment* c) const {
    if (!c || c->text.empty()) return std::nullopt;
    for (char ch : c->text)
      if (!dts_ident_char(ch)) return std::nullopt;
    if (const std::optional<std::size_t> at = chip_.signals.position(c->text)) return static_cast<std::uint32_t>(*at);
    // The lower-case names are made when a comment first names a signal in other letters: a file that
    // this program wrote never does.
    if (folded_.empty()) {
      std::uint32_t at = 0;
      for (const auto& [name, row] : chip_.signals) folded_.emplace(to_lower(name), at++);
    }
    if (const auto it = folded_.find(to_lower(c->text)); it != folded_.end()) return it->second;
    return std::nullopt;
  }

  void pins_value(const DtsProperty& p, std::size_t i) {
    const DtsValue& v = p.values[i];
    if (v.kind != DtsValue::Cells) {
      const bool text = v.kind == DtsValue::String;
      note(v.line,
           fmt::format("{}: {} is not a <bank pin function &config> list", kPinsProperty,
                       text ? "a string" : "\"" + v.text + "\""),
           fmt::format("{}: {} 不是 <bank pin function &config> 列表", kPinsProperty,
                       text ? "字符串" : "\"" + v.text + "\""),
           true);
      return;
    }
    const std::size_t tuples = v.cells.size() / kTupleCells;
    if (v.cells.size() % kTupleCells != 0) {
      const DtsCell& first_left = v.cells[tuples * kTupleCells];
      note(
          first_left.line,
          fmt::format("{} cell(s) left over: a pin takes four cells <bank pin function &config>",
                      v.cells.size() % kTupleCells),
          fmt::format("多出 {} 个单元: 一个引脚需要四个单元 <bank pin function &config>", v.cells.size() % kTupleCells),
          true);
    }
    // A comment names the route of a list that holds one tuple.
    std::vector<std::uint32_t>& named = named_;
    named.clear();
    if (tuples == 1) {
      for (const DtsComment* c : {leading_comment(p, i), trailing_comment(v)})
        if (const std::optional<std::uint32_t> s = named_signal(c)) named.push_back(*s);
    }
    for (std::size_t t = 0; t < tuples; ++t) tuple(&v.cells[t * kTupleCells], named);
  }

  void tuple(const DtsCell* cells, const std::vector<std::uint32_t>& named) {
    const int line = cells[0].line;
    const std::optional<std::int64_t> bank = cell_number(cells[0].text);
    if (!bank || *bank > 9) {
      note(line, fmt::format("bank \"{}\" is not a GPIO bank number 0-9", cells[0].text),
           fmt::format("bank \"{}\" 不是 0-9 的 GPIO bank 编号", cells[0].text), true);
      return;
    }
    const auto pin = cell_pin(cells[1].text);
    if (!pin) {
      note(line, fmt::format("pin \"{}\" is neither CV_P<port><pin> nor a number 0-31", cells[1].text),
           fmt::format("pin \"{}\" 既不是 CV_P<port><pin> 也不是 0-31 的数字", cells[1].text), true);
      return;
    }
    const std::optional<std::int64_t> value = cell_number(cells[2].text);
    if (!value) {
      note(line, fmt::format("function \"{}\" is not a number", cells[2].text),
           fmt::format("function \"{}\" 不是数字", cells[2].text), true);
      return;
    }
    const char bank_c = static_cast<char>('0' + *bank);
    const std::string gpio{'G', 'P', 'I', 'O', bank_c, '_', pin->first, pin->second};
    // A cell value past the catalogue's range names no function; its GPIO may still be there.
    const std::uint64_t key =
        gpio_key(bank_c, pin->first, pin->second, static_cast<int>(std::min<std::int64_t>(*value, INT_MAX)));
    std::vector<std::uint32_t>& candidates = candidates_;
    candidates.clear();
    if (*value <= INT_MAX) by_gpio_.each(key, [&](std::uint32_t at) { candidates.push_back(at); });
    if (candidates.empty()) {
      if (!has_gpio(key & kGpioPart))
        note(line, fmt::format("the chip has no pin {}", gpio), fmt::format("芯片没有引脚 {}", gpio), true);
      else
        note(line, fmt::format("{} has no function {}", gpio, *value), fmt::format("{} 没有功能 {}", gpio, *value),
             true);
      return;
    }
    std::uint32_t chosen = candidates.front();
    for (const std::uint32_t n : named)
      if (std::find(candidates.begin(), candidates.end(), n) != candidates.end()) chosen = n;
    const std::string_view* signal = name_at(chosen);
    if (candidates.size() > 1 && std::find(named.begin(), named.end(), chosen) == named.end()) {
      std::vector<std::string> names;
      for (const std::uint32_t c : candidates) names.emplace_back(*name_at(c));
      note(line, fmt::format("{} function {} is any of {}; imported as {}", gpio, *value, join(names, ", "), *signal),
           fmt::format("{} 的功能 {} 可以是 {} 中的任一个; 按 {} 导入", gpio, *value, join(names, ", "), *signal),
           false);
    }
    if (const int seen = line_of_[chosen]; seen != 0) {
      note(line, fmt::format("{} is already imported from line {}", *signal, seen),
           fmt::format("{} 已从第 {} 行导入", *signal, seen), true);
      return;
    }
    for (const std::uint32_t n : named)
      if (n != chosen)
        note(line, fmt::format("the comment names {}, but the cells select {}", *name_at(n), *signal),
             fmt::format("注释写的是 {}, 但单元选择的是 {}", *name_at(n), *signal), false);

    const SignalRow& row = row_at(chosen);
    const bool gpio_function = row.value == 0;
    const std::string_view config_cell = cells[3].text;
    std::optional<Config> config;
    Why why;
    if (config_cell.rfind(kConfigPrefix, 0) == 0) {
      config = parse_config(std::string_view(config_cell).substr(std::string_view(kConfigPrefix).size()), gpio_function,
                            row.io, labels_, &why);
    } else {
      why = {"not a &pcfg_ configuration", "不是 &pcfg_ 配置"};
    }
    if (!config)
      note(line, fmt::format("{}: {}; {} routed without properties", config_cell, why[0], *signal),
           fmt::format("{}: {}; {} 已导入, 但不带属性", config_cell, why[1], *signal), false);

    line_of_[chosen] = line;
    ++result_.routes;
    result_.commands.push_back(
        Command{CMD_ADD_ROUTE, SRC_NONE, route_params(row.pin, *signal, row.ip, row.reg, row.field, row.value)});
    if (!config) return;
    // What the add leaves: no properties, and the catalogue's direction unless it is the GPIO function.
    const std::string_view added_dir = added_direction(row);
    const auto change = [&](ChangeType kind, const std::optional<std::string_view>& text, std::string_view old) {
      if (!text || *text == old) return;
      result_.commands.push_back(
          Command{CMD_CHANGE_ROUTE_PROP, SRC_NONE, make_params(row.pin, *signal, static_cast<int>(kind), *text, old)});
    };
    change(CH_DIR, config->dir, added_dir);
    change(CH_PULL, config->pull, {});
    change(CH_STRENGTH, config->strength, {});
    change(CH_SCHMITT, config->schmitt, {});
    change(CH_LEVEL, config->level, {});
  }

  const ImportChip& chip_;
  Labels labels_;
  // A signal is told by its catalogue position: its name and its row there.
  const std::string_view* name_at(std::size_t at) const {
    return &(chip_.signals.begin() + static_cast<std::ptrdiff_t>(at))->first;
  }
  const SignalRow& row_at(std::size_t at) const {
    return (chip_.signals.begin() + static_cast<std::ptrdiff_t>(at))->second;
  }

  KeyRuns by_gpio_;  // gpio_key -> catalogue positions
  // The GPIO part of every key, made when a cell first selects no function: only the note needs it.
  mutable std::optional<KeyRuns> gpios_;

  // The catalogue index's key of a signal; absent for one whose GPIO name is too short or value negative.
  static std::optional<std::uint64_t> key_of(const SignalRow& row) {
    const std::size_t n = row.gpio.size();
    if (n < 3 || row.value < 0) return std::nullopt;
    return gpio_key(row.gpio[n - 3], row.gpio[n - 2], row.gpio[n - 1], row.value);
  }

  bool has_gpio(std::uint64_t gpio_part) const {
    if (!gpios_) {
      gpios_.emplace(chip_.signals.size());
      for (const auto& [name, row] : chip_.signals)
        if (const std::optional<std::uint64_t> key = key_of(row); key && !gpios_->has(*key & kGpioPart))
          gpios_->add(*key & kGpioPart, 0);
    }
    return gpios_->has(gpio_part);
  }
  // Signal names in lower case, made at the first use.
  mutable std::unordered_map<std::string, std::uint32_t> folded_;
  std::vector<int> line_of_;  // by catalogue position: the line a signal was imported from, 0 for none
  // The signals a value's comments name and those its cells may select: kept between values, so that
  // a value does not allocate them anew.
  std::vector<std::uint32_t> named_, candidates_;
  const ImportFile* file_ = nullptr;
  DtsSource source_;
  mutable std::size_t comment_hint_ = 0;  // where first_comment_from last ended; any value is safe
  ImportResult result_;
};

}  // namespace

ImportResult import_dts(const ImportChip& chip, const ImportFile& pinctrl, const std::optional<ImportFile>& power) {
  Importer importer(chip);
  importer.pinctrl(pinctrl);
  if (power) importer.power(*power);
  return importer.finish();
}

ImportResult import_dts(const OpenProject& target, const ImportFile& pinctrl, const std::optional<ImportFile>& power) {
  // Of the description the import reads only the property tables' labels, where they lie.
  return import_dts(ImportChip{*target.chip_description(), *target.signals(), target.power_domains()}, pinctrl, power);
}

void apply_import(OpenProject& target, const ImportResult& result) { target.apply_all(result.commands); }

void apply_import(OpenProject& target, std::vector<Command>&& commands) { target.apply_all(std::move(commands)); }

}  // namespace ppr

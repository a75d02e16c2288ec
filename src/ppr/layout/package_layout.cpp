#include "ppr/layout/package_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

#include <fmt/format.h>

#include "ppr/model/pin_table.h"
#include "ppr/model/domain_map.h"
#include "ppr/model/signal_catalogue.h"
#include "ppr/model/text_util.h"
#include "ppr/store/json_reader.h"

namespace ppr {
namespace {

// A layout may be sparse (a depopulated centre, a missing row), but a grid far larger than its pins
// says that the names only look like ball names; such a chip is drawn compact instead.
bool reasonable_grid(long long rows, long long cols, std::size_t pins) {
  return rows > 0 && cols > 0 && rows * cols <= 16LL * static_cast<long long>(pins) + 4096;
}

// The value of a text of decimal digits short enough for an int.
int digits_value(std::string_view s) {
  int v = 0;
  for (const char c : s) v = v * 10 + (c - '0');
  return v;
}

// 1..999 written without a leading zero.
std::optional<int> small_number(std::string_view s) {
  if (s.empty() || s.size() > 3 || s[0] == '0' || !is_decimal(s)) return std::nullopt;
  return digits_value(s);
}

struct BallName {
  std::string letters;
  int number = 0;
};

// One or two capital letters, then a column number.
std::optional<BallName> parse_ball(std::string_view name) {
  std::size_t n = 0;
  while (n < name.size() && name[n] >= 'A' && name[n] <= 'Z') ++n;
  if (n == 0 || n > 2) return std::nullopt;
  auto number = small_number(name.substr(n));
  if (!number) return std::nullopt;
  return BallName{std::string(name.substr(0, n)), *number};
}

// Rank of a row's letters in an alphabet, counting every one-letter row before the two-letter ones
// (A, B, ..., Y, AA, AB, ... for the ball-grid alphabet).
long long row_rank(std::string_view letters, std::string_view alphabet) {
  const long long k = static_cast<long long>(alphabet.size());
  long long offset = 0, width = 1, value = 0;
  for (std::size_t len = 1; len < letters.size(); ++len) {
    width *= k;
    offset += width;
  }
  for (char c : letters) value = value * k + static_cast<long long>(alphabet.find(c));
  return offset + value;
}

std::string rank_letters(long long rank, std::string_view alphabet) {
  const long long k = static_cast<long long>(alphabet.size());
  std::size_t len = 1;
  long long width = k;
  while (rank >= width) {
    rank -= width;
    width *= k;
    ++len;
  }
  std::string out(len, ' ');
  for (std::size_t i = len; i-- > 0;) {
    out[i] = alphabet[static_cast<std::size_t>(rank % k)];
    rank /= k;
  }
  return out;
}

struct Entry {
  std::string name;
  int type = 0;
  std::string net;
};

// Where the shape puts each pin: a cell of the package grid, or nothing for a pin of the tray.
using Cells = std::vector<std::optional<UnitPoint>>;  // x: column, y: row

// A pin number of a numbered package: 1..9999 without a leading zero.
std::optional<int> pin_number(std::string_view name) {
  if (name.size() > 4 || name.empty() || name[0] == '0' || !is_decimal(name)) return std::nullopt;
  return digits_value(name);
}

// The values (row ranks or column numbers) of the runs that are strays: a run is a stretch of values
// without a gap of more than three, and a stray run lies apart from the others and holds less than a
// tenth of the values. The run with the most values is never a stray.
std::set<long long> stray_values(const std::vector<long long>& values) {
  std::vector<long long> sorted = values;
  // Row ranks and column numbers are below a thousand (two letters, three digits): they are counted
  // into order.
  if (!values.empty()) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::vector<std::uint32_t> count(static_cast<std::size_t>(*high - *low) + 1, 0);
    for (const long long v : values) ++count[static_cast<std::size_t>(v - *low)];
    std::size_t at = 0;
    for (std::size_t k = 0; k < count.size(); ++k)
      for (std::uint32_t c = 0; c < count[k]; ++c) sorted[at++] = *low + static_cast<long long>(k);
  }
  struct Run {
    std::size_t first, last;  // into sorted, inclusive
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (runs.empty() || sorted[i] - sorted[i - 1] > 4)
      runs.push_back({i, i});
    else
      runs.back().last = i;
  }
  std::set<long long> out;
  if (runs.size() < 2) return out;
  const auto size = [](const Run& r) { return r.last - r.first + 1; };
  const auto biggest =
      std::max_element(runs.begin(), runs.end(), [&](const Run& a, const Run& b) { return size(a) < size(b); });
  for (auto r = runs.begin(); r != runs.end(); ++r)
    if (r != biggest && size(*r) * 10 < sorted.size())
      for (std::size_t i = r->first; i <= r->last; ++i) out.insert(sorted[i]);
  return out;
}

// The ball grid over the entries `use` (all of them parse as ball names); false when even without its
// strays the grid is far larger than its balls.
// `names` holds the parsed name of every entry in `use`.
bool layout_ball_grid(const std::vector<Entry>& entries, const std::vector<BallName>& names,
                      std::vector<std::size_t> use, PackageLayout& out, Cells& cells) {
  const auto alphabet_of = [&](const std::vector<std::size_t>& which) {
    std::array<bool, 26> letters{};  // row letters are capitals A..Z
    bool own = false;
    for (std::size_t i : which)
      for (char c : names[i].letters) {
        letters[static_cast<std::size_t>(c - 'A')] = true;
        if (kBallRowAlphabet.find(c) == std::string_view::npos) own = true;
      }
    if (!own) return std::string(kBallRowAlphabet);
    std::string alphabet;
    for (std::size_t k = 0; k < letters.size(); ++k)
      if (letters[k]) alphabet += static_cast<char>('A' + k);
    return alphabet;
  };
  std::string alphabet = alphabet_of(use);
  std::vector<long long> ranks(entries.size(), 0);
  const auto rank_all = [&] {
    for (std::size_t i : use) ranks[i] = row_rank(names[i].letters, alphabet);
  };
  rank_all();

  // Rows apart from the grid first, then columns of what is left.
  const auto drop_strays = [&](auto value_of) {
    std::vector<long long> values;
    for (std::size_t i : use) values.push_back(value_of(i));
    const std::set<long long> strays = stray_values(values);
    if (strays.empty()) return false;
    use.erase(std::remove_if(use.begin(), use.end(), [&](std::size_t i) { return strays.count(value_of(i)) > 0; }),
              use.end());
    return true;
  };
  bool dropped = drop_strays([&](std::size_t i) { return ranks[i]; });
  dropped = drop_strays([&](std::size_t i) { return static_cast<long long>(names[i].number); }) || dropped;
  if (dropped) {
    // A stray's letters (an I or an O) no longer decide the alphabet of the grid.
    alphabet = alphabet_of(use);
    rank_all();
  }

  long long rmin = ranks[use.front()], rmax = rmin;
  int cmin = names[use.front()].number, cmax = cmin;
  for (std::size_t i : use) {
    rmin = std::min(rmin, ranks[i]);
    rmax = std::max(rmax, ranks[i]);
    cmin = std::min(cmin, names[i].number);
    cmax = std::max(cmax, names[i].number);
  }
  const long long rows = rmax - rmin + 1, cols = cmax - cmin + 1;
  if (!reasonable_grid(rows, cols, use.size())) return false;

  out.shape = PackageShape::BallGrid;
  out.rows = static_cast<int>(rows);
  out.cols = static_cast<int>(cols);
  for (long long r = 0; r < rows; ++r) out.row_labels.push_back(rank_letters(rmin + r, alphabet));
  for (int c = 0; c < out.cols; ++c) out.col_labels.push_back(std::to_string(cmin + c));
  for (std::size_t i : use) cells[i] = UnitPoint{names[i].number - cmin, static_cast<int>(ranks[i] - rmin)};
  return true;
}

bool layout_perimeter(const std::vector<Entry>& entries, std::vector<std::size_t> use, PackageLayout& out,
                      Cells& cells) {
  std::vector<int> numbers(entries.size(), 0);
  int count = 0;
  for (std::size_t i : use) {
    numbers[i] = *pin_number(entries[i].name);
    count = std::max(count, numbers[i]);
  }
  // Pins evenly around four sides and one more: that one is the exposed pad under the package.
  if (count >= 9 && (count - 1) % 4 == 0) {
    use.erase(std::remove_if(use.begin(), use.end(), [&](std::size_t i) { return numbers[i] == count; }), use.end());
    --count;
  }
  const int side = (count + 3) / 4;
  if (!reasonable_grid(side + 2, side + 2, use.size())) return false;

  out.shape = PackageShape::Perimeter;
  out.rows = out.cols = side + 2;
  for (std::size_t i : use) {
    const int k = numbers[i] - 1;  // 0-based position around the package
    const int s = k / side, at = k % side;
    int row = 0, col = 0;
    switch (s) {
      case 0:  // left side, downwards
        row = 1 + at;
        col = 0;
        break;
      case 1:  // bottom, to the right
        row = side + 1;
        col = 1 + at;
        break;
      case 2:  // right side, upwards
        row = side - at;
        col = side + 1;
        break;
      default:  // top, to the left
        row = 0;
        col = side - at;
        break;
    }
    cells[i] = UnitPoint{col, row};
  }
  return true;
}

void layout_compact(const std::vector<Entry>& entries, PackageLayout& out, Cells& cells) {
  out.shape = PackageShape::Compact;
  const int n = static_cast<int>(entries.size());
  out.cols = n == 0 ? 0 : static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  out.rows = n == 0 ? 0 : (n + out.cols - 1) / out.cols;
  for (int i = 0; i < n; ++i) cells[static_cast<std::size_t>(i)] = UnitPoint{i % out.cols, i / out.cols};
}

}  // namespace

int PackageLayout::total_rows() const {
  if (unplaced.empty() || cols <= 0) return rows;
  return tray_row() + (static_cast<int>(unplaced.size()) + cols - 1) / cols;
}

std::optional<std::size_t> PackageLayout::at(int row, int col) const {
  if (row < 0 || col < 0 || row >= total_rows() || col >= cols) return std::nullopt;
  const std::int32_t i = cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) + col];
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

std::optional<std::size_t> PackageLayout::find(std::string_view pin) const { return by_name_.find(pin); }

void PackageLayout::index() {
  cells_.assign(static_cast<std::size_t>(total_rows()) * static_cast<std::size_t>(cols), -1);
  by_name_ = NameIndex(pins.size());
  for (std::size_t i = 0; i < pins.size(); ++i) {
    const PlacedPin& p = pins[i];
    cells_[static_cast<std::size_t>(p.row) * static_cast<std::size_t>(cols) + p.col] = static_cast<std::int32_t>(i);
    by_name_.add(p.pin, i);  // the first of a repeated name keeps it
  }
}

namespace {

PackageLayout layout_entries(std::vector<Entry> entries) {
  PackageLayout out;
  if (entries.empty()) {
    out.index();
    return out;
  }
  // The naming that more than half of the names follow decides the shape.
  std::vector<std::size_t> balls, numbered;
  std::vector<BallName> ball_names(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (std::optional<BallName> b = parse_ball(entries[i].name)) {
      ball_names[i] = std::move(*b);
      balls.push_back(i);
    }
    if (pin_number(entries[i].name)) numbered.push_back(i);
  }
  Cells cells(entries.size());
  const auto majority = [&](const std::vector<std::size_t>& v) { return 2 * v.size() > entries.size(); };
  const bool shaped = (majority(balls) && layout_ball_grid(entries, ball_names, balls, out, cells)) ||
                      (majority(numbered) && layout_perimeter(entries, numbered, out, cells));
  if (!shaped) {
    out = PackageLayout{};
    cells.assign(entries.size(), std::nullopt);
    layout_compact(entries, out, cells);
  }
  out.pins.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    if (!cells[i]) out.unplaced.push_back(i);
    out.pins.push_back(
        {std::move(e.name), e.type, std::move(e.net), cells[i] ? cells[i]->y : 0, cells[i] ? cells[i]->x : 0});
  }
  for (std::size_t k = 0; k < out.unplaced.size(); ++k) {
    PlacedPin& p = out.pins[out.unplaced[k]];
    p.row = out.tray_row() + static_cast<int>(k) / out.cols;
    p.col = static_cast<int>(k) % out.cols;
  }
  out.index();
  return out;
}

// The pins of the description's "pin" object as its parsed document holds them, read as the JSON value
// of the description would be (a repeated key counts once, at its first place, with its last value).
std::vector<Entry> document_entries(simdjson::dom::element pins) {
  std::vector<Entry> entries;
  simdjson::dom::object object;
  if (pins.get_object().get(object)) return entries;
  const JsonMembers members = object_members(object);
  entries.reserve(members.size());
  for (const auto& [name, pin] : members) {
    Entry e{std::string(name), 0, {}};
    if (pin.is_object()) {
      const auto [t, n] = find_members(pin, "type", "name");
      if (t) {
        if (t->is_int64())
          e.type = static_cast<int>(t->get_int64().value_unsafe());
        else if (t->is_uint64())
          e.type = static_cast<int>(t->get_uint64().value_unsafe());
      }
      std::string_view net;
      if (n && !n->get_string().get(net)) e.net = std::string(net);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

PackageLayout layout_package(const Json& pins) {
  std::vector<Entry> entries;
  if (!pins.is_object()) return layout_entries(std::move(entries));
  entries.reserve(pins.size());
  for (const auto& [name, pin] : pins.items()) {
    Entry e{name, 0, {}};
    if (pin.is_object()) {
      auto t = pin.find("type");
      if (t != pin.end() && t->is_number_integer()) e.type = t->get<int>();
      auto n = pin.find("name");
      if (n != pin.end() && n->is_string()) e.net = n->get<std::string>();
    }
    entries.push_back(std::move(e));
  }
  return layout_entries(std::move(entries));
}

int cell_pitch(const PackageLayout& l) { return l.shape == PackageShape::BallGrid ? kBallPitch : kNamedPitch; }

int ball_radius(const PackageLayout& l) { return kBallPitch * 2 / 5; }

UnitPoint cell_centre(const PackageLayout& l, int row, int col) {
  const int pitch = cell_pitch(l);
  return {kLabelMargin + col * pitch + pitch / 2, kLabelMargin + row * pitch + pitch / 2};
}

UnitPoint package_extent(const PackageLayout& l) {
  const int pitch = cell_pitch(l);
  return {2 * kLabelMargin + l.cols * pitch, 2 * kLabelMargin + l.total_rows() * pitch};
}

UnitRect package_outline(const PackageLayout& l) {
  if (l.shape == PackageShape::Compact) return {};
  const int pitch = cell_pitch(l);
  return {kLabelMargin, kLabelMargin, l.cols * pitch, l.rows * pitch};
}

UnitPoint tray_label_at(const PackageLayout& l) {
  const int pitch = cell_pitch(l);
  return {kLabelMargin, kLabelMargin + l.rows * pitch + pitch / 2};
}

const char* ball_state_name(BallState s) {
  switch (s) {
    case BallState::Free:
      return "free";
    case BallState::Routed:
      return "routed";
    case BallState::Collision:
      return "collision";
    case BallState::NonSignal:
      break;
  }
  return "nonsignal";
}

PackageModel::PackageModel(const Json& chip, const PinPanelDS& pins, const SignalDS* signals, const PowerDS* power) {
  static const Json kNone;
  const auto pin_member = chip.is_object() ? chip.find("pin") : chip.end();
  layout_ = layout_package(chip.is_object() && pin_member != chip.end() ? *pin_member : kNone);
  read_facts(pins, signals, power);

  if (chip.is_object()) {
    auto pd = chip.find("power_domain");
    if (pd != chip.end() && pd->is_object()) {
      for (const auto& [key, list] : pd->items()) {
        if (key.size() < 3 || key.compare(key.size() - 3, 3, "key") != 0 || !list.is_array()) continue;
        for (const Json& d : list)
          if (d.is_string()) add_domain(d.get_ref<const std::string&>());
      }
    }
  }
}

PackageModel::PackageModel(const JsonDocument& chip, const PinPanelDS& pins, const SignalDS* signals,
                           const PowerDS* power) {
  const simdjson::dom::element root = chip.root();
  const std::optional<simdjson::dom::element> pin_member = find_member(root, "pin");
  layout_ = layout_entries(pin_member ? document_entries(*pin_member) : std::vector<Entry>());
  read_facts(pins, signals, power);

  simdjson::dom::object domains;
  const std::optional<simdjson::dom::element> pd = find_member(root, "power_domain");
  if (pd && !pd->get_object().get(domains)) {
    for (const auto& [key, list] : object_members(domains)) {
      simdjson::dom::array names;
      if (key.size() < 3 || key.compare(key.size() - 3, 3, "key") != 0 || list.get_array().get(names)) continue;
      for (const simdjson::dom::element d : names) {
        std::string_view name;
        if (!d.get_string().get(name)) add_domain(name);
      }
    }
  }
}

void PackageModel::add_domain(std::string_view domain) {
  if (std::find(domains_.begin(), domains_.end(), domain) == domains_.end()) domains_.emplace_back(domain);
}

void PackageModel::read_facts(const PinPanelDS& pins, const SignalDS* signals, const PowerDS* power) {
  facts_.resize(layout_.pins.size());
  // The GPIO of a pin: the catalogue's entries of one pin all name the same GPIO; the first one counts.
  std::vector<bool> has_gpio(layout_.pins.size(), false);
  if (signals) {
    for (const auto& [name, row] : *signals) {
      const std::optional<std::size_t> at = layout_.find(row.pin);
      if (!at || has_gpio[*at]) continue;
      has_gpio[*at] = true;
      facts_[*at].gpio = row.gpio;
    }
  }

  std::set<int> types;
  for (std::size_t i = 0; i < layout_.pins.size(); ++i) {
    const PlacedPin& p = layout_.pins[i];
    BallFacts& f = facts_[i];
    if (const PinRow* row = pins.data().find(p.pin)) {
      f.listed = true;
      f.functions = row->functions;
    } else {
      types.insert(p.type);
    }
    if (has_gpio[i] && power)
      if (const std::string* d = power->find(f.gpio)) f.domain = *d;
  }
  nonsignal_types_.assign(types.begin(), types.end());
}

std::vector<std::string> PackageModel::functions(std::size_t i) const {
  const BallFacts& f = facts_[i];
  return f.listed ? split(f.functions, '/') : std::vector<std::string>();
}

const PinRow* PackageModel::pin_row(std::size_t i, const PinPanelDS& pins) const {
  return facts_[i].listed ? pins.data().find(layout_.pins[i].pin) : nullptr;
}

BallState PackageModel::state(std::size_t i, const PinPanelDS& pins) const { return state(i, pin_row(i, pins)); }

BallState PackageModel::state(std::size_t i, const PinRow* row) const {
  if (!facts_[i].listed) return BallState::NonSignal;
  if (!row || row->to.empty()) return BallState::Free;
  return row->to.find('/') == std::string::npos ? BallState::Routed : BallState::Collision;
}

std::optional<std::size_t> PackageModel::domain_index(const std::string& domain) const {
  auto it = std::find(domains_.begin(), domains_.end(), domain);
  if (it == domains_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - domains_.begin());
}

// Non-signal kinds are dark or grey and the domains bright or light, so that with the domain colouring
// on a supply ball never reads as a routed ball of some domain.
Rgb nonsignal_colour(int type) {
  static constexpr std::array<Rgb, 6> kTypes{{
      {96, 96, 96},     // type 0
      {120, 72, 32},    // type 1
      {32, 32, 32},     // type 2
      {44, 62, 110},    // type 3
      {160, 160, 160},  // type 4
      {96, 48, 96},     // type 5
  }};
  const std::size_t n = kTypes.size();
  return kTypes[static_cast<std::size_t>(((type % static_cast<int>(n)) + static_cast<int>(n)) % static_cast<int>(n))];
}

namespace {

Rgb from_hsv(double hue, double saturation, double value) {
  const double c = value * saturation;
  const double h = hue / 60.0;
  const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) {
    r = c, g = x;
  } else if (h < 2) {
    r = x, g = c;
  } else if (h < 3) {
    g = c, b = x;
  } else if (h < 4) {
    g = x, b = c;
  } else if (h < 5) {
    r = x, b = c;
  } else {
    r = c, b = x;
  }
  const double m = value - c;
  const auto channel = [m](double v) { return static_cast<std::uint8_t>(std::lround((v + m) * 255)); };
  return {channel(r), channel(g), channel(b)};
}

double rgb_distance(Rgb a, Rgb b) {
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// Every candidate colour in the order the domains take them. The candidates are 60 hues, each at five
// mixes of saturation and brightness; the next domain takes the candidate farthest from the colours of the
// other kinds of ball, the background and every domain before it. So the first n domains of any chip are
// as far apart as the candidates allow (40 domains stay more than 60 apart in RGB), and a chip with many
// domains never repeats a colour until every candidate is used.
const std::vector<Rgb>& domain_palette() {
  static const std::vector<Rgb> palette = [] {
    struct Level {
      double saturation, value;
    };
    const Level levels[] = {{0.9, 0.95}, {0.5, 1.0}, {0.95, 0.7}, {0.6, 0.8}, {0.35, 0.9}};
    std::vector<Rgb> candidates;
    for (int hue = 0; hue < 360; hue += 6)
      for (const Level& l : levels) candidates.push_back(from_hsv(hue, l.saturation, l.value));
    std::vector<Rgb> taken = {kFreeBallRgb, kRouteRgb, kCollisionRgb, Rgb{255, 255, 255}};
    for (int t = 0; t < 6; ++t) taken.push_back(nonsignal_colour(t));
    // Each candidate's distance to the nearest colour taken so far.
    std::vector<double> nearest(candidates.size());
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      nearest[k] = rgb_distance(candidates[k], taken.front());
      for (const Rgb& t : taken) nearest[k] = std::min(nearest[k], rgb_distance(candidates[k], t));
    }
    std::vector<Rgb> out;
    std::vector<bool> used(candidates.size(), false);
    while (out.size() < candidates.size()) {
      std::size_t best = candidates.size();
      for (std::size_t k = 0; k < candidates.size(); ++k)
        if (!used[k] && (best == candidates.size() || nearest[k] > nearest[best])) best = k;
      used[best] = true;
      out.push_back(candidates[best]);
      for (std::size_t k = 0; k < candidates.size(); ++k)
        nearest[k] = std::min(nearest[k], rgb_distance(candidates[k], candidates[best]));
    }
    return out;
  }();
  return palette;
}

}  // namespace

Rgb domain_colour(std::size_t index) {
  const std::vector<Rgb>& palette = domain_palette();
  return palette[index % palette.size()];
}

Rgb ball_colour(const PackageModel& model, std::size_t i, BallState state, bool by_domain) {
  switch (state) {
    case BallState::Free:
      return kFreeBallRgb;
    case BallState::Collision:
      return kCollisionRgb;
    case BallState::NonSignal:
      return nonsignal_colour(model.pin(i).type);
    case BallState::Routed:
      break;
  }
  if (by_domain)
    if (auto d = model.domain_index(model.facts(i).domain)) return domain_colour(*d);
  return kRouteRgb;
}

char* write_css_colour(char* at, Rgb c) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char text[7] = {'#',           kHex[c.r >> 4], kHex[c.r & 15], kHex[c.g >> 4], kHex[c.g & 15], kHex[c.b >> 4],
                        kHex[c.b & 15]};
  std::memcpy(at, text, sizeof text);
  return at + sizeof text;
}

std::string css_colour(Rgb c) {
  char text[7];
  return std::string(text, write_css_colour(text, c));
}

std::vector<LegendEntry> package_legend(const PackageModel& model, bool by_domain, const LegendLabels& labels) {
  std::vector<LegendEntry> out = {
      {kFreeBallRgb, labels.free},
      {kRouteRgb, by_domain ? labels.routed_no_domain : labels.routed},
      {kCollisionRgb, labels.collision},
  };
  for (int t : model.nonsignal_types())
    out.push_back({nonsignal_colour(t), fmt::format(fmt::runtime(labels.nonsignal), t)});
  if (by_domain)
    for (std::size_t d = 0; d < model.domains().size(); ++d)
      out.push_back({domain_colour(d), fmt::format(fmt::runtime(labels.domain), model.domains()[d])});
  return out;
}

namespace {

// Writes a tooltip where its caller has made room for it: a drawing makes one for every ball, and an
// append per piece was most of its time.
struct TipWriter {
  char* at;

  void put(std::string_view s) {
    std::memcpy(at, s.data(), s.size());
    at += s.size();
  }
  void line(std::string_view label) {
    *at++ = '\n';
    put(label);
    *at++ = ':';
    *at++ = ' ';
  }
  // A '/'-separated list as the tooltip words it, ", " between the items: at most twice its length.
  void listed_or_none(std::string_view list, std::string_view none) {
    if (list.empty()) return put(none);
    for (const char c : list) {
      if (c == '/') {
        *at++ = ',';
        *at++ = ' ';
      } else {
        *at++ = c;
      }
    }
  }
};

}  // namespace

std::string ball_tooltip(const PackageModel& model, std::size_t i, const PinPanelDS& pins, const std::string& voltage,
                         const BallTipLabels& labels) {
  std::string out;
  append_ball_tooltip(out, model, i, pins, voltage, labels);
  return out;
}

void append_ball_tooltip(std::string& out, const PackageModel& model, std::size_t i, const PinPanelDS& pins,
                         std::string_view voltage, const BallTipLabels& labels) {
  append_ball_tooltip(out, model, i, model.pin_row(i, pins), voltage, labels);
}

void append_ball_tooltip(std::string& out, const PackageModel& model, std::size_t i, const PinRow* row,
                         std::string_view voltage, const BallTipLabels& labels) {
  const PlacedPin& p = model.pin(i);
  const BallFacts& f = model.facts(i);
  out += p.pin;
  const auto line = [&out](std::string_view label) {
    out += '\n';
    out += label;
    out += ": ";
  };
  if (!f.listed) {
    line(labels.type);
    append_decimal(out, p.type);
    if (!p.net.empty()) {
      out += " (";
      out += p.net;
      out += ')';
    }
    return;
  }
  const std::string_view routes = row ? std::string_view(row->to) : std::string_view();
  const std::string_view gpio = f.gpio.empty() ? std::string_view(labels.none) : std::string_view(f.gpio);
  // Room for every piece: four label lines, each list at twice its length (", " for '/'), the domain
  // with its voltage in parentheses.
  const std::size_t room = 4 * 3 + labels.gpio.size() + labels.functions.size() + labels.routes.size() +
                           labels.domain.size() + gpio.size() + 2 * f.functions.size() + 2 * routes.size() +
                           2 * labels.none.size() + std::max(labels.none.size(), f.domain.size() + voltage.size() + 3);
  const std::size_t from = out.size();
  out.resize(from + room);
  TipWriter w{out.data() + from};
  w.line(labels.gpio);
  w.put(gpio);
  w.line(labels.functions);
  w.listed_or_none(f.functions, labels.none);
  w.line(labels.routes);
  w.listed_or_none(routes, labels.none);
  w.line(labels.domain);
  if (f.domain.empty()) {
    w.put(labels.none);
  } else {
    w.put(f.domain);
    if (!voltage.empty()) {
      w.put(" (");
      w.put(voltage);
      w.put(")");
    }
  }
  out.resize(static_cast<std::size_t>(w.at - out.data()));
}

}  // namespace ppr

#include "ppr/export/package_svg.h"

#include <charconv>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "ppr/model/pin_table.h"
#include "ppr/model/text_util.h"

namespace ppr {
namespace {

constexpr int kHeader = 44;      // the line with the project and chip name, and the "top view" note
constexpr int kLegendLine = 18;  // one legend entry
// Lower bound of the picture's width, which leaves the heading and the legend room under a narrow
// package.
constexpr int kLegendWidth = 200;

bool reserved_in_xml(char c) { return c == '&' || c == '<' || c == '>' || c == '"' || c == '\''; }

// Whether `s` holds one of the five characters XML reserves. A drawing asks it of a tooltip for every
// ball and hardly any holds one, so the text is looked at sixteen bytes a step where the processor can.
bool holds_reserved_in_xml(std::string_view s) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), quot = _mm_set1_epi8('"'),
                apos = _mm_set1_epi8('\'');
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quot)), _mm_cmpeq_epi8(v, apos)));
    if (_mm_movemask_epi8(hit) != 0) return true;
  }
#endif
  for (; i < s.size(); ++i)
    if (reserved_in_xml(s[i])) return true;
  return false;
}

// Text content and attribute values: the five characters XML reserves. A text without any (nearly every
// one) is appended whole.
void append_xml_escaped(std::string& out, std::string_view s) {
  if (!holds_reserved_in_xml(s)) {
    out.append(s);
    return;
  }
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char* entity = nullptr;
    switch (s[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\'':
        entity = "&apos;";
        break;
      default:
        continue;
    }
    out.append(s.substr(run, i - run));
    out += entity;
    run = i + 1;
  }
  out.append(s.substr(run));
}

// The start of a ball's element: every piece is of bounded length, so it fits the buffer.
struct BallHead {
  char text[160];
  std::size_t size = 0;

  void put(std::string_view s) {
    std::memcpy(text + size, s.data(), s.size());
    size += s.size();
  }
  void put(int value) {
    size = static_cast<std::size_t>(std::to_chars(text + size, text + sizeof text, value).ptr - text);
  }
  void put(Rgb c) { size = static_cast<std::size_t>(write_css_colour(text + size, c) - text); }
};

std::string xml_escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_xml_escaped(out, s);
  return out;
}

}  // namespace

std::string domain_voltage(const JsonMap& power, const std::string& domain) {
  // A missing domain, a short array and a voltage that is not a string all give the same empty
  // text, so a caller cannot tell them apart.
  const Json* entry = power.find(domain);
  if (!entry || !entry->is_array() || entry->size() < 3 || !(*entry)[2].is_string()) return {};
  return (*entry)[2].get<std::string>();
}

std::string package_svg(const PackageModel& model, const PinPanelDS& pins, const VoltageOf& voltage,
                        const PackageSvgOptions& options) {
  const PackageLayout& l = model.layout();
  const UnitPoint extent = package_extent(l);
  const std::vector<LegendEntry> legend = package_legend(model, options.by_domain);
  const int width = std::max(extent.x, kLegendWidth);
  const int legend_top = kHeader + extent.y;
  const int height = legend_top + static_cast<int>(legend.size()) * kLegendLine + 8;
  const int radius = ball_radius(l);
  const bool named = l.shape != PackageShape::BallGrid;

  // Room for the whole text at once: a text that outgrows its room is copied into fresh memory, twice
  // the size, and a drawing of a large package is megabytes. A ball takes its tooltip's texts (the
  // functions once more for the routes) and under 160 bytes of markup and labels.
  std::size_t room = 4096 + legend.size() * 160 + static_cast<std::size_t>(l.rows + l.cols) * 48;
  for (std::size_t i = 0; i < model.size(); ++i) {
    const PlacedPin& p = model.pin(i);
    const BallFacts& f = model.facts(i);
    room += 160 + 2 * p.pin.size() + p.net.size() + f.gpio.size() + f.domain.size() + 2 * f.functions.size();
  }
  std::string out;
  out.reserve(room);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" "
      "font-family=\"sans-serif\">\n",
      width, height);
  const std::string heading = xml_escape(options.project + " - " + options.chip);
  out += "<title>" + heading + "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out += fmt::format("<text class=\"heading\" x=\"8\" y=\"21\" font-size=\"14\">{}</text>\n", heading);
  const UnitRect outline = package_outline(l);
  // A compact layout is no picture of the package: it has no sides to see it from.
  if (outline.width > 0)
    out += "<text class=\"view-note\" x=\"8\" y=\"38\" font-size=\"11\" fill=\"#606060\">top view</text>\n";

  out += fmt::format("<g class=\"package\" transform=\"translate(0,{})\">\n", kHeader);
  if (l.shape == PackageShape::BallGrid) {
    out += "<g class=\"labels\" font-size=\"9\" fill=\"#303030\" text-anchor=\"middle\">\n";
    for (int r = 0; r < l.rows; ++r) {
      const UnitPoint c = cell_centre(l, r, 0);
      out += fmt::format("<text class=\"row\" x=\"{}\" y=\"{}\">{}</text>\n", kLabelMargin / 2, c.y + 3,
                         xml_escape(l.row_labels[static_cast<std::size_t>(r)]));
    }
    for (int col = 0; col < l.cols; ++col) {
      const UnitPoint c = cell_centre(l, 0, col);
      out += fmt::format("<text class=\"col\" x=\"{}\" y=\"{}\">{}</text>\n", c.x, kLabelMargin / 2 + 3,
                         xml_escape(l.col_labels[static_cast<std::size_t>(col)]));
    }
    out += "</g>\n";
  }
  if (outline.width > 0) {
    // The package's edge, and a triangle in the corner of ball A1 (pin 1), as the package is marked.
    out += fmt::format(
        "<rect class=\"outline\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"none\" "
        "stroke=\"#404040\" stroke-width=\"1\"/>\n",
        outline.x, outline.y, outline.width, outline.height);
    const int leg = cell_pitch(l) * 3 / 10;
    out += fmt::format("<polygon class=\"a1-mark\" points=\"{0},{1} {2},{1} {0},{3}\" fill=\"#404040\"/>\n", outline.x,
                       outline.y, outline.x + leg, outline.y + leg);
  }
  if (!l.unplaced.empty()) {
    const UnitPoint at = tray_label_at(l);
    out += fmt::format("<text class=\"unplaced\" x=\"{}\" y=\"{}\" font-size=\"9\" fill=\"#303030\">unplaced</text>\n",
                       at.x, at.y + 3);
  }
  out += "<g class=\"balls\" stroke=\"#404040\" stroke-width=\"1\">\n";
  // A chip has a few domains and many balls: each domain's voltage is asked for once.
  std::vector<std::pair<std::string_view, std::string>> voltages;
  const auto voltage_of = [&](const std::string& domain) -> std::string_view {
    if (!voltage) return {};
    for (const auto& [d, v] : voltages)
      if (d == domain) return v;
    return voltages.emplace_back(domain, voltage(domain)).second;
  };
  std::string tip;  // a tooltip that needs escaping
  const BallTipLabels labels;
  for (std::size_t i = 0; i < model.size(); ++i) {
    const PlacedPin& p = model.pin(i);
    const PinRow* row = model.pin_row(i, pins);
    const BallState state = model.state(i, row);
    const UnitPoint c = cell_centre(l, p.row, p.col);
    // The markup before the tooltip is made in a buffer of its own and appended at once: a format call,
    // or an append for each piece, per ball was a large part of the drawing's time.
    BallHead head;
    head.put("<circle cx=\"");
    head.put(c.x);
    head.put("\" cy=\"");
    head.put(c.y);
    head.put("\" r=\"");
    head.put(radius);
    head.put("\" class=\"");
    head.put(ball_state_name(state));
    head.put("\" fill=\"");
    head.put(ball_colour(model, i, state, options.by_domain));
    head.put("\"><title>");
    out.append(head.text, head.size);
    // The tooltip goes where it is shown, and is taken back and escaped in the rare case that it needs it.
    const std::size_t tip_at = out.size();
    append_ball_tooltip(out, model, i, row, voltage_of(model.facts(i).domain), labels);
    if (holds_reserved_in_xml(std::string_view(out).substr(tip_at))) {
      tip.assign(out, tip_at);
      out.resize(tip_at);
      append_xml_escaped(out, tip);
    }
    out += "</title></circle>\n";
  }
  out += "</g>\n";
  if (named) {
    out += "<g class=\"names\" font-size=\"7\" fill=\"#303030\" text-anchor=\"middle\">\n";
    for (std::size_t i = 0; i < model.size(); ++i) {
      const PlacedPin& p = model.pin(i);
      const UnitPoint c = cell_centre(l, p.row, p.col);
      out += fmt::format("<text x=\"{}\" y=\"{}\">{}</text>\n", c.x, c.y + radius + 8, xml_escape(p.pin));
    }
    out += "</g>\n";
  }
  out += "</g>\n";

  // Legend swatches are squares, so every <circle> of the picture is a ball.
  out += fmt::format("<g class=\"legend\" font-size=\"11\" transform=\"translate(8,{})\">\n", legend_top);
  for (std::size_t k = 0; k < legend.size(); ++k) {
    const int y = static_cast<int>(k) * kLegendLine;
    out += fmt::format(
        "<rect x=\"1\" y=\"{}\" width=\"12\" height=\"12\" fill=\"{}\" stroke=\"#404040\"/>"
        "<text x=\"20\" y=\"{}\">{}</text>\n",
        y + 3, css_colour(legend[k].colour), y + 13, xml_escape(legend[k].text));
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace ppr

#include "ppr/import/dts_source.h"

#include <algorithm>
#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <fmt/format.h>

namespace ppr {

namespace {

// Classes of bytes, by table: the reader asks for every byte of the text. Letters and digits are the
// ASCII ones, as the device-tree grammar has them (no byte of a UTF-8 sequence is a name character).
enum : unsigned char { kSpace = 1, kIdent = 2, kName = 4, kCellEnd = 8 };
constexpr std::array<unsigned char, 256> kClasses = [] {
  std::array<unsigned char, 256> t{};
  for (const char c : {' ', '\t', '\n', '\r', '\f', '\v'}) t[static_cast<unsigned char>(c)] |= kSpace | kCellEnd;
  for (int c = 0; c < 256; ++c)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) t[c] |= kIdent | kName;
  t['_'] |= kIdent | kName;
  for (const char c : {',', '.', '+', '*', '#', '?', '@', '-'}) t[static_cast<unsigned char>(c)] |= kName;
  // What ends a plain cell of a <...> list.
  for (const char c : {'>', '(', ';', '<', '{', '}'}) t[static_cast<unsigned char>(c)] |= kCellEnd;
  return t;
}();

bool has_class(char c, unsigned char cls) { return (kClasses[static_cast<unsigned char>(c)] & cls) != 0; }

bool is_space(char c) { return has_class(c, kSpace); }

bool is_ident_char(char c) { return has_class(c, kIdent); }

// Characters of node and property names (and of labels, a subset of them).
bool is_name_char(char c) { return has_class(c, kName); }

bool is_alnum(char c) { return has_class(c, kIdent) && c != '_'; }

std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

constexpr std::array<std::string_view, 14> kDirectives{"include", "define", "undef", "if",    "ifdef",
                                                       "ifndef",  "elif",   "else",  "endif", "error",
                                                       "warning", "pragma", "line",  "import"};

// At `pos` (a "#" preceded on its line by blanks only): true when it begins a preprocessor directive, not
// a property such as "#address-cells".
bool is_directive(std::string_view text, std::size_t pos) {
  std::size_t p = pos + 1;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  if (p >= text.size() || text[p] == '\n' || text[p] == '\r') return true;  // the null directive
  std::size_t e = p;
  while (e < text.size() && is_ident_char(text[e])) ++e;
  const std::string_view word = text.substr(p, e - p);
  // "#address-cells" gives the word "address", which is not listed, so it stays a property.
  if (std::find(kDirectives.begin(), kDirectives.end(), word) == kDirectives.end()) return false;
  // The word must also end where a name would end: "#line-width" gives "line", but the "-" after
  // it makes it a property name.
  return e >= text.size() || !is_name_char(text[e]);
}

// The place of the first "/", line feed or '"' at or after `i`, or the text's end: sixteen bytes a step
// where the processor compares them at once.
std::size_t next_stop(std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
#ifdef __SSE2__
  const __m128i slash = _mm_set1_epi8('/'), line_feed = _mm_set1_epi8('\n'), quote = _mm_set1_epi8('"');
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, slash), _mm_cmpeq_epi8(block, line_feed)),
                                     _mm_cmpeq_epi8(block, quote));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  while (i < n && text[i] != '/' && text[i] != '\n' && text[i] != '"') ++i;
  return i;
}

// Blanks comments and preprocessor lines (line feeds kept, so offsets and lines stay), collecting the
// comments. Strings are stepped over, so a "//" inside one starts no comment.
void clean(std::string_view text, std::string& c, DtsSource& out, std::vector<std::size_t>& unterminated) {
  c.assign(text.begin(), text.end());
  const auto blank = [&c](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i)
      if (c[i] != '\n') c[i] = ' ';
  };
  bool line_start = true;  // only blanks so far on this line
  bool directive = false;  // inside a preprocessor line
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char ch = text[i];
    if (ch == '/' && i + 1 < n && (text[i + 1] == '*' || text[i + 1] == '/')) {
      const bool block = text[i + 1] == '*';
      std::size_t e;
      std::size_t body_end;
      if (block) {
        const std::size_t close = text.find("*/", i + 2);
        if (close == std::string_view::npos) {
          unterminated.push_back(i);
          body_end = e = n;
        } else {
          body_end = close;
          e = close + 2;
        }
      } else {
        e = text.find('\n', i);
        if (e == std::string_view::npos) e = n;
        body_end = e;
      }
      DtsComment comment;
      comment.begin = i;
      comment.end = e;
      comment.text = trimmed(text.substr(i + 2, body_end - (i + 2)));
      out.comments.push_back(std::move(comment));
      blank(i, e);
      i = e;
      continue;
    }
    if (ch == '\n') {
      // A backslash at the end of a preprocessor line continues it.
      std::size_t k = i;
      while (k > 0 && (text[k - 1] == '\r')) --k;
      if (!(directive && k > 0 && text[k - 1] == '\\')) directive = false;
      line_start = true;
      ++i;
      continue;
    }
    if (directive) {
      if (ch == '"') {
        // A quoted include name may hold "//".
        std::size_t e = i + 1;
        while (e < n && text[e] != '"' && text[e] != '\n') ++e;
        if (e < n && text[e] == '"') ++e;
        blank(i, e);
        i = e;
        continue;
      }
      c[i] = ' ';
      ++i;
      continue;
    }
    if (line_start && ch == '#' && is_directive(text, i)) {
      directive = true;
      c[i] = ' ';
      ++i;
      continue;
    }
    if (!is_space(ch)) line_start = false;
    if (ch == '"') {
      std::size_t e = i + 1;
      while (e < n && text[e] != '"') e += text[e] == '\\' && e + 1 < n ? 2 : 1;
      i = e < n ? e + 1 : n;
      continue;
    }
    ++i;
    // Past the line's first mark, only a comment, a line break or a string changes anything: the text in
    // between is stepped over whole.
    if (!line_start) i = next_stop(text, i);
  }
}

class Reader {
 public:
  Reader(std::string_view text, DtsSource& out, std::vector<DtsCell>& cells) : s_(text), out_(out), cells_(cells) {
    line_starts_.push_back(0);
    for (std::size_t i = s_.find('\n'); i != std::string_view::npos; i = s_.find('\n', i + 1))
      line_starts_.push_back(i + 1);
  }

  // The line (from 1) of an offset. The reader asks in text order nearly always, so the answer is looked
  // for from the last one on, a line or two away; an earlier offset is searched for.
  int line_at(std::size_t offset) const {
    if (offset < line_starts_[last_line_]) {
      const auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
      last_line_ = static_cast<std::size_t>(it - line_starts_.begin()) - 1;
    } else {
      while (last_line_ + 1 < line_starts_.size() && line_starts_[last_line_ + 1] <= offset) ++last_line_;
    }
    return static_cast<int>(last_line_ + 1);
  }

  void run() {
    while (true) {
      skip_space();
      if (eof()) break;
      const std::size_t start = pos_;
      const char ch = s_[pos_];
      if (ch == '}') {
        ++pos_;
        if (stack_.empty()) {
          ignore(start, "a \"}\" that closes no node", "一个没有对应节点的 \"}\"");
        } else {
          stack_.pop_back();
        }
        skip_space();
        if (!eof() && s_[pos_] == ';') ++pos_;
        continue;
      }
      if (ch == ';') {
        ++pos_;
        continue;
      }
      if (ch == '/' && !directive_word(pos_).empty()) {
        read_directive();
        continue;
      }
      if (ch == '/') {
        // The root node, "/ {".
        ++pos_;
        skip_space();
        if (!eof() && s_[pos_] == '{') {
          ++pos_;
          DtsNode node;
          node.name = "/";
          node.line = line_at(start);
          stack_.push_back(std::move(node));
        } else {
          ignore(start, "unreadable text", "无法识别的文本");
          resync();
        }
        continue;
      }
      if (ch == '&') {
        DtsNode node;
        node.line = line_at(start);
        node.reference = read_reference();
        skip_space();
        if (!node.reference.empty() && !eof() && s_[pos_] == '{') {
          ++pos_;
          stack_.push_back(std::move(node));
        } else {
          ignore(start, "unreadable text", "无法识别的文本");
          resync();
        }
        continue;
      }
      if (is_name_char(ch)) {
        read_statement();
        continue;
      }
      ignore(start, "unreadable text", "无法识别的文本");
      ++pos_;
      resync();
    }
    if (!stack_.empty()) ignore_at(stack_.back().line, "a node that is never closed", "一个从未闭合的节点");
  }

 private:
  bool eof() const { return pos_ >= s_.size(); }

  void skip_space() {
    while (!eof() && is_space(s_[pos_])) ++pos_;
  }

  void ignore(std::size_t offset, std::string what, std::string what_cn) {
    ignore_at(line_at(offset), std::move(what), std::move(what_cn));
  }
  void ignore_at(int line, std::string what, std::string what_cn) {
    out_.ignored.push_back({line, std::move(what), std::move(what_cn)});
  }

  // Skips to the end of the statement: past the next ";", or up to a brace, which the loop then reads.
  void resync() {
    // Strings are stepped over whole, so a ";" or brace inside one doesn't stop the search. A "}"
    // is left unread, so that run() closes the enclosing node with it.
    while (!eof()) {
      const char ch = s_[pos_];
      if (ch == ';') {
        ++pos_;
        return;
      }
      if (ch == '{' || ch == '}') {
        if (ch == '{') {
          // An unreadable node header: its body is read as a node without a name.
          DtsNode node;
          node.line = line_at(pos_);
          // Keeps the stack in balance: without this entry the body's "}" would close the node
          // outside it.
          stack_.push_back(std::move(node));
          ++pos_;
        }
        return;
      }
      if (ch == '"') {
        skip_string();
        continue;
      }
      ++pos_;
    }
  }

  // Expects pos_ on the opening quote and leaves it behind the closing one, or at the end of the
  // text if there is none.
  void skip_string() {
    ++pos_;
    while (!eof() && s_[pos_] != '"') pos_ += s_[pos_] == '\\' && pos_ + 1 < s_.size() ? 2 : 1;
    if (!eof()) ++pos_;
  }

  // "/word/" at `p`: the word, or empty.
  std::string_view directive_word(std::size_t p) const {
    std::size_t e = p + 1;
    while (e < s_.size() && (is_alnum(s_[e]) || s_[e] == '-')) ++e;
    if (e == p + 1 || e >= s_.size() || s_[e] != '/') return {};
    return s_.substr(p + 1, e - p - 1);
  }

  void read_directive() {
    const std::size_t start = pos_;
    const std::string word(directive_word(pos_));
    pos_ += word.size() + 2;
    if (word == "include") {
      // /include/ "file": the included text is not read, as #include is not.
      skip_space();
      if (!eof() && s_[pos_] == '"') skip_string();
      return;
    }
    if (word == "bits") {
      ignore(start, "/bits/ outside a property value", "属性值之外的 /bits/");
      resync();
      return;
    }
    ignore(start, fmt::format("/{}/", word), fmt::format("/{}/", word));
    // "/dts-v1/;" and "/plugin/;" end at once; the others run to their ";".
    resync();
  }

  // After "&": "label" or "{/path}"; empty when neither follows.
  std::string read_reference() {
    ++pos_;
    if (!eof() && s_[pos_] == '{') {
      const std::size_t close = s_.find('}', pos_);
      if (close == std::string_view::npos) return {};
      // The braces stay in the result, so a path reference "{/soc}" can be told from a label
      // "soc".
      std::string ref(s_.substr(pos_, close + 1 - pos_));
      pos_ = close + 1;
      return ref;
    }
    const std::size_t b = pos_;
    while (!eof() && is_ident_char(s_[pos_])) ++pos_;
    return std::string(s_.substr(b, pos_ - b));
  }

  std::string read_name() {
    const std::size_t b = pos_;
    while (!eof() && is_name_char(s_[pos_])) ++pos_;
    return std::string(s_.substr(b, pos_ - b));
  }

  // "label: ... name {", "name = value;" or "name;".
  void read_statement() {
    const std::size_t start = pos_;
    std::vector<std::string> labels;
    std::string name = read_name();
    skip_space();
    while (!eof() && s_[pos_] == ':') {
      ++pos_;
      labels.push_back(std::move(name));
      skip_space();
      if (eof() || !is_name_char(s_[pos_])) {
        ignore(start, "a label that names nothing", "一个不指向任何内容的标签");
        resync();
        return;
      }
      name = read_name();
      skip_space();
    }
    if (eof()) {
      ignore(start, "unreadable text", "无法识别的文本");
      return;
    }
    const char ch = s_[pos_];
    if (ch == '{') {
      ++pos_;
      DtsNode node;
      node.name = std::move(name);
      node.labels = std::move(labels);
      node.line = line_at(start);
      stack_.push_back(std::move(node));
      return;
    }
    DtsProperty prop;
    prop.name = std::move(name);
    prop.line = line_at(start);
    if (!stack_.empty()) prop.node = stack_.back();
    prop.depth = stack_.size();
    if (ch == ';') {
      ++pos_;
      out_.properties.push_back(std::move(prop));
      return;
    }
    if (ch != '=') {
      ignore(start, "unreadable text", "无法识别的文本");
      resync();
      return;
    }
    ++pos_;
    prop.has_value = true;
    const std::size_t cells_before = cells_.size();
    if (read_values(prop)) {
      out_.properties.push_back(std::move(prop));
    } else {
      // The cells of a value that is not kept leave the store: the runs are counted off it in order.
      cells_.resize(cells_before);
      ignore(start, fmt::format("property \"{}\": unreadable value", prop.name),
             fmt::format("属性 \"{}\": 无法识别的值", prop.name));
      resync();
    }
  }

  // The value after "=", up to and including its ";". False when it cannot be read.
  bool read_values(DtsProperty& prop) {
    // Room for a few values before the first moves anything: a pin list holds one per pin.
    prop.values.reserve(4);
    while (true) {
      skip_space();
      if (eof()) return false;
      const std::size_t start = pos_;
      const char ch = s_[pos_];
      if (ch == ';') {
        ++pos_;
        return true;
      }
      if (ch == ',') {
        ++pos_;
        continue;
      }
      if (ch == '{' || ch == '}') return false;
      DtsValue v;
      v.line = line_at(start);
      v.begin = start;
      if (ch == '<') {
        v.kind = DtsValue::Cells;
        ++pos_;
        const std::size_t first = cells_.size();
        if (!read_cells()) return false;
        // Where the run lies is known once every cell is read (the store still grows); its length now.
        v.cells = DtsCells(nullptr, cells_.size() - first);
      } else if (ch == '"') {
        v.kind = DtsValue::String;
        skip_string();
        v.text = std::string(s_.substr(start + 1, pos_ > start + 1 ? pos_ - start - 2 : 0));
      } else if (ch == '[') {
        v.kind = DtsValue::Bytes;
        const std::size_t close = s_.find(']', pos_);
        if (close == std::string_view::npos) return false;
        pos_ = close + 1;
        v.text = std::string(s_.substr(start + 1, close - start - 1));
      } else if (ch == '&') {
        v.kind = DtsValue::Reference;
        const std::string ref = read_reference();
        if (ref.empty()) return false;
        v.text = "&" + ref;
      } else if (ch == '/' && directive_word(pos_) == "bits") {
        // "/bits/ 8 <...>": the width goes with the cells that follow.
        pos_ += 6;
        continue;
      } else {
        v.kind = DtsValue::Other;
        while (!eof() && !is_space(s_[pos_]) && s_[pos_] != ',' && s_[pos_] != ';' && s_[pos_] != '{' &&
               s_[pos_] != '}')
          ++pos_;
        if (pos_ == start) return false;
        v.text = std::string(s_.substr(start, pos_ - start));
      }
      v.end = pos_;
      prop.values.push_back(std::move(v));
    }
  }

  // After "<": the cells up to and including ">", added to the store.
  bool read_cells() {
    while (true) {
      skip_space();
      if (eof()) return false;
      const std::size_t start = pos_;
      const char ch = s_[pos_];
      if (ch == '>') {
        ++pos_;
        return true;
      }
      if (ch == ';' || ch == '{' || ch == '}' || ch == '<') return false;
      if (ch == '(') {
        int depth = 0;
        while (!eof()) {
          if (s_[pos_] == '(') ++depth;
          if (s_[pos_] == ')' && --depth == 0) break;
          if (s_[pos_] == ';' || s_[pos_] == '{' || s_[pos_] == '}') return false;
          ++pos_;
        }
        if (eof()) return false;
        ++pos_;
      } else if (ch == '&' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '{') {
        const std::size_t close = s_.find('}', pos_);
        if (close == std::string_view::npos) return false;
        pos_ = close + 1;
      } else if (ch == '\'') {
        const std::size_t close = s_.find('\'', pos_ + 1);
        if (close == std::string_view::npos) return false;
        pos_ = close + 1;
      } else {
        while (!eof() && !has_class(s_[pos_], kCellEnd)) ++pos_;
      }
      cells_.push_back({s_.substr(start, pos_ - start), line_at(start)});
    }
  }

  std::string_view s_;
  DtsSource& out_;
  std::vector<DtsCell>& cells_;  // the cells of the values read so far, in text order
  std::vector<std::size_t> line_starts_;
  mutable std::size_t last_line_ = 0;  // index into line_starts_ of the line last answered
  // The open nodes, innermost last.
  std::vector<DtsNode> stack_;
  std::size_t pos_ = 0;
};

}  // namespace

bool dts_ident_char(char c) { return is_ident_char(c); }

DtsSource read_dts_source(std::string_view text) {
  DtsSource out;
  std::vector<std::size_t> unterminated;
  auto cleaned = std::make_shared<std::string>();
  clean(text, *cleaned, out, unterminated);
  out.cleaned = cleaned;
  auto cells = std::make_shared<std::vector<DtsCell>>();
  Reader reader(*cleaned, out, *cells);
  for (DtsComment& c : out.comments) c.line = reader.line_at(c.begin);
  reader.run();
  // The store is complete: each value's run starts where the one before it ended.
  std::size_t next = 0;
  for (DtsProperty& p : out.properties)
    for (DtsValue& v : p.values) {
      v.cells = DtsCells(cells->data() + next, v.cells.size());
      next += v.cells.size();
    }
  out.cells = cells;
  for (std::size_t at : unterminated)
    out.ignored.push_back({reader.line_at(at), "a comment that is never closed", "一个从未闭合的注释"});
  std::stable_sort(out.ignored.begin(), out.ignored.end(),
                   [](const DtsIgnored& a, const DtsIgnored& b) { return a.line < b.line; });
  return out;
}

}  // namespace ppr

/*
 * Compares, splits, joins, counts and shortens text byte by byte, with no shared state. Case
 * changes touch only ASCII letters, so the bytes of multi-byte UTF-8 characters pass through
 * unchanged in any locale. The case-insensitive tests, lower-casing and voltage keys all rest on
 * one folding function, so they agree on which letters match.
 */
#include "ppr/model/text_util.h"

#include <algorithm>
#include <charconv>

namespace ppr {
namespace {
inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool icontains(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > haystack.size()) return false;
  auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return fold(a) == fold(b); });
  return it != haystack.end();
}

bool iequals(std::string_view a, std::string_view b) {
  // Folding never changes a length, so unequal sizes settle it; this also keeps b[i] in range
  // below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::string to_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string to_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold(c);
  return out;
}

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::size_t start = 0;
  while (true) {
    const std::size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      // The last piece is added even when empty: "a/" gives {"a", ""}, so joining with the same
      // separator restores the text.
      out.emplace_back(s.substr(start));
      break;
    }
    out.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

std::size_t utf8_length(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void append_decimal(std::string& out, long long value) {
  // The longest value takes 20 characters with its sign. to_chars writes no terminator, so `end`
  // bounds the append.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;  // a long long always fits
  out.append(digits, end);
}

bool is_decimal(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string shown_name(std::string_view s, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A byte that does not continue a sequence starts a character.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    // Cutting only where a character starts never splits a sequence. With a limit of 3, "abc"
    // stays whole and "abcd" becomes "abc" plus the mark.
    if (chars == max_chars) return std::string(s.substr(0, i)) + "\u2026";
    ++chars;
  }
  return std::string(s);
}

namespace {
bool blank_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
}  // namespace

std::string voltage_key(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (!blank_char(c)) out += c;
  // Keys compare as text, not as numbers: "1.80V" and "1.8V" stay different.
  return to_lower(out);
}

std::string trim_blanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && blank_char(s[b])) ++b;
  while (e > b && blank_char(s[e - 1])) --e;
  // For an all-blank text both ends meet, which gives an empty string.
  return std::string(s.substr(b, e - b));
}

}  // namespace ppr

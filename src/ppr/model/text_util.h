// Text helpers: the one case-insensitive filter test, splitting and joining, ASCII case changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ppr {

// Case-insensitive (ASCII folding), literal substring test. An empty needle matches everything.
bool icontains(std::string_view haystack, std::string_view needle);

// ASCII case-insensitive equality.
bool iequals(std::string_view a, std::string_view b);

std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);

// Splits at every separator; an empty text gives an empty list, "a//b" gives {"a", "", "b"}.
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);

// Number of code points of a UTF-8 text (continuation bytes are not counted).
std::size_t utf8_length(std::string_view s);

// A name as a window shows it: at most `max_chars` characters (code points), the rest cut and marked
// with "…". Layout of a huge text costs seconds in the toolkit; the stored name stays whole.
std::string shown_name(std::string_view s, std::size_t max_chars = 256);

// A voltage text as voltages compare: blanks removed, ASCII letters in lower case ("1.8 V" is "1.8v").
std::string voltage_key(std::string_view s);

// The text without blanks (space, tab, line breaks, form feed, vertical tab) at either end.
std::string trim_blanks(std::string_view s);

// True when the text is one or more decimal digits and nothing else.
bool is_decimal(std::string_view s);

// Appends a number in decimal, as std::to_string writes it, without a string of its own: for texts that
// write a number per line or per ball.
void append_decimal(std::string& out, long long value);

}  // namespace ppr

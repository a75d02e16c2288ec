#include "ppr/export/dts_tail.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "ppr/store/file_util.h"

namespace ppr {

namespace {

// The generated header of the pinctrl file: its first twelve lines.
constexpr std::size_t kHeaderLines = 12;

// Position just past the first `n` lines (their line feeds included); npos when the text has fewer.
std::size_t after_lines(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) return std::string_view::npos;
    pos = lf + 1;
  }
  return pos;
}

// Position of the line feed that ends the first line exactly "};" after the line exactly `opening`, or
// of the text's end when that line is the last one; npos when there is no such pair of lines.
std::size_t generated_end(std::string_view text, std::string_view opening) {
  bool opened = false;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    const std::string_view line = text.substr(pos, end - pos);
    if (!opened) {
      opened = line == opening;
    } else if (line == "};") {
      return end;
    }
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return std::string_view::npos;
}

std::size_t count_lines(std::string_view tail) {
  // The tail starts with the line feed that ended the generated part.
  const std::string_view own = tail.substr(1);
  if (own.empty()) return 0;
  const auto feeds = static_cast<std::size_t>(std::count(own.begin(), own.end(), '\n'));
  return feeds + (own.back() == '\n' ? 0 : 1);
}

}  // namespace

KeptTail kept_tail(DtsKind kind, std::string_view old_text, std::string_view generated) {
  KeptTail kept;
  if (kind == DtsKind::Pinctrl) {
    const std::size_t header = after_lines(generated, kHeaderLines);
    if (header == std::string_view::npos || old_text.substr(0, header) != generated.substr(0, header)) return kept;
  }
  const std::size_t end = generated_end(old_text, kind == DtsKind::Pinctrl ? "&pinctrl {" : "&pmu_io_domains {");
  if (end == std::string_view::npos || end == old_text.size()) return kept;
  kept.text = std::string(old_text.substr(end));
  kept.lines = count_lines(kept.text);
  return kept;
}

KeptTail export_over(DtsKind kind, const std::filesystem::path& path, std::string generated) {
  std::error_code ec;
  KeptTail out;
  if (std::filesystem::is_regular_file(path, ec)) {
    KeptTail tail = kept_tail(kind, read_file(path), generated);
    out.lines = tail.lines;
    generated += tail.text;
  }
  out.text = std::move(generated);
  return out;
}

}  // namespace ppr

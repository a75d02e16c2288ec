// The engineer's own lines after the generated part of an exported device-tree file.
//
// The generated pinctrl file asks the engineer to add changes at its end. A new export keeps them: the
// generated part of the old file ends at its first line that is exactly "};" after the line "&pinctrl {"
// (after "&pmu_io_domains {" for the IO-domain file), and everything after that line's end, from its
// line feed on, is written again unchanged after the new generated text. A pinctrl file is ours only
// when it begins with the generated header; any other file, or one without the closing line, keeps
// nothing and is replaced as a whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ppr {

enum class DtsKind { Pinctrl, IoDomain };

struct KeptTail {
  std::string text;       // from the line feed that ends the generated part; empty: nothing kept
  std::size_t lines = 0;  // the engineer's lines in it
};

// The tail of `old_text` to keep when `generated` (the new export of the same kind) replaces it.
KeptTail kept_tail(DtsKind kind, std::string_view old_text, std::string_view generated);

// What an export of `generated` writes over the file at `path`: `text` is the generated text followed by
// the tail kept from the file there, `lines` counts the tail's lines. Only a regular file is read; a
// missing file, a device or a pipe keeps nothing. Throws FileError when the file exists but cannot be read.
KeptTail export_over(DtsKind kind, const std::filesystem::path& path, std::string generated);

}  // namespace ppr

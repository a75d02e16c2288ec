/*
 * Checks that a chip description has the member objects a project needs, and turns a GPIO's code
 * into its label. The check overloads hand over from JSON value to document to top level, where
 * the one real test sits; it looks at each member's kind, not its contents. The label lookup
 * throws nothing for missing or oddly typed entries, but answers nullopt.
 */
#include "ppr/model/chip_description.h"

#include <cctype>

#include <fmt/format.h>

#include "ppr/model/chip_error.h"
#include "ppr/store/json_reader.h"

namespace ppr {

void check_chip_description(const Json& chip, const fs::path& file) {
  check_chip_description(*JsonDocument::from_value(chip), file);
}

void check_chip_description(const JsonDocument& doc, const fs::path& file) {
  check_chip_description(top_level_of(doc.root()), file);
}

void check_chip_description(const JsonTopLevel& chip, const fs::path& file) {
  if (!chip.is_object) throw ChipDataError(fmt::format("{}: the chip description is not a JSON object", file.string()));
  for (const char* key : {"pin", "ip", "power_domain", "pull", "drive_strength", "slew", "schmitt"}) {
    const JsonTopLevelMember* member = chip.find(key);
    if (!member)
      throw ChipDataError(fmt::format("{}: the chip description lacks the member \"{}\"", file.string(), key));
    if (member->kind != JsonKind::Object)
      throw ChipDataError(fmt::format("{}: the chip description's member \"{}\" is not an object", file.string(), key));
  }
}

std::optional<std::string> gpio_reset_label(const Json* table, std::string_view gpio) {
  if (!table || !table->is_object() || gpio.empty()) return std::nullopt;
  const auto labels = table->find("key_value");
  if (labels == table->end() || !labels->is_object()) return std::nullopt;
  std::string key(gpio);
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char cast.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto code = table->find(key);
  if (code == table->end()) return std::nullopt;
  std::string code_text;
  // JSON object keys are text, so code 2 is looked up as "2"; a code such as 2.0 or true gives no
  // label.
  if (code->is_number_integer()) {
    code_text = std::to_string(code->get<long long>());
  } else if (code->is_string()) {
    code_text = code->get<std::string>();
  } else {
    return std::nullopt;
  }
  const auto label = labels->find(code_text);
  // Testing the kind first keeps get from throwing on a label that is not text.
  if (label == labels->end() || !label->is_string()) return std::nullopt;
  return label->get<std::string>();
}

}  // namespace ppr

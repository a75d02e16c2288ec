// The data library's probe reads a file's top level without building its document. It must take exactly
// the texts that the document parser takes, with the same message for those it refuses, and read the same
// top level from them: a malformed part anywhere in a file, however deep, refuses the whole file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ppr/store/file_util.h"
#include "ppr/store/json_reader.h"
#include "scratch.h"

using namespace ppr;

namespace {

// What a reader made of a text: its top level, or the kind and message of what it threw.
struct Outcome {
  JsonTopLevel top;
  std::string error;  // "syntax: ...", "depth: ..." or empty
};

bool same_top(const JsonTopLevel& a, const JsonTopLevel& b) {
  if (a.is_object != b.is_object || a.members.size() != b.members.size()) return false;
  for (std::size_t i = 0; i < a.members.size(); ++i)
    if (a.members[i].key != b.members[i].key || a.members[i].kind != b.members[i].kind ||
        a.members[i].text != b.members[i].text)
      return false;
  return true;
}

Outcome by_document(const std::string& text) {
  Outcome o;
  simdjson::dom::parser parser = make_json_parser();
  try {
    o.top = top_level_of(parse_document(parser, std::string_view(text)));
  } catch (const JsonSyntaxError& e) {
    o.error = std::string("syntax: ") + e.what();
  } catch (const JsonDepthError& e) {
    o.error = std::string("depth: ") + e.what();
  }
  return o;
}

Outcome by_probe(JsonProbe& probe, const fs::path& file) {
  Outcome o;
  try {
    o.top = probe.read(file, kMaxChipFileSize);
  } catch (const JsonSyntaxError& e) {
    o.error = std::string("syntax: ") + e.what();
  } catch (const JsonDepthError& e) {
    o.error = std::string("depth: ") + e.what();
  }
  return o;
}

std::string arrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A chip file whose "pin" member holds `value`: the part in question is never the chip's name.
std::string in_pin(const std::string& value) { return R"({"chip": "X", "pin": )" + value + R"(, "ip": {}})"; }

}  // namespace

TEST(JsonProbe, TakesWhatTheDocumentParserTakesAndNothingElse) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases{
      // Valid texts: the walk alone takes them.
      {"members of every kind", R"({"chip": "X", "n": -0.5e3, "t": true, "f": false, "z": null, "a": [1, [2, {}]]})",
       true},
      {"chip after other members", R"({"pin": {"A1": {"name": "x"}}, "ip": [], "chip": "LATE"})", true},
      {"a repeated chip: the last counts, at the first place", R"({"chip": "OLD", "pin": {}, "chip": "NEW"})", true},
      {"a repeated member changes kind", R"({"pin": "text", "chip": "X", "pin": {"A1": 1}})", true},
      {"an escaped key and text", R"({"ch\u0069p": "X\u00e9\ud83d\ude00\n", "k\"q": 1})", true},
      {"a chip that is no text", R"({"chip": 7, "name": ["a"]})", true},
      {"a root array", R"([{"chip": "X"}, 1, "two"])", true},
      {"a root text", R"("chip")", true},
      {"a root number", "12.5", true},
      {"a root literal", "null", true},
      {"an empty object with blanks around", " \n {} \t\r\n", true},
      {"big numbers", in_pin("[18446744073709551615, -9223372036854775808, 1.7976931348623157e308]"), true},
      {"UTF-8 in texts", in_pin("[\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"]"), true},
      // Malformed, and only in a nested value: a walk that skipped the values would take them.
      {"a missing comma between members", in_pin(R"({"a": 1 "b": 2})"), false},
      {"a missing colon", in_pin(R"({"a" 1})"), false},
      {"a missing comma between elements", in_pin("[1 2]"), false},
      {"a comma after the last element", in_pin("[1, 2,]"), false},
      {"a comma after the last member", in_pin(R"({"a": 1,})"), false},
      {"a key that is no text", in_pin("{1: 2}"), false},
      {"a bracket closed by a brace", in_pin("[1}"), false},
      {"a leading zero", in_pin("[01]"), false},
      {"a fraction without digits", in_pin("[1.]"), false},
      {"a lone minus", in_pin("[-]"), false},
      {"an exponent without digits", in_pin("[1e]"), false},
      {"a number too large for a double", in_pin("[1e400]"), false},
      {"an integer beyond 64 bits", in_pin("[18446744073709551616]"), false},
      {"a misspelt literal", in_pin("[tru]"), false},
      {"a literal run on", in_pin("[nullx]"), false},
      {"an unknown escape", in_pin(R"(["\x"])"), false},
      {"a short unicode escape", in_pin(R"(["\u12"])"), false},
      {"a lone surrogate", in_pin(R"(["\ud800"])"), false},
      {"an unknown escape in a key", in_pin(R"({"\q": 1})"), false},
      {"a control character in a text", in_pin("[\"a\x01z\"]"), false},
      {"invalid UTF-8 in a text", in_pin("[\"\xff\"]"), false},
      {"truncated inside a nested value", R"({"chip": "X", "pin": {"a": [1, 2)", false},
      {"truncated after the last member", R"({"chip": "X", "pin": {})", false},
      {"an unclosed text", R"({"chip": "X", "pin": "abc})", false},
      // Malformed at the top.
      {"empty", "", false},
      {"blanks only", "  \n", false},
      {"a second root value", R"({"chip": "X"} {})", false},
      {"a brace too many", R"({"chip": "X"}})", false},
      {"a word after the root", R"({"chip": "X"} x)", false},
      {"a comma after the root", R"({"chip": "X"},)", false},
      {"a root text with more after it", R"("chip" 1)", false},
      {"a bare word", "chip", false},
      {"a root literal run on", "false1", false},
      {"a root null run on", "nullx", false},
      {"a root number run on", "12a", false},
      {"nested one level deeper than the limit", in_pin(arrays(kMaxJsonDepth)), false},
      {"a root one level deeper than the limit", arrays(kMaxJsonDepth + 1), false},
  };
  scratch::ScratchDir dir;
  JsonProbe probe;  // one probe for all, as the scan reads a folder
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "chip.json";
    write_file_atomic(file, c.text, LineEnd::LF);
    const Outcome document = by_document(c.text);
    const Outcome probed = by_probe(probe, file);
    ASSERT_EQ(document.error.empty(), c.valid) << document.error;
    EXPECT_EQ(probed.error, document.error);
    EXPECT_TRUE(same_top(probed.top, document.top));
    // The walk alone takes a valid object or array; a document is built only to say what is wrong with a
    // text, or for a value alone, which is never a description.
    const std::size_t first = c.text.find_first_not_of(" \t\r\n");
    const bool container = first != std::string::npos && (c.text[first] == '{' || c.text[first] == '[');
    if (c.valid) {
      EXPECT_EQ(probe.walked(), container);
    }
  }
}

TEST(JsonProbe, ReadsTheTopLevelByTheRepeatedKeyRule) {
  scratch::ScratchDir dir;
  write_file_atomic(dir / "a.json", R"({"pin": "text", "chip": "OLD", "ip": {}, "chip": "NEW", "pin": {"A1": 1}})",
                    LineEnd::LF);
  JsonProbe probe;
  const JsonTopLevel& top = probe.read(dir / "a.json", kMaxChipFileSize);
  ASSERT_TRUE(top.is_object);
  ASSERT_EQ(top.members.size(), 3u);
  EXPECT_EQ(top.members[0].key, "pin");
  EXPECT_EQ(top.members[0].kind, JsonKind::Object);
  EXPECT_EQ(top.members[1].key, "chip");
  EXPECT_EQ(top.text("chip"), "NEW");
  EXPECT_EQ(top.members[2].key, "ip");
  EXPECT_EQ(top.text("pin"), std::nullopt);
  EXPECT_EQ(top.find("absent"), nullptr);
  // The same rule as the program's value of the file.
  EXPECT_EQ(read_json_file(dir / "a.json").at("chip"), "NEW");
}

// Texts of many sizes read in turn by one probe, the largest first and after a refused one: every read
// sees its own text, not what an earlier, longer one left in the buffer.
TEST(JsonProbe, OneProbeReadsFilesOfAnySizeInTurn) {
  scratch::ScratchDir dir;
  const std::string pad(200000, ' ');
  const std::vector<std::pair<std::string, std::string>> files{
      {R"({"chip": "LONG", "pad": ")" + std::string(100000, 'x') + "\"}", "LONG"},
      {R"({"chip": "SHORT"})", "SHORT"},
      {R"({"chip": "CUT", "pin": [1, 2)", ""},
      {R"({"chip": "S"})" + pad, "S"},
      {R"({"chip": "T"})", "T"},
  };
  JsonProbe probe;
  probe.reserve(1000);
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    const fs::path file = dir / ("f" + std::to_string(i) + ".json");
    write_file_atomic(file, files[i].first, LineEnd::LF);
    if (files[i].second.empty()) {
      EXPECT_THROW(probe.read(file, kMaxChipFileSize), JsonSyntaxError);
      continue;
    }
    EXPECT_EQ(probe.read(file, kMaxChipFileSize).text("chip"), files[i].second);
    EXPECT_EQ(probe.text().view(), files[i].first);
  }
  // A file over the limit is refused before it is read, as read_file refuses it.
  write_file_atomic(dir / "big.json", R"({"chip": "BIG"})", LineEnd::LF);
  try {
    probe.read(dir / "big.json", 10);
    ADD_FAILURE() << "a file over the limit was read";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("larger than 10 bytes"), std::string::npos) << e.what();
  }
}

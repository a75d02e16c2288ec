// The reader builds the same value as the writer's own parser would, member order, number kinds and
// repeated keys included: what is read and written again must come out byte for byte as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ppr/store/file_util.h"
#include "ppr/store/view_index.h"

using namespace ppr;

namespace {

// An object of `n` members "k0".."k{n-1}" with values 0..n-1, then `tail` appended inside the braces.
std::string wide_object(int n, const std::string& tail) {
  std::string text = "{";
  for (int i = 0; i < n; ++i) text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
  return text + tail + "}";
}

}  // namespace

TEST(JsonReader, BuildsWhatTheWritersParserBuilds) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases{
      {"member order as written", R"({"zeta": 1, "alpha": [true, false, null], "mid": {"b": "x", "a": "y"}})"},
      {"a repeated key keeps its first place and its last value", R"({"a": 1, "b": 2, "a": 3})"},
      {"a repeated key in a wide object", wide_object(40, R"(, "k3": "again", "k39": [1])")},
      {"whole numbers, signed and not",
       "[0, 7, -7, 9223372036854775807, -9223372036854775808, "
       "18446744073709551615]"},
      {"fractions and exponents", "[1.0, -2.5, 1e2, 1E-3, 0.1, 123456789.125]"},
      {"escapes and text beyond ASCII", R"(["\u0000\t\"\\\/", "\u00e9\u4e2d", "中文", "\ud83d\ude00"])"},
      // Read as an unsigned zero, the writer's parser makes it a signed one: equal, and written alike.
      {"minus zero", R"({"z": -0})"},
      {"empty containers", R"({"o": {}, "a": [], "s": ""})"},
      {"a value alone", "\"text\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json read = parse_json(c.text);
    const Json reference = Json::parse(c.text);
    EXPECT_EQ(read, reference);
    EXPECT_EQ(dump_json(read), dump_json(reference));
    // The kind of a number shows in the writer's output of some values and in comparisons with integers.
    if (read.is_array()) {
      for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].type(), reference[i].type()) << i;
    }
  }
  const Json repeated = parse_json(wide_object(40, R"(, "k3": "again")"));
  EXPECT_EQ(repeated.size(), 40u);
  EXPECT_EQ(std::next(repeated.begin(), 3).key(), "k3");
  EXPECT_EQ(repeated.at("k3"), "again");
}

// Grown from its smallest size far past it, every key keeps the first position it was given and a repeat
// adds nothing; keys never added are not found, including ones that share a prefix with stored keys.
TEST(ViewIndex, KeepsFirstPositionsWhileItGrows) {
  std::vector<std::string> table;
  ViewIndex index;
  const auto key_at = [&table](std::size_t at) { return std::string_view(table[at]); };
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3000; ++i) {
      const std::string key = "sig" + std::to_string(i);
      const auto [at, added] = index.insert(key, table.size(), key_at);
      EXPECT_EQ(added, round == 0) << key;
      if (added) table.push_back(key);
      ASSERT_EQ(at, static_cast<std::size_t>(i)) << key;
    }
  EXPECT_EQ(table.size(), 3000u);
  for (int i = 0; i < 3000; i += 7) EXPECT_EQ(index.find("sig" + std::to_string(i), key_at), i);
  for (const char* absent : {"", "sig", "sig3000", "sig12a", "SIG1"})
    EXPECT_EQ(index.find(absent, key_at), std::nullopt) << absent;
}

// A key's hash depends on each of its bytes, at every length the hash reads in its own way (short, one
// word, two overlapping words, runs of sixteen bytes): a change of any one byte gives another hash, and
// so does a key one byte shorter.
TEST(ViewIndex, EveryByteOfAKeyCountsInItsHash) {
  for (std::size_t n = 0; n <= 70; ++n) {
    std::string key;
    for (std::size_t i = 0; i < n; ++i) key += static_cast<char>('A' + (i * 7) % 26);
    const std::size_t hash = ViewIndex::hash_of(key);
    EXPECT_EQ(ViewIndex::hash_of(std::string(key)), hash);
    if (n > 0) {
      EXPECT_NE(ViewIndex::hash_of(std::string_view(key).substr(0, n - 1)), hash) << n;
    }
    for (std::size_t i = 0; i < n; ++i) {
      std::string changed = key;
      changed[i] ^= 0x20;
      EXPECT_NE(ViewIndex::hash_of(changed), hash) << "length " << n << ", byte " << i;
    }
  }
}

TEST(JsonReader, RefusesWhatIsNotJson) {
  for (const std::string text : {"", "{", "[1, 2", "{\"a\" 1}", "[1,]", "{\"a\": 1,}", "nul", "\"\xff\"", "[1] [2]",
                                 "{\"a\": 01}", "\"unterminated"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parse_json(text), JsonSyntaxError);
    EXPECT_ANY_THROW(Json::parse(text));  // the writer's parser refuses them as well
  }
}

// Every shipped chip description and template reads as the writer's parser reads it.
TEST(JsonReader, ShippedFilesReadAsBefore) {
  std::vector<fs::path> files;
  for (const char* ext : {".json", ".ppr"})
    for (const fs::path& f : list_files(fs::path(MUXSMITH_SOURCE_DIR) / "data", ext)) files.push_back(f);
  ASSERT_GE(files.size(), 4u);
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    const std::string text = read_file(f);
    const Json read = parse_json(text);
    const Json reference = Json::parse(text);
    EXPECT_EQ(read, reference);
    EXPECT_EQ(dump_json(read), dump_json(reference));
  }
}

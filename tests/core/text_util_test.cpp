#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ppr/model/ordered_table.h"
#include "ppr/model/text_util.h"
#include "ppr/store/name_index.h"

using namespace ppr;

TEST(TextUtil, IcontainsIsCaseInsensitiveAndLiteral) {
  struct Case {
    const char* hay;
    const char* needle;
    bool expected;
  };
  // "(" and "." would be special in a regular expression; here they match only themselves, and an
  // empty needle is found in any text.
  const Case cases[] = {
      {"A10", "a1", true},      {"gpio7a", "GPIO7", true},    {"UART(1)", "(", true}, {"UART1", "(", false},
      {"A.B", ".", true},       {"AB", ".", false},           {"ab", "", true},       {"", "a", false},
      {"uart", "uarts", false}, {"Uart2_Tx", "ART2_t", true},
  };
  for (const auto& c : cases) EXPECT_EQ(icontains(c.hay, c.needle), c.expected) << c.hay << " / " << c.needle;
}

TEST(TextUtil, SplitKeepsEmptyPartsButEmptyTextGivesNone) {
  EXPECT_TRUE(split("", '/').empty());
  EXPECT_EQ(split("a//b", '/'), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(join({"a", "b", "c"}, "/"), "a/b/c");
  // Four bytes but two characters: "a" and one three-byte sequence.
  EXPECT_EQ(utf8_length("a\xe5\xbc\x95"), 2u);
}

TEST(OrderedTable, OverwriteKeepsPlaceAndEraseReindexes) {
  OrderedTable<int> t;
  t.put("b", 1);
  t.put("a", 2);
  t.put("c", 3);
  // Rewriting an existing key changes its value in place, so "b" stays at index 0 and the size
  // stays 3.
  t.put("b", 9);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t.at(0).first, "b");
  EXPECT_EQ(t.at(0).second, 9);
  EXPECT_TRUE(t.erase("b"));
  EXPECT_FALSE(t.erase("b"));
  // Erasing index 0 moves "c" from 2 to 1, so stored positions must shift too.
  EXPECT_EQ(*t.position("c"), 1u);
  EXPECT_EQ(*t.find("c"), 3);
  EXPECT_EQ(t.find("zz"), nullptr);
}

// Puts, overwrites and erases in a fixed random order, checked after each step against a plain list: the
// index must find every key at its row's position and no erased one, whatever runs the erases break up.
TEST(OrderedTable, AgreesWithAPlainListThroughPutsAndErases) {
  OrderedTable<int> t;
  std::vector<std::pair<std::string, int>> list;
  std::mt19937 random(7);
  const auto listed = [&list](const std::string& key) {
    return std::find_if(list.begin(), list.end(), [&](const auto& row) { return row.first == key; });
  };
  for (int step = 0; step < 20000; ++step) {
    const std::string key = "k" + std::to_string(random() % 600);
    if (random() % 3 == 0) {
      const auto it = listed(key);
      EXPECT_EQ(t.erase(key), it != list.end()) << key;
      if (it != list.end()) list.erase(it);
    } else {
      t.put(key, step);
      if (const auto it = listed(key); it != list.end())
        it->second = step;
      else
        list.emplace_back(key, step);
    }
    if (step % 97 != 0) continue;
    ASSERT_EQ(t.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      ASSERT_EQ(t.at(i).first, list[i].first);
      ASSERT_EQ(t.position(list[i].first), std::optional<std::size_t>(i)) << list[i].first;
      ASSERT_EQ(*t.find(list[i].first), list[i].second);
    }
    for (int k = 0; k < 600; ++k) {
      const std::string absent = "k" + std::to_string(k);
      if (listed(absent) == list.end()) {
        ASSERT_EQ(t.find(absent), nullptr) << absent;
      }
    }
  }
  // A copy finds its own rows.
  const OrderedTable<int> copy = t;
  for (const auto& [key, value] : list) EXPECT_EQ(*copy.find(key), value);
}

TEST(TextUtil, ShownNameCutsWholeCharactersAndMarksTheCut) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  };
  const std::vector<Case> cases{
      {"board", 5, "board"},
      {"boards", 5, "board\xe2\x80\xa6"},
      {"", 3, ""},
      // Three-byte characters are never split: two of them, then the mark.
      {"\xe5\xbc\x95\xe8\x84\x9a\xe6\x9d\xbf", 2, "\xe5\xbc\x95\xe8\x84\x9a\xe2\x80\xa6"},
      {"\xe5\xbc\x95\xe8\x84\x9a", 2, "\xe5\xbc\x95\xe8\x84\x9a"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_name(c.in, c.max), c.out) << c.in;
  // With no limit given, 256 characters are kept and the mark adds one.
  EXPECT_EQ(utf8_length(shown_name(std::string(100000, 'x'))), 257u);
}

// The name index finds short names by number and long ones by text, keeps a repeated name's first place,
// grows past the room it was made with, and a copy finds its names after the original is gone.
TEST(NameIndex, FindsShortAndLongNamesAndACopyStandsAlone) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i)
    names.push_back(i % 3 == 0 ? "LONG_NAME_" + std::to_string(i) : "P" + std::to_string(i));
  names.push_back("");
  auto original = std::make_unique<NameIndex>(4);  // far less room than names
  for (std::size_t i = 0; i < names.size(); ++i) original->add(names[i], i);
  original->add("P1", 999);           // a repeated short name
  original->add("LONG_NAME_0", 999);  // a repeated long name
  const NameIndex copy = *original;
  original.reset();
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(copy.find(names[i]), std::optional<std::size_t>(i)) << names[i];
  for (const char* absent : {"P300", "LONG_NAME_3x", "LONG_NAME_1", "Q", "P1 "})
    EXPECT_FALSE(copy.find(absent)) << absent;
}

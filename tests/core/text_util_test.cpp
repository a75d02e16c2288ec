/*
 * Checks the text helpers for searching, splitting, joining and shortening by UTF-8 character, and
 * a keyed table whose entries keep their insertion order.
 */
#include <gtest/gtest.h>

#include "ppr/model/ordered_table.h"
#include "ppr/model/text_util.h"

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

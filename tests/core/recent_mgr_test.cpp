/*
 * Checks a bounded, ordered list of name and path pairs, where position matters: adding appends,
 * opening moves to the front, and a full list gives up its last entry. Most behaviour is driven by
 * a table whose rows hold a start list, a run of operations with their expected results, and the
 * final list. The remaining tests cover lookup, the ids handed out while iterating, and a limit
 * other than five.
 */
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "ppr/store/recent_mgr.h"

using namespace ppr;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies the list into a plain vector, so a comparison checks the order as well as the content.
Entries entries_of(const RecentMgr& m) {
  Entries out;
  for (const auto& [name, path] : m.DictData()) out.emplace_back(name, path);
  return out;
}

OrderedTable<std::string> table_of(const Entries& e) {
  OrderedTable<std::string> t;
  for (const auto& [name, path] : e) t.put(name, path);
  return t;
}

// One step of a table row. Name and path stay empty for the kinds that take no such arguments.
struct Op {
  enum Kind { Add, Open, Set, Extend, Filter, Clear } kind;
  std::string name, path;
  // Left as nullopt for operations that return nothing, which makes the same comparison work for
  // every kind.
  std::optional<bool> returns;  // for add and set
  Entries members = {};         // for extend
};

struct Case {
  const char* title;
  Entries start;
  std::vector<Op> ops;
  Entries expected;
};

// Exactly fills a list with limit 5, so the next new name must push an entry out.
const Entries kFive = {{"a", "/p/a"}, {"b", "/p/b"}, {"c", "/p/c"}, {"d", "/p/d"}, {"e", "/p/e"}};

}  // namespace

TEST(RecentMgr, OperationsTable) {
  // Seven members extended into an empty list act like seven adds: p1 to p5 fill it, p6 replaces
  // p5 at the end, then p7 replaces p6, leaving p1 to p4 and p7.
  const Case cases[] = {
      {"add appends new names", {}, {{Op::Add, "x", "/x", true}, {Op::Add, "y", "", true}}, {{"x", "/x"}, {"y", ""}}},
      {"add of a listed name changes nothing", {{"x", "/x"}}, {{Op::Add, "x", "/other", false}}, {{"x", "/x"}}},
      {"add to a full list drops the last entry first",
       kFive,
       {{Op::Add, "f", "/p/f", true}},
       {{"a", "/p/a"}, {"b", "/p/b"}, {"c", "/p/c"}, {"d", "/p/d"}, {"f", "/p/f"}}},
      {"open of a new name puts it first and drops the last of a full list",
       kFive,
       {{Op::Open, "x", "/x", std::nullopt}},
       {{"x", "/x"}, {"a", "/p/a"}, {"b", "/p/b"}, {"c", "/p/c"}, {"d", "/p/d"}}},
      {"open of a listed name moves it first with the new path and drops nothing",
       kFive,
       {{Op::Open, "e", "/new/e", std::nullopt}},
       {{"e", "/new/e"}, {"a", "/p/a"}, {"b", "/p/b"}, {"c", "/p/c"}, {"d", "/p/d"}}},
      {"open on an empty list", {}, {{Op::Open, "x", "", std::nullopt}}, {{"x", ""}}},
      {"set replaces a listed path in place and refuses an unlisted name",
       {{"a", "/a"}, {"b", "/b"}},
       {{Op::Set, "a", "/a2", true}, {Op::Set, "zz", "/zz", false}},
       {{"a", "/a2"}, {"b", "/b"}}},
      {"extend with seven members keeps the first four and the seventh",
       {},
       {{Op::Extend,
         "",
         "",
         std::nullopt,
         {{"p1", "1"}, {"p2", "2"}, {"p3", "3"}, {"p4", "4"}, {"p5", "5"}, {"p6", "6"}, {"p7", "7"}}}},
       {{"p1", "1"}, {"p2", "2"}, {"p3", "3"}, {"p4", "4"}, {"p7", "7"}}},
      {"extend skips listed names",
       {{"b", "/old"}},
       {{Op::Extend, "", "", std::nullopt, {{"a", "/a"}, {"b", "/new"}}}},
       {{"b", "/old"}, {"a", "/a"}}},
      {"filterdata drops entries without a path and keeps the order",
       {{"a", ""}, {"b", "/b"}, {"c", ""}, {"d", "/d"}, {"e", ""}},
       {{Op::Filter, "", "", std::nullopt}},
       {{"b", "/b"}, {"d", "/d"}}},
      {"clear empties the list", kFive, {{Op::Clear, "", "", std::nullopt}}, {}},
  };
  for (const auto& c : cases) {
    RecentMgr m(150, 5);
    // The start list goes through add as well, so it must not exceed five entries, or its own tail
    // would be dropped before the first operation.
    for (const auto& [name, path] : c.start) m.add(name, path);
    for (const auto& op : c.ops) {
      // Declared anew for each operation, so a result from the previous step cannot leak into this
      // check.
      std::optional<bool> got;
      switch (op.kind) {
        case Op::Add:
          got = m.add(op.name, op.path);
          break;
        case Op::Open:
          m.open(op.name, op.path);
          break;
        case Op::Set:
          got = m.set(op.name, op.path);
          break;
        case Op::Extend:
          m.extend(table_of(op.members));
          break;
        case Op::Filter:
          m.filterdata();
          break;
        case Op::Clear:
          m.clear();
          break;
      }
      EXPECT_EQ(got, op.returns) << c.title << ": " << op.name;
    }
    EXPECT_EQ(entries_of(m), c.expected) << c.title;
  }
}

TEST(RecentMgr, GetAnswersAbsentForUnlistedNames) {
  RecentMgr m(150, 5);
  m.add("board", "/prj/board.ppr");
  m.add("fresh", "");
  EXPECT_EQ(m.get("board"), std::optional<std::string>("/prj/board.ppr"));
  // A listed name with an empty path gives an empty string, so callers can tell it from an
  // unlisted one.
  EXPECT_EQ(m.get("fresh"), std::optional<std::string>(""));
  EXPECT_EQ(m.get("Board"), std::nullopt);  // names are exact text
}

TEST(RecentMgr, IterationYieldsMenuIdsFromTheBaseAndRestartsEachTime) {
  RecentMgr m(150, 5);
  m.add("a", "/a");
  m.add("b", "/b");
  m.open("c", "/c");
  // Ids follow the current position, not the entry: c was opened last, stands first and gets 150.
  // The second round must start at 150 again.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::tuple<int, std::string, std::string>> seen;
    for (const auto& e : m) seen.emplace_back(e.id, e.name, e.path);
    const std::vector<std::tuple<int, std::string, std::string>> expected = {
        {150, "c", "/c"}, {151, "a", "/a"}, {152, "b", "/b"}};
    EXPECT_EQ(seen, expected) << "round " << round;
  }
}

TEST(RecentMgr, LimitFollowsTheConstructor) {
  RecentMgr m(10, 2);
  EXPECT_TRUE(m.add("a", "1"));
  EXPECT_TRUE(m.add("b", "2"));
  // The full list a, b loses its last entry b before c is appended, which leaves a, c. Opening d
  // then drops c and puts d in front, giving d, a.
  EXPECT_TRUE(m.add("c", "3"));
  EXPECT_EQ(entries_of(m), (Entries{{"a", "1"}, {"c", "3"}}));
  m.open("d", "4");
  EXPECT_EQ(entries_of(m), (Entries{{"d", "4"}, {"a", "1"}}));
}

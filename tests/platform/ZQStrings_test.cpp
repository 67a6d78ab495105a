/*
 * Pins down the behaviour of the string list and of the sparse string through their public calls.
 * The list tests treat lines as name and value pairs, convert whole lists to and from delimited or
 * multi-line text, and check sorted order, duplicates and index errors. Settings such as the
 * separator, the delimiter or the sorted flag are made on a list before the calls that depend on
 * them. One test counts live objects to show which list frees them.
 */
#include "platform/ZQStrings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ZQException.h"

using zq::TStringList;

TEST(StringList, NameValueLinesAreCaseInsensitive) {
  TStringList l;
  l.SetValue("Alpha", "1");
  l.SetValue("beta", "x=y");
  EXPECT_EQ(l.Values("ALPHA"), "1");
  EXPECT_EQ(l.Values("Beta"), "x=y");
  EXPECT_EQ(l.Names(1), "beta");
  EXPECT_EQ(l.ValueFromIndex(1), "x=y");
  l.SetValue("alpha", "2");  // replaces in place
  // The whole line is rewritten, so the stored name takes the spelling of the latest call: "Alpha"
  // becomes "alpha".
  EXPECT_EQ(l[0], "alpha=2");
  l.SetValue("ALPHA", "");   // empty value removes the line
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(l.IndexOfName("missing"), -1);
  l.Add("plain");            // a line without separator has no name
  EXPECT_EQ(l.IndexOfName("plain"), -1);
  EXPECT_EQ(l.Values("plain"), "");
}

// The name lookup agrees with the plain rule, "the text before the first separator equals the
// name", on lines that bend it: a value holding the separator, an empty name, a name holding the
// separator, a repeated name, accented letters, a case-sensitive list and a letter as separator,
// whose case folds.
TEST(StringList, NameLookupFollowsTheFirstSeparator) {
  // Linear scan that returns the first match, or -1. In "a=b=c" the head is "a", so neither "a=b"
  // nor "a=" can find that line.
  auto reference = [](const TStringList& l, std::string_view name) {
    for (int i = 0; i < l.Count(); ++i) {
      const std::string& s = l[i];
      const std::size_t p = s.find(l.NameValueSeparator);
      if (p == std::string::npos) continue;
      const std::string_view head(s.data(), p);
      if (l.CaseSensitive ? head == name : zq::SameText(head, name)) return i;
    }
    return -1;
  };
  const struct {
    char sep;
    bool caseSensitive;
    std::vector<std::string> lines;
    std::vector<std::string> names;
  } cases[] = {
      {'=', false,
       {"a=b=c", "=empty", "plain", "Key=1", "KEY=2", "ab=3", "\xC9t\xE9=4", "a=b=d"},
       {"a", "a=b", "", "key", "kEy", "ab", "a=", "\xE9T\xC9", "plain", "k", "Key=1"}},
      {'=', true, {"Key=1", "key=2", "KEY"}, {"key", "KEY", "Key", "kEY"}},
      {'x', false, {"axbx1", "aXbxc", "Xx", "abx1", "ABX2"}, {"a", "aXb", "axb", "", "ab", "AB", "aX"}},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.NameValueSeparator = c.sep;
    l.CaseSensitive = c.caseSensitive;
    for (const auto& s : c.lines) l.Add(s);
    for (const auto& name : c.names) {
      SCOPED_TRACE(std::string(1, c.sep) + " " + name);
      const int want = reference(l, name);
      EXPECT_EQ(l.IndexOfName(name), want);
      EXPECT_EQ(l.Values(name), want < 0 ? "" : l.ValueFromIndex(want));
    }
  }
}

TEST(StringList, MovedLinesKeepTheListRules) {
  TStringList l;
  std::string a = "a=1";
  l.Reserve(4);
  // Index 0 also shows that reserving room adds no lines.
  EXPECT_EQ(l.Add(std::move(a)), 0);
  EXPECT_EQ(l.Values("A"), "1");
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Add(std::string("b"));
  sorted.Add(std::string("a"));
  EXPECT_EQ(sorted.Add(std::string("B")), 1);  // an ignored duplicate, as with a copied line
  EXPECT_EQ(sorted.ToVector(), (std::vector<std::string>{"a", "b"}));
}

// A sparse text reads, compares and joins as the string it holds.
TEST(SparseStr, BehavesAsItsString) {
  using zq::TSparseStr;
  TSparseStr s;
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s, "");
  EXPECT_EQ(s.str(), std::string());
  s = "abc";
  TSparseStr copy = s;
  s += ",d";
  EXPECT_EQ(s, "abc,d");
  EXPECT_EQ(copy, "abc");  // copies do not share the text
  EXPECT_EQ(s.size(), 5u);
  EXPECT_EQ(s[1], 'b');
  EXPECT_EQ(s.find(','), 3u);
  EXPECT_EQ(s.substr(4), "d");
  EXPECT_NE(s, copy);
  EXPECT_EQ(copy, std::string("abc"));
  EXPECT_EQ(":" + copy, ":abc");
  EXPECT_EQ(std::string("x") + copy + "y", "xabcy");
  // These parameter types make the calls below compile only if the sparse string converts
  // implicitly to both a string reference and a view.
  auto viaRef = [](const std::string& t) { return t.size(); };
  auto viaView = [](std::string_view t) { return t.size(); };
  EXPECT_EQ(viaRef(s), 5u);
  EXPECT_EQ(viaView(s), 5u);
  s.Mut().replace(0, 3, "z");
  EXPECT_EQ(s, "z,d");
  s = std::string();
  EXPECT_TRUE(s.empty());
  // The comparison reads through the pointer, so an empty text must still give a terminated
  // string, not null.
  EXPECT_EQ(s.c_str(), std::string());
  TSparseStr moved = std::move(copy);
  EXPECT_EQ(moved, "abc");
  s.assign("text\0more", 4);
  EXPECT_EQ(s, "text");
  std::ostringstream out;
  out << s;
  EXPECT_EQ(out.str(), "text");
}

TEST(StringList, CommaTextQuotesAndParses) {
  // Each case is checked in both directions. A single empty item is written as a quoted pair,
  // which keeps it distinct from the empty list, whose text is empty; between other items an empty
  // one needs no quotes.
  struct Case {
    std::vector<std::string> items;
    std::string text;
  } cases[] = {
      {{"a", "b c", "d\"e"}, "a,\"b c\",\"d\"\"e\""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TStringList l;
    for (const auto& s : c.items) l.Add(s);
    EXPECT_EQ(l.CommaText(), c.text);
    TStringList r;
    r.SetCommaText(c.text);
    EXPECT_EQ(r.ToVector(), c.items);
  }
  TStringList r;
  r.SetCommaText("a b,c,");  // unquoted blanks split; a trailing comma adds an empty item
  EXPECT_EQ(r.ToVector(), (std::vector<std::string>{"a", "b", "c", ""}));
}

TEST(StringList, StrictDelimitedText) {
  TStringList l;
  l.Delimiter = '|';
  l.StrictDelimiter = true;
  // In strict mode only '|' splits, so the blank stays inside "a b" and is written back without
  // quotes.
  l.SetDelimitedText("a b|c||d");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"a b", "c", "", "d"}));
  EXPECT_EQ(l.DelimitedText(), "a b|c||d");
}

TEST(StringList, SortedListsAndDuplicates) {
  TStringList l;
  l.SetSorted(true);
  l.Add("b");
  l.Add("A");
  l.Add("c");
  EXPECT_EQ(l.Add("B"), 1);  // ignored duplicate returns the existing position
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"A", "b", "c"}));
  int at = -1;
  EXPECT_TRUE(l.Find("C", at));
  EXPECT_EQ(at, 2);
  // Position 2 is where "bb" would go, after "b" at 1 and before "c".
  EXPECT_FALSE(l.Find("bb", at));
  EXPECT_EQ(at, 2);
  // A sorted list refuses a caller's position, which could break its order.
  EXPECT_THROW(l.Insert(0, "x"), zq::EListError);
  l.Duplicates = zq::TDuplicates::dupError;
  EXPECT_THROW(l.Add("a"), zq::EListError);
}

TEST(StringList, TextSplitsAtAnyLineBreak) {
  TStringList l;
  // "\r\n" counts as one break, and the final break adds no empty line. Writing the text back ends
  // every line, the last included, with "\r\n".
  l.SetText("a\r\nb\nc\rd\r\n");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
}

namespace {
// Tracks live instances through a counter held by reference, so the counter must outlive every
// instance.
struct Counted : zq::TObject {
  explicit Counted(int& n) : n(n) { ++n; }
  ~Counted() override { --n; }
  int& n;
};
}  // namespace

TEST(StringList, OwnedObjectsAreFreedOnDeleteAndClear) {
  int alive = 0;
  {
    TStringList l(true);
    l.AddObject("a", new Counted(alive));
    l.AddObject("b", new Counted(alive));
    l.AddObject("c", new Counted(alive));
    EXPECT_EQ(alive, 3);
    l.Delete(0);
    EXPECT_EQ(alive, 2);
    // After the original is cleared, the copy's object pointers dangle and must not be followed.
    TStringList copy(l);  // a copy borrows
    EXPECT_FALSE(copy.OwnsObjects());
    l.Clear();
    EXPECT_EQ(alive, 0);
    // Left in the list on purpose: the destructor at the end of the block has to bring the count
    // back to 0.
    l.AddObject("d", new Counted(alive));
  }
  EXPECT_EQ(alive, 0);
}

TEST(StringList, IndexErrors) {
  TStringList l;
  EXPECT_THROW(l[0], zq::EListError);
  EXPECT_THROW(l.Delete(-1), zq::EListError);
}

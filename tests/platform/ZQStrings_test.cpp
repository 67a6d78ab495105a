#include "platform/ZQStrings.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(l[0], "alpha=2");
  l.SetValue("ALPHA", "");   // empty value removes the line
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(l.IndexOfName("missing"), -1);
  l.Add("plain");            // a line without separator has no name
  EXPECT_EQ(l.IndexOfName("plain"), -1);
  EXPECT_EQ(l.Values("plain"), "");
}

TEST(StringList, CommaTextQuotesAndParses) {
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
  EXPECT_FALSE(l.Find("bb", at));
  EXPECT_EQ(at, 2);
  EXPECT_THROW(l.Insert(0, "x"), zq::EListError);
  l.Duplicates = zq::TDuplicates::dupError;
  EXPECT_THROW(l.Add("a"), zq::EListError);
}

TEST(StringList, TextSplitsAtAnyLineBreak) {
  TStringList l;
  l.SetText("a\r\nb\nc\rd\r\n");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
}

namespace {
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
    TStringList copy(l);  // a copy borrows
    EXPECT_FALSE(copy.OwnsObjects());
    l.Clear();
    EXPECT_EQ(alive, 0);
    l.AddObject("d", new Counted(alive));
  }
  EXPECT_EQ(alive, 0);
}

TEST(StringList, IndexErrors) {
  TStringList l;
  EXPECT_THROW(l[0], zq::EListError);
  EXPECT_THROW(l.Delete(-1), zq::EListError);
}

/*
 * Exercises the list containers through their public calls: keyed inserts, lookup by key and by
 * position, deletion, aggregates, copying and the text forms. Many checks run from tables of cases
 * that build a fresh list for each row, so nothing passes from one row to the next. The keyed
 * lists are compared through Keys as whole sequences, which shows both a misplaced insert and a
 * duplicate key. The text cases load over an entry that is already there, to show that reading
 * replaces the contents and does not merge.
 */
#include "foundation/ZQFnDecl_Lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ZQException.h"

namespace {

using namespace zq;

// Returns the keys in list order without sorting them, so a comparison with the expected keys also
// checks the order.
std::vector<std::int32_t> Keys(const TIndDblList& l) {
  std::vector<std::int32_t> k;
  for (const auto& r : l) k.push_back(r.Ind);
  return k;
}

std::vector<std::int32_t> IntrValues(const TIntrList& l) { return {l.begin(), l.end()}; }

TEST(TIndDblList, MissingKeyReadsZeroAndAddsNothing) {
  TIndDblList l;
  l.PutVal(2024, 1.5);
  EXPECT_EQ(l.GetVal(2025), 0.0);
  EXPECT_FALSE(l.ValueExists(2025));
  EXPECT_EQ(l.Count(), 1);
  // A stored zero is still an entry. ValueExists is what tells it from an absent key, because
  // GetVal gives 0 for both.
  l.PutVal(2025, 0);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_TRUE(l.ValueExists(2025));
}

TEST(TIndDblList, KeysStayOrderedWithOneEntryEach) {
  // Appends, a hit on the last entry, inserts at the front and in the middle, hits inside.
  struct Case {
    std::vector<std::pair<int, double>> puts;
    std::vector<std::int32_t> keys;
  } cases[] = {
      {{{5, 1}, {3, 2}, {9, 3}, {3, 4}}, {3, 5, 9}},
      {{{1, 1}, {2, 1}, {3, 1}, {3, 2}}, {1, 2, 3}},
      {{{9, 1}, {7, 1}, {5, 1}, {3, 1}, {1, 1}}, {1, 3, 5, 7, 9}},
      {{{10, 1}, {30, 1}, {20, 1}, {25, 1}, {15, 1}, {20, 2}, {10, 3}}, {10, 15, 20, 25, 30}},
      {{{-5, 1}, {0, 1}, {-10, 1}}, {-10, -5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    TIndDblList l;
    for (auto [k, v] : c.puts) l.PutVal(k, v);
    EXPECT_EQ(Keys(l), c.keys);
    // The last write of each key wins.
    for (std::size_t i = 0; i < c.puts.size(); ++i) {
      bool later = false;
      // A put is checked only if no later put has the same key. In the first row (3, 2) is passed
      // over because (3, 4) follows, and GetVal(3) must then give 4.
      for (std::size_t j = i + 1; j < c.puts.size(); ++j) later |= c.puts[j].first == c.puts[i].first;
      if (!later) {
        EXPECT_EQ(l.GetVal(c.puts[i].first), c.puts[i].second);
      }
    }
  }
}

TEST(TIndDblList, FindGivesInsertionPosition) {
  TIndDblList l;
  for (int k : {10, 20, 30}) l.PutVal(k, k);
  struct Case {
    int key;
    bool found;
    int pos;
  } cases[] = {{5, false, 0}, {10, true, 0}, {15, false, 1}, {20, true, 1},
               {30, true, 2}, {31, false, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // -7 is no possible position, so a Find that left pos untouched would fail the check below.
    int pos = -7;
    // The const reference forces the const form of Find, which must work without adding the key.
    const TIndDblObjRec* rec = static_cast<const TIndDblList&>(l).Find(c.key, pos);
    EXPECT_EQ(rec != nullptr, c.found);
    // On a miss pos is the index where the key would be inserted: 15 falls between 10 and 20 and
    // gives 1, while 31 gives 3, which equals Count and is not a readable index.
    EXPECT_EQ(pos, c.pos);
    if (rec) {
      EXPECT_EQ(rec->Ind, c.key);
    }
  }
  TIndDblList empty;
  int pos = -7;
  EXPECT_EQ(empty.Find(1, pos), nullptr);
  EXPECT_EQ(pos, 0);
}

TEST(TIndDblList, ObjectsOfMissingKeysRaiseTheListError) {
  TIndDblList l;
  l.PutVal(10, 1);
  l.PutVal(30, 3);
  TObject obj;
  l.PutObject(30, &obj);
  EXPECT_EQ(l.GetObject(30), &obj);
  EXPECT_EQ(l.GetObject(10), nullptr);
  // A key between two entries must not give the neighbour's object.
  try {
    // Key 20 would go in at index 1, between 10 and 30, and the error message carries that index,
    // not the key.
    l.GetObject(20);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
  }
  // PutObject needs an existing entry; unlike PutVal it does not create one for a new key.
  EXPECT_THROW(l.PutObject(40, &obj), EListError);
  EXPECT_THROW(l.Delete(2), EListError);
  EXPECT_THROW(l.Items(-1), EListError);
}

TEST(TIndDblList, DeleteAndDelInd) {
  TIndDblList l;
  for (int k : {1, 2, 3, 4}) l.PutVal(k, k);
  l.DelInd(2);
  l.DelInd(7);  // absent: nothing
  // Delete takes a position while DelInd takes a key. With key 2 gone the list is 1, 3, 4, so
  // position 0 is key 1.
  l.Delete(0);
  EXPECT_EQ(Keys(l), (std::vector<std::int32_t>{3, 4}));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

TEST(TIndDblList, SearchesAndAggregates) {
  TIndDblList l;
  // An empty list answers -1 from the position searches and the key searches alike, while Total
  // gives 0.
  EXPECT_EQ(l.FirstInd(), -1);
  EXPECT_EQ(l.LastInd(), -1);
  EXPECT_EQ(l.IndexOfMin(), -1);
  EXPECT_EQ(l.IndexOfMax(), -1);
  EXPECT_EQ(l.IndOfMin(), -1);
  EXPECT_EQ(l.IndOfMax(), -1);
  EXPECT_EQ(l.Total(), 0.0);
  EXPECT_EQ(l.IndOfNearest(5), -1);

  l.PutVal(2020, 1);
  l.PutVal(2025, 2);
  EXPECT_EQ(l.IndOfNearest(2030), 2025);
  EXPECT_EQ(l.IndOfNearest(2025), 2025);
  // Nearest means the greatest key that is not above the argument: 2024 lies next to 2025 but
  // gives 2020, and 2019 is below both keys, so it gives -1.
  EXPECT_EQ(l.IndOfNearest(2024), 2020);
  EXPECT_EQ(l.IndOfNearest(2019), -1);
  EXPECT_EQ(l.FirstInd(), 2020);
  EXPECT_EQ(l.LastInd(), 2025);

  TIndDblList m;
  m.PutVal(1, 4);
  m.PutVal(2, 7);
  m.PutVal(3, 7);
  m.PutVal(4, 4);
  // The first of equal values wins: 7 stands at positions 1 and 2, and 4 at 0 and 3. The IndexOf
  // forms give the position and the IndOf forms the key found there, hence 1 and 2 for the same
  // maximum.
  EXPECT_EQ(m.IndexOfMax(), 1);
  EXPECT_EQ(m.IndOfMax(), 2);
  EXPECT_EQ(m.IndexOfMin(), 0);
  EXPECT_EQ(m.IndOfMin(), 1);
  EXPECT_EQ(m.Total(), 22.0);
}

TEST(TIndDblList, HasNonZiroValuesCountsOnlyMagnitudesAboveOne) {
  struct Case {
    std::vector<double> vals;
    bool expected;
  } cases[] = {{{}, false}, {{0.5, -1}, false}, {{1.0}, false}, {{1.01}, true}, {{0, -1.5}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.vals));
    TIndDblList l;
    for (std::size_t i = 0; i < c.vals.size(); ++i) l.PutVal(int(i), c.vals[i]);
    // The limit is strict and ignores the sign: 1.0 and -1 do not count, 1.01 and -1.5 do.
    EXPECT_EQ(l.HasNonZiroValues(), c.expected);
  }
}

TEST(TIndDblList, AssignAddValsAndValsIfPlus) {
  TObject obj;
  TIndDblList a, b;
  a.PutVal(1, 1);
  a.PutVal(3, 3);
  b.PutVal(2, 10);
  b.PutVal(3, -5);
  b.PutObject(2, &obj);

  // The second argument scales b. Key 2 is new to a and becomes 2 * 10 = 20, and key 3 becomes 3 +
  // 2 * (-5) = -7.
  a.AddVals(&b, 2);
  EXPECT_EQ(Keys(a), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(a.GetVal(1), 1.0);
  EXPECT_EQ(a.GetVal(2), 20.0);
  EXPECT_EQ(a.GetVal(3), -7.0);
  EXPECT_EQ(a.GetObject(2), nullptr);  // AddVals copies values only
  a.AddVals(nullptr, 1);
  EXPECT_EQ(a.Count(), 3);

  a.AddVals(&a, 1);  // doubling itself
  EXPECT_EQ(a.GetVal(2), 40.0);

  // Negative values become 0 and positive ones stay. Key 3 stood at -14 after the doubling.
  a.ValsIfPlus();
  EXPECT_EQ(a.GetVal(3), 0.0);
  EXPECT_EQ(a.GetVal(2), 40.0);

  a.Assign(&b);
  EXPECT_EQ(Keys(a), (std::vector<std::int32_t>{2, 3}));
  // Assign takes over the object pointers as well, unlike AddVals.
  EXPECT_EQ(a.GetObject(2), &obj);
  // Assigning a list to itself must keep its entries, so it cannot simply clear the target first;
  // a null source does empty the list.
  a.Assign(&a);
  EXPECT_EQ(a.Count(), 2);
  a.Assign(nullptr);
  EXPECT_EQ(a.Count(), 0);
}

TEST(TIndDblList, TextForms) {
  TIndDblList l;
  l.PutVal(2024, 1.5);
  l.PutVal(2025, 0);
  EXPECT_EQ(l.AsString(), "2024:1.5,2025:0");
  TIndDblListSmc s;
  // Assign copies the entries but not the separator, which belongs to the class of the target.
  s.Assign(&l);
  EXPECT_EQ(s.AsString(), "2024:1.5|2025:0");
  TIndDblList& asBase = s;
  EXPECT_EQ(asBase.GetAsString(), "2024:1.5|2025:0");  // virtual

  struct Case {
    const char* text;
    bool smc;
    const char* written;
  } cases[] = {
      {"1:2,x:3,,4:abc", false, "1:2,4:0"},
      {"", false, ""},
      {"5:1,5:2", false, "5:2"},       // last value of a repeated key
      {"9:1,3:-0.25", false, "3:-0.25,9:1"},
      {"7", false, "7:0"},             // no value
      {":4,2:1", false, "2:1"},        // no key
      {"1:2|3:4", true, "1:2|3:4"},
      {"1:2,3:4", true, "1:0"},        // "," is no separator here: the value of 1 is "2,3:4"
      {"1:2||3:4|", true, "1:2|3:4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TIndDblListSmc smc;
    TIndDblList plain;
    // Both classes are used through a base reference, so the separator has to follow from the real
    // type of the object.
    TIndDblList& x = c.smc ? smc : plain;
    x.PutVal(99, 1);  // replaced by the text
    // In the first row the unreadable key x and the empty piece are dropped, while the unreadable
    // value abc keeps its key 4 with value 0.
    x.SetAsString(c.text);
    EXPECT_EQ(x.GetAsString(), c.written);
  }
}

TEST(TIndStrList, ValuesObjectsAndAddVals) {
  TIndStrList l;
  EXPECT_EQ(l.GetVal(1), "");
  EXPECT_EQ(l.Count(), 0);
  l.PutVal(3, "c");
  l.PutVal(1, "a");
  l.PutVal(2, "b");
  EXPECT_EQ(l.FirstInd(), 1);
  EXPECT_EQ(l.LastInd(), 3);
  // FindOrAdd creates the missing key with an empty text and so raises Count, which GetVal does
  // not do.
  EXPECT_EQ(l.FindOrAdd(5)->Val, "");
  EXPECT_EQ(l.Count(), 4);
  EXPECT_THROW(l.GetObject(4), EListError);

  TIndStrList other;
  other.PutVal(1, "x");
  other.PutVal(9, "z");
  l.AddVals(&other);
  EXPECT_EQ(l.GetVal(1), "xa");  // the other's text goes in front
  EXPECT_EQ(l.GetVal(9), "z");
  // Each text is put in front of itself exactly once, so "b" becomes "bb", as the text form below
  // shows.
  l.AddVals(&l);
  EXPECT_EQ(l.GetVal(1), "xaxa");

  l.DelInd(9);
  l.Delete(0);
  EXPECT_EQ(l.AsString(), "2^bb|3^cc|5^");
  TIndStrList copy;
  copy.Assign(&l);
  EXPECT_EQ(copy.AsString(), l.AsString());
}

TEST(TIndStrList, TextForms) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"1^abc|2^def", "1^abc|2^def"},
      {"1^a^b|x^c||3", "1^a^b|3^"},  // "^" in a text survives; bad key skipped; no "^"
      {"", ""},
      {"4^|4^y", "4^y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TIndStrList l;
    l.PutVal(77, "old");
    l.SetAsString(c.text);
    EXPECT_EQ(l.AsString(), c.written);
  }
  TIndStrList l;
  l.PutVal(1, "a^b");
  l.PutVal(2, "c|d");
  TIndStrList back;
  back.SetAsString(l.AsString());
  EXPECT_EQ(back.GetVal(1), "a^b");
  EXPECT_NE(back.GetVal(2), "c|d");  // "|" is not escaped
}

TEST(TDoubleList, PositionsSearchAndSort) {
  TObject o1, o2, o3;
  TDoubleList l;
  EXPECT_EQ(l.IndexOfMin(), -1);
  EXPECT_EQ(l.AddObject(2.5, &o1), 0);
  EXPECT_EQ(l.Add(-1), 1);
  EXPECT_EQ(l.AddObject(7, &o2), 2);
  EXPECT_EQ(l.AddObject(-1, &o3), 3);
  EXPECT_EQ(l.IndexOf(-1), 1);
  EXPECT_EQ(l.IndexOf(3), -1);
  EXPECT_EQ(l.IndexOfObject(&o2), 2);
  // The entry made by Add has no object, so a search for null finds it at position 1.
  EXPECT_EQ(l.IndexOfObject(nullptr), 1);
  EXPECT_EQ(l.IndexOfMin(), 1);
  EXPECT_THROW(l.Get(4), EListError);
  EXPECT_THROW(l.PutObject(-1, &o1), EListError);

  // Sorts from greatest to least and moves each object with its value: 2.5, -1, 7, -1 becomes 7,
  // 2.5, -1, -1.
  l.SortByValue();
  EXPECT_EQ(l.Get(0), 7.0);
  EXPECT_EQ(l.GetObject(0), &o2);
  EXPECT_EQ(l.Get(1), 2.5);
  EXPECT_EQ(l.GetObject(2), nullptr);  // equal values keep their order
  EXPECT_EQ(l.GetObject(3), &o3);

  TDoubleList copy;
  copy.Assign(&l);
  // Changing the copy must not reach the source, which still holds 7 at position 0.
  copy.Put(0, 1);
  copy.Delete(3);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.Get(0), 1.0);
  EXPECT_EQ(l.Get(0), 7.0);
}

TEST(TIntrList, ValuesAndTextForms) {
  TIntrList l;
  EXPECT_EQ(l.IndexOfMin(), -1);
  l.Add(3);
  l.Add(0);
  l.Add(12);
  EXPECT_EQ(l.AsString(), "3,0,12");
  // AddIfUnique returns the position in either case: 0 is already at 1, while -4 is new and is
  // appended at 3.
  EXPECT_EQ(l.AddIfUnique(0), 1);
  EXPECT_EQ(l.AddIfUnique(-4), 3);
  EXPECT_EQ(l.IndexOfMin(), 3);
  EXPECT_EQ(l.IndexOf(12), 2);
  EXPECT_EQ(l.IndexOf(5), -1);
  EXPECT_THROW(l.Get(4), EListError);

  struct Case {
    const char* text;
    std::vector<std::int32_t> ints;
  } cases[] = {
      {"1,,x", {1, 0, 0}}, {"1,2,", {1, 2}}, {"", {}}, {"-7", {-7}}, {",5", {0, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TIntrList x;
    x.Add(99);
    x.SetAsString(c.text);
    // An empty or unreadable piece becomes 0 here instead of being skipped, so "1,,x" gives three
    // numbers. Nothing is added after a closing comma.
    EXPECT_EQ(IntrValues(x), c.ints);
  }
}

TEST(TIntDblDictionary, KeysAndValues) {
  TIntDblDictionary d;
  // An empty dictionary gives 0 for both bounds, as a single key 0 would, so Count is what tells
  // them apart.
  EXPECT_EQ(d.MinKey(), 0);
  EXPECT_EQ(d.MaxKey(), 0);
  EXPECT_EQ(d.GetVal(3), 0.0);
  d.SetVal(5, 1.5);
  d.SetVal(-3, 2);
  d.SetVal(5, 4);
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.GetVal(5), 4.0);
  EXPECT_EQ(d.MinKey(), -3);
  EXPECT_EQ(d.MaxKey(), 5);
}

}  // namespace

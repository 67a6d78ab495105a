/*
 * Checks a list of records kept in ascending order of their Ind key, with one record per key.
 * Writing by key goes to the existing record or inserts a new one at its sorted place, while
 * lookups report that place even when the key is missing. Access by position, and object access by
 * key, raise EListError when there is no such record.
 */
#include "foundation/ZQKeyedList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ZQException.h"

namespace {

using namespace zq;

struct TValRec {
  std::int32_t Ind = 0;
  double Val = 0;
  int* Obj = nullptr;
};

// A record without Val and Obj still makes a keyed list.
struct TNameRec {
  std::int32_t Ind = 0;
  std::string Name;
};

template <class L>
std::vector<std::int32_t> Keys(const L& l) {
  std::vector<std::int32_t> k;
  for (const auto& r : l) k.push_back(r.Ind);
  return k;
}

TEST(TKeyedList, KeysStayAscendingWithOneRecordEachWhateverTheOrder) {
  const struct {
    std::vector<std::int32_t> puts;
    std::vector<std::int32_t> keys;
  } cases[] = {
      {{}, {}},
      {{2020, 2021, 2022}, {2020, 2021, 2022}},  // appends
      {{5, 3, 9, 3, 5, 9}, {3, 5, 9}},           // repeats hit the record in place
      {{9, 7, 5, 3, 1}, {1, 3, 5, 7, 9}},        // every insert at the front
      {{1, 9, 5, 3, 7, -4}, {-4, 1, 3, 5, 7, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.puts));
    TKeyedList<TValRec> l;
    // A missing key reads as 0, so each put adds exactly 1 to its record. For 5, 3, 9, 3, 5, 9
    // that leaves three records of 2 each, and the total of 6 equals the number of puts; a lost or
    // doubled record would change it.
    for (std::int32_t k : c.puts) l.PutVal(k, l.GetVal(k) + 1);
    EXPECT_EQ(Keys(l), c.keys);
    double total = 0;
    for (const auto& r : l) total += r.Val;
    EXPECT_EQ(total, double(c.puts.size()));
  }
}

TEST(TKeyedList, FindGivesThePlaceOfAMissingKey) {
  TKeyedList<TNameRec> l;
  EXPECT_EQ(l.FirstInd(), -1);
  EXPECT_EQ(l.LastInd(), -1);
  EXPECT_EQ(l.IndOfNearest(5), -1);
  for (std::int32_t k : {10, 20, 30}) l.FindOrAdd(k)->Name = std::to_string(k);
  int index = -1;
  EXPECT_EQ(l.Find(20, index)->Name, "20");
  EXPECT_EQ(index, 1);
  // On a miss, index is where the key would be inserted, so 35 gives 3, one past the last record.
  // The nearest key is the greatest one below the missing key, and -1 when there is none, as for
  // 5.
  const struct {
    std::int32_t key;
    int place;
    std::int32_t nearest;
  } misses[] = {{5, 0, -1}, {15, 1, 10}, {25, 2, 20}, {35, 3, 30}};
  for (const auto& m : misses) {
    SCOPED_TRACE(m.key);
    EXPECT_EQ(l.Find(m.key, index), nullptr);
    EXPECT_EQ(index, m.place);
    EXPECT_EQ(l.IndOfNearest(m.key), m.nearest);
  }
  EXPECT_EQ(l.Count(), 3);  // looking adds nothing
  l.DelInd(20);
  l.DelInd(21);  // absent: nothing happens
  EXPECT_EQ(Keys(l), (std::vector<std::int32_t>{10, 30}));
  // Two records remain, so position 2 is the first one out of range. Items and Delete take
  // positions, whereas DelInd takes a key.
  EXPECT_THROW(l.Items(2), EListError);
  EXPECT_THROW(l.Delete(-1), EListError);
}

TEST(TKeyedList, ObjectsOfMissingKeysRaiseWithTheirPlace) {
  TKeyedList<TValRec> l;
  int a = 1;
  l.PutVal(1, 0.5);
  l.PutVal(3, 0.5);
  l.PutObject(3, &a);
  EXPECT_EQ(l.GetObject(3), &a);
  EXPECT_EQ(l.GetObject(1), nullptr);
  try {
    l.GetObject(2);
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    // The number in the message is the place key 2 would take between 1 and 3, not the key itself.
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
  }
  // Unlike PutVal, PutObject adds no record for a missing key, so the count stays at 2.
  EXPECT_THROW(l.PutObject(4, &a), EListError);
  EXPECT_EQ(l.Count(), 2);
}

}  // namespace

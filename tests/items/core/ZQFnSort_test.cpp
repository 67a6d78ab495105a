/*
 * Checks sorting that carries a second list along with the values, and the quicksort that works
 * only through callbacks. TQuickSort never sees the data: one callback saves the value at a
 * position, one compares a position with the saved value, and one exchanges two positions. The
 * tests therefore check the order of the results and also which positions the sort touches.
 */
#include "items/core/ZQFnSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace zq;
using IntVec = std::vector<std::int32_t>;

// After the sort, each index tells where its value stood before: 10 came from position 1, 20 from
// 2 and 30 from 0.
TEST(SortIndexesByValues, OrdersValuesAndCarriesTheirOldPositions) {
  IntVec values{30, 10, 20}, indexes{0, 1, 2};
  SortIndexesByValues(&indexes, &values);
  EXPECT_EQ(values, (IntVec{10, 20, 30}));
  EXPECT_EQ(indexes, (IntVec{1, 2, 0}));
}

TEST(SortIndexesByValues, LeavesShortOrMissingListsAlone) {
  IntVec one{5}, oneIdx{0}, empty, three{3, 2, 1}, threeIdx{0, 1, 2};
  SortIndexesByValues(&oneIdx, &one);
  // The empty index list leaves nothing to pair with, so the three values must stay unsorted.
  SortIndexesByValues(&empty, &three);
  SortIndexesByValues(&threeIdx, nullptr);
  SortIndexesByValues(nullptr, &three);
  EXPECT_EQ(one, IntVec{5});
  EXPECT_EQ(three, (IntVec{3, 2, 1}));
  EXPECT_EQ(threeIdx, (IntVec{0, 1, 2}));
}

TEST(SortIndexesByValues, SortsRandomListsOverTheWholeRange) {
  // Values spread over the whole 32-bit range: a compare by subtraction would overflow and
  // misorder values far apart.
  std::mt19937 rng(7);
  for (int size : {2, 3, 10, 257, 5000}) {
    // The narrow range has only 11 different values, so the longer lists are sure to hold many
    // duplicates.
    for (bool wide : {false, true}) {
      SCOPED_TRACE(testing::Message() << size << (wide ? " wide" : " narrow"));
      std::uniform_int_distribution<std::int32_t> dist(wide ? INT_MIN : -5, wide ? INT_MAX : 5);
      IntVec values(size);
      for (auto& v : values) v = dist(rng);
      // Random draws would hardly ever hit the two limits, so they are placed by hand.
      if (wide) values[0] = INT_MIN, values[size - 1] = INT_MAX;
      const IntVec original = values;
      IntVec indexes(size);
      std::iota(indexes.begin(), indexes.end(), 0);
      SortIndexesByValues(&indexes, &values);
      ASSERT_TRUE(std::is_sorted(values.begin(), values.end()));
      // Each position lists the value that stood there before; together they are a permutation.
      for (int i = 0; i < size; ++i) ASSERT_EQ(original[indexes[i]], values[i]) << i;
      // With duplicates, the check above would accept the same index twice. Comparing the sorted
      // indexes with 0 to size - 1 rules that out.
      IntVec sortedIdx = indexes;
      std::sort(sortedIdx.begin(), sortedIdx.end());
      IntVec iota(size);
      std::iota(iota.begin(), iota.end(), 0);
      ASSERT_EQ(sortedIdx, iota);
    }
  }
}

TEST(TIntLstSort, SortsOnlyAsFarAsBothListsReach) {
  IntVec values{9, 8}, indexes{0, 1, 2, 3};
  // Only the first two positions exist in both lists, so indexes 2 and 3 stay where they are.
  TIntLstSort().Sort(indexes, values);
  EXPECT_EQ(values, (IntVec{8, 9}));
  EXPECT_EQ(indexes, (IntVec{1, 0, 2, 3}));
}

// Records every event the sort calls, over a plain vector of values.
struct Recorder {
  IntVec values;
  std::int32_t saved = 0;
  std::vector<int> touched;
  std::vector<std::pair<int, int>> exchanges;
  // The callbacks hold a pointer to this recorder, so it must outlive the sorter and stay in
  // place.
  TQuickSort Make() {
    return TQuickSort(
        [this](int i) { touched.push_back(i), saved = values.at(i); },
        [this](int i) { touched.push_back(i); return (values.at(i) > saved) - (values.at(i) < saved); },
        [this](int i, int j) {
          touched.push_back(i), touched.push_back(j);
          exchanges.emplace_back(i, j);
          std::swap(values.at(i), values.at(j));
        });
  }
};

TEST(TQuickSort, ExchangesAsThePartitionPrescribes) {
  // Two equal values are exchanged once, so the index list swaps their positions.
  IntVec values{4, 4}, indexes{0, 1};
  SortIndexesByValues(&indexes, &values);
  EXPECT_EQ(indexes, (IntVec{1, 0}));

  Recorder one;
  one.values = {7};
  // A single element is still exchanged with itself, so an exchange callback must cope with two
  // equal positions.
  one.Make().Sort(0, 0);
  EXPECT_EQ(one.exchanges, (std::vector<std::pair<int, int>>{{0, 0}}));

  // An empty range calls nothing at all (a midpoint of 0 and -1 would lie outside the list).
  Recorder none;
  none.Make().Sort(0, -1);
  EXPECT_TRUE(none.touched.empty());

  // A sub-range leaves the elements outside it untouched.
  Recorder part;
  // 9 and 0 are both out of order for the whole list, so any step outside positions 1 to 3 would
  // show.
  part.values = {9, 5, 3, 4, 0};
  part.Make().Sort(1, 3);
  EXPECT_EQ(part.values, (IntVec{9, 3, 4, 5, 0}));
  for (int i : part.touched) EXPECT_TRUE(i >= 1 && i <= 3) << i;
}

TEST(TQuickSort, AnInconsistentCompareStaysInsideTheRangeAndEnds) {
  std::mt19937 rng(3);
  std::vector<int> touched;
  const int n = 200;
  TQuickSort qs([&](int i) { touched.push_back(i); },
                [&](int i) { touched.push_back(i); return int(rng() % 3) - 1; },
                [&](int i, int j) { touched.push_back(i), touched.push_back(j); });
  // The compare answers -1, 0 or 1 at random and nothing is moved, so the scans cannot count on
  // the saved value to stop them. The generator runs on, which gives the rounds different answers.
  for (int round = 0; round < 50; ++round) qs.Sort(0, n - 1);
  for (int i : touched) ASSERT_TRUE(i >= 0 && i < n) << i;
}

TEST(SortStringsByObjects, OrdersLinesByTheirIntegerObjects) {
  TStringList list;
  list.AddObject("b", IntAsObject(2));
  list.AddObject("a", IntAsObject(1));
  // The two extremes lie 4000000000 apart, more than a 32-bit difference can hold.
  list.AddObject("n", IntAsObject(-2000000000));
  list.AddObject("c", IntAsObject(2000000000));
  SortStringsByObjects(&list);
  ASSERT_EQ(list.ToVector(), (std::vector<std::string>{"n", "a", "b", "c"}));
  EXPECT_EQ(ObjectAsInt(list.Objects(0)), -2000000000);
  EXPECT_EQ(ObjectAsInt(list.Objects(1)), 1);
  EXPECT_EQ(ObjectAsInt(list.Objects(2)), 2);
  EXPECT_EQ(ObjectAsInt(list.Objects(3)), 2000000000);

  TStringList single;
  single.AddObject("x", IntAsObject(5));
  SortStringsByObjects(&single);
  SortStringsByObjects(nullptr);
  EXPECT_EQ(single.ToVector(), std::vector<std::string>{"x"});
}

}  // namespace

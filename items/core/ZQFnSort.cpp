#include "items/core/ZQFnSort.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace zq {

namespace {

// Sign of a - b without computing the difference, which could overflow for 32-bit values far apart.
int CompareInts(std::int32_t a, std::int32_t b) { return (a > b) - (a < b); }

}  // namespace

// ---------------------------------------------------------------- TQuickSort

TQuickSort::TQuickSort(TQSSaveEvent AOnSave, TQSCompareEvent AOnCompare, TQSExchangeEvent AOnExchange)
    : OnSave(std::move(AOnSave)), OnCompare(std::move(AOnCompare)), OnExchange(std::move(AOnExchange)) {}

void TQuickSort::Partition(int L, int R, int& I, int& J) {
  I = L;
  J = R;
  // The middle element, rounded down (L + (R - L) / 2 equals (L + R) / 2 without overflow).
  OnSave(static_cast<int>(L + (static_cast<long long>(R) - L) / 2));
  do {
    // With a consistent order the scans stop inside L..R on their own (the pivot value, and later
    // the elements just exchanged, stand in their way); the bounds only keep an inconsistent
    // compare event from walking off the range.
    while (I < R && OnCompare(I) < 0) ++I;
    while (J > L && OnCompare(J) > 0) --J;
    if (I <= J) {
      OnExchange(I, J);
      ++I;
      --J;
    }
  } while (I <= J);
}

void TQuickSort::Sort(int L, int R) {
  if (L > R) return;
  // The parts are sorted left first, as by plain recursion, but from a stack of ranges on the heap:
  // a badly unbalanced list cannot exhaust the call stack.
  std::vector<std::pair<int, int>> ranges;
  ranges.emplace_back(L, R);
  while (!ranges.empty()) {
    auto [lo, hi] = ranges.back();
    ranges.pop_back();
    int i, j;
    Partition(lo, hi, i, j);
    if (i < hi) ranges.emplace_back(i, hi);
    if (lo < j) ranges.emplace_back(lo, j);
  }
}

// ---------------------------------------------------------------- TIntLstSort

void TIntLstSort::DoSave(int Index1) { SaveVal = (*Values)[Index1]; }

int TIntLstSort::DoCompare(int Index1) { return CompareInts((*Values)[Index1], SaveVal); }

void TIntLstSort::DoExchange(int Index1, int Index2) {
  std::swap((*Values)[Index1], (*Values)[Index2]);
  std::swap((*Indexes)[Index1], (*Indexes)[Index2]);
}

void TIntLstSort::Sort(std::vector<std::int32_t>& AIndexes, std::vector<std::int32_t>& AValues) {
  Indexes = &AIndexes;
  Values = &AValues;
  const std::size_t count = std::min(AIndexes.size(), AValues.size());
  TQuickSort qs([this](int i) { DoSave(i); }, [this](int i) { return DoCompare(i); },
                [this](int i, int j) { DoExchange(i, j); });
  qs.Sort(0, static_cast<int>(count) - 1);
  Indexes = nullptr;
  Values = nullptr;
}

// ---------------------------------------------------------------- TSortStringsByObj

void TSortStringsByObj::DoSave(int Index1) { SaveVal = ObjectAsInt(Strings->Objects(Index1)); }

int TSortStringsByObj::DoCompare(int Index1) {
  return CompareInts(ObjectAsInt(Strings->Objects(Index1)), SaveVal);
}

void TSortStringsByObj::DoExchange(int Index1, int Index2) { Strings->Exchange(Index1, Index2); }

void TSortStringsByObj::Sort(TStringList& AStrings) {
  Strings = &AStrings;
  TQuickSort qs([this](int i) { DoSave(i); }, [this](int i) { return DoCompare(i); },
                [this](int i, int j) { DoExchange(i, j); });
  qs.Sort(0, AStrings.Count() - 1);
  Strings = nullptr;
}

// ---------------------------------------------------------------- wrappers

void SortIndexesByValues(std::vector<std::int32_t>* Indexes, std::vector<std::int32_t>* Values) {
  if (!Indexes || !Values || Indexes->size() <= 1 || Values->size() <= 1) return;
  TIntLstSort().Sort(*Indexes, *Values);
}

void SortStringsByObjects(TStringList* Strings) {
  if (!Strings || Strings->Count() <= 1) return;
  TSortStringsByObj().Sort(*Strings);
}

}  // namespace zq

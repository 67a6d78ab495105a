#pragma once
// A quick sort that knows nothing of the data it orders, and two small sorters built on it.
//
// The caller hands TQuickSort three events: one remembers the value of an element as the pivot, one
// compares an element with the remembered pivot (only the sign of its result counts: negative below,
// 0 equal, positive above) and one exchanges two elements. Because the pivot is kept as a value, the
// exchanges may move the pivot element without disturbing the comparisons. The sort is not stable.
//
// The sorters neither own nor free the lists they order.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ZQStrings.h"

namespace zq {

using TQSSaveEvent = std::function<void(int Index1)>;
using TQSCompareEvent = std::function<int(int Index1)>;
using TQSExchangeEvent = std::function<void(int Index1, int Index2)>;

// An integer carried in the object slot of a string list line, and back (signed 32-bit values).
inline TObject* IntAsObject(std::int32_t Value) {
  return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Value));
}
inline std::int32_t ObjectAsInt(const TObject* Obj) {
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Obj));
}

class TQuickSort {
public:
  TQuickSort(TQSSaveEvent AOnSave, TQSCompareEvent AOnCompare, TQSExchangeEvent AOnExchange);

  // Sorts the elements L..R (inclusive) ascending by OnCompare; the caller passes 0 and Count - 1.
  // Hoare partition around the value of the middle element, the left part finished before the
  // right one. A range with L = R exchanges its element with itself once; an empty range (L > R)
  // calls no event. No event is ever called with an index outside L..R, even when OnCompare is not
  // a consistent order.
  void Sort(int L, int R);

  TQSSaveEvent OnSave;
  TQSCompareEvent OnCompare;
  TQSExchangeEvent OnExchange;

private:
  // One partition step of L..R; returns the bounds (J, I) of the two parts still to sort.
  void Partition(int L, int R, int& I, int& J);
};

// Orders a list of values ascending and carries every exchange over to a parallel index list.
class TIntLstSort {
public:
  // Sorts the positions 0 .. min(count of AIndexes, count of AValues) - 1 of both lists, so that
  // AIndexes lists in value order the positions that the values had before.
  void Sort(std::vector<std::int32_t>& AIndexes, std::vector<std::int32_t>& AValues);

private:
  void DoSave(int Index1);
  int DoCompare(int Index1);
  void DoExchange(int Index1, int Index2);

  std::vector<std::int32_t>* Indexes = nullptr;
  std::vector<std::int32_t>* Values = nullptr;
  std::int32_t SaveVal = 0;
};

// Orders the lines of a string list ascending by the integers carried as their objects
// (IntAsObject); each line keeps its object.
class TSortStringsByObj {
public:
  void Sort(TStringList& AStrings);

private:
  void DoSave(int Index1);
  int DoCompare(int Index1);
  void DoExchange(int Index1, int Index2);

  TStringList* Strings = nullptr;
  std::int32_t SaveVal = 0;
};

// Runs a TIntLstSort when both lists are given and both hold more than one entry; otherwise does
// nothing. The index list usually starts as 0, 1, 2, ...: it then ends as the old positions of the
// values in ascending order ([30, 10, 20] gives [1, 2, 0]).
void SortIndexesByValues(std::vector<std::int32_t>* Indexes, std::vector<std::int32_t>* Values);
// Runs a TSortStringsByObj when the list is given and holds more than one line.
void SortStringsByObjects(TStringList* Strings);

}  // namespace zq

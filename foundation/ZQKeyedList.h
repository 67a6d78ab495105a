#pragma once
// The keyed list: records kept in strictly ascending order of an integer key, at most one record
// per key, searched by halving. The record type names its key `Ind`; a record with a `Val` member
// gets GetVal/PutVal, one with an `Obj` member GetObject/PutObject (they are member templates, so
// a record without those members still makes a keyed list).
//
//   struct TIndDblObjRec { std::int32_t Ind = 0; double Val = 0; TObject* Obj = nullptr; };
//   class TIndDblList : public TKeyedList<TIndDblObjRec> { ... };
//
// Records are held by value; a pointer to one stays valid until the next insertion or deletion.
// Building the list in ascending key order (the common case of values by year) costs one
// comparison per record. Positions outside the list raise EListError "List index out of bounds
// (%d)".
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace zq {

// Raises EListError "List index out of bounds (index)" (foundation/ZQOwnedList.cpp; declared here
// too, so that this header needs neither <memory> nor the exceptions).
[[noreturn]] void ThrowListIndexError(int index);

template <class Rec>
class TKeyedList {
public:
  using value_type = Rec;
  using key_type = std::remove_cv_t<decltype(Rec::Ind)>;

  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }

  // The record at a list position (0-based).
  Rec* Items(int index) { return &fItems[Check(index)]; }
  const Rec* Items(int index) const { return &fItems[Check(index)]; }

  // The record of the key, or nullptr.
  Rec* Find(key_type ind) {
    int index = 0;
    return Find(ind, index);
  }
  const Rec* Find(key_type ind) const {
    int index = 0;
    return Find(ind, index);
  }
  // The record and its position; when absent, nullptr and the position at which the key would be
  // inserted.
  Rec* Find(key_type ind, int& index) {
    return Search(ind, Count() - 1, index) ? &fItems[static_cast<std::size_t>(index)] : nullptr;
  }
  const Rec* Find(key_type ind, int& index) const {
    return Search(ind, Count() - 1, index) ? &fItems[static_cast<std::size_t>(index)] : nullptr;
  }
  bool Contains(key_type ind) const { return Find(ind) != nullptr; }

  // The record of the key; when absent a new record (the key, every other member value-initialised)
  // is inserted at its place. A key above the last one is appended after one comparison.
  Rec* FindOrAdd(key_type ind) {
    if (fItems.empty() || fItems.back().Ind < ind) {
      fItems.emplace_back();
      fItems.back().Ind = ind;
      return &fItems.back();
    }
    if (fItems.back().Ind == ind) return &fItems.back();
    int index = 0;
    if (Search(ind, Count() - 2, index)) return &fItems[static_cast<std::size_t>(index)];
    auto it = fItems.emplace(fItems.begin() + index);
    it->Ind = ind;
    return &*it;
  }

  // The value of the key; the value-initialised value (0, empty text) when the key is absent, and
  // nothing is added.
  template <class R = Rec>
  auto GetVal(key_type ind) const -> std::remove_cv_t<decltype(R::Val)> {
    const Rec* rec = Find(ind);
    return rec ? rec->Val : std::remove_cv_t<decltype(R::Val)>{};
  }
  // Sets the value of the key, adding the record when it is absent.
  template <class R = Rec>
  void PutVal(key_type ind, const decltype(R::Val)& val) {
    FindOrAdd(ind)->Val = val;
  }

  // The object of the key's record; a missing key raises EListError with the position at which
  // the key would stand.
  template <class R = Rec>
  auto GetObject(key_type ind) const -> decltype(R::Obj) {
    int index = 0;
    const Rec* rec = Find(ind, index);
    if (!rec) ThrowListIndexError(index);
    return rec->Obj;
  }
  template <class R = Rec>
  void PutObject(key_type ind, decltype(R::Obj) obj) {
    int index = 0;
    Rec* rec = Find(ind, index);
    if (!rec) ThrowListIndexError(index);
    rec->Obj = obj;
  }

  // Removes the key's record when present.
  void DelInd(key_type ind) {
    int index = 0;
    if (Find(ind, index)) fItems.erase(fItems.begin() + index);
  }
  // Removes the record at a list position.
  void Delete(int index) { fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(Check(index))); }
  void Clear() { fItems.clear(); }

  // Smallest and largest key; -1 for an empty list.
  key_type FirstInd() const { return fItems.empty() ? key_type(-1) : fItems.front().Ind; }
  key_type LastInd() const { return fItems.empty() ? key_type(-1) : fItems.back().Ind; }
  // The largest key not above the given key; -1 when there is none.
  key_type IndOfNearest(key_type ind) const {
    int index = 0;
    if (Search(ind, Count() - 1, index)) return ind;
    return index > 0 ? fItems[static_cast<std::size_t>(index - 1)].Ind : key_type(-1);
  }

  typename std::vector<Rec>::const_iterator begin() const { return fItems.begin(); }
  typename std::vector<Rec>::const_iterator end() const { return fItems.end(); }

protected:
  std::size_t Check(int index) const {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    return static_cast<std::size_t>(index);
  }

  // Binary search over the positions 0..high: true when found. index gets the key's position, or
  // the position at which it would be inserted.
  bool Search(key_type ind, int high, int& index) const {
    int low = 0;
    bool found = false;
    while (high >= low) {
      const int middle = (low + high) / 2;
      const key_type key = fItems[static_cast<std::size_t>(middle)].Ind;
      if (key < ind) {
        low = middle + 1;
      } else {
        high = middle - 1;
        if (key == ind) {
          low = middle;
          found = true;
        }
      }
    }
    index = low;
    return found;
  }

  std::vector<Rec> fItems;
};

}  // namespace zq

#pragma once
// The owned list: a list that owns its elements, with the typed access of the platform's object
// lists (Count, Get, Put, Add, Insert, Delete, Extract, Clear, IndexOf, Exchange).
//
// Every list of the library that owns its elements (the chart's entries and accounts, the parties'
// links and relation records, the share lists' payers, the attitude statements, the portfolio
// allocations and headers, and the item lists to come) is this template or derives from it:
//
//   class TPortAllocList : public TOwnedList<TPortAllocation> {};
//
// Positions outside the list raise EListError "List index out of bounds (%d)". Elements are freed
// when they are deleted, replaced or cleared, and when the list is destroyed; Clear frees them from
// the last to the first. Null elements are allowed (Put or Add of an empty pointer).
//
// TRefList below is its companion for lists of borrowed references that own some of their
// elements (the party lists).
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace zq {

// Raises EListError "List index out of bounds (index)". Shared by the list templates, so that
// their headers need not include the exceptions.
[[noreturn]] void ThrowListIndexError(int index);

template <class T>
class TOwnedList {
public:
  using value_type = T;

  TOwnedList() = default;
  TOwnedList(const TOwnedList&) = delete;
  TOwnedList& operator=(const TOwnedList&) = delete;
  TOwnedList(TOwnedList&&) noexcept = default;
  TOwnedList& operator=(TOwnedList&&) noexcept = default;
  virtual ~TOwnedList() { Clear(); }

  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  // Makes room for that many elements in all, so that adding up to them allocates nothing more.
  void Reserve(int count) {
    if (count > 0) fItems.reserve(static_cast<std::size_t>(count));
  }
  T* Get(int index) const { return fItems[Check(index)].get(); }
  T* operator[](int index) const { return Get(index); }
  // Replaces (and frees) the element at the position.
  void Put(int index, std::unique_ptr<T> item) { fItems[Check(index)] = std::move(item); }
  // Takes ownership; returns the position.
  int Add(std::unique_ptr<T> item) {
    fItems.push_back(std::move(item));
    return Count() - 1;
  }
  // Takes ownership and places the element at the position (0..Count).
  void Insert(int index, std::unique_ptr<T> item) {
    if (index < 0 || index > Count()) ThrowListIndexError(index);
    fItems.insert(fItems.begin() + index, std::move(item));
  }
  // Frees the element at the position.
  void Delete(int index) { fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(Check(index))); }
  // Hands the element at the position to the caller and removes it from the list.
  std::unique_ptr<T> Extract(int index) {
    std::unique_ptr<T> p = std::move(fItems[Check(index)]);
    fItems.erase(fItems.begin() + index);
    return p;
  }
  // Frees every element, from the last to the first.
  void Clear() {
    while (!fItems.empty()) fItems.pop_back();
  }
  // The first position of the element, -1 when the list does not hold it.
  int IndexOf(const T* item) const {
    for (std::size_t i = 0; i < fItems.size(); ++i)
      if (fItems[i].get() == item) return static_cast<int>(i);
    return -1;
  }
  void Exchange(int i, int j) { std::swap(fItems[Check(i)], fItems[Check(j)]); }

  // Iteration over the owning pointers, in list order.
  typename std::vector<std::unique_ptr<T>>::const_iterator begin() const { return fItems.begin(); }
  typename std::vector<std::unique_ptr<T>>::const_iterator end() const { return fItems.end(); }

protected:
  std::size_t Check(int index) const {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    return static_cast<std::size_t>(index);
  }

  std::vector<std::unique_ptr<T>> fItems;
};

// A list of references to T in order; an element handed over as std::unique_ptr is owned by the
// list and freed when it is deleted, replaced or cleared (the party lists: a participant's
// advisers are owned, the plan's participants only referenced). Positions outside the list raise
// EListError "List index out of bounds (%d)". Null entries are allowed.
template <class T>
class TRefList {
public:
  using value_type = T;

  TRefList() = default;
  TRefList(const TRefList&) = delete;
  TRefList& operator=(const TRefList&) = delete;
  ~TRefList() = default;

  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  T* Get(int index) const { return fItems[Check(index)].Ref; }
  T* operator[](int index) const { return Get(index); }
  // Replaces the reference at index (an owned element there is freed).
  void Put(int index, T* item) { fItems[Check(index)] = Slot{item, nullptr}; }
  // Appends a reference; the list does not own it.
  int Add(T* item) {
    fItems.push_back(Slot{item, nullptr});
    return Count() - 1;
  }
  // Appends an element the list owns from now on.
  int Add(std::unique_ptr<T> item) {
    T* p = item.get();
    fItems.push_back(Slot{p, std::move(item)});
    return Count() - 1;
  }
  void Insert(int index, T* item) {
    if (index < 0 || index > Count()) ThrowListIndexError(index);
    fItems.insert(fItems.begin() + index, Slot{item, nullptr});
  }
  // Removes the entry (frees it when owned).
  void Delete(int index) { fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(Check(index))); }
  // Removes every entry (frees the owned ones).
  void Clear() { fItems.clear(); }
  int IndexOf(const T* item) const {
    for (std::size_t i = 0; i < fItems.size(); ++i)
      if (fItems[i].Ref == item) return static_cast<int>(i);
    return -1;
  }
  // Removes the first entry of item; its position or -1.
  int Remove(const T* item) {
    int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
  }
  bool Owns(int index) const { return fItems[Check(index)].Owned != nullptr; }
  // Removes the entry and hands an owned element to the caller (nullptr for a reference).
  std::unique_ptr<T> Extract(int index) {
    std::unique_ptr<T> p = std::move(fItems[Check(index)].Owned);
    fItems.erase(fItems.begin() + index);
    return p;
  }
  void Exchange(int i, int j) { std::swap(fItems[Check(i)], fItems[Check(j)]); }

protected:
  struct Slot {
    T* Ref = nullptr;
    std::unique_ptr<T> Owned;
  };
  std::size_t Check(int index) const {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    return static_cast<std::size_t>(index);
  }
  std::vector<Slot> fItems;
};

}  // namespace zq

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
// A list that nearly always holds only a few elements keeps up to InPlace of them inside itself
// (TOwnedList<TPayer, 2>: the share lists, two payers for most pays), so that it needs no
// allocation of its own for them; it moves to the heap when it grows past them.
//
// TRefList below is its companion for lists of borrowed references that own some of their
// elements (the party lists).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace zq {

// Raises EListError "List index out of bounds (index)". Shared by the list templates, so that
// their headers need not include the exceptions.
[[noreturn]] void ThrowListIndexError(int index);

// A vector that holds up to N elements inside itself and the rest on the heap, as wide as a
// std::vector: the room of the first N elements shares its bytes with the pointer to the heap.
// The elements must move without throwing (the owning pointers of the owned lists).
template <class E, std::size_t N>
class TInPlaceVec {
  static_assert(N > 0 && std::is_nothrow_move_constructible_v<E> && std::is_nothrow_move_assignable_v<E>);

public:
  using value_type = E;
  using iterator = E*;
  using const_iterator = const E*;

  TInPlaceVec() noexcept {}
  TInPlaceVec(const TInPlaceVec&) = delete;
  TInPlaceVec& operator=(const TInPlaceVec&) = delete;
  TInPlaceVec(TInPlaceVec&& other) noexcept { Take(other); }
  TInPlaceVec& operator=(TInPlaceVec&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~TInPlaceVec() { Release(); }

  std::size_t size() const noexcept { return fSize; }
  bool empty() const noexcept { return fSize == 0; }
  std::size_t capacity() const noexcept { return fCap; }
  E* data() noexcept { return OnHeap() ? fHeap : InPlace(); }
  const E* data() const noexcept { return OnHeap() ? fHeap : InPlace(); }
  E* begin() noexcept { return data(); }
  E* end() noexcept { return data() + fSize; }
  const E* begin() const noexcept { return data(); }
  const E* end() const noexcept { return data() + fSize; }
  E& operator[](std::size_t i) noexcept { return data()[i]; }
  const E& operator[](std::size_t i) const noexcept { return data()[i]; }
  E& back() noexcept { return data()[fSize - 1]; }

  void reserve(std::size_t n) {
    if (n > fCap) Grow(n);
  }
  void push_back(E&& v) {
    if (fSize == fCap) [[unlikely]] {
      PushGrown(std::move(v));
      return;
    }
    ::new (static_cast<void*>(data() + fSize)) E(std::move(v));
    ++fSize;
  }
  E* insert(const E* pos, E&& v) {
    const std::size_t at = std::size_t(pos - begin());
    E keep(std::move(v));
    if (fSize == fCap) Grow(NextCapacity());
    E* d = data();
    if (at == fSize) {
      ::new (static_cast<void*>(d + fSize)) E(std::move(keep));
    } else {
      ::new (static_cast<void*>(d + fSize)) E(std::move(d[fSize - 1]));
      std::move_backward(d + at, d + fSize - 1, d + fSize);
      d[at] = std::move(keep);
    }
    ++fSize;
    return d + at;
  }
  E* erase(const E* pos) {
    E* d = data();
    const std::size_t at = std::size_t(pos - d);
    std::move(d + at + 1, d + fSize, d + at);
    pop_back();
    return d + at;
  }
  void pop_back() noexcept {
    --fSize;
    std::destroy_at(data() + fSize);
  }
  // Destroys the elements from the first to the last; the room stays.
  void clear() noexcept {
    std::destroy_n(data(), fSize);
    fSize = 0;
  }

private:
  bool OnHeap() const noexcept { return fCap > N; }
  E* InPlace() noexcept { return std::launder(reinterpret_cast<E*>(fRoom)); }
  const E* InPlace() const noexcept { return std::launder(reinterpret_cast<const E*>(fRoom)); }
  std::size_t NextCapacity() const noexcept { return fCap * 2; }

  [[gnu::noinline]] void PushGrown(E&& v) {
    E keep(std::move(v));  // v may be one of the elements that the growth moves
    Grow(NextCapacity());
    ::new (static_cast<void*>(data() + fSize)) E(std::move(keep));
    ++fSize;
  }
  void Grow(std::size_t n) {
    std::allocator<E> a;
    E* to = a.allocate(n);
    E* from = data();
    std::uninitialized_move_n(from, fSize, to);
    std::destroy_n(from, fSize);
    if (OnHeap()) a.deallocate(fHeap, fCap);
    fHeap = to;
    fCap = std::uint32_t(n);
  }
  void Release() noexcept {
    clear();
    if (OnHeap()) std::allocator<E>().deallocate(fHeap, fCap);
    fCap = N;
  }
  // Takes other's elements (its heap room, or a move of each element it holds in place) and
  // leaves it empty, in place.
  void Take(TInPlaceVec& other) noexcept {
    if (other.OnHeap()) {
      fHeap = other.fHeap;
      fCap = other.fCap;
      fSize = other.fSize;
    } else {
      std::uninitialized_move_n(other.InPlace(), other.fSize, InPlace());
      std::destroy_n(other.InPlace(), other.fSize);
      fCap = N;
      fSize = other.fSize;
    }
    other.fCap = N;
    other.fSize = 0;
  }

  union {
    E* fHeap;
    alignas(E) unsigned char fRoom[N * sizeof(E)];
  };
  std::uint32_t fSize = 0;
  std::uint32_t fCap = N;
};

template <class T, std::size_t InPlace = 0>
class TOwnedList {
  using Storage = std::conditional_t<InPlace == 0, std::vector<std::unique_ptr<T>>,
                                     TInPlaceVec<std::unique_ptr<T>, InPlace>>;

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
  typename Storage::const_iterator begin() const { return fItems.begin(); }
  typename Storage::const_iterator end() const { return fItems.end(); }

protected:
  std::size_t Check(int index) const {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    return static_cast<std::size_t>(index);
  }

  Storage fItems;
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

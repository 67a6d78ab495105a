#pragma once
// Lists of numbers and texts keyed by an integer (values by year, by party identifier, by position),
// with their one-line text forms.
//
//   TIndDblList     (key, double, object), ascending by key; text  2024:1.5,2025:0
//   TIndDblListSmc  the same, pairs separated by "|";       text  2024:1.5|2025:0
//   TIndStrList     (key, text, object), ascending by key;   text  1^abc|2^def
//   TDoubleList     (double, object) in insertion order
//   TIntrList       32-bit integers in insertion order;      text  3,0,12
//   TIntDblDictionary  hashed map from integer to double
//
// The object of an entry is a borrowed reference: the lists never free it, and Assign/AddVals copy
// the reference only. Reading a missing key gives 0 or the empty text and adds nothing; only
// GetObject/PutObject of a missing key raise EListError. Malformed text forms never fail: bad keys
// are skipped and bad numbers read as 0.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/ZQKeyedList.h"
#include "platform/ZQStrings.h"  // TObject

namespace zq {

// One entry of a TIndDblList.
struct TIndDblObjRec {
  std::int32_t Ind = 0;
  double Val = 0;
  TObject* Obj = nullptr;  // not owned
};

// Values keyed by an integer, kept in strictly ascending key order with at most one entry per key
// (the keyed list of foundation/ZQKeyedList.h: Count, Items, Find, FindOrAdd, GetVal, PutVal,
// GetObject, PutObject, DelInd, Delete, Clear, FirstInd, LastInd, IndOfNearest). Reading a missing
// key gives 0 and adds nothing; GetObject/PutObject of a missing key raise EListError "List index
// out of bounds (%d)" with the position at which the key would stand.
class TIndDblList : public TKeyedList<TIndDblObjRec> {
public:
  TIndDblList() = default;
  TIndDblList(const TIndDblList&) = default;
  TIndDblList& operator=(const TIndDblList&) = default;
  TIndDblList(TIndDblList&&) noexcept = default;
  TIndDblList& operator=(TIndDblList&&) noexcept = default;
  virtual ~TIndDblList() = default;

  bool ValueExists(std::int32_t ind) const { return Contains(ind); }

  // Sum of all values; 0 for an empty list.
  double Total() const;
  // True when some value's magnitude exceeds 1 (values between -1 and 1 count as zero).
  bool HasNonZiroValues() const;
  // Clears, then copies every entry (key, value, object reference); a null list leaves it empty.
  void Assign(const TIndDblList* other);
  // For each entry of the other list: own value := own value + factor * other value. A null list
  // changes nothing.
  void AddVals(const TIndDblList* other, int factor);
  // Every negative value becomes 0.
  void ValsIfPlus();
  // Position of the smallest / largest value (the first of equal values); -1 for an empty list.
  int IndexOfMin() const;
  int IndexOfMax() const;
  // The key at IndexOfMin / IndexOfMax; -1 for an empty list.
  std::int32_t IndOfMin() const;
  std::int32_t IndOfMax() const;

  // Text form: "key:value" pairs joined by ",". Setting it replaces the content.
  virtual std::string GetAsString() const;
  virtual void SetAsString(const std::string& text);
  std::string AsString() const { return GetAsString(); }

protected:
  std::string EncodePairs(const char* delimiter) const;
  void DecodePairs(const std::string& text, const char* delimiter);
};

// A TIndDblList whose text form separates the pairs by "|".
class TIndDblListSmc : public TIndDblList {
public:
  std::string GetAsString() const override;
  void SetAsString(const std::string& text) override;
};

// One entry of a TIndStrList.
struct TIndStrObjRec {
  std::int32_t Ind = 0;
  std::string Val;
  TObject* Obj = nullptr;  // not owned
};

// Texts keyed by an integer, ascending, one entry per key (the keyed list, as TIndDblList). Reading
// a missing key gives the empty text and adds nothing.
class TIndStrList : public TKeyedList<TIndStrObjRec> {
public:
  TIndStrList() = default;
  TIndStrList(const TIndStrList&) = default;
  TIndStrList& operator=(const TIndStrList&) = default;
  TIndStrList(TIndStrList&&) noexcept = default;
  TIndStrList& operator=(TIndStrList&&) noexcept = default;
  virtual ~TIndStrList() = default;

  void Assign(const TIndStrList* other);
  // For each entry of the other list: own text := the other list's text followed by the own text.
  void AddVals(const TIndStrList* other);

  // Text form: "key^text" pairs joined by "|"; a "^" inside a text survives, a "|" does not.
  virtual std::string GetAsString() const;
  virtual void SetAsString(const std::string& text);
  std::string AsString() const { return GetAsString(); }
};

// One entry of a TDoubleList.
struct TDoubleObjRec {
  double Val = 0;
  TObject* Obj = nullptr;  // not owned
};

// Doubles with an object each, in insertion order. Positions outside the list raise EListError.
class TDoubleList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  int Add(double val);
  int AddObject(double val, TObject* obj);
  double Get(int index) const;
  void Put(int index, double val);
  TObject* GetObject(int index) const;
  void PutObject(int index, TObject* obj);
  void Delete(int index);
  void Clear();
  // First position of an exactly equal value, or -1.
  int IndexOf(double val) const;
  int IndexOfObject(const TObject* obj) const;
  // First position of the smallest value; -1 when empty.
  int IndexOfMin() const;
  void Assign(const TDoubleList* other);
  // Reorders the entries by value, largest first (equal values keep their order).
  void SortByValue();

private:
  void CheckIndex(int index) const;

  std::vector<TDoubleObjRec> fItems;
};

// 32-bit integers in insertion order. Positions outside the list raise EListError.
class TIntrList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  int Add(std::int32_t val);
  // The position of the integer when present, else appends it.
  int AddIfUnique(std::int32_t val);
  std::int32_t Get(int index) const;
  void Put(int index, std::int32_t val);
  void Delete(int index);
  void Clear() { fItems.clear(); }
  // First position of the integer; -1 when absent.
  int IndexOf(std::int32_t val) const;
  // First position of the smallest integer; -1 when empty.
  int IndexOfMin() const;

  // Text form: the integers joined by ","; reading converts each piece with default 0.
  std::string GetAsString() const;
  void SetAsString(const std::string& text);
  std::string AsString() const { return GetAsString(); }

  std::vector<std::int32_t>::const_iterator begin() const { return fItems.begin(); }
  std::vector<std::int32_t>::const_iterator end() const { return fItems.end(); }

private:
  void CheckIndex(int index) const;

  std::vector<std::int32_t> fItems;
};

// A hashed map from a 32-bit integer to a double, with no order.
class TIntDblDictionary {
public:
  int Count() const { return static_cast<int>(fMap.size()); }
  // The value of the key; 0 when absent.
  double GetVal(std::int32_t key) const;
  // Adds or replaces.
  void SetVal(std::int32_t key, double val);
  bool ContainsKey(std::int32_t key) const { return fMap.count(key) != 0; }
  void Remove(std::int32_t key) { fMap.erase(key); }
  void Clear() { fMap.clear(); }
  // Smallest / largest key present; 0 for an empty map.
  std::int32_t MinKey() const;
  std::int32_t MaxKey() const;

private:
  std::unordered_map<std::int32_t, double> fMap;
};

}  // namespace zq

/*
 * Backs the keyed and plain lists with vector storage and converts several of them to and from
 * one-line text. The keyed lists find their entries through FindOrAdd and PutVal, so merging and
 * decoding go through these calls and never write the vector's order directly. Encoding walks the
 * entries in stored order. Decoding clears first, then cuts the text from the left until nothing
 * remains. The position-based lists pass through CheckIndex before they touch an element.
 */
#include "foundation/ZQFnDecl_Lists.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

[[noreturn]] void ListIndexError(int index) { ThrowListIndexError(index); }

// The key text of a text-form pair as an integer; false when it is not one.
bool ParseKey(const std::string& text, std::int32_t& key) {
  int value = 0;
  if (!TryStrToInt(text, value)) return false;
  // key is written on success only, so a caller's initial value survives a failed parse.
  key = value;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TIndDblList

double TIndDblList::Total() const {
  double sum = 0;
  for (const auto& rec : fItems) sum += rec.Val;
  return sum;
}

bool TIndDblList::HasNonZiroValues() const {
  return std::any_of(fItems.begin(), fItems.end(),
                     [](const TIndDblObjRec& rec) { return std::fabs(rec.Val) > 1; });
}

void TIndDblList::Assign(const TIndDblList* other) {
  if (other == this) return;  // assigning a list to itself keeps its content
  Clear();
  if (other) fItems = other->fItems;
}

// Entries are matched by key, not by position. With factor -1 the other list is subtracted: own
// 2024:10 and other 2024:4 give 6, and an other 2025:3 with no counterpart here becomes -3. Adding
// a list to itself with factor 2 turns 10 into 30.
void TIndDblList::AddVals(const TIndDblList* other, int factor) {
  if (!other) return;
  // Index loop: with other == this no key is new, so nothing moves while the loop runs.
  for (std::size_t i = 0; i < other->fItems.size(); ++i) {
    // Key and value are copied out before FindOrAdd, which may insert; when other is this list, a
    // reference into it could otherwise be the entry being changed.
    const std::int32_t ind = other->fItems[i].Ind;
    const double val = other->fItems[i].Val;
    TIndDblObjRec* rec = FindOrAdd(ind);
    rec->Val = rec->Val + factor * val;
  }
}

void TIndDblList::ValsIfPlus() {
  for (auto& rec : fItems)
    if (rec.Val < 0) rec.Val = 0;
}

// best < 0 lets the first entry in without a comparison. After that the strict < keeps the earlier
// of two equal values, so a tie resolves to the lowest key.
int TIndDblList::IndexOfMin() const {
  int best = -1;
  for (int i = 0; i < Count(); ++i)
    if (best < 0 || fItems[static_cast<std::size_t>(i)].Val < fItems[static_cast<std::size_t>(best)].Val)
      best = i;
  return best;
}

int TIndDblList::IndexOfMax() const {
  int best = -1;
  for (int i = 0; i < Count(); ++i)
    if (best < 0 || fItems[static_cast<std::size_t>(i)].Val > fItems[static_cast<std::size_t>(best)].Val)
      best = i;
  return best;
}

// Turns the position into a key: for 2024:5,2025:3 the position is 1 and the result is 2025. The
// check on i keeps -1 from being used as an index.
std::int32_t TIndDblList::IndOfMin() const {
  const int i = IndexOfMin();
  return i < 0 ? -1 : fItems[static_cast<std::size_t>(i)].Ind;
}

std::int32_t TIndDblList::IndOfMax() const {
  const int i = IndexOfMax();
  return i < 0 ? -1 : fItems[static_cast<std::size_t>(i)].Ind;
}

// Shared by both pair formats, which differ in the delimiter alone; DecodePairs must be called
// with the same delimiter to read the text back.
std::string TIndDblList::EncodePairs(const char* delimiter) const {
  std::string s;
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    if (i > 0) s += delimiter;
    s += IntToStr(fItems[i].Ind);
    s += ':';
    // The number must be written with a dot, since a decimal comma would be taken for the ","
    // between pairs.
    s += FloatToStrDot(fItems[i].Val);
  }
  return s;
}

void TIndDblList::DecodePairs(const std::string& text, const char* delimiter) {
  Clear();
  std::string rest = text;
  while (!rest.empty()) {
    // ExtractToken shortens rest on each pass, which is what ends the loop.
    std::string piece = ExtractToken(rest, delimiter);
    // Doubled or trailing delimiters produce empty pieces, which carry no pair.
    if (piece.empty()) continue;
    std::int32_t key = 0;
    // Taking the key off leaves the value text in piece: "2024:1.5" gives key 2024 and piece
    // "1.5". A piece "2024" without a colon leaves nothing behind, and its value reads as 0.
    if (!ParseKey(ExtractToken(piece, ":"), key)) continue;
    PutVal(key, StrToFloatDefDot(piece, 0));
  }
}

std::string TIndDblList::GetAsString() const { return EncodePairs(","); }

void TIndDblList::SetAsString(const std::string& text) { DecodePairs(text, ","); }

std::string TIndDblListSmc::GetAsString() const { return EncodePairs("|"); }

void TIndDblListSmc::SetAsString(const std::string& text) { DecodePairs(text, "|"); }

// ---------------------------------------------------------------------------------------------
// TIndStrList

void TIndStrList::Assign(const TIndStrList* other) {
  if (other == this) return;  // assigning a list to itself keeps its content
  Clear();
  if (other) fItems = other->fItems;
}

// The incoming text goes in front: own "b" and other "a" give "ab". A key new to this list starts
// with an empty text and so ends up with the other's text alone.
void TIndStrList::AddVals(const TIndStrList* other) {
  if (!other) return;
  for (std::size_t i = 0; i < other->fItems.size(); ++i) {
    const std::int32_t ind = other->fItems[i].Ind;
    std::string joined = other->fItems[i].Val;  // copied first: other may be this list
    TIndStrObjRec* rec = FindOrAdd(ind);
    joined += rec->Val;
    rec->Val = std::move(joined);
  }
}

std::string TIndStrList::GetAsString() const {
  std::string s;
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    if (i > 0) s += '|';
    s += IntToStr(fItems[i].Ind);
    s += '^';
    s += fItems[i].Val;
  }
  return s;
}

void TIndStrList::SetAsString(const std::string& text) {
  Clear();
  std::string rest = text;
  while (!rest.empty()) {
    std::string piece = ExtractToken(rest, "|");
    if (piece.empty()) continue;
    std::int32_t key = 0;
    // Only the first "^" separates; the remainder is stored whole, so "1^a^b" gives key 1 and text
    // "a^b".
    if (!ParseKey(ExtractToken(piece, "^"), key)) continue;
    PutVal(key, piece);
  }
}

// ---------------------------------------------------------------------------------------------
// TDoubleList

void TDoubleList::CheckIndex(int index) const {
  // Count() itself is out of range, so appending goes through Add and not through Put.
  if (index < 0 || index >= Count()) ListIndexError(index);
}

int TDoubleList::Add(double val) { return AddObject(val, nullptr); }

int TDoubleList::AddObject(double val, TObject* obj) {
  fItems.push_back(TDoubleObjRec{val, obj});
  return Count() - 1;
}

double TDoubleList::Get(int index) const {
  CheckIndex(index);
  return fItems[static_cast<std::size_t>(index)].Val;
}

void TDoubleList::Put(int index, double val) {
  CheckIndex(index);
  fItems[static_cast<std::size_t>(index)].Val = val;
}

TObject* TDoubleList::GetObject(int index) const {
  CheckIndex(index);
  return fItems[static_cast<std::size_t>(index)].Obj;
}

void TDoubleList::PutObject(int index, TObject* obj) {
  CheckIndex(index);
  fItems[static_cast<std::size_t>(index)].Obj = obj;
}

// The entries behind index move down by one, so positions held by a caller go stale. The entry's
// object is left alone.
void TDoubleList::Delete(int index) {
  CheckIndex(index);
  fItems.erase(fItems.begin() + index);
}

void TDoubleList::Clear() { fItems.clear(); }

// Compares with ==, without a tolerance: a stored 0.1 + 0.2 is not found by looking for 0.3.
int TDoubleList::IndexOf(double val) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<std::size_t>(i)].Val == val) return i;
  return -1;
}

int TDoubleList::IndexOfObject(const TObject* obj) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<std::size_t>(i)].Obj == obj) return i;
  return -1;
}

int TDoubleList::IndexOfMin() const {
  int best = -1;
  for (int i = 0; i < Count(); ++i)
    if (best < 0 || fItems[static_cast<std::size_t>(i)].Val < fItems[static_cast<std::size_t>(best)].Val)
      best = i;
  return best;
}

void TDoubleList::Assign(const TDoubleList* other) {
  // Without this exit, Clear would empty the source as well as the target.
  if (other == this) return;
  Clear();
  if (other) fItems = other->fItems;
}

// Whole records move, so each object stays with its value. The values 1, 3, 2 become 3, 2, 1, and
// earlier positions no longer hold.
void TDoubleList::SortByValue() {
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const TDoubleObjRec& a, const TDoubleObjRec& b) { return a.Val > b.Val; });
}

// ---------------------------------------------------------------------------------------------
// TIntrList

void TIntrList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
}

int TIntrList::Add(std::int32_t val) {
  fItems.push_back(val);
  return Count() - 1;
}

// For 3,0,12 the value 0 returns position 1 and adds nothing, while 7 is appended and returns 3.
// The search is linear, so filling a long list this way takes quadratic time.
int TIntrList::AddIfUnique(std::int32_t val) {
  const int i = IndexOf(val);
  return i >= 0 ? i : Add(val);
}

std::int32_t TIntrList::Get(int index) const {
  CheckIndex(index);
  return fItems[static_cast<std::size_t>(index)];
}

void TIntrList::Put(int index, std::int32_t val) {
  CheckIndex(index);
  fItems[static_cast<std::size_t>(index)] = val;
}

void TIntrList::Delete(int index) {
  CheckIndex(index);
  fItems.erase(fItems.begin() + index);
}

int TIntrList::IndexOf(std::int32_t val) const {
  auto it = std::find(fItems.begin(), fItems.end(), val);
  return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

int TIntrList::IndexOfMin() const {
  // On an empty list the subtraction below would give 0, which looks like a valid position.
  if (fItems.empty()) return -1;
  return static_cast<int>(std::min_element(fItems.begin(), fItems.end()) - fItems.begin());
}

std::string TIntrList::GetAsString() const {
  std::string s;
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    if (i > 0) s += ',';
    s += IntToStr(fItems[i]);
  }
  return s;
}

// Unlike the keyed lists, this keeps a slot for an empty or unreadable piece: "3,x,12" becomes
// 3,0,12, so later integers hold their positions.
void TIntrList::SetAsString(const std::string& text) {
  Clear();
  std::string rest = text;
  while (!rest.empty()) Add(StrToIntDef(ExtractToken(rest, ","), 0));
}

// ---------------------------------------------------------------------------------------------
// TIntDblDictionary

double TIntDblDictionary::GetVal(std::int32_t key) const {
  // find is used because operator[] would insert the missing key.
  auto it = fMap.find(key);
  return it == fMap.end() ? 0.0 : it->second;
}

void TIntDblDictionary::SetVal(std::int32_t key, double val) { fMap[key] = val; }

// The map has no order, so each call scans all keys. Starting from a real key rather than 0 gives
// the right answer when the keys are all positive. A result of 0 can also be a stored key; Count
// tells the two apart.
std::int32_t TIntDblDictionary::MinKey() const {
  if (fMap.empty()) return 0;
  std::int32_t k = fMap.begin()->first;
  for (const auto& kv : fMap) k = std::min(k, kv.first);
  return k;
}

std::int32_t TIntDblDictionary::MaxKey() const {
  if (fMap.empty()) return 0;
  std::int32_t k = fMap.begin()->first;
  for (const auto& kv : fMap) k = std::max(k, kv.first);
  return k;
}

}  // namespace zq

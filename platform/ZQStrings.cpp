/*
 * Compares, folds and trims single-byte Windows-1252 text, and builds on that a list of strings
 * that can each carry an object pointer. Case folding goes through one table computed at compile
 * time, which the free comparison functions and the list's own lookups share. The list keeps its
 * rows in one vector, and the sorted flag decides whether additions and searches go by binary
 * search or by position. The ownership flag decides whether a removed row's object is deleted with
 * it. Name=value access, line text and delimited text are views worked out from the rows on
 * request, not stored beside them.
 */
#include "platform/ZQStrings.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "platform/ZQException.h"

namespace zq {

namespace {

// Upper-case form of a Windows-1252 letter: ASCII, the Latin-1 letters (except the sharp s and the
// y with diaeresis, which have no single-byte upper case) and the three pairs of the 0x80 block.
constexpr unsigned char AnsiUpperOf(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // Lower and upper case lie 32 apart here too, so 0xE9 becomes 0xC9. 0xF7 is the division sign,
  // which is no letter and must stay as it is.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0x9A) return 0x8A;  // s caron
  if (c == 0x9C) return 0x8C;  // oe
  if (c == 0x9E) return 0x8E;  // z caron
  if (c == 0xFF) return 0x9F;  // y diaeresis
  return c;
}

// The upper case of every byte, looked up by the loops that fold many.
struct TUpperTable {
  unsigned char Of[256];
};
constexpr TUpperTable MakeUpperTable() {
  TUpperTable t{};
  for (int c = 0; c < 256; ++c) t.Of[c] = AnsiUpperOf(static_cast<unsigned char>(c));
  return t;
}
// Being constexpr, the table exists before any code runs, so comparisons made during static
// initialisation can rely on it.
constexpr TUpperTable kUpper = MakeUpperTable();

inline unsigned char AnsiUpper(unsigned char c) { return kUpper.Of[c]; }

unsigned char AnsiLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xD7 is the multiplication sign, the counterpart of 0xF7 in the upper-casing function, and is
  // left alone for the same reason.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x8A) return 0x9A;
  if (c == 0x8C) return 0x9C;
  if (c == 0x8E) return 0x9E;
  if (c == 0x9F) return 0xFF;
  return c;
}

// The cast matters where char is signed: without it the accented letters from 0x80 up would be
// negative and count as blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// Compares byte by byte in upper case, then by length, so a text sorts before its own extensions.
// Only the sign of the result has meaning: "abc" against "ABD" gives 'C' - 'D' = -1, while "a"
// against "_" gives 65 - 95 = -30. Folding upwards is what puts "_" after the letters.
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int ca = AnsiUpper(static_cast<unsigned char>(a[i]));
    int cb = AnsiUpper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// Changes ASCII letters only; bytes from 0x80 up pass through, so UTF-8 text survives.
// AnsiUpperCase also folds the accented Windows-1252 letters and would damage UTF-8.
std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

std::string AnsiUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(AnsiUpper(static_cast<unsigned char>(c)));
  return r;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(AnsiLower(static_cast<unsigned char>(c)));
  return r;
}

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlankOrControl(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlankOrControl(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

// The inner call's temporary string lives until the end of the full expression, so the view handed
// to TrimRight stays valid while it copies.
std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// ---------------------------------------------------------------------------------------------

const std::string& TSparseStr::EmptyText() noexcept {
  // One shared string that lives until program exit, so the returned reference can be kept. It is
  // built on first use, which makes it independent of the initialisation order of other files.
  static const std::string empty;
  return empty;
}

std::ostream& operator<<(std::ostream& out, const TSparseStr& s) { return out << s.str(); }

// ---------------------------------------------------------------------------------------------

TStringList::TStringList(const TStringList& other) { Assign(other); }

TStringList& TStringList::operator=(const TStringList& other) {
  if (this != &other) Assign(other);
  return *this;
}

TStringList::TStringList(TStringList&& other) noexcept { *this = std::move(other); }

TStringList& TStringList::operator=(TStringList&& other) noexcept {
  if (this != &other) {
    // Must come before the ownership flag is overwritten, because the old rows have to be released
    // under this list's own rule.
    Clear();
    CopySettings(other);
    fItems = std::move(other.fItems);
    // The object pointers now belong here; the source has to be empty so that its destructor does
    // not free them a second time.
    other.fItems.clear();
    fSorted = other.fSorted;
    fOwnsObjects = other.fOwnsObjects;
  }
  return *this;
}

// Leaves out the sorted and ownership flags, since copying and moving treat ownership differently
// and set both themselves.
void TStringList::CopySettings(const TStringList& other) {
  Delimiter = other.Delimiter;
  QuoteChar = other.QuoteChar;
  NameValueSeparator = other.NameValueSeparator;
  StrictDelimiter = other.StrictDelimiter;
  CaseSensitive = other.CaseSensitive;
  Duplicates = other.Duplicates;
}

TStringList::~TStringList() { Clear(); }

// Deletes the object through a unique_ptr that ends with the statement. Does nothing for null or
// when the list does not own its objects, so callers need not test either.
void TStringList::FreeObject(TObject* obj) {
  if (fOwnsObjects && obj) std::unique_ptr<TObject> drop(obj);
}

void TStringList::CheckIndex(int i) const {
  if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
}

const std::string& TStringList::operator[](int i) const {
  CheckIndex(i);
  return fItems[i].s;
}

void TStringList::SetString(int i, const std::string& s) {
  // A changed text could belong at another position, and the binary search depends on the order.
  if (fSorted) throw EListError("Operation not allowed on sorted list");
  CheckIndex(i);
  fItems[i].s = s;
}

TObject* TStringList::Objects(int i) const {
  CheckIndex(i);
  return fItems[i].obj;
}

void TStringList::SetObject(int i, TObject* obj) {
  CheckIndex(i);
  // Setting the same pointer again must not free the object that is about to be stored.
  if (fItems[i].obj != obj) FreeObject(fItems[i].obj);
  fItems[i].obj = obj;
}

// The one ordering that sorting, searching and duplicate checks share. A sorted list is searched
// correctly only while its rows stand in the order this gives, so after a change of CaseSensitive
// the rows need Sort again; SetSorted(true) on an already sorted list does not do it.
int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  if (CaseSensitive) {
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return CompareText(a, b);
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::Add(std::string&& s) {
  // A sorted list needs the search and duplicate check in AddObject, which copies the text; only
  // the plain append can take over the caller's buffer.
  if (fSorted) return AddObject(s, nullptr);
  fItems.emplace_back().s = std::move(s);
  return Count() - 1;
}

void TStringList::Reserve(int count) {
  if (count > 0) fItems.reserve(static_cast<std::size_t>(count));
}

// Appends to an unsorted list, where Duplicates has no effect. In a sorted list Find supplies the
// position. When a duplicate is refused, an owning list frees the object passed in, whether it
// returns the existing row's index or throws, so the caller must not use that object afterwards.
int TStringList::AddObject(const std::string& s, TObject* obj) {
  int index = Count();
  if (fSorted) {
    if (Find(s, index)) {
      if (Duplicates == TDuplicates::dupIgnore) {
        FreeObject(obj);
        return index;
      }
      if (Duplicates == TDuplicates::dupError) {
        FreeObject(obj);
        throw EListError("String list does not allow duplicates");
      }
    }
  }
  InsertItem(index, s, obj);
  return index;
}

void TStringList::InsertItem(int i, const std::string& s, TObject* obj) {
  fItems.insert(fItems.begin() + i, Item{s, obj});
}

void TStringList::Insert(int i, const std::string& s) { InsertObject(i, s, nullptr); }

void TStringList::InsertObject(int i, const std::string& s, TObject* obj) {
  // The checks run before the list takes the object, so after an exception it is still the
  // caller's.
  if (fSorted) throw EListError("Operation not allowed on sorted list");
  if (i < 0 || i > Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  InsertItem(i, s, obj);
}

void TStringList::Delete(int i) {
  CheckIndex(i);
  // The row leaves the list before its object is freed, so a destructor that looks at the list no
  // longer finds it.
  TObject* obj = fItems[i].obj;
  fItems.erase(fItems.begin() + i);
  FreeObject(obj);
}

void TStringList::Clear() {
  std::vector<Item> items;
  // Swapping empties the list before any object is destroyed. It also gives up the capacity, so
  // Reserve has to follow Clear, not precede it.
  items.swap(fItems);
  for (auto& it : items) FreeObject(it.obj);
}

void TStringList::Exchange(int i, int j) {
  CheckIndex(i);
  CheckIndex(j);
  std::swap(fItems[i], fItems[j]);
}

// The target is the position after removal: moving 0 to 2 in A, B, C, D gives B, C, A, D. The
// object pointer travels with the row and is not freed.
void TStringList::Move(int from, int to) {
  if (from == to) return;
  CheckIndex(from);
  CheckIndex(to);
  Item it = fItems[from];
  fItems.erase(fItems.begin() + from);
  fItems.insert(fItems.begin() + to, it);
}

void TStringList::AddStrings(const TStringList& other) {
  // An owning list takes the texts without the objects, as otherwise two lists could delete the
  // same object. Each row goes through AddObject, so sorting and duplicate rules apply.
  for (int i = 0; i < other.Count(); ++i) AddObject(other.fItems[i].s, fOwnsObjects ? nullptr : other.fItems[i].obj);
}

void TStringList::Assign(const TStringList& other) {
  if (this == &other) return;
  Clear();
  CopySettings(other);
  fSorted = other.fSorted;
  // The copied pointers are shared with the source, so this list must not delete them. Clear above
  // still ran under the old flag and released what this list owned.
  fOwnsObjects = false;
  fItems = other.fItems;
}

int TStringList::IndexOf(std::string_view s) const {
  if (fSorted) {
    int index;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(fItems[i].s, s) == 0) return i;
  return -1;
}

int TStringList::IndexOfObject(const TObject* obj) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[i].obj == obj) return i;
  return -1;
}

// A line is named Name when its first separator stands right after the name's length. The
// line's length and its byte there are looked at first, so that most lines are passed over
// without a scan.
int TStringList::IndexOfName(std::string_view name) const {
  const char sep = NameValueSeparator;
  const std::size_t n = name.size();
  // The first and last letters of the name, as the lines' are compared with them (folded
  // unless the list tells case).
  const auto fold = [this](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return CaseSensitive ? u : kUpper.Of[u];
  };
  const unsigned char first = n > 0 ? fold(name[0]) : 0;
  const unsigned char last = n > 0 ? fold(name[n - 1]) : 0;
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = fItems[i].s;
    // Both tests made at once, without a branch between them: a line as long as the name is
    // looked at at its end, the terminating zero, which the length test refuses anyway.
    const std::size_t len = s.size();
    if (!((len > n) & (s.data()[len > n ? n : len] == sep))) continue;
    // Most names of the same length differ in their first or last letter: those lines are
    // passed over without comparing the names whole.
    if (n > 0 && ((fold(s[0]) != first) | (fold(s[n - 1]) != last))) continue;
    const std::string_view head(s.data(), n);
    // Identical bytes settle most matches at once; only a difference needs the comparison that may
    // fold case.
    if (head != name && CompareStrings(head, name) != 0) continue;
    // The line's name ends at an earlier separator when one stands in the part that matched (a
    // letter as separator, whose case folds).
    if (head.find(sep) == std::string_view::npos) return i;
  }
  return -1;
}

// Splits at the first separator: "a=b=c" has the name "a" and the value "b=c". A row without a
// separator gives empty text for both.
std::string TStringList::Names(int i) const {
  const std::string& s = (*this)[i];
  std::size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int i) const {
  const std::string& s = (*this)[i];
  std::size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStringList::SetValueFromIndex(int i, const std::string& value) {
  if (value.empty()) {
    Delete(i);
    return;
  }
  // Names checks the index, which the unchecked access on the next line relies on.
  std::string name = Names(i);
  fItems[i].s = name + NameValueSeparator + value;
}

std::string TStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  // The line's first separator stands at the name's length.
  return i < 0 ? std::string() : fItems[i].s.substr(name.size() + 1);
}

// An empty value removes the row, so a name is not stored with nothing after it; an unknown name
// with an empty value changes nothing.
void TStringList::SetValue(std::string_view name, const std::string& value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(name) + NameValueSeparator + value;
  if (i < 0)
    Add(line);
  else if (fSorted) {
    // The new text may sort elsewhere, so the row is taken out and added again rather than
    // overwritten.
    Delete(i);
    Add(line);
  } else
    fItems[i].s = line;
}

// Ends every row with a line break, the last one too, so a final empty row survives a round trip
// through SetText.
std::string TStringList::Text() const {
  std::string r;
  for (const auto& it : fItems) {
    r += it.s;
    r += "\r\n";
  }
  return r;
}

void TStringList::SetText(std::string_view text) {
  Clear();
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    std::size_t start = i;
    while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    Add(std::string(text.substr(start, i - start)));
    // Testing CR before LF makes a CRLF pair one line end, while either alone also ends a line. A
    // break at the very end adds no empty row: "a\r\n" gives one row.
    if (i < n && text[i] == '\r') ++i;
    if (i < n && text[i] == '\n') ++i;
  }
}

std::string TStringList::GetDelimited(char delimiter) const {
  // A single empty row would otherwise come out as empty text, the same as a list without rows.
  if (Count() == 1 && fItems[0].s.empty()) return std::string(2, QuoteChar);
  std::string r;
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = fItems[i].s;
    bool quote = false;
    for (char c : s) {
      // Blanks need quoting unless StrictDelimiter is set, because the reader would otherwise
      // split the row at them.
      if (c == QuoteChar || c == delimiter || (!StrictDelimiter && IsBlankOrControl(c))) {
        quote = true;
        break;
      }
    }
    if (i > 0) r += delimiter;
    if (quote) {
      r += QuoteChar;
      for (char c : s) {
        if (c == QuoteChar) r += QuoteChar;
        r += c;
      }
      r += QuoteChar;
    } else {
      r += s;
    }
  }
  return r;
}

// Reads what GetDelimited writes. Without strict, blanks separate items as well as the delimiter,
// so "a b,c" gives a, b, c; with strict it gives "a b" and c. Empty text gives no rows, and an
// unclosed quote runs to the end of the text.
void TStringList::SetDelimited(std::string_view text, char delimiter, bool strict) {
  Clear();
  std::size_t p = 0;
  const std::size_t n = text.size();
  auto skipBlanks = [&] {
    if (!strict)
      while (p < n && text[p] != '\0' && IsBlankOrControl(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string s;
    if (text[p] == QuoteChar) {
      ++p;
      while (p < n) {
        if (text[p] == QuoteChar) {
          // A doubled quote inside quotes stands for one quote character; a single one closes the
          // item.
          if (p + 1 < n && text[p + 1] == QuoteChar) {
            s += QuoteChar;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += text[p++];
      }
    } else {
      std::size_t start = p;
      while (p < n && text[p] != delimiter && (strict || !IsBlankOrControl(text[p]))) ++p;
      s = std::string(text.substr(start, p - start));
    }
    Add(s);
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      // A delimiter at the very end announces one more, empty item that the loop would not reach:
      // "a," gives "a" and an empty row.
      if (p + 1 == n) Add(std::string());
      ++p;
      skipBlanks();
    }
  }
}

std::string TStringList::CommaText() const {
  TStringList tmp;
  tmp.QuoteChar = '"';
  tmp.fItems = fItems;
  std::string r = tmp.GetDelimited(',');
  // The temporary holds copies of the object pointers; emptying it keeps its destructor from
  // touching objects that belong to this list.
  tmp.fItems.clear();
  return r;
}

void TStringList::SetCommaText(std::string_view text) { SetDelimited(text, ',', false); }

std::string TStringList::DelimitedText() const { return GetDelimited(Delimiter); }

void TStringList::SetDelimitedText(std::string_view text) { SetDelimited(text, Delimiter, StrictDelimiter); }

void TStringList::SetSorted(bool sorted) {
  // Sorts only on the change from unsorted to sorted; switching off keeps the present order and
  // merely allows free insertion again.
  if (sorted && !fSorted) Sort();
  fSorted = sorted;
}

// Binary search that requires rows already in CompareStrings order and does not check for it. When
// the text is absent, index is where it would be inserted: "b" in a, c gives 1.
bool TStringList::Find(std::string_view s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(fItems[mid].s, s);
    if (c < 0)
      lo = mid + 1;
    else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Stops at the first match hit by making lo pass hi. With dupAccept the search goes on to
        // the left instead: for b in b, b, b, c it ends at 0, not 1, so a new equal row goes in
        // front of the others.
        if (Duplicates != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

// Stable, so rows that compare equal keep their relative order. The sorted flag is not set here.
void TStringList::Sort() {
  std::stable_sort(fItems.begin(), fItems.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.s, b.s) < 0; });
}

void TStringList::CustomSort(TCompare compare) {
  // Sort a permutation with the caller's comparison of positions, then apply it.
  std::vector<int> order(fItems.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  // The comparison sees the list through positions, so the rows must stay where they are until
  // sorting ends. If it throws, the list is unchanged.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(fItems.size());
  for (int i : order) sorted.push_back(fItems[i]);
  fItems.swap(sorted);
}

std::vector<std::string> TStringList::ToVector() const {
  std::vector<std::string> r;
  r.reserve(fItems.size());
  for (const auto& it : fItems) r.push_back(it.s);
  return r;
}

}  // namespace zq

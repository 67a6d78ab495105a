#pragma once
// String lists as the library uses them: ordered lists of Windows-1252 texts, each with an optional
// object; Name=Value lines with case-insensitive names; sorted lists with duplicate rules; comma and
// delimited text.
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// Common base of objects that a string list can carry beside its texts.
class TObject {
public:
  virtual ~TObject() = default;
};

// Case-insensitive comparison of Windows-1252 texts (ASCII letters and the accented Latin-1 letters
// fold together); result < 0, 0 or > 0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view s);  // ASCII letters only, as the platform's UpperCase
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);  // Windows-1252 letters, accents included
std::string AnsiLowerCase(std::string_view s);
std::string Trim(std::string_view s);       // drops blanks and control characters at both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// A text member that stays empty in nearly every object that carries it (the property texts of
// the pays and payers, which a plan holds by the hundred thousand): one pointer wide, the string
// itself made only while the text is not empty. It reads as a const std::string& (or a
// string_view) wherever one is expected, and takes texts, compares and joins as a string does;
// Mut() gives the string itself to change in place.
class TSparseStr {
public:
  TSparseStr() noexcept = default;
  TSparseStr(const std::string& s) { assign(s); }
  TSparseStr(std::string&& s) { assign(std::move(s)); }
  TSparseStr(const char* s) { assign(std::string_view(s)); }
  TSparseStr(const TSparseStr& other) { assign(other.str()); }
  TSparseStr(TSparseStr&&) noexcept = default;
  TSparseStr& operator=(const TSparseStr& other) {
    if (this != &other) assign(other.str());
    return *this;
  }
  TSparseStr& operator=(TSparseStr&&) noexcept = default;
  TSparseStr& operator=(const std::string& s) { return assign(s); }
  TSparseStr& operator=(std::string&& s) { return assign(std::move(s)); }
  TSparseStr& operator=(const char* s) { return assign(std::string_view(s)); }
  TSparseStr& operator=(std::string_view s) { return assign(s); }

  TSparseStr& assign(std::string_view s) {
    if (s.empty())
      fText.reset();
    else if (fText)
      fText->assign(s);
    else
      fText = std::make_unique<std::string>(s);
    return *this;
  }
  TSparseStr& assign(std::string&& s) {
    if (s.empty())
      fText.reset();
    else if (fText)
      *fText = std::move(s);
    else
      fText = std::make_unique<std::string>(std::move(s));
    return *this;
  }
  TSparseStr& assign(const char* s) { return assign(std::string_view(s)); }
  TSparseStr& assign(const char* s, std::size_t n) { return assign(std::string_view(s, n)); }

  const std::string& str() const noexcept { return fText ? *fText : EmptyText(); }
  operator const std::string&() const noexcept { return str(); }
  operator std::string_view() const noexcept { return str(); }
  // The string itself, made when there is none, for changing the text in place.
  std::string& Mut() {
    if (!fText) fText = std::make_unique<std::string>();
    return *fText;
  }

  bool empty() const noexcept { return !fText || fText->empty(); }
  std::size_t size() const noexcept { return fText ? fText->size() : 0; }
  std::size_t length() const noexcept { return size(); }
  const char* c_str() const noexcept { return str().c_str(); }
  const char* data() const noexcept { return str().data(); }
  char operator[](std::size_t i) const { return str()[i]; }
  std::size_t find(std::string_view s, std::size_t pos = 0) const noexcept { return str().find(s, pos); }
  std::size_t find(char c, std::size_t pos = 0) const noexcept { return str().find(c, pos); }
  std::string substr(std::size_t pos = 0, std::size_t n = std::string::npos) const { return str().substr(pos, n); }
  int compare(std::string_view s) const noexcept { return std::string_view(str()).compare(s); }
  void clear() noexcept { fText.reset(); }
  TSparseStr& operator+=(std::string_view s) {
    if (!s.empty()) Mut() += s;
    return *this;
  }
  TSparseStr& operator+=(char c) {
    Mut() += c;
    return *this;
  }

  friend bool operator==(const TSparseStr& a, const TSparseStr& b) noexcept { return a.str() == b.str(); }
  friend bool operator==(const TSparseStr& a, const std::string& b) noexcept { return a.str() == b; }
  friend bool operator==(const TSparseStr& a, const char* b) noexcept { return a.str() == b; }
  friend bool operator==(const TSparseStr& a, std::string_view b) noexcept { return a.str() == b; }
  friend std::string operator+(const std::string& a, const TSparseStr& b) { return a + b.str(); }
  friend std::string operator+(std::string&& a, const TSparseStr& b) { return std::move(a) + b.str(); }
  friend std::string operator+(const char* a, const TSparseStr& b) { return a + b.str(); }
  friend std::string operator+(const TSparseStr& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const TSparseStr& a, const char* b) { return a.str() + b; }

private:
  static const std::string& EmptyText() noexcept;
  std::unique_ptr<std::string> fText;
};

std::ostream& operator<<(std::ostream& out, const TSparseStr& s);

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : fOwnsObjects(ownsObjects) {}
  TStringList(const TStringList& other);
  TStringList& operator=(const TStringList& other);
  TStringList(TStringList&&) noexcept;
  TStringList& operator=(TStringList&&) noexcept;
  ~TStringList();

  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  const std::string& operator[](int i) const;
  const std::string& Strings(int i) const { return (*this)[i]; }
  void SetString(int i, const std::string& s);
  TObject* Objects(int i) const;
  void SetObject(int i, TObject* obj);

  int Add(const std::string& s);
  // As Add; the text is moved into the list.
  int Add(std::string&& s);
  // Makes room for that many lines in all, so that adding up to them allocates no more room.
  void Reserve(int count);
  int AddObject(const std::string& s, TObject* obj);
  void Insert(int i, const std::string& s);
  void InsertObject(int i, const std::string& s, TObject* obj);
  void Delete(int i);
  void Clear();
  void Exchange(int i, int j);
  void Move(int from, int to);
  void AddStrings(const TStringList& other);
  // Copies the texts and the object pointers (the copy never owns the objects).
  void Assign(const TStringList& other);

  int IndexOf(std::string_view s) const;
  int IndexOfObject(const TObject* obj) const;
  // Position of the first line whose name (text before the separator) equals Name; -1 when none.
  int IndexOfName(std::string_view name) const;
  std::string Names(int i) const;
  std::string ValueFromIndex(int i) const;
  void SetValueFromIndex(int i, const std::string& value);
  // The value of the first line named Name; empty when missing.
  std::string Values(std::string_view name) const;
  // Sets the value of Name; an empty value removes the line.
  void SetValue(std::string_view name, const std::string& value);

  // Lines joined by CR LF, each line ended by it.
  std::string Text() const;
  // Splits at CR LF, LF or CR.
  void SetText(std::string_view text);
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);

  char Delimiter = ',';
  char QuoteChar = '"';
  char NameValueSeparator = '=';
  bool StrictDelimiter = false;
  bool CaseSensitive = false;

  bool Sorted() const { return fSorted; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates = TDuplicates::dupIgnore;
  // Binary search of a sorted list: true when found; Index gets the position or the insertion point.
  bool Find(std::string_view s, int& index) const;
  void Sort();
  // Orders the lines by the caller's comparison of two positions (< 0, 0 or > 0); stable.
  using TCompare = int (*)(const TStringList& List, int Index1, int Index2);
  void CustomSort(TCompare compare);

  bool OwnsObjects() const { return fOwnsObjects; }
  void SetOwnsObjects(bool owns) { fOwnsObjects = owns; }

  std::vector<std::string> ToVector() const;

private:
  struct Item {
    std::string s;
    TObject* obj = nullptr;
  };
  int CompareStrings(std::string_view a, std::string_view b) const;
  void CopySettings(const TStringList& other);
  void FreeObject(TObject* obj);
  void CheckIndex(int i) const;
  void InsertItem(int i, const std::string& s, TObject* obj);
  std::string GetDelimited(char delimiter) const;
  void SetDelimited(std::string_view text, char delimiter, bool strict);

  std::vector<Item> fItems;
  bool fSorted = false;
  bool fOwnsObjects = false;
};

}  // namespace zq

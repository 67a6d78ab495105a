#pragma once
// String lists as the library uses them: ordered lists of Windows-1252 texts, each with an optional
// object; Name=Value lines with case-insensitive names; sorted lists with duplicate rules; comma and
// delimited text.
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

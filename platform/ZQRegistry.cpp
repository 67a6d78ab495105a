#include "platform/ZQRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <atomic>
#include <unordered_set>
#include <vector>

#include "platform/ZQFiles.h"
#include "platform/ZQShellFolders.h"
#include "platform/ZQFormat.h"
#include "platform/ZQText.h"

namespace zq {

namespace {

// Value types of the Windows registry, as the hex(N) form numbers them.
constexpr int REG_NONE = 0;
constexpr int REG_SZ = 1;
constexpr int REG_EXPAND_SZ = 2;
constexpr int REG_BINARY = 3;
constexpr int REG_DWORD = 4;

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

// The platform's own limits: keys nest at most 512 levels below the root, a key name has at most
// 255 characters and a value name at most 16,383 (counted in UTF-16 units, as the platform does).
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kMaxKeyNameChars = 255;
constexpr std::size_t kMaxValueNameChars = 16383;

// See detail::SetRegistryFastTestMode.
std::atomic<int> gFastTestMode{0};

// One value. Names and texts are held as UTF-8, as in the file, so that a hand-written character
// outside Windows-1252 survives a rewrite of the store; the library sees Windows-1252.
// A value's name is held once per store, however many keys have a value of that name.
struct Value {
  const std::string* name = nullptr;  // in the store's name pool; "" is the default value ("@")
  std::string data;  // REG_SZ, REG_EXPAND_SZ: the UTF-8 text; others: the raw bytes
  std::uint32_t hash = 0;  // of the case-folded name
  int type = REG_SZ;
};

// The value names of one store, each spelling kept once.
class NamePool {
public:
  const std::string* Intern(std::string_view name) {
    auto it = fNames.find(name);
    if (it != fNames.end()) return &*it;
    return &*fNames.emplace(name).first;
  }

private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> fNames;
};

struct Key;
const std::string& NameOf(const Value& v) { return *v.name; }
std::uint32_t HashOf(const Value& v) { return v.hash; }
const std::string& NameOf(const std::unique_ptr<Key>& k);
std::uint32_t HashOf(const std::unique_ptr<Key>& k);

// ---------------------------------------------------------------------------------------------
// UTF-8 and UTF-16

// Decodes one code point of valid UTF-8 at s[i]; false when the bytes are not valid UTF-8.
bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int extra;
  if (c < 0x80) { cp = c; extra = 0; }
  else if (c >= 0xC2 && c <= 0xDF) { cp = c & 0x1F; extra = 1; }
  else if (c >= 0xE0 && c <= 0xEF) { cp = c & 0x0F; extra = 2; }
  else if (c >= 0xF0 && c <= 0xF4) { cp = c & 0x07; extra = 3; }
  else return false;
  if (i + extra >= s.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (d & 0x3F);
  }
  if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return false;
  i += extra + 1;
  return true;
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  char32_t cp;
  while (i < s.size()) {
    // Runs of ASCII, eight bytes at a time.
    while (i + 8 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= s.size()) break;
    if (static_cast<unsigned char>(s[i]) < 0x80) ++i;
    else if (!DecodeUtf8(s, i, cp)) return false;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Valid UTF-8 text to UTF-16LE bytes with the terminating zero, as the registry keeps strings.
std::string Utf8ToUtf16Le(std::string_view s) {
  std::string out;
  auto put = [&](unsigned u) {
    out += char(u & 0xFF);
    out += char(u >> 8);
  };
  std::size_t i = 0;
  char32_t cp;
  while (i < s.size()) {
    if (!DecodeUtf8(s, i, cp)) { cp = 0xFFFD; ++i; }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 | unsigned(cp >> 10));
      put(0xDC00 | unsigned(cp & 0x3FF));
    } else {
      put(unsigned(cp));
    }
  }
  put(0);
  return out;
}

// UTF-16LE bytes (one terminating zero dropped) to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view b) {
  std::size_t units = b.size() / 2;
  auto unit = [&](std::size_t i) {
    return char32_t(static_cast<unsigned char>(b[2 * i]) | (static_cast<unsigned char>(b[2 * i + 1]) << 8));
  };
  if (units > 0 && unit(units - 1) == 0) --units;
  std::string out;
  out.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Length of valid UTF-8 text in UTF-16 units, as the platform counts the characters of a name.
std::size_t Utf16Length(std::string_view utf8) {
  std::size_t n = 0;
  for (char ch : utf8) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// ---------------------------------------------------------------------------------------------
// Names

// The form in which two names compare equal: Windows-1252 upper case when the name is Windows-1252
// text, else the name itself. Each name is folded once, when it is stored or looked up; stored names
// keep the hash of their folded form, so a lookup folds only the name it looks for.
void FoldInto(std::string_view utf8, std::string& out) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.assign(utf8);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = char(c - 32);
    return;
  }
  std::string cp = Utf8ToCp1252(utf8);
  if (Cp1252ToUtf8(cp) != utf8) out.assign(utf8);
  else out = AnsiUpperCase(cp);
}

std::string Fold(std::string_view utf8) {
  std::string f;
  FoldInto(utf8, f);
  return f;
}

std::uint32_t HashFolded(std::string_view folded) {
  std::size_t h = std::hash<std::string_view>{}(folded);
  return std::uint32_t(h ^ (std::uint64_t(h) >> 32));
}

// A name to look for, folded once.
struct Folded {
  std::string text;
  std::uint32_t hash;
  explicit Folded(std::string_view utf8) : text(Fold(utf8)), hash(HashFolded(text)) {}
};

// The order of subkeys: case-insensitive, then by the folded bytes.
bool LessFolded(std::string_view fa, std::string_view fb) {
  int c = CompareText(fa, fb);
  return c != 0 ? c < 0 : fa < fb;
}

// Case-insensitive equality with an ASCII name (no other name folds to one).
bool SameAsciiName(std::string_view name, std::string_view ascii) {
  if (name.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char a = name[i], b = ascii[i];
    if (a >= 'a' && a <= 'z') a = char(a - 32);
    if (b >= 'a' && b <= 'z') b = char(b - 32);
    if (a != b) return false;
  }
  return true;
}

bool HasControlChar(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A list of named entries (values in the order they were made, or subkeys) with a hash index on
// their folded names. Short lists are searched in a line, comparing the stored hashes; from
// kIndexFrom entries on, an open-addressing table of positions is kept. Any change that moves
// entries (an insertion in the middle, a deletion, sorting) rebuilds the table.
template <typename T>
class NamedList {
public:
  static constexpr std::size_t npos = std::size_t(-1);
  std::vector<T> items;

  std::size_t Find(const Folded& f) const {
    if (fSlotCount == 0) {
      for (std::size_t i = 0; i < items.size(); ++i)
        if (Matches(i, f)) return i;
      return npos;
    }
    const std::size_t mask = fSlotCount - 1;
    for (std::size_t s = f.hash & mask;; s = (s + 1) & mask) {
      const std::uint32_t p = fSlots[s];
      if (p == 0) return npos;
      if (Matches(p - 1, f)) return p - 1;
    }
  }
  void Append(T item) {
    items.push_back(std::move(item));
    if (items.size() < kIndexFrom) return;
    if (fSlotCount == 0 || items.size() * 2 > fSlotCount) Reindex();
    else Place(items.size() - 1);
  }
  void InsertAt(std::size_t pos, T item) {
    items.insert(items.begin() + std::ptrdiff_t(pos), std::move(item));
    Reindex();
  }
  void EraseAt(std::size_t pos) {
    items.erase(items.begin() + std::ptrdiff_t(pos));
    Reindex();
  }
  void Reindex() {
    if (items.size() < kIndexFrom) {
      fSlots.reset();
      fSlotCount = 0;
      return;
    }
    std::size_t cap = 32;
    while (cap < items.size() * 2) cap <<= 1;
    fSlots = std::make_unique<std::uint32_t[]>(cap);  // zeroed: every slot free
    fSlotCount = std::uint32_t(cap);
    for (std::size_t i = 0; i < items.size(); ++i) Place(i);
  }

private:
  static constexpr std::size_t kIndexFrom = 12;

  bool Matches(std::size_t i, const Folded& f) const {
    if (HashOf(items[i]) != f.hash) return false;
    return Fold(NameOf(items[i])) == f.text;
  }
  void Place(std::size_t i) {
    const std::size_t mask = fSlotCount - 1;
    std::size_t s = HashOf(items[i]) & mask;
    while (fSlots[s] != 0) s = (s + 1) & mask;
    fSlots[s] = std::uint32_t(i + 1);
  }

  std::unique_ptr<std::uint32_t[]> fSlots;  // position + 1; 0 is a free slot
  std::uint32_t fSlotCount = 0;
};

struct Key {
  std::string name;  // UTF-8, as first spelled
  std::uint32_t hash = 0;
  bool sorted = true;  // subkeys in the order of LessFolded
  NamedList<Value> values;
  NamedList<std::unique_ptr<Key>> subkeys;

  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // A chain of nested keys is freed through a list of its own rather than by each destructor
  // calling the next, so that no depth of nesting can exhaust the stack.
  ~Key() {
    std::vector<std::unique_ptr<Key>> pending = std::move(subkeys.items);
    while (!pending.empty()) {
      std::unique_ptr<Key> k = std::move(pending.back());
      pending.pop_back();
      for (auto& c : k->subkeys.items) pending.push_back(std::move(c));
      k->subkeys.items.clear();
    }
  }
};

const std::string& NameOf(const std::unique_ptr<Key>& k) { return k->name; }
std::uint32_t HashOf(const std::unique_ptr<Key>& k) { return k->hash; }

void EnsureSorted(Key& k) {
  if (k.sorted) return;
  k.sorted = true;
  auto& items = k.subkeys.items;
  std::vector<std::string> folds;
  folds.reserve(items.size());
  for (const auto& c : items) folds.push_back(Fold(c->name));
  bool inOrder = true;  // a store as written here, or by regedit
  for (std::size_t i = 1; i < folds.size() && inOrder; ++i) inOrder = LessFolded(folds[i - 1], folds[i]);
  if (inOrder) return;
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return LessFolded(folds[a], folds[b]); });
  std::vector<std::unique_ptr<Key>> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
  k.subkeys.Reindex();
}

Key* FindChild(Key& k, std::string_view name) {
  std::size_t i = k.subkeys.Find(Folded(name));
  return i == k.subkeys.npos ? nullptr : k.subkeys.items[i].get();
}

std::unique_ptr<Key> NewKey(std::string_view name, const Folded& f) {
  auto child = std::make_unique<Key>();
  child->name = std::string(name);
  child->hash = f.hash;
  return child;
}

// The subkey the parser met, added at the end when new; the subkeys are sorted when first listed
// or written, so a store read in any order costs no insertion in the middle.
Key* FindOrAppendChild(Key& k, std::string_view name) {
  Folded f(name);
  std::size_t i = k.subkeys.Find(f);
  if (i != k.subkeys.npos) return k.subkeys.items[i].get();
  k.sorted = false;
  k.subkeys.Append(NewKey(name, f));
  return k.subkeys.items.back().get();
}

// Adds a subkey at its place in the sorted order.
Key* InsertChild(Key& k, std::string_view name) {
  EnsureSorted(k);
  Folded f(name);
  auto& items = k.subkeys.items;
  std::size_t lo = 0, hi = items.size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (LessFolded(f.text, Fold(items[mid]->name))) hi = mid;
    else lo = mid + 1;
  }
  if (lo == items.size()) k.subkeys.Append(NewKey(name, f));
  else k.subkeys.InsertAt(lo, NewKey(name, f));
  return items[lo].get();
}

Value* FindValue(Key& k, std::string_view name) {
  std::size_t i = k.values.Find(Folded(name));
  return i == k.values.npos ? nullptr : &k.values.items[i];
}

void SetValue(NamedList<Value>& values, Value v) {
  Folded f(*v.name);
  std::size_t i = values.Find(f);
  if (i != values.npos) {
    values.items[i].type = v.type;
    values.items[i].data = std::move(v.data);
  } else {
    v.hash = f.hash;
    values.Append(std::move(v));
  }
}

void SetValue(Key& k, Value v) { SetValue(k.values, std::move(v)); }

// Splits a key path (UTF-8) at "\"; empty parts (a leading, trailing or doubled "\") are dropped.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// ---------------------------------------------------------------------------------------------
// Parsing the store

struct ParseError {
  int line;
  std::string why;
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads a quoted text with the \\ and \" escapes at s[i] == '"'; i ends after the closing quote.
bool ParseQuoted(std::string_view s, std::size_t& i, std::string& out, std::string& why) {
  out.clear();
  ++i;
  while (i < s.size()) {
    std::size_t j = i;
    while (j < s.size() && s[j] != '"' && s[j] != '\\') ++j;
    out.append(s.substr(i, j - i));
    if (j == s.size()) break;
    i = j + 1;
    if (s[j] == '"') return true;
    if (i >= s.size()) break;
    char e = s[i++];
    if (e != '\\' && e != '"') {
      why = std::string("unknown escape \"\\") + e + "\" in a quoted text (only \\\\ and \\\" are allowed)";
      return false;
    }
    out += e;
  }
  i = s.size();
  why = "a quoted text has no closing quote";
  return false;
}

// The lines of the store's text, each without its "\n"; a line stays valid until the next call.
class LineSource {
public:
  virtual ~LineSource() = default;
  virtual bool Next(std::string_view& line) = 0;
};

// The lines of a text in memory.
class TextLines : public LineSource {
public:
  explicit TextLines(std::string_view text) : fText(text) {}
  bool Next(std::string_view& line) override {
    if (fPos >= fText.size()) return false;
    std::size_t end = fText.find('\n', fPos);
    if (end == std::string_view::npos) end = fText.size();
    line = fText.substr(fPos, end - fPos);
    fPos = end + 1;
    return true;
  }

private:
  std::string_view fText;
  std::size_t fPos = 0;
};

// A tree and the pool of the value names it uses (the keys go before the names).
struct Tree {
  NamePool names;
  std::unique_ptr<Key> root = std::make_unique<Key>();
};

class Parser {
public:
  Parser(LineSource& lines, Tree& tree) : fLines(lines), fTree(tree) {}

  void Parse() {
    Key* root = fTree.root.get();
    std::string_view line;
    if (!NextLine(line)) throw ParseError{1, "the file is empty; expected \"" + std::string(kHeader) + "\""};
    if (TrimBlanks(line) != kHeader)
      throw ParseError{fLineNo, "expected the first line \"" + std::string(kHeader) + "\""};
    Key* current = nullptr;
    while (NextLine(line)) {
      std::string_view t = TrimBlanks(line);
      if (t.empty() || t.front() == ';') continue;
      if (t.front() == '[') {
        if (current) Flush(*current);
        current = ParseKeyLine(*root, t);
        fValueIndex = 0;
      } else if (t.front() == '"' || t.front() == '@') {
        if (!current) throw ParseError{fLineNo, "a value line comes before any key line"};
        ParseValueLine(fValues, t);
      } else {
        throw ParseError{fLineNo, "the line is not a key \"[...]\", a value \"\"Name\"=...\" or a comment"};
      }
    }
    if (current) Flush(*current);
  }

private:
  bool NextLine(std::string_view& line) {
    if (!fLines.Next(line)) return false;
    ++fLineNo;
    if (!IsValidUtf8(line)) throw ParseError{fLineNo, "the line is not UTF-8 text"};
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

  Key* ParseKeyLine(Key& root, std::string_view t) {
    if (t.size() < 2 || t.back() != ']') throw ParseError{fLineNo, "a key line has no closing \"]\""};
    std::string_view path = t.substr(1, t.size() - 2);
    if (!path.empty() && path.front() == '-')
      throw ParseError{fLineNo, "key deletion lines \"[-...]\" are not kept in the store"};
    std::string_view rootName = path.substr(0, std::min(path.find('\\'), path.size()));
    if (!SameAsciiName(rootName, kRoot))
      throw ParseError{fLineNo, "the key is not under HKEY_CURRENT_USER"};
    path.remove_prefix(rootName.size());
    Key* k = &root;
    if (path.empty()) {
      fChain.clear();
      return k;
    }
    path.remove_prefix(1);  // the "\" after the root
    // Consecutive key lines mostly share their leading parts; those are taken from the line
    // before, byte for byte, without looking them up again.
    std::size_t depth = 0, start = 0;
    while (true) {
      std::size_t end = path.find('\\', start);
      if (end == std::string_view::npos) end = path.size();
      std::string_view part = path.substr(start, end - start);
      if (part.empty()) throw ParseError{fLineNo, "a key path has an empty part"};
      if (++depth > kMaxKeyDepth)
        throw ParseError{fLineNo, "the key is nested deeper than " + std::to_string(kMaxKeyDepth) + " levels"};
      if (part.size() > kMaxKeyNameChars && Utf16Length(part) > kMaxKeyNameChars)
        throw ParseError{fLineNo, "a key name is longer than " + std::to_string(kMaxKeyNameChars) + " characters"};
      if (depth <= fChain.size() && fChain[depth - 1].first == part) {
        k = fChain[depth - 1].second;
      } else {
        fChain.resize(depth - 1);
        k = FindOrAppendChild(*k, part);
        fChain.emplace_back(std::string(part), k);
      }
      if (end == path.size()) break;
      start = end + 1;
    }
    fChain.resize(depth);
    return k;
  }

  // The values of a key line are gathered apart and handed to the key in one piece, so that a
  // store of millions of values costs one list each, of the size it needs.
  void Flush(Key& key) {
    auto& gathered = fValues.items;
    if (gathered.empty()) return;
    if (key.values.items.empty()) {
      key.values.items.reserve(gathered.size());
      for (Value& v : gathered) key.values.items.push_back(std::move(v));
      key.values.Reindex();
    } else {
      for (Value& v : gathered) SetValue(key, std::move(v));  // the key had lines before
    }
    gathered.clear();
    fValues.Reindex();
  }

  void ParseValueLine(NamedList<Value>& values, std::string_view t) {
    int startLine = fLineNo;
    Value v;
    std::size_t i = 0;
    std::string why;
    fName.clear();
    if (t.front() == '@') {
      i = 1;
    } else if (!ParseQuoted(t, i, fName, why)) {
      throw ParseError{startLine, why};
    }
    // Keys mostly repeat the value names of the key before, in the same order.
    if (fValueIndex < fLastNames.size() && *fLastNames[fValueIndex] == fName) {
      v.name = fLastNames[fValueIndex];
    } else {
      v.name = fTree.names.Intern(fName);
      if (fValueIndex < fLastNames.size()) fLastNames[fValueIndex] = v.name;
      else fLastNames.push_back(v.name);
    }
    ++fValueIndex;
    if (fName.size() > kMaxValueNameChars && Utf16Length(fName) > kMaxValueNameChars)
      throw ParseError{startLine,
                       "a value name is longer than " + std::to_string(kMaxValueNameChars) + " characters"};
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i >= t.size() || t[i] != '=') throw ParseError{startLine, "a value name is not followed by \"=\""};
    ++i;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    std::string_view data = t.substr(i);
    if (!data.empty() && data.front() == '"') {
      std::size_t j = 0;
      if (!ParseQuoted(data, j, v.data, why)) throw ParseError{startLine, why};
      if (!TrimBlanks(data.substr(j)).empty()) throw ParseError{startLine, "text follows a quoted value"};
      v.type = REG_SZ;
    } else if (data.rfind("dword:", 0) == 0) {
      std::string_view digits = data.substr(6);
      if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigitValue(c) >= 0; }))
        throw ParseError{startLine, "a dword value needs exactly 8 hexadecimal digits"};
      std::uint32_t n = 0;
      for (char c : digits) n = (n << 4) | std::uint32_t(HexDigitValue(c));
      v.type = REG_DWORD;
      for (int b = 0; b < 4; ++b) v.data += char((n >> (8 * b)) & 0xFF);
    } else if (data.rfind("hex", 0) == 0) {
      std::size_t j = 3;
      v.type = REG_BINARY;
      if (j < data.size() && data[j] == '(') {
        std::size_t close = data.find(')', j);
        if (close == std::string_view::npos || close == j + 1 || close - j - 1 > 8)
          throw ParseError{startLine, "a hex(...) value type is not a hexadecimal number"};
        std::uint32_t type = 0;
        for (std::size_t k = j + 1; k < close; ++k) {
          int d = HexDigitValue(data[k]);
          if (d < 0) throw ParseError{startLine, "a hex(...) value type is not a hexadecimal number"};
          type = (type << 4) | std::uint32_t(d);
        }
        v.type = int(type);
        j = close + 1;
      }
      if (j >= data.size() || data[j] != ':') throw ParseError{startLine, "\"hex\" is not followed by \":\""};
      std::string bytes = HexBytes(data.substr(j + 1), startLine);
      if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        if (bytes.size() % 2 != 0) throw ParseError{startLine, "a text value in hex form has an odd byte count"};
        v.data = Utf16LeToUtf8(bytes);
      } else {
        v.data = std::move(bytes);
      }
    } else if (data == "-") {
      throw ParseError{startLine, "value deletion lines (\"Name\"=-) are not kept in the store"};
    } else {
      throw ParseError{startLine, "the value is none of \"text\", dword:, hex: or hex(N):"};
    }
    SetValue(values, std::move(v));
  }

  // The comma-separated bytes of a hex value; a line ending in "\" continues on the next line.
  std::string HexBytes(std::string_view first, int startLine) {
    std::string joined;
    std::string_view part = TrimBlanks(first);
    bool continued = false;
    while (!part.empty() && part.back() == '\\') {
      part.remove_suffix(1);
      joined += part;
      std::string_view next;
      if (!NextLine(next)) throw ParseError{startLine, "the file ends inside a continued hex value (truncated)"};
      part = TrimBlanks(next);
      continued = true;
    }
    std::string_view list = part;  // the one line itself unless it is continued
    if (continued) {
      joined += part;
      list = joined;
    }
    std::string bytes;
    if (TrimBlanks(list).empty()) return bytes;
    bytes.reserve(list.size() / 3 + 1);
    // Items of two hexadecimal digits, separated by "," with blanks allowed around them.
    auto bad = [&] { return ParseError{fLineNo, "a hex value has an item that is not two hexadecimal digits"}; };
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t i = 0;
    const std::size_t n = list.size();
    while (true) {
      while (i < n && blank(list[i])) ++i;
      if (i + 2 > n) throw bad();
      const int hi = HexDigitValue(list[i]), lo = HexDigitValue(list[i + 1]);
      if (hi < 0 || lo < 0) throw bad();
      bytes += char(hi * 16 + lo);
      i += 2;
      while (i < n && blank(list[i])) ++i;
      if (i == n) break;
      if (list[i] != ',') throw bad();
      ++i;
    }
    return bytes;
  }

  LineSource& fLines;
  Tree& fTree;
  int fLineNo = 0;
  // The parts of the last key line and the keys they named.
  std::vector<std::pair<std::string, Key*>> fChain;
  // The value names of the key lines so far, by their place in the key; the name being read.
  std::vector<const std::string*> fLastNames;
  std::size_t fValueIndex = 0;
  std::string fName;
  NamedList<Value> fValues;  // of the current key line, not yet handed to its key
};

// ---------------------------------------------------------------------------------------------
// Writing the store

// The file is read and hashed in blocks of this size.
constexpr std::size_t kBlock = std::size_t(1) << 20;

// A hash of the store's bytes taken one block of kBlock bytes at a time, so that the file read in
// blocks and the text written in blocks give the same figure.
std::uint64_t MixBlock(std::uint64_t h, std::string_view block) {
  return (h ^ std::hash<std::string_view>{}(block)) * 0x9E3779B97F4A7C15ull + block.size();
}

// The store's text on its way to the file: handed on in blocks of kBlock bytes (hashed as they go),
// so that no more than about two blocks of it are held at once.
class BlockSink {
public:
  BlockSink(const std::function<void(std::string_view)>& write, std::size_t sizeHint) : fWrite(write) {
    out.reserve(std::min(2 * kBlock, sizeHint + sizeHint / 8 + 256));
  }
  std::string out;
  void Check() {
    if (out.size() >= kBlock) Emit(false);
  }
  void Finish() { Emit(true); }
  std::uint64_t Hash() const { return fHash; }

private:
  void Emit(bool all) {
    std::size_t i = 0;
    auto put = [&](std::size_t n) {
      const std::string_view piece(out.data() + i, n);
      fHash = MixBlock(fHash, piece);
      fWrite(piece);
      i += n;
    };
    while (out.size() - i >= kBlock) put(kBlock);
    if (all && i < out.size()) put(out.size() - i);
    out.erase(0, i);
  }
  const std::function<void(std::string_view)>& fWrite;
  std::uint64_t fHash = 0;
};

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' || s[i] == '"') {
      out.append(s.substr(start, i - start));
      out += '\\';
      start = i;
    }
  }
  out.append(s.substr(start));
  out += '"';
}

// The prefix ("Name"=hex...:) and the bytes, continued with "\" so that no line passes 79 columns.
void AppendHex(std::string& out, std::string_view prefix, std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::size_t lineStart = out.size();
  out += prefix;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (out.size() - lineStart + 3 > 79) {  // regedit keeps its lines within 80 columns
      out += "\\\n";
      lineStart = out.size();
      out += "  ";
    }
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
    if (i + 1 < bytes.size()) out += ',';
  }
  out += '\n';
}

void WriteValue(std::string& out, const Value& v) {
  std::string prefix;
  if (v.name->empty()) prefix = "@=";
  else {
    AppendQuoted(prefix, *v.name);
    prefix += '=';
  }
  auto hexPrefix = [&](int t) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    unsigned u = unsigned(t);
    do {
      s.insert(s.begin(), digits[u & 15]);
      u >>= 4;
    } while (u);
    return prefix + "hex(" + s + "):";
  };
  if (v.type == REG_SZ && !HasControlChar(v.data)) {
    out += prefix;
    AppendQuoted(out, v.data);
    out += '\n';
  } else if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
    // A text with a line break cannot stand between quotes; regedit's hex(1) form keeps it.
    AppendHex(out, hexPrefix(v.type), Utf8ToUtf16Le(v.data));
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    std::uint32_t n = 0;
    for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(v.data[b]);
    static const char* digits = "0123456789abcdef";
    char buf[8];
    for (int d = 7; d >= 0; --d, n >>= 4) buf[d] = digits[n & 15];
    out += prefix;
    out += "dword:";
    out.append(buf, sizeof buf);
    out += '\n';
  } else if (v.type == REG_BINARY) {
    AppendHex(out, prefix + "hex:", v.data);
  } else {
    AppendHex(out, hexPrefix(v.type), v.data);
  }
}

void WriteKeyLines(std::string& out, std::string_view path, const Key& k) {
  out += '[';
  out += path;
  out += "]\n";
  for (const Value& v : k.values.items) WriteValue(out, v);
  out += '\n';
}

// The store's text. The tree is walked with a list of its own (no recursion on the depth), subkeys
// in their sorted order. A key without values of its own that has subkeys gets no line: reading a
// subkey's line makes it again, and leaving it out keeps a deep store from growing with the square
// of its depth.
void Serialize(Key& root, BlockSink& sink) {
  std::string& out = sink.out;
  out += kHeader;
  out += "\n\n";
  std::string path(kRoot);
  if (!root.values.items.empty()) WriteKeyLines(out, path, root);
  struct Frame {
    Key* key;
    std::size_t next;
    std::size_t pathLen;
  };
  EnsureSorted(root);
  std::vector<Frame> stack{{&root, 0, path.size()}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.key->subkeys.items.size()) {
      stack.pop_back();
      continue;
    }
    Key& c = *f.key->subkeys.items[f.next++];
    path.resize(f.pathLen);
    path += '\\';
    path += c.name;
    if (!c.values.items.empty() || c.subkeys.items.empty()) WriteKeyLines(out, path, c);
    sink.Check();
    EnsureSorted(c);
    stack.push_back({&c, 0, path.size()});
  }
  sink.Finish();
}

// ---------------------------------------------------------------------------------------------
// The store: one per process, parsed once and read again only when the file changed.

// What identifies one state of the store file.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};
  struct timespec ctime {};

  bool operator==(const FileStamp& o) const {
    if (exists != o.exists) return false;
    if (!exists) return true;
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

// Reads up to n bytes, fewer only at the end of the file; -1 (errno set) on failure.
ssize_t ReadFull(int fd, char* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += std::size_t(r);
  }
  return ssize_t(got);
}

// The file could not be read to its end.
struct ReadFailure {
  int err;
};

// The lines of an open store file, read a block at a time: only the block being parsed (and a line
// longer than a block) is held, never the whole file. The hash of the bytes is taken when asked for.
class FileLines : public LineSource {
public:
  // SizeHint: the file's size; a smaller file is read in one piece of its own size.
  FileLines(int fd, bool hash, std::uint64_t sizeHint)
      : fFd(fd), fHashing(hash), fRead(sizeHint < kBlock ? std::size_t(sizeHint) + 1 : kBlock) {}
  // The lines of a store held in memory (for the fuzz tests), read as the file's would be.
  explicit FileLines(std::string_view bytes)
      : fFd(-1), fHashing(false), fRead(bytes.size() < kBlock ? bytes.size() + 1 : kBlock), fMemory(bytes),
        fFromMemory(true) {}

  // Reads the first block; true when the file is regedit's UTF-16LE export (its mark is passed
  // over, as is a UTF-8 byte-order mark).
  bool Utf16() {
    Fill();
    const auto b = [&](std::size_t i) { return fLen > i ? static_cast<unsigned char>(fBuf[i]) : 0u; };
    if (b(0) == 0xFF && b(1) == 0xFE) {
      fPos = fScan = 2;
      return true;
    }
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) fPos = fScan = 3;
    return false;
  }

  // The rest of the file in one piece.
  std::string Rest() {
    while (!fEof) Fill();
    return std::string(fBuf.get() + fPos, fLen - fPos);
  }

  bool Next(std::string_view& line) override {
    for (;;) {
      const void* nl = fScan < fLen ? std::memchr(fBuf.get() + fScan, '\n', fLen - fScan) : nullptr;
      if (nl) {
        const std::size_t end = std::size_t(static_cast<const char*>(nl) - fBuf.get());
        line = std::string_view(fBuf.get() + fPos, end - fPos);
        fPos = fScan = end + 1;
        return true;
      }
      if (fEof) {
        if (fPos >= fLen) return false;
        line = std::string_view(fBuf.get() + fPos, fLen - fPos);
        fPos = fScan = fLen;
        return true;
      }
      fScan = fLen;
      Fill();
    }
  }

  std::uint64_t Hash() const { return fHash; }

private:
  // Drops the lines handed out and reads one more block behind what is left.
  void Fill() {
    if (fEof) return;
    if (fPos > 0) {
      std::memmove(fBuf.get(), fBuf.get() + fPos, fLen - fPos);
      fLen -= fPos;
      fScan -= fPos;
      fPos = 0;
    }
    if (fCap - fLen < fRead) {
      std::size_t cap = std::max(fCap * 2, fLen + fRead);
      auto grown = std::make_unique_for_overwrite<char[]>(cap);
      if (fLen) std::memcpy(grown.get(), fBuf.get(), fLen);
      fBuf = std::move(grown);
      fCap = cap;
    }
    ssize_t n;
    if (fFromMemory) {
      const std::size_t take = std::min(fRead, fMemory.size());
      std::memcpy(fBuf.get() + fLen, fMemory.data(), take);
      fMemory.remove_prefix(take);
      n = ssize_t(take);
    } else {
      n = ReadFull(fFd, fBuf.get() + fLen, fRead);
    }
    if (n < 0) throw ReadFailure{errno};
    if (fHashing && n > 0) fHash = MixBlock(fHash, std::string_view(fBuf.get() + fLen, std::size_t(n)));
    fLen += std::size_t(n);
    if (std::size_t(n) < fRead) fEof = true;
    fRead = kBlock;  // a file that grew since its size was taken goes on in whole blocks
  }

  int fFd;
  bool fHashing;
  std::size_t fRead;  // bytes to ask for at a time
  std::unique_ptr<char[]> fBuf;
  std::size_t fCap = 0, fLen = 0, fPos = 0, fScan = 0;
  bool fEof = false;
  std::uint64_t fHash = 0;
  std::string_view fMemory;  // what is left of a store in memory
  bool fFromMemory = false;
};

// An open file, closed however its reading ends.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the store file: 0 with its stamp, ENOENT when there is none (a folder counts as none), else
// the error.
int OpenStoreFile(const std::string& path, Fd& file, FileStamp& stamp) {
  stamp = FileStamp{};
  file.fd = ::open(ToOsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == EISDIR ? ENOENT : errno;
  struct stat st;
  if (::fstat(file.fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return ENOENT;
  stamp = StampOf(st);
  return 0;
}

// The stamp of the file as it is now; ENOENT as for OpenStoreFile.
int StatStoreFile(const std::string& path, FileStamp& stamp) {
  stamp = FileStamp{};
  struct stat st;
  if (::stat(ToOsPath(path).c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? ENOENT : errno;
  if (S_ISDIR(st.st_mode)) return ENOENT;
  stamp = StampOf(st);
  return 0;
}

struct timespec WallClock() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

// A change of the file soon after the last look at its bytes may keep its size and its time stamps:
// the stamps advance in the steps of the kernel's coarse clock (a few milliseconds) or, on a file
// system that keeps whole seconds only, of a second or two. Until that time has passed since the
// stamps, the bytes are compared too.
constexpr std::int64_t kSettleFineNs = 100'000'000;     // stamps with a fraction of a second
constexpr std::int64_t kSettleCoarseNs = 2'100'000'000;  // stamps of whole seconds

std::int64_t Ns(const struct timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// True when a change of the file after its bytes were read at readAt must have changed its stamp.
bool SettledAt(const FileStamp& stamp, const struct timespec& readAt) {
  if (gFastTestMode) return true;
  const bool coarse = stamp.mtime.tv_nsec == 0 || stamp.ctime.tv_nsec == 0;
  const std::int64_t latest = std::max(Ns(stamp.mtime), Ns(stamp.ctime));
  return latest + (coarse ? kSettleCoarseNs : kSettleFineNs) < Ns(readAt);
}

int gParses = 0;  // guarded by the store's mutex

class Store {
public:
  std::mutex mu;

  // Brings the tree up to date with the file; throws ERegistryException for a damaged store.
  Key& Root() {
    if (fInMemory) {
      if (!fLoaded) LoadFrom(RegistryStorePath(), nullptr);
      if (!fDamage.empty()) throw ERegistryException(fDamage);
      return *fTree->root;
    }
    std::string path = RegistryStorePath();
    FileStamp now;
    int err = StatStoreFile(path, now);
    if (err != 0 && err != ENOENT) throw CannotRead(path, err);
    if (!fLoaded || path != fPath || !(now == fStamp)) {
      Load(path);
    } else if (fStamp.exists && !SettledAt(fStamp, fReadAt)) {
      // The stamp alone cannot tell yet: compare the bytes (the tree stays when they are the same).
      struct timespec readAt = WallClock();
      if (SameBytes(path)) fReadAt = readAt;
      else Load(path);
    }
    if (!fDamage.empty()) throw ERegistryException(fDamage);
    return *fTree->root;
  }

  NamePool& Names() { return fTree->names; }
  // The tree goes; the next call reads the file again.
  void Forget() {
    fLoaded = false;
    fTree.reset();
  }

  // Writes the tree to the file (atomically). On failure the tree is dropped, so that the next
  // call reads the file again, and ERegistryException is raised.
  void Save() {
    if (fInMemory) {
      std::string bytes;
      const std::function<void(std::string_view)> write = [&](std::string_view piece) { bytes.append(piece); };
      BlockSink sink(write, fMemory.size());
      Serialize(*fTree->root, sink);
      fMemory = std::move(bytes);
      return;
    }
    struct timespec writtenAt = WallClock();
    std::uint64_t hash = 0;
    try {
      std::string folder = ExtractFilePath(fPath);
      if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
      WriteFileAtomicStream(
          fPath,
          [&](const std::function<void(std::string_view)>& write) {
            BlockSink sink(write, std::size_t(std::max<off_t>(fStamp.size, 0)));
            Serialize(*fTree->root, sink);
            hash = sink.Hash();
          },
          gFastTestMode == 0);
    } catch (const Exception& e) {
      fLoaded = false;
      throw ERegistryException("Cannot write the registry store: " + e.Message());
    }
    FileStamp stamp;
    if (StatStoreFile(fPath, stamp) != 0) {
      fLoaded = false;  // read it again next time
      return;
    }
    fStamp = stamp;
    fHash = hash;
    fHashed = true;
    fReadAt = writtenAt;
  }

private:
  static ERegistryException CannotRead(const std::string& path, int err) {
    return ERegistryException("Cannot read the registry store \"" + path + "\": " + std::strerror(err));
  }

  // True when the file still has the stamp and the bytes the tree was made of.
  bool SameBytes(const std::string& path) {
    if (!fHashed) return false;
    Fd file{-1};
    FileStamp stamp;
    if (OpenStoreFile(path, file, stamp) != 0 || !(stamp == fStamp)) return false;
    FileLines lines(file.fd, true, std::uint64_t(stamp.size));
    std::string_view line;
    try {
      while (lines.Next(line)) {
      }
    } catch (const ReadFailure&) {
      return false;
    }
    return lines.Hash() == fHash;
  }

  void Load(const std::string& path) {
    Fd file{-1};
    LoadFrom(path, &file);
  }

  // Reads the store file (File given) or the store in memory (File null).
  void LoadFrom(const std::string& path, Fd* file) {
    const struct timespec readAt = WallClock();
    FileStamp stamp;
    if (file) {
      const int err = OpenStoreFile(path, *file, stamp);
      if (err != 0 && err != ENOENT) {
        fLoaded = false;
        throw CannotRead(path, err);
      }
    } else {
      stamp.exists = true;
      stamp.size = off_t(fMemory.size());
    }
    fLoaded = false;
    fPath = path;
    fStamp = stamp;
    fReadAt = readAt;
    fDamage.clear();
    // The bytes are hashed only while a change could still keep the stamp.
    fHashed = stamp.exists && !SettledAt(stamp, readAt);
    fHash = 0;
    fTree.reset();  // the old tree goes before the new one is made
    fTree = std::make_unique<Tree>();
    if (stamp.exists) {
      ++gParses;
      if (!file) fHashed = false;
      FileLines lines = file ? FileLines(file->fd, fHashed, std::uint64_t(stamp.size)) : FileLines(fMemory);
      try {
        if (lines.Utf16()) {
          // regedit's own export is UTF-16LE with a byte-order mark; it is read as well.
          const std::string text = Utf16LeToUtf8(lines.Rest());
          TextLines converted(text);
          Parser(converted, *fTree).Parse();
        } else {
          Parser(lines, *fTree).Parse();
        }
      } catch (const ParseError& e) {
        fTree = std::make_unique<Tree>();
        fDamage = "Damaged registry store \"" + fPath + "\", line " + std::to_string(e.line) + ": " + e.why;
      } catch (const ReadFailure& f) {
        fTree = std::make_unique<Tree>();
        throw CannotRead(path, f.err);
      }
      if (!fDamage.empty() && fHashed) {
        // The hash covers the whole file, also past the damaged line.
        std::string_view rest;
        try {
          while (lines.Next(rest)) {
          }
        } catch (const ReadFailure&) {
          fHashed = false;
        }
      }
      fHash = lines.Hash();
    }
    fLoaded = true;
  }

  bool fLoaded = false;
  std::string fPath;
  FileStamp fStamp;
  std::uint64_t fHash = 0;     // of the bytes the tree stands for, when fHashed
  bool fHashed = false;
  struct timespec fReadAt {};  // when those bytes were last read (or written)
  std::string fDamage;
  std::unique_ptr<Tree> fTree = std::make_unique<Tree>();

public:
  // The store held in memory in place of the file (see detail::SetRegistryStoreInMemoryForTests).
  bool fInMemory = false;
  std::string fMemory;
};

// The one store of the process. It is never freed: at the end of the process the system takes its
// memory back at once, where freeing a large tree key by key would cost as much as reading it.
Store& TheStore() {
  static Store* store = new Store;
  return *store;
}

// The key at the parts of a path, or null.
Key* Walk(Key& root, const std::vector<std::string>& parts) {
  Key* k = &root;
  for (const auto& p : parts) {
    k = FindChild(*k, p);
    if (!k) return nullptr;
  }
  return k;
}

std::string FailedSet(const std::string& name) { return "Failed to set data for '" + name + "'"; }
std::string FailedGet(const std::string& name) { return "Failed to get data for '" + name + "'"; }
std::string InvalidType(const std::string& name) { return "Invalid data type for '" + name + "'"; }

}  // namespace

namespace detail {
int RegistryStoreParsesForTests() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  return gParses;
}
void SetRegistryFastTestMode(bool on) { gFastTestMode = on ? 1 : 0; }
void ForgetRegistryStoreForTests() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  s.Forget();
}
void SetRegistryStoreInMemoryForTests(std::string_view Bytes) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  s.fInMemory = true;
  s.fMemory.assign(Bytes);
  s.Forget();
}
std::string RegistryStoreInMemoryForTests() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  return s.fMemory;
}
void EndRegistryStoreInMemoryForTests() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  s.fInMemory = false;
  s.fMemory.clear();
  s.fMemory.shrink_to_fit();
  s.Forget();
}
}  // namespace detail

std::string RegistryStorePath() { return XdgConfigHome() + "/Quorvel Systems Corp/registry.reg"; }

// ---------------------------------------------------------------------------------------------
// TRegistry

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

std::string TRegistry::Resolve(const std::string& key) const {
  // An absolute path starts with "\"; any other is relative to the open key, as on Windows.
  if (!key.empty() && key[0] == '\\') return key.substr(1);
  if (fOpen && !fCurrentPath.empty()) return key.empty() ? fCurrentPath : fCurrentPath + "\\" + key;
  return key;
}

namespace {
// The path parts in UTF-8.
std::vector<std::string> Parts(const std::string& libPath) { return SplitPath(Cp1252ToUtf8(libPath)); }

std::string JoinLib(const std::vector<std::string>& parts) {
  std::string r;
  for (const auto& p : parts) {
    if (!r.empty()) r += '\\';
    r += Utf8ToCp1252(p);
  }
  return r;
}
}  // namespace

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  auto parts = Parts(Resolve(key));
  Key& root = s.Root();
  Key* k = Walk(root, parts);
  if (!k) {
    if (!canCreate) return false;
    // The platform's limits hold for what is made here as for what is read.
    if (parts.size() > kMaxKeyDepth)
      throw ERegistryException("Invalid key name '" + JoinLib(parts) + "': nested deeper than " +
                               std::to_string(kMaxKeyDepth) + " levels");
    for (const auto& p : parts)
      if (HasControlChar(p) || Utf16Length(p) > kMaxKeyNameChars)
        throw ERegistryException("Invalid key name '" + Utf8ToCp1252(p) + "'");
    k = &root;
    for (const auto& p : parts) {
      Key* c = FindChild(*k, p);
      k = c ? c : InsertChild(*k, p);
    }
    s.Save();
  }
  fCurrentPath = JoinLib(parts);
  fOpen = true;
  fReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  auto parts = Parts(Resolve(key));
  if (!Walk(s.Root(), parts)) return false;
  fCurrentPath = JoinLib(parts);
  fOpen = true;
  fReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  fCurrentPath.clear();
  fOpen = false;
  fReadOnly = false;
}

bool TRegistry::KeyExists(const std::string& key) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  return Walk(s.Root(), Parts(Resolve(key))) != nullptr;
}

bool TRegistry::DeleteKey(const std::string& key) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  auto parts = Parts(Resolve(key));
  if (parts.empty()) return false;  // the root itself stays
  std::string last = parts.back();
  parts.pop_back();
  Key* parent = Walk(s.Root(), parts);
  if (!parent) return false;
  std::size_t i = parent->subkeys.Find(Folded(last));
  if (i == parent->subkeys.npos) return false;
  parent->subkeys.EraseAt(i);
  s.Save();
  return true;
}

namespace {
// The open key of a registry object, or null when none is open or it no longer exists.
Key* OpenedKey(Store& s, bool open, const std::string& path) {
  if (!open) return nullptr;
  return Walk(s.Root(), Parts(path));
}

// Stores one value in the open key and writes the store.
void PutValue(Store& s, bool open, bool readOnly, const std::string& path, const std::string& name, int type,
              std::string data) {
  if (!open || readOnly) {
    s.Root();  // a damaged store reports itself first
    throw ERegistryException(FailedSet(name));
  }
  Key* k = OpenedKey(s, open, path);
  if (!k) throw ERegistryException(FailedSet(name));
  std::string uname = Cp1252ToUtf8(name);
  if (HasControlChar(uname) || Utf16Length(uname) > kMaxValueNameChars) throw ERegistryException(FailedSet(name));
  Value v;
  v.name = s.Names().Intern(uname);
  v.type = type;
  v.data = std::move(data);
  SetValue(*k, std::move(v));
  s.Save();
}

const Value* GetValue(Store& s, bool open, const std::string& path, const std::string& name) {
  Key* k = OpenedKey(s, open, path);
  return k ? FindValue(*k, Cp1252ToUtf8(name)) : nullptr;
}
}  // namespace

bool TRegistry::ValueExists(const std::string& name) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  return GetValue(s, fOpen, fCurrentPath, name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  const Value* v = GetValue(s, fOpen, fCurrentPath, name);
  if (!v) return TRegDataType::rdUnknown;
  switch (v->type) {
    case REG_SZ: return TRegDataType::rdString;
    case REG_EXPAND_SZ: return TRegDataType::rdExpandString;
    case REG_DWORD: return TRegDataType::rdInteger;
    case REG_BINARY: return TRegDataType::rdBinary;
    default: return TRegDataType::rdUnknown;
  }
}

std::string TRegistry::ReadString(const std::string& name) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  const Value* v = GetValue(s, fOpen, fCurrentPath, name);
  if (!v) return {};
  if (v->type != REG_SZ && v->type != REG_EXPAND_SZ) throw ERegistryException(InvalidType(name));
  // A text ends at its first NUL, as the platform's string values do: a text stored in hex form
  // with its terminating zeros (or more than one) must not carry a U+0000 into a path.
  std::string_view text = v->data;
  return Utf8ToCp1252(text.substr(0, text.find('\0')));
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  PutValue(s, fOpen, fReadOnly, fCurrentPath, name, REG_SZ, Cp1252ToUtf8(value));
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  PutValue(s, fOpen, fReadOnly, fCurrentPath, name, REG_EXPAND_SZ, Cp1252ToUtf8(value));
}

int TRegistry::ReadInteger(const std::string& name) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  const Value* v = GetValue(s, fOpen, fCurrentPath, name);
  if (!v) throw ERegistryException(FailedGet(name));
  if (v->type != REG_DWORD || v->data.size() != 4) throw ERegistryException(InvalidType(name));
  std::uint32_t n = 0;
  for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(v->data[b]);
  return static_cast<int>(n);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  std::string data;
  std::uint32_t n = static_cast<std::uint32_t>(value);
  for (int b = 0; b < 4; ++b) data += char((n >> (8 * b)) & 0xFF);
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  PutValue(s, fOpen, fReadOnly, fCurrentPath, name, REG_DWORD, std::move(data));
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

std::string TRegistry::ReadBinaryData(const std::string& name) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  const Value* v = GetValue(s, fOpen, fCurrentPath, name);
  if (!v) return {};
  if (v->type == REG_SZ || v->type == REG_EXPAND_SZ || v->type == REG_DWORD)
    throw ERegistryException(InvalidType(name));
  return v->data;
}

void TRegistry::WriteBinaryData(const std::string& name, std::string_view bytes) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  PutValue(s, fOpen, fReadOnly, fCurrentPath, name, REG_BINARY, std::string(bytes));
}

bool TRegistry::DeleteValue(const std::string& name) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  Key* k = OpenedKey(s, fOpen, fCurrentPath);
  if (!k || fReadOnly) return false;
  std::string uname = Cp1252ToUtf8(name);
  std::size_t i = k->values.Find(Folded(uname));
  if (i == k->values.npos) return false;
  k->values.EraseAt(i);
  s.Save();
  return true;
}

void TRegistry::GetValueNames(TStringList& names) {
  names.Clear();
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  if (Key* k = OpenedKey(s, fOpen, fCurrentPath))
    for (const Value& v : k->values.items) names.Add(Utf8ToCp1252(*v.name));
}

void TRegistry::GetKeyNames(TStringList& names) {
  names.Clear();
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  if (Key* k = OpenedKey(s, fOpen, fCurrentPath)) {
    EnsureSorted(*k);
    for (const auto& c : k->subkeys.items) names.Add(Utf8ToCp1252(c->name));
  }
}

}  // namespace zq

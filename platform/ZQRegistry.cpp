#include "platform/ZQRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <atomic>
#include <unordered_set>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The memory of one tree: keys, their lists and the bytes of names and values are taken from large
// blocks, one after the other, and given back all at once with the tree. Nothing in it has a
// destructor to run. What a change of the tree replaces stays in the blocks until the tree is next
// copied (see Tree::Tidy), so that the waste stays within the size of the live tree.
class Arena {
public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (char* c : fBlocks) std::free(c);
  }

  // Room for n bytes, aligned for any member of the tree.
  void* Take(std::size_t n) {
    n = (n + 7) & ~std::size_t(7);
    if (n > std::size_t(fEnd - fNext)) return TakeNew(n);
    void* p = fNext;
    fNext += n;
    fUsed += n;
    return p;
  }
  template <typename T>
  T* Array(std::size_t n) {
    return static_cast<T*>(Take(n * sizeof(T)));
  }
  const char* Copy(std::string_view s) {
    if (s.empty()) return "";
    char* p = static_cast<char*>(Take(s.size()));
    std::memcpy(p, s.data(), s.size());
    return p;
  }
  // Bytes handed out so far.
  std::size_t Used() const { return fUsed; }
  // Everything handed out is free again; the block in use is kept for what comes next.
  void Reset() {
    for (char* c : fBlocks)
      if (c != fCurrent) std::free(c);
    fBlocks.clear();
    if (fCurrent) fBlocks.push_back(fCurrent);
    fNext = fCurrent;
    fUsed = 0;
  }

private:
  static constexpr std::size_t kFirstBlock = 4096;
  static constexpr std::size_t kLargestBlock = std::size_t(1) << 20;

  void* TakeNew(std::size_t n) {
    fBlocks.reserve(fBlocks.size() + 1);
    if (n > kLargestBlock / 4) {  // a large piece gets a block of its own; the one in use stays
      char* b = static_cast<char*>(std::malloc(n));
      if (!b) throw std::bad_alloc();
      fBlocks.push_back(b);
      fUsed += n;
      return b;
    }
    const std::size_t size = fCurrent ? std::min(fBlockSize * 2, kLargestBlock) : kFirstBlock;
    char* b = static_cast<char*>(std::malloc(size));
    if (!b) throw std::bad_alloc();
    fBlocks.push_back(b);
    fCurrent = b;
    fBlockSize = size;
    fNext = b;
    fEnd = b + size;
    return Take(n);
  }

  std::vector<char*> fBlocks;
  char* fCurrent = nullptr;  // the block small pieces are taken from
  char* fNext = nullptr;
  char* fEnd = nullptr;
  std::size_t fBlockSize = 0;
  std::size_t fUsed = 0;
};

// The hash of a name's folded form (defined with the names below).
std::uint32_t FoldedHash(std::string_view utf8);

// A value name as the store holds it, once per spelling, with the hash of its folded form.
struct PoolName {
  std::string text;
  std::uint32_t hash = 0;
};

// The value names of one store, each spelling kept once (the set's entries never move).
class NamePool {
public:
  const PoolName* Intern(std::string_view name) {
    auto it = fNames.find(name);
    if (it != fNames.end()) return &*it;
    return &*fNames.insert(PoolName{std::string(name), FoldedHash(name)}).first;
  }

private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    std::size_t operator()(const PoolName& n) const { return (*this)(n.text); }
  };
  struct Same {
    using is_transparent = void;
    static std::string_view View(std::string_view s) { return s; }
    static std::string_view View(const PoolName& n) { return n.text; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return View(a) == View(b);
    }
  };
  std::unordered_set<PoolName, Hash, Same> fNames;
};

// A value's bytes can be no longer than this.
constexpr std::size_t kMaxValueBytes = 0xFFFFFFFFu;

// One value. Names and texts are held as UTF-8, as in the file, so that a hand-written character
// outside Windows-1252 survives a rewrite of the store; the library sees Windows-1252. Up to eight
// bytes of data are held in the value itself, longer data in the tree's arena.
struct Value {
  const PoolName* name = nullptr;  // in the store's name pool; "" is the default value ("@")
  std::uint32_t type = REG_SZ;
  std::uint32_t size = 0;
  union {
    const char* ptr;
    char in[8];
  } bytes{};

  // REG_SZ, REG_EXPAND_SZ: the UTF-8 text; others: the raw bytes.
  std::string_view Data() const {
    return size <= sizeof bytes.in ? std::string_view(bytes.in, size) : std::string_view(bytes.ptr, size);
  }
  void SetData(Arena& arena, std::string_view d) {
    size = std::uint32_t(d.size());
    if (d.size() > sizeof bytes.in) bytes.ptr = arena.Copy(d);
    else if (!d.empty()) std::memcpy(bytes.in, d.data(), d.size());
  }
};

struct Key;
std::string_view NameOf(const Value& v) { return v.name->text; }
std::uint32_t HashOf(const Value& v) { return v.name->hash; }
std::string_view NameOf(const Key* k);
std::uint32_t HashOf(const Key* k);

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

// UTF-16LE bytes (one terminating zero dropped) to UTF-8 in out; an unpaired surrogate becomes
// U+FFFD.
void Utf16LeToUtf8(std::string_view b, std::string& out) {
  std::size_t units = b.size() / 2;
  auto unit = [&](std::size_t i) {
    return char32_t(static_cast<unsigned char>(b[2 * i]) | (static_cast<unsigned char>(b[2 * i + 1]) << 8));
  };
  if (units > 0 && unit(units - 1) == 0) --units;
  out.clear();
  out.reserve(units);
  std::size_t ascii = 0;  // a leading run of ASCII units is written in one piece
  while (ascii < units && unit(ascii) < 0x80) ++ascii;
  out.resize(ascii);
  for (std::size_t i = 0; i < ascii; ++i) out[i] = char(b[2 * i]);
  for (std::size_t i = ascii; i < units; ++i) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
}

std::string Utf16LeToUtf8(std::string_view b) {
  std::string out;
  Utf16LeToUtf8(b, out);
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

std::uint32_t FoldedHash(std::string_view utf8) { return Folded(utf8).hash; }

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
// their folded names, its room taken from the tree's arena. Short lists are searched in a line,
// comparing the stored hashes; from kIndexFrom entries on, an open-addressing table of positions is
// kept. Any change that moves entries (an insertion in the middle, a deletion, sorting) rebuilds the
// table. The entries are plain data (values, key addresses), copied as bytes.
template <typename T>
class NamedList {
public:
  static constexpr std::size_t npos = std::size_t(-1);

  std::size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }
  T* begin() { return fItems; }
  T* end() { return fItems + fSize; }
  const T* begin() const { return fItems; }
  const T* end() const { return fItems + fSize; }
  T& operator[](std::size_t i) { return fItems[i]; }
  const T& operator[](std::size_t i) const { return fItems[i]; }
  T& back() { return fItems[fSize - 1]; }

  // The entry whose folded name is f, or npos.
  std::size_t Find(const Folded& f) const { return FindFolded(f.text, f.hash); }
  std::size_t FindFolded(std::string_view folded, std::uint32_t hash) const {
    return FindHash(hash, [&](std::string_view name) { return Fold(name) == folded; });
  }
  // The entry named like utf8 (whose folded hash is given), or npos; names are folded only when
  // their hashes agree.
  std::size_t FindName(std::string_view utf8, std::uint32_t hash) const {
    return FindHash(hash, [&](std::string_view name) { return name == utf8 || Fold(name) == Fold(utf8); });
  }

  void Append(Arena& a, const T& item) {
    if (fSize == fCap) Grow(a, std::max<std::size_t>(4, std::size_t(fCap) * 2));
    fItems[fSize++] = item;
    if (fSize < kIndexFrom) return;
    if (!fSlots || std::size_t(fSize) * 2 > fSlots[0]) Reindex(a);
    else Place(fSize - 1);
  }
  void InsertAt(Arena& a, std::size_t pos, const T& item) {
    if (fSize == fCap) Grow(a, std::max<std::size_t>(4, std::size_t(fCap) * 2));
    std::memmove(static_cast<void*>(fItems + pos + 1), fItems + pos, (fSize - pos) * sizeof(T));
    fItems[pos] = item;
    ++fSize;
    Reindex(a);
  }
  void EraseAt(Arena& a, std::size_t pos) {
    std::memmove(static_cast<void*>(fItems + pos), fItems + pos + 1, (fSize - pos - 1) * sizeof(T));
    --fSize;
    Reindex(a);
  }
  // The list becomes a copy of n entries, in room of its exact size.
  void Assign(Arena& a, const T* items, std::size_t n) {
    fItems = n ? a.Array<T>(n) : nullptr;
    if (n) std::memcpy(static_cast<void*>(fItems), items, n * sizeof(T));
    fSize = fCap = std::uint32_t(n);
    Reindex(a);
  }
  // Forgets the entries and their room (for a list whose arena is reset).
  void Clear() {
    fItems = nullptr;
    fSize = fCap = 0;
    fSlots = nullptr;
  }
  // Forgets the entries; their room stays for the next ones.
  void Truncate() {
    fSize = 0;
    fSlots = nullptr;
  }
  void Reindex(Arena& a) {
    if (fSize < kIndexFrom) {
      fSlots = nullptr;
      return;
    }
    std::size_t cap = 32;
    while (cap < std::size_t(fSize) * 2) cap <<= 1;
    fSlots = a.Array<std::uint32_t>(cap + 1);
    std::memset(fSlots, 0, (cap + 1) * sizeof(std::uint32_t));  // every slot free
    fSlots[0] = std::uint32_t(cap);
    for (std::size_t i = 0; i < fSize; ++i) Place(i);
  }

private:
  static constexpr std::size_t kIndexFrom = 12;

  template <typename Same>
  std::size_t FindHash(std::uint32_t hash, const Same& same) const {
    if (!fSlots) {
      for (std::size_t i = 0; i < fSize; ++i)
        if (HashOf(fItems[i]) == hash && same(NameOf(fItems[i]))) return i;
      return npos;
    }
    const std::size_t mask = fSlots[0] - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      const std::uint32_t p = fSlots[1 + s];
      if (p == 0) return npos;
      if (HashOf(fItems[p - 1]) == hash && same(NameOf(fItems[p - 1]))) return p - 1;
    }
  }
  void Grow(Arena& a, std::size_t cap) {
    T* items = a.Array<T>(cap);
    if (fSize) std::memcpy(static_cast<void*>(items), fItems, fSize * sizeof(T));
    fItems = items;
    fCap = std::uint32_t(cap);
  }
  void Place(std::size_t i) {
    const std::size_t mask = fSlots[0] - 1;
    std::size_t s = HashOf(fItems[i]) & mask;
    while (fSlots[1 + s] != 0) s = (s + 1) & mask;
    fSlots[1 + s] = std::uint32_t(i + 1);
  }

  T* fItems = nullptr;
  std::uint32_t fSize = 0, fCap = 0;
  std::uint32_t* fSlots = nullptr;  // [0]: the slot count; then position + 1 per slot, 0 a free slot
};

// A key, in its tree's arena (keys have no destructor: the arena goes as a whole).
//
// A key read from the file leaves the lines of its values where they lie in the store's text (its
// place and length there; see HeldSource) until its values are first used: most of a store is never
// looked at by one process, and reading the lines' forms is most of the cost of reading it. The lines
// are read into values when the key is opened or its values are used (Store::Values), checked before
// the store is first written (Store::CheckWhole), and written back as they came as long as they are
// held so.
struct Key {
  const char* name = "";  // UTF-8, as first spelled
  std::uint32_t hash = 0;
  std::uint16_t nameLen = 0;  // a name has at most 255 UTF-16 units, so at most 765 bytes
  bool sorted = true;  // subkeys in the order of LessFolded
  bool linesChecked = false;  // the held lines are known to read without fault
  NamedList<Value> values;
  NamedList<Key*> subkeys;
  std::uint64_t linesAt = 0;  // where the held value lines start in the store's text
  std::uint32_t linesLen = 0;  // their bytes; 0 when the key holds none
  std::int32_t firstLine = 0;  // the line number of the first of them in the file

  std::string_view Name() const { return {name, nameLen}; }
  bool Holds() const { return linesLen != 0; }
  bool HasValues() const { return Holds() || !values.empty(); }
};

std::string_view NameOf(const Key* k) { return k->Name(); }
std::uint32_t HashOf(const Key* k) { return k->hash; }

Key* NewKey(Arena& a, std::string_view name, std::uint32_t hash) {
  Key* k = new (a.Take(sizeof(Key))) Key();
  k->name = a.Copy(name);
  k->nameLen = std::uint16_t(name.size());
  k->hash = hash;
  return k;
}

void EnsureSorted(Arena& a, Key& k) {
  if (k.sorted) return;
  k.sorted = true;
  auto& items = k.subkeys;
  std::vector<std::string> folds;
  folds.reserve(items.size());
  for (const Key* c : items) folds.push_back(Fold(c->Name()));
  bool inOrder = true;  // a store as written here, or by regedit
  for (std::size_t i = 1; i < folds.size() && inOrder; ++i) inOrder = LessFolded(folds[i - 1], folds[i]);
  if (inOrder) return;
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return LessFolded(folds[a], folds[b]); });
  std::vector<Key*> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(items[i]);
  std::copy(sorted.begin(), sorted.end(), items.begin());
  items.Reindex(a);
}

Key* FindChild(Key& k, std::string_view name) {
  std::size_t i = k.subkeys.Find(Folded(name));
  return i == k.subkeys.npos ? nullptr : k.subkeys[i];
}

// The subkey the parser met, added at the end when new; the subkeys are sorted when first listed
// or written, so a store read in any order costs no insertion in the middle.
Key* FindOrAppendChild(Arena& a, Key& k, std::string_view name) {
  // An ASCII name (nearly every name) is folded on the stack.
  char up[kMaxKeyNameChars];
  const bool ascii = name.size() <= sizeof up &&
                     std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string slow;
  std::string_view folded;
  if (ascii) {
    for (std::size_t i = 0; i < name.size(); ++i) up[i] = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 32) : name[i];
    folded = std::string_view(up, name.size());
  } else {
    slow = Fold(name);
    folded = slow;
  }
  const std::uint32_t hash = HashFolded(folded);
  std::size_t i = k.subkeys.empty() ? k.subkeys.npos : k.subkeys.FindFolded(folded, hash);
  if (i != k.subkeys.npos) return k.subkeys[i];
  k.sorted = false;
  k.subkeys.Append(a, NewKey(a, name, hash));
  return k.subkeys.back();
}

// Adds a subkey at its place in the sorted order.
Key* InsertChild(Arena& a, Key& k, std::string_view name) {
  EnsureSorted(a, k);
  Folded f(name);
  auto& items = k.subkeys;
  std::size_t lo = 0, hi = items.size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (LessFolded(f.text, Fold(items[mid]->Name()))) hi = mid;
    else lo = mid + 1;
  }
  Key* child = NewKey(a, name, f.hash);
  if (lo == items.size()) items.Append(a, child);
  else items.InsertAt(a, lo, child);
  return child;
}

Value* FindValue(Key& k, std::string_view name) {
  std::size_t i = k.values.Find(Folded(name));
  return i == k.values.npos ? nullptr : &k.values[i];
}

// Adds the value, or gives the value of its name its type and data.
void SetValue(Arena& a, NamedList<Value>& values, const Value& v) {
  std::size_t i = values.FindName(v.name->text, v.name->hash);
  if (i != values.npos) {
    values[i].type = v.type;
    values[i].size = v.size;
    values[i].bytes = v.bytes;
  } else {
    values.Append(a, v);
  }
}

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

// The value of a hexadecimal digit, or -1 (a table: the parser looks up two for every byte).
struct HexTable {
  signed char v[256];
  constexpr HexTable() : v() {
    for (int c = 0; c < 256; ++c)
      v[c] = c >= '0' && c <= '9' ? char(c - '0') : c >= 'a' && c <= 'f' ? char(c - 'a' + 10)
             : c >= 'A' && c <= 'F' ? char(c - 'A' + 10) : char(-1);
  }
};
constexpr HexTable kHex;
inline int Hex(char c) { return kHex.v[static_cast<unsigned char>(c)]; }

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

// As ParseQuoted, the text seen where it lies in s when it has no escape, else written to scratch.
[[gnu::always_inline]] inline bool ParseQuotedView(std::string_view s, std::size_t& i, std::string_view& text,
                                                  std::string& scratch, std::string& why) {
  const std::size_t start = i + 1;
  std::size_t j = start;
  while (j < s.size() && s[j] != '"' && s[j] != '\\') ++j;
  if (j < s.size() && s[j] == '"') {
    text = s.substr(start, j - start);
    i = j + 1;
    return true;
  }
  if (!ParseQuoted(s, i, scratch, why)) return false;
  text = scratch;
  return true;
}

// The lines of the store's text, each without its "\n"; a line stays valid until the next call.
class LineSource {
public:
  virtual ~LineSource() = default;
  virtual bool Next(std::string_view& line) = 0;
  // True when the last line is known to be ASCII (false says nothing).
  virtual bool LineAscii() const { return false; }
};

// The lines of a text in memory.
class TextLines final : public LineSource {
public:
  explicit TextLines(std::string_view text) : fText(text) {}
  bool Next(std::string_view& line) override {
    if (fPos >= fText.size()) return false;
    std::size_t end = fText.find('\n', fPos);
    fEnded = end != std::string_view::npos;
    if (!fEnded) end = fText.size();
    line = fText.substr(fPos, end - fPos);
    fPos = end + 1;
    return true;
  }
  // Where a line it gave starts in the text; whether the last line ended in "\n".
  std::uint64_t Offset(std::string_view line) const { return std::uint64_t(line.data() - fText.data()); }
  bool LineEnded() const { return fEnded; }

private:
  std::string_view fText;
  std::size_t fPos = 0;
  bool fEnded = false;
};

// A tree, the arena its keys, lists and bytes live in, and the pool of the value names it uses.
struct Tree {
  Arena arena;
  NamePool names;
  Key* root = new (arena.Take(sizeof(Key))) Key();
  std::size_t usedAfterCopy = 0;  // the arena's bytes when the tree was made or last copied

  // After a change: once what the changes left behind in the arena outgrows the tree itself, the
  // tree is copied into a new arena (as often as a growing list is moved: the cost of all copies
  // stays in proportion to the changes).
  static void Tidy(std::unique_ptr<Tree>& tree) {
    if (tree->arena.Used() <= 2 * tree->usedAfterCopy + (std::size_t(1) << 20)) return;
    tree = Copied(*tree);
  }

  // The tree in an arena of its own, holding only what the tree holds now; the names pass to it.
  static std::unique_ptr<Tree> Copied(Tree& from) {
    auto to = std::make_unique<Tree>();
    to->names = std::move(from.names);
    Arena& a = to->arena;
    std::vector<std::pair<const Key*, Key*>> pending{{from.root, to->root}};
    std::vector<Key*> children;
    while (!pending.empty()) {
      auto [src, dst] = pending.back();
      pending.pop_back();
      dst->name = a.Copy(src->Name());
      dst->nameLen = src->nameLen;
      dst->hash = src->hash;
      dst->sorted = src->sorted;
      dst->linesChecked = src->linesChecked;
      dst->linesAt = src->linesAt;
      dst->linesLen = src->linesLen;
      dst->firstLine = src->firstLine;
      dst->values.Assign(a, src->values.begin(), src->values.size());
      for (Value& v : dst->values)
        if (v.size > sizeof v.bytes.in) v.bytes.ptr = a.Copy(v.Data());
      children.clear();
      for (const Key* c : src->subkeys) {
        Key* k = new (a.Take(sizeof(Key))) Key();
        children.push_back(k);
        pending.emplace_back(c, k);
      }
      dst->subkeys.Assign(a, children.data(), children.size());
    }
    to->usedAfterCopy = a.Used();
    return to;
  }
};

void ReadHeldText(Tree& tree, Key& key, std::string_view text, int firstLine);
class FileLines;

// The store's text the held lines of a tree's keys lie in (defined with the store below).
class HeldSource;
// Len bytes of it from At; valid until the next call. Raises HeldChanged when the text can no
// longer be had as it was read.
std::string_view HeldText(HeldSource& source, std::uint64_t at, std::uint64_t len);
struct HeldChanged {};

// Lines: the concrete line source, so that its calls are made directly.
template <class Lines>
class Parser {
public:
  // Source: where the lines lie (for the keys that hold theirs); null for lines that are read whole.
  Parser(Lines& lines, Tree& tree, HeldSource* source = nullptr) : fLines(lines), fTree(tree), fSource(source) {}

  void Parse() {
    Key* root = fTree.root;
    std::string_view line;
    if (!NextLine(line)) throw ParseError{1, "the file is empty; expected \"" + std::string(kHeader) + "\""};
    if (TrimBlanks(line) != kHeader)
      throw ParseError{fLineNo, "expected the first line \"" + std::string(kHeader) + "\""};
    Key* current = nullptr;
    // Whether the current key's value lines are held as text (see Key), and whether the last of
    // them ended in "\\", so that the line after it continues a hex value whatever it holds.
    bool hold = false, continued = false;
    while (NextLine(line)) {
      std::string_view t = TrimBlanks(line);
      if (continued) {
        HoldLine();
        // A key line taken for the continuation of a hex value makes the value damaged; the key
        // must not go unseen, so the held lines are read now, which reports the damage.
        if (!t.empty() && t.front() == '[') fReadHeldNow = true;
        continued = !t.empty() && t.back() == '\\';
        continue;
      }
      if (t.empty() || t.front() == ';') continue;  // (among held lines, held with them)
      if (t.front() == '[') {
        if (current) EndKeyLine(*current, hold);
        current = ParseKeyLine(*root, t);
        fValueIndex = 0;
        // A key named by a second key line gets the values of both lines, in the order they came.
        hold = fSource && !current->HasValues();
        if (!hold) ReadHeldLines(*current);
        if constexpr (std::is_same_v<Lines, FileLines>) {
          // Mostly the value lines that follow are passed over in one piece.
          std::uint64_t at;
          std::string_view text;
          std::size_t breaks;
          if (hold && fLines.TakeKeyLines(at, text, breaks)) {
            if (text.size() > kMaxValueBytes) {  // past what a key can hold: read now
              ReadHeldText(fTree, *current, text, fLineNo + 1);
            } else if (!text.empty()) {
              current->linesAt = at;
              current->linesLen = std::uint32_t(text.size());
              current->firstLine = fLineNo + 1;
            }
            fLineNo += int(breaks);
            hold = false;  // (nothing is left of them for the lines after)
          }
        }
      } else if (t.front() == '"' || t.front() == '@') {
        if (!current) throw ParseError{fLineNo, "a value line comes before any key line"};
        if (hold) {
          HoldLine();
          continued = t.back() == '\\';
        } else {
          ParseValueLine(t);
        }
      } else {
        throw ParseError{fLineNo, "the line is not a key \"[...]\", a value \"\"Name\"=...\" or a comment"};
      }
    }
    if (current) EndKeyLine(*current, hold);
    fTree.usedAfterCopy = fTree.arena.Used();
  }

  // Reads the value lines Text, numbered from FirstLine in the file, into the values of Key, which
  // has none (the lines it held are let go). A damaged line raises ParseError and leaves the key as
  // it was.
  void ParseHeld(Key& key, int firstLine) {
    fLineNo = firstLine - 1;
    fValueIndex = 0;
    std::string_view line;
    while (NextLine(line)) {
      std::string_view t = TrimBlanks(line);
      if (t.empty() || t.front() == ';') continue;
      if (t.front() != '"' && t.front() != '@')
        throw ParseError{fLineNo, "the line is not a key \"[...]\", a value \"\"Name\"=...\" or a comment"};
      ParseValueLine(t);
    }
    if (!fValues.empty()) {
      key.values.Assign(fTree.arena, fValues.begin(), fValues.size());
      fValues.Truncate();
    }
    key.linesAt = 0;
    key.linesLen = 0;
    key.linesChecked = false;
  }

private:
  // The line just read is one of the current key line's held lines.
  void HoldLine() {
    if (fHeldEnd == 0) {
      fHeldFirst = fLineNo;
      fHeldAt = fLineAt;
    }
    fHeldEnd = fLineAt + fLineRaw;
  }

  // The end of a key line's lines: held lines go to the key (blank and comment lines after the
  // last value line are dropped), values read go to it as well.
  void EndKeyLine(Key& key, bool hold) {
    if (!hold) {
      Flush(key);
      return;
    }
    if (fHeldEnd != 0) {
      const std::uint64_t len = fHeldEnd - fHeldAt;
      if (len > kMaxValueBytes) {  // past what a key can hold: read now
        ReadHeldText(fTree, key, HeldText(*fSource, fHeldAt, len), fHeldFirst);
      } else {
        key.linesAt = fHeldAt;
        key.linesLen = std::uint32_t(len);
        key.firstLine = fHeldFirst;
        if (fReadHeldNow) ReadHeldLines(key);
      }
    }
    fHeldEnd = 0;
    fReadHeldNow = false;
  }

  void ReadHeldLines(Key& key) {
    if (key.Holds()) ReadHeldText(fTree, key, HeldText(*fSource, key.linesAt, key.linesLen), key.firstLine);
  }

  bool NextLine(std::string_view& line) {
    if (!fLines.Next(line)) return false;
    ++fLineNo;
    fLineAt = fLines.Offset(line);
    fLineRaw = line.size() + (fLines.LineEnded() ? 1 : 0);
    if (!fLines.LineAscii() && !IsValidUtf8(line)) throw ParseError{fLineNo, "the line is not UTF-8 text"};
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

  Key* ParseKeyLine(Key& root, std::string_view t) {
    if (t.size() < 2 || t.back() != ']') throw ParseError{fLineNo, "a key line has no closing \"]\""};
    std::string_view path = t.substr(1, t.size() - 2);
    // Mostly the key line before named a sibling: the same path up to its last part.
    const std::size_t last = path.rfind('\\');
    if (last != std::string_view::npos && last == fPrevLast && !fChain.empty() &&
        std::memcmp(fPrevPath.data(), path.data(), last) == 0) {
      const std::string_view part = path.substr(last + 1);
      if (part.empty()) throw ParseError{fLineNo, "a key path has an empty part"};
      if (part.size() > kMaxKeyNameChars && Utf16Length(part) > kMaxKeyNameChars)
        throw ParseError{fLineNo, "a key name is longer than " + std::to_string(kMaxKeyNameChars) + " characters"};
      if (fChain.back()->Name() != part) {
        Key* parent = fChain.size() >= 2 ? fChain[fChain.size() - 2] : &root;
        fChain.back() = FindOrAppendChild(fTree.arena, *parent, part);
      }
      fPrevPath.assign(path);
      return fChain.back();
    }
    Key* k = ParseKeyPath(root, path);
    fPrevPath.assign(path);
    fPrevLast = fChain.empty() ? std::string_view::npos : last;
    return k;
  }

  Key* ParseKeyPath(Key& root, std::string_view path) {
    if (!path.empty() && path.front() == '-')
      throw ParseError{fLineNo, "key deletion lines \"[-...]\" are not kept in the store"};
    std::string_view rootName = path.substr(0, std::min(path.find('\\'), path.size()));
    if (rootName != kRoot && !SameAsciiName(rootName, kRoot))
      throw ParseError{fLineNo, "the key is not under HKEY_CURRENT_USER"};
    path.remove_prefix(rootName.size());
    Key* k = &root;
    if (path.empty()) {
      fChain.clear();
      return k;
    }
    path.remove_prefix(1);  // the "\" after the root
    // Consecutive key lines mostly share their leading parts; a part spelled as the key the line
    // before named there is that key, without looking it up again.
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
      if (depth <= fChain.size() && fChain[depth - 1]->Name() == part) {
        k = fChain[depth - 1];
      } else {
        fChain.resize(depth - 1);
        k = FindOrAppendChild(fTree.arena, *k, part);
        fChain.push_back(k);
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
    if (fValues.empty()) return;
    if (key.values.empty()) {
      key.values.Assign(fTree.arena, fValues.begin(), fValues.size());
    } else {
      for (const Value& v : fValues) SetValue(fTree.arena, key.values, v);  // the key had lines before
    }
    // The room of the gathered values serves the next key line, until the hash tables of keys with
    // many values have taken a fair amount of it.
    if (fGather.Used() > (std::size_t(1) << 20)) {
      fValues.Clear();
      fGather.Reset();
    } else {
      fValues.Truncate();
    }
  }

  void ParseValueLine(std::string_view t) {
    int startLine = fLineNo;
    Value v;
    std::size_t i = 0;
    std::string why;
    std::string_view name;
    if (t.front() == '@') {
      i = 1;
    } else if (!ParseQuotedView(t, i, name, fName, why)) {
      throw ParseError{startLine, why};
    }
    // Keys mostly repeat the value names of the key before, in the same order.
    if (fValueIndex < fLastNames.size() && fLastNames[fValueIndex]->text == name) {
      v.name = fLastNames[fValueIndex];
    } else {
      v.name = fTree.names.Intern(name);
      if (fValueIndex < fLastNames.size()) fLastNames[fValueIndex] = v.name;
      else fLastNames.push_back(v.name);
    }
    ++fValueIndex;
    if (name.size() > kMaxValueNameChars && Utf16Length(name) > kMaxValueNameChars)
      throw ParseError{startLine,
                       "a value name is longer than " + std::to_string(kMaxValueNameChars) + " characters"};
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i >= t.size() || t[i] != '=') throw ParseError{startLine, "a value name is not followed by \"=\""};
    ++i;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    std::string_view data = t.substr(i);
    std::string_view bytes;
    char dword[4];
    if (!data.empty() && data.front() == '"') {
      std::size_t j = 0;
      if (!ParseQuotedView(data, j, bytes, fData, why)) throw ParseError{startLine, why};
      if (!TrimBlanks(data.substr(j)).empty()) throw ParseError{startLine, "text follows a quoted value"};
      v.type = REG_SZ;
    } else if (data.rfind("dword:", 0) == 0) {
      std::string_view digits = data.substr(6);
      if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), [](char c) { return Hex(c) >= 0; }))
        throw ParseError{startLine, "a dword value needs exactly 8 hexadecimal digits"};
      std::uint32_t n = 0;
      for (char c : digits) n = (n << 4) | std::uint32_t(Hex(c));
      v.type = REG_DWORD;
      for (int b = 0; b < 4; ++b) dword[b] = char((n >> (8 * b)) & 0xFF);
      bytes = std::string_view(dword, 4);
    } else if (data.rfind("hex", 0) == 0) {
      std::size_t j = 3;
      v.type = REG_BINARY;
      if (j < data.size() && data[j] == '(') {
        std::size_t close = data.find(')', j);
        if (close == std::string_view::npos || close == j + 1 || close - j - 1 > 8)
          throw ParseError{startLine, "a hex(...) value type is not a hexadecimal number"};
        std::uint32_t type = 0;
        for (std::size_t k = j + 1; k < close; ++k) {
          int d = Hex(data[k]);
          if (d < 0) throw ParseError{startLine, "a hex(...) value type is not a hexadecimal number"};
          type = (type << 4) | std::uint32_t(d);
        }
        v.type = type;
        j = close + 1;
      }
      if (j >= data.size() || data[j] != ':') throw ParseError{startLine, "\"hex\" is not followed by \":\""};
      HexBytes(data.substr(j + 1), startLine, fData);
      if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        if (fData.size() % 2 != 0) throw ParseError{startLine, "a text value in hex form has an odd byte count"};
        Utf16LeToUtf8(fData, fText);
        bytes = fText;
      } else {
        bytes = fData;
      }
    } else if (data == "-") {
      throw ParseError{startLine, "value deletion lines (\"Name\"=-) are not kept in the store"};
    } else {
      throw ParseError{startLine, "the value is none of \"text\", dword:, hex: or hex(N):"};
    }
    if (bytes.size() > kMaxValueBytes) throw ParseError{startLine, "a value is longer than 4 GB"};
    v.SetData(fTree.arena, bytes);
    SetValue(fGather, fValues, v);
  }

  // The comma-separated bytes of a hex value into out; a line ending in "\" continues on the next
  // line.
  void HexBytes(std::string_view first, int startLine, std::string& out) {
    out.clear();
    fJoined.clear();
    std::string_view part = TrimBlanks(first);
    bool continued = false;
    while (!part.empty() && part.back() == '\\') {
      part.remove_suffix(1);
      fJoined += part;
      std::string_view next;
      if (!NextLine(next)) throw ParseError{startLine, "the file ends inside a continued hex value (truncated)"};
      part = TrimBlanks(next);
      continued = true;
    }
    std::string_view list = part;  // the one line itself unless it is continued
    if (continued) {
      fJoined += part;
      list = fJoined;
    }
    if (TrimBlanks(list).empty()) return;
    out.resize(list.size() / 3 + 1);  // the most bytes the list can hold
    char* const to = out.data();
    std::size_t count = 0;
    // Items of two hexadecimal digits, separated by "," with blanks allowed around them.
    auto bad = [&] { return ParseError{fLineNo, "a hex value has an item that is not two hexadecimal digits"}; };
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t i = 0;
    const std::size_t n = list.size();
    while (true) {
      while (i < n && blank(list[i])) ++i;
      if (i + 2 > n) throw bad();
      const int hi = Hex(list[i]), lo = Hex(list[i + 1]);
      if (hi < 0 || lo < 0) throw bad();
      to[count++] = char(hi * 16 + lo);
      i += 2;
      while (i < n && blank(list[i])) ++i;
      if (i == n) break;
      if (list[i] != ',') throw bad();
      ++i;
    }
    out.resize(count);
  }

  Lines& fLines;
  Tree& fTree;
  HeldSource* fSource;
  int fLineNo = 0;
  // Where the last line starts in the store's text, and its bytes with its line end.
  std::uint64_t fLineAt = 0;
  std::size_t fLineRaw = 0;
  // The keys the parts of the last key line named, its path, and where its last "\\" is (npos when
  // it named the root).
  std::vector<Key*> fChain;
  std::string fPrevPath;
  std::size_t fPrevLast = std::string_view::npos;
  // The value names of the key lines so far, by their place in the key; the name being read.
  std::vector<const PoolName*> fLastNames;
  std::size_t fValueIndex = 0;
  std::string fName, fData, fText, fJoined;
  // The values of the current key line, not yet handed to its key, and the room of their list.
  Arena fGather;
  NamedList<Value> fValues;
  // The value lines of the current key line while they are held (see Key): their first line's
  // number and place, the end of the last value line (blank and comment lines after it are left
  // out), 0 while there is none; and whether they must be read when the key line ends.
  int fHeldFirst = 0;
  std::uint64_t fHeldAt = 0, fHeldEnd = 0;
  bool fReadHeldNow = false;
};

void ReadHeldText(Tree& tree, Key& key, std::string_view text, int firstLine) {
  TextLines lines(text);
  Parser<TextLines>(lines, tree).ParseHeld(key, firstLine);
}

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
  const std::string_view data = v.Data();
  if (v.name->text.empty()) prefix = "@=";
  else {
    AppendQuoted(prefix, v.name->text);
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
  if (v.type == REG_SZ && !HasControlChar(data)) {
    out += prefix;
    AppendQuoted(out, data);
    out += '\n';
  } else if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
    // A text with a line break cannot stand between quotes; regedit's hex(1) form keeps it.
    AppendHex(out, hexPrefix(int(v.type)), Utf8ToUtf16Le(data));
  } else if (v.type == REG_DWORD && data.size() == 4) {
    std::uint32_t n = 0;
    for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(data[b]);
    static const char* digits = "0123456789abcdef";
    char buf[8];
    for (int d = 7; d >= 0; --d, n >>= 4) buf[d] = digits[n & 15];
    out += prefix;
    out += "dword:";
    out.append(buf, sizeof buf);
    out += '\n';
  } else if (v.type == REG_BINARY) {
    AppendHex(out, prefix + "hex:", data);
  } else {
    AppendHex(out, hexPrefix(int(v.type)), data);
  }
}

// Value lines a key holds, as they came (they were checked), with "\n" line ends.
void AppendHeldLines(std::string& out, std::string_view lines) {
  if (lines.find('\r') == std::string_view::npos) {
    out += lines;
  } else {
    std::size_t start = 0;
    while (start < lines.size()) {
      std::size_t end = lines.find('\n', start);
      if (end == std::string_view::npos) end = lines.size();
      std::string_view line = lines.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      out += line;
      out += '\n';
      start = end + 1;
    }
    return;
  }
  if (out.back() != '\n') out += '\n';  // the file's last line
}

void WriteKeyLines(std::string& out, std::string_view path, const Key& k, HeldSource& source) {
  out += '[';
  out += path;
  out += "]\n";
  if (k.Holds()) AppendHeldLines(out, HeldText(source, k.linesAt, k.linesLen));
  else for (const Value& v : k.values) WriteValue(out, v);
  out += '\n';
}

// The store's text. The tree is walked with a list of its own (no recursion on the depth), subkeys
// in their sorted order. A key without values of its own that has subkeys gets no line: reading a
// subkey's line makes it again, and leaving it out keeps a deep store from growing with the square
// of its depth.
void Serialize(Arena& arena, Key& root, BlockSink& sink, HeldSource& source) {
  std::string& out = sink.out;
  out += kHeader;
  out += "\n\n";
  std::string path(kRoot);
  if (root.HasValues()) WriteKeyLines(out, path, root, source);
  struct Frame {
    Key* key;
    std::size_t next;
    std::size_t pathLen;
  };
  EnsureSorted(arena, root);
  std::vector<Frame> stack{{&root, 0, path.size()}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.key->subkeys.size()) {
      stack.pop_back();
      continue;
    }
    Key& c = *f.key->subkeys[f.next++];
    path.resize(f.pathLen);
    path += '\\';
    path += c.Name();
    if (c.HasValues() || c.subkeys.empty()) WriteKeyLines(out, path, c, source);
    sink.Check();
    EnsureSorted(arena, c);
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

// The piece of the file read at a time when its bytes are not hashed.
constexpr std::size_t kPiece = std::size_t(128) << 10;

// The file could not be read to its end.
struct ReadFailure {
  int err;
};

// The "\n" among n bytes, sixteen or eight at a time: each byte lane of the counts gathers up to 255.
std::size_t CountBreaks(const char* p, std::size_t n) {
  std::size_t count = 0, i = 0;
#if defined(__SSE2__)
  const __m128i breaks = _mm_set1_epi8('\n');
  while (n - i >= 16) {
    __m128i lanes = _mm_setzero_si128();
    for (int k = 0; k < 255 && n - i >= 16; ++k, i += 16)
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), breaks));
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += std::size_t(_mm_cvtsi128_si64(sums)) + std::size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kBreaks = 0x0A0A0A0A0A0A0A0Aull;
  while (n - i >= 8) {
    std::uint64_t lanes = 0;
    for (int k = 0; k < 255 && n - i >= 8; ++k, i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      const std::uint64_t x = w ^ kBreaks;  // a zero byte where the byte is "\n"
      lanes += (~(((x & kLow7) + kLow7) | x) & ~kLow7) >> 7;
    }
    const std::uint64_t pairs = (lanes & 0x00FF00FF00FF00FFull) + ((lanes >> 8) & 0x00FF00FF00FF00FFull);
    count += std::size_t((pairs * 0x0001000100010001ull) >> 48);
  }
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
}

// The lines of an open store file, read a block at a time: only the block being parsed (and a line
// longer than a block) is held, never the whole file. The hash of the bytes is taken when asked for.
class FileLines final : public LineSource {
public:
  // SizeHint: the file's size; a smaller file is read in one piece of its own size.
  FileLines(int fd, bool hash, std::uint64_t sizeHint)
      : fFd(fd), fHashing(hash), fRead(sizeHint < kBlock ? std::size_t(sizeHint) + 1 : kBlock) {
    if (!hash) fRead = std::min(fRead, kPiece);
  }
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
        fLineAscii = end <= fAscii;
        fEnded = true;
        fPos = fScan = end + 1;
        return true;
      }
      if (fEof) {
        if (fPos >= fLen) return false;
        line = std::string_view(fBuf.get() + fPos, fLen - fPos);
        fLineAscii = fLen <= fAscii;
        fEnded = false;
        fPos = fScan = fLen;
        return true;
      }
      fScan = fLen;
      Fill();
    }
  }

  bool LineAscii() const override { return fLineAscii; }
  // Where a line it gave starts in the file; whether the last line ended in "\n".
  std::uint64_t Offset(std::string_view line) const { return fBase + std::uint64_t(line.data() - fBuf.get()); }
  bool LineEnded() const { return fEnded; }

  std::uint64_t Hash() const { return fHash; }

  // The lines of one key's values, passed over in one piece: from the next line up to the next
  // line that starts with "[" (after blanks) where the line before it does not end in "\\", which
  // is then the next line Next hands out. Gives where they start in the file, their bytes without
  // the blank space at their end (valid until the next call) and the line breaks among them up to
  // the next line. False, with nothing passed over, when the lines need to be read one by one: a
  // line before a "[" ends in "\\" (a continued hex value, or damage), or they are not all ASCII.
  // At the end of the text the lines up to it are given.
  bool TakeKeyLines(std::uint64_t& at, std::string_view& text, std::size_t& breaks) {
    // The bytes from fPos, where they start, stay in the buffer until their end is found.
    std::size_t scan = fPos, next = std::string_view::npos;
    while (next == std::string_view::npos) {
      const char* const b = fBuf.get();
      while (scan < fLen) {
        const void* hit = std::memchr(b + scan, '[', fLen - scan);
        if (!hit) {
          scan = fLen;
          break;
        }
        const std::size_t i = std::size_t(static_cast<const char*>(hit) - b);
        std::size_t j = i;
        while (j > fPos && (b[j - 1] == ' ' || b[j - 1] == '\t')) --j;
        if (j != fPos && b[j - 1] != '\n') {
          scan = i + 1;
          continue;
        }
        if (j != fPos) {  // the line before: as a line is read, one "\r" and the blanks go
          std::size_t e = j - 1;
          if (e > fPos && b[e - 1] == '\r') --e;
          while (e > fPos && (b[e - 1] == ' ' || b[e - 1] == '\t')) --e;
          if (e > fPos && b[e - 1] == '\\') {
            fScan = fPos;
            return false;
          }
        }
        next = j;
        break;
      }
      if (next != std::string_view::npos) break;
      if (fEof) {
        next = fLen;
        break;
      }
      const std::size_t shift = fPos;
      Fill();
      scan -= shift;
    }
    const char* const b = fBuf.get();
    const std::size_t first = fPos;
    if (next > fAscii) {
      fPos = fScan = first;
      return false;
    }
    const std::size_t n = CountBreaks(b + first, next - first);
    std::size_t end = next;
    while (end > first && (b[end - 1] == ' ' || b[end - 1] == '\t' || b[end - 1] == '\r' || b[end - 1] == '\n')) --end;
    at = fBase + first;
    text = std::string_view(b + first, end - first);
    breaks = n;
    fPos = fScan = next;
    return true;
  }

private:
  // Drops the lines handed out and reads one more block behind what is left.
  void Fill() {
    if (fEof) return;
    if (fPos > 0) {
      std::memmove(fBuf.get(), fBuf.get() + fPos, fLen - fPos);
      fLen -= fPos;
      fScan -= fPos;
      fAscii = fAscii > fPos ? fAscii - fPos : 0;
      fBase += fPos;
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
    // The bytes up to the first that is not ASCII, eight at a time: the lines within need no
    // check of their UTF-8 one by one.
#if defined(__SSE2__)
    while (fAscii + 64 <= fLen) {
      const auto* v = reinterpret_cast<const __m128i*>(fBuf.get() + fAscii);
      const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                       _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
      if (_mm_movemask_epi8(any) != 0) break;
      fAscii += 64;
    }
#endif
    while (fAscii + 32 <= fLen) {
      std::uint64_t w[4];
      std::memcpy(w, fBuf.get() + fAscii, sizeof w);
      if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
      fAscii += 32;
    }
    while (fAscii + 8 <= fLen) {
      std::uint64_t w;
      std::memcpy(&w, fBuf.get() + fAscii, 8);
      if (w & 0x8080808080808080ull) break;
      fAscii += 8;
    }
    while (fAscii < fLen && static_cast<unsigned char>(fBuf[fAscii]) < 0x80) ++fAscii;
    // A file that grew since its size was taken goes on in whole blocks while it is hashed (the hash
    // is taken a block at a time); unhashed, it is read in pieces that stay in the processor's cache.
    fRead = fHashing ? kBlock : kPiece;
  }

  int fFd;
  bool fHashing;
  std::size_t fRead;  // bytes to ask for at a time
  std::unique_ptr<char[]> fBuf;
  std::size_t fCap = 0, fLen = 0, fPos = 0, fScan = 0;
  std::size_t fAscii = 0;  // the bytes before it are all ASCII
  std::uint64_t fBase = 0;  // the file's offset of fBuf[0]
  bool fLineAscii = false;
  bool fEnded = false;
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

// The store's text the held lines of a tree's keys lie in (see Key): the store file that was read,
// kept open, or the text itself when it was converted (regedit's UTF-16 export) or held in memory.
// The open file keeps the bytes that were read: every write of the store replaces the file by a new
// one, and a change made to the file in place changes its stamp, so the tree is read anew on the
// next call; a read that finds the file's size or time stamp changed all the same raises
// HeldChanged.
class HeldSource {
public:
  // What is read at a time from the file: a little for one key, a lot for a walk through all.
  static constexpr std::size_t kSmallWindow = 4096;
  static constexpr std::size_t kLargeWindow = std::size_t(1) << 20;

  HeldSource() = default;
  HeldSource(const HeldSource&) = delete;
  HeldSource& operator=(const HeldSource&) = delete;
  ~HeldSource() { Reset(); }

  void Reset() {
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
    fText.clear();
    fText.shrink_to_fit();
    fWinLen = 0;
  }
  // The open store file (which this takes over) with the stamp it had when it was read.
  void FromFile(int fd, const FileStamp& stamp) {
    Reset();
    fFd = fd;
    fStamp = stamp;
  }
  void FromText(std::string text) {
    Reset();
    fText = std::move(text);
  }
  std::string_view Text() const { return fText; }
  void SetWindow(std::size_t n) { fWindow = n; }

  std::string_view Get(std::uint64_t at, std::uint64_t len) {
    if (fFd < 0) {
      if (at > fText.size() || len > fText.size() - at) throw HeldChanged{};
      return std::string_view(fText).substr(std::size_t(at), std::size_t(len));
    }
    if (at >= fWinAt && at - fWinAt <= fWinLen && len <= fWinLen - (at - fWinAt))
      return {fWin.get() + (at - fWinAt), std::size_t(len)};
    const std::size_t want = std::size_t(std::max<std::uint64_t>(len, fWindow));
    if (fWinCap < want) {
      fWin = std::make_unique_for_overwrite<char[]>(want);
      fWinCap = want;
    }
    fWinLen = 0;
    std::size_t got = 0;
    while (got < want) {
      const ssize_t r = ::pread(fFd, fWin.get() + got, want - got, off_t(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += std::size_t(r);
    }
    struct stat st;
    if (got < len || ::fstat(fFd, &st) != 0 || st.st_size != fStamp.size ||
        st.st_mtim.tv_sec != fStamp.mtime.tv_sec || st.st_mtim.tv_nsec != fStamp.mtime.tv_nsec)
      throw HeldChanged{};
    fWinAt = at;
    fWinLen = got;
    return {fWin.get(), std::size_t(len)};
  }

private:
  int fFd = -1;
  FileStamp fStamp;
  std::string fText;
  std::size_t fWindow = kSmallWindow;
  std::unique_ptr<char[]> fWin;
  std::size_t fWinCap = 0;
  std::uint64_t fWinAt = 0, fWinLen = 0;
};

std::string_view HeldText(HeldSource& source, std::uint64_t at, std::uint64_t len) { return source.Get(at, len); }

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
  Arena& Memory() { return fTree->arena; }

  // The values of a key of the tree, read from the lines it holds when it still holds them (see
  // Key). A damaged line raises the store's error for it; the key keeps its lines, so that every
  // later use of it says the same.
  NamedList<Value>& Values(Key& k) {
    if (k.Holds()) {
      try {
        ReadHeldText(*fTree, k, fSource.Get(k.linesAt, k.linesLen), k.firstLine);
      } catch (const ParseError& e) {
        throw ERegistryException(DamageText(e));
      } catch (const HeldChanged&) {
        fLoaded = false;
        throw Changed();
      }
    }
    return k.values;
  }

  // Before the tree is changed and written: the lines every key still holds must read, so that a
  // store with a damaged line is never overwritten; the first damaged line of the file is reported.
  // Lines that read are kept as they are and written back as they came.
  void CheckWhole() {
    if (fAllChecked) return;
    std::unique_ptr<Tree> scratch = std::make_unique<Tree>();
    std::optional<ParseError> first;
    // The keys in the order of the file, mostly: a key, then its subkeys in the order they came.
    std::vector<Key*> pending{fTree->root};
    const LargeWindow window(fSource);
    while (!pending.empty()) {
      Key* k = pending.back();
      pending.pop_back();
      for (std::size_t i = k->subkeys.size(); i-- > 0;) pending.push_back(k->subkeys[i]);
      if (!k->Holds() || k->linesChecked) continue;
      try {
        Key probe;
        ReadHeldText(*scratch, probe, fSource.Get(k->linesAt, k->linesLen), k->firstLine);
        k->linesChecked = true;
      } catch (const ParseError& e) {
        if (!first || e.line < first->line) first = e;
      } catch (const HeldChanged&) {
        fLoaded = false;
        throw Changed();
      }
      if (scratch->arena.Used() > (std::size_t(4) << 20)) scratch = std::make_unique<Tree>();
    }
    if (first) throw ERegistryException(DamageText(*first));
    fAllChecked = true;
  }
  // After a change of the tree (before it is saved).
  void Tidy() { Tree::Tidy(fTree); }
  // The tree goes; the next call reads the file again.
  void Forget() {
    fLoaded = false;
    fTree.reset();
    fSource.Reset();
  }

  // Writes the tree to the file (atomically). On failure the tree is dropped, so that the next
  // call reads the file again, and ERegistryException is raised.
  void Save() {
    try {
      CheckWhole();  // (the callers check before they change the tree)
    } catch (const ERegistryException&) {
      fLoaded = false;
      throw;
    }
    const LargeWindow window(fSource);
    if (fInMemory) {
      std::string bytes;
      const std::function<void(std::string_view)> write = [&](std::string_view piece) { bytes.append(piece); };
      BlockSink sink(write, fMemory.size());
      try {
        Serialize(fTree->arena, *fTree->root, sink, fSource);
      } catch (const HeldChanged&) {
        fLoaded = false;
        throw Changed();
      }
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
            Serialize(fTree->arena, *fTree->root, sink, fSource);
            hash = sink.Hash();
          },
          gFastTestMode == 0);
    } catch (const Exception& e) {
      fLoaded = false;
      throw ERegistryException("Cannot write the registry store: " + e.Message());
    } catch (const HeldChanged&) {
      fLoaded = false;
      throw Changed();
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
  // For a walk through the whole tree, the held lines are read in large pieces.
  struct LargeWindow {
    HeldSource& source;
    explicit LargeWindow(HeldSource& s) : source(s) { s.SetWindow(HeldSource::kLargeWindow); }
    ~LargeWindow() { source.SetWindow(HeldSource::kSmallWindow); }
  };

  ERegistryException Changed() const {
    return ERegistryException("The registry store \"" + fPath + "\" changed while it was read; it is read again");
  }

  std::string DamageText(const ParseError& e) const {
    return "Damaged registry store \"" + fPath + "\", line " + std::to_string(e.line) + ": " + e.why;
  }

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
    fAllChecked = false;
    // The bytes are hashed only while a change could still keep the stamp.
    fHashed = stamp.exists && !SettledAt(stamp, readAt);
    fHash = 0;
    fTree.reset();  // the old tree goes before the new one is made
    fSource.Reset();
    fTree = std::make_unique<Tree>();
    if (stamp.exists) {
      ++gParses;
      if (!file) fHashed = false;
      FileLines lines = file ? FileLines(file->fd, fHashed, std::uint64_t(stamp.size)) : FileLines(fMemory);
      // The keys' value lines are left where they lie: in the file, which stays open, or a copy of
      // the text.
      if (file) {
        fSource.FromFile(file->fd, stamp);
        file->fd = -1;
      } else {
        fSource.FromText(fMemory);
      }
      try {
        if (lines.Utf16()) {
          // regedit's own export is UTF-16LE with a byte-order mark; it is read as well.
          fSource.FromText(Utf16LeToUtf8(lines.Rest()));
          TextLines converted(fSource.Text());
          Parser(converted, *fTree, &fSource).Parse();
        } else {
          Parser(lines, *fTree, &fSource).Parse();
        }
      } catch (const ParseError& e) {
        fTree = std::make_unique<Tree>();
        fDamage = DamageText(e);
      } catch (const ReadFailure& f) {
        fTree = std::make_unique<Tree>();
        fSource.Reset();
        throw CannotRead(path, f.err);
      } catch (const HeldChanged&) {
        fTree = std::make_unique<Tree>();
        fSource.Reset();
        throw Changed();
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
      if (!fDamage.empty()) fSource.Reset();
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
  bool fAllChecked = false;  // every key's held lines read (CheckWhole)
  std::unique_ptr<Tree> fTree = std::make_unique<Tree>();
  HeldSource fSource;  // where the tree's keys hold their value lines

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
  if (k) s.Values(*k);  // a damaged value line of the key is reported when it is opened
  if (!k) {
    if (!canCreate) return false;
    s.CheckWhole();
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
      k = c ? c : InsertChild(s.Memory(), *k, p);
    }
    s.Tidy();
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
  Key* k = Walk(s.Root(), parts);
  if (!k) return false;
  s.Values(*k);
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
  s.CheckWhole();
  parent->subkeys.EraseAt(s.Memory(), i);
  s.Tidy();
  s.Save();
  return true;
}

namespace {
// The open key of a registry object, or null when none is open or it no longer exists.
Key* OpenedKey(Store& s, bool open, const std::string& path) {
  if (!open) return nullptr;
  Key* k = Walk(s.Root(), Parts(path));
  if (k) s.Values(*k);
  return k;
}

// Stores one value in the open key and writes the store.
void PutValue(Store& s, bool open, bool readOnly, const std::string& path, const std::string& name, int type,
              std::string data) {
  if (!open || readOnly) {
    s.Root();  // a damaged store reports itself first
    s.CheckWhole();
    throw ERegistryException(FailedSet(name));
  }
  Key* k = OpenedKey(s, open, path);
  if (!k) throw ERegistryException(FailedSet(name));
  s.CheckWhole();
  std::string uname = Cp1252ToUtf8(name);
  if (HasControlChar(uname) || Utf16Length(uname) > kMaxValueNameChars || data.size() > kMaxValueBytes)
    throw ERegistryException(FailedSet(name));
  Value v;
  v.name = s.Names().Intern(uname);
  v.type = std::uint32_t(type);
  v.SetData(s.Memory(), data);
  SetValue(s.Memory(), k->values, v);
  s.Tidy();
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
  std::string_view text = v->Data();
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
  const std::string_view data = v->Data();
  if (v->type != REG_DWORD || data.size() != 4) throw ERegistryException(InvalidType(name));
  std::uint32_t n = 0;
  for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(data[b]);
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
  return std::string(v->Data());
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
  s.CheckWhole();
  k->values.EraseAt(s.Memory(), i);
  s.Tidy();
  s.Save();
  return true;
}

void TRegistry::GetValueNames(TStringList& names) {
  names.Clear();
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  if (Key* k = OpenedKey(s, fOpen, fCurrentPath))
    for (const Value& v : k->values) names.Add(Utf8ToCp1252(v.name->text));
}

void TRegistry::GetKeyNames(TStringList& names) {
  names.Clear();
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  if (Key* k = OpenedKey(s, fOpen, fCurrentPath)) {
    EnsureSorted(s.Memory(), *k);
    for (const Key* c : k->subkeys) names.Add(Utf8ToCp1252(c->Name()));
  }
}

}  // namespace zq

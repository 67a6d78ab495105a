#include "platform/ZQRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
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

// One value. Names and texts are held as UTF-8, as in the file, so that a hand-written character
// outside Windows-1252 survives a rewrite of the store; the library sees Windows-1252.
struct Value {
  std::string name;  // "" is the default value ("@")
  int type = REG_SZ;
  std::string data;  // REG_SZ, REG_EXPAND_SZ: the UTF-8 text; others: the raw bytes
};

struct Key {
  std::string name;                         // UTF-8, as first spelled
  std::vector<Value> values;                // in the order they were made
  std::vector<std::unique_ptr<Key>> subkeys;  // sorted case-insensitively
};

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
  while (i < s.size())
    if (!DecodeUtf8(s, i, cp)) return false;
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
  std::vector<char16_t> u;
  for (std::size_t i = 0; i + 1 < b.size(); i += 2)
    u.push_back(char16_t(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8)));
  if (!u.empty() && u.back() == 0) u.pop_back();
  std::string out;
  for (std::size_t i = 0; i < u.size(); ++i) {
    char32_t cp = u[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Names

// The form in which two names compare equal: Windows-1252 upper case when the name is Windows-1252
// text, else the name itself.
std::string Fold(std::string_view utf8) {
  std::string cp = Utf8ToCp1252(utf8);
  if (Cp1252ToUtf8(cp) != utf8) return std::string(utf8);
  return AnsiUpperCase(cp);
}

bool SameName(std::string_view a, std::string_view b) { return a == b || Fold(a) == Fold(b); }

bool LessName(std::string_view a, std::string_view b) {
  std::string fa = Fold(a), fb = Fold(b);
  int c = CompareText(fa, fb);
  return c != 0 ? c < 0 : fa < fb;
}

bool HasControlChar(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

Key* FindChild(Key& k, std::string_view name) {
  for (auto& c : k.subkeys)
    if (SameName(c->name, name)) return c.get();
  return nullptr;
}

Key* AddChild(Key& k, std::string_view name) {
  auto child = std::make_unique<Key>();
  child->name = std::string(name);
  auto pos = std::upper_bound(k.subkeys.begin(), k.subkeys.end(), name,
                              [](std::string_view n, const std::unique_ptr<Key>& c) { return LessName(n, c->name); });
  return k.subkeys.insert(pos, std::move(child))->get();
}

Value* FindValue(Key& k, std::string_view name) {
  for (auto& v : k.values)
    if (SameName(v.name, name)) return &v;
  return nullptr;
}

void SetValue(Key& k, Value v) {
  if (Value* old = FindValue(k, v.name)) {
    old->type = v.type;
    old->data = std::move(v.data);
  } else {
    k.values.push_back(std::move(v));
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
    char c = s[i++];
    if (c == '"') return true;
    if (c == '\\') {
      if (i >= s.size()) break;
      char e = s[i++];
      if (e != '\\' && e != '"') {
        why = std::string("unknown escape \"\\") + e + "\" in a quoted text (only \\\\ and \\\" are allowed)";
        return false;
      }
      out += e;
    } else {
      out += c;
    }
  }
  why = "a quoted text has no closing quote";
  return false;
}

class Parser {
public:
  explicit Parser(std::string_view text) : fText(text) {}

  std::unique_ptr<Key> Parse() {
    auto root = std::make_unique<Key>();
    std::string_view line;
    if (!NextLine(line)) throw ParseError{1, "the file is empty; expected \"" + std::string(kHeader) + "\""};
    if (TrimBlanks(line) != kHeader)
      throw ParseError{fLineNo, "expected the first line \"" + std::string(kHeader) + "\""};
    Key* current = nullptr;
    while (NextLine(line)) {
      std::string_view t = TrimBlanks(line);
      if (t.empty() || t.front() == ';') continue;
      if (t.front() == '[') {
        current = ParseKeyLine(*root, t);
      } else if (t.front() == '"' || t.front() == '@') {
        if (!current) throw ParseError{fLineNo, "a value line comes before any key line"};
        ParseValueLine(*current, t);
      } else {
        throw ParseError{fLineNo, "the line is not a key \"[...]\", a value \"\"Name\"=...\" or a comment"};
      }
    }
    return root;
  }

private:
  bool NextLine(std::string_view& line) {
    if (fPos >= fText.size()) return false;
    std::size_t end = fText.find('\n', fPos);
    if (end == std::string_view::npos) end = fText.size();
    line = fText.substr(fPos, end - fPos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fPos = end + 1;
    ++fLineNo;
    return true;
  }

  Key* ParseKeyLine(Key& root, std::string_view t) {
    if (t.size() < 2 || t.back() != ']') throw ParseError{fLineNo, "a key line has no closing \"]\""};
    std::string_view path = t.substr(1, t.size() - 2);
    if (!path.empty() && path.front() == '-')
      throw ParseError{fLineNo, "key deletion lines \"[-...]\" are not kept in the store"};
    std::string_view rootName = path.substr(0, std::min(path.find('\\'), path.size()));
    if (!SameName(rootName, kRoot))
      throw ParseError{fLineNo, "the key is not under HKEY_CURRENT_USER"};
    path.remove_prefix(rootName.size());
    Key* k = &root;
    if (path.empty()) return k;
    path.remove_prefix(1);  // the "\" after the root
    std::size_t start = 0;
    while (true) {
      std::size_t end = path.find('\\', start);
      if (end == std::string_view::npos) end = path.size();
      std::string_view part = path.substr(start, end - start);
      if (part.empty()) throw ParseError{fLineNo, "a key path has an empty part"};
      Key* child = FindChild(*k, part);
      k = child ? child : AddChild(*k, part);
      if (end == path.size()) break;
      start = end + 1;
    }
    return k;
  }

  void ParseValueLine(Key& key, std::string_view t) {
    int startLine = fLineNo;
    Value v;
    std::size_t i = 0;
    std::string why;
    if (t.front() == '@') {
      i = 1;
    } else if (!ParseQuoted(t, i, v.name, why)) {
      throw ParseError{startLine, why};
    }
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
    SetValue(key, std::move(v));
  }

  // The comma-separated bytes of a hex value; a line ending in "\" continues on the next line.
  std::string HexBytes(std::string_view first, int startLine) {
    std::string list;
    std::string_view part = TrimBlanks(first);
    while (!part.empty() && part.back() == '\\') {
      part.remove_suffix(1);
      list += part;
      std::string_view next;
      if (!NextLine(next)) throw ParseError{startLine, "the file ends inside a continued hex value (truncated)"};
      part = TrimBlanks(next);
    }
    list += part;
    std::string bytes;
    if (TrimBlanks(list).empty()) return bytes;
    std::size_t start = 0;
    while (true) {
      std::size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      std::string_view tok = TrimBlanks(std::string_view(list).substr(start, end - start));
      if (tok.size() != 2 || HexDigitValue(tok[0]) < 0 || HexDigitValue(tok[1]) < 0)
        throw ParseError{fLineNo, "a hex value has an item that is not two hexadecimal digits"};
      bytes += char(HexDigitValue(tok[0]) * 16 + HexDigitValue(tok[1]));
      if (end == list.size()) break;
      start = end + 1;
    }
    return bytes;
  }

  std::string_view fText;
  std::size_t fPos = 0;
  int fLineNo = 0;
};

// ---------------------------------------------------------------------------------------------
// Writing the store

std::string Quote(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') r += '\\';
    r += c;
  }
  r += '"';
  return r;
}

void AppendHex(std::string& out, std::string prefix, std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string line = std::move(prefix);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (line.size() + 3 > 79) {  // regedit keeps its lines within 80 columns
      out += line;
      out += "\\\n";
      line = "  ";
    }
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    line += digits[b >> 4];
    line += digits[b & 15];
    if (i + 1 < bytes.size()) line += ',';
  }
  out += line;
  out += '\n';
}

void WriteValue(std::string& out, const Value& v) {
  std::string prefix = v.name.empty() ? "@=" : Quote(v.name) + "=";
  auto hexType = [](int t) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    unsigned u = unsigned(t);
    do {
      s.insert(s.begin(), digits[u & 15]);
      u >>= 4;
    } while (u);
    return s;
  };
  if (v.type == REG_SZ && !HasControlChar(v.data)) {
    out += prefix + Quote(v.data) + "\n";
  } else if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
    // A text with a line break cannot stand between quotes; regedit's hex(1) form keeps it.
    AppendHex(out, prefix + "hex(" + hexType(v.type) + "):", Utf8ToUtf16Le(v.data));
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    std::uint32_t n = 0;
    for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(v.data[b]);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", n);
    out += prefix + "dword:" + buf + "\n";
  } else if (v.type == REG_BINARY) {
    AppendHex(out, prefix + "hex:", v.data);
  } else {
    AppendHex(out, prefix + "hex(" + hexType(v.type) + "):", v.data);
  }
}

void WriteKey(std::string& out, const Key& k, const std::string& path, bool isRoot) {
  if (!isRoot || !k.values.empty()) {
    out += "[" + path + "]\n";
    for (const Value& v : k.values) WriteValue(out, v);
    out += "\n";
  }
  for (const auto& c : k.subkeys) WriteKey(out, *c, path + "\\" + c->name, false);
}

std::string Serialize(const Key& root) {
  std::string out(kHeader);
  out += "\n\n";
  WriteKey(out, root, std::string(kRoot), true);
  return out;
}

// ---------------------------------------------------------------------------------------------
// The store: one per process, re-read whenever the file's bytes differ from those last seen.

class Store {
public:
  std::mutex mu;

  // Brings the tree up to date with the file; throws ERegistryException for a damaged store.
  Key& Root() {
    std::string path = RegistryStorePath();
    std::string bytes;
    bool exists = ReadFileToString(path, bytes);
    if (!exists && FileExists(path))
      throw ERegistryException("Cannot read the registry store \"" + path + "\"");
    if (!fLoaded || path != fPath || exists != fExists || bytes != fBytes) {
      fLoaded = false;
      fPath = path;
      fExists = exists;
      fBytes = std::move(bytes);
      fDamage.clear();
      fRoot = std::make_unique<Key>();
      if (fExists) {
        try {
          fRoot = ParseText();
        } catch (const ParseError& e) {
          fDamage = "Damaged registry store \"" + fPath + "\", line " + std::to_string(e.line) + ": " + e.why;
        }
      }
      fLoaded = true;
    }
    if (!fDamage.empty()) throw ERegistryException(fDamage);
    return *fRoot;
  }

  // Writes the tree to the file (atomically). On failure the tree is dropped, so that the next
  // call reads the file again, and ERegistryException is raised.
  void Save() {
    std::string text = Serialize(*fRoot);
    try {
      std::string folder = ExtractFilePath(fPath);
      if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
      WriteFileAtomic(fPath, text);
    } catch (const Exception& e) {
      fLoaded = false;
      throw ERegistryException("Cannot write the registry store: " + e.Message());
    }
    fExists = true;
    fBytes = std::move(text);
  }

private:
  std::unique_ptr<Key> ParseText() {
    std::string_view text = fBytes;
    std::string converted;
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
        static_cast<unsigned char>(text[1]) == 0xFE) {
      // regedit's own export is UTF-16LE with a byte-order mark; it is read as well.
      converted = Utf16LeToUtf8(text.substr(2));
      text = converted;
    } else if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
      text.remove_prefix(3);
    }
    // Every line must be UTF-8.
    int lineNo = 1;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      if (!IsValidUtf8(text.substr(start, end - start))) throw ParseError{lineNo, "the line is not UTF-8 text"};
      ++lineNo;
      start = end + 1;
    }
    return Parser(text).Parse();
  }

  bool fLoaded = false;
  std::string fPath;
  bool fExists = false;
  std::string fBytes;
  std::string fDamage;
  std::unique_ptr<Key> fRoot = std::make_unique<Key>();
};

Store& TheStore() {
  static Store store;
  return store;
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
    for (const auto& p : parts)
      if (HasControlChar(p)) throw ERegistryException("Invalid key name '" + Utf8ToCp1252(p) + "'");
    k = &root;
    for (const auto& p : parts) {
      Key* c = FindChild(*k, p);
      k = c ? c : AddChild(*k, p);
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
  auto it = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                         [&](const std::unique_ptr<Key>& c) { return SameName(c->name, last); });
  if (it == parent->subkeys.end()) return false;
  parent->subkeys.erase(it);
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
  if (HasControlChar(uname)) throw ERegistryException(FailedSet(name));
  SetValue(*k, Value{uname, type, std::move(data)});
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
  return Utf8ToCp1252(v->data);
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
  auto it = std::find_if(k->values.begin(), k->values.end(), [&](const Value& v) { return SameName(v.name, uname); });
  if (it == k->values.end()) return false;
  k->values.erase(it);
  s.Save();
  return true;
}

void TRegistry::GetValueNames(TStringList& names) {
  names.Clear();
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  if (Key* k = OpenedKey(s, fOpen, fCurrentPath))
    for (const Value& v : k->values) names.Add(Utf8ToCp1252(v.name));
}

void TRegistry::GetKeyNames(TStringList& names) {
  names.Clear();
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  if (Key* k = OpenedKey(s, fOpen, fCurrentPath))
    for (const auto& c : k->subkeys) names.Add(Utf8ToCp1252(c->name));
}

}  // namespace zq

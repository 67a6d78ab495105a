#pragma once
// The current user's registry (HKEY_CURRENT_USER only), kept as one text file in the format of the
// Windows Registry Editor 5.00 export:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\SOFTWARE\Quorvel Systems Corp.\Kestova\1.0]
//   "Name"="text"                 (\\ and \" escapes)
//   "Count"=dword:0000002a
//   "Blob"=hex:01,02,ff
//   "Path"=hex(2):25,00,48,00,00,00   (expand string, UTF-16LE with its terminating zero)
//   @="default value"
//
// at $XDG_CONFIG_HOME/Quorvel Systems Corp/registry.reg (default ~/.config/...), UTF-8 encoded.
// Key paths are "\" separated, compared case-insensitively, and may start with "\". Names and values
// are Windows-1252 library text (the file holds them as UTF-8, so characters outside the code page
// that a hand edit put there survive a rewrite). Every write replaces the file atomically. The store
// is parsed once per process and again only when the file changed: its identity, size and time
// stamps are compared on every call, and for a short while after a change (while the file system's
// clock may not have moved on) its bytes too. Keys nest at most 512 levels below the root, key names
// have at most 255 characters and value names at most 16,383, as on the platform. A damaged store (a
// line that is none of the forms above, a text that is not UTF-8, a key or name past those limits)
// raises ERegistryException naming the file and the line, and is never overwritten. A key's value
// lines are read when the key is first opened (until then they are left in the file, which stays
// open), and all of them before the store is first written: damage among them is reported by every
// use of that key and by every write, while the other keys read as usual. Value lines never read
// are written back as they came (with "\n" line ends, blank lines at their end dropped). Reading
// also accepts a UTF-8 byte-order mark, regedit's own UTF-16LE export and ";" comment lines; a text
// with a control character (a line break) is written in regedit's hex(1) form, since it cannot stand
// between quotes. The file is written with "\n" line ends; a key with no values of its own gets no
// line when its subkeys have one (reading those makes it again).
#include <string>
#include <string_view>

#include "platform/ZQException.h"
#include "platform/ZQStrings.h"

namespace zq {

class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

// Library path of the store file: $XDG_CONFIG_HOME/Quorvel Systems Corp/registry.reg (the
// configuration folder of platform/ZQShellFolders.h; ~/.config when the variable is unset).
std::string RegistryStorePath();

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// A view of the store, as the platform's TRegistry: one open key at a time. Every call sees the
// file as it is (it is read again when it changed), so two objects, two processes or a hand edit
// see each other's writes.
// A damaged store makes every call raise ERegistryException (damage in a key's value lines: every
// use of that key and every write); writes that cannot be stored raise it too (and leave the file as
// it was). Messages follow the platform's: "Failed to get data for 'X'",
// "Failed to set data for 'X'", "Invalid data type for 'X'".
class TRegistry {
public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Key paths: "\" separated, case-insensitive. A path that starts with "\" is absolute; any
  // other is relative to the open key when one is open (as on Windows), else to the root. The
  // empty path is the open key itself (the root when none is open).
  //
  // Opens a key for reading and writing; with canCreate a missing key is made with its parents
  // (and the store written). False when the key is missing and canCreate is false. Making a key
  // deeper than 512 levels or with a name of more than 255 characters raises ERegistryException
  // and writes nothing.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens an existing key for reading only (writes then raise "Failed to set data").
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool KeyExists(const std::string& key);
  // Deletes the key with all its subkeys; false when it does not exist (or is the root).
  bool DeleteKey(const std::string& key);

  // Value operations on the open key; an empty name is the key's default value ("@" in the file).
  // Without an open key (or when the open key was deleted) reads find nothing and writes raise.
  bool ValueExists(const std::string& name);
  TRegDataType GetDataType(const std::string& name);  // rdUnknown when missing
  // A text value (REG_SZ or REG_EXPAND_SZ, unexpanded) up to its first NUL, as the platform reads
  // it; empty when missing; raises "Invalid data type" for a value of another kind.
  std::string ReadString(const std::string& name);
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  // Raises "Failed to get data" when missing and "Invalid data type" when not a dword.
  int ReadInteger(const std::string& name);
  void WriteInteger(const std::string& name, int value);  // a dword
  bool ReadBool(const std::string& name);  // ReadInteger(name) != 0
  void WriteBool(const std::string& name, bool value);  // the dword 1 or 0
  // The bytes of a binary value (hex: or hex(N): of a kind other than text and dword); empty when
  // missing; raises "Invalid data type" for a text or dword value.
  std::string ReadBinaryData(const std::string& name);
  void WriteBinaryData(const std::string& name, std::string_view bytes);
  // False when the value is missing (or the key is open read-only).
  bool DeleteValue(const std::string& name);
  // The names of the open key's values in the order they were made (the list is emptied first).
  void GetValueNames(TStringList& names);
  // The names of the open key's direct subkeys, sorted case-insensitively (the list is emptied first).
  void GetKeyNames(TStringList& names);

  // Path of the open key without the root and without a leading "\"
  // ("SOFTWARE\Quorvel Systems Corp.\Kestova\1.0"); empty when no key is open.
  std::string CurrentPath() const { return fCurrentPath; }

private:
  std::string Resolve(const std::string& key) const;

  std::string fCurrentPath;
  bool fOpen = false;
  bool fReadOnly = false;
};

namespace detail {
// How many times this process has parsed the store file (for the tests of the store's cache).
int RegistryStoreParsesForTests();
// A mode of the store for fuzzing: its writes are not flushed to disk, and a change of the file is
// seen by its stamp alone, without the settling time in which the bytes are compared too. The test
// then calls ForgetRegistryStoreForTests after each change of the file it makes itself, so that the
// next call reads the file again; forgetting also frees the tree the store holds.
void SetRegistryFastTestMode(bool on);
void ForgetRegistryStoreForTests();
// The store held in memory in place of its file, for fuzzing: it reads Bytes as it would read the
// file's, and a write keeps the store's new text in memory (RegistryStoreInMemoryForTests) instead
// of writing the file. Each call starts again from its Bytes; EndRegistryStoreInMemoryForTests goes
// back to the file.
void SetRegistryStoreInMemoryForTests(std::string_view Bytes);
std::string RegistryStoreInMemoryForTests();
void EndRegistryStoreInMemoryForTests();
}  // namespace detail

}  // namespace zq

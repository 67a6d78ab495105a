#pragma once
// Helpers shared by the tests: temporary folders and whole-file reads and writes.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ZQDateTime.h"

namespace zqtest {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return fPath; }
  // The folder as a library path text (UTF-8 path bytes; the tests use ASCII names).
  std::string Str() const { return fPath.string(); }

private:
  std::filesystem::path fPath;
};

std::string ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);

// Sets (or, with a null value, unsets) an environment variable and restores it afterwards.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value);
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* fName;
  std::optional<std::string> fOld;
};

// A date as a day number.
inline zq::TDateTime D(int y, int m, int d) { return zq::EncodeDate(y, m, d); }

// The four bytes of a 32-bit integer in memory (little-endian) order.
std::string Int32(std::int32_t v);

// Runs a shell command (standard error joined to standard output); returns its exit status.
int RunCommand(const std::string& cmd, std::string* out = nullptr);

// Folder of the source tree (for saved fixtures).
std::filesystem::path SourceDir();

// The test runner holds the program's units started for the whole run. StopLibrary runs their done
// routines (in reverse), StartLibrary starts them again: a test of the library's lifetime uses
// both and leaves the units started.
void StopLibrary();
void StartLibrary();

// Gives a setting back the value it had when the guard was made, however the scope is left.
template <class T>
class KeepValue {
public:
  explicit KeepValue(T& Value) : fValue(Value), fKept(Value) {}
  ~KeepValue() { fValue = fKept; }
  KeepValue(const KeepValue&) = delete;
  KeepValue& operator=(const KeepValue&) = delete;
  const T& Kept() const { return fKept; }

private:
  T& fValue;
  T fKept;
};

// Watches the files layer's flushes to disk while it lives (one at a time), noting with each what the
// watched file held at that moment.
class FlushLog {
public:
  struct Entry {
    std::filesystem::path Path;
    bool Folder = false;
    std::optional<std::string> Watched;  // the watched file's bytes then (none: it did not exist)
  };
  explicit FlushLog(std::filesystem::path Watched);
  ~FlushLog();
  FlushLog(const FlushLog&) = delete;
  FlushLog& operator=(const FlushLog&) = delete;
  std::vector<Entry> Entries() const;
  // Empty when the log shows the watched file replaced durably: another file was flushed while the
  // watched file still held Before (none: it did not exist yet), and after that the watched file's
  // folder was flushed while it held After. Otherwise what is missing.
  std::string DurableReplace(const std::optional<std::string>& Before, const std::string& After) const;

private:
  std::filesystem::path fWatched;
  mutable std::mutex fMutex;
  std::vector<Entry> fEntries;
};

}  // namespace zqtest

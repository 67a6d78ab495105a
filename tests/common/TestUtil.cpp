/*
 * Gives the tests temporary folders, whole-file access, shell commands and environment changes,
 * plus a recorder for disk flushes. FlushLog hooks the files layer's flush observer while it
 * lives, and its callback stores an entry holding the watched file's bytes at that moment.
 * DurableReplace then walks the entries in order to judge whether the new file and its folder were
 * flushed at the right times.
 */
#include "tests/common/TestUtil.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/ZQFiles.h"

namespace zqtest {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zqtest-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so tmpl must be writable and fPath is taken only
  // afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder");
  fPath = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports a failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(fPath, ec);
}

std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + p.string());
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

int RunCommand(const std::string& cmd, std::string* out) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int rc = pclose(p);
  if (out) *out = text;
  return rc;
}

std::filesystem::path SourceDir() { return ZQ_SOURCE_DIR; }

ScopedEnv::ScopedEnv(const char* name, const char* value) : fName(name) {
  if (const char* old = std::getenv(name)) fOld = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  // An empty fOld means the variable was not set at all, which differs from being set to an empty
  // text.
  if (fOld)
    setenv(fName, fOld->c_str(), 1);
  else
    unsetenv(fName);
}

std::string Int32(std::int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

FlushLog::FlushLog(std::filesystem::path Watched) : fWatched(std::move(Watched)) {
  zq::detail::SetFlushObserverForTests([this](const std::filesystem::path& path, bool folder) {
    Entry e{path, folder, std::nullopt};
    std::error_code ec;
    // The file is read during the flush itself; a later read would miss what it held before the
    // replacement.
    if (std::filesystem::is_regular_file(fWatched, ec)) e.Watched = ReadFileBytes(fWatched);
    std::lock_guard<std::mutex> lock(fMutex);
    fEntries.push_back(std::move(e));
  });
}

// The observer captures this, so it must be unhooked before the members go.
FlushLog::~FlushLog() { zq::detail::SetFlushObserverForTests(nullptr); }

std::vector<FlushLog::Entry> FlushLog::Entries() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fEntries;
}

std::string FlushLog::DurableReplace(const std::optional<std::string>& Before, const std::string& After) const {
  const std::vector<Entry> all = Entries();
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(fWatched.parent_path(), ec);
  std::size_t i = 0;
  // Finds the first flush of another file while the target still held Before; the folder flush
  // must come after it.
  for (; i < all.size(); ++i)
    if (!all[i].Folder && all[i].Path != fWatched && all[i].Watched == Before) break;
  if (i == all.size()) return "no new file was flushed before it took the place of " + fWatched.string();
  for (++i; i < all.size(); ++i)
    if (all[i].Folder && std::filesystem::weakly_canonical(all[i].Path, ec) == folder && all[i].Watched == After)
      return {};
  return "the folder of " + fWatched.string() + " was not flushed after the new file took its place";
}

}  // namespace zqtest

#include "platform/ZQFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>

#include "platform/ZQException.h"
#include "platform/ZQStrings.h"
#include "platform/ZQText.h"

namespace fs = std::filesystem;

namespace zq {

namespace {

// Upper case of one Windows-1252 byte, as CompareText folds it (a table made once).
char FoldChar(char c) {
  static const std::string table = [] {
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = char(i);
    return AnsiUpperCase(all);
  }();
  return table[static_cast<unsigned char>(c)];
}

// Position of the last path delimiter, or npos.
std::size_t LastDelimiter(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsPathDelimiter(path[i - 1])) return i - 1;
  return std::string_view::npos;
}

// Position of the dot that starts the extension of the last name, or npos.
std::size_t ExtDot(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '.') return i - 1;
    if (IsPathDelimiter(c)) break;
  }
  return std::string_view::npos;
}

// Glob match of Windows-1252 text with * and ?, case-insensitive; iterative with one backtrack point.
bool Glob(std::string_view name, std::string_view mask) {
  std::size_t n = 0, m = 0;
  std::size_t starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() && (mask[m] == '?' || FoldChar(mask[m]) == FoldChar(name[n]))) {
      ++m;
      ++n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::string ErrText(int err) { return std::generic_category().message(err); }

// Length of the valid UTF-8 sequence at s[i], or 0 when the byte there starts none.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t extra;
  char32_t cp;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
  else return 0;
  if (i + extra >= s.size()) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return extra + 1;
}

// A name as the system holds it, in UTF-8: valid UTF-8 stays, any other byte is a Windows-1252
// character (as FromOsPath reads it).
std::string OsNameToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8SequenceAt(s, i);
    if (n == 0) {
      out += Cp1252ToUtf8(s.substr(i, 1));
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// Test hook of WriteFileAtomic (see detail::SetAtomicWriteFaultForTests).
std::atomic<int> gWriteFault{0};

// The watcher of the flushes to disk (see detail::SetFlushObserverForTests).
std::mutex gFlushObserverMutex;
detail::TFlushObserver gFlushObserver;

void NoteFlush(const fs::path& path, bool folder) {
  std::lock_guard<std::mutex> lock(gFlushObserverMutex);
  if (gFlushObserver) gFlushObserver(path, folder);
}

// Flushes an open file to disk; 0 or the system's error code. A file system that cannot flush at
// all (EINVAL, ENOTSUP) keeps the file as it can: that is no failure of the write.
int FlushHandle(int fd, const fs::path& path) {
  NoteFlush(path, false);
  if (::fsync(fd) == 0) return 0;
  return errno == EINVAL || errno == ENOTSUP ? 0 : errno;
}

// Flushes the file at Path to disk; 0 or the system's error code.
int FlushFile(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);  // a write-only file
  if (fd < 0) return errno;
  const int err = FlushHandle(fd, path);
  ::close(fd);
  return err;
}

// Flushes the folder that holds Path, so that a rename in it lasts (best effort: a file system that
// cannot flush a folder keeps the rename as it can).
void FlushFolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  NoteFlush(folder, true);
  ::fsync(dfd);
  ::close(dfd);
}

// Puts the completely written file From in place of To so that a power cut leaves either the old
// file or the whole new one: From is flushed to disk, renamed over To, then the folder is flushed.
// 0 on success, otherwise the system's error code (From is then not renamed); errno is set too.
int DurableRename(const fs::path& from, const fs::path& to, bool flushFrom = true) {
  std::error_code ec;
  if (flushFrom && fs::is_regular_file(fs::symlink_status(from, ec))) {
    if (const int err = FlushFile(from); err != 0) {
      errno = err;
      return err;
    }
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  const int saved = errno;
  FlushFolderOf(to);
  errno = saved;
  return 0;
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    left -= std::size_t(w);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Paths

bool PathHasNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::string PathForMessage(std::string_view path) {
  std::string r;
  r.reserve(path.size());
  for (char c : path) {
    if (c == '\0')
      r += "<NUL>";
    else
      r += c == '\\' ? '/' : c;
  }
  return r;
}

fs::path ToOsPath(std::string_view libPath) {
  if (PathHasNul(libPath))
    throw EFileError("The path \"" + PathForMessage(libPath) +
                     "\" holds a NUL character; it names another place at the system and is refused.");
  std::string s(libPath);
  std::replace(s.begin(), s.end(), '\\', '/');
  return fs::path(Cp1252ToUtf8(s));
}

std::string FromOsPath(const fs::path& osPath) { return Utf8ToCp1252(osPath.native()); }

bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  if (r.empty() || !IsPathDelimiter(r.back())) r += PathDelim;
  return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  if (!r.empty() && IsPathDelimiter(r.back())) r.pop_back();
  return r;
}

std::string ExtractFilePath(std::string_view path) {
  std::size_t i = LastDelimiter(path);
  return i == std::string_view::npos ? std::string() : std::string(path.substr(0, i + 1));
}

std::string ExtractFileDir(std::string_view path) {
  std::size_t i = LastDelimiter(path);
  if (i == std::string_view::npos) return {};
  // The delimiter goes unless it is the first character (the root) or follows another delimiter.
  if (i > 0 && !IsPathDelimiter(path[i - 1])) return std::string(path.substr(0, i));
  return std::string(path.substr(0, i + 1));
}

std::string ExtractFileName(std::string_view path) {
  std::size_t i = LastDelimiter(path);
  return std::string(i == std::string_view::npos ? path : path.substr(i + 1));
}

std::string ExtractFileExt(std::string_view path) {
  std::size_t i = ExtDot(path);
  return i == std::string_view::npos ? std::string() : std::string(path.substr(i));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::size_t i = ExtDot(path);
  std::string r(i == std::string_view::npos ? path : path.substr(0, i));
  r += ext;
  return r;
}

std::string ExtractFileNameNoExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  std::size_t i = ExtDot(name);
  if (i != std::string::npos) name.resize(i);
  return name;
}

// ---------------------------------------------------------------------------------------------
// Files and folders

bool FileExists(std::string_view path) {
  if (path.empty() || PathHasNul(path)) return false;
  std::error_code ec;
  fs::file_status st = fs::status(ToOsPath(path), ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool DirectoryExists(std::string_view path) {
  if (path.empty() || PathHasNul(path)) return false;
  std::error_code ec;
  return fs::is_directory(ToOsPath(path), ec);
}

bool ForceDirectories(std::string_view path) {
  if (PathHasNul(path)) return false;
  std::string p = ExcludeTrailingPathDelimiter(path);
  if (p.empty()) return path.empty() ? false : DirectoryExists(path);  // "/" itself
  std::error_code ec;
  fs::path os = ToOsPath(p);
  fs::create_directories(os, ec);
  return fs::is_directory(os, ec);
}

bool CreateDir(std::string_view path) {
  if (path.empty() || PathHasNul(path)) return false;
  return ::mkdir(ToOsPath(path).c_str(), 0777) == 0;
}

bool DeleteFile(std::string_view path) {
  if (path.empty() || PathHasNul(path)) return false;
  fs::path os = ToOsPath(path);
  std::error_code ec;
  fs::file_status st = fs::symlink_status(os, ec);
  if (ec || !fs::exists(st) || fs::is_directory(st)) return false;
  return ::unlink(os.c_str()) == 0;
}

bool RemoveDir(std::string_view path) {
  if (path.empty() || PathHasNul(path)) return false;
  return ::rmdir(ToOsPath(ExcludeTrailingPathDelimiter(path)).c_str()) == 0;
}

bool RemoveDirTree(std::string_view path) {
  std::string p = ExcludeTrailingPathDelimiter(path);
  if (p.empty() || PathHasNul(p)) return false;  // never the root or the empty path
  fs::path os = ToOsPath(p);
  std::error_code ec;
  fs::file_status st = fs::symlink_status(os, ec);
  if (ec || !fs::is_directory(st)) return false;  // a link to a folder is not followed
  fs::remove_all(os, ec);
  return !ec && !fs::exists(fs::symlink_status(os, ec));
}

bool IsLink(std::string_view path) {
  const std::string p = ExcludeTrailingPathDelimiter(path);
  if (p.empty() || PathHasNul(p)) return false;
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(ToOsPath(p), ec));
}

std::string LinkTarget(std::string_view path) {
  if (!IsLink(path)) return {};
  std::error_code ec;
  const fs::path target = fs::canonical(ToOsPath(ExcludeTrailingPathDelimiter(path)), ec);
  return ec ? std::string() : FromOsPath(target);
}

std::string LinkToNoFolder(std::string_view path) {
  if (PathHasNul(path)) return "the path holds a NUL character";
  const fs::path link = ToOsPath(ExcludeTrailingPathDelimiter(path));
  auto quoted = [](const std::string& p) { return "\"" + PathForMessage(p) + "\""; };
  const std::string shown = quoted(std::string(ExcludeTrailingPathDelimiter(path)));
  struct stat st;
  if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  std::error_code ec;
  const fs::path to = fs::read_symlink(link, ec);
  const std::string where = ec ? std::string("a place that cannot be read") : quoted(Utf8ToCp1252Visible(to.native()));
  if (::stat(link.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? std::string() : "the link " + shown + " leads to " + where + ", which is not a folder";
  const int err = errno;
  if (err == ELOOP) return "the link " + shown + " leads to " + where + ", a loop of links that leads to itself";
  if (err == ENOENT || err == ENOTDIR) return "the link " + shown + " leads to " + where + ", which does not exist";
  return "the link " + shown + " leads to " + where + ", which cannot be reached: " + ErrText(err);
}

bool AddOwnerWrite(std::string_view path) {
  if (path.empty() || PathHasNul(path)) return false;
  const fs::path p = ToOsPath(path);
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(p, ec))) return false;
  fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
  return !ec;
}

bool SameFile(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty() || PathHasNul(a) || PathHasNul(b)) return false;
  std::error_code ec;
  return fs::equivalent(ToOsPath(a), ToOsPath(b), ec) && !ec;
}

namespace {

// Copies the rest of In into Out with read and write of our own (no sendfile, whose short copy onto
// a full disk is reported as an input/output error); 0 or the system's error code of the read or
// write that failed.
int CopyBytes(int in, int out) {
  std::vector<char> buf(1 << 18);
  for (;;) {
    const ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return 0;
    if (!WriteAll(out, std::string_view(buf.data(), std::size_t(r)))) return errno;
  }
}

}  // namespace

bool CopyFile(std::string_view src, std::string_view dst, bool failIfExists, std::string* Error, int Mode) {
  auto fail = [&](const std::string& why) {
    if (Error) *Error = why;
    return false;
  };
  if (src.empty() || dst.empty()) return fail("no file name");
  if (PathHasNul(src) || PathHasNul(dst)) return fail("the path holds a NUL character");
  fs::path from = ToOsPath(src), to = ToOsPath(dst);
  std::error_code ec;
  fs::file_status st = fs::status(from, ec);
  if (ec) return fail(ec.message());
  if (!fs::is_regular_file(st)) return fail(fs::is_directory(st) ? "it is a folder" : "it is not a file");
  if (fs::exists(to, ec)) {
    if (failIfExists) return fail(ErrText(EEXIST));
    if (fs::is_directory(to, ec)) return fail("the target is a folder");
    if (fs::equivalent(from, to, ec)) return fail("the target is the file itself");
  }
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(ErrText(errno));
  struct stat sst;
  if (::fstat(in, &sst) != 0) {
    const int err = errno;
    ::close(in);
    return fail(ErrText(err));
  }
  const mode_t mode = Mode >= 0 ? mode_t(Mode) & 07777 : sst.st_mode & 07777;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC), 0600);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return fail(ErrText(err));
  }
  // From here on the target is this copy's: a copy that fails is removed, never left cut.
  int err = ::fchmod(out, mode) == 0 ? 0 : errno;
  if (err == 0) err = CopyBytes(in, out);
  // The copy keeps the source's modification time, as the Windows copy does.
  if (err == 0) {
    const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
    ::futimens(out, times);
  }
  ::close(in);
  if (::close(out) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(to.c_str());
    return fail(ErrText(err));
  }
  return true;
}

bool SameFileContent(const fs::path& a, const fs::path& b) {
  int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  if (fa < 0) return false;
  int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  if (fb < 0) {
    ::close(fa);
    return false;
  }
  struct stat sa, sb;
  bool same = ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  auto fill = [](int fd, std::vector<char>& buf) -> ssize_t {
    std::size_t got = 0;
    while (got < buf.size()) {
      ssize_t r = ::read(fd, buf.data() + got, buf.size() - got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (r == 0) break;
      got += std::size_t(r);
    }
    return ssize_t(got);
  };
  while (same) {
    const ssize_t na = fill(fa, ba), nb = fill(fb, bb);
    if (na < 0 || nb < 0 || na != nb || std::memcmp(ba.data(), bb.data(), std::size_t(na)) != 0) same = false;
    if (na <= 0) break;
  }
  ::close(fa);
  ::close(fb);
  return same;
}

namespace {

// The name of a temporary copy beside Target: "<name>.~<pid>-<n>.tmp".
fs::path CheckedCopyTempName(const fs::path& target, unsigned n) {
  fs::path tmp = target;
  tmp += ".~" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
  return tmp;
}

// Removes the temporary copies beside Target that a save of it left when it was killed: the names
// of the pattern of CheckedCopyTempName whose process no longer runs.
void RemoveStaleCheckedCopies(const fs::path& target) {
  const std::string prefix = target.filename().native() + ".~";
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    const std::string mid = name.substr(prefix.size(), name.size() - prefix.size() - 4);  // "<pid>-<n>"
    const std::size_t dash = mid.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == mid.size() ||
        mid.find_first_not_of("0123456789-") != std::string::npos || mid.find('-', dash + 1) != std::string::npos)
      continue;
    const long pid = std::strtol(mid.substr(0, dash).c_str(), nullptr, 10);
    if (pid <= 0 || pid == long(::getpid())) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // that save may still be running
    std::error_code ec2;
    if (fs::is_regular_file(it->symlink_status(ec2))) ::unlink(it->path().c_str());
  }
}

}  // namespace

bool CopyFileChecked(std::string_view src, std::string_view dst, std::string& Error) {
  if (src.empty() || dst.empty() || PathHasNul(src) || PathHasNul(dst)) {
    Error = "the path is empty or holds a NUL character";
    return false;
  }
  const fs::path from = ToOsPath(src), to = ToOsPath(dst);
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) {
    Error = "\"" + PathForMessage(src) + "\" does not exist";
    return false;
  }
  if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) return true;  // already where it should be
  if (fs::is_directory(to, ec)) {
    Error = "\"" + PathForMessage(dst) + "\" is a folder";
    return false;
  }
  RemoveStaleCheckedCopies(to);
  const std::string where = "\"" + PathForMessage(ExtractFilePath(dst)) + "\"";
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    Error = "\"" + PathForMessage(src) + "\" cannot be read: " + ErrText(errno);
    return false;
  }
  // The copy is written into a file without a name where the file system allows it, so that a
  // save killed halfway leaves nothing behind; it gets a name only once it is complete. It is
  // made as any new file of the folder is (the umask, a default ACL); a file it replaces keeps its
  // own permission bits.
  fs::path folder = to.parent_path();
  if (folder.empty()) folder = ".";
  static std::atomic<unsigned> counter{0};
  fs::path tmp;
  bool named = false;
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    named = true;  // a file system without unnamed files: a hidden name that a later save clears
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      tmp = CheckedCopyTempName(to, counter++);
      fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) {
        Error = "cannot write in " + where + ": " + ErrText(errno);
        ::close(in);
        return false;
      }
    }
    if (fd < 0) {
      Error = "no temporary file name is free beside \"" + PathForMessage(dst) + "\"";
      ::close(in);
      return false;
    }
  }
  auto drop = [&](const std::string& reason) {
    if (fd >= 0) ::close(fd);
    if (named) ::unlink(tmp.c_str());
    Error = reason;
    return false;
  };
  struct stat old;
  if (::stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  int err = CopyBytes(in, fd);
  struct stat sst;
  if (err == 0 && ::fstat(in, &sst) == 0) {
    const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
    ::futimens(fd, times);
  }
  ::close(in);
  if (err != 0) return drop("the copy to " + where + " failed: " + ErrText(err));
  fs::path unnamed = to;
  unnamed += ".~(unnamed copy)";  // what the flush watcher of the tests is told
  if (const int e = FlushHandle(fd, named ? tmp : unnamed); e != 0) return drop("the copy to " + where + " failed: " + ErrText(e));
  if (!named) {
    // The complete copy gets its temporary name, then takes the target's place.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
      tmp = CheckedCopyTempName(to, counter++);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named = true;
        break;
      }
      if (errno != EEXIST) return drop("the copy to " + where + " failed: " + ErrText(errno));
    }
    if (!named) return drop("no temporary file name is free beside \"" + PathForMessage(dst) + "\"");
  }
  if (::close(fd) != 0) {
    fd = -1;
    return drop("the copy to " + where + " failed: " + ErrText(errno));
  }
  fd = -1;
  if (!SameFileContent(from, tmp)) return drop("the copy in " + where + " differs from the file copied");
  if (const int e = DurableRename(tmp, to, false); e != 0)
    return drop("the copy could not be put in place as \"" + PathForMessage(dst) + "\": " + ErrText(e));
  return true;
}

bool ClearFilesOfSubFolder(std::string_view parent, std::string_view name, std::string& Error) {
  auto refuse = [&](const std::string& why) {
    Error = why;
    return false;
  };
  if (PathHasNul(parent) || PathHasNul(name)) return refuse("the path holds a NUL character");
  if (parent.empty()) return refuse("no folder is given");
  if (name.empty() || name == "." || name == ".." ||
      std::any_of(name.begin(), name.end(), [](char c) { return IsPathDelimiter(c); }))
    return refuse("\"" + PathForMessage(name) + "\" is not a plain folder name");
  const fs::path base = ToOsPath(parent);
  std::error_code ec;
  if (!fs::is_directory(base, ec)) return refuse("\"" + PathForMessage(parent) + "\" is not a folder");
  const fs::path folder = base / ToOsPath(name);
  const std::string shown = PathForMessage(IncludeTrailingPathDelimiter(parent) + std::string(name));
  fs::file_status st = fs::symlink_status(folder, ec);
  if (ec || !fs::exists(st)) return true;  // nothing to clear
  if (fs::is_symlink(st)) return refuse("\"" + shown + "\" is a link, not a folder of its own");
  if (!fs::is_directory(st)) return refuse("\"" + shown + "\" is not a folder");
  // The folder must be a direct child of the parent, and not the parent itself (a parent given
  // as "x/.." or through a link would otherwise lead elsewhere).
  const fs::path canonBase = fs::canonical(base, ec);
  if (ec) return refuse("\"" + PathForMessage(parent) + "\" cannot be resolved: " + ec.message());
  const fs::path canonFolder = fs::canonical(folder, ec);
  if (ec) return refuse("\"" + shown + "\" cannot be resolved: " + ec.message());
  if (canonFolder == canonBase || canonFolder.parent_path() != canonBase ||
      canonFolder.filename() != folder.filename())
    return refuse("\"" + shown + "\" is not a folder directly inside \"" + PathForMessage(parent) + "\"");
  std::vector<TFileEntry> entries;
  std::string why;
  if (!FindEntries(FromOsPath(canonFolder), "*", entries, &why)) return refuse("\"" + shown + "\" cannot be read: " + why);
  for (const TFileEntry& e : entries) {
    if (e.Kind == TEntryKind::Folder) continue;  // sub-folders stay
    const fs::path p = canonFolder / ToOsPath(e.Name);
    if (::unlink(p.c_str()) != 0)
      return refuse("\"" + shown + "/" + PathForMessage(e.Name) + "\" cannot be deleted: " + ErrText(errno));
  }
  return true;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  if (oldName.empty() || newName.empty() || PathHasNul(oldName) || PathHasNul(newName)) return false;
  return DurableRename(ToOsPath(oldName), ToOsPath(newName)) == 0;
}

int PutFileInPlace(const fs::path& newFile, const fs::path& target) { return DurableRename(newFile, target); }

bool MoveFile(std::string_view src, std::string_view dst) {
  if (src.empty() || dst.empty() || PathHasNul(src) || PathHasNul(dst)) return false;
  fs::path from = ToOsPath(src), to = ToOsPath(dst);
  std::error_code ec;
  fs::file_status st = fs::symlink_status(from, ec);
  if (ec || !fs::exists(st)) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {  // a file system without the no-replace flag
    if (fs::exists(fs::symlink_status(to, ec))) return false;
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    err = errno;
  }
  // Across file systems a file is copied and the source deleted (a folder is not moved, as on Windows).
  if (err == EXDEV && fs::is_regular_file(st)) {
    if (!CopyFile(src, dst, true)) return false;
    if (::unlink(from.c_str()) != 0) {
      ::unlink(to.c_str());
      return false;
    }
    return true;
  }
  return false;
}

TDateTime FileAge(std::string_view path) {
  if (path.empty() || PathHasNul(path)) return -1;
  struct stat st;
  if (::stat(ToOsPath(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  std::time_t secs = st.st_mtim.tv_sec;
  std::tm tm{};
  if (!::localtime_r(&secs, &tm)) return -1;
  int ms = int(st.st_mtim.tv_nsec / 1000000);
  TDateTime d;
  if (!TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, d)) return -1;
  int sec = std::min(tm.tm_sec, 59);  // a leap second counts as the last second of the minute
  return d + EncodeTime(tm.tm_hour, tm.tm_min, sec, ms);
}

// ---------------------------------------------------------------------------------------------
// Masks and listing

bool MatchesMask(std::string_view name, std::string_view mask) {
  // "*.*" and "*" match every name, also one without a dot.
  if (mask == "*.*" || mask == "*") return true;
  if (mask.empty()) return false;
  // A mask ending in "." ("*.", "abc.") matches names without an extension only.
  if (mask.back() == '.' && mask.find_first_not_of('.') != std::string_view::npos) {
    if (name.find('.') != std::string_view::npos) return false;
    while (!mask.empty() && mask.back() == '.') mask.remove_suffix(1);
    return Glob(name, mask);
  }
  // A mask ending in ".*" also matches the name without the dot ("abc.*" matches "abc").
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      Glob(name, mask.substr(0, mask.size() - 2)))
    return true;
  return Glob(name, mask);
}

namespace {

TEntryKind KindOf(const fs::file_status& st) {
  if (fs::is_symlink(st)) return TEntryKind::Link;
  if (fs::is_directory(st)) return TEntryKind::Folder;
  if (fs::is_regular_file(st)) return TEntryKind::File;
  return TEntryKind::Other;
}

bool LessName(const std::string& a, const std::string& b) {
  int c = CompareText(a, b);
  return c != 0 ? c < 0 : a < b;
}

// Lists one folder with its operating-system names; false with the reason when it cannot be read.
bool ListOsFolder(const fs::path& dir, std::vector<std::pair<TFileEntry, fs::path>>& out, std::string* Error) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    if (Error) *Error = ec.message();
    return false;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    TFileEntry e;
    const fs::path& p = it->path();
    e.Name = FromOsPath(p.filename());
    if (e.Name == "." || e.Name == "..") continue;
    std::error_code ec2;
    e.Kind = KindOf(it->symlink_status(ec2));
    if (ec2) {
      // Listed but not to be looked at: the folder can be read but not entered.
      e.Kind = e.Target = TEntryKind::Other;
      e.Error = ec2.message();
      e.Hidden = !e.Name.empty() && e.Name[0] == '.';
      out.emplace_back(std::move(e), p);
      continue;
    }
    fs::file_status target = it->status(ec2);  // follows a link
    e.Target = ec2 || !fs::exists(target) ? TEntryKind::Other : KindOf(target);
    if (e.Kind != TEntryKind::Link) e.Target = e.Kind;
    e.Hidden = !e.Name.empty() && e.Name[0] == '.';
    e.ReadOnly = !ec2 && (target.permissions() & fs::perms::owner_write) == fs::perms::none;
    if (e.Target == TEntryKind::File) {
      e.Size = it->file_size(ec2);
      if (ec2) e.Size = 0;
    }
    out.emplace_back(std::move(e), p);
  }
  if (ec) {
    if (Error) *Error = ec.message();
    out.clear();
    return false;
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return LessName(a.first.Name, b.first.Name); });
  return true;
}

// True when Path lies below Root (both canonical).
bool Below(const fs::path& path, const fs::path& root) {
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p)
    if (p == path.end() || *p != *r) return false;
  return p != path.end();
}

// The system's reason when the folder cannot be entered (its entries cannot be looked at, though
// it may be listed); empty when it can.
std::string CannotEnter(const fs::path& dir) {
  struct stat st;
  return ::stat((dir / ".").c_str(), &st) == 0 ? std::string() : ErrText(errno);
}

void Walk(const fs::path& dir, const std::string& prefix, const std::string& utf8Prefix, const fs::path& canonRoot,
          TFolderWalk& walk) {
  std::vector<std::pair<TFileEntry, fs::path>> entries;
  auto skipFolder = [&](const std::string& why) {
    const auto self = [](const std::string& p) { return p.empty() ? std::string(".") : p.substr(0, p.size() - 1); };
    walk.Skipped.push_back({self(prefix), "the folder cannot be read: " + why, self(utf8Prefix)});
  };
  std::string why = CannotEnter(dir);
  if (!why.empty()) return skipFolder(why);
  if (!ListOsFolder(dir, entries, &why)) return skipFolder(why);
  for (const auto& [e, os] : entries) {
    const std::string name = prefix + e.Name;
    const std::string utf8Name = utf8Prefix + OsNameToUtf8(os.filename().native());
    auto skip = [&](const std::string& reason) { walk.Skipped.push_back({name, reason, utf8Name}); };
    if (!e.Error.empty()) {
      skip("cannot be read: " + e.Error);
      continue;
    }
    switch (e.Kind) {
      case TEntryKind::Folder:
        Walk(os, name + "/", utf8Name + "/", canonRoot, walk);
        continue;
      case TEntryKind::Other:
        skip("is neither a file nor a folder");
        continue;
      case TEntryKind::Link: {
        std::error_code ec;
        const fs::path target = fs::canonical(os, ec);
        if (ec) {
          skip(ec.value() == ELOOP ? "is a link that leads back to itself" : "is a link to nothing (" + ec.message() + ")");
          continue;
        }
        if (e.Target == TEntryKind::Folder) {
          skip("is a link to a folder; it is not followed");
          continue;
        }
        if (e.Target != TEntryKind::File) {
          skip("is a link to something that is not a file");
          continue;
        }
        if (!Below(target, canonRoot)) {
          skip("is a link to a file outside the folder; it is not followed");
          continue;
        }
        break;  // a link to a file of the folder: read under its own name
      }
      case TEntryKind::File:
        break;
    }
    const int fd = ::open(os.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      skip("cannot be read: " + ErrText(errno));
      continue;
    }
    ::close(fd);
    walk.Files.push_back({name, utf8Name, os, e.Size});
  }
}

}  // namespace

bool FindEntries(std::string_view folder, std::string_view mask, std::vector<TFileEntry>& Entries, std::string* Error) {
  Entries.clear();
  if (PathHasNul(folder)) {
    if (Error) *Error = "the path holds a NUL character";
    return false;
  }
  std::vector<std::pair<TFileEntry, fs::path>> all;
  if (!ListOsFolder(folder.empty() ? fs::path(".") : ToOsPath(folder), all, Error)) return false;
  for (auto& [e, os] : all)
    if (MatchesMask(e.Name, mask)) Entries.push_back(std::move(e));
  return true;
}

std::vector<std::string> FindFiles(std::string_view folder, std::string_view mask, TFindKind kind) {
  std::vector<std::string> names;
  std::vector<TFileEntry> entries;
  FindEntries(folder, mask, entries);
  for (auto& e : entries) {
    const bool isDir = e.Target == TEntryKind::Folder;  // a link counts as what it points to
    if ((kind == TFindKind::Files && isDir) || (kind == TFindKind::Folders && !isDir)) continue;
    names.push_back(std::move(e.Name));
  }
  return names;
}

TFolderWalk WalkFolder(std::string_view root) {
  if (root.empty()) throw EFileError("No folder is given");
  const fs::path os = ToOsPath(root);
  std::error_code ec;
  const fs::path canonRoot = fs::canonical(os, ec);
  if (ec) throw EFileError("Cannot read the folder \"" + PathForMessage(root) + "\": " + ec.message());
  if (!fs::is_directory(canonRoot, ec))
    throw EFileError("Cannot read the folder \"" + PathForMessage(root) + "\": " + ErrText(ENOTDIR));
  std::vector<std::pair<TFileEntry, fs::path>> probe;
  std::string why = CannotEnter(os);
  if (why.empty()) ListOsFolder(os, probe, &why);
  if (!why.empty()) throw EFileError("Cannot read the folder \"" + PathForMessage(root) + "\": " + why);
  TFolderWalk walk;
  Walk(os, "", "", canonRoot, walk);
  return walk;
}

// ---------------------------------------------------------------------------------------------
// Whole files

bool ReadFileToString(std::string_view path, std::string& bytes) {
  if (path.empty() || PathHasNul(path)) return false;
  int fd = ::open(ToOsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::string out;
  if (st.st_size > 0) out.reserve(std::size_t(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (r == 0) break;
    out.append(buf, std::size_t(r));
  }
  ::close(fd);
  bytes = std::move(out);
  return true;
}

int FileOpen(std::string_view path, TFileOpenMode mode, int& Error) {
  if (path.empty() || PathHasNul(path)) {
    Error = path.empty() ? ENOENT : EINVAL;
    return -1;
  }
  int flags = O_CLOEXEC;
  switch (mode) {
    case TFileOpenMode::Read: flags |= O_RDONLY; break;
    case TFileOpenMode::ReadWrite: flags |= O_RDWR; break;
    case TFileOpenMode::Create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  const int fd = ::open(ToOsPath(path).c_str(), flags, 0666);
  if (fd < 0) Error = errno;
  return fd;
}

std::int64_t FileRead(int handle, void* buffer, std::size_t count, int& Error) {
  for (;;) {
    const ssize_t r = ::read(handle, buffer, count);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    Error = errno;
    return -1;
  }
}

bool FileWrite(int handle, const void* buffer, std::size_t count, int& Error) {
  if (!WriteAll(handle, std::string_view(static_cast<const char*>(buffer), count))) {
    Error = errno;
    return false;
  }
  return true;
}

std::int64_t FileSeek(int handle, std::int64_t offset, int& Error) {
  const off_t r = ::lseek(handle, static_cast<off_t>(offset), SEEK_SET);
  if (r < 0) Error = errno;
  return r;
}

std::int64_t FileSizeOf(int handle, bool& IsFile, int& Error) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) {
    Error = errno;
    return -1;
  }
  IsFile = S_ISREG(st.st_mode);
  return st.st_size;
}

bool FileClose(int handle, int& Error) {
  if (::close(handle) != 0) {
    Error = errno;
    return false;
  }
  return true;
}

namespace detail {
void SetAtomicWriteFaultForTests(int stage) { gWriteFault = stage; }
void SetFlushObserverForTests(TFlushObserver Observer) {
  std::lock_guard<std::mutex> lock(gFlushObserverMutex);
  gFlushObserver = std::move(Observer);
}
}  // namespace detail

void WriteFileAtomic(std::string_view path, std::string_view bytes) {
  WriteFileAtomicStream(path, [&](const std::function<void(std::string_view)>& write) { write(bytes); });
}

void WriteFileAtomicStream(std::string_view path,
                           const std::function<void(const std::function<void(std::string_view)>&)>& produce,
                           bool sync) {
  const std::string libPath(path);
  auto fail = [&](const std::string& why) -> void {
    throw EFileError("Cannot write file \"" + libPath + "\": " + why);
  };
  if (path.empty() || IsPathDelimiter(path.back())) fail("not a file name");
  fs::path target = ToOsPath(path);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  // A new temporary name in the target's folder (hidden, so that listings pass it over).
  static std::atomic<unsigned> counter{0};
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                         std::to_string(static_cast<unsigned long long>(tick) % 100000);
    temp = folder / ("." + target.filename().native() + suffix);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) fail(ErrText(errno));
  }
  if (fd < 0) fail("no temporary file name is free");

  auto abandon = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    fail(ErrText(err));
  };
  // An existing target keeps its permission bits.
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);

  if (gWriteFault == 1) abandon(ENOSPC);
  try {
    produce([&](std::string_view piece) {
      if (!WriteAll(fd, piece)) throw std::system_error(errno, std::generic_category());
    });
  } catch (const std::system_error& e) {
    abandon(e.code().value());
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (sync) {
    if (const int err = FlushHandle(fd, temp); err != 0) abandon(err);
  }
  int fdCopy = fd;
  fd = -1;
  if (::close(fdCopy) != 0) abandon(errno);
  if (gWriteFault == 2) abandon(EIO);
  if (sync) {
    if (const int err = DurableRename(temp, target, false); err != 0) abandon(err);
  } else if (::rename(temp.c_str(), target.c_str()) != 0) {
    abandon(errno);
  }
}

// ---------------------------------------------------------------------------------------------
// Well-known folders

std::string GetCurrentDir() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : FromOsPath(p);
}

std::string ExeFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return IncludeTrailingPathDelimiter(FromOsPath(exe.parent_path()));
}

std::string GetTempFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string p = (t && *t == '/') ? std::string(t) : std::string("/tmp");
  return IncludeTrailingPathDelimiter(Utf8ToCp1252(p));
}

}  // namespace zq

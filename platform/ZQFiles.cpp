#include "platform/ZQFiles.h"

#include <fcntl.h>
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

// Test hook of WriteFileAtomic (see detail::SetAtomicWriteFaultForTests).
std::atomic<int> gWriteFault{0};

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

fs::path ToOsPath(std::string_view libPath) {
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
  if (path.empty()) return false;
  std::error_code ec;
  fs::file_status st = fs::status(ToOsPath(path), ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool DirectoryExists(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_directory(ToOsPath(path), ec);
}

bool ForceDirectories(std::string_view path) {
  std::string p = ExcludeTrailingPathDelimiter(path);
  if (p.empty()) return path.empty() ? false : DirectoryExists(path);  // "/" itself
  std::error_code ec;
  fs::path os = ToOsPath(p);
  fs::create_directories(os, ec);
  return fs::is_directory(os, ec);
}

bool CreateDir(std::string_view path) {
  if (path.empty()) return false;
  return ::mkdir(ToOsPath(path).c_str(), 0777) == 0;
}

bool DeleteFile(std::string_view path) {
  if (path.empty()) return false;
  fs::path os = ToOsPath(path);
  std::error_code ec;
  fs::file_status st = fs::symlink_status(os, ec);
  if (ec || !fs::exists(st) || fs::is_directory(st)) return false;
  return ::unlink(os.c_str()) == 0;
}

bool RemoveDir(std::string_view path) {
  if (path.empty()) return false;
  return ::rmdir(ToOsPath(ExcludeTrailingPathDelimiter(path)).c_str()) == 0;
}

bool RemoveDirTree(std::string_view path) {
  std::string p = ExcludeTrailingPathDelimiter(path);
  if (p.empty()) return false;  // never the root or the empty path
  fs::path os = ToOsPath(p);
  std::error_code ec;
  fs::file_status st = fs::symlink_status(os, ec);
  if (ec || !fs::is_directory(st)) return false;  // a link to a folder is not followed
  fs::remove_all(os, ec);
  return !ec && !fs::exists(fs::symlink_status(os, ec));
}

bool CopyFile(std::string_view src, std::string_view dst, bool failIfExists) {
  if (src.empty() || dst.empty()) return false;
  fs::path from = ToOsPath(src), to = ToOsPath(dst);
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  if (fs::exists(to, ec)) {
    if (failIfExists || fs::is_directory(to, ec) || fs::equivalent(from, to, ec)) return false;
  }
  const auto options = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
  if (!fs::copy_file(from, to, options, ec) || ec) return false;
  // The copy keeps the source's modification time, as the Windows copy does.
  auto t = fs::last_write_time(from, ec);
  if (!ec) fs::last_write_time(to, t, ec);
  return true;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  if (oldName.empty() || newName.empty()) return false;
  return ::rename(ToOsPath(oldName).c_str(), ToOsPath(newName).c_str()) == 0;
}

bool MoveFile(std::string_view src, std::string_view dst) {
  if (src.empty() || dst.empty()) return false;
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
  if (path.empty()) return -1;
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

std::vector<std::string> FindFiles(std::string_view folder, std::string_view mask, TFindKind kind) {
  std::vector<std::string> names;
  fs::path dir = folder.empty() ? fs::path(".") : ToOsPath(folder);
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) return names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = FromOsPath(it->path().filename());
    if (name == "." || name == ".." || !MatchesMask(name, mask)) continue;
    std::error_code ec2;
    bool isDir = it->is_directory(ec2);  // follows a link, as the Windows listing sees its target
    if ((kind == TFindKind::Files && isDir) || (kind == TFindKind::Folders && !isDir)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int c = CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

// ---------------------------------------------------------------------------------------------
// Whole files

bool ReadFileToString(std::string_view path, std::string& bytes) {
  if (path.empty()) return false;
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

namespace detail {
void SetAtomicWriteFaultForTests(int stage) { gWriteFault = stage; }
}  // namespace detail

void WriteFileAtomic(std::string_view path, std::string_view bytes) {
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
  if (!WriteAll(fd, bytes)) abandon(errno);
  if (::fsync(fd) != 0) abandon(errno);
  int fdCopy = fd;
  fd = -1;
  if (::close(fdCopy) != 0) abandon(errno);
  if (gWriteFault == 2) abandon(EIO);
  if (::rename(temp.c_str(), target.c_str()) != 0) abandon(errno);

  // Make the rename itself durable (best effort).
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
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

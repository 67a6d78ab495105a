#include "platform/ZQZip.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/ZQFiles.h"
#include "platform/ZQText.h"

namespace zq {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

bool Stored(const std::string& name, const std::vector<std::string>& exts) {
  const std::string low = Lower(name);
  for (const auto& e : exts) {
    const std::string le = Lower(e);
    if (!le.empty() && low.size() > le.size() && low.compare(low.size() - le.size(), le.size(), le) == 0) return true;
  }
  return false;
}

// A name that stays inside the folder it is extracted to.
bool SafeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// The form in which Windows takes two names for one: each character in upper case (Unicode's simple
// mapping, from the C.UTF-8 locale; ASCII only should that locale be missing). Bytes that are not
// UTF-8 stay as they are.
std::string CaseFolded(const std::string& utf8) {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    bool ok = c < 0x80 || (c >= 0xC2 && c <= 0xF4 && i + extra < utf8.size());
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(utf8[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (c < 0x80 || !ok || loc == static_cast<locale_t>(nullptr)) {
      out += c < 0x80 ? char(std::toupper(c)) : char(c);  // byte by byte
      ++i;
      continue;
    }
    const auto up = char32_t(towupper_l(wint_t(cp), loc));
    if (up < 0x80) {
      out += char(up);
    } else if (up < 0x800) {
      out += char(0xC0 | (up >> 6));
      out += char(0x80 | (up & 0x3F));
    } else if (up < 0x10000) {
      out += char(0xE0 | (up >> 12));
      out += char(0x80 | ((up >> 6) & 0x3F));
      out += char(0x80 | (up & 0x3F));
    } else {
      out += char(0xF0 | (up >> 18));
      out += char(0x80 | ((up >> 12) & 0x3F));
      out += char(0x80 | ((up >> 6) & 0x3F));
      out += char(0x80 | (up & 0x3F));
    }
    i += extra + 1;
  }
  return out;
}

fs::path Normal(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p) : r;
}

std::string ZipError(zip_t* za) {
  const char* s = za ? zip_strerror(za) : nullptr;
  return s ? s : "unknown error";
}

struct ZipCloser {
  void operator()(zip_t* za) const {
    if (za) zip_discard(za);
  }
};

struct TProgressState {
  const TZipOptions* Options;
  std::uint64_t Total;
  bool Cancelled = false;
};

void OnProgress(zip_t*, double fraction, void* ud) {
  auto* st = static_cast<TProgressState*>(ud);
  if (st->Cancelled || !st->Options->Progress) return;
  if (!st->Options->Progress(std::uint64_t(fraction * double(st->Total)), st->Total)) st->Cancelled = true;
}

int OnCancel(zip_t*, void* ud) { return static_cast<TProgressState*>(ud)->Cancelled ? 1 : 0; }

// ---- deflating files at once ----

constexpr int kFastDeflateMaxLevel = 5;  // levels up to this one deflate with ISA-L

// A file deflated ahead of the archive writer: raw deflate data in a temporary file, with what the
// archive's directory needs to know of it. libzip copies such data as it is (no second deflate).
struct TDeflated {
  fs::path Source, Temp;
  std::uint64_t Size = 0, CompSize = 0;
  std::uint32_t Crc = 0;
  std::time_t Mtime = 0;
  std::string Error;  // empty when the file was deflated
  bool Done = false;
  int Fd = -1;
  zip_error_t Err;
};

// Deflates one file into its temporary file; Progress counts the bytes read.
void DeflateFile(TDeflated& d, int level, std::atomic<std::uint64_t>& progress, const std::atomic<bool>& cancel) {
  const int in = ::open(d.Source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    d.Error = std::strerror(errno);
    return;
  }
  struct stat st {};
  if (::fstat(in, &st) == 0) d.Mtime = st.st_mtime;
  const int out = ::open(d.Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    d.Error = std::strerror(errno);
    ::close(in);
    return;
  }
  // Levels up to 5 use ISA-L's deflate (several times faster than zlib at a ratio within about
  // 2 % of zlib's level 4 on model files); higher levels use zlib for its smaller output.
  const bool fast = level <= kFastDeflateMaxLevel;
  z_stream zs{};
  isal_zstream is{};
  std::vector<std::uint8_t> levelBuf;
  if (fast) {
    isal_deflate_init(&is);
    is.level = level <= 2 ? 1 : 2;
    levelBuf.resize(is.level == 1 ? ISAL_DEF_LVL1_DEFAULT : ISAL_DEF_LVL2_DEFAULT);
    is.level_buf = levelBuf.data();
    is.level_buf_size = std::uint32_t(levelBuf.size());
    is.flush = NO_FLUSH;
  } else if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    d.Error = "cannot start deflating";
    ::close(in);
    ::close(out);
    return;
  }
  constexpr std::size_t kChunk = 256 * 1024;
  std::vector<unsigned char> ib(kChunk), ob(kChunk);
  uLong crc = crc32(0L, Z_NULL, 0);
  bool ok = true;
  auto emit = [&](std::size_t have) {
    std::size_t put = 0;
    while (put < have) {
      const ssize_t w = ::write(out, ob.data() + put, have - put);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        d.Error = std::strerror(errno);
        ok = false;
        return;
      }
      put += std::size_t(w);
    }
    d.CompSize += have;
  };
  for (bool last = false; ok && !last;) {
    if (cancel) {
      d.Error = "cancelled";
      ok = false;
      break;
    }
    ssize_t n;
    do n = ::read(in, ib.data(), ib.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      d.Error = std::strerror(errno);
      ok = false;
      break;
    }
    last = n == 0;
    crc = crc32(crc, ib.data(), uInt(n));
    d.Size += std::uint64_t(n);
    progress += std::uint64_t(n);
    if (fast) {
      is.next_in = ib.data();
      is.avail_in = std::uint32_t(n);
      is.end_of_stream = last ? 1 : 0;
      do {
        is.next_out = ob.data();
        is.avail_out = std::uint32_t(ob.size());
        if (isal_deflate(&is) != COMP_OK) {
          d.Error = "deflate failed";
          ok = false;
          break;
        }
        emit(ob.size() - is.avail_out);
      } while (ok && (is.avail_in > 0 || is.avail_out == 0 || (last && is.internal_state.state != ZSTATE_END)));
      continue;
    }
    zs.next_in = ib.data();
    zs.avail_in = uInt(n);
    do {
      zs.next_out = ob.data();
      zs.avail_out = uInt(ob.size());
      deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      emit(ob.size() - zs.avail_out);
    } while (ok && zs.avail_out == 0);
  }
  if (!fast) deflateEnd(&zs);
  ::close(in);
  if (::close(out) != 0 && ok) {
    d.Error = std::strerror(errno);
    ok = false;
  }
  d.Crc = std::uint32_t(crc);
  d.Done = ok;
}

zip_int64_t DeflatedSource(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* d = static_cast<TDeflated*>(ud);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      d->Fd = ::open(d->Temp.c_str(), O_RDONLY | O_CLOEXEC);
      if (d->Fd < 0) {
        zip_error_set(&d->Err, ZIP_ER_OPEN, errno);
        return -1;
      }
      return 0;
    case ZIP_SOURCE_READ: {
      ssize_t n;
      do n = ::read(d->Fd, data, len);
      while (n < 0 && errno == EINTR);
      if (n < 0) {
        zip_error_set(&d->Err, ZIP_ER_READ, errno);
        return -1;
      }
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      if (d->Fd >= 0) ::close(d->Fd);
      d->Fd = -1;
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                  ZIP_STAT_ENCRYPTION_METHOD;
      st->size = d->Size;
      st->comp_size = d->CompSize;
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->crc = d->Crc;
      st->mtime = d->Mtime;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&d->Err, data, len);
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&d->Err, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Removes the temporary files however the archive ends.
struct TDeflatedFiles {
  std::vector<std::unique_ptr<TDeflated>> Items;
  ~TDeflatedFiles() {
    for (const auto& d : Items) {
      if (d->Fd >= 0) ::close(d->Fd);
      ::unlink(d->Temp.c_str());
      zip_error_fini(&d->Err);
    }
  }
};

constexpr std::uint64_t kParallelMinSize = 256 * 1024;  // smaller files are not worth a thread

}  // namespace

TZipResult ZipFiles(const fs::path& archive, const std::vector<TZipEntry>& entries, const TZipOptions& options) {
  TZipResult result;
  const fs::path self = Normal(archive);

  // The archive is written under a hidden name beside it and put in place, flushed, once it is
  // complete, so a failed or cancelled run (or a power cut) leaves any earlier archive as it was.
  static std::atomic<unsigned> parts{0};
  const fs::path part = archive.parent_path() / ("." + archive.filename().native() + ".part-" +
                                                 std::to_string(::getpid()) + "-" + std::to_string(parts++));
  struct TPartGuard {
    const fs::path& Path;
    ~TPartGuard() {
      std::error_code ec;
      fs::remove(Path, ec);
    }
  } partGuard{part};
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> za(zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string msg = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw EFileError("Cannot create the archive \"" + archive.generic_string() + "\": " + msg);
  }

  std::set<std::string> names;
  std::map<std::string, std::string> folded;  // case-folded name -> the first entry's name
  std::uint64_t total = 0;
  struct TAdd {
    const TZipEntry* Entry;
    std::uint64_t Size;
    bool Store;
    TDeflated* Deflated = nullptr;
  };
  std::vector<TAdd> adds;
  for (const auto& e : entries) {
    if (!SafeEntryName(e.Name)) {
      result.Failed.push_back({e.Name, "the name would lead outside the archive's folder"});
      continue;
    }
    if (!names.insert(e.Name).second) {
      result.Failed.push_back({e.Name, "another entry has that name already"});
      continue;
    }
    // Unpacked on Windows, two names that differ only in letter case are one file.
    const auto [first, isNew] = folded.emplace(CaseFolded(e.Name), e.Name);
    if (!isNew) {
      result.Failed.push_back({e.Name, "its name differs only in letter case from \"" + first->second +
                                           "\", which Windows takes for the same file"});
      continue;
    }
    if (Normal(e.Source) == self) continue;  // never the archive itself
    std::error_code ec;
    const auto size = fs::file_size(e.Source, ec);
    if (ec) {
      result.Failed.push_back({e.Name, ec.message()});
      continue;
    }
    {
      std::ifstream in(e.Source, std::ios::binary);
      if (!in) {
        std::error_code rec(errno, std::generic_category());
        result.Failed.push_back({e.Name, rec.message()});
        continue;
      }
    }
    adds.push_back({&e, size, Stored(e.Name, options.StoreExtensions)});
    total += size;
  }

  // The larger files to deflate are deflated at once by several threads.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned threads = options.Threads > 0 ? unsigned(options.Threads) : cores;
  const int level = std::clamp(options.CompressionLevel, 1, 9);
  TDeflatedFiles deflated;
  std::atomic<std::uint64_t> deflatedBytes{0};
  const bool fastLevel = level <= kFastDeflateMaxLevel;
  if (threads > 1 || fastLevel) {
    std::vector<TDeflated*> work;
    for (auto& a : adds) {
      // At the fast levels every deflated file goes through the fast deflate; otherwise only the
      // larger ones, and only when there are threads to share them.
      if (a.Store || (!fastLevel && a.Size < kParallelMinSize)) continue;
      auto d = std::make_unique<TDeflated>();
      d->Source = a.Entry->Source;
      d->Temp = archive.parent_path() /
                ("." + archive.filename().string() + ".~" + std::to_string(::getpid()) + "-" +
                 std::to_string(deflated.Items.size()) + ".deflate");
      zip_error_init(&d->Err);
      a.Deflated = d.get();
      work.push_back(d.get());
      deflated.Items.push_back(std::move(d));
    }
    if (work.size() > 1 || (fastLevel && !work.empty())) {
      std::atomic<std::size_t> next{0};
      std::atomic<bool> cancel{false};
      std::atomic<unsigned> running{0};
      auto run = [&] {
        for (std::size_t i = next++; i < work.size(); i = next++) DeflateFile(*work[i], level, deflatedBytes, cancel);
        --running;
      };
      const unsigned n = std::min<unsigned>(threads, unsigned(work.size()));
      std::vector<std::thread> pool;
      running = n;
      for (unsigned t = 0; t < n; ++t) pool.emplace_back(run);
      // The calling thread reports progress (and passes on a cancel) while the workers deflate.
      while (options.Progress && running > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!cancel && !options.Progress(deflatedBytes.load(), total)) cancel = true;
      }
      for (auto& t : pool) t.join();
      if (cancel) throw EZipCancelled("The archive was cancelled.");
    } else {
      for (auto& a : adds) a.Deflated = nullptr;  // one file: the archive writer deflates it itself
    }
  }

  for (const auto& a : adds) {
    const TZipEntry& e = *a.Entry;
    zip_source_t* src = nullptr;
    if (a.Deflated) {
      if (!a.Deflated->Done) {
        total -= a.Size;
        result.Failed.push_back({e.Name, a.Deflated->Error});
        continue;
      }
      src = zip_source_function(za.get(), DeflatedSource, a.Deflated);
    } else {
      src = zip_source_file(za.get(), e.Source.c_str(), 0, -1);
    }
    if (!src) {
      result.Failed.push_back({e.Name, ZipError(za.get())});
      continue;
    }
    // No ZIP_FL_OVERWRITE: an entry never replaces another.
    const zip_int64_t idx = zip_file_add(za.get(), e.Name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      zip_source_free(src);
      result.Failed.push_back({e.Name, ZipError(za.get())});
      continue;
    }
    // Data deflated ahead keeps the default method, so that the writer copies it as it is.
    if (!a.Deflated &&
        zip_set_file_compression(za.get(), zip_uint64_t(idx), a.Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 a.Store ? 0 : zip_uint32_t(level)) < 0)
      throw EFileError("Cannot set the compression of " + e.Name + ": " + ZipError(za.get()));
    if (!options.Password.empty() &&
        zip_file_set_encryption(za.get(), zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, options.Password.c_str()) < 0)
      throw EFileError("Cannot encrypt " + e.Name + ": " + ZipError(za.get()));
    ++result.Added;
  }

  if (result.Added == 0) {
    if (options.Progress && !options.Progress(0, 0)) throw EZipCancelled("The archive was cancelled.");
    // libzip writes no file for an empty archive; write the empty archive's end record ourselves.
    za.reset();
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      static const char kEmpty[22] = {'P', 'K', 5, 6};
      out.write(kEmpty, sizeof kEmpty);
      out.close();
      if (!out) throw EFileError("Cannot write the archive \"" + archive.generic_string() + "\"");
    }
    if (const int e = PutFileInPlace(part, archive); e != 0)
      throw EFileError("Cannot write the archive \"" + archive.generic_string() + "\": " + std::strerror(e));
    return result;
  }
  TProgressState progress{&options, total};
  if (options.Progress) {
    zip_register_progress_callback_with_state(za.get(), 0.01, OnProgress, nullptr, &progress);
    zip_register_cancel_callback_with_state(za.get(), OnCancel, nullptr, &progress);
  }
  zip_t* raw = za.release();
  if (zip_close(raw) < 0) {
    std::string msg = ZipError(raw);
    zip_discard(raw);
    if (progress.Cancelled) throw EZipCancelled("The archive was cancelled.");
    throw EFileError("Cannot write the archive \"" + archive.generic_string() + "\": " + msg);
  }
  // Cancelled during the last step: the archive is complete but was not wanted (the guard removes it).
  if (progress.Cancelled) throw EZipCancelled("The archive was cancelled.");
  if (const int e = PutFileInPlace(part, archive); e != 0)
    throw EFileError("Cannot write the archive \"" + archive.generic_string() + "\": " + std::strerror(e));
  return result;
}

TZipResult ZipFolder(const fs::path& archive, const fs::path& root, const TZipOptions& options) {
  const TFolderWalk walk = WalkFolder(FromOsPath(root));
  std::vector<fs::path> excluded;
  for (const auto& e : options.Exclude) excluded.push_back(Normal(e));
  std::vector<TZipEntry> entries;
  for (const auto& f : walk.Files) {
    if (!excluded.empty() && std::find(excluded.begin(), excluded.end(), Normal(f.Source)) != excluded.end()) continue;
    entries.push_back({f.Utf8Name, f.Source});
  }
  TZipResult r = ZipFiles(archive, entries, options);
  for (const auto& s : walk.Skipped) r.Failed.push_back({s.Utf8Name, s.Reason});
  return r;
}

std::vector<std::string> ListZipEntries(const fs::path& archive) {
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> za(zip_open(archive.c_str(), ZIP_RDONLY, &err));
  if (!za) throw EFileError("Cannot open the archive \"" + archive.generic_string() + "\"");
  std::vector<std::string> names;
  zip_int64_t n = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* s = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
    names.push_back(s ? s : "");
  }
  return names;
}

}  // namespace zq

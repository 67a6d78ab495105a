#include "platform/ZQZip.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "platform/ZQFiles.h"
#include "platform/ZQText.h"
#include "platform/ZQZipCipher.h"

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
  std::uint64_t Floor = 0;  // the bytes already read by the workers that made files ready ahead
  bool Cancelled = false;
};

void OnProgress(zip_t*, double fraction, void* ud) {
  auto* st = static_cast<TProgressState*>(ud);
  if (st->Cancelled || !st->Options->Progress) return;
  const std::uint64_t done = std::max(st->Floor, std::uint64_t(fraction * double(st->Total)));
  if (!st->Options->Progress(std::min(done, st->Total), st->Total)) st->Cancelled = true;
}

int OnCancel(zip_t*, void* ud) { return static_cast<TProgressState*>(ud)->Cancelled ? 1 : 0; }

// ---- deflating and encrypting files at once ----

constexpr int kFastDeflateMaxLevel = 5;  // levels up to this one deflate with ISA-L

// Blocks of a streamed file, read and encrypted by a thread of its own while the archive writer
// copies the block before: two blocks go round between the two threads.
struct TStreamAhead {
  struct TBlock {
    std::vector<std::uint8_t> Data;
    std::size_t Len = 0;
    bool Last = false;  // the file ends with this block
    int Error = ZIP_ER_OK, SysError = 0;
  };
  std::array<TBlock, 2> Blocks;
  std::mutex M;
  std::condition_variable Cv;
  std::deque<int> Ready, Free{0, 1};
  bool Stop = false;
  int Current = -1;  // the block the writer copies from
  std::size_t At = 0;
  std::thread Worker;

  ~TStreamAhead() { Finish(); }
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(M);
      Stop = true;
    }
    Cv.notify_all();
    if (Worker.joinable()) Worker.join();
  }
};

// A file made ready ahead of the archive writer, in a temporary file: its data deflated (or, for a
// file stored as it is, copied) and, with a password, encrypted, with what the archive's directory
// needs to know of it. libzip copies such data as it is: no second deflate, no second encryption.
struct TPrepared {
  fs::path Source, Temp;
  bool Store = false;      // copied as it is (only ever prepared to be encrypted)
  bool Encrypted = false;  // starts with the cipher's header
  std::uint64_t Expected = 0;  // the file's size when it was listed
  // Encrypted by the archive writer as it copies the file (only its CRC is taken ahead): for a
  // stored file that no other work could share a thread with, a temporary copy would only cost time.
  bool Streamed = false;
  const std::string* Password = nullptr;
  std::optional<TZipCipher> Cipher;  // while the writer reads a streamed file
  std::array<std::uint8_t, kZipCipherHeaderSize> Head{};
  std::size_t HeadSent = 0;
  std::uint64_t Read = 0;
  std::uint32_t ReadCrc = 0;
  // A streamed file is read and encrypted a block ahead of the writer, by a thread of its own.
  std::unique_ptr<TStreamAhead> Ahead;
  bool Changed = false;  // the writer found other bytes than those the header was made for
  std::uint64_t Size = 0, CompSize = 0;
  std::uint32_t Crc = 0;
  std::time_t Mtime = 0;
  mode_t Mode = 0;
  std::string Error;  // empty when the file was made ready
  bool Done = false;
  bool Delivered = false;  // the writer has read the data to its end
  int Fd = -1;
  zip_error_t Err;
};

constexpr std::size_t kChunk = 256 * 1024;

bool ReadSome(int fd, unsigned char* buf, std::size_t size, ssize_t& n) {
  do n = ::read(fd, buf, size);
  while (n < 0 && errno == EINTR);
  return n >= 0;
}

// Writes all of data; 0, or the errno of the write that failed.
int WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  for (std::size_t put = 0; put < size;) {
    const ssize_t w = ::write(fd, p + put, size - put);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    put += std::size_t(w);
  }
  return 0;
}

// Deflates (or copies) one file into its temporary file, encrypting with the password when there is
// one; Progress counts the bytes read. The encryption header's check byte is the high byte of the
// file's CRC-32, so with a password the file is read twice: once for its CRC, once for its data. A
// file whose bytes are not the same the second time is refused, never stored with a CRC of other
// data.
void PrepareFile(TPrepared& d, int level, const std::string& password, std::atomic<std::uint64_t>& progress,
                 const std::atomic<bool>& cancel) {
  const int in = ::open(d.Source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    d.Error = std::strerror(errno);
    return;
  }
  struct TCloser {
    int Fd;
    ~TCloser() {
      if (Fd >= 0) ::close(Fd);
    }
  } inCloser{in};
  struct stat st {};
  if (::fstat(in, &st) == 0) {
    d.Mtime = st.st_mtime;
    d.Mode = st.st_mode;
  }
  std::vector<unsigned char> ib(kChunk), ob(kChunk);
  std::uint32_t wantCrc = 0;
  std::uint64_t wantSize = 0;
  d.Encrypted = !password.empty();
  if (d.Encrypted) {
    for (;;) {
      if (cancel) {
        d.Error = "cancelled";
        return;
      }
      ssize_t n;
      if (!ReadSome(in, ib.data(), ib.size(), n)) {
        d.Error = std::strerror(errno);
        return;
      }
      if (n == 0) break;
      wantCrc = crc32_gzip_refl(wantCrc, ib.data(), std::uint64_t(n));
      wantSize += std::uint64_t(n);
    }
    if (d.Streamed) {
      d.Size = wantSize;
      d.Crc = wantCrc;
      d.CompSize = wantSize + kZipCipherHeaderSize;
      d.Done = true;
      return;
    }
    if (::lseek(in, 0, SEEK_SET) != 0) {
      d.Error = std::strerror(errno);
      return;
    }
  }
  const int out = ::open(d.Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    d.Error = std::strerror(errno);
    return;
  }
  // Levels up to 5 use ISA-L's deflate (several times faster than zlib at a ratio within about
  // 2 % of zlib's level 4 on model files); higher levels use zlib for its smaller output.
  const bool fast = level <= kFastDeflateMaxLevel;
  z_stream zs{};
  isal_zstream is{};
  std::vector<std::uint8_t> levelBuf;
  if (d.Store) {
  } else if (fast) {
    isal_deflate_init(&is);
    is.level = level <= 2 ? 1 : 2;
    levelBuf.resize(is.level == 1 ? ISAL_DEF_LVL1_DEFAULT : ISAL_DEF_LVL2_DEFAULT);
    is.level_buf = levelBuf.data();
    is.level_buf_size = std::uint32_t(levelBuf.size());
    is.flush = NO_FLUSH;
  } else if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    d.Error = "cannot start deflating";
    ::close(out);
    return;
  }
  std::optional<TZipCipher> cipher;
  std::uint32_t crc = 0;
  bool ok = true;
  auto emit = [&](unsigned char* data, std::size_t have) {
    if (cipher) cipher->Encrypt(data, have);
    if (const int e = WriteAll(out, data, have); e != 0) {
      d.Error = std::strerror(e);
      ok = false;
      return;
    }
    d.CompSize += have;
  };
  if (d.Encrypted) {
    cipher.emplace(password);
    try {
      auto header = cipher->Header(std::uint8_t(wantCrc >> 24));
      if (const int e = WriteAll(out, header.data(), header.size()); e != 0) {
        d.Error = std::strerror(e);
        ok = false;
      }
      d.CompSize += header.size();
    } catch (const std::exception& e) {
      d.Error = e.what();  // no random bytes
      ok = false;
    }
  }
  for (bool last = false; ok && !last;) {
    if (cancel) {
      d.Error = "cancelled";
      ok = false;
      break;
    }
    ssize_t n;
    if (!ReadSome(in, ib.data(), ib.size(), n)) {
      d.Error = std::strerror(errno);
      ok = false;
      break;
    }
    last = n == 0;
    crc = crc32_gzip_refl(crc, ib.data(), std::uint64_t(n));
    d.Size += std::uint64_t(n);
    progress += std::uint64_t(n);
    if (d.Store) {
      emit(ib.data(), std::size_t(n));
      continue;
    }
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
        emit(ob.data(), ob.size() - is.avail_out);
      } while (ok && (is.avail_in > 0 || is.avail_out == 0 || (last && is.internal_state.state != ZSTATE_END)));
      continue;
    }
    zs.next_in = ib.data();
    zs.avail_in = uInt(n);
    do {
      zs.next_out = ob.data();
      zs.avail_out = uInt(ob.size());
      deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      emit(ob.data(), ob.size() - zs.avail_out);
    } while (ok && zs.avail_out == 0);
  }
  if (!d.Store && !fast) deflateEnd(&zs);
  if (::close(out) != 0 && ok) {
    d.Error = std::strerror(errno);
    ok = false;
  }
  if (ok && d.Encrypted && (crc != wantCrc || d.Size != wantSize)) {
    d.Error = "the file changed while it was being read";
    ok = false;
  }
  d.Crc = crc;
  d.Done = ok;
}

constexpr std::size_t kStreamBlock = 8u << 20;

// The reading thread of a streamed file: each block read to its size (or the file's end) and
// encrypted. The file must hold the bytes whose CRC its header was made with: anything else fails
// the archive rather than leaving an entry that no reader would open. The thread ends after the
// last block, after a block in error, or when told to stop.
void StreamAhead(TPrepared& d) {
  TStreamAhead& a = *d.Ahead;
  for (;;) {
    int b;
    {
      std::unique_lock<std::mutex> lock(a.M);
      a.Cv.wait(lock, [&] { return a.Stop || !a.Free.empty(); });
      if (a.Stop) return;
      b = a.Free.front();
      a.Free.pop_front();
    }
    TStreamAhead::TBlock& k = a.Blocks[std::size_t(b)];
    k.Len = 0;
    while (k.Len < k.Data.size() && !k.Last && k.Error == ZIP_ER_OK) {
      ssize_t n;
      if (!ReadSome(d.Fd, k.Data.data() + k.Len, k.Data.size() - k.Len, n)) {
        k.Error = ZIP_ER_READ;
        k.SysError = errno;
      } else if (n == 0) {
        k.Last = true;
      } else {
        k.Len += std::size_t(n);
      }
    }
    if (k.Error == ZIP_ER_OK) {
      d.ReadCrc = crc32_gzip_refl(d.ReadCrc, k.Data.data(), std::uint64_t(k.Len));
      d.Read += k.Len;
      if (d.Read > d.Size || (k.Last && (d.Read != d.Size || d.ReadCrc != d.Crc))) {
        k.Error = ZIP_ER_CRC;
        d.Changed = true;
      } else {
        d.Cipher->Encrypt(k.Data.data(), k.Len);
      }
    }
    const bool end = k.Last || k.Error != ZIP_ER_OK;
    {
      std::lock_guard<std::mutex> lock(a.M);
      a.Ready.push_back(b);
    }
    a.Cv.notify_all();
    if (end) return;
  }
}

// The writer's read of a streamed file: what is left of the current block, waiting for the next
// one when it is used up.
zip_int64_t ReadStreamed(TPrepared& d, unsigned char* out, zip_uint64_t len) {
  TStreamAhead& a = *d.Ahead;
  if (a.Current < 0) {
    std::unique_lock<std::mutex> lock(a.M);
    a.Cv.wait(lock, [&] { return !a.Ready.empty(); });
    a.Current = a.Ready.front();
    a.Ready.pop_front();
    a.At = 0;
  }
  TStreamAhead::TBlock& k = a.Blocks[std::size_t(a.Current)];
  if (k.Error != ZIP_ER_OK) {
    zip_error_set(&d.Err, k.Error, k.SysError);
    return -1;
  }
  const std::size_t n = std::min<std::size_t>(len, k.Len - a.At);
  std::memcpy(out, k.Data.data() + a.At, n);
  a.At += n;
  if (a.At == k.Len && !k.Last) {
    {
      std::lock_guard<std::mutex> lock(a.M);
      a.Free.push_back(a.Current);
    }
    a.Cv.notify_all();
    a.Current = -1;
  }
  return zip_int64_t(n);
}

zip_int64_t PreparedSource(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* d = static_cast<TPrepared*>(ud);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      d->Fd = ::open((d->Streamed ? d->Source : d->Temp).c_str(), O_RDONLY | O_CLOEXEC);
      if (d->Fd < 0) {
        zip_error_set(&d->Err, ZIP_ER_OPEN, errno);
        return -1;
      }
      d->Delivered = false;
      if (d->Streamed) {
        try {
          d->Cipher.emplace(*d->Password);
          d->Head = d->Cipher->Header(std::uint8_t(d->Crc >> 24));
        } catch (const std::exception&) {
          zip_error_set(&d->Err, ZIP_ER_INTERNAL, 0);  // no random bytes
          return -1;
        }
        d->HeadSent = 0;
        d->Read = 0;
        d->ReadCrc = 0;
        d->Ahead.reset();
        try {
          d->Ahead = std::make_unique<TStreamAhead>();
          for (auto& k : d->Ahead->Blocks) k.Data.resize(kStreamBlock);
          d->Ahead->Worker = std::thread(StreamAhead, std::ref(*d));
        } catch (const std::exception&) {
          zip_error_set(&d->Err, ZIP_ER_INTERNAL, 0);
          return -1;
        }
      }
      return 0;
    case ZIP_SOURCE_READ: {
      auto* out = static_cast<unsigned char*>(data);
      std::size_t head = 0;
      if (d->Streamed && d->HeadSent < d->Head.size()) {
        head = std::min<std::size_t>(len, d->Head.size() - d->HeadSent);
        std::memcpy(out, d->Head.data() + d->HeadSent, head);
        d->HeadSent += head;
        return zip_int64_t(head);
      }
      if (d->Streamed) {
        const zip_int64_t n = ReadStreamed(*d, out, len);
        if (n == 0 && len > 0) d->Delivered = true;
        return n;
      }
      ssize_t n;
      if (!ReadSome(d->Fd, out, len, n)) {
        zip_error_set(&d->Err, ZIP_ER_READ, errno);
        return -1;
      }
      if (n == 0 && len > 0) d->Delivered = true;
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      d->Ahead.reset();  // the reading thread is stopped before its file is closed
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
      // libzip takes data it is told is stored for plain data and computes its CRC itself, which
      // for data encrypted ahead would be the CRC of the encrypted bytes. So a stored file's data is
      // named deflated (which libzip copies as it is, with the CRC given here) until the writer has
      // read it to its end; the writer then takes the method from this answer again for the entry's
      // local header, which it writes once more after the data, and for the central directory.
      st->comp_method = d->Store && d->Delivered ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
      st->encryption_method = d->Encrypted ? ZIP_EM_TRAD_PKWARE : ZIP_EM_NONE;
      st->crc = d->Crc;
      st->mtime = d->Mtime;
      return sizeof(*st);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      // As libzip gives them for a file it reads itself: the Unix mode, and MS-DOS's read-only bit.
      if (len < sizeof(zip_file_attributes_t)) {
        zip_error_set(&d->Err, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* a = static_cast<zip_file_attributes_t*>(data);
      a->valid |= ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
      a->host_system = ZIP_OPSYS_UNIX;
      a->external_file_attributes = (zip_uint32_t(d->Mode) << 16) | ((d->Mode & S_IWUSR) ? 0u : 1u);
      return sizeof(*a);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&d->Err, data, len);
    case ZIP_SOURCE_FREE:
      d->Ahead.reset();
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
      zip_error_set(&d->Err, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Removes the temporary files however the archive ends.
struct TPreparedFiles {
  std::vector<std::unique_ptr<TPrepared>> Items;
  ~TPreparedFiles() {
    for (const auto& d : Items) {
      d->Ahead.reset();
      if (d->Fd >= 0) ::close(d->Fd);
      if (!d->Temp.empty()) ::unlink(d->Temp.c_str());
      zip_error_fini(&d->Err);
    }
  }
};

// The finished archive in the place of the file it replaces: flushed, and its folder after it, when
// it must outlast a power cut.
int PutInPlace(const fs::path& part, const fs::path& archive, bool durable) {
  if (durable) return PutFileInPlace(part, archive);
  return ::rename(part.c_str(), archive.c_str()) == 0 ? 0 : errno;
}

constexpr std::uint64_t kParallelMinSize = 256 * 1024;  // smaller files are not worth a thread

}  // namespace

TZipResult ZipFiles(const fs::path& archive, const std::vector<TZipEntry>& entries, const TZipOptions& options) {
  TZipResult result;
  const fs::path self = Normal(archive);

  // The archive is written under a hidden name beside it and put in place, flushed, once it is
  // complete, so a failed or cancelled run (or a power cut) leaves any earlier archive as it was.
  static std::atomic<unsigned> parts{0};
  const unsigned seq = parts++;
  const fs::path part = archive.parent_path() / ("." + archive.filename().native() + ".part-" +
                                                 std::to_string(::getpid()) + "-" + std::to_string(seq));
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
    TPrepared* Prepared = nullptr;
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

  // Files are deflated (and, with a password, encrypted) at once by several threads.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned threads = options.Threads > 0 ? unsigned(options.Threads) : cores;
  const int level = std::clamp(options.CompressionLevel, 1, 9);
  const bool encrypt = !options.Password.empty();
  TPreparedFiles prepared;
  std::atomic<std::uint64_t> preparedBytes{0};
  const bool fastLevel = level <= kFastDeflateMaxLevel;
  if (threads > 1 || fastLevel || encrypt) {
    std::vector<TPrepared*> work;
    for (auto& a : adds) {
      // With a password every file is made ready ahead, so that its encryption runs on a worker
      // beside the others' deflate. Otherwise, at the fast levels every deflated file goes through
      // the fast deflate; at the others only the larger ones, and only when there are threads to
      // share them.
      if (!encrypt && (a.Store || (!fastLevel && a.Size < kParallelMinSize))) continue;
      auto d = std::make_unique<TPrepared>();
      d->Source = a.Entry->Source;
      d->Store = a.Store;
      d->Expected = a.Size;
      d->Password = &options.Password;
      d->Streamed = encrypt && a.Store && a.Size > total / 2;
      if (!d->Streamed)
        d->Temp = archive.parent_path() / ("." + archive.filename().string() + ".~" + std::to_string(::getpid()) +
                                           "-" + std::to_string(seq) + "-" + std::to_string(prepared.Items.size()) +
                                           ".deflate");
      zip_error_init(&d->Err);
      a.Prepared = d.get();
      work.push_back(d.get());
      prepared.Items.push_back(std::move(d));
    }
    if (encrypt || work.size() > 1 || (fastLevel && !work.empty())) {
      std::atomic<std::size_t> next{0};
      std::atomic<bool> cancel{false};
      std::atomic<unsigned> running{0};
      // The largest files first, so that one large file does not start last.
      std::stable_sort(work.begin(), work.end(),
                       [](const TPrepared* x, const TPrepared* y) { return x->Expected > y->Expected; });
      auto run = [&] {
        for (std::size_t i = next++; i < work.size(); i = next++)
          PrepareFile(*work[i], level, options.Password, preparedBytes, cancel);
        --running;
      };
      const unsigned n = std::min<unsigned>(threads, unsigned(work.size()));
      std::vector<std::thread> pool;
      running = n;
      for (unsigned t = 0; t < n; ++t) pool.emplace_back(run);
      // The calling thread reports progress (and passes on a cancel) while the workers deflate.
      while (options.Progress && running > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!cancel && !options.Progress(preparedBytes.load(), total)) cancel = true;
      }
      for (auto& t : pool) t.join();
      if (cancel) throw EZipCancelled("The archive was cancelled.");
    } else {
      for (auto& a : adds) a.Prepared = nullptr;  // one file: the archive writer deflates it itself
    }
  }

  for (const auto& a : adds) {
    const TZipEntry& e = *a.Entry;
    zip_source_t* src = nullptr;
    if (a.Prepared) {
      if (!a.Prepared->Done) {
        total -= a.Size;
        result.Failed.push_back({e.Name, a.Prepared->Error});
        continue;
      }
      src = zip_source_function(za.get(), PreparedSource, a.Prepared);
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
    // Data made ready ahead keeps the default method, so that the writer copies it as it is.
    if (!a.Prepared &&
        zip_set_file_compression(za.get(), zip_uint64_t(idx), a.Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 a.Store ? 0 : zip_uint32_t(level)) < 0)
      throw EFileError("Cannot set the compression of " + e.Name + ": " + ZipError(za.get()));
    // Data encrypted ahead is marked encrypted with no password, so that the writer copies it as it
    // is; anything else would be encrypted by the writer.
    if (encrypt) {
      const bool ahead = a.Prepared && a.Prepared->Encrypted;
      if (zip_file_set_encryption(za.get(), zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE,
                                  ahead ? nullptr : options.Password.c_str()) < 0)
        throw EFileError("Cannot encrypt " + e.Name + ": " + ZipError(za.get()));
    }
    ++result.Added;
  }

  if (result.Added == 0) {
    if (options.Progress && !options.Progress(0, 0)) throw EZipCancelled("The archive was cancelled.");
    // libzip writes no file for an empty archive; write the empty archive's end record ourselves.
    za.reset();
    {
      static const char kEmpty[22] = {'P', 'K', 5, 6};
      const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      int e = fd < 0 ? errno : WriteAll(fd, kEmpty, sizeof kEmpty);
      if (fd >= 0 && ::close(fd) != 0 && e == 0) e = errno;
      if (e != 0) throw EFileError("Cannot write the archive \"" + archive.generic_string() + "\": " + std::strerror(e));
    }
    if (const int e = PutInPlace(part, archive, options.Durable); e != 0)
      throw EFileError("Cannot write the archive \"" + archive.generic_string() + "\": " + std::strerror(e));
    return result;
  }
  TProgressState progress{&options, total, preparedBytes.load()};
  if (options.Progress) {
    zip_register_progress_callback_with_state(za.get(), 0.01, OnProgress, nullptr, &progress);
    zip_register_cancel_callback_with_state(za.get(), OnCancel, nullptr, &progress);
  }
  zip_t* raw = za.release();
  if (zip_close(raw) < 0) {
    std::string msg = ZipError(raw);
    zip_discard(raw);
    if (progress.Cancelled) throw EZipCancelled("The archive was cancelled.");
    for (const auto& a : adds)
      if (a.Prepared && a.Prepared->Changed)
        msg = "the file \"" + a.Entry->Name + "\" changed while it was being read";
    throw EFileError("Cannot write the archive \"" + archive.generic_string() + "\": " + msg);
  }
  // Cancelled during the last step: the archive is complete but was not wanted (the guard removes it).
  if (progress.Cancelled) throw EZipCancelled("The archive was cancelled.");
  if (const int e = PutInPlace(part, archive, options.Durable); e != 0)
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

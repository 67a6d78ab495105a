/*
 * Encodes values into a buffer on the way out and decodes them from memory on the way in, with
 * both sides sharing the little-endian helpers at the top. When writing, fixed-size values pass
 * through Put and text through PutText, and both reach the file through WriteToFile, which keeps
 * the file offset. When reading, the typed reads go through Take, which checks the bounds, calls
 * Slide if the bytes are not in memory, and then moves the cursor. A reader that holds everything
 * is treated as one whose window spans the whole content, so the decoding code is the same in both
 * modes. A change of layout has to be made in a write method and in its read counterpart together.
 */
#include "foundation/ZQFnBufFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "foundation/ZQfnCryptUtils2.h"
#include "platform/ZQFiles.h"

namespace zq {

namespace {

constexpr int kBufLimit = TBufWriteFile::kBufSize - 1;  // the buffer holds at most this many bytes

[[noreturn]] void ThrowIo(const std::string& what, const std::string& fileName, int err) {
  throw EInOutError(what + " \"" + fileName + "\": " + std::strerror(err) + " (error " +
                        std::to_string(err) + ")",
                    err);
}

// Little-endian encoding of the fixed-size values, independent of the host's byte order.
template <typename U>
void PutLE(std::uint8_t* p, U v) {
  // The lowest byte goes first: the 16-bit value 0x0102 is stored as 02 01.
  for (std::size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <typename U>
U GetLE(const char* p) {
  U v = 0;
  // The byte goes through uint8_t first, because a signed char of 0xFF would otherwise widen to
  // all ones and spoil the higher bytes. It is widened to U before the shift, so that a shift of
  // up to 56 bits works for an 8-byte value.
  for (std::size_t i = 0; i < sizeof(U); ++i)
    v |= static_cast<U>(static_cast<U>(static_cast<std::uint8_t>(p[i])) << (8 * i));
  return v;
}

// Copying the bytes is the defined way to see a double as an integer; a pointer cast would break
// the aliasing rules.
std::uint64_t DoubleBits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

double BitsDouble(std::uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// Day number truncated toward zero, kept inside the 4-byte range (a value outside it is no date).
std::int32_t TruncDay(TDateTime v) {
  double t = std::trunc(v);
  // Written as a negated "inside the range" so that NaN, for which both comparisons are false, is
  // refused too. The test is on the truncated value: -1.5 gives -1, and 2147483647.9 still passes
  // as 2147483647.
  if (!(t >= double(std::numeric_limits<std::int32_t>::min()) &&
        t <= double(std::numeric_limits<std::int32_t>::max())))
    throw ERangeError("Date out of range: " + std::to_string(v));
  return static_cast<std::int32_t>(t);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBufWriteFile

TBufWriteFile::TBufWriteFile(const std::string& FileName)
    : fFileName(FileName), fBuf(std::make_unique<std::uint8_t[]>(kBufSize)) {
  int err = 0;
  fFd = FileOpen(FileName, TFileOpenMode::Create, err);
  if (fFd < 0) ThrowIo("Cannot create file", fFileName, err);
}

TBufWriteFile::~TBufWriteFile() {
  try {
    Close();
  } catch (const Exception&) {
    // A destructor cannot report; callers that need to know call Close() themselves.
  }
  // Still open here only if the flush inside Close() threw, since Close() clears fFd before it
  // closes the descriptor. The descriptor is therefore neither leaked nor closed twice.
  int err = 0;
  if (fFd >= 0) FileClose(fFd, err);
}

// The flush comes first because it needs the file open. If it throws, the file stays open with an
// empty buffer, so a second Close() merely closes it; WriteWholeBufFile relies on this when it
// cleans up. Only the first call reports the lost bytes.
void TBufWriteFile::Close() {
  if (fFd < 0) return;
  Flash();
  int fd = fFd;
  // Cleared before the close, so that a failed close is not tried again on a descriptor number
  // that may by then belong to another file.
  fFd = -1;
  int err = 0;
  if (!FileClose(fd, err)) ThrowIo("Cannot close file", fFileName, err);
}

void TBufWriteFile::CheckOpen() const {
  if (fFd < 0) throw EInOutError("File \"" + fFileName + "\" is closed", EBADF);
}

void TBufWriteFile::WriteToFile(const void* data, std::size_t size) {
  int err = 0;
  if (!FileWrite(fFd, data, size, err)) ThrowIo("Cannot write file", fFileName, err);
  // Advanced only after a successful write; Position() adds the buffered bytes to this offset.
  fFilePos += static_cast<std::int64_t>(size);
}

void TBufWriteFile::Flash() {
  CheckOpen();
  if (fBufPntr == 0) return;
  int n = fBufPntr;
  fBufPntr = 0;  // on failure the buffered bytes are dropped, not written twice
  WriteToFile(fBuf.get(), static_cast<std::size_t>(n));
}

// Never splits a value over two flushes. With 102,395 bytes buffered, an 8-byte value would make
// 102,403, above the limit of 102,399, so the buffer is flushed and the value starts the new one.
// A value that brings it to exactly 102,399 stays buffered.
void TBufWriteFile::Put(const void* data, std::size_t size) {
  CheckOpen();
  if (static_cast<std::size_t>(fBufPntr) + size > static_cast<std::size_t>(kBufLimit)) Flash();
  // A block this large has always triggered the flush above, so the buffer is empty and the direct
  // write cannot overtake earlier bytes.
  if (size > static_cast<std::size_t>(kBufLimit)) {
    // Larger than the buffer can take: straight to the file, the same bytes in the same order.
    WriteToFile(data, size);
    return;
  }
  // An empty block may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (size == 0) return;
  std::memcpy(fBuf.get() + fBufPntr, data, size);
  fBufPntr += static_cast<int>(size);
}

// Unlike Put, this splits the data to fill the buffer. With 102,390 bytes held and 20 to write, 9
// are copied, the buffer is flushed and the other 11 start the next one. A buffer filled exactly
// by the last byte is left for a later call to flush.
void TBufWriteFile::PutText(const char* data, std::size_t size) {
  CheckOpen();
  // Flushes at the same points as writing the bytes one at a time: whenever the buffer holds
  // kBufLimit bytes and another byte follows.
  while (size > 0) {
    if (fBufPntr >= kBufLimit) Flash();
    std::size_t n = std::min(size, static_cast<std::size_t>(kBufLimit - fBufPntr));
    std::memcpy(fBuf.get() + fBufPntr, data, n);
    fBufPntr += static_cast<int>(n);
    data += n;
    size -= n;
  }
}

void TBufWriteFile::WriteData(const void* Data, std::size_t Size) { Put(Data, Size); }

void TBufWriteFile::WriteByte(std::uint8_t Val) { Put(&Val, 1); }

void TBufWriteFile::WriteInt(std::int32_t Val) { WriteLongWord(static_cast<std::uint32_t>(Val)); }

void TBufWriteFile::WriteWord(std::uint16_t Val) {
  std::uint8_t b[2];
  PutLE(b, Val);
  Put(b, sizeof b);
}

void TBufWriteFile::WriteLongWord(std::uint32_t Val) {
  std::uint8_t b[4];
  PutLE(b, Val);
  Put(b, sizeof b);
}

// 254 is stored as FE, 255 as FF FF 00 00 and 300 as FF 2C 01 00. The value 255 itself needs the
// long form, because its single byte is the marker.
void TBufWriteFile::WriteNumX(std::uint32_t Val) {
  if (Val <= 254) {
    WriteByte(static_cast<std::uint8_t>(Val));
    return;
  }
  WriteByte(255);
  std::uint8_t b[3] = {static_cast<std::uint8_t>(Val), static_cast<std::uint8_t>(Val >> 8),
                       static_cast<std::uint8_t>(Val >> 16)};
  Put(b, sizeof b);
}

void TBufWriteFile::WriteDouble(double Val) {
  std::uint8_t b[8];
  PutLE(b, DoubleBits(Val));
  Put(b, sizeof b);
}

void TBufWriteFile::WriteDateTime(TDateTime Val) { WriteDouble(Val); }

// TruncDay runs before anything is buffered, so a date out of range throws without leaving a
// partial field.
void TBufWriteFile::WriteDate(TDateTime Val) { WriteInt(TruncDay(Val)); }

void TBufWriteFile::WriteBoolean(bool Val) { WriteByte(Val ? 1 : 0); }

void TBufWriteFile::WriteChar(char Val) { Put(&Val, 1); }

void TBufWriteFile::WriteStr(std::string_view Val) {
  // Checked before the cast, which would otherwise turn a huge length into a wrong or negative
  // prefix.
  if (Val.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw ERangeError("Text too long for the file \"" + fFileName + "\"");
  WriteInt(static_cast<std::int32_t>(Val.size()));
  PutText(Val.data(), Val.size());
}

void TBufWriteFile::WriteShortStr(std::string_view Val) {
  // The cut length serves both the prefix and the body; if the two differed, the reader would lose
  // its place for everything after this field.
  std::size_t n = std::min<std::size_t>(Val.size(), kMaxShortStr);
  WriteByte(static_cast<std::uint8_t>(n));
  PutText(Val.data(), n);
}

void TBufWriteFile::WriteStrX(std::string_view Val) {
  std::size_t n = std::min<std::size_t>(Val.size(), kMaxNumX);
  WriteNumX(static_cast<std::uint32_t>(n));
  PutText(Val.data(), n);
}

void TBufWriteFile::WriteStringsX(const std::vector<std::string>& Val) {
  std::size_t n = std::min<std::size_t>(Val.size(), kMaxNumX);
  WriteNumX(static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) WriteStrX(Val[i]);
}

void TBufWriteFile::WriteEncryptStr(std::string_view Val, std::string_view Password,
                                    bool CheckShortStr) {
  // Tested for a text of any length, not just the padded ones, because ReadEncryptStr cuts at the
  // first "|" whatever the length.
  if (CheckShortStr && Val.find('|') != std::string_view::npos)
    throw EBufWriteError("An encrypted short text cannot contain \"|\" (file \"" + fFileName +
                         "\")");
  std::string v(Val);
  // "abc" is encrypted as "abc|" plus the salt, while a text of 11 characters is encrypted as it
  // is. The reader stops at the first "|", so the content of the salt does not matter to it.
  if (CheckShortStr && v.size() <= static_cast<std::size_t>(kEncryptShortStrMax)) {
    v += '|';
    v += MakeRandomSalt(Val);
  }
  WriteStr(EncryptStrPsw(v, Password));
}

void TBufWriteFile::SetPosition(std::int64_t Pos) {
  // The buffered bytes belong at the old offset and must be written before the move. This also
  // leaves the buffer empty, so that Position() equals the new offset.
  Flash();
  if (Pos < 0) throw EInOutError("Cannot seek before the start of \"" + fFileName + "\"", EINVAL);
  int err = 0;
  const std::int64_t r = FileSeek(fFd, Pos, err);
  if (r < 0) ThrowIo("Cannot seek in file", fFileName, err);
  fFilePos = r;
}

// ---------------------------------------------------------------------------------------------
// TBufReadFile

TBufReadFile::TBufReadFile(const std::string& FileName, bool ReadOnly, TReadMode Mode) : fFileName(FileName) {
  int err = 0;
  const int fd = FileOpen(FileName, ReadOnly ? TFileOpenMode::Read : TFileOpenMode::ReadWrite, err);
  if (fd < 0) ThrowIo("Cannot open file", fFileName, err);
  // Closes the descriptor on every way out of the constructor, including a throw, when the
  // destructor of the reader would not run. The window mode takes the descriptor over by setting
  // the guard's copy to -1.
  struct FdGuard {
    int fd;
    ~FdGuard() {
      int e = 0;
      if (fd >= 0) FileClose(fd, e);
    }
  } guard{fd};
  bool isFile = false;
  const std::int64_t fileSize = FileSizeOf(fd, isFile, err);
  if (fileSize < 0) ThrowIo("Cannot read the size of file", fFileName, err);
  if (!isFile) ThrowIo("Cannot read file", fFileName, EISDIR);
  // Nothing is read yet: fWinLen is still 0, so the first read that needs bytes makes Slide fill
  // the window.
  if (Mode == TReadMode::Window) {
    fSize = fileSize;
    fFd = fd;
    guard.fd = -1;
    return;
  }
  const std::size_t size = static_cast<std::size_t>(fileSize);
  // Read straight into room that is not cleared first, so that the content is written once and
  // not copied again from a small buffer.
  fRead.reset(new char[size > 0 ? size : 1]);
  std::size_t got = 0;
  // One read may give fewer bytes than asked for, so it goes on until all have come or the file
  // ends early.
  while (got < size) {
    const std::int64_t n = FileRead(fd, fRead.get() + got, size - got, err);
    if (n < 0) ThrowIo("Cannot read file", fFileName, err);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The rest of the room was never set, so a short file is refused instead of exposing those
  // bytes.
  if (got < size)
    throw EInOutError("Cannot read file \"" + fFileName + "\": only " + std::to_string(got) +
                          " of " + std::to_string(size) + " bytes could be read",
                      EIO);
  fData = fRead.get();
  fSize = static_cast<std::int64_t>(size);
  // With the window as long as the content, InWindow holds for every range inside it and Slide is
  // never needed.
  fWinLen = fSize;
}

TBufReadFile::~TBufReadFile() {
  int e = 0;
  if (fFd >= 0) FileClose(fFd, e);
}

std::int64_t& TBufReadFile::WindowBytes() {
  // One setting shared by all readers; Slide looks it up on each call, so a change takes effect at
  // the next move of a window.
  static std::int64_t n = 256 * 1024;
  return n;
}

// Callers come here only when InWindow has failed, so the bytes kept are fewer than n and fit the
// room. For example, with the window at [0, 262144), a request for 8 bytes at 262,140 keeps 4,
// puts them at the front and reads on from 262,144. A request longer than the window setting
// enlarges the room, and near the end of the content the window shrinks to what is left.
void TBufReadFile::Slide(std::int64_t at, std::int64_t n) {
  // Only a reader through a window gets here, and only for bytes within the content.
  const std::int64_t want = std::max(n, std::min(std::max<std::int64_t>(WindowBytes(), 1), fSize - at));
  // What the window holds from at on is kept.
  std::int64_t kept = at >= fWinStart && at < fWinStart + fWinLen ? fWinStart + fWinLen - at : 0;
  // Room that bytes were shared from stays as it is for those who hold them.
  if (want > fRoom || fReadShared) {
    // The old room is replaced only after the kept bytes have been copied, as fData still points
    // into it. Holders of shared bytes keep it alive beyond that.
    std::shared_ptr<char[]> room(new char[static_cast<std::size_t>(want)]);
    if (kept > 0) std::memcpy(room.get(), fData + (at - fWinStart), static_cast<std::size_t>(kept));
    fRead = std::move(room);
    fRoom = want;
    fReadShared = false;
  } else if (kept > 0 && at > fWinStart) {
    // The two ranges may overlap, hence memmove. When at equals fWinStart the bytes already stand
    // in place.
    std::memmove(fRead.get(), fData + (at - fWinStart), static_cast<std::size_t>(kept));
  }
  fData = fRead.get();
  // Set before any reading, so that if a seek or read throws, the window still describes only
  // bytes that are really there.
  fWinStart = at;
  fWinLen = kept;
  int err = 0;
  const std::int64_t from = at + kept;
  // Reading straight on finds the file offset already in place and saves the seek; a jump of the
  // cursor needs it.
  if (fFilePos != from) {
    if (FileSeek(fFd, from, err) < 0) ThrowIo("Cannot seek in file", fFileName, err);
    fFilePos = from;
  }
  while (fWinLen < want) {
    const std::int64_t r = FileRead(fFd, fRead.get() + fWinLen, static_cast<std::size_t>(want - fWinLen), err);
    if (r < 0) ThrowIo("Cannot read file", fFileName, err);
    if (r == 0) break;
    fWinLen += r;
    fFilePos += r;
  }
  // Getting less than a full window is accepted as long as the n bytes asked for have arrived.
  if (fWinLen < n)
    throw EInOutError("Cannot read file \"" + fFileName + "\": it ends at offset " +
                          std::to_string(fWinStart + fWinLen) + ", but held " + std::to_string(fSize) +
                          " bytes when it was opened",
                      EIO);
}

std::shared_ptr<const char> TBufReadFile::ShareHeld(std::int64_t at, std::int64_t n) {
  // Bytes given to FromBytes live in fGiven, which no shared pointer owns, so there is nothing to
  // share.
  if (!fRead || fData != fRead.get()) return nullptr;
  if (!Holds(at, n)) throw EBufReadError("Bytes not in memory shared from \"" + fFileName + "\"", fFileName, at);
  // Makes the next Slide take new room instead of overwriting the bytes handed out.
  fReadShared = true;
  // The pointer aims at the requested byte but shares ownership of the whole room, so even a small
  // piece keeps all of it in memory.
  return std::shared_ptr<const char>(fRead, fData + (at - fWinStart));
}

std::string_view TBufReadFile::Content() const {
  // An open descriptor marks a window reader; the other kinds leave fFd at -1.
  if (fFd >= 0)
    throw EBufReadError("File \"" + fFileName + "\" is read through a window, not held whole", fFileName,
                        fBufPntr);
  return std::string_view(fData, static_cast<std::size_t>(fSize));
}

TBufReadFile::TBufReadFile(std::string bytes, std::string name, int)
    : fFileName(std::move(name)), fGiven(std::move(bytes)) {
  // Taken from fGiven after the move, not from the parameter: a short string keeps its characters
  // inside the object, so an earlier pointer would not follow them. The reader cannot be copied or
  // moved, so the pointer stays good.
  fData = fGiven.data();
  fSize = static_cast<std::int64_t>(fGiven.size());
  fWinLen = fSize;
}

std::unique_ptr<TBufReadFile> TBufReadFile::FromBytes(std::string Bytes, std::string Name) {
  // The constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<TBufReadFile>(new TBufReadFile(std::move(Bytes), std::move(Name), 0));
}

// Both at and need count from the start of the failing item, its length prefix included, so that
// "needs" and "left" can be compared.
void TBufReadFile::ThrowPastEnd(std::int64_t at, std::int64_t need, const char* what) const {
  throw EBufReadError("Read past the end of file \"" + fFileName + "\" at offset " +
                          std::to_string(at) + ": " + what + " needs " + std::to_string(need) +
                          " bytes, " + std::to_string(Size() - at) + " left",
                      fFileName, at);
}

// The sign is tested first, because a negative n would pass the check against Remaining() and move
// the cursor back. The cursor advances only once the bytes are in memory, so a failure leaves it
// in place. In window mode the pointer is good only until the next Slide, so callers copy from it
// at once.
const char* TBufReadFile::Take(std::int64_t n, const char* what) {
  if (n < 0) {
    throw EBufReadError("Negative length " + std::to_string(n) + " at offset " +
                            std::to_string(fBufPntr) + " of file \"" + fFileName + "\"",
                        fFileName, fBufPntr);
  }
  if (n > Remaining()) ThrowPastEnd(fBufPntr, n, what);
  if (!InWindow(fBufPntr, n)) Slide(fBufPntr, n);
  const char* p = fData + (fBufPntr - fWinStart);
  fBufPntr += n;
  return p;
}

// With an Int length at offset 100 and a text of 50 bytes, the cursor stands at 104 and a failure
// is reported as offset 100 needing 54 bytes.
std::string TBufReadFile::TakeText(std::int64_t n, std::int64_t lengthOffset, const char* what) {
  // Named by the offset of the length, where the damage is.
  if (n > Remaining()) ThrowPastEnd(lengthOffset, fBufPntr - lengthOffset + n, what);
  const char* p = Take(n, what);
  const void* zero = std::memchr(p, 0, static_cast<std::size_t>(n));
  std::size_t len = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - p)
                         : static_cast<std::size_t>(n);
  return std::string(p, len);
}

void TBufReadFile::ReadData(void* Data, std::int64_t Size) {
  const char* p = Take(Size, "a data block");
  // Skipped for an empty block, for which Data may be null.
  if (Size > 0) std::memcpy(Data, p, static_cast<std::size_t>(Size));
}

void TBufReadFile::ReadByte(std::uint8_t& Val) { Val = static_cast<std::uint8_t>(*Take(1, "a byte")); }

void TBufReadFile::ReadInt(std::int32_t& Val) {
  Val = static_cast<std::int32_t>(GetLE<std::uint32_t>(Take(4, "an integer")));
}

void TBufReadFile::ReadWord(std::uint16_t& Val) { Val = GetLE<std::uint16_t>(Take(2, "a word")); }

void TBufReadFile::ReadLongWord(std::uint32_t& Val) {
  Val = GetLE<std::uint32_t>(Take(4, "an integer"));
}

void TBufReadFile::ReadNumX(std::uint32_t& Val) {
  std::int64_t start = fBufPntr;
  std::uint8_t b = static_cast<std::uint8_t>(*Take(1, "a compact number"));
  if (b < 255) {
    Val = b;
    return;
  }
  // Checked here so that the error names the marker's offset and all four bytes; by then the
  // cursor has passed the marker.
  if (Remaining() < 3) ThrowPastEnd(start, 4, "a compact number");
  const char* p = Take(3, "a compact number");
  Val = std::uint32_t(std::uint8_t(p[0])) | (std::uint32_t(std::uint8_t(p[1])) << 8) |
        (std::uint32_t(std::uint8_t(p[2])) << 16);
}

void TBufReadFile::ReadDouble(double& Val) { Val = BitsDouble(GetLE<std::uint64_t>(Take(8, "a double"))); }

void TBufReadFile::ReadDateTime(TDateTime& Val) {
  Val = BitsDouble(GetLE<std::uint64_t>(Take(8, "a date-time")));
}

void TBufReadFile::ReadDate(TDateTime& Val) {
  Val = static_cast<TDateTime>(static_cast<std::int32_t>(GetLE<std::uint32_t>(Take(4, "a date"))));
}

void TBufReadFile::ReadBoolean(bool& Val) { Val = *Take(1, "a Boolean") != 0; }

void TBufReadFile::ReadStr(std::string& Val) {
  std::int64_t at = fBufPntr;
  std::int32_t n = ReadInt();
  if (n <= 0) {
    Val.clear();
    return;
  }
  Val = TakeText(n, at, "a text");
}

// Unlike ReadStr, this keeps zero bytes inside the text. The length is checked against the content
// before the block is allocated, so a damaged length cannot ask for gigabytes, and Val is replaced
// only once the copy is complete.
void TBufReadFile::ReadPChar(std::unique_ptr<char[]>& Val) {
  std::int64_t at = fBufPntr;
  std::int32_t n = ReadInt();
  if (n <= 0) return;
  if (n > Remaining()) ThrowPastEnd(at, 4 + std::int64_t(n), "a text");
  const char* p = Take(n, "a text");
  auto block = std::make_unique<char[]>(static_cast<std::size_t>(n) + 1);
  std::memcpy(block.get(), p, static_cast<std::size_t>(n));
  block[static_cast<std::size_t>(n)] = '\0';
  Val = std::move(block);
}

void TBufReadFile::ReadShortStr(std::string& Val) {
  std::int64_t at = fBufPntr;
  std::uint8_t n = ReadByte();
  if (n == 0) {
    Val.clear();
    return;
  }
  Val = TakeText(n, at, "a short text");
}

void TBufReadFile::ReadStrX(std::string& Val) {
  std::int64_t at = fBufPntr;
  std::uint32_t n = ReadNumX();
  if (n == 0) {
    Val.clear();
    return;
  }
  Val = TakeText(n, at, "a text");
}

void TBufReadFile::ReadStringsX(std::vector<std::string>& Val) {
  std::int64_t at = fBufPntr;
  std::uint32_t count = ReadNumX();
  // Every element takes at least its one length byte.
  if (static_cast<std::int64_t>(count) > Remaining())
    ThrowPastEnd(at, fBufPntr - at + std::int64_t(count), "a list of texts");
  // Filled apart from Val, so that an element that fails to read leaves the caller's list as it
  // was.
  std::vector<std::string> res(count);
  for (auto& s : res) ReadStrX(s);
  Val = std::move(res);
}

void TBufReadFile::ReadEncryptStr(std::string& Val, std::string_view Password, bool CheckShortStr) {
  // Val is assigned last, so a failed decryption leaves it unchanged.
  std::string plain = DecryptStrPsw(ReadStr(), Password);
  if (CheckShortStr) {
    std::size_t bar = plain.find('|');
    if (bar != std::string::npos) plain.resize(bar);
  }
  Val = std::move(plain);
}

// The value forms below call the out-parameter forms, which set v or throw, so an unset v is never
// returned.
std::uint8_t TBufReadFile::ReadByte() { std::uint8_t v; ReadByte(v); return v; }
std::int32_t TBufReadFile::ReadInt() { std::int32_t v; ReadInt(v); return v; }
std::uint16_t TBufReadFile::ReadWord() { std::uint16_t v; ReadWord(v); return v; }
std::uint32_t TBufReadFile::ReadLongWord() { std::uint32_t v; ReadLongWord(v); return v; }
std::uint32_t TBufReadFile::ReadNumX() { std::uint32_t v; ReadNumX(v); return v; }
TDateTime TBufReadFile::ReadDateTime() { TDateTime v; ReadDateTime(v); return v; }
TDateTime TBufReadFile::ReadDate() { TDateTime v; ReadDate(v); return v; }
double TBufReadFile::ReadDouble() { double v; ReadDouble(v); return v; }
bool TBufReadFile::ReadBoolean() { bool v; ReadBoolean(v); return v; }
std::string TBufReadFile::ReadStr() { std::string v; ReadStr(v); return v; }
std::string TBufReadFile::ReadShortStr() { std::string v; ReadShortStr(v); return v; }
std::string TBufReadFile::ReadStrX() { std::string v; ReadStrX(v); return v; }
std::vector<std::string> TBufReadFile::ReadStringsX() {
  std::vector<std::string> v;
  ReadStringsX(v);
  return v;
}
std::string TBufReadFile::ReadEncryptStr(std::string_view Password, bool CheckShortStr) {
  std::string v;
  ReadEncryptStr(v, Password, CheckShortStr);
  return v;
}

void TBufReadFile::SetPosition(std::int64_t Pos) {
  // An offset equal to Size() is allowed and means the end. The file is not touched here; a window
  // follows at the next read.
  if (Pos < 0 || Pos > Size())
    throw EBufReadError("Position " + std::to_string(Pos) + " is outside file \"" + fFileName +
                            "\" of " + std::to_string(Size()) + " bytes",
                        fFileName, Pos);
  fBufPntr = Pos;
}

void WriteWholeBufFile(const std::string& FileName, const std::function<void(TBufWriteFile&)>& Body) {
  // Made outside the try, so a file that could not be created is not deleted.
  TBufWriteFile W(FileName);
  try {
    Body(W);
    W.Close();
  } catch (...) {
    try {
      // Closed before the deletion, since some systems refuse to delete an open file. If the flush
      // in the first Close() failed, this call finds the buffer empty and just closes.
      W.Close();
    } catch (...) {
      // The first error is the one to report.
    }
    DeleteFile(FileName);
    // The inner handler has finished by now, so this raises the original error again, not one from
    // the cleanup.
    throw;
  }
}

}  // namespace zq

#pragma once
// Buffered binary files: the byte layout of every primitive value of the product family's data
// files. TBufWriteFile gathers output in a fixed 102,400-byte buffer; TBufReadFile loads the whole
// file into memory and walks it with a bounded cursor.
//
// Layout (all multi-byte values little-endian):
//   Byte 1 byte | Boolean 1 byte (0/1) | Word 2 | Int 4 signed | LongWord 4 unsigned
//   Double, DateTime 8 (IEEE binary64; a date-time is a day number)
//   Date 4 signed: the day number truncated toward zero
//   NumX: one byte 0..254, or the byte 255 followed by the low three bytes of the value
//   Str: Int length + bytes | ShortStr: Byte length (<= 255) + bytes
//   StrX: NumX length (<= 16,777,215) + bytes | StringsX: NumX count + each element as StrX
//   EncryptStr: a Str holding the password-encrypted text (foundation/ZQfnCryptUtils2.h)
//
// Text is library text (Windows-1252 bytes) and is stored as it is, one byte per character.
//
// A reader never touches memory outside the loaded content: a read that would pass the end, a
// negative or oversized length, or a cursor set outside the content raises EBufReadError, which
// names the file and the offset. Such a file is damaged (as opposed to "not this kind of file",
// which only a file's own reader can tell).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

// An operating-system input/output error while opening, reading, writing, seeking or closing a
// file; carries the system's error code (errno) beside the message.
class EInOutError : public EFileError {
public:
  EInOutError(const std::string& msg, int errorCode) : EFileError(msg), fErrorCode(errorCode) {}
  int ErrorCode() const { return fErrorCode; }

private:
  int fErrorCode;
};

// A read from a TBufReadFile that the loaded content cannot satisfy: the file is damaged or
// truncated. Offset is the cursor at which the failing read started.
class EBufReadError : public Exception {
public:
  EBufReadError(const std::string& msg, std::string fileName, std::int64_t offset)
      : Exception(msg), fFileName(std::move(fileName)), fOffset(offset) {}
  const std::string& FileName() const { return fFileName; }
  std::int64_t Offset() const { return fOffset; }

private:
  std::string fFileName;
  std::int64_t fOffset;
};

// A value that the chosen layout cannot hold (an encrypted short text containing "|").
class EBufWriteError : public Exception {
public:
  using Exception::Exception;
};

// The largest count or length that a NumX, StrX or StringsX can hold.
inline constexpr std::uint32_t kMaxNumX = 16777215;
// The largest length of a ShortStr.
inline constexpr int kMaxShortStr = 255;
// A text of at most this many characters gets "|" and random padding before it is encrypted when
// the field is written with CheckShortStr.
inline constexpr int kEncryptShortStrMax = 10;

class TBufWriteFile {
public:
  // Size of the buffer; it never holds more than kBufSize - 1 bytes: a write that would make it
  // full flushes first.
  static constexpr int kBufSize = 102400;

  // Creates the file, or truncates an existing one. Throws EInOutError naming the file.
  explicit TBufWriteFile(const std::string& FileName);
  // Flushes and closes the file. Errors cannot leave a destructor: callers that must know that
  // the file was written completely call Close() first.
  ~TBufWriteFile();
  TBufWriteFile(const TBufWriteFile&) = delete;
  TBufWriteFile& operator=(const TBufWriteFile&) = delete;

  // Flushes the buffer and closes the file; throws EInOutError on failure. Later calls do nothing;
  // a write after Close throws EInOutError.
  void Close();

  void WriteData(const void* Data, std::size_t Size);
  void WriteByte(std::uint8_t Val);
  void WriteInt(std::int32_t Val);
  void WriteWord(std::uint16_t Val);
  void WriteLongWord(std::uint32_t Val);
  // A value above kMaxNumX keeps only its low 24 bits.
  void WriteNumX(std::uint32_t Val);
  void WriteDateTime(TDateTime Val);
  // The day number truncated toward zero, as an Int; the time of day is lost.
  void WriteDate(TDateTime Val);
  void WriteDouble(double Val);
  void WriteBoolean(bool Val);
  void WriteChar(char Val);
  void WriteStr(std::string_view Val);
  // A longer text is cut to 255 bytes.
  void WriteShortStr(std::string_view Val);
  // A longer text is cut to kMaxNumX bytes.
  void WriteStrX(std::string_view Val);
  // At most kMaxNumX elements are written.
  void WriteStringsX(const std::vector<std::string>& Val);
  // Encrypts Val with Password (EncryptStrPsw) and writes the result as a Str. With CheckShortStr,
  // a value of at most kEncryptShortStrMax characters first gets "|" and random padding
  // (MakeRandomSalt), which the reader drops; such a value therefore cannot contain "|" and one
  // that does is refused with EBufWriteError before anything is written.
  void WriteEncryptStr(std::string_view Val, std::string_view Password, bool CheckShortStr);

  // Writes the buffered bytes to the file and empties the buffer.
  void Flash();

  // The offset in the finished file at which the next written byte will stand.
  std::int64_t Position() const { return fFilePos + fBufPntr; }
  std::int64_t GetPosition() const { return Position(); }
  // Flushes, then moves the write offset; the file keeps its length and later writes overwrite
  // what stands there. A negative offset throws EInOutError.
  void SetPosition(std::int64_t Pos);

  // Bytes currently held in the buffer.
  int BufPntr() const { return fBufPntr; }
  const std::string& FileName() const { return fFileName; }

private:
  void CheckOpen() const;
  void Put(const void* data, std::size_t size);    // one fixed-size value or a raw block
  void PutText(const char* data, std::size_t size); // text: as if written one byte at a time
  void WriteToFile(const void* data, std::size_t size);

  std::string fFileName;
  int fFd = -1;
  std::int64_t fFilePos = 0;  // the file's write offset
  int fBufPntr = 0;
  std::unique_ptr<std::uint8_t[]> fBuf;
};

class TBufReadFile {
public:
  // How a file's content is taken into memory. Whole: all of it when the reader is made, and the
  // file closed. Window: a part of a few hundred KiB at a time, moved along as the reads go on,
  // for a large file read mostly from start to end (its bytes are then still in the processor's
  // cache when they are read, instead of being copied whole into memory and fetched back); the
  // file stays open until the reader is freed, and a file that no longer holds the bytes it held
  // when it was opened gives EInOutError when they are needed.
  enum class TReadMode { Whole, Window };

  // Reads the whole file into memory and closes it (or opens it for a window); the cursor starts
  // at 0. With ReadOnly false the file is opened for reading and writing, so a file without write
  // access fails to open. Throws EInOutError naming the file when it cannot be opened or fully
  // read.
  explicit TBufReadFile(const std::string& FileName, bool ReadOnly = true, TReadMode Mode = TReadMode::Whole);
  ~TBufReadFile();
  // A reader over bytes already in memory (fixtures, fuzzing, embedded data); Name is used in
  // error messages.
  static std::unique_ptr<TBufReadFile> FromBytes(std::string Bytes, std::string Name = "(memory)");

  TBufReadFile(const TBufReadFile&) = delete;
  TBufReadFile& operator=(const TBufReadFile&) = delete;

  // Every read advances the cursor by the bytes it consumed and throws EBufReadError when the
  // loaded content cannot satisfy it. Each primitive has an out-parameter form and a
  // value-returning form.
  void ReadData(void* Data, std::int64_t Size);
  void ReadByte(std::uint8_t& Val);
  void ReadInt(std::int32_t& Val);
  void ReadWord(std::uint16_t& Val);
  void ReadLongWord(std::uint32_t& Val);
  void ReadNumX(std::uint32_t& Val);
  void ReadDateTime(TDateTime& Val);
  // An Int day number returned as a date-time with a zero fraction.
  void ReadDate(TDateTime& Val);
  void ReadDouble(double& Val);
  // Any non-zero byte reads as true.
  void ReadBoolean(bool& Val);
  // Int length; a length of 0 or less gives the empty text and consumes nothing more. The text
  // ends at the first zero byte among the bytes taken; the cursor still passes all of them.
  void ReadStr(std::string& Val);
  // Int length; a length of 0 or less leaves Val untouched; otherwise Val receives a new
  // zero-terminated block of length + 1 bytes.
  void ReadPChar(std::unique_ptr<char[]>& Val);
  void ReadShortStr(std::string& Val);
  void ReadStrX(std::string& Val);
  // NumX count, then each element as StrX. A count larger than the bytes left is refused before
  // anything is allocated.
  void ReadStringsX(std::vector<std::string>& Val);
  // Reads a Str and decrypts it with Password (DecryptStrPsw); with CheckShortStr only the part
  // before the first "|" is kept. A wrong password or damaged text throws EInvalidData
  // ("Invalid data"); the cursor has then already passed the Str.
  void ReadEncryptStr(std::string& Val, std::string_view Password, bool CheckShortStr);

  std::uint8_t ReadByte();
  std::int32_t ReadInt();
  std::uint16_t ReadWord();
  std::uint32_t ReadLongWord();
  std::uint32_t ReadNumX();
  TDateTime ReadDateTime();
  TDateTime ReadDate();
  double ReadDouble();
  bool ReadBoolean();
  std::string ReadStr();
  std::string ReadShortStr();
  std::string ReadStrX();
  std::vector<std::string> ReadStringsX();
  std::string ReadEncryptStr(std::string_view Password, bool CheckShortStr);

  // True when the cursor is at the end of the content.
  bool Eof() const { return fBufPntr >= Size(); }
  std::int64_t Position() const { return fBufPntr; }
  std::int64_t GetPosition() const { return Position(); }
  // Moves the cursor; an offset below 0 or beyond Size() throws EBufReadError.
  void SetPosition(std::int64_t Pos);
  std::int64_t Size() const { return fSize; }
  // Bytes between the cursor and the end of the content.
  std::int64_t Remaining() const { return Size() - fBufPntr; }
  const std::string& FileName() const { return fFileName; }
  // The whole loaded content; a reader through a window raises EBufReadError.
  std::string_view Content() const;
  // Up to n bytes of the content from offset at (fewer at its end; none outside it), valid until
  // the next read, Peek or move of the cursor. The cursor does not move.
  std::string_view Peek(std::int64_t at, std::int64_t n) {
    if (at < 0 || at > fSize || n <= 0) return {};
    if (n > fSize - at) n = fSize - at;
    if (!InWindow(at, n)) Slide(at, n);
    return std::string_view(fData + (at - fWinStart), static_cast<std::size_t>(n));
  }

  // True when Peek(at, n) reads nothing from the file: the bytes it gives are in memory already.
  bool Holds(std::int64_t at, std::int64_t n) const {
    if (at < 0 || at > fSize || n <= 0) return true;
    if (n > fSize - at) n = fSize - at;
    return InWindow(at, n);
  }

  // The bytes from at to the end of what is in memory (to the end of the content, or of the
  // window); none when at is not in memory. Valid as the bytes of Peek.
  std::string_view Held(std::int64_t at) const {
    if (at < fWinStart || at >= fWinStart + fWinLen) return {};
    return std::string_view(fData + (at - fWinStart), static_cast<std::size_t>(fWinStart + fWinLen - at));
  }

  // The bytes [at, at + n), which must be in memory (Holds), kept valid for as long as the
  // pointer is held, after the reader has moved on or is gone; nil for a reader in memory, whose
  // bytes the caller copies.
  std::shared_ptr<const char> ShareHeld(std::int64_t at, std::int64_t n);

  // The bytes a window holds (a setting; the tests make it small).
  static std::int64_t& WindowBytes();

private:
  TBufReadFile(std::string bytes, std::string name, int);
  [[noreturn]] void ThrowPastEnd(std::int64_t at, std::int64_t need, const char* what) const;
  // Pointer to the next n bytes, or EBufReadError; advances the cursor.
  const char* Take(std::int64_t n, const char* what);
  // Length-prefixed text body of n bytes (n > 0), cut at the first zero byte.
  std::string TakeText(std::int64_t n, std::int64_t lengthOffset, const char* what);

  // Moves the window so that it holds [at, at + n) (within the content), reading the file.
  void Slide(std::int64_t at, std::int64_t n);
  bool InWindow(std::int64_t at, std::int64_t n) const {
    return at >= fWinStart && n <= fWinStart + fWinLen - at;
  }

  std::string fFileName;
  // The content: a file's bytes read straight into fRead (never cleared first), or the bytes a
  // reader in memory was given, in fGiven. fData holds the bytes from offset fWinStart on, fWinLen
  // of them: the whole content, or the window of an open file.
  std::shared_ptr<char[]> fRead;
  bool fReadShared = false;  // ShareHeld handed out fRead: the window moves on into new room
  std::string fGiven;
  const char* fData = "";
  std::int64_t fSize = 0;
  std::int64_t fBufPntr = 0;
  std::int64_t fWinStart = 0;
  std::int64_t fWinLen = 0;
  std::int64_t fRoom = 0;     // bytes of fRead for a window
  int fFd = -1;               // the open file of a window
  std::int64_t fFilePos = 0;  // its read offset
};

// Writes a whole file through a TBufWriteFile: Body writes the content, then the file is closed. When
// Body or the close fails, the file is closed quietly, removed, and the first error is raised again,
// so no half-written file is left behind.
void WriteWholeBufFile(const std::string& FileName, const std::function<void(TBufWriteFile&)>& Body);

}  // namespace zq

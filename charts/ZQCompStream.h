#pragma once
// The binary component stream: the form in which one diagram object is stored, a signature
// "TPF0", a class name and a component name, then a list of (property name, value) pairs ended by a
// zero byte, and an (empty) list of child components ended by a zero byte.
//
// A value is a tag byte (TValueType) followed by its payload; all integers are little-endian.
// Text inside the library is Windows-1252; the stream holds each text in the narrowest form that
// keeps it: 7-bit texts as bytes (vaString up to 255, vaLString beyond), other texts as UTF-8
// (vaUTF8String) when that is shorter than two bytes per character, else as UTF-16 (vaWString).
//
// TCompReader never reads outside the bytes it was given: every count and length is checked
// against the bytes left before anything is taken or allocated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ZQException.h"

namespace zq {

// Errors of stream reading and writing; Offset is where in the bytes the failure was found.
class EStreamError : public Exception {
public:
  explicit EStreamError(const std::string& msg, std::int64_t offset = -1)
      : Exception(msg), fOffset(offset) {}
  std::int64_t Offset() const { return fOffset; }

private:
  std::int64_t fOffset;
};

// A component stream that cannot be read: truncated ("Stream read error"), not a component
// stream ("Invalid stream format"), a value of the wrong type ("Invalid property value"), a
// property that the object does not have ("Property <name> does not exist").
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A stored class name that is not registered: "Class <name> not found".
class EClassNotFound : public EStreamError {
public:
  using EStreamError::EStreamError;
};

inline constexpr std::string_view kCompSignature = "TPF0";
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kInvalidPropertyValue = "Invalid property value";
inline constexpr const char* kInvalidStreamFormat = "Invalid stream format";

enum class TValueType : std::uint8_t {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue,
  vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString,
  vaInt64, vaUTF8String, vaDouble
};

class TCompWriter {
public:
  explicit TCompWriter(std::string& Out) : fOut(Out) {}

  void WriteSignature();
  // One length byte and the bytes; a longer text is cut to 255 bytes.
  void WriteShortStr(std::string_view S);
  // A zero byte: the end of a property list or of the child list.
  void WriteListEnd();
  // vaInt8, vaInt16 or vaInt32, whichever is the smallest that holds the value; vaInt64 beyond.
  void WriteInteger(std::int64_t Value);
  void WriteBoolean(bool Value);
  void WriteIdent(std::string_view Ident);
  // A Windows-1252 text in the narrowest stored form (see above).
  void WriteText(std::string_view Text);
  void WriteSet(const std::vector<std::string_view>& Members);
  void WriteBinary(std::string_view Bytes);

private:
  void PutByte(std::uint8_t b) { fOut.push_back(char(b)); }
  void PutLE(std::uint64_t v, int bytes);

  std::string& fOut;
};

class TCompReader {
public:
  // Reads Data from Pos; the reader never looks outside Data.
  TCompReader(std::string_view Data, std::size_t Pos = 0) : fData(Data), fPos(Pos) {}

  std::size_t Position() const { return fPos; }
  std::size_t Remaining() const { return fData.size() - fPos; }

  // "TPF0", else EReadError "Invalid stream format" (also for fewer than four bytes).
  void ReadSignature();
  std::string ReadShortStr();
  // True (and the zero byte consumed) at the end of a list.
  bool EndOfList();
  void ReadListEnd();
  TValueType ReadValueType();
  // The tag of the next value, not consumed.
  TValueType NextValueType() const;

  // Each reads a tag and its payload; a tag of another kind raises "Invalid property value".
  std::int64_t ReadInteger();
  bool ReadBoolean();
  std::string ReadIdent();
  // Any of the text forms, as Windows-1252 (a character the code page lacks becomes "?").
  std::string ReadText();
  std::vector<std::string> ReadSet();
  std::string ReadBinary();
  // Passes over one value of any simple kind.
  void SkipValue();

private:
  const char* Take(std::size_t n);
  std::uint64_t TakeLE(int bytes);
  // A 4-byte length, checked against the bytes left when each unit takes UnitSize bytes.
  std::size_t TakeLength(std::size_t UnitSize);
  std::string ReadTextPayload(TValueType t, std::size_t tagPos);
  [[noreturn]] void Fail(const char* msg, std::size_t at) const;

  std::string_view fData;
  std::size_t fPos;
};

}  // namespace zq

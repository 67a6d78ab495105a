/*
 * Turns values into tagged bytes appended to the caller's string, and reads them back from a view
 * of such bytes. The writer keeps no state beyond that string and does not check the order of
 * calls, so the caller must write signature, names, values and list ends in the order in which
 * they will be read. The reader moves one position forward, mostly through Take, which checks the
 * bytes left before it advances. A failed read throws with the offset of the damage and does not
 * move the position back, so reading cannot simply go on after an error.
 */
#include "charts/ZQCompStream.h"

#include <cstring>

#include "platform/ZQText.h"

namespace zq {

// ---------------------------------------------------------------- writer

void TCompWriter::PutLE(std::uint64_t v, int bytes) {
  // Low byte first: 0x1234 in two bytes is stored as 34 12.
  for (int i = 0; i < bytes; ++i) PutByte(std::uint8_t(v >> (8 * i)));
}

void TCompWriter::WriteSignature() { fOut.append(kCompSignature); }

void TCompWriter::WriteShortStr(std::string_view S) {
  // Without the cut, a 300-byte text would store the length 44 before 300 bytes, and all later
  // reads would be out of step.
  if (S.size() > 255) S = S.substr(0, 255);
  PutByte(std::uint8_t(S.size()));
  fOut.append(S);
}

// The same byte as the length of an empty short string, so an empty name in a list would read as
// its end.
void TCompWriter::WriteListEnd() { PutByte(0); }

void TCompWriter::WriteInteger(std::int64_t Value) {
  // The ranges are signed, so 200 takes two bytes (C8 00) although it would fit in one unsigned
  // byte. The cast to unsigned keeps the two's complement bits: -2 is stored as FE.
  if (Value >= -128 && Value <= 127) {
    PutByte(std::uint8_t(TValueType::vaInt8));
    PutLE(std::uint64_t(Value), 1);
  } else if (Value >= -32768 && Value <= 32767) {
    PutByte(std::uint8_t(TValueType::vaInt16));
    PutLE(std::uint64_t(Value), 2);
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    PutByte(std::uint8_t(TValueType::vaInt32));
    PutLE(std::uint64_t(Value), 4);
  } else {
    PutByte(std::uint8_t(TValueType::vaInt64));
    PutLE(std::uint64_t(Value), 8);
  }
}

void TCompWriter::WriteBoolean(bool Value) {
  PutByte(std::uint8_t(Value ? TValueType::vaTrue : TValueType::vaFalse));
}

void TCompWriter::WriteIdent(std::string_view Ident) {
  PutByte(std::uint8_t(TValueType::vaIdent));
  WriteShortStr(Ident);
}

void TCompWriter::WriteText(std::string_view Text) {
  bool ascii = true;
  for (char c : Text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    if (Text.size() <= 255) {
      PutByte(std::uint8_t(TValueType::vaString));
      PutByte(std::uint8_t(Text.size()));
    } else {
      PutByte(std::uint8_t(TValueType::vaLString));
      PutLE(Text.size(), 4);
    }
    fOut.append(Text);
    return;
  }
  // Every Windows-1252 character is one UTF-16 unit, so the character count is the byte count.
  std::string utf8 = Cp1252ToUtf8(Text);
  // A tie goes to UTF-16. One accented letter takes 2 bytes either way and is stored as UTF-16;
  // the same letter followed by "a" takes 3 against 4 and is stored as UTF-8.
  if (utf8.size() < 2 * Text.size()) {
    PutByte(std::uint8_t(TValueType::vaUTF8String));
    PutLE(utf8.size(), 4);
    fOut.append(utf8);
    return;
  }
  PutByte(std::uint8_t(TValueType::vaWString));
  // This length counts characters, not bytes as in the other text forms; the reader matches it
  // with a unit size of 2.
  PutLE(Text.size(), 4);
  for (char c : Text) PutLE(Cp1252ToCodePoint(static_cast<unsigned char>(c)), 2);
}

void TCompWriter::WriteSet(const std::vector<std::string_view>& Members) {
  PutByte(std::uint8_t(TValueType::vaSet));
  for (std::string_view m : Members) WriteShortStr(m);
  // The empty string ends the set, so a member must not be empty: ReadSet would stop there and
  // leave the rest unread.
  WriteShortStr("");
}

void TCompWriter::WriteBinary(std::string_view Bytes) {
  PutByte(std::uint8_t(TValueType::vaBinary));
  PutLE(Bytes.size(), 4);
  fOut.append(Bytes);
}

// ---------------------------------------------------------------- reader

void TCompReader::Fail(const char* msg, std::size_t at) const {
  throw EReadError(msg, std::int64_t(at));
}

const char* TCompReader::Take(std::size_t n) {
  // Comparing with the bytes left, rather than adding n to fPos, cannot overflow for a huge n.
  if (n > Remaining()) Fail(kStreamReadError, fPos);
  const char* p = fData.data() + fPos;
  fPos += n;
  return p;
}

std::uint64_t TCompReader::TakeLE(int bytes) {
  const char* p = Take(std::size_t(bytes));
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

std::size_t TCompReader::TakeLength(std::size_t UnitSize) {
  const std::size_t at = fPos;
  // The stored length is a signed 32-bit number; a negative one is as damaged as one past the end.
  const std::int32_t n = std::int32_t(std::uint32_t(TakeLE(4)));
  // The product is formed in 64 bits, so it cannot wrap. With 8 bytes left, 5 units of 2 bytes
  // fail because 10 is more than 8; the offset reported is that of the length field.
  if (n < 0 || std::uint64_t(n) * UnitSize > Remaining()) Fail(kStreamReadError, at);
  return std::size_t(n);
}

void TCompReader::ReadSignature() {
  if (Remaining() < kCompSignature.size() ||
      fData.substr(fPos, kCompSignature.size()) != kCompSignature)
    Fail(kInvalidStreamFormat, fPos);
  fPos += kCompSignature.size();
}

std::string TCompReader::ReadShortStr() {
  // The cast matters where char is signed: a length byte of 200 would otherwise become -56 and
  // then a huge size.
  const std::size_t n = static_cast<unsigned char>(*Take(1));
  const char* p = Take(n);
  return std::string(p, n);
}

bool TCompReader::EndOfList() {
  if (Remaining() == 0) Fail(kStreamReadError, fPos);
  // A non-zero byte stays in place because it is the length byte of the next name, which
  // ReadShortStr needs.
  if (fData[fPos] != 0) return false;
  ++fPos;
  return true;
}

void TCompReader::ReadListEnd() {
  const std::size_t at = fPos;
  if (!EndOfList()) Fail(kInvalidPropertyValue, at);
}

TValueType TCompReader::ReadValueType() {
  const std::size_t at = fPos;
  const std::uint8_t t = static_cast<unsigned char>(*Take(1));
  // The range check relies on vaDouble being the last enumerator; a tag added after it would be
  // refused here and in NextValueType.
  if (t > std::uint8_t(TValueType::vaDouble)) Fail(kInvalidPropertyValue, at);
  return TValueType(t);
}

TValueType TCompReader::NextValueType() const {
  if (Remaining() == 0) Fail(kStreamReadError, fPos);
  const std::uint8_t t = static_cast<unsigned char>(fData[fPos]);
  if (t > std::uint8_t(TValueType::vaDouble)) Fail(kInvalidPropertyValue, fPos);
  return TValueType(t);
}

std::int64_t TCompReader::ReadInteger() {
  const std::size_t at = fPos;
  switch (ReadValueType()) {
    // The narrowing casts bring the sign back: the byte FE is taken as 254 and becomes -2.
    case TValueType::vaInt8: return std::int8_t(TakeLE(1));
    case TValueType::vaInt16: return std::int16_t(TakeLE(2));
    case TValueType::vaInt32: return std::int32_t(TakeLE(4));
    case TValueType::vaInt64: return std::int64_t(TakeLE(8));
    default: Fail(kInvalidPropertyValue, at);
  }
}

bool TCompReader::ReadBoolean() {
  const std::size_t at = fPos;
  switch (ReadValueType()) {
    case TValueType::vaFalse: return false;
    case TValueType::vaTrue: return true;
    default: Fail(kInvalidPropertyValue, at);
  }
}

std::string TCompReader::ReadIdent() {
  const std::size_t at = fPos;
  switch (ReadValueType()) {
    case TValueType::vaIdent: return ReadShortStr();
    // These tags carry no payload, so the name comes from the tag alone; a caller cannot tell them
    // from the same word stored as vaIdent.
    case TValueType::vaFalse: return "False";
    case TValueType::vaTrue: return "True";
    case TValueType::vaNil: return "nil";
    case TValueType::vaNull: return "Null";
    default: Fail(kInvalidPropertyValue, at);
  }
}

std::string TCompReader::ReadTextPayload(TValueType t, std::size_t tagPos) {
  switch (t) {
    case TValueType::vaString: {
      // Bytes of the system code page, which is Windows-1252 here.
      return ReadShortStr();
    }
    case TValueType::vaLString: {
      const std::size_t n = TakeLength(1);
      return std::string(Take(n), n);
    }
    case TValueType::vaUTF8String: {
      const std::size_t n = TakeLength(1);
      return Utf8ToCp1252(std::string_view(Take(n), n));
    }
    case TValueType::vaWString: {
      const std::size_t n = TakeLength(2);
      const char* p = Take(2 * n);
      std::string out;
      out.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        const char32_t u = char32_t(static_cast<unsigned char>(p[2 * i])) |
                           (char32_t(static_cast<unsigned char>(p[2 * i + 1])) << 8);
        // Each unit is converted alone, so a surrogate pair becomes two "?", one for each half.
        const int b = (u >= 0xD800 && u <= 0xDFFF) ? -1 : CodePointToCp1252(u);
        out.push_back(b < 0 ? '?' : char(b));
      }
      return out;
    }
    default: Fail(kInvalidPropertyValue, tagPos);
  }
}

std::string TCompReader::ReadText() {
  const std::size_t at = fPos;
  return ReadTextPayload(ReadValueType(), at);
}

std::vector<std::string> TCompReader::ReadSet() {
  const std::size_t at = fPos;
  if (ReadValueType() != TValueType::vaSet) Fail(kInvalidPropertyValue, at);
  std::vector<std::string> members;
  for (;;) {
    std::string m = ReadShortStr();
    if (m.empty()) break;
    members.push_back(std::move(m));
  }
  return members;
}

std::string TCompReader::ReadBinary() {
  const std::size_t at = fPos;
  if (ReadValueType() != TValueType::vaBinary) Fail(kInvalidPropertyValue, at);
  const std::size_t n = TakeLength(1);
  return std::string(Take(n), n);
}

void TCompReader::SkipValue() {
  // Kept from before the tag, so that an error in the value's kind points at the tag and not past
  // it.
  const std::size_t at = fPos;
  const TValueType t = ReadValueType();
  switch (t) {
    case TValueType::vaNull:
    case TValueType::vaFalse:
    case TValueType::vaTrue:
    case TValueType::vaNil: return;
    case TValueType::vaInt8: Take(1); return;
    case TValueType::vaInt16: Take(2); return;
    case TValueType::vaInt32:
    case TValueType::vaSingle: Take(4); return;
    case TValueType::vaInt64:
    case TValueType::vaCurrency:
    case TValueType::vaDate:
    case TValueType::vaDouble: Take(8); return;
    case TValueType::vaExtended: Take(10); return;
    case TValueType::vaIdent: ReadShortStr(); return;
    case TValueType::vaString:
    // Text is decoded and dropped, which puts it through the same length checks as a real read.
    case TValueType::vaLString:
    case TValueType::vaUTF8String:
    case TValueType::vaWString: ReadTextPayload(t, at); return;
    case TValueType::vaBinary: Take(TakeLength(1)); return;
    case TValueType::vaSet:
      while (!ReadShortStr().empty()) {
      }
      return;
    // Lists and collections end up here: their tags are in range, but they cannot be passed over.
    default: Fail(kInvalidPropertyValue, at);
  }
}

}  // namespace zq

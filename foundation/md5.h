#pragma once
// MD5 digests (RFC 1321): initialise a context, add bytes, finish into 16 bytes; and the printing
// of a digest as 32 upper-case hexadecimal digits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ZQCipher.h"

namespace zq {

using TMD5Digest = std::array<std::uint8_t, 16>;

// The running state of one digest.
class TMD5Context {
public:
  TMD5Context() : fStream(THashKind::MD5) {}

private:
  friend void MD5Update(TMD5Context& Context, const void* Buffer, std::size_t Len);
  friend void MD5Final(TMD5Context& Context, TMD5Digest& Digest);
  THashStream fStream;
};

// Starts the context again, empty.
void MD5Init(TMD5Context& Context);
void MD5Update(TMD5Context& Context, const void* Buffer, std::size_t Len);
// The digest of everything added since MD5Init; the context starts again, empty.
void MD5Final(TMD5Context& Context, TMD5Digest& Digest);

// The digest of a byte string.
TMD5Digest MD5String(std::string_view S);
// 32 upper-case hexadecimal digits, two per digest byte in digest order.
std::string MD5Print(const TMD5Digest& D);

// The MD5 digest of a text (library text, Windows-1252 bytes) as 32 upper-case hexadecimal
// digits. A caller that needs the lower-case form lowers it itself.
std::string MD5HexStr(std::string_view Text);

}  // namespace zq

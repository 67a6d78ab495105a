/*
 * Turns the raw string results of the cipher code into fixed 16-byte digests, for streamed or
 * one-call hashing.
 */
#include "foundation/md5.h"

#include <cstring>

namespace zq {

void MD5Init(TMD5Context& Context) { Context = TMD5Context(); }

void MD5Update(TMD5Context& Context, const void* Buffer, std::size_t Len) {
  Context.fStream.Update(Buffer, Len);
}

void MD5Final(TMD5Context& Context, TMD5Digest& Digest) {
  std::string d = Context.fStream.Final();
  // The length comes from the array, so the string must hold at least 16 bytes.
  std::memcpy(Digest.data(), d.data(), Digest.size());
}

TMD5Digest MD5String(std::string_view S) {
  TMD5Digest d{};
  std::string raw = CipherMD5(S);
  std::memcpy(d.data(), raw.data(), d.size());
  return d;
}

std::string MD5Print(const TMD5Digest& D) {
  // Passing the size keeps digest bytes of zero from ending the view early.
  return HexUpper(std::string_view(reinterpret_cast<const char*>(D.data()), D.size()));
}

std::string MD5HexStr(std::string_view Text) { return MD5Print(MD5String(Text)); }

}  // namespace zq

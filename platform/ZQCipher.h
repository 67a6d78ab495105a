#pragma once
// Cipher layer over OpenSSL 3 (libcrypto): digests, random bytes, Base64, hexadecimal digits,
// PBKDF2-HMAC-SHA256, HMAC-SHA256, HKDF-SHA256 and AES-256-GCM. Byte strings are held in std::string.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ZQException.h"

namespace zq {

// Raised for a text that does not decrypt: a wrong password, a changed or missing character, a
// text that is not Base64. The message is always "Invalid data".
class EInvalidData : public Exception {
public:
  EInvalidData() : Exception("Invalid data") {}
};

// An internal failure of the cipher library (out of memory, a missing algorithm).
class ECipherError : public Exception {
public:
  using Exception::Exception;
};

inline constexpr std::size_t kMD5Size = 16;
inline constexpr std::size_t kSHA256Size = 32;

// Raw digests of a byte string.
std::string CipherMD5(std::string_view data);     // 16 bytes (RFC 1321)
std::string CipherSHA256(std::string_view data);  // 32 bytes (FIPS 180-4)

enum class THashKind { MD5, SHA256 };

// A digest computed over data given in pieces.
class THashStream {
public:
  explicit THashStream(THashKind kind);
  ~THashStream();
  THashStream(THashStream&&) noexcept;
  THashStream& operator=(THashStream&&) noexcept;
  THashStream(const THashStream&) = delete;
  THashStream& operator=(const THashStream&) = delete;

  void Update(const void* data, std::size_t size);
  void Update(std::string_view data) { Update(data.data(), data.size()); }
  // The digest of everything added; the stream then starts again, empty.
  std::string Final();

private:
  void Restart();
  THashKind fKind;
  void* fCtx = nullptr;  // the digest context of the cipher library, freed with the stream
};

// Bytes from the system's cryptographic random source.
std::string RandomBytes(std::size_t count);

// Two upper-case hexadecimal digits per byte.
std::string HexUpper(std::string_view bytes);

// Base64 with the standard alphabet, "=" padding and no line breaks.
std::string Base64Encode(std::string_view bytes);
// Strict decoding of Base64Encode's form: only the standard alphabet, a length that is a multiple
// of 4, "=" only as the final padding, and zero bits in the unused low bits of the last character,
// so that every byte string has exactly one accepted text. False (and out untouched) otherwise.
bool Base64Decode(std::string_view text, std::string& out);

// PBKDF2 with HMAC-SHA256 (RFC 8018): outLen bytes from password and salt.
std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt,
                             std::uint32_t iterations, std::size_t outLen);

// HMAC-SHA256 (RFC 2104): the 32-byte MAC of data under key.
std::string HmacSha256(std::string_view key, std::string_view data);

// HKDF with HMAC-SHA256 (RFC 5869), extract then expand: outLen bytes (at most 8160) from the input
// key material, a salt and a context text. A cheap derivation for keys made from a key that is
// already strong, never from a password.
std::string HkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info,
                       std::size_t outLen);

// The two steps of HKDF-SHA256 apart, for many keys from one input key: the extract step runs once
// when the object is made, and each Expand costs a few SHA-256 blocks.
class THkdfSha256 {
public:
  THkdfSha256(std::string_view ikm, std::string_view salt);
  ~THkdfSha256();
  THkdfSha256(const THkdfSha256&) = delete;
  THkdfSha256& operator=(const THkdfSha256&) = delete;
  // outLen bytes (at most 8160) for the context text info followed by moreInfo.
  std::string Expand(std::string_view info, std::size_t outLen, std::string_view moreInfo = {}) const;

private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

inline constexpr std::size_t kAesGcmKeySize = 32;
inline constexpr std::size_t kAesGcmNonceSize = 12;
inline constexpr std::size_t kAesGcmTagSize = 16;

// AES-256-GCM without additional data. The cipher text is as long as the plaintext; tag receives
// kAesGcmTagSize bytes. key and nonce must have the sizes above (ERangeError otherwise).
std::string Aes256GcmEncrypt(std::string_view key, std::string_view nonce, std::string_view plain,
                             std::string& tag);
// False when the tag does not match (out is then left empty).
bool Aes256GcmDecrypt(std::string_view key, std::string_view nonce, std::string_view cipher,
                      std::string_view tag, std::string& out);

}  // namespace zq

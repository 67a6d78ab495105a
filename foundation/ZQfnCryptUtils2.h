#pragma once
// Password-encrypted texts, hexadecimal digests and the confidential-key scheme of the library.
//
// All inputs and outputs are byte strings (library text, Windows-1252).
//
// Encrypted text: the Base64 text (standard alphabet, "=" padding, no line breaks) of
//   Salt (16 random bytes) | Cipher (as many bytes as the plaintext) | Tag (16 bytes)
// The cipher is AES-256-GCM; its 32-byte key and 12-byte nonce are derived together by
// PBKDF2-HMAC-SHA256 from the password and the salt with kPswKdfIterations rounds. The encrypted
// form of an n-byte text is therefore the Base64 of 32 + n bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/md5.h"  // MD5HexStr
#include "platform/ZQCipher.h"  // EInvalidData

namespace zq {

// Rounds of the key derivation of EncryptStrPsw / DecryptStrPsw. Every text encrypted with one
// value can only be read with the same value. Chosen so that one decryption takes a few
// milliseconds (measured by bench/bench_crypt.cpp).
inline constexpr std::uint32_t kPswKdfIterations = 8000;

// The eight characters that MakeConfidentialKey inserts into the digest, at character positions
// 3, 6, ..., 24 (counting from 1). Keys made with other characters open nothing made with these.
inline constexpr std::string_view kConfidentialKeyInsertChars = "Q-7k~R2x";

void InitCryptUtils2();
void DoneCryptUtils2();

// The encrypted text of Source under Password, with a fresh random salt each time. Never fails.
std::string EncryptStrPsw(std::string_view Source, std::string_view Password);
// The plaintext of a text made by EncryptStrPsw. Throws EInvalidData ("Invalid data") for a wrong
// password, any changed character, a text that is not Base64, and a text too short to hold the
// salt and the tag.
std::string DecryptStrPsw(std::string_view Value, std::string_view Password);

// SHA-256 of the bytes of Data as 64 upper-case hexadecimal digits.
std::string SHA256Hex(std::string_view Data);

// Random filler for a short value: Range = min(20 * length of Text, 255); the result has
// Random(Range) + 10 characters, each of a random code 0 .. Range - 1 (code 0 when Range is 0).
// Uses the library's random generator (platform/ZQClock.h), seeded at start-up.
std::string MakeRandomSalt(std::string_view Text);

// Data with the bytes of Mask subtracted (modulo 256), Mask repeated along Data. An empty Mask
// throws ERangeError.
std::string SubtractKeyBytes(std::string_view Data, std::string_view Mask);

// The 72-character password of a confidential field: the upper-case SHA-256 hex of
// SubtractKeyBytes(Prefix + Password + Extra + Suffix, Mask), with the characters of
// kConfidentialKeyInsertChars inserted at positions 3, 6, ..., 24. Made again for every use and
// never stored.
std::string MakeConfidentialKey(std::string_view Prefix, std::string_view Suffix,
                                std::string_view Password, std::string_view Extra,
                                std::string_view Mask);

}  // namespace zq

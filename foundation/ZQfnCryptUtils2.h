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
//
// Texts of one file under one password (TPswFileKey) keep that layout but share one derivation.
// The file keeps a password check, a text of the layout above of the empty text under the
// password, with its own salt S0. The one expensive derivation, PBKDF2-HMAC-SHA256 over the
// password and S0 with kPswKdfIterations rounds, is run for 64 bytes: its first 44 are the check's
// key and nonce (the check is a text of the scheme above, readable by DecryptStrPsw), all 64 are the
// file key K. Every other text of the file has its own random 16-byte salt S, and its key and nonce
// are the 44 bytes of HKDF-SHA256 with input key K, no salt, and the context kPswFileTextInfo + S. Whoever tries a password against such a file
// needs K or the check's key, so pays the full derivation for every password tried, as before; the
// file's texts no longer pay it once each. Texts made before (one derivation each) still read.
#include <cstdint>
#include <memory>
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

// The context text of the derivation of a file's text keys (part of the stored format).
inline constexpr std::string_view kPswFileTextInfo = "ZQ file text key and nonce, v1";

void InitCryptUtils2();
void DoneCryptUtils2();

// The encrypted text of Source under Password, with a fresh random salt each time. Never fails.
// Inside a TPswFileKeyScope of the same password, the text is one of that file key.
std::string EncryptStrPsw(std::string_view Source, std::string_view Password);
// The plaintext of a text made by EncryptStrPsw. Throws EInvalidData ("Invalid data") for a wrong
// password, any changed character, a text that is not Base64, and a text too short to hold the
// salt and the tag. Inside a TPswFileKeyScope of the same password, texts of that file key read too.
std::string DecryptStrPsw(std::string_view Value, std::string_view Password);

// The key of one file's enciphered texts under one password (see above), derived once.
class TPswFileKey {
public:
  // A new file key under Password, with a fresh random salt (the check then is new too).
  explicit TPswFileKey(std::string_view Password);
  // The file key of a stored password check; throws EInvalidData when Password does not open it.
  TPswFileKey(std::string_view CheckText, std::string_view Password);
  ~TPswFileKey();
  TPswFileKey(const TPswFileKey&) = delete;
  TPswFileKey& operator=(const TPswFileKey&) = delete;

  // The password check to store in the file.
  const std::string& CheckText() const { return FCheck; }
  const std::string& Password() const { return FPassword; }
  // A text of this file: layout as EncryptStrPsw, key and nonce from the file key.
  std::string Encrypt(std::string_view Source) const;
  // A text made by Encrypt, or by EncryptStrPsw under the same password (files written before
  // texts shared their key); EInvalidData otherwise.
  std::string Decrypt(std::string_view Value) const;

private:
  std::string FPassword;
  std::unique_ptr<THkdfSha256> FKey;  // over the 64 bytes of the derivation
  std::string FCheck;
};

// While an object of this class lives, EncryptStrPsw and DecryptStrPsw called on this thread with
// the file key's password work through the file key, so that lists which encipher their texts
// through those two calls take part in the file's scheme. Scopes nest; each restores the one before.
class TPswFileKeyScope {
public:
  explicit TPswFileKeyScope(const TPswFileKey& Key);
  ~TPswFileKeyScope();
  TPswFileKeyScope(const TPswFileKeyScope&) = delete;
  TPswFileKeyScope& operator=(const TPswFileKeyScope&) = delete;

private:
  const TPswFileKey* FPrevious;
};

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

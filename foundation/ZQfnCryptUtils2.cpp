#include "foundation/ZQfnCryptUtils2.h"

#include <algorithm>

#include "platform/ZQClock.h"

namespace zq {

namespace {

constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kTagSize = kAesGcmTagSize;
static_assert(kTagSize == 16, "the encrypted layout holds a 16-byte tag");

// Key and nonce of one encryption, derived in one run from the password and the salt.
struct KeyNonce {
  std::string key;
  std::string nonce;
};

KeyNonce DeriveKeyNonce(std::string_view password, std::string_view salt) {
  std::string km =
      Pbkdf2HmacSha256(password, salt, kPswKdfIterations, kAesGcmKeySize + kAesGcmNonceSize);
  return {km.substr(0, kAesGcmKeySize), km.substr(kAesGcmKeySize)};
}

}  // namespace

void InitCryptUtils2() { Randomize(); }
void DoneCryptUtils2() {}

std::string EncryptStrPsw(std::string_view Source, std::string_view Password) {
  std::string salt = RandomBytes(kSaltSize);
  KeyNonce kn = DeriveKeyNonce(Password, salt);
  std::string tag;
  std::string cipher = Aes256GcmEncrypt(kn.key, kn.nonce, Source, tag);
  std::string all;
  all.reserve(salt.size() + cipher.size() + tag.size());
  all += salt;
  all += cipher;
  all += tag;
  return Base64Encode(all);
}

std::string DecryptStrPsw(std::string_view Value, std::string_view Password) {
  std::string b;
  if (!Base64Decode(Value, b) || b.size() < kSaltSize + kTagSize) throw EInvalidData();
  std::string_view all(b);
  std::string_view salt = all.substr(0, kSaltSize);
  std::string_view cipher = all.substr(kSaltSize, all.size() - kSaltSize - kTagSize);
  std::string_view tag = all.substr(all.size() - kTagSize);
  KeyNonce kn = DeriveKeyNonce(Password, salt);
  std::string plain;
  if (!Aes256GcmDecrypt(kn.key, kn.nonce, cipher, tag, plain)) throw EInvalidData();
  return plain;
}

std::string SHA256Hex(std::string_view Data) { return HexUpper(CipherSHA256(Data)); }

std::string MakeRandomSalt(std::string_view Text) {
  const int range = static_cast<int>(std::min<std::size_t>(20 * Text.size(), 255));
  const int count = Random(range) + 10;  // Random(0) is 0
  std::string out(static_cast<std::size_t>(count), '\0');
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(Random(range)));
  return out;
}

std::string SubtractKeyBytes(std::string_view Data, std::string_view Mask) {
  if (Mask.empty()) throw ERangeError("SubtractKeyBytes: the mask is empty");
  std::string out(Data);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) -
                               static_cast<unsigned char>(Mask[i % Mask.size()]));
  return out;
}

std::string MakeConfidentialKey(std::string_view Prefix, std::string_view Suffix,
                                std::string_view Password, std::string_view Extra,
                                std::string_view Mask) {
  std::string t;
  t.reserve(Prefix.size() + Password.size() + Extra.size() + Suffix.size());
  t.append(Prefix).append(Password).append(Extra).append(Suffix);
  std::string key = SHA256Hex(SubtractKeyBytes(t, Mask));
  static_assert(kConfidentialKeyInsertChars.size() == 8);
  // Character i (1-based) goes to position 3 * i of the text as it stands after the earlier
  // insertions; the 64-digit text is always long enough.
  for (std::size_t i = 1; i <= kConfidentialKeyInsertChars.size(); ++i)
    key.insert(3 * i - 1, 1, kConfidentialKeyInsertChars[i - 1]);
  return key;
}

}  // namespace zq

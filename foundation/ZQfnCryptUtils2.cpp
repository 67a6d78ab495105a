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

// Bytes of PBKDF2 output that make a file key. PBKDF2 computes its output in blocks of 32 bytes
// and the 44 bytes of one text's key and nonce already take two blocks, so the 64 bytes cost the
// same derivation; the first 44 are the same as for one text.
constexpr std::size_t kFileKeySize = 64;

// The key and nonce of one text of a file key: HKDF-Expand with the text's salt after the context.
KeyNonce TextKeyNonce(const THkdfSha256& fileKey, std::string_view salt) {
  std::string km = fileKey.Expand(kPswFileTextInfo, kAesGcmKeySize + kAesGcmNonceSize, salt);
  return {km.substr(0, kAesGcmKeySize), km.substr(kAesGcmKeySize)};
}

std::string Assemble(std::string_view salt, std::string_view cipher, std::string_view tag) {
  std::string all;
  all.reserve(salt.size() + cipher.size() + tag.size());
  all += salt;
  all += cipher;
  all += tag;
  return Base64Encode(all);
}

// The three parts of an encrypted text (views into bytes); false for a text of another form.
bool Split(std::string_view value, std::string& bytes, std::string_view& salt, std::string_view& cipher,
           std::string_view& tag) {
  if (!Base64Decode(value, bytes) || bytes.size() < kSaltSize + kTagSize) return false;
  std::string_view all(bytes);
  salt = all.substr(0, kSaltSize);
  cipher = all.substr(kSaltSize, all.size() - kSaltSize - kTagSize);
  tag = all.substr(all.size() - kTagSize);
  return true;
}

void Wipe(std::string& s) {
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
}

thread_local const TPswFileKey* tScope = nullptr;

const TPswFileKey* ScopeFor(std::string_view password) {
  return tScope && tScope->Password() == password ? tScope : nullptr;
}

}  // namespace

TPswFileKey::TPswFileKey(std::string_view Password) : FPassword(Password) {
  const std::string salt = RandomBytes(kSaltSize);
  std::string km = Pbkdf2HmacSha256(Password, salt, kPswKdfIterations, kFileKeySize);
  std::string tag;
  const std::string cipher = Aes256GcmEncrypt(std::string_view(km).substr(0, kAesGcmKeySize),
                                              std::string_view(km).substr(kAesGcmKeySize, kAesGcmNonceSize),
                                              "", tag);
  FCheck = Assemble(salt, cipher, tag);
  FKey = std::make_unique<THkdfSha256>(km, "");
  Wipe(km);
}

TPswFileKey::TPswFileKey(std::string_view CheckText, std::string_view Password) : FPassword(Password) {
  std::string bytes;
  std::string_view salt, cipher, tag;
  if (!Split(CheckText, bytes, salt, cipher, tag)) throw EInvalidData();
  std::string km = Pbkdf2HmacSha256(Password, salt, kPswKdfIterations, kFileKeySize);
  std::string plain;
  const bool ok = Aes256GcmDecrypt(std::string_view(km).substr(0, kAesGcmKeySize),
                                   std::string_view(km).substr(kAesGcmKeySize, kAesGcmNonceSize), cipher, tag, plain);
  if (ok) FKey = std::make_unique<THkdfSha256>(km, "");
  Wipe(km);
  if (!ok) throw EInvalidData();
  FCheck = std::string(CheckText);
}

TPswFileKey::~TPswFileKey() { Wipe(FPassword); }

std::string TPswFileKey::Encrypt(std::string_view Source) const {
  const std::string salt = RandomBytes(kSaltSize);
  KeyNonce kn = TextKeyNonce(*FKey, salt);
  std::string tag;
  const std::string cipher = Aes256GcmEncrypt(kn.key, kn.nonce, Source, tag);
  Wipe(kn.key);
  return Assemble(salt, cipher, tag);
}

std::string TPswFileKey::Decrypt(std::string_view Value) const {
  std::string bytes;
  std::string_view salt, cipher, tag;
  if (!Split(Value, bytes, salt, cipher, tag)) throw EInvalidData();
  std::string plain;
  KeyNonce kn = TextKeyNonce(*FKey, salt);
  const bool ok = Aes256GcmDecrypt(kn.key, kn.nonce, cipher, tag, plain);
  Wipe(kn.key);
  if (ok) return plain;
  // A text of a file written before its texts shared a key: its own full derivation.
  kn = DeriveKeyNonce(FPassword, salt);
  const bool okOld = Aes256GcmDecrypt(kn.key, kn.nonce, cipher, tag, plain);
  Wipe(kn.key);
  if (!okOld) throw EInvalidData();
  return plain;
}

TPswFileKeyScope::TPswFileKeyScope(const TPswFileKey& Key) : FPrevious(tScope) { tScope = &Key; }
TPswFileKeyScope::~TPswFileKeyScope() { tScope = FPrevious; }

void InitCryptUtils2() { Randomize(); }
void DoneCryptUtils2() {}

std::string EncryptStrPsw(std::string_view Source, std::string_view Password) {
  if (const TPswFileKey* fileKey = ScopeFor(Password)) return fileKey->Encrypt(Source);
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
  if (const TPswFileKey* fileKey = ScopeFor(Password)) return fileKey->Decrypt(Value);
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

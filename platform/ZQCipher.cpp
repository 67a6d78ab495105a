/*
 * Wraps libcrypto in functions that take byte strings as views and return them as std::string, so
 * zero bytes are ordinary data. Library failures are mostly thrown as ECipherError and sizes out
 * of range as ERangeError, while text that does not decode or authenticate gives false. HKDF and
 * the single MAC share HmacSha256Key, which keeps two prepared SHA-256 states and copies them for
 * each MAC; PBKDF2 prepares the same two states itself for its long loop. The hash stream carries
 * state between calls, and AES-GCM builds a fresh context per call from the key and nonce its
 * caller supplies.
 */
#include "platform/ZQCipher.h"

// The key derivation runs thousands of SHA-256 rounds per call; the low-level SHA-256 context is a
// plain value that copies without allocating, where the EVP interface allocates on every round.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace zq {

namespace {

const EVP_MD* DigestOf(THashKind kind) {
  return kind == THashKind::MD5 ? EVP_md5() : EVP_sha256();
}

std::string OneShotDigest(THashKind kind, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, DigestOf(kind), nullptr) != 1)
    throw ECipherError("Digest failed");
  return std::string(reinterpret_cast<const char*>(out), len);
}

// Owns one cipher context, so each throw or early return below still frees it. Copying is barred
// because two owners would free the same context.
struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  CipherCtx() {
    if (!ctx) throw ECipherError("Cipher context could not be created");
  }
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
  CipherCtx(const CipherCtx&) = delete;
  CipherCtx& operator=(const CipherCtx&) = delete;
};

// AES-256-GCM fetched once: initialising a context with the built-in cipher object looks the
// implementation up again on every call, which costs more than enciphering a short text.
const EVP_CIPHER* Aes256Gcm() {
  // Initialised once, even with several threads, and kept for the life of the process. A failed
  // fetch is remembered too, and the built-in cipher object then serves every call.
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return cipher ? cipher : EVP_aes_256_gcm();
}

// Must run before the key and nonce reach OpenSSL, which gets bare pointers without lengths and
// would read past the end of a short string.
void CheckGcmArgs(std::string_view key, std::string_view nonce) {
  if (key.size() != kAesGcmKeySize) throw ERangeError("AES-256-GCM key must be 32 bytes");
  if (nonce.size() != kAesGcmNonceSize) throw ERangeError("AES-256-GCM nonce must be 12 bytes");
}

// OpenSSL counts in int; the texts of this library stay far below that.
int IntLen(std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw ERangeError("Data too large for the cipher");
  return static_cast<int>(n);
}

const unsigned char* U(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The position of c in kB64, or -1 for any other character, "=" included: 'A' gives 0, 'a' 26, '0'
// 52.
int B64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string CipherMD5(std::string_view data) { return OneShotDigest(THashKind::MD5, data); }
std::string CipherSHA256(std::string_view data) { return OneShotDigest(THashKind::SHA256, data); }

namespace {
EVP_MD_CTX* Ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }
}  // namespace

THashStream::THashStream(THashKind kind) : fKind(kind), fCtx(EVP_MD_CTX_new()) {
  if (!fCtx) throw ECipherError("Digest context could not be created");
  // The destructor does not run for an object whose constructor throws, so the context has to be
  // freed here.
  try {
    Restart();
  } catch (...) {
    EVP_MD_CTX_free(Ctx(fCtx));
    throw;
  }
}

THashStream::~THashStream() { EVP_MD_CTX_free(Ctx(fCtx)); }

// The source is left with a null context, which its destructor may free harmlessly; it can only be
// destroyed or assigned to afterwards.
THashStream::THashStream(THashStream&& other) noexcept : fKind(other.fKind), fCtx(other.fCtx) {
  other.fCtx = nullptr;
}

THashStream& THashStream::operator=(THashStream&& other) noexcept {
  // Without this test a self-move would free the context and then set it to null.
  if (this != &other) {
    EVP_MD_CTX_free(Ctx(fCtx));
    fKind = other.fKind;
    fCtx = other.fCtx;
    other.fCtx = nullptr;
  }
  return *this;
}

void THashStream::Restart() {
  if (EVP_DigestInit_ex(Ctx(fCtx), DigestOf(fKind), nullptr) != 1) throw ECipherError("Digest failed");
}

void THashStream::Update(const void* data, std::size_t size) {
  // An empty piece does not change the digest, and data may then be null.
  if (size == 0) return;
  if (EVP_DigestUpdate(Ctx(fCtx), data, size) != 1) throw ECipherError("Digest failed");
}

std::string THashStream::Final() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(Ctx(fCtx), out, &len) != 1) throw ECipherError("Digest failed");
  // A finalised context accepts no more data until it is initialised again, so this makes the
  // stream reusable. If it throws, the digest just computed is lost.
  Restart();
  return std::string(reinterpret_cast<const char*>(out), len);
}

std::string RandomBytes(std::size_t count) {
  std::string out(count, '\0');
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), IntLen(count)) != 1)
    throw ECipherError("The random source failed");
  return out;
}

std::string HexUpper(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned loop variable matters: a signed char of 0x80 or more would give a negative index
  // in the shift. 0xAF becomes "AF".
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The uint8_t casts stop sign extension from spoiling the higher bits. "Man" is 0x4D616E,
    // which splits into 19, 22, 5, 46 and gives "TWFu".
    std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                      (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  // One left-over byte fills 8 of the 12 bits of two characters, the other 4 being zero: "M" gives
  // "TQ==". Two bytes fill 16 of 18 bits: "Ma" gives "TWE=".
  if (rest == 1) {
    std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                      (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  if (text.size() % 4 != 0) return false;
  std::size_t pad = 0;
  // Looking two characters back is in range, since a non-empty text has at least 4 characters
  // here.
  if (!text.empty() && text.back() == '=') pad = (text[text.size() - 2] == '=') ? 2 : 1;
  std::string res;
  res.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    std::size_t padHere = last ? pad : 0;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int d;
      if (k >= 4 - padHere) {
        d = 0;  // the padding itself was checked above
      } else {
        d = B64Value(text[i + k]);
        if (d < 0) return false;  // also a "=" anywhere but in the final padding
      }
      v = (v << 6) | std::uint32_t(d);
    }
    // The bits that the padding leaves unused must be zero: one accepted text per byte string.
    if (padHere == 2 && (v & 0xFFFF) != 0) return false;
    // "TWE=" gives 0x4D6100, whose low byte is zero, and is accepted; "TWF=" gives 0x4D6140 and is
    // refused, although both would yield "Ma".
    if (padHere == 1 && (v & 0xFF) != 0) return false;
    res += char((v >> 16) & 0xFF);
    if (padHere < 2) res += char((v >> 8) & 0xFF);
    if (padHere < 1) res += char(v & 0xFF);
  }
  out = std::move(res);
  return true;
}

std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt,
                             std::uint32_t iterations, std::size_t outLen) {
  if (iterations == 0) throw ERangeError("PBKDF2 iteration count out of range");
  // The block number is a 32-bit counter starting at 1, so at most 0xFFFFFFFF blocks of 32 bytes
  // can be numbered.
  if (outLen > std::size_t(0xFFFFFFFF) * SHA256_DIGEST_LENGTH)
    throw ERangeError("PBKDF2 output too long");

  // HMAC-SHA256 (RFC 2104) with the inner and outer pad states computed once.
  unsigned char key[SHA256_CBLOCK] = {};
  // HMAC needs a key of exactly one 64-byte block: a longer password is replaced by its 32-byte
  // digest, and the zero initialiser pads whatever is shorter.
  if (password.size() > SHA256_CBLOCK) {
    SHA256(U(password), password.size(), key);
  } else if (!password.empty()) {
    std::memcpy(key, password.data(), password.size());
  }
  unsigned char pad[SHA256_CBLOCK];
  SHA256_CTX inner, outer;
  for (int i = 0; i < SHA256_CBLOCK; ++i) pad[i] = key[i] ^ 0x36;
  SHA256_Init(&inner);
  SHA256_Update(&inner, pad, sizeof pad);
  for (int i = 0; i < SHA256_CBLOCK; ++i) pad[i] = key[i] ^ 0x5C;
  SHA256_Init(&outer);
  SHA256_Update(&outer, pad, sizeof pad);

  // Finishes the caller's inner state, which must therefore be a fresh copy of inner, and hashes
  // the result under a copy of outer. mac is written last, so it may be the buffer that was fed
  // in.
  auto finishMac = [&](SHA256_CTX& in, unsigned char* mac) {
    unsigned char ih[SHA256_DIGEST_LENGTH];
    SHA256_Final(ih, &in);
    SHA256_CTX o = outer;
    SHA256_Update(&o, ih, sizeof ih);
    SHA256_Final(mac, &o);
  };

  // PBKDF2 (RFC 8018, section 5.2): T_i = U_1 ^ U_2 ^ ... ^ U_c.
  std::string out;
  out.reserve(outLen);
  // Each pass yields 32 bytes and the last is cut to fit: 40 bytes take two passes, 32 and 8. The
  // length does not enter the hash, so a shorter output is a prefix of a longer one.
  for (std::uint32_t block = 1; out.size() < outLen; ++block) {
    unsigned char u[SHA256_DIGEST_LENGTH], t[SHA256_DIGEST_LENGTH];
    // The block number is hashed as four big-endian bytes, whatever the byte order of the machine;
    // another order would derive different keys.
    const unsigned char be[4] = {static_cast<unsigned char>(block >> 24),
                                 static_cast<unsigned char>(block >> 16),
                                 static_cast<unsigned char>(block >> 8),
                                 static_cast<unsigned char>(block)};
    SHA256_CTX in = inner;
    SHA256_Update(&in, salt.data(), salt.size());
    SHA256_Update(&in, be, sizeof be);
    finishMac(in, u);
    std::memcpy(t, u, sizeof t);
    // Starts at 1 because U_1 is already in t, so an iteration count of 1 skips the loop. Nearly
    // all the time of a large count is spent here, with two short hashes per round.
    for (std::uint32_t k = 1; k < iterations; ++k) {
      in = inner;
      SHA256_Update(&in, u, sizeof u);
      finishMac(in, u);
      for (int j = 0; j < SHA256_DIGEST_LENGTH; ++j) t[j] ^= u[j];
    }
    out.append(reinterpret_cast<const char*>(t),
               std::min<std::size_t>(sizeof t, outLen - out.size()));
  }
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(pad, sizeof pad);
  return out;
}

namespace {

// HMAC-SHA256 (RFC 2104) with the inner and outer pad states computed once for its key.
class HmacSha256Key {
public:
  explicit HmacSha256Key(std::string_view key) {
    unsigned char k[SHA256_CBLOCK] = {};
    if (key.size() > SHA256_CBLOCK) SHA256(U(key), key.size(), k);
    else if (!key.empty()) std::memcpy(k, key.data(), key.size());
    unsigned char pad[SHA256_CBLOCK];
    for (int i = 0; i < SHA256_CBLOCK; ++i) pad[i] = k[i] ^ 0x36;
    SHA256_Init(&fInner);
    SHA256_Update(&fInner, pad, sizeof pad);
    for (int i = 0; i < SHA256_CBLOCK; ++i) pad[i] = k[i] ^ 0x5C;
    SHA256_Init(&fOuter);
    SHA256_Update(&fOuter, pad, sizeof pad);
    // The pad is the key XORed with a constant and reveals it just as well, so both are wiped. A
    // plain memset before the end of scope could be optimised away.
    OPENSSL_cleanse(k, sizeof k);
    OPENSSL_cleanse(pad, sizeof pad);
  }
  ~HmacSha256Key() {
    OPENSSL_cleanse(&fInner, sizeof fInner);
    OPENSSL_cleanse(&fOuter, sizeof fOuter);
  }
  HmacSha256Key(const HmacSha256Key&) = delete;
  HmacSha256Key& operator=(const HmacSha256Key&) = delete;

  // The MAC of the pieces, one after the other.
  void Mac(std::initializer_list<std::string_view> pieces, unsigned char out[SHA256_DIGEST_LENGTH]) const {
    // Working on copies keeps the object reusable. The pieces are joined without separators, so
    // {"ab", "c"} and {"a", "bc"} give the same MAC. out is written only after all pieces are read
    // and may overlap one of them.
    SHA256_CTX in = fInner;
    for (std::string_view p : pieces) SHA256_Update(&in, p.data(), p.size());
    unsigned char ih[SHA256_DIGEST_LENGTH];
    SHA256_Final(ih, &in);
    SHA256_CTX o = fOuter;
    SHA256_Update(&o, ih, sizeof ih);
    SHA256_Final(out, &o);
    OPENSSL_cleanse(&in, sizeof in);
    OPENSSL_cleanse(&o, sizeof o);
  }

private:
  SHA256_CTX fInner, fOuter;
};

std::string_view View(const unsigned char* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

}  // namespace

std::string HmacSha256(std::string_view key, std::string_view data) {
  unsigned char mac[SHA256_DIGEST_LENGTH];
  HmacSha256Key(key).Mac({data}, mac);
  return std::string(View(mac, sizeof mac));
}

// Held by pointer because HmacSha256Key has no default constructor and cannot be copied, and its
// key is known only after the extract step.
struct THkdfSha256::Impl {
  std::unique_ptr<HmacSha256Key> prk;
};

THkdfSha256::THkdfSha256(std::string_view ikm, std::string_view salt) : fImpl(std::make_unique<Impl>()) {
  // Extract: PRK = HMAC(salt, IKM); an empty salt stands for 32 zero bytes (the same MAC key).
  unsigned char prk[SHA256_DIGEST_LENGTH];
  // The salt is the HMAC key and the input key material the message; swapping them would change
  // every derived key.
  HmacSha256Key(salt).Mac({ikm}, prk);
  fImpl->prk = std::make_unique<HmacSha256Key>(View(prk, sizeof prk));
  OPENSSL_cleanse(prk, sizeof prk);
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
THkdfSha256::~THkdfSha256() = default;

std::string THkdfSha256::Expand(std::string_view info, std::size_t outLen, std::string_view moreInfo) const {
  // The block counter is a single byte starting at 1, so 255 blocks of 32 bytes, 8160 in all, is
  // the limit. It also ends the loop below before i could wrap and repeat a block.
  if (outLen > 255 * std::size_t(SHA256_DIGEST_LENGTH)) throw ERangeError("HKDF output too long");
  // T(i) = HMAC(PRK, T(i-1) | info | i).
  std::string out;
  out.reserve(outLen);
  unsigned char t[SHA256_DIGEST_LENGTH];
  std::size_t tLen = 0;
  for (unsigned char i = 1; out.size() < outLen; ++i) {
    // On the first pass tLen is 0, so T(0) is empty. t is both input and output, which works
    // because Mac writes its result last. info and moreInfo act as one joined text, so callers
    // must keep the combinations distinct.
    fImpl->prk->Mac({View(t, tLen), info, moreInfo, View(&i, 1)}, t);
    tLen = sizeof t;
    out.append(View(t, std::min(sizeof t, outLen - out.size())));
  }
  OPENSSL_cleanse(t, sizeof t);
  return out;
}

std::string HkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info,
                       std::size_t outLen) {
  return THkdfSha256(ikm, salt).Expand(info, outLen);
}

std::string Aes256GcmEncrypt(std::string_view key, std::string_view nonce, std::string_view plain,
                             std::string& tag) {
  CheckGcmArgs(key, nonce);
  CipherCtx c;
  // The order is fixed: choose the cipher, set the nonce length, then give key and nonce. A nonce
  // must never be used twice with the same key, and nothing here checks that; the caller has to
  // ensure it.
  if (EVP_EncryptInit_ex(c.ctx, Aes256Gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, int(kAesGcmNonceSize), nullptr) != 1 ||
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, U(key), U(nonce)) != 1)
    throw ECipherError("Cipher set-up failed");
  std::string out(plain.size(), '\0');
  int len = 0;
  // An empty plaintext skips the update and leaves len at 0, yet still gets a tag.
  if (!plain.empty() &&
      EVP_EncryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(out.data()), &len, U(plain),
                        IntLen(plain.size())) != 1)
    throw ECipherError("Encryption failed");
  unsigned char tail[16];
  int tailLen = 0;
  // GCM holds back no bytes, so this step adds none to out; it completes the tag, which can be
  // read only afterwards.
  if (EVP_EncryptFinal_ex(c.ctx, tail, &tailLen) != 1 || std::size_t(len + tailLen) != plain.size())
    throw ECipherError("Encryption failed");
  std::string t(kAesGcmTagSize, '\0');
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, int(kAesGcmTagSize), t.data()) != 1)
    throw ECipherError("Encryption failed");
  tag = std::move(t);
  return out;
}

bool Aes256GcmDecrypt(std::string_view key, std::string_view nonce, std::string_view cipher,
                      std::string_view tag, std::string& out) {
  CheckGcmArgs(key, nonce);
  // Emptied before the other views are read, so none of them may point into out. A wrong key or
  // nonce size throws earlier and leaves out as it was.
  out.clear();
  if (tag.size() != kAesGcmTagSize) return false;
  CipherCtx c;
  if (EVP_DecryptInit_ex(c.ctx, Aes256Gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, int(kAesGcmNonceSize), nullptr) != 1 ||
      EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, U(key), U(nonce)) != 1)
    throw ECipherError("Cipher set-up failed");
  // The decrypted bytes stay in this local until the tag is verified, so a caller never receives
  // unauthenticated text.
  std::string res(cipher.size(), '\0');
  int len = 0;
  if (!cipher.empty() &&
      EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(res.data()), &len, U(cipher),
                        IntLen(cipher.size())) != 1)
    return false;
  // The control call takes a non-const pointer, hence the copy of the tag.
  std::string t(tag);
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, int(kAesGcmTagSize), t.data()) != 1)
    return false;
  unsigned char tail[16];
  int tailLen = 0;
  // The tag is compared here, so it has to be set before this call. A wrong key, nonce, cipher
  // text or tag all end in the same false.
  if (EVP_DecryptFinal_ex(c.ctx, tail, &tailLen) != 1) return false;
  out = std::move(res);
  return true;
}

}  // namespace zq

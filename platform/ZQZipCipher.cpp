#include "platform/ZQZipCipher.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/ZQCipher.h"

namespace zq {

namespace {

// The key byte of the third key: with t = (key | 2) & 0xFFFF, the bits 8 to 15 of t * (t ^ 1). The
// product is the same whichever of t and t ^ 1 is odd, so it depends on the key's bits 2 to 15 only:
// one lookup in a table of 16384 bytes in place of a multiply.
constexpr std::array<std::uint8_t, 16384> MakeStreamTable() {
  std::array<std::uint8_t, 16384> t{};
  for (std::uint32_t i = 0; i < t.size(); ++i) {
    const std::uint32_t v = (i << 2) | 2u;
    t[i] = std::uint8_t((v * (v ^ 1u)) >> 8);
  }
  return t;
}
constexpr std::array<std::uint8_t, 16384> kStream = MakeStreamTable();


// A CRC-32 register moved on over two bytes at once (x is the register with both bytes xored into
// its low half): the first table is the one-byte table, the second takes a byte through two steps.
constexpr std::array<std::uint32_t, 256> MakeSecondTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t c = crc32detail::kTable[i];
    t[i] = crc32detail::kTable[c & 0xFFu] ^ (c >> 8);
  }
  return t;
}
constexpr std::array<std::uint32_t, 256> kTable2 = MakeSecondTable();

inline std::uint32_t Crc32TwoSteps(std::uint32_t crc, std::uint32_t twoBytes) {
  const std::uint32_t x = crc ^ twoBytes;
  return kTable2[x & 0xFFu] ^ crc32detail::kTable[(x >> 8) & 0xFFu] ^ (x >> 16);
}

constexpr std::uint32_t kMul = 134775813u, kMul2 = kMul * kMul;

struct TKeys {
  std::uint32_t K0, K1, K2;
  inline void Update(std::uint32_t plain) {
    K0 = Crc32Step(K0, plain);
    K1 = (K1 + (K0 & 0xFFu)) * kMul + 1u;
    K2 = Crc32Step(K2, K1 >> 24);
  }
  inline std::uint8_t Stream() const { return kStream[(K2 >> 2) & 0x3FFFu]; }
};

}  // namespace

TZipCipher::TZipCipher(std::string_view password) {
  TKeys k{fKey0, fKey1, fKey2};
  for (const char c : password) k.Update(static_cast<std::uint8_t>(c));
  fKey0 = k.K0;
  fKey1 = k.K1;
  fKey2 = k.K2;
}

std::array<std::uint8_t, kZipCipherHeaderSize> TZipCipher::Header(
    const std::array<std::uint8_t, kZipCipherHeaderSize - 1>& random, std::uint8_t check) {
  std::array<std::uint8_t, kZipCipherHeaderSize> h{};
  std::memcpy(h.data(), random.data(), random.size());
  h[kZipCipherHeaderSize - 1] = check;
  Encrypt(h.data(), h.size());
  return h;
}

std::array<std::uint8_t, kZipCipherHeaderSize> TZipCipher::Header(std::uint8_t check) {
  const std::string r = RandomBytes(kZipCipherHeaderSize - 1);
  std::array<std::uint8_t, kZipCipherHeaderSize - 1> random{};
  std::memcpy(random.data(), r.data(), random.size());
  return Header(random, check);
}

// The keys live in registers for the whole run. Encrypting, the plain bytes are known ahead, so
// each key moves two bytes at a time (its one-byte middle step, which the next key or the key byte
// needs, is worked out beside it): each key's chain of dependent steps is about half as long as a
// byte at a time, which is what bounds the speed.
void TZipCipher::Encrypt(std::uint8_t* data, std::size_t size) {
  TKeys k{fKey0, fKey1, fKey2};
  std::size_t i = 0;
  for (; i + 2 <= size; i += 2) {
    const std::uint32_t p0 = data[i], p1 = data[i + 1];
    const std::uint32_t a0 = (crc32detail::kTable[(k.K0 ^ p0) & 0xFFu] ^ (k.K0 >> 8)) & 0xFFu;
    k.K0 = Crc32TwoSteps(k.K0, p0 | (p1 << 8));
    const std::uint32_t a1 = k.K0 & 0xFFu;
    const std::uint32_t k1a = (k.K1 + a0) * kMul + 1u;
    k.K1 = k.K1 * kMul2 + (a0 * kMul2 + a1 * kMul + kMul + 1u);
    const std::uint32_t q0 = k1a >> 24, q1 = k.K1 >> 24;
    const std::uint32_t k2a = Crc32Step(k.K2, q0);
    data[i] = std::uint8_t(p0 ^ k.Stream());
    data[i + 1] = std::uint8_t(p1 ^ kStream[(k2a >> 2) & 0x3FFFu]);
    k.K2 = Crc32TwoSteps(k.K2, q0 | (q1 << 8));
  }
  for (; i < size; ++i) {
    const std::uint8_t plain = data[i];
    data[i] = std::uint8_t(plain ^ k.Stream());
    k.Update(plain);
  }
  fKey0 = k.K0;
  fKey1 = k.K1;
  fKey2 = k.K2;
}

void TZipCipher::Decrypt(std::uint8_t* data, std::size_t size) {
  TKeys k{fKey0, fKey1, fKey2};
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t plain = std::uint8_t(data[i] ^ k.Stream());
    data[i] = plain;
    k.Update(plain);
  }
  fKey0 = k.K0;
  fKey1 = k.K1;
  fKey2 = k.K2;
}

}  // namespace zq

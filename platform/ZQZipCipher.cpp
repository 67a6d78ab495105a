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


struct TKeys {
  std::uint32_t K0, K1, K2;
  inline void Update(std::uint32_t plain) {
    K0 = Crc32Step(K0, plain);
    K1 = (K1 + (K0 & 0xFFu)) * 134775813u + 1u;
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

// The keys live in registers for the whole run; each byte is three table lookups, a multiply and a
// few logic steps.
void TZipCipher::Encrypt(std::uint8_t* data, std::size_t size) {
  TKeys k{fKey0, fKey1, fKey2};
  for (std::size_t i = 0; i < size; ++i) {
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

#pragma once
// The traditional PKWARE stream cipher of ZIP archives: three 32-bit keys, started from the
// password and moved on by every plain byte (two CRC-32 steps and a linear congruence), and a key
// byte from the third key for each byte. Each CRC-32 step is one lookup in a 256-entry table, with
// no function call per byte. The cipher is weak by today's measure; it is here because every ZIP
// reader opens it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zq {

// CRC-32 (reflected, polynomial 0xEDB88320) a byte at a time: one lookup in a 256-entry table.
namespace crc32detail {
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
inline constexpr std::array<std::uint32_t, 256> kTable = MakeTable();
}  // namespace crc32detail

inline std::uint32_t Crc32Step(std::uint32_t Crc, std::uint32_t Byte) {
  return crc32detail::kTable[(Crc ^ Byte) & 0xFFu] ^ (Crc >> 8);
}

inline constexpr std::size_t kZipCipherHeaderSize = 12;

class TZipCipher {
public:
  explicit TZipCipher(std::string_view password);

  // The header that starts an entry's encrypted data: eleven random bytes (from the cipher layer's
  // random source) and the check byte (the high byte of the entry's CRC-32), encrypted. The keys
  // move on past it, ready for the entry's data.
  std::array<std::uint8_t, kZipCipherHeaderSize> Header(std::uint8_t check);
  // The same with the eleven bytes given (for checks against known data).
  std::array<std::uint8_t, kZipCipherHeaderSize> Header(const std::array<std::uint8_t, kZipCipherHeaderSize - 1>& random,
                                                         std::uint8_t check);

  // In place, continuing the stream.
  void Encrypt(std::uint8_t* data, std::size_t size);
  void Decrypt(std::uint8_t* data, std::size_t size);

private:
  std::uint32_t fKey0 = 0x12345678u, fKey1 = 0x23456789u, fKey2 = 0x34567890u;
};

}  // namespace zq

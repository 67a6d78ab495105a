#pragma once
// Utility routines of the financial-item core shared with the rest of the library.
#include <cstdint>
#include <string>

namespace zq {

// A unique 32-bit identifier made from Text: MakeUniqueID of Text, drawn again until the absolute
// value of the signed result is at least 1000 (small numbers are reserved for fixed identifiers).
// Never fails.
std::int32_t NewUniqueID(const std::string& text);

}  // namespace zq

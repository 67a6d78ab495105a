#pragma once
// Identifiers: 32-bit and 64-bit numbers as short texts and back, CRC-32, unique identifiers and
// change-log times.
//
// Three encodings that are not interchangeable:
// - base 224: one byte per digit, least significant first, digit d stored as the byte d + 32
//   (IntToStr224 / StrToInt224; the plan-database header, the model list, allocation shares);
// - base 62: digits "0"-"9", "A"-"Z", "a"-"z", least significant first, padded with "0"
//   (IntToStr62 / StrToInt62; UIDs in the text forms of parties, allocations and items);
// - radix texts: the usual most-significant-first order with a leading "-" (IntToRadixStr /
//   RadixStrToInt; radix 62 in the text forms of the item classes and the plan model).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ZQDateTime.h"

namespace zq {

// The base-224 digits of Value, least significant first; 0 gives one blank; blanks are appended
// up to Width bytes (no padding when Width <= 0 or the text is long enough).
std::string IntToStr224(std::uint32_t Value, int Width = 0);
// Sum of (byte - 32) * 224^(i-1) over the bytes, with 32-bit wrap-around; "" gives 0. Never fails.
std::int32_t StrToInt224(std::string_view Text);

// The base-62 digits of Value, least significant first; 0 gives "0"; "0" is appended up to Width.
std::string IntToStr62(std::uint32_t Value, int Width = 0);
// The inverse of IntToStr62, with 32-bit wrap-around; "" gives 0. Never fails (text IntToStr62
// cannot make gives a meaningless number).
std::int32_t StrToInt62(std::string_view Text);

// Value of Ch as a digit ("0"-"9" 0..9, "A"-"Z" 10..35, "a"-"z" 36..61), or -1 when Ch is no such
// character or its value is not below Radix.
int RadixDigitValue(char Ch, int Radix);

// Value in Radix, most significant digit first, "-" for negatives, 0 gives "0", no padding. A
// Radix below 2 or above 62 is taken as 10.
std::string IntToRadixStr(std::int32_t Value, int Radix);
std::string Int64ToRadixStr(std::int64_t Value, int Radix);
// The whole part of Value (truncated, clamped to -2^62..2^62) as Int64ToRadixStr. A NaN raises
// EConvertError.
std::string FloatToRadixStr(double Value, int Radix);

// The inverse of IntToRadixStr. An empty Text gives 0 when AllowEmpty, else EConvertError
// "string is empty"; a bad digit, an overflow, a lone "-" or a Radix below 1 raise EConvertError
// with the message: For input string: "<Text>".
std::int32_t RadixStrToInt(std::string_view Text, int Radix, bool AllowEmpty);
std::int64_t RadixStrToInt64(std::string_view Text, int Radix, bool AllowEmpty);
// RadixStrToInt64 as a double.
double RadixStrToFloat(std::string_view Text, int Radix, bool AllowEmpty);

// The CRC-32 of zlib and PNG (reflected polynomial EDB88320, initial and final value FFFFFFFF)
// over the bytes of Text; "" gives 0.
std::uint32_t StrCRC32(std::string_view Text);

// A unique identifier: the CRC-32 of Text followed by the current date and time and by a random
// number in [0, 1), both written as decimal numbers with "."; two calls with the same Text in the
// same instant hash different texts.
std::int32_t MakeUniqueID(std::string_view Text);

// Change-log time: whole seconds from 1 January 2000 00:00 to DateTime; 0 for any moment before
// it (or a NaN); clamped to the largest 32-bit value after 19 January 2068.
std::int32_t SecondsSince2000(TDateTime DateTime);

// Unit start-up: seeds the random generator from the clock and keeps the time of 1 January 2000.
void InitQvCrypt();
void DoneQvCrypt();

}  // namespace zq

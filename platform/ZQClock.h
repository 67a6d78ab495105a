#pragma once
// The clock and the random generator of the library. Tests fix both; the program uses the system's.
#include <cstdint>

#include "platform/ZQDateTime.h"

namespace zq {

// The current local date and time as a day number.
TDateTime Now();
// Today's date (whole day).
TDateTime Date();
// Fixes the clock to a constant value (tests); SetNowSource(nullptr) returns to the system clock.
void SetFixedNow(TDateTime value);
void SetNowSource(TDateTime (*source)());

// A random whole number 0 <= r < range (range > 0), or 0 when range <= 0.
int Random(int range);
// A random double 0 <= r < 1.
double RandomFloat();
// Seeds the generator from the clock (the program's start-up).
void Randomize();
// Seeds the generator with a fixed value (tests).
void RandSeed(std::uint32_t seed);

}  // namespace zq

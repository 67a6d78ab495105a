/*
 * Supplies the current time and random numbers from two pieces of shared state: a replaceable time
 * source and one generator. Now asks the source when one is set, else the system clock, and Date
 * truncates Now, so fixing the clock fixes both.
 */
#include "platform/ZQClock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

namespace zq {

namespace {

// The fixed clock of the tests: a source, or a fixed value when the source is FixedNow.
TDateTime (*gNowSource)() = nullptr;
TDateTime gFixedNow = 0;
TDateTime FixedNow() { return gFixedNow; }

std::mt19937& Generator() {
  // The constant seed makes each run draw the same sequence until Randomize or RandSeed is called.
  static std::mt19937 gen(5489u);
  return gen;
}

TDateTime SystemNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // tm_year counts from 1900 and tm_mon from 0; a leap second (60) becomes 59, because EncodeTime
  // throws above that.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, int(ms));
}

}  // namespace

TDateTime Now() {
  return gNowSource ? gNowSource() : SystemNow();
}

TDateTime Date() { return std::trunc(Now()); }

void SetFixedNow(TDateTime value) {
  gFixedNow = value;
  gNowSource = FixedNow;
}

void SetNowSource(TDateTime (*source)()) { gNowSource = source; }

int Random(int range) {
  // The distribution needs its upper bound, range - 1, to be at least 0; Random(6) gives 0 to 5.
  if (range <= 0) return 0;
  std::uniform_int_distribution<int> dist(0, range - 1);
  return dist(Generator());
}

double RandomFloat() {
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  return dist(Generator());
}

void Randomize() {
  auto seed = static_cast<std::uint32_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count() ^ std::random_device{}());
  Generator().seed(seed);
}

void RandSeed(std::uint32_t seed) { Generator().seed(seed); }

}  // namespace zq

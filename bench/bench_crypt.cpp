// Cost of one password encryption and one decryption of a short text (a name or a comment),
// which is dominated by the key derivation (kPswKdfIterations rounds of PBKDF2-HMAC-SHA256).
// The iteration count is chosen so that one decryption stays within a few milliseconds.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/ZQfnCryptUtils2.h"

namespace {

const std::string kText = "Comment of a confidential plan";
const std::string kPassword = "A password of the plan database";

void BM_EncryptStrPsw(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zq::EncryptStrPsw(kText, kPassword));
  state.counters["iterations_kdf"] = double(zq::kPswKdfIterations);
}
BENCHMARK(BM_EncryptStrPsw)->Unit(benchmark::kMillisecond);

void BM_DecryptStrPsw(benchmark::State& state) {
  const std::string enc = zq::EncryptStrPsw(kText, kPassword);
  for (auto _ : state) benchmark::DoNotOptimize(zq::DecryptStrPsw(enc, kPassword));
  state.counters["iterations_kdf"] = double(zq::kPswKdfIterations);
}
BENCHMARK(BM_DecryptStrPsw)->Unit(benchmark::kMillisecond);

// A wrong password costs the same derivation before the tag check fails.
void BM_DecryptStrPswWrongPassword(benchmark::State& state) {
  const std::string enc = zq::EncryptStrPsw(kText, kPassword);
  for (auto _ : state) {
    try {
      zq::DecryptStrPsw(enc, "wrong");
    } catch (const zq::EInvalidData&) {
    }
  }
}
BENCHMARK(BM_DecryptStrPswWrongPassword)->Unit(benchmark::kMillisecond);

void BM_MakeConfidentialKey(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        zq::MakeConfidentialKey("Prefix123", "Suffix456", kPassword, "", "MaskOfTwentySixCharacters!"));
}
BENCHMARK(BM_MakeConfidentialKey)->Unit(benchmark::kMicrosecond);

void BM_MD5HexStr_64KiB(benchmark::State& state) {
  const std::string data(65536, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(zq::MD5HexStr(data));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}
BENCHMARK(BM_MD5HexStr_64KiB);

}  // namespace

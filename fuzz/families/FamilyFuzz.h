// The cases of the item families' fuzz target. Each family adds its cases in its own source
// (fuzz/families/<Family>.cpp); a case reads the fuzzer's text into a fresh plan and aborts when a
// promise breaks (an error that is not one of the library's, a text that reads but does not write
// back equal, a read outside the text).
#pragma once

#include <string>
#include <vector>

namespace zqtest {
class PlanFixture;
}

namespace zqfuzz {

struct TFamilyFuzzCase {
  std::string Name;
  // Runs one input. F is a personal plan with participants of every kind.
  void (*Run)(zqtest::PlanFixture& F, const std::string& Text);
};

// Aborts the run: a promise of the case broke.
[[noreturn]] void Fail(const char* What);

void AddLoanCases(std::vector<TFamilyFuzzCase>& Cases);
void AddAssetCases(std::vector<TFamilyFuzzCase>& Cases);
void AddAccountCases(std::vector<TFamilyFuzzCase>& Cases);

}  // namespace zqfuzz

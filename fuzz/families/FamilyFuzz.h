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

// The settings round trip of one item class, the case most families need: an item of the
// class made through the registry (from an entry of that item class row) in F takes Text as its
// settings (each name once: later lines of a name are dropped), then runs DecodeSpecProps,
// AfterLoaded and EncodeSpecProps twice; the run aborts when
// the second write differs from the first or an error other than the library's escapes.
void SettingsRoundTrip(zqtest::PlanFixture& F, int ItemClassRow, const std::string& Text);
// The case of a class row: Cases.push_back({"TClass", &SettingsRoundTripCase<Row>}).
template <int ItemClassRow>
void SettingsRoundTripCase(zqtest::PlanFixture& F, const std::string& Text) {
  SettingsRoundTrip(F, ItemClassRow, Text);
}

void AddLoanCases(std::vector<TFamilyFuzzCase>& Cases);
void AddAssetCases(std::vector<TFamilyFuzzCase>& Cases);
void AddAccountCases(std::vector<TFamilyFuzzCase>& Cases);
void AddCorporateCases(std::vector<TFamilyFuzzCase>& Cases);
void AddCorpPoolCases(std::vector<TFamilyFuzzCase>& Cases);
void AddTrustCases(std::vector<TFamilyFuzzCase>& Cases);
void AddPersonalCases(std::vector<TFamilyFuzzCase>& Cases);
void AddRetPlanCases(std::vector<TFamilyFuzzCase>& Cases);
void AddMoreCases(std::vector<TFamilyFuzzCase>& Cases);
void AddCorpMoreCases(std::vector<TFamilyFuzzCase>& Cases);
void AddAccountXCases(std::vector<TFamilyFuzzCase>& Cases);
void AddPolicyCases(std::vector<TFamilyFuzzCase>& Cases);
void AddPensionCases(std::vector<TFamilyFuzzCase>& Cases);
// Registered plans' yearly withdrawals and the successors' value (fuzz/families/RetPlansWD.cpp).
void AddRetPlanWDCases(std::vector<TFamilyFuzzCase>& Cases);
void AddIncomeFundCases(std::vector<TFamilyFuzzCase>& Cases);
void AddRRSPCases(std::vector<TFamilyFuzzCase>& Cases);
void AddCorpPensionCases(std::vector<TFamilyFuzzCase>& Cases);
void AddCorpLinkCases(std::vector<TFamilyFuzzCase>& Cases);
void AddPensionPlanCases(std::vector<TFamilyFuzzCase>& Cases);
void AddSavingsPlanCases(std::vector<TFamilyFuzzCase>& Cases);
// The trust projection's settings texts (fuzz/families/TrustProjection.cpp).
void AddTrustProjectionCases(std::vector<TFamilyFuzzCase>& Cases);
// The texts the corporate and trust queries read (fuzz/families/ProjectionQueries.cpp).
void AddProjectionQueryCases(std::vector<TFamilyFuzzCase>& Cases);

}  // namespace zqfuzz

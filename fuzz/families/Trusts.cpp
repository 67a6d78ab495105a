// Cases of the item families' fuzz target for the trust items: the settings texts of the
// allocations, distributions, beneficiaries, settlors and the automatic-withdrawal record, the
// record's "UID62|value;" pay texts and its "ID~value" optimised incomes.
#include "fuzz/families/FamilyFuzz.h"

#include <cmath>
#include <string>
#include <vector>

#include "items/more/ZQFnTrustItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

TTrAutoWD* NewFuzzRecord(zqtest::PlanFixture& F) {
  if (!F.Entry(zqtest::trusts::kTrAutoWD)) zqtest::AddTrustEntries(*F.Chart);
  TFinItem* item = F.NewItem(zqtest::trusts::kTrAutoWD);
  item->DecodeSpecProps();
  item->AfterLoaded();
  auto* r = ItemAs<TTrAutoWD>(item);
  if (!r) Fail("the withdrawal record's entry does not make a withdrawal record");
  return r;
}

// A year's pay text of the record: reading never fails, and a value set for a party reads back.
void RunWithdrawalText(zqtest::PlanFixture& F, const std::string& Text) {
  TTrAutoWD* r = NewFuzzRecord(F);
  F.AddPay(r, 2025, 100, {{F.Trust, 100}});
  r->PayByYear(2025)->SetProps(Text);
  (void)r->GetValByPartyYear(2025, F.Paul->UID);
  bool changed = false;
  r->AddValByPartyYear(2025, F.Paul->UID, 10, 1e12, changed);
  r->SetValByPartyYear(2025, F.Mary->UID, 25);
  if (r->GetValByPartyYear(2025, F.Mary->UID) != 25) Fail("a party's withdrawal does not read back");
  if (!std::isfinite(r->NomValByYear(2025)) && std::isfinite(r->GetValByPartyYear(2025, F.Paul->UID)))
    Fail("the year's total is lost");
}

// The optimised incomes of a year: reading never fails and an added party reads back.
void RunOptimisedIncomeText(zqtest::PlanFixture& F, const std::string& Text) {
  TTrAutoWD* r = NewFuzzRecord(F);
  r->ValuesForOptimizedIncome.PutVal(2025, Text);
  (void)r->GetOptimizedIcomeValByPartyYear(2025, 7);
  r->SetOptimizedIcomeValByPartyYear(2025, 987654, 12);
  if (r->GetOptimizedIcomeValByPartyYear(2025, 987654) != 12) Fail("an optimised income does not read back");
}

}  // namespace

void AddTrustCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TTrAutoWD pay text", &RunWithdrawalText});
  Cases.push_back({"TTrAutoWD optimised incomes", &RunOptimisedIncomeText});
  Cases.push_back({"TTrBenefAllocation", &SettingsRoundTripCase<165>});
  Cases.push_back({"TTrustDistributions", &SettingsRoundTripCase<221>});
  Cases.push_back({"TIncomeTrBenef", &SettingsRoundTripCase<161>});
  Cases.push_back({"TTrBeneficiaryImp", &SettingsRoundTripCase<181>});
  Cases.push_back({"TTrSettlor", &SettingsRoundTripCase<163>});
  Cases.push_back({"TTrAutoWD", &SettingsRoundTripCase<183>});
  Cases.push_back({"TPortfolioITF", &SettingsRoundTripCase<191>});
}

}  // namespace zqfuzz

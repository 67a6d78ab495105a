// Cases of the item families' fuzz target for the trust projection's settings texts: the
// distributed income types of a trust's automatic withdrawals ("DisTypes"), the persons an
// expense distributes to ("PersDistrib") and the beneficiary item a personal expense names
// ("BenefUID"). Reading any text never fails and never reads outside it.
#include "fuzz/families/FamilyFuzz.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "projection/trust/ZQFnGQDistribute.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

// Each group of entries is added only when one entry standing for it is not found in the chart, so
// calling this again on the same fixture does not add a group twice.
void TpEntries(zqtest::PlanFixture& F) {
  if (!F.Entry(zqtest::trusts::kTrAutoWD)) zqtest::AddTrustEntries(*F.Chart);
  if (!F.Entry(zqtest::trustproj::kOtherExpense)) zqtest::AddTrustProjectionEntries(*F.Chart);
  if (!F.Entry(zqtest::projq::kTrustDistributions)) zqtest::AddProjectionQueryEntries(*F.Chart);
}

// Makes an item owned 100% by the trust, with one child for each direct child of its entry. The
// setting has to be in place before DecodeSpecProps, and the children are decoded before their
// parent; AfterLoaded comes last. A caller that changes SpecProps afterwards must decode again if
// the decoded fields matter.
TFinItem* TpTrustItem(zqtest::PlanFixture& F, std::int32_t Entry, const std::string& Setting) {
  TFinItem* item = F.NewItem(Entry);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(F.Trust, 100);
  if (!Setting.empty()) item->SpecProps().Add(Setting);
  for (const auto& ce : F.Entry(Entry)->Children) F.NewItem(ce.get(), item)->DecodeSpecProps();
  item->DecodeSpecProps();
  item->AfterLoaded();
  return item;
}

// The text is used twice: as the record's own setting, which Run may meet, and directly as the
// argument of TotalOf. Nothing is caught here, so an exception from either leaves the case.
void RunDistributedTypes(zqtest::PlanFixture& F, const std::string& Text) {
  TpEntries(F);
  auto* autoWD = ItemAs<TTrAutoWD>(TpTrustItem(F, zqtest::trusts::kTrAutoWD, ""));
  if (!autoWD) Fail("the withdrawal record's entry does not make a withdrawal record");
  autoWD->SpecProps().SetValue("DisTypes", Text);
  autoWD->AutoYearFrom = 2024;
  autoWD->AutoYearTo = 2030;
  TFinItem* benef = TpTrustItem(F, zqtest::trusts::kIncomeBenef, "");
  // The participant is set after the helper has already decoded the item, hence the second decode.
  benef->SpecProps().SetValue("ParticipantUID", IntToStr62(F.Paul->UID, 0));
  benef->DecodeSpecProps();
  autoWD->SetValByPartyYear(2025, F.Paul->UID, 1000);
  // Four pools of 400 make 1600 in all; Paul's 1000 is more than two of them hold (800) but less
  // than the four together.
  for (const char* pool : {"ELIGD_P", "ORDIND_P", "CAP_P", "BUSINC_PC"})
    F.Model->Balance->FindOrAdd(pool)->FindOrAdd(2025)->SetVal(F.Trust->ID, 400);
  F.Trust->EndOfCalcYear = EncodeDate(2025, 12, 31);
  TTrustIncomeDistribution d(*F.Model, *F.Trust, 2025);
  const double total = d.TotalOf(Text);
  // NaN compares false with 0, so the sign test alone would let it through.
  if (!std::isfinite(total) || total < 0) Fail("the distributable total is not a sum of pools");
  d.Run();
}

void RunPersonalShares(zqtest::PlanFixture& F, const std::string& Text) {
  TpEntries(F);
  TFinItem* e = TpTrustItem(F, zqtest::trustproj::kOtherExpense, "");
  e->SpecProps().SetValue("PersDistrib", Text);
  F.AddPay(e, 2025, 1000, {{F.Trust, 100}});
  TIndDblList out;
  F.Model->GetPersDistr(F.Trust->ID, F.Paul->UID, out);
  // The only pay lies in 2025, so one year is the most to expect; none is accepted too, as the
  // text may give Paul no share.
  if (out.Count() > 1) Fail("one pay made more than one year");
}

void RunBeneficiaryUID(zqtest::PlanFixture& F, const std::string& Text) {
  TpEntries(F);
  TFinItem* e = TpTrustItem(F, zqtest::trustproj::kPersonalExpense, "");
  e->SpecProps().SetValue("BenefUID", Text);
  TStringList names;
  F.Model->GQGetExpenses(F.Trust->ID, names);
  // The count must be one whatever the text names, so an unreadable beneficiary may neither drop
  // the expense nor list it twice.
  if (names.Count() != 1) Fail("the personal expense is not listed once");
}

}  // namespace

// Appends to the list, keeping the cases already in it.
void AddTrustProjectionCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"DisTypes", &RunDistributedTypes});
  Cases.push_back({"PersDistrib", &RunPersonalShares});
  Cases.push_back({"BenefUID", &RunBeneficiaryUID});
}

}  // namespace zqfuzz

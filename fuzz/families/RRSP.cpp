// Cases of the item families' fuzz target for the retirement savings plans: the room entries of a
// limit pay, the props of an edited deduction pay run through the schedule, a beneficiary
// record's text, and the settings texts of the plan, the deduction, the employee-income link and
// the trust's pension plan contribution.
#include "fuzz/families/FamilyFuzz.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

namespace {

using namespace zq;

// "type,item,party,amt;...": what reads writes a text that reads back to the same text.
void RunRoomEntries(zqtest::PlanFixture&, const std::string& Text) {
  const std::string once = WriteRRSPRoomEntries(ReadRRSPRoomEntries(Text));
  if (WriteRRSPRoomEntries(ReadRRSPRoomEntries(once)) != once) Fail("the room entries do not write back equal");
  for (const TRRSPRoomEntry& e : ReadRRSPRoomEntries(Text))
    if (!std::isfinite(e.Amount)) Fail("a room entry reads as no number");
}

// "flag,unused,contrib,requested" on every pay of an edited schedule: each claim stays within
// what is available, and a second run claims the same.
void RunDeductionProps(zqtest::PlanFixture& F, const std::string& Text) {
  zqtest::AddRRSPEntries(*F.Chart);
  auto* d = ItemAs<TRRSPDeduction>(F.NewItem(zqtest::rrsp::kDeduction));
  if (!d) Fail("the deduction entry does not make a deduction");
  d->ItemOwners = std::make_unique<TItemOwners>();
  d->ItemOwners->AddShare(F.Paul, 2);
  d->SetdtStart(EncodeDate(2024, 1, 1));
  d->SetdtEnd(EncodeDate(2030, 1, 1));
  F.Paul->LifeExp = EncodeDate(2030, 6, 1);
  F.Paul->SetTaxVal(TAX_UNDEDRRSP, 1000);
  for (std::int32_t y = 2024; y <= 2030; ++y) F.AddPay(d, y, 500, {{F.Paul, 100}})->SetProps(Text);
  d->EDITDED = true;
  try {
    d->Calculate();
    std::vector<double> first;
    for (const TPay* p : *d->Pays()) {
      if (!std::isfinite(p->NomVal()) || p->NomVal() < 0) Fail("a claim is no number or negative");
      if (p->NomVal() > 1000 + 0.5) Fail("a claim exceeds what is available");
      first.push_back(p->NomVal());
    }
    d->Calculate();
    if (int(first.size()) != d->Pays()->Count()) Fail("a second run makes another schedule");
    for (int i = 0; i < d->Pays()->Count(); ++i)
      if (std::fabs(d->Pays()->Get(i)->NomVal() - first[std::size_t(i)]) > 1e-6) Fail("a second run claims another amount");
  } catch (const zq::Exception&) {
    // a refused text is the library's answer
  }
}

// "a|b|c|d|e|f": what reads writes a text that reads back to the same text.
void RunBeneficiaryText(zqtest::PlanFixture&, const std::string& Text) {
  TRRSPBeneficiary b;
  b.SetAsString(Text);
  const std::string once = b.AsString();
  TRRSPBeneficiary c;
  c.SetAsString(once);
  if (c.AsString() != once) Fail("a beneficiary record does not write back equal");
}

}  // namespace

void AddRRSPCases(std::vector<TFamilyFuzzCase>& Cases) {
  using namespace zqtest;
  Cases.push_back({"RRSP room entries", &RunRoomEntries});
  Cases.push_back({"RRSP deduction props", &RunDeductionProps});
  Cases.push_back({"RRSP beneficiary text", &RunBeneficiaryText});
  Cases.push_back({"TRRSP", &SettingsRoundTripCase<rrsp::kRowRRSP>});
  Cases.push_back({"TRRSPDeduction", &SettingsRoundTripCase<rrsp::kRowDeduction>});
  Cases.push_back({"TPortfolioFundEmployeeIncome", &SettingsRoundTripCase<rrsp::kRowFundEmployeeIncome>});
  Cases.push_back({"TGQIPPContrib", &SettingsRoundTripCase<rrsp::kRowGQIPP>});
}

}  // namespace zqfuzz

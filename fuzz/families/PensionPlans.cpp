// Cases of the item families' fuzz target for the employer pension plans and the education
// savings plan: the settings of each class round trip; the beneficiary records, the transfer
// targets, the withdrawal parts and the instalment lines are read without failing and give
// finite amounts.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/families/FamilyFuzz.h"
#include "items/plans/ZQFnDBP.h"
#include "items/plans/ZQFnDPSP.h"
#include "items/plans/ZQFnIPP.h"
#include "items/plans/ZQFnRESP.h"
#include "platform/ZQException.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/PensionTestUtil.h"

namespace zqfuzz {

namespace {

using namespace zq;
namespace pp = zqtest::pensions;

void CheckFinite(const TFinItem* Item) {
  if (Item->Pays())
    for (const TPay* p : *Item->Pays())
      if (!std::isfinite(p->NomVal())) Fail("a pension or education plan wrote an amount that is not finite");
  for (const TFinItem* c : Item->Children) CheckFinite(c);
}

TRESP* Resp(zqtest::PlanFixture& F) {
  TRESP* p = zqtest::PensionPlan<TRESP>(F, pp::kRESP, F.Kid, 2010, 2030);
  if (!p) Fail("the registry does not make an education savings plan");
  p->AfterLoaded();
  return p;
}

// The text as a beneficiary record of the plan's child, read back by the plan and written again.
void RunBeneficiaryRecord(zqtest::PlanFixture& F, const std::string& Text) {
  try {
    TRESP* p = Resp(F);
    p->SpecProps().SetValue("RESPBeneficiaries" + std::to_string(F.Kid->ID), Text);
    p->AfterLoaded();
    if (p->RESPBeneficiaries->Count() != 1) Fail("the plan's child is not its beneficiary");
    const std::string once = p->RESPBeneficiaries->Get(0)->AsString();
    TRRSPBeneficiary again;
    again.SetAsString(once);
    if (again.AsString() != once) Fail("a beneficiary record does not read back equal");
    if (again.WdNum < 1 || again.WdNum > 4) Fail("a beneficiary record with withdrawal years outside 1 to 4");
  } catch (const zq::Exception&) {
  }
}

// The text as the plan's transfer targets in its transfer year.
void RunTransferTargets(zqtest::PlanFixture& F, const std::string& Text) {
  try {
    TRESP* p = Resp(F);
    TRESP* q = zqtest::PensionPlan<TRESP>(F, pp::kRESP2, F.Kid, 2024, 2040);
    p->SpecProps().SetValue("TransferYear", "2024");
    p->SpecProps().SetValue("TransferItemID", Text);
    double g = 1000, r = 500;
    const double out = p->GetTransferOutValue(2024, g, r, 5000);
    if (!std::isfinite(out) || !std::isfinite(g) || !std::isfinite(r)) Fail("a residue that is not a number");
    double g2 = 0, r2 = 0;
    if (!std::isfinite(q->GetTransferInValue(2024, g2, r2))) Fail("a transfer in that is not a number");
    CheckFinite(p);
  } catch (const zq::Exception&) {
  }
}

// The text as a withdrawal pay's props: capped, split and made taxable.
void RunWithdrawalParts(zqtest::PlanFixture& F, const std::string& Text) {
  try {
    TRESP* p = Resp(F);
    if (!p->Withdraw) Fail("an education savings plan without withdrawals");
    TPay* w = F.AddPay(p->Withdraw, 2024, 700, {{F.Kid, 100}});
    w->SetProps(Text);
    p->OnAdjustWithdrawal(w);
    p->SetWDPayProps(w);
    double a = 0, b = 0, c = 0;
    p->DistributeAutoWithdrawals(w, a, b, c, 300, 200, 100);
    if (a + b + c > 700 + 1e-6) Fail("a withdrawal split into more than it is");
    w->SetProps(Text);
    p->CalcWShares();
    CheckFinite(p);
  } catch (const zq::Exception&) {
  }
}

// The text as the profit sharing plan's instalment lines.
void RunInstalmentLines(zqtest::PlanFixture& F, const std::string& Text) {
  try {
    auto* p = zqtest::PensionPlan<TDPSP>(F, pp::kDPSP, F.Paul, 2024, 2030);
    if (!p) Fail("the registry does not make a profit sharing plan");
    p->AfterLoaded();
    p->ssInst->SetText(Text);
    p->ApplyInstalments();
    CheckFinite(p);
  } catch (const zq::Exception&) {
  }
}

}  // namespace

void AddPensionPlanCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"RESPBeneficiaries record", &RunBeneficiaryRecord});
  Cases.push_back({"TransferItemID", &RunTransferTargets});
  Cases.push_back({"withdrawal parts", &RunWithdrawalParts});
  Cases.push_back({"instalment lines", &RunInstalmentLines});
  Cases.push_back({"TDBP", &SettingsRoundTripCase<zqtest::pensions::kRowDBP>});
  Cases.push_back({"TDBPCommute", &SettingsRoundTripCase<zqtest::pensions::kRowCommute>});
  Cases.push_back({"TDPSP", &SettingsRoundTripCase<zqtest::pensions::kRowDPSP>});
  Cases.push_back({"TIPP", &SettingsRoundTripCase<zqtest::pensions::kRowIPP>});
  Cases.push_back({"TRESP", &SettingsRoundTripCase<zqtest::pensions::kRowRESP>});
}

}  // namespace zqfuzz

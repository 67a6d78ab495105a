// Instalments, business investment losses, other deductions and the capital beneficiaries of an
// imported pension plan.
#include <gtest/gtest.h>

#include "items/more/ZQFnDeductions.h"
#include "items/more/ZQFnRDSP.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "platform/ZQDateTime.h"
#include "tests/items/more/MoreFixture.h"

namespace {

using namespace zq;
namespace m = zqtest::more;

// Small deduction items are built for a participant, given pays or settings, and then put through
// the one call that recalculates them: a date shift, the end of an edit, a merge or a resolve. The
// checks read the resulting pays by year, amount and share. Other tests cover damaged settings,
// the dates a profit-sharing plan takes from the income behind it, and the lookup of a plan's
// child by its role.
class DeductionsTest : public zqtest::MoreFixture {};

TEST_F(DeductionsTest, InstalmentsKeepElevenYearsFromTheLaterOfStartAndPlanYear) {
  // The plan date is set to 2025, so the start of 2030 asked for below is the later of the two and
  // opens the eleven years.
  TCurDateGuard date(static_cast<std::int32_t>(EncodeDate(2025, 3, 1)));
  auto* inst = Make<TInstallments>(m::kInstallments, fx.Paul);
  // Both pays lie outside 2030 to 2040, so neither amount survives the shift. Their shares still
  // matter, because the years that are filled in copy the first pay.
  fx.AddPay(inst, 2026, 800, {{fx.Paul, 100}});
  fx.AddPay(inst, 2045, 900, {{fx.Paul, 100}});
  inst->ShiftDate(EncodeDate(2030, 1, 1), EncodeDate(2050, 12, 31), nullptr, false);
  // The requested end of 2050 is cut back: eleven years from 2030 end in 2040.
  ASSERT_EQ(inst->Pays()->Count(), 11);
  EXPECT_EQ(inst->Pays()->Get(0)->Year(), 2030);
  EXPECT_EQ(inst->Pays()->Last()->Year(), 2040);
  EXPECT_DOUBLE_EQ(Nom(inst, 2035), 0);
  EXPECT_EQ(inst->PayByYear(2035)->Get(0)->Party, fx.Paul);  // new years copy the first pay
  EXPECT_TRUE(inst->Status().Contains(isDirty));

  // With the end before the start, both dates fall on the earlier one.
  inst->ShiftDate(EncodeDate(2033, 6, 1), EncodeDate(2031, 6, 1), nullptr, false);  // end first
  EXPECT_DOUBLE_EQ(inst->dtStart(), EncodeDate(2031, 6, 1));
  EXPECT_DOUBLE_EQ(inst->dtEnd(), EncodeDate(2031, 6, 1));

  auto* empty = Make<TInstallments>(m::kInstallments, fx.Paul);  // no pay to copy: none made
  empty->ShiftDate(EncodeDate(2030, 1, 1), EncodeDate(2050, 12, 31), nullptr, false);
  EXPECT_TRUE(empty->Pays()->Empty());
}

TEST_F(DeductionsTest, ABusinessInvestmentLossDeductsItsRateInThePlanYear) {
  auto* abil = Make<TABILs>(m::kABIL, fx.Paul);
  abil->SpecProps().SetValue("ABIL", "10000");
  abil->DecodeSpecProps();
  // No rate was set, so the default of 50 applies, and 10000 x 50 % gives the 5000 expected below.
  EXPECT_EQ(abil->CapGainsRate, 50);
  abil->FinishEdit();
  ASSERT_EQ(abil->Pays()->Count(), 1);
  EXPECT_EQ(abil->Pays()->Get(0)->Year(), 2024);
  EXPECT_DOUBLE_EQ(Nom(abil, 2024), 5000);
  EXPECT_EQ(abil->Pays()->Get(0)->Get(0)->Party, fx.Paul);
}

TEST_F(DeductionsTest, SettingsOfTheSmallClassesReadDefaultsFromDamagedTexts) {
  auto* abil = Make<TABILs>(m::kABIL, fx.Paul);
  auto* inst = Make<TInstallments>(m::kInstallments, fx.Paul);
  // The texts cover a word, a number too large for a double, a value that is not a number, and one
  // with a valid beginning. The last must not be read as 2.5.
  for (const char* bad : {"x", "1e999", "nan", "2.5.5"}) {
    SCOPED_TRACE(bad);
    for (const char* k : {"ABIL", "CapGainsRate", "DeductibleLoss"}) abil->SpecProps().SetValue(k, bad);
    inst->SpecProps().SetValue("IntRate", bad);
    abil->DecodeSpecProps();
    inst->DecodeSpecProps();
    EXPECT_DOUBLE_EQ(abil->ABIL, 0);
    EXPECT_EQ(abil->CapGainsRate, 50);
    EXPECT_DOUBLE_EQ(inst->IntRate, 0);
  }
  abil->ABIL = 12.5;
  abil->EncodeSpecProps();
  // Encoding replaces the damaged text that the loop left under this key.
  EXPECT_EQ(abil->SpecProps().Values("ABIL"), "12.5");
}

TEST_F(DeductionsTest, ADeadCapitalBeneficiaryPassesItsShareToTheLivingContingentOne) {
  auto* ipp = Make<TIPPImp>(m::kIPPImp, fx.Paul);
  ASSERT_NE(ipp->Benefit, nullptr);
  // Mary (dies 2065) has 60 %, Kid (dies 2090) 40 %; Mary's contingent beneficiaries: Paul (dies
  // 2060) and Kid.
  TSharesList cap, cont;
  cap.AddShare(fx.Mary, 60);
  cap.AddShare(fx.Kid, 40);
  cont.AddShare(fx.Paul, 50);
  cont.AddShare(fx.Kid, 100);
  ipp->SpecProps().SetValue("CapBenef", cap.AsString());
  ipp->SpecProps().SetValue("CapBenefC", cont.AsString());
  TSharesList out;
  ipp->ResolveCapitalBeneficiaries(2070, out);  // Mary has died by 2070, Paul too
  // Kid's own share and the share passed on by Mary are joined in one entry, not listed twice.
  ASSERT_EQ(out.Count(), 1);
  EXPECT_EQ(out.Get(0)->Party, fx.Kid);
  EXPECT_DOUBLE_EQ(out.Get(0)->Share, 100);  // 40 of its own and 100 % of Mary's 60
  // The year before Mary's death in 2065, so nothing passes on yet. The same list is filled again.
  ipp->ResolveCapitalBeneficiaries(2064, out);  // Mary alive: unchanged
  EXPECT_DOUBLE_EQ(out.ShareVal(fx.Mary), 60);
}

TEST_F(DeductionsTest, AnImportedPlansPensionAdjustmentFollowsItsContributions) {
  auto* ipp = Make<TIPPImp>(m::kIPPImp, fx.Paul);
  // The two children are set by hand to plain items, so the merge is tested on these pays alone.
  ipp->RRSPPA = fx.NewItem(100, ipp);
  ipp->Contrib = fx.NewItem(100, ipp);
  fx.AddPay(ipp->RRSPPA, 2020, 7, {{fx.Paul, 100}});  // an old adjustment goes
  fx.AddPay(ipp->Contrib, 2025, 3000, {{fx.Paul, 50}, {fx.Mary, 50}});
  fx.AddPay(ipp->Contrib, 2026, 4000, {{fx.Paul, 100}});
  ipp->MergePensionAdjustment();
  ASSERT_EQ(ipp->RRSPPA->Pays()->Count(), 2);
  EXPECT_EQ(ipp->RRSPPA->PayByYear(2020), nullptr);
  EXPECT_EQ(ipp->RRSPPA->NomValByYear(2025), 3000);
  // The shares come over with the amount, so Mary keeps her half of 2025.
  EXPECT_DOUBLE_EQ(ipp->RRSPPA->PayByYear(2025)->ShareVal(fx.Mary->ID), 50);
  EXPECT_EQ(ipp->RRSPPA->NomValByYear(2026), 4000);
}

TEST_F(DeductionsTest, AProfitSharingPlanEndsWithTheIncomeThatFundsIt) {
  TFinItem* job = fx.NewItemInPlace(m::kIncome);
  job->ItemOwners = std::make_unique<TItemOwners>();
  job->ItemOwners->AddShare(fx.Paul, 2);
  job->SetdtStart(EncodeDate(2020, 1, 1));
  job->SetdtEnd(EncodeDate(2030, 6, 30));
  for (int y = 2024; y <= 2030; ++y) fx.AddPay(job, y, 50000, {{fx.Paul, 100}});
  auto* plan = Make<TEPSP>(m::kEPSP, fx.Paul);
  fx.AddPay(plan, 2024, 1000, {{fx.Paul, 100}});
  EXPECT_DOUBLE_EQ(plan->LastIncDate(), EncodeDate(2030, 6, 30));  // the job's end date
  EXPECT_DOUBLE_EQ(plan->MinDtStart(), EncodeDate(2024, 1, 1));    // the first pay is not the start year's
  // With 2030 disabled, 2029 is the last year with income. The job's own end date no longer fits,
  // so the answer becomes the last day of that year.
  job->PayByYear(2030)->SetEnabled(false);
  EXPECT_DOUBLE_EQ(plan->LastIncDate(), EncodeDate(2029, 12, 31));
  EXPECT_DOUBLE_EQ(plan->MaxDtEnd(), EncodeDate(2029, 12, 31));
}

TEST_F(DeductionsTest, TheAutomaticWithdrawalsDrawFromThePlansOwnChildren) {
  auto* ipp = Make<TIPPImp>(m::kIPPImp, fx.Paul);
  fx.Kid->fDisabled = true;
  auto* rdsp = Make<TRDSP>(m::kRDSP, fx.Kid);
  EXPECT_EQ(autopay::RoleChild(ipp, TAutoPayChild::Benefit), ipp->Benefit);
  EXPECT_EQ(autopay::RoleChild(rdsp, TAutoPayChild::RetWD2), rdsp->RetWD2);
  // Without this check the comparison above would also pass if both pointers were null.
  EXPECT_NE(rdsp->RetWD2, nullptr);
}

}  // namespace

// The locked-in income funds: jurisdictions, the unlocking age, the minimum and the maximum of
// the life income fund, the locked-in and the prescribed fund, and their projection.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/IncomeFundTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
namespace ifd = incomefunds;

class LRIFTest : public ::testing::Test {
protected:
  PlanFixture F;
  TCurDateGuard Date{std::int32_t(EncodeDate(2026, 4, 15))};
  // Paul's fund (born June 1970), withdrawals from 50 (2020), so that 2026 on is no start year.
  TLRIF* Fund(std::int32_t Type, std::int32_t Province, double Value = 100000) {
    auto* f = LoadedFund<TLRIF>(F, ifd::kLRIF, F.Paul, {2025, 2026, 2027, 2028});
    DateTree(f, EncodeDate(2025, 1, 1), EncodeDate(2028, 12, 31));
    f->SetValue(Value);
    f->WDSTART = 50;
    f->PlanTYPE = Type;
    f->Province = Province;
    return f;
  }
};

TEST_F(LRIFTest, JurisdictionsTellWhichFundsTheyHaveAndWhenTheyUnlock) {
  TLRIF* f = Fund(0, -1);
  const struct {
    std::int32_t Prov;
    bool LIF, LRIF, PRIF;
    std::int32_t Unlock;  // of a life income fund
  } cases[] = {{885, true, true, false, 50}, {886, true, false, false, 200}, {887, true, true, true, 65},
               {888, true, false, false, 0}, {892, true, true, false, 55},   {894, true, false, false, 200},
               {895, false, false, true, 55}, {5615, false, false, false, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Prov);
    EXPECT_EQ(f->LIFable(c.Prov), c.LIF);
    EXPECT_EQ(f->LRIFable(c.Prov), c.LRIF);
    EXPECT_EQ(f->PRIFable(c.Prov), c.PRIF);
    f->Province = c.Prov;
    f->PlanTYPE = 0;
    EXPECT_EQ(f->UnlockMinAge(), c.Unlock);
    f->PlanTYPE = 1;
    EXPECT_EQ(f->UnlockMinAge(), 200);
  }
}

TEST_F(LRIFTest, TheJurisdictionIsTheFundsOwnOrThePlans) {
  TLRIF* f = Fund(0, 892);
  EXPECT_EQ(f->AnnProvID(), 892);
  f->Province = -1;
  EXPECT_EQ(f->AnnProvID(), f->TRetPlan::AnnProvID());
  // The setting is stored and read back; a damaged one reads as "take the plan's".
  f->Province = 887;
  f->EncodeSpecProps();
  EXPECT_EQ(f->SpecProps().Values("Province"), "887");
  f->SpecProps().SetValue("Province", "8x7");
  f->DecodeSpecProps();
  EXPECT_EQ(f->Province, -1);
}

TEST_F(LRIFTest, ANewLifeIncomeFundTakesTheJurisdictionWhereItsOwnerLivesWhenWithdrawalsStart) {
  F.Model->Residences->Add(F.Paul->ID, 2000, 894);
  F.Model->Residences->Add(F.Paul->ID, 2035, 892);
  const struct {
    std::int32_t Type;
    bool Owner;
    std::int32_t Province;
  } cases[] = {{0, true, 892}, {1, true, -1}, {0, false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    TLRIF* f = Fund(c.Type, 0);
    TSharesList owners;
    if (c.Owner) owners.AddShare(F.Paul, 100);
    f->AfterNewCreated(&owners);
    EXPECT_EQ(f->WDSTART, 71);  // the age at life expectancy (90) capped, or the default
    EXPECT_EQ(f->Province, c.Province);
  }
}

TEST_F(LRIFTest, AFundUnderTheFederalRulesOnlyTransfersToItsOneEntry) {
  TLRIF* f = Fund(0, 892);
  f->SpecProps().SetValue("TransEntries", "1239,2333");
  std::string ids;
  f->GetTransItemsEntryIDs(false, ids);
  EXPECT_EQ(ids, "1239,2333");
  f->ApplyPBSARule = true;
  f->GetTransItemsEntryIDs(false, ids);
  EXPECT_EQ(ids, "5098");
  f->GetTransItemsEntryIDs(true, ids);
  EXPECT_EQ(ids, "1239,2333");
}

TEST_F(LRIFTest, TheLifeIncomeFundMinimumFollowsTheAgeTable) {
  TLRIF* f = Fund(0, 892);
  const struct {
    std::int32_t Age, Year;
    double Expected;
  } cases[] = {{45, 2026, 1.0 / 45}, {50, 2026, 0.025}, {51, 2026, 0.0256}, {71, 2026, 0.0528},
               {95, 2026, 0.2},      {99, 2026, 0.2},   {60, 2019, 0}};  // 2019: before withdrawals start
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Age);
    EXPECT_DOUBLE_EQ(f->CalcWDMinRate(c.Age, c.Year, 0), c.Expected);
  }
  // Other fund types keep the registered plan's minimum.
  f->PlanTYPE = 1;
  EXPECT_DOUBLE_EQ(f->CalcWDMinRate(71, 2026, 0), RRIFMinFactors[71 - 68]);
}

TEST_F(LRIFTest, TheLifeIncomeFundMaximumFollowsTheJurisdiction) {
  const double v = 100000, g = 4000;
  const struct {
    const char* Name;
    std::int32_t Prov, Age, UnlockAge;
    bool Federal, Prescribed;
    double PrevGrow;
    double Expected;
  } cases[] = {
      {"other jurisdiction, 60", 892, 60, -1, false, false, 0, v * 0.0685},
      {"under 50 takes the age-50 rate", 892, 45, -1, false, false, 0, v * 0.0627},
      {"95 may take everything (1 from 89)", 892, 95, -1, false, false, 0, v},
      {"federal rules", 892, 60, -1, true, false, 0, v * LIFMaxFactorsD[10]},
      {"Alberta", 885, 60, -1, false, false, 0, 6772.80},
      {"Alberta: last year's growth when larger", 885, 60, -1, false, false, 9000, 9000},
      {"Ontario: last year's growth when larger", 892, 60, -1, false, false, 9000, 9000},
      {"the other growth-rule jurisdiction as written", 6209, 60, -1, false, false, 9000, 9000},
      {"Quebec", 894, 60, -1, false, false, 0, v * 0.067},
      {"prescribed rule: value and growth", 892, 60, -1, false, true, 0, v + g},
      {"Ontario, the year before unlocking at 55: half", 892, 54, 55, false, false, 0, (v + g) * 0.5},
      {"Manitoba, the year before unlocking at 65: all", 887, 64, 65, false, false, 0, v + g},
      {"New Brunswick, the year before unlocking: a quarter", 888, 59, 60, false, false, 0, (v + g) * 0.25},
      {"unlocking below the jurisdiction's youngest age changes nothing", 892, 49, 50, false, false, 0,
       v * 0.0627},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLRIF* f = Fund(0, c.Prov);
    f->fUnlockAge = c.UnlockAge;
    f->ApplyPBSARule = c.Federal;
    f->ApplyPRIFRule = c.Prescribed;
    f->CalcPrevYearGrow = c.PrevGrow;
    EXPECT_NEAR(f->CalcWDMax(c.Age, 2027, g, v), c.Expected, 1e-6);
  }
}

// A retirement savings plan follows the life income fund's maximum only when it is locked in: an
// ordinary, spousal or share purchase plan becomes an ordinary income fund, which has none.
TEST_F(LRIFTest, OnlyALockedInSavingsPlanTakesTheLifeIncomeFundMaximum) {
  const struct {
    TRRSPType Type;
    double Expected;
  } cases[] = {{RRSP_RRSP, -1}, {RRSP_SPS, -1}, {RRSP_ESPP, -1}, {RRSP_LIRA, 100000 * 0.0685},
               {RRSP_LIRRSP, 100000 * 0.0685}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Type));
    auto* plan = dynamic_cast<TRRSP*>(LoadedPlan(F, 1239, F.Paul, {2025, 2026, 2027, 2028}));
    ASSERT_NE(plan, nullptr);
    plan->RRSPType = c.Type;
    plan->PlanTYPE = 0;
    plan->Province = 892;
    EXPECT_NEAR(plan->CalcWDMax(60, 2027, 4000, 100000), c.Expected, 1e-6);
  }
}

TEST_F(LRIFTest, ManitobaAddsLastYearsTransfersToTheGrowthFloor) {
  TLRIF* f = Fund(0, 887);
  f->CalcPrevYearGrow = 5000;
  f->CalcPrevTransIn6 = 3000;
  EXPECT_DOUBLE_EQ(f->CalcWDMax(60, 2027, 0, 100000), 8000);
}

TEST_F(LRIFTest, AFullValueAnnuityLeavesNeitherMaximumNorMinimum) {
  AddAnnuityEntries(*F.Chart);
  TLRIF* f = Fund(0, 892);
  auto* ann = dynamic_cast<TAnnuity*>(F.NewItem(annuities::kAnnuity, f));
  ASSERT_NE(ann, nullptr);
  ann->FullValue = true;
  ann->dtPurchase = EncodeDate(2024, 3, 1);
  EXPECT_DOUBLE_EQ(f->CalcWDMax(60, 2027, 0, 100000), -1);
  EXPECT_DOUBLE_EQ(f->CalcWDMinRate(60, 2027, 100000), 0);
}

TEST_F(LRIFTest, TheStartYearIsProratedFromTheBirthMonthExceptWhereTheRulesPayAFullYear) {
  // Born in June: 7 months of the withdrawal start year.
  const struct {
    const char* Name;
    std::int32_t Type, Prov;
    bool Federal;
    double Expected;
  } cases[] = {{"life income fund, Ontario", 0, 892, false, RoundToDecimals(100000 * 0.0685 * 7 / 12, 0)},
               {"life income fund, Manitoba", 0, 887, false, 100000 * 0.067},
               {"life income fund, federal rules", 0, 892, true, 100000 * LIFMaxFactorsD[10]}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLRIF* f = Fund(c.Type, c.Prov);
    f->WDSTART = 60;  // 2030
    f->ApplyPBSARule = c.Federal;
    EXPECT_NEAR(f->CalcWDMax(60, 2030, 0, 100000), c.Expected, 1e-6);
  }
  TLRIF* f = Fund(0, 892);
  f->WDSTART = 60;
  EXPECT_DOUBLE_EQ(f->ApplyWDPartYear(2030, 1200), 700);
  EXPECT_DOUBLE_EQ(f->ApplyWDPartYear(2031, 1200), 1200);
  f->Province = 887;
  EXPECT_DOUBLE_EQ(f->ApplyWDPartYear(2030, 1200), 1200);
}

TEST_F(LRIFTest, TheLockedInFundMayTakeItsMinimumReturnAllowanceAndGain) {
  TLRIF* f = Fund(1, 892);
  f->LRIFInitVal = 90000;
  f->LRIFPrevRet = 500;
  f->STARTYEAR = 2025;
  // This year: the minimum (1/30 at 60), last year's return, 6 % in the first years and the gain.
  const double m = 100000.0 / 30;
  EXPECT_NEAR(f->CalcWDMax(60, 2026, 0, 100000), m + 500 + 6000 + 10000, 1e-6);
  // A transfer in this year is no gain; a later year reads last year's return from the next
  // ownership, and the allowance has ended.
  F.AddPay(f->TransIn, 2027, 4000);
  ASSERT_NE(f->OwnershipNext, nullptr);
  F.AddPay(f->OwnershipNext, 2027, 0)->SetProps("750");
  EXPECT_NEAR(f->CalcWDMax(60, 2028, 0, 100000), m + 750 + 10000 - 4000, 1e-6);
  // Not below 0.
  f->LRIFInitVal = 500000;
  EXPECT_DOUBLE_EQ(f->CalcWDMax(60, 2028, 0, 100000), 0);
}

TEST_F(LRIFTest, ThePrescribedFundMayTakeEverythingWhereItExists) {
  TLRIF* f = Fund(2, 887);
  EXPECT_DOUBLE_EQ(f->CalcWDMax(60, 2027, 4000, 100000), 104000);
  f->Province = 892;
  EXPECT_DOUBLE_EQ(f->CalcWDMax(60, 2027, 4000, 100000), -1);
}

TEST_F(LRIFTest, TheProjectionHoldsTheWithdrawalToTheMaximum) {
  TLRIF* f = Fund(0, 892);
  F.AddPay(f->RetWD, 2027, 50000);
  f->ApplyRate();
  // Age 56 on 1 January 2027, the Ontario schedule on the value at the end of 2026.
  const double v = f->Ownership->PayByYear(2026)->Val();
  EXPECT_NEAR(f->RetWD->PayByYear(2027)->Val(), RoundToDecimals(v * 0.0657, 0), 1);
  EXPECT_LT(f->RetWD->PayByYear(2027)->Val(), 50000);
}

// Alberta and British Columbia hold the withdrawal to their schedule's factor of the age as
// published: 0.0651 at 56 (the formula behind the schedule would give 0.0650697).
TEST_F(LRIFTest, TheProjectionHoldsTheWithdrawalToTheWesternScheduleAsPublished) {
  for (std::int32_t prov : {885, 886}) {
    SCOPED_TRACE(prov);
    TLRIF* f = Fund(0, prov);
    F.AddPay(f->RetWD, 2027, 50000);
    f->ApplyRate();
    const double v = f->Ownership->PayByYear(2026)->Val();
    EXPECT_NEAR(f->RetWD->PayByYear(2027)->Val(), RoundToDecimals(v * 0.0651, 0), 1e-6);
  }
}

TEST_F(LRIFTest, APrescribedFundProjectsAsAnAccount) {
  TLRIF* f = Fund(2, 887);
  F.AddPay(f->RetWD, 2027, 50000);
  f->ApplyRate();
  // No withdrawal limits were applied: the pay keeps what was entered and carries no limits.
  EXPECT_DOUBLE_EQ(f->RetWD->PayByYear(2027)->NomVal(), 50000);
  EXPECT_EQ(f->RetWD->PayByYear(2027)->Props(), "");
}

}  // namespace
}  // namespace zqtest

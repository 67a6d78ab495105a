// The deduction schedule of savings-plan contributions and the small companions of the plans:
// beneficiary records, the employee-income link and the trust's pension plan contribution.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/RRSPTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

// The tests book contributions on one ordinary plan of Paul's, or on plans they add, and read the
// claims from the deduction item, whose years run from 2024 to 2060. The item and the plans are
// tied together by the person: Paul owns the item and is the plans' contributor.
class RRSPDeduction : public ::testing::Test {
protected:
  RRSPModel M;
  // This reference binds into the model above it, and members are initialised in declaration
  // order, so the model has to stay declared first.
  PlanFixture& F = M.F;
  TRRSPDeduction* D = nullptr;
  TRRSP* P = nullptr;

  void SetUp() override {
    D = ItemAs<TRRSPDeduction>(F.NewItem(rrsp::kDeduction));
    ASSERT_TRUE(D);
    D->ItemOwners = std::make_unique<TItemOwners>();
    D->ItemOwners->AddShare(F.Paul, 2);
    DateTree(D, EncodeDate(2024, 1, 1), EncodeDate(2060, 1, 1));
    P = M.Plan(F.Paul, RRSP_RRSP);
    ASSERT_TRUE(P && P->RRSPDedPanel && P->RRSPContrib);
  }
  // The plan's rounded total of a year, paid by Paul.
  void Total(TRRSP* Plan, std::int32_t Year, double Amount) {
    // The pay's value carries the plan type in its first decimal, while the props hold the plain
    // amount. A spousal 800 is booked as 800.2 with props "800".
    F.AddPay(Plan->RRSPContrib, Year, EncodeRRSPContrib(Amount, Plan->RRSPType), {{F.Paul, 100}})
        ->SetProps(FloatToStrDot(Amount));
  }
  std::string Props(std::int32_t Year) const {
    // A missing pay reads as "none", so it cannot be mistaken for a pay with empty props.
    const TPay* p = D->PayByYear(Year);
    return p ? p->Props() : "none";
  }
};

TEST_F(RRSPDeduction, WithoutEditingEveryYearClaimsEverythingAvailable) {
  // The undeducted amount brought in by the participant is added to the first year only: 1,500 +
  // 3,000 = 4,500 in 2024.
  F.Paul->SetTaxVal(TAX_UNDEDRRSP, 1500);
  Total(P, 2024, 3000);
  Total(P, 2025, 2000.4);  // the props hold the rounded total
  // A plan whose deduction panel is hidden counts for nothing; a transfer in from entry 1070 counts.
  TRRSP* hidden = M.Plan(F.Paul, RRSP_RRSP);
  hidden->RRSPDedPanel->SpecProps().SetValue("Visible", "0");
  Total(hidden, 2024, 700);
  // The first props field decides whether a transfer counts. The 250 joins the 2,000 of 2025 to
  // make 2,250, while the 999 of 2026 is ignored and leaves that year at 0.
  F.AddPay(P->TransIn, 2025, 250, {{F.Paul, 100}})->SetProps("1070,1");
  F.AddPay(P->TransIn, 2026, 999, {{F.Paul, 100}})->SetProps("948,1");
  D->Calculate();
  // Years without contributions get a pay too, and both end years count, which makes 37.
  EXPECT_EQ(D->Pays()->Count(), 2060 - 2024 + 1);
  EXPECT_EQ(D->NomValByYear(2024), 4500);
  EXPECT_EQ(Props(2024), ",1500,3000");
  EXPECT_EQ(D->NomValByYear(2025), 2250);
  EXPECT_EQ(Props(2025), ",0,2250");  // nothing carried after the first year
  EXPECT_EQ(D->NomValByYear(2026), 0);
  EXPECT_EQ(D->PayByYear(2024)->PartyNomVal(F.Paul->ID), 4500);
}

TEST_F(RRSPDeduction, EditedClaimsStayWithinWhatIsAvailableAndCarryTheRest) {
  Total(P, 2024, 4000);
  Total(P, 2026, 1000);
  Total(P, 2027, 1000);
  D->EDITDED = true;
  // The props are the edited flag, the amount carried in, the year's contributions and the
  // requested amount. With -1 as the request, the pay's own value is the claim: 1,000 of the 4,000
  // available, so 3,000 carries into 2025.
  F.AddPay(D, 2024, 1000, {{F.Paul, 100}})->SetProps("1,0,0,-1");     // its own value
  F.AddPay(D, 2025, 0, {{F.Paul, 100}})->SetProps("0,0,0,-1");         // not edited: all of it
  // Nothing is left to carry after 2025, so only this year's 1,000 is available and the claim is
  // cut to it. The request of 3,000 stays in the props.
  F.AddPay(D, 2026, 500, {{F.Paul, 100}})->SetProps("1,0,0,3000");     // asks more than available
  F.AddPay(D, 2027, 200, {{F.Paul, 100}})->SetProps("1,0,0,600");      // the larger requested amount
  D->Calculate();
  const struct {
    std::int32_t Year;
    double Claim;
    const char* Props;
  } rows[] = {{2024, 1000, "1,0,4000,-1"}, {2025, 3000, "0,3000,0,-1"}, {2026, 1000, "1,0,1000,3000"},
              {2027, 600, "1,0,1000,600"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Year);
    EXPECT_EQ(D->NomValByYear(r.Year), r.Claim);
    EXPECT_EQ(Props(r.Year), r.Props);
  }
  // The recalculation leaves the item's own span as it was.
  EXPECT_EQ(YearOf(D->dtStart()), 2024);
  EXPECT_EQ(YearOf(D->dtEnd()), 2060);
}

TEST_F(RRSPDeduction, AParticipantWhoseLifeEndsBeforeTheFirstYearHasNoSchedule) {
  // The pay is added anew on each pass, so an empty list shows that Calculate also removes what
  // was there, in both the edited and the unedited mode.
  F.Paul->LifeExp = EncodeDate(2020, 6, 1);
  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited);
    F.AddPay(D, 2024, 100, {{F.Paul, 100}})->SetProps("1,0,0,-1");
    D->EDITDED = edited;
    D->Calculate();
    EXPECT_EQ(D->Pays()->Count(), 0);
  }
}

TEST_F(RRSPDeduction, SettingsAndTheOlderPanelsOfThePlans) {
  D->SpecProps().SetValue("EDITDED", "1");
  D->DecodeSpecProps();
  EXPECT_TRUE(D->EDITDED);
  // The flag is cleared in the item as well, so when it is true again after Init it can only have
  // come from the plan.
  D->EDITDED = false;
  D->EncodeSpecProps();
  EXPECT_EQ(D->SpecProps().Values("EDITDED"), "0");
  // A plan's own panel is gathered into the item; an edited one makes the item edited.
  F.AddPay(P->RRSPDedPanel, 2024, 300, {{F.Paul, 100}});
  F.AddPay(P->RRSPDedPanel, 2025, 400, {{F.Paul, 100}});
  F.AddPay(D, 2024, 50, {{F.Paul, 100}});
  P->SpecProps().SetValue("EDITDED", "1");
  // Init adds the panel's pays to the item's by year: 300 + 50 = 350 in 2024, and a new 400 in
  // 2025. It then empties the panel, so the amounts are moved and not held twice.
  D->Init();
  EXPECT_EQ(D->NomValByYear(2024), 350);
  EXPECT_EQ(D->NomValByYear(2025), 400);
  EXPECT_EQ(P->RRSPDedPanel->Pays()->Count(), 0);
  EXPECT_TRUE(D->EDITDED);
}

TEST_F(RRSPDeduction, ThePlanRecalculatesItsContributorsDeductions) {
  TRRSP* spousal = M.Plan(F.Mary, RRSP_SPS);  // Paul's deductions
  // The item is looked up by contributor and not by plan owner. Mary's spousal plan finds Paul's
  // item, while her ordinary plan finds none because she has no deduction item.
  EXPECT_EQ(spousal->GetRRSPDeductionEntry(), D);
  EXPECT_EQ(M.Plan(F.Mary, RRSP_RRSP)->GetRRSPDeductionEntry(), nullptr);
  Total(spousal, 2024, 800);
  spousal->CalcDed();
  EXPECT_EQ(D->NomValByYear(2024), 800);
}

// ---------------------------------------------------------------------------------------------
// Beneficiary records

TEST(RRSPBeneficiaries, AddFindsTheExistingRecordAndSortsByBirthday) {
  PlanFixture F;
  TRRSPBeneficiaryList l;
  EXPECT_EQ(l.Add(nullptr, true), nullptr);
  TRRSPBeneficiary* mary = l.Add(F.Mary, true);
  // Adding the same participant again returns the same record and leaves the count at one.
  EXPECT_EQ(l.Add(F.Mary, true), mary);
  EXPECT_EQ(l.Count(), 1);
  l.Add(F.Kid, true);
  l.Add(F.Paul, true);  // born before Mary
  TParticipant twin;
  twin.ID = 77;
  twin.fBirthday = F.Mary->Birthday();
  l.Add(&twin, true);  // an equal birthday goes after the existing one
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(l.Get(0)->Party, F.Paul);
  EXPECT_EQ(l.Get(1)->Party, F.Mary);
  EXPECT_EQ(l.Get(2)->Party, &twin);
  EXPECT_EQ(l.Get(3)->Party, F.Kid);
  EXPECT_EQ(l.Find(F.Kid), l.Get(3));
  EXPECT_EQ(l.Find(nullptr), nullptr);
  l.Add(F.NonParty, false);  // unsorted: appended
  EXPECT_EQ(l.Get(4)->Party, F.NonParty);
  // Five records give the valid indexes 0 to 4, and one past the end raises an exception instead
  // of returning null.
  EXPECT_THROW(l.Get(5), EListError);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

TEST(RRSPBeneficiaries, TextForm) {
  TRRSPBeneficiary b;
  // The order of the fields is fixed: withdrawal start, education start, education end, number of
  // withdrawal years, withdrawal type, real education end.
  b.SetAsString("2030|2028|2032|4|1|2033");
  EXPECT_EQ(b.WDStartYear, 2030);
  EXPECT_EQ(b.EducStartYear, 2028);
  EXPECT_EQ(b.EducEndYear, 2032);
  EXPECT_EQ(b.WdNum, 4);
  EXPECT_EQ(b.WdType, RESPWD_Equal);
  EXPECT_EQ(b.EducRealEndYear, 2033);
  EXPECT_EQ(b.AsString(), "2030|2028|2032|4|1|2033");
  b.SetAsString("2030|x||9");  // bad and missing fields read as 0, withdrawal years at most 4
  EXPECT_EQ(b.AsString(), "2030|0|0|4|0|0");
}

// ---------------------------------------------------------------------------------------------
// The employee-income link and the trust's pension plan contribution

TEST(RRSPCompanions, TheEmployeeIncomeLinkKeepsAKnownEmployeeOnly) {
  RRSPModel M;
  auto* link = ItemAs<TPortfolioFundEmployeeIncome>(M.F.NewItem(rrsp::kFundEmployeeIncome));
  ASSERT_TRUE(link);
  const struct {
    const char* ID;
    TParticipant* Employee;
  } cases[] = {{"3", M.F.Mary}, {"99", nullptr}, {"x", nullptr}, {"", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ID);
    link->SpecProps().SetValue("EmployeeID", c.ID);
    link->SpecProps().SetValue("FundChecked", "1");
    // An ID that is unknown, not a number or empty gives no employee, but the checked flag is
    // still read.
    link->DecodeSpecProps();
    EXPECT_EQ(link->Shareholder, c.Employee);
    EXPECT_TRUE(link->FundChecked);
    link->EncodeSpecProps();
    EXPECT_EQ(link->SpecProps().Values("EmployeeID"), c.Employee ? "3" : "");
    // Values returns an empty string for a missing name too, so the index is what proves that
    // encoding removed the entry instead of leaving a stale ID.
    EXPECT_EQ(link->SpecProps().IndexOfName("EmployeeID") >= 0, c.Employee != nullptr);
  }
}

TEST(RRSPCompanions, TheTrustsContributionTakesTheCorporatePlansYearlyValues) {
  RRSPModel M;
  PlanFixture& F = M.F;
  auto* ipp = ItemAs<TGQIPPContrib>(F.NewItem(rrsp::kGQIPP));
  ASSERT_TRUE(ipp);
  ipp->ItemOwners = std::make_unique<TItemOwners>();
  ipp->ItemOwners->AddShare(F.Mary, 2);
  F.AddPay(ipp, 2020, 5, {{F.Paul, 100}});  // cleared first
  TFinItem* source = F.NewItem(100);
  source->Ownership = F.NewItem(100, source);
  F.AddPay(source->Ownership, 2024, 1000, {{F.Paul, 100}});
  // The source's shares are not taken over. The whole 2,000 goes to Mary, the contribution's
  // owner, in a single share.
  F.AddPay(source->Ownership, 2025, 2000, {{F.Paul, 60}, {F.Mary, 40}});
  ipp->ImportDataFromRJIPP(source);
  ASSERT_EQ(ipp->Pays()->Count(), 2);
  EXPECT_EQ(ipp->NomValByYear(2025), 2000);
  EXPECT_EQ(ipp->PayByYear(2025)->Count(), 1);
  EXPECT_EQ(ipp->PayByYear(2025)->PartyNomVal(F.Mary->ID), 2000);
  // A null source still clears the earlier pays, so the item ends up empty.
  ipp->ImportDataFromRJIPP(nullptr);
  EXPECT_EQ(ipp->Pays()->Count(), 0);
}

}  // namespace
}  // namespace zqtest

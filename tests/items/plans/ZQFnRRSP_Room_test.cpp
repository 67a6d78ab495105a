// The contribution room of the retirement savings plans: the type-coded totals, the room read
// from the balance and the yearly contributions fitted into it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/ZQFnDecl.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "items/loans/ZQFnLoans.h"
#include "tests/items/loans/LoanFixture.h"
#include "tests/items/plans/RRSPTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

TEST(RRSPContribCode, TheTypeIsTheFirstDecimalOfTheValueRoundedToOneDecimal) {
  // The value is rounded to one decimal before it is split, so 1500.19999 becomes 1500.2 and gives
  // 1,500 of type 2. Cutting off the digits instead would read type 1. The sign stays with the
  // amount, and a value that is not a number or is far too large decodes to 0 of the ordinary
  // type.
  const struct {
    double Value;
    double Amount;
    TRRSPType Type;
  } cases[] = {
      {1500.2, 1500, RRSP_SPS},       {1500.19999, 1500, RRSP_SPS},  // a floating remainder
      {1500.2000001, 1500, RRSP_SPS}, {1500, 1500, RRSP_RRSP},
      {0.2, 0, RRSP_SPS},             {1000.4, 1000, RRSP_ESPP},
      {1000.7, 1000, RRSP_RRSP},      // no such type
      {-300.1, -300, RRSP_LIRA},      {std::numeric_limits<double>::quiet_NaN(), 0, RRSP_RRSP},
      {1e300, 0, RRSP_RRSP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    const TRRSPContribCode r = DecodeRRSPContrib(c.Value);
    EXPECT_EQ(r.Amount, c.Amount);
    EXPECT_EQ(r.Type, c.Type);
  }
  // Encoding and decoding must be exact inverses for each type, because other plans learn a
  // total's type from the booked value alone.
  for (TRRSPType t : {RRSP_RRSP, RRSP_LIRA, RRSP_SPS, RRSP_LIRRSP, RRSP_ESPP}) {
    EXPECT_EQ(DecodeRRSPContrib(EncodeRRSPContrib(1500, t)).Type, t);
    EXPECT_EQ(DecodeRRSPContrib(EncodeRRSPContrib(1500, t)).Amount, 1500);
  }
  EXPECT_DOUBLE_EQ(EncodeRRSPContrib(1500, RRSP_SPS), 1500.2);
}

TEST(RRSPRoomEntries, ReadSkipsDamagedEntriesAndWritesBackEqual) {
  // An entry is type, item, party and amount, with semicolons between entries. Those with a field
  // that is not a number, with too few or too many fields, or with nothing in them are dropped,
  // and the good ones keep their order.
  const auto e = ReadRRSPRoomEntries("2,57,3,1500;x,1,2,3;1,2;;0,9,2,100.5;1,2,3,4,5");
  // The size is asserted because the lines below index into the list.
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].Type, 2);
  EXPECT_EQ(e[0].ItemID, 57);
  EXPECT_EQ(e[0].PartyID, 3);
  EXPECT_EQ(e[0].Amount, 1500);
  EXPECT_EQ(WriteRRSPRoomEntries(e), "2,57,3,1500;0,9,2,100.5");
  EXPECT_TRUE(ReadRRSPRoomEntries("").empty());
}

// ---------------------------------------------------------------------------------------------
// The room read from the balance

class RRSPRoom : public ::testing::Test {
protected:
  RRSPModel M;
  // The reference points into the model declared above it, so the order of these two members
  // matters.
  PlanFixture& F = M.F;
};

// Only 2024 yields a pay. Its value is the sum of the payers' absolute amounts, 10,000 + 4,000 =
// 14,000, and its props list what the contributor's other plans put in that year.
TEST_F(RRSPRoom, TheLimitChildTakesTheRoomAndTheOtherPlansContributionsOfEachYear) {
  TRRSP* mine = M.Plan(F.Paul, RRSP_RRSP);
  TRRSP* spousal = M.Plan(F.Mary, RRSP_SPS);  // Paul contributes to Mary's spousal plan
  ASSERT_TRUE(mine && spousal && mine->RRSPLimit && spousal->RRSPContrib && spousal->ContribUnusedLimit);
  M.Room(F.Paul, 2024, 10000);
  M.Room(F.Mary, 2024, -4000);  // a payer's share is the absolute amount
  M.Room(F.Paul, 2019, 9000);   // before the plan starts
  // The first decimal marks this total as spousal. The 500 booked below for the same plan's
  // unused-room child is taken off it, so its entry reads 1,500 - 500 = 1,000.
  M.Booked("-5419", 2024, F.Paul, spousal->RRSPContrib->ItemID(), 1500.2);
  M.Booked("-5419", 2024, F.Paul, 9001, 700.19999);  // another plan's total with a floating remainder
  M.Booked("-8743", 2024, F.Paul, spousal->ContribUnusedLimit->ItemID(), 500);
  mine->CheckRRSPLimit();
  ASSERT_EQ(mine->RRSPLimit->Pays()->Count(), 1);
  const TPay* p = mine->RRSPLimit->PayByYear(2024);
  // A missing pay stops the test here, before the pointer is used.
  ASSERT_TRUE(p);
  EXPECT_EQ(p->NomVal(), 14000);
  EXPECT_NEAR(p->PartyNomVal(F.Paul->ID), 10000, 1e-9);
  EXPECT_NEAR(p->PartyNomVal(F.Mary->ID), 4000, 1e-9);
  // The spousal plan's unused-room part is taken off its total; both keep their type.
  EXPECT_EQ(p->Props(), "2," + std::to_string(spousal->RRSPContrib->ItemID()) + ",2,1000;2,9001,2,700");
}

TEST_F(RRSPRoom, AnUnusedRoomPartAsLargeAsTheTotalKeepsTheType) {
  TRRSP* mine = M.Plan(F.Paul, RRSP_LIRA);
  TRRSP* other = M.Plan(F.Paul, RRSP_LIRA);
  M.Room(F.Paul, 2024, 10000);
  M.Booked("-5419", 2024, F.Paul, other->RRSPContrib->ItemID(), 1500.1);
  // 1,500 less 2,000 would be negative, so the amount stops at 0. The entry itself stays in the
  // list with type 1, which means a reader has to expect entries without an amount.
  M.Booked("-8743", 2024, F.Paul, other->ContribUnusedLimit->ItemID(), 2000);
  mine->CheckRRSPLimit();
  const auto e = ReadRRSPRoomEntries(mine->RRSPLimit->PayByYear(2024)->Props());
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Type, RRSP_LIRA);
  EXPECT_EQ(e[0].Amount, 0);
}

TEST_F(RRSPRoom, ABalanceBuiltAtTheCurrentEditIsNotReadAgain) {
  TRRSP* mine = M.Plan(F.Paul, RRSP_RRSP);
  M.Room(F.Paul, 2024, 10000);
  // The limit child's value serves as a stamp of the edit it was last built at. While it equals
  // the model's last edit, CheckRRSPLimit returns without reading the balance, so the booked
  // 10,000 does not show up until the stamp is reset.
  mine->RRSPLimit->SetValue(M.Info.LastEdit);  // rebuilt at this edit already
  mine->CheckRRSPLimit();
  EXPECT_EQ(mine->RRSPLimit->Pays()->Count(), 0);
  mine->RRSPLimit->SetValue(0);
  mine->CheckRRSPLimit();
  EXPECT_EQ(mine->RRSPLimit->Pays()->Count(), 1);
}

TEST_F(RRSPRoom, AnOldBalanceIsRebuiltInATemporaryOneAndTheModelsIsPutBackOnEveryPath) {
  TRRSP* mine = M.Plan(F.Paul, RRSP_RRSP);
  F.Model->Balance->SetDataLastEdit(0);  // old
  M.Room(F.Paul, 2024, 10000);           // the model's own balance, not the one rebuilt
  // The pointer is kept to show that the very same balance object comes back, and not a rebuilt
  // one with similar contents.
  TBalance* own = F.Model->Balance.get();
  mine->CheckRRSPLimit();
  EXPECT_EQ(F.Model->Balance.get(), own);
  EXPECT_NE(own->Find("RRSPLIMIT"), nullptr);
  // The stamp is set even though the rebuilt balance gave no room, so an empty result counts as up
  // to date as well.
  EXPECT_EQ(mine->RRSPLimit->Value(), M.Info.LastEdit);
  EXPECT_EQ(mine->RRSPLimit->Pays()->Count(), 0);  // the rebuilt balance holds no room
  // A posting that raises midway through the rebuild: the model's balance is back all the same.
  TFinItem* bad = F.NewItem(100);
  bad->SetAccounts("TI1_GE");
  bad->ItemOwners = std::make_unique<TItemOwners>();
  bad->ItemOwners->AddShare(F.Paul, 2);
  // The handler raises when the pay's value is asked for during posting, at which point the
  // temporary balance is standing in for the model's own.
  F.AddPay(bad, 2024, 10, {{F.Paul, 100}})->SetValRatedHandler([](bool, TPay*) -> double {
    throw Exception("midway");
  });
  // Without this reset the stamp still equals the last edit, the check would return early and
  // nothing would raise.
  mine->RRSPLimit->SetValue(0);
  EXPECT_THROW(mine->CheckRRSPLimit(), Exception);
  EXPECT_EQ(F.Model->Balance.get(), own);
  EXPECT_NE(own->Find("RRSPLIMIT"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The yearly contributions within the room

// The own dollar contribution of 2024 (maximised or not) and the employer's.
void RsOwn(PlanFixture& F, TRRSP* P, double Value, bool Maximized = false) {
  // With the percentage child unbound, the dollar child is the only source of the own
  // contribution.
  P->YourCon = nullptr;
  SetPays(F, P->YourConD, {2024}, Value, F.Paul);
  auto* c = ItemAs<TRetPlanCon>(P->YourConD);
  c->Month = 12;
  c->isMaximized = Maximized;
}
// This does for the employer's side what RsOwn does for the own side: EmpConD alone supplies the
// amount of 2024.
void RsEmployer(PlanFixture& F, TRRSP* P, double Value) {
  P->EmpCon = nullptr;
  SetPays(F, P->EmpConD, {2024}, Value, F.Paul);
  ItemAs<TRetPlanCon>(P->EmpConD)->Month = 12;
}
// The contribution step is called directly with an empty date list, so the tests see its results
// without the rest of the projection.
void RsRun(TRRSP* P) {
  TIndDblList dates;
  P->CalcCon(dates);
}

// The members only forward to the free functions, which exist separately because the plain tests
// build a fresh model for each case and have no fixture to call.
class RRSPCon : public RRSPRoom {
protected:
  void Own(TRRSP* P, double Value, bool Maximized = false) { RsOwn(F, P, Value, Maximized); }
  void Employer(TRRSP* P, double Value) { RsEmployer(F, P, Value); }
};

TEST(RRSPConTypes, TheRoomLeftAfterTheOtherPlansDependsOnThePlanType) {
  // Other plans of every type put 2,000 + 1,000 + 500 + 300 + 200 into Paul's room of 10,000.
  const struct {
    TRRSPType Type;
    double Own;
  } cases[] = {{RRSP_RRSP, 6000},   {RRSP_SPS, 6000},   {RRSP_ESPP, 6000},
               {RRSP_LIRA, 8700},   {RRSP_LIRRSP, 8700}};  // locked-in: types 1 and 3 only
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Type));
    // A new model for each case keeps the bookings of one case from using up the room of the next.
    RRSPModel M;
    PlanFixture& F = M.F;
    // A spousal plan belongs to Mary so that Paul is the contributor in every case and it is his
    // room that is measured.
    TRRSP* P = M.Plan(c.Type == RRSP_SPS ? F.Mary : F.Paul, c.Type);
    M.Room(F.Paul, 2024, 10000);
    const double others[] = {2000.0, 1000.1, 500.2, 300.3, 200.4};
    // The decimals .0 to .4 give the five totals their types. All of them come off for an
    // ordinary, spousal or type 4 plan: 10,000 - 4,000 = 6,000. A locked-in plan subtracts only
    // types 1 and 3: 10,000 - 1,000 - 300 = 8,700.
    for (int i = 0; i < 5; ++i) M.Booked("-5419", 2024, F.Paul, 9000 + i, others[i]);
    // The amount is set well above any room, so what gets posted is the room itself.
    RsOwn(F, P, 20000);
    RsRun(P);
    EXPECT_NEAR(P->TaxContrib->NomValByYear(2024), c.Own, 1e-6);
    EXPECT_NEAR(DecodeRRSPContrib(P->RRSPContrib->NomValByYear(2024)).Amount, c.Own, 1e-6);
    EXPECT_EQ(DecodeRRSPContrib(P->RRSPContrib->NomValByYear(2024)).Type, c.Type);
  }
}

TEST_F(RRSPCon, AMaximisedLumpFillsTheRoomLeftAfterTheEmployerAndTheProfitSharingPlan) {
  TRRSP* P = M.Plan(F.Paul, RRSP_RRSP);
  M.Room(F.Paul, 2024, 10000);
  // The entered 100 does not limit a maximised lump. The result is the room less the employer and
  // the profit-sharing plan: 10,000 - 3,000 - 1,000 = 6,000.
  Own(P, 100, true);
  Employer(P, 3000);
  TFinItem* dpsp = F.NewItem(rrsp::kDPSP);
  dpsp->ItemOwners = std::make_unique<TItemOwners>();
  dpsp->ItemOwners->AddShare(F.Paul, 2);
  F.AddPay(F.NewItem(rrsp::kDPSPEmployer, dpsp), 2024, 1000, {{F.Paul, 100}});
  RsRun(P);
  EXPECT_NEAR(P->TaxContrib->NomValByYear(2024), 6000, 1e-6);
  EXPECT_NEAR(P->EmpContrib->NomValByYear(2024), 3000, 1e-6);
  EXPECT_NEAR(P->YourConD->NomValByYear(2024), 6000, 1e-6);  // the fitted amount is written back
  // The plan's total covers both sides, 6,000 own and 3,000 from the employer.
  EXPECT_EQ(P->RRSPContrib->PayByYear(2024)->Props(), "9000");
  // The profit-sharing part of the room is not taken by this plan and carries forward.
  EXPECT_NEAR(P->YearEndUnusedContributionsLimit->GetVal(2024), 1000, 1e-9);
}

TEST_F(RRSPCon, OwnAndEmployerAboveTheRoomAreScaledInProportionToOneDecimal) {
  TRRSP* P = M.Plan(F.Paul, RRSP_RRSP);
  M.Room(F.Paul, 2024, 10000);
  Own(P, 8000);
  Employer(P, 4000);
  RsRun(P);
  // The own side gets 8,000 / 12,000 of the room and the employer 4,000 / 12,000. Rounded to one
  // decimal these are 6,666.7 and 3,333.3, which still add up to the full 10,000.
  EXPECT_DOUBLE_EQ(P->TaxContrib->NomValByYear(2024), 6666.7);
  EXPECT_DOUBLE_EQ(P->EmpContrib->NomValByYear(2024), 3333.3);
  EXPECT_DOUBLE_EQ(P->RRSPContrib->NomValByYear(2024), 10000);
}

TEST_F(RRSPCon, ASpousalTotalIsStoredWithItsTypeAndReadBackByTheOtherPlans) {
  TRRSP* P = M.Plan(F.Mary, RRSP_SPS);  // Paul contributes
  M.Room(F.Paul, 2024, 10000);
  Own(P, 1500);
  RsRun(P);
  const TPay* t = P->RRSPContrib->PayByYear(2024);
  ASSERT_TRUE(t);
  EXPECT_DOUBLE_EQ(t->NomVal(), 1500.2);
  EXPECT_EQ(t->Props(), "1500");
  // The contributor holds the whole coded value as his share, so the type decimal survives when
  // the share is booked.
  EXPECT_EQ(t->PartyNomVal(F.Paul->ID), t->NomVal());
  // Booked in the balance, Paul's own plan reads it as a spousal contribution of 1,500.
  M.Booked("-5419", 2024, F.Paul, P->RRSPContrib->ItemID(), t->NomVal());
  // The reading plan is locked-in on purpose: the entry's type must come from the booked value and
  // not from the plan that reads it.
  TRRSP* own = M.Plan(F.Paul, RRSP_LIRA);
  own->CheckRRSPLimit();
  const auto e = ReadRRSPRoomEntries(own->RRSPLimit->PayByYear(2024)->Props());
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Type, RRSP_SPS);
  EXPECT_EQ(e[0].Amount, 1500);
}

TEST_F(RRSPCon, ContributionsAboveTheLimitByOtherPlansReduceTheCarriedRoom) {
  TRRSP* P = M.Plan(F.Paul, RRSP_RRSP);
  F.Paul->SetTaxVal(TAX_UNUSEDRRSP, 5000);
  M.Room(F.Paul, 2024, 10000);
  M.Booked("-5419", 2024, F.Paul, 9001, 12000);
  Own(P, 1000);
  RsRun(P);
  // The other plan has already gone 2,000 beyond the year's room, so nothing of the own 1,000
  // fits. The overrun is charged to the carried room: 5,000 - 2,000 = 3,000.
  EXPECT_NEAR(P->TaxContrib->NomValByYear(2024), 0, 1e-9);
  EXPECT_NEAR(P->YearEndUnusedContributionsLimit->GetVal(2024), 3000, 1e-9);
}

TEST(RRSPConUnused, UnusedRoomContributionsTakeOnlyTheCarriedRoom) {
  const struct {
    const char* What;
    bool Pay;
    double Asked, Taken, Left;
  } cases[] = {{"within the carried room", true, 2000, 2000, 4000},
               {"cut to the carried room", true, 7000, 6000, 0},
               {"no pay: nothing posted, the room carries on", false, 0, 0, 6000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    RRSPModel M;
    PlanFixture& F = M.F;
    TRRSP* P = M.Plan(F.Paul, RRSP_RRSP);
    F.Paul->SetTaxVal(TAX_UNUSEDRRSP, 5000);
    M.Room(F.Paul, 2024, 10000);
    RsOwn(F, P, 9000);
    if (c.Pay) F.AddPay(P->ContribUnusedLimit, 2024, c.Asked, {{F.Paul, 100}});
    RsRun(P);
    // 1,000 of the year's room is left and carried with the earlier 5,000.
    EXPECT_NEAR(P->ContribUnusedLimit->NomValByYear(2024), c.Taken, 1e-9);
    EXPECT_NEAR(P->TaxContrib->NomValByYear(2024), 9000 + c.Taken, 1e-9);
    // This list holds the carried room before the plan's own unused-room contribution, so it is
    // 6,000 in all cases. The year-end list is what remains afterwards: asking for 7,000 takes the
    // 6,000 there is and leaves 0.
    EXPECT_NEAR(P->lstRRSPUnusedLimit->GetVal(2024), 6000, 1e-9);
    EXPECT_NEAR(P->YearEndUnusedContributionsLimit->GetVal(2024), c.Left, 1e-9);
    EXPECT_NEAR(DecodeRRSPContrib(P->RRSPContrib->NomValByYear(2024)).Amount, 9000 + c.Taken, 1e-9);
  }
}

TEST_F(RRSPCon, TheUnusedRoomIsSharedWithTheContributorsOtherPlans) {
  TRRSP* P = M.Plan(F.Paul, RRSP_RRSP);
  TRRSP* other = M.Plan(F.Paul, RRSP_RRSP);
  TRRSP* marys = M.Plan(F.Mary, RRSP_RRSP);
  M.Room(F.Paul, 2024, 10000);
  Own(P, 4000);
  RsRun(P);
  // Running one plan also writes its unused room, 10,000 - 4,000 = 6,000, into the contributor's
  // other plans. Mary's plan has a different contributor and is left alone.
  EXPECT_EQ(other->lstRRSPUnusedLimit->AsString(), P->lstRRSPUnusedLimit->AsString());
  EXPECT_NEAR(other->lstRRSPUnusedLimit->GetVal(2024), 6000, 1e-9);
  EXPECT_TRUE(marys->lstRRSPUnusedLimit->Empty());
}

TEST_F(RRSPCon, TheOtherPlansUnusedRoomContributionsComeOffTheCarriedRoom) {
  TRRSP* P = M.Plan(F.Paul, RRSP_RRSP);
  TRRSP* manual = M.Plan(F.Paul, RRSP_RRSP);
  TRRSP* automatic = M.Plan(F.Paul, RRSP_RRSP);
  F.Paul->SetTaxVal(TAX_UNUSEDRRSP, 5000);
  M.Room(F.Paul, 2024, 10000);
  F.AddPay(manual->ContribUnusedLimit, 2024, 1000, {{F.Paul, 100}});
  F.AddPay(automatic->ContribUnusedLimit, 2024, 1500, {{F.Paul, 100}});
  // The checked mark is what makes this plan's contributions automatic. GetOtherRRSPUnusedContrib
  // then returns them in the second list instead of the first.
  automatic->SetContribChecked(F.Paul->ID, true);
  TIndDblList m, a;
  P->GetOtherRRSPUnusedContrib(m, a);
  EXPECT_EQ(m.GetVal(2024), 1000);
  EXPECT_EQ(a.GetVal(2024), 1500);
  Own(P, 9000);
  RsRun(P);
  // 5,000 + the 1,000 left this year, less the other plans' manual 1,000: 5,000 of unused room;
  // then their automatic 1,500 too.
  EXPECT_NEAR(P->lstRRSPUnusedLimit->GetVal(2024), 5000, 1e-9);
  EXPECT_NEAR(P->YearEndUnusedContributionsLimit->GetVal(2024), 3500, 1e-9);
  // The plan is identified by its total's item ID and not by that of the unused-room child. An ID
  // that belongs to no plan gives 0.
  EXPECT_NEAR(P->GetRRSPUnusedLimitContrib(manual->RRSPContrib->ItemID(), 2024), 1000, 1e-9);
  EXPECT_EQ(P->GetRRSPUnusedLimitContrib(987654, 2024), 0);
}

TEST_F(RRSPCon, ThePlansLoansTakeFromTheCarriedRoom) {
  // The loan entries join the chart first, since the mortgage and its children are created from
  // them.
  AddLoanEntries(*F.Chart);
  TRRSP* P = M.Plan(F.Paul, RRSP_RRSP);
  F.Paul->SetTaxVal(TAX_UNUSEDRRSP, 5000);
  M.Room(F.Paul, 2024, 10000);
  auto* loan = ItemAs<TMortgage>(F.NewItem(loans::kMortgage, P));
  ASSERT_TRUE(loan);
  for (const auto& ce : F.Entry(loans::kMortgage)->Children) F.NewItem(ce.get(), loan);
  DateTree(loan, EncodeDate(2024, 3, 1), EncodeDate(2034, 3, 1));
  loan->ClearLoans();
  loan->AddLoan(LoanTerms(20000, EncodeDate(2024, 3, 1), 10, 5));
  loan->AfterLoaded();
  ASSERT_TRUE(loan->Income && loan->Income != loan);
  F.AddPay(loan->Income, 2024, 20000, {{F.Paul, 100}});
  TIndDblList byYear;
  P->GetLoansValuesByYear(byYear);
  EXPECT_EQ(byYear.GetVal(2024), 20000);
  RsRun(P);
  // 5,000 carried and the year's 10,000: the loan is cut to 15,000 and counts as contributed.
  EXPECT_NEAR(loan->Loans.Get(0)->LoanValue, 15000, 1e-9);
  EXPECT_NEAR(DecodeRRSPContrib(P->RRSPContrib->NomValByYear(2024)).Amount, 15000, 1e-9);
  EXPECT_NEAR(P->YearEndUnusedContributionsLimit->GetVal(2024), 0, 1e-9);
}

// A savings plan whose projection is its contribution step alone, for the steps that re-project.
class TConOnlyRRSP : public TRRSP {
public:
  using TRRSP::TRRSP;
  int Projections = 0;
  // Replacing the full projection keeps other steps from changing the figures, and the counter
  // shows how often the plan was re-projected.
  void ApplyRate() override {
    ++Projections;
    TIndDblList dates;
    CalcCon(dates);
  }
};
// The factory in this row lets the model build the test class in the same way as a registered one.
const TItemClassInfo kConOnlyRRSP{"TConOnlyRRSP", icl::TRRSP, &NewItem<TConOnlyRRSP>, true};

TEST_F(RRSPCon, LumpContributionsThatNoLongerFitBecomeUnusedRoomContributions) {
  // The plan is put together by hand because it needs the test class. The children must exist
  // before AfterLoaded, which binds them to their roles.
  auto* P = ItemAs<TConOnlyRRSP>(F.Model->Add(kConOnlyRRSP.Create(F.Entry(retplans::kRRSP), 900, F.Model.get())));
  ASSERT_TRUE(P);
  P->ItemOwners = std::make_unique<TItemOwners>();
  P->ItemOwners->AddShare(F.Paul, 2);
  for (const auto& e : P->Entry()->Children) {
    TFinItem* c = F.NewItem(e.get(), P);
    if (e->ItemClassNo == -1) F.AddPay(c, 2024, 0, {{F.Paul, 100}});
  }
  P->DecodeSpecProps();
  P->AfterLoaded();
  DateTree(P, EncodeDate(2020, 1, 1), EncodeDate(2060, 12, 31));
  F.Paul->SetTaxVal(TAX_UNUSEDRRSP, 5000);
  M.Room(F.Paul, 2024, 10000);
  Own(P, 12000);
  // The first projection fits 10,000 of the 12,000 into the year's room. The missing 2,000 is
  // moved to the unused-room child, and a second projection works out the totals with it, hence
  // the two calls.
  P->UpdateForUnusedLimit();
  EXPECT_EQ(P->Projections, 2);
  EXPECT_NEAR(P->YourConD->NomValByYear(2024), 10000, 1e-6);         // what fits the year's room
  EXPECT_NEAR(P->ContribUnusedLimit->NomValByYear(2024), 2000, 1e-6);  // the rest from the carried room
  EXPECT_TRUE(P->ContribUnusedLimit->PayByYear(2024)->Node());
  EXPECT_NEAR(P->TaxContrib->NomValByYear(2024), 12000, 1e-6);
  // The carried 5,000 pays for the 2,000 that was moved, and 3,000 is left.
  EXPECT_NEAR(P->YearEndUnusedContributionsLimit->GetVal(2024), 3000, 1e-6);
}

}  // namespace
}  // namespace zqtest

// The tax-free savings account: the age of 18, no automatic withdrawals while the owner lives,
// contributions up to the retirement year, the room shared by a person's accounts and given back
// by withdrawals, transfers in, the deduction copy and the person's entered room.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

// The tests build savings plans on the people of a PlanFixture, with the yearly limit held at
// 7000, and check the pays, dates and room that TTFSA derives. The usual path is to put planned
// contributions on YourConD, add withdrawals or transfers to the other children, run CalcCon, and
// then read TFSAContrib, TransIn and YearEndUnusedContributionsLimit. ApplyRate is the second
// entry point and settles dates and the withdrawal child. The inputs must be in place before
// either call, because the expectations read what that call leaves behind. Tests that compare
// several calculated cases build a new PlanFixture for each, so pays and room do not add up across
// cases.
class TFSA : public ::testing::Test {
protected:
  PlanFixture F;
  TaxRunGuard Limit{zq::TFSALimit, 7000};
  // Gives the owner an account covering 2024 to 2031; a null owner is allowed and is used for the
  // account without a person. The check is EXPECT because gtest's ASSERT macros return void and do
  // not compile in a function with a result, so after a failure the caller still receives the null
  // pointer.
  TTFSA* Make(TParticipant* Owner) {
    auto* t = ItemAs<TTFSA>(SavingsPlan(F, savings::kTFSA, Owner, {2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031}));
    EXPECT_NE(t, nullptr);
    return t;
  }
  double RoomAt(TTFSA* T, std::int32_t Year) { return T->YearEndUnusedContributionsLimit->GetVal(Year); }
};

TEST_F(TFSA, BindsItsRoleChildren) {
  // The expectations compare addresses, so a role field must point at the very child found by its
  // entry, not at an equal copy.
  TTFSA* t = Make(F.Paul);
  EXPECT_EQ(t->TFSAContrib, ChildByEntry(t, savings::kTFSAContrib));
  EXPECT_EQ(t->TFSALimit, ChildByEntry(t, savings::Child(savings::kTFSA, savings::kLimit)));
  EXPECT_EQ(t->TFSATax, ChildByEntry(t, savings::Child(savings::kTFSA, savings::kTax)));
  EXPECT_EQ(t->TFSADed, ChildByEntry(t, savings::Child(savings::kTFSA, savings::kDed)));
  EXPECT_EQ(t->DCPWD, ChildByEntry(t, savings::Child(savings::kTFSA, savings::kDCPWD)));
  EXPECT_EQ(t->OverAutoWDContrib, ChildByEntry(t, savings::Child(savings::kTFSA, savings::kOverWD)));
  EXPECT_EQ(t->ContribUnusedLimit, ChildByEntry(t, savings::kTFSAUnused));
  EXPECT_EQ(t->ESPPEntryID(), 6210);
  // The automatic pays reach the account's own children.
  EXPECT_EQ(autopay::RoleChild(t, TAutoPayChild::TFSALimit), t->TFSALimit);
  EXPECT_EQ(autopay::RoleChild(t, TAutoPayChild::OverAutoWDContrib), t->OverAutoWDContrib);
  EXPECT_FALSE(t->IsLumpSumTaxed());
  EXPECT_FALSE(t->WDAlreadyPayed());
}

TEST_F(TFSA, NothingStartsBeforeTheOwnersEighteenthBirthday) {
  TTFSA* t = Make(F.Kid);  // born 2010
  // Born in 2010 plus 18 gives 2028, which lies inside the years the plan was made for, so the
  // start really has to move from 2024.
  const TDateTime adult = F.Kid->BirthdayDate(18);
  ASSERT_EQ(YearOf(adult), 2028);
  t->ApplyRate();
  EXPECT_EQ(t->dtStart(), adult);
  EXPECT_EQ(t->Ownership->dtStart(), adult);
  // Moving the plan back does not move the own contributions before the birthday.
  t->ShiftDate(EncodeDate(2020, 1, 1), EncodeDate(2060, 12, 31), nullptr, false);
  // 216 months are 18 years. The bound is "not before" rather than equal, since the requested
  // start of 2020 is far earlier than the birthday and only the lower limit matters here.
  EXPECT_GE(t->YourConD->dtStart(), IncMonth(F.Kid->Birthday(), 216));
}

TEST_F(TFSA, NoAutomaticWithdrawalWhileTheOwnerLives) {
  TTFSA* t = Make(F.Paul);  // dies 2060
  EXPECT_EQ(t->CalcWDSTARTYear(), 2061);
  TSharesList owners;
  owners.AddShare(F.Paul, 100);
  // The default start is expressed as an age: the owner's age in the year of death, plus one,
  // which matches the year 2061 above. Without an owners list there is no person to take an age
  // from and the result is 0.
  EXPECT_EQ(t->CalcWDStartDefValue(&owners, 65), F.Paul->AgeInYear(2060) + 1);
  EXPECT_EQ(t->CalcWDStartDefValue(nullptr, 65), 0);
}

// The plan withdrawals run while the owner lives, and on through the survivor's life only when a
// spouse holds the account on. An edit leaves the successor among the owners of a later year
// (flag 1) while the ownership's pays still run past the owner's death; the end must not hang on
// it, or the first recalculation after the edit keeps withdrawals the next one drops.
TEST_F(TFSA, WithdrawalsEndWithTheOwnerUnlessASpouseHoldsTheAccountOn) {
  const struct {
    const char* Name;
    // A pointer to member instead of a participant, because each case creates its own fixture
    // later; fx.*c.Successor then picks the person from that fixture.
    TParticipant* PlanFixture::*Successor;
    const char* Props;
    bool SuccessorAmongOwners;
    // Serves as both the expected withdrawal start year and the expected end year of the plan
    // withdrawals. 2061 is the year after Paul's death; only a spouse with "*1" moves it, to 2066,
    // and the flag for a later owner makes no difference in either group.
    std::int32_t Start;
  } cases[] = {
      {"a child's lump sum, the child an owner of a later year", &PlanFixture::Kid, "*0", true, 2061},
      {"a child's lump sum", &PlanFixture::Kid, "*0", false, 2061},
      {"a child holding on, who is no spouse", &PlanFixture::Kid, "*1", true, 2061},
      {"the spouse holding on, an owner of a later year", &PlanFixture::Mary, "*1", true, 2066},
      {"the spouse holding on", &PlanFixture::Mary, "*1", false, 2066},
      {"the spouse's lump sum", &PlanFixture::Mary, "*0", true, 2061},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PlanFixture fx;
    fx.Paul->SetTaxStatus(1);  // Paul and Mary are partners
    fx.Mary->SetTaxStatus(1);
    auto* t = ItemAs<TTFSA>(SavingsPlan(fx, savings::kTFSA, fx.Paul, {2024, 2025}));
    ASSERT_NE(t, nullptr);
    TParticipant* succ = fx.*c.Successor;
    TSharesList list;
    list.AddShare(succ, 100)->Props = c.Props;
    t->SetSuccPpl(list.AsString(), nullptr);
    // The owners are set by hand after the successor, so the list holds exactly Paul and, where
    // the case asks for it, the successor as a later owner. This reproduces the state after an
    // edit without depending on how an edit builds it.
    t->ItemOwners = std::make_unique<TItemOwners>();
    t->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
    if (c.SuccessorAmongOwners) t->ItemOwners->AddShare(succ, kOwnerFlagLater);
    // The plan's own end lies well beyond 2066, so it cannot be what limits the withdrawals in any
    // case.
    t->SetdtEnd(EncodeDate(2095, 12, 31));
    EXPECT_EQ(t->CalcWDSTARTYear(), c.Start);
    t->ApplyRate();
    ASSERT_NE(t->DCPWD, nullptr);
    // Read only after ApplyRate, which sets the child's end. It must agree with the year
    // CalcWDSTARTYear gave before the recalculation, so that a second pass has nothing left to
    // drop.
    EXPECT_EQ(YearOf(t->DCPWD->dtEnd()), c.Start);
  }
}

TEST_F(TFSA, ContributionsRunToTheRetirementYear) {
  const struct {
    std::int32_t RetYear;
    // The planned pays always cover 2024 to 2027, so the three cases are an extension to 2030 with
    // the missing years filled in, a cut back to 2025, and a retirement year equal to the last
    // pay, which changes nothing.
    std::vector<std::int32_t> Years;
  } cases[] = {{2030, {2024, 2025, 2026, 2027, 2028, 2029, 2030}}, {2025, {2024, 2025}}, {2027, {2024, 2025, 2026, 2027}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.RetYear);
    PlanFixture fx;
    TaxRunGuard limit(zq::TFSALimit, 7000);
    auto* t = ItemAs<TTFSA>(SavingsPlan(fx, savings::kTFSA, fx.Paul, {2024}));
    SetPays(fx, t->YourConD, {2024, 2025, 2026, 2027}, 1000, fx.Paul);
    t->ApplyRetYear(c.RetYear);
    std::vector<std::int32_t> years;
    for (TPay* p : *t->YourConD->Pays()) years.push_back(p->Year());
    EXPECT_EQ(years, c.Years);
  }
}

TEST_F(TFSA, RetirementYearLeavesContributionsSetForAnotherYearAlone) {
  TTFSA* t = Make(F.Paul);
  SetPays(F, t->YourConD, {2024, 2025}, 1000, F.Paul);
  // The recorded year 2030 does not match the last contribution, 2025. ApplyRetYear(2028)
  // therefore leaves the pays alone, whereas pays without this property are extended to the
  // retirement year, as the test before shows.
  t->YourConD->SpecProps().SetValue("PrevIncomeLastYear", "2030");
  t->ApplyRetYear(2028);
  EXPECT_EQ(t->YourConD->GetLastPayYear(), 2025);
}

TEST_F(TFSA, AWithdrawalGivesItsRoomBackTheNextYear) {
  double room[2][2] = {};
  for (int run = 0; run < 2; ++run) {
    PlanFixture fx;
    TaxRunGuard limit(zq::TFSALimit, 7000);
    auto* t = ItemAs<TTFSA>(SavingsPlan(fx, savings::kTFSA, fx.Paul, {2024}));
    SetPays(fx, t->YourConD, {2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031}, 1000, fx.Paul);
    // The two runs differ only in this withdrawal, so any difference in room comes from it. It has
    // to be added before CalcCon, which works out the room.
    if (run == 1) fx.AddPay(t->DCPWD, 2030, 5000, {{fx.Paul, 100}});
    TIndDblList dates;
    t->CalcCon(dates);
    room[run][0] = t->YearEndUnusedContributionsLimit->GetVal(2030);
    room[run][1] = t->YearEndUnusedContributionsLimit->GetVal(2031);
    EXPECT_EQ(t->TFSAContrib->NomValByYear(2025), 1000);
  }
  EXPECT_EQ(room[0][0], 7 * 6000);  // 2024 to 2030, 6000 left each year
  EXPECT_EQ(room[1][0], room[0][0]);
  // The 2030 room is the same in both runs although the money leaves in that year; the 5000 shows
  // up only in 2031.
  EXPECT_EQ(room[1][1] - room[0][1], 5000);
}

TEST_F(TFSA, ATransferInFromAnotherTaxFreeAccountUsesNoRoom) {
  const struct {
    // The number at the start of the pay's property text decides the treatment. With 2333 the
    // whole 50000 stays and the room is untouched at 2 x 7000 = 14000. With 1239, or with no text,
    // the transfer counts as a contribution: it is cut to the 14000 available and leaves 0.
    const char* Props;
    double Kept, RoomAfter;
  } cases[] = {{"2333,9=50000", 50000, 14000}, {"1239,9=50000", 14000, 0}, {"", 14000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Props);
    PlanFixture fx;
    TaxRunGuard limit(zq::TFSALimit, 7000);
    auto* t = ItemAs<TTFSA>(SavingsPlan(fx, savings::kTFSA, fx.Paul, {2024}));
    SetPays(fx, t->YourConD, {2024, 2025}, 0, fx.Paul);
    fx.AddPay(t->TransIn, 2025, 50000, {{fx.Paul, 100}})->SetProps(c.Props);
    TIndDblList dates;
    t->CalcCon(dates);
    EXPECT_EQ(t->TransIn->NomValByYear(2025), c.Kept);
    EXPECT_EQ(t->YearEndUnusedContributionsLimit->GetVal(2025), c.RoomAfter);
  }
}

TEST_F(TFSA, ATransferFromTheOwnersOtherTaxFreeAccountUsesNoRoom) {
  TTFSA* from = Make(F.Paul);
  TTFSA* t = Make(F.Paul);
  SetPays(F, t->YourConD, {2024, 2025}, 0, F.Paul);
  F.AddPay(t->TransIn, 2025, 50000, {{F.Paul, 100}});
  // Here the pay carries no property text; the source is named on the TransIn child by item ID.
  // FindTransInFinItem resolves that ID to the other account, and the transfer is then kept whole,
  // as in the first case of the test before.
  t->TransIn->SpecProps().SetValue("TransIntoFrom", std::to_string(from->ItemID()));
  EXPECT_EQ(t->FindTransInFinItem(), from);
  TIndDblList dates;
  t->CalcCon(dates);
  EXPECT_EQ(t->TransIn->NomValByYear(2025), 50000);
  EXPECT_EQ(RoomAt(t, 2025), 14000);
}

TEST_F(TFSA, ClearingAutomaticContributionsOfUnusedRoom) {
  const struct {
    // Either the plan's AUTOC mark or the person's check is enough to clear the unused-room
    // contributions; with neither, the 3000 stays. The contributions from excess withdrawals are
    // emptied in all three cases.
    bool Auto, Checked, Cleared;
  } cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Auto) + std::to_string(c.Checked));
    PlanFixture fx;
    auto* t = ItemAs<TTFSA>(SavingsPlan(fx, savings::kTFSA, fx.Paul, {2024, 2025}));
    fx.AddPay(t->ContribUnusedLimit, 2025, 3000, {{fx.Paul, 100}});
    fx.AddPay(t->OverAutoWDContrib, 2025, 1000, {{fx.Paul, 100}});
    if (c.Auto) t->SpecProps().SetValue("AUTOC", "1");
    t->SetContribChecked(fx.Paul->ID, c.Checked);
    autopay::ClearAutoContrib(t);
    EXPECT_EQ(t->ContribUnusedLimit->Pays()->Empty(), c.Cleared);
    EXPECT_TRUE(t->OverAutoWDContrib->Pays()->Empty());
    EXPECT_EQ(t->SpecProps().Values("AUTOC"), c.Checked ? (c.Auto ? "1" : "") : "");
  }
}

TEST_F(TFSA, TheLimitIsSharedByThePersonsAccounts) {
  const struct {
    // Second is what remains of 7000 after First: 3000 leaves 4000, and 9000 leaves 0 rather than
    // a negative contribution.
    double First, Second;
  } cases[] = {{7000, 0}, {3000, 4000}, {0, 7000}, {9000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.First);
    PlanFixture fx;
    TaxRunGuard limit(zq::TFSALimit, 7000);
    auto* a = ItemAs<TTFSA>(SavingsPlan(fx, savings::kTFSA, fx.Paul, {2024}));
    auto* b = ItemAs<TTFSA>(SavingsPlan(fx, savings::kTFSA, fx.Paul, {2024}));
    // The first account's amount goes straight into its calculated contribution child, because
    // only the second account is calculated here and its result depends on what the first already
    // holds.
    fx.AddPay(a->TFSAContrib, 2024, c.First, {{fx.Paul, 100}});
    SetPays(fx, b->YourConD, {2024}, 7000, fx.Paul);
    TIndDblList dates;
    b->CalcCon(dates);
    EXPECT_EQ(b->TFSAContrib->NomValByYear(2024), c.Second);
    // The limit names the first account's contribution for the person.
    const auto recs = ReadTFSALimitProps(b->TFSALimit->PayByYear(2024)->Props());
    // Two records are expected even when First is 0, so an account with a zero contribution is
    // still listed. The size is asserted because the next lines index into the result.
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].ItemID, a->TFSAContrib->ItemID());
    EXPECT_EQ(recs[0].PartyID, fx.Paul->ID);
    EXPECT_EQ(recs[0].Amount, c.First);
  }
}

TEST_F(TFSA, MaximisedContributionsFillTheLimitEveryYear) {
  TTFSA* t = Make(F.Paul);
  // Only 2024 has a planned pay, and it is 0. The amounts expected in 2025 and 2030 show that
  // CalcCon itself creates the contributions of a maximised plan, year by year.
  SetPays(F, t->YourConD, {2024}, 0, F.Paul);
  ItemAs<TRetPlanCon>(t->YourConD)->isMaximized = true;
  TIndDblList dates;
  t->CalcCon(dates);
  for (int y : {2024, 2025, 2030}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(t->TFSAContrib->NomValByYear(y), 7000);
    EXPECT_EQ(RoomAt(t, y), 0);
  }
  EXPECT_EQ(t->SpecProps().Values("NOLIMIT"), "1");
}

TEST_F(TFSA, EnteredRoomOverridesTheComputedOne) {
  TTFSA* t = Make(F.Paul);
  F.Paul->SetTaxVal(TAX_UNUSEDTFSA, 20000);
  t->CheckTFSALimit();
  EXPECT_EQ(TTFSA::GetNOAUnusedContributionRoom(F.Paul, t), 0);  // not entered as overriding
  F.Paul->SetTaxVal(TAX_TFSAOVERRIDE, 1);
  // The entered 20000 less the 7000 limit of 2024 gives 13000, the part of the room that comes
  // from earlier years.
  EXPECT_EQ(TTFSA::GetNOAUnusedContributionRoom(F.Paul, t), 13000);
  EXPECT_EQ(TTFSA::GetNOAUnusedContributionRoom(nullptr, t), 0);
  // Planned contributions never overwrite it.
  SetPays(F, t->YourConD, {2024, 2025}, 1000, F.Paul);
  TIndDblList dates;
  t->CalcCon(dates);
  EXPECT_EQ(F.Paul->GetTaxVal(TAX_UNUSEDTFSA), 20000);
  EXPECT_EQ(RoomAt(t, 2024), 19000);
  // The room runs on from the entered amount: 20000 - 1000 = 19000 in 2024, then 19000 + 7000 -
  // 1000 = 25000 in 2025.
  EXPECT_EQ(RoomAt(t, 2025), 25000);
  // The most that can come in by 2025: the entered room and both limits, less what is planned.
  EXPECT_EQ(t->GetMaxTransIntoForYear(2025), 13000 + 6000 + 6000);
  // 2023 lies before the first contribution year, so no yearly limit is added and only the 13000
  // remains.
  EXPECT_EQ(t->GetMaxTransIntoForYear(2023), 13000);
}

TEST_F(TFSA, DeletingTheLastAccountClearsTheEnteredRoom) {
  for (int accounts : {1, 2}) {
    SCOPED_TRACE(accounts);
    PlanFixture fx;
    auto* t = ItemAs<TTFSA>(SavingsPlan(fx, savings::kTFSA, fx.Paul, {2024}));
    if (accounts == 2) SavingsPlan(fx, savings::kTFSA, fx.Paul, {2024});
    fx.Paul->SetTaxVal(TAX_UNUSEDTFSA, 5000);
    fx.Paul->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, 1);
    t->SpecProps().SetValue("RRIFOverWD", "1");
    t->BeforeDelete();
    // With a second account the person still needs the entered room, so it stays at 5000. The
    // excess-withdrawal setting is cleared in both cases, because only the account being deleted
    // carries the RRIFOverWD mark.
    EXPECT_EQ(fx.Paul->GetTaxVal(TAX_UNUSEDTFSA), accounts == 2 ? 5000 : 0);
    EXPECT_EQ(fx.Paul->GetTaxVal(TAX_RRIFOVERWITHDRAWAL), 0);
  }
}

TEST_F(TFSA, TheDeductionCopyCarriesTheUndeductedAmountFirst) {
  TTFSA* t = Make(F.Paul);
  F.Paul->SetTaxVal(TAX_UNDEDTFSA, 300);
  F.AddPay(t->TFSAContrib, 2024, 1000.7, {{F.Paul, 100}});
  F.AddPay(t->TFSAContrib, 2025, 2000, {{F.Paul, 100}});
  F.AddPay(t->TFSAContrib, 2026, 0, {{F.Paul, 100}});
  t->CalcDed();
  ASSERT_EQ(t->TFSADed->Pays()->Count(), 2);
  // 1000.7 + 300 is written as 1300: the fraction is dropped, not rounded up. The carried 300 goes
  // into the first year only and is noted in that pay's properties, while the zero contribution of
  // 2026 produces no pay, hence the count of 2.
  EXPECT_EQ(t->TFSADed->NomValByYear(2024), 1300);
  EXPECT_EQ(t->TFSADed->PayByYear(2024)->Props(), ",300");
  EXPECT_EQ(t->TFSADed->NomValByYear(2025), 2000);
  EXPECT_EQ(t->TFSADed->PayByYear(2025)->Props(), "");
}

TEST_F(TFSA, AnAutomaticContributionWithoutRoomChangesNothing) {
  TTFSA* t = Make(F.Paul);
  EXPECT_EQ(t->SetAutoContrib(2025, F.Paul, false, 1000), 0);
  EXPECT_TRUE(t->ContribUnusedLimit->Pays()->Empty());
  EXPECT_EQ(t->SetAutoContrib(2025, F.Paul, false, 0), 0);
}

TEST_F(TFSA, AnAutomaticContributionWithRoomGoesInAsUnusedRoom) {
  TTFSA* t = Make(F.Paul);
  F.Paul->SetTaxVal(TAX_TFSAOVERRIDE, 1);
  F.Paul->SetTaxVal(TAX_UNUSEDTFSA, 50000);
  // CalcCon is not run in this test, so the year-end room of 2025 is put in by hand.
  t->YearEndUnusedContributionsLimit->PutVal(2025, 1000);
  // The automatic pays put the contribution into the account itself.
  EXPECT_EQ(autopay::RetPlanSetAutoContrib(t, 2000, 2025, F.Paul, true), 2000);
  EXPECT_EQ(t->SpecProps().Values("AUTOC"), "1");
  const TPay* u = t->ContribUnusedLimit->PayByYear(2025);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->NomVal(), 2000);
  EXPECT_TRUE(u->Node());
  // Coming from excess income-fund withdrawals, it is also recorded as such.
  EXPECT_EQ(t->OverAutoWDContrib->NomValByYear(2025), 2000);
  // A contribution child that ends before the year takes nothing.
  t->ContribUnusedLimit->SetdtEnd(EncodeDate(2024, 12, 31));
  EXPECT_EQ(t->SetAutoContrib(2025, F.Paul, false, 500), 0);
}

TEST_F(TFSA, ManualValuesOfWithdrawalsAndUnusedRoomContributions) {
  TTFSA* t = Make(F.Paul);
  F.AddPay(t->DCPWD, 2025, 800, {{F.Paul, 100}});
  F.AddPay(t->ContribUnusedLimit, 2025, 600, {{F.Paul, 100}});
  t->SetWDManualValues();
  t->SetUnusedConManualValues();
  EXPECT_EQ(t->DCPWD->PayByYear(2025)->ManualVal, 800);
  EXPECT_EQ(t->ContribUnusedLimit->PayByYear(2025)->ManualVal, 600);
  // Changing the nominal value leaves ManualVal at 800, which is what lets RestoreManualWDPays
  // bring the amount back. The manual values must therefore be stored before the pays are altered.
  t->DCPWD->PayByYear(2025)->SetNomVal(100);
  t->RestoreManualWDPays();
  EXPECT_EQ(t->DCPWD->NomValByYear(2025), 800);
}

TEST_F(TFSA, ExcessIncomeFundWithdrawalsGoInOnlyInTheirYears) {
  TTFSA* t = Make(F.Paul);
  // Both bounds are inclusive: 2030 and 2035 count, 2036 does not. A year of -1 skips the range
  // test and asks only whether the person's setting and the plan's mark are both on. The last two
  // cases use 2031, inside the range, so that only the missing setting can make them fail.
  F.Paul->RRIFOverWDFirstYear = 2030;
  F.Paul->RRIFOverWDLastYear = 2035;
  const struct {
    bool PartyOn, PlanOn;
    std::int32_t Year;
    bool Checked;
  } cases[] = {{true, true, 2030, true}, {true, true, 2035, true}, {true, true, 2036, false}, {true, true, -1, true},
               {false, true, 2031, false}, {true, false, 2031, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Year);
    F.Paul->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, c.PartyOn ? 1 : 0);
    t->SpecProps().SetValue("RRIFOverWD", c.PlanOn ? "1" : "");
    EXPECT_EQ(t->OverAutoWDChecked(F.Paul, c.Year), c.Checked);
  }
  EXPECT_FALSE(t->OverAutoWDChecked(nullptr, -1));
}

TEST_F(TFSA, LastContributionYears) {
  TTFSA* t = Make(F.Paul);
  EXPECT_EQ(t->CalcLastContributionYear(), 2060);
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  t->CalcLastConYears(a, b, c, d);
  EXPECT_EQ((std::vector<std::int32_t>{a, b, c, d}), (std::vector<std::int32_t>{2060, 2060, 2060, 2060}));
  // The stored year takes precedence over the 2060 that follows from the owner's life.
  t->SpecProps().SetValue("QPLastYear", "2031");
  EXPECT_EQ(t->GetMaxConYearForMaximazed(), 2031);
  TTFSA* none = Make(nullptr);
  EXPECT_EQ(none->CalcLastContributionYear(), 2024);
  EXPECT_EQ(none->GetMaxConYearForMaximazed(), 2024);
  EXPECT_TRUE(none->ContributionsEmpty());
  SetPays(F, t->YourConD, {2025}, 500, F.Paul);
  EXPECT_FALSE(t->ContributionsEmpty());
  // A disabled pay does not count as a contribution, so the plan is empty again although the pay
  // is still in the list.
  t->YourConD->PayByYear(2025)->SetEnabled(false);
  EXPECT_TRUE(t->ContributionsEmpty());
}

TEST_F(TFSA, ACopyIntoAnotherPlanTakesThePersonsEnteredRoom) {
  TTFSA* t = Make(F.Paul);
  F.Paul->SetTaxVal(TAX_TFSAOVERRIDE, 1);
  F.Paul->SetTaxVal(TAX_UNUSEDTFSA, 15500);
  std::unique_ptr<TModelData> other = F.NewModel("");
  auto paul = std::make_unique<TParticipant>();
  // The copy finds its person in the other model by ID, so the new participant must have the same
  // one.
  paul->ID = F.Paul->ID;
  // The plain pointer is taken before ownership moves into the model; the object itself stays at
  // the same address and lives as long as that model.
  TParticipant* there = paul.get();
  other->Participants.Add(std::move(paul));
  std::unique_ptr<TFinItem> copy = t->Clone(other.get(), true);
  ASSERT_NE(ItemAs<TTFSA>(copy.get()), nullptr);
  EXPECT_EQ(there->GetTaxVal(TAX_TFSAOVERRIDE), 1);
  EXPECT_EQ(there->GetTaxVal(TAX_UNUSEDTFSA), 15500);
  // A copy within the plan changes nobody.
  F.Paul->SetTaxVal(TAX_UNUSEDTFSA, 100);
  std::unique_ptr<TFinItem> same = t->Clone(nullptr, false);
  EXPECT_EQ(F.Paul->GetTaxVal(TAX_UNUSEDTFSA), 100);
}

TEST_F(TFSA, ItemsPaidThroughTheAccountRebuildItsWithdrawals) {
  const struct {
    bool Linked, RetAuto;
    // Without a linked item both withdrawals stay. With one, the account's withdrawals are
    // rebuilt: the pay without the AUTO mark goes in both linked cases, and the AUTO pay of 2025
    // survives only when the person's automatic setting is on.
    std::vector<std::int32_t> Years;
  } cases[] = {{false, false, {2025, 2026}}, {true, false, {}}, {true, true, {2025}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Linked) + std::to_string(c.RetAuto));
    PlanFixture fx;
    TaxRunGuard limit(zq::TFSALimit, 7000);
    auto* t = ItemAs<TTFSA>(SavingsPlan(fx, savings::kTFSA, fx.Paul, {2024, 2025, 2026}));
    fx.AddPay(t->DCPWD, 2025, 1000, {{fx.Paul, 100}})->SetProps("AUTO");
    fx.AddPay(t->DCPWD, 2026, 2000, {{fx.Paul, 100}});
    // The link is made from the other side: the item names this account's ID in its PORTF
    // property, and the account has to discover it during ApplyRate.
    if (c.Linked) fx.NewItem(100)->SpecProps().SetValue("PORTF", std::to_string(t->ItemID()));
    t->ItemRETAUTOWD = true;
    fx.Paul->SetTaxVal(TAX_RETWDAUTO, c.RetAuto ? 1 : 0);
    t->ApplyRate();
    std::vector<std::int32_t> years;
    for (TPay* p : *t->DCPWD->Pays()) {
      years.push_back(p->Year());
      EXPECT_TRUE(p->Node());
    }
    EXPECT_EQ(years, c.Years);
  }
}

TEST(TFSALimitProps, DamagedRecordsAreSkipped) {
  // A record needs exactly three fields, item, person and amount, with a numeric amount. "bad" and
  // "8,2" have too few, "9,2,1,4" has too many, "6,2,x" has no number and one record is empty, so
  // only the records of items 5 and 7 remain, in their original order.
  const auto r = ReadTFSALimitProps("5,2,7000;bad;6,2,x;;7,3,100.5;8,2;9,2,1,4");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].ItemID, 5);
  EXPECT_EQ(r[0].Amount, 7000);
  EXPECT_EQ(r[1].PartyID, 3);
  EXPECT_EQ(r[1].Amount, 100.5);
  EXPECT_TRUE(ReadTFSALimitProps("").empty());
}

}  // namespace
}  // namespace zqtest

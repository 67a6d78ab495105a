// The person work records and the binding of the year accounts of the Canadian engine.
#include <gtest/gtest.h>

#include "foundation/ZQFnParty.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// GetPersonRecord creates a record only when its second argument is true, and asking again for the
// same ID returns the same pointer and adds no second record. The flag of InitPersonRecord chooses
// how deep the reset goes: false clears the yearly figures only, true clears the identity as well.
TEST(KXPersonRecords, CreatedOnceAndResetEachYearKeepingIdentityAndKeptFields) {
  KXPlan p;
  TKXEngine e(p.fx.Model.get());
  EXPECT_EQ(e.GetPersonRecord(2, false), nullptr);
  TKXPersonRec* r = e.GetPersonRecord(2, true);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->PartyID, 2);
  EXPECT_TRUE(r->ClaimsCredits);
  EXPECT_EQ(e.GetPersonRecord(2, false), r);
  EXPECT_EQ(e.GetPersonRecord(2, true), r);
  EXPECT_EQ(e.PersonRecords.size(), 1u);

  TFinItem* item = p.fx.NewItem(100);
  // Each field gets a value that differs from its default, so the checks after the reset can tell
  // a kept field from a cleared one.
  r->PortfolioItem = item;
  r->DisabilityNeedYear = 2031;
  r->CriticalIllnessNeedYear = 2032;
  r->CreditTotal = 11;            // kept
  r->GISPrevNetIncome = 12;       // kept
  r->JointPortfolio = item;       // kept
  r->NetIncome = 13;              // yearly
  r->Spouse = p.fx.Mary;          // yearly
  r->SpouseID = 3;
  r->TOSIApplies = true;
  r->ClaimsCredits = false;
  // The yearly reset keeps the identity (PartyID, the portfolio item, the two need years) and the
  // carried figures. It is not a plain zeroing: ClaimsCredits goes back to true, its starting
  // value.
  e.InitPersonRecord(r, false);
  EXPECT_EQ(r->PartyID, 2);
  EXPECT_EQ(r->PortfolioItem, item);
  EXPECT_EQ(r->DisabilityNeedYear, 2031);
  EXPECT_EQ(r->CriticalIllnessNeedYear, 2032);
  EXPECT_EQ(r->CreditTotal, 11);
  EXPECT_EQ(r->GISPrevNetIncome, 12);
  EXPECT_EQ(r->JointPortfolio, item);
  EXPECT_EQ(r->NetIncome, 0);
  EXPECT_EQ(r->Spouse, nullptr);
  EXPECT_EQ(r->SpouseID, 0);
  EXPECT_FALSE(r->TOSIApplies);
  EXPECT_TRUE(r->ClaimsCredits);

  // With true the identity goes too: PartyID drops from 2 to 0. CreditTotal still holds 11, so
  // even this reset does not give a blank record.
  e.InitPersonRecord(r, true);
  EXPECT_EQ(r->PartyID, 0);
  EXPECT_EQ(r->PortfolioItem, nullptr);
  EXPECT_EQ(r->DisabilityNeedYear, 0);
  EXPECT_EQ(r->CreditTotal, 11);

  e.GetPersonRecord(3, true);
  e.ClearPersonRecords();
  EXPECT_TRUE(e.PersonRecords.empty());
}

// The search writes both SpouseID and Spouse: the partner found, or -1 and null. In these rows a
// partner with tax status 1 or 2 qualifies and one with 4 or 5 does not.
TEST(KXPersonRecords, SpouseIsTheFirstLivingPartnerOfAPrincipal) {
  struct Case {
    const char* Name;
    int PaulStatus, MaryStatus, KidStatus;  // tax statuses
    int MaryDies;
    int Asker;     // 2 Paul (principal), 4 the child (household member)
    int Expected;  // spouse ID, -1 none
  };
  // Survival is judged by year against 2030: a partner who dies on 1 June 2029 is no spouse, one
  // who dies on 1 June 2030 still is. In the last row Mary died in 2020, so the search goes on to
  // the child (4), whose status 2 qualifies.
  const Case cases[] = {
      {"spouse", 4, 1, 5, 2065, 2, 3},
      {"common-law partner", 4, 2, 5, 2065, 2, 3},
      {"single partner", 4, 4, 5, 2065, 2, -1},
      {"partner died before the year", 4, 1, 5, 2029, 2, -1},
      {"partner dies in the year", 4, 1, 5, 2030, 2, 3},
      {"not a principal", 1, 1, 1, 2065, 4, -1},
      {"two candidates: the first in order", 4, 1, 2, 2065, 2, 3},
      {"the first candidate dead: the next", 4, 1, 2, 2020, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    KXPlan p;
    p.fx.Paul->SetTaxStatus(std::uint8_t(c.PaulStatus));
    p.fx.Mary->SetTaxStatus(std::uint8_t(c.MaryStatus));
    p.fx.Kid->SetTaxStatus(std::uint8_t(c.KidStatus));
    p.fx.Mary->LifeExp = EncodeDate(c.MaryDies, 6, 1);
    TKXEngine e(p.fx.Model.get());
    // The year must be set before the search, which compares the partner's death with it.
    e.CurYear = 2030;
    TParticipant* asker = p.md().GetParticipantByID(c.Asker);
    TKXPersonRec* r = e.GetPersonRecord(c.Asker, true);
    // A stale ID, so that an expected -1 proves the search overwrites the field when it finds
    // nobody.
    r->SpouseID = 77;
    e.FindSpouseRecord(asker, r);
    EXPECT_EQ(r->SpouseID, c.Expected);
    EXPECT_EQ(r->Spouse, c.Expected == -1 ? nullptr : p.md().GetParticipantByID(c.Expected));
  }
}

// An account may still hold dates; it counts as empty when none of them has a value.
bool Empty(const TAccount* a) {
  for (const auto& d : *a)
    if (d->Count() > 0) return false;
  return true;
}

TEST(KXYearAccounts, AFullRunEmptiesOrAddsTheEngineAccountsAndBindsThePlanSide) {
  KXPlan p;
  // The amounts go in before the run, so the checks below show which accounts it empties and which
  // it leaves alone.
  p.B().FindOrAdd("TI1")->FindOrAdd(2025)->SetVal(2, 50);      // engine-owned, held
  p.B().FindOrAdd("TI_XX")->FindOrAdd(2025)->SetVal(2, 60);    // plan side, held
  p.B().FindOrAdd("I1_ITP")->FindOrAdd(2025)->SetVal(2, 70);
  p.B().FindOrAdd("E1_PF")->FindOrAdd(2025)->SetVal(2, 80);
  TKXEngine e(p.fx.Model.get());
  e.PrepareYearAccounts(true);
  // One index serves both tables: the account bound in YearAcc[s] is the one described by
  // KXAccDefs[s].
  for (int s = 0; s < kKXAccCount; ++s) {
    const TKXAccDef& d = KXAccDefs[s];
    SCOPED_TRACE(d.Name);
    // A plan-side slot stays null when the plan has no such account. The exceptions are TI_XX,
    // added above, and the three L accounts, which the run itself provides.
    if (d.Side == TKXAccSide::Plan && std::string(d.Name) != "L" && std::string(d.Name) != "L_PF" &&
        std::string(d.Name) != "LPF" && std::string(d.Name) != "TI_XX") {
      EXPECT_EQ(e.YearAcc[s], nullptr);
      continue;
    }
    ASSERT_NE(e.YearAcc[s], nullptr);
    // The slot points at the balance's own account, so whatever the engine posts through it lands
    // in the balance.
    EXPECT_EQ(e.YearAcc[s], p.B().Find(d.Name));
    if (d.Side == TKXAccSide::Own) {
      EXPECT_TRUE(Empty(e.YearAcc[s]));
    }
  }
  EXPECT_EQ(p.Val("TI_XX", 2025, 2), 60);
  EXPECT_EQ(p.Val("I1_ITP", 2025, 2), 0);
  EXPECT_EQ(p.Val("E1_PF", 2025, 2), 80);  // found, not emptied
  for (const char* n : {"E1_PF_CI", "E1_PF_GD", "I1_ITP_DON"}) EXPECT_NE(p.B().Find(n), nullptr) << n;
  // Two slots with different accounts carry the same account expression, "E1_CA".
  EXPECT_EQ(e.Acc(kaE1_CA_EMPI)->Accounts, "E1_CA");
  EXPECT_EQ(e.Acc(kaE1_CA_CPP)->Accounts, "E1_CA");
}

// With false the run binds what the balance already holds and keeps its values: the 50 stays. A
// slot whose account is missing remains null, so code that uses it must allow for null.
TEST(KXYearAccounts, ASingleYearRunCreatesNoMissingEngineAccount) {
  KXPlan p;
  p.B().FindOrAdd("TI1")->FindOrAdd(2025)->SetVal(2, 50);
  TKXEngine e(p.fx.Model.get());
  e.PrepareYearAccounts(false);
  EXPECT_EQ(e.Acc(kaTI1), p.B().Find("TI1"));
  EXPECT_EQ(p.Val("TI1", 2025, 2), 50);
  EXPECT_EQ(e.Acc(kaFTax), nullptr);
  EXPECT_EQ(p.B().Find("FTax"), nullptr);
  EXPECT_EQ(p.B().Find("E1_PF_CI"), nullptr);
  // Found or created in every run.
  for (TKXAcc s : {kaL, kaL_PF, kaLPF, kaTI_CGLE, kaFA1MBA, kaFA1MBAL}) EXPECT_NE(e.Acc(s), nullptr);
}

TEST(KXYearAccounts, EachYearBindsTheDatesInTheirModes) {
  KXPlan p;
  // The fixed date gives the plan date's year, 2024, which the AMT credit check below relies on;
  // the guard has to live until then.
  TCurDateGuard today(std::int32_t(EncodeDate(2024, 5, 1)));
  TKXEngine e(p.fx.Model.get());
  // One account without the year 2026 and one with it, for both outcomes of the find mode.
  p.B().FindOrAdd("A")->FindOrAdd(2025)->SetVal(2, 1);
  p.B().FindOrAdd("E")->FindOrAdd(2026)->SetVal(2, 1);
  e.PrepareYearAccounts(true);
  // These values are put in after PrepareYearAccounts, because a full run empties the engine's
  // accounts. Each 9 then shows whether binding the date empties it or keeps it.
  e.Acc(kaA1)->FindOrAdd(2026)->SetVal(2, 9);
  e.Acc(kaI1_PTC)->FindOrAdd(2027)->SetVal(2, 9);
  e.Acc(kaI1_FTC)->FindOrAdd(2026)->SetVal(2, 9);
  e.Acc(kaTC1_CH_R)->FindOrAdd(2026)->SetVal(2, 9);
  e.CurYear = 2026;
  e.BindYearAccountDates();
  EXPECT_EQ(e.AD(kaA), nullptr);                     // find: the year is missing
  ASSERT_NE(e.AD(kaE), nullptr);                     // find: held
  EXPECT_EQ(e.AD(kaE)->Year, 2026);
  EXPECT_EQ(e.AD(kaTI_XX), nullptr);                 // find: no account
  ASSERT_NE(e.AD(kaA1), nullptr);                    // reset: emptied
  EXPECT_EQ(e.AD(kaA1)->Count(), 0);
  // This slot is bound one year ahead, CurYear + 1 = 2027, and the 9 put there is cleared.
  EXPECT_EQ(e.AD(kaI1_PTC)->Year, 2027);             // the next year, emptied
  EXPECT_EQ(e.AD(kaI1_PTC)->Count(), 0);
  EXPECT_EQ(e.AD(kaI1_FTC)->Year, 2026);
  EXPECT_EQ(e.AD(kaI1_FTC)->Count(), 0);
  EXPECT_EQ(e.AD(kaTC1_CH_R)->FindVal(2), 9);        // find or add: kept
  EXPECT_EQ(e.AD(kaTI1_CGL)->Year, 2026);            // find or add: inserted
  EXPECT_EQ(e.AD(kaAMTCredit)->Year, 2024);          // the plan date's year
  EXPECT_EQ(e.AD(kaINH)->Year, 2026);
  EXPECT_EQ(e.AD(kaDriving2136), nullptr);
  // A null account gives a null date, so slots left unbound pass through both helpers without a
  // failure.
  EXPECT_EQ(e.ResetAccountDateOfYear(nullptr, 2026), nullptr);
  EXPECT_EQ(e.FindOrAddYearAccountDate(nullptr), nullptr);
}

}  // namespace
}  // namespace zqtest

// The personal needs scenarios applied to a plan copy: which of the participant's policies and
// items a disability, a critical illness or entry into care deletes, ends or recalculates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnHealthIns.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/loans/LoanFixture.h"

using namespace zq;

namespace zqtest {
namespace {

// Test dates are built from this year, so an item starting at kEvent + 1 or later has not begun on
// 1 May 2030, the day given to the header.
constexpr std::int32_t kEvent = 2030;  // the event year of every scenario below

struct NeedsPlan {
  explicit NeedsPlan(TNeeds Needs) : info(MakeInfo(Needs)), fx(PROD_KX, "", nullptr, &info) {
    // The clock is fixed so that results depending on today's date are the same on each run. fx is
    // a member and is therefore already built when this line runs.
    SetNowSource([] { return EncodeDate(2024, 6, 15); });
    AddNeedsEntries(*fx.Chart);
    AddLoanEntries(*fx.Chart);
    // The tests cast Hdr to the header type of their scenario with static_cast, which checks
    // nothing, so the Needs passed to the constructor has to match that cast.
    Hdr = fx.Model->AddInsNeedHdr(std::uint8_t(Needs), fx.Paul, EncodeDate(kEvent, 5, 1));
  }
  // The time source is global rather than part of the plan; left in place, the fixed date would
  // reach the tests that run afterwards.
  ~NeedsPlan() { SetNowSource(nullptr); }
  static TModelInfoRec MakeInfo(TNeeds Needs) {
    TModelInfoRec r;
    r.Needs = Needs;
    return r;
  }
  // An item of the entry from Start to End owned by Owner (flag 2), with its children and a pay
  // of 1,000 a year paid by the owner.
  TFinItem* NewItem(std::int32_t EntryID, std::int32_t Start, std::int32_t End, TParticipant* Owner) {
    TFinItem* i = fx.NewItem(EntryID);
    EXPECT_NE(i, nullptr);
    i->SetdtStart(EncodeDate(Start, 1, 1));
    i->SetdtEnd(EncodeDate(End, 12, 31));
    // Each child takes the dates of its parent, and children and owner are in place before
    // AfterLoaded runs, so that it sees the complete item.
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), i);
      c->SetdtStart(i->dtStart());
      c->SetdtEnd(i->dtEnd());
    }
    i->ItemOwners = std::make_unique<TItemOwners>();
    i->ItemOwners->AddShare(Owner, 2);
    i->AfterLoaded();
    // Both ends are included: an item from 2020 to 2050 gets 31 pays.
    for (int y = Start; y <= End; ++y) fx.AddPay(i, y, 1000, {{Owner, 100}});
    return i;
  }
  // An index below 0 means the model no longer lists the item. Where a removal is expected, the
  // tests only pass the pointer here and do not read through it afterwards.
  bool Holds(const TFinItem* Item) const { return fx.Model->IndexOf(Item) >= 0; }
  // Applies the scenario the plan was built for. Anything but the first two falls to ApplyLTC, so
  // a further scenario needs its own case.
  void Apply() {
    switch (info.Needs) {
      case NEEDS_KX_D: fx.Model->ApplyDis(nullptr, Hdr); break;
      case NEEDS_KX_CI: fx.Model->ApplyCI(nullptr, Hdr); break;
      default: fx.Model->ApplyLTC(nullptr, Hdr); break;
    }
  }
  // Has to stay above fx: members are built in declaration order, and fx receives the address of
  // info.
  TModelInfoRec info;
  PlanFixture fx;
  TInsNeedHdr* Hdr = nullptr;
};

TEST(NeedsScenarios, APolicyStartingAfterTheEventGoesOnlyInItsOwnScenario) {
  const struct {
    TNeeds Needs;
    bool DI, CI, LTC;  // still held afterwards
  } cases[] = {{NEEDS_KX_D, false, true, true}, {NEEDS_KX_CI, true, false, true}, {NEEDS_KX_LTC, true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Needs));
    // Applying a scenario changes the plan, so each case starts from a fresh one. In the first
    // case only Paul's policy starting in 2032 under kDI goes, while his other two and Mary's
    // stay.
    NeedsPlan p(c.Needs);
    TFinItem* di = p.NewItem(health::kDI, kEvent + 2, 2060, p.fx.Paul);
    TFinItem* ci = p.NewItem(health::kCI, kEvent + 2, 2060, p.fx.Paul);
    TFinItem* ltc = p.NewItem(health::kLTC, kEvent + 2, 2060, p.fx.Paul);
    TFinItem* marys = p.NewItem(health::kDI, kEvent + 2, 2060, p.fx.Mary);
    p.Apply();
    EXPECT_EQ(p.Holds(di), c.DI);
    EXPECT_EQ(p.Holds(ci), c.CI);
    EXPECT_EQ(p.Holds(ltc), c.LTC);
    EXPECT_TRUE(p.Holds(marys));  // not the participant's
  }
}

TEST(NeedsScenarios, ItemsOfTheEndingListsEndAtTheEventYear) {
  // The loop variable shares its name with the scope in needs::kEnding. That still resolves,
  // because a name before :: is looked up without regard to variables.
  for (TNeeds needs : {NEEDS_KX_D, NEEDS_KX_CI, NEEDS_KX_LTC}) {
    SCOPED_TRACE(int(needs));
    NeedsPlan p(needs);
    TFinItem* running = p.NewItem(needs::kEnding, 2020, 2050, p.fx.Paul);
    // The boundary case: it already ends on 31 December 2030, the date to which the running item
    // is cut.
    TFinItem* ended = p.NewItem(needs::kEnding, 2020, kEvent, p.fx.Paul);
    // It starts the day after that cut. Ending it there would put its end before its start, so it
    // is removed instead.
    TFinItem* later = p.NewItem(needs::kEnding, kEvent + 1, 2050, p.fx.Paul);
    TFinItem* marys = p.NewItem(needs::kEnding, 2020, 2050, p.fx.Mary);
    TFinItem* expense = p.NewItem(needs::kEndOnly, kEvent + 1, 2050, p.fx.Paul);
    p.Apply();
    EXPECT_EQ(running->dtEnd(), EncodeDate(kEvent, 12, 31));
    EXPECT_EQ(ended->dtEnd(), EncodeDate(kEvent, 12, 31));  // neither cut nor deleted
    EXPECT_TRUE(p.Holds(ended));
    EXPECT_FALSE(p.Holds(later));
    EXPECT_EQ(marys->dtEnd(), EncodeDate(2050, 12, 31));
    EXPECT_FALSE(p.Holds(expense));
  }
}

TEST(NeedsScenarios, TheMedicalExpensesFollowTheParticipant) {
  NeedsPlan p(NEEDS_KX_D);
  static_cast<TInsNeedHdrKXD*>(p.Hdr)->MedExp = 5000;
  // The rate entered for 2000 is still the one in force in the years checked below.
  p.fx.Model->InflRate().SetValueByYear(2000, 0.02);
  TFinItem* own = p.NewItem(needs::kMedExp, 2024, 2040, p.fx.Paul);
  TFinItem* other = p.NewItem(needs::kMedExp, 2024, 2040, p.fx.Mary);
  p.Apply();
  EXPECT_EQ(own->Value(), 5000);
  ASSERT_NE(own->PayByYear(kEvent), nullptr);
  EXPECT_FALSE(own->PayByYear(kEvent)->Enabled());  // paid from the year after the event
  ASSERT_NE(own->PayByYear(kEvent + 1), nullptr);
  EXPECT_TRUE(own->PayByYear(kEvent + 1)->Enabled());
  // Seven years of inflation lie between 2024 and 2031: 5,000 grows to about 5,743.43.
  EXPECT_NEAR(own->PayByYear(kEvent + 1)->NomVal(), 5000 * std::pow(1.02, kEvent + 1 - 2024), 0.01);
  EXPECT_EQ(other->Value(), 0);
  // Mary's item began with 17 yearly pays, 2024 to 2040.
  ASSERT_EQ(other->Pays()->Count(), 1);  // one pay of 0 stays
  EXPECT_EQ(other->Pays()->Get(0)->NomVal(), 0);
}

TEST(NeedsScenarios, CareInAFacilityStopsTheLivingCostsFromTheYearAfter) {
  for (bool fac : {false, true}) {
    SCOPED_TRACE(fac);
    NeedsPlan p(NEEDS_KX_LTC);
    static_cast<TInsNeedHdrKXLTC*>(p.Hdr)->Fac = fac;
    TFinItem* living = p.NewItem(needs::kLiving, 2024, 2050, p.fx.Paul);
    living->SetAccounts("E1_LS_EN");
    TFinItem* later = p.NewItem(needs::kLiving, kEvent + 1, 2050, p.fx.Paul);
    later->SetAccounts("E1_LS_EN");
    p.Apply();
    EXPECT_EQ(living->PayByYear(kEvent)->NomVal(), 1000);
    // In a facility the pay of 2031 remains but falls to 0, so PayByYear still returns it; without
    // one it keeps its 1,000.
    EXPECT_EQ(living->PayByYear(kEvent + 1)->NomVal(), fac ? 0 : 1000);
    EXPECT_EQ(p.Holds(later), !fac);  // starts after the move into care
  }
}

TEST(NeedsScenarios, TheHeadersAreResetAndTheBalanceMarkedOld) {
  NeedsPlan p(NEEDS_KX_CI);
  // Need, current value, Calculated and the edit mark all get non-zero values first, so the zeros
  // below can only come from ApplyCI.
  p.Hdr->SetNeed(4000);
  p.Hdr->FCurVal = 300;
  p.Hdr->Calculated = true;
  p.fx.Model->Balance->SetDataLastEdit(7);
  p.fx.Model->ApplyCI(nullptr, p.Hdr);
  EXPECT_EQ(p.Hdr->Need(), 0);
  EXPECT_EQ(p.Hdr->CurVal(), 0);
  EXPECT_FALSE(p.Hdr->Calculated);
  EXPECT_EQ(p.fx.Model->Balance->DataLastEdit(), 0);
  EXPECT_FALSE(p.fx.Model->DoingLifeExp.Act);
}

TEST(NeedsScenarios, ACriticalIllnessPaysOffTheMortgageOnlyWhenAsked) {
  for (bool include : {false, true}) {
    SCOPED_TRACE(include);
    NeedsPlan p(NEEDS_KX_CI);
    static_cast<TInsNeedHdrKXCI*>(p.Hdr)->IncludeLiabPrepayments = include;
    auto* m = ItemAs<TMortgage>(p.fx.NewItem(loans::kMortgage));
    ASSERT_NE(m, nullptr);
    m->SetdtStart(EncodeDate(2020, 1, 1));
    m->SetdtEnd(EncodeDate(2045, 12, 31));
    m->SetValue(300000);
    for (const auto& ce : p.fx.Entry(loans::kMortgage)->Children) {
      TFinItem* c = p.fx.NewItem(ce.get(), m);
      c->SetdtStart(m->dtStart());
      c->SetdtEnd(m->dtEnd());
      if (ce->fHint == "Prepayments") c->SpecProps().SetValue("LOANHASH", "H1");
    }
    // Any loan already on the item goes first, leaving the one added next as its only loan.
    m->ClearLoans();
    m->AddLoan(LoanTerms(300000, EncodeDate(2020, 1, 1), 25, 5));
    m->ItemOwners = std::make_unique<TItemOwners>();
    m->ItemOwners->AddShare(p.fx.Paul, 2);
    m->AfterLoaded();
    // The yearly pays start at 0 and only give CalcAll years to fill; the assertion on 2030 below
    // confirms that it did.
    for (int y = 2020; y <= 2045; ++y) p.fx.AddPay(m->Ownership, y, 0, {{p.fx.Paul, 100}});
    m->CalcAll();
    ASSERT_NE(m->Prepayments, nullptr);
    // With nothing owed in the event year there would be nothing to pay off, and both passes would
    // prove little.
    ASSERT_GT(ItemPayValByYear(m->Ownership, kEvent), 0);
    p.Apply();
    ASSERT_NE(m->Prepayments, nullptr);
    // The event year is recorded on the prepayments whether or not the payoff was asked for; only
    // the pay itself depends on the flag.
    EXPECT_EQ(m->Prepayments->SpecProps().Values("EVENTPAYOUT"), std::to_string(kEvent));
    const TPay* pre = m->Prepayments->PayByYear(kEvent);
    if (!include) {
      EXPECT_EQ(pre, nullptr);
    } else {
      ASSERT_NE(pre, nullptr);
      EXPECT_EQ(pre->Props(), "CIAUTO");
    }
  }
}

}  // namespace
}  // namespace zqtest

// The corporate needs: the scenarios applied to a corporate needs copy, the needs measured
// against the parent solution, the cover a corporation holds on a person, and the share
// redemptions and buy-backs of a corporate scenario.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/loans/ZQFnHealthIns.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/more/ZQFnCorpInsurance.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQException.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/corporate/CorporateFixture.h"

using namespace zq;

namespace zqtest {
namespace corpneedstest {

// The event year in these tests. Headers are dated within it, and items are made to start or end
// before, in or after it.
constexpr std::int32_t kEvent = 2030;

TModelInfoRec NeedsInfo(TNeeds Needs, std::int32_t Party) {
  TModelInfoRec r;
  r.Needs = Needs;
  r.Party = Party;
  return r;
}

// A corporate plan whose record names Paul as the insured of the need, with his header of the kind.
struct CorpPlan {
  // The fixture is given the address of info, so info must be declared before fx and outlive it.
  // The model goes on reading the record through that pointer: a test that changes info.Party
  // later changes whom the need is for.
  explicit CorpPlan(TNeeds Needs) : info(NeedsInfo(Needs, 2)), fx(PROD_RJ, &info) {
    AddCorpPoolEntries(*fx.Chart);
    AddPolicyEntries(*fx.Chart);
    AddHealthPolicyEntries(*fx.Chart);
    AddCorpMoreEntries(*fx.Chart);
    AddCorpPensionEntries(*fx.Chart);
    AddPersonalEntries(*fx.Chart);
    AddCorpNeedsEntries(*fx.Chart);
    // For NEEDS_NONE no header is added and Hdr stays null.
    if (Needs != NEEDS_NONE) Hdr = fx.Model->AddInsNeedHdr(std::uint8_t(Needs), fx.Paul, EncodeDate(kEvent, 5, 1));
  }
  // An item of the entry with its children, from Start to End, owned by Owner.
  TFinItem* NewItem(std::int32_t EntryID, std::int32_t Start, std::int32_t End, TParty* Owner) {
    TFinItem* i = fx.NewItem(EntryID);
    // A fatal assertion is not allowed in a function that returns a value, so a null item is
    // reported here but does not stop the helper.
    EXPECT_NE(i, nullptr);
    i->SetdtStart(EncodeDate(Start, 1, 1));
    i->SetdtEnd(EncodeDate(End, 12, 31));
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      // The children follow the entry's child entries and take the parent's dates, so the whole
      // item covers the same period.
      TFinItem* c = fx.NewItem(ce.get(), i);
      c->SetdtStart(i->dtStart());
      c->SetdtEnd(i->dtEnd());
    }
    i->ItemOwners = std::make_unique<TItemOwners>();
    i->ItemOwners->AddShare(Owner, 2);
    // Called last, once the dates, children and owner are in place.
    i->AfterLoaded();
    return i;
  }
  // Only asks whether the model lists the pointer; the test itself never reads the item, which a
  // scenario may have removed.
  bool Holds(const TFinItem* Item) const { return fx.Model->IndexOf(Item) >= 0; }
  TModelData& md() { return *fx.Model; }
  TModelInfoRec info;
  CorporateFixture fx;
  TInsNeedHdr* Hdr = nullptr;
};

// The main plan a corporate needs copy is rebuilt from: its own header for Paul.
struct MainPlan {
  // This plan is built without a needs record; it only supplies the header and agreements that a
  // scenario takes over.
  explicit MainPlan(TNeeds Needs) : fx(PROD_RJ) {
    Hdr = fx.Model->AddInsNeedHdr(std::uint8_t(Needs), fx.Paul, EncodeDate(kEvent, 5, 1));
  }
  CorporateFixture fx;
  TInsNeedHdr* Hdr = nullptr;
};

// Runs the scenario that belongs to the need. Any kind other than life and disability ends up in
// the critical illness one, so callers should pass just the three corporate kinds.
void Apply(TModelData& md, TModelData* Main, TNeeds Needs) {
  switch (Needs) {
    case NEEDS_RJ_L: md.RJApplyLife(Main); break;
    case NEEDS_RJ_D: md.RJApplyDis(Main); break;
    default: md.RJApplyCI(Main); break;
  }
}

// ---- scenarios ----

TEST(CorpScenarios, WithoutAMainModelOrTheInsuredNothingChanges) {
  for (TNeeds needs : {NEEDS_RJ_L, NEEDS_RJ_D, NEEDS_RJ_CI}) {
    SCOPED_TRACE(int(needs));
    CorpPlan p(needs);
    // 77 and the edit stamp 5 are arbitrary marks: a scenario that ran would reset both to 0.
    p.Hdr->SetNeed(77);
    p.md().Balance->SetDataLastEdit(5);
    const TDateTime lifeExp = p.fx.Paul->LifeExp;
    Apply(p.md(), nullptr, needs);
    EXPECT_EQ(p.md().Balance->DataLastEdit(), 5);
    EXPECT_EQ(p.Hdr->Need(), 77);
    EXPECT_EQ(p.fx.Paul->LifeExp, lifeExp);

    MainPlan m(needs);
    // The main model is present now, but the record names a person who does not exist, so the
    // scenario must stop before it marks the balance as old.
    p.info.Party = 999;  // nobody
    Apply(p.md(), m.fx.Model.get(), needs);
    EXPECT_EQ(p.md().Balance->DataLastEdit(), 5);
  }
}

TEST(CorpScenarios, TheCopyTakesTheMainHeaderAndAgreementsAndTheBalanceGoesOld) {
  for (TNeeds needs : {NEEDS_RJ_L, NEEDS_RJ_D, NEEDS_RJ_CI}) {
    SCOPED_TRACE(int(needs));
    CorpPlan p(needs);
    MainPlan m(needs);
    // A date one year off the copy's own header, so that finding it in the copy later proves it
    // was taken over.
    m.Hdr->Date = EncodeDate(kEvent + 1, 3, 1);
    m.Hdr->SetNeed(500);
    m.Hdr->Calculated = true;
    m.fx.Corp->ShAgr.Agr = true;
    m.fx.Corp->ShAgr.RdmTypeL = SHAGR_REDEEM;
    // Any value but 0 will do: the scenario sets the stamp to 0, which marks the balance as out of
    // date.
    p.md().Balance->SetDataLastEdit(5);
    const TDateTime lifeExp = p.fx.Paul->LifeExp;
    Apply(p.md(), m.fx.Model.get(), needs);
    EXPECT_EQ(m.Hdr->Need(), 0);  // the main header is reset too
    EXPECT_FALSE(m.Hdr->Calculated);
    EXPECT_EQ(p.Hdr->Date, EncodeDate(kEvent + 1, 3, 1));
    EXPECT_EQ(p.Hdr->Need(), 0);
    EXPECT_TRUE(p.fx.Corp->ShAgr.Agr);
    EXPECT_EQ(p.fx.Corp->ShAgr.RdmTypeL, SHAGR_REDEEM);
    EXPECT_EQ(p.md().Balance->DataLastEdit(), 0);
    EXPECT_FALSE(p.md().DoingLifeExp.Act);
    // Only the life scenario moves the insured's life expectancy, and it moves it to the date of
    // the main header (1 March 2031), not to the date the copy had before.
    EXPECT_EQ(p.fx.Paul->LifeExp, needs == NEEDS_RJ_L ? EncodeDate(kEvent + 1, 3, 1) : lifeExp);
    EXPECT_EQ(p.fx.Paul->LifeExpOld, 0);
  }
}

TEST(CorpScenarios, KeyEmployeeItemsEndOrTakeTheEvent) {
  for (bool endSalary : {false, true}) {
    SCOPED_TRACE(endSalary);
    CorpPlan p(NEEDS_RJ_D);
    MainPlan m(NEEDS_RJ_D);
    // The flag is set on the main plan's header because the copy takes its header from there when
    // the scenario is applied.
    static_cast<TInsNeedHdrRJD*>(m.Hdr)->EndSalary = endSalary;
    auto expense = [&](std::int32_t Start, TParticipant* Employee) {
      auto* s = ItemAs<TRJKeyEmplExp>(p.NewItem(corppension::kKeyRRSP, Start, 2040, p.fx.Corp));
      EXPECT_NE(s, nullptr);
      s->Employee = Employee;
      return s;
    };
    // Three cases: Paul's expense running through the event, Paul's expense starting after it, and
    // one for Mary, who is not the insured. The first is cut to the end of 2030, the second is
    // removed since it would begin after the event, and the third depends on the flag.
    TRJKeyEmplExp* running = expense(2024, p.fx.Paul);
    TRJKeyEmplExp* later = expense(kEvent + 1, p.fx.Paul);
    TRJKeyEmplExp* marys = expense(2024, p.fx.Mary);
    Apply(p.md(), m.fx.Model.get(), NEEDS_RJ_D);
    EXPECT_FALSE(p.Holds(later));
    EXPECT_EQ(running->dtEnd(), EncodeDate(kEvent, 12, 31));
    // Every key-employee item takes the event when the salaries end with it.
    EXPECT_EQ(marys->dtEnd(), endSalary ? EncodeDate(kEvent, 12, 31) : EncodeDate(2040, 12, 31));
  }
}

// The charges are entered as 10 and 20 but must pay 0 in 2031, the year after the event, because
// Paul is not employed by the corporation. If the employee check were skipped, the entered amounts
// could show up here.
TEST(CorpScenarios, TheLossOfAKeyEmployeeHasNoEmployeePartForANonEmployee) {
  CorpPlan p(NEEDS_RJ_CI);
  MainPlan m(NEEDS_RJ_CI);
  TInsNeedHdrRJCICorpRec rec;
  // The record is tied to a corporation by UID, here that of the copy's corporation, which is the
  // one the scenario works on.
  rec.CorpUID = p.fx.Corp->UID;
  rec.HireCharge = 10;
  rec.Severance = 20;
  rec.WageLoss = 30;
  static_cast<TInsNeedHdrRJCI*>(m.Hdr)->SetCorpRec(rec);
  // Paul is not an employee of the corporation: the hiring charge and severance are not its need.
  auto* loss = ItemAs<TRJEmpLossExp>(p.NewItem(corppools::kEmplLoss, 2024, 2040, p.fx.Corp));
  ASSERT_NE(loss, nullptr);
  Apply(p.md(), m.fx.Model.get(), NEEDS_RJ_CI);
  EXPECT_EQ(ItemPayValByYear(loss->HireCharge, kEvent + 1), 0);
  EXPECT_EQ(ItemPayValByYear(loss->Severance, kEvent + 1), 0);
}

TEST(CorpScenarios, TheBusinessEndsAtTheEventWhenTheSalariesDo) {
  for (bool endSalary : {true, false}) {
    SCOPED_TRACE(endSalary);
    CorpPlan p(NEEDS_RJ_D);
    MainPlan m(NEEDS_RJ_D);
    static_cast<TInsNeedHdrRJD*>(m.Hdr)->EndSalary = endSalary;
    TFinItem* b = p.NewItem(corpneeds::kCorpBusiness, 2024, 2040, p.fx.Corp);
    // Differs from the 31 December that NewItem sets, so the result shows that only the year
    // changes: 30 September 2040 becomes 30 September 2030.
    b->SetdtEnd(EncodeDate(2040, 9, 30));
    TFinItem* ended = p.NewItem(corpneeds::kCorpBusiness, 2024, kEvent, p.fx.Corp);
    // Kept apart from dtEnd, which is 31 December 2030 here; the scenario restores the end from
    // this date whatever the flag says.
    ended->dtUserEnd = EncodeDate(2038, 12, 31);
    Apply(p.md(), m.fx.Model.get(), NEEDS_RJ_D);
    // A running business ends in the event year on its own month and day when the salaries end;
    // one ending in the event year runs again to the end the user gave it.
    EXPECT_EQ(b->dtEnd(), endSalary ? EncodeDate(kEvent, 9, 30) : EncodeDate(2040, 9, 30));
    EXPECT_EQ(ended->dtEnd(), EncodeDate(2038, 12, 31));
  }
}

// ---- needs ----

struct CashFake {
  // Stands in for the engine's cash lookup: it answers with one amount for the parent model and
  // another for any other model, told apart by pointer. The amounts are put in 2035, the year the
  // tests pass as the last one.
  TModelData* Parent = nullptr;
  double ParentCash = 0, OwnCash = 0;
  TEngineCalls Calls() {
    // Starts from the calls now in force and replaces only the cash lookup, so the rest of the
    // engine works as before. The lambda keeps a pointer to this object, which must therefore
    // outlive the guard that installs the calls.
    TEngineCalls c = TModelData::EngineCalls();
    c.GetCashOnHand = [this](TModelData* md, TIndDblList& l, std::int32_t, bool, bool, bool) {
      l.PutVal(2035, md == Parent ? ParentCash : OwnCash);
    };
    return c;
  }
};

// Each cash amount is raised to at least 0, then own cash is taken from the parent's; only the
// life need adds the shares. With 1000 against 300 the gap is 700, and 10 shares at 5 make it 750.
// The difference itself is not cut off: -5 against 100 gives 0 - 100 = -100. Without a parent
// there is no cash gap, so the life need is just the 50 for shares.
TEST(CorpNeeds, TheNeedIsTheCashGapAgainstTheParentPlusTheSharesBoughtAtDeath) {
  const struct {
    TNeeds Needs;
    bool Parent;
    double ParentCash, OwnCash;
    double Need, KENeed;
  } cases[] = {
      {NEEDS_RJ_L, false, 0, 0, 50, 0},     {NEEDS_RJ_L, true, 1000, 300, 750, 700},
      {NEEDS_RJ_L, true, 1000, -200, 1050, 1000},  // cash below 0 counts as 0
      {NEEDS_RJ_D, false, 0, 0, 0, 0},      {NEEDS_RJ_D, true, 800, 100, 700, 0},
      {NEEDS_RJ_CI, false, 0, 0, 0, 0},     {NEEDS_RJ_CI, true, -5, 100, -100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Needs) + " " + std::to_string(c.Parent));
    CorpPlan p(c.Needs);
    MainPlan m(c.Needs);
    if (c.Parent) p.md().ParentSolution = m.fx.Model.get();
    // Declared before the guard and so destroyed after it, as the installed lookup points into it.
    CashFake fake{m.fx.Model.get(), c.ParentCash, c.OwnCash};
    TEngineCallsGuard g(fake.Calls());
    TRedemptionSharesRecord r;
    r.WhyBuysID = p.fx.Corp->ID;
    r.Count = 10;
    r.ShareValue = 5;
    // The list stores a copy, so r can be changed and added again. The two entries differ only in
    // the buyer, and counting both would give 100 for the shares.
    p.md().RedemptionSharesList.push_back(r);
    r.WhyBuysID = p.fx.Mary->ID;  // someone else buys: not the corporation's need
    p.md().RedemptionSharesList.push_back(r);
    const std::uint32_t uid = p.fx.Corp->UID;
    // A mark to show that the calculation, which uses this run record, puts back what it held
    // before.
    p.md().DoingLifeExp.Year = 1234;
    switch (c.Needs) {
      case NEEDS_RJ_L: {
        auto* h = static_cast<TInsNeedHdrRJL*>(p.Hdr);
        // An earlier record for the same corporation, with a cover value the calculation does not
        // work out; the call must update this record and not replace it with a blank one.
        TInsNeedHdrRJLCorpRec old;
        old.CorpUID = uid;
        old.CoverVal = 9;
        h->SetCorpRec(old);
        p.md().RJCalcLifeNeeds(uid, 2030, 2035, 1, 2);
        const auto rec = h->GetCorpRec(uid);
        EXPECT_EQ(rec.ShNeed, 50);
        EXPECT_EQ(rec.KENeed, c.KENeed);
        EXPECT_EQ(rec.Need, c.Need);
        EXPECT_EQ(rec.CoverVal, 9);  // fields not computed keep their values
        break;
      }
      case NEEDS_RJ_D:
        p.md().RJCalcDisNeeds(uid, 2030, 2035, 0, 0);
        EXPECT_EQ(static_cast<TInsNeedHdrRJD*>(p.Hdr)->GetCorpRec(uid).Need, c.Need);
        break;
      default:
        p.md().RJCalcCINeeds(uid, 2030, 2035, 0, 0);
        EXPECT_EQ(static_cast<TInsNeedHdrRJCI*>(p.Hdr)->GetCorpRec(uid).Need, c.Need);
        break;
    }
    EXPECT_EQ(p.md().DoingLifeExp.Year, 1234);
    EXPECT_FALSE(p.md().DoingLifeExp.Act);
  }
}

// The cash lookup throws in the middle of the calculation. The run record must be restored on that
// way out as well, or later calculations would go on as if a run were still active; the exception
// itself still reaches the caller.
TEST(CorpNeeds, AFailingCashLookupPutsTheRunRecordBack) {
  CorpPlan p(NEEDS_RJ_D);
  MainPlan m(NEEDS_RJ_D);
  p.md().ParentSolution = m.fx.Model.get();
  TEngineCalls c = TModelData::EngineCalls();
  c.GetCashOnHand = [](TModelData*, TIndDblList&, std::int32_t, bool, bool, bool) { throw std::runtime_error("midway"); };
  TEngineCallsGuard g(c);
  p.md().DoingLifeExp.Year = 1234;
  EXPECT_THROW(p.md().RJCalcDisNeeds(p.fx.Corp->UID, 2030, 2035, 0, 0), std::runtime_error);
  EXPECT_FALSE(p.md().DoingLifeExp.Act);
  EXPECT_EQ(p.md().DoingLifeExp.Year, 1234);
}

// The needs are kept per corporation, so Mary's UID must not create a record. In the second call
// the UID is right but the plan has only a disability header, and that header must not receive a
// life result.
TEST(CorpNeeds, APersonsUIDOrAMissingHeaderChangesNothing) {
  CorpPlan p(NEEDS_RJ_D);
  auto* h = static_cast<TInsNeedHdrRJD*>(p.Hdr);
  p.md().RJCalcDisNeeds(p.fx.Mary->UID, 2030, 2035, 0, 0);
  EXPECT_TRUE(h->CorpRecs.empty());
  p.md().RJCalcLifeNeeds(p.fx.Corp->UID, 2030, 2035, 0, 0);  // no life header
  EXPECT_TRUE(h->CorpRecs.empty());
}

// The beneficiaries' shares decide whether the benefit counts, not how much of it: 30 + 20 = 50
// still gives the full 1000, while a total of 0 gives nothing.
TEST(CorpNeeds, LifeCoverShareByTheBeneficiariesTotal) {
  const struct {
    std::vector<double> Shares;
    std::int32_t Person;
    double Want;
  } cases[] = {
      {{30, 20}, 2, 1000},  // shares adding up to 50 give the whole benefit
      {{100}, 3, 1000},     // no insured named: counts for everyone
      {{0}, 2, 0},          // shares adding up to 0 add nothing
  };
  for (const auto& c : cases) {
    CorpPlan p(NEEDS_RJ_L);
    auto* ins = ItemAs<TInsurance>(p.NewItem(policies::kPolicy, 2024, 2040, p.fx.Corp));
    ASSERT_NE(ins, nullptr);
    ASSERT_NE(ins->Benefits, nullptr);
    ASSERT_NE(ins->BenefVal, nullptr);
    p.fx.AddPay(ins->BenefVal, 2030, 1000, {{p.fx.Corp, 100}});
    ins->Benefits->lBenefs = std::make_unique<TBenefList>(ins->Benefits);
    // The pointer is still used after Add: the check further down names the insured through it,
    // which works only because the list holds this same object.
    auto* b = new TBenef;
    for (double s : c.Shares) b->AddShare(p.fx.Mary, s);
    ins->Benefits->lBenefs->Add(b);
    EXPECT_EQ(p.md().CalcLifeCoverageAmount(p.fx.Corp->ID, c.Person, 2030), c.Want);
    // Insured named: only that person's cover.
    b->Participant = p.fx.Paul;
    EXPECT_EQ(p.md().CalcLifeCoverageAmount(p.fx.Corp->ID, 3, 2030), 0);
  }
}

// Cover is counted for the insured person only, and only in a year in which the policy has a
// benefit payment.
TEST(CorpNeeds, DisabilityAndCriticalIllnessCover) {
  CorpPlan p(NEEDS_RJ_D);
  auto* bod = ItemAs<TCorpBODInsurance>(p.NewItem(health::kBOD, 2024, 2040, p.fx.Corp));
  auto* ci = ItemAs<TCorpCIInsurance>(p.NewItem(corpmore::kCorpCI, 2024, 2040, p.fx.Corp));
  ASSERT_NE(bod, nullptr);
  ASSERT_NE(ci, nullptr);
  bod->Insured = p.fx.Paul;
  ci->Insured = p.fx.Paul;
  // The policy's own value is 25000 throughout, yet 2030 must give 0 because the payment of that
  // year is 0; the cover cannot be taken from this value alone.
  ci->SetValue(25000);
  p.fx.AddPay(bod->BenefVal, 2030, 600, {{p.fx.Corp, 100}});
  p.fx.AddPay(ci->BenefVal, 2030, 0, {{p.fx.Corp, 100}});
  p.fx.AddPay(ci->BenefVal, 2031, 25000, {{p.fx.Corp, 100}});
  EXPECT_EQ(p.md().CalcDisCoverageAmount(p.fx.Corp->ID, p.fx.Paul->ID, 2030), 600);
  EXPECT_EQ(p.md().CalcDisCoverageAmount(p.fx.Corp->ID, p.fx.Mary->ID, 2030), 0);
  EXPECT_EQ(p.md().CalcCICoverageAmount(p.fx.Corp->ID, p.fx.Paul->ID, 2030), 0);  // pays nothing that year
  EXPECT_EQ(p.md().CalcCICoverageAmount(p.fx.Corp->ID, p.fx.Paul->ID, 2031), 25000);
}

}  // namespace corpneedstest
}  // namespace zqtest

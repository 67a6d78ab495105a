// The driver of the Canadian engine: the passes in their order, the stop rules, the death-year
// redo on a clone of the balance, the restore of the portfolios' children and the clean-up on
// every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_TaxLines.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnEstate.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// An account of the entry with its children, owned by the parties, in no balance yet.
TPortfolio* NewAccount(PlanFixture& fx, std::int32_t EntryID, std::initializer_list<TParty*> Owners) {
  // Builds the item the way a load would: owners first, then one child per entry in the chart's
  // child list, and only then DecodeSpecProps and AfterLoaded. Members such as Ownership and
  // ChargedInterest, which tests read straight after this call, depend on the children being
  // there.
  TFinItem* item = fx.NewItem(EntryID);
  item->ItemOwners = std::make_unique<TItemOwners>();
  for (TParty* o : Owners) item->ItemOwners->AddShare(o, kOwnerFlagOwner);
  const TEntry* entry = item->Entry();
  for (int i = 0; i < entry->Children.Count(); ++i) fx.NewItem(entry->Children.Get(i), item);
  item->DecodeSpecProps();
  item->AfterLoaded();
  return ItemAs<TPortfolio>(item);
}

// A plan of ten projection years (2024 to 2033) for Paul and Mary, with the pass stand-ins.
struct KXRun : KXPlan {
  PassRecorder rec;
  TParticipant* Charity = nullptr;  // status 20
  TParticipant* CharityTrust = nullptr;  // status 10, tax status 107
  // Years fills the ten projection years, then the chart gets the entries the accounts need. The
  // two added parties are the two forms of charity the redo tests use: status 20 on its own, and
  // status 10 together with tax status 107. Status 10 with another tax status does not count, as
  // the will with tax status 105 shows.
  KXRun() {
    Years(2024, 2033);
    AddPersonalEntries(*fx.Chart);
    AddProjectedAccountEntries(*fx.Chart);
    AddAccountEntries(*fx.Chart);
    Charity = AddParty(50, 20, 0);
    CharityTrust = AddParty(51, 10, 107);
  }
  TParticipant* AddParty(std::int32_t ID, std::uint8_t Status, std::uint8_t TaxStatus) {
    auto p = std::make_unique<TParticipant>();
    p->ID = ID;
    p->UID = std::uint32_t(7000 + ID);
    p->fStatus = Status;
    p->SetTaxStatus(TaxStatus);
    // Far beyond the last projection year, so an added party has no death inside the run.
    p->LifeExp = EncodeDate(2100, 1, 1);
    // Taken before the move below, because p is null once the model's list owns the participant.
    TParticipant* raw = p.get();
    md().Participants.Add(std::move(p));
    return raw;
  }
  // The will of Person leaving the shares.
  TEstate* Will(TParticipant* Person, std::initializer_list<std::pair<TParty*, double>> Shares) {
    // Makes an estate item with one beneficiary record for Person, adds each party with its share,
    // and registers the will in the balance under Person's ID written as text. Call it before Run,
    // on the balance the run starts from.
    auto* will = ItemAs<TEstate>(fx.NewItem(personal::kEstate));
    EXPECT_NE(will, nullptr);
    will->lBenefsAct = std::make_unique<TBenefList>(will);
    auto b = std::make_unique<TBenef>();
    b->Participant = Person;
    for (const auto& [party, share] : Shares) b->AddShare(party, share);
    // The list takes a raw pointer, so the unique_ptr has to let go here.
    will->lBenefsAct->Add(b.release());
    B().EstateWills.AddObject(std::to_string(Person->ID), will);
    return will;
  }
  // Paul's projected account in the balance's portfolios.
  TPortfolio* Portfolio(std::int32_t EntryID = 2240, TParticipant* Owner = nullptr) {
    if (!Owner) Owner = fx.Paul;
    TPortfolio* pf = NewAccount(fx, EntryID, {Owner});
    EXPECT_NE(pf, nullptr);
    // Keyed by the owner's ID as text, like the wills. An account made with NewAccount alone is
    // not in this list.
    B().Portfolios.AddObject(std::to_string(Owner->ID), pf);
    return pf;
  }
  // AutoWD is a zero-based index into the projection years and ExitYear is a calendar year; -1 in
  // either means no restriction.
  void Run(std::int32_t AutoWD = -1, std::int32_t ExitYear = -1) { rec.Run(md(), AutoWD, ExitYear); }
};

// Both ends are included, and the result is empty when b is less than a.
std::vector<std::int32_t> Range(std::int32_t a, std::int32_t b) {
  std::vector<std::int32_t> r;
  for (std::int32_t y = a; y <= b; ++y) r.push_back(y);
  return r;
}

// The recorder writes "year:pass:person" for passes 1 to 3, which run for each person in turn, and
// "year:pass" for passes 4 to 13, which run once a year. With Paul and Mary that makes 2 * 3 + 10
// = 16 lines a year.
TEST(KXDriver, RunsThePassesOfEachYearInOrder) {
  KXRun r;
  // Only Paul counts as an earner, and one earner is enough for FewEarners to be true by the time
  // the household pass reads it.
  r.rec.Extra[kxpInvestmentIncome] = [](TKXEngine& e) {
    if (e.CurPersonID == 2) ++e.EarnerCount;
  };
  bool fewEarners = false;
  r.rec.Extra[kxpHousehold] = [&](TKXEngine& e) { fewEarners = e.FewEarners; };
  r.Run();
  const std::vector<std::string> year2024(r.rec.Lines.begin(), r.rec.Lines.begin() + 16);
  const std::vector<std::string> expected{"2024:1:2", "2024:2:2", "2024:3:2", "2024:1:3", "2024:2:3",
                                          "2024:3:3", "2024:4",   "2024:5",   "2024:6",   "2024:7",
                                          "2024:8",   "2024:9",   "2024:10",  "2024:11",  "2024:12",
                                          "2024:13"};
  EXPECT_EQ(year2024, expected);
  EXPECT_EQ(r.rec.Lines.size(), 16u * 10);
  EXPECT_EQ(r.rec.Years(), Range(2024, 2033));
  EXPECT_TRUE(fewEarners);
}

TEST(KXDriver, TheYearsARunComputes) {
  struct Case {
    const char* Name;
    std::int32_t AutoWD, ExitYear;
    bool TaxSaving;
    std::vector<std::int32_t> Years;
  };
  // Index 2 gives 2024 + 2 = 2026, and index 10 lies past the last index, 9. With both arguments
  // set, the single year must also not pass the exit year: index 8 is 2032, after 2030, so nothing
  // runs, while index 3 is 2027 and does.
  const Case cases[] = {
      {"full run", -1, -1, false, Range(2024, 2033)},
      {"the third year only", 2, -1, false, {2026}},
      {"the first year only", 0, -1, false, {2024}},
      {"beyond the last index", 10, -1, false, {}},
      {"exit year 2030 is the last year", -1, 2030, false, Range(2024, 2030)},
      {"exit year 2030 in a tax-saving run", -1, 2030, true, Range(2024, 2030)},
      {"exit year before the years", -1, 2020, false, {}},
      {"single year after the exit year", 8, 2030, false, {}},
      {"single year before the exit year", 3, 2030, false, {2027}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    KXRun r;
    // The flag is global, so the guard puts it back at the end of each case.
    TSwitchGuard saving(TaxSavingsRun, c.TaxSaving);
    r.Run(c.AutoWD, c.ExitYear);
    EXPECT_EQ(r.rec.Years(), c.Years);
  }
}

// Years is not called on this plan, so the account that lists the persons of each year is not
// filled and the driver has no year to loop over.
TEST(KXDriver, WithoutTheDrivingAccountNoYearIsComputed) {
  KXPlan p;
  PassRecorder rec;
  rec.Run(p.md());
  EXPECT_TRUE(rec.Lines.empty());
  EXPECT_NE(p.B().Find("TI1"), nullptr);  // the set-up still ran
}

TEST(KXDriver, ASingleYearRunPreparesOnlyItsYear) {
  KXRun r;
  TPortfolio* pf = r.Portfolio();
  // NOWVAL serves as a marker: the set-up of a full run deletes it, and that of a single-year run
  // must leave it alone.
  pf->SpecProps().SetValue("NOWVAL", "123");
  r.Run(2);
  EXPECT_EQ(r.rec.Years(), std::vector<std::int32_t>{2026});
  EXPECT_EQ(pf->SpecProps().Values("NOWVAL"), "123");
  const TAccount* credit = r.B().Find("CGExempB");
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(credit->Find(2024), nullptr);  // no credit years prepared for the first year
  EXPECT_NE(credit->Find(2026), nullptr);

  KXRun full;
  TPortfolio* pf2 = full.Portfolio();
  pf2->SpecProps().SetValue("NOWVAL", "123");
  full.Run();
  EXPECT_EQ(pf2->SpecProps().IndexOfName("NOWVAL"), -1);
  EXPECT_NE(full.B().Find("CGExempB")->Find(2024), nullptr);
}

// An account may keep its dates and still count as empty, as long as no date holds a value.
bool Emptied(const TAccount* a) {
  for (const auto& d : *a)
    if (d->Count() > 0) return false;
  return true;
}

TEST(KXDriver, AFullRunLeavesEveryEngineAccountPresentAndEmpty) {
  // The passes stand in (they post the years afresh): what is checked is what the set-up empties.
  PassRecorder rec;
  KXPlan p;
  p.Years(2024, 2026);
  p.B().FindOrAdd("TI1")->FindOrAdd(2025)->SetVal(2, 5);
  // 2040 lies outside the plan's 2024 to 2026, so this value goes only if the set-up empties the
  // whole account and not just the projection years.
  p.B().FindOrAdd("PTax")->FindOrAdd(2040)->SetVal(2, 5);
  rec.Run(p.md());
  // Goes through the engine's own account table, so an account added there on the Own side is
  // checked without a change here. Accounts of another side are left out.
  for (int s = 0; s < kKXAccCount; ++s) {
    if (KXAccDefs[s].Side != TKXAccSide::Own) continue;
    SCOPED_TRACE(KXAccDefs[s].Name);
    const TAccount* a = p.B().Find(KXAccDefs[s].Name);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Emptied(a));
  }

  KXPlan single;
  single.Years(2024, 2026);
  single.B().FindOrAdd("TI1")->FindOrAdd(2025)->SetVal(2, 5);
  // Index 1 is 2025. A single-year run is expected neither to create the accounts missing from the
  // balance nor to keep the old TI1 value of the year it computes.
  rec.Run(single.md(), 1, -1, false);
  EXPECT_EQ(single.B().Find("PTax"), nullptr);
  EXPECT_EQ(single.B().Find("FTax"), nullptr);
  EXPECT_EQ(single.Val("TI1", 2025, 2), 0);  // its year is computed again
}

// Each entry of seen reads "year person flags NetIncome CreditTotal", taken before the handler
// changes the record. The flags "10" and the income 0 in 2025 show that those fields are reset
// each year, while CreditTotal arrives as 1, the amount added in 2024, and so is carried over.
TEST(KXDriver, EachYearStartsFromFreshRecords) {
  KXRun r;
  std::vector<std::string> seen;
  r.rec.Extra[kxpPortfolioYear] = [&](TKXEngine& e) {
    TKXPersonRec& rec = *e.CurPersonRec;
    seen.push_back(std::to_string(e.CurYear) + " " + std::to_string(rec.PartyID) + " " +
                   std::to_string(rec.ClaimsCredits) + std::to_string(rec.TOSIApplies) + " " +
                   std::to_string(int(rec.NetIncome)) + " " + std::to_string(int(rec.CreditTotal)));
    rec.ClaimsCredits = false;
    rec.TOSIApplies = true;
    rec.NetIncome = 5;
    rec.CreditTotal += 1;
  };
  r.Run(-1, 2025);
  const std::vector<std::string> expected{"2024 2 10 0 0", "2024 3 10 0 0", "2025 2 10 0 1", "2025 3 10 0 1"};
  EXPECT_EQ(seen, expected);
}

// The will of Paul (dying in 2030): the first computation of 2030 defers a gift record and marks
// the balance it runs on; both computations write a tax line of 2030.
struct RedoRun : KXRun {
  // Remembered before the run, so that the handler can tell by address whether the model currently
  // holds this balance or a clone.
  TBalance* own = nullptr;
  std::vector<std::string> computations;  // of 2030: "clone" or "own", "first" or "repeat"
  RedoRun() {
    fx.Paul->LifeExp = EncodeDate(2030, 6, 1);
    own = &B();
    // The handler acts in 2030 alone, Paul's year of death, and tells the two computations apart
    // by RedoRepeating.
    rec.Extra[kxpCashSettlement] = [this](TKXEngine& e) {
      if (e.CurYear != 2030) return;
      computations.push_back(std::string(e.Model->Balance.get() == own ? "own" : "clone") + " " +
                             (e.RedoRepeating ? "repeat" : "first"));
      auto line = std::make_unique<TTaxData>(e.RedoRepeating ? "repeat" : "first", 1, TTaxStyleSet());
      line->Year = 2030;
      line->PeopleID = 2;
      e.Model->lTaxOutput.push_back(std::move(line));
      if (!e.RedoRepeating) {
        // Deferred records are joined by "~", so a separator is needed only when an earlier record
        // is already there.
        if (!e.DeferredGiftRecords.empty()) e.DeferredGiftRecords += "~";
        e.DeferredGiftRecords += "TC_CH_F,2030,2,500";
        // Both postings go to whichever balance is current in the first computation. If that is a
        // clone, CLONEMARK must be gone after the run, and TC_CH_F must read 500 from the deferred
        // record and not 501.
        e.Model->Balance->SummOrAdd("CLONEMARK", 2030, 2, 1);
        e.Model->Balance->SummOrAdd("TC_CH_F", 2030, 2, 1);
      }
    };
  }
  std::vector<std::string> TaxLinesOf2030() {
    std::vector<std::string> r;
    for (const auto& l : md().lTaxOutput)
      if (l->Year == 2030) r.push_back(l->Code);
    return r;
  }
};

// An item of the entry owned by the party, with a pay of 2024.
TFinItem* OwnedWithPay(PlanFixture& fx, std::int32_t EntryID, TParticipant* Owner, TFinItem* Parent = nullptr) {
  // With a parent the item becomes its child; without one it is created by NewItemInPlace. Either
  // way it gets a single owner and one pay in 2024, so a test can see whether the set-up clears
  // the pays.
  TFinItem* item = Parent ? fx.NewItem(EntryID, Parent) : fx.NewItemInPlace(EntryID);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(Owner, kOwnerFlagOwner);
  fx.AddPay(item, 2024, 10, {{Owner, 100}});
  return item;
}

TEST(KXDriver, TheSetUpLinksEachPortfolioOwnersRecord) {
  KXRun r;
  AddKXEngineEntries(*r.fx.Chart);
  r.info.Needs = NEEDS_KX_D;
  // The header supplies the year of the disability need, 2035. No header is added for a critical
  // illness, so that year is expected to stay 0.
  r.md().AddInsNeedHdr(NEEDS_KX_D, r.fx.Paul, EncodeDate(2035, 3, 1));
  r.fx.Paul->fDisabled = true;
  // Both flags start as true to show that the run resets them.
  r.fx.Paul->TC_HSTC_Taken = true;
  r.fx.Paul->TC_MGHTC_Taken = true;
  r.fx.Kid->fRequiresCaregiver = true;
  TPortfolio* pf = r.Portfolio(948, r.fx.Paul);
  pf->MaxCredit = 3000;
  TFinItem* job = OwnedWithPay(r.fx, kxengine::kEmployment, r.fx.Paul);
  job->SetdtEnd(EncodeDate(2031, 8, 31));
  TFinItem* fees = OwnedWithPay(r.fx, kxengine::kAdditionalFees, r.fx.Paul);
  // A donation of shares from the default portfolio: its expense and gain start empty.
  TFinItem* don = r.fx.NewItem(personal::kDonShares);
  const TEntry* donEntry = don->Entry();
  // Expense is expected to be linked by AfterLoaded, so the children have to exist before that
  // call.
  for (int i = 0; i < donEntry->Children.Count(); ++i) r.fx.NewItem(donEntry->Children.Get(i), don);
  don->AfterLoaded();
  auto* donation = ItemAs<TDonShares>(don);
  ASSERT_NE(donation, nullptr);
  ASSERT_NE(donation->Expense, nullptr);
  r.fx.AddPay(donation->Expense, 2024, 5, {{r.fx.Paul, 100}});
  r.fx.NewItem(personal::kLSExp);
  // Proves that the handler reached its checks; otherwise a run that skipped the household pass in
  // 2024 would pass without testing anything.
  bool checked = false;
  r.rec.Extra[kxpHousehold] = [&](TKXEngine& e) {
    if (e.CurYear != 2024) return;
    checked = true;
    const TKXPersonRec* paul = e.GetPersonRecord(2, false);
    ASSERT_NE(paul, nullptr);
    EXPECT_EQ(paul->PortfolioItem, pf);
    EXPECT_EQ(paul->AllocPortfolio, pf);
    EXPECT_EQ(paul->CreditLimitShare, 3000);
    EXPECT_EQ(paul->JointPortfolio, nullptr);
    EXPECT_EQ(paul->Entry601EndDate, EncodeDate(2031, 8, 31));
    EXPECT_EQ(paul->DisabilityNeedYear, 2035);
    EXPECT_EQ(paul->CriticalIllnessNeedYear, 0);
    EXPECT_EQ(paul->TransferPortfolio, nullptr);
    EXPECT_TRUE(e.DisabledPortfolioOwner);
    EXPECT_TRUE(e.CaregiverInPlan);
    EXPECT_EQ(e.DonatedShares->Count(), 1);
    EXPECT_EQ(e.LSExpenses->Count(), 1);
    EXPECT_TRUE(e.TaxOutputOn);
    EXPECT_EQ(e.PrincipalCount, e.Model->PrincipalCount());
    EXPECT_EQ(e.ChildrenUnder19, 0);  // the child is no person of the year here
    EXPECT_EQ(e.HouseholdTaxStatus, -1);
  };
  r.Run();
  EXPECT_TRUE(checked);
  EXPECT_FALSE(r.fx.Paul->TC_HSTC_Taken);
  EXPECT_FALSE(r.fx.Paul->TC_MGHTC_Taken);
  EXPECT_EQ(fees->Pays()->Count(), 0);
  EXPECT_EQ(job->Pays()->Count(), 1);
  EXPECT_EQ(donation->Expense->Pays()->Count(), 0);
}

// The child born in 2010 turns 18 in 2028 and 19 in 2029, so the years 2024 to 2028 count one
// child, and 2029 and 2030 count none.
TEST(KXDriver, ChildrenUnder19AreCountedAmongThePersonsOfTheYear) {
  KXPlan p;
  p.Years(2024, 2030, {2, 3, 4});  // the child is born in 2010
  PassRecorder rec;
  std::vector<std::int32_t> counts;
  rec.Extra[kxpHousehold] = [&](TKXEngine& e) { counts.push_back(e.ChildrenUnder19); };
  p.md().DoingAutoWD.Act = true;  // an automatic-withdrawal run writes no tax lines
  bool taxOutput = true;
  rec.Extra[kxpGIS] = [&](TKXEngine& e) { taxOutput = e.TaxOutputOn; };
  rec.Run(p.md());
  p.md().DoingAutoWD.Act = false;
  EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 0, 0}));
  EXPECT_FALSE(taxOutput);
}

// Whether the charity is a plain beneficiary, one of two, or named in a special amount, 2030 is
// computed exactly twice: first on a clone, then on the model's own balance with the deferred
// records posted. The years seen are therefore 2024 to 2030, 2030 again, then 2031 to 2033.
TEST(KXDriver, ACharitableGiftByWillComputesTheDeathYearAgainOnTheOwnBalance) {
  struct Case {
    const char* Name;
    bool TwoCharities, InSpecialAmounts;
  };
  for (const Case& c : {Case{"a gift to a charity", false, false},
                        Case{"two charitable beneficiaries: one redo", true, false},
                        Case{"a special amount to a charity", false, true}}) {
    SCOPED_TRACE(c.Name);
    RedoRun r;
    TEstate* will = c.InSpecialAmounts ? r.Will(r.fx.Paul, {{r.fx.Mary, 100}})
                    : c.TwoCharities   ? r.Will(r.fx.Paul, {{r.Charity, 50}, {r.CharityTrust, 50}})
                                       : r.Will(r.fx.Paul, {{r.fx.Mary, 50}, {r.Charity, 50}});
    if (c.InSpecialAmounts) {
      // The special amounts hang under the will as an item whose pay of 2030 names the charity,
      // while the ordinary beneficiary is Mary. The redo can thus come from this pay alone.
      will->SpecAmountBenefs = r.fx.NewItem(100, will);
      r.fx.AddPay(will->SpecAmountBenefs, 2030, 1000, {{r.Charity, 100}});
    }
    r.Run();
    std::vector<std::int32_t> years = Range(2024, 2030);
    years.push_back(2030);
    for (std::int32_t y : Range(2031, 2033)) years.push_back(y);
    EXPECT_EQ(r.rec.Years(), years);
    EXPECT_EQ(r.computations, (std::vector<std::string>{"clone first", "own repeat"}));
    EXPECT_EQ(&r.B(), r.own);
    EXPECT_EQ(r.Val("TC_CH_F", 2030, 2), 500);  // the deferred record, not the clone's posting
    EXPECT_EQ(r.B().Find("CLONEMARK"), nullptr);
    // The tax line written by the first computation must be dropped, or the death year would be
    // listed twice.
    EXPECT_EQ(r.TaxLinesOf2030(), std::vector<std::string>{"repeat"});
  }
}

// Neither added party meets the charity rule: one has status 3, the other status 10 with tax
// status 105. The single computation runs directly on the own balance, and nothing is logged.
TEST(KXDriver, AWillWithoutCharitableGiftsComputesTheDeathYearOnce) {
  RedoRun r;
  TParticipant* stranger = r.AddParty(52, 3, 7);
  TParticipant* notCharity = r.AddParty(53, 10, 105);  // a trust that is not charitable
  r.Will(r.fx.Paul, {{r.fx.Mary, 50}, {stranger, 25}, {notCharity, 25}});
  r.Run();
  EXPECT_EQ(r.computations, std::vector<std::string>{"own first"});
  EXPECT_EQ(r.rec.Years(), Range(2024, 2033));
  EXPECT_TRUE(r.md().CalcLog.empty());
}

// A will that fails to read counts as having no charitable gift, so the run goes on without a
// redo. The log note names the participant and the year, and a second run must not add it again.
TEST(KXDriver, AWillThatCannotBeReadIsComputedOnceAndNoted) {
  RedoRun r;
  TEstate* will = r.Will(r.fx.Paul, {{r.fx.Mary, 50}});
  will->lBenefsAct->Get(0)->Get(0)->Party = nullptr;  // a share without its party
  r.Run();
  EXPECT_EQ(r.computations, std::vector<std::string>{"own first"});
  ASSERT_EQ(r.md().CalcLog.size(), 1u);
  EXPECT_NE(r.md().CalcLog[0].find("participant 2"), std::string::npos) << r.md().CalcLog[0];
  EXPECT_NE(r.md().CalcLog[0].find("2030"), std::string::npos);
  r.Run();
  EXPECT_EQ(r.md().CalcLog.size(), 1u);  // the same note once
}

TEST(KXDriver, AStopRequestEndsTheRunAfterTheYearAndStillRestores) {
  RedoRun r;
  r.Will(r.fx.Paul, {{r.Charity, 100}});
  TPortfolio* pf = r.Portfolio();
  ASSERT_NE(pf->ChargedInterest, nullptr);
  // Clears the global stop flag for this test and restores it afterwards, so the request made
  // below does not reach other tests.
  TStopRequestedGuard stop(false);
  // The cash pass sets the year's interest charge; the stop comes in the clone's computation.
  r.rec.Extra[kxpTaxTotals] = [&](TKXEngine& e) {
    r.fx.AddPay(pf->ChargedInterest, e.CurYear, 100, {{r.fx.Paul, 100}});
    // Paul's will triggers the redo, so this request arrives while the model holds the clone. The
    // year finishes but is not repeated, which is why 2030 appears once in the years below, and
    // the own balance must still come back.
    if (e.CurYear == 2030) StopRequested = true;
  };
  // The engine is created here and not through KXRun::Run, because its working members are
  // inspected after the run has ended.
  TKXEngine e(r.fx.Model.get());
  e.Run(true, -1, -1, true, true, r.rec.StandIn());
  EXPECT_EQ(r.rec.Years(), Range(2024, 2030));
  EXPECT_EQ(&r.B(), r.own);
  EXPECT_EQ(e.SavedBalance, nullptr);
  EXPECT_EQ(r.B().Find("CLONEMARK"), nullptr);
  EXPECT_TRUE(e.PersonRecords.empty());
  EXPECT_EQ(e.CGDeductionWork, nullptr);
  EXPECT_EQ(e.IndDblWork, nullptr);
  EXPECT_EQ(e.LibAllocYear, nullptr);
  EXPECT_TRUE(e.TakenOutChildren.empty());
  // The interest charge was posted again, into "E" as well.
  EXPECT_EQ(r.Val("E1_PF_CI", 2026, 2), 100);
  EXPECT_EQ(r.Val("E", 2026, 2), 100);
  EXPECT_EQ(pf->ChargedInterest->Accounts(), "");
}

// The exception comes in the first computation of 2030, while the clone is in place. It must reach
// the caller, and the model must already hold its own balance again by then.
TEST(KXDriver, AFailingPassLeavesTheModelWithItsOwnBalance) {
  RedoRun r;
  r.Will(r.fx.Paul, {{r.Charity, 100}});
  r.rec.Extra[kxpTaxTotals] = [](TKXEngine& e) {
    if (e.CurYear == 2030) throw std::runtime_error("pass failed");
  };
  EXPECT_THROW(r.Run(), std::runtime_error);
  EXPECT_EQ(&r.B(), r.own);
  EXPECT_EQ(r.B().Find("CLONEMARK"), nullptr);
}

TEST(KXDriver, TheJointHoldingEndsInTheYearOnlyOnePrincipalOutlives) {
  KXRun r;
  r.fx.Paul->LifeExp = EncodeDate(2030, 6, 1);
  // The joint account belongs to both principals and is not entered in the balance's portfolios,
  // unlike the two separate accounts below.
  TPortfolio* joint = NewAccount(r.fx, 6213, {r.fx.Paul, r.fx.Mary});
  ASSERT_NE(joint, nullptr);
  ASSERT_NE(joint->Ownership, nullptr);
  joint->MaxCredit = 10000;
  joint->SetValue(800);
  TPortfolio* paul = r.Portfolio(948, r.fx.Paul);
  TPortfolio* mary = r.Portfolio(948, r.fx.Mary);
  paul->MaxCredit = 4000;
  mary->MaxCredit = 6000;
  // A pay of a later year that still names both (the plan's, or one an earlier run left): the run
  // gives it the holders of its year.
  r.fx.AddPay(joint->Ownership, 2032, 0, {{r.fx.Paul, 50}, {r.fx.Mary, 50}});
  // Each entry reads: year, joint or own, living principals, Mary's credit limit share, whether
  // her record points to the joint account, and the number of holders in the year's pay, or -1
  // without a pay.
  std::vector<std::string> seen;
  r.rec.Extra[kxpHousehold] = [&](TKXEngine& e) {
    if (e.CurYear > 2031) return;
    const TKXPersonRec* m = e.GetPersonRecord(3, false);
    seen.push_back(std::to_string(e.CurYear) + " " + (e.JointPortfolio ? "joint" : "own") + " " +
                   std::to_string(e.LivingPrincipals) + " " + std::to_string(int(m->CreditLimitShare)) +
                   " " + (m->JointPortfolio ? "J" : "-") + " " +
                   std::to_string(e.JointPortfolioPay ? e.JointPortfolioPay->Count() : -1));
  };
  r.Run();
  // Guards the indexing below: entry 0 is 2024, so entry 5 is 2029, entry 6 is 2030 and entry 7 is
  // 2031.
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0], "2024 joint 2 5000 J 2");
  EXPECT_EQ(seen[5], "2029 joint 2 5000 J 2");
  // In Paul's year of death both principals still count as living and Mary's limit is still 10000
  // / 2 = 5000, but the joint holding has already ended.
  EXPECT_EQ(seen[6], "2030 own 2 5000 - 1");      // only the survivor holds a share
  // From the following year her limit is the full joint 10000, in place of the 6000 her own
  // account started with.
  EXPECT_EQ(seen[7], "2031 own 1 10000 - 1");     // her own account took the joint limit
  EXPECT_EQ(mary->MaxCredit, 10000);
  EXPECT_DOUBLE_EQ(joint->Ownership->PayByYear(2024)->NomVal(), 800);
  const TPay* later = joint->Ownership->PayByYear(2032);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->Count(), 1);
  // Removing Paul does not rescale the pay: Mary keeps her 50.
  EXPECT_EQ(later->ShareVal(r.fx.Mary->ID), 50);
  EXPECT_EQ(joint->Ownership->PayByYear(2033), nullptr);  // no pay is made for a year after
}

// Runs the model's whole recalculation twice with the passes replaced. A charge that piled up from
// one run to the next would show 200, and one lost when the accounts are detached would show 0.
TEST(KXDriver, TwoForcedRecalculationsPostTheSameInterestCharge) {
  TModelInfoRec info;
  PlanFixture fx(PROD_KX, "", nullptr, &info);
  fx.RemoveBodies();
  AddProjectedAccountEntries(*fx.Chart);
  TPortfolio* pf = NewAccount(fx, 2240, {fx.Paul});
  ASSERT_NE(pf, nullptr);
  ASSERT_NE(pf->ChargedInterest, nullptr);
  // The plan as loaded: the charge posts where the chart says, with a charge of the year.
  pf->ChargedInterest->SetAccounts("E,E1_PF,E1_PF_CI");
  fx.AddPay(pf->ChargedInterest, 2024, 100, {{fx.Paul, 100}});
  TRecalcCallsGuard quiet{QuietRecalcCalls()};
  PassRecorder rec;
  // The cash pass sets each year's charge.
  rec.Extra[kxpCashSettlement] = [&](TKXEngine& e) {
    fx.AddPay(pf->ChargedInterest, e.CurYear, 100, {{fx.Paul, 100}});
  };
  TEngineCalls calls = DefaultEngineCalls();
  // Only this call is replaced; the others keep their defaults. It enters person 2 in the driving
  // account for 2024 to 2026 before the engine starts, since without those entries no year would
  // be computed.
  calls.KXCalcPfBalance = [&rec](TModelData* md, bool spend, std::int32_t autoWD, std::int32_t exitYear,
                                 bool educ, bool liab) {
    for (std::int32_t y = 2024; y <= 2026; ++y) md->Balance->SummOrAdd("2136", y, 2, 1);
    TKXEngine e(md);
    e.Run(spend, autoWD, exitYear, educ, liab, rec.StandIn());
  };
  TEngineCallsGuard seam{calls};
  // Reads three accounts over three years, nine values in all, so both the detail account and the
  // totals above it are compared.
  auto charges = [&] {
    std::vector<double> r;
    for (const char* a : {"E", "E1_PF", "E1_PF_CI"})
      for (std::int32_t y = 2024; y <= 2026; ++y) r.push_back(fx.Model->Balance->FindVal(a, y, 2, 0));
    return r;
  };
  fx.Model->CalcBalance(-1, false, false, true);
  const std::vector<double> first = charges();
  fx.Model->CalcBalance(-1, false, false, true);
  // Comparing the runs first shows that they agree; the next line then fixes the amount, so that
  // two equally wrong runs cannot pass.
  EXPECT_EQ(charges(), first);
  EXPECT_EQ(first, std::vector<double>(9, 100));
}

}  // namespace
}  // namespace zqtest

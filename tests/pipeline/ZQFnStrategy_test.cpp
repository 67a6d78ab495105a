// The strategy set: the five strategies and their text, the reading back from the plan with its
// order, the model file round trip, and each strategy's edits of the plan.
#include "pipeline/ZQFnStrategy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQfnTaxConsts.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnInsurance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModelFile.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

TAdditionalStrategy* ByID(TStrategy& s, int id) {
  for (int i = 0; i < s.AdditionalStrategiesCount(); ++i)
    if (s.GetAddStrategy(i)->ID() == id) return s.GetAddStrategy(i);
  return nullptr;
}

std::string Flags(TStrategy& s) {
  std::string r;
  for (int id = 0; id < 5; ++id) r += ByID(s, id)->ActiveFlag() ? '1' : '0';
  return r;
}

int Row(icl::TItemClassId id) { return ItemClassIndex(ItemClassOf(id)); }

// The fixture with its two principals only (Paul, who dies in 2060, and Mary, 2065), and items
// owned by one principal (flag 2) or by both (flag 4).
class StrategyPlan : public ::testing::Test {
protected:
  PlanFixture fx;
  StrategyPlan() { fx.RemoveBodies(); }
  TStrategy& S() { return *fx.Model->Strategy; }

  TFinItem* Owned(std::int32_t entryID, std::vector<TParticipant*> owners, int endYear) {
    if (!fx.Entry(entryID)) fx.AddEntry(entryID, 1, 2);
    TFinItem* item = fx.NewItem(entryID);
    item->ItemOwners = std::make_unique<TItemOwners>();
    for (TParticipant* p : owners) item->ItemOwners->AddShare(p, owners.size() > 1 ? 4 : 2);
    item->SetdtStart(EncodeDate(2024, 1, 1));
    item->SetdtEnd(EncodeDate(endYear, 12, 31));
    return item;
  }
  // The item's last disposition: its type, date and the item it names.
  struct TDisp {
    TDspType DspType;
    TDateTime Date;
    std::int32_t ItemID;
  };
  static TDisp LastDisp(TFinItem* item) {
    TBenef b;
    item->DecodeDisp(&b, -1);
    return {b.DspType, b.DspDate(), b.DspItemID};
  }
  static void Donate(TFinItem* item, int year) {
    TBenef b;
    b.DspType = DSPDONATE;
    b.SetDspDate(EncodeDate(year, 12, 31));
    item->EncodeDisp(&b, -1, -1);
  }
};

// ---- the set and its text ----

TEST_F(StrategyPlan, TheFiveStrategiesInIdOrder) {
  const std::vector<std::string> names{"Split Income", "Donate Assets", "Insurance Policies to Estate",
                                       "RRIF Over-Withdrawals", "Downsize a House"};
  ASSERT_EQ(S().AdditionalStrategiesCount(), 5);
  for (int i = 0; i < 5; ++i) {
    TAdditionalStrategy* st = S().GetAddStrategy(i);
    EXPECT_EQ(st->ID(), i);
    EXPECT_EQ(st->Name(), names[std::size_t(i)]);
    EXPECT_FALSE(st->ActiveFlag());
    EXPECT_EQ(st->StartYear(), 0);
    EXPECT_EQ(st->Value1(), 0);
  }
  EXPECT_NE(dynamic_cast<TAdditionalStrategyDonate*>(S().GetAddStrategy(1)), nullptr);
  EXPECT_NE(dynamic_cast<TAdditionalStrategyDownsizeHouse*>(S().GetAddStrategy(4)), nullptr);
  EXPECT_EQ(S().GetAddStrategy(-1), nullptr);
  EXPECT_EQ(S().GetAddStrategy(5), nullptr);
  S().SetWealthSliderPos(7);
  EXPECT_EQ(S().WealthSliderPos(), 7);
}

TEST_F(StrategyPlan, TextSetsTheSwitchesWithoutTouchingThePlan) {
  struct Case {
    const char* text;
    const char* flags;
  } cases[] = {
      {"", "00000"},          {"10001", "10001"},   {"1111111", "11111"},  // extra characters ignored
      {"01", "01000"},        {"x9a0b", "01000"},   {"2003", "10010"},      // any digit but 0 is on
  };
  Owned(460, {fx.Paul}, 2060);
  const std::string before = zqtest::DumpModel(*fx.Model);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    S().SetAsString("11111");
    S().SetAsString(c.text);
    EXPECT_EQ(Flags(S()), c.flags);
  }
  EXPECT_EQ(zqtest::DumpModel(*fx.Model), before);
  // A missing setting switches every strategy off.
  S().SetAsString("11111");
  S().Load();
  EXPECT_EQ(Flags(S()), "00000");
}

TEST_F(StrategyPlan, ASwitchedOnStrategyThatCannotApplySavesAsOff) {
  // Two principals and no items: only Split Income can apply.
  S().SetAsString("11111");
  EXPECT_EQ(S().AsString(), "10000");
  S().Save();
  EXPECT_EQ(fx.Model->SpecProps.Values("strategies"), "10000");
  // A single person cannot split income, whatever was stored.
  fx.Model->Participants.Delete(fx.Model->Participants.IndexOf(fx.Mary));
  fx.Mary = nullptr;
  EXPECT_FALSE(ByID(S(), 0)->Enabled());
  EXPECT_EQ(S().AsString(), "00000");
  EXPECT_TRUE(ByID(S(), 0)->ActiveFlag());
}

TEST(StrategyFile, TheSavedTextIsWhatTheStrategiesGive) {
  zqtest::TempDir dir;
  const std::string path = dir.Str() + "/" + kModelFileName;
  PlanFixture f(PROD_KX, path);
  f.AddFullModel();
  f.Model->SpecProps.SetValue("strategies", "11110");
  f.Model->Strategy->Load();
  EXPECT_EQ(Flags(*f.Model->Strategy), "11110");
  ASSERT_EQ(f.Model->Save(), TModelData::TSaveResult::Saved);
  // Split Income applies (two principals); the plan has nothing to donate or to leave to the
  // estate and no income fund, so those are saved off.
  EXPECT_EQ(f.Model->SpecProps.Values("strategies"), "10000");
  auto md = f.NewModel(path);
  md->Load();
  EXPECT_EQ(md->SpecProps.Values("strategies"), "10000");
  EXPECT_EQ(Flags(*md->Strategy), "10000");
}

// ---- reading back from the plan ----

// A model of its own, with a model record whose tax options say whether income is split.
class StrategyRecord : public ::testing::Test {
protected:
  PlanFixture fx;
  TModelInfoRec rec;
  std::unique_ptr<TModelData> md;
  void Make(int principals) {
    md = std::make_unique<TModelData>(PROD_KX, &rec, nullptr, nullptr, nullptr, "", fx.Chart.get());
    for (int i = 0; i < principals; ++i) {
      auto p = std::make_unique<TParticipant>();
      p->ID = 2 + i;
      p->fStatus = 1;
      p->fFirstName = i == 0 ? "Ann" : "Bob";
      p->fBirthday = EncodeDate(1960, 1, 1);
      p->LifeExp = EncodeDate(2050 + i, 1, 1);
      md->Participants.Add(std::move(p));
    }
  }
  TFinItem* Item(icl::TItemClassId cls, TParticipant* owner) {
    const std::int32_t entryID = 700 + Row(cls);
    TEntry* e = fx.Entry(entryID) ? fx.Entry(entryID) : fx.AddEntry(entryID, Row(cls), 2);
    TFinItem* item = md->Add(ItemClassForEntry(e)->Create(e, ++md->LastItemID, md.get()));
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(owner, 2);
    return item;
  }
};

TEST_F(StrategyRecord, SplitIncomeFollowsTheTaxOptions) {
  struct Case {
    std::int32_t taxOpt;
    int principals;
    bool active;
  } cases[] = {
      {0, 2, false}, {1, 2, true},  {2, 2, true},  {16, 2, true}, {4, 2, false},
      {8, 2, false}, {64, 2, true}, {64, 1, false}, {2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taxOpt * 10 + c.principals);
    rec.TaxOpt = c.taxOpt;
    Make(c.principals);
    TAdditionalStrategy* split = ByID(*md->Strategy, 0);
    split->UpdateFromModelChanges();
    EXPECT_EQ(split->ActiveFlag(), c.active);
    EXPECT_EQ(split->Enabled(), c.principals == 2);
  }
}

TEST_F(StrategyRecord, ReadingBackOrdersEnabledThenActiveThenByID) {
  rec.TaxOpt = 1;
  Make(2);
  TParticipant* ann = md->Participants.Get(0);
  Item(icl::TTFSA, ann);
  Item(icl::TRRIF, ann);
  TStrategy& s = *md->Strategy;
  // Donating is switched on but has nothing to donate; it stays with the disabled ones.
  s.SetAsString("01000");
  s.UpdateFromModelChanges();
  std::vector<int> order;
  for (int i = 0; i < s.AdditionalStrategiesCount(); ++i) order.push_back(s.GetAddStrategy(i)->ID());
  EXPECT_EQ(order, (std::vector<int>{0, 3, 1, 2, 4}));
  EXPECT_TRUE(s.GetAddStrategy(0)->Active());
  EXPECT_FALSE(s.GetAddStrategy(1)->Active());
  EXPECT_EQ(s.AsString(), "10000");
  // The text keeps each strategy at its ID whatever the order of the list.
  ann->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, 1);
  s.UpdateFromModelChanges();
  EXPECT_EQ(s.GetAddStrategy(1)->ID(), 3);
  EXPECT_EQ(s.AsString(), "10010");
}

// ---- RRIF Over-Withdrawals ----

TEST_F(StrategyRecord, RRIFOverWithdrawalsNeedBothPlansAndFollowTheTaxSetting) {
  Make(2);
  TParticipant* ann = md->Participants.Get(0);
  TParticipant* bob = md->Participants.Get(1);
  using R = TAdditionalStrategyRRIFOverWithdrawals;
  auto* st = dynamic_cast<R*>(ByID(*md->Strategy, 3));
  ASSERT_NE(st, nullptr);
  EXPECT_FALSE(st->Enabled());
  Item(icl::TTFSA, ann);
  EXPECT_FALSE(R::CanPartyHasRRIFOverWithdrawals(md.get(), ann));
  Item(icl::TRRIF, bob);
  EXPECT_FALSE(R::CanPartyHasRRIFOverWithdrawals(md.get(), ann));
  EXPECT_FALSE(R::CanPartyHasRRIFOverWithdrawals(md.get(), bob));
  EXPECT_FALSE(R::CanPartyHasRRIFOverWithdrawals(md.get(), nullptr));
  Item(icl::TTFSA, bob);
  EXPECT_TRUE(R::CanPartyHasRRIFOverWithdrawals(md.get(), bob));
  EXPECT_TRUE(st->Enabled());  // through the second principal

  bob->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, 1);
  st->UpdateFromModelChanges();
  EXPECT_TRUE(st->Active());
  ann->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, 1);
  // Switching off clears both principals' settings; switching on edits nothing.
  st->SetActive(false);
  EXPECT_EQ(ann->GetTaxVal(TAX_RRIFOVERWITHDRAWAL), 0);
  EXPECT_EQ(bob->GetTaxVal(TAX_RRIFOVERWITHDRAWAL), 0);
  st->SetActive(true);
  EXPECT_EQ(bob->GetTaxVal(TAX_RRIFOVERWITHDRAWAL), 0);
  st->UpdateFromModelChanges();
  EXPECT_FALSE(st->ActiveFlag());
}

TEST_F(StrategyRecord, TargetBracketOverTheFederalThresholds) {
  Make(1);
  // The federal thresholds of 2024: 0, 55867, 111733, 173205, 246752.
  struct Case {
    std::int32_t index;
    double income;
    double limit;
  } cases[] = {
      {0, 90000, 0},          {2, 0, 111733},         {2, 500000, 111733},  // 0..4: that threshold
      {4, 10, 246752},        {5, 90000, 111733},     {7, 55867, 55867},    // the top of the bracket
      {5, 10, 55867},         {5, 246752, 246752},    {5, 300000, 0},       // none above the last
      {5, -1, 0},             {11, 90000, 173205},    {11, 10, 111733},     // 11: the bracket above
      {11, 200000, 246752},   {11, 300000, 0},        {-1, 90000, 0},
  };
  using R = TAdditionalStrategyRRIFOverWithdrawals;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.income));
    EXPECT_DOUBLE_EQ(R::FindTargetBracket(md.get(), c.index, c.income, 2024), c.limit);
  }
  // Later years index the thresholds by the plan's government inflation.
  md->SetGovInflRateByYear(2024, 0.1);
  EXPECT_NEAR(R::FindTargetBracket(md.get(), 2, 0, 2025), 111733 * 1.1, 1);
  EXPECT_NEAR(R::FindTargetBracket(md.get(), 5, 70000, 2025), 111733 * 1.1, 1);
}

// ---- Donate Assets ----

TEST_F(StrategyPlan, DonationsAtTheOwnersDeath) {
  TFinItem* paul = Owned(460, {fx.Paul}, 2060);
  Owned(458, {fx.Paul}, 2059);                          // ends before Paul dies
  TFinItem* mary = Owned(461, {fx.Mary}, 2065);
  TFinItem* joint = Owned(466, {fx.Paul, fx.Mary}, 2065);
  Owned(467, {fx.Paul, fx.Mary}, 2059);                 // ends before both deaths
  Owned(459, {fx.Kid}, 2090);                           // not a principal's
  Owned(100, {fx.Paul}, 2090);                          // not a donation entry
  auto* st = dynamic_cast<TAdditionalStrategyDonate*>(ByID(S(), 1));
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(std::vector<TFinItem*>(st->PossibleEntriesList().begin(), st->PossibleEntriesList().end()),
            (std::vector<TFinItem*>{paul, mary, joint}));
  EXPECT_TRUE(st->Enabled());

  Donate(mary, 2030);  // the user's own donation of another year
  st->SetItemIDIncluded(paul->ItemID(), true);
  st->SetItemIDIncluded(joint->ItemID(), true);
  st->SetItemIDIncluded(joint->ItemID(), true);
  EXPECT_EQ(st->CheckedEntries().size(), 2u);
  st->SetActive(true);
  EXPECT_EQ(LastDisp(paul).DspType, DSPDONATE);
  EXPECT_EQ(LastDisp(paul).Date, EncodeDate(2060, 12, 31));
  EXPECT_EQ(LastDisp(joint).Date, EncodeDate(2065, 12, 31));
  EXPECT_EQ(LastDisp(mary).Date, EncodeDate(2030, 12, 31));

  // Reading back includes exactly the donated candidates.
  st->SetItemIDIncluded(paul->ItemID(), false);
  st->SetItemIDIncluded(joint->ItemID(), false);
  st->UpdateFromModelChanges();
  EXPECT_TRUE(st->GetItemIDIncluded(paul->ItemID()));
  EXPECT_TRUE(st->GetItemIDIncluded(joint->ItemID()));
  EXPECT_TRUE(st->GetItemIDIncluded(mary->ItemID()));
  EXPECT_TRUE(st->ActiveFlag());

  // Switching off removes the donations of the death years only.
  st->SetActive(false);
  EXPECT_EQ(LastDisp(paul).DspType, DSPNONE);
  EXPECT_EQ(LastDisp(joint).DspType, DSPNONE);
  EXPECT_EQ(LastDisp(mary).DspType, DSPDONATE);
}

TEST_F(StrategyPlan, ACandidateDeletedFromThePlanIsNotUsed) {
  TFinItem* paul = Owned(460, {fx.Paul}, 2060);
  TFinItem* mary = Owned(461, {fx.Mary}, 2065);
  auto* st = dynamic_cast<TAdditionalStrategyDonate*>(ByID(S(), 1));
  st->SetItemIDIncluded(paul->ItemID(), true);
  st->SetItemIDIncluded(mary->ItemID(), true);
  ASSERT_EQ(st->PossibleEntriesList().Count(), 2);
  fx.Model->Delete(fx.Model->IndexOf(paul));
  st->SetActive(true);
  ASSERT_EQ(st->PossibleEntriesList().Count(), 1);
  EXPECT_EQ(st->PossibleEntriesList().Get(0), mary);
  EXPECT_EQ(LastDisp(mary).DspType, DSPDONATE);
}

// ---- Insurance Policies to Estate ----

class StrategyInsurance : public StrategyPlan {
protected:
  // A policy on Insured's life whose death benefit goes to Benef.
  TFinItem* Policy(icl::TItemClassId cls, TParticipant* insured, TParticipant* benef, bool withBenefits = true) {
    const std::int32_t entryID = 800 + Row(cls);
    if (!fx.Entry(entryID)) fx.AddEntry(entryID, Row(cls), 2);
    if (!fx.Entry(105)) fx.AddEntry(105, Row(icl::TInsBenefits), 2);
    TFinItem* policy = fx.NewItem(entryID);
    if (!withBenefits) return policy;
    TFinItem* benefits = fx.NewItem(105, policy);
    TBenef b;
    b.Participant = insured;
    b.AddShare(benef, 100);
    benefits->SpecProps().SetValue("Benef", b.Encode());
    benefits->StrToBenefs(false, false);
    policy->AfterLoaded();  // binds the benefits child
    return policy;
  }
  static TFinItem* Benefits(TFinItem* policy) { return ItemAs<TInsurance>(policy)->Benefits; }
};

TEST_F(StrategyInsurance, PoliciesLeftToTheEstateAndGivenBack) {
  TFinItem* onPaul = Policy(icl::TInsurance, fx.Paul, fx.Mary);
  TFinItem* onMary = Policy(icl::TInsuranceUL, fx.Mary, fx.Kid);  // a kind of policy
  Policy(icl::TInsurance, fx.Kid, fx.Paul);                        // not on a principal's life
  Policy(icl::TInsurance, fx.Paul, fx.Mary, false);                // no benefits child
  auto* st = dynamic_cast<TAdditionalStrategyInsuranceToEstate*>(ByID(S(), 2));
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(std::vector<TFinItem*>(st->PossibleEntriesList().begin(), st->PossibleEntriesList().end()),
            (std::vector<TFinItem*>{onPaul, onMary}));
  const std::string original = Benefits(onPaul)->SpecProps().Values("Benef");
  const std::string maryOriginal = Benefits(onMary)->SpecProps().Values("Benef");

  st->SetItemIDIncluded(onPaul->ItemID(), true);
  st->SetActive(true);
  TFinItem* b = Benefits(onPaul);
  ASSERT_EQ(b->Benefs()->Count(), 1);
  EXPECT_EQ(b->Benefs()->Get(0)->Participant, fx.Paul);  // the insured stays
  EXPECT_EQ(b->Benefs()->Get(0)->Count(), 0);            // no beneficiary: the estate
  EXPECT_EQ(b->SpecProps().Values("BeforeStrategyBenef"), original);
  EXPECT_NE(b->SpecProps().Values("Benef"), original);
  EXPECT_EQ(Benefits(onMary)->SpecProps().Values("Benef"), maryOriginal);
  // A second switch keeps the text of before the first.
  st->SetActive(true);
  EXPECT_EQ(b->SpecProps().Values("BeforeStrategyBenef"), original);

  st->SetItemIDIncluded(onPaul->ItemID(), false);
  st->UpdateFromModelChanges();
  EXPECT_TRUE(st->GetItemIDIncluded(onPaul->ItemID()));
  EXPECT_FALSE(st->GetItemIDIncluded(onMary->ItemID()));

  st->SetActive(false);
  EXPECT_EQ(b->SpecProps().Values("Benef"), original);
  EXPECT_EQ(b->SpecProps().IndexOfName("BeforeStrategyBenef"), -1);
  ASSERT_EQ(b->Benefs()->Count(), 1);
  EXPECT_EQ(b->Benefs()->Get(0)->Count(), 1);
  EXPECT_EQ(Benefits(onMary)->SpecProps().Values("Benef"), maryOriginal);
}

// ---- Downsize a House ----

// Paul's residence of the default chart (entry 1) since 2010, worth 400,000 a year, with its
// property taxes (4,000 a year to 2040), operating expenses (2,000, a child entry of the chart's
// residence added here) and growth rate (3); it is his principal residence (no capital gain).
class StrategyDownsize : public StrategyPlan {
protected:
  TAsset* R = nullptr;
  TAdditionalStrategyDownsizeHouse* st = nullptr;

  StrategyDownsize() {
    TEntry* exp = fx.AddEntry(1021, 0, 2, FP_ALL, fx.Entry(1));
    exp->fHint = "Operating expenses";
    exp->I_T = 20;  // a default child: every new home gets one
    R = NewHome();
    R->FName = "Family home";
    R->SetdtStart(EncodeDate(2010, 1, 1));
    R->SetdtEnd(EncodeDate(2060, 12, 31));
    R->BuySell->SpecProps().SetValue("PostalCode", "H2X 1Y4");
    R->BuySell->SpecProps().SetValue("CG", "NO");  // the principal residence
    R->Ownership->ClearPays();
    R->PropertyTaxes->ClearPays();
    R->OperatingExp->ClearPays();
    R->Rate->ClearPays();
    R->SetValue(400000);
    R->BuySell->SpecProps().SetValue("BUY", "400000");
    for (int y = 2024; y <= 2060; ++y) fx.AddPay(R->Ownership, y, 400000, {{fx.Paul, 100}});
    for (int y = 2024; y <= 2040; ++y) {
      fx.AddPay(R->PropertyTaxes, y, 4000, {{fx.Paul, 100}});
      fx.AddPay(R->OperatingExp, y, 2000, {{fx.Paul, 100}});
    }
    for (int y = 2024; y <= 2060; ++y) fx.AddPay(R->Rate, y, 3);
    st = dynamic_cast<TAdditionalStrategyDownsizeHouse*>(ByID(S(), 4));
  }
  // A residence for Paul as the windows make one.
  TAsset* NewHome() {
    bool found = false;
    auto* home = ItemAs<TAsset>(fx.Model->AddEntry(nullptr, 1, fx.Paul->ID, found, false, false));
    EXPECT_NE(home, nullptr);
    EXPECT_NE(home->PropertyTaxes, nullptr);
    EXPECT_NE(home->OperatingExp, nullptr);
    EXPECT_NE(home->Rate, nullptr);
    return home;
  }
  int Homes() {
    TFinItemList l;
    fx.Model->FindByEntryID(&l, {1}, true);
    return l.Count();
  }
};

TEST_F(StrategyDownsize, SellsTheHomeForASmallerOneAndUndoesIt) {
  EXPECT_EQ(st->PrincipalResidence(), R);
  EXPECT_TRUE(st->Enabled());
  st->SetParams({TStrategyParam(std::int32_t(2030)), TStrategyParam(300000.0)});
  EXPECT_EQ(st->StartYear(), 2030);
  EXPECT_EQ(st->Value1(), 300000);
  // The home's value in the year of the sale, before the sale zeroes it.
  const double sold = ItemPayValByYear(R->Ownership, 2030);
  st->SetActive(true);

  auto* N = ItemAs<TAsset>(st->DownsizedResidence());
  ASSERT_NE(N, nullptr);
  ASSERT_NE(N, R);
  EXPECT_EQ(Homes(), 2);
  EXPECT_EQ(N->Name(), "Downsized Principal residence");
  EXPECT_EQ(N->Value(), 300000);
  EXPECT_EQ(N->dtStart(), EncodeDate(2030, 12, 31));
  EXPECT_EQ(N->SpecProps().Values("CreateFromSellItemID"), std::to_string(R->ItemID()));
  // No land-transfer tax on the new home: the switch the projection reads and the stored setting.
  EXPECT_FALSE(N->CalcLandTransferTax);
  EXPECT_EQ(N->SpecProps().Values("LandTransferTax"), "0");
  TFinItem* nBuySell = ItemAs<TOwned>(N)->BuySell;
  ASSERT_NE(nBuySell, nullptr);
  EXPECT_EQ(nBuySell->SpecProps().Values("BUY"), "300000");
  EXPECT_EQ(nBuySell->SpecProps().Values("CG"), "NO");
  EXPECT_EQ(nBuySell->SpecProps().Values("PostalCode"), "H2X 1Y4");
  // The carrying costs follow the smaller home: the taxes by the ratio of the two values.
  const double k = 300000 / sold;
  // A new home's children come with one default pay, of the current year: they take a pay for
  // each year of the old home's from the purchase on, and none before it.
  EXPECT_DOUBLE_EQ(N->PropertyTaxes->NomValByYear(2035), 4000 * k);
  EXPECT_DOUBLE_EQ(N->OperatingExp->NomValByYear(2035), 2000);
  EXPECT_DOUBLE_EQ(N->Rate->NomValByYear(2031), 3);
  EXPECT_DOUBLE_EQ(N->Rate->NomValByYear(2060), 3);
  for (TFinItem* c : {N->PropertyTaxes, N->OperatingExp, N->Rate}) {
    ASSERT_NE(c->Pays(), nullptr);
    EXPECT_EQ(c->Pays()->Get(0)->Year(), 2030) << c->Name();
  }
  EXPECT_EQ(N->PropertyTaxes->Pays()->Count(), 2040 - 2030 + 1);
  EXPECT_EQ(N->PropertyTaxes->PayByYear(2024), nullptr);
  auto sale = LastDisp(R);
  EXPECT_EQ(sale.DspType, DSPSELL);
  EXPECT_EQ(sale.Date, EncodeDate(2030, 12, 31));
  EXPECT_EQ(sale.ItemID, N->ItemID());

  // Moving the year moves the sale and the purchase; a new amount goes to the new home.
  st->SetStartYear(2032);
  EXPECT_EQ(LastDisp(R).Date, EncodeDate(2032, 12, 31));
  EXPECT_EQ(N->dtStart(), EncodeDate(2032, 12, 31));
  st->SetValue1(250000);
  EXPECT_EQ(N->Value(), 250000);
  EXPECT_EQ(nBuySell->SpecProps().Values("BUY"), "250000");

  // Reading back takes year and amount from the new home.
  nBuySell->SpecProps().SetValue("BUY", "260000");
  st->UpdateFromModelChanges();
  EXPECT_TRUE(st->ActiveFlag());
  EXPECT_EQ(st->StartYear(), 2032);
  EXPECT_EQ(st->Value1(), 260000);

  const std::int32_t nID = N->ItemID();
  st->SetActive(false);
  EXPECT_EQ(fx.Model->FindByID(nID, true), nullptr);
  EXPECT_EQ(st->DownsizedResidence(), nullptr);
  EXPECT_EQ(Homes(), 1);
  EXPECT_EQ(LastDisp(R).DspType, DSPNONE);
  EXPECT_EQ(LastDisp(R).ItemID, 0);
  // Switched on with no new home in the plan, reading back switches it off.
  S().SetAsString("00001");
  st->UpdateFromModelChanges();
  EXPECT_FALSE(st->ActiveFlag());
}

TEST_F(StrategyDownsize, NoAmountOrAHomeBoughtThatYearChangesNothing) {
  struct Case {
    double amount;
    std::int32_t year;
  } cases[] = {{0, 2030}, {-5, 2030}, {300000, 2010}, {300000, 2005}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    st->SetParams({TStrategyParam(std::to_string(c.year)), TStrategyParam(c.amount)});
    st->SetActive(true);
    EXPECT_EQ(Homes(), 1);
    EXPECT_EQ(LastDisp(R).DspType, DSPNONE);
    EXPECT_EQ(R->Name(), "Family home");
    st->SetActive(false);
  }
  // Parameters that are no year or amount are refused; missing ones leave the values alone.
  for (const TStrategyParam& bad : {TStrategyParam(std::string("soon")), TStrategyParam(1e20)})
    EXPECT_THROW(st->SetParams({bad}), Exception);
  st->SetParams({});
  EXPECT_EQ(st->StartYear(), 2005);
}

TEST_F(StrategyDownsize, SwitchingOffKeepsWhatTheStrategyDidNotMake) {
  // The user's own sale of the home to another one, and a home the strategy made from another.
  TFinItem* H = Owned(1, {fx.Paul}, 2060);
  H->SetdtStart(EncodeDate(2035, 12, 31));
  TBenef b;
  b.DspType = DSPSELL;
  b.SetDspDate(EncodeDate(2035, 12, 31));
  b.DspItemID = H->ItemID();
  R->EncodeDisp(&b, -1, -1);
  for (const char* from : {"", "999"}) {
    SCOPED_TRACE(from);
    H->SpecProps().SetValue("CreateFromSellItemID", from);
    st->SetActive(true);  // no amount: nothing is bought
    st->SetActive(false);
    EXPECT_EQ(fx.Model->FindByID(H->ItemID(), true), H);
    EXPECT_EQ(LastDisp(R).DspType, DSPSELL);
    EXPECT_EQ(LastDisp(R).ItemID, H->ItemID());
  }
}

TEST_F(StrategyDownsize, AnEntryOfOneItemPerOwnerBuysNothing) {
  fx.Entry(1)->EntryType->Multi = false;
  st->SetParams({TStrategyParam(std::int32_t(2030)), TStrategyParam(300000.0)});
  st->SetActive(true);
  EXPECT_EQ(Homes(), 1);
  EXPECT_EQ(R->Name(), "Family home");
  EXPECT_EQ(R->Value(), 400000);
  EXPECT_EQ(LastDisp(R).DspType, DSPNONE);
  EXPECT_EQ(st->DownsizedResidence(), nullptr);
}

TEST_F(StrategyDownsize, AdditionalValuesOfTheHome) {
  double value = -1, expenses = -1;
  st->GetAdditionalValues(2030, value, expenses);
  EXPECT_DOUBLE_EQ(value, ItemPayValByYear(R->Ownership, 2030));
  // Taxes and expenses of 2031 to 2040 (the second death is in 2065).
  double sum = 0;
  for (TFinItem* c : {R->PropertyTaxes, R->OperatingExp})
    for (const TPay* p : *c->Pays())
      if (p->Year() > 2030) sum += p->Val();
  EXPECT_DOUBLE_EQ(expenses, sum);
  EXPECT_GT(expenses, 0);
  st->GetAdditionalValues(2060, value, expenses);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(expenses, 0);
  // A home that left the plan is not used.
  fx.Model->Delete(fx.Model->IndexOf(R));
  EXPECT_FALSE(st->Enabled());
  st->GetAdditionalValues(2030, value, expenses);
  EXPECT_EQ(value, 0);
}

}  // namespace

// The pays of an item: order, lookups, clearing, default and repeated pays, growth over the
// years, the fiscal calendar, the value now, account values and the internal rate of return.
#include <gtest/gtest.h>

#include "tests/common/TestUtil.h"

#include <functional>
#include <memory>
#include <vector>

#include "items/core/ZQFnFinItem.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

using zqtest::D;

std::vector<int> Years(const TFinItem* item) {
  std::vector<int> ys;
  for (const TPay* p : *item->Pays()) ys.push_back(p->Year());
  return ys;
}

TEST(ItemPays, AddKeepsYearOrder) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TPay* p25 = fx.AddPay(item, 2025, 1);
  fx.AddPay(item, 2023, 2);
  TPay* p24 = fx.AddPay(item, 2024, 3);
  EXPECT_EQ(Years(item), (std::vector<int>{2023, 2024, 2025}));
  EXPECT_EQ(p25->FinItem, item);
  TPay* second24 = fx.AddPay(item, 2024, 4);
  EXPECT_EQ(item->Pays()->IndexOf(second24), 1);
  EXPECT_EQ(item->Pays()->IndexOf(p24), 2);
  TPay* last25 = fx.AddPay(item, 2025, 5);
  EXPECT_EQ(item->Pays()->IndexOf(last25), 4);
  // The first of two pays of a year is found; deleting by year takes the later one.
  EXPECT_EQ(item->PayByYear(2024), second24);
  item->DeletePayByYear(2024);
  EXPECT_EQ(item->PayByYear(2024), second24);
  EXPECT_EQ(item->Pays()->Count(), 4);
  EXPECT_EQ(item->PayByYear(2026), nullptr);
  EXPECT_TRUE(item->PayByYearExists(2023));
  TPay* made = item->PayByYearEx(2026);
  EXPECT_EQ(made->Year(), 2026);
  EXPECT_EQ(item->PayByYearEx(2026), made);
}

// Whatever the gaps and repeats of the years, the pay of a year is the first pay of that year.
TEST(ItemPays, PayOfAYearIsTheFirstOfItsYear) {
  const std::vector<std::vector<int>> lists = {
      {2020, 2021, 2022, 2023}, {2020, 2022, 2022, 2023}, {2020, 2021, 2021, 2022},
      {2021, 2021, 2021}, {2020, 2023, 2024, 2025}, {2022}};
  for (const std::vector<int>& years : lists) {
    PlanFixture fx;
    TFinItem* item = fx.NewItem(100);
    for (int y : years) fx.AddPay(item, y, 1);
    for (int y = 2018; y <= 2027; ++y) {
      const TPay* first = nullptr;
      for (const TPay* p : *item->Pays())
        if (p->Year() == y) {
          first = p;
          break;
        }
      EXPECT_EQ(item->PayByYear(y), first) << "year " << y << " of list starting " << years.front();
    }
  }
}

// Saved pays of the given years that count how often they are made.
class CountedSavedPays : public TSavedPays {
public:
  CountedSavedPays(std::vector<int> years, int& made) : fYears(std::move(years)), fMade(made) {}
  void Make(std::vector<std::unique_ptr<TPay>>& Pays) const override {
    ++fMade;
    for (int y : fYears) Pays.push_back(std::make_unique<TPay>(y));
  }

private:
  std::vector<int> fYears;
  int& fMade;
};

TEST(ItemPays, SavedPaysAreMadeOnFirstUseAmongThePaysThere) {
  PlanFixture fx;
  int made = 0, handled = 0;
  TFinItem* item = fx.NewItem(100);
  TPay* p25 = fx.AddPay(item, 2025, 1);
  item->fInflApplied = IA_Yes;
  item->KeepSavedPays(std::make_unique<CountedSavedPays>(std::vector<int>{2026, 2024, 2025}, made));
  // Given as a load gives them: the inflation already applied is undone, nothing is made yet.
  EXPECT_EQ(item->fInflApplied, IA_None);
  EXPECT_TRUE(item->Pays()->HoldsSaved());
  EXPECT_EQ(made, 0);
  // A handler set since then is not told of them.
  item->fOnNewPayHandler = [&](TFinItem*, TPay*) { ++handled; };
  // Each way into the list makes them first, once, placed by year as AddPay places pays.
  const std::vector<std::function<void(TFinItem*)>> uses = {
      [](TFinItem* i) { (void)i->Pays()->Count(); },
      [](TFinItem* i) { (void)i->PayByYear(2024); },
      [](TFinItem* i) { for (TPay* p : *i->Pays()) (void)p; },
      [](TFinItem* i) { (void)i->Pays()->Last(); },
      [&fx](TFinItem* i) { fx.AddPay(i, 2023, 9); },
  };
  for (std::size_t u = 0; u < uses.size(); ++u) {
    SCOPED_TRACE(u);
    TFinItem* other = fx.NewItem(100);
    int once = 0;
    other->KeepSavedPays(std::make_unique<CountedSavedPays>(std::vector<int>{2025, 2024}, once));
    uses[u](other);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(other->Pays()->HoldsSaved());
    EXPECT_EQ(Years(other).size(), u == 4 ? 3u : 2u);
  }
  EXPECT_EQ(Years(item), (std::vector<int>{2024, 2025, 2025, 2026}));
  EXPECT_EQ(made, 1);
  // As AddPay places a pay that comes out of year order: before the pays of its year.
  EXPECT_EQ(item->Pays()->IndexOf(p25), 2);
  for (const TPay* p : *item->Pays()) EXPECT_EQ(p->FinItem, item);
  // Saved in year order from the list's last year on, as a plan's pays are: each is appended.
  TFinItem* ordered = fx.NewItem(100);
  TPay* p20 = fx.AddPay(ordered, 2020, 1);
  ordered->KeepSavedPays(std::make_unique<CountedSavedPays>(std::vector<int>{2020, 2021, 2021, 2022}, made));
  EXPECT_EQ(Years(ordered), (std::vector<int>{2020, 2020, 2021, 2021, 2022}));
  EXPECT_EQ(ordered->Pays()->IndexOf(p20), 0);
  for (const TPay* p : *ordered->Pays()) EXPECT_EQ(p->FinItem, ordered);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(handled, 0);
  // Saved pays that are cleared or freed with their item are never made.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    int never = 0;
    TFinItem* gone = fx.NewItem(100);
    TPay* p30 = fx.AddPay(gone, 2030, 1);
    gone->KeepSavedPays(std::make_unique<CountedSavedPays>(std::vector<int>{2031}, never));
    if (way == 0) gone->ClearPays();
    if (way == 1) {
      gone->Pays()->Clear();
      delete p30;
    }
    if (way == 2) {
      fx.Model->Delete(fx.Model->IndexOf(gone));
      gone = nullptr;
    }
    EXPECT_EQ(never, 0);
    if (gone) {
      EXPECT_EQ(gone->Pays()->Count(), 0);
      EXPECT_FALSE(gone->Pays()->HoldsSaved());
    }
  }
}

TEST(ItemPays, ClearingAndReading) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  for (int y = 2020; y < 2025; ++y) fx.AddPay(item, y, y - 2019, {{fx.Paul, 100}})->SetProps("1.5,2");
  item->Pays()->Get(4)->SetEnabled(false);
  EXPECT_EQ(item->GetLastPayYear(), 2023);
  EXPECT_EQ(item->GetFirstEnabledPay()->Year(), 2020);
  EXPECT_EQ(item->EnabledPaysCount(), 4);
  EXPECT_DOUBLE_EQ(item->NomValByYear(2022), 3);
  EXPECT_DOUBLE_EQ(item->NomValByYear(2030), 0);
  EXPECT_DOUBLE_EQ(item->PropValByYear(2021, 2), 2);
  EXPECT_DOUBLE_EQ(item->PropValByYear(2030, 1), 0);
  item->Pays()->Get(3)->SetNomVal(0);
  EXPECT_EQ(item->GetLastNonZiroPayYear(), 2022);
  item->ZeroPays(3, true);
  EXPECT_EQ(item->Pays()->Get(4)->Count(), 0);
  EXPECT_EQ(item->Pays()->Get(2)->Count(), 1);
  item->ClearPayProps(4);
  EXPECT_EQ(item->PropByYear(2024), "");
  EXPECT_EQ(item->PropByYear(2023), "1.5,2");
  item->ClearPays(2);
  EXPECT_EQ(Years(item), (std::vector<int>{2020, 2021}));
  fx.AddPay(item, 2022, 0);
  fx.AddPay(item, 2023, 0);
  item->ClearPaysFromYearToYear(2021, 2022);
  EXPECT_EQ(Years(item), (std::vector<int>{2020, 2023}));
  item->ClearPaysFromYear(2023);
  EXPECT_EQ(Years(item), (std::vector<int>{2020}));
  item->ClearPays(-3);
  EXPECT_TRUE(item->Pays()->Empty());
}

TEST(ItemPays, DefaultPaysRepeatTheFirst) {
  PlanFixture fx;
  TEntry* e = fx.AddEntry(200, 0, 2);
  e->DefPays = true;
  e->SpecProps.Add("RuleNo=2");
  e->SpecProps.Add("RuleVal=3.7");
  e->SpecProps.Add("PayProps=4,5");
  TFinItem* item = fx.NewItem(e);
  item->SetdtStart(D(2025, 3, 1));
  item->SetdtEnd(D(2030, 6, 30));
  item->SetValue(1000);
  fx.AddPay(item, 0, 0, {{fx.Paul, 50}, {fx.Mary, 50}});
  item->CreateDefPays(2025);
  ASSERT_EQ(Years(item), (std::vector<int>{2025, 2026, 2027, 2028, 2029, 2030}));
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const TPay* p = item->Pays()->Get(i);
    EXPECT_EQ(p->Node(), i == 0 || i == 5);  // the last clone takes the source's node flag
    EXPECT_DOUBLE_EQ(p->NomVal(), 1000);
    EXPECT_EQ(p->RuleNo(), 2);
    EXPECT_DOUBLE_EQ(p->RuleVal(), 3);  // read as an integer
    EXPECT_EQ(p->Props(), "4,5");
    EXPECT_EQ(p->Count(), 2);
  }

  // A single pay: entry pay type -2, or an entry that pays only in its last year (type -3).
  e->PayType = -2;
  item->ClearPays(0);
  fx.AddPay(item, 0, 0);
  item->CreateDefPays(2025);
  EXPECT_EQ(Years(item), (std::vector<int>{2025}));
  e->PayType = -3;
  item->ClearPays(0);
  fx.AddPay(item, 0, 0);
  item->CreateDefPays(2025);
  EXPECT_EQ(Years(item), (std::vector<int>{2030}));
  // Without a first pay nothing happens.
  item->ClearPays(0);
  item->CreateDefPays(2025);
  EXPECT_TRUE(item->Pays()->Empty());
}

TEST(ItemPays, ClonedPaysPassADeadPayersShare) {
  PlanFixture fx;
  fx.RemoveBodies();
  fx.Paul->LifeExp = D(2027, 6, 1);
  // With a beneficiary record (Kid, adult from 2028) the share goes to the beneficiary.
  TFinItem* item = fx.NewItem(100);
  auto rec = std::make_unique<TBenef>();
  rec->Participant = fx.Paul;
  rec->AddShare(fx.Kid, 100);
  item->lBenefsAct = std::make_unique<TBenefList>(item);
  item->lBenefsAct->Add(rec.release());
  fx.AddPay(item, 2025, 100, {{fx.Paul, 60}, {fx.Mary, 40}});
  item->ClonePay(0, 5, 1, false, true);
  ASSERT_EQ(Years(item), (std::vector<int>{2025, 2026, 2027, 2028, 2029, 2030}));
  EXPECT_DOUBLE_EQ(item->PayByYear(2027)->ShareVal(fx.Paul), 60);
  const TPay* p28 = item->PayByYear(2028);
  EXPECT_DOUBLE_EQ(p28->ShareVal(fx.Paul), 0);
  EXPECT_DOUBLE_EQ(p28->ShareVal(fx.Kid), 60);
  EXPECT_DOUBLE_EQ(p28->ShareVal(fx.Mary), 40);
  EXPECT_DOUBLE_EQ(item->PayByYear(2030)->ShareVal(fx.Kid), 60);

  // Without a record the share is dropped and the others scaled to 100.
  TFinItem* plain = fx.NewItem(100);
  plain->lBenefsAct = std::make_unique<TBenefList>(plain);
  fx.AddPay(plain, 2025, 100, {{fx.Paul, 60}, {fx.Mary, 40}});
  plain->ClonePay(0, 3, 1, false, true);
  EXPECT_DOUBLE_EQ(plain->PayByYear(2028)->ShareVal(fx.Mary), 100);
  EXPECT_EQ(plain->PayByYear(2028)->Count(), 1);

  // A clone left without payers goes to the principals alive in its year.
  TFinItem* lone = fx.NewItem(100);
  lone->lBenefsAct = std::make_unique<TBenefList>(lone);
  fx.AddPay(lone, 2026, 100, {{fx.Paul, 100}});
  lone->ClonePay(0, 2, 1, false, true);
  const TPay* p28b = lone->PayByYear(2028);
  ASSERT_EQ(p28b->Count(), 1);
  EXPECT_EQ(p28b->Get(0)->Party, fx.Mary);
  EXPECT_DOUBLE_EQ(p28b->Get(0)->Share, 100);

  // A source without payers takes the principals first; frequency 0 repeats the source's year.
  TFinItem* none = fx.NewItem(100);
  fx.AddPay(none, 2025, 100)->SetNode(true);
  none->ClonePay(0, 2, 0, false, false);
  EXPECT_EQ(Years(none), (std::vector<int>{2025, 2025, 2025}));
  EXPECT_EQ(none->Pays()->Get(0)->Count(), 2);
  EXPECT_TRUE(none->Pays()->Get(0)->Node());
  EXPECT_FALSE(none->Pays()->Get(1)->Node());
  EXPECT_TRUE(none->Pays()->Get(2)->Node());
}

TEST(ItemPays, GrowthFollowsThePayThatCoversEachYear) {
  PlanFixture fx;  // today is in 2024
  TFinItem* item = fx.NewItem(100);
  TPay* a = fx.AddPay(item, 2024, 0);
  a->SetRuleNo(1);
  a->SetRuleVal(5);
  TPay* b = fx.AddPay(item, 2026, 0);
  b->SetRuleNo(1);
  b->SetRuleVal(10);
  EXPECT_EQ(item->InflApplied(), IA_Yes);
  EXPECT_NEAR(item->InflPayValX(2027, 100), 133.1, 1e-9);
  TPay* c = fx.AddPay(item, 2027, 0);
  c->SetRuleNo(1);
  c->SetRuleVal(0);
  EXPECT_NEAR(item->InflPayValX(2027, 100), 121, 1e-9);
  EXPECT_NEAR(item->InflPayValX(2025, 100), 110, 1e-9);
  EXPECT_DOUBLE_EQ(item->InflPayValX(0, 100), 100);
  // Val grows the rated value of its year.
  c->SetNomVal(100);
  EXPECT_NEAR(c->Val(), 121, 1e-9);
  // Growth from the start year instead of today.
  item->fInflFromStart = true;
  item->SetdtStart(D(2023, 1, 1));
  EXPECT_NEAR(item->InflPayValX(2024, 100), 105, 1e-9);

  // No pay grows: the value stays, and the cache follows a rule change.
  TFinItem* flat = fx.NewItem(100);
  TPay* f = fx.AddPay(flat, 2024, 0);
  f->SetRuleNo(1);
  EXPECT_EQ(flat->InflApplied(), IA_No);
  EXPECT_DOUBLE_EQ(flat->InflPayValX(2030, 100), 100);
  f->SetRuleVal(1);
  EXPECT_EQ(flat->InflApplied(), IA_Yes);
}

TEST(ItemFiscalCalendar, YearEndingThirtiethJune) {
  EXPECT_DOUBLE_EQ(TFinItem::ConvertToFinDate(D(2024, 7, 1), 6, 30), D(2025, 1, 1));
  EXPECT_DOUBLE_EQ(TFinItem::ConvertFromFinDate(D(2025, 1, 1), 6, 30), D(2024, 7, 1));
  EXPECT_DOUBLE_EQ(TFinItem::ConvertToFinDate(D(2024, 6, 30), 6, 30), D(2024, 12, 31));
  EXPECT_DOUBLE_EQ(TFinItem::ConvertFromFinDate(D(2024, 12, 31), 6, 30), D(2024, 6, 30));
  EXPECT_DOUBLE_EQ(TFinItem::ConvertToFinDate(D(2024, 7, 1), 12, 31), D(2024, 7, 1));
  EXPECT_DOUBLE_EQ(TFinItem::ConvertFromFinDateX(D(2025, 1, 1), 6, 30), D(2024, 7, 1));
  EXPECT_DOUBLE_EQ(TFinItem::ConvertFromFinDateX(D(2024, 12, 15), 6, 30), D(2024, 6, 15));
  // A year end on 29 February counts as 1 March in a common year.
  EXPECT_DOUBLE_EQ(TFinItem::ConvertToFinDate(D(2023, 3, 2), 2, 29),
                   D(2023, 3, 2) + (D(2023, 12, 31) - D(2023, 3, 1)));
  // Trusts: 15 July 2024 with a June year end becomes 1 February 2025 at 23:59:59.999.
  EXPECT_NEAR(TFinItem::ConvertToFinDateGQ(D(2024, 7, 15), 6),
              D(2025, 2, 1) + EncodeTime(23, 59, 59, 999), 1e-9);
  EXPECT_DOUBLE_EQ(TFinItem::ConvertToFinDateGQ(D(2024, 7, 15), 12), D(2024, 7, 15));
}

TEST(ItemFiscalCalendar, TheOwnersYearEndDecides) {
  PlanFixture fx;
  fx.Corp->fFinYearEndMonth = 6;
  fx.Corp->fFinYearEndDay = 30;
  TFinItem* item = fx.NewItem(100);
  item->SetdtEnd(D(2030, 1, 1));
  EXPECT_DOUBLE_EQ(item->ToFinDate(D(2024, 7, 1)), D(2024, 7, 1));  // no owner: calendar year
  item->dtfYearEnd = 0;
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(fx.Corp, 2);
  EXPECT_DOUBLE_EQ(item->ToFinDate(D(2024, 7, 1)), D(2025, 1, 1));
  EXPECT_DOUBLE_EQ(item->FromFinDate(D(2025, 1, 1)), D(2024, 7, 1));
  // A fixed owner of an ancestor wins over the owner list.
  TFinItem* child = fx.NewItem(100, item);
  item->FFixedOwner = fx.Paul;
  EXPECT_DOUBLE_EQ(child->ToFinDate(D(2024, 7, 1)), D(2024, 7, 1));
}

// An item class whose cash flows are an outflow now and an inflow in its start year.
class TIRRItem : public TFinItem {
public:
  using TFinItem::TFinItem;
  void PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary&, double& initial, bool) override {
    cf.SetVal(YearOf(dtStart()), 1100);
    initial = 1000;
  }
};
const TItemClassInfo kIRRItem{"TIRRItem", icl::TFinItem, &NewItem<TIRRItem>, true};

TEST(ItemIRR, BisectionStopsWithinTenOfTheInitialPayment) {
  PlanFixture fx;
  TFinItem* item = fx.Model->Add(kIRRItem.Create(fx.Entry(100), 99, fx.Model.get()));
  item->SetdtStart(D(2024, 1, 1));
  EXPECT_DOUBLE_EQ(item->IRR(), 9.765625);
  // Nothing to earn: no rate converges.
  TFinItem* empty = fx.NewItem(100);
  empty->SetdtStart(D(2024, 1, 1));
  fx.AddPay(empty, 2024, 5);
  EXPECT_DOUBLE_EQ(empty->IRR(), 0);
}

TEST(ItemValues, AccountValueAndValueNow) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  item->SetAccounts("XACC,ACCB");
  fx.AddPay(item, 2024, 70);
  EXPECT_DOUBLE_EQ(item->AccountValue("ACC", false), 0);
  EXPECT_DOUBLE_EQ(item->AccountValue("acc", true), 70);
  EXPECT_DOUBLE_EQ(item->AccountValue("accb", false), 70);
  TFinItem* parent = fx.NewItem(100);
  TFinItem* c1 = fx.NewItem(100, parent);
  c1->SetAccounts("ACC");
  fx.AddPay(c1, 2024, 5);
  TFinItem* c2 = fx.NewItem(100, parent);
  c2->SetAccounts("ACC");
  fx.AddPay(c2, 2024, 7);
  c2->SetisExclude(true);
  EXPECT_DOUBLE_EQ(parent->AccountValue("ACC", false), 5);

  EXPECT_DOUBLE_EQ(item->GetNowValue(false), 0);  // no ownership child
  TFinItem* own = fx.NewItem(100, item);
  item->Ownership = own;
  item->SpecProps().SetValue("CV", "1234.5");
  own->SetdtStart(D(2020, 1, 1));
  own->SetdtEnd(D(2030, 1, 1));
  EXPECT_DOUBLE_EQ(item->GetNowValue(false), 1234.5);
  own->SetdtStart(D(2025, 1, 1));
  EXPECT_DOUBLE_EQ(item->GetNowValue(false), 0);
}

TEST(ItemClassFunctions, MultiAndSum) {
  PlanFixture fx;
  TEntry* e = fx.Entry(100);
  EXPECT_TRUE(TFinItem::IsMulti(e, nullptr));
  fx.Type(2)->Multi = false;
  EXPECT_FALSE(TFinItem::IsMulti(e, nullptr));
  fx.Type(2)->Multi = true;
  TEntry* e6180 = fx.AddEntry(6180, 0, 2);
  TSharesList owners;
  owners.AddShare(fx.Paul, 2);
  EXPECT_TRUE(TFinItem::IsMulti(e6180, &owners));
  owners.AddShare(fx.Kid, 2);
  EXPECT_FALSE(TFinItem::IsMulti(e6180, &owners));

  TFinItem* a = fx.NewItem(100);
  TFinItem* b = fx.NewItem(100);
  TFinItem* sum = fx.NewItem(100);
  fx.AddPay(a, 2024, 100, {{fx.Paul, 100}});
  fx.AddPay(b, 2024, 50, {{fx.Mary, 100}});
  fx.AddPay(b, 2025, 20, {{fx.Mary, 100}});
  fx.AddPay(sum, 1999, 1);
  TFinItem::SumItems(a, b, sum);
  ASSERT_EQ(Years(sum), (std::vector<int>{2024, 2025}));
  EXPECT_DOUBLE_EQ(sum->NomValByYear(2024), 150);
  EXPECT_NEAR(sum->PayByYear(2024)->ShareVal(fx.Mary), 100.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(sum->NomValByYear(2025), 20);
}

TEST(ItemPays, OnlyLastYearPaymentOfTrustItems) {
  PlanFixture fx(PROD_GQ);
  TEntry* grp = fx.AddEntry(487, 0, 2);
  TEntry* e = fx.AddEntry(700, 0, 2, FP_ALL, grp);
  TFinItem* parent = fx.NewItem(grp);
  TFinItem* item = fx.NewItem(e, parent);
  EXPECT_FALSE(item->OnlyLastYearPayment());
  parent->ItemOwners = std::make_unique<TItemOwners>();
  parent->ItemOwners->AddShare(fx.Trust, 2);
  EXPECT_EQ(item->OnlyLastYearPayment(), fx.Trust->PaymentsToBeneficiariesOnly());
  parent->ItemOwners->Clear();
  parent->ItemOwners->AddShare(fx.Paul, 2);
  e->PayType = -3;
  EXPECT_FALSE(item->OnlyLastYearPayment());  // the first owner is not a trust
}

}  // namespace

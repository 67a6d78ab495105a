// Yearly values of an item: new pays with the item's defaults, a year's amounts, sums and a
// party's part, copying amounts, the saved pays pattern, following a source item, the return on
// investment and the automatic-withdrawal settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using zqtest::D;
using zqtest::PlanFixture;

std::vector<double> NomVals(const TFinItem* item) {
  std::vector<double> v;
  for (const TPay* p : *item->Pays()) v.push_back(p->NomVal());
  return v;
}

// A plain item over 2020 to 2040, so that every pay covers its whole year.
TFinItem* LongItem(PlanFixture& fx) {
  TFinItem* item = fx.NewItem(100);
  item->SetdtStart(D(2020, 1, 1));
  item->SetdtEnd(D(2040, 12, 31));
  return item;
}

TEST(ItemYearlyCreatePay, FirstPayIsPaidByTheOwnerOrSharedByThePrincipals) {
  PlanFixture fx;
  fx.RemoveBodies();  // Paul and Mary are the only principals left
  TFinItem* item = LongItem(fx);
  item->SpecProps().SetValue("RuleNo", "3");
  item->SpecProps().SetValue("RuleVal", "2.5");  // read as an integer: not one, so 0
  TPay* p = item->CreatePay(2024, 1000, 0, "7,1");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->RuleNo(), 3);
  EXPECT_DOUBLE_EQ(p->RuleVal(), 0);
  EXPECT_EQ(p->Props(), "7,1");
  ASSERT_EQ(p->Count(), 2);
  EXPECT_DOUBLE_EQ(p->ShareVal(fx.Paul), 50);
  EXPECT_DOUBLE_EQ(p->ShareVal(fx.Mary), 50);

  TFinItem* own = LongItem(fx);
  TPay* q = own->CreatePay(2024, 5, fx.Mary->ID, "");
  ASSERT_EQ(q->Count(), 1);
  EXPECT_DOUBLE_EQ(q->ShareVal(fx.Mary), 100);
  EXPECT_EQ(q->RuleNo(), 1);  // no "RuleNo": rule 1
}

TEST(ItemYearlyCreatePay, LaterPaysCopyTheirNeighbour) {
  PlanFixture fx;
  TFinItem* item = LongItem(fx);
  TPay* a = fx.AddPay(item, 2025, 10, {{fx.Mary, 100}});
  a->SetRuleNo(2);
  a->SetRuleVal(4);
  a->SetProps("a");
  TPay* b = fx.AddPay(item, 2027, 20, {{fx.Paul, 30}, {fx.Kid, 70}});
  b->SetRuleNo(6);
  b->SetProps("b");

  // Before every pay: the template is the pay after it.
  TPay* first = item->CreatePay(2023, 1, 0, "ignored");
  EXPECT_EQ(item->Pays()->IndexOf(first), 0);
  EXPECT_EQ(first->RuleNo(), 2);
  EXPECT_DOUBLE_EQ(first->RuleVal(), 4);
  EXPECT_EQ(first->Props(), "a");
  EXPECT_DOUBLE_EQ(first->ShareVal(fx.Mary), 100);
  EXPECT_DOUBLE_EQ(first->NomVal(), 1);
  // Between pays: the template is the pay before it.
  TPay* mid = item->CreatePay(2028, 2, fx.Kid->ID, "");
  EXPECT_EQ(mid->RuleNo(), 6);
  EXPECT_EQ(mid->Props(), "b");
  EXPECT_EQ(mid->Count(), 2);
  EXPECT_DOUBLE_EQ(mid->ShareVal(fx.Paul), 30);
}

TEST(ItemYearlyAmounts, SetAddAndClearAYear) {
  PlanFixture fx;
  TFinItem* item = LongItem(fx);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(fx.Mary, 2);
  TPay* off = fx.AddPay(item, 2025, 1, {{fx.Paul, 100}});
  off->SetEnabled(false);
  item->SetNomValByYear(2025, 40);
  EXPECT_DOUBLE_EQ(off->NomVal(), 40);
  EXPECT_TRUE(off->Enabled());
  ASSERT_EQ(off->Count(), 1);
  EXPECT_DOUBLE_EQ(off->ShareVal(fx.Mary), 100);  // the owner replaces the payers

  // A year without a pay gets one holding the amount and no payers.
  item->AddNomValByYear(2026, 15);
  TPay* made = item->PayByYear(2026);
  ASSERT_NE(made, nullptr);
  EXPECT_DOUBLE_EQ(made->NomVal(), 15);
  EXPECT_EQ(made->Count(), 0);
  item->AddNomValByYear(2025, 2);
  EXPECT_DOUBLE_EQ(off->NomVal(), 42);
  EXPECT_DOUBLE_EQ(off->ShareVal(fx.Mary), 100);
  item->ClearPayValForYear(2025);
  item->ClearPayValForYear(2030);  // no pay: nothing
  EXPECT_EQ(NomVals(item), (std::vector<double>{0, 15}));

  // An item that keeps no pays is left alone.
  TFinItem* none = fx.NewItem(102);
  ASSERT_EQ(none->Pays(), nullptr);
  none->SetNomValByYear(2025, 1);
  none->AddNomValByYear(2025, 1);
  EXPECT_EQ(none->CreatePay(2025, 1, 0, ""), nullptr);
  EXPECT_DOUBLE_EQ(none->SumAllPaysNomVal(), 0);
  EXPECT_EQ(none->LastNonZiroPay(), nullptr);
  EXPECT_FALSE(TFinItem::HasPays(none));
}

TEST(ItemYearlyAmounts, SumsAndAPartysPart) {
  PlanFixture fx;  // today is in 2024
  TFinItem* item = LongItem(fx);
  fx.AddPay(item, 2023, 100, {{fx.Paul, 60}, {fx.Mary, 40}})->SetProps("1.5,2");
  fx.AddPay(item, 2024, 100, {{fx.Paul, 60}, {fx.Mary, 40}})->SetProps("x,3");
  TPay* later = fx.AddPay(item, 2025, 100, {{fx.Paul, 60}, {fx.Mary, 40}});
  for (TPay* p : *item->Pays()) {
    p->SetRuleNo(1);
    p->SetRuleVal(10);
  }
  ASSERT_NEAR(later->Val(), 110, 1e-9);  // a year of 10 percent growth

  EXPECT_DOUBLE_EQ(item->SumAllPaysNomVal(), 300);
  EXPECT_DOUBLE_EQ(item->SumAllPaysProp(1), 1.5);  // "x" counts 0
  EXPECT_DOUBLE_EQ(item->SumAllPaysProp(2), 5);
  EXPECT_DOUBLE_EQ(item->SumAllPaysProp(3), 0);
  // Nominal amounts up to the current year, grown values after it.
  EXPECT_NEAR(item->SumPaysValByYear(2025, -1), 310, 1e-9);
  EXPECT_NEAR(item->SumPaysValByYear(2025, 2024), 210, 1e-9);
  EXPECT_DOUBLE_EQ(item->SumPaysValByYear(2023, -1), 100);

  EXPECT_NEAR(item->PayValByYearParty(2025, fx.Paul->ID, false), 66, 1e-9);
  EXPECT_NEAR(item->PayValByYearParty(2025, fx.Paul->ID, true), 66, 1e-9);
  EXPECT_DOUBLE_EQ(item->PayNomValByYearParty(2025, fx.Mary->ID), 40);
  EXPECT_DOUBLE_EQ(item->PayValByYearParty(2025, fx.Kid->ID, false), 0);
  EXPECT_DOUBLE_EQ(item->PayValByYearParty(2030, fx.Paul->ID, false), 0);

  TIndDblList dbl;
  dbl.PutVal(2025, 1);
  item->AddPartyValsToDblList(2024, 2026, fx.Mary->ID, dbl);
  EXPECT_NEAR(dbl.GetVal(2024), 40, 1e-9);
  EXPECT_NEAR(dbl.GetVal(2025), 45, 1e-9);
  EXPECT_DOUBLE_EQ(dbl.GetVal(2026), 0);
  TIndDblList untouched;
  item->AddPartyValsToDblList(2026, 2024, fx.Mary->ID, untouched);
  EXPECT_EQ(untouched.Count(), 0);
}

TEST(ItemYearlyAmounts, EnabledAndNonZeroPays) {
  PlanFixture fx;
  TFinItem* item = LongItem(fx);
  TPay* a = fx.AddPay(item, 2024, 5);
  TPay* b = fx.AddPay(item, 2025, 0);
  TPay* c = fx.AddPay(item, 2026, 7);
  c->SetEnabled(false);
  EXPECT_EQ(item->GetEnabledPay(0), a);
  EXPECT_EQ(item->GetEnabledPay(1), b);
  EXPECT_EQ(item->GetEnabledPay(2), nullptr);
  EXPECT_EQ(item->GetEnabledPay(-1), nullptr);
  EXPECT_EQ(item->LastNonZiroPay(), a);  // the disabled 7 and the zero do not count
  EXPECT_TRUE(item->HasNonZeroPays());
  EXPECT_TRUE(TFinItem::HasPays(item));
  EXPECT_FALSE(TFinItem::HasPays(nullptr));
  TFinItem* zero = LongItem(fx);
  fx.AddPay(zero, 2024, 0);
  EXPECT_FALSE(zero->HasNonZeroPays());
  EXPECT_EQ(zero->LastNonZiroPay(), nullptr);
}

TEST(ItemYearlyCopy, CopyPayValReplacesTheLeadingRunOrEveryPay) {
  struct Case {
    const char* name;
    bool toAll;
    std::vector<double> expected;
  } cases[] = {
      {"leading run", false, {50, 50, 120, 100}},
      {"every pay", true, {50, 50, 50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanFixture fx;
    TFinItem* src = LongItem(fx);
    fx.AddPay(src, 2030, 50);
    TFinItem* item = LongItem(fx);
    int y = 2024;
    for (double v : {100.0, 100.0, 120.0, 100.0}) fx.AddPay(item, y++, v);
    item->CopyPayVal(src, 2030, c.toAll);
    EXPECT_EQ(NomVals(item), c.expected);
    item->CopyPayVal(src, 2031, true);  // no source pay of that year: nothing
    item->CopyPayVal(nullptr, 2030, true);
    EXPECT_EQ(NomVals(item), c.expected);
  }
}

TEST(ItemYearlyCopy, CopyPaysValsScalesTheYearsBothHave) {
  PlanFixture fx;
  TFinItem* src = LongItem(fx);
  fx.AddPay(src, 2024, 10);
  fx.AddPay(src, 2026, 30);
  TFinItem* item = LongItem(fx);
  fx.AddPay(item, 2024, 1);
  fx.AddPay(item, 2025, 2);
  item->CopyPaysVals(src, 0.5);
  EXPECT_EQ(NomVals(item), (std::vector<double>{5, 2}));
  EXPECT_EQ(item->Pays()->Count(), 2);  // no pay is made for 2026
}

TEST(ItemYearlyPattern, SaveAndRestoreThePaysFromAYear) {
  PlanFixture fx;
  TFinItem* item = LongItem(fx);
  fx.AddPay(item, 2024, 1);
  TPay* a = fx.AddPay(item, 2025, 12.5);
  a->SetNode(true);
  a->SetRuleNo(3);
  TPay* b = fx.AddPay(item, 2026, 7);
  b->SetRuleNo(1);
  item->SavePaysPattern(2025);
  EXPECT_EQ(item->SpecProps().Values("PaysPattern"), "2025:12.5:1:3|2026:7:0:1|");

  // The dates move: amounts and rules are lost, 2026 goes.
  for (TPay* p : *item->Pays()) {
    p->SetNomVal(0);
    p->SetNode(false);
    p->SetRuleNo(0);
  }
  item->DeletePayByYear(2026);
  item->RestorePaysPattern(2025);
  EXPECT_EQ(NomVals(item), (std::vector<double>{0, 12.5}));
  EXPECT_TRUE(a->Node());
  EXPECT_EQ(a->RuleNo(), 3);
  EXPECT_NE(item->SpecProps().Values("PaysPattern"), "");  // kept after a restore

  // A later YearFrom restores only the years from it on.
  TPay* again = fx.AddPay(item, 2026, 0);
  item->RestorePaysPattern(2026);
  EXPECT_DOUBLE_EQ(again->NomVal(), 7);
  EXPECT_EQ(again->RuleNo(), 1);
  // Saving with no pay from that year clears the pattern.
  item->SavePaysPattern(2030);
  EXPECT_EQ(item->SpecProps().IndexOfName("PaysPattern"), -1);
}

TEST(ItemYearlySource, FollowsTheSourceUntilTheAmountIsChangedByHand) {
  PlanFixture fx;
  TFinItem* src = LongItem(fx);
  fx.AddPay(src, 2024, 10);
  TPay* last = fx.AddPay(src, 2025, 80);
  last->SetRuleNo(4);
  TFinItem* item = LongItem(fx);
  fx.AddPay(item, 2024, 1);
  fx.AddPay(item, 2025, 2);

  TFinItem::SetPaysToTheLastSoursePay(item, src, -1);
  EXPECT_EQ(NomVals(item), (std::vector<double>{80, 80}));
  EXPECT_EQ(item->Pays()->Get(1)->RuleNo(), 4);
  EXPECT_EQ(item->SpecProps().Values("SETFROMSOURCEVAL"), "80");
  EXPECT_EQ(item->Pays()->Get(0)->Year(), 2024);  // years stay

  // The source changes; the copy follows while the amount is the one last copied.
  last->SetNomVal(90);
  TFinItem::SetPaysToTheLastSoursePay(item, src, 2025);
  EXPECT_EQ(NomVals(item), (std::vector<double>{90, 90}));
  // The user changes the amount: the next copy leaves the pays alone.
  item->Pays()->Get(0)->SetNomVal(55);
  last->SetNomVal(100);
  TFinItem::SetPaysToTheLastSoursePay(item, src, -1);
  EXPECT_EQ(NomVals(item), (std::vector<double>{55, 90}));
  // A source without the year's pay takes the pays away.
  TFinItem::SetPaysToTheLastSoursePay(item, src, 2030);
  EXPECT_EQ(item->Pays()->Count(), 0);
  EXPECT_EQ(item->SpecProps().IndexOfName("SETFROMSOURCEVAL"), -1);
  TFinItem::SetPaysToTheLastSoursePay(nullptr, src, -1);
}

// An item whose cash flow is 10 a year with nothing invested before 2026, 200 added in 2026 and
// an initial payment the test chooses; it records the "IRRINC" its cash flow saw.
class TRoiItem : public TFinItem {
public:
  using TFinItem::TFinItem;
  double Initial = 0;
  std::string SeenIrrInc;
  void PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary& add, double& initial,
                        bool) override {
    SeenIrrInc = SpecProps().Values("IRRINC");
    for (int y = 2024; y <= 2030; ++y) cf.SetVal(y, 10);
    add.SetVal(2026, 200);
    add.SetVal(2027, -400);
    initial = Initial;
  }
};
const TItemClassInfo kRoiItem{"TRoiItem", icl::TFinItem, &NewItem<TRoiItem>, true};

TEST(ItemYearlyROI, YearsWithoutInvestmentGetNoEntry) {
  PlanFixture fx;  // today is in 2024
  auto* item = static_cast<TRoiItem*>(fx.Model->Add(kRoiItem.Create(fx.Entry(100), 99, fx.Model.get())));
  item->SetdtStart(D(2020, 1, 1));  // the years start at the current one
  item->SetdtEnd(D(2029, 12, 31));
  item->SpecProps().SetValue("IRRINC", "1");
  TIntDblDictionary roi;
  roi.SetVal(1999, 1);
  item->ROI(roi);
  EXPECT_EQ(item->SeenIrrInc, "0");
  EXPECT_EQ(item->SpecProps().Values("IRRINC"), "1");
  EXPECT_FALSE(roi.ContainsKey(1999));
  EXPECT_FALSE(roi.ContainsKey(2025));
  EXPECT_DOUBLE_EQ(roi.GetVal(2026), 5);  // 10 * 100 / 200
  EXPECT_FALSE(roi.ContainsKey(2027));    // taken out again: nothing invested
  EXPECT_EQ(roi.Count(), 1);

  item->Initial = 50;
  item->SpecProps().SetValue("IRRINC", "");
  item->ROI(roi);
  EXPECT_EQ(item->SpecProps().IndexOfName("IRRINC"), -1);  // an absent key stays absent
  EXPECT_DOUBLE_EQ(roi.GetVal(2024), 20);
  EXPECT_DOUBLE_EQ(roi.GetVal(2026), 4);
  EXPECT_EQ(roi.MaxKey(), 2026);

  item->SetdtEnd(D(2023, 12, 31));  // ended before today: nothing
  item->ROI(roi);
  EXPECT_EQ(roi.Count(), 0);
}

TEST(ItemYearlyAutoWD, StartAgeAndYear) {
  PlanFixture fx;  // Paul is born in 1970
  TFinItem* item = LongItem(fx);
  EXPECT_EQ(item->GetAutoWDStartAge(), 0);
  item->SpecProps().SetValue("AUTOWDSTART", "71");
  EXPECT_EQ(item->GetAutoWDStartAge(), 71);
  EXPECT_EQ(item->GetRetWDStartAge(fx.Paul), 71);
  EXPECT_EQ(item->GetRetWDStartYear(fx.Paul), 2041);
  item->SpecProps().SetValue("AUTOWDSTARTP" + std::to_string(fx.Paul->ID), "65");
  EXPECT_EQ(item->GetRetWDStartAge(fx.Paul), 65);
  EXPECT_EQ(item->GetRetWDStartYear(fx.Paul), 2035);
  EXPECT_EQ(item->GetRetWDStartAge(fx.Mary), 71);
  EXPECT_EQ(item->GetRetWDStartAge(nullptr), 71);
  EXPECT_EQ(item->GetRetWDStartYear(nullptr), 2020);  // the item's start year
}

TEST(ItemYearlyAutoWD, SourceOfAutomaticWithdrawals) {
  struct Case {
    const char* name;
    bool assetItem, retItem, retOnly;
    double assetTax, retTax;
    bool expected;
  } cases[] = {
      {"asset source, owner takes asset withdrawals", true, false, false, 1, 0, true},
      {"asset source, retirement only asked", true, false, true, 1, 0, false},
      {"asset source, owner takes none", true, false, false, 0, 1, false},
      {"retirement source", false, true, true, 0, 1, true},
      {"both marks, only the retirement test holds", true, true, false, 0, 1, true},
      {"no mark", false, false, false, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanFixture fx;
    fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, c.assetTax);
    fx.Paul->SetTaxVal(TAX_RETWDAUTO, c.retTax);
    TFinItem* parent = LongItem(fx);
    parent->ItemOwners = std::make_unique<TItemOwners>();
    parent->ItemOwners->AddShare(fx.Mary, 2);
    parent->ItemOwners->AddShare(fx.Paul, 2);
    TFinItem* item = fx.NewItem(100, parent);  // owners come from the parent
    item->ItemASSETAUTOWD = c.assetItem;
    item->ItemRETAUTOWD = c.retItem;
    EXPECT_EQ(item->IsAutoWDItem(c.retOnly), c.expected);
  }
  PlanFixture fx;
  TFinItem* lone = LongItem(fx);
  lone->ItemASSETAUTOWD = lone->ItemRETAUTOWD = true;
  EXPECT_FALSE(lone->IsAutoWDItem(false));  // no owners
}

TEST(ItemYearlyValues, ValueInYearReadsTheOwnershipChild) {
  PlanFixture fx;
  TFinItem* item = LongItem(fx);
  EXPECT_DOUBLE_EQ(item->ValueInYear(2024), 0);
  TFinItem* own = fx.NewItem(100, item);
  own->SetdtStart(D(2020, 1, 1));
  own->SetdtEnd(D(2040, 12, 31));
  fx.AddPay(own, 2024, 300, {{fx.Paul, 100}});
  item->Ownership = own;
  EXPECT_DOUBLE_EQ(item->ValueInYear(2024), 300);
  EXPECT_DOUBLE_EQ(item->ValueInYear(2025), 0);
}

}  // namespace

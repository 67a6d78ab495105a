// What a corporation still owes on declared dividends and redemptions: the promissory-note pools
// of both sides by year (never below 0), the total owed in a year, the dividends declared
// for cash on a class by year, the dividends still to pay, and a
// holding's part of the corporation's declared dividends.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl_YearValues.h"
#include "items/core/ZQFnBalance.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnPCShares.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

const char* const kPoolCommonA = ";1;1;100;1;12;10;0;0;0;0;1";

struct PoolPlan : CorporateFixture {
  PoolPlan() { AddCorpDeclaredDividendEntries(*Chart); }
  // The corporation's dividend record of the kind in the balance, with common A rows by year.
  TCDiv* Record(TDivType Kind, std::initializer_list<std::pair<std::int32_t, double>> Rows) {
    TCDiv* d = NewDividends(Kind);
    for (auto [y, v] : Rows) d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, y)->SetValue(v);
    Model->Balance->CDivs[Kind].AddObject(std::to_string(Corp->ID), d);
    return d;
  }
};

TEST(CorpPromNotePools, PoolsRunFromTheNotesOutstandingAndNeverGoBelowZero) {
  PoolPlan p;
  const std::int32_t K = p.Corp->GetCurrentYear();
  p.Corp->PromNoteOutst = 1000;
  p.Corp->RdmPromNoteOutst = 200;
  p.Record(DIV_CDA, {{K, 500}});
  p.Record(DIV_CASH, {{K, 1200}, {K + 2, 1000}});
  p.Record(REDEM_CASH, {{K, 300}});

  TIndDblList div, rdm;
  p.Model->GetPromNodeDividendsPool(div, p.Corp->ID);
  EXPECT_EQ(div.GetVal(K), 300);  // 1000 + 500 declared - 1200 paid
  EXPECT_EQ(div.GetVal(K + 1), 300);
  EXPECT_EQ(div.GetVal(K + 2), 0);  // 1000 paid on 300 owed
  EXPECT_EQ(div.GetVal(K + 3), 0);
  p.Model->GetPromNodeRedemptionsPool(rdm, p.Corp->ID);
  EXPECT_EQ(rdm.GetVal(K), 0);  // 200 owed, 300 paid

  // Both sides together: the opening total before the current year, then year by year.
  EXPECT_EQ(p.Model->GetPromNodePoolByYear(p.Corp->ID, K - 1), 1200);
  EXPECT_EQ(p.Model->GetPromNodePoolByYear(p.Corp->ID, K), 200);  // 1200 + 500 - 300 - 1200
  EXPECT_EQ(p.Model->GetPromNodePoolByYear(p.Corp->ID, K + 2), 0);

  TYearsArray redem, iredem, pnDiv, pnRdm;
  p.Model->GetPools(redem, iredem, pnDiv, pnRdm, p.Corp);
  EXPECT_EQ(pnDiv.GetItem(K - 1), 1000);
  EXPECT_EQ(pnRdm.GetItem(K - 1), 200);
  EXPECT_EQ(pnDiv.GetItem(K), 300);
  EXPECT_EQ(pnDiv.GetItem(K + 2), 0);

  // A party that is no corporation opens with nothing owed.
  TYearsArray r2, i2, d2, m2;
  p.Model->GetPools(r2, i2, d2, m2, p.Paul);
  EXPECT_EQ(d2.GetItem(p.Paul->GetCurrentYear() - 1), 0);
}

TEST(CorpPromNotePools, DeclaredForCashByYearAndDividendsStillToPay) {
  PoolPlan p;
  const std::int32_t K = p.Corp->GetCurrentYear();
  TCorpShare* cls = p.NewClass(kPoolCommonA);
  auto item = [&](std::int32_t entry, std::initializer_list<std::pair<std::int32_t, double>> Rows) {
    TCDiv* d = p.NewDividends(DIV_CDA, "", p.Entry(entry));
    for (auto [y, v] : Rows) d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, y)->SetValue(v);
    d->PayByShareYearX(SHRTYPE_PREF, SHRCLS_A, K)->SetValue(9999);  // another class
  };
  item(corpdecl::kCDA, {{K, 100}, {K + 1, 50}});
  item(corpdecl::kGRIP, {{K, 20}});
  item(corpdecl::kLRIP, {{K, 3}, {K + 2, 7}});
  TYearsArray a;
  a.SetItem(2019, 5);
  p.Model->GetDeclaredForCashDividends(p.Corp->ID, cls, a);
  EXPECT_EQ(a.GetItem(K), 123);
  EXPECT_EQ(a.GetItem(K + 1), 50);
  EXPECT_EQ(a.GetItem(K + 2), 7);
  EXPECT_EQ(a.GetItem(2019), 5);  // before the declarations' years: left alone

  // Still to pay: the capital dividends owed never count below 0.
  for (auto [acc, v] : {std::pair{"CDA_D", -50.0}, std::pair{"GRIP_D", 300.0}, std::pair{"LRIP_D", 200.0}})
    p.Model->Balance->FindOrAdd(acc)->FindOrAdd(K + 1)->SumVal(p.Corp->ID, v);
  EXPECT_EQ(p.Model->GetTotalDividendsYetToBePayed(p.Corp->ID, K + 1), 500);
  EXPECT_EQ(p.Model->GetTotalDividendsYetToBePayed(p.Corp->ID, K + 2), 0);
}

TEST(CorpPromNotePools, AHoldingTakesItsPartOfTheClassesDeclaredDividends) {
  PoolPlan p;
  TCorpShare* cls = p.NewClass(kPoolCommonA);
  ASSERT_EQ(cls->NumInYear(2025), 100);
  TCCShares* h = p.NewHolding(cls, 2024, 2030, {{p.Paul, 100}});
  h->aBuy = {CorporateFixture::Op(PCSOP_BUY, EncodeDate(2025, 1, 1), 25, 10)};
  p.Record(DIV_GRIP, {{2024, 800}, {2025, 1000}, {2031, 400}});
  TIndDblList d;
  d.PutVal(2025, 10);
  p.Model->PopulateDeclaredDividendsForCCShare(2020, 2030, p.Corp, h, DIV_GRIP, d);
  EXPECT_DOUBLE_EQ(d.GetVal(2025), 10 + 1000 * 25.0 / 100);  // 25 of the 100 shares at the year end
  EXPECT_EQ(d.GetVal(2024), 0);  // none held yet
  EXPECT_EQ(d.GetVal(2031), 0);  // after the years asked
  TIndDblList none;
  p.Model->PopulateDeclaredDividendsForCCShare(2020, 2040, p.Corp, h, DIV_LRIP, none);  // no record
  EXPECT_EQ(none.Count(), 0);
}

}  // namespace
}  // namespace zqtest

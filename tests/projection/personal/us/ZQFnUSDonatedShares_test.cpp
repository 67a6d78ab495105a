// Donated shares of a US-edition portfolio: the allocation is first moved into the donated class
// where the class holds less than the donation (that move's gain counts), then the donation is
// sold out of the class.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "projection/personal/us/ZQFnUSDonatedShares.h"
#include "tests/common/ChartFixture.h"
#include "tests/projection/personal/us/USPlan.h"

namespace {

using namespace zq;

// Library sub-classes 10 (class 0), 12 (class 2) and 20 (class 3), all in region 0; cleared after.
struct LibClasses {
  LibClasses() {
    Add(10, 0);
    Add(12, 2);
    Add(20, 3);
  }
  ~LibClasses() { LibSubClassList->Clear(); }
  static void Add(int Ind, int ClassInd) {
    auto c = std::make_unique<TLibAssetSubClass>();
    c->Ind = Ind;
    c->ClassInd = std::uint8_t(ClassInd);
    c->Order = std::to_string(Ind);
    c->GeoAr = {100, 0, 0, 0};
    TLibAssetSubClass* p = c.get();
    LibSubClassList->AddObject(p->Order, c.release());
  }
};

class USDonatedShares : public ::testing::Test {
protected:
  USDonatedShares() {
    zqtest::AddProjectedAccountEntries(*t.fx.Chart);
    TFinItem* item = t.fx.NewItem(2240);
    for (const auto& c : t.fx.Entry(2240)->Children) t.fx.NewItem(c.get(), item);
    item->AfterLoaded();
    pf = ItemAs<TPortfolio>(item);
    // 1,000 spread 80/20; the class-0 holding cost half its value.
    pf->SetLibShares("10:80~12:20", true, 1000);
    Record(10)->SharesACB = 400;
  }
  TPortSubclsShares* Record(int Ind) {
    for (int i = 0; i < pf->Shares.Count(); ++i)
      if (pf->Shares.Get(i)->SubClassInd == Ind) return pf->Shares.Get(i);
    return nullptr;
  }
  // A record sold out to nothing is dropped: its share is 0.
  double ShareOf(int Ind) {
    const TPortSubclsShares* r = Record(Ind);
    return r ? r->Share : 0;
  }
  LibClasses libs;
  zqtest::USPlan t;
  TPortfolio* pf = nullptr;
};

TEST_F(USDonatedShares, TheMoveIntoTheDonatedClassCountsItsGain) {
  // Class 2 holds 200 of a 500 donation: 300 moves out of class 0. The reallocation prices the
  // records at the new spread (500 over 100 shares: 5 a share), so 60 shares are sold against an
  // average cost of 4: a gain of 60. Then 500 leaves class 2 and nothing of it stays.
  const TUSDonationOut out = USTakeOutDonatedShares(*pf, "3|0|0|10:80~12:20", 2, 1000, 500);
  ASSERT_TRUE(out.Done);
  EXPECT_NEAR(out.ReallocGain, 60, 1e-6);
  EXPECT_NEAR(ShareOf(10), 0.5, 1e-9);
  EXPECT_NEAR(Record(10)->SharesACB, 400 - 60 * 4, 1e-6);
  EXPECT_EQ(Record(12), nullptr);
}

TEST_F(USDonatedShares, AClassHoldingEnoughMovesNothing) {
  const TUSDonationOut out = USTakeOutDonatedShares(*pf, "3|0|0|10:80~12:20", 2, 1000, 150);
  ASSERT_TRUE(out.Done);
  EXPECT_DOUBLE_EQ(out.ReallocGain, 0);
  EXPECT_NEAR(ShareOf(10), 0.8, 1e-9);
  EXPECT_NEAR(Record(10)->SharesACB, 400, 1e-6);
  EXPECT_NEAR(ShareOf(12), 0.05, 1e-9);
}

TEST_F(USDonatedShares, AClassNotHeldGetsItsFirstSubClassFromEveryOtherAlike) {
  // 300 comes 240 out of class 0 (at 5.6 a share against a cost of 4) and 60 out of class 2 (at
  // 1.4 against a cost of 2): 240/5.6 shares each, a gain of (240 + 60) - 240/5.6 x (4 + 2).
  const TUSDonationOut out = USTakeOutDonatedShares(*pf, "3|0|0|10:80~12:20", 3, 1000, 300);
  ASSERT_TRUE(out.Done);
  EXPECT_NEAR(out.ReallocGain, 300 - 240 / 5.6 * 6, 1e-6);
  EXPECT_NEAR(ShareOf(10), 0.56, 1e-9);
  EXPECT_NEAR(ShareOf(12), 0.14, 1e-9);
  EXPECT_EQ(Record(20), nullptr);
}

TEST_F(USDonatedShares, ADonationAboveTheValueIsCappedAtIt) {
  const TUSDonationOut out = USTakeOutDonatedShares(*pf, "3|0|0|10:80~12:20", 2, 1000, 5000);
  ASSERT_TRUE(out.Done);
  EXPECT_GT(out.ReallocGain, 0);  // all 800 of class 0 moved, bought at 400
  EXPECT_EQ(pf->Shares.Count(), 0);
}

TEST_F(USDonatedShares, OtherAllocationsAndEmptyValuesChangeNothing) {
  struct Case {
    const char* ref;
    double value, donated;
  } cases[] = {{"", 1000, 100}, {"3|0|0|", 1000, 100}, {"3|0|0|99:100~", 1000, 100},
               {"3|0|0|10:80~12:20", 0, 100}, {"3|0|0|10:80~12:20", 1000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    const TUSDonationOut out = USTakeOutDonatedShares(*pf, c.ref, 2, c.value, c.donated);
    EXPECT_FALSE(out.Done);
    EXPECT_NEAR(ShareOf(10), 0.8, 1e-9);
  }
}

}  // namespace

namespace {

// The year's donation of Paul's shares in a run of the engine.
// Paul's year with a donation of that value: the donation posted.
double DonationOfYear(double Donated, double& DonationPosted) {
  LibClasses libs;
  zqtest::USPlan t;
  zqtest::AddProjectedAccountEntries(*t.fx.Chart);
  zqtest::AddPersonalEntries(*t.fx.Chart);
  TFinItem* item = t.fx.NewItem(2240);
  item->ItemOwners = std::make_unique<TSharesList>();
  item->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  for (const auto& c : t.fx.Entry(2240)->Children) t.fx.NewItem(c.get(), item);
  item->AfterLoaded();
  auto* pf = ItemAs<TPortfolio>(item);
  pf->SetValue(1000);
  pf->CURHOLD = "3|0|0|10:80~12:20";
  t.bal().Portfolios.AddObject(std::to_string(t.fx.Paul->ID), item);
  TFinItem* don = t.fx.NewItem(zqtest::personal::kDonShares);
  don->ItemOwners = std::make_unique<TSharesList>();
  don->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  const TEntry* donEntry = don->Entry();
  for (int i = 0; i < donEntry->Children.Count(); ++i) t.fx.NewItem(donEntry->Children.Get(i), don);
  don->AfterLoaded();
  if (Donated > 0) t.fx.AddPay(don, 2024, Donated, {{t.fx.Paul, 100}});
  t.Years(2024, 2024, {t.fx.Paul});
  t.Run();
  DonationPosted = t.Get("E1_LS_DN", 2024, t.fx.Paul);
  return t.Get("E1_LS", 2024, t.fx.Paul);
}

TEST(USEngineDonatedShares, TheYearsDonationIsPostedAtMostAtThePortfolioValue) {
  struct Case {
    double donated, posted;
  } cases[] = {{0, 0}, {500, 500}, {5000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.donated);
    double posted = 0;
    const double spent = DonationOfYear(c.donated, posted);
    EXPECT_NEAR(posted, c.posted, 1e-9);
    EXPECT_GE(spent, c.posted - 1e-9);
  }
}

}  // namespace

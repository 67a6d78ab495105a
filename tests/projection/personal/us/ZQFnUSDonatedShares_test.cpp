// Donated shares of a US-edition portfolio: the library allocation is spread over the places of
// the asset-class tree by the library indexes of its entries, the donated place is first given
// what it lacks of the donation (that move's gain counts), then the donation is sold out of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "projection/personal/us/ZQFnUSDonatedShares.h"
#include "tests/common/ChartFixture.h"
#include "tests/projection/personal/us/USPlan.h"

namespace {

using namespace zq;

// The donated sub-classes of the donation item: common shares, and the balanced funds.
constexpr int kShares[2] = {2, 1};
constexpr int kFunds[2] = {3, 2};

class USDonatedShares : public ::testing::Test {
protected:
  USDonatedShares() {
    zqtest::AddProjectedAccountEntries(*t.fx.Chart);
    TFinItem* item = t.fx.NewItem(2240);
    for (const auto& c : t.fx.Entry(2240)->Children) t.fx.NewItem(c.get(), item);
    item->AfterLoaded();
    pf = ItemAs<TPortfolio>(item);
    Hold("8:80~15:20");
  }
  // 1,000 spread by the text; the fixed-income holding cost half its value.
  void Hold(const std::string& Alloc) {
    pf->ClearShares();
    pf->SetLibShares(Alloc, true, 1000);
    Record(8)->SharesACB = 400;
  }
  TUSDonationOut Donate(const std::string& Alloc, const int (&Place)[2], double Donated, double Value = 1000) {
    return USTakeOutDonatedShares(*pf, "3|0|0|" + Alloc, Place[0], Place[1], Value, Donated);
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
  zqtest::USLibClasses libs;
  zqtest::USPlan t;
  TPortfolio* pf = nullptr;
};

TEST_F(USDonatedShares, TheMoveIntoTheDonatedSubClassCountsItsGain) {
  // The shares hold 200 of a 500 donation: 300 moves out of the fixed income. The reallocation
  // prices the records at the new spread (500 over 100 shares: 5 a share), so 60 shares are sold
  // against an average cost of 4: a gain of 60. Then 500 leaves the shares and nothing stays.
  const TUSDonationOut out = Donate("8:80~15:20", kShares, 500);
  ASSERT_TRUE(out.Done);
  EXPECT_NEAR(out.ReallocGain, 60, 1e-6);
  EXPECT_EQ(out.Left, 0);
  EXPECT_NEAR(ShareOf(8), 0.5, 1e-9);
  EXPECT_NEAR(Record(8)->SharesACB, 400 - 60 * 4, 1e-6);
  EXPECT_EQ(Record(15), nullptr);
}

TEST_F(USDonatedShares, ASubClassHoldingEnoughMovesNothing) {
  const TUSDonationOut out = Donate("8:80~15:20", kShares, 150);
  ASSERT_TRUE(out.Done);
  EXPECT_DOUBLE_EQ(out.ReallocGain, 0);
  EXPECT_NEAR(ShareOf(8), 0.8, 1e-9);
  EXPECT_NEAR(Record(8)->SharesACB, 400, 1e-6);
  EXPECT_NEAR(ShareOf(15), 0.05, 1e-9);
}

TEST_F(USDonatedShares, AFundGroupGivesItsLargestCategoryOrItsFirst) {
  // Nothing held in the group: its first category gets 300, 240 out of the fixed income (at 5.6
  // a share against a cost of 4) and 60 out of the shares (at 1.4 against a cost of 2).
  TUSDonationOut out = Donate("8:80~15:20", kFunds, 300);
  ASSERT_TRUE(out.Done);
  EXPECT_NEAR(out.ReallocGain, 300 - 240 / 5.6 * 6, 1e-6);
  EXPECT_NEAR(ShareOf(8), 0.56, 1e-9);
  EXPECT_NEAR(ShareOf(15), 0.14, 1e-9);
  EXPECT_EQ(Record(31), nullptr);
  // The second category holds 100: the donation of 50 comes out of it alone.
  Hold("8:70~15:20~32:10");
  out = Donate("8:70~15:20~32:10", kFunds, 50);
  ASSERT_TRUE(out.Done);
  EXPECT_DOUBLE_EQ(out.ReallocGain, 0);
  EXPECT_NEAR(ShareOf(32), 0.05, 1e-9);
  EXPECT_NEAR(ShareOf(8), 0.7, 1e-9);
  EXPECT_EQ(Record(31), nullptr);
}

TEST_F(USDonatedShares, EntriesTheTreeDoesNotHoldStayAside) {
  // The fund 218 keeps its 200: the 300 the shares lack comes out of the fixed income alone, and
  // of a donation of the whole value the shares can give only the 800 the tree holds.
  Hold("8:60~15:20~218:20");
  TUSDonationOut out = Donate("8:60~15:20~218:20", kShares, 500);
  ASSERT_TRUE(out.Done);
  EXPECT_NEAR(ShareOf(8), 0.3, 1e-9);
  EXPECT_NEAR(ShareOf(218), 0.2, 1e-9);
  EXPECT_EQ(out.Left, 0);
  Hold("8:60~15:20~218:20");
  out = Donate("8:60~15:20~218:20", kShares, 5000);
  ASSERT_TRUE(out.Done);
  EXPECT_NEAR(out.Left, 200, 1e-6);
  EXPECT_EQ(Record(8), nullptr);
  EXPECT_NEAR(ShareOf(218), 0.2, 1e-9);
}

TEST_F(USDonatedShares, ADonationAboveTheValueIsCappedAtIt) {
  const TUSDonationOut out = Donate("8:80~15:20", kShares, 5000);
  ASSERT_TRUE(out.Done);
  EXPECT_NEAR(out.ReallocGain, 400, 1e-6);  // all 800 of the fixed income moved, bought at 400
  EXPECT_EQ(out.Left, 0);
  EXPECT_EQ(pf->Shares.Count(), 0);
}

TEST_F(USDonatedShares, OtherAllocationsPlacesAndEmptyValuesChangeNothing) {
  const int corporateClass[2] = {4, 0}, noSubClass[2] = {2, 7};
  struct Case {
    const char* ref;
    const int (&place)[2];
    double value, donated;
  } cases[] = {{"", kShares, 1000, 100},
               {"3|0|0|", kShares, 1000, 100},
               {"3|0|0|99:100~", kShares, 1000, 100},
               {"3|0|0|218:100~", kShares, 1000, 100},
               {"3|0|0|8:80~15:20", corporateClass, 1000, 100},
               {"3|0|0|8:80~15:20", noSubClass, 1000, 100},
               {"3|0|0|8:80~15:20", kShares, 0, 100},
               {"3|0|0|8:80~15:20", kShares, 1000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ref << " " << c.place[0] << "/" << c.place[1]);
    const TUSDonationOut out = USTakeOutDonatedShares(*pf, c.ref, c.place[0], c.place[1], c.value, c.donated);
    EXPECT_FALSE(out.Done);
    EXPECT_NEAR(ShareOf(8), 0.8, 1e-9);
    EXPECT_NEAR(ShareOf(15), 0.2, 1e-9);
  }
}

}  // namespace

namespace {

// Paul's year with a donation of shares from his account of 1,000 (80 % fixed income at a cost of
// 400, 20 % shares at cost); the year's allocation is the library one of the ownership pay.
struct DonationYear {
  double posted = 0, spent = 0, gain = 0;
};
DonationYear DonationOfYear(double Donated) {
  zqtest::USLibClasses libs;
  zqtest::USPlan t;
  zqtest::AddProjectedAccountEntries(*t.fx.Chart);
  zqtest::AddPersonalEntries(*t.fx.Chart);
  TFinItem* item = t.fx.NewItem(2240);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  for (const auto& c : t.fx.Entry(2240)->Children) t.fx.NewItem(c.get(), item);
  item->AfterLoaded();
  auto* pf = ItemAs<TPortfolio>(item);
  pf->SetValue(1000);
  pf->CURHOLD = "3|0|0|8:80~15:20";
  TFinItem* own = pf->GetOwnership();
  own->SpecProps().SetValue("TURNA", "8:400~15:200");
  t.fx.AddPay(own, 2024, 1000, {{t.fx.Paul, 100}})->SetProps(pf->CURHOLD);
  t.bal().Portfolios.AddObject(std::to_string(t.fx.Paul->ID), item);
  TFinItem* don = t.fx.NewItem(zqtest::personal::kDonShares);
  don->ItemOwners = std::make_unique<TItemOwners>();
  don->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  const TEntry* donEntry = don->Entry();
  for (int i = 0; i < donEntry->Children.Count(); ++i) t.fx.NewItem(donEntry->Children.Get(i), don);
  don->AfterLoaded();
  if (Donated > 0) t.fx.AddPay(don, 2024, Donated, {{t.fx.Paul, 100}});
  t.Years(2024, 2024, {t.fx.Paul});
  t.Run();
  return {t.Get("E1_LS_DN", 2024, t.fx.Paul), t.Get("E1_LS", 2024, t.fx.Paul), t.Get("I1_PF_I_C", 2024, t.fx.Paul)};
}

TEST(USEngineDonatedShares, TheYearsDonationIsPostedAtMostAtThePortfolioValueAndItsMoveGainCounts) {
  // 150 the shares hold: no move. 500: 300 moves out of the fixed income, 60 shares of the
  // reset 100 at 5 against a cost of 4 (gain 60). Capped at 1,000: all 800 move, the 100
  // shares at 8 against 4 (gain 400).
  struct Case {
    double donated, posted, gain;
  } cases[] = {{0, 0, 0}, {150, 150, 0}, {500, 500, 60}, {5000, 1000, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.donated);
    const DonationYear y = DonationOfYear(c.donated);
    EXPECT_NEAR(y.posted, c.posted, 1e-9);
    EXPECT_GE(y.spent, c.posted - 1e-9);
    EXPECT_NEAR(y.gain, c.gain, 1e-6);
  }
}

}  // namespace

/*
 * Checks how an edit to an asset spreads to what depends on it: its dispositions, its dates, its
 * joint ownership and the owners of its child items. The tests change a child or a property of an
 * asset, call the method that reacts to the change, such as AfterChildEdit, OwnersToChildren or
 * AfterNewCreated, and compare the result. Dispositions go in through EncodeDisp and come back
 * through DecodeDisp into a TBenef. Some tests empty a share list between two passes, so that
 * owners handed down again would show.
 */
#include <gtest/gtest.h>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnClassAsset.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetEditing, AJointYearLeftWithOnePayerWhileBothLiveIsNoLongerJoint) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2024, 2040, 300000, {{f.Paul, 50}, {f.Mary, 50}});
  a->ItemOwners = std::make_unique<TItemOwners>();
  a->ItemOwners->AddShare(f.Paul, 4);
  a->ItemOwners->AddShare(f.Mary, 4);
  a->SpecProps().SetValue("JTWROS", "1");
  // Paul alone holds the asset from 2030, both still alive.
  TSharesList paul;
  paul.AddShare(f.Paul, 100);
  a->Ownership->AddManualOwners(2030, &paul);
  ASSERT_EQ(a->Ownership->PayByYear(2030)->Count(), 1);
  // Joint ownership is answered year by year: 2029, with two holders, stays joint and 2030, with
  // one, does not. The property keeps its "1", so it alone does not tell whether a given year is
  // joint.
  a->AfterChildEdit(a->Ownership);
  EXPECT_TRUE(a->GetIsJTWROS(2029));
  EXPECT_FALSE(a->GetIsJTWROS(2030));
  EXPECT_EQ(a->SpecProps().Values("JTWROS"), "1");
}

TEST(AssetEditing, SellAssetKeepsAUserDispositionInOrBeforeTheYear) {
  AssetFixture f;
  // The user's disposition is a donation and the one SellAsset makes is a sale, so the type read
  // back tells which of them survived. A donation in 2028 or 2030 stays, while one in 2035 comes
  // after the sale year and gives way to a sale in 2030.
  struct Case {
    int UserYear;  // 0: no disposition of the user
    int SellYear, ExpectedYear;
  } cases[] = {{0, 2030, 2030}, {2028, 2030, 2028}, {2030, 2030, 2030}, {2035, 2030, 2030}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.UserYear);
    TAsset* a = f.NewAsset(f.Entries.PersProp, 2024, 2040, 1000, {{f.Paul, 100}});
    if (c.UserYear) {
      TBenef user;
      user.DspType = DSPDONATE;
      user.SetDspDate(EncodeDate(c.UserYear, 6, 30));
      a->EncodeDisp(&user, -1, 0);
    }
    a->BeforeSellAsset();
    a->SellAsset(c.SellYear);
    TBenef b;
    a->DecodeDisp(&b, -1);
    EXPECT_EQ(YearOf(b.DspDate()), c.ExpectedYear);
    EXPECT_EQ(b.DspType, c.UserYear && c.UserYear <= c.SellYear ? DSPDONATE : DSPSELL);
    // The user's dispositions are kept to be put back.
    EXPECT_EQ(a->SpecProps().Values("OrigDSP").empty(), c.UserYear == 0);
  }
}

TEST(AssetEditing, AWindUpTransferRealisesTheGainOnlyBySection88_2) {
  AssetFixture f(PROD_RJ);
  // A value of -1 disposes of the asset at its value and -2 at its cost, so the second method
  // leaves no gain to realise, which agrees with its false flag.
  for (auto [method, cg, val] : {std::tuple{WD_Sec88_2, true, -1.0}, {WD_Sec84_2, false, -2.0}}) {
    SCOPED_TRACE(method);
    TAsset* a = f.NewAsset(f.Entries.PersProp, 2024, 2040, 1000, {{f.Corp, 100}});
    // The kind of action, the receiver and the full date are not among the arguments of
    // SetWindUpActionBenef, so they have to be set on the asset before the call.
    a->WindUpAction = DSPTRANSCORP;
    a->WindUpActionTo = f.Paul->ID;
    a->WindUpActionDate = EncodeDate(2030, 12, 31);
    a->SetWindUpActionBenef(0, 2030, method, false);
    TBenef b;
    a->DecodeDisp(&b, -1);
    EXPECT_EQ(b.DspType, DSPTRANSCORP);
    EXPECT_EQ(YearOf(b.DspDate()), 2030);
    EXPECT_EQ(b.DspCG, cg);
    EXPECT_DOUBLE_EQ(b.DspVal, val);
    ASSERT_NE(b.DspParty, nullptr);
    EXPECT_EQ(b.DspParty->ID, f.Paul->ID);
    // Removing it leaves no disposition.
    a->DeleteWindUpActionBenef(2030);
    // b still holds the transfer from the first read, so DSPNONE shows that DecodeDisp resets the
    // type when the asset has no disposition left.
    a->DecodeDisp(&b, -1);
    EXPECT_EQ(b.DspType, DSPNONE);
  }
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetEditing, OwnerChangesReachTheChildrenThatTakeTheirOwnersFromTheAsset) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2024, 2030, 300000, {{f.Paul, 100}});
  for (int y = 2024; y <= 2030; ++y) f.AddPay(a->PropertyTaxes, y, 1000, {{f.Paul, 100}});
  a->PropertyTaxes->FUseParentOwners = true;
  a->Sell->FUseParentOwners = false;
  f.AddPay(a->Sell, 2026, 5, {{f.Paul, 100}});
  a->OwnersToChildren(a->Ownership);
  // Mary joins in 2027.
  TSharesList both;
  both.AddShare(f.Paul, 50);
  both.AddShare(f.Mary, 50);
  a->Ownership->AddManualOwners(2027, &both);
  // The result is false although the property taxes carry the new owners right after the call, so
  // it must not be read as "nothing was handed down". Years before the change keep their payer:
  // 2026 has one, 2028 has two.
  EXPECT_FALSE(a->OwnersToChildren(nullptr));
  EXPECT_EQ(a->PropertyTaxes->PayByYear(2026)->Count(), 1);
  ASSERT_EQ(a->PropertyTaxes->PayByYear(2028)->Count(), 2);
  EXPECT_DOUBLE_EQ(a->PropertyTaxes->PayByYear(2028)->ShareVal(f.Mary->ID), 50);
  // A child with owners of its own keeps them.
  EXPECT_EQ(a->Sell->PayByYear(2026)->Count(), 1);
  // Unchanged owners are not handed down again.
  a->PropertyTaxes->PayByYear(2028)->TSharesList::Clear();
  // The emptied shares of 2028 act as a marker: a pass that handed the owners down once more would
  // fill them again, so a count of 0 shows that it did not.
  a->OwnersToChildren(nullptr);
  EXPECT_EQ(a->PropertyTaxes->PayByYear(2028)->Count(), 0);
}

TEST(AssetEditing, AnAssetUnderAnAssetEndsWithItsParent) {
  AssetFixture f;
  TAsset* parent = f.NewAsset(f.Entries.Home, 2024, 2045, 300000, {{f.Paul, 100}});
  TFinItem* child = f.NewItem(f.Entries.PersProp, parent);
  auto* a = ItemAs<TAsset>(child);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->MaxDtEnd(), parent->dtEnd());
}

TEST(ClassAssetEditing, ADispositionAtTheEndFollowsTheNewEnd) {
  AssetFixture f;
  auto* a = ItemAs<TClassAsset>(f.NewClassAsset(f.Classes.Equipment, 2024, 2030, {{f.Paul, 100}}));
  TBenef sale;
  sale.DspType = DSPSELL;
  // The sale is put exactly on the asset's end, the case in which ShiftDate carries it along with
  // the end, here from 2030 to 31 December 2033.
  sale.SetDspDate(a->dtEnd());
  a->EncodeDisp(&sale, -1, 0);
  const TDateTime newEnd = EncodeDate(2033, 12, 31);
  a->ShiftDate(a->dtStart(), newEnd, nullptr, false);
  TBenef b;
  a->DecodeDisp(&b, -1);
  EXPECT_EQ(b.DspDate(), newEnd);
  EXPECT_EQ(a->dtEnd(), newEnd);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetEditing, ANewAssetOfAWindingUpCorporationIsSoldInTheWindUpYear) {
  AssetFixture f(PROD_RJ);
  f.Corp->WindUp = true;
  f.Corp->WindUpYear1 = 2032;
  f.Corp->WindUpMethod = WD_Sec88_2;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2024, 2040, 1000, {{f.Corp, 100}});
  TSharesList owners;
  owners.AddShare(f.Corp, 100);
  // The wind-up settings live on the corporation, so they must be in place before this call, which
  // turns them into a sale on the last day of the wind-up year. Both the asset's own wind-up
  // fields and the encoded disposition are filled.
  a->AfterNewCreated(&owners);
  EXPECT_EQ(a->WindUpAction, DSPSELL);
  EXPECT_EQ(a->WindUpActionDate, EncodeDate(2032, 12, 31));
  TBenef b;
  a->DecodeDisp(&b, -1);
  EXPECT_EQ(b.DspType, DSPSELL);
  EXPECT_EQ(b.DspDate(), EncodeDate(2032, 12, 31));
  EXPECT_TRUE(b.DspCG);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetEditing, AGiftHandsThePropertyTaxesToTheReceiverForOnePass) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2024, 2035, 300000, {{f.Paul, 100}});
  for (int y = 2024; y <= 2035; ++y) f.AddPay(a->PropertyTaxes, y, 1000, {{f.Paul, 100}});
  // The taxes do not follow the asset's owners here, so the receiver's share in 2031 comes from
  // the hand-over of the gift. The flag is false again after the pass.
  a->PropertyTaxes->FUseParentOwners = false;
  TBenef gift;
  gift.DspType = DSPGIVE;
  gift.DspParty = f.Kid;
  gift.SetDspDate(EncodeDate(2030, 6, 30));
  a->EncodeDisp(&gift, -1, 0);
  for (int y = 2030; y <= 2035; ++y) {
    TPay* p = a->Ownership->PayByYear(y);
    // The qualified name calls the Clear of the share list, whatever TPay declares under that
    // name. From the gift year on the receiver is then the only holder.
    p->TSharesList::Clear();
    p->AddShare(f.Kid, 100);
  }
  a->OwnersToChildren(a->BuySell);
  EXPECT_DOUBLE_EQ(a->PropertyTaxes->PayByYear(2031)->ShareVal(f.Kid->ID), 100);
  EXPECT_DOUBLE_EQ(a->PropertyTaxes->PayByYear(2028)->ShareVal(f.Paul->ID), 100);
  EXPECT_FALSE(a->PropertyTaxes->FUseParentOwners);
  // The date of the gift is noted on the asset. With the same date already there, the next pass
  // leaves the emptied shares of 2031 alone.
  EXPECT_EQ(a->SpecProps().Values("DATEFROMGIVE"), FloatToStrDot(EncodeDate(2030, 6, 30)));
  // The same gift seen again hands nothing over.
  a->PropertyTaxes->PayByYear(2031)->TSharesList::Clear();
  a->OwnersToChildren(a->BuySell);
  EXPECT_EQ(a->PropertyTaxes->PayByYear(2031)->Count(), 0);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetEditing, ANewPriceOnTheBuySellChildIsProjectedAtOnce) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2020, 2040, 100000, {{f.Paul, 100}});
  // Projects the old price first. The test makes no second ApplyRate call after the edit, so a
  // 2030 value of 150000 shows that AfterChildEdit brings the projection up to date; without a
  // rate the price stays level until then.
  a->ApplyRate();
  a->BuySell->SpecProps().SetValue("BUY", "150000");
  a->AfterChildEdit(a->BuySell);
  EXPECT_DOUBLE_EQ(a->Value(), 150000);
  EXPECT_DOUBLE_EQ(a->Ownership->NomValByYear(2030), 150000);
  EXPECT_EQ(a->SpecProps().Values("OWNERS").empty(), false);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetEditing, WhatNothingReplacesStays) {
  AssetFixture f;
  // A buy-sell child without dates of its own: the asset keeps its start.
  TAsset* a = f.NewAsset(f.Entries.PersProp, 2015, 2040, 1000, {{f.Paul, 100}});
  // A date of 0 stands for no date. Copied to the asset it would wipe the start, so here the child
  // takes 1 January 2015 from the asset instead.
  a->BuySell->SetdtStart(0);
  a->AfterChildEdit(a->BuySell);
  EXPECT_EQ(a->dtStart(), EncodeDate(2015, 1, 1));
  EXPECT_EQ(a->BuySell->dtStart(), EncodeDate(2015, 1, 1));
  // An asset without an ownership child keeps its owners when an edit ends.
  TFinItem* bare = f.NewItem(f.Entries.PersProp);
  bare->ItemOwners = std::make_unique<TItemOwners>();
  bare->ItemOwners->AddShare(f.Mary, 2);
  bare->FinishEdit();
  ASSERT_NE(bare->ItemOwners, nullptr);
  ASSERT_EQ(bare->ItemOwners->Count(), 1);
  EXPECT_EQ(bare->ItemOwners->Get(0)->Party, f.Mary);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

// The owners' timeline reaches the property taxes and a line of credit under the asset: a manual
// change from one year, a gift that splits its year at the gift date and hands the line's
// payments to the receiver for the pass, and a gift between spouses that hands nothing over.
TEST(AssetEditing, TheOwnersTimelineReachesTheExpensesAndTheLineOfCredit) {
  enum Kind { Manual, Gift, SpouseGift };
  struct Case {
    const char* Name;
    Kind What;
    double TaxesBefore, TaxesGiftYear, TaxesAfter;  // the receiver's share: 2029, 2030, 2031
    double LineAfter;                               // the receiver's share of the line in 2031
  } cases[] = {
      {"manual change from 2030", Manual, 0, 100, 100, 0},
      {"gift on 30 June 2030", Gift, 0, 50, 100, 100},
      {"gift between spouses", SpouseGift, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    AssetFixture f;
    zqtest::AddPolicyEntries(*f.Chart);
    TAsset* a = f.NewAsset(f.Entries.Home, 2024, 2035, 300000, {{f.Paul, 100}});
    auto* line = ItemAs<TLineOfCredit>(f.NewItem(zqtest::lines::kLine, a));
    ASSERT_NE(line, nullptr);
    line->SetdtStart(a->dtStart());
    line->SetdtEnd(a->dtEnd());
    for (const auto& ce : f.Entry(zqtest::lines::kLine)->Children) {
      TFinItem* ch = f.NewItem(ce.get(), line);
      ch->SetdtStart(line->dtStart());
      ch->SetdtEnd(line->dtEnd());
    }
    line->DecodeSpecProps();
    line->AfterLoaded();
    ASSERT_NE(line->PrincPays, nullptr);
    ASSERT_NE(line->Interest, nullptr);
    for (int y = 2024; y <= 2035; ++y) {
      f.AddPay(a->PropertyTaxes, y, 1000, {{f.Paul, 100}});
      f.AddPay(line->PrincPays, y, 500, {{f.Paul, 100}});
      f.AddPay(line->Interest, y, 50, {{f.Paul, 100}});
    }
    a->OwnersToChildren(a->Ownership);
    // Cleared after the first pass, so the line's payments keep their own payers. That is why the
    // manual change leaves the receiver's share of the line at 0, while the gift still reaches it.
    line->PrincPays->FUseParentOwners = line->Interest->FUseParentOwners = false;
    TParticipant* to = c.What == SpouseGift ? f.Mary : f.Kid;
    if (c.What == Manual) {
      // The children follow the ownership's own pays from the year of the change.
      a->PropertyTaxes->FUseParentOwners = true;
      TSharesList kid;
      kid.AddShare(f.Kid, 100);
      a->Ownership->AddManualOwners(2030, &kid);
      a->OwnersToChildren(a->Ownership);
    } else {
      a->PropertyTaxes->FUseParentOwners = false;
      f.Paul->FTaxStatus = f.Mary->FTaxStatus = 1;
      TBenef gift;
      gift.DspType = DSPGIVE;
      gift.DspParty = to;
      gift.SetDspDate(EncodeDate(2030, 6, 30));
      a->EncodeDisp(&gift, -1, 0);
      a->OwnersToChildren(a->BuySell);
    }
    EXPECT_DOUBLE_EQ(a->PropertyTaxes->PayByYear(2029)->ShareVal(to->ID), c.TaxesBefore);
    const TPay* giftYear = a->PropertyTaxes->PayByYear(2030);
    // The year is split by months: 30 June gives each side 6 of 12, or 50. A split by days, 181 of
    // 365, would come to about 49.6 and 50.4 and miss the tolerance of 0.01.
    EXPECT_NEAR(giftYear->ShareVal(to->ID), c.TaxesGiftYear, 0.01);
    EXPECT_NEAR(giftYear->ShareVal(f.Paul->ID), 100 - c.TaxesGiftYear, 0.01);
    EXPECT_DOUBLE_EQ(giftYear->NomVal(), 1000);
    EXPECT_DOUBLE_EQ(a->PropertyTaxes->PayByYear(2031)->ShareVal(to->ID), c.TaxesAfter);
    for (TFinItem* e : {line->PrincPays, line->Interest}) {
      EXPECT_DOUBLE_EQ(e->PayByYear(2031)->ShareVal(to->ID), c.LineAfter);
      EXPECT_DOUBLE_EQ(e->PayByYear(2029)->ShareVal(f.Paul->ID), 100);
      // The hand-over holds for the one pass only.
      EXPECT_FALSE(e->FUseParentOwners);
    }
  }
}

}  // namespace

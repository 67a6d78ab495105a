/*
 * Checks how share operations add up. AddToTTL posts one operation at a time to a year record,
 * which keeps the running share count, average cost and price, and amounts by party; later
 * operations build on what earlier ones left there. The last tests put lists of buys and sells on
 * the holding itself and ask for share counts by date or year, also after the lists were stored as
 * text.
 */
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "model/ZQFnParticipants.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// A year of a holding held by Paul alone, as the first year of a projection starts.
struct YearFx {
  // The fixture stands first because the holding and the year record below are set up with its
  // people, and members are built in the order they are declared.
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2030, {{f.Paul, 100}});
  TPCSharesYear y{nullptr, 2024};
  YearFx() {
    y.slFirstOwners->AddShare(f.Paul, 100);
    y.slOwners->AddShare(f.Paul, 100);
  }
  double PaulIn(const std::unique_ptr<TSharesList>& sl) { return TPCSharesYear::GetSlValueForParty(sl.get(), f.Paul); }
};

// The charge of 5 covers the whole purchase, so it adds 5 / 100 = 0.05 a share to both the cost of
// 10 and the price of 12. The amount bought is 100 * 12 + 5 = 1,205.
TEST(PCSharesYearTotals, ABuyAddsCostValueAndShares) {
  YearFx x;
  TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2024, 2, 1), 100, 12, 10, 5);
  x.s->AddToTTL(b, &x.y);
  EXPECT_DOUBLE_EQ(x.y.AvCost, 10.05);
  EXPECT_DOUBLE_EQ(x.y.AvPrice, 12.05);
  EXPECT_DOUBLE_EQ(x.PaulIn(x.y.slBuy), 1205);
  EXPECT_DOUBLE_EQ(x.y.Number, 100);
  EXPECT_DOUBLE_EQ(x.y.slOwners->ShareVal(x.f.Paul), 100);
}

// The sale brings 40 * 20 = 800 against a cost of 40 * 10.05 = 402, a gain of 398. Up to 24 June
// 2024 it goes to slCG50 and from 25 June to slCG. With CGFREE in the props neither list gets it,
// though the proceeds and the share count still change.
TEST(PCSharesYearTotals, ASaleRealisesItsGainOnEitherSideOfTheRateChange) {
  struct Case {
    TDateTime Date;
    const char* Props;
    double CG, CG50;
  } cases[] = {{EncodeDate(2024, 6, 25), "", 398, 0},
               {EncodeDate(2024, 6, 24), "", 0, 398},
               {EncodeDate(2024, 9, 1), "x CGFREE", 0, 0}};
  for (const Case& c : cases) {
    YearFx x;
    TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2024, 2, 1), 100, 12, 10, 5);
    x.s->AddToTTL(b, &x.y);
    TPCSharesOpRec sale = CorporateFixture::Op(PCSOP_SELL, c.Date, 40, 20);
    sale.Props = c.Props;
    x.s->AddToTTL(sale, &x.y);
    EXPECT_DOUBLE_EQ(x.PaulIn(x.y.slSell), 800);
    EXPECT_NEAR(x.PaulIn(x.y.slCG), c.CG, 1e-9) << c.Props;
    EXPECT_NEAR(x.PaulIn(x.y.slCG50), c.CG50, 1e-9);
    EXPECT_DOUBLE_EQ(TPCSharesYear::Total(x.y.slLoss), 0);
    EXPECT_DOUBLE_EQ(x.y.Number, 60);
  }
}

// Written as a sale, but the shares go to Mary, who is in the plan too. The total stays at 100 and
// just the split between holders moves.
TEST(PCSharesYearTotals, ATransferToAPersonOfThePlanKeepsTheSharesInIt) {
  YearFx x;
  x.y.Number = 100;
  TPCSharesOpRec t = CorporateFixture::Op(PCSOP_SELL, EncodeDate(2024, 3, 1), 40, 10);
  t.DspType = DSPTRANSIND;
  t.DspPartyID = x.f.Mary->ID;
  x.s->AddToTTL(t, &x.y);
  EXPECT_DOUBLE_EQ(x.y.Number, 100);
  EXPECT_DOUBLE_EQ(x.y.slOwners->ShareVal(x.f.Paul), 60);
  EXPECT_DOUBLE_EQ(x.y.slOwners->ShareVal(x.f.Mary), 40);
}

// Ten shares at 50 bring 500 and cost 100, leaving 400 to divide. The percentages are in
// hundredths: 2500 takes 25 % or 100, 5000 takes 50 % or 200, and the remaining 100 is the gain.
TEST(PCSharesYearTotals, ARedemptionSplitsIntoDeemedDividendsAndAGain) {
  YearFx x;
  x.y.Number = 100;
  x.y.AvCost = 10;
  TPCSharesOpRec r = CorporateFixture::Op(PCSOP_RDM, EncodeDate(2024, 12, 15), 10, 50);
  r.TreatAsDivCDAPercent = 2500;
  r.TreatAsDivGRIPPercent = 5000;
  x.s->AddToTTL(r, &x.y);
  EXPECT_DOUBLE_EQ(x.PaulIn(x.y.slRdmCDATG), 100);
  EXPECT_DOUBLE_EQ(x.PaulIn(x.y.slRdmGRIPTG), 200);
  EXPECT_DOUBLE_EQ(x.PaulIn(x.y.slRdmAsDiv), 300);
  EXPECT_DOUBLE_EQ(x.PaulIn(x.y.slCG), 100);
  EXPECT_DOUBLE_EQ(x.PaulIn(x.y.slRdm), 500);
  EXPECT_DOUBLE_EQ(x.PaulIn(x.y.slRdmPN), 500);
  EXPECT_DOUBLE_EQ(x.y.Number, 90);
  // Dated in December: counted as redeemed at the year end.
  EXPECT_DOUBLE_EQ(x.y.EndYearRdmNumber, 10);
}

TEST(PCSharesYearTotals, CrystallisationRaisesTheCostByTheExemptionAtMost) {
  YearFx x;
  x.y.Number = 1000;
  // The operation carries no share count, so the 1,000 shares held by the year record are used:
  // 1,000 * 2,000 = 2,000,000.
  TPCSharesOpRec c = CorporateFixture::Op(PCSOP_CRYST, EncodeDate(2024, 8, 1), 0, 2000);
  x.s->AddToTTL(c, &x.y);
  // The 2024 lifetime exemption of 1,250,000 over 1,000 shares; the gain is the whole value.
  EXPECT_DOUBLE_EQ(x.y.AvCost, 1250);
  EXPECT_DOUBLE_EQ(x.y.AvPrice, 1250);
  EXPECT_DOUBLE_EQ(x.PaulIn(x.y.slCG), 2000000);
}

// With nothing held, a sale of 40 leaves the count at 0 and not at -40. A buy of no shares and
// income over no shares give 0 where a division by the count would give no usable number.
TEST(PCSharesYearTotals, HoldersAndNumbersNeverDivideByZero) {
  YearFx x;
  TPCSharesOpRec s = CorporateFixture::Op(PCSOP_SELL, EncodeDate(2024, 3, 1), 40, 10);
  x.s->AddToTTL(s, &x.y);  // nothing held
  EXPECT_DOUBLE_EQ(x.y.Number, 0);
  EXPECT_DOUBLE_EQ(x.y.slOwners->ShareVal(x.f.Paul), 0);
  TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2024, 4, 1), 0, 10);
  x.s->AddToTTL(b, &x.y);
  EXPECT_DOUBLE_EQ(x.y.AvCost, 0);
  TPCSharesOpRec inc = CorporateFixture::Op(PCSOP_INC, EncodeDate(2024, 4, 1), 0, 300);
  x.s->AddToTTL(inc, &x.y);
  EXPECT_DOUBLE_EQ(x.y.NetOpInc, 0);
}

TEST(PCSharesQueries, EveryOperationUpToTheDateCounts) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2030, {{f.Paul, 100}});
  s->aBuy = {CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 1, 1), 100, 1),
             CorporateFixture::Op(PCSOP_BUY, EncodeDate(2026, 1, 1), 50, 1)};
  s->aSell = {CorporateFixture::Op(PCSOP_SELL, EncodeDate(2022, 1, 1), 30, 1),
              CorporateFixture::Op(PCSOP_RDM, EncodeDate(2023, 1, 1), 10, 1)};
  // The later buy stands before the sales in the combined list; the sales still count.
  EXPECT_DOUBLE_EQ(s->NumInDateCalc(EncodeDate(2024, 1, 1)), 60);
  EXPECT_DOUBLE_EQ(s->NumInDate(EncodeDate(2027, 1, 1)), 110);
  // The answer -1 means that no limit is known, which is different from a limit of 0 shares.
  EXPECT_DOUBLE_EQ(s->MaxSharesInYear(2024, true), -1);
  s->CorpUid = 5;
  s->MaxSharesNum.PutVal(2024, 1000);
  EXPECT_DOUBLE_EQ(s->MaxSharesInYear(2024, true), 1000);
}

}  // namespace


namespace {

using namespace zq;
using zqtest::CorporateFixture;

// EncodeOps stores both lists in the settings. With the lists emptied afterwards, the answers can
// come from that stored text alone.
TEST(PCSharesQueries, AYearHoldsAnOperationRebuiltFromTheStoredBuysAndSells) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2030, {{f.Paul, 100}});
  s->aBuy = {CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 5, 1), 100, 1)};
  s->aSell = {CorporateFixture::Op(PCSOP_SELL, EncodeDate(2023, 5, 1), 10, 1)};
  s->EncodeOps();
  s->aBuy.clear();
  s->aSell.clear();
  EXPECT_TRUE(s->HasOpsInYear(2020));
  EXPECT_TRUE(s->HasOpsInYear(2023));
  EXPECT_FALSE(s->HasOpsInYear(2021));
}

}  // namespace

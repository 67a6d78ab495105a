/*
 * Projects whole holdings of shares over their years. Buys and sells are stored with EncodeOps,
 * ApplyRate works out the yearly values, and the results are read from children such as Ownership,
 * CG, Liquidate, Redemptions and Beneficiaries. The tests cover fixed and growing prices, sales at
 * a date or a wind-up, redemptions, death with and without a will, and a trust's distribution.
 * Operations changed on the lists have to be encoded before a projection, and decoded again to see
 * what a sale call has stored.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "model/ZQFnCurrent.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// A holding of Paul's from 2020 to 2040 with one buy of 1,000 shares at 10 in 2020.
TPCShares* Holding(CorporateFixture& f, bool growing = false) {
  TPCShares* s = f.NewShares(2020, 2040, {{f.Paul, 100}}, growing);
  TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 1000, 10);
  b.UID = 1;
  s->aBuy = {b};
  // Without this step the buy would exist just in the list and not in the stored text from which
  // the operations are rebuilt.
  s->EncodeOps();
  return s;
}

TEST(PCSharesProjection, AFixedPriceValuesEveryYearUntilTheSaleDate) {
  CorporateFixture f;
  TPCShares* s = Holding(f);
  s->Price = 25;
  // The sale date is a setting of the BuySell child, not of the holding.
  s->BuySell->SpecProps().SetValue("SELLDATE", FloatToStrDot(EncodeDate(2030, 6, 30)));
  s->ApplyRate();
  for (int y = 2020; y < 2030; ++y) EXPECT_DOUBLE_EQ(s->Ownership->NomValByYear(y), 25000) << y;
  // 2030 is left out of both loops because the sale happens within it; it is checked on its own
  // below.
  for (int y = 2031; y <= 2040; ++y) EXPECT_DOUBLE_EQ(s->Ownership->NomValByYear(y), 0) << y;
  // The whole holding is sold at the sale date at the value of its year.
  ASSERT_NE(s->Liquidate->PayByYear(2030), nullptr);
  EXPECT_DOUBLE_EQ(s->Liquidate->PayByYear(2030)->NomVal(), 25000);
  EXPECT_DOUBLE_EQ(s->Ownership->NomValByYear(2030), 0);
  // The gain is the 25,000 received less the 1,000 * 10 paid.
  EXPECT_DOUBLE_EQ(s->CG->PayByYear(2030)->NomVal(), 15000);
  for (const TPay* p : *s->BuySell->Pays())
    if (p->Year() > 2030) { EXPECT_DOUBLE_EQ(p->NomVal(), 0); }
  EXPECT_DOUBLE_EQ(s->NumInYear(2025), 1000);
  EXPECT_DOUBLE_EQ(s->PricePerShareForYear(2025), 25);
  // A second run gives the same values.
  s->ApplyRate();
  EXPECT_DOUBLE_EQ(s->Ownership->NomValByYear(2029), 25000);
  EXPECT_DOUBLE_EQ(s->Liquidate->PayByYear(2030)->NomVal(), 25000);
}

// Dividends of 3 on 1,000 shares would be 3,000, but the holding is worth 2,000, so 2,000 is paid
// and the year's value falls to 0 and not below. The deduction does not carry over: 2026 stands at
// the full 2,000 again.
TEST(PCSharesProjection, CashDividendsDeductedFromTheValueStopAtIt) {
  CorporateFixture f;
  TPCShares* s = Holding(f);
  s->Price = 2;  // 2,000 for the holding
  s->DeductDividendsFromValue = true;
  s->CashPaidDivsPerShare.PutVal(2025, 3);
  s->ApplyRate();
  EXPECT_DOUBLE_EQ(s->CashPaidDivs->PayByYear(2025)->NomVal(), 2000);
  EXPECT_DOUBLE_EQ(s->Ownership->NomValByYear(2025), 0);
  EXPECT_DOUBLE_EQ(s->Ownership->NomValByYear(2026), 2000);
}

TEST(PCSharesProjection, TheCurrentValueGrowsByTheRateForThePartOfTheYearGone) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2040, {{f.Paul, 100}}, true);
  f.AddPay(s->Rate, 2024, 6);
  // Fixes today's date, since the result depends on how much of the year has gone by.
  TCurDateGuard date(static_cast<std::int32_t>(EncodeDate(2024, 4, 15)));
  TPCSharesOpArray ops = {CorporateFixture::Op(PCSOP_BUY, EncodeDate(2024, 2, 1), 100, 10)};
  double v, n, end;
  s->CurPriceCalculation(ops, v, n, end);
  EXPECT_DOUBLE_EQ(n, 100);
  // April counts as a whole month, so 4 of 12 months have gone and 6 % * 4 / 12 = 2 %. The
  // purchase on 1 February does not shorten this. The year-end value takes the full 6 %.
  EXPECT_NEAR(v, 1000 * 1.02, 1e-9);
  EXPECT_NEAR(end, 1000 * 1.06, 1e-9);
  // Nothing dated up to today: the stored current value, else 0.
  TPCSharesOpArray later = {CorporateFixture::Op(PCSOP_BUY, EncodeDate(2025, 2, 1), 100, 10)};
  // The three results are written through the arguments, so they have to be set to 0 here too, or
  // the figures of the previous call would remain.
  s->CurPriceCalculation(later, v, n, end);
  EXPECT_EQ(v + n + end, 0);
  EXPECT_DOUBLE_EQ(s->CalcCurPrice(end, later, "CV"), 0);
  s->SpecProps().SetValue("CurVal", "777");
  EXPECT_DOUBLE_EQ(s->CalcCurPrice(end, later, "CV"), 777);
}

// While a TRecalcGuard lives, ApplyRate leaves this holding's own pays alone, so 2025 still reads
// 0. The thrown error shows that the mark is cleared when the guard is destroyed, whichever way
// the scope is left; a mark left set would stop later projections from writing anything.
TEST(PCSharesProjection, AHoldingProjectedForAnotherChangesNothingAndTheGuardAlwaysFalls) {
  CorporateFixture f;
  TPCShares* s = Holding(f);
  s->Price = 25;
  try {
    TPCShares::TRecalcGuard guard(*s);
    s->ApplyRate();
    EXPECT_DOUBLE_EQ(s->Ownership->NomValByYear(2025), 0);
    throw std::runtime_error("midway");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(s->Recalc);
  s->ApplyRate();
  EXPECT_DOUBLE_EQ(s->Ownership->NomValByYear(2025), 25000);
}

TEST(PCSharesSale, SellingTwiceLeavesOneSaleAndAWindUpWithoutActionOnlyRemovesItsSale) {
  CorporateFixture f;
  TPCShares* s = Holding(f);
  s->SellAsset(2030);
  s->SellAsset(2030);
  // SellAsset works on the stored operations, so they are decoded before aSell is read.
  s->DecodeOps();
  int n = 0;
  // The automatic sale is known by its props text, which is how a second call finds and replaces
  // the first. It covers the whole holding and is dated on the last day of the year.
  for (const TPCSharesOpRec& op : s->aSell)
    if (op.Props == "DTAUTOSELL") {
      ++n;
      EXPECT_EQ(op.Date, EncodeDate(2030, 12, 31));
      EXPECT_DOUBLE_EQ(op.Num, 1000);
    }
  EXPECT_EQ(n, 1);

  s->WindUpAction = DSPSELL;
  // Winding up in 2028 leaves no shares for the sale of 2030, so that sale is dropped and the
  // wind-up sale stands alone.
  s->SetWindUpActionBenef(2028, 2028, true, 0);
  s->DecodeOps();
  // The wind-up sale replaces every later sale.
  ASSERT_EQ(s->aSell.size(), 1u);
  EXPECT_EQ(s->aSell[0].Props, "WUAUTOSELL");
  s->WindUpAction = DSPNONE;
  s->SetWindUpActionBenef(2028, 2028, true, 0);
  s->DecodeOps();
  // The wind-up sale goes, but the 2030 sale that it replaced does not come back.
  EXPECT_TRUE(s->aSell.empty());
}

}  // namespace

namespace {

using namespace zq;
using zqtest::CorporateFixture;

TEST(PCSharesProjection, WithARateTheValueGrowsFromLastYearsValue) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2040, {{f.Paul, 100}}, true);
  TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 1000, 10);
  s->aBuy = {b};
  s->EncodeOps();
  // One rate pay in 2020 serves the following years too: 2025 and 2030 both grow by 5 % without a
  // pay of their own.
  f.AddPay(s->Rate, 2020, 5);
  s->ApplyRate();
  // Up to the current year the value is the average price of the shares held.
  EXPECT_DOUBLE_EQ(s->Ownership->NomValByYear(2023), 10000);
  EXPECT_NEAR(s->Ownership->NomValByYear(2025), s->Ownership->NomValByYear(2024) * 1.05, 1e-6);
  EXPECT_NEAR(s->Ownership->NomValByYear(2030), s->Ownership->NomValByYear(2029) * 1.05, 1e-6);
}

// With no beneficiaries named, the whole value of 1,000 * 25 goes to the estimated sale in the
// last year and nothing is left in Ownership. The cost base is the 25,000 at which the holding was
// first valued, not the 10,000 paid, which makes the gain 0.
TEST(PCSharesEstate, AHolderDyingWithoutBeneficiariesSellsAtTheDeath) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2060, {{f.Paul, 100}});
  TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 1000, 10);
  s->aBuy = {b};
  s->EncodeOps();
  s->Price = 25;
  s->ApplyRate();
  ASSERT_NE(s->GetSellEst()->PayByYear(2060), nullptr);
  EXPECT_DOUBLE_EQ(s->GetSellEst()->PayByYear(2060)->PartyNomVal(f.Paul->ID), 25000);
  EXPECT_DOUBLE_EQ(s->Ownership->NomValByYear(2060), 0);
  // The cost base is the holding's first value; no gain since.
  EXPECT_EQ(s->SpecProps().Values("CostBase"), "25000");
  EXPECT_NE(s->GetSellEst()->Accounts().find("=TI_CGSHD:0"), std::string::npos) << s->GetSellEst()->Accounts();
}

}  // namespace

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// Carries a redemption through a full projection: 500 received less a cost of 100 leaves 400, of
// which 25 % is 100 and 50 % is 200, and the last 100 is the gain seen in both CG and CGDD.
TEST(PCSharesProjection, ARedemptionReachesTheRedemptionGainAndNoteChildren) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2040, {{f.Paul, 100}});
  TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 100, 10);
  TPCSharesOpRec r = CorporateFixture::Op(PCSOP_RDM, EncodeDate(2025, 5, 1), 10, 50);
  r.TreatAsDivCDAPercent = 2500;
  r.TreatAsDivGRIPPercent = 5000;
  s->aBuy = {b};
  s->aSell = {r};
  s->EncodeOps();
  s->ApplyRate();
  EXPECT_DOUBLE_EQ(s->Redemptions->PayByYear(2025)->PartyNomVal(f.Paul->ID), 500);
  // The note stays outstanding from year to year until cash is paid on it.
  EXPECT_DOUBLE_EQ(s->RedemptionsPN->PayByYear(2025)->NomVal(), 500);
  EXPECT_DOUBLE_EQ(s->RedemptionsPN->PayByYear(2026)->NomVal(), 500);
  // The second field holds the 200; the 100 that came from the CDA percentage is not listed here.
  EXPECT_EQ(s->RedemptionsTax->PayByYear(2025)->Props(), "0,200");
  EXPECT_DOUBLE_EQ(s->CG->PayByYear(2025)->NomVal(), 100);
  EXPECT_DOUBLE_EQ(s->CGDD->PayByYear(2025)->NomVal(), 100);
  EXPECT_DOUBLE_EQ(s->NumInYear(2025), 90);
  EXPECT_DOUBLE_EQ(s->NumInYear(2024), 100);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// Paul's holding of 1,000 shares bought at 10 in 2020, worth 25 a share, to his death in 2060,
// left by will to the beneficiaries.
TPCShares* WilledHolding(CorporateFixture& f, std::initializer_list<std::pair<TParty*, double>> heirs,
                         int realise = 100) {
  TPCShares* s = f.NewShares(2020, 2060, {{f.Paul, 100}});
  s->aBuy = {CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 1000, 10)};
  s->EncodeOps();
  s->Price = 25;
  TBenef b;
  b.Participant = f.Paul;
  for (const auto& [p, share] : heirs) b.AddShare(p, share);
  // The percentage of the gain to realise is kept for each heir by position, so it can be set only
  // after the heirs have been added.
  for (int i = 0; i < b.Count(); ++i) b.SetRealizeCG(i, realise);
  // The will is stored as text on the Ownership child, and StrToBenefs then reads it into the
  // beneficiaries, so the text must be in place first.
  s->Ownership->SpecProps().SetValue("Benef", b.Encode());
  s->Ownership->StrToBenefs(true, false);
  return s;
}

TEST(PCSharesEstate, AHolderLeavingTheHoldingByWillPassesItsValueAndCostBase) {
  struct Case {
    const char* name;
    bool toSpouse;
    double gain;  // the estimated gain at death of the deceased
  } cases[] = {
      // Between spouses the will's choice not to realise holds.
      {"to the spouse: rolled over", true, 0},
      // The value at death less the cost paid (1,000 shares at 10).
      {"to the child: realised", false, 25000 - 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CorporateFixture f;
    f.WillsForAll();
    f.Paul->SetTaxStatus(1);
    f.Mary->SetTaxStatus(1);
    // The will asks for 0 % realisation in both cases. Between spouses that holds, but for the
    // child the gain of 15,000 is taken all the same. The cast gives both branches of the choice
    // one common pointer type.
    TPCShares* s = WilledHolding(f, {{c.toSpouse ? static_cast<TParty*>(f.Mary) : f.Kid, 100}}, 0);
    s->ApplyRate();
    ASSERT_NE(s->Beneficiaries->PayByYear(2060), nullptr);
    EXPECT_DOUBLE_EQ(s->Beneficiaries->PayByYear(2060)->NomVal(), 25000);
    EXPECT_DOUBLE_EQ(s->Beneficiaries->PayByYear(2060)->ShareVal(f.Paul), 100);
    // Nobody unnamed takes a part: no estimated sale.
    EXPECT_EQ(s->GetSellEst()->PayByYear(2060), nullptr);
    TSharesList cb;
    // The cost bases are stored as a list of shares by party. The heir takes over the value at
    // death, 25,000, and not what Paul once paid.
    cb.SetAsString(s->SpecProps().Values("CostBases"), f.Model->Participants);
    EXPECT_DOUBLE_EQ(cb.ShareVal(f.Paul), 25000);
    EXPECT_DOUBLE_EQ(cb.ShareVal(c.toSpouse ? static_cast<TParty*>(f.Mary) : f.Kid), 25000);
    // A rolled-over holding may have no pay here at all, so a missing pay is read as a gain of 0.
    const TPay* est = s->EstCG->PayByYear(2060);
    EXPECT_DOUBLE_EQ(est ? est->NomVal() : 0, c.gain);
  }
}

TEST(PCSharesEstate, ARealisedGainAtDeathIsValueLessCostBase) {
  CorporateFixture f;
  f.WillsForAll();
  TPCShares* s = WilledHolding(f, {{f.Kid, 50}, {f.Mary, 50}});
  // Turns off the fixed price of 25 set by the helper, so that the values per share below are
  // used.
  s->Price = -1;
  s->ValuePerShare.PutVal(2020, 10);
  for (int y = 2021; y <= 2060; ++y) s->ValuePerShare.PutVal(y, 40);
  s->ApplyRate();
  EXPECT_DOUBLE_EQ(s->Beneficiaries->PayByYear(2060)->NomVal(), 40000);
  // Both halves are realised, each adding its half to the one gain at death: 40,000 less the
  // cost paid of 10,000.
  const TPay* est = s->EstCG->PayByYear(2060);
  ASSERT_NE(est, nullptr);
  EXPECT_DOUBLE_EQ(est->NomVal(), 30000);
  EXPECT_DOUBLE_EQ(est->ShareVal(f.Paul), 100);
}

TEST(PCSharesProjection, ATrustsDistributionMovesTheHoldingAndItsSettlorAccountsFollowTheTrust) {
  CorporateFixture f(PROD_GQ);
  TPCShares* s = f.NewShares(2020, 2040, {{f.Trust, 100}});
  s->ItemOwners = std::make_unique<TItemOwners>();
  s->ItemOwners->AddShare(f.Trust, 4);
  s->aBuy = {CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 1000, 10)};
  s->EncodeOps();
  s->Price = 25;
  TBenef d;
  d.Participant = f.Trust;
  d.DspType = DSPDISTRIB;
  d.SetDspDate(EncodeDate(2030, 6, 1));
  d.AddShare(f.Kid, 100);
  // The trust's distribution is stored as text in the holding's own settings, unlike a will, which
  // sits on the Ownership child.
  s->SpecProps().SetValue("GQDISTR", d.Encode());
  const std::string account = "SETTLOR_ORDIND_" + std::to_string(s->GetPartyId());
  // The trust type is the same in both rounds, so the class alone decides. The round with the
  // settlor accounts comes first, which means the second projection must also remove the account
  // name that the first one added.
  for (bool toSettlor : {true, false}) {
    SCOPED_TRACE(toSettlor);
    f.Trust->fTrClass = toSettlor ? TRCLS_INTERVIVOSIRREVOCABLE : TRCLS_NONE;
    f.Trust->fTrType = TRTYPE_JOINTSPOUSAL;
    s->ApplyRate();
    EXPECT_DOUBLE_EQ(s->Ownership->PayByYear(2030)->ShareVal(f.Kid), 100);
    EXPECT_DOUBLE_EQ(s->Ownership->PayByYear(2029)->ShareVal(f.Trust), 100);
    EXPECT_EQ(s->Income->Accounts().find(account) != std::string::npos, toSettlor) << s->Income->Accounts();
  }
}

}  // namespace

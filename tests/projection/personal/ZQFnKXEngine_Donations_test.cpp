// Donation credits of the Canadian engine: the band credit and its inverses, the limit, the pools
// by year of origin, the death-year claim against the year before, the gift records of a will
// and the provincial claim of the four kinds.
#include <gtest/gtest.h>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnCurrent.h"
#include "tests/common/AutoPayItems.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// An engine computing Paul (2) in Year, its year accounts bound for a full run. Plan-side
// accounts named in Accounts exist before the binding.
struct KXDon : KXPlan {
  TKXEngine e{fx.Model.get()};
  explicit KXDon(std::int32_t Year, std::initializer_list<const char*> Accounts = {}) {
    for (const char* a : Accounts) B().FindOrAdd(a);
    Years(Year, Year);
    e.PrepareYearAccounts(true);
    e.CurYear = Year;
    e.YearPersons = B().Find("2136")->Find(Year);
    e.BindYearAccountDates();
    e.DonationRoomPrevYear = std::make_unique<TAccountDate>(Year);
    e.TaxLeftPrevYear = std::make_unique<TAccountDate>(Year);
    e.CurPersonID = 2;
    e.CurParticipant = fx.Paul;
    e.CurPersonRec = e.GetPersonRecord(2, true);
  }
};

const TKXEngine::TTaxYear kTax2024{nullptr, 2024};

TEST(KXDonations, BandCreditByTaxableIncome) {
  const double r0 = kTax2024.FedRate(0), r3 = kTax2024.FedRate(3), r4 = kTax2024.FedRate(4);
  const double T = DonationTopThreshold.fDefValue;
  ASSERT_GT(r4, r3);
  ASSERT_GT(r3, r0);
  struct Case {
    double gift, income, expected;
  } cases[] = {
      {150, 50000, r0 * 150},
      {1000, 50000, r0 * 200 + r3 * 800},
      {1000, T, r0 * 200 + r3 * 800},                            // on the threshold: not above it
      {1000, T + 5000, r0 * 200 + r4 * 800},                     // the gift fits in the income above
      {1000, T + 300, r0 * 200 + r4 * 300 + r3 * 500},           // part at the top rate, the rest below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gift + c.income);
    EXPECT_NEAR(TKXEngine::CalcDonationCredit(c.gift, c.income, kTax2024), c.expected, 1e-9);
  }
}

TEST(KXDonations, GiftForNilTaxGivesACreditEqualToTheTaxLeft) {
  for (double income : {40000.0, DonationTopThreshold.fDefValue + 400, DonationTopThreshold.fDefValue + 90000}) {
    for (double taxLeft : {20.0, 600.0, 30000.0}) {
      SCOPED_TRACE(income + taxLeft);
      TKXPersonRec r;
      r.TaxableIncome = income;
      r.FederalTax = taxLeft + 1000;
      r.CreditTotal = 700;
      r.DonationCredit = 300;
      const double gift = TKXEngine::DonationForNilTax(r, kTax2024);
      EXPECT_NEAR(TKXEngine::CalcDonationCredit(gift, income, kTax2024), taxLeft, 1e-6);
    }
  }
}

TEST(KXDonations, HalfDifferenceTransferAndTheBandInverse) {
  struct Case {
    double amount, thisSide, otherSide, expected;
  } cases[] = {{1000, 700, 200, 750}, {1000, 200, 700, 250}, {300, 700, 200, 300}, {300, 200, 700, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_DOUBLE_EQ(TKXEngine::HalfDifferenceTransfer(c.amount, c.thisSide, c.otherSide), c.expected);
  }
  EXPECT_NEAR(TKXEngine::DonationForCredit(0.15 * 200 + 0.29 * 800, 0.15, 0.29, 200), 1000, 1e-9);
  EXPECT_NEAR(TKXEngine::DonationForCredit(15, 0.15, 0.29, 200), 100, 1e-9);
  // A year whose row lacks the high rate: nothing above the band, no division by 0.
  EXPECT_EQ(TKXEngine::DonationForCredit(500, 0.15, 0, 200), 200);
}

TEST(KXDonations, LimitIsAShareOfNetIncomeExceptForEcologicalGiftsAndAtDeath) {
  KXDon d(2030);
  TKXPersonRec& r = *d.e.CurPersonRec;
  r.NetIncome = 1000;
  r.TaxableIncome = 1000;
  r.FederalTax = 1e6;
  EXPECT_DOUBLE_EQ(d.e.DonationLimit(&r, false, 0), 750);
  EXPECT_DOUBLE_EQ(d.e.DonationLimit(&r, false, 1), 1000);
  EXPECT_DOUBLE_EQ(d.e.DonationLimit(&r, true, 0), 1000);
  // No tax left: the limit stays positive.
  r.FederalTax = 0;
  EXPECT_DOUBLE_EQ(d.e.DonationLimit(&r, false, 0), 0.000001);
}

TEST(KXDonations, PoolIsUsedOldestYearFirstOverTheWindowAndTwoYearsMore) {
  KXDon d(2030);
  TAccount* pool = d.B().FindOrAdd("POOLTEST");
  for (std::int32_t y = 2022; y <= 2031; ++y) pool->FindOrAdd(y)->SetVal(2, 100);
  EXPECT_DOUBLE_EQ(d.e.UseCarryForwardPool(nullptr, pool, 2, false, 5, 10000), 10000 - 700);
  EXPECT_DOUBLE_EQ(pool->FindVal(2024, 2), 100);  // not posted
  EXPECT_DOUBLE_EQ(d.e.UseCarryForwardPool(nullptr, pool, 2, true, 5, 650), 0);
  for (std::int32_t y = 2024; y <= 2029; ++y) EXPECT_DOUBLE_EQ(pool->FindVal(y, 2), 0) << y;
  EXPECT_DOUBLE_EQ(pool->FindVal(2030, 2), 50);
  EXPECT_DOUBLE_EQ(pool->FindVal(2023, 2), 100);  // outside the seven years
  EXPECT_DOUBLE_EQ(pool->FindVal(2031, 2), 100);
  EXPECT_DOUBLE_EQ(d.e.UseCarryForwardPool(nullptr, pool, 2, true, 5, 80), 30);
}

TEST(KXDonations, DeathYearExcessIsClaimedAgainstTheYearBefore) {
  KXDon d(2060);  // Paul's year of death
  ASSERT_EQ(d.fx.Paul->LifeExpYear(), 2060);
  d.e.DonationRoomPrevYear->SetVal(2, 300);
  d.e.TaxLeftPrevYear->SetVal(2, 20);
  TAccount* carry = d.B().FindOrAdd("CARRYTEST");
  TAccountDate refund(2060);
  double available = 1000;
  EXPECT_DOUBLE_EQ(d.e.ApplyDonationCredit(available, carry, &refund, true, 500), 300);
  EXPECT_DOUBLE_EQ(available, 500);
  EXPECT_DOUBLE_EQ(carry->FindVal(2061, 2), 200);
  EXPECT_DOUBLE_EQ(TKXEngine::PartyValueIn(d.e.DonationRoomPrevYear.get(), 2), 0);
  // The credit of 300 is more than the 20 of tax left the year before: the rest is refunded.
  const double credit = d.e.CalcDonationCredit(300);
  EXPECT_NEAR(TKXEngine::PartyValueIn(&refund, 2), credit - 20, 1e-9);
  EXPECT_DOUBLE_EQ(TKXEngine::PartyValueIn(d.e.TaxLeftPrevYear.get(), 2), 0);
  EXPECT_DOUBLE_EQ(d.Val("I1_ITP", 2060, 2), 20);
  EXPECT_DOUBLE_EQ(d.Val("I1_ITP_DON", 2060, 2), 20);
}

TEST(KXDonations, OutsideTheDeathYearTheExcessIsOnlyCarried) {
  KXDon o(2040);
  o.e.DonationRoomPrevYear->SetVal(2, 300);
  double a = 1000;
  EXPECT_EQ(o.e.ApplyDonationCredit(a, o.B().FindOrAdd("CARRYTEST"), nullptr, true, 500), 0);
  EXPECT_DOUBLE_EQ(a, 500);
  EXPECT_DOUBLE_EQ(o.Val("CARRYTEST", 2041, 2), 500);
}

TEST(KXDonations, GiftRecordsOfAWillComeBackThroughTheRepeat) {
  KXDon d(2060);
  TParticipant* charity = d.md().GetParticipantByID(1);
  ASSERT_NE(charity, nullptr);
  ASSERT_EQ(charity->fStatus, 10);
  charity->SetTaxStatus(107);
  TPayer toCharity, toMary;
  toCharity.Party = charity;
  toMary.Party = d.fx.Mary;
  d.e.AppendCharityGiftRecord(&toCharity, 100.4);
  d.e.AppendCharityGiftRecord(&toMary, 999);  // not a charity
  d.e.CurPersonID = 3;
  d.e.AppendCharityGiftRecord(&toCharity, 250.6);
  d.e.CurYear = 2059;
  d.e.AppendCharityGiftRecord(&toCharity, 1234567.6);
  EXPECT_EQ(d.e.DeferredGiftRecords,
            "TC_CH_F,2060,2,100.4~TC_CH_FPR,2060,2,100.4~TC_CH_F,2060,3,250.6~TC_CH_FPR,2060,3,250.6~"
            "TC_CH_F,2059,3,1234567.6~TC_CH_FPR,2059,3,1234567.6");
  d.e.RedoRepeating = true;
  d.e.AppendCharityGiftRecord(&toCharity, 5);  // the repeat appends nothing
  d.e.RedoRepeating = false;
  d.e.StartRepeat();
  EXPECT_TRUE(d.e.DeferredGiftRecords.empty());
  for (const char* acc : {"TC_CH_F", "TC_CH_FPR"}) {
    SCOPED_TRACE(acc);
    EXPECT_DOUBLE_EQ(d.Val(acc, 2060, 2), 100.4);
    EXPECT_DOUBLE_EQ(d.Val(acc, 2060, 3), 250.6);
    EXPECT_DOUBLE_EQ(d.Val(acc, 2059, 3), 1234567.6);
  }
}

TEST(KXDonations, ProvincialClaimCapsAtTheLimitAndCarriesTheRest) {
  KXDon d(2030, {"TC_CH"});
  d.fx.Paul->SetTaxVal(TAX_REGDONCLALL, 1);  // claim all
  d.B().Find("TC_CH")->FindOrAdd(2030)->SetVal(2, 1000);
  d.e.BindYearAccountDates();
  TKXPersonRec& r = *d.e.CurPersonRec;
  r.NetIncome = 1000;
  EXPECT_DOUBLE_EQ(d.e.CalcDonationCredits(true, 1e6, 0.1, 0.2), 750);
  EXPECT_DOUBLE_EQ(d.Val("TC1_CH_RAPR", 2030, 2), 1000);
  EXPECT_DOUBLE_EQ(d.Val("TC1_CH_RPR", 2030, 2), 750);
  EXPECT_DOUBLE_EQ(d.Val("TC_CH_FPR", 2031, 2), 250);
}

TEST(KXDonations, ProvincialClaimKeepsToTheChosenAmountAndTheTaxLeft) {
  KXDon c(2030, {"TC_CH"});
  c.fx.Paul->SetTaxVal(TAX_REGDONCLALL, 0);
  c.B().Find("TC_CH")->FindOrAdd(2030)->SetVal(2, 1000);
  c.B().FindOrAdd("REGDONCLPR")->FindOrAdd(2030)->SetVal(2, 300);
  c.e.BindYearAccountDates();
  c.e.CurPersonRec->NetIncome = 100000;
  EXPECT_DOUBLE_EQ(c.e.CalcDonationCredits(false, 1e6, 0.1, 0.2), 300);
  EXPECT_DOUBLE_EQ(c.Val("TC1_CH_RPR", 2030, 2), 0);  // not posted
  EXPECT_NEAR(c.e.CalcDonationCredits(false, 0.1 * 200 + 0.2 * 50, 0.1, 0.2), 250, 1e-9);
}

TEST(KXDonations, OnlyPrincipalsAndRelationSixClaim) {
  KXDon c(2030, {"TC_CH"});
  c.B().Find("TC_CH")->FindOrAdd(2030)->SetVal(2, 1000);
  c.B().Find("TC_CH")->FindOrAdd(2030)->SetVal(4, 1000);
  c.e.BindYearAccountDates();
  // A child is neither a principal nor of relation 6: no claim.
  c.e.CurPersonID = 4;
  c.e.CurParticipant = c.fx.Kid;
  c.e.CurPersonRec = c.e.GetPersonRecord(4, true);
  c.e.CurPersonRec->NetIncome = 100000;
  EXPECT_EQ(c.e.CalcDonationCredits(false, 1e6, 0.1, 0.2), 0);
}

TEST(KXDonations, PastYearsAreSeededFromThePlanInTheFirstYearOnly) {
  KXDon d(2030);
  TFinItem* past = OwnedItem(d.fx, d.fx.AddEntry(-3325, 0, 2), d.fx.Paul);
  const double values[] = {100, 10, 20, 30, 40};
  for (int k = 0; k < 5; ++k) d.fx.AddPay(past, 2025 + k, 0, {{d.fx.Paul, 100}})->ManualVal = values[k];
  TAccount* pool = d.B().Find("TC1_CH_AVRPR");
  double expiring = -1;
  EXPECT_DOUBLE_EQ(d.e.FillPastYearsFromEntry(-3325, pool, 2, expiring, 5), 100);
  EXPECT_DOUBLE_EQ(expiring, 100);
  EXPECT_DOUBLE_EQ(pool->FindVal(2029, 2), 40);
  EXPECT_DOUBLE_EQ(pool->FindVal(2025, 2), 100);
  // Later years read the pool as the years left it.
  pool->FindOrAdd(2025)->SetVal(2, 60);
  d.e.YearIndex = 1;
  EXPECT_EQ(d.e.FillPastYearsFromEntry(-3325, pool, 2, expiring, 5), 0);
  EXPECT_DOUBLE_EQ(expiring, 60);
  EXPECT_EQ(d.e.FillPastYearsFromEntry(-3325, pool, 3, expiring, 5), 0);  // Mary has no item
  EXPECT_EQ(expiring, 0);
}

// Paul and Mary pool their gifts: the couple's limits decide each one's share.
struct KXPooled : KXDon {
  KXPooled() : KXDon(2030, {"TC_CH"}) {
    info.TaxOpt = 0x01;
    fx.Paul->SetTaxVal(TAX_REGDONCLALL, 1);
    B().Find("TC_CH")->FindOrAdd(2030)->SetVal(2, 400);
    B().Find("TC_CH")->FindOrAdd(2030)->SetVal(3, 600);
    e.BindYearAccountDates();
    e.HouseholdTaxStatus = 1;
    e.FewEarners = false;
    TKXPersonRec& r = *e.CurPersonRec;
    r.Spouse = fx.Mary;
    r.SpouseID = 3;
    e.SpouseRec = e.GetPersonRecord(3, true);
    e.SpouseRec->SavedProvTax = 1e6;
    r.NetIncome = 100000;
    e.SpouseRec->NetIncome = 100000;
  }
};

TEST(KXDonations, PooledGiftsAreSplitByTheCouplesLimits) {
  KXPooled p;
  // Equal limits: each claims half of the couple's 1000.
  EXPECT_DOUBLE_EQ(p.e.CalcDonationCredits(true, 1e6, 0.1, 0.2), 500);
  EXPECT_TRUE(p.e.PoolWithSpouse);
  EXPECT_DOUBLE_EQ(p.Val("TC1_CH_RAPR", 2030, 2), 500);
  EXPECT_DOUBLE_EQ(p.Val("TC1_CH_RPR", 2030, 2), 500);
  // The split with a spouse whose limit is the larger takes the gap first.
  p.e.CurPersonRec->FederalTax = 1e6;
  p.e.SpouseRec->FederalTax = 1e6;
  p.e.SpouseRec->TaxableIncome = 100000;
  p.e.SpouseRec->NetIncome = 2000;  // the spouse's limit: 1500
  EXPECT_DOUBLE_EQ(p.e.SplitDonationsWithSpouse(0, p.e.CurPersonRec, p.e.SpouseRec, 1000, 1000), 250);
  EXPECT_DOUBLE_EQ(p.e.SpouseDonationLimit, 1500);
  p.e.PoolWithSpouse = false;
  EXPECT_DOUBLE_EQ(p.e.SplitDonationsWithSpouse(0, p.e.CurPersonRec, p.e.SpouseRec, 1000, 1000), 1000);
}

TEST(KXDonations, PoolingNeedsTheOptionAndTwoEarners) {
  KXPooled p;
  p.e.FewEarners = true;
  EXPECT_DOUBLE_EQ(p.e.CalcDonationCredits(false, 1e6, 0.1, 0.2), 400);  // his own gifts only
  EXPECT_FALSE(p.e.PoolWithSpouse);
  p.e.FewEarners = false;
  p.info.TaxOpt = 0;
  EXPECT_DOUBLE_EQ(p.e.CalcDonationCredits(false, 1e6, 0.1, 0.2), 400);
}

}  // namespace
}  // namespace zqtest

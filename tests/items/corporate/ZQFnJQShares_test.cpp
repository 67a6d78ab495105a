// The shares of the linked corporation: settings, the holding-corporation flag over time, the
// issue price, the dividends spread from the corporation's fiscal years into the holder's years,
// the unprorated and automatic-withdrawal dividends, and the interest on promissory notes.
#include "items/corporate/ZQFnJQShares.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnShareholderLoan.h"
#include "platform/ZQClock.h"
#include "tests/items/corporate/CorpLinkFixture.h"

using namespace zq;

namespace zqtest {
namespace {

namespace c = corplink;

const char* const kLinkedCommonA = ";1;1;1000;1;12;10;0;0;0;0;1";

struct LinkedShares : CorpLinkFixture {
  LinkedShares() {
    s = New<TJQShares>(c::kJQShares, 2024, 2030, Paul, {{Paul, 100}},
                       {{"Shr", kLinkedCommonA}, {"SHOWOUTPUTUNTIL", FloatToStrDot(EncodeDate(2023, 6, 30))},
                        {"CorpYearNow", "2023"}, {"CORPUID", IntToStr62(Corp->UID)}});
  }
  // The holder has N shares in every year.
  void Hold(double N) {
    for (TPay* p : *s->Ownership->Pays()) p->SetProps(TPCShares::EncodeOwnershipPayProps(N, 0, 0, 0));
  }
  TJQShares* s = nullptr;
};

TEST(JQShares, SettingsRoundTripWithFlagsInRadix62) {
  LinkedShares f;
  TJQShares* s = f.s;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ItemClass(), TJQShares::ClassInfo());
  ASSERT_NE(s->FCrpShr, nullptr);
  EXPECT_EQ(s->impDate, EncodeDate(2024, 1, 1));  // the clock when the setting is missing
  EXPECT_EQ(s->CorpYearNow, 2023);
  s->CorpFlags = TCorpFlagSet{CORPF_CCPC, CORPF_FAMFARM, CORPF_CEI};
  s->WindUpYear = 2031;
  s->PromissoryNoteRate = 4.5;
  s->SetCorpHolding(2026, true);
  s->SetCorpHolding(2028, false);
  s->EncodeSpecProps();
  EXPECT_EQ(s->SpecProps().Values("CorpFlags"), IntToStr62(1 | 16 | 64));
  const std::string once = s->SpecProps().Text();
  s->CorpFlags = {};
  s->DecodeSpecProps();
  s->EncodeSpecProps();
  EXPECT_EQ(s->SpecProps().Text(), once);
  EXPECT_TRUE(s->CorpFlags.Contains(CORPF_FAMFARM));
  // A wind-up after the holding's own end extends it to the wind-up year's end.
  const TDateTime end = s->MaxDtEnd();
  s->WindUpYear = YearOf(end) + 2;
  EXPECT_EQ(s->MaxDtEnd(), EncodeDate(YearOf(end) + 2, 12, 31));
  s->WindUpYear = YearOf(end) - 2;
  EXPECT_EQ(s->MaxDtEnd(), end);
  // The flag over time, clamped to the years it names; year 0 asks the single flag.
  EXPECT_TRUE(s->GetCorpHolding(2020));
  EXPECT_TRUE(s->GetCorpHolding(2026));
  EXPECT_FALSE(s->GetCorpHolding(2027));  // a year the list does not name reads 0
  EXPECT_FALSE(s->GetCorpHolding(2040));
  EXPECT_FALSE(s->GetCorpHolding(0));
  // A damaged flags text keeps only the seven flags.
  s->SpecProps().SetValue("CorpFlags", "zzzzzz");
  s->DecodeSpecProps();
  EXPECT_EQ(s->CorpFlags.ToBits() & ~0x7F, 0);
}

TEST(JQShares, IssuePriceShareTypeAndPromissoryNode) {
  LinkedShares f;
  TJQShares* s = f.s;
  struct {
    double PUC, Num, Iss, Expected;
  } rows[] = {{5000, 1000, 10, 5}, {5000, 0, 10, 5000}, {0, 1000, 10, 10}};
  for (const auto& r : rows) {
    s->FCrpShr->PUC = r.PUC;
    s->FCrpShr->FNum = r.Num;
    s->FCrpShr->FIssPrice = r.Iss;
    EXPECT_DOUBLE_EQ(s->GetIssPrice(99), r.Expected);
  }
  auto* other = f.New<TJQShares>(c::kJQShares, 2024, 2030, f.Mary, {{f.Mary, 100}},
                                 {{"Shr", kLinkedCommonA}, {"CORPUID", IntToStr62(f.Corp->UID)}});
  EXPECT_TRUE(s->CheckShareType(other));
  other->FCrpShr->SetShareClass(SHRCLS_B);
  EXPECT_FALSE(s->CheckShareType(other));
  s->FCrpShr.reset();
  EXPECT_DOUBLE_EQ(s->GetIssPrice(99), 0);

  EXPECT_FALSE(s->IsPromNodeVisible());
  f.AddPay(s->PromissoryNotes, 2025, 0, {{f.Paul, 100}});
  EXPECT_FALSE(s->IsPromNodeVisible());
  f.AddPay(s->PromissoryNotes, 2026, 10, {{f.Paul, 100}});
  EXPECT_TRUE(s->IsPromNodeVisible());
}

// A corporation with a June year end: fiscal year 2024 runs from July 2023 to June 2024.
TEST(JQShares, DeclaredDividendsSpreadFromTheFiscalYearsIntoCalendarYears) {
  LinkedShares f;
  TJQShares* s = f.s;
  f.AddPay(s->Income, 2023, 600, {{f.Paul, 100}});
  f.AddPay(s->Income, 2024, 1200, {{f.Paul, 100}});
  f.AddPay(s->Income, 2025, 2400, {{f.Paul, 100}});
  struct {
    const char* Freq;
    int Year;
    double Expected;
  } rows[] = {
      {"2", 2024, 1200.0 * 6 / 12 + 2400.0 * 6 / 12},  // monthly: half of each fiscal year
      {"1", 2024, 1200.0 / 2 + 2400.0 / 2},             // quarterly: March, June / September, December
      {"0", 2024, 1200},                                 // annual: the fiscal year ending in June
      {"0", 2025, 2400},
      {"2", 2023, 0},                                    // before the current year
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.Freq) + " " + std::to_string(r.Year));
    s->Income->SpecProps().SetValue("DIVFREQ", r.Freq);
    EXPECT_NEAR(s->ValRated(false, s->Income->PayByYear(r.Year)), r.Expected, 1e-9);
  }
}

TEST(JQShares, PaidDividendsCountFromTodaysMonthInTheCurrentYear) {
  LinkedShares f;
  TJQShares* s = f.s;
  TCurDateGuard today(static_cast<std::int32_t>(EncodeDate(2024, 9, 15)));
  f.Hold(100);
  for (auto [y, v] : {std::pair{2024, 12.0}, {2025, 24.0}, {2026, 36.0}}) {
    s->CashPaidDivsPerShare.PutVal(y, v);
    s->IncomePerShare.PutVal(y, v);
    s->PromissoryPaidDivsPerShare.PutVal(y, v);
  }
  s->Income->SpecProps().SetValue("DIVFREQ", "2");
  f.AddPay(s->CashPaidDivs, 2024, 0, {{f.Paul, 100}});
  f.AddPay(s->CashPaidDivs, 2025, 0, {{f.Paul, 100}});
  f.AddPay(s->PromissoryPaidDivs, 2024, 0, {{f.Paul, 100}});
  f.AddPay(s->PromissoryPaidDivs, 2025, 0, {{f.Paul, 100}});
  // 2024 from September: four months of fiscal 2025; 2025 from January.
  EXPECT_NEAR(s->ValRated(false, s->CashPaidDivs->PayByYear(2024)), 4 * 2.0 * 100, 1e-9);
  EXPECT_NEAR(s->ValRated(false, s->CashPaidDivs->PayByYear(2025)), (6 * 2.0 + 6 * 3.0) * 100, 1e-9);
  // Note-paid dividends are paid once, at the year end: June 2024 is before September.
  EXPECT_NEAR(s->ValRated(false, s->PromissoryPaidDivs->PayByYear(2024)), 0, 1e-9);
  EXPECT_NEAR(s->ValRated(false, s->PromissoryPaidDivs->PayByYear(2025)), 24.0 * 100, 1e-9);
  // Only the capital part when the declared amounts split: each part keeps its share.
  s->CDAPerShare.PutVal(2025, 24);  // half the declared amount of 2025
  EXPECT_NEAR(s->ValRated(false, s->CashPaidDivs->PayByYear(2024)), 4 * 2.0 * 100, 1e-9);
}

TEST(JQShares, UnproratedDividendsOnlyInTheCurrentYearAndForAnnualPayments) {
  LinkedShares f;
  TJQShares* s = f.s;
  f.AddPay(s->LRIP, 2024, 1000, {{f.Paul, 100}});
  f.AddPay(s->Income, 2024, 2000, {{f.Paul, 100}});
  f.AddPay(s->Income, 2025, 2000, {{f.Paul, 100}});
  f.AddPay(s->UnproratedDividends, 2024, 0, {{f.Paul, 100}});
  f.AddPay(s->UnproratedDividends, 2025, 0, {{f.Paul, 100}});
  struct {
    const char *LRIPFreq, *IncomeFreq;
    int Year;
    double Expected;
  } rows[] = {{"0", "0", 2024, 1000 * 1.15 + 2000 * 1.38},
              {"0", "2", 2024, 1000 * 1.15},
              {"2", "1", 2024, 0},
              {"0", "0", 2025, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Year);
    s->LRIP->SpecProps().SetValue("DIVFREQ", r.LRIPFreq);
    s->Income->SpecProps().SetValue("DIVFREQ", r.IncomeFreq);
    EXPECT_NEAR(s->ValRatedUnprorated(false, s->UnproratedDividends->PayByYear(r.Year)), r.Expected, 1e-9);
  }
  // The automatic-withdrawal dividends follow the cash dividends within the years asked only.
  f.AddPay(s->CashPaidDivs, 2026, 700, {{f.Paul, 100}});
  f.AddPay(s->AutoWithdrawalsDividends, 2026, 0, {{f.Paul, 100}});
  TPay* awd = s->AutoWithdrawalsDividends->PayByYear(2026);
  EXPECT_DOUBLE_EQ(s->ValRatedAutoWithdrawals(false, awd), 0);
  s->SpecProps().SetValue("AWDYearFrom", "2025");
  s->SpecProps().SetValue("AWDYearTo", "2027");
  EXPECT_DOUBLE_EQ(s->ValRatedAutoWithdrawals(false, awd), 700);
  s->SpecProps().SetValue("AWDYearTo", "2025");
  EXPECT_DOUBLE_EQ(s->ValRatedAutoWithdrawals(false, awd), 0);
}

TEST(JQShares, DeclaredTotalsAndTheShareholderLoan) {
  LinkedShares f;
  TJQShares* s = f.s;
  f.AddPay(s->CDA, 2026, 100, {{f.Paul, 100}});
  f.AddPay(s->LRIP, 2026, 200, {{f.Paul, 100}});
  f.AddPay(s->Income, 2026, 300, {{f.Paul, 100}});
  EXPECT_DOUBLE_EQ(s->GetTotalDeclaredDividendsByYear(2026, f.Paul->ID), 600);
  EXPECT_DOUBLE_EQ(s->GetTotalDeclaredForCashDividendsByYear(2026, f.Paul->ID), 600);
  s->AddCDAToShareholderLoan = true;
  EXPECT_DOUBLE_EQ(s->GetTotalDeclaredForCashDividendsByYear(2026, f.Paul->ID), 500);
  EXPECT_DOUBLE_EQ(s->GetTotalDeclaredDividendsByYear(2026, f.Mary->ID), 0);

  EXPECT_EQ(s->FindLoanToCorp(), nullptr);
  auto* loan = f.New<TLoanToCorp>(c::kLoanToCorp, 2024, 2030, f.Paul, {{f.Paul, 100}},
                                  {{"CORPUID", IntToStr62(f.Corp->UID)}, {"ShareType", "1"}, {"ShareClass", "1"}});
  ASSERT_NE(loan, nullptr);
  EXPECT_EQ(s->FindLoanToCorp(), loan);
  EXPECT_EQ(loan->FindJQShare(), s);
  loan->ShareClass = SHRCLS_B;
  EXPECT_EQ(s->FindLoanToCorp(), nullptr);
  EXPECT_EQ(loan->FindJQShare(), nullptr);
}

TEST(JQShares, APromissoryNoteEarnsItsRateTheFollowingYear) {
  LinkedShares f;
  TJQShares* s = f.s;
  s->PromissoryNoteRate = 5;
  TPCSharesOpRec buy;
  buy.Date = EncodeDate(2024, 1, 1);
  buy.UID = TPCShares::DateUID(buy.Date);
  buy.Num = 100;
  buy.Cost = buy.Price = buy.MarketValue = 10;
  buy.Total = 1000;
  s->aBuy = {buy};
  s->EncodeOps();
  s->PromissoryNotesPerShare.PutVal(2025, 10);  // a note of 1,000 on 100 shares
  s->ApplyRate();
  EXPECT_NEAR(s->PromissoryNotes->NomValByYear(2025), 1000, 1e-9);
  EXPECT_NEAR(s->PromissoryNotesInterests->NomValByYear(2026), 50, 1e-9);
  EXPECT_NEAR(s->PromissoryNotesInterests->NomValByYear(2025), 0, 1e-9);
  EXPECT_TRUE(s->IsPromNodeVisible());
  // The result children copy the dividends they show and take their handlers.
  ASSERT_EQ(s->UnproratedDividends->Pays()->Count(), s->Income->Pays()->Count());
  // Without terms the calculated pays go.
  s->FCrpShr.reset();
  s->ApplyRate();
  EXPECT_TRUE(s->Income->Pays()->Empty());
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST(JQShares, TheStopLossReductionOfAWindUpLoss) {
  LinkedShares f;
  TJQShares* s = f.s;
  f.Paul->LifeExp = EncodeDate(2029, 6, 1);  // the wind-up follows Paul's death
  s->WindUpYear = 2030;
  s->SpecProps().SetValue("CostBases", "2:1000");
  s->ValuePerShare.PutVal(2029, 5000);
  f.AddPay(s->Loss, 2029, 1200, {{f.Paul, 100}});
  f.AddPay(s->Income, 2030, 300, {{f.Paul, 100}});
  f.AddPay(s->LRIP, 2030, 200, {{f.Paul, 100}});
  f.Model->SetCGRATE(2029, 0.5);
  // V = 5,000 for the one share, G = 4,000, L = 1,200 / 0.5 = 2,400, D = 500,
  // X = 500 - 0.5 x 2,400 = -700: the reduction is min(1,200, 3,100).
  EXPECT_NEAR(s->CalcWindUp164Reduction(), 1200, 1e-9);
  s->SpecProps().SetValue("WindUpCDAFromLifeIns", "3101");  // above L - X
  EXPECT_DOUBLE_EQ(s->CalcWindUp164Reduction(), 0);
  // Without an inclusion rate nothing is divided by it.
  f.Model->SetCGRATE(2029, 0);
  s->SpecProps().SetValue("WindUpCDAFromLifeIns", "0");
  EXPECT_TRUE(std::isfinite(s->CalcWindUp164Reduction()));
}

TEST(JQShares, ImportedOperationsAreTrimmedToTheSharesThatCanExist) {
  LinkedShares f;
  TJQShares* s = f.s;
  s->ShowOutputUntil = EncodeDate(2027, 6, 30);
  TPCSharesOpRec buy;
  buy.OpType = PCSOP_BUY;
  buy.Date = EncodeDate(2024, 1, 1);
  buy.UID = 11;
  buy.Num = 300;
  TPCSharesOpRec rdm;
  rdm.OpType = PCSOP_RDM;
  rdm.Date = EncodeDate(2026, 7, 1);
  rdm.UID = 99;
  rdm.Num = 500;
  rdm.Props = "IMPAUTOREDEEM:500";
  s->aBuy = {buy};
  s->aSell = {rdm};
  TPCSharesOpArray ops = {buy, rdm};
  TPCSharesYear year(nullptr, 2026);
  year.Number = 300;
  EXPECT_TRUE(s->AdjustBuySellYear(ops, &year));
  EXPECT_DOUBLE_EQ(ops[1].Num, 300);  // no more than was held the day before
  EXPECT_DOUBLE_EQ(s->aSell[0].Num, 300);
  // Nothing changes after the last imported year.
  TPCSharesYear later(nullptr, 2028);
  later.Number = 300;
  s->RedeemShareCash.PutVal(2028, 700);
  EXPECT_FALSE(s->AdjustBuySellYear(ops, &later));
  // The cash on the redemption note is paid on 31 December.
  s->RedeemShareCash.PutVal(2026, 700);
  EXPECT_TRUE(s->AdjustBuySellYear(ops, &year));
  ASSERT_EQ(s->aSell.size(), 2u);
  EXPECT_EQ(s->aSell[1].OpType, PCSOP_RDMCSH);
  EXPECT_EQ(s->aSell[1].Date, EncodeDate(2026, 12, 31));
  EXPECT_DOUBLE_EQ(s->aSell[1].Price, 700);
  EXPECT_TRUE(s->aSell[1].AutoSell);
  // A buy above what the class still holds is cut to it; a year without a known maximum sets no cap.
  s->RedeemShareCash.Clear();
  TPCSharesOpArray buys = {buy};
  buys[0].Date = EncodeDate(2025, 3, 1);
  s->aBuy = {buys[0]};
  TPCSharesYear y2025(nullptr, 2025);
  y2025.Number = 300;
  EXPECT_FALSE(s->AdjustBuySellYear(buys, &y2025));
  EXPECT_DOUBLE_EQ(buys[0].Num, 300);
  s->MaxSharesNum.PutVal(2025, 200);
  EXPECT_TRUE(s->AdjustBuySellYear(buys, &y2025));
  EXPECT_DOUBLE_EQ(buys[0].Num, 200);
  EXPECT_DOUBLE_EQ(s->aBuy[0].Num, 200);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST(JQShares, TheProjectionDrivesTheShareholderLoanAndEndsAtTheWindUp) {
  LinkedShares f;
  TJQShares* s = f.s;
  TPCSharesOpRec buy;
  buy.Date = EncodeDate(2024, 1, 1);
  buy.UID = TPCShares::DateUID(buy.Date);
  buy.Num = 100;
  buy.Cost = buy.Price = buy.MarketValue = 10;
  buy.Total = 1000;
  s->aBuy = {buy};
  s->EncodeOps();
  auto* loan = f.New<TLoanToCorp>(c::kLoanToCorp, 2024, 2030, f.Paul, {{f.Paul, 100}},
                                  {{"CORPUID", IntToStr62(f.Corp->UID)}, {"ShareType", "1"}, {"ShareClass", "1"},
                                   {"BAL", "0"}, {"PAYTYPE", "1"}});
  f.AddPay(loan->Income, 2025, 1000, {{f.Paul, 100}});
  s->ApplyRate();
  EXPECT_TRUE(loan->SpecProps().Values("BenefCopy").empty());  // capital dividends stay with the holder
  s->AddCDAToShareholderLoan = true;
  s->ApplyRate();
  EXPECT_EQ(loan->SpecProps().Values("BenefCopy"), "1");
  EXPECT_DOUBLE_EQ(loan->Ownership->PayByYear(2025)->NomVal(), 1000);  // the loan was recalculated

  // The holder dies in 2029 and the corporation winds up in 2030: nothing is held in 2029.
  f.Paul->LifeExp = EncodeDate(2029, 6, 1);
  s->ValuePerShare.PutVal(2029, 10);
  s->ApplyRate();
  EXPECT_NE(s->Ownership->PayByYear(2029)->NomVal(), 0);
  s->WindUpYear = 2030;
  s->ApplyRate();
  EXPECT_DOUBLE_EQ(s->Ownership->PayByYear(2029)->NomVal(), 0);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST(JQShares, ATrustCountsItsOwnFiscalYear) {
  CorpLinkFixture f(PROD_GQ);
  f.Trust->fFinYearEndMonth = 6;
  f.Trust->fFinYearEndDay = 30;
  auto* s = f.New<TJQShares>(c::kJQShares, 2024, 2030, nullptr, {{f.Trust, 100}},
                             {{"Shr", kLinkedCommonA}, {"SHOWOUTPUTUNTIL", FloatToStrDot(EncodeDate(2023, 6, 30))}});
  ASSERT_NE(s, nullptr);
  s->ItemOwners = std::make_unique<TItemOwners>();
  s->ItemOwners->AddShare(f.Trust, 2);
  f.AddPay(s->Income, 2024, 1200, {{f.Trust, 100}});
  f.AddPay(s->Income, 2025, 2400, {{f.Trust, 100}});
  s->Income->SpecProps().SetValue("DIVFREQ", "2");
  // The trust's year ends in June as the corporation's does: its year is the fiscal year.
  EXPECT_NEAR(s->ValRated(false, s->Income->PayByYear(2024)), 1200, 1e-9);
  // Paid dividends of a trust whose year ends in the corporation's month keep their own value.
  f.AddPay(s->CashPaidDivs, 2025, 321, {{f.Trust, 100}});
  EXPECT_DOUBLE_EQ(s->ValRated(false, s->CashPaidDivs->PayByYear(2025)), 321);
}

TEST(JQShares, TheLinkedPersonsNumbersAgreeWithTheCorporations) {
  LinkedShares f;
  TJQShares* s = f.s;
  f.Hold(100);
  auto link = std::make_unique<TUIDLink>(UIDLINK_Participant);
  link->SetPartyUid(4711);
  f.Paul->UidLinks.Add(std::move(link));
  s->PartyMaxSharesNum.PutVal(f.Paul->ID, 100);
  EXPECT_TRUE(s->CompareRJKXSharesAmount(2026));
  s->PartyMaxSharesNum.PutVal(f.Paul->ID, 90);
  EXPECT_FALSE(s->CompareRJKXSharesAmount(2026));
  // The shares redeemed at death count with those held.
  TPCSharesOpRec rdl;
  rdl.OpType = PCSOP_RDL;
  rdl.Date = EncodeDate(2026, 5, 1);
  rdl.Num = 10.6;
  rdl.DspFromPartyID = f.Paul->ID;
  s->aSell = {rdl};
  s->PartyMaxSharesNum.PutVal(f.Paul->ID, 110.9);
  EXPECT_TRUE(s->CompareRJKXSharesAmount(2026));
  EXPECT_FALSE(s->CompareRJKXSharesAmount(2040));  // no ownership pay that year
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST(JQShares, TheWindUpLossIsCarriedBackWithItsGainDeduction) {
  LinkedShares f;
  TJQShares* s = f.s;
  f.Paul->LifeExp = EncodeDate(2029, 6, 1);
  f.Model->SetCGRATE(2029, 0.5);
  s->WindUpYear = 2030;
  s->WindUpSubsec164_6LossCarryback = true;
  s->ValuePerShare.PutVal(2029, 5000);
  s->SpecProps().SetValue("CostBases", "2:1000");
  f.AddPay(s->Loss, 2030, 1200, {{f.Mary, 100}});
  f.AddPay(s->Income, 2030, 300, {{f.Paul, 100}});
  f.AddPay(s->LRIP, 2030, 200, {{f.Paul, 100}});
  s->ApplyWindUp();
  EXPECT_EQ(s->Loss->PayByYear(2030), nullptr);
  const TPay* loss = s->Loss->PayByYear(2029);
  ASSERT_NE(loss, nullptr);
  EXPECT_DOUBLE_EQ(loss->NomVal(), 1200);
  EXPECT_DOUBLE_EQ(loss->ShareVal(f.Paul), 100);  // the owners of the year it moves to
  EXPECT_DOUBLE_EQ(s->CGDD->NomValByYear(2029), 1200 / 0.5);
  EXPECT_DOUBLE_EQ(s->Ownership->PayByYear(2029)->NomVal(), 0);  // Paul died the year before

  // With the stop-loss rule the carried-back loss is the reduced one (the worked case: 1,200).
  s->CGDD->ClearPays();
  s->Loss->ClearPays();
  f.AddPay(s->Loss, 2030, 600, {{f.Paul, 100}});
  s->WindUpSubsec164_6StopLossRule = true;
  s->LRIP->PayByYear(2030)->SetNomVal(1000);
  s->ApplyWindUp();
  // L = 600 / 0.5 = 1,200, D = 1,300, X = 1,300 - 0.5 x 1,200 = 700: min(600, 500).
  EXPECT_DOUBLE_EQ(s->Loss->NomValByYear(2029), 500);
  EXPECT_DOUBLE_EQ(s->CGDD->NomValByYear(2029), 500 / 0.5);
  // A holding corporation's shares get no gain deduction.
  s->CGDD->ClearPays();
  s->Loss->ClearPays();
  f.AddPay(s->Loss, 2030, 600, {{f.Paul, 100}});
  s->SetCorpHolding(-1, true);
  s->ApplyWindUp();
  EXPECT_DOUBLE_EQ(s->CGDD->NomValByYear(2029), 0);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST(JQShares, ValueNowAndTheAccountsThatDependOnTheCorporation) {
  LinkedShares f;
  TJQShares* s = f.s;
  TPCSharesOpRec buy;
  buy.Date = EncodeDate(2023, 3, 1);
  buy.UID = 5;
  buy.Num = 40;
  s->aBuy = {buy};
  s->EncodeOps();
  s->CurrentValuePerShare = 12.5;
  EXPECT_DOUBLE_EQ(s->GetNowValue(false), 40 * 12.5);
  s->Price = 3;
  EXPECT_DOUBLE_EQ(s->GetNowValue(false), 40 * 3);

  // The probate account of the beneficiaries follows the wind-up.
  s->Ownership->SpecProps().SetValue("PROBATE", "1");
  s->Beneficiaries->SetAccounts("B");
  s->SetAccounts();
  EXPECT_EQ(s->Beneficiaries->Accounts(), "B");
  s->WindUpYear = 2031;
  s->SetAccounts();
  EXPECT_EQ(s->Beneficiaries->Accounts(), "B,#APROB_GRE:1");
}

TEST(JQShares, ATrustsGainQualifiesWhenTheCorporationIsACCPCAndNoHoldingCorporation) {
  CorpLinkFixture f(PROD_GQ);
  auto* s = f.New<TJQShares>(c::kJQShares, 2024, 2030, f.Trust, {{f.Trust, 100}}, {{"Shr", kLinkedCommonA}});
  ASSERT_NE(s, nullptr);
  for (bool ccpc : {false, true}) {
    SCOPED_TRACE(ccpc);
    s->CorpFlags = ccpc ? TCorpFlagSet{CORPF_CCPC} : TCorpFlagSet{};
    s->ApplyRate();
    EXPECT_EQ(TEntries::AccountIn("QSB_P", s->CG->Accounts()), ccpc);
    EXPECT_EQ(TEntries::AccountIn("QSB_P50", s->CG50->Accounts()), ccpc);
  }
  s->SetCorpHolding(-1, true);
  s->ApplyRate();
  EXPECT_FALSE(TEntries::AccountIn("QSB_P", s->CG->Accounts()));
}

}  // namespace
}  // namespace zqtest

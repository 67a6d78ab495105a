// The payment schedule of a loan's current set of terms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "items/loans/ZQFnLoans.h"
#include "tests/items/loans/LoanFixture.h"

namespace {

using namespace zq;
using zqtest::LoanTerms;
namespace loans = zqtest::loans;

// Checks the payment rows and totals that the mortgage item works out from its terms. A test
// usually builds a set of terms, hands it to NewLoan, adjusts flags or linked items, and then
// calls Run, which recalculates the loan and exposes its list of rows. Results come back in three
// places: the rows, the computed fields of the current TLoanProps, and text values in SpecProps,
// so all of them are read after Run. Amounts are mostly round or interest-free, which lets a
// balance be checked by counting payments. The last test feeds TMortgage::BuildSchedule directly,
// with its inputs and callbacks supplied by hand.
class LoanSchedule : public zqtest::LoanTest {
protected:
  // The result refers to the loan's own list, not to a copy. Rows taken from one run should be
  // checked before the same loan is run again, as the tests here do.
  TOwnedList<TMortPaymentRec>& Run(TMortgage* loan) {
    loan->CalcPayments();
    return *loan->FPayments;
  }
  // Adding hundreds of rounded doubles leaves a tiny error, so callers compare the sum with the
  // loan amount within 1e-6 instead of exactly.
  static double SumPrinc(const TOwnedList<TMortPaymentRec>& s) {
    double sum = 0;
    for (int i = 0; i < s.Count(); ++i) sum += s.Get(i)->Princ;
    return sum;
  }
  // Matches the date exactly and returns the first row found, so a second row on the same day has
  // to be reached by index. The result is null when no row has that date; callers assert on it
  // before reading, or expect the null itself.
  static const TMortPaymentRec* On(const TOwnedList<TMortPaymentRec>& s, TDateTime d) {
    for (int i = 0; i < s.Count(); ++i)
      if (s.Get(i)->PayDate == d) return s.Get(i);
    return nullptr;
  }
};

TEST_F(LoanSchedule, ABlendedMortgageCompoundsTwiceAYear) {
  auto* loan = NewLoan(LoanTerms(100000, EncodeDate(2024, 2, 1), 25, 6), 0);
  loan->LoanTypes = {LN_MRG};
  const auto& s = Run(loan);
  // The 6 % a year is 3 % per half-year, and the sixth root spreads that over six months:
  // 1.03^(1/6) - 1 is about 0.49386 % a month, less than the plain 0.5 %.
  const double c = std::pow(1.03, 1.0 / 6) - 1;
  const double P = RoundToDecimals(TMortgage::BLNDPay(300, c, 100000), 2);
  EXPECT_DOUBLE_EQ(loan->GetLoanProps()->ConstPay, P);
  ASSERT_EQ(s.Count(), 300);
  EXPECT_EQ(s.Get(0)->PayDate, EncodeDate(2024, 2, 1));  // the first payment on the start
  EXPECT_DOUBLE_EQ(s.Get(0)->Val, P);
  // Val less Princ is the interest part of a row. Although the first payment falls on the start
  // date, it already carries a full month of interest: 100,000 at 0.49386 % gives 493.86.
  EXPECT_DOUBLE_EQ(s.Get(0)->Val - s.Get(0)->Princ, RoundToDecimals(100000 * c, 2));
  // Row 299 lies 299 months after the first payment, which is why the last date is January 2049
  // and not February.
  EXPECT_EQ(s.Get(299)->PayDate, EncodeDate(2049, 1, 1));
  EXPECT_DOUBLE_EQ(s.Get(299)->Balance, 0);
  EXPECT_NEAR(SumPrinc(s), 100000, 1e-6);
  const TLoanProps& t = *loan->GetLoanProps();
  // The expected RealAmort is one more than the 300 rows in the list, so the two cannot be used
  // interchangeably.
  EXPECT_EQ(t.RealAmort, 301);
  EXPECT_NEAR(t.PaySum - t.IntSum, 100000, 1e-6);
  EXPECT_EQ(t.TermYears, 25);  // a mortgage without a term runs over its amortisation
  // The same terms on a loan that is no mortgage compound with every payment.
  loan->LoanTypes = {};
  // The same item is run again after only its type set changed, so ConstPay has to be recalculated
  // and not kept: it moves from about 639.81 to about 644.30.
  Run(loan);
  EXPECT_DOUBLE_EQ(loan->GetLoanProps()->ConstPay,
                   RoundToDecimals(TMortgage::BLNDPay(300, 0.005, 100000), 2));
}

// Each date is derived from the previous one, not from the start. A monthly loan from 31 January
// is cut to 29 February and then stays on the 29th in March. Semi-monthly payments fall on the 1st
// and 15th, and a start on the 10th goes to the 1st of the next month, skipping the 15th.
TEST_F(LoanSchedule, PaymentDatesFollowTheFrequency) {
  struct Case {
    const char* name;
    TMortFreq f;
    TDateTime start;
    TDateTime second, third;
  } cases[] = {{"monthly from the 31st", MF_M, EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29),
                EncodeDate(2024, 3, 29)},
               {"semi-monthly from the 1st", MF_SM, EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 15),
                EncodeDate(2024, 4, 1)},
               {"semi-monthly from the 10th", MF_SM, EncodeDate(2024, 3, 10), EncodeDate(2024, 4, 1),
                EncodeDate(2024, 4, 15)},
               {"accelerated bi-weekly", MF_BWA, EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 15),
                EncodeDate(2024, 3, 29)},
               {"accelerated weekly", MF_WA, EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 8),
                EncodeDate(2024, 3, 15)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* loan = NewLoan(LoanTerms(10000, c.start, 5, 5, RepayBLND, c.f), 0);
    const auto& s = Run(loan);
    // An assertion and not an expectation, because rows 1 and 2 are read below and a shorter list
    // would put those reads out of range.
    ASSERT_GT(s.Count(), 3);
    EXPECT_EQ(s.Get(0)->PayDate, c.start);
    EXPECT_EQ(s.Get(1)->PayDate, c.second);
    EXPECT_EQ(s.Get(2)->PayDate, c.third);
  }
}

TEST_F(LoanSchedule, AcceleratedPaymentsAreAPartOfTheMonthlyOne) {
  const double monthly = RoundToDecimals(TMortgage::BLNDPay(60, 0.05 / 12, 10000), 2);
  struct Case {
    // The monthly payment is divided by part, while k counts the payments in a year. Twenty-six
    // halves make thirteen monthly payments a year instead of twelve, which is where the faster
    // repayment comes from.
    TMortFreq f;
    double part;
    int k;
  } cases[] = {{MF_BWA, 2, 26}, {MF_WA, 4, 52}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.f));
    auto* loan = NewLoan(LoanTerms(10000, EncodeDate(2024, 3, 1), 5, 5, RepayBLND, c.f), 0);
    const auto& s = Run(loan);
    // The interest rate per payment is not the yearly rate divided by k. The 5 % compounded
    // monthly becomes an effective yearly rate of about 5.116 %, and its 26th root gives about
    // 0.1921 % for two weeks, or 19.21 on 10,000.
    const double rate = TMortgage::PIF(c.k, TMortgage::EAR(12, 0.05));
    // The division comes before the rounding. The unrounded 188.712 halves to 94.356 and rounds to
    // 94.36, whereas half of the rounded 188.71 is 94.355; the looser check that follows allows
    // for that difference.
    EXPECT_DOUBLE_EQ(loan->GetLoanProps()->ConstPay,
                     RoundToDecimals(TMortgage::BLNDPay(60, 0.05 / 12, 10000) / c.part, 2));
    EXPECT_NEAR(loan->GetLoanProps()->ConstPay, monthly / c.part, 0.01);
    EXPECT_DOUBLE_EQ(s.Get(0)->Val - s.Get(0)->Princ, RoundToDecimals(10000 * rate, 2));
    EXPECT_DOUBLE_EQ(s.Get(s.Count() - 1)->Balance, 0);
    EXPECT_LT(s.Get(s.Count() - 1)->PayDate, EncodeDate(2029, 3, 1));  // repaid sooner
  }
}

// With equal principal parts ConstPay holds the principal alone, without the 4 % interest, and it
// is not rounded to cents: 26,000 over 12 payments is 2166.666..., while 26 payments give exactly
// 1,000. The row count follows the payments per year, and the parts must still add up to the whole
// loan.
TEST_F(LoanSchedule, EqualPrincipalPartsFollowTheNumberOfPayments) {
  struct Case {
    TMortFreq f;
    double payment;
    int count;
  } cases[] = {{MF_M, 26000.0 / 12, 12}, {MF_BW, 1000, 26}, {MF_W, 500, 52}, {MF_SM, 26000.0 / 24, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.f));
    auto* loan = NewLoan(LoanTerms(26000, EncodeDate(2024, 3, 1), 1, 4, RepayEQU, c.f), 0);
    const auto& s = Run(loan);
    EXPECT_DOUBLE_EQ(loan->GetLoanProps()->ConstPay, c.payment);
    EXPECT_EQ(s.Count(), c.count);
    EXPECT_NEAR(SumPrinc(s), 26000, 1e-6);
    EXPECT_DOUBLE_EQ(s.Get(s.Count() - 1)->Balance, 0);
  }
}

TEST_F(LoanSchedule, ASmallRemainderIsAbsorbedAndNoInterestMeansEqualParts) {
  // 100 over a year and a half in equal parts of 5.56: the 17th payment takes the last 11.11.
  auto* loan = NewLoan(LoanTerms(100, EncodeDate(2024, 3, 1), 1.5, 0, RepayEQU), 0);
  const auto& s = Run(loan);
  ASSERT_EQ(s.Count(), 17);
  // The last row combines the 17th and 18th parts: sixteen parts of 5.5556 repay 88.89 and leave
  // 11.11. The half-cent tolerance covers rounding of the parts.
  EXPECT_NEAR(s.Get(16)->Princ, 100 - 16 * 100 / 18.0, 0.005);
  EXPECT_DOUBLE_EQ(s.Get(16)->Balance, 0);

  auto* free = NewLoan(LoanTerms(1200, EncodeDate(2024, 3, 1), 1, 6), 0);
  // The terms still say blended at 6 %, but this setting switches interest off, so 1,200 over 12
  // months becomes plain payments of 100 and the interest total stays zero.
  free->SpecProps().SetValue("PrincOnly", "1");
  const auto& f = Run(free);
  ASSERT_EQ(f.Count(), 12);
  for (int i = 0; i < f.Count(); ++i) {
    EXPECT_DOUBLE_EQ(f.Get(i)->Val, 100);
    EXPECT_DOUBLE_EQ(f.Get(i)->Princ, 100);
  }
  EXPECT_DOUBLE_EQ(free->GetLoanProps()->IntSum, 0);
}

TEST_F(LoanSchedule, InterestOnlyRepaysAtTheEndAndNeverRunsForever) {
  auto* loan = NewLoan(LoanTerms(10000, EncodeDate(2024, 3, 1), 2, 6, RepayINT), 0);
  const auto& s = Run(loan);
  // 24 months of interest, then the principal on the date 23 months after the start.
  ASSERT_EQ(s.Count(), 25);
  EXPECT_DOUBLE_EQ(s.Get(0)->Princ, 0);
  EXPECT_DOUBLE_EQ(s.Get(0)->Val, 50);
  // Read by index because the last interest payment and the repayment share 1 February 2026; a
  // lookup by date would return the interest row.
  const TMortPaymentRec* last = s.Get(24);
  EXPECT_EQ(last->PayDate, EncodeDate(2026, 2, 1));
  EXPECT_DOUBLE_EQ(last->Val, 10000);
  EXPECT_DOUBLE_EQ(last->Balance, 0);

  // No start, no end, no amortisation: the schedule still ends.
  auto* open = NewLoan(LoanTerms(10000, 0, 0, 6, RepayINT), 0);
  open->SetdtStart(0);
  open->SetdtEnd(0);
  const auto& o = Run(open);
  EXPECT_GT(o.Count(), 0);
  // The bound is 1,214 rows, just over 101 years of monthly payments. It guards against a loop
  // whose only exit would be a date or a balance that is never reached.
  EXPECT_LE(o.Count(), 12 * 101 + 2);
  // A blended payment below the interest on a loan without an end is bounded too.
  auto* never = NewLoan(LoanTerms(10000, EncodeDate(2024, 3, 1), 1, 6, RepayCAP), 0);
  // One month at 6 % on 10,000 costs 50, so a payment of 10 cannot cover it and the debt would
  // grow forever. The value is set before Run so that the schedule has to cope with it.
  never->GetLoanProps()->ConstPay = 10;
  const auto& n = Run(never);
  EXPECT_LE(n.Count(), 12 * 101 + 2);
  EXPECT_GT(n.Count(), 0);
}

TEST_F(LoanSchedule, ALoanEndingEarlyIsPaidOffCancelledOrHandedOn) {
  auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2024, 1, 15), 10, 0), EncodeDate(2025, 6, 30));
  const auto& s = Run(loan);
  const TMortPaymentRec* last = s.Get(s.Count() - 1);
  EXPECT_EQ(last->PayDate, EncodeDate(2025, 6, 30));
  // Eighteen payments run from 15 January 2024 to 15 June 2025, so 10,200 is still owed when the
  // loan ends on the 30th and is paid in a row of its own.
  EXPECT_NEAR(last->Val, 12000 - 18 * 100, 1e-6);  // the whole amount owed
  EXPECT_DOUBLE_EQ(last->Val, last->Princ);
  EXPECT_DOUBLE_EQ(last->Balance, 0);

  loan->CanCancel = true;
  const auto& c = Run(loan);
  // A loan that can be cancelled ends without the payoff: its closing row has a value of zero,
  // where the run before paid 10,200.
  EXPECT_DOUBLE_EQ(c.Get(c.Count() - 1)->Val, 0);

  // Under an asset whose end-year transfer to a corporation takes over its liabilities the
  // balance is handed on.
  TFinItem* asset = fx.NewItem(103);
  asset->SetdtStart(EncodeDate(2020, 1, 1));
  asset->SetdtEnd(EncodeDate(2025, 6, 30));
  TBenef transfer;
  transfer.Participant = fx.Paul;
  transfer.DspType = DSPTRANSCORP;
  transfer.SetDspDate(EncodeDate(2025, 6, 30));
  transfer.DSPTransferLiab = true;
  // The disposition is stored on the asset before the loan under it is created and run, because
  // the loan's answer to PayOffOnEndDate depends on it.
  asset->EncodeDisp(&transfer, -1, -1);
  auto* held = NewLoan(LoanTerms(12000, EncodeDate(2024, 1, 15), 10, 0), EncodeDate(2025, 6, 30),
                       loans::kMortgage, asset);
  // Everything after this relies on the loan seeing the transfer. If it still wanted to pay off at
  // its end, the schedule would close with a payoff row instead.
  ASSERT_FALSE(held->PayOffOnEndDate());
  const auto& h = Run(held);
  // The list stops at the last regular payment, with no row on 30 June. The unpaid 10,200 is
  // reported as text in the settings, where the transfer can pick it up.
  EXPECT_EQ(h.Get(h.Count() - 1)->PayDate, EncodeDate(2025, 6, 15));
  EXPECT_NEAR(StrToFloatDefDot(held->SpecProps().Values("TransferBalance"), 0), 12000 - 18 * 100, 1e-6);
}

TEST_F(LoanSchedule, YearEndPrepaymentsFollowThePercentage) {
  // The entered value is limited to the range 0 to 25: minus 1 counts as no prepayment and 40 as
  // 25 %. For the first year that means 1,080 at 10 % and 2,700 at 25 %, both taken from the
  // 10,800 still owed after December's payment.
  struct Case {
    double value;
    double percent;
  } cases[] = {{10, 10}, {-1, 0}, {40, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A past start: the percentage applies to the past years too.
    auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2022, 1, 1), 10, 0, RepayEQU), 0);
    loan->Prepayments->SetValue(c.value);
    const auto& s = Run(loan);
    const TMortPaymentRec* pre = On(s, EncodeDate(2022, 12, 31));
    if (c.percent == 0) {
      // A percentage of zero gives no row at all, not a row with a zero amount.
      EXPECT_EQ(pre, nullptr);
      continue;
    }
    ASSERT_NE(pre, nullptr);
    // 12 payments of 100 repaid 1200 of 12000 in 2022.
    EXPECT_DOUBLE_EQ(pre->Val, RoundToDecimals(10800 * c.percent, 0) / 100);
    EXPECT_DOUBLE_EQ(pre->Princ, pre->Val);
    EXPECT_DOUBLE_EQ(pre->Balance, 10800 - pre->Val);
    // The percentage is applied again at the next year end, not just once.
    EXPECT_NE(On(s, EncodeDate(2023, 12, 31)), nullptr);
  }
  // A pay of a past year stops the percentage for that year; an entered future one is paid.
  auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2022, 1, 1), 10, 0, RepayEQU), 0);
  loan->Prepayments->SetValue(10);
  // The 999 entered for 2022 is not paid itself; its presence merely suppresses the 10 % for that
  // year. The 500 for 2024 replaces the percentage and appears as the prepayment of that year.
  fx.AddPay(loan->Prepayments, 2022, 999);
  fx.AddPay(loan->Prepayments, 2024, 500);
  const auto& s = Run(loan);
  EXPECT_EQ(On(s, EncodeDate(2022, 12, 31)), nullptr);
  ASSERT_NE(On(s, EncodeDate(2024, 12, 31)), nullptr);
  EXPECT_DOUBLE_EQ(On(s, EncodeDate(2024, 12, 31))->Val, 500);
}

TEST_F(LoanSchedule, DeferredPaymentsGrowTheLoan) {
  auto t = LoanTerms(10000, EncodeDate(2024, 3, 1), 5, 12);
  t->DeferMortgagePayments = true;
  t->DeferralStartDate = EncodeDate(2024, 3, 1);
  // The deferral begins on the loan's first payment date, so three months cover rows 0 to 2 and
  // row 3 is the first with a payment.
  t->DeferralPeriod = 3;
  auto* loan = NewLoan(std::move(t), 0);
  const auto& s = Run(loan);
  double owed = 10000;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(s.Get(i)->Val, 0);
    // Interest at 1 % a month is rounded to cents and added to the debt, so it compounds: 10,000
    // becomes 10,100, then 10,201, then 10,303.01.
    owed += RoundToDecimals(owed * 0.01, 2);
    EXPECT_NEAR(s.Get(i)->Balance, owed, 1e-6);
  }
  EXPECT_GT(s.Get(3)->Val, 0);
}

TEST_F(LoanSchedule, AnEnteredBalanceReplacesTheProjectedOneOnce) {
  auto t = LoanTerms(120000, EncodeDate(2020, 1, 1), 10, 0, RepayEQU);
  // The flag makes CurrBalance count. The 5,000 stands in for the projected debt just before the
  // January 2024 payment, which brings it to 4,000; four more payments of 1,000 end the loan on 1
  // May. If the entered figure were applied again at later payments, the balance would not reach
  // zero.
  t->CurrBalanceChanged = true;
  t->CurrBalance = 5000;
  auto* loan = NewLoan(std::move(t), 0);
  const auto& s = Run(loan);
  const TMortPaymentRec* jan = On(s, EncodeDate(2024, 1, 1));
  ASSERT_NE(jan, nullptr);
  EXPECT_DOUBLE_EQ(jan->Balance, 4000);
  EXPECT_EQ(s.Get(s.Count() - 1)->PayDate, EncodeDate(2024, 5, 1));
  EXPECT_DOUBLE_EQ(StrToFloatDefDot(loan->SpecProps().Values("CurrBalCalc"), -1), 4000);
}

TEST_F(LoanSchedule, AnOwnersEstatePaysItsShareAtDeath) {
  fx.Paul->LifeExp = EncodeDate(2026, 6, 10);
  auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2024, 1, 1), 10, 0, RepayEQU), 0);
  const auto& s = Run(loan);
  const TMortPaymentRec* june = On(s, EncodeDate(2026, 6, 1));
  ASSERT_NE(june, nullptr);
  // Paul dies on 10 June 2026, and the payment row of that month settles the debt. Twenty-nine
  // payments from January 2024 to May 2026 leave 9,100. The text pairs a participant's number with
  // the amount that participant's estate pays.
  EXPECT_EQ(june->EstDbt, "2=" + FloatToStrDot(12000 - 29 * 100));
  EXPECT_EQ(s.Get(s.Count() - 1), june);  // nothing is left to pay

  // Creditor insurance pays the balance instead.
  loan->IsInsured = true;
  loan->SetdtEnd(EncodeDate(2040, 12, 31));
  const auto& i = Run(loan);
  const TMortPaymentRec* paid = On(i, EncodeDate(2026, 7, 1));
  ASSERT_NE(paid, nullptr);
  // Insurance pays a month later than the estate would: the June payment is still made, so 30
  // payments leave 9,000, and the benefit appears on 1 July.
  EXPECT_NEAR(paid->InsBenef, 12000 - 30 * 100, 1e-6);
  EXPECT_TRUE(paid->EstDbt.empty());
}

TEST_F(LoanSchedule, CapitalisedInterestGrowsTheBalanceAndIsPaidAtTheEnd) {
  auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2024, 1, 1), 1, 12, RepayEQU), 0);
  loan->CapitalizeInterests = true;
  const auto& s = Run(loan);
  // Equal parts of 1,000; the interest of each month is added to what is owed instead of paid.
  EXPECT_DOUBLE_EQ(s.Get(0)->Val, 1000);
  EXPECT_DOUBLE_EQ(s.Get(0)->Balance, 11000 + 120);
  EXPECT_DOUBLE_EQ(s.Get(1)->Balance, 10000 + 120 + RoundToDecimals(11120 * 0.01, 2));
  EXPECT_DOUBLE_EQ(loan->GetLoanProps()->IntSum, 0);
  double cap = 0, owed = 12000;
  // Repeats the expected arithmetic: interest is charged on principal plus earlier capitalised
  // interest, before the month's 1,000 is deducted. The first two additions are 120 and 111.20.
  // Swapping the two steps would start from 11,000 and miss the real total.
  for (int i = 0; i < 12; ++i) {
    cap += RoundToDecimals((owed + cap) * 0.01, 2);
    owed -= 1000;
  }
  // The capitalised interest is repaid on 31 December of the last payment's year.
  const TMortPaymentRec* last = s.Get(s.Count() - 1);
  EXPECT_EQ(last->PayDate, EncodeDate(2024, 12, 31));
  EXPECT_NEAR(last->Val, cap, 1e-6);
  // The closing row repays nothing but capitalised interest, so its principal is zero although its
  // value is not.
  EXPECT_DOUBLE_EQ(last->Princ, 0);
}

TEST_F(LoanSchedule, AMortgageRenewsAtTheEndOfItsTerm) {
  auto t = LoanTerms(100000, EncodeDate(2024, 2, 1), 25, 6);
  t->TermYears = 5;
  // The rate after renewal differs from the first one so that the two parts of the schedule can be
  // told apart. Sixty payments from February 2024 to January 2029 use 6 %, and the 240 from
  // February 2029 on use 8 %.
  t->RemIntRate = 8;
  auto* loan = NewLoan(std::move(t), 0);
  loan->LoanTypes = {LN_MRG};
  const auto& s = Run(loan);
  const TLoanProps& T = *loan->GetLoanProps();
  EXPECT_DOUBLE_EQ(T.RemAmort, 20);
  const TMortPaymentRec* before = On(s, EncodeDate(2029, 1, 1));
  const TMortPaymentRec* renewed = On(s, EncodeDate(2029, 2, 1));
  ASSERT_NE(before, nullptr);
  ASSERT_NE(renewed, nullptr);
  // The renewal starts from the balance after the last payment of the old term, so the new payment
  // is worked out from the debt really left over the 20 remaining years, not from the original
  // amount.
  EXPECT_DOUBLE_EQ(T.RemLoanValue, before->Balance);
  const double cR = std::pow(1.04, 1.0 / 6) - 1;
  EXPECT_DOUBLE_EQ(T.RemConstPay, RoundToDecimals(TMortgage::BLNDPay(240, cR, before->Balance), 2));
  EXPECT_DOUBLE_EQ(renewed->Val, T.RemConstPay);
  EXPECT_DOUBLE_EQ(renewed->Val - renewed->Princ, RoundToDecimals(before->Balance * cR, 2));
  EXPECT_GT(T.RemConstPay, before->Val);  // the higher rate costs more
  EXPECT_EQ(s.Get(s.Count() - 1)->PayDate, EncodeDate(2049, 1, 1));
  EXPECT_DOUBLE_EQ(s.Get(s.Count() - 1)->Balance, 0);
}

TEST_F(LoanSchedule, ALinkedPolicyRepaysTheLoanAfterTheInsuredsDeath) {
  fx.Paul->LifeExp = EncodeDate(2030, 6, 1);
  zqtest::AddPolicyEntries(*fx.Chart);
  auto* policy = ItemAs<TInsurance>(fx.NewItem(zqtest::policies::kPolicy));
  ASSERT_NE(policy, nullptr);
  // The loan finds its policy by this number, so it must be set before it is copied into InsUID
  // below.
  policy->SetUID(777001);
  for (auto r : {zqtest::policies::kExpense, zqtest::policies::kBenefits, zqtest::policies::kBenefVal})
    fx.NewItem(zqtest::policies::kPolicy + r, policy);
  // Runs after the role children exist, and the policy's Benefits, Expense and BenefVal are used
  // only afterwards.
  policy->AfterLoaded();
  auto insured = std::make_unique<TBenef>();
  insured->Participant = fx.Paul;
  // The list takes ownership through release, so the pointer must not be used or freed here
  // afterwards.
  policy->Benefits->Benefs()->Add(insured.release());
  for (int y = 2024; y <= 2040; ++y) fx.AddPay(policy->Expense, y, 1000);  // covered 2024 to 2040
  auto t = LoanTerms(120000, EncodeDate(2024, 1, 1), 20, 0, RepayEQU);
  t->InsUID = policy->UID();
  auto* loan = NewLoan(std::move(t), 0);
  struct Case {
    const char* name;
    // Payments of 500 from January 2024 to December 2030 are 84 and leave 78,000. A larger benefit
    // is cut to that debt and a smaller one is used in full. One of 77,999.50 counts as the whole
    // 78,000, since a gap of less than a dollar is treated as paid.
    double benefit;
    double applied;
  } cases[] = {{"a benefit above the balance", 1e6, 120000 - 84 * 500},
               {"a smaller benefit", 10000, 10000},
               {"within a dollar of the balance", 120000 - 84 * 500 - 0.5, 120000 - 84 * 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The policy is shared by the cases, so the previous benefit has to go before the next one is
    // entered.
    policy->BenefVal->ClearPays();
    fx.AddPay(policy->BenefVal, 2030, c.benefit);  // the benefit of the death's year
    const auto& s = Run(loan);
    const TMortPaymentRec* jan = On(s, EncodeDate(2031, 1, 1));
    ASSERT_NE(jan, nullptr);
    EXPECT_NEAR(jan->InsBenef, c.applied, 1e-6);
    for (int i = 0; i < s.Count(); ++i) EXPECT_TRUE(s.Get(i)->EstDbt.empty());  // no estate payment
    // After a partial benefit 68,000 remains, so regular payments must go on beyond January 2031.
    if (c.applied < 120000 - 84 * 500) { EXPECT_GT(s.Get(s.Count() - 1)->PayDate, EncodeDate(2031, 1, 1)); }
  }
}

TEST_F(LoanSchedule, AJointTenantsPartPassesToTheSurvivor) {
  fx.Paul->LifeExp = EncodeDate(2030, 6, 10);
  TFinItem* home = fx.NewItem(103);
  home->SetdtStart(EncodeDate(2024, 1, 1));
  home->SetdtEnd(EncodeDate(2060, 12, 31));
  home->Ownership = fx.NewItem(100, home);
  for (int y = 2024; y <= 2060; ++y) fx.AddPay(home->Ownership, y, 0, {{fx.Paul, 50}, {fx.Mary, 50}});
  home->Ownership->SpecProps().SetValue("JTWROS", "1");
  auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2024, 1, 1), 10, 0, RepayEQU), EncodeDate(2040, 12, 31),
                       loans::kMortgage, home);
  for (TBenef* b : *home->Ownership->Benefs())
    if (b->Participant == fx.Paul) {
      b->Clear();
      b->AddShare(fx.Mary, 100);
      b->EstDbt = true;  // an estate debt: without the joint tenancy Paul's estate would pay
    }
  // Writes the changed beneficiaries to the text form and reads them back, so that the stored text
  // and the objects agree before the loan consults them.
  home->Ownership->BenefsToStr();
  home->Ownership->StrToBenefs(false, false);
  TStringList estate;
  loan->ListEstPaid(estate);
  ASSERT_GE(estate.Count(), 1);
  // The name is the year and month of death. The leading minus marks a share that passes to a
  // surviving owner instead of being paid by an estate; the value is its percentage and the object
  // is the person who takes it over.
  EXPECT_EQ(estate.Names(0), "-2030.06");
  EXPECT_DOUBLE_EQ(StrToFloatDefDot(estate.ValueFromIndex(0), 0), 50);
  EXPECT_EQ(estate.Objects(0), fx.Mary);
  const auto& s = Run(loan);
  const TMortPaymentRec* june = On(s, EncodeDate(2030, 6, 1));
  ASSERT_NE(june, nullptr);
  EXPECT_TRUE(june->EstDbt.empty());
  // The June row records the handover in Trans and leaves EstDbt empty, so the two outcomes are
  // kept in separate fields.
  EXPECT_EQ(june->Trans.substr(0, 2), "3=");
  // Owned in common, Paul's estate pays his half.
  home->Ownership->SpecProps().SetValue("JTWROS", "0");
  loan->ListEstPaid(estate);
  // The same list is passed in again and must come back with one entry, so ListEstPaid has to
  // replace what the list held.
  ASSERT_EQ(estate.Count(), 1);
  EXPECT_EQ(estate.Names(0), "2030.06");
  EXPECT_EQ(estate.Objects(0), fx.Paul);
}

// The schedule from its terms and inputs alone, without an item or a plan.
TEST(LoanScheduleAlone, BuildsFromTermsTodayDeathAndEstateList) {
  auto t = LoanTerms(120000, EncodeDate(2024, 1, 1), 10, 0, RepayEQU);
  TScheduleInputs in;
  in.Today = EncodeDate(2024, 6, 15);
  in.LoanEnd = EncodeDate(2040, 12, 31);
  TParticipant heir;
  heir.ID = 9;
  TStringList estate;
  estate.AddObject("2026.06=50", &heir);  // half the balance paid by an estate in June 2026
  in.Estate = &estate;
  std::vector<std::pair<std::int32_t, double>> booked;
  // Asked with a year and the amount still owed, it answers with the prepayment. A zero books
  // nothing, which is why the second callback is expected to report 2025 alone: 9,600, a tenth of
  // the 96,000 left after 24 payments.
  in.YearEndPrepayment = [](std::int32_t Year, double Owed) { return Year == 2025 ? Owed / 10 : 0; };
  in.PrepaymentBooked = [&](std::int32_t Year, double Amount) { booked.emplace_back(Year, Amount); };
  TOwnedList<TMortPaymentRec> out;
  TScheduleResult r = TMortgage::BuildSchedule(*t, in, out);
  ASSERT_TRUE(r.Built);
  EXPECT_DOUBLE_EQ(t->ConstPay, 1000);
  // The balance on the last payment before today (1 June 2024).
  EXPECT_DOUBLE_EQ(r.CurrBalCalc, 120000 - 6 * 1000);
  ASSERT_EQ(booked.size(), 1u);
  EXPECT_EQ(booked[0].first, 2025);
  EXPECT_DOUBLE_EQ(booked[0].second, (120000 - 24 * 1000) / 10.0);
  const TMortPaymentRec* june = nullptr;
  for (int i = 0; i < out.Count(); ++i)
    if (out.Get(i)->PayDate == EncodeDate(2026, 6, 1)) june = out.Get(i);
  ASSERT_NE(june, nullptr);
  // After 2025's prepayment 86,400 is owed, and five payments to May 2026 bring it to 81,400. The
  // estate's half is 40,700, written with the heir's number in front.
  const double owed = 120000 - 24 * 1000 - 9600 - 5 * 1000;
  EXPECT_EQ(june->EstDbt, "9=" + FloatToStrDot(RoundToDecimals(50 * owed, 0) / 100));
  EXPECT_DOUBLE_EQ(june->Princ, 500);  // the regular payment is cut by the estate's share
  // The caller's list is changed by the build, so a second build with the same inputs no longer
  // sees this estate payment.
  EXPECT_EQ(estate.Count(), 0);       // the entry is consumed
  EXPECT_DOUBLE_EQ(out.Get(out.Count() - 1)->Balance, 0);

  // Without an ownership nothing is built; a balance handed on is reported, not paid off.
  in.OwnershipHasPays = false;
  EXPECT_FALSE(TMortgage::BuildSchedule(*t, in, out).Built);
  // The list still held the first schedule, so a refused build must also empty it.
  EXPECT_EQ(out.Count(), 0);
  in.OwnershipHasPays = true;
  in.PayOffOnEndDate = false;
  in.LoanEnd = EncodeDate(2024, 12, 31);
  // The callback may be left unset; the year end then passes without a prepayment.
  in.YearEndPrepayment = nullptr;
  r = TMortgage::BuildSchedule(*t, in, out);
  EXPECT_TRUE(r.Transferred);
  // Twelve payments in 2024 leave 108,000, which is reported in the result because the loan is not
  // to be paid off at its end.
  EXPECT_DOUBLE_EQ(r.TransferBalance, 120000 - 12 * 1000);
}

}  // namespace

// The line of credit: the events of a year, the cuts to the limit and the balance, draws, the
// schedule's text, the users list, and the loans secured by a life policy.
#include "items/loans/ZQFnLineOfCredit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/loans/PolicyFixture.h"

using namespace zq;

namespace zqtest {
namespace {

// Builds on PolicyTest because several loans need a policy as their parent. The tests work at two
// levels: Year fills the inputs of the static ProjectYear, which needs no plan item, while NewLine
// builds a full item whose CalcAll goes through the years and writes its results into the pays of
// the role children.
class LineOfCredit : public PolicyTest {
protected:
  // A line (or policy loan) of the entry with its role children, settings and an ownership pay
  // of every year from 2024 to 2030 paid by Paul.
  template <class T = TLineOfCredit>
  T* NewLine(std::int32_t EntryID, TFinItem* Parent, std::initializer_list<std::pair<const char*, const char*>> Settings) {
    auto* l = ItemAs<T>(fx.NewItem(EntryID, Parent));
    EXPECT_NE(l, nullptr);
    l->SetdtStart(EncodeDate(2024, 1, 1));
    l->SetdtEnd(EncodeDate(2030, 12, 31));
    // A child is made for each role in the chart entry. Entries added to the chart by a test
    // therefore have to be there before NewLine is called, or the line lacks those roles.
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), l);
      c->SetdtStart(l->dtStart());
      c->SetdtEnd(l->dtEnd());
    }
    for (auto& [k, v] : Settings) l->SpecProps().SetValue(k, v);
    l->DecodeSpecProps();
    // Loading binds the role members, Ownership among them, so it has to come before the pays are
    // added to it. They start at 0, and a later CalcAll fills in the balance of each year.
    l->AfterLoaded();
    for (int y = 2024; y <= 2030; ++y) fx.AddPay(l->Ownership, y, 0, {{fx.Paul, 100}});
    return l;
  }
  // The year is 2025 while start and today lie in 2024, so the whole year is still ahead and no
  // instalment counts as already made. Inputs not set here keep their defaults.
  static TLineYearInputs Year(double Balance, double Rate, double MinPay) {
    TLineYearInputs in;
    in.Year = 2025;
    in.Balance = Balance;
    in.Rate = Rate;
    in.MinPay = MinPay;
    in.Start = EncodeDate(2024, 1, 1);
    in.Today = EncodeDate(2024, 1, 1);
    return in;
  }
};

TEST_F(LineOfCredit, MinimumPaymentsMonthlyExceptInsideTheDeferral) {
  TLineYearInputs in = Year(10000, 0, 0.03);
  TLineYearResult r = TLineOfCredit::ProjectYear(in);
  // Each month pays 3 % of what is then owed, so 97 % remains and twelve months leave 10000 x
  // 0.97^12, about 6938. At a rate of 0 the payments are all principal.
  EXPECT_NEAR(r.Balance, 10000 * std::pow(0.97, 12), 1e-6);
  EXPECT_NEAR(r.Principal, 10000 - r.Balance, 1e-6);
  ASSERT_EQ(r.Rows.size(), 12u);
  EXPECT_NEAR(r.Rows[0].Princ, 300, 1e-9);

  in.Rate = 0.12;
  in.Defer = true;
  in.DeferralStart = EncodeDate(2025, 1, 1);
  in.DeferralMonths = 6;  // January to June: interest added, nothing paid
  r = TLineOfCredit::ProjectYear(in);
  // 12 % a year is 1 % a month. Six deferred months add it to the balance, about 10615, and the
  // normal months start from there.
  const double afterDeferral = 10000 * std::pow(1.01, 6);
  double b = afterDeferral, interest = 0;
  for (int m = 0; m < 6; ++m) {
    // Interest is taken on the balance before the month's payment, and the 3 % cuts the principal
    // in full. The sum starts at 0 after the deferral, so the interest added in the deferred
    // months is not part of the year's Interest.
    interest += b * 0.01;
    b -= b * 0.03;
  }
  EXPECT_NEAR(r.Balance, b, 1e-6);
  EXPECT_NEAR(r.Interest, interest, 1e-6);
  EXPECT_EQ(r.Rows.size(), 6u);  // the deferred months write no row
}

TEST_F(LineOfCredit, TheYearOfTodayAppliesEachInstalmentOnce) {
  TLineYearInputs in = Year(1000, 0, 0);  // today's balance, after the instalments before today
  in.Year = 2025;
  in.Today = EncodeDate(2025, 7, 15);
  // PayDown is the total of the year, here split into twelve instalments of 100. The one of July
  // still counts although today is the 15th, so six of them come off the 1000. PaidDown reports
  // the whole year's 1200, including the six that the balance already reflects.
  in.PayDown = 1200;
  in.PayDownMonths = 1;
  const TLineYearResult r = TLineOfCredit::ProjectYear(in);
  EXPECT_NEAR(r.Balance, 400, 1e-9);  // 1000 less the six instalments from July
  EXPECT_NEAR(r.PaidDown, 1200, 1e-9);
}

TEST_F(LineOfCredit, InterestFallsBeforeAPayDownOfTheSameDay) {
  TLineYearInputs in = Year(1200, 0.12, 0);
  in.PayType = 1;
  // Interest and pay-down both come once a year and fall on the same day. Interest is 12 % of 1200
  // = 144; with the pay-down applied first there would be no balance left to charge.
  in.InterestMonths = 12;
  in.PayDown = 1200;
  in.PayDownMonths = 12;
  const TLineYearResult r = TLineOfCredit::ProjectYear(in);
  ASSERT_EQ(r.Rows.size(), 2u);
  EXPECT_NEAR(r.Rows[0].Val, 144, 1e-9);  // on the whole balance
  EXPECT_NEAR(r.Rows[1].Prepayment, 1200, 1e-9);
}

TEST_F(LineOfCredit, DrawsAndPayDownsAreCutToTheLimitAndTheBalance) {
  auto* l = NewLine(lines::kLine, nullptr, {{"BAL", "4000"}, {"L", "5000"}, {"PAYTYPE", "1"}});
  fx.AddPay(l->Income, 2024, 3000);
  fx.AddPay(l->PayDowns, 2025, 9000);
  // CalcAll writes the cut amounts back into the pays. The room is 5000 - 4000 = 1000, so the draw
  // of 3000 becomes 1000; the 5000 then owed is the most that the pay-down of 9000 can take in
  // 2025.
  l->CalcAll(false);
  EXPECT_DOUBLE_EQ(l->Income->PayByYear(2024)->NomVal(), 1000);
  EXPECT_DOUBLE_EQ(l->Ownership->PayByYear(2024)->NomVal(), 5000);
  EXPECT_DOUBLE_EQ(l->PayDowns->PayByYear(2025)->NomVal(), 5000);
  EXPECT_DOUBLE_EQ(l->Ownership->PayByYear(2025)->NomVal(), 0);
  ASSERT_NE(l->Liabilities->PayByYear(2024), nullptr);
  EXPECT_DOUBLE_EQ(l->Liabilities->PayByYear(2024)->NomVal(), 5000);
  // With position 0, rfind can match only at the start, so this checks how the text begins and
  // leaves the rest open.
  EXPECT_EQ(l->SpecProps().Values("RPT_R").rfind("F:0,AA:2,P:0,IP:0,PS:5000,S:5000,", 0), 0u) << l->SpecProps().Values("RPT_R");
}

TEST_F(LineOfCredit, RoomToDrawAndTheGrossedUpDraw) {
  auto* l = NewLine(lines::kLine, nullptr, {{"BAL", "4000"}, {"L", "0"}});
  l->Ownership->PayByYear(2026)->SetNomVal(4000);
  // A limit of 0 means no limit, so the room is the largest double less the balance. At that size
  // 4000 is lost in rounding, and the result equals the maximum itself.
  EXPECT_DOUBLE_EQ(l->CanDrawInYear(2026), std::numeric_limits<double>::max() - 4000);
  l->SpecProps().SetValue("L", "3000");
  EXPECT_DOUBLE_EQ(l->CanDrawInYear(2026), 0);  // never negative
  l->SpecProps().SetValue("I", "6");
  // The draw has to cover its own interest: 100 / (1 - 0.06) is about 106.38, and 6 % of that is
  // the 6.38 above the 100 wanted.
  EXPECT_NEAR(l->AdjustWDToInt(2026, 100), 100 / 0.94, 1e-9);
  // Interest and minimum payment both reduce the divisor: 1 - 0.06 - 0.94 = 0, and with 150 it is
  // -0.56. The draw is then returned as it was asked for, not divided.
  for (const char* mp : {"94", "150"}) {  // a divisor of 0 or below grosses nothing up
    l->SpecProps().SetValue("MP", mp);
    EXPECT_DOUBLE_EQ(l->AdjustWDToInt(2026, 100), 100) << mp;
  }
}

TEST_F(LineOfCredit, AnAutomaticDrawChangedByTenOrLessIsNotRecalculated) {
  auto* l = NewLine(lines::kLine, nullptr, {{"BAL", "0"}, {"PAYTYPE", "1"}});
  // With false the amount replaces the year's draw; with true, as below, it is added to it. The
  // pay is marked "AUTO", which lets ClearAutoDraws find it again.
  l->SetPaidVal(2026, false, 1000);
  EXPECT_EQ(l->Income->PayByYear(2026)->Props(), "AUTO");
  EXPECT_DOUBLE_EQ(l->Ownership->PayByYear(2026)->NomVal(), 1000);
  l->SetPaidVal(2026, true, 10);
  EXPECT_DOUBLE_EQ(l->Income->PayByYear(2026)->NomVal(), 1010);
  EXPECT_DOUBLE_EQ(l->Ownership->PayByYear(2026)->NomVal(), 1000);  // no recalculation
  // A change of 11 is above the threshold and recalculates from the stored draw, so the 10 held
  // back before is caught up: 1000 + 10 + 11 = 1021.
  l->SetPaidVal(2026, true, 11);
  EXPECT_DOUBLE_EQ(l->Ownership->PayByYear(2026)->NomVal(), 1021);
  l->ClearAutoDraws();
  EXPECT_EQ(l->Income->PayByYear(2026), nullptr);
}

TEST_F(LineOfCredit, TheScheduleTextKeepsDateInterestAndPayDownOnly) {
  auto* l = NewLine(lines::kLine, nullptr, {{"BAL", "10000"}, {"I", "12"}, {"MP", "3"}});
  fx.AddPay(l->PayDowns, 2024, 1200);
  l->CalcAll(false);
  ASSERT_GT(l->Payments.Count(), 0);
  // The rows are written to the "PMTS" setting here, so this call has to come after CalcAll, which
  // makes them, and before the text is read.
  l->EncodeSpecProps();
  TOwnedList<TMortPaymentRec> back;
  TLineOfCredit::StrToPayments(l->SpecProps().Values("PMTS"), back);
  ASSERT_EQ(back.Count(), l->Payments.Count());
  for (int i = 0; i < back.Count(); ++i) {
    EXPECT_DOUBLE_EQ(back.Get(i)->PayDate, l->Payments.Get(i)->PayDate);
    EXPECT_NEAR(back.Get(i)->Val, l->Payments.Get(i)->Val, 1e-9);
    EXPECT_NEAR(back.Get(i)->Prepayment, l->Payments.Get(i)->Prepayment, 1e-9);
    EXPECT_EQ(back.Get(i)->Princ, 0);
    EXPECT_EQ(back.Get(i)->Balance, 0);
  }
  // Three separators give four rows, and the empty third part is a row as well. The list still
  // held the rows read before, so the count of 4 shows that reading replaces them. A field that
  // can't be read becomes 0 without dropping its row or moving the others.
  TLineOfCredit::StrToPayments("x;;|1e999;2|;|9e99;1;1", back);  // damaged: defaults, no fault
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.Get(0)->PayDate, 0);
  EXPECT_EQ(back.Get(1)->Val, 2);
  EXPECT_EQ(back.Get(3)->PayDate, 0);  // out of the calendar
  EXPECT_EQ(back.Get(3)->Prepayment, 1);
}

TEST_F(LineOfCredit, RebuildingTheUsersKeepsThePairsAfterThePolicy) {
  TInsurance* policy = NewPolicy(100000);
  policy->SetUID(91001);
  TInsurance* other = NewPolicy(100000);
  TFinItem* user = fx.NewItem(100);
  auto* l = NewLine(lines::kLine, nullptr, {});
  // The line refers to its policy by UID and not by pointer, which is why the policy was given one
  // above.
  l->InsUID = policy->UID();
  const auto pair = [](TFinItem* i) { return std::to_string(i->Entry()->EntryID) + ":" + std::to_string(i->ItemID()); };
  // Each user is written as entry ID and item ID. The policy not linked to the line stands before
  // the linked one and goes, as does the pair with item 999999; the linked policy and the user
  // after it stay, in their order.
  l->SpecProps().SetValue("USEDBY", pair(other) + "," + pair(policy) + ",100:999999," + pair(user));
  l->FinishEdit();
  EXPECT_EQ(l->SpecProps().Values("USEDBY"), pair(policy) + "," + pair(user));
}

TEST_F(LineOfCredit, AutomaticPayDownNeverReturnsMoreCashThanItHad) {
  auto* l = NewLine(lines::kLine, nullptr, {{"BAL", "5000"}, {"I", "10"}, {"PAYTYPE", "1"}});
  l->PayDowns->SpecProps().SetValue("FREQ", "1");
  // The balances have to be calculated first, because an automatic pay-down is limited by what the
  // year owes.
  l->CalcAll(false);
  double used = 0;
  // The return value is the cash that remains, and used reports what was spent. The 20000 offered
  // is far more than the line owes, so the rest has to come back, and never more than was given.
  const double left = l->SetAutoPayDown(20000, 2026, fx.Paul, used);
  EXPECT_GE(left, 0);
  EXPECT_LE(left, 20000);
  EXPECT_GT(used, 0);
  EXPECT_DOUBLE_EQ(l->SetAutoPayDown(100, 2035, fx.Paul, used), 100);  // no balance that year
  // used still held the amount of the first call. It has to be set to 0 when nothing is paid, or
  // the caller would count that amount twice.
  EXPECT_EQ(used, 0);
}

TEST_F(LineOfCredit, TheLimitFollowsTheExpensesTheParentFinances) {
  TFinItem* parent = fx.NewItem(101);  // a financed item
  parent->SetdtStart(EncodeDate(2025, 3, 1));
  parent->SpecProps().SetValue("CurVal", "40000");
  parent->SpecProps().SetValue("HASH", "h1");
  auto* l = NewLine(lines::kLine, parent, {});
  // The parent's value becomes the limit and also a draw in the year the parent starts. The draw's
  // Props keep the parent's hash with the amount, and that is how a later run knows the expense
  // again.
  l->CalcAll(true);
  EXPECT_EQ(l->SpecProps().Values("L"), "40000");
  ASSERT_NE(l->Income->PayByYear(2025), nullptr);
  EXPECT_EQ(l->Income->PayByYear(2025)->Props(), "h1,40000,40000");
  l->CalcAll(false);  // a known expense raises nothing
  EXPECT_EQ(l->SpecProps().Values("L"), "40000");
  // The hash decides whether an expense is new, not its amount. The new 10,000 is added to the
  // limit of 40,000 rather than replacing it.
  parent->SpecProps().SetValue("HASH", "h2");  // a new expense
  parent->SpecProps().SetValue("CurVal", "10000");
  l->CalcAll(false);
  EXPECT_EQ(l->SpecProps().Values("L"), "50000");
  parent->SetdtStart(EncodeDate(2023, 3, 1));  // dated before this year: no draw, no raise
  // The hash is new again, so the date alone keeps the limit at 50,000.
  parent->SpecProps().SetValue("HASH", "h3");
  l->CalcAll(false);
  EXPECT_EQ(l->SpecProps().Values("L"), "50000");
}

TEST_F(LineOfCredit, PolicyLoansFollowTheCashValue) {
  TInsurance* policy = NewPolicy(100000, {policies::kCashVal});
  Insure(policy, {{fx.Paul, {}}});
  auto* bank = NewLine<TInsBLoan>(policies::kBankLoan, policy, {{"BAL", "3000"}, {"PCNT", "50"}});
  // This loan is its own ownership: the pays that NewLine adds through Ownership lie on the loan
  // itself.
  EXPECT_EQ(bank->Ownership, bank);
  EXPECT_DOUBLE_EQ(bank->GetBal(), 0);  // no cash value in the start year
  // NotifyEdit writes the balance of 0 over the stored 3000. That is why "BAL" is set again below,
  // once the policy has a cash value in the start year.
  bank->NotifyEdit();
  EXPECT_EQ(bank->SpecProps().Values("BAL"), "0");
  fx.AddPay(policy->CashVal, 2024, 8000);
  fx.AddPay(policy->CashVal, 2026, 10000);
  bank->SpecProps().SetValue("BAL", "3000");
  EXPECT_DOUBLE_EQ(bank->GetBal(), 3000);
  // The limit is the "PCNT" share of the year's cash value: 50 % of 10,000. The policy loan
  // further down has no such setting and may use the whole 10,000.
  EXPECT_DOUBLE_EQ(bank->Limit(2026), 5000);
  bank->LimitDisabled = true;
  EXPECT_DOUBLE_EQ(bank->Limit(2026), std::numeric_limits<double>::max());

  auto* ploan = NewLine<TInsPLoan>(policies::kPolicyLoan, policy, {{"BAL", "1000"}});
  EXPECT_DOUBLE_EQ(ploan->Limit(2026), 10000);
  // Paul is the insured, so the policy ends with his death in 2027. That year still counts, and
  // the years after it are disabled.
  fx.Paul->LifeExp = EncodeDate(2027, 6, 1);
  ploan->CalcAll(false);
  EXPECT_TRUE(ploan->Ownership->PayByYear(2027)->Enabled());
  ASSERT_NE(ploan->Ownership->PayByYear(2028), nullptr);  // disabled, not deleted
  EXPECT_FALSE(ploan->Ownership->PayByYear(2028)->Enabled());
}

TEST_F(LineOfCredit, GuaranteeFeeByOption) {
  TInsurance* policy = NewPolicy(100000, {policies::kCashVal});
  fx.AddPay(policy->CashVal, 2024, 50000);
  auto* sb = NewLine<TInsSBLoan>(policies::kGuaranteedLoan, policy, {{"BAL", "10000"}});
  sb->SetGuaranteeFeePer(2026, 3);
  sb->CalcAll(false);
  ASSERT_NE(sb->GuaranteeFee, nullptr);
  // The fee is a percent of the year's balance of 10,000. The 3 stored for 2026 holds for that
  // year alone, so 2025 uses 2 % and gives 200 while 2026 gives 300.
  EXPECT_DOUBLE_EQ(sb->GuaranteeFee->PayByYear(2025)->NomVal(), 200);  // 2 % without a stored one
  EXPECT_DOUBLE_EQ(sb->GuaranteeFee->PayByYear(2026)->NomVal(), 300);
  sb->LoanOption = SLO_TreatAsTaxableBenefit;
  // Under this option no fee is due, and the pays of the first run have to be removed, not just
  // left as they were.
  sb->CalcAll(false);
  EXPECT_EQ(sb->GuaranteeFee->Pays()->Count(), 0);

  sb->EncodeSpecProps();
  // 7 is not a known option and is read as the guarantee. The fee percent stored for 2026 still
  // comes through the same decoding.
  sb->SpecProps().SetValue("LoanOption", "7");
  sb->DecodeSpecProps();
  EXPECT_EQ(sb->LoanOption, SLO_Guarantee);
  EXPECT_DOUBLE_EQ(sb->GetGuaranteeFeePer(2026), 3);

  sb->SetAutoWDValue(2027, 500);
  // The amount is added to the year's draw and may be negative. 500 - 800 would be -300; the draw
  // stops at 0 instead of turning into a payment.
  sb->SetAutoWDValue(2027, -800);
  EXPECT_DOUBLE_EQ(sb->Income->PayByYear(2027)->NomVal(), 0);
  EXPECT_TRUE(sb->Empty() == false);  // it still has a balance
}

// The linked run's draws on a guaranteed loan: half the policy's cash value of 50,000 may be owed,
// and the loan owes 10,000 already. A draw stops at the room left under the limit; a year the
// loan holds no balance of (after its end) gets no draw; spare cash taken back is taken back.
TEST_F(LineOfCredit, AGuaranteedLoansDrawNeverPassesItsLimit) {
  TInsurance* policy = NewPolicy(100000, {policies::kCashVal});
  // The cash values run one year past the loan's end in 2030. In 2031 it is therefore the missing
  // balance, not a missing cash value, that stops the draw.
  for (int y = 2024; y <= 2031; ++y) fx.AddPay(policy->CashVal, y, 50000);
  auto* sb = NewLine<TInsSBLoan>(policies::kGuaranteedLoan, policy, {{"BAL", "10000"}, {"PCNT", "50"}});
  sb->CalcAll(false);
  ASSERT_DOUBLE_EQ(sb->Limit(2027), 25000);
  // A missing pay and a pay of 0 read the same here, so the checks don't depend on whether a
  // refused draw leaves a pay behind.
  const auto drawn = [&](std::int32_t Year) {
    const TPay* p = sb->Income->PayByYear(Year);
    return p ? p->NomVal() : 0.0;
  };
  sb->SetAutoWDValue(2027, 40000);
  EXPECT_DOUBLE_EQ(drawn(2027), 15000);
  // No CalcAll is called in between: SetAutoWDValue brings the balance up to date itself, and the
  // next call measures its room against 10,000 + 15,000.
  EXPECT_DOUBLE_EQ(sb->Ownership->PayByYear(2027)->NomVal(), 25000);
  sb->SetAutoWDValue(2027, 1000);  // no room left
  EXPECT_DOUBLE_EQ(drawn(2027), 15000);
  sb->SetAutoWDValue(2027, -5000);
  EXPECT_DOUBLE_EQ(drawn(2027), 10000);
  sb->SetAutoWDValue(2031, 5000);
  EXPECT_DOUBLE_EQ(drawn(2031), 0);
}

TEST_F(LineOfCredit, TheSaleOfTheLinkedAssetPaysTheLineOff) {
  // The asset entries have to be in the chart before the home is made, and the home needs its
  // children before AfterLoaded, which binds Sell.
  const FxAssetChart chart = AddAssetEntries(*fx.Chart);
  TFinItem* home = fx.NewItem(chart.Home);
  home->SetdtStart(EncodeDate(2024, 1, 1));
  home->SetdtEnd(EncodeDate(2030, 12, 31));
  for (const auto& ce : chart.Home->Children) fx.NewItem(ce.get(), home);
  home->AfterLoaded();
  auto* asset = ItemAs<TAsset>(home);
  ASSERT_NE(asset->Sell, nullptr);
  fx.AddPay(asset->Sell, 2027, 300000);
  auto* l = NewLine(lines::kLine, nullptr, {{"BAL", "10000"}, {"PAYTYPE", "1"}});
  // The line finds the asset by its item ID. The draw of 2026 lies before the sale and raises what
  // has to be paid off to 10,000 + 500.
  l->LinkedResidenceID = home->ItemID();
  fx.AddPay(l->Income, 2026, 500);
  fx.AddPay(l->Income, 2028, 500);  // after the sale: no draw
  l->CalcAll(false);
  const TPay* payOff = l->PayDowns->PayByYear(2027);
  ASSERT_NE(payOff, nullptr);
  // The mark tells a generated pay-off from a pay-down entered by the planner. A later run can
  // then remove it when the sale is gone and leave the planner's own alone.
  EXPECT_EQ(payOff->Props(), "ASSET");
  EXPECT_DOUBLE_EQ(payOff->NomVal(), 10500);  // cut to the balance
  EXPECT_DOUBLE_EQ(l->Ownership->PayByYear(2027)->NomVal(), 0);
  EXPECT_EQ(l->Income->PayByYear(2028), nullptr);
  EXPECT_NE(l->Income->PayByYear(2026), nullptr);
  asset->Sell->ClearPays();  // no sale: the generated pay-off goes
  l->CalcAll(false);
  EXPECT_EQ(l->PayDowns->PayByYear(2027), nullptr);
}

TEST_F(LineOfCredit, TheEstatePaysAndHeirsTakeOverTheirSharesOfTheBalance) {
  AddLineEstateEntries(*fx.Chart);
  auto* l = NewLine(lines::kLine, nullptr, {});
  ASSERT_NE(l->PaidByEstate, nullptr);
  ASSERT_NE(l->Transfered, nullptr);
  TStringList estate;
  // An entry gives year and month, then a percent of the balance. A leading minus marks a part
  // that passes to an heir; without it the part is paid by the estate of the participant attached.
  estate.AddObject("2026.06=40", fx.Paul);
  estate.AddObject("-2026.06=30", fx.Kid);
  estate.AddObject("-2026.06=30", fx.Mary);
  estate.AddObject("2027.01=100", fx.Mary);  // another year
  double B = 1000;
  // B goes in as the balance and comes back as what is still owed. Of 1000 the estate pays 40 % =
  // 400; the two heirs take 30 % each, together 600. Their shares of that pay are scaled to 100,
  // so 30 of 60 becomes 50 %. The entry of 2027 has to be skipped, or its 100 % would count too.
  l->SplitEstate(estate, l->Ownership->PayByYear(2026), B);
  EXPECT_DOUBLE_EQ(B, 600);  // the estate's 40 % is paid; the heirs' part stays owed
  const TPay* paid = l->PaidByEstate->PayByYear(2026);
  ASSERT_NE(paid, nullptr);
  EXPECT_DOUBLE_EQ(paid->NomVal(), 400);
  EXPECT_DOUBLE_EQ(paid->ShareVal(fx.Paul), 100);
  const TPay* passed = l->Transfered->PayByYear(2026);
  ASSERT_NE(passed, nullptr);
  EXPECT_DOUBLE_EQ(passed->NomVal(), 600);
  EXPECT_DOUBLE_EQ(passed->ShareVal(fx.Kid), 50);
  EXPECT_DOUBLE_EQ(passed->ShareVal(fx.Mary), 50);
}

TEST_F(LineOfCredit, AnAutomaticPayDownKeepsTheOtherPartiesAmounts) {
  auto* l = NewLine(lines::kLine, nullptr, {{"BAL", "50000"}, {"PAYTYPE", "1"}});
  l->PayDowns->SpecProps().SetValue("FREQ", "1");
  fx.AddPay(l->PayDowns, 2026, 2000, {{fx.Paul, 50}, {fx.Mary, 50}});
  l->CalcAll(false);
  double used = 0;
  // The 500 is added for Paul alone. He then pays 1500 of 2500, so the shares have to move from 50
  // and 50 to 60 and 40; otherwise Mary's part would rise from 1000 to 1250.
  l->SetAutoPayDown(500, 2026, fx.Paul, used);
  const TPay* pd = l->PayDowns->PayByYear(2026);
  // The planner's pay-down stays theirs: the automatic amount is recorded apart.
  EXPECT_EQ(pd->Props(), "");
  EXPECT_NEAR(AutoPayDownPart(l->PayDowns, 2026, fx.Paul->ID), 500, 1e-6);
  EXPECT_DOUBLE_EQ(pd->NomVal(), 2500);
  EXPECT_NEAR(pd->NomVal() * pd->ShareVal(fx.Mary) / 100, 1000, 1e-6);
  EXPECT_NEAR(used, 500, 1e-6);

  // The partner of "AUTOPD" is the first other flagged participant who pays down automatically.
  const std::string mary = std::to_string(fx.Mary->ID), kid = std::to_string(fx.Kid->ID);
  // Each entry holds a participant ID, a flag and a number. Paul cannot be his own partner and the
  // kid's flag is 0, so Mary is the only candidate left.
  l->SpecProps().SetValue("AUTOPD", std::to_string(fx.Paul->ID) + ":1:1;" + kid + ":0:2;" + mary + ":1:3");
  EXPECT_EQ(l->AutoPayDownPartner(fx.Paul), nullptr);  // Mary does not pay down automatically
  fx.Mary->SetTaxVal(TAX_LIABAUTOPD, 1);
  EXPECT_EQ(l->AutoPayDownPartner(fx.Paul), fx.Mary);
  // The first two entries have no usable ID, and the last one is Paul himself with a field
  // missing, so nobody is left to choose.
  l->SpecProps().SetValue("AUTOPD", "x:;:1:;" + std::to_string(fx.Paul->ID) + ":1");  // damaged: none
  EXPECT_EQ(l->AutoPayDownPartner(fx.Paul), nullptr);
}

TEST_F(LineOfCredit, ATakenOverLineStartsFromTheHandedOnBalance) {
  auto* from = NewLine(lines::kLine, nullptr, {{"I", "7"}});
  from->Interest->SpecProps().SetValue("FREQ", "3");
  from->SpecProps().SetValue("TransferBalance", "12345");
  auto* l = NewLine(lines::kLine, nullptr, {{"I", "3"}});
  l->EncodeSpecProps();
  // The line's own "UIL" is kept for comparison. Taking over copies the settings of the other
  // line, which would also bring its "old" unless this one is held back.
  const std::string uil = l->SpecProps().Values("UIL");
  from->SpecProps().SetValue("UIL", "old");
  l->SetTransferredFrom(from, EncodeDate(2027, 1, 1));
  EXPECT_EQ(l->SpecProps().Values("UIL"), uil);
  EXPECT_EQ(l->SpecProps().Values("I"), "7");
  EXPECT_EQ(l->SpecProps().Values("BAL"), "12345");
  // The balance handed on becomes both the opening balance and the limit, so the line starts with
  // no room for further draws. The children's settings come along as well, as the interest
  // frequency shows.
  EXPECT_EQ(l->SpecProps().Values("L"), "12345");
  EXPECT_EQ(l->SpecProps().Values("TransferredFromKX"), "1");
  EXPECT_EQ(l->Interest->SpecProps().Values("FREQ"), "3");
  EXPECT_EQ(l->dtStart(), EncodeDate(2027, 1, 1));
}

TEST_F(LineOfCredit, CashFlowsForTheParentsRateOfReturn) {
  TFinItem* parent = fx.NewItem(101);
  parent->SetdtStart(EncodeDate(2024, 3, 1));
  auto* l = NewLine(lines::kLine, parent, {{"BAL", "1000"}, {"PAYTYPE", "1"}, {"I", "10"}});
  l->Interest->SpecProps().SetValue("FREQ", "1");
  fx.AddPay(l->Income, 2026, 500);
  l->CalcAll(false);
  TIntDblDictionary cf, add;
  double initial = 0;
  l->PopulateCashFlow(cf, add, initial, true);
  // The opening balance counts as money that came from the lender, so it enters the parent's
  // initial investment with a minus.
  EXPECT_DOUBLE_EQ(initial, -1000);
  double paid2026 = 0;
  // The interest is summed from the calculated rows, so the check doesn't repeat the interest rule
  // with numbers of its own.
  for (int i = 0; i < l->Payments.Count(); ++i)
    if (YearOf(l->Payments.Get(i)->PayDate) == 2026) paid2026 += l->Payments.Get(i)->Val;
  EXPECT_GT(paid2026, 0);
  EXPECT_NEAR(cf.GetVal(2026), 500 - paid2026, 1e-6);  // the draw in its own year, the interest out
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

// Adds nothing to LineOfCredit; the line here has an account as its parent, and that decides how
// much of its interest is deductible.
class LineUnderAnAccount : public LineOfCredit {};

TEST_F(LineUnderAnAccount, InterestIsDeductibleOnThePartAboveTheOwnFunds) {
  AddAccountEntries(*fx.Chart);
  TFinItem* account = fx.NewItem(948);
  for (const auto& ce : fx.Entry(948)->Children) fx.NewItem(ce.get(), account);
  account->AfterLoaded();
  auto* portfolio = ItemAs<TPortfolio>(account);
  ASSERT_NE(portfolio, nullptr);
  ASSERT_NE(portfolio->GetOwnership(), nullptr);
  for (int y = 2024; y <= 2030; ++y) fx.AddPay(portfolio->GetOwnership(), y, 50000, {{fx.Paul, 100}});
  // The account's own value of 60,000 less the borrowed 20,000 gives the own funds that the yearly
  // values are measured against.
  portfolio->SetValue(60000);
  auto* l = NewLine(lines::kLine, account, {{"BAL", "20000"}, {"I", "10"}, {"PAYTYPE", "1"}, {"DED", "1"}});
  l->Interest->SpecProps().SetValue("FREQ", "1");
  l->CalcAll(false);
  ASSERT_NE(l->DedInterest->PayByYear(2025), nullptr);
  const double interest = l->Interest->PayByYear(2025)->FullVal();
  ASSERT_GT(interest, 0);
  const double balance = l->Ownership->PayByYear(2025)->Val();
  // Own funds 60,000 - 20,000; the account's 50,000 lies 10,000 above them.
  EXPECT_NEAR(l->DedInterest->PayByYear(2025)->NomVal(), std::min(10000 / balance, 1.0) * interest, 1e-6);
  // Switching the deduction off has to clear the pays of the run before, or the old deductible
  // amounts would stay in the plan.
  l->InterestsDeductible = false;
  l->CalcAll(false);
  EXPECT_EQ(l->DedInterest->Pays()->Count(), 0);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

// Both tests with a full account share this suite, though they stand in separate namespace blocks:
// one ends the account by liquidation, the other by its end date.
class LineUnderAFullAccount : public LineOfCredit {};

TEST_F(LineUnderAFullAccount, ALiquidatedAccountPaysTheLineOff) {
  AddAccountEntries(*fx.Chart);
  AddFullAccountEntries(*fx.Chart);
  TFinItem* account = fx.NewItem(fullacc::kFullAccount);
  for (const auto& ce : fx.Entry(fullacc::kFullAccount)->Children) fx.NewItem(ce.get(), account);
  account->AfterLoaded();
  auto* x = ItemAs<TPortfolioX>(account);
  ASSERT_NE(x, nullptr);
  // Mary owns the account while NewLine gives the line to Paul. The payer of the pay-off therefore
  // shows whose shares were used.
  for (int y = 2024; y <= 2030; ++y) fx.AddPay(x->GetOwnership(), y, 50000, {{fx.Mary, 100}});
  x->LiquidateInYear = 2027;
  auto* l = NewLine(lines::kLine, account, {{"BAL", "20000"}, {"I", "5"}});
  // There is a draw in each year, so the run has to remove those from 2027 on. Otherwise the line
  // would owe money again after it was paid off.
  for (int y = 2024; y <= 2030; ++y) fx.AddPay(l->Income, y, 1000, {{fx.Paul, 100}});
  l->CalcAll(false);
  const TPay* off = l->PayDowns->PayByYear(2027);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->Props(), "ASSET");
  ASSERT_EQ(off->Count(), 1);
  EXPECT_EQ(off->Get(0)->Party, fx.Mary);  // the account's owner of the year pays
  EXPECT_EQ(l->Income->PayByYear(2027), nullptr);  // no draws from the pay-off on
  EXPECT_NE(l->Income->PayByYear(2026), nullptr);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST_F(LineUnderAFullAccount, AnEndedAccountWithNothingLeftPaysTheBalance) {
  AddAccountEntries(*fx.Chart);
  AddFullAccountEntries(*fx.Chart);
  TFinItem* account = fx.NewItem(fullacc::kFullAccount);
  for (const auto& ce : fx.Entry(fullacc::kFullAccount)->Children) fx.NewItem(ce.get(), account);
  account->AfterLoaded();
  auto* x = ItemAs<TPortfolioX>(account);
  ASSERT_NE(x, nullptr);
  // The pays go on after the account's end with a value of 0. They still name Mary as the owner,
  // and that is where the payer of 2027 comes from although nothing is left in the account.
  for (int y = 2024; y <= 2030; ++y) fx.AddPay(x->GetOwnership(), y, y < 2027 ? 50000 : 0, {{fx.Mary, 100}});
  x->SetdtEnd(EncodeDate(2026, 12, 31));
  auto* l = NewLine(lines::kLine, account, {{"BAL", "20000"}, {"I", "5"}});
  l->CalcAll(false);
  // No liquidation year is set here. The pay-off falls in the first year after the account's end,
  // when it has no value to set against the balance.
  const TPay* off = l->PayDowns->PayByYear(2027);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->Props(), "ASSET");
  EXPECT_GT(off->NomVal(), 0);
  EXPECT_EQ(off->Get(0)->Party, fx.Mary);
  const TPay* before = l->PayDowns->PayByYear(2026);
  // In 2026 the account still holds 50,000, so a generated pay-off there would be a year early. A
  // pay-down without the mark is allowed.
  EXPECT_TRUE(!before || before->Props() != "ASSET");
}

}  // namespace
}  // namespace zqtest

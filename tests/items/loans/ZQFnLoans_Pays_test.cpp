// The yearly pays of a loan, its liability today, its prepayments children and automatic
// pay-down, and the investment and lender variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "tests/items/loans/LoanFixture.h"

namespace {

using namespace zq;
using zqtest::LoanTerms;
namespace loans = zqtest::loans;

class LoanPays : public zqtest::LoanTest {
protected:
  static double Nom(const TFinItem* item, std::int32_t year) {
    const TPay* p = item ? item->PayByYear(year) : nullptr;
    return p ? p->NomVal() : -1;
  }
  static std::string Props(const TFinItem* item, std::int32_t year) {
    const TPay* p = item ? item->PayByYear(year) : nullptr;
    return p ? p->Props() : "(none)";
  }
};

TEST_F(LoanPays, APastScheduleKeepsItsAmountsInProps) {
  // 36,000 over three years from 2020 in equal parts at 12 %: wholly before 2024.
  auto* loan = NewLoan(LoanTerms(36000, EncodeDate(2020, 1, 1), 3, 12, RepayEQU), EncodeDate(2022, 12, 31));
  loan->CalcAll();
  for (std::int32_t y : {2020, 2021, 2022}) {
    SCOPED_TRACE(y);
    EXPECT_DOUBLE_EQ(Nom(loan->Expense, y), 0);
    EXPECT_EQ(Props(loan->Expense, y), "12000");
    EXPECT_DOUBLE_EQ(Nom(loan->Interest, y), 0);
    EXPECT_GT(StrToFloatDefDot(Props(loan->Interest, y), 0), 0);
    EXPECT_DOUBLE_EQ(Nom(loan->TaxExp, y), StrToFloatDefDot(Props(loan->Interest, y), 0));
  }
  EXPECT_DOUBLE_EQ(Nom(loan->Ownership, 2021), 12000);
  EXPECT_DOUBLE_EQ(Nom(loan->Ownership, 2022), 0);
  EXPECT_DOUBLE_EQ(Nom(loan->Income, 2020), 0);  // proceeds before today
  EXPECT_EQ(Props(loan->Income, 2020), "0");
  EXPECT_DOUBLE_EQ(loan->CurLiab, 0);
  EXPECT_DOUBLE_EQ(Nom(loan->Book, 2021), 36000);
  EXPECT_EQ(loan->Book->PayByYear(2022), nullptr);  // no book value in the last year
}

TEST_F(LoanPays, TheLiabilityTodayIsTheLastBalanceBeforeToday) {
  struct Case {
    const char* name;
    TDateTime start;
    double liab;
  } cases[] = {{"running", EncodeDate(2023, 1, 1), 12000 - 13 * 500},
               {"starting later", EncodeDate(2025, 1, 1), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* loan = NewLoan(LoanTerms(12000, c.start, 2, 0, RepayEQU), 0);
    loan->CalcAll();
    EXPECT_DOUBLE_EQ(loan->CurLiab, c.liab);
    EXPECT_DOUBLE_EQ(loan->GetNowValue(false), c.liab);
  }
}

TEST_F(LoanPays, TwoSetsGiveOnePayAYearWithEachSetsText) {
  auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2024, 3, 1), 2, 0, RepayEQU, MF_M, "A"), 0);
  AddSet(loan, LoanTerms(6000, EncodeDate(2025, 1, 1), 1, 0, RepayEQU, MF_M, "B"));
  loan->SetCurrentIndex(1);
  loan->CalcAll();
  struct Case {
    std::int32_t year;
    double payments;
    const char* props;
    double balance;
    const char* balanceProps;
  } cases[] = {{2024, 5000, "5000", 7000, "7000"},
               {2025, 12000, "6000,6000", 1000, "1000,0"},
               {2026, 1000, "1000", 0, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_DOUBLE_EQ(Nom(loan->Expense, c.year), c.payments);
    EXPECT_EQ(Props(loan->Expense, c.year), c.props);
    EXPECT_DOUBLE_EQ(Nom(loan->Ownership, c.year), c.balance);
    EXPECT_EQ(Props(loan->Ownership, c.year), c.balanceProps);
  }
  EXPECT_EQ(loan->Expense->Pays()->Count(), 3);
  EXPECT_DOUBLE_EQ(Nom(loan->Income, 2024), 12000);
  EXPECT_DOUBLE_EQ(Nom(loan->Income, 2025), 6000);
  EXPECT_EQ(loan->CurrentIndex(), 1);  // the current set is given back
  EXPECT_EQ(loan->FPayments, nullptr);
}

// A loan whose schedule fails for its second set.
class TFailingLoan : public TMortgage {
public:
  using TMortgage::TMortgage;
  void CalcPayments() override {
    if (CurrentIndex() == 1) throw std::runtime_error("schedule");
    TMortgage::CalcPayments();
  }
};
const TItemClassInfo kFailingLoan{"TFailingLoan", icl::TMortgage, &NewItem<TFailingLoan>, true};

TEST_F(LoanPays, AFailingRecalculationGivesTheCurrentSetBack) {
  auto made = kFailingLoan.Create(fx.Entry(loans::kMortgage), ++fx.Model->LastItemID, fx.Model.get());
  TFinItem* raw = fx.Model->Add(std::move(made));
  auto* loan = ItemAs<TFailingLoan>(raw);
  ASSERT_NE(loan, nullptr);
  for (const auto& ce : fx.Entry(loans::kMortgage)->Children) fx.NewItem(ce.get(), loan);
  loan->Loans.Add(LoanTerms(1000, EncodeDate(2024, 3, 1), 1, 0, RepayEQU, MF_M, "A"));
  loan->Children.Get(loans::kPrepayments - 1)->SpecProps().SetValue("LOANHASH", "A");
  loan->AfterLoaded();
  fx.AddPay(loan->Ownership, 2024, 0, {{fx.Paul, 100}});
  AddSet(loan, LoanTerms(500, EncodeDate(2025, 1, 1), 1, 0, RepayEQU, MF_M, "B"));
  loan->SetCurrentIndex(0);
  EXPECT_THROW(loan->CalcAll(), std::runtime_error);
  EXPECT_EQ(loan->CurrentIndex(), 0);
  EXPECT_EQ(loan->FPayments, nullptr);
  EXPECT_EQ(loan->Prepayments->SpecProps().Values("LOANHASH"), "A");
}

TEST_F(LoanPays, YearEndPrepaymentsAreNettedOutOfThePayments) {
  auto* loan = NewLoan(LoanTerms(48000, EncodeDate(2024, 1, 1), 4, 6, RepayEQU), 0);
  loan->Prepayments->SetValue(10);
  TPay* manual = fx.AddPay(loan->Prepayments, 2025, 500);
  loan->CalcAll();
  const TPay* auto2024 = loan->Prepayments->PayByYear(2024);
  ASSERT_NE(auto2024, nullptr);
  EXPECT_EQ(auto2024->Props(), "auto");
  EXPECT_DOUBLE_EQ(auto2024->NomVal(), 3600);  // 10 % of the 36,000 owed on 31 December
  EXPECT_DOUBLE_EQ(Nom(loan->Expense, 2024), 12000);  // the regular principal only
  EXPECT_EQ(Props(loan->Expense, 2024), "15600");
  EXPECT_EQ(loan->Prepayments->PayByYear(2025), manual);  // an entered one stays
  EXPECT_DOUBLE_EQ(manual->NomVal(), 500);
  // Running again gives the same pays.
  loan->CalcAll();
  EXPECT_DOUBLE_EQ(loan->Prepayments->PayByYear(2024)->NomVal(), 3600);
  EXPECT_DOUBLE_EQ(Nom(loan->Expense, 2024), 12000);
}

TEST_F(LoanPays, PayDownPrepaysTheBalanceAndReturnsTheRest) {
  // 1,000 a month without interest: 30,000 owed at the end of 2024.
  auto* loan = NewLoan(LoanTerms(42000, EncodeDate(2024, 1, 1), 3.5, 0, RepayEQU), 0);
  TPay* manual = fx.AddPay(loan->Prepayments, 2025, 700);
  loan->CalcAll();
  ASSERT_DOUBLE_EQ(Nom(loan->Ownership, 2024), 30000);
  double used = -1;
  EXPECT_DOUBLE_EQ(loan->SetAutoPayDown(50000, 2024, fx.Paul, used), 20000);
  EXPECT_DOUBLE_EQ(used, 30000);
  const TPay* pd = loan->Prepayments->PayByYear(2024);
  ASSERT_NE(pd, nullptr);
  EXPECT_EQ(pd->Props(), "AUTOPD");
  EXPECT_DOUBLE_EQ(pd->PartyNomVal(fx.Paul->ID), 30000);
  EXPECT_DOUBLE_EQ(Nom(loan->Ownership, 2024), 0);
  EXPECT_DOUBLE_EQ(Nom(loan->Expense, 2024), 12000);
  // The party prepays already in that year: nothing more goes in.
  EXPECT_DOUBLE_EQ(loan->SetAutoPayDown(100, 2024, fx.Paul, used), 100);
  EXPECT_DOUBLE_EQ(used, 0);

  // Clearing takes exactly the pay-down out.
  loan->ClearAutoPayDown();
  EXPECT_EQ(loan->Prepayments->PayByYear(2024), nullptr);
  EXPECT_EQ(loan->Prepayments->PayByYear(2025), manual);
  EXPECT_DOUBLE_EQ(Nom(loan->Ownership, 2024), 30000);
  loan->SetAutoPayDown(5000, 2024, fx.Paul, used);
  EXPECT_DOUBLE_EQ(used, 5000);
  loan->ClearAutoPayDownForYear(2023);
  EXPECT_NE(loan->Prepayments->PayByYear(2024), nullptr);
  loan->ClearAutoPayDownForYear(2024);
  EXPECT_EQ(loan->Prepayments->PayByYear(2024), nullptr);
  EXPECT_EQ(loan->Prepayments->PayByYear(2025), manual);
  // An owner who pays down automatically: the prepayment the planner entered stays too.
  loan->ItemOwners = std::make_unique<TItemOwners>();
  loan->ItemOwners->AddShare(fx.Paul, 2);
  loan->SetContribChecked(fx.Paul->ID, true);
  loan->ClearAutoPayDown();
  EXPECT_EQ(loan->Prepayments->PayByYear(2025), manual);
  EXPECT_DOUBLE_EQ(manual->NomVal(), 700);
}

TEST_F(LoanPays, EverySetGetsItsOwnPrepaymentsChild) {
  auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2024, 3, 1), 2, 0, RepayEQU, MF_M, "A"), 0);
  loan->ItemOwners = std::make_unique<TItemOwners>();
  loan->ItemOwners->AddShare(fx.Paul, 2);
  auto countPrepayments = [&] {
    int n = 0;
    for (TFinItem* c : loan->Children)
      if (c->Entry()->fHint == "Prepayments") ++n;
    return n;
  };
  loan->AddLoan(LoanTerms(6000, EncodeDate(2025, 1, 1), 1, 0, RepayEQU, MF_M, "B"));
  loan->CalcAll();
  ASSERT_EQ(countPrepayments(), 2);
  loan->SetCurrentIndex(1);
  ASSERT_NE(loan->Prepayments, nullptr);
  EXPECT_EQ(loan->Prepayments->SpecProps().Values("LOANHASH"), "B");
  EXPECT_DOUBLE_EQ(loan->Prepayments->Value(), -1);
  loan->Loans.Delete(0);
  loan->CalcAll();
  EXPECT_EQ(countPrepayments(), 1);
  ASSERT_NE(loan->Prepayments, nullptr);
  EXPECT_EQ(loan->Prepayments->SpecProps().Values("LOANHASH"), "B");
}

// The set being deleted is the current one: its prepayments go with it, and the set that stays
// keeps its own child and its own prepayments.
TEST_F(LoanPays, DeletingTheCurrentSetDeletesItsPrepaymentsChild) {
  auto* loan = NewLoan(LoanTerms(24000, EncodeDate(2024, 3, 1), 4, 0, RepayEQU, MF_M, "A"), 0);
  loan->ItemOwners = std::make_unique<TItemOwners>();
  loan->ItemOwners->AddShare(fx.Paul, 2);
  loan->AddLoan(LoanTerms(6000, EncodeDate(2027, 1, 1), 1, 0, RepayEQU, MF_M, "B"));
  loan->CalcAll();
  std::vector<TFinItem*> children;
  auto prepaymentsChildren = [&] {
    children.clear();
    for (TFinItem* c : loan->Children)
      if (c->Entry()->fHint == "Prepayments") children.push_back(c);
    return children.size();
  };
  ASSERT_EQ(prepaymentsChildren(), 2u);
  for (TFinItem* c : children)
    fx.AddPay(c, 2025, c->SpecProps().Values("LOANHASH") == "A" ? 1000 : 3000, {{fx.Paul, 100}});
  loan->SetCurrentIndex(1);
  ASSERT_EQ(loan->Prepayments->SpecProps().Values("LOANHASH"), "B");
  loan->Loans.Delete(1);
  loan->CalcAll();
  // 24,000 at 500 a month: 10 months of 2024, 12 of 2025 and the 1,000 prepaid at its end.
  EXPECT_DOUBLE_EQ(Nom(loan->Ownership, 2024), 19000);
  EXPECT_DOUBLE_EQ(Nom(loan->Ownership, 2025), 12000);
  // The loan's prepayments of 2025 are the remaining set's alone.
  prepaymentsChildren();
  double prepaid = 0;
  for (TFinItem* c : children) prepaid += std::max(0.0, Nom(c, 2025));
  EXPECT_DOUBLE_EQ(prepaid, 1000);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0]->SpecProps().Values("LOANHASH"), "A");
  EXPECT_EQ(loan->Prepayments, children[0]);
}

TEST_F(LoanPays, AnInvestmentLoanDeductsTheInterestOfWhatIsStillInvested) {
  struct Case {
    const char* name;
    double later;   // the investment's value from 2025
    bool whole;
  } cases[] = {{"worth less than the unfinanced part", 40000, false},
               {"invested beyond the balance", 250000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFinItem* parent = fx.NewItem(101);
    parent->Ownership = fx.NewItem(100, parent);
    fx.AddPay(parent->Ownership, 2024, 50000, {{fx.Paul, 100}});
    for (int y = 2025; y <= 2030; ++y) fx.AddPay(parent->Ownership, y, c.later, {{fx.Paul, 100}});
    auto* loan = NewLoan<TMortgage100>(LoanTerms(100000, EncodeDate(2025, 1, 1), 5, 6),
                                       EncodeDate(2030, 12, 31), loans::kMortgage100, parent);
    loan->CalcAll();
    ASSERT_NE(loan->TaxExp->PayByYear(2026), nullptr);
    for (std::int32_t y : {2025, 2027}) {
      SCOPED_TRACE(y);
      EXPECT_DOUBLE_EQ(Nom(loan->TaxExp, y), c.whole ? Nom(loan->Interest, y) : 0);
    }
    EXPECT_GT(Nom(loan->Interest, 2025), 0);
  }
}

TEST_F(LoanPays, ALoanForgivenAtTheHoldersDeathEndsThen) {
  fx.Paul->LifeExp = EncodeDate(2031, 6, 1);
  for (const char* forgive : {"0", "1"}) {
    SCOPED_TRACE(forgive);
    auto* loan = NewLoan<TInvMort>(LoanTerms(12000, EncodeDate(2023, 1, 1), 10, 5, RepayEQU),
                                   EncodeDate(2040, 12, 31), loans::kInvMort);
    loan->ItemOwners = std::make_unique<TItemOwners>();
    loan->ItemOwners->AddShare(fx.Paul, 2);
    loan->SpecProps().SetValue("BenefCopy", "1");  // no estate payment at the death
    loan->SpecProps().SetValue("ForgiveOnDeath", forgive);
    fx.AddPay(loan->Prepayments, 2032, 100);
    loan->CalcAll();
    const bool forgiven = std::string(forgive) == "1";
    for (TFinItem* c : {loan->Interest, loan->Expense, loan->Ownership, loan->Prepayments}) {
      SCOPED_TRACE(c->FName);
      EXPECT_EQ(c->GetLastPayYear() > 2031, !forgiven);
    }
    EXPECT_FALSE(loan->FAdjustBenefs);
    EXPECT_DOUBLE_EQ(loan->dtStart(), EncodeDate(2023, 1, 1));
    EXPECT_EQ(loan->SpecProps().Values("CV"), "10800");  // the balance at the end of last year
  }
}

TEST_F(LoanPays, WithSeveralSetsTheLiabilityAddsTheRunningOnes) {
  auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2023, 1, 1), 2, 0, RepayEQU, MF_M, "A"), 0);
  AddSet(loan, LoanTerms(6000, EncodeDate(2025, 1, 1), 1, 0, RepayEQU, MF_M, "B"));
  loan->CalcAll();
  EXPECT_DOUBLE_EQ(loan->CurLiab, 12000 - 13 * 500);
}

TEST_F(LoanPays, TheHandlersAnswerWhatIsLeftOfThisYear) {
  auto* loan = NewLoan(LoanTerms(24000, EncodeDate(2023, 7, 1), 2, 12, RepayEQU), 0);
  loan->Prepayments->SetValue(-1);
  loan->CalcAll();
  TPay* pay = loan->Expense->PayByYear(2024);
  TPay* interest = loan->Interest->PayByYear(2024);
  ASSERT_NE(pay, nullptr);
  ASSERT_NE(interest, nullptr);
  // All twelve payments of 1,000 of 2024 lie ahead on 1 January.
  EXPECT_DOUBLE_EQ(loan->PaymentsValRated(true, pay), 12000);
  double expected = 0;
  for (int i = 0; i < loan->Payments().Count(); ++i) {
    const TMortPaymentRec* r = loan->Payments().Get(i);
    if (YearOf(r->PayDate) == 2024) expected += r->Val - r->Princ;
  }
  EXPECT_GT(expected, 0);
  EXPECT_DOUBLE_EQ(loan->InterestValRated(true, interest), expected);
  EXPECT_DOUBLE_EQ(loan->PaymentsValRated(false, pay), pay->NomVal());
  TPay* past = loan->Expense->PayByYear(2023);
  EXPECT_DOUBLE_EQ(loan->PaymentsValRated(true, past), past->NomVal());
  // Every pay of the payments and interest children answers through them.
  EXPECT_TRUE(static_cast<bool>(pay->ValRatedHandler()));
  EXPECT_TRUE(static_cast<bool>(interest->ValRatedHandler()));
  // The growth rule goes to both children.
  loan->SetPaymentsRuleNo(5);
  EXPECT_EQ(pay->RuleNo(), 5);
  EXPECT_EQ(interest->RuleNo(), 5);
}

TEST_F(LoanPays, AConvertedCopyAnswersForItsOwnMonths) {
  TFinItem* rental = fx.NewItem(fx.AddEntry(7100, 24, 2));  // a rental property
  auto* loan = NewLoan(LoanTerms(24000, EncodeDate(2023, 1, 1), 2, 0, RepayEQU), 0, loans::kMortgage, rental);
  TFinItem* copy = fx.NewItem(loans::kMortgage + loans::kPayments, loan);
  copy->SpecProps().SetValue("RPConvItemID", "77");
  copy->SetdtStart(EncodeDate(2024, 4, 1));
  copy->SetdtEnd(EncodeDate(2024, 8, 31));
  TPay* pay = fx.AddPay(copy, 2024, 0);
  loan->CalcAll();
  ASSERT_EQ(pay->FinItem, copy);
  EXPECT_DOUBLE_EQ(loan->PaymentsValRated(true, pay), 5000);  // April to August
  EXPECT_DOUBLE_EQ(loan->PaymentsValRated(true, loan->Expense->PayByYear(2024)), 12000);
}

TEST_F(LoanPays, FinishingAnEditWritesTheSummaryAndTheUsers) {
  TEntry* policyEntry = fx.AddEntry(7000, 6, 2);
  TFinItem* policy = fx.NewItem(policyEntry);  // a policy without premiums or insured
  policy->SetUID(777002);
  TFinItem* other = fx.NewItem(100);
  auto t = LoanTerms(12000, EncodeDate(2024, 1, 1), 1, 12, RepayEQU);
  t->InsUID = policy->UID();
  auto* loan = NewLoan(std::move(t), 0);
  loan->CalcAll();
  loan->SpecProps().SetValue("RPT_C", "kept");
  loan->SpecProps().SetValue("USEDBY", "plain,100:" + std::to_string(other->ItemID()) + ",100:999999,7000:" +
                                           std::to_string(other->ItemID()));
  loan->FinishEdit();
  const TLoanProps& terms = *loan->GetLoanProps();
  EXPECT_GT(terms.IntSum, 0);
  EXPECT_EQ(loan->SpecProps().Values("RPT_R"), "F:0,AA:13,P:1000,IP:0,PS:0,S:" + FloatToStrDot(terms.PaySum) +
                                                   ",IS:" + FloatToStrDot(terms.IntSum) + ",");
  EXPECT_EQ(loan->SpecProps().Values("RPT_C"), "kept");
  EXPECT_EQ(loan->SpecProps().Values("USEDBY"), "plain,100:" + std::to_string(other->ItemID()) + ",7000:" +
                                                    std::to_string(policy->ItemID()));
}

TEST_F(LoanPays, TheCashFlowIsTheLoanInAndThePaymentsOut) {
  auto* loan = NewLoan(LoanTerms(24000, EncodeDate(2024, 1, 1), 2, 0, RepayEQU), 0);
  TIntDblDictionary cf, add;
  double initial = 0;
  loan->PopulateCashFlow(cf, add, initial, false);
  EXPECT_DOUBLE_EQ(cf.GetVal(2024), 12000);
  EXPECT_DOUBLE_EQ(cf.GetVal(2025), -12000);
  EXPECT_DOUBLE_EQ(initial, 0);
}

TEST_F(LoanPays, ATransferredLoanContinuesTheSourceFromTheTransferDate) {
  auto* source = NewLoan(LoanTerms(100000, EncodeDate(2020, 1, 1), 25, 5, RepayBLND, MF_M, "S1"), 0);
  AddSet(source, LoanTerms(1000, EncodeDate(2021, 1, 1), 10, 5, RepayBLND, MF_M, "S2"));
  source->SpecProps().SetValue("TransferBalance", "50000");
  auto* loan = NewLoan(LoanTerms(1, EncodeDate(2024, 1, 1), 1, 1, RepayBLND, MF_M, "T1"), 0);
  const TDateTime D = EncodeDate(2024, 7, 1);
  loan->SetTransferredFrom(source, D);
  ASSERT_EQ(loan->Loans.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TLoanProps& t = *loan->Loans.Get(i);
    EXPECT_EQ(t.Hash, "T1");
    EXPECT_EQ(t.LoanStart, D);
    EXPECT_EQ(t.ExpDate, D);
    EXPECT_DOUBLE_EQ(t.LoanValue, 50000);
  }
  EXPECT_DOUBLE_EQ(loan->Loans.Get(0)->Amort, 25 - 54 / 12.0);
  EXPECT_DOUBLE_EQ(loan->Value(), 50000);
  EXPECT_EQ(loan->dtStart(), D);
  EXPECT_EQ(loan->SpecProps().Values("TransferredFromKX"), "1");
  // A continued loan books no proceeds.
  loan->ClearLoans();
  loan->AddLoan(LoanTerms(50000, D, 20, 5, RepayBLND, MF_M, "T1"));
  loan->CalcAll();
  EXPECT_FALSE(TFinItem::HasPays(loan->Income));
  EXPECT_TRUE(TFinItem::HasPays(loan->Expense));
}

TEST_F(LoanPays, ALoanTakesTheRemainingTermsOfAnother) {
  struct Case {
    double amort;
    std::int32_t termYears, termMonth;
  } cases[] = {{20, 5, 3}, {7.5, 1, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amort);
    auto s = LoanTerms(80000, EncodeDate(2020, 5, 1), c.amort, 4, RepayEQU, MF_BW, "S");
    s->TermYears = 5;
    s->TermMonth = 3;
    s->RemAmort = 15;
    s->ConstPay = 321;
    auto* source = NewLoan(std::move(s), 0);
    source->IsInsured = true;
    source->InsPrem = 12;
    source->SpecProps().SetValue("DeductInt", "1");
    fx.AddPay(source->Prepayments, 2026, 8000);
    auto* loan = NewLoan(LoanTerms(1, EncodeDate(2024, 1, 1), 1, 1), 0);
    loan->FillValuesFrom(source, 9000, EncodeDate(2026, 3, 1));
    const TLoanProps& t = *loan->GetLoanProps();
    EXPECT_EQ(t.LoanStart, EncodeDate(2026, 3, 1));
    EXPECT_DOUBLE_EQ(t.LoanValue, 8000);
    EXPECT_DOUBLE_EQ(t.ExpValue, 9000);
    EXPECT_EQ(t.Freq, MF_BW);
    EXPECT_DOUBLE_EQ(t.IntRate, 4);
    EXPECT_DOUBLE_EQ(t.ConstPay, 321);
    EXPECT_DOUBLE_EQ(t.Amort, c.amort - 6);
    EXPECT_EQ(t.TermYears, c.termYears);
    EXPECT_EQ(t.TermMonth, c.termMonth);
    EXPECT_EQ(t.RepayType, RepayEQU);
    EXPECT_DOUBLE_EQ(t.RemAmort, 15);
    EXPECT_TRUE(loan->IsInsured);
    EXPECT_DOUBLE_EQ(loan->InsPrem, 12);
    EXPECT_EQ(loan->SpecProps().Values("DeductInt"), "1");
  }
}

TEST_F(LoanPays, ConvertedCopiesFollowThePayDown) {
  auto* loan = NewLoan(LoanTerms(42000, EncodeDate(2024, 1, 1), 3.5, 0, RepayEQU), 0);
  loan->Prepayments->SpecProps().SetValue("RPConv", "1");
  TFinItem* copy = fx.NewItem(loans::kMortgage + loans::kPrepayments, loan);
  copy->SpecProps().SetValue("RPConvItemID", std::to_string(loans::kMortgage + loans::kPrepayments));
  copy->SetdtStart(EncodeDate(2024, 1, 1));
  copy->SetdtEnd(EncodeDate(2030, 12, 31));
  loan->AfterLoaded();
  loan->CalcAll();
  double used = 0;
  loan->SetAutoPayDown(1000, 2024, fx.Paul, used);
  ASSERT_NE(copy->PayByYear(2024), nullptr);
  EXPECT_DOUBLE_EQ(copy->PayByYear(2024)->NomVal(), 1000);
  EXPECT_NE(loan->Prepayments, copy);
  loan->ClearAutoPayDown();
  EXPECT_EQ(copy->PayByYear(2024), nullptr);
}

TEST_F(LoanPays, InterestOfAPeriodAndAlimonyAreCopiedOut) {
  auto* loan = NewLoan(LoanTerms(36000, EncodeDate(2024, 1, 1), 3, 12, RepayEQU), 0);
  ASSERT_NE(loan->DeductInterest, nullptr);
  loan->DeductInterest->SpecProps().SetValue("FromDate", FloatToStrDot(EncodeDate(2025, 3, 1)));
  loan->DeductInterest->SpecProps().SetValue("ToDate", FloatToStrDot(EncodeDate(2026, 5, 1)));
  TCurPeopleIDGuard current(fx.Paul->ID);
  loan->CalcAll();
  EXPECT_EQ(loan->DeductInterest->PayByYear(2024), nullptr);
  ASSERT_NE(loan->DeductInterest->PayByYear(2025), nullptr);
  EXPECT_DOUBLE_EQ(loan->DeductInterest->PayByYear(2025)->NomVal(), loan->Interest->PayByYear(2025)->NomVal());
  EXPECT_NE(loan->DeductInterest->PayByYear(2026), nullptr);
  EXPECT_FALSE(TFinItem::HasPays(loan->AlimonyReceivedUS));
  EXPECT_FALSE(TFinItem::HasPays(loan->AlimonyPayedUS));
  loan->SpecProps().SetValue("Alimony", "1");
  loan->CalcAll();
  EXPECT_TRUE(TFinItem::HasPays(loan->AlimonyReceivedUS) || TFinItem::HasPays(loan->AlimonyPayedUS));
  loan->SpecProps().SetValue("Alimony", "0");
  loan->CalcAll();
  EXPECT_FALSE(TFinItem::HasPays(loan->AlimonyReceivedUS) || TFinItem::HasPays(loan->AlimonyPayedUS));
}

TEST_F(LoanPays, ALenderLoanMadeAloneClearsItsEstateDebtMarks) {
  auto* loan = NewLoan<TInvMort>(LoanTerms(12000, EncodeDate(2024, 1, 1), 5, 5, RepayEQU), EncodeDate(2030, 12, 31),
                                 loans::kInvMort);
  TBenefList* benefs = loan->Ownership->Benefs();
  ASSERT_GT(benefs->Count(), 0);
  for (TBenef* b : *benefs) b->EstDbt = true;
  loan->Ownership->BenefsToStr();
  loan->Prepayments->SetValue(10);
  TSharesList owners;
  owners.AddShare(fx.Paul, 100);
  loan->AfterNewCreated(&owners);
  for (const TBenef* b : *loan->Ownership->Benefs()) EXPECT_FALSE(b->EstDbt);
  EXPECT_DOUBLE_EQ(loan->Prepayments->Value(), -1);
}

TEST_F(LoanPays, ThePoliciesInsuringALoanGoAndFollowItsExclusion) {
  TEntry* policyEntry = fx.AddEntry(7000, 6, 2);
  TFinItem* insuring = fx.NewItem(policyEntry);
  TFinItem* other = fx.NewItem(policyEntry);
  auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2024, 1, 1), 1, 0, RepayEQU), 0);
  loan->SetUID(4242);
  // One policy insures the loan, the other some other loan.
  ASSERT_NE(ItemAs<TInsurance>(insuring), nullptr);
  ItemAs<TInsurance>(insuring)->LoanUID = 4242;
  ItemAs<TInsurance>(other)->LoanUID = 7;
  loan->SetisExclude(true);
  loan->AfterIncludeExclude();
  EXPECT_TRUE(insuring->isExclude());
  EXPECT_FALSE(other->isExclude());
  const std::uint32_t otherUID = 31337;
  other->SetUID(otherUID);
  insuring->SetUID(31338);
  loan->BeforeDelete();
  EXPECT_EQ(fx.Model->FindByUID(31338, true), nullptr);
  EXPECT_EQ(fx.Model->FindByUID(otherUID, true), other);
}

TEST_F(LoanPays, ThePlanWalksReachTheLoansThemselves) {
  auto* loan = NewLoan(LoanTerms(12000, EncodeDate(2024, 3, 1), 1, 0, RepayEQU), 0);
  TModelData::FamilyRun(loan, TModelData::TFamilyOp::CalcAll);
  EXPECT_TRUE(TFinItem::HasPays(loan->Expense));
  TDateTime start = 0;
  ASSERT_TRUE(TModelData::FamilyGetDate(loan, TModelData::TFamilyDate::LoanStart, start));
  EXPECT_EQ(start, EncodeDate(2024, 3, 1));
  TModelData::FamilySetDate(loan, TModelData::TFamilyDate::LoanStart, EncodeDate(2024, 5, 1));
  EXPECT_EQ(loan->GetLoanProps()->LoanStart, EncodeDate(2024, 5, 1));
  loan->ClearLoans();
  EXPECT_FALSE(TModelData::FamilyGetDate(loan, TModelData::TFamilyDate::LoanStart, start));  // no terms
}

TEST_F(LoanPays, SmallAnswersOfTheCurrentSet) {
  auto* loan = NewLoan(LoanTerms(24000, EncodeDate(2024, 3, 1), 2, 0, RepayEQU, MF_M, "A"), EncodeDate(2030, 12, 31));
  AddSet(loan, LoanTerms(6000, EncodeDate(2025, 6, 1), 1, 0, RepayEQU, MF_M, "B"));
  loan->SetCurrentIndex(0);
  EXPECT_EQ(loan->LoanEndDate(), EncodeDate(2030, 12, 31));
  loan->IsStopPrev = true;
  EXPECT_EQ(loan->LoanEndDate(), EncodeDate(2025, 6, 1));  // the next set replaces this one
  loan->IsStopPrev = false;
  double amort = 0, rate = -1, amount = 0;
  TDateTime maturity = 0;
  loan->GetLoanPropsValues(amort, rate, maturity, amount);
  EXPECT_DOUBLE_EQ(amort, 2);
  EXPECT_DOUBLE_EQ(rate, 0);
  EXPECT_DOUBLE_EQ(amount, 24000);
  EXPECT_EQ(maturity, EncodeDate(2026, 3, 1));
  loan->CalcAll();
  loan->SetCurrentIndex(0);
  fx.AddPay(loan->Prepayments, 2025, 300)->SetRuleNo(5);
  for (TPay* p : *loan->Expense->Pays()) p->SetRuleNo(5);
  const double expense2025 = loan->Expense->PayByYear(2025)->Val();
  EXPECT_DOUBLE_EQ(loan->GetPrincipalPayments(2025, -1), expense2025 + 300);
  EXPECT_DOUBLE_EQ(loan->GetPrincipalPayments(2025, 2024), 0);  // the loan's first year is left out
  EXPECT_DOUBLE_EQ(loan->GetBalanceValOnDate(EncodeDate(2025, 1, 1)), 0);
  EXPECT_EQ(loan->GetTermsFinItemEntryName(), "Terms");

  loan->SpecProps().SetValue("FinAddsHashes", ",h1,h2,");
  TPay financed(2025);
  financed.SetProps("h2,1");
  TPay other(2025);
  other.SetProps("h3");
  EXPECT_TRUE(loan->IsYearFinanced(&financed));
  EXPECT_FALSE(loan->IsYearFinanced(&other));
  EXPECT_FALSE(loan->IsYearFinanced(nullptr));
  EXPECT_FALSE(loan->IsPortfolioLoan());
  TEntry* entry = fx.Entry(loans::kMortgage);
  entry->EntryID = 5734;  // a personal product's portfolio loan entry
  EXPECT_TRUE(loan->IsPortfolioLoan());
  entry->EntryID = loans::kMortgage;
}

}  // namespace

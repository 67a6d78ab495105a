#pragma once
// The plan fixture with the loan entries of the shared chart, and loans made from them with their
// role children, a set of terms and an ownership paid by Paul.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "items/loans/ZQFnLoans.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

inline std::unique_ptr<zq::TLoanProps> LoanTerms(double Amount, zq::TDateTime Start, double Amort,
                                                 double Rate, zq::TRepayType Repay = zq::RepayBLND,
                                                 zq::TMortFreq Freq = zq::MF_M,
                                                 const std::string& Hash = "H1") {
  auto t = std::make_unique<zq::TLoanProps>();
  t->Hash = Hash;
  t->LoanValue = Amount;
  t->LoanStart = Start;
  t->Amort = Amort;
  t->IntRate = t->RemIntRate = Rate;
  t->RepayType = Repay;
  t->Freq = t->RemFreq = Freq;
  t->ExpInflKoef = 1;
  t->DeferralPeriod = 6;
  return t;
}

class LoanTest : public ::testing::Test {
protected:
  LoanTest() { AddLoanEntries(*fx.Chart); }

  // A loan of the entry from Start to End (0: none) with one set of terms, every role child of
  // its entry (a prepayments child for the set's Hash), and an ownership paid by Paul alone in
  // every year from Start to End (to 2060 without an end).
  template <class T = zq::TMortgage>
  T* NewLoan(std::unique_ptr<zq::TLoanProps> Terms, zq::TDateTime End,
             std::int32_t EntryID = loans::kMortgage, zq::TFinItem* Parent = nullptr) {
    auto* loan = zq::ItemAs<T>(fx.NewItem(EntryID, Parent));
    EXPECT_NE(loan, nullptr);
    const zq::TDateTime start = Terms->LoanStart;
    loan->SetdtStart(start);
    loan->SetdtEnd(End);
    loan->SetValue(Terms->LoanValue);
    const std::string hash = Terms->Hash;
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      zq::TFinItem* c = fx.NewItem(ce.get(), loan);
      c->FName = ce->fName;
      c->SetdtStart(start);
      c->SetdtEnd(End);
      if (ce->fHint == "Prepayments") c->SpecProps().SetValue("LOANHASH", hash);
    }
    loan->ClearLoans();
    loan->AddLoan(std::move(Terms));
    loan->AfterLoaded();
    const int last = End > 0 ? zq::YearOf(End) : 2060;
    for (int y = zq::YearOf(start); y <= last; ++y) fx.AddPay(loan->Ownership, y, 0, {{fx.Paul, 100}});
    return loan;
  }
  // Adds a further set of terms with its own prepayments child.
  void AddSet(zq::TMortgage* Loan, std::unique_ptr<zq::TLoanProps> Terms) {
    zq::TFinItem* c = fx.NewItem(Loan->Entry()->EntryID + loans::kPrepayments, Loan);
    c->FName = "Prepayments";
    c->SpecProps().SetValue("LOANHASH", Terms->Hash);
    Loan->AddLoan(std::move(Terms));
    Loan->AfterLoaded();
  }

  PlanFixture fx;
};

}  // namespace zqtest

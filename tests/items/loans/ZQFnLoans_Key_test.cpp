// A loan's recalculation at every clearing of the automatic pay-downs is skipped only while the
// loan stands as the last one left it: each input of the schedule, changed, rebuilds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/items/loans/LoanFixture.h"

namespace {

using namespace zq;
using zqtest::LoanTerms;

// What a recalculation of the loan leaves, without the addresses: every pay of every child by
// year, value, props and payers, the schedule, the liability, the value and the settings.
std::string Outputs(TMortgage* Loan) {
  std::string out;
  char buf[160];
  auto pays = [&](const TFinItem* f) {
    out += "[" + f->FName + "]";
    if (!f->Pays()) return;
    for (const TPay* p : *f->Pays()) {
      std::snprintf(buf, sizeof buf, " %d:%a:%s:%d:%a", p->Year(), p->NomVal(), p->Props().c_str(), p->RuleNo(),
                    p->RuleVal());
      out += buf;
      for (int i = 0; i < p->Count(); ++i) {
        std::snprintf(buf, sizeof buf, "/%d=%a", p->Get(i)->Party ? p->Get(i)->Party->ID : -1, p->Get(i)->Share);
        out += buf;
      }
    }
  };
  for (const TFinItem* c : Loan->Children) {
    pays(c);
    out += " {" + c->SpecProps().Text() + "}\n";
  }
  for (int i = 0; i < Loan->Payments().Count(); ++i) {
    const TMortPaymentRec* r = Loan->Payments().Get(i);
    std::snprintf(buf, sizeof buf, "%a %a %a %a|", r->PayDate, r->Val, r->Princ, r->Balance);
    out += buf;
  }
  std::snprintf(buf, sizeof buf, "\nliab %a value %a\n", Loan->CurLiab, Loan->Value());
  out += buf;
  for (const char* key : {"CurrBalCalc", "TransferBalance", "LoanProps"}) out += Loan->SpecProps().Values(key) + "\n";
  return out;
}

class LoanKey : public zqtest::LoanTest {
protected:
  TMortgage* Loan() {
    auto* loan = NewLoan(LoanTerms(200000, EncodeDate(2020, 1, 1), 20, 4), EncodeDate(2045, 12, 31));
    loan->CalcAll();
    return loan;
  }
  // Clears the pay-downs until the loan stands still: the next clearing is skipped.
  static void Settle(TMortgage* Loan) {
    for (int i = 0; i < 4; ++i) Loan->ClearAutoPayDown();
    const std::uint64_t skips = Loan->CalcAllSkips();
    Loan->ClearAutoPayDown();
    ASSERT_EQ(Loan->CalcAllSkips(), skips + 1) << "an unchanged loan is rebuilt";
  }
};

TEST_F(LoanKey, EachInputChangedRebuildsTheSchedule) {
  std::optional<TCurDateGuard> date;
  struct Case {
    const char* name;
    std::function<void(TMortgage*)> change;
    bool written = false;  // a value the recalculation writes: the rebuild makes it again
  };
  const Case cases[] = {
      {"the rate of the terms", [](TMortgage* l) { l->Loans.Get(0)->IntRate = 6; }},
      {"the amortisation", [](TMortgage* l) { l->Loans.Get(0)->Amort = 15; }},
      {"the amount lent", [](TMortgage* l) { l->Loans.Get(0)->LoanValue = 150000; }},
      {"the repayment type", [](TMortgage* l) { l->Loans.Get(0)->RepayType = RepayEQU; }},
      {"the payment frequency", [](TMortgage* l) { l->Loans.Get(0)->Freq = l->Loans.Get(0)->RemFreq = MF_BW; }},
      {"a typed prepayment", [this](TMortgage* l) { fx.AddPay(l->Prepayments, 2030, 10000, {{fx.Paul, 100}}); }},
      {"a typed prepayment's amount",
       [this](TMortgage* l) {
         fx.AddPay(l->Prepayments, 2030, 10000, {{fx.Paul, 100}});
         l->ClearAutoPayDown();
         l->ClearAutoPayDown();
         l->Prepayments->PayByYear(2030)->SetNomVal(20000);
       }},
      {"the plan's date", [&date](TMortgage*) { date.emplace(EncodeDate(2031, 7, 1)); }},
      {"the loan's end", [](TMortgage* l) { l->SetdtEnd(EncodeDate(2030, 12, 31)); }},
      {"a pay-off date of the settings", [](TMortgage* l) { l->SpecProps().SetValue("PAYOFF1", FloatToStrDot(EncodeDate(2028, 1, 1))); }},
      {"principal only", [](TMortgage* l) { l->SpecProps().SetValue("PrincOnly", "1"); }},
      {"the payers of the ownership",
       [this](TMortgage* l) {
         for (TPay* p : *l->Ownership->Pays())
           if (p->Year() >= 2030) {
             p->Clear();
             p->AddShare(fx.Mary, 100);
           }
       }},
      {"the owner's life expectancy", [this](TMortgage*) { fx.Paul->LifeExp = EncodeDate(2032, 3, 1); }},
      {"a pay of a child the recalculation writes",
       [](TMortgage* l) { l->Expense->PayByYear(2030)->SetNomVal(1); }, true},
      {"the liability", [](TMortgage* l) { l->CurLiab = 1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    date.reset();
    const TDateTime life = fx.Paul->LifeExp;
    TMortgage* loan = Loan();
    Settle(loan);
    const std::string before = Outputs(loan);
    c.change(loan);
    const std::uint64_t skips = loan->CalcAllSkips();
    loan->ClearAutoPayDown();
    EXPECT_EQ(loan->CalcAllSkips(), skips) << "the changed loan was not rebuilt";
    const std::string kept = Outputs(loan);
    if (c.written)
      EXPECT_EQ(kept, before);
    else
      EXPECT_NE(kept, before) << "the change moves nothing: no test of the key";
    // What a recalculation of its own makes of the changed loan.
    loan->CalcAll();
    EXPECT_EQ(Outputs(loan), kept);
    fx.Paul->LifeExp = life;
    fx.Model->DeleteFinItemX(loan, true, false);
  }
}

TEST_F(LoanKey, APayDownIsTakenOutByTheNextClearing) {
  TMortgage* loan = Loan();
  Settle(loan);
  const std::string before = Outputs(loan);
  double used = 0;
  loan->SetAutoPayDown(30000, 2030, fx.Paul, used);
  ASSERT_GT(used, 0);
  ASSERT_NE(Outputs(loan), before);
  loan->ClearAutoPayDown();
  EXPECT_EQ(Outputs(loan), before);
  // And stands still again.
  Settle(loan);
  EXPECT_EQ(Outputs(loan), before);
}

TEST_F(LoanKey, ALoanWithoutAKeyIsRebuiltEveryTime) {
  struct Case {
    const char* name;
    std::function<TMortgage*()> make;
  };
  const Case cases[] = {
      {"a loan of a parent item",
       [this] {
         TFinItem* parent = fx.NewItem(zqtest::loans::kMortgage);
         return NewLoan(LoanTerms(50000, EncodeDate(2020, 1, 1), 10, 4), EncodeDate(2035, 12, 31),
                        zqtest::loans::kMortgage, parent);
       }},
      {"an investment loan", [this] {
         return static_cast<TMortgage*>(NewLoan<TMortgage100>(LoanTerms(50000, EncodeDate(2020, 1, 1), 10, 4),
                                                              EncodeDate(2035, 12, 31), zqtest::loans::kMortgage100));
       }},
      {"terms insured by a policy", [this] {
         auto t = LoanTerms(50000, EncodeDate(2020, 1, 1), 10, 4);
         t->InsUID = 12345;
         return NewLoan(std::move(t), EncodeDate(2035, 12, 31));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMortgage* loan = c.make();
    ASSERT_NE(loan, nullptr);
    for (int i = 0; i < 4; ++i) loan->ClearAutoPayDown();
    EXPECT_EQ(loan->CalcAllSkips(), 0u);
    EXPECT_EQ(loan->CalcKey(), "");
  }
}

}  // namespace

// The kinds of life insurance policy.
#include "items/loans/ZQFnPolicyKinds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Person.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

// Adapts the general policy projection to each kind of cover by wrapping the inherited steps.
// AfterLoaded binds the extra children by entry hint or class number, and the later steps skip a
// role whose child is absent. ApplyRate runs the inherited projection first and then derives
// employer-paid portions or deductions from its results. The universal life kinds also record the
// last premium year before projecting. The kind with a fund projects twice: once on the fund, to
// build the combined benefit, and once on the real cash value, with that benefit in place.
TItemClass TInsurance100::ClassInfo() { return ItemClassOf(icl::TInsurance100); }
TItemClass TInsuranceGT::ClassInfo() { return ItemClassOf(icl::TInsuranceGT); }
TItemClass TInsuranceDeductible::ClassInfo() { return ItemClassOf(icl::TInsuranceDeductible); }
TItemClass TInsuranceWL::ClassInfo() { return ItemClassOf(icl::TInsuranceWL); }
TItemClass TInsuranceUL::ClassInfo() { return ItemClassOf(icl::TInsuranceUL); }
TItemClass TInsuranceULPlus::ClassInfo() { return ItemClassOf(icl::TInsuranceULPlus); }
TItemClass TInsuranceOT::ClassInfo() { return ItemClassOf(icl::TInsuranceOT); }

namespace {

// A missing item and a missing year both read as 0, so callers can add or subtract the result
// without checks.
double PkVal(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}
std::int32_t PkClassNo(const TFinItem* Item) { return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0; }

// Every pay of the child gets growth rule 1 at rate 0.
void PkFlatRule(TFinItem* Item) {
  for (int i = 0; Item && Item->Pays() && i < Item->Pays()->Count(); ++i) {
    Item->Pays()->Get(i)->SetRuleNo(1);
    Item->Pays()->Get(i)->SetRuleVal(0);
  }
}

// The year of the premiums' last enabled pay, kept in "YEAREND".
void PkYearEnd(TFinItem* Expense) {
  if (!Expense || !Expense->Pays()) return;
  std::int32_t last = 0;
  for (const TPay* p : *Expense->Pays())
    if (p->Enabled()) last = std::max(last, p->Year());
  // When no premium is enabled, the stored year stays as it was.
  if (last > 0) Expense->SpecProps().SetValue("YEAREND", std::to_string(last));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Group term

void TInsuranceGT::AfterLoaded() {
  TInsurance::AfterLoaded();
  EmployerExpense = nullptr;
  for (TFinItem* c : Children)
    if (c && c->Entry() && c->Entry()->fHint == "Employer-paid premiums") EmployerExpense = c;
}

void TInsuranceGT::AfterNewCreated(TSharesList* slOwners) {
  TInsurance::AfterNewCreated(slOwners);
  // A new policy starts with no employer-paid premium in any year.
  for (int i = 0; EmployerExpense && EmployerExpense->Pays() && i < EmployerExpense->Pays()->Count(); ++i)
    EmployerExpense->Pays()->Get(i)->SetNomVal(0);
}

void TInsuranceGT::ApplyRate() {
  TInsurance::ApplyRate();
  if (!EmployerExpense || !EmployerExpense->Pays()) return;
  for (TPay* p : *EmployerExpense->Pays()) {
    p->SetProps("");
    const double B = PkVal(BenefVal, p->Year());
    // For a benefit of 200,000 and a full premium of 1,000, the stored part is 1,000 * 150,000 /
    // 200,000 = 750. A benefit of 50,000 or less stores 0, while a year with no benefit keeps the
    // empty text set above, which also prevents the division by zero.
    if (B > 0) p->SetProps(FloatToStrDot(std::nearbyint(p->FullVal() * MaxZero(B - 50000) / B)));
  }
}

bool TInsuranceGT::IsPremPaid(std::int32_t Year) {
  // A missing or unreadable "ASSOC" counts as 0, so the employment test applies by default.
  // Passing it is not enough: the inherited rule still decides at the end.
  if (StrToIntDef(SpecProps().Values("ASSOC"), 0) == 0) {
    const TParticipant* K = WhoDies();
    if (!K || !md) return false;
    TFinItemList items;
    md->FindByEntryIDOwned(&items, {601, 602, -1791, -1797, -1803, -1809, -1815}, K->ID, false);
    bool employed = false;
    for (const TFinItem* it : items) {
      const TPay* p = it ? it->PayByYear(Year) : nullptr;
      // One enabled pay in Year from one of the found items is enough to count as employed.
      employed = employed || (p && p->Enabled());
    }
    if (!employed) return false;
  }
  return TInsurance::IsPremPaid(Year);
}

// ---------------------------------------------------------------------------------------------
// Deductible premiums

void TInsuranceDeductible::AfterLoaded() {
  TInsurance::AfterLoaded();
  // Both roles are cleared first, so a child that is gone after a reload leaves no old pointer
  // behind.
  PremiumsDeduction = PremiumsDeductionGIFI = nullptr;
  for (TFinItem* c : Children) {
    if (PkClassNo(c) == -51) PremiumsDeduction = c;
    else if (PkClassNo(c) == -53) PremiumsDeductionGIFI = c;
  }
}

bool TInsuranceDeductible::DeductionPAvailable() {
  auto* l = ItemAs<TInsLoan>(PLoan);
  return l && !l->Empty();
}
bool TInsuranceDeductible::DeductionPEnabled() {
  auto* l = ItemAs<TInsLoan>(PLoan);
  // The availability test must come before the flag is read, because it is what proves that the
  // loan exists.
  return PremiumsDeduction && DeductionPAvailable() && l->InterestsDeductible;
}
bool TInsuranceDeductible::DeductionBAvailable() {
  auto* l = ItemAs<TInsLoan>(FBLoan);
  return l && !l->Empty();
}
bool TInsuranceDeductible::DeductionBEnabled() {
  auto* l = ItemAs<TInsLoan>(FBLoan);
  return PremiumsDeduction && DeductionBAvailable() && l->InterestsDeductible;
}
double TInsuranceDeductible::DeductionPercent() const {
  // The percentage lives in the deduction child's properties, so without that child it reads as 0
  // and the setter does nothing.
  return PremiumsDeduction ? StrToFloatDefDot(PremiumsDeduction->SpecProps().Values("DeductionPercent"), 0) : 0;
}
void TInsuranceDeductible::SetDeductionPercent(double Value) {
  if (PremiumsDeduction) PremiumsDeduction->SpecProps().SetValue("DeductionPercent", FloatToStrDot(Value));
}

void TInsuranceDeductible::ApplyRate() {
  TInsurance::ApplyRate();
  // The deduction needs the premiums, benefit and loan balances as the projection leaves them, so
  // it has to come second.
  ApplyDeduction();
}

void TInsuranceDeductible::ApplyDeduction() {
  if (!PremiumsDeduction) return;
  // Clearing comes before the enabled test, so switching both loans' deductions off also removes
  // the amounts of an earlier run.
  PremiumsDeduction->ClearPays();
  if (PremiumsDeductionGIFI) PremiumsDeductionGIFI->ClearPays();
  const bool PE = DeductionPEnabled(), BE = DeductionBEnabled();
  if (!PE && !BE) return;
  auto* ploan = ItemAs<TLineOfCredit>(PLoan);
  auto* bloan = ItemAs<TLineOfCredit>(FBLoan);
  for (std::int32_t Y = YearOf(dtStart()); Y <= YearOf(dtEnd()); ++Y) {
    const TPay* Q = GetPremPay(Y);
    if (!Q) continue;
    // The deductible base is the smaller of the premium and the cost of insurance: a premium of
    // 3,000 with a cost of 1,000 gives 1,000.
    const double M = std::min(Q->Val(), GetNCPI(Y));
    const double QP = PE && ploan ? PkVal(ploan->Ownership, Y) : 0;
    const double QB = BE && bloan ? PkVal(bloan->Ownership, Y) : 0;
    const double F = GetBenefVal(Y);
    // The base is prorated by each loan's balance over the benefit. With a base of 1,000, balances
    // of 50,000 and 25,000 and a benefit of 200,000, the result is 250 + 125 = 375. A zero benefit
    // gives 0.
    const double D = F != 0 ? M * QP / F + M * QB / F : 0;
    auto d = std::make_unique<TPay>(Y);
    d->CopySharesFrom(Q);
    d->SetNomVal(D);
    PremiumsDeduction->AddPay(std::move(d));
    if (PremiumsDeductionGIFI) {
      auto g = std::make_unique<TPay>(Y);
      g->CopySharesFrom(Q);
      // This child records the whole cost of insurance, neither capped by the premium nor prorated
      // by the loans.
      g->SetNomVal(GetNCPI(Y));
      PremiumsDeductionGIFI->AddPay(std::move(g));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Whole life and universal life

void TInsuranceWL::AfterNewCreated(TSharesList* slOwners) {
  // The flat rule is set first, so the inherited creation step already works with a benefit that
  // does not grow.
  PkFlatRule(BenefVal);
  TInsuranceDeductible::AfterNewCreated(slOwners);
}

void TInsuranceUL::AfterLoaded() {
  TInsuranceDeductible::AfterLoaded();
  for (TFinItem* c : Children)
    if (PkClassNo(c) == 63) {
      // This replaces the benefit child that the inherited binding may have chosen, so it must
      // follow the inherited call.
      BenefVal = c;
      c->SpecProps().SetValue("HIDEPAYS", "1");
    }
}

void TInsuranceUL::AfterNewCreated(TSharesList* slOwners) {
  PkFlatRule(BenefVal);
  TInsuranceDeductible::AfterNewCreated(slOwners);
}

void TInsuranceUL::ApplyRate() {
  // The last premium year has to be stored before the projection starts, so that it describes the
  // current premiums while the projection runs.
  PkYearEnd(Expense);
  TInsuranceDeductible::ApplyRate();
}

// ---------------------------------------------------------------------------------------------
// Universal life with the fund added to the benefit

void TInsuranceULPlus::AfterLoaded() {
  TInsuranceDeductible::AfterLoaded();
  BenefValCalc = FundVal = nullptr;
  for (TFinItem* c : Children) {
    if (PkClassNo(c) == -7) FundVal = c;
    else if (PkClassNo(c) == -8) BenefValCalc = c;
  }
}

void TInsuranceULPlus::AfterNewCreated(TSharesList* slOwners) {
  PkFlatRule(BenefVal);
  if (BenefValCalc) BenefValCalc->SetChanged();
  if (FundVal) {
    FundVal->SpecProps().SetValue("LIMITSELF", "1");
    for (int i = 0; FundVal->Pays() && i < FundVal->Pays()->Count(); ++i) FundVal->Pays()->Get(i)->GraphType = 3;
  }
  TInsuranceDeductible::AfterNewCreated(slOwners);
}

void TInsuranceULPlus::AfterChildEdit(TFinItem* FinItem) {
  TInsuranceDeductible::AfterChildEdit(FinItem);
  // Only an edit of the fund starts a new projection here; the null test keeps a null child from
  // matching an absent fund.
  if (FinItem && FinItem == FundVal) ApplyRate();
}

double TInsuranceULPlus::GetBenefVal(std::int32_t Year) {
  // Once the computed benefit child exists, a year without a pay in it gives 0 and does not fall
  // back to the base benefit. ApplyDeduction therefore divides by the benefit that includes the
  // fund.
  return BenefValCalc ? PkVal(BenefValCalc, Year) : TInsuranceDeductible::GetBenefVal(Year);
}

void TInsuranceULPlus::SetTransferFrom(TInsurance* Source) {
  TInsuranceDeductible::SetTransferFrom(Source);
  auto* S = ItemAs<TInsuranceULPlus>(Source);
  // A source of another kind gets only the inherited transfer, with no projection started here.
  if (!S) return;
  const std::int32_t endYear = YearOf(S->dtEnd());
  if (FundVal && S->FundVal) SetPaysToTheLastSoursePay(FundVal, S->FundVal, endYear);
  if (BenefValCalc && S->BenefValCalc) SetPaysToTheLastSoursePay(BenefValCalc, S->BenefValCalc, endYear);
  ApplyRate();
}

void TInsuranceULPlus::ApplyRate() {
  // 1.
  PkYearEnd(Expense);
  auto* bloan = ItemAs<TLineOfCredit>(FBLoan);
  auto* sbloan = ItemAs<TLineOfCredit>(SBLoan);
  auto* ploan = ItemAs<TInsLoan>(PLoan);
  // 2. The entered draws, pay-downs and withdrawals, kept through the run on the fund.
  struct TKept {
    TFinItem* Child;
    std::vector<std::unique_ptr<TPay>> Pays;
  };
  // Copies are needed because the originals may be changed by the run and are cleared afterwards.
  // A child whose loan is absent enters the list as null and is skipped.
  std::vector<TKept> kept;
  for (TFinItem* c : {bloan ? bloan->Income : nullptr, sbloan ? sbloan->Income : nullptr,
                      sbloan ? sbloan->PayDowns : nullptr, ploan ? ploan->Income : nullptr,
                      ploan ? ploan->PayDowns : nullptr, CSVRedemp}) {
    if (!c) continue;
    TKept k{c, {}};
    for (int i = 0; c->Pays() && i < c->Pays()->Count(); ++i) k.Pays.push_back(c->Pays()->Get(i)->Clone());
    kept.push_back(std::move(k));
  }
  {
    TFinItem* cashVal = CashVal;
    struct TRestore {
      TInsuranceULPlus* P;
      TFinItem* CashVal;
      TInsLoan* Loan;
      ~TRestore() {
        P->CashVal = CashVal;
        if (Loan) Loan->LimitDisabled = false;
      }
    } restore{this, cashVal, ploan};
    // The destructor of the guard above puts the cash value back and switches the loan limit on
    // again when the block ends, even through an exception. The second projection below relies on
    // this.
    if (ploan) ploan->LimitDisabled = true;
    if (FundVal) CashVal = FundVal;
    TInsuranceDeductible::ApplyRate();
  }
  // 3.
  for (TKept& k : kept) {
    k.Child->ClearPays();
    for (auto& p : k.Pays) k.Child->AddPay(std::move(p));
  }
  // The balances must be recomputed from the restored entries, because step 4 subtracts them from
  // the benefit.
  for (TFinItem* l : {FBLoan, SBLoan, PLoan})
    if (auto* loan = ItemAs<TLineOfCredit>(l)) loan->CalcAll(false);
  // 4. The benefit with the fund, less what the bank loans still owe.
  if (!BenefValCalc || !BenefVal || !BenefVal->Pays()) return;
  BenefValCalc->ClearPays();
  for (const TPay* b : *BenefVal->Pays()) {
    const std::int32_t y = b->Year();
    auto c = b->Clone();
    double v = b->Val() + PkVal(FundVal, y);
    // A benefit of 100,000 plus a fund of 20,000, less a pay-down of 5,000 and a balance of
    // 30,000, leaves 85,000. The floor at 0 applies after each loan. The policy loan is not
    // subtracted here.
    for (TLineOfCredit* loan : {bloan, sbloan})
      if (loan) v = MaxZero(v - PkVal(loan->PayDowns, y) - PkVal(loan->Ownership, y));
    c->SetNomVal(v);
    c->SetNode(true);
    c->GraphType = 3;
    c->SetRuleNo(1);
    c->SetRuleVal(0);
    BenefValCalc->AddPay(std::move(c));
  }
  // 5. Only the computed benefit posts the benefit.
  BenefVal->SetAccounts(BenefValCalc->Accounts());
  TInsuranceDeductible::ApplyRate();
  BenefValCalc->SetAccounts(BenefVal->Accounts());
  BenefVal->SetAccounts("");
}

}  // namespace zq

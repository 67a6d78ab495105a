// The automatic pays' calls into the item families.
#include "model/ZQFnAutoPayItems.h"

#include "items/assets/ZQFnAsset.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "items/more/ZQFnDeductions.h"
#include "items/more/ZQFnEducation.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnTFSA.h"

namespace zq::autopay {

namespace {

// The role fields of the investment accounts and registered plans.
TFinItem** PortfolioField(TPortfolio* p, TAutoPayChild Role) {
  // Returns the address of the field, not the child, so that callers can also replace the child.
  // Roles found in this first switch hold for every investment account, registered or not, except
  // WithdrawAutoWD, which needs a TPortfolioX.
  switch (Role) {
    case TAutoPayChild::Withdraw: return &p->Withdraw;
    case TAutoPayChild::PaidValues: return &p->PaidValues;
    case TAutoPayChild::TransIn: return &p->TransIn;
    case TAutoPayChild::TransInContrib: return &p->TransInContrib;
    case TAutoPayChild::AdditionalSavings: return &p->AdditionalSavings;
    case TAutoPayChild::TotalValue: return &p->TotalValue;
    case TAutoPayChild::Holdings: return &p->Holdings;
    case TAutoPayChild::Dividends: return &p->Dividends;
    case TAutoPayChild::Interest: return &p->Interest;
    case TAutoPayChild::WithdrawAutoWD:
      if (auto* x = ItemAs<TPortfolioX>(p)) return &x->WithdrawAutoWD;
      return nullptr;
    default: break;
  }
  // The remaining roles belong to registered plans, so any other account ends here with nil.
  auto* plan = ItemAs<TRetPlan>(p);
  if (!plan) return nullptr;
  switch (Role) {
    case TAutoPayChild::YourConD: return &plan->YourConD;
    case TAutoPayChild::ContribUnusedLimit: return &plan->ContribUnusedLimit;
    case TAutoPayChild::RetWD: return &plan->RetWD;
    case TAutoPayChild::RetWD2:
      // The disability savings plan keeps its assistance payments in a field of its own.
      if (auto* rdsp = ItemAs<TRDSP>(p)) return &rdsp->RetWD2;
      return &plan->RetWD2;
    case TAutoPayChild::Benefit:
      if (auto* ipp = ItemAs<TIPPImp>(p)) return &ipp->Benefit;
      return nullptr;
    case TAutoPayChild::AutoOverWithdrawals:
      if (auto* rrif = ItemAs<TRRIF>(p)) return &rrif->AutoOverWithdrawals;
      return nullptr;
    case TAutoPayChild::DCPWD:
      if (auto* dcp = ItemAs<TDCP>(p)) return &dcp->DCPWD;
      return nullptr;
    case TAutoPayChild::TFSALimit:
      if (auto* t = ItemAs<TTFSA>(p)) return &t->TFSALimit;
      return nullptr;
    case TAutoPayChild::OverAutoWDContrib:
      if (auto* t = ItemAs<TTFSA>(p)) return &t->OverAutoWDContrib;
      return nullptr;
    default: return nullptr;
  }
}

// The role fields of the loans and bank accounts.
TFinItem** LoanField(TFinItem* Item, TAutoPayChild Role) {
  // The classes are tried in turn and the first match decides: a role the matched class lacks
  // gives nil at once, without trying the classes below.
  if (auto* b = ItemAs<TBankAccount>(Item)) {
    switch (Role) {
      case TAutoPayChild::PaidValues: return &b->PaidValues;
      case TAutoPayChild::TransferInto: return &b->TransferInto;
      case TAutoPayChild::Withdrawals: return &b->Withdrawals;
      default: return nullptr;
    }
  }
  if (auto* l = ItemAs<TLineOfCredit>(Item)) {
    switch (Role) {
      case TAutoPayChild::PayDowns: return &l->PayDowns;
      case TAutoPayChild::Income: return &l->Income;
      case TAutoPayChild::Interest: return &l->Interest;
      default: return nullptr;
    }
  }
  if (auto* c = ItemAs<TCreditCard>(Item)) return Role == TAutoPayChild::PayDowns ? &c->PayDowns : nullptr;
  if (auto* m = ItemAs<TMortgage>(Item)) return Role == TAutoPayChild::Prepayments ? &m->Prepayments : nullptr;
  if (auto* r = ItemAs<TRevMortgage>(Item)) {
    if (Role == TAutoPayChild::Withdraw) return &r->Withdraw;
    return Role == TAutoPayChild::Repay ? &r->Repay : nullptr;
  }
  if (auto* s = ItemAs<TInsShareholderBLoan>(Item)) return Role == TAutoPayChild::Income ? &s->Income : nullptr;
  return nullptr;
}

}  // namespace

// Picks the family first and the role second, because roles such as Interest, Income and Withdraw
// exist in more than one family. The address points into Item and is good only as long as Item
// lives.
TFinItem** RoleField(TFinItem* Item, TAutoPayChild Role) {
  if (!Item) return nullptr;
  if (auto* p = ItemAs<TPortfolio>(Item)) return PortfolioField(p, Role);
  if (auto* g = ItemAs<TGMWP>(Item)) return Role == TAutoPayChild::MarketValue ? &g->MarketValue : nullptr;
  if (auto* a = ItemAs<TAsset>(Item)) return Role == TAutoPayChild::Sell ? &a->Sell : nullptr;
  // No loan or bank class has this role, so the search can stop here without asking LoanField.
  if (Role == TAutoPayChild::CashPayment) {
    if (auto* e = ItemAs<TEducation>(Item)) return &e->CashPayment;
    if (auto* e = ItemAs<TEducationExpense>(Item)) return &e->CashPayment;
    return nullptr;
  }
  return LoanField(Item, Role);
}

// Nil can mean that the class has no such role or that its field is empty. A caller that must tell
// the two apart needs RoleField.
TFinItem* RoleChild(TFinItem* Item, TAutoPayChild Role) {
  // This role is the head of a list and has no field of its own, so it is answered before
  // RoleField is asked.
  if (Role == TAutoPayChild::FirstTransferOut) {
    auto* p = ItemAs<TPortfolio>(Item);
    TFinItemList* out = p ? p->TransOut() : nullptr;
    return out && out->Count() > 0 ? (*out)[0] : nullptr;
  }
  TFinItem** field = RoleField(Item, Role);
  return field ? *field : nullptr;
}

void ApplyRate(TFinItem* Item) {
  // Accounts and registered plans project themselves through their own ApplyRate.
  if (TPortfolio* p = ItemAs<TPortfolio>(Item)) return p->ApplyRate();
  if (TGMWP* g = ItemAs<TGMWP>(Item)) return g->ApplyRate();
  // A bank account's yearly balances are its projection.
  if (TBankAccount* b = ItemAs<TBankAccount>(Item)) return b->CalcAll();
}

// Narrower than ApplyRate: accounts and plans are not touched here, even though they can be
// projected.
void CalcAll(TFinItem* Item) {
  if (TBankAccount* b = ItemAs<TBankAccount>(Item)) b->CalcAll();
}

void CalcRates(TFinItem* Item) {
  if (TPortfolio* p = ItemAs<TPortfolio>(Item)) p->CalcRates(true);
}

// Registered plans and other accounts that are no TPortfolioX ignore the switch.
void SetCalcJustSelf(TFinItem* Item, bool Value) {
  if (TPortfolioX* p = ItemAs<TPortfolioX>(Item)) p->CalcJustSelf = Value;
}

void CalculateManagementFee(TFinItem* Item) {
  if (TPortfolio* p = ItemAs<TPortfolio>(Item)) p->CalculateManagementFee();
}

bool HasESPP(TFinItem* Item) {
  auto* p = ItemAs<TRetPlan>(Item);
  return p && p->HasESPP();
}

// Value comes second here but last in the members called, and both it and Year are numbers, so a
// swapped pair would compile. For a TTFSA the result includes the rise in the management fee, not
// just the contribution.
double RetPlanSetAutoContrib(TFinItem* Item, double Value, std::int32_t Year, TParticipant* Party, bool FromOverWD) {
  if (TTFSA* t = ItemAs<TTFSA>(Item)) return t->SetAutoContrib(Year, Party, FromOverWD, Value);
  if (TRRSP* r = ItemAs<TRRSP>(Item)) return r->SetAutoContrib(Year, Party, FromOverWD, Value);
  // Other registered plans take no automatic contribution.
  auto* p = ItemAs<TRetPlan>(Item);
  // The general class is asked only after the two kinds that take contributions.
  return p ? p->SetAutoContrib(Year, Party, FromOverWD, Value) : 0.0;
}

double PortfolioSetAutoContrib(TFinItem* Item, double Value, double ACBValue, std::int32_t Year, TParticipant* Party,
                               bool LimitPays, bool NeedApplyRate, bool SetVal) {
  TPortfolioX* p = ItemAs<TPortfolioX>(Item);
  return p ? p->SetAutoContrib(Value, ACBValue, Year, Party, LimitPays, NeedApplyRate, SetVal) : 0;
}

// The member takes the year first, so the two arguments change places here as well.
double BankSetAutoContrib(TFinItem* Item, double Value, std::int32_t Year) {
  TBankAccount* b = ItemAs<TBankAccount>(Item);
  return b ? b->SetAutoContrib(Year, Value) : 0;
}

void ClearAutoContrib(TFinItem* Item) {
  if (TTFSA* t = ItemAs<TTFSA>(Item)) return t->ClearAutoContrib();
  if (TRRSP* r = ItemAs<TRRSP>(Item)) return r->ClearAutoContrib();
  // This test must stay ahead of the TPortfolio one: a registered plan is a TPortfolio too and
  // would otherwise be cleared like a plain account.
  if (ItemAs<TRetPlan>(Item)) return;  // other registered plans hold no automatic contribution
  if (TPortfolio* p = ItemAs<TPortfolio>(Item)) return p->ClearAutoContrib();
  if (TBankAccount* b = ItemAs<TBankAccount>(Item)) b->ClearAutoContrib();
}

TFinItem* ManagementFeeChild(TFinItem* Item) {
  TPortfolio* p = ItemAs<TPortfolio>(Item);
  return p ? p->FindManagementFeeChild() : nullptr;
}

// The text is returned as a copy, so changing it does not change the fee item.
std::string ManualPayers(TFinItem* Item) {
  TPortfolioFees* f = ItemAs<TPortfolioFees>(Item);
  return f ? f->ManualPayers : std::string();
}

// Covers the same two classes as SellAsset, so an item prepared here is also one that can be sold
// there.
void BeforeSellAsset(TFinItem* Item) {
  if (TPortfolioX* p = ItemAs<TPortfolioX>(Item)) return p->BeforeSellAsset();
  if (TAsset* a = ItemAs<TAsset>(Item)) a->BeforeSellAsset();
}

void SellAsset(TFinItem* Item, std::int32_t Year) {
  if (TPortfolioX* p = ItemAs<TPortfolioX>(Item)) return p->SellAsset(Year);
  if (TAsset* a = ItemAs<TAsset>(Item)) a->SellAsset(Year);
}

// The -1 cannot be mistaken for a year, so callers can tell an item that is no plan from a plan
// with a start year.
std::int32_t RetAutoWDStartYear(TFinItem* Item) {
  auto* p = ItemAs<TRetPlan>(Item);
  return p ? p->GetRetAutoWDSTARTYear() : -1;
}

// A result of 0 does not tell a line with no limit from an item that is no line of credit. The
// same holds for CanDrawInYear.
double CreditLimit(TFinItem* Item, std::int32_t Year) {
  TLineOfCredit* l = ItemAs<TLineOfCredit>(Item);
  return l ? l->Limit(Year) : 0;
}

double CanDrawInYear(TFinItem* Item, std::int32_t Year) {
  TLineOfCredit* l = ItemAs<TLineOfCredit>(Item);
  return l ? l->CanDrawInYear(Year) : 0;
}

// A nil party is passed on as ID 0.
double SellToEstateValue(TFinItem* Item, std::int32_t Year, TParticipant* Party) {
  TPortfolio* p = ItemAs<TPortfolio>(Item);
  return p ? p->SellToEstateValue(Year, Party ? Party->ID : 0) : 0;
}

void LineCalcAll(TFinItem* Item, bool fInit) {
  if (TLineOfCredit* l = ItemAs<TLineOfCredit>(Item)) l->CalcAll(fInit);
}

bool SubjectToMeltdown(TFinItem* Item, std::int32_t& LastYear) {
  auto* p = ItemAs<TRetPlan>(Item);
  if (!p) return false;
  // A plan writes LastYear even when the answer is false, so the caller should use it only after a
  // true result.
  LastYear = p->SubjectToMeltdownLastYear;
  return p->SubjectToMeltdown;
}

}  // namespace zq::autopay

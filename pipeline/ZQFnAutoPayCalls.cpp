// The automatic pays' calls into the item families: the built families' own members, the rest
// pending until their families answer them.
#include "pipeline/ZQFnAutoPayCalls.h"

#include "items/assets/ZQFnAsset.h"
#include "items/more/ZQFnDeductions.h"
#include "items/more/ZQFnEducation.h"
#include "items/more/ZQFnRDSP.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "platform/ZQException.h"

namespace zq {

// Callers hand over a plain TFinItem, and most entries find its family with ItemAs before calling
// that family's member. An item of another family usually gets a neutral answer: nothing done,
// null, false, 0 or an empty string.
TAutoPayCalls DefaultAutoPayCalls() {
  TAutoPayCalls c;
  // This call goes straight to the item without a family test, so the item must not be null.
  c.SetAutoPayDown = [](TFinItem* Item, double Value, std::int32_t Year, TParty* Party, double& Used) {
    return Item->SetAutoPayDown(Value, Year, Party, Used);
  };
  // The role is tested first for children that belong to one kind of plan, then the item's family.
  // A role that a tested family doesn't answer falls through to the later tests, except for bank
  // accounts, which end the search with null.
  c.Child = [](TFinItem* Item, TAutoPayChild Role) -> TFinItem* {
    // The imported pension plan draws its benefit, the disability savings plan its assistance
    // payments; education items are paid into their cash-payment child.
    if (Role == TAutoPayChild::Benefit)
      if (auto* ipp = ItemAs<TIPPImp>(Item)) return ipp->Benefit;
    if (Role == TAutoPayChild::RetWD2)
      if (auto* rdsp = ItemAs<TRDSP>(Item)) return rdsp->RetWD2;
    if (Role == TAutoPayChild::CashPayment) {
      if (auto* e = ItemAs<TEducation>(Item)) return e->CashPayment;
      if (auto* e = ItemAs<TEducationExpense>(Item)) return e->CashPayment;
    }
    // A tax-free account's limit and the contributions of excess income-fund withdrawals.
    if (auto* tfsa = ItemAs<TTFSA>(Item)) {
      if (Role == TAutoPayChild::TFSALimit) return tfsa->TFSALimit;
      if (Role == TAutoPayChild::OverAutoWDContrib) return tfsa->OverAutoWDContrib;
    }
    // A bank account's own children; it has no other role child.
    if (auto* b = ItemAs<TBankAccount>(Item)) {
      switch (Role) {
        case TAutoPayChild::PaidValues: return b->PaidValues;
        case TAutoPayChild::TransferInto: return b->TransferInto;
        case TAutoPayChild::Withdrawals: return b->Withdrawals;
        default: return nullptr;
      }
    }
    // An investment account's contribution, withdrawal and return children.
    if (auto* p = ItemAs<TPortfolio>(Item)) {
      switch (Role) {
        case TAutoPayChild::Withdraw: return p->Withdraw;
        case TAutoPayChild::TransIn: return p->TransIn;
        case TAutoPayChild::TransInContrib: return p->TransInContrib;
        case TAutoPayChild::AdditionalSavings: return p->AdditionalSavings;
        case TAutoPayChild::TotalValue: return p->TotalValue;
        case TAutoPayChild::Holdings: return p->Holdings;
        case TAutoPayChild::Dividends: return p->Dividends;
        // Only a TPortfolioX has this child; a plain TPortfolio leaves the switch and ends at the
        // pending call.
        case TAutoPayChild::WithdrawAutoWD:
          if (auto* x = ItemAs<TPortfolioX>(Item)) return x->WithdrawAutoWD;
          break;
        default: break;
      }
    }
    // Reached when no family answered for the role. A family that knows the role returns its child
    // even if that is null, so null and pending are different outcomes. No return follows, so this
    // macro must not come back.
    ZQ_PENDING("TFinItem role child");
  };
  // The first family that matches ends the call; an item of none of them is left untouched.
  c.ApplyRate = [](TFinItem* Item) {
    // Accounts and registered plans project themselves through their own ApplyRate.
    if (TPortfolio* p = ItemAs<TPortfolio>(Item)) return p->ApplyRate();
    if (TGMWP* g = ItemAs<TGMWP>(Item)) return g->ApplyRate();
    // A bank account's yearly balances are its projection.
    if (TBankAccount* b = ItemAs<TBankAccount>(Item)) return b->CalcAll();
  };
  c.CalcAll = [](TFinItem* Item) {
    if (TBankAccount* b = ItemAs<TBankAccount>(Item)) b->CalcAll();
  };
  c.CalcRates = [](TFinItem* Item) {
    if (TPortfolio* p = ItemAs<TPortfolio>(Item)) p->CalcRates(true);
  };
  // Items other than TPortfolioX ignore the flag, and the caller gets no sign of it.
  c.SetCalcJustSelf = [](TFinItem* Item, bool Value) {
    if (TPortfolioX* p = ItemAs<TPortfolioX>(Item)) p->CalcJustSelf = Value;
  };
  c.CalculateManagementFee = [](TFinItem* Item) {
    if (TPortfolio* p = ItemAs<TPortfolio>(Item)) p->CalculateManagementFee();
  };
  c.HasESPP = [](TFinItem* Item) -> bool {
    auto* p = ItemAs<TRetPlan>(Item);
    return p && p->HasESPP();
  };
  c.RetPlanSetAutoContrib = [](TFinItem* Item, double Value, std::int32_t Year, TParticipant* Party,
                                bool FromOverWD) -> double {
    // The value comes second in this table's call but last in the plans' own member, so the
    // arguments are reordered here.
    if (TTFSA* t = ItemAs<TTFSA>(Item)) return t->SetAutoContrib(Year, Party, FromOverWD, Value);
    if (TRRSP* r = ItemAs<TRRSP>(Item)) return r->SetAutoContrib(Year, Party, FromOverWD, Value);
    // Other registered plans take no automatic contribution.
    auto* p = ItemAs<TRetPlan>(Item);
    // The amount comes from the plan's own member; the fixed 0 is for items that aren't registered
    // plans at all.
    return p ? p->SetAutoContrib(Year, Party, FromOverWD, Value) : 0.0;
  };
  c.PortfolioSetAutoContrib = [](TFinItem* Item, double Value, double ACBValue, std::int32_t Year, TParticipant* Party,
                                 bool LimitPays, bool NeedApplyRate, bool SetVal) -> double {
    TPortfolioX* p = ItemAs<TPortfolioX>(Item);
    return p ? p->SetAutoContrib(Value, ACBValue, Year, Party, LimitPays, NeedApplyRate, SetVal) : 0;
  };
  c.BankSetAutoContrib = [](TFinItem* Item, double Value, std::int32_t Year) -> double {
    TBankAccount* b = ItemAs<TBankAccount>(Item);
    // Year and value change places here. Both are numbers that convert into each other, so a swap
    // would still compile.
    return b ? b->SetAutoContrib(Year, Value) : 0;
  };
  c.ClearAutoContrib = [](TFinItem* Item) {
    // These two families must be tested before TRetPlan: its bare return would otherwise end the
    // call for any of them that is also a TRetPlan, and their contributions would stay.
    if (TTFSA* t = ItemAs<TTFSA>(Item)) return t->ClearAutoContrib();
    if (TRRSP* r = ItemAs<TRRSP>(Item)) return r->ClearAutoContrib();
    if (ItemAs<TRetPlan>(Item)) return;  // other registered plans hold no automatic contribution
    if (TPortfolio* p = ItemAs<TPortfolio>(Item)) return p->ClearAutoContrib();
    if (TBankAccount* b = ItemAs<TBankAccount>(Item)) b->ClearAutoContrib();
  };
  // The model is used without a test, so it must not be null.
  c.CalcEducationPayers = [](TModelData* md, TParticipant* Child) { md->CalcEducationPayers(Child); };
  c.ManagementFeeChild = [](TFinItem* Item) -> TFinItem* {
    TPortfolio* p = ItemAs<TPortfolio>(Item);
    return p ? p->FindManagementFeeChild() : nullptr;
  };
  c.ManualPayers = [](TFinItem* Item) -> std::string {
    TPortfolioFees* f = ItemAs<TPortfolioFees>(Item);
    return f ? f->ManualPayers : std::string();
  };
  c.BeforeSellAsset = [](TFinItem* Item) {
    // The family order is the same here as in SellAsset, so the preparation and the sale of an
    // item reach the same family.
    if (TPortfolioX* p = ItemAs<TPortfolioX>(Item)) return p->BeforeSellAsset();
    if (TAsset* a = ItemAs<TAsset>(Item)) a->BeforeSellAsset();
  };
  c.SellAsset = [](TFinItem* Item, std::int32_t Year) {
    if (TPortfolioX* p = ItemAs<TPortfolioX>(Item)) return p->SellAsset(Year);
    if (TAsset* a = ItemAs<TAsset>(Item)) a->SellAsset(Year);
  };
  c.RetAutoWDStartYear = [](TFinItem* Item) -> std::int32_t {
    auto* p = ItemAs<TRetPlan>(Item);
    // An item that isn't a registered plan gives -1 here, not the 0 that the amount calls use.
    return p ? p->GetRetAutoWDSTARTYear() : -1;
  };
  // Every item answers this itself; only a null item gives 0.
  c.RRIFAutoWDStartAge = [](TFinItem* Item) -> std::int32_t { return Item ? Item->GetAutoWDStartAge() : 0; };
  c.CreditLimit = [](TFinItem* Item, std::int32_t Year) -> double {
    TLineOfCredit* l = ItemAs<TLineOfCredit>(Item);
    // An item that isn't a line of credit has a limit of 0, and the next call likewise lets
    // nothing be drawn from it.
    return l ? l->Limit(Year) : 0;
  };
  c.CanDrawInYear = [](TFinItem* Item, std::int32_t Year) -> double {
    TLineOfCredit* l = ItemAs<TLineOfCredit>(Item);
    return l ? l->CanDrawInYear(Year) : 0;
  };
  c.SellToEstateValue = [](TFinItem* Item, std::int32_t Year, TParticipant* Party) -> double {
    TPortfolio* p = ItemAs<TPortfolio>(Item);
    // The account takes a person's ID instead of a pointer, and a null party is passed on as 0.
    return p ? p->SellToEstateValue(Year, Party ? Party->ID : 0) : 0;
  };
  c.LineCalcAll = [](TFinItem* Item, bool fInit) {
    if (TLineOfCredit* l = ItemAs<TLineOfCredit>(Item)) l->CalcAll(fInit);
  };
  c.SubjectToMeltdown = [](TFinItem* Item, std::int32_t& LastYear) -> bool {
    auto* p = ItemAs<TRetPlan>(Item);
    if (!p) return false;
    // The last year is written for every registered plan, even when the result is false. For other
    // items it keeps the caller's value, so the caller should set it beforehand.
    LastYear = p->SubjectToMeltdownLastYear;
    return p->SubjectToMeltdown;
  };
  return c;
}

TAutoPayCalls& TModelData::AutoPayCalls() {
  // Built on the first call and then shared by all models. The reference can be written through,
  // so replacing an entry changes it for every later caller in the process.
  static TAutoPayCalls calls = DefaultAutoPayCalls();
  return calls;
}

}  // namespace zq

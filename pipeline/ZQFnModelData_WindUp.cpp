// Applying a corporation's wind-up settings to its items: the disposals of its assets and loans,
// the pay-offs of its debts and mortgages, the end of its businesses and incomes, the wind-up
// settings of its dividend items, and the redemption of its share classes sized to the cash it
// holds in the wind-up year, between two forced recalculations of the plan.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpDebt.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/corporate/ZQFnShareholderLoan.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "items/loans/ZQFnPartnership.h"
#include "items/loans/ZQFnPersonalItems.h"
#include "items/more/ZQFnCorpLoans.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// The corporation's items of the class or a class descending from it.
std::vector<TFinItem*> WuOwned(TModelData& md, icl::TItemClassId Id, std::int32_t CorpID, bool IncludeExcluded = false) {
  TFinItemList l;
  md.FindByClassInheritsOwned(&l, {ItemClassOf(Id)}, CorpID, IncludeExcluded);
  std::vector<TFinItem*> r;
  for (TFinItem* fi : l) r.push_back(fi);
  return r;
}

template <class T>
std::vector<T*> WuOwnedAs(TModelData& md, icl::TItemClassId Id, std::int32_t CorpID, bool IncludeExcluded = false) {
  std::vector<T*> r;
  for (TFinItem* fi : WuOwned(md, Id, CorpID, IncludeExcluded))
    if (auto* t = dynamic_cast<T*>(fi)) r.push_back(t);
  return r;
}

// The corporation's first dividend item of the kind; nil when none.
TCDiv* WuDividends(TModelData& md, std::int32_t CorpID, TDivType Kind) {
  for (TCDiv* d : WuOwnedAs<TCDiv>(md, icl::TCDiv, CorpID))
    if (d->DivType == Kind) return d;
  return nullptr;
}

// A day number as settings store it.
std::string WuDayText(TDateTime d) { return FloatToStrDot(d); }

// Sets the item's end date and re-dates the item with its own dates.
void WuEndAt(TFinItem* Item, TDateTime End) {
  Item->SetdtEnd(End);
  Item->ShiftDate(Item->dtStart(), Item->dtEnd(), nullptr, false);
}

// Clears WindUpRedeemShares for its scope and gives the corporation its earlier value back on every
// path out, a raise included.
class TRedeemSharesOff {
public:
  explicit TRedeemSharesOff(TCorporation& Corp) : fCorp(Corp), fOld(Corp.WindUpRedeemShares) {
    fCorp.WindUpRedeemShares = false;
  }
  ~TRedeemSharesOff() { fCorp.WindUpRedeemShares = fOld; }
  TRedeemSharesOff(const TRedeemSharesOff&) = delete;
  TRedeemSharesOff& operator=(const TRedeemSharesOff&) = delete;

private:
  TCorporation& fCorp;
  bool fOld;
};

}  // namespace

void TModelData::WindUpCorporation(TCorporation* Corp, bool OldWindUp, std::int32_t OldWindUpYear) {
  if (!Corp) return;
  const std::int32_t id = Corp->ID;
  const bool windUp = Corp->WindUp;
  const bool turnedOff = !windUp && OldWindUp;
  const TWindUpMethod method = Corp->WindUpMethod;
  const std::int32_t W = Corp->WindUpYear();
  const TDateTime yearEnd = EncodeDate(std::clamp(W, 1, 9999), 12, 31);
  auto recalc = [this] { CalcBalance(-1, true, true, true, -1); };

  // 1, 2. investment accounts and corporate debts
  for (TPortfolioX* p : WuOwnedAs<TPortfolioX>(*this, icl::TPortfolioX, id)) p->ApplyRate();
  for (TCorpDebt* d : WuOwnedAs<TCorpDebt>(*this, icl::TCorpDebt, id)) d->Calculate();
  // 3. lines of credit; the shareholder loans of declared capital dividends are paid off at wind-up
  const auto credits = WuOwnedAs<TLineOfCredit>(*this, icl::TLineOfCredit, id);
  for (TLineOfCredit* l : credits)
    if (dynamic_cast<TRJLoanFromShareholderForCDADeclared*>(l))
      l->SpecProps().SetValue("WINDUPPAYOFF", windUp ? "0" : "");
  for (TLineOfCredit* l : credits) l->CalcAll(false);
  // 4. mortgages
  for (TFinItem* m : WuOwned(*this, icl::TMortgage, id)) {
    if (windUp)
      m->SpecProps().SetValue("PAYOFF", WuDayText(yearEnd));
    else if (OldWindUp)
      m->SpecProps().SetValue("PAYOFF", "");
  }
  // 5. a corporate main owner of the common shares receives the assets; with all of them its
  // holdings of common or voting shares become connected
  std::int32_t parentID = 0;
  if (method == WD_Sec88_1) {
    double percent = 0;
    if (auto* owner = dynamic_cast<TCorporation*>(GetCommonSharesMainOwner(id, percent))) {
      parentID = owner->ID;
      if (percent == 100)
        for (TCCShares* h : WuOwnedAs<TCCShares>(*this, icl::TCCShares, owner->ID))
          if (h->CorpUid == Corp->UID && h->IsCommonOrVoiting()) h->isCorpConnected = true;
    }
  }
  // 6. dividend items when the wind-up is switched on
  if (windUp && !OldWindUp) {
    if (TCDiv* d = WuDividends(*this, id, DIV_CDA)) d->ManualWindUpValue = false;
    if (TCDiv* d = WuDividends(*this, id, DIV_LRIP)) d->SpecProps().SetValue("IncRelEarn", "1");
  }
  // 7. assets
  for (TAsset* a : WuOwnedAs<TAsset>(*this, icl::TAsset, id)) {
    if (windUp) {
      if (method == WD_Sec84_2) {
        a->WindUpAction = DSPSELL;
        if (YearOf(a->WindUpActionDate) != W) a->WindUpActionDate = yearEnd;
        a->WindUpActionTo = 0;
      } else if (method == WD_Sec88_2) {
        a->WindUpActionDate = yearEnd;
        if (a->WindUpAction != DSPTRANSTRUST && a->WindUpAction != DSPTRANSCORP && a->WindUpAction != DSPTRANSIND)
          a->WindUpAction = DSPTRANSIND;
      } else {
        a->WindUpActionDate = yearEnd;
        a->WindUpAction = DSPTRANSCORP;
        TParticipant* to = a->WindUpActionTo ? Participants.FindByID(a->WindUpActionTo) : nullptr;
        if (!dynamic_cast<TCorporation*>(to)) a->WindUpActionTo = parentID;
      }
      // Private-corporation shares take their wind-up as a sale operation of their own.
      if (auto* shares = dynamic_cast<TPCShares*>(a))
        shares->SetWindUpActionBenef(OldWindUpYear, W, true, method);
      else
        a->SetWindUpActionBenef(OldWindUpYear, W, method, true);
    } else if (OldWindUp) {
      a->DeleteWindUpActionBenef(OldWindUpYear);
    }
  }
  // 8. businesses: the end of their gross income follows the wind-up year
  for (TBusiness* b : WuOwnedAs<TBusiness>(*this, icl::TBusiness, id)) {
    if (TFinItem* g = b->GrossIncome) {
      const std::int32_t end = YearOf(g->dtEnd());
      if (turnedOff && end == OldWindUpYear)
        WuEndAt(g, Corp->LifeExp);
      else if (windUp && OldWindUpYear != W && end == OldWindUpYear)
        WuEndAt(g, yearEnd);
    }
    b->CalcIncome();
  }
  // 9. partnerships, salaries and incomes end with the corporation again when the wind-up goes
  for (icl::TItemClassId cls : {icl::TPartnership, icl::TRJEmpSal, icl::TIncomeExpenses})
    for (TFinItem* fi : WuOwned(*this, cls, id, true)) {
      if (turnedOff && YearOf(fi->dtEnd()) == OldWindUpYear) WuEndAt(fi, Corp->LifeExp);
      fi->NotifyEdit();
      if (dynamic_cast<TRJEmpSal*>(fi) || dynamic_cast<TPartnership*>(fi)) fi->FinishEdit();
    }
  // 10. inter-corporate loans
  for (TInvInterCorpLoan* l : WuOwnedAs<TInvInterCorpLoan>(*this, icl::TInvInterCorpLoan, id)) {
    if (windUp)
      l->SetWindUpActionBenef(OldWindUpYear, W, true, method);
    else if (OldWindUp)
      l->DeleteWindUpActionBenef(OldWindUpYear);
  }
  // 11. dividend items when the wind-up is switched off; their automatic withdrawals run to the
  // wind-up year only when there is one (a year below 1 would end every window before it opens)
  if (turnedOff)
    for (TCDiv* d : WuOwnedAs<TCDiv>(*this, icl::TCDiv, id)) {
      if (d->DivType == DIV_CDA || d->DivType == DIV_GRIP || d->DivType == DIV_LRIP || d->DivType == DIV_CASH_SH)
        d->DeleteWindUpAction(OldWindUpYear);
      if (W >= 1) d->AutoWDYearTo = W;
    }
  // 12, 13. share classes without redemptions, then the holdings of the corporation's shares
  const auto classes = WuOwnedAs<TCorpShare>(*this, icl::TCorpShare, id);
  for (TCorpShare* s : classes) {
    s->WindUpShareRedemptionPrice = 0;
    s->WindUpShareRedemptionNumber = 0;
    s->SetWindUpActionBenef(false, W, method, true);
  }
  auto applyHoldings = [&] {
    TFinItemList l;
    FindByClassInherits(&l, ItemClassOf(icl::TCCShares), false);
    for (TFinItem* fi : l)
      if (auto* h = dynamic_cast<TCCShares*>(fi); h && h->CorpUid == Corp->UID) h->ApplyRate();
  };
  applyHoldings();
  // 14. life insurance passes on at wind-up when the corporation says so
  for (TInsurance* i : WuOwnedAs<TInsurance>(*this, icl::TInsurance, id)) {
    if (windUp && Corp->WindUpTransLifeIns) {
      i->WindUpAction = method == WD_Sec88_1 ? DSPTRANSCORP : DSPTRANSIND;
      i->WindUpActionTo = method == WD_Sec88_1 ? parentID : 0;
    } else {
      i->WindUpAction = DSPNONE;
      i->WindUpActionTo = 0;
    }
    i->ApplyRate();
  }
  // 15. the first recalculation, without share redemptions
  {
    TRedeemSharesOff off(*Corp);
    recalc();
  }
  // 16, 17. the cash on hand of the wind-up year, before dividends
  if (TCDiv* d = WuDividends(*this, id, REDEM_CASH)) d->InpType = CDivINP_ALL;
  double cash = std::max(0.0, GetCashOnHandByYear(W, id, false, true, false));
  // 18. the shareholder loans of declared capital dividends are paid first
  if (windUp)
    for (TLineOfCredit* l : credits)
      if (auto* loan = dynamic_cast<TRJLoanFromShareholderForCDADeclared*>(l)) {
        loan->SpecProps().SetValue("WINDUPPAYOFF", FloatToStrDot(cash));
        loan->CalcAll(false);
        const TPay* p = loan->PayDowns ? loan->PayDowns->PayByYear(W) : nullptr;
        cash = std::max(0.0, cash - (p ? p->NomVal() : 0));
      }
  // 19. the other classes are redeemed in whole shares up to the cash left
  const bool redeem = windUp && Corp->WindUpRedeemShares;
  auto size = [&](TCorpShare* s, bool LimitByCash) {
    const double price = GetCorpShareValue(s, id, W);
    double number = s->NumInDate(yearEnd);
    if (LimitByCash && price > 0 && cash < price * number) number = std::floor(cash / price);
    s->WindUpShareRedemptionPrice = price;
    s->WindUpShareRedemptionNumber = number;
    if (LimitByCash) cash = std::max(0.0, cash - number * price);
    s->SetWindUpActionBenef(redeem, W, method, true);
  };
  for (TCorpShare* s : classes)
    if (s->CrpShr && !s->CrpShr->IsAsCommon()) size(s, true);
  // 20. the second recalculation
  recalc();
  // 21, 22. the common classes at their value, without a cash limit; the holdings again
  for (TCorpShare* s : classes)
    if (s->CrpShr && s->CrpShr->IsAsCommon()) size(s, false);
  applyHoldings();
}

}  // namespace zq

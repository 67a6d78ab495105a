/*
 * Derives every amount of a debt investment from a few text settings: face value, price, interest
 * rate, sale amount and sale date. ApplyRate is the centre and rewrites the pays of the child
 * items for interest, ownership value, purchase, sale and capital gain each time it runs. Edits of
 * the purchase child arrive through AfterChildEdit, which aligns the dates first and then
 * recalculates. The sale date is kept in the purchase child's settings, where the end limit and
 * the yearly growth both read it.
 */
#include "items/corporate/ZQFnPCDebt.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TPCDebt::ClassInfo() { return ItemClassOf(icl::TPCDebt); }

// Returns 0 only if neither the ownership nor the item itself knows a life expectancy; callers
// test for that before comparing dates.
TDateTime TPCDebt::OwnersLifeExp() {
  // The owners are the payers of the ownership pays.
  const TDateTime le = Ownership ? Ownership->MaxLifeExp(false) : 0;
  return le > 0 ? le : MaxLifeExp(false);
}

double TPCDebt::Spec(const char* Key) const { return StrToFloatDefDot(lSpecProps->Values(Key), 0); }

void TPCDebt::AfterLoaded() {
  TAsset::AfterLoaded();
  Income = nullptr;
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->ItemClassNo == -21) Income = c;
}

void TPCDebt::AfterNewCreated(TSharesList* slOwners) {
  // The sale amount is the sale price in percent of face value, rounded to a whole number: 102.5 %
  // of 10,000 gives 10,250.
  lSpecProps->SetValue("SELL", FloatToStrDot(std::nearbyint(Spec("SELLPRICE") * Spec("NV") / 100)));
  if (oEntry && oEntry->PayType > 0) {
    const TDateTime E = EncodeDate(YearOf(ToFinDate(CurDate)) + 25, 12, 31);
    const TDateTime le = OwnersLifeExp();
    if (le > 0 && le < E) SetdtEnd(le);
    ShiftDate(dtStart(), E, this, false);
  }
  // Stored after the dates are settled, because MaxDtEnd and ApplyRate take the sale date from
  // this setting and not from dtEnd.
  if (BuySell && BuySell != this) BuySell->SpecProps().SetValue("SELLDATE", FloatToStrDot(dtEnd()));
  if (Ownership) Ownership->SpecProps().SetValue("PROBATE", "1");
  TAsset::AfterNewCreated(slOwners);
}

// 0 means that there is no limit, which is the case until a sale date has been stored. Otherwise
// the earlier of sale date and life expectancy applies.
TDateTime TPCDebt::MaxDtEnd() {
  if (!BuySell || BuySell->SpecProps().IndexOfName("SELLDATE") < 0) return 0;
  const TDateTime sd = StrToFloatDefDot(BuySell->SpecProps().Values("SELLDATE"), 0);
  const TDateTime le = OwnersLifeExp();
  return le > 0 ? std::min(le, sd) : sd;
}

double TPCDebt::GetNowValue(bool) { return Ownership ? ItemPayValByYear(Ownership, CurYear) : 0; }

void TPCDebt::SetAccounts() {
  TAsset::SetAccounts();
  // The account is switched on only when PROBATE is explicitly 0; a missing setting counts as 1.
  if (TFinItem* est = GetSellEst(); est && Ownership)
    est->EnableAccount("EXCLSELLTOEST_APROB", StrToIntDef(Ownership->SpecProps().Values("PROBATE"), 1) == 0);
}

void TPCDebt::AfterChildEdit(TFinItem* FinItem) {
  if (!FinItem || FinItem != BuySell || BuySell == this) {
    TAsset::AfterChildEdit(FinItem);
    return;
  }
  lSpecProps->SetValue("UNTILLCHANGED_BUYSELL", "");
  lSpecProps->SetValue("UNTILLCHANGED_BUYSELLOWN", "");
  TDateTime end = MaxDtEnd();
  const TDateTime sd = StrToFloatDefDot(BuySell->SpecProps().Values("SELLDATE"), 0);
  if (sd > 0 && (end == 0 || sd < end)) end = sd;
  if (end > 0) BuySell->SetdtEnd(end);
  SetValue(StrToFloatDefDot(BuySell->SpecProps().Values("BUY"), 0));
  // Changed dates are taken over by shifting the whole item. With equal dates there is nothing to
  // shift, so the amounts are recalculated directly.
  if (BuySell->dtStart() != dtStart() || BuySell->dtEnd() != dtEnd())
    ShiftDate(BuySell->dtStart(), BuySell->dtEnd(), BuySell, false);
  else
    ApplyRate();
  NotifyEdit();
}

void TPCDebt::ApplyRate() {
  if (!Ownership || !Ownership->Pays()) return;
  const TDateTime today = ToFinDate(CurDate);
  const int FY = YearOf(today);
  const double NV = Spec("NV"), F = NV * Spec("PRICE") / 100, S = Spec("SELL");
  const TDateTime SD = BuySell && BuySell != this ? StrToFloatDefDot(BuySell->SpecProps().Values("SELLDATE"), 0) : 0;
  if (Income && Income->Pays()) {
    // Interest is the rate on the face value, not on the price paid: 4 % of 10,000 gives 400 each
    // year.
    for (TPay* p : *Income->Pays()) p->SetNomVal(Spec("I") * NV / 100);
    CopyPayersFromPays(Income, *Ownership->Pays());
  }
  lSpecProps->SetValue("CV", "");
  if (BuySell && today > BuySell->dtStart()) lSpecProps->SetValue("CV", FloatToStrDot(RoundToDecimals(F, 0)));
  const int ys = YearOf(dtStart());
  // With a cost of 9,500, a sale at 10,000 and the years 2025 to 2029, the step is 500 / 5 = 100,
  // so the pays run from 9,500 to 9,900 and the sale itself supplies the last step. A start after
  // the sale date, or no sale date at all, gives a flat value and avoids dividing by zero or less.
  const double r = dtStart() <= SD ? (S - F) / (YearOf(SD) - ys + 1) : 0;
  const TPaysList& own = *Ownership->Pays();
  for (int k = 0; k < own.Count(); ++k) {
    own.Get(k)->SetNomVal(F + r * k);
    // The value of the past year replaces the cost stored above as current value. It has to be
    // read here, before the last ownership pay is set to zero further down.
    if (own.Get(k)->Year() == FY - 1) lSpecProps->SetValue("CV", FloatToStrDot(RoundToDecimals(own.Get(k)->Val(), 0)));
  }
  if (BuySell && BuySell != this && BuySell->Pays()) {
    BuySell->ClearPays(1);
    const bool transferred = lSpecProps->Values("TransferredFromGQ") == "1" ||
                             lSpecProps->Values("TransferredFromRJ") == "1" ||
                             lSpecProps->Values("TransferredFromKX") == "1";
    // A debt marked as transferred keeps its purchase pay as it stands; otherwise the pay is
    // rewritten from the start year, the cost and the first owners.
    if (!transferred && BuySell->Pays()->Count() == 1) {
      TPay* b = BuySell->Pays()->Get(0);
      b->SetYear(ys);
      if (!own.Empty()) b->CopySharesFrom(own.Get(0));
      b->SetNomVal(F);
      b->SetEnabled(true);
    }
  }
  // Emptied before the estate calculation and before new pays are added, or each recalculation
  // would add another sale and gain.
  for (TFinItem* c : {CG, Sell, GetSellEst()})
    if (c && c != this) c->ClearPays();
  TSharesList costBases;
  const bool toEstate = CalcEstate(&costBases, -1);
  if (!own.Empty() && (SD <= OwnersLifeExp() || toEstate)) {
    TPay* W = own.Last();
    const bool before = SD < CGRuleChangeDate;
    if (Sell && Sell != this) {
      auto s = W->Clone();
      s->SetYear(YearOf(dtEnd()));
      s->FixPayers(Ownership->BenefsAct(), this, false);
      s->SetNomVal(S);
      Sell->AddPay(std::move(s));
    }
    W->SetNomVal(0);
    if (CG && CG != this) {
      auto g = W->Clone();
      g->SetNomVal(0);
      const double D = S - F;
      TFinItem* gp = Parent() ? Parent()->Parent() : nullptr;
      // Inside a retirement plan the gain pay stays at zero, whatever the sale brought.
      if (gp && gp->ItemClass() && gp->ItemClass()->InheritsFrom(ItemClassOf(icl::TRetPlan))) {
        CG->TFinItem::SetAccounts(before ? "TI_CGL50" : "TI_CGL");
      } else if (D >= 0) {
        g->SetNomVal(D);
        CG->TFinItem::SetAccounts(before ? "TI_CGD50" : "TI_CGD");
      } else if (S != 0) {
        g->SetNomVal(D);
        CG->TFinItem::SetAccounts(before ? "TI_CGL50" : "TI_CGL");
      } else {
        // With nothing received the whole cost is booked as a positive amount in a different
        // account. For a cost of 9,500 that is 9,500, whereas a sale at 9,000 gives -500 in the
        // loss account.
        g->SetNomVal(-D);
        CG->TFinItem::SetAccounts("TD_NI_BIL");
      }
      if (md && md->Product() == PROD_RJ && CG->Entry()) CG->TFinItem::SetAccounts(CG->Entry()->Accounts);
      CG->AddPay(std::move(g));
    }
    // The sale moves to the estate by copying the pay and zeroing the original, so that it is not
    // counted twice.
    if (toEstate && GetSellEst() && Sell && Sell != this && Sell->Pays() && !Sell->Pays()->Empty()) {
      TPay* last = Sell->Pays()->Last();
      GetSellEst()->AddPay(last->Clone());
      last->SetNomVal(0);
    }
  }
  SetAccounts();
  SetPayersFromBenef(Ownership, Ownership->BenefsAct(), nullptr, false);
  // Comes last because it reads the ownership values written above.
  if (DeemedCG) CalcDeemed();
}

void TPCDebt::CalcDeemed() {
  if (!DeemedCG) return;
  DeemedCG->ClearPays();
  const TSharesList* O = FindItemOwners(this);
  auto* trust = O && O->Count() > 0 ? dynamic_cast<TTrust*>(O->Get(0)->Party) : nullptr;
  if (!trust || !Ownership) return;
  const TDateTime D = trust->DeemDisp();
  if (D <= 0 || D > dtEnd()) return;
  int y = YearOf(D);
  double c = Spec("PRICE") * Spec("NV") / 100;
  // Every 21 years the growth since the previous step is taxed and the value becomes the new cost.
  // From a cost of 9,500, values of 11,600 and 13,700 give 2,100 each time. A fall gives zero, not
  // a loss, yet still lowers the cost for the next step. A year without an ownership pay leaves
  // the cost unchanged.
  for (; y <= YearOf(dtEnd()); y += 21) {
    const double v = ItemPayValByYear(Ownership, std::max(y, YearOf(dtStart())));
    if (const TPay* own = Ownership->PayByYear(y)) {
      auto p = own->Clone();
      p->Clear();
      p->AddShare(trust, 100);
      p->SetNomVal(std::max(0.0, v - c));
      DeemedCG->AddPay(std::move(p));
      c = v;
    }
  }
}

}  // namespace zq

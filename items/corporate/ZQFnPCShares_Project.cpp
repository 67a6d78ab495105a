// The yearly projection of a share holding and its current price.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// A null item, or one without a class, answers false, so child pointers can be tested as they
// come. Classes derived from the one named match too.
bool IsAProj(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

// A copy of the pay (its payers) set to Year with that value, added to Child.
TPay* AddCopy(TFinItem* Child, const TPay* Src, std::int32_t Year, double Val) {
  auto p = std::make_unique<TPay>(Year);
  p->CopySharesFrom(Src);
  p->SetNomVal(Val);
  // The raw pointer is taken before the move, because p is empty once the child has received the
  // pay.
  TPay* raw = p.get();
  Child->AddPay(std::move(p));
  return raw;
}

}  // namespace

// Keeps the last pay whose year is not after Year, so the pays have to stand in ascending order.
// With pays for 2020 and 2024, the year 2022 takes the 2020 pay, and 2018 falls back to the first
// one. Null comes back only when there is no Rate or it has no pays.
TPay* TPCShares::RatePayByYear(std::int32_t Year) {
  if (!Rate || !Rate->Pays() || Rate->Pays()->Empty()) return nullptr;
  TPay* r = nullptr;
  for (TPay* p : *Rate->Pays())
    if (p->Year() <= Year) r = p;
  return r ? r : Rate->Pays()->Get(0);
}

double TPCShares::RateValByYear(std::int32_t Year) {
  const TPay* p = RatePayByYear(Year);
  return p ? p->Val() : 0;
}

void TPCShares::ListLoans(TFinItemList& lLoans) {
  lLoans.Clear();
  for (TFinItem* c : Children)
    if ((IsAProj(c, icl::TMortgage) || IsAProj(c, icl::TLineOfCredit)) && !c->isExclude()) lLoans.Add(c);
}

// Empties the computed children but keeps the first Ownership pay, which the last step still reads
// and sets to 0. A field that refers to this holding itself is passed over, so that its own pays
// are not wiped.
void TPCShares::ClearCalculatedPays() {
  for (TFinItem* c : {CG, DeemedCG, Loss, ABIL, EstCG, JTWROS, JTWROS1, Beneficiaries, Beneficiaries1, Donate,
                      Income, Liquidate, TaxBen, GetSellEst(), Book, LRIP, CDA})
    if (c && c != this) c->ClearPays();
  if (Ownership && Ownership->Pays() && !Ownership->Pays()->Empty()) {
    Ownership->ClearPays(1);
    Ownership->AdjustPays(Ownership->BenefsAct(), false, true);
    Ownership->StrToBenefs(true, false);
    Ownership->Pays()->Get(0)->SetNomVal(0);
  }
}

void TPCShares::CurPriceCalculation(const TPCSharesOpArray& aBuySell, double& CurVal, double& CurNumber,
                                    double& CurYearEndVal) {
  CurVal = CurNumber = CurYearEndVal = 0;
  const TDateTime today = ToFinDate(CurDate);
  const int fy = YearOf(today);
  double p = 0;
  TDateTime last = 0;
  // Every operation dated up to today counts, wherever it stands in the combined list.
  for (const TPCSharesOpRec& op : aBuySell) {
    const TDateTime d = ToFinDate(op.Date);
    if (d > today) continue;
    last = std::max(last, d);
    if (op.OpType == PCSOP_BUY) {
      CurNumber += op.Num;
      // The price is replaced, not averaged: after 100 bought at 10 and 50 at 12, all 150 shares
      // are valued at 12.
      p = IsNonGrowth() ? op.MarketValue : op.Price;
    } else if (op.OpType == PCSOP_INC && YearOf(d) == fy && CurNumber > 0) {
      // Here op.Price is an amount for the whole holding, spread over the shares held at this
      // point of the list: 500 on 100 shares adds 5 to the price. The test for a positive number
      // keeps the division valid.
      p += op.Price / CurNumber;
    } else if (op.OpType == PCSOP_SELL) {
      CurNumber -= op.Num;
    }
  }
  // No operation has happened up to today, so all three results stay 0.
  if (last == 0) return;
  CurVal = CurNumber * p;
  CurYearEndVal = CurVal;
  // Growth starts with the full year of the latest operation. Only CurVal counts the current year
  // by months, while CurYearEndVal takes all of it.
  for (int k = YearOf(last); k <= fy; ++k) {
    const TPay* rp = RatePayByYear(k);
    if (!rp) continue;
    const double r = rp->NomVal() / 100;
    CurYearEndVal *= 1 + r;
    CurVal *= k == fy ? 1 + r * MonthOf(today) / 12 : 1 + r;
  }
}

// Returns the current price per share, or the whole value when no shares are held. An entered
// CurVal property takes precedence over the computed value, but CurYearEndVal still comes from the
// calculation.
double TPCShares::CalcCurPrice(double& CurYearEndVal, const TPCSharesOpArray& aBuySell,
                               const std::string& SpecPropName) {
  lSpecProps->SetValue("CV", "");
  lSpecProps->SetValue("CVCALC", "");
  double v = 0, n = 0;
  CurPriceCalculation(aBuySell, v, n, CurYearEndVal);
  const std::string cur = lSpecProps->Values("CurVal");
  // The value is stored as text and read back, so the price agrees with what is stored: 1157.308
  // for 100 shares is kept as 1157 and gives 11.57.
  lSpecProps->SetValue(SpecPropName, !cur.empty() ? cur : FloatToStrDot(RoundToDecimals(v, 0)));
  const double val = StrToFloatDefDot(lSpecProps->Values(SpecPropName), 0);
  if (n > 0) {
    CurYearEndVal /= n;
    return val / n;
  }
  return val;
}

void TPCShares::SetAutoPrices() {
  // Without a fixed price or values per share no automatic price can change.
  if (Rate || (Price == -1 && ValuePerShare.Count() == 0)) return;
  auto rewrite = [&](TFinItem* child, bool sells) {
    if (!child || child == this || !child->Pays()) return;
    for (TPay* p : *child->Pays()) {
      if (p->Props().empty()) continue;
      std::string out;
      bool changed = false;
      std::string rest = p->Props();
      // Each pass takes one operation off rest, and every operation is encoded again, changed or
      // not, so the rebuilt text keeps them all in their order.
      while (!rest.empty()) {
        const std::string one = ExtractToken(rest, ";");
        TPCSharesOpRec op;
        DecodeOp(one, op);
        if (op.PriceAuto) {
          (void)sells;
          // A fixed Price overrides the values per share and reaches imported operations as well.
          // Without it, imported operations keep their price, and so do those whose corporate year
          // has no value.
          if (Price != -1) {
            op.Price = op.Cost = Price;
            changed = true;
          } else if (!IsOpImported(op)) {
            const std::int32_t y = GetOperationCorporateYear(op.Date);
            if (ValuePerShare.ValueExists(y)) {
              op.Price = op.Cost = ValuePerShare.GetVal(y);
              changed = true;
            }
          }
        }
        // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        out += (out.empty() ? "" : ";") + EncodeOp(op);
#pragma GCC diagnostic pop
      }
      if (changed) p->SetProps(out);
    }
  };
  rewrite(BuySell, false);
  rewrite(Sell, true);
}

// Adds the year's dividend pays by one of two routes: from the dividend rate children when
// GRIP_DivRate and Income both exist, otherwise from the per-share values. The holders are copied
// from the year's Ownership pay, so that pay must have its shares before the call.
void TPCShares::YearDividends(std::int32_t Y, TPCSharesYearList& Years) {
  TPCSharesYear* T = Years.ByYear(Y);
  TPay* P = Ownership->PayByYear(Y);
  if (!P) return;
  if (GRIP_DivRate && Income) {
    const TPay* g = GRIP_DivRate->PayByYear(Y);
    // S gathers the cash total. At 2, 1 and 0.5 per share on 100 shares, with no currency
    // conversion, the three parts are 200, 100 and 50, and CashPaidDivs gets 350. Without a rate
    // or a year record a part is 0, but its pay is still added.
    double S = g && T ? ConvertPriceToCDN(g->Val()) * T->Number : 0;
    AddCopy(Income, P, Y, S);
    if (LRIP_DivRate && LRIP) {
      const TPay* l = LRIP_DivRate->PayByYear(Y);
      const double v = l && T ? l->Val() * T->Number : 0;
      AddCopy(LRIP, P, Y, v);
      S += v;
    }
    if (CDA_DivRate) {
      const TPay* c = CDA_DivRate->PayByYear(Y);
      const double A = c && T ? c->Val() * T->Number : 0;
      S += A;
      if (CDA) AddCopy(CDA, P, Y, A);
    }
    if (CashPaidDivs) AddCopy(CashPaidDivs, P, Y, S);
    return;
  }
  if (!T) return;
  // Shares redeemed at the year's end still earn that year's dividends: with 80 left and 20
  // redeemed, 1.5 per share pays 150.
  const double N2 = T->Number + T->EndYearRdmNumber;
  const TPay* PP = Ownership->PayByYear(Y - 1);
  // When the year-end redemption took the last shares and this year's pay has no holders, the
  // dividends go to the holders of the year before.
  const bool lastYearHolders = T->Number == 0 && T->EndYearRdmNumber > 0 && PP && P->Sum() == 0;
  const TPay* src = lastYearHolders ? PP : P;
  auto add = [&](TFinItem* child, double v, bool rated) {
    if (!child) return;
    TPay* p = AddCopy(child, src, Y, v);
    if (rated && ValRatedHandler) p->SetValRatedHandler(ValRatedHandler);
  };
  add(CashPaidDivs, CashPaidDivsPerShare.GetVal(Y) * N2, true);
  add(PromissoryPaidDivs, PromissoryPaidDivsPerShare.GetVal(Y) * N2, true);
  if (PromissoryNotes) {
    const TPay* s2 = T->Number == 0 && PP && P->Sum() == 0 ? PP : P;
    // Only the part of the notes not yet paid counts, and only on the shares still held: (2 - 0.5)
    // x 80 = 120.
    AddCopy(PromissoryNotes, s2, Y,
            MaxZero(PromissoryNotesPerShare.GetVal(Y) - PromissoryPaidDivsPerShare.GetVal(Y)) * T->Number);
  }
  add(Income, MaxZero(IncomePerShare.GetVal(Y) * N2), true);
  add(LRIP, MaxZero(LRIPPerShare.GetVal(Y) * N2), true);
  add(CDA, MaxZero(CDAPerShare.GetVal(Y) * N2), true);
}

// Lists the holders of the first Ownership pay. The result is empty rather than null when there
// are none, so callers test for that before taking element 0.
std::vector<TParty*> TPCShares::own0Payers() const {
  std::vector<TParty*> r;
  if (Ownership && Ownership->Pays() && !Ownership->Pays()->Empty())
    for (int k = 0; k < Ownership->Pays()->Get(0)->Count(); ++k) r.push_back(Ownership->Pays()->Get(0)->Get(k)->Party);
  return r;
}

// Projects the holding from scratch. The operations are repriced, decoded and filtered, the
// calculated pays are cleared, and then each Ownership year is totalled in order, because a year
// builds on the one before. Purchases, sales, the final liquidation and the estate are derived
// from those year records, and accounts and properties are set last. Recalc makes a nested call
// return at once, so holdings that project or notify each other do not loop.
void TPCShares::ApplyRate() {
  if (Recalc || !Ownership || !Ownership->Pays()) return;
  for (TFinItem* c : {CashPaidDivs, PromissoryPaidDivs, Income, Redemptions, RedemptionsPN, RedemptionsTax,
                      static_cast<TFinItem*>(ACB), CGDD, CG50, CGCEI, PromissoryNotes, PromissoryNotesInterests})
    if (c && c != this) c->ClearPays();
  // Has to come before DecodeOps, since it rewrites the operation texts held in the pays; decoding
  // first would load the old prices.
  SetAutoPrices();
  DecodeOps();
  // Operations after the end date are only set to 0 here; the sweep a few lines below removes them
  // with any others that have no shares.
  for (TPCSharesOpArray* ar : {&aBuy, &aSell})
    for (TPCSharesOpRec& op : *ar)
      if (op.Date > dtEnd()) op.Num = 0;
  if (md && md->Product() == PROD_RJ && !own0Payers().empty())
    if (auto* corp = dynamic_cast<TCorporation*>(own0Payers()[0]); corp && corp->WindUp)
      SetWindUpActionBenef(corp->WindUpYear(), corp->WindUpYear(), false, corp->WindUpMethod);
  for (TPCSharesOpArray* ar : {&aBuy, &aSell})
    std::erase_if(*ar, [](const TPCSharesOpRec& op) { return op.Num == 0; });
  ClearAutoSell();
  for (const TPCSharesOpRec& cp : aCPBuy) {
    if (cp.Date >= dtEnd()) continue;
    // A purchase with no party named stands as entered. One that names a party takes its amounts
    // from that party's redemptions instead.
    if (cp.DspFromPartyID == -1) {
      aBuy.push_back(cp);
      continue;
    }
    if (!md) continue;
    // The other holdings of the class owned by the party named are projected on this one's
    // behalf; the guard keeps them from projecting this one again.
    TRecalcGuard guard(*this);
    TFinItemList l;
    md->FindByClassOrInherits(&l, TItemClassAr{ClassInfo()}, false);
    for (TFinItem* it : l) {
      auto* other = ItemAs<TPCShares>(it);
      if (!other || other == this || !CheckShareType(other) || !IsItemOwnedByParty(other, cp.DspFromPartyID))
        continue;
      // The other holding must be projected first, because its generated redemptions join its
      // aSell only near the end of its own ApplyRate.
      other->ApplyRate();
      for (const TPCSharesOpRec& r : other->aSell)
        if (r.OpType == PCSOP_RDL || r.OpType == PCSOP_RDD) {
          // The copy keeps the terms of cp and takes just the number and amounts from the
          // redemption. The break limits this to one purchase per holding.
          TPCSharesOpRec b = cp;
          b.Num = r.Num;
          b.Price = r.Price;
          b.Cost = r.Cost;
          b.Total = r.Total;
          aBuy.push_back(b);
          break;
        }
    }
  }
  ClearCalculatedPays();

  TPCSharesOpArray ops, yearOps;
  CombineOps(ops);
  TFinItemList loans;
  ListLoans(loans);
  // Cleared before the year loop, which writes the payoff date only where it is still empty, so
  // the first year without value decides.
  for (TFinItem* l : loans) l->SpecProps().SetValue("PAYOFF", "");
  double curYearEndVal = 0;
  const double curPrice = CalcCurPrice(curYearEndVal, ops, "CV");
  const TDateTime sellDate = SellDate();
  const int SY = sellDate > 0 ? YearOf(sellDate) : 0;
  const int FY = YearOf(ToFinDate(CurDate));

  TPCSharesYearList years;
  TPCSharesOpArray generated;
  TSharesList CB;
  TPCSharesYear* T = nullptr;
  const TPaysList& own = *Ownership->Pays();
  for (int i = 0; i < own.Count(); ++i) {
    TPay* P = own.Get(i);
    const std::int32_t Y = P->Year();
    if (Rate && !IsStockOption()) {
      const double pp = PricePerShareForYear(Y - 1);
      // The sales stand both in aSell and in the combined list, so both are repriced, and before
      // GetYearOps picks the year's operations.
      for (TPCSharesOpArray* ar : {&aSell, &ops})
        for (TPCSharesOpRec& op : *ar)
          if (op.PriceAuto && YearOf(op.Date) == Y && (ar == &aSell || op.OpType == PCSOP_SELL))
            op.Price = op.Cost = pp;
    }
    TPCSharesYear* prev = T;
    if (!T || T->Year != Y) {
      // The list holds pointers to the year records, so T and prev stay valid while it grows.
      years.push_back(std::make_unique<TPCSharesYear>(T, Y));
      T = years.back().get();
      // The first year has no predecessor to take owners from, so they come from its own pay.
      if (!prev) T->slOwners->Assign(P);
      T->slFirstOwners->Assign(prev ? T->slOwners.get() : P);
    }
    GetYearOps(ops, T, yearOps);
    CalcYearTotals(yearOps, prev, T, IsStockOption() ? curYearEndVal : curPrice);
    // When the adjustment changes operations, the year is counted again. Its lists and totals
    // first go back to the close of the previous year, or to 0 in the first year; otherwise the
    // first count would be added twice.
    if (AdjustBuySellYear(ops, T)) {
      T->ClearLists();
      if (prev) T->ApplyPrevYear(prev);
      else T->Number = T->AvCost = T->AvPrice = 0;
      GetYearOps(ops, T, yearOps);
      CalcYearTotals(yearOps, prev, T, curPrice);
    }
    // The first pay keeps the holders it was given; later years take the owners that the year's
    // operations produced.
    if (i > 0) P->CopySharesFrom(T->slOwners.get());
    // Each generated redemption is kept, even where several share one number.
    for (const TPCSharesOpRec& op : yearOps)
      if (op.OpType == PCSOP_RDL || op.OpType == PCSOP_RDD) generated.push_back(op);
    double v;
    // Chooses the year's value: 0 after the sale year, then by Rate, then the fixed Price (-1
    // means there is none), then the value per share of the year, with the average price where
    // that is missing.
    if (SY > 0 && SY < Y) {
      v = 0;
    } else if (Rate) {
      if (Y > FY) {
        if (IsStockOption()) {
          v = ConvertPriceToCDN(T->AvPrice) * T->Number + T->NetOpInc;
        } else {
          // Future years grow from the previous Ownership value, which is already final because
          // the years run in order. A value of 1000 at a rate of 5, with 200 bought and 100 sold,
          // gives 1050 + 200 - 100 = 1150.
          v = MaxZero(ItemPayValByYear(Ownership, Y - 1) * (1 + RateValByYear(Y) / 100) +
                      TPCSharesYear::Total(T->slBuy) - TPCSharesYear::Total(T->slSell) -
                      TPCSharesYear::Total(T->slRdmCash) + TPCSharesYear::Total(T->slDistr) + T->NetOpInc);
        }
        // Without this, growth or net income could leave a value on a holding that has no shares.
        if (T->Number == 0) v = 0;
      } else {
        v = ConvertPriceToCDN(T->AvPrice) * T->Number + T->NetOpInc;
      }
    } else if (Price != -1) {
      v = Price * T->Number;
    } else {
      v = T->Number * (ValuePerShare.ValueExists(Y) ? ValuePerShare.GetVal(Y) : T->AvPrice);
    }
    P->SetNomVal(v);
    YearDividends(Y, years);
    if (DeductDividendsFromValue && CashPaidDivs) {
      if (TPay* d = CashPaidDivs->PayByYear(Y)) {
        // The dividend cannot exceed the value it is taken from: 120 on a value of 100 becomes 100
        // and leaves 0.
        const double dv = std::min(d->NomVal(), P->NomVal());
        d->SetNomVal(dv);
        P->SetNomVal(MaxZero(P->NomVal() - dv));
      }
    }
    // Encoded after the deduction, so the stored value is the final one of the year.
    P->SetProps(EncodeOwnershipPayProps(T->Number, T->AvCost, P->Val(), T->EndYearRdmNumber));
    if (Book && Book != this) AddCopy(Book, P, Y, ConvertPriceToCDN(T->AvCost) * T->Number);
    // Cost bases are set from the first year only, split by percentage: a 40 % holder of 1000 gets
    // 400. TJQShares use the average cost, other classes the value.
    if (i == 0)
      for (int k = 0; k < P->Count(); ++k)
        CB.AddShare(P->Get(k)->Party, IsAProj(this, icl::TJQShares) ? T->AvCost * T->Number * P->Get(k)->Share / 100
                                                                : P->Val() * P->Get(k)->Share / 100);
    // From the current year on, the first year without value gives each mortgage already started a
    // payoff date of 31 December.
    if (Y >= FY && P->Val() == 0)
      for (TFinItem* l : loans)
        if (IsAProj(l, icl::TMortgage) && YearOf(l->dtStart()) <= Y && l->SpecProps().Values("PAYOFF").empty())
          l->SpecProps().SetValue("PAYOFF", FloatToStrDot(EncodeDate(Y, 12, 31)));
  }
  if (BuySell && BuySell != this && BuySell->Pays())
    for (TPay* p : *BuySell->Pays()) {
      // A year that was not projected has no record, and its purchases count as 0.
      const TPCSharesYear* y = years.ByYear(p->Year());
      if (!y) { p->SetNomVal(0); continue; }
      if (y->slCFBuy && y->slCFBuy->Count() > 0) {
        p->CopySharesFrom(y->slCFBuy.get());
        if (p->Sum() != 0) p->Validate(-1, 2);
      }
      p->SetNomVal(SY > 0 && SY < p->Year() ? 0 : ConvertPriceToCDN(TPCSharesYear::Total(y->slCFBuy)));
    }
  if (Sell && Sell != this && Sell->Pays())
    for (TPay* p : *Sell->Pays()) p->SetNomVal(0);
  for (const auto& y : years)
    if (SY == 0 || y->Year <= SY) YearTTLToPays(y.get());
  // The sale of the whole holding at the sale date.
  if (Liquidate && sellDate > 0 && !years.empty()) {
    const TPCSharesYear* L = years.back().get();
    // The sale is worked out on a scratch year that continues the last one, so the year records
    // themselves stay unchanged.
    TPCSharesYear Tz(L, SY);
    Tz.slFirstOwners->Assign(L->slOwners.get());
    TPay* Pz = Ownership->PayByYear(SY);
    if (Tz.Number > 0 && Pz) {
      TPCSharesOpRec s;
      s.OpType = PCSOP_SELL;
      s.Date = sellDate;
      s.Num = Tz.Number;
      // The whole value is spread over the shares: 1150 for 100 shares sells at 11.5.
      s.Cost = s.Price = L->Number != 0 ? Pz->Val() / L->Number : 0;
      s.AutoSell = true;  // sold from the current holders
      AddToTTL(s, &Tz);
      auto lp = std::make_unique<TPay>(SY);
      if (Tz.slSell) lp->CopySharesFrom(Tz.slSell.get());
      if (lp->Count() && lp->Sum() != 0) lp->Validate(-1, 2);
      lp->SetNomVal(ConvertPriceToCDN(TPCSharesYear::Total(Tz.slSell)));
      Liquidate->AddPay(std::move(lp));
      auto addList = [&](TFinItem* child, const TSharesList* sl) {
        if (!child || TPCSharesYear::Total(sl) <= 0) return;
        // A pay already present for the sale year is added to party by party, so gains from
        // earlier sales in that year are kept.
        if (TPay* p = child->PayByYear(SY)) {
          for (int k = 0; k < sl->Count(); ++k) p->AddAbsNomVal(sl->Get(k)->Party, sl->Get(k)->Share);
        } else {
          auto np = std::make_unique<TPay>(SY);
          np->CopySharesFrom(sl);
          np->Validate(-1, 2);
          np->SetNomVal(ConvertPriceToCDN(TPCSharesYear::Total(sl)));
          child->AddPay(std::move(np));
        }
      };
      // Sales before the rule change go to CG50; those from that date on, or with no CG50 child,
      // go to CG.
      if (sellDate < CGRuleChangeDate && CG50) addList(CG50, Tz.slCG50.get());
      else addList(CG, Tz.slCG.get());
      addList(CGDD, Tz.slCGDD.get());
      // Cleared last, because the sale price above is taken from this value.
      Pz->SetNomVal(0);
    }
  }
  // The rate children end with the holding, or with its last sale when nothing is left after it.
  TDateTime E = dtEnd();
  if (Sell && Sell != this && Sell->Pays() && !Sell->Pays()->Empty()) {
    const std::int32_t Ys = Sell->Pays()->Last()->Year();
    const TPay* pys = Ownership->PayByYear(Ys);
    // If the last sale is in 2030 and no value remains then or later, the rates end on 31 December
    // 2030. A later purchase that brings value back keeps the holding's own end date.
    bool nothingLater = pys && pys->Val() <= 0;
    for (const TPay* p : own)
      if (p->Year() > Ys && p->Val() > 0) nothingLater = false;
    if (nothingLater) E = EncodeDate(Ys, 12, 31);
  }
  for (TFinItem* c : {Rate, GRIP_DivRate, LRIP_DivRate, NetOpInc})
    if (c && c != this) {
      c->ShiftDate(c->dtStart(), E, this, false);
      c->SpecProps().SetValue("LIMITSELF", "1");
    }
  if (md && md->IsPersonal() && CalcEstate(&CB, -1)) EstimatedSaleAtDeath(CB);
  for (TFinItem* c : {GRIP_DivRate, LRIP_DivRate})
    if (c && c != this && c->Pays())
      for (TPay* p : *c->Pays())
        if (p->Year() < FY) {
          p->SetRuleNo(1);
          p->SetRuleVal(0);
        }
  SetAccounts();
  lSpecProps->SetValue("CostBases", CB.AsString());
  // While any of these md activities is running, the other holdings are not notified.
  if (md && !md->DoingLifeExp.Act && !md->DoingBalanceCalc.Act && !md->DoingBalanceBuilder.Act &&
      !md->DoingUpdate.Act && !md->DoingSwitchCurrentYear.Act && !md->DoingBalanceImpFromRJ.Act) {
    // The other holdings of the class are told, not projected; the guard keeps their answer from
    // projecting this one again.
    TRecalcGuard guard(*this);
    TFinItemList l;
    md->FindByClassOrInherits(&l, TItemClassAr{ClassInfo()}, false);
    for (TFinItem* it : l)
      if (auto* other = ItemAs<TPCShares>(it); other && other != this && CheckShareType(other)) other->NotifyEdit();
  }
  // Added only now, so the yearly repricing of aSell could not touch them. Another holding that
  // buys from this one finds them here.
  for (TPCSharesOpRec& g : generated) {
    g.AutoSell = true;
    aSell.push_back(g);
  }
  for (TPCSharesOpArray* ar : {&aBuy, &aSell})
    std::erase_if(*ar, [](const TPCSharesOpRec& op) { return op.Num == 0; });
  if (md && md->Product() == PROD_GQ) DistributeToBeneficiaries();
  if (BuySell && BuySell != this)
    BuySell->SpecProps().SetValue(
        "BUY", BuySell->Pays() && !BuySell->Pays()->Empty() ? FloatToStrDot(BuySell->Pays()->Get(0)->NomVal()) : "0");
  // Accounts of the cost base and the value follow the holding-corporation flag.
  const bool hold = GetCorpHolding(-1);
  if (EstCG && EstCG != this) {
    // With CGDD present, the estimated gain is added to it for the years of corporate holding, and
    // EstCG's own TI_CGSHDD account is turned off.
    if (CGDD && EstCG->Pays()) {
      EstCG->EnableAccount("TI_CGSHDD", false);
      for (const TPay* p : *EstCG->Pays()) {
        if (!GetCorpHolding(p->Year())) continue;
        if (TPay* g = CGDD->PayByYear(p->Year())) g->SetNomVal(g->NomVal() + p->NomVal());
        else CGDD->AddPay(p->Clone());
      }
    } else {
      EstCG->EnableAccount("TI_CGSHDD", hold);
    }
  }
  for (auto [child, suffix] : {std::pair{static_cast<TFinItem*>(ACB), "ACB"}, std::pair{Ownership, "FMV"}})
    if (child && child != this) {
      child->EnableAccount(std::string("QSB_") + suffix, false);
      child->EnableAccount(std::string("QSBSH_") + suffix, !hold);
      child->EnableAccount(std::string("PR_") + suffix, hold);
    }
  // Comes after DistributeToBeneficiaries, so the dividends of the end year follow any owners it
  // has moved in that year.
  if (md && md->Product() == PROD_GQ)
    if (const TPay* endPay = Ownership->PayByYear(YearOf(dtEnd())))
      for (TFinItem* c : {CashPaidDivs, PromissoryPaidDivs, LRIP, Income, CDA})
        if (c)
          if (TPay* p = c->PayByYear(endPay->Year())) p->CopySharesFrom(endPay);
  if (md && md->Product() == PROD_KX && LRIP && Income) {
    LRIP->EnableAccount("TI_D_L1206", false);
    Income->EnableAccount("TI_D_G1206", false);
    // True only when there is at least one first-year holder and each is a participant with
    // ApplyTOSI; a single other holder selects the ^ accounts.
    bool tosi = !own0Payers().empty();
    for (TParty* p : own0Payers()) {
      auto* pp = dynamic_cast<TParticipant*>(p);
      if (!pp || !pp->ApplyTOSI) tosi = false;
    }
    LRIP->EnableAccount(tosi ? "TI_D_L1206" : "^TI_D_L1206", true);
    Income->EnableAccount(tosi ? "TI_D_G1206" : "^TI_D_G1206", true);
  }
  if (md && md->Product() == PROD_RJ) {
    if (Income) Income->EnableAccount("BGRIPICON", isCorpConnected);
    if (LRIP) LRIP->EnableAccount("BLRIPICON", isCorpConnected);
  }
  if (md && md->Product() == PROD_GQ && CG && CG != this) {
    CG->EnableAccount("QSB_P", IsCCPC);
    if (CG50) {
      CG50->EnableAccount("QSB_P", IsCCPC);
      CG50->EnableAccount("QSB_P50", IsCCPC);
    }
  }
}

// Treats the shares of holders whose life expectancy ends in the final year as sold then. For a
// value of 1000, a 50 % holder and a cost base of 200, the estate pay gets 500, the gain is 300
// and Ownership keeps 500.
void TPCShares::EstimatedSaleAtDeath(TSharesList& CB) {
  const TDateTime maxEnd = MaxDtEnd();
  const std::int32_t Z = YearOf(maxEnd > 0 ? maxEnd : dtEnd());
  std::vector<const TParty*> L;
  bool cei = false;
  if (TBenefList* act = Ownership->BenefsAct())
    for (const TBenef* b : *act)
      if (b->Participant && b->Count() == 0 && b->Participant->LifeExpYear() == Z) {
        L.push_back(b->Participant);
        cei = cei || b->QualifiesForCEI;
      }
  lSpecProps->SetValue("CostBase", "");
  TFinItem* est = GetSellEst();
  TPay* P = Ownership->PayByYear(Z);
  if (!est || est == this || !P) return;
  auto ep = std::make_unique<TPay>(Z);
  TPay* e = ep.get();
  est->AddPay(std::move(ep));
  double vSum = 0, cSum = 0, gSum = 0;
  for (int k = P->Count() - 1; k >= 0; --k) {
    TPayer* payer = P->Get(k);
    if (std::find(L.begin(), L.end(), payer->Party) == L.end()) continue;
    const double v = P->Val() * payer->Share / 100;
    e->AddAbsNomVal(payer->Party, v);
    const double c = CB.ShareVal(payer->Party);
    vSum += v;
    cSum += c;
    gSum += v - c;
    // Set to 0 only after the share has been used for the value; FixPayers then works on the
    // holders that remain.
    payer->Share = 0;
  }
  lSpecProps->SetValue("CostBase", FloatToStrDot(cSum));
  // The gain is limited by the pay's value before the sale is deducted, so this must precede the
  // next line. A loss gives 0.
  const double gain = MaxZero(std::min(P->NomVal(), gSum));
  P->SetNomVal(P->NomVal() - vSum);
  P->FixPayers(Ownership->BenefsAct(), Ownership, false);
  est->TFinItem::SetAccounts((est->Entry() ? est->Entry()->Accounts : std::string()) + ",=TI_CGSHD:" +
                             FloatToStrDot(RoundToDecimals(gain, 0)));
  if (CGDD && GetCorpHolding(Z)) {
    TPay* g = CGDD->PayByYear(Z);
    if (!g) {
      auto np = P->Clone();
      g = np.get();
      CGDD->AddPay(std::move(np));
    }
    g->SetNomVal(ConvertPriceToCDN(gain));
  }
  if (CGCEI && cei) {
    TPay* g = CGCEI->PayByYear(Z);
    if (!g) {
      auto np = P->Clone();
      // The clone is wanted for its holders only; its value is cleared because the gain is added
      // to it below.
      np->SetNomVal(0);
      g = np.get();
      CGCEI->AddPay(std::move(np));
    }
    g->SetNomVal(g->NomVal() + ConvertPriceToCDN(gain));
  }
}

void TPCShares::DistributeToBeneficiaries() {
  // A trust's distribution of the holding moves its ownership in the year of the distribution.
  TBenef rec;
  DecodeDisp(&rec, -1);
  // A distribution is read only when no disposition was found, so a disposition takes precedence.
  if (rec.DspType == DSPNONE) DecodeDistr(&rec);
  if ((rec.DspType == DSPDISTRIB || rec.DspType == DSPDONDISTRIB) && rec.Count() > 0 && Ownership)
    if (TPay* p = Ownership->PayByYear(YearOf(rec.DspDate()))) p->CopySharesFrom(&rec);
  const TSharesList* owners = FindItemOwners(this);
  auto* trust = owners && owners->Count() > 0 ? dynamic_cast<TTrust*>(owners->Get(0)->Party) : nullptr;
  // The settlor accounts below apply only when the first owner is a trust.
  if (!trust) return;
  const std::string id = std::to_string(GetPartyId());
  const bool on = trust->IncomeAllocatedToSettlor();
  for (auto [child, prefix] : {std::pair{CDA, "SETTLOR_CDA_"}, std::pair{Income, "SETTLOR_ORDIND_"},
                               std::pair{LRIP, "SETTLOR_ELIGD_"}})
    if (child && child != this) child->EnableAccount(prefix + id, on);
}

}  // namespace zq

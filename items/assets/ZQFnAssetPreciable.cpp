/*
 * Handles an asset's appreciating and depreciating parts: how much of the parent's cost and
 * realised gain each takes, and how the depreciating part loses value year by year. Under a parent
 * the cost split comes from one percentage in the parent's settings; a part without a parent takes
 * the whole. The yearly run walks the ownership pays in order, carrying a value, a cost base and
 * an allowance pool from one year to the next, and writes them to the ownership, book and
 * allowance children. Dispositions act on the figures reached in their year, so the order of steps
 * within a year matters.
 */
#include "items/loans/ZQFnBusiness.h"
#include "items/assets/ZQFnAssetPreciable.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

TItemClass TAssetPreciable::ClassInfo() { return ItemClassOf(icl::TAssetPreciable); }
TItemClass TAssetAppr::ClassInfo() { return ItemClassOf(icl::TAssetAppr); }
TItemClass TAssetDepr::ClassInfo() { return ItemClassOf(icl::TAssetDepr); }

namespace {

// False for a nil item and for an item without a class, so callers may pass a parent that does not
// exist.
bool PcIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

// With From on 1 January, as the callers pass it, this is the part of the year that lies before
// To. A To on or before From gives 0, so an event on 1 January counts no part of its year.
double PcFraction(TDateTime From, TDateTime To) {
  if (To <= From) return 0;
  double first = 1, last = 1;
  GetYearFractions(first, last, From, To);
  return YearOf(From) == YearOf(To) ? first : last;
}

// round(x): the nearest whole number, exact halves to the even one.
double RoundEven(double x) { return std::nearbyint(x); }

// The income that caps a building part's allowance in Year: the building's taxable income (its
// child of item class -4); under a business, the business's net income within its years. Has is
// false when the building has no such child.
double BuildingIncomeLimit(TFinItem* Building, std::int32_t Year, bool& Has) {
  Has = false;
  TFinItem* total = nullptr;
  // The loop does not stop at a match, so with several such children the last one counts.
  for (TFinItem* c : Building->Children)
    if (c->oEntry && c->oEntry->ItemClassNo == -4) total = c;
  if (!total) return 0;
  Has = true;
  const double limit = total->FullValByYear(Year);
  TFinItem* business = Building->Parent();
  // In the business's last year its net income replaces the building's own income only when the
  // latter is not positive; in its earlier years it replaces it regardless. A business without a
  // net income child gives a limit of 0, which leaves no allowance.
  if (PcIs(business, icl::TBusiness) && Year >= YearOf(business->dtStart()) && Year <= YearOf(business->dtEnd()) &&
      (Year < YearOf(business->dtEnd()) || !(limit > 0)))
    if (const auto* b = ItemAs<TBusiness>(business))
      return b->NetIncome ? b->NetIncome->FullValByYear(Year) : 0;
  return limit;
}

}  // namespace

// A missing parent reads as 0, which is why the percentage methods test for the parent themselves
// before using the result.
double TAssetPreciable::ParentSpec(const char* Key) const {
  return Parent() ? StrToFloatDefDot(Parent()->SpecProps().Values(Key), 0) : 0;
}

double TAssetPreciable::PercentFromParentCost() { return 1.0; }

// Adds the year's capitalized line of credit interest of the parent asset to its owners' cost
// bases, scaled by this part's share of the parent. With interest of 1000, a part share of 0.3 and
// an owner of 50 percent, that owner's base grows by 150. Only owners already in CostBase are
// raised; no entry is created for the others.
void TAssetPreciable::AdjustCostBaseForLoCCapitalizeInterests(TPay* PayOwn, TSharesList* CostBase) {
  auto* parent = ItemAs<TAsset>(Parent());
  if (!parent || !PcIs(Parent(), icl::TAsset) || !parent->LoCCapitalizedInterestsAddedToACB() || !PayOwn ||
      !CostBase)
    return;
  double s = 0;
  for (TFinItem* c : parent->Children)
    if (auto* line = ItemAs<TLineOfCredit>(c); line && line->CapitalizeInterests && line->CalculatedInterests)
      s += line->CalculatedInterests->GetVal(PayOwn->Year());
  if (s <= 0) return;
  for (int i = 0; i < PayOwn->Count(); ++i)
    if (TParty* p = PayOwn->Get(i)->Party)
      if (TPayer* e = CostBase->FindByPartyID(p->ID)) e->Share += s * PercentFromParentCost() * PayOwn->Get(i)->Share / 100;
}

// ---------------------------------------------------------------------------------------------
// The appreciating part

bool TAssetAppr::UseFullYearRate() { return lSpecProps->Values("CurValApp").empty(); }

// The complement of the depreciating part's share: a CostBP of 30 gives 0.7 here and 0.3 there, so
// together the two parts take the parent's cost exactly once.
double TAssetAppr::PercentFromParentCost() { return Parent() ? (100 - ParentSpec("CostBP")) / 100 : 1.0; }

// The inherited gain is scaled down to this part: a gain of 10000 with a CostBP of 30 becomes
// 7000. Without a parent it passes unchanged.
double TAssetAppr::GetRealizedCG(const TBenef* Benef) {
  const double g = TAsset::GetRealizedCG(Benef);
  return Parent() ? g * (100 - ParentSpec("CostBP")) / 100 : g;
}

// ---------------------------------------------------------------------------------------------
// The depreciating part

double TAssetDepr::PercentFromParentCost() { return Parent() ? ParentSpec("CostBP") / 100 : 1.0; }

// Scales by CostBPCurr, a separate key from the CostBP that splits the cost, so the gain and the
// cost may be divided in different proportions.
double TAssetDepr::GetRealizedCG(const TBenef* Benef) {
  const double g = TAsset::GetRealizedCG(Benef);
  return Parent() ? g * ParentSpec("CostBPCurr") / 100 : g;
}

// A part may not start before the business or asset that holds it; under another parent, or none,
// the inherited limit applies.
TDateTime TAssetDepr::MinDtStart() {
  if (Parent() && (PcIs(Parent(), icl::TBusiness) || PcIs(Parent(), icl::TAsset))) return Parent()->dtStart();
  return TAssetPreciable::MinDtStart();
}

// The user's CurValApp wins whenever it holds a number, a 0 included; NAN marks text that is not a
// number and leads to the computed CurValAppC. That figure is written by ApplyRate, so without
// Refresh the result is the one of an earlier run. Refresh runs the whole projection and rebuilds
// the pays.
double TAssetDepr::GetNowValue(bool Refresh) {
  if (Refresh) ApplyRate();
  const std::string app = lSpecProps->Values("CurValApp");
  const double v = StrToFloatDefDot(app, NAN);
  if (!app.empty() && !std::isnan(v)) return v;
  return StrToFloatDefDot(lSpecProps->Values("CurValAppC"), 0);
}

// Clears the result children, gathers rates and additions, lets the ownership rebuild its pays,
// then makes one pass per ownership pay. Without an Ownership or a separate BuySell child only the
// clearing and the deemed disposition at the end take place.
void TAssetDepr::ApplyRate() {
  const TProduct prod = md ? md->Product() : PROD_KX;
  const bool personal = prod == PROD_KX || prod == PROD_KXUS;
  // 1.
  AdjustIncomeAndExpensesChildrenStartDateForTfansferredEntries();
  // The steps below append pays and add amounts to existing ones, so anything left from an earlier
  // run would be counted twice.
  for (TFinItem* c : {BuyTrans, Sell, CG, CGLoss, fSellEst, EstCG, Donate, DonCG, DONCCAR, DONCCACG, Bequest,
                      JTWROS, JTWROS1, Beneficiaries, Beneficiaries1, EstUS, CCA, Book, ACB})
    if (c && c != this) c->ClearPays();
  if (ACB) ACB->SetdtEnd(fdtEnd);
  for (const char* k : {"DSPVAL", "DSPVALS", "CurValC"}) lSpecProps->SetValue(k, "");
  if (Ownership && BuySell && BuySell != this) {
    TFinItemSplecProps& os = Ownership->SpecProps();
    os.SetValue("CONVERTCOSTBASES", "");
    const TDateTime today = ToFinDate(TDateTime(CurDate));
    const std::int32_t curFin = YearOf(today);
    TFinItem* parent = Parent();
    auto* parentAsset = PcIs(parent, icl::TAsset) ? ItemAs<TAsset>(parent) : nullptr;
    // 2.
    const int row = GetRateInd();
    const double rate = CCAClassTable()[row].Rate / 100;
    TIndDblList assetVal;
    assetVal.SetAsString(lSpecProps->Values("ASSETVAL"));
    TBenef endDisp;
    // The disposition at the end of the asset is needed only for its date, from which the transfer
    // value of that year is worked out. The distribution text is consulted only when no DSP text
    // exists.
    if (!lSpecProps->Values("DSP").empty())
      DecodeDisp(&endDisp, -1);
    else if (prod == PROD_GQ && !lSpecProps->Values("GQDISTR").empty())
      DecodeDistr(&endDisp);
    // Two totals by year: addVal feeds the value and the cost base, addTd feeds the allowance
    // pool. They are equal for addition children and differ only where the item's own Additions
    // pays carry a separate figure in their props.
    TIndDblList addVal, addTd;
    for (TFinItem* c : Children) {
      // Excluded additions must raise neither the value nor the pool.
      if (c->isExclude()) continue;
      if (PcIs(c, icl::TAddition)) {
        auto* f = ItemAs<TFinanced>(c);
        if (f && f->Additions && f->Additions != f && f->Additions->Pays())
          for (const TPay* p : *f->Additions->Pays()) {
            addVal.PutVal(p->Year(), addVal.GetVal(p->Year()) + p->Val());
            addTd.PutVal(p->Year(), addTd.GetVal(p->Year()) + p->Val());
          }
      } else if (c == Additions && c->Pays())
        for (const TPay* p : *c->Pays()) {
          const double first = p->Props().empty() ? p->Val() : StrToFloatDefDot(GetNthToken(p->Props(), ",", 2), 0);
          addVal.PutVal(p->Year(), addVal.GetVal(p->Year()) + first);
          addTd.PutVal(p->Year(), addTd.GetVal(p->Year()) + p->Val());
        }
    }
    SetAccounts();
    TBenefList* benefs = Ownership->BenefsAct();
    Ownership->AdjustPays(benefs, true, false);
    Ownership->StrToBenefs(true, true);
    // The list is fetched again after StrToBenefs, so the pointer taken before that call is not
    // used in the projection.
    benefs = Ownership->BenefsAct();
    // Only amounts and props are reset. The payers and their shares stay, because the yearly pass
    // divides every figure by them.
    if (Ownership->Pays())
      for (TPay* p : *Ownership->Pays()) {
        p->SetNomVal(0);
        p->SetProps("");
      }
    // 3.
    const TDateTime ownStart = Ownership->dtStart(), ownEnd = Ownership->dtEnd();
    std::int32_t startYear = YearOf(ownStart), startMonth = MonthOf(ownStart);
    // A current value entered by the user holds as of today, so growth is counted from this month
    // instead of from the purchase. An asset owned since 2015 with such a value starts its growth
    // fractions in the current year.
    if (today > ownStart && !lSpecProps->Values("CurValApp").empty()) {
      startYear = curFin;
      startMonth = MonthOf(today);
    }
    // 4. Start value, as an asset's.
    const double buy = StrToFloatDefDot(BuySell->SpecProps().Values("BUY"), 0);
    double startValue = buy;
    // Growth up to a future start applies only to an item that was not transferred from another; a
    // TRANSASSETVAL_TO figure, read next, overrides both the price and the grown price.
    if (FTransFromID == 0 && YearOf(fdtStart) > curFin) startValue = GrownToStart(startValue, today, curFin);
    if (!os.Values("TRANSASSETVAL_TO").empty()) startValue = StrToFloatDefDot(os.Values("TRANSASSETVAL_TO"), startValue);
    auto parentFlag = [&](const char* k) { return parent && parent->SpecProps().Values(k) == "1"; };
    const bool corpTransfer = prod == PROD_RJ && FTransFromID != 0;
    const bool transferred = parentFlag("TransferredFromGQ") || parentFlag("TransferredFromRJ") ||
                             parentFlag("TransferredFromKX") || corpTransfer;
    BuySell->SetValue(corpTransfer ? FTransCB : startValue);
    // Purchase pays arise only under a parent that was neither transferred nor made by a
    // conversion; otherwise the owners paid nothing for the part, and its buy pays are zeroed.
    if (parent && !transferred && !(parentAsset && parentAsset->IsConversedFrom()))
      BuySell->CreateDefPays(YearOf(fdtStart));
    else
      BuySell->ZeroPays(0, false);
    // 5.
    double value = startValue, disposalBase = buy, capCost = 0, ucc = 0, taxUcc = 0;
    // The running amounts declared above survive from one year to the next. taxUcc is a second
    // pool kept beside ucc; for a transferred item it opens at TaxACB less TrCCA and supplies the
    // allowance and the owners' pool figures in place of ucc.
    const double taxACB = StrToFloatDefDot(lSpecProps->Values("TaxACB"), 0);
    const double trCCA = StrToFloatDefDot(lSpecProps->Values("TrCCA"), 0);
    const std::string curValApp = lSpecProps->Values("CurValApp");
    TSharesList costBases;
    if (HasPays(Ownership) && YearOf(ownEnd) >= startYear) {
      const TDateTime projStart = EncodeDate(startYear, startMonth, 1);
      double firstFrac = 1, lastFrac = 1;
      GetYearFractions(firstFrac, lastFrac, projStart, ownEnd);
      double assetFirst = 1, assetLast = 1;
      // Two sets of fractions are kept apart: the first pair, from the projection start to the end
      // of ownership, scales growth, while this pair, from the item's own dates, scales the
      // allowance.
      GetYearFractions(assetFirst, assetLast, fdtStart, fdtEnd);
      const std::int32_t ownStartYear = YearOf(ownStart), endYear = YearOf(ownEnd);
      const bool furnishing = LowerCase(FName).find("furnishing") != std::string::npos;
      int rebase = 0;  // passes after a gift (2) or a pass to the beneficiaries (1)
      const TPay* prevPay = nullptr;
      const TPay* prevPrevPay = nullptr;
      for (int idx = 0; idx < Ownership->Pays()->Count(); ++idx) {
        TPay* pay = Ownership->Pays()->Get(idx);
        const std::int32_t Y = pay->Year();
        // 6.1
        const double f = CCAFirstYearFactor(row, Y);
        TBenef disp;
        GetNextDispForYear(&disp, Y);
        double giftFrac = 0, transFrac = 0;
        const bool giftInY = (disp.DspType == DSPGIVE || disp.DspType == DSPGIVEBUSBUILD) && YearOf(disp.DspDate()) == Y;
        // The part of the year the giver still holds the asset, used to grow its value up to the
        // gift date and no further.
        if (giftInY) giftFrac = PcFraction(EncodeDate(Y, 1, 1), disp.DspDate());
        if ((endDisp.DspType == DSPTRANSTRUST || endDisp.DspType == DSPTRANSCORP) && YearOf(endDisp.DspDate()) == Y)
          transFrac = PcFraction(EncodeDate(Y, 1, 1), endDisp.DspDate());
        // Book takes over the new pay; the borrowed pointer is kept because its amount, the cost
        // base, is known only later in the pass.
        TPay* bookPay = nullptr;
        if (Book) {
          auto bp = std::make_unique<TPay>(Y);
          bp->CopySharesFrom(pay);
          bookPay = bp.get();
          Book->AddPay(std::move(bp));
        }
        // 6.2, 6.3
        double a = addVal.GetVal(Y), t = addTd.GetVal(Y);
        double taxAdds = t;
        const double p = Y == ownStartYear && parentAsset && parentAsset->LandTransferTax
                             ? parentAsset->LandTransferTax->NomValByYear(Y)
                             : 0;
        // The start value moves into the first year's additions and the carried value drops to 0,
        // so that it is counted once and gets the first-year factor. A price of 100000 with no
        // additions gives a = 100000 and value = 0; at a growth of -20 percent over half a year,
        // the year ends at 90000.
        if (Y == ownStartYear) {
          a += value;
          t += value;
          taxAdds = t;
          value = disposalBase = 0;
        }
        // 6.4
        capCost += a;
        if (Y == ownStartYear) {
          const bool kxToRj = parentFlag("TransferredFromKX") && prod == PROD_RJ;
          const bool gqToKx = parentFlag("TransferredFromGQ") && personal;
          if ((kxToRj || gqToKx) && !lSpecProps->Values("TaxACB").empty()) capCost = taxACB;
          // Comes last so that the cost base carried from the source item wins over both the
          // purchase price and TaxACB.
          if (FTransFromID != 0) capCost = FTransCB;
        }
        // 6.5 Growth percentages.
        double pct, dpct;
        const TPay* rp = nullptr;
        // Takes the last pay not later than Y; years before the first pay use that first one. With
        // pays for 2020 and 2025, both 2018 and 2023 use the pay of 2020. This relies on the pays
        // being in ascending order of year.
        if (Rate && Rate->Pays())
          for (const TPay* q : *Rate->Pays())
            if (q->Year() <= Y || !rp) rp = q;
        if (rp) {
          pct = rp->ValTd();
          dpct = rp->InflVal();
        } else
          pct = dpct = -rate;
        // 6.6
        if (Y == ownStartYear) {
          // A transferred pool continues instead of starting afresh: 100000 of TaxACB less 30000
          // of TrCCA opens at 70000. The year's additions are then set to 0, because they contain
          // the start value and would enter the pool a second time.
          if (transferred) {
            taxUcc = taxACB - trCCA;
            taxAdds = 0;
          } else
            taxUcc = ucc;
        }
        // 6.7 After a gift or a pass to the beneficiaries, the pool follows the new owners.
        if (rebase > 0) {
          // Compares the cost bases of this year's owners with those of the earlier ones, looking
          // one pay further back after a gift. Only a difference above 100 replaces the pool:
          // 60000 now against 100000 then sets it to 60000, while a gap of 80 leaves it alone. The
          // flag is cleared, so this happens once per event.
          const TPay* before = rebase == 2 ? prevPrevPay : prevPay;
          double now = 0, then = 0;
          for (int i = 0; i < pay->Count(); ++i)
            if (pay->Get(i)->Party) now += costBases.ShareVal(pay->Get(i)->Party->ID);
          if (before)
            for (int i = 0; i < before->Count(); ++i)
              if (before->Get(i)->Party) then += costBases.ShareVal(before->Get(i)->Party->ID);
          if (std::fabs(now - then) > 100) ucc = now;
          rebase = 0;
        }
        // 6.8 The allowance.
        double allowance = 0, taxAllowance;
        const bool ownedBefore = ownStart < EncodeDate(curFin, 1, 1);
        if (Y == curFin && ownedBefore) {
          // The computed pool is stored before the user's figure replaces it, so both remain
          // available.
          lSpecProps->SetValue("CurValC", FloatToStrDot(RoundToDecimals(ucc, 0)));
          const std::string cv = lSpecProps->Values("CurVal");
          const double computed = ucc;
          ucc = std::max(0.0, cv.empty() ? ucc : RoundToDecimals(StrToFloatDefDot(cv, ucc), 0));
          // A user's figure above the computed pool counts as extra cost: 45000 entered against
          // 40000 computed raises the value by 5000, and the cost base too if the class number is
          // not 0. A lower figure reduces the pool only.
          if (ucc > computed) {
            if (CCAClassTable()[row].ClassNo != 0) capCost += ucc - computed;
            value += ucc - computed;
          }
          const double run = ItemCurrentYearFraction(*this, today);
          lSpecProps->SetValue("CurValAppC", FloatToStrDot(RoundToDecimals((value - addVal.GetVal(Y)) * (1 + run * pct / 100), 0)));
          value = disposalBase = std::max(0.0, curValApp.empty() ? value : RoundToDecimals(StrToFloatDefDot(curValApp, value), 0));
          // The opening pool earns the full rate and this year's additions only their first-year
          // part: a pool of 40000, additions of 10000, a factor of 0.5 and a rate of 0.2 give
          // 9000.
          allowance = RoundEven((a * f + ucc) * rate);
        } else if (Y == curFin && today > ownStart) {
          // Must come before the pool is overwritten below with a or the user's figure; afterwards
          // the start value would earn the full rate instead of its first-year part.
          allowance = RoundEven((ucc + f * a) * rate);
          lSpecProps->SetValue("CurValC", FloatToStrDot(RoundToDecimals(a, 0)));
          const std::string cv = lSpecProps->Values("CurVal");
          ucc = value = std::max(0.0, cv.empty() ? a : RoundToDecimals(StrToFloatDefDot(cv, a), 0));
          const double run = ItemCurrentYearFraction(*this, today);
          lSpecProps->SetValue("CurValAppC", FloatToStrDot(RoundToDecimals((a - addVal.GetVal(Y)) * (1 + run * pct / 100), 0)));
          value = disposalBase = std::max(0.0, curValApp.empty() ? a : RoundToDecimals(StrToFloatDefDot(curValApp, a), 0));
          // The start value and additions now sit in value and ucc. Left in place, they would be
          // added again when the year is closed.
          a = t = 0;
        } else if (Y != curFin)
          allowance = RoundEven(((t + p) * f + ucc) * rate);
        taxAllowance = RoundEven((taxAdds * f + taxUcc) * rate);
        if (transferred && Y == ownStartYear && parentFlag("TransferredFromKX") && oEntry && oEntry->EntryID == 1)
          taxAllowance /= 2;
        if (Y == ownStartYear) {
          allowance *= assetFirst;
          taxAllowance *= assetFirst;
        }
        if (Y == endYear) {
          allowance *= assetLast;
          taxAllowance *= assetLast;
        }
        // Only the months before the month of conversion earn an allowance. For a conversion in
        // January the end date falls before 1 January, the fraction is 0 and the year has no
        // allowance.
        if (ConversionDate() != 0 && YearOf(ConversionDate()) == Y)
          allowance *= PcFraction(EncodeDate(Y, 1, 1), EncodeDate(Y, MonthOf(ConversionDate()), 1) - 1);
        // The income of the building caps the allowance.
        if (PcIs(parent, icl::TBldLnd) && parent->SpecProps().Values("INCORP") != "1" && Y >= curFin) {
          bool has = false;
          const double limit = BuildingIncomeLimit(parent, Y, has);
          // An allowance of 9000 against an income of 3000 is cut to 3000, and a loss cuts it to
          // 0. Since the pool is later reduced by the capped amount, the unused 6000 stays in it
          // for later years.
          if (has) {
            allowance = std::min(allowance, std::max(0.0, limit));
            taxAllowance = std::min(taxAllowance, std::max(0.0, limit));
          }
        }
        // 6.9 Growth of the value.
        const double f1 = Y == startYear ? firstFrac : Y == endYear ? lastFrac : 1;
        double grown = value, grownD = disposalBase, growA = 0;
        if (furnishing) {
          grown = value * (1 + pct);
          grownD = disposalBase * (1 + dpct);
        } else {
          grown = value * (1 + pct * f1 / 100);
          grownD = disposalBase * (1 + dpct * f1 / 100);
          // Additions grow within the year only in the start year; in later years they join at
          // their own amount and begin to grow the year after.
          if (Y == startYear) growA = a * pct * f1 / 100;
        }
        // A growth result that overflows or is not a number is dropped for the year, as it would
        // otherwise spoil every following year.
        if (!std::isfinite(grown)) grown = value;
        if (!std::isfinite(grownD)) grownD = disposalBase;
        // The gift, transfer and conversion values start from the opening value, so they must be
        // worked out before value is moved to the year's end below.
        const double giftValue = a + value * (1 + pct * giftFrac / 100);
        const double transValue = a + value * (1 + pct * transFrac / 100);
        const TDateTime conv = ConversionDate();
        const bool convInY = conv != 0 && YearOf(conv) == Y && BuySell && BuySell->SpecProps().Values("CG") != "NO";
        const double convValue = convInY ? a + value * (1 + pct * PcFraction(EncodeDate(Y, 1, 1), conv) / 100) : 0;
        value = grown + a + growA;
        disposalBase = grownD + a + growA;
        pay->SetNomVal(value);
        if (bookPay) bookPay->SetNomVal(capCost);
        // Closes the pool for the year: 40000 plus additions of 10000 less an allowance of 9000
        // leaves 41000 as the next opening pool.
        ucc = ucc + t - allowance;
        taxUcc = taxUcc + taxAdds - taxAllowance;
        // 6.10 The owners' cost bases with their pool.
        const double poolForProps = transferred ? taxUcc : ucc;
        if (costBases.Count() > 0) {
          for (int i = 0; i < pay->Count(); ++i) {
            TParty* party = pay->Get(i)->Party;
            TPayer* e = party ? costBases.FindByPartyID(party->ID) : nullptr;
            if (!e) continue;
            // In the current year the cost base may have been raised by the user's figure, so each
            // owner's base is set afresh from the total; in other years it grows by the owner's
            // share of the additions. Owners without an entry were skipped above.
            if (Y == curFin && ownedBefore)
              e->Share = capCost * pay->Get(i)->Share / 100;
            else
              e->Share += a * pay->Get(i)->Share / 100;
            e->Props = FloatToStrDot(RoundToDecimals(poolForProps * pay->Get(i)->Share / 100, 0));
          }
        } else
          for (int i = 0; i < pay->Count(); ++i)
            if (TParty* party = pay->Get(i)->Party) {
              TPayer* e = costBases.AddShare(party, capCost * pay->Get(i)->Share / 100);
              e->Props = FloatToStrDot(RoundToDecimals(poolForProps * pay->Get(i)->Share / 100, 0));
            }
        // Interest has to enter the cost bases before SetACB receives them.
        AdjustCostBaseForLoCCapitalizeInterests(pay, &costBases);
        SetACB(pay, &costBases, "");
        // 6.11
        double disposalValue = assetVal.ValueExists(Y) ? assetVal.GetVal(Y) : disposalBase;
        // 6.12 The owners outlive the part: it is sold at its end.
        const bool earlierInForce = disp.DspType != DSPNONE && YearOf(disp.DspDate()) <= Y;
        bool endSale = false;
        // Looks for a participant who lives beyond the last year and has no disposition of their
        // own by then. The sale is only noted here and carried out after the year's other
        // dispositions.
        if (personal && Y == endYear && !earlierInForce)
          for (int i = 0; i < pay->Count(); ++i) {
            auto* o = dynamic_cast<TParticipant*>(pay->Get(i)->Party);
            const TBenef* rec = o && benefs ? benefs->Find(o) : nullptr;
            if (o && o->LifeExpYear() > endYear && !(rec && rec->DspType != DSPNONE && YearOf(rec->DspDate()) <= endYear))
              endSale = true;
          }
        // 6.13 A rental part that becomes a residence: its value and cost bases at the change of use.
        if (convInY) {
          os.SetValue("CONVERTCOSTBASES", costBases.AsString());
          os.SetValue("CONVERTASSETVAL", FloatToStrDot(convValue));
        }
        if (giftInY) os.SetValue("GIVEASSETVAL", FloatToStrDot(giftValue));
        os.SetValue("TRANSASSETVAL", FloatToStrDot(transValue));
        // 6.14 The allowance by owner.
        if (CCA && (pay->NomVal() > 0 || Y == YearOf(fdtEnd))) {
          // Years before the allowance child's own start get 0 but still receive a pay with its
          // payers.
          const double give = Y < YearOf(CCA->dtStart()) ? 0 : (transferred ? taxAllowance : allowance);
          TPay* cp = CCA->PayByYear(Y);
          if (!cp) {
            auto np = std::make_unique<TPay>(Y);
            cp = np.get();
            CCA->AddPay(std::move(np));
          }
          for (int i = 0; i < pay->Count(); ++i)
            if (TParty* party = pay->Get(i)->Party) {
              // A positive amount is split by share, 9000 at 60 and 40 percent giving 5400 and
              // 3600. With nothing to split only the shares are entered, so the pay still names
              // its owners.
              if (cp->NomVal() + give > 0)
                cp->AddAbsNomVal(party, give * pay->Get(i)->Share / 100);
              else
                cp->AddShare(party, pay->Get(i)->Share);
            }
        }
        // 6.15 The dispositions of the year.
        if (disp.DspType != DSPNONE && YearOf(disp.DspDate()) == Y) {
          // Both gains are measured before DoDispose receives the cost bases. A gift worth 90000
          // against bases of 100000 gives a gain of 0, not a negative one.
          const double bases = costBases.Sum();
          lSpecProps->SetValue("GIVEALLCG", FloatToStrDot(std::max(0.0, giftValue - bases)));
          lSpecProps->SetValue("TRANSALLCG", FloatToStrDot(std::max(0.0, transValue - bases)));
          DoDispose(&disp, disposalBase, disposalValue, &costBases, false);
          if (giftInY) rebase = 2;
        } else if (benefs) {
          for (int i = 0; i < pay->Count(); ++i) {
            auto* o = dynamic_cast<TParticipant*>(pay->Get(i)->Party);
            TBenef* rec = o ? benefs->Find(o) : nullptr;
            if (!rec) continue;
            const double frac = pay->Get(i)->Share / 100;
            // An owner who dies this year with no beneficiaries is treated as selling their share
            // on that date.
            if (rec->Count() == 0 && o->LifeExpYear() == Y && personal) {
              TBenef sale;
              sale.Assign(rec);
              sale.Participant = o;
              sale.DspType = DSPSELL;
              sale.SetDspDate(o->LifeExp);
              sale.DspVal = -1;
              DoDispose(&sale, disposalBase, disposalValue, &costBases, false);
            } else if (rec->DspType != DSPNONE && YearOf(rec->DspDate()) == Y) {
              // A copy is disposed of, so naming the owner on it leaves the beneficiary list as it
              // was.
              TBenef own;
              own.Assign(rec);
              own.Participant = o;
              if (DoDispose(&own, disposalBase, disposalValue, &costBases, false) &&
                  (own.DspType == DSPSELL || own.DspType == DSPDONATE || own.DspType == DSPDONDISTRIB)) {
                // The share sold or donated leaves the amounts carried on: after a 40 percent
                // owner sells, a value of 100000 continues as 60000. Other kinds of disposition
                // leave them whole.
                value *= 1 - frac;
                disposalBase *= 1 - frac;
                disposalValue *= 1 - frac;
                capCost *= 1 - frac;
                ucc *= 1 - frac;
              }
            } else if (o->LifeExpYear() == Y && rec->Count() > 0) {
              PassToBenef(rec, disposalBase, disposalValue, &costBases);
              // Next year's pass will check whether the heirs' cost bases call for a different
              // pool.
              rebase = 1;
            }
          }
        }
        // 6.16 The pay's props: per owner the value part, the cost base and the pool.
        {
          TSharesList parts;
          for (int i = 0; i < pay->Count(); ++i) {
            TParty* party = pay->Get(i)->Party;
            if (!party) continue;
            TPayer* e = parts.AddShare(party, RoundToDecimals(disposalBase * pay->Get(i)->Share / 100, 0));
            const TPayer* cb = costBases.FindByPartyID(party->ID);
            // The text is the cost base, an asterisk and the pool: a half owner of a cost base of
            // 100000 and a pool of 41000 gets 50000*20500. An owner without a cost base gets 0*0,
            // so the format stays the same.
            e->Props = cb ? FloatToStrDot(RoundToDecimals(cb->Share, 0)) + "*" + std::string(cb->Props) : std::string("0*0");
          }
          pay->SetProps(parts.AsString());
        }
        // 6.17
        if (endSale && !(disp.DspType != DSPNONE && YearOf(disp.DspDate()) == Y)) {
          // Runs only if no disposition of the whole asset fell in this year, which would
          // otherwise dispose of it twice.
          TBenef sale;
          sale.DspType = DSPSELL;
          sale.SetDspDate(fdtEnd);
          sale.DspVal = -1;
          DoDispose(&sale, disposalBase, disposalValue, &costBases, false);
        }
        // 6.18
        if (ACB)
          if (TPay* ap = ACB->PayByYear(Y)) {
            if (Y == YearOf(fdtEnd))
              ap->SetNomVal(0);
            else
              ap->SetProps(FloatToStrDot(ucc));
          }
        // Shifted at the very end, so that in the next pass prevPay is last year's pay and
        // prevPrevPay the one before it.
        prevPrevPay = prevPay;
        prevPay = pay;
      }
    }
    // 7.
    WriteCurrentValueAndCostBases(today, ownStart, ownEnd, capCost, costBases);
  }
  // 8.
  if (DeemedCG) CalcDeemed();
}

}  // namespace zq

// The yearly projection of a capital asset: value, disposal base, book value and cost bases year by
// year from the ownership pays, the purchase price, the growth rate, the additions and the user's
// current value; the dispositions and deaths of the year; land transfer tax; property-tax deferral.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Accepts a null item or an item without a class and answers false, so callers can test children
// directly.
bool PrIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

// The additions of every year at their value and at their value from now, depth first.
void GatherAdditions(TAsset& A, TFinItem* Item, TIndDblList& Val, TIndDblList& ValTd) {
  // An excluded child is skipped with its whole subtree. Amounts are added to what the year
  // already holds, so several additions in one year sum up. A TAddition child is not searched
  // further, which keeps its own pays from being counted twice.
  for (TFinItem* c : Item->Children) {
    if (c->isExclude()) continue;
    auto add = [&](TFinItem* From, double k) {
      if (From && From->Pays())
        for (const TPay* p : *From->Pays()) {
          Val.PutVal(p->Year(), Val.GetVal(p->Year()) + p->Val() * k);
          ValTd.PutVal(p->Year(), ValTd.GetVal(p->Year()) + p->ValTd() * k);
        }
    };
    if (PrIs(c, icl::TAddition)) {
      auto* f = ItemAs<TFinanced>(c);
      // AdditionLimit is a percentage and defaults to 100. With a limit of 40, an addition of
      // 10000 raises the year by 4000.
      const double limit = StrToFloatDefDot(c->SpecProps().Values("AdditionLimit"), 100);
      if (f && f->Additions && f->Additions != f) add(f->Additions, limit / 100);
    } else if (c == A.Additions)
      add(c, 1);
    else
      GatherAdditions(A, c, Val, ValTd);
  }
}

// Gives the part of a year up to an event. Callers pass 1 January and a date in the same year,
// which selects the first fraction; an event on 1 January itself gives 0, so no growth is counted
// before it.
double Fraction(TDateTime From, TDateTime To) {
  if (To <= From) return 0;
  double first = 1, last = 1;
  GetYearFractions(first, last, From, To);
  return YearOf(From) == YearOf(To) ? first : last;
}

}  // namespace

// The single test for deferral, shared by the payable pays, their rated value and the balance
// calculation, so the three stay in agreement. A missing BuySell means no deferral.
bool TAsset::DeferralApplies() {
  return lSpecProps->Values("TaxDeferral") == "1" && BuySell &&
         BuySell->SpecProps().Values("CG") == "NO" && Province() == 886;
}

// Returns the earliest year in which an owner turns 55: owners born in 1965 and 1970 give 2020.
// Owners without a birthday are passed over, and 0 means that no year could be found. The first
// ownership pay stands in when the item has no owner list.
std::int32_t TAsset::GetDefPropertyTaxDeferralYear() {
  std::int32_t r = 0;
  const TSharesList* owners = ItemOwners.get();
  if ((!owners || owners->Count() == 0) && Ownership && HasPays(Ownership)) owners = Ownership->Pays()->Get(0);
  if (!owners) return 0;
  for (int i = 0; i < owners->Count(); ++i) {
    const auto* p = dynamic_cast<const TParticipant*>(owners->Get(i)->Party);
    if (!p || p->fBirthday == 0) continue;
    const std::int32_t y = YearOf(p->fBirthday) + 55;
    if (r == 0 || y < r) r = y;
  }
  return r;
}

// Only the current year and the asset's last year can be partial, so other years return their full
// amount. Under deferral the amount is a chosen or calculated payment and is not prorated either.
double TAsset::ValRatedPropTax(bool FromNow, TPay* Pay) {
  if (!Pay) return 0;
  if (Pay->Year() != CurYear && Pay->Year() != YearOf(fdtEnd)) return Pay->NomVal();
  if (DeferralApplies()) return Pay->NomVal();
  return Pay->GetValRated(FromNow);
}

double TAsset::GetPropertyTaxDeferralNowVal() {
  std::int32_t from = StrToIntDef(lSpecProps->Values("AccTaxFromYear"), GetDefPropertyTaxDeferralYear());
  // A start year in the past is lifted to the current year, so the test below returns 0 only for a
  // start still to come or when deferral is off.
  from = std::max<std::int32_t>(from, CurYear);
  if (from > CurYear || lSpecProps->Values("TaxDeferral") != "1") return 0;
  double v = StrToFloatDefDot(lSpecProps->Values("AccTaxValue"), 0);
  if (PropertyTaxes)
    if (const TPay* p = PropertyTaxes->PayByYear(CurYear)) v += p->NomVal() - p->Val();
  return v;
}

// Writes one ACB pay for the year from the owners' cost bases. Non-empty sConvBC replaces the
// running list, which is how bases fixed at a change of use stay in force in later years. Owners
// without an entry are left out, and a final year with a zero value gets an empty pay.
void TAsset::SetACB(TPay* PayOwn, TSharesList* CostBases, const std::string& sConvBC) {
  if (!ACB || !PayOwn) return;
  auto np = std::make_unique<TPay>(PayOwn->Year());
  TSharesList conv;
  const TSharesList* list = CostBases;
  if (!sConvBC.empty() && md) {
    conv.SetAsString(sConvBC, md->Participants);
    list = &conv;
  }
  if (!(PayOwn->Year() == YearOf(fdtEnd) && PayOwn->NomVal() == 0) && list)
    for (int i = 0; i < PayOwn->Count(); ++i) {
      TParty* party = PayOwn->Get(i)->Party;
      const TPayer* e = party ? list->FindByPartyID(party->ID) : nullptr;
      if (e) np->AddAbsNomVal(party, e->Share);
    }
  ACB->AddPay(std::move(np));
}

void TAsset::ApplyRate() {
  const TProduct prod = md ? md->Product() : PROD_KX;
  const bool personal = prod == PROD_KX || prod == PROD_KXUS;
  // 1. Receiving items start their income and expenses the day after they start.
  AdjustIncomeAndExpensesChildrenStartDateForTfansferredEntries();
  // 2. Every result child this asset owns starts empty.
  for (TFinItem* c : {BuyTrans, Sell, CG, CGLoss, fSellEst, EstCG, Donate, DonCG, Bequest, JTWROS,
                      JTWROS1, Beneficiaries, Beneficiaries1, EstUS, CCA, DONCCACG, DONCCAR, Book,
                      PropertyTaxDeferral, ACB, TransferTax, LandTransferTax})
    if (c && c != this) c->ClearPays();
  if (ACB) ACB->SetdtEnd(fdtEnd);
  // 3. Renovation credits.
  if (prod == PROD_KX)
    for (TFinItem* c : Children) {
      auto* f = ItemAs<TFinanced>(c);
      if (!PrIs(c, icl::TAddition) || !f || !c->oEntry || c->oEntry->Panel != 147 || !f->Additions ||
          f->Additions == f)
        continue;
      TFinItem* add = f->Additions;
      // Both credits are switched off first, so one that no longer qualifies does not survive from
      // an earlier run. They come back only if at least one addition pay falls in 2022 or later.
      add->EnableAccount("TC_HSTC", false);
      add->EnableAccount("TC_MGHTC", false);
      const bool hstc = c->SpecProps().Values("HSTC") == "1", mghtc = c->SpecProps().Values("MGHTC") == "1";
      bool recent = false;
      if (add->Pays())
        for (const TPay* p : *add->Pays()) recent = recent || p->Year() >= 2022;
      if ((hstc || mghtc) && recent) {
        add->EnableAccount("TC_HSTC", hstc);
        add->EnableAccount("TC_MGHTC", mghtc);
      }
    }
  // 4.
  const TDateTime today = ToFinDate(TDateTime(CurDate));
  const std::int32_t curFinYear = YearOf(today);
  for (const char* k : {"DSPVAL", "DSPVALS", "DSPVALTD", "DSPVALSTD", "CurValC"}) lSpecProps->SetValue(k, "");

  TSharesList costBases;  // the owners' cost bases, amounts
  double costBase = 0;
  if (Ownership && BuySell) {
    TFinItemSplecProps& os = Ownership->SpecProps();
    // 6.
    os.SetValue("CONVERTCOSTBASES", "");
    TIndDblList assetVal;
    assetVal.SetAsString(lSpecProps->Values("ASSETVAL"));
    TBenef endDisp;
    // The asset's own DSP takes precedence, and the distribution text is read only for PROD_GQ
    // when DSP is empty. The result serves the trust and corporation transfer value in the loop.
    if (!lSpecProps->Values("DSP").empty())
      DecodeDisp(&endDisp, -1);
    else if (prod == PROD_GQ && !lSpecProps->Values("GQDISTR").empty())
      DecodeDistr(&endDisp);
    TIndDblList addVal, addTd;
    GatherAdditions(*this, this, addVal, addTd);
    // 7.
    SetAccounts();
    TBenefList* benefs = Ownership->BenefsAct();
    Ownership->AdjustPays(benefs, true, false);
    Ownership->StrToBenefs(true, os.Values("OnDeleteBeneficiary") != "1");
    // Fetched again after StrToBenefs, so the loop works with the list as that call leaves it.
    benefs = Ownership->BenefsAct();
    if (Ownership->Pays())
      for (TPay* p : *Ownership->Pays()) {
        p->SetNomVal(0);
        p->SetProps("");
      }
    // 8. Projection start.
    const TDateTime ownStart = Ownership->dtStart(), ownEnd = Ownership->dtEnd();
    std::int32_t startYear = YearOf(ownStart), startMonth = MonthOf(ownStart);
    // For ownership that has already begun, growth starts from the current month, as the value is
    // taken as of now. With the full-year rate it starts from the month of ownership.
    if (today > ownStart && !UseFullYearRate()) {
      startYear = curFinYear;
      startMonth = MonthOf(today);
    }
    // 9. Payable property taxes.
    if (PayablePropertyTaxes) {
      // The amounts are saved before the pays are cleared. Under deferral they are put back,
      // because step 17 uses them as the interest payment when interest is neither withheld nor
      // paid annually.
      std::map<std::int32_t, double> remembered;
      if (PayablePropertyTaxes->Pays())
        for (const TPay* p : *PayablePropertyTaxes->Pays()) remembered[p->Year()] = p->NomVal();
      PayablePropertyTaxes->ClearPays();
      const bool deferral = DeferralApplies();
      if (PropertyTaxes && PropertyTaxes->Pays())
        for (const TPay* p : *PropertyTaxes->Pays()) {
          auto c = p->Clone();
          if (deferral && remembered.count(p->Year())) c->SetNomVal(remembered[p->Year()]);
          // The handler holds a pointer to this asset, so these pays must not be rated after the
          // asset is destroyed.
          c->SetValRatedHandler([this](bool FromNow, TPay* Pay) { return ValRatedPropTax(FromNow, Pay); });
          PayablePropertyTaxes->AddPay(std::move(c));
        }
    }
    // 10. Start value.
    const double buy = StrToFloatDefDot(BuySell->SpecProps().Values("BUY"), 0);
    double startValue = buy;
    // Only a plain purchase in a future year is grown to its start. A stored TRANSASSETVAL_TO then
    // overrides the result, and unreadable text there leaves it unchanged.
    if (!IsConversedFrom() && FTransFromID == 0 && YearOf(fdtStart) > curFinYear)
      startValue = GrownToStart(startValue, today, curFinYear);
    if (!os.Values("TRANSASSETVAL_TO").empty())
      startValue = StrToFloatDefDot(os.Values("TRANSASSETVAL_TO"), startValue);
    // 11. The buy-sell child.
    BuySell->SetValue(prod == PROD_RJ && FTransFromID != 0 ? FTransCB : startValue);
    const bool transferredIn = lSpecProps->Values("TransferredFromGQ") == "1" ||
                               lSpecProps->Values("TransferredFromRJ") == "1" ||
                               lSpecProps->Values("TransferredFromKX") == "1";
    if (transferredIn || IsConversedFrom() || (prod == PROD_RJ && FTransFromID != 0))
      BuySell->ZeroPays(0, false);
    else
      BuySell->CreateDefPays(YearOf(fdtStart));
    {
      // Read after the purchase pays have been set up just above, since the credit depends on the
      // year of the first of them.
      const TPay* bp = HasPays(BuySell) ? BuySell->Pays()->Get(0) : nullptr;
      BuySell->EnableAccount("TC_HBTC", BuySell->SpecProps().Values("HBTC") == "1" && bp &&
                                            bp->Year() >= 2022 && PrincipalResidenceInYear(bp->Year(), false));
    }
    // 12.
    costBase = startValue;
    double taxCostBase = startValue;
    if (!lSpecProps->Values("TransCostBase").empty())
      costBase = StrToFloatDefDot(lSpecProps->Values("TransCostBase"), costBase);
    if (!lSpecProps->Values("TaxACB").empty())
      taxCostBase = StrToFloatDefDot(lSpecProps->Values("TaxACB"), taxCostBase);
    if (FTransFromID != 0) costBase = taxCostBase = FTransCB;
    // Three series run side by side: value grows by pct, disposalBase grows by dpct and takes
    // additions at their value from now, and bookValue takes additions without growth.
    double value = startValue, disposalBase = buy, bookValue = startValue;

    // 13. The year loop.
    const TDateTime convDate = ConversionDate(), rentConvDate = ConversionToRentDate();
    const bool homeToRental = convDate != 0 && BuySell && BuySell->SpecProps().Values("CG") == "NO";
    const bool loop = HasPays(Ownership) && YearOf(ownEnd) >= startYear;
    if (loop) {
      const TDateTime projStart = EncodeDate(startYear, startMonth, 1);
      double firstFrac = 1, lastFrac = 1;
      GetYearFractions(firstFrac, lastFrac, projStart, ownEnd);
      const std::int32_t endYear = YearOf(ownEnd);
      double rateValueLast = 0;
      for (int idx = 0; idx < Ownership->Pays()->Count(); ++idx) {
        TPay* pay = Ownership->Pays()->Get(idx);
        const std::int32_t Y = pay->Year();
        // 13.1 The disposition of the year.
        TBenef disp;
        GetNextDispForYear(&disp, Y);
        if (prod == PROD_GQ && disp.DspType == DSPNONE && !lSpecProps->Values("GQDISTR").empty())
          DecodeDistr(&disp);
        double giftFrac = 0, transFrac = 0;
        const bool giftInY =
            (disp.DspType == DSPGIVE || disp.DspType == DSPGIVEBUSBUILD) && YearOf(disp.DspDate()) == Y;
        if (giftInY) giftFrac = Fraction(EncodeDate(Y, 1, 1), disp.DspDate());
        if ((endDisp.DspType == DSPTRANSTRUST || endDisp.DspType == DSPTRANSCORP) &&
            YearOf(endDisp.DspDate()) == Y)
          transFrac = Fraction(EncodeDate(Y, 1, 1), endDisp.DspDate());
        // 13.2
        TPay* bookPay = nullptr;
        // The book pay is handed to Book at once, while the plain pointer is kept so its amount
        // can be set after additions and conversions. This relies on AddPay keeping the same
        // object.
        if (Book) {
          auto bp = std::make_unique<TPay>(Y);
          bp->CopySharesFrom(pay);
          bookPay = bp.get();
          Book->AddPay(std::move(bp));
        }
        // 13.3 The year's growth percentages.
        double pct, dpct;
        const TPay* rp = nullptr;
        // Picks the last rate whose year is not after Y, or the first one if all are later, which
        // relies on ascending years. Rates for 2024 and 2026 give the 2024 rate for 2025.
        if (Rate && Rate->Pays())
          for (const TPay* p : *Rate->Pays())
            if (p->Year() <= Y || !rp) rp = p;
        if (rp) {
          pct = rp->ValTd();
          dpct = rp->InflVal();
        } else
          pct = dpct = -CCAClassTable()[GetRateInd()].Rate / 100;
        // 13.4 The current value.
        if (Y == curFinYear) {
          const double run = UseFullYearRate() ? ItemCurrentYearFraction(*this, today) : 0;
          // The calculated value is stored before the user's value can replace it, so both remain
          // available.
          lSpecProps->SetValue("CurValC", FloatToStrDot(value * (1 + pct * run / 100)));
          const std::string cur = lSpecProps->Values("CurVal");
          // NAN marks empty or unreadable text, so that a current value of 0 typed by the user is
          // still accepted. An accepted value restarts both the market value and the disposal
          // base.
          const double cv = cur.empty() ? NAN : StrToFloatDefDot(cur, NAN);
          if (!std::isnan(cv)) value = disposalBase = RoundToDecimals(cv, 0);
        }
        // 13.5, 13.6 Additions and the owners' cost bases.
        const double add = addVal.GetVal(Y), addT = addTd.GetVal(Y);
        costBase += add;
        taxCostBase += add;
        // The first bases already include this year's addition through taxCostBase, hence the else
        // below, which prevents counting it twice. A base of 400000 plus 20000 split 60/40 starts
        // at 252000 and 168000; a later addition of 10000 adds 6000 and 4000.
        if (costBases.Count() == 0) {
          for (int i = 0; i < pay->Count(); ++i)
            if (pay->Get(i)->Party) costBases.AddShare(pay->Get(i)->Party, pay->Get(i)->Share * taxCostBase / 100);
        } else if (add != 0)
          for (int i = 0; i < pay->Count(); ++i)
            if (TPayer* e = pay->Get(i)->Party ? costBases.FindByPartyID(pay->Get(i)->Party->ID) : nullptr)
              e->Share += pay->Get(i)->Share * add / 100;
        AdjustCostBaseForLoCCapitalizeInterests(pay, &costBases);
        // 13.7 Growth, stopped once the value reaches the largest double.
        const double f = Y == startYear ? firstFrac : Y == endYear ? lastFrac : 1;
        double grown = value, grownD = disposalBase;
        if (!(value + rateValueLast >= DBL_MAX)) {
          grown = value * (1 + pct * f / 100);
          grownD = disposalBase * (1 + dpct * f / 100);
          if (!std::isfinite(grown)) grown = value;
          if (!std::isfinite(grownD)) grownD = disposalBase;
        }
        rateValueLast = grown;
        // These event values must be taken before value is overwritten below, since they grow the
        // opening value only up to the event date. An opening 500000 at 4% with a gift after a
        // quarter of the year gives 505000.
        const double giftValue = add + value * (1 + pct * giftFrac / 100);
        const double transValue = add + value * (1 + pct * transFrac / 100);
        const bool convInY = convDate != 0 && YearOf(convDate) == Y;
        const bool rentConvInY = rentConvDate != 0 && YearOf(rentConvDate) == Y;
        const double convFrac = convInY ? Fraction(EncodeDate(Y, 1, 1), convDate) : 0;
        const double rentFrac = rentConvInY ? Fraction(EncodeDate(Y, 1, 1), rentConvDate) : 0;
        const double convValue = add + value * (1 + pct * convFrac / 100);
        // The addition is left out here, unlike in convValue, because the split below applies the
        // converted share to it separately.
        const double rentConvValue = value * (1 + pct * rentFrac / 100);
        value = add + grown;
        disposalBase = addT + grownD;
        bookValue += add;
        // A rental that becomes a residence keeps its owners' cost bases and its value at the
        // change of use for the deemed disposition there.
        if (convInY && !homeToRental) {
          os.SetValue("CONVERTCOSTBASES", costBases.AsString());
          os.SetValue("CONVERTASSETVAL", FloatToStrDot(convValue));
        }
        // The part of a residence converted into a rental leaves it at the conversion date.
        if (rentConvInY) {
          const double r = ConversionToRentPercent() / 100.0;
          os.SetValue("CONVERTTORENTASSETVAL", FloatToStrDot(r * add + rentConvValue));
          // What remains is grown for the rest of the year only. With 40% converted at mid-year,
          // no addition, 4% growth and an opening 500000, the value at conversion is 510000 and
          // the remainder ends at 0.6 * 510000 * 1.02 = 312120.
          value = (1 - r) * add + (1 - r) * rentConvValue * (1 + pct * (1 - rentFrac) / 100);
          disposalBase = (1 - r) * (addT + grownD);
          bookValue = (1 - r) * bookValue;
        }
        // Set before any disposition, because value is read back from this pay after DoDispose.
        pay->SetNomVal(value);
        if (homeToRental) {
          if (convInY) {
            TSharesList convBases;
            // A home turned into a rental gets new cost bases equal to each owner's part of the
            // value at conversion: 60% of 500000 gives 300000. SetACB uses them from this year on.
            for (int i = 0; i < pay->Count(); ++i)
              if (pay->Get(i)->Party) convBases.AddShare(pay->Get(i)->Party, pay->Get(i)->Share * convValue / 100);
            os.SetValue("CONVERTCOSTBASES", convBases.AsString());
          }
          os.SetValue("CONVERTASSETVAL", FloatToStrDot(value));
        }
        if (bookPay) bookPay->SetNomVal(bookValue);
        // 13.11
        if (giftInY) os.SetValue("GIVEASSETVAL", FloatToStrDot(giftValue));
        os.SetValue("TRANSASSETVAL", FloatToStrDot(transValue));
        // 13.12
        double disposalValue = assetVal.ValueExists(Y) ? assetVal.GetVal(Y) : disposalBase;
        // 13.13 An owner dies without beneficiaries: the asset is sold at the death.
        if (personal) {
          const bool earlier = disp.DspType != DSPNONE;
          for (int i = 0; i < pay->Count(); ++i) {
            auto* p = dynamic_cast<TParticipant*>(pay->Get(i)->Party);
            if (!p || p->LifeExpYear() != Y || pay->Get(i)->Share <= 0) continue;
            const TBenef* rec = benefs ? benefs->Find(p) : nullptr;
            // An owner who has beneficiaries is left to step 13.16, where the share passes to
            // them.
            if (rec && rec->Count() > 0) continue;
            if (!(earlier && disp.DspDate() < p->LifeExp)) {
              if (!earlier) disp.DspVal = -1;  // a sale at the market value
              disp.DspType = DSPSELL;
            }
            disp.SetDspDate(p->LifeExp);
            for (int k = 0; k < pay->Count(); ++k) {
              const auto* o = dynamic_cast<const TParticipant*>(pay->Get(k)->Party);
              // The deceased is named as participant only if another owner lives beyond this year
              // and the projection goes on. Otherwise the disposition is not tied to the deceased
              // here.
              if (o && o != p && o->LifeExpYear() > Y && Y < endYear) disp.Participant = p;
            }
            break;
          }
          // In the last year, an owner other than ID 1 who outlives the projection causes a sale
          // at market value on the end date, unless an asset disposition, or that owner's own, is
          // due by then.
          if (Y == endYear && !(disp.DspType != DSPNONE && YearOf(disp.DspDate()) <= Y)) {
            for (int i = 0; i < pay->Count(); ++i) {
              auto* p = dynamic_cast<TParticipant*>(pay->Get(i)->Party);
              if (!p || p->ID == 1 || p->LifeExpYear() <= endYear) continue;
              const TBenef* rec = benefs ? benefs->Find(p) : nullptr;
              if (rec && rec->DspType != DSPNONE && YearOf(rec->DspDate()) <= endYear) continue;
              disp.DspType = DSPSELL;
              disp.DspVal = -1;
              disp.SetDspDate(fdtEnd);
              break;
            }
          }
        }
        // 13.14 The disposition of the year.
        bool disposed = false;
        if (disp.DspType != DSPNONE && YearOf(disp.DspDate()) == Y) {
          const double bases = costBases.Sum();
          // Both gains are stored before DoDispose, which is handed the bases by pointer. They are
          // floored at zero: a gift value of 505000 against bases of 420000 gives 85000, and a
          // loss gives 0.
          lSpecProps->SetValue("GIVEALLCG", FloatToStrDot(std::max(0.0, giftValue - bases)));
          lSpecProps->SetValue("TRANSALLCG", FloatToStrDot(std::max(0.0, transValue - bases)));
          disposed = DoDispose(&disp, disposalBase, disposalValue, &costBases, false);
          // Next year's growth must start from what the disposition left in the pay, not from the
          // value before it.
          value = pay->NomVal();
        }
        // 13.15 The pay's props: per owner the value part and the cost base.
        {
          // Each part comes from disposalBase, not from the market value, and its Props hold the
          // owner's cost base, or 0 if there is none. Both are rounded to whole amounts.
          TSharesList parts;
          for (int i = 0; i < pay->Count(); ++i) {
            TParty* party = pay->Get(i)->Party;
            if (!party) continue;
            TPayer* e = parts.AddShare(party, RoundToDecimals(disposalBase * pay->Get(i)->Share / 100, 0));
            const TPayer* cbp = costBases.FindByPartyID(party->ID);
            e->Props = cbp ? FloatToStrDot(RoundToDecimals(cbp->Share, 0)) : std::string("0");
          }
          pay->SetProps(parts.AsString());
          SetACB(pay, &costBases, os.Values("CONVERTCOSTBASES"));
        }
        // 13.16 Each owner's own disposition, or passing to the beneficiaries at death.
        if (!disposed && benefs) {
          // The owners are copied first, since handling one of them can change the pay's shares
          // while the others are still waiting. Each share is then looked up at its turn and
          // counts as 0 if it has gone.
          std::vector<TParticipant*> owners;
          for (int i = 0; i < pay->Count(); ++i)
            if (auto* p = dynamic_cast<TParticipant*>(pay->Get(i)->Party)) owners.push_back(p);
          const bool anyAssetDisp = !lSpecProps->Values("DSP").empty();
          for (TParticipant* p : owners) {
            TBenef* rec = benefs->Find(p);
            if (!rec) continue;
            const TPayer* share = pay->FindByPartyID(p->ID);
            const double fraction = share ? share->Share / 100 : 0;
            // An owner's own disposition counts only when the asset has no DSP, and only if it is
            // not dated after the owner's death. In the year of death the other branch applies if
            // this one does not.
            if (!anyAssetDisp && rec->DspType != DSPNONE && YearOf(rec->DspDate()) == Y &&
                rec->DspDate() <= p->LifeExp) {
              TBenef own;
              // A copy is disposed of, so setting the participant does not alter the owner's
              // stored record.
              own.Assign(rec);
              own.Participant = p;
              if (DoDispose(&own, disposalBase, disposalValue, &costBases, false) &&
                  (own.DspType == DSPSELL || own.DspType == DSPDONATE || own.DspType == DSPDONDISTRIB)) {
                // Once a share is sold or donated, the following owners and years continue with
                // the rest: 40% sold from 500000 leaves 300000. The book value shrinks in the same
                // proportion.
                disposalBase *= 1 - fraction;
                value *= 1 - fraction;
                disposalValue *= 1 - fraction;
                bookValue *= 1 - fraction;
              }
            } else if (p->LifeExpYear() == Y)
              PassToBenef(rec, disposalBase, disposalValue, &costBases);
          }
        }
      }
    } else if (Ownership->Pays()) {
      // 14. The ownership ended before the projection starts.
      for (TPay* p : *Ownership->Pays()) {
        // These pays get the start value plus the additions of their own year, with no growth and
        // no dispositions. The amount is set before cloning so that Book receives it too.
        p->SetNomVal(startValue + addVal.GetVal(p->Year()));
        if (Book) Book->AddPay(p->Clone());
      }
    }
    // 15.
    WriteCurrentValueAndCostBases(today, ownStart, ownEnd, costBase, costBases);
    // 16.
    CalculateLTT();
    if (prod == PROD_KX) CalculateLTTonWill();
    // 17. Property-tax deferral.
    if (PayablePropertyTaxes && PropertyTaxes && PropertyTaxes->Pays() && DeferralApplies()) {
      double balance = StrToFloatDefDot(lSpecProps->Values("AccTaxValue"), 0);
      std::int32_t from = StrToIntDef(lSpecProps->Values("AccTaxFromYear"), GetDefPropertyTaxDeferralYear());
      from = std::max<std::int32_t>(from, CurYear);
      const double rate = StrToFloatDefDot(lSpecProps->Values("AccTaxIntRate"), 1.95);
      const bool payInt = StrToIntDef(lSpecProps->Values("AccTaxPayInt"), 1) != 0;
      const bool annually = StrToIntDef(lSpecProps->Values("AccTaxPayAnnualy"), 1) != 0;
      // Once cleared by a payout this stays false, so later years pay their tax in full, just like
      // years before the start year.
      bool deferring = true;
      double due = 0;
      for (const TPay* tp : *PropertyTaxes->Pays()) {
        TPay* pp = PayablePropertyTaxes->PayByYear(tp->Year());
        if (!pp) {
          auto c = tp->Clone();
          pp = c.get();
          PayablePropertyTaxes->AddPay(std::move(c));
        }
        pp->SetRuleNo(0);
        const double tax = tp->FullVal();
        const double interest = tax * rate / 100;
        if (tp->Year() >= from && deferring) {
          // due holds interest not yet paid, and balance holds all that is owed. Tax of 5000 at
          // 1.95% adds 97.50 to due and 5097.50 to balance; paying the interest annually brings
          // them back to 0 and 5000.
          due += interest;
          balance += tax + interest;
          if (pp->Props() == "PayOut") {
            // A payout settles the whole balance, including this year's tax and interest.
            pp->SetNomVal(balance);
            balance = 0;
            deferring = false;
          } else {
            if (!payInt)
              pp->SetNomVal(0);
            else if (annually)
              pp->SetNomVal(interest);
            // A payment cannot exceed the interest still unpaid, so a larger remembered amount is
            // cut down and does not reduce the deferred tax. Any unpaid interest stays in due for
            // later years.
            pp->SetNomVal(std::min(pp->NomVal(), due));
            due -= pp->NomVal();
            balance -= pp->NomVal();
          }
          if (PropertyTaxDeferral) {
            auto c = tp->Clone();
            // The balance is recorded after the year's payment, so a payout year shows 0.
            c->SetNomVal(balance);
            PropertyTaxDeferral->AddPay(std::move(c));
          }
        } else
          pp->SetNomVal(tp->FullVal());
      }
    }
    // 18.
    SetApply50EstCGRateAccounts();
  }
  // 19 to 22.
  // The rental made from this residence keeps its disposition and takes its start value from
  // this projection.
  if (TAsset* rental = GetConvertedRental()) {
    if (rental->SpecProps().Values("DSP") != lSpecProps->Values("DSP")) {
      // The disposition must be copied before the rental is projected, or the rental would run
      // with its former one. The call below enters this same method on another asset, so a chain
      // of converted rentals must not lead back here.
      rental->CopyDSPBenef(this);
      if (rental->BuySell && rental->BuySell != rental) rental->BuySell->NotifyEdit();
    }
    rental->ApplyRate();
  }
  if (DeemedCG) CalcDeemed();
  CalcUSEst();
  AdjustWindUpAction();
}

// Applies the first enabled rate to all the years, with partial first and last years. At 3%,
// fractions of 0.5 and 0.25 around one full year take 400000 to 406000, 418180 and finally
// 421316.35. Without an enabled rate the value is returned unchanged.
double TAsset::GrownToStart(double Value, TDateTime Today, std::int32_t CurFinYear) const {
  const TPay* rp = nullptr;
  if (Rate && Rate->Pays())
    for (const TPay* p : *Rate->Pays())
      if (p->Enabled()) {
        rp = p;
        break;
      }
  const double U = rp ? rp->ValTd() : 0;
  double first = 1, last = 1;
  GetYearFractions(first, last, Today, fdtStart);
  const std::int32_t sy = YearOf(fdtStart);
  for (std::int32_t y = CurFinYear; y <= sy; ++y) Value *= 1 + U * (y == CurFinYear ? first : y == sy ? last : 1) / 100;
  return Value;
}

void TAsset::WriteCurrentValueAndCostBases(TDateTime Today, TDateTime OwnStart, TDateTime OwnEnd,
                                           double CostBase, const TSharesList& CostBases) {
  // A current value exists only while the ownership is running: from the day after it starts
  // through its last day. Otherwise CV is emptied, so no figure from an earlier run remains.
  if (!(Today > OwnStart) || Today > OwnEnd) {
    lSpecProps->SetValue("CV", "");
  } else {
    // The user's value comes first, then the one calculated in the loop, then the purchase price.
    // CurValC is empty if the loop did not reach the current year.
    std::string cv = lSpecProps->Values("CurVal");
    if (cv.empty()) cv = lSpecProps->Values("CurValC");
    if (cv.empty()) cv = BuySell->SpecProps().Values("BUY");
    lSpecProps->SetValue("CV", cv);
  }
  TFinItemSplecProps& os = Ownership->SpecProps();
  os.SetValue("COSTBASE", FloatToStrDot(RoundToDecimals(CostBase, 0)));
  os.SetValue("COSTBASES", CostBases.AsString());
}

}  // namespace zq

// The yearly projection of a depreciable class asset: market value, capital cost allowance and the
// undepreciated capital cost pool year by year from the additions, the current values and the
// class; purchases, trade-ins and sales; the luxury tax of vehicles; and, for a leased asset, the
// yearly lease cost with its deductible part. The corporate form's differences are branches on
// Corporate.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/assets/ZQFnClassAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "items/loans/ZQFnBusiness.h"

namespace zq {

namespace {

// An item without an item class fails the test just as a null one does. The check goes by
// inheritance, so a class derived from the numbered one matches too.
bool CpIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

// A copy of Src given Year and NomVal, appended to Item; the copy.
TPay* AppendCopy(TFinItem* Item, const TPay* Src, std::int32_t Year, double NomVal) {
  // The raw pointer is taken before the move, since Item owns the clone from then on. Props are
  // emptied so that text belonging to the source pay is not carried into the new year.
  if (!Item || !Src) return nullptr;
  auto c = Src->Clone();
  c->SetYear(Year);
  c->SetNomVal(NomVal);
  c->SetProps("");
  TPay* raw = c.get();
  Item->AddPay(std::move(c));
  return raw;
}

// A pay already present for the year comes back with its amount untouched, so callers can set or
// add to it without creating a second pay. Item must not be null here, unlike in AppendCopy.
TPay* PayOrCopy(TFinItem* Item, const TPay* Src, std::int32_t Year) {
  if (TPay* p = Item->PayByYear(Year)) return p;
  return AppendCopy(Item, Src, Year, 0);
}

// The new pay takes no shares from another pay, so the caller has to supply the payers, by copying
// shares or through AddAbsNomVal.
TPay* PayOrNew(TFinItem* Item, std::int32_t Year) {
  if (TPay* p = Item->PayByYear(Year)) return p;
  auto np = std::make_unique<TPay>(Year);
  TPay* raw = np.get();
  Item->AddPay(std::move(np));
  return raw;
}

// The ownership child keeps only its first pay, at 0.
void ResetOwnership(TFinItem* Ownership) {
  // The pay that remains is the template the bought projection re-dates and clones, so its owners
  // seed the later years. Without pays nothing is changed, and ProjectBought then skips its yearly
  // loop.
  if (!TFinItem::HasPays(Ownership)) return;
  Ownership->ClearPays(1);
  Ownership->Pays()->Get(0)->SetNomVal(0);
  Ownership->Pays()->Get(0)->SetProps("");
}

double Rounded(double x) { return RoundToDecimals(x, 0); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The year-end sale

void TBaseClassAsset::YearEndSale(TPay* PayOwn, double Value, TSharesList* CostBases) {
  TBenef sale;
  sale.DspType = DSPSELL;
  sale.SetDspDate(EncodeDate(PayOwn->Year(), 12, 30));
  sale.DspVal = -1;
  double price = Value;
  // Unless the price was changed by hand, the stored price follows the projected value. For
  // example, a value of 12000 is stored and sold at 12000; with the flag at "1" and a SalePrice of
  // 9000, the sale is at 9000 against a value of 12000. An unreadable manual price counts as 0.
  if (lSpecProps->Values("SalePriceChanged") != "1")
    lSpecProps->SetValue("SalePrice", FloatToStrDot(std::max(0.0, Value)));
  else
    price = StrToFloatDefDot(lSpecProps->Values("SalePrice"), 0);
  DoDispose(&sale, Value, price, CostBases, true);
}

// ---------------------------------------------------------------------------------------------
// The bought projection

void TBaseClassAsset::ProjectBought(bool Corporate, TFinItem* LeaseChild, TFinItem* LuxuryTaxChild) {
  // The method clears the computed children, picks the first year and opening balances, then walks
  // the years carrying value, realValue, ucc and cost from one to the next. The steps inside a
  // year depend on their order, because later ones read balances that earlier ones have just
  // changed.
  const TProduct prod = md ? md->Product() : PROD_KX;
  const bool personal = prod == PROD_KX || prod == PROD_KXUS;
  const TDateTime today = ToFinDate(TDateTime(CurDate));
  const std::int32_t curFin = YearOf(today);
  TFinItem* adds = Additions;
  auto* self = dynamic_cast<TClassAsset*>(this);

  // Preparation.
  if (!Corporate) {
    // CV shows the current pool only while today lies within the asset's life; outside it the
    // field is blank.
    if (MinDtStart() < today && fdtEnd >= today)
      lSpecProps->SetValue("CV", lSpecProps->Values("CurVal"));
    else
      lSpecProps->SetValue("CV", "");
  }
  const int row = GetRateInd();
  const TCCAClassRow& cls = CCAClassTable()[row];
  const double r = cls.Rate / 100;
  const bool z = std::lround(cls.ZeroEmission) != 0;
  // Any text in MarketRate counts, even "0". With a market rate the value moves by that rate;
  // without one it falls by the class rate r.
  const bool market = !adds->SpecProps().Values("MarketRate").empty() || Rate;
  double cost = 0;
  ResetOwnership(Ownership);
  // The children are emptied first because the projection appends pays, and a second run would
  // otherwise pile up on the first. Some entries may be null or this item itself, hence the test.
  for (TFinItem* c : {CCA, CG, DONCCACG, DONCCAR, BuySell, BuyTrans, Sell, LeaseChild, fSellEst})
    if (c && c != this) c->ClearPays();
  if (Corporate && Book) Book->ClearPays();
  // CALCMAN at "1" keeps the child's pays here, and the yearly loop then adds none of its own.
  if (LuxuryTaxChild && LuxuryTaxChild->SpecProps().Values("CALCMAN") != "1") LuxuryTaxChild->ClearPays();
  if (prod == PROD_KXUS && Donate && !Corporate) Donate->ClearPays();

  // The disposition of the corporate form: a business parent's end needs a sale.
  TBenef corpDisp;
  if (Corporate) {
    // Under a business parent the disposition becomes a sale dated no later than the end of the
    // business; a date of 0 counts as missing and takes that end. The change stays in this local
    // record.
    DecodeDisp(&corpDisp, -1);
    TFinItem* parent = Parent();
    if (parent && CpIs(parent, icl::TBusiness)) {
      auto* business = ItemAs<TBusiness>(parent);
      const TDateTime be = business ? business->GetIncomeEndDate() : parent->dtEnd();
      corpDisp.DspType = DSPSELL;
      if (corpDisp.DspDate() == 0 || corpDisp.DspDate() > be) corpDisp.SetDspDate(be);
    }
  }

  std::int32_t startYear = YearOf(adds->dtStart());
  TDateTime endDate = adds->dtEnd();
  // The disposition can shorten the projection but not lengthen it.
  if (Corporate && corpDisp.DspType != DSPNONE && corpDisp.DspDate() != 0 && corpDisp.DspDate() < endDate)
    endDate = corpDisp.DspDate();
  const std::int32_t endYear = YearOf(endDate);
  const double curRealVal = Rounded(StrToFloatDefDot(lSpecProps->Values("CurRealVal"), 0));
  const double curUCC = Rounded(StrToFloatDefDot(lSpecProps->Values("CurVal"), 0));
  if (Corporate) {
    // With CurRealVal at 0 and a pool above 0, the start stays at the additions' start year. With
    // both at 0 the current year is set first, and the next line replaces it by the year of the
    // first addition if there is one.
    if (curRealVal > 0 || curUCC == 0) startYear = curFin;
    if (curRealVal == 0 && curUCC == 0 && HasPays(adds)) startYear = adds->Pays()->Get(0)->Year();
  } else {
    if (curRealVal > 0 || curUCC > 0)
      startYear = curFin;
    else if (HasPays(adds))
      startYear = adds->Pays()->Get(0)->Year();
  }
  double purchasePrice = Rounded(StrToFloatDefDot(lSpecProps->Values("PurchasePrice"), 0));
  // The year whose addition is the purchase price itself, so that it counts once in the cost.
  std::int32_t priceYear = 0;
  if (!Corporate && HasPays(adds) && adds->Pays()->Get(0)->Year() == startYear) {
    TPay* first = adds->Pays()->Get(0);
    if (lSpecProps->Values("PurchasePriceChanged") != "1") {
      // A first addition of 30000 in the start year makes the price 30000. If that is also the
      // current year and a current pool is given, cost is set to 30000 and priceYear stops the
      // same addition from being added again.
      purchasePrice = Rounded(first->NomVal());
      priceYear = first->Year();
      lSpecProps->SetValue("PurchasePrice", FloatToStrDot(purchasePrice));
    } else {
      // The user's price becomes the purchase; the year's addition carries it into the cost.
      first->SetNomVal(purchasePrice);
      // Zero keeps the price from entering cost twice, since the addition now carries it. Clearing
      // the flag makes the next run read the price back from the addition.
      purchasePrice = 0;
      lSpecProps->SetValue("PurchasePriceChanged", "");
    }
  }
  // Immediate expensing.
  const bool subject = SubjectToImmediateExpensing();
  TIndDblList others, limitPercent, associated;
  double limit = 1500000;
  if (subject) {
    CalOtherImmediateExpensing(others);
    if (Corporate)
      if (auto* rj = dynamic_cast<TRJClassAsset*>(this)) rj->CalcImmediateExpensingLimitPercent(limitPercent, associated);
    if (!Corporate || CCA)
      for (std::int32_t y = 2022; y <= 2027; ++y)
        if (CCA) {
          // Results of an earlier run are blanked before the years are computed again.
          CCA->SpecProps().SetValue("ImmediateExpensing" + std::to_string(y), "");
          CCA->SpecProps().SetValue("ImmediateExpensingLimit" + std::to_string(y), "");
        }
    // Associated corporations' use in the years before the projection starts comes off the limit
    // first. With a current year of 2024 and a start in 2026, the amounts of 2024 and 2025 are
    // subtracted.
    if (Corporate)
      for (std::int32_t y = curFin; y < startYear; ++y) limit -= associated.GetVal(y);
  }

  double value = 0, realValue = 0, ucc = 0, book = curRealVal;
  if (Corporate) {
    // The corporate form opens with the current values, while the personal form starts at 0 and
    // takes them over inside the loop when it reaches the current year.
    ucc = curUCC;
    value = realValue = curRealVal;
  }
  TSharesList costBases;
  bool basesStarted = false;
  // Takes and returns a fraction, while CalcInflVal is fed a percentage, hence the scaling by 100
  // on both sides. The inflation used is that of the year before Y, or 0 without model data.
  auto realRate = [&](double nominal, std::int32_t Y) {
    const double infl = md ? md->InflRate().GetItemV(Y - 1) : 0;
    return TPay::CalcInflVal(nominal * 100, 5, 0, infl, false, 0) / 100;
  };

  if (HasPays(Ownership))
    for (std::int32_t Y = startYear; Y <= endYear; ++Y) {
      const double w = CCAFirstYearFactor(row, Y);
      // 2. The current values take over in the current fiscal year.
      if (Y == curFin && !Corporate) {
        if (curUCC > 0) {
          ucc = curUCC;
          cost = purchasePrice;
        }
        if (curRealVal > 0 && market) value = realValue = curRealVal;
        // Without a market rate the pool stands in for the value. For example, CurRealVal 20000
        // and CurVal 15000 give a value of 20000 with a market rate and 15000 without; the pool is
        // 15000 in both cases.
        if (curUCC > 0 && (!market || value == 0)) value = realValue = curUCC;
      }
      // 3. The ownership pay of the year.
      TPaysList* op = Ownership->Pays();
      TPay* last = op->Get(op->Count() - 1);
      TPay* pay;
      if (Y > startYear && Y >= curFin)
        pay = AppendCopy(Ownership, last, Y, 0);
      else {
        // Years before the current one share a single pay that is re-dated as the loop advances.
        // Starting in 2020 with 2024 as current year, one pay moves through 2020 to 2023, and from
        // 2024 on a pay is appended per year.
        last->SetYear(Y);
        pay = last;
      }
      if (!Corporate && Y == startYear && IsVehicle() && GetPartyId() == -1) SetJointPayers(pay);
      pay->FixPayers(Ownership->BenefsAct(), this, false);
      // 4. The addition of the year, grown to its year when the asset follows a market rate.
      const double I = MarketRateAtYear(Y);
      const TPay* addPay = adds->PayByYear(Y);
      double A = addPay ? addPay->Val() : 0;
      if (market && Y > curFin && A != 0) {
        // Growth covers the rest of the current year, the full years between and part of the
        // addition's year. In April f1 is 9/12, and a start on 10 June gives f2 of 6/12, so 10000
        // for two years ahead at 4% becomes 10000 x 1.03 x 1.04 x 1.02 = 10926.24.
        const double f1 = (13.0 - CurMonth) / 12;
        int m = MonthOf(fdtStart);
        // A start before the 5th does not count its month: 3 June gives 5 months, and 1 January
        // gives 0.
        if (DayOf(fdtStart) < 5) --m;
        const double f2 = std::max(0, m) / 12.0;
        A *= 1 + MarketRateAtYear(curFin) * f1;
        for (std::int32_t y = curFin + 1; y < Y; ++y) A *= 1 + MarketRateAtYear(y);
        A *= 1 + I * f2;
      }
      const bool vehicle = IsVehicle() || (Corporate && oEntry && oEntry->Groups.Contains(EGRP_GCVEHICLE));
      double tradeIn = 0;
      // 5. A vehicle bought: whatever vehicle the asset held is traded in.
      if (A > 0 && vehicle) {
        if (Y == startYear) cost = curUCC;
        pay->SetNomVal(value);
        // These bases belong to the vehicle being given up, apart from costBases. Share holds an
        // amount, not a percentage, and Props holds the owner's part of the pool: cost 20000 and
        // pool 12000 at 50% give 10000 and "6000".
        TSharesList temp;
        for (int i = 0; i < pay->Count(); ++i)
          if (TParty* p = pay->Get(i)->Party) {
            TPayer* e = temp.AddShare(p, cost * pay->Get(i)->Share / 100);
            e->Props = FloatToStrDot(Rounded(ucc * pay->Get(i)->Share / 100));
          }
        // The old vehicle gets its change in value for the year before it is sold, because step 8
        // will then apply to the new one alone.
        if (market) {
          value = std::max(0.0, value * (1 + I));
          realValue = std::max(0.0, realValue * (1 + realRate(I, Y)));
        } else {
          value = std::max(0.0, value * (1 - r));
          realValue = std::max(0.0, realValue * (1 + realRate(-r, Y)));
        }
        pay->SetNomVal(value);
        if (!Corporate && LuxuryTaxChild && LuxuryTaxChild->SpecProps().Values("CALCMAN") != "1" && Y >= 2022) {
          // The tax is the lower of 10% of the price and 20% of the part above the threshold. With
          // a threshold of 100000, a price of 120000 gives min(12000, 4000) = 4000, and 250000
          // gives min(25000, 30000) = 25000. A missing threshold reads as 0, which leaves the 10%.
          const double T = StrToFloatDefDot(oEntry ? oEntry->SpecProps.Values("Threshold") : "", 0);
          TPay* lt = AppendCopy(LuxuryTaxChild, pay, Y, std::min(0.1 * A, 0.2 * std::max(0.0, A - T)));
          lt->SetNode(true);
          LuxuryTaxChild->fStatus.Include(isChanged);
        }
        // The value is kept for step 6, which nets it from the purchase, since the balances are
        // zeroed just below. The pool is not reset here: the personal form clears it in step 6,
        // while the corporate pool runs on.
        tradeIn = value;
        YearEndSale(pay, value, &temp);
        cost = value = realValue = 0;
      }
      // 6. The purchase.
      if (A > 0 && BuySell && BuySell != this) {
        TPay* bp = PayOrNew(BuySell, addPay->Year());
        bp->SetNomVal(A);
        bp->TSharesList::Clear();
        bp->CopySharesFrom(addPay);
        if (Corporate) {
          if (IsVehicle() && HasPays(Ownership)) {
            TPay* lb = BuySell->Pays()->Get(BuySell->Pays()->Count() - 1);
            lb->SetNomVal(lb->NomVal() - (Y == startYear ? curRealVal : pay->Val()));
          }
          value = book = 0;
        } else if (vehicle && HasPays(Ownership)) {
          pay->TSharesList::Clear();
          pay->CopySharesFrom(addPay);
          TPay* lb = BuySell->Pays()->Get(BuySell->Pays()->Count() - 1);
          // The purchase is recorded net of the vehicle given up: 40000 with a trade-in of 15000
          // leaves 25000. In the current year the current pool is subtracted instead of the
          // trade-in value.
          lb->SetNomVal(lb->NomVal() - (Y == YearOf(TDateTime(CurDate)) ? curUCC : tradeIn));
          // The trade-in is already netted from the purchase, so a sale pay left in the same year
          // would count it twice.
          if (Sell) Sell->DeletePayByYear(Y);
          ucc = value = realValue = 0;
        }
      }
      // 7.
      if (!Corporate && Y == CurYear) lSpecProps->SetValue("NOWVAL", FloatToStrDot(value + A));
      // 8. The year's growth.
      if (market) {
        value = std::max(0.0, (value + A) * (1 + I));
        realValue = std::max(0.0, (realValue + A) * (1 + realRate(I, Y)));
      } else {
        value = std::max(0.0, (value + A) * (1 - r));
        realValue = std::max(0.0, (realValue + A) * (1 + realRate(-r, Y)));
      }
      pay->SetNomVal(value);
      if (Corporate) {
        // Book value adds up the additions on top of the opening value and takes no depreciation.
        book = std::max(0.0, book + A);
        if (Book) AppendCopy(Book, pay, Y, book);
      }
      // 9. The addition that counts for the allowance: a personal vehicle's is capped.
      double P = A;
      if (!Corporate && IsVehicle() && A > 0) {
        const TTaxValue& ceiling = z ? ZeroEmissionVehicleLimit : PassengerVehicleLimit;
        // The cap reaches the allowance and the personal pool through P, while the purchase and
        // the cost bases keep the full A. If the ceiling came to 38000, a vehicle of 50000 would
        // add 38000 to the pool and 50000 to the cost.
        P = std::min(A, RoundTo1000(md ? md->InflateTaxValue(ceiling, Y) : ceiling.fDefValue));
      }
      // 10. The allowance of the year.
      double allowance;
      // New additions get the first-year factor w and the existing pool the full rate. In the
      // ordinary case, P 20000, w 0.5, a pool of 10000 and a 30% rate give (10000 + 10000) x 0.3 =
      // 6000.
      if (Y >= 2022 && Y <= 2027 && subject) {
        if (Corporate) {
          // The corporation's share of the limit this year; the limit itself then loses the
          // associated corporations' use of the year.
          double own = limit * (limitPercent.ValueExists(Y) ? limitPercent.GetVal(Y) : 1.0);
          allowance = CalcImmediateExpensingCCA(Y, others, A, w * r, own) + ucc * r;
          limit -= associated.GetVal(Y);
        } else
          allowance = CalcImmediateExpensingCCA(Y, others, A, w * r, limit) + ucc * r;
      } else
        allowance = (P * w + ucc) * r;
      // 11. A business parent that ends in the year.
      TFinItem* parent = Parent();
      bool busEnd = false;
      if (!Corporate && Y == endYear && parent && CpIs(parent, icl::TBusiness) && YearOf(parent->dtEnd()) == Y) {
        // An end in September leaves 9/12 of the year's allowance. busEnd then lets step 15 record
        // it even when the asset has no value left.
        allowance = allowance * MonthOf(parent->dtEnd()) / 12;
        busEnd = true;
      }
      // 12. The pool.
      if (Corporate)
        ucc = ucc + A;
      else {
        // The personal pool loses the allowance at once: 10000 + 20000 - 6000 = 24000. The
        // corporate pool loses it only in step 15, so its cost bases and year-end sale see the
        // pool before the year's allowance.
        ucc = ucc + P - allowance;
        lSpecProps->SetValue("TRANSUCCVAL", FloatToStrDot(ucc));
      }
      // The current year's cost is the purchase price, which already holds the purchase itself.
      if (!(Y == curFin && curUCC > 0 && Y == priceYear && !Corporate)) cost += A;
      // 13. The owners' cost bases, each with its part of the pool.
      for (int i = 0; i < pay->Count(); ++i) {
        TParty* party = pay->Get(i)->Party;
        if (!party) continue;
        const double sh = pay->Get(i)->Share;
        // The first projected year creates the owners' entries from the total cost; later years
        // only add their part of A to entries that exist. An owner who first appears in a later
        // year therefore gets no entry.
        TPayer* e = costBases.FindByPartyID(party->ID);
        if (!basesStarted && !e)
          e = costBases.AddShare(party, cost * sh / 100);
        else if (e)
          e->Share += A * sh / 100;
        if (e) e->Props = FloatToStrDot(Rounded(ucc * sh / 100));
      }
      basesStarted = true;
      // 14. Dispositions.
      if (Corporate) {
        if (Y == endYear) YearEndSale(pay, value, &costBases);
      } else {
        TBenef disp;
        if (!lSpecProps->Values("DSP").empty()) {
          DecodeDisp(&disp, -1);
          if (prod == PROD_GQ && disp.DspType == DSPNONE) DecodeDistr(&disp);
        }
        // A stored disposition other than a sale is settled owner by owner, in the year of each
        // one's life expectancy. A sale, or an empty "DSP", goes to the other branch and sells
        // once, in the year the asset ends.
        if (disp.DspType != DSPSELL && !lSpecProps->Values("DSP").empty()) {
          TBenefList* benefs = Ownership->BenefsAct();
          for (int i = 0; benefs && i < pay->Count(); ++i) {
            auto* p = dynamic_cast<TParticipant*>(pay->Get(i)->Party);
            TBenef* rec = p ? benefs->Find(p) : nullptr;
            if (!rec || p->LifeExpYear() != Y) continue;
            // An empty beneficiary record becomes a sale at the life expectancy date, in the
            // personal products only; a record with beneficiaries passes the value on to them.
            if (rec->Count() == 0) {
              if (personal) {
                TBenef sale;
                sale.Assign(rec);
                sale.Participant = p;
                sale.DspType = DSPSELL;
                sale.SetDspDate(p->LifeExp);
                sale.DspVal = -1;
                double v = value;
                DoDispose(&sale, value, v, &costBases, false);
              }
            } else
              PassToBenef(rec, value, value, &costBases);
          }
        } else if (YearOf(fdtEnd) == pay->Year())
          YearEndSale(pay, value, &costBases);
      }
      // 15. The allowance pay.
      if (Corporate) {
        // A 100% class without a market rate has a value of 0 after its first year's decline, so
        // the pool is tested instead; otherwise its allowance would go unrecorded.
        if (allowance > 0 && CCA && (pay->NomVal() > 0 || (ucc > 0 && cls.Rate == 100)))
          PayOrCopy(CCA, pay, Y)->SetNomVal(allowance);
        // The pool falls by the allowance even when no allowance pay was written.
        ucc -= allowance;
      } else if (allowance > 0 && CCA) {
        TPay* cp = PayOrCopy(CCA, pay, Y);
        // A year without value or addition still gets a pay, at 0, unless the business ends in it.
        cp->SetNomVal(busEnd || pay->NomVal() > 0 || A > 0 ? allowance : 0);
      }
      // 16. The US donation of a vehicle in its last year.
      if (!Corporate && prod == PROD_KXUS && Y == endYear && IsVehicle() && Donate && self) {
        // The fallback to value avoids a division by zero.
        const double given = realValue != 0 ? value * value / realValue : value;
        // A non-zero CONTRIB replaces the sales with the donation. Otherwise the donation depends
        // on party -200 being among the beneficiaries, and several matches still leave one pay
        // with the one amount.
        if (StrToIntDef(lSpecProps->Values("CONTRIB"), 0) != 0) {
          AppendCopy(Donate, pay, Y, given);
          if (Sell) Sell->ClearPays();
        } else if (self->CanContribute()) {
          if (TBenefList* l = Ownership->Benefs())
            for (const TBenef* b : *l)
              for (int i = 0; i < b->Count(); ++i)
                if (b->Get(i)->Party && b->Get(i)->Party->ID == -200) PayOrCopy(Donate, pay, Y)->SetNomVal(given);
        }
      }
    }

  // After the years.
  CalcEstate(nullptr, -1);
  if (CCA && CCA->Pays())
    for (TPay* cp : *CCA->Pays())
      if (const TPay* own = Ownership->PayByYear(cp->Year())) {
        // The allowance is split as ownership stands once the projection and the estate step are
        // done. A year without an ownership pay keeps the shares it was cloned with.
        cp->TSharesList::Clear();
        cp->CopySharesFrom(own);
      }
  SetAccounts();
  if (Corporate)
    SetPayersFromBenef(Ownership, Ownership->BenefsAct(), &corpDisp, false);
  else if (!IsVehicle())
    SetPayersFromBenef(Ownership, Ownership->BenefsAct(), nullptr, false);
}

// ---------------------------------------------------------------------------------------------
// The lease projection

void TBaseClassAsset::ProjectLease(TFinItem* LeaseChild, TFinItem* LuxuryTaxChild, bool Personal) {
  // Payments may land in the buy-sell child, which is why the clearing loop can meet the same
  // child twice without harm.
  TFinItem* lease = LeaseChild ? LeaseChild : BuySell;
  if (!lease || lease == this) return;
  const TDateTime today = ToFinDate(TDateTime(CurDate));
  const std::int32_t curFin = YearOf(today);
  ResetOwnership(Ownership);
  for (TFinItem* c : {CCA, BuySell, lease, BuyTrans, Sell, LuxuryTaxChild})
    if (c && c != this) c->ClearPays();
  if (LuxuryTaxChild) LuxuryTaxChild->SpecProps().SetValue("VISIBLE", "0");
  const TPay* firstOwn = HasPays(Ownership) ? Ownership->Pays()->Get(0) : nullptr;

  // The lease in force today.
  const double curVal = Rounded(StrToFloatDefDot(lSpecProps->Values("CurVal"), 0));
  // CurValNew is a yearly amount and CurVal a monthly one. When both are given the yearly one
  // wins: 6000 becomes 500 a month.
  const double curValNew = Rounded(StrToFloatDefDot(lSpecProps->Values("CurValNew"), 0) / 12);
  if ((curVal > 0 || curValNew > 0) && firstOwn) {
    const double monthly = curValNew > 0 ? curValNew : curVal;
    const TDateTime exp = StrToFloatDefDot(lSpecProps->Values("ExpDate"), 0);
    const std::int32_t expYear = YearOf(exp);
    TPay* lp = AppendCopy(lease, firstOwn, curFin, 0);
    lp->FixPayers(Ownership->BenefsAct(), this, false);
    double D = 0;
    for (std::int32_t Y = curFin; Y <= expYear; ++Y) {
      // The expiry year counts its months through the expiry month: 500 a month ending in March of
      // a later year costs 500 x 12 x 3/12 = 1500. An expiry within the current year still counts
      // the whole year, and one before it leaves the current pay at 0.
      const double f = Y == expYear && Y != curFin ? MonthOf(exp) / 12.0 : 1;
      TPay* p = Y == curFin ? lp : PayOrCopy(lease, lp, Y);
      p->SetNomVal(p->NomVal() + monthly * 12 * f);
      if (CCA) {
        // The deduction is worked out once, for the current year, and reused for the later years
        // scaled by f.
        if (Y == curFin) D = MaxLeaseDeduction(monthly, monthly * 12, curFin);
        TPay* cp = PayOrNew(CCA, Y);
        for (int i = 0; i < p->Count(); ++i)
          if (p->Get(i)->Party) cp->AddAbsNomVal(p->Get(i)->Party, D * f * p->Get(i)->Share / 100);
      }
    }
  }
  // The item payers.
  if (Personal && Additions->ItemPayers && !HasPays(Additions)) {
    TSharesList& ip = *Additions->ItemPayers;
    // An empty payer list is filled from the ownership pay, or failing that from the item's
    // owners, before it is applied to the lease pays.
    if (ip.Count() == 0) {
      if (firstOwn)
        ip.CopySharesFrom(firstOwn);
      else if (const TSharesList* o = TFinItem::FindItemOwners(this))
        ip.CopySharesFrom(o);
      ip.Validate(-1, 2);
    }
    if (lease->Pays())
      for (TPay* p : *lease->Pays()) {
        p->TSharesList::Clear();
        for (int i = 0; i < ip.Count(); ++i) {
          const auto* part = dynamic_cast<const TParticipant*>(ip.Get(i)->Party);
          // A participant whose life expectancy year is before the pay's year drops out; payers
          // that are not participants stay.
          if (part && part->LifeExpYear() < p->Year()) continue;
          p->AddShare(ip.Get(i)->Party, ip.Get(i)->Share);
        }
        p->Validate(-1, 2);
      }
  }
  // The contracts.
  if (Additions->Pays())
    for (const TPay* cp : *Additions->Pays()) {
      TLeaseContract c;
      c.Read(cp->Props());
      const int term = c.Term();
      const int startMonth = c.FirstMonth();
      const TDateTime start = EncodeDate(cp->Year(), startMonth, 1);
      // The first month counts as part of the term, hence the minus 1: 24 months from March 2024
      // end in February 2026.
      const TDateTime end = IncMonth(start, term - 1);
      const std::int32_t sy = YearOf(start), ey = YearOf(end);
      const int em = MonthOf(end);
      // U is what field 4 has over field 3. It is charged once, in the contract's first year.
      const double M = c.Num(3), U = c.Num(4) - c.Num(3);
      const int years = static_cast<int>(std::ceil(term / 12.0));
      double D = 0;
      for (std::int32_t Y = sy; Y <= ey && term > 0; ++Y) {
        double F, E;
        if (sy == ey) {
          // F is the part of the year the contract covers, both end months included: March to
          // October gives 8/12. E serves NOWVAL alone and does not affect the yearly cost.
          F = (em - startMonth + 1) / 12.0;
          E = std::max(0, static_cast<int>(CurMonth) - startMonth + 1) / 12.0;
        } else if (Y == sy) {
          F = (13 - startMonth) / 12.0;
          E = std::max(0, 13 - std::min<int>(CurMonth, startMonth)) / 12.0;
        } else if (Y == ey) {
          F = em / 12.0;
          E = std::min<int>(CurMonth, em) / 12.0;
        } else
          F = E = 1;
        if (Personal && Y == CurYear) lSpecProps->SetValue("NOWVAL", FloatToStrDot(M * 12 * E + U));
        // With M 400, U 1000, field 16 at 5000 and flag 17 unset, 24 months from March 2024 cost
        // 400 x 10 + 1000 = 5000 in 2024, 4800 in 2025 and 800 + 5000 = 5800 in 2026.
        double leaseCost = M * 12 * F;
        if (Y == sy) leaseCost += U;
        if (Y == ey && !c.Flag(17)) leaseCost += c.Num(16);
        // Amounts are added to the year's pay, so overlapping contracts and the lease in force
        // today add up instead of replacing one another.
        TPay* lp = PayOrNew(lease, Y);
        for (int i = 0; i < cp->Count(); ++i)
          if (cp->Get(i)->Party) lp->AddAbsNomVal(cp->Get(i)->Party, leaseCost * cp->Get(i)->Share / 100);
        if (CCA) {
          // The excess U is spread over the term's years, rounded up, to get a yearly cost: 1000 /
          // 2 + 4800 = 5300 for the example above. D is fixed in the first year and later scaled
          // by F.
          if (Y == sy) D = MaxLeaseDeduction(M, U / std::max(1, years) + M * 12, Y);
          TPay* kp = PayOrNew(CCA, Y);
          for (int i = 0; i < cp->Count(); ++i)
            if (cp->Get(i)->Party) kp->AddAbsNomVal(cp->Get(i)->Party, D * F * cp->Get(i)->Share / 100);
        }
      }
    }
}

// ---------------------------------------------------------------------------------------------
// The personal class asset

void TClassAsset::ApplyRate() {
  const TProduct prod = md ? md->Product() : PROD_KX;
  // Cleared here because the lease projection does not touch this child.
  if (prod == PROD_KXUS && Donate) Donate->ClearPays();
  lSpecProps->SetValue("CV", "");
  if (BuySell && BuySell != this) {
    const std::string buy = BuySell->SpecProps().Values("BUY");
    // NAN as the default tells unreadable text from a real 0, so a BUY of "0" does set the value.
    const double v = StrToFloatDefDot(buy, NAN);
    if (!buy.empty() && !std::isnan(v)) fValue = v;
  }
  // This has to come before the projection, which takes its last year from the end date of the
  // additions.
  if (!lSpecProps->Values("DSP").empty() && Additions && Additions != this) {
    TBenef disp;
    DecodeDisp(&disp, -1);
    if (prod == PROD_GQ && disp.DspType == DSPNONE) DecodeDistr(&disp);
    if (disp.DspType == DSPSELL) {
      auto* owner = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
      // The sale cannot fall after the owner's life expectancy. The earlier date is written back
      // to the settings, where the projection decodes it again.
      if (owner && owner->LifeExp != 0 && owner->LifeExp < disp.DspDate()) {
        disp.SetDspDate(owner->LifeExp);
        EncodeDisp(&disp, -1, 0);
      }
      Additions->ShiftDate(Additions->dtStart(), disp.DspDate(), nullptr, false);
    } else
      Additions->ShiftDate(Additions->dtStart(), MaxDtEnd(), nullptr, false);
  }
  if (!Additions || Additions == this || !Ownership) return;
  if (IsLeased())
    ProjectLease(Lease, LuxuryTax, true);
  else
    ProjectBought(false, Lease, LuxuryTax);
  // Common end.
  const std::string hash = lSpecProps->Values("StartPayHash");
  // The matching start pay is removed only after the projection has used it, and only when it lies
  // before the current year. Leaving the loop at the first match also avoids indexing a list that
  // has just shrunk.
  if (!hash.empty() && Additions->Pays())
    for (int i = 0; i < Additions->Pays()->Count(); ++i)
      if (Additions->Pays()->Get(i)->Props() == hash) {
        if (Additions->Pays()->Get(i)->Year() < CurYear) Additions->DeletePay(i);
        break;
      }
  if (SpendCashSell) {
    SpendCashSell->ClearPays();
    TFinItem* loan = nullptr;
    for (TFinItem* c : Children)
      if (CpIs(c, icl::TMortgage)) loan = c;
    // Sale proceeds are copied only for the years in which the loan's "Income" child has an amount
    // above 0. With several mortgage children, the last one is used.
    if (loan && loan->SpecProps().Values("RedByTradeIn") == "1" && Sell && Sell->Pays()) {
      TFinItem* income = nullptr;
      for (TFinItem* c : loan->Children)
        if (c->oEntry && c->oEntry->fHint == "Income") income = c;
      for (const TPay* p : *Sell->Pays())
        if (income && ItemPayValByYear(income, p->Year()) > 0) SpendCashSell->AddPay(p->Clone());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The corporate class asset

void TRJClassAsset::ApplyRate() {
  lSpecProps->SetValue("CV", "");
  if (!Additions || Additions == this || !Ownership) return;
  ResetOwnership(Ownership);
  // The lease projection leaves CG and Book alone, so they are emptied here for both cases.
  for (TFinItem* c : {CCA, CG, BuySell, BuyTrans, Sell, Lease, Book})
    if (c && c != this) c->ClearPays();
  if (IsLeased())
    ProjectLease(Lease, nullptr, false);
  else
    ProjectBought(true, Lease, nullptr);
  if (CurrPay) {
    CurrPay->ClearPays();
    const TSharesList* owners = TFinItem::FindItemOwners(this);
    const double amount = StrToFloatDefDot(lSpecProps->Values("CurVal"), 0);
    // The amount goes to the owners in equal parts, whatever they hold: three owners get 33.33%
    // each. Without owners n is 0, the loop below does not run, and nothing is divided by it.
    const int n = owners ? owners->Count() : 0;
    for (std::int32_t y = YearOf(fdtStart); y <= YearOf(fdtEnd); ++y) {
      auto p = std::make_unique<TPay>(y);
      p->SetNomVal(amount);
      for (int i = 0; i < n; ++i)
        if (owners->Get(i)->Party) p->AddShare(owners->Get(i)->Party, 100.0 / n);
      CurrPay->AddPay(std::move(p));
    }
  }
  if (DeemedCG) CalcDeemed();
}

}  // namespace zq

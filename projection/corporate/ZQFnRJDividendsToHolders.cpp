// A corporation's capital, eligible and non-eligible dividends of the year in the engine: how much
// of each pool it pays, the payment spread over the share classes and booked on the holders'
// dividend items, the pools left for next year, the year's cash flow into the portfolio, the
// dividends paid from cash, the released earnings, a few balance-sheet lines and the Part III.1
// tax on excessive eligible dividends.
#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/plans/ZQFnPortfolio.h"
#include "projection/corporate/ZQFnRJDividendPools.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJPools.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

// The input kinds whose rows are the amounts themselves (typed, inflated or all the cash).
bool DhPaysTypedRows(TCDivInpType k) { return k == CDivINP_MAN || k == CDivINP_INFL || k == CDivINP_ALLCASH; }

double DhSumOfFour(const TGeoVals& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// The shares outstanding of the corporation's first class of that type and class; 0 when none.
double DhSharesOutstanding(TCorpRunContext& c, TCrpShrType Type, TCrpShrCls Class) {
  TFinItemList classes;
  c.md->FindByClassOwned(&classes, {ItemClassOf(icl::TCorpShare)}, c.PartyID, false);
  for (TFinItem* fi : classes) {
    auto* cs = ItemAs<TCorpShare>(fi);
    if (!cs || !cs->CrpShr) continue;
    if (cs->CrpShr->FShareType == Type && cs->CrpShr->FShareClass == Class) return cs->NumInYear(c.YearCalc);
  }
  return 0;
}

// What one payout books on the holders' children of a dividend item. A child's value in its
// entry account of the year is replaced by a booking (so a later run books the same again, not
// twice), hence a child that receives several parts in one payout (several classes or holdings)
// gets their sum in one booking.
struct DhTChildBookings {
  std::vector<std::pair<TFinItem*, double>> Parts;
  void Add(TFinItem* Child, double Amount) {
    for (auto& [child, v] : Parts)
      if (child == Child) {
        v += Amount;
        return;
      }
    Parts.emplace_back(Child, Amount);
  }
  void Book(TCorpRunContext& c) const {
    for (const auto& [child, v] : Parts) CorpRecordInEntryAccount(c, child, v);
  }
};

// Pays out the pool item D: the amount A of the year with the ratio q of it paid, spread over the
// rows, the share classes and the holders; whatever no holder of the plan takes above 5 goes to
// the child of the other holders (0).
void DhPayOut(TCorpRunContext& c, TCDiv* D, double A, double q) {
  const std::int32_t year = c.YearCalc;
  const bool taxable = D->DivType == DIV_GRIP || D->DivType == DIV_LRIP;
  const TCDivInpType k = D->GetInpTypeForYear(year, CDivINP_NONE, false);
  const bool typed = DhPaysTypedRows(k);
  const TCDivPayList& rows = typed ? D->CDivPays : D->InpShares;
  DhTChildBookings bookings;
  for (const auto& row : rows) {
    const TCDivPay& r = *row;
    double amount = 0;
    if (typed) amount = r.Year() == year ? r.Value() * q : 0;
    else amount = r.Value() * A / 100;
    if (!(amount > 0)) continue;
    if (taxable) c.SumLine(anT3s460, amount);
    const double n = DhSharesOutstanding(c, r.ShareType(), r.ShareClass());
    if (!(n > 0)) continue;
    auto perShare = std::make_unique<TCDivPay>(year, r.ShareType(), r.ShareClass());
    perShare->SetValue(amount / n);
    D->PerShareDivs.push_back(std::move(perShare));
    double remaining = amount;
    for (const auto& dp : c.aCCShareDtl) {
      TCCShareDtl& d = *dp;
      if (!d.CCShs || d.Corp != c.Party || !d.CorpShare || !d.CorpShare->CrpShr) continue;
      if (d.CorpShare->CrpShr->FShareType != r.ShareType() || d.CorpShare->CrpShr->FShareClass != r.ShareClass())
        continue;
      const double held = D->DivType == DIV_CDA ? d.CCShs->NumInYear(year) : d.GetMaxNum(year);
      if (!(held > 0) || !d.CCShs->Ownership) continue;
      const TPay* pay = d.CCShs->Ownership->PayByYear(year);
      if (!pay) continue;
      for (int j = 0; j < pay->Count(); ++j) {
        const TPayer* payer = (*pay)[j];
        const double part = amount * held / n * payer->Share / 100;
        remaining -= part;
        if (!payer->Party) continue;
        if (TFinItem* child = D->FindDivItem(payer->Party->ID)) bookings.Add(child, part);
        if (taxable && d.CCShs->isCorpConnected) c.SumLine(anT3s430, part);
      }
    }
    if (remaining > 5)
      if (TFinItem* other = D->FindDivItem(0)) bookings.Add(other, remaining);
  }
  bookings.Book(c);
}

// The pool amount a share of InpPcnt percent asks for.
double DhByPercent(const TCDiv& D, double Amount) {
  return D.InpType == CDivINP_PCNT ? Amount * D.InpPcnt / 100 : Amount;
}

// The balance-sheet figure typed on the details item for the party's current year, else last
// year's line.
double DhOpeningFigure(TCorpRunContext& c, TFinItem* Details, const char* Setting, TAcNum Line) {
  if (c.Party->GetCurrentYear() == c.YearCalc)
    return Details ? StrToFloatDefDot(Details->SpecProps().Values(Setting), 0) : 0;
  return c.PrevYearLineValue(Line);
}

}  // namespace

void CorpDividendsFromPools(TCorpRunContext& c, bool FirstRun) {
  TCorporation* corp = CorpOf(c);
  if (!corp || !c.ValRec) return;
  TPValRec& r = *c.ValRec;
  const std::int32_t year = c.YearCalc;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  const double k = RefundDividendFactor;
  c.Sch3EligiblePaid = 0;
  c.Sch3TaxablePaid = 0;

  // Capital dividends, up to the capital dividend account left after the redemptions.
  {
    TCDiv* D = CorpDivItem(c, DIV_CDA);
    const double W = c.CDAPayable;
    double A = 0;
    if (D) {
      const TCDivInpType t = D->GetInpTypeForYear(year, CDivINP_NONE, false);
      A = t != CDivINP_MAN && t != CDivINP_INFL ? DhByPercent(*D, W) : D->PaySumByFullYear(year);
    }
    if (A > 0) {
      const double a = std::max(0.0, std::min(A, W));
      r.S.CDA = std::max(0.0, W - a);
      DhPayOut(c, D, A, a / A);
    } else {
      r.S.CDA = std::max(0.0, W);
    }
  }

  // The year's net cash flow into the portfolio.
  if (r.Portfolio && r.Portfolio->Ownership)
    if (TPay* own = r.Portfolio->Ownership->PayByYear(year)) own->SetNomVal(r.S.POWNext + (L(anI1) - L(anE1)));

  // The capital and eligible dividends paid from cash, the automatic dividends and the room
  // released for non-eligible dividends.
  TCDiv* lrip = CorpDivItem(c, DIV_LRIP);
  double cash = c.md->GetCashOnHandByYear(year, c.PartyID, false, true, false);
  PayPoolDividendsFromCash(c, FirstRun, {CorpDivItem(c, DIV_CDA), CorpDivItem(c, DIV_GRIP)}, c.DeclaredDividends,
                           cash, c.Sch3EligiblePaid, c.Sch3TaxablePaid);
  double room = NonEligibleDividendRoom(c, lrip);
  if (corp->AutoWD) {
    PayDividendsInTypeOrder(c, year, corp);
    room = NonEligibleDividendRoom(c, lrip);
  }
  const double R = std::max(0.0, room);
  c.SetLine(anLRIP_DBR, R);
  c.SetLine(anLRIP_D, R);

  // Eligible dividends.
  {
    TCDiv* D = CorpDivItem(c, DIV_GRIP);
    const double W = CalcEligibleDividends(c);
    PayRedemptionsFromPools(c);
    double A = 0;
    if (D) {
      switch (D->GetInpTypeForYear(year, CDivINP_NONE, false)) {
        case CDivINP_MAN:
        case CDivINP_INFL:
        case CDivINP_ALLCASH:
        case CDivINP_AUTOWD: A = D->PaySumByFullYear(year); break;
        case CDivINP_RDTOH:
          if (year >= corp->NewRulesStartYear()) {
            A = D->PaySumByFullYear(year);
          } else {
            A = L(anT545) * k;
            A -= std::min(A, R);
          }
          break;
        default: A = DhByPercent(*D, W); break;
      }
    }
    if (A > 0) {
      // A pool below 0 pays nothing: the eligible dividends designated are never negative.
      const double a = std::max(0.0, std::min(A, W));
      c.SetLine(anGRIPE, a);
      r.S.GRIP = std::max(0.0, W - a);
      DhPayOut(c, D, A, a / A);
    } else {
      r.S.GRIP = std::max(0.0, W);
      c.SetLine(anGRIPE, 0);
    }
  }

  // The pool at the year end and the balance-sheet lines.
  CalcGRIPYearEnd(c);
  TFinItem* details = c.md->FindByClassOwned({ItemClassOf(icl::TBalanceSheetDetails)}, c.PartyID);
  const double goodwill = CorpNamedVal(c, "TsCVAL_CCA_GW");
  c.SetLine(anT100s2013, DhOpeningFigure(c, details, "IntangAssets", anT100s2013) + goodwill);
  c.SetLine(anT100s2009, DhOpeningFigure(c, details, "TangAssets", anT100s2009) + L(anT125s8670) - goodwill);
  c.SetLine(anPCGVals, DhSumOfFour(r.Y.PCGVals));
  c.SetLine(anPortDiv, DhSumOfFour(r.Y.GeoDVals));

  // Non-eligible dividends: paid in full even above the pool.
  {
    TCDiv* D = lrip;
    const double W = CalcNonEligibleDividends(c);
    double A = 0;
    TCDivInpType t = CDivINP_NONE;
    if (D) {
      t = D->GetInpTypeForYear(year, CDivINP_NONE, false);
      if (DhPaysTypedRows(t)) A = D->PaySumByFullYear(year);
      else if (t == CDivINP_RDTOH) A = L(anT545) * k;
      else A = DhByPercent(*D, R);
    }
    if (A > 0) {
      c.SetLine(anLRIPE, A);
      r.S.LRIP = std::max(0.0, W - A);
      if (DhPaysTypedRows(t)) CalcNonEligibleDividends(c);
      DhPayOut(c, D, A, 1);
    } else {
      r.S.LRIP = std::max(0.0, W);
    }
  }

  // The taxable dividends paid to holders that are not connected, and the tax on
  // excessive eligible dividends.
  c.SetLine(anT3s450, std::max(0.0, L(anT3s460) - L(anT3s430)));
  if (CorpHasFlag(c, CORPF_CCPC))
    c.SetLine(anT710, CorpConst(c, 0.2) * std::max(0.0, L(anGRIPE) - L(anGRIP_D)));
  else
    c.SetLine(anT710, CorpConst(c, 0.2) * L(anT54s280));
}

}  // namespace zq

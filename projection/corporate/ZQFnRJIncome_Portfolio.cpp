// The party's investment portfolio in the corporate year engine: donated shares, the realised
// gains, the interest, dividends, capital-gain cash and return of capital of the year, and the
// fees charged on the portfolio (management fee, portfolio-fee item, management-fee child, the fee
// on all portfolios, aggregated fees). The amounts of the year come from the party's value record,
// which the portfolio's projection filled.
#include <algorithm>

#include "foundation/ZQFnDecl_Config.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

double PfIncGeoSum(const TGeoVals& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}

// Sets the party's value of the item's entry account of YearCalc and records the item there.
void PfIncPost(const TCorpRunContext& c, const TFinItem* Item, double Amount, bool WithParty = false) {
  if (!Item || !Item->Entry()) return;
  TAccountDate* d = c.md->Balance->FindOrAdd(std::to_string(Item->Entry()->EntryID))->FindOrAdd(c.YearCalc);
  d->SetVal(c.PartyID, Amount);
  d->AddFinItem(c.PartyID, Amount, Item->ItemID(), false, WithParty ? c.PartyID : -1);
}

// Takes back what a fee item and its entry account hold for the year before the fee is charged
// again.
void PfIncTakeBack(TCorpRunContext& c, const TFinItem* Item) {
  const double x = Item->PayValByYearParty(c.YearCalc, c.PartyID, false);
  if (x > 0) c.SumLine(anE1_E, -x);
  const double y = Item->Entry() ? CorpNamedVal(c, std::to_string(Item->Entry()->EntryID)) : 0;
  if (y > 0) c.md->Balance->FindOrAdd("E1_E_XX")->FindOrAdd(c.YearCalc)->SumVal(c.PartyID, -y);
}

void PfIncSumNamed(const TCorpRunContext& c, const char* Name, double v) {
  c.md->Balance->FindOrAdd(Name)->FindOrAdd(c.YearCalc)->SumVal(c.PartyID, v);
}

// The fee of the party's first projected year runs from the month of its current date.
double PfIncProrateFirstYear(const TCorpRunContext& c, double q) {
  if (c.YearCalc != c.ValRec->FYearNow) return q;
  return q * (13 - MonthOf(c.ValRec->dtfNow)) / 12;
}

}  // namespace

void CorpPortfolioIncome(TCorpRunContext& c, bool FirstRun) {
  CorpPortfolioDividendLines(c, FirstRun);
  TPValYRec& Y = c.ValRec->Y;

  // Donated shares.
  if (Y.PDon > 0) {
    c.SumLine(anE1, Y.PDon);
    c.SumLine(anE1_E, Y.PDon);
    c.SumLine(anE1_E_DN, Y.PDon);
    if (auto* don = dynamic_cast<TDonShares*>(c.lDonShares.Find(c.PartyID)))
      CorpRecordInEntryAccount(c, don->Expense, Y.PDon);
    if (FirstRun) c.SumLine(anT125s8522, Y.PDon);
    c.SumLine(anT2s210, Y.PDon);
  }

  // Realised gains: without any, a negative value growth counts as the year's gain.
  double g = PfIncGeoSum(Y.PCGVals);
  if (g == 0 && Y.PN < 0) g = Y.PN;
  const double n = CorpNamedVal(c, "CGNextYear");
  if (FirstRun) c.SumLine(anT125s8211, g);
  c.SumLine(anT6sA, g + n);
  Y.ProratedAssetsPart = g + n;

  // Income.
  auto* pf = c.ValRec->Portfolio;
  const double i = Y.PI + Y.PD + Y.CashCG + Y.ROC;
  c.SumLine(anI1, i);
  c.SetLine(anI1_PF, CorpNamedVal(c, "I_PF"));
  c.SumLine(anI1_PF, i);
  c.SumLine(anI1_PF_I, CorpNamedVal(c, "I_PF_I") + i);
  c.SumLine(anI1_PF_I_C, CorpNamedVal(c, "I_PF_I_C") + Y.CashCG);
  c.SumLine(anI1_PF_I_D, CorpNamedVal(c, "I_PF_I_D") + Y.PD);
  c.SumLine(anI1_PF_I_I, CorpNamedVal(c, "I_PF_I_I") + Y.PI);
  c.SumLine(anI1_PF_I_R, Y.ROC);
  if (pf) {
    PfIncPost(c, pf->Holdings, Y.CashCG);
    PfIncPost(c, pf->Dividends, Y.PD);
    PfIncPost(c, pf->Interest, Y.PI);
    if (pf->RetCap) PfIncPost(c, pf->RetCap, Y.ROC);
  }

  // The portfolio-management fee.
  auto* pmf = pf ? dynamic_cast<TPMF*>(pf->FindPortMF()) : nullptr;
  if (pmf && pmf->Expense) {
    PfIncTakeBack(c, pmf->Expense);
    if (Y.PMF > 0) {
      c.SumLine(anE1, Y.PMF);
      c.SumLine(anE1_E, Y.PMF);
      PfIncSumNamed(c, "E1_E_XX", Y.PMF);
      PfIncPost(c, pmf->Expense, Y.PMF);
    }
  }
}

void CorpPortfolioFees(TCorpRunContext& c, bool) {
  TPValYRec& Y = c.ValRec->Y;
  auto* pf = c.ValRec->Portfolio;

  // The portfolio-fee item.
  if (pf && pf->PortFees) {
    PfIncTakeBack(c, pf->PortFees);
    double q = pf->GetAddFees(c.YearCalc, Y.POW) + Y.PMFAdd;
    TPay* pay = pf->PortFees->PayByYearEx(c.YearCalc);
    if (pay) {
      pay->SetNomVal(q);
      q = pay->Val();
    }
    if (q > 0) {
      c.SumLine(anE1, q);
      c.SumLine(anE1_E, q);
      PfIncSumNamed(c, "E1_E_XX", q);
      PfIncPost(c, pf->PortFees, q, true);
    }
  }

  // The management-fee child: charged only while the fee on all portfolios is off.
  Y.PAFeeTaxDed = 0;
  auto* mf = pf ? dynamic_cast<TPortfolioFees*>(pf->FindManagementFeeChild()) : nullptr;
  if (mf) {
    TPay* own = pf->Ownership ? pf->Ownership->PayByYear(c.YearCalc) : nullptr;
    double hst = 0;
    const double r = mf->GetManagementFee(own ? own->Props() : std::string(), hst, std::max(0.0, Y.POW));
    if (r > 0 && !PortFeeApplyAll) {
      if (mf->AddFeesTaxDed) Y.PAFeeTaxDed = r;
      const double q = PfIncProrateFirstYear(c, r + hst);
      c.SumLine(anE1, q);
      PfIncSumNamed(c, "E1_PMF", q);
      PfIncPost(c, mf, q, true);
    }
  }

  // The fee on all portfolios.
  Y.FeeTaxDed = 0;
  if (PortFeeApplyAll) {
    const double v = std::max(0.0, Y.POW) + CorpNamedVal(c, "PRFALL");
    double q = TPortfolioBase::GetAddFeesValue(v, PFT_VALPROC, 0, PortFeeBrackets, PortFeeFlat, nullptr, "");
    q = PfIncProrateFirstYear(c, q);
    if (PortFeeTaxDed) Y.FeeTaxDed = q;
    c.SumLine(anE1, q);
    c.SumLine(anE1_E, q);
    PfIncSumNamed(c, "E1_E_XX", q);
    if (TFinItem* item = c.md->FindByEntryIDOwned({-8308}, c.PartyID)) PfIncPost(c, item, q, true);
  }

  // Aggregated fees: the portfolios whose fee deduction changed are posted again.
  auto* agg = pf ? dynamic_cast<TAggregatedFees*>(pf->AggreatedFee) : nullptr;
  if (agg && !agg->isExclude()) {
    TFinItemList list;
    agg->PrepareCalculationForYear(c.YearCalc, &list);
    double deductible = 0;
    agg->CalculateYear(c.YearCalc, deductible, c.ValRec->dtfNow);
    Y.PAFeeTaxDed += deductible;
    for (int k = list.Count() - 1; k >= 0; --k) {
      auto* p = dynamic_cast<TPortfolio*>(list[k]);
      if (!p || !(p->GetAggrFeeDeductionInYear(c.YearCalc) > 0))
        list.Delete(k);
      else
        p->ApplyRate();
    }
    if (list.Count() > 0) c.md->ChangeBalanceValues(c.YearCalc, list, false);
  }
}

}  // namespace zq

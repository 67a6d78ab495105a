// The close of a corporation's year in the engine: the dividend refund computed again once the
// year's dividends are known (with the tax and cash corrected when it moved by more than 100), and
// the closing retained earnings.
#include <algorithm>
#include <cmath>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRDTOH.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

// The portfolio's ownership pay of the year (when there is one) and its value before the
// automatic pay-downs (created when missing) take the year's running cash.
void PublishRunningCash(TCorpRunContext& c) {
  TPortfolio* pf = c.ValRec->Portfolio;
  if (!pf) return;
  const double v = c.ValRec->S.POWNext;
  if (pf->Ownership)
    if (TPay* own = pf->Ownership->PayByYear(c.YearCalc)) own->SetNomVal(v);
  if (pf->ValueBeforeAutoPD)
    if (TPay* before = pf->ValueBeforeAutoPD->PayByYearEx(c.YearCalc)) before->SetNomVal(v);
}

}  // namespace

void CorpRefundReRun(TCorpRunContext& c, bool FirstRun) {
  if (FirstRun || !c.ValRec || !CorpHasFlag(c, CORPF_CCPC)) return;
  TPValRec& r = *c.ValRec;
  double cc = 0, ff = 0, jj = 0;
  RJRefundableDividendTaxOnHandPart2(*c.md, nullptr, c.PartyID, c.YearCalc, cc, ff, jj);
  const double diff = jj - c.RefundT784;
  if (std::fabs(diff) <= 100) return;
  c.SetLine(anT784CC, cc);
  c.SetLine(anT784FF, ff);
  c.SetLine(anT784, jj);
  r.P.v890 += diff;
  c.SetLine(anT890, r.P.v890);
  const double old = c.LineValue(anT2, 0);
  const double t2 = std::max(0.0, r.P.v770 - r.P.v890);
  c.SetLine(anT2, t2);
  const double delta = t2 - old;
  const double expense = c.YearCalc == r.FYearNow ? ProrateFromMonth(r.dtfNow, delta) : delta;
  for (TAcNum l : {anE1_IT_T2, anE1_IT, anE1}) c.SumLine(l, expense);
  r.S.POWNext -= expense;
  const double refund = std::max(0.0, jj - r.P.v770);
  if (refund > 0) {
    const double previous = c.LineValue(anI1_DR, 0);
    c.SetLine(anI1_DR, refund);
    c.SumLine(anI1, refund - previous);
    r.S.POWNext += refund - previous;
  }
  PublishRunningCash(c);
}

void CorpRetainedEarnings(TCorpRunContext& c, bool) {
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  const double netAfterTax = L(anT125s9970) - (L(anT770) - L(anT890));
  c.SetLine(anT100s3680, netAfterTax);
  c.SetLine(anT100s3701, 0);
  c.YearsArray1.Clear();
  c.md->GetRedemShares(c.YearsArray1, c.PartyID, true);
  const double redeemed = c.YearsArray1.GetItem(c.YearCalc);
  c.SetLine(anT100s3741, redeemed);
  c.SetLine(anT100s3849, L(anT100s3660) + netAfterTax - c.DeclaredDividends - redeemed);
}

// A party that is no corporation: its net worth of the year.
void CorpNetWorth(TCorpRunContext& c, bool) { c.SetLine(anNW, c.LineValue(anA1, 0) - c.LineValue(anL1, 0)); }

}  // namespace zq

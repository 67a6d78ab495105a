// The close of a year's tax computation in the corporate engine: the refundable portion of Part I
// tax and the refundable dividend tax on hand of a CCPC, then the summary lines and the year's tax
// balance turned into the income-tax expense and the dividend-refund income of the cash flow.
#include <algorithm>

#include "items/core/ZQFnFIUtils.h"
#include "projection/corporate/ZQFnRJDividendPools.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRDTOH.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

bool IsCcpc(const TCorpRunContext& c) { return CorpHasFlag(c, CORPF_CCPC); }

// The share of taxable income that comes from capital gains (counted in full in a first
// projection year; the rest of the year's tax counts from the current month on).
double CapitalGainsShare(const TCorpRunContext& c) {
  const TPValRec& r = *c.ValRec;
  if (r.Y.v360 == 0) return 0;
  return std::max(0.0, r.P.v6sW - c.md->GetCGRATE(c.YearCalc) * r.Y.ProratedAssetsPart) / r.Y.v360;
}

}  // namespace

void CorpRefundableDividendTax(TCorpRunContext& c, bool) {
  if (!IsCcpc(c) || !c.ValRec) return;
  TPValRec& r = *c.ValRec;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };

  // The refundable portion of Part I tax: the least of the investment-income, taxable-income and
  // tax limits.
  const double k = CorpConst(c, 0.30667);
  const double a = std::max(0.0, k * r.P.vAii - std::max(0.0, L(anT632) - CorpConst(c, 0.08) * L(anT7s079)));
  const double b = k * (r.Y.v360 - r.P.vMin400_405_410_428 - CorpConst(c, 2.5862) * L(anT632) -
                        CorpConst(c, 4.0) * L(anT636));
  const double t = r.P.v700 - L(anT780);
  c.SetLine(anT450, std::min({a, b, t}));

  // The transitional opening balances count only in a first projection year of 2020.
  const bool transition = c.YearCalc == r.FYearNow && c.YearCalc == static_cast<std::int32_t>(CorpConst(c, 2020.0));
  c.SetLine(anT460, transition ? CorpNamedVal(c, "B460", c.YearCalc - 1) : 0);
  c.SetLine(anT465, transition ? CorpNamedVal(c, "B465", c.YearCalc - 1) : 0);
  CalcGRIPYearEnd(c);

  double v545 = 0, v530 = 0;
  RJRefundableDividendTaxOnHandPart1(*c.md, nullptr, c.PartyID, c.YearCalc, v545, v530);
  c.SetLine(anT545, v545);
  c.SetLine(anT530, v530);
  double cc = 0, ff = 0, jj = 0;
  RJRefundableDividendTaxOnHandPart2(*c.md, nullptr, c.PartyID, c.YearCalc, cc, ff, jj);
  c.SetLine(anT784CC, cc);
  c.SetLine(anT784FF, ff);
  c.SetLine(anT784, jj);
  c.RefundT784 = jj;
}

void CorpSummaryLines(TCorpRunContext& c, bool) {
  if (!c.ValRec || !c.Party) return;
  TPValRec& r = *c.ValRec;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  c.SetLine(anT770, r.P.v770);
  r.P.v890 = L(anT780) + L(anT784) + L(anT796) + L(anT812);
  c.SetLine(anT890, r.P.v890);
  if (c.Party->fRelStatus != 150) return;

  const double s = std::max(0.0, r.P.v770 - r.P.v890);
  c.SetLine(anT2, s);
  double expense = s;
  if (c.YearCalc == r.FYearNow && s > 0) {
    const double s2 = std::max(0.0, r.P.v750 - r.P.v890);
    const double g = CapitalGainsShare(c);
    expense = ProrateFromMonth(r.dtfNow, (1 - g) * s2) + g * s2 + ProrateFromMonth(r.dtfNow, L(anT760));
  }
  c.SetLine(anE1_IT_T2, expense);
  c.SumLine(anE1_IT, CorpNamedVal(c, "E_IT") + expense);
  c.SumLine(anE1, expense);
  const double refund = std::max(0.0, L(anT784) - r.P.v770);
  if (refund > 0) {
    c.SumLine(anI1, refund);
    c.SetLine(anI1_DR, refund);
  }
}

}  // namespace zq

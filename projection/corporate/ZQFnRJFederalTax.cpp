// The federal Part I tax of a corporation's year: the rate reductions and credits, the tax before
// and after its deductions, the three investment-tax-credit pools (used against the tax left,
// partly refunded, carried 20 years), Part I tax payable T700, the federal total T750 and the
// year's total tax v770 with the provincial tax. The pools' yearly entries change only in the
// second run.
#include <algorithm>
#include <array>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJPools.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

// The small-business deduction that this run's small-business step wrote to T430: it computes one
// only for a CCPC claiming the deduction whose taxable capital is below 15,000,000.
double CorpSBDAmount(const TCorpRunContext& c) {
  const TCorporation* corp = CorpOf(c);
  if (!corp || !corp->CorpFlags.Contains(CORPF_SBD) || !corp->CorpFlags.Contains(CORPF_CCPC)) return 0;
  if (!(c.LineValue(anB415, 0) < CorpConst(c, 15000000.0))) return 0;
  return c.LineValue(anT430, 0);
}

// The lines of one investment-tax-credit pool.
struct TITCPool {
  TAcNum Pool, Total, Expiring, Available, Used, Refund, Closing;
};

}  // namespace

void CorpFederalTax(TCorpRunContext& c, bool FirstRun) {
  if (!c.ValRec || !c.md) return;
  TPValRec& R = *c.ValRec;
  TPValPRec& P = R.P;
  const double v360 = R.Y.v360;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  const auto K = [&c](double v) { return CorpConst(c, v); };
  const bool corp = CorpOf(c) != nullptr;
  const bool ccpc = CorpHasFlag(c, CORPF_CCPC);
  const bool mortg = CorpHasFlag(c, CORPF_MORTG);
  // The lesser of the two manufacturing amounts; B9 when they do not compare.
  const double b9h9 = P.v27sH9 < P.v27sB9 ? P.v27sH9 : P.v27sB9;

  // Rate reductions and credits.
  if (corp && ccpc && !mortg) {
    const double base = std::max(0.0, v360 - b9h9 - L(anT432) - P.vMin400_405_410_428 - P.vAii);
    c.SetLine(anT638, K(0.13) * base);
  }
  if (corp && !ccpc && !mortg) {
    const double base = std::max(0.0, v360 - b9h9 - L(anT434));
    c.SetLine(anT639, K(0.13) * base);
  }
  c.SetLine(anT640, std::max(0.0, std::min(L(anT5s651) + L(anTQs423), K(0.066667) * v360)));
  {
    const double b1 = c.md->InflateTaxValue(FedPoliticalBand1, c.YearCalc);
    const double b2 = c.md->InflateTaxValue(FedPoliticalBand2, c.YearCalc);
    const std::array<double, 3> limits{0, b1, b1 + b2};
    const std::array<double, 3> rates{K(FedPoliticalRate1), K(FedPoliticalRate2), K(FedPoliticalRate3)};
    c.SetLine(anT644, std::min(double(c.md->InflateTaxValue(FedPoliticalMaxCredit, c.YearCalc)),
                               CalcBracketSum(limits, rates, L(anB644))));
  }
  if (corp && ccpc) c.SetLine(anT604, K(0.10667) * std::min(P.vAii, v360 - P.vMin400_405_410_428));
  P.v550 = RoundToDecimals(K(0.38) * v360, 0);
  c.SetLine(anT550, P.v550);
  P.v560 = RoundToDecimals(K(0.05) * L(anT432), 0);
  c.SetLine(anT560, P.v560);
  P.v600 = 0;
  c.SetLine(anT600, 0);
  c.SetLine(anT608, K(0.1) * v360);
  P.vP1Tax = L(anT602) + P.v550 + P.v560 + P.v600 + L(anT604);
  P.vP1Ded = L(anT608) + CorpSBDAmount(c) + L(anT616) + L(anT632) + L(anT636) + L(anT638) + L(anT639) +
             L(anT640) + L(anT644);

  // Investment tax credits: each pool is used against the tax the deductions leave, partly
  // refunded, and carried for 20 years.
  static constexpr TITCPool pools[] = {
      {anT31s319, anT31s218, anT31s219, anT31s220, anT31s260, anT31s310, anT31s320},
      {anT31s619, anT31s518, anT31s519, anT31s520, anT31s560, anT31s610, anT31s620},
      {anT31s889, anT31s848, anT31s849, anT31s850, anT31s885, anT31s885, anT31s890},
  };
  const std::int32_t start = c.YearCalc - c.md->InflateTaxValue(std::int32_t(20), c.YearCalc);
  for (int i = 0; i < 3; ++i) {
    const TITCPool& pool = pools[i];
    TAccount* acct = c.Lines.Account(pool.Pool);
    double V = 0, E = 0;
    SumPoolFromYear(c, acct, start, V, E);
    c.SetLine(pool.Total, V + E);
    c.SetLine(pool.Expiring, E);
    c.SetLine(pool.Available, V);

    double X = 0, cap = 0, U = 0;
    if (i == 0) {
      U = L(anT31s240) + L(anT31s250);
    } else if (i == 1) {
      X = L(anB31s540);
      const double limit = L(anT410);
      const double base = std::max(0.0, K(6000000.0) - K(0.1) * std::max(v360, limit));
      const double k = K(0.2) * std::max(0.0, X - limit) + K(0.35) * base + K(0.2) * std::max(0.0, limit - X);
      cap = std::min(k, K(2000000.0));
      c.SetLine(anT31s540, std::min(X, cap));
      U = L(anT31s540) + L(anT31s550);
    } else {
      U = L(anT31s880);
    }

    const double already = P.vP1Ded + P.v652;
    const double used = std::max(0.0, std::min(already + V + U, P.vP1Tax) - already);
    P.v652 += used;
    c.SetLine(pool.Used, used);

    double refund = 0;
    if (i == 0) {
      refund = K(0.4) * std::min(U, V + U - used);
    } else if (i == 1) {
      const double A = std::min(V + U - used, U);
      const double part = std::min(A, std::min(X, cap));
      const double d = K(0.4) * std::max(0.0, A - part);
      const double e = d + part;
      refund = d + e;
    }
    if (i < 2) {
      c.SetLine(pool.Refund, refund);
      c.SumLine(anT780, refund);
    }
    c.SetLine(pool.Closing, UsePoolFromYear(c, acct, start, FirstRun, used + refund, U));
  }

  // Part I tax payable and the year's totals.
  c.SetLine(anT652, P.v652);
  P.vP1Ded += P.v652;
  P.v700 = RoundToDecimals(std::max(0.0, P.vP1Tax - P.vP1Ded), 0);
  c.SetLine(anT700, P.v700);
  P.v750 = L(anT710) + P.v700 + L(anT712);
  c.SetLine(anT750, P.v750);
  P.v770 = L(anT760) + P.v750;
}

}  // namespace zq

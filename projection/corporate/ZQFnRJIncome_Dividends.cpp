// The dividends received of the corporate year engine: the opening investment-income lines of the
// income statement and schedule 3 entered for the year, the portfolio's dividends with their
// refundable portions, and the Part IV tax after the losses used against it, with the deduction
// of taxable dividends.
#include <algorithm>

#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJPools.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

// The refundable-tax rate on dividends received, and the loss that covers one unit of Part IV tax.
double DivReceivedRate(const TCorpRunContext& c) { return CorpConst(c, 0.3833); }
constexpr double kDivReceivedLossFactor = 2.61;

double DivReceivedGeoSum(const TGeoVals& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}

}  // namespace

void CorpOpeningInvestmentIncome(TCorpRunContext& c, bool FirstRun) {
  TPValYRec& Y = c.ValRec->Y;
  auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  const double R = DivReceivedRate(c);
  Y.v8096SecondPass += L(anB125s8096);
  if (FirstRun) {
    c.SetLine(anT125s8095, L(anB125s8095));
    c.SumLine(anT125s8096, L(anB125s8096));
    c.SumLine(anT125s8101, L(anB125s8101));
    c.SumLine(anT125s8714, L(anB125s8714));
  }
  c.SetLine(anT3s240, L(anB3s240));
  c.SetLine(anT3s270, R * L(anB3s270));
  if (FirstRun) {
    c.SetLine(anT125s8091, L(anB125s8091));
    c.SetLine(anT125s8092, L(anB125s8092));
    c.SumLine(anT125s8211, CorpNamedVal(c, "CGNextYear") + L(anB125s8211));
    c.SetLine(anT125s8522, L(anB125s8522));
    c.SetLine(anT125s8230, L(anB125s8230));
  }
  c.SumLine(anT6sA, L(anB6sA));
  c.SumLine(anT6sA50, L(anB6sA50));
}

void CorpPortfolioDividendLines(TCorpRunContext& c, bool FirstRun) {
  TPValYRec& Y = c.ValRec->Y;
  TPValPRec& P = c.ValRec->P;
  auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  const double R = DivReceivedRate(c);
  const double d = DivReceivedGeoSum(Y.GeoDVals);
  const double fd = DivReceivedGeoSum(Y.GeoFDVals);
  if (FirstRun) {
    c.SumLine(anT125s8095, fd);
    c.SumLine(anT125s8096, d - fd);
  }
  Y.v8096SecondPass = d + Y.v8096SecondPass - fd;
  c.SumLine(anGRIPI, L(anBGRIPI));
  c.SumLine(anLRIPI, L(anBLRIPI));
  c.SumLine(anT3s240, d + L(anGRIPI) + L(anLRIPI) - fd);
  P.v3s240 = L(anT3s240);
  P.v3s242 = d + L(anB3s242) + L(anGRIPI) - fd;
  c.SumLine(anT3s242, P.v3s242);
  c.SumLine(anT3s270, R * P.v3s242);

  // The refundable portions: R on the portfolio's dividends above the connected bases, and the
  // connected corporations' refunds shared by those bases.
  const double t = L(anT3s250);
  const double t260 = L(anT3s260);
  double n = R * (P.v3s242 - P.v3s265);
  double cc = t > 0 ? t260 * P.v3s265 / t : 0;
  P.v3s265 = n + cc;
  c.SetLine(anT3s265, P.v3s265);
  c.SetLine(anT3s265NC, n);
  c.SetLine(anT3s265CC, cc);
  n = R * (P.v3s240 - P.v3s275);
  cc = t > 0 ? t260 * P.v3s275 / t : 0;
  P.v3s275 = n + cc;
  c.SetLine(anT3s275, P.v3s275);
  c.SetLine(anT3s275NC, n);
  c.SetLine(anT3s275CC, cc);
  c.SumLine(anT3s2G, std::min(P.v3s2GMax, cc));
  if (FirstRun) {
    c.SumLine(anT125s8091, Y.GeoIVals[1] + Y.GeoIVals[2] + Y.GeoIVals[3]);
    c.SumLine(anT125s8092, Y.GeoIVals[0]);
  }
}

void CorpCapitalDividendAndPartIV(TCorpRunContext& c, bool) {
  TPValPRec& P = c.ValRec->P;
  const double R = DivReceivedRate(c);
  const TCorporation* corp = CorpOf(c);
  c.SetLine(anT3s230, CorpNamedVal(c, "TR_D_CDA") + c.LineValue(anCDAI, 0));
  const double p4 = c.LineValue(anT3s275, 0);

  // Non-capital losses used against the tax: capped by the pool.
  double a = 0, expiring = 0;
  SumNonCapitalLossPool(c, c.Lines.Account(anT4s179), a, expiring);
  if (corp && !corp->UseNonCapLossesToReduceTaxableDividends) a = 0;
  c.SetLine(anT3s275MNC, std::min(a, kDivReceivedLossFactor * p4));
  a = CorpManualUse(c, CRDUSE_P4T_NCAPLOSS, a);
  a = std::min(p4, R * a);
  P.v3s335 = kDivReceivedLossFactor * a;
  c.SetLine(anT3s335, P.v3s335);

  // Farm losses: a manual amount is used as entered.
  a = expiring = 0;
  SumNonCapitalLossPool(c, c.Lines.Account(anT4s379), a, expiring);
  if (corp && !corp->UseFarmLossesToReduceTaxableDividends) a = 0;
  c.SetLine(anT3s275MFR, std::min(a, kDivReceivedLossFactor * p4));
  CorpManualValue(c, CRDUSE_P4T_FRMLOSS, a);
  a = std::min(p4, R * a);
  P.v3s345 = kDivReceivedLossFactor * a;
  if (P.v3s335 != 0) P.v3s345 = 0;
  c.SetLine(anT3s345, P.v3s345);

  const double payable = std::max(0.0, p4 - R * (P.v3s335 != 0 ? P.v3s335 : P.v3s345));
  c.SetLine(anT3s360, payable);
  c.SetLine(anT712, payable);
  P.v320 = c.LineValue(anT3s240, 0);
  P.NIC += P.v320;
}

}  // namespace zq

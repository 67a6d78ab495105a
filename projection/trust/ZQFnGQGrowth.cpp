// TModelData::GQPOWNextCalculation: one year of a trust's (or one settlor's) portfolio.
#include <algorithm>
#include <array>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_AllocYear.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "projection/corporate/ZQFnRJValRec.h"

namespace zq {

namespace {

// Works out one year of a portfolio from its opening value Y.POW, which the caller must have set.
// The allocation gives rates by region, which become the year's income, dividends, gains and
// return of capital in Y. Turnover then splits the growth into gains paid in cash and growth that
// stays invested, and the latter less the fee is returned. In the first year the amounts are cut
// to the part of the year that remains, each at its own point in the sequence, so the order of the
// steps matters.
double GqSum(const TGeoVals& v) { return v[0] + v[1] + v[2] + v[3]; }

}  // namespace

double TModelData::GQPOWNextCalculation(TPortfolio* Portfolio, std::int32_t YearCalc, std::int32_t FYearNow,
                                        TParticipant* PartyCalc, double vPMF, TPValYRec& Y) {
  if (!Portfolio) return 0;
  TPortfolio& pf = *Portfolio;
  const bool first = FYearNow == YearCalc;
  // Null when the party is a settlor, which switches off the estate and deemed-disposition steps
  // below.
  auto* trust = dynamic_cast<TTrust*>(PartyCalc);

  const std::string ref = pf.GetAllocationStr(YearCalc, FYearNow);
  GetAllocGeoReturns(nullptr, ref, Y.GeoIRates, Y.GeoDRates, Y.GeoFDRates, Y.GeoCRates, Y.GeoNRates, Y.GeoROCRates,
                     YearCalc);
  const double feeRate = GetAllocRefFees(nullptr, ref);
  if (GetAllocRefType(ref) == PAT_Basic && pf.CGOverTime)
    if (const TIndDblObjRec* cg = pf.CGOverTime->Find(YearCalc)) Y.GeoNRates[GEO_CA] = cg->Val;

  double firstFraction = 1, lastFraction = 1;
  TDateTime start = EncodeDate(YearCalc, 1, 1);
  if (first) {
    if (GetAllocRefType(pf.CURHOLD) == PAT_Bnk) pf.SetStatementDate(CurDate);
    const TDateTime jan1 = EncodeDate(YearCalc, 1, 1);
    int y, m, d;
    // A statement date before the year falls back to January 1. Only its month and day are used: a
    // statement of June 15 makes the first year start on June 15 of YearCalc.
    DecodeDate(std::max(pf.StatementDate(), jan1), y, m, d);
    start = EncodeDateSafe(YearCalc, m, d);
    if (TDateTime(CurDate) == jan1) start = CurDate;
    GetYearFractions(firstFraction, lastFraction, start, PartyCalc ? PartyCalc->LifeExp : 0);
  }

  // Cleared first because the block below is skipped when there is no opening value, and old
  // figures would otherwise remain.
  Y.GEO_CAFullYear = Y.PD_FullYear = Y.PFD_FullYear = Y.PN_FullVal = Y.PDF_FullYear = Y.PI_FullVal = 0;
  double fee = 0;
  if (Y.POW > 0) {
    TLibAllocYear::CalcGrowth(Y.GeoCRates, Y.GeoCVals, Y.POW);
    TLibAllocYear::CalcGrowth(Y.GeoIRates, Y.GeoIVals, Y.POW);
    TLibAllocYear::CalcGrowth(Y.GeoDRates, Y.GeoDVals, Y.POW);
    TLibAllocYear::CalcGrowth(Y.GeoFDRates, Y.GeoFDVals, Y.POW);
    TLibAllocYear::CalcGrowth(Y.GeoNRates, Y.GeoNVals, Y.POW);
    TLibAllocYear::CalcGrowth(Y.GeoROCRates, Y.GeoROCVals, Y.POW);
    // The month after an estate's graduated period: the year counts from the day after the
    // period's last taxation year.
    if (FYearNow < YearCalc && trust) {
      const TDateTime next = trust->EndOfCalcYear + 1;
      if (trust->IsPartlyGraduatedRateEstateRuleDate(next))
        for (TGeoVals* v : {&Y.GeoCVals, &Y.GeoIVals, &Y.GeoDVals, &Y.GeoFDVals, &Y.GeoNVals, &Y.GeoROCVals})
          ProrateFourValues(*v, next);
    }
    // The full-year figures are taken before the first-year proration below; GqDesignations reads
    // the full-year dividends in the current year.
    Y.GEO_CAFullYear = Y.GeoDVals[GEO_CA];
    Y.PD_FullYear = GqSum(Y.GeoDVals);
    Y.PFD_FullYear = GqSum(Y.GeoFDVals);
    Y.PN_FullVal = GqSum(Y.GeoNVals);
    Y.PI_FullVal = GqSum(Y.GeoIVals);
    Y.PDF_FullYear = Y.GeoDVals[GEO_US] + Y.GeoDVals[GEO_GLOBAL] + Y.GeoDVals[GEO_EMERGING];
    // GeoCVals and GeoNVals are left whole here: the cash gains and reinvested growth made from
    // them are prorated further down, and cutting them here as well would shorten them twice.
    if (first) {
      ProrateFourValues(Y.GeoIVals, start);
      ProrateFourValues(Y.GeoDVals, start);
      ProrateFourValues(Y.GeoROCVals, start);
    }
    Y.PC = GqSum(Y.GeoCVals);
    Y.PI = GqSum(Y.GeoIVals);
    Y.PD = GqSum(Y.GeoDVals);
    Y.ROC = GqSum(Y.GeoROCVals);
    Y.PN = GqSum(Y.GeoNVals);
    Y.PMF = Y.POW * vPMF / 100;
    Y.PMFCAR = Y.PMF;
    fee = Y.POW * feeRate / 100;
  }
  double base = Y.POW;
  // Comes after the growth values were computed, so those still rest on the full-year rates.
  if (first) ProrateFourValues(Y.GeoNRates, start);

  double turnoverCG = 0;
  pf.TurnOverShares(YearCalc, Y.PCGVals, Y.POW, 0, firstFraction, turnoverCG, 1, true, 1);
  // Turnover cannot realise more than its rate's part of the growth: at a rate of 0.2 and growth
  // of 10,000 the cap is 2,000, which leaves at least 8,000 reinvested.
  turnoverCG = std::min(turnoverCG, pf.GetSharesTurnOverRate() * Y.PN);
  Y.CashCG = Y.PC + turnoverCG;
  double reinvested = Y.PN - turnoverCG;
  if (first) {
    reinvested = ProrateFromMonth(start, reinvested);
    fee = ProrateFromMonth(start, fee);
    Y.CashCG = ProrateFromMonth(start, Y.CashCG);
  }
  // Growth smaller than the fee gives 0, not a fall in value. Reinvested growth of 8,000 with a
  // fee of 500 returns 7,500.
  const double result = std::max(0.0, reinvested - fee);
  base += result;

  // A deemed disposition in the year, before the trust's assets are distributed: the whole
  // account is sold and bought back, realising its gains.
  if (trust && trust->fDeemDisp > 0 && YearOf(trust->fDeemDisp) == YearCalc) {
    TBenef distr;
    pf.DecodeDistr(&distr);
    // The sale needs a distribution date in a later year; with no date, or one in this year or
    // before, nothing is realised here.
    if (distr.DspDate() > 0 && YearOf(distr.DspDate()) > YearCalc) {
      std::array<double, 4> gains{};
      // base now includes the year's net growth, so the sale covers the closing value. Its gains
      // go to PCGVals, while the buy-back's array is dropped and the returned growth stays the
      // same.
      pf.AdjustShares(YearCalc, gains, -base, false, false, -1, false);
      for (int g = 0; g < kGeoCount; ++g) Y.PCGVals[g] += gains[g];
      std::array<double, 4> bought{};
      pf.AdjustShares(YearCalc, bought, base, false, false, -1, false);
    }
  }
  return result;
}

}  // namespace zq

// The provincial or territorial income tax of a corporation's year: the province of its residence
// item computes its tax on the small-business amount and on the rest of taxable income, takes off
// its deductions and credits, writes every amount to its schedule line and leaves the net result
// in T760 (a tax) or, negated, in T812 (a credit). The accumulators vPTax, vPDed and vPCred of the
// value record keep their totals; a corporation without a residence of a known province gets no
// provincial lines at all.
#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/more/ZQFnCorpResidences.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJPools.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

// The working of one province's return for the current party and year.
struct TProvWork {
  TCorpRunContext& c;
  bool FirstRun;
  TPValRec& R;
  TPValPRec& P;
  double TI;

  double L(TAcNum Line) const { return c.LineValue(Line, 0); }
  double K(double Value) const { return CorpConst(c, Value); }
  double K(std::int32_t Value) const { return c.md->InflateTaxValue(Value, c.YearCalc); }

  // Tax at the low rate on the small-business amount and at the high rate on the rest.
  double Tax(double Low, double High, double M) const {
    return std::max(0.0, K(Low) * M) + K(High) * std::max(0.0, TI - M);
  }
  // The political-contribution credit: rates r1, r2 and r3 on the brackets up to a, up to a + b
  // and above, never more than the cap.
  double Political(std::int32_t a, std::int32_t b, double r1, double r2, double r3, std::int32_t Cap) const {
    const double A = K(a), B = K(b);
    const std::array<double, 3> limits{0, A, A + B};
    const std::array<double, 3> rates{K(r1), K(r2), K(r3)};
    return std::min(double(K(Cap)), CalcBracketSum(limits, rates, L(anTPPC)));
  }
  // The foreign-tax deduction: the rate on the foreign non-business income, at most the foreign
  // tax paid on it.
  double Foreign(double Rate, TAcNum Base = anT631_) const { return std::min(K(Rate) * L(Base), L(anT632)); }

  void Ded(TAcNum Line, double Value) const {
    c.SetLine(Line, Value);
    P.vPDed += Value;
  }
  void Cred(TAcNum Line, double Value) const {
    c.SetLine(Line, Value);
    P.vPCred += Value;
  }
};

// The net provincial amount: a tax into T760, a credit (negated) into T812, nothing for 0.
void ProvEnding(const TCorpRunContext& c, double Net) {
  if (Net > 0) c.SetLine(anT760, Net);
  else if (Net < 0) c.SetLine(anT812, -Net);
}

// One province of the general form: tax, deductions, tax after deductions, credits, result.
struct TProvGeneral {
  double Low, High;
  double TPValPRec::*M;
  TAcNum TaxLine;
  std::function<void(TProvWork&)> Deductions;
  std::function<void(TProvWork&)> Credits;
  TAcNum ResultLine;
  bool MayGoNegative = false;  // the territories' tax after deductions is not held at 0
};

void RunGeneral(TProvWork& w, const TProvGeneral& g) {
  w.P.vPTax = w.Tax(g.Low, g.High, w.P.*g.M);
  w.c.SetLine(g.TaxLine, w.P.vPTax);
  if (g.Deductions) g.Deductions(w);
  w.P.vPTax = g.MayGoNegative ? w.P.vPTax - w.P.vPDed : std::max(0.0, w.P.vPTax - w.P.vPDed);
  if (g.Credits) g.Credits(w);
  const double net = w.P.vPTax - w.P.vPCred;
  w.c.SetLine(g.ResultLine, net);
  ProvEnding(w.c, net);
}

// British Columbia's venture-capital deduction from its carry-forward pool (T5s656_): the earlier
// years' amounts oldest first, then the year's addition, never more than the tax left.
double BCVentureCapital(TProvWork& w, const TRJResBC& bc) {
  TCorpRunContext& c = w.c;
  TAccount* pool = c.Lines.Account(anT5s656_);
  const bool firstYear = c.YearCalc == w.R.FYearNow;
  if (firstYear) c.SetLine(anT5s656_, bc.VenCapCfwd);
  const std::int32_t start = c.YearCalc - w.K(std::int32_t(99));
  double available = 0, atStart = 0;
  SumPoolFromYear(c, pool, start, available, atStart);
  // The carry-forward brought into the first projection year stands in that year's entry: it
  // counts with the year's addition, and what is left of both stays in the entry.
  const double addition = firstYear ? bc.VenCapCfwd + bc.VenCap : 0;
  const double claim = std::max(0.0, std::min(available + addition, w.P.vPTax - w.P.vPDed));
  if (pool) UsePoolFromYear(c, pool, start, w.FirstRun, claim, addition);
  return claim;
}

void ProvBC(TProvWork& w, const TRJResBC& bc) {
  const std::int32_t year = w.c.YearCalc;
  RunGeneral(w, {0.02, 0.12, &TPValPRec::vMin400_405_410_428, anT5s240,
                 [&](TProvWork& v) {
                   v.Ded(anT5s650, v.Foreign(0.11));
                   v.Ded(anT5s651, bc.Log(year));
                   v.Ded(anT5s653, v.Political(BCPoliticalBand1, BCPoliticalBand2, BCPoliticalRate1, BCPoliticalRate2,
                                               BCPoliticalRate3, BCPoliticalMax));
                   v.Ded(anT5s656, BCVentureCapital(v, bc));
                 },
                 [&](TProvWork& v) {
                   v.Cred(anT5s671, bc.Film(year));
                   // The mining exploration credit ended with 2016, whatever its year limit says.
                   v.Cred(anT5s673, year > 2016 ? 0 : bc.MinEx(year));
                 },
                 anT5s244});
}

void ProvAlberta(TProvWork& w, const TRJResAB& ab) {
  TCorpRunContext& c = w.c;
  c.SetLine(anTAs062, w.TI);
  w.P.vPTax = w.K(0.08) * w.TI;
  c.SetLine(anTAs068, w.P.vPTax);
  const TCorporation* corp = CorpOf(c);
  const double small = std::min({w.R.Y.v400, w.TI, w.R.Y.v426});
  w.Ded(anTAs070, corp && corp->fHolding ? 0 : w.K(0.06) * small);
  w.Ded(anTAs072, w.Foreign(0.10));
  w.Ded(anTAs074, w.Political(ABPoliticalBand1, ABPoliticalBand2, ABPoliticalRate1, ABPoliticalRate2,
                              ABPoliticalRate3, ABPoliticalMax));
  w.Ded(anTAs076, ab.X);
  c.SetLine(anTAs079, w.P.vPDed);
  w.P.vPTax -= w.P.vPDed;
  c.SetLine(anTAs080, w.P.vPTax);
  ProvEnding(c, w.P.vPTax - w.P.vPCred);
}

void ProvOntario(TProvWork& w, const TRJResON& on) {
  TCorpRunContext& c = w.c;
  const double basic = w.K(0.115) * w.TI;
  c.SetLine(anT5s270, basic);
  const double reduction = w.K(0.083) * std::min(w.TI, w.P.vMin400_405_428_ON);
  c.SetLine(anT5s402, reduction);
  c.SetLine(anT5s404, 0);
  const double creditA = w.K(0.015) * (w.P.v27sB9 + w.P.v600);
  c.SetLine(anT5s406, creditA);
  const double creditB = std::min(w.K(0.115) * w.P.v7sL, w.P.v632);
  c.SetLine(anT5s408, creditB);
  const double tax = std::max(0.0, basic - reduction - creditA - creditB);
  const double film = on.Film(c.YearCalc);
  c.SetLine(anT5s458, film);
  c.SetLine(anT5s462, on.OIDMTC);
  const double net = tax - film - on.OIDMTC;
  c.SetLine(anT5s290, net);
  ProvEnding(c, net);
}

void ProvQuebec(TProvWork& w, TRJResQC& qc) {
  TCorpRunContext& c = w.c;
  const TPValPRec& P = w.P;
  c.SetLine(anTQs250, P.v300);
  double sum = 0;
  auto ded = [&](TAcNum Line, double v) {
    c.SetLine(Line, v);
    sum += v;
  };
  ded(anTQs253, w.L(anT311));
  ded(anTQs255, w.L(anT313) + w.L(anT314));
  ded(anTQs256, P.v320);
  ded(anTQs260, P.v333);
  ded(anTQs261, P.v331);
  ded(anTQs262, w.L(anT332));
  ded(anTQs263, P.v334);
  ded(anTQs264, P.v335);
  c.SetLine(anTQs270, sum);
  const double t275 = P.v300 - sum;
  c.SetLine(anTQs275, t275);
  const double t299 = std::max(0.0, t275);
  c.SetLine(anTQs299, t299);
  c.SetLine(anTQs420, w.K(0.115) * t299);
  const double M = P.vMin400_405_410_428;
  c.SetLine(anTQs420ab, w.K(0.032) * M + w.K(0.115) * (w.TI - M));
  const double log = qc.Log(c.YearCalc);
  w.Ded(anTQs423, log);
  w.P.vPTax = w.K(0.115) * t299 - log;
  c.SetLine(anTQs425, w.P.vPTax);
  // The two credits come from the item's settings text as it stands.
  const double film = StrToFloatDefDot(qc.SpecProps().Values("Film"), 0);
  const double x = StrToFloatDefDot(qc.SpecProps().Values("X"), 0);
  c.SetLine(anTQs440ga, film);
  c.SetLine(anTQs440p, x);
  w.P.vPTax -= film + x;
  c.SetLine(anTQs440z, w.P.vPTax);
  c.SetLine(anTQsQIT, w.P.vPTax);
  ProvEnding(c, w.P.vPTax);
}

// Saskatchewan's small-business rate of the year; a 2025 year ending in June or earlier still
// takes the 2024 rate.
double SaskatchewanLowRate(const TCorpRunContext& c) {
  std::int32_t year = c.YearCalc;
  if (year == 2025 && c.Party && MonthOf(c.Party->LifeExp) <= 6) year = 2024;
  return c.md->InflateTaxValue(QCCorpYearRate, year);
}

}  // namespace

void CorpProvincialTax(TCorpRunContext& c, bool FirstRun) {
  if (!c.ValRec || !c.md) return;
  TPValRec& R = *c.ValRec;
  TPValPRec& P = R.P;
  P.vPTax = P.vPDed = P.vPCred = 0;
  TResidence* res = R.Residence;
  if (!res) return;
  TProvWork w{c, FirstRun, R, P, R.Y.v360};
  const std::int32_t year = c.YearCalc;
  const auto general = &TPValPRec::vMin400_405_410_428;

  if (auto* ab = ItemAs<TRJResAB>(res)) {
    ProvAlberta(w, *ab);
  } else if (auto* bc = ItemAs<TRJResBC>(res)) {
    ProvBC(w, *bc);
  } else if (auto* mb = ItemAs<TRJResMB>(res)) {
    RunGeneral(w, {0, 0.12, general, anT5s230, [&](TProvWork& v) { v.Ded(anT5s601, v.Foreign(0.12)); },
                   [&](TProvWork& v) { v.Cred(anT5s620, mb->Film(year)); }, anT5s234});
  } else if (auto* nb = ItemAs<TRJResNB>(res)) {
    RunGeneral(w, {0.025, 0.14, &TPValPRec::vMin400_405_410_428_NS, anT5s225,
                   [&](TProvWork& v) {
                     v.Ded(anT5s575, v.Political(NBPoliticalBand1, NBPoliticalBand2, NBPoliticalRate1,
                                                 NBPoliticalRate2, NBPoliticalRate3, NBPoliticalMax));
                     v.Ded(anT5s576, v.Foreign(0.12));
                   },
                   [&](TProvWork& v) { v.Cred(anT5s595, nb->Film(year)); }, anT5s229});
  } else if (auto* nl = ItemAs<TRJResNL>(res)) {
    RunGeneral(w, {0.025, 0.15, general, anT5s200,
                   [&](TProvWork& v) {
                     v.Ded(anT5s500, v.Political(NLPoliticalBand1, NLPoliticalBand2, NLPoliticalRate1,
                                                 NLPoliticalRate2, NLPoliticalRate3, NLPoliticalMax));
                     v.Ded(anT5s501, v.Foreign(0.14));
                     v.Ded(anT5s505, nl->DEI(year));
                   },
                   [&](TProvWork& v) { v.Cred(anT5s521, nl->Film(year)); }, anT5s209});
  } else if (auto* ns = ItemAs<TRJResNS>(res)) {
    RunGeneral(w, {0.025, 0.14, general, anT5s215,
                   [&](TProvWork& v) {
                     v.Ded(anT5s550, std::min(v.K(NSPoliticalRate) * v.L(anTPPC), double(v.K(NSPoliticalMax))));
                     v.Ded(anT5s554, v.Foreign(0.14));
                     v.Ded(anT5s556, ns->TRNSB);
                   },
                   [&](TProvWork& v) {
                     v.Cred(anT5s565, ns->Film(year));
                     v.Cred(anT5s566, std::min(v.K(0.15) * ns->VC, v.P.vPTax));
                   },
                   anT5s224});
  } else if (auto* on = ItemAs<TRJResON>(res)) {
    ProvOntario(w, *on);
  } else if (auto* pe = ItemAs<TRJResPE>(res)) {
    RunGeneral(w, {0.01, 0.16, general, anT5s210,
                   [&](TProvWork& v) {
                     v.Ded(anT5s525, v.Political(PEPoliticalBand1, PEPoliticalBand2, PEPoliticalRate1,
                                                 PEPoliticalRate2, PEPoliticalRate3, PEPoliticalMax));
                     v.Ded(anT5s528, v.Foreign(0.16));
                     v.Ded(anT5s530, pe->CorpInv(year));
                   },
                   nullptr, anT5s214});
  } else if (auto* qc = ItemAs<TRJResQC>(res)) {
    ProvQuebec(w, *qc);
  } else if (ItemAs<TRJResSK>(res)) {
    // The low rate is the year's figure itself; RunGeneral passes it through the hook again.
    RunGeneral(w, {SaskatchewanLowRate(c), 0.12, &TPValPRec::vMin400_405_410_428_PR, anT5s235,
                   [&](TProvWork& v) {
                     v.Ded(anT5s624, v.Political(SKPoliticalBand1, SKPoliticalBand2, SKPoliticalRate1,
                                                 SKPoliticalRate2, SKPoliticalRate3, SKPoliticalMax));
                     v.Ded(anT5s625, v.Foreign(0.12));
                     v.Ded(anT5s626, v.K(0.02) * v.L(anT616));
                   },
                   nullptr, anT5s239});
  } else if (ItemAs<TRJResNT>(res)) {
    RunGeneral(w, {0.02, 0.115, general, anT5s250,
                   [&](TProvWork& v) {
                     v.Ded(anT5s700, v.Political(NTPoliticalBand1, NTPoliticalBand2, NTPoliticalRate1,
                                                 NTPoliticalRate2, 0.0, NTPoliticalMax));
                     v.Ded(anT5s701, v.Foreign(0.115, anT7s079));
                   },
                   nullptr, anT5s254, true});
  } else if (ItemAs<TRJResNU>(res)) {
    RunGeneral(w, {0.03, 0.12, general, anT5s260,
                   [&](TProvWork& v) {
                     v.Ded(anT5s725, v.Political(NUPoliticalBand1, NUPoliticalBand2, NUPoliticalRate1,
                                                 NUPoliticalRate2, 0.0, NUPoliticalMax));
                     v.Ded(anT5s730, v.Foreign(0.12));
                   },
                   nullptr, anT5s264, true});
  } else if (ItemAs<TRJResYT>(res)) {
    RunGeneral(w, {0, 0.12, general, anT5s245,
                   [&](TProvWork& v) {
                     v.Ded(anT5s675, v.Political(YTPoliticalBand1, YTPoliticalBand2, YTPoliticalRate1,
                                                 YTPoliticalRate2, YTPoliticalRate3, YTPoliticalMax));
                     v.Ded(anT5s676, v.Foreign(0.15));
                     v.Ded(anT5s677, v.K(0.125) * std::min(v.P.v27sB9, v.P.v27sH9));
                   },
                   nullptr, anT5s249});
  }
}

}  // namespace zq

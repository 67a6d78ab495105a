// The trust's provincial or territorial tax of the year by the province it resides in: one form
// per province, all of one shape (tax on taxable income, donation, dividend and minimum-tax
// carry-over credits, additional tax for minimum tax) with the province's own further lines. The
// last line of the form is the provincial tax.
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFinItem.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "projection/trust/ZQFnGQRunContext.h"

namespace zq {

namespace {

// A rate of the province: column Col of its bracket rates of the year, or Fixed when Col < 0.
struct TGqRate {
  // Zero or more picks a bracket column of the year; Fix stores -1 here and the rate itself in
  // Fixed.
  int Col;
  double Fixed;
};

// Difference is the factor times the positive excess of T12s56 over T12s57, Carried the factor
// times T12s66. QuebecDifference clamps after multiplying, which gives the same amount as
// Difference while the factor is positive.
enum class TGqMinTax { Difference, Carried, QuebecDifference };

// Flat applies to a trust without graduated rates, DonLow and DonHigh to donations up to and above
// 200. Eligible multiplies T8s24, Other T8s31 and CarryOver T11s19. Code builds the line names and
// selects the branch in GqProvincialTaxOf.
struct TGqProvince {
  std::int32_t ID;
  const char* Code;
  TGqRate Flat, DonLow, DonHigh;
  double Eligible, Other, CarryOver;
  TGqMinTax MinKind;
  double MinFactor;
};

constexpr TGqRate Col(int n) { return {n, 0}; }
constexpr TGqRate Fix(double v) { return {-1, v}; }

// A row needs an entry with the same ID in the table of GqProvincialTaxAmount, or its tax is
// worked out but read back as 0. A new code also needs its own branch, because whatever reaches
// the end gets the Yukon lines.
const TGqProvince kProvinces[] = {
    {885, "AB", Col(4), Col(0), Fix(0.21), 0.2948, 0.1674, 0.35, TGqMinTax::Difference, 0.35},
    {886, "BC", Col(5), Col(0), Col(5), 0.4358, 0.15, 0.337, TGqMinTax::Carried, 0.337},
    {887, "MB", Col(2), Col(0), Col(2), 0.2905, 0.601, 0.5, TGqMinTax::Difference, 0.5},
    {888, "NB", Fix(0.203), Fix(0.0968), Fix(0.1795), 0.5084, 0.2108, 0.57, TGqMinTax::Difference, 0.57},
    {889, "NF", Col(7), Col(0), Col(7), 0.22879, 0.24533, 0.58, TGqMinTax::Carried, 0.58},
    {890, "NS", Col(4), Col(0), Col(4), 0.3214, 0.2294, 0.575, TGqMinTax::Carried, 0.575},
    {892, "ON", Fix(0.2053), Col(0), Fix(0.1741), 0.3632, 0.22895, 0.3367, TGqMinTax::Difference, 0},
    {893, "PE", Col(2), Col(0), Col(2), 0.3813, 0.1, 0.575, TGqMinTax::Carried, 0.575},
    {894, "QC", Col(3), Fix(0.2), Col(2), 0.4322, 0.4278, 0.57, TGqMinTax::QuebecDifference, 0.57},
    {895, "SK", Col(2), Col(0), Col(2), 0.3995, 0.12996, 0.5, TGqMinTax::Difference, 0.5},
    {5613, "NT", Col(3), Col(0), Col(3), 0.4176, 0.46, 0.45, TGqMinTax::Carried, 0.45},
    {5614, "NU", Col(3), Col(0), Col(3), 0.2, 0.2, 0.45, TGqMinTax::Carried, 0.45},
    {5615, "YT", Col(5), Col(0), Col(4), 0.4365, 0.051, 0.4267, TGqMinTax::Carried, 0.4267},
};

struct TGqProvForm {
  TGqReturn& r;
  const TGqProvince& P;
  const TTaxBrackets& Brackets;
  std::int32_t Year;

  std::string Name(const char* Line) const { return std::string("T") + P.Code + "s" + Line; }
  void Set(const char* Line, double v) const {
    TAcNum a;
    if (FindAcNum(Name(Line), a))
      r.Set(a, v);
    else
      r.SetN(Name(Line), v);
  }
  // Makes the same choice between numbered line and named value as Set, so a line reads back from
  // where it was written. A line read before its Set would not show this run's value.
  double Get(const char* Line) const {
    TAcNum a;
    if (FindAcNum(Name(Line), a)) return r.L(a);
    return r.N(Name(Line));
  }
  double Rate(TGqRate x) const { return x.Col < 0 ? x.Fixed : BracketRate(Brackets, x.Col, Year); }
};

// D 1000, Low 0.0968 and High 0.1795 give 19.36 + 143.60 = 162.96; at D 150 the high part is zero.
double GqDonationCredit(double D, double Low, double High) { return Low * std::min(D, 200.0) + High * MaxZero(D - 200); }

}  // namespace

// The provincial tax of the trust in the year, writing the province's form; 0 without a form.
double GqProvincialTaxOf(TrustRunContext& c, std::int32_t ProvinceID) {
  const TGqProvince* prov = nullptr;
  for (const TGqProvince& p : kProvinces)
    if (p.ID == ProvinceID) prov = &p;
  if (!prov) return 0;
  TGqReturn r(c);
  const TGqProvForm f{r, *prov, GetBracketsByTaxCode(ProvinceID), c.YearCalc};
  const std::string code = prov->Code;
  const double t56 = r.L(anT56);
  const double D = MaxZero(r.L(anT11As13));
  const double pc = r.N("TPrsPC");
  const double t8s24 = r.L(anT8s24), t8s31 = r.L(anT8s31), t11s19 = r.L(anT11s19);
  const double minDiff = MaxZero(r.L(anT12s56) - r.L(anT12s57));

  // Without graduated rates all of T56 bears one rate, so 100000 in NB gives 20300.
  const double tax = GqHasGraduatedRates(c) ? f.Brackets.ApplyRates(t56, c.YearCalc, &c.md->GovInflRate())
                                            : t56 * f.Rate(prov->Flat);
  f.Set("13", tax);
  const double donation = GqDonationCredit(D, f.Rate(prov->DonLow), f.Rate(prov->DonHigh));

  if (code == "MB") {
    // The base falls by 0.09 per unit of T50 and is gone near 22944; at T50 10000 it is 2065 - 900
    // = 1165.
    f.Set("16", MaxZero((2065 - 0.09 * r.L(anT50)) * f.Rate(Col(0))));
    f.Set("17", MaxZero(tax - f.Get("16")));
    f.Set("18", donation);
    f.Set("19c0", t8s24);
    f.Set("19", t8s24 * prov->Eligible);
    f.Set("20c0", t8s31);
    f.Set("20", t8s31 * prov->Other);
    f.Set("21c0", t11s19);
    f.Set("21", t11s19 * prov->CarryOver);
    f.Set("22", f.Get("18") + f.Get("19") + f.Get("20") + f.Get("21"));
    f.Set("23", MaxZero(f.Get("17") - f.Get("22")));
    f.Set("24", 0.5 * minDiff);
    f.Set("25", f.Get("23") + f.Get("24"));
    f.Set("27", GqBandCredit(pc, 400, 350, 0.75, 0.5, 0.33333, 1000));
    f.Set("28", 0);
    f.Set("29", f.Get("27") + f.Get("28"));
    f.Set("30", MaxZero(f.Get("25") - f.Get("29")));
    return f.Get("30");
  }
  if (code == "ON") {
    f.Set("16", donation);
    f.Set("17", tax - f.Get("16"));
    f.Set("18", f.Get("17"));
    f.Set("19", prov->Eligible * t8s24 + prov->Other * t8s31);
    f.Set("20", MaxZero(f.Get("18") - f.Get("19")));
    f.Set("21c0", t11s19);
    f.Set("21", prov->CarryOver * t11s19);
    f.Set("22", std::min(f.Get("20"), f.Get("21")));
    f.Set("23", MaxZero(f.Get("18") - f.Get("22")));
    const double s23 = f.Get("23");
    // The bands overlap, so the part above 6802 bears 0.56 in all: 8000 gives 537.20 + 431.28 =
    // 968.48.
    f.Set("26", GqHasGraduatedRates(c) ? 0.2 * MaxZero(s23 - 5314) + 0.36 * MaxZero(s23 - 6802) : 0);
    f.Set("27", s23 + f.Get("26"));
    f.Set("28", f.Get("19"));
    f.Set("29", MaxZero(f.Get("27") - f.Get("28")));
    f.Set("30", 0.3367 * r.L(anT12s48));
    f.Set("31", f.Get("29") + f.Get("30"));
    f.Set("32", 0);
    f.Set("33", f.Get("31") - f.Get("32"));
    return f.Get("33");
  }

  if (code == "SK") f.Set("15", tax);
  f.Set("16", donation);
  f.Set("17c0", t8s24);
  f.Set("17", t8s24 * prov->Eligible);
  f.Set("18c0", t8s31);
  f.Set("18", t8s31 * prov->Other);
  f.Set("19c0", t11s19);
  f.Set("19", t11s19 * prov->CarryOver);
  f.Set("20", f.Get("16") + f.Get("17") + f.Get("18") + f.Get("19"));
  f.Set("21", MaxZero(tax - f.Get("20")));
  double minTax = 0;
  switch (prov->MinKind) {
    case TGqMinTax::Difference: minTax = prov->MinFactor * minDiff; break;
    case TGqMinTax::Carried: minTax = prov->MinFactor * r.L(anT12s66); break;
    case TGqMinTax::QuebecDifference: minTax = MaxZero(prov->MinFactor * (r.L(anT12s56) - r.L(anT12s57))); break;
  }
  f.Set("22", minTax);
  f.Set("23", f.Get("21") + f.Get("22"));
  const double s23 = f.Get("23");
  // Null when the trust has no value record or no residence in the year; BC and SK read a setting
  // from it.
  const TFinItem* res = c.ValRec ? c.ValRec->Residence : nullptr;

  if (code == "AB") {
    f.Set("24", 0);
    f.Set("29", GqBandCredit(pc, 200, 900, 0.75, 0.5, 0.33333, 1000));
    f.Set("30", f.Get("24") + f.Get("29"));
    f.Set("31", MaxZero(s23 - f.Get("30")));
    return f.Get("31");
  }
  if (code == "BC") {
    f.Set("24", 0);
    f.Set("25", MaxZero(s23 - f.Get("24")));
    f.Set("26", GqSetting(res, "Log"));
    f.Set("28", GqBandCredit(pc, 100, 450, 0.75, 0.5, 0.33333, 500));
    f.Set("29", f.Get("26") + f.Get("28"));
    f.Set("30", MaxZero(f.Get("25") - f.Get("29")));
    return f.Get("30");
  }
  if (code == "NB") {
    f.Set("24", 0);
    f.Set("25", MaxZero(s23 - f.Get("24")));
    f.Set("26", 0);
    f.Set("27", MaxZero(f.Get("25") - f.Get("26")));
    return f.Get("27");
  }
  if (code == "NF") {
    f.Set("24", 0);
    f.Set("25", MaxZero(s23 - f.Get("24")));
    return f.Get("25");
  }
  if (code == "NS") {
    f.Set("24", 0);
    // The ceiling is reached at a pc of 1000; 400 gives 300.
    f.Set("26", std::min(0.75 * pc, 750.0));
    f.Set("27", f.Get("24") + f.Get("26"));
    f.Set("28", MaxZero(s23 - f.Get("27")));
    return f.Get("28");
  }
  if (code == "PE") {
    f.Set("24", 0.1 * MaxZero(s23 - 12500));
    f.Set("25", s23 + f.Get("24"));
    f.Set("26", 0);
    f.Set("28", GqBandCredit(pc, 100, 450, 0.75, 0.5, 0.33333, 1000));
    f.Set("29", f.Get("26") + f.Get("28"));
    f.Set("30", MaxZero(f.Get("25") - f.Get("29")));
    return f.Get("30");
  }
  if (code == "QC") {
    f.Set("28", s23);
    return f.Get("28");
  }
  if (code == "SK") {
    f.Set("24", 0);
    f.Set("26", GqBandCredit(pc, 400, 350, 0.75, 0.5, 0.33333, 650));
    f.Set("27", GqSetting(res, "VCCS"));
    f.Set("28", f.Get("24") + f.Get("26") + f.Get("27"));
    f.Set("29", MaxZero(s23 - f.Get("28")));
    return f.Get("29");
  }
  if (code == "NT" || code == "NU") {
    f.Set("24", 0);
    f.Set("26", GqBandCredit(pc, 100, 800, 1.0, 0.5, 0, 500));
    f.Set("27", f.Get("24") + f.Get("26"));
    f.Set("28", MaxZero(s23 - f.Get("27")));
    return f.Get("28");
  }
  // Yukon
  f.Set("24", 0);
  f.Set("26", GqBandCredit(pc, 400, 350, 0.75, 0.5, 0.33333, 650));
  f.Set("27", f.Get("24") + f.Get("26"));
  f.Set("28", MaxZero(s23 - f.Get("27")));
  return f.Get("28");
}

// The returned amount is dropped because the written lines are the result. This step has to run
// before GqReturnTotals, which reads the last line through GqProvincialTaxAmount.
void GqProvincialTax(TrustRunContext& c, bool) { GqProvincialTaxOf(c, GqProvinceID(c)); }

// Reads the tax back without working it out again. Each name in the table must stay the line that
// the province's branch of GqProvincialTaxOf returns, so a change to a form's last line belongs in
// both places.
double GqProvincialTaxAmount(TrustRunContext& c) {
  static const struct {
    std::int32_t ID;
    const char* Last;
  } last[] = {{885, "TABs31"}, {886, "TBCs30"}, {887, "TMBs30"}, {888, "TNBs27"}, {889, "TNFs25"},
              {890, "TNSs28"}, {892, "TONs33"}, {893, "TPEs30"}, {894, "TQCs28"}, {895, "TSKs29"},
              {5613, "TNTs28"}, {5614, "TNUs28"}, {5615, "TYTs28"}};
  const std::int32_t id = GqProvinceID(c);
  TGqReturn r(c);
  for (const auto& l : last)
    if (l.ID == id) {
      TAcNum a;
      return FindAcNum(l.Last, a) ? r.L(a) : r.N(l.Last);
    }
  return 0;
}

}  // namespace zq

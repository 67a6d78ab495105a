// Returns, fees and regional splits of an allocation, computed from its allocation text by kind.
#include <cmath>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQException.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_AllocYear.h"
#include "portfolio/ZQPTTools_Text.h"

namespace zq {

using ptt::DtlRecs;
using ptt::LibEntries;
using ptt::LibField;
using ptt::Num;
using ptt::SMAEntries;
using ptt::SMAFigure;

namespace {

// Every regional operation addresses elements 0 to 3.
void CheckGeo(std::span<double> a) {
  // Longer spans are accepted; a shorter one raises here before it can be indexed out of range.
  if (a.size() < std::size_t(kGeoCount))
    throw ERangeError("A regional array needs " + std::to_string(kGeoCount) + " elements, not " +
                      std::to_string(a.size()));
}

// A region as an array index (a value outside the four regions counts as Canada).
std::size_t GeoIndex(TGeo g) { return std::size_t(g) < std::size_t(kGeoCount) ? std::size_t(g) : 0; }

void Clear4(std::span<double> a) {
  for (int r = 0; r < kGeoCount; ++r) a[std::size_t(r)] = 0;
}

// The dividend rate of a sub-class in Year: Dvd grown by DvdGR percent a year from the year after
// the current year (the base rate up to the current year).
double DividendRate(const TAssetSubClass& s, int Year) {
  // DvdGR is a percentage while GrowByRate is handed a fraction, so 5 goes in as 0.05.
  return GrowByRate(int(CurYear) + 1, Year, s.Dvd, s.DvdGR / 100);
}

// Mode 1 draws for each sub-class inside the sums, mode 0 once for the whole allocation after
// them. A run has one mode, so a library or detailed result is never randomised both ways. Basic
// and SMA allocations do not ask the mode and draw in every stochastic run.
bool StochasticDraw(int mode) { return StochasticRun && StochasticMode == mode; }

// The capital-gains figure of a sub-class, drawn with its own deviation in a stochastic run that
// draws per sub-class.
double SubClassCG(const TAssetSubClass& s) {
  // Every call is a fresh draw in mode 1, so callers take the figure once per sub-class and reuse
  // it.
  return StochasticDraw(1) ? RandomNormal(s.CG, s.RunStD) : s.CG;
}

TLibAssetSubClass* LibSub(int ind) { return FindLibSubClassByInd(ind); }

// A sub-class without a header counts as not foreign.
bool ForeignHeader(const TAssetSubClass& s) {
  const TAssetSubClassHdr* h = s.GetSubClassHdr();
  return h && h->ForeignDividend;
}

TPASMAClass* SMAClass(const std::string& uid) {
  // A missing list, an unknown UID and an entry of another class all give null, which the callers
  // treat as "skip this holding".
  return SMAClassList ? dynamic_cast<TPASMAClass*>(FindSubClassByUID(uid, *SMAClassList)) : nullptr;
}

// Spreads a drawn NAV growth over the regions: in proportion to the regional NAV growth, or by the
// allocation's regional split (fractions) when there is none.
void DrawRegionalNAV(std::span<double> GeoNAVR, double runStD, const TGeoVals& split) {
  // With regional growth 3, 1, 0, 0 the total T is 4; a draw D of 6 gives 4.5, 1.5, 0, 0. With no
  // growth at all, a draw of 2 and a split of 0.75 and 0.25 give 1.5 and 0.5; that branch also
  // avoids dividing by zero.
  double T = 0;
  for (double v : GeoNAVR) T += v;
  const double D = RandomNormal(T, runStD);
  for (int r = 0; r < kGeoCount; ++r) {
    double& v = GeoNAVR[std::size_t(r)];
    v = T != 0 ? D * v / T : D * split[std::size_t(r)];
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Regional helpers

void GetMainRegion(const TGeoVals& values, std::uint8_t& Index, bool& IsUS) {
  // The comparison is strict, so a tie stays with the lower index: 40, 40, 20, 0 gives index 0,
  // and so do four zeros.
  Index = 0;
  for (int r = 1; r < kGeoCount; ++r)
    if (values[std::size_t(r)] > values[Index]) Index = std::uint8_t(r);
  IsUS = Index == GEO_US;
}

bool MainRegionIsUS(const TGeoVals& g) {
  std::uint8_t index = 0;
  bool isUS = false;
  GetMainRegion(g, index, isUS);
  return isUS;
}

void ClearRegionValues(TGeoVals& values) { values.fill(0); }

void AddRegionValues(TGeoVals& values, const TGeoVals& add) {
  for (int r = 0; r < kGeoCount; ++r) values[std::size_t(r)] += add[std::size_t(r)];
}

double TPortAllocation::GetReturn(TReturnType kind) const { return kind == RTN_CG_STTR ? 100 : 1; }

// ---------------------------------------------------------------------------------------------
// Returns by kind

void TPortAllocation::GetReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& NAVR,
                                 double& Fees, double& StD, double& ROC, int Year) {
  // Takes the option premium from the library and detailed sums, which this method has no output
  // for. GetTtlReturn calls those sums directly and so can include it.
  double optPrem = 0;
  switch (AllocType) {
    case PAT_Basic: {
      // Basic texts are a comma list. GetFees and GetTotalStDev read positions 6 and 5 of the same
      // list, so a change of layout has to reach all three.
      const auto f = ptt::Split(Alloc, ",");
      IntR = Num(ptt::Field(f, 1));
      DivR = Num(ptt::Field(f, 2));
      FDivR = Num(ptt::Field(f, 3));
      StD = Num(ptt::Field(f, 5));
      Fees = Num(ptt::Field(f, 6));
      const double cg = Num(ptt::Field(f, 4));
      // The whole growth figure of a basic allocation counts as NAV growth, so gains are 0. In a
      // stochastic run the figure becomes the mean of the draw and fRunStD its deviation, while
      // income and fees stay as written.
      NAVR = StochasticRun ? RandomNormal(cg, fRunStD) : cg;
      CGR = 0;
      ROC = 0;
      break;
    }
    case PAT_SMA: {
      IntR = SMAFigure(Alloc, 4);
      DivR = SMAFigure(Alloc, 5);
      FDivR = SMAFigure(Alloc, 6);
      Fees = SMAFigure(Alloc, 9);
      StD = SMAFigure(Alloc, 11);
      const double cg = SMAFigure(Alloc, 7);
      // Treated as in the basic case: all growth is NAV growth and only that part is drawn.
      NAVR = StochasticRun ? RandomNormal(cg, fRunStD) : cg;
      CGR = 0;
      ROC = 0;
      break;
    }
    case PAT_AA:
    case PAT_Dtl:
      if (AllocType == PAT_AA)
        GetCalcLibReturns(IntR, DivR, FDivR, CGR, optPrem, NAVR, Fees, StD, ROC, Year);
      else
        GetCalcDtlReturns(IntR, DivR, FDivR, CGR, optPrem, NAVR, Fees, StD, ROC, Year);
      // In mode 0 the sums above hold no random part, so this is the allocation's only draw. It
      // must follow the sums, because the summed CGR is its mean.
      if (StochasticDraw(0)) CGR = RandomNormal(CGR, fRunStD);
      break;
    // Any other kind leaves the outputs as they came in, so callers must set them beforehand;
    // GetAllocRefReturns handles banking before it gets here.
    default:
      break;
  }
}

namespace {

// The sums of the library returns; Show reports every sub-class's gains and NAV growth as given.
void LibReturns(const std::string& Alloc, bool show, double& IntR, double& DivR, double& FDivR, double& CGR,
                double& OptPrem, double& NAVR, double& Fees, double& StD, double& ROC, int Year) {
  // The sums below only add, so the outputs start from 0 whatever the caller passed. OptPrem stays
  // 0 for a library allocation.
  IntR = DivR = FDivR = CGR = OptPrem = NAVR = StD = ROC = 0;
  // Library fees are one figure stored in the text, not a sum over the sub-classes as in
  // DtlReturns.
  Fees = Num(LibField(Alloc, 2));
  for (const auto& e : LibEntries(LibField(Alloc, 1))) {
    const TLibAssetSubClass* s = LibSub(e.Ind());
    // An entry whose sub-class no longer exists adds nothing, and the other shares are not scaled
    // up to fill the gap.
    if (!s) continue;
    const double a = e.Share() / 100;
    // The two tests are exclusions, so a sub-class that is neither interest-only nor dividend-only
    // adds to both. A share of 25 with an interest rate of 4 adds 1.
    if (s->IncType != ALCINC_DIV) IntR += a * s->Int;
    if (s->IncType != ALCINC_INT) (s->ForeignDividend ? FDivR : DivR) += a * DividendRate(*s, Year);
    // The show figures use CG as stored, without a draw and without moving it to NAV growth.
    // Return of capital appears only for T-class sub-classes, whereas the calculation below takes
    // it from all of them.
    if (show) {
      CGR += a * s->CG;
      NAVR += a * s->NAV();
      if (s->TClass) ROC += a * s->ROC;
    } else {
      const double cg = SubClassCG(*s);
      // Fund classes keep gains and NAV growth apart; for the others CG is the whole growth and
      // goes to NAV growth, with NAV() unused. For a share of 50, CG 6 and NAV() 2, a fund adds 3
      // to CGR and 1 to NAVR, any other class 3 to NAVR alone.
      if (LibFundClasses.Contains(s->ClassInd)) {
        CGR += a * cg;
        NAVR += a * s->NAV();
      } else {
        NAVR += a * cg;
      }
      ROC += a * s->ROC;
    }
    // A plain share-weighted sum, which treats the sub-classes as if they moved fully together;
    // diversification does not lower it.
    StD += a * s->StD();
  }
}

// Detailed counterpart of LibReturns. Fees are weighted and summed per holding, an option premium
// is collected, and interest has no income-type test. A holding whose sub-class is not found is
// skipped without rescaling the rest.
void DtlReturns(const std::string& Alloc, bool show, double& IntR, double& DivR, double& FDivR, double& CGR,
                double& OptPrem, double& NAVR, double& Fees, double& StD, double& ROC, int Year) {
  IntR = DivR = FDivR = CGR = OptPrem = NAVR = Fees = StD = ROC = 0;
  for (const auto& r : DtlRecs(Alloc)) {
    const TAssetSubClass* s = FindDtlSubClass(r.Uid());
    if (!s) continue;
    const double a = r.Share() / 100;
    IntR += a * s->Int;
    // Sub-classes flagged DividendsAsDlr add no percentage dividend here. The rest count as
    // foreign only when the header says so and the region is not Canada, so a Canadian sub-class
    // under a foreign header goes to DivR.
    if (!s->DividendsAsDlr)
      (ForeignHeader(*s) && s->Geo != GEO_CA ? FDivR : DivR) += a * DividendRate(*s, Year);
    const double cg = SubClassCG(*s);
    OptPrem += a * s->OptPrem;
    if (show || DtlFundClasses.Contains(s->ClassInd)) {
      CGR += a * cg;
      NAVR += a * s->NAV();
    } else {
      NAVR += a * cg;
    }
    Fees += a * s->Fees;
    StD += a * s->StD();
    // The calculation takes return of capital from every holding, the show figures only from
    // T-class ones.
    if (!show || s->TClass) ROC += a * s->ROC;
  }
}

}  // namespace

// The calculation view: growth of classes outside LibFundClasses is reported as NAV growth.
// GetReturns, GetTtlReturn and GetTotalStDev build on it.
void TPortAllocation::GetCalcLibReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& OptPrem,
                                        double& NAVR, double& Fees, double& StD, double& ROC, int Year) const {
  LibReturns(Alloc, false, IntR, DivR, FDivR, CGR, OptPrem, NAVR, Fees, StD, ROC, Year);
}

// The display view of the same text: gains stay in CGR for every class, so CGR and NAVR can differ
// from those of GetCalcLibReturns.
void TPortAllocation::GetShowLibReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& OptPrem,
                                        double& NAVR, double& Fees, double& StD, double& ROC, int Year) const {
  LibReturns(Alloc, true, IntR, DivR, FDivR, CGR, OptPrem, NAVR, Fees, StD, ROC, Year);
}

void TPortAllocation::GetCalcDtlReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& OptPrem,
                                        double& NAVR, double& Fees, double& StD, double& ROC, int Year) const {
  DtlReturns(Alloc, false, IntR, DivR, FDivR, CGR, OptPrem, NAVR, Fees, StD, ROC, Year);
}

void TPortAllocation::GetShowDtlReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& OptPrem,
                                        double& NAVR, double& Fees, double& StD, double& ROC, int Year) const {
  DtlReturns(Alloc, true, IntR, DivR, FDivR, CGR, OptPrem, NAVR, Fees, StD, ROC, Year);
}

// ---------------------------------------------------------------------------------------------
// Regional returns

void TPortAllocation::GetGeoReturns(std::span<double> GeoIntR, std::span<double> GeoDivR,
                                    std::span<double> GeoFDivR, std::span<double> GeoCGR,
                                    std::span<double> GeoNAVR, std::span<double> GeoROCR, int Year) {
  // All six are checked before anything is written. They are not cleared here: library and
  // detailed kinds add to what is there, and basic writes only element 0, so the caller must pass
  // zeroed arrays, as GetAllocGeoReturns does.
  for (auto a : {GeoIntR, GeoDivR, GeoFDivR, GeoCGR, GeoNAVR, GeoROCR}) CheckGeo(a);
  double IntR = 0, DivR = 0, FDivR = 0, CGR = 0, NAVR = 0, Fees = 0, StD = 0, ROC = 0;
  switch (AllocType) {
    case PAT_Basic:
      GetReturns(IntR, DivR, FDivR, CGR, NAVR, Fees, StD, ROC, Year);
      GeoIntR[0] = IntR;
      // GeoDivR holds all dividends and GeoFDivR repeats the foreign part of them; adding the two
      // would count foreign dividends twice. The same holds for the other kinds, while GetReturns
      // keeps the two apart.
      GeoDivR[0] = DivR + FDivR;
      GeoFDivR[0] = FDivR;
      GeoCGR[0] = CGR;
      GeoNAVR[0] = NAVR;
      GeoROCR[0] = ROC;
      break;
    case PAT_SMA: {
      // One call before the loop means a single draw, shared by all regions in proportion to their
      // split.
      GetReturns(IntR, DivR, FDivR, CGR, NAVR, Fees, StD, ROC, Year);
      TGeoVals g{};
      // The SMA split comes as fractions: with 0.6 and 0.4, interest of 5 becomes 3 and 2.
      CalcSMAGeoAlloc(Alloc, g);
      for (std::size_t r = 0; r < std::size_t(kGeoCount); ++r) {
        GeoIntR[r] = g[r] * IntR;
        GeoDivR[r] = g[r] * (DivR + FDivR);
        GeoFDivR[r] = g[r] * FDivR;
        GeoCGR[r] = g[r] * CGR;
        GeoNAVR[r] = g[r] * NAVR;
        GeoROCR[r] = g[r] * ROC;
      }
      break;
    }
    case PAT_AA: {
      CalcLibGeoReturns(GeoIntR, GeoDivR, GeoFDivR, GeoCGR, GeoNAVR, GeoROCR, Year);
      if (StochasticDraw(0)) {
        TGeoVals split{};
        CalcLibGeoAlloc(split);
        // CalcLibGeoAlloc gives percentages and DrawRegionalNAV expects fractions.
        for (double& v : split) v /= 100;
        DrawRegionalNAV(GeoNAVR, fRunStD, split);
      }
      break;
    }
    case PAT_Dtl: {
      for (const auto& rec : DtlRecs(Alloc)) {
        const TAssetSubClass* s = FindDtlSubClass(rec.Uid());
        if (!s || s->DividendsAsDlr) continue;
        const double share = rec.Share();
        // The grown rate is capped at 100 percent here; DividendRate itself sets no limit.
        const double d = std::min(DividendRate(*s, Year), 100.0);
        const bool foreign = ForeignHeader(*s) && s->Geo != GEO_CA;
        const bool fund = DtlFundClasses.Contains(s->ClassInd);
        // Taken once per holding and outside the lambda, so that all regions of a holding share
        // one draw.
        const double cg = SubClassCG(*s);
        // Adds the holding's returns to region r, where w is the percentage of the allocation it
        // has there. A share of 40 with 25 percent in the region gives w = 10, and an interest
        // rate of 5 then adds 0.5.
        auto add = [&](std::size_t r, double w) {
          GeoIntR[r] += s->Int * w / 100;
          GeoDivR[r] += d * w / 100;
          GeoROCR[r] += s->ROC * w / 100;
          if (foreign) GeoFDivR[r] += d * w / 100;
          if (fund) {
            GeoCGR[r] += cg * w / 100;
            GeoNAVR[r] += s->NAV() * w / 100;
          } else {
            GeoNAVR[r] += cg * w / 100;
          }
        };
        // An imported split spreads the holding over the four regions; without one the whole share
        // goes to the region of the sub-class.
        if (s->HasImportedGeo()) {
          for (std::size_t r = 0; r < std::size_t(kGeoCount); ++r) add(r, s->GeoAr[r] / 100 * share);
        } else {
          add(GeoIndex(s->Geo), share);
        }
      }
      // Runs after all holdings are added, because the draw is centred on their summed NAV growth.
      // The detailed split already consists of fractions, so nothing is divided here.
      if (StochasticDraw(0)) {
        TGeoVals split{};
        CalcDtlGeoAlloc(split);
        DrawRegionalNAV(GeoNAVR, fRunStD, split);
      }
      break;
    }
    default:
      break;
  }
}

// Adds to the arrays without clearing them, so calling it twice on the same arrays doubles the
// result. The growth rules for fund and other classes are those of GetCalcLibReturns.
void TPortAllocation::CalcLibGeoReturns(std::span<double> GeoIntR, std::span<double> GeoDivR,
                                        std::span<double> GeoFDivR, std::span<double> GeoCGR,
                                        std::span<double> GeoNAVR, std::span<double> GeoROCR, int Year) const {
  for (auto a : {GeoIntR, GeoDivR, GeoFDivR, GeoCGR, GeoNAVR, GeoROCR}) CheckGeo(a);
  for (const auto& e : LibEntries(LibField(Alloc, 1))) {
    const TLibAssetSubClass* s = LibSub(e.Ind());
    if (!s) continue;
    const double a = e.Share() / 100;
    const double d = DividendRate(*s, Year);
    // Drawn before the region loop: a draw inside it would give one sub-class a different gain in
    // each region.
    const double cg = SubClassCG(*s);
    const bool fund = LibFundClasses.Contains(s->ClassInd);
    for (std::size_t r = 0; r < std::size_t(kGeoCount); ++r) {
      // Fraction of the whole allocation that this sub-class has in region r: a share of 50 with
      // 80 percent there gives 0.4.
      const double ab = a * (s->GeoAr[r] / 100);
      if (s->IncType != ALCINC_DIV) GeoIntR[r] += ab * s->Int;
      if (s->IncType != ALCINC_INT) {
        const double div = ab * d;
        GeoDivR[r] += div;
        if (s->ForeignDividend) GeoFDivR[r] += div;
      }
      if (fund) {
        GeoCGR[r] += ab * cg;
        GeoNAVR[r] += ab * s->NAV();
      } else {
        GeoNAVR[r] += ab * cg;
      }
      GeoROCR[r] += ab * s->ROC;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Regional splits

void TPortAllocation::CalcGeoAlloc(std::span<double> GeoAlloc) {
  CheckGeo(GeoAlloc);
  // The unit depends on the kind: basic and library splits are percentages, SMA and detailed ones
  // fractions of 1. A caller that handles several kinds has to convert, as GetUSGeoPercent does.
  // Kinds not listed leave the array as it was.
  switch (AllocType) {
    case PAT_Basic:
      GeoAlloc[0] = 100;
      GeoAlloc[1] = GeoAlloc[2] = GeoAlloc[3] = 0;
      break;
    case PAT_SMA: CalcSMAGeoAlloc(Alloc, GeoAlloc); break;
    case PAT_AA: CalcLibGeoAlloc(GeoAlloc); break;
    case PAT_Dtl: CalcDtlGeoAlloc(GeoAlloc); break;
    default: break;
  }
}

// Gives fractions: a share of 30 adds 0.3 to the region of its class. Entries with no positive
// share or with an unknown class are left out, so the sum can stay below 1.
void TPortAllocation::CalcSMAGeoAlloc(const std::string& sAlloc, std::span<double> GeoAlloc) {
  CheckGeo(GeoAlloc);
  Clear4(GeoAlloc);
  for (const auto& [uid, share] : SMAEntries(sAlloc)) {
    if (share <= 0) continue;
    if (const TPASMAClass* c = SMAClass(uid)) GeoAlloc[GeoIndex(c->Geo)] += share / 100;
  }
}

void TPortAllocation::CalcLibGeoAlloc(std::span<double> GeoAlloc) const {
  CheckGeo(GeoAlloc);
  Clear4(GeoAlloc);
  for (const auto& e : LibEntries(LibField(Alloc, 1))) {
    const TLibAssetSubClass* s = LibSub(e.Ind());
    if (!s) continue;
    // Both factors are percentages and only one is divided out, so the result is a percentage: a
    // share of 50 with 80 in the region adds 40.
    for (std::size_t r = 0; r < std::size_t(kGeoCount); ++r) GeoAlloc[r] += s->GeoAr[r] * e.Share() / 100;
  }
}

void TPortAllocation::CalcDtlGeoAlloc(std::span<double> GeoAlloc) const {
  CheckGeo(GeoAlloc);
  Clear4(GeoAlloc);
  for (const auto& rec : DtlRecs(Alloc)) {
    const TAssetSubClass* s = FindDtlSubClass(rec.Uid());
    if (!s) continue;
    const double share = rec.Share();
    if (s->HasImportedGeo()) {
      // Share and region are both percentages, hence two divisions: 50 and 80 add 0.4. The other
      // branch divides once because the whole share falls in one region.
      for (std::size_t r = 0; r < std::size_t(kGeoCount); ++r) GeoAlloc[r] += share * s->GeoAr[r] / 100 / 100;
    } else {
      GeoAlloc[GeoIndex(s->Geo)] += share / 100;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Fees, totals and deviation

double TPortAllocation::GetDtlFees() const {
  double fees = 0;
  for (const auto& rec : DtlRecs(Alloc))
    if (const TAssetSubClass* s = FindDtlSubClass(rec.Uid())) fees += rec.Share() / 100 * s->Fees;
  return fees;
}

// Reads fees without a draw for any kind, unlike GetReturns. The positions must match those
// GetReturns reads, or the two would report different fees.
double TPortAllocation::GetFees() const {
  switch (AllocType) {
    case PAT_Basic: return Num(GetNthToken(Alloc, ",", 6));
    case PAT_SMA: return SMAFigure(Alloc, 9);
    case PAT_AA: return Num(LibField(Alloc, 2));
    case PAT_Dtl: return GetDtlFees();
    default: return 0;
  }
}

double TPortAllocation::GetTtlReturn() {
  double IntR = 0, DivR = 0, FDivR = 0, CGR = 0, OptPrem = 0, NAVR = 0, Fees = 0, StD = 0, ROC = 0;
  // Library and detailed kinds call the sums directly, which brings in the option premium and
  // passes by the mode 0 draw in GetReturns. Basic and SMA still draw their growth in a stochastic
  // run. Fees are not subtracted.
  switch (AllocType) {
    case PAT_Basic:
    case PAT_SMA: GetReturns(IntR, DivR, FDivR, CGR, NAVR, Fees, StD, ROC, CurYear); break;
    case PAT_AA: GetCalcLibReturns(IntR, DivR, FDivR, CGR, OptPrem, NAVR, Fees, StD, ROC, CurYear); break;
    case PAT_Dtl: GetCalcDtlReturns(IntR, DivR, FDivR, CGR, OptPrem, NAVR, Fees, StD, ROC, CurYear); break;
    default: return 0;
  }
  return IntR + DivR + FDivR + CGR + NAVR + OptPrem + ROC;
}

// Reads the text as a library text without looking at AllocType, so it is meaningful only for an
// allocation of that kind.
double TPortAllocation::GetLibTtlReturn() const {
  double IntR = 0, DivR = 0, FDivR = 0, CGR = 0, OptPrem = 0, NAVR = 0, Fees = 0, StD = 0, ROC = 0;
  GetCalcLibReturns(IntR, DivR, FDivR, CGR, OptPrem, NAVR, Fees, StD, ROC, CurYear);
  return IntR + DivR + FDivR + CGR + NAVR + OptPrem + ROC;
}

// Basic and SMA read a stored figure. The other two run the full return sums just for StD, and in
// stochastic mode 1 this uses up one draw per sub-class found.
double TPortAllocation::GetTotalStDev() {
  double IntR = 0, DivR = 0, FDivR = 0, CGR = 0, OptPrem = 0, NAVR = 0, Fees = 0, StD = 0, ROC = 0;
  switch (AllocType) {
    case PAT_Basic: return Num(GetNthToken(Alloc, ",", 5));
    case PAT_SMA: return SMAFigure(Alloc, 11);
    case PAT_AA: GetCalcLibReturns(IntR, DivR, FDivR, CGR, OptPrem, NAVR, Fees, StD, ROC, CurYear); return StD;
    case PAT_Dtl: GetCalcDtlReturns(IntR, DivR, FDivR, CGR, OptPrem, NAVR, Fees, StD, ROC, CurYear); return StD;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// U.S. parts

double TPortAllocation::GetSMAUSCurrencyPercent() const {
  double sum = 0;
  for (const auto& [uid, share] : SMAEntries(Alloc)) {
    if (share <= 0) continue;
    const TPASMAClass* c = SMAClass(uid);
    // An SMA class is judged by its region; the result is a fraction, so a U.S. class with a share
    // of 30 adds 0.3.
    if (c && c->Geo == GEO_US) sum += share / 100;
  }
  return sum;
}

double TPortAllocation::GetLibUSCurrencyPercent() const {
  double sum = 0;
  for (const auto& e : LibEntries(LibField(Alloc, 1))) {
    const double share = e.Share();
    if (share <= 0) continue;
    const TLibAssetSubClass* s = LibSub(e.Ind());
    // All or nothing by main region: a share of 30 with 60 percent in the U.S. adds the full 0.3,
    // and one with 40 percent there and 60 in Canada adds nothing.
    if (s && MainRegionIsUS(s->GeoAr)) sum += share / 100;
  }
  return sum;
}

double TPortAllocation::GetDtlUSCurrencyPercent() const {
  double sum = 0;
  for (const auto& rec : DtlRecs(Alloc)) {
    const double share = rec.Share();
    if (share <= 0) continue;
    const TAssetSubClass* s = FindDtlSubClass(rec.Uid());
    // Detailed sub-classes carry a currency of their own, so this goes by Currency and not by
    // region.
    if (s && s->Currency == CRN_US) sum += share / 100;
  }
  return sum;
}

double TPortAllocation::GetUSCurrencyPercent() const {
  switch (AllocType) {
    case PAT_SMA: return GetSMAUSCurrencyPercent();
    case PAT_AA: return GetLibUSCurrencyPercent();
    case PAT_Dtl: return GetDtlUSCurrencyPercent();
    default: return 0;
  }
}

double TPortAllocation::GetLibUSGeoEstatePercent() const {
  double sum = 0;
  for (const auto& e : LibEntries(LibField(Alloc, 1))) {
    const TLibAssetSubClass* s = LibSub(e.Ind());
    // Counts only the U.S. part of each share, unlike the currency figure: a share of 50 with 40
    // percent in the U.S. adds 0.2. Sub-classes with ClassInd 3 are left out.
    if (s && s->ClassInd != 3) sum += e.Share() / 100 * s->GeoAr[GEO_US] / 100;
  }
  return sum;
}

double TPortAllocation::GetDtlUSGeoEstatePercent() const {
  double sum = 0;
  for (const auto& rec : DtlRecs(Alloc)) {
    const double share = rec.Share();
    if (share <= 0) continue;
    const TAssetSubClass* s = FindDtlSubClass(rec.Uid());
    // Goes by the sub-class's single region and counts the whole share; an imported regional split
    // is not consulted. The class left out is ClassInd 4 here, not 3 as for library sub-classes.
    if (s && s->Geo == GEO_US && s->ClassInd != 4) sum += share / 100;
  }
  return sum;
}

double TPortAllocation::GetUSGeoEstatePercent() const {
  switch (AllocType) {
    // SMA counts every U.S. class, with no class left out.
    case PAT_SMA: {
      TGeoVals g{};
      CalcSMAGeoAlloc(Alloc, g);
      return g[GEO_US];
    }
    case PAT_AA: return GetLibUSGeoEstatePercent();
    case PAT_Dtl: return GetDtlUSGeoEstatePercent();
    default: return 0;
  }
}

double TPortAllocation::GetLibUSForEstatePercent() const {
  double sum = 0;
  for (const auto& e : LibEntries(LibField(Alloc, 1))) {
    const TLibAssetSubClass* s = LibSub(e.Ind());
    // Both numbers must match, so at most one library sub-class index, 16, can count, and it does
    // so with its full share.
    if (s && s->ClassInd == 2 && s->Ind == 16) sum += e.Share() / 100;
  }
  return sum;
}

double TPortAllocation::GetDtlUSForEstatePercent() const {
  double sum = 0;
  for (const auto& rec : DtlRecs(Alloc)) {
    const double share = rec.Share();
    if (share <= 0) continue;
    const TAssetSubClass* s = FindDtlSubClass(rec.Uid());
    // Detailed holdings are picked by class and region, since they have no counterpart of the
    // library's fixed index.
    if (s && s->ClassInd == 2 && s->Geo == GEO_US) sum += share / 100;
  }
  return sum;
}

double TPortAllocation::GetUSForEstatePercent() const {
  switch (AllocType) {
    case PAT_AA: return GetLibUSForEstatePercent();
    case PAT_Dtl: return GetDtlUSForEstatePercent();
    default: return 0;
  }
}

double TPortAllocation::GetUSGeoPercent() const {
  TGeoVals g{};
  switch (AllocType) {
    case PAT_SMA: CalcSMAGeoAlloc(Alloc, g); return g[GEO_US];
    // Brings the library percentage down to a fraction, so that all kinds answer in the same unit.
    case PAT_AA: CalcLibGeoAlloc(g); return g[GEO_US] / 100;
    case PAT_Dtl: CalcDtlGeoAlloc(g); return g[GEO_US];
    default: return 0;  // a basic allocation is all Canadian
  }
}

// ---------------------------------------------------------------------------------------------
// T-class gains, turnover

void TPortAllocation::GetLibTClassGeoCGRate(std::span<double> GeoAlloc) const {
  CheckGeo(GeoAlloc);
  Clear4(GeoAlloc);
  for (const auto& e : LibEntries(LibField(Alloc, 1))) {
    const double share = e.Share();
    if (share <= 0) continue;
    const TLibAssetSubClass* s = LibSub(e.Ind());
    if (!s || !s->TClass) continue;
    // For a share of 50, 80 percent in the region and a CG of 6, this adds 2.4. It uses the stored
    // CG, so the result does not vary in a stochastic run.
    for (std::size_t r = 0; r < std::size_t(kGeoCount); ++r) GeoAlloc[r] += share * (s->GeoAr[r] / 100 * s->CG) / 100;
  }
}

void TPortAllocation::GetDtlTClassGeoCGRate(std::span<double> GeoAlloc) const {
  CheckGeo(GeoAlloc);
  Clear4(GeoAlloc);
  for (const auto& rec : DtlRecs(Alloc)) {
    const double share = rec.Share();
    if (share <= 0) continue;
    const TAssetSubClass* s = FindDtlSubClass(rec.Uid());
    if (!s || !s->TClass) continue;
    if (s->HasImportedGeo()) {
      for (std::size_t r = 0; r < std::size_t(kGeoCount); ++r)
        GeoAlloc[r] += share * (s->GeoAr[r] / 100 * s->CG) / 100;
    } else {
      // Without an imported split the whole gain falls in one region: a share of 50 and a CG of 6
      // add 3.
      GeoAlloc[GeoIndex(s->Geo)] += share * s->CG / 100;
    }
  }
}

void TPortAllocation::GetTClassGeoCGRate(std::span<double> GeoAlloc) const {
  CheckGeo(GeoAlloc);
  // Basic, SMA and other kinds reach neither call below, so this is what makes their answer 0 in
  // every region.
  Clear4(GeoAlloc);
  if (AllocType == PAT_Dtl) GetDtlTClassGeoCGRate(GeoAlloc);
  if (AllocType == PAT_AA) GetLibTClassGeoCGRate(GeoAlloc);
}

double TPortAllocation::GetSMATurnOverRate() const { return SMAFigure(Alloc, 14); }

double TPortAllocation::GetLibAverageTurnoverRate() const {
  const std::string t = GetLibTurnOverRate();
  auto [bySubClass, byHeader] = ptt::SplitFirst(t, "=");
  double result = 0;
  // In a turnover text the value after the ":" is a rate, so Share() returns the rate here, and
  // the weight comes from this allocation's share in the sub-class. A share of 40 at a rate of 10
  // adds 4.
  for (const auto& e : LibEntries(bySubClass)) result += GetLibSubClsShare(e.Ind()) * e.Share() / 100;
  // Entries after the "=" are keyed by header, so their weight is the allocation's share under
  // that header. Both parts add into one sum, which is rounded once at the end.
  for (const auto& e : LibEntries(byHeader)) result += GetLibHrdSubClsShare(TByteSet{e.Ind()}) * e.Share() / 100;
  return RoundToDecimals(result, 2);
}

}  // namespace zq

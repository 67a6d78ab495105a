#pragma once
// The trust return of one year (the year engine's steps 1 to 17): small readers and writers shared
// by the return's sources, and the values that several of its steps compute again from the lines
// and the value record (the portfolio gains base, the current-year share of the tax, the province).
//
// A line is the current trust's line account of YearCalc; a named account is any balance account
// read by name for YearCalc and the trust's party ID (0 when missing).
#include <cstdint>
#include <string>

#include "foundation/ZQFnDecl_AcNum.h"

namespace zq {

class TFinItem;
class TrustRunContext;

struct TGqReturn {
  TrustRunContext& c;
  explicit TGqReturn(TrustRunContext& ac) : c(ac) {}

  // The line's value; 0 when it has none.
  double L(TAcNum Line) const;
  // Sets / adds to the line's value of the year; the line's account and its year entry are made
  // when the line tables hold none yet.
  void Set(TAcNum Line, double Val) const;
  void Sum(TAcNum Line, double Val) const;
  // A named account of YearCalc (YearOffset years away); 0 when missing.
  double N(const std::string& Name, std::int32_t YearOffset = 0) const;
  void SetN(const std::string& Name, double Val) const;
  void SumN(const std::string& Name, double Val) const;
  // Posts Val to the item: its account (the entry ID as text) takes Val for the trust, and the
  // account's year records the item with Owner.
  void Post(TFinItem* Item, double Val, std::int32_t Owner) const;
  // The first item of the entry owned by the trust; nil when none.
  TFinItem* Owned(std::int32_t EntryID) const;
};

// The trust's cash moved into its accounts in the year: the transfers ("E_PT") and the automatic
// contributions from its spare cash, which an account counts in the year's non-registered portion
// ("NR_PT"). Both leave the value the trust carries on.
inline double GqTransfersIntoAccounts(const TGqReturn& r) { return r.N("E_PT") + r.N("NR_PT"); }

// The trust is taxed at graduated rates at the end of its taxation year.
bool GqHasGraduatedRates(const TrustRunContext& c);
// The top-bracket threshold of the year: 246,752 indexed by the government inflation series.
double GqTopThreshold(const TrustRunContext& c);
// The province entry of the trust's residence in YearCalc; 0 without a residence.
std::int32_t GqProvinceID(const TrustRunContext& c);
// The portfolio gains base of the year: the full-year value growth and next year's gains.
double GqPortfolioGainsBase(const TrustRunContext& c);
// The share of the year's taxable income that the capital gains above the portfolio's do not
// explain: min(1, max(T01 - rate x base, 0) / T50), 0 when T50 is 0.
double GqCurrentYearShare(const TrustRunContext& c);
// A setting of an item read as a number with "." (0 when missing or not a number; 0 without item).
double GqSetting(const TFinItem* Item, const std::string& Name);
// Sum over bands: p on the first a, q on the next b, s on the rest, capped at Cap.
double GqBandCredit(double Amount, double a, double b, double p, double q, double s, double Cap);
// The federal credit on political contributions.
double GqFederalPoliticalCredit(double Contribution);

}  // namespace zq

namespace zq {

// One loss pool of the trust through the model's pool service: "CRDUSE_<Kind>" asked, "AV_<Kind>1"
// added, "CALC_<Kind>" the ledger, "AV_", "CL_" and (WithExpiry) "EX_<Kind>" of the year written.
void GqLossPool(TrustRunContext& c, bool FirstRun, const std::string& Kind, std::int32_t Window, bool WithExpiry,
                std::uint8_t UseType);
// The deemed-disposition form applies in YearCalc.
bool GqDeemedDispositionShown(const TrustRunContext& c);

// Writes the province's form for the trust's year and gives its provincial tax; 0 and no line
// for a province without a form.
double GqProvincialTaxOf(TrustRunContext& c, std::int32_t ProvinceID);
// The provincial tax of the year as the province's form left it (its last line); 0 without a form.
double GqProvincialTaxAmount(TrustRunContext& c);

}  // namespace zq

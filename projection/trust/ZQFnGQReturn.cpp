// Readers and writers of the trust return and the values several of its steps share.
#include "projection/trust/ZQFnGQReturn.h"

#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"
#include "projection/trust/ZQFnGQRunContext.h"

namespace zq {

// Reads and writes the trust return's balance accounts for YearCalc and the trust's party ID, and
// derives the values that several steps share. Lines are written through the run context's line
// tables, while named accounts are looked up in the balance by name on each call. The free
// functions below build on these readers and on the model's tax values.
double TGqReturn::L(TAcNum Line) const { return c.TrustLineValue(Line, 0); }

namespace {

TAccountDate* GqLineDate(TrustRunContext& c, TAcNum Line) {
  // d and a refer to slots in the line tables, so what is found here is kept for the next write. A
  // filled slot is used without checking its year, so the tables must belong to YearCalc.
  TAccountDate*& d = c.Lines.LineDates[Line];
  if (!d) {
    TAccount*& a = c.Lines.LineAccounts[Line];
    if (!a) a = c.md->Balance->FindOrAdd(AcNumNames[Line]);
    d = a->FindOrAdd(c.YearCalc);
  }
  return d;
}

}  // namespace

void TGqReturn::Set(TAcNum Line, double Val) const { GqLineDate(c, Line)->SetVal(c.PartyID, Val); }
void TGqReturn::Sum(TAcNum Line, double Val) const { GqLineDate(c, Line)->SumVal(c.PartyID, Val); }

// Reading creates no account, unlike SetN and SumN, which add the account and its year when
// missing.
double TGqReturn::N(const std::string& Name, std::int32_t YearOffset) const {
  return c.md->Balance->FindVal(Name, c.YearCalc + YearOffset, c.PartyID, 0);
}
void TGqReturn::SetN(const std::string& Name, double Val) const {
  c.md->Balance->FindOrAdd(Name)->FindOrAdd(c.YearCalc)->SetVal(c.PartyID, Val);
}
void TGqReturn::SumN(const std::string& Name, double Val) const {
  c.md->Balance->FindOrAdd(Name)->FindOrAdd(c.YearCalc)->SumVal(c.PartyID, Val);
}

void TGqReturn::Post(TFinItem* Item, double Val, std::int32_t Owner) const {
  if (!Item || !Item->Entry()) return;
  TAccountDate* d = c.md->Balance->FindOrAdd(IntToStr(Item->Entry()->EntryID))->FindOrAdd(c.YearCalc);
  // The account value is set, not added to: a second item of the same entry replaces the first
  // one's amount for the year.
  d->SetVal(c.PartyID, Val);
  d->AddFinItem(c.PartyID, Val, Item->ItemID(), false, Owner);
}

TFinItem* TGqReturn::Owned(std::int32_t EntryID) const { return c.md->FindByEntryIDOwned({EntryID}, c.PartyID); }

bool GqHasGraduatedRates(const TrustRunContext& c) {
  return c.Trust && c.Trust->HasGraduatedTaxRates(c.Trust->EndOfCalcYear);
}

double GqTopThreshold(const TrustRunContext& c) { return c.md->InflateTaxValue(DonationTopThreshold, c.YearCalc); }

std::int32_t GqProvinceID(const TrustRunContext& c) {
  if (!c.md->Residences) return 0;
  return c.md->Residences->Find(c.PartyID, c.YearCalc, true);
}

double GqPortfolioGainsBase(const TrustRunContext& c) {
  const double full = c.ValRec ? c.ValRec->Y.PN_FullVal : 0;
  return full + c.md->Balance->FindVal("CGNextYear", c.YearCalc, c.PartyID, 0);
}

double GqCurrentYearShare(const TrustRunContext& c) {
  TGqReturn r(const_cast<TrustRunContext&>(c));
  const double t50 = r.L(anT50);
  if (t50 == 0) return 0;
  const double rate = c.md->GetCGRATE(c.YearCalc);
  // With T01 30,000, a rate of 0.5, a gains base of 20,000 and T50 40,000, the share is (30,000 -
  // 10,000) / 40,000 = 0.5.
  return std::min(1.0, std::max(r.L(anT01) - rate * GqPortfolioGainsBase(c), 0.0) / t50);
}

double GqSetting(const TFinItem* Item, const std::string& Name) {
  if (!Item) return 0;
  return StrToFloatDefDot(Item->SpecProps().Values(Name), 0);
}

// a and b are band widths, not limits. With a 100, b 200 and rates 0.75, 0.5 and 0.3, an Amount of
// 350 gives 75 + 100 + 15 = 190 before the cap.
double GqBandCredit(double Amount, double a, double b, double p, double q, double s, double Cap) {
  if (Amount <= 0) return 0;
  const double v = p * std::min(Amount, a) + q * std::clamp(Amount - a, 0.0, b) + s * std::max(Amount - a - b, 0.0);
  return std::min(Cap, v);
}

double GqFederalPoliticalCredit(double Contribution) {
  const double c = Contribution;
  // A contribution of 1,000 gives 300 + 175 + 83.325 = 558.325; the cap of 650 is reached at about
  // 1,275.
  const double v = 0.75 * std::min(c, 400.0) + 0.5 * std::min(std::max(c - 400, 0.0), 350.0) +
                   0.3333 * std::max(c - 750, 0.0);
  return v >= 650 ? 650 : v;
}

}  // namespace zq

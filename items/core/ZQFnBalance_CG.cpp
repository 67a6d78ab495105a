// Capital-gains pools of the parties (TCGManager) and the balance's credit years.
#include <cmath>
#include <cstdlib>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "items/core/ZQFnBalance.h"

namespace zq {

namespace {

// x capped by c: x when x is not above c, else c (also c when either is not a number).
double CappedBy(double x, double c) { return x <= c ? x : c; }

// An empty set means no filter, so callers that pass no types act on every record.
bool Selected(TCGTypeSet set, TCGType t) { return set.Empty() || set.Contains(t); }

}  // namespace

TCGManager::TCGManager(double aCGRate50, TModelData* amd) : fmd(amd), fCGRate50(aCGRate50) {}

// Starts a new run: the records go, and the allowance that AddCG and AddSharesCG draw down is
// refilled. Exactly -1 asks for kRuleAmount; 0 is a real value and leaves no allowance.
void TCGManager::Clear(double aReplCGRule250000Amount) {
  fCGarray.clear();
  fCGRule250000Amount = aReplCGRule250000Amount == -1 ? kRuleAmount : aReplCGRule250000Amount;
}

double TCGManager::YearRate(std::int32_t Year) const { return fmd ? fmd->GetCGRATE(Year) : kDefaultCGRate; }

void TCGManager::AddCGRec(TCGType Kind, double Amount, double Rate, double Additional) {
  // Drops a record only when both figures lie within 10 of zero, so a small amount with a large
  // addition is kept.
  if (std::fabs(Amount) <= 10 && std::fabs(Additional) <= 10) return;
  fCGarray.push_back(TCGRec{Kind, Amount, Amount, Rate, Additional});
}

// Splits the gain at what is left of the allowance. With 250000 left and a gain of 400000, 250000
// enters at fCGRate50 and 150000 at the year's rate. A loss takes nothing from the allowance and
// goes whole into the last record.
void TCGManager::AddCG(std::int32_t aYear, double aCGVal, double aCG50Val, TCGType aCGType,
                       double aAdditionalAmount) {
  // Measured against the allowance before the gain reduces it, and does not itself use any up.
  const double addIn = CappedBy(MaxZero(aAdditionalAmount), fCGRule250000Amount);
  const double cgIn = CappedBy(MaxZero(aCGVal), fCGRule250000Amount);
  fCGRule250000Amount -= cgIn;
  if (aCGType == T_CGD) {
    AddCGRec(T_CGD50, aCG50Val, fCGRate50, 0);
    AddCGRec(T_CGD, cgIn, fCGRate50, 0);
  } else {
    AddCGRec(aCGType, aCG50Val + cgIn, fCGRate50, addIn);
  }
  AddCGRec(aCGType, aCGVal - cgIn, YearRate(aYear), MaxZero(aAdditionalAmount - addIn));
}

void TCGManager::AddSecDonCG(std::int32_t aYear, double aCGVal) {
  // The gain sits only in the additional amount, so SumAdditions counts it while Sum and Reduce
  // see zero.
  AddCGRec(T_CGCHSEC, 0, YearRate(aYear), aCGVal);
}

void TCGManager::AddSharesCG(std::int32_t aYear, double aCGVal, double aCG50Val,
                             double aCGValNotLCGEDed, double aLCGEMax50, double aLCGEMax,
                             double aLCGEVal, double aCEIAmount, const TAccountVal* aAVCEICredit,
                             TAccountDate* aADCEILeft, std::int32_t aPartyID) {
  const double CG = aCGVal, G50 = aCG50Val, M50 = aLCGEMax50, M = aLCGEMax, CA = aCEIAmount;
  double N = aCGValNotLCGEDed, L = aLCGEVal;
  double u = 0, x = 0;
  const double rate = YearRate(aYear);
  if (aYear == 2024) {
    const double L0 = L;
    double t = 0;
    // Gives the G50 part its proportional share of N. With N 40000, CG 300000 and G50 100000, t is
    // 10000, leaving u at 90000 and N at 30000. The test on G50 avoids dividing zero by zero.
    if (!(G50 <= 0)) t = CappedBy(N * G50 / (CG + G50), G50);
    u = MaxZero(G50 - t);
    N = N - t;
    x = MaxZero(CG - N);
    const double y = CappedBy(MaxZero(L), M50);
    t = CappedBy(y, u);
    L = L - t;
    // From here u holds the part already recorded as T_CGD50, so that w below is the rest of G50.
    u = t;
    AddCGRec(T_CGD50, t, fCGRate50, 0);
    if (!(M50 < L0)) L = L + MaxZero(M - M50);
  } else {
    x = MaxZero(CG - N);
  }
  const double w = G50 - u;
  // Must be worked out before x is capped by L: it needs the excess of x over L, which would be
  // zero afterwards.
  const double c = CappedBy(MaxZero(MaxZero(x) - L), CA);
  const double t = (c > 0 && aAVCEICredit) ? CappedBy(c, aAVCEICredit->fVal) : 0;
  x = x < L ? x : L;
  AddCGRec(T_CGSHD, x, rate, 0);
  AddCGRec(T_CGSH, t, rate / 2, 0);
  AddCGRec(T_CGSH, w, fCGRate50, 0);
  const double r = CappedBy(MaxZero(N), fCGRule250000Amount);
  fCGRule250000Amount -= r;
  AddCGRec(T_CGSH, r, fCGRate50, 0);
  double rest = CG - x - t - r;
  // Only a gain is floored at zero; a negative CG keeps its sign and is recorded as a loss.
  if (!(CG < 0)) rest = MaxZero(rest);
  AddCGRec(T_CGSH, rest, rate, 0);
  if (aADCEILeft && aAVCEICredit) aADCEILeft->SetVal(aPartyID, aAVCEICredit->fVal - t);
}

// Consumes records from the newest back. With aApplyInclRate the request is in included amounts:
// asking 300 of a 1000 record at rate 0.5 takes d = 300 and lowers Amount by 600, reporting 600
// and 300. A maximum of -1 means no limit.
void TCGManager::Reduce(double aReduceAmount, TCGTypeSet aInclTypes, bool aApplyInclRate,
                        double aReduceAmountMaxBeforeInclRate, double& aReducedAmount,
                        double& aReducedInclRateAmount) {
  double R = aReduceAmount, Cap = aReduceAmountMaxBeforeInclRate;
  aReducedAmount = 0;
  aReducedInclRateAmount = 0;
  for (auto it = fCGarray.rbegin(); it != fCGarray.rend(); ++it) {
    TCGRec& rec = *it;
    if (!Selected(aInclTypes, rec.CGType)) continue;
    double avail = rec.Amount;
    // The limit is in amounts before the rate, so it has to be applied ahead of the
    // multiplication.
    if (Cap != -1) avail = CappedBy(avail, Cap);
    if (aApplyInclRate) avail *= rec.InclusionRate;
    const double d = CappedBy(avail, R);
    R -= d;
    // A zero rate would make the division fail, so d is then used as it stands.
    const bool divide = aApplyInclRate && rec.InclusionRate > 0;
    rec.Amount -= divide ? d / rec.InclusionRate : d;
    const double before = aReducedAmount;
    if (aApplyInclRate) {
      aReducedAmount += divide ? d / rec.InclusionRate : d;
      aReducedInclRateAmount += d;
    } else {
      aReducedAmount += d;
      aReducedInclRateAmount += d * rec.InclusionRate;
    }
    // Lowers the limit by the growth in aReducedAmount, not by d, because d may be in included
    // units.
    if (Cap != -1) Cap -= aReducedAmount - before;
  }
}

// Gives back earlier reductions, oldest record first, with InitAmount as the ceiling. For a 1000
// record at rate 0.5 reduced to 400, the room is 300 included; returning 200 raises Amount by 400
// to 800.
void TCGManager::BackReduction(double aReduceAmount, TCGTypeSet aInclTypes, bool aApplyInclRate,
                               double& aReducedAmount, double& aReducedInclRateAmount) {
  double R = aReduceAmount;
  aReducedAmount = 0;
  aReducedInclRateAmount = 0;
  for (TCGRec& rec : fCGarray) {
    if (!Selected(aInclTypes, rec.CGType)) continue;
    double room = rec.InitAmount - rec.Amount;
    if (aApplyInclRate) room *= rec.InclusionRate;
    const double d = CappedBy(room, R);
    const bool divide = aApplyInclRate && rec.InclusionRate > 0;
    rec.Amount += divide ? d / rec.InclusionRate : d;
    if (aApplyInclRate) {
      aReducedAmount += divide ? d / rec.InclusionRate : d;
      aReducedInclRateAmount += d;
    } else {
      aReducedAmount += d;
      aReducedInclRateAmount += d * rec.InclusionRate;
    }
    R -= d;
  }
}

// InitAmount and AdditionalAmount stay, so an initial Sum and SumAdditions are unchanged and
// BackReduction can still restore the amounts.
void TCGManager::ReduceToZero(TCGTypeSet aInclTypes) {
  for (TCGRec& rec : fCGarray)
    if (Selected(aInclTypes, rec.CGType)) rec.Amount = 0;
}

double TCGManager::Sum(bool aInitial, bool aApplyInclRate, TCGTypeSet aInclTypes,
                       bool aReversRate) const {
  double s = 0;
  for (const TCGRec& rec : fCGarray) {
    if (!Selected(aInclTypes, rec.CGType)) continue;
    double v = aInitial ? rec.InitAmount : rec.Amount;
    // aReversRate matters only together with aApplyInclRate: 1000 at rate 0.75 then adds 250, the
    // part not included.
    if (aApplyInclRate) v *= aReversRate ? 1 - rec.InclusionRate : rec.InclusionRate;
    s += v;
  }
  return s;
}

double TCGManager::SumAdditions(TCGTypeSet aInclTypes) const {
  double s = 0;
  for (const TCGRec& rec : fCGarray)
    if (Selected(aInclTypes, rec.CGType)) s += rec.AdditionalAmount * rec.InclusionRate;
  return s;
}

// ---------------------------------------------------------------------------------------------
// The balance's part

TCGManager* TBalance::GetPartyCGManager(std::int32_t PartyID) {
  // Creates the party's manager on first request. The list keeps ownership, so callers must not
  // delete the pointer.
  auto& slot = fCGManagersList[PartyID];
  if (!slot) slot = std::make_unique<TCGManager>(0.5, md);
  return slot.get();
}

namespace {

// A line's text read as an integer; 0 when it is not one.
std::int32_t LinePeopleID(const std::string& s) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  // Requires the number to run to the end of the text: "12" gives 12, "12a" gives 0.
  if (s.empty() || !end || *end != '\0') return 0;
  return std::int32_t(v);
}

}  // namespace

// Sets each party's opening credit. At iDate 0 it comes from the party's TD_CG entry or the year's
// maximum; later it is last year's CGExemp, inflated, so that year must already be stored.
void TBalance::InitCGCredit(std::int32_t aYear, std::int32_t iDate) {
  adCGCredit->Clear();
  if (!md) throw Exception("The balance belongs to no plan model");
  for (int i = 0; i < Portfolios.Count(); ++i) {
    const std::int32_t pid = LinePeopleID(Portfolios.Strings(i));
    TFinItem* item = CLGItems.Find(pid);
    double value = 0;
    if (iDate == 0) {
      const double maxVal = md->TD_CG_MAX(aYear);
      value = item ? StrToFloatDefDot(item->SpecProps().Values("TD_CG"), maxVal) : maxVal;
    } else {
      value = FindVal("CGExemp", aYear - 1, pid, 0);
      const bool farm = item && LinePeopleID(item->SpecProps().Values("TD_CG_FARM")) != 0;
      value = md->InflateTD_CG(value, farm, aYear);
      if (item) {
        const std::string ot = item->SpecProps().Values("TD_CG_OT");
        if (!ot.empty()) {
          TIndDblList l;
          l.SetAsString(ot);
          // An entry for this exact year replaces the inflated value; other years leave it alone.
          if (l.Find(aYear)) value = l.GetVal(aYear);
        }
      }
    }
    adCGCredit->Add(pid, value);
    FindOrAdd("CGExempB")->FindOrAdd(aYear)->SetVal(pid, value);
  }
}

// Carries last year's GEILeft forward and adds 200000 in each year from 2025 to 2034, both
// included: 150000 left from 2025 opens 2026 at 350000.
void TBalance::InitCEICredit(std::int32_t aYear, std::int32_t /*iDate*/) {
  adGEICredit->Clear();
  for (int i = 0; i < Portfolios.Count(); ++i) {
    const std::int32_t pid = LinePeopleID(Portfolios.Strings(i));
    double value = FindVal("GEILeft", aYear - 1, pid, 0);
    if (aYear >= 2025 && aYear <= 2034) value += 200000;
    adGEICredit->Add(pid, value);
  }
}

}  // namespace zq

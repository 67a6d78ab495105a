// Trust distributions, their allocations by income type and the trust's automatic-withdrawal
// record.
#include "items/more/ZQFnTrustItems.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

// Holds what a trust pays out, split by income type, as yearly nominal values plus payments keyed
// by month-end day. A distribution item indexes its child allocations by type after loading, and
// its totals are sums over that index. Each allocation reads its settings from text properties,
// decides how a given year is determined, spreads a yearly amount over the month ends and sums
// those again for a taxable year or a date range. A separate record keeps withdrawal amounts per
// year and party as packed text. Payments dated before CurDate are left out of sums unless the
// caller asks for the full period.
TItemClass TTrustDistributions::ClassInfo() { return ItemClassOf(icl::TTrustDistributions); }
TItemClass TTrustDistributionsToBeneficiary::ClassInfo() {
  return ItemClassOf(icl::TTrustDistributionsToBeneficiary);
}
TItemClass TTrBenefAllocation::ClassInfo() { return ItemClassOf(icl::TTrBenefAllocation); }
TItemClass TTrAutoWD::ClassInfo() { return ItemClassOf(icl::TTrAutoWD); }

TTrustIncTypesSet DistributableIncomeTypes() {
  return {TIT_ELIGDIV, TIT_ORDINDIV, TIT_INCOME, TIT_CAPITAL, TIT_CAPITALGAINS, TIT_CDADIV, TIT_QSBSHARES,
          TIT_BUSINCOME};
}
// Capital is taken out because it goes to the capital beneficiaries;
// SetPayAllForDistributionsFromDemDispYear makes the same split when it looks up beneficiaries.
TTrustIncTypesSet IncomeBeneficiaryIncomeTypes() {
  return DistributableIncomeTypes() - TTrustIncTypesSet{TIT_CAPITAL};
}
TTrustIncTypesSet CapitalIncomeTypes() { return {TIT_CAPITAL}; }
// Cash types stay apart from the distributable ones: GetAddToBalance is false for them, and
// UpdateForMonthlyPayments handles each in its own branch.
TTrustIncTypesSet CashIncomeTypes() { return {TIT_CASH, TIT_PNCASH}; }

namespace {

// The last moment of a month.
TDateTime TrEndOfMonth(int y, int m) {
  return EncodeDate(y, m, DaysInAMonth(y, m)) + EncodeTime(23, 59, 59, 999);
}

// A whole number of a settings text; Def when empty, not a number or out of the 32-bit range.
std::int32_t TrTrInt(const std::string& s, std::int32_t Def) {
  if (s.empty()) return Def;
  // NAN as the fallback makes unreadable text fail the finite test below. The range is tested
  // before the cast because converting an out-of-range double to an integer is undefined.
  // Fractions are cut toward zero, so "3.9" gives 3.
  const double v = StrToFloatDefDot(s, NAN);
  if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return Def;
  return static_cast<std::int32_t>(std::trunc(v));
}
double TrTrNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}

// The first month end and the last day of the taxable year holding dt; the calendar year when
// there is no trust.
void TrTaxYear(const TTrust* Trust, TDateTime dt, bool TaxableYear, TDateTime& S, TDateTime& E) {
  if (Trust) {
    // S comes back as a month end, not as the first day of the year, since the payments are keyed
    // by month ends.
    Trust->GetStartAndEndOfTheTaxableYear(dt, TaxableYear, S, E);
  } else {
    S = EncodeDate(YearOf(dt), 1, 31);
    E = EncodeDate(YearOf(dt), 12, 31);
  }
}

// The month end after the month end d.
TDateTime TrNextMonthEnd(TDateTime d) {
  // Adding a month to 28 February gives 28 March, so the result is moved on to the real end of its
  // month, 31 March.
  const TDateTime n = IncMonth(d, 1);
  return TrEndOfMonth(YearOf(n), MonthOf(n));
}

// The whole-day number used as key in the payment lists. Dropping the time lets a month end at
// 23:59:59.999 equal the same day at midnight.
std::int32_t TrKey(TDateTime d) { return static_cast<std::int32_t>(std::trunc(d)); }

// Every month end from First to Last (whole days compared).
template <class F>
void TrWalkMonths(TDateTime First, TDateTime Last, F f) {
  int guard = 0;
  // The guard ends the walk after 1,200 months, however far away Last is. First is moved to the
  // end of its own month before the walk starts.
  for (TDateTime d = TrEndOfMonth(YearOf(First), MonthOf(First)); TrKey(d) <= TrKey(Last) && guard < 1200;
       d = TrNextMonthEnd(d), ++guard)
    f(d);
}

// Strictly before: a payment falling on CurDate itself still counts as ahead.
bool TrBeforePlanDate(TDateTime d) { return TrKey(d) < CurDate; }

// The sum of the values of List at the month ends from First to Last (as TrWalkMonths gives
// them) whose day Keep accepts, in ascending order. The list holds few values in the range, so
// its records there are read instead of every month: a record counts when its day is a month end,
// the month ends counted on from the first one by the lengths of the months.
template <class F>
double TrSumMonthEnds(const TIndDblList& List, TDateTime First, TDateTime Last, F Keep) {
  int y = 0, m = 0, d = 0;
  DecodeDate(First, y, m, d);
  std::int32_t monthEnd = TrKey(TrEndOfMonth(y, m));
  const std::int32_t first = monthEnd, last = TrKey(Last);
  double r = 0;
  // The walk stops after 1,200 months; so long a range is walked.
  if (last - first > 36000) {
    TrWalkMonths(First, Last, [&](TDateTime d) {
      if (Keep(TrKey(d))) r += List.GetVal(TrKey(d));
    });
    return r;
  }
  int i = 0;
  // Start at the position found for the first month end. The loop relies on ascending keys: it
  // stops at the first record past the range, and monthEnd only moves forward.
  List.Find(first, i);
  for (; i < List.Count(); ++i) {
    const TIndDblObjRec* rec = List.Items(i);
    if (rec->Ind > last) break;
    // Carries monthEnd up to the record. From 31 January to a record on 31 March it adds 28 (or
    // 29) days and then 31, and the days match. For a record on 15 March it also stops at 31
    // March, so that record is not counted.
    while (rec->Ind > monthEnd) {
      if (++m > 12) {
        m = 1;
        ++y;
      }
      monthEnd += DaysInAMonth(y, m);
    }
    if (rec->Ind == monthEnd && Keep(rec->Ind)) r += rec->Val;
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Distributions

template <class F>
void TTrustDistributions::ForTypes(TTrustIncTypesSet IncTypes, F f) const {
  // Going through the type numbers, not the map, gives a fixed order. Types without an allocation
  // are skipped, so they add nothing to the sums built on this.
  for (int t = 0; t < 16; ++t) {
    if (!IncTypes.Contains(static_cast<TTrustIncomeType>(t))) continue;
    auto it = dcAllocItems.find(t);
    if (it != dcAllocItems.end() && it->second) f(it->second);
  }
}

void TTrustDistributions::AfterLoaded() {
  TFinItem::AfterLoaded();
  // Rebuilt from scratch so no pointer from an earlier load stays behind. The map only points at
  // items held in Children. It needs each child's IncomeType to be decoded by now, and if two
  // children share a type the later one wins.
  dcAllocItems.clear();
  for (TFinItem* c : Children)
    if (auto* a = ItemAs<TTrBenefAllocation>(c)) dcAllocItems[a->IncomeType] = a;
}

// Returns null when the type has no allocation, so callers must test the result.
TTrBenefAllocation* TTrustDistributions::GetAllocItem(TTrustIncomeType aIncomeType) const {
  auto it = dcAllocItems.find(aIncomeType);
  return it == dcAllocItems.end() ? nullptr : it->second;
}

double TTrustDistributions::AllocationsPayValsByYear(TTrustIncTypesSet IncTypes, TDateTime EndOfYear,
                                                     const TTrust* Trust, bool TaxableYear,
                                                     bool FullYear) const {
  double r = 0;
  ForTypes(IncTypes, [&](TTrBenefAllocation* a) { r += a->PayValByYear(EndOfYear, Trust, TaxableYear, FullYear); });
  return r;
}

// Works from the yearly pay of each allocation, whereas the overload with EndOfYear adds up the
// month-end payments of a taxable or calendar year.
double TTrustDistributions::AllocationsPayValsByYear(TTrustIncTypesSet IncTypes, std::int32_t Year) const {
  double r = 0;
  ForTypes(IncTypes, [&](TTrBenefAllocation* a) { r += ItemPayValByYear(a, Year); });
  return r;
}

double TTrustDistributions::AllocationsNomValsByYear(TTrustIncTypesSet IncTypes, std::int32_t Year) const {
  double r = 0;
  ForTypes(IncTypes, [&](TTrBenefAllocation* a) { r += a->NomValByYear(Year); });
  return r;
}

double TTrustDistributions::AllocationsPayValsForDates(TTrustIncTypesSet IncTypes, TDateTime dtStartPay,
                                                       TDateTime dtEndPay, bool FullVal) const {
  double r = 0;
  ForTypes(IncTypes, [&](TTrBenefAllocation* a) { r += a->PayValForDates(dtStartPay, dtEndPay, FullVal); });
  return r;
}

double TTrustDistributions::AllocationsSinglePayments(TTrustIncTypesSet IncTypes, std::int32_t Ind) const {
  double r = 0;
  ForTypes(IncTypes, [&](TTrBenefAllocation* a) { r += a->SinglePayments.GetVal(Ind); });
  return r;
}

// Clears the allocations of every income type, the cash ones included, unlike the sums above that
// take a set of types.
void TTrustDistributions::AllocationsClearPaysFromToYear(std::int32_t FromYear, std::int32_t ToYear) {
  for (auto& [type, a] : dcAllocItems)
    if (a) a->ClearPaysFromYearToYear(FromYear, ToYear);
}

void TTrustDistributions::AllocationsClearPays(std::int32_t FromYear) {
  for (auto& [type, a] : dcAllocItems)
    if (a) a->ClearPays(std::max(0, FromYear));
}

// From the year Y of the trust's deemed disposition on, each distributable type is switched to
// CDivINP_ALL, and automatic withdrawals end in the year before. Years before Y then read as
// manual in GetInpTypeForYear, unless they are automatic-withdrawal years.
void TTrustDistributions::SetPayAllForDistributionsFromDemDispYear(TTrust* Trust) {
  if (!Trust || !md) return;
  const std::int32_t Y = YearOf(Trust->DeemDisp());
  const TTrustIncTypesSet types = DistributableIncomeTypes();
  for (int t = 0; t < 16; ++t) {
    const auto T = static_cast<TTrustIncomeType>(t);
    if (!types.Contains(T)) continue;
    TTrBenefAllocation* A = GetAllocItem(T);
    if (!A) continue;
    TFinItemList benefs;
    md->FindByClassOwned(&benefs,
                         {T == TIT_CAPITAL ? TCapitalTrBenef::ClassInfo() : TIncomeTrBenef::ClassInfo()},
                         Trust->ID, false);
    // The matching allocations of the beneficiaries, which follow the trust's own allocation in
    // both steps below.
    std::vector<TTrBenefAllocation*> theirs;
    for (int i = 0; i < benefs.Count(); ++i)
      if (auto* b = ItemAs<TTrustDistributions>(benefs.Get(i)))
        if (TTrBenefAllocation* ba = b->GetAllocItem(T)) theirs.push_back(ba);
    // An allocation already set to CDivINP_ALL from Y or earlier keeps its start year. Otherwise
    // the trust's and the beneficiaries' allocations change together.
    if (!(A->InpType == CDivINP_ALL && A->YearFrom <= Y)) {
      A->InpType = CDivINP_ALL;
      A->YearFrom = Y;
      for (TTrBenefAllocation* ba : theirs) {
        ba->InpType = CDivINP_ALL;
        ba->YearFrom = Y;
      }
    }
    // With Y = 2030, an end year of 2035 becomes 2029, while an end year of 2025 stays.
    if (A->AutoWDYearTo > Y - 1) {
      A->AutoWDYearTo = Y - 1;
      for (TTrBenefAllocation* ba : theirs) ba->AutoWDYearTo = Y - 1;
    }
  }
  // The trust's own withdrawal record must end no later than the allocations do. The cast gives
  // null when nothing of that class is found.
  if (auto* wd = ItemAs<TTrAutoWD>(md->FindByEntryIDOwned({-8123}, Trust->ID)))
    if (wd->AutoYearTo > Y - 1) wd->AutoYearTo = Y - 1;
}

// ---------------------------------------------------------------------------------------------
// Distributions to one beneficiary

void TTrustDistributionsToBeneficiary::DecodeSpecProps() {
  TTrustDistributions::DecodeSpecProps();
  // UIDs are stored as base-62 text; EncodeSpecProps must write the same keys in the same
  // notation.
  ParticipantUID = static_cast<std::uint32_t>(StrToInt62(SpecProps().Values("ParticipantUID")));
  TrustUID = static_cast<std::uint32_t>(StrToInt62(SpecProps().Values("TrustUID")));
}

void TTrustDistributionsToBeneficiary::EncodeSpecProps() {
  TTrustDistributions::EncodeSpecProps();
  SpecProps().SetValue("ParticipantUID", IntToStr62(ParticipantUID, 0));
  SpecProps().SetValue("TrustUID", IntToStr62(TrustUID, 0));
}

// Looks the ID up from the stored UID on each call. Gives -1 when there is no model or no such
// participant.
std::int32_t TTrustDistributionsToBeneficiary::ParticipantID() const {
  const TParticipant* p = md ? md->GetParticipantByUID(ParticipantUID) : nullptr;
  return p ? p->ID : -1;
}

// ---------------------------------------------------------------------------------------------
// Allocations

void TTrBenefAllocation::DecodeSpecProps() {
  const TFinItemSplecProps& ss = SpecProps();
  // The type comes from the chart entry; an unknown one is "other".
  IncomeType = TIT_OTHERTYPE;
  if (Entry()) {
    const std::int32_t t = TrTrInt(Entry()->SpecProps.Values("IncomeType"), TIT_OTHERTYPE);
    if (t >= 0 && t < kTrustIncomeTypeCount) IncomeType = static_cast<TTrustIncomeType>(t);
  }
  // The default input type depends on IncomeType, so the type has to be settled first.
  TCDivInpType def = CDivINP_ALL;
  if (IncomeType == TIT_CASH)
    def = Entry() && Entry()->EntryID == -6359 ? CDivINP_ALL : CDivINP_DCLR;
  else if (IncomeType == TIT_CAPITAL)
    def = CDivINP_MAN;
  const std::int32_t inp = TrTrInt(ss.Values("InpType"), def);
  // A number outside the enum's range falls back to the default for this income type instead of
  // being cast.
  InpType = inp >= 0 && inp <= CDivINP_RDTOH ? static_cast<TCDivInpType>(inp) : def;
  fInpPcnt = TrTrNum(ss.Values("InpPcnt"), 0);
  InpPcntGen = TrTrNum(ss.Values("InpPcntGen"), 0);
  YearFrom = TrTrInt(ss.Values("YearFrom"), 0);
  const std::int32_t f = TrTrInt(ss.Values("FREQ"), FREG_ANN);
  Frequency = f >= FREG_ANN && f <= FREG_Monthly ? static_cast<TDivFreqType>(f) : FREG_ANN;
  SinglePayments.SetAsString(ss.Values("SinglePayments"));
  AutoWD = TrTrInt(ss.Values("AutoWD"), 0) != 0;
  AutoWDYearTo = TrTrInt(ss.Values("YearTo"), YearOf(dtEnd()));
  // Defaults to YearFrom, which must therefore be read before this line.
  AutoWDYearFrom = TrTrInt(ss.Values("AWDYearFrom"), YearFrom);
  FrequencySelected = TrTrInt(ss.Values("SFREQ"), 0) != 0;
  CurVal = TrTrNum(ss.Values("CURVAL"), 0);
  // This type is paid once a year whatever the stored text says, so the frequency just read is
  // overridden.
  if (IncomeType == TIT_PNCASH) {
    Frequency = FREG_ANN;
    FrequencySelected = true;
  }
}

void TTrBenefAllocation::EncodeSpecProps() {
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("IncomeType", IntToStr(IncomeType));
  ss.SetValue("InpType", IntToStr(InpType));
  // Stores the raw field; GetInpPcnt asks the model instead and does not read it.
  ss.SetValue("InpPcnt", FloatToStrDot(fInpPcnt));
  ss.SetValue("InpPcntGen", FloatToStrDot(InpPcntGen));
  ss.SetValue("YearFrom", IntToStr(YearFrom));
  ss.SetValue("FREQ", IntToStr(Frequency));
  ss.SetValue("SinglePayments", SinglePayments.GetAsString());
  ss.SetValue("AutoWD", AutoWD ? "1" : "0");
  ss.SetValue("YearTo", IntToStr(AutoWDYearTo));
  ss.SetValue("AWDYearFrom", IntToStr(AutoWDYearFrom));
  ss.SetValue("SFREQ", FrequencySelected ? "1" : "0");
  ss.SetValue("CURVAL", FloatToStrDot(CurVal));
}

void TTrBenefAllocation::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  if (IncomeType == TIT_PNCASH) Frequency = FREG_ANN;
}

void TTrBenefAllocation::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  // An end year that coincides with the item's last year moves with it: for an item ending in 2040
  // and now shifted to 2045, 2040 becomes 2045, but 2035 stays. The test needs the old end date,
  // so it comes before the base call.
  if (AutoWDYearTo == YearOf(dtEnd())) AutoWDYearTo = YearOf(AEnd);
  TFinItem::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
}

// CDivINP_NONE and -1 mean "use this allocation's own setting". An automatic-withdrawal year
// overrides every other type. CDivINP_ALL, CDivINP_PCNT and CDivINP_ALLCASH apply only from their
// start year: with 2030, the year 2029 is manual and 2030 is not.
TCDivInpType TTrBenefAllocation::GetInpTypeForYear(std::int32_t Year, TCDivInpType aInpType,
                                                   std::int32_t aYearFrom) const {
  const TCDivInpType t = aInpType == CDivINP_NONE ? InpType : aInpType;
  const std::int32_t from = aYearFrom == -1 ? YearFrom : aYearFrom;
  if (IsAutoWDYear(Year)) return CDivINP_AUTOWD;
  if ((t == CDivINP_ALL || t == CDivINP_PCNT || t == CDivINP_ALLCASH) && Year < from) return CDivINP_MAN;
  return t;
}

bool TTrBenefAllocation::IsAutoWDYear(std::int32_t Year) const {
  return AutoWD && AutoWDYearFrom <= Year && Year <= AutoWDYearTo;
}

double TTrBenefAllocation::GetInpPcnt(std::int32_t Year) {
  return md ? md->SeamTrustBenefIncomePercent(this, Year) : 0;
}

void TTrBenefAllocation::SetPayValByYear(TDateTime EndOfYear, double aValue, const TTrust* Trust) {
  const std::int32_t year = YearOf(EndOfYear);
  SetItemNomValByYear(this, year, true, aValue);
  TDateTime S, E;
  TrTaxYear(Trust, EndOfYear, true, S, E);
  // Zero every month of the year first, or payments left by another frequency would be added to
  // the new ones.
  TrWalkMonths(S, E, [&](TDateTime d) { SinglePayments.PutVal(TrKey(d), 0); });
  int M = 12, Q = 4;
  if (Trust && Trust->IsPartlyGraduatedRateEstateRuleDate(S)) {
    const int m = MonthOf(Trust->Birthday());
    // Counts the months and quarter ends from the birthday's month to December. For May, M = 13 -
    // 5 = 8 and Q = 4 - 4 / 3 = 3, the quarter ends being June, September and December.
    M = 13 - m;
    Q = 4 - (m - 1) / 3;
  }
  const bool allCash = GetInpTypeForYear(year, CDivINP_NONE, -1) == CDivINP_ALLCASH && Trust &&
                       year == Trust->GetTaxableCurrentYear() && !(Trust->Birthday() > CurDate);
  if (allCash) {
    const int pm = CurMonth;
    // Months from the current one to the year's last, both included: October to December gives 3.
    // When the year ends in a later calendar year the result is not positive, and the next line
    // corrects it: October to March gives 13 - 10 + 3 = 6.
    M = MonthOf(EndOfYear) - pm + 1;
    if (M <= 0) M = 13 - pm + MonthOf(EndOfYear);
    Q = M / 3;
  }
  if (M <= 0) M = 12;
  // M / 3 is 0 when one or two months remain; the fallback keeps the division by Q from being one
  // by zero.
  if (Q <= 0) Q = 4;
  switch (Frequency) {
    case FREG_Monthly:
      TrWalkMonths(S, E, [&](TDateTime d) { SinglePayments.PutVal(TrKey(d), aValue / M); });
      break;
    case FREG_Quart: {
      std::vector<std::int32_t> ends;
      // Rounds the first month up to the end of its quarter: January gives 3, May gives 6 and
      // December stays 12.
      const int qm = ((MonthOf(S) + 2) / 3) * 3;
      for (TDateTime d = TrEndOfMonth(YearOf(S), qm); TrKey(d) <= TrKey(E);) {
        ends.push_back(TrKey(d));
        const TDateTime n = IncMonth(d, 3);
        d = TrEndOfMonth(YearOf(n), MonthOf(n));
      }
      // All of the cash of the current year goes to the quarter ends still ahead, so that what
      // is paid from now on adds up to the year's amount.
      int ahead = 0;
      // With 900 to pay and CurDate on 10 August of a calendar year, two quarter ends are ahead,
      // so 30 September and 31 December get 450 each and the earlier ones 0.
      for (std::int32_t k : ends) ahead += k >= CurDate ? 1 : 0;
      for (std::int32_t k : ends) {
        if (allCash && ahead > 0)
          SinglePayments.PutVal(k, k >= CurDate ? aValue / ahead : 0);
        else
          SinglePayments.PutVal(k, aValue / Q);
      }
      break;
    }
    default:
      // One payment on the last day of the taxable year. The sums read month-end keys only, so the
      // amount has to sit on such a day.
      SinglePayments.PutVal(TrKey(E), aValue);
      break;
  }
}

void TTrBenefAllocation::SetPayValByYearForCash(TDateTime EndOfYear, double CashValue, double DeclaredValue,
                                                const TTrust* Trust,
                                                const TTrustDistributions* TrustDistributions,
                                                bool fIncCapital) {
  SetItemNomValByYear(this, YearOf(EndOfYear), true, CashValue);
  // The cash is spread in the rhythm of the trust's distributions. With 300 cash on 1,000
  // declared, R is 0.3, and a month in which 200 is distributed gets 60. With nothing declared all
  // months get 0, though the yearly nominal value still holds the cash amount.
  const double R = DeclaredValue != 0 ? CashValue / DeclaredValue : 0;
  TDateTime S, E;
  TrTaxYear(Trust, EndOfYear, true, S, E);
  TrWalkMonths(S, E, [&](TDateTime d) {
    double v = 0;
    // Months already past are written as 0, not skipped, so older values there are overwritten.
    if (!TrBeforePlanDate(d) && TrustDistributions) {
      v = R * TrustDistributions->AllocationsSinglePayments(IncomeBeneficiaryIncomeTypes(), TrKey(d));
      if (fIncCapital) v += R * TrustDistributions->AllocationsSinglePayments(CapitalIncomeTypes(), TrKey(d));
    }
    SinglePayments.PutVal(TrKey(d), v);
  });
}

double TTrBenefAllocation::PayValByYear(TDateTime EndOfYear, const TTrust* Trust, bool TaxableYear,
                                        bool FullYear) const {
  TDateTime S, E;
  TrTaxYear(Trust, EndOfYear, TaxableYear, S, E);
  return TrSumMonthEnds(SinglePayments, S, E, [&](std::int32_t d) { return FullYear || !(d < CurDate); });
}

// Reads the separate list of manual payments and counts past months too.
double TTrBenefAllocation::PayValByYearManual(TDateTime EndOfYear, const TTrust* Trust, bool TaxableYear) const {
  TDateTime S, E;
  TrTaxYear(Trust, EndOfYear, TaxableYear, S, E);
  return TrSumMonthEnds(ManualSinglePayments, S, E, [](std::int32_t) { return true; });
}

// A month counts when its end lies in the range, so 15 March to 15 June takes in the ends of
// March, April and May, but not of June.
double TTrBenefAllocation::PayValForDates(TDateTime dtStartPay, TDateTime dtEndPay, bool FullVal) const {
  return TrSumMonthEnds(SinglePayments, dtStartPay, dtEndPay,
                        [&](std::int32_t d) { return FullVal || !(d < CurDate); });
}

// Turns values keyed by year number into payments keyed by month-end day. Only manual and
// CDivINP_INFL allocations whose party is a trust are converted.
void TTrBenefAllocation::UpdateForMonthlyPayments() {
  if (InpType != CDivINP_MAN && InpType != CDivINP_INFL) return;
  auto* Trust = dynamic_cast<TTrust*>(md ? md->GetParticipantByID(GetPartyId()) : nullptr);
  if (!Trust) return;
  TIntrList ends;
  Trust->GetYearsList(ends, true);
  // The old yearly values are keyed by year number; read them all before any month is written.
  const TIndDblList old = SinglePayments;
  for (std::int32_t D : ends) {
    // Year ends already past are left as they are.
    if (D < CurDate) continue;
    const std::int32_t y = YearOf(D);
    const double V = old.GetVal(y);
    const double N = NomValByYear(y);
    if (DistributableIncomeTypes().Contains(IncomeType)) {
      // The old value is the amount of one payment, so it is multiplied up to a yearly total that
      // SetPayValByYear divides again: 250 a quarter becomes 1,000.
      const double n = Frequency == FREG_Quart ? 4 : Frequency == FREG_Monthly ? 12 : 1;
      SetPayValByYear(D, V * n, Trust);
    } else if (IncomeType == TIT_PNCASH) {
      Frequency = FREG_ANN;
      SetPayValByYear(D, N, Trust);
    } else if (IncomeType == TIT_CASH) {
      // Cash goes in one sum to the year end, without being spread by frequency.
      SinglePayments.PutVal(D, N);
    }
  }
}

bool TTrBenefAllocation::GetAddToBalance() const { return !CashIncomeTypes().Contains(IncomeType); }

// Only makes sure that the year has a pay record, created with 0; an existing one is not touched,
// and the second argument is ignored.
void TTrBenefAllocation::CalcPaysForYear(std::int32_t aYear, double) {
  if (!PayByYear(aYear)) NewItemPay(this, aYear, true, 0);
}

// ---------------------------------------------------------------------------------------------
// The automatic-withdrawal record

void TTrAutoWD::DecodeSpecProps() {
  const TFinItemSplecProps& ss = SpecProps();
  // Without stored years the record covers the whole span of the item.
  AutoYearFrom = TrTrInt(ss.Values("YearFrom"), YearOf(dtStart()));
  AutoYearTo = TrTrInt(ss.Values("YearTo"), YearOf(dtEnd()));
  ValuesForOptimizedIncome.SetAsString(ss.Values("OptIncVals"));
  OptimizedIncomeFromYears.SetAsString(ss.Values("OptIncYears"));
  BenefsAmountTypes.SetAsString(ss.Values("BenefsAmountTypes"));
}

void TTrAutoWD::EncodeSpecProps() {
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("YearFrom", IntToStr(AutoYearFrom));
  ss.SetValue("YearTo", IntToStr(AutoYearTo));
  ss.SetValue("OptIncVals", ValuesForOptimizedIncome.GetAsString());
  ss.SetValue("OptIncYears", OptimizedIncomeFromYears.GetAsString());
  ss.SetValue("BenefsAmountTypes", BenefsAmountTypes.GetAsString());
}

namespace {

struct TWDEntry {
  std::string UID;
  double Val = 0;
};

// "UID62|value;" entries; a damaged entry (no "|") is dropped.
std::vector<TWDEntry> TrReadWDEntries(const std::string& s) {
  std::vector<TWDEntry> r;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t e = s.find(';', pos);
    // The last entry is read even when its closing semicolon is absent.
    if (e == std::string::npos) e = s.size();
    const std::string part = s.substr(pos, e - pos);
    const std::size_t bar = part.find('|');
    if (bar != std::string::npos) r.push_back({part.substr(0, bar), TrTrNum(part.substr(bar + 1), 0)});
    pos = e + 1;
  }
  return r;
}

std::string TrWriteWDEntry(const std::string& UID, double Val) { return UID + "|" + FloatToStrDot(Val) + ";"; }

// ";ID~value" entries of one year.
struct TOptEntry {
  std::int32_t ID = 0;
  double Val = 0;
};
std::vector<TOptEntry> TrReadOptEntries(const std::string& s) {
  std::vector<TOptEntry> r;
  std::size_t pos = 0;
  // Entries are written with the semicolon in front, so the first part is usually empty; having no
  // "~", it is skipped.
  while (pos <= s.size()) {
    std::size_t e = s.find(';', pos);
    if (e == std::string::npos) e = s.size();
    const std::string part = s.substr(pos, e - pos);
    const std::size_t t = part.find('~');
    if (t != std::string::npos) {
      // INT32_MIN marks an ID that could not be read, and such an entry is dropped.
      const std::int32_t id = TrTrInt(part.substr(0, t), INT32_MIN);
      if (id != INT32_MIN) r.push_back({id, TrTrNum(part.substr(t + 1), 0)});
    }
    pos = e + 1;
  }
  return r;
}

}  // namespace

double TTrAutoWD::GetValByPartyYear(std::int32_t Year, std::uint32_t PUID) {
  const std::string uid = IntToStr62(PUID, 0);
  double v = 0;
  // The UID is compared as base-62 text, the form in which it is stored. If a UID occurs twice the
  // last value counts; without an entry the result is 0.
  for (const TWDEntry& e : TrReadWDEntries(PropByYear(Year)))
    if (e.UID == uid) v = e.Val;
  return v;
}

// Replaces one party's value, keeps the order of the others and sets the nominal value to the sum
// of the entries. In "A|100;B|50;", setting B to 70 gives "A|100;B|70;" and 170.
void TTrAutoWD::SetValByPartyYear(std::int32_t Year, std::uint32_t PUID, double Val) {
  TPay* p = PayByYear(Year);
  if (!p) p = NewItemPay(this, Year, true, 0);
  if (!p) return;
  const std::string uid = IntToStr62(PUID, 0);
  std::string text;
  bool found = false;
  double sum = 0;
  for (const TWDEntry& e : TrReadWDEntries(p->Props())) {
    const bool mine = e.UID == uid;
    found = found || mine;
    text += TrWriteWDEntry(e.UID, mine ? Val : e.Val);
    sum += mine ? Val : e.Val;
  }
  if (!found) {
    text += TrWriteWDEntry(uid, Val);
    sum += Val;
  }
  p->SetProps(text);
  p->SetNomVal(sum);
}

// Adds to a party's amount but never below 0 nor beyond the cash the other parties leave. With 100
// held, 500 for the others and 700 cash, adding 150 gives min(250, 200) = 200. Changed tells
// whether the amount really moved.
void TTrAutoWD::AddValByPartyYear(std::int32_t Year, std::uint32_t PUID, double Val, double CashVal,
                                  bool& Changed) {
  Changed = false;
  TPay* p = PayByYear(Year);
  if (!p) p = NewItemPay(this, Year, true, 0);
  if (!p) return;
  const std::string uid = IntToStr62(PUID, 0);
  double O = 0, S = 0;
  std::string others;
  for (const TWDEntry& e : TrReadWDEntries(p->Props())) {
    if (e.UID == uid) {
      O = e.Val;
    } else {
      S += e.Val;
      others += TrWriteWDEntry(e.UID, e.Val);
    }
  }
  const double N = std::min(std::max(0.0, Val + O), std::max(0.0, CashVal - S));
  Changed = N != O;
  p->SetProps(others + TrWriteWDEntry(uid, N));
  // Moves the total by the difference alone, so it matches the entries afterwards only if it did
  // before.
  p->SetNomVal(p->NomVal() + N - O);
}

double TTrAutoWD::GetOptimizedIcomeValByPartyYear(std::int32_t Year, std::int32_t ID) const {
  for (const TOptEntry& e : TrReadOptEntries(ValuesForOptimizedIncome.GetVal(Year)))
    if (e.ID == ID) return e.Val;
  return 0;
}

void TTrAutoWD::SetOptimizedIcomeValByPartyYear(std::int32_t Year, std::int32_t ID, double Val) {
  const std::string text = ValuesForOptimizedIncome.GetVal(Year);
  // The first value stored for a year and ID stays; later calls for the same pair do nothing.
  for (const TOptEntry& e : TrReadOptEntries(text))
    if (e.ID == ID) return;
  ValuesForOptimizedIncome.PutVal(Year, text + ";" + IntToStr(ID) + "~" + FloatToStrDot(Val));
}

std::int32_t TTrAutoWD::GetOptimizedIcomeFromYear(std::int32_t ID) const {
  if (!OptimizedIncomeFromYears.Contains(ID)) return -1;
  const double v = OptimizedIncomeFromYears.GetVal(ID);
  // The year is kept as a double, so it is rounded back. The finite and size tests keep the cast
  // within the 32-bit range; -1 means no usable year.
  return std::isfinite(v) && std::abs(v) < 1e9 ? static_cast<std::int32_t>(std::lround(v)) : -1;
}

// As with the values, the first year recorded for an ID is kept.
void TTrAutoWD::SetOptimizedIcomeFromYear(std::int32_t ID, std::int32_t Year) {
  if (!OptimizedIncomeFromYears.Contains(ID)) OptimizedIncomeFromYears.PutVal(ID, Year);
}

}  // namespace zq

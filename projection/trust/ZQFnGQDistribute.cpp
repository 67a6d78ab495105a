// The automatic distribution of a trust's income of a year.
#include "projection/trust/ZQFnGQDistribute.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "projection/trust/ZQFnGQRunContext.h"

namespace zq {

namespace {

// Splits a trust's distributable income of one year among its beneficiaries and writes the shares
// on their allocation items. The constructor copies the year's pools out of Balance; Run takes the
// beneficiaries in turn and sets Amount, Remaining, OptVal and Ratio for the current one.
// DistributeToBeneficiary then walks its items, and AllocateToBeneficiary lowers both the amount
// and the pool. The routines share this state through the members, so they rely on the order in
// which Run calls them.
double GdMaxZero(double x) { return x > 0 ? x : 0; }

// The gross-up factors of eligible and other dividends.
constexpr double kEligibleGrossUp = 1.38;
constexpr double kOtherGrossUp = 1.15;

// The tokens of a ","-separated list of income types. A token that is no number reads as 0; a
// number that cannot be a type's byte is no type at all (-1).
std::vector<int> GdTypeTokens(const std::string& Types) {
  std::vector<int> r;
  std::string text = Types;
  while (true) {
    const std::size_t p = text.find(',');
    const std::string tok = text.substr(0, p);
    const int v = StrToIntDef(Trim(tok), 0);
    // The text "3,x,300" gives 3, 0 and -1; callers pass over -1 but treat 0 as a real type.
    r.push_back(v >= 0 && v <= 255 ? v : -1);
    if (p == std::string::npos) break;
    text.erase(0, p + 1);
  }
  return r;
}

bool GdHasPool(int Type) { return TrustIncomePoolAccount(Type) != nullptr; }

}  // namespace

// The constructor asks this for each index of Pools, so a pooled type above 10 would need a larger
// array as well as a case here.
const char* TrustIncomePoolAccount(int IncomeType) {
  switch (IncomeType) {
    case TIT_ELIGDIV: return "ELIGD_P";
    case TIT_ORDINDIV: return "ORDIND_P";
    case TIT_INCOME: return "OTHINC_PC";
    case TIT_CAPITAL: return "CAP_P";
    case TIT_CAPITALGAINS: return "CAPLGAIN_P";
    case TIT_CDADIV: return "CDAD_P";
    case TIT_QSBSHARES: return "QSB_P";
    case TIT_BUSINCOME: return "BUSINC_PC";
    default: return nullptr;
  }
}

// With A = 100 and B = 30, M is 30 and they become 70 and 0.
void ReduceBothByMin(double& A, double& B) {
  const double m = std::min(A, B);
  A = GdMaxZero(A - m);
  B = GdMaxZero(B - m);
}

TTrustIncomeDistribution::TTrustIncomeDistribution(TModelData& amd, TTrust& aTrust, std::int32_t aYear)
    : md(amd), Trust(aTrust), Year(aYear) {
  AutoWD = ItemAs<TTrAutoWD>(md.FindByEntryIDOwned({-8123}, Trust.ID));
  Dist = md.GQTrustGetAlloc(&Trust);
  if (AutoWD) DisTypes = AutoWD->GetSpecProp("DisTypes");
  // These are working copies that Run lowers without touching Balance, so build the object after
  // the year's pools are posted, and a new one for each run.
  for (int t = 0; t < int(Pools.size()); ++t)
    if (const char* acc = TrustIncomePoolAccount(t)) Pools[std::size_t(t)] = md.Balance->FindVal(acc, Year, Trust.ID, 0);
}

std::uint8_t TTrustIncomeDistribution::AmountType(const TParticipant* B) const {
  if (!AutoWD || !B) return 0;
  const double v = AutoWD->BenefsAmountTypes.GetVal(B->ID);
  // Casting a double beyond the integer's range is undefined, so NaN, infinite and huge values
  // read as fixed. Otherwise the low byte counts: 257 gives 1.
  if (!std::isfinite(v) || std::abs(v) >= 2147483648.0) return 0;
  return std::uint8_t(std::int64_t(v) & 0xFF);
}

double TTrustIncomeDistribution::TotalOf(const std::string& Types) const {
  double total = 0;
  bool capital = false;
  for (int t : GdTypeTokens(Types)) {
    if (t == TIT_CAPITAL) capital = true;
    if (t >= 0 && t < int(Pools.size()) && GdHasPool(t)) total += Pools[std::size_t(t)];
  }
  // Matters when other listed pools are negative: capital 1000 and income -400 sum to 600, which
  // is raised to 1000.
  if (capital && total < Pools[TIT_CAPITAL]) total = Pools[TIT_CAPITAL];
  return total;
}

void TTrustIncomeDistribution::OrderBeneficiaries() {
  md.GetBeneficiariesList(Trust.ID, Benefs);
  // Fixed amounts must come first because Run takes them off Total, and percentages are computed
  // on what is left.
  std::stable_partition(Benefs.begin(), Benefs.end(), [&](const TParticipant* b) { return AmountType(b) == 0; });
  HasPercent = std::any_of(Benefs.begin(), Benefs.end(), [&](const TParticipant* b) { return AmountType(b) != 0; });
}

double TTrustIncomeDistribution::BenefAmountForYear(const TParticipant* B) const {
  if (!AutoWD || !B) return 0;
  double v = AutoWD->GetValByPartyYear(Year, B->UID);
  const TDateTime end = Trust.EndOfCalcYear;
  if (Trust.IsPartlyGraduatedRateEstateRuleDate(end)) {
    const double paid = Dist ? Dist->AllocationsPayValsForDates(CashIncomeTypes(), EncodeDate(YearOf(end), 1, 1),
                                                                Trust.GetPreviousYearEnd(end), false)
                             : 0;
    // Starts from the previous year's amount: 12000 less 9000 paid leaves 3000, and an overpayment
    // leaves 0.
    v = GdMaxZero(AutoWD->GetValByPartyYear(Year - 1, B->UID) - paid);
  }
  return v;
}

double TTrustIncomeDistribution::RatioFor(std::size_t Position, std::uint8_t Type) const {
  if (Type == 1) {
    // With two beneficiaries at 50 percent of 1000, the first gets 500 / 1000 = 0.5; Used is then
    // 500, so the second gets 500 / 500 = 1 and may empty what is left of the pools.
    const double free = GdMaxZero(Total - Used);
    return free >= 1 ? Amount / free : 0;
  }
  const bool estate = Trust.IsGraduatedRateEstateRuleDate(Trust.EndOfCalcYear);
  double rest = Amount;
  // Fixed amounts of 300 and 100 give ratios 0.75 and 1: from a pool of 200 the first draws 150
  // and the second the last 50, so a shortage falls on both in proportion.
  for (std::size_t k = Position + 1; k < Benefs.size(); ++k) {
    const TParticipant* later = Benefs[k];
    if (AmountType(later) != 0) continue;
    rest += estate ? BenefAmountForYear(later) : AutoWD->GetValByPartyYear(Year, later->UID);
  }
  return rest >= 1 ? Amount / rest : 0;
}

void TTrustIncomeDistribution::ParseDistributionTypes(const std::string& Types) {
  Items.clear();
  if (!Benef) return;
  for (int t : GdTypeTokens(Types)) {
    if (t < 0) continue;
    TTrustDistributions* entry = t == TIT_CAPITAL
                                     ? static_cast<TTrustDistributions*>(md.GetPartyTrustCapBenefEntry(Benef->UID, Trust.ID))
                                     : static_cast<TTrustDistributions*>(md.GetPartyTrustIncBenefEntry(Benef->UID, Trust.ID));
    if (!entry) continue;
    if (TTrBenefAllocation* a = entry->GetAllocItem(TTrustIncomeType(t))) Items.push_back(a);
  }
}

void TTrustIncomeDistribution::AllocateToBeneficiary(TTrBenefAllocation* Item, double& aAmount, double& aPool,
                                                     bool Add) {
  const double share = GdMaxZero(std::min(aAmount, aPool * Ratio));
  const TDateTime end = Trust.EndOfCalcYear;
  // Without Add a rerun replaces the year's pay; with it the share goes on top of what is already
  // written.
  const double value = Add ? Item->PayValByYear(end, &Trust, CalcByTaxableYears, true) + share : share;
  Item->SetPayValByYear(end, value, &Trust);
  aAmount = GdMaxZero(aAmount - share);
  aPool = GdMaxZero(aPool - share);
}

void TTrustIncomeDistribution::DistributeToBeneficiary(const std::string& Types, double& aRemaining, bool Gross,
                                                       bool Add) {
  ParseDistributionTypes(Types);
  const std::vector<TTrBenefAllocation*> items = Items;
  for (TTrBenefAllocation* item : items) {
    const int type = int(item->IncomeType);
    double factor = 1, capped = 0, before = 0;
    if (Gross) {
      if (type == TIT_ELIGDIV) factor = kEligibleGrossUp;
      if (type == TIT_ORDINDIV) factor = kOtherGrossUp;
      // OptVal is a grossed-up figure, so it is divided back into cash: 1380 of eligible dividends
      // needs 1000 paid, which then takes the full 1380 off OptVal.
      capped = std::min(aRemaining, OptVal / factor);
      before = capped;
    }
    // The distributed types are found by a text search in "DisTypes" ("1" is in "10").
    if (DisTypes.find(IntToStr(type)) == std::string::npos) continue;
    // What the beneficiary has already received comes off the capital pool first: Amount 1000 with
    // 400 remaining lowers it by 600.
    if (type == TIT_CAPITAL) Pools[TIT_CAPITAL] -= Amount - aRemaining;
    if (type >= 0 && type < int(Pools.size()) && GdHasPool(type))
      AllocateToBeneficiary(item, Gross ? capped : aRemaining, Pools[std::size_t(type)], Add);
    if (Gross) {
      const double paid = before - capped;
      aRemaining -= paid;
      OptVal = GdMaxZero(OptVal - paid * factor);
    }
  }
}

void TTrustIncomeDistribution::Run() {
  if (!CalcByTaxableYears && Trust.IsGraduatedRateEstateRuleDate(Trust.EndOfCalcYear)) return;
  if (!AutoWD || Year < AutoWD->AutoYearFrom || Year > AutoWD->AutoYearTo) return;
  OrderBeneficiaries();
  Total = TotalOf(DisTypes);
  Used = 0;
  const bool estate = Trust.IsGraduatedRateEstateRuleDate(Trust.EndOfCalcYear);
  for (std::size_t i = 0; i < Benefs.size(); ++i) {
    Benef = Benefs[i];
    // Each beneficiary then draws on pools of its own, loaded over what the previous one left;
    // types outside this list keep the shared pool.
    if (Trust.IncomeAllocatedToSettlor())
      for (int t : {TIT_ELIGDIV, TIT_ORDINDIV, TIT_CDADIV, TIT_INCOME, TIT_CAPITALGAINS, TIT_CAPITAL})
        Pools[std::size_t(t)] =
            md.Balance->FindVal(MakeSettlorAccount(TTrustIncomeType(t), Trust.ID), Year, Benef->ID, 0);
    const std::uint8_t type = AmountType(Benef);
    Amount = AutoWD->GetValByPartyYear(Year, Benef->UID);
    if (type == 1) Amount = Total * Amount / 100;
    Remaining = Amount;
    const std::int32_t optFrom = AutoWD->GetOptimizedIcomeFromYear(Benef->ID);
    OptVal = AutoWD->GetOptimizedIcomeValByPartyYear(Year, Benef->ID);
    if (estate && type == 0) Amount = Remaining = BenefAmountForYear(Benef);
    Ratio = RatioFor(i, type);
    // A single percentage beneficiary turns optimizing off for all of them.
    if (!HasPercent && optFrom != -1 && Year >= optFrom) {
      if (OptVal > 10) DistributeToBeneficiary("0,1,2,6,8,7,3", Remaining, true, false);
      // This second pass takes the types in reverse order and must add, since replacing would lose
      // what the first pass wrote.
      if (Remaining > 100) DistributeToBeneficiary("3,7,8,6,2,1,0", Remaining, false, true);
    } else {
      DistributeToBeneficiary(DisTypes, Remaining, false, false);
    }
    if (type == 0)
      Total = GdMaxZero(Total - (Amount - Remaining));
    else
      Used += Amount - Remaining;
  }
  Benef = nullptr;
}

void DistributeTrustIncome(TrustRunContext& c, std::int32_t Year, TTrust& Trust) {
  TTrustIncomeDistribution d(*c.md, Trust, Year);
  d.Run();
}

}  // namespace zq

// Additional fees of an account: fee schedules, fees by asset class, the settings in force in a
// year and the yearly posting into the fee children.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Alloc.h"

namespace zq {

namespace {

// A whole field that is a finite number; false for an empty field or one with other characters.
bool FeNumber(const std::string& Text, double& Value) {
  if (Text.empty()) return false;
  // The lowest double serves as a mark for unreadable text, so that a real 0 can be told from a
  // failure. Value is left alone when the function returns false.
  constexpr double kNone = -1.7976931348623157e308;
  const double v = StrToFloatDefDot(Text, kNone);
  if (v == kNone || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

}  // namespace

// Reads entries of the form threshold:rate split by "|", such as "0:2|100000:1". One unreadable
// entry discards the whole schedule, and callers take an empty result as no schedule. The order of
// thresholds is not checked here.
std::vector<TFeeBracket> ReadFeeBrackets(const std::string& Text) {
  std::vector<TFeeBracket> result;
  std::string rest = Text;
  while (!rest.empty()) {
    const std::string item = ExtractToken(rest, "|");
    if (item.empty()) continue;
    const std::size_t colon = item.find(':');
    TFeeBracket b;
    if (colon == std::string::npos || !FeNumber(item.substr(colon + 1), b.Rate)) return {};
    // The first bracket's threshold is not read: its rate applies from 0.
    if (!result.empty() && !FeNumber(item.substr(0, colon), b.Threshold)) return {};
    result.push_back(b);
  }
  return result;
}

// Entries are gathered in a separate dictionary and copied over only after the whole text was
// read. One bad entry thus leaves Dict empty, not half filled.
void ReadFeesAssetClasses(const std::string& Text, TFeesAssetClassesPr& Dict) {
  Dict.Clear();
  TFeesAssetClassesPr read;
  std::string rest = Text;
  while (!rest.empty()) {
    const std::string item = ExtractToken(rest, ",");
    if (item.empty()) continue;
    const std::size_t colon = item.find(':');
    double percent = 0;
    if (colon == std::string::npos || colon == 0 || !FeNumber(item.substr(colon + 1), percent)) return;
    const auto uid = std::uint32_t(StrToInt62(item.substr(0, colon)));
    // The last entry for a class wins, and a percent of 0 or less removes an earlier one. Only
    // positive percents get into Dict.
    if (percent > 0)
      read.AddOrSetValue(uid, percent);
    else
      read.Remove(uid);
  }
  for (const auto& [uid, percent] : read) Dict.AddOrSetValue(uid, percent);
}

std::string WriteFeesAssetClasses(const TFeesAssetClassesPr& Dict) {
  std::vector<std::pair<std::uint32_t, double>> items(Dict.begin(), Dict.end());
  // Sorted by UID so that equal content always gives equal text, whatever order the dictionary
  // yields. ReadFeesAssetClasses reads this form back, with its trailing comma.
  std::sort(items.begin(), items.end());
  std::string s;
  for (const auto& [uid, percent] : items) s += IntToStr62(uid, 0) + ":" + FloatToStrDot(percent) + ",";
  return s;
}

// ---------------------------------------------------------------------------------------------
// Fee amounts

double TPortfolioBase::GetAddFlatFeesProc(const std::string& Brackets, double Value) {
  // The bracket reached sets one rate for the whole value, unlike in GetAddGraduatedFees. Without
  // a readable schedule the rate is 0.
  const std::vector<TFeeBracket> b = ReadFeeBrackets(Brackets);
  if (b.empty()) return 0;
  double rate = b[0].Rate;
  for (std::size_t i = 1; i < b.size(); ++i) {
    // A value equal to a threshold already gets that bracket's rate. A later threshold of 0 ends
    // the schedule, and the search relies on rising thresholds.
    if (b[i].Threshold > Value || b[i].Threshold == 0) break;
    rate = b[i].Rate;
  }
  return rate;
}

// Each slice of the value is charged at its own bracket's rate. With "0:2|100000:1" a value of
// 150000 costs 2000 for the first 100000 and 500 for the rest, 2500 in all.
double TPortfolioBase::GetAddGraduatedFees(const std::string& Brackets, double Value) {
  const std::vector<TFeeBracket> b = ReadFeeBrackets(Brackets);
  if (b.empty()) return 0;
  if (b.size() == 1) return Value * b[0].Rate / 100;
  double prev = 0, rate = b[0].Rate / 100, sum = 0;
  for (std::size_t i = 1; i < b.size(); ++i) {
    const double t = b[i].Threshold;
    // The value ends inside the current bracket, so only the part above prev is charged: 60000 in
    // the example costs 1200. A threshold of 0 ends the schedule in the same way.
    if (t > Value || t == 0) return sum + std::max(0.0, Value - prev) * rate;
    sum += std::max(0.0, t - prev) * rate;
    rate = b[i].Rate / 100;
    prev = t;
  }
  // Past the last threshold the last rate applies without an upper limit.
  if (Value > prev && prev > 0) sum += std::max(0.0, Value - prev) * rate;
  return sum;
}

// Gives the rate in percent. A graduated fee is turned into its average rate, so 2500 on 150000 is
// about 1.67; the test on Value prevents a division by zero.
double TPortfolioBase::GetAddFeesProc(const std::string& Brackets, bool Flat, double Value) {
  if (Flat) return GetAddFlatFeesProc(Brackets, Value);
  return Value > 0 ? GetAddGraduatedFees(Brackets, Value) * 100 / Value : 0;
}

double TPortfolioBase::GetAddFeesValue(double Value, TFeesType FeeType, double FeeValue,
                                       const std::string& Brackets, bool Flat,
                                       const TFeesAssetClassesPr* ClassPercents,
                                       const std::string& AllocRef) {
  switch (FeeType) {
    case PFT_VALPROC:
      // A readable schedule takes precedence over the single percent. An empty or unreadable one
      // falls through to FeeValue.
      if (!ReadFeeBrackets(Brackets).empty())
        return Flat ? Value * GetAddFlatFeesProc(Brackets, Value) / 100
                    : GetAddGraduatedFees(Brackets, Value);
      return FeeValue * Value / 100;
    case PFT_ASSETCLASS: {
      // The class fee needs a positive value and class percents. Each class is charged on its part
      // of the value: 100000 with a fraction of 0.4 at 1 percent adds 400.
      if (Value <= 0 || !ClassPercents) return 0;
      TFeesAssetClassesPr fractions;
      TPortAllocation::CalcByClassAlloc(AllocRef, fractions);
      double fee = 0;
      for (const auto& [uid, percent] : *ClassPercents)
        fee += Value * fractions.GetProcValue(uid) * percent / 100;
      return fee;
    }
    case PFT_DLR:
    // A fixed amount, charged in full once the value reaches 500 and not at all below that.
    // Unknown fee types are handled the same way.
    default: return Value >= 500 ? FeeValue : 0;
  }
}

// The base version knows only a plain percent or an amount; schedules and class percents come in
// with the account's own version.
double TPortfolioBase::GetAddFees(std::int32_t, double Value) {
  return AddFeesType == PFT_VALPROC ? AddFees * Value / 100 : AddFees;
}

// The year's allocation reference is passed on because fees by asset class depend on how the
// account is allocated in that year.
double TPortfolio::GetAddFees(std::int32_t Year, double Value) {
  bool found = false;
  const std::string ref = OwnershipRefOfYear(Year, found);
  return GetAddFeesValue(Value, AddFeesType, AddFees, AddFeesPrBrackets, AddFeesFlat,
                         AddFeesAssetClassesPr(), ref);
}

// ---------------------------------------------------------------------------------------------
// Settings of a year and posting

void TPortfolio::GetAddFeesVal(std::int32_t Year, double& FeeValue, std::string& Brackets,
                               TFeesType& FeeType) {
  // The account's own settings hold until the allocation changes or a year has settings of its
  // own. If Year lies before the start year the loop does not run and they are the result.
  FeeValue = AddFees;
  Brackets = AddFeesPrBrackets;
  FeeType = AddFeesType;
  std::string kind = GetNthToken(CURHOLD, "|", 1), uid = GetNthToken(CURHOLD, "|", 2);
  const TFinItem* own = GetOwnership();
  const TStringList* props = own ? &own->SpecProps() : nullptr;
  // Walks all years from the start, because a setting made in one year stays in force until the
  // next change.
  for (std::int32_t a = YearOf(fdtStart); a <= Year; ++a) {
    bool found = false;
    const std::string ref = OwnershipRefOfYear(a, found);
    const std::string k = GetNthToken(ref, "|", 1), u = GetNthToken(ref, "|", 2);
    const std::string y = std::to_string(a);
    // Tests for the key and not its value, so an entered fee of 0 counts as a setting.
    const bool over = props && props->IndexOfName("AddFeesOT" + y) >= 0;
    if (k == kind && u == uid && !over) continue;
    // A changed allocation without an entry for that year sets the fee to 0; it does not go back
    // to the account's settings.
    FeeValue = props ? StrToFloatDefDot(props->Values("AddFeesOT" + y), 0) : 0;
    if (!std::isfinite(FeeValue)) FeeValue = 0;
    const int type = props ? StrToIntDef(props->Values("AddFeesPrOT" + y), PFT_VALPROC) : PFT_VALPROC;
    // A stored type outside the enum's range is read as PFT_VALPROC, which keeps the cast valid.
    FeeType = type >= PFT_DLR && type <= PFT_ASSETCLASS ? TFeesType(type) : PFT_VALPROC;
    Brackets = props ? props->Values("AddFeesPrOTBr" + y) : std::string();
    // Later years are compared with this allocation, so the settings change again only at the next
    // switch.
    kind = k;
    uid = u;
  }
}

// Posts the fee of the ownership pay's year into PortFees, with Value as the base and the owners'
// shares. Nothing happens without a fee child, an ownership pay or a fee pay for the year.
void TPortfolio::AddPortfolioFees(TPay* OwnershipPay, double Value) {
  if (!PortFees || !OwnershipPay) return;
  const std::int32_t year = OwnershipPay->Year();
  TPay* fee = PortFees->PayByYearEx(year);
  if (!fee) return;
  fee->SetNomVal(GetAddFees(year, Value));
  fee->CopySharesFrom(OwnershipPay);
  // Without a model the product counts as PROD_KX, so the branches below that use md are reached
  // only when it is set.
  const TProduct product = md ? md->Product() : PROD_KX;
  if (product == PROD_KX || product == PROD_KXUS) {
    if (PortFeesTaxDed && AddFeesTaxDed && PortFeesTaxDed->Pays()) {
      // The year's old copy is removed first, so posting the same year again leaves one deductible
      // pay and not two. The clone is taken after amount and shares are set.
      PortFeesTaxDed->DeletePayByYear(year);
      PortFeesTaxDed->AddPay(fee->Clone());
    }
  } else if (product == PROD_RJ) {
    // The account switch is left as it is while DoingAutoWD is active.
    if (!md->DoingAutoWD.Act) PortFees->EnableAccount("B125s8860", AddFeesTaxDed);
  } else if (product == PROD_GQ) {
    PortFees->EnableAccount("T8s15pr", AddFeesTaxDed);
  }
}

}  // namespace zq

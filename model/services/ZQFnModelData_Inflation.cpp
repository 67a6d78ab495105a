// Tax values indexed to a projection year by the plan's own series, and the capital-gains
// exemption limit with the yearly indexation of a party's remaining exemption.
#include "foundation/ZQfnTaxConsts.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// Year -1 asks for the year the running recalculation works on; outside a recalculation it
// stays -1, which indexes nothing.
std::int32_t InflationYear(const TModelData& md, std::int32_t aYear) {
  return aYear == -1 && md.DoingBalanceCalc.Act ? md.DoingBalanceCalc.Year : aYear;
}

}  // namespace

double TModelData::InflateTaxValue(const TTaxOverTimeValue& Value, std::int32_t aYear) {
  return Value.InflateValueToYear(InflationYear(*this, aYear), &fInflRateOverTime,
                                  &fGovInflRateOverTime);
}

double TModelData::InflateTaxValue(const TTaxValue& Value, std::int32_t aYear) {
  return Value.InflateValueToYear(InflationYear(*this, aYear), &fInflRateOverTime,
                                  &fGovInflRateOverTime);
}

double TModelData::TD_CG_MAX(std::int32_t aYear) { return InflateTaxValue(LCGELimit, aYear); }

double TModelData::TD_CG_MAX_GQ(std::int32_t aYear, std::int32_t, bool) { return TD_CG_MAX(aYear); }

double TModelData::InflateTD_CG(double Value, bool isFarmFishing, std::int32_t aYear) {
  const bool allowed = !isFarmFishing || TD_CG_MAX(aYear) >= InflateTaxValue(FarmFishingLimit, aYear);
  if (allowed && aYear > 2025) return Value * (1 + fGovInflRateOverTime.GetItemV(aYear - 1));
  return Value;
}

}  // namespace zq

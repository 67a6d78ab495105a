// The own items of the Northwest Territories, Nunavut and Yukon in the tax pass of the provincial
// returns: the cost-of-living credits, the risk-capital credit with its carry-forward pool (one
// pool for both territories: a person has one residence a year) and Yukon's investment credits
// entered for the first year.
#include <algorithm>
#include <span>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// The most risk-capital credit the Northwest Territories allow in a year, and the most of a
// first-year entry that Nunavut takes.
constexpr double kRiskCapitalLimit = 30000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Northwest Territories

// The band limits grow by the government indexation rate from the year after the first
// projection year.
void TKXEngine::ProvNTCostOfLiving(const TProvTaxRow&, bool) {
  const double income = CurPartyValueIn(AD(kaTI1));
  const double sum =
      CalcInflatedBracketSum(std::span<const double>(ProvThreeBracketThresholds),
                             std::span<const double>(ProvThreeBracketRates), income, zq::CurYear + 1, CurYear,
                             &Model->GovInflRate(), true, true);
  NTCostOfLivingCredit = MaxZero(std::min(sum, double(NTCostOfLivingMax)));
  AddTaxLine("NT_COL", 1025, 1, NTCostOfLivingCredit);
  CurPersonRec->CreditTotal += NTCostOfLivingCredit;
}

void TKXEngine::ProvNTCostOfLivingSupplement(const TProvTaxRow&, bool) {
  if (!(CurParticipant && CurParticipant == HighestIncomePrincipal) && !FewEarners) return;
  TKXPersonRec* R = CurPersonRec;
  double amount = NTCostOfLivingSupplement;
  if (R->Spouse) amount += NTCostOfLivingSpouseSupplement;
  const double value = std::min(MaxZero(amount - NTCostOfLivingCredit), double(NTCostOfLivingSupplementMax));
  AddTaxLine("NT_COLSUP", 1025, 1, value);
  R->CreditTotal += value;
}

void TKXEngine::ProvNTRiskCapital(const TProvTaxRow&, bool Final) {
  TKXPersonRec* R = CurPersonRec;
  TAccountDate* pool = NorthernRiskCapitalPool.get();
  double value = MaxZero(PartyValueIn(pool, CurPersonID));
  if (ProvFirstYearApplies()) value += ProvFirstYearEntry("URC");
  const double limit = MaxZero(std::min(R->ProvTax - R->CreditTotal, kRiskCapitalLimit));
  value = ProvUsePool(pool, value, limit, Final);
  AddTaxLine("NT_RC", 513, 0, value);
  R->CreditTotal += value;
}

// ---------------------------------------------------------------------------------------------
// Nunavut

void TKXEngine::ProvNUCostOfLiving(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  const double value =
      std::min(NUCostOfLivingRate * (R->NetIncome - R->OtherPaymentsDeduction), double(NUCostOfLivingMax));
  AddTaxLine("NU_COL", 1025, 1, value);
  R->CreditTotal += value;
}

// The claim is limited to the tax left, not below 0: credits above the tax claim nothing and
// leave the whole value in the pool.
void TKXEngine::ProvNURiskCapital(const TProvTaxRow&, bool Final) {
  TKXPersonRec* R = CurPersonRec;
  TAccountDate* pool = NorthernRiskCapitalPool.get();
  double value = MaxZero(PartyValueIn(pool, CurPersonID));
  if (ProvFirstYearApplies()) value += std::min(ProvFirstYearEntry("URC"), kRiskCapitalLimit);
  value = ProvUsePool(pool, value, MaxZero(R->ProvTax - R->CreditTotal), Final);
  AddTaxLine("NU_RC", 513, 0, value);
  R->CreditTotal += value;
}

// ---------------------------------------------------------------------------------------------
// Yukon

void TKXEngine::ProvYTSmallBusiness(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  ProvCreditWithinTax("YT_SB", 1025, 1, ProvFirstYearEntry("SB") + ProvFirstYearEntry("SBU"), YTSmallBusinessMax);
}

void TKXEngine::ProvYTLabourSponsored(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  ProvCreditWithinTax("YT_LS", 1025, 1, ProvFirstYearEntry("LS") + ProvFirstYearEntry("LSU"),
                      YTLabourSponsoredMax);
}

}  // namespace zq

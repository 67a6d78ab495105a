// The Saskatchewan items of the tax pass of the provincial returns: the labour-sponsored, equity
// and mineral-exploration credits, all taken off the tax before its line (Saskatchewan has no
// credits after the tax line).
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

void TKXEngine::ProvSKVentureCapital(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  TKXPersonRec* R = CurPersonRec;
  const double max = SKVentureCapitalMax;
  double value = std::min(ProvFirstYearEntry("VCCS"), max) + std::min(ProvFirstYearEntry("VCCF"), max);
  value = std::min(value, max);
  if (value > std::max(R->ProvTax, 0.0)) value = R->ProvTax;
  AddTaxLine("SK_VCC", 1025, 0, value);
  R->ProvTax -= value;
}

void TKXEngine::ProvSKPSEC(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  TKXPersonRec* R = CurPersonRec;
  double value = ProvFirstYearEntry("PSEC");
  if (value > std::max(R->ProvTax, 0.0)) value = R->ProvTax;
  AddTaxLine("SK_PSEC", 1025, 0, value);
  R->ProvTax -= value;
}

// The pool keeps what the tax cannot take. A tax below 0 (after a large dividend credit) takes
// nothing: the pool keeps the whole value rather than growing by the negative tax.
void TKXEngine::ProvSKMineralExploration(const TProvTaxRow&, bool Final) {
  TKXPersonRec* R = CurPersonRec;
  TAccountDate* pool = SKExplorationCreditPool.get();
  double value = PartyValueIn(pool, CurPersonID);
  if (ProvFirstYearApplies()) value = ProvFirstYearEntry("MEX") + ProvFirstYearEntry("MEXU");
  value = ProvUsePool(pool, value, MaxZero(R->ProvTax), Final);
  AddTaxLine("SK_MEX", 1025, 0, value);
  R->ProvTax -= value;
}

}  // namespace zq

// Net worth of corporate and trust plans: the links of a personal plan to them and the move of a
// corporation's refundable dividend tax between the old and the new rules.
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

constexpr std::int32_t kRDTOHEntry = 847;
constexpr std::int32_t kEligibleDivEntry = -1046;

double ValueOf(const TFinItem* item) { return item ? item->Value() : 0.0; }
void SetValueOf(TFinItem* item, double v) {
  if (item) item->SetValue(v);
}

}  // namespace

bool TModelData::IsModelLinkedToRJ() const {
  return !ProdConsts[PROD_RJ].CorePath.empty() && !SpecProps.Values("FROMRJ").empty() && ModelHasRJLinkedItems;
}

bool TModelData::IsModelLinkedToGQ() const {
  return !ProdConsts[PROD_GQ].CorePath.empty() && !SpecProps.Values("FROMGQ").empty() && ModelHasGQLinkedItems;
}

void TModelData::RJChangeRDTOHRules() {
  // The refundable-tax items live in the plan the application works on.
  TModelData* plan = CurrentModel ? CurrentModel : this;
  for (int i = 0; i < Participants.Count(); ++i) {
    auto* corp = dynamic_cast<TCorporation*>(Participants.Get(i));
    if (!corp) continue;
    auto* r = ItemAs<TRDTOH>(plan->FindByEntryIDOwned({kRDTOHEntry}, corp->ID));
    if (!r) continue;
    const int year = corp->GetCurrentYear(), start = corp->NewRulesStartYear();
    if (!corp->RDTOH2019 && year >= start) {
      const double A = ValueOf(r->Cfwd), B = ValueOf(r->Refund);
      if (corp->CorpFlags.Contains(CORPF_CCPC)) {
        const double R = ValueOf(plan->FindByEntryIDOwned({kEligibleDivEntry}, corp->ID));
        double cfwd = 0, refund = 0, ecfwd = A;
        if (R != 0) {
          ecfwd = std::min(A, InflateTaxValue(0.3833, 2024) * R);
          cfwd = std::max(0.0, A - ecfwd);
          refund = R > 0 ? B * cfwd / R : 0.0;
        }
        SetValueOf(r->ECfwd, ecfwd);
        SetValueOf(r->Cfwd, cfwd);
        SetValueOf(r->Refund, refund);
        SetValueOf(r->ERefund, std::max(0.0, B - refund));
      } else {
        SetValueOf(r->ECfwd, A);
        SetValueOf(r->ERefund, B);
        SetValueOf(r->Cfwd, 0);
        SetValueOf(r->Refund, 0);
      }
      corp->RDTOH2019 = true;
    } else if (year < start) {
      SetValueOf(r->ECfwd, 0);
      SetValueOf(r->ERefund, 0);
      if (corp->RDTOH2019) {
        SetValueOf(r->Cfwd, StrToFloatDefDot(r->SpecProps().Values("RDTOH"), 0));
        SetValueOf(r->Refund, StrToFloatDefDot(r->SpecProps().Values("DivRef"), 0));
      }
      corp->RDTOH2019 = false;
    }
    r->CalcAll();
    r->NotifyEdit();
    r->FinishEdit();
  }
}

}  // namespace zq

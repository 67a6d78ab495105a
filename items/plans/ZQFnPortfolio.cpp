#include "items/plans/ZQFnPortfolio.h"

#include "items/plans/ZQFnRetPlan.h"

namespace zq {

TItemClass TPortfolioBase::ClassInfo() { return ItemClassOf(icl::TPortfolioBase); }
TItemClass TPortfolioBaseShares::ClassInfo() { return ItemClassOf(icl::TPortfolioBaseShares); }
TItemClass TPortfolio::ClassInfo() { return ItemClassOf(icl::TPortfolio); }
void TPortfolio::ClearAggrFeeDeduction() { ZQ_PENDING("TPortfolio::ClearAggrFeeDeduction"); }
TItemClass TPortfolioX::ClassInfo() { return ItemClassOf(icl::TPortfolioX); }
TItemClass TRESP::ClassInfo() { return ItemClassOf(icl::TRESP); }
bool TRESP::IsContribVisible(std::int32_t) { ZQ_PENDING("TRESP::IsContribVisible"); }

TItemClass TRetPlan::ClassInfo() { return ItemClassOf(icl::TRetPlan); }
bool TRetPlan::BeneficiariesPanelShowForMode(TFormMode) {
  ZQ_PENDING("TRetPlan::BeneficiariesPanelShowForMode");
}
TItemClass TLRIF::ClassInfo() { return ItemClassOf(icl::TLRIF); }
TItemClass TDCP::ClassInfo() { return ItemClassOf(icl::TDCP); }
TItemClass TRRSP::ClassInfo() { return ItemClassOf(icl::TRRSP); }
TItemClass TTFSA::ClassInfo() { return ItemClassOf(icl::TTFSA); }

}  // namespace zq

// The least of the plan deduction item until the retirement savings plan's unit defines it; this
// file goes with ZQFnFHSADeductionBase.h.
#include "items/plans/ZQFnFHSADeductionBase.h"

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnItemClasses.h"
#include "platform/ZQException.h"

namespace zq {

TItemClass TRRSPDeduction::ClassInfo() { return ItemClassOf(icl::TRRSPDeduction); }
void TRRSPDeduction::PopulateSource(TFinItemList& List) { List.Clear(); }
double TRRSPDeduction::GetUnusedDed(TParticipant*) { return 0; }
double TRRSPDeduction::GetContributionsForYear(const TFinItemList&, TParticipant*, std::int32_t) { return 0; }
std::int32_t TRRSPDeduction::GetFirstYear(const TFinItemList&) { return CurYear; }
void TRRSPDeduction::Init() {}
void TRRSPDeduction::Calculate() { ZQ_PENDING("TRRSPDeduction::Calculate"); }

}  // namespace zq

#pragma once
// The refundable dividend tax on hand of a corporation's return and its dividend refund, read from
// the year's line accounts of the balance. With a list each routine appends one display line per
// working step (its printable computation); the engine calls them without one. A PartyID that
// names no participant leaves the out-values as they are and appends nothing.
#include <cstdint>

#include "foundation/ZQFnDecl_TaxLines.h"

namespace zq {

class TModelData;

// The dividend refund rate of the year.
double RJDividendRefundRate(const TModelData& md);

// The non-eligible (line 545) and eligible (line 530) refundable dividend tax on hand at the end
// of Year. In the party's first projection year the opening amounts come from "B520", "B535",
// "B570" and "B575" of the year before, later from the previous year's T530, T545, the refund
// T784 and its non-eligible part T784FF: the non-eligible pool gives up T784FF, the eligible pool
// the rest of the refund (T784CC and what it paid of the non-eligible dividends' refund).
void RJRefundableDividendTaxOnHandPart1(TModelData& md, TTaxDataList* lst, std::int32_t PartyID, std::int32_t Year,
                                        double& Val545, double& Val530);
// The dividend refund: its eligible part (CC), its non-eligible part (FF) and the total (JJ).
void RJRefundableDividendTaxOnHandPart2(TModelData& md, TTaxDataList* lst, std::int32_t PartyID, std::int32_t Year,
                                        double& Val784CC, double& Val784FF, double& Val784JJ);

// What the corporation's Part IV option is worth to it: the plan is read afresh from the file of
// the current model list's current record (with md's own product, so that a corporate file reads
// as one), the copy's UseNonCapLossesToReduceTaxableDividends and
// UseFarmLossesToReduceTaxableDividends are switched off and it is recalculated; the result is
// md's "NW" of CorpID in Year less the copy's. 0 when the copy has no corporation CorpID. The copy
// is never saved and is freed on every path; its record's data are left as they were. Raises
// when there is no current model record or its file does not load.
double CalcRJPartIVImpact(TModelData& md, std::int32_t CorpID, std::int32_t Year);

}  // namespace zq

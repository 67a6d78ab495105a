#pragma once
// What the sources of the automatic pays share beside the class tests and list helpers of
// model/ZQFnAutoPayItems.h: what an item of a contribution list received and the percentages of
// the contributions.
#include <cstdint>
#include <vector>

#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnAutoPayItems.h"

namespace zq {
class TModelData;

// What one item of a contribution list received in the year (its automatic pay-downs, transfers
// in or limit contributions); mortgages count only with InclMort.
double ContribItemReceived(TFinItem* fi, std::int32_t Year, std::int32_t PartyID, bool InclMort);
// A party's contribution percentage of the year: 0 while the item is not marked for the party,
// else the percentage stored for the year (key Year + PartyID x 100000), else the general one.
double ContribPercentByYear(const TFinItem* fi, std::int32_t Year, std::int32_t PartyID);
// The items a participant's list of liabilities to pay down is chosen from, in the trees' order:
// every item that TModelData::ListLiabilitiesAutoPD lists is one of them.
std::vector<TFinItem*> LiabilityAutoPDCandidates(TModelData& md);
}  // namespace zq

#pragma once
// What the recalculation and the model services read and run of the item families, called
// directly (the model's synchronisation and maintenance, the posting, the recalculation's
// preparation and the engines).
#include <cstdint>

#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "platform/ZQDateTime.h"

namespace zq {

// What the recalculation reads and runs of the item families, called directly. Each answers for
// every class that has the member; an item of another class (or nil) has none of it: nil, 0,
// false or nothing happens.
namespace recalc {

// An owned item's buy/sell child; nil for an item that is not owned.
TFinItem* BuySell(TFinItem* Asset);
// The settlors an asset was transferred from; nil when none.
const TSharesList* TransferredFrom(TFinItem* Asset);
// The item's own disposition ("DSP"): its last record read into Benef, or Benef written as its
// only record.
void DecodeDisp(TFinItem* Asset, TBenef& Benef);
void EncodeDisp(TFinItem* Asset, const TBenef& Benef);

// ---- investment accounts and registered plans ----
TFinItem* RetWD(TFinItem* Plan);
TFinItem* DCPWD(TFinItem* Plan);
// The meltdown fields of a registered plan and its steps.
struct TMeltdown {
  bool OldSubjectToMeltdown = false;
  bool SubjectToMeltdown = false;
  std::int32_t SubjectToMeltdownLastYear = -1;
  std::int32_t SubjectToMeltdownFirstYear = -1;
};
TMeltdown GetMeltdown(TFinItem* Plan);
void SetMeltdown(TFinItem* Plan, const TMeltdown& Fields);
void SaveWDValues(TFinItem* Plan);
void RestoreWDValues(TFinItem* Plan);
void ClearMeltdown(TFinItem* Plan);
// The plan's first meltdown year; -1 for an item that is no plan.
std::int32_t GetFirstMeltdownYear(TFinItem* Plan);
void MeltdownToZero(TFinItem* Plan, std::int32_t FirstYear, std::int32_t LastYear);
// The yearly projection of accounts and registered plans, financed items and long-term care
// policies; other items keep none of their own.
void ApplyRate(TFinItem* Item);
// The government pension item's OAS start date; 0 for another item.
TDateTime OASStartDate(TFinItem* OASCPP);

// ---- corporate holdings and further items ----
// The dividend kind of a dividend item (DIV_CDA for another item) and the credit kind of a
// credit-use item (CRDUSE_REGDON for another item).
TDivType DivType(TFinItem* CDiv);
TCrdUseType CrdUseType(TFinItem* CrdUse);
}  // namespace recalc

}  // namespace zq

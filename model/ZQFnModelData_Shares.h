#pragma once
// What the corporate share queries of the plan model read of the share items: the terms of a
// share class (TCorpShare) and of the holdings in it (TCCShares). Each reader answers for the
// classes it names and gives nil, 0 or nothing for any other item (nil included).
#include <cstdint>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "platform/ZQDateTime.h"

namespace zq {

class TFinItem;
class TModelData;

// The terms of a share class as the queries use them.
struct TCrpShrTerms {
  TCrpShrType FShareType = SHRTYPE_NONE;
  TCrpShrCls FShareClass = SHRCLS_NONE;
  double FNum = 0;   // shares issued
  double Price = 0;
  bool AsCommon = false;  // IsAsCommon: the class counts as common shares
  bool ParticipatingInDividends = false;
};

// One redemption operation of a share class.
struct TShareRedeemOp {
  TDateTime Date = 0;
  double Num = 0, Price = 0, Com = 0;
};

// The terms of a share class item, or of the class a holding holds; nil when none.
const TCrpShrTerms* ShareTerms(TFinItem* Item);
// The number of shares of a share class, or held by a holding (TPCShares), in a year.
double SharesNumInYear(TFinItem* Item, std::int32_t Year);
// A holding's number of shares held (MaxNum), corporation UID (of a TPCShares) and corporation.
double HoldingMaxNum(TFinItem* Holding);
std::uint32_t HoldingCorpUid(TFinItem* Holding);
TParticipant* HoldingCorporation(TFinItem* Holding);
// The share class item a holding holds; nil when none.
TFinItem* HoldingCorpShare(TFinItem* Holding);
// A share class's value in a year (number in the year times the price), whether it is an
// estate-freeze class, and its redemption operations.
double CorpShareValueInYear(TFinItem* CorpShare, std::int32_t Year);
bool CorpShareIsEstateFreeze(TFinItem* CorpShare);
std::vector<TShareRedeemOp> CorpShareRedemptions(TFinItem* CorpShare);

}  // namespace zq

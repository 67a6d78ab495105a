#pragma once
// What the corporate share queries of the plan model read of the share items: the terms of a
// share class (TCorpShare) and the holdings in it (TCCShares), and the lookup of the items a party
// owns. Each member defaults to a pending call until the corporate family and the item lookups
// answer it; tests put small fakes in place with TShareServicesGuard.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "platform/ZQDateTime.h"
#include "foundation/ZQServicesGuard.h"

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

struct TShareServices {
  // The items of exactly that class owned by the party, excluded items left out, in tree order.
  std::function<void(TModelData* md, TItemClass Cls, std::int32_t PartyID, std::vector<TFinItem*>& Found)>
      FindByClassOwned;
  // The terms of a share class item, or of the class a holding holds; nil when none.
  std::function<const TCrpShrTerms*(TFinItem* Item)> CrpShr;
  // The number of shares of a share class, or held by a holding, in a year.
  std::function<double(TFinItem* Item, std::int32_t Year)> NumInYear;
  // A holding's number of shares held (MaxNum), corporation UID and corporation participant.
  std::function<double(TFinItem* Holding)> MaxNum;
  std::function<std::uint32_t(TFinItem* Holding)> CorpUid;
  std::function<TParticipant*(TFinItem* Holding)> FindCorporation;
  // The share class item a holding holds; nil when none.
  std::function<TFinItem*(TFinItem* Holding)> FindCorpShare;
  // A share class's value in a year (number in the year times the price), whether it is an
  // estate-freeze class, and its redemption operations.
  std::function<double(TFinItem* CorpShare, std::int32_t Year)> ValueInYear;
  std::function<bool(TFinItem* CorpShare)> IsEstateFreeze;
  std::function<std::vector<TShareRedeemOp>(TFinItem* CorpShare)> Redemptions;
};
TShareServices& ShareServices();

using TShareServicesGuard = TServicesGuard<TShareServices, &ShareServices>;

}  // namespace zq

#pragma once
// What the plan model's participant operations use beside the model: the sets they take, the
// container of share-count errors that the share check fills, and what they read of the
// corporate holdings and partnership interests (with pending defaults until those item families
// answer; tests put small fakes in place with TParticipantSharesGuard).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModelData_Shares.h"
#include "foundation/ZQServicesGuard.h"

namespace zq {

// Kinds of participant offered as owners (ListItemTreeOwners).
using TPeopleTypeSet = TSmallSet<TPeopleType, std::uint16_t>;
// Participant statuses 0 to 63, stored in eight bytes.
using TPartyPlanStatusSet = TSmallSet<std::uint8_t, std::uint64_t>;
// Share types 0 to 15; a type above 15 is never in a set.
using TCrpShrTypeSet = TSmallSet<TCrpShrType, std::uint16_t>;

// The result of the check that the owners of a corporation never hold more shares than are
// issued: one copy of the terms per share kind (type and class) with errors, and beside each the
// owners' holdings by year (a share list of numbers of shares, owned by the container).
class TSharesNumErrors {
public:
  TSharesNumErrors() = default;
  TSharesNumErrors(const TSharesNumErrors&) = delete;
  TSharesNumErrors& operator=(const TSharesNumErrors&) = delete;
  ~TSharesNumErrors() { Clear(); }

  void Clear();
  // Adds the holdings of Owners under the share kind of CrpShr and Year: a copy of Owners for a
  // new year, else each holding merged into the year's list party by party.
  void AddError(const TCrpShrTerms& CrpShr, std::int32_t Year, const TSharesList& Owners);

  int SharesCount() const { return static_cast<int>(fShares.size()); }
  const TCrpShrTerms& Shares(int Index) const;
  // The years with an error for the share kind at Share, ascending.
  int ECount(int Share) const;
  std::int32_t EYear(int Share, int Error) const;
  TSharesList* EOwners(int Share, int Error) const;

private:
  std::vector<TCrpShrTerms> fShares;
  std::vector<std::unique_ptr<TIntHashSharesList>> fErrors;
};

// What the participant operations read of the share holdings (TCCShares) and partnership
// interests (TRJPartInt) beyond the share services of the share queries.
struct TParticipantShares {
  // The share-class item ID a holding refers to (CorpShareId).
  std::function<std::int32_t(TFinItem* Holding)> CorpShareId;
  // Decodes the properties of an ownership pay: number of shares, end-of-year redemption,
  // value and average cost.
  std::function<void(const std::string& Props, double& Num, double& EOYRedemption, double& Value,
                     double& AvgCost)>
      DecodeOwnershipPayProps;
  // Whether the holding has at least one buy or sell in that year, its operations rebuilt from
  // its buys, sells and the owners of its ownership pays.
  std::function<bool(TFinItem* Holding, std::int32_t Year)> HasOpsInYear;
};
TParticipantShares& ParticipantShares();

using TParticipantSharesGuard = TServicesGuard<TParticipantShares, &ParticipantShares>;

}  // namespace zq

#pragma once
// What the plan model's participant operations use beside the model: the sets they take and the
// container of share-count errors that the share check fills.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModelData_Shares.h"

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

}  // namespace zq

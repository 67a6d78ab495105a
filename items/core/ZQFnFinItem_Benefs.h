#pragma once
// What the beneficiary routines of the item core ask of neighbours that are built later: whether a
// party has a will, the alternative beneficiaries the model proposes and the family-farm mark of
// linked-corporation shares. Each member answers through its neighbour (or is a pending call until
// that neighbour is built); tests put small fakes in place with TBenefServicesGuard.
#include <cstdint>
#include <functional>
#include "foundation/ZQServicesGuard.h"

namespace zq {

class TFinItem;
class TModelData;
class TParticipant;
class TSharesList;

struct TBenefServices {
  // Whether the party has a will in the model.
  std::function<bool(TModelData* md, std::int32_t PartyID)> HasWill;
  // Adds to lst one alternative beneficiary of Participant at 100 percent (lstUsed may be nil).
  std::function<void(TModelData* md, TParticipant* Participant, const TSharesList* lstUsed,
                     TSharesList& lst, bool AddPrincParty)>
      FindAltBenef;
};
TBenefServices& BenefServices();

using TBenefServicesGuard = TServicesGuard<TBenefServices, &BenefServices>;

}  // namespace zq

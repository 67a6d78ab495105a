#pragma once
// The beneficiary records a plan builds from its successor list ("SUCCPPL"), shared by the
// registered plans and the guaranteed products.
#include <memory>
#include <string>
#include <vector>

namespace zq {

class TBenef;
class TModelData;
class TParticipant;
class TSharesList;

// Appends to Made the owner's record of the successors in Succ (first) and an own record for
// each successor of status 1. A trust successor (type 3 in the second "*" field of its props)
// who at the owner's death is under 18, infirm or disabled passes its share to the trustee named
// in the fourth field; an adult one loses the trust type. ContText, when not empty, gives the
// contingent successors.
void AddSuccessorRecords(TModelData* md, TParticipant* Owner, const TSharesList& Succ, const std::string& ContText,
                         std::vector<std::unique_ptr<TBenef>>& Made);

}  // namespace zq

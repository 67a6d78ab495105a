#pragma once

#include <cstdint>
#include <string>

namespace zq {

class TSharesList;

// The person an item's joint postings go to: the first owner whose rounded share carries the joint
// flag (4: person -1) or the owner flag (2: the owner's party), the joint flag tested first; 0
// when no owner carries either.
std::int32_t JointPostingPerson(const TSharesList& Owners);

// How an item posts its entry's account: for each payer only (Individual), for the joint person
// only (the accounts begin with "^"), or for both (the accounts name "^<entry ID>" further on).
enum class TPostMode { Individual, JointOnly, Both };
TPostMode PostingModeOf(const std::string& Accounts, std::int32_t EntryID);

}  // namespace zq

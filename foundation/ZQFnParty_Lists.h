#pragma once
// The typed party lists: references to parties or participants in order, owning the elements
// they were handed as std::unique_ptr (the reference list of foundation/ZQOwnedList.h).
#include <cstdint>

#include "foundation/ZQOwnedList.h"

namespace zq {

class TParty;
class TParticipant;

namespace detail {
template <class T>
using TPartyRefList = TRefList<T>;
}  // namespace detail

// A list of parties (advisers, trustees, or any collection of parties of a plan).
class TPartyList : public detail::TPartyRefList<TParty> {
public:
  // Reorders the list by kind: corporations and trusts first, then plain parties (TParty and
  // TCorpParticipant objects), then persons in their old order with the placeholder (ID 1), the
  // estate (ID -2) and null entries after them, then the placeholders of status 20 and 10.
  void SortPartiesByType();
};

// The participants of a plan (the plan model owns them).
class TParticipantList : public detail::TPartyRefList<TParticipant> {
public:
  // The first participant with that ID, or nullptr.
  TParticipant* FindByID(std::int32_t ID) const;
};

}  // namespace zq

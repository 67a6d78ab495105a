// The participant a party is, found without the cast's walk of the class tree where the party's
// class is the participant's own, as nearly every party of a plan is.
#pragma once

#include <typeinfo>

#include "foundation/ZQFnParty_Person.h"

namespace zq {

// dynamic_cast<TParticipant*>(Party), nullptr for none.
inline TParticipant* AsParticipant(TParty* Party) {
  if (!Party) return nullptr;
  if (typeid(*Party) == typeid(TParticipant)) return static_cast<TParticipant*>(Party);
  return dynamic_cast<TParticipant*>(Party);
}

inline const TParticipant* AsParticipant(const TParty* Party) {
  if (!Party) return nullptr;
  if (typeid(*Party) == typeid(TParticipant)) return static_cast<const TParticipant*>(Party);
  return dynamic_cast<const TParticipant*>(Party);
}

}  // namespace zq

#pragma once
// Small helpers shared by the personal item classes of this folder: reading settings numbers with
// defaults, splitting delimited texts, looking up participants and copying pays.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"

namespace zq::more {

// A setting read as a finite number; Def when it is missing, not a number or not finite.
double SpecNum(const TFinItem* Item, const std::string& Key, double Def);
// A setting read as a whole number within the 32-bit range; Def otherwise.
std::int32_t SpecInt(const TFinItem* Item, const std::string& Key, std::int32_t Def);
// A text read as a finite number; Def otherwise.
double TextNum(const std::string& Text, double Def);
// The pieces of Text between the delimiters (one empty piece for an empty text).
std::vector<std::string> Split(const std::string& Text, char Delim);
std::string Join(const std::vector<std::string>& Parts, char Delim);

// The participant of that ID in the item's model; nil for none.
TParticipant* ParticipantOf(const TFinItem* Item, std::int32_t ID);
// The first owner's ID (the first non-empty owner list up the parent chain); 0 without one.
std::int32_t FirstOwnerID(const TFinItem* Item);
// The child whose entry has that item class number; nil when none.
TFinItem* ChildByClass(const TFinItem* Item, std::int32_t ClassNo);
// The child whose entry hint is Hint; nil when none.
TFinItem* ChildByHint(const TFinItem* Item, const std::string& Hint);
// A copy of Pay (year, value, rule, payers, props) added to Target; nil without a pays list.
TPay* CopyPayInto(TFinItem* Target, const TPay* Pay);
// The pay of Year of Target, made (NomVal 0, no payers) when missing; nil without a pays list.
TPay* PayOfYear(TFinItem* Target, std::int32_t Year);
// Replaces the payers of Pay by Party at 100 percent (none for a nil party).
void SetSolePayer(TPay* Pay, TParty* Party);

// Whether a participant's education payers are left to the automatic education payments: the
// switch is on for a dependent child.
bool EducationLeftToAuto(const TParticipant* P);

}  // namespace zq::more

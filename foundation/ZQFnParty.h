#pragma once
// The parties of a plan: persons (TParty, TParticipant), corporations (TCorporation), trusts
// (TTrust), joint ventures and partnerships (TJointVenture) and persons of the corporate product
// (TCorpParticipant); their links, relation records and import data; the typed party lists; the
// share lists (TSharesList of TPayer), the beneficiary lists (TBenef) and the share lists by year
// (TIntHashSharesList); and the codes, packed settings and person rules of a participant.
//
// Text forms. Every one-line text form of these classes starts with its own delimiter: a reader
// takes the first character as the delimiter ("," when the text is empty) and drops the empty
// token before it. Nothing is escaped: a text field that contains the delimiter of its record
// corrupts the record. Numbers are written with FloatToStrDot and read with StrToFloatDefDot;
// identifiers are base 62 (IntToStr62, width 0). Booleans are written "-1"/"0" by some entries of
// a participant's property rows and "1"/"0" by others; every reader takes any non-zero number as
// true.
//
// Reserved party identifiers: 1 the plan's placeholder participant ("Non party"), -2 the estate,
// -10 a temporary party made by a share list for a name that is not a party of the plan, -200 the
// charity that receives bequests.
//
// Ownership. A participant owns its advisers' parties, links, relation records, import data and
// value lists; a trust owns its trustees; a share list owns its payers and the temporary parties
// it makes. The party lists hold references, except the elements they were handed as
// std::unique_ptr, which they own and free.
//
// The classes live in headers by kind, all included here:
//   foundation/ZQFnParty_Codes.h   enumerations, reserved identifiers, name tables
//   foundation/ZQFnParty_Lists.h   the typed party lists
//   foundation/ZQFnParty_Links.h   links, relation records, import data
//   foundation/ZQFnParty_Person.h  TParty, TParticipant
//   foundation/ZQFnParty_Corp.h    corporations, trusts, joint ventures, corporate persons
//   foundation/ZQFnParty_Shares.h  share lists, share lists by year, beneficiary lists
#include "foundation/ZQFnParty_Codes.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Links.h"
#include "foundation/ZQFnParty_Lists.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"

#pragma once
// The tax-form and balance lines that the projection engines fill (net worth, assets, expenses, the
// lines of the corporate, trust and US returns and their schedules). Each TAcNum value stands for one
// account of a model's balance, named by the value's identifier without its leading "an" (anNW is
// the account "NW").
//
// TAcNum, its identifiers and the three engine line sets are generated from foundation/data
// (acnum.txt, lines_us.txt, lines_corp.txt, lines_trust.txt). InitAcNumNames, called by
// InitDeclarations, builds the name table and the sorted name list.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ZQFnDecl_AcNum_Gen.h"
#include "platform/ZQStrings.h"

namespace zq {

// AcNumNames[value]: the account name of a line (built by InitAcNumNames; empty before).
extern std::array<std::string, kAcNumCount> AcNumNames;

// The 1,696 account names, sorted and searched case-insensitively; the object of each entry is the
// line's ordinal (AcNumFromObject). Null before InitAcNumNames and after DoneAcNumNames.
extern std::unique_ptr<TStringList> AcNumNameList;

// The ordinal that an entry of AcNumNameList carries as its object.
inline int AcNumFromObject(const TObject* obj) { return static_cast<int>(reinterpret_cast<std::intptr_t>(obj)); }

// The line of an account name (case ignored) through AcNumNameList; false when the name is no line
// name or the list is not built.
bool FindAcNum(std::string_view Name, TAcNum& Line);

// Builds AcNumNames and AcNumNameList (step 7 of InitDeclarations): the names are added unsorted
// in ordinal order, then the list is sorted once.
void InitAcNumNames();
// Frees AcNumNameList and empties AcNumNames.
void DoneAcNumNames();

}  // namespace zq

#pragma once
// The portfolio-allocation unit: the allocation library of a running program.
//
//   ZQPTTools_Classes.h    SMA classes, detailed and library sub-classes, headers, holdings rows,
//                          the global class lists and their lookups
//   ZQPTTools_Alloc.h      portfolio allocations of every kind, their texts and share editing,
//                          returns, fees, regional splits and breakdowns, the global allocation
//                          lists and their lookups
//   ZQPTTools_Breakdown.h  the rows and dictionaries of the breakdowns
//   ZQPTTools_AllocYear.h  one year's allocation over the asset-class tree, its allocation text,
//                          value arithmetic and returns
//   ZQPTTools_Files.h      the five portfolio files and the built-in library
//   ZQPTTools_User.h       a plan's user copies, their uses, the pending uses and "UP.dat"
//   ZQPTTools_Refs.h       allocation references and the returns comparison
//
// Every global list of the unit exists from the unit's start-up to its finalization, empty until
// the portfolio files are loaded; every list owns its objects.
#include "foundation/ZQLibraryInit.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_AllocYear.h"
#include "portfolio/ZQPTTools_Breakdown.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "portfolio/ZQPTTools_Files.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "portfolio/ZQPTTools_User.h"

namespace zq {

// Creates every global list of the unit, empty (the user lists belong to no file yet).
void CreateAllocationLists();
// Frees every object of every global list of the unit (the user copies first), and the lists.
void FreeAllocationLists();

// The unit's start-up (once, however often it is called: UPFileVersion, the lists, the return
// kind names) and finalization (the lists, the pending uses and the names).
void InitPTTools();
void DonePTTools();

// The units of the portfolio library.
const TUnitList& PortfolioUnits();

}  // namespace zq

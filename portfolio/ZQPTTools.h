#pragma once
// The portfolio-allocation unit: the allocation library of a running program.
//
//   ZQPTTools_Classes.h    SMA classes, detailed and library sub-classes, headers, holdings rows,
//                          the global class lists and their lookups
//   ZQPTTools_Alloc.h      portfolio allocations of every kind, their texts and share editing,
//                          the global allocation lists and their lookups
//   ZQPTTools_AllocYear.h  one year's allocation over the asset-class tree, its allocation text,
//                          value arithmetic and returns
//
// Every global list of the unit exists from the unit's start-up to its finalization, empty until
// the portfolio files are loaded; every list owns its objects.
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_AllocYear.h"
#include "portfolio/ZQPTTools_Classes.h"

namespace zq {

// Creates every global list of the unit, empty.
void CreateAllocationLists();
// Frees every object of every global list of the unit, and the lists.
void FreeAllocationLists();

// The unit's start-up and finalization.
void InitPTTools();
void DonePTTools();

}  // namespace zq

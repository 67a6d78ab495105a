/*
 * Builds and tears down the global allocation, class and portfolio lists, and offers that start
 * and stop pair to other code through a unit table. A flag pairs the two, so after a stop a new
 * start builds fresh, empty lists.
 */
#include "portfolio/ZQPTTools.h"

namespace zq {

namespace {
// Makes a repeated start or stop do nothing; a second InitPTTools would otherwise replace lists
// already in use.
bool gStarted = false;
}  // namespace

void CreateAllocationLists() {
  BasicAllocList = std::make_unique<TPortAllocList>();
  SMAManagerList = std::make_unique<TPortAllocList>();
  SMAPortfolioList = std::make_unique<TPortAllocList>();
  LibAllocList = std::make_unique<TPortAllocList>();
  DtlAllocList = std::make_unique<TPortAllocList>();
  UserPortfolioList = std::make_unique<TStringList>(true);
  UserClassList = std::make_unique<TStringList>(true);
  SMAClassList = std::make_unique<TStringList>(true);
  LibSubClassList = std::make_unique<TStringList>(true);
  SubClassHdrList = std::make_unique<TAssetSubClassHdrList>();
  DtlSubClassList = std::make_unique<TStringList>(true);
  DefCGRateOverTime = std::make_unique<TIndDblList>();
  DefCGRateOverTimeOn = false;
  ResetUserPortfoliosBinding();
}

void FreeAllocationLists() {
  // Must precede the resets, while the lists still exist; afterwards the pointers are null.
  ClearUserAllocLists();
  UserPortfolioList.reset();
  UserClassList.reset();
  BasicAllocList.reset();
  SMAManagerList.reset();
  SMAPortfolioList.reset();
  LibAllocList.reset();
  DtlAllocList.reset();
  DtlSubClassList.reset();
  SubClassHdrList.reset();
  LibSubClassList.reset();
  SMAClassList.reset();
  DefCGRateOverTime.reset();
  DefCGRateOverTimeOn = false;
}

void InitPTTools() {
  if (gStarted) return;
  gStarted = true;
  UPFileVersion = 44293;  // 7 April 2021
  CreateAllocationLists();
  InitReturnKindNames();
}

void DonePTTools() {
  if (!gStarted) return;
  gStarted = false;
  FreeAllocationLists();
  // FreeAllocationLists leaves the binding alone, unlike CreateAllocationLists, so it is reset
  // here.
  ResetUserPortfoliosBinding();
  PendingAllocUses.clear();
  for (std::string& name : ReturnKindNames) name.clear();
}

namespace {
const TInitUnit kPortfolioUnits[] = {
    {"ZQPTTools", InitPTTools, DonePTTools, "ZQFnDecl"},
};
// The count comes from the array, so an added row is included.
const TUnitList kPortfolioList = {"zq_portfolio", kPortfolioUnits, int(std::size(kPortfolioUnits))};
}  // namespace

const TUnitList& PortfolioUnits() { return kPortfolioList; }

}  // namespace zq

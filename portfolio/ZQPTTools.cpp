#include "portfolio/ZQPTTools.h"

namespace zq {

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
}

void FreeAllocationLists() {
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
}

void InitPTTools() { CreateAllocationLists(); }

void DonePTTools() { FreeAllocationLists(); }

}  // namespace zq

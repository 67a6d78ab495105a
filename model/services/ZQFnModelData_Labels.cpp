// How the plan model names things: the picture and diagram files of its folder, an item's label
// in charts and in search results, the item a chart shows an item under, whether a registered
// plan may roll over to a participant, and the test run that dumps tax lines and balance.
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnItemProps.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQException.h"
#include "platform/ZQFiles.h"

namespace zq {

namespace {

bool LblIs(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

std::int32_t LblEntryID(const TFinItem* Item) { return Item && Item->oEntry ? Item->oEntry->EntryID : 0; }

std::int32_t LblClassNo(const TFinItem* Item) { return Item && Item->oEntry ? Item->oEntry->ItemClassNo : 0; }

int LblTypeID(const TFinItem* Item) {
  return Item && Item->oEntry && Item->oEntry->EntryType ? Item->oEntry->EntryType->ID : -1;
}

bool LblParentAndSelf(const TFinItem* Item) {
  return Item->oEntry && Item->oEntry->SpecProps.Values("CHARTNAMEPARENTANDSELF") == "1";
}

TProduct LblProduct(const TFinItem* Item) { return Item->md ? Item->md->Product() : PROD_UNKNOWN; }

bool LblPersonal(TProduct p) { return p == PROD_KX || p == PROD_KXUS; }

std::string LblName(const TFinItem* Item) { return CollapseSpaces(Item->Name()); }

std::string LblPicName(std::int32_t ID) { return ID == -1 ? std::string("*") : std::to_string(ID); }

}  // namespace

// ---- file names of the model folder ----

namespace {

// The model's folder with its trailing delimiter; empty without a list or when the model's record
// is not in it.
std::string LblModelFolder(const TModels* Models, const TModelInfoRec* Rec) {
  if (!Models || !Rec) return {};
  for (int i = 0; i < Models->Count(); ++i)
    if (Models->Get(i) == Rec) return Models->Path(i);
  return {};
}

}  // namespace

std::string TModelData::PartyPicName(std::int32_t PeopleID) const {
  const std::string folder = LblModelFolder(FModels, FPModelInfo);
  return folder.empty() ? folder : folder + "P" + LblPicName(PeopleID) + ".jpg";
}

std::string TModelData::RootPicName(std::int32_t ID) const {
  const std::string folder = LblModelFolder(FModels, FPModelInfo);
  return folder.empty() ? folder : folder + "R" + LblPicName(ID) + ".jpg";
}

std::string TModelData::ModelMapName(const TParticipant* aP, const std::string& ProdInd,
                                     bool IsTotalMap) const {
  const std::string folder = LblModelFolder(FModels, FPModelInfo);
  if (folder.empty()) return folder;
  return folder + ProdInd + "Map" + (aP ? std::to_string(aP->ID) : std::string()) +
         (IsTotalMap ? "Total" : "") + "." + ProdConsts[PROD_KX].EXT_MAP;
}

std::string TModelData::ModelWillMapName(std::int32_t PartyID) const {
  const std::string folder = LblModelFolder(FModels, FPModelInfo);
  if (folder.empty()) return folder;
  return folder + "WillMap" + std::to_string(PartyID) + "." + ProdConsts[PROD_KX].EXT_MAP;
}

// ---- labels ----

namespace {

// An education plan's or a policy's bank record: false when it has none, else true with the
// record's bank name in BankName.
bool LblBankRecord(TFinItem* Item, std::string& BankName) {
  const TSPBankAccount* rec = nullptr;
  if (TInsurance* ins = ItemAs<TInsurance>(Item)) rec = ins->SPBankAccount.get();
  else if (TPortfolio* p = ItemAs<TPortfolio>(Item)) rec = p->SPBankAccount.get();
  if (!rec || rec->BankName.empty()) return false;
  BankName = rec->BankName;
  return true;
}

// The trust of an imported trust beneficiary; empty for an item of another class.
std::string LblTrustName(TFinItem* Item) {
  const auto* b = ItemAs<TTrBeneficiary>(Item);
  return b ? b->TrustName() : std::string();
}

// A French text of the library by its key; empty when the texts are not loaded or lack the key.
std::string LblFrenchText(const std::string& Key) { return FrenchTexts ? FrenchTexts->Values(Key) : std::string(); }

// An asset's property-tax deferral child; nil for another item or an asset without one.
TFinItem* LblPropertyTaxDeferral(TFinItem* Item) {
  TAsset* a = ItemAs<TAsset>(Item);
  return a ? a->PropertyTaxDeferral : nullptr;
}

}  // namespace

std::string TModelData::ItemChartLbl(TFinItem* FinItem) {
  if (!FinItem) return {};
  const TProduct product = LblProduct(FinItem);
  TFinItem* P = FinItem->Parent();
  TFinItem* G = P ? P->Parent() : nullptr;
  const std::int32_t entry = LblEntryID(FinItem);
  const std::int32_t classNo = LblClassNo(FinItem);
  std::string lbl = LblName(FinItem);

  // Education plans and policies kept at a bank are named after the bank.
  std::string bank;
  if ((LblIs(FinItem, icl::TRESP) || LblIs(FinItem, icl::TInsurance)) && LblBankRecord(FinItem, bank)) {
    if (!bank.empty())
      lbl = (LblIs(FinItem, icl::TRESP) ? std::string("RESP") : FinItem->oEntry->Hint()) + " - " + bank;
  } else if (P) {
    const bool pAsset = LblIs(P, icl::TAsset);
    if ((IsFinancing(FinItem) && !pAsset && LblIs(G, icl::TAsset)))
      lbl = LblName(G) + " - " + lbl;
    else if (LblIs(P, icl::TBusiness) || (pAsset && !LblIs(FinItem, icl::TAsset)) ||
             LblIs(P, icl::TIncomeTrBenef) || LblIs(P, icl::TRJIPPContrib))
      lbl = LblName(P) + " - " + lbl;
  }

  if (P && LblIs(P, icl::TPortfolio) && (classNo == -53 || LblIs(FinItem, icl::TPortfolioFees))) {
    if (IsFrenchLanguage)
      lbl = P->Name() + " - " + LblFrenchText("MF");
    else if (LblIs(FinItem, icl::TPlanningFees) || LblIs(FinItem, icl::TAggregatedFees))
      lbl = FinItem->Name();
    else
      lbl = P->Name() + " - Management Fee";
  }
  if (P && LblIs(P, icl::TPortfolio) && classNo == -66) lbl = P->Name() + " - Interest";
  if (P && LblIs(P, icl::TDBP) && classNo == -67) lbl = P->Name() + " - " + FinItem->Name();
  if ((LblPersonal(product) && entry == -8789) || (product == PROD_RJ && entry == -8308) ||
      (product == PROD_GQ && entry == -8281))
    lbl = CollapseSpaces(FinItem->oEntry->Hint());
  if (LblPersonal(product) && LblIs(P, icl::TTrBeneficiaryImp)) {
    if (entry == -8848) lbl = LblTrustName(P);
    else if (entry == -9208) lbl = LblTrustName(P) + " Promissory Note";
  }
  if (product == PROD_RJ && LblIs(P, icl::TCCShares) && entry == -9208) lbl = P->Name() + " Promissory Note";
  if (LblPersonal(product) && entry == -1882 && P) lbl = LblName(P);
  if (P && LblParentAndSelf(FinItem)) lbl = LblName(P) + " - " + FinItem->Name();
  return lbl;
}

std::string TModelData::ItemSearchLbl(TFinItem* FinItem) {
  std::string lbl = ItemChartLbl(FinItem);
  if (!FinItem || !FinItem->Parent()) return lbl;
  if (LblIs(FinItem, icl::TInsBLoan))
    lbl = ItemSearchLbl(FinItem->Parent()) + " - Bank Loan";
  else if (LblIs(FinItem, icl::TInsPLoan))
    lbl = ItemSearchLbl(FinItem->Parent()) + " - Policy Loan";
  return lbl;
}

// ---- the chart item ----

namespace {

bool LblHasRentPropAncestor(const TFinItem* Item) {
  for (const TFinItem* a = Item->Parent(); a; a = a->Parent())
    if (LblIs(a, icl::TRentProp)) return true;
  return false;
}

// Whether Item is shown under its parent rather than as its own chart item.
bool LblClimbs(const TFinItem* Item) {
  const TFinItem* P = Item->Parent();
  if (!P) return false;
  const TFinItem* G = P->Parent();
  const std::int32_t e = LblEntryID(Item);
  const bool financing = TModelData::IsFinancing(Item);
  const bool asset = LblIs(Item, icl::TAsset);
  const std::string entryName = Item->oEntry ? Item->oEntry->Name() : std::string();
  if (((e < 0 || e == 2136) && entryName.size() < 2) || e == -6734 || e == -9046) return true;
  if (!LblIs(Item, icl::TRentProp) && !financing && LblHasRentPropAncestor(Item) && e != 2213) return true;
  if (LblTypeID(Item) == 0 || LblIs(Item, icl::TAssetHeader) ||
      ((LblIs(P, icl::TAsset) || LblIs(P, icl::TGroup)) && !asset && !financing && e != 2213 &&
       LblEntryID(P) != 6127))
    return true;
  return LblTypeID(P) == 0 && G && LblIs(G, icl::TAsset) && !asset && !financing;
}

}  // namespace

TFinItem* TModelData::ChartItem(TFinItem* FinItem) {
  if (!FinItem) return nullptr;
  const TProduct product = LblProduct(FinItem);
  const bool personal = LblPersonal(product);
  const bool corporate = product == PROD_RJ;
  const bool trust = product == PROD_GQ;
  TFinItem* P = FinItem->Parent();
  TFinItem* G = P ? P->Parent() : nullptr;
  const std::int32_t e = LblEntryID(FinItem);
  const std::int32_t classNo = LblClassNo(FinItem);

  // Items that are always their own chart item.
  if ((corporate && (e == -9209 || e == -9300)) || ((personal || corporate) && e == -9303) ||
      (personal && (e == -8848 || e == -9208 || e == -9300 || e == -8789)) ||
      (corporate && e == -8308) || (trust && e == -8281))
    return FinItem;
  if (LblIs(P, icl::TPortfolio) && (classNo == -53 || classNo == -66 || LblIs(FinItem, icl::TPortfolioFees)))
    return FinItem;
  if (LblIs(P, icl::TAsset))
    if (TFinItem* deferral = LblPropertyTaxDeferral(P); deferral && deferral->ItemID() == FinItem->ItemID())
      return FinItem;
  if (LblIs(P, icl::TDBP) && e == -9050) return FinItem;

  if (G && LblEntryID(G) == 150) return G;
  if ((product == PROD_KX && (e == -8507 || e == -1882)) || (trust && e == -8257) || LblParentAndSelf(FinItem))
    return FinItem;

  TFinItem* item = FinItem;
  while (LblClimbs(item)) item = item->Parent();
  if (LblEntryID(item) == 1202 && item->Parent()) return item->Parent();
  return item;
}

// ---- rollover ----

bool TModelData::RRSPCanBeTransferedTo(TFinItem* Plan, TParticipant* Participant) {
  const std::int32_t e = LblEntryID(Plan);
  if (e != 1239 && e != 5098 && e != 1375) return true;
  if (!Participant) return false;
  if (Participant->RelStatus() != 4 && Participant->RelStatus() != 5) return false;
  if (Participant->InFirm() && Participant->RequiresCaregiver()) return true;
  TFinItemList plans;
  FindByClassInheritsOwned(&plans, TItemClassAr{ItemClassOf(icl::TRDSP)}, Participant->ID, false);
  return plans.Count() > 0;
}

// ---- the test run ----

void TModelData::RunTest(const std::string& aTestID) {
  if (aTestID.find_first_of("\\/:") != std::string::npos || aTestID.find("..") != std::string::npos ||
      aTestID.find('\0') != std::string::npos)
    throw EInvalidTestID("The test name \"" + aTestID +
                         "\" cannot be part of a file name: it may not hold a folder, a drive or \"..\"");
  CalcBalance(-1, true, true, true, -1, false, false);
  const std::string folder = ExtractFilePath(FFileName);
  PrintAllTaxLines(folder + aTestID + "_TaxLines.txt", true);
  if (Balance) Balance->Print(folder + aTestID + "_BalLines.txt");
}

}  // namespace zq

/*
 * Keeps the core state of one plan: its owned top-level items, two indexes over items by registry
 * class and by entry ID, its participants and the records of running operations. Adding,
 * extracting, deleting or clearing top-level items goes through ItemsChanged first, so that
 * lookups kept during a recalculation are set aside before the trees differ from them. The indexes
 * are separate from ownership: they hold borrowed pointers, which have to be taken out before an
 * item is gone. Searches by ID or UID walk the trees themselves, parent before children, and do
 * not use the indexes.
 */
#include "model/ZQFnModelData.h"

#include "items/plans/ZQFnPortfolio.h"

#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnMdMsg.h"
#include "model/ZQFnModels.h"

namespace zq {

// Members are initialised in declaration order, not in the order written here. NewResidences and
// NewStrategy therefore receive this before FProduct, FModels and the other constructor values are
// set, and must not read them.
TModelData::TModelData(TProduct Product, TModelInfoRec* PModelInfo, TModels* Models,
                       TModels* MainModels, TModels* NeedsModels, const std::string& FileName,
                       TEntries* Entries)
    : FProduct(Product),
      FFileName(FileName),
      FPModelInfo(PModelInfo),
      FEntries(Entries),
      FModels(Models),
      FMainModels(MainModels),
      FNeedsModels(NeedsModels) {
  if (MainModels) isKeepConfidential = MainModels->isKeepConfidential;
  // A plan not read from a file has the business limit a plan without the setting reads.
  SBDLIMIT = SBDLimitDefault;
  ClearAllDoing();
}

// An exception leaving a destructor would end the program, so failures stop here. Clear is
// virtual, but at this point the call runs this class's version, as any derived part is already
// destroyed.
TModelData::~TModelData() {
  // The items leave the indexes as they are freed, so they go while the indexes still exist.
  try {
    Clear();
    ClearParticipants();
  } catch (...) {
  }
}

void TModelData::ClearMessages() {
  while (!Messages.empty()) Messages.pop_back();
}

void TModelData::ClearToDo() {
  while (!lToDo.empty()) lToDo.pop_back();
}

void TModelData::ClearRptComments() {
  while (!lRptComments.empty()) lRptComments.pop_back();
}

void TModelData::ClearTaxOutput() {
  // Clear also comes through here, so during a tax-savings run even a full clear keeps the tax
  // lines.
  if (TaxSavingsRun) return;
  while (!lTaxOutput.empty()) lTaxOutput.pop_back();
}

void TModelData::ClearTaxOutputForYear(std::int32_t Year) {
  if (TaxSavingsRun) return;
  for (std::size_t i = lTaxOutput.size(); i-- > 0;)
    if (lTaxOutput[i] && lTaxOutput[i]->Year == Year) lTaxOutput.erase(lTaxOutput.begin() + std::ptrdiff_t(i));
}

// The cached principals and the derived participant list borrow from Participants, so they are
// dropped before their targets are freed.
void TModelData::ClearParticipants() {
  fPrincipalParty1 = fPrincipalParty2 = nullptr;
  RealParticipantsS.reset();
  for (int i = Participants.Count() - 1; i >= 0; --i) Participants.Delete(i);
}

void TModelData::ClearPortfoliosAggregatedFeeDeduction() {
  // A local list receives the matches, because passing nil would overwrite SearchResult.
  TFinItemList found;
  FindByClassInherits(&found, TPortfolio::ClassInfo(), false);
  // A portfolio row that is still a placeholder of the registry holds no fee deduction.
  for (int i = 0; i < found.Count(); ++i)
    if (auto* port = ItemAs<TPortfolio>(found.Get(i))) port->ClearAggrFeeDeduction();
}

void TModelData::ClearTaxOptimizationOptionsCalculated() {
  for (int o = 0; o < kTaxOptimizationOptionCount; ++o)
    SetTaxOptimizationOptionsCalculated(TTaxOptimizationOptions(o), false);
}

// These accessors index with at(), so an option outside the array raises std::out_of_range instead
// of touching other memory.
bool TModelData::GetTaxOptimizationOptionsCalculated(TTaxOptimizationOptions o) const {
  return fTaxOptimizationOptionsCalculated.at(o);
}
void TModelData::SetTaxOptimizationOptionsCalculated(TTaxOptimizationOptions o, bool v) {
  fTaxOptimizationOptionsCalculated.at(o) = v;
}
double TModelData::GetTaxOptimizationOptionsValues(TTaxOptimizationOptions o) const {
  return fTaxOptimizationOptionsValues.at(o);
}
void TModelData::SetTaxOptimizationOptionsValues(TTaxOptimizationOptions o, double v) {
  fTaxOptimizationOptionsValues.at(o) = v;
}
double TModelData::GetTaxOptimizationOptionsPlanValues(TTaxOptimizationOptions o) const {
  return fTaxOptimizationOptionsPlanValues.at(o);
}
void TModelData::SetTaxOptimizationOptionsPlanValues(TTaxOptimizationOptions o, double v) {
  fTaxOptimizationOptionsPlanValues.at(o) = v;
}

TFinItem* TModelData::Get(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fItems[std::size_t(Index)].get();
}

TFinItem* TModelData::Add(std::unique_ptr<TFinItem> Item) {
  TFinItem* p = Item.get();
  ItemsChanged();
  fItems.push_back(std::move(Item));
  return p;
}

void TModelData::Delete(int Index) {
  // Called only for its range check: a bad index raises here, before the lookups or the list are
  // touched.
  Get(Index);
  ItemsChanged();
  // The slot is removed before the item is freed, so code run by the item's destructor finds a
  // list without it and no empty slot.
  std::unique_ptr<TFinItem> p = std::move(fItems[std::size_t(Index)]);
  fItems.erase(fItems.begin() + Index);
  p.reset();
}

// Only top-level items can be extracted; a child or an unknown item gives nil and changes nothing.
// The extracted item is not taken out of the two indexes here.
std::unique_ptr<TFinItem> TModelData::Extract(TFinItem* Item) {
  int i = IndexOf(Item);
  if (i < 0) return nullptr;
  ItemsChanged();
  std::unique_ptr<TFinItem> p = std::move(fItems[std::size_t(i)]);
  fItems.erase(fItems.begin() + i);
  return p;
}

int TModelData::IndexOf(const TFinItem* Item) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[std::size_t(i)].get() == Item) return i;
  return -1;
}

void TModelData::Clear() {
  ItemsChanged();
  ClearTaxOutput();
  ClearToDo();
  ClearRptComments();
  ClearResidences();
  SearchResult.Clear();
  SpecProps.Clear();
  ClearMessages();
  Log.clear();
  while (!InsHdrs.empty()) InsHdrs.pop_back();
  // As in Delete, each item leaves the list before it is freed. Last first also suits RemoveLast,
  // which searches the indexes from their end.
  while (!fItems.empty()) {
    std::unique_ptr<TFinItem> p = std::move(fItems.back());
    fItems.pop_back();
    p.reset();
  }
}

// The keys come from the item's entry and are read again on removal, so the entry must stay the
// same while the item is indexed. An item without an entry is not indexed.
void TModelData::AddToFinItemsLists(TFinItem* Item) {
  if (!Item || !Item->Entry()) return;
  auto& byClass = fFinItemsByClass[ItemClassForEntry(Item->Entry())];
  if (!byClass) byClass = std::make_unique<TFinItemList>();
  byClass->Add(Item);
  auto& byEntry = fFinItemsByEntryID[Item->Entry()->EntryID];
  if (!byEntry) byEntry = std::make_unique<TFinItemList>();
  byEntry->Add(Item);
}

void TModelData::DeleteFromFinItemsLists(TFinItem* Item) {
  if (Item && fLookupScopes > 0) {
    // Only an item of the trees changes them.
    const TFinItem* top = Item;
    while (top->Parent()) top = top->Parent();
    // An item being freed by Delete or Clear is already out of the list, so its change, counted
    // there, is not counted again for it and each of its children.
    if (IndexOf(top) >= 0) ItemsChanged();
  }
  if (!Item || !Item->Entry()) return;
  auto c = fFinItemsByClass.find(ItemClassForEntry(Item->Entry()));
  // Each index holds an item once, and a plan freed loses its items from the last one made: from
  // the end, each is found at once instead of after all the items of its class.
  if (c != fFinItemsByClass.end()) c->second->RemoveLast(Item);
  auto e = fFinItemsByEntryID.find(Item->Entry()->EntryID);
  if (e != fFinItemsByEntryID.end()) e->second->RemoveLast(Item);
  // SearchResult borrows items too and would otherwise keep a pointer to one that is gone.
  SearchResult.Remove(Item);
}

// Nil means that no item of the entry was ever indexed; once one was, the list stays and may be
// empty, so callers must handle both.
TFinItemList* TModelData::GetFinItemListByEntryID(std::int32_t EntryID) const {
  auto e = fFinItemsByEntryID.find(EntryID);
  return e == fFinItemsByEntryID.end() ? nullptr : e->second.get();
}

TFinItemList* TModelData::GetFinItemListByClass(TItemClass ItemClass) const {
  auto c = fFinItemsByClass.find(ItemClass);
  return c == fFinItemsByClass.end() ? nullptr : c->second.get();
}

namespace {

void VisitTree(TFinItem* item, const std::function<void(TFinItem*)>& fn) {
  fn(item);
  for (TFinItem* c : item->Children) VisitTree(c, fn);
}

TFinItem* FindInTree(TFinItem* item, bool includeExcluded,
                     const std::function<bool(const TFinItem*)>& match) {
  // An excluded item is only passed over as a match; its children are still searched and can be
  // returned.
  if ((includeExcluded || !item->isExclude()) && match(item)) return item;
  for (TFinItem* c : item->Children)
    if (TFinItem* f = FindInTree(c, includeExcluded, match)) return f;
  return nullptr;
}

}  // namespace

// The callback must not add or remove top-level items, as that would invalidate the running loop.
void TModelData::ForEachItem(const std::function<void(TFinItem*)>& fn) const {
  for (const auto& p : fItems) VisitTree(p.get(), fn);
}

TFinItem* TModelData::FindByID(std::int32_t ItemID, bool IncludeExcluded) const {
  for (const auto& p : fItems)
    if (TFinItem* f = FindInTree(p.get(), IncludeExcluded,
                                 [&](const TFinItem* i) { return i->ItemID() == ItemID; }))
      return f;
  return nullptr;
}

TFinItem* TModelData::FindByUID(std::uint32_t ItemUID, bool IncludeExcluded) const {
  for (const auto& p : fItems)
    if (TFinItem* f = FindInTree(p.get(), IncludeExcluded,
                                 [&](const TFinItem* i) { return i->UID() == ItemUID; }))
      return f;
  return nullptr;
}

TParticipant* TModelData::GetParticipantByID(std::int32_t ID) const {
  return Participants.FindByID(ID);
}

bool TModelData::IsFinancing(const TFinItem* FinItem) {
  if (!FinItem || !FinItem->Entry()) return false;
  TItemClass c = ItemClassForEntry(FinItem->Entry());
  auto is = [&](icl::TItemClassId id) { return c->InheritsFrom(ItemClassOf(id)); };
  return (is(icl::TMortgage) && !is(icl::TAnnuity)) || is(icl::TRevMortgage) ||
         is(icl::TLineOfCredit) || is(icl::TInsBLoan);
}

bool TModelData::IsBodyParty(const TParticipant* P) {
  return dynamic_cast<const TCorporation*>(P) || dynamic_cast<const TJointVenture*>(P);
}

bool TModelData::IsPrincipalParty(const TParticipant* P) const {
  return P && P->fStatus == PEOPLE_PRT && (P->ID <= -1000 || P->ID >= 2) &&
         !(IsPersonal() && IsBodyParty(P));
}

bool TModelData::IsPlanPerson(const TParticipant* P) const {
  return P && P->fStatus >= 1 && P->fStatus <= 3 && !(IsPersonal() && IsBodyParty(P));
}

int TModelData::PrincipalCount() const {
  int n = 0;
  for (int i = 0; i < Participants.Count(); ++i)
    if (IsPrincipalParty(Participants.Get(i))) ++n;
  return n;
}

std::int32_t TModelData::GetPartyNewID() const {
  // Participant IDs below -1 (the corporate and trust bodies) take no part.
  std::int32_t best = 0;
  // Tells "no ID found" from a highest ID of 0 or -1. IDs 1, 2 and 300 give 3, since 300 is out of
  // range; -1 alone gives 0; no participant gives -1.
  bool any = false;
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* p = Participants.Get(i);
    if (p && p->ID >= -1 && p->ID < 100 && (!any || p->ID > best)) {
      best = p->ID;
      any = true;
    }
  }
  return any ? best + 1 : -1;
}

// Resets only these four fields. The others, such as ImpMD, WDOrder and YearFrom, keep their last
// values, so an operation that reads them must set them itself.
void TModelData::CleareDoing(TDoingRec& Rec) {
  Rec.Act = false;
  Rec.PartyID = 0;
  Rec.Year = 0;
  Rec.ProvID = 0;
}

// The array size must match the list: with a larger size the missing places would be null, and
// ClearAllDoing dereferences each one. DoingGMWPTransfer is not among these records, so
// ClearAllDoing leaves it as it is.
std::array<TDoingRec*, 25> TModelData::DoingRecords() {
  return {&DoingAutoWD, &DoingAutoAS, &DoingAutoGE, &DoingLifeExp, &DoingXNeeds,
          &DoingLifeNeeds, &DoingBalanceCalc, &DoingBalanceBuilder, &DoingRetPlanTransfer,
          &DoingBalanceCalcForRDSP, &DoingRptPrint, &DoingUpdate, &DoingSplitOptimaze,
          &DoingSwitchCurrentYear, &DoingChangeDTNOW, &DoingDeferredTaxesCalc,
          &DoingChangeProvince, &DoingSplitChange, &DoingBalanceImpFromRJ,
          &DoingItemsRecalcOnAutoWD, &DoingAutoWDFromLinkedSolution, &DoingAutoRRIFMeltdown,
          &DoingRecalUsedAlloc, &DoingEstateWealth, &DoingAutoWDForHoldingCompany};
}

void TModelData::ClearAllDoing() {
  for (TDoingRec* r : DoingRecords()) CleareDoing(*r);
  DoingBalanceCalcAfterAutoWD = false;
  // -1 stands for no year, the same value the field starts with.
  DoingEstateOverTimeCalcYear = -1;
}

}  // namespace zq

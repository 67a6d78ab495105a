/*
 * Keeps a tree of items, each with its pays, beneficiary records, owners and text properties, and
 * builds, links, copies and destroys its nodes. A parent owns its children through raw pointers,
 * so items enter and leave the tree through SetParent, AdoptChild and ExtractChild, which keep
 * both ends of the link in step. Clone creates a new node, lets Assign copy the content and then
 * repeats this for the children. Edits travel upwards through NotifyEdit and AfterChildEdit, while
 * an item without owners of its own takes those of its nearest ancestor that has some. Many of the
 * remaining methods are plain defaults.
 */
#include "items/core/ZQFnFinItem.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_As.h"
#include "items/core/ZQFnOwned.h"
#include "items/corporate/ZQFnJQShares.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRESP.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// Views

std::size_t TFinItemList::Check(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return std::size_t(Index);
}
TFinItem* TFinItemList::Get(int Index) const { return fItems[Check(Index)]; }
void TFinItemList::Put(int Index, TFinItem* Item) { fItems[Check(Index)] = Item; }
int TFinItemList::Add(TFinItem* Item) {
  fItems.push_back(Item);
  return Count() - 1;
}
void TFinItemList::Insert(int Index, TFinItem* Item) {
  // Index equal to Count is allowed and appends; for anything else out of range, Check throws
  // before the list is touched.
  if (Index < 0 || Index > Count()) Check(Index);
  fItems.insert(fItems.begin() + Index, Item);
}
void TFinItemList::Delete(int Index) { fItems.erase(fItems.begin() + std::ptrdiff_t(Check(Index))); }
int TFinItemList::Remove(const TFinItem* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}
// Searches from the end, so of several entries for one item the last goes, where Remove takes the
// first.
int TFinItemList::RemoveLast(const TFinItem* Item) {
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[std::size_t(i)] == Item) {
      Delete(i);
      return i;
    }
  return -1;
}
int TFinItemList::IndexOf(const TFinItem* Item) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[std::size_t(i)] == Item) return i;
  return -1;
}
// To is the position after the item has been taken out: in A, B, C, Move(0, 2) gives B, C, A. Both
// indexes are checked before the erase, so a bad one leaves the list unchanged.
void TFinItemList::Move(int From, int To) {
  if (From == To) return;
  TFinItem* p = fItems[Check(From)];
  Check(To);
  fItems.erase(fItems.begin() + From);
  fItems.insert(fItems.begin() + To, p);
}

TBenef* TBenefList::Get(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fItems[std::size_t(Index)];
}
int TBenefList::Add(TBenef* Item) {
  fItems.push_back(Item);
  return Count() - 1;
}
void TBenefList::Delete(int Index) {
  // Called only for its range check, which throws before erase could get an invalid iterator.
  Get(Index);
  fItems.erase(fItems.begin() + Index);
}
// Returns the first match. A null Party finds the first record that has no participant.
TBenef* TBenefList::FindByParticipant(const TParty* Party) const {
  for (TBenef* b : fItems)
    if (b && b->Participant == Party) return b;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

TFinItem::TFinItem(TItemCreateKey, TEntry* Entry, std::int32_t ItemID, TModelData* aMd) {
  fInflApplied = IA_None;
  md = aMd;
  lSpecProps = std::make_unique<TFinItemSplecProps>();
  lSpecProps->FinItem = this;
  FPay = FP_ENTRY;
  UidLinks = std::make_unique<TUIDLinkList>();
  // Only items without an entry or with StoreType 2 get a pay list. For the others lPays stays
  // null, which is why the methods below test it.
  if (!Entry || (Entry->EntryType && Entry->EntryType->StoreType == 2))
    lPays = std::make_unique<TPaysList>();
  oEntry = Entry;
  FItemID = ItemID;
  if (lPays) lPays->ItemID = ItemID;
  if (Entry) {
    std::string hint = Entry->Hint();
    FName = hint.empty() ? Entry->Name() : hint;
    InitSpecProps();
    SetAccounts(Entry->Accounts);
  }
  SetStatus(TItemStatusSet{isToDo});
  fContribPercentByYear = std::make_unique<TIndDblList>();
  fIsSpecialExcluded = SSUndefined;
}

// Enters the item in its model's lists, which the constructor does not do. The condition is the
// same as for the removal in the destructor, so items without a model or an entry are in neither
// step.
void TFinItem::AfterCreate() {
  if (md && oEntry) {
    md->EntryIDsExists.PutVal(oEntry->EntryID, 1);
    md->AddToFinItemsLists(this);
  }
}

TFinItem::~TFinItem() {
  // The unique_ptr takes the child over before it leaves the list, and the parent link is cleared
  // before the child is destroyed at the end of the pass. Its destructor thus finds itself in no
  // Children list and with no parent.
  while (Children.Count() > 0) {
    std::unique_ptr<TFinItem> c(Children.Get(Children.Count() - 1));
    Children.Delete(Children.Count() - 1);
    c->FParent = nullptr;
  }
  // The lists hold plain pointers and free nothing themselves, so the records have to go before
  // each list is reset.
  FreeBenefRecords(lBenefs.get());
  lBenefs.reset();
  FreeBenefRecords(lBenefsAct.get());
  lBenefsAct.reset();
  FreeBenefRecords(fDSPBenefList.get());
  fDSPBenefList.reset();
  if (lPays) ClearPays(0);
  lPays.reset();
  lSpecProps.reset();
  ItemOwners.reset();
  ItemPayers.reset();
  UidLinks.reset();
  // Needs md, which is therefore cleared only afterwards.
  if (md && oEntry) md->DeleteFromFinItemsLists(this);
  md = nullptr;
  fContribPercentByYear.reset();
}

void TFinItem::FreeBenefRecords(TBenefList* list) {
  if (!list) return;
  while (list->Count() > 0) {
    std::unique_ptr<TBenef> b(list->Get(list->Count() - 1));
    list->Delete(list->Count() - 1);
  }
}

TItemClass TFinItem::ClassInfo() { return ItemClassOf(icl::TFinItem); }

// ---------------------------------------------------------------------------------------------
// Properties

bool TFinItem::Sandboxed() const {
  // An item is sandboxed as soon as it or one of its ancestors is.
  for (const TFinItem* i = this; i; i = i->FParent)
    if (i->FSandboxed) return true;
  return false;
}

bool TFinItem::ShowActTdyGraph() const {
  return oEntry && oEntry->SpecProps.Values("ShowActTdyGraph") == "1";
}

int TFinItem::EnabledPaysCount() const {
  if (!lPays) return 0;
  int n = 0;
  for (const TPay* p : *lPays)
    if (p->Enabled()) ++n;
  return n;
}

void TFinItem::SetStatus(TItemStatusSet Value) {
  const TItemStatusSet old = fStatus;
  fStatus = Value;
  // A flip of isChanged on a default entry of StoreType 0 is also noted in the parent's
  // properties: for entry 12 the key is "12_CHANGED", with "1" or "0". Without a parent nothing is
  // noted, as when Clone copies the status before the copy is adopted.
  if (oEntry && oEntry->IsDefault() && oEntry->EntryType && oEntry->EntryType->StoreType == 0 &&
      FParent && old.Contains(isChanged) != Value.Contains(isChanged))
    FParent->SpecProps().SetValue(std::to_string(oEntry->EntryID) + "_CHANGED",
                                  Value.Contains(isChanged) ? "1" : "0");
}

// 0 means that there is no item link; the setter creates the link on first use.
std::uint32_t TFinItem::ExternalItemUID() const {
  int i = TUIDLink::IndexOfLink(*UidLinks, UIDLINK_Item);
  return i < 0 ? 0 : UidLinks->Get(i)->ItemUid();
}

void TFinItem::SetExternalItemUID(std::uint32_t Value) {
  int i = TUIDLink::IndexOfLink(*UidLinks, UIDLINK_Item);
  if (i < 0) i = UidLinks->Add(std::make_unique<TUIDLink>(UIDLINK_Item));
  UidLinks->Get(i)->SetItemUid(Value);
}

TInflApplied TFinItem::InflApplied() {
  // IA_None means not yet worked out. The answer is then kept, so a later change to the pays shows
  // only once fInflApplied is back at IA_None.
  if (fInflApplied == IA_None) {
    fInflApplied = IA_No;
    if (lPays)
      for (const TPay* p : *lPays)
        if (p->RuleNo() > 1 || (p->RuleNo() == 1 && p->RuleVal() != 0)) {
          fInflApplied = IA_Yes;
          break;
        }
  }
  return fInflApplied;
}

// ---------------------------------------------------------------------------------------------
// Parent link

void TFinItem::SetParent(TFinItem* Value) {
  // The model is told first, then the old parent lets go before the new one takes the item. With a
  // null Value no parent owns the item any more, and the caller has to.
  if (md) md->ItemsChanged();
  if (FParent) FParent->Children.Remove(this);
  FParent = Value;
  if (Value) Value->Children.Add(this);
}

// Ownership passes from the unique_ptr to the Children list of this item; the returned pointer is
// only a reference.
TFinItem* TFinItem::AdoptChild(std::unique_ptr<TFinItem> Child) {
  TFinItem* c = Child.release();
  c->SetParent(this);
  return c;
}

// The reverse of AdoptChild: the caller owns the result. Null comes back, and nothing changes,
// unless Child is a direct child of this item.
std::unique_ptr<TFinItem> TFinItem::ExtractChild(TFinItem* Child) {
  if (!Child || Children.IndexOf(Child) < 0) return nullptr;
  if (md) md->ItemsChanged();
  Children.Remove(Child);
  Child->FParent = nullptr;
  return std::unique_ptr<TFinItem>(Child);
}

// ---------------------------------------------------------------------------------------------
// Copying and cloning

std::unique_ptr<TBenefList> TFinItem::CopyBenefList(const TBenefList* src, TFinItem* owner,
                                                     bool sameModel, TModelData* aMd) {
  auto l = std::make_unique<TBenefList>(owner);
  // Between models the records travel as text, so that their parties are looked up among the
  // target's participants. With no target model this empty list is used and no party can be found.
  static const TParticipantList kNoParties;
  for (int i = 0; i < src->Count(); ++i) {
    auto b = std::make_unique<TBenef>();
    if (sameModel)
      b->Assign(src->Get(i));
    else
      b->Decode(src->Get(i)->Encode(), aMd ? aMd->Participants : kNoParties);
    l->Add(b.release());
  }
  return l;
}

// Replaces the content but not the item's place or identity: ID, entry, parent, children and UID
// links stay as they are. Assigning from null or from itself does nothing.
void TFinItem::Assign(const TFinItem* fiSrc) {
  if (!fiSrc || fiSrc == this) return;
  // An item without a model counts as being in the same one, so its records are copied directly,
  // with the source's parties.
  const bool same = fiSrc->md == md || !md;
  lSpecProps->Assign(*fiSrc->lSpecProps);
  fdtStart = fiSrc->fdtStart;
  fdtEnd = fiSrc->fdtEnd;
  fValue = fiSrc->fValue;
  FName = fiSrc->FName;
  SetAccounts(fiSrc->fAccounts);
  SetStatus(fiSrc->fStatus);
  UseMaxRate = fiSrc->UseMaxRate;
  MaxRate = fiSrc->MaxRate;
  FreeBenefRecords(lBenefs.get());
  lBenefs.reset();
  if (fiSrc->lBenefs) lBenefs = CopyBenefList(fiSrc->lBenefs.get(), this, same, md);
  FreeBenefRecords(lBenefsAct.get());
  lBenefsAct.reset();
  if (fiSrc->lBenefsAct) lBenefsAct = CopyBenefList(fiSrc->lBenefsAct.get(), this, same, md);
  // The target decides: if it has no pay list, the source's pays are not copied.
  if (lPays) {
    ClearPays(0);
    if (fiSrc->lPays)
      for (const TPay* p : *fiSrc->lPays) {
        std::unique_ptr<TPay> c = p->Clone();
        if (!same)
          for (int i = 0; i < c->Count(); ++i) {
            TPayer* payer = c->Get(i);
            // A payer that owns its party brings it along in the clone. The others still point
            // into the source model and are switched to the participant with the same ID here, or
            // to null without a model.
            if (payer->OwnsParty()) continue;
            payer->Party = payer->Party && md ? md->GetParticipantByID(payer->Party->ID) : nullptr;
          }
        AddPay(std::move(c));
      }
  }
  ItemOwners.reset();
  if (fiSrc->ItemOwners) {
    ItemOwners = std::make_unique<TItemOwners>();
    if (same)
      ItemOwners->Assign(fiSrc->ItemOwners.get());
    else if (md)
      ItemOwners->SetAsString(fiSrc->ItemOwners->AsString(), md->Participants);
  }
  // Comes last, because it works on the properties copied at the top.
  DecodeSpecProps();
}

void TFinItem::AfterChildrenAssigned() {}

std::unique_ptr<TFinItem> TFinItem::Clone(TModelData* mdTo, bool CopyIDs) {
  TModelData* target = mdTo ? mdTo : md;
  std::int32_t id = FItemID;
  // A new ID is drawn from the target even if CopyIDs replaces it below, so LastItemID moves on
  // for each cloned item.
  if (target) id = ++target->LastItemID;
  TItemClass cls = oEntry ? ItemClassForEntry(oEntry) : fClass;
  std::unique_ptr<TFinItem> c = cls->Create(oEntry, id, target);
  // Has to run before Assign, which copies the properties and then decodes them on the copy.
  EncodeSpecProps();
  c->Assign(this);
  // Set after Assign, which would otherwise overwrite it with the source's properties.
  c->SpecProps().SetValue("ClonedFromItemID", std::to_string(FItemID));
  // The old ID is kept only if the target finds no item with it, so a copy beside its original
  // gets the new one. The pay list carries the ID too and must follow.
  if (CopyIDs && target && !target->FindByID(FItemID, true)) {
    c->FItemID = FItemID;
    if (c->lPays) c->lPays->ItemID = FItemID;
  }
  // Each child is complete, with its own AfterLoaded done, before it is adopted; the parent's
  // hooks run after all of them.
  for (TFinItem* child : Children) c->AdoptChild(child->Clone(target, CopyIDs));
  c->AfterChildrenAssigned();
  c->AfterLoaded();
  return c;
}

// ---------------------------------------------------------------------------------------------
// Display name and filters

std::string TFinItem::GetName() const {
  std::string result = FName;
  if (FrenchLanguage && FParent && FParent->oEntry &&
      FParent->oEntry->Groups.Contains(EGRP_VEHICLE)) {
    const auto* fin = dynamic_cast<const TFinanced*>(FParent);
    if (fin && fin->Additions == this)
      result = UpperCase(FParent->SpecProps().Values("BuyLease")) == "LEASE" ? "Louer" : "Acheter";
  }
  // The confidential name starts again from the entry's hint and drops both the user's name and
  // the French label above. Only under a parent with entry -2337 does FName come back.
  if (md && md->isKeepConfidential && oEntry) {
    result = CollapseSpaces(oEntry->Hint());
    if (FParent && FParent->oEntry && FParent->oEntry->EntryID == -2337) result = FName;
    if (oEntry->Groups.Contains(EGRP_VEHICLE)) {
      // The first "Buy" in the hint follows the BuyLease property: "Buy car" becomes "Lease car"
      // for LEASE and "Own car" for any other value.
      std::size_t at = result.find("Buy");
      if (at != std::string::npos)
        result.replace(at, 3,
                       UpperCase(SpecProps().Values("BuyLease")) == "LEASE" ? "Lease" : "Own");
    }
    if (oEntry->SpecProps.Values("AddPartyName") == "1") {
      // The cast is needed because GetPartyId is not const. An ID that belongs to no participant
      // of the model is shown as "Joint".
      const std::int32_t pid = const_cast<TFinItem*>(this)->GetPartyId();
      const TParticipant* p = md->GetParticipantByID(pid);
      result += " (" + (p ? p->FirstName() : std::string("Joint")) + ")";
    }
  }
  return result;
}

// The tests run in sequence and a later one overwrites the result of an earlier one, so their
// order matters: for -8684 under a TRDSP, IsContribVisible decides even in mdDetails.
bool TFinItem::ShowForMode(TFormMode aMode) {
  bool result = true;
  if (!oEntry) return result;
  const std::int32_t id = oEntry->EntryID;
  if (aMode == mdDetails) {
    if (id == -2336 || id == -2334)
      result = false;
    else if (oEntry->I_T <= 9)
      result = !TModelData::IsFinancing(this);
    else
      result = oEntry->SpecProps.Values("FORCEIMAGE") == "7" && !TModelData::IsFinancing(this);
  }
  if (id == -8629) result = false;
  if (id == -8684)
    if (auto* r = ItemAs<TRDSP>(FParent)) result = r->IsContribVisible();
  if (id == -8685)
    if (auto* r = ItemAs<TRDSP>(FParent)) result = r->IsDAPVisible();
  if (md && md->Product() == PROD_KX)
    if (auto* rp = ItemAs<TRetPlan>(FParent))
      if (rp->GetBeneficiariesFinItem() == this) result = rp->BeneficiariesPanelShowForMode(aMode);
  if (id == -9209)
    if (auto* s = ItemAs<TJQShares>(FParent))
      result = (aMode == mdData || aMode == mdEntries) && s->IsPromNodeVisible();
  static constexpr std::int32_t kResp[] = {-9084, -9071, -9072, -4769, -2167,
                                           -4841, -4856, -4844, -4845};
  if (std::find(std::begin(kResp), std::end(kResp), id) != std::end(kResp))
    if (auto* r = ItemAs<TRESP>(FParent)) result = r->IsContribVisible(CurPeopleID);
  return result;
}

TItemClassAr TFinItem::UsedByClasses() {
  if (!md || !md->IsPersonal()) return {};
  // The first match wins: an item with both kinds of account is reported for TRRSP only.
  if (TEntries::AccountIn("TI1_GE", fAccounts) || TEntries::AccountIn("RRSPPA", fAccounts))
    return {TRRSP::ClassInfo()};
  if (TEntries::AccountIn("TFSAPA", fAccounts)) return {TTFSA::ClassInfo()};
  return {};
}

// ---------------------------------------------------------------------------------------------
// Virtual operations with a plain base

bool TFinItem::GetAddToBalance() const { return true; }
TFinItem* TFinItem::GetAutoPayDownEntry() const { return nullptr; }


// Starts the climb: the parent's AfterChildEdit calls NotifyEdit in turn, up to the root. An
// override that does not call the base ends the climb at its level.
void TFinItem::NotifyEdit() {
  if (FParent) FParent->AfterChildEdit(this);
}

void TFinItem::AfterMonthChanged() {
  for (TFinItem* c : Children) c->AfterMonthChanged();
}

bool TFinItem::CanCreateChild(TEntry*) { return true; }
void TFinItem::AfterChildCreated(TFinItem*) {}

void TFinItem::AfterChildEdit(TFinItem*) {
  if (FParent) NotifyEdit();
}

void TFinItem::AfterLoaded() {
  if (FrenchLanguage) LoadFrenchSpecProps();
}

bool TFinItem::CustomDetails() { return false; }
bool TFinItem::ShowCustomDetailsForYear(std::int32_t) { return CustomDetails(); }

// Returns the ID of the one participant flagged as owner, -1 if there are several, and otherwise
// the ID of the first owner in the list. 0 means no owners, or a first entry without a party.
std::int32_t TFinItem::GetPartyId() {
  const TSharesList* owners = FindItemOwners(this);
  if (!owners || owners->Count() == 0) return 0;
  std::int32_t found = 0;
  bool any = false;
  for (int i = 0; i < owners->Count(); ++i) {
    const TPayer* o = owners->Get(i);
    const int flag = int(std::lround(o->Share));
    // The value must be exactly 4 or 2; this is no bit test as in OwnersHaveFlag, so 6, with both
    // bits set, is passed over.
    if (flag != 4 && flag != 2) continue;
    const TParticipant* p = AsParticipant(o->Party);
    if (p && p->fStatus == PEOPLE_PRT) {
      if (any) return -1;
      found = p->ID;
      any = true;
    }
  }
  if (any) return found;
  const TParty* first = owners->Get(0)->Party;
  return first ? first->ID : 0;
}

void TFinItem::MoveTo(TSharesList* slOwners) { ChangeItemOwners(slOwners); }
bool TFinItem::OwnersToChildren(TFinItem*) { return false; }
void TFinItem::FilterBenef(std::unique_ptr<TBenef>&) {}

std::string TFinItem::CanBeCreated(TModelData*, std::int32_t) { return ""; }

// The base takes nothing: UsedValue is 0 and the whole Value goes back to the caller.
double TFinItem::SetAutoPayDown(double Value, std::int32_t, TParty*, double& UsedValue) {
  UsedValue = 0;
  return Value;
}

bool TFinItem::IsWillAsset() {
  for (const TFinItem* c : Children)
    if (c->oEntry && c->oEntry->Show().Contains(mdWill)) return true;
  return false;
}

bool TFinItem::UsedPA(std::uint32_t) { return false; }

void TFinItem::PrepareToShow() {
  if (FParent) FParent->PrepareToShow();
}

void TFinItem::BeforeClearAutoWD() {}
std::int32_t TFinItem::GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant*) {
  return Year;
}
std::int32_t TFinItem::GQTaxYearForBasedOnStartDateEntry(std::int32_t Year, TParticipant*) {
  return Year;
}
bool TFinItem::CanCopyToSameSolution() { return false; }
std::string TFinItem::GetTermsFinItemEntryName() { return ""; }

TFinItem* TFinItem::GetBeneficiariesFinItem() {
  // Looks at direct children only and returns the first one on panel 80.
  for (TFinItem* c : Children)
    if (c->oEntry && c->oEntry->Panel == 80) return c;
  return nullptr;
}

// The highest of DefValue and the owners' ages in CurYear: with a default of 65 and owners aged 60
// and 71 the result is 71.
std::int32_t TFinItem::CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) {
  std::int32_t r = DefValue;
  if (slOwners)
    for (int i = 0; i < slOwners->Count(); ++i)
      if (const TParty* p = slOwners->Get(i)->Party) r = std::max(r, p->AgeInYear(CurYear));
  return r;
}

// ---------------------------------------------------------------------------------------------
// Owners

TSharesList* TFinItem::FindItemOwners(const TFinItem* Item) {
  if (!Item) return nullptr;
  const TFinItem* i = Item;
  for (;;) {
    // An empty list counts as none, so the search goes on to the parent. The result stays the
    // property of the item it was found on, and changing it changes the owners of every item that
    // inherits them.
    if (i->ItemOwners && i->ItemOwners->Count() > 0) return i->ItemOwners.get();
    // At the root its own list is returned as it is, which may be null or empty; callers have to
    // allow for both.
    if (!i->FParent) return i->ItemOwners.get();
    i = i->FParent;
  }
}

}  // namespace zq

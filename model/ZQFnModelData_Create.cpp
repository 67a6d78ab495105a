// Creating and deleting the items of a plan model: an item made from an entry of the chart with
// its dates, first pay and default children; the chain of parent items an entry needs for a
// party; whether an item may go, and its deletion with its subtree; the calls that follow an edit.
#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnLoans.h"
#include "items/loans/ZQFnResidences.h"
#include "items/more/ZQFnEducation.h"
#include "items/more/ZQFnPartInt.h"
#include "items/more/ZQFnCorpInsurance.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Builds items from chart entries, removes them, and brings the rest of the plan into line
// afterwards. AddEntry looks for a parent in the plan or makes the chain of parents, calling
// CreateFinItem for each level, and then runs the edit calls from the topmost new item.
// DeleteFinItemX collects what depends on a subtree before freeing it and applies that afterwards.
// DeleteParticipant uses it repeatedly, then strips the remaining pointers to the party before the
// party is freed. A search given no list of its own leaves its hits in SearchResult, so a later
// search replaces them.
constexpr double kNoAncestorValue = 0.001001;  // entry value: start at 0, never the ancestor's
// The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit an int. An
// entry with this PayType skips the whole pay step of CreateFinItem.
constexpr std::int32_t kNoPayStep = -2147483647 - 1;

// A null class answers false, so callers can pass the class of an entry without testing it first.
bool CrtIs(TItemClass Cls, icl::TItemClassId Id) { return Cls && Cls->InheritsFrom(ItemClassOf(Id)); }
bool CrtIsA(const TFinItem* Item, icl::TItemClassId Id) { return Item && CrtIs(Item->ItemClass(), Id); }
// Matches the class itself only, while CrtIsA also accepts its descendants.
bool CrtIsExactly(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() == ItemClassOf(Id);
}

// Compares with a tolerance because the value is floating-point: 0.00100105 is 5e-8 away and still
// counts as the marker, 0.0011 does not.
bool CrtValIsMarker(double Val) { return std::fabs(Val - kNoAncestorValue) <= 1e-7; }

// Gives nil both for a missing payer and for a party that is not a participant.
TParticipant* CrtParticipant(const TPayer* Payer) {
  return Payer ? dynamic_cast<TParticipant*>(Payer->Party) : nullptr;
}

TDateTime CrtJan1(int Year) { return EncodeDate(Year, 1, 1); }
TDateTime CrtDec31(int Year) { return EncodeDate(Year, 12, 31); }

// Without a participant the year ends on 31 December. A month or day out of range is replaced on
// its own, so month 0 with day 30 gives 12 and 30.
void CrtFinYearEnd(const TParticipant* P, int Year, int& M, int& D) {
  M = P ? P->FinYearEndMonth(Year) : 12;
  D = P ? P->FinYearEndDay(Year) : 31;
  if (M < 1 || M > 12) M = 12;
  if (D < 1 || D > 31) D = 31;
}

// Frees a new item that did not reach the end of its making, detached from its parent first so
// that no child list keeps a freed item.
struct TCrtNewItemGuard {
  std::unique_ptr<TFinItem> Item;
  // The destructor body runs before the member is destroyed, so the item has left its parent's
  // list by the time it is freed. After Release the pointer is nil and nothing happens.
  ~TCrtNewItemGuard() {
    if (Item && Item->FParent) Item->FParent->Children.Remove(Item.get());
  }
  TFinItem* Release() { return Item.release(); }
};

// Frees an item whose parent no longer lists it, or takes it out of its parent's list first.
void CrtFreeChild(TFinItem* Item) {
  TFinItem* parent = Item->FParent;
  if (parent && parent->Children.IndexOf(Item) >= 0) {
    // ExtractChild hands back ownership, and resetting the returned pointer frees the item.
    parent->ExtractChild(Item).reset();
    return;
  }
  Item->FParent = nullptr;
  std::unique_ptr<TFinItem>(Item).reset();
}

// Climbs from Item to the top instead of searching down from Root, so the cost is only the depth.
// Root counts as part of its own subtree, and a nil Item gives false.
bool CrtInSubtree(const TFinItem* Root, const TFinItem* Item) {
  for (const TFinItem* i = Item; i; i = i->FParent)
    if (i == Root) return true;
  return false;
}

// Visits the parent before its children and iterates over the live child list, so Fn must not add
// or remove children.
void CrtVisit(TFinItem* Item, const std::function<void(TFinItem*)>& Fn) {
  Fn(Item);
  for (TFinItem* c : Item->Children) CrtVisit(c, Fn);
}

// With Self false only the descendants are tested; the recursion passes true so that each child is
// tested itself. The walk stops at the first hit.
bool CrtAnyInSubtree(const TFinItem* Item, bool Self, const std::function<bool(const TFinItem*)>& Fn) {
  if (Self && Fn(Item)) return true;
  for (const TFinItem* c : Item->Children)
    if (CrtAnyInSubtree(c, true, Fn)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the families answer

namespace {

// The item a financed item (an asset or an insurance) was transferred from; 0 for another item.
std::int32_t CrtTransFromID(const TFinItem* Item) {
  const auto* f = ItemAs<TFinanced>(Item);
  return f ? f->TransFromID() : 0;
}

// The employee of a corporate salary; nil for another item.
const TParticipant* CrtEmployee(TFinItem* Item) {
  const auto* s = ItemAs<TRJEmpSal>(Item);
  return s ? s->Employee : nullptr;
}

// The participant named by a settlor or a trust-distribution record; 0 for another item.
std::uint32_t CrtTrustRecordUID(const TFinItem* Item) {
  if (const auto* s = ItemAs<TTrSettlor>(Item)) return s->ParticipantUID;
  const auto* d = ItemAs<TTrustDistributionsToBeneficiary>(Item);
  return d ? d->ParticipantUID : 0;
}

}  // namespace

std::int32_t TModelData::NeedType() const { return FPModelInfo ? FPModelInfo->Needs : 0; }

// Finds the need header by need type and party UID and gives the year of its date. A missing link
// on the way, such as an unknown party, gives 0, which callers read as no need year.
std::int32_t TModelData::NeedYear() const {
  if (!FPModelInfo || FPModelInfo->Needs == 0) return 0;
  const TParticipant* p = GetParticipantByID(FPModelInfo->Party);
  if (!p) return 0;
  const TInsNeedHdr* h = FindInsNeedHdr(std::uint8_t(FPModelInfo->Needs), p->UID);
  return h ? YearOf(h->Date) : 0;
}

// ---------------------------------------------------------------------------------------------
// CreateFinItem

TFinItem* TModelData::CreateFinItem(TEntry* Entry, std::string AName, TFinItem* ParentItem,
                                    TSharesList* slOwners) {
  // Gives nil for a nil entry or for a name that stays empty. An item without a parent is not put
  // in the model's list here: the caller passes it to AddCreated, which leaves an item alone that
  // is already listed, as a header found below may be.
  if (!Entry) return nullptr;
  TSharesList noOwners;
  // An empty local list stands in for nil, so the code below can use slOwners without testing it.
  if (!slOwners) slOwners = &noOwners;
  const TItemClass cls = ItemClassForEntry(Entry);

  // An asset header of these owners exists already: it is shown for them too.
  if (CrtIs(cls, icl::TAssetHeader)) {
    // With no list given, the hits are read from SearchResult. Its entries can be nil, because
    // DeleteFinItemX blanks those of deleted items.
    FindByEntry(nullptr, {Entry}, false);
    const int princ = slOwners->PrincPartyCount();
    for (int i = 0; i < SearchResult.Count(); ++i) {
      TFinItem* h = SearchResult.Get(i);
      if (!h || !h->ItemOwners) continue;
      // A header matches when its owners compare equal by party ID, or when it and the request
      // both have more than one principal.
      if (!(h->ItemOwners->CompareByPartyId(*slOwners, true, true) ||
            (h->ItemOwners->PrincPartyCount() > 1 && princ > 1)))
        continue;
      std::string show;
      // Two or more principals are written as -1, a single one as its own ID, so principal 3 alone
      // gives "3". Without a principal the first owner's ID is used.
      if (princ >= 2)
        show = "-1";
      else if (princ == 1)
        show = std::to_string(slOwners->GetPrincParty(0)->Party->ID);
      else if (slOwners->Count() > 0 && slOwners->Get(0)->Party)
        show = std::to_string(slOwners->Get(0)->Party->ID);
      if (!show.empty()) h->SpecProps().SetValue("SHOWFOR", show);
      return h;
    }
  }

  // An underscore name, or an empty one for an entry that IsMulti accepts and whose type ID is not
  // 3, goes to the OnName handler. Without a handler, or in the other cases, the entry's hint with
  // its spaces collapsed becomes the name.
  if (AName.empty() || AName[0] == '_') {
    const bool underscore = !AName.empty();
    if (OnName && (underscore || (TFinItem::IsMulti(Entry, slOwners) &&
                                  !(Entry->EntryType && Entry->EntryType->ID == 3))))
      OnName(this, Entry, ParentItem, AName);
    else
      AName = CollapseSpaces(Entry->Hint());
  }
  // An empty name ends the creation before LastItemID moves or an item exists, so there is nothing
  // to free.
  if (AName.empty()) return nullptr;

  // The first owner alone sets the financial year used for the dates below, even when there are
  // several.
  TParticipant* P = slOwners->Count() > 0 ? CrtParticipant(slOwners->Get(0)) : nullptr;
  int fyM = 12, fyD = 31;
  CrtFinYearEnd(P, CurYear, fyM, fyD);
  const TDateTime finDate = TFinItem::ConvertToFinDate(CurDate, fyM, fyD);
  const TSmallSet<std::uint8_t, std::uint64_t> princSet{std::uint8_t(1)};
  // The limit is asked for one ID only when a single participant owns the item; otherwise -1 is
  // passed. A result of 0 means no limit in the tests below.
  const TDateTime maxLE =
      MaxLifeExpX(slOwners->Count() == 1 && P ? P->ID : -1, princSet);
  TSharesList L;

  // The sign of the ID tells stored items from the others: a counter of 42 gives 42 when the entry
  // type's StoreType is positive and -42 when it is not. The counter moves in both cases, so the
  // two never arise together here.
  ++LastItemID;
  const bool stored = Entry->EntryType && Entry->EntryType->StoreType > 0;
  // From here until the return at the end, an exception frees the half-made item.
  TCrtNewItemGuard guard;
  guard.Item = cls->Create(Entry, stored ? LastItemID : -LastItemID, this);
  TFinItem* item = guard.Item.get();
  item->FName = AName;
  if (ParentItem) item->SetParent(ParentItem);
  {
    TItemStatusSet s = item->Status();
    s.Include(isDirty);
    item->SetStatus(s);
  }

  // The marker becomes 0 in the item, but Entry->Val keeps it, so the step for items with an
  // ancestor can still tell it from a plain 0.
  item->SetValue(CrtValIsMarker(Entry->Val) ? 0 : Entry->Val);

  // A needs model starts its items after the need year.
  std::int32_t N = NeedYear();
  const bool needsShift = N > 0 && !DoingBalanceImpFromRJ.Act;

  // Finds the nearest ancestor that can lend its value and end date, passing over asset headers
  // and entries of type 0. If none is left, the item gets dates of its own.
  TFinItem* A = ParentItem;
  while (A && (CrtIsA(A, icl::TAssetHeader) || (A->oEntry && A->oEntry->EntryType && A->oEntry->EntryType->ID == 0)))
    A = A->FParent;
  const TDateTime D0 = needsShift ? CrtJan1(N + 1) : TDateTime(CurDate);
  TDateTime start = D0, end = D0, LE = D0;
  // Directly under an asset, or one level deeper, the item starts with its parent instead of at
  // the current date.
  if (ParentItem && (CrtIsA(ParentItem, icl::TAsset) || CrtIsA(ParentItem->FParent, icl::TAsset)))
    start = ParentItem->dtStart();

  // Without an ancestor the end comes from a life expectancy: a general one when the first owner
  // is no principal, maxLE for PayType -99, and otherwise the latest among the owners, but not
  // before D0.
  if (!A) {
    if (!IsPrincipalParty(P))
      LE = MaxLifeExpX(-1, {});
    else if (Entry->PayType == -99)
      LE = maxLE;
    else {
      LE = D0;
      for (int i = 0; i < slOwners->Count(); ++i)
        if (const TParty* o = slOwners->Get(i)->Party) LE = std::max(LE, o->LifeExp);
    }
    end = LE;
    start = CrtJan1(YearOf(start));
    // A financial date in a later year moves the start on: a start of 1 January 2024 with a
    // financial date of 10 February 2025 becomes 1 January 2025. Within the same year the
    // assignment changes nothing.
    if (finDate > start) start = CrtJan1(YearOf(finDate));
    end = CrtDec31(YearOf(end));
    if (maxLE != 0 && maxLE < end) end = maxLE;
  } else {
    // An entry value of 0 takes the ancestor's value, say 500, while an entry with the marker
    // stays at 0.
    if (item->Value() == 0 && !CrtValIsMarker(Entry->Val)) item->SetValue(A->Value());
    start = CrtJan1(YearOf(start));
    end = A->dtEnd();
  }
  // Dates in or before the need year move to the first day after it: with N = 2030, an end in 2028
  // becomes 1 January 2031. Start and end may then fall on the same day.
  if (needsShift) {
    for (TDateTime* d : {&LE, &start, &end})
      if (YearOf(*d) <= N) *d = CrtJan1(N + 1);
  }
  // For these two products an item cannot start before the earliest birthday among its owners. The
  // value 0 stands for no birthday found yet.
  if (FProduct == PROD_RJ || FProduct == PROD_GQ) {
    TDateTime earliest = 0;
    for (int i = 0; i < slOwners->Count(); ++i)
      if (const TParty* o = slOwners->Get(i)->Party)
        if (earliest == 0 || o->fBirthday < earliest) earliest = o->fBirthday;
    if (earliest != 0 && start < earliest) start = earliest;
  }
  item->SetdtStart(start);
  item->SetdtEnd(end);
  {
    // The year end is asked again for the year of the end date, because it can differ from that of
    // the current year used above.
    int eM = 12, eD = 31;
    CrtFinYearEnd(P, YearOf(end), eM, eD);
    item->dtfYearEnd = TFinItem::EncodeFinYearEnd(eM, eD);
  }

  // Commas on both sides make E match as a whole account only: "A,E" becomes ",A,E," and matches,
  // "AE" does not.
  const bool expense = (std::string(",") + item->Accounts() + ",").find(",E,") != std::string::npos;
  // An expense of two owners led by a principal is split by Share1, so 60 gives 60 and 40. The
  // shares change in the caller's own list, so the default children below and any further use of
  // that list see the new split.
  if (slOwners->Count() == 2 && expense &&
      (!ParentItem || ParentItem->SpecProps().Values("Use50Split") != "1") &&
      IsPrincipalParty(CrtParticipant(slOwners->Get(0)))) {
    slOwners->Get(0)->Share = Share1;
    slOwners->Get(1)->Share = 100 - Share1;
  }

  // Only entry types with StoreType 2 get a first pay. L receives the payers, who need not be the
  // owners.
  if (Entry->EntryType && Entry->EntryType->StoreType == 2 && Entry->PayType != kNoPayStep) {
    const TParticipant* member = slOwners->Count() == 1 ? CrtParticipant(slOwners->Get(0)) : nullptr;
    // Applies to a single owner of status 2 under an entry parent whose class number is not 174.
    // Age is a difference of years: in 2024 someone born in 2000 counts as 24 and passes, someone
    // born in 1999 does not, but class number 201 passes at any age.
    if ((expense || Entry->ItemClassNo == 11 || Entry->ItemClassNo == 176) && member &&
        member->fStatus == 2 &&
        (CurYear - YearOf(member->fBirthday) < 25 || Entry->ItemClassNo == 201) && Entry->Parent &&
        Entry->Parent->ItemClassNo != 174) {
      // A young household member's expense is paid by the principals.
      bool first = true;
      TDateTime le = CurDate;
      for (int i = 0; i < Participants.Count(); ++i) {
        TParticipant* pp = Participants.Get(i);
        if (!IsPrincipalParty(pp)) continue;
        // The first principal found gets Share1 and the next the rest of 100.
        L.AddShare(pp, first ? Share1 : 100 - Share1);
        first = false;
        le = std::max(le, pp->LifeExp);
      }
      if (L.Count() > 0) L.Validate(-1, 6);
      le = CrtDec31(YearOf(le));
      if (maxLE != 0 && maxLE < le) le = maxLE;
      // Replaces the dates set earlier: the item now runs from this year to the end of the year of
      // the principals' latest life expectancy, or to maxLE if that comes first.
      item->SetdtStart(CrtJan1(CurYear));
      item->SetdtEnd(le);
    } else if (Entry->EntryID == -5253) {
      if (TParticipant* non = GetParticipantByID(1)) L.AddShare(non, 100);
    } else {
      L.Assign(slOwners);
    }
    // Y is the year of the first pay. It starts as the item's start, turned back from a financial
    // date, and the entry's PayStart and PayType may move it.
    int Y = YearOf(TFinItem::ConvertFromFinDate(item->dtStart(), fyM, fyD));
    if ((Entry->PayStart != 0 && slOwners->Count() > 0) || Entry->PayType > 0) {
      const TParty* Q = nullptr;
      // Picks the first owner who lives to the age in PayStart: born in 1960 with PayStart 65, the
      // life expectancy must reach 2025. If nobody does, the first owner is used.
      if (Entry->PayStart > 0)
        for (int i = 0; i < slOwners->Count() && !Q; ++i)
          if (const TParty* o = slOwners->Get(i)->Party)
            if (YearOf(o->fBirthday) + Entry->PayStart <= YearOf(o->LifeExp)) Q = o;
      if (!Q && slOwners->Count() > 0) Q = slOwners->Get(0)->Party;
      const int birthYear = Q ? YearOf(Q->fBirthday) : CurYear;
      auto endAt = [&](int Year) {
        TDateTime d = CrtDec31(Year);
        if (maxLE != 0 && maxLE < d) d = maxLE;
        item->SetdtEnd(d);
      };
      // A positive PayStart is the age at the first pay and a positive PayType the number of years
      // to the end. Born in 1970 with 65 and 10, the pay starts in 2035 and the item ends on 31
      // December 2045, unless maxLE is earlier.
      if (Entry->PayStart >= 0) {
        if (Entry->PayStart > 0) Y = birthYear + Entry->PayStart;
        Y = std::max<int>(Y, CurYear);
        if (Entry->PayType > 0) endAt(Y + Entry->PayType);
      } else {
        // A negative PayStart is the age at the end, and PayType counts back from it. Born in 2015
        // with -18 and 4, E is 2033 and the pay starts in 2029. An end that is not after the
        // current year moves to two years after it.
        int E = birthYear - Entry->PayStart;
        if (Entry->PayType > 0) Y = E - Entry->PayType;
        E = std::max(E, Y);
        if (E <= CurYear) E = CurYear + 2;
        endAt(E);
      }
      // A party who does not live to the first pay year gets its pay in the current year.
      if (Q && YearOf(Q->LifeExp) < Y) Y = 0;
    }
    // Keeps the first pay out of the past and turns the 0 set above into the current year.
    Y = std::max<int>(Y, CurYear);
    // No pay is made for an entry with PayType 0 whose item has the value -1.
    if (Entry->PayType != 0 || item->Value() != -1) {
      auto pay = std::make_unique<TPay>(Y);
      for (int i = 0; i < L.Count(); ++i) pay->AddShare(L.Get(i)->Party, L.Get(i)->Share);
      item->AddPay(std::move(pay));
      item->CreateDefPays(Y);
    }
  }

  item->DecodeSpecProps();
  // Default children are made the same way, down through their own defaults. The result can be
  // dropped because the call has already linked a new child to this item; a child that comes back
  // nil is simply left out.
  for (int i = 0; i < Entry->Children.Count(); ++i) {
    TEntry* ce = Entry->Children.Get(i);
    if (ce && ce->IsDefault()) CreateFinItem(ce, ce->Hint(), item, slOwners);
  }
  // Runs after the default children are in place, so a child made here has had its own AfterLoaded
  // call before its parent.
  item->AfterLoaded();
  return guard.Release();
}

TFinItem* TModelData::AddCreated(TFinItem* Item) {
  // Add takes ownership, so an item that has a parent or is listed already must not be added
  // again: it would have two owners.
  if (!Item || Item->FParent || IndexOf(Item) >= 0) return Item;
  return Add(std::unique_ptr<TFinItem>(Item));
}

// ---------------------------------------------------------------------------------------------
// AddEntry

TFinItem* TModelData::AddEntry(TFinItem* SelItem, std::int32_t EntryID, std::int32_t PeopleID) {
  // Adds for a normal edit, not an import: the ownership check applies and EEntryOwner can be
  // thrown. Whether the item existed already is not passed on.
  bool found = false;
  return AddEntry(SelItem, EntryID, PeopleID, found, false, false);
}

TFinItem* TModelData::AddEntry(TFinItem* SelectedItem, std::int32_t EntryID, std::int32_t PeopleID,
                               bool& Found, bool ImpEntry, bool ImpAddMulti) {
  // Found becomes true only when an item the party already has is returned. Otherwise the item is
  // built with the parents it lacks; the result is nil for an unknown entry or when the chain
  // cannot be made.
  Found = false;
  TEntry* Entry = FEntries ? FEntries->GetEntryByID(EntryID) : nullptr;
  if (!Entry) return nullptr;

  if (CrtIs(ItemClassForEntry(Entry), icl::TBuyLease) && Entry->Parent) {
    // The choice under a vehicle names the parent entry's verb: the chart keeps the last choice.
    TEntry* parent = Entry->Parent;
    const std::string hint = parent->Hint();
    const std::size_t sp = hint.find(' ');
    const std::string W = LowerCase(hint.substr(0, sp));
    const std::string R = sp == std::string::npos ? std::string() : hint.substr(sp + 1);
    const std::string ownHint = Entry->Hint();
    const std::string verb = ownHint.substr(0, ownHint.find(' '));
    // A known verb is replaced: a parent hint "Buy car" with the choice "Lease" becomes "Lease
    // car". A hint without one keeps all its words, so "Car" becomes "Lease Car".
    if (W == "buy" || W == "own" || W == "lease" || W == "bail" || W == "acheter") {
      parent->fHint = verb + " " + R;
      parent->fFrenchHint = verb + " " + R;
    } else {
      parent->fHint = verb + " " + hint;
    }
    parent->SpecProps.SetValue("BuyLease", Entry->fHint.substr(0, Entry->fHint.find(' ')));
    // The parent entry is what gets added; the choice lives on only in the new hint and the
    // BuyLease property.
    Entry = parent;
  }

  // For a party who is no principal, this income is switched to the dependant's entry. The ID -1
  // stands for the principals together and is left out. If the chart has no such entry, the
  // original one stays.
  if (CrtIs(ItemClassForEntry(Entry), icl::TCasualEmpInc) && PeopleID != -1 && !PrincPartyID(PeopleID)) {
    const int row = ItemClassIndex(ItemClassOf(icl::TDependantInc));
    if (TEntry* dep = row >= 0 && FEntries ? FEntries->GetEntryByFIClassNo(row) : nullptr) Entry = dep;
  }

  // Raises the selection until its entry lies at a higher level of the chart than E, then keeps it
  // only if that entry is an ancestor of E. For an entry at level 3, a selection at level 4 climbs
  // to level 2 or above. An entry without a parent needs no selection and gives nil.
  auto climb = [](TFinItem* Sel, const TEntry* E) -> TFinItem* {
    if (!E->Parent) return nullptr;
    while (Sel && Sel->oEntry && Sel->oEntry->Level() >= E->Level()) Sel = Sel->FParent;
    if (Sel && !(Sel->oEntry && (Sel->oEntry == E || Sel->oEntry->ParentOf(E)))) Sel = nullptr;
    return Sel;
  };
  SelectedItem = climb(SelectedItem, Entry);

  TSharesList owners;
  // The ID -1 makes all principals owners. An unknown ID leaves the list empty, and the steps
  // below run without owners.
  if (PeopleID == -1) {
    for (int i = 0; i < Participants.Count(); ++i)
      if (IsPrincipalParty(Participants.Get(i))) owners.AddShare(Participants.Get(i), 50);
  } else if (TParticipant* p = GetParticipantByID(PeopleID)) {
    owners.AddShare(p, 50);
  }
  if (owners.Count() > 0) owners.Validate(-1, 2);

  TFinItem* result = nullptr;
  // An entry that may occur only once is looked for first: below the selection if there is one,
  // otherwise in the whole plan. ImpAddMulti skips the search and makes another item.
  if (!TFinItem::IsMulti(Entry, &owners) && !ImpAddMulti) {
    if (Entry->Parent && SelectedItem) {
      std::function<TFinItem*(TFinItem*)> dfs = [&](TFinItem* i) -> TFinItem* {
        if (i->oEntry == Entry && IsItemOwnedByParty(i, PeopleID)) return i;
        for (TFinItem* c : i->Children)
          if (TFinItem* f = dfs(c)) return f;
        return nullptr;
      };
      result = dfs(SelectedItem);
    } else {
      FindByEntryOwned(nullptr, {Entry}, PeopleID, true);
      result = SearchResult.Count() > 0 ? SearchResult.Get(0) : nullptr;
    }
    Found = result != nullptr;
    if (Found) return result;
  }

  // Parents are made before their children, so this ends up as the topmost new item, where the
  // edit calls below begin.
  TFinItem* First = nullptr;
  std::function<TFinItem*(TEntry*)> addChain = [&](TEntry* E) -> TFinItem* {
    // Entry 948 and everything under it in the chart is exempt from the ownership check, as are
    // imported entries.
    bool under948 = false;
    for (const TEntry* e = E; e && !under948; e = e->Parent) under948 = e->EntryID == 948;
    if (!ImpEntry && !under948 && !EntryCanBelongTo(E, PeopleID, -1))
      throw EEntryOwner("This party cannot have this entry.");
    // Missing parents may not be made when I_M is -1 and at least one of I_T, I_A and I_B is -1 as
    // well.
    const bool canMakeParents = E->I_M != -1 || (E->I_T != -1 && E->I_A != -1 && E->I_B != -1);
    TFinItem* parent = nullptr;
    if (E->Parent) {
      TFinItemList cands;
      FindByEntryOwned(&cands, {E->Parent}, PeopleID, PreparingForImport);
      TFinItem* sel = climb(SelectedItem, E);
      // Drops candidates outside the selected subtree and those that refuse a child of this entry,
      // from the last so that deletions do not shift what is still to be checked. The first one
      // left becomes the parent.
      for (int i = cands.Count() - 1; i >= 0; --i) {
        TFinItem* c = cands.Get(i);
        if ((sel && !CrtInSubtree(sel, c)) || !c->CanCreateChild(E)) cands.Delete(i);
      }
      parent = cands.Count() > 0 ? cands.Get(0) : nullptr;
      // In these two products the four entries never reuse a parent from the plan, so each gets a
      // new one where parents may be made.
      if ((FProduct == PROD_KX || FProduct == PROD_KXUS) &&
          (E->EntryID == 2165 || E->EntryID == 2166 || E->EntryID == 6140 || E->EntryID == 6141))
        parent = nullptr;
      if (!parent) {
        if (!canMakeParents) return nullptr;
        TEntry* pe = E->Parent;
        // A parent entry of type 54 is passed over in favour of its own parent, if it has one.
        if (pe->EntryType && pe->EntryType->ID == 54 && pe->Parent) pe = pe->Parent;
        parent = addChain(pe);
        if (!parent) return nullptr;
      }
    }
    TFinItem* item = CreateFinItem(E, "", parent, &owners);
    if (!item) return nullptr;
    // Only an entry at the top of the chart goes into the model's list; the others were linked to
    // their parent during creation.
    if (!parent && !E->Parent) AddCreated(item);
    item->AfterNewCreated(&owners);
    if (!First) First = item;
    return item;
  };
  result = addChain(Entry);
  if (result && First) {
    // Climbs from the new item to First, saving the owners at each level. First is not notified
    // here because CallItemAfterEdit does that. For a new chain A > B > C, C and B are notified
    // here, then A, and the edits finish in the order C, B, A.
    for (TFinItem* i = result; i; i = i->FParent) {
      i->SaveOwnership(&owners);
      if (i != First) i->NotifyEdit();
      if (i == First) break;
    }
    CallItemAfterEdit(First);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// CanDeleteItem

bool TModelData::CanDeleteItem(TFinItem* FinItem, bool AdditionalChecks) {
  // Answers false at the first rule that keeps the item. Some rules look beyond the item itself,
  // at its subtree, its parent or the rest of the plan.
  if (!FinItem) return false;
  // Entries with I_T from 10 to 199 or from 210 up are kept; 200 to 209 and values below 10 pass.
  if (FinItem->oEntry && ((FinItem->oEntry->I_T >= 10 && FinItem->oEntry->I_T <= 199) || FinItem->oEntry->I_T >= 210))
    return false;
  static constexpr icl::TItemClassId kKept[] = {icl::TDonPropList, icl::TJointLSExp, icl::TLSExp,
                                                icl::TOAS_CPP,     icl::TPortfolio,  icl::TSBD};
  // One item of exactly these classes anywhere below also keeps all its ancestors. Classes derived
  // from them do not count.
  if (CrtAnyInSubtree(FinItem, true, [](const TFinItem* i) {
        return std::any_of(std::begin(kKept), std::end(kKept), [&](auto id) { return CrtIsExactly(i, id); });
      }))
    return false;
  // A residence further down keeps the item above it, while a residence itself is judged by the
  // next rule.
  if (CrtAnyInSubtree(FinItem, false, [](const TFinItem* i) { return CrtIsA(i, icl::TResidence); }))
    return false;
  if (CrtIsA(FinItem, icl::TResidence)) {
    const std::int32_t own = StrToIntDef(FinItem->SpecProps().Values("OWN"), 0);
    static const std::vector<std::int32_t> kProv(std::begin(kProvinceEntries), std::end(kProvinceEntries));
    // Counts the residences under the province entries for the party named in OWN, so a party's
    // last one stays.
    TFinItemList l;
    FindByEntryIDOwned(&l, kProv, own, false);
    if (l.Count() < 2) return false;
  }
  if ((CrtIsA(FinItem, icl::TAnnuity) && CrtIsA(FinItem->FParent, icl::TInsurance)) ||
      CrtIsA(FinItem, icl::TBalanceSheetDetails) || CrtIsA(FinItem->FParent, icl::TBalanceSheetDetails))
    return false;

  // The target of a transfer stays while its source names it.
  std::function<bool(TFinItem*)> isTransferTarget = [&](TFinItem* i) -> bool {
    if (CrtIsA(i, icl::TInsurance)) {
      // The source must still exist and be an insurance too. Otherwise the search goes on to the
      // children, unlike the asset branch, which gives its answer at once.
      const std::int32_t from = CrtTransFromID(i);
      if (from != 0 && CrtIsA(FindByID(from, true), icl::TInsurance)) return true;
    } else if (CrtIsA(i, icl::TAsset)) {
      const std::int32_t from = CrtTransFromID(i);
      TFinItem* S = from != 0 ? FindByID(from, true) : nullptr;
      if (!CrtIsA(S, icl::TAsset)) return false;
      // A disposition counts only if it is one of the four transfer types, has a party and names
      // this very item by ID.
      auto names = [&](const TBenef& b) {
        return (b.DspType == DSPTRANSTRUST || b.DspType == DSPTRANSCORP || b.DspType == DSPTRANSIND ||
                b.DspType == DSPTRANSPRTSHP) &&
               b.DspParty && b.DspItemID == i->ItemID();
      };
      // A disposition stored on the source itself decides alone; the beneficiaries of its
      // ownership item are looked at only when DSP is empty.
      if (!S->SpecProps().Values("DSP").empty()) {
        TBenef b;
        S->DecodeDisp(&b, YearOf(S->dtStart()));
        return names(b);
      }
      if (S->Ownership)
        if (TBenefList* bl = S->Ownership->Benefs())
          for (const TBenef* b : *bl)
            if (b && names(*b)) return true;
      return false;
    }
    for (TFinItem* c : i->Children)
      if (isTransferTarget(c)) return true;
    return false;
  };
  if (isTransferTarget(FinItem)) return false;

  // Without a need, a salary keeps its ancestors and its direct children from being deleted. The
  // salary itself may go only if it has no employee or the employee's ID is 1.
  if (NeedType() == 0) {
    if (CrtAnyInSubtree(FinItem, false, [](const TFinItem* i) { return CrtIsA(i, icl::TRJEmpSal); }))
      return false;
    if (CrtIsA(FinItem, icl::TRJEmpSal)) {
      const TParticipant* emp = CrtEmployee(FinItem);
      if (emp && emp->ID != 1) return false;
    }
    if (CrtIsA(FinItem->FParent, icl::TRJEmpSal)) return false;
  }
  if (CrtIsA(FinItem, icl::TRentProp) && StrToIntDef(FinItem->SpecProps().Values("ConversedFromID"), 0) != 0)
    return false;
  if (FinItem->IsPrimaryAccount()) return false;

  if (AdditionalChecks && NeedType() != 0) {
    const std::int32_t N = NeedYear();
    if (N > 0) {
      // A mortgage is judged by the start of each loan, not by its own start date. With N = 2030,
      // a loan from 2030 keeps it and one from 2031 does not.
      if (CrtIsA(FinItem, icl::TMortgage)) {
        if (auto* loan = ItemAs<TMortgage>(FinItem))
          for (int i = 0; i < loan->Loans.Count(); ++i)
            if (YearOf(loan->Loans.Get(i)->LoanStart) <= N) return false;
      } else if (YearOf(FinItem->dtStart()) <= N) {
        return false;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// DeleteFinItemX

void TModelData::DeleteFinItemX(TFinItem* FinItem, bool DoBeforeDelete, bool DoApplyUsedByX) {
  // Frees the item, so the caller's pointer must not be used afterwards.
  if (!FinItem) return;
  TItemClassAr classes;
  TIntrList entryIDs, itemIDs;

  // Pictures of the deleted items are kept under "~" names.
  const std::string mask = ItemPicName(-1);
  std::string folder;
  TStringList pictures, hide;
  if (!mask.empty()) {
    folder = ExtractFilePath(mask);
    ListFiles(mask, 511, pictures);
    pictures.SetSorted(true);
    // The picture names are gathered while the items can still be asked for their IDs; the
    // renaming waits until the deletion is done.
    CrtVisit(FinItem, [&](TFinItem* i) {
      const std::string name = ExtractFileName(ItemPicName(i->ItemID()));
      const int k = pictures.IndexOf(name);
      if (k >= 0) {
        hide.Add(pictures.Strings(k));
        pictures.Delete(k);
      }
    });
  }

  // Must run before the deletion, because it reads the items whose dependents ApplyUsedByX deals
  // with later.
  CollectUsedByIDs(FinItem, classes, entryIDs, itemIDs);
  // Blanks the hits that are about to be freed but keeps their places, so an index into the list
  // stays valid and readers must expect nil.
  for (int i = 0; i < SearchResult.Count(); ++i)
    if (TFinItem* s = SearchResult.Get(i); s && CrtInSubtree(FinItem, s)) SearchResult.Put(i, nullptr);
  if (FinItem->UidLinks && FinItem->UidLinks->Count() > 0) CheckLinkedItems(FinItem);

  std::function<void(TFinItem*)> del = [&](TFinItem* item) {
    // Children go before their parent, from the last. The index is checked again because deleting
    // one item may take others out of the list.
    for (int i = item->Children.Count() - 1; i >= 0; --i)
      if (i < item->Children.Count()) del(item->Children.Get(i));
    // Only descendants are asked; the item passed in goes without the question, so callers must
    // have decided that themselves.
    if (item != FinItem && !CanDeleteItem(item, true)) return;
    if (DoBeforeDelete) {
      // Clears the mark at the end of the block, even if BeforeDelete throws, and so before the
      // item is freed below.
      struct TFlag {
        TFinItem* I;
        ~TFlag() {
          TItemStatusSet s = I->Status();
          s.Exclude(isBeingDeleted);
          I->SetStatus(s);
        }
      } flag{item};
      TItemStatusSet s = item->Status();
      s.Include(isBeingDeleted);
      item->SetStatus(s);
      item->BeforeDelete();
    }
    // A top-level item belongs to the model's list and is deleted through it; any other is taken
    // from its parent.
    const int top = IndexOf(item);
    if (top >= 0)
      Delete(top);
    else
      CrtFreeChild(item);
  };
  del(FinItem);

  for (int i = 0; i < hide.Count(); ++i) MoveFile(folder + hide.Strings(i), folder + "~" + hide.Strings(i));

  if (DoApplyUsedByX) {
    // Top-level items left dirty add their own dependents, so that one ApplyUsedByX call covers
    // them together with the deleted items.
    for (int i = 0; i < Count(); ++i)
      if (Get(i)->Status().Contains(isDirty)) CollectUsedByIDs(Get(i), classes, entryIDs, itemIDs);
    ApplyUsedByX(classes, entryIDs, itemIDs);
    SetQuickPlanSettings(-1, false, false, false, true, false);
  }
  // The marks on top-level items are cleared in either case, so the next deletion does not collect
  // the same items again.
  for (int i = 0; i < Count(); ++i) {
    TItemStatusSet s = Get(i)->Status();
    s.Exclude(isDirty);
    Get(i)->SetStatus(s);
  }
}

// ---------------------------------------------------------------------------------------------
// After an edit

void TModelData::CallItemAfterEdit(TFinItem* FinItem) {
  // Notifies the given item once, then finishes the edit from the leaves upwards, so a parent's
  // FinishEdit runs after those of its children.
  if (!FinItem) return;
  FinItem->NotifyEdit();
  std::function<void(TFinItem*)> finish = [&](TFinItem* i) {
    for (int k = 0; k < i->Children.Count(); ++k) finish(i->Children.Get(k));
    i->FinishEdit();
  };
  for (int k = 0; k < FinItem->Children.Count(); ++k) finish(FinItem->Children.Get(k));
  FinItem->FinishEdit();
}

void TModelData::AfterFinItemEdit(TFinItem* FinItem) {
  if (!FinItem) return;
  if (isQuickPlan && (CrtIsExactly(FinItem, icl::TLSExp) || CrtIsExactly(FinItem, icl::TJointLSExp))) {
    TFinItem* target = FinItem;
    // With one principal, or when the edited item is itself entry -2334, that item supplies the
    // retirement expenses; otherwise the item of entry -2334 does.
    if (!(FinItem->oEntry && FinItem->oEntry->EntryID == -2334) && PrincipalCount() != 1)
      target = FindByEntryID(std::vector<std::int32_t>{-2334}, false);
    SetRetirementExpenses(target);
  }
  if (FinItem->oEntry && FinItem->oEntry->EntryID == 601) {
    FinItem->SpecProps().SetValue("FROMRJ", "");
    ApplySalaryChanges(FinItem);
    if (isQuickPlan && !PreparingForImport) {
      TParticipant* p = GetParticipantByID(FinItem->GetPartyId());
      // The retirement age follows the end of the salary and is set before the two calls that use
      // the participant. An age of 0 is left alone.
      if (p && p->RetAge != 0) {
        p->RetAge = p->AgeInYear(YearOf(FinItem->dtEnd()));
        SetParticipantRetAgePart1(p, FinItem->ItemID());
        SetParticipantRetAgePart2(p, false, true);
      }
    }
  }
  TFinItemList pensions;
  FindByEntryID(&pensions, {1444}, false);
  for (int i = 0; i < pensions.Count(); ++i) {
    TFinItem* item = pensions.Get(i);
    auto* g = ItemAs<TOAS_CPP>(item);
    if (!g) continue;
    if (TFinItem* cpp = g->CPP) {
      // A value equal to the last calculated one follows the new default, while a different one is
      // kept: with CALCVAL 900, a value of 900 is replaced and 950 stays.
      const double calc = StrToFloatDefDot(cpp->SpecProps().Values("CALCVAL"), 0);
      if (cpp->Value() == calc) cpp->SetValue(g->CalcDefaultCPPBEN());
    }
    g->CalcAll();
  }
}


// ---------------------------------------------------------------------------------------------
// Deleting a participant

namespace {

// Removes the party's shares from a share list; true when something was removed.
bool CrtRemoveParty(TSharesList* L, const TParty* P) {
  if (!L) return false;
  bool removed = false;
  // Runs from the last entry because Delete shifts the later ones, and takes out repeated shares
  // too. The shares left are not rescaled; callers that need that call Validate.
  for (int i = L->Count() - 1; i >= 0; --i)
    if (L->Get(i)->Party == P) {
      L->Delete(i);
      removed = true;
    }
  return removed;
}

// Notifies both the item and its parent but finishes the edit at the parent; only a top-level item
// finishes its own.
void CrtEdit(TFinItem* Item) {
  Item->NotifyEdit();
  if (Item->FParent) {
    Item->FParent->NotifyEdit();
    Item->FParent->FinishEdit();
  } else {
    Item->FinishEdit();
  }
}

// Takes the party out of a beneficiary list's records in memory (the list keeps its records'
// ownership with the item): records of the party go, shares and contingent shares of it too, and
// a disposition to it is dropped.
void CrtScrubBenefList(TBenefList* L, const TParticipant* P) {
  if (!L) return;
  for (int i = L->Count() - 1; i >= 0; --i) {
    TBenef* b = L->Get(i);
    if (!b) continue;
    if (b->Participant == P) {
      // Taking the record out of the list does not free it, so that is done here.
      L->Delete(i);
      std::unique_ptr<TBenef>(b).reset();
      continue;
    }
    // A TBenef is itself a share list, so one helper serves the record and its contingent list,
    // which may be nil.
    CrtRemoveParty(b, P);
    CrtRemoveParty(b->Contingent.get(), P);
    if (b->DspParty == P) {
      b->DspParty = nullptr;
      b->DspType = DSPNONE;
    }
  }
}

}  // namespace

void TModelData::DeleteParticipant(std::int32_t ID) {
  // The order of the steps matters: items the party owns alone go first, its owner flags are noted
  // before the owner lists lose it, and it is freed only when the remaining items no longer point
  // at it. An unknown ID changes nothing.
  TParticipant* P = GetParticipantByID(ID);
  if (!P) return;
  P->BeingDeleted = true;
  const bool principal = IsPrincipalParty(P);
  auto del = [&](TFinItem* item) { DeleteFinItemX(item, true, true); };
  // Walks the top-level items in either direction, tolerating deletions by the visit.
  auto eachTop = [&](bool fromLast, const std::function<void(TFinItem*)>& fn) {
    if (fromLast) {
      for (int i = Count() - 1; i >= 0; --i)
        if (i < Count()) fn(Get(i));
    } else {
      // The forward walk uses a copy of the list and looks each pointer up before the visit, so an
      // item deleted meanwhile is skipped without being read.
      std::vector<TFinItem*> tops;
      for (int i = 0; i < Count(); ++i) tops.push_back(Get(i));
      for (TFinItem* t : tops)
        if (IndexOf(t) >= 0) fn(t);
    }
  };
  auto childrenFromLast = [](TFinItem* item, const std::function<void(TFinItem*)>& fn) {
    for (int i = item->Children.Count() - 1; i >= 0; --i)
      if (i < item->Children.Count()) fn(item->Children.Get(i));
  };

  // 1. Items the party alone owns.
  std::function<void(TFinItem*)> sole = [&](TFinItem* item) {
    TSharesList* owners = TFinItem::FindItemOwners(item);
    if (!owners || (principal && CrtIsA(item, icl::TJointLSExp))) return del(item);
    // A header owned by the party alone is not deleted outright: its children are judged one by
    // one, and it goes only once it is empty. An item with several owners stays, but its children
    // are searched in the same way.
    if (IsSoleFlaggedOwner(owners, P->ID)) {
      if (!CrtIsA(item, icl::TAssetHeader)) return del(item);
      item->SpecProps().SetValue("SHOWFOR", "");
      childrenFromLast(item, sole);
      if (item->Children.Count() == 0) del(item);
      return;
    }
    if (owners->Count() > 1) childrenFromLast(item, sole);
  };
  eachTop(true, sole);

  // 2., 3. and 7. Holdings in a deleted corporation or partnership, and items of the party's own.
  auto deleteWhere = [&](icl::TItemClassId Cls, const std::function<bool(TFinItem*)>& match) {
    TFinItemList l;
    FindByClassInherits(&l, ItemClassOf(Cls), true);
    for (int i = l.Count() - 1; i >= 0; --i) {
      TFinItem* it = l.Get(i);
      bool alive = false;
      // Deleting one hit may free others in the list, so each pointer is compared with the living
      // items before match reads it.
      ForEachItem([&](TFinItem* x) { alive = alive || x == it; });
      if (alive && match(it)) del(it);
    }
  };
  if (P->fRelStatus == 150 || dynamic_cast<TCorporation*>(P))
    deleteWhere(icl::TCCShares, [&](TFinItem* i) {
      auto* h = ItemAs<TCCShares>(i);
      const TParticipant* c = h ? h->FindCorporation() : nullptr;
      return c && c->ID == P->ID;
    });
  if (dynamic_cast<TJointVenture*>(P))
    deleteWhere(icl::TRJPartInt, [&](TFinItem* i) {
      const auto* pi = ItemAs<TRJPartInt>(i);
      const TParticipant* jv = pi ? pi->JV() : nullptr;
      return jv && jv->ID == P->ID;
    });

  // 4. Beneficiaries.
  const std::int32_t pid = P->ID;
  // Accepts status 2 or 3 with an ID outside -999 to 1; used as second choice when no principal
  // can replace the party.
  auto otherParty = [](const TParticipant* x) { return x && (x->fStatus == 2 || x->fStatus == 3) && (x->ID <= -1000 || x->ID >= 2); };
  std::function<void(TFinItem*)> benefs = [&](TFinItem* item) {
    bool removed = false;
    // These properties hold share lists as text: each is read, stripped of the party, rescaled if
    // shares remain, and written back.
    for (const char* key : {"SUCCPPL", "SUCCPPLC", "PREMBENEF", "SURVBENEF"}) {
      const std::string v = item->SpecProps().Values(key);
      if (v.empty()) continue;
      TSharesList l;
      l.SetAsString(v, Participants);
      if (!CrtRemoveParty(&l, P)) continue;
      if (l.Count() > 0) l.Validate(-1, 2);
      item->SpecProps().SetValue(key, l.AsString());
      removed = true;
    }
    if (removed) CrtEdit(item);
    if (!item->SpecProps().Values("DSP").empty()) item->DeleteDSPBenefParticipant(pid);
    // The walk goes down only through items without a Benef property; one that has it is handled
    // here and its children are not visited.
    if (item->SpecProps().Values("Benef").empty()) {
      for (int k = 0; k < item->Children.Count(); ++k) benefs(item->Children.Get(k));
      return;
    }
    TBenefList* bl = item->Benefs();
    bool changed = false;
    for (int i = bl ? bl->Count() - 1 : -1; i >= 0; --i) {
      TBenef* b = bl->Get(i);
      if (!b) continue;
      if (b->Participant == P) {
        bl->Delete(i);
        std::unique_ptr<TBenef>(b).reset();
        changed = true;
        continue;
      }
      if (CrtRemoveParty(b, P)) {
        changed = true;
        if (b->Count() > 0) {
          // If no shares are left, the first other principal, or failing that another accepted
          // party, gets 100. The party itself and the record's own participant are passed over.
          // Under a TPortfolioX no replacement is sought.
          b->Validate(-1, 2);
        } else if (!CrtIsExactly(item->FParent, icl::TPortfolioX)) {
          TParticipant* repl = nullptr;
          for (int k = 0; k < Participants.Count() && !repl; ++k) {
            TParticipant* x = Participants.Get(k);
            if (x != P && x != b->Participant && IsPrincipalParty(x)) repl = x;
          }
          for (int k = 0; k < Participants.Count() && !repl; ++k) {
            TParticipant* x = Participants.Get(k);
            if (x != P && x != b->Participant && otherParty(x)) repl = x;
          }
          if (repl) b->AddShare(repl, 100);
        }
      }
      if (b->Contingent) {
        bool c = CrtRemoveParty(b->Contingent.get(), P);
        // Someone who now holds a main share, perhaps as the replacement just added, cannot stay
        // contingent as well.
        for (int k = b->Contingent->Count() - 1; k >= 0; --k)
          if (b->Find(b->Contingent->Get(k)->Party)) {
            b->Contingent->Delete(k);
            c = true;
          }
        if (b->Contingent->Count() > 0 && c) b->Contingent->Validate(-1, 2);
        changed = changed || c;
      }
    }
    if (changed) {
      item->BenefsToStr();
      item->StrToBenefs(true, false);
      // The property is 1 only while the edit calls run, so code they reach can tell this edit
      // from an ordinary one.
      item->SpecProps().SetValue("OnDeleteBeneficiary", "1");
      CrtEdit(item);
      item->SpecProps().SetValue("OnDeleteBeneficiary", "0");
    }
  };
  eachTop(false, benefs);

  // The party's flags in each item's owner list before they go, for the split of joint headers.
  std::map<std::int32_t, int> flagsBefore;
  // Keyed by item ID, so entries of items deleted later do no harm. Items without flags are not
  // stored, and flagsOf gives 0 for them.
  ForEachItem([&](TFinItem* i) {
    if (!i->ItemOwners) return;
    int f = 0;
    for (int k = 0; k < i->ItemOwners->Count(); ++k)
      if (i->ItemOwners->Get(k)->Party == P) f |= OwnerFlags(*i->ItemOwners->Get(k));
    if (f) flagsBefore[i->ItemID()] = f;
  });
  auto flagsOf = [&](const TFinItem* i) {
    auto it = flagsBefore.find(i->ItemID());
    return it == flagsBefore.end() ? 0 : it->second;
  };

  // 5. Payers and owners.
  std::function<bool(TFinItem*)> payers = [&](TFinItem* item) -> bool {
    bool changed = false;
    if (item->Pays())
      for (TPay* pay : *item->Pays())
        if (CrtRemoveParty(pay, P)) {
          changed = true;
          if (pay->Count() > 0) pay->Validate(-1, 6);
        }
    if (item->ItemOwners) {
      const bool hadJoint = (flagsOf(item) & kOwnerFlagJoint) != 0;
      if (CrtRemoveParty(item->ItemOwners.get(), P)) {
        changed = true;
        // Share holds flags in an owner list, not a percentage. When one joint owner is left, the
        // joint flag is exchanged for the owner flag and its other flags are kept.
        if (hadJoint && CountOwnersWithFlags(item->ItemOwners.get(), kOwnerFlagJoint) == 1)
          for (int k = 0; k < item->ItemOwners->Count(); ++k) {
            TPayer* o = item->ItemOwners->Get(k);
            const int f = OwnerFlags(*o);
            if (f & kOwnerFlagJoint) o->Share = double((f & ~kOwnerFlagJoint) | kOwnerFlagOwner);
          }
      }
    }
    // The call stands before the || so that it runs even when changed is already true; the other
    // way round the party would stay among the payers.
    changed = CrtRemoveParty(item->ItemPayers.get(), P) || changed;
    const std::string bp = item->SpecProps().Values("BPAYERS");
    if (!bp.empty()) {
      TSharesList l;
      l.SetAsString(bp, Participants);
      if (CrtRemoveParty(&l, P)) {
        if (l.Count() > 0) l.Validate(-1, 2);
        item->SpecProps().SetValue("BPAYERS", l.AsString());
        changed = true;
      }
    }
    // Works on a copy of the child list, since the edit calls may change the original. The
    // ownership item is notified but not finished here.
    for (TFinItem* c : std::vector<TFinItem*>(item->Children.begin(), item->Children.end()))
      if (payers(c)) {
        changed = true;
        c->NotifyEdit();
        if (c != item->Ownership) c->FinishEdit();
      }
    return changed;
  };
  eachTop(false, [&](TFinItem* t) {
    if (payers(t)) CrtEdit(t);
  });

  // 6. Items owned jointly with the party; asset headers split among the other principals.
  std::function<void(TFinItem*)> joint = [&](TFinItem* item) {
    const int f = flagsOf(item);
    const bool header = CrtIsA(item, icl::TAssetHeader);
    if ((f & kOwnerFlagJoint) && !header) return del(item);
    // The party has already left the owner list, so 1 is added for it where it had flags: one
    // remaining owner still counts as two.
    if (item->ItemOwners && (item->ItemOwners->Count() + (f ? 1 : 0)) > 1) childrenFromLast(item, joint);
    if (!header || !(f & (kOwnerFlagOwner | kOwnerFlagJoint))) return;
    for (int i = item->Children.Count() - 1; i >= 0; --i) {
      if (i >= item->Children.Count()) continue;
      TFinItem* child = item->Children.Get(i);
      TParticipant* other = nullptr;
      if (child->ItemOwners)
        for (int k = 0; k < child->ItemOwners->Count() && !other; ++k) {
          TParticipant* x = CrtParticipant(child->ItemOwners->Get(k));
          if (x != P && IsPrincipalParty(x)) other = x;
        }
      // A child that no other principal owns goes with the party.
      if (!other) {
        del(child);
        continue;
      }
      TFinItem* target = nullptr;
      for (int k = 0; k < Count() && !target; ++k) {
        TFinItem* t = Get(k);
        // Looks for another top-level header of the same entry that this principal owns, so that
        // the child can move there instead of to a new one.
        if (t != item && t->oEntry == item->oEntry && t->ItemOwners && t->ItemOwners->Find(other)) target = t;
      }
      TSharesList owners;
      if (!target) {
        if (other->ID == -1) {
          for (int k = 0; k < Participants.Count(); ++k)
            if (Participants.Get(k) != P && IsPrincipalParty(Participants.Get(k)))
              owners.AddShare(Participants.Get(k), kOwnerFlagOwner);
        } else {
          owners.AddShare(other, kOwnerFlagOwner);
        }
        target = CreateFinItem(item->oEntry, "", item->FParent, &owners);
        // Without a target the child stays where it is, and the header is then not empty and is
        // kept below.
        if (!target) continue;
        AddCreated(target);
      }
      child->SetParent(target);
      target->SaveOwnership(&owners);
    }
    if (item->Children.Count() == 0) del(item);
  };
  eachTop(true, joint);

  // 7. and 8. The party's salaries, holdings, insurances and trust records.
  deleteWhere(icl::TRJEmpSal, [&](TFinItem* i) {
    const TParticipant* e = CrtEmployee(i);
    return e && e->UID == P->UID;
  });
  // Its owners lost the party a step ago: what they held before tells.
  deleteWhere(icl::TCCShares, [&](TFinItem* i) { return flagsOf(i) != 0; });
  deleteWhere(icl::TCorpDInsurance, [&](TFinItem* i) {
    const auto* d = ItemAs<TCorpDInsurance>(i);
    return d && (d->Insured == P || d->Owner == P);
  });
  // Both kinds of trust record name their participant by UID; only the party's own go.
  for (icl::TItemClassId cls : {icl::TTrSettlor, icl::TTrustDistributionsToBeneficiary})
    deleteWhere(cls, [&](TFinItem* i) { return CrtTrustRecordUID(i) == P->UID; });

  if (principal && JointPrimaryAccountPlan) {
    JointPrimaryAccountPlan = false;
    SetIndOrJointPA(false);
  }

  // Nothing may point at the party once it is freed.
  ForEachItem([&](TFinItem* i) {
    if (i->FFixedOwner == P) {
      i->FFixedOwner = nullptr;
      i->SpecProps().SetValue("FIXEDOWNER", "");
    }
    if (i->Pays())
      for (TPay* pay : *i->Pays()) CrtRemoveParty(pay, P);
    CrtRemoveParty(i->ItemOwners.get(), P);
    CrtRemoveParty(i->ItemPayers.get(), P);
    CrtScrubBenefList(i->lBenefs.get(), P);
    CrtScrubBenefList(i->lBenefsAct.get(), P);
    if (i->fDSPBenefList) {
      i->DeleteDSPBenefParticipant(pid);
      CrtScrubBenefList(i->fDSPBenefList.get(), P);
    }
  });
  // Either of these pointers may be the party's, so both are cleared before it is freed.
  fPrincipalParty1 = fPrincipalParty2 = nullptr;
  RealParticipantsS.reset();

  // 10.
  const int at = Participants.IndexOf(P);
  // A participant the list owns is extracted first and freed after it has left the list; otherwise
  // only the entry is deleted.
  std::unique_ptr<TParticipant> owned = Participants.Owns(at) ? Participants.Extract(at) : nullptr;
  if (!owned) Participants.Delete(at);
  owned.reset();
  P = nullptr;

  // 11. Assets end with their beneficiaries.
  std::function<void(TFinItem*)> assets = [&](TFinItem* item) {
    // Runs after the party is gone, so the life expectancies used are those of the people who
    // remain.
    if (CrtIsA(item, icl::TAsset) && item->Ownership) {
      TFinItem* own = item->Ownership;
      if (!item->SpecProps().Values("DSP").empty()) item->DeleteDSPBenefAfterDate(own->MaxLifeExp(true));
      bool changed = false;
      if (TBenefList* bl = own->Benefs())
        for (TBenef* b : *bl)
          if (b && b->Participant && b->DspType != DSPNONE && b->DspDate() > b->Participant->LifeExp) {
            b->DspType = DSPNONE;
            b->SetDspDate(0);
            changed = true;
          }
      if (changed) {
        own->BenefsToStr();
        own->StrToBenefs(true, false);
      }
      const TDateTime last = own->MaxLifeExp(false);
      // The end only ever moves earlier: with a last date in 2055, an end in 2060 is cut back and
      // one in 2050 stays. A last date of 0 sets no limit.
      if (last != 0 && item->dtEnd() > last) item->ShiftDate(item->dtStart(), last, nullptr, false);
    }
    for (int k = 0; k < item->Children.Count(); ++k) assets(item->Children.Get(k));
  };
  eachTop(false, assets);

  // 12.
  DeleteNilPayers();
}

}  // namespace zq

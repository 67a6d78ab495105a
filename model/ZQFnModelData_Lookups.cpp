// Item lookups of the plan model: items by entry, class, owner, identifier, account and the
// entry's codes; the grouped listings of the account views; the party checks; used-by links and
// the refresh of current values.
//
// Outside a balance calculation every lookup walks the trees, carrying each item's inherited
// exclusion down the walk instead of asking every item to climb its ancestors. During a balance
// calculation the lookups by entry ID and by class read the model's item indexes. While a lookup
// scope is open (a recalculation), the walks by class, inheritance and entry read the lists the
// model keeps (TLookupCache), in the same tree order.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Visits Item's subtree in tree order; Fn(item, excluded) returns true to stop the walk. The
// visitor must not add or remove items.
template <class Fn>
bool LkWalk(TFinItem* Item, bool ParentExcluded, Fn& fn) {
  // Exclusion passes downwards: once an ancestor is excluded, its whole subtree counts as
  // excluded, whatever the flags of the items below say.
  const bool excluded = ParentExcluded || Item->FisExclude;
  // The item is visited before its children, so the first match found by a walk is the one highest
  // and furthest forward in tree order.
  if (fn(Item, excluded)) return true;
  for (TFinItem* c : Item->Children)
    if (LkWalk(c, excluded, fn)) return true;
  return false;
}

// Every tree of the model in order.
template <class Fn>
bool LkWalkModel(const TModelData& md, Fn&& fn) {
  for (int i = 0; i < md.Count(); ++i)
    if (LkWalk(md.Get(i), false, fn)) return true;
  return false;
}

// The first item of the model's trees that Match accepts; nil when none.
template <class Match>
TFinItem* LkFirst(const TModelData& md, bool IncludeExcluded, Match&& match) {
  // Because the walk stops at the first accepted item, several matches are settled by tree order.
  // An excluded item is passed over without ending the walk, and its children are still visited,
  // although they count as excluded too.
  TFinItem* found = nullptr;
  LkWalkModel(md, [&](TFinItem* item, bool excluded) {
    if ((IncludeExcluded || !excluded) && match(item)) {
      found = item;
      return true;
    }
    return false;
  });
  return found;
}

// Clears and returns the caller's list, or the model's shared list for nil.
TFinItemList* LkTarget(TFinItemList* lResult, TFinItemList& Shared) {
  // Whatever the target held is lost. The shared list is reused by each lookup called with nil, so
  // a caller that needs two results at the same time must pass a list of its own for at least one
  // of them.
  TFinItemList* r = lResult ? lResult : &Shared;
  r->Clear();
  return r;
}

// Appends every item of the trees that Match accepts.
template <class Match>
void LkCollect(const TModelData& md, TFinItemList& r, bool IncludeExcluded, Match&& match) {
  LkWalkModel(md, [&](TFinItem* item, bool excluded) {
    if ((IncludeExcluded || !excluded) && match(item)) r.Add(item);
    return false;
  });
}

template <class T>
bool LkIn(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Keeps, in order, the items that Keep accepts.
template <class Keep>
void LkKeep(TFinItemList& l, Keep&& keep) {
  // Compacts the list in place. The write position k never runs ahead of the read position i, so
  // no item is overwritten before it has been read. With five items of which the first, third and
  // fourth are kept, these land in places 0, 1 and 2, and the two places left over are deleted
  // from the end.
  int k = 0;
  for (int i = 0; i < l.Count(); ++i) {
    TFinItem* item = l.Get(i);
    if (keep(item)) l.Put(k++, item);
  }
  while (l.Count() > k) l.Delete(l.Count() - 1);
}

void LkKeepOwned(TFinItemList& l, std::int32_t PeopleID) {
  LkKeep(l, [&](TFinItem* item) { return IsItemOwnedByParty(item, PeopleID, false, false, false); });
}

void LkKeepOwnedX(TFinItemList& l, const std::vector<std::int32_t>& PeopleIDs) {
  // One matching party is enough, and an item owned by several of the listed parties is still kept
  // once. With an empty list of parties no item passes and the result is emptied.
  LkKeep(l, [&](TFinItem* item) {
    for (std::int32_t id : PeopleIDs)
      if (IsItemOwnedByParty(item, id, false, false, false)) return true;
    return false;
  });
}

// The top-most ancestor of an entry in the chart.
const TEntry* LkRootEntry(const TEntry* e) {
  while (e && e->Parent) e = e->Parent;
  return e;
}

// The registry class of an item's entry; nil for an item without entry.
TItemClass LkRegistryClass(const TFinItem* item) {
  return item->Entry() ? ItemClassForEntry(item->Entry()) : nullptr;
}

bool LkInheritsAny(TItemClass cls, const TItemClassAr& Classes) {
  if (!cls) return false;
  for (TItemClass c : Classes)
    if (c && cls->InheritsFrom(c)) return true;
  return false;
}

// Appends the items of the index lists of each key, skipping repeated keys (an item sits under
// one key only, so the result holds no item twice).
template <class Key, class GetList>
void LkFromIndex(TFinItemList& r, const std::vector<Key>& Keys, bool IncludeExcluded, GetList&& get) {
  for (std::size_t k = 0; k < Keys.size(); ++k) {
    // Looks for the key among those before it, so only its first occurrence is used: keys 7, 9, 7
    // read the lists of 7 and 9 once each. The result follows the order of the keys, not the order
    // of the trees.
    if (std::find(Keys.begin(), Keys.begin() + std::ptrdiff_t(k), Keys[k]) != Keys.begin() + std::ptrdiff_t(k))
      continue;
    const TFinItemList* l = get(Keys[k]);
    if (!l) continue;
    // No walk carries the exclusion down here, so each item is asked itself through isExclude.
    for (TFinItem* item : *l)
      if (item && (IncludeExcluded || !item->isExclude())) r.Add(item);
  }
}

bool LkPrincipal(const TModelData& md, std::int32_t PeopleID) {
  return md.IsPrincipalParty(md.GetParticipantByID(PeopleID));
}

// The level at which an entry is listed in a view; 0 for the will view, which has no levels.
std::int32_t LkCMLevel(const TEntry* e, char view) {
  switch (view) {
    case 'I': return e->CM_I_L;
    case 'E': return e->CM_E_L;
    case 'A': return e->CM_A_L;
    case 'L': return e->CM_L_L;
    default: return 0;
  }
}

// Post-order walk for the refresh of current values.
void LkRefreshNow(TFinItem* item) {
  // Children come before their parent, so when an item's value is asked for, those of its whole
  // subtree have already been refreshed.
  for (int i = 0; i < item->Children.Count(); ++i) LkRefreshNow(item->Children.Get(i));
  (void)item->GetNowValue(true);
}

// The type codes of a retirement savings plan.
constexpr int kRRSP_RRSP = 0, kRRSP_SPS = 2, kRRSP_ESPP = 4;

}  // namespace

// ---- the kept lookups ----

namespace {

// The two lists are tested against different classes: the first against the class registered for
// the item's entry, the second against the item's own class. Either match is enough, so an item
// without an entry can still qualify through the second list.
bool LkIsKind(const TFinItem* item, const TItemClassAr& RegistryClasses, const TItemClassAr& ObjectClasses) {
  return LkInheritsAny(LkRegistryClass(item), RegistryClasses) || LkInheritsAny(item->ItemClass(), ObjectClasses);
}

}  // namespace

// A snapshot of the trees. Seen numbers the items in tree order and the other lists mostly hold
// these numbers, so sorting numbers restores tree order. The snapshot stores plain item pointers
// and does not own the items; StillHolds must confirm it before it is used again after having been
// set aside.
struct TModelData::TLookupCache {
  // What an item was when the lists were built.
  struct TSeen {
    // Entry and class are stored beside the item because the lists are grouped by them: an item
    // that has changed either would sit in the wrong list even though the tree looks the same.
    TFinItem* Item;
    const TEntry* Entry;
    TItemClass Class;
    bool operator==(const TSeen&) const = default;
  };
  // Places in Seen, in tree order.
  using TPlaces = std::vector<std::uint32_t>;
  std::vector<TSeen> Seen;  // every item, in tree order
  std::unordered_map<TItemClass, TPlaces> ByClass;  // by the entry's registry class
  std::unordered_map<std::int32_t, TPlaces> ByEntryID;
  std::unordered_map<const TEntry*, TPlaces> ByEntry;
  // The items of one kinds question of ItemsOfKinds, asked before (registry classes, own classes).
  std::map<std::pair<TItemClassAr, TItemClassAr>, TPlaces> Kinds;
  // The top-level tax-free accounts by the "TransIntoFrom" setting they hold, once asked.
  std::unordered_map<std::string, std::vector<TFinItem*>> TFSAsByFrom;
  // Tells "not asked yet" from "asked, and no account found", which an empty map alone could not
  // do.
  bool TFSAsRead = false;

  explicit TLookupCache(const TModelData& md) {
    LkWalkModel(md, [&](TFinItem* item, bool) {
      const auto at = static_cast<std::uint32_t>(Seen.size());
      Seen.push_back({item, item->Entry(), item->ItemClass()});
      // An item without an entry gets a place in Seen but in none of the three entry lists, so
      // only the questions about kinds can find it.
      if (const TEntry* e = item->Entry()) {
        ByEntry[e].push_back(at);
        ByEntryID[e->EntryID].push_back(at);
        ByClass[ItemClassForEntry(e)].push_back(at);
      }
      return false;
    });
  }

  // True when the trees hold the items the lists were built from, in the same order, each with
  // the same entry and class. Only items met in the walk are read, so an item freed since is
  // never touched.
  bool StillHolds(const TModelData& md) const {
    // The place i advances together with the walk. The walk stops at the first item that differs
    // or goes beyond the end of Seen, and the size test comes first so that Seen is never read out
    // of range.
    std::size_t i = 0;
    const bool differs = LkWalkModel(md, [&](TFinItem* item, bool) {
      return i >= Seen.size() || !(Seen[i++] == TSeen{item, item->Entry(), item->ItemClass()});
    });
    // The walk alone does not notice trees that have become shorter. If Seen has 10 items and the
    // trees now hold only the first 8, nothing differs but i ends at 8, and this comparison
    // rejects the lists.
    return !differs && i == Seen.size();
  }

  // The first time a pair of class lists is asked for, all of Seen is scanned; later calls return
  // the stored places. The reference stays good while further questions are added, since a
  // std::map does not move its elements.
  const TPlaces& KindsOf(const TItemClassAr& RegistryClasses, const TItemClassAr& ObjectClasses) {
    auto key = std::make_pair(RegistryClasses, ObjectClasses);
    auto it = Kinds.find(key);
    if (it != Kinds.end()) return it->second;
    TPlaces found;
    // Scanning Seen from the front leaves the places in ascending order, which Append relies on
    // when it is given just one list.
    for (std::uint32_t i = 0; i < Seen.size(); ++i)
      if (LkIsKind(Seen[i].Item, RegistryClasses, ObjectClasses)) found.push_back(i);
    return Kinds.emplace(std::move(key), std::move(found)).first->second;
  }

  // Appends to r the items of the lists, in tree order, excluded ones only with IncludeExcluded
  // (read from the item now), those Keep refuses left out.
  template <class Keep>
  void Append(TFinItemList& r, const std::vector<const TPlaces*>& Lists, bool IncludeExcluded, Keep&& keep) const {
    TPlaces all;
    // With a single non-empty list its places are read directly, without copying or sorting,
    // because each list was filled in tree order.
    const TPlaces* one = nullptr;
    int nonEmpty = 0;
    for (const auto* l : Lists)
      if (l && !l->empty()) {
        one = l;
        ++nonEmpty;
      }
    if (nonEmpty > 1) {
      for (const auto* l : Lists)
        if (l) all.insert(all.end(), l->begin(), l->end());
      // Several lists are merged by sorting their places, which brings back tree order and puts
      // repeats side by side for removal. Lists {4, 9} and {2, 9} become 2, 4, 9, so an item found
      // under two keys is added once.
      std::sort(all.begin(), all.end());
      all.erase(std::unique(all.begin(), all.end()), all.end());
      one = &all;
    }
    if (!one) return;
    for (std::uint32_t i : *one) {
      TFinItem* item = Seen[i].Item;
      // Exclusion is not part of the snapshot, so switching it on or off does not make the lists
      // stale; it has to be read here each time.
      if ((IncludeExcluded || !item->isExclude()) && keep(item)) r.Add(item);
    }
  }
};

// Returns nil outside a lookup scope, and callers then walk the trees themselves. Inside a scope
// the lists are built at the first request and kept for the ones that follow.
TModelData::TLookupCache* TModelData::Lookups() {
  if (fLookupScopes <= 0) return nullptr;
  if (!fLookups) {
    // Lists set aside earlier are taken over only if the trees still match them; this check costs
    // one walk but saves regrouping the items. Otherwise new lists are built. The set-aside ones
    // are dropped in both cases, so they are checked once at most.
    if (fSetAsideLookups && fSetAsideLookups->StillHolds(*this)) fLookups = std::move(fSetAsideLookups);
    else fLookups = std::make_shared<TLookupCache>(*this);
    fSetAsideLookups.reset();
  }
  return fLookups.get();
}

void TModelData::LookupsAfterLending(const std::shared_ptr<void>& Kept, std::uint64_t ChangesBefore,
                                     std::uint64_t LendingChanges) {
  // The kept lists are put back only if the tree changes counted since ChangesBefore are exactly
  // those of the lending. With 10 before and 2 for the lending, a count of 12 restores them, while
  // 13 means something else has changed and the call does nothing.
  if (!Kept || fLookupScopes <= 0 || fTreeChanges - ChangesBefore != LendingChanges) return;
  // The cast is unchecked, so Kept must have been made from a TLookupCache.
  fLookups = std::static_pointer_cast<TLookupCache>(Kept);
  fSetAsideLookups.reset();
}

// Excluded items are included, with and without the kept lists, and both ways give tree order. The
// caller gets a vector of its own, so later lookups do not disturb it.
std::vector<TFinItem*> TModelData::ItemsOfKinds(const TItemClassAr& RegistryClasses,
                                                const TItemClassAr& ObjectClasses) {
  auto match = [&](const TFinItem* item) { return LkIsKind(item, RegistryClasses, ObjectClasses); };
  std::vector<TFinItem*> found;
  if (TLookupCache* c = Lookups()) {
    const TLookupCache::TPlaces& places = c->KindsOf(RegistryClasses, ObjectClasses);
    found.reserve(places.size());
    for (std::uint32_t i : places) found.push_back(c->Seen[i].Item);
    return found;
  }
  LkWalkModel(*this, [&](TFinItem* item, bool) {
    if (match(item)) found.push_back(item);
    return false;
  });
  return found;
}

// Nil means that no lookup scope is open and the caller must search in another way. A pointer to
// an empty list means that the question was answered and no account holds this setting. The
// returned list belongs to the kept lookups and must not be used after they are gone.
const std::vector<TFinItem*>* TModelData::TFSAsTakingFrom(const std::string& ItemID) {
  TLookupCache* c = Lookups();
  if (!c) return nullptr;
  if (!c->TFSAsRead) {
    // All accounts are grouped on the first call, so later calls for other item IDs are a single
    // map search. IndexOf lets through only the items that stand at the top level of the model.
    for (TFinItem* it : ItemsOfKinds({}, {ItemClassOf(icl::TTFSA)}))
      if (IndexOf(it) >= 0) c->TFSAsByFrom[it->SpecProps().Values("TransIntoFrom")].push_back(it);
    c->TFSAsRead = true;
  }
  static const std::vector<TFinItem*> kNone;
  const auto found = c->TFSAsByFrom.find(ItemID);
  return found == c->TFSAsByFrom.end() ? &kNone : &found->second;
}

TParticipant* TModelData::RDSPBeneficiary(const TFinItem* Plan) {
  const auto* r = ItemAs<TRDSP>(Plan);
  return r ? r->Beneficiary : nullptr;
}

// ---- by entry ----

TFinItemList* TModelData::FindByEntry(TFinItemList* lResult, const std::vector<TEntry*>& Entries,
                                      bool IncludeExcluded) {
  TFinItemList* r = LkTarget(lResult, SearchResult);
  std::vector<const TEntry*> roots;
  // Trees are chosen by the root of each wanted entry in the chart, so a tree whose top item has a
  // different entry is skipped as a whole. Entries that share a root add it once, and nil entries
  // add none.
  for (const TEntry* e : Entries)
    if (e && !LkIn(roots, LkRootEntry(e))) roots.push_back(LkRootEntry(e));
  if (roots.empty()) return r;
  if (const TLookupCache* c = Lookups()) {
    // The walk below visits the trees whose top item's entry is one of the roots.
    std::vector<const TLookupCache::TPlaces*> lists;
    for (std::size_t k = 0; k < Entries.size(); ++k) {
      // A repeated entry is skipped, so its list is not handed over twice.
      if (std::find(Entries.begin(), Entries.begin() + std::ptrdiff_t(k), Entries[k]) !=
          Entries.begin() + std::ptrdiff_t(k))
        continue;
      auto it = c->ByEntry.find(Entries[k]);
      if (it != c->ByEntry.end()) lists.push_back(&it->second);
    }
    c->Append(*r, lists, IncludeExcluded, [&](TFinItem* item) {
      // The lists cover the whole model, so each item climbs to its top item and is refused if
      // that tree is not under one of the roots. Without this the kept lists could return items
      // that the walk below leaves out.
      TFinItem* top = item;
      while (top->Parent()) top = top->Parent();
      return LkIn(roots, static_cast<const TEntry*>(top->Entry()));
    });
    return r;
  }
  for (int i = 0; i < Count(); ++i) {
    TFinItem* top = Get(i);
    if (!LkIn(roots, static_cast<const TEntry*>(top->Entry()))) continue;
    auto fn = [&](TFinItem* item, bool excluded) {
      if ((IncludeExcluded || !excluded) && LkIn(Entries, item->oEntry)) r->Add(item);
      return false;
    };
    LkWalk(top, false, fn);
  }
  return r;
}

TFinItemList* TModelData::FindByEntryOwned(TFinItemList* lResult, const std::vector<TEntry*>& Entries,
                                           std::int32_t PeopleID, bool IncludeExcluded) {
  // Ownership is tested on the finished list, so the order of the lookup is kept. The other Owned
  // variants work in the same way.
  TFinItemList* r = FindByEntry(lResult, Entries, IncludeExcluded);
  LkKeepOwned(*r, PeopleID);
  return r;
}

TFinItemList* TModelData::FindByEntryID(TFinItemList* lResult, const std::vector<std::int32_t>& IDs,
                                        bool IncludeExcluded) {
  TFinItemList* r = LkTarget(lResult, SearchResult);
  // There are three ways to the result. A balance calculation reads the index, several IDs are
  // compared with every item's entry, and a single ID is first turned into its entry and passed to
  // FindByEntry, which can skip whole trees. An empty list of IDs gives an empty result.
  if (DoingBalanceCalc.Act) {
    LkFromIndex(*r, IDs, IncludeExcluded, [&](std::int32_t id) { return GetFinItemListByEntryID(id); });
  } else if (IDs.size() > 1) {
    if (const TLookupCache* c = Lookups()) {
      std::vector<const TLookupCache::TPlaces*> lists;
      for (std::int32_t id : IDs) {
        auto it = c->ByEntryID.find(id);
        if (it != c->ByEntryID.end()) lists.push_back(&it->second);
      }
      c->Append(*r, lists, IncludeExcluded, [](TFinItem*) { return true; });
      return r;
    }
    LkCollect(*this, *r, IncludeExcluded,
              [&](const TFinItem* item) { return item->oEntry && LkIn(IDs, item->oEntry->EntryID); });
  } else if (IDs.size() == 1) {
    TEntry* e = FEntries ? FEntries->GetEntryByID(IDs[0]) : nullptr;
    // FindByEntry clears r again, which does no harm as nothing has been added yet. If the chart
    // does not know the ID, r stays empty.
    if (e) FindByEntry(r, {e}, IncludeExcluded);
  }
  return r;
}

TFinItemList* TModelData::FindByEntryIDOwned(TFinItemList* lResult, const std::vector<std::int32_t>& IDs,
                                             std::int32_t PeopleID, bool IncludeExcluded) {
  TFinItemList* r = FindByEntryID(lResult, IDs, IncludeExcluded);
  LkKeepOwned(*r, PeopleID);
  return r;
}

TFinItemList* TModelData::FindByEntryIDOwnedX(TFinItemList* lResult, const std::vector<std::int32_t>& IDs,
                                              const std::vector<std::int32_t>& PeopleIDs,
                                              bool IncludeExcluded) {
  TFinItemList* r = FindByEntryID(lResult, IDs, IncludeExcluded);
  LkKeepOwnedX(*r, PeopleIDs);
  return r;
}

TFinItem* TModelData::FindByEntryID(const std::vector<std::int32_t>& IDs, bool IncludeExcluded) {
  // A local list keeps the model's shared list untouched, so a caller may use this while still
  // reading an earlier shared result.
  TFinItemList tmp;
  FindByEntryID(&tmp, IDs, IncludeExcluded);
  return tmp.Empty() ? nullptr : tmp.Get(0);
}

TFinItem* TModelData::FindByEntryIDOwned(const std::vector<std::int32_t>& IDs, std::int32_t PeopleID,
                                         bool IncludeExcluded) {
  TFinItemList tmp;
  FindByEntryIDOwned(&tmp, IDs, PeopleID, IncludeExcluded);
  return tmp.Empty() ? nullptr : tmp.Get(0);
}

// ---- by class ----

TFinItemList* TModelData::FindByClass(TFinItemList* lResult, const TItemClassAr& Classes,
                                      bool IncludeExcluded) {
  // Matches the exact registry class of the item's entry; descendants of a class are not found
  // here but through FindByClassInherits.
  TFinItemList* r = LkTarget(lResult, SearchResult);
  if (DoingBalanceCalc.Act) {
    LkFromIndex(*r, Classes, IncludeExcluded, [&](TItemClass c) { return GetFinItemListByClass(c); });
  } else if (const TLookupCache* c = Classes.empty() ? nullptr : Lookups()) {
    std::vector<const TLookupCache::TPlaces*> lists;
    for (TItemClass cls : Classes) {
      // A nil class is not searched for, in line with the walk below, which refuses items without
      // a registry class.
      auto it = cls ? c->ByClass.find(cls) : c->ByClass.end();
      if (it != c->ByClass.end()) lists.push_back(&it->second);
    }
    c->Append(*r, lists, IncludeExcluded, [](TFinItem*) { return true; });
  } else if (!Classes.empty()) {
    LkCollect(*this, *r, IncludeExcluded, [&](const TFinItem* item) {
      const TItemClass c = LkRegistryClass(item);
      return c && LkIn(Classes, c);
    });
  }
  return r;
}

TFinItemList* TModelData::FindByClassOwned(TFinItemList* lResult, const TItemClassAr& Classes,
                                           std::int32_t PeopleID, bool IncludeExcluded) {
  TFinItemList* r = FindByClass(lResult, Classes, IncludeExcluded);
  LkKeepOwned(*r, PeopleID);
  return r;
}

TFinItem* TModelData::FindByClassOwned(const TItemClassAr& Classes, std::int32_t PeopleID,
                                       bool IncludeExcluded) {
  // Passing nil fills the model's shared list, so a result that the caller still holds there from
  // an earlier lookup is overwritten.
  TFinItemList* r = FindByClassOwned(nullptr, Classes, PeopleID, IncludeExcluded);
  return r->Empty() ? nullptr : r->Get(0);
}

TFinItemList* TModelData::FindByClassOwnedAndJoint(TFinItemList* lResult, const TItemClassAr& Classes,
                                                   std::int32_t PeopleID, bool /*IncludeExcluded*/) {
  // For a principal party the ownership test also runs with the ID -1, so party 5 is searched as
  // {5, -1}. An item that passes for either ID is kept once. Any other party is tested with its
  // own ID alone.
  if (LkPrincipal(*this, PeopleID)) return FindByClassOwnedX(lResult, Classes, {PeopleID, -1}, false);
  return FindByClassOwnedX(lResult, Classes, {PeopleID}, false);
}

TFinItemList* TModelData::FindByClassOwnedX(TFinItemList* lResult, const TItemClassAr& Classes,
                                            const std::vector<std::int32_t>& PeopleIDs,
                                            bool IncludeExcluded) {
  TFinItemList* r = FindByClass(lResult, Classes, IncludeExcluded);
  LkKeepOwnedX(*r, PeopleIDs);
  return r;
}

TFinItemList* TModelData::FindByClassInherits(TFinItemList* lResult, const TItemClassAr& Classes,
                                              bool IncludeExcluded) {
  TFinItemList* r = LkTarget(lResult, SearchResult);
  if (Classes.empty()) return r;
  if (TLookupCache* c = Lookups()) {
    // An empty second list means that the items' own classes play no part; only the registry class
    // of the entry counts, as in the walk below.
    c->Append(*r, {&c->KindsOf(Classes, {})}, IncludeExcluded, [](TFinItem*) { return true; });
    return r;
  }
  LkCollect(*this, *r, IncludeExcluded,
            [&](const TFinItem* item) { return LkInheritsAny(LkRegistryClass(item), Classes); });
  return r;
}

TFinItemList* TModelData::FindByClassOrInherits(TFinItemList* lResult, const TItemClassAr& Classes,
                                                bool IncludeExcluded) {
  return FindByClassInherits(lResult, Classes, IncludeExcluded);
}

TFinItemList* TModelData::FindByClassInheritsOwned(TFinItemList* lResult, const TItemClassAr& Classes,
                                                   std::int32_t PeopleID, bool IncludeExcluded) {
  TFinItemList* r = FindByClassInherits(lResult, Classes, IncludeExcluded);
  LkKeepOwned(*r, PeopleID);
  return r;
}

TFinItemList* TModelData::FindByClassInheritsOwnedX(TFinItemList* lResult, const TItemClassAr& Classes,
                                                    const std::vector<std::int32_t>& PeopleIDs,
                                                    bool IncludeExcluded) {
  TFinItemList* r = FindByClassInherits(lResult, Classes, IncludeExcluded);
  LkKeepOwnedX(*r, PeopleIDs);
  return r;
}

// ---- by accounts and entry codes ----

TFinItemList* TModelData::FindByAccount(TFinItemList* lResult, const std::vector<std::string>& Accounts,
                                        bool IncludeExcluded) {
  TFinItemList* r = LkTarget(lResult, SearchResult);
  LkCollect(*this, *r, IncludeExcluded, [&](const TFinItem* item) {
    // Compares with the accounts stored on the item itself, whereas FindByEntryAccount reads those
    // of its entry and so passes over items without one.
    for (const std::string& a : Accounts)
      if (TEntries::AccountIn(a, item->fAccounts)) return true;
    return false;
  });
  return r;
}

TFinItemList* TModelData::FindByEntryAccount(TFinItemList* lResult, const std::vector<std::string>& Accounts,
                                             bool IncludeExcluded) {
  TFinItemList* r = LkTarget(lResult, SearchResult);
  LkCollect(*this, *r, IncludeExcluded, [&](const TFinItem* item) {
    if (!item->oEntry) return false;
    for (const std::string& a : Accounts)
      if (TEntries::AccountIn(a, item->oEntry->Accounts)) return true;
    return false;
  });
  return r;
}

TFinItemList* TModelData::FindByEntryHint(TFinItemList* lResult, const std::vector<std::string>& Hints,
                                          bool IncludeExcluded) {
  TFinItemList* r = LkTarget(lResult, SearchResult);
  LkCollect(*this, *r, IncludeExcluded,
            [&](const TFinItem* item) { return item->oEntry && LkIn(Hints, item->oEntry->fHint); });
  return r;
}

TFinItemList* TModelData::FindByEntryTypeID(TFinItemList* lResult, const std::vector<std::int32_t>& TypeIDs,
                                            bool IncludeExcluded) {
  TFinItemList* r = LkTarget(lResult, SearchResult);
  LkCollect(*this, *r, IncludeExcluded, [&](const TFinItem* item) {
    return item->oEntry && item->oEntry->EntryType &&
           LkIn(TypeIDs, std::int32_t(item->oEntry->EntryType->ID));
  });
  return r;
}

TFinItemList* TModelData::FindByEntryIT(TFinItemList* lResult, const std::vector<std::int32_t>& ITs,
                                        bool IncludeExcluded) {
  TFinItemList* r = LkTarget(lResult, SearchResult);
  LkCollect(*this, *r, IncludeExcluded,
            [&](const TFinItem* item) { return item->oEntry && LkIn(ITs, item->oEntry->I_T); });
  return r;
}

// ---- single items ----

TFinItem* TModelData::FindByEntryIDParent(std::int32_t ID, TFinItem* ParentItem) const {
  if (!ParentItem) return nullptr;
  TFinItem* found = nullptr;
  auto fn = [&](TFinItem* item, bool) {
    if (item->oEntry && item->oEntry->EntryID == ID) {
      found = item;
      return true;
    }
    return false;
  };
  // The walk starts at ParentItem, so the parent itself is returned if its entry has the ID.
  // Excluded items are found as well.
  LkWalk(ParentItem, false, fn);
  return found;
}

TFinItem* TModelData::FindByUidLink(std::uint32_t aItemUid, std::uint32_t aMdUid) const {
  return LkFirst(*this, true, [&](const TFinItem* item) {
    if (!item->UidLinks) return false;
    // Both UIDs must agree on the same link; an item UID from one link and a model UID from
    // another do not make a match.
    for (const auto& l : *item->UidLinks)
      if (l && l->ItemUid() == aItemUid && l->MdUid() == aMdUid) return true;
    return false;
  });
}

TFinItem* TModelData::FindByClonedFromID(const TFinItem* FinItem) const {
  if (!FinItem || !FinItem->oEntry) return nullptr;
  const std::int32_t entryID = FinItem->oEntry->EntryID;
  const std::string srcID = IntToStr(FinItem->FItemID);
  const std::string srcClonedFrom = FinItem->SpecProps().Values("ClonedFromItemID");
  // Within the same entry ID, an item matches in any of three ways: it has the same item ID, it
  // was cloned from FinItem, or FinItem was cloned from it. For item 40 with ClonedFromItemID 12,
  // that means an item 40, an item whose own ClonedFromItemID is 40, or item 12.
  TFinItem* found = LkFirst(*this, true, [&](const TFinItem* x) {
    if (!x->oEntry || x->oEntry->EntryID != entryID) return false;
    return x->FItemID == FinItem->FItemID || x->SpecProps().Values("ClonedFromItemID") == srcID ||
           srcClonedFrom == IntToStr(x->FItemID);
  });
  // Only shares items get a second attempt, in which an equal name within the same entry ID is
  // enough. It runs after the whole model has been searched by ID, so a match by ID anywhere wins
  // over one by name.
  if (found || !FinItem->ItemClass() || !FinItem->ItemClass()->InheritsFrom(ItemClassOf(icl::TJQShares)))
    return found;
  const std::string name = FinItem->Name();
  return LkFirst(*this, true, [&](const TFinItem* x) {
    return x->oEntry && x->oEntry->EntryID == entryID && x->Name() == name;
  });
}

TFinItem* TModelData::FindByTransferredFromID(std::int32_t FinItemID) const {
  const std::string id = IntToStr(FinItemID);
  return LkFirst(*this, true, [&](const TFinItem* x) { return x->SpecProps().Values("TRNSFROM") == id; });
}

TFinItem* TModelData::FindByIDs(TFinItemList* lResult, std::int32_t EntryID, std::int32_t ItemID,
                                bool IncludeExcluded) {
  // An ID of -1 stands for "not given". Without an entry ID the item is searched by its own ID.
  // Without an item ID the matches go into the list and the return value is nil, so the caller has
  // to read the list.
  if (EntryID == -1) return FindByID(ItemID, false);
  if (ItemID == -1) {
    FindByEntryID(lResult, {EntryID}, IncludeExcluded);
    return nullptr;
  }
  return FindByEntryItemID(FEntries ? FEntries->GetEntryByID(EntryID) : nullptr, ItemID, IncludeExcluded);
}

TFinItem* TModelData::FindByEntryItemID(const TEntry* Entry, std::int32_t ItemID, bool IncludeExcluded) const {
  if (!Entry) return nullptr;
  const TEntry* root = LkRootEntry(Entry);
  TFinItem* found = nullptr;
  auto fn = [&](TFinItem* item, bool excluded) {
    // The entry serves to choose the trees by their root; inside them only the item ID is
    // compared, not the item's own entry.
    if ((IncludeExcluded || !excluded) && item->FItemID == ItemID) {
      found = item;
      return true;
    }
    return false;
  };
  for (int i = 0; i < Count() && !found; ++i)
    if (Get(i)->oEntry == root) LkWalk(Get(i), false, fn);
  return found;
}

TFinItem* TModelData::FindByExpToZOLTItemID(std::int32_t EntryID, std::int32_t ExpItemID,
                                            const TFinItem* ParentItem) const {
  const std::string id = IntToStr(ExpItemID);
  return LkFirst(*this, true, [&](const TFinItem* x) {
    if (!x->oEntry || x->oEntry->EntryID != EntryID) return false;
    // A given parent must be the direct parent; deeper descendants do not count.
    if (ParentItem && x->Parent() != ParentItem) return false;
    return x->FItemID == ExpItemID || x->SpecProps().Values("ExportToZOLTItemID") == id;
  });
}

// ---- the account views ----

void TModelData::SearchCM(TFinItem* FI, TCMLines& lResult, const std::string& EntryType,
                          std::int32_t EntryVal, std::int32_t OwnedByID) {
  if (!FI) return;
  // Only the first letter of EntryType picks the view. An empty or unknown type makes no item a
  // candidate.
  const char view = EntryType.empty() ? '\0' : EntryType[0];
  const TEntry* e = FI->Entry();
  if (e) {
    bool candidate = false;
    switch (view) {
      case 'I': case 'E': case 'A': case 'L':
        candidate = LkCMLevel(e, view) == EntryVal;
        break;
      case 'W':
        candidate = (e->Panel == 80 &&
                     (e->Show().Contains(mdWill) ||
                      (FI->Parent() && FI->Parent()->ItemClass() &&
                       FI->Parent()->ItemClass()->InheritsFrom(ItemClassOf(icl::TInsurance))))) ||
                    e->SpecProps.Values("CM_W_L") == "1";
        break;
      default: break;
    }
    bool listed = candidate;
    // A vehicle that fits the asked level is still listed in just one view: E when it is leased, A
    // otherwise. In the remaining views it is dropped.
    if (candidate && e->Groups.Contains(EGRP_VEHICLE)) {
      const bool lease = UpperCase(FI->SpecProps().Values("BuyLease")) == "LEASE";
      listed = lease ? view == 'E' : view == 'A';
    }
    if (listed) {
      // In the W view the line stands for the parent, if there is one. The party, the sort key and
      // the stored item then all come from the parent, although the item's own entry decided
      // whether to list it.
      TFinItem* T = view == 'W' && FI->Parent() ? FI->Parent() : FI;
      const TEntry* te = T->Entry() ? T->Entry() : e;
      const std::int32_t party = T->GetPartyId();
      const TParticipant* p = GetParticipantByID(party);
      const int pos = p ? Participants.IndexOf(p) : -1;
      // An owner of -2 switches the party filter off.
      if (party == OwnedByID || OwnedByID == -2) {
        const std::int32_t it = view == 'L' ? te->GetIT() : te->I_T;
        // Builds the sort key from fields padded with zeros, so that comparing text gives the
        // order of the numbers: 9 becomes "009" and sorts before "012". With I_T 12, I_A 3, I_B 2,
        // I_M 0 and party position 1 the key is "012003020000001".
        std::string text = IntToStrZeroPad(it, 3);
        text += IntToStrZeroPad(te->I_A, 3);
        text += IntToStrZeroPad(std::max(0, te->I_B) * 10, 3);
        text += IntToStrZeroPad(std::max(0, te->I_M), 3);
        text += IntToStrZeroPad(pos, 3);
        lResult.push_back({std::move(text), T});
      }
    }
    // When level 2 is asked for, an item listed at level 1 in the view ends the descent, so
    // nothing below it is collected. This is checked for items of every party, whether or not they
    // were listed.
    if (EntryVal == 2 && view != 'W' && LkCMLevel(e, view) == 1) return;
  }
  for (int i = 0; i < FI->Children.Count(); ++i)
    SearchCM(FI->Children.Get(i), lResult, EntryType, EntryVal, OwnedByID);
}

namespace {
void LkSortCM(TModelData::TCMLines& l) {
  // The sort is stable, so lines with equal keys stay in tree order.
  std::stable_sort(l.begin(), l.end(),
                   [](const TModelData::TCMLine& a, const TModelData::TCMLine& b) { return a.Text < b.Text; });
}
}  // namespace

void TModelData::FindCMEntries(TCMLines& lResult, const std::string& EntryType, std::int32_t EntryVal,
                               std::int32_t OwnedByID) {
  lResult.clear();
  // An owner of -3 is searched as -1; the filter itself has no case for it.
  if (OwnedByID == -3) OwnedByID = -1;
  for (int i = 0; i < Count(); ++i) SearchCM(Get(i), lResult, EntryType, EntryVal, OwnedByID);
  LkSortCM(lResult);
}

void TModelData::FindCMEntriesChildren(TCMLines& lResult, TFinItem* ParentFI, const std::string& EntryType,
                                       std::int32_t EntryVal) {
  // The search begins at the children, so ParentFI's own entry is not tested. Lines that lResult
  // already holds are kept and sorted together with the new ones.
  if (ParentFI)
    for (int i = 0; i < ParentFI->Children.Count(); ++i)
      SearchCM(ParentFI->Children.Get(i), lResult, EntryType, EntryVal, -2);
  LkSortCM(lResult);
}

// ---- party checks ----

namespace {

// Tree order with excluded items skipped together with their subtrees.
template <class Fn>
bool LkWalkIncluded(TFinItem* item, Fn& fn) {
  // Stopping here makes a flag for the exclusion unnecessary: whatever the visitor sees has no
  // excluded ancestor within the walk.
  if (item->FisExclude) return false;
  if (fn(item)) return true;
  for (TFinItem* c : item->Children)
    if (LkWalkIncluded(c, fn)) return true;
  return false;
}

template <class Fn>
bool LkAnyIncluded(const TModelData& md, Fn&& fn) {
  for (int i = 0; i < md.Count(); ++i)
    if (LkWalkIncluded(md.Get(i), fn)) return true;
  return false;
}

int LkStoreType(const TFinItem* item) {
  // The value -1 stands for an item without an entry or entry type; neither of the party checks
  // below accepts it.
  return item->oEntry && item->oEntry->EntryType ? item->oEntry->EntryType->StoreType : -1;
}

}  // namespace

bool TModelData::HasData(const TParticipant* Participant) const {
  if (!Participant) return false;
  return LkAnyIncluded(*this, [&](const TFinItem* item) {
    // The store type decides where a party can appear: among the item's owners for 1, in at least
    // one of its pays for 2. Items of other types never count as data of the party.
    switch (LkStoreType(item)) {
      case 1: return item->ItemOwners && item->ItemOwners->Find(Participant) != nullptr;
      case 2:
        if (item->Pays())
          for (const TPay* pay : *item->Pays())
            if (pay && pay->Find(Participant)) return true;
        return false;
      default: return false;
    }
  });
}

bool TModelData::OwnsItems(const TParticipant* Participant) const {
  if (!Participant) return false;
  return LkAnyIncluded(*this, [&](const TFinItem* item) {
    // Narrower than HasData: pays are ignored, and being among the owners is not enough without
    // the owner or joint flag.
    return LkStoreType(item) == 1 && item->ItemOwners &&
           OwnersHaveFlag(item->ItemOwners.get(), Participant->ID, kOwnerFlagOwner | kOwnerFlagJoint);
  });
}

// ---- used-by links ----

void TModelData::CollectUsedByIDs(TFinItem* FinItem, TItemClassAr& lClasses, TIntrList& lEntryIDs,
                                  TIntrList& lItemIDs) {
  if (!FinItem) return;
  auto addUnique = [](TIntrList& l, std::int32_t v) {
    // Zero is refused because it is what StrToIntDef gives for text that is not a number, so empty
    // or malformed parts vanish here.
    if (v != 0 && l.IndexOf(v) < 0) l.Add(v);
  };
  // The lists are added to and not cleared, so one set can gather the links of several trees. The
  // whole subtree is read, including excluded items.
  auto fn = [&](TFinItem* item, bool) {
    for (TItemClass c : item->UsedByClasses())
      if (c && !LkIn(lClasses, c)) lClasses.push_back(c);
    const std::string usedBy = item->SpecProps().Values("USEDBY");
    std::size_t start = 0;
    // Splits the text at commas. A part without a colon is an entry ID; in a part with one, the
    // number after the colon is an item ID and the text before it is ignored. "12, 7:345" gives
    // entry ID 12 and item ID 345.
    while (start <= usedBy.size() && !usedBy.empty()) {
      std::size_t comma = usedBy.find(',', start);
      if (comma == std::string::npos) comma = usedBy.size();
      const std::string el = Trim(std::string_view(usedBy).substr(start, comma - start));
      const std::size_t colon = el.find(':');
      if (colon == std::string::npos)
        addUnique(lEntryIDs, StrToIntDef(el, 0));
      else
        addUnique(lItemIDs, StrToIntDef(Trim(std::string_view(el).substr(colon + 1)), 0));
      // After the last part start lies beyond the end of the text, which ends the loop. A trailing
      // comma leads to one more, empty part, which counts as 0 and is refused.
      start = comma + 1;
    }
    return false;
  };
  LkWalk(FinItem, false, fn);
}

void TModelData::ApplyUsedByX(const TItemClassAr& lClasses, const TIntrList& lEntryIDs,
                              const TIntrList& lItemIDs) {
  if (lClasses.empty() && lEntryIDs.Count() == 0 && lItemIDs.Count() == 0) return;
  // The selection is completed before any item is notified, because the walk does not allow items
  // to be added or removed. An item that matches by class, entry and ID at once is still selected
  // only once.
  std::vector<TFinItem*> selected;
  LkWalkModel(*this, [&](TFinItem* item, bool) {
    if (LkInheritsAny(item->ItemClass(), lClasses) ||
        (item->oEntry && lEntryIDs.IndexOf(item->oEntry->EntryID) >= 0) ||
        lItemIDs.IndexOf(item->FItemID) >= 0)
      selected.push_back(item);
    return false;
  });
  // The retirement savings plans go last, taken out from the last selected to the first.
  const TItemClass rrsp = ItemClassOf(icl::TRRSP);
  std::vector<TFinItem*> plans;
  for (std::size_t i = selected.size(); i-- > 0;)
    if (selected[i]->ItemClass() && selected[i]->ItemClass()->InheritsFrom(rrsp)) {
      plans.push_back(selected[i]);
      selected.erase(selected.begin() + std::ptrdiff_t(i));
    }
  for (TFinItem* item : selected) item->AfterChildEdit(nullptr);
  // Moves plans of the three types to the front, each ahead of those moved before it. Since the
  // plans were gathered backwards, this turns them round again: plans A, B, C of these types
  // arrive as C, B, A and end as A, B, C. The first place needs no move.
  for (std::size_t i = 1; i < plans.size(); ++i) {
    const int t = RRSPTypeOf(plans[i]);
    if (t == kRRSP_RRSP || t == kRRSP_SPS || t == kRRSP_ESPP) {
      TFinItem* p = plans[i];
      plans.erase(plans.begin() + std::ptrdiff_t(i));
      plans.insert(plans.begin(), p);
    }
  }
  for (TFinItem* p : plans) p->AfterChildEdit(nullptr);
}

void TModelData::ApplyUsedBy() {
  TItemClassAr classes;
  TIntrList entryIDs, itemIDs;
  // Only the status of the top items is checked, but a dirty one contributes the links of its
  // whole subtree. All links are gathered before anything is applied, so an item used by several
  // dirty trees is notified once.
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->Status().Contains(isDirty)) CollectUsedByIDs(Get(i), classes, entryIDs, itemIDs);
  ApplyUsedByX(classes, entryIDs, itemIDs);
}

void TModelData::RefreshNowValues() {
  // The destructor clears the flag on every way out, also when a value calculation throws;
  // otherwise the model would stay marked as refreshing.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{RefreshingNowValues};
  RefreshingNowValues = true;
  for (int i = 0; i < Count(); ++i) LkRefreshNow(Get(i));
}

}  // namespace zq

#pragma once
// Small helpers shared by the sources of the automatic pays: class tests on items, the items of
// source lists, and the participants' switches.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQStrings.h"

namespace zq::autopay {

// The class the item's entry names (the item's own registry class without an entry).
inline TItemClass EntryClass(const TFinItem* Item) {
  return Item->oEntry ? ItemClassForEntry(Item->oEntry) : Item->ItemClass();
}
// The entry's class is exactly one of the classes.
inline bool Exactly(const TFinItem* Item, std::initializer_list<icl::TItemClassId> Ids) {
  if (!Item) return false;
  const TItemClass c = EntryClass(Item);
  for (icl::TItemClassId id : Ids)
    if (c == ItemClassOf(id)) return true;
  return false;
}
// The item is of the class or of a kind of it.
inline bool Kind(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}
inline bool KindOfAny(const TFinItem* Item, std::initializer_list<icl::TItemClassId> Ids) {
  for (icl::TItemClassId id : Ids)
    if (Kind(Item, id)) return true;
  return false;
}
inline TItemClassAr Classes(std::initializer_list<icl::TItemClassId> Ids) {
  TItemClassAr r;
  for (icl::TItemClassId id : Ids) r.push_back(ItemClassOf(id));
  return r;
}
inline std::vector<TFinItem*> Items(const TFinItemList& l) { return {l.begin(), l.end()}; }
inline TFinItem* LineItem(const TStringList& l, int i) { return ObjectItem(l.Objects(i)); }
// A participant switch of the automatic calculations is on.
inline bool SwitchOn(const TParticipant* P, TTaxVals V) { return P && P->GetTaxVal(V) > 0; }
// The entry of the item lies in the group.
inline bool InGroup(const TFinItem* Item, TEntryGrp G) {
  return Item && Item->oEntry && Item->oEntry->Groups.Contains(G);
}
inline std::int32_t EntryID(const TFinItem* Item) { return Item && Item->oEntry ? Item->oEntry->EntryID : 0; }

}  // namespace zq::autopay

namespace zq {
// What one item of a contribution list received in the year (its automatic pay-downs, transfers
// in or limit contributions); mortgages count only with InclMort.
double ContribItemReceived(TFinItem* fi, std::int32_t Year, std::int32_t PartyID, bool InclMort);
// A party's contribution percentage of the year: 0 while the item is not marked for the party,
// else the percentage stored for the year (key Year + PartyID x 100000), else the general one.
double ContribPercentByYear(const TFinItem* fi, std::int32_t Year, std::int32_t PartyID);
}  // namespace zq

// Owner queries: who owns an item, read from the owner flags of its owner list.
#include <cmath>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnCurrent.h"

namespace zq {

namespace {

constexpr int kOwnerOrJoint = kOwnerFlagOwner | kOwnerFlagJoint;

bool OwnerIsPrincipal(const TParty* Party) {
  const auto* p = dynamic_cast<const TParticipant*>(Party);
  return p && p->fStatus == 1;
}

bool OwnersEmpty(const TSharesList* l) { return !l || l->Count() == 0; }

}  // namespace

// Treats the Share of an owner entry as a set of bits, not a percentage: it is rounded first, so
// 1.9999 reads as 2, and then tested with the kOwnerFlag masks.
int OwnerFlags(const TPayer& Owner) {
  const double r = std::nearbyint(Owner.Share);
  // The range test is negated so that NaN, which fails both comparisons, also ends here with no
  // flags; the cast below is undefined for it and for values outside int.
  if (!(r > -2147483648.0 && r < 2147483647.0)) return 0;
  return static_cast<int>(r);
}

// List order decides: the first entry with the joint bit gives -1, the first owner entry with a
// party gives its ID, whichever comes sooner. -2 means that no entry settled it.
std::int32_t GetOwnerFlagParty(const TSharesList* Owners) {
  if (OwnersEmpty(Owners)) return -2;
  for (const auto& o : *Owners) {
    const int f = OwnerFlags(*o);
    if (f & kOwnerFlagJoint) return -1;
    if ((f & kOwnerFlagOwner) && o->Party) return o->Party->ID;
  }
  return -2;
}

bool OwnersHaveFlag(const TSharesList* Owners, std::int32_t PartyID, int Bits) {
  if (!Owners) return false;
  for (const auto& o : *Owners) {
    // With -1 every entry is tested, even one without a party.
    if (PartyID != -1 && (!o->Party || o->Party->ID != PartyID)) continue;
    if (OwnerFlags(*o) & Bits) return true;
  }
  return false;
}

bool OwnersAllowParty(const TSharesList* Owners, std::int32_t PartyID, bool Lenient, bool AllowBit1,
                      bool UnderAccount) {
  if (OwnersEmpty(Owners)) return true;
  if (PartyID == -1 && AllItemsJoint) return true;

  // With several flagged owners under an account, only one side gets the item: the joint view (-1)
  // when the principal is flagged, otherwise a party holding the owner bit.
  if (UnderAccount && CountOwnersWithFlags(Owners, kOwnerOrJoint) > 1) {
    bool principalFlagged = false;
    bool ownBit2 = false;
    for (const auto& o : *Owners) {
      const int f = OwnerFlags(*o);
      if ((f & kOwnerOrJoint) && OwnerIsPrincipal(o->Party)) principalFlagged = true;
      if ((f & kOwnerFlagOwner) && o->Party && o->Party->ID == PartyID) ownBit2 = true;
    }
    if (PartyID == -1) return principalFlagged;
    return ownBit2 && !principalFlagged;
  }

  if (PartyID == -1) {
    for (const auto& o : *Owners)
      if (OwnerFlags(*o) & kOwnerFlagJoint) return true;
    return false;
  }
  const int wanted = kOwnerFlagOwner | (AllowBit1 ? kOwnerFlagLater : 0);
  for (int i = 0; i < Owners->Count(); ++i) {
    const TPayer* o = Owners->Get(i);
    if (!o->Party || o->Party->ID != PartyID || !(OwnerFlags(*o) & wanted)) continue;
    if (Lenient || OwnerIsPrincipal(o->Party)) return true;
    // Without Lenient, a principal elsewhere in the list, whatever its flags, takes the item from
    // this party.
    for (int j = 0; j < Owners->Count(); ++j)
      if (j != i && OwnerIsPrincipal(Owners->Get(j)->Party)) return false;
    return true;
  }
  return false;
}

bool IsItemOwnedByParty(TFinItem* Item, std::int32_t PartyID, bool AllowBit1, bool Lenient,
                        bool CheckPortfolioAccount) {
  if (!Item) return false;
  const TEntry* e = Item->Entry();
  bool lenient = Lenient;
  if (!lenient && e) {
    lenient = (e->EntryType && e->EntryType->ID == 0) || e->EntryID == 948 ||
              (Item->Parent() && Item->Parent()->Entry() && Item->Parent()->Entry()->EntryID == 948);
  }
  if (!lenient && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(icl::TAssetHeader)))
    lenient = true;
  bool underAccount = false;
  if (CheckPortfolioAccount) {
    const TItemClass portfolioX = ItemClassOf(icl::TPortfolioX);
    for (const TFinItem* i = Item; i && !underAccount; i = i->Parent())
      underAccount = i->ItemClass() == portfolioX;
  }
  if (OwnersAllowParty(TFinItem::FindItemOwners(Item), PartyID, lenient, AllowBit1, underAccount))
    return true;
  // GetPartyId judges the same owners by other rules, so it may still accept the party. Under an
  // account it is skipped, and the refusal above stands.
  return !underAccount && Item->GetPartyId() == PartyID;
}

bool IsSoleFlaggedOwner(const TSharesList* Owners, std::int32_t PartyID) {
  if (OwnersEmpty(Owners)) return false;
  int flags = -1;
  for (const auto& o : *Owners)
    if (o->Party && o->Party->ID == PartyID && (OwnerFlags(*o) & kOwnerOrJoint)) {
      // The first matching entry's flags become the mask for the others: if it has both bits,
      // another party with either one makes the result false.
      flags = OwnerFlags(*o);
      break;
    }
  if (flags < 0) return false;
  for (const auto& o : *Owners)
    if (o->Party && o->Party->ID != PartyID && (OwnerFlags(*o) & flags)) return false;
  return true;
}

int CountOwnersWithFlags(const TSharesList* Owners, int Bits) {
  if (!Owners) return 0;
  int n = 0;
  for (const auto& o : *Owners)
    if (OwnerFlags(*o) & Bits) ++n;
  return n;
}

int CountLivingOwnersWithFlags(const TSharesList* Owners, int Bits, std::int32_t Year) {
  if (!Owners) return 0;
  int n = 0;
  // The last year of life still counts: a LifeExpYear of 2040 passes for 2040 and fails for 2041.
  for (const auto& o : *Owners)
    if ((OwnerFlags(*o) & Bits) && o->Party && o->Party->LifeExpYear() >= Year) ++n;
  return n;
}

// Compares parties as sets, in both directions: shares, order and repeats do not matter, and null
// counts as empty.
bool SamePayerParties(const TSharesList* Shares, const TPay* Pay) {
  const int ns = Shares ? Shares->Count() : 0;
  const int np = Pay ? Pay->Count() : 0;
  for (int i = 0; i < ns; ++i)
    if (!Pay || !Pay->Find(Shares->Get(i)->Party)) return false;
  for (int i = 0; i < np; ++i)
    if (!Shares || !Shares->Find(Pay->Get(i)->Party)) return false;
  return true;
}

}  // namespace zq

// Ownership of an item: the owner flags of ItemOwners, changing and moving owners, the ownership
// questions, exclusion from the plan, the US mark, joint tenancy, manual owner changes and the
// dispositions with their text forms.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Null items and items without a class answer false, so callers can pass FParent unchecked.
// Classes derived from the one named count too, unlike the exact comparison in CanMoveTo.
bool OwnIsA(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

// A null party, or one that is not a TParticipant, fails the cast and counts as no principal.
bool OwnIsPrincipal(const TParty* Party) {
  const auto* p = dynamic_cast<const TParticipant*>(Party);
  return p && p->Status() == PEOPLE_PRT;
}

// Owner flags travel in the double Share of a payer, so they are rounded back to a whole number
// before their bits are used. SaveOwnership writes 2 for an owner from the start, 4 for one of
// several joint owners and 1 for a party first met in a later pay.
int OwnFlag(const TPayer* Owner) { return int(std::lround(Owner->Share)); }

// Ors Flag into the owner entry of Party, adding the entry (flag 0) when it is missing.
void OrOwnerFlag(TSharesList& Owners, TParty* Party, int Flag) {
  TPayer* e = Owners.Find(Party);
  // The qualified call keeps to the plain list's AddShare even when Owners is really a derived
  // list such as TItemOwners.
  if (!e) e = Owners.TSharesList::AddShare(Party, 0);
  // Flags add up as bits: a party that owns one child alone (2) and another jointly (4) ends with
  // 6.
  e->Share = double(OwnFlag(e) | Flag);
}

// Appends an owner entry without merging it into an existing entry of the same party.
void AppendOwner(TSharesList& Owners, TParty* Party, int Flag) {
  auto e = Owners.NewPayer();
  e->Party = Party;
  e->Share = Flag;
  Owners.Add(std::move(e));
}

void FreeDspRecords(TBenefList* List) {
  if (!List) return;
  while (List->Count() > 0) {
    // The unique_ptr takes the record before Delete drops it from the list, and frees it at the
    // end of the pass. Working from the end avoids shifting the remaining records.
    std::unique_ptr<TBenef> b(List->Get(List->Count() - 1));
    List->Delete(List->Count() - 1);
  }
}

// ---- calls into routines built with other families ----

void OwnDeleteFinItemX(TModelData* md, TFinItem* Item) {
  if (md) md->DeleteFinItemX(Item, true, true);
}
// The parts of a building with its land follow the building's manual owner changes.
void OwnApplyBldLndManualOwners(TFinItem* Item, const std::string& ManualOwners) {
  auto* b = ItemAs<TBldLnd>(Item);
  if (!b) return;
  // A part that is its own Ownership, or has none, is skipped. For the others the building's text
  // replaces whatever manual owners they held before.
  for (TFinItem* part : {static_cast<TFinItem*>(b->Building), static_cast<TFinItem*>(b->Land)})
    if (part && part->Ownership && part->Ownership != part) {
      part->Ownership->SpecProps().SetValue("BenefManOwn", ManualOwners);
      part->Ownership->ApplyManualOwners();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Owner flags

void TFinItem::OwnerFlagsFromShares(const TSharesList* slOwners, TSharesList& Flags) {
  // The percentages of slOwners are ignored, only their number counts: one owner gets 2, while
  // 60/40 gives both owners 4. A null list leaves Flags empty.
  Flags.Clear();
  if (!slOwners) return;
  const int flag = slOwners->Count() >= 2 ? 4 : 2;
  for (int i = 0; i < slOwners->Count(); ++i) AppendOwner(Flags, slOwners->Get(i)->Party, flag);
}

// Rebuilds ItemOwners from scratch. A header with children collects its children's flags; an item
// at the top or directly below a header takes its fixed owner, else the parties in its Ownership's
// pays, else slOwners. An item below another kind of parent ends with an empty list. ItemOwners is
// emptied before slOwners is read, so slOwners must not be that same list.
void TFinItem::SaveOwnership(const TSharesList* slOwners) {
  // The flags from before the call are copied first, because the list is cleared below and may
  // have to be put back.
  TSharesList old;
  if (ItemOwners) old.Assign(ItemOwners.get());
  if (Ownership) Ownership->BenefsToStr();
  if (!ItemOwners)
    ItemOwners = std::make_unique<TItemOwners>();
  else
    ItemOwners->Clear();
  TSharesList& owners = *ItemOwners;

  const bool header = OwnIsA(this, icl::TAssetHeader) &&
                      (!FParent || OwnIsA(FParent, icl::TAssetHeader)) && Children.Count() > 0;
  if (header) {
    // The header's flags are the union of its children's, so an owner of a single child is enough
    // to make that party an owner of the header.
    for (const TFinItem* c : Children)
      if (c->ItemOwners)
        for (int i = 0; i < c->ItemOwners->Count(); ++i) {
          const TPayer* o = c->ItemOwners->Get(i);
          OrOwnerFlag(owners, o->Party, OwnFlag(o));
        }
    // A positive SHOWFOR is the ID of one participant, who is added with flag 2; -1 adds the
    // principals with flag 4. A missing or unreadable value reads as 0 and adds nobody.
    const int showFor = StrToIntDef(lSpecProps->Values("SHOWFOR"), 0);
    if (showFor > 0 && md) {
      if (TParticipant* p = md->GetParticipantByID(showFor)) OrOwnerFlag(owners, p, 2);
    } else if (showFor == -1 && md) {
      for (int i = 0; i < md->Participants.Count(); ++i) {
        TParticipant* p = md->Participants.Get(i);
        if (p && p->Status() == PEOPLE_PRT) OrOwnerFlag(owners, p, 4);
      }
    }
  } else if (!FParent || OwnIsA(FParent, icl::TAssetHeader)) {
    TParticipant* fixed = nullptr;
    // The nearest fixed owner up the parent chain, starting with the item itself, wins over both
    // the pays and the owners passed in.
    for (const TFinItem* i = this; i && !fixed; i = i->FParent) fixed = i->FFixedOwner;
    if (fixed) {
      AppendOwner(owners, fixed, 2);
    } else if (Ownership && Ownership != this) {
      // An ownership child: its pays say whose the item is. An item that is its own ownership
      // (a bank account, a line of credit, an estate) takes the owners passed in, like an item
      // without one: its own pays are not kept in the model file, so owners read from them would
      // be lost when the plan is read again.
      const TPaysList* pays = Ownership->lPays.get();
      if (pays && pays->Count() > 0) {
        // Whether the item starts out joint is decided once, from the first pay, and then holds
        // for the principals of the later pays as well.
        const bool jointStart = pays->Get(0)->PrincPartyCount() >= 2;
        for (int k = 0; k < pays->Count(); ++k) {
          const TPay* pay = pays->Get(k);
          for (int i = 0; i < pay->Count(); ++i) {
            TParty* party = pay->Get(i)->Party;
            // The first pay in which a party appears decides its flag; later appearances are
            // skipped. With A alone in the first pay and B joining in the second, A gets 2 and B
            // gets 1. With principals A and B both in the first pay, both get 4, and a child who
            // appears later gets 1.
            if (!party || owners.Find(party)) continue;
            const int flag = OwnIsPrincipal(party) && jointStart ? 4 : (k == 0 ? 2 : 1);
            AppendOwner(owners, party, flag);
          }
        }
      }
    } else if (slOwners) {
      const int flag = slOwners->Count() >= 2 ? 4 : 2;
      for (int i = 0; i < slOwners->Count(); ++i) AppendOwner(owners, slOwners->Get(i)->Party, flag);
    }
    // When the only owner found is the party with ID 1, the flags from before the call are
    // restored, even if there were none.
    if (owners.Count() == 1 && owners.Get(0)->Party && owners.Get(0)->Party->ID == 1)
      owners.Assign(&old);
  }
  // The header above builds its flags from its children, so it is refreshed only after this item's
  // own list is complete. The call climbs on through nested headers.
  if (OwnIsA(FParent, icl::TAssetHeader)) FParent->SaveOwnership(slOwners);
}

// ---------------------------------------------------------------------------------------------
// Changing owners

// The owner lists that callers hand over carry percentages, as the pays do: the pays take them
// as they are (repaired to 100), ItemOwners takes them as owner flags.
void TFinItem::PushNewOwners(const TSharesList* slOwners) {
  // An item without pays keeps its ItemOwners as they are, but its children are still reached
  // below.
  if (lPays) {
    for (TPay* pay : *lPays) {
      pay->TSharesList::Assign(slOwners);
      if (pay->Count() > 0) pay->Validate(-1, 2);
    }
    ItemOwners = std::make_unique<TItemOwners>();
    OwnerFlagsFromShares(slOwners, *ItemOwners);
    SetPayersFromBenef(this, nullptr, nullptr, true);
  }
  for (TFinItem* c : Children) c->PushNewOwners(slOwners);
}

// There are two ways to change owners. An item with owner flags of its own gets new flags in
// place. One without them is moved below a parent with the same entry that belongs to the new
// owner. With neither flags nor a parent and model, nothing happens, and no edit is reported.
void TFinItem::ChangeItemOwners(TSharesList* slOwners) {
  if (!slOwners || slOwners->Count() == 0) return;
  if (ItemOwners && ItemOwners->Count() > 0) {
    OwnerFlagsFromShares(slOwners, *ItemOwners);
  } else if (FParent && md) {
    // The old party is read before the move, because the properties below are compared with it.
    const std::int32_t oldParty = GetPartyId();
    const TParty* first = slOwners->Get(0)->Party;
    // The new party is -1 for two or more owners, the ID of a single owner, or 0 when that owner
    // entry has no party.
    const std::int32_t newParty = slOwners->Count() >= 2 ? -1 : (first ? first->ID : 0);
    // Only a property that names the old party is rewritten; one pointing to somebody else keeps
    // its value.
    for (const char* key : {"OWN", "OWNER"})
      if (lSpecProps->Values(key) == std::to_string(oldParty))
        lSpecProps->SetValue(key, std::to_string(newParty));
    TFinItem* oldParent = FParent;
    TFinItem* newParent = nullptr;
    if (oldParent->oEntry) {
      TFinItemList found;
      // An existing parent of the new owner is looked for first, and one is added to the model
      // only when none is found.
      md->FindByEntryIDOwned(&found, {oldParent->oEntry->EntryID}, newParty, false);
      newParent = found.Count() > 0 ? found.Get(0)
                                    : md->AddEntry(nullptr, oldParent->oEntry->EntryID, newParty);
    }
    if (newParent && newParent != oldParent) {
      SetParent(newParent);
      // The old parent is deleted only once its last child has left, so this has to come after
      // SetParent; before it, the item itself would still hang below the parent.
      if (oldParent->Children.Count() == 0) OwnDeleteFinItemX(md, oldParent);
    }
  } else {
    return;
  }
  PushNewOwners(slOwners);
  NotifyEdit();
  FinishEdit();
}

// Decides in two steps: first whether the item's own kind may move, then whether its ancestors
// allow it. An item without an entry, or with a default one, never moves.
bool TFinItem::CanMoveTo() {
  if (!oEntry || oEntry->IsDefault()) return false;
  const TItemClass cls = ItemClass();
  // Compares for the exact class, so an item of a class derived from a listed one does not match.
  auto is = [&](std::initializer_list<icl::TItemClassId> ids) {
    for (icl::TItemClassId id : ids)
      if (cls == ItemClassOf(id)) return true;
    return false;
  };
  // Movable by itself is a childless item whose entry maps to the plain TFinItem class, an item of
  // one of the listed classes, or entry 150.
  bool result = (Children.Count() == 0 && ItemClassForEntry(oEntry) == TFinItem::ClassInfo()) ||
                is({icl::TClassAsset, icl::TEducation, icl::TChildCare, icl::TScholarship,
                    icl::TPortfolioX, icl::TEducationSimple, icl::TChildCare1}) ||
                oEntry->EntryID == 150;
  const bool corporate = md && md->Product() == PROD_RJ;
  const bool underBusiness = OwnIsA(FParent, icl::TBusiness);
  // The corporate product adds further kinds, and accepts whatever lies directly below a business.
  if (!result && corporate) {
    const std::int32_t id = oEntry->EntryID;
    result = underBusiness ||
             is({icl::TBankAccount, icl::TREIT, icl::TStockOption, icl::TTaxShelter, icl::TRJWCB}) ||
             id == 1070 || id == 1071 || id == 1072 || id == 517;
  }
  // A single ancestor without an entry, or with a specialised class, blocks the move, however far
  // up it is. Corporate items below a business skip this walk, since their parent is itself such
  // an ancestor.
  if (result && !(corporate && underBusiness))
    for (const TFinItem* a = FParent; a; a = a->FParent)
      if (!a->oEntry || ItemClassForEntry(a->oEntry) != TFinItem::ClassInfo()) return false;
  return result;
}

// Acts only on a pay with exactly two payers who are both principals. Share1 goes to the one who
// comes first among the plan's participants, whatever their order in the pay: with Share1 at 60
// the earlier participant gets 60 and the other 40.
void TFinItem::SetJointPayers(TPay* Pay) {
  if (!Pay || !md || Pay->Count() != 2) return;
  TPayer* a = Pay->Get(0);
  TPayer* b = Pay->Get(1);
  if (!OwnIsPrincipal(a->Party) || !OwnIsPrincipal(b->Party)) return;
  const int ia = md->Participants.IndexOf(static_cast<TParticipant*>(a->Party));
  const int ib = md->Participants.IndexOf(static_cast<TParticipant*>(b->Party));
  // Only the local pointers are swapped; the payers keep their places in the pay.
  if (ib < ia) std::swap(a, b);
  a->Share = md->Share1;
  b->Share = 100 - md->Share1;
}

void TFinItem::FixPayers(const TBenefList* ABenefs, const TFinItem* FinItem) {
  if (!lPays) return;
  for (TPay* p : *lPays) p->FixPayers(ABenefs, FinItem, false);
}

// ---------------------------------------------------------------------------------------------
// Ownership questions

void TFinItem::GetYearsOwned(std::int32_t PartyID, std::int32_t& YearFrom, std::int32_t& YearTo,
                             std::int32_t& PRPartyID) {
  // Finds the first unbroken run of pays that include the party; -1 accepts a pay with any
  // principal. Pays for 2020 to 2022 with the party, 2023 without and 2024 with give 2020 and
  // 2022. When nothing matches, the years stay 0 and PRPartyID stays -1.
  YearFrom = 0;
  YearTo = 0;
  PRPartyID = -1;
  if (!lPays) return;
  for (const TPay* pay : *lPays) {
    const TParty* hit = nullptr;
    for (int i = 0; i < pay->Count() && !hit; ++i) {
      const TParty* p = pay->Get(i)->Party;
      if (p && (PartyID == -1 ? OwnIsPrincipal(p) : p->ID == PartyID)) hit = p;
    }
    if (!hit) {
      // YearFrom is still 0 until the first match, so pays before the run are skipped while the
      // first gap after it ends the search.
      if (YearFrom != 0) break;
      continue;
    }
    // Keeps the party of the first match, even when another principal carries the run on.
    if (PRPartyID == -1) PRPartyID = hit->ID;
    if (YearFrom == 0) YearFrom = pay->Year();
    YearTo = pay->Year();
  }
}

// True when the item changes hands after its first pay. For -1 it must start out not joint and
// become joint later; for a party, that party must have no share at first and later hold one that
// is not joint.
bool TFinItem::OwnedByWillOrTransfer(std::int32_t PartyID) {
  if (!md || !md->IsPersonal()) return false;
  if (!oEntry || !oEntry->Groups.Contains(EGRP_WILLTR)) return false;
  if (!Ownership || !Ownership->lPays || Ownership->lPays->Count() == 0) return false;
  const TPaysList& pays = *Ownership->lPays;
  if (PartyID == -1) {
    if (pays.Get(0)->OwnedByJoint()) return false;
    for (int i = 1; i < pays.Count(); ++i)
      if (pays.Get(i)->OwnedByJoint()) return true;
    return false;
  }
  if (pays.Get(0)->ShareVal(PartyID) > 0) return false;
  for (int i = 1; i < pays.Count(); ++i)
    if (pays.Get(i)->ShareVal(PartyID) > 0 && !pays.Get(i)->OwnedByJoint()) return true;
  return false;
}

bool TFinItem::OwnedOnlyByPartyInAnyYear(std::int32_t PartyID) {
  if (!Ownership || !Ownership->lPays) return false;
  // The first pay is left out: the question is whether a later pay gives the party exactly 100.
  for (int i = 1; i < Ownership->lPays->Count(); ++i)
    if (Ownership->lPays->Get(i)->ShareVal(PartyID) == 100) return true;
  return false;
}

// Year -1 means the first pay. For PartyID -1 the pay only has to exist; the answer itself comes
// from the item's owners, not from that pay.
bool TFinItem::OwnedByInYear(std::int32_t Year, std::int32_t PartyID) {
  const TFinItem* src = Ownership ? Ownership : this;
  const TPay* pay = nullptr;
  if (src->lPays)
    pay = Year == -1 ? (src->lPays->Count() > 0 ? src->lPays->Get(0) : nullptr) : src->PayByYear(Year);
  if (!pay) return false;
  if (PartyID == -1) return IsItemOwnedByParty(this, -1);
  return pay->ShareVal(PartyID) > 0;
}

// ---------------------------------------------------------------------------------------------
// Exclusion

bool TFinItem::CanBeExcludeInclude() { return oEntry && oEntry->EntryID == 1444; }

bool TFinItem::CanBeSpecialExcludeIncludeForPostQPlan() {
  if (!oEntry || !md) return false;
  const std::int32_t id = oEntry->EntryID;
  return (id == -2025 || id == -5294 || id == -5293) &&
         md->SpecProps.Values("ConvertedFromQPost") == "1";
}

bool TFinItem::IsSpecialExcluded() {
  // The answer is worked out once and kept, until SetIsSpecialExcluded resets it to SSUndefined.
  if (fIsSpecialExcluded == SSUndefined) {
    const bool quickPlan = md && md->isQuickPlan;
    TSpecialExcludedState r = SSNotExcluded;
    if ((oEntry && oEntry->EntryID == -2025 && quickPlan) ||
        CanBeSpecialExcludeIncludeForPostQPlan())
      r = SSExcluded;
    // SpecialInclude can lift the exclusion outside a quick plan only; inside one, entry -2025
    // stays excluded whatever was stored.
    if (r == SSExcluded && !quickPlan && lSpecProps->Values("SpecialInclude") == "1")
      r = SSNotExcluded;
    fIsSpecialExcluded = r;
  }
  return fIsSpecialExcluded == SSExcluded;
}

// The property holds the opposite of Value: excluding stores "0" and including stores "1". The
// kept answer is dropped so that the next question reads the new property.
void TFinItem::SetIsSpecialExcluded(bool Value) {
  fIsSpecialExcluded = SSUndefined;
  lSpecProps->SetValue("SpecialInclude", Value ? "0" : "1");
}

bool TFinItem::isExclude() const {
  // Plain exclusion is inherited from the ancestors, whereas special exclusion is asked of this
  // item alone. The cast is needed because that question stores its answer in the item.
  for (const TFinItem* i = this; i; i = i->FParent)
    if (i->FisExclude) return true;
  return const_cast<TFinItem*>(this)->IsSpecialExcluded();
}

void TFinItem::SetisExclude(bool Value) {
  // A direct choice on the item overrides the mark left by an earlier exclusion of its parent.
  lSpecProps->SetValue("DounbleExclude", "");
  SetExcludeTree(Value);
}

// A child that was already excluded keeps "DounbleExclude" through its parent's exclusion, so
// that re-including the parent leaves it excluded.
void TFinItem::SetExcludeTree(bool Value) {
  FisExclude = Value;
  // If B is excluded and then its parent is excluded, B gets the mark and its subtree is left
  // alone. Including the parent removes the mark but leaves B excluded; including the parent a
  // second time finds no mark and includes B as well.
  for (TFinItem* c : Children) {
    if (Value && c->FisExclude)
      c->lSpecProps->SetValue("DounbleExclude", "1");
    else if (!Value && c->lSpecProps->Values("DounbleExclude") == "1")
      c->lSpecProps->SetValue("DounbleExclude", "");
    else
      c->SetExcludeTree(Value);
  }
  // Runs after the children have been handled, and not for children that were passed over above,
  // as these did not change.
  if (oEntry && (oEntry->EntryID > 0 || oEntry->ItemClassNo > 0)) AfterIncludeExclude();
}

void TFinItem::ClearOwnershipBenefs() {
  if (Ownership) ClearBenefs(Ownership->lBenefs, Ownership);
}

// ---------------------------------------------------------------------------------------------
// Joint tenancy, manual owners, links, the US mark

bool TFinItem::GetIsJTWROS(std::int32_t Year) {
  // The plain JTWROS value is the start, and year keys from CurYear up to Year override it in
  // turn, so a key holds until the next one. With a start of 0, "1" for 2027 and "0" for 2030, the
  // answer is true for 2028 and false for 2031, provided CurYear is not after 2027. Years before
  // CurYear see just the plain value.
  int v = StrToIntDef(lSpecProps->Values("JTWROS"), 0);
  for (std::int32_t y = CurYear; y <= Year; ++y) {
    const std::string s = lSpecProps->Values("JTWROS" + std::to_string(y));
    if (!s.empty()) v = StrToIntDef(s, 0);
  }
  // Only the low eight bits count, so a stored 256 reads as false.
  return (v & 0xFF) != 0;
}

void TFinItem::SetIsJTWROS(std::int32_t Year, bool Value) {
  // The first pay's year, the current year and -1 all write the plain value, from which later
  // years inherit.
  const bool firstPayYear = lPays && lPays->Count() > 0 && lPays->Get(0)->Year() == Year;
  if (Year == -1 || Year == CurYear || firstPayYear) {
    lSpecProps->SetValue("JTWROS", Value ? "1" : "0");
    return;
  }
  // No key is written when the year already has the wanted state by inheritance.
  if (GetIsJTWROS(Year) == Value) return;
  const std::string key = "JTWROS" + std::to_string(Year);
  if (Value) {
    lSpecProps->SetValue(key, "1");
  } else {
    // Dropping the year's key only helps when the tenancy came from that key; when it comes
    // from an earlier year, the year has to say "0" so that it really ends there.
    lSpecProps->SetValue(key, "");
    if (GetIsJTWROS(Year)) lSpecProps->SetValue(key, "0");
  }
}

// Stores one ownership change for Year in BenefManOwn, replacing an earlier one for that year, and
// applies the result at once.
void TFinItem::AddManualOwners(std::int32_t Year, const TSharesList* slNewOwners) {
  static const TParticipantList kNoParties;
  TBenefList list;
  StrToBenefsX(md ? md->Participants : kNoParties, lSpecProps->Values("BenefManOwn"), list);
  // A change is dated in the year before it takes effect: one for 2026 is stored as 1 January
  // 2025, hence the + 1 when years are compared.
  for (int i = list.Count() - 1; i >= 0; --i)
    if (YearOf(list.Get(i)->DspDate()) + 1 == Year) {
      std::unique_ptr<TBenef> gone(list.Get(i));
      list.Delete(i);
    }
  auto b = std::make_unique<TBenef>();
  if (slNewOwners && slNewOwners->Count() > 0)
    b->Participant = dynamic_cast<TParticipant*>(slNewOwners->Get(0)->Party);
  b->DspType = DSPCHNGOWNER;
  b->SetDspDate(EncodeDate(Year - 1, 1, 1));
  if (slNewOwners) b->TSharesList::Assign(slNewOwners);
  list.Add(b.release());
  // The records built here serve only to produce the text, so the text must be written before they
  // are cleared.
  lSpecProps->SetValue("BenefManOwn", BenefsToStrX(&list));
  ClearBenefs(&list);
  ApplyManualOwners();
}

void TFinItem::ApplyManualOwners() {
  std::unique_ptr<TBenef> disp;
  // A disposition of the parent is passed along only when its DSP text is not empty; -1 picks the
  // last record.
  if (FParent && !FParent->lSpecProps->Values("DSP").empty()) {
    disp = std::make_unique<TBenef>();
    FParent->DecodeDisp(disp.get(), -1);
  }
  SetPayersFromBenef(this, BenefsAct(), disp.get(), true);
  if (OwnIsA(FParent, icl::TBldLnd))
    OwnApplyBldLndManualOwners(FParent, lSpecProps->Values("BenefManOwn"));
}

void TFinItem::SetUidLink(std::unique_ptr<TUIDLink> UidLink) {
  if (!UidLink) return;
  // At most one link of a given type is kept, so older links of that type go first. This has to
  // precede the move, which leaves UidLink null.
  for (int i = UidLinks->Count() - 1; i >= 0; --i)
    if (UidLinks->Get(i)->LinkType == UidLink->LinkType) UidLinks->Delete(i);
  UidLinks->Add(std::move(UidLink));
}

// Names the item whose properties hold the US mark. Directly below a business it is the business's
// Ownership, which may be null; otherwise the item's own Ownership or the item itself, which is
// never null.
TFinItem* TFinItem::USHolder() {
  if (OwnIsA(FParent, icl::TBusiness)) return FParent->Ownership;
  return Ownership ? Ownership : this;
}

bool TFinItem::US() {
  const TFinItem* h = USHolder();
  return h && StrToIntDef(h->lSpecProps->Values("US"), 0) != 0;
}

void TFinItem::SetUS(bool Value) {
  // Below a business the mark belongs to the business, so setting it here does nothing. Past this
  // check USHolder cannot return null.
  if (OwnIsA(FParent, icl::TBusiness)) return;
  USHolder()->lSpecProps->SetValue("US", Value ? "1" : "0");
}

bool TFinItem::USReadonly() {
  if (OwnIsA(FParent, icl::TBusiness)) return true;
  return USHolder()->SpecPropReadOnly("US");
}

// ---------------------------------------------------------------------------------------------
// Dispositions

bool TFinItem::SaveDSPNone() const { return oEntry && oEntry->SpecProps.Values("DSP") == "x"; }

// Writes eight comma-separated fields in the order in which DecodeDispX reads them; the shares go
// to sSh, because they are kept in a property of their own. A null record gives two empty texts.
std::string TFinItem::EncodeDispX(const TBenef* Benef, std::string& sSh) const {
  sSh.clear();
  if (!Benef) return "";
  sSh = Benef->AsString();
  return std::to_string(int(Benef->DspType)) + "," + FloatToStrDot(Benef->DspDate()) + "," +
         FloatToStrDot(Benef->DspVal) + "," +
         std::to_string(Benef->DspParty ? Benef->DspParty->ID : 0) + "," +
         FloatToStrDot(Benef->DspComm) + "," + (Benef->DspCG ? "1" : "0") + "," +
         std::to_string(Benef->DspItemID) + "," + (Benef->DSPTransferLiab ? "1" : "0");
}

void TFinItem::DecodeDispX(TBenef* Benef, const std::string& sDSP, const std::string& sDSPSh) const {
  if (!Benef) return;
  std::string s = sDSP;
  // Each call takes the next field off the text, so the order of the calls below is the file
  // format. Missing fields read as 0, which lets shorter texts be read.
  auto next = [&s]() { return StrToFloatDefDot(ExtractToken(s, ","), 0); };
  const double type = next();
  // A type that is negative, too large or not whole, such as 2.5, becomes DSPNONE.
  Benef->DspType = type >= 0 && type <= double(int(DSPCRYSTALLIZE)) && type == std::trunc(type)
                       ? TDspType(int(type))
                       : DSPNONE;
  Benef->SetDspDate(next());
  Benef->DspVal = next();
  const double party = next();
  Benef->DspComm = next();
  Benef->DspCG = next() != 0;
  const double itemID = next();
  Benef->DSPTransferLiab = next() != 0;
  // The range is tested before the conversion, since converting a double that does not fit a
  // 32-bit integer is undefined in C++. The party ID below is guarded likewise.
  Benef->DspItemID = std::isfinite(itemID) && std::fabs(itemID) < 2147483647.0 ? std::int32_t(itemID) : 0;
  Benef->DspParty = md && std::fabs(party) < 2147483647.0 && party != 0
                        ? md->GetParticipantByID(std::int32_t(party))
                        : nullptr;
  // The text holds just the item's ID, so the pointer is left null.
  Benef->DspItem = nullptr;
  static const TParticipantList kNoParties;
  Benef->SetAsString(sDSPSh, md ? md->Participants : kNoParties);
}

// Builds the record list from the text on first use. From then on the list counts and the text is
// not read again until the list is dropped.
void TFinItem::DSPStrToBenefs() {
  if (fDSPBenefList) return;
  fDSPBenefList = std::make_unique<TDSPBenefList>(this);
  std::string dsp = lSpecProps->Values("DSP");
  std::string sh = lSpecProps->Values("DSPSh");
  while (!dsp.empty()) {
    const std::string rec = ExtractToken(dsp, "|");
    // The shares are taken off even when the record turns out empty, so that the two texts stay in
    // step.
    const std::string shares = ExtractToken(sh, "|");
    if (rec.empty()) continue;
    auto b = std::make_unique<TBenef>();
    DecodeDispX(b.get(), rec, shares);
    // The time of day is cut off for the end date, so a record at noon on the last day is kept.
    // Records outside the item's dates do not enter the list, and so vanish from the text at the
    // next DSPBenefsToStr.
    if (std::trunc(b->DspDate()) <= fdtEnd && b->DspDate() >= fdtStart)
      fDSPBenefList->Add(b.release());
  }
}

void TFinItem::DSPBenefsToStr() {
  if (!fDSPBenefList) return;
  std::string dsp, sh;
  const bool saveNone = SaveDSPNone();
  for (int i = 0; i < fDSPBenefList->Count(); ++i) {
    const TBenef* b = fDSPBenefList->Get(i);
    // Records of type DSPNONE are not written, unless the entry's own DSP property is "x".
    if (b->DspType == DSPNONE && !saveNone) continue;
    std::string s;
    dsp += EncodeDispX(b, s) + "|";
    sh += s + "|";
  }
  lSpecProps->SetValue("DSP", "");
  lSpecProps->SetValue("DSPSh", "");
  lSpecProps->SetValue("DSP", dsp);
  lSpecProps->SetValue("DSPSh", sh);
}

// With YearFrom -1 the new record replaces the whole list, otherwise just those in the range of
// years; a null Benef only deletes. A copy is stored, so the caller keeps its record. Benef must
// not be one of the list's own records, as these may be freed before the copy is made.
void TFinItem::EncodeDisp(const TBenef* Benef, std::int32_t YearFrom, std::int32_t YearTo) {
  DSPStrToBenefs();
  if (YearFrom == -1)
    FreeDspRecords(fDSPBenefList.get());
  else
    fDSPBenefList->DeleteBenefFromToDate(YearFrom, YearTo);
  if (Benef) {
    auto c = std::make_unique<TBenef>();
    c->Assign(Benef);
    fDSPBenefList->Add(c.release());
    fDSPBenefList->Notify();
  }
  DSPBenefsToStr();
}

// For -1 the last record is taken, otherwise the first in list order whose year is YearFrom or
// later.
void TFinItem::FindDisp(TBenef* Benef, std::int32_t YearFrom, bool GiftYearBefore) {
  if (!Benef) return;
  DSPStrToBenefs();
  const TBenef* found = nullptr;
  const TDSPBenefList& l = *fDSPBenefList;
  if (YearFrom == -1) {
    if (l.Count() > 0) found = l.Get(l.Count() - 1);
  } else {
    for (int i = 0; i < l.Count() && !found; ++i) {
      const TBenef* b = l.Get(i);
      std::int32_t y = YearOf(b->DspDate());
      // With GiftYearBefore a gift counts one year early: one dated 2027 counts as 2026, so
      // DecodeDisp for 2027 passes it over while GetNextDispForYear finds it.
      if (GiftYearBefore && b->DspType == DSPGIVE) --y;
      if (y >= YearFrom) found = b;
    }
  }
  // When nothing is found, decoding empty texts resets the caller's record, so no old values
  // remain in it.
  if (found)
    Benef->Assign(found);
  else
    DecodeDispX(Benef, "", "");
}

void TFinItem::DecodeDisp(TBenef* Benef, std::int32_t YearFrom) { FindDisp(Benef, YearFrom, true); }

void TFinItem::GetNextDispForYear(TBenef* Benef, std::int32_t YearFrom) {
  FindDisp(Benef, YearFrom, false);
}

// Removes the records whose DspParty is this participant; the shares are not looked at. Only the
// list changes, so DSPBenefsToStr must follow for the stored texts to change.
bool TFinItem::DeleteDSPBenefParticipant(std::int32_t ParticipantID) {
  DSPStrToBenefs();
  bool removed = false;
  for (int i = fDSPBenefList->Count() - 1; i >= 0; --i) {
    const TBenef* b = fDSPBenefList->Get(i);
    if (b->DspParty && b->DspParty->ID == ParticipantID) {
      std::unique_ptr<TBenef> gone(fDSPBenefList->Get(i));
      fDSPBenefList->Delete(i);
      removed = true;
    }
  }
  return removed;
}

bool TFinItem::DeleteDSPBenefAfterDate(TDateTime Date) {
  DSPStrToBenefs();
  bool removed = false;
  for (int i = fDSPBenefList->Count() - 1; i >= 0; --i) {
    std::unique_ptr<TBenef> b;
    // A record dated exactly at Date stays. As above, just the list is changed.
    if (fDSPBenefList->Get(i)->DspDate() > Date) {
      b.reset(fDSPBenefList->Get(i));
      fDSPBenefList->Delete(i);
      removed = true;
    }
  }
  return removed;
}

void TFinItem::ClearDSPBenefList() {
  // The list is built first so that an empty one remains; without it the next reader would load
  // the old text again.
  DSPStrToBenefs();
  FreeDspRecords(fDSPBenefList.get());
}

// Copies the stored texts, not changes still waiting in the source's list. This item's own list is
// dropped, so the next use decodes the texts against this item's dates and model.
void TFinItem::CopyDSPBenef(const TFinItem* srcFinItem) {
  if (!srcFinItem || srcFinItem == this) return;
  lSpecProps->SetValue("DSP", srcFinItem->lSpecProps->Values("DSP"));
  lSpecProps->SetValue("DSPSh", srcFinItem->lSpecProps->Values("DSPSh"));
  FreeDspRecords(fDSPBenefList.get());
  fDSPBenefList.reset();
}

void TFinItem::EncodeDistr(const TBenef* Benef) {
  lSpecProps->SetValue("GQDISTR", Benef ? Benef->Encode() : std::string());
}

void TFinItem::DecodeDistr(TBenef* Benef) const {
  if (!Benef) return;
  static const TParticipantList kNoParties;
  Benef->Decode(lSpecProps->Values("GQDISTR"), md ? md->Participants : kNoParties);
}

}  // namespace zq

// The plan model's participant queries: lookups by name, ID, web ID and UID, life-expectancy and
// date limits over the persons, the owners offered for an item, the primary account of a party,
// and the checks that corporate shares and partnership interests are not over-held.
#include <algorithm>
#include <cmath>
#include <exception>

#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnPCShares.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "model/ZQFnParticipants.h"
#include "items/corporate/ZQFnCCShares.h"
#include "platform/ZQException.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// The error container

void TSharesNumErrors::Clear() {
  while (!fErrors.empty()) fErrors.pop_back();
  // fErrors and fShares run in parallel: entry k of one belongs to entry k of the other, so both
  // are emptied together.
  fShares.clear();
}

// Errors are filed by kind of share (type and class together) and then by year. A kind or year met
// for the first time gets a new entry; a repeated one is added to.
void TSharesNumErrors::AddError(const TCrpShrTerms& CrpShr, std::int32_t Year,
                                const TSharesList& Owners) {
  // Linear search; k ends at fShares.size() when this kind has no row yet, and the new row is then
  // pushed at just that index.
  std::size_t k = 0;
  while (k < fShares.size() && !(fShares[k].FShareType == CrpShr.FShareType &&
                                 fShares[k].FShareClass == CrpShr.FShareClass))
    ++k;
  if (k == fShares.size()) {
    fShares.push_back(CrpShr);
    auto years = std::make_unique<TIntHashSharesList>();
    // The table is set to own its lists, which is why the copy below is handed over with
    // release().
    years->DestroyVals = true;
    fErrors.push_back(std::move(years));
  }
  TIntHashSharesList& years = *fErrors[k];
  // A second holding of the same kind in the same year joins the stored list, so its sum covers
  // both: 60 shares from one holding and 50 from another give 110.
  if (TSharesList* held = years.GetVal(Year)) {
    for (int i = 0; i < Owners.Count(); ++i) held->AddShare(Owners.Get(i)->Party, Owners.Get(i)->Share);
    return;
  }
  // The caller's list may be a local, as in ValidateOwnedShares, so the table keeps its own copy.
  auto copy = std::make_unique<TSharesList>();
  copy->Assign(&Owners);
  years.PutVal(Year, copy.release());
}

// Throws EListError outside 0 to SharesCount() - 1. The three accessors below lean on this check.
const TCrpShrTerms& TSharesNumErrors::Shares(int Index) const {
  if (Index < 0 || Index >= SharesCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fShares[std::size_t(Index)];
}

int TSharesNumErrors::ECount(int Share) const {
  // Called for its range check; the returned terms are not used.
  Shares(Share);
  return fErrors[std::size_t(Share)]->Count();
}

// Error is a position from 0 to ECount(Share) - 1, not a year; the year is the key stored at that
// position.
std::int32_t TSharesNumErrors::EYear(int Share, int Error) const {
  Shares(Share);
  return fErrors[std::size_t(Share)]->Key(Error);
}

// The list still belongs to this container, so the caller must not delete it or keep it past
// Clear().
TSharesList* TSharesNumErrors::EOwners(int Share, int Error) const {
  Shares(Share);
  return fErrors[std::size_t(Share)]->ValAt(Error);
}

// ---------------------------------------------------------------------------------------------
// Lookups

namespace {

// These are the two statuses that CreateCorporation gives to a TJointVenture.
bool IsPartnership(const TParticipant* p) { return p->fRelStatus == 160 || p->fRelStatus == 161; }

// A household or other party that is not the non-party participant.
bool IsOtherParty(const TParticipant* p) {
  // The ID test drops everything from -999 to 1, which takes out the non-party participant, ID 1.
  return (p->fStatus == 2 || p->fStatus == 3) && (p->ID <= -1000 || p->ID >= 2);
}

// The first participant that Match accepts; a failure while matching (a name getter of a kind
// not built) gives nil.
template <class F>
TParticipant* FirstParticipant(const TParticipantList& list, F Match) {
  // The handler encloses the whole loop, so a throw at one participant ends the search without
  // trying those after it.
  try {
    for (int i = 0; i < list.Count(); ++i)
      if (TParticipant* p = list.Get(i); p && Match(p)) return p;
  } catch (const std::exception&) {
  }
  return nullptr;
}

// The owner flags of a share (the share rounded to a whole number).
int OwnerFlags(const TPayer* o) { return int(std::lround(o->Share)); }

}  // namespace

// The comparison is exact, case included. With duplicate first names the earliest in list order
// wins.
TParticipant* TModelData::GetParticipantByName(const std::string& Name) const {
  return FirstParticipant(Participants, [&](TParticipant* p) { return p->GetFirstName() == Name; });
}

TParticipant* TModelData::GetParticipantByName(const std::string& FName,
                                               const std::string& LName) const {
  return FirstParticipant(Participants, [&](TParticipant* p) {
    return p->GetFirstName() == FName && p->GetLastName() == LName;
  });
}

// The names are joined with one space even when the last name is empty, so such a party matches
// its first name followed by a space.
TParticipant* TModelData::GetParticipantByConName(const std::string& Name) const {
  return FirstParticipant(Participants, [&](TParticipant* p) {
    return p->GetFirstName() + " " + p->GetLastName() == Name;
  });
}

TParticipant* TModelData::GetParticipantByWebPartyID(std::int32_t ID) const {
  return FirstParticipant(Participants, [&](TParticipant* p) { return p->WebPartyID == ID; });
}

// An unknown ID, a failing name getter and an empty first name all give "", so the result cannot
// tell them apart.
std::string TModelData::GetParticipantNameByID(std::int32_t ID) const {
  const TParticipant* p = GetParticipantByID(ID);
  if (!p) return "";
  try {
    return p->GetFirstName();
  } catch (const std::exception&) {
    return "";
  }
}

bool TModelData::PrincPartyID(std::int32_t aPeopleID) const {
  return IsPrincipalParty(GetParticipantByID(aPeopleID));
}

// Status 6 marks a parent. Passing one parent's ID therefore asks whether there is another one;
// that parent is not counted.
bool TModelData::SecondParentExists(std::int32_t aPeopleID) const {
  return FirstParticipant(Participants, [&](TParticipant* p) {
           return p->ID != aPeopleID && p->fRelStatus == 6;
         }) != nullptr;
}

TParticipant* TModelData::GetPartnerByTaxStatus(std::int32_t PartyID, std::int32_t Year,
                                                const std::vector<std::uint8_t>& TaxStatuses) const {
  return TBenef::GetPartnerByTaxStatus(PartyID, Participants, TaxStatuses, Year);
}

// ---------------------------------------------------------------------------------------------
// Limits over the persons

namespace {

// The person's own value when APeopleID names a person and the value is set; else the largest
// value among the persons above ID 1 whose status is in Status (every person for the empty set).
template <class T, class F>
T MaxOverPersons(const TModelData& md, std::int32_t APeopleID, TPartyPlanStatusSet Status, F Value) {
  const TParticipantList& list = md.Participants;
  // -1 asks for no one in particular. The named person's own value is returned without looking at
  // Status, and a value of 0 counts as not set and falls through to the maximum.
  if (APeopleID != -1)
    if (const TParticipant* p = list.FindByID(APeopleID); md.IsPlanPerson(p))
      if (const T v = Value(p); v != 0) return v;
  // Starting at 0 means that the result is 0 when nobody qualifies or no one has a value.
  T best = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const TParticipant* p = list.Get(i);
    if (!p || p->ID <= 1 || !md.IsPlanPerson(p)) continue;
    if (!Status.Empty() && !Status.Contains(p->fStatus)) continue;
    // Persons with the values 2050, 0 and 2061 give 2061.
    best = std::max(best, Value(p));
  }
  return best;
}

}  // namespace

TDateTime TModelData::MaxLifeExpX(std::int32_t APeopleID, TPartyPlanStatusSet Status) const {
  return MaxOverPersons<TDateTime>(*this, APeopleID, Status,
                                   [](const TParticipant* p) { return p->LifeExp; });
}

std::int32_t TModelData::MaxOutputUntilX(std::int32_t APeopleID, TPartyPlanStatusSet Status) const {
  return MaxOverPersons<std::int32_t>(*this, APeopleID, Status,
                                      [](const TParticipant* p) { return p->OutputUntil; });
}

TDateTime TModelData::MinCrDate(std::int32_t APeopleID) const {
  // A named principal with a birthday answers directly. Any other ID, and a principal whose
  // birthday is 0, goes on to the search over the principals.
  if (APeopleID != -1)
    if (const TParticipant* p = GetParticipantByID(APeopleID); IsPrincipalParty(p) && p->fBirthday != 0)
      return p->fBirthday;
  // A principal without a birthday (0) has nothing to give: it must not wipe out the earliest
  // birthday found so far.
  TDateTime r = 0;
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* p = Participants.Get(i);
    if (IsPrincipalParty(p) && p->fBirthday != 0 && (r == 0 || p->fBirthday < r)) r = p->fBirthday;
  }
  // Still 0 when no principal has a birthday, so callers have to read 0 as "no date".
  return r;
}

// ---------------------------------------------------------------------------------------------
// Share holdings

namespace {

// The model's items of exactly that class, excluded items left out, in tree order.
std::vector<TFinItem*> ItemsOfClass(const TModelData& md, TItemClass cls) {
  // The pointers are borrowed: the items stay in the model's trees, and the vector must not
  // outlive a change to them.
  std::vector<TFinItem*> found;
  md.ForEachItem([&](TFinItem* fi) {
    if (fi->ItemClass() == cls && !fi->isExclude()) found.push_back(fi);
  });
  return found;
}

// The number of shares (or the interest) that an ownership pay holds; 0 without properties.
double OwnershipPayNum(const TPay& pay) {
  double num = 0, redemption = 0, value = 0, avgCost = 0;
  // The decoder fills four values at once; the other three are needed here just to make the call.
  TPCShares::DecodeOwnershipPayProps(pay.Props(), num, redemption, value, avgCost);
  return num;
}

// A copy of the pay's owners holding numbers of shares (num x share / 100) in place of percents.
void OwnersAsNumbers(const TPay& pay, double num, TSharesList& out) {
  // With num 200 and an owner at 25 percent, that owner's entry becomes 50 shares. The pay itself
  // is not changed, since the work is done on the copy.
  out.Assign(&pay);
  for (int i = 0; i < out.Count(); ++i) out.Get(i)->Share = num * out.Get(i)->Share / 100;
}

}  // namespace

// A nil Corp accepts holdings in any corporation. A positive Year looks at that year's pay alone,
// and any other value looks at every pay of the holding.
bool TModelData::PartyOwnsCSharesInYear(const TParticipant* Party, const TParticipant* Corp,
                                        std::int32_t Year, TCrpShrTypeSet ShareTypes) {
  for (TFinItem* h : ItemsOfClass(*this, ItemClassOf(icl::TCCShares))) {
    const TFinItem* own = h->Ownership;
    if (!own || !own->Pays() || own->Pays()->Count() == 0) continue;
    if (Corp && HoldingCorpUid(h) != Corp->UID) continue;
    TFinItem* cls = HoldingCorpShare(h);
    if (!cls) continue;
    const TCrpShrTerms* terms = ShareTerms(cls);
    // The limit of 15 is tested first, so the set is asked only about share types up to 15.
    if (!terms || terms->FShareType > 15 || !ShareTypes.Contains(terms->FShareType)) continue;

    // A pay counts when Party has a share in it or when the holding has operations in the pay's
    // year. The second test does not look at Party, and Year -1 turns it off.
    auto test = [&](const TPay* pay) {
      if (!pay) return false;
      if (pay->ShareVal(Party) > 0) return true;
      auto* held = ItemAs<TPCShares>(h);
      return Year != -1 && held && held->HasOpsInYear(pay->Year());
    };
    if (Year > 0) {
      // PayByYear can give nil for a year without a pay; the test above turns that into false.
      if (test(own->PayByYear(Year))) return true;
    } else {
      for (int i = 0; i < own->Pays()->Count(); ++i)
        if (test(own->Pays()->Get(i))) return true;
    }
  }
  return false;
}

// Works in two passes. The first adds up what is held per kind and year over all holdings, and the
// second compares each total with the shares issued. One holding alone could not show an excess,
// because several can draw on the same kind.
void TModelData::ValidateOwnedShares(TCorporation* Corporation, TSharesNumErrors& Errors) {
  Errors.Clear();
  if (!Corporation) return;
  TFinItemList owned;
  FindByClassOwned(&owned, {ItemClassOf(icl::TCorpShare)}, Corporation->ID, false);
  // Classes without terms are dropped here because the code below dereferences ShareTerms() with
  // no further check.
  std::vector<TFinItem*> classes;
  for (TFinItem* c : owned)
    if (ShareTerms(c)) classes.push_back(c);
  std::vector<TFinItem*> holdings = ItemsOfClass(*this, ItemClassOf(icl::TCCShares));
  // Holdings are tied to the corporation by UID, while the classes above were found by its
  // participant ID.
  std::erase_if(holdings, [&](TFinItem* h) { return HoldingCorpUid(h) != Corporation->UID; });

  // The error container serves as an accumulator here: its entries are plain totals until the
  // second pass picks out the excessive ones.
  TSharesNumErrors held;
  // Both ends are included, and years before CurYear are not checked. If the corporation's last
  // year lies before CurYear, nothing is collected and Errors stays empty.
  for (std::int32_t y = CurYear; y <= Corporation->LifeExpYear(); ++y)
    for (TFinItem* h : holdings) {
      const auto* holding = ItemAs<TCCShares>(h);
      // A holding points to its share class by item ID. If no collected class has that ID, the
      // holding is skipped below.
      const std::int32_t ref = holding ? holding->CorpShareId : 0;
      auto c = std::find_if(classes.begin(), classes.end(),
                            [&](const TFinItem* cs) { return cs->FItemID == ref; });
      const TPay* pay = h->Ownership ? h->Ownership->PayByYear(y) : nullptr;
      if (c == classes.end() || !pay) continue;
      const double num = OwnershipPayNum(*pay);
      if (num <= 0) continue;
      TSharesList owners;
      OwnersAsNumbers(*pay, num, owners);
      // Filed under the type and class, not the item, so holdings of two share items of the same
      // kind are added together.
      held.AddError(*ShareTerms(*c), y, owners);
    }

  for (int k = 0; k < held.SharesCount(); ++k) {
    const TCrpShrTerms& kind = held.Shares(k);
    // The shares issued are those of the last class of that type and class.
    TFinItem* issuer = nullptr;
    for (TFinItem* cs : classes) {
      const TCrpShrTerms* t = ShareTerms(cs);
      if (t->FShareType == kind.FShareType && t->FShareClass == kind.FShareClass) issuer = cs;
    }
    for (int e = 0; e < held.ECount(k); ++e) {
      const std::int32_t y = held.EYear(k, e);
      const TSharesList* owners = held.EOwners(k, e);
      const double issued = issuer ? SharesNumInYear(issuer, y) : 0;
      // Holding exactly the number issued is allowed: 100 held of 100 issued passes, while 110
      // held of 100 puts the year and its owners into Errors.
      if (owners->Sum() > issued) Errors.AddError(kind, y, *owners);
    }
  }
}

// Errors receives one entry per over-held year, with the owners and their interests as the value.
// Whatever it held before is cleared, even when Partnership is nil.
void TModelData::ValidatePartInt(TParticipant* Partnership, TIntHashSharesList& Errors) {
  // The table must own its lists, because each one is released to it further down.
  Errors.DestroyVals = true;
  Errors.Clear();
  if (!Partnership) return;
  std::vector<TFinItem*> interests = ItemsOfClass(*this, ItemClassOf(icl::TRJPartInt));
  std::erase_if(interests, [&](TFinItem* i) { return HoldingCorpUid(i) != Partnership->UID; });
  for (std::int32_t y = CurYear; y <= Partnership->LifeExpYear(); ++y) {
    // A fresh list for each year, so interests are summed across items but not across years.
    TSharesList sums;
    for (TFinItem* in : interests) {
      const TPay* pay = in->Ownership ? in->Ownership->PayByYear(y) : nullptr;
      if (!pay) continue;
      const double num = OwnershipPayNum(*pay);
      if (num <= 0) continue;
      // An interest of 40 held half and half adds 20 to each owner.
      for (int i = 0; i < pay->Count(); ++i)
        sums.AddShare(pay->Get(i)->Party, num * pay->Get(i)->Share / 100);
    }
    // Interests are percentages of the whole: 60 and 50 make 110 and are reported, exactly 100 is
    // not.
    if (sums.Sum() > 100) {
      auto copy = std::make_unique<TSharesList>();
      copy->Assign(&sums);
      Errors.PutVal(y, copy.release());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Accounts and owners

TFinItem* TModelData::FindPrimaryAccount(const TParticipant* Party) {
  if (!Party) return nullptr;
  // In a personal plan a principal gets the item of entry 6213 first, whoever owns it. Without
  // one, and for every other party or kind of plan, the party's own item of entry 948 is used.
  if (IsPersonal() && IsPrincipalParty(Party))
    if (TFinItem* joint = FindByEntryID({6213})) return joint;
  return FindByEntryIDOwned({948}, Party->ID);
}

// The groups are appended one after another, so the order of the steps is the order of the list.
// Objects are borrowed participants, or nil for the entries that stand for several people.
void TModelData::ListItemTreeOwners(TStringList& ssPeople, TPeopleTypeSet PeopleSet,
                                    const std::string& JointName, bool AddPrincParties) const {
  ssPeople.Clear();
  // Compares object pointers, not names: a participant who fits several groups is listed once,
  // while two participants with the same name both appear.
  auto listed = [&](const TParticipant* p) {
    for (int i = 0; i < ssPeople.Count(); ++i)
      if (ssPeople.Objects(i) == static_cast<const TObject*>(p)) return true;
    return false;
  };
  auto addEvery = [&](auto Match) {
    for (int i = 0; i < Participants.Count(); ++i) {
      TParticipant* p = Participants.Get(i);
      if (p && Match(p) && !listed(p)) ssPeople.AddObject(p->GetFirstName(), p);
    }
  };

  // Partnerships are left out here even with status 1, because the two flags below decide on them.
  if (AddPrincParties) addEvery([](const TParticipant* p) { return p->fStatus == 1 && !IsPartnership(p); });
  if (PeopleSet.Contains(PEOPLE_JP)) addEvery([](const TParticipant* p) { return p->fRelStatus == 161; });
  if (PeopleSet.Contains(PEOPLE_JV)) addEvery([](const TParticipant* p) { return p->fRelStatus == 160; });
  // Needs at least two entries so far, so it must stay after the principals and partnerships and
  // before children, parents and others are added.
  if (PeopleSet.Contains(PEOPLE_JNT) && ssPeople.Count() > 1 && !JointName.empty())
    ssPeople.AddObject(JointName, nullptr);
  if (PeopleSet.Contains(PEOPLE_ECHD))
    addEvery([](const TParticipant* p) { return p->IsEducationChild(); });
  if (PeopleSet.Contains(PEOPLE_PRNT)) addEvery([](const TParticipant* p) { return p->fRelStatus == 6; });
  if (PeopleSet.Contains(PEOPLE_OTH)) addEvery(IsOtherParty);
  if (PeopleSet.Contains(PEOPLE_WL)) {
    int lastPrincipalYear = 0;
    bool anyPrincipal = false;
    for (int i = 0; i < Participants.Count(); ++i)
      if (const TParticipant* p = Participants.Get(i); IsPrincipalParty(p) && !IsPartnership(p)) {
        // The first principal sets the year outright and later ones can only raise it, so the
        // result does not depend on a starting value of 0.
        lastPrincipalYear = anyPrincipal ? std::max(lastPrincipalYear, p->LifeExpYear()) : p->LifeExpYear();
        anyPrincipal = true;
      }
    addEvery([&](const TParticipant* p) {
      // With principals living to 2060 and 2065, another party who lives to 2062 is added and one
      // who lives to 2065 is not.
      return anyPrincipal && IsOtherParty(p) && p->LifeExpYear() < lastPrincipalYear;
    });
  }

  // The non-party participant is offered when some top-level item (not an asset header) is
  // owned by it alone.
  bool nonPartyOwns = false;
  for (int i = 0; i < Count() && !nonPartyOwns; ++i) {
    const TFinItem* fi = Get(i);
    if (fi->ItemClass()->InheritsFrom(ItemClassOf(icl::TAssetHeader))) continue;
    const TSharesList* owners = TFinItem::FindItemOwners(fi);
    if (!owners) continue;
    bool nonParty = false, others = false;
    for (int k = 0; k < owners->Count(); ++k) {
      const TPayer* o = owners->Get(k);
      const bool isNonParty = o->Party && o->Party->ID == 1;
      // The rounded share is read as bits. For the non-party only bit 2 counts, for other owners
      // bit 2 or 4, so a share of 4 sets others but would not set nonParty.
      if (isNonParty && (OwnerFlags(o) & 2)) nonParty = true;
      if (!isNonParty && (OwnerFlags(o) & 6)) others = true;
    }
    nonPartyOwns = nonParty && !others;
  }
  if (nonPartyOwns) ssPeople.AddObject("Non party", GetParticipantByID(1));
  // Added last and with a nil object, like the joint entry, so the text is what tells the two
  // apart.
  if (PeopleSet.Contains(PEOPLE_AP)) ssPeople.AddObject("All Persons", nullptr);
}

bool TModelData::NeedToShowAllPeople(std::uint8_t RdmType) const {
  for (int i = 0; i < Participants.Count(); ++i) {
    // The cast gives nil for an empty slot as well as for a participant of another class, so one
    // test skips both.
    const auto* c = dynamic_cast<const TCorporation*>(Participants.Get(i));
    if (!c) continue;
    // RdmType chooses which of the three redemption settings is read; one corporation with
    // SHAGR_CRSPUR there is enough for true.
    switch (RdmType) {
      case NEEDS_RJ_L:
        if (c->ShAgr.RdmTypeL == SHAGR_CRSPUR) return true;
        break;
      case NEEDS_RJ_D:
        if (c->ShAgr.RdmTypeDis == SHAGR_CRSPUR) return true;
        break;
      case NEEDS_RJ_CI:
        if (c->ShAgr.RdmTypeCI == SHAGR_CRSPUR) return true;
        break;
      default:
        // An unknown RdmType cannot match any corporation, so the search ends at the first one.
        return false;
    }
  }
  return false;
}

}  // namespace zq

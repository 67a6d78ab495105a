/*
 * Keeps, for each person, the years in which a residence in a province or territory begins, and
 * answers which one applies in a given year. TResidenceList::Load rebuilds these records from the
 * plan's residence items, and Find and FindItem read them. TResidence reloads the shared list
 * after an edit, an inclusion change or a deletion, so the items are the source and the list is
 * derived from them. It also keeps the start dates usable, placing a new residence after the
 * recorded ones and moving another back when one is deleted. TPersonItems separately groups plan
 * items by owner.
 */
#include "items/loans/ZQFnResidences.h"

#include <array>
#include <utility>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// The order of the rows matters: NotifyEdit stores a row's position plus one as the person's
// Province, so Alberta is 1 and British Columbia 2. Moving or inserting a row would change what
// those numbers mean. Rates are held as text and parsed on request.
constexpr std::array<TProvinceRow, 13> kProvinces{{
    {"Alberta", "AB", 885, "0", "4.04", 0},
    {"British Columbia", "BC", 886, "0.07", "6.32", 1},
    {"Manitoba", "MB", 887, "0.07", "4.75", 3},
    {"New Brunswick", "NB", 888, "0.08", "4.71", 4},
    {"Newfoundland/Labrador", "NL", 889, "0.08", "4.20", 10},
    {"Nova Scotia", "NS", 890, "0.08", "5.27", 5},
    {"Ontario", "ON", 892, "0.08", "6.56", 7},
    {"Prince Edward Island", "PE", 893, "0.1", "5.53", 2},
    {"Quebec", "QC", 894, "0.075", "5.66", 8},
    {"Saskatchewan", "SK", 895, "0.07", "4.34", 9},
    {"Northwest Territories", "NT", 5613, "0", "3.38", 11},
    {"Nunavut", "NU", 5614, "0", "3", 6},
    {"Yukon", "YT", 5615, "0", "4.54", 12},
}};

std::vector<std::int32_t> ResProvinceEntryIDs() {
  std::vector<std::int32_t> ids;
  for (const TProvinceRow& r : kProvinces) ids.push_back(r.EntryID);
  return ids;
}

// Both TResidenceList and TPersonItems key by this text form of the ID, so lookups must go through
// it as well.
std::string ResKey(std::int32_t ID) { return std::to_string(ID); }

}  // namespace

std::span<const TProvinceRow> ProvinceTable() { return kProvinces; }

const TProvinceRow* FindProvinceRow(std::int32_t EntryID) {
  for (const TProvinceRow& r : kProvinces)
    if (r.EntryID == EntryID) return &r;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TResidenceList

void TResidenceList::Clear() { fPeople.clear(); }

std::unique_ptr<TResidenceList> TResidenceList::Clone() const {
  auto copy = std::make_unique<TResidenceList>(md);
  copy->fPeople = fPeople;
  return copy;
}

const TResidenceList::TPerson* TResidenceList::FindPerson(std::int32_t PeopleID) const {
  const std::string key = ResKey(PeopleID);
  for (const TPerson& p : fPeople)
    if (p.Key == key) return &p;
  return nullptr;
}

TResidenceList::TPerson* TResidenceList::FindPerson(std::int32_t PeopleID) {
  // The cast is legitimate because this overload runs only on a non-const list; it lets both
  // versions share one search.
  return const_cast<TPerson*>(std::as_const(*this).FindPerson(PeopleID));
}

// The pointer leads into the list's own storage, so it must not be kept across Load, Clear or Add.
// Null means the person has no records.
const std::vector<TResidenceRec>* TResidenceList::Records(std::int32_t PeopleID) const {
  const TPerson* p = FindPerson(PeopleID);
  return p ? &p->Recs : nullptr;
}

void TResidenceList::Add(std::int32_t PeopleID, std::int32_t Year, std::int32_t EntryID) {
  if (TPerson* p = FindPerson(PeopleID)) {
    // The first record of a year stands and later ones for the same year are ignored, so each
    // person has at most one per year.
    for (const TResidenceRec& r : p->Recs)
      if (r.Year == Year) return;
    p->Recs.push_back({EntryID, Year});
    return;
  }
  fPeople.push_back({ResKey(PeopleID), {{EntryID, Year}}});
}

void TResidenceList::Load() {
  Clear();
  Stretched = false;
  if (!md) return;
  TFinItemList found;
  md->FindByEntryID(&found, ResProvinceEntryIDs(), false);
  for (TFinItem* item : found) {
    const TPaysList* pays = item->Pays();
    // A residence being deleted has gone for the records already.
    if (!pays || pays->Count() == 0 || !item->oEntry || item->Status().Contains(isBeingDeleted)) continue;
    // Only the year of the first pay is recorded. A residence lasts until the next one begins, so
    // no end is stored.
    Add(item->GetPartyId(), pays->Get(0)->Year(), item->oEntry->EntryID);
  }
  for (TPerson& p : fPeople) {
    TResidenceRec* first = nullptr;
    for (TResidenceRec& r : p.Recs)
      if (!first || r.Year <= first->Year) first = &r;
    // A first residence that starts in the future would leave the current year uncovered. With
    // CurYear 2024 and a first start in 2026, the record is moved to 2024; the item itself is
    // unchanged, and Stretched reports the difference.
    if (first && first->Year > CurYear) {
      first->Year = CurYear;
      Stretched = true;
    }
  }
}

std::int32_t TResidenceList::ReplaceByParty(std::int32_t) const {
  if (!md) return 0;
  std::int32_t id = 0;
  for (int i = 0; i < md->Participants.Count(); ++i) {
    const TParticipant* p = md->Participants.Get(i);
    if (p && p->fStatus == 1 && p->ID > 1) id = p->ID;
  }
  return id;
}

std::int32_t TResidenceList::Find(std::int32_t PeopleID, std::int32_t Year,
                                  bool AllowReplaceByPrincipal) const {
  const TPerson* person = FindPerson(PeopleID);
  if (!person || person->Recs.empty()) {
    // A principal never stands in for another principal, so this goes one level deep at most.
    if (!md || !AllowReplaceByPrincipal) return 0;
    const TParticipant* p = md->GetParticipantByID(PeopleID);
    if (!p || p->fStatus == 1) return 0;
    const std::int32_t other = ReplaceByParty(PeopleID);
    return other > 0 ? Find(other, Year, true) : 0;
  }
  // The latest record that has begun by Year wins. With records from 2020 and 2025, 2023 gives the
  // one of 2020. A year before all of them, such as 2018, falls back on the first record in the
  // list.
  const TResidenceRec* best = nullptr;
  for (auto r = person->Recs.rbegin(); r != person->Recs.rend(); ++r)
    if (r->Year <= Year && (!best || r->Year > best->Year)) best = &*r;
  return best ? best->EntryID : person->Recs.front().EntryID;
}

TFinItem* TResidenceList::FindItem(std::int32_t PeopleID, std::int32_t Year) const {
  std::int32_t E = Find(PeopleID, Year, false);
  if (E == 0) {
    E = Find(PeopleID, Year, true);
    PeopleID = ReplaceByParty(PeopleID);
  }
  if (E == 0 || !md) return nullptr;
  return md->FindByEntryIDOwned(std::vector<std::int32_t>{E}, PeopleID, false);
}

// An unknown province gives 0, the same result as a listed one without a sales tax, so callers
// cannot tell the two apart.
double TResidenceList::PSTRate(std::int32_t ProvinceID) {
  const TProvinceRow* r = FindProvinceRow(ProvinceID);
  return r ? StrToFloatDefDot(r->SalesTax, 0) : 0;
}

double TResidenceList::REstRate(std::int32_t ProvinceID) {
  const TProvinceRow* r = FindProvinceRow(ProvinceID);
  return r ? StrToFloatDefDot(r->RealEstGrowth, 0) : 0;
}

// ---------------------------------------------------------------------------------------------
// TPersonItems

void TPersonItems::AddItem(TFinItem* FinItem) {
  if (!FinItem) return;
  const TSharesList* owners = TFinItem::FindItemOwners(FinItem);
  // Two or more joint owners share the key -1; otherwise the first owner's ID is used, and 0 when
  // there is no owner.
  std::int32_t key = 0;
  if (CountOwnersWithFlags(owners, kOwnerFlagJoint) >= 2)
    key = -1;
  else if (owners && owners->Count() > 0 && owners->Get(0)->Party)
    key = owners->Get(0)->Party->ID;
  AddObject(ResKey(key), FinItem);
}

void TPersonItems::Load(std::int32_t EntryID) {
  if (!md || !md->Entries()) return;
  TEntry* e = md->Entries()->GetEntryByID(EntryID);
  if (!e) return;
  TFinItemList found;
  md->FindByEntry(&found, {e}, false);
  for (TFinItem* item : found) AddItem(item);
}

void TPersonItems::Load(TItemClass ItemClass) {
  if (!md || !ItemClass) return;
  TFinItemList found;
  md->FindByClass(&found, TItemClassAr{ItemClass}, false);
  for (TFinItem* item : found) AddItem(item);
}

// ---------------------------------------------------------------------------------------------
// TResidence

TItemClass TResidence::ClassInfo() { return ItemClassOf(icl::TResidence); }

namespace {

// The person's residence items, excluded ones left out.
std::vector<TFinItem*> ResidencesOf(TModelData* md, std::int32_t PeopleID) {
  std::vector<TFinItem*> r;
  if (!md) return r;
  TFinItemList found;
  md->FindByEntryIDOwned(&found, ResProvinceEntryIDs(), PeopleID, false);
  for (TFinItem* it : found) r.push_back(it);
  return r;
}
// The latest 31 December of the years of the last pays of the items; 0 when none has pays.
TDateTime LastRecordedDay(const std::vector<TFinItem*>& Items, const TFinItem* Except) {
  // The year is held between 1 and 9998 so that the date can be encoded and callers can still add
  // twelve months without passing the year 9999.
  TDateTime last = 0;
  for (const TFinItem* it : Items)
    if (it != Except && it->Pays() && it->Pays()->Count() > 0)
      last = std::max(last, TDateTime(EncodeDate(std::clamp(it->GetLastPayYear(), 1, 9998), 12, 31)));
  return last;
}
bool CorpOrTrust(const TModelData* md) { return md && (md->Product() == PROD_RJ || md->Product() == PROD_GQ); }

}  // namespace

TParticipant* TResidence::FindOwner() {
  const TSharesList* owners = FindItemOwners(this);
  return owners && owners->Count() > 0 ? dynamic_cast<TParticipant*>(owners->Get(0)->Party) : nullptr;
}

void TResidence::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  // For PROD_RJ and PROD_GQ the new residence keeps its own start; for the others it starts from
  // the current date.
  const TDateTime start = ToFinDate(CorpOrTrust(md) ? dtStart() : TDateTime(CurDate));
  if (!CorpOrTrust(md)) SetChanged();
  const TParty* owner = slOwners && slOwners->Count() > 0 ? slOwners->Get(0)->Party : nullptr;
  if (owner) SpecProps().SetValue("OWN", std::to_string(owner->ID));
  if (HasPays(this)) {
    ClearPays(1);
    const TDateTime last = owner ? LastRecordedDay(ResidencesOf(md, owner->ID), this) : 0;
    // The new residence goes one year after the last one recorded: with a last year of 2030 it
    // starts on 31 December 2031, unless its own start is later. This item is left out of the
    // search so it does not push itself back.
    SetdtStart(last > 0 ? std::max(TDateTime(IncMonth(last, 12)), start) : start);
    Pays()->Get(0)->SetYear(YearOf(dtStart()));
  }
  NotifyEdit();
}

void TResidence::NotifyEdit() {
  // Load takes the year from the first pay, so the pay must follow the start date before the
  // records are rebuilt.
  if (HasPays(this)) Pays()->Get(0)->SetYear(YearOf(dtStart()));
  // The person's Province describes the present, so a residence starting after the current year
  // does not change it.
  if (!(YearOf(dtStart()) > YearOf(ToFinDate(CurDate))) && md && Entry()) {
    TParticipant* p = md->GetParticipantByID(StrToIntDef(SpecProps().Values("OWN"), 0));
    const auto rows = ProvinceTable();
    for (std::size_t i = 0; p && i < rows.size(); ++i)
      if (rows[i].EntryID == Entry()->EntryID) p->Province = std::uint8_t(i + 1);
  }
  TFinItem::NotifyEdit();
  // The records follow the residence at once: a new one, a moved start, another owner.
  if (md && md->Residences) md->Residences->Load();
}

void TResidence::AfterIncludeExclude() {
  TFinItem::AfterIncludeExclude();
  if (md && md->Residences) md->Residences->Load();
}

void TResidence::BeforeDelete() {
  TFinItem::BeforeDelete();
  // With "NO" set, neither the other residences nor the records are touched; only the base class
  // has run by then.
  if (SpecProps().Values("ApplyBeforeDelete") == "NO" || !md) return;
  TDateTime D = ToFinDate(CurDate);
  // For these products the owner's birthday may lie in the future, and the remaining residence is
  // then needed only from that day.
  if (CorpOrTrust(md))
    if (const TParticipant* o = FindOwner(); o && ToFinDate(o->Birthday()) > D) D = ToFinDate(o->Birthday());
  TFinItem* P = nullptr;
  for (TFinItem* it : ResidencesOf(md, StrToIntDef(SpecProps().Values("OWN"), 0)))
    if (it != this && (!P || it->dtStart() < P->dtStart())) P = it;
  if (P) {
    // The earliest remaining residence is moved back to 1 January of D's year if it starts on D or
    // later, which closes the gap this one leaves. With D in June 2024 and a start in 2027, it
    // moves to 1 January 2024.
    if (!(D > P->dtStart())) P->SetdtStart(EncodeDate(YearOf(D), 1, 1));
    P->NotifyEdit();
    P->FinishEdit();
  }
  if (md->Residences) md->Residences->Load();
}

TItemClassAr TResidence::UsedByClasses() {
  if (md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS))
    return {ItemClassOf(icl::TLRIF), ItemClassOf(icl::TEstate), ItemClassOf(icl::TRRSP)};
  if (CorpOrTrust(md)) return {ItemClassOf(icl::TRJEmplIns)};
  return {};
}

// An empty result means no objection. The refusal comes only when the year after the last recorded
// one would pass the person's life expectancy, so there is no year left to record.
std::string TResidence::CanBeCreated(TModelData* md, std::int32_t PartyID) {
  const TParticipant* p = md ? md->GetParticipantByID(PartyID) : nullptr;
  if (!p) return "";
  const std::vector<TFinItem*> items = ResidencesOf(md, PartyID);
  if (items.empty()) return "";
  const TDateTime last = LastRecordedDay(items, nullptr);
  return last > 0 && IncMonth(last, 12) > p->LifeExp ? kAllYearsRecorded : "";
}

}  // namespace zq

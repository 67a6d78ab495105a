// The plan model's own participant operations: default cleared names and colours, creating
// corporations, joint ventures and corporate participants, and two small party queries.
#include <array>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_Config.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

namespace zq {

namespace {

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kPurple = 0xB000B0;

// The lowest and highest participant IDs of corporations, joint ventures and trusts.
constexpr std::int32_t kBodyIDFirst = 300;
constexpr std::int32_t kBodyIDLast = 999;

}  // namespace

// Replaces names by neutral ones built from a kind and a running number. Numbers follow list
// order, so reordering the participants changes who gets which name.
void TModelData::SetDefaultClearedNames() {
  int party = 1, corp = 1, jv = 1, psh = 1, trust = 1;
  std::array<int, 256> byRel{};
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!p) continue;
    // Done before the status tests, so the last name is emptied even for a participant who gets no
    // new first name.
    p->SetClearedLastName("");
    const std::uint8_t st = p->fStatus;
    const bool linked = p->IsLinkedToExternalPerson();
    if ((p->ID > 1 && (st == 1 || st == 2 || st == 3)) || (st == 40 && !linked)) {
      // The class is tested before the relationship, so a trust or corporation is named as such
      // whatever its fRelStatus.
      if (dynamic_cast<TTrust*>(p)) {
        p->SetClearedFirstName("Trust " + std::to_string(trust++));
      } else if (dynamic_cast<TCorporation*>(p)) {
        p->SetClearedFirstName("Corp " + std::to_string(corp++));
      } else if (p->fRelStatus == 160) {
        p->SetClearedFirstName("JV " + std::to_string(jv++));
      } else if (p->fRelStatus == 161) {
        p->SetClearedFirstName("PSh " + std::to_string(psh++));
      } else {
        if (st == 1) {
          p->SetClearedFirstName("Party " + std::to_string(party++));
        } else {
          // Each relationship has its own counter, raised before use so that it starts at 1.
          // RelStatuses is read at fRelStatus - 1, hence the range check; outside it the caption
          // is empty and only the number remains.
          const int n = ++byRel[p->fRelStatus];
          const std::string caption =
              (p->fRelStatus >= 1 && p->fRelStatus <= RelStatuses.size())
                  ? std::string(RelStatuses[p->fRelStatus - 1].Name)
                  : std::string();
          p->SetClearedFirstName(caption + " " + std::to_string(n));
        }
        // Status 40 keeps the empty last name set above.
        if (st != 40) p->SetClearedLastName("LN");
      }
    } else if (linked || st == 40) {
      // These names draw on the same counters as the first branch, so "Corp 2" or "Party 2" is not
      // given twice in one run.
      if (st == 60)
        p->SetClearedFirstName("Corp " + std::to_string(corp++));
      else if (st == 50)
        p->SetClearedFirstName("Trust " + std::to_string(trust++));
      else
        p->SetClearedFirstName("Party " + std::to_string(party++));
    }
  }
}

void TModelData::SetDefParticipantColor(TParticipant* Participant) {
  TParticipant* p = Participant;
  // k is one more than the number of other participants with the same relationship and gender,
  // wherever they stand in the list. Participant must not be nil.
  int k = 1;
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* o = Participants.Get(i);
    if (o && o->ID != p->ID && o->fRelStatus == p->fRelStatus && o->Gender == p->Gender) ++k;
  }
  const bool male = p->Gender == MALE;
  auto set = [&](int n) { p->SetColor(GetColorSetColor(std::uint8_t(n))); };
  if (p->fStatus == 1) {
    set(male ? (k == 1 ? 0 : 1) : (k == 1 ? 2 : 3));
  } else if (p->fRelStatus == 4 || p->fRelStatus == 5) {
    // Males take colours 4 to 8 for k 1 to 5 and 29 to 33 for k 6 to 10; the others take 9 to 13
    // and 34 to 38. From the eleventh on the colour is white.
    if (k >= 1 && k <= 5) set(male ? 3 + k : 8 + k);
    else if (k >= 6 && k <= 10) set(male ? 23 + k : 28 + k);
    else p->SetColor(kWhite);
  } else if (p->fRelStatus >= 6 && p->fRelStatus <= 9) {
    // Colours 14 to 18, with k still counted per gender, so a man and a woman who are each first
    // share 14.
    if (k >= 1 && k <= 5) set(13 + k);
    else p->SetColor(kWhite);
  } else if (p->fStatus == 10 || p->fStatus == 50) {
    // The colour follows the tax status in CurYear, so it can differ once the plan's current year
    // moves on.
    switch (p->TaxStatus(CurYear)) {
      case 100: set(21); break;
      case 101: set(22); break;
      case 102: set(23); break;
      case 103: set(24); break;
      case 104: set(25); break;
      case 105: set(26); break;
      case 106: set(28); break;
      case 107:
      case 108: set(27); break;
      case 109: set(28); break;
      default: p->SetColor(kPurple);
    }
  } else if (p->fStatus == 20) {
    set(19);
  } else {
    p->SetColor(kWhite);
  }
}

// Type 0 builds a corporation, 1 a joint venture with status 160, and any other value one with
// status 161. The plan owns the result; the returned pointer is borrowed.
TParticipant* TModelData::CreateCorporation(int aPartyType, bool aSetName) {
  std::unique_ptr<TParticipant> np;
  if (aPartyType == 0) {
    auto c = std::make_unique<TCorporation>();
    c->fStatus = 1;
    c->fRelStatus = 150;
    c->SetTaxStatusYear(CurYear);
    c->SetTaxStatus(150);
    c->DivFrequency = FREG_Monthly;
    np = std::move(c);
  } else {
    auto j = std::make_unique<TJointVenture>();
    j->fStatus = 1;
    j->fRelStatus = aPartyType == 1 ? 160 : 161;
    j->SetTaxStatusYear(CurYear);
    j->SetTaxStatus(160);
    j->SetBirthday(EncodeDate(CurYear - 1, 1, 1));
    np = std::move(j);
  }
  np->UID = std::uint32_t(NewUniqueID("Corp"));
  np->Gender = UNISEX;
  np->fFinYearEndMonth = 12;
  np->fFinYearEndDay = 31;

  // The next ID after the highest one of the range; when the range's top is taken, the lowest
  // free ID of the range, so that a body never takes an ID of the corporate participants
  // (1,000 and above). The first body of a plan takes 300.
  std::int32_t highest = kBodyIDFirst - 1;
  // Starts at 1 and counts existing corporations, so with two of them the new body is named
  // "Corp3". The new one is not in the list yet.
  int n = 1;
  std::array<bool, kBodyIDLast - kBodyIDFirst + 1> taken{};
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* p = Participants.Get(i);
    if (!p) continue;
    if (p->ID >= kBodyIDFirst && p->ID <= kBodyIDLast) {
      taken[std::size_t(p->ID - kBodyIDFirst)] = true;
      if (p->ID > highest) highest = p->ID;
    }
    if (dynamic_cast<const TCorporation*>(p)) ++n;
  }
  std::int32_t id = 0;
  // With 304 as the highest ID the next is 305, even if 302 is free. Gaps are filled only once 999
  // is in use.
  if (highest < kBodyIDLast) {
    id = highest + 1;
  } else {
    for (std::size_t i = 0; i < taken.size() && id == 0; ++i)
      if (!taken[i]) id = kBodyIDFirst + std::int32_t(i);
  }
  // Thrown before the body is added, so the participant list is unchanged and the unique_ptr frees
  // the object.
  if (id == 0) throw Exception("The limit of participants has been reached");
  np->ID = id;
  if (aSetName) np->fFirstName = "Corp" + std::to_string(n);
  np->LifeExp = EncodeDate(CurYear + 50, 12, 31);

  // Taken before the move, which leaves np empty.
  TParticipant* raw = np.get();
  Participants.Add(std::move(np));
  AddLog(MDL_PNEW, raw->UID, true);
  // Comes after Add because the value item is created from the participant's ID alone. Status 160
  // gets no such item.
  if (raw->fRelStatus != 160) CreateCorpValue(raw);
  return raw;
}

// The new participant is not added to the plan: the caller owns it and has to add it.
std::unique_ptr<TCorpParticipant> TModelData::CreateCorpParticipant(std::uint8_t aRelStatus,
                                                                    bool aSetName) {
  auto p = std::make_unique<TCorpParticipant>();
  p->fStatus = 40;
  p->fRelStatus = aRelStatus;
  p->UID = std::uint32_t(NewUniqueID("Party"));
  // The ID repeats the UID instead of being drawn from the range that CreateCorporation uses.
  p->ID = std::int32_t(p->UID);
  // The confidentiality setting and the count for the name come from the current model when there
  // is one, which need not be this model.
  TModelData* md = CurrentModel ? CurrentModel : this;
  p->KeepConfidential = md->isKeepConfidential;
  if (aSetName) {
    int n = 1;
    for (int i = 0; i < md->Participants.Count(); ++i)
      if (dynamic_cast<const TCorpParticipant*>(md->Participants.Get(i))) ++n;
    p->fFirstName = "Party" + std::to_string(n);
  }
  return p;
}

void TModelData::CreateCorpValue(TParticipant* Corp) {
  TModelData* md = CurrentModel ? CurrentModel : this;
  // A chart without the corporation-value entry has no item to add.
  if (!md->Entries() || !md->Entries()->GetEntryByID(189)) return;
  TFinItem* item = md->AddEntry(nullptr, 189, Corp->ID);
  if (auto* value = ItemAs<TCorpValue>(item); value && Corp->fRelStatus == 161) value->InclGdwl = false;
}

// Adds up the party's part of each listed income item: 50,000 at a share of 40 percent counts as
// 20,000.
double TModelData::GetPartyIncomeForYear(std::int32_t PartyID, std::int32_t Year,
                                         bool CurrentAsPrevious) {
  TFinItemList items;
  FindByEntryIDOwned(&items,
                     {601, 602, 604, 608, 809, -1791, -1797, -1803, -1809, -1815, 612, 613, 614, -817},
                     PartyID, false);
  double sum = 0;
  for (TFinItem* item : items) {
    if (const TPay* p = item->PayByYear(Year)) {
      sum += p->Val() * p->ShareVal(PartyID) / 100;
    } else if (CurrentAsPrevious && Year < CurYear) {
      const TPay* first = item->GetFirstEnabledPay();
      if (first && first->Year() == CurYear) sum += first->Val() * first->ShareVal(PartyID) / 100;
    }
  }
  return sum;
}

// One principal with tax status 9 in the year is enough, and products other than PROD_KXUS give
// false without looking.
bool TModelData::IsJointTaxReturn(std::int32_t aYear) const {
  if (FProduct != PROD_KXUS) return false;
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* p = Participants.Get(i);
    if (IsPrincipalParty(p) && p->TaxStatus(aYear) == 9) return true;
  }
  return false;
}

// Gives nil when no participant has the UID; empty slots in the list are skipped.
TParticipant* TModelData::GetParticipantByUID(std::uint32_t UID) const {
  for (int i = 0; i < Participants.Count(); ++i)
    if (TParticipant* p = Participants.Get(i); p && p->UID == UID) return p;
  return nullptr;
}

}  // namespace zq

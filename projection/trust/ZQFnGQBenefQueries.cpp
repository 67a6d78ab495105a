// The settlors and beneficiaries of a trust: who they are, their percentages, the contingent
// income beneficiaries who take a dead beneficiary's share, and the percentage of its pool an
// allocation receives in a year.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace {

// The trust's distributions item.
constexpr std::int32_t kTrustDistributionsEntry = -8896;
// A new income beneficiary item.
constexpr std::int32_t kIncomeBenefEntry = 5869;

std::vector<TTrBeneficiary*> Beneficiaries(TModelData& md, std::int32_t TrustID) {
  return md.OwnedItemsAs<TTrBeneficiary>(icl::TTrBeneficiary, TrustID, true);
}
std::vector<TIncomeTrBenef*> IncomeBenefsExactly(TModelData& md, std::int32_t TrustID) {
  return md.OwnedItemsAs<TIncomeTrBenef>(icl::TIncomeTrBenef, TrustID, false);
}
std::vector<TTrSettlor*> Settlors(TModelData& md, std::int32_t TrustID) {
  return md.OwnedItemsAs<TTrSettlor>(icl::TTrSettlor, TrustID, false);
}

// A contingent beneficiary named in a "ContBenef" text must be a participant of the plan; a
// temporary party of the text names nobody the trust could pay.
bool IsPlanParticipant(const TModelData& md, const TParty* X) {
  // The UID lookup must return this very object, so a party that only carries a participant's UID
  // is refused as well.
  return X && X->UID != 0 && md.GetParticipantByUID(X->UID) == X;
}

// The first item naming the party's UID; -1 when none.
template <class T>
int IndexOfBeneficiaryParty(const std::vector<T*>& List, std::uint32_t UID) {
  // A linear search in list order, so with two items for one party the earlier one wins; callers
  // use the result as an index only after testing it for negative.
  for (std::size_t i = 0; i < List.size(); ++i)
    if (List[i]->ParticipantUID == UID) return static_cast<int>(i);
  return -1;
}

}  // namespace

// The result can be null, so the allocation and cash-pay steps test it before asking for an
// allocation of some income type.
TTrustDistributions* TModelData::GQTrustGetAlloc(const TParticipant* Trust) {
  if (!Trust) return nullptr;
  return ItemAs<TTrustDistributions>(FindByEntryIDOwned({kTrustDistributionsEntry}, Trust->ID, false));
}

// A party who holds several beneficiary items appears once, at the place of its first item, and
// items whose UID finds no participant are passed over.
void TModelData::GetBeneficiariesList(std::int32_t TrustID, std::vector<TParticipant*>& List) {
  List.clear();
  for (TTrBeneficiary* b : Beneficiaries(*this, TrustID)) {
    TParticipant* p = GetParticipantByUID(b->ParticipantUID);
    if (p && std::find(List.begin(), List.end(), p) == List.end()) List.push_back(p);
  }
}

// A settlor whose life expectancy ends in Year itself still counts as living. Unlike
// GetBeneficiariesList, this does not merge repeated parties, so two settlor items for one person
// give two entries.
void TModelData::PopulateSettlorsList(std::vector<TParticipant*>& List, std::int32_t TrustID, std::int32_t Year) {
  List.clear();
  for (TTrSettlor* s : Settlors(*this, TrustID))
    if (TParticipant* p = GetParticipantByUID(s->ParticipantUID); p && p->LifeExpYear() >= Year) List.push_back(p);
}

// Splits the allocation equally by head: four settlors get 25 each. Without settlors the loop does
// not run, so the division by the list's size never meets zero.
void TModelData::PopulateAllocateTo(TSharesList& List, std::int32_t TrustID) {
  List.Clear();
  std::vector<TParticipant*> settlors;
  PopulateSettlorsList(settlors, TrustID, -1);
  for (TParticipant* p : settlors) List.AddShare(p, 100.0 / double(settlors.size()));
}

// Looks only at the first settlor item; if its UID finds no participant, later settlors are not
// tried.
TParticipant* TModelData::GetTrustSettlor(std::int32_t TrustID) {
  const std::vector<TTrSettlor*> s = Settlors(*this, TrustID);
  return s.empty() ? nullptr : GetParticipantByUID(s.front()->ParticipantUID);
}

bool TModelData::IsPartyTrustSettlor(std::uint32_t PartyUID, std::int32_t TrustID) {
  for (TTrSettlor* s : Settlors(*this, TrustID))
    if (s->ParticipantUID == PartyUID) return true;
  return false;
}

bool TModelData::IsPartyTrustBenef(std::uint32_t PartyUID, std::int32_t TrustID) {
  for (TTrBeneficiary* b : Beneficiaries(*this, TrustID))
    if (b->ParticipantUID == PartyUID) return true;
  return false;
}

bool TModelData::IsPartyTrustIncomeBenef(std::uint32_t PartyUID, std::int32_t TrustID) {
  return GetPartyTrustIncBenefEntry(PartyUID, TrustID) != nullptr;
}

TIncomeTrBenef* TModelData::GetPartyTrustIncBenefEntry(std::uint32_t PartyUID, std::int32_t TrustID) {
  for (TIncomeTrBenef* b : OwnedItemsAs<TIncomeTrBenef>(icl::TIncomeTrBenef, TrustID, true))
    if (b->ParticipantUID == PartyUID) return b;
  return nullptr;
}

TCapitalTrBenef* TModelData::GetPartyTrustCapBenefEntry(std::uint32_t PartyUID, std::int32_t TrustID) {
  for (TCapitalTrBenef* b : OwnedItemsAs<TCapitalTrBenef>(icl::TCapitalTrBenef, TrustID, true))
    if (b->ParticipantUID == PartyUID) return b;
  return nullptr;
}

// A party without an income item gives -1, which keeps it apart from a beneficiary entered at 0
// percent. Test for a negative result before adding percentages up; the capital counterpart below
// gives 0 instead.
std::int32_t TModelData::GetPartyTrustBenefIncomePercent(std::uint32_t PartyUID, std::int32_t TrustID) {
  const TIncomeTrBenef* b = GetPartyTrustIncBenefEntry(PartyUID, TrustID);
  return b ? b->fPercentageInterest : -1;
}

std::int32_t TModelData::GetPartyTrustBenefCapitalPercent(std::uint32_t PartyUID, std::int32_t TrustID) {
  const TCapitalTrBenef* b = GetPartyTrustCapBenefEntry(PartyUID, TrustID);
  return b ? b->fPercentageInterest : 0;
}

// The map is keyed by participant ID, not by the UID the items hold. Entries of zero percent are
// left out, and a second item for the same party replaces the first one's percentage instead of
// adding to it.
void TModelData::GetTrustCapitalBeneficiaries(std::int32_t TrustID, std::map<std::int32_t, double>& Owners) {
  Owners.clear();
  for (TCapitalTrBenef* b : OwnedItemsAs<TCapitalTrBenef>(icl::TCapitalTrBenef, TrustID, true))
    if (TParticipant* p = GetParticipantByUID(b->ParticipantUID); p && b->fPercentageInterest > 0)
      Owners[p->ID] = b->fPercentageInterest;
}

bool TModelData::TrustHasDisabledBenefs(std::int32_t TrustID) {
  for (TTrBeneficiary* b : Beneficiaries(*this, TrustID))
    if (const TParticipant* p = GetParticipantByUID(b->ParticipantUID); p && p->fDisabled) return true;
  return false;
}

// Benefs is added to, not cleared. Each name carries its beneficiary item rather than the
// participant, so someone with both an income and a capital item is listed twice, each time with a
// different object.
void TModelData::GQGetBenefsList(std::int32_t TrustID, TStringList& Benefs) {
  auto addNames = [&](icl::TItemClassId Class, TStringList& To) {
    for (TTrBeneficiary* b : OwnedItemsAs<TTrBeneficiary>(Class, TrustID, false))
      if (const TParticipant* p = GetParticipantByUID(b->ParticipantUID)) To.AddObject(p->GetFirstName(), ItemObject(b));
  };
  // The income beneficiaries are sorted with what the list held; the capital beneficiaries are
  // sorted on their own and follow them whatever their names.
  addNames(icl::TIncomeTrBenef, Benefs);
  Benefs.Sort();
  TStringList capital;
  addNames(icl::TCapitalTrBenef, capital);
  capital.Sort();
  for (int i = 0; i < capital.Count(); ++i) Benefs.AddObject(capital[i], capital.Objects(i));
}

// The default heirs of Benef's share are the other income beneficiaries, in proportion to their
// own percentages. With 40/30/30 and Benef holding 40, each of the others gets 30 * 100 / 60 = 50.
std::unique_ptr<TSharesList> TModelData::GQGetDefaultContBenefs(std::int32_t TrustID, const TTrBeneficiary* Benef) {
  auto r = std::make_unique<TSharesList>();
  if (!Benef) return r;
  const std::vector<TIncomeTrBenef*> benefs = IncomeBenefsExactly(*this, TrustID);
  const double held = Benef->fPercentageInterest;
  for (TIncomeTrBenef* b : benefs) {
    if (b->ItemID() == Benef->ItemID()) continue;
    TParticipant* p = GetParticipantByUID(b->ParticipantUID);
    if (!p) continue;
    double share;
    // At 100 percent held nothing is left to scale by and the divisor would be zero, so the
    // branches below share equally by head instead.
    if (held < 100) share = b->fPercentageInterest * 100.0 / (100.0 - held);
    else if (benefs.size() < 2) share = 100;
    else share = 100.0 / double(benefs.size() - 1);
    // Rounding to two decimals means the shares need not add up to exactly 100: three equal heirs
    // get 33.33 each, 99.99 together.
    r->AddShare(p, RoundToDecimals(share, 2));
  }
  return r;
}

// Brings each trust's contingent items into line with the "ContBenef" texts of its regular income
// beneficiaries by mark and sweep: marks are cleared, parties still named are marked or given a
// new item, and whatever stays unmarked is deleted.
void TModelData::GQRefreshContingentBeneficiaries() {
  std::vector<TParticipant*> parties;
  for (int i = 0; i < Participants.Count(); ++i)
    if (TParticipant* p = Participants.Get(i); p && p->fStatus == 1) parties.push_back(p);
  for (TParticipant* trust : parties) {
    std::vector<TIncomeTrBenef*> regular = IncomeBenefsExactly(*this, trust->ID);
    std::vector<TIncomeTrBenef*> contingents;
    // Runs backwards because erasing an element shifts only those after it, which have already
    // been visited.
    for (std::size_t i = regular.size(); i-- > 0;)
      if (regular[i]->Contingent) {
        regular[i]->CheckPassed = false;
        contingents.push_back(regular[i]);
        regular.erase(regular.begin() + std::ptrdiff_t(i));
      }
    for (TIncomeTrBenef* B : regular) {
      TSharesList named;
      const std::string text = B->SpecProps().Values("ContBenef");
      if (!text.empty()) named.SetAsString(text, Participants);
      for (int k = 0; k < named.Count(); ++k) {
        const TParty* X = named.Get(k)->Party;
        if (!IsPlanParticipant(*this, X)) continue;
        const int iC = IndexOfBeneficiaryParty(contingents, X->UID);
        const int iB = IndexOfBeneficiaryParty(regular, X->UID);
        // The party now has a regular item, so its contingent one is redundant. It leaves the
        // vector before it is deleted, so later searches and the final sweep cannot touch it.
        if (iB >= 0 && iC >= 0) {
          TIncomeTrBenef* gone = contingents[std::size_t(iC)];
          contingents.erase(contingents.begin() + iC);
          DeleteFinItemX(gone, true, true);
        } else if (iC >= 0) {
          contingents[std::size_t(iC)]->CheckPassed = true;
        } else if (iB < 0) {
          // The new item starts at 0 percent and already marked. Adding it to contingents lets the
          // next beneficiary who names the same party find it, so no duplicate is created and the
          // sweep spares it.
          auto* c = ItemAs<TIncomeTrBenef>(AddEntry(nullptr, kIncomeBenefEntry, trust->ID));
          if (!c) continue;
          c->TrustUID = trust->UID;
          c->ParticipantUID = X->UID;
          c->RelToSettlor = 0;
          c->SetPercentageInterest(0);
          c->Contingent = true;
          c->CheckPassed = true;
          c->EncodeSpecProps();
          contingents.push_back(c);
        }
      }
    }
    for (std::size_t i = contingents.size(); i-- > 0;)
      if (!contingents[i]->CheckPassed) DeleteFinItemX(contingents[i], true, true);
  }
}

// Starts from the allocation's entered percentage and adds what the beneficiary takes over from
// dead ones. Entered at 30, and holding a 50 percent share of a dead beneficiary entered at 40, it
// receives 30 + 50 * 40 / 100 = 50.
double TModelData::GetPartyTrustBenefIncomePercentForYear(const TTrBenefAllocation* Alloc, std::int32_t Year) {
  if (!Alloc) return 0;
  double r = Alloc->fInpPcnt;
  const auto* parent = ItemAs<TTrustDistributionsToBeneficiary>(Alloc->Parent());
  const auto* B0 = ItemAs<TIncomeTrBenef>(Alloc->Parent());
  const bool notBusiness = Alloc->IncomeType != TIT_BUSINCOME;
  // The allocation does not hang on an income beneficiary, so there is no death to consider and no
  // share to inherit.
  if (!B0) {
    const auto* T = parent ? dynamic_cast<const TTrust*>(GetParticipantByUID(parent->TrustUID)) : nullptr;
    if (T && T->IncomeAllocatedToSettlor() && notBusiness) return 100;
    return r;
  }
  const TParticipant* person = GetParticipantByUID(B0->ParticipantUID);
  // Tested before the settlor rule below, so a dead beneficiary gets 0 even where that rule would
  // give 100. The year of death itself still counts as alive.
  if (person && person->LifeExpYear() < Year) return 0;
  const auto* T = dynamic_cast<const TTrust*>(GetParticipantByUID(B0->TrustUID));
  if (!T) return r;
  if (T->IncomeAllocatedToSettlor() && notBusiness) return 100;
  for (TIncomeTrBenef* B : IncomeBenefsExactly(*this, T->ID)) {
    if (B->ItemID() == B0->ItemID()) continue;
    const TParticipant* bp = GetParticipantByUID(B->ParticipantUID);
    // Only beneficiaries who died before Year pass anything on; the living keep their own
    // allocation.
    if (!bp || bp->LifeExpYear() >= Year) continue;
    // B has died: its contingents take its allocation.
    std::unique_ptr<TSharesList> K;
    const std::string text = B->SpecProps().Values("ContBenef");
    // A text replaces the default heirs altogether; the two are not combined.
    if (text.empty()) K = GQGetDefaultContBenefs(T->ID, B);
    else {
      K = std::make_unique<TSharesList>();
      K->SetAsString(text, Participants);
    }
    // The percentage passed on is the dead beneficiary's own for the same income type; without
    // such an allocation it is 0 and nothing moves.
    const TTrBenefAllocation* A = B->GetAllocItem(Alloc->IncomeType);
    const double pcnt = A ? A->fInpPcnt : 0;
    if (person) r += K->ShareVal(person) * pcnt / 100;
    int alive = 0;
    for (int i = 0; i < K->Count(); ++i)
      if (const TParty* q = K->Get(i)->Party; q && q->LifeExpYear() >= Year) ++alive;
    // With every contingent alive there is no share to reassign, and with none alive the division
    // by alive would fail, so both cases are skipped.
    if (alive > 0 && alive < K->Count())
      for (int i = 0; i < K->Count(); ++i)
        if (const TParty* q = K->Get(i)->Party; q && q->LifeExpYear() < Year)
          r += K->Get(i)->Share / alive * pcnt / 100;
  }
  return r;
}

}  // namespace zq

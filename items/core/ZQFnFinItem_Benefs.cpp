// The beneficiaries of an item: the record lists, their text form in the settings, the active
// beneficiaries worked out by life expectancy, wills and joint tenancy, and the default
// beneficiaries of an ownership child.

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

namespace {

// The participants of a model; an empty list without a model.
const TParticipantList& ModelParties(const TModelData* md) {
  // The reference returned must outlive the call, so the empty case needs a static list rather
  // than a temporary.
  static const TParticipantList kNone;
  return md ? md->Participants : kNone;
}

bool IsBodyProduct(const TModelData* md) {
  return md && (md->Product() == PROD_RJ || md->Product() == PROD_GQ);
}

bool IsPersonalProduct(const TModelData* md) {
  return md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS);
}

// A temporary record list whose records go with it.
struct TOwnedBenefs {
  // TBenefList holds plain pointers, so the records have to be freed through ClearBenefs before
  // the list itself goes. The destructor does this, and copying is barred because two copies would
  // free the same records.
  std::unique_ptr<TBenefList> List;
  explicit TOwnedBenefs(TFinItem* owner = nullptr) : List(std::make_unique<TBenefList>(owner)) {}
  ~TOwnedBenefs() { TFinItem::ClearBenefs(List.get()); }
  TOwnedBenefs(const TOwnedBenefs&) = delete;
  TOwnedBenefs& operator=(const TOwnedBenefs&) = delete;
};

// Frees the record at Index and removes its place.
void FreeBenefAt(TBenefList& lst, int Index) {
  // The local pointer takes the record over and destroys it on return, after its place has been
  // removed from the list.
  std::unique_ptr<TBenef> gone(lst.Get(Index));
  lst.Delete(Index);
}

// Keeps only the entries of household participants (status 1 to 3) and repairs the shares.
void KeepHouseholdEntries(TSharesList& sl) {
  // Walking from the end keeps the indexes still to be visited unchanged by a Delete.
  for (int i = sl.Count() - 1; i >= 0; --i) {
    const auto* p = dynamic_cast<const TParticipant*>(sl.Get(i)->Party);
    if (!p || p->fStatus < 1 || p->fStatus > 3) sl.Delete(i);
  }
  sl.Validate(-1, 2);
}

// The first estate item the party owns, excluded items left out; nil when none.
TFinItem* EstateOwnedBy(TModelData* md, std::int32_t PartyID) {
  if (!md) return nullptr;
  TFinItemList found;
  md->FindByClassOwned(&found, {ItemClassOf(icl::TEstate)}, PartyID, false);
  return found.Empty() ? nullptr : found.Get(0);
}

bool IsHouseholdParticipant(const TParty* party) {
  const auto* p = dynamic_cast<const TParticipant*>(party);
  return p && p->fStatus >= 1 && p->fStatus <= 3;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBenefList, TDSPBenefList

void TBenefList::Put(int Index, TBenef* Item) {
  // Get runs first and its result is dropped, so an index it rejects never reaches the subscript
  // below. The pointer previously in the place is overwritten, not freed; the caller must have
  // taken it.
  Get(Index);
  fItems[std::size_t(Index)] = Item;
}

int TBenefList::IndexOf(const TBenef* Item) const {
  for (std::size_t k = 0; k < fItems.size(); ++k)
    if (fItems[k] == Item) return int(k);
  return -1;
}

// Matches by participant ID, not by address, so another object with the same ID is found too.
// Empty places and records without a participant are passed over.
TBenef* TBenefList::Find(const TParty* Party) const {
  if (!Party) return nullptr;
  for (TBenef* b : fItems)
    if (b && b->Participant && b->Participant->ID == Party->ID) return b;
  return nullptr;
}

int TDSPBenefList::Add(TBenef* Item) {
  const int at = TBenefList::Add(Item);
  // A stable sort: records of one date stay in the order they were added.
  std::stable_sort(fItems.begin(), fItems.end(), [](const TBenef* a, const TBenef* b) {
    // An empty place sorts as date 0.
    return (a ? a->DspDate() : 0) < (b ? b->DspDate() : 0);
  });
  return at;
}

bool TDSPBenefList::DeleteBenefFromToDate(std::int32_t YearFrom, std::int32_t YearTo) {
  bool removed = false;
  for (int k = Count() - 1; k >= 0; --k) {
    const TBenef* b = Get(k);
    if (!b) continue;
    int year = YearOf(b->DspDate());
    // A gift counts for the year before its date. With the range 2030 to 2032, a gift dated 2033
    // is removed and one dated 2030 stays, since it counts for 2029.
    if (b->DspType == DSPGIVE) --year;
    if (year >= YearFrom && year <= YearTo) {
      FreeBenefAt(*this, k);
      removed = true;
    }
  }
  return removed;
}

void TDSPBenefList::Notify() {
  // Frees whatever follows a record that is neither DSPNONE nor DSPGIVE; the record itself stays.
  // Going on down to the start means the earliest such record decides: gift, sale, gift, sale ends
  // as gift, sale.
  for (int k = Count() - 1; k >= 0; --k) {
    const TBenef* b = Get(k);
    if (b && b->DspType != DSPNONE && b->DspType != DSPGIVE)
      while (Count() > k + 1) FreeBenefAt(*this, Count() - 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Lists and their text form

void TFinItem::ClearBenefs(TBenefList* lst) {
  if (!lst) return;
  for (int k = lst->Count() - 1; k >= 0; --k) {
    std::unique_ptr<TBenef> gone(lst->Get(k));
    // The place is emptied before the record is destroyed at the end of the pass, so the list
    // never points at a freed record.
    lst->Put(k, nullptr);
  }
  lst->Clear();
}

void TFinItem::ClearBenefs(std::unique_ptr<TBenefList>& lst, TFinItem* FinItem) {
  // Afterwards the list exists and is empty. FinItem matters only when a list has to be created;
  // an existing list object is reused.
  if (lst)
    ClearBenefs(lst.get());
  else
    lst = std::make_unique<TBenefList>(FinItem);
}

void TFinItem::StrToBenefsX(const TParticipantList& Parties, const std::string& str,
                            TBenefList& lst) {
  // Whatever the list held is freed first, so an empty string leaves it empty.
  ClearBenefs(&lst);
  std::string rest = str;
  while (!rest.empty()) {
    const std::string piece = ExtractToken(rest, "/");
    auto b = std::make_unique<TBenef>();
    TBenef* raw = b.get();
    // The list takes the record before decoding, so if Decode throws, the record is still
    // reachable and is freed with the others.
    lst.Add(b.release());
    raw->Decode(piece, Parties);
  }
}

void TFinItem::StrToBenefsX(const TParticipantList& Parties, const std::string& str,
                            std::unique_ptr<TBenefList>& lst) {
  if (!lst) lst = std::make_unique<TBenefList>();
  StrToBenefsX(Parties, str, *lst);
}

std::string TFinItem::BenefsToStrX(const TBenefList* lst) {
  std::string r;
  if (!lst) return r;
  for (const TBenef* b : *lst) {
    if (!r.empty()) r += "/";
    if (b) r += b->Encode();
  }
  return r;
}

void TFinItem::ClearBenefsX() {
  // The records go first, then the list. With the list gone, the next call of Benefs() rebuilds it
  // from the settings.
  ClearBenefs(lBenefs.get());
  lBenefs.reset();
}

void TFinItem::ClearActBenefsX() {
  ClearBenefs(lBenefsAct.get());
  lBenefsAct.reset();
}

TBenefList* TFinItem::Benefs() {
  // Built on first use. StrToBenefs creates the list as its first step and later reuses the same
  // object, but frees the records, so record pointers do not survive a rebuild.
  if (!lBenefs) StrToBenefs(true, false);
  return lBenefs.get();
}

TDSPBenefList* TFinItem::lDSPBenefList() {
  if (!fDSPBenefList) DSPStrToBenefs();
  return fDSPBenefList.get();
}

void TFinItem::ClearAndFreeDSPBenefList() {
  lSpecProps->SetValue("DSP", "");
  ClearDSPBenefList();
  fDSPBenefList.reset();
  DSPStrToBenefs();
}

// If no list exists yet, Benefs() first builds one from this same setting, so what is written back
// holds records for the current payers and their successors only.
void TFinItem::BenefsToStr() { lSpecProps->SetValue("Benef", BenefsToStrX(Benefs())); }

// ---------------------------------------------------------------------------------------------
// Rebuilding the beneficiaries

void TFinItem::StrToBenefs(bool CheckPays, bool UseDefaults) {
  // The active list is derived from this one, so both are dropped together. Without CheckPays the
  // setting is taken as it stands; with it, the list gets one record per payer or successor, and a
  // stored record for somebody else is left out.
  ClearBenefs(lBenefs, this);
  ClearActBenefsX();
  const TParticipantList& parties = ModelParties(md);
  if (!CheckPays) {
    StrToBenefsX(parties, lSpecProps->Values("Benef"), *lBenefs);
    return;
  }

  // The payer participants, in pay and payer order.
  std::vector<TParticipant*> owners;
  auto known = [&](const TParticipant* p) {
    return std::find(owners.begin(), owners.end(), p) != owners.end();
  };
  if (lPays)
    for (const TPay* pay : *lPays)
      for (int k = 0; k < pay->Count(); ++k) {
        auto* p = dynamic_cast<TParticipant*>(pay->Get(k)->Party);
        // Status 40 can enter only here, as a payer; successors are admitted below only with
        // status 1 to 3.
        if (p && (p->fStatus == 1 || p->fStatus == 2 || p->fStatus == 3 || p->fStatus == 40) &&
            !known(p))
          owners.push_back(p);
      }

  // A working copy of the stored records, freed on return; what is kept from it is copied over
  // with Assign.
  TOwnedBenefs stored(this);
  StrToBenefsX(parties, lSpecProps->Values("Benef"), *stored.List);

  // The list of parties grows while successors named by a record join it.
  for (std::size_t k = 0; k < owners.size(); ++k) {
    // The loop runs by index because push_back may move the vector's storage, which would break
    // iterators. It ends even when two owners name each other, since known() admits each
    // participant once.
    TParticipant* P = owners[k];
    auto rec = std::make_unique<TBenef>();
    rec->Participant = P;
    // An owner without a stored record keeps this bare one, with only the participant and the flag
    // set.
    rec->EstDbt = true;
    TBenef* nb = rec.get();
    lBenefs->Add(rec.release());

    if (UseDefaults) {
      // With UseDefaults, an estate item of the owner supplies the records in place of the list
      // read so far.
      if (TFinItem* estate = EstateOwnedBy(md, P->ID)) {
        StrToBenefsX(parties, estate->SpecProps().Values("Benef"), *stored.List);
        for (TBenef* b : *stored.List) {
          if (!b) continue;
          KeepHouseholdEntries(*b);
          if (b->Contingent) KeepHouseholdEntries(*b->Contingent);
        }
      }
    }

    const TBenef* R = stored.List->FindByParticipant(P);
    if (!R) continue;
    nb->Assign(R);
    auto addSuccessors = [&](const TSharesList& sl) {
      for (int j = 0; j < sl.Count(); ++j) {
        auto* s = dynamic_cast<TParticipant*>(sl.Get(j)->Party);
        if (IsHouseholdParticipant(s) && !known(s)) owners.push_back(s);
      }
    };
    // Successors are followed through both the primary and the contingent shares, so each of them
    // gets a record of its own in a later pass.
    addSuccessors(*R);
    if (R->Contingent) addSuccessors(*R->Contingent);
  }
}

// ---------------------------------------------------------------------------------------------
// Active beneficiaries

TBenefList* TFinItem::GetBenefsAct() {
  if (lBenefsAct) return lBenefsAct.get();
  // This must come before the active list is created: Benefs() may run StrToBenefs, which clears
  // the active list.
  TBenefList* benefs = Benefs();
  lBenefsAct = std::make_unique<TBenefList>(this);
  const bool bodies = IsBodyProduct(md);
  const TParticipantList& parties = ModelParties(md);

  int firstDeath = 0;
  for (const TBenef* b : *benefs)
    if (b && b->Participant) {
      // 0 stands for no death found yet. If it stays 0, the pay filter further down lets only the
      // first pay through.
      const int y = b->Participant->LifeExpYear();
      if (firstDeath == 0 || y < firstDeath) firstDeath = y;
    }

  // Joint tenancy is asked once, and only when a record needs it.
  int jointTenancy = -1;
  auto isJT = [&] {
    if (jointTenancy < 0) jointTenancy = GetIsJTWROS(-1) ? 1 : 0;
    return jointTenancy == 1;
  };

  for (const TBenef* B : *benefs) {
    if (!B) continue;
    // Without a will, a body product or joint tenancy, the active record stays but receives no
    // shares.
    const bool willMode =
        bodies || (B->Participant && md && md->HasWill(B->Participant->ID));
    auto A = std::make_unique<TBenef>();
    A->Assign(B);
    // The copy keeps the record's own fields, such as its participant; only the shares and
    // contingent shares are emptied, to be worked out again below.
    A->TSharesList::Clear();
    A->Contingent.reset();

    if (B->Participant && (willMode || isJT())) {
      const TParticipant* owner = B->Participant;
      const TDateTime D = owner->LifeExp;
      // When a successor dies: a deceased spouse's estate (status 10 or 50) passes with the
      // partner of the owner.
      auto deathOf = [&](const TParty* party) {
        const auto* p = dynamic_cast<const TParticipant*>(party);
        if (p && (p->fStatus == 10 || p->fStatus == 50)) {
          const std::uint8_t ts = p->TaxStatus(-1);
          const TParticipant* partner = nullptr;
          if (ts == 100)
            partner = TBenef::GetPartnerByTaxStatus(owner->ID, parties, {1}, -1);
          else if (ts == 101)
            partner = TBenef::GetPartnerByTaxStatus(owner->ID, parties, {2}, -1);
          if (partner) return partner->LifeExp;
        }
        // Also the answer when no partner is found or the tax status is neither 100 nor 101.
        return party->LifeExp;
      };
      std::vector<const TPayer*> counting;
      for (int k = 0; k < B->Count(); ++k) {
        const TPayer* s = B->Get(k);
        // A successor counts only with a share that is not negative and a birth no later than the
        // owner's death. A share of 0 still counts.
        if (s->Share >= 0 && s->Party && s->Party->fBirthday <= D) counting.push_back(s);
      }
      // Stays true only if every counting successor dies no later than the owner; a death on the
      // same date counts as not surviving.
      bool ownerOutlives = true;
      for (const TPayer* s : counting)
        if (deathOf(s->Party) > D) ownerOutlives = false;

      for (const TPayer* S : counting) {
        // A body product passes its shares on regardless of life expectancy; otherwise the
        // successor must die after the owner.
        if (bodies || D < deathOf(S->Party)) {
          A->AddShare(S->Party, S->Share)->Props = S->Props;
        } else if (willMode && B->Contingent) {
          // The share of a dead successor goes by the contingent list, except under joint tenancy
          // with at least one survivor, where it is spread over the primary list itself.
          const TSharesList* source =
              (ownerOutlives || !isJT()) ? B->Contingent.get() : static_cast<const TSharesList*>(B);
          for (int j = 0; j < source->Count(); ++j) {
            const TPayer* Q = source->Get(j);
            // The takers must be born by the owner's death and outlive it. Their percentage
            // applies to the dead successor's share: 50 percent of a share of 40 adds 20.
            if (Q->Share >= 0 && Q->Party && Q->Party->fBirthday <= D && Q->Party->LifeExp > D)
              A->AddShare(Q->Party, Q->Share / 100 * S->Share)->Props = Q->Props;
          }
        }
      }
    }
    // Added even without shares, so at this point each record has an active counterpart.
    lBenefsAct->Add(A.release());
  }

  // Only the owners the pays reach keep an active record: the payers of the first pay and of the
  // pays before the first death, the successors they name in turn, and the receivers of the
  // parent's gifts.
  const bool ownershipChild = Ownership == this || (FParent && FParent->Ownership == this);
  if (ownershipChild && lPays && lPays->Count() > 0) {
    std::set<const TParty*> reached;
    auto reach = [&](const TParty* start) {
      std::vector<const TParty*> todo;
      // insert reports whether the party is new, so each is queued once and a circle of successors
      // ends the walk.
      if (start && reached.insert(start).second) todo.push_back(start);
      while (!todo.empty()) {
        const TParty* p = todo.back();
        todo.pop_back();
        const TBenef* act = lBenefsAct->FindByParticipant(p);
        // A party without an active record ends its chain but stays marked as reached.
        if (!act) continue;
        for (int j = 0; j < act->Count(); ++j) {
          const TParty* s = act->Get(j)->Party;
          if (s && reached.insert(s).second) todo.push_back(s);
        }
      }
    };
    for (int k = 0; k < lPays->Count(); ++k) {
      const TPay* pay = lPays->Get(k);
      if (k == 0 || pay->Year() < firstDeath)
        for (int j = 0; j < pay->Count(); ++j) reach(pay->Get(j)->Party);
    }
    // Receivers of gifts are only marked here; their own successors are not followed.
    if (FParent)
      for (const TBenef* d : *FParent->lDSPBenefList())
        if (d && d->DspType == DSPGIVE && d->DspParty) reached.insert(d->DspParty);
    for (int k = lBenefsAct->Count() - 1; k >= 0; --k) {
      // Records without a participant go as well.
      const TBenef* a = lBenefsAct->Get(k);
      if (!a || !a->Participant || !reached.count(a->Participant)) FreeBenefAt(*lBenefsAct, k);
    }
  }
  // The item owns the list; the pointer holds until StrToBenefs or ClearActBenefsX drops it.
  return lBenefsAct.get();
}

// ---------------------------------------------------------------------------------------------
// Default beneficiaries

void TFinItem::SetDefBenef(TNewBenef Reset) {
  // The defaults are written to the ownership child, not to this item. nbAlways rebuilds them all,
  // nbFirstDead replaces only the record of the first payer to die, and nbIfNone becomes nbAlways
  // or nbNever below.
  TFinItem* O = Ownership;
  if (!O) return;
  TParticipant* party1 = md ? md->GetParticipantByID(1) : nullptr;
  const bool personal = IsPersonalProduct(md);
  const bool bodies = IsBodyProduct(md);

  // Filters a record and, when the filter keeps it, adds it to O's beneficiaries.
  auto addDefault = [&](std::unique_ptr<TBenef> R) -> TBenef* {
    // The filter may drop the record altogether, and then nothing is added. Validate follows it so
    // that the shares it repairs are those the filter left.
    FilterBenef(R);
    if (!R) return nullptr;
    R->Validate(-1, 2);
    R->EstDbt = true;
    // The plain pointer is for looking at the record only; the list owns it from the next line on.
    TBenef* raw = R.get();
    O->Benefs()->Add(R.release());
    return raw;
  };
  auto newFor = [](TParty* party) {
    auto R = std::make_unique<TBenef>();
    R->Participant = dynamic_cast<TParticipant*>(party);
    return R;
  };
  auto altBenef = [&](TParticipant* P, const TSharesList* used, TSharesList& into, bool princ) {
    // Without a participant or a model, the target list is left as it was.
    if (P && md) md->FindAltBenef(P, used, into, princ);
  };

  if (Reset == nbIfNone) {
    // Records without shares count as none; a single record with shares is enough to keep them
    // all.
    Reset = nbAlways;
    for (const TBenef* b : *O->Benefs())
      if (b && b->Count() > 0) Reset = nbNever;
  }

  if (Reset == nbAlways) {
    // The list is emptied but not removed. If it were removed, Benefs() in addDefault would read
    // the old records back from the setting.
    ClearBenefs(O->lBenefs, O);
    if (O->lPays && O->lPays->Count() > 0) {
      TPay* Pay = O->lPays->Get(0);
      {
        // A manual owner change moves the defaults to the first year after it in which the
        // owners are all alive.
        TOwnedBenefs manual;
        StrToBenefsX(ModelParties(O->md), O->SpecProps().Values("BenefManOwn"), *manual.List);
        for (int k = manual.List->Count() - 1; k >= 0; --k) {
          const TBenef* m = manual.List->Get(k);
          if (!m) continue;
          // A change dated in 2030 points to 2031. The search runs from the last record back and
          // stops at the first that passes both tests; if none does, the first pay stands.
          const std::int32_t Y = YearOf(m->DspDate()) + 1;
          TPay* later = O->PayByYear(Y);
          if (Pay->AllPayersAliveInYear(Y) && later) {
            Pay = later;
            break;
          }
        }
      }
      if (Pay->Count() >= 2) {
        // Each payer leaves to the others by their pay shares. With A 50, B 30 and C 20, the
        // record of A gets B 30 and C 20, which Validate then repairs.
        for (int k = 0; k < Pay->Count(); ++k) {
          auto R = newFor(Pay->Get(k)->Party);
          if (personal) {
            for (int j = 0; j < Pay->Count(); ++j)
              if (j != k) R->AddShare(Pay->Get(j)->Party, Pay->Get(j)->Share);
            R->Contingent = std::make_unique<TSharesList>();
            // The primary shares are handed over as already used, so they must be filled in before
            // this call.
            altBenef(R->Participant, R.get(), *R->Contingent, true);
          } else if (bodies && party1) {
            R->AddShare(party1, 100);
          }
          addDefault(std::move(R));
        }
      } else if (Pay->Count() == 1) {
        auto R = newFor(Pay->Get(0)->Party);
        if (personal) {
          altBenef(R->Participant, nullptr, *R, true);
          R->Contingent = std::make_unique<TSharesList>();
          altBenef(R->Participant, R.get(), *R->Contingent, true);
        } else if (bodies && party1) {
          R->AddShare(party1, 100);
        }
        const TBenef* kept = addDefault(std::move(R));
        // A single owner of status 1 whose only heir also has status 1 gets a second record, for
        // that heir. It has primary shares only, and kept is null if the filter dropped the first
        // record.
        if (kept && kept->Count() == 1 && kept->Participant && kept->Participant->fStatus == 1) {
          auto* heir = dynamic_cast<TParticipant*>(kept->Get(0)->Party);
          if (heir && heir->fStatus == 1) {
            auto R2 = newFor(heir);
            altBenef(heir, nullptr, *R2, false);
            addDefault(std::move(R2));
          }
        }
      }
    }
  } else if (Reset == nbFirstDead && O->lPays && O->lPays->Count() > 0) {
    TPay* Pay = O->lPays->Get(0);
    TParty* P = nullptr;
    for (int k = 0; k < Pay->Count(); ++k) {
      TParty* q = Pay->Get(k)->Party;
      // The comparison is strict, so of two payers with the same date the earlier in the pay is
      // taken.
      if (q && (!P || q->LifeExp < P->LifeExp)) P = q;
    }
    if (P) {
      TBenefList* benefs = O->Benefs();
      for (int k = 0; k < benefs->Count(); ++k)
        if (benefs->Get(k) && benefs->Get(k)->Participant == P) {
          // The old record goes before the new one is added, so the two do not stand side by side;
          // the other records stay untouched.
          FreeBenefAt(*benefs, k);
          break;
        }
      auto R = newFor(P);
      if (Pay->Count() >= 2) {
        if (personal) {
          for (int k = 0; k < Pay->Count(); ++k) {
            const TPayer* s = Pay->Get(k);
            // Only co-payers who die after P and were born before P's death inherit.
            if (s->Party && s->Party->LifeExp > P->LifeExp && s->Party->fBirthday < P->LifeExp)
              R->AddShare(s->Party, s->Share);
          }
          // If no co-payer qualifies, the alternative beneficiaries take their place.
          if (R->Count() == 0) altBenef(R->Participant, nullptr, *R, true);
        } else if (bodies && party1) {
          R->AddShare(party1, 100);
        }
      } else if (personal) {
        altBenef(R->Participant, nullptr, *R, true);
      } else if (bodies && party1) {
        R->AddShare(party1, 100);
      }
      addDefault(std::move(R));
    }
  }

  // Saving must come first: the rebuild in the next line frees the records and reads them back
  // from the setting, so unsaved defaults would be lost. It also drops the active list and gives
  // the successors records of their own.
  O->BenefsToStr();
  O->StrToBenefs(true, false);
}

}  // namespace zq

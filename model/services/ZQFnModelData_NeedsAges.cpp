// Clean-up after a participant is deleted and the participant lookups of the needs windows.
#include <functional>
#include <memory>
#include <string>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Links.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/assets/ZQFnClassAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQException.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Visits the top-level items from the last to the first, each before its children (last to first).
void NilPayersWalk(TFinItem* Item, const std::function<void(TFinItem*)>& Fn) {
  Fn(Item);
  // Count is read again at each step because Fn may shorten the list during the walk.
  for (int i = Item->Children.Count() - 1; i >= 0; --i)
    if (i < Item->Children.Count()) NilPayersWalk(Item->Children.Get(i), Fn);
}

}  // namespace

// Two full passes: shares without a party are removed from every item's pays first, and only then
// are beneficiaries read and items shortened.
void TModelData::DeleteNilPayers() {
  for (int i = Count() - 1; i >= 0; --i)
    NilPayersWalk(Get(i), [](TFinItem* item) {
      if (!item->Pays()) return;
      for (TPay* pay : *item->Pays()) {
        bool changed = false;
        // Backwards, because Delete moves the later shares down by one. Validate then runs once
        // per changed pay, after all its empty shares are gone.
        for (int k = pay->Count() - 1; k >= 0; --k)
          if (!pay->Get(k)->Party) {
            pay->Delete(k);
            changed = true;
          }
        if (changed) pay->Validate(-1, 2);
      }
    });
  for (int i = Count() - 1; i >= 0; --i)
    NilPayersWalk(Get(i), [](TFinItem* item) {
      // Both beneficiary lists are cleared before BenefsAct is asked for, and this happens for
      // items without pays too.
      item->ClearActBenefsX();
      item->ClearBenefsX();
      TBenefList* benefs = item->BenefsAct();
      TDateTime last = 0;
      bool named = false;
      if (benefs)
        for (int b = 0; b < benefs->Count(); ++b) {
          const TBenef* rec = benefs->Get(b);
          if (!rec) continue;
          for (int k = 0; k < rec->Count(); ++k) {
            const auto* p = dynamic_cast<const TParticipant*>(rec->Get(k)->Party);
            // Counts only participants with a positive ID and at least one name; other parties do
            // not extend the item's life.
            if (!p || p->ID <= 0 || (p->FirstName().empty() && p->LastName().empty())) continue;
            // The first named person sets the date whatever its value; after that only a later
            // life expectancy replaces it.
            if (!named || p->LifeExp > last) last = p->LifeExp;
            named = true;
          }
        }
      if (!named || !item->Pays() || item->Pays()->Count() == 0) return;
      const TPay* lastPay = item->Pays()->Get(item->Pays()->Count() - 1);
      // Compares years only. With a longest life expectancy in 2050 and a last pay in 2055, the
      // item's end moves to that life expectancy and its start stays; a last pay in 2050 changes
      // nothing. Relies on the last pay in the list being the latest.
      if (YearOf(last) < lastPay->Year()) item->ShiftDate(item->dtStart(), last, nullptr, false);
    });
}

// The scan does not stop at a match, so the last linked participant wins; null when none is
// linked.
TParticipant* TModelData::GetParticipantByLinkedToUID(std::uint32_t UID) const {
  TParticipant* found = nullptr;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!p) continue;
    for (int k = 0; k < p->UidLinks.Count(); ++k) {
      const TUIDLink* l = p->UidLinks.Get(k);
      if (l && l->LinkType == UIDLINK_Participant && l->PartyUid() == UID) found = p;
    }
  }
  return found;
}


// ---------------------------------------------------------------------------------------------
// Moving the age of a needs solution's event

namespace {

// Tells whether a new header would leave the scenario as it is. Dates count by year only, and both
// headers must be of the same kind; a header of a kind not handled here is reported as different.
bool SameDisHeader(const TInsNeedHdr* A, const TInsNeedHdr* B) {
  if (YearOf(A->Date) != YearOf(B->Date)) return false;
  if (auto* a = dynamic_cast<const TInsNeedHdrKXD*>(A)) {
    auto* b = dynamic_cast<const TInsNeedHdrKXD*>(B);
    return b && a->MedExp == b->MedExp;
  }
  if (auto* a = dynamic_cast<const TInsNeedHdrKXCI*>(A)) {
    auto* b = dynamic_cast<const TInsNeedHdrKXCI*>(B);
    return b && a->MedExp == b->MedExp && a->IncludeLiabPrepayments == b->IncludeLiabPrepayments;
  }
  if (auto* a = dynamic_cast<const TInsNeedHdrKXLTC*>(A)) {
    auto* b = dynamic_cast<const TInsNeedHdrKXLTC*>(B);
    return b && a->MedExp == b->MedExp && a->Fac == b->Fac;
  }
  return false;
}

// Differs only when both are TInsNeedHdrKXLTC headers with unequal Fac; any other pair counts as
// equal.
bool SameFac(const TInsNeedHdr* A, const TInsNeedHdr* B) {
  auto* a = dynamic_cast<const TInsNeedHdrKXLTC*>(A);
  auto* b = dynamic_cast<const TInsNeedHdrKXLTC*>(B);
  return !a || !b || a->Fac == b->Fac;
}

// A null model is skipped; any result other than Saved becomes an exception, so the caller does
// not carry on with an unsaved plan.
void SaveOrRaise(TModelData* md) {
  if (md && md->Save() != TModelData::TSaveResult::Saved)
    throw Exception("The needs solution \"" + md->FileName() + "\" could not be saved.");
}

}  // namespace

// Moves the event of this needs model to the given age and returns the text of SynchWithMain,
// empty when it was not run or had nothing to report. A life model gets a new life expectancy; the
// other kinds get their scenario applied again on a fresh copy, since a scenario deletes and
// shortens items and cannot be run backwards.
std::string TModelData::SetNeedsAge(std::int32_t Age, TModels* NeedsModels, TModels* MainModels, std::int32_t PartyID,
                                    bool CalcNeeds, TStringList* ssWarnings, TStringList* ssDiff,
                                    TInsNeedHdr* InsNeedHdrNewD, TInsNeedHdr* InsNeedHdrNewCI,
                                    TInsNeedHdr* InsNeedHdrNewLTC, bool NeedCalc) {
  std::string answer;
  TModelData* M = ParentSolution;
  // PartyID is looked up in the parent plan when there is one; from there the UID identifies the
  // same person in this model.
  TParticipant* mp = M ? M->GetParticipantByID(PartyID) : GetParticipantByID(PartyID);
  if (!mp) return answer;
  const std::uint32_t uid = mp->UID;
  TParticipant* P = GetParticipantByUID(uid);
  if (!P || !FPModelInfo) return answer;
  // The record of the selected needs model, or this model's own when the index is out of range. It
  // decides below whether a synch is needed.
  TModelInfoRec* R = NeedsModels && NeedsModels->Index >= 0 && NeedsModels->Index < NeedsModels->Count()
                         ? NeedsModels->Get(NeedsModels->Index)
                         : FPModelInfo;

  // The solution rebuilt from the main plan it was copied from; never from an unknown one.
  auto rebuild = [&] {
    const std::int32_t from = FPModelInfo->CopiedFrom;
    if (!NeedsModels || !MainModels || from < 0 || from >= MainModels->Count())
      throw Exception("The needs solution cannot be rebuilt: the plan it was copied from is not known.");
    // The copy replaces the model's file and Load reads it in, so participant and header pointers
    // from before are stale; P is found again by UID.
    NeedsModels->CopyModelFile(MainModels, from, NeedsModels->Index);
    Load();
    InitLog();
    P = GetParticipantByUID(uid);
    if (!P) throw Exception("The needs solution cannot be rebuilt: its insured is missing.");
    TFinItemList assets;
    FindByClassInherits(&assets, TClassAsset::ClassInfo(), true);
    for (TFinItem* a : assets) {
      a->dtMaxEnd = P->LifeExp;
      if (auto* o = ItemAs<TFinanced>(a); o && o->Additions && o->Additions != a) o->Additions->dtMaxEnd = P->LifeExp;
    }
  };

  const std::uint8_t kind = FPModelInfo->Needs;
  if (kind == NEEDS_KX_L) {
    // True when the person already reaches Age in the year of life expectancy; then nothing is
    // rebuilt or moved.
    auto dying = [&] { return P->AgeInYear(P->LifeExpYear()) == Age; };
    if (!dying()) {
      auto apply = [&] {
        const TDateTime date = P->BirthdayDate(Age);
        for (TModelData* m : {this, M})
          if (TInsNeedHdr* h = m ? m->FindInsNeedHdr(NEEDS_KX_L, uid) : nullptr) h->Date = date;
        // The old date is kept before it is overwritten, and both are set before ApplyLifeExp
        // runs.
        P->LifeExpOld = P->LifeExp;
        P->LifeExp = date;
        ApplyLifeExp(true);
        SaveOrRaise(this);
        if (M && M != this) SaveOrRaise(M);
      };
      // With no synch pending, the model is copied afresh and the age set on it. Otherwise the age
      // is set first and the synch follows; if that returns a text, the model is rebuilt and the
      // age set again where the copy does not already have it.
      if (R->DtsNeedSynch() == 0) {
        rebuild();
        if (!dying()) apply();
      } else {
        apply();
        answer = SynchWithMain(ssWarnings, ssDiff, false);
        P = GetParticipantByUID(uid);
        if (!answer.empty()) {
          rebuild();
          if (!dying()) apply();
        }
      }
      FPModelInfo->Dirty = false;
    }
  } else if (kind == NEEDS_KX_D || kind == NEEDS_KX_CI || kind == NEEDS_KX_LTC) {
    TInsNeedHdr* H = FindInsNeedHdr(kind, uid);
    TInsNeedHdr* given = kind == NEEDS_KX_D ? InsNeedHdrNewD : kind == NEEDS_KX_CI ? InsNeedHdrNewCI : InsNeedHdrNewLTC;
    std::unique_ptr<TInsNeedHdr> made;
    // Without a header from the caller, one is made from the current header's values with the date
    // moved to the birthday at Age. made owns it, and given only points to it.
    if (!given && H) {
      made = TInsNeedHdr::NewOfType(TNeeds(kind), uid, P->BirthdayDate(Age));
      if (auto* d = dynamic_cast<TInsNeedHdrKXD*>(made.get())) {
        d->MedExp = static_cast<TInsNeedHdrKXD*>(H)->MedExp;
        d->BenefEndAge = static_cast<TInsNeedHdrKXD*>(H)->BenefEndAge;
      } else if (auto* c = dynamic_cast<TInsNeedHdrKXCI*>(made.get())) {
        c->MedExp = static_cast<TInsNeedHdrKXCI*>(H)->MedExp;
      } else if (auto* l = dynamic_cast<TInsNeedHdrKXLTC*>(made.get())) {
        l->MedExp = static_cast<TInsNeedHdrKXLTC*>(H)->MedExp;
        l->Fac = static_cast<TInsNeedHdrKXLTC*>(H)->Fac;
      }
      given = made.get();
    }
    // Differing text alone is not enough: a date moved within the same year with the other
    // compared fields equal does not cause a rebuild.
    if (H && given && H->Encode(',') != given->Encode(',') && !SameDisHeader(H, given)) {
      // Taken now, because rebuild reloads the model and H may not be used after that.
      const std::int32_t oldYear = YearOf(H->Date);
      const bool sameFac = SameFac(H, given);
      // The header is taken over by the scenario; keep the new one's text across the rebuild.
      const std::string text = given->Encode(',');
      std::unique_ptr<TInsNeedHdr> hdr = TInsNeedHdr::DecodeNew(text);
      // With null, only this model's header is updated; with the parent plan, its matching header
      // takes the same values.
      auto applyScenario = [&](TModelData* Main) {
        switch (kind) {
          case NEEDS_KX_D: ApplyDis(Main, hdr.get()); break;
          case NEEDS_KX_CI: ApplyCI(Main, hdr.get()); break;
          default: ApplyLTC(Main, hdr.get()); break;
        }
      };
      auto rebuildAndApply = [&] {
        rebuild();
        applyScenario(nullptr);
      };
      // An event moved to an earlier year, say from 2040 to 2035, is applied to a fresh copy and
      // passed to the parent plan without a synch. For NEEDS_KX_LTC this holds only while Fac
      // stays the same.
      if (YearOf(hdr->Date) < oldYear && (kind != NEEDS_KX_LTC || sameFac)) {
        rebuildAndApply();
        applyScenario(M);
      } else if (R->DtsNeedSynch() == 0) {
        rebuildAndApply();
      } else {
        rebuildAndApply();
        applyScenario(M);
        answer = SynchWithMain(ssWarnings, ssDiff, false);
        P = GetParticipantByUID(uid);
        // A synch that returns a text is followed by another rebuild, so the model ends as a fresh
        // copy with the scenario on it.
        if (!answer.empty()) rebuildAndApply();
      }
    }
  }

  if (NeedCalc) {
    // Marks the balance as old first, so that it is not taken as up to date when CalcBalance runs.
    if (Balance) Balance->SetDataLastEdit(0);
    CalcBalance(-1, true, true, false, -1);
  }
  SaveOrRaise(this);
  // P is tested again because the lookup after a synch can come back null. The needs are
  // calculated after the save, so this method does not save their results.
  if (CalcNeeds && P) {
    switch (kind) {
      case NEEDS_KX_L: CalcLifeNeeds(P, nullptr); break;
      case NEEDS_KX_D: CalcDisNeeds(P, Age, nullptr, 65); break;
      case NEEDS_KX_CI: CalcCINeeds(P, Age, nullptr); break;
      case NEEDS_KX_LTC: CalcLTCNeeds(P, Age, nullptr); break;
      default: break;
    }
  }
  return answer;
}

}  // namespace zq

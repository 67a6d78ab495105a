// The default items of a new plan and of each new party, and what a finished edit of a
// participant changes in the model's items.
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnResidences.h"
#include "items/more/ZQFnEducation.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

// Builds the items a party or the joint owner starts with and carries a finished participant edit
// into the rest of the plan. CreateDefItems picks an entry list by product and kind of party, adds
// the items and then settles the province item. The first part of the edit handling sets the
// output year and calls it for the participant. The second part compares the participant, which
// must already hold its new values, with the old ones passed in, updates dependent items for the
// differences and may save.
bool DflIsExactly(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() == ItemClassOf(Id);
}
bool DflIsA(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

// Only the first occurrence is replaced. The test for an empty From is needed because find would
// match it at position 0 and To would end up in front of the text.
std::string DflReplace(const std::string& Text, const std::string& From, const std::string& To) {
  if (From.empty()) return Text;
  const std::size_t at = Text.find(From);
  return at == std::string::npos ? Text : Text.substr(0, at) + To + Text.substr(at + From.size());
}

// An education or child-care item recomputes its deduction; nothing for another item.
void DflCalcDeduction(TFinItem* Item) {
  if (auto* e = ItemAs<TEducationSimple>(Item)) e->CalcDeduction();
  else if (auto* c = ItemAs<TChildCare1>(Item)) c->CalcDeduction();
}

}  // namespace

void TModelData::DeleteJointEntries() {
  if (TFinItem* item = FindByEntryID(std::vector<std::int32_t>{-2334}, false)) DeleteFinItemX(item, true, true);
}

// PeopleID -1 selects the joint entries; otherwise the ID must belong to a participant with
// fStatus 1 to 3, or nothing happens. aOldParticipantYear matters only for PROD_RJ and PROD_GQ,
// where it can move the year of the province item forward.
void TModelData::CreateDefItems(std::int32_t PeopleID, bool NewParty, std::int32_t aOldParticipantYear) {
  const TProdConstRec& prod = ProdConsts[FProduct];
  const bool rjgq = FProduct == PROD_RJ || FProduct == PROD_GQ;
  if (PeopleID == -1) {
    for (std::int32_t id : prod.JOINTENTRIES)
      if (id != 0) AddEntry(nullptr, id, -1);
    SetQuickPlanSettings(PrincipalCount() == 1 ? PeopleID : -1, NewParty, NewParty,
                                       false, false, false);
    return;
  }
  TParticipant* P = GetParticipantByID(PeopleID);
  if (!P || P->fStatus < 1 || P->fStatus > 3) return;
  TSharesList owners;
  owners.AddShare(P, 100);
  // This must be asked before defaults are added, since afterwards the party may own items just
  // created here and the test for entries 1443 and 1444 further down would lose its meaning.
  const bool ownedBefore = OwnsItems(P);

  auto estateCreated = [&](TFinItem* port) {
    for (TFinItem* c : port->Children)
      if (DflIsA(c, icl::TEstate)) c->AfterNewCreated(&owners);
  };

  if (rjgq && dynamic_cast<TJointVenture*>(P)) {
    for (std::int32_t id : prod.JVENTRIES) {
      if (id == 0) continue;
      bool found = false;
      TFinItem* I = AddEntry(nullptr, id, P->ID, found);
      if (DflIsExactly(I, icl::TPortfolio) && !found) estateCreated(I);
    }
    return;
  }

  auto addDefaults = [&](const TDynamicIntArray& ids) {
    for (std::int32_t id : ids) {
      if (id == 0) continue;
      bool found = false;
      TFinItem* I = AddEntry(nullptr, id, P->ID, found);
      if (!I) continue;
      // The exact class is required, so classes derived from TPortfolio do not enter. An item
      // already found is set up again only for a new party under PROD_GQ; in other cases a repeat
      // would append the first name to its name again.
      if (DflIsExactly(I, icl::TPortfolio) && (!found || (FProduct == PROD_GQ && NewParty))) {
        estateCreated(I);
        if (IsPersonal()) I->SetName(I->Name() + " (" + P->GetFirstName() + ")");
        bool banking = false;
        if (P->fRelStatus == 6) banking = true;
        if (P->fStatus == 1 && (IsPersonal() || rjgq)) {
          banking = true;
          CreateNonRegPortForPrimaryAccount(P, false);
        }
        if (auto* port = ItemAs<TPortfolio>(I)) port->IsBankingAccount = banking;
        if (!banking) I->SetName(DflReplace(I->Name(), MainBankAccountName, MainBankInvestmentAccountName));
      } else if (DflIsA(I, icl::TSBD)) {
        TSharesList sbd;
        auto* s = ItemAs<TSBD>(I);
        if (s) s->ListSBD(sbd);
        // When no share has been given, each becomes 1, so shares of 0, 0, 0 reach Validate as 1,
        // 1, 1 instead of with a zero sum.
        if (sbd.Sum() == 0)
          for (int k = 0; k < sbd.Count(); ++k) sbd.Get(k)->Share = 1;
        if (sbd.Count() > 0) sbd.Validate(-1, 2);
        if (s) s->SetSBD(sbd);
        CallItemAfterEdit(I);
      }
      if (rjgq) I->ShiftDate(P->fBirthday, P->LifeExp, nullptr, false);
    }
  };

  if (P->fStatus == 1) {
    addDefaults(prod.PARTICIPANTENTRIES);
  } else {
    if (TFinItem* d = FindByEntryIDOwned(std::vector<std::int32_t>{-2336}, P->ID, false))
      DeleteFinItemX(d, true, true);
    if (P->fRelStatus == 6 && NewParty) {
      addDefaults(prod.PARENTENTRIES);
      if (TFinItem* ls = FindByEntryIDOwned(std::vector<std::int32_t>{-2337}, P->ID, true)) {
        if (ls->FParent) ls->FParent->SpecProps().SetValue("Visible", "0");
        DeleteFinItemX(ls, true, true);
      }
    } else {
      addDefaults(prod.OTHERENTRIES);
    }
  }

  // The pair is added for a party that owned nothing before or has no entry 1444, so a later call
  // that finds 1444 adds no second pair.
  if (P->fStatus == 1 && IsPersonal() &&
      (!ownedBefore || !FindByEntryIDOwned(std::vector<std::int32_t>{1444}, P->ID, true))) {
    TEntry* he = FEntries ? FEntries->GetEntryByID(1443) : nullptr;
    TEntry* ge = FEntries ? FEntries->GetEntryByID(1444) : nullptr;
    if (he && ge) {
      TFinItem* H = AddCreated(CreateFinItem(he, "", nullptr, &owners));
      if (H) {
        if (TFinItem* G = CreateFinItem(ge, "", H, &owners)) G->AfterNewCreated(&owners);
        H->SaveOwnership(&owners);
        CallItemAfterEdit(H);
      }
    }
  }

  // Province counts from 1 and the table from 0, so province 1 reads element 0; a value outside
  // the table skips the whole step.
  if (P->fStatus == 1 && P->Province >= 1 && P->Province <= kProvinceEntries.size()) {
    const std::int32_t R = kProvinceEntries[P->Province - 1];
    std::int32_t year = CurYear;
    // The later year wins: an old year of 2026 against a current year of 2025 gives 2026.
    // OnParticipantEditingDonePart1 passes 0, which leaves the party's own year.
    if (rjgq) year = std::max<std::int32_t>(aOldParticipantYear, P->GetCurrentYear());
    const std::int32_t rec = Residences ? Residences->Find(P->ID, year, true) : 0;
    bool found = false;
    if (rec <= 0) {
      AddEntry(nullptr, R, P->ID, found);
    } else {
      TFinItemList l;
      FindByEntryIDOwned(&l, {rec}, P->ID, false);
      // Items whose first payment starts after the year are taken off the list, so they are
      // neither deleted nor counted below. Going backwards keeps the remaining indices valid.
      for (int i = l.Count() - 1; i >= 0; --i) {
        TPay* first = l.Get(i)->Pays() && l.Get(i)->Pays()->Count() > 0 ? l.Get(i)->Pays()->Get(0) : nullptr;
        if (first && first->Count() > 0 && first->Year() > year) l.Delete(i);
      }
      if (l.Count() == 0) {
        AddEntry(nullptr, R, P->ID, found);
      } else {
        // left ends as the number of items that already match the province entry. Two items of
        // which one matches go from 2 to 1 and nothing is added; if neither matches it reaches 0
        // and a new item is made, dated to the end of year.
        int left = l.Count();
        for (int i = l.Count() - 1; i >= 0; --i) {
          TFinItem* it = l.Get(i);
          if (it->oEntry && it->oEntry->EntryID == R) continue;
          it->SpecProps().SetValue("ApplyBeforeDelete", "NO");
          DeleteFinItemX(it, true, true);
          --left;
        }
        if (left == 0) {
          if (TFinItem* n = AddEntry(nullptr, R, P->ID, found)) {
            n->SetdtStart(EncodeDate(year, 12, 31));
            if (n->Pays() && n->Pays()->Count() > 0) n->Pays()->Get(0)->SetYear(year);
            n->NotifyEdit();
            n->FinishEdit();
          }
        }
      }
    }
  }

  SetQuickPlanSettings(PrincipalCount() == 1 ? PeopleID : -1, NewParty, NewParty,
                                     false, false, false);
}

void TModelData::OnAddSecondPrincipalParty() {
  JointPrimaryAccountPlan = true;
  if (CurrentModel) CurrentModel->ShareByVal = false;
  SetIndOrJointPA(true);
}

void TModelData::OnParticipantEditingDonePart1(TParticipant* Participant, TAboutPageMode EditMode,
                                               bool fFirstParty) {
  if (!Participant) return;
  // A corporation's or trust's last output year is its last year, a partnership's too, a joint
  // venture's none: what the model reader derives for them, so that a party made here and the
  // same party read from the model file project alike.
  if (dynamic_cast<TCorporation*>(Participant)) Participant->OutputUntil = Participant->LifeExpYear();
  else if (dynamic_cast<TJointVenture*>(Participant))
    Participant->OutputUntil = Participant->fRelStatus == 161 ? Participant->LifeExpYear() : 0;
  CreateDefItems(Participant->ID, EditMode == M_INSERTING || fFirstParty, 0);
  if (EditMode == M_INSERTING) {
    Participant->TaxBracketIndexApplyFrom = CurYear;
    Participant->TaxBracketIndexApplyTo = YearOf(Participant->LifeExp);
  }
}

// Returns Skipped when there is no participant or fSave is false, otherwise the outcome of saving.
// The old values must be taken before the edit, since they are compared with what Participant
// holds now. OldProv is compared as an entry ID from kProvinceEntries, not as the number in
// Province.
TModelData::TSaveResult TModelData::OnParticipantEditingDonePart2(TParticipant* Participant, TAboutPageMode EditMode,
                                               bool fSave, bool HasData, TDateTime LifeExpOld,
                                               TDateTime BirthdayOld, bool fTaxStatusChanged,
                                               std::int32_t OldRetAge, TDateTime OldCrDate,
                                               TDateTime OldFinDate, bool, bool OldInfirm,
                                               bool OldDisabled, std::int32_t OldProv,
                                               bool fLocationChanged) {
  if (!Participant) return TSaveResult::Skipped;
  TParticipant* P = Participant;
  const bool inserting = EditMode == M_INSERTING;
  if (inserting && P->fRelStatus == 4) P->ApplyTOSI24 = true;
  if (!inserting && HasData) {
    for (int i = 0; i < Participants.Count(); ++i) {
      TParticipant* x = Participants.Get(i);
      // Everyone but the edited participant gets old dates equal to the present ones, so only P
      // can show a difference when ApplyLifeExp runs.
      x->LifeExpOld = x == P ? LifeExpOld : x->LifeExp;
      x->BirthdayOld = x == P ? BirthdayOld : x->fBirthday;
    }
    if (LifeExpOld != P->LifeExp) {
      DoingLifeExp.PartyID = P->ID;
      // The guard sets PartyID back to 0 even if ApplyLifeExp throws, so later work is not taken
      // for this party's change.
      struct TReset {
        TDoingRec& R;
        ~TReset() { R.PartyID = 0; }
      } reset{DoingLifeExp};
      ApplyLifeExp(false);
      TModels::SetModelDirty(FPModelInfo, 0);
    } else if (fTaxStatusChanged) {
      ApplyTaxStatus();
      TModels::SetModelDirty(FPModelInfo, 0);
    }
  }
  if (P->RetAge != OldRetAge) SetParticipantRetAgePart1(P, -1);
  if (PrincipalCount() > 1) {
    CreateDefItems(-1, inserting, 0);
    if (inserting && P->fStatus == 1) OnAddSecondPrincipalParty();
  } else {
    DeleteJointEntries();
  }
  TFinItemList l;
  FindByClassInherits(&l, ItemClassOf(icl::TOAS_CPP), false);
  for (int i = 0; i < l.Count(); ++i) {
    auto* it = ItemAs<TOAS_CPP>(l.Get(i));
    if (!it) continue;
    // The items of this class are recalculated whoever owns them; only the shift for a changed
    // birthday is limited to those of P.
    if (it->GetPartyId() == P->ID && P->fBirthday != BirthdayOld) it->AdjustCndResYear(P->fBirthday, BirthdayOld);
    it->CalcAll();
  }
  const bool stChange = P->fBirthday != OldCrDate, endChange = P->LifeExp != OldFinDate;
  if (stChange || endChange)
    ApplyCreationDate(P->ID, OldCrDate, OldFinDate, stChange, endChange, -1);
  if (P->fInFirm != OldInfirm) {
    FindByClassInherits(&l, ItemClassOf(icl::TRDSP), false);
    for (int i = 0; i < l.Count(); ++i)
      if (auto* r = ItemAs<TRDSP>(l.Get(i))) r->FixWDPayers();
  }
  if (P->fDisabled != OldDisabled && P->HouseholdDependantChild()) {
    FindByClassOwned(&l, TItemClassAr{ItemClassOf(icl::TChildCare)}, P->ID, false);
    for (int i = 0; i < l.Count(); ++i) DflCalcDeduction(l.Get(i));
  }
  const std::int32_t prov =
      P->Province >= 1 && P->Province <= kProvinceEntries.size() ? kProvinceEntries[P->Province - 1] : 0;
  if (prov != OldProv) {
    FindByClassOwned(&l, TItemClassAr{ItemClassOf(icl::TEducation)}, P->ID, false);
    for (int i = 0; i < l.Count(); ++i) DflCalcDeduction(l.Get(i));
  }
  // Without saving, a changed location is still applied to the model, and Skipped tells only that
  // no save took place here.
  if (!fSave) {
    if (fLocationChanged) {
      RecalcLandTransferTax(0);
      ApplyProvince();
      ChangeAssetsProvince(OldProv, P->ID);
    }
    return TSaveResult::Skipped;
  }
  TSaveResult result = Save();
  if (fLocationChanged) {
    RecalcLandTransferTax(0);
    ApplyProvince();
    ChangeAssetsProvince(OldProv, P->ID);
    const TSaveResult second = Save();
    // The second outcome counts only if the first save succeeded, so a first save that failed is
    // reported even when the second one goes through.
    if (result == TSaveResult::Saved) result = second;
  }
  return result;
}

}  // namespace zq

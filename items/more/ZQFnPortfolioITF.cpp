/*
 * Decides who receives the dividends of an account held in trust. Creation stores the plan's
 * principals in the "Settlors" setting, and each projection reads that text back. The base
 * projection has to run first, because only the payers of the dividend pays are replaced here.
 */
#include "items/more/ZQFnPortfolioITF.h"

#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"

namespace zq {

TItemClass TPortfolioITF::ClassInfo() { return ItemClassOf(icl::TPortfolioITF); }

void TPortfolioITF::AfterNewCreated(TSharesList* slOwners) {
  TPortfolioX::AfterNewCreated(slOwners);
  if (!md) return;
  std::vector<TParticipant*> principals;
  for (int i = 0; i < md->Participants.Count(); ++i)
    if (md->IsPrincipalParty(md->Participants.Get(i))) principals.push_back(md->Participants.Get(i));
  TSharesList settlors;
  // Two principals get 50 each; with none the loop does not run, so nothing is divided by 0.
  for (TParticipant* p : principals) settlors.AddShare(p, 100.0 / double(principals.size()));
  SpecProps().SetValue("Settlors", settlors.GetAsString());
}

void TPortfolioITF::ApplyRate() {
  TPortfolioX::ApplyRate();
  TParticipant* P = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  if (!P || !Dividends || !Dividends->Pays()) return;
  TSharesList settlors;
  settlors.SetAsString(SpecProps().Values("Settlors"), md->Participants);
  for (TPay* pay : *Dividends->Pays()) {
    // The former payers go first; a minor's pay without settlors stays without payers.
    pay->Clear();
    if (P->AgeInYear(pay->Year()) > 17) {
      pay->AddShare(P, 100);
    } else {
      for (int i = 0; i < settlors.Count(); ++i)
        if (settlors.Get(i)->Party) pay->AddShare(settlors.Get(i)->Party, settlors.Get(i)->Share);
    }
  }
}

void TPortfolioITF::ListSettlors(TStringList& slist) const {
  if (!md) return;
  for (int i = 0; i < md->Participants.Count(); ++i) {
    TParticipant* p = md->Participants.Get(i);
    if (p->ID > 0 && p->RelStatus() != 4) slist.AddObject(p->FullName(), p);
  }
}

}  // namespace zq

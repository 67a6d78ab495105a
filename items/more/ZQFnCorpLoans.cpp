// Loans between corporations.
#include "items/more/ZQFnCorpLoans.h"

#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"

namespace zq {

// Keeps a lender's receivable in step with the borrower's liability. Terms and prepayments flow
// from the liability to the receivable in CalcAll, while the wind-up methods go the other way and
// change the liability's prepayments. The link is a stored item ID that FindInterLoan looks up on
// each call, so no pointer to the other item is kept.
TItemClass TInterCorpLoan::ClassInfo() { return ItemClassOf(icl::TInterCorpLoan); }
TItemClass TInvInterCorpLoan::ClassInfo() { return ItemClassOf(icl::TInvInterCorpLoan); }

TItemClassAr TInterCorpLoan::UsedByClasses() { return {TInvInterCorpLoan::ClassInfo()}; }

void TInvInterCorpLoan::AfterNewCreated(TSharesList* slOwners) {
  TInvMort::AfterNewCreated(slOwners);
  // FindInterLoan accepts positive IDs only, so -1 here and the 0 read from missing text both mean
  // no link.
  LiabInterCorpID = -1;
}

void TInvInterCorpLoan::DecodeSpecProps() {
  TInvMort::DecodeSpecProps();
  LiabInterCorpID = StrToIntDef(SpecProps().Values("LiabInterCorpID"), 0);
}

void TInvInterCorpLoan::EncodeSpecProps() {
  TInvMort::EncodeSpecProps();
  SpecProps().SetValue("LiabInterCorpID", std::to_string(LiabInterCorpID));
}

TMortgage* TInvInterCorpLoan::FindInterLoan() {
  if (!md || LiabInterCorpID <= 0) return nullptr;
  TMortgage* m = ItemAs<TMortgage>(md->FindByID(LiabInterCorpID));
  // A receivable naming itself counts as unlinked; otherwise CalcAll would clear the very
  // prepayments it is about to copy.
  return m == this ? nullptr : m;
}

void TInvInterCorpLoan::CalcAll() {
  TMortgage* liab = FindInterLoan();
  if (Loans.Count() > 0) SetCurrentIndex(0);
  TLoanProps* T = GetLoanProps();
  if (liab && T) {
    CapitalizeInterests = liab->CapitalizeInterests;
    for (const char* k : {"PrincOnly", "CurrBalanceChanged", "CurrBalance", "DeductInt"})
      SpecProps().SetValue(k, liab->SpecProps().Values(k));
    if (const TLoanProps* L = liab->GetLoanProps()) {
      // Assign copies the liability's terms over this loan's, so its own Hash is saved and put
      // back.
      const std::string hash = T->Hash;
      T->Assign(*L);
      T->Hash = hash;
    }
    if (Prepayments && liab->Prepayments) {
      Prepayments->ClearPays();
      const TSharesList* owners = FindItemOwners(this);
      TParty* party = owners && owners->Count() > 0 ? owners->Get(0)->Party : nullptr;
      // Without owners of its own the receivable's party is the first holder of its ownership.
      if (!party && Ownership && Ownership->Pays() && Ownership->Pays()->Count() > 0 &&
          Ownership->Pays()->Get(0)->Count() > 0)
        party = Ownership->Pays()->Get(0)->Get(0)->Party;
      for (int i = 0; liab->Prepayments->Pays() && i < liab->Prepayments->Pays()->Count(); ++i) {
        std::unique_ptr<TPay> p = liab->Prepayments->Pays()->Get(i)->Clone();
        // The clone is emptied of the borrower's details before the lender is entered at 100
        // percent.
        p->Clear();
        p->SetProps("");
        if (party) p->AddShare(party, 100);
        Prepayments->AddPay(std::move(p));
      }
    }
  } else {
    if (T) T->LoanValue = 0;
    if (Prepayments) Prepayments->ClearPays();
  }
  if (Prepayments) {
    TItemStatusSet s = Prepayments->Status();
    // The flag joins the existing status, with or without a linked loan, before the parent
    // calculates.
    s.Include(isDirty);
    Prepayments->SetStatus(s);
  }
  TInvMort::CalcAll();
}

void TInvInterCorpLoan::SetWindUpActionBenef(std::int32_t OldYear, std::int32_t NewYear, bool Recalc,
                                             std::int32_t Method) {
  TInvMort::SetWindUpActionBenef(OldYear, NewYear, Recalc, Method);
  TMortgage* liab = FindInterLoan();
  if (!Prepayments || !liab || !liab->Prepayments) return;
  // The order matters: the old repayment goes first, so that the recalculated ownership shows what
  // is still owed. Moving 2030 to 2032 clears 2030 and enters the 2032 balance as a prepayment.
  // Without Recalc the balance is read as it stands.
  liab->Prepayments->ClearPaysFromYearToYear(OldYear, OldYear);
  if (Recalc) liab->CalcAll();
  if (liab->Ownership)
    if (const TPay* owed = liab->Ownership->PayByYear(NewYear)) liab->Prepayments->AddPay(owed->Clone());
  if (Recalc) liab->CalcAll();
}

void TInvInterCorpLoan::DeleteWindUpActionBenef(std::int32_t WindUpYear) {
  TInvMort::DeleteWindUpActionBenef(WindUpYear);
  TMortgage* liab = FindInterLoan();
  if (!Prepayments || !liab || !liab->Prepayments) return;
  liab->Prepayments->ClearPaysFromYearToYear(WindUpYear, WindUpYear);
  // Recalculates in every case, since this method has no Recalc switch.
  liab->CalcAll();
}

}  // namespace zq

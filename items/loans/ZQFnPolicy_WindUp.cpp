// A corporation's policy handed to a shareholder on the corporation's wind-up: the copy kept in
// the plan, and the continuation of a policy transferred from another plan.
#include <algorithm>

#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnInsurance.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Only the first owner is looked at, so a corporation listed behind another owner gives null.
const TCorporation* WuFirstOwnerCorporation(const TFinItem* Item) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  return owners && owners->Count() > 0 ? dynamic_cast<const TCorporation*>(owners->Get(0)->Party) : nullptr;
}

}  // namespace

bool TInsurance::TransferredOnWindUp() {
  if (!md || md->Product() != PROD_RJ) return false;
  const TCorporation* corp = WuFirstOwnerCorporation(this);
  if (!corp || !corp->WindUp || !corp->WindUpTransLifeIns) return false;
  // The policy must end exactly in the corporation's WindUpYear1, which ties the check to a
  // projection that has already cut the period short.
  const std::int32_t end = YearOf(dtEnd());
  if (end != corp->WindUpYear1) return false;
  if (corp->WindUpMethod != WD_Sec84_2 && corp->WindUpMethod != WD_Sec88_2) return false;
  std::vector<TParticipant*> insured;
  FindInsured(insured);
  // One insured living past the end year is enough. The test is strict: with an end in 2030, a
  // life expectancy of 2031 counts and 2030 does not.
  return std::any_of(insured.begin(), insured.end(), [&](TParticipant* p) { return p->LifeExpYear() > end; });
}

void TInsurance::AddDelTransItem(bool Transfer, std::int32_t ToPartyID, std::int32_t Year) {
  if (!md) return;
  // The source's ItemID is the link between the two policies. A copy held by the right party is
  // reused and refreshed; one held by another party, or no longer wanted, is deleted first.
  TFinItem* TI = md->FindByTransferredFromID(ItemID());
  if (TI && (!Transfer || TI->PartyId() != ToPartyID)) {
    // The parent is read before the delete because TI is gone afterwards. It is removed too when
    // the copy was its last child.
    TFinItem* parent = TI->Parent();
    md->DeleteFinItemX(TI, true, true);
    if (parent && parent->Children.Count() == 0) md->DeleteFinItemX(parent, true, true);
    TI = nullptr;
  }
  TParticipant* to = Transfer ? md->GetParticipantByID(ToPartyID) : nullptr;
  bool made = false;
  // If the recipient is not found, no copy is made and the function ends at the ti check below.
  if (Transfer && !TI && to) {
    std::unique_ptr<TFinItem> copy = Clone(md, false);
    if (!copy) return;
    TFinItem* parent = nullptr;
    if (Entry() && Entry()->Parent) parent = md->AddEntry(nullptr, Entry()->Parent->EntryID, to->ID);
    TI = parent ? parent->AdoptChild(std::move(copy)) : md->Add(std::move(copy));
    TSharesList owners;
    owners.AddShare(to, 100);
    TI->ChangeItemOwners(&owners);
    if (TI->Ownership && TI->Ownership->Pays())
      for (TPay* pay : *TI->Ownership->Pays()) {
        // Every year's shares are replaced, since the clone still carries the corporation's.
        pay->TSharesList::Clear();
        pay->AddShare(to, 100);
      }
    TI->SaveOwnership(&owners);
    // The shares the corporation held as beneficiary pass to the new owner.
    if (auto* ti = ItemAs<TInsurance>(TI); ti && ti->Benefits) {
      for (TBenef* b : *ti->Benefits->Benefs())
        for (int i = 0; b && i < b->Count(); ++i)
          if (b->Get(i)->Party && b->Get(i)->Party->ID == PartyId()) b->Get(i)->Party = to;
      // The changed parties are written out before they are read back, because the copy's
      // ApplyRate calls StrToBenefs as well and would otherwise bring the corporation back.
      ti->Benefits->BenefsToStr();
      ti->Benefits->StrToBenefs(false, false);
    }
    TI->SpecProps().SetValue("TRNSFROM", std::to_string(ItemID()));
    // A non-zero FTransFromID makes ApplyRate use dtStart for the premium period even when a user
    // start is set.
    if (auto* f = ItemAs<TFinanced>(TI)) f->FTransFromID = ItemID();
    made = true;
  }
  auto* ti = ItemAs<TInsurance>(TI);
  if (!ti) return;
  // These run for a reused copy too, so changes in the source reach it; made tells CopyPayVal
  // whether the copy is new.
  if (ti->ACB && ACB) ti->ACB->CopyPayVal(ACB, Year, made);
  if (ti->CashVal && CashVal) ti->CashVal->CopyPayVal(CashVal, Year, made);
  // The copy starts on the last day of the wind-up year. Both dates are set before its own
  // ApplyRate, which builds the schedules from them.
  ti->SetdtStart(EncodeDate(Year, 12, 31));
  ti->dtUserStart = ti->dtStart();
  ti->ShiftDate(ti->dtStart(), ti->dtEnd(), nullptr, false);
  ti->ApplyRate();
}

void TInsurance::SetTransferFrom(TInsurance* Source) {
  if (!Source || Source == this) return;
  // 1.
  SetValue(Source->Value());
  SetName(Source->Name() + " Transferred on Wind Up");
  // 2. The insured who outlive the source policy, linked into this plan.
  if (Benefits && Source->Benefits && md) {
    TBenefList* list = Benefits->Benefs();
    // One mark per entry of the list, kept in step as entries are added. Whatever is still
    // unmarked after the loop has no counterpart in the source and is dropped.
    std::vector<bool> marked(std::size_t(list->Count()), false);
    for (const TBenef* sb : *Source->Benefits->Benefs()) {
      if (!sb || !sb->Participant) continue;
      TParticipant* P = md->SeamToPartyByUID(sb->Participant);
      // An insured must live past the year in which the source policy ends; one who dies in that
      // same year is left out.
      if (!P || !(YearOf(Source->dtEnd()) < P->LifeExpYear())) continue;
      int found = -1;
      for (int i = 0; i < list->Count(); ++i)
        if (list->Get(i) && list->Get(i)->Participant == P) found = i;
      if (found >= 0) {
        marked[std::size_t(found)] = true;
        continue;
      }
      auto b = std::make_unique<TBenef>();
      b->Participant = P;
      TSharesList alt;
      md->FindAltBenef(P, nullptr, alt, false);
      for (int i = 0; i < alt.Count(); ++i) b->AddShare(alt.Get(i)->Party, alt.Get(i)->Share);
      list->Add(b.release());
      marked.push_back(true);
    }
    // Going backwards keeps the indexes of the entries still to be checked in line with their
    // marks. The pointer is taken before its slot is removed.
    for (int i = list->Count() - 1; i >= 0; --i) {
      if (marked[std::size_t(i)]) continue;
      std::unique_ptr<TBenef> gone(list->Get(i));
      list->Delete(i);
    }
    Benefits->BenefsToStr();
    Benefits->ClearActBenefsX();
  }
  // 3.
  dtUserEnd = 0;
  SpecProps().SetValue("TYPE", Source->SpecProps().Values("TYPE"));
  // This first run builds the schedules the steps below shift and read; a second one at the end
  // works from the values taken over.
  ApplyRate();
  // 4.
  SetdtStart(Source->dtEnd() + 1);
  dtUserStart = dtStart();
  ShiftDate(dtStart(), dtEnd(), nullptr, false);
  // 5.
  if (Expense && Ownership && Expense->Pays()) {
    // When every premium is switched off, or there is none, the ownership pays are cloned to give
    // the premium schedule something to work on.
    bool enabled = false;
    for (const TPay* p : *Expense->Pays()) enabled = enabled || p->Enabled();
    if (!enabled && Ownership->Pays()) {
      Expense->ClearPays();
      for (const TPay* p : *Ownership->Pays()) Expense->AddPay(p->Clone());
    }
  }
  // 6.
  const std::int32_t endYear = YearOf(Source->dtEnd());
  // A schedule missing on either side is skipped. The others take over from the source with its
  // end year as the last one.
  const auto take = [&](TFinItem* Mine, TFinItem* Theirs) {
    if (Mine && Theirs) SetPaysToTheLastSoursePay(Mine, Theirs, endYear);
  };
  take(BenefVal, Source->BenefVal);
  take(Expense, Source->Expense);
  take(CashVal, Source->CashVal);
  take(NCPI, Source->NCPI);
  take(ACB, Source->ACB);
  // 7.
  SPBankAccount->BankName = Source->SPBankAccount->BankName;
  SPBankAccount->SetAccNo(Source->SPBankAccount->AccNo());
  InsProps->PremFreq = Source->InsProps->PremFreq;
  InsProps->IsDisWaiv = Source->InsProps->IsDisWaiv;
  InsProps->PastPrem = 0;
  // The premium keeps its month: a source paid from May goes on from 1 May of this policy's start
  // year.
  if (Expense && Source->Expense)
    Expense->SetdtStart(EncodeDate(YearOf(dtStart()), MonthOf(Source->Expense->dtStart()), 1));
  ApplyRate();
}

}  // namespace zq

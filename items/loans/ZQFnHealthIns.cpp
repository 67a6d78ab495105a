// The critical-illness policy: settings, roles, owner and insured, the claim from the needs
// event, the premium waiver after a disability and the premium return.
#include "items/loans/ZQFnHealthIns.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TCIInsuranceOwnership::ClassInfo() { return ItemClassOf(icl::TCIInsuranceOwnership); }
TItemClass TCIInsurance::ClassInfo() { return ItemClassOf(icl::TCIInsurance); }
TItemClass TJQCIInsurance::ClassInfo() { return ItemClassOf(icl::TJQCIInsurance); }

namespace {

std::int32_t HiClassNo(const TFinItem* Item) { return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ownership child

TBenefList* TCIInsuranceOwnership::GetBenefsAct() {
  if (lBenefsAct) return lBenefsAct.get();
  lBenefsAct = std::make_unique<TBenefList>(this);
  for (const TBenef* B : *Benefs()) {
    if (!B) continue;
    auto A = std::make_unique<TBenef>();
    A->Assign(B);
    A->TSharesList::Clear();
    A->Contingent.reset();
    if (const TParticipant* insured = B->Participant) {
      const TDateTime D = insured->LifeExp;
      for (int k = 0; k < B->Count(); ++k) {
        const TPayer* S = B->Get(k);
        if (S->Share < 0 || !S->Party || !(D > S->Party->fBirthday)) continue;
        if (S->Party == insured || S->Party->LifeExp > D) {
          A->AddShare(S->Party, S->Share)->Props = S->Props;
        } else if (B->Contingent) {
          for (int j = 0; j < B->Contingent->Count(); ++j) {
            const TPayer* Q = B->Contingent->Get(j);
            if (Q->Share >= 0 && Q->Party && Q->Party->fBirthday < D && Q->Party->LifeExp > D)
              A->AddShare(Q->Party, Q->Share / 100 * S->Share)->Props = Q->Props;
          }
        }
      }
    }
    lBenefsAct->Add(A.release());
  }
  return lBenefsAct.get();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle and settings

TCIInsurance::TCIInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinanced(Key, Entry, ItemID, md),
      SPBankAccount(std::make_unique<TSPBankAccount>(&SpecProps())),
      InsProps(std::make_unique<TInsProps>(&SpecProps())) {}

TCIInsurance::~TCIInsurance() {
  SPBankAccount.reset();
  InsProps.reset();
}

void TCIInsurance::DecodeSpecProps() {
  TFinanced::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  Owner = md ? md->GetParticipantByID(StrToIntDef(ss.Values("OWN"), 0)) : nullptr;
  const std::string insured = ss.Values("Insured");
  Insured = insured.empty() || !md ? Owner : md->GetParticipantByID(StrToIntDef(insured, 0));
  SPBankAccount->DecodeSpecProps();
  InsProps->DecodeSpecProps();
}

void TCIInsurance::EncodeSpecProps() {
  TFinanced::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("OWN", std::to_string(Owner ? Owner->ID : 0));
  ss.SetValue("Insured", Insured && Insured != Owner ? std::to_string(Insured->ID) : std::string());
  const bool clear = md && md->ClearPersonalDataZOLT();
  SPBankAccount->EncodeSpecProps(clear);
  InsProps->EncodeSpecProps(clear);
}

void TCIInsurance::AfterLoaded() {
  TFinanced::AfterLoaded();
  Expense = Benefits = BenefVal = BenefInsest = nullptr;
  Ownership = nullptr;
  for (TFinItem* c : Children) {
    if (!c || !c->Entry()) continue;
    switch (HiClassNo(c)) {
      case -2:
        Expense = c;
        c->SpecProps().SetValue("FREESTARTDATE", "1");
        continue;
      case -1: Benefits = c; continue;
      case -3: BenefVal = c; continue;
      case -4: BenefInsest = c; continue;
      default: break;
    }
    if (c->Entry()->EntryType && c->Entry()->EntryType->ID == 8) Ownership = c;
  }
  if (!Owner && Ownership && Ownership->Pays() && Ownership->Pays()->Count() > 0) {
    const TPay* first = Ownership->Pays()->Get(0);
    if (first->Count() > 0) Owner = dynamic_cast<TParticipant*>(first->Get(0)->Party);
  }
  if (!Insured) Insured = Owner;
}

void TCIInsurance::TakePremiumRecipients() {
  if (!Ownership) return;
  TBenefList* list = Ownership->Benefs();
  if (list->Count() > 0 && list->Get(0)) {
    TBenef* first = list->Get(0);
    InsProps->PremBenef = first->TSharesList::AsString();
    first->TSharesList::Clear();
    if (first->Participant) first->AddShare(first->Participant, 100);
  }
  for (int i = list->Count() - 1; i >= 1; --i) {
    std::unique_ptr<TBenef> gone(list->Get(i));
    list->Delete(i);
  }
  Ownership->BenefsToStr();
  Ownership->StrToBenefs(false, false);
}

void TCIInsurance::AfterNewCreated(TSharesList* slOwners) {
  if (slOwners && slOwners->Count() > 0) Owner = Insured = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  TFinanced::AfterNewCreated(slOwners);
  if (Beneficiaries) Beneficiaries->SetChanged();
  SetDefBenef(nbAlways);
  TakePremiumRecipients();
  for (int i = 0; Expense && Expense->Pays() && i < Expense->Pays()->Count(); ++i) Expense->Pays()->Get(i)->SetRuleNo(1);
  ApplyRate();
}

void TCIInsurance::MoveTo(TSharesList* slOwners) {
  if (slOwners && slOwners->Count() > 0) Owner = Insured = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  TFinanced::MoveTo(slOwners);
  SetDefBenef(nbAlways);
  TakePremiumRecipients();
  ApplyRate();
}

TDateTime TCIInsurance::MaxDtEnd() {
  if (!Ownership || !Ownership->Pays() || Ownership->Pays()->Count() == 0) return -1;
  const TPay* first = Ownership->Pays()->Get(0);
  return first->Count() > 0 && first->Get(0)->Party ? first->Get(0)->Party->LifeExp : -1;
}

bool TCIInsurance::FinishEdit() {
  const bool result = TFinanced::FinishEdit();
  // The owner's disability policies read the same events.
  if (md && Owner) {
    TFinItemList items;
    md->FindByClassInheritsOwned(&items, {ItemClassOf(icl::TDInsurance)}, Owner->ID, false);
    for (TFinItem* it : items)
      if (auto* f = ItemAs<TFinanced>(it)) f->ApplyRate();
  }
  return result;
}

TInsNeedHdr* TCIInsurance::NeedHdr(std::uint8_t PersonalKind, std::uint8_t CorporateKind) const {
  if (!md || !Insured) return nullptr;
  const std::int32_t kind = md->NeedType();
  if (kind == PersonalKind) return md->FindInsNeedHdr(PersonalKind, Insured->UID);
  if (kind == CorporateKind && md->PModelInfo() && md->PModelInfo()->Party == Insured->ID)
    return md->FindInsNeedHdr(CorporateKind, Insured->UID);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Projection

void TCIInsurance::ReturnPay(std::int32_t Year, double Amount, std::int32_t RetAge, const TSharesList& Recipients) {
  if (Amount <= 0 || !Benefits) return;
  Benefits->SetName(Name() + " Premiums");
  const std::int32_t ownerLE = Owner ? Owner->LifeExpYear() : 0;
  const std::string entryAccounts = Benefits->Entry() ? Benefits->Entry()->Accounts : std::string();
  if ((RetAge != 0 && Year != ownerLE) || Recipients.Count() > 0) {
    auto p = std::make_unique<TPay>(Year);
    p->CopySharesFrom(&Recipients);
    if (p->Count() > 0) p->Validate(-1, 6);
    p->SetNomVal(Amount);
    Benefits->AddPay(std::move(p));
    Benefits->SetAccounts(entryAccounts);
    return;
  }
  auto p = std::make_unique<TPay>(ownerLE);
  if (Owner) p->AddShare(Owner, 100);
  p->SetNomVal(Amount);
  if (BenefInsest) {
    BenefInsest->AddPay(std::move(p));
    Benefits->SetAccounts(entryAccounts);
  } else {
    Benefits->AddPay(std::move(p));
    Benefits->SetAccounts("INSEST");
  }
}

void TCIInsurance::ReturnPremiums(std::int32_t RA) {
  TSharesList R;
  if (md) R.SetAsString(InsProps->PremBenef, md->Participants);
  if (RA == -1) {
    for (int i = 0; i < InsProps->RetPremOverTimeT.Count(); ++i) {
      const TIndDblObjRec* rec = InsProps->RetPremOverTimeT.Items(i);
      ReturnPay(rec->Ind, rec->Val, RA, R);
    }
    return;
  }
  if (!Owner) return;
  const std::int32_t ownerLE = Owner->LifeExpYear();
  const std::int64_t byAge = std::int64_t(YearOf(Owner->fBirthday)) + RA;
  const std::int32_t RY = RA != 0 ? std::int32_t(std::min<std::int64_t>(byAge, ownerLE)) : ownerLE;
  for (int i = 0; Ownership && Ownership->Pays() && i < Ownership->Pays()->Count(); ++i) {
    TPay* O = Ownership->Pays()->Get(i);
    const std::int32_t Y = O->Year();
    double amount = 0;
    const TPay* e = Expense ? Expense->PayByYear(Y) : nullptr;
    if (e && e->Enabled()) {
      amount = InsProps->PastPrem;
      for (const TPay* p : *Expense->Pays())
        if (p->Year() <= Y) amount += p->Val();
    }
    if (Y < RY) {
      O->TSharesList::Clear();
      O->SetNomVal(amount);
      if (R.Count() > 0) O->CopySharesFrom(&R);
      else O->AddShare(Owner, 100);
    } else if (Y == RY) {
      ReturnPay(RY, amount, RA, R);
      break;
    }
  }
}

void TCIInsurance::ApplyRate() {
  // 1.
  if (!Insured) return;
  const std::int32_t LE = Insured->LifeExpYear();
  if (Expense) Expense->FPay = InsProps->PremFreq != 0 ? FP_DIV : FP_NULSTART;
  // 2. The premiums are waived after a disability.
  std::int32_t WY = 0;
  if (const TInsNeedHdr* dis = NeedHdr(NEEDS_KX_D, NEEDS_RJ_D)) {
    const auto* corp = dynamic_cast<const TCorporation*>(Owner);
    if (InsProps->IsDisWaiv || (corp && corp->ShAgr.Agr && corp->ShAgr.RdmTypeDis != SHAGR_NONE)) WY = YearOf(dis->Date);
  }
  // 3. The claim.
  const TInsNeedHdr* ci = NeedHdr(NEEDS_KX_CI, NEEDS_RJ_CI);
  const TDateTime CD = ci ? ci->Date : 0;
  const std::int32_t CY = CD != 0 ? YearOf(CD) : 0;
  // A waiting period within a century of days.
  const TDateTime WD = CD + std::clamp(InsProps->Wait, 0, 36600);
  const std::int32_t BY = BenefPaidNextYear() ? std::max(YearOf(WD), CY + 1) : YearOf(WD);
  // 4., 5. The premium period.
  if (Expense) {
    const TDateTime maxEnd = MaxDtEnd();
    if (maxEnd > 0) {
      const std::string endYear = std::to_string(YearOf(maxEnd));
      if (Expense->SpecProps().Values("FixedGraphEndDate") != endYear) {
        Expense->ShiftDate(Expense->dtStart(), maxEnd, this, true);
        Expense->SpecProps().SetValue("FixedGraphEndDate", endYear);
      }
    }
    for (TPay* p : *Expense->Pays()) {
      p->SetEnabled(p->Year() <= LE && p->Year() <= YearOf(dtEnd()));
      if (WY > 0 && p->Year() > WY) p->SetEnabled(false);
    }
  }
  // 6.
  if (Benefits) {
    Benefits->SetName(Name());
    Benefits->ClearPays();
  }
  if (BenefInsest) BenefInsest->ClearPays();
  if (!InsProps->IsPremRet && Ownership && Ownership->Pays())
    for (TPay* p : *Ownership->Pays()) p->SetNomVal(0);
  // 7., 8.
  const TBenef* BE = nullptr;
  if (Ownership && Ownership->BenefsAct()->Count() > 0) BE = Ownership->BenefsAct()->Get(0);
  const std::int32_t RA = InsProps->RetAge;
  const TParticipant* beneficiary = BE ? BE->Participant : nullptr;
  const bool noClaimBeforeReturn =
      CD == 0 || (beneficiary && ((RA == 0 && CD > beneficiary->LifeExp) ||
                                  (RA >= 1 && std::int64_t(YearOf(beneficiary->fBirthday)) + RA < BY)));
  const int paidBefore = Benefits && Benefits->Pays() ? Benefits->Pays()->Count() : 0;
  if (noClaimBeforeReturn && InsProps->IsPremRet && Expense && Expense->BenefsAct() && Expense->BenefsAct()->Count() > 0)
    ReturnPremiums(RA);
  // 9. The benefit after the claim.
  if (BenefVal) BenefVal->ClearPays();
  const bool returned = Benefits && Benefits->Pays() && Benefits->Pays()->Count() > paidBefore;
  if (CD == 0 || returned) return;
  bool F = true;
  if (Expense) {
    F = false;
    for (TPay* p : *Expense->Pays()) {
      p->SetEnabled(p->Year() <= BY);
      F = F || p->Year() == BY;
    }
  }
  if (!F || !BE || !Benefits) return;
  auto pay = std::make_unique<TPay>(BY);
  for (int i = 0; i < BE->Count(); ++i) pay->AddShare(BE->Get(i)->Party, 100);
  pay->SetNomVal(Value());
  if (BenefVal) BenefVal->AddPay(pay->Clone());
  Benefits->AddPay(std::move(pay));
  if (Benefits->Entry()) Benefits->SetAccounts(Benefits->Entry()->Accounts);
}

// ---------------------------------------------------------------------------------------------
// Held through the linked corporation

void TJQCIInsurance::DecodeSpecProps() {
  TCIInsurance::DecodeSpecProps();
  fCorpName = SpecProps().Values("CorpName");
  RJItemName = SpecProps().Values("RJItemName");
}

void TJQCIInsurance::EncodeSpecProps() {
  TCIInsurance::EncodeSpecProps();
  SpecProps().SetValue("CorpName", fCorpName);
  SpecProps().SetValue("RJItemName", RJItemName);
}

std::string TJQCIInsurance::GetCorpName() const {
  if (!md || !md->isKeepConfidential) return fCorpName;
  std::string masked;
  MaskParticipantNames(fCorpName, md, masked);
  return masked;
}

}  // namespace zq

// The critical-illness policy: settings, roles, owner and insured, the claim from the needs
// event, the premium waiver after a disability and the premium return.
#include "items/loans/ZQFnHealthIns.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TCIInsuranceOwnership::ClassInfo() { return ItemClassOf(icl::TCIInsuranceOwnership); }
TItemClass TCIInsurance::ClassInfo() { return ItemClassOf(icl::TCIInsurance); }
TItemClass TJQCIInsurance::ClassInfo() { return ItemClassOf(icl::TJQCIInsurance); }

namespace {

// A missing item or entry gives 0, which matches none of the child roles -1 to -4.
std::int32_t HiClassNo(const TFinItem* Item) { return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0; }

// One return of premiums X in year Y: to the recipients R, or (at death, without recipients) to
// Person's estate in his life-expectancy year.
void HiReturnPay(TFinItem* Benefits, TFinItem* BenefInsest, const std::string& PolicyName, TParticipant* Person,
                 std::int32_t RetAge, std::int32_t Y, double X, const TSharesList& R) {
  // An amount of zero or less adds no pay and leaves the name and accounts of Benefits as they
  // are.
  if (X <= 0 || !Benefits || !Person) return;
  Benefits->SetName(PolicyName + " Premiums");
  const std::int32_t le = Person->LifeExpYear();
  const std::string accounts = Benefits->Entry() ? Benefits->Entry()->Accounts : std::string();
  // Named recipients are paid in year Y, even at death. Without recipients this branch still takes
  // a return at an age or on a schedule outside the life expectancy year; its pay then has no
  // shares.
  if ((RetAge != 0 && Y != le) || R.Count() > 0) {
    auto p = std::make_unique<TPay>(Y);
    p->CopySharesFrom(&R);
    if (p->Count() > 0) p->Validate(-1, 6);
    p->SetNomVal(X);
    Benefits->AddPay(std::move(p));
    Benefits->SetAccounts(accounts);
    return;
  }
  // Y is not used from here on: the pay falls in the person's life expectancy year and goes to
  // that person in full.
  auto p = std::make_unique<TPay>(le);
  p->AddShare(Person, 100);
  p->SetNomVal(X);
  // Without a BenefInsest child the pay goes into Benefits itself, whose accounts change to
  // INSEST. The other paths put the entry's accounts back, since an earlier run may have left
  // INSEST there.
  if (BenefInsest) {
    BenefInsest->AddPay(std::move(p));
    Benefits->SetAccounts(accounts);
  } else {
    Benefits->AddPay(std::move(p));
    Benefits->SetAccounts("INSEST");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ownership child

TBenefList* TCIInsuranceOwnership::GetBenefsAct() {
  // The list is built on the first call and kept, so later changes to Benefs() do not show in it
  // until lBenefsAct is reset.
  if (lBenefsAct) return lBenefsAct.get();
  lBenefsAct = std::make_unique<TBenefList>(this);
  for (const TBenef* B : *Benefs()) {
    if (!B) continue;
    auto A = std::make_unique<TBenef>();
    // Assign brings over the entry's fields; shares and contingents are then emptied because they
    // are rebuilt below from those who are living. An entry without Participant stays in the list
    // without shares.
    A->Assign(B);
    A->TSharesList::Clear();
    A->Contingent.reset();
    if (const TParticipant* insured = B->Participant) {
      const TDateTime D = insured->LifeExp;
      for (int k = 0; k < B->Count(); ++k) {
        const TPayer* S = B->Get(k);
        // Skips negative shares, payers without a party and parties not yet born on the day the
        // insured dies.
        if (S->Share < 0 || !S->Party || !(D > S->Party->fBirthday)) continue;
        // The insured keeps a share of his own, and so does a party who outlives him. For a party
        // who dies first or on the same day, the share is offered to the contingents.
        if (S->Party == insured || S->Party->LifeExp > D) {
          A->AddShare(S->Party, S->Share)->Props = S->Props;
        } else {
          AddLivingContingents(*A, B->Contingent.get(), *S, D);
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

// Both helpers were given a pointer to this item's SpecProps(), so they have to go before the base
// class part is destroyed.
TCIInsurance::~TCIInsurance() {
  SPBankAccount.reset();
  InsProps.reset();
}

void TCIInsurance::DecodeSpecProps() {
  TFinanced::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  Owner = md ? md->GetParticipantByID(StrToIntDef(ss.Values("OWN"), 0)) : nullptr;
  const std::string insured = ss.Values("Insured");
  // An empty setting means that the owner is the insured, which is why Owner is read first.
  Insured = insured.empty() || !md ? Owner : md->GetParticipantByID(StrToIntDef(insured, 0));
  SPBankAccount->DecodeSpecProps();
  InsProps->DecodeSpecProps();
}

void TCIInsurance::EncodeSpecProps() {
  TFinanced::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("OWN", std::to_string(Owner ? Owner->ID : 0));
  // Writes nothing when owner and insured are the same person, the form that DecodeSpecProps reads
  // back as the owner.
  ss.SetValue("Insured", Insured && Insured != Owner ? std::to_string(Insured->ID) : std::string());
  const bool clear = md && md->ClearPersonalDataZOLT();
  SPBankAccount->EncodeSpecProps(clear);
  InsProps->EncodeSpecProps(clear);
}

// Finds the roles of the children again from their entries. The pointers are emptied first, so a
// child that is gone leaves null and not an old address.
void TCIInsurance::AfterLoaded() {
  TFinanced::AfterLoaded();
  Expense = Benefits = BenefVal = BenefInsest = nullptr;
  Ownership = nullptr;
  for (TFinItem* c : Children) {
    if (!c || !c->Entry()) continue;
    // A matched role continues with the next child; break leaves just the switch, so the entry
    // type test after it sees only children with another class number.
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
  // An item without an owner setting takes the first party of the first ownership pay. The cast
  // gives null when that party is no participant.
  if (!Owner && Ownership && Ownership->Pays() && Ownership->Pays()->Count() > 0) {
    const TPay* first = Ownership->Pays()->Get(0);
    if (first->Count() > 0) Owner = dynamic_cast<TParticipant*>(first->Get(0)->Party);
  }
  if (!Insured) Insured = Owner;
}

// Moves the shares of the first beneficiary entry to PremBenef, the recipients of returned
// premiums, and then names the entry's own participant at 100 percent. The remaining entries are
// dropped, and the list is written out and read back.
void TCIInsurance::TakePremiumRecipients() {
  if (!Ownership) return;
  TBenefList* list = Ownership->Benefs();
  if (list->Count() > 0 && list->Get(0)) {
    TBenef* first = list->Get(0);
    InsProps->PremBenef = first->TSharesList::AsString();
    first->TSharesList::Clear();
    if (first->Participant) first->AddShare(first->Participant, 100);
  }
  // Going backwards keeps the remaining indexes valid. The unique_ptr frees the entry, so Delete
  // may remove just the slot.
  for (int i = list->Count() - 1; i >= 1; --i) {
    std::unique_ptr<TBenef> gone(list->Get(i));
    list->Delete(i);
  }
  Ownership->BenefsToStr();
  Ownership->StrToBenefs(false, false);
}

// Owner and Insured are set before the base class runs. The default beneficiaries must exist
// before TakePremiumRecipients moves them, and ApplyRate comes last because it reads PremBenef and
// the ownership list.
void TCIInsurance::AfterNewCreated(TSharesList* slOwners) {
  if (slOwners && slOwners->Count() > 0) Owner = Insured = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  TFinanced::AfterNewCreated(slOwners);
  if (Beneficiaries) Beneficiaries->SetChanged();
  SetDefBenef(nbAlways);
  TakePremiumRecipients();
  for (int i = 0; Expense && Expense->Pays() && i < Expense->Pays()->Count(); ++i) Expense->Pays()->Get(i)->SetRuleNo(1);
  ApplyRate();
}

// Does the same for new owners as AfterNewCreated, but leaves the rules of the premium pays as
// they are.
void TCIInsurance::MoveTo(TSharesList* slOwners) {
  if (slOwners && slOwners->Count() > 0) Owner = Insured = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  TFinanced::MoveTo(slOwners);
  SetDefBenef(nbAlways);
  TakePremiumRecipients();
  ApplyRate();
}

// Looks at the first owner only. The result -1 means that no end is known, and ApplyRate then
// leaves the premium dates alone.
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

// Returns the event of the insured only when the model's current need type is one of the two kinds
// asked for. The corporate kind also needs the insured to be the party of the model itself. Null
// means no such event.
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
  // The estate payee here is the Owner, whereas TDInsurance passes its Insured.
  HiReturnPay(Benefits, BenefInsest, Name(), Owner, RetAge, Year, Amount, Recipients);
}

// RA chooses the form of the return: -1 pays the rows of a schedule by year, 0 pays at the owner's
// life expectancy, and another value pays at that age, but not after the life expectancy year.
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
  // The sum is made in 64 bits so that a very large age cannot overflow before the minimum is
  // taken. Born in 1970 with a life expectancy to 2050, age 65 gives 2035 and age 90 gives 2050.
  const std::int64_t byAge = std::int64_t(YearOf(Owner->fBirthday)) + RA;
  const std::int32_t RY = RA != 0 ? std::int32_t(std::min<std::int64_t>(byAge, ownerLE)) : ownerLE;
  for (int i = 0; Ownership && Ownership->Pays() && i < Ownership->Pays()->Count(); ++i) {
    TPay* O = Ownership->Pays()->Get(i);
    const std::int32_t Y = O->Year();
    double amount = 0;
    const TPay* e = Expense ? Expense->PayByYear(Y) : nullptr;
    if (e && e->Enabled()) {
      // Premiums paid before the projection plus the pays up to Y: 1000 and then 500 a year from
      // 2025 make 2500 in 2027. The amount is 0 when the premium of Y is missing or disabled.
      amount = InsProps->PastPrem;
      for (const TPay* p : *Expense->Pays())
        if (p->Year() <= Y) amount += p->Val();
    }
    // Before the return year the ownership pays show what would be returned by then. The real pay
    // is made at RY and ends the loop, so it needs an ownership pay in that year.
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

// Rebuilds the pays from the settings and the current event. It can run again and again, so each
// step first undoes what the previous run left, such as disabled premiums, old benefits or changed
// accounts.
void TCIInsurance::ApplyRate() {
  // 1.
  if (!Insured) return;
  const std::int32_t LE = Insured->LifeExpYear();
  if (Expense) Expense->FPay = InsProps->PremFreq != 0 ? FP_DIV : FP_NULSTART;
  // 2. The premiums are waived after a disability.
  std::int32_t WY = 0;
  if (const TInsNeedHdr* dis = NeedHdr(NEEDS_KX_D, NEEDS_RJ_D)) {
    const auto* corp = dynamic_cast<const TCorporation*>(Owner);
    // Premiums are waived by the policy's own option or, for a corporate owner, by an agreement
    // with a disability redemption. The premium of the year WY itself is still due; later ones are
    // switched off below.
    if (InsProps->IsDisWaiv || (corp && corp->ShAgr.Agr && corp->ShAgr.RdmTypeDis != SHAGR_NONE)) WY = YearOf(dis->Date);
  }
  // 3. The claim.
  const TInsNeedHdr* ci = NeedHdr(NEEDS_KX_CI, NEEDS_RJ_CI);
  const TDateTime CD = ci ? ci->Date : 0;
  const std::int32_t CY = CD != 0 ? YearOf(CD) : 0;
  // A waiting period within a century of days.
  const TDateTime WD = CD + std::clamp(InsProps->Wait, 0, 36600);
  // A claim on 20 December 2027 with 30 days to wait pays in 2028. With payment in the next year,
  // the result is at least CY + 1. Without a claim these values rest on a zero date, so their uses
  // below stand behind a test of CD.
  const std::int32_t BY = BenefPaidNextYear() ? std::max(YearOf(WD), CY + 1) : YearOf(WD);
  // 4., 5. The premium period.
  if (Expense) {
    const TDateTime maxEnd = MaxDtEnd();
    if (maxEnd > 0) {
      const std::string endYear = std::to_string(YearOf(maxEnd));
      // The end year already applied is kept in the settings, so the premiums are shifted only
      // when it changes and not on each run.
      if (Expense->SpecProps().Values("FixedGraphEndDate") != endYear) {
        Expense->ShiftDate(Expense->dtStart(), maxEnd, this, true);
        Expense->SpecProps().SetValue("FixedGraphEndDate", endYear);
      }
    }
    for (TPay* p : *Expense->Pays()) {
      // Switches pays on as well as off, which brings back premiums that an earlier event had
      // stopped.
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
  // With a premium return the ownership pays are left for ReturnPremiums to fill; without one they
  // must not keep old amounts.
  if (!InsProps->IsPremRet && Ownership && Ownership->Pays())
    for (TPay* p : *Ownership->Pays()) p->SetNomVal(0);
  // 7., 8.
  const TBenef* BE = nullptr;
  if (Ownership && Ownership->BenefsAct()->Count() > 0) BE = Ownership->BenefsAct()->Get(0);
  const std::int32_t RA = InsProps->RetAge;
  const TParticipant* beneficiary = BE ? BE->Participant : nullptr;
  // True when the premiums are returned before a benefit could be paid. A beneficiary born in 1970
  // with RA 65 gets them in 2035, ahead of a benefit in 2038. RA -1 fits neither comparison, so a
  // scheduled return needs a model without a claim.
  const bool noClaimBeforeReturn =
      CD == 0 || (beneficiary && ((RA == 0 && CD > beneficiary->LifeExp) ||
                                  (RA >= 1 && std::int64_t(YearOf(beneficiary->fBirthday)) + RA < BY)));
  const int paidBefore = Benefits && Benefits->Pays() ? Benefits->Pays()->Count() : 0;
  if (noClaimBeforeReturn && InsProps->IsPremRet && Expense && Expense->BenefsAct() && Expense->BenefsAct()->Count() > 0)
    ReturnPremiums(RA);
  // 9. The benefit after the claim.
  if (BenefVal) BenefVal->ClearPays();
  // A return that was paid into Benefits ends the policy, so no claim benefit follows it.
  const bool returned = Benefits && Benefits->Pays() && Benefits->Pays()->Count() > paidBefore;
  if (CD == 0 || returned) return;
  // The policy must have a premium pay in the benefit year to be in force then. Without an Expense
  // child it counts as in force.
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
  // The copy has to be taken before the pay itself is moved into Benefits.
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

// Masks participants' names in the returned text only. fCorpName keeps the full name, which is
// also what EncodeSpecProps stores.
std::string TJQCIInsurance::GetCorpName() const {
  if (!md || !md->isKeepConfidential) return fCorpName;
  std::string masked;
  MaskParticipantNames(fCorpName, md, masked);
  return masked;
}

}  // namespace zq

namespace zq {

TItemClass TDInsurance::ClassInfo() { return ItemClassOf(icl::TDInsurance); }
TItemClass TCorpBODInsurance::ClassInfo() { return ItemClassOf(icl::TCorpBODInsurance); }
TItemClass TJQDInsurance::ClassInfo() { return ItemClassOf(icl::TJQDInsurance); }

namespace {

// Cuts off decimals toward zero: "12.9" gives 12 and "-3.7" gives -3. The range is tested first
// because converting a larger double to an int is undefined in C++; such input gives Def.
std::int32_t DiInt(const std::string& s, std::int32_t Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  if (!std::isfinite(v) || v < -2147483647.0 || v > 2147483647.0) return Def;
  return std::int32_t(std::trunc(v));
}
double DiNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}

// The birthday of Party at Age, on 28 February when the day does not exist that year.
TDateTime DiBirthday(const TParty* Party, std::int32_t Age) {
  int y, m, d;
  DecodeDate(Party->fBirthday, y, m, d);
  const std::int32_t year = std::clamp(y + Age, 1, 9999);
  TDateTime r = 0;
  // Born on 29 February 1960, age 65 falls in 2025, which lacks that day, so the result is 28
  // February 2025.
  if (!TryEncodeDate(year, m, d, r)) r = EncodeDate(year, m, 28);
  return r;
}

}  // namespace

TDInsurance::TDInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md),
      SPBankAccount(std::make_unique<TSPBankAccount>(&SpecProps())),
      InsProps(std::make_unique<TInsProps>(&SpecProps())) {
  if (Entry && Entry->EntryID == 1475) MonthlyRuleNo = 5;
}

TDInsurance::~TDInsurance() {
  SPBankAccount.reset();
  InsProps.reset();
}

void TDInsurance::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  BenefAmt = DiInt(ss.Values("BENEFVAL"), 0);
  BenefYears = DiInt(ss.Values("BENEFYEARS"), 0);
  BenefYearType = DiInt(ss.Values("BENEFYEARTYPE"), 0);
  IsCola = DiInt(ss.Values("COLA"), 0) != 0;
  IsCI = DiInt(ss.Values("CI"), 0) != 0;
  Owner = md ? md->GetParticipantByID(DiInt(ss.Values("OWN"), 0)) : nullptr;
  const std::string insured = ss.Values("Insured");
  Insured = insured.empty() || !md ? Owner : md->GetParticipantByID(DiInt(insured, 0));
  // A missing setting means half of the salary; CoverageAmt uses the percentage when ValueType is
  // not 0.
  SalPcnt = DiNum(ss.Values("SALPCNT"), 50);
  IsSurvBen = DiInt(ss.Values("SURVBEN"), 0) != 0;
  SurvBenef = ss.Values("SURVBENEF");
  ValueType = DiInt(ss.Values("VALUETYPE"), 0);
  // The last income and premium years saved by a run without an event. They are stored with the
  // item because an event can cut short the pays from which they were found.
  MainLastIncomeYear = DiInt(ss.Values("MLIY"), 0);
  MainLastPremYear = DiInt(ss.Values("MLPY"), 0);
  SPBankAccount->DecodeSpecProps();
  InsProps->DecodeSpecProps();
}

void TDInsurance::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("BENEFVAL", std::to_string(BenefAmt));
  ss.SetValue("BENEFYEARS", std::to_string(BenefYears));
  ss.SetValue("BENEFYEARTYPE", std::to_string(BenefYearType));
  ss.SetValue("COLA", IsCola ? "1" : "0");
  ss.SetValue("CI", IsCI ? "1" : "0");
  ss.SetValue("Insured", Insured && Insured != Owner ? std::to_string(Insured->ID) : std::string());
  ss.SetValue("OWN", std::to_string(Owner ? Owner->ID : 0));
  ss.SetValue("SALPCNT", FloatToStrDot(SalPcnt));
  ss.SetValue("SURVBEN", IsSurvBen ? "1" : "0");
  ss.SetValue("SURVBENEF", SurvBenef);
  ss.SetValue("VALUETYPE", std::to_string(ValueType));
  ss.SetValue("MLIY", std::to_string(MainLastIncomeYear));
  ss.SetValue("MLPY", std::to_string(MainLastPremYear));
  const bool clear = md && md->ClearPersonalDataZOLT();
  SPBankAccount->EncodeSpecProps(clear);
  InsProps->EncodeSpecProps(clear);
}

// The rates are applied first, so the base class notifies with the rebuilt pays in place.
void TDInsurance::NotifyEdit() {
  ApplyRate();
  TFinItem::NotifyEdit();
}

// Recalculates only when no child is named; with a child, the base class call is all that happens.
void TDInsurance::AfterChildEdit(TFinItem* FinItem) {
  TFinItem::AfterChildEdit(FinItem);
  if (FinItem) return;
  ApplyRate();
  NotifyEdit();
  FinishEdit();
}

// Finds the child roles in the way TCIInsurance does, but without deriving a missing Owner from
// the ownership pays.
void TDInsurance::AfterLoaded() {
  TFinItem::AfterLoaded();
  Expense = Benefits = BenefVal = BenefInsest = nullptr;
  Ownership = nullptr;
  for (TFinItem* c : Children) {
    if (!c || !c->Entry()) continue;
    switch (HiClassNo(c)) {
      case -2:
        Expense = c;
        c->SpecProps().SetValue("HIDEPAYS", "1");
        c->SpecProps().SetValue("FREESTARTDATE", "1");
        continue;
      case -1: Benefits = c; continue;
      case -3: BenefVal = c; continue;
      case -4: BenefInsest = c; continue;
      default: break;
    }
    if (c->Entry()->EntryType && c->Entry()->EntryType->ID == 8) Ownership = c;
  }
}

// Keeps the shares of the first beneficiary as recipients of both the survivor benefit and the
// returned premiums, then leaves a single entry that names its own participant. SetRules is true
// for a new item; a moved one keeps the rules of its premium pays.
void TDInsurance::KeepFirstBeneficiary(bool SetRules) {
  SetDefBenef(nbAlways);
  if (Ownership) {
    TBenefList* list = Ownership->Benefs();
    if (list->Count() > 0 && list->Get(0)) {
      TBenef* first = list->Get(0);
      SurvBenef = InsProps->PremBenef = first->TSharesList::AsString();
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
  if (SetRules)
    for (int i = 0; Expense && Expense->Pays() && i < Expense->Pays()->Count(); ++i) Expense->Pays()->Get(i)->SetRuleNo(1);
}

// The base class gets the owners after Owner and Insured are set. ApplyRate follows
// KeepFirstBeneficiary, since it reads the recipients stored there.
void TDInsurance::AfterNewCreated(TSharesList* slOwners) {
  if (slOwners && slOwners->Count() > 0) Owner = Insured = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  TFinItem::AfterNewCreated(slOwners);
  KeepFirstBeneficiary(true);
  ApplyRate();
}

void TDInsurance::MoveTo(TSharesList* slOwners) {
  if (slOwners && slOwners->Count() > 0) Owner = Insured = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  TFinItem::MoveTo(slOwners);
  KeepFirstBeneficiary(false);
  ApplyRate();
}

TDateTime TDInsurance::MaxDtEnd() {
  const TSharesList* owners = FindItemOwners(this);
  return owners && owners->Count() > 0 && owners->Get(0)->Party ? owners->Get(0)->Party->LifeExp : -1;
}

// The yearly coverage: the item's value, or a percentage of the insured's salary in that year. A
// salary of 90000 with SalPcnt 50 gives 45000. Without a salary item or a pay in the year it is 0.
double TDInsurance::CoverageAmt(std::int32_t Year) {
  if (ValueType == 0) return Value();
  if (!md || !Insured) return 0;
  TFinItem* salary = md->FindByEntryIDOwned({601}, Insured->ID, false);
  if (!salary) return 0;
  TEntry* e = salary->Entry();
  const auto saved = e ? e->FPay : FP_ALL;
  // FPay is changed on the salary's entry just for this reading. The destructor puts the old value
  // back on each way out, including an exception.
  struct TRestore {
    TEntry* E;
    decltype(saved) V;
    ~TRestore() {
      if (E) E->FPay = V;
    }
  } restore{e, saved};
  if (e) e->FPay = FP_ALL;
  const TPay* p = salary->PayByYear(Year);
  return p ? MaxZero(SalPcnt * p->FullVal() / 100) : 0;
}

// With an Expense child the premium pay of the year decides. Without one, an enabled pay of the
// insured's items 601 or 602 in that year keeps the coverage.
bool TDInsurance::IsPremPaid(std::int32_t Year) {
  if (Expense) {
    const TPay* p = Expense->PayByYear(Year);
    return p && p->Enabled();
  }
  if (!md || !Insured) return false;
  TFinItemList items;
  md->FindByEntryIDOwned(&items, {601, 602}, Insured->ID, false);
  for (const TFinItem* it : items)
    if (const TPay* p = it ? it->PayByYear(Year) : nullptr; p && p->Enabled()) return true;
  return false;
}

// The latest year with enabled pay of the insured's items 601 or 602. It is -1 when there is none,
// and also for a policy with its own premiums, where LastPremYear looks at the Expense pays
// instead.
std::int32_t TDInsurance::LastIncomeYear() {
  if (Expense || !md || !Insured) return -1;
  TFinItemList items;
  md->FindByEntryIDOwned(&items, {601, 602}, Insured->ID, false);
  std::int32_t last = -1;
  for (const TFinItem* it : items)
    for (int i = 0; it && it->Pays() && i < it->Pays()->Count(); ++i)
      if (it->Pays()->Get(i)->Enabled()) last = std::max(last, it->Pays()->Get(i)->Year());
  return last;
}

std::int32_t TDInsurance::LastPremYear() {
  if (!Expense) return LastIncomeYear();
  std::int32_t last = -1;
  for (int i = 0; Expense->Pays() && i < Expense->Pays()->Count(); ++i)
    if (Expense->Pays()->Get(i)->Enabled()) last = std::max(last, Expense->Pays()->Get(i)->Year());
  return last;
}

// Follows the same rule as TCIInsurance::NeedHdr: the need type must be the current one, and a
// corporate event counts only if the insured is the model's party.
TInsNeedHdr* TDInsurance::NeedHdr(std::uint8_t PersonalKind, std::uint8_t CorporateKind) const {
  if (!md || !Insured) return nullptr;
  const std::int32_t kind = md->NeedType();
  if (kind == PersonalKind) return md->FindInsNeedHdr(PersonalKind, Insured->UID);
  if (kind == CorporateKind && md->PModelInfo() && md->PModelInfo()->Party == Insured->ID)
    return md->FindInsNeedHdr(CorporateKind, Insured->UID);
  return nullptr;
}

// A disability event comes first. A critical illness counts only for a policy with the IsCI
// option.
TInsNeedHdr* TDInsurance::GetEventInsNeedHdr() const {
  if (TInsNeedHdr* h = NeedHdr(NEEDS_KX_D, NEEDS_RJ_D)) return h;
  return IsCI ? NeedHdr(NEEDS_KX_CI, NEEDS_RJ_CI) : nullptr;
}

// The result 0 stands for no event, and ApplyRate tests for it throughout.
TDateTime TDInsurance::GetDatePaid() const {
  const TInsNeedHdr* h = GetEventInsNeedHdr();
  return h ? h->Date : 0;
}

std::int32_t TDInsurance::GetEventType() const {
  const TInsNeedHdr* h = GetEventInsNeedHdr();
  return h ? h->NeedType() : NEEDS_NONE;
}

TDateTime TDInsurance::LastBenefDate(TDateTime Start) {
  const TDateTime DP = GetDatePaid();
  TDateTime r = 0;
  switch (BenefYearType) {
    case 0: {
      // During an event the years saved by an event-free run are used, because the current pays
      // may already end at the event.
      const std::int32_t L = Expense ? (DP != 0 ? MainLastPremYear : LastPremYear())
                                     : (DP != 0 ? MainLastIncomeYear : LastIncomeYear());
      r = L > 0 ? EncodeDate(std::min(L, 9999), 12, 31) : 0;
      break;
    }
    case 1:
      // The age at which the benefit ends: "BENEFYEARS", positive or negative.
      if (Insured) r = DiBirthday(Insured, BenefYears < 0 ? -BenefYears : BenefYears);
      break;
    // Two years from 1 July 2028 end on 30 June 2030: 24 months are added and one day is taken
    // off.
    case 2: r = IncMonth(Start, std::clamp(BenefYears, 0, 200) * 12) - 1; break;
    case 3: r = EncodeDate(YearOf(Start), 12, 31); break;
    default: break;
  }
  // The benefit stops at the insured's life expectancy. A result of 0 means that no end was found
  // and must stay 0, hence the test before the minimum.
  if (r > 0 && Insured) r = std::min(r, Insured->LifeExp);
  return r;
}

// Needs Expense and Insured, which ApplyRate has tested. RA has the same three forms as in
// TCIInsurance, but the accumulated amount is worked out differently for a return at an age.
void TDInsurance::ReturnPremiums(std::int32_t RA, const TSharesList& R) {
  const auto returnPay = [&](std::int32_t Y, double X) {
    HiReturnPay(Benefits, BenefInsest, Name(), Insured, RA, Y, X, R);
  };
  if (RA == -1) {
    for (int i = 0; i < InsProps->RetPremOverTimeT.Count(); ++i) {
      const TIndDblObjRec* rec = InsProps->RetPremOverTimeT.Items(i);
      returnPay(rec->Ind, rec->Val);
    }
    return;
  }
  const std::int32_t le = Insured->LifeExpYear();
  const std::int64_t byAge = std::int64_t(YearOf(Insured->fBirthday)) + RA;
  const std::int32_t RY = RA != 0 ? std::int32_t(std::min<std::int64_t>(byAge, le)) : le;
  // For a return at an age, the premium pay of the return year decides for the whole run of years;
  // at death, the pay of the year in question does.
  const TPay* retPay = Expense->PayByYear(RY);
  const bool retPaid = retPay && retPay->Enabled();
  const double month = MonthOf(Insured->fBirthday) / 12.0;
  for (int i = 0; Ownership && Ownership->Pays() && i < Ownership->Pays()->Count(); ++i) {
    TPay* O = Ownership->Pays()->Get(i);
    const std::int32_t Y = O->Year();
    const TPay* own = Expense->PayByYear(Y);
    double amount = 0;
    if (RA != 0 ? retPaid : (own && own->Enabled())) {
      amount = InsProps->PastPrem;
      for (const TPay* p : *Expense->Pays())
        if (p->Year() < Y) amount += p->Val();
        else if (p->Year() == Y) amount += RA != 0 ? p->Val() * month : p->Val();
    }
    if (Y < RY) {
      O->TSharesList::Clear();
      O->SetNomVal(amount);
      O->CopySharesFrom(&R);
    } else if (Y == RY) {
      returnPay(RY, amount);
      break;
    }
  }
}

void TDInsurance::ApplyRate() {
  if (!Insured) return;
  // 1.
  TSharesList R, SR;
  if (md) R.SetAsString(InsProps->PremBenef, md->Participants);
  if (Expense) Expense->FPay = InsProps->PremFreq != 0 ? FP_DIV : FP_NULSTART;
  const std::int32_t CY = YearOf(ToFinDate(Now()));
  // 2.
  std::int32_t CIY = 0;
  // This year stops the premiums below whether or not the policy has the IsCI option.
  if (md && md->NeedType() == NEEDS_KX_CI)
    if (const TInsNeedHdr* h = md->FindInsNeedHdr(NEEDS_KX_CI, Insured->UID)) CIY = YearOf(h->Date);
  // 3.
  if (Benefits) {
    Benefits->ClearPays();
    Benefits->SetName(Name());
  }
  if (Ownership && Ownership->Pays())
    for (TPay* p : *Ownership->Pays()) p->SetNomVal(0);
  if (BenefInsest) BenefInsest->ClearPays();
  const TBenef* BE = Ownership && Ownership->BenefsAct()->Count() > 0 ? Ownership->BenefsAct()->Get(0) : nullptr;
  const std::int32_t LE = Insured->LifeExpYear();
  if (Expense) Expense->SpecProps().SetValue("FixedGraphEndDate", std::to_string(LE));
  // 4. The benefit period.
  const TDateTime DP = GetDatePaid();
  const std::int32_t EY = DP != 0 ? YearOf(DP) : 0;
  // An event on 10 November 2027 with 90 days to wait starts the benefit on 8 February 2028.
  // Without an event EY is 0, and EY + 1 still gives EncodeDate a valid year.
  const TDateTime BSD = BenefPaidNextYear() ? EncodeDate(EY + 1, 1, 1) : DP + std::clamp(InsProps->Wait, 0, 36600);
  const std::int32_t BSY = YearOf(BSD);
  const TDateTime LBD = DP != 0 ? LastBenefDate(BSD) : 0;
  const std::int32_t LBY = LBD > 0 ? YearOf(LBD) : 0;
  // 5.
  const std::int32_t LIY = LastIncomeYear(), LPY = LastPremYear();
  // Saved only while there is no event, and before the premiums are switched off below.
  // LastBenefDate reads these years in a later run with an event.
  if (DP == 0) {
    MainLastIncomeYear = LIY;
    MainLastPremYear = LPY;
  }
  // 6., 7.
  if (Expense && Expense->Pays())
    for (TPay* p : *Expense->Pays()) {
      if (p->Enabled() && p->Year() > LE) p->SetEnabled(false);
      if (CIY > 0 && p->Year() > CIY) p->SetEnabled(false);
    }
  // Puts the entry's accounts back, as an earlier premium return or survivor benefit may have set
  // INSEST.
  if (Benefits && Benefits->Entry()) Benefits->SetAccounts(Benefits->Entry()->Accounts);
  const std::int32_t RA = InsProps->RetAge;
  // 8. Without an event before the return age: the premium return and the survivor benefit.
  const TParticipant* bp = BE ? BE->Participant : nullptr;
  if (DP == 0 || (bp && RA == 0 && bp->LifeExpYear() < EY) ||
      (bp && RA >= 1 && std::int64_t(YearOf(bp->fBirthday)) + RA < EY)) {
    if (InsProps->IsPremRet && Expense) ReturnPremiums(RA, R);
    const std::int32_t SY = LE;
    // The survivor benefit needs a premium paid in the life expectancy year and is not added to a
    // premium return already in Benefits.
    if (IsSurvBen && Benefits && Benefits->Pays()->Count() == 0 && IsPremPaid(SY)) {
      if (md) SR.SetAsString(SurvBenef, md->Participants);
      // BenefAmt is a number of months here: a yearly coverage of 60000 and BenefAmt 3 give 15000.
      double A = CoverageAmt(SY) / 12 * BenefAmt;
      if (IsCola && md) A = GrowByValueOverTime(CY + 1, SY, &md->InflRate(), A, 0, 1);
      if (A > 0) {
        std::unique_ptr<TPay> p;
        // Named recipients are paid in the year after the death. Without them the amount goes to
        // the insured in the year of death, under the account INSEST.
        if (SR.Count() > 0) {
          p = std::make_unique<TPay>(SY + 1);
          p->CopySharesFrom(&SR);
          if (Benefits->Entry()) Benefits->SetAccounts(Benefits->Entry()->Accounts);
        } else {
          p = std::make_unique<TPay>(SY);
          p->AddShare(Insured, 100);
          Benefits->SetAccounts("INSEST");
        }
        p->SetNomVal(A);
        p->Validate(-1, 6);
        Benefits->AddPay(std::move(p));
      }
    }
  }
  // 9., 10. The disability benefit.
  if (BenefVal) {
    BenefVal->ClearPays();
    BenefVal->SetValue(0);
  }
  // A pay in Benefits, from a premium return or the survivor benefit, rules out the disability
  // benefit.
  if (DP != 0 && (!Benefits || Benefits->Pays()->Count() == 0)) {
    if (Expense && Expense->Pays())
      for (TPay* p : *Expense->Pays()) p->SetEnabled(p->Year() <= EY);
    // Comes after the premiums up to EY were switched on, so that the premium of the event year is
    // found enabled.
    if (IsPremPaid(EY) && BenefVal) {
      BenefVal->SetValue(CoverageAmt(EY));
      BenefVal->SetdtEnd(LBD);
      TParty* P = nullptr;
      if (Ownership && Ownership->Pays() && Ownership->Pays()->Count() > 0 && Ownership->Pays()->Get(0)->Count() > 0)
        P = Ownership->Pays()->Get(0)->Get(0)->Party;
      const auto grown = [&](std::int32_t Y, double V) {
        return IsCola && md ? GrowByValueOverTime(CY + 1, Y, &md->InflRate(), V, 0, 1) : V;
      };
      const auto add = [&](std::int32_t Y, double V) {
        auto p = std::make_unique<TPay>(Y);
        p->SetRuleNo(5);
        p->SetRuleVal(0);
        if (P) p->AddShare(P, 100);
        p->SetNomVal(V);
        BenefVal->AddPay(std::move(p));
      };
      // Type 3 is a single pay in the start year, with the full value and no cut by months.
      if (BenefYearType == 3) {
        add(BSY, grown(BSY, BenefVal->Value()));
      } else {
        // Without an end date no pay is made. The pays run from BSY to LBY, and the last one is
        // reduced to the part of the year that lies between BSD and LBD.
        for (std::int32_t Y = BSY; LBD > 0 && Y <= LBY; ++Y)
          add(Y, Y == LBY ? YearFractionInYear(Y, BSD, LBD) * BenefVal->Value() : grown(Y, BenefVal->Value()));
      }
    }
  }
  // 11. The accounts of a benefit started by a critical illness.
  if (BenefVal && BenefVal->Entry()) {
    // Starts from the entry's text on each run, so the replacement does not pile up. For a
    // critical illness "X_D,Y" becomes "X_CI,Y,DITOCI"; the letter after the underscore is skipped
    // because "_CI" takes its place.
    std::string accounts = BenefVal->Entry()->Accounts;
    const std::int32_t kind = GetEventType();
    if (kind == NEEDS_KX_CI || kind == NEEDS_RJ_CI) {
      std::string out;
      for (std::size_t i = 0; i < accounts.size(); ++i) {
        if (accounts[i] == '_' && i + 1 < accounts.size() && (accounts[i + 1] == 'D' || accounts[i + 1] == 'd')) {
          out += "_CI";
          ++i;
        } else {
          out += accounts[i];
        }
      }
      accounts = out + ",DITOCI";
    }
    BenefVal->SetAccounts(accounts);
  }
}

// The base class stores its default recipients and applies the rates first. The fixed terms and
// the owner as premium recipient are therefore set after it, and the rates are applied once more.
// Type 3 limits the benefit to one pay.
void TCorpBODInsurance::AfterNewCreated(TSharesList* slOwners) {
  TDInsurance::AfterNewCreated(slOwners);
  BenefYearType = 3;
  BenefYears = 1;
  ValueType = 0;
  TSharesList owner;
  if (Owner) owner.AddShare(Owner, 100);
  InsProps->PremBenef = owner.AsString();
  ApplyRate();
}

// Coverage exists from construction on, so CoverageAmt and the settings methods use it without a
// test for null.
TJQDInsurance::TJQDInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TDInsurance(Key, Entry, ItemID, md), Coverage(std::make_unique<TIndDblList>()) {
  MonthlyRuleNo = 5;
}

void TJQDInsurance::DecodeSpecProps() {
  TDInsurance::DecodeSpecProps();
  Coverage->SetAsString(SpecProps().Values("CVRG"));
  fCorpName = SpecProps().Values("CorpName");
  RJItemName = SpecProps().Values("RJItemName");
}

void TJQDInsurance::EncodeSpecProps() {
  TDInsurance::EncodeSpecProps();
  SpecProps().SetValue("CVRG", Coverage->AsString());
  SpecProps().SetValue("CorpName", fCorpName);
  SpecProps().SetValue("RJItemName", RJItemName);
}

// Replaces the salary percentage of the base class by the listed amount of the year, so no salary
// item is read.
double TJQDInsurance::CoverageAmt(std::int32_t Year) {
  return ValueType == 0 ? Value() : Coverage->GetVal(Year);
}

std::string TJQDInsurance::GetCorpName() const {
  if (!md || !md->isKeepConfidential) return fCorpName;
  std::string masked;
  MaskParticipantNames(fCorpName, md, masked);
  return masked;
}

}  // namespace zq

namespace zq {

TItemClass TLTCInsurance::ClassInfo() { return ItemClassOf(icl::TLTCInsurance); }

TLTCInsurance::TLTCInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md),
      SPBankAccount(std::make_unique<TSPBankAccount>(&SpecProps())),
      InsProps(std::make_unique<TInsProps>(&SpecProps())) {}

TLTCInsurance::~TLTCInsurance() {
  SPBankAccount.reset();
  InsProps.reset();
}

void TLTCInsurance::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  Owner = md ? md->GetParticipantByID(DiInt(ss.Values("OWN"), 0)) : nullptr;
  const std::string insured = ss.Values("Insured");
  Insured = insured.empty() || !md ? Owner : md->GetParticipantByID(DiInt(insured, 0));
  IsBenefLife = DiInt(ss.Values("BENEFLIFE"), 0) != 0;
  IsCola = DiInt(ss.Values("COLA"), 0) != 0;
  // Kept in percent; ApplyRate divides it by 100 before growing the benefit.
  COLAPers = DiNum(ss.Values("COLAPR"), 0);
  BenefYears = DiInt(ss.Values("BENEFYEARS"), 0);
  SPBankAccount->DecodeSpecProps();
  InsProps->DecodeSpecProps();
}

void TLTCInsurance::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("OWN", std::to_string(Owner ? Owner->ID : 0));
  ss.SetValue("Insured", Insured && Insured != Owner ? std::to_string(Insured->ID) : std::string());
  ss.SetValue("BENEFLIFE", IsBenefLife ? "1" : "0");
  ss.SetValue("COLA", IsCola ? "1" : "0");
  ss.SetValue("COLAPR", FloatToStrDot(COLAPers));
  ss.SetValue("BENEFYEARS", std::to_string(BenefYears));
  const bool clear = md && md->ClearPersonalDataZOLT();
  SPBankAccount->EncodeSpecProps(clear);
  InsProps->EncodeSpecProps(clear);
}

// The pays are rebuilt before the base class notifies, as in TDInsurance.
void TLTCInsurance::NotifyEdit() {
  ApplyRate();
  TFinItem::NotifyEdit();
}

void TLTCInsurance::AfterLoaded() {
  TFinItem::AfterLoaded();
  Expense = Benefits = BenefVal = BenefInsest = nullptr;
  Ownership = nullptr;
  for (TFinItem* c : Children) {
    if (!c || !c->Entry()) continue;
    switch (HiClassNo(c)) {
      case -2: Expense = c; continue;
      case -1: Benefits = c; continue;
      case -3: BenefVal = c; continue;
      case -4: BenefInsest = c; continue;
      default: break;
    }
    if (c->Entry()->EntryType && c->Entry()->EntryType->ID == 8) Ownership = c;
  }
  // Unlike TDInsurance, a policy without an owner setting takes the first ownership party, and the
  // insured then falls back to the owner.
  if (!Owner && Ownership && Ownership->Pays() && Ownership->Pays()->Count() > 0 && Ownership->Pays()->Get(0)->Count() > 0)
    Owner = dynamic_cast<TParticipant*>(Ownership->Pays()->Get(0)->Get(0)->Party);
  if (!Insured) Insured = Owner;
}

void TLTCInsurance::AfterNewCreated(TSharesList* slOwners) {
  if (slOwners && slOwners->Count() > 0) Owner = Insured = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  IsBenefLife = true;
  TFinItem::AfterNewCreated(slOwners);
  SetDefBenef(nbAlways);
  if (Ownership) {
    // The beneficiary text has to be copied before the first entry is reset and written back. It
    // is then given to the Expense child, so the premiums carry the original beneficiaries.
    const std::string kept = Ownership->SpecProps().Values("Benef");
    TBenefList* list = Ownership->Benefs();
    if (list->Count() > 0 && list->Get(0)) {
      TBenef* first = list->Get(0);
      first->TSharesList::Clear();
      if (first->Participant) first->AddShare(first->Participant, 100);
    }
    Ownership->BenefsToStr();
    if (Expense) {
      Expense->SpecProps().SetValue("Benef", kept);
      Expense->StrToBenefs(false, false);
      for (int i = 0; Expense->Pays() && i < Expense->Pays()->Count(); ++i) Expense->Pays()->Get(i)->SetRuleNo(1);
    }
  }
  ApplyRate();
}

// Here the old shares go to PremBenef and not to the Expense child, and the entries after the
// first are removed.
void TLTCInsurance::MoveTo(TSharesList* slOwners) {
  if (slOwners && slOwners->Count() > 0) Owner = Insured = dynamic_cast<TParticipant*>(slOwners->Get(0)->Party);
  TFinItem::MoveTo(slOwners);
  SetDefBenef(nbAlways);
  if (Ownership) {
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
  ApplyRate();
}

TDateTime TLTCInsurance::MaxDtEnd() {
  const TSharesList* owners = FindItemOwners(this);
  return owners && owners->Count() > 0 && owners->Get(0)->Party ? owners->Get(0)->Party->LifeExp : -1;
}

// Fills in a premium only when none was entered. A yearly value of 36000 is 3000 a month and gives
// 3000 * 167 / 1000 = 501, written to the item and its existing pays alike.
void TLTCInsurance::CalcPrem() {
  if (!Expense || Expense->Value() != 0) return;
  const double v = Value() / 12 * 167 / 1000;
  Expense->SetValue(v);
  for (int i = 0; Expense->Pays() && i < Expense->Pays()->Count(); ++i) Expense->Pays()->Get(i)->SetNomVal(v);
}

// Returns 0 when no care is planned. With an event in 2040, a care expense starting in 2039 leaves
// 2040, since 2039 + 1 is not below it; one starting in 2038 gives 2038.
std::int32_t TLTCInsurance::CareYear() {
  if (!md || !Insured) return 0;
  std::int32_t CR = 0;
  if (md->NeedType() == NEEDS_KX_LTC)
    if (const TInsNeedHdr* h = md->FindInsNeedHdr(NEEDS_KX_LTC, Insured->UID)) CR = YearOf(h->Date);
  // A care expense that starts earlier starts the care; the policy's own plan is searched.
  if (TFinItem* care = md->FindByEntryIDOwned({-4823}, PartyId(), false))
    if (care->Pays() && care->Pays()->Count() > 0 && (CR == 0 || YearOf(care->dtStart()) + 1 < CR))
      CR = YearOf(care->dtStart());
  return CR;
}

void TLTCInsurance::ApplyRate() {
  // 1.
  const std::int32_t CY = YearOf(ToFinDate(Now()));
  if (Expense) Expense->FPay = InsProps->PremFreq != 0 ? FP_DIV : FP_NULSTART;
  if (Benefits) {
    Benefits->SetName(Name());
    Benefits->ClearPays();
  }
  if (BenefInsest) BenefInsest->ClearPays();
  // 2., 3., 4., 5.
  std::int32_t DY = 0;
  if (md && Insured && (md->NeedType() == NEEDS_KX_D || md->NeedType() == NEEDS_RJ_D))
    if (const TInsNeedHdr* h = md->FindInsNeedHdr(std::uint8_t(md->NeedType()), Insured->UID)) DY = YearOf(h->Date);
  const std::int32_t CR = CareYear();
  // The benefit begins in the year after the care starts, while the premium of the care year is
  // still due.
  const std::int32_t BS = CR + 1;
  // 6.
  if (DY > 0 && Expense && Expense->Pays())
    for (TPay* p : *Expense->Pays()) {
      if (InsProps->IsDisWaiv && p->Year() > DY) p->SetEnabled(false);
      else if (p->Year() <= YearOf(dtEnd())) p->SetEnabled(true);
    }
  // 7.
  if (Benefits && Benefits->Entry()) Benefits->SetAccounts(Benefits->Entry()->Accounts);
  const TBenef* BE = Ownership && Ownership->BenefsAct()->Count() > 0 ? Ownership->BenefsAct()->Get(0) : nullptr;
  const TParticipant* bp = BE ? BE->Participant : nullptr;
  const std::int32_t RA = InsProps->RetAge;
  const int paidBefore = Benefits && Benefits->Pays() ? Benefits->Pays()->Count() : 0;
  // 8. The premium return: one pay.
  if ((CR == 0 || (bp && RA == 0 && bp->LifeExpYear() < CR) ||
       (bp && RA >= 1 && std::int64_t(YearOf(bp->fBirthday)) + RA < CR)) &&
      InsProps->IsPremRet && Expense && Owner) {
    TSharesList R;
    if (md) R.SetAsString(InsProps->PremBenef, md->Participants);
    if (RA == -1) {
      for (int i = 0; i < InsProps->RetPremOverTimeT.Count(); ++i) {
        const TIndDblObjRec* rec = InsProps->RetPremOverTimeT.Items(i);
        HiReturnPay(Benefits, BenefInsest, Name(), Owner, RA, rec->Ind, rec->Val, R);
      }
    } else {
      const std::int32_t le = Owner->LifeExpYear();
      const std::int64_t byAge = std::int64_t(YearOf(Owner->fBirthday)) + RA;
      const std::int32_t RY = RA != 0 ? std::int32_t(std::min<std::int64_t>(byAge, le)) : le;
      // With 2000 paid before, 600 a year from 2025 and a return at an age in 2030, the five
      // earlier premiums give 5000. At death the sum takes the premium pays without a year limit.
      // If the return year has no enabled premium, PastPrem alone is returned.
      double amount = InsProps->PastPrem;
      const TPay* ret = Expense->PayByYear(RY);
      if (ret && ret->Enabled() && Expense->Pays())
        for (const TPay* p : *Expense->Pays())
          if (RA == 0 || p->Year() < RY) amount += p->Val();
      HiReturnPay(Benefits, BenefInsest, Name(), Owner, RA, RY, amount, R);
    }
  }
  // 9. The care benefit.
  if (BenefVal) BenefVal->ClearPays();
  // A return paid into Benefits replaces the care benefit, so the method ends here.
  const bool returned = Benefits && Benefits->Pays() && Benefits->Pays()->Count() > paidBefore;
  if (CR <= 0 || returned) return;
  // The care benefit needs a premium pay in the care year, so a policy without an Expense child
  // pays none.
  bool F = false;
  if (Expense && Expense->Pays())
    for (TPay* p : *Expense->Pays()) {
      p->SetEnabled(p->Year() <= CR);
      F = F || p->Year() == CR;
    }
  // A start in 2041 with three benefit years ends in 2043. The 64-bit sum keeps a large BenefYears
  // from overflowing.
  const std::int64_t lastYear = IsBenefLife ? 2147483647LL : std::int64_t(BS) + BenefYears - 1;
  if (!F || !BenefVal) return;
  BenefVal->SetValue(Value());
  auto first = std::make_unique<TPay>(BS);
  if (Ownership && Ownership->Pays() && Ownership->Pays()->Count() > 0 && Ownership->Pays()->Get(0)->Count() > 0)
    first->AddShare(Ownership->Pays()->Get(0)->Get(0)->Party, 100);
  BenefVal->AddPay(std::move(first));
  BenefVal->CreateDefPays(BS);
  for (TPay* p : *BenefVal->Pays()) {
    const std::int32_t y = p->Year();
    // Pays outside the benefit period stay in the list with the amount 0.
    if (y < BS || y > lastYear) {
      p->SetNomVal(0);
      continue;
    }
    double v = Value();
    // The growth is counted from next year on, at the policy's own percentage.
    if (IsCola && md) v = GrowByValueOverTime(CY + 1, y, &md->InflRate(), v, COLAPers / 100, 1);
    p->SetNomVal(v);
  }
  if (BenefVal->Entry()) BenefVal->SetAccounts(BenefVal->Entry()->Accounts);
}

}  // namespace zq

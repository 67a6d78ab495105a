// The imported corporate policy and the plain insurance item.
#include "items/loans/ZQFnPolicyImport.h"

#include <algorithm>

#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

// Keeps an imported policy's yearly owners and values in line with its living insured and answers
// what a death in a given year pays. AfterLoaded sorts the children into the benefit and ownership
// roles that the other methods read. WhoDies picks the deciding insured from the ownership's
// beneficiaries, and MaxDtEnd turns that life expectancy into an end date. SaveValueOvertime must
// have filled lValueOvertime before FinishEdit can copy values from it; with an empty list the
// pays keep their values.
TItemClass TImpRJInsurance::ClassInfo() { return ItemClassOf(icl::TImpRJInsurance); }
TItemClass THInsurance::ClassInfo() { return ItemClassOf(icl::THInsurance); }

TImpRJInsurance::TImpRJInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md), lValueOvertime(std::make_unique<TIndDblList>()) {}

TImpRJInsurance::~TImpRJInsurance() { lValueOvertime.reset(); }

void TImpRJInsurance::AfterLoaded() {
  TFinItem::AfterLoaded();
  Benefit = Ownership = nullptr;
  for (TFinItem* c : Children) {
    if (!c) continue;
    // A child without this hint, even one with no entry, takes the ownership role; if several
    // qualify, the last in the list stays.
    if (c->Entry() && c->Entry()->fHint == "Benefit") Benefit = c;
    else Ownership = c;
  }
}

void TImpRJInsurance::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  SetDefBenef(nbNever);
}

TParticipant* TImpRJInsurance::WhoDies() {
  if (!Ownership) return nullptr;
  const bool last = SpecProps().Values("TYPE") == "3";
  TParticipant* who = nullptr;
  for (const TBenef* b : *Ownership->Benefs()) {
    TParticipant* p = b ? b->Participant : nullptr;
    // The strict comparisons keep the first listed insured on a tie.
    if (p && (!who || (last ? p->LifeExp > who->LifeExp : p->LifeExp < who->LifeExp))) who = p;
  }
  return who;
}

TDateTime TImpRJInsurance::MaxDtEnd() {
  TParticipant* who = WhoDies();
  // With no insured the result is -1, which FinishEdit's test for a positive end treats as "leave
  // the dates alone".
  if (!who) return -1;
  const TDateTime L = who->LifeExp;
  if (!md) return L;
  const TSmallSet<std::uint8_t, std::uint64_t> st{1};
  switch (md->Product()) {
    case PROD_KX: return std::min(L, std::max(md->MaxLifeExpX(PartyId(), st), md->MaxLifeExpX(-1, st)));
    case PROD_GQ: return std::min(L, md->MaxLifeExpX(PartyId(), st));
    default: return std::min(L, md->MaxLifeExpX(-1, st));
  }
}

bool TImpRJInsurance::FinishEdit() {
  const TDateTime end = MaxDtEnd();
  if (end > 0 && end != dtEnd()) ShiftDate(dtStart(), end, nullptr, false);
  if (!Ownership || !Ownership->Pays()) return false;
  std::vector<TParticipant*> insured;
  for (const TBenef* b : *Ownership->Benefs())
    if (b && b->Participant) insured.push_back(b->Participant);
  const int lastListed = lValueOvertime->Count() > 0 ? lValueOvertime->Items(lValueOvertime->Count() - 1)->Ind : 0;
  for (TPay* p : *Ownership->Pays()) {
    const std::int32_t Y = p->Year();
    p->TSharesList::Clear();
    // An insured still counts in the year of the life expectancy itself. A pay with nobody alive
    // stays without shares and skips the validation.
    for (TParticipant* i : insured)
      if (i->LifeExpYear() >= Y) p->AddShare(i, 100.0 / insured.size());
    if (p->Count() > 0) p->Validate(-1, 2);
    // Listed years take their own value and later ones repeat the last: with a list ending in
    // 2030, the pay of 2033 gets the value of 2030. A gap inside the list leaves the pay
    // unchanged.
    if (lValueOvertime->ValueExists(Y)) p->SetNomVal(lValueOvertime->GetVal(Y));
    else if (lValueOvertime->Count() > 0 && Y > lastListed) p->SetNomVal(lValueOvertime->GetVal(lastListed));
  }
  return false;
}

double TImpRJInsurance::GetBenefitIfDeadInYear(const TParty* Party, std::int32_t Year) {
  const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (!own || !Party) return 0;
  const double share = own->ShareVal(Party);
  const TParticipant* who = WhoDies();
  if (!(share > 0) || (who && Year == who->LifeExpYear())) return 0;
  const TPay* b = Benefit ? Benefit->PayByYear(Year) : nullptr;
  const double benefit = b ? b->Val() : 0;
  if (share >= 100) return benefit;
  bool D = false, A = false;
  for (int i = 0; i < own->Count(); ++i) {
    const TParty* other = own->Get(i)->Party;
    if (!other || other == Party) continue;
    if (other->LifeExpYear() <= Year) D = true;
    else A = true;
  }
  // A partial share pays on a last death only if another insured is already dead, and otherwise
  // only if another is still living. With two insured at 50 each and both alive, "TYPE" 3 gives 0
  // and the other types give the full benefit, not half.
  const bool last = SpecProps().Values("TYPE") == "3";
  return (D && last) || (A && !last) ? benefit : 0;
}

void TImpRJInsurance::SaveValueOvertime(const TFinItem* Source) {
  lValueOvertime->Clear();
  if (!Source || !Source->Pays()) return;
  const TPaysList& pays = *Source->Pays();
  for (const TPay* p : pays) lValueOvertime->PutVal(p->Year(), p->Val());
  const int n = pays.Count();
  // Pays of 5,000 in 2029 and 0 in 2030 are stored as 5,000 for both years.
  if (n >= 2 && pays.Get(n - 1)->Val() == 0) lValueOvertime->PutVal(pays.Get(n - 1)->Year(), pays.Get(n - 2)->Val());
}

}  // namespace zq

// Corporate disability and critical-illness policies and the trust product's life policy.
#include "items/more/ZQFnCorpInsurance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "platform/ZQDateTime.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

// Turns the settings and children of insurance policies into benefit payments. Settings travel
// through SpecProps: each DecodeSpecProps reads the keys its EncodeSpecProps writes, after the
// parent has handled its own. For the disability and critical-illness policies the parent's
// ApplyRate runs first, and the payers of the benefit children are replaced afterwards where the
// benefit belongs to the insured. TJQLIInsurance needs AfterLoaded before ApplyRate, because the
// first finds the children by class and the second fills them for the life whose death pays.
TItemClass TCorpDInsurance::ClassInfo() { return ItemClassOf(icl::TCorpDInsurance); }
TItemClass TCorpCIInsurance::ClassInfo() { return ItemClassOf(icl::TCorpCIInsurance); }
TItemClass TGQInsurance::ClassInfo() { return ItemClassOf(icl::TGQInsurance); }
TItemClass TJQLIInsurance::ClassInfo() { return ItemClassOf(icl::TJQLIInsurance); }

namespace {

// Every payer of every pay of the child becomes the person.
void PayAllTo(TFinItem* Child, TParty* Person) {
  // Does nothing when the child, the person or the pay list is missing. Otherwise the Party alone
  // changes and the shares stay: payers at 60 and 40 become the same person twice, still 100
  // together.
  if (!Child || !Person || !Child->Pays()) return;
  for (int i = 0; i < Child->Pays()->Count(); ++i) {
    TPay* p = Child->Pays()->Get(i);
    for (int j = 0; j < p->Count(); ++j) p->Get(j)->Party = Person;
  }
}

}  // namespace

void TCorpDInsurance::DecodeSpecProps() {
  TDInsurance::DecodeSpecProps();
  // Any non-zero integer reads as true; missing or unreadable text reads as false.
  InsShares = StrToIntDef(SpecProps().Values("InsShares"), 0) != 0;
}

void TCorpDInsurance::EncodeSpecProps() {
  TDInsurance::EncodeSpecProps();
  SpecProps().SetValue("InsShares", InsShares ? "1" : "0");
}

void TCorpDInsurance::AfterNewCreated(TSharesList* slOwners) {
  TDInsurance::AfterNewCreated(slOwners);
  if (InsShares) {
    ValueType = 0;
    BenefYearType = 3;
    BenefYears = 1;
  } else {
    BenefYearType = 2;
    BenefYears = 2;
  }
  TSharesList owner;
  if (Owner) owner.AddShare(Owner, 100);
  if (InsProps) InsProps->PremBenef = owner.AsString();
  // Comes last so that the projection starts from the benefit years and PremBenef set above.
  ApplyRate();
}

void TCorpDInsurance::ApplyRate() {
  TDInsurance::ApplyRate();
  // Must follow the parent's step, so that the payers replaced are the ones it leaves in BenefVal.
  if (!InsShares) PayAllTo(BenefVal, Insured);
}

double TCorpDInsurance::CoverageAmt(std::int32_t Year) {
  // A fixed cover is the same in every year, so Year plays no part here.
  if (ValueType == 0) return Value();
  // The cover follows the salaries the owning corporation pays the insured, each read for the
  // whole year.
  if (!md || !Owner) return 0;
  TFinItemList salaries;
  md->FindByClassOwned(&salaries, {TRJEmpSal::ClassInfo()}, Owner->ID, false);
  double cover = 0;
  for (int i = 0; i < salaries.Count(); ++i) {
    auto* s = ItemAs<TRJEmpSal>(salaries.Get(i));
    // The search goes by owner, so the corporation and the employee are matched here. With no
    // Insured nothing matches and the cover is 0.
    if (!s || s->Corp != Owner || !Insured || s->Employee != Insured) continue;
    const TPay* p = s->PayByYear(Year);
    if (!p) continue;
    // Puts the salary item's FPay back at the end of each pass, even if FullVal throws. The old
    // value is copied before FP_ALL is set, so the salary itself is left unchanged.
    struct TFullYear {
      TFinItem* fi;
      TFPay old;
      ~TFullYear() { fi->FPay = old; }
    } full{s, s->FPay};
    s->FPay = FP_ALL;
    // With SalPcnt 60, salaries of 80,000 and 20,000 give 48,000 + 12,000 = 60,000. A negative
    // result counts as 0 and does not reduce the cover from the other salaries.
    cover += std::max(0.0, p->FullVal() * SalPcnt / 100);
  }
  return cover;
}

void TCorpCIInsurance::DecodeSpecProps() {
  TCIInsurance::DecodeSpecProps();
  const std::int32_t t = StrToIntDef(SpecProps().Values("CorpCIInsType"), 0);
  // The range is tested before the cast, so a stored number outside 0 to 2 becomes CORPCI_KEYEMP.
  CorpCIInsType = t >= CORPCI_KEYEMP && t <= CORPCI_SHR ? TCorpCIInsType(t) : CORPCI_KEYEMP;
}

void TCorpCIInsurance::EncodeSpecProps() {
  TCIInsurance::EncodeSpecProps();
  SpecProps().SetValue("CorpCIInsType", std::to_string(std::int32_t(CorpCIInsType)));
}

void TCorpCIInsurance::AfterNewCreated(TSharesList* slOwners) {
  TCIInsurance::AfterNewCreated(slOwners);
  TSharesList owner;
  if (Owner) owner.AddShare(Owner, 100);
  if (InsProps) InsProps->PremBenef = owner.AsString();
  ApplyRate();
}

void TCorpCIInsurance::ApplyRate() {
  TCIInsurance::ApplyRate();
  if (CorpCIInsType != CORPCI_WLR) return;
  PayAllTo(BenefVal, Insured);
  PayAllTo(Benefits, Insured);
}

// ---------------------------------------------------------------------------------------------
// TJQLIInsurance

void TJQLIInsurance::DecodeSpecProps() {
  TFinanced::DecodeSpecProps();
  const double v = StrToFloatDefDot(SpecProps().Values("PremPaid"), 0);
  // A stored infinity or NaN becomes 0, since GetTax starts its sum from this field.
  PremPaid = std::isfinite(v) ? v : 0;
}

void TJQLIInsurance::EncodeSpecProps() {
  TFinanced::EncodeSpecProps();
  SpecProps().SetValue("PremPaid", FloatToStrDot(PremPaid));
}

void TJQLIInsurance::AfterLoaded() {
  TFinanced::AfterLoaded();
  // Clearing first means that a repeated load keeps no pointer to a child that is no longer there.
  Benefits = BenefVal = Ownership = Liabilities = Premiums = TaxIncome = nullptr;
  for (TFinItem* c : Children) {
    if (!c || !c->Entry()) continue;
    // The entry type is tested before the class, so a child of entry type 8 is the ownership
    // whatever its class number.
    if (c->Entry()->EntryType && c->Entry()->EntryType->ID == 8) {
      Ownership = c;
    } else if (c->ItemClass() && c->ItemClass()->InheritsFrom(TInsBenefits::ClassInfo())) {
      Benefits = c;
      c->StrToBenefs(false, false);
    } else {
      switch (c->Entry()->ItemClassNo) {
        case -3:
          BenefVal = c;
          c->SpecProps().SetValue("HIDEPAYS", "1");
          break;
        case -4: Liabilities = c; break;
        case -5: Premiums = c; break;
        case -6: TaxIncome = c; break;
        default: break;
      }
    }
  }
}

double TJQLIInsurance::GetTax(std::int32_t Year) {
  double paid = PremPaid;
  if (!Premiums || !Premiums->Pays()) return paid;
  const std::int32_t first = YearOf(dtStart());
  // The set holds each year once, so a year with several pays is asked for once. With PremPaid
  // 5,000, a start in 2020 and premiums of 1,000 a year, GetTax(2021) gives 7,000.
  std::set<std::int32_t> years;
  for (const TPay* p : *Premiums->Pays())
    if (p->Year() >= first && p->Year() <= Year) years.insert(p->Year());
  for (std::int32_t y : years) paid += ItemPayValByYear(Premiums, y);
  return paid;
}

void TJQLIInsurance::ApplyRate() {
  TFinanced::ApplyRate();
  // Earlier results go before the early returns below, so a policy left without an insured shows
  // no old benefits. Beneficiaries can be this very item, whose own pays must stay.
  for (TFinItem* c : {Benefits, TaxIncome, Beneficiaries})
    if (c && c != this) c->ClearPays();
  if (!Benefits || !Benefits->Benefs()) return;
  // The life whose death pays: the first to die, or the last for a joint last-to-die policy.
  const bool last = SpecProps().Values("TYPE") == "3";
  // The comparisons are strict, so between equal life expectancies the first in the list is kept.
  // Entries without a participant are passed over.
  const TBenef* B = nullptr;
  for (const TBenef* b : *Benefits->Benefs()) {
    if (!b || !b->Participant) continue;
    if (!B || (last ? b->Participant->LifeExp > B->Participant->LifeExp
                    : b->Participant->LifeExp < B->Participant->LifeExp))
      B = b;
  }
  if (!B) return;
  TParticipant* D = B->Participant;
  const std::int32_t Y = YearOf(D->LifeExp);
  // The premiums are fitted to the death before GetTax(Y) adds them up below, so the order
  // matters.
  if (Premiums) Premiums->ShiftDate(Premiums->dtStart(), D->LifeExp, this, true);
  // The beneficiaries who outlive the insured; the stored record keeps them all.
  TSharesList heirs;
  // Only years are compared: for a death in 2050 an heir living until 2050 is kept and one until
  // 2049 is left out. An entry without a party is kept too.
  for (int i = 0; i < B->Count(); ++i) {
    const TPayer* s = B->Get(i);
    if (!s->Party || YearOf(s->Party->LifeExp) >= Y) heirs.AddShare(s->Party, s->Share);
  }
  const double V = TFinItem::HasPays(BenefVal) ? ItemPayValByYear(BenefVal, Y) : Value();
  // A benefit of 500,000 with liabilities of 120,000 leaves 380,000. Liabilities above the benefit
  // leave 0, and the heirs then get no pay at all.
  const double A = std::max(0.0, V - (Liabilities ? ItemPayValByYear(Liabilities, Y) : 0.0));
  double S = 0;
  if (heirs.Count() > 0) {
    if (A > 0) {
      // Builds a new pay on each call, because AddPay takes over the pointer; the benefit and the
      // taxable part therefore share payers but not the object.
      auto paidTo = [&](double Amount) {
        auto pay = std::make_unique<TPay>(Y + 1);
        pay->SetNomVal(Amount);
        for (int i = 0; i < heirs.Count(); ++i) pay->AddShare(heirs.Get(i)->Party, heirs.Get(i)->Share);
        pay->Validate(-1, 6);
        return pay;
      };
      Benefits->AddPay(paidTo(A));
      if (TaxIncome) TaxIncome->AddPay(paidTo(GetTax(Y)));
      // S adds up the percentages of the heirs who are participants with fStatus 1. It stays 0
      // when nothing is paid to heirs.
      for (int i = 0; i < heirs.Count(); ++i)
        if (const auto* p = dynamic_cast<const TParticipant*>(heirs.Get(i)->Party); p && p->fStatus == 1)
          S += heirs.Get(i)->Share;
    }
  } else if (Beneficiaries && Beneficiaries != this) {
    // With no surviving heir the amount goes to the insured, in the year of death itself and not
    // the year after.
    auto pay = std::make_unique<TPay>(Y);
    pay->SetNomVal(A);
    pay->AddShare(D, 100);
    Beneficiaries->AddPay(std::move(pay));
  }
  if (!BenefVal || !BenefVal->Pays()) return;
  // Pays up to the year of death belong wholly to the insured; later ones are left without a
  // payer.
  for (TPay* p : *BenefVal->Pays()) {
    p->TSharesList::Clear();
    if (p->Year() <= Y) p->AddShare(D, 100);
  }
  if (BenefVal->Accounts().find("INS_L") != std::string::npos) {
    // S is a percentage and the account takes a fraction: heirs with 60 percent give "*INS_L:0.6".
    BenefVal->EnableAccount("*INS_L:" + FloatToStrDot(S / 100), true);
    BenefVal->EnableAccount("INS_LT", true);
  }
}

}  // namespace zq

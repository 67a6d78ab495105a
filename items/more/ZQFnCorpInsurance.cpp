// Corporate disability and critical-illness policies and the trust product's life policy.
#include "items/more/ZQFnCorpInsurance.h"

#include <algorithm>

#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

TItemClass TCorpDInsurance::ClassInfo() { return ItemClassOf(icl::TCorpDInsurance); }
TItemClass TCorpCIInsurance::ClassInfo() { return ItemClassOf(icl::TCorpCIInsurance); }
TItemClass TGQInsurance::ClassInfo() { return ItemClassOf(icl::TGQInsurance); }

namespace {

// Every payer of every pay of the child becomes the person.
void PayAllTo(TFinItem* Child, TParty* Person) {
  if (!Child || !Person || !Child->Pays()) return;
  for (int i = 0; i < Child->Pays()->Count(); ++i) {
    TPay* p = Child->Pays()->Get(i);
    for (int j = 0; j < p->Count(); ++j) p->Get(j)->Party = Person;
  }
}

}  // namespace

void TCorpDInsurance::DecodeSpecProps() {
  TDInsurance::DecodeSpecProps();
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
  ApplyRate();
}

void TCorpDInsurance::ApplyRate() {
  TDInsurance::ApplyRate();
  if (!InsShares) PayAllTo(BenefVal, Insured);
}

double TCorpDInsurance::CoverageAmt(std::int32_t Year) {
  if (ValueType == 0) return Value();
  // The cover follows the salaries the owning corporation pays the insured, each read for the
  // whole year.
  if (!md || !Owner) return 0;
  TFinItemList salaries;
  md->FindByClassOwned(&salaries, {TRJEmpSal::ClassInfo()}, Owner->ID, false);
  double cover = 0;
  for (int i = 0; i < salaries.Count(); ++i) {
    auto* s = ItemAs<TRJEmpSal>(salaries.Get(i));
    if (!s || s->Corp != Owner || !Insured || s->Employee != Insured) continue;
    const TPay* p = s->PayByYear(Year);
    if (!p) continue;
    struct TFullYear {
      TFinItem* fi;
      TFPay old;
      ~TFullYear() { fi->FPay = old; }
    } full{s, s->FPay};
    s->FPay = FP_ALL;
    cover += std::max(0.0, p->FullVal() * SalPcnt / 100);
  }
  return cover;
}

void TCorpCIInsurance::DecodeSpecProps() {
  TCIInsurance::DecodeSpecProps();
  const std::int32_t t = StrToIntDef(SpecProps().Values("CorpCIInsType"), 0);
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

}  // namespace zq

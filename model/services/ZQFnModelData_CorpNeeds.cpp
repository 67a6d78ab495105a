// The insurance needs of a corporate plan for its key person, one corporation at a time, and the
// cover the corporation already holds on a person.
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnHealthIns.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnPolicyKinds.h"
#include "items/more/ZQFnCorpInsurance.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"

namespace zq {

namespace corpneeds {

// DoingLifeExp as it was, put back on every path; Act raised meanwhile.
struct TDoingLifeExpGuard {
  TModelData* md;
  TDoingRec Saved;
  explicit TDoingLifeExpGuard(TModelData* m) : md(m), Saved(m->DoingLifeExp) { md->DoingLifeExp.Act = true; }
  ~TDoingLifeExpGuard() { md->DoingLifeExp = Saved; }
};

// The corporation's cash on hand in Year, at least 0.
double CashOnHand(TModelData* md, std::int32_t CorpID, std::int32_t Year) {
  TIndDblList coh;
  md->SeamCashOnHand(coh, CorpID, false, false, false);
  const double v = coh.GetVal(Year);
  return v > 0 ? v : 0;
}

// The common frame of the three needs: the corporation, the key person's header of the kind and
// the corporation's record with its need cleared; Fill sets the kind's fields from the cash gap.
template <class THdr, class TFill>
void CalcCorpNeed(TModelData* md, std::uint32_t CorpUid, std::int32_t YearTo, TNeeds Kind, const TFill& Fill) {
  auto* corp = dynamic_cast<TCorporation*>(md->GetParticipantByUID(CorpUid));
  TParticipant* person = md->PModelInfo() ? md->Participants.FindByID(md->PModelInfo()->Party) : nullptr;
  if (!corp || !person) return;
  auto* hdr = dynamic_cast<THdr*>(md->FindInsNeedHdr(Kind, person->UID));
  if (!hdr) return;
  auto rec = hdr->GetCorpRec(CorpUid);
  rec.CorpUID = CorpUid;
  rec.Need = 0;
  TDoingLifeExpGuard doing(md);
  double gap = 0;
  if (TModelData* parent = md->ParentSolution) {
    auto* parentCorp = parent->GetParticipantByUID(CorpUid);
    gap = (parentCorp ? CashOnHand(parent, parentCorp->ID, YearTo) : 0) - CashOnHand(md, corp->ID, YearTo);
  }
  Fill(rec, corp, gap);
  hdr->SetCorpRec(rec);
}

bool InsuredIs(const TParticipant* Insured, std::int32_t PersonId) { return Insured && Insured->ID == PersonId; }

}  // namespace corpneeds

void TModelData::RJCalcLifeNeeds(std::uint32_t CorpUid, std::int32_t, std::int32_t YearTo, double, double) {
  corpneeds::CalcCorpNeed<TInsNeedHdrRJL>(this, CorpUid, YearTo, NEEDS_RJ_L,
                               [this](TInsNeedHdrRJLCorpRec& rec, TCorporation* corp, double gap) {
                                 double sh = 0;
                                 for (const TRedemptionSharesRecord& r : RedemptionSharesList)
                                   if (r.WhyBuysID == corp->ID) sh += r.Count * r.ShareValue;
                                 rec.ShNeed = sh;
                                 rec.KENeed = gap;
                                 rec.Need = rec.ShNeed + rec.KENeed;
                               });
}

void TModelData::RJCalcDisNeeds(std::uint32_t CorpUid, std::int32_t, std::int32_t YearTo, double, double) {
  corpneeds::CalcCorpNeed<TInsNeedHdrRJD>(this, CorpUid, YearTo, NEEDS_RJ_D,
                               [](TInsNeedHdrRJDCorpRec& rec, TCorporation*, double gap) { rec.Need = gap; });
}

void TModelData::RJCalcCINeeds(std::uint32_t CorpUid, std::int32_t, std::int32_t YearTo, double, double) {
  corpneeds::CalcCorpNeed<TInsNeedHdrRJCI>(this, CorpUid, YearTo, NEEDS_RJ_CI,
                                [](TInsNeedHdrRJCICorpRec& rec, TCorporation*, double gap) { rec.Need = gap; });
}

double TModelData::CalcLifeCoverageAmount(std::int32_t CorpID, std::int32_t PersonId, std::int32_t Year) {
  TFinItemList found;
  FindByClassOwned(&found,
                   {TInsurance::ClassInfo(), TInsuranceUL::ClassInfo(), TInsuranceULPlus::ClassInfo(),
                    TInsuranceWL::ClassInfo()},
                   CorpID, false);
  double sum = 0;
  for (int i = 0; i < found.Count(); ++i) {
    auto* ins = ItemAs<TInsurance>(found.Get(i));
    if (!ins) continue;
    // A policy without a named insured counts for every person.
    if (TParticipant* dies = ins->WhoDies(); dies && dies->ID != PersonId) continue;
    if (!ins->Benefits) continue;
    TBenefList* benefs = ins->Benefits->Benefs();
    if (!benefs) continue;
    double total = 0;
    for (TBenef* b : *benefs)
      for (int k = 0; k < b->Count(); ++k) total += b->Get(k)->Share;
    // Shares adding up to nothing name no one the benefit goes to.
    if (total == 0) continue;
    const double benefit = ItemPayValByYear(ins->BenefVal, Year);
    for (TBenef* b : *benefs)
      for (int k = 0; k < b->Count(); ++k) sum += benefit * b->Get(k)->Share / total;
  }
  return sum;
}

double TModelData::CalcDisCoverageAmount(std::int32_t CorpID, std::int32_t PersonId, std::int32_t Year) {
  TFinItemList found;
  FindByClassOwned(&found, {TCorpBODInsurance::ClassInfo()}, CorpID, false);
  double sum = 0;
  for (int i = 0; i < found.Count(); ++i)
    if (auto* d = ItemAs<TCorpBODInsurance>(found.Get(i)); d && corpneeds::InsuredIs(d->Insured, PersonId))
      sum += ItemPayValByYear(d->BenefVal, Year);
  return sum;
}

double TModelData::CalcCICoverageAmount(std::int32_t CorpID, std::int32_t PersonId, std::int32_t Year) {
  TFinItemList found;
  FindByClassOwned(&found, {TCorpCIInsurance::ClassInfo()}, CorpID, false);
  double sum = 0;
  for (int i = 0; i < found.Count(); ++i)
    if (auto* c = ItemAs<TCorpCIInsurance>(found.Get(i));
        c && corpneeds::InsuredIs(c->Insured, PersonId) && ItemPayValByYear(c->BenefVal, Year) != 0)
      sum += c->Value();
  return sum;
}

}  // namespace zq

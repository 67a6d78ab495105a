// Values typed over computed pays kept as manual values before a recalculation, the RRSP
// deductions, the RRIF meltdown before old-age security, and the automatic share redemptions that
// the corporate projection sets.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnRESP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModelData_Shares.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

// The same list drives both the reset of the plans and the owner lookup in MeltdownRetPlansForOAS,
// so a plan that is marked there has had its earlier state recorded first.
const std::vector<std::int32_t> kMeltdownEntries{1239, 1132, 1307, 5098, 1375};

std::vector<TFinItem*> ItemsOf(TModelData& md, std::initializer_list<icl::TItemClassId> Ids,
                               bool IncludeExcluded = false) {
  TItemClassAr classes;
  for (icl::TItemClassId id : Ids) classes.push_back(ItemClassOf(id));
  TFinItemList list;
  md.FindByClassInherits(&list, classes, IncludeExcluded);
  return std::vector<TFinItem*>(list.begin(), list.end());
}

// A PartyID of -2 means no owner filter; any other value goes to the lookup by owner.
std::vector<TFinItem*> ItemsOfEntries(TModelData& md, const std::vector<std::int32_t>& IDs,
                                      std::int32_t PartyID = -2) {
  TFinItemList list;
  if (PartyID == -2) md.FindByEntryID(&list, IDs, false);
  else md.FindByEntryIDOwned(&list, IDs, PartyID, false);
  return std::vector<TFinItem*>(list.begin(), list.end());
}

// A null item or one without pays is passed over, so callers may hand in a child that the plan
// does not have.
void NominalAsManual(TFinItem* Item) {
  if (Item && Item->Pays())
    for (TPay* p : *Item->Pays()) p->ManualVal = p->NomVal();
}

bool WantsMeltdown(const TParticipant* P) {
  return P->fStatus == PEOPLE_PRT && P->GetTaxVal(TAX_OPTRRSPMELTDOWN) > 0;
}

}  // namespace

void TModelData::SetNonRegManualValues() {
  for (TFinItem* fi : ItemsOfEntries(*this, {948, 2232, 6105})) {
    if (TPortfolio* p = ItemAs<TPortfolio>(fi)) {
      p->SetTransferOutToTrustManualValues();
      p->SetWithdrawalsManualValues();
    }
  }
}

void TModelData::SetRRSPsManualDedValues() {
  for (TFinItem* fi : ItemsOf(*this, {icl::TRRSPDeduction})) {
    auto* d = ItemAs<TRRSPDeduction>(fi);
    // Without EDITDED the pays keep the ManualVal they already had.
    if (!d || !d->EDITDED || !fi->Pays()) continue;
    // The token of Props numbered 1 decides: "1" on a pay of 5000 stores 5000, while "0", an empty
    // token or text that is no number stores -1.
    for (TPay* p : *fi->Pays())
      p->ManualVal = StrToIntDef(Trim(GetNthToken(p->Props(), ",", 1)), 0) == 1 ? p->NomVal() : -1;
  }
}

void TModelData::SetRetWDManualValues() {
  for (TFinItem* fi : ItemsOf(*this, {icl::TRRSP, icl::TRRIF, icl::TDCP, icl::TLRIF, icl::TDPSP}))
    NominalAsManual(recalc::RetWD(fi));
}

void TModelData::SetRESPsManualValues() {
  for (TFinItem* fi : ItemsOf(*this, {icl::TRESP}))
    if (auto* plan = ItemAs<TRESP>(fi)) plan->SaveManualValues();
}

void TModelData::SetTFSAUnusedConManualValues() {
  for (TFinItem* fi : ItemsOf(*this, {icl::TTFSA}))
    if (auto* t = ItemAs<TTFSA>(fi)) t->SetUnusedConManualValues();
}

void TModelData::SetTFSATransInAndWDManualValues() {
  for (TFinItem* fi : ItemsOf(*this, {icl::TTFSA})) {
    if (auto* t = ItemAs<TTFSA>(fi)) NominalAsManual(t->TransIn);
    NominalAsManual(recalc::DCPWD(fi));
  }
}

void TModelData::CalcRRSPDeduction() {
  // Excluded deductions are calculated too; the other lookups here leave excluded items out.
  for (TFinItem* fi : ItemsOf(*this, {icl::TRRSPDeduction}, true))
    if (auto* d = ItemAs<TRRSPDeduction>(fi)) d->Calculate();
}

// Works in four passes: record and clear each plan's meltdown state, mark and project the plans
// that qualify, melt them, then restore the withdrawals of plans that dropped out.
void TModelData::MeltdownRetPlansForOAS() {
  DoingAutoRRIFMeltdown.Act = true;
  struct TLower {
    TDoingRec& r;
    // Lowers the flag on every way out, also when a calculation below throws.
    ~TLower() { r.Act = false; }
  } lower{DoingAutoRRIFMeltdown};

  const std::vector<TFinItem*> plans = ItemsOfEntries(*this, kMeltdownEntries);
  for (TFinItem* plan : plans) {
    recalc::TMeltdown m = recalc::GetMeltdown(plan);
    // The earlier mark has to be copied before it is cleared, because the last pass compares the
    // two.
    m.OldSubjectToMeltdown = m.SubjectToMeltdown;
    // A plan already under meltdown is not saved again, since its current withdrawals come from
    // the meltdown and are not the ones to restore.
    if (!m.SubjectToMeltdown) recalc::SaveWDValues(plan);
    recalc::ClearMeltdown(plan);
    m.SubjectToMeltdown = false;
    m.SubjectToMeltdownLastYear = m.SubjectToMeltdownFirstYear = -1;
    recalc::SetMeltdown(plan, m);
  }
  std::vector<TFinItem*> melting;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!WantsMeltdown(p)) continue;
    // -1 stands for a year not set yet. A pension starting in 2031 gives 2030, no pension item
    // gives the current year, and a year already set stays.
    if (p->RRIFMeltdownLastYear == -1) {
      TFinItem* oas = FindByEntryIDOwned({1444}, p->ID);
      p->RRIFMeltdownLastYear = oas ? YearOf(recalc::OASStartDate(oas)) - 1 : CurYear;
    }
    for (TFinItem* plan : ItemsOfEntries(*this, kMeltdownEntries, p->ID)) {
      TFinItem* wd = recalc::RetWD(plan);
      // A plan whose first possible year lies after the last one stays unmarked, so the final pass
      // can restore it.
      if (!wd || recalc::GetFirstMeltdownYear(plan) > p->RRIFMeltdownLastYear) continue;
      recalc::TMeltdown m = recalc::GetMeltdown(plan);
      m.SubjectToMeltdown = true;
      recalc::SetMeltdown(plan, m);
      // The withdrawals go to zero before the plan is projected again, so the projection does not
      // run on the old ones.
      wd->ZeroPays(0, false);
      recalc::ApplyRate(plan);
      // A plan that turns up under a second participant is listed once, or it would be melted
      // twice.
      if (std::find(melting.begin(), melting.end(), plan) == melting.end()) melting.push_back(plan);
    }
  }
  if (!melting.empty())
    for (int i = 0; i < Participants.Count(); ++i) {
      TParticipant* p = Participants.Get(i);
      if (!WantsMeltdown(p) || p->RRIFMeltdownLastYear < CurYear) continue;
      // The list mixes the plans of all participants, so the owner is matched to apply the right
      // range of years.
      for (TFinItem* plan : melting)
        if (recalc::RetWD(plan) && plan->PartyId() == p->ID)
          recalc::MeltdownToZero(plan, p->RRIFMeltdownFirstYear, p->RRIFMeltdownLastYear);
    }
  // Only a plan that was marked before and is not now gets its saved withdrawals back; one still
  // marked keeps the new meltdown.
  for (TFinItem* plan : plans) {
    const recalc::TMeltdown m = recalc::GetMeltdown(plan);
    if (m.OldSubjectToMeltdown && !m.SubjectToMeltdown) recalc::RestoreWDValues(plan);
  }
}

void TModelData::SetRedemptionsAutoWDVal(double WDValue, std::int32_t Year, std::int32_t CorpID,
                                         TFinItem* KXShares, std::int32_t RJPartyID, double CashVal,
                                         bool& Changed) {
  Changed = false;
  auto* corp = dynamic_cast<TCorporation*>(GetParticipantByID(CorpID));
  // Both end years count: with 2025 to 2030, 2025 and 2030 pass and 2031 leaves with Changed
  // false.
  if (!corp || !KXShares || Year < corp->AutoRedemYearFrom || Year > corp->AutoRedemYearTo) return;
  const TCrpShrTerms* terms = ShareTerms(KXShares);
  if (!terms) return;
  TFinItemList shares;
  FindByClassInheritsOwned(&shares, {ItemClassOf(icl::TCorpShare)}, CorpID, false);
  for (TFinItem* cs : shares) {
    const TCrpShrTerms* t = ShareTerms(cs);
    // Shares match on type and class together, so one call reaches every holding of that kind in
    // the corporation.
    if (!t || t->FShareType != terms->FShareType || t->FShareClass != terms->FShareClass) continue;
    // Cash caps the redemption: 50000 wanted with 30000 at hand gives 30000.
    const double value = std::min(CashVal, WDValue);
    const double price = GetCorpShareValue(cs, CorpID, Year);
    // Any class that changes counts, not only the last one looked at.
    if (RecalcCalls().SetRedemptionAutoWD(cs, Year, RJPartyID, price, value)) Changed = true;
  }
}

}  // namespace zq

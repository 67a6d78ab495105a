// The trust projection driver: TrustProjection, which TModelData::GQCalcPfBalance runs with the
// year engine CalcTrustYear. It prepares the items and the balance once, then for each year takes
// the trusts of line PF, prepares every value record of the run, posts the balance items, takes a
// snapshot of the year, fixes each trust's taxation-year end and runs the year routine in passes:
// every trust's first run, the reset of the accounts that are not carried lines, every trust's
// second run, again while a second run reports a change, at most six times. One run context holds
// everything and frees it on every path.
//
// The driver does not hand control to the window between years: the recalculation's own pauses
// around it are the only ones.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpPension.h"
#include "items/corporate/ZQFnJQShares.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/more/ZQFnCorpSERP.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQRunContext.h"
#include "projection/trust/ZQFnGQYearEnd.h"

namespace zq {

namespace {

// ---------------------------------------------------------------------------------------------
// Set-up

void GqCollectBalanceItems(TrustRunContext& c) {
  c.lBalanceItems.Clear();
  c.md->FindByClassInherits(&c.lBalanceItems, {TPortfolioX::ClassInfo(), TBankAccount::ClassInfo(), TJQShares::ClassInfo()},
                            false);
  for (TFinItem* fi : c.lBalanceItems) fi->AUTOWDORD = fi->GetSpecProp("AUTOWDORD");
}

// The balance items posted for the year (every item, or those to be posted again).
void GqPostBalanceItems(TrustRunContext& c, bool ReaddedOnly) {
  c.slBalanceItems.Clear();
  for (TFinItem* fi : c.lBalanceItems) {
    if (ReaddedOnly) {
      if (!fi->ReaddToBalance) continue;
      fi->ReaddToBalance = false;
    }
    c.slBalanceItems.AddObject(fi->Name(), ItemObject(fi));
  }
  if (ReaddedOnly && c.slBalanceItems.Count() == 0) return;
  c.md->ChangeBalanceValues(c.YearCalc, c.slBalanceItems, false, false, false);
}

void GqYearRange(TrustRunContext& c) {
  c.FirstYear = CurYear;
  c.LastYear = CurYear - 1;
  if (const TAccount* pf = c.Lines.Account(anPF); pf && pf->Count() > 0) {
    c.FirstYear = std::max(c.FirstYear, pf->AccountDate(0)->Year);
    c.LastYear = std::max(c.LastYear, pf->AccountDate(pf->Count() - 1)->Year);
  }
  if (c.ExitYear != -1) c.LastYear = std::min(c.LastYear, c.ExitYear);
  if (c.AutoWDCalcYear != -1) {
    c.FirstYear = c.AutoWDCalcYear;
    c.LastYear = std::min(c.AutoWDCalcYear, c.LastYear);
  }
}

void GqInflateDividends(TModelData& md) {
  TFinItemList divs;
  md.FindByClass(&divs, {TCDiv::ClassInfo()}, false);
  for (TFinItem* fi : divs)
    if (auto* d = ItemAs<TCDiv>(fi)) d->InflatePays(&md.InflRate());
}

// Monthly payments dated before a trust's first calculation year are dropped.
void GqTrimSinglePayments(TModelData& md) {
  TFinItemList allocs;
  md.FindByClassInherits(&allocs, TTrBenefAllocation::ClassInfo(), false);
  for (TFinItem* fi : allocs) {
    auto* a = ItemAs<TTrBenefAllocation>(fi);
    const auto* trust = a ? dynamic_cast<const TTrust*>(md.GetParticipantByID(a->GetPartyId())) : nullptr;
    if (!trust) continue;
    const TDateTime first = trust->GetFirstCalcYear();
    for (int i = a->SinglePayments.Count() - 1; i >= 0; --i)
      if (a->SinglePayments.Items(i)->Ind < first) a->SinglePayments.Delete(i);
  }
}

// The share of the pool the allocations of entries -7719 and -6454 take: the percentages of the
// allocations of entries -7718 and -7706 of the same party.
void GqSetBenefPercentages(TModelData& md) {
  TFinItemList items;
  md.FindByEntryID(&items, {-7719, -6454}, false);
  for (TFinItem* fi : items) {
    auto* a = ItemAs<TTrBenefAllocation>(fi);
    if (!a) continue;
    TFinItemList parts;
    md.FindByEntryIDOwned(&parts, {-7718, -7706}, fi->GetPartyId(), false);
    double sum = 0;
    for (TFinItem* p : parts)
      if (auto* pa = ItemAs<TTrBenefAllocation>(p)) sum += pa->fInpPcnt / 100;
    a->BenefPerc = sum;
  }
}

// The beneficiaries' declared amounts start afresh (a graduated-rate estate keeps those of its
// 36th month), and every income beneficiary gets its personal distributions.
void GqPrepareBeneficiaries(TModelData& md) {
  TFinItemList benefs;
  md.FindByClassInherits(&benefs, TTrBeneficiary::ClassInfo(), false);
  for (TFinItem* fi : benefs) {
    auto* b = ItemAs<TTrBeneficiary>(fi);
    auto* trust = b ? dynamic_cast<TTrust*>(md.GetParticipantByID(fi->GetPartyId())) : nullptr;
    if (!trust) continue;
    const bool estate = trust->IsGraduatedRateEstate() && !CalcByTaxableYears;
    std::int32_t key = 0;
    double declared = 0, declaredPN = 0;
    if (estate) {
      const TDateTime d = IncMonth(trust->fBirthday, 35);
      key = std::int32_t(EncodeDate(YearOf(d), 12, 31));
      declared = b->PrYearDeclared.GetVal(key);
      declaredPN = b->PrYearDeclaredPN.GetVal(key);
    }
    b->PrYearDeclared.Clear();
    b->PrYearDeclaredPN.Clear();
    if (estate) {
      b->PrYearDeclared.PutVal(key, declared);
      b->PrYearDeclaredPN.PutVal(key, declaredPN);
    }
    if (fi->ItemClass()->InheritsFrom(TIncomeTrBenef::ClassInfo()))
      md.GetPersDistr(trust->ID, b->ParticipantUID, b->PersDistr);
  }
}

void GqPreparePlans(TrustRunContext& c) {
  TModelData& md = *c.md;
  md.FindByClassInherits(&c.lDPSP, {TRJDPSP::ClassInfo(), TRJEPSP::ClassInfo()}, false);
  for (TFinItem* fi : c.lDPSP) {
    auto* plan = ItemAs<TRJDPSP>(fi);
    if (!plan) continue;
    if (!plan->lRPPCon) plan->lRPPCon = std::make_unique<TFinItemList>();
    plan->lRPPCon->Clear();
    const std::int32_t owner = GetOwnerFlagParty(TFinItem::FindItemOwners(plan));
    md.FindByClassOwned(plan->lRPPCon.get(),
                        {TRJRRSP::ClassInfo(), TRJDCP::ClassInfo(), TRJDBP::ClassInfo(), TRJIPPContrib::ClassInfo()},
                        owner, false);
  }
  md.FindByEntryID(&c.lEntry5741, {5741}, false);
  TFinItemList sal;
  md.FindByClass(&sal, {TRJEmpSal::ClassInfo()}, false);
  for (TFinItem* fi : sal)
    if (auto* s = ItemAs<TRJEmpSal>(fi); s && s->Employee) c.lEmpSal.Add(fi);
}

void GqSetUpRun(TrustRunContext& c) {
  TModelData& md = *c.md;
  md.GQRefreshContingentBeneficiaries();
  GqCollectBalanceItems(c);
  c.MapTrustLineAccounts(c.AutoWDCalcYear == -1);
  GqYearRange(c);
  LoadKeptDonatedShares(c.md, c.lDonShares);
  GqInflateDividends(md);
  GqTrimSinglePayments(md);
  GqSetBenefPercentages(md);
  GqPrepareBeneficiaries(md);
  GqPreparePlans(c);
  md.ClearTaxOutput();
  for (int i = 0; i < md.Participants.Count(); ++i)
    if (auto* t = dynamic_cast<TTrust*>(md.Participants.Get(i))) t->HasDisabledBenefs = md.TrustHasDisabledBenefs(t->ID);
  c.Lines.ClearDates();
}

// ---------------------------------------------------------------------------------------------
// A year

void GqRestoreCarriedParts(TrustRunContext& c, std::size_t Position) {
  TPValRec* r = c.FindTrustValRec(c.lTrusts[Position]);
  if (!r) return;
  r->S = c.aSavedS[Position];
  r->TrustSettlors = r->TrustSettlorsBk;
}

void GqRunPasses(TrustRunContext& c, const TTrustYearRoutine& Year) {
  const std::size_t n = c.lTrusts.size();
  c.Pass = 0;
  c.Changed = true;
  while (c.Pass < TrustRunContext::PassLimit && c.Changed) {
    c.Changed = false;
    if (c.Pass > 0) {
      c.RestoreYearSnapshot(false, true);
      GqPostBalanceItems(c, true);
      for (std::size_t i = 0; i < n; ++i) GqRestoreCarriedParts(c, i);
    }
    for (std::size_t i = 0; i < n; ++i) {
      c.SetCurrentTrust(c.lTrusts[i]);
      bool scratch = false;
      Year(c, true, c.Pass, scratch);
      GqRestoreCarriedParts(c, i);
    }
    c.RestoreYearSnapshot(true, false);
    GqPostBalanceItems(c, false);
    // Every trust starts its second run with an empty pass part.
    for (TParticipant* t : c.lTrusts)
      if (TPValRec* r = c.FindTrustValRec(t)) r->P = TPValPRec{};
    for (TParticipant* t : c.lTrusts) {
      c.SetCurrentTrust(t);
      Year(c, false, c.Pass, c.Changed);
    }
    ++c.Pass;
  }
}

void GqCalcYear(TrustRunContext& c, const TTrustYearRoutine& Year) {
  TModelData& md = *c.md;
  md.DoingBalanceCalc.Year = c.YearCalc;
  c.Lines.SetYear(c.YearCalc);

  c.lTrusts.clear();
  if (const TAccountDate* pf = c.Lines.Date(anPF))
    for (const TAccountVal* v : *pf)
      if (TParticipant* p = md.GetParticipantByID(v->PeopleID)) {
        c.lTrusts.push_back(p);
        c.GetTrustValRec(p, c.YearCalc);
      }
  c.PrepareTrustValRecs();

  c.aSavedS.assign(c.lTrusts.size(), TPValSRec{});
  GqPostBalanceItems(c, false);
  for (TAcNum line : TrustEngineLines)
    if (!c.Lines.LineDates[line] && c.Lines.LineAccounts[line])
      c.Lines.LineDates[line] = c.Lines.LineAccounts[line]->FindOrAdd(c.YearCalc);
  c.TakeYearSnapshot();
  for (std::size_t i = 0; i < c.lTrusts.size(); ++i) {
    TPValRec* r = c.FindTrustValRec(c.lTrusts[i]);
    c.aSavedS[i] = r->S;
    r->TrustSettlorsBk = r->TrustSettlors;
    if (auto* t = dynamic_cast<TTrust*>(c.lTrusts[i])) t->EndOfCalcYear = TrustTaxationYearEnd(*t, c.YearCalc);
  }
  if (c.lTrusts.empty()) return;
  GqRunPasses(c, Year);
}

}  // namespace

void TrustProjection(TModelData& md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear,
                     const TTrustYearRoutine& Year) {
  TrustRunContext c(&md, ExitYear, AutoWDCalcYear);
  GqSetUpRun(c);
  for (c.YearCalc = c.FirstYear; c.YearCalc <= c.LastYear; ++c.YearCalc) GqCalcYear(c, Year);
}

void TModelData::GQCalcPfBalance(std::int32_t ExitYear, std::int32_t AutoWDCalcYear) {
  TrustProjection(*this, ExitYear, AutoWDCalcYear, CalcTrustYear);
}

}  // namespace zq

// The trust pays its distributions of the year: the cash and note distributions against the cash
// it has, the items' incomes reduced where the cash would not do, the capital allocation, the
// posting of what is paid and the note pool.
#include <algorithm>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJValRec.h"
#include "projection/trust/ZQFnGQAlloc.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "projection/trust/ZQFnGQRunContext.h"

namespace zq {

namespace {

double CpMaxZero(double x) { return x > 0 ? x : 0; }
double CpMinZero(double x) { return x < 0 ? x : 0; }

TPay* CpPaidValues(TrustRunContext& c) {
  TPortfolio* p = c.ValRec ? c.ValRec->Portfolio : nullptr;
  return p && p->PaidValues ? p->PaidValues->PayByYear(c.YearCalc) : nullptr;
}

TPay* CpOwnership(TrustRunContext& c) {
  TPortfolio* p = c.ValRec ? c.ValRec->Portfolio : nullptr;
  return p && p->Ownership ? p->Ownership->PayByYear(c.YearCalc) : nullptr;
}

TTrBenefAllocation* CpAlloc(TrustRunContext& c, TTrustIncomeType t) {
  TTrustDistributions* d = c.Trust ? c.md->GQTrustGetAlloc(c.Trust) : nullptr;
  return d ? d->GetAllocItem(t) : nullptr;
}

}  // namespace

void GqCashPay(TrustRunContext& c, bool) {
  if (!c.Trust || !c.ValRec) return;
  if (c.Alloc.Phase >= 3) {
    // Again with the capital, after the capital allocation.
    c.md->GQRecalcYearCashPay(c.PartyID, c.Trust->EndOfCalcYear, true, false);
    c.Alloc.Phase = 4;
    return;
  }
  if (TPay* paid = CpPaidValues(c)) {
    paid->SetNomVal(0);
    paid->SetProps("");
  }
  TTrBenefAllocation* k = CpAlloc(c, TIT_CASH);
  TTrBenefAllocation* n = CpAlloc(c, TIT_PNCASH);
  c.Alloc.CashNom = k ? k->PayByYearEx(c.YearCalc)->NomVal() : 0;
  c.Alloc.NoteNom = n ? n->PayByYearEx(c.YearCalc)->NomVal() : 0;
  c.md->GQRecalcYearCashPay(c.PartyID, c.Trust->EndOfCalcYear, false, false);
  // While a linked corporate plan withdraws automatically, its corporation's withdrawals of the
  // year start again from nothing.
  const TDoingRec& linked = c.md->DoingAutoWDFromLinkedSolution;
  if (linked.Act && linked.ImpMD && linked.ImpMD->Product() == PROD_RJ)
    if (auto* cdiv = ItemAs<TCDiv>(linked.ImpMD->FindByEntryIDOwned({-8200}, linked.ImpPartyID)))
      cdiv->ClearWDValuesForCurrentIteration(c.YearCalc);
  c.Alloc.Phase = 1;
}

bool GqClearsJointSources(const TPValRec& v, const TPValSettlor* Settlor) {
  return !Settlor || (!v.TrustSettlors.empty() && Settlor == &v.TrustSettlors.front());
}

bool GqReduceIncomesToPayCash(TrustRunContext& c, bool FirstRun, TPValSettlor* Settlor) {
  if (!c.ValRec) return false;
  TPValRec& v = *c.ValRec;
  // The first reduction only prepares the items; the second, in the second run, reduces them for
  // good against the portfolio's shortfall.
  const bool justDefault = c.Alloc.Phase < 4;
  const bool first = GqClearsJointSources(v, Settlor);
  const double shortfall = justDefault ? 0 : -CpMinZero(Settlor ? Settlor->POWNext : v.S.POWNext);
  return c.md->ReduceItemsIncomsToPayCashDividends(
      c.PartyID, c.YearCalc, false, nullptr, FirstRun, shortfall, c.Pass, justDefault, Settlor ? Settlor->Settlor : nullptr,
      Settlor ? Settlor->POWNext : 0, Settlor ? Settlor->CashDividends() : 0, first);
}

void GqCapitalAllocation(TrustRunContext& c, bool) {
  if (!c.Trust || !c.ValRec) return;
  TGqReturn r(c);
  TPValRec& v = *c.ValRec;
  const TPay* paid = CpPaidValues(c);
  const double cap = CpMaxZero(r.L(anA_PF) + v.S.POWNext);
  r.SetN("CAP_P", cap);
  c.md->GQRecalcYearIncomeAlloc(c.PartyID, c.Trust->EndOfCalcYear, cap, TIT_CAPITAL, cap);
  if (paid) v.S.POWNext += paid->NomVal();
  c.Alloc.Phase = 3;
}

void GqCashDistributionLines(TrustRunContext& c, bool) {
  if (!c.Trust) return;
  TGqReturn r(c);
  const TTrust* t = c.Trust;
  const TTrBenefAllocation* k = CpAlloc(c, TIT_CASH);
  const TTrBenefAllocation* n = CpAlloc(c, TIT_PNCASH);
  const double cash = k ? k->PayValByYear(t->EndOfCalcYear, t, CalcByTaxableYears, false) : 0;
  const double note = n ? n->PayValByYear(t->EndOfCalcYear, t, CalcByTaxableYears, false) : 0;
  for (TAcNum l : {anE1, anE1_D, anE1_D_CP}) r.Sum(l, cash);
  for (TAcNum l : {anE1, anE1_D, anE1_D_PNCP}) r.Sum(l, note);
  if (TPay* paid = CpPaidValues(c)) {
    paid->SetNomVal(0);
    paid->SetProps("");
  }
}

void GqSettlorsPortfolioPays(TrustRunContext& c, bool) {
  if (!c.ValRec || !c.Party) return;
  for (TPValSettlor& s : c.ValRec->TrustSettlors) {
    s.POWNext -= s.CashDividends();
    if (s.Portfolio && s.Portfolio->Ownership) {
      TPay* pay = s.Portfolio->Ownership->PayByYearEx(c.YearCalc);
      pay->SetNomVal(s.POWNext);
      pay->Clear();
      pay->AddShare(c.Party, 100);
    }
  }
}

void GqPromissoryNotePool(TrustRunContext& c, bool) {
  if (!c.Trust || !c.ValRec) return;
  TGqReturn r(c);
  TPValRec& v = *c.ValRec;
  const double pool = c.md->GQGetPromNodePoolByYear(c.PartyID, c.Trust->EndOfCalcYear);
  r.Sum(anL1, pool);
  r.Sum(anL1_PN, pool);
  if (const TPay* paid = CpPaidValues(c)) v.S.POWNext -= paid->NomVal();
  if (TPay* own = CpOwnership(c)) own->SetNomVal(v.S.POWNext);
  v.S.POWNext = c.Alloc.V0 + r.L(anI1) - r.L(anE1);
  TPortfolio* p = v.Portfolio;
  if (p && p->ValueBeforeAutoPD) p->ValueBeforeAutoPD->PayByYearEx(c.YearCalc)->SetNomVal(v.S.POWNext);
  c.Alloc.Phase = 5;
}

// The end of the cash pay, after the second pay-down when the engine runs it: the value carried
// to next year net of the year's transfers, or the settlors' values when the trust has settlors.
void GqFinishCashPay(TrustRunContext& c) {
  if (c.Alloc.Phase != 5 || !c.ValRec) return;
  TGqReturn r(c);
  TPValRec& v = *c.ValRec;
  v.S.POWNext = c.Alloc.V0 + r.L(anI1) - r.L(anE1) - GqTransfersIntoAccounts(r);
  if (!v.TrustSettlors.empty()) {
    double sum = 0;
    for (const TPValSettlor& s : v.TrustSettlors) sum += s.POWNext;
    v.S.POWNext = sum;
  }
  if (TPay* own = CpOwnership(c)) own->SetNomVal(v.S.POWNext);
  c.Alloc.Phase = 6;
}

}  // namespace zq

// The close of a corporation's or joint venture's year in the engine: the cash dividends and
// share redemptions paid as expense lines, the model's current tax rate and capital-gains credit,
// the liabilities (promissory notes, frozen preferred shares), the second pay-down of liabilities,
// the corporate portfolio's value, realised gains and cost base, and the net worth; a joint
// venture's distributions to its partners.
#include <algorithm>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnJointVenture.h"
#include "items/corporate/ZQFnRedemptions.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "projection/corporate/ZQFnRJDividendPools.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJStepUtil.h"
#include "projection/corporate/ZQFnRJYearEndCash.h"

namespace zq {

namespace {

double CpCashPaidOf(const TCorpRunContext& c, TDivType Kind) {
  const TCDiv* d = CorpDivItem(c, Kind);
  return d ? d->PaySumByYear(c.YearCalc) : 0;
}

void CpAddToLines(const TCorpRunContext& c, std::initializer_list<TAcNum> Lines, double v) {
  for (TAcNum l : Lines) c.SumLine(l, v);
}

// The portfolio's ownership account of the year takes the running cash for the party.
void CpPostOwnership(TCorpRunContext& c) {
  TPortfolio* pf = c.ValRec->Portfolio;
  if (!pf || !pf->Ownership || !pf->Ownership->Entry()) return;
  const double v = c.ValRec->S.POWNext;
  TAccountDate* d =
      c.md->Balance->FindOrAdd(std::to_string(pf->Ownership->Entry()->EntryID))->FindOrAdd(c.YearCalc);
  d->SetVal(c.PartyID, v);
  d->AddFinItem(c.PartyID, v, pf->Ownership->ItemID(), false, -1);
}

void CpAddPortfolioToAssets(TCorpRunContext& c) {
  const double v = c.ValRec->S.POWNext;
  c.SumLine(anA1, v);
  c.SumLine(anA1_PF, c.LineValue(anA_PF, 0) + v);
}

double CpYearFlow(const TCorpRunContext& c) { return c.LineValue(anI1, 0) - c.LineValue(anE1, 0); }

}  // namespace

void CorpCashDividendsPaid(TCorpRunContext& c, bool) {
  TCorporation* corp = CorpOf(c);
  if (!corp || !c.ValRec || FullYearPass) return;
  const std::int32_t year = c.YearCalc;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  TPortfolio* pf = c.ValRec->Portfolio;
  if (pf && pf->PaidValues)
    if (TPay* p = pf->PaidValues->PayByYear(year)) p->SetNomVal(0);
  for (TDivType k : {DIV_CASH, IREDEM_CASH, REDEM_CASH, DIV_CASH_PN, REDEM_CASH_PN})
    if (TCDiv* d = CorpDivItem(c, k)) d->CalcCDivPays(c.PartyID, year);
  c.md->CurrentTaxRate = L(anT300) != 0 ? L(anE1_IT) / L(anT300) : 0;
  if (TCDiv* cda = CorpDivItem(c, DIV_CDA)) cda->DivPool = std::max(0.0, L(anCDA_D));
  c.md->CGCreditLeft = L(anT4s200) + L(anT4s210) - L(anT4s225P);
}

void CorpAfterCashDividends(TCorpRunContext& c, bool FirstRun) {
  TCorporation* corp = CorpOf(c);
  if (!corp || !c.ValRec) return;
  TPValRec& r = *c.ValRec;
  const std::int32_t year = c.YearCalc;
  const auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  TPortfolio* pf = r.Portfolio;

  // What the second run raised from the items leaves the running cash through the paid values.
  if (!FullYearPass) {
    if (pf && pf->PaidValues)
      if (const TPay* p = pf->PaidValues->PayByYear(year)) r.S.POWNext -= p->NomVal();
    CorpPublishRunningCash(c);
  }

  // The cash dividends and redemptions paid.
  const double CD = CpCashPaidOf(c, DIV_CASH);
  if (TCDiv* sh = CorpDivItem(c, DIV_CASH_SH)) sh->RecalcCDivPays(CD, 0, 0, year);
  CpAddToLines(c, {anE1, anE1_D, anE1_D_CP}, CD);
  const double CDN = CpCashPaidOf(c, DIV_CASH_PN);
  if (TCDiv* sh = CorpDivItem(c, DIV_CASH_PN_SH)) sh->RecalcCDivPays(CDN, 0, 0, year);
  CpAddToLines(c, {anE1, anE1_CACH, anE1_CACH_PNCP}, CDN + CpCashPaidOf(c, REDEM_CASH_PN));
  CpAddToLines(c, {anE1, anE1_CACH, anE1_CACH_SHRD}, CpCashPaidOf(c, REDEM_CASH));
  const TModelInfoRec* info = c.md->PModelInfo();
  if (info && info->Needs != NEEDS_NONE) {
    const double IRD = CpCashPaidOf(c, IREDEM_CASH);
    if (corp->ShAgr.Agr && corp->ShAgr.RdmTypeL == SHAGR_REDEEM) {
      CpAddToLines(c, {anE1, anE1_CACH, anE1_CACH_SHRD}, IRD);
      if (c.md->ParentSolution) {
        // The insurance-funded redemption's cash goes to the selling corporations by share count.
        double N = 0;
        for (const TRedemptionSharesRecord& rs : c.md->RedemptionSharesList)
          if (rs.WhyBuysID == c.PartyID && rs.RedemYear == year) N += rs.Count;
        if (N != 0)
          for (const TRedemptionSharesRecord& rs : c.md->RedemptionSharesList) {
            if (rs.WhyBuysID != c.PartyID || rs.RedemYear != year) continue;
            if (!dynamic_cast<TCorporation*>(rs.FromWhymBuys)) continue;
            const double part = IRD * rs.Count / N;
            const std::int32_t seller = rs.FromWhymBuys->ID;
            c.Lines.SumVal(anI1, seller, part);
            c.Lines.SumVal(anI1_CACH_SRCP, seller, part);
            if (!FirstRun) c.md->Balance->SummOrAdd("I1_CACH", year, seller, part);
          }
      }
    }
  }
  if (r.RdmList) r.RdmList->PopulateList();

  // Liabilities.
  const double pn = c.md->GetPromNodePoolByYear(c.PartyID, year);
  CpAddToLines(c, {anL1, anL1_PN}, pn);
  CpAddToLines(c, {anL1, anL1_PFS}, corp->EsFreezePrfSharesValues.GetVal(year));

  // The portfolio's value: the running cash before the year end plus the year's flow.
  const double P0 = c.POWNextBeforeYearEnd;
  r.S.POWNext = P0 + CpYearFlow(c);
  double T = 0;
  TFinItemList accounts;
  c.md->FindByClassOwned(&accounts, {ItemClassOf(icl::TPortfolioX)}, c.PartyID, false);
  for (TFinItem* a : accounts) {
    auto* acc = ItemAs<TPortfolio>(a);
    if (acc && !acc->ContribChecked(c.PartyID)) T += ItemPayPartyValByYear(acc->TransInCash, year, c.PartyID);
  }
  if (pf && pf->ValueBeforeAutoPD) pf->ValueBeforeAutoPD->PayByYearEx(year)->SetNomVal(r.S.POWNext);
  if (!FirstRun && !FullYearPass) CorpAutoPayDown(c, r.S.POWNext - T - CpYearFlow(c), true, !CorpPaysDownFirst(c));
  const double pt = CorpNamedVal(c, "E_PT");
  r.S.POWNext = P0 + (CpYearFlow(c) - pt);
  if (pf && pf->Ownership)
    if (TPay* own = pf->Ownership->PayByYear(year)) own->SetNomVal(r.S.POWNext);

  // The realised gains of the deposit or withdrawal (the first run only tries): what the flow takes
  // beyond the cash held is an overdraft, which sells nothing, and a deposit buys units only with
  // what is left after repaying one.
  if (pf) {
    const double g = pf->AdjustShares(year, UnitsOfFlow(CpYearFlow(c) - pt, r.S.POWNext), FirstRun, false, -1, false);
    if (!FirstRun) c.md->Balance->FindOrAdd("CGNextYear")->FindOrAdd(year + 1)->SetVal(c.PartyID, g);
  }
  CpAddPortfolioToAssets(c);

  // The cost base, never below 0.
  if (pf) {
    std::string detail;
    const double acb = std::max(0.0, pf->GetACB(detail));
    c.md->Balance->FindOrAdd("PT_ACBALL")->FindOrAdd(year)->SetVal(c.PartyID, acb + CorpNamedVal(c, "PT_ACB"));
    pf->SpecProps().SetValue("ACBDtl" + std::to_string(year), detail);
  }
  c.SetLine(anNW, L(anA1) - L(anL1));
  c.SetLine(anCF, CpYearFlow(c));
  CpPostOwnership(c);
}

// ---------------------------------------------------------------------------------------------
// A joint venture that holds partnership interests (relation status 161)

void CorpJointVenturePortfolioNext(TCorpRunContext& c, bool) {
  if (!c.ValRec) return;
  c.JVPOWNextBeforeYear = c.ValRec->S.POWNext;
  c.ValRec->S.POWNext = c.JVPOWNextBeforeYear + CpYearFlow(c);
}

void CorpJointVenturePaidToPartners(TCorpRunContext& c, bool) {
  if (!c.ValRec) return;
  TPValRec& r = *c.ValRec;
  double paid = 0;
  if (r.JVOwnership) {
    r.JVOwnership->AdjustDeclaredAndPaidForYear(c.YearCalc, CpYearFlow(c));
    paid = r.JVOwnership->PaidToPartners(c.YearCalc);
  }
  c.SumLine(anE1, paid);
  c.SetLine(anE1_DS, paid);
  r.S.POWNext = c.JVPOWNextBeforeYear + CpYearFlow(c);
}

void CorpJointVentureLiabilities(TCorpRunContext& c, bool) {
  if (!c.ValRec) return;
  c.ValRec->S.POWNext = c.JVPOWNextBeforeYear + (CpYearFlow(c) - CorpNamedVal(c, "E_PT"));
  CpAddPortfolioToAssets(c);
  // The venture's cash moves by the year's flow as a corporation's does, and its cash flow says
  // so (a salary it pays leaves its cash: its cash flow is not 0).
  c.SetLine(anCF, CpYearFlow(c));
  CpPostOwnership(c);
}

}  // namespace zq

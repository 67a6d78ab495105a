// The closing steps of a trust's year: the liabilities paid down from excess cash, the year's
// income less expenses carried into the portfolio (bought or sold, and sold in full at the
// distribution date), the net-worth, cash-flow and cost-base lines, and the trust's value by the
// method of its corporate-value item.
#include <algorithm>
#include <array>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJValRec.h"
#include "projection/trust/ZQFnGQAlloc.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "projection/trust/ZQFnGQRunContext.h"

namespace zq {

void GqFinishCashPay(TrustRunContext& c);

namespace {

double ClMaxZero(double x) { return x > 0 ? x : 0; }

TPay* ClOwnership(TrustRunContext& c) {
  TPortfolio* p = c.ValRec ? c.ValRec->Portfolio : nullptr;
  return p && p->Ownership ? p->Ownership->PayByYear(c.YearCalc) : nullptr;
}

// The pay-down of the trust's liabilities and, with FromCash, the contributions from its spare
// cash; Liabilities says whether liabilities are paid in this call.
void ClPayDown(TrustRunContext& c, double PortfolioValue, bool FromCash, bool Liabilities) {
  double already = 0;
  c.md->CalcLiabilitiesAndTFSAAutoPD(c.YearCalc, 0, c.Party, -1, PortfolioValue, 0, 0, FromCash, Liabilities, false,
                                     false, already);
}

bool ClLiabilitiesFirst(const TrustRunContext& c) {
  return c.Party && c.Party->GetTaxVal(TAX_LIABAUTOPDBD) == 1;
}

}  // namespace

void GqYearFlow(TrustRunContext& c) {
  if (!c.ValRec || c.Alloc.FlowDone) return;
  TGqReturn r(c);
  TPValRec& v = *c.ValRec;
  c.Alloc.V0 = v.S.POWNext;
  v.S.POWNext += r.L(anI1) - r.L(anE1);
  if (TPay* own = ClOwnership(c)) own->SetNomVal(v.S.POWNext);
  if (v.Portfolio && v.Portfolio->ValueBeforeAutoPD)
    v.Portfolio->ValueBeforeAutoPD->PayByYearEx(c.YearCalc)->SetNomVal(v.S.POWNext);
  if (CurDate == std::int32_t(EncodeDate(CurYear, 1, 1)) && c.Trust && c.YearCalc == c.Trust->GetCurrentYear())
    r.SetN("PFFull", v.S.POWNext);
  c.Alloc.FlowDone = true;
}

void GqPayDownLiabilities(TrustRunContext& c, bool FirstRun) {
  if (!c.ValRec || !c.Party || FirstRun || FullYearPass) return;
  TGqReturn r(c);
  if (c.Alloc.Phase >= 5) {
    // After the distributions: the liabilities when they are not paid first, and the contributions.
    ClPayDown(c, c.ValRec->S.POWNext - (r.L(anI1) - r.L(anE1)), true, !ClLiabilitiesFirst(c));
    GqFinishCashPay(c);
    return;
  }
  if (c.Alloc.FlowDone) return;
  ClPayDown(c, c.ValRec->S.POWNext, false, ClLiabilitiesFirst(c));
  GqYearFlow(c);
}

void GqPortfolioAndNetWorth(TrustRunContext& c, bool FirstRun) {
  if (!c.ValRec || !c.Trust) return;
  GqFinishCashPay(c);
  TGqReturn r(c);
  TPValRec& v = *c.ValRec;
  TPortfolio* pf = v.Portfolio;
  const std::int32_t year = c.YearCalc;
  if (pf) {
    // The year's flow moves the units by what the account holds: what it takes beyond that is an
    // overdraft, which sells nothing, and a deposit buys units only with what is left after
    // repaying one.
    const double N = UnitsOfFlow(r.L(anI1) - r.L(anE1) - GqTransfersIntoAccounts(r), v.S.POWNext);
    const double g = pf->AdjustShares(year, N, FirstRun, false, -1, false);
    if (FirstRun) c.md->Balance->FindOrAdd("CGNextYear")->FindOrAdd(year + 1)->SetVal(c.PartyID, g);
    pf->DecodeDistr(&c.ScratchBenef);
    if (c.ScratchBenef.DspType != DSPNONE && c.ScratchBenef.DspDate() > 0 && YearOf(c.ScratchBenef.DspDate()) == year) {
      pf->AdjustShares(year, -v.S.POWNext, false, false, -1, false);
      std::string detail;
      pf->SpecProps().SetValue("DSPVAL", FloatToStrDot(ClMaxZero(v.S.POWNext)));
      pf->SpecProps().SetValue("DSPACBVAL", FloatToStrDot(ClMaxZero(pf->GetACB(detail))));
      v.S.POWNext = 0;
    }
  }
  r.Sum(anA1, v.S.POWNext);
  r.Sum(anA1_PF, r.L(anA_PF) + v.S.POWNext);
  r.Set(anNW, r.L(anA1) - r.L(anL1));
  std::string acbProps;
  const double acb = pf ? pf->GetACB(acbProps) : 0;
  r.SetN("PT_ACBALL", ClMaxZero(acb) + r.N("PT_ACB"));
  if (pf) pf->SpecProps().SetValue("ACBDtl" + IntToStr(year), acbProps);
  r.Set(anCF, r.L(anI1) - r.L(anE1));
  auto postOwnership = [&](TPortfolio* p, double val) {
    if (!p || !p->Ownership || !p->Ownership->Entry()) return;
    TAccountDate* d = c.md->Balance->FindOrAdd(IntToStr(p->Ownership->Entry()->EntryID))->FindOrAdd(year);
    d->SetVal(c.PartyID, val);
    d->AddFinItem(c.PartyID, val, p->Ownership->FItemID, false, -1);
  };
  postOwnership(pf, v.S.POWNext);
  for (TPValSettlor& s : v.TrustSettlors) postOwnership(s.Portfolio, s.POWNext);
  c.md->GQRecalcYearIncomeAlloc(c.PartyID, c.Trust->EndOfCalcYear, 0, TIT_CASH, 0);
  c.md->GQRecalcYearIncomeAlloc(c.PartyID, c.Trust->EndOfCalcYear, 0, TIT_PNCASH, 0);
}

void GqTrustValue(TrustRunContext& c, bool) {
  if (!c.ValRec) return;
  TGqReturn r(c);
  TPValRec& v = *c.ValRec;
  const TCorpValue* cv = v.CorpValue;
  const bool goodwill = cv && cv->InclGdwl;
  r.Sum(anTsCVAL_BV_A, r.L(anBsCVAL_BV_A));
  double BV = r.L(anTsCVAL_BV_A) + r.L(anA1_PF);
  if (goodwill) BV += r.L(anTsCVAL_BV_GW);
  const double PTB = BV * (cv ? cv->PTBPcnt : 0) / 100;
  double ABV = r.L(anA1) + v.S.CDA;
  if (!goodwill) ABV -= r.L(anTsCVAL_ABV_GW);
  const bool fromFullYear = c.YearCalc == CurYear && !FullYearPass;
  auto flow = [&](TAcNum l) { return fromFullYear ? c.TrustFullYearLineValue(l, 0) : r.L(l); };
  const double I1 = flow(anI1), E1 = flow(anE1), E1_D = flow(anE1_D);
  const double T784 = r.L(anT784);
  const double mEarn = cv ? cv->MEarn : 0;
  const double CE = (I1 - E1 - flow(anI1_PF_W) - flow(anI1_RP_S) - flow(anI1_PP) - flow(anI1_CORP_S) - flow(anI1_CB_S) -
                     flow(anI1_XA_S) - flow(anI1_CA_S) - flow(anI1_PC_S) + E1_D - T784) *
                    mEarn;
  const double dfeDefault = fromFullYear ? c.TrustFullYearLineValue(anBsCVAL_DFE_D, 100) : c.TrustLineValue(anBsCVAL_DFE_D, 100);
  const double k = std::min(ClMaxZero(dfeDefault), 100.0);
  const double DFE = ((I1 - E1) * mEarn + E1_D - T784) * k / 100;
  const double CABV = CE * (cv ? cv->ShareCE : 0) / 100 + ABV * (cv ? cv->ShareABV : 0) / 100;
  const double EQL = ClMaxZero(r.L(anA) - r.L(anL));
  const double AVG = (BV + PTB + ABV + CE + DFE + CABV + EQL) / 7;
  double value = 0;
  if (!c.Trust) {
    value = ABV;
  } else if (cv) {
    switch (cv->ValueType) {
      case CVAL_BV: value = BV; break;
      case CVAL_PTB: value = PTB; break;
      case CVAL_ABV: value = ABV; break;
      case CVAL_CE: value = CE; break;
      case CVAL_DFE: value = DFE; break;
      case CVAL_CABV: value = CABV; break;
      case CVAL_AVG: value = AVG; break;
      case CVAL_EQL: value = EQL; break;
      default: value = 0; break;  // the share-price, goodwill and yield methods have no figure here
    }
  }
  r.Set(anTsCVAL, value);
  r.Set(anTsCVAL_VPS, 0);
  r.Set(anTsCVAL_BV, BV);
  r.Set(anTsCVAL_PTB, PTB);
  r.Set(anTsCVAL_ABV, ABV);
  r.Set(anTsCVAL_GABV, 0);
  r.Set(anTsCVAL_YP, 0);
  r.Set(anTsCVAL_CE, CE);
  r.Set(anTsCVAL_DFE, DFE);
  r.Set(anTsCVAL_CABV, CABV);
  r.Set(anTsCVAL_EQL, EQL);
  r.Set(anTsCVAL_AVG, AVG);
  if (v.CorpValue) v.CorpValue->PayByYearEx(c.YearCalc)->SetNomVal(ClMaxZero(value / 100));
}

}  // namespace zq

// The trust's income pools of the year and the allocation of its income type by type against
// them and against the cash it has.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/trust/ZQFnGQAlloc.h"
#include "projection/trust/ZQFnGQDistribute.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "projection/trust/ZQFnGQRunContext.h"
#include "projection/trust/ZQFnGQSettlors.h"

namespace zq {

namespace {
double PoMaxZero(double x) { return x > 0 ? x : 0; }
}  // namespace

void GqFillIncomePools(TrustRunContext& c, bool) {
  TGqReturn r(c);
  TTrust* t = c.Trust;
  TPValRec* v = c.ValRec;
  if (!t || !v) return;
  // The room left for designations; each use below lowers it, so the order holds.
  double L = PoMaxZero(r.L(anT41));
  double B = t->BusinessIncomePoolApplied() ? r.N("BUS_NET_INC") : 0;
  double O = r.N("T04") + r.N("T05") + r.N("BUS_NET_INC") + r.L(anT12s5) + r.N("T19") - B;
  ReduceBothByMin(B, L);
  ReduceBothByMin(O, L);
  const TTrustDistributions* dist = c.md->GQTrustGetAlloc(t);
  const TTrBenefAllocation* cda = dist ? dist->GetAllocItem(TIT_CDADIV) : nullptr;
  double cdad = r.L(anCDAD_P);
  if (cda && c.YearCalc == t->GetCurrentYear()) cdad += cda->CurVal;
  r.Set(anCDAD_P, PoMaxZero(cdad));
  double R = r.N("T8s1");
  ReduceBothByMin(R, L);
  r.Set(anORDIND_P, PoMaxZero(R));
  double E = r.N("T8s2");
  ReduceBothByMin(E, L);
  r.SetN("ELIGD_P", E);
  r.SetN("ELIGD_PORTF_PC", r.N("ELIGD_PORTF_P") + v->Y.PD_FullYear - v->Y.PFD_FullYear);
  r.SetN("OTHINC_PC", PoMaxZero(O));
  r.SetN("BUSINC_PC", PoMaxZero(B));
  r.SetN("OTHINC_PORTF_PC", r.N("OTHINC_PORTF_P") + v->Y.PFD_FullYear + v->Y.PI_FullVal);
  double G = r.N("CAPGAIN_P") + r.L(anT1s20) - r.N("QSB_P");
  ReduceBothByMin(G, L);
  v->P.CAPDIV50Proc = 0;
  if (t->DistributeTaxableCapitalGains) {
    v->P.T1s20_50 = PoMaxZero(v->P.T1s20_50 - r.N("QSB_P50"));
    G = c.md->GetCGRATE(c.YearCalc) * (G - v->P.T1s20_50) + 0.5 * v->P.T1s20_50;
  }
  r.SetN("CAPLGAIN_P", PoMaxZero(G));
  r.SetN("CAP_P", PoMaxZero(r.L(anA_PF) + v->S.POWNext));
}

// The year's income less expenses into the portfolio value carried on (the pay-down of the second
// run comes first when the engine runs it).
void GqYearFlow(TrustRunContext& c);

void GqIncomePools(TrustRunContext& c, bool FirstRun) {
  if (!c.Alloc.FlowDone) GqYearFlow(c);
  GqFillIncomePools(c, FirstRun);
}

void GqSettlorsIncomeAllocation(TrustRunContext& c, bool) {
  if (!c.Trust || !c.ValRec) return;
  TPValRec& v = *c.ValRec;
  const std::int32_t year = YearOf(c.Trust->EndOfCalcYear);
  if (c.Alloc.Phase == 0) {
    c.md->GQRecalcYearSettlorsIncomeAlloc(v.TrustSettlors, c.PartyID, year, false);
    return;
  }
  // After the first reduction: the cash and note pays it saw come back, the portfolio gives up
  // what its sources paid, and the settlors' capital is allocated again.
  if (c.Alloc.Phase == 1) {
    if (const TTrustDistributions* dist = c.md->GQTrustGetAlloc(c.Trust)) {
      if (TTrBenefAllocation* k = dist->GetAllocItem(TIT_CASH)) k->PayByYearEx(c.YearCalc)->SetNomVal(c.Alloc.CashNom);
      if (TTrBenefAllocation* p = dist->GetAllocItem(TIT_PNCASH)) p->PayByYearEx(c.YearCalc)->SetNomVal(c.Alloc.NoteNom);
    }
    if (v.Portfolio && v.Portfolio->PaidValues)
      if (const TPay* paid = v.Portfolio->PaidValues->PayByYear(c.YearCalc)) v.S.POWNext -= paid->NomVal();
    c.Alloc.Phase = 2;
  }
  c.md->GQRecalcYearSettlorsIncomeAlloc(v.TrustSettlors, c.PartyID, year, true);
}

void GqAllocationByType(TrustRunContext& c, bool FirstRun) {
  TGqReturn r(c);
  TTrust* t = c.Trust;
  if (!t || !c.ValRec) return;
  TPValRec& v = *c.ValRec;
  if (v.Portfolio && v.Portfolio->PaidValues)
    if (TPay* paid = v.Portfolio->PaidValues->PayByYear(c.YearCalc)) paid->SetNomVal(0);
  double cash = c.md->GetCashOnHandByYear(c.YearCalc, c.PartyID, false, true, false);
  // The first run allocates as if the year's tax had not been paid yet.
  if (FirstRun) cash += PoMaxZero(r.L(anT3));
  TTrustDistributions* dist = c.md->GQTrustGetAlloc(t);
  struct TKind {
    TTrustIncomeType Type;
    bool BothRuns;  // kept as entered in both runs (else only in the first)
  };
  static const TKind kinds[] = {{TIT_CDADIV, false},   {TIT_ORDINDIV, false},     {TIT_ELIGDIV, true}, {TIT_INCOME, false},
                                {TIT_BUSINCOME, false}, {TIT_CAPITALGAINS, true}, {TIT_QSBSHARES, false}};
  for (const TKind& k : kinds) {
    TTrBenefAllocation* a = dist ? dist->GetAllocItem(k.Type) : nullptr;
    if (!a) continue;
    double p = 0;
    switch (k.Type) {
      case TIT_CDADIV: p = r.L(anCDAD_P); break;
      case TIT_ORDINDIV: p = r.L(anORDIND_P); break;
      case TIT_ELIGDIV: p = r.N("ELIGD_P"); break;
      case TIT_INCOME: p = r.N("OTHINC_PC"); break;
      case TIT_BUSINCOME: p = r.N("BUSINC_PC"); break;
      case TIT_CAPITALGAINS: p = r.N("CAPLGAIN_P"); break;
      default: p = r.N("QSB_P"); break;
    }
    const bool entered = a->InpType == CDivINP_MAN || a->InpType == CDivINP_INFL || c.YearCalc < a->YearFrom;
    const bool keep = !a->IsAutoWDYear(c.YearCalc) && (k.BothRuns || FirstRun) && entered;
    if (!keep) c.md->GQRecalcYearIncomeAlloc(c.PartyID, t->EndOfCalcYear, PoMaxZero(p), k.Type, PoMaxZero(cash));
    cash -= PoMaxZero(a->PayValByYear(t->EndOfCalcYear, t, true, true));
  }
  r.Set(anBEN_CAP, PoMaxZero(r.L(anBEN_CAP_ADD) - r.L(anBEN_CAP_SUB)));
  const double t56 = r.L(anT56);
  c.md->CurrentTaxRate = t56 != 0 ? r.L(anE1_IT) / t56 : 0;
  if (TTrBenefAllocation* cg = dist ? dist->GetAllocItem(TIT_CAPITALGAINS) : nullptr) cg->DivPool = r.N("CAPLGAIN_P");
  c.md->CGCreditLeft = r.L(anAV_CAPLOSS) - r.L(anCL_CAPLOSS);
  c.md->DeemedDispYear = v.S.T1055Shown;
  // The settlors' next-year values follow as the engine's next step.
}

}  // namespace zq

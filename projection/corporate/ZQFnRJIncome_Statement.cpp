// The income statement of the corporate year engine: in the first run the totals of the statement
// from its detail lines and the amounts entered for the year, the eligible capital, the opening
// inventory and net income; in the second run the correction of the total revenue when the
// dividends received moved between the runs. Then the party's contributions as employer to its
// employees' pension and profit-sharing plans.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCorpPension.h"
#include "items/more/ZQFnCorpSERP.h"
#include "projection/corporate/ZQFnRJDividendPools.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJStepUtil.h"

namespace zq {

namespace {

// The sum of the lines from First to Last in line order.
double IncStmtLineSum(const TCorpRunContext& c, TAcNum First, TAcNum Last) {
  double s = 0;
  for (int l = First; l <= Last; ++l) s += c.LineValue(TAcNum(l), 0);
  return s;
}

}  // namespace

void CorpIncomeStatement(TCorpRunContext& c, bool FirstRun) {
  TPValYRec& Y = c.ValRec->Y;
  auto L = [&c](TAcNum l) { return c.LineValue(l, 0); };
  if (!FirstRun) {
    // The dividends received as this run found them; the first run's total revenue stands unless
    // they moved by more than 100.
    const double r = L(anT125s8096);
    const double s = Y.v8096SecondPass;
    if (std::fabs(r - s) > 100) {
      Y.v8299 = s + (Y.v8299 - r);
      c.SetLine(anT125s8299, Y.v8299);
      c.SetLine(anT125s8096, s);
      c.CalcSchedule125Totals();
      CalcSchedule1Lines(c);
    }
    return;
  }
  Y.v8089 = IncStmtLineSum(c, anT125s8000, anT125s8052);
  c.SetLine(anT125s8089, Y.v8089);
  c.SetLine(anT125s8141, L(anB125s8141));
  c.SetLine(anT125s8670, L(anB125s8670));
  c.SetLine(anT1s104, 0);
  c.SumLine(anT125s8141, L(anB125s8670res));

  // The eligible capital's amortization.
  TFinItem* capital = c.md->FindByEntryIDOwned({5859}, c.PartyID);
  c.SetLine(anT125s8570, capital ? StrToFloatDefDot(capital->GetSpecProp("IntangAssets"), 0) * 0.75 * 0.07 : 0);

  Y.v8299 = Y.v8089 + IncStmtLineSum(c, anT125s8090, anT125s8239);
  c.SetLine(anT125s8299, Y.v8299);

  // The opening inventory: the previous year's closing one, except in the party's first year and
  // on 1 January (the full-year run).
  const bool firstJanuary = CurMonth == 1 && CurDay == 1;
  if (c.YearCalc != c.ValRec->FYearNow && !firstJanuary)
    c.SetLine(anT125s8300, -c.PrevYearLineValue(anT125s8501));
  else
    c.SetLine(anT125s8300, L(anB125s8300));
  Y.v8518 = L(anT125s8300) + L(anT125s8501);
  c.SetLine(anT125s8518, Y.v8518);
  c.SetLine(anT125s8519, Y.v8089 - Y.v8518);
  c.SetLine(anT125s8620, L(anB125s8620));
  c.SetLine(anT125s8623, L(anB125s8623));
  c.SetLine(anT125s8860, L(anB125s8860) + Y.FeeTaxDed + Y.PMFCAR + Y.PMFAdd + Y.PAFeeTaxDed);
  c.CalcSchedule125Totals();
}

void CorpNetIncomeAndPensions(TCorpRunContext& c, bool FirstRun) {
  TPValPRec& P = c.ValRec->P;
  if (FirstRun) {
    P.v300 = c.LineValue(anT125s9970, 0);
    c.SetLine(anT300, P.v300);
    c.SetLine(anT1s124, c.LineValue(anB1s124, 0));
    c.SetLine(anT1s417, c.LineValue(anB1s417, 0));
  } else {
    P.v300 = c.LineValue(anT300, 0);
  }

  for (TFinItem* item : c.lDPSP) {
    if (!IsItemOwnedByParty(item, c.PartyID)) continue;
    auto* plan = dynamic_cast<TRJPPContrib*>(item);
    TPay* rp = plan && plan->Received ? plan->Received->PayByYear(c.YearCalc) : nullptr;
    TPay* ip = item->PayByYear(c.YearCalc);
    if (FirstRun && rp && ip) {
      plan->CalcIncomeYear(c.YearCalc, c.lEntry5741, c.LineValue(anT125s9970, 0), c.lEmpSal);
      // The recalculation may have replaced the pays.
      rp = plan->Received ? plan->Received->PayByYear(c.YearCalc) : nullptr;
      ip = item->PayByYear(c.YearCalc);
      if (rp && ip) {
        ip->SetNomVal(rp->NomVal());
        ip->Clear();
        ip->AddShare(c.Party, 100);
      }
    }
    const double n = ip ? ip->NomVal() : 0;
    const double v = ip ? ip->Val() : 0;
    if (!(n > 0)) continue;
    c.SumLine(anE1, v);
    c.SumLine(anE1_E, v);
    c.SumLine(anE1_E_CORP, v);
    c.SumLine(anE1_E_CORP_BPL, v);
    CorpRecordInEntryAccount(c, item, v);
    const bool dpsp = typeid(*item) == typeid(TRJDPSP);
    const bool epsp = typeid(*item) == typeid(TRJEPSP);
    if (FirstRun) {
      if (dpsp) c.SumLine(anT125s8623, n);
      c.SumLine(anT1s417, n);
    }
    c.SumLine(dpsp ? anT15sDPSP : epsp ? anT15sEPSP : anT15sRPP, n);
  }
  if (FirstRun) c.CalcSchedule125Totals();
}

}  // namespace zq

// The returns of one year of a full account: growth by a fixed rate or by the allocation's
// regional returns, the returns withdrawn in the order WDRETORD gives, the taxable income split by
// kind and between Canada and the other regions, the turnover of the share records, and the part
// of 2024's gains realised before the inclusion rate changed on 25 June 2024.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "foundation/ZQFnDecl_AlcCls.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

using RtGeo = std::array<double, 4>;

std::string RtNum(double v) { return FloatToStrDot(v == 0 ? 0 : v); }

// CA: region 0 summed over the arrays; Other: regions 1 to 3.
void SumCanadaForeign(double& CA, double& Other, std::initializer_list<const RtGeo*> Arrays) {
  CA = Other = 0;
  for (const RtGeo* a : Arrays) {
    CA += (*a)[0];
    Other += (*a)[1] + (*a)[2] + (*a)[3];
  }
}

// A copy of Pay without props, paid by the parties of From, added to Item.
void RtCopyToSettlors(TFinItem* Item, const TPay* Pay, const TSharesList* From) {
  if (!Item || !Pay || !From) return;
  auto c = Pay->Clone();
  c->SetProps("");
  c->Clear();
  for (int i = 0; i < From->Count(); ++i) c->AddShare(From->Get(i)->Party, From->Get(i)->Share);
  Item->AddPay(std::move(c));
}

}  // namespace

void TPortfolioX::ApplyReturns(std::int32_t Y, TPay* P, TPortYearAmounts& A) {
  TPortRateRec& R = RateRec;
  const double V = P->NomVal();
  const bool firstYear = Y == R.FirstRateYear;
  const bool lastYear = Y == R.LastYear;
  TPay* ip = PayOfYearOrNew(Interest, P);
  TPay* dp = PayOfYearOrNew(Dividends, P);
  TPay* hp = PayOfYearOrNew(Holdings, P);

  // The automatic withdrawal of the year still to be taken from the returns.
  AutoWDVal = -1;
  if (WithdrawAutoWD && R.fIsAutoWDItem && Y >= R.AutoWDStartYear) {
    const TPay* a = WithdrawAutoWD->PayByYear(Y);
    AutoWDVal = a ? a->Val() : 0;
  }
  // The amounts withdrawn and the withdrawn fractions.
  double idFraction = 0, rocFraction = 0;
  auto calcReturnWithdrawals = [&] {
    const bool on = Y >= R.WDYEAR;
    A.intDivWD = R.WDRETIntDiv && on ? std::max(0.0, A.Int + A.Div) : 0;
    A.rocWD = R.WDRETROC && on ? std::max(0.0, A.ROC) : 0;
    A.annWD = R.WDRETAN && on ? std::max(0.0, A.annInt + A.annExp) : 0;
    if (AutoWDVal > -1)
      for (char ch : WDRETORD) {
        double* amount = nullptr;
        if (!std::isdigit(static_cast<unsigned char>(ch)) || ch == '0') amount = &A.intDivWD;
        else if (ch == '2') amount = &A.annWD;
        else if (ch == '3') amount = &A.rocWD;
        if (!amount) continue;
        *amount = std::min(*amount, AutoWDVal);
        AutoWDVal -= *amount;
      }
    idFraction = A.Int + A.Div > 0 ? A.intDivWD / (A.Int + A.Div) : 0;
    rocFraction = A.ROC > 0 ? A.rocWD / A.ROC : 0;
  };

  // A fixed rate: the whole growth is interest; the share records do not turn over.
  if (Rate >= 0) {
    const double growth = Prorated(Y, V * Rate / 100);
    A.totalReturn = A.Int = growth;
    if (ip) {
      ip->SetNomVal(std::max(0.0, growth));
      ip->SetProps(RtNum(std::max(0.0, growth)));
    }
    if (CAInterest && OtherInterest) {
      PayOfYearOrNew(CAInterest, P)->SetNomVal(std::max(0.0, growth));
      PayOfYearOrNew(OtherInterest, P)->SetNomVal(0);
    }
    calcReturnWithdrawals();
    return;
  }

  const std::string ref = P->Props().empty() ? CURHOLD : P->Props();
  const TPortAllocType kind = GetAllocRefType(ref);
  double turnoverGain = 0;
  RtGeo turnGains{};
  if (V <= 0) {
    GetAllocationStr(Y, R.FirstRateYear);
    calcReturnWithdrawals();
    TurnOverShares(Y, turnGains, V, 0, 1, turnoverGain, 0, R.WDRETCG, 0);
    return;
  }
  const double growthK = firstYear ? R.FirstRate : lastYear ? R.LastRate : 1;
  GetAllocationStr(Y, R.FirstRateYear);
  // The allocation of the reference, read once for the run while the reference stays the same.
  TPortAllocation* alloc = nullptr;
  std::unique_ptr<TPortAllocation> drawn;
  if (StochasticRun) {
    drawn = NewAllocFromRef(ref);
    alloc = drawn.get();
  } else {
    if (!R.Alloc || R.AllocRef != ref) {
      R.Alloc = NewAllocFromRef(ref);
      R.AllocRef = ref;
    }
    alloc = R.Alloc.get();
  }
  RtGeo gInt{}, gDiv{}, gFDiv{}, gCG{}, gNAV{}, gROC{};
  GetAllocGeoReturns(alloc, ref, gInt, gDiv, gFDiv, gCG, gNAV, gROC, Y);
  if (kind == PAT_Basic) gNAV[0] = GetCGRateOverTime(Y, ref, gNAV[0]);
  const double cgRate = gCG[0] + gCG[1] + gCG[2] + gCG[3];
  const double feeRate = GetAllocRefFees(alloc, ref) / 100;
  const double optRate = GetOptPremRate();
  const double divDollars = kind == PAT_Dtl ? GetDividendsInDlrAmount(Y) : 0;

  // Returns by kind and region.
  RtGeo aInt{}, aDiv{}, aCG{};
  double reinvested = 0;
  for (int r = 0; r < 4; ++r) {
    aInt[r] = Prorated(Y, V * gInt[r] / 100);
    aDiv[r] = Prorated(Y, V * gDiv[r] / 100);
    aCG[r] = Prorated(Y, V * gCG[r] / 100);
    const double fdiv = Prorated(Y, V * gFDiv[r] / 100);
    const double nav = Prorated(Y, V * gNAV[r] / 100);
    const double roc = Prorated(Y, V * gROC[r] / 100);
    A.Int += aInt[r];
    A.Div += aDiv[r];
    A.CG += aCG[r];
    A.FDiv += fdiv;
    A.NAV += nav;
    A.ROC += roc;
    A.totalReturn += aCG[r] + aInt[r] + aDiv[r] + nav;
    if (!R.WDRETIntDiv) reinvested += aInt[r] + aDiv[r];
    if (!R.WDRETCG) reinvested += aCG[r];
    if (!R.WDRETROC) reinvested += roc;
  }
  double optPrem = Prorated(Y, V * optRate / 100);
  A.taxCG = Prorated(Y, V * cgRate / 100);
  A.totalReturn += optPrem + divDollars;
  reinvested += optPrem;
  A.Div += divDollars;
  A.fees = Prorated(Y, V * feeRate);
  A.totalReturn -= A.fees;

  calcReturnWithdrawals();

  // Interest (foreign dividends are taxed as other income, with the interest).
  double CA = 0, Other = 0;
  SumCanadaForeign(CA, Other, {&aInt});
  if (ip) {
    ip->SetNomVal(std::max(0.0, CA + Other + A.FDiv));
    ip->SetProps(RtNum(CA) + "," + RtNum(Other) + "," + RtNum(A.Int));
  }
  if (CAInterest && OtherInterest) {
    PayOfYearOrNew(CAInterest, P)->SetNomVal(std::max(0.0, CA));
    PayOfYearOrNew(OtherInterest, P)->SetNomVal(std::max(0.0, Other));
  }
  // Dividends.
  SumCanadaForeign(CA, Other, {&aDiv});
  if (dp) {
    dp->SetNomVal(std::max(0.0, CA + divDollars + Other - A.FDiv));
    dp->SetProps(RtNum(CA) + "," + RtNum(Other) + "," + RtNum(A.FDiv) + "," + RtNum(A.Div));
  }
  if (EligDivInc && OtherInc) {
    PayOfYearOrNew(EligDivInc, P)->SetNomVal(std::max(0.0, CA + Other - A.FDiv));
    PayOfYearOrNew(OtherInc, P)->SetNomVal(std::max(0.0, A.FDiv));
  }
  // Turnover.
  TurnOverShares(Y, turnGains, V, reinvested, growthK, turnoverGain, idFraction, R.WDRETCG, rocFraction);
  // Capital gains: the distributions and the gains the turnover realised.
  SumCanadaForeign(CA, Other, {&aCG, &turnGains});
  if (hp) {
    hp->SetNomVal(hp->NomVal() + CA + Other + optPrem);
    hp->SetProps(RtNum(CA) + "," + RtNum(Other) + "," + RtNum(A.NAV + A.CG));
  }
  // 2024: the gains realised before the inclusion rate changed.
  if (Y == 2024 && CG50 && hp) {
    const double T = turnGains[0] + turnGains[1] + turnGains[2] + turnGains[3] - turnoverGain;
    double part = (CA + Other + optPrem - T) * 6 / 12;
    if (CurDate < EncodeDate(2024, 6, 25)) part += T;
    TPay* c50 = PayOfYearOrNew(CG50, P);
    c50->SetNomVal(part);
    hp->SetNomVal(hp->NomVal() - part);
    const bool personal = md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS);
    if (!personal) {
      const std::string props = RtNum(CA * 6 / 12) + "," + RtNum(Other * 6 / 12) + "," + RtNum((A.NAV + A.CG) * 6 / 12);
      hp->SetProps(props);
      c50->SetProps(props);
    } else {
      c50->SetProps("");
    }
  }
  if (kind == PAT_Basic) {
    A.taxCG = turnGains[0] + turnGains[1] + turnGains[2] + turnGains[3];
    if (firstYear) A.taxCG *= R.FirstRate;
  }
  // Trust product: the income attributed to the settlors.
  if (md && md->Product() == PROD_GQ && V > 0 && R.slTransferredFrom) {
    RtCopyToSettlors(GQSettlorElig, dp, R.slTransferredFrom.get());
    RtCopyToSettlors(GQSettlorOtherInc, ip, R.slTransferredFrom.get());
  }
}

}  // namespace zq

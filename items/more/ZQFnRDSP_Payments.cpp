// The disability savings plan: the lifetime-payment formula, payment limits, repayments to the
// government, taxable parts and the plan at the beneficiary's death.
#include <algorithm>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/more/ZQFnMoreUtils.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

double TRDSP::Rule80WDValue(std::int32_t Age, double LastVal) {
  const std::int32_t Y = Beneficiary ? Beneficiary->YearAtAge(Age) : CurYear;
  // While the projection runs, the annuities it took at its start.
  TFinItemList found;
  if (!fProjectionHold.Held) TPortfolio::FindAnnuities(this, found, true);
  const TFinItemList& annuities = fProjectionHold.Held ? fProjectionHold.Annuities : found;
  double S = 0, T = 0;
  for (TFinItem* a : annuities)
    if (auto* ann = ItemAs<TAnnuity>(a)) {
      if (ann->Income) S += ItemPayValByYear(ann->Income, Y);
      // The interest and expense of bought annuities count only when the plan withdraws them.
      if (AnnuityWithdraw) {
        if (ann->Interest) T += ItemPayValByYear(ann->Interest, Y);
        if (ann->Expense) T += ItemPayValByYear(ann->Expense, Y);
      }
    }
  return T + (LastVal - S) / (std::max(Age, 80) + 3 - Age);
}

double TRDSP::CalcWDMax(std::int32_t Age, std::int32_t, double, double LastVal) {
  const std::int32_t Y = Beneficiary ? Beneficiary->YearAtAge(Age) : CurYear;
  if (SDSP && Y >= CertYear) return -1;
  double M = Rule80WDValue(Age, LastVal);
  if (IsPGAP(Y)) M = std::max(M, 0.1 * LastVal);
  return M - (RetWD2 ? RetWD2->NomValByYear(Y) : 0);
}

double TRDSP::CalcWDMinRate(std::int32_t Age, std::int32_t, double LastVal) {
  if (LastVal == 0) return 0;
  const std::int32_t Y = Beneficiary ? Beneficiary->YearAtAge(Age) : CurYear;
  return (Rule80WDValue(Age, LastVal) - (RetWD2 ? RetWD2->NomValByYear(Y) : 0)) / LastVal;
}

double TRDSP::CalcRetWD2(std::int32_t Year, double PlanVal, double LastVal) {
  double cap = PlanVal;
  if (!SDSP) {
    const std::int32_t A = Beneficiary ? Beneficiary->AgeInYear(Year) : 0;
    const double rule80 = Rule80WDValue(A, LastVal);
    cap = A >= WDSTART ? rule80 : PlanVal;
    if (IsPGAP(Year)) cap = std::max(rule80, 0.1 * LastVal);
  }
  // The payment and the grants and bonds it makes the plan repay (three times the payment, at
  // most those of the last ten years, beside what is owed already) come out of what the plan holds
  // in the year: a payment is never below nothing and never takes the plan below nothing.
  if (SDSP) {
    cap = std::min(cap, PlanVal);
  } else {
    const double grants = GetLast10YearsGrandAndBond(Year);
    const double room = PlanVal - std::min(PreviousESDC, grants);
    const double owed = std::max(0.0, grants - PreviousESDC);
    cap = std::min(cap, std::max(std::min(room / 4, owed / 3), room - owed));
  }
  cap = std::max(0.0, cap);
  SpecProps().SetValue("MinMaxProps" + std::to_string(Year),
                       "0," + FloatToStrDot(cap) + "," + FloatToStrDot(PlanVal));
  TPay* p = RetWD2 ? RetWD2->PayByYear(Year) : nullptr;
  if (!p) return 0;
  // A payment above what the plan may pay is cut to it for this projection; a typed payment is
  // kept as typed first, so that the next recalculation starts from the planner's amount.
  if (p->NomVal() > cap) {
    typedwd::Keep(RetWD2, p);
    if (RunsNow()) fRunCuts[Year] = {p->NomVal(), cap};
    p->SetNomVal(cap);
    typedwd::Left(RetWD2, Year);
  }
  return p->NomVal();
}

double TRDSP::CalcRepaymentsVal(std::int32_t Year, bool IncWD, bool IncWD2) {
  double due = PreviousESDC;
  if (IncWD) due += 3 * ItemPayValByYear(LifetimePayments(), Year);
  if (IncWD2 && !SDSP && RetWD2) due += 3 * ItemPayValByYear(RetWD2, Year);
  const double tenYears = GetLast10YearsGrandAndBond(Year);
  due = std::min(due, tenYears);
  if (SDSP && tenYears + TotalReturn <= kSpecifiedFreeGrowth) due = 0;
  if (ESDC) {
    TPay* p = ESDC->PayByYear(Year);
    if (!p) {
      p = more::PayOfYear(ESDC, Year);
      if (const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr) p->CopySharesFrom(own);
    }
    p->SetNomVal(due);
  }
  return due;
}

double TRDSP::CorrectPayByAHAValue(std::int32_t Year, double LastVal, double PayVal) const {
  const double bound = std::max(0.0, LastVal - (GetLast10YearsGrandAndBond(Year) - PreviousESDC - 3 * PayVal));
  return std::min(PayVal, bound);
}

void TRDSP::CalcExtraTax(std::int32_t Year, double PlanGrow, double LastVal) {
  const double C = GetContribToDate(Year);
  const double div = C + GetLast10YearsGrandAndBond(Year) + TotalReturn;
  const double R = div != 0 ? C / div : 0;
  TotalReturn += PlanGrow;
  // The contributions not yet paid out: once the payments have counted more than went in (the
  // grants older than ten years no longer weigh against them), none, so that no payment is taxed
  // on more than it pays.
  auto unpaid = [&] { return std::max(0.0, C - TotalContrUsed); };
  TFinItem* taxInc = TaxablePart(false);
  if (TPay* t = taxInc->PayByYear(Year)) t->SetNomVal(0);
  if (const TPay* P = LifetimePayments()->PayByYear(Year)) {
    const double v = P->NomVal();
    TPay* t = more::PayOfYear(taxInc, Year);
    t->SetNomVal(LastVal != 0 ? std::max(0.0, v - v * unpaid() / LastVal) : v);
    t->Clear();
    t->CopySharesFrom(P);
    TotalContrUsed += v * R;
  }
  TFinItem* taxInc1 = TaxablePart(true);
  if (TPay* t = taxInc1->PayByYear(Year)) t->SetNomVal(0);
  if (const TPay* Q = RetWD2 ? RetWD2->PayByYear(Year) : nullptr) {
    const double v = Q->NomVal();
    const double L = LastVal - CalcRepaymentsVal(Year, false, true);
    TPay* t = more::PayOfYear(taxInc1, Year);
    t->SetNomVal(L > 0 ? std::max(0.0, v - v * unpaid() / L) : v);
    t->Clear();
    t->CopySharesFrom(Q);
    TotalContrUsed += R * v;
  }
}

bool TRDSP::CalcEstate() {
  TFinItem* sellEst = EstateChild(false);
  TFinItem* lumpSum = EstateChild(true);
  sellEst->ClearPays();
  lumpSum->ClearPays();
  if (!Beneficiary || !Ownership) return false;
  const std::int32_t Y = Beneficiary->LifeExpYear();
  const TPay* V = Ownership->PayByYear(Y);
  if (!V) return false;
  const double G = GetLast10YearsGrandAndBond(Y);
  const std::string man = SpecProps().Values("ManBondGrand");
  const double B = !man.empty() ? more::TextNum(man, 0) : GetContribToDate(Y) + G;
  TPay* t = more::PayOfYear(TaxablePart(true), Y);
  t->SetNomVal(t->NomVal() + V->NomVal() - B);
  TPay* s = more::PayOfYear(sellEst, Y);
  s->SetNomVal(V->NomVal() - G);
  more::SetSolePayer(s, Beneficiary);
  return false;
}

}  // namespace zq

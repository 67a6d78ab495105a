// The yearly value of a registered plan: the value available, transfers, growth, contributions
// and their growth, the withdrawal of the year within its minimum and maximum, and the value at
// the end of each year, written into the ownership child's pay of the year.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

// The largest end value a plan stores.
constexpr double kPjMaxValue = 999999999999.0;

double PjRound(double v) { return RoundToDecimals(v, 0); }

std::string PjNum(double v) { return FloatToStrDot(v); }

}  // namespace

void TRetPlan::CalcWD(TIndDblList* Contribs, TIndDblList* WDStart, TIndDblList* WDEnd) {
  // Preparation.
  GrowByYears.clear();
  const std::int32_t wdYear = StrToIntDef(lSpecProps->Values("WDYEAR"), YearOf(CurDate));
  const bool wdRet = lSpecProps->Values("WDRET") == "1";
  lSpecProps->SetValue("PayedFromAnnuity", "");
  lSpecProps->SetValue("PayedFromAnnuityMonth", "");
  if (PortFees) PortFees->ClearPays();
  if (PortFeesTaxDed) PortFeesTaxDed->ClearPays();
  const TDateTime D = ToFinDate(CurDate);
  const std::int32_t Y0 = YearOf(D);
  for (TFinItem* t : {TaxInc, TaxInc1, BTaxInc})
    if (t && t->Pays())
      for (TPay* p : *t->Pays()) p->SetNomVal(0);
  std::int32_t minMaxSetting = StrToIntDef(lSpecProps->Values("MINMAX"), -1);
  if (minMaxSetting < -1 || minMaxSetting > 1) minMaxSetting = -1;
  const std::int32_t S0 = CalcWDSTARTYear();
  if (RetWD && S0 > 0) RetWD->ShiftDate(EncodeDate(S0, 1, 1), RetWD->dtEnd(), nullptr, true);
  CalcPrevYearGrow = PreviousYearGrow;
  double startValue = fValue;
  if (startValue == 0 && lSpecProps->IndexOfName("IMPORTEDSTARTVALUE") >= 0)
    startValue = StrToFloatDefDot(lSpecProps->Values("IMPORTEDSTARTVALUE"), 0);
  if (!std::isfinite(startValue)) startValue = 0;
  if (!Ownership || !Ownership->Pays()) return;
  if (TPay* p = Ownership->PayByYear(YearOf(Ownership->dtStart()))) p->SetNomVal(startValue);
  if (D >= Ownership->dtStart() && D <= Ownership->dtEnd()) lSpecProps->SetValue("CV", PjNum(fValue));
  else lSpecProps->SetValue("CV", "");
  std::int32_t F = 0, M0 = 1;
  if (D >= Ownership->dtStart()) {
    F = Y0;
    M0 = MonthOf(std::max<TDateTime>(StatementDate(), EncodeDate(Y0, 1, 1)));
  } else {
    F = YearOf(Ownership->dtStart());
    M0 = MonthOf(Ownership->dtStart());
  }
  std::int32_t E = 0, ME = 12;
  DecodeLastDate(E, ME, Ownership->dtEnd());

  TPaysList* pays = Ownership->Pays();
  if (!pays->Empty() && E >= F && RetWD) {
    const double f1 = E == F ? double(ME - M0 + 1) / 12 : double(13 - M0) / 12;
    const double f2 = E == F ? f1 : double(ME) / 12;
    double T = 0;
    std::int32_t M1 = MonthOf(std::max<TDateTime>(StatementDate(), EncodeDate(Y0, 1, 1)));
    const std::int32_t WM = RetWDMonth();
    const std::int32_t WF = RetWDFreq();
    bool first = true;
    TPay* prev = nullptr;
    for (int i = 0; i < pays->Count(); ++i) {
      TPay* P = pays->Get(i);
      const std::int32_t Y = P->Year();
      if (Y < F) {
        prev = P;
        continue;
      }
      TParty* owner = P->Count() > 0 ? GetOwner(P->Get(0)->Party) : nullptr;
      if (!owner) {
        prev = P;
        continue;
      }
      // 1. The value available and the base of the minimum.
      if (!first) M1 = 1;
      double W = 0;
      if (first || !prev) {
        W = startValue;
        if (ConvertOnImport) W = ConvertValueFromUS(P->Props(), W);
      } else {
        W = prev->Val();
      }
      double A = W;
      if (first && PreviousYearEndValue != 0) W = PreviousYearEndValue;
      // Transfers of the first half and the start-of-year withdrawal.
      A += GetTransferIntoEntryValue(Y, true);
      ClearTransOut(Y);
      A -= GetTransferOutEntryValue(Y, true, nullptr, std::max(A, 0.0));
      if (WDStart) A -= WDStart->GetVal(Y);
      // Growth of the year.
      fYearGrowFactors.Clear(true);
      const double feeRate = GetAllocRefFees(nullptr, P->Props()) / 100;
      const double part = Y == F ? f1 : (Y == E ? f2 : 1);
      double I = CalcGrow(Y, part, A, feeRate);
      if (Y == F) I *= f1;
      else if (Y == E) I *= f2;
      double Gs = I;
      A += GetTransferIntoEntryValue(Y, false);
      // Contributions and what they earn in the year.
      double C = 0, G = 0;
      if (Contribs) {
        const std::int32_t m0 = Y == Y0 ? MonthOf(D) : 1;
        const double hr = Holdings ? Holdings->NomValByYear(Y) : 0;
        const double ir = Interest ? Interest->NomValByYear(Y) : 0;
        const double dr = Dividends ? Dividends->NomValByYear(Y) : 0;
        for (std::int32_t m = m0; m <= 12; ++m) {
          const double c = Contribs->GetVal(static_cast<std::int32_t>(EncodeDate(Y, m, DaysInAMonth(Y, m))));
          if (c <= 0) continue;
          const double k = double(13 - m) / 12;
          C += c;
          G += (hr + ir + dr) * c / 100 * k;
          fYearGrowFactors.Add(0, 0, 0, (ir + dr) / 100 * k * c, hr * k * c / 100);
        }
      }
      A += C;
      I += G;
      Gs += G;
      // The plan's yearly return taken out at year end.
      if (WDEnd && wdRet && Y >= wdYear) WDEnd->PutVal(Y, I > 0 ? I : 0);
      T += I;
      if (OwnershipNext)
        if (TPay* np = OwnershipNext->PayByYear(Y)) np->SetProps(PjNum(PjRound(I)));
      CalcPrevTransIn6 = 0;
      if (TransIn)
        if (const TPay* tp = TransIn->PayByYear(Y)) CalcPrevTransIn6 = 0.06 * tp->Val();
      // End-of-year withdrawal, capped at what the plan holds.
      if (WDEnd) {
        double R = std::max(WDEnd->GetVal(Y), 0.0);
        if (R > 0 && R > A + I) {
          R = std::max(A + I, 0.0);
          WDEnd->PutVal(Y, R);
        }
        A -= R;
      }
      // The withdrawal of the year.
      const double V = PjRound(A + I);
      const double R2 = CalcRetWD2(Y, V, W);
      double MIN = 0, MAX = 0, AV = 0, L = 0;
      TPay* wd = RetWD->PayByYear(Y);
      if (Y >= S0 && S0 > 0) {
        if (!wd) wd = RetWD->PayByYearEx(Y);
        const std::int32_t a = CalcWDValAge(Y);
        const bool cur = Y == Y0;
        auto wdVal = [&] { return cur ? wd->NomVal() : wd->Val(); };
        auto setWd = [&](double v) {
          if (cur) wd->SetNomVal(v);
          else wd->SetVal(v);
        };
        MAX = PjRound(CalcWDMax(a, Y, I, W));
        if ((MAX != -1 && wdVal() > MAX) || minMaxSetting == 1) setWd(std::max(MAX, 0.0));
        MIN = std::max(PjRound(CalcWDMinRate(a, Y, W) * W), 0.0);
        if (wdVal() < MIN || minMaxSetting == 0) setWd(MIN);
        AV = PjRound(A + I);
        if (wdVal() > AV) setWd(std::max(AV, 0.0));
        L = wdVal();
        ApplyWDReceiver(wd, P);
        if (IsLumpSumTaxed())
          if (TPay* tax = GetTaxPay(dynamic_cast<TParticipant*>(owner), Y)) {
            tax->TSharesList::Assign(static_cast<const TSharesList*>(P));
            tax->SetNomVal(PjRound(L));
          }
        // Below 5 dollars nothing is withdrawn; the test comes before rounding.
        const double n = wd->NomVal();
        wd->SetNomVal(n < 5 ? 0 : PjRound(n));
        L = cur ? wd->NomVal() : wd->Val();
      }
      if (wd) wd->SetProps(PjNum(MIN) + "," + PjNum(MAX) + "," + PjNum(AV));
      fYearGrowFactors.AddToStr(Y, C, GrowByYears);
      L += R2;
      CalcExtraTax(Y, I, W);
      // The value at the end of the year.
      double endValue = A + I - CalcRepaymentsVal(Y, true, true);
      if (endValue > kPjMaxValue) endValue = kPjMaxValue;
      P->SetNomVal(endValue);
      double Rw = L;
      if (Y == Y0) {
        // This year's withdrawal date may have passed already.
        if (WF == 0 && WM < M1) Rw = 0;
        else if (WF == 3) Rw = L * (13 - M1) / 12;
      }
      P->SetNomVal(P->NomVal() - std::max(Rw, 0.0));
      if (Y == Y0) lSpecProps->SetValue("NOWVAL", PjNum(fValue));
      P->SetNomVal(P->NomVal() - GetTransferOutEntryValue(Y, false, nullptr, std::max(P->NomVal(), 0.0)));
      // Tax-free accounts that take this plan's value.
      A = P->NomVal();
      if (md)
        for (int k = 0; k < md->Count(); ++k) {
          TFinItem* item = md->Get(k);
          const bool tfsa = item && item->ItemClass() && item->ItemClass()->InheritsFrom(ItemClassOf(icl::TTFSA));
          auto* tf = tfsa ? dynamic_cast<TPortfolio*>(item) : nullptr;
          if (!tf || tf == this || !tf->Ownership || !tf->TransIn) continue;
          if (tf->SpecProps().Values("TransIntoFrom") != std::to_string(ItemID())) continue;
          TPay* own = tf->Ownership->PayByYear(Y);
          if (!own) continue;
          TPay* in = tf->TransIn->PayByYear(Y);
          if (tf->SpecProps().Values("Maximize") == "1" && A > 0) {
            if (!in) {
              in = tf->TransIn->PayByYearEx(Y);
              in->TSharesList::Assign(static_cast<const TSharesList*>(own));
            }
            in->SetNomVal(A);
            in->SetNode(true);
            A = 0;
          } else if (in) {
            in->SetNomVal(std::min(A, in->NomVal()));
            A -= in->NomVal();
          }
          if (in && in->NomVal() == 0) tf->TransIn->DeletePayByYear(Y);
        }
      P->SetNomVal(A);
      if (OwnershipNext)
        if (TPay* np = OwnershipNext->PayByYear(Y)) np->SetNomVal(P->Val());
      CalcPrevYearGrow = Gs;
      first = false;
      prev = P;
    }
  }
  lSpecProps->SetValue("CVTTL", PjNum(PjRound(StrToFloatDefDot(lSpecProps->Values("CV"), 0))));
}

// ---------------------------------------------------------------------------------------------
// Totals

void TRetPlan::CalcTotals() {
  const std::int32_t Y0 = YearOf(ToFinDate(CurDate));
  // A source's pays from the current year on, at their rated values and without growth.
  auto addFrom = [Y0](TFinItem* Total, TFinItem* Source) {
    if (!Total || !Source || !Source->Pays()) return;
    for (TPay* p : *Source->Pays()) {
      if (p->Year() < Y0) continue;
      const double v = p->Val();
      TPay* t = Total->PayByYear(p->Year());
      if (!t) {
        auto c = p->Clone();
        c->SetRuleNo(1);
        c->SetRuleVal(0);
        c->SetNomVal(v);
        Total->AddPay(std::move(c));
      } else {
        t->SetNomVal(t->NomVal() + v);
      }
    }
  };
  if (RetTotalValue) {
    RetTotalValue->ClearPays();
    if (Ownership && Ownership->Pays())
      for (TPay* p : *Ownership->Pays()) RetTotalValue->AddPay(p->Clone());
  }
  if (TotalIncome) {
    TotalIncome->ClearPays();
    if (AddWDToTotal()) addFrom(TotalIncome, RetWD);
  }
  if (TotalExpense) {
    TotalExpense->ClearPays();
    if (Contrib && Contrib->Pays())
      for (TPay* p : *Contrib->Pays()) TotalExpense->AddPay(p->Clone());
  }
  if (TotalExpense1) TotalExpense1->ClearPays();
  CalculateManagementFee();
}

}  // namespace zq

// The investment account's yearly projection: month proration of the first and last years, growth
// by the year's returns or a fixed rate, the management fee, contributions, transfers, capped
// withdrawals, and the three pools (contributions, government principal, growth); the yearly
// value and rate queries around it.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

// Field N (from 1) of a Delim-separated text as a number; 0 when missing or unreadable.
double PjField(const std::string& Text, int N, const char* Delim) {
  std::string rest = Text;
  std::string f;
  for (int i = 0; i < N; ++i) {
    if (rest.empty() && i > 0) return 0;
    f = ExtractToken(rest, Delim);
  }
  const double v = StrToFloatDefDot(f, 0);
  return std::isfinite(v) ? v : 0;
}

// A whole number, an exact half toward zero.
double PjRoundHalfDown(double v) {
  // std::round sends halves away from zero, so an exact half is caught first: 2.5 gives 2 and -2.5
  // gives -2, while 2.6 still gives 3.
  const double r = std::round(v);
  if (std::fabs(v - std::trunc(v)) == 0.5) return std::trunc(v);
  return r;
}

std::string PjWhole(double v) {
  const double r = PjRoundHalfDown(v);
  return FloatToStrDot(r == 0 ? 0 : r);
}

}  // namespace

// Rebuilds the projection from fValue: clears the derived rows, sets the start year, then walks
// the ownership rows in order, because a later year opens on the value the row before it closed
// with. Within a year V holds the value without growth and D the growth; they are joined only when
// the row is closed. The fee calculation at the end runs even when the projection is skipped.
void TPortfolio::ApplyRate() {
  GrowByYears.clear();
  const std::int32_t fiscalYear = YearOf(ToFinDate(CurDate));
  TFinItem* mf = FindPortMF();
  for (TFinItem* c : {BeforeWithdrawalOwnership, PortFees, PortFeesTaxDed})
    if (c) c->ClearPays();
  if (Ownership)
    if (TPay* p = Ownership->PayByYear(YearOf(fdtStart))) p->SetNomVal(fValue);
  lSpecProps->SetValue("CV", FloatToStrDot(fValue));
  for (TFinItem* c : {ChargedInterest, TotalValue})
    if (c) c->ClearPays();
  if (PaidValues && Ownership && Ownership->Pays())
    for (TPay* p : *Ownership->Pays())
      if (const TPay* paid = PaidValues->PayByYear(p->Year())) p->SetNomVal(p->NomVal() - paid->NomVal());

  if (Contrib && Ownership && Ownership->Pays() && !Ownership->Pays()->Empty()) {
    // The period: from today when the ownership began before today, else from its start.
    const std::int32_t startYear = YearOf(Ownership->fdtStart);
    const std::int32_t startMonth = MonthOf(Ownership->fdtStart);
    const std::int32_t endYear = YearOf(Ownership->fdtEnd);
    const std::int32_t endMonth = MonthOf(Ownership->fdtEnd);
    std::int32_t firstYear = startYear;
    std::int32_t firstMonth = startMonth;
    if (ToFinDate(CurDate) >= Ownership->fdtStart) {
      firstYear = fiscalYear;
      firstMonth = MonthOf(std::max<TDateTime>(StatementDate(), EncodeDate(fiscalYear, 1, 1)));
    }
    if (endYear >= firstYear) {
      double firstK = 0, lastK = 0;
      if (endYear == firstYear) {
        // Both end months count: April to September of one year gives (9 - 4 + 1) / 12 = 0.5. Over
        // several years an April start gives 9/12 for the first year and a September end 9/12 for
        // the last.
        firstK = lastK = double(endMonth - firstMonth + 1) / 12;
      } else {
        firstK = double(13 - firstMonth) / 12;
        lastK = double(endMonth) / 12;
      }
      TPaysList& pays = *Ownership->Pays();
      double V = fValue;
      if (ConvertOnImport) V = ConvertValueFromUS(pays.Get(0)->Props(), V);
      double Ctb = GetPastContrib();
      double Gov = GetPastPrincAddByGov();
      double W = GetPastWithdrawals();
      // Growth is what the value plus past withdrawals holds beyond the other two pools. With V
      // 100, W 20, Ctb 70 and Gov 10 it is 40; charging W then leaves 70, 0 and 30, which add up
      // to V again.
      double Grw = V + W - (Ctb + Gov);
      ChargePastWithdrawals(W, Ctb, Gov, Grw);
      const std::int32_t calYear = YearOf(CurDate);
      const bool personal = md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS);
      for (int i = 0; i < pays.Count(); ++i) {
        TPay* P = pays.Get(i);
        const std::int32_t y = P->Year();
        if (y >= firstYear) {
          V = (y == firstYear || i == 0) ? fValue : pays.Get(i - 1)->Val();
          if (y == firstYear && ConvertOnImport) V = ConvertValueFromUS(P->Props(), V);
          // The management fee, in percent of the value.
          if (mf) {
            const TPay* mp = mf->PayByYear(y);
            // The fee comes off before growth is worked out, so it lowers D as well. A negative
            // result counts as no fee; 1.5 percent of 200000 takes 3000.
            const double fee = std::max(0.0, (mp ? mp->Val() : 0) * V / 100);
            V -= fee;
            if (auto* pmf = ItemAs<TPMF>(mf); pmf && pmf->Expense) {
              TPay* ep = pmf->Expense->PayByYearEx(y);
              ep->Clear();
              for (int k = 0; k < P->Count(); ++k) ep->AddShare(P->Get(k)->Party, P->Get(k)->Share);
              ep->SetNomVal(fee);
            }
          }
          AddPortfolioFees(P, V);
          // Contributions.
          if (const TPay* cp = Contrib->PayByYear(y)) {
            const double c = cp->Val();
            // The first field is the government part of the contribution: of 3000 with 500 there,
            // V gains 3000, Gov 500 and Ctb 2500.
            const double g = PjField(cp->Props(), 1, ",");
            V += c;
            Gov += g;
            Ctb += c - g;
          }
          // Rates.
          double intR = 0, divR = 0, fdivR = 0, cgR = 0, navR = 0, roc = 0, fees = 0;
          if (Rate >= 0) {
            intR = Rate;
          } else {
            GetAllocRefReturns(P->Props(), intR, divR, fdivR, cgR, navR, roc, fees, y);
            fees = GetAllocRefType(P->Props()) == PAT_Bnk ? 0 : GetAllocRefFees(nullptr, P->Props());
          }
          // Returns and fees are percentages: 6 less 1 on 100000 gives 5000, cut to 3750 by a
          // firstK of 9/12. V already includes this year's contributions, while transfers in are
          // added later and earn nothing this year. When one year is both first and last, firstK
          // alone applies, as it covers both ends.
          double D = (cgR + intR + divR + fdivR + navR + roc - fees) * V / 100;
          if (y == firstYear)
            D *= firstK;
          else if (y == endYear)
            D *= lastK;
          // Transfers in.
          double gT = 0, gA = 0;
          const double T = GetTransferInValue(y, gT, gA);
          V += T;
          Ctb += T - gT - gA;
          Gov += gA;
          Grw += D + gT;
          // Withdrawals, capped at what the account holds.
          double wC = 0, wH = 0, wG = 0;
          if (TPay* Q = Withdraw ? Withdraw->PayByYear(y) : nullptr) {
            // During the balance calculation a withdrawal lowered below its ManualVal can be
            // restored. This has to come before the cap, which then trims the restored amount to V
            // + D.
            if (Q->NomVal() < Q->ManualVal && md && md->DoingBalanceCalc.Act && LastPrincAddByGovYear() < y &&
                lSpecProps->Values("EDCAUTOPD") == "1")
              Q->SetNomVal(Q->ManualVal);
            if (Q->NomVal() > V + D) {
              Q->SetNomVal(std::max(0.0, V + D));
              OnAdjustWithdrawal(Q);
            }
            wH = PjField(Q->Props(), 1, ";");
            // The first field is the part taken from growth, and the rest comes from
            // contributions. The government part wG starts at 0 and has no source but
            // DistributeAutoWithdrawals.
            wC = std::max(0.0, Q->Val() - wH);
            DistributeAutoWithdrawals(Q, wC, wH, wG, Ctb, Grw, Gov);
          }
          Ctb -= wC;
          Gov -= wG;
          Grw -= wH;
          if (BeforeWithdrawalOwnership) {
            TPay* bp = BeforeWithdrawalOwnership->PayByYearEx(y);
            bp->SetNomVal(V + D);
            bp->SetProps(FloatToStrDot(D));
          }
          // Transfers out.
          double oH = Grw, oG = Gov;
          // oH and oG go in as pool balances and are read afterwards as the growth and government
          // parts of O; the remainder of O is charged to contributions.
          const double O = GetTransferOutValue(y, oH, oG, V + D - wC - wH - wG);
          V -= O;
          Ctb -= O - oH - oG;
          Grw -= oH;
          Gov -= oG;
          P->SetNomVal(V + D - wC - wH - wG);
          if (y == calYear || (!personal && y == fiscalYear)) lSpecProps->SetValue("NOWVAL", FloatToStrDot(fValue));
          if (TPay* np = OwnershipNext ? OwnershipNext->PayByYear(y) : nullptr) {
            np->SetProps(PjWhole(Grw) + ";" + PjWhole(Gov));
            np->SetNomVal(P->Val());
          }
        }
        if (ChargedInterest) {
          auto copy = P->Clone();
          const double v = P->NomVal();
          // Only an overdrawn year is charged: -2000 at 5 percent gives -100. Other years get a
          // row of 0, including those before firstYear.
          copy->SetNomVal(v < 0 ? v * ChargeInterestPercent / 100 : 0);
          ChargedInterest->AddPay(std::move(copy));
        }
      }
    }
  }
  CalculateManagementFee();
}

// Takes money from the government pool first, then growth, then contributions: 100 against Gov 30,
// Grw 50 and Ctb 500 empties the first two and leaves Ctb at 480. No pool is pushed below zero, so
// an amount beyond all three is dropped.
void TPortfolio::ChargePastWithdrawals(double W, double& Ctb, double& Gov, double& Grw) {
  if (W <= 0) return;
  const double g = std::min(W, std::max(0.0, Gov));
  Gov -= g;
  W -= g;
  if (Grw > 0) {
    const double h = std::min(W, Grw);
    Grw -= h;
    W -= h;
  }
  Ctb -= std::min(W, std::max(0.0, Ctb));
}

// A negative Year clears and rebuilds the whole series; otherwise only the row of that year is
// refilled.
void TPortfolio::CalcTotalsForYear(std::int32_t Year) {
  if (!TotalValue || !Ownership || !Ownership->Pays()) return;
  if (Year < 0) TotalValue->ClearPays();
  for (TPay* p : *Ownership->Pays()) {
    if (Year >= 0 && p->Year() != Year) continue;
    TPay* t = TotalValue->PayByYearEx(p->Year());
    t->Clear();
    for (int k = 0; k < p->Count(); ++k) t->AddShare(p->Get(k)->Party, p->Get(k)->Share);
    t->SetNomVal(p->NomVal() + GMWPMarketValue(p->Year()));
  }
}

double TPortfolio::GetValueForYear(std::int32_t Year) const {
  // TotalValue wins whenever it exists, so a year it has no row for gives 0 even if Ownership has
  // one. CalcTotalsForYear has to fill it first.
  const TFinItem* from = TotalValue ? TotalValue : Ownership;
  const TPay* p = from ? from->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

std::string TPortfolio::GetPropsForYear(std::int32_t Year) const {
  const TPay* p = Ownership ? Ownership->PayByYear(Year) : nullptr;
  return p && !p->Props().empty() ? p->Props() : CURHOLD;
}

double TPortfolio::GetRateForYear(std::int32_t Year) const {
  return GetAllocRefTotalReturn(GetPropsForYear(Year), Year);
}

double TPortfolio::ConvertValueFromUS(const std::string& Props, double Value) const {
  const double rate = USCNDRate();
  if (rate == 0) return Value;
  const double u = GetAllocRefUSCurrencyPercent(Props) / 100;
  // Only the US fraction u is divided by the rate: with 40 percent US and a rate of 0.8, 1000
  // becomes 1000 * (0.5 + 0.6) = 1100.
  return Value * (u / rate + (1 - u));
}

void TPortfolio::GetRatesForYear(std::int32_t Year, double& CGR, double& Fees, double& ROC, double& NAV,
                                 double& FDiv, double& Div, double& Int) const {
  const std::string ref = GetPropsForYear(Year);
  // The lookup takes its outputs in another order than this method's parameters, and all are
  // doubles, so a swapped pair would compile unnoticed.
  GetAllocRefReturns(ref, Int, Div, FDiv, CGR, NAV, ROC, Fees, Year);
  Fees = GetAllocRefFees(nullptr, ref);
}

double TPortfolio::GetAllYearsWeightedReturn(std::int32_t PartyID) const {
  if (!Ownership || !Ownership->Pays()) return 0;
  double sum = 0, weights = 0;
  for (const TPay* p : *Ownership->Pays()) {
    if (p->Year() < YearOf(CurDate)) continue;
    double part = 0;
    if (PartyID == -1) {
      for (int k = 0; k < p->PrincPartyCount(); ++k) part += p->PrincParty(k)->Share;
    } else {
      part = p->ShareVal(PartyID);
    }
    // The weight is the party's part of the year's value: 100000 at 5 percent and 300000 at 7
    // percent average 6.5.
    const double w = p->NomVal() * part / 100;
    sum += w * GetAllocRefTotalReturn(p->Props().empty() ? CURHOLD : p->Props(), p->Year());
    weights += w;
  }
  return weights > 0 ? sum / weights : sum;
}

double TPortfolio::GetContribValue(std::int32_t Year) {
  const std::int32_t cal = YearOf(CurDate);
  if (Year < cal || !md) return 0;
  const std::int32_t party = GetPartyId();
  double value = 0;
  // Each year grows by the returns of the year before. Growth and tax come before the transfer and
  // net cash are added, so new money earns nothing in the year it arrives.
  for (std::int32_t p = cal; p <= Year; ++p) {
    double cg = 0, fees = 0, roc = 0, nav = 0, fdiv = 0, div = 0, in = 0;
    GetRatesForYear(p - 1, cg, fees, roc, nav, fdiv, div, in);
    const TPay* t = TransIn ? TransIn->PayByYear(p) : nullptr;
    double growth = 0, taxable = 0;
    if (t) {
      growth = std::max(0.0, nav - fees);
    } else {
      const double r = IsPrimaryAccount() ? nav : cg + in + div + fdiv + nav + roc;
      growth = std::max(0.0, r - fees);
      // Dividends are taxed on 1.38 times their amount: dividends of 2 and interest of 1 make 3.76
      // percent of the grown value taxable.
      taxable = div * 1.38 + in + fdiv;
    }
    if (value > 0) value *= 1 + growth / 100;
    // The tax of an amount not above 0 is 0.
    const double income = value * taxable / 100;
    if (income > 0) {
      const std::int32_t prov = md->Residences ? md->Residences->Find(party, p, true) : -1;
      value -= md->EstimateIncTax(income, cal + 1, p, -1);
      value -= md->EstimateIncTax(income, cal + 1, p, prov);
    }
    if (t) value += t->NomVal();
    value += NetCash->GetVal(p);
  }
  return value;
}

double TPortfolio::CalcDeemed(std::int32_t Year, TTrust* Trust, double Value) {
  TBenef distr;
  DecodeDistr(&distr);
  if ((distr.DspType == DSPDISTRIB || distr.DspType == DSPDONDISTRIB) && !distr.DspCG && !US()) return 0;
  if (!Trust) return 0;
  const std::int32_t first = YearOf(Trust->fDeemDisp);
  // Applies in the first year and every 21 years after it: a first year of 2010 gives 2010, 2031
  // and 2052.
  if (first > Year || (Year - first) % 21 != 0) return 0;
  const double gain = SellAllShares(true, Value);
  if (DeemedCG) {
    auto p = std::make_unique<TPay>(Year);
    p->SetNomVal(gain);
    p->AddShare(Trust, 100);
    DeemedCG->AddPay(std::move(p));
  }
  // The cost base moves up to the current value only after the gain has been taken, so that later
  // gains are measured from here.
  SetSharesACBToCurVal(Value);
  return gain;
}

double TPortfolio::DefalteValue(std::int32_t YearFrom, std::int32_t YearTo, double Value) const {
  if (YearTo >= YearFrom) return Value;
  // Steps back a year at a time, with a net loss counted as 0. From 2030 to 2028 it uses the
  // returns of 2028 and 2027; at 5 percent a step turns 1000 into 950.
  for (std::int32_t y = YearFrom - 1; y >= YearTo && Value > 0; --y) {
    double i = 0, d = 0, f = 0, g = 0, n = 0, r = 0, fees = 0;
    const std::string ref = GetPropsForYear(y - 1);
    GetAllocRefReturns(ref, i, d, f, g, n, r, fees, y - 1);
    fees = GetAllocRefFees(nullptr, ref);
    Value *= 1 - std::max(0.0, g + i + d + f + n + r - fees) / 100;
  }
  return Value;
}

double TPortfolio::AdjustValueToManagementFee(std::int32_t Year, double& FeeTaken, double Value) {
  FeeTaken = 0;
  auto* fee = ItemAs<TPortfolioFees>(FindManagementFeeChild());
  if (DEDUCTFEEFROMACC || !fee) return Value;
  bool temporary = false;
  TPay* p = fee->PayByYear(Year);
  if (!p) {
    p = fee->PayByYearEx(Year);
    temporary = true;
  }
  const double savedNom = p->NomVal();
  const double savedVal = p->Val();
  const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr;
  const double a = own ? own->Val() : 0;
  const std::string props = GetPropsForYear(Year);
  double newValue = Value, prev = Value;
  // The fee depends on the value it reduces, so the two are worked out in turn, at most six times.
  // For a plain 1 percent of 100000 the value goes to 99000, then 99010, and a change under 300
  // ends the loop.
  for (int pass = 0; pass < 6; ++pass) {
    double hst = 0;
    const double f = fee->GetManagementFee(props, hst, a + newValue);
    p->SetNomVal(f + hst);
    newValue = Value - (p->Val() - savedVal);
    if (std::fabs(newValue - prev) < 300) break;
    prev = newValue;
  }
  // The row served only as scratch space for reading Val(), so its amount is put back, and a row
  // added for this call is deleted.
  p->SetNomVal(savedNom);
  if (temporary) fee->DeletePayByYear(Year);
  FeeTaken = Value - newValue;
  return newValue;
}

}  // namespace zq

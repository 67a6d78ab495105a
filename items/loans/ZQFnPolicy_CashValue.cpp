// The life insurance policy's cash value: withdrawals, the policy loan kept within the cash
// value, the surrender for an annuity, the cost basis with the taxable part of dispositions, and
// the policy's rate of return.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Person.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Works out how a policy's cash value is spent and what that means for tax and return. UseCSV
// resets the yearly values, walks the years applying surrender, withdrawals and the policy loan
// limit, then realigns premiums, loans and annuity with the outcome. GetACBVals gathers the
// resulting loan movements and withdrawals by year for ACBValues, which keeps the running cost
// basis, so UseCSV should have run first. CalcIRR separately lines up premiums by year and lets
// SolveIRR search for the rate that grows them to the benefit.
double PcVal(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}
double PcNom(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->NomVal() : 0;
}
bool PcHasPays(const TFinItem* Item) { return Item && Item->Pays() && Item->Pays()->Count() > 0; }
std::string PcYearLine(std::int32_t Year, double V) { return std::to_string(Year) + "=" + FloatToStrDot(V); }

// Shifts a schedule to end on 31 December of the premiums' end year, filled between its nodes when
// it is drawn as a line.
void PcFitToPremiums(TFinItem* Item, TDateTime Start, TDateTime PremEnd) {
  if (!Item) return;
  // The end never falls before the start: premiums ending in June 2040 give 31 December 2040, but
  // a later start becomes the end itself.
  Item->ShiftDate(Start, std::max(Start, EncodeDate(YearOf(PremEnd), 12, 31)), nullptr, true);
  if (PcHasPays(Item) && Item->Pays()->Get(0)->GraphType == 3) InterpolatePaysBetweenNodes(Item);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cost basis

void TInsurance::ACBValues(const std::vector<TACBYear>& Years, bool Exempt, double DefaultCost, bool HasAnnuity,
                           TStringList* CL, TStringList* TL) {
  if (CL) CL->Clear();
  if (TL) TL->Clear();
  double A = 0, PL = 0, W = 0;
  // What is left of the cost basis after the net policy loan and all withdrawals so far. It can be
  // negative, so the formulas below clamp it where needed.
  const auto N = [&] { return A - (PL + W); };
  for (const TACBYear& y : Years) {
    // A schedule's figure replaces the basis outright, while the loan and withdrawal totals keep
    // accumulating. Without a schedule, a basis of 10,000 with a premium of 2,000 and a cost of
    // 500 becomes 11,500.
    A = y.HasACB ? y.ACB : A + y.Premium - DefaultCost;
    double T = 0;
    if (y.Advance != 0) {
      // Only the advance beyond the remaining basis is taxable: with 6,000 left, an advance of
      // 9,000 gives 3,000. The loan total must grow after this line, or the advance would reduce
      // its own basis.
      if (!Exempt) T = MaxZero(y.Advance - MaxZero(N()));
      PL += y.Advance;
    }
    if (y.Repayment != 0) {
      // A repayment gives a negative amount, limited by both the repayment and the overdrawn
      // basis. At a remaining basis of -2,000, repaying 500 gives -500 and repaying 3,000 gives
      // -2,000.
      if (!Exempt) T = MinZero(N() - MinZero(y.Repayment + N()));
      PL -= y.Repayment;
    }
    const double G = y.Withdrawal;
    const double G2 = Exempt && HasAnnuity ? G - y.AnnuityIncome : G;
    // The withdrawal total still excludes this year here. With a basis of 10,000, a loan of 2,000,
    // earlier withdrawals of 3,000 and 8,000 now, the result is 3,000. Annuity income lowers the
    // taxed amount only; the full withdrawal goes into the total.
    if (G2 != 0) T = G2 + PL + W - A;
    if (G != 0) W += G;
    // Years with nothing to report get no line, so a reader of either list has to take a missing
    // year as 0.
    if (CL && A - PL - W != 0) CL->Add(PcYearLine(y.Year, std::round(MaxZero(A - PL - W))));
    if (TL && T != 0) TL->Add(PcYearLine(y.Year, std::round(T)));
  }
}

void TInsurance::GetACBVals(TStringList* CL, TStringList* TL) {
  TFinItem* P2 = Premiums ? Premiums : Expense;
  const bool corporate = md && md->Product() == PROD_RJ;
  if (PcHasPays(P2)) {
    for (TFinItem* c : {ACB, NCPI}) {
      if (!c) continue;
      TDateTime start = dtStart();
      // For this product the basis schedule starts 12 months before the policy.
      if (corporate && c->Entry() && c->Entry()->fHint == "ACB") start = IncMonth(start, -12);
      PcFitToPremiums(c, start, P2->dtEnd());
    }
  }
  auto* ploan = ItemAs<TLineOfCredit>(PLoan);
  TFinItem* annuity = FindAnnuity();
  auto* ann = ItemAs<TAnnuity>(annuity);
  std::vector<TACBYear> years;
  for (std::int32_t Y = YearOf(dtStart()); Y <= YearOf(dtEnd()); ++Y) {
    TACBYear y;
    y.Year = Y;
    // The existence of the child decides, not the year: a year without a pay in it gives a basis
    // of 0 and does not use the running computation.
    y.HasACB = ACB != nullptr;
    y.ACB = PcVal(ACB, Y);
    y.Premium = GetPremVal(Y);
    if (ploan) {
      y.Advance = PcVal(ploan->Income, Y);
      y.Repayment = PcVal(ploan->PayDowns, Y);
    }
    if (CSVPayment) {
      y.Withdrawal = PcVal(CSVPayment, Y);
      // A corporation that hands the policy on at its wind-up disposes of the cash value.
      if (y.Withdrawal == 0 && corporate && Y == WindUpYear && WindUpTransLifeIns && CashVal)
        y.Withdrawal = PcVal(CashVal, Y);
    }
    y.AnnuityIncome = ann ? PcVal(ann->Income, Y) : 0;
    years.push_back(y);
  }
  const bool exempt = SpecProps().Values("EXEMPT") == "1";
  ACBValues(years, exempt, GetNCPI(-1), annuity != nullptr, CL, TL);
}

// ---------------------------------------------------------------------------------------------
// Rate of return

double TInsurance::SolveIRR(const std::vector<double>& Premiums, double Target, bool AtStart) {
  // Bisection on the yearly rate, which relies on the future value rising with the rate. The
  // result is a percentage. It is 0 for an empty list and also when 1,000 rounds find no match, so
  // 0 does not always mean a zero return.
  const int N = int(Premiums.size()) - 1;
  if (N < 0) return 0;
  double r = 0, low = -1, high = 10;
  for (int round = 0; round < 1000; ++round) {
    double FV = 0;
    // Payment at the start of the year earns one more year of growth. Premiums of 1,000 and 1,000
    // at 10% give 1,210 + 1,100 = 2,310 at the start, but 1,100 + 1,000 = 2,100 at the end.
    for (int i = N; i >= 0; --i) FV += Premiums[i] * std::pow(1 + r, AtStart ? N - i + 1 : N - i);
    if (std::fabs(Target - FV) < 10) return r * 100;
    if (Target < FV) {
      high = r;
      r = (r + low) / 2;
    } else {
      // When the search closes in on the upper bound and the value is still too small, the bound
      // moves up by 10, that is 1,000 percentage points.
      if (high - r < 0.01) high += 10;
      low = r;
      r = (r + high) / 2;
    }
  }
  return 0;
}

double TInsurance::CalcIRR(std::int32_t Age) {
  const TParticipant* K = WhoDies();
  if (!K || !BenefVal || !PcHasPays(Expense)) return 0;
  const std::int32_t Y = YearOf(ToFinDate(EncodeDate(YearOf(K->fBirthday) + Age, 12, 31)));
  const std::int32_t Y0 = YearOf(ToFinDate(Now()));
  const TPay* first = Expense->PayByYear(Y0);
  // If this year's premium is 0, the count begins next year, so the empty year adds no period of
  // growth.
  const std::int32_t D0 = first && first->Val() == 0 ? Y0 + 1 : Y0;
  const std::int32_t N = std::max(0, Y - D0);
  // Years without a premium stay 0 but keep their place, because the position in the list sets the
  // number of years of growth.
  std::vector<double> premiums(std::size_t(N) + 1, 0.0);
  for (const TPay* p : *Expense->Pays())
    if (p->Year() >= Y0 && p->Year() <= Y && p->Year() - D0 >= 0 && p->Year() - D0 <= N)
      premiums[std::size_t(p->Year() - D0)] = p->Val();
  // A corporation or trust that receives the benefit pays at the end of the year.
  bool atStart = true;
  if (md && (md->Product() == PROD_RJ || md->Product() == PROD_GQ) && Benefits) {
    for (const TBenef* b : *Benefits->BenefsAct())
      for (int i = 0; b && i < b->Count(); ++i) {
        const auto* party = dynamic_cast<const TParticipant*>(b->Get(i)->Party);
        if (party && (dynamic_cast<const TCorporation*>(party) || party->fStatus == 40)) atStart = false;
      }
  }
  const TPay* target = BenefVal->PayByYear(Y);
  if (!target) return 0;
  return SolveIRR(premiums, target->FullVal(), atStart);
}

// ---------------------------------------------------------------------------------------------
// Cash value use

void TInsurance::UseCSV() {
  const std::int32_t CV = CSVYear();
  auto* A = ItemAs<TAnnuity>(FindAnnuity());
  const bool lifeAsked = StrToIntDef(SpecProps().Values("ANTYPE"), 0) == 0;
  // True when there is no annuity yet or its kind differs from the one requested; its old ratio of
  // value to cash value is then not reused. It is taken now because the surrender below may
  // replace the annuity.
  const bool M = !A || A->IsLife != lifeAsked;
  auto* ploan = ItemAs<TLineOfCredit>(PLoan);
  const auto recalcLoan = [&] {
    if (ploan) ploan->CalcAll(false);
  };
  // 2.
  if (CSVPayment) CSVPayment->ClearPays();
  recalcLoan();
  for (int i = 0; Ownership && Ownership->Pays() && i < Ownership->Pays()->Count(); ++i) {
    TPay* o = Ownership->Pays()->Get(i);
    // The loop below writes reduced values into the ownership, so each run restarts from the cash
    // value; otherwise withdrawals would be subtracted again on every run.
    o->SetNomVal(PcNom(CashVal, o->Year()));
  }
  // 3. The requested withdrawals of the years the policy is owned and paid.
  if (CSVRedemp && CSVPayment) {
    if (md && md->Product() == PROD_RJ) {
      // Withdrawals marked by an earlier run are removed before a new one is added. Going
      // backwards keeps the remaining indexes valid while pays are deleted.
      for (int i = CSVRedemp->Pays() ? CSVRedemp->Pays()->Count() - 1 : -1; i >= 0; --i)
        if (CSVRedemp->Pays()->Get(i)->Props() == "WINDUP") CSVRedemp->DeletePay(i);
      const TPay* o = Ownership ? Ownership->PayByYear(WindUpYear) : nullptr;
      if (WindUpYear != 0 && !WindUpTransLifeIns && o) {
        TPay* r = CSVRedemp->PayByYearEx(WindUpYear);
        r->SetNomVal(o->NomVal());
        r->SetProps("WINDUP");
        r->CopySharesFrom(o);
      }
    }
    for (int i = 0; CSVRedemp->Pays() && i < CSVRedemp->Pays()->Count(); ++i) {
      const TPay* r = CSVRedemp->Pays()->Get(i);
      const TPay* o = Ownership ? Ownership->PayByYear(r->Year()) : nullptr;
      const TPay* e = Expense ? Expense->PayByYear(r->Year()) : nullptr;
      // A request counts only if it is positive and falls in a year with an owner and an enabled
      // premium.
      if (r->Val() <= 0 || !o || o->Count() == 0 || !e || !e->Enabled()) continue;
      TPay* c = CSVPayment->PayByYearEx(r->Year());
      c->SetNomVal(c->NomVal() + r->Val());
      c->CopySharesFrom(o);
      c->Validate(-1, 6);
    }
  }
  // 4.
  double W = 0, PV = PcNom(CashVal, YearOf(dtStart())), AX = 0;
  bool cancelled = false, annuitySetUp = false;
  std::int32_t Z = 0;
  if (AnnuityCSV) AnnuityCSV->ClearPays();
  if (ploan && ploan->CoverAmount) ploan->CoverAmount->ClearPays();
  // The end year is read now because a surrender shortens the policy, and the last step still
  // needs the original end.
  const std::int32_t EY0 = YearOf(dtEnd());
  const TPay* lastOwn = nullptr;
  const TDateTime maxEnd = MaxDtEnd();
  // 5.
  for (std::int32_t Y = YearOf(dtStart()); maxEnd > 0 && Y <= YearOf(maxEnd); ++Y) {
    TPay* O = Ownership ? Ownership->PayByYear(Y) : nullptr;
    auto np = std::make_unique<TPay>(Y);
    np->SetNomVal(PV + AX);
    np->SetEnabled(O && O->Enabled());
    // The amount is read before the pay is moved into the child, after which the pointer is empty.
    // It is the value at the end of the year before, plus any amount just put into the annuity.
    const double carried = np->NomVal();
    if (AnnuityCSV) AnnuityCSV->AddPay(std::move(np));
    AX = 0;
    if (!O) continue;
    lastOwn = O;
    if (cancelled) O->SetNomVal(0);
    // Surrender at the cash-value age.
    if (SpecProps().Values("CANCEL") == "1" && Y == CV && O->Enabled()) {
      if (carried <= 0) {
        if (A) {
          A->ParentVal = carried;
          A->CalcAll();
        }
      } else {
        for (TFinItem* c : {Benefits, Beneficiaries, Beneficiaries1})
          if (c) c->ClearPays();
        // The policy ends the year before the surrender: a cash-value year of 2045 gives 31
        // December 2044, but never earlier than the start.
        const TDateTime ED = std::max(EncodeDate(CV - 1, 12, 31), dtStart());
        Ownership->ShiftDate(dtStart(), ED, nullptr, true);
        // The shift can remove this year's pay, so it has to be looked up again before use.
        O = Ownership->PayByYear(Y);
        // This must be read before the premiums are shortened below, since the surrender year then
        // lies past their end.
        const TPay* prem = Expense ? Expense->PayByYear(CV) : nullptr;
        if (prem && prem->Enabled()) {
          A = ItemAs<TAnnuity>(CreateAnnuity(lifeAsked));
          Endlocked = true;
        }
        for (TFinItem* c : {Expense, Premiums})
          if (c) c->ShiftDate(dtStart(), ED, this, true);
        ShiftDate(dtStart(), ED, Expense, true);
        if (A) {
          // An annuity bought for part of the cash value keeps its proportion: 60,000 out of
          // 100,000 gives 0.6, so a new cash value of 120,000 puts in 72,000. A new kind or a
          // missing ratio takes the whole amount. The ratio must be read before ParentVal is
          // overwritten.
          const double F = A->ParentVal != 0 ? A->Value() / A->ParentVal : 0;
          A->SetValue(M || F == 0 ? carried : carried * F);
          A->SetdtStart(EncodeDate(CV, 12, 31));
          A->dtPurchase = A->dtStart();
          A->ParentVal = carried;
          AX = carried;
          A->CalcAll();
          annuitySetUp = true;
          Z = YearOf(A->dtStart());
        }
        if (O) O->SetNomVal(0);
        if (!O) continue;
      }
    }
    // Withdrawals within the cash value left.
    const double PL = ploan && ploan->Ownership ? PcNom(ploan->Ownership, Y) : 0;
    // With a value of 50,000, earlier withdrawals of 10,000 and a loan of 15,000, the room is
    // 25,000, so a request for 30,000 pays 25,000. When the room is negative, nothing is paid.
    const double room = O->NomVal() - W - PL;
    const double asked = PcVal(CSVPayment, Y);
    const double paid = asked <= room ? asked : MaxZero(room);
    if (TPay* c = CSVPayment ? CSVPayment->PayByYear(Y) : nullptr) c->SetNomVal(paid);
    W += paid;
    // Each year's value comes from the original cash value, so the total withdrawn so far is
    // subtracted, not just this year's part.
    O->SetNomVal(MaxZero(O->NomVal() - W));
    if (O->NomVal() <= 0 && paid > 0 && !cancelled) {
      cancelled = true;
      Z = Y;
    }
    // The policy loan stays within the cash value.
    if (ploan) {
      const double balance = PcNom(ploan->Ownership, Y);
      TPay* adv = ploan->Income ? ploan->Income->PayByYear(Y) : nullptr;
      if (balance > O->NomVal() && adv && adv->NomVal() > 0) {
        // Only this year's advance can give way. A balance of 30,000 that includes an advance of
        // 8,000, against a value of 25,000, cuts the advance to 3,000. The loan is recomputed at
        // once because the following years read its balance.
        adv->SetNomVal(MaxZero(O->NomVal() - (balance - adv->NomVal())));
        recalcLoan();
      }
      if (ploan->CoverAmount) ploan->CoverAmount->PayByYearEx(Y)->SetNomVal(0);
    }
    PV = O->NomVal();
  }
  // 6. Premiums end when the withdrawals exhaust the cash value.
  std::int32_t lastPrem = 0;
  for (int i = 0; Expense && Expense->Pays() && i < Expense->Pays()->Count(); ++i)
    if (Expense->Pays()->Get(i)->Enabled()) lastPrem = std::max(lastPrem, Expense->Pays()->Get(i)->Year());
  // Z is the year of surrender or exhaustion. Premiums are shortened only if withdrawals used up
  // the value before the last premium year and "CSVCANCEL" asks for it; otherwise they keep their
  // dates and Premiums is aligned with Expense.
  if (cancelled && lastPrem > 0 && Z < lastPrem && SpecProps().Values("CSVCANCEL") == "1") {
    for (TFinItem* c : {Expense, Premiums})
      if (c) c->ShiftDate(dtStart(), EncodeDate(Z, 12, 31), this, true);
    Endlocked = true;
  } else if (Expense) {
    Expense->ShiftDate(Expense->dtStart(), Expense->dtEnd(), this, true);
    if (Premiums) Premiums->ShiftDate(Expense->dtStart(), Expense->dtEnd(), this, true);
  }
  // 7.
  if (ploan && Z > 0) {
    // The loan is cancelled one year earlier than Z: 2045 gives 2044.
    ploan->CancelYear = Z - 1;
    ploan->CalcAll(false);
  }
  // 8.
  if (A && SpecProps().Values("CANCEL") != "1") {
    // Without the surrender option, an annuity left from earlier settings is emptied.
    A->SetValue(0);
    A->CalcAll();
  }
  // 9.
  TFinItem* P2 = Premiums ? Premiums : Expense;
  if (PcHasPays(P2)) {
    const TDateTime end = std::max(dtStart(), EncodeDate(YearOf(P2->dtEnd()), 12, 31));
    for (TFinItem* c : {CashVal, PLoan}) {
      if (!c) continue;
      // The policy loan starts on 1 January of the first year, while the cash value starts on the
      // policy's own date.
      c->ShiftDate(c == PLoan ? EncodeDate(YearOf(dtStart()), 1, 1) : dtStart(), end, this, true);
      if (PcHasPays(c) && c->Pays()->Get(0)->GraphType == 3) InterpolatePaysBetweenNodes(c);
    }
  }
  // 10.
  for (int i = 0; CSVRedemp && CSVRedemp->Pays() && i < CSVRedemp->Pays()->Count(); ++i) {
    TPay* r = CSVRedemp->Pays()->Get(i);
    // The requests are replaced by what could be paid, and those after Z become 0.
    r->SetNomVal(Z > 0 && r->Year() > Z ? 0 : PcVal(CSVPayment, r->Year()));
  }
  // 11.
  if (!annuitySetUp) {
    if (A) {
      A->ParentVal = 0;
      A->SetValue(0);
      A->CalcAll();
    }
  } else if (CSVPayment) {
    // The surrendered amount joins the withdrawals after step 10, so it does not flow back into
    // the requests. The annuity exists here because the flag is set only once it has been filled.
    TPay* c = CSVPayment->PayByYearEx(YearOf(A->dtStart()));
    c->SetNomVal(c->NomVal() + A->ParentVal);
    if (lastOwn) c->CopySharesFrom(lastOwn);
    if (c->Count() > 0) c->Validate(-1, 6);
  }
  // 12.
  for (TFinItem* l : {FBLoan, SBLoan})
    if (auto* loan = ItemAs<TLineOfCredit>(l)) loan->CalcAll(false);
  if (AnnuityCSV) AnnuityCSV->ShiftDate(AnnuityCSV->dtStart(), EncodeDate(EY0, 12, 31), AnnuityCSV, false);
}

}  // namespace zq

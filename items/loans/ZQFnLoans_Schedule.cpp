// The payment schedule of a loan's current set of terms: regular payments split into principal
// and interest, renewal after the term, deferral, year-end prepayments, payments by the estates of
// deceased owners, insurance benefits and the pay-off at the loan's end.
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// The schedule never runs past this many years from its start when nothing else ends it.
constexpr int kScheduleYearsBound = 100;

// Counts full months only. From 15 January to 14 March the calendar difference is 2, but 15 March
// lies past the end, so the result is 1. A To that is not after From gives 0.
int LsWholeMonths(TDateTime From, TDateTime To) {
  if (To <= From) return 0;
  int y1, m1, d1, y2, m2, d2;
  DecodeDate(From, y1, m1, d1);
  DecodeDate(To, y2, m2, d2);
  int months = (y2 - y1) * 12 + (m2 - m1);
  if (months > 0 && IncMonth(From, months) > To) --months;
  return months;
}

// Payments per year as the dates fall (the accelerated frequencies pay every 14 or 7 days).
int LsDatesPerYear(TMortFreq F) {
  // A frequency not named here counts as monthly.
  switch (F) {
    case MF_SM: return 24;
    case MF_BW:
    case MF_BWA: return 26;
    case MF_W:
    case MF_WA: return 52;
    default: return 12;
  }
}

// Gives "2031.04" for a date in April 2031. ListEstPaid and BuildSchedule both build their keys
// here, so a change of format stays consistent between them.
std::string LsMonthKey(TDateTime D) {
  int y, m, d;
  DecodeDate(D, y, m, d);
  return std::to_string(y) + "." + (m < 10 ? "0" : "") + std::to_string(m);
}

// The working values of one run of BuildSchedule.
struct TLsRun {
  // The three pointers refer to BuildSchedule's arguments and are not owned.
  TLoanProps* T = nullptr;
  const TScheduleInputs* In = nullptr;
  TOwnedList<TMortPaymentRec>* Out = nullptr;
  double A = 0;          // loan amount
  // A - paid is the principal still owed and decides when the schedule stops; cap and yearEst are
  // kept apart from it.
  double paid = 0;       // principal paid so far
  double cap = 0;        // capitalised interest
  double rate = 0;       // periodic rate
  double P = 0;          // periodic payment
  TRepayType RT = RepayEQU;
  std::int32_t Y = 0;    // year being accumulated
  double paySum = 0, intSum = 0;
  // Added back into the balances shown until the year turns, so an estate payment does not lower
  // them within its own year.
  double yearEst = 0;    // estate payments of the year
  // Set to -1 once it has replaced the projected balance, which keeps it from being applied again.
  double B = 0;          // entered current balance (consumed once)
};

void LsBookRegularPayment(TLsRun& R, TMortPaymentRec& Rec, double I) {
  double pp = 0;
  switch (R.RT) {
    case RepayEQU: pp = R.P; break;
    case RepayBLND: pp = R.P - I; break;
    case RepayINT: pp = 0; break;
    default: pp = MaxZero(R.P - I); break;  // the entered payment covers the interest first
  }
  const TLoanProps& T = *R.T;
  if (T.DeferMortgagePayments && !(Rec.PayDate < T.DeferralStartDate) &&
      Rec.PayDate < AddLoanMonths(T.DeferralStartDate, T.DeferralPeriod)) {
    // During the deferral nothing is paid and the interest joins the debt: 100000 owed with 500 of
    // interest becomes 100500. The start date belongs to the deferral, the date at its end does
    // not.
    R.A += I;
    pp = 0;
    I = 0;
  }
  R.paid += pp;
  double val = pp + I;
  if (R.A - R.paid < 6) {
    // Settles the end of the loan in this payment. If 4 would remain, over is -4 and the payment
    // grows by 4; if 120 too much was paid, it shrinks by 120. Either way paid then equals the
    // loan amount.
    const double over = RoundToDecimals(R.paid - R.A, 2);
    val -= over;
    pp -= over;
    R.paid = R.A;
  }
  Rec.Val = val;
  Rec.Princ = pp;
  Rec.Balance = R.A - R.paid + R.yearEst + R.cap;
  R.paySum += val;
  R.intSum += I;
}

void LsBookYearEndPrepayment(TLsRun& R, std::int32_t Year) {
  if (!R.In->YearEndPrepayment) return;
  // The callback sees the balance with capitalised interest and the year's estate payments, while
  // the amount booked is limited below to the principal still owed.
  double amount = R.In->YearEndPrepayment(Year, R.A - R.paid + R.yearEst + R.cap);
  if (!(amount > 0)) return;
  if (amount > R.A - R.paid) amount = MaxZero(R.A - R.paid);
  if (!(amount > 0)) return;
  auto rec = std::make_unique<TMortPaymentRec>();
  rec->PayDate = EncodeDate(Year, 12, 31);
  rec->Val = rec->Princ = amount;
  R.paid += amount;
  rec->Balance = R.A + R.cap - R.paid;
  R.paySum += amount;
  R.Out->Add(std::move(rec));
  // Reports the amount after the limit, so the prepayment shown is the one the schedule used.
  if (R.In->PrepaymentBooked) R.In->PrepaymentBooked(Year, amount);
}

}  // namespace

// Builds the schedule on first use. The list exists before CalcPayments starts, so a call made
// during that run gets the list instead of starting another run.
TOwnedList<TMortPaymentRec>& TMortgage::Payments() {
  if (!FPayments) {
    FPayments = std::make_unique<TOwnedList<TMortPaymentRec>>();
    CalcPayments();
  }
  return *FPayments;
}

// Leaves an empty list, not a null one, so Payments() afterwards returns it as it is and does not
// recalculate.
void TMortgage::ClearPayments() {
  if (!FPayments) FPayments = std::make_unique<TOwnedList<TMortPaymentRec>>();
  FPayments->Clear();
}

// Collects what the schedule needs from the model, settings and related items into one input
// record, lets BuildSchedule do the arithmetic, and writes the results back to the settings and
// the prepayments child. BuildSchedule also changes the current terms directly.
void TMortgage::CalcPayments() {
  TFinItemSplecProps& ss = SpecProps();
  TScheduleInputs in;
  in.Today = ToFinDate(CurDate);
  const std::int32_t curYear = YearOf(in.Today);
  // 1. Critical-illness payout year.
  std::int32_t E = -1;
  if (md && md->NeedType() == NEEDS_KX_CI && Prepayments &&
      !Prepayments->SpecProps().Values("EVENTPAYOUT").empty())
    E = StrToIntDef(Prepayments->SpecProps().Values("EVENTPAYOUT"), -1);
  // 2.
  ClearPayments();
  TLoanProps* T = GetLoanProps();
  if (!T) {
    // Without terms the schedule stays empty and the calculated balance is reset, so no earlier
    // figure remains.
    ss.SetValue("CurrBalCalc", "0");
    return;
  }
  in.LoanEnd = LoanEndDate();
  // 5. First death among the principal payers of the ownership.
  in.OwnershipHasPays = Ownership && Ownership->Pays() && Ownership->Pays()->Count() > 0;
  if (in.OwnershipHasPays) {
    // Only the payers of the first ownership pay are looked at. The earliest LifeExp among the
    // principals wins, and 0 means that no death counts.
    const TPay* first = Ownership->Pays()->Get(0);
    for (int i = 0; i < first->Count(); ++i) {
      auto* p = dynamic_cast<TParticipant*>(first->Get(i)->Party);
      if (p && md && md->IsPrincipalParty(p) && p->LifeExp > 0 && (in.FirstDeath == 0 || p->LifeExp < in.FirstDeath))
        in.FirstDeath = p->LifeExp;
    }
  }
  // 6. Insurance coverage.
  TDateTime covFrom = 0, covTo = 0;
  TFinItem* policy = nullptr;
  if (IsInsured) {
    in.BenefitPending = true;
    covFrom = dtStart();
    covTo = dtEnd();
  } else if (T->InsUID != 0 && md) {
    policy = md->FindByUID(T->InsUID);
    if (auto* ins = ItemAs<TInsurance>(policy)) {
      in.BenefitPending = true;
      // Without premium coverage both dates are 0, so a real death date falls after the coverage
      // and does not count as insured.
      if (!ins->PremiumCoverage(covFrom, covTo)) covFrom = covTo = 0;
      const TParticipant* insured = ins->WhoDies();
      in.PolicyDeath = insured ? insured->LifeExp : 0;
      if (in.PolicyDeath > 0) in.PolicyBenefit = ins->GetBenefVal(YearOf(in.PolicyDeath));
    }
  }
  const TDateTime death = in.FirstDeath;
  // An insured death within the coverage is settled by the benefit, so the estate payments below
  // are left out; otherwise the same debt would be paid twice.
  const bool insuredDeath = death > 0 && !(death < covFrom) && !(death > covTo) && in.BenefitPending;
  // 7. Compounding.
  in.Compounds = std::round(Compounds(T->MRTType, PaymentsPerYear(T->Freq)));
  in.RemCompounds = std::round(Compounds(T->MRTType, PaymentsPerYear(T->RemFreq)));
  in.Mortgage = LoanTypes.Contains(LN_MRG);
  in.PrincOnly = ss.Values("PrincOnly") == "1";
  in.BenefPaysOff = BenefPaysOff;
  in.IsInsured = IsInsured;
  in.CanCancel = CanCancel;
  in.CapitalizeInterests = CapitalizeInterests;
  // 10. Estate payments.
  TStringList estate;
  if (!insuredDeath) ListEstPaid(estate);
  in.Estate = &estate;
  // 13a. The pay-off dates of the settings.
  for (int i = 0; i < ss.Count(); ++i) {
    if (ss.Names(i).compare(0, 6, "PAYOFF") != 0) continue;
    // The name is matched by its first six characters, so several pay-off settings can stand side
    // by side. A PayOff of 0 means that no date has been set yet.
    const double v = StrToFloatDefDot(ss.ValueFromIndex(i), 0);
    if (std::isfinite(v) && (in.PayOff == 0 || in.PayOff > v)) in.PayOff = v;
  }
  in.PayOffOnEndDate = PayOffOnEndDate();
  // Year-end prepayments of the prepayments child.
  if (Prepayments) {
    TFinItem* pre = Prepayments;
    // Decides the prepayment for a year. A pay from the current year on gives its own amount,
    // unless it is marked "auto" or falls in the payout year. Otherwise a percentage of the debt
    // applies, at most 25: it is 0 for a past year that has a pay, and 100 for a CIAUTO pay in the
    // payout year.
    in.YearEndPrepayment = [pre, curYear, E](std::int32_t Year, double Owed) {
      double q = std::fmin(pre->Value(), 25);
      const TPay* pay = pre->PayByYear(Year);
      if (pay && Year < curYear) q = 0;
      if (Year == E && pay && pay->Props() == "CIAUTO") q = 100;
      if (pay && pay->Props() != "auto" && Year >= curYear && Year != E) return RoundToDecimals(pay->NomVal(), 2);
      // Rounds to cents: 15 percent of 1234.56 gives 18518.4, rounded to 18518, so 185.18.
      return RoundToDecimals(Owed * q, 0) / 100;
    };
    in.PrepaymentBooked = [pre](std::int32_t Year, double Amount) {
      // Updates an existing pay only; a prepayment that came from the percentage alone creates
      // none.
      if (TPay* pay = pre->PayByYear(Year)) pay->SetNomVal(Amount);
    };
  }
  in.AdjustPayment = [this](std::int32_t Year, std::int32_t Left, double& Rate, double& Payment, double Balance) {
    AdjustPayment(Year, Left, Rate, Payment, Balance);
  };

  const TScheduleResult r = BuildSchedule(*T, in, *FPayments);
  // Written only when the loan ends with its balance carried on; SetTransferredFrom reads it as
  // the starting value of the continuing loan.
  if (r.Transferred) ss.SetValue("TransferBalance", FloatToStrDot(r.TransferBalance));
  // 13f. Entered prepayments after the schedule go; not while an automatic pay-down ends the
  // loan early, which the next clearing takes back.
  if (r.Built && Prepayments && Prepayments->Pays()) {
    bool payDown = false;
    for (const TPay* p : *Prepayments->Pays()) payDown = payDown || p->Props() == "AUTOPD";
    // Runs from the end because deleting shifts later indices. The schedule's last year is
    // included, while pays marked "auto" stay.
    for (int i = Prepayments->Pays()->Count() - 1; i >= 0 && !payDown; --i) {
      const TPay* p = Prepayments->Pays()->Get(i);
      if (p->Year() >= r.LastYear && p->Props() != "auto") Prepayments->DeletePay(i);
    }
  }
  // 14.
  ss.SetValue("CurrBalCalc", FloatToStrDot(r.CurrBalCalc));
}

// Builds the records date by date from Terms and In. Terms is changed on the way: payment, term,
// renewal values and sums are written into it. Entries of In.Estate are deleted as they are used,
// so the list serves a single run.
TScheduleResult TMortgage::BuildSchedule(TLoanProps& Terms, const TScheduleInputs& In,
                                         TOwnedList<TMortPaymentRec>& Out) {
  Out.Clear();
  TScheduleResult result;
  TLsRun R;
  R.T = &Terms;
  R.In = &In;
  R.Out = &Out;
  TLoanProps* T = &Terms;
  // 3. The term of a loan that is no mortgage runs over the whole amortisation.
  if (!In.Mortgage || (T->TermYears == 0 && T->TermMonth == 0)) {
    // The limits keep the conversion to an integer in range. An amortisation of 25.5 years gives a
    // term of 25 years and 6 months.
    const double years = std::fmax(-1e5, std::fmin(1e5, T->Amort));
    T->TermYears = std::int32_t(std::trunc(years));
    T->TermMonth = std::int32_t(std::lround((years - std::trunc(years)) * 12));
    T->RemIntRate = T->IntRate;
  }
  // 4.
  R.A = T->LoanValue;
  const TDateTime S = T->LoanStart;
  // The entered payment stands only for the repayment types that the switch below does not
  // compute.
  R.P = T->ConstPay;
  TMortFreq dateFreq = T->Freq;
  R.RT = T->RepayType;
  const TDateTime D0 = In.LoanEnd;
  T->PaySum = T->IntSum = 0;
  T->RealAmort = 0;
  const TDateTime death = In.FirstDeath;
  bool benefitPending = In.BenefitPending;
  // 7. Periodic rates.
  const int k = PaymentsPerYear(T->Freq);
  const int kR = PaymentsPerYear(T->RemFreq);
  const double m = In.Compounds;
  const double mR = In.RemCompounds;
  // Turns a yearly rate in percent into a rate per payment. When compounding and payments coincide
  // it is a plain division: 6 percent monthly gives 0.005. Otherwise the conversion goes through
  // the effective yearly rate. Zero compounding periods give a rate of 0.
  auto periodic = [](double mm, int kk, double ratePct) {
    if (mm == 0) return 0.0;
    if (mm == kk) return ratePct / 100 / kk;
    return PIF(kk, EAR(mm, ratePct / 100));
  };
  R.rate = periodic(m, k, T->IntRate);
  double cR = periodic(mR, kR, T->RemIntRate);
  const bool princOnly = In.PrincOnly;
  // Both rates go to 0 so no interest arises; the princOnly tests further down keep the
  // accelerated frequencies from setting a rate again.
  if (princOnly) R.rate = cR = 0;
  // 8.
  const double N = std::round(k * T->Amort);
  // 9. The payment.
  switch (R.RT) {
    case RepayBLND:
      // For the accelerated frequencies the computed payment is split and the rate redone for the
      // shorter period. A payment of 1000 becomes 250 on 52 weekly dates or 500 on 26 dates, 13000
      // a year either way.
      R.P = BLNDPay(N, R.rate, R.A);
      if (T->Freq == MF_WA) {
        R.P /= 4;
        if (!princOnly) R.rate = PIF(52, EAR(m, T->IntRate / 100));
      } else if (T->Freq == MF_BWA) {
        R.P /= 2;
        if (!princOnly) R.rate = PIF(26, EAR(m, T->IntRate / 100));
      }
      R.P = RoundToDecimals(R.P, 2);
      break;
    case RepayEQU:
      // One principal part per payment of the frequency.
      R.P = T->Amort > 0 ? R.A / (T->Amort * LsDatesPerYear(T->Freq)) : 0;
      break;
    case RepayINT: R.P = 0; break;
    default: break;
  }
  // A payment that is no finite number becomes 0, and the test before the loop then builds no
  // schedule, except for RepayINT.
  if (!std::isfinite(R.P)) R.P = 0;
  T->ConstPay = R.P;
  TStringList none;
  // An empty local list takes the place of a null one, so the loop needs no null test.
  TStringList& estate = In.Estate ? *In.Estate : none;
  // 11.
  double currBalCalc = (!(S > In.Today) && (In.Today < D0)) ? R.A : 0;
  // 12.
  T->RemLoanValue = 0;
  // A renewal is needed when the amortisation outlasts the term, such as 25 years against a term
  // of 5.
  const bool renew = T->Amort > T->TermYears + T->TermMonth / 12.0 && In.Mortgage;
  R.B = T->CurrBalance;
  // An entered current balance has no meaning before the loan has started, so it is dropped.
  if (S > In.Today) T->CurrBalanceChanged = false;
  // 13.
  if (R.A > 0 && (R.P > 0 || R.RT == RepayINT) && R.rate >= 0 && In.OwnershipHasPays && !(S > LastLoanDate())) {
    result.Built = true;
    // a. End date.
    TDateTime D = 0;
    // Keeps the earliest date offered; 0 stands for no date and is ignored.
    auto consider = [&D](TDateTime v) {
      if (v > 0 && (D == 0 || v < D)) D = v;
    };
    consider(In.PayOff);
    consider(D0);
    if (In.BenefPaysOff && death > 0) consider(death + 1);
    // The first payment falls on the start date itself, so a 5-year monthly loan ends 59 months
    // later with its 60th payment.
    if (R.RT == RepayINT) consider(AddLoanMonths(S, std::round(T->Amort * 12) - 1));
    // Nothing else ends a loan without an end date that repays no principal: it runs for a
    // bounded number of years.
    if (D == 0) consider(AddLoanMonths(S, 12 * std::fmax(kScheduleYearsBound, std::ceil(T->Amort) + 1)));
    if (D > LastLoanDate()) D = LastLoanDate();
    // An end before the start is moved to the start, so at least one record is made.
    if (D < S) D = S;
    // b. Term end.
    const double termMonths = double(T->TermYears) * 12 + T->TermMonth;
    int ty, tm, td;
    DecodeDate(In.Today, ty, tm, td);
    const TDateTime monthStart = EncodeDate(ty, tm, 1);
    // With a renewal, the term counts from the first of the current month if the loan began
    // earlier: a 5-year term seen on 15 May 2025 ends on 1 May 2030.
    const TDateTime termEnd = AddLoanMonths(renew ? std::max(S, monthStart) : S, termMonths);
    // c. Renewal periods.
    const double amortMonths = std::round(std::fmax(-12e4, std::fmin(12e4, T->Amort * 12)));
    double NR = 0;
    if (renew) {
      // Whole years only, by integer division: 239 remaining months give 19. A value the user
      // changed is kept.
      if (!T->RemAmortChanged) T->RemAmort = LsWholeMonths(termEnd, AddLoanMonths(S, amortMonths)) / 12;
      const int run = S < In.Today ? LsWholeMonths(S, In.Today) : 0;
      const double months = T->RemAmortChanged ? std::round(T->RemAmort * 12)
                                                : std::round(MaxZero(amortMonths - termMonths - run));
      // With 300 months of amortisation, a term of 60 and 50 already run, 190 months remain; at 26
      // payments a year that is 411.67, so 412 periods. At least one is kept, so the renewal
      // payment can be computed.
      NR = std::max(1.0, std::round(months * kR / 12));
    } else {
      T->RemAmort = 0;
      T->RemAmortChanged = false;
    }
    // d.
    TDateTime date = S;
    R.Y = YearOf(date);
    std::int32_t left = std::int32_t(std::fmax(-1e9, std::fmin(1e9, N)));
    bool ended = false;
    // e.
    while (R.A - R.paid > 0.1 && !ended) {
      // Rate and payment are passed by reference and may be changed for this date before they are
      // used below.
      if (In.AdjustPayment) In.AdjustPayment(YearOf(date), left, R.rate, R.P, R.A - R.paid);
      // 2. Renewal.
      if (!(date < termEnd) && T->RemLoanValue == 0 && renew && NR > 0) {
        // A nonzero value here also marks the renewal as done, because the condition above asks
        // for 0.
        T->RemLoanValue = Out.Count() > 0 ? Out.Get(Out.Count() - 1)->Balance
                                                 : R.A - R.paid;
        double rp;
        switch (R.RT) {
          case RepayBLND:
            rp = BLNDPay(NR, cR, T->RemLoanValue);
            if (T->RemFreq == MF_WA) {
              rp /= 4;
              if (!princOnly) cR = PIF(52, EAR(mR, T->RemIntRate / 100));
            } else if (T->RemFreq == MF_BWA) {
              rp /= 2;
              if (!princOnly) cR = PIF(26, EAR(mR, T->RemIntRate / 100));
            }
            rp = RoundToDecimals(rp, 2);
            break;
          case RepayEQU:
            rp = T->RemAmort > 0 ? T->RemLoanValue / (T->RemAmort * LsDatesPerYear(T->RemFreq)) : 0;
            break;
          case RepayINT: rp = 0; break;
          default: rp = T->RemConstPay; break;
        }
        T->RemConstPay = rp;
        R.rate = cR;
        R.P = rp;
        // From here on the due dates follow the renewal frequency.
        dateFreq = T->RemFreq;
      }
      // 3. The record and its interest.
      Out.Add(std::make_unique<TMortPaymentRec>());
      // The list owns each record through its own pointer, so this reference stays valid when a
      // year-end prepayment is added behind it.
      TMortPaymentRec& rec = *Out.Get(Out.Count() - 1);
      rec.PayDate = date;
      double I = RoundToDecimals((R.A - R.paid + R.cap) * R.rate, 2);
      if (In.CapitalizeInterests) {
        // The interest is not paid but joins cap, which is part of the base above, so later
        // interest is charged on it too.
        R.cap += I;
        I = 0;
      }
      // 4. Estate payments of the month.
      const std::string key = estate.Count() > 0 ? LsMonthKey(date) : std::string();
      // Several owners can die in the same month. Each entry is deleted once handled, which ends
      // the loop and keeps a second payment date in that month from applying it again.
      for (int at = key.empty() ? -1 : estate.IndexOfName(key); at >= 0; at = estate.IndexOfName(key)) {
        double p = StrToFloatDefDot(estate.ValueFromIndex(at), 0);
        if (std::fabs(p - 100) <= 0.1) p = 100;
        // The survivors go on paying only their part. With a 40 percent share, a payment of 1000
        // and 50000 owed, the estate pays 20000 and the payment drops to 600.
        R.P = R.P * (100 - p) / 100;
        const double paidByEstate = RoundToDecimals(p * (R.A - R.paid), 0) / 100;
        const auto* party = dynamic_cast<const TParty*>(estate.Objects(at));
        rec.EstDbt += std::string(rec.EstDbt.empty() ? "" : ",") + std::to_string(party ? party->ID : 0) +
                      "=" + FloatToStrDot(paidByEstate);
        R.paid += paidByEstate;
        R.yearEst += paidByEstate;
        R.paySum += paidByEstate;
        // The entered balance shrinks as well, or the amount paid by the estate would return when
        // that balance replaces the projected one.
        R.B = MaxZero(R.B - paidByEstate);
        estate.Delete(at);
      }
      // 5.
      const TDateTime next = NextPayDate(dateFreq, date);
      if (D == 0 || !(D < next)) {
        // 6. The loan goes on.
        if (In.PolicyDeath > 0 && YearOf(In.PolicyDeath) < 9999 &&
            !(date < EncodeDate(YearOf(In.PolicyDeath) + 1, 1, 1)) && benefitPending) {
          // The policy pays at the first payment date in a year after the death: for a death in
          // March 2030, the first date in 2031. The benefit is limited to the debt, and a gap of
          // up to 1 counts as full payment.
          const double owed = R.A - R.paid + R.cap;
          double benefit = std::fmin(In.PolicyBenefit, owed);
          if (std::fabs(benefit - owed) <= 1) benefit = owed;
          rec.InsBenef = benefit;
          R.paid += benefit;
          // Clears the flag shared with the insured-loan case below, so only one benefit is ever
          // booked.
          benefitPending = false;
        }
        if (In.IsInsured && death > 0 && !(date < death) && benefitPending) {
          const double owed = R.A - R.paid + R.cap;
          // An insured loan is settled in full at the first payment date on or after the death.
          rec.InsBenef = owed;
          R.paid += owed;
          benefitPending = false;
        }
        if (R.A - R.paid > 0.1) {
          LsBookRegularPayment(R, rec, I);
          if (YearOf(next) != R.Y) {
            // Reset before the prepayment is worked out, so the new year's balances no longer
            // include the estate payments of the old one.
            R.yearEst = 0;
            LsBookYearEndPrepayment(R, R.Y);
            R.Y = YearOf(next);
          }
          // A leading minus marks a share of the debt that passes to heirs. It is only noted in
          // Trans, as a part of the balance after this payment; the loan itself goes on unchanged.
          const std::string heirKey = estate.Count() > 0 ? "-" + LsMonthKey(rec.PayDate) : std::string();
          for (int at = heirKey.empty() ? -1 : estate.IndexOfName(heirKey); at >= 0;
               at = estate.IndexOfName(heirKey)) {
            const double p = StrToFloatDefDot(estate.ValueFromIndex(at), 0);
            const auto* party = dynamic_cast<const TParty*>(estate.Objects(at));
            rec.Trans += std::string(rec.Trans.empty() ? "" : ",") + std::to_string(party ? party->ID : 0) +
                          "=" + FloatToStrDot(RoundToDecimals((R.A - R.paid) * p, 0) / 100);
            estate.Delete(at);
          }
        }
      } else {
        // 7. The loan ends at D.
        if (YearOf(D) != R.Y) {
          LsBookYearEndPrepayment(R, R.Y);
          R.Y = YearOf(D);
        }
        // The year-end prepayment may have been added after the record: book on the record.
        if (!In.BenefPaysOff) LsBookRegularPayment(R, rec, I);
        // Measured after the last regular payment and including capitalised interest, so the final
        // record or the transferred balance covers the full debt.
        const double owed = R.A - R.paid + R.cap;
        if (In.PayOffOnEndDate) {
          if (owed > 0.005) {
            auto fin = std::make_unique<TMortPaymentRec>();
            fin->PayDate = D;
            fin->Val = fin->Princ = owed;
            fin->Balance = 0;
            R.paySum += owed;
            Out.Add(std::move(fin));
          }
        } else {
          result.Transferred = true;
          result.TransferBalance = owed;
        }
        // Marks the principal as settled in both cases, and the flag ends the loop.
        R.paid = R.A;
        ended = true;
      }
      // 8. An entered current balance replaces the projected one once.
      if (T->CurrBalanceChanged && !(next < In.Today) && R.B >= 0) {
        // Happens at the last payment before today, when the next one falls today or later. The
        // entered balance becomes the new loan amount with nothing paid yet, so later payments run
        // from it.
        R.A = R.B;
        R.paid = 0;
        R.B = -1;
      }
      // 9.
      if (!(rec.PayDate > In.Today)) currBalCalc = rec.Balance;
      --left;
      date = next;
    }
    // CalcPayments uses this year to decide which entered prepayments lie beyond the schedule.
    result.LastYear = R.Y;
    // g. Sums.
    if (Out.Count() > 0) {
      TMortPaymentRec& last = *Out.Get(Out.Count() - 1);
      if (D > 0 && In.CanCancel && D < NextPayDate(dateFreq, last.PayDate)) {
        // When the loan can be cancelled and ends before another payment would fall due, the last
        // record's amounts are cleared, and its principal leaves the total as well.
        R.paySum -= last.Princ;
        last.Princ = 0;
        last.Val = 0;
      }
      T->PaySum = R.paySum;
      T->IntSum = R.intSum;
      const TDateTime firstDate = Out.Get(0)->PayDate;
      // A date one payment period before the first record, so that the first period counts towards
      // the real amortisation.
      TDateTime before;
      switch (T->Freq) {
        case MF_M: before = AddLoanMonths(firstDate, -1); break;
        case MF_SM: before = firstDate - 15; break;
        case MF_BW:
        case MF_BWA: before = firstDate - 14; break;
        default: before = firstDate - 7; break;
      }
      T->RealAmort = std::int32_t(std::trunc(MonthFractionsBetween(before, last.PayDate))) + 1;
      // h. Capitalised interest at the end.
      if (In.CapitalizeInterests && last.Balance > 0) {
        // The capitalised interest falls due as a separate record on 31 December of the last year.
        // PaySum was set above and does not include it.
        auto rec = std::make_unique<TMortPaymentRec>();
        rec->PayDate = EncodeDate(YearOf(last.PayDate), 12, 31);
        rec->Val = R.cap;
        rec->Princ = 0;
        rec->Balance = R.A - R.paid;
        Out.Add(std::move(rec));
      }
    }
  }
  result.CurrBalCalc = currBalCalc;
  return result;
}

// Lists what happens to the debt when owners die, one entry per month and person. "2031.04=50"
// means that the estate pays 50 percent; "-2031.04=30" means that 30 percent passes to an heir.
// The party is attached as the entry's object, and BuildSchedule looks entries up by name.
void TMortgage::ListEstPaid(TStringList& List) {
  List.Clear();
  TFinItem* holder = this;
  TFinItem* p = Parent();
  if (p && ItemAs<TFinanced>(p)) {
    // The shares that count are those of the financed item, or of the asset above it when that
    // item is not an asset itself.
    holder = p;
    TFinItem* gp = p->Parent();
    const TItemClass asset = ItemClassOf(icl::TAsset);
    if (!(p->ItemClass() && p->ItemClass()->InheritsFrom(asset)) && gp && gp->ItemClass() &&
        gp->ItemClass()->InheritsFrom(asset))
      holder = gp;
  }
  TFinItem* own = holder->Ownership;
  if (!own) return;
  TBenefList* benefs = own->BenefsAct();
  if (!benefs) return;
  const bool benefCopy = SpecProps().Values("BenefCopy") == "1";
  for (TBenef* b : *benefs) {
    TParticipant* person = b ? b->Participant : nullptr;
    if (!person || person->LifeExp <= 0) continue;
    const TPay* pay = own->PayByYear(YearOf(person->LifeExp));
    // Without a pay in the year of death the share is -1, and the person is skipped like one who
    // owns nothing.
    const double share = pay ? pay->ShareVal(person) : -1;
    if (!(share > 0)) continue;
    // For such a copy only a death exactly on the loan's end date counts.
    if (benefCopy && person->LifeExp != dtEnd()) continue;
    const std::string key = LsMonthKey(person->LifeExp);
    if (!b->EstDbt && b->Count() > 0) {
      for (int i = 0; i < b->Count(); ++i) {
        const TPayer* heir = b->Get(i);
        if (!heir->Party) continue;
        // The dead owner's share is divided by the heirs' shares: 50 percent left to heirs at 60
        // and 40 gives entries of 30 and 20.
        List.AddObject("-" + key + "=" + FloatToStrDot(share * heir->Share / 100), heir->Party);
      }
    } else {
      List.AddObject(key + "=" + FloatToStrDot(share), person);
    }
  }
  // A joint tenant who dies first leaves its part to the heirs of its beneficiary record, not to
  // its estate.
  auto* asset = ItemAs<TOwned>(holder);
  if (!asset || !(holder->ItemClass() && holder->ItemClass()->InheritsFrom(ItemClassOf(icl::TAsset)))) return;
  std::vector<TParty*> dead;
  asset->ListJTWROSDead(dead, -1);
  for (TParty* owner : dead) {
    if (!owner) continue;
    const TBenef* record = nullptr;
    // The loop does not stop at a match, so the last record of the owner counts.
    for (const TBenef* b : *benefs)
      if (b && b->Participant == owner) record = b;
    if (!record || record->Count() == 0) continue;
    for (int i = List.Count() - 1; i >= 0; --i) {
      // Only the owner's own estate entry is converted; entries already passed to heirs are left
      // alone.
      if (List.Objects(i) != owner || List.Names(i).compare(0, 1, "-") == 0) continue;
      // Month and value are read before the entry is deleted, since the heirs' entries are built
      // from them.
      const std::string month = List.Names(i);
      const double value = StrToFloatDefDot(List.ValueFromIndex(i), 0);
      List.Delete(i);
      for (int k = 0; k < record->Count(); ++k) {
        const TPayer* heir = record->Get(k);
        if (heir->Party) List.AddObject("-" + month + "=" + FloatToStrDot(value * heir->Share / 100), heir->Party);
      }
      // One entry per owner is converted. Leaving here also avoids walking on through a list that
      // has just changed.
      break;
    }
  }
}

}  // namespace zq

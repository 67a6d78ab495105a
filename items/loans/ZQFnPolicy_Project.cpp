// The life insurance policy's yearly projection: premium period, cash value and death benefit
// schedules, the death of the insured with the loans it repays and the benefit's distribution,
// the taxable dispositions, and the liabilities the policy secures.
#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Person.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// A missing item and a missing year both read as 0, which lets callers add up optional schedules
// without checking each one first.
double PpVal(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}
bool PpHasPays(const TFinItem* Item) { return Item && Item->Pays() && Item->Pays()->Count() > 0; }
bool PpIsA(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}
// Empty text, text that does not parse and results that are not finite all give Def, so the
// arithmetic built on these properties stays finite at its inputs.
double PpNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
// The fraction is cut towards zero, so "2.9" gives 2. The range is tested before the cast because
// converting a double outside the int32 range is undefined behaviour; such a value gives Def.
std::int32_t PpInt(const std::string& s, std::int32_t Def) {
  const double v = PpNum(s, Def);
  if (v < double(INT_MIN) || v > double(INT_MAX)) return Def;
  return std::int32_t(std::trunc(v));
}

// The child mortgages of the policy that count as its loans.
std::vector<TMortgage*> PpMortgages(TFinItem* Policy) {
  std::vector<TMortgage*> out;
  for (TFinItem* c : Policy->Children)
    if (PpIsA(c, icl::TMortgage) && !PpIsA(c, icl::TAnnuity) && !c->isExclude()) out.push_back(ItemAs<TMortgage>(c));
  return out;
}

// The balance plus insurance benefit of the schedule row that runs over Date.
double PpMortgageBalanceOn(TMortgage* M, TDateTime Date) {
  TLoanProps* T = M->GetLoanProps();
  if (!T) return 0;
  TOwnedList<TMortPaymentRec>& rows = M->Payments();
  // The row is found by its span, from its own pay date to the next one that the loan's frequency
  // gives, both ends included. A date on the border of two rows therefore takes the earlier row in
  // the list, and a date outside the schedule gives 0.
  for (int i = 0; i < rows.Count(); ++i) {
    const TMortPaymentRec* r = rows.Get(i);
    if (r->PayDate <= Date && TMortgage::NextPayDate(T->Freq, r->PayDate) >= Date) return MaxZero(r->Balance + r->InsBenef);
  }
  return 0;
}

}  // namespace

TFinItem* TInsurance::InsuredLoan() {
  if (LoanUID == 0 || !md) return nullptr;
  return md->FindByUID(LoanUID, false);
}

// A line of credit is read by Year and a mortgage by Date, so callers must pass a Date and Year
// that belong together. A policy without an insured loan gives 0.
double TInsurance::InsuredLoanBalance(TDateTime Date, std::int32_t Year) {
  TFinItem* LN = InsuredLoan();
  if (auto* line = ItemAs<TLineOfCredit>(LN)) return line->InsBenefUsed->GetVal(Year);
  if (auto* m = ItemAs<TMortgage>(LN)) return PpMortgageBalanceOn(m, Date);
  return 0;
}

double TInsurance::GerLiabilities(TDateTime Date) {
  const std::int32_t YD = YearOf(Date);
  double sum = 0;
  for (TMortgage* m : PpMortgages(this)) sum += PpVal(m->Ownership, YD);
  for (TFinItem* l : {FBLoan, PLoan, SBLoan}) {
    auto* loan = ItemAs<TLineOfCredit>(l);
    if (!loan) continue;
    sum += PpVal(loan->Ownership, YD);
    // Pay-downs count for FBLoan and SBLoan on top of their ownership value; PLoan adds its
    // ownership value alone.
    if (l != PLoan && PpHasPays(loan->PayDowns)) sum += PpVal(loan->PayDowns, YD);
  }
  return sum + InsuredLoanBalance(Date, YD);
}

// ---------------------------------------------------------------------------------------------
// Schedules

void TInsurance::BuildCashValues(std::int32_t CY) {
  TFinItemSplecProps& cs = CashVal->SpecProps();
  CashVal->ClearPays();
  // This rule is set on the pays while the loop below carries the value from year to year through
  // InflVal. The closing loop replaces it on every pay, so the two must stay in this order.
  const std::int32_t R = PpInt(cs.Values("RuleNo"), 1);
  const std::int32_t RV = PpInt(cs.Values("RuleVal"), 0);
  const std::int32_t SY = YearOf(dtStart());
  // A current cash value cannot apply before the policy starts, so the flag is cleared in the
  // stored properties as well as for this run.
  if (CY < SY) cs.SetValue("HASCURCSV", "0");
  const bool current = cs.Values("HASCURCSV") == "1";
  std::int32_t RY;
  double V;
  if (!current) {
    // The policy year of the first cash value, within a lifetime of years.
    RY = std::clamp(PpInt(cs.Values("CSV1"), 1), -200, 200) + SY - 1;
    // The first cash value is what that year's premium leaves after NCPI, floored at 0. With a
    // start in 2020 and CSV1 of 3, RY is 2022.
    V = MaxZero(GetPremVal(RY) - GetNCPI(RY));
  } else {
    RY = CY;
    V = PpInt(cs.Values("CURCSV"), 0);
  }
  // A known current value makes the schedule begin in the current year, where that value sits.
  // Without one it begins in the policy's start year, and the years before RY stay 0.
  const std::int32_t FY = SY < CY && current ? CY : SY;
  TPay* prev = nullptr;
  for (std::int32_t Y = FY; Y <= YearOf(dtEnd()); ++Y) {
    auto p = std::make_unique<TPay>(Y);
    p->SetRuleNo(R);
    p->SetRuleVal(RV);
    p->GraphType = 3;
    double v = 0;
    if (Y == RY) v = V;
    else if (Y > RY && prev) v = prev->InflVal() + MaxZero(GetPremVal(RY) - GetNCPI(Y));
    p->SetNomVal(v);
    // RY and the year before it are nodes, so the graph keeps the step from nothing to the first
    // value. After that each fifth year counted from FY is one if its value moved: with FY 2020
    // these are 2024, 2029 and so on.
    bool node = Y == RY - 1 || Y == RY;
    if (!node && (Y - FY + 1) % 5 == 0) node = !prev || v != prev->NomVal();
    p->SetNode(node);
    // The previous year is rounded only now, after this year's value was worked out from it.
    // Rounding it earlier would feed the rounding error into all later years.
    if (prev) prev->SetNomVal(std::round(prev->NomVal()));
    TPay* raw = p.get();
    CashVal->AddPay(std::move(p));
    prev = raw;
  }
  // The loop rounds a pay when its successor is built, so the last one is still unrounded here. It
  // also becomes a node to close the graph.
  if (prev) {
    prev->SetNode(true);
    prev->SetNomVal(std::round(prev->NomVal()));
  }
  for (TPay* p : *CashVal->Pays()) {
    p->SetRuleNo(1);
    // The rule value is the previous year's inflation as a negative percentage: a rate of 0.02
    // gives -2.
    p->SetRuleVal(md ? -(md->InflRate().GetItemV(p->Year() - 1) * 100) : 0);
  }
}

void TInsurance::BuildBenefits() {
  // With details on, the entered nodes are kept and only the years between them are filled. The
  // other branches overwrite every pay from the income or from the policy's value, and only they
  // go on to the cap.
  const bool details = BenefVal->Entry() && BenefVal->Entry()->Show().Contains(mdDetails);
  TFinItemSplecProps& ss = SpecProps();
  if (details) {
    InterpolatePaysBetweenNodes(BenefVal);
  } else if (PpInt(ss.Values("BENTYPE"), 0) != 0) {
    // The income list is filled only while it is empty, so later runs reuse it until something
    // clears it.
    if (ylEmpIncome->Count() == 0) FindEmpIncome({601}, true, *ylEmpIncome);
    BenefVal->AdjustPays(nullptr, false, false);
    const double M = PpNum(ss.Values("BENMULT"), 0);
    double X = PpNum(ss.Values("BENMAX"), 0);
    // Without a maximum, X is the largest 32-bit integer, so the same min() serves both cases. An
    // income of 80000 with a multiple of 2 gives 160000, or 150000 when BENMAX is 150000 and
    // switched on.
    if (PpInt(ss.Values("HASBENMAX"), 0) == 0) X = 2147483647;
    for (TPay* p : *BenefVal->Pays()) p->SetNomVal(std::min(ylEmpIncome->GetVal(p->Year()) * M, X));
  } else {
    BenefVal->SetValue(Value());
    BenefVal->AdjustPays(nullptr, false, false);
    for (TPay* p : *BenefVal->Pays()) p->SetNomVal(Value());
  }
  if (details) return;
  // The cap of the benefit.
  TFinItemSplecProps& bs = BenefVal->SpecProps();
  const std::int32_t T = PpInt(bs.Values("MAXTYPE"), 0);
  const double N = T == 1 ? PpInt(bs.Values("MAXVAL1"), 0) : T == 2 ? PpInt(bs.Values("MAXVAL2"), 0) : 0;
  auto* capped = ItemAs<TMaxInflItem>(BenefVal);
  // -1 stands for no cap. It is set first so that a cap from an earlier run does not outlive a
  // change of MAXTYPE.
  if (capped) capped->MaxVal = -1;
  TPaysList* pays = BenefVal->Pays();
  const int n = pays ? pays->Count() : 0;
  if (T == 1 && n > 0) {
    // Type 1 caps the benefit at a multiple of the first year's: 100000 with N of 2 gives 200000.
    // The nominal cap limits the pays, while MaxVal is taken from Val() of the same year.
    const double H = std::round(pays->Get(0)->NomVal() * N);
    if (capped) capped->MaxVal = std::round(pays->Get(0)->Val() * N);
    for (int i = 1; i < n; ++i) {
      TPay* p = pays->Get(i);
      if (p->NomVal() > H) p->SetNomVal(H);
      // The previous pay has already been capped at this point, so a node falls only where the
      // capped values differ, and the flat stretch at the cap gets none until its end.
      p->SetNode(p->NomVal() != pays->Get(i - 1)->NomVal());
    }
    pays->Get(n - 1)->SetNode(true);
  } else if (T == 2 && N > 0 && N < n) {
    // Type 2 freezes the benefit after N years. With N of 10 the tenth pay, index 9, supplies the
    // value for index 10 onward, and index 10 is the node. The test 0 < N < n keeps both indexes
    // inside the list.
    const int k = int(std::round(N));
    const double H = pays->Get(k - 1)->NomVal();
    if (capped) capped->MaxVal = pays->Get(k - 1)->Val();
    for (int i = k; i < n; ++i) {
      pays->Get(i)->SetNomVal(H);
      pays->Get(i)->SetNode(i == k);
    }
    pays->Get(n - 1)->SetNode(true);
  }
}

void TInsurance::FitToPremiums(TFinItem* P2) {
  if (!PpHasPays(P2)) return;
  // The schedules end on 31 December of the last premium year, but not before the policy's own
  // start, which would give an inverted period.
  const TDateTime end = std::max(dtStart(), EncodeDate(YearOf(P2->dtEnd()), 12, 31));
  for (TFinItem* c : {BenefVal, CashVal, NCPI}) {
    if (!c) continue;
    c->ShiftDate(dtStart(), end, this, true);
    // After the shift, schedules drawn with graph type 3, as BuildCashValues makes them, need the
    // years between their nodes filled again.
    if (PpHasPays(c) && c->Pays()->Get(0)->GraphType == 3) InterpolatePaysBetweenNodes(c);
  }
}

// ---------------------------------------------------------------------------------------------
// The benefit at death

void TInsurance::DistributeBenefit(TParticipant* K, std::int32_t DY2, std::int32_t PY) {
  // If several entries name the same insured, the last one counts, since the loop does not stop at
  // a match. Without an entry, or when the premium of the death year is unpaid, no benefit is
  // distributed, but the shares and accounts at the end are still updated.
  const TBenef* E = nullptr;
  if (Benefits)
    for (const TBenef* b : *Benefits->BenefsAct())
      if (b && b->Participant == K) E = b;
  double CP = 0;
  if (E && IsPremPaid(DY2)) {
    double B = GetBenefVal(DY2), L = 0;
    for (TMortgage* m : PpMortgages(this))
      if (TPay* o = m->Ownership ? m->Ownership->PayByYear(DY2) : nullptr) {
        L += o->NomVal();
        // The mortgage's amount joins the debts taken from the benefit, and its pay for the death
        // year is switched off.
        o->SetEnabled(false);
      }
    // The loans secured by the policy are repaid first, up to what the benefit leaves.
    const bool plus = PpIsA(this, icl::TInsuranceULPlus);
    for (TFinItem* l : {FBLoan, PLoan, SBLoan}) {
      auto* loan = ItemAs<TLineOfCredit>(l);
      if (!loan || !loan->CoverAmount) continue;
      // PLoan needs only a cover schedule. FBLoan and SBLoan also need pay-downs, and both are
      // passed over for a TInsuranceULPlus policy.
      if (l != PLoan && (!PpHasPays(loan->PayDowns) || plus)) continue;
      const double Q = PpVal(loan->Ownership, DY2);
      TPay* cover = loan->CoverAmount->PayByYearEx(DY2);
      // L carries the debts already met, so the order of the loans decides who is covered. With B
      // of 100000, L of 70000 and Q of 50000, the cover is 30000; L then becomes 120000 and the
      // next loan gets nothing.
      cover->SetNomVal(cover->NomVal() + std::min(MaxZero(B - L), Q));
      L += Q;
      loan->RecalcLiabilities();
    }
    // Debts can use up a positive benefit but not push it below 0. A benefit that is already
    // negative has them deducted in full.
    B = B >= 0 ? MaxZero(B - MaxZero(L)) : B - MaxZero(L);
    // The loan this policy insures comes after the loans it secures and takes no more than what is
    // left of B.
    const double L2 = std::min(B, InsuredLoanBalance(K->LifeExp, DY2));
    B -= L2;
    if (E->Count() > 0) {
      auto pay = std::make_unique<TPay>(PY);
      for (int i = 0; i < E->Count(); ++i) {
        const TPayer* s = E->Get(i);
        const double amount = s->Share * B / 100;
        // The share of party ID -2 goes to Beneficiaries under the insured in the death year,
        // while the other shares go to Benefits in year PY. The two years can differ.
        if (s->Party && s->Party->ID == -2) {
          if (Beneficiaries) {
            auto est = std::make_unique<TPay>(DY2);
            est->AddAbsNomVal(K, amount);
            Beneficiaries->AddPay(std::move(est));
          }
          continue;
        }
        pay->AddAbsNomVal(s->Party, amount);
        // CP adds up the percentage held by participants of status 1, for the INS_L account below.
        if (const auto* p = dynamic_cast<const TParticipant*>(s->Party); p && p->fStatus == 1) CP += s->Share;
      }
      if (pay->Count() > 0) pay->Validate(-1, 6);
      if (Benefits) Benefits->AddPay(std::move(pay));
    } else if (Beneficiaries) {
      // With an entry but no shares in it, the whole remaining benefit goes to Beneficiaries, 100%
      // under the insured.
      auto est = std::make_unique<TPay>(DY2);
      est->SetNomVal(B);
      est->AddShare(K, 100);
      Beneficiaries->AddPay(std::move(est));
    }
  }
  if (!BenefVal || !BenefVal->Pays()) return;
  for (TPay* p : *BenefVal->Pays()) {
    // The qualified name picks the share list's own Clear. Shares are then put back only up to and
    // including the death year, so later pays are left without an owner.
    p->TSharesList::Clear();
    if (p->Year() <= DY2) p->AddShare(K, 100);
  }
  if (BenefVal->Accounts().find("INS_L") != std::string::npos) {
    // The account takes a fraction, so a CP of 50 is passed as 0.5.
    BenefVal->EnableAccount("*INS_L:" + FloatToStrDot(CP / 100), true);
    BenefVal->EnableAccount("INS_LT", true);
  }
}

// ---------------------------------------------------------------------------------------------
// The projection

void TInsurance::ApplyRate() {
  // 1.
  WindUpYear = 0;
  // These flags are cleared on each run because the steps below set them only when their condition
  // holds. A stale WindUpYear would blank a year of the ownership schedule in step 13.
  WindUpTransLifeIns = StartLocked = Endlocked = false;
  const TDateTime today = ToFinDate(Now());
  const std::int32_t CY = YearOf(today);
  TFinItemSplecProps& ss = SpecProps();
  // 2.
  TFinItem* P = Expense ? Expense : Premiums;
  // P prefers Expense and P2 prefers Premiums, each falling back on the other, so either is null
  // only when both schedules are missing.
  TFinItem* P2 = Premiums ? Premiums : Expense;
  if (P) P->FPay = InsProps->PremFreq != 0 ? FP_DIV : FP_NULSTART;
  // 3.
  if (Benefits) Benefits->StrToBenefs(false, false);
  TParticipant* K = WhoDies();
  // DY stays 0 unless the need header gives a date; only a positive DY touches the waiver handling
  // at the end of the premium period.
  std::int32_t DY = 0;
  if (K && md && (md->NeedType() == NEEDS_KX_D || md->NeedType() == NEEDS_RJ_D))
    if (const TInsNeedHdr* h = md->FindInsNeedHdr(std::uint8_t(md->NeedType()), K->UID)) DY = YearOf(h->Date);
  // 4. The loan the policy insures.
  TDateTime LS = 0;
  if (TFinItem* LN = InsuredLoan()) {
    if (auto* m = ItemAs<TMortgage>(LN)) {
      // The policy's own dates are stored only while these are empty, because later runs would
      // find dates already moved to fit the loan. They are emptied again once LoanUID is 0, so a
      // new link stores fresh ones.
      if (ss.Values("UserStartDate").empty()) ss.SetValue("UserStartDate", FloatToStrDot(dtStart()));
      if (ss.Values("UserEndDate").empty()) ss.SetValue("UserEndDate", FloatToStrDot(dtEnd()));
      const int idx = m->LoanIndByHash(SubLoanHash);
      // The mortgage is switched to the sub-loan the policy was linked to, and its payments are
      // recalculated, before the loan start is read.
      if (idx >= 0 && idx != m->CurrentIndex()) {
        m->SetCurrentIndex(idx);
        m->CalcPayments();
      }
      if (TLoanProps* T = m->GetLoanProps()) LS = T->LoanStart;
    } else if (auto* line = ItemAs<TLineOfCredit>(LN)) {
      line->CalcAll(false);
      // With nothing owing now, the loan is taken to start on 1 January of its first income year,
      // and LS stays 0 if there is no income. With a balance outstanding it counts from today.
      if (line->GetBal() <= 0) {
        if (PpHasPays(line->Income)) LS = EncodeDate(line->Income->Pays()->Get(0)->Year(), 1, 1);
      } else {
        LS = today;
      }
    }
  } else if (LoanUID == 0 && !ss.Values("UserStartDate").empty()) {
    ss.SetValue("UserStartDate", "");
    ss.SetValue("UserEndDate", "");
  }
  // 5. In the US edition the premiums of a policy on a home loan without capital gains.
  if (md && md->Product() == PROD_KXUS && Expense) {
    const TFinItem* LN = InsuredLoan();
    const auto* home = LN ? ItemAs<TOwned>(LN->Parent()) : nullptr;
    const bool homeGroup = home && home->Entry() && home->Entry()->Groups.Contains(EGRP_HOME) &&
                           PpIsA(home, icl::TAsset) && home->BuySell &&
                           home->BuySell->SpecProps().Values("CG") == "NO";
    Expense->EnableAccount("TAs8d", homeGroup);
  }
  // 8. The premium period.
  if (Expense) {
    // The user's start date wins except for a transferred policy, which keeps its own start.
    // Either one is then pushed later if the insured loan begins after it, and StartLocked records
    // that.
    TDateTime S = dtUserStart != 0 ? dtUserStart : dtStart();
    if (dtUserStart != 0 && (ss.Values("TransferredFromRJ") == "1" || FTransFromID != 0)) S = dtStart();
    if (LS != 0 && S < LS) {
      S = LS;
      StartLocked = true;
    }
    const TDateTime maxEnd = MaxDtEnd();
    std::int32_t EY = maxEnd > 0 ? YearOf(ToFinDate(maxEnd)) : YearOf(dtEnd());
    // The stored year shows whether the latest possible end has moved since the last run. If 2040
    // was stored and the limit is now 2045, the user's end is reset to the limit. While the year
    // is unchanged, an earlier user end such as 2038 stands and shortens the period below.
    if (Expense->SpecProps().Values("FixedGraphEndDate") != std::to_string(EY) && maxEnd > 0) dtUserEnd = maxEnd;
    Expense->SpecProps().SetValue("FixedGraphEndDate", std::to_string(EY));
    if (dtUserEnd != 0) {
      const std::int32_t UY = YearOf(ToFinDate(dtUserEnd));
      if (UY > 0 && EY >= UY) EY = UY;
    }
    const TSharesList* owners = FindItemOwners(this);
    const auto* corp = md && md->Product() == PROD_RJ && owners && owners->Count() > 0
                           ? dynamic_cast<const TCorporation*>(owners->Get(0)->Party)
                           : nullptr;
    if (corp) {
      if (corp->WindUp) {
        WindUpYear = corp->WindUpYear();
        WindUpTransLifeIns = corp->WindUpTransLifeIns;
        // The wind-up can only shorten the period; a later wind-up year leaves EY alone.
        if (WindUpYear < EY) EY = WindUpYear;
      }
      // The call is made even when the condition is false, since that is how a copy from an
      // earlier run gets removed.
      AddDelTransItem(corp->WindUp && corp->WindUpTransLifeIns && corp->WindUpMethod == WD_Sec88_1 && WindUpActionTo != 0,
                      WindUpActionTo, corp->WindUpYear());
    }
    const TDateTime E = EncodeDate(EY, 12, 31);
    // Expense moves first because the policy's own shift takes it as its reference. The loans then
    // begin on 1 January of the start year, since their schedules count whole years.
    Expense->ShiftDate(S, E, this, true);
    if (Premiums) Premiums->SpecProps().SetValue("FixedGraphEndDate", Expense->SpecProps().Values("FixedGraphEndDate"));
    ShiftDate(S, E, Expense, true);
    if (Premiums) Premiums->ShiftDate(S, E, this, true);
    for (TFinItem* l : {PLoan, FBLoan, SBLoan})
      if (l) l->ShiftDate(EncodeDate(YearOf(S), 1, 1), E, this, true);
    // Expense takes the amounts and shares of the premium schedule year by year; a year without a
    // premium becomes 0 but keeps the shares it had.
    if (Premiums)
      for (TPay* p : *Expense->Pays()) {
        const TPay* src = Premiums->PayByYear(p->Year());
        p->SetNomVal(src ? src->Val() : 0);
        if (src) p->CopySharesFrom(src);
      }
    if (DY > 0)
      for (TPay* p : *Expense->Pays()) {
        // With the waiver, premiums after DY are switched off. Every other year up to the policy's
        // end is switched on again, which undoes a waiver left by an earlier run.
        if (InsProps->IsDisWaiv && p->Year() > DY) {
          p->SetEnabled(false);
        } else if (p->Year() <= YearOf(dtEnd())) {
          p->SetEnabled(true);
          p->GraphType = 3;
        }
      }
  }
  // 6. The cash value, from the premiums of this projection: the premium period above has
  // copied the premium schedule into the premiums first.
  if (CashVal && CashVal->SpecProps().Values("INPTYPE") == "1") BuildCashValues(CY);
  // 7.
  ss.SetValue("CV", "");
  // The ownership schedule carries the cash value, split evenly among the owners of each year: two
  // owners get 50 each. A pay without owners skips the inner loop, so nothing is divided by zero.
  if (CashVal && Ownership) {
    Ownership->ShiftDate(dtStart(), dtEnd(), this, true);
    for (int i = 0; Ownership->Pays() && i < Ownership->Pays()->Count(); ++i) {
      TPay* o = Ownership->Pays()->Get(i);
      o->SetNomVal(PpVal(CashVal, o->Year()));
      const int n = o->Count();
      for (int k = 0; k < n; ++k) o->Get(k)->Share = 100.0 / n;
    }
    ss.SetValue("CV", CashVal->SpecProps().Values("PrevYearEndCSV"));
  }
  // 9.
  if (CSVPayment) CSVPayment->ClearPays();
  // 10.
  if (BenefVal) BuildBenefits();
  // 11. The death of the insured cancels the loans when the premiums stopped before it.
  std::int32_t DY2 = 0, PY = 0;
  if (K) {
    DY2 = YearOf(ToFinDate(K->LifeExp));
    // For PROD_RJ and PROD_GQ the benefit falls in the death year, otherwise in the year after: a
    // death in 2040 pays in 2041.
    PY = md && (md->Product() == PROD_RJ || md->Product() == PROD_GQ) ? DY2 : DY2 + 1;
    // 0 means no cancellation. Otherwise the loans end with the last premium year, and they are
    // recalculated here because the distribution below reads their amounts.
    const std::int32_t CN = IsPremPaid(DY2) ? 0 : (Expense ? YearOf(Expense->dtEnd()) : 0);
    for (TFinItem* l : {PLoan, FBLoan, SBLoan})
      if (auto* loan = ItemAs<TLineOfCredit>(l)) {
        loan->CancelYear = CN;
        loan->CalcAll(false);
      }
  }
  // 12.
  if (CSVPayment && CashVal) UseCSV();
  // 13.
  if (md && md->Product() == PROD_RJ && Ownership) {
    // This must follow step 7, which fills the same pays from the cash value and would write over
    // the zeros.
    if (K)
      if (TPay* o = Ownership->PayByYear(PY)) o->SetNomVal(0);
    if (WindUpYear != 0)
      if (TPay* o = Ownership->PayByYear(WindUpYear)) o->SetNomVal(0);
  }
  // 14., 15.
  FitToPremiums(P2);
  // These schedules and the loans' covers are emptied before DistributeBenefit, which adds to what
  // it finds; without this each run would pile its amounts on the last.
  for (TFinItem* c : {Benefits, Beneficiaries})
    if (c) c->ClearPays();
  for (TFinItem* l : {FBLoan, PLoan, SBLoan})
    if (auto* loan = ItemAs<TLineOfCredit>(l); loan && loan->CoverAmount) loan->CoverAmount->ClearPays();
  // 16.
  if (K) DistributeBenefit(K, DY2, PY);
  // 17. Taxable dispositions.
  if (Tax) {
    Tax->ClearPays();
    TStringList taxes;
    GetACBVals(nullptr, &taxes);
    // Each line pairs a year with a taxable amount. Cloning that year's ownership pay brings the
    // owners' shares along, and only the amount is replaced. Years the ownership schedule lacks
    // are skipped.
    for (int i = 0; i < taxes.Count(); ++i) {
      const std::int32_t y = PpInt(taxes.Names(i), 0);
      const TPay* o = Ownership ? Ownership->PayByYear(y) : nullptr;
      if (!o) continue;
      auto t = o->Clone();
      t->SetNomVal(PpNum(taxes.ValueFromIndex(i), 0));
      Tax->AddPay(std::move(t));
    }
  }
  // 18. Premiums a trust reports for its beneficiaries and settlors.
  for (TFinItem* c : {NCPITax, T3TaxPremiums})
    if (c) c->ClearPays();
  if (md && md->Product() == PROD_GQ && T3TaxPremiums && Benefits && P) {
    bool report = false;
    // One matching beneficiary party is enough, and the full premium schedule is then cloned, not
    // just that party's share.
    for (const TBenef* b : *Benefits->Benefs())
      for (int i = 0; b && i < b->Count() && !report; ++i) {
        const auto* party = dynamic_cast<const TParticipant*>(b->Get(i)->Party);
        if (!party) continue;
        report = party->ID == 1 || md->IsPartyTrustBenef(party->UID, PartyId()) ||
                 md->IsPartyTrustSettlor(party->UID, PartyId());
      }
    if (report && P->Pays())
      for (const TPay* p : *P->Pays()) T3TaxPremiums->AddPay(p->Clone());
  }
  // 19.
  if (Ownership) {
    // The account is switched off first, so an owner who is no longer among the insured loses it
    // on the next run.
    Ownership->EnableAccount("INS_US", false);
    if (PartyId() != -1 && !Ownership->Accounts().empty() && IsPartyInsured(PartyId()))
      Ownership->EnableAccount("INS_US", true);
  }
}

}  // namespace zq

// The yearly projection of a defined benefit pension plan: member contributions, the pension with
// its early-retirement reduction and indexation, the survivor pension, the plan value, death before
// retirement, integration with the government pension and the pension adjustment.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/plans/ZQFnDBP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3.
double DpRound(double v) { return std::round(v); }

// Every pay of Source's year gets copied payers.
void DpCopyPayers(TPay* To, const TPay* From) {
  // Old shares go first, or a reused pay would end up with both sets. To and From must be
  // different pays, and From must not be null. Callers set the rule and value after this copy.
  To->Clear();
  for (int i = 0; i < From->Count(); ++i) To->AddShare(From->Get(i)->Party, From->Get(i)->Share);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The yearly projection

void TDBP::ApplyRate() {
  TParticipant* owner = Member();
  // 1. Employment incomes; the plan's membership ends with them.
  if (ylEmpIncome) {
    // Income code 608 counts only when isConBonus is set; CalcCon makes the same choice for
    // contributions.
    FindEmpIncome(isConBonus ? std::vector<std::int32_t>{601, 608} : std::vector<std::int32_t>{601}, false,
                  *ylEmpIncome);
    // The date can only move earlier here. With a last income year of 2040, a plan end in 2045
    // becomes 31 December 2040, and so does an unset date of 0. Without incomes the date stays as
    // it is.
    if (!ylEmpIncome->Empty())
      PlnEndDt = std::min<TDateTime>(PlnEndDt > 0 ? PlnEndDt : EncodeDate(ylEmpIncome->LastInd(), 12, 31),
                                     EncodeDate(ylEmpIncome->LastInd(), 12, 31));
  }
  // Exclusive limit on the years that earn a pension adjustment. With a transfer in 2035 the last
  // such year is 2034, recorded in 2035.
  std::int32_t bound = YearOf(dtEnd()) + 1;
  if (DBPCommute && DBPCommute->TransferDate > 0) bound = YearOf(DBPCommute->TransferDate);
  // 2. Successors and the ownership's payers.
  SuccPplToBenef();
  if (Ownership) {
    // The payers must be settled before CalcWD, which copies each ownership pay's shares onto the
    // pension pay of the same year.
    Ownership->AdjustPays(Ownership->BenefsAct(), true, false);
    SetPayersFromBenef(Ownership, Ownership->BenefsAct(), nullptr, false);
  }
  // 3.
  CalcCon();
  // Needs the contribution pays that CalcCon has just built, because the plan value adds them year
  // by year.
  CalcWD(nullptr, nullptr, nullptr);
  Transfer();
  CalcEstate();
  CalcTotals();
  // 4.
  (void)owner;
  // For a ConType other than 1 the range of years ends with the last contribution pay, so CalcCon
  // must have run before.
  CalcPensionAdjustment(bound);
  // 5. The plan's beneficiaries always receive through the estate's excluded share.
  if (RetBeneficiaries) RetBeneficiaries->EnableAccount("PEWILLxSxExl", true);
  // Comes last because the steps above may change fields such as PlnEndDt, FullBenDt and
  // OverrideVals.
  EncodeSpecProps();
}

// Rebuilds the adjustment pays from last year onwards. A year's adjustment is nine times the
// pension earned in it, less 600, and is recorded in the following year.
void TDBP::CalcPensionAdjustment(std::int32_t LastYearBound) {
  if (!RRSPPA) return;
  RRSPPA->ClearPays();
  TParticipant* owner = Member();
  if (!owner || !md) return;
  const std::int32_t Y0 = CurYear;
  // With no incomes or contributions to extend it, the range holds just the year before the
  // current one.
  std::int32_t last = Y0 - 1;
  // CalcCon creates no pays for ConType 1, so the income years set the range instead.
  if (ConType == 1) {
    if (ylEmpIncome && !ylEmpIncome->Empty()) last = ylEmpIncome->LastInd();
  } else if (Contrib && Contrib->Pays() && !Contrib->Pays()->Empty()) {
    last = Contrib->Pays()->Last()->Year();
  }
  for (std::int32_t y = Y0 - 1; y <= last; ++y) {
    double v = 0;
    if (y < Y0) {
      // The past year comes from the member's stored TAX_PASTPA figure, not from the plan's own
      // rates.
      v = GrowByValueOverTime(Y0, y, &md->InflRate(), owner->GetTaxVal(TAX_PASTPA), 0, 1.0 / 9);
    } else if (PACalcType != 0) {
      // FlatBen is monthly: 50 a month is 600 a year, and 600 * 9 - 600 gives 4,800.
      v = FlatBen * 12 * 9 - 600;
    } else {
      const double inc = ylEmpIncome ? ylEmpIncome->GetVal(y) : 0;
      v = 9 * CalcTwoTierValue(y, &md->GovInflRate(), inc, BenBSalRate / 100, BenESalRate / 100) - 600;
    }
    // Results of zero or less leave no pay: a yearly accrual of 60 gives 540 - 600 = -60 and is
    // dropped.
    if (v > 0 && y < LastYearBound) RRSPPA->PayByYearEx(y + 1)->AddAbsNomVal(owner, v);
  }
}

// Builds one pay for each employment income year up to the member's life expectancy. Only ConType
// 0 and 3 produce any; for other types the child is left empty.
void TDBP::CalcCon() {
  if (!Contrib) return;
  Contrib->ClearPays();
  TParticipant* owner = Member();
  if (!owner || !(ConType == 0 || ConType == 3)) return;
  TIndDblList inc;
  FindEmpIncome(isConBonus ? std::vector<std::int32_t>{601, 608} : std::vector<std::int32_t>{601}, false, inc);
  const std::int32_t ruleNo = StrToIntDef(Contrib->SpecProps().Values("RuleNo"), 1);
  const double ruleVal = StrToFloatDefDot(Contrib->SpecProps().Values("RuleVal"), 0);
  const std::int32_t le = owner->LifeExpYear();
  for (int i = 0; i < inc.Count(); ++i) {
    const std::int32_t y = inc.Items(i)->Ind;
    // Stopping here instead of skipping relies on the incomes being in ascending year order.
    if (y > le) break;
    auto p = std::make_unique<TPay>(y);
    p->SetRuleNo(ruleNo);
    p->SetRuleVal(ruleVal);
    p->AddShare(owner, 100);
    // Both limits are inclusive, and a limit of 0 means open. Years outside them still get a pay,
    // with a value of zero.
    const bool within = (ContribStartYear == 0 || y >= ContribStartYear) && (ContribEndYear == 0 || y <= ContribEndYear);
    double v = 0;
    if (within && md)
      v = CalcTwoTierValue(y, &md->GovInflRate(), inc.Items(i)->Val * ConSalPcnt / 100, ConBSalRate / 100,
                           ConESalRate / 100);
    // The current year's contribution keeps the part of the year still ahead.
    if (y == CurYear) v *= double(13 - CurMonth) / 12;
    // Rounding follows the part-year cut: in month 10 of the current year, 1,000 becomes 1,000 * 3
    // / 12 = 250.
    p->SetNomVal(DpRound(v));
    Contrib->AddPay(std::move(p));
  }
}

// Works in a fixed order: base pension, early-retirement reduction, yearly pays, taxable income,
// plan value, top-up. The three list arguments are ignored. Without RetWD it returns before the
// plan value is updated.
void TDBP::CalcWD(TIndDblList*, TIndDblList*, TIndDblList*) {
  TParticipant* owner = Member();
  // 1.
  TDBP* topUp = nullptr;
  // Step 10 reads the other plan's pension pays as they stand at that moment, so the result
  // depends on that plan having been projected already.
  if (isTopUp && TopUpDBPID > 0 && md) topUp = ItemAs<TDBP>(md->FindByID(TopUpDBPID));
  // A plan that topped up itself would subtract its own pension and end at zero.
  if (topUp == this) topUp = nullptr;
  if (!RetWD) return;
  RetWD->ClearPays();
  for (TFinItem* t : {TaxInc, TaxInc1})
    if (t && t->Pays())
      for (TPay* p : *t->Pays()) p->SetNomVal(0);
  const bool calculated = BenInpType == 1;
  const std::int32_t endYear = YearOf(dtEnd());
  double S = 0, M = 0, months = 0;
  bool capped = false;
  // 2. The calculated pension.
  if (owner && calculated) {
    months = ServiceMonths();
    // Whole years of service: 305 months is 25.4 years and counts as 25. The unrounded months are
    // kept for the years-of-service proration in step 5.
    S = std::round(months / 12);
    double B = 0;
    if (BenCalcType == 3) {
      // Yearly benefit per year of service. M stays 0 on this path, which is why the cap in step 6
      // leaves out BenCalcType 3.
      B = FlatBen * 12;
    } else {
      // Past and projected earnings are added together by year, so a year present in both sources
      // counts once with the sum.
      TIndDblList earn;
      if (PastInc && PastInc->Pays())
        for (TPay* p : *PastInc->Pays()) earn.PutVal(p->Year(), earn.GetVal(p->Year()) + p->Val());
      if (ylEmpIncome)
        for (int i = 0; i < ylEmpIncome->Count(); ++i)
          earn.PutVal(ylEmpIncome->Items(i)->Ind, earn.GetVal(ylEmpIncome->Items(i)->Ind) + ylEmpIncome->Items(i)->Val);
      std::vector<std::pair<std::int32_t, double>> years;
      if (!earn.Empty()) {
        // Only years inside both the membership and the earnings range count. Years without an
        // earnings entry are skipped and do not lower the average.
        const std::int32_t from = std::max(YearOf(PlnStartDt), earn.FirstInd());
        const std::int32_t to = std::min(YearOf(PlnEndDt), earn.LastInd());
        for (std::int32_t y = from; y <= to; ++y)
          if (earn.Contains(y)) years.push_back({y, earn.GetVal(y)});
      }
      // Keeps the latest IncFinal years; with fewer on record, all of them are averaged.
      if (BenCalcType == 1 && IncFinal > 0 && std::int32_t(years.size()) > IncFinal)
        years.erase(years.begin(), years.end() - IncFinal);
      if (BenCalcType == 2 && IncBest > 0 && std::int32_t(years.size()) > IncBest) {
        // Puts the highest earnings first, so the resize keeps the best years: from 50,000, 60,000
        // and 55,000 with IncBest 2, the average is 57,500. Equal earnings keep their year order.
        std::stable_sort(years.begin(), years.end(), [](auto& a, auto& b) { return a.second > b.second; });
        years.resize(std::size_t(IncBest));
      }
      double E = 0;
      for (auto& y : years) {
        E += y.second;
        M += MaxBenKoef(y.first);
      }
      // Averaging M over the same chosen years keeps the maximum comparable with E. With no years
      // both stay 0 and the division is avoided.
      if (!years.empty()) {
        E = std::round(E / double(years.size()));
        M = std::round(M / double(years.size()));
      }
      B = md ? CalcTwoTierValue(YearOf(PlnEndDt), &md->GovInflRate(), E, BenBSalRate / 100, BenESalRate / 100) : 0;
      if (Contrib && M < B) {
        B = M;
        capped = true;
      }
      lSpecProps->SetValue("PENINC", FloatToStrDot(E));
    }
    // The qualified call goes straight to TFinItem::SetValue, past any override in the child's
    // class. P is read back from the child below, so calculated and entered pensions share the
    // rest of the path.
    RetWD->TFinItem::SetValue(ApplyServYears(S, B));
  }
  // 3.
  double P = RetWD->Value();
  const std::int32_t startYear = CalcWDSTARTYear();
  // The clamp keeps the month valid for EncodeDate; the pension starts on the first of that month.
  const TDateTime startDate = EncodeDate(startYear, std::clamp(CalcWDSTARTMonth(), 1, 12), 1);
  RetWD->SetdtStart(startDate);
  // Without an owner this equals endYear, so no pension year is treated as a survivor year.
  const std::int32_t le = owner ? owner->LifeExpYear() : endYear;
  std::size_t manualAt = 0;
  // Each call uses up one ManualBenefits entry, so it must run exactly once per survivor year, in
  // year order. After the entries run out, SuccPostVal applies as a percentage: 60 turns 20,000
  // into 12,000.
  auto survivorValue = [&](double v) {
    if (ManualBenefCalc && manualAt < ManualBenefits.size()) return ManualBenefits[manualAt++];
    return v * SuccPostVal / 100;
  };
  if (isOverride) {
    // 4. The pension entered by year.
    const std::size_t n = endYear >= startYear ? std::size_t(endYear - startYear + 1) : 0;
    // Read before the resize, so a short list is extended with its last value: for three years,
    // 100 and 120 become 100, 120, 120. A longer list is cut to the pension years.
    const double fill = OverrideVals.empty() ? 0 : OverrideVals.back();
    OverrideVals.resize(n, fill);
    std::int32_t pos = 0;
    for (std::int32_t y = startYear; y <= endYear; ++y) {
      const TPay* own = Ownership ? Ownership->PayByYear(y) : nullptr;
      if (!own) continue;
      double v = OverrideVals[std::size_t(y - startYear)];
      if (y > le) v = survivorValue(v);
      std::int32_t rule = 0;
      double rv = 0;
      // The index counts pays created, while the value above is picked by calendar distance from
      // startYear; the two drift apart when a year has no ownership pay.
      GetBenPayRule(pos++, rule, rv);
      auto p = std::make_unique<TPay>(y);
      DpCopyPayers(p.get(), own);
      p->SetRuleNo(rule + 1);
      p->SetRuleVal(rv);
      p->SetNomVal(v);
      RetWD->AddPay(std::move(p));
    }
  } else {
    // 5. The early-retirement reduction.
    if (calculated && owner) {
      // U is the date from which the pension is unreduced. The rules below can only pull it
      // earlier or set a proration factor f.
      TDateTime U = NormRetDt;
      double f = 1;
      const double A = owner->AgeInDate(startDate);
      if (isErbUr0) U = std::min(U, owner->BirthdayDate(std::int32_t(ErbUrAge0)));
      if (isErbUr3) {
        // Enough service removes the reduction by moving U to the start. Otherwise the pension is
        // prorated: 300 months against 30 required years gives 25 / 30, about 0.83.
        if (S >= ErbUrYears3) U = startDate;
        else if (ErbUrYears3 > 0) f = (months / 12) / ErbUrYears3;
      }
      if (isErbUr2) {
        // Age plus service is measured against a target: 55 + 25 against 85 gives 80 / 85, about
        // 0.94. This replaces any f set by the service rule above.
        if (A + S < ErbUrFactor2 && U > startDate) f = (A + S) / ErbUrFactor2;
        else U = std::min(U, owner->BirthdayDate(std::int32_t(ErbUrAge2)));
      }
      if (isErbUr1 && A >= ErbUrAge1 && S >= ErbUrYears1) U = std::min(U, owner->BirthdayDate(std::int32_t(ErbUrAge1)));
      if (U > startDate || isErbUr3) {
        // A proration factor takes the place of the monthly cut; the two are never combined.
        if (f != 1) {
          P *= f;
        } else if (U > startDate) {
          // The rates are percent per month. If the start is 24 months before at1 and U is 36
          // months after it, rates of 0.5 and 0.25 cut 12 + 9 = 21 percent, so 30,000 becomes
          // 23,700.
          const TDateTime at1 = owner->BirthdayDate(std::int32_t(ErbAge1));
          double cut = 0;
          if (U > at1 && at1 > startDate)
            cut = ErbRate1 * std::round(MonthFractionsBetween(startDate, at1)) +
                  ErbRate2 * std::round(MonthFractionsBetween(at1, U));
          else
            cut = ErbRate2 * std::round(MonthFractionsBetween(startDate, U));
          P = std::max(0.0, P * (1 - cut / 100));
        }
      }
      FullBenDt = U;
    }
    // 6. The pension pays.
    const double maxPension = ApplyServYears(S, M);
    // An entered pension leaves S and M at 0 and a flat benefit leaves M at 0, so neither has a
    // maximum to compare with.
    const bool capByMax = calculated && Contrib && BenCalcType != 3;
    double value = P;
    for (std::int32_t y = startYear; y <= endYear; ++y) {
      const TPay* own = Ownership ? Ownership->PayByYear(y) : nullptr;
      if (!own) continue;
      double v = value;
      if (capByMax && (v > maxPension || capped)) v = std::round(maxPension);
      // Applied after the cap, so the survivor's percentage is taken from the capped pension.
      if (y > le) v = survivorValue(v);
      std::int32_t rule = 0;
      double rv = 0;
      GetBenPayRule(y, rule, rv);
      auto p = std::make_unique<TPay>(y);
      DpCopyPayers(p.get(), own);
      p->SetRuleNo(rule + 1);
      p->SetRuleVal(rv);
      p->SetNomVal(v);
      RetWD->AddPay(std::move(p));
    }
  }
  // 7. The taxable income of the pension.
  if (TaxInc1 && RetWD->Pays())
    for (TPay* p : *RetWD->Pays()) {
      TPay* t = TaxInc1->PayByYearEx(p->Year());
      DpCopyPayers(t, p);
      t->SetNomVal(p->FullVal());
    }
  // 8. The plan value.
  if (DBPCommute) DBPCommute->ClearPays();
  // 0 matches no ownership year, so without a transfer date the value is never commuted.
  const std::int32_t commuteYear = DBPCommute && DBPCommute->TransferDate > 0 ? YearOf(DBPCommute->TransferDate) : 0;
  TFinItem* add = FindAddContrib();
  if (Ownership && Ownership->Pays()) {
    TPay* prev = nullptr;
    for (TPay* p : *Ownership->Pays()) {
      const std::int32_t y = p->Year();
      // The first ownership year takes ConCurVal as it is. Later years grow the previous value by
      // SuccVal0 percent and add contributions: 10,000 at 4 percent plus 600 gives 11,000.
      double v = ConCurVal;
      if (prev)
        v = prev->NomVal() * (1 + SuccVal0 / 100) + (Contrib ? Contrib->NomValByYear(y) : 0) +
            (add ? add->NomValByYear(y) : 0);
      if (y == commuteYear && DBPCommute) {
        // Later years build on this zero, so only contributions after the transfer can raise the
        // value again.
        v = 0;
        const bool port = DBPCommute->PortID > 0 && md && md->FindByID(DBPCommute->PortID);
        const bool lira = DBPCommute->LIRAID > 0 && md && md->FindByID(DBPCommute->LIRAID);
        // An amount whose target account cannot be found is reset, and the EncodeSpecProps call
        // below follows so that the item's properties can match.
        if (!port) DBPCommute->PortValue = 0;
        if (!lira) DBPCommute->LIRAValue = 0;
        if (port) {
          TPay* cp = DBPCommute->PayByYearEx(y);
          DpCopyPayers(cp, p);
          cp->SetNomVal(DBPCommute->PortValue);
        }
        DBPCommute->EncodeSpecProps();
      }
      p->SetNomVal(v);
      // Growth reads the previous pay's value, so the zeroing of payout years has to wait for the
      // separate loop in step 9.
      prev = p;
    }
    // 9. Unless the member dies before retirement, the value is paid out as pension.
    if (!DiesPreRet())
      for (TPay* p : *Ownership->Pays()) {
        // A disabled or zero pension pay leaves the plan value standing. From the member's life
        // expectancy year on, it is cleared regardless.
        const TPay* wd = RetWD->PayByYear(p->Year());
        if ((wd && wd->Enabled() && wd->NomVal() != 0) || (owner && p->Year() >= le)) p->SetNomVal(0);
      }
  }
  // 10. A top-up plan pays what the other plan does not.
  if (topUp && topUp->RetWD && RetWD->Pays())
    for (TPay* p : *RetWD->Pays())
      p->SetNomVal(std::max(0.0, p->NomVal() - topUp->RetWD->NomValByYear(p->Year())));
}

// The inherited totals must come first, because the rest adjusts TotalIncome and TotalExpense in
// place.
void TDBP::CalcTotals() {
  TRetPlan::CalcTotals();
  TParticipant* owner = Member();
  if (isCPP && owner && md && TotalIncome && TotalIncome->Pays()) {
    // CppVal and CppFac are percentages; CppType decides which one applies.
    const double k = (CppType == 0 ? CppVal : CppFac) / 100;
    TFinItemList govs;
    md->FindByClassOwned(&govs, {ItemClassOf(icl::TOAS_CPP)}, owner->ID, false);
    auto* gov = govs.Empty() ? nullptr : ItemAs<TOAS_CPP>(govs[0]);
    if (gov && gov->CPP) {
      const std::int32_t age = StrToIntDef(gov->CPP->SpecProps().Values("AGE"), 65);
      // Deduction starts with the whole calendar year of that birthday, not with its month.
      const std::int32_t from = YearOf(owner->BirthdayDate(age));
      for (TPay* p : *TotalIncome->Pays()) {
        if (p->Year() < from) continue;
        // For a CppType other than 0, the years in which the member is 64 or younger stay
        // unreduced, even if the government pension has begun.
        if (CppType != 0 && owner->AgeInYear(p->Year()) <= 64) continue;
        const TPay* cp = gov->CPP->PayByYear(p->Year());
        const double cpp = cp ? cp->Val() : 0;
        // With a pension of 30,000, a government pension of 12,000 and k of 0.5, 24,000 remains.
        // The floor stops a large government pension from making the income negative.
        p->SetNomVal(std::max(0.0, p->NomVal() - cpp * k));
      }
    }
  }
  if (TFinItem* add = FindAddContrib(); add && TotalExpense && add->Pays())
    for (TPay* p : *add->Pays()) {
      // A year already in the totals is increased; a missing one gets a clone, so the contribution
      // child keeps its own pay.
      if (TPay* t = TotalExpense->PayByYear(p->Year())) t->SetNomVal(t->NomVal() + p->NomVal());
      else TotalExpense->AddPay(p->Clone());
    }
  // What this year's expense holds is what has been paid so far.
  if (TotalExpense)
    if (TPay* t = TotalExpense->PayByYear(CurYear)) t->SetValTd(t->NomVal());
}

// Clears the three payout children before testing for death, so results of an earlier run vanish
// when the member survives. SuccType then selects one payout: 0 inherited, 1 insurance, 2
// government survivor pension.
void TDBP::Transfer() {
  // 1. A life insurance or a government survivor pension pays outside the estate's will
  // accounts; otherwise the beneficiaries take their entry's accounts.
  for (TFinItem* c : {LumpSumm, Insurance, GovernmentPension})
    if (c) c->ClearPays();
  const bool outsideWill = SuccType == 1 || SuccType == 2;
  for (TFinItem* c : {RetBeneficiaries, Beneficiaries1})
    if (c) c->SetAccounts(outsideWill || !c->Entry() ? std::string() : c->Entry()->Accounts);
  // 2.
  if (!DiesPreRet() || !Ownership || !Ownership->Pays() || Ownership->Pays()->Empty()) return;
  TParticipant* owner = Member();
  if (!owner) return;
  TBenefList* act = Ownership->BenefsAct();
  // Only the first entry of the beneficiary list is used for the payout.
  const TBenef* B = act && act->Count() > 0 ? act->Get(0) : nullptr;
  const bool hasBenefs = B && B->Count() > 0;
  // The last ownership year serves as the year of death from here on.
  const std::int32_t lastYear = Ownership->Pays()->Last()->Year();
  if (SuccType == 0) {
    // 3.
    TRetPlan::Transfer();
  } else if (SuccType == 1 && Insurance) {
    // 4.
    auto p = std::make_unique<TPay>(hasBenefs ? lastYear + 1 : lastYear);
    // Named beneficiaries are paid in the year after the last ownership year, by their shares;
    // otherwise the member gets all of it in that last year, 2041 as against 2040.
    if (hasBenefs)
      for (int i = 0; i < B->Count(); ++i) p->AddShare(B->Get(i)->Party, B->Get(i)->Share);
    else
      p->AddShare(owner, 100);
    p->SetNomVal(SuccVal1);
    Insurance->AddPay(std::move(p));
    // Paid to named beneficiaries it follows the entry's accounts; paid to the member it falls
    // into the estate as insurance proceeds.
    Insurance->SetAccounts(hasBenefs ? (Insurance->Entry() ? Insurance->Entry()->Accounts : std::string())
                                     : std::string("APROB,INSEST"));
  } else if (SuccType == 2 && hasBenefs && GovernmentPension && md) {
    // 5.
    TParticipant* partner = md->GetPartnerByTaxStatus(owner->ID, lastYear, {1, 2});
    // The survivor pension is paid only if the partner is also one of the beneficiaries; otherwise
    // no pays are made.
    bool among = false;
    for (int i = 0; partner && i < B->Count(); ++i) among = among || B->Get(i)->Party == partner;
    if (partner && among) {
      const std::int32_t to = partner->LifeExpYear();
      // Runs through the partner's life expectancy year; a partner who does not outlive lastYear
      // gets no pays.
      for (std::int32_t y = lastYear + 1; y <= to; ++y) {
        auto p = std::make_unique<TPay>(y);
        p->AddShare(partner, 100);
        p->SetRuleNo(2);
        p->SetRuleVal(0);
        p->SetNomVal(SuccVal1);
        GovernmentPension->AddPay(std::move(p));
      }
      GovernmentPension->SetdtStart(EncodeDate(lastYear + 1, 1, 1));
      GovernmentPension->SetdtEnd(partner->LifeExp);
    }
  }
}

}  // namespace zq

// Taxable income and family benefits of the Canadian personal engine: each person's total and net
// income posted, an unusable capital gains deduction given back, non-capital losses limited and
// carried, taxable income and a first federal tax by brackets; the Canada child benefit, the child
// and adult disability benefits and the provincial child benefits; then the final runs of the
// returns.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// Non-capital losses are carried forward for this many years after the projection's start year.
constexpr std::int32_t kLossCarryYears = 20;

// The account of each province's child benefit (the provinces without one have none).
struct TProvBenefitAccount {
  std::int32_t Province;
  TKXAcc Slot;
};
constexpr TProvBenefitAccount kProvBenefitAccounts[] = {
    {885, kaI1_FM_GP_ACFB},  {886, kaI1_FM_GP_BCCOB}, {888, kaI1_FM_GP_NBCTB},  {889, kaI1_FM_GP_NLCB},
    {890, kaI1_FM_GP_NSCB},  {892, kaI1_FM_GP_OCB},   {894, kaI1_FM_GP_QCAP},   {5613, kaI1_FM_GP_NWTCB},
    {5614, kaI1_FM_GP_NUCB}, {5615, kaI1_FM_GP_YCB}};

void TaxableSumIn(TAccountDate* Date, std::int32_t PeopleID, double Value) {
  if (Date) Date->SumVal(PeopleID, Value);
}

int BirthYearAndMonth(const TParty* P, int& Month) {
  int y = 0, d = 0;
  DecodeDate(P->Birthday(), y, Month, d);
  return y;
}

// The rate and base figures of the child benefit for a number of children (one to four or more).
struct TCCBFigures {
  const TTaxOverTimeValue* Rate1;
  const TTaxOverTimeValue* Rate2;
};

TCCBFigures CCBFiguresFor(std::int32_t Children) {
  switch (std::clamp(Children, 1, 4)) {
    case 1: return {&CCBRate1Child1, &CCBRate2Child1};
    case 2: return {&CCBRate1Child2, &CCBRate2Child2};
    case 3: return {&CCBRate1Child3, &CCBRate2Child3};
    default: return {&CCBRate1Child4, &CCBRate2Child4};
  }
}

}  // namespace

TCGTypeSet TKXEngine::CGDeductibleKinds() { return TCGTypeSet{T_CGD, T_CGSHD, T_CGD50, T_CGTWD}; }

// ---------------------------------------------------------------------------------------------
// The child benefit calculators

double TKXEngine::CCBReduction(std::int32_t Children, double Income, const TTaxYear& Tax) {
  const TCCBFigures f = CCBFiguresFor(Children);
  const double t1 = Tax(CCBThreshold1), t2 = Tax(CCBThreshold2);
  const double rate1 = Tax(*f.Rate1);
  // What the first rate has reduced at the second threshold, from the year's own thresholds, so
  // that the benefit runs on without a step at the second threshold.
  if (Income > t2) return (Income - t2) * Tax(*f.Rate2) + (t2 - t1) * rate1;
  if (Income > t1) return (Income - t1) * rate1;
  return 0;
}

void TKXEngine::AddChildAmounts(const TChildMonths& C, double PrevUnder6, double Under6,
                                double PrevSix17, double Six17, double& SumUnder6, double& SumSix17) {
  const int m = C.BirthMonth, a = C.AgeAtStart;
  const double first = C.FirstHalf, second = C.SecondHalf;
  // The months of the second half before the birthday (the first month paid taken into account).
  const double beforeBirthday = std::max(0, m - std::max(0, C.StartMonth - 7) - 7);
  if (C.BornInYear) {
    if (m > 6)
      SumUnder6 += Under6 * std::min(second, 13.0 - m) / 12;
    else
      SumUnder6 += PrevUnder6 * std::min(first, 7.0 - m) / 12 + Under6 * std::min(second, 13.0 - m) / 12;
  } else if (a == 5) {
    if (m > 6) {
      SumUnder6 += PrevUnder6 * first / 12 + Under6 * beforeBirthday / 12;
      SumSix17 += Six17 * std::min(second, 13.0 - m) / 12;
    } else {
      SumUnder6 += PrevUnder6 * std::max(0, m - C.StartMonth) / 12;
      SumSix17 += PrevSix17 * std::min(first, 7.0 - m) / 12 + Six17 * second / 12;
    }
  } else if (a == 17) {
    if (m > 6)
      SumSix17 += PrevSix17 * first / 12 + Six17 * beforeBirthday / 12;
    else
      SumSix17 += PrevSix17 * std::max(0, m - C.StartMonth) / 12;
  } else if (a >= 6 && a <= 16) {
    SumSix17 += PrevSix17 * first / 12 + Six17 * second / 12;
  } else if (a >= 0 && a <= 4) {
    SumUnder6 += PrevUnder6 * first / 12 + Under6 * second / 12;
  }
}

// ---------------------------------------------------------------------------------------------
// Taxable income

void TKXEngine::TaxableIncomeForPerson() {
  TKXPersonRec* R = CurPersonRec;
  const auto bal = [this](const char* a) { return CurPartyBalanceValue(a, false); };
  TBalance& b = *Model->Balance;

  // Totals.
  b.FindOrAdd("TI1_TTLI")->FindOrAdd(CurYear)->SumVal(CurPersonID, R->TotalIncome);
  if (TAccountDate* ni = AD(kaTI1_NI)) ni->SetVal(CurPersonID, R->NetIncome);
  if (CurParticipant) CurParticipant->NetIncomeVals.PutVal(CurYear, std::nearbyint(R->NetIncome));
  AddTaxLine("P236", 1025, 0, R->NetIncome);
  ApplyIncomePercentItems("6239", R->TotalIncome);
  ApplyIncomePercentItems("6240", R->NetIncome);

  // The shares of income the first year does not prorate.
  R->Entry8997Share = 0;
  if (R->TotalIncome != 0) {
    R->Entry8997Share = bal("-8997") / R->TotalIncome;
    const TCGManager* cg = b.GetPartyCGManager(CurPersonID);
    const double gains = cg ? cg->Sum(false, true, TCGTypeSet{T_CGTW}, false) : 0;
    R->NonProratedIncomeShare = (bal("TI_NPR") + bal("-8997") + CurPartyValueIn(AD(kaTI1_CGL)) +
                                 R->PensionTaxWithheld + gains) /
                                R->TotalIncome;
  } else {
    R->NonProratedIncomeShare = 0;
  }
  R->NonProratedIncomeShare = std::min(1.0, R->NonProratedIncomeShare);

  // The losses brought in, once at the start of the run.
  if (YearIndex == 0) {
    if (!AD(kaTD_BL)) {
      TAccount* bl = Acc(kaTD_BL) ? Acc(kaTD_BL) : b.FindOrAdd("TD_BL");
      YearAcc[kaTD_BL] = bl;
      YearDate[kaTD_BL] = bl->FindOrAdd(CurYear);
    }
    AD(kaTD_BL)->SumVal(CurPersonID, bal("862"));
  }

  // A capital gains deduction above net income is given back.
  R->CapitalGainsDeduction = CurPartyValueIn(CGDeductionWork.get());
  if (R->NetIncome < R->CapitalGainsDeduction) {
    double r2 = 0, r1 = 0;
    if (TCGManager* cg = b.GetPartyCGManager(CurPersonID))
      cg->BackReduction(R->CapitalGainsDeduction - R->NetIncome, CGDeductibleKinds(), true, r2, r1);
    CGDeductionWork->SumVal(CurPersonID, -r1);
    R->CapitalGainsDeduction -= r1;
    if (b.adCGCredit)
      if (const TAccountVal* v = b.adCGCredit->Find(CurPersonID)) {
        b.adCGCredit->PutVal(CurPersonID, v->fVal + r2);
        SetCurPartyBalanceValue("CGExemp", v->fVal);
      }
    b.FindOrAdd("CGDADec")->FindOrAdd(CurYear)->SumVal(CurPersonID, -r2);
  }

  // Non-capital losses within the room of the year; the rest carried while losses still carry.
  if (TAccountDate* bl = AD(kaTD_BL))
    if (const TAccountVal* v = bl->Find(CurPersonID)) {
      const double room = R->NetIncome - CurPartyValueIn(AD(kaTD_TI)) - CurPartyValueIn(CGDeductionWork.get());
      if (v->fVal > 0 && v->fVal > room) {
        const double excess = room > 0 ? v->fVal - room : v->fVal;
        if (CurYear < std::int32_t(zq::CurYear) + kLossCarryYears && Acc(kaTD_BL))
          Acc(kaTD_BL)->FindOrAdd(CurYear + 1)->SumVal(CurPersonID, excess);
        bl->PutVal(CurPersonID, v->fVal - excess);
      }
    }

  R->OtherPaymentsDeduction = bal("811") + R->FederalSupplements;
  R->NorthernResidents = bal("1543") + bal("1544");
  if (TaxOutputOn) {
    AddTaxLine("P240_0", 0, 1, 0);
    AddTaxLine("P248", 544, 0, bal("863"));
    AddTaxLine("P249", 544, 0, R->SecurityOptionsDeduction);
    AddTaxLine("P250", 544, 0, R->OtherPaymentsDeduction);
    AddTaxLine("P252", 544, 0, CurPartyValueIn(AD(kaTD_BL)));
    AddTaxLine("P253", 544, 0, R->NetCapitalLossesUsed);
    AddTaxLine("P254", 544, 0, R->CapitalGainsDeduction);
    AddTaxLine("P255", 544, 0, R->NorthernResidents);
    AddTaxLine("P256", 546, 0, bal("1450") * 0.15 + bal("1452") + bal("865") + bal("864"));
    AddTaxLine("P257", 1572, 0,
               CurPartyValueIn(AD(kaTD_TI)) + CurPartyValueIn(AD(kaTD_BL)) +
                   CurPartyValueIn(CGDeductionWork.get()) + R->NetTaxableCapitalGains);
  }

  // Taxable income: posted as it is, below 0 too; the record holds no negative amount.
  const double T = R->NetIncome - CurPartyValueIn(CGDeductionWork.get()) - CurPartyValueIn(AD(kaTD_TI)) -
                   CurPartyValueIn(AD(kaTD_BL)) - R->NetTaxableCapitalGains - R->FederalSupplements;
  if (TAccountDate* ti = AD(kaTI1)) ti->SetVal(CurPersonID, T);
  R->TaxableIncome = std::max(0.0, T);
  AddTaxLine("P260", 1025, 1, R->TaxableIncome);
  AddTaxLine("", 0, 0, 0);

  // The first federal tax, by the brackets.
  R->FederalTax = FederalBracketTax(R->TaxableIncome);
  if (TAccountDate* f = AD(kaE1_IT_T1_F)) f->SetVal(CurPersonID, R->FederalTax);
  R->BracketTax = R->FederalTax;
  const double splitIncomeTax = bal("T1206s5");
  if (TaxOutputOn) {
    AddTaxLine("P34", 1025, 0, R->FederalTax);
    AddTaxLine("P38", 1025, 0, R->TOSIApplies ? splitIncomeTax : 0);
  }
  R->FederalTax += splitIncomeTax;
}

// ---------------------------------------------------------------------------------------------
// Family benefits

void TKXEngine::FamilyBenefitsForPerson() {
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  const TModelInfoRec* info = Model->PModelInfo();
  const std::int32_t taxOpt = info ? info->TaxOpt : 0;
  const bool firstYear = CurYear == std::int32_t(zq::CurYear);
  ChildrenUnder18 = ChildrenUnder6 = Children4To16 = ChildrenDisabledOrInFirm = DisabledChildren = 0;
  double under6 = 0, six17 = 0, disability = 0;

  // A single parent (tax status 4) shares the children with the other living principal.
  const bool singleParentShares = P && P->TaxStatus(CurYear) == 4 && (taxOpt & 0x200) != 0;
  TParticipant* otherParent = nullptr;
  if (singleParentShares)
    for (int i = 0; i < Model->Participants.Count() && !otherParent; ++i) {
      TParticipant* q = Model->Participants.Get(i);
      if (q && q != P && q->fStatus == 1 && q->LifeExpYear() >= CurYear) otherParent = q;
    }

  const bool principal = P && P->fStatus == 1;
  if ((taxOpt & 0x100) != 0 && P &&
      (P == LowestIncomePrincipal || otherParent || (PrincipalCount == 1 && principal))) {
    const TTaxYear now = TaxYear(), prev{Model, CurYear - 1};
    for (int i = 0; i < Model->Participants.Count(); ++i) {
      const TParticipant* c = Model->Participants.Get(i);
      if (!c || c->fStatus != 2 || c->fRelStatus != 4 || c->TaxStatus(CurYear) != 5) continue;
      int m = 1;
      const int born = BirthYearAndMonth(c, m);
      if (born > CurYear) continue;
      TChildMonths months;
      months.AgeAtStart = c->AgeInTheBeginningOfTheYear(CurYear);
      months.BirthMonth = m;
      months.BornInYear = born == CurYear;
      months.StartMonth = StartMonth;
      months.FirstHalf = FirstHalfMonths;
      months.SecondHalf = SecondHalfMonths;
      const int a = months.BornInYear ? 0 : months.AgeAtStart;
      AddChildAmounts(months, prev(CCBMaxUnder6), now(CCBMaxUnder6), prev(CCBMax6To17), now(CCBMax6To17),
                      under6, six17);
      if (a >= 4 && a <= 16) ++Children4To16;
      if (a <= 17) ++ChildrenUnder18;
      if (a <= 5) ++ChildrenUnder6;
      if (a <= 17 && (c->fDisabled || c->fInFirm)) ++ChildrenDisabledOrInFirm;
      if (a <= 17 && c->fDisabled) {
        ++DisabledChildren;
        // The disability amount follows the months of the under-6 amount of a child born in the
        // year, of the 6-to-17 amount at 17, and the two halves of the benefit year otherwise.
        double d6 = 0, d17 = 0;
        if (months.BornInYear) {
          AddChildAmounts(months, prev(CDBMax), now(CDBMax), 0, 0, d6, d17);
        } else if (a == 17) {
          AddChildAmounts(months, 0, 0, prev(CDBMax), now(CDBMax), d6, d17);
        } else {
          d6 = prev(CDBMax) * FirstHalfMonths / 12 + now(CDBMax) * SecondHalfMonths / 12;
        }
        disability += d6 + d17;
      }
    }
  }

  // The family income: this year's in the first year, else last year's.
  const auto otherNetIncome = [&](std::int32_t Year, bool Working) {
    const std::int32_t id = R->Spouse ? R->Spouse->ID : otherParent ? otherParent->ID : -1;
    if (id == -1) return 0.0;
    if (Working) return R->Spouse ? (SpouseRec ? SpouseRec->NetIncome : 0.0) : PartyValueIn(AD(kaTI1_NI), id);
    return Model->Balance->FindVal("TI1_NI", Year, id, 0);
  };
  FamilyNetIncome = R->NetIncome + otherNetIncome(CurYear, true);
  const double income = firstYear ? FamilyNetIncome
                                  : CurPartyPrevYearBalanceValue("TI1_NI", false) + otherNetIncome(CurYear - 1, false);

  const TTaxYear now = TaxYear();
  double ccb = std::max(0.0, under6 + six17 - CCBReduction(ChildrenUnder18, income, now));
  double cdb = 0;
  if (DisabledChildren > 0)
    cdb = std::max(0.0, disability - std::max(0.0, income - now(CCBThreshold2)) *
                                         (DisabledChildren == 1 ? now(CDBRate1) : now(CDBRate2)));
  if (singleParentShares) {
    ccb /= 2;
    cdb /= 2;
  }
  for (TKXAcc s : {kaI1, kaI1_FM, kaI1_FM_GP}) TaxableSumIn(AD(s), CurPersonID, ccb + cdb);
  TaxableSumIn(AD(kaI1_FM_GP_CCB), CurPersonID, ccb);
  TaxableSumIn(AD(kaI1_FM_GP_CDB), CurPersonID, cdb);

  // The adult disability benefit.
  if (P && IsDisabledInYear(P) && P->AgeInYear(CurYear) >= 18 && P->AgeInYear(CurYear) <= 64) {
    const double thisYear = now(DisabilityBenefitMax), lastYear = TTaxYear{Model, CurYear - 1}(DisabilityBenefitMax);
    double B = 0;
    if (firstYear) {
      B = SecondHalfMonths * thisYear / 12;
      if (CurYear > 2024 && FirstHalfMonths != 0) B += FirstHalfMonths * lastYear / 12;
    } else {
      B = lastYear / 2 + thisYear / 2;
    }
    for (TKXAcc s : {kaI1, kaI1_FM, kaI1_FM_GP, kaI1_FM_GP_CNDB}) TaxableSumIn(AD(s), CurPersonID, B);
  }

  // The provincial child benefit.
  if (ChildrenUnder18 > 0) {
    FamilyWorkingIncome = R->EarnedIncome;
    if (R->Spouse)
      if (const TKXPersonRec* s = GetPersonRecord(R->Spouse->ID, true)) FamilyWorkingIncome += s->EarnedIncome;
    ProvBenefitProvince = CurResidence;
    if (HighestIncomePrincipal && Model->Residences)
      ProvBenefitProvince = Model->Residences->Find(HighestIncomePrincipal->ID, CurYear, true);
    double amount = ProvincialChildBenefitAmount(FamilyNetIncome);
    TAccount* calc = Acc(kaI1FMGPCTBCalc) ? Acc(kaI1FMGPCTBCalc) : Model->Balance->FindOrAdd("I1FMGPCTBCalc");
    calc->FindOrAdd(CurYear)->SetVal(CurPersonID, amount);
    if (firstYear) {
      amount = SecondHalfMonths * amount / 12;
      if (FirstHalfMonths != 0) {
        // Last year's amounts for the first half; the year comes back on every path.
        struct TYearBack {
          std::int32_t& Year;
          std::int32_t Saved;
          ~TYearBack() { Year = Saved; }
        } back{CurYear, CurYear};
        --CurYear;
        amount += ProvincialChildBenefitAmount(FamilyNetIncome) * FirstHalfMonths / 12;
      }
    } else {
      amount = calc->FindVal(CurYear - 1, CurPersonID) / 2 + amount / 2;
    }
    for (const TProvBenefitAccount& a : kProvBenefitAccounts)
      if (a.Province == ProvBenefitProvince) TaxableSumIn(AD(a.Slot), CurPersonID, amount);
    if (amount > 0)
      for (TKXAcc s : {kaI1, kaI1_FM, kaI1_FM_GP}) TaxableSumIn(AD(s), CurPersonID, amount);
  }
}

// ---------------------------------------------------------------------------------------------
// The pass and the final returns

void TKXEngine::RunTaxableIncome() {
  if (!YearPersons) return;
  FirstHalfMonths = SecondHalfMonths = 6;
  StartMonth = 1;
  if (CurYear == std::int32_t(zq::CurYear)) {
    StartMonth = int(zq::CurMonth);
    if (StartMonth > 6) {
      FirstHalfMonths = 0;
      SecondHalfMonths = 13 - StartMonth;
    } else {
      FirstHalfMonths = 7 - StartMonth;
    }
  }
  for (int i = 0; i < YearPersons->Count(); ++i) {
    CurPersonID = YearPersonID(i);
    CurParticipant = Model->GetParticipantByID(CurPersonID);
    if (!CurParticipant || CurParticipant->DoNotCalculateT1TaxesForYear(CurYear)) continue;
    CurPersonRec = GetPersonRecord(CurPersonID, true);
    SetResidenceAndSpouse();
    FinaliseGISForPerson();
    TaxableIncomeForPerson();
    FamilyBenefitsForPerson();
  }
}

void TKXEngine::RunFinalReturns(const TKXReturns& Returns) {
  if (!YearPersons) return;
  // Each person's own exclusion is taken by the tax totals (no tax, or the foreign tax); the
  // returns of the others run whatever the list's order.
  bool anyReturn = false;
  for (const TAccountVal* v : *YearPersons) {
    const TParticipant* p = Model->GetParticipantByID(v->PeopleID);
    if (p && !p->DoNotCalculateT1TaxesForYear(CurYear)) anyReturn = true;
  }
  if (!anyReturn) return;
  Returns(*this, false);
}

}  // namespace zq

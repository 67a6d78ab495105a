// The defined-contribution plan's members: its pre-conversion withdrawal child, the employer's
// formula on entered incomes, the last contribution year, the meltdown over both withdrawal
// children and the saved withdrawals.
#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

bool DcpIs(const TFinItem* Item, icl::TItemClassId Id) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(Id));
}

}  // namespace

void TDCP::RestoreManualWDPays() {}

void TDCP::AfterLoaded() {
  TLRIF::AfterLoaded();
  DCPWD = nullptr;
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->ItemClassNo == -30) DCPWD = c;
}

void TDCP::AfterNewCreated(TSharesList* slOwners) {
  TLRIF::AfterNewCreated(slOwners);
  ItemRETAUTOWD = true;
}

void TDCP::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  // As the registered plan does, except that the learning-plan children keep their dates.
  fStatus.Include(isDirty);
  SetdtStart(AStart);
  SetdtEnd(AEnd);
  std::int32_t empY = 0, ownPY = 0, ownDMax = 0, ownDDef = 0;
  CalcLastConYears(empY, ownPY, ownDMax, ownDDef);
  for (TFinItem* c : Children) {
    if (c == CausedBy || DcpIs(c, icl::TLLP)) continue;
    std::int32_t last = 0;
    const bool con = c == EmpCon || c == EmpConD || c == YourCon || c == YourConD;
    if (c == EmpCon || c == EmpConD) last = empY;
    else if (c == YourCon) last = ownPY;
    else if (c == YourConD) last = ownDDef;
    if (DcpIs(c, icl::TAnnuity)) {
      if (c->dtStart() < AStart) c->ShiftDate(AStart, c->dtEnd(), CausedBy, SoftMode);
    } else if (con) {
      if (c->dtStart() < AStart) c->ShiftDate(AStart, c->dtEnd(), CausedBy, SoftMode);
      if (YearOf(c->dtEnd()) > last) c->ShiftDate(c->dtStart(), EncodeDate(last, 1, 1), CausedBy, SoftMode);
    } else {
      c->ShiftDate(AStart, AEnd, CausedBy, SoftMode);
    }
  }
  CalcRates(true);
}

double TDCP::CalcEmpContribVal(const TIndDblList& Incomes, std::int32_t Year, bool, double Rate1, double Rate2,
                               double SalaryFactor) {
  TParticipant* c = FindContributor();
  if (!c) return 0;
  // Past years take the income the contributor entered for them.
  const double base = Year < CurYear ? c->IncomeVals.GetVal(Year) : Incomes.GetVal(Year) * SalaryFactor;
  if (base <= 0) return 0;
  return CalcTwoTierValue(Year, md ? &md->GovInflRate() : nullptr, base, Rate1, Rate2);
}

std::int32_t TDCP::CalcLastDCPConYear() {
  std::int32_t y = CalcLastRetPlanConYear();
  if (ylEmpIncome->Empty()) FindEmpIncome({601, 604, 602}, false, *ylEmpIncome);
  if (!ylEmpIncome->Empty()) y = std::min(y, ylEmpIncome->Items(ylEmpIncome->Count() - 1)->Ind);
  return y;
}

void TDCP::CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear, std::int32_t& OwnDMaxYear,
                            std::int32_t& OwnDDefYear) {
  EmpYear = OwnPcntYear = OwnDMaxYear = OwnDDefYear = CalcLastDCPConYear();
}

double TDCP::GetCurrentYearWithdrawals() {
  return TRetPlan::GetCurrentYearWithdrawals() + (DCPWD ? DCPWD->NomValByYear(CurYear) : 0);
}

// ---------------------------------------------------------------------------------------------
// Meltdown over both withdrawal children

TPay* TDCP::DCPWDPay(std::int32_t Year) {
  if (!DCPWD || !DCPWD->Pays()) return nullptr;
  if (TPay* p = DCPWD->PayByYear(Year)) return p;
  TPay* p = DCPWD->PayByYearEx(Year);
  p->SetNomVal(0);
  p->SetRuleNo(1);
  p->SetRuleVal(0);
  return p;
}

std::int32_t TDCP::GetFirstMeltdownYear() {
  std::int32_t y = std::max<std::int32_t>(CurYear, SubjectToMeltdownFirstYear);
  if (TFinItem* wd = DCPWD ? DCPWD : RetWD) y = std::max(y, YearOf(wd->dtStart()));
  return y;
}

std::int32_t TDCP::GetMeltdownFreq(std::int32_t& Month) {
  if (RetWD && YearOf(RetWD->dtStart()) <= CurYear) return TRetPlan::GetMeltdownFreq(Month);
  Month = 12;
  return 0;
}

TPay* TDCP::GetMeltdownWDPay(std::int32_t Year) {
  if (DCPWD && Year >= YearOf(DCPWD->dtStart()) && Year < YearOf(DCPWD->dtEnd())) {
    TPay* p = DCPWDPay(Year);
    if (p) p->SetProps("");
    return p;
  }
  return RetWD ? RetWD->PayByYear(Year) : nullptr;
}

void TDCP::ClearMeltdown() {
  if (!SubjectToMeltdown) return;
  bool any = false;
  for (TFinItem* wd : {RetWD, DCPWD})
    if (wd && wd->Pays())
      for (TPay* p : *wd->Pays())
        if (p->Year() >= SubjectToMeltdownFirstYear && p->Year() <= SubjectToMeltdownLastYear) {
          any = any || p->NomVal() > 0;
          p->SetNomVal(0);
        }
  if (any) ApplyRate();
}

void TDCP::SaveWDValues() {
  TRetPlan::SaveWDValues();
  if (!DCPWD || !DCPWD->Pays()) return;
  const std::int32_t start = RetWD ? YearOf(RetWD->dtStart()) : YearOf(DCPWD->dtEnd()) + 1;
  for (TPay* p : *DCPWD->Pays())
    if (p->Year() < start) lSavedWDValues->PutVal(p->Year(), p->NomVal());
}

void TDCP::RestoreWDValues() {
  TRetPlan::RestoreWDValues();
  if (!DCPWD) return;
  const std::int32_t end = YearOf(DCPWD->dtEnd());
  for (int i = 0; i < lSavedWDValues->Count(); ++i) {
    const auto* r = lSavedWDValues->Items(i);
    if (r->Ind >= end) break;
    if (TPay* p = DCPWDPay(r->Ind)) p->SetNomVal(r->Val);
  }
}

void TDCP::GetTransItemsEntryIDs(bool AllPossible, std::string& Text) {
  TLRIF::GetTransItemsEntryIDs(AllPossible, Text);
  if (!AllPossible && PlanTYPE == 0 && ApplyPBSARule) Text = "5098";
}

}  // namespace zq

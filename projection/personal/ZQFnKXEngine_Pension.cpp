// Canada and Quebec pension plan contributions of the Canadian personal engine: whether each
// person contributes this year, the contributions on employment and on self-employment earnings
// (base, enhanced and second contribution), their proration in the months around the end of
// contributions, and the posting of the employee contribution as an expense.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// Works out each person's pension plan contribution of the year and posts the employee's part as
// an expense. RunPensionContributions makes one person after another current for
// PensionContributionsForPerson, which gathers earnings and end dates, asks CppContributesThisYear
// whether the person contributes, and leaves the arithmetic to CalcCppFigures. The figures go into
// the person's record, while WorkValue2 carries the employee total to the posting. The record's
// IncomeGE must already hold this year's amount, which PortfolioYearForPerson sets.
constexpr std::int32_t kQuebecResidence = 894;
// The base part of a self-employed person's total contribution.
constexpr double kSelfEmployedBaseShare = 0.908257;

// A null item or one without properties reads as empty text, so callers fall back on their
// defaults.
std::string SpecValue(const TFinItem* Item, const std::string& Name) {
  return Item && Item->lSpecProps ? Item->lSpecProps->Values(Name) : std::string();
}

}  // namespace

// CppContributions at the base rate and CppEnhancedDeduction with the rest, second contribution
// included, add up to EmployeeTotal unless one is raised to 0. Pensionable and EmployeeTotal stay
// negative when earnings are below the exemption.
TKXEngine::TCppFigures TKXEngine::CalcCppFigures(const TCppInputs& In, const TTaxYear& Tax) {
  TCppFigures r;
  const std::int32_t year = Tax.Year;
  const bool quebec = In.Residence == kQuebecResidence;
  const double rate = Tax(quebec ? QPPRate : CPPRate);
  double exempt = CPPBasicExemption;
  double seExempt = exempt;
  double ympe = RoundToDecimals(Tax(YMPE), -2);
  double seYmpe = ympe;
  double yampe = YAMPE;
  const bool endsThisYear = In.EndDate > 0 && YearOf(In.EndDate) == year;
  if (endsThisYear) {
    // The month of the end counts in full: an end in June gives 6/12, so a ceiling of 60,000 and
    // an exemption of 3,500 become 30,000 and 1,750.
    const double share = MonthOf(In.EndDate) / 12.0;
    ympe *= share;
    exempt *= share;
    if (year == 2024) yampe *= share;
  }
  if (In.SelfEmploymentEnd > 0 && YearOf(In.SelfEmploymentEnd) == year) {
    const double share = MonthOf(In.SelfEmploymentEnd) / 12.0;
    seYmpe *= share;
    seExempt *= share;
    // One yampe serves both kinds of earnings here, so it must not be scaled a second time when
    // EndDate has already scaled it.
    if (year == 2024 && !endsThisYear) yampe *= share;
  }
  const double pensionable = std::min(ympe - exempt, In.Earnings - exempt);
  double employeeTotal = pensionable * rate / 2;
  const double seTotal = std::min(seYmpe - seExempt, In.SEEarnings - seExempt) * rate;
  const double seBase = seTotal * kSelfEmployedBaseShare;
  // The enhanced part is deductible in full and the base part by half: of a total of 1,000, the
  // base is 908.26 and the deduction 91.74 + 454.13 = 545.87.
  double seDeductible = (seTotal - seBase) + seBase / 2;
  double empYampe = yampe, seYampe = yampe;
  if (year >= 2025) {
    // Both ceilings start from amounts already prorated, so they need no share of their own.
    empYampe = YAMPEFactor * ympe;
    seYampe = YAMPEFactor * seYmpe;
  }
  double second = 0;
  if (year >= 2024) {
    if (In.Earnings >= ympe) {
      // The employee pays half the rate on the earnings between the two ceilings. With ceilings of
      // 70,000 and 73,000, earnings of 75,000 count for 3,000; the self-employed pay the full rate
      // on theirs.
      second = CPP2Rate / 2 * std::max(0.0, std::min(In.Earnings, empYampe) - ympe);
      employeeTotal += second;
    }
    if (In.SEEarnings >= seYmpe)
      seDeductible += CPP2Rate * std::max(0.0, std::min(In.SEEarnings, seYampe) - seYmpe);
  }
  const double baseRate = quebec ? QPPBaseRate : CPPBaseRate;
  const auto notNegative = [](double v) { return v < 0 ? 0.0 : v; };
  r.Pensionable = pensionable;
  r.EmployeeTotal = employeeTotal;
  r.CppSelfEmployedDeduction = notNegative(seDeductible);
  r.CppSelfEmployedEnhanced = notNegative(seTotal);
  r.CppContributions = notNegative(pensionable * baseRate);
  r.CppContributions2 = notNegative(seBase / 2);
  r.CppEnhancedDeduction = notNegative(pensionable * (rate / 2 - baseRate) + second);
  return r;
}

// Without income there is no contribution. With nothing in 1446 and 1445 the person contributes;
// otherwise only an item with ADDCONTRIB at 1, or an AGE not yet passed, keeps contributions
// going. EndDate is set even when the answer is false, because the caller may still use it. An end
// within this year still counts as contributing.
bool TKXEngine::CppContributesThisYear(const TFinItem* CppItem, TDateTime& EndDate) const {
  const TKXPersonRec* rec = CurPersonRec;
  const std::int32_t age = CurParticipant->AgeInYear(CurYear);
  bool contributes = false;
  if (!(rec->IncomeGE <= 0)) {
    if (CurPartyBalanceValue("1446", false) == 0 && CurPartyBalanceValue("1445", false) == 0)
      contributes = true;
    else if (CppItem)
      contributes = SpecValue(CppItem, "ADDCONTRIB") == "1" ||
                    StrToIntDef(SpecValue(CppItem, "AGE"), 65) >= age;
  }
  EndDate = CurParticipant->BirthdayDate(70);
  if (CppItem) {
    const std::string ageText = SpecValue(CppItem, "AGE");
    EndDate = CurParticipant->BirthdayDate(ageText.empty() ? 65 : StrToIntDef(ageText, 65));
    EndDate = StrToFloatDefDot(SpecValue(CppItem, "ConEndDate"), EndDate);
  }
  if (contributes && YearOf(EndDate) < CurYear) contributes = false;
  return contributes;
}

void TKXEngine::PensionContributionsForPerson() {
  TKXPersonRec* rec = CurPersonRec;
  CurResidence = Model->Residences ? Model->Residences->Find(CurPersonID, CurYear, true) : 0;
  FindSpouseRecord(CurParticipant, rec);
  SpouseRec = rec->SpouseID != -1 ? GetPersonRecord(rec->SpouseID, false) : nullptr;
  const double earnings = CurPartyValueIn(AD(kaTD_CPP1));
  WorkValue2 = earnings;
  const TFinItem* cppItem = CurParticipant->AgeInYear(CurYear) > 70
                                ? nullptr
                                : Model->FindByEntryIDOwned({1446}, CurPersonID);
  TDateTime endDate = 0;
  const bool contributes = CppContributesThisYear(cppItem, endDate);
  // Cleared first, so that a person who does not contribute keeps no figures from an earlier run.
  rec->CppContributions = rec->CppEnhancedDeduction = rec->CppSelfEmployedDeduction = 0;
  rec->CppContributions2 = rec->CppSelfEmployedEnhanced = 0;
  // A positive -8631 balance has the figures calculated for someone who does not contribute; the
  // posting below still requires contributes, so no expense follows.
  if (!contributes && !(CurPartyBalanceValue("-8631", false) > 0)) {
    WorkValue2 = 0;
  } else {
    TCppInputs in;
    in.Residence = CurResidence;
    in.Earnings = earnings;
    in.SEEarnings = CurPartyBalanceValue("TI_BUS", false) + CurPartyBalanceValue("-4833", false);
    // An item of entry 601 ending sooner ends contributions then; an item without an end date
    // does not.
    if (const TFinItem* e601 = Model->FindByEntryIDOwned({601}, CurPersonID))
      if (e601->fdtEnd > 0 && e601->fdtEnd < endDate) endDate = e601->fdtEnd;
    in.EndDate = endDate;
    if (const TFinItem* se = Model->FindByEntryIDOwned({-1791}, CurPersonID))
      if (se->fdtEnd > 0 && YearOf(se->fdtEnd) == CurYear) in.SelfEmploymentEnd = se->fdtEnd;
    const TCppFigures f = CalcCppFigures(in, TaxYear());
    WorkValue2 = f.EmployeeTotal;
    rec->CppSelfEmployedDeduction = f.CppSelfEmployedDeduction;
    rec->CppSelfEmployedEnhanced = f.CppSelfEmployedEnhanced;
    rec->CppContributions = f.CppContributions;
    rec->CppContributions2 = f.CppContributions2;
    rec->CppEnhancedDeduction = f.CppEnhancedDeduction;
  }
  if (CPPContribWork) CPPContribWork->SetVal(CurPersonID, rec->CppContributions);
  double paid = WorkValue2;
  if (CurYear == zq::CurYear) {
    TDateTime end = EncodeDate(CurYear, 12, 31);
    if (const TFinItem* e600 = Model->FindByEntryIDOwned({600}, CurPersonID))
      end = StrToFloatDefDot(SpecValue(e600, "RETDATE"), 0);
    // Only the posted expense is prorated in the first projection year; the figures in the record
    // stay as calculated.
    paid = ProrateFirstYear(EncodeDate(CurYear, 1, 1), end, paid);
  }
  // This also stops the negative employee total that earnings below the exemption give.
  if (!(paid <= 0) && contributes) {
    if (TAccountDate* d = AD(kaE1_CA_CPP)) {
      d->SumVal(CurPersonID, paid);
      d->AddFinItem(CurPersonID, paid, -1, true, -1);
    }
    if (TAccountDate* d = AD(kaE1_CA)) d->SumVal(CurPersonID, paid);
    if (TAccountDate* d = AD(kaE1)) d->SumVal(CurPersonID, paid);
  }
  if (CPPEnhancedWork) CPPEnhancedWork->SetVal(CurPersonID, rec->CppContributions2);
}

void TKXEngine::RunPensionContributions() {
  if (!YearPersons) return;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    const std::int32_t id = YearPersonID(i);
    TParticipant* p = Model->GetParticipantByID(id);
    if (!p || p->DoNotCalculateT1TaxesForYear(CurYear)) continue;
    CurPersonID = id;
    CurParticipant = p;
    CurPersonRec = GetPersonRecord(id, true);
    PensionContributionsForPerson();
  }
}

}  // namespace zq

// The Quebec return of the Canadian personal engine, first part: the income lines 101 to 199, the
// deductions 201 to 254, net income (256 to 279) and the deductions 287 to 298 that lead to
// taxable income (299). The first provincial pass runs it for a person of province 894 in place
// of a basic provincial tax; the ninth and tenth passes (ZQFnKXEngine_QuebecCredits.cpp,
// ZQFnKXEngine_QuebecContributions.cpp) take the return on from the record's copies of its lines.
//
// Each line goes two ways: as the tax line "PQ_<line>" and into the person's line table under its
// number, from which the later lines of the same return read it back. Nothing here is posted, so
// estimate and final runs compute the same figures.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// Tax-line display codes of the return.
constexpr std::uint16_t kIncomeCode = 1056, kTotalIncomeCode = 1073, kDeductionCode = 544,
                        kTotalDeductionsCode = 1584, kAdjustmentCode = 1072, kNetIncomeCode = 1057,
                        kTotalNetDeductionsCode = 1581;

}  // namespace

double TKXEngine::QuebecLine(std::int32_t PersonID, std::int32_t Line) const {
  const auto it = QuebecLines.find(PersonID);
  return it == QuebecLines.end() ? 0 : it->second.GetVal(Line);
}

double TKXEngine::QuebecResidenceFigure(const char* Name, bool* HasItem) const {
  if (HasItem) *HasItem = false;
  if (CurYear != zq::CurYear || !Model || !Model->Residences) return 0;
  const TFinItem* r = Model->Residences->FindItem(CurPersonID, CurYear);
  if (!r) return 0;
  if (HasItem) *HasItem = true;
  if (!r->lSpecProps) return 0;
  const double v = StrToFloatDefDot(r->lSpecProps->Values(Name), 0);
  return std::isfinite(v) ? v : 0;
}

void TKXEngine::QuebecIncomeAndDeductions() {
  TKXPersonRec* R = CurPersonRec;
  if (!R || !Model) return;
  const std::int32_t id = CurPersonID;
  TIndDblList& L = QuebecLinesOf(id);
  L.Clear();
  auto put = [&](std::int32_t Key, double V, std::uint16_t Code, std::uint8_t Kind = 0) {
    L.PutVal(Key, V);
    AddTaxLine("PQ_" + std::to_string(Key), Code, Kind, V);
    return V;
  };
  auto income = [&](std::int32_t Key, double V) { R->ProvTax += put(Key, V, kIncomeCode); };
  auto deduction = [&](std::int32_t Key, double V) { R->CreditTotal += put(Key, V, kDeductionCode); };
  auto bal = [this](const char* Name) { return CurPartyBalanceValue(Name, false); };
  auto line = [&L](std::int32_t Key) { return L.GetVal(Key); };
  const bool firstYear = CurYear == zq::CurYear;

  AddTaxLine("PQ_TX", 1, 1, 0);
  AddTaxLine("PQ_01", 1, 1, 0);

  // Income.
  R->QCEmploymentIncome = put(101, bal("TC_MPQ") + R->EmploymentIncome, kIncomeCode);
  R->ProvTax = R->QCEmploymentIncome;
  if (firstYear) income(105, QuebecCorrection(id));
  R->ProvBasicTax = R->ProvTax;
  income(107, R->OtherEmploymentIncome);
  R->QCOtherEmploymentIncome = line(107);
  income(111, Entry810Value(id));
  R->QCLine111 = line(111);
  income(114, Entry1447Value(id));
  income(119, SumEntries1445To1449(id));
  income(122, R->OtherPensions + R->RRSPIncome);
  R->QCPensionIncome = line(122);
  income(123, R->ElectedSplitPension);
  R->QCTransferredRetirementIncome = line(123);
  income(128, YearAccountValueOfParty(id));
  income(130, InterestIncomeOfParty(id));
  income(136, RentalIncomeOfParty(id));
  income(139, R->TaxableCapitalGains);
  income(142, R->SupportReceived);
  income(147, 0);  // no income of the engine belongs on this line
  income(148, NoValue(id));
  R->QCLine148 = line(148);
  // Every income the federal return counts is income here too. The lines above name its kinds;
  // what federal total income holds beyond them (an amount entered only as taxable income, say)
  // is other income. Quebec's own amounts (line 101's "TC_MPQ", line 105) and the income of
  // lines 164 and 278 are not federal income the lines above miss.
  const double named = R->ProvTax - bal("TC_MPQ") - (firstYear ? line(105) : 0) + R->OtherIncome +
                       R->PartnershipIncome + R->SelfEmploymentIncome + R->RDSPIncome;
  income(154, R->OtherIncome + MaxZero(R->TotalIncome - named));
  R->QCLine154 = line(154);
  income(164, R->PartnershipIncome + R->SelfEmploymentIncome);
  put(199, R->ProvTax, kTotalIncomeCode);

  // Deductions from total income.
  AddTaxLine("PQ_NID", 0, 1, 0);
  R->CreditTotal = 0;
  // The worker's deduction is a share of work income: a business loss larger than the wages makes
  // it nil, never a negative deduction.
  deduction(201, std::min(TaxYear()(QCWorkerDeductionMax),
                          MaxZero(QCWorkerDeductionRate * (Entry810Value(id) + R->EmploymentIncome + line(164)))));
  deduction(205, RPPDeductionValue(id));
  deduction(207, R->OtherEmploymentExpenses);
  deduction(214, Entry9051Value(id));
  deduction(225, bal("590") + bal("3335"));
  deduction(228, bal("847"));
  deduction(231, bal("TD_NI_CAR") + R->PortfolioFees + bal("TD_FEE") + R->AdditionalFees);
  deduction(234, CurPartyValueIn(AD(kaTD_NI_BIL)));
  deduction(236, bal("1543") + bal("1544"));
  deduction(241, bal("-5630"));
  deduction(245, R->SplitPensionDeduction);
  deduction(248, R->CppSelfEmployedDeduction + R->QPIPDeductionWork);
  R->CreditTotal += R->CppEnhancedDeduction;
  AddTaxLine("PQ_248b", kDeductionCode, 0, R->CppEnhancedDeduction);
  deduction(250, bal("850") + bal("854") + bal("-5631") + bal("-5632") + bal("848") + bal("2117") + bal("FULL2121") +
                     CurPartyBalanceValue("T1206s4", !R->TOSIApplies));
  R->QCLine250 = line(250);

  // The carry-over of investment expenses, against this return's line 290 (0 until it is
  // computed below).
  const double e1056 = bal("1056");
  const double expenses = std::min(0.0, e1056) + line(231) + QCLine241ExpenseShare * line(241) + bal("-5631");
  const double investment = MaxZero(e1056) + line(128) + line(130) + line(139);
  deduction(252, MaxZero(line(290) - MaxZero(investment - expenses)));
  put(254, R->CreditTotal, kTotalDeductionsCode);

  // Net income.
  put(256, line(199) - line(254), kIncomeCode);
  put(260, MaxZero(line(231) + line(241) + line(250) - (line(130) - std::min(0.0, line(122)))), kAdjustmentCode);
  R->QCNetIncome = put(275, line(256) + line(260), kNetIncomeCode);
  AddTaxLine("PQ_TID", 0, 1, 0);
  put(278, R->RDSPIncome, kAdjustmentCode);
  R->ProvTax = put(279, line(275) + line(278), kAdjustmentCode, 1);

  // Deductions from net income.
  R->CreditTotal = 0;
  bool hasResidence = false;
  const double strat = QuebecResidenceFigure("PQ_STRAT", &hasResidence);
  if (firstYear && hasResidence) deduction(287, strat + bal("-5631"));
  deduction(289, CurPartyValueIn(AD(kaTD_BL)));
  deduction(290, R->NetTaxableCapitalGains);
  deduction(292, PartyValueIn(CGDeductionWork.get(), id));
  deduction(295, SumEntryTaxableIncomeOfYear({811}) + R->FederalSupplements);
  deduction(297, 0.5 * bal("861") + bal("863") + bal("865") + bal("864") +
                     0.5 * (1 - Model->GetCGRATE(CurYear)) * bal("-5488"));
  put(298, R->CreditTotal, kTotalNetDeductionsCode);

  // Taxable income.
  R->ProvTax = MaxZero(R->ProvTax - R->CreditTotal);
  R->QCTaxableIncome = put(299, R->ProvTax, kNetIncomeCode);

  // The two sums of the health services fund contribution.
  R->QCContributionBase = line(119) - line(101) + line(114) + line(128) + line(142) + line(148);
  R->QCContributionDeductions = line(248) + line(245) + line(225) + line(231) + line(234);
}

bool TKXEngine::QuebecVisit(int Index) {
  FederalVisit(Index, true, false, false);
  SpouseRec = CurPersonRec->Spouse ? GetPersonRecord(CurPersonRec->Spouse->ID, true) : nullptr;
  return CurResidence == kQuebecProvince;
}

void TKXEngine::CalcQuebecReturns(bool EstimateRun) {
  if (!YearPersons || !Model) return;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    if (!QuebecVisit(i)) continue;
    AddTaxLine("", 0, 1, 0);
    AddTaxLine("*PTX", 1, 1, 0);
    CurPersonRec->CreditTotal = CurPersonRec->ProvTax = 0;
    QuebecIncomeAndDeductions();
  }
  QuebecCreditsPass(EstimateRun);
  QuebecContributionsPass(EstimateRun);
}

}  // namespace zq

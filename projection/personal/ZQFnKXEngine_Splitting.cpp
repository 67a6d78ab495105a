// Pension income splitting of the Canadian personal engine: whether the couple's principals split
// eligible pension income this year and how much moves, decided on estimates of both spouses'
// incomes and taxes and, outside Quebec, on two estimate runs of the returns (without and with the
// split); the chosen amount posted to the two work records and the year's accounts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

constexpr std::int32_t kQuebec = 894;
// A split whose estimated extra cost (tax and lost OAS together) exceeds this is not made.
constexpr double kSplitCancelThreshold = 500;

void SplitSetIn(TAccountDate* Date, std::int32_t PeopleID, double Value) {
  if (Date) Date->SetVal(PeopleID, Value);
}

}  // namespace

double TKXEngine::FederalBracketTax(double Amount) const {
  return FedBrackets.ApplyRates(Amount, CurYear, Model ? &Model->GovInflRate() : nullptr);
}

double TKXEngine::PensionSplitAmount(double TaxA, double TaxB, double PensionA, double PensionB,
                                     double BaseA, double BaseB, double Keep, bool& GiverIsB) {
  double amount = 0;
  if (TaxB > TaxA) {
    GiverIsB = true;
    amount = std::min(std::max(0.0, PensionB - Keep), std::max(0.0, BaseB - BaseA) / 2);
  } else if (TaxB < TaxA) {
    GiverIsB = false;
    amount = std::min(std::max(0.0, PensionA - Keep), std::max(0.0, BaseA - BaseB) / 2);
  } else {
    // Equal taxes: the larger pension gives half the difference to the smaller, at most half of
    // itself (taking it from A whatever the pensions moved pension the wrong way).
    GiverIsB = PensionB > PensionA;
    const double giver = GiverIsB ? PensionB : PensionA;
    const double average = (PensionA + PensionB) / 2;
    amount = std::min(giver - average, giver / 2);
  }
  amount = std::min(amount, std::max(PensionA / 2, PensionB / 2));
  return std::max(0.0, amount);
}

bool TKXEngine::PensionSplitCouple(TParticipant*& A, TParticipant*& B) const {
  A = B = nullptr;
  for (int i = 0; i < Model->Participants.Count() && !B; ++i) {
    TParticipant* p = Model->Participants.Get(i);
    if (!p || p->fStatus != 1 || p->LifeExpYear() < CurYear) continue;
    (A ? B : A) = p;
  }
  if (!A || !B) return false;
  const std::uint8_t status = A->TaxStatus(CurYear);
  if (status != B->TaxStatus(CurYear) || (status != 1 && status != 2)) return false;
  return !A->DoNotCalculateT1TaxesForYear(CurYear) && !B->DoNotCalculateT1TaxesForYear(CurYear);
}

double TKXEngine::SplitNetIncomeEstimate(std::int32_t PersonID, const TKXPersonRec& R,
                                         double Total) const {
  const TBalance& b = *Model->Balance;
  return Total - R.CppSelfEmployedDeduction - PartyValueIn(AD(kaTD_NI), PersonID) -
         PartyValueIn(AD(kaTI_TR), PersonID) - b.FindVal("TD_C", CurYear, PersonID, 0) -
         R.BusinessInvestmentLoss - R.PortfolioFees - b.FindVal("TD_FEE", CurYear, PersonID, 0) -
         R.AdditionalFees;
}

double TKXEngine::SplitTaxableDeductions(std::int32_t PersonID, const TKXPersonRec& R) const {
  return PartyValueIn(CGDeductionWork.get(), PersonID) + PartyValueIn(AD(kaTD_TI), PersonID) +
         PartyValueIn(AD(kaTD_BL), PersonID) + R.NetTaxableCapitalGains;
}

TKXEngine::TSplitEstimate TKXEngine::SplitEstimateOf(TParticipant* P) {
  TSplitEstimate e;
  e.Party = P;
  e.Rec = GetPersonRecord(P->ID, true);
  const TKXPersonRec& R = *e.Rec;
  e.Total = std::max(0.0, PartyValueIn(AD(kaTI1_XX), P->ID) + R.IncomeNE);
  e.Net = SplitNetIncomeEstimate(P->ID, R, e.Total);
  e.Recovery = SplitOASRecovery(P->ID, e.Kept, e.Net);
  e.Net -= e.Recovery;
  const double deductions = SplitTaxableDeductions(P->ID, R);
  e.Taxable = e.Net - deductions;
  e.Tax = FederalBracketTax(e.Taxable);
  SplitSetIn(AD(kaTI1), P->ID, e.Taxable);
  e.Rec->TaxableIncome = e.Taxable;
  e.Base = e.Total - deductions;
  return e;
}

void TKXEngine::RunProvincialReturns(bool Estimate) { CalcProvincialReturns(Estimate); }

void TKXEngine::CalcReturns(TKXEngine& Engine, bool Estimate) {
  Engine.CalcFederalReturn(Estimate);
  Engine.RunProvincialReturns(Estimate);
}

bool TKXEngine::SplitSurvivesEstimates(TSplitEstimate& A, TSplitEstimate& B, double Amount,
                                       bool GiverIsB, const TKXReturns& Returns) {
  const std::int32_t idA = A.Party->ID, idB = B.Party->ID;
  const double S = GiverIsB ? -Amount : Amount;
  const std::int32_t receiver = GiverIsB ? idA : idB;

  // The incomes and taxes with the split.
  double netA = std::max(0.0, A.Net + A.Recovery - S), netB = B.Net + B.Recovery + S;
  double taxableA = std::max(0.0, A.Taxable + A.Recovery - S), taxableB = B.Taxable + B.Recovery + S;
  const double keptBefore = A.Kept + B.Kept;
  double keptA = 0, keptB = 0;
  const double recA = SplitOASRecovery(idA, keptA, netA), recB = SplitOASRecovery(idB, keptB, netB);
  const double keptAfter = keptA + keptB;
  netA -= recA;
  taxableA -= recA;
  netB -= recB;
  taxableB -= recB;
  const double taxA = FederalBracketTax(taxableA), taxB = FederalBracketTax(taxableB);

  // What the runs disturb comes back on every path: the persons of the year, the pension lines
  // and the receiver's income, the net-income date, the record fields the runs read, the output
  // flag.
  struct TRestore {
    TKXEngine& E;
    std::int32_t IdA, IdB, Receiver;
    double PeA, PeB, XxReceiver;
    bool OutputOn;
    std::unique_ptr<TAccountDate> Persons;
    ~TRestore() {
      if (Persons && E.YearPersons) E.YearPersons->Assign(Persons.get(), true);
      if (TAccountDate* ni = E.AD(kaTI1_NI)) ni->Clear();
      SplitSetIn(E.AD(kaTD1_PE), IdA, PeA);
      SplitSetIn(E.AD(kaTD1_PE), IdB, PeB);
      SplitSetIn(E.AD(kaTI1_XX), Receiver, XxReceiver);
      for (std::int32_t id : {IdA, IdB})
        if (TKXPersonRec* r = E.GetPersonRecord(id, false))
          r->OtherPensions = r->ElectedSplitPension = r->TaxableIncome = 0;
      E.TaxOutputOn = OutputOn;
    }
  } restore{*this,
            idA,
            idB,
            receiver,
            PartyValueIn(AD(kaTD1_PE), idA),
            PartyValueIn(AD(kaTD1_PE), idB),
            PartyValueIn(AD(kaTI1_XX), receiver),
            TaxOutputOn,
            nullptr};
  TaxOutputOn = false;
  if (YearPersons) {
    restore.Persons = std::make_unique<TAccountDate>(YearPersons->dtPay);
    restore.Persons->Assign(YearPersons, true);
  }
  // One run: the ranking, both returns; the persons of the year as they were; the couple's tax.
  const auto run = [&] {
    RankPrincipalsByIncome();
    Returns(*this, true);
    if (YearPersons && restore.Persons) YearPersons->Assign(restore.Persons.get(), true);
    A.Rec = GetPersonRecord(idA, true);
    B.Rec = GetPersonRecord(idB, true);
    return A.Rec->FederalTax + A.Rec->ProvTax + B.Rec->FederalTax + B.Rec->ProvTax;
  };

  // Without the split.
  TKXPersonRec& RA = *A.Rec;
  TKXPersonRec& RB = *B.Rec;
  RA.FederalTax = RA.BracketTax = A.Tax;
  RB.FederalTax = RB.BracketTax = B.Tax;
  RA.NetIncome = A.Net;
  RB.NetIncome = B.Net;
  SplitSetIn(AD(kaTI1_NI), idA, A.Net);
  SplitSetIn(AD(kaTI1_NI), idB, B.Net);
  RA.OtherPensions = PartyValueIn(AD(kaTI1_PEN1), idA);
  RB.OtherPensions = PartyValueIn(AD(kaTI1_PEN1), idB);
  RA.ElectedSplitPension = RB.ElectedSplitPension = 0;
  const double taxBefore = run();

  // With the split.
  A.Rec->FederalTax = taxA;
  B.Rec->FederalTax = taxB;
  SplitSetIn(AD(kaTI1), idA, taxableA);
  SplitSetIn(AD(kaTI1), idB, taxableB);
  A.Rec->TaxableIncome = taxableA;
  B.Rec->TaxableIncome = taxableB;
  A.Rec->NetIncome = netA;
  B.Rec->NetIncome = netB;
  SplitSetIn(AD(kaTI1_NI), idA, netA);
  SplitSetIn(AD(kaTI1_NI), idB, netB);
  A.Rec->ElectedSplitPension = std::fabs(std::min(0.0, S));
  B.Rec->ElectedSplitPension = std::max(0.0, S);
  SplitSetIn(AD(kaTD1_PE), idA, std::max(0.0, restore.PeA - S));
  SplitSetIn(AD(kaTD1_PE), idB, restore.PeB + S);
  if (TAccountDate* xx = AD(kaTI1_XX)) xx->SumVal(receiver, std::fabs(S));
  const double taxAfter = run();

  // In Quebec the estimates are not tested.
  const auto province = [this](std::int32_t id) {
    return Model->Residences ? Model->Residences->Find(id, CurYear, true) : 0;
  };
  if (province(idA) == kQuebec || province(idB) == kQuebec) return true;
  return (taxAfter - taxBefore) + (keptBefore - keptAfter) <= kSplitCancelThreshold;
}

void TKXEngine::RunPensionSplitting(const TKXReturns& Returns) {
  const TModelInfoRec* info = Model ? Model->PModelInfo() : nullptr;
  if (!info || !YearPersons || (info->TaxOpt & 0x40) == 0) return;
  if (info->SplitPensionStartYear != 0 && info->SplitPensionStartYear > CurYear) return;
  if (Model->DoingEstateOverTimeCalcYear == CurYear) return;
  TParticipant *pa = nullptr, *pb = nullptr;
  if (!PensionSplitCouple(pa, pb)) return;

  // The dependants' taxable income, which the estimate runs read.
  for (int i = 0; i < YearPersons->Count(); ++i) {
    const std::int32_t id = YearPersonID(i);
    const TParticipant* p = Model->GetParticipantByID(id);
    if (p && p->fStatus == 1) continue;
    TKXPersonRec* R = GetPersonRecord(id, true);
    const double net =
        SplitNetIncomeEstimate(id, *R, std::max(0.0, PartyValueIn(AD(kaTI1_XX), id) + R->IncomeNE));
    R->TaxableIncome = net;
    SplitSetIn(AD(kaTI1), id, net - SplitTaxableDeductions(id, *R));
  }

  TSplitEstimate A = SplitEstimateOf(pa), B = SplitEstimateOf(pb);
  const double pensionA = EligiblePensionIncome(pa), pensionB = EligiblePensionIncome(pb);
  bool giverIsB = false;
  double amount = PensionSplitAmount(A.Tax, B.Tax, pensionA, pensionB, A.Base, B.Base,
                                     Model->InflateTaxValue(PensionSplitKeep, CurYear), giverIsB);
  // Without output (a tax-saving run) the estimate runs are not made.
  if (amount != 0 && !TaxSavingsRun && !SplitSurvivesEstimates(A, B, amount, giverIsB, Returns))
    amount = 0;

  TAccount* spia = Model->Balance->FindOrAdd("SPIA");
  spia->FindOrAdd(CurYear)->SetVal(pa->ID, amount);
  if (amount == 0) return;
  const TSplitEstimate& G = giverIsB ? B : A;
  const TSplitEstimate& Rc = giverIsB ? A : B;
  TKXPersonRec* RG = GetPersonRecord(G.Party->ID, true);
  TKXPersonRec* RR = GetPersonRecord(Rc.Party->ID, true);
  const double giverPension = giverIsB ? pensionB : pensionA;
  RG->SplitPensionTransfer = -amount;
  RR->SplitPensionTransfer = amount;
  const double share = RG->PensionTaxWithheld * amount / (giverPension != 0 ? giverPension : amount);
  RG->PensionTaxWithheld = std::max(0.0, RG->PensionTaxWithheld - share);
  RR->PensionTaxWithheld = std::max(0.0, RR->PensionTaxWithheld + share);
  if (TAccountDate* pe = AD(kaTD1_PE)) {
    pe->SetVal(G.Party->ID, std::max(0.0, PartyValueIn(pe, G.Party->ID) - amount));
    pe->SumVal(Rc.Party->ID, amount);
  }
  if (TAccountDate* xx = AD(kaTI1_XX)) xx->SumVal(Rc.Party->ID, RR->SplitPensionTransfer);
}

}  // namespace zq

// The provincial and territorial returns of the Canadian personal engine: the frame of
// CalcProvincialReturns (its passes over the year's persons, each finished for everyone before the
// next begins), the per-person preamble, the province dispatch, the basic tax, the visiting order
// of the year and the split-income pass. The credit amounts are in
// ZQFnKXEngine_ProvincialCredits.cpp, the transfers and totals in
// ZQFnKXEngine_ProvincialTransfers.cpp, the tax in ZQFnKXEngine_ProvincialTax.cpp.
//
// An estimate run computes every figure of the records as a final run does, but posts nothing
// that carries into another year or into the plan's results: every such posting stands behind the
// one test `Final` (not EstimateRun).
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

constexpr TKXEngine::TProvince kProvinces[] = {
    {885, "AB"}, {886, "BC"}, {887, "MB"}, {888, "NB"}, {889, "NF"},   {890, "NS"},
    {892, "ON"}, {893, "PE"}, {895, "SK"}, {5613, "NT"}, {5614, "NU"}, {5615, "YT"},
};

}  // namespace

const TKXEngine::TProvince* TKXEngine::FindProvince(std::int32_t Code) {
  for (const TProvince& p : kProvinces)
    if (p.Code == Code) return &p;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The visiting order of the year

int TKXEngine::YearPersonCount() const { return YearPersons ? YearPersons->Count() : 0; }

std::int32_t TKXEngine::YearPersonID(int Index) const {
  if (VisitOrderList == YearPersons && VisitOrderYear == CurYear &&
      VisitOrder.size() == static_cast<std::size_t>(YearPersonCount()) && Index >= 0 &&
      static_cast<std::size_t>(Index) < VisitOrder.size())
    return VisitOrder[static_cast<std::size_t>(Index)];
  return YearPersons->AccountVal(Index)->PeopleID;
}

// Walking forward and moving each such person to the front visits every person once; the persons
// moved end up in the reverse of their former order. The driving account keeps its own order, and
// every run of the year starts from it, so that the estimate runs and the final run of a year
// visit the persons in the same order.
void TKXEngine::ProvincialReorderPersons() {
  const int n = YearPersonCount();
  std::vector<std::int32_t> order;
  order.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order.push_back(YearPersons->AccountVal(i)->PeopleID);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::int32_t id = order[i];
    const TParticipant* p = Model->GetParticipantByID(id);
    if (!p || p->GetTaxVal(TAX_EDUCATIONAUTOPD) != 1 || !p->IsEducationChild()) continue;
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
    order.insert(order.begin(), id);
  }
  VisitOrder = std::move(order);
  VisitOrderList = YearPersons;
  VisitOrderYear = CurYear;
}

// ---------------------------------------------------------------------------------------------
// The per-person preamble

void TKXEngine::ProvincialVisit(int Index, bool Item, bool PrincipalOnly) {
  CurPersonID = YearPersonID(Index);
  CurParticipant = Model->GetParticipantByID(CurPersonID);
  CurPersonRec = GetPersonRecord(CurPersonID, true);
  CurResidence = Model->Residences ? Model->Residences->Find(CurPersonID, CurYear, true) : 0;
  if (Item) CurResidenceItem = Model->Residences ? Model->Residences->FindItem(CurPersonID, CurYear) : nullptr;
  SpouseRec = nullptr;
  if (CurPersonRec->Spouse && (!PrincipalOnly || (CurParticipant && CurParticipant->fStatus == 1)))
    SpouseRec = GetPersonRecord(CurPersonRec->Spouse->ID, true);
}

double TKXEngine::ProvincialLowestRate(std::int32_t Code) const {
  return BracketRate(GetBracketsByTaxCode(Code), 0, CurYear);
}

// ---------------------------------------------------------------------------------------------
// The frame

void TKXEngine::CalcProvincialReturns(bool EstimateRun) {
  if (!YearPersons || !Model) return;
  const bool Final = !EstimateRun;
  // The spouse amount a partner claims for a person is written on that person's record, maybe
  // before that person's own visit: cleared for everyone before the first pass.
  for (int i = 0; i < YearPersonCount(); ++i)
    GetPersonRecord(YearPersonID(i), true)->SpouseAmountClaimedByPartner = 0;
  for (int i = 0; i < YearPersonCount(); ++i) ProvincialFirstPass(i, Final);
  // Each person's own claim decides whether the person gets lines 318 to 323_1.
  for (int i = 0; i < YearPersonCount(); ++i) ProvincialEducationPass(i, Final);
  ProvincialReorderPersons();
  for (int i = 0; i < YearPersonCount(); ++i) ProvincialSpouseTransferPass(i, Final);
  for (int i = 0; i < YearPersonCount(); ++i) ProvincialMedicalBase(i);
  for (int i = 0; i < YearPersonCount(); ++i) ProvincialCreditValuePass(i);
  for (int i = 0; i < YearPersonCount(); ++i) {
    TKXPersonRec* R = GetPersonRecord(YearPersonID(i), true);
    R->SavedProvTax = R->ProvTax;
    R->SavedProvCredits = R->CreditTotal;
  }
  for (int i = 0; i < YearPersonCount(); ++i) ProvincialTaxPass(i, Final);
  // The Quebec return's credits and income tax, then its contributions and refundable credits.
  QuebecCreditsPass(EstimateRun);
  QuebecContributionsPass(EstimateRun);
  for (int i = 0; i < YearPersonCount(); ++i) ProvincialSplitIncomePass(i);
}

// Pass 1: the header, the basic tax and the credit amounts.
void TKXEngine::ProvincialFirstPass(int Index, bool Final) {
  (void)Final;
  ProvincialVisit(Index, false, true);
  TKXPersonRec* R = CurPersonRec;
  AddTaxLine("", 0, 1, 0);
  AddTaxLine("*PTX", 1, 1, 0);
  R->CreditTotal = 0;
  R->ProvTax = 0;
  // These are written only when claimed: an earlier run's figure of the year must not reach this
  // run's caregiver amounts or Manitoba's family benefit.
  R->BCSpouseAmount = R->ProvEligibleDependantAmount = R->ProvSpouseAmount = 0;
  R->YTSpouseAmount = R->YTEligibleDependantAmount = 0;
  // A resident of Quebec files the Quebec return instead.
  if (CurResidence == kxprov::QC) {
    if (CurParticipant) QuebecIncomeAndDeductions();
    return;
  }
  const TProvince* prov = FindProvince(CurResidence);
  if (!prov || !CurParticipant) return;
  ProvincialBasicTax(*prov);
  if (!R->ClaimsCredits) return;
  ProvincialCreditAmounts(*prov);
}

void TKXEngine::ProvincialBasicTax(const TProvince& Prov) {
  TKXPersonRec* R = CurPersonRec;
  const double taxable = CurPartyValueIn(AD(kaTI1));
  R->ProvTax = GetBracketsByTaxCode(Prov.Code).ApplyRates(taxable, CurYear, &Model->GovInflRate());
  if (R->TOSIApplies) R->ProvTax += CurPartyBalanceValue("T1206s21", false);
  R->ProvBasicTax = R->ProvTax;
  AddTaxLine(std::string(Prov.Abbrev) + "_BTX", 1025, 1, R->ProvTax);
  R->CreditTotal = 0;
  if (Prov.Code == kxprov::SK) SaskatchewanCapitalGainsLine();
}

// Pass 11: the provincial tax is at least the split-income tax of the province.
void TKXEngine::ProvincialSplitIncomePass(int Index) {
  CurPersonID = YearPersonID(Index);
  CurParticipant = Model->GetParticipantByID(CurPersonID);
  CurPersonRec = GetPersonRecord(CurPersonID, true);
  SplitIncomeTaxOfPerson();
}

}  // namespace zq

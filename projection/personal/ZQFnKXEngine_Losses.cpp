// Loss carry-forwards and capital-gain totals of the Canadian personal engine: the registered
// pension deduction, the business investment loss limited to the person's income (the rest
// carried to next year), the taxable dividends and their gross-up, the capital-gain totals, and
// the capital losses on shares applied against the taxable gains with the rest carried forward.
#include <algorithm>
#include <cstdint>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

void TKXEngine::CarryForwardsForPerson() {
  TKXPersonRec* rec = CurPersonRec;
  rec->RPPDeduction = CurPartyBalanceValue("NID_RPP", false);
  // The business investment loss is deductible up to the person's income; the rest goes to next
  // year's business-loss deduction.
  WorkValue = CurPartyValueIn(AD(kaTD_NI_BIL));
  LimitAndCarryForward(WorkValue, Acc(kaTD_BL), true, CurPartyValueIn(AD(kaTI1_XX)) + rec->IncomeGE);
  rec->BusinessInvestmentLoss = WorkValue;
  rec->TaxableDividends = CurPartyValueIn(AD(kaTI1_D));
  rec->DividendGrossUp = rec->TaxableDividends - CurPartyBalanceValue("TI1_D_G", false) * DivGrossUpEligible;
  // The share losses available: this year's and those carried from earlier years.
  TAccount* carried = Acc(kaSharesSellCGLossCarriedForward);
  rec->CapitalLossesUsed = CurPartyBalanceValue("TD_CGLSH", false) + CurPartyAccountValue(carried, CurYear);
  const double nonReg = CurPartyBalanceValue("TI_TWCGNR", false);
  const double trustTaxable = CurPartyBalanceValue("TI_TWTAXCG", false);
  rec->CapitalGainsNonReg += nonReg + trustTaxable;
  rec->CapitalGainsChSec += nonReg * (1 - Model->GetCGRATE(CurYear)) + trustTaxable;
  rec->TaxableCapitalGains =
      trustTaxable + CurPartyValueIn(AD(kaTI1_CGL)) + rec->NetTaxableCapitalGains + nonReg;
  if (!(rec->TaxableCapitalGains <= 0)) {
    const double used = std::min(rec->TaxableCapitalGains, rec->CapitalLossesUsed);
    rec->TaxableCapitalGains = std::max(0.0, rec->TaxableCapitalGains - used);
    rec->CapitalLossesUsed -= used;
    if (TAccountDate* xx = AD(kaTI1_XX)) xx->SumVal(CurPersonID, -used);
  }
  // Next year's available share losses; no value stands for none, so a nil amount is written
  // only over an earlier value.
  if (carried) {
    TAccountDate* next = carried->Find(CurYear + 1);
    if (rec->CapitalLossesUsed != 0 || (next && next->Find(CurPersonID)))
      carried->FindOrAdd(CurYear + 1)->SetVal(CurPersonID, rec->CapitalLossesUsed);
  }
  rec->SecurityOptionsDeduction = CurPartyBalanceValue("861", false) + CurPartyBalanceValue("P249", false);
  rec->NetCapitalLossesUsed = rec->NetTaxableCapitalGains;
}

void TKXEngine::RunCarryForwards() {
  if (!YearPersons) return;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    CurPersonID = YearPersonID(i);
    CurParticipant = Model->GetParticipantByID(CurPersonID);
    CurPersonRec = GetPersonRecord(CurPersonID, true);
    CurResidence = Model->Residences ? Model->Residences->Find(CurPersonID, CurYear, true) : 0;
    FindSpouseRecord(CurParticipant, CurPersonRec);
    SpouseRec = CurPersonRec->SpouseID != -1 ? GetPersonRecord(CurPersonRec->SpouseID, false) : nullptr;
    CarryForwardsForPerson();
  }
}

}  // namespace zq

// The engine seam, the recalculation's later steps and the seam's answers that the model declares.
#include "pipeline/ZQFnEngineSeam.h"

#include "items/core/ZQFnBalance.h"
#include "items/more/ZQFnTrustItems.h"

namespace zq {

// Builds two tables of callable entries whose defaults forward to members of the model passed as
// md, and keeps one shared instance of each. Since the model is an argument and nothing is
// captured, one table serves several models, and a scope guard can swap its entries. The Seam
// methods at the end look up the current table on each call, so a replacement takes effect at
// once. An entry left unset raises std::bad_function_call when called, so a new field in either
// struct needs a default here.
TEngineCalls DefaultEngineCalls() {
  TEngineCalls c;
  c.KXCalcPfBalance = [](TModelData* md, bool DoSpendAllCash, std::int32_t AutoWDCalcYear,
                          std::int32_t ExitYear, bool NeedEducCalc, bool NeedLiabCalc) {
    md->KXCalcPfBalance(DoSpendAllCash, AutoWDCalcYear, ExitYear, NeedEducCalc, NeedLiabCalc);
  };
  c.KXUSCalcPfBalance = [](TModelData* md, bool DoSpendAllCash, std::int32_t AutoWDCalcYear,
                            std::int32_t ExitYear, bool NeedEducCalc, bool NeedLiabCalc) {
    md->KXUSCalcPfBalance(DoSpendAllCash, AutoWDCalcYear, ExitYear, NeedEducCalc, NeedLiabCalc);
  };
  // ExitYear comes before AutoWDCalcYear here, the reverse of the personal engines. Both are
  // 32-bit integers, so swapped arguments would still compile.
  c.RJCalcPfBalance = [](TModelData* md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear) {
    md->RJCalcPfBalance(ExitYear, AutoWDCalcYear);
  };
  c.GQCalcPfBalance = [](TModelData* md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear) {
    md->GQCalcPfBalance(ExitYear, AutoWDCalcYear);
  };
  c.DoSharesAutoWithdrawalsCalc = [](TModelData* md, bool CalcDiv, TStringList* PrincPartyLinks, TModelData* ImpMd,
                                     TModelData* ImpMainMd, std::int32_t ImpPartyID, std::int32_t Year,
                                     TParticipant* Participant, TFinItem* SharesAutoWD, double aValAsset,
                                     bool DoOptimizationForShares, bool DoOptimizationFromTaxableFirst,
                                     double DoubleValue, double& PFVal, double& OptimizedIncomeVal,
                                     bool& RJBalanceCalculatedForYear) {
    // The table carries DoubleValue as a number but the member takes a flag: 0 gives false, and
    // any other value, such as 0.5 or -1, gives true. The last three arguments are references, so
    // the caller sees the updates.
    md->DoSharesAutoWithdrawalsCalc(CalcDiv, PrincPartyLinks, ImpMd, ImpMainMd, ImpPartyID, Year, Participant,
                                    SharesAutoWD, aValAsset, DoOptimizationForShares, DoOptimizationFromTaxableFirst,
                                    DoubleValue != 0, PFVal, OptimizedIncomeVal, RJBalanceCalculatedForYear);
  };
  c.DoSharesAutoWithdrawalsCalcForOperatincCo = [](TModelData* md, std::int32_t aOperatingCorpID,
                                                   std::int32_t aHoldingCoprID, std::int32_t aYear, double aSumDiv,
                                                   bool& fChaged) {
    md->DoSharesAutoWithdrawalsCalcForOperatincCo(aOperatingCorpID, aHoldingCoprID, aYear, aSumDiv, fChaged);
  };
  // One year stands for the party's current year.
  c.GetCashOnHand = [](TModelData* md, TIndDblList& List, std::int32_t PartyID, bool FullCurrentYear,
                       bool BeforePayDownCash, bool OneYear) {
    // With OneYear true and a current year of 2030 for the party, the last argument is 2030; with
    // false it is -1, which sets no single year.
    md->GetCashOnHand(List, PartyID, FullCurrentYear, BeforePayDownCash, OneYear ? md->GetCurrentYear(PartyID) : -1);
  };
  c.GetDeductedVehicleExpenses = [](TModelData* md, std::int32_t PartyID, std::int32_t Year) {
    // The deductible percentage is looked up first and handed over as a value, so md->Balance must
    // exist before this call. FindVal takes the year before the party, while the outer call takes
    // the party first.
    return md->GetDeductedVehicleExpenses(nullptr, nullptr, md->Balance->FindVal("TD_VH", Year, PartyID, 0), PartyID,
                                          Year);
  };
  c.GetToPartyByUID = [](TModelData* md, TParticipant* Party) { return md->GetToPartyByUID(Party); };
  c.SetDebtAutoWDPrepayments = [](TModelData* md, std::int32_t CorpID, TFinItem* JQDebt, double Val,
                                  std::int32_t Year, bool& fChanged) {
    md->SetDebtAutoWDPrepayments(CorpID, JQDebt, Val, Year, fChanged);
  };
  c.SetCDALoanAutoWDPrepayments = [](TModelData* md, std::int32_t CorpID, TFinItem* CDALoan, double Val,
                                     std::int32_t Year, bool& fChanged) {
    md->SetCDALoanAutoWDPrepayments(CorpID, CDALoan, Val, Year, fChanged);
  };
  c.SetKESalaryAutoWDVal = [](TModelData* md, double WDValue, std::int32_t Year, std::int32_t CorpID,
                              TParticipant* KXParty, bool fLimitToMaxRRSPCon, bool& Changed) {
    md->SetKESalaryAutoWDVal(WDValue, Year, CorpID, KXParty, fLimitToMaxRRSPCon, Changed);
  };
  c.SortWDForEstateWealth = [](TModelData* md, TStringList& Sources) { md->SortWDForEstateWealth(Sources); };
  c.ExtraUpdate = [](TModelData* md) { md->ExtraUpdate(); };
  c.GetPartyTrustBenefCapitalPercent = [](TModelData* md, std::uint32_t PartyUID, std::int32_t TrustID) {
    return md->GetPartyTrustBenefCapitalPercent(PartyUID, TrustID);
  };
  c.GetPartyTrustBenefIncomePercentForYear = [](TModelData* md, TFinItem* Allocation, std::int32_t Year) {
    // The table holds the general item type, so the allocation is cast here; callers must pass a
    // TTrBenefAllocation.
    return md->GetPartyTrustBenefIncomePercentForYear(ItemAs<TTrBenefAllocation>(Allocation), Year);
  };
  c.GQSaveDistributionsManualVals = [](TModelData* md) { md->GQSaveDistributionsManualVals(); };
  c.GQTrustGetAlloc = [](TModelData* md, TParticipant* Trust) -> TFinItem* { return md->GQTrustGetAlloc(Trust); };
  return c;
}

// The table is built on the first call and then lives until the program ends. The reference is
// writable, so a change made through it reaches every model, not just the one that asked.
TEngineCalls& TModelData::EngineCalls() {
  static TEngineCalls calls = DefaultEngineCalls();
  return calls;
}

TRecalcCalls DefaultRecalcCalls() {
  TRecalcCalls c;
  c.CalcRetPlanAutoWD = [](TModelData* md, std::int32_t LastYear, bool fSave) { md->CalcRetPlanAutoWD(LastYear, fSave); };
  c.FillShareRedemptionList = [](TModelData* md) { md->FillShareRedemptionList(); };
  c.IsPartyUSEstateOwner = [](TModelData* md, TParticipant* P) { return md->IsPartyUSEstateOwner(P); };
  c.GQCalcTaxableYearBalanace = [](TModelData* md, std::int32_t ExitYear) { md->GQCalcTaxableYearBalanace(ExitYear); };
  return c;
}

// Kept apart from the engine table so that a test can fake the solver or the redemptions while the
// engines stay real, or the reverse.
TRecalcCalls& TModelData::RecalcCalls() {
  static TRecalcCalls calls = DefaultRecalcCalls();
  return calls;
}

TParticipant* TModelData::SeamToPartyByUID(TParticipant* Party) { return EngineCalls().GetToPartyByUID(this, Party); }

double TModelData::SeamTrustBenefIncomePercent(TFinItem* Allocation, std::int32_t Year) {
  return EngineCalls().GetPartyTrustBenefIncomePercentForYear(this, Allocation, Year);
}

// List is filled in place through the reference. The year itself is not passed: the default entry
// derives it from PartyID when OneYear is set.
void TModelData::SeamCashOnHand(TIndDblList& List, std::int32_t PartyID, bool FullCurrentYear,
                                bool BeforePayDownCash, bool OneYear) {
  EngineCalls().GetCashOnHand(this, List, PartyID, FullCurrentYear, BeforePayDownCash, OneYear);
}

// The capital share comes back as a whole number, unlike the income share above, which is a double
// and depends on the year.
std::int32_t TModelData::SeamTrustBenefCapitalPercent(std::uint32_t PartyUID, std::int32_t TrustID) {
  return EngineCalls().GetPartyTrustBenefCapitalPercent(this, PartyUID, TrustID);
}

}  // namespace zq

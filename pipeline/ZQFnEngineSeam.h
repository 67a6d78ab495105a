#pragma once
// The engine seam: the one table through which the recalculation reaches the product engines
// (the personal projection of the Canadian and the US edition, the corporate projection, the
// trust projection) and the helpers of those engines that the pipeline and the model services
// call. Its defaults call the model's own engine members and helpers; tests put a scripted fake
// engine in place with TEngineCallsGuard.
//
// Contract of an engine (KXCalcPfBalance, KXUSCalcPfBalance, RJCalcPfBalance, GQCalcPfBalance):
// - It runs on the model md it is given, whose Balance holds the base and preparatory balance
//   (CalcBaseBalance, CalcPrePfBalance) when the recalculation calls it, and projects into that
//   Balance year by year. It writes DoingBalanceCalc.Year as it moves from year to year.
// - AutoWDCalcYear -1 is a full projection over the years. The automatic-withdrawal solver passes
//   instead the distance of the year it works on from the current year (0 = the current year) and
//   relies on the run recalculating that year from the balance as it stands.
//   The Canadian personal projection (KXCalcPfBalance) reads it as the index of the year among
//   the projection years (the dates of account "2136"): that year alone is prepared and computed,
//   the other years' results stay as they stand. It writes no tax lines while a tax-saving run
//   (TaxSavingsRun) or an automatic-withdrawal run (DoingAutoWD) is active. A year in which a
//   person dies whose will leaves to a charity is computed first on a copy of the balance, then
//   again on the model's own balance, which is back in place when the engine returns.
//   The corporate projection (RJCalcPfBalance) reads an AutoWDCalcYear other than -1 as the
//   calendar year of an automatic-withdrawal calculation, not as a distance: in every year but a
//   party's first it then opens the party's portfolio at its ownership value of the year before
//   instead of the value carried from the year before. The recalculation always passes -1 to it.
//   While DoingAutoWDForHoldingCompany is active it also sets that record's AutoWDValue to 0 at
//   the start of each year it calculates.
//   The trust projection (GQCalcPfBalance) reads an AutoWDCalcYear other than -1 as a calendar
//   year, not as a distance: it computes that year alone (the run's first year is AutoWDCalcYear),
//   maps the line accounts without clearing them and leaves the portfolios' shares, the
//   corporate-value items and the joint-venture ownerships as they stand. The recalculation always
//   passes -1 to it.
// - ExitYear -1 runs to the end; otherwise the run stops after ExitYear (that year is still
//   projected). The US edition is always called with ExitYear -1.
// - DoSpendAllCash spends the participants' cash surplus of each year; NeedEducCalc and
//   NeedLiabCalc switch the automatic education payments and liability pay-downs of the run on.
// - It may change the balance, the pays of the model's items (automatic values carry the props
//   "AUTO"), the items' derived children and DoingBalanceCalc.Year. It must leave as it found
//   them, on every path (an exception included, through scope guards): the plan date (CurDate and
//   its parts), the library-wide values of model/ZQFnCurrent.h (FullYearPass, StopRequested, the
//   save switches, the current model) and CalcByTaxableYears, the model's other TDoingRec records
//   and its participants' settings. It reads FullYearPass to know that the first of the two
//   passes of a corporate or trust recalculation runs, and may read StopRequested to stop early.
// - An engine may call back into the pipeline (CalcBalance of this or another model, the posting
//   operations AddToBalance and DelFromBalance, InflateTaxValue); a nested CalcBalance keeps the
//   outer run's DoingBalanceCalc.Act.
// - It reports failure by raising; the recalculation then leaves the balance unstamped.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQServicesGuard.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnRecalcItems.h"
#include "platform/ZQStrings.h"

namespace zq {

class TJQShares;

struct TEngineCalls {
  // ---- the engines ----
  std::function<void(TModelData* md, bool DoSpendAllCash, std::int32_t AutoWDCalcYear,
                     std::int32_t ExitYear, bool NeedEducCalc, bool NeedLiabCalc)>
      KXCalcPfBalance;
  std::function<void(TModelData* md, bool DoSpendAllCash, std::int32_t AutoWDCalcYear,
                     std::int32_t ExitYear, bool NeedEducCalc, bool NeedLiabCalc)>
      KXUSCalcPfBalance;
  std::function<void(TModelData* md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear)> RJCalcPfBalance;
  std::function<void(TModelData* md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear)> GQCalcPfBalance;

  // ---- helpers of the corporate projection ----
  // One step of the share redemption or dividend withdrawals of a linked corporation for the
  // year; updates the caller's optimisation room (PFVal), cash need (OptimizedIncomeVal) and the
  // linked corporation's recalculated flag.
  std::function<void(TModelData* md, bool CalcDiv, TStringList* PrincPartyLinks, TModelData* ImpMd,
                     TModelData* ImpMainMd, std::int32_t ImpPartyID, std::int32_t Year,
                     TParticipant* Participant, TFinItem* SharesAutoWD, double aValAsset,
                     bool DoOptimizationForShares, bool DoOptimizationFromTaxableFirst,
                     double DoubleValue, double& PFVal, double& OptimizedIncomeVal,
                     bool& RJBalanceCalculatedForYear)>
      DoSharesAutoWithdrawalsCalc;
  // Draws dividends of the operating corporation for the holding corporation; fChaged tells
  // whether anything changed.
  std::function<void(TModelData* md, std::int32_t aOperatingCorpID, std::int32_t aHoldingCoprID,
                     std::int32_t aYear, double aSumDiv, bool& fChaged)>
      DoSharesAutoWithdrawalsCalcForOperatincCo;
  // Fills List with the cash, by year, the party could draw from its automatic-withdrawal assets.
  std::function<void(TModelData* md, TIndDblList& List, std::int32_t PartyID, bool FullCurrentYear,
                     bool BeforePayDownCash, bool OneYear)>
      GetCashOnHand;
  // The deductible vehicle expenses of a party in a year: (vehicle expenses "BUSVH" + vehicle
  // capital cost allowance "BUSVHCCA") x the deductible percentage "TD_VH" / 100, read from the
  // balance.
  std::function<double(TModelData* md, std::int32_t PartyID, std::int32_t Year)> GetDeductedVehicleExpenses;
  // The participant linked to a party by a UID link of kind 1, looking both ways; nil when none.
  std::function<TParticipant*(TModelData* md, TParticipant* Party)> GetToPartyByUID;
  // Prepayments of debts and capital-dividend-account loans: nothing changes (fChanged false).
  std::function<void(TModelData* md, std::int32_t CorpID, TFinItem* JQDebt, double Val,
                     std::int32_t Year, bool& fChanged)>
      SetDebtAutoWDPrepayments;
  std::function<void(TModelData* md, std::int32_t CorpID, TFinItem* CDALoan, double Val,
                     std::int32_t Year, bool& fChanged)>
      SetCDALoanAutoWDPrepayments;
  // Only clears Changed; the linked plan is left unchanged.
  std::function<void(TModelData* md, double WDValue, std::int32_t Year, std::int32_t CorpID,
                     TParticipant* KXParty, bool fLimitToMaxRRSPCon, bool& Changed)>
      SetKESalaryAutoWDVal;
  // Reorders withdrawal sources by the class order of the running estate/wealth trial
  // (DoingEstateWealth.WDOrder).
  std::function<void(TModelData* md, TStringList& Sources)> SortWDForEstateWealth;
  // Nothing.
  std::function<void(TModelData* md)> ExtraUpdate;

  // ---- helpers of the trust projection ----
  // The party's capital-beneficiary percentage in the trust.
  std::function<std::int32_t(TModelData* md, std::uint32_t PartyUID, std::int32_t TrustID)>
      GetPartyTrustBenefCapitalPercent;
  // The percentage (0 to 100) of the pool a beneficiary's allocation receives in a year.
  std::function<double(TModelData* md, TFinItem* Allocation, std::int32_t Year)>
      GetPartyTrustBenefIncomePercentForYear;
  // Copies every trust-beneficiary allocation's calculated distributions into its manual values.
  std::function<void(TModelData* md)> GQSaveDistributionsManualVals;
  // The trust-distributions item of a trust; nil when none.
  std::function<TFinItem*(TModelData* md, TParticipant* Trust)> GQTrustGetAlloc;
};

// The table as it stands before any engine fills it.
TEngineCalls DefaultEngineCalls();

// Replaces the engine seam for a scope and restores the previous table.
using TEngineCallsGuard = TServicesGuard<TEngineCalls, &TModelData::EngineCalls>;

// The later steps of the recalculation that the tests of the recalculation and of the searches
// built on it (the needs searches, the tax-saving measures, the deferred taxes) stand in for:
// the automatic-withdrawal solver over the years, which runs the engine year by year and trial
// by trial, the corporate share redemptions, the trust's taxable-year pass and the US estate
// test of the participants. Each member defaults to the model's own member; tests put fakes in
// place with TRecalcCallsGuard.
struct TRecalcCalls {
  // The automatic-withdrawal solver over the years up to LastYear (the further arguments of the
  // solver are false, 0 or nil here); saves the model when fSave.
  std::function<void(TModelData* md, std::int32_t LastYear, bool fSave)> CalcRetPlanAutoWD;
  std::function<void(TModelData* md)> FillShareRedemptionList;
  std::function<bool(TModelData* md, TParticipant* P)> IsPartyUSEstateOwner;
  std::function<void(TModelData* md, std::int32_t ExitYear)> GQCalcTaxableYearBalanace;
};

TRecalcCalls DefaultRecalcCalls();
using TRecalcCallsGuard = TServicesGuard<TRecalcCalls, &TModelData::RecalcCalls>;

}  // namespace zq

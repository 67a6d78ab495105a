#pragma once
// The Canadian personal engine: one object per projection run of a personal plan of the Canadian
// product. Its members are the run's working frame (the current year and person, the household
// ranking and flags, the work records of the persons, the year accounts bound by name, the work
// account dates carried from year to year); its methods are the run's passes and the routines
// they share. TModelData::KXCalcPfBalance builds one engine per call and runs it.
//
// Sources: ZQFnKXEngine_Records.cpp (the person work records and the binding of the year
// accounts), ZQFnKXEngine_Balance.cpp (balance reads and postings, account dates, tax lines,
// inflation, proration, carry-forward, entry sums and the value getters of the Quebec return),
// ZQFnKXEngine_Driver.cpp (set-up, the year loop with its stop rules and the death-year redo,
// the restore and the clean-up, and KXCalcPfBalance itself).
//
// Later subsystems of the engine (the passes' bodies, the credit calculators, the returns) add
// their members in the sections at the end of the class and their bodies in sources of their own.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/ZQFnKXEngine_Accounts.h"

namespace zq {

class TLibAllocYear;
class TPortfolio;
class TParticipant;
class TPay;
class TIndDblList;

// The capital-gain kinds that the net capital losses carried in reduce: T_CGD, T_CGL, T_CGSH,
// T_CGSHD, T_CGD50, T_CGLE, T_CGPR, T_CGOTH.
inline constexpr TCGTypeSet tcCGReducibleKinds = TCGTypeSet::FromBits(2302);
// The kinds the lifetime capital gains exemption deducts from: T_CGD, T_CGSHD, T_CGD50, T_CGTWD.
inline constexpr TCGTypeSet tcCGDeductibleKinds = TCGTypeSet::FromBits(562);

// ---------------------------------------------------------------------------------------------
// The work record of one person: that person's income lines, deductions, credit amounts, taxes
// and portfolio links for the year being computed. A plain record found by PartyID; the engine
// owns it and refers to items and participants of the plan without owning them. Every field not
// marked otherwise is reset to 0 (nil, false) by the yearly reset (InitPersonRecord); fields
// "kept by the yearly reset" are set by the pass that uses them before it reads them; fields
// "set at creation only" survive the yearly reset too.
struct TKXPersonRec {
  // ID of the participant whose record this is (the search key) (set at creation only)
  std::int32_t PartyID = 0;
  // value of the person's non-registered portfolio at the start of the year: last year's value of
  // "-2321" plus the year's inheritance flow; without inheritance flow the joint portfolio's
  // ownership pay for the person, else the portfolio's own start value; converted from US dollars
  // when the portfolio holds US dollars
  double PortfolioValue = 0;
  // value of "INH" for the person in the year (a positive flow posts to "I1_DW", a negative one to
  // "E1_DW") (kept by the yearly reset)
  double InheritedAmount = 0;
  // value of "INHACB" for the person in the year (kept by the yearly reset)
  double InheritedACB = 0;
  // inherited amount less the year's "NR_PT" (part that enters the portfolio); its cost base is
  // InheritedACB x InheritedToPortfolio / InheritedAmount (kept by the yearly reset)
  double InheritedToPortfolio = 0;
  // portfolio value on which the year's returns and fees are taken (starts as PortfolioValue,
  // "OP_TI" added)
  double PortfolioGrowthBase = 0;
  // fees of the year on the portfolio (fee percent of the year x PortfolioValue / 100); deducted
  // with carrying charges
  double PortfolioFees = 0;
  // first interest-type return part of the portfolio (return percent x PortfolioValue / 100), added
  // to line 121
  double PortfolioInterestPart1 = 0;
  // second interest-type return part of the portfolio, added to line 121
  double PortfolioInterestPart2 = 0;
  // taxable capital gains of the year after capital-loss reduction (base of lines P127 and P253)
  // (kept by the yearly reset)
  double NetTaxableCapitalGains = 0;
  double CppContributions = 0;  // CPP/QPP base contributions of the year (credit lines P308/P310)
  // second CPP/QPP contribution amount of the year (self-employed part; credit line P310 family)
  double CppContributions2 = 0;
  // deductible CPP/QPP contributions on self-employment earnings: the enhancement, the employer half
  // and, from 2024, the second contribution (federal line "P222", Quebec line 248)
  double CppSelfEmployedDeduction = 0;
  // deductible enhanced CPP/QPP contributions on employment earnings and, from 2024, half of the
  // second contribution (federal line "P222b", Quebec line 248b)
  double CppEnhancedDeduction = 0;
  double EIPremiums = 0;  // employment insurance (and parental insurance) premiums (line P312)
  double AgeAmount = 0;  // federal age amount after the income reduction (line P301)
  double AgeAmountUnclaimed = 0;  // federal age amount left for a transfer to the spouse
  // provincial age amount after the income reduction (provincial line 301) (kept by the yearly
  // reset)
  double ProvAgeAmount = 0;
  double ProvAgeAmountUnclaimed = 0;  // provincial age amount left for a transfer to the spouse
  // pension income split with the spouse: negative for the transferor, positive for the receiver
  double SplitPensionTransfer = 0;
  double PensionIncomeAmount = 0;  // federal pension income amount (line P314)
  // federal pension income amount left for a transfer to the spouse
  double PensionIncomeAmountUnclaimed = 0;
  // tax withheld on pensions; moved between the spouses in proportion to the split pension (kept by
  // the yearly reset)
  double PensionTaxWithheld = 0;
  // provincial pension income amount (provincial line 314) (kept by the yearly reset)
  double ProvPensionIncomeAmount = 0;
  // provincial pension income amount left for a transfer
  double ProvPensionIncomeAmountUnclaimed = 0;
  // federal disability amount with the supplement under 18 (line P316)
  double DisabilityAmount = 0;
  double DisabilityAmountUnclaimed = 0;  // federal disability amount left for a transfer
  // tuition and education amount of line P323 (federal, replaced by the provincial amount in the
  // provincial return)
  double TuitionAmount = 0;
  double TuitionAmountUnclaimed = 0;  // tuition amount left for a transfer
  // tuition and education amounts transferred from dependants (line P323_1, "PQ_398")
  double TuitionTransferred = 0;
  double StudentLoanInterest = 0;  // interest on student loans (line P319)
  double SpouseTransferred = 0;  // amounts transferred from the spouse (line P326)
  // donations claimed as used for the provincial donation credit (set by CalcDonationCredits in the
  // provincial return; the federal return first adds the cultural gifts claimed to it)
  double ProvDonationsClaimed = 0;
  // donations of the year of death claimed against the year before (sum over the donation kinds,
  // ApplyDonationCredit)
  double DonationsCarriedBack = 0;
  // minimum tax that the net federal tax may not fall below (the larger of the alternative minimum
  // tax and the split-income tax terms); 0 in the year of death
  double MinimumTaxFloor = 0;
  // the year's value of "TI1_GE" for the person (grossed-up part added to total income and to the
  // ranking income)
  double IncomeGE = 0;
  double IncomeNE = 0;  // the year's value of "TI1_NE" for the person
  double NetIncome = 0;  // net income (line P236)
  // federal tax ("FTX", "PYFTX", line P459 context; T1206 split-income tax lines)
  double FederalTax = 0;
  double BasicFederalTax = 0;  // basic federal tax ("BSFTX")
  // provincial tax: basic tax, then tax after credits (the provincial basic-tax lines such as
  // "AB_BTX", and "PQ_105")
  double ProvTax = 0;
  double OASReceived = 0;  // old age security pension received ("OAS")
  // OAS recovery tax: rate x (total income less other deductions less the threshold), not above
  // OASReceived (lines P235, P422)
  double OASRecovery = 0;
  // minimum-tax carry-over applied as a credit in the year (line "TC_AMT")
  double MinimumTaxCredit = 0;
  double LabourFundCredit = 0;  // labour-sponsored funds credit ("TC_LBR", "PQ_422")
  double EligibleDependantAmount = 0;  // federal eligible dependant amount (line P305)
  // provincial eligible dependant amount (provincial line 305)
  double ProvEligibleDependantAmount = 0;
  double BCSpouseAmount = 0;  // British Columbia spouse amount (line 303)
  // running total of the non-refundable credit amounts of the return being computed, started with
  // the basic amount (kept by the yearly reset)
  double CreditTotal = 0;
  // copy of CreditTotal kept by the provincial return (kept by the yearly reset)
  double SavedProvCredits = 0;
  // copy of ProvTax kept by the provincial return (kept by the yearly reset)
  double SavedProvTax = 0;
  double TotalCreditsWork = 0;  // total credits written with line "TC" (kept by the yearly reset)
  // federal donations claimed in the year, all kinds together (amounts)
  double DonationsClaimed = 0;
  // federal donation credit of the kinds already processed; after the last kind the year's donation
  // credit (line P349) (kept by the yearly reset)
  double DonationCredit = 0;
  // running sum of the band-formula credits of the kinds claimed (CalcDonationCredit) (kept by the
  // yearly reset)
  double DonationCreditRunning = 0;
  double ProvSpouseAmount = 0;  // Manitoba spouse amount (line 303) claimed by the person
  // Manitoba spouse amount claimed by the partner for this person
  double SpouseAmountClaimedByPartner = 0;
  double NonRegPortion = 0;  // the year's "NR_PT" value of the person
  // set when the person has an "NR_PT" value posted to "E1_PT" (kept by the yearly reset)
  bool HasNonRegPortion = false;
  // additional fees of the year on the person's portfolios (deducted with carrying charges, line
  // P221)
  double AdditionalFees = 0;
  double FedDividendTaxCredit = 0;  // federal dividend tax credit of the year (line "TC_DIV")
  double FederalPoliticalCredit = 0;  // federal political contribution credit ("TC_FPOL")
  double BracketTax = 0;  // tax from the bracket table on taxable income (kept by the yearly reset)
  // provincial basic tax as computed in the first provincial pass (kept by the yearly reset)
  double ProvBasicTax = 0;
  double EmploymentIncome = 0;  // employment income (line P101: "P101" plus "TI_EMP")
  double OtherEmploymentIncome = 0;  // other employment income ("TI_XEMP", line P104)
  double OASIncome = 0;  // old age security pension (line P113)
  double CPPBenefits = 0;  // CPP/QPP benefits (line P114)
  double OtherPensions = 0;  // other pensions and superannuation (line P115)
  // elected split-pension amount (line P116; SplitPensionTransfer not below 0)
  double ElectedSplitPension = 0;
  // universal child care benefit income, subtracted from the OAS recovery base and read by the
  // provincial return; no step of the engine sets it, so it keeps the 0 of InitPersonRecord
  double UCCBIncome = 0;
  double EIBenefits = 0;  // employment insurance benefits (line P119)
  double TaxableDividends = 0;  // taxable amount of dividends (line P120_0)
  double InterestIncome = 0;  // interest and other investment income (line P121)
  double PartnershipIncome = 0;  // net partnership income (line P122)
  double RDSPIncome = 0;  // registered disability savings plan income (line P125)
  double RentalIncome = 0;  // net rental income (line P126, "RNT_TI")
  double TaxableCapitalGains = 0;  // taxable capital gains (line P127)
  double CapitalGainsNonReg = 0;  // capital gains of the non-registered portfolio ("TI_TWCGNR")
  double CapitalGainsChSec = 0;  // capital gains on shares ("CG_CHSEC")
  double CapitalLossesUsed = 0;  // capital losses applied in the year ("TD_CGLSH")
  double SupportReceived = 0;  // taxable support payments received (line P128_2)
  double RRSPIncome = 0;  // RRSP/RRIF income (line P129)
  double OtherIncome = 0;  // other income (line P130: "P130", "TI1_PEN" and taxable scholarships)
  double BusinessIncome = 0;  // net business income (line P135)
  double ProfessionalIncome = 0;  // net professional income (line P137)
  double CommissionIncome = 0;  // net commission income (line P139)
  double FarmingIncome = 0;  // net farming income (line P141)
  double FishingIncome = 0;  // net fishing income (line P143)
  double QCIncome142 = 0;  // income of Quebec line 142 (included in the income total)
  double WorkersCompensation = 0;  // workers' compensation benefits (line P144)
  // net federal supplements: GIS plus allowance, averaged for a couple (line P146)
  double FederalSupplements = 0;
  double GISBenefit = 0;  // guaranteed income supplement of the year
  // allowance for the spouse or survivor of the year (kept by the yearly reset)
  double AllowanceBenefit = 0;
  double TotalIncome = 0;  // total income (line P150)
  double DividendGrossUp = 0;  // gross-up part of the taxable dividends
  double RPPDeduction = 0;  // registered pension plan deduction ("NID_RPP", line P207)
  double SplitPensionDeduction = 0;  // deduction for the elected split pension (line P210)
  double UnionDues = 0;  // annual union and professional dues (line P212, "TD_EIUPD")
  double ChildCareExpenses = 0;  // child care expenses deducted (line P214)
  double DisabilitySupports = 0;  // disability supports deduction (line P215)
  // business investment loss deducted after the carry-forward limit ("TD_BL", line P217)
  double BusinessInvestmentLoss = 0;
  double MovingExpenses = 0;  // moving expenses (line P219)
  double CarryingCharges = 0;  // carrying charges and interest expenses (line P221)
  double QPIPDeductionWork = 0;  // deduction of line P223 (parental insurance on self-employment)
  double OtherEmploymentExpenses = 0;  // other employment expenses (line P229)
  double OtherDeductions = 0;  // other deductions (line P233)
  double SecurityOptionsDeduction = 0;  // security options deductions (line P249)
  double NetCapitalLossesUsed = 0;  // net capital losses of other years (line P253)
  double CapitalGainsDeduction = 0;  // capital gains deduction (line P254)
  double OtherPaymentsDeduction = 0;  // other payments deduction (line P250)
  double NorthernResidents = 0;  // northern residents deductions (line P255)
  // eligible pension amount withheld from the split base (0.15 x "1450" value plus "1452" value)
  // (kept by the yearly reset)
  double PensionSplitBase = 0;
  double TaxableIncome = 0;  // taxable income (line P260)
  double BasicAmount = 0;  // federal basic personal amount (line P300)
  double SpouseAmount = 0;  // federal spouse amount (line P303)
  double InfirmDependantAmount = 0;  // federal amount for infirm dependants (line P304/P306)
  double CaregiverAmount = 0;  // federal caregiver amount
  double AdoptionExpenses = 0;  // adoption expenses ("TC_ADPT")
  double DisabilityTransferred = 0;  // disability amount transferred from a dependant (line P318)
  double StudentLoanInterestClaimed = 0;  // interest on student loans claimed (line P319)
  double TuitionClaimed = 0;  // tuition amount claimed (line P323)
  double MedicalClaim = 0;  // medical expenses claimed (line P330)
  // provincial medical expenses claimed after the threshold (provincial line 330) (kept by the
  // yearly reset)
  double ProvMedicalAmount = 0;
  double Line349Credit = 0;  // copy of DonationCredit written with line P349
  double Line350Total = 0;  // CreditTotal after the donation credit (line P350)
  double CanadaEmploymentAmount = 0;  // Canada employment amount (line P363)
  // caregiver amount for infirm children under 18 (line P367), transferable at line P326
  double InfirmChildAmount = 0;
  // CPP/QPP enhanced contributions on self-employment (deducted from employment income for GIS)
  double CppSelfEmployedEnhanced = 0;
  double RefundableCredits = 0;  // refundable credits (lines P453_1/P459)
  // climate action incentive or British Columbia climate credit of the year (line P449), claimed by
  // the highest-income principal
  double ClimateActionCredit = 0;
  // refundable medical expense supplement ("I1_FTC_RME", line P452)
  double RefundableMedicalSupplement = 0;
  double WorkingIncomeBenefit = 0;  // working income benefit (line P453)
  double Entry1450Value = 0;  // the year's "1450" value of the person (kept by the yearly reset)
  double Entry1452Value = 0;  // the year's "1452" value of the person (kept by the yearly reset)
  double ProvCaregiverAmount = 0;  // provincial caregiver amount ("P315_IH", "BC_315", "ON_315")
  double SKSeniorSupplement = 0;  // Saskatchewan senior supplementary amount ("SK_SEN")
  double ProvDisabilityAmount = 0;  // provincial disability amount (provincial line 316)
  double ProvBasicAmount = 0;  // provincial basic personal amount (provincial line 300)
  double YTSpouseAmount = 0;  // Yukon spouse amount (line 303)
  double YTEligibleDependantAmount = 0;  // Yukon eligible dependant amount (line 305)
  double ProvAdoptionExpenses = 0;  // provincial adoption expenses ("TC_ADPT")
  double QCEmploymentIncome = 0;  // Quebec employment income ("PQ_101")
  double QCOtherEmploymentIncome = 0;  // Quebec line 107
  double QCLine111 = 0;  // Quebec line 111
  double QCPensionIncome = 0;  // Quebec line 122 (pension income)
  // Quebec line 123 (retirement income transferred by the spouse)
  double QCTransferredRetirementIncome = 0;
  double QCLine148 = 0;  // Quebec line 148
  double QCLine154 = 0;  // Quebec line 154
  double QCLine250 = 0;  // Quebec line 250
  double QCNetIncome = 0;  // Quebec net income (line 275)
  double QCTaxableIncome = 0;  // Quebec taxable income (line 299)
  double QCLine361 = 0;  // Quebec line 361
  double QCLine430 = 0;  // Quebec line 430
  // Quebec line 119 - line 101 + lines 114, 128, 142 and 148 (base of the health services fund
  // contribution)
  double QCContributionBase = 0;
  // Quebec lines 248 + 245 + 225 + 231 + 234 (subtracted from QCContributionBase)
  double QCContributionDeductions = 0;
  double QCMedical = 0;  // Quebec medical expenses ("PQ_446", "TC_M", "E1_FM_MD")
  // net income on which GIS is tested: last year's "TI1_NI" (this year's NetIncome in the first
  // projection year) (kept by the yearly reset)
  double GISPrevNetIncome = 0;
  // OAS of the GIS test year (last year's taxable value of the OAS entries; OASIncome in the first
  // year) (kept by the yearly reset)
  double GISPrevOAS = 0;
  // last year's "GIS_INCVAL" (0 in the first year) (kept by the yearly reset)
  double GISPrevIncomeValue = 0;
  // employment income of the GIS test year: last year's "GIS_INC" (this year's in the first year)
  // (kept by the yearly reset)
  double GISPrevEmploymentIncome = 0;
  // participant claimed as eligible dependant (set by the federal return), nil when none
  TParticipant* EligibleDependant = nullptr;
  // the living spouse participant of the year (FindSpouseRecord), nil when none
  TParticipant* Spouse = nullptr;
  std::int32_t SpouseID = 0;  // ID of Spouse, -1 when none
  // the person's non-registered portfolio item in the balance (set at creation only)
  TFinItem* PortfolioItem = nullptr;
  // non-registered portfolio with automatic withdrawals and excess-cash transfers, nil when none
  // (kept by the yearly reset)
  TFinItem* TransferPortfolio = nullptr;
  // portfolio whose allocation drives the returns (the joint portfolio for a principal who shares
  // it, else PortfolioItem) (kept by the yearly reset)
  TPortfolio* AllocPortfolio = nullptr;
  // the plan's joint portfolio when the person is a principal sharing it, else nil (kept by the
  // yearly reset)
  TFinItem* JointPortfolio = nullptr;
  // year of the date of the person's disability insurance-need scenario (NEEDS_KX_D), 0 when none
  // (set at creation only)
  std::int32_t DisabilityNeedYear = 0;
  // year of the date of the person's critical-illness insurance-need scenario (NEEDS_KX_CI), 0 when
  // none (set at creation only)
  std::int32_t CriticalIllnessNeedYear = 0;
  // employment income plus other employment income plus the five self-employment incomes (kept by
  // the yearly reset)
  double EarnedIncome = 0;
  // sum of the five self-employment incomes (kept by the yearly reset)
  double SelfEmploymentIncome = 0;
  // part of the disability supplement already used by a dependant
  double DisabilitySupplementUsed = 0;
  double DividendsReceived = 0;  // actual dividends of all kinds of the year
  // share of total income not prorated in the first projection year (capped at 1)
  double NonProratedIncomeShare = 0;
  double Entry8997Share = 0;  // value of "-8997" over total income
  bool TOSIApplies = false;  // tax on split income applies to the person this year
  // the person claims the ordinary non-refundable credits (initialised to true)
  bool ClaimsCredits = true;
  // portfolio amount taken from "OP_TI" (half of the joint portfolio's pay for a joint holder) (kept
  // by the yearly reset)
  double PortfolioIncome = 0;
  // end date of the person's item of entry 601, read when the records are set up (0 when none) (kept
  // by the yearly reset)
  TDateTime Entry601EndDate = 0;
  // Quebec parental insurance premium on self-employment income
  double QPIPSelfEmployedPremium = 0;
  double QPIPSelfEmployedDeduction = 0;  // deductible part of QPIPSelfEmployedPremium (line P223)
  // the person's credit limit on the cash portfolio: the portfolio item's MaxCredit, half of the
  // joint portfolio's for a joint holder (kept by the yearly reset)
  double CreditLimitShare = 0;
};

// ---------------------------------------------------------------------------------------------
// The passes of a year, in the order the driver runs them.
enum TKXPass : int {
  kxpPortfolioYear,         // 1. portfolio year of the person (in the loop over the year's persons)
  kxpCapitalGains,          // 2. capital gains, investment loss and the gains exemption (same loop)
  kxpInvestmentIncome,      // 3. investment income, fees, split income, ranking income (same loop)
  kxpHousehold,             // 4. household passes of the year
  kxpPensionContributions,  // 5. Canada and Quebec pension plan contributions
  kxpCarryForwards,         // 6. loss carry-forwards and capital-gain totals
  kxpPensionSplitting,      // 7. pension income splitting with the estimate runs of the returns
  kxpIncomeLines,           // 8. ranking of the principals, income and deduction lines
  kxpGIS,                   // 9. GIS and allowance
  kxpTaxableIncome,         // 10. taxable income and family benefits
  kxpFinalReturns,          // 11. final runs of the federal and provincial returns
  kxpTaxTotals,             // 12. tax totals and international tax
  kxpCashSettlement,        // 13. cash settlement and portfolio postings, automatic pay-downs
  kxpEstate,                // 14. estate of a person who dies this year (run by pass 13)
  kKXPassCount
};

class TKXEngine;

// The province codes of the provincial returns (the residence entries of the provinces).
namespace kxprov {
inline constexpr std::int32_t AB = 885, BC = 886, MB = 887, NB = 888, NF = 889, NS = 890, ON = 892,
                              PE = 893, QC = 894, SK = 895, NT = 5613, NU = 5614, YT = 5615;
}  // namespace kxprov

// A stand-in for the passes, an argument of a run that the tests give to drive the year loop
// without the heavy passes: called as each pass comes, it runs in place of the pass's body and
// answers true, or answers false and the pass runs its own body. Without one (the default) every
// pass runs its own body.
using TKXPassStandIn = std::function<bool(TKXEngine& Engine, TKXPass Pass)>;

// The returns of a year (Estimate: an estimate run of the pension splitting): the engine's own
// (TKXEngine::CalcReturns), or the stand-in a test of the splitting or of the final returns gives
// in its place.
using TKXReturns = std::function<void(TKXEngine& Engine, bool Estimate)>;

// ---------------------------------------------------------------------------------------------
class TKXEngine {
public:
  explicit TKXEngine(TModelData* md);
  ~TKXEngine();
  TKXEngine(const TKXEngine&) = delete;
  TKXEngine& operator=(const TKXEngine&) = delete;

  // One projection run (the arguments of KXCalcPfBalance, the contract in
  // pipeline/ZQFnEngineSeam.h): AutoWDCalcYear -1 computes every year, else only the year of that
  // index; ExitYear -1 runs to the end, else ExitYear is the last year computed. StandIn, when
  // given, stands in for the passes it answers for (KXCalcPfBalance gives none).
  void Run(bool DoSpendAllCash, std::int32_t AutoWDCalcYear, std::int32_t ExitYear,
           bool NeedEducCalc, bool NeedLiabCalc, const TKXPassStandIn& StandIn = {});

  // ---- the working frame ----
  TModelData* Model = nullptr;
  std::int32_t AutoWDYearArg = -1;  // AutoWDCalcYear of the run
  bool SpendAllCashArg = false;      // DoSpendAllCash of the run
  std::int32_t ExitYearArg = -1;     // ExitYear of the run
  bool NeedEducCalcArg = false;      // NeedEducCalc of the run (the education pay-downs)
  bool NeedLiabCalcArg = false;      // NeedLiabCalc of the run (the liability pay-downs)
  // Tax lines are written: no tax-saving run and no automatic-withdrawal run.
  bool TaxOutputOn = false;
  // The calendar year being computed; at the top of an iteration still the year before (0 before
  // the first).
  std::int32_t CurYear = 0;
  std::int32_t YearIndex = 0;  // index of the year among the dates of the driving account
  TAccount* DrivingAccount = nullptr;  // "2136": its dates are the projection years
  // The driving account's date of the year: its values' PeopleID are the persons of the year, in
  // order.
  TAccountDate* YearPersons = nullptr;
  // The person being computed by the running pass.
  std::int32_t CurPersonID = 0;
  TParticipant* CurParticipant = nullptr;
  TKXPersonRec* CurPersonRec = nullptr;
  TKXPersonRec* SpouseRec = nullptr;  // the current person's spouse's record; nil when none
  std::int32_t CurResidence = 0;      // province code of the current person's residence
  std::vector<std::unique_ptr<TKXPersonRec>> PersonRecords;
  // The plan's joint portfolio (entry 6213); nil when absent or once the joint holding ended.
  TFinItem* JointPortfolio = nullptr;
  // The same item for the whole run, also after the joint holding ended: its ownership pay of
  // every year is bound to the holders of the year (BindJointPortfolioOfYear).
  TFinItem* JointPortfolioItem = nullptr;
  TPay* JointPortfolioPay = nullptr;  // its ownership pay of the year
  std::int32_t LivingPrincipals = 0;  // principals alive in the year
  std::unique_ptr<TPersonItems> DonatedShares;  // donations of shares from a default portfolio
  std::unique_ptr<TPersonItems> LSExpenses;     // the plan's lifestyle-expense items
  std::unique_ptr<TLibAllocYear> LibAllocYear;
  // A work list of line values under their line numbers kept for the run. The Quebec return keeps
  // its lines per person instead (QuebecLines).
  std::unique_ptr<TIndDblList> IndDblWork;
  std::unique_ptr<TFinItemList> WorkList, FeeChildrenList;
  // Per person: the year's capital gains deduction at the inclusion rate (emptied each year).
  std::unique_ptr<TAccountDate> CGDeductionWork;
  // Per person: the cumulative net investment loss (kept from year to year).
  std::unique_ptr<TAccountDate> CNILWork;
  // Per person: the year's base and enhanced pension plan contributions.
  std::unique_ptr<TAccountDate> CPPContribWork, CPPEnhancedWork;
  // Per person: the labour-sponsored funds credit carried to the next year.
  std::unique_ptr<TAccountDate> LabourCreditCarryWork;
  // Per person: the donation limit left from the year before and the federal tax left after
  // credits in that year.
  std::unique_ptr<TAccountDate> DonationRoomPrevYear, TaxLeftPrevYear;
  // Per person: provincial credits not used yet, carried from year to year.
  std::unique_ptr<TAccountDate> ABStockSavingsPool, MBExplorationCreditPool, NorthernRiskCapitalPool,
      SKExplorationCreditPool;
  bool PoolWithSpouse = false;     // the couple pools its gifts or medical expenses this year
  double SpouseDonationLimit = 0;  // the spouse's donation limit last computed
  double TaxLineTotal = 0;         // running total of the deduction lines
  bool EducationAutoPD = false;    // some person of the year has education expenses paid
  std::int32_t RetbtaxYear = 0;    // the year whose "RETBTAX" value is read
  bool CaregiverInPlan = false;    // some participant requires a caregiver
  bool DisabledPortfolioOwner = false;  // the owner of some portfolio is disabled
  bool RedoYear = false;       // the year just computed is computed again on the model's balance
  bool RedoRepeating = false;  // the iteration in progress is the repeat of a redone year
  // The model's own balance while a clone stands in for it; nil otherwise.
  TModelData::TBalancePtr SavedBalance;
  // Charity gift records of the first computation of a redone year: "account,year,person,value"
  // records joined by "~".
  std::string DeferredGiftRecords;
  // -1 before the first person of the year; the tax status (1 to 4) the year's persons share; -2
  // once two of them differ.
  std::int32_t HouseholdTaxStatus = -1;
  std::int32_t PrincipalCount = 0;    // the model's principal count at the start of the year
  std::int32_t ChildrenUnder19 = 0;   // persons of the year of relation 4 aged 18 or less
  double LowestIncome = -1, HighestIncome = -1;  // ranking incomes of the principals; -1 unset
  TParticipant* LowestIncomePrincipal = nullptr;
  TParticipant* HighestIncomePrincipal = nullptr;
  std::int32_t EarnerCount = 0;  // persons of the year with a positive ranking income
  bool FewEarners = false;       // EarnerCount < 2
  std::int32_t CurTaxStatus = 0;  // tax status of the current person in the year
  double WorkValue = 0, WorkValue2 = 0;
  // The portfolios' children taken out of the balance at set-up, each with the accounts it is
  // posted to again after the years.
  std::vector<std::pair<TFinItem*, const char*>> TakenOutChildren;

  // ---- the year accounts ----
  // The account of each slot (nil when the balance lacks it and it is not created) and its date
  // of the year as bound at the start of the year (nil when not bound or missing).
  std::array<TAccount*, kKXAccCount> YearAcc{};
  std::array<TAccountDate*, kKXAccCount> YearDate{};
  TAccount* Acc(TKXAcc Slot) const { return YearAcc[Slot]; }
  TAccountDate* AD(TKXAcc Slot) const { return YearDate[Slot]; }

  // ---- person work records and year accounts (ZQFnKXEngine_Records.cpp) ----
  // The record of the participant; created (and reset) when missing and Create, else nil.
  TKXPersonRec* GetPersonRecord(std::int32_t PartyID, bool Create);
  // Resets the record's yearly fields; AtCreation also clears its identity.
  void InitPersonRecord(TKXPersonRec* Rec, bool AtCreation);
  void ClearPersonRecords();
  // Links the record to the participant's living spouse of CurYear (principals only).
  void FindSpouseRecord(TParticipant* Participant, TKXPersonRec* Rec);
  // Binds the year accounts by name; FullRun also empties (or adds) the engine-owned accounts.
  void PrepareYearAccounts(bool FullRun);
  // The account's date of CurYear: nil when missing / inserted when missing / inserted and
  // emptied; and the last for a given year. Nil for a nil account.
  TAccountDate* FindYearAccountDate(TAccount* Account) const;
  TAccountDate* FindOrAddYearAccountDate(TAccount* Account) const;
  TAccountDate* ResetYearAccountDate(TAccount* Account) const;
  TAccountDate* ResetAccountDateOfYear(TAccount* Account, std::int32_t Year) const;
  // Binds every slot's date of CurYear in its mode.
  void BindYearAccountDates();

  // ---- balance, account-date and tax-line operations (ZQFnKXEngine_Balance.cpp) ----
  // The person's value in the date; 0 for a nil date or no value.
  static double PartyValueIn(const TAccountDate* Date, std::int32_t PeopleID);
  // The portfolio value ("-2321") the person left at the end of the last year before the current
  // one that projected the person: the years between, which did not project the person, leave it
  // as it was. False when no earlier year of the run projected the person.
  bool LastProjectedValue(std::int32_t PeopleID, double& Value) const;
  // The index of the projection year in which the joint holding of the main account ends for
  // good: the first whose persons hold at most one principal living past it (every year's when the
  // account has no ownership to hold); the count of the years when it lasts through them. A full
  // run and a run of one year alone read it alike.
  int JointHoldingEndIndex() const;
  // The person's part of the joint main account's value today where the joint holding ends in
  // the run's first year: the principals alive in that year share it equally, those the year
  // leaves out too. 0 for anyone else, and where the holding lasts past the first year.
  double JointShareToday(std::int32_t PeopleID) const;
  // The current person's part of it, moved into the person's own account at its cost.
  double OpenJointShareToday();
  double CurPartyValueIn(const TAccountDate* Date) const;
  double CurPartyAccountValue(const TAccount* Account, std::int32_t Year) const;
  double CurPartyBalanceValue(const std::string& AccountName, bool Skip) const;
  double CurPartyPrevYearBalanceValue(const std::string& AccountName, bool Skip) const;
  void SetCurPartyBalanceValue(const std::string& AccountName, double Value);
  void SetPartyBalanceValue(const std::string& AccountName, std::int32_t Year,
                            std::int32_t PeopleID, double Value);
  void AddAccountValueTo(const TAccount* Source, TAccount* Target, std::int32_t PeopleID, bool Post);
  // The line writer: records nothing.
  void AddTaxOutputLine(const std::string& LineName, std::uint16_t FormatCode, std::uint8_t KindFlag,
                        double Value, double* ResultSlot, std::int32_t Reserved, double Rate,
                        double Credit, std::uint8_t LineKind);
  void AddTaxLine(const std::string& LineName, std::uint16_t FormatCode, std::uint8_t KindFlag,
                  double Value);
  void AddTaxLineAlt(const std::string& LineName, std::uint16_t FormatCode, std::uint8_t KindFlag,
                     double Amount, double Rate);
  void ReplaceTaxOutputLine(const std::string& LineName, double Value);
  void DeleteTaxOutputLine(const std::string& LineName);
  double InflateByInflationRate(double Amount) const;
  double InflateByGovInflationRate(double Amount) const;
  // The part of an annual amount from the plan date's month on, in the plan date's year.
  double ProrateFirstYear(TDateTime StartDate, TDateTime EndDate, double Amount) const;
  // Caps Stored at Limit and carries the excess into CarryAccount's next year; the excess.
  double LimitAndCarryForward(double& Stored, TAccount* CarryAccount, bool Post, double Limit);
  double SumEntryTaxableIncome(const std::vector<std::int32_t>& EntryIDs, std::int32_t Year,
                               std::int32_t PeopleID);
  double SumEntryTaxableIncomeOfYear(const std::vector<std::int32_t>& EntryIDs);
  void AddByAgeGroup(TParticipant* Participant, double Amount);
  void ApplyIncomePercentItems(const std::string& AccountName, double Basis);
  // The value getters of the Quebec return (each for a person in CurYear).
  double QuebecCorrection(std::int32_t PeopleID) const;
  double Entry810Value(std::int32_t PeopleID) const;
  double Entry1447Value(std::int32_t PeopleID) const;
  double SumEntries1445To1449(std::int32_t PeopleID) const;
  double YearAccountValueOfParty(std::int32_t PeopleID) const;
  double InterestIncomeOfParty(std::int32_t PeopleID);
  double RentalIncomeOfParty(std::int32_t PeopleID) const;
  double NoValue(std::int32_t PeopleID) const;
  double RPPDeductionValue(std::int32_t PeopleID) const;
  double Entry9051Value(std::int32_t PeopleID) const;

  // ---- the driver (ZQFnKXEngine_Driver.cpp) ----
  // The steps of Run, in order.
  void SetUp();
  void TakePortfolioChildrenOut();
  void SetUpPersonRecords();
  void RunYears(const TKXPassStandIn& StandIn);
  // Stop tests at the top of an iteration; true: leave the loop.
  bool StopBeforeYear() const;
  // The repeat of a redone year: the model's own balance back, the gift records posted.
  void StartRepeat();
  void BindJointPortfolioOfYear();
  // The joint holding ends for the rest of the run, for every principal's record.
  void EndJointHolding();
  // Whether a person dying this year leaves a charitable gift by will (the scan's outcome).
  bool DeathYearNeedsRedo();
  void BindYear();
  void RunPassesOfYear(const TKXPassStandIn& StandIn);
  void RestorePortfolioChildren();
  // Puts the model's own balance back when a clone stands in for it (frees the clone).
  void PutOwnBalanceBack();
  void CleanUp();
  // Runs a pass: the stand-in when it answers for the pass, else the pass's own body.
  void RunPass(TKXPass Pass, const TKXPassStandIn& StandIn);

  // ---- the passes of a year ----
  // Each body is the pass's own; passes 1 to 3 run for CurPersonID, CurParticipant and
  // CurPersonRec, which the driver sets for each person of the year; the others walk the year's
  // persons themselves. Pass 14 is called by pass 13 for a person who dies in CurYear.
  void PortfolioYearPass();
  void CapitalGainsPass();
  void InvestmentIncomePass();
  void HouseholdPass();
  void PensionContributionsPass();
  void CarryForwardsPass();
  void PensionSplittingPass();
  void IncomeLinesPass();
  void GISPass();
  void TaxableIncomePass();
  void FinalReturnsPass();
  void TaxTotalsPass();
  void CashSettlementPass(const TKXPassStandIn& StandIn);
  void EstatePass();

  // =============================================================================================
  // Members of the later subsystems of the engine. Each subsystem declares its members in its own
  // section below and defines them in sources of its own (ZQFnKXEngine_<Concern>.cpp).
  // =============================================================================================

  // ---- portfolio year, capital gains and investment income of a person ----
  // Sources: ZQFnKXEngine_Portfolio.cpp, ZQFnKXEngine_CapitalGains.cpp,
  // ZQFnKXEngine_InvestmentIncome.cpp. The three run in turn for each person of the year; the
  // portfolio year leaves its amounts below for the other two (all reset for each person).
  double PortfolioReturnCG = 0;          // capital-gain distributions of the year
  double PortfolioInterest = 0;          // interest return of the year
  double PortfolioDividends = 0;         // dividend return of the year
  double PortfolioForeignDividends = 0;  // foreign-dividend return of the year
  double PortfolioGrowth = 0;            // growth (unit-value) return, less the turnover gains
  double PortfolioPMF = 0;               // management fee by the year's "PMF" percent
  double PortfolioROC = 0;               // return of capital of the year
  double AllocationFees = 0;             // the allocation's fee percent of the value
  double TurnoverCG = 0;                 // gains realised by the year's share turnover
  // Turnover gains, gain distributions, the deemed gain at death and the gains of transfers out:
  // what enters the capital-gain pools as other gains.
  double RealizedGains = 0;
  double CGIncome = 0;            // distributions plus turnover gains, not below 0
  double DonatedSharesValue = 0;  // shares donated from the portfolio this year
  double YearFraction = 1;        // part of the year the portfolio grows (below 1 in the first)
  // The date from which the portfolio's first-year amounts are prorated.
  TDateTime PortfolioGrowthStart = 0;

  // A value of the person in the date (nil: nothing); no value stands for 0, so a nil amount is
  // written only over an earlier value, and adding 0 writes nothing.
  static void SetPartyValueIn(TAccountDate* Date, std::int32_t PeopleID, double Value);
  static void AddPartyValueIn(TAccountDate* Date, std::int32_t PeopleID, double Value);
  // The date from which the portfolio grows this year (its statement date set to today for a
  // banking holding in the first year; today when the plan starts on 1 January).
  TDateTime PortfolioGrowthStartDate(TPortfolio* Pf) const;
  // The shares of the person's will (every active list of the person, or the first only) that
  // pass without tax; 0 without a will.
  double UntaxedWillShare(bool AllLists) const;
  // The year's opening amounts of the current person copied into the working accounts.
  void PortfolioOpeningTransfers();
  // The year of the current person's portfolio: value, returns, turnover, death, donations and
  // transfers out.
  void PortfolioYearForPerson();
  void DonatedSharesOfYear(TPortfolio* Pf);
  void PortfolioTransfersOut(TPortfolio* Pf);

  // The capital-gain pools of the current person: the net investment loss, the losses carried
  // in, the exemption (with the 2024 rules) and the taxable gains of the year.
  void CapitalGainsForPerson();

  // The split-income worksheet from the split eligible and other dividends and the trust income
  // of line 3: lines 1 to 14.
  static std::array<double, 14> SplitIncomeLines(double EligibleSplit, double OtherSplit,
                                                 double Line3, std::int32_t Year);
  // Whether the tax on split income applies: AgeOfTest is the person's age, or the spouse's
  // above 24.
  static bool SplitIncomeApplies(const TParticipant& P, std::int32_t AgeOfTest, std::int32_t Year);
  // The current person's portfolio income posted, fees charged, dividends, split income,
  // pensions and the ranking income; Index: the person's place among the year's persons.
  void InvestmentIncomeForPerson(int Index);
  void PortfolioFeesOfYear(TPortfolio* Pf, double PMFCopy);
  // The ranking of the principals by the person's ranking income.
  void RankPersonIncome(double RankingIncome, int Index);
  // The index of the current person among the year's persons.
  int CurPersonIndex() const;

  // ---- household passes, pension plan contributions, loss carry-forwards ----
  // Source: ZQFnKXEngine_Household.cpp.
  // A "RETBTAX" value "amount.participantID" taken apart (ID 0 when there is none).
  static void SplitRetiringAllowance(double Value, double& Amount, std::int32_t& ParticipantID);
  // The aggregated fees of the year, and the accounts that deduct them projected again.
  void AggregatedFeesOfYear();
  // Each participant's children's income of the year ("CHINC1").
  void ChildrenIncomeOfYear();
  // The taxable dividends of one spouse moved to the other when the plan asks for it.
  void DividendsBetweenSpouses();
  // Each person's dividends of the year join the ranking income "TI1_XX".
  void DividendsIntoRankingIncome();
  // The automatic payment of the education expenses of the year.
  void EducationExpensesOfYear();
  // The additional payees' fees of the year, when the portfolio fees apply to every account.
  void AdditionalPayeesFeesOfYear();
  // Each participant's retiring allowances and pension amounts of the year.
  void RetiringAllowancesAndPensions();

  // Source: ZQFnKXEngine_Pension.cpp.
  struct TTaxYear;  // the tax figures of a year (below)

  // The pension plan contributions of one person and year: what the calculator reads.
  struct TCppInputs {
    std::int32_t Residence = 0;  // province code; Quebec takes the QPP rates
    double Earnings = 0;         // pensionable employment earnings ("TD_CPP1")
    double SEEarnings = 0;       // self-employment earnings ("TI_BUS" plus "-4833")
    // End of contributions (0: none); in its year the maxima and exemption take its months.
    TDateTime EndDate = 0;
    // End of the self-employment item when it ends in the year (0: none).
    TDateTime SelfEmploymentEnd = 0;
  };
  // What it gives: the record's five fields (never negative) and the employee's contribution.
  struct TCppFigures {
    double Pensionable = 0;
    double EmployeeTotal = 0;
    double CppContributions = 0, CppEnhancedDeduction = 0, CppSelfEmployedDeduction = 0;
    double CppContributions2 = 0, CppSelfEmployedEnhanced = 0;
  };
  static TCppFigures CalcCppFigures(const TCppInputs& In, const TTaxYear& Tax);
  // Whether the current person contributes this year; EndDate: the end of contributions.
  bool CppContributesThisYear(const TFinItem* CppItem, TDateTime& EndDate) const;
  // The contributions of the current person, posted.
  void PensionContributionsForPerson();
  // The pass: every person of the year whose taxes are computed.
  void RunPensionContributions();

  // Source: ZQFnKXEngine_Losses.cpp.
  // The registered pension deduction, the business investment loss within the income, the
  // dividends and the capital-gain totals of the current person, with the share losses applied.
  void CarryForwardsForPerson();
  // The pass: every person of the year.
  void RunCarryForwards();

  // ---- pension splitting, income and deduction lines, GIS, taxable income and family
  //      benefits ----
  // Source: ZQFnKXEngine_IncomeLines.cpp.
  // The child-care limit of a child: disabled, else by the age at the start of the year.
  static double ChildCareLimit(bool Disabled, std::int32_t AgeAtStart);
  // The employment-insurance benefit repayment on a net income with those benefits.
  static double EIRepayment(double NetIncome, double Benefits);
  // The income lines of the current person, down to total income.
  void IncomeLinesForPerson();
  // The children's child-care claims of the year ("TD_NI_CH"), each noted on the child's record.
  double ChildCareExpensesOfYear();
  // The deduction lines of the current person, down to net income.
  void DeductionLinesForPerson();
  // The income lines of every person of the year, then the deduction lines of those whose taxes
  // are computed.
  void RunIncomeLines();

  // Source: ZQFnKXEngine_Splitting.cpp.
  // The tax on Amount by the federal brackets of CurYear (thresholds by the government series).
  double FederalBracketTax(double Amount) const;
  // The amount of eligible pension that moves between the spouses, never negative, from their
  // bracket taxes, eligible pensions and bases (total income less the taxable-income
  // deductions); GiverIsB: B gives to A. The giver keeps Keep in the unequal cases; with equal
  // taxes the larger pension gives half the difference to the smaller.
  static double PensionSplitAmount(double TaxA, double TaxB, double PensionA, double PensionB,
                                   double BaseA, double BaseB, double Keep, bool& GiverIsB);
  // Splitting's estimate of one spouse for the year.
  struct TSplitEstimate {
    TParticipant* Party = nullptr;
    TKXPersonRec* Rec = nullptr;
    double Total = 0, Net = 0, Recovery = 0, Kept = 0, Taxable = 0, Tax = 0, Base = 0;
  };
  // The couple that may split this year (A and B in list order), false when none.
  bool PensionSplitCouple(TParticipant*& A, TParticipant*& B) const;
  // Net income of a person before the OAS recovery, as splitting estimates it.
  double SplitNetIncomeEstimate(std::int32_t PersonID, const TKXPersonRec& Rec, double Total) const;
  // The deductions from net income to taxable income, as splitting estimates them.
  double SplitTaxableDeductions(std::int32_t PersonID, const TKXPersonRec& Rec) const;
  TSplitEstimate SplitEstimateOf(TParticipant* P);
  // The two estimate runs of the returns, without and with the split of Amount (positive from A
  // to B); true when the split stands. Every value they disturb is put back, also on a raise.
  bool SplitSurvivesEstimates(TSplitEstimate& A, TSplitEstimate& B, double Amount, bool GiverIsB,
                              const TKXReturns& Returns);
  // The returns of the year: the federal return, then the provincial returns (Estimate: the
  // estimate flag).
  static void CalcReturns(TKXEngine& Engine, bool Estimate);
  // The provincial returns of the year (Estimate: the estimate flag).
  void RunProvincialReturns(bool Estimate);
  // The pass: the split of the year decided and posted. Returns makes the estimate runs' returns.
  void RunPensionSplitting(const TKXReturns& Returns = CalcReturns);

  // Source: ZQFnKXEngine_GIS.cpp.
  // What the supplement and the allowance of a person rest on.
  struct TGISInputs {
    double Income = 0;          // the couple's test income
    double OASReceived = 0;     // the person's OAS of the year
    double FullOAS = 0;         // the full OAS of the year
    bool FirstYear = false;     // no OAS received yet, or the OAS start year
    std::int32_t Age = 0;       // the person's age in the year
    std::int32_t RelStatus = 0; // relationship status (11 once the partner died)
    bool LivingPartner = false;
    double PartnerOAS = 0;
    std::int32_t PartnerAge = 0;
  };
  // The supplement G (starting from its value) and the allowance of the inputs.
  static void GISAndAllowance(const TGISInputs& In, const TTaxYear& Tax, double& G,
                              double& Allowance);
  // The person's OAS item (entry 1444), nil when none.
  TFinItem* OASItemOf(std::int32_t PersonID);
  // The year the person's OAS starts ("OASStartAge", 65 by default).
  std::int32_t OASStartYear(const TParticipant* P, const TFinItem* OASItem) const;
  // The current person's residence and spouse record (the persons passes of the year's close).
  void SetResidenceAndSpouse();
  // The supplement and allowance of the current person.
  void GISForPerson();
  // The pass: every participant's GIS income, then the supplement and allowance of the persons.
  void RunGIS();
  // The couple-averaged supplements of the current person, prorated and posted (the taxable-income
  // pass opens with it).
  void FinaliseGISForPerson();

  // Source: ZQFnKXEngine_TaxableIncome.cpp.
  // The benefit year runs July to June: the months of the year at last year's amounts, the months
  // at this year's, and the first month paid (all set by the taxable-income pass).
  std::int32_t FirstHalfMonths = 6, SecondHalfMonths = 6, StartMonth = 1;
  std::int32_t DisabledChildren = 0;
  double FamilyNetIncome = 0;
  // The capital-gain kinds of the capital gains deduction.
  static TCGTypeSet CGDeductibleKinds();
  // The Canada child benefit's reduction for the children on a family income. Above the second
  // threshold the reduction starts from what the first rate reached there.
  static double CCBReduction(std::int32_t Children, double Income, const TTaxYear& Tax);
  // One child's yearly amounts: under-6 (Under6 of last year and this year) and 6-to-17 (Six17).
  struct TChildMonths {
    std::int32_t AgeAtStart = 0, BirthMonth = 1;
    bool BornInYear = false;
    std::int32_t StartMonth = 1, FirstHalf = 6, SecondHalf = 6;
  };
  static void AddChildAmounts(const TChildMonths& C, double PrevUnder6, double Under6,
                              double PrevSix17, double Six17, double& SumUnder6, double& SumSix17);
  // Total and net income, the capital gains deduction given back, losses limited and carried,
  // taxable income and the first federal tax of the current person.
  void TaxableIncomeForPerson();
  // The Canada child benefit, the child and adult disability benefits and the provincial child
  // benefit of the current person.
  void FamilyBenefitsForPerson();
  // The pass over the persons of the year whose taxes are computed.
  void RunTaxableIncome();
  // The final runs of the federal and provincial returns: each person's own exclusion is kept by
  // the tax totals; the returns run unless every person of the year is excluded. Returns makes
  // them.
  void RunFinalReturns(const TKXReturns& Returns = CalcReturns);

  // ---- donation credits, credit and benefit calculators, provincial child benefits, income
  //      ranking, OAS recovery ----
  // Sources: ZQFnKXEngine_Donations.cpp, ZQFnKXEngine_Credits.cpp,
  // ZQFnKXEngine_ChildBenefits.cpp, ZQFnKXEngine_Ranking.cpp. The pure calculators are static: they
  // take the record, the amounts and a TTaxYear, and need no plan; the members of the same names
  // feed them from the frame.

  // The tax figures of one year: each TTaxValue / TTaxOverTimeValue indexed through the model's
  // InflateTaxValue; without a model the stored figures, unindexed (the 2024 amounts, and for a
  // yearly run the entry of the year or the nearest before it).
  struct TTaxYear {
    TModelData* Model = nullptr;
    std::int32_t Year = 0;
    double operator()(const TTaxValue& V) const;
    double operator()(const TTaxOverTimeValue& V) const;
    double operator()(double V) const { return V; }
    double operator()(int V) const { return V; }
    // Rate column Index and threshold Index of the federal brackets (thresholds indexed by the
    // model's government series).
    double FedRate(int Index) const;
    double FedThreshold(int Index) const;
  };
  // The year's figures as the calculators read them: for CurYear, and for year -1 (the year the
  // model is calculating).
  TTaxYear TaxYear() const { return {Model, CurYear}; }
  TTaxYear TaxYearOfCalc() const { return {Model, -1}; }

  // ---- donation credits and their carry-forward pools ----
  // The federal credit of a gift of D for a taxable income.
  static double CalcDonationCredit(double D, double TaxableIncome, const TTaxYear& Tax);
  double CalcDonationCredit(double D);
  // The gift whose credit brings the record's federal tax left to nil.
  static double DonationForNilTax(const TKXPersonRec& Rec, const TTaxYear& Tax);
  double DonationForNilTax(const TKXPersonRec* Rec);
  // The most the person can claim of the kind this year.
  double DonationLimit(const TKXPersonRec* Rec, bool AtDeath, std::uint8_t Kind);
  // This side's part of Amount: the gap to the other side first, then half of the rest.
  static double HalfDifferenceTransfer(double Amount, double ThisSide, double OtherSide);
  double SplitDonationsWithSpouse(std::uint8_t Kind, const TKXPersonRec* Rec,
                                  const TKXPersonRec* SpouseRecord, double Pooled, double OwnLimit);
  // The gift whose band credit equals Credit (Band: the band at the low rate). A high rate of 0
  // leaves nothing above the band.
  static double DonationForCredit(double Credit, double RateLow, double RateHigh, double Band);
  double DonationForCredit(double Credit, double RateLow, double RateHigh);
  void PostDonationRefund(double Amount);
  double FillPastYearsFromEntry(std::int32_t EntryID, TAccount* Pool, std::int32_t PersonID,
                                double& Expiring, std::int32_t Window);
  double UseCarryForwardPool(TAccount* Unused, TAccount* Pool, std::int32_t PersonID, bool Post,
                             std::int32_t Window, double Claim);
  double ApplyDonationCredit(double& Available, TAccount* CarryAccount, TAccountDate* RefundDate,
                             bool Post, double Claimed);
  void AppendCharityGiftRecord(const TPayer* Payer, double Amount);
  double CalcDonationCredits(bool Post, double TaxLeft, double RateLow, double RateHigh);

  // ---- credit and benefit calculators ----
  static double ProvinceMedicalThreshold(std::int32_t ProvinceCode, const TTaxYear& Tax);
  double ProvinceMedicalThreshold(std::int32_t ProvinceCode);
  // The banded credit of a contribution C, capped at Maximum and never negative.
  static double PoliticalCreditBands(double C, double Band1, double Rate1, double Band2,
                                     double Rate2, double Rate3, double Maximum);
  double FederalPoliticalCreditBands(double Band1, double Rate1, double Band2, double Rate2,
                                     double Rate3, double Maximum);
  double ProvincialPoliticalCreditBands(double Band1, double Rate1, double Band2, double Rate2,
                                        double Rate3, double Maximum);
  double ProvincialPoliticalCredit(double Band1, double Rate1, double Band2, double Rate2,
                                   double Rate3, double Maximum);
  bool IsTaxDependant(const TParticipant* P, std::int32_t Year);
  static double PhasedAmountByIncome(const TKXPersonRec& Rec, const TTaxYear& Tax);
  double PhasedAmountByIncome(const TKXPersonRec* Rec);
  // Acts on SpouseRec and CurPersonRec->Spouse.
  double SpouseTransferAmount(double AgeIncomeThreshold, double AgeAmount, double IncomeLimit,
                              double LowestRate, double PerChildAmount);
  static double AgeAmountAfterReduction(const TParty* Party, std::int32_t Year, double NetIncome,
                                        double Ceiling, double Threshold, double Amount);
  static double PersonRecordIncomeTotal(const TKXPersonRec* Rec);
  double CalcIncomeTestedReduction(const TParticipant* P, const TKXPersonRec* Rec);
  // Base reduced bracket by bracket from the top; not limited at 0.
  static double ReduceByBrackets(const std::vector<double>& Thresholds,
                                 const std::vector<double>& Rates, double Base, double Income);
  bool QualifiesAsCaregiverDependant(const TParticipant* P) const;
  double CalcCaregiverAmount(bool AllowSpouse, bool HouseholdTest, bool InfirmStatus3Test,
                             double IncomeLimit, double Maximum);
  bool IsDisabledInYear(const TParticipant* P) const;
  double CalcDisabilitySupplement(const TParticipant* P, double Amount, double Supplement,
                                  double Threshold, double Amount2);
  double CalcDisabilityTransfer(bool Provincial, const TParticipant* Unused, double Amount,
                                double Supplement, double Threshold);
  // Tuition amounts transferable to the person; the first four arguments take no part.
  double CalcEducationTransfer(std::int32_t PersonID, TAccount* Account,
                               const std::string& AccountName, bool IncludeEDP, bool Post,
                               bool Provincial);
  // A dependant's transfer: its amount A less its own use U (never negative), at most the cap
  // less U.
  static double EducationTransferOf(double A, double U);
  bool IsSeniorHousehold(const TKXPersonRec* Rec, const TParticipant* P) const;
  // The working income benefit of Rec (with its spouse's record when set); Single: tax status 4
  // without an eligible dependant.
  static double CalcWorkingIncomeBenefit(const TKXPersonRec& Rec, const TKXPersonRec* Spouse,
                                         bool Single, bool Disabled, bool SpouseDisabled,
                                         const TTaxYear& Tax);
  double CalcWorkingIncomeBenefit();
  static double CalcRefundableMedicalSupplement(const TKXPersonRec& Rec, const TKXPersonRec* Spouse,
                                                const TTaxYear& Tax);
  double CalcRefundableMedicalSupplement();

  // ---- provincial child benefits ----
  // The family of the year as the benefit step sets it before the call.
  struct TChildBenefitFamily {
    std::int32_t ProvBenefitProvince = 0;
    std::int32_t ChildrenUnder18 = 0, ChildrenUnder6 = 0, Children4To16 = 0;
    std::int32_t ChildrenDisabledOrInFirm = 0;
    double FamilyWorkingIncome = 0;
    std::int32_t PrincipalCount = 0;
  };
  std::int32_t ProvBenefitProvince = 0;
  std::int32_t ChildrenUnder18 = 0, ChildrenUnder6 = 0, Children4To16 = 0;
  std::int32_t ChildrenDisabledOrInFirm = 0;
  double FamilyWorkingIncome = 0;
  static double LinearPhaseOut(double Income, double Amount, double End, double Start);
  // Tax.Year is the benefit year (the four Alberta child amounts are read for it); every other
  // figure is read for CalcYear (the model's calculation year, -1).
  static double ProvincialChildBenefitAmount(const TChildBenefitFamily& Family, double Income,
                                             const TTaxYear& Tax, const TTaxYear& CalcYear);
  double ProvincialChildBenefitAmount(double FamilyNetIncome);

  // ---- income ranking, OAS recovery, GIS income ----
  TParticipant* LowIncomePrincipal = nullptr;
  // The loss each person's ranking carried into next year's "TD_BL", by balance and year: a later
  // ranking of the same year replaces it instead of carrying the loss again.
  struct TRankingLoss {
    const TBalance* Balance = nullptr;
    std::int32_t Year = 0;
    std::int32_t PersonID = 0;
    double Amount = 0;
  };
  std::vector<TRankingLoss> RankingLossCarried;
  // Sets the ranking of the year's principals, the earner count and FewEarners; leaves the last
  // person of the year current, every record linked to its spouse.
  void RankPrincipalsByIncome();
  double CalcOASRecovery(std::int32_t PersonID, double Income);
  // The recovery on Income of an OAS of Oas; Kept: the OAS less it.
  static double OASRecoveryOn(double Oas, double Income, double& Kept, const TTaxYear& Tax);
  double SplitOASRecovery(std::int32_t PersonID, double& Kept, double Income);
  void CalcGISIncome(TKXPersonRec* Rec);
  // The GIS test income of the record's previous-year figures after the exemption of an
  // employment income E.
  static double GISExemptionOf(const TKXPersonRec& Rec, double E);
  double GISEmploymentExemption(const TKXPersonRec* Rec);
  double EligiblePensionIncome(TParticipant* P);
  double TaxableScholarshipIncome() const;

  // ---- federal return ----
  // Sources: ZQFnKXEngine_Federal.cpp (the frame and the credit amounts of lines 300 to 338),
  // ZQFnKXEngine_FederalDonations.cpp (the donation passes, lines 349 and 350),
  // ZQFnKXEngine_FederalTax.cpp (the tax pass: minimum tax, split income, refundable credits and
  // the net federal tax). Every posting that carries into another year or into the plan's results
  // is made only when EstimateRun is false.
  void CalcFederalReturn(bool EstimateRun);
  // The per-person preamble of a pass over the year's persons (Index in YearPersons).
  void FederalVisit(int Index, bool Residence, bool FindSpouse, bool SetSpouseRec);
  // Adds Amount to the current record's CreditTotal and writes the line, when above 0.
  void ClaimCredit(const char* Line, double Amount);
  double FederalLowestRate() const;
  void FederalClearAndRank();
  void FederalBasicCredits(int Index, bool Final);
  void FederalEIPremiums(bool Final);
  void FederalQPIPLine();
  void FederalHomeCredits(bool Final);
  void FederalAdoption();
  void FederalEducationCredits(int Index, bool Final);
  void FederalDonationPools(int Index, bool Final);
  void FederalSpouseTransfer(int Index);
  // The medical expenses a record needs before its tax is absorbed.
  static double MedicalNeed(const TKXPersonRec& X, double LowestRate, double Cap);
  void FederalMedicalShare(int Index);
  void FederalCreditInDollars(int Index, bool Final);
  void FederalDonationPasses(bool Final);
  void FederalTaxOfPerson(int Index, bool Final);
  void FederalTaxAfterCredits(bool Final);
  void FederalRefundablesAndNetTax(bool Final);
  // The climate credit of a province (0 for a province without one).
  static double ClimateCreditOf(std::int32_t Province, bool Single, int Children, double FamilyIncome,
                                const TTaxYear& Tax);
  // The part of an annual amount paid in CurYear: in the plan's first year the months from the
  // plan's month on, plus half of last year's amount (Compute, run with CurYear lowered) for a plan
  // starting in the first half; later half of last year's stored amount and half of Amount.
  double PaidInYear(TKXAcc CalcAccount, double Amount, const std::function<double()>& Compute);
  // Only the first home-accessibility claimant of a call counts the others' expenses as its own.
  bool HomeAccessibilityPooled = false;

  // ---- provincial and territorial returns ----
  // Sources: ZQFnKXEngine_Provincial.cpp (the frame of CalcProvincialReturns: its passes over the
  // year's persons, the per-person preamble, the province dispatch, the basic tax, the visiting
  // order and the split-income pass), ZQFnKXEngine_ProvincialCredits.cpp (the credit amounts of
  // lines 300 to 316 and each province's own amounts), ZQFnKXEngine_ProvincialTransfers.cpp (lines
  // 318 to 335, the medical pooling and the credit value), ZQFnKXEngine_ProvincialTax.cpp (the tax
  // pass: the common steps, their patterns and the table of each province's steps). Quebec
  // residents get the Quebec return instead (its own section). As in the federal return, every
  // posting that carries into another year or into the plan's results is made only when
  // EstimateRun is false.
  void CalcProvincialReturns(bool EstimateRun);

  // A jurisdiction of the provincial returns: its province code and the two letters that begin
  // its own lines, accounts and constants. Nil for Quebec and for a code of no jurisdiction.
  struct TProvince {
    std::int32_t Code = 0;
    const char* Abbrev = "";
  };
  static const TProvince* FindProvince(std::int32_t Code);

  // The order in which the engine visits the year's persons. The tax pass of the provincial
  // returns moves some persons to the front; the new order holds for the rest of the year (for
  // the same person list) while the driving account keeps its own order.
  std::vector<std::int32_t> VisitOrder;
  const TAccountDate* VisitOrderList = nullptr;
  std::int32_t VisitOrderYear = 0;
  // The ID of the person at Index in the visiting order of the year.
  std::int32_t YearPersonID(int Index) const;
  int YearPersonCount() const;
  // Moves the persons who get their education paid automatically and are education children to
  // the front of the visiting order (the later one first).
  void ProvincialReorderPersons();

  // The residence item of the person in hand (provincial passes; nil when none).
  TFinItem* CurResidenceItem = nullptr;
  // The per-person preamble of a provincial pass (Index in the visiting order): person,
  // participant, record (created when missing), province code, residence item when Item, and the
  // spouse's record (PrincipalOnly: only for a principal).
  void ProvincialVisit(int Index, bool Item, bool PrincipalOnly);
  // The lowest rate of the province's own schedule for the year (column 0).
  double ProvincialLowestRate(std::int32_t Code) const;

  // Pass 1: the header, the basic tax and the credit amounts of lines 300 to 316.
  void ProvincialFirstPass(int Index, bool Final);
  void ProvincialBasicTax(const TProvince& Prov);
  void ProvincialCreditAmounts(const TProvince& Prov);
  // Shared lines: 308 to 312; the adoption expenses up to Cap (pooled with the spouse by option).
  void ProvincialContributions();
  void ProvincialAdoption(double Cap);
  // Province-specific amounts.
  void ManitobaChildAmounts();
  double NovaScotiaBasicSupplement() const;
  double NovaScotiaAgeAmount() const;
  void YoungChildAmount(double PerChild);
  void SaskatchewanCapitalGainsLine();
  void SaskatchewanChildAndSenior();
  void YukonSpouseAndDependant();
  void YukonOwnAmounts();
  void YukonChildArts();
  // A child of the claimant's household for the province-specific amounts.
  bool IsCreditChild(const TParticipant* P) const;
  // The part of the year in which a child born on Birthday is 6 or younger (0 to 1).
  static double YoungChildYearShare(TDateTime Birthday, std::int32_t Year);

  // Passes 2, 4, 5 and 6: lines 318 to 335 and the credit value.
  void ProvincialEducationPass(int Index, bool Final);
  void ProvincialSpouseTransferPass(int Index, bool Final);
  void ProvincialMedicalBase(int Index);
  void ProvincialCreditValuePass(int Index);
  double ManitobaFamilyBenefit();

  // Pass 8: the provincial tax. Each province but Quebec has one row of steps, run in order for
  // each of its residents; the province items add their members to the rows. The rates of the
  // common steps come from ProvincialTaxRates.
  struct TProvTaxRow;
  using TProvTaxStep = void (TKXEngine::*)(const TProvTaxRow& Row, bool Final);
  struct TProvTaxRow {
    TProvince Province;
    std::vector<TProvTaxStep> Steps;
  };
  static const std::vector<TProvTaxRow>& ProvincialTaxSteps();
  static const TProvTaxRow* FindProvTaxRow(std::int32_t Code);
  // The rates and bands of the common steps of a province for a year.
  struct TProvTaxRates {
    double DonationBand = 0, DonationLowRate = 0, DonationHighRate = 0, CarriedBackHighRate = 0;
    double EligibleDividendRate = 0, OtherDividendRate = 0;
    double CarryoverRate = 0, MinTaxRate = 0;
    double PolBand1 = 0, PolRate1 = 0, PolBand2 = 0, PolRate2 = 0, PolRate3 = 0, PolMax = 0;
  };
  static TProvTaxRates ProvincialTaxRates(std::int32_t Code, const TTaxYear& Tax);
  // Grossed-up dividends of the person in hand, set by the tax pass for each person.
  double EligibleDividendsGrossedUp = 0, OtherDividendsGrossedUp = 0;
  void ProvincialTaxPass(int Index, bool Final);
  // The band credit on Amount: up to Band at the low rate, the rest at the high rate.
  static double ProvincialDonationCredit(double Amount, double Band, double LowRate, double HighRate);
  // The common steps.
  void ProvTaxDonations(const TProvTaxRow& Row, bool Final);          // credits and donations
  void ProvTaxAfterCredits(const TProvTaxRow& Row, bool Final);       // tax after credits
  void ProvTaxCreditsCleared(const TProvTaxRow& Row, bool Final);     // credit total back to 0
  void ProvTaxDividendCredit(const TProvTaxRow& Row, bool Final);     // dividend tax credit
  void ProvTaxMinTaxCarryover(const TProvTaxRow& Row, bool Final);    // minimum-tax carry-over
  void ProvTaxMinTaxAdditional(const TProvTaxRow& Row, bool Final);   // additional minimum tax
  void ProvTaxPoliticalBeforeTax(const TProvTaxRow& Row, bool Final);  // off the tax
  void ProvTaxPoliticalWithinTax(const TProvTaxRow& Row, bool Final);  // off the tax, at most it
  void ProvTaxPoliticalCredit(const TProvTaxRow& Row, bool Final);     // credit within the tax left
  void ProvTaxPoliticalCreditUnlimited(const TProvTaxRow& Row, bool Final);  // credit, no limit
  void ProvTaxFloorAndSplitIncome(const TProvTaxRow& Row, bool Final);  // floor, split income
  void ProvTaxLine(const TProvTaxRow& Row, bool Final);                // tax line, header
  void ProvTaxLineOnly(const TProvTaxRow& Row, bool Final);            // tax line, no header
  void ProvTaxCreditsWithinTax(const TProvTaxRow& Row, bool Final);    // 0 <= credits <= tax
  void ProvTaxCreditsAtMostTax(const TProvTaxRow& Row, bool Final);    // credits <= tax
  void ProvTaxClosing(const TProvTaxRow& Row, bool Final);             // credits line, form value
  void ProvTaxClosingCreditsOffTax(const TProvTaxRow& Row, bool Final);  // credits off the tax
  void ProvTaxClosingNoLine(const TProvTaxRow& Row, bool Final);       // form value only
  void ProvTaxClosingFinalOnly(const TProvTaxRow& Row, bool Final);    // form value in final runs
  // The patterns of the province items.
  // Whether a first-year entry applies (the first projection year, a residence item).
  bool ProvFirstYearApplies() const;
  // The residence item's first-year amount under Key (0 when empty, not a number or not
  // applicable).
  double ProvFirstYearEntry(const char* Key) const;
  // Capped credit: the lesser of Amount, Cap and the tax left, not below 0; line; added to the
  // credits. The amount claimed.
  double ProvCappedCredit(const std::string& Line, double Amount, double Cap);
  // Tax-capped reduction: the lesser of Amount and the tax, not below 0; line; off the tax.
  double ProvTaxCappedReduction(const std::string& Line, double Amount);
  // Low-income reduction: Base less Rate x (family income - Threshold), then tax-capped.
  double ProvLowIncomeReduction(const std::string& Line, double Base, double Rate, double Threshold);
  // A run-long pool: Value is what the person may use; the limit what the tax can take. In a
  // final run the pool keeps the excess (else 0). The value used.
  double ProvUsePool(TAccountDate* Pool, double Value, double Limit, bool Final);
  // Next-year refund: the amount into next year's "I1_PTC" and the item's own account.
  void ProvNextYearRefund(const char* Account, double Amount, bool Final);
  // A child of the household (the low-income reductions).
  bool IsHouseholdChild(const TParticipant* P) const;

  // -- province and territory items --
  // Sources: ZQFnKXEngine_ProvWest.cpp (Alberta, British Columbia, Manitoba),
  // ZQFnKXEngine_ProvAtlantic.cpp (New Brunswick, Newfoundland and Labrador, Nova Scotia, Prince
  // Edward Island), ZQFnKXEngine_ProvNorth.cpp (Northwest Territories, Nunavut, Yukon),
  // ZQFnKXEngine_ProvOntario.cpp, ZQFnKXEngine_ProvSask.cpp. Each is a step of its province's
  // row, named after the line it writes. The credits that lower this year's tax through the
  // credit total are not also posted as next year's refunds: the next year would count them a
  // second time as income.
  // Family income: the person's net income and, with a spouse, the spouse's "TI1_NI" of the year.
  double ProvFamilyIncome() const;
  // Capped credit with its line's display code and kind; the amount claimed.
  double ProvCreditWithinTax(const std::string& Line, std::uint16_t Format, std::uint8_t Kind, double Amount,
                             double Cap);
  // Tax-capped reduction with its line's display code; the amount taken off the tax.
  double ProvReduceTax(const std::string& Line, std::uint16_t Format, double Amount);
  // Alberta
  void ProvABRoyaltyCredit(const TProvTaxRow& Row, bool Final);        // "AB_ITC"
  void ProvABStockSavings(const TProvTaxRow& Row, bool Final);         // "AB_SSP", pool
  // British Columbia
  void ProvBCReduction(const TProvTaxRow& Row, bool Final);            // "BC_RED"
  void ProvBCEmployeeInvestment(const TProvTaxRow& Row, bool Final);   // "BC_EINV"
  void ProvBCShares(const TProvTaxRow& Row, bool Final);               // "BC_SHR"
  void ProvBCSalesTaxCredit(const TProvTaxRow& Row, bool Final);       // "BC_ST"
  void ProvBCVentureCapital(const TProvTaxRow& Row, bool Final);       // "BC_VC"
  void ProvBCMiningExploration(const TProvTaxRow& Row, bool Final);    // "BC_MINEX"
  // Manitoba
  void ProvMBLabourSponsored(const TProvTaxRow& Row, bool Final);      // "MB_LS"
  void ProvMBEquity(const TProvTaxRow& Row, bool Final);               // "MB_EDEV"
  void ProvMBExploration(const TProvTaxRow& Row, bool Final);          // pool intake, "MB_MINEXPL"
  void ProvMBPersonalCredit(const TProvTaxRow& Row, bool Final);       // "MB_PERS"
  void ProvMBEducationProperty(const TProvTaxRow& Row, bool Final);    // "MB_EDPROP"
  // New Brunswick
  void ProvNBLowIncome(const TProvTaxRow& Row, bool Final);            // "NB_LOW"
  void ProvNBLabourSponsored(const TProvTaxRow& Row, bool Final);      // "NB_LS"
  void ProvNBSmallBusiness(const TProvTaxRow& Row, bool Final);        // "NB_SB"
  // Newfoundland and Labrador
  void ProvNFVentureCapital(const TProvTaxRow& Row, bool Final);       // "NF_LSVC"
  void ProvNFEquity(const TProvTaxRow& Row, bool Final);               // "NF_EQ"
  void ProvNFLowIncome(const TProvTaxRow& Row, bool Final);            // "NF_LOW", off the tax
  // Nova Scotia
  void ProvNSLowIncome(const TProvTaxRow& Row, bool Final);            // "NS_LOW"
  void ProvNSPolitical(const TProvTaxRow& Row, bool Final);            // "NS_POL"
  void ProvNSLabourSponsored(const TProvTaxRow& Row, bool Final);      // "NS_LS"
  void ProvNSVentureCapital(const TProvTaxRow& Row, bool Final);       // "NS_VC"
  void ProvNSTSCH(const TProvTaxRow& Row, bool Final);                 // "NS_TSCH"
  void ProvNSAgeCredit(const TProvTaxRow& Row, bool Final);            // "NS_ATC"
  void ProvNSChildActivity(const TProvTaxRow& Row, bool Final);        // "NS_SAA"
  // Prince Edward Island
  void ProvPESurtax(const TProvTaxRow& Row, bool Final);               // "PE_SUR"
  void ProvPELowIncome(const TProvTaxRow& Row, bool Final);            // "PE_LOW"
  // Northwest Territories, Nunavut, Yukon
  void ProvNTCostOfLiving(const TProvTaxRow& Row, bool Final);         // "NT_COL"
  void ProvNTCostOfLivingSupplement(const TProvTaxRow& Row, bool Final);  // "NT_COLSUP"
  void ProvNTRiskCapital(const TProvTaxRow& Row, bool Final);          // "NT_RC", pool
  void ProvNUCostOfLiving(const TProvTaxRow& Row, bool Final);         // "NU_COL"
  void ProvNURiskCapital(const TProvTaxRow& Row, bool Final);          // "NU_RC", pool
  void ProvYTSmallBusiness(const TProvTaxRow& Row, bool Final);        // "YT_SB"
  void ProvYTLabourSponsored(const TProvTaxRow& Row, bool Final);      // "YT_LS"
  // The "NT_COL" credit of the person in hand, read by "NT_COLSUP".
  double NTCostOfLivingCredit = 0;
  // Ontario
  void ProvONSurtax(const TProvTaxRow& Row, bool Final);               // "ON_SRTX"
  void ProvONReduction(const TProvTaxRow& Row, bool Final);            // "ON_TR"
  void ProvONHealthPremium(const TProvTaxRow& Row, bool Final);        // "ON_HLTH"
  void ProvONLowIncome(const TProvTaxRow& Row, bool Final);            // "ON_LIFT"
  void ProvONPolitical(const TProvTaxRow& Row, bool Final);            // "TC_PPOL"
  void ProvONFlowThrough(const TProvTaxRow& Row, bool Final);          // "ON_FFTS"
  void ProvONEnergyProperty(const TProvTaxRow& Row, bool Final);       // "ON_EPTC"
  void ProvONSeniorHomeowners(const TProvTaxRow& Row, bool Final);     // "ON_SHP"
  void ProvONChildCare(const TProvTaxRow& Row, bool Final);            // "ON_CARE"
  // The Ontario health premium on a taxable income; the child care credit rate on a family income.
  static double ONHealthPremiumOn(double TaxableIncome);
  static double ONChildCareRate(double FamilyIncome);
  // Saskatchewan
  void ProvSKVentureCapital(const TProvTaxRow& Row, bool Final);       // "SK_VCC"
  void ProvSKPSEC(const TProvTaxRow& Row, bool Final);                 // "SK_PSEC"
  void ProvSKMineralExploration(const TProvTaxRow& Row, bool Final);   // "SK_MEX", pool

  // Pass 11: the split-income floor of every person.
  void ProvincialSplitIncomePass(int Index);

  // ---- Quebec return ----
  // Sources: ZQFnKXEngine_Quebec.cpp (income, deductions and taxable income: the Quebec branch of
  // the first provincial pass), ZQFnKXEngine_QuebecCredits.cpp (the non-refundable credits, the
  // drug insurance premium and the income tax: the ninth pass), ZQFnKXEngine_QuebecContributions.cpp
  // (the spouse's credits, the contributions and the refundable credits: the tenth pass; the tax on
  // split income of every person: the eleventh pass). Each figure is written as the tax line
  // "PQ_<line>" and kept in the person's line table under its line number. The provincial return
  // calls QuebecIncomeAndDeductions from its first pass for a person of province 894, and the
  // pass members QuebecCreditsPass, QuebecContributionsPass and SplitIncomeTaxPass as its ninth,
  // tenth and eleventh passes. Only a final run posts what carries into another year.
  static constexpr std::int32_t kQuebecProvince = 894;
  // The line tables of the Quebec returns, one per person. A person's table is emptied when the
  // person's return begins, so a line not computed yet reads 0: no return reads the lines of
  // another person's return or of an earlier run's.
  std::map<std::int32_t, TIndDblList> QuebecLines;
  TIndDblList& QuebecLinesOf(std::int32_t PersonID) { return QuebecLines[PersonID]; }
  // The value of a line of the person's return; 0 for a line not computed.
  double QuebecLine(std::int32_t PersonID, std::int32_t Line) const;
  // The ninth pass's counts of the return in hand: the qualifying dependants and those over 17.
  // The tenth pass counts the children again into QCDependantCount.
  std::int32_t QCDependantCount = 0, QCDependantsOver17 = 0;
  // A figure of the current person's residence item of the year ("NAME=VALUE" properties), read
  // in the plan's first projection year only: 0 in other years, without an item, for a missing
  // name or for text that is not a number. HasItem (when given) tells whether the item is there
  // and the year is the first.
  double QuebecResidenceFigure(const char* Name, bool* HasItem = nullptr) const;

  // First pass, for the current person (CurPersonID, CurParticipant, CurPersonRec set; ProvTax
  // and CreditTotal cleared by the caller): lines 101 to 299. Leaves taxable income in ProvTax.
  void QuebecIncomeAndDeductions();
  // The preamble of the ninth and tenth passes (person, record, province, spouse's record); false
  // when the person of list position Index does not live in Quebec this year.
  bool QuebecVisit(int Index);

  // Ninth pass. The premium of the prescription drug insurance on a base income (one principal
  // or two).
  static double QuebecDrugPremium(double Base, bool OnePrincipal, const TTaxYear& Tax);
  // The drug insurance exemption of a household by its number of principals and dependants.
  static double QuebecDrugExemption(bool OnePrincipal, std::int32_t Dependants, const TTaxYear& Tax);
  // The career extension credit before the tax limit of a person of Age with work income W.
  static double QuebecCareerCredit(std::int32_t Age, double W, const TTaxYear& Tax);
  // The donation credit of gifts I for a taxable income.
  static double QuebecDonationCredit(double I, double TaxableIncome, const TTaxYear& Tax);
  // The visit of the current person: lines 350 to 430 and the premium of line 447.
  void QuebecCreditsAndTax(bool Final);
  void QuebecCreditsPass(bool EstimateRun);

  // Tenth pass. The health services fund contribution on a base income less its deductions.
  static double QuebecHealthFund(double Base, double Deductions, const TTaxYear& Tax);
  // The work premium of Rec (with its spouse's record when set) with or without children.
  static double QuebecWorkPremium(const TKXPersonRec& Rec, const TKXPersonRec* Spouse, bool Children,
                                  const TTaxYear& Tax);
  // The refundable medical expense credit of Rec and its spouse's record (nil when none).
  double QuebecMedicalRefund(const TKXPersonRec& Rec, const TKXPersonRec* Spouse);
  // The home support credit of the current person (before its cap).
  double QuebecHomeSupport();
  // The visit of the current person: lines 431 to 470 and the refundable medical credit.
  void QuebecContributionsAndCredits(bool Final);
  void QuebecContributionsPass(bool EstimateRun);

  // Eleventh pass: the tax on split income of the current person, then of every person.
  void SplitIncomeTaxOfPerson();
  void SplitIncomeTaxPass();

  // The Quebec returns of the year's Quebec residents alone: the first pass's branch (with the
  // blank line, the "*PTX" header and the cleared totals), the ninth and the tenth pass.
  void CalcQuebecReturns(bool EstimateRun);

  // ---- tax totals, cash settlement, estate at death, year closing ----
  // Source: ZQFnKXEngine_TaxTotals.cpp.
  // The current person's taxes of a country that taxes the person instead of Canada.
  void InternationalTaxForPerson();
  // The current person's total tax: prorated in the first year, posted as expense or refund.
  void TaxTotalsForPerson();
  // The tax on a split pension moves from the receiver to the giver.
  void SplitPensionTaxToGiver();
  // The pass: the tax of every person of the year, then the split-pension tax, each person's
  // cash preparations after its split-pension tax.
  void RunTaxTotals();

  // Source: ZQFnKXEngine_Cash.cpp.
  // The cash used by the automatic pay-downs of the year (handed to every pay-down call) and the
  // joint portfolio pay's nominal value before the cash of the year goes into it.
  double AlreadyContributedInThisIteration = 0;
  double JointPayStart = 0;
  // The current person's all-cash pay of the year of a lifestyle-expense item; nil when none.
  TPay* AllCashPayOfPerson() const;
  // A disability or critical-illness need analysis of the current person has reached the year.
  bool NeedAnalysisReached() const;
  // Whether the current person's non-registered portion goes to the expenses, and its amount
  // ("NR_PT" unless it does).
  void CashPreparationsForPerson();
  // The current person's cash of the year that may not be spent as a lifestyle expense.
  double NonSpendableInflows() const;
  // The current person's cash left over spent with the all-cash lifestyle expense.
  void SpendAllCashForPerson();
  // The automatic pay-downs and contributions of the year's persons: the pass Time of the
  // liabilities within their limits, or (Final) the contributions from the cash left.
  void CashPayDowns(std::int32_t Time, bool Final);
  // The non-registered portion out of the expenses, the joint pay or the portfolio.
  void NonRegPortionForPerson();
  // The year's net cash, the guaranteed-withdrawal deposits and the inheritance into the
  // portfolio; shares sold for a shortfall carry their gain into next year's return.
  void NetCashForPerson();
  // The joint portfolio's cash of the year, its gain and cost base shared by the principals.
  void JointPortfolioCash();
  // Interest on the current person's negative portfolio value.
  void ChargedInterestForPerson();
  // The year-end value of the current person's portfolio and the household's asset, liability
  // and net-worth accounts; the estate of a person dying in the year follows.
  void YearEndPostingsForPerson(const TKXPassStandIn& StandIn);
  // The value V split at the credit limit Limit: the part within the limit (FA1MBA) and the
  // excess below it (FA1MBAL).
  static std::pair<double, double> CreditLimitSplit(double V, double Limit);
  // Makes the person of the year's Index current, with residence and spouse.
  void SelectYearPerson(int Index);
  // The pass (StandIn: as for Run, reaching the estate of a person who dies in the year).
  void RunCashSettlement(const TKXPassStandIn& StandIn = {});

  // Source: ZQFnKXEngine_Estate.cpp.
  // The province and territory codes whose probate fees an estate may owe.
  static const std::array<std::int32_t, 13>& EstateProvinces();
  // The spouse's preferential share on an intestacy in the province, of a net estate E (never
  // below 0).
  static double SpousePreferentialShare(std::int32_t Province, double E, bool NoCommonChild);
  // The executor's fee of the will's setting Text: an amount inflated from the plan's first
  // year (Inflated), or with "%" a factor of Base (0.05 when the number cannot be read).
  static double ExecutorFee(const std::string& Text, double Base, double Inflated);
  // The estate of the current person, who dies in the year.
  void SettleEstate();
};

}  // namespace zq

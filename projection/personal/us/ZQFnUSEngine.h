#pragma once
// The yearly engine of a personal plan of the US edition. One TKXUSEngine object is one call of
// TModelData::KXUSCalcPfBalance: its members are the working frame of the run (the account table
// indexed by TAcNum, the year's account records, the person work records, the household lists)
// and its methods are the set-up, the year loop with the passes of a year, the redo of a year of
// death on a clone of the balance, and the restore step.
//
// Sources: ZQFnUSEngine.cpp (the driver), _Accounts (the account table and the small routines of
// every pass), _Portfolio (portfolio and household passes), _Income (the return up to adjusted
// gross income), _Deductions (charitable worksheet, itemized and standard deduction), _Tax (tax,
// credits, minimum-tax credit, tax posting), _Cash (cash flow and pay-downs), _Estate (year-end
// postings and the estate at death).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_AcNum.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"

namespace zq {

class TPay;
class TParticipant;
class TPortfolio;

// The work record of one person of the run. Yearly fields are cleared at the start of every year,
// creation fields only when the record is made; the other fields are set by a pass before they
// are read (MinTaxCreditTotal accumulates over the run).
struct TUSPersonRec {
  // creation
  std::int32_t PartyID = 0;
  TFinItem* PortfolioItem = nullptr;
  std::int32_t DisabilityNeedYear = 0, CriticalIllnessNeedYear = 0;
  // yearly
  double PortfolioValue = 0, PortfolioGrowthBase = 0, PortfolioFees = 0, PortfolioInterestPart1 = 0;
  double FederalTax = 0, OASRecovery = 0, MinTaxCreditUsed = 0;
  // The default portfolio's interest, dividends and realised gains of the year as the income
  // postings take them: the return taxes them beside what the items enter on its lines.
  double PortfolioTaxedInterest = 0, PortfolioTaxedDividends = 0, PortfolioTaxedGains = 0;
  TParticipant* Spouse = nullptr;
  std::int32_t SpouseID = 0;
  // kept
  double MinTaxCreditTotal = 0;
  double NonRegPortion = 0;
  bool HasNonRegPortion = false;
  double Wages = 0, AdjustedGrossIncome = 0, Deduction = 0, StandardDeduction = 0, ItemizedDeductions = 0;
  TFinItem* AllocPortfolio = nullptr;
  TFinItem* JointPortfolio = nullptr;
  double PortfolioIncome = 0;
  // The return's total tax of the year ("T1040s22"), the amount posted as the year's income tax.
  double ReturnTax = 0;
};

class TKXUSEngine {
public:
  TKXUSEngine(TModelData* md, bool DoSpendAllCash, std::int32_t AutoWDCalcYear, std::int32_t ExitYear,
              bool NeedEducCalc, bool NeedLiabCalc);
  ~TKXUSEngine();
  TKXUSEngine(const TKXUSEngine&) = delete;
  TKXUSEngine& operator=(const TKXUSEngine&) = delete;

  // The whole call: set-up, the years, restore and clean-up.
  void Run();

  // ---- arguments ----
  TModelData* Model;
  bool DoSpendAllCash;
  std::int32_t AutoWDCalcYear, ExitYear;
  bool NeedEducCalc, NeedLiabCalc;

  // ---- the frame ----
  std::int32_t FirstYear = 0;      // the year of the plan's current date
  TDateTime CurrentDate = 0;       // the plan's current date
  std::array<TAccount*, kAcNumCount> Acc{};     // the balance's account of each line, or nil
  std::array<TAccountDate*, kAcNumCount> AD{};  // that account's record of CurYear, or nil
  TAccount* DrivingAccount = nullptr;           // "PF"
  TAccountDate* YearPersons = nullptr;
  std::int32_t YearIndex = 0;
  std::int32_t CurYear = 0;
  std::vector<std::unique_ptr<TUSPersonRec>> PersonRecords;
  TFinItemList WorkList;
  std::unique_ptr<TPersonItems> DonatedShares, LSExpenses;
  TFinItem* JointPortfolio = nullptr;
  // The same item for the whole run, also after the joint holding ended: its ownership pay of
  // every year is bound to the holders of the year (JointPortfolioOfYear).
  TFinItem* JointPortfolioItem = nullptr;
  TPay* JointPortfolioPay = nullptr;
  TModelData::TBalancePtr SavedBalance;  // the model's own balance while a clone stands in
  bool RedoYear = false, RedoRepeating = false;
  std::string DeferredGiftRecords;
  std::int32_t CurPersonID = 0;
  TParticipant* CurParticipant = nullptr;
  TUSPersonRec* CurPersonRec = nullptr;
  TUSPersonRec* SpouseRec = nullptr;
  std::uint8_t CurTaxStatus = 0;
  std::vector<std::int32_t> Filers, JointFilers, HouseholdChildren, MinorChildren;
  std::int32_t ChildrenUnder13 = 0;
  double LastTotalTaxLine = 0;
  // The year from which the copies into the computed accounts are made (-1: every year).
  std::int32_t CopyFromYear = -1;

  // ---- account table and small routines (ZQFnUSEngine_Accounts.cpp) ----
  double USInflateByInflationRate(double Amount) const;
  void USClearPersonRecords() { PersonRecords.clear(); }
  static void USInitPersonRecord(TUSPersonRec& Rec, bool Full);
  TUSPersonRec* USGetPersonRecord(std::int32_t PartyID);
  static double USPartyValueIn(const TAccountDate* Date, std::int32_t PartyID);
  double USCurPartyValueIn(const TAccountDate* Date) const { return USPartyValueIn(Date, CurPersonID); }
  static double USSumPartiesValueIn(const TAccountDate* Date, const std::vector<std::int32_t>& IDs);
  double USCurPartyBalanceValue(const std::string& Name, bool Skip) const;
  void USMapYearAccounts(bool Full);
  void USFillPastYearsFromEntry(TAccount* Account, std::int32_t EntryID);
  void USFindSpouseRecord(TParticipant* Participant, TUSPersonRec* Rec);
  // Binds the year's records of every present account; the required lines always get one.
  void BindYear();

  // The year record of a line, the current person's value in it, and the three posting verbs.
  TAccountDate* D(TAcNum n) const { return AD[n]; }
  double CV(TAcNum n) const { return USCurPartyValueIn(AD[n]); }
  double SUM(TAcNum n) const { return USSumPartiesValueIn(AD[n], Filers); }
  double SUMNamed(const std::string& Name) const;
  double BV(const std::string& Name) const { return USCurPartyBalanceValue(Name, false); }
  void Set(TAcNum n, double v);
  void AddTo(TAcNum n, double v);
  void Append(TAcNum n, double v);
  // The entry account of an item (named by its entry ID) gets the value for the person with an
  // item value.
  void PostEntryAccount(TFinItem* Item, double v, bool SetValue);

  // The persons of the year in order (the values of YearPersons).
  std::vector<std::int32_t> Persons() const;
  // Makes a person current: its ID, participant and work record.
  void SelectPerson(std::int32_t PartyID);
  // Filers and CurTaxStatus of the current person's return.
  void BuildFilers();
  bool IsPrincipal() const;

  // ---- passes (one source each) ----
  void JointPortfolioOfYear();       // step 0
  void PassPortfolios();             // 1
  void PassSpouseLinks();            // 2
  void PassOASRecovery();            // 3
  void PassHouseholdLists();         // 4
  void ReturnIncome();               // 5, first half
  // The taxable income of the filers that the families every product's chart shares post under
  // the Canadian return's names, by the line of this return it belongs to (ZQFnUSEngine_Income.cpp).
  struct TSharedIncome {
    double Wages = 0, Interest = 0, Dividends = 0, Pensions = 0, Gains = 0, Rental = 0, Other = 0;
  };
  TSharedIncome SharedFamiliesIncome();
  void ReturnDeductions();           // 5, second half
  void ReturnTax();                  // 6
  void PassMinTaxCredit();           // 7
  void PassEducationFirst();         // 8
  void PassTaxPosting();             // 9
  void PassPayDown();                // 10
  void PassCash();                   // 11
  void PassFinalPayDown();           // 12
  void PassNonRegPart();             // 13
  void PassCashFlow();               // 14
  void PassJointDistribution();      // 15
  void PassJointACB();               // 16
  void PassChargedInterest();        // 17
  void PassYearEnd();                // 18
  void Estate();
  // Puts a clone of the model's balance in its place for the first computation of a year of
  // death; the model's own balance waits in SavedBalance, and the destructor gives it back on
  // every path.
  void SwapToClone();

private:
  void SetUp();
  void RunYears();
  void RestoreChildren();
  bool DeathYearNeedsRedo();
  void RestoreOwnBalance();
  void PostDeferredGifts();
  void RunPasses();
  bool LiabPassesRun() const { return AutoWDCalcYear == -1 || NeedLiabCalc; }

  TPortfolio* CurPortfolio() const;
  // The value of the main account ("POWNXT") the person left at the end of the last year before
  // the current one that projected the person: the years between, which did not project the
  // person, leave it as it was. False when no earlier year of the run projected the person.
  bool LastProjectedValue(std::int32_t PeopleID, double& Value) const;
  // The index of the projection year in which the joint holding ends for good: the first whose
  // persons hold at most one principal living past it (every year's when the account has no
  // ownership to hold); the count of the years when it lasts through them. A full run and a run
  // of one year alone read it alike.
  int JointHoldingEndIndex() const;
  // The joint holding ends for the rest of the run, for every principal's record.
  void EndJointHolding();
  // The person's part of the joint account's value today where the joint holding ends in the
  // run's first year: the principals alive in that year share it equally, those the year leaves
  // out too. 0 for anyone else, and where the holding lasts past the first year.
  double JointShareToday(std::int32_t PeopleID) const;
  // The current person's part of it, moved into the person's own account at its cost.
  double OpenJointShareToday(TPortfolio& Pf);
  double J0 = 0;  // the joint pay's value before the non-registered part
  std::vector<std::int32_t> EducationChildren;
  double AlreadyContributed = 0;
  // The items that post more than one of the accounts SharedFamiliesIncome reads, or a gain deemed
  // realised at death: their entry's account (which holds their value by item), their accounts.
  struct TSharedItem {
    std::string EntryAccount;
    std::int32_t ItemID;
    std::string Accounts;
    std::uint32_t Named;  // the accounts it names (SharedAccountsOf)
    bool Deemed;
  };
  std::vector<TSharedItem> SharedItems;
  bool SharedItemsRead = false;
  void ReadSharedItems();
  static std::uint32_t SharedAccountsOf(const std::string& Accounts);
};

// The figures of the US return that the plan does not hold, grown as the return reads them.
namespace usreturn {
// The tax on taxable income by the brackets of the tax status (grown from FirstYear + 1 to Year
// by the series).
double BracketTax(double TaxableIncome, std::uint8_t TaxStatus, bool Principal, std::int32_t FirstYear,
                  std::int32_t Year, const TValueOverTime* Series);
// The child and dependent care credit rate of an adjusted gross income.
double ChildCareRate(double AGI);
// The student-loan interest deduction for the interest paid and the worksheet's income (line 3);
// Lines[2] to Lines[7] receive the worksheet's lines.
double StudentLoanDeduction(double Interest, double Line3, std::uint8_t Status, double Lines[8]);
// The tuition and fees deduction for the income of the form's line 5.
double TuitionDeduction(double Line5, std::uint8_t Status);
// The standard deduction; Grow is the growth of the base amounts from FirstYear + 1.
double StandardDeduction(std::uint8_t TaxStatus, bool Principal, bool HasSpouse, std::uint8_t RelStatus,
                         bool Aged, bool Blind, bool SpouseAged, bool SpouseBlind, double Grow,
                         double Previous);
// What is left of a surplus to spend after the year's other cash sources (each counted at 0 or
// more).
double SurplusToSpend(double Surplus, std::span<const double> Sources);
}  // namespace usreturn

}  // namespace zq

#pragma once
// The items of a trust: its distributions by income type (TTrustDistributions with one
// TTrBenefAllocation child per type), the distributions to one beneficiary
// (TTrustDistributionsToBeneficiary) and the beneficiaries built on them (TTrBeneficiary, the
// income and capital beneficiaries, and TTrBeneficiaryImp, a trust's distributions imported into
// a personal or corporate plan), the settlor link (TTrSettlor), support received (TReceiveHelp),
// the alter-ego trust's tax items (TAlterEgoTrustTax) and the record of a trust plan's automatic
// withdrawals (TTrAutoWD).
//
// An allocation keeps its yearly amount twice: as the NomVal of its pay of the year and spread
// over the month ends of the trust's taxable year in SinglePayments (key: the day number of a
// month's last day). The trust projection fills both; the sums below read them back.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnCDivInpType.h"

namespace zq {

class TTrust;
class TTrBenefAllocation;

// A set of trust income types, bit n = type n.
using TTrustIncTypesSet = TSmallSet<TTrustIncomeType, std::uint16_t>;
// Every type but cash, promissory-note cash and "other".
TTrustIncTypesSet DistributableIncomeTypes();
// The distributable types less capital.
TTrustIncTypesSet IncomeBeneficiaryIncomeTypes();
TTrustIncTypesSet CapitalIncomeTypes();
TTrustIncTypesSet CashIncomeTypes();

// The interests a beneficiary holds (stored as a base-62 bit mask).
enum TTrBenefInterest : std::uint8_t {
  TBI_IncIntPr, TBI_IncIntDl, TBI_CapIntPr, TBI_CapIntDl, TBI_RetIncIntPr, TBI_RetIncIntDl
};
using TTrBenefInterestSet = TSmallSet<TTrBenefInterest, std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// The distributions of one party, one allocation child per income type.
class TTrustDistributions : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  // Borrowed: the allocations are children of this item. Filled on loading only.
  std::unordered_map<int, TTrBenefAllocation*> dcAllocItems;

  void AfterLoaded() override;

  TTrBenefAllocation* GetAllocItem(TTrustIncomeType aIncomeType) const;
  // Sum of the allocations' PayValByYear over the types of IncTypes.
  double AllocationsPayValsByYear(TTrustIncTypesSet IncTypes, TDateTime EndOfYear, const TTrust* Trust,
                                  bool TaxableYear, bool FullYear) const;
  // Sum of the allocations' prorated pay values of Year.
  double AllocationsPayValsByYear(TTrustIncTypesSet IncTypes, std::int32_t Year) const;
  double AllocationsNomValsByYear(TTrustIncTypesSet IncTypes, std::int32_t Year) const;
  double AllocationsPayValsForDates(TTrustIncTypesSet IncTypes, TDateTime dtStartPay, TDateTime dtEndPay,
                                    bool FullVal) const;
  // Sum of the allocations' single payments at the month end Ind.
  double AllocationsSinglePayments(TTrustIncTypesSet IncTypes, std::int32_t Ind) const;
  void AllocationsClearPaysFromToYear(std::int32_t FromYear, std::int32_t ToYear);
  // FromYear is a position in each allocation's pays list (see TFinItem::ClearPays).
  void AllocationsClearPays(std::int32_t FromYear);
  // From the trust's deemed-disposition year on every distributable type goes out in full, for
  // the trust and each of its beneficiaries; automatic withdrawals stop the year before.
  void SetPayAllForDistributionsFromDemDispYear(TTrust* Trust);

protected:
  template <class F>
  void ForTypes(TTrustIncTypesSet IncTypes, F f) const;
};

// The distributions to one beneficiary.
class TTrustDistributionsToBeneficiary : public TTrustDistributions {
public:
  using TTrustDistributions::TTrustDistributions;
  static TItemClass ClassInfo();

  std::uint32_t ParticipantUID = 0;  // the receiving participant
  std::uint32_t TrustUID = 0;        // the paying trust
  TIndDblList PrYearDeclared;        // run-time: cash declared by taxable-year end
  TIndDblList PrYearDeclaredPN;      // run-time: the same for promissory-note cash
  TIndDblList PersDistr;             // run-time: personal distributions

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  // The receiving participant's ID; -1 when there is none.
  std::int32_t ParticipantID() const;
};

// A beneficiary of a trust.
class TTrBeneficiary : public TTrustDistributionsToBeneficiary {
public:
  using TTrustDistributionsToBeneficiary::TTrustDistributionsToBeneficiary;
  static TItemClass ClassInfo();

  std::string fTrustName;
  std::uint32_t SettlorUID = 0;
  std::uint8_t RelToSettlor = 0;     // kept for the editing layer
  std::int32_t fPercentageInterest = 0;
  TFinItem* FIPercentageInterest = nullptr;  // the percentage interest by year (entry I_M -7)
  double PercentageAlloc = 0;
  TTrBenefInterestSet InterestsTypes;
  bool Contingent = false;
  bool CheckPassed = false;          // run-time, never stored

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  using TFinItem::ShiftDate;

  // Stores the percentage interest; the income beneficiary also moves its allocations along.
  virtual void SetPercentageInterest(std::int32_t Value);
  std::int32_t PercentageInterest() const { return fPercentageInterest; }
  // The stored name, masked while the model keeps personal data confidential.
  std::string TrustName() const;
  void SetTrustName(const std::string& v) { fTrustName = v; }
  // The first name of the beneficiary participant; empty when none.
  std::string BeneficiaryName() const;

  // Classification for the trust return. aYear -1 stands for the trust's current year. A
  // beneficiary whose participant is missing is none of these.
  bool IsMinor(std::int32_t aYear) const;
  bool IsPreferred(std::int32_t aYear) const;
  bool IsResident(std::int32_t aYear) const;
  bool IsNonResident() const;
  bool IsDisabledInfirm() const;
  // The percentage interest of the year's pay of the interest child, else the stored one.
  std::int32_t PercentageInterestByYear(std::int32_t aYear) const;
  void FinishEditForYear(std::int32_t) {}

protected:
  TParticipant* Beneficiary() const;
  std::int32_t ResolveYear(std::int32_t aYear) const;
};

class TIncomeTrBenef : public TTrBeneficiary {
public:
  using TTrBeneficiary::TTrBeneficiary;
  static TItemClass ClassInfo();
  // Allocations still at the old percentage follow the new one.
  void SetPercentageInterest(std::int32_t Value) override;
};

class TCapitalTrBenef : public TTrBeneficiary {
public:
  using TTrBeneficiary::TTrBeneficiary;
  static TItemClass ClassInfo();
};

// A trust's distributions imported into a personal or corporate plan: the allocations' values
// are kept by the trust's taxable years and turned into the plan's years by the value handlers.
class TTrBeneficiaryImp : public TIncomeTrBenef {
public:
  TTrBeneficiaryImp(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  static TItemClass ClassInfo();

  TDateTime TrYearEnd = 0;
  TPayValRatedHandler ValRatedHandler;
  TPayValRatedHandler ValRatedHandlerUnprorated;
  TDateTime impDate = 0;
  std::int32_t TrYearNow = 0;
  TTrustType TrustType = TRTYPE_NONE;
  TFinItem* PersonalDistributions = nullptr;
  TFinItem* ImportedTrustValue = nullptr;
  TFinItem* EligDivFor1206line5 = nullptr;
  TFinItem* OtherIncomeFor1206line5 = nullptr;
  TFinItem* CapitalGainsFor1206line5 = nullptr;
  TFinItem* UnproratedDistributions = nullptr;
  bool TrustDistributeTaxableCapitalGains = false;
  bool ConnectedCorpIncome = false;
  TFinItem* PromissoryNotes = nullptr;
  TFinItem* PromissoryNotesInterests = nullptr;
  TFinItem* US = nullptr;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  bool FinishEdit() override;
  void AfterLoaded() override;
  double GetNowValue(bool Refresh) override;

  double ValRated(bool FromNow, TPay* Pay);
  double ValRatedUnprorated(bool FromNow, TPay* Pay);
  double GetTotalDeclaredDividendsByYear(std::int32_t Year) const;
  double GetTaxesByYear(std::int32_t Year) const;
  void SetPayers();

private:
  void AttachHandlers();
  void SettlorRule(TFinItem* X, TParticipant* P);
};

// Links a settlor participant to a trust.
class TTrSettlor : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  std::uint32_t ParticipantUID = 0;
  std::uint32_t TrustUID = 0;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  // Deletes the trust's loans from this settlor first.
  void BeforeDelete() override;
  TParticipant* SettlorParticipant() const;
};

// Support received by a party, mirrored into its last child, paid to that party.
class TReceiveHelp : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* ReceiveItem = nullptr;

  bool FinishEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void ApplyRate();
};

// The tax items of an alter-ego trust, one child per income or deduction kind.
class TAlterEgoTrustTax : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem *CG = nullptr, *OrdinaryDividends = nullptr, *EligibleDividends = nullptr,
           *OtherInvestmentIncome = nullptr, *BusinessIncome = nullptr, *FarmIncome = nullptr,
           *FishingIncome = nullptr, *RentalIncome = nullptr, *OtherIncome = nullptr,
           *CarryingCharges = nullptr, *ABILs = nullptr, *OtherDeductions = nullptr;

  void AfterLoaded() override;
  void LifeExpChanged() {}
};

// ---------------------------------------------------------------------------------------------
// One income type of a distributions item.
class TTrBenefAllocation : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TTrustIncomeType IncomeType = TIT_OTHERTYPE;
  TCDivInpType InpType = CDivINP_ALL;
  double fInpPcnt = 0;
  double InpPcntGen = 0;
  std::int32_t YearFrom = 0;
  std::int32_t AutoWDYearFrom = 0;
  std::int32_t AutoWDYearTo = 0;
  TDivFreqType Frequency = FREG_ANN;
  bool FrequencySelected = false;
  TIndDblList SinglePayments;        // month-end day number -> amount of that month
  TIndDblList ManualSinglePayments;  // the entered months, copied before a recalculation
  bool AutoWD = false;
  double CurVal = 0;
  double DivPool = 0;                // run-time
  double BenefPerc = 0;              // run-time

  // Reads and writes its own keys only, never the item base's.
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  using TFinItem::ShiftDate;

  // aInpType CDivINP_NONE stands for the own input type, aYearFrom -1 for the own first year.
  TCDivInpType GetInpTypeForYear(std::int32_t Year, TCDivInpType aInpType, std::int32_t aYearFrom) const;
  bool IsAutoWDYear(std::int32_t Year) const;
  double GetInpPcnt(std::int32_t Year);
  void SetPayValByYear(TDateTime EndOfYear, double aValue, const TTrust* Trust);
  void SetPayValByYearForCash(TDateTime EndOfYear, double CashValue, double DeclaredValue, const TTrust* Trust,
                              const TTrustDistributions* TrustDistributions, bool fIncCapital);
  double PayValByYear(TDateTime EndOfYear, const TTrust* Trust, bool TaxableYear, bool FullYear) const;
  double PayValByYearManual(TDateTime EndOfYear, const TTrust* Trust, bool TaxableYear) const;
  double PayValForDates(TDateTime dtStartPay, TDateTime dtEndPay, bool FullVal) const;
  // Yearly single payments of an older model become monthly ones.
  void UpdateForMonthlyPayments();
  void CalcPaysForYear(std::int32_t aYear, double aPoolVal);
  void CalcCashForYear(std::int32_t) {}
  // A cash or promissory-note allocation is not posted: its pays are what the trust's run works
  // out and posts itself, so an amount typed on it (or one an earlier run left) counts for nothing.
  bool GetAddToBalance() const override;
};

// ---------------------------------------------------------------------------------------------
// The automatic withdrawals and optimised incomes of a trust plan, by year and party.
class TTrAutoWD : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  std::int32_t CalcYearFrom = 0, CalcYearTo = 0;
  std::int32_t AutoYearFrom = 0, AutoYearTo = 0;  // the years of automatic withdrawal, inclusive
  TIndStrList ValuesForOptimizedIncome;           // year -> ";ID~value;ID~value"
  TIndDblList OptimizedIncomeFromYears;           // party ID -> first year of optimised income
  TIndDblList BenefsAmountTypes;                  // beneficiary ID -> amount type

  // Only the record's own five keys.
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;

  double GetValByPartyYear(std::int32_t Year, std::uint32_t PUID);
  void SetValByPartyYear(std::int32_t Year, std::uint32_t PUID, double Val);
  void AddValByPartyYear(std::int32_t Year, std::uint32_t PUID, double Val, double CashVal, bool& Changed);
  double GetOptimizedIcomeValByPartyYear(std::int32_t Year, std::int32_t ID) const;
  void SetOptimizedIcomeValByPartyYear(std::int32_t Year, std::int32_t ID, double Val);
  std::int32_t GetOptimizedIcomeFromYear(std::int32_t ID) const;
  void SetOptimizedIcomeFromYear(std::int32_t ID, std::int32_t Year);
};

}  // namespace zq

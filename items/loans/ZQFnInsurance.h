#pragma once
// The life insurance policy (TInsurance, a financed item) with its insured-persons child
// (TInsBenefits) and its premium settings (TInsProps).
//
// A policy owns a fixed set of role children bound by their entries when loaded (premiums,
// insured persons and beneficiaries, death benefit, cash surrender value, cost basis, policy loans
// and the like); every role pointer is borrowed from Children. The insured persons are the entries
// of the Benefits child's beneficiary list; setting "TYPE" says which death pays (1 single life,
// 2 joint first to die, 3 joint last to die).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQServicesGuard.h"
#include "items/core/ZQFnItemProps.h"
#include "items/core/ZQFnOwned.h"

namespace zq {

class TMortgage;

// The premium settings shared by the insurance classes, kept in the item's settings.
class TInsProps : public TSpecProps {
public:
  using TSpecProps::TSpecProps;

  bool IsDisWaiv = false;          // "DISWAIV": premiums are waived after a disability
  bool IsPremRet = false;          // "PREMRET": premiums are returned
  std::string PremBenef;           // "PREMBENEF": recipients of returned premiums (shares text)
  double PastPrem = 0;             // "PASTPREM": premiums paid before the plan
  std::int32_t RetAge = 0;         // "RETAGE": 0 at death, -1 on the dates of RetPremOverTimeT
  std::int32_t Wait = 0;           // "WAIT": waiting period in days
  std::int32_t PremFreq = 3;       // "PREMFREQ": premium frequency, monthly by default
  bool RetPremOverTime = false;    // "RTOT"
  bool RetPremOverTimeA = false;   // "RTOTA"
  TIndDblList RetPremOverTimeT;    // "RTOTT": premium returned by year

  void DecodeSpecProps() override;
  void EncodeSpecProps(bool ClearPersonlaInformation) override;
};

// The insured persons of a policy: one beneficiary entry per insured, its shares the
// beneficiaries of the death benefit on that life.
class TInsBenefits : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  // The entries with the shares of the beneficiaries who survive the insured (contingent
  // beneficiaries in place of those who do not), built once and kept until the list is cleared.
  TBenefList* GetBenefsAct() override;
};

// What the policy asks of its neighbours: the annuity family (an annuity bought with the cash
// value) and the corporate projection (whom a corporation's policy insures).
struct TPolicyCalls {
  std::function<bool(TFinItem* Annuity)> IsLife;
  std::function<void(TFinItem* Annuity, bool Value)> SetIsLife;
  // The first participant employed by the corporation, else its first shareholder, else
  // participant 1.
  std::function<TParticipant*(TModelData* md, TParticipant* Corporation)> FindFirstEmployeeOrShareholder;
};
TPolicyCalls& PolicyCalls();
using TPolicyCallsGuard = TServicesGuard<TPolicyCalls, &PolicyCalls>;

class TInsurance : public TFinanced {
public:
  TInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TInsurance() override;
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  std::int32_t WindUpYear = 0;
  bool WindUpTransLifeIns = false;
  TFinItem* FBLoan = nullptr;
  TFinItem* Expense = nullptr;        // premium schedule
  TFinItem* Benefits = nullptr;       // insured persons and beneficiaries (TInsBenefits)
  TFinItem* BenefVal = nullptr;       // death benefit by year
  TFinItem* CashVal = nullptr;        // cash surrender value by year
  TFinItem* CSVRedemp = nullptr;
  TFinItem* CSVPayment = nullptr;
  TFinItem* PLoan = nullptr;
  TFinItem* SBLoan = nullptr;
  TFinItem* Tax = nullptr;
  TFinItem* ACB = nullptr;
  TFinItem* NCPI = nullptr;           // net cost of pure insurance by year
  TFinItem* NCPITax = nullptr;
  TFinItem* Premiums = nullptr;       // when present, the source of Expense
  TFinItem* T3TaxPremiums = nullptr;
  std::unique_ptr<TIndDblList> ylEmpIncome;
  TFinItem* AnnuityCSV = nullptr;
  std::unique_ptr<TInsProps> InsProps;
  std::unique_ptr<TSPBankAccount> SPBankAccount;
  std::uint32_t LoanUID = 0;          // a loan insured by the policy; 0 none
  std::string SubLoanHash;
  double CurrentPremiums = 0;
  double CurrentNCPI = 0;
  TFinItem* AlimonyReceivedUS = nullptr;
  TFinItem* AlimonyPayedUS = nullptr;

  TFinItem* BLoan() const { return FBLoan; }
  void SetBLoan(TFinItem* Value) { FBLoan = Value; }

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  bool FinishEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void BeforeDelete() override;
  void AfterIncludeExclude() override;
  using TFinItem::ShiftDate;
  // Moves the policy, its pays and every child but the one that caused the shift; a child
  // annuity only when the new start is later than its own.
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  void MoveTo(TSharesList* slOwners) override;
  bool CanMoveTo() override;
  TDateTime MaxDtEnd() override;
  double GetNowValue(bool Refresh) override;
  void SetMortgageProps(TMortgage* Mortgage) override;
  bool CanCopyTo() override;
  bool CanCopyToSameSolution() override;

  // ---- new virtual operations ----
  virtual double GetBenefVal(std::int32_t Year);
  virtual double GetBenefValForParty(std::int32_t Year, std::int32_t PartyID);
  virtual double GetCSV();
  virtual double GetCSVX(std::int32_t Year);
  virtual bool IsPremPaid(std::int32_t Year);

  // ---- insured persons ----
  void FindInsured(std::vector<TParticipant*>& List);
  // The insured whose death pays the benefit; nil when none.
  TParticipant* WhoDies();
  std::string ListInsuredInEndYear();
  std::string InsuredAsString();
  bool IsPartyInsured(std::int32_t PartyID);
  std::string InsuranceType();
  // Normalises "TYPE" to the number of insured.
  void SetDefType();

  // ---- premiums, cost and cash value ----
  TPay* GetPremPay(std::int32_t Year);
  double GetPremVal(std::int32_t Year);
  std::int32_t LastPremiumsYear();
  std::int32_t CSVYear();
  // The cost of pure insurance of a year; a negative year asks for the default of the cost table.
  double GetNCPI(std::int32_t Year);
  // The default cost per 1,000 of face amount of an age, sex and smoker flag.
  static double DefaultNCPIRate(std::int32_t Age, bool Female, bool Smoker);
  std::int32_t GetCSVMaxYear();
  double GetAnnCSVValue(std::int32_t Year);
  bool CSVRedempEmpty();
  // The premium coverage: 1 January of the first and 31 December of the last year holding an
  // enabled premium pay; false when none.
  bool PremiumCoverage(TDateTime& From, TDateTime& To);

  // ---- the annuity bought with the cash value ----
  TFinItem* FindAnnuity();
  TEntry* FindAnnuityEntry();
  TFinItem* CreateAnnuity(bool IsLife);
  // Round(Val) of every enabled pay of those entries' items owned by the insured who dies.
  void FindEmpIncome(const std::vector<std::int32_t>& EntryIDs, bool FullYear, TIndDblList& List);

  // The share of estate-side accounts that goes to charities (0 to 1, two decimals) of the
  // insured entry that pays; 0 without one.
  double CharityShare();
  std::int32_t SettingType() const;
};

}  // namespace zq

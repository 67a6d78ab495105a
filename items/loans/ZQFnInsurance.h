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
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "items/core/ZQFnItemProps.h"
#include "items/core/ZQFnOwned.h"

namespace zq {

// A beneficiary record's share of a policy passes, when its beneficiary dies before D, to the
// record's contingent beneficiaries alive at D, each with its part of the share.
void AddLivingContingents(TSharesList& Active, const TSharesList* Contingent, const TPayer& Share, TDateTime D);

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
  // The ownership shows the cash value, the insured persons the death benefit.
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;

  // The projection: premiums, cash value, benefit, the death of the insured and the taxable
  // dispositions, rebuilt from the settings and the user's children.
  void ApplyRate() override;

  // ---- new virtual operations ----
  virtual double GetBenefVal(std::int32_t Year);
  virtual double GetBenefValForParty(std::int32_t Year, std::int32_t PartyID);
  virtual double GetCSV();
  virtual double GetCSVX(std::int32_t Year);
  virtual bool IsPremPaid(std::int32_t Year);
  // Makes this policy the continuation of one transferred on a wind-up from another plan.
  virtual void SetTransferFrom(TInsurance* Source);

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

  // ---- liabilities, cash value use, cost basis, rate of return ----
  // The loans the policy secures in the year of Date.
  double GerLiabilities(TDateTime Date);
  // Applies the requested cash-value withdrawals, keeps the policy loan within the cash value
  // and surrenders the policy for an annuity when asked.
  void UseCSV();
  // The cost basis (CL) and the taxable part of dispositions (TL) by year as "year=amount" lines;
  // either may be nil.
  void GetACBVals(TStringList* CL, TStringList* TL);
  // The internal rate of return in percent of the premiums up to the year the insured reaches
  // Age, against the death benefit of that year; 0 when none is found.
  double CalcIRR(std::int32_t Age);

  // What one year of the cost basis needs.
  struct TACBYear {
    std::int32_t Year = 0;
    bool HasACB = false;
    double ACB = 0;           // the cost basis child's value
    double Premium = 0;
    double Advance = 0;       // policy-loan advance
    double Repayment = 0;     // policy-loan repayment
    double Withdrawal = 0;    // cash value paid out
    double AnnuityIncome = 0; // the child annuity's income of the year
  };
  // Premiums less the default cost (DefaultCost a year) build the basis unless the child gives it;
  // loans and withdrawals draw on it. An exempt policy's loans are never taxed.
  static void ACBValues(const std::vector<TACBYear>& Years, bool Exempt, double DefaultCost, bool HasAnnuity,
                        TStringList* CL, TStringList* TL);
  // The rate (in percent) at which the premiums by index 0..N (Premiums[i]) grow to Target by
  // the end of year N, each paid at the start of its year (AtStart) or at its end; bisection
  // between -1 and 10 within 10 of the target in at most 1,000 rounds, 0 when not found.
  static double SolveIRR(const std::vector<double>& Premiums, double Target, bool AtStart);

  // ---- wind-up ----
  // A corporate policy that ends at its corporation's wind-up while an insured lives on.
  bool TransferredOnWindUp();
  // Keeps, refreshes or deletes the copy owned by participant ToPartyID from 31 December of
  // Year, as Transfer asks.
  void AddDelTransItem(bool Transfer, std::int32_t ToPartyID, std::int32_t Year);

protected:
  // The loan the policy insures ("LoanUID"), nil when none; what of it the benefit repays on Date.
  TFinItem* InsuredLoan();
  double InsuredLoanBalance(TDateTime Date, std::int32_t Year);
  // The cash value computed from the premiums and the cost of insurance ("INPTYPE" 1).
  void BuildCashValues(std::int32_t CY);
  // The death benefit by year with its cap.
  void BuildBenefits();
  // The benefit, cash value and cost schedules end with the premiums.
  void FitToPremiums(TFinItem* P2);
  // The loans repaid by the benefit of the death year DY2, the rest paid in PY.
  void DistributeBenefit(TParticipant* K, std::int32_t DY2, std::int32_t PY);
  // The first premiums and death benefit of a new personal policy by its kind.
  void ShapeNewSchedules();
};

}  // namespace zq

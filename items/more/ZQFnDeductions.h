#pragma once
// Smaller items of personal and corporate plans: education expenses with a cash payment,
// instalments with interest, allowable business investment losses, employee profit-sharing plans,
// loans between a corporation and its shareholders, accrued taxes, the imported individual pension
// plan and other deductions.
#include <cstdint>
#include <string>

#include "items/core/ZQFnFinItem.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnRetPlan.h"

namespace zq {

// An education expense; finishing an edit recomputes who pays the party's education.
class TEducationExpense : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem* CashPayment = nullptr;  // borrowed: the cash-payment child (class -6)

  bool FinishEdit() override;
  void AfterLoaded() override;
};

// Instalments with an interest rate: one pay per year over at most eleven years. Only "IntRate"
// is stored; the base item's keys are neither read nor written.
class TInstallments : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  double IntRate = 0;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  using TFinItem::ShiftDate;
  // Moves the dates and keeps one pay for each year from the later of the start year and the plan
  // year to ten years after it (never past ten years after the end); years outside lose their
  // pays, new years copy the first pay with 0. An item without pays gets none.
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
};

// An allowable business investment loss, turned into one deductible amount in the plan year.
class TABILs : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  double ABIL = 0;
  std::int32_t CapGainsRate = 50;  // percent
  double DeductibleLoss = 0;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  bool FinishEdit() override;
};

// An employee profit-sharing plan whose period is bounded by the party's income item (601).
class TEPSP : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  void AfterNewCreated(TSharesList* slOwners) override;
  TDateTime MaxDtEnd() override;
  // The end of the income item's last enabled pay; 0 outside the personal products or without.
  TDateTime LastIncDate();
  // The start of the income item's first enabled pay; 0 without.
  TDateTime MinDtStart();

private:
  TFinItem* IncomeItem();
};

// A corporation's loan to a shareholder.
class TRJLoanToShareholder : public TInvMort {
public:
  using TInvMort::TInvMort;
  static TItemClass ClassInfo();
  TParticipant* Shareholder = nullptr;  // borrowed

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
};

// A loan from a corporation, with the corporation's name.
class TLoanFromCorp : public TMortgage {
public:
  using TMortgage::TMortgage;
  static TItemClass ClassInfo();
  std::string fCorpName;

  // The name; with the participants' names masked while the model is kept confidential.
  std::string CorpName() const;
  void SetCorpName(const std::string& Value) { fCorpName = Value; }
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
};

// Accrued tax items, one child per income or deduction kind.
class TAccruedTaxes : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem *Interest = nullptr, *ForeignDividends = nullptr, *EligibleDividends = nullptr,
           *OrdinaryDividends = nullptr, *CapitalGains = nullptr, *CapitalLosses = nullptr,
           *OtherIncome = nullptr, *MedicalExpenses = nullptr, *CharitableDonations = nullptr,
           *CapitalGainsQSB = nullptr, *CulturalDonations = nullptr, *EcoLandDonations = nullptr,
           *CareerIncome = nullptr;

  void AfterLoaded() override;
};

// An imported individual pension plan with its benefit child, guarantee period and capital
// beneficiaries at death.
class TIPPImp : public TRetPlan {
public:
  using TRetPlan::TRetPlan;
  static TItemClass ClassInfo();
  TFinItem* Benefit = nullptr;      // borrowed: the benefit child (class -23)
  TFinItem* Beneficiaries2 = nullptr;  // borrowed: the second beneficiaries child (entry -7957)
  std::int32_t GuaranteeYearEnd = 0;
  bool SubjectToRJAutoWD = false;   // run-time

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  using TRetPlan::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  TDateTime MaxDtEnd() override;
  double GetTransferInValue(std::int32_t Year, double& GrowAmount, double& AddByGovAmount) override;
  void ApplyRate() override;
  // The plan at the owner's death: the lump sum to the capital beneficiaries, else the estimated
  // sale; the result carries nothing.
  bool CalcEstate();
  void SuccPplToBenef();

  // The plan handles its imported benefit itself ("BenefOption" "0" and "FromType" "IPP").
  bool ImportedBenefit() const;
  // The capital beneficiaries of the last ownership year Year: each one whose life expectancy
  // ends before Year passes its share to the contingent beneficiaries still alive after Year
  // (their share times its share / 100). Cap and Cont are "CapBenef" and "CapBenefC".
  void ResolveCapitalBeneficiaries(std::int32_t Year, TSharesList& Cap) const;
  // The plan's owner: the participant of the item's party; nil for none.
  TParticipant* Owner();
  // The pension adjustment (RRSPPA) becomes the contributions merged by year, their payers'
  // amounts turned back into shares.
  void MergePensionAdjustment();

private:
  // Children and steps the registered-plan base keeps.
  TFinItem* SellEstChild();
  TFinItem* LumpSumChild();
  TFinItem* TotalIncomeChild();
  void CalcBaseTotals();
  void BaseSuccPplToBenef();
};

// Other deductions as six stored amounts.
class TOtherDed : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  double Val[6] = {0, 0, 0, 0, 0, 0};

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
};

}  // namespace zq

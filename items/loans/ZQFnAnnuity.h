#pragma once
// Annuities: an annuity bought with a lump sum (or funded by deposits until its purchase) that
// pays its annuitants for a term or for life, alone or jointly with a survivor's share, and then
// pays its successors or ends. It is a loan run backwards: the purchase price is the loan amount,
// the annuity payments are the loan payments, and the schedule splits them into capital returned
// (the payments child) and interest (the interest child).
//
// An annuity under a registered plan is taxed on the whole payment; any other is a prescribed
// annuity, taxed on its interest part only. The variable annuity takes its rate or its yearly
// amounts from over-time children; the advanced life deferred annuity is priced at its plan's room.
#include <cstdint>
#include <memory>
#include <string>

#include "items/core/ZQFnFinItem.h"
#include "items/loans/ZQFnLoans.h"

namespace zq {

enum TAnnCalcType : std::uint8_t { ANNCLC_VAL, ANNCLC_INT };
enum TSuccPayType : std::uint8_t { SPT_LumpSum, SPT_Continue, SPT_Transfer, SPT_Trust, SPT_LifeIns, SPT_GovPension };

// The monthly rate at which N end-of-period payments of Payment repay Balance to 0; 0 when no
// positive rate does (the payments add up to no more than the balance, or the inputs are not
// positive). Bisection on the present value, which falls as the rate rises, to a rate tolerance of
// 1e-13 (at most 400 steps).
double AnnuityRate(double N, double Payment, double Balance);

class TAnnuity : public TMortgage {
public:
  TAnnuity(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TAnnuity() override;
  static TItemClass ClassInfo();

  // ---- fields (role children borrowed) ----
  TFinItem* TaxInc1 = nullptr;       // taxable income of recipients aged 65 or more (class -16)
  TFinItem* Deposits = nullptr;      // deposits before the purchase (class -17)
  TFinItem* DepositTaxes = nullptr;  // taxable return on the deposits (class -18)
  TFinItem* Withdrawals = nullptr;   // withdrawals from the deposits (class -19)
  // The estate children are the owned item's Beneficiaries (also found by its account
  // "PEWILLxSxExl") and Beneficiaries1 (the child of accounts "PEWILLxB").
  std::unique_ptr<TSharesList> AnnPpl;  // annuitants with shares
  TBenefList SuccPpl;                   // successors, one record per annuitant (owned here)
  double CurVal = 0;
  double BaseAge = 90;
  double BaseAgeM = 0;
  TDateTime dtPurchase = 0;
  TDateTime dtPurchaseMax = 0;
  TDateTime dtStartMax = 0;
  double GuarPer = 0;
  bool IsJoint = false;
  bool IsLife = false;
  bool IsPrescribed = false;
  double JSBenShare = 100;
  double ParentVal = 0;
  TAnnCalcType PayCalcType = ANNCLC_VAL;
  double PayYearVal = 0;
  TSuccPayType SuccPayType = SPT_LumpSum;
  std::int32_t DepositFreq = 0;  // 0 yearly, else spread over the months
  std::int32_t DepositMonth = 1;
  double RetRate = 0;
  double FundCurrVal = 0;
  bool FullValue = false;
  double PrescribedPrinc = 0;
  double PrescribedInt = 0;
  double LumpSum = 0;
  bool WasUpdated = false;

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  using TMortgage::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  double GetNowValue(bool Refresh) override;
  std::string NameForCM() override;
  std::string GetTermsFinItemEntryName() override;
  void SetPaymentsRuleNo(std::int32_t Value) override;
  double PaymentsValRated(bool FromNow, TPay* Pay) override;
  double InterestValRated(bool FromNow, TPay* Pay) override;
  double Compounds(std::int32_t CompoundingType, double PaymentsPerYear) override;
  void CalcPayments() override;
  void CalcAll() override;

  // ---- new virtual operations ----
  // The capital and interest of a year for the yearly schedule; unchanged here.
  virtual void GetYearPayments(std::int32_t Year, double& Capital, double& Interest);
  // The payers of the ownership's first pay: every annuitant alive at the purchase of a joint
  // annuity, else the first annuitant.
  virtual void SetOwnershipPayers();
  // The latest purchase date and the latest start of the payments.
  virtual void CalcMaxDates();

  // ---- queries ----
  // Under a retirement plan or an individual pension plan.
  bool Registered() const;
  // Under a life, critical-illness, long-term-care or disability policy.
  bool UnderInsurance() const;
  // The ownership value of the date's year when the date is after June, else of the year before;
  // 0 without deposits.
  double GetDepositValue(TDateTime Date);
  // The taxable-income child of a year for a party: TaxInc1 from age 65, else TaxInc.
  TPay* TaxIncForAge(TParty* Party, std::int32_t Year);
  double DepositValRated(bool FromNow, TPay* Pay);
  // Months of payments: to the latest BaseAge of an annuitant for a life annuity, else the terms'
  // amortisation.
  double PaymentMonths();

  // ---- the people ----
  void CreateDefSuccessors();
  void SetOwnershipBenefs();
  // The text forms of the annuitants and successors.
  std::string SuccPplToStr() const;
  void StrToSuccPpl(const std::string& Text);
  void ClearSuccPpl();

  using TFinItem::SetAccounts;
  // Enables the plan's tax accounts of an annuity paid to the plan's owner.
  void SetAccounts();
  void AddDepositPays();

protected:
  // The schedule of one record per year from the capital and interest of a year.
  void BuildYearlySchedule(double Capital, double Interest, double Value);
  // The schedule and the children's pays emptied; the income child too when asked.
  void ClearSchedule(bool WithIncome);
  // Removes the final pay-off record of a schedule of at least two records.
  void DropFinalPayOff();
  TParticipant* Annuitant(int Index) const;
  TDateTime LatestLifeExp(bool Successors) const;
};

class TVariableAnnuity : public TAnnuity {
public:
  using TAnnuity::TAnnuity;
  static TItemClass ClassInfo();

  TFinItem* IntRateOverTime = nullptr;       // entry type 10: yearly rate in percent
  TFinItem* PrincPaymentOverTime = nullptr;  // hint "Principal Payment"
  TFinItem* IntPaymentOverTime = nullptr;    // hint "Interest Payment"

  void AfterLoaded() override;
  void AdjustPayment(std::int32_t Year, std::int32_t PaymentsLeft, double& Rate, double& Payment,
                     double Balance) override;
  void CalcAll() override;
  void GetYearPayments(std::int32_t Year, double& Capital, double& Interest) override;
  // Edits an over-time child: every pay (SetAll), or the current run of equal values.
  void SetOverTimePays(TFinItem* Child, bool SetAll, double Value);
};

class TALDA : public TAnnuity {
public:
  using TAnnuity::TAnnuity;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
  void CalcMaxDates() override;
};

}  // namespace zq

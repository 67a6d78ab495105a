#pragma once
// Loans within a family, each a mortgage recalculated its own way:
//   TSpousalMortgage  a loan one principal makes to another participant, the issuer: it ends at
//                     the issuer's life expectancy, may be forgiven at death ("ForgiveOnDeath"
//                     "1"), and its interest, payments, obligation, income and prepayments are
//                     mirrored into issuer children paid by the issuer
//   TLoanToBenef      a loan to a beneficiary that may be forgiven at the beneficiary's death
//   TStudentMortgage  a student loan disbursed on "PURDATE" before its repayment starts, its
//                     interest deductible for ten years from the start of the repayment
#include <cstdint>

#include "items/loans/ZQFnLoans.h"

namespace zq {

class TSpousalMortgage : public TMortgage {
public:
  using TMortgage::TMortgage;
  static TItemClass ClassInfo();

  TFinItem* IssuerObligation = nullptr;   // class -23
  TFinItem* IssuerPayments = nullptr;     // class -22
  TFinItem* IssuerInterest = nullptr;     // class -20
  TFinItem* IssuerIncome = nullptr;       // class -21
  TFinItem* IssuerPrepayments = nullptr;  // class -24
  std::int32_t IssuerID = -1;             // "IssuerID"

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  // Interest-only repayment becomes one of the loan's choices.
  void AfterNewCreated(TSharesList* slOwners) override;
  void CalcAll() override;
  // The issuer: the participant of IssuerID, except that a loan owned by a principal (or naming
  // no participant) is issued by the plan's first other principal, whose ID IssuerID then takes.
  TParticipant* GetIssuer();

private:
  void BindIssuerHandlers();
};

class TLoanToBenef : public TMortgage {
public:
  using TMortgage::TMortgage;
  static TItemClass ClassInfo();

  std::int32_t BeneficiaryID = -1;  // "BeneficiaryID", kept before the mortgage's keys

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void CalcAll() override;
};

class TStudentMortgage : public TMortgage {
public:
  using TMortgage::TMortgage;
  static TItemClass ClassInfo();

  TDateTime dtPurchase = 0;            // "PURDATE": the disbursement
  TFinItem* TaxDeductLoan = nullptr;   // class -30: the deductible interest

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  using TMortgage::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  void CalcAll() override;
};

}  // namespace zq

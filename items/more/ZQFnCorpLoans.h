#pragma once
// A loan between two corporations of a plan, held as two linked items: the borrower's liability
// (TInterCorpLoan) and the lender's receivable (TInvInterCorpLoan), which takes its terms and
// prepayments from the liability whose item ID is in "LiabInterCorpID".
#include <cstdint>

#include "items/loans/ZQFnLoans.h"

namespace zq {

class TInterCorpLoan : public TMortgage {
public:
  using TMortgage::TMortgage;
  static TItemClass ClassInfo();
  TItemClassAr UsedByClasses() override;
};

class TInvInterCorpLoan : public TInvMort {
public:
  using TInvMort::TInvMort;
  static TItemClass ClassInfo();
  std::int32_t LiabInterCorpID = 0;  // -1 for a new receivable not linked yet

  void AfterNewCreated(TSharesList* slOwners) override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  // Takes the liability's terms before the receivable's own calculation; without a liability the
  // receivable is worth nothing and has no prepayments.
  void CalcAll() override;
  // The linked liability; nil when none.
  TMortgage* FindInterLoan();
  // When the lender winds up, the borrower repays what is outstanding in the wind-up year: the
  // repayment moves from the old year to the new one.
  void SetWindUpActionBenef(std::int32_t OldYear, std::int32_t NewYear, bool Recalc, std::int32_t Method) override;
  void DeleteWindUpActionBenef(std::int32_t WindUpYear) override;
};

}  // namespace zq

#pragma once
// Health policies: the critical-illness policy (TCIInsurance, and TJQCIInsurance held through the
// linked corporation) with its ownership child (TCIInsuranceOwnership). The illness is an event
// of the needs analysis: the date of the insured's critical-illness needs header; premiums may be
// waived after a disability and returned when no claim is made.
#include <cstdint>
#include <memory>
#include <string>

#include "items/core/ZQFnItemProps.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnInsurance.h"

namespace zq {

class TInsNeedHdr;

class TCIInsuranceOwnership : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  // As the insured persons of a life policy, except that a share needs a beneficiary born
  // strictly before the insured's life expectancy and the insured himself always keeps his share.
  TBenefList* GetBenefsAct() override;
};

class TCIInsurance : public TFinanced {
public:
  TCIInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TCIInsurance() override;
  static TItemClass ClassInfo();

  TFinItem* Expense = nullptr;      // class -2
  TFinItem* Benefits = nullptr;     // class -1: benefit and returned premiums paid
  TFinItem* BenefVal = nullptr;     // class -3
  TFinItem* BenefInsest = nullptr;  // class -4: returned premiums to the owner's estate
  TParticipant* Owner = nullptr;    // "OWN"
  TParticipant* Insured = nullptr;  // "Insured"; the owner when empty
  std::unique_ptr<TSPBankAccount> SPBankAccount;
  std::unique_ptr<TInsProps> InsProps;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  bool FinishEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void MoveTo(TSharesList* slOwners) override;
  bool CanMoveTo() override { return true; }
  TDateTime MaxDtEnd() override;
  void ApplyRate() override;
  // The benefit falls in the year after the claim at the earliest.
  virtual bool BenefPaidNextYear() { return true; }

  // The insured's needs header of a kind (personal or corporate needs model), nil when none.
  TInsNeedHdr* NeedHdr(std::uint8_t PersonalKind, std::uint8_t CorporateKind) const;

  // The premium return: to the recipients of "PREMBENEF" in the return year (or on the dates of
  // "RTOTT"), the yearly ownership pays carrying the amount accumulated before it.
  void ReturnPremiums(std::int32_t RetAge);

protected:
  void ReturnPay(std::int32_t Year, double Amount, std::int32_t RetAge, const TSharesList& Recipients);
  // The first beneficiary entry of the ownership keeps only its own participant; its shares
  // become the recipients of returned premiums.
  void TakePremiumRecipients();
};

class TJQCIInsurance : public TCIInsurance {
public:
  using TCIInsurance::TCIInsurance;
  static TItemClass ClassInfo();
  std::string fCorpName;    // "CorpName"
  std::string RJItemName;   // "RJItemName"
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  bool BenefPaidNextYear() override { return false; }
  std::string GetCorpName() const;
};

}  // namespace zq

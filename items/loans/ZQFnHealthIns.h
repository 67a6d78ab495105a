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

// The long-term-care policy: a yearly care benefit from the year after the insured starts to need
// care (the needs event, or the start of a care expense), for life or for some years, indexed.
class TLTCInsurance : public TFinItem {
public:
  TLTCInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TLTCInsurance() override;
  static TItemClass ClassInfo();

  TFinItem* Expense = nullptr;      // class -2
  TFinItem* Benefits = nullptr;     // class -1: returned premiums paid
  TFinItem* BenefVal = nullptr;     // class -3: the care benefit by year
  TFinItem* BenefInsest = nullptr;  // class -4
  TParticipant* Owner = nullptr;    // "OWN"
  TParticipant* Insured = nullptr;  // "Insured"; the owner when empty
  bool IsBenefLife = false;         // "BENEFLIFE"
  bool IsCola = false;              // "COLA"
  double COLAPers = 0;              // "COLAPR": percent a year on top of inflation
  std::int32_t BenefYears = 0;      // "BENEFYEARS"
  std::unique_ptr<TSPBankAccount> SPBankAccount;
  std::unique_ptr<TInsProps> InsProps;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void NotifyEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void MoveTo(TSharesList* slOwners) override;
  bool CanMoveTo() override { return true; }
  TDateTime MaxDtEnd() override;
  void ApplyRate();
  // A default premium of Value / 12 x 167 / 1000 when none is set.
  void CalcPrem();
  // The year the insured starts to need care; 0 when never.
  std::int32_t CareYear();
};

// The disability policy: a yearly benefit from the disability (or, with the critical-illness
// rider, the critical illness) on until the chosen end, optionally indexed, with a survivor
// benefit and a premium return. TCorpBODInsurance pays one year of overhead cover;
// TJQDInsurance is held through the linked corporation with its coverage by year.
class TDInsurance : public TFinItem {
public:
  TDInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TDInsurance() override;
  static TItemClass ClassInfo();

  TFinItem* Expense = nullptr;      // class -2
  TFinItem* Benefits = nullptr;     // class -1: returned premiums and survivor benefit paid
  TFinItem* BenefVal = nullptr;     // class -3: the disability benefit by year
  TFinItem* BenefInsest = nullptr;  // class -4
  std::int32_t BenefAmt = 0;        // "BENEFVAL": survivor benefit in months of coverage
  std::int32_t BenefYears = 0;      // "BENEFYEARS"
  std::int32_t BenefYearType = 0;   // "BENEFYEARTYPE": 0 last premium or income year, 1 an age,
                                    // 2 a number of years, 3 the end of the first benefit year
  TParticipant* Insured = nullptr;  // "Insured"; the owner when empty
  bool IsCola = false;              // "COLA"
  bool IsCI = false;                // "CI": a critical illness also starts the benefit
  TParticipant* Owner = nullptr;    // "OWN"
  double SalPcnt = 50;              // "SALPCNT"
  bool IsSurvBen = false;           // "SURVBEN"
  std::string SurvBenef;            // "SURVBENEF"
  std::int32_t ValueType = 0;       // "VALUETYPE": 0 the item's value, else percent of salary
  std::int32_t MainLastIncomeYear = 0;  // "MLIY"
  std::int32_t MainLastPremYear = 0;    // "MLPY"
  std::unique_ptr<TSPBankAccount> SPBankAccount;
  std::unique_ptr<TInsProps> InsProps;
  std::int32_t MonthlyRuleNo = 2;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void NotifyEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void MoveTo(TSharesList* slOwners) override;
  bool CanMoveTo() override { return true; }
  TDateTime MaxDtEnd() override;

  virtual void ApplyRate();
  virtual double CoverageAmt(std::int32_t Year);
  virtual bool BenefPaidNextYear() { return true; }

  bool IsPremPaid(std::int32_t Year);
  std::int32_t LastIncomeYear();
  std::int32_t LastPremYear();
  TInsNeedHdr* GetEventInsNeedHdr() const;
  TDateTime GetDatePaid() const;
  std::int32_t GetEventType() const;
  TDateTime LastBenefDate(TDateTime Start);

protected:
  TInsNeedHdr* NeedHdr(std::uint8_t PersonalKind, std::uint8_t CorporateKind) const;
  void KeepFirstBeneficiary(bool SetRules);
  void ReturnPremiums(std::int32_t RA, const TSharesList& R);
};

class TCorpBODInsurance : public TDInsurance {
public:
  using TDInsurance::TDInsurance;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
  bool BenefPaidNextYear() override { return false; }
};

class TJQDInsurance : public TDInsurance {
public:
  TJQDInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  static TItemClass ClassInfo();
  std::string fCorpName;   // "CorpName"
  std::unique_ptr<TIndDblList> Coverage;  // "CVRG"
  std::string RJItemName;  // "RJItemName"
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  double CoverageAmt(std::int32_t Year) override;
  bool BenefPaidNextYear() override { return false; }
  std::string GetCorpName() const;
};

}  // namespace zq

#pragma once
// The registered education savings plan (TRESP): an investment account held for one or more
// beneficiary children, into which principal participants contribute, which receives the federal
// education grant ("CESG" in settings and accounts) and, for plans of province entry 894, the
// provincial grant ("QESI"), and which pays educational withdrawals during the beneficiaries'
// education years. What is left when education is over goes to other plans or back to the
// contributors.
//
// The ownership child's pays name the beneficiaries; the contributors are the payers of the
// contribution pays and of ContrPplCurVal. Withdrawal pays carry in their props (";"-separated)
// field 1 the growth part, field 2 the grant part and field 3 "principal:growth:grant".
//
// Sources: ZQFnRESP.cpp (the item, settings, beneficiaries, creation, reactions, queries),
// ZQFnRESP_Project.cpp (the yearly projection: contribution limit, grants, equal withdrawals,
// taxable parts, ownership), ZQFnRESP_Residue.cpp (the residue and the transfers to other plans).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRRSP.h"

namespace zq {

class TParticipant;

class TRESP : public TPortfolio {
public:
  TRESP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TRESP() override;
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  double fPastQESI = 0;                 // "PastQESI"
  TFinItem* CurrHold = nullptr;         // -15
  TFinItem* ContribPnl = nullptr;       // -17: the contributions as planned; props hold the grant
  TFinItem* TaxInc = nullptr;           // -14
  TFinItem* TaxInc1 = nullptr;          // -16
  TFinItem* TaxTransfer = nullptr;      // -52
  std::unique_ptr<TRRSPBeneficiaryList> RESPBeneficiaries;
  std::unique_ptr<TSharesList> ContrPplCurVal;    // "CURCONTRPPL": past contributions (amounts)
  std::unique_ptr<TSharesList> ContrPplCurVal_V;  // "CURCONTRPPL_V": as last entered
  bool isWDStartChanged = false;        // "WDSTARTCHANGED"
  std::array<double, 4> ScholCon{};     // "SCH1" .. "SCH4"
  bool isScholarship = false;           // "SCHOLARSHIP"
  TFinItem* TransOut = nullptr;         // hint "Transfer out of" or "Residue"
  bool FamilyRESP = false;              // the entry's "FamilyRESP"
  std::int32_t CreatedTabPartyID = -1;  // "CreatedTabPartyID"
  double PastCESG = 0;                  // "PastCESG"
  double PastWithdrawals = 0;           // "PastWithdrawals"
  std::int32_t AutoWDLastYear = -1;     // "AutoWDLastYear"

  // ---- properties ----
  std::int32_t LastEducYear() const;
  bool ResidueLeftToNewBeneficiary() const;
  double PastQESI() const;
  void SetPastQESI(double Value) { fPastQESI = Value; }
  std::int32_t RESPResidence() const;

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  using TPortfolio::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  void BeforeDelete() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterIncludeExclude() override;
  bool OwnedByWillOrTransfer(std::int32_t PartyID) override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;
  TSharesList* FeePayers() override;
  double PercentInValueInYearForAggrFee(std::int32_t Year, std::int32_t PartyID) override;
  double GetPastContrib() override;
  double GetPastPrincAddByGov() override;
  double GetPastWithdrawals() override;
  std::int32_t LastPrincAddByGovYear() override;
  double GetCurrentYearContributions() override;
  double GetCurrentYearWithdrawals() override;
  void OnAdjustWithdrawal(TPay* WDPay) override;
  void DistributeAutoWithdrawals(TPay* WDPay, double& WDPrinc, double& WDGrow, double& WDPrincAddByGov,
                                 double PrincSum, double GrowSum, double PrincAddByGovSum) override;
  double GetTransferInValue(std::int32_t Year, double& GrowAmount, double& AddByGovAmount) override;
  double GetTransferOutValue(std::int32_t Year, double& GrowAmount, double& AddByGovAmount,
                             double Value) override;
  void ApplyRate() override;

  // ---- plan members ----
  void SaveManualValues();
  void RestoreManualValues();
  void SetDefWDSTART();
  void SetDefPasCESG();
  void SetWDPayProps(TPay* Pay);
  void CalcWShares();
  bool CanBeTransferedToRDSPRRSP(std::int32_t Year) const;
  bool CanTransInCESG(std::int32_t Year, std::int32_t FromPartyID) const;
  double GetContributionsValueToOtherRESPForBeneficiary(const TRRSPBeneficiary* Beneficiary);
  // A new list the caller owns.
  std::unique_ptr<TSharesList> GetCurCESG() const;
  bool IsContribVisible(std::int32_t PartyID);
  bool IsPartyRESPBeneficiary(const TParticipant* Party) const;
  void DistributeWD() {}
  bool AutoWithdrawAllFundsForLastEducYear(const TRRSPBeneficiary*) { return false; }
  // Takes the automatic education withdrawals of the beneficiary out of the withdrawal pays
  // (amount, props and manual values; pays after both AutoWDLastYear and the last education year
  // are kept while AutoWDLastYear is set), makes its withdrawals custom and projects the plan.
  void ClearEducationAutoWD(TParticipant* Beneficiary);
  double TransferResidue(std::int32_t Year, double& TransferredGrowAmount, double& TransferredAddByGovAmount);
  // The beneficiaries from the ownership's first pay (and the owners for a plan that is not a
  // family plan); the parties of the stored records come first, in the records' order, so that a
  // plan read again has the list it was saved with; then each one's record from its setting.
  void RebuildBeneficiaries();
  // The lifetime federal grant limit of the plan.
  double LifetimeGrantLimit() const;

private:
  void BindRESPRole(TFinItem* Child);
  // The equal withdrawals of one beneficiary found by search; the plan is projected each pass.
  void SearchEqualWithdrawals(TRRSPBeneficiary& B, bool Last);
  void CalcGrants();
  void ApplyOwnershipToBeneficiaries();
  double PlanValueInYear(std::int32_t Year) const;
  double WithdrawalInYear(std::int32_t Year) const;
  void SetBeneficiaryWithdrawal(const TRRSPBeneficiary& B, std::int32_t Year, double Amount);
};

}  // namespace zq

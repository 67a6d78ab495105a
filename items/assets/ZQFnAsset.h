#pragma once
// Capital assets: the asset item (TAsset), the base of every asset with a cost base, capital
// gains, dispositions and transfers: a home, a cottage, real estate, a vehicle, a vessel, personal
// property, and the depreciable, appreciating, building and share items derived from it.
//
// The asset binds its result children to role fields in AfterLoaded (borrowed pointers to
// children it owns; nil when the entry has no such child), keeps its settings in its settings
// text and projects itself year by year in ApplyRate, which clears and rebuilds the pays of every
// result child it owns, so that a second run gives the same result.
//
// Sources by concern: ZQFnAsset.cpp (the item, its settings, binding and queries),
// ZQFnAsset_Accounts.cpp (capital-gain accounts, deemed disposition, US estate),
// ZQFnAsset_Classes.cpp (capital cost allowance classes, immediate expensing),
// ZQFnAsset_LTT.cpp (land transfer tax), ZQFnAsset_Dispose.cpp (dispositions, passing to heirs,
// transfer items), ZQFnAsset_Project.cpp (the yearly projection).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_Lists.h"
#include "items/core/ZQFnOwned.h"

namespace zq {

// One row of the capital cost allowance class table.
struct TCCAClassRow {
  double ClassNo;
  double Rate;            // percent a year
  double FirstYearFactor; // 0.5 is the half-year rule
  int ZeroEmission;
};

class TAsset : public TFinanced {
public:
  using TFinanced::TFinanced;
  static TItemClass ClassInfo();
  ~TAsset() override;

  // ---- fields, in declared order ----
  bool TransUpdated = false;
  double FTransCB = 0;                   // "TRNSCB": cost base carried from the source item
  TFinItem* Sell = nullptr;              // proceeds of sale
  TFinItem* CG = nullptr;                // realised capital gain
  TFinItem* CG50 = nullptr;              // a gain at the old rate; bound only by descendants
  TFinItem* fSellEst = nullptr;          // estimated sale value at death
  TFinItem* Donate = nullptr;
  TFinItem* DonCG = nullptr;
  TFinItem* Bequest = nullptr;
  TFinItem* Rate = nullptr;              // yearly growth rate of the value
  TFinItem* BRate = nullptr;             // second rate child (entry type 55)
  TFinItem* CCA = nullptr;               // capital cost allowance by year
  TFinItem* DONCCACG = nullptr;
  TFinItem* DONCCAR = nullptr;
  TFinItem* Book = nullptr;              // book value by year
  TFinItem* DeductExpenses = nullptr;
  TFinItem* CGLoss = nullptr;
  TFinItem* DeemedCG = nullptr;
  TFinItem* DeemedCCAR = nullptr;
  TFinItem* OperatingExp = nullptr;
  TFinItem* LandTransferTax = nullptr;
  bool CalcLandTransferTax = true;       // "LandTransferTax"
  bool ForeignNational = false;          // "ForeignNational"
  bool OnToronto = false;                // "OnToronto"
  double NSTTLRate = 1.5;                // "NSTTLRate", percent
  TFinItem* AlimonyReceivedUS = nullptr;
  TFinItem* AlimonyPayedUS = nullptr;
  TFinItem* PropertyTaxes = nullptr;
  TFinItem* PayablePropertyTaxes = nullptr;
  TFinItem* PropertyTaxDeferral = nullptr;
  TFinItem* ACB = nullptr;               // adjusted cost base by year and owner
  TFinItem* TransferTax = nullptr;       // entry item class -59
  TDateTime WindUpActionDate = 0;        // "WindUpActionDate"
  std::unique_ptr<TSharesList> slTransferredFromList = std::make_unique<TSharesList>();

  // ---- properties ----
  double TransCB() const { return FTransCB; }
  TFinItem* SellEst() const { return GetSellEst(); }
  TFinItem* GetSellEst() const { return fSellEst; }
  void SetSellEst(TFinItem* Value) { fSellEst = Value; }
  // Conversion between residence and rental (ZQFnAsset_Convert.cpp). The change-of-use date lives
  // in the buy-sell child's "ConversionDate" (0 without a buy-sell child); the conversion of a
  // residence into a rental in its "ConversionRentDate" and the asset's "CONPR" percent (100).
  TDateTime ConversionDate() const;
  TDateTime ConversionToRentDate() const;
  void SetConversionToRentDate(TDateTime Value);
  std::int32_t ConversionToRentPercent() const;
  void SetConversionToRentPercent(std::int32_t Value);
  std::int32_t ConversedFromPercent() const;
  // The value the converted rental starts with at aDate.
  double GetValueOnConversionDate(TDateTime aDate);
  // The part of Year before the change of use: the conversion month / 12 in its year, else 1.
  double GetConversionYearRate(std::int32_t Year);
  // The residence's disposition becomes the converted rental's.
  void ApplySaleToRental();
  // Creates, moves or deletes the rental made by the conversion of this residence. False when a
  // rental was asked for and none could be made: then nothing changed.
  bool ApplyConversionToRent();
  // Trust product: one of the entry's child entries is of entry type 56.
  bool AllocatedToSettlor() const;
  // "Class" as a number, 0 when missing.
  double AssetClass() const;

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void SetName(const std::string& Value) override;
  bool ShowForMode(TFormMode aMode) override;
  // During a change of province a principal residence in the old province follows its owner.
  std::int32_t GetProvince() override;
  bool OwnedByInYear(std::int32_t Year, std::int32_t PartyID) override;
  bool CanCopyTo() override;
  bool CanCopyToSameSolution() override;
  std::int32_t GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant* Party) override;
  std::int32_t GQTaxYearForBasedOnStartDateEntry(std::int32_t Year, TParticipant* Party) override;
  // The yearly projection: rebuilds every result child from the ownership pays.
  void ApplyRate() override;
  // After the financed item's payers, dates the mortgage's interest deduction by the asset's
  // principal-residence period and switches its vehicle business-use account.
  void SetMortgagePays(TMortgage* Mortgage) override;
  // ---- editing reactions (ZQFnAsset_Edit.cpp) ----
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterIncludeExclude() override;
  void BeforeDelete() override;
  bool FinishEdit() override;
  using TFinanced::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  TDateTime MaxDtEnd() override;
  bool CreateChildDefPays(TFinItem* Child, std::int32_t FirstYear) override;
  bool OwnersToChildren(TFinItem* ForcedChild) override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;

  // ---- own virtual operations, in slot order ----
  virtual bool LoCCapitalizedInterestsAddedToACB() const;
  virtual void SetConversionDate(TDateTime Value);
  // Creates, keeps or deletes the receiving item of a disposition that changed from BenefOld to
  // Benef (either may be nil).
  virtual void AddDelTransItem(TBenef* Benef, TBenef* BenefOld);
  virtual void InitTransItem(TBenef* Benef);
  virtual void AdjustTransItem(TBenef* Benef, double CostBase, double CostBaseTd);
  virtual void AdjustIncomeAndExpensesChildrenStartDateForTfansferredEntries();
  virtual bool UseFullYearRate();
  // Switches the accounts of the gain, donation, bequest and US children.
  virtual void SetAccounts();
  using TFinItem::SetAccounts;
  virtual double GetRealizedCG(const TBenef* Benef);
  virtual void CalcDeemed();
  virtual bool IsConversedTo();
  virtual bool IsConversedFrom();
  virtual void GetOwnedByWillOrTransferDateAndValue(std::int32_t PartyID, TDateTime& StartDate,
                                                    double& StartValue);
  virtual void SetACB(TPay* PayOwn, TSharesList* CostBases, const std::string& sConvBC);
  // Saves the user's dispositions before the strategies force sales.
  virtual void BeforeSellAsset();
  // A sale on 31 December of SellYear unless a disposition dated in or before it is in force.
  virtual void SellAsset(std::int32_t SellYear);
  // The disposition a corporation's wind-up imposes, written or removed.
  virtual void SetWindUpActionBenef(std::int32_t OldWindUpYear, std::int32_t NewWindUpYear,
                                    TWindUpMethod WindUpMethod, bool ReCalc);
  virtual void DeleteWindUpActionBenef(std::int32_t WindUpYear);
  virtual void AdjustWindUpAction();
  // One payer's figures from a capital cost allowance pay.
  static void GetCCAProps(TModelData* md, const TPay* Pay, const TPayer* Payer, double& aCCA,
                          double& aCCAR, double& aCCACG, double& aCCATL);
  virtual void AdjustCostBaseForLoCCapitalizeInterests(TPay* PayOwn, TSharesList* CostBase);

  // ---- queries ----
  bool PrincipalResidenceInYear(std::int32_t Year, bool EndOfYear);
  double CalcPrincipalResTransferredCG(std::int32_t TransferYear, double Share, double CurrentValue);
  double GetOwnedByWillOrTransferCostBase(std::int32_t PartyID);
  double GetValueOnNAClass(const TParty* Party);
  // Makes the first comma field of every pay's props of FinItem unique.
  void GenerateHash(TFinItem* FinItem, TPay* Pay);
  TFinItem* GetLinkedLineOfCreadit();
  void SetDefaultGQDistribution(TParticipant* Owner);
  // The rental made by the conversion of this residence: the item named by the buy-sell child's
  // "ConvRentalID" when it is an asset of the rental class; nil otherwise.
  TAsset* GetConvertedRental() const;

  // ---- editing helpers ----
  // Points each loan child at the reverse mortgage that pays it off.
  void ReactToRevMortgage();
  // The end date after an edit of a child: the latest possible end, moved by the dispositions.
  TDateTime NewEndDateAfterEdit();
  // Every descendant (depth first, once) whose accounts hold one of the codes of Acc.
  void FindChildrenWithAcc(TFinItemList& lst, const std::vector<std::string>& Acc);
  // Redistributes the pays of the asset's expense items from the old active beneficiaries.
  void ApplyNewExpensesPayers(TBenefList* lBenefsActOld);

  // ---- capital-gain accounts, deemed disposition and US estate ----
  std::string GetCGAccount(const std::string& aDefCGAccount);
  std::string GetCGStr(const TPay* PayOwn);
  void SetApply50EstCGRateAccounts();
  void CalcUSEst();
  static double GetCCACG(TFinItem* FinItem, std::int32_t Year, std::int32_t PartyID);

  // ---- capital cost allowance classes and immediate expensing ----
  static const TCCAClassRow* CCAClassTable();  // 31 rows
  static constexpr int CCAClassCount = 31;
  int GetRateInd();
  static double CCAFirstYearFactor(int RowIndex, std::int32_t Year);
  static double ImmediateExpensingRate(std::int32_t Year);
  bool SubjectToImmediateExpensing();
  void CalOtherImmediateExpensing(TIndDblList& OtherImmediateExpensing);
  double CalcImmediateExpensingCCA(std::int32_t Year, const TIndDblList& OtherImmediateExpensing,
                                   double rPlus, double AssetRate,
                                   double& SelfImmediateExpensingLimit);

  // ---- land transfer tax ----
  double CalculateLandTransferTaxValue(double BasisValue, std::int32_t ProvID);
  void CalculateLTT();
  void CalculateLTTonWill();

  // ---- dispositions ----
  bool DoDispose(TBenef* Benef, double CalcValTd, double& AssetDspVal, TSharesList* CostBases,
                 bool ExactEndDate);
  void PassToBenef(TBenef* Benef, double CalcValTd, double AssetDspVal, TSharesList* CostBases);
  void AdjustConversionCostBases(TBenef* Benef, TParty* PayerParty, double PayerShare);
  bool PayOffLiabilitiesOnEndDate();
  // Each source child replaces the receiving item's child of the same entry (keeping that child's
  // identity), its years moved into the receiver's fiscal calendar and its payers the owners.
  void CopyChildrenIntoTransItem(TFinItem* to, const std::vector<TFinItem*>& sources);
  bool IsTransferredToCorpOrTrust();

  // ---- the yearly projection's helpers ----
  double ValRatedPropTax(bool FromNow, TPay* Pay);
  std::int32_t GetDefPropertyTaxDeferralYear();
  double GetPropertyTaxDeferralNowVal();
  // A start value grown by the first enabled rate pay from the current financial year to a start
  // that lies ahead (the first and last years by their fractions).
  double GrownToStart(double Value, TDateTime Today, std::int32_t CurFinYear) const;
  // After a projection: "CV" the current value while the asset is owned today (the user's current
  // value, else the purchase price), and the ownership's total and per-owner cost bases.
  void WriteCurrentValueAndCostBases(TDateTime Today, TDateTime OwnStart, TDateTime OwnEnd, double CostBase,
                                     const TSharesList& CostBases);

private:
  bool DeferralApplies();
  void SettleCCAAtDeath(TSharesList* CostBases, TSharesList& List, TParty* Party, TPay* KG,
                        TPay* KR, double a, double b, double e);
};

}  // namespace zq

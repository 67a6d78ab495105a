#pragma once
// Investment accounts: the account bases (TPortfolioBase with the statement date, exchange rate,
// cost base and additional fees; TPortfolioBaseShares with the fund sub-class share records), the
// automatic-transfer-in child (TPortTransIn), the investment account (TPortfolio) with the joint
// account (TJointPortfolio), and the part of a year's cash flow an account's units take; the full
// account is in items/plans/ZQFnPortfolioX.h and the education savings plan in
// items/plans/ZQFnRESP.h.
//
// Ownership: an account owns its share records, its fee and cost lists, its working allocation,
// its bank-account settings holder and the cache of its transfer-out children (a list of borrowed
// pointers). Every role field borrows one of the account's own children or is nil; a missing role
// child is tolerated everywhere and the steps that need it are skipped.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQOwnedList.h"
#include "items/core/ZQFnFinItem.h"
#include "portfolio/ZQPTTools_AllocYear.h"

namespace zq {

class TFeesAssetClassesPr;
class TPortfolioX;  // the full account, items/plans/ZQFnPortfolioX.h
class TTrust;
class TPortAllocation;
class TSPBankAccount;

// How the additional fee of an account is given.
enum TFeesType : std::uint8_t { PFT_DLR, PFT_VALPROC, PFT_ASSETCLASS };

// One bracket of a fee schedule: from Threshold on, Rate percent.
struct TFeeBracket {
  double Threshold = 0;
  double Rate = 0;
};

// Reads a schedule "threshold:rate|threshold:rate|...". Empty items are skipped; a text with an
// item that is not two numbers joined by ":" reads as no schedule at all.
std::vector<TFeeBracket> ReadFeeBrackets(const std::string& Text);
// The asset-class percents "UID:percent," (UID in base 62) into Dict, items whose percent is not
// positive dropped; a text with an item that does not read leaves Dict empty. The later of two
// items of one class wins.
void ReadFeesAssetClasses(const std::string& Text, TFeesAssetClassesPr& Dict);
// The text form of the asset-class percents, in ascending class order.
std::string WriteFeesAssetClasses(const TFeesAssetClassesPr& Dict);

// ---------------------------------------------------------------------------------------------
// The account base

class TPortfolioBase : public TFinItem {
public:
  TPortfolioBase(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TPortfolioBase() override;
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  double fUSCNDRate = 0;  // 0: the model's rate
  TDateTime fStatementDate = 0;
  std::unique_ptr<TFeesAssetClassesPr> fAddFeesAssetClassesPr;  // built on first use
  double AddFees = 0;
  TFeesType AddFeesType = PFT_DLR;
  std::string AddFeesPrBrackets;
  bool AddFeesTaxDed = false;
  bool AddFeesFlat = true;
  double ACBValue = 0;
  bool ConvertOnImport = false;

  // The account's US-to-Canadian rate: its own, or the model's while its own is 0. Setting the
  // model's rate stores 0, so that the account follows later changes of the model's rate.
  double USCNDRate() const;
  void SetUSCNDRate(double Value);
  TDateTime StatementDate() const { return GetStatementDate(); }
  void SetStatementDate(TDateTime Value) { fStatementDate = Value; }
  // The fee percents by asset-class UID, read from "AddFeesAssetClasses" on first use.
  TFeesAssetClassesPr* AddFeesAssetClassesPr();

  // ---- new virtual operations, in slot order ----
  // 1. Read StatementDate: the date at which the entered value holds; an override returns a date
  //    and changes nothing.
  virtual TDateTime GetStatementDate() const;
  // 2. The additional fee of a year on a value; an override keeps the result 0 for a value of 0
  //    under a percent fee and never changes the account.
  virtual double GetAddFees(std::int32_t Year, double Value);

  // ---- fees ----
  // The fee amount of a value by the fee settings; ClassPercents and AllocRef serve the asset-class
  // fee only (nil percents: none).
  static double GetAddFeesValue(double Value, TFeesType FeeType, double FeeValue,
                                const std::string& Brackets, bool Flat,
                                const TFeesAssetClassesPr* ClassPercents, const std::string& AllocRef);
  // The fee in percent of the value: the flat rate when Flat, else the graduated amount x 100 /
  // value (0 for a value of 0 or less).
  static double GetAddFeesProc(const std::string& Brackets, bool Flat, double Value);
  // The rate of the last bracket reached by the value (the first rate below the second threshold;
  // a threshold of 0 after the first ends the schedule).
  static double GetAddFlatFeesProc(const std::string& Brackets, double Value);
  // The graduated amount: each bracket's rate on the part of the value inside it. A schedule of a
  // single bracket charges its rate on the whole value.
  static double GetAddGraduatedFees(const std::string& Brackets, double Value);

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterNewCreated(TSharesList* slOwners) override;
};

// The automatic-transfer-in child of an account. Its pays carry in Props one ";"-terminated field
// per payer, that payer's own props.
class TPortTransIn : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  std::uint8_t isContribCash_old = 0;
  std::uint8_t isAutoContrib = 0;
  std::uint8_t Freq = 0;
  std::uint8_t Month = 12;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
};

// ---------------------------------------------------------------------------------------------
// Share records

// One fund sub-class of an account: its part of the account, rates, regions, cost base, share
// count and price, and its purchase tranches.
class TPortSubclsShares {
public:
  TPortSubclsShares();
  ~TPortSubclsShares();
  TPortSubclsShares(const TPortSubclsShares&) = delete;
  TPortSubclsShares& operator=(const TPortSubclsShares&) = delete;

  double FLastPrice = 0;
  double fSharesNumber = 0;
  double Share = 0;      // fraction of the account, 0..1
  double OldShare = 0;   // the fraction before the last rebuild
  double IDRate = 0;     // interest and dividends, fraction a year
  double CGRate = 0;     // realized capital-gain distributions, fraction
  double NRate = 0;      // growth, fraction
  double ROCRate = 0;    // return of capital, fraction
  double OptPrem = 0;
  double Fees = 0;       // percent
  double TurnOverA = 0;  // unrealized gain at the start
  double TurnOverR = 0;  // turnover, fraction a year
  std::unique_ptr<TDoubleList> Prices;   // tranche prices
  std::unique_ptr<TDoubleList> Amounts;  // tranche amounts, by the same index
  std::array<double, 4> Geo{};           // percent in each region
  double SharesACB = 0;
  double Number = 0;
  double PricePerShare = 0;
  bool NeedToSetPricePerShare = false;
  double OldNumber = 0;
  std::uint32_t SubClassUID = 0;
  std::int32_t SubClassInd = 0;
  std::int32_t SubClassHdrInd = 0;
  std::string AsString;

  double LastPrice() const { return FLastPrice; }
  void SetLastPrice(double v) { FLastPrice = v; }
  double SharesNumber() const { return fSharesNumber; }
  void SetSharesNumber(double v) { fSharesNumber = v; }
  // The index of the last tranche priced exactly FLastPrice; -1 when none.
  int LastPriceInd() const;
  // The amount of that tranche (0 when none); setting it appends a tranche when there is none.
  double LastPriceAmount() const;
  void SetLastPriceAmount(double Value);
  void ClearTranches();
  void AddTranche(double Price, double Amount);

  // The text form of the record: FLastPrice, Share, OldShare, IDRate, NRate, TurnOverA, TurnOverR,
  // the tranche count and prices, the amount count and amounts, Geo[0..3], SharesACB,
  // fSharesNumber, PricePerShare, NeedToSetPricePerShare (0 or 1), Fees, each ended by ";".
  std::string ToText() const;
  // Reads the text form: an empty field reads as 0; a text that ends before its last field, or
  // has a field that is no number, or counts that do not fit, resets every field of the text form
  // to its default and returns false. The fields outside the text form are kept.
  bool FromText(const std::string& Text);
  void SetAsString() { AsString = ToText(); }
  void LoadFromAsString() { FromText(AsString); }
};

class TPortSubclsSharesList : public TOwnedList<TPortSubclsShares> {};

class TPortfolioBaseShares : public TPortfolioBase {
public:
  TPortfolioBaseShares(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TPortfolioBaseShares() override;
  static TItemClass ClassInfo();

  TFinItem* TurnoverRate = nullptr;  // role child, bound by the account
  TPortSubclsSharesList Shares;
  std::unique_ptr<TIndDblList> TurnoverRateByReallocYear;  // percent turned over by year
  std::unique_ptr<TIndDblList> CGOverTime;                 // gains rate by year
  std::string CURHOLD;

  // ---- new virtual operation ----
  // 3. The item whose pays carry the yearly allocation references; an override returns a child
  //    of the account (or the account) and never nil while the account has an ownership child.
  virtual TFinItem* GetOwnership();

  // ---- building the records ----
  void InitShares();
  void SetBasicShares(const std::string& Ref, bool Realloc, double CurValue);
  void SetSMAShares(const std::string& Ref, bool Realloc, double CurValue);
  void SetDtlShares(const std::string& Ref, bool Realloc, double CurValue, std::int32_t Year);
  void SetLibShares(const std::string& LibAlloc, bool Realloc, double CurValue);
  void InitTurnoverRate(const std::string& Alloc, const std::string& CostBases,
                        const std::string& Turnover, double Value, double FixedRate);
  void ClearShares() { Shares.Clear(); }
  void ClearZiroShares();
  double GetCGRateOverTime(std::int32_t Year, const std::string& Ref, double Default) const;

  // ---- sales, deposits, reallocation and turnover ----
  // The gain of selling Value from one record; unless GainOnly the record loses the shares sold
  // and their cost. SellFromLowerPrice has no effect.
  double SellShares(TPortSubclsShares* Rec, bool SellFromLowerPrice, double Value, bool GainOnly);
  double SellAllShares(bool GainOnly, double Value);
  // Moves Value into (above 0) or out of the records; ACBValue -1 deposits the value as cost.
  void AdjustShares(std::int32_t Year, std::array<double, 4>& Gains, double Value, bool TestOnly,
                    bool SellFromLowerPrice, double ACBValue, bool SetPrice);
  double AdjustShares(std::int32_t Year, double Value, bool TestOnly, bool SellFromLowerPrice,
                      double ACBValue, bool SetPrice);
  void ReallocShares(const std::string& OldRef, const std::string& NewRef,
                     std::array<double, 4>& Gains, std::int32_t Year, double TotalValue);
  double ReallocShares(const std::string& OldRef, const std::string& NewRef, double TotalValue);
  void ReallocShares(std::int32_t Year, std::array<double, 4>& Gains, double TotalValue);
  void TurnOverShares(std::int32_t Year, std::array<double, 4>& Gains, double CurValue,
                      double ReinvValue, double GrowthK, double& TurnOverGain, double WithdrawnID,
                      bool CGWithdrawn, double WithdrawnROC);
  double TurnOverShares(std::int32_t Year, double CurValue, double ReinvValue, double GrowthK,
                        double& TurnOverGain, double WithdrawnID, bool CGWithdrawn,
                        double WithdrawnROC);
  void SetSharesACBToCurVal(double CurValue);
  double GetCGFromUnrealizedGains(double TaxedPercent, double PortValue);
  double GetACB(std::string& Text) const;
  double GetSharesTurnOverRate() const;
  double GetAvgTurnRate() const;
  double GetOptPremRate() const;
  double GetDividendsInDlrAmount(std::int32_t Year) const;

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;

protected:
  // The allocation reference of a year: the props of the ownership pay of that year; Found false
  // without that pay.
  std::string OwnershipRefOfYear(std::int32_t Year, bool& Found);
  // The regional split of a gain.
  static void AddGeoGains(const TPortSubclsShares& Rec, double Gain, std::array<double, 4>& Gains);

private:
  TPortSubclsShares* AddRecord();
};

// ---------------------------------------------------------------------------------------------
// The investment account

class TPortfolio : public TPortfolioBaseShares {
public:
  TPortfolio(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TPortfolio() override;
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  bool fAggrFeeTaxDeductible = false;
  bool fAggrFeeDeductFromAcc = false;
  std::unique_ptr<TIndDblList> fAggrFeeDeduction;
  std::unique_ptr<TIndDblList> fAggrFee;
  TFinItem* Beneficiaries = nullptr;
  TFinItem* OwnershipNext = nullptr;
  TFinItem* Holdings = nullptr;
  TFinItem* Interest = nullptr;
  TFinItem* Dividends = nullptr;
  TFinItem* RetCap = nullptr;
  TFinItem* Contrib = nullptr;
  TFinItem* TaxContrib = nullptr;
  TFinItem* Withdraw = nullptr;
  TFinItem* TransIn = nullptr;  // a TPortTransIn when its entry makes one
  TFinItem* TransInCash = nullptr;
  TFinItem* TransInContrib = nullptr;
  TFinItem* AdditionalSavings = nullptr;
  std::unique_ptr<TFinItemList> lTransOut;  // borrowed children; nil until first read
  TFinItem* ChargedInterest = nullptr;
  TFinItem* TotalValue = nullptr;
  TFinItem* TotalValueNeg = nullptr;
  TFinItem* TotalValuePos = nullptr;
  TFinItem* BeforeWithdrawalOwnership = nullptr;
  TFinItem* PortFees = nullptr;
  TFinItem* PortFeesTaxDed = nullptr;
  TFinItem* AggreatedFee = nullptr;
  bool DEDUCTFEEFROMACC = false;
  double Rate = -1;  // percent; negative: the returns of the allocation
  TAllocDefShare DefShare = adsNormal;
  std::unique_ptr<TSPBankAccount> SPBankAccount;
  bool ChargeInterest = false;
  double ChargeInterestPercent = 0;
  TFinItem* PaidValues = nullptr;
  TFinItem* ValueBeforeAutoPD = nullptr;
  double UnrealizedGains = 0;
  bool IsBankingAccount = false;
  std::unique_ptr<TIndDblList> NetCash;
  std::unique_ptr<TPortAllocation> PA;
  TFinItem* GMWB = nullptr;
  TFinItem* DeemedCG = nullptr;
  std::string GrowByYears;
  TFinItem* IndividualParts = nullptr;
  TFinItem* FundEmployeeIncome = nullptr;
  double MaxCredit = 0;
  double CalcValueInYearForAggrFee = 0;

  // The transfer-out children (class -22) that are not excluded, gathered on first read.
  TFinItemList* TransOut();
  // The transfer-in child as a TPortTransIn; nil when the account has none or its entry makes
  // a plain item.
  TPortTransIn* TransInItem() const;

  // ---- new virtual operations, in slot order (after GetOwnership) ----
  // Each line says what the account does and what an override must keep.
  // 4. CURHOLD and every ownership pay's props := the default reference; keeps the pays' values.
  virtual void InitAllcoation();
  // 5. The value of the account and of its ownership children, then CalcRates (true); an override
  //    ends in a reprojection too.
  virtual void SetValue(double Value);
  // 6. Reprojects through ApplyRate; Force asks for it even when no rate changed.
  virtual void CalcRates(bool Force);
  // 7. The yearly projection: clears the pays it writes first, so a second run gives the same.
  virtual void ApplyRate();
  // 8. Fills TotalValue for a year (negative: every year); nothing without TotalValue.
  virtual void CalcTotalsForYear(std::int32_t Year);
  // 9. The transfers in of a year (0 here); the two parts never exceed the result.
  virtual double GetTransferInValue(std::int32_t Year, double& GrowAmount, double& GovAmount);
  // 10. The transfers out of a year from what is available (0 here); never more than available.
  virtual double GetTransferOutValue(std::int32_t Year, double& GrowAmount, double& GovAmount,
                                     double AvailableValue);
  // 11. A party's automatic contribution of a year in a quick plan; returns what was put in, 0
  //     when nothing was.
  virtual double SetAutoContribForParty(std::int32_t Year, TParty* Party, double Amount);
  // 12. Frees the automatic contributions (TransIn's pays) and nothing else.
  virtual void ClearAutoContrib();
  // 13. The additional savings of a year; 0 without that child.
  virtual double GetContibutionsVal(std::int32_t Year);
  // 14. The nominal automatic transfer in of a year; 0 without TransIn or its pay.
  virtual double GetAutoTransValByYear(std::int32_t Year);
  // 15. Whether TransIn has a pay for the year; changes nothing.
  virtual bool TransValByYearExists(std::int32_t Year);
  // 16. The part of a transfer-in pay that belongs to the asked half of the year.
  virtual double CheckTranfterInFromSelfKindEntry(TPay* TransPay, TFinItem* TransInItem,
                                                  bool FirstHalf);
  // 17. The most a year's optimized income may take: never more than either maximum.
  virtual double GetMaxWithdrawalsForOptimizedIncome(std::int32_t Year, double MaxIncome,
                                                     double MaxWithdrawal);
  // 18. The withdrawals of the current year (0 here).
  virtual double GetCurrentYearWithdrawals();
  // 19. The nominal transfer in of the current calendar year; 0 without TransIn.
  virtual double GetCurrentYearContributions();
  // 20. Told when the projection caps a withdrawal; keeps the pay's year and payers.
  virtual void OnAdjustWithdrawal(TPay* WithdrawalPay);
  // 21. What the party's estate gets from selling the account in a year (0 here).
  virtual double SellToEstateValue(std::int32_t Year, std::int32_t PartyID);
  // 22. Splits a withdrawal over the contribution, growth and government pools (nothing here);
  //     no part exceeds its pool.
  virtual void DistributeAutoWithdrawals(TPay* WithdrawalPay, double& FromContrib, double& FromGrowth,
                                         double& FromGov, double ContribPool, double GrowthPool,
                                         double GovPool);
  // 23. What was contributed before the statement date: the whole value here.
  virtual double GetPastContrib();
  // 24. The principal the government added before the statement date (0 here).
  virtual double GetPastPrincAddByGov();
  // 25. What was withdrawn before the statement date (0 here).
  virtual double GetPastWithdrawals();
  // 26. The last year the government added principal; -1 for none.
  virtual std::int32_t LastPrincAddByGovYear();
  // 27. The party's fraction of the account's value in a year for the aggregated fee, 0..1.
  virtual double PercentInValueInYearForAggrFee(std::int32_t Year, std::int32_t PartyID);
  // 28. Who pays the account's fees: a list the account owns (its owners here), never freed by
  //     the caller.
  virtual TSharesList* FeePayers();

  // ---- account members ----
  // Copies another account's settings, value (this party's part of it), allocations and half of
  // its credit limit; used when one account is split from another.
  void AssignPortfolioProps(TPortfolio* Source);
  // Every share record saves its state into its text form / takes it back.
  void SetSharesAsString();
  void LoadSharesFromAsString();
  // The first management-fee child that is not excluded; nil when none.
  TFinItem* FindPortMF() const;
  void SetIndividualPartForPartyInYear(std::int32_t Year, TParty* Party, double Value);
  // The fee settings of a year, with the overrides of the years where the allocation changed.
  void GetAddFeesVal(std::int32_t Year, double& FeeValue, std::string& Brackets, TFeesType& FeeType);
  // Posts the additional fee of the pay's year into PortFees and its tax-deductible copy.
  void AddPortfolioFees(TPay* OwnershipPay, double Value);
  // A party's contributions are on, with a positive percent in some year.
  bool HaveNonZiroContribYear(std::int32_t PartyID) const;
  // Forgets the fee deduction aggregated over the accounts of the last calculation.
  void ClearAggrFeeDeduction();

  // ---- yearly values and rates (items/plans/ZQFnPortfolio_Project.cpp) ----
  // The year's value: TotalValue's pay, else Ownership's; 0 without the pay.
  double GetValueForYear(std::int32_t Year) const;
  // The allocation reference of the year's ownership pay; CURHOLD when missing or empty.
  std::string GetPropsForYear(std::int32_t Year) const;
  double GetRateForYear(std::int32_t Year) const;
  // Value in the account's currency from a US-currency part of the reference's holdings.
  double ConvertValueFromUS(const std::string& Props, double Value) const;
  // The value left after the management fee charged on itself; FeeTaken the difference.
  double AdjustValueToManagementFee(std::int32_t Year, double& FeeTaken, double Value);
  // Charges what was withdrawn before the statement date to the pools: the government principal
  // first, then the growth while it is positive, then the contributions; none below 0.
  static void ChargePastWithdrawals(double Withdrawn, double& Ctb, double& Gov, double& Grw);
  // The after-tax value the automatic transfers in and the net cash reach by a year; 0 before
  // the current calendar year.
  double GetContribValue(std::int32_t Year);
  // Out: the rates of the year's allocation reference, in percent.
  void GetRatesForYear(std::int32_t Year, double& CGR, double& Fees, double& ROC, double& NAV,
                       double& FDiv, double& Div, double& Int) const;
  // The value-weighted average total return from the current calendar year on.
  double GetAllYearsWeightedReturn(std::int32_t PartyID) const;
  // The deemed disposition of the account held by a trust every 21 years from the trust's
  // deemed-disposition date: the gain of selling everything at Value, posted to DeemedCG and
  // returned; the share records then cost Value. 0 in other years.
  double CalcDeemed(std::int32_t Year, TTrust* Trust, double Value);
  // Steps a value back from YearFrom to YearTo by the yearly net returns.
  double DefalteValue(std::int32_t YearFrom, std::int32_t YearTo, double Value) const;

  // ---- fee items (items/plans/ZQFnPortfolio_FeeItems.cpp) ----
  // Every fee child with a positive entry ID recomputes its yearly fees.
  void CalculateManagementFee();
  // The first fee child that is not excluded and not an aggregated fee; nil when none.
  TFinItem* FindManagementFeeChild() const;
  void FindManagementFeeChildren(TFinItemList& List) const;
  bool FeeCanBeTaxDeductable() const;
  double ValueInYearForAggrFee(std::int32_t Year);
  double GetAggrFeeInYear(std::int32_t Year) const;
  double GetAggrFeeDeductionInYear(std::int32_t Year) const;
  void SetAggrFeeInYear(std::int32_t Year, double Value);
  void SetAggrFeeDeductionInYear(std::int32_t Year, double Value);
  // For each year, the parties' aggregated fee and management fee of the account, each ended by
  // "|": Nominal in the year's money, PresentValue discounted to the year after this one. True
  // when some year's sum is positive.
  bool GetAggFeesValuesStrings(const std::vector<std::int32_t>& Years, std::string& PresentValue,
                               std::string& Nominal, const std::vector<TParty*>& Parties);

  // ---- allocation changes, guaranteed-withdrawal children, paid values
  //      (items/plans/ZQFnPortfolio_Alloc.cpp) ----
  std::string GetAllocationStr(std::int32_t Year, std::int32_t FirstYear);
  void ChangeAllocation(const std::string& ChangeText, double& ChangeValue, double& Gain, double Value);
  void ApplyBankingAllocation();
  bool HaveROCReturn() const;
  static void FindGMWP(TFinItem* Item, TFinItemList& List);
  void RecalcGMWPs();
  double GMWPDeposits(std::int32_t Year, std::int32_t PartyID);
  double GMWPWithdrawal(std::int32_t Year, std::int32_t PartyID);
  double GMWPGrossIncome(std::int32_t Year, bool Flag);
  double GMWPMarketValue(std::int32_t Year);
  double GMWBCurrentValue();
  void AdjustGMWPDeposits(std::int32_t Year, std::int32_t PartyID, double Value);
  void SetPaidVal(std::int32_t Year, bool Add, double Value);
  static void FindAnnuities(TFinItem* Item, TFinItemList& List, bool IncludeFullValue);
  static void FindALDA(TFinItem* Item, TFinItemList& List);

  // ---- transfers between accounts (items/plans/ZQFnPortfolio_Transfers.cpp) ----
  void SetTranfterInFromSelfKindEntry(std::int32_t Year, std::int32_t Month, TPortfolio* From, double Amount);
  double GetTransferIntoEntryValue(std::int32_t Year, bool FirstHalf);
  double CheckTranfterOutToSelfKindEntry(TPay* TransPay, bool FirstHalf, double MaxValue);
  // TFSAs: the tax-free savings accounts that may receive from this one.
  double GetTransferOutEntryValue(std::int32_t Year, bool FirstHalf, TFinItemList* TFSAs, double MaxValue);
  double GetPossibleTransferOutValue(std::int32_t Year, std::int32_t Month, std::int32_t ReceivingID);
  void ClearTransOut(std::int32_t Year);
  // Removes this account's "entryID,itemID" line from every pay of Item; true when one went.
  bool ClearTransPayVal(TFinItem* Item);
  double GetTransferOutToTrust(std::int32_t Year, double& Gain, double MaxValue);
  // The year's transfers in from the plan's commuted pensions whose pension or locked-in account
  // is this one.
  // Commutes: the model's commuted pensions when the caller has them already (a projection finds
  // them once at its start); nil to find them here.
  double GetTransferFromDBPCommuteValue(std::int32_t Year, const TFinItemList* Commutes = nullptr);
  void SetPaidValuesManualValues(std::int32_t Year);
  void SetTransferOutToTrustManualValues();
  void SetWithdrawalsManualValues();

  // ---- overrides ----
  double GetAddFees(std::int32_t Year, double Value) override;
  void Assign(const TFinItem* fiSrc) override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void BeforeDelete() override;
  bool FinishEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  using TFinItem::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  double GetNowValue(bool Refresh) override;
  bool IsWillAsset() override;
  bool UsedPA(std::uint32_t paUID) override;
  void PrepareToShow() override;
  bool CanCopyTo() override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;

private:
  void BindRole(TFinItem* Child);
};

// The couple's joint primary account; renaming it renames the principals' primary accounts.
class TJointPortfolio : public TPortfolio {
public:
  using TPortfolio::TPortfolio;
  static TItemClass ClassInfo();
  void SetName(const std::string& Value) override;
};

// The banking flag of an investment account (a primary account without holdings of its own);
// false for an item of another class.
inline bool IsBankingAccount(const TFinItem* Item) {
  const auto* p = ItemAs<TPortfolio>(Item);
  return p && p->IsBankingAccount;
}

// The part of a year's flow W into a cash account, ending the year at End, that its units take: a
// withdrawal sells no more than the account holds besides the flow, what it takes beyond that being
// borrowed (the overdraft is a debt and realises nothing), and a deposit first repays what the
// account owes and buys units with the rest only.
inline double UnitsOfFlow(double W, double End) {
  if (W < 0) return -std::min(-W, std::max(0.0, End - W));
  return std::max(0.0, std::min(W, End));
}

}  // namespace zq

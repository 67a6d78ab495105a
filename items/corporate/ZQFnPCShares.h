#pragma once
// Private-corporation shares (TPCShares, an asset). The shares of the linked corporation of a
// personal plan (TJQShares) derive from it (items/corporate/ZQFnJQShares.h).
//
// A holding's history is a list of share operations (TPCSharesOpRec): buys live in the Props of
// the BuySell child's pays, sales and redemptions in those of the Sell child's pays, one pay per
// fiscal year, the year's operations in their text form joined by ";". DecodeOps rebuilds the
// arrays aBuy and aSell from those pays, EncodeOps writes them back. The projection (ApplyRate)
// runs the year engine (TPCSharesYear) over the years of the ownership child and writes every
// year's totals into the result children.
//
// Sources by concern: ZQFnPCShares.cpp (the record, its text form, the item's settings, binding
// and operation arrays), ZQFnPCShares_Ops.cpp (the year engine and the share queries),
// ZQFnPCShares_Project.cpp (the yearly projection and the current price),
// ZQFnPCShares_Estate.cpp (estate, wind-up and sale).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "items/assets/ZQFnAsset.h"

namespace zq {

// The kinds of share operation (stored as the ordinal).
enum TPCSharesOpType : std::uint8_t {
  PCSOP_BUY,     // acquisition
  PCSOP_SELL,    // disposition; DspType says how, DspPartyID to whom
  PCSOP_INC,     // net operating income of a year (made from the NetOpInc child, never stored)
  PCSOP_RDL,     // redemption at death; Num is a fraction of the holding until applied
  PCSOP_RDD,     // redemption at disability or critical illness; Num as for PCSOP_RDL
  PCSOP_CPBUY,   // cross-purchase buy
  PCSOP_RDM,     // redemption by the corporation
  PCSOP_RDMCSH,  // cash paid on the promissory note of a redemption
  PCSOP_CRYST,   // crystallisation
  PCSOP_EXCH     // share exchange (no effect on a holding's totals)
};

// One share operation.
struct TPCSharesOpRec {
  TPCSharesOpType OpType = PCSOP_BUY;
  std::uint32_t UID = 0;
  std::uint32_t TransFiUid = 0;
  std::uint32_t TransOpUid = 0;
  TDateTime Date = 0;
  double Num = 0;
  double MarketValue = 0;
  double Cost = 0;
  double Price = 0;
  double Com = 0;
  double Total = 0;
  double ACB = 0;
  TDspType DspType = DSPNONE;
  std::int32_t DspPartyID = 0;
  std::int32_t DspFromPartyID = 0;
  std::int32_t PartyID = 0;
  bool PriceAuto = false;
  bool AutoSell = false;
  std::string Props;  // at most 255 characters
  double AppRate = 0;
  double DivRate = 0;
  std::uint32_t BuyUID = 0;
  std::string ShareholdersList;  // "id:num|id:num"; not part of the text form
  std::string ParticipantsList;  // not part of the text form
  bool EstateFreeze = false;
  bool TreatAsGRIPForUpdate = false;
  std::uint8_t TreatAsDivOrder = 0;
  std::int32_t TreatAsDivCDAPercent = 0;   // hundredths of a percent
  std::int32_t TreatAsDivGRIPPercent = 0;
  std::int32_t TreatAsDivLRIPPercent = 0;
  bool StockOptionCCPC = false;
  double StockOptionCurrentPrice = 0;
  bool asOperating = false;
  bool ExchangeIssue = false;
  bool ExchangeRedeem = false;
  bool QualifiesForCEI = false;
  TDateTime OrigDate = 0;

  double GetCDNCost(bool IsUS, double Rate) const { return IsUS && Rate != 0 ? Cost / Rate : Cost; }
  double GetCDNPrice(bool IsUS, double Rate) const { return IsUS && Rate != 0 ? Price / Rate : Price; }
  // The number of shares of that holding in ShareholdersList; 0 when absent.
  double GetShareholderNum(std::int32_t CCShareID) const;
  // Copies date, number, price, automatic price, commission, cost base, total and the estate
  // freeze and exchange flags; everything else stays.
  void Assign(const TPCSharesOpRec& Op);
};
using TPCSharesOp = TPCSharesOpRec*;
using TPCSharesOpArray = std::vector<TPCSharesOpRec>;

// One year's running state of a holding and the amounts its operations produce, party by party.
// The holder lists hold percentages, every other list absolute amounts; they are made on first
// use and stay nil otherwise.
class TPCSharesYear {
public:
  TPCSharesYear(const TPCSharesYear* PrevYear, std::int32_t aYear);
  TPCSharesYear(const TPCSharesYear&) = delete;
  TPCSharesYear& operator=(const TPCSharesYear&) = delete;

  std::int32_t Year = 0;
  double Number = 0;
  double EndYearRdmNumber = 0;
  double NetOpInc = 0;
  double AvCost = 0;
  double DeemedAvCost = 0;
  double AvPrice = 0;
  std::unique_ptr<TSharesList> slFirstOwners = std::make_unique<TSharesList>();
  std::unique_ptr<TSharesList> slOwners = std::make_unique<TSharesList>();
  std::unique_ptr<TSharesList> slBuy, slCFBuy, slSell, slCFSell, slCG, slLoss, slABIL, slDeemedCG,
      slCGDD, slCG50, slCGCEI, slDonate, slTaxBen, slNRdm, slRdm, slRdmCDATG, slRdmLRIPTG,
      slRdmGRIPTG, slRdmAsDiv, slRdmCash, slDistr, slRdmPN, slRdmL, slRdmD;

  // Takes the previous year's number, averages, holders and redemption notes.
  void ApplyPrevYear(const TPCSharesYear* PrevYear);
  // Empties every list except the two holder lists.
  void ClearLists();
  static void AddOneToAbsSl(std::unique_ptr<TSharesList>& sl, TParty* Party, double Value);
  static void AddAllToAbsSl(std::unique_ptr<TSharesList>& sl, const TSharesList* slParties, double Value);
  static double GetSlValueForParty(const TSharesList* sl, const TParty* Party);
  static double Total(const TSharesList* sl);
  static double Total(const std::unique_ptr<TSharesList>& sl) { return Total(sl.get()); }

private:
  std::unique_ptr<TSharesList>* AllAmountLists();
};

class TPCSharesYearList : public std::vector<std::unique_ptr<TPCSharesYear>> {
public:
  TPCSharesYear* ByYear(std::int32_t Year) const;
};

class TPCShares : public TAsset {
public:
  TPCShares(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TPCShares() override;
  static TItemClass ClassInfo();

  // ---- fields after those of the asset ----
  bool fCorpHolding = true;
  double fRdmPromNoteOutstanding = 0;
  std::string fCorpName;
  bool isCorpConnected = false;
  TFinItem* GRIP_DivRate = nullptr;
  TFinItem* LRIP_DivRate = nullptr;
  TFinItem* CDA_DivRate = nullptr;
  TFinItem* Redemptions = nullptr;
  TFinItem* RedemptionsPN = nullptr;
  TFinItem* RedemptionsTax = nullptr;
  TFinItem* Income = nullptr;
  TFinItem* Income_Rec = nullptr;
  TFinItem* Loss = nullptr;
  TFinItem* ABIL = nullptr;
  TFinItem* TaxBen = nullptr;
  TFinItem* Liquidate = nullptr;
  TFinItem* NetOpInc = nullptr;
  TPCSharesOpArray aBuy;
  TPCSharesOpArray aCPBuy;
  TPCSharesOpArray aSell;
  TPCSharesOpArray aCrystallize;
  TFinItem* LRIP = nullptr;
  TFinItem* CDA = nullptr;
  TFinItem* CashPaidDivs = nullptr;
  TFinItem* PromissoryPaidDivs = nullptr;
  TFinItem* PromissoryNotes = nullptr;
  TFinItem* PromissoryNotesInterests = nullptr;
  TPayValRatedHandler ValRatedHandler;
  TIndDblList IRPaySum;
  TIndDblList IRCDAPaySum;
  TFinItem* CGDD = nullptr;
  TFinItem* CGCEI = nullptr;
  std::uint32_t CorpUid = 0;
  TIndDblList IncomePerShare, LRIPPerShare, CashPaidDivsPerShare, PromissoryPaidDivsPerShare,
      PromissoryNotesPerShare, MaxSharesNum, PartyMaxSharesNum, CDAPerShare, ValuePerShare,
      ValuePerShareMain, CDABalance, CDAAccount, InsRedeemCashValues, RedeemPricePerShare,
      RedeemShareCash;
  double Price = -1;  // fixed price per share; -1 none
  bool DeductDividendsFromValue = false;
  bool IsCCPC = false;
  bool Recalc = false;
  bool ConvertFromUS = false;
  double OldRdmPromNoteOutstanding = 0;

  // Raises Recalc for its scope and lowers it on every path out, failures included: while it is
  // up the holding is projected on behalf of another and its own projection does nothing.
  class TRecalcGuard {
  public:
    explicit TRecalcGuard(TPCShares& s) : fShares(s) { fShares.Recalc = true; }
    ~TRecalcGuard() { fShares.Recalc = false; }
    TRecalcGuard(const TRecalcGuard&) = delete;
    TRecalcGuard& operator=(const TRecalcGuard&) = delete;

  private:
    TPCShares& fShares;
  };

  // ---- overrides ----
  void Assign(const TFinItem* fiSrc) override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterMonthChanged() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  bool OwnedByWillOrTransfer(std::int32_t PartyID) override;
  std::int32_t GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant* Party) override;
  std::int32_t GQTaxYearForBasedOnStartDateEntry(std::int32_t Year, TParticipant* Party) override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;
  bool CalcEstate(TSharesList* CostBases, std::int32_t Year) override;
  void ApplyRate() override;
  TDateTime GetStartDate() override;
  void SetAccounts() override;
  using TAsset::SetAccounts;

  // ---- sale of the asset and wind-up ----
  virtual void SellAsset(std::int32_t SellYear);
  virtual void SetWindUpActionBenef(std::int32_t OldWindUpYear, std::int32_t NewWindUpYear, bool ReCalc,
                                    std::int32_t WindUpMethod);
  virtual void DeleteWindUpActionBenef(std::int32_t WindUpYear);
  // The holding's dispositions as beneficiary records; the caller owns the records added.
  void GetTransferredBenef(TBenefList& BenefList);

  // ---- own virtual operations, in slot order ----
  virtual bool GetCorpHolding(std::int32_t Year);
  virtual void SetCorpHolding(std::int32_t Year, bool Value);
  virtual void AddToTTL(TPCSharesOpRec& Op, TPCSharesYear* YearTTL);
  virtual bool AdjustBuySell();
  virtual bool AdjustBuySellYear(TPCSharesOpArray& aBuySell, TPCSharesYear* YearTTL);
  virtual void ClearCalculatedPays();
  virtual void CurPriceCalculation(const TPCSharesOpArray& aBuySell, double& CurVal, double& CurNumber,
                                   double& CurYearEndVal);
  virtual void DecodeOps();
  virtual double GetEstCG(TParty* P, double CurrVal, double CG);
  // The share-class terms and the shareholder agreement; nil for a plain holding.
  virtual TObject* GetCrpShr();
  virtual TObject* GetCrpShAgr();
  virtual bool CheckShareType(TPCShares* Share);
  virtual double NumInDate(TDateTime aDate);
  virtual double GetIssPrice(double DefVal);
  virtual std::int32_t GetOperationCorporateYear(TDateTime OperationDate);
  virtual bool isEstateFreeze(const TPCSharesOpRec& Op);
  virtual void SortOpsByDate(TPCSharesOpArray& ar);
  virtual void SetFirstBuyProp(TDateTime Date, double Num);

  // ---- the record's text form and the children's pays ----
  void DecodeOp(const std::string& s, TPCSharesOpRec& Op);
  static std::string EncodeOp(const TPCSharesOpRec& Op);
  void EncodeOps();
  static std::string EncodeOwnershipPayProps(double Num, double AvCost, double Value, double EndYearRdm);
  static void DecodeOwnershipPayProps(const std::string& sProps, double& Num, double& EndYearRdm,
                                      double& Value, double& AvCost);
  // A per-year list in its stored form (first key, then every value to the last key, scaled by
  // 10^FracLen, in base 62) and back; a text that does not convert leaves the list empty.
  static std::string ListToStr(const TIndDblList& List, int FracLen);
  static bool StrToList(const std::string& Text, int FracLen, TIndDblList& List);

  // ---- operation arrays ----
  static void SortOps(TPCSharesOpArray& ar,
                      const std::function<bool(const TPCSharesOpRec&, const TPCSharesOpRec&)>& Less);
  static void InsertOp(TPCSharesOpArray& ar, int Index);
  static void DeleteOp(TPCSharesOpArray& ar, int Index);
  static void DeleteIndex(TPCSharesOpArray& aArray, int i) { aArray.erase(aArray.begin() + i); }
  void ClearAutoSell();
  static bool IsOpImported(const TPCSharesOpRec& Op);
  // The redemption records of the setting "RedeemInfo" (pieces split at "~"), read by the
  // share classes' reader.
  void PoputaleRedeemInfo(TPCSharesOpArray& RedeemInfo);
  void RepeatBuyOp(const TPCSharesOpRec& Op, std::int32_t aFreq, bool CreateSale, std::int32_t aTerm);
  // The unique operation number of a date: made from the date's text in the form YYYY-MM-DD.
  static std::uint32_t DateUID(TDateTime Date);

  // ---- queries ----
  double GetStartNum();
  std::string GetCorpName();
  double ConvertPriceToCDN(double aPrice);
  double GetCostBaseForParty(std::int32_t PartyID);

  // ---- the year engine ----
  void CombineOps(TPCSharesOpArray& result);
  void GetYearOps(const TPCSharesOpArray& ops, TPCSharesYear* YearTTL, TPCSharesOpArray& result);
  void CalcYearTotals(TPCSharesOpArray& ops, const TPCSharesYear* PrevYearTTL, TPCSharesYear* YearTTL,
                      double CurPrice);
  void YearTTLToPays(TPCSharesYear* YearTTL);
  // The totals of Year computed from the first ownership year; nil without an ownership pay then.
  std::unique_ptr<TPCSharesYear> GetYearTTL(std::int32_t Year);
  // The holders' numbers change by Delta (see the year engine).
  void UpdateHolders(TPCSharesYear* YearTTL, TParty* Party, TParty* FromParty, double Delta);
  // The plan participant of an ID; nil for 0 or an unknown ID.
  TParty* PartyOf(std::int32_t ID) const;

  // Whether the year holds an operation, the operations rebuilt from the children's pays.
  bool HasOpsInYear(std::int32_t Year);
  double NumInYear(std::int32_t Year);
  double NumInYearBeforeEndYearRedemption(std::int32_t Year);
  double NumInYearForParty(std::int32_t Year, std::int32_t PartyID);
  double NumInDateCalc(TDateTime aDate);
  double MaxSharesInYear(std::int32_t Year, bool IncludeSelf);
  double MaxSharesInDate(bool IncludeSelf, TDateTime Date);
  double ValInYear(std::int32_t Year);
  double PricePerShareForYear(std::int32_t Year);
  double BayValForYear(std::int32_t Year);
  bool SaleQualifiesForCEI(bool aOpQualifiesForCEI, TDateTime aSaleDate);

  // ---- the projection ----
  double CalcCurPrice(double& CurYearEndVal, const TPCSharesOpArray& aBuySell, const std::string& SpecPropName);
  TPay* RatePayByYear(std::int32_t Year);
  double RateValByYear(std::int32_t Year);
  void ListLoans(TFinItemList& lLoans);

private:
  TDateTime SellDate();
  bool IsStockOption() const;
  bool IsNonGrowth();
  void SetAutoPrices();
  void YearDividends(std::int32_t Year, TPCSharesYearList& Years);
  std::vector<TParty*> own0Payers() const;
  // The part of a dying holder's shares that no beneficiary takes goes to the estimated sale.
  void EstimatedSaleAtDeath(TSharesList& CB);
  // The trust product's distribution of the holding and its settlor accounts.
  void DistributeToBeneficiaries();
};


}  // namespace zq

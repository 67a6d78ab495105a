#pragma once
// The full investment account (TPortfolioX) and the segregated fund built on it (TPortfolioSeg).
//
// A full account adds to the investment account joint tenancy with right of survivorship, the
// beneficiaries and the estate at death, the taxable income split by kind and region, automatic
// contributions from the owner's primary bank account, automatic withdrawals, the withdrawal of
// the returns, a liquidation year, transfers from a trust or a personal plan and the settlor
// attribution of a trust's account.
//
// The yearly projection (ApplyRate) never runs one account alone: it projects every full account
// of the same class and owners together year by year, so that an account that transfers into
// another is always projected first within a year. Its working state lives in each account's
// RateRec from the preparation to the end of one run; the lists it makes are freed on every path.
//
// Sources: ZQFnPortfolioX.cpp (creation, settings, roles, owners and beneficiaries, editing
// reactions, queries), ZQFnPortfolioX_Project.cpp (the yearly projection), ZQFnPortfolioX_Returns.cpp
// (returns and taxable income of a year), ZQFnPortfolioX_Contrib.cpp (automatic contributions and
// withdrawal links), ZQFnPortfolioX_Estate.cpp (estate at death, deferred-tax sale, segregated fund).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "items/plans/ZQFnPortfolio.h"

namespace zq {

class TParticipant;
class TPayer;
class TPortAllocation;

// Whether a transfer-in payer is an automatic contribution from a primary bank account (its text
// "<bank ID>,948").
bool IsAutoContribPayer(const TPayer& Payer);

// The working record of one account's yearly projection, rebuilt before the first year.
struct TPortRateRec {
  std::int32_t FirstRateYear = 0;
  std::int32_t FirstRateMonth = 1;
  std::int32_t LastYear = 0;
  double FirstRate = 1;  // the part of the first projected year that is projected (months / 12)
  double LastRate = 1;   // the same for the last year
  std::int32_t TaxLastYear = -1;
  double TaxLastRate = 1;
  TFinItem* PortMF = nullptr;  // the management-fee percent child, borrowed
  std::int32_t TransIID = 0;   // the account this one takes its transfers in from
  TParticipant* Trust = nullptr;
  std::unique_ptr<TFinItemList> itmsWD;  // the items linked to the account that withdraw from it
  bool WDRETIntDiv = false, WDRETCG = false, WDRETCGTAX = false, WDRETROC = false, WDRETAN = false;
  std::int32_t WDYEAR = 0;
  bool fIsAutoWDItem = false;
  bool ContribChecked = false;
  bool OwnedByPartnership = false;
  bool AutoWD = false;
  bool AutoWDByPartnership = false;
  std::unique_ptr<TSharesList> slTransferredFrom;  // trust product only
  double CapitalLossPool = 0;
  std::int32_t AutoWDStartYear = -1;
  // The annuities, mortgages and lines of credit under the account (not excluded), in child order.
  std::vector<TFinItem*> Loans;
  // The allocation of the last reference read by the returns, kept for the run (nil in a
  // stochastic run, where every read draws anew).
  std::unique_ptr<TPortAllocation> Alloc;
  std::string AllocRef;
  // The plan holds commuted pensions, which may transfer into the account.
  bool CommutedPensions = false;
  TFinItemList Commutes;  // those pensions, found at the start of the run
  // The payers of the ownership's pays of an account of several payers not held jointly, by year, as
  // each year of the run started: the run mixes the year's transfers in (and withdrawals) into the
  // pay's payers for the rest of that year, and puts the owners' split back when it ends, so that a
  // recalculation starts from the split the owners entered and not from the last run's mix.
  std::map<std::int32_t, std::unique_ptr<TSharesList>> OwnersSplit;
  // The withdrawals keep the planner's pays apart from what the projection makes of them: each
  // run starts from the amounts typed, and what a projection cuts, adds or makes is its own.
  bool TypedWD = false;
  std::int32_t WDKeptYear = -1;  // the year whose withdrawal this projection has kept as typed
  // A projection has started from the withdrawals since the plan was read: they hold no draws
  // but those a projection made, which the next one puts back.
  bool WDPrepared = false;
  // Some withdrawal of the returns is on for the year.
  bool WithdrawsReturns(std::int32_t Year) const {
    return (WDRETIntDiv || WDRETCG || WDRETROC || WDRETAN) && Year >= WDYEAR;
  }
};

// The working amounts of one account in one year of the projection.
struct TPortYearAmounts {
  double Opening = 0;  // NomVal of the ownership pay when the year started
  double annInt = 0, annExp = 0;
  double totalReturn = 0;
  double intDivWD = 0, rocWD = 0, annWD = 0;
  double retWD = 0;
  double taxCG = 0;
  double Int = 0, Div = 0, CG = 0, NAV = 0, FDiv = 0, ROC = 0;
  double fees = 0;
};

// Seconds spent in the full accounts' projections since the library started (read by timing
// reports; the clock is the platform's, so tests can fix it).
extern double PortfolioXProjectionSeconds;

class TPortfolioX : public TPortfolio {
public:
  TPortfolioX(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TPortfolioX() override;
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  TFinItem* Beneficiaries1 = nullptr;  // "WILLxB": the deceased's part paid by the will's beneficiaries
  TFinItem* JTWROS = nullptr;          // the deceased joint tenant's part, paid by the deceased
  TFinItem* JTWROS1 = nullptr;         // the same part paid by the surviving joint tenants
  TFinItem* SellEst = nullptr;         // the part sold to the estate at death
  TFinItem* EstCG = nullptr;           // the capital gain realised at death
  TFinItem* EstUS = nullptr;           // the US-situs part of the value at death
  TPortRateRec RateRec;
  TFinItem* EligDivInc = nullptr;      // -31
  TFinItem* OtherInc = nullptr;        // -32
  TFinItem* OtherInterest = nullptr;   // -33
  TFinItem* CAInterest = nullptr;      // -34
  TFinItem* TotalIncome = nullptr;     // -25
  TFinItem* TaxIntWd = nullptr;
  TFinItem* GQSettlorElig = nullptr;
  TFinItem* GQSettlorOtherInc = nullptr;
  TFinItem* GQSettlorCG = nullptr;
  TFinItem* GQSettlorIncome = nullptr;
  std::unique_ptr<TIndDblList> AutoWDList;  // automatic withdrawal amount by year
  TFinItem* WithdrawAutoWD = nullptr;  // -54
  TFinItem* ACB = nullptr;             // -55
  std::unique_ptr<TIndDblList> TransInACB;  // cost base of the automatic contributions by year
  bool CalcJustSelf = false;
  bool CalcJustReturns = false;
  double OldCG = 0;
  TFinItem* CG50 = nullptr;
  std::int32_t ApplyRateExitYear = -1;
  double AutoWDVal = 0;
  std::string WDRETORD;
  TFinItem* TransferFromTrust = nullptr;
  bool IsTransferedFromTrust = false;
  bool IsTransferedFromKX = false;
  std::unique_ptr<TSharesList> slTransferredFromList;
  std::int32_t LiquidateInYear = -1;

  // ---- new virtual operation (after the investment account's) ----
  // 29. Fills the joint-tenancy and beneficiary children for the owners dying in Year; true when
  //     such an owner has neither a surviving joint tenant nor named beneficiaries. CostBases may
  //     be nil; with it the deceased's cost base passes to the survivors' records.
  virtual bool CalcEstate(TSharesList* CostBases, std::int32_t Year);

  // ---- creation, owners and beneficiaries (ZQFnPortfolioX.cpp) ----
  // The latest of the current year, each trust owner's deemed-disposition year and each other
  // owner's life-expectancy year.
  std::int32_t DefaultLiquidateYear();
  // Prunes the survivor beneficiaries of the ownership child to the owners (personal products)
  // and writes them back.
  void CorrectDefBenef(TSharesList* slOwners);
  // The joint tenants whose death passes their part to a survivor: every payer of the first
  // ownership pay but the one who lives longest.
  void ListJTWROSDead(std::vector<TParty*>& List);
  void SetAdditionalAutoWDPay(TPay* WDPay);
  // The ownership child's value of the year (trust product: "DSPVAL" in the disposition year).
  double GetOwnValueByYear(std::int32_t Year);
  std::int32_t TransferedFromTrustYear();
  void SetPaidVal(std::int32_t Year, bool Add, double Value) { TPortfolio::SetPaidVal(Year, Add, Value); }

  // ---- projection (ZQFnPortfolioX_Project.cpp) ----
  // Projects up to and including aExitYear; later pays are left as they were. ApplyRateExitYear
  // is -1 again afterwards, also when the projection fails.
  void ApplyRateWithExitYear(std::int32_t aExitYear);
  // Rebuilds TotalValue from the ownership pays and TotalIncome from the annuities under the
  // account that a successor keeps receiving.
  void CalcAccountTotals();
  // The order of a year: the set's, except that an account that takes its transfers in from
  // another (its RateRec.TransIID) listed after it has that one moved to its place.
  static std::vector<TPortfolioX*> YearOrder(const std::vector<TPortfolioX*>& Set);
  // As a projection ends (on every path): records what it left in the withdrawals it changed or
  // made, so that the next one starts from the typed pays.
  void NoteWithdrawals() noexcept;

  // ---- automatic contributions and withdrawal links (ZQFnPortfolioX_Contrib.cpp) ----
  // Sets or adds a party's automatic contribution of a year from its primary bank account; the
  // amount contributed plus the management fees added.
  virtual double SetAutoContrib(double Value, double ACBValue, std::int32_t Year, TParticipant* Party,
                                bool LimitPays, bool NeedApplyRate, bool SetVal);
  void SetTransInInsuranceInvest(std::int32_t Year, TParticipant* Party, double Val, const TPay* InitPay);
  void ClearAutoContribForYear(std::int32_t aYear);
  void SetWDProps(bool WdRetIntDiv, bool WdRetCG, bool WdRetROC, bool WdRetAn, std::int32_t WdYear,
                  std::int32_t WdEID, std::int32_t WdIID, bool isTE, bool WdRetCGTaxable);

  // ---- estate and the deferred-tax sale (ZQFnPortfolioX_Estate.cpp) ----
  void CalcUSEstate(std::int32_t Year);
  void CalcSellToEstate(std::int32_t Year);
  // Keeps every withdrawal, and the withdrawals' settings, as the sale finds them.
  void BeforeSellAsset();
  // Gives the kept withdrawals back as they were (amount, payers and text), so that the
  // liquidation of the sale before is gone, and projects the account.
  void SellAsset(std::int32_t SellYear);

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void BeforeDelete() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterIncludeExclude() override;
  void ChangeItemOwners(TSharesList* slOwners) override;
  void SetDefBenef(TNewBenef Reset) override;
  TDateTime MaxDtEnd() override;
  bool IsWillAsset() override;
  void BeforeClearAutoWD() override;
  std::int32_t GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant* Party) override;
  void ApplyRate() override;
  void ClearAutoContrib() override;
  double GetContibutionsVal(std::int32_t Year) override;
  double GetAutoTransValByYear(std::int32_t Year) override;
  bool TransValByYearExists(std::int32_t Year) override;
  double CheckTranfterInFromSelfKindEntry(TPay* TransPay, TFinItem* TransInItem, bool FirstHalf) override;
  // The largest withdrawal of the year whose taxable gain stays within MaxIncome; reprojects the
  // account and leaves it fully projected.
  double GetMaxWithdrawalsForOptimizedIncome(std::int32_t Year, double MaxIncome, double MaxWithdrawal) override;
  double GetCurrentYearWithdrawals() override;
  double SellToEstateValue(std::int32_t Year, std::int32_t PartyID) override;

protected:
  // The accounts projected together with this one, in the order found.
  void BuildProjectionSet(std::vector<TPortfolioX*>& Set);
  // Preparation of one account before the first year; false when it has nothing to project.
  bool PrepareProjection(std::int32_t& FirstYear, std::int32_t& LastYear);
  // The year steps of one account.
  void ProjectYear(std::int32_t Y, const std::vector<TPortfolioX*>& Order, TFinItemList& TFSAs);
  // The year's returns and taxable income (step 7 of the year); fills A.
  void ApplyReturns(std::int32_t Y, TPay* P, TPortYearAmounts& A);
  // The last steps once every year is projected.
  void CloseProjectionCash();
  // Sells X from the share records for year Y; the realised gain.
  double Sell(std::int32_t Y, double X);
  // Adds a gain to the Holdings pay of the year (made with P's payers when missing).
  void AddGain(std::int32_t Y, const TPay* P, double Gain);
  // The item's pay of Pay's year; a new pay of that year with Pay's payers and NomVal 0 when
  // missing; nil for a nil item.
  static TPay* PayOfYearOrNew(TFinItem* Item, const TPay* Pay);
  // The part of the year projected for an amount of the year (the proration factors that apply).
  double Prorated(std::int32_t Y, double Amount) const;
  // The withdrawals as the projection starts (before any step of the year changes them): the
  // pays as the planner typed them, what the last projection cut, added or made being its own.
  // A child not marked yet (one no projection has changed, or one read from a plan saved before
  // the typed pays were told apart) may hold, from DrawsFrom on (-1 for none), the automatic
  // draws the last projection added as pays of their own: a pay of a year that holds the year's
  // draw goes, as it went at every projection then, any other pay is the planner's. The child is
  // marked once a projection changes or makes a pay in it.
  void PrepareWithdrawals(std::int32_t DrawsFrom);
  // The withdrawal of the year, kept as typed before the projection changes it; nil when none.
  TPay* WithdrawalToChange(std::int32_t Y);
  // A withdrawal of the year the projection makes where there is none (the run's, which the next
  // projection starts without): Like's payers, or with Copy a copy of Like without its text; that
  // NomVal.
  TPay* NewWithdrawal(std::int32_t Y, const TPay* Like, bool Copy, double NomVal);
  // The linked items' withdrawals gathered into the account's, as the projection's own: a
  // withdrawal the planner typed in a year of theirs is kept as typed first, and a pay they make
  // is the run's.
  void CollectLinkedWithdrawals();
  // As the plan is read: a withdrawals child saved before the planner's pays were told apart from
  // the run's loses the pays its last run made afresh (those of the returns withdrawn, of the
  // linked items, of the liquidation), the planner's staying.
  void ForgetSavedRunWithdrawals();
  // Whether the account's owners are the account's party -1 (held jointly).
  bool IsJoint() { return GetPartyId() == -1; }

private:
  void BindXRole(TFinItem* Child);
  void PruneSurvivorBenefs(TSharesList* slOwners, bool KeepOwnersWithoutJoint);
  TPortYearAmounts fYear;  // the amounts of the year being projected
  // The withdrawals and their settings as the deferred-tax sale found them (BeforeSellAsset):
  // every yearly sale starts from them, and what one sale wrote stays out of the next.
  std::vector<std::unique_ptr<TPay>> fSaleWithdrawals;
  std::string fSaleWithdrawalsProps;
  bool fSaleSaved = false;
};

// The segregated fund: one fixed allocation, beneficiaries paid directly (no probate), an end
// date that follows the dispositions named for its beneficiaries.
class TPortfolioSeg : public TPortfolioX {
public:
  TPortfolioSeg(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  static TItemClass ClassInfo();
  // The allocation reference of the holding and of every ownership pay.
  static constexpr const char kSegAllocation[] = "3|0|0|21:100";

  // The latest sale or donation date of the beneficiary records when every record is disposed
  // before its participant's death; MaxDtEnd otherwise.
  TDateTime SegMaturityDate();

  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  bool IsWillAsset() override;
  void InitAllcoation() override;
  void ApplyRate() override;
  bool CalcEstate(TSharesList* CostBases, std::int32_t Year) override;
};

}  // namespace zq

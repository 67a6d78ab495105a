#pragma once
// Registered plans: the plan base (TRetPlan) with its contribution children (TRetPlanCon,
// TRetPlanConWithRatedHandler). The income funds and the plans built on them live in
// ZQFnRRIF.h (TRRIF, TLRIF, TDCP) and ZQFnRRSP.h (TRRSP) and ZQFnTFSA.h (TTFSA).
//
// A registered plan is an investment account whose value grows by the owner's and the employer's
// contributions and shrinks by its withdrawals. The base keeps the plan's settings, binds its
// result children to role fields in AfterLoaded (borrowed pointers; nil when the entry has no such
// child), and offers the virtual rules the plan classes override: withdrawal start and minimum,
// growth, contributions, the meltdown schedule.
//
// Ownership: the plan owns its saved withdrawals, its cached employment incomes, its year-end
// unused room and its list of transfer targets; the targets themselves are borrowed.
//
// Sources by concern: ZQFnRetPlan.cpp (the item, its settings, binding, reactions and lookups),
// ZQFnRetPlan_WD.cpp (withdrawal rules, annuity tests, room of deferred annuities, meltdown),
// ZQFnRetPlan_Con.cpp (contribution children and the yearly contributions),
// ZQFnRetPlan_Project.cpp (the yearly value and withdrawals with what the plan holds, the totals),
// ZQFnRetPlan_Successors.cpp (successors, receiving plans, the transfer at death, the estate, the
// annuities' extra tax and the plan's end).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "items/plans/ZQFnPortfolio.h"

namespace zq {

class TParticipant;

// The kind of a registered savings plan.
enum TRRSPType : std::uint8_t { RRSP_RRSP, RRSP_LIRA, RRSP_SPS, RRSP_LIRRSP, RRSP_ESPP };

// How the owner or the employer contributes.
enum TRetConType : std::uint8_t {
  RETCON_NONE = 0,        // no contributions
  RETCON_SALPCNT = 1,     // percent of salary
  RETCON_ABS = 2,         // dollar amounts
  RETCON_SALBNSPCNT = 3,  // percent of salary and bonus
};

// The growth parts of the year being projected.
struct TYearGrow {
  double IntDiv = 0;         // interest and dividends
  double CG = 0;             // capital growth
  double Fees = 0;
  double ContribIntDiv = 0;  // interest and dividends earned by the year's contributions
  double ContribCG = 0;      // capital growth earned by the year's contributions

  // Zeroes the three parts; the two contribution parts too when ClearCont.
  void Clear(bool ClearCont);
  void Add(double aIntDiv, double aCG, double aFees, double aContribIntDiv, double aContribCG);
  // Appends "year:intdiv,cg,fees,contrib|" (both growth parts with their contribution parts).
  void AddToStr(std::int32_t aYear, double aContrib, std::string& GrowStr) const;
};

// One parsed item of a growth text "year:intdiv,cg,fees,contrib|".
struct TYearGrowItem {
  std::int32_t Year = 0;
  double IntDiv = 0, CG = 0, Fees = 0, Contrib = 0;
};
// Reads a growth text; an item that is not a year, ":" and four numbers is skipped.
std::vector<TYearGrowItem> ReadYearGrowText(const std::string& Text);

// Every field of a comma-separated text, empty ones included.
std::vector<std::string> SplitComma(const std::string& Text);

// The years whose withdrawal was set by hand (",2026,2031"); tokens that are no year are skipped.
std::vector<std::int32_t> ReadManWDYears(const std::string& Text);

// The rates of a percentage contribution pay, "rate1,rate2,amount" (rates in percent); a missing
// or unreadable field reads as absent (Has* false, value 0).
struct TConRates {
  double Rate1 = 0, Rate2 = 0, Amount = 0;
  bool HasRate1 = false, HasRate2 = false, HasAmount = false;
};
TConRates ReadConRates(const std::string& Props);

// The currency symbol of the default contribution names.
extern std::string RetPlanCurrencySymbol;

// A transfer target of a plan: the first owner's ID as text and the target item (borrowed).
struct TRetPlanTransItem {
  std::string PartyID;
  TFinItem* Item = nullptr;
};

class TRetPlan : public TPortfolio {
public:
  TRetPlan(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TRetPlan() override;
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  std::int32_t fUnlockAge = -1;                      // "UnlockAge"; -1 none
  std::unique_ptr<TIndDblList> lSavedWDValues;       // withdrawals by year saved before a trial
  TYearGrow fYearGrowFactors;
  double CalcPrevYearGrow = 0;
  double CalcPrevTransIn6 = 0;
  std::unique_ptr<TIndDblList> YearEndUnusedContributionsLimit;
  TFinItem* RetBeneficiaries = nullptr;  // beneficiaries panel item (entry type 47)
  TFinItem* Beneficiaries1 = nullptr;    // will beneficiaries ("PEWILLxB")
  TFinItem* SellEst = nullptr;
  TFinItem* EstUS = nullptr;
  TFinItem* RetWD = nullptr;             // withdrawals by year; "Freq" and "Month" in its settings
  TFinItem* RetWD2 = nullptr;
  TFinItem* AutoWithdrawals = nullptr;   // mirror of the meltdown withdrawals
  TFinItem* LumpSumm = nullptr;
  TFinItem* TaxInc = nullptr;            // taxable income of an owner under 65
  TFinItem* TaxInc1 = nullptr;           // taxable income of an owner of 65 or more
  TFinItem* TaxTransfer = nullptr;
  TFinItem* Donation = nullptr;
  TFinItem* BTaxInc = nullptr;
  TFinItem* RetTotalValue = nullptr;     // plan value with the held products
  TFinItem* TotalIncome = nullptr;
  TFinItem* TotalExpense = nullptr;
  TFinItem* TotalExpense1 = nullptr;
  TFinItem* RRSPPA = nullptr;            // pension adjustment by year
  TFinItem* EmpContrib = nullptr;        // employer contributions by year
  TFinItem* EmpCon = nullptr;            // employer percentage contributions (TRetPlanCon)
  TFinItem* EmpConD = nullptr;           // employer dollar contributions
  TFinItem* YourCon = nullptr;           // own percentage contributions
  TFinItem* YourConD = nullptr;          // own dollar contributions
  std::unique_ptr<TIndDblList> ylEmpIncome;  // the contributor's employment income by year
  std::vector<TRetPlanTransItem> TransItems;
  TRetConType YourConType = RETCON_NONE;
  TRetConType EmpConType = RETCON_NONE;
  std::int32_t LAST_CON_AGE = 71;
  double PreviousYearEndValue = 0;
  double PreviousYearGrow = 0;
  TFinItem* ContribUnusedLimit = nullptr;  // entry -8743 or -8750
  bool fWDSTARTSPS = false;
  std::int32_t PlanTYPE = 0;
  double LRIFInitVal = 0, LRIFPrevDep = 0, LRIFPrevOut = 0, LRIFPrevAnn = 0, LRIFPrevRet = 0;
  std::string MANWDYEARS;
  bool ApplyPBSARule = false;
  bool ApplyPRIFRule = false;
  bool AnnuityWithdraw = false;
  std::int32_t STARTYEAR = 0;
  bool ApplyContribToPrevYear = false;
  bool PayAnnuityDirectlyToOwner = false;
  bool OldSubjectToMeltdown = false;
  bool SubjectToMeltdown = false;
  std::int32_t SubjectToMeltdownLastYear = 0;
  std::int32_t SubjectToMeltdownFirstYear = 0;

  std::int32_t UnlockAge() const { return fUnlockAge; }

  // ---- new virtual operations, in slot order (after FeePayers) ----
  // 1. The rated value of the current-year withdrawal pay; 0 here. An override installed by
  //    SetWDFirstYearFrequency must not change the pay.
  virtual double GetFirstYearWDVal(bool FromNow, TPay* Pay);
  // 2. Whether a lump sum at death is taxed; true here.
  virtual bool IsLumpSumTaxed();
  // 3. Names the existing contribution children in the current language; changes nothing else.
  virtual void SetDefConNames();
  // 4. Turns the plan into (Add) or back from a plan holding a share purchase plan.
  virtual void ApplyESPP(bool Add, bool CreateESPP);
  // 5. Hides or shows the unused-room contribution and the locked-in children.
  virtual void ApplyLIRA(bool Add, bool LockedIn);
  // 6. The entry of the share purchase plan a plan holds; 6139 here.
  virtual std::int32_t ESPPEntryID();
  // 7. The party of the first payer of the first ownership pay; nil without one.
  virtual TParticipant* FindOwner();
  // 8. Who contributes; the owner here. Nil without one.
  virtual TParticipant* FindContributor();
  // 9. The taxable-income pay of the year for the party's age (created empty when missing); nil
  //    without the taxable-income child.
  virtual TPay* GetTaxPay(TParticipant* Party, std::int32_t Year);
  // 10. The repayment items below Item; nothing here.
  virtual void FindRepayment(TFinItem* Item, TFinItemList& List);
  // 11. The contributor's incomes of the entries by year, whole dollars; List is cleared first.
  virtual void FindEmpIncome(const std::vector<std::int32_t>& EntryIDs, bool FullYear, TIndDblList& List);
  // 12. The contributor's province in the year the contributor turns 65; 0 without one.
  virtual std::int32_t AnnProvID();
  // 13. The year automatic withdrawals start; -1 without owner.
  virtual std::int32_t GetRetAutoWDSTARTYear();
  // 14. The year withdrawals start (start age at most 72); -1 without owner.
  virtual std::int32_t CalcWDSTARTYear();
  // 15. The age that governs the year's minimum; -1 without owner.
  virtual std::int32_t CalcWDValAge(std::int32_t Year);
  // 16. The owner's age on 1 January of the year; -1 without owner.
  virtual std::int32_t CalcOwnerWDValAge(std::int32_t Year);
  // 17. The minimum withdrawal rate for the age in the year; never negative.
  virtual double CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastValue);
  // 18. The maximum withdrawal; -1 means none.
  virtual double CalcWDMax(std::int32_t Age, std::int32_t Year, double Grow, double LastValue);
  // 19. The year's growth on Val; records the parts in fYearGrowFactors scaled by SaveGrowKoef.
  virtual double CalcGrow(std::int32_t Year, double SaveGrowKoef, double Val, double PFees);
  // 20. The yearly projection of value and withdrawals.
  virtual void CalcWD(TIndDblList* Contribs, TIndDblList* WDStart, TIndDblList* WDEnd);
  // 21. A second withdrawal of the year; 0 here.
  virtual double CalcRetWD2(std::int32_t Year, double Value, double LastValue);
  // 22. Repayments into the plan in the year; 0 here.
  virtual double CalcRepaymentsVal(std::int32_t Year, bool Flag1, bool Flag2);
  // 23. The totals children.
  virtual void CalcTotals();
  // 24. The estate values at death; true when there are any.
  virtual bool CalcEstate();
  // 25. Extra tax of the year; nothing here.
  virtual void CalcExtraTax(std::int32_t Year, double Grow, double LastValue);
  // 26. The two-tier percentage amount of the year's income times SalaryFactor; 0 without income.
  virtual double CalcEmpContribVal(const TIndDblList& Incomes, std::int32_t Year, bool Kind,
                                   double Rate1, double Rate2, double SalaryFactor);
  // 27. Rebuilds the year's contributions into the contribution children and Contribs (dates).
  virtual void CalcCon(TIndDblList& Contribs);
  // 28. The last contribution year; the plan date's year without owner or contributor.
  virtual std::int32_t CalcLastRetPlanConYear();
  // 29. The last years of the employer, own percentage, own dollar maximum and own dollar default
  //     contributions.
  virtual void CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear,
                                std::int32_t& OwnDMaxYear, std::int32_t& OwnDDefYear);
  // 30. The pay's payers become the contributor at 100 %.
  virtual void SetContributors(TPay* Pay, TParticipant* DefContributor);
  // 31. The part of a withdrawal that falls in the plan's part of the year; the value here.
  virtual double ApplyWDPartYear(std::int32_t Year, double Value);
  // 32. The withdrawal pay takes the ownership pay's payers.
  virtual void ApplyWDReceiver(TPay* WDPay, TPay* OwnershipPay);
  // 33. Whether withdrawals count in the totals; true here.
  virtual bool AddWDToTotal();
  // 34. The first year a meltdown may draw.
  virtual std::int32_t GetFirstMeltdownYear();
  // 35. The withdrawal pay the meltdown grows; nil when missing.
  virtual TPay* GetMeltdownWDPay(std::int32_t Year);
  // 36. The withdrawal frequency (0 yearly, 3 monthly) and its month.
  virtual std::int32_t GetMeltdownFreq(std::int32_t& Month);
  // 37. Zeroes the scheduled meltdown withdrawals; keeps the meltdown state.
  virtual void ClearMeltdown();
  // 38. Saves every withdrawal by year; 39. puts them back (0 for a year not saved).
  virtual void SaveWDValues();
  virtual void RestoreWDValues();
  // 40. The entry IDs of possible transfer targets, comma-separated.
  virtual void GetTransItemsEntryIDs(bool AllPossible, std::string& Text);
  // 41. Fills TransItems from the model.
  virtual void LoadTransItems(bool AllPossible);
  // 42. Passes the plan to its successors' plans.
  virtual void Transfer();
  // 43. Rebuilds the ownership child's beneficiary records from the successors.
  virtual void SuccPplToBenef();
  // 44. A party's automatic contribution of a year; what was put in, 0 here.
  virtual double SetAutoContrib(std::int32_t Year, TParty* Party, bool FromOverWD, double Amount);
  // 45. The owner a party stands for; the party here.
  virtual TParty* GetOwner(TParty* Party);
  // 46. Whether this year's single withdrawal is already paid.
  virtual bool WDAlreadyPayed();
  // 47. The year and month of the end date.
  virtual void DecodeLastDate(std::int32_t& Year, std::int32_t& Month, TDateTime EndDate);
  // 48. Whether contributions are capped by a limit; true here.
  virtual bool ConLimited();
  // 49. The youngest unlocking age; 200 (never) here.
  virtual std::int32_t UnlockMinAge();
  // The extra tax on the payments of annuities the plan holds, in the year after their last
  // annuitant's death; PaidByBenef taxes each payer of that year for its share.
  void CalcExtraAnnTax(bool PaidByBenef);

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterMonthChanged() override;
  bool CanCreateChild(TEntry* Entry) override;
  void AfterChildCreated(TFinItem* FinItem) override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterIncludeExclude() override;
  void BeforeDelete() override;
  TDateTime MaxDtEnd() override;
  double SellToEstateValue(std::int32_t Year, std::int32_t PartyID) override;
  bool ShowForMode(TFormMode aMode) override;
  using TPortfolio::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  bool IsWillAsset() override;
  TFinItem* GetBeneficiariesFinItem() override;
  double ValueInYear(std::int32_t Year) override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;
  void CalcRates(bool Force) override;
  double GetContibutionsVal(std::int32_t Year) override;
  double GetCurrentYearWithdrawals() override;
  double GetCurrentYearContributions() override;
  std::int32_t CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) override;

  // ---- plan members ----
  // Whether the plan's beneficiaries panel shows in a mode.
  bool BeneficiariesPanelShowForMode(TFormMode aMode);
  // Some child is a share purchase plan.
  bool HasESPP() const;
  // The first non-excluded share purchase plan held in the plan; nil when none.
  TFinItem* FindESPP() const;
  // Folds "SUCCPAYTYPE" into the successors of "SUCCPPL" and removes it: pay type 2 names the
  // successor's one plan of this entry, and when there is none or several, that successor and
  // every later one get type 0.
  void FoldSuccessorsPayType();
  // Makes the contribution children match the two contribution kinds.
  void ApplyConTypes();
  // 12, or the month an income item of the entries owned by the contributor ends in the year.
  std::int32_t GetEmpMonth(const std::vector<std::int32_t>& EntryIDs, std::int32_t Year);
  // Posts one side's contribution of a year (Algorithms of the contribution step).
  void AddConPay(TParticipant* Contributor, std::int32_t Year, std::int32_t Months, bool FullYear,
                 TFinItem* TaxChild, TFinItem* CashChild, TIndDblList& List, TFinItem* ConChild,
                 double Amount);
  // Removes the child's read-only flag.
  void AdjustContribEndYear(TFinItem* Child);
  // The plan's growth rate of a year as a fraction, fees taken off.
  double GetYearGrowRate(std::int32_t Year);
  // The withdrawal minimum and maximum of a year; false without the needed children or pays.
  bool CalcWDMinMax(std::int32_t Year, double& Min, double& Max);
  // The current-year withdrawal pay rates itself through GetFirstYearWDVal.
  void SetWDFirstYearFrequency();
  bool IsFullValueAnnuity(TFinItem* Annuity);
  bool HasAnnuityForFullValue(std::int32_t Year, bool HalfYear);
  bool PayAnnuityAsWD(std::int32_t Year, bool HalfYear);
  // The room left for a deferred annuity starting at StartDate.
  double GetAmountAvailableForALDA(TFinItem* ALDA, TDateTime StartDate);
  // Draws Value out of the plan over FirstYear..LastYear in equal present values.
  void Meltdown(std::int32_t FirstYear, std::int32_t LastYear, std::int32_t ClawbackYear, double Value);
  void MeltdownToZero(std::int32_t FirstYear, std::int32_t LastYear);
  // Items below Item (Item included) of a kind, excluded items skipped, not below a match.
  static void FindInvMort(TFinItem* Item, TFinItemList& List);
  // Loans that are neither investment loans nor annuities.
  static void FindMortgage(TFinItem* Item, TFinItemList& List);
  static void FindPCShares(TFinItem* Item, TFinItemList& List);
  static void FindPCDebt(TFinItem* Item, TFinItemList& List);
  static void FindLLP(TFinItem* Item, TFinItemList& List);
  // The plan that receives the party's transfer: the one its successor record names, else the
  // party's first candidate of TransItems (then named in the record); nil when none.
  TFinItem* FindTransItem(TParty* Party);
  // Re-projects a plan receiving a transfer; a second re-projection within one run is skipped.
  void ProjectTransferTarget(TFinItem* Target);
  // Takes this plan's transfers back out of every possible receiver, then stores the successors
  // (SuccC nil: no contingent successors) and rebuilds the beneficiary records.
  void SetSuccPpl(const std::string& Succ, const std::string* SuccC);
  // Takes this plan's line out of every possible receiver's transfers in; each receiver that lost
  // one re-projects.
  void WithdrawTransfers();
  // The assets and guaranteed products held in the plan (not excluded, not below a counted item).
  std::int32_t AssetsCount();

private:
  // While Transfer runs, naming a receiving plan only rewrites the successor text: withdrawing
  // the transfers then would take back what earlier successors were just given.
  bool fTransferRunning = false;
  void BindRetRole(TFinItem* Child);
  // The withdrawal child's frequency and month settings.
  std::int32_t RetWDFreq() const;
  std::int32_t RetWDMonth() const;
};

// A contribution child of a registered plan.
class TRetPlanCon : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  std::uint8_t Freq = 0;    // 0 once a year; else spread over the months
  std::uint8_t Month = 1;   // month of a yearly contribution
  std::int32_t Day = 1;
  bool isMaximized = false;
  bool isMaximizedProp = false;
  bool isContribCash_old = false;
  std::int32_t ContribCashFromYear = 0;
  double MaxVal = 0;        // cap of a percentage contribution; 0 none
  bool isTwoRates = false;

  std::string GetName() const override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
};

// A contribution child whose pays rate themselves through the child (or through the corporate
// pension plan item it sits under).
class TRetPlanConWithRatedHandler : public TRetPlanCon {
public:
  using TRetPlanCon::TRetPlanCon;
  static TItemClass ClassInfo();

  TPayValRatedHandler ValRatedHandler;

  // The rated value of a pay of this child.
  double ValRated(bool FromNow, TPay* Pay);
  void AfterCreate() override;
  void AfterLoaded() override;
};

// The ownership child of a registered plan; its active beneficiaries are the successors who
// outlive the owner, contingent successors standing in for those who do not.
class TRetPlanOwnership : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TBenefList* GetBenefsAct() override;
  // Fills Out (emptied first, its records then owned by the caller) with the active records of
  // Child's beneficiaries.
  static void FillActiveBenefs(TFinItem* Child, TBenefList& Out);
};

}  // namespace zq

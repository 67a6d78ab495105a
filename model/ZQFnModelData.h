#pragma once
// The plan model TModelData: one plan's top-level financial items, its participants, its settings
// and rates, its two item indexes and its re-entrancy records.
//
// The class is declared once, here; each subsystem defines the members of its own method family
// in its own source. This declaration holds what the item core uses; the rest of the model's
// fields and method families join it with the plan model core. Items of the model hang under
// their parents; the model owns its top-level items (and through them every item) and its
// participants.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "platform/ZQStrings.h"

namespace zq {

class TModels;
struct TModelInfoRec;

// Kinds of participant (the bits of TPeopleTypeSet).
enum TPeopleType : std::uint8_t {
  PEOPLE_OTH, PEOPLE_PRT, PEOPLE_JNT, PEOPLE_JP, PEOPLE_JV, PEOPLE_AP, PEOPLE_ECHD, PEOPLE_WL,
  PEOPLE_PRNT
};

enum TTaxOptimizationOptions : std::uint8_t {
  TO_TransDon, TO_SharingCPP, TO_SplittingPension, TO_OASClawback, TO_TaxBracket
};
inline constexpr int kTaxOptimizationOptionCount = 5;

// The withdrawal-optimisation target of a plan.
struct TOptimizeWDCombinedIncome {
  bool Optimize = false;
  std::int32_t YearFrom = 0;
  std::int32_t YearTo = 0;
  double Amount = 0;
  bool Inflate = false;
};

// The record of one long operation of the model: whether it runs and for what.
struct TDoingRec {
  bool Act = false;
  std::int32_t PartyID = 0;
  std::int32_t Year = 0;
  bool FirstCalcForYear = false;
  std::int32_t ProvID = 0;
  TModelData* ImpMD = nullptr;
  std::int32_t ImpPartyID = 0;
  std::uint32_t ImpPartyUID = 0;
  std::uint32_t YearFrom = 0, YearTo = 0;
  std::int32_t LastBalanceCalcYear = 0;
  TItemClassAr WDOrder;
  double AutoWDValue = 0;
};

class TModelData {
public:
  TModelData(TProduct Product, TModelInfoRec* PModelInfo, TModels* Models, TModels* MainModels,
             TModels* NeedsModels, const std::string& FileName, TEntries* Entries);
  virtual ~TModelData();
  TModelData(const TModelData&) = delete;
  TModelData& operator=(const TModelData&) = delete;

  // ---- the list of top-level items ----
  int Count() const { return static_cast<int>(fItems.size()); }
  TFinItem* Get(int Index) const;
  // Appends a top-level item the model owns from now on; returns it.
  TFinItem* Add(std::unique_ptr<TFinItem> Item);
  // Frees the item at Index (with its children) and removes the slot.
  void Delete(int Index);
  // Hands the top-level item back to the caller and removes it from the list.
  std::unique_ptr<TFinItem> Extract(TFinItem* Item);
  int IndexOf(const TFinItem* Item) const;
  // Frees every top-level item, last first (participants and settings stay).
  virtual void Clear();

  // ---- properties ----
  TProduct Product() const { return FProduct; }
  std::int32_t Version() const { return FVersion; }
  const std::string& FileName() const { return FFileName; }
  TModelInfoRec* PModelInfo() const { return FPModelInfo; }
  TEntries* Entries() const { return FEntries; }
  TModels* Models() const { return FModels; }
  TModels* MainModels() const { return FMainModels; }
  TModels* NeedsModels() const { return FNeedsModels; }
  const TValueOverTime& InflRate() const { return fInflRateOverTime; }
  TValueOverTime& InflRate() { return fInflRateOverTime; }
  const TValueOverTime& GovInflRate() const { return fGovInflRateOverTime; }
  TValueOverTime& GovInflRate() { return fGovInflRateOverTime; }
  // A personal plan (the Canadian or the US edition).
  bool IsPersonal() const { return FProduct == PROD_KX || FProduct == PROD_KXUS; }

  // ---- item indexes (lists in construction order; an emptied list stays) ----
  // Adds the item under its entry's registry class and under its entry ID.
  void AddToFinItemsLists(TFinItem* Item);
  // Removes the item from both indexes; a missing list is left alone.
  void DeleteFromFinItemsLists(TFinItem* Item);
  TFinItemList* GetFinItemListByEntryID(std::int32_t EntryID) const;
  TFinItemList* GetFinItemListByClass(TItemClass ItemClass) const;

  // ---- lookups ----
  // The first item in tree order with that ItemID / UID; excluded items only with IncludeExcluded.
  TFinItem* FindByID(std::int32_t ItemID, bool IncludeExcluded = false) const;
  TFinItem* FindByUID(std::uint32_t ItemUID, bool IncludeExcluded = false) const;
  // The first participant with that ID; nil when none.
  TParticipant* GetParticipantByID(std::int32_t ID) const;
  // True for a mortgage that is not an annuity, a reverse mortgage, a line of credit or an
  // insurance-backed loan (by the item's registry class).
  static bool IsFinancing(const TFinItem* FinItem);

  // ---- small members the core needs ----
  // Participants of status 1 whose ID is -1000 or below, or 2 or above.
  int PrincipalCount() const;
  // 1 plus the highest participant ID below 100; -1 without participants.
  std::int32_t GetPartyNewID() const;
  // Removes payers without a party from every pay of every item.
  void DeleteNilPayers();
  static void CleareDoing(TDoingRec& Rec);
  void ClearAllDoing();
  // The 25 re-entrancy records in declared order.
  std::array<TDoingRec*, 25> DoingRecords();
  // Visits every item in tree order (an item before its children).
  void ForEachItem(const std::function<void(TFinItem*)>& fn) const;

  // ---- fields ----
  double USRate = 0;
  double SBDLIMIT = 0;
  double Share1 = 0;
  double ShareVal1 = 0, ShareVal2 = 0;
  bool ShareByVal = false;
  std::string PortCoefs, PortGrowCoefs, PortSubCoefs;
  TDateTime LastRecalc = 0;
  TDateTime LastOpenDate = 0;
  TStringList SpecProps;
  double FTXNB = 0, FTXB = 0;
  std::int32_t LastItemID = 0;
  TParticipantList Participants;  // owns the participants handed to it as std::unique_ptr
  TFinItemList SearchResult;
  TModelData* ParentSolution = nullptr;
  bool CanSave = true;
  bool Saving = false;
  bool RefreshingNowValues = false, ClearingAutoCalculatedPays = false, CalculatingAutoPays = false;
  TDoingRec DoingAutoWD, DoingAutoAS, DoingAutoGE, DoingLifeExp, DoingXNeeds, DoingLifeNeeds,
      DoingBalanceCalc, DoingBalanceBuilder, DoingRetPlanTransfer, DoingBalanceCalcForRDSP,
      DoingRptPrint, DoingUpdate;
  bool DoingBalanceCalcAfterAutoWD = false;
  TDoingRec DoingSplitOptimaze, DoingSwitchCurrentYear, DoingChangeDTNOW, DoingDeferredTaxesCalc,
      DoingChangeProvince, DoingSplitChange, DoingBalanceImpFromRJ, DoingItemsRecalcOnAutoWD,
      DoingAutoWDFromLinkedSolution, DoingAutoRRIFMeltdown, DoingRecalUsedAlloc, DoingEstateWealth,
      DoingAutoWDForHoldingCompany;
  std::int32_t DoingEstateOverTimeCalcYear = -1;
  std::int32_t AutoWDTries = 0;
  bool MessagesDirty = false;
  bool ModelHasRJLinkedItems = false, ModelHasGQLinkedItems = false;
  bool isQuickPlan = false;
  bool isKeepConfidential = false;
  bool JointPrimaryAccountPlan = false;
  double CurrentTaxRate = 0, CGCreditLeft = 0;
  bool DeemedDispYear = false;
  TIndDblList EntryIDsExists;
  TOptimizeWDCombinedIncome OptimizeWDCombinedIncome;

private:
  TProduct FProduct;
  std::int32_t FVersion = 0;
  std::string FFileName;
  TModelInfoRec* FPModelInfo = nullptr;
  TEntries* FEntries = nullptr;
  TModels* FModels = nullptr;
  TModels* FMainModels = nullptr;
  TModels* FNeedsModels = nullptr;
  std::int32_t fMaxJointYear = -1;
  bool fClearPersonalDataZOLT = false;
  bool fSetVersionOnSave = true;
  std::int32_t fPartnershipsCount = -1;
  double fCGRATE = 0;
  TIndDblList fCGRATEOverTime;
  double fInflRateOld = 0;
  double fGovInflRateOld = 0;
  TValueOverTime fInflRateOverTime;
  TValueOverTime fGovInflRateOverTime;
  double fPrescribedRate = 0;
  std::array<bool, kTaxOptimizationOptionCount> fTaxOptimizationOptionsCalculated{};
  std::array<double, kTaxOptimizationOptionCount> fTaxOptimizationOptionsValues{};
  std::array<double, kTaxOptimizationOptionCount> fTaxOptimizationOptionsPlanValues{};
  TParticipant* fPrincipalParty1 = nullptr;
  TParticipant* fPrincipalParty2 = nullptr;
  std::map<std::int32_t, std::unique_ptr<TFinItemList>> fFinItemsByEntryID;
  std::map<TItemClass, std::unique_ptr<TFinItemList>> fFinItemsByClass;

  std::vector<std::unique_ptr<TFinItem>> fItems;

public:
  std::int32_t MaxJointYearCache() const { return fMaxJointYear; }

  // ---- the balance store (items/core/ZQFnBalance.h, model/ZQFnModelData_Balance.cpp) ----
  // The model's four balances, made with the model and freed before its items.
public:
  struct TBalanceDeleter {
    void operator()(class TBalance* b) const;
  };
  using TBalancePtr = std::unique_ptr<TBalance, TBalanceDeleter>;
  static TBalancePtr NewBalance(TModelData* md);
  TBalancePtr Balance{NewBalance(this)};
  TBalancePtr ThisFullYearBalance{NewBalance(this)};
  TBalancePtr TaxableYearsBalance{NewBalance(this)};
  TBalancePtr OldBalance{NewBalance(this)};

  // Corporate share queries (model/ZQFnModelData_Shares.cpp), over the share classes the
  // corporation owns and the holdings (TCCShares) in them.
  // The NomVal of the year's pay of the corporation's first value item; 0 without.
  double GetCorporationValue(std::int32_t CorpID, std::int32_t Year);
  // PSValues by year from CurYear to the corporation's life-expectancy year: the values of its
  // preferred classes that are not (resp. are) estate-freeze classes. Result 0.
  double GetPreferredSharesValues(TCorporation* Corp, TIndDblList& PSValues);
  double GetEstateFreezPreferredSharesValues(TCorporation* Corp, TIndDblList& PSValues);
  // Redemptions of the non-common classes (of the balance's CorpShares) in the wind-up year.
  double GetPreferredSharesRedemptionValueOnWindUpYear(TCorporation* Corp);
  // A common class: the corporation's value of the year; otherwise the class price.
  double GetCorpShareValue(TFinItem* CorpShare, std::int32_t CorpID, std::int32_t Year);
  double GetCorpShareValue(const struct TCrpShrTerms* CrpShr, std::int32_t CorpID, std::int32_t Year);
  // The corporation's share classes, one per type and class (the first), optionally only those
  // participating in dividends.
  void GetCorpSharesList(std::int32_t CorpID, TFinItemList& lCorpShares, bool fParticipatingOnly);
  // Shares held by the party / common shares issued, a fraction; 0 without common shares.
  double GetProcCommonSharesOwned(std::int32_t CorpID, std::int32_t PartyID);
  // Percent of the common shares held, by holder party ID; empty without common shares.
  void GetCommonSharesOwners(std::int32_t CorpID, std::map<std::int32_t, double>& lstOwners);
  // The holder with the strictly largest percentage (first met among equals); nil and 0 for none.
  TParticipant* GetCommonSharesMainOwner(std::int32_t CorpID, double& SharesPercent);
  double GetProcSharesOwned(std::int32_t CorpID, std::int32_t PartyID, std::int32_t Year,
                            TCrpShrType ShareType, TCrpShrCls ShareClass);
  double GetCorporationSharesNumber(std::int32_t CorpID, std::int32_t Year, TCrpShrType ShareType,
                                    TCrpShrCls ShareClass);
  // The distinct share classes the owner holds in the corporation of that UID.
  void GetCorpSharesOwnedBy(std::uint32_t CorpUID, std::int32_t OwnerID, TFinItemList& lstCC);
  // The corporations (trusts included) that hold shares of the corporation of that UID.
  void GetHoldingCompaniesList(std::uint32_t CorpUID, std::vector<TParticipant*>& lstHoldCoprs);
};

}  // namespace zq

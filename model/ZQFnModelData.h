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
#include "foundation/ZQFnDecl_TaxLines.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "platform/ZQStrings.h"

namespace zq {

class TModels;
struct TModelInfoRec;
class TMdMsg;
class TRptComment;
class TInsNeedHdr;
class TInsNeedHdrKXL;

// The progress of a needs search: its parts in all and those completed.
struct TNeedsProgress {
  int Total = 0;
  int Completed = 0;
};
// ---- corporate needs and share redemption: the records they exchange ----
class TCCShares;
class TCorporation;
class TTrust;
class TYearsArray;
class TCDiv;
// One redemption or buy-back a corporate scenario implies: who redeems or buys (WhyBuysID) which
// shares of which corporation from the insured seller, at what value of one share, in which year.
struct TRedemptionSharesRecord {
  std::int32_t WhyBuysID = 0;
  TParticipant* FromWhymBuys = nullptr;   // borrowed
  TParticipant* SharesCompany = nullptr;  // borrowed
  double Count = 0;
  TCrpShrType SharesType = SHRTYPE_NONE;
  TCrpShrCls SharesClass = SHRCLS_NONE;
  double ShareValue = 0;
  std::int32_t RedemYear = 0;
  TShAgrPurType RType = SHAGR_NONE;
  std::uint32_t ShareUID = 0;
};
using TRedemptionSharesList = std::vector<TRedemptionSharesRecord>;
// The insured-redemption cash of a corporation in the event year.
struct TCorpRedeemShVal {
  std::int32_t CorpID = 0;
  double RedeemValue = 0;
};
// ---- end of the corporate needs records ----
struct TTaxOverTimeValue;
struct TTaxValue;
// The trust projection's records (projection/).
struct TPValYRec;
struct TPValSettlor;
class TPortfolio;
class TTrustDistributionsToBeneficiary;
struct TEngineCalls;
struct TRecalcCalls;
class TAutoWD;
struct TEstateRec;
struct TBenefShareRec;
class TResultsList;
class TCCShares;
class TCorpShare;
struct TWillGraphNode;
struct TPersonValsRec;
class TTrBenefAllocation;
class TTrBeneficiary;
class TIncomeTrBenef;
class TCapitalTrBenef;
class TTrustDistributions;
class TShareholder;
class TAccountDate;
class TPCShares;
class TJQShares;
class TCDiv;
enum TDivType : std::uint8_t;

// One record of the change log: what changed (its type), whose (model, party or item UID) and
// when (seconds since 1 January 2000).
struct TMdLogRec {
  TMdLogType LogType = MDL_MNEW;
  std::uint32_t Uid = 0;
  std::uint32_t Dts = 0;
};
using TMdLogRecAr = std::vector<TMdLogRec>;
// The change log holds at most this many records; the oldest goes first.
inline constexpr int kMdLogMax = 1000;
// The UID of a tactics record that concerns both principals.
inline constexpr std::uint32_t kMdLogBothPrincipals = 0xFFFFFFFFu;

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

  // Optimisation is on and the year lies from YearFrom to YearTo.
  bool OptimizeTaxChecked(std::int32_t Year) const { return Optimize && Year >= YearFrom && Year <= YearTo; }
  // Optimize, YearFrom, YearTo, Amount and Inflate joined by "|" (Booleans as "0"/"1").
  std::string Encode() const;
  // The five fields in order; missing or unreadable ones take 0, CurYear, 2100, 0 and true.
  void Decode(const std::string& Text);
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

// A string list carries an item as a line's object.
inline TObject* ItemObject(TFinItem* Item) { return reinterpret_cast<TObject*>(Item); }
inline TFinItem* ObjectItem(TObject* Obj) { return reinterpret_cast<TFinItem*>(Obj); }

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

  // ---- the lookups a recalculation keeps ----
  // While a lookup scope is open (a recalculation opens one), the walks of the item trees by
  // class, by inheritance and by entry read lists built on their first use, in tree order as the
  // walks give them; whether an item is excluded is read from the item at each lookup. Any change
  // of the trees (an item made, deleted, moved or given another parent) sets the lists aside: the
  // next lookup takes them back only when one walk finds the trees item for item (entry and
  // class too) as they were built, as after children lent to a temporary holder came back, and
  // builds them again otherwise. The outermost scope drops them when it closes.
  struct TLookupCache;
  class TLookupScope {
  public:
    explicit TLookupScope(TModelData& md) : fMd(md) { ++fMd.fLookupScopes; }
    ~TLookupScope() {
      if (--fMd.fLookupScopes == 0) {
        fMd.fLookups.reset();
        fMd.fSetAsideLookups.reset();
      }
    }
    TLookupScope(const TLookupScope&) = delete;
    TLookupScope& operator=(const TLookupScope&) = delete;

  private:
    TModelData& fMd;
  };
  // Sets the kept lookups aside and counts the change: every change of the item trees calls it
  // (an item made is in no tree yet; an item freed outside the trees changes none).
  void ItemsChanged() {
    ++fTreeChanges;
    if (fLookups) fSetAsideLookups = std::move(fLookups);
  }
  // For children lent to a holder outside the trees and given back (TLentChildren): the kept
  // lookups before the lending and the count of changes then; taken back after it when the
  // changes since are the lending's own (LendingChanges) and nothing else.
  std::shared_ptr<void> LookupsBeforeLending(std::uint64_t& Changes) const {
    Changes = fTreeChanges;
    return fLookups;
  }
  void LookupsAfterLending(const std::shared_ptr<void>& Kept, std::uint64_t ChangesBefore,
                           std::uint64_t LendingChanges);
  // The kept lookups, built now when a scope is open and none are kept; nil outside a scope.
  TLookupCache* Lookups();
  // Every item, excluded ones too, whose entry's registry class inherits from one of
  // RegistryClasses or whose own class inherits from one of ObjectClasses, in tree order.
  std::vector<TFinItem*> ItemsOfKinds(const TItemClassAr& RegistryClasses, const TItemClassAr& ObjectClasses);
  // The top-level tax-free accounts whose "TransIntoFrom" setting is ItemID, in the model's order,
  // while a scope keeps the lookups; nil outside one. The settings are read once for the kept
  // lookups: a recalculation never writes that setting, and every registered plan asks.
  const std::vector<TFinItem*>* TFSAsTakingFrom(const std::string& ItemID);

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
  // 1 plus the highest participant ID from -1 to 99; -1 when no participant has one.
  std::int32_t GetPartyNewID() const;
  // Removes payers without a party from every pay of every item (each pay's shares validated
  // again), then ends an item whose named beneficiaries all die before its last pay at the
  // latest of their life expectancies.
  void DeleteNilPayers();
  // The participant holding a participant link to that UID (the last such in list order); nil
  // when none.
  TParticipant* GetParticipantByLinkedToUID(std::uint32_t UID) const;
  // Moves the event of this needs solution to the insured's age Age (PartyID: the insured's ID in
  // the main plan, ParentSolution): rewrites the scenario's header, rebuilds the solution from
  // the main plan when the change needs it, recalculates (NeedCalc), saves and, with CalcNeeds,
  // computes the need. The message of a synchronisation with the main plan, empty without one.
  // A rebuild from an unknown main plan, or a save that does not happen, raises.
  std::string SetNeedsAge(std::int32_t Age, TModels* NeedsModels, TModels* MainModels, std::int32_t PartyID,
                          bool CalcNeeds, TStringList* ssWarnings, TStringList* ssDiff, TInsNeedHdr* InsNeedHdrNewD,
                          TInsNeedHdr* InsNeedHdrNewCI, TInsNeedHdr* InsNeedHdrNewLTC, bool NeedCalc);
  static void CleareDoing(TDoingRec& Rec);
  void ClearAllDoing();
  // The 25 re-entrancy records in declared order.
  std::array<TDoingRec*, 25> DoingRecords();
  // Visits every item in tree order (an item before its children).
  void ForEachItem(const std::function<void(TFinItem*)>& fn) const;

  // ---- clearing ----
  void ClearMessages();
  void ClearToDo();
  void ClearRptComments();
  // Nothing while TaxSavingsRun is on.
  void ClearTaxOutput();
  void ClearTaxOutputForYear(std::int32_t Year);
  // Frees every participant, last first. References the model keeps to them are dropped first.
  void ClearParticipants();
  void ClearPortfoliosAggregatedFeeDeduction();
  void ClearTaxOptimizationOptionsCalculated();

  // ---- participants ----
  // Gives every participant its default cleared names ("Party 1", "Child 1", "Corp 1", ...).
  void SetDefaultClearedNames();
  // The participant's default colour by its status, relation, gender and how many others share them.
  void SetDefParticipantColor(TParticipant* Participant);
  // Creates, numbers (300 to 999) and adds a corporation (aPartyType 0) or a joint venture (1) or
  // partnership (other). Raises "The limit of participants has been reached" when 300 to 999 are
  // all taken.
  TParticipant* CreateCorporation(int aPartyType, bool aSetName);
  // A new corporate participant (status 40) with its UID as ID; not added.
  std::unique_ptr<TCorpParticipant> CreateCorpParticipant(std::uint8_t aRelStatus, bool aSetName);
  // Adds the corporation-value item (entry 189) of a corporation.
  void CreateCorpValue(TParticipant* Corp);
  double GetPartyIncomeForYear(std::int32_t PartyID, std::int32_t Year, bool CurrentAsPrevious);
  // False unless the product is PROD_KXUS and a principal files jointly (tax status 9) in aYear.
  bool IsJointTaxReturn(std::int32_t aYear) const;
  // The participant with that UID; nil when none.
  TParticipant* GetParticipantByUID(std::uint32_t UID) const;
  // Frees the participant with that ID (defined with the participants of the plan).
  virtual void DeleteParticipant(std::int32_t ID);
  virtual void TestUpdate();

  // ---- tax-optimisation options ----
  bool GetTaxOptimizationOptionsCalculated(TTaxOptimizationOptions o) const;
  void SetTaxOptimizationOptionsCalculated(TTaxOptimizationOptions o, bool v);
  double GetTaxOptimizationOptionsValues(TTaxOptimizationOptions o) const;
  void SetTaxOptimizationOptionsValues(TTaxOptimizationOptions o, double v);
  double GetTaxOptimizationOptionsPlanValues(TTaxOptimizationOptions o) const;
  void SetTaxOptimizationOptionsPlanValues(TTaxOptimizationOptions o, double v);

  // ---- plan settings (the typed group of SpecProps) ----
  // Loads the group from SpecProps with its defaults (after a load).
  void ReadSpecPropsSettings();
  // Stores the group into SpecProps (before a save).
  void WriteSpecPropsSettings();
  // The three rates over time from SpecProps.
  void LoadOverTimeLists();
  // The inclusion rate of the year: the list's entry of the latest year not after Year unless it
  // is 0 (or there is none), else the plan rate.
  double GetCGRATE(std::int32_t Year) const;
  void SetCGRATE(std::int32_t Year, double Value);
  double CGRATE() const { return fCGRATE; }
  const TIndDblList& CGRATEOverTime() const { return fCGRATEOverTime; }
  double InflRateOld() const { return fInflRateOld; }
  void SetInflRateOld(double v) { fInflRateOld = v; }
  double GovInflRateOld() const { return fGovInflRateOld; }
  void SetGovInflRateOld(double v) { fGovInflRateOld = v; }
  std::string InflRateOverTimeAsString() const { return fInflRateOverTime.AsString(); }
  void SetInflRateOverTimeAsString(const std::string& v) { fInflRateOverTime.SetAsString(v); }
  std::string GovInflRateOverTimeAsString() const { return fGovInflRateOverTime.AsString(); }
  void SetGovInflRateOverTimeAsString(const std::string& v) { fGovInflRateOverTime.SetAsString(v); }
  void SetInflRateByYear(std::int32_t Year, double Value) { fInflRateOverTime.SetValueByYear(Year, Value); }
  void SetGovInflRateByYear(std::int32_t Year, double Value) {
    fGovInflRateOverTime.SetValueByYear(Year, Value);
  }
  double PrescribedRate() const { return fPrescribedRate; }
  void SetPrescribedRate(double v) { fPrescribedRate = v; }
  bool ClearPersonalDataZOLT() const { return fClearPersonalDataZOLT; }
  // Recomputes ModelHasRJLinkedItems and ModelHasGQLinkedItems from the linked plans "FROMRJ" and
  // "FROMGQ"; iFinItem, when given, is an item about to go that does not count.
  void CheckLinkedItems(TFinItem* iFinItem);

  // ---- change log ----
  void AddLog(TMdLogType ALogType, std::uint32_t AUid, bool UpdateHeader);
  void LogUpdateHeader(const TMdLogRec& MdLogRec);
  void DelLog(TMdLogType ALogType, std::uint32_t AUid);
  int FindLog(TMdLogType ALogType, std::uint32_t AUid) const;
  void InitLog();

  // ---- insurance-need headers ----
  TInsNeedHdr* FindInsNeedHdr(std::uint8_t NeedType, std::uint32_t PartyUID) const;
  TInsNeedHdr* AddInsNeedHdr(std::uint8_t NeedType, const TParticipant* Party, TDateTime Date);
  void DelInsNeedHdr(std::uint8_t NeedType, std::uint32_t PartyUID);
  // The "InsHdrs" and "RptComments" values.
  std::string InsHdrsAsString() const;
  void SetInsHdrsAsString(const std::string& Text);
  std::string RptCommentsAsString() const;
  void SetRptCommentsAsString(const std::string& Text);

  // ---- lookups of later subsystems ----
  // Creates an item of the entry for the party under the right parent (creating and deleting items).
  TFinItem* AddEntry(TFinItem* SelItem, std::int32_t EntryID, std::int32_t PeopleID);

  // ---- members the model services, the needs analysis and the pipeline define ----
  // The model folder + "F" + the item ID ("*" for -1) + ".jpg"; empty without a model list or
  // when the model's record is not in it.
  std::string ItemPicName(std::int32_t ItemID) const;
  // The model setting "P" + party ID + "_" + Name.
  std::string PartySpecProp(std::int32_t PartyID, const std::string& Name) const;
  void SetPartySpecProp(std::int32_t PartyID, const std::string& Name, const std::string& Value);
  TParticipant* PrincipalParty1();
  TParticipant* PrincipalParty2();
  std::int32_t MaxJointYear();
  void PopulateRealParticipantsS();
  static TFinItem* ChartItem(TFinItem* FinItem);
  // The item's name, then " (joint)" or " (" + the owning party's first name + ")" from the first
  // owner flagged joint (4) or owned by a party (2); empty for nil.
  static std::string ItemNameOwned(const TFinItem* Item);
  bool EntryCanBelongTo(TEntry* Entry, std::int32_t PeopleID, std::int32_t CreateYear);
  double InflateTD_CG(double Value, bool isFarmFishing, std::int32_t aYear);
  double TD_CG_MAX(std::int32_t aYear);
  bool IsEducationCashSource(const TFinItem* Item) const;
  void SetLanguage();
  void SetTaxBracket(TParticipant* P, std::int32_t TaxBracketIndex, bool OASOpt);
  void ApplyDis(TModelData* MainModel, TInsNeedHdr* Hdr);
  // ---- life and estate needs (model/services/ZQFnModelData_LifeNeeds.cpp) ----
  // Value discounted year by year from YearLast down to YearFirst by the party's primary account's
  // rate (its allocation's total return when the rate is negative) times k; unchanged without
  // such an account.
  double ReduceByPortfolioRate(double Value, std::int32_t YearLast, std::int32_t YearFirst,
                               std::int32_t PeopleID, double k);
  // The party's lump-sum life need into its life header: searched by trial recalculations of a
  // temporary copy of the plan with a trial policy when the party dies before its partner. The
  // balance must be current. DoingLifeExp is put back on every path.
  void CalcLifeNeeds(TParticipant* Party, TNeedsProgress* psNeedsCalc);
  // The estate's need at death in aYear (the party's life-expectancy year when below 1), from the
  // balance and the party's estate item; fills CurValEst, NeedEst and EstCalculated.
  void CalcEstNeeds(TParticipant* Party, TInsNeedHdrKXL* aInsNeedHdr, std::int32_t aYear, bool SubstractInsEst,
                    bool DoRound);
  // ---- living-benefit needs (model/services/ZQFnModelData_LivingNeeds.cpp) ----
  // The need of the party's header of the kind for an event at Age: the monthly disability
  // benefit (ending at age DisBenefYears), the critical-illness lump sum, the daily care
  // benefit. The balance must be current; the searches run on a trial copy of the plan and
  // DoingXNeeds is put back on every path. Nothing happens without a header of the kind.
  void CalcDisNeeds(TParticipant* Party, std::int32_t Age, TNeedsProgress* psNeedsCalc, std::int32_t DisBenefYears);
  void CalcCINeeds(TParticipant* Party, std::int32_t Age, TNeedsProgress* psNeedsCalc);
  void CalcLTCNeeds(TParticipant* Party, std::int32_t Age, TNeedsProgress* psNeedsCalc);
  void ApplyCI(TModelData* MainModel, TInsNeedHdr* Hdr);
  void ApplyLTC(TModelData* MainModel, TInsNeedHdr* Hdr);
  // ---- corporate needs (model/services/ZQFnModelData_CorpScenarios.cpp, _CorpNeeds.cpp,
  // _ShareRedemption.cpp) ----
  // The corporate death, disability and critical-illness scenarios of the model's insured party,
  // applied to this copy with the main plan's header and shareholder agreements. Nothing happens
  // without a main model, the party or the main plan's header of the kind.
  void RJApplyLife(TModelData* MainModel);
  void RJApplyDis(TModelData* MainModel);
  void RJApplyCI(TModelData* MainModel);
  // The corporation's record in the key person's header of the kind: the cash the corporation
  // lacks in YearTo against the parent solution (0 without one), plus, for death, the shares it
  // redeems or buys. TargetNetCF and CurInsBenef do not change the result.
  void RJCalcLifeNeeds(std::uint32_t CorpUid, std::int32_t YearFrom, std::int32_t YearTo, double TargetNetCF,
                       double CurInsBenef);
  void RJCalcDisNeeds(std::uint32_t CorpUid, std::int32_t YearFrom, std::int32_t YearTo, double TargetNetCF,
                      double CurInsBenef);
  void RJCalcCINeeds(std::uint32_t CorpUid, std::int32_t YearFrom, std::int32_t YearTo, double TargetNetCF,
                     double CurInsBenef);
  // The cover of the year the corporation holds on the person: death benefit of its life
  // policies, overhead disability benefit, face amount of the critical-illness policies paying.
  double CalcLifeCoverageAmount(std::int32_t CorpID, std::int32_t PersonId, std::int32_t Year);
  double CalcDisCoverageAmount(std::int32_t CorpID, std::int32_t PersonId, std::int32_t Year);
  double CalcCICoverageAmount(std::int32_t CorpID, std::int32_t PersonId, std::int32_t Year);
  // Rebuilds RedemptionSharesList of a corporate needs model from the share marks and the parent
  // solution's agreements, undoing the marks an agreement no longer supports.
  void FillShareRedemptionList();
  // Writes RedemptionSharesList back into the share items.
  void FillSharesFromShareRedemptionList();
  void FillShareRedemptionData(TRedemptionSharesList& RL, std::vector<TCorpRedeemShVal>& IRValues);
  void LoadShareRedemptionData(const TRedemptionSharesList& RL, const std::vector<TCorpRedeemShVal>& IRValues);
  // PersonBuy buys ShNumber shares of Sh in IYear; CSh is the buyer's item (nil: a new one).
  void InsBuyShares(TParticipant* PersonSell, TParticipant* PersonBuy, TCCShares* Sh, TCCShares* CSh,
                    std::int32_t IYear, double ShNumber);
  // Deletes the buy-back Sh (nil allowed) and resets CSh when no other item buys it.
  void DelBuyShares(TCCShares* Sh, TCCShares* CSh);
  bool CorpCouldBuyPersonShares(TParticipant* IPerson, TParticipant* ICorp);
  bool CorpHoldingInYear(TCorporation* Corp, std::int32_t Year);
  std::int32_t CorporationLastShareholderYear(TCorporation* Corp);
  // The event year of the model's need for its insured party in Md's headers; CurYear without.
  std::int32_t NeedsEventYear(const TModelData* Md) const;
  // ---- end of corporate needs ----
  std::string AutoWDSettingsToStr() const;
  void FindAltBenef(TParticipant* Participant, const TSharesList* lstUsed, TSharesList& lst,
                    bool AddPrincParty);
  bool IsAutoWDAsset(const TFinItem* Item) const;
  bool IsAutoWDRet(const TFinItem* Item) const;
  void ListAssetAutoWD(TStringList& List, std::int32_t PartyID, bool showAll);
  void ListRetAutoWD(TStringList& List, std::int32_t PartyID, bool ShowAll);
  // The items of ListRetAutoWD / ListAssetAutoWD of the party, in list order.
  std::vector<TFinItem*> RetAutoWDItems(std::int32_t PartyID, bool ShowAll);
  std::vector<TFinItem*> AssetAutoWDItems(std::int32_t PartyID, bool ShowAll);
  double CalcTotalTaxes(const std::vector<std::int32_t>& PartyIDs, std::int32_t YearTo);
  // Tax values indexed to a year: a constant over time gives its amount for the year, indexed from
  // its base year by the government or the plan inflation rate; a plain amount comes back as it is.
  double InflateTaxValue(const TTaxOverTimeValue& Value, std::int32_t aYear);
  std::int32_t InflateTaxValue(std::int32_t Value, std::int32_t aYear) const { (void)aYear; return Value; }
  double InflateTaxValue(double Value, std::int32_t aYear) const { (void)aYear; return Value; }
  // False when two principal-residence periods of the residence items overlap (the changed asset
  // standing for the listed item of its UID); the overlap's start and end are then written to
  // StartDate and EndDate. True otherwise, the dates left alone.
  bool CheckPrimRes(double& StartDate, double& EndDate, TFinItem* Asset);
  // Appends the asset's expense children (entry types 14 and 37, and type 37 under a child of
  // type 0) to List; nothing for nil.
  static void ListAssetExpenses(TFinItem* Asset, TFinItemList& List);
  // Fills a share list with the settlors of a trust, each with 100 / count percent.
  void PopulateAllocateTo(TSharesList& List, std::int32_t TrustID);
  // The party's own non-spousal retirement savings plans plus the spousal plans the spouse owns.
  void ListRRSPSelfAndSpousal(TFinItemList& List, std::int32_t PartyID, std::int32_t SpouseID);
  // Whether a plan may go to a participant whose relation status is 4 or 5; true for other plans.
  bool RRSPCanBeTransferedTo(TFinItem* Plan, TParticipant* Participant);
  // Recomputes the portfolio-allocation use records of the model's accounts and saves them.
  void RecalculateEntiesUsedTQAllocations(TFinItem* Item);

  // ---- item labels, picture and diagram names, chart rows (model/services/ZQFnModelData_Labels.cpp) ----
  // Full paths in the model folder (the model's record in its model list); empty without a list
  // or when the record is not in it. An ID of -1 is written "*" in the picture names.
  std::string PartyPicName(std::int32_t PeopleID) const;
  std::string RootPicName(std::int32_t ID) const;
  // ProdInd + "Map" + aP's ID (nothing for nil) + "Total" when IsTotalMap + "." + the personal
  // product's diagram extension, whatever the model's product.
  std::string ModelMapName(const TParticipant* aP, const std::string& ProdInd, bool IsTotalMap) const;
  std::string ModelWillMapName(std::int32_t PartyID) const;
  // The label of an item in charts and in search results (read through the item only).
  static std::string ItemChartLbl(TFinItem* FinItem);
  static std::string ItemSearchLbl(TFinItem* FinItem);
  // Recalculates the plan (forced, with adjustment and save) and writes its tax lines and its
  // balance beside the model file as aTestID + "_TaxLines.txt" and aTestID + "_BalLines.txt".
  // aTestID is a part of a file name only: one holding a path delimiter, a drive or ".." raises
  // EInvalidTestID before anything is calculated or written.
  void RunTest(const std::string& aTestID);
  class EInvalidTestID : public Exception {
  public:
    using Exception::Exception;
  };

  // ---- owner changes, item lists and debug dumps (model/services/ZQFnModelData_Owners.cpp) ----
  // The first child of the item with that chart entry; nil when none.
  static TFinItem* ChildByEntryID(TFinItem* FinItem, std::int32_t EntryID);
  // Moves FinItem's pays from the shares the old beneficiaries give up to those the new ones take
  // over (dispositions and deaths read from the Ownership child's pays); nothing unless the item
  // has pays and both lists have entries. CanAddPayer lets a party that does not pay a pay take
  // its part as a new payer.
  static void ApplyNewOwnersToPays(TFinItem* FinItem, TFinItem* Ownership, const TBenefList* OldBenefs,
                                   const TBenefList* NewBenefs, bool CanAddPayer);
  virtual void DumpToFile();
  // Dumps to the diagnostic log (the switch is on for the dump's run only): the tax-output lines
  // of a year and party, the pays of an item, every balance account's value of a year and party.
  void PrintTaxLines(std::int32_t Year, std::int32_t PartyID);
  void PrintEntry(std::int32_t aID);
  void PrintAccountsForYearParty(std::int32_t Year, std::int32_t PartyID);
  // Writes every tax-output line ("year<TAB>party<TAB>code<TAB>value") to aFileName through a "~"
  // file; with AddProvPref the lines from a provincial marker ("*PTX", "*SPTX") to the end of its
  // year get "PROV_" before their code.
  void PrintAllTaxLines(const std::string& aFileName, bool AddProvPref);

  // ---- summary ratios and the portfolios' return (model/services/ZQFnModelData_Ratios.cpp) ----
  // The principals' income tax ("E1_IT") summed from the current year on.
  double GetTotalPrincipalTaxes();
  // The value-weighted yearly return of the party's investment accounts (PID 0: the principals
  // and joint ownership; Year -1: the current year); 0 without accounts.
  double CalcPortAverageRate(std::int32_t PID, std::int32_t Year);
  // Gives every non-bank account of the party the basic allocation with PrRate as its capital
  // gain and marks it "RAManualPortfRet".
  void SetPortAverageRate(double PrRate, std::int32_t PID);
  bool IsManualPortfRetUsed();
  // The six yearly ratios of a personal plan from the current year to the later principal's
  // life-expectancy year (LastYear); the series are not cleared.
  void CalcSummaryRatiosKX(TIndDblList& Ratio1, TIndDblList& Ratio2, TIndDblList& Ratio3,
                           TIndDblList& Ratio4, TIndDblList& Ratio5, TIndDblList& Ratio6,
                           std::int32_t& LastYear);
  // The six yearly ratios of one party of a corporate plan; the series are cleared first and stay
  // empty for a nil party.
  void CalcSummaryRatiosRJ(TIndDblList& Ratio1, TIndDblList& Ratio2, TIndDblList& Ratio3,
                           TIndDblList& Ratio4, TIndDblList& Ratio5, TIndDblList& Ratio6,
                           TParticipant* P, std::int32_t& LastYear);
  // The value-weighted return of the party's accounts (-1: the principals) over the years from
  // the current one to YearTo (-1: every year); PortValueSum the weights.
  double GetAllYearsTotalPortfoliosWeightedReturn(std::int32_t PartyID, bool IncludeImported,
                                                  std::int32_t YearTo, double& PortValueSum);
  // The rows of the investment policy statement (model/services/ZQFnModelData_IPS.cpp), "|"
  // text lines: one account row per account and owner with totals per party, combined and for
  // the linked solutions (ssIPSItems), and the comparisons of current and recommended allocation
  // by return kind (ssIPSRA), asset class (ssIPSACls), region (ssIPSGeo) and sector (ssIPSSec).
  // The lists are cleared first; numbers are written with ".".
  void PopulateIPS(TStringList& ssIPSItems, TStringList& ssIPSRA, TStringList& ssIPSACls,
                   TStringList& ssIPSGeo, TStringList& ssIPSSec, TParticipant* Princ1,
                   TParticipant* Princ2, const std::vector<std::int32_t>& PrincIDs,
                   const std::vector<std::int32_t>& TtlPrincIDs,
                   const std::vector<std::int32_t>& PrincRJGQIDs,
                   const std::vector<std::int32_t>& TtlKXRJGQPrincIDs, std::int32_t ForKXImpPartyID,
                   std::uint32_t ForKXImpPartyUID, TParticipant* ToImpParty);

  // ---- upgrades of saved needs and allocation texts (model/services/ZQFnModelData_Upgrades.cpp) ----
  // Creates or fills the four need headers of each principal from the old "Needs" text of the
  // principal's primary account and the old needs-age block of the plan-database header.
  void KXUpdate_2008_03_20_S1();
  // A sub-class coefficient text saved under the release dated Version, in the current layout.
  std::string UpgradeSubCoefs(const std::string& NewSubCoefs, const std::string& Version);
  // A marked ("0" first) / bare allocation text of the April 2013 or April 2014 layout, in the
  // current one; no text for anything else.
  std::string Realloc_201304(const std::string& OldAllocation);
  std::string Realloc_201404(const std::string& OldAllocation);
  std::string Realloc_201304_AllocBin(const std::string& OldAllocation);
  std::string Realloc_201404_AllocBin(const std::string& OldAllocation);
  // A mutual-fund allocation text ("###" first) of the April 2014 layout, in the current one.
  std::string Realloc_201404_AllocMFStr(const std::string& OldAllocation);

  // ---- the model file ----
  // What a save did. Only Saved means that the file was written.
  enum class TSaveResult : std::uint8_t {
    Saved,
    Skipped,    // a save switch is on (or a long calculation of the model runs): nothing written
    Busy,       // CanSave is false or a save of this model runs already: nothing written
    NotLoaded,  // the last load of the model's own file failed: that file is kept as it is
  };
  // Replaces the model's content by its own file (an export copy with ClearedPersonalData). A "~" copy left by an interrupted save is renamed into place
  // when the file itself is missing and the copy was written to its end; a copy the save left
  // half-written stays as it is, beside the missing file, and the load fails as damaged. A missing file raises the platform's input-output error, a
  // damaged one EModelFileError, a wrong password "Invalid data"; after any failure the model is
  // empty, and while it stays so a save of its own file is refused (NotLoaded).
  // (A truncated file raises the bounded reader's EBufReadError, which names file and offset.)
  void Load(bool ClearedPersonalData = false);
  // Writes the model: with aToFile empty to its own file through a "~" copy that replaces the
  // file only once complete, else to aToFile (also through a "~" copy beside it). With
  // aClearPersonalDataZOLT an export copy: names as identifiers, no to-do list, settings
  // enciphered under the export password. Write errors raise and leave any existing file as it
  // was. A model of PROD_UNKNOWN cannot be saved (EModelFileError).
  [[nodiscard]] TSaveResult Save(const std::string& aToFile = "", bool aClearPersonalDataZOLT = false);
  // Turns the plan into a copy that can be handed on without the client's identity: replacement
  // names, a placeholder postal code, no address, telephone or e-mail, the chart's names on the
  // items, no notes; saves it and cleans the pictures and diagrams of the model file's own folder
  // tree (model/services/ZQFnModelData_Anonymise.cpp). The save's result is returned.
  TSaveResult ClearPersonalDataAndSave();
  // Writes the export copy into the model folder's "WebExport" subfolder; returns its path, or an
  // empty text when the save did not write it.
  std::string SaveForExport();
  // Deletes the export copy when it exists; never raises.
  void DeleteExportedFile();
  // The path of the export copy.
  std::string ExportedFileName() const;
  // Replaces the model's content by the model file loaded into F (named by F's file name); a
  // failure leaves the model empty.
  void ReadModelData(class TBufReadFile& F, bool ClearedPersonalData);
  // True after a load of the model's own file failed, until a load succeeds.
  bool LoadFailed() const { return fLoadFailed; }

private:
  friend class TModelFileReader;
  friend class TModelFileWriter;
  void ReadModelFile(const std::string& FileName, bool ClearedPersonalData);
  bool fLoadFailed = false;

public:

  // ---- participants of the plan ----
  // (model/ZQFnModelData_Participants.cpp; the sets and TSharesNumErrors in
  // model/ZQFnParticipants.h)
  // Lookups: nil (or the empty text) when nothing matches, the first match in list order wins,
  // and a failure while comparing gives nil too.
  // The first participant whose first name is exactly Name.
  TParticipant* GetParticipantByName(const std::string& Name) const;
  // The first participant with both names.
  TParticipant* GetParticipantByName(const std::string& FName, const std::string& LName) const;
  // The first participant whose first name, a space and last name give Name.
  TParticipant* GetParticipantByConName(const std::string& Name) const;
  TParticipant* GetParticipantByWebPartyID(std::int32_t ID) const;
  // The first name of GetParticipantByID; empty when none.
  std::string GetParticipantNameByID(std::int32_t ID) const;
  // The first participant with that ID is a principal (status 1).
  bool PrincPartyID(std::int32_t aPeopleID) const;
  // A participant other than aPeopleID is a parent (relation 6).
  bool SecondParentExists(std::int32_t aPeopleID) const;
  // TBenef::GetPartnerByTaxStatus over the model's participants.
  TParticipant* GetPartnerByTaxStatus(std::int32_t PartyID, std::int32_t Year,
                                      const std::vector<std::uint8_t>& TaxStatuses) const;
  // The person's own life expectancy (resp. last output year) when APeopleID names a person and
  // it is set; else the latest among the persons above ID 1 whose status is in Status (every
  // person for an empty set); 0 without one.
  TDateTime MaxLifeExpX(std::int32_t APeopleID, TSmallSet<std::uint8_t, std::uint64_t> Status) const;
  std::int32_t MaxOutputUntilX(std::int32_t APeopleID,
                               TSmallSet<std::uint8_t, std::uint64_t> Status) const;
  // A principal's own birthday when set; else the earliest birthday of the principals.
  TDateTime MinCrDate(std::int32_t APeopleID) const;
  // The party holds shares of the types in ShareTypes of Corp (of any corporation for nil) in
  // Year (in any year for Year 0 or below); for a year other than -1, a pay without a positive
  // share still counts when the holding has share operations in that pay's year.
  bool PartyOwnsCSharesInYear(const TParticipant* Party, const TParticipant* Corp,
                              std::int32_t Year, TSmallSet<TCrpShrType, std::uint16_t> ShareTypes);
  // Records in Errors every share kind and year, from CurYear to the corporation's last year, in
  // which the owners together hold more shares than are issued.
  void ValidateOwnedShares(TCorporation* Corporation, class TSharesNumErrors& Errors);
  // Records in Errors (year -> holdings, owned by Errors) every year, from CurYear to the
  // partnership's last year, in which the partnership's interests add up to more than 100 percent.
  void ValidatePartInt(TParticipant* Partnership, TIntHashSharesList& Errors);
  // The joint primary account (6213) for a principal of a personal plan, else the party's own
  // primary account (948); nil when none.
  TFinItem* FindPrimaryAccount(const TParticipant* Party);
  // The owners offered for an item, each text with its participant (nil for the joint owner and
  // "All Persons"), by the kinds of PeopleSet.
  void ListItemTreeOwners(TStringList& ssPeople, TSmallSet<TPeopleType, std::uint16_t> PeopleSet,
                          const std::string& JointName, bool AddPrincParties) const;
  // Some corporation's shareholder agreement redeems by cross purchase for the need.
  bool NeedToShowAllPeople(std::uint8_t RdmType) const;

  // ---- party income and principal parties ----
  // Principal parties are the participants of status 1, in list order. Nothing here changes the
  // model; sums by year go into a TIndDblList.
  void GetPrincParties(TParticipant*& Princ1, TParticipant*& Princ2) const;
  TParticipant* GetFirstPrincParty() const;
  // The first principal whose ID is not PrincID.
  TParticipant* GetSecondPrincParty(std::int32_t PrincID) const;
  // The later life-expectancy year of the two principals (the first's alone without a second);
  // 0 without principals.
  std::int32_t SecondToDiePrincipalPartyYear();
  // "Last First" of the first principal, then ", " and the second's; empty without principals.
  std::string PrincipalPartiesAsString();
  // The risk tolerance of the first principal, then " / " and the second's.
  std::string PrincipalPartiesRiskToleranceAsString();
  // The principals' names for titles, Dlmtr between them; a shared last name is written once at
  // the end ("John & Mary Smith"), else after each first name. Double quotes become apostrophes.
  std::string PrincPartName(const std::string& Dlmtr) const;
  // The latest of the current year and each given principal's retirement year (RetAge above 0).
  std::int32_t GetRetYearFrom(const TParticipant* Princ1, const TParticipant* Princ2) const;
  // The first principal's retirement year (the current year without RetAge), lowered to the
  // second's when that is earlier; never before the current year.
  std::int32_t GetSecondRetYear(const TParticipant* Princ1, const TParticipant* Princ2) const;
  // The first principal's part, in whole percent, of the two pension-split items' nominal values
  // the year after GetRetYearFrom; 100 without a second principal or when both are 0.
  std::int32_t GetPensionSplitExpenses(const TParticipant* Princ1, const TParticipant* Princ2);
  // The party's salary of the year: the party's part of each salary pay of the year, negative
  // parts counting 0.
  double PartySalary(std::int32_t PartyID, std::int32_t Year);
  // The latest year, from the current year on, with a positive salary of the party.
  std::int32_t PartySalaryLastYear(std::int32_t PartyID);
  // The latest year, from the year before the current one on, with a positive income.
  std::int32_t PartyIncomeLastYear(std::int32_t PartyID);
  // The latest year, from the year before the current one on, with a positive contribution income.
  std::int32_t GetPartyLastPosibleContribYear(std::int32_t PartyID);
  // The earlier of the two parties' last income years (Party2 only when given); 0 without Party1.
  std::int32_t PartiesFirstIncomeLastYear(const TParticipant* Party1, const TParticipant* Party2);
  // True for nil or a party whose last income year is before the current year.
  bool IsPartyRetired(const TParticipant* Party);
  // Income by year of the items of the entries: whole rounded FullVal of each enabled pay without
  // Parties; else the holders' shares (a joint item counts once for a principal holder).
  void PartiesIncome(const std::vector<std::int32_t>& EntryIDs, TIndDblList& ylIncome,
                     const std::vector<TParticipant*>& Parties);
  // Income by year of the party's items of the entries: each enabled pay's whole rounded FullVal.
  void PartyIncome(const std::vector<std::int32_t>& EntryIDs, TIndDblList& ylIncome,
                   std::int32_t PartyID);
  // As PartyIncome with the party's share, the item's end year scaled to a whole year; negative
  // amounts count 0.
  void PartyIncomeFullLastYear(const std::vector<std::int32_t>& EntryIDs, TIndDblList& ylIncome,
                               std::int32_t PartyID);
  // PartyIncome over the employment and pension entries, read at Year.
  double PartyIncomeForYear(std::int32_t PartyID, std::int32_t Year);
  // Owns a disability savings plan (excluded ones too), or, disabled and under 19, is the
  // beneficiary of one. False for nil.
  bool PartyHasRDSP(const TParticipant* Party);
  // The years of the party's education items (their first enabled pays to their last non-zero
  // ones); without any, StartYear is the year the party turns 18 and EndYear the year before.
  void GetStartEducationYear(std::int32_t PartyID, bool& EducExists, std::int32_t& StartYear,
                             std::int32_t& EndYear);

  // ---- corporate and trust net worth ----
  // True when the corporate (resp. trust) product is installed, the plan names a linked plan of
  // it ("FROMRJ", "FROMGQ") and items of that plan are linked in.
  bool IsModelLinkedToRJ() const;
  bool IsModelLinkedToGQ() const;
  // Moves every corporation's refundable dividend tax between the rules before and after the
  // split into eligible and non-eligible parts, following its current year. The old balances
  // stay in the item's settings "RDTOH" and "DivRef" and come back when the year moves back.
  void RJChangeRDTOHRules();
  // Net-worth rows "A|main account|its ID|label|amount 1|amount 2|kind" of a trust plan's item and
  // its children owned by Princ1 (amount 2 is always 0); the amounts are added to Sum1 and Sum2.
  void ExploreNWAssetsGQ(TFinItem* FinItem, TStringList& sl, TParticipant* Princ1, TParticipant* Princ2,
                         double& Sum1, double& Sum2, std::int32_t Year, bool UseNowVal);
  // Rows "L|...|-amount|0|kind" (kind "1" when the interest is deductible); Sum1 takes the amounts.
  void ExploreNWLiabGQ(TFinItem* FinItem, TStringList& sl, TParticipant* Princ1, TParticipant* Princ2,
                       double& Sum1, double& Sum2, std::int32_t Year, bool UseNowVal);
  // Net-worth rows of a corporate plan's item and its children (see ExploreNWAssetsGQ for the
  // row): assets owned by Princ1 whose value of FYearFrst (today's with UseNowVal) is above 0,
  // amount 1 Princ1's share and amount 2 Princ2's (0 without Princ2), added to Sum1 and Sum2.
  // With spst, each counted asset also gives a structure row "A|account|ID|label|kind" whose
  // object is the value-bearing item.
  void ExploreNWAssetsRJ(TFinItem* FinItem, TStringList& sl, TStringList* spst, TParticipant* Princ1,
                         TParticipant* Princ2, double& Sum1, double& Sum2, std::int32_t FYearFrst, bool UseNowVal);
  // Liability rows "L|...|-amount|0|kind" of the debts already started; Sum1 takes the amounts.
  void ExploreNWLiabRJ(TFinItem* FinItem, TStringList& sl, TStringList* spst, TParticipant* Princ1,
                       TParticipant* Princ2, double& Sum1, double& Sum2, std::int32_t FYearFrst, bool UseNowVal);
  // The value of a holding of a corporation's shares (of one share of CorpShare's class when
  // Share is nil) by the corporation's valuation method; a class that is not common, or a
  // corporation without a method, counts at the class's price.
  double GetCurrentSharesValueRJ(TCCShares* Share, std::int32_t Year, TCorpShare* CorpShare);
  // The corporation's promissory note outstanding and its estate-freeze preferred shares as
  // liability rows; their amounts are subtracted from Sum1.
  void ExplorePromNoteAndEsateFreezeLiabRJ(TStringList& sl, TStringList* spst, TParticipant* Princ1, double& Sum1,
                                           std::int32_t Year, bool UseNowVal);
  // The trust's net value today: its assets less its liabilities and its promissory note.
  double GetCurrentValueGQ(TTrust* Trust, std::int32_t Year);

  // ---- item lookups ----
  // List lookups clear lResult (SearchResult when nil), append their matches in tree order (an
  // item before its children), each once, and return the list. Excluded items (the item or an
  // ancestor is excluded) match only with IncludeExcluded; their children are still visited.
  // While DoingBalanceCalc is active the lookups by entry ID and by class read the item indexes
  // (construction order) instead of walking the trees. "Owned" forms keep the items owned by the
  // party (IsItemOwnedByParty; -1 the joint party), "OwnedX" forms those owned by any party given.
  // A registry class is the class the registry gives for the item's entry.
  TFinItemList* FindByEntry(TFinItemList* lResult, const std::vector<TEntry*>& Entries,
                            bool IncludeExcluded);
  TFinItemList* FindByEntryOwned(TFinItemList* lResult, const std::vector<TEntry*>& Entries,
                                 std::int32_t PeopleID, bool IncludeExcluded);
  // With one ID only the trees whose top-level item has the entry's root entry are searched (an
  // ID the chart lacks finds nothing); with several, every tree.
  TFinItemList* FindByEntryID(TFinItemList* lResult, const std::vector<std::int32_t>& IDs,
                              bool IncludeExcluded);
  TFinItemList* FindByEntryIDOwned(TFinItemList* lResult, const std::vector<std::int32_t>& IDs,
                                   std::int32_t PeopleID, bool IncludeExcluded);
  TFinItemList* FindByEntryIDOwnedX(TFinItemList* lResult, const std::vector<std::int32_t>& IDs,
                                    const std::vector<std::int32_t>& PeopleIDs, bool IncludeExcluded);
  // The first match, found without touching SearchResult; nil when none.
  TFinItem* FindByEntryID(const std::vector<std::int32_t>& IDs, bool IncludeExcluded = false);
  TFinItem* FindByEntryIDOwned(const std::vector<std::int32_t>& IDs, std::int32_t PeopleID,
                               bool IncludeExcluded = false);
  TFinItemList* FindByClass(TFinItemList* lResult, const TItemClassAr& Classes, bool IncludeExcluded);
  TFinItemList* FindByClassOwned(TFinItemList* lResult, const TItemClassAr& Classes,
                                 std::int32_t PeopleID, bool IncludeExcluded);
  // The list form into SearchResult; its first item or nil.
  TFinItem* FindByClassOwned(const TItemClassAr& Classes, std::int32_t PeopleID,
                             bool IncludeExcluded = false);
  // Owned by PeopleID or, for a principal, by the joint party too; excluded items always skipped.
  TFinItemList* FindByClassOwnedAndJoint(TFinItemList* lResult, const TItemClassAr& Classes,
                                         std::int32_t PeopleID, bool IncludeExcluded = false);
  TFinItemList* FindByClassOwnedX(TFinItemList* lResult, const TItemClassAr& Classes,
                                  const std::vector<std::int32_t>& PeopleIDs, bool IncludeExcluded);
  // Registry class is one of Classes or descends from one (always a tree walk).
  TFinItemList* FindByClassInherits(TFinItemList* lResult, const TItemClassAr& Classes,
                                    bool IncludeExcluded);
  TFinItemList* FindByClassInherits(TFinItemList* lResult, TItemClass ItemClass, bool IncludeExcluded) {
    return FindByClassInherits(lResult, TItemClassAr{ItemClass}, IncludeExcluded);
  }
  TFinItemList* FindByClassOrInherits(TFinItemList* lResult, const TItemClassAr& Classes,
                                      bool IncludeExcluded);
  TFinItemList* FindByClassInheritsOwned(TFinItemList* lResult, const TItemClassAr& Classes,
                                         std::int32_t PeopleID, bool IncludeExcluded);
  TFinItemList* FindByClassInheritsOwnedX(TFinItemList* lResult, const TItemClassAr& Classes,
                                          const std::vector<std::int32_t>& PeopleIDs,
                                          bool IncludeExcluded);
  // The items of the class that the party owns, excluded ones left out, in item order, as T
  // (Inherits: the class's descendants too); items that are not a T are passed over.
  template <class T>
  std::vector<T*> OwnedItemsAs(icl::TItemClassId Class, std::int32_t PeopleID, bool Inherits) {
    TFinItemList list;
    if (Inherits)
      FindByClassInheritsOwned(&list, {ItemClassOf(Class)}, PeopleID, false);
    else
      FindByClassOwned(&list, {ItemClassOf(Class)}, PeopleID, false);
    std::vector<T*> r;
    for (TFinItem* fi : list)
      if (T* t = ItemAs<T>(fi)) r.push_back(t);
    return r;
  }
  // One of Accounts is in the item's own accounts / in its entry's accounts.
  TFinItemList* FindByAccount(TFinItemList* lResult, const std::vector<std::string>& Accounts,
                              bool IncludeExcluded);
  TFinItemList* FindByEntryAccount(TFinItemList* lResult, const std::vector<std::string>& Accounts,
                                   bool IncludeExcluded);
  // The entry's hint equals one of Hints exactly.
  TFinItemList* FindByEntryHint(TFinItemList* lResult, const std::vector<std::string>& Hints,
                                bool IncludeExcluded);
  TFinItemList* FindByEntryTypeID(TFinItemList* lResult, const std::vector<std::int32_t>& TypeIDs,
                                  bool IncludeExcluded);
  TFinItemList* FindByEntryIT(TFinItemList* lResult, const std::vector<std::int32_t>& ITs,
                              bool IncludeExcluded);
  // The first item of ParentItem's subtree (ParentItem first) of that entry ID, excluded ones
  // too; nil without ParentItem.
  TFinItem* FindByEntryIDParent(std::int32_t ID, TFinItem* ParentItem) const;
  // The first item with a UID link to that item UID and model UID; excluded items included.
  TFinItem* FindByUidLink(std::uint32_t aItemUid, std::uint32_t aMdUid) const;
  // The counterpart in this model of an item (usually of another model): same entry ID and the
  // same item ID, or one was copied from the other ("ClonedFromItemID"); for linked corporation
  // shares, else the first of the same entry ID and name.
  TFinItem* FindByClonedFromID(const TFinItem* FinItem) const;
  // The first item transferred from that item ("TRNSFROM"); excluded items included.
  TFinItem* FindByTransferredFromID(std::int32_t FinItemID) const;
  // EntryID -1: FindByID, excluded items skipped. ItemID -1: FindByEntryID of the entry into
  // lResult, result nil. Otherwise FindByEntryItemID of the chart's entry.
  TFinItem* FindByIDs(TFinItemList* lResult, std::int32_t EntryID, std::int32_t ItemID,
                      bool IncludeExcluded);
  // The first item of that item ID in the trees of the entry's root entry; nil for a nil entry.
  TFinItem* FindByEntryItemID(const TEntry* Entry, std::int32_t ItemID, bool IncludeExcluded) const;
  // The first item of the entry ID whose "ExportToZOLTItemID" or item ID is ExpItemID, under
  // ParentItem when given; excluded items included.
  TFinItem* FindByExpToZOLTItemID(std::int32_t EntryID, std::int32_t ExpItemID,
                                  const TFinItem* ParentItem) const;

  // The grouped listings of the income ("I"), expense ("E"), asset ("A"), liability ("L") and
  // will ("W") views: one line per listed item, its text five zero-padded numbers (item type,
  // account, sub-account x 10, detail, party position) that sort the view.
  struct TCMLine {
    std::string Text;
    TFinItem* Item = nullptr;
  };
  using TCMLines = std::vector<TCMLine>;
  // Appends the lines of FI and its subtree for one view and level; OwnedByID -2 any party.
  void SearchCM(TFinItem* FI, TCMLines& lResult, const std::string& EntryType, std::int32_t EntryVal,
                std::int32_t OwnedByID);
  // Clears lResult, searches every top-level item (OwnedByID -3 reads as -1), sorts.
  void FindCMEntries(TCMLines& lResult, const std::string& EntryType, std::int32_t EntryVal,
                     std::int32_t OwnedByID);
  // Adds the lines of ParentFI's children for any party (lResult is not cleared), sorts.
  void FindCMEntriesChildren(TCMLines& lResult, TFinItem* ParentFI, const std::string& EntryType,
                             std::int32_t EntryVal);

  // An item (excluded subtrees skipped) names the participant: as an owner (entry store type 1)
  // or as a payer of a pay (store type 2).
  bool HasData(const TParticipant* Participant) const;
  // An item (excluded subtrees skipped) of store type 1 has the participant as owner or joint owner.
  bool OwnsItems(const TParticipant* Participant) const;

  // Used-by links: adds the classes (UsedByClasses) and the "USEDBY" entry and item IDs of
  // FinItem's subtree to the lists (0 and repeats left out).
  void CollectUsedByIDs(TFinItem* FinItem, TItemClassAr& lClasses, TIntrList& lEntryIDs,
                        TIntrList& lItemIDs);
  // Refreshes (AfterChildEdit with no child) every item of the classes, entries or item IDs; the
  // retirement savings plans last, those of the RRSP, spousal and employee share types before the
  // locked-in ones.
  void ApplyUsedByX(const TItemClassAr& lClasses, const TIntrList& lEntryIDs, const TIntrList& lItemIDs);
  // ApplyUsedByX over the used-by links of the dirty top-level items.
  void ApplyUsedBy();
  // Every item, children before their parent, refreshes its current value.
  void RefreshNowValues();
  // The beneficiary of a disability savings plan; nil for any other item or a plan without one.
  static TParticipant* RDSPBeneficiary(const TFinItem* Plan);

  // ---- ownership and the editing lifecycle ----

  // ---- creating and deleting items ----
  // (model/ZQFnModelData_Create.cpp)
  // The error a party meets when it may not hold an entry.
  class EEntryOwner : public Exception {
  public:
    using Exception::Exception;
  };
  // The residence entries of the provinces and territories, indexed by TParty::Province - 1.
  static constexpr std::array<std::int32_t, 13> kProvinceEntries{885, 886, 887, 888, 889, 890, 892,
                                                                 893, 894, 895, 5613, 5614, 5615};
  // Makes an item of the entry for the owners, named AName (empty or "_...": named by OnName or
  // after the entry's hint), under ParentItem, with its dates, its first pay and its default
  // children; an asset header these owners already have is returned instead (only its "SHOWFOR"
  // changes). Nil when no name can be given. A new item with a parent belongs to the parent; one
  // without belongs to the caller until it is added (AddCreated). With exactly two owners of an
  // expense, slOwners' shares become Share1 and 100 - Share1.
  TFinItem* CreateFinItem(TEntry* Entry, std::string AName, TFinItem* ParentItem, TSharesList* slOwners);
  // Adds a new top-level item from CreateFinItem to the list unless it has a parent or is listed.
  TFinItem* AddCreated(TFinItem* Item);
  // The item of the entry the party (-1: the principals) owns, under SelectedItem's branch when it
  // lies on the entry's path (Found true); else the entry is made, with the parent items it lacks,
  // unless the entry allows several items (or ImpAddMulti) in which case it is always made. Raises
  // EEntryOwner when the party may not hold an entry of the chain (unless ImpEntry, or the
  // primary account 948 and its children); nil when no item results.
  TFinItem* AddEntry(TFinItem* SelectedItem, std::int32_t EntryID, std::int32_t PeopleID, bool& Found,
                     bool ImpEntry = false, bool ImpAddMulti = false);
  // Whether the item may be deleted: not a default item, a person's last residence, a primary
  // account, a transfer's target, ...; with AdditionalChecks in a needs model only items that start
  // after the need year.
  bool CanDeleteItem(TFinItem* FinItem, bool AdditionalChecks);
  // Deletes the item with its subtree, children first (children that may not go are freed with
  // their parent, without their BeforeDelete); blanks them in SearchResult, keeps their pictures
  // under "~" names and, with DoApplyUsedByX, refreshes the items that use them.
  void DeleteFinItemX(TFinItem* FinItem, bool DoBeforeDelete, bool DoApplyUsedByX);
  // NotifyEdit on the item, then FinishEdit over its subtree, children before their parent.
  void CallItemAfterEdit(TFinItem* FinItem);
  // What a finished edit of a living-expense, salary or government-pension item changes elsewhere.
  void AfterFinItemEdit(TFinItem* FinItem);
  // The need type of the model's record (0 without a record or outside a needs model) and the year
  // of that need's header for the needs model's participant (0 when either is missing).
  std::int32_t NeedType() const;
  std::int32_t NeedYear() const;

  // ---- default items and participant edits ----
  // (model/ZQFnModelData_Defaults.cpp)
  // How the host's page of a participant was used.
  enum TAboutPageMode : std::uint8_t { M_SHOWING, M_INSERTING, M_EDITING };
  // Deletes the couple's joint living-expense item (entry -2334) when there is one.
  void DeleteJointEntries();
  // The default items of a party (-1: the couple) for the product: primary account, default
  // expenses, government benefits of a principal, the residence of the party's province.
  void CreateDefItems(std::int32_t PeopleID, bool NewParty, std::int32_t aOldParticipantYear);
  void OnAddSecondPrincipalParty();
  // Carry a finished edit of a participant into the model's items (the host calls Part1, then
  // Part2). Part2 saves the model when fSave is set and tells what became of the save: Saved when
  // every save it made was written, else the first result that was not (Skipped without fSave).
  void OnParticipantEditingDonePart1(TParticipant* Participant, TAboutPageMode EditMode, bool fFirstParty);
  [[nodiscard]] TSaveResult OnParticipantEditingDonePart2(TParticipant* Participant, TAboutPageMode EditMode, bool fSave,
                                     bool HasData, TDateTime LifeExpOld, TDateTime BirthdayOld,
                                     bool fTaxStatusChanged, std::int32_t OldRetAge, TDateTime OldCrDate,
                                     TDateTime OldFinDate, bool pnRetAgeVisible, bool OldInfirm,
                                     bool OldDisabled, std::int32_t OldProv, bool fLocationChanged);

  // ---- default portfolios, trusts and retirement expenses ----
  // (model/ZQFnModelData_DefPorts.cpp) A principal's primary account (entry 948) may be paired
  // with a non-registered portfolio (entry 2232, "AUTOCREATEDBYPRACC" = "1") that takes the
  // automatic contributions left over by the principal's TFSA and RRSP items and serves as a
  // source of automatic withdrawals. Excluded items never count unless a member says so.

  // The portfolio of a primary account: Princ's (nil: the joint account's, "Joint"). Only for a
  // principal or a parent of a principal. Adds an entry 2232 item when the owner has none (its
  // name followed by " (<first name>)" in personal plans) and, when it did or SetTacticsIfNotNew,
  // makes the owner's first portfolio a withdrawal source with the owner's leftover contribution
  // share (100 less its TFSA and RRSP shares, never negative). The item added now, else nil.
  TFinItem* CreateNonRegPortForPrimaryAccount(TParticipant* Princ, bool SetTacticsIfNotNew);
  // Every entry 2232 item of the owner (-1 without Princ), excluded ones too, stops being a
  // withdrawal source and loses its contribution settings; no item is deleted.
  void DeleteNonRegPortForPrimaryAccount(TParticipant* Princ);
  // The principal's primary account; for a banking account the last paired portfolio, else the
  // first portfolio. Nil when the principal has no primary account.
  TFinItem* FindDefaultPortfolio(std::int32_t PrincID);
  // The same, choosing among the portfolios that take part in automatic withdrawals (the last
  // paired one first); the primary account when none does. Nil without a primary account.
  TFinItem* FindDefaultPortfolioForQuickPlan(std::int32_t PrincID);
  // The party's first portfolio that is a withdrawal source with the party's contributions on;
  // nil while the party's automatic withdrawals from assets are off.
  TFinItem* FindNonRegPortfolioWithAutoWDAndExcessCashTransfers(TParticipant* Party);
  // A quick plan whose principal's primary account takes automatic contributions.
  bool DoCalcAutoContrib(std::int32_t PrincID);
  // The item ID of the principal's primary account (PrincID -1: the plan's first one whoever
  // owns it); 0 when none.
  std::int32_t FindDefaultPortfolioID(std::int32_t PrincID);
  // Creates, numbers (300 to 999), names ("Trust<n>" with aSetName) and adds a trust. Raises
  // "The limit of participants has been reached" when no ID of the range is free.
  TTrust* CreateTrust(TTrustClass aTrustClass, TTrustType aTrustType, bool aSetName);
  // A trust beneficiary item (entry 5869 for aKind 0, 5870 for 1) of the trust, in this model;
  // nil for another kind.
  TFinItem* CreateTrustBeneficiary(TTrust* aTrust, std::uint32_t aBenefUID, int aKind,
                                   std::uint32_t aSettlorUID, std::uint8_t aRelToSettlor,
                                   std::int32_t aPercentageInterest);
  // Some investment account is owned by the joint party.
  bool HaveJointPortfolios();
  // Some corporation (trusts included) is already in a tax year after the current year.
  bool HasNextTaxYearCorps() const;
  // Every asset (excluded ones too) finishes an edit while the province change of PartyID from
  // OldProvince (-1: none) is recorded; the record is cleared on every way out.
  void ChangeAssetsProvince(std::int32_t OldProvince, std::int32_t PartyID);
  // The household's other retirement expenses (with the government-benefit part when AddGE) /
  // its retirement living expenses, in the retirement year, annualised in the current year and
  // brought back to today's money.
  double GetRetOtherExpTD(TParticipant* Princ1, TParticipant* Princ2, bool AddGE);
  double GetRetExpTD(TParticipant* Princ1, TParticipant* Princ2);

  // ---- quick-plan and plan-level settings ----
  // (model/ZQFnModelData_QuickPlan.cpp) A quick plan is built from a few answers kept in the open
  // plan database's header (CurrentProjHdr) and later turned into an ordinary plan. Principals
  // are the participants of status 1, in list order.
  // The current year minus 1 in a post-retirement quick plan, else the earliest last income year
  // of the principals (the largest Integer without principals).
  std::int32_t GetLastIncYearForQuickPlan();
  // The solution of another product this model is linked to ("FROMRJ", "FROMGQ", "FROMKX"): its
  // UID, its plan-database header's UID and its import UID; 0 when not linked.
  std::uint32_t GetLinkedSolutionUID(TProduct Product) const;
  void GetLinkedSolutionUIDs(TProduct Product, std::uint32_t& SolitionUID,
                             std::uint32_t& ProjectHdrUID, std::uint32_t& SolitionIMPORTUID) const;
  // The first year, from the current one on, in which the party's living expenses do not spend
  // all cash; the current year without a living-expenses item.
  std::int32_t FirstDoNoSpendAllCashYear(std::int32_t PartyID);
  // Applies the header's quick-plan answers to the expense items of PeopleID (-1: every
  // principal, or the only one): expense categories, retirement-expense pays from the retirement
  // year on, payers, pension plans and, with ApplyRASettings, the automatic withdrawals and
  // contributions. Nothing without an open quick-plan header or while an import is prepared.
  void SetQuickPlanSettings(std::int32_t PeopleID, bool SetValue, bool ApplyRASettings,
                            bool ConvertFromFP, bool NewFile, bool SetGE);
  // Whether the first node pay, from the current year on, of the quick-plan expense item (the
  // joint one for a couple) holding a positive amount holds exactly the header's retirement
  // expenses; true when no pay or item decides.
  bool IsQuickPlanGESliderEnabled();
  // Turns a quick plan into an ordinary plan; the model's own record in its model list is renamed
  // "Initial Quorvel".
  void DelQuickPlanSettings();
  // Every principal's output runs to its life-expectancy year (one less in a retirement-analysis
  // quick plan).
  void ChangeQuickPlanSettings();
  // Every US social-security item takes the model's USRate.
  void ChangeUSSSRate();
  // Records FinItem's pay of the retirement year as the header's retirement expenses.
  void SetRetirementExpenses(TFinItem* FinItem);
  // Some estate item is changed.
  bool isEstateChanged();
  // Estate items: intestacy shares without a will; with reset, default beneficiaries; then the
  // beneficiaries are written, read back and the item edited.
  void AdjustEstateBenefs(bool reset);
  // Every individual pension plan contribution item recalculates.
  void AdjustIPPs();
  // Hands the principal's own primary account over to the joint one; its former value (0 without
  // an account).
  double SetJointPAForParty(TParticipant* Princ);
  // Shows the principal's own primary account again, named after the principal, with the joint
  // account's portfolio properties when JointPA is given.
  void SetIndividualPAForParty(TParticipant* Princ, TFinItem* JointPA);
  // 6213 in a plan with one joint primary account, else 948.
  std::int32_t PrimaryAccountEntryID() const { return JointPrimaryAccountPlan ? 6213 : 948; }
  // Moves the principals' primary accounts to one joint account or back to one account each, as
  // JointPrimaryAccountPlan says.
  void SetIndOrJointPA(bool SetNonReg);
  // The party's will item says it has a will ("WILL" = 1).
  bool HasWill(std::int32_t PartyID);
  // The order in which the principals die changed with the last life-expectancy edit; Party1 and
  // Party2 are then the first two of the new order, else nil.
  bool isLifeExpOrderChanged(TParticipant*& Party1, TParticipant*& Party2);
  // The message that two principals die in the same year; empty when they do not.
  std::string SameLifeExpMsg() const;

  // ---- applying dates, salaries and retirement ages ----
  // (model/ZQFnModelData_ApplyDates.cpp) A participant's start or end date changed from
  // aOldStDate / aOldEndDate: residences follow a new birth year, and every item the participant
  // owns (or, for a principal of a personal plan, owns jointly) moves into its owners' window.
  // DoingLifeExp.Act is aEndChange while it runs, cleared on every path. OldYearNow is not used.
  void ApplyCreationDate(std::int32_t aPID, TDateTime aOldStDate, TDateTime aOldEndDate,
                         bool aStChange, bool aEndChange, std::int32_t OldYearNow);
  // Trust plans: every graduated-rate estate lives three years; its businesses and their assets
  // are re-dated and their yearly pays re-based to the estate's fiscal year.
  void ApplyThreeYearsLifeExpTW();
  // After a salary edit: every defined-contribution plan refreshes and its contribution children
  // are extended by copies of their last pay.
  void ApplySalaryChanges(TFinItem* FinItem);
  // Quick plans: the party's salary and business income end in its retirement year.
  void SetParticipantRetAgePart1(TParticipant* Party, std::int32_t CausedByItemID);
  // Quick plans: government pensions, pension plans, primary-account transfers and savings plans
  // follow the retirement year; then SetSplitPensionIncomeYear.
  void SetParticipantRetAgePart2(TParticipant* Party, bool ChangeOASCPP, bool fNeedToResetAge);
  // Quick plans with pension splitting: the split starts when the last principal retires.
  void SetSplitPensionIncomeYear();
  // Every insurance recalculates its rates.
  void ApplyDatesForInsurance();

  // What the plan-wide date, salary and life-expectancy walks ask of the item families: each
  // operation, role child, date field and flag is answered by every class that has it, and an item
  // of another class does nothing, gives nil or says it has none.
  enum class TFamilyOp : std::uint8_t {
    ApplyRate, CalcAll, CalcIncome, CalcDeduction, Calculate, LifeExpChanged, SaveSpecAmounts,
    LoadTransItems, ClearTransPayVal
  };
  enum class TFamilyChild : std::uint8_t {
    GrossIncome, OAS, CPP, EmpCon, EmpConD, YourCon, YourConD, Salary, Withdraw,
    SpecAmountBenefs, Expense, TransIn, TransInContrib
  };
  enum class TFamilyDate : std::uint8_t { dtPurchase, OASStartDate, CPPStartDate, WdStartDt, LoanStart };
  enum class TFamilyFlag : std::uint8_t { IsAuto };
  // A family operation on an item (ClearTransPayVal: Arg is the transfer-in child).
  static void FamilyRun(TFinItem* Item, TFamilyOp Op, TFinItem* Arg = nullptr);
  // A role child of an item; nil when the item has none.
  static TFinItem* FamilyChild(TFinItem* Item, TFamilyChild Role);
  // A date field of an item; false when the item has no such record (a loan without terms).
  static bool FamilyGetDate(TFinItem* Item, TFamilyDate Field, TDateTime& Value);
  static void FamilySetDate(TFinItem* Item, TFamilyDate Field, TDateTime Value);
  static bool FamilyFlag(TFinItem* Item, TFamilyFlag Flag);

  // ---- applying life expectancy ----
  // (model/ZQFnModelData_LifeExp.cpp) Carries changed life expectancies (LifeExpOld holds the
  // dates before the change, 0 for a participant that did not change) into every item: items end
  // with their owners, items whose first-year owners are all dead are deleted, default pays are
  // rebuilt under the new dates with the user's own choices laid over them, registered plans are
  // re-dated. DoingLifeExp.Act is raised while it runs. On success every LifeExpOld is 0 and the
  // projection is marked out of date.
  void ApplyLifeExp(bool isLifeInsurance);
  // Exchanges LifeExp with LifeExpOld and the birthday with BirthdayOld for every participant (an
  // empty BirthdayOld first takes the birthday): run once it puts the plan in the old state.
  void SwapLifeExpectancies();
  // The living-expense pays of the needs party after its death move into its partner's personal
  // living expenses, their property fields averaged by value.
  void MergeIntoPartnerExpenses(TFinItem* Item);
  // The default pays of the item's entry are rebuilt under the new life expectancies; years the
  // user changed keep the user's values and payers. ParentCopy is the parent the old default is
  // made under.
  void RegenerateDefaultPays(TFinItem* Item, TFinItem* ParentCopy);
  // The order in which registered plans are re-dated: locked-in plans, the other retirement
  // savings plans, tax-free accounts, then the rest.
  static void OrderRetPlansForLifeExp(std::vector<TFinItem*>& Plans);

  // ---- applying tax status, province, inflation and other plan changes ----
  // (model/ZQFnModelData_PlanChanges.cpp)
  // Every US income item the party owns (excluded ones skipped) recomputes itself (NotifyEdit).
  void RecalItemsAfterAboutPageChanges(std::int32_t PartyID);
  // Plan-wide walks after a change of tax status, inflation or capital-gains rate: every
  // top-level item, last first, recomputes what depends on the change (the first matching class
  // decides; an item of no listed class passes the step to its children, last first).
  // DoingLifeExp.Act is raised while a walk runs and cleared on every path; when the walk
  // completes, the projection is marked out of date.
  void ApplyTaxStatus();
  void ApplyInfl();
  // Only the assets (top-level, no children visited) re-run their yearly projection.
  void ApplyCGRate();
  // After a change of province: the assets of entries 1, 95, 57, 184, 242 and 298 (excluded ones
  // skipped) with tax deferral ("TaxDeferral" "1") re-run their yearly projection.
  void ApplyProvince();
  // Moves the principals' split of shared expenses to NewShare percent for the first principal
  // (rounded to an integer, a half to the even neighbour) in the years FromYear to ToYear (every
  // year for FromYear -1): the joint living expenses (years whose first principal pays OldShare,
  // or every year for OldShare -1, become NewShare / 100 - NewShare), and with SplitAll every
  // jointly owned expense paid by both principals, whose part of the pay keeps its sum and is
  // divided NewShare / 100 - NewShare; other payers keep their shares. Needs two principals.
  void SplitExp(double OldShare, double NewShare, bool SplitAll, std::int32_t FromYear,
                std::int32_t ToYear);
  // Deletes every asset header (excluded ones skipped) without children.
  void DeleteEmptyAssetHeaders();
  // Deletes every plain item or asset header (excluded ones skipped) without children whose
  // entry is neither a default entry nor classified (I_B -1).
  void DeleteEmptyHeaders();
  // The model UID of a linked plan's setting ("FROMRJ", "FROMGQ": a first token, ";", then an
  // item link's text form); 0 for an empty value or an empty link text.
  static std::uint32_t GetSolutionImportFromModelUID(const std::string& s);
  // Every asset (excluded ones included; only the party's when aPartyID is not 0) recomputes
  // its land transfer tax.
  void RecalcLandTransferTax(std::int32_t aPartyID);
  // Up to the year before the first principal's death (LastYear), the couple's taxes and
  // financial assets ("FA1") with the transfer-tax options as set, against the model with tax
  // options 1, 2, 4, 8 and 32 switched off: Tax is the extra tax, Benefit the assets lost. With
  // Init the options are switched off for one projection that gives TaxBefore and FABefore,
  // then restored and the projection recomputed, also when the measurement fails; without Init
  // the caller passes those of an earlier call. Nothing is measured unless the balance holds the
  // credits account "2136" (Tax and Benefit stay 0).
  void CalcTransferTaxCreditsResults(bool Init, double& TaxBefore, double& FABefore, double& Tax,
                                     double& Benefit, std::int32_t& LastYear);
  // Finds or creates in this model the plan of party PartyID that receives FromFI at its owner's
  // death: a registered retirement plan becomes an income fund after 71 (unless locked in), a
  // locked-in plan stays one, the transfer list of a plan decides the entry. A new plan is marked
  // "ONDEATH", named "<plan> on <first name>'s death" and gets the plan's type, start and zero
  // contributions. Nil when the party may not hold the entry.
  TFinItem* CreateItemToTransferTo(TFinItem* FromFI, std::int32_t PartyID);


  // ---- synchronising with the main plan ----
  // Rebuilds this insurance-needs model (S) from a fresh copy of its main plan: the need is applied
  // again to the copy, S's change log (parties, items, tactics) is replayed onto it and, unless
  // TestOnly, the copy is saved to S's file and S is reloaded from it. ssWarnings and ssDiff (each
  // optional, cleared first) receive the warnings and one line per change carried over. The result
  // is empty on success (and for a model that is not a needs model or has no main plan), else the
  // reason, on which the caller copies the main plan afresh. A run that does not end with S's file
  // written (a stop, an unexpected failure, a refused save) leaves S's file and the time stamps of
  // its model record as they were, and never reports success. A failure loading the main plan's
  // file raises.
  std::string SynchWithMain(TStringList* ssWarnings, TStringList* ssDiff, bool TestOnly);
  // Gives the items the names of the main plan's items with the same item ID and entry, then saves
  // the model; what the save did (Skipped without a main plan, nothing saved).
  [[nodiscard]] TSaveResult SetMainNames();
  // Two copies the synchronisation makes of an edited item a (in S) to b (in R): the buy-sell child
  // of an asset (before the plain assignment), and K's government pensions (in S) carried to P's
  // (in R) with the retirement tactics.
  static void SynchAssetBuySell(TFinItem* a, TFinItem* b);
  static void SynchRetirementPensions(TModelData* S, TModelData* R, TParticipant* K, TParticipant* P);
  // Corporate and trust plans: every holding of R whose share terms count as common shares takes,
  // as its main value per share by year, the pays of M's first corporate value of its corporation.
  static void SynchCopyCorpValues(TModelData& R, TModelData& M);


  // ---- import, export and saved values ----
  // Deletes the simple items a web import replaces and marks the complex-export items for
  // DeleteAfterItemsImport; PreparingForImport is on meanwhile (and off again on every path).
  void PrepareForImport();
  // Deletes the items PrepareForImport marked (top-level items and their direct children).
  void DeleteAfterItemsImport();
  // Refreshes the values of today and clears the calculated flags of the tax-optimisation options.
  void PrepareForMSReports();
  // Sets up the corporation's dividend items for an automatic-withdrawal calculation.
  void PrepareTCDivToAutoWD(TCorporation* Corporation, std::int32_t AutoWDFromYear,
                            std::int32_t AutoWDToYear, std::int32_t CalcFromYear, std::int32_t CalcToYear);
  // Copies the restorable items of model aInd of CurrentModels into CurrentModel, each with a
  // fresh item ID of CurrentModel and registered in its indexes, owned by the parties of
  // CurrentModel with the same web identifiers (items without such an owner are left out).
  void RestoreFinItemsFromCopySolution(std::int32_t aInd);
  // The withdrawal orders of P's withdrawal sources saved to / restored from their "OLD_" keys.
  void SaveOldAutoWithdrawalsOrder(TParticipant* P);
  void RestoreOldAutoWithdrawalsOrder(TParticipant* P);
  void SaveOldCGRates();
  void RestoreOldCGRates();
  void SaveInflRates();
  void RestoreInflRates();
  void SaveGovInflRates();
  void RestoreGovInflRates();
  // P's tax-bracket choice ("OLDTAXBR<ID>", only while optimised-income withdrawals are on) and
  // its OAS option ("OLDOASOPT<ID>", a number written with "." and read with its fraction).
  void SaveOldTaxBracket(TParticipant* P);
  void RestoreOldTaxBracket(TParticipant* P);
  // Takes the cleared names of ClearedNamesList over into the participants.
  void LoadClearedNames();

  // ---- residences, principal parties and entry rules ----
  // A principal party: status 1 and an ID outside -999..1 (1 is the joint pseudo-party). In a
  // personal plan only a person is one: a corporation, trust, joint venture or partnership keeps
  // its status 1 there but never takes a place in the principal pair. In the corporate and trust
  // products the bodies of status 1 are the plan's principals.
  bool IsPrincipalParty(const TParticipant* P) const;
  // A person of the plan: status 1 to 3, and in a personal plan not a body (see above).
  bool IsPlanPerson(const TParticipant* P) const;
  // A corporation (trusts included), joint venture or partnership.
  static bool IsBodyParty(const TParticipant* P);
  // (items/loans/ZQFnResidences.h, model/services/ZQFnModelData_Principals.cpp) The residence
  // records of the plan's persons, made with the model and rebuilt after a load and before a save.
  struct TResidencesDeleter {
    void operator()(class TResidenceList* r) const;
  };
  using TResidencesPtr = std::unique_ptr<TResidenceList, TResidencesDeleter>;
  static TResidencesPtr NewResidences(TModelData* md);
  TResidencesPtr Residences{NewResidences(this)};
  // Rebuilds the records from the residence items (TResidenceList::Load) / empties them.
  void LoadResidences();
  void ClearResidences();
  // Principal parties are the participants of status 1 whose ID lies outside -999..1; a plan has
  // at most two. GetPrincipalParty1 and GetPrincipalParty2 read PrincipalParty1/PrincipalParty2
  // (the first participant of status 1 and the last further one).
  TParticipant* GetPrincipalParty1() { return PrincipalParty1(); }
  TParticipant* GetPrincipalParty2() { return PrincipalParty2(); }
  // aList is cleared, then gets the principal parties in participant order (borrowed).
  void GetPrincipalParties(TParticipantList& aList) const;
  // Both slots -10000, then the IDs of the first two principal parties in participant order.
  void GetPrincipalPartiesArr(std::array<std::int32_t, 2>& PArr) const;
  // 0 or 1: the participant's position among the first two principal parties; -1 otherwise.
  int CalcPrincNo(const TParticipant* Participant) const;
  // Participants that are corporations (trusts included) / trusts.
  int CorporationCount() const;
  int TrustCount() const;
  // The participant of the whole list with the latest life-expectancy year (the earlier one on a
  // tie); nil without participants.
  TParticipant* GetPrincipalPartyWithLongerLifeExp() const;
  // Some participant is a partnership (relation 161); counted once, until the next load.
  bool HasPartnerships();
  // Whether the entry is offered in this solution: a needs solution hides some groups.
  bool EntryEnabledForSolution(const TEntry* Entry) const;
  // A principal or a child may hold a retirement savings plan; a grandchild who is infirm while
  // fewer than two others are spouses may; anyone else only with a disability savings plan.
  bool CanHaveRRSP(TParticipant* Participant);
  // The names of the primary account of a party (-1: the plan's): "Main Bank Account" unless the
  // account item gives its own; "Main Bank Acc" for a banking account, else "Main Inv. Acc.".
  std::string GetPrimaryAccountName(std::int32_t PartyID);
  std::string GetPrimaryAccountShortName(std::int32_t PartyID);
  // Some asset (excluded ones left out) that the participant owns, or for a principal owns
  // jointly, is the principal residence in the year / in the date's year with the date not before
  // the asset's start.
  bool HasPrincipalResidence(TParticipant* Participant, std::int32_t Year);
  bool HasPrincipalResidenceInDate(TParticipant* Participant, TDateTime Date);
  // The asset that first becomes the participant's principal residence (owned by the participant
  // in that year) in YearFrom..YearTo, the first in item order among equals; nil when none.
  TFinItem* GetPrincipalResidence(TParticipant* Participant, std::int32_t YearFrom, std::int32_t YearTo);
  // The number of progress steps of an automatic-withdrawal run.
  int GetProgressCalcCount();

  // ---- automatic pays (pipeline/ZQFnModelData_AutoWDSources.cpp, _Contrib.cpp, _PayDown.cpp,
  // _TaxEstimates.cpp) ----
  // Source and contribution lists are string lists whose lines are sort keys and whose objects
  // are the items (ItemObject / ObjectItem); they sort as text without regard to case.
  // P exists and may have automatic calculations, or has a disability savings plan.
  bool PartyAutoWDAllowed(const TParticipant* P);
  // The corporate-side withdrawal sources of the party, in order (List is cleared first).
  void ListAssetAutoWDRJ(TFinItemList& List, TParticipant* Party, bool IncludeAutoWDShares,
                         TParticipant* GQSettlor);
  // The party's liabilities to pay down, keyed by their pay-down order; the X form every one of
  // them in that order.
  void ListLiabilitiesAutoPD(TStringList& List, std::int32_t PartyID, bool showAll, bool IsPrincParty);
  void ListLiabilitiesAutoPDX(TFinItemList& List, std::int32_t PartyID, bool IsPrincParty);
  // The education cash sources of a child and its education expenses (Year 0: any year).
  void ListEducationCashSource(TStringList& List, std::int32_t PartyID, bool showAll);
  void ListEducationCashUse(TStringList& List, std::int32_t PartyID, std::int32_t Year, bool Sort);
  // Removes the automatic education withdrawals of every education child / of one source.
  void ClearEducationCashSourceAndUse();
  void ClearEducationAutoWDValues(TFinItem* FI, TParticipant* Beneficiary);
  // Year to TFSA room (YearTo -1: up to the party's life expectancy) and to RRSP unused limit.
  void GetTFSALimits(TIndDblList& TFSALimit, TParticipant* Party, std::int32_t YearTo);
  void GetRRSPLimits(TIndDblList& RRSPLimit, TParticipant* Party);
  // Puts the party's sources registered plans first (TaxableFirst) or last.
  void OrderWDSources(bool TaxableFirst, std::vector<TAutoWD*>& lstWD, std::int32_t PartyID);
  // The items that take the participant's excess cash in iYear (-1: no year filter), in order;
  // every line's text ends as the participant's ID.
  void PopulateContribAutoList(TParticipant* Participant, TStringList& ssContribAuto,
                               bool PostRetirementYear, std::int32_t iYear, std::int32_t SpousalID,
                               bool AddTFSAForRRIFOverWD, bool& HasLiab,
                               std::int32_t& RRIFOverWDTransInInd);
  // What the items of the list (each counted once) received in the year.
  double GetAlreadyContributedCash(const TStringList& ssContribAuto, TParticipant* Participant,
                                   std::int32_t iYear, bool InclMort);
  double GetAlreadyContributedCashX(TParticipant* Participant, std::int32_t SpousalID,
                                    std::int32_t iYear, bool InclMort);
  double GetAvgYMPEfor5Years(std::int32_t Year);
  // The yearly pay-down of liabilities and the contributions from the participant's spare cash;
  // the cash used (a contributed RRIF over-withdrawal not counted).
  double CalcLiabilitiesAndTFSAAutoPD(std::int32_t iYear, std::int32_t iTime, TParticipant* Participant,
                                      std::int32_t SpousalID, double ValPF, double EstVal,
                                      double EstValACB, bool CalcContribCash, bool CalcLiab,
                                      bool CalcLimitPays, bool ExcludeAlreadyContributed,
                                      double& AlreadyContributedInThisIteration);
  void ClearAutoPays(bool ClearAutoContrib, bool ClearAutoWD);
  void ClearLiabilitiesAutoPaysForYear(std::int32_t Year);
  // Sizes the automatic withdrawals of a personal plan year by year up to LastYear (-1: the plan's
  // last year); with fSave the model is saved when there were sources or cleared items
  // (pipeline/ZQFnModelData_AutoWDSolver.cpp).
  void CalcRetPlanAutoWD(std::int32_t LastYear, bool fSave);
  // The same for a linked corporation or trust (ImpMd, borrowed, with its main model ImpMainMd):
  // the switches name the linked draws computed.
  void CalcRetPlanAutoWD(std::int32_t LastYear, bool fSave, bool ImpAutoWD, std::uint32_t ImpPartyUID,
                         std::int32_t ImpPartyID, TModelData* ImpMainMd, TModelData* ImpMd, bool CalcDebt,
                         bool CalcDiv, bool CalcRCA, bool CalcKESalary, bool CalcInsSBLoan, bool CalcRedemption,
                         bool CalcSalaryDivMix);
  // Who pays a child's education expenses from the current year to its last education year: the
  // child for what its RESPs pay out, the expenses' own payers for the rest; and the year's
  // automatic education payments drawn from the child's sources, posted into the balance
  // (pipeline/ZQFnModelData_EducationPays.cpp).
  void CalcEducationPayers(TParticipant* Participant);
  void CalcEducationAutoPD(std::int32_t aYear, TParticipant* Participant, bool NeedCalc);
  void ClearOpenPortfolioContributions();
  void ClearContribCashCheckBoxs(std::int32_t aInitEntryID, std::int32_t OwnerID);
  double CalcAverageAnnualSavings(TParticipant* Party, bool& fAllCashUsed);
  // 1 when the quick plan's "CalcAutoSplit" is "1", else 0.
  std::int32_t CalcAutoSplitPensionExpenses();
  void PreListAssetAutoWDRJ(TFinItemList& lst, std::int32_t PartyID);
  // Books the changes of the items' pays into their entry accounts from aYear on.
  void ChangeBalanceValues(std::int32_t aYear, TStringList& ss, bool ChangeForFromYear,
                           bool AddSelfItem, bool JustOneYear);
  void ChangeBalanceValues(std::int32_t aYear, const TFinItemList& ss, bool JustOneYear);
  void ChangeJointExpensesItemsBalanceValues(std::int32_t aYear);
  // The corporation's income tax if its assets were sold in each year, into FinItem's pays. The
  // sold items' pays and settings are given back on every path, and the balance returns to the
  // one before the sales; FinItem keeps the years measured.
  void CalcDeferredTaxes(TCorporation* Corp, TFinItem* FinItem);
  double EstimateIncTax(double Val, std::int32_t FirstInflYear, std::int32_t Year, std::int32_t ProvinceID);
  double GetMarginalTaxRate(double Val, std::int32_t Year, std::int32_t ProvinceID);

  // ---- allocation uses and queries (model/services/ZQFnModelData_AllocUses.cpp, _Queries.cpp) ----
  bool HasAutoContribRRSP();
  void IncludeFinItem(TFinItem* FinItem);
  void ExcludeFinItem(TFinItem* FinItem);
  void RecalcAllPortfolios(std::int32_t PartyID);
  void UpdateCGRateToNewDefault();
  // Rebuilds this plan's uses in the user portfolios and classes and writes "UP.dat"; a failed
  // write raises and keeps the old file.
  void UpdateUsedAllocations();
  // The model folder's name ("M3" for ".../M3/FinItems.dat"); empty without a file.
  std::string ModelFolderName() const;
  static bool IsFinancingEntry(const TEntry* Entry);
  bool IsEducationCashUse(const TFinItem* Item) const;
  void CalculateAllPortfoliosFees();
  void ReCalcRetPlans();
  void ReCalculateRJAssetClasses();
  void GeneralExpRecalc();
  void LockOldBalance();
  void FreeOldBalance();
  void UnLockOldBalance();
  bool fLockOldBalance = false;
  // The party's part of the portfolios' fees (its coefficient times PortfoliosVal) corrected for
  // fees whose payers differ from the accounts' owners; TaxDedFees the same when fees are
  // deductible, else 0.
  double GetAdditionalPayesFees(TParticipant* P, const TSharesList& slFeeKoefs, std::int32_t Year,
                                double PortfoliosVal, double& TaxDedFees);
  // Savings rows of the balance ("group,year,party index,account,account's first two parts,first
  // three parts,amount,kind"), each line's object the item or the account record (AccountObject)
  // it came from; PartyID -1 every party.
  void ExploreSavings(TStringList& ssSavings, std::int32_t YearFrom, std::int32_t YearTo,
                      const std::string& sAccI, const std::string& sAccE, std::int32_t PartyID,
                      bool Deflate, bool PrincOnly, bool ItemizeHMExp, bool AddTaxRate);
  // Adds row Ind into the nearest earlier row of the same object and first four fields and deletes
  // it; nothing without such a row.
  void SumSavings(TStringList& ssSavings, int Ind);
  // The search lines ("label|entry ID;item ID;item ID", sorted, each once) of the chart items of
  // the items with a positive value for the party (-1: the principals) in the balance accounts
  // summed into AccountID (or into AccountID without its "1"s).
  void ListFinItemsForAccount(std::int32_t PartyID, const std::string& AccountID, TStringList& ssSearchList);
  // One line: Tkn three times, then Tkn and the parties' rounded value of sTopAcc + "1" ("L"
  // itself) for every YearsFilter-th year from FromYear; empty without that account.
  void ExploreSavingsTopLevel(TStringList& ssSavings, const std::string& sTopAcc, TParticipant* P,
                              std::int32_t FromYear, std::int32_t YearsNumber, std::int32_t YearsFilter,
                              const std::string& Tkn);

  // ---- the recalculation (pipeline/ZQFnModelData_Recalc.cpp) ----
  // Brings the projection up to date: nothing while StopRequested is on, without a balance, or
  // while the balance is current unless fForceCalc. LastYear -1 posts every year up to the last
  // output year + 1 (a larger one stops there too). fAdjust (personal plans) refreshes the
  // part-year values and runs the automatic-withdrawal solver first; fSave is handed to the
  // solver; ExitYear goes unchanged to the corporate and trust engines (-1: none).
  // QuickPlanRecalc and TrySplit are accepted and not read. Corporate and trust plans run the
  // preparation and the engine twice, first with the plan date on 1 January of the current year
  // (kept in ThisFullYearBalance). The plan date, FullYearPass and the saved re-entrancy records
  // are restored on every path; an error leaves the balance unstamped.
  // A disability savings plan is first projected from the family's net incomes ("TI1_NI") that
  // the balance holds when the recalculation starts, those of the run before, and with the
  // withdrawals typed on it, which the solver then takes out. So a personal plan holding one is
  // recalculated once more when the run moved those incomes or the plan's pays: the result no
  // longer depends on the recalculation before it, and a plan recalculated twice gets the same
  // balance twice. A plan whose incomes and pays stay as they were runs once.
  void CalcBalance(std::int32_t LastYear, bool fAdjust, bool fSave, bool fForceCalc,
                   std::int32_t ExitYear = -1, bool QuickPlanRecalc = false, bool TrySplit = false);
  // The balance stamp differs from the model record's LastEdit or is 0 (no record: always old);
  // false without a balance.
  bool BalanceIsOld() const;
  // Clears the automatic pays and runs the product's engine (no engine for PROD_UNKNOWN).
  void CalcPfBalance(bool DoSpendAllCash, std::int32_t ExitYear);
  // A trust plan's pass over its graduated-rate estates' own taxation years: projects the plan once
  // by taxation years (TaxableYearsBalance keeps the result) and books on the estates' accounts
  // the withdrawals that fund each taxation year's cash distributions. ExitYear -1 for none
  // (pipeline/ZQFnModelData_TaxableYear.cpp).
  void GQCalcTaxableYearBalanace(std::int32_t ExitYear);
  // Once per calendar month of the plan date: every top-level item's AfterMonthChanged, then
  // ApplyUsedBy; LastRecalc takes the plan date.
  void CalcPartYear();
  // Empties the balance and its lists and posts every top-level item up to LastYear (-1: no limit)
  // and the last output year + 1.
  void CalcBaseBalance(std::int32_t LastYear, bool AllCurrentYear);
  // The employment deductions, net employment income, earned income, RRSP room and TFSA limit of
  // every participant and year of the credits account "2136".
  void CalcPrePfBalance();
  // The year of the party's last enabled career-income pay ("I1_CA" items it owns); 0 when none.
  std::int32_t CareerIncEnd(const TParticipant* Party) const;
  // The answers of the engine seam the items and the model services ask for, so that they need
  // not see the seam's table (pipeline/ZQFnEngineSeam.cpp): the participant linked to Party by a
  // UID link, the percentage of the pool a trust allocation receives in a year, a party's cash on
  // hand by year (GetCashOnHand; OneYear: the party's current year only) and a party's
  // capital-beneficiary percentage in a trust.
  TParticipant* SeamToPartyByUID(TParticipant* Party);
  double SeamTrustBenefIncomePercent(TFinItem* Allocation, std::int32_t Year);
  void SeamCashOnHand(TIndDblList& List, std::int32_t PartyID, bool FullCurrentYear, bool BeforePayDownCash,
                      bool OneYear);
  std::int32_t SeamTrustBenefCapitalPercent(std::uint32_t PartyUID, std::int32_t TrustID);
  // The engine seam and the recalculation's later steps (pipeline/ZQFnEngineSeam.h).
  static TEngineCalls& EngineCalls();
  static TRecalcCalls& RecalcCalls();

  // ==== queries and routines of the corporate and trust projections ====
  // ---- settlors and beneficiaries of a trust (projection/trust/ZQFnGQBenefQueries.cpp) ----
  // A trust's items of a class are the items it owns, excluded ones left out, in item order; a
  // participant an item names that the plan lacks is skipped everywhere.
  // The trust's distributions item (entry -8896); nil for nil or when it has none.
  TTrustDistributions* GQTrustGetAlloc(const TParticipant* Trust);
  // The participants of the trust's beneficiary items, each once, in item order (List cleared).
  void GetBeneficiariesList(std::int32_t TrustID, std::vector<TParticipant*>& List);
  // The participants of the trust's settlor items alive in Year (LifeExpYear >= Year), in order.
  void PopulateSettlorsList(std::vector<TParticipant*>& List, std::int32_t TrustID, std::int32_t Year);
  // The participant of the first settlor item; nil when none.
  TParticipant* GetTrustSettlor(std::int32_t TrustID);
  bool IsPartyTrustSettlor(std::uint32_t PartyUID, std::int32_t TrustID);
  bool IsPartyTrustBenef(std::uint32_t PartyUID, std::int32_t TrustID);
  bool IsPartyTrustIncomeBenef(std::uint32_t PartyUID, std::int32_t TrustID);
  TIncomeTrBenef* GetPartyTrustIncBenefEntry(std::uint32_t PartyUID, std::int32_t TrustID);
  TCapitalTrBenef* GetPartyTrustCapBenefEntry(std::uint32_t PartyUID, std::int32_t TrustID);
  // The percentage interest of the party's income beneficiary item; -1 when it has none.
  std::int32_t GetPartyTrustBenefIncomePercent(std::uint32_t PartyUID, std::int32_t TrustID);
  // The percentage interest of the party's capital beneficiary item; 0 when it has none.
  std::int32_t GetPartyTrustBenefCapitalPercent(std::uint32_t PartyUID, std::int32_t TrustID);
  // Participant ID -> percentage of each capital beneficiary holding more than 0 (a later item of
  // the same person replaces an earlier one); Owners cleared first.
  void GetTrustCapitalBeneficiaries(std::int32_t TrustID, std::map<std::int32_t, double>& Owners);
  bool TrustHasDisabledBenefs(std::int32_t TrustID);
  // Appends the income beneficiaries by first name, then the capital beneficiaries by first name,
  // each with its item as the object (the list is not cleared).
  void GQGetBenefsList(std::int32_t TrustID, TStringList& Benefs);
  // The shares the other income beneficiaries take of Benef's interest by default: in proportion
  // to their own interests, or equally when Benef holds 100 or more; rounded to 2 decimals.
  std::unique_ptr<TSharesList> GQGetDefaultContBenefs(std::int32_t TrustID, const TTrBeneficiary* Benef);
  // Brings the contingent income beneficiary items of every principal party in line with the
  // "ContBenef" settings of its regular income beneficiaries.
  void GQRefreshContingentBeneficiaries();
  // The percentage of its pool an allocation receives in Year: its own percentage, 0 after its
  // beneficiary's death, 100 while the trust's income goes to its settlors (business income
  // excepted), plus what it takes over from dead income beneficiaries as their contingent.
  double GetPartyTrustBenefIncomePercentForYear(const TTrBenefAllocation* Alloc, std::int32_t Year);
  // ---- trust types and dates for the editing layer (model/services/ZQFnModelData_TrustRules.cpp
  // and ZQFnModelData_TrustDates.cpp); none of them changes the plan ----
  // Whether the trust meets the conditions of the class and type; on false ErrMessage holds the
  // first broken one (cleared first).
  bool TrTypePossibility(TParticipant* aParticipant, TTrustClass aTrClass, TTrustType aTrType,
                         std::string& aErrMessage);
  // Whether a person of that relation to the settlor (and disabled or not) may be a beneficiary
  // of the trust; on false Message says why.
  bool CanPersonBeBenef(std::uint8_t RelToSettlor, bool Disabled, std::uint32_t PersonUID, TParticipant* Trust,
                        std::string& Message);
  // Whether P is offered on the trust's list of beneficiaries (Distribution false) or of the
  // parties that may receive distributions (true).
  bool CanShowOnBenefList(TParticipant* Trust, TParticipant* P, bool Distribution);
  // One of the fourteen date rules of a trust (0 for another number); aReadOnlyField is set true
  // first and false by the rules whose date the user may type.
  TDateTime TrustCalcDate(TParticipant* Trust, std::int32_t aRuleNum, bool& aReadOnlyField);
  // The deemed disposition date and the division date the trust's type gives; a rule's 0 becomes
  // the creation date plus 21 years.
  TDateTime CalcDeemedDispositionDate(TParticipant* Trust, bool& RO);
  TDateTime CalcDivisionYear(TParticipant* Trust, bool& RO);
  // ---- division-date taxes and the trust's main accounts (model/services/ZQFnModelData_TrustDivision.cpp) ----
  // For every year from the trust's first calculation year to the year before its last output
  // year, the trust's "T3" were it divided on 31 December of that year (ilT3OverTime by year).
  // Overwrites end dates and output years: run only on a copy that is thrown away.
  bool GQCalcDivisionDateTaxesOverTime(std::int32_t TrustID, TIndDblList& ilT3OverTime);
  // The table above computed on a copy loaded from the plan's stored file (with this plan's
  // product), put into the trust's ilDivisionDateT3OverTime with this plan's "T3" of its last
  // output year; false when the copy did not run to the end.
  bool GQCalcDivisionDateTaxesOverTimeForDBCopy(TTrust* Trust);
  // The trust's primary account and its settlor portfolios follow whether the trust's income
  // is attributed to its settlors.
  void GQAdjustMainBankAccounts(TTrust* Trust);
  // ---- cash on hand, dividend pools and redemptions (projection/corporate/ZQFnRJQueries.cpp) ----
  // Reorders withdrawal sources (objects: items) by the classes of DoingEstateWealth.WDOrder,
  // first class first (a tax-free account is no registered plan here); the others keep their order.
  void SortWDForEstateWealth(TStringList& Sources);
  // The cash the party could draw from its automatic-withdrawal sources, by year, from its current
  // year to its life-expectancy year but no more than 100 years on (ForOneYear -1: every year,
  // else that year only). BeforePDCash counts the year's paid values back and takes a winding-up
  // corporation's preferred-share redemption off in its wind-up year, never below 0.
  void GetCashOnHand(TIndDblList& List, std::int32_t PartyID, bool aFullCurrentYear, bool BeforePDCash,
                     std::int32_t ForOneYear);
  // One year of GetCashOnHand; OnAutoWDFromKXCalc adds the linked plan's cash while its automatic
  // withdrawal runs.
  double GetCashOnHandByYear(std::int32_t Year, std::int32_t PartyID, bool aFullCurrentYear, bool BeforePDCash,
                             bool OnAutoWDFromKXCalc);
  // max(0, max(0, "CDA_D") + "LRIP_D" + "GRIP_D" - the year's automatic-withdrawal dividends).
  double GetFreeDividendsPoolByYear(std::int32_t Year, std::int32_t PartyID);
  // The party's share redemptions by year (number x price less commission); frozen shares only
  // when IncludeEstateFreeze or when they are redeemed for cash.
  void GetRedemShares(TYearsArray& List, std::int32_t PartyID, bool IncludeEstateFreeze);
  // Adds the insurance-funded redemptions of a needs model by year.
  void GetInsuranceRedemShares(TYearsArray& List, std::int32_t PartyID);
  double GetRedemSharesAndInsuranceRedemSharesByYear(std::int32_t PartyID, std::int32_t Year, bool IncludeEstateFreeze);
  // The corporation's cash dividends (DIV_CASH; any other kind: promissory-note cash) of one share
  // type and class by year; Result is left alone without such an item.
  void GetCashDiv(TParticipant* Corp, TCrpShrType ShareType, TIndDblList& Result, TDivType DivType,
                  TCrpShrCls ShareClass);

  // ---- shareholdings, shareholder texts, small routines (projection/corporate/ZQFnRJQueries_Shares.cpp) ----
  TCCShares* FindCCShareForParty(std::int32_t PartyID, std::int32_t CorpShareID);
  // A beneficiary of the trust, or of a trust that is one of its beneficiaries, is non-resident;
  // trusts that are beneficiaries of each other are asked once.
  bool HaveNonResidentBenef(std::int32_t aPartyID);
  // The participant of this model linked to aFromParty (a participant of another model) by a
  // participant link, looking both ways; nil when none.
  TParticipant* GetToPartyByUID(const TParticipant* aFromParty);
  bool IsAShareholderOfB(const TParticipant* AParty, const TParticipant* BParty);
  bool IsACommonShareholderOfB(const TParticipant* AParty, const TParticipant* BParty);
  double ShNumAInB(const TParticipant* AParty, const TParticipant* BParty, TCrpShrType ShareType,
                   TCrpShrCls ShareClass);
  double AllShNumAInB(const TParticipant* AParty, const TParticipant* BParty);
  // The shares outstanding in the year over the share classes the party issued.
  double ShNumInYear(const TParticipant* Party, std::int32_t Year);
  // The holding's fraction of its class at the date; 0 when the class has no shares.
  double GetProcentSharesOwned(TCCShares* Sh, std::int32_t PartyID, TDateTime aDate);
  // What BParty holds in AParty, one line per holding ("12.5 Common A"), lines joined by "\r\n".
  std::string GetSharesAsText(const TParticipant* AParty, const TParticipant* BParty);
  // The same in a personal or trust plan, from "RJCorpsInfo" (the principals) or the linked shares.
  std::string GetSharesAsTextKX(const TParticipant* AParty, const TParticipant* BParty);
  // BParty's percentage ("25%") in the linked trust AParty, from "GQTrustsInfo"; empty when none.
  std::string GetTrustBenefAsTextKX(const TParticipant* AParty, const TParticipant* BParty);
  // AParty's interest in the joint venture BParty now ("12.5 %"); empty when none.
  std::string GetPartnershipAsText(const TParticipant* AParty, const TParticipant* BParty);
  void PopulateShareholdersList(std::uint32_t aPartyUID, std::vector<std::unique_ptr<TShareholder>>& List,
                                bool IncludeFuture);
  // Holding item ID -> shares held on 1 December of Year, for every holding of the class ("|" form).
  std::string ShareholdersListForCorpShareAsString(TCorpShare* CorpShare, std::int32_t Year);
  // Holding item ID -> Number for the party's holdings of the class ("|" form).
  std::string ShareholderForCorpShareRedemptionAsString(TCorpShare* CorpShare, std::int32_t ShPartyID, double Number);
  bool IsPersonCorpInsured(const TParticipant* AParty, const TParticipant* BParty);
  bool IsPersonCorpKeyEmpl(const TParticipant* AParty, const TParticipant* BParty);
  // The first employee, else the first shareholder, else participant 1.
  TParticipant* FindFirstEmployeeOrShareholder(const TParticipant* Corporation);
  void ListEmployeesAndShareholders(const TParticipant* Corporation, std::vector<TParticipant*>& List);
  bool GetStartEndSalaryDates(TDateTime& StartDate, TDateTime& EndDate, const TParticipant* Employee);
  // aDedPercent x (the person's "BUSVHCCA" + "BUSVH" of the year) / 100; a nil account date is
  // looked up in the balance, a missing one adds 0.
  double GetDeductedVehicleExpenses(const TAccountDate* adBUSVHCCA, const TAccountDate* adBUSVH, double aDedPercent,
                                    std::int32_t aPeopleID, std::int32_t aYear);
  // The principals' and the joint party's weighted portfolio return, weighted by their values.
  double GetPortfoliosWeightedReturn();
  // Called by the recalculation; does nothing.
  void ExtraUpdate() {}

  // ---- share withdrawals from linked and operating corporations (projection/corporate/ZQFnRJShareAutoWD.cpp) ----
  // One step of the dividend (CalcDiv) or redemption withdrawals of the shares item SharesAutoWD
  // (a holding of this plan in the corporation ImpPartyID of the linked corporate plan ImpMd) for
  // the year: PFVal grows by what the shares raised, OptimizedIncomeVal drops by the grossed-up
  // dividends they added. A redemption is redone at most 10 times after changes.
  void DoSharesAutoWithdrawalsCalc(bool CalcDiv, TStringList* PrincPartyLinks, TModelData* ImpMd,
                                   TModelData* ImpMainMd, std::int32_t ImpPartyID, std::int32_t Year,
                                   TParticipant* Participant, TFinItem* SharesAutoWD, double aValAsset,
                                   bool DoOptimizationForShares, bool DoOptimizationFromTaxableFirst, bool DoubleValue,
                                   double& PFVal, double& OptimizedIncomeVal, bool& RJBalanceCalculatedForYear);
  // Dividends of the operating corporation for the holding corporation, capped by the cash and the
  // pools its automatic dividend item names ("DivTypes": 0 capital, 1 general rate, 2 low rate).
  void DoSharesAutoWithdrawalsCalcForOperatincCo(std::int32_t aOperatingCorpID, std::int32_t aHoldingCoprID,
                                                std::int32_t aYear, double aSumDiv, bool& fChaged);
  // Recalculates the linked corporate plan to the year after aCalcYear with the corporate
  // product's fee defaults; this plan's fee defaults are restored on every path.
  void ReCalcRJBalanceOnAutoWDForLinkedSolution(TModelData* ImpMd, std::int32_t aDoingAutoWDYear, std::int32_t aCalcYear);
  void GetDividendPoolsForAutoWD(TCDiv* aAutoWD, std::int32_t aCorpID, std::int32_t aYear, double& CDAPool,
                                 double& LRIPPool, double& GRIPPool, double& ERDTOHPool, double& NRDTOHPool);
  // Sets the holder's automatic dividend of the year on the paying corporation CorpID of this
  // plan; Changed when the row moved by more than 10 (the new value is stored either way).
  void SetDividendsAutoWDVal(double WDValue, std::int32_t Year, std::int32_t CorpID, TPCShares* KXShares,
                             std::int32_t KXPartyID, double CashVal, bool& Changed, double& NewVal, bool OptIncome,
                             double OptIncomeVal);
  // The setters of the other withdrawal kinds change nothing.
  void SetKESalaryAutoWDVal(double WDValue, std::int32_t Year, std::int32_t CorpID, TParticipant* KXParty,
                            bool fLimitToMaxRRSPCon, bool& Changed);
  void SetDebtAutoWDPrepayments(std::int32_t CorpID, TFinItem* JQDebt, double Val, std::int32_t Year, bool& fChanged);
  void SetCDALoanAutoWDPrepayments(std::int32_t CorpID, TFinItem* CDALoan, double Val, std::int32_t Year,
                                   bool& fChanged);

  // ---- cash dividends paid out of the party's sources (projection/corporate/ZQFnRJCashDividends.cpp) ----
  // Sets automatic withdrawals on the corporation's or trust's withdrawal sources, in order, to pay
  // its cash dividends, redemptions and note payments (a trust: its cash distributions) of
  // YearCalc; true when a withdrawal moved enough to need another pass.
  bool ReduceItemsIncomsToPayCashDividends(std::int32_t PartyID, std::int32_t YearCalc, bool DialCalc,
                                           TIndDblList* PortDefCP, bool PrePass, double NegPortValue,
                                           std::int32_t TryNo, bool CalcJustDefPort, TParticipant* GQSettlor,
                                           double GQSettlorPOWNext, double GQSettlorCashDiv, bool fClearJointSources);

  // ---- loans from shareholders for capital dividends declared (projection/corporate/ZQFnRJCDALoans.cpp) ----
  // One loan item per shareholder, share type and class whose capital dividends go to loans;
  // every year's draws recalculated. Without a declared-dividend item no loan changes.
  void RJSetCDAShareholderLoans(std::int32_t CorpID);
  void RJRecalcCDADividendsShareholderLoans(std::int32_t CorpID, std::int32_t Year, bool ReAddToBalance);
  // ==== end of the queries and routines of the corporate and trust projections ====

  // ---- the estate at death and its taxes (pipeline/ZQFnModelData_Estate.cpp) ----
  // Divides the estate of erc.PeopleID from the death year's balance accounts and the will's
  // settings; without a will item every value stays 0 and the receiver lists empty.
  void CalcEstate(TEstateRec& erc, bool TodaysDollars);
  void CalcBenefShare(TEstateRec& erc, TParticipant* Participant, TBenefShareRec& BenefShare,
                      bool TodaysDollars);
  // The party owns, in its life-expectancy year, a US asset or a share of an account allocated
  // partly to US holdings for estate tax; false when the walk fails.
  bool IsPartyUSEstateOwner(TParticipant* Party);
  // A dependant participant of the model is disabled or infirm.
  bool HasHenson() const;
  // Adds the surviving beneficiaries of the participant's will (entry -2483) to EBenef, or its
  // contingent ones when none survives.
  void AddEstaeBenef(TBenef& EBenef, TParticipant* Participant);
  // The item lines behind an estate figure: every account's items of the year and party ("name|
  // value"); DtlType 1 leaves out entry 6105 and spreads the year's income tax over the lines by
  // their values; Tdy discounts the values to today's money.
  void ListEstateDtl(std::uint8_t DtlType, TStringList& ss, std::int32_t Year, std::int32_t PartyID,
                     const std::vector<std::string>& arAccs, bool Tdy);
  // The will map's texts: a title, then per receiver its first name, "|", the amount and ";".
  // HighKoef counts the receivers, Party is the single one (nil for several); true when any.
  bool GetPrAllocation(std::int32_t PartyID, double EstateAvailVal, std::string& Text, std::int32_t& HighKoef,
                       TParty*& Party);
  bool GetInsBenefits(std::int32_t PartyID, const TEstateRec& erc, std::string& Text, std::int32_t& HighKoef,
                      TParty*& Party);
  bool GetDlAllocation(std::int32_t PartyID, std::string& Text, std::int32_t& HighKoef, TParty*& Party);
  bool GetBequests(std::int32_t PartyID, std::string& Text, std::int32_t& HighKoef, TParty*& Party);
  // An item that passes at the person's death: its name, then its receivers; false (Text
  // untouched) when the person does not own it then.
  bool GetFinItemWill(std::int32_t PartyID, TFinItem* FinItem, std::string& Text, std::int32_t& HighKoef,
                      TParty*& Party, double& FinItemWillValue);
  // The will map of the person: the summary nodes, then the items passing at death, by key.
  void GetWillList(std::vector<std::unique_ptr<TWillGraphNode>>& lst, std::int32_t PartyID, const TEstateRec& erc);
  // First name + ";Age " + the age in the life-expectancy year + " (" + that year + ")".
  void GetPartyWillText(std::int32_t PartyID, std::string& Text);
  // The US federal estate tax on the US part of an estate, in the plan's currency.
  double USEstateTax(double USVal, double AllVal, std::int32_t Year);
  // The provincial probate fee of an estate of Val2 (LivingProv: less the principal's
  // liabilities of the year in the provinces that allow it).
  double CalcEstateAdministrationTaxes(bool LivingProv, std::int32_t ProvinceID, std::int32_t PrincID,
                                       std::int32_t Year, double Val2);

  // ---- the estate-versus-wealth trials (pipeline/ZQFnModelData_EstateWealth.cpp) ----
  // Re-projects the plan for target brackets 1 to 4 and the six orders of the three source
  // kinds, one trial each in TryResults. The balance and DoingEstateWealth are put back on every
  // path; the brackets are left at 0 and the saved settings for the caller to restore.
  bool CalcEstateWealthProportion(std::int32_t EstateProportionRequired, TResultsList& TryResults,
                                  std::int32_t& ResultTry);
  // Positions a, b and c of DoingEstateWealth.WDOrder take the tax-free account, the registered
  // plan and the non-registered portfolio classes (positions outside the array are skipped).
  void PopulateWDOrderArray(std::int32_t a, std::int32_t b, std::int32_t c);
  void ApplyEstateWealthProportion(TResultsList& TryResults, std::int32_t ResultTry);
  bool SubjectToFamilyTaxCut(std::int32_t aYear);
  double CalcFamilyTaxCut(std::int32_t aYear, const TPersonValsRec* PVal1, const TPersonValsRec* PVal2);

  // ---- tax-saving measures (pipeline/ZQFnModelData_TaxSaving.cpp) ----
  double CalcTotalOASClbk(const std::vector<std::int32_t>& PartyIDs, std::int32_t YearTo);
  double CalcTotalTaxesSaved(TParticipant* Princ1, TParticipant* Princ2, double& OASCLBefore,
                             double& OASCLAfter, bool PosOnly);
  double CalcSplitTaxesSaved(std::int32_t TAXOPT_Val, TParticipant* Princ1, TParticipant* Princ2,
                             bool PosOnly, double& IncomeTaxDif);
  void CalcOptimizeTaxesSaved(bool aOASOpt, bool& aCPP, bool& aPI, bool& aDon, bool& aMed, bool& aAdpt,
                              double& OptTaxesSaved, double& OptTaxesOAS, double& PlanDiff);
  bool OptTaxesNeedRecalc() const;
  // The plan's taxes, clawback and final assets in LastYear without its tax tactics; leaves the
  // plan without them.
  void CalcTaxTacticTaxesSaved(std::int32_t LastYear, double& rTaxes, double& rOASCl, double& rIncAssets);
  // Searches the start ages (65 to 70) of the principals' government pensions: the ages of the
  // first trial whose lowest main account stays above -500 (else of the greatest lowest one) and
  // those of the greatest net worth. False when no pension takes part; the pensions and the
  // balance are put back on every path, and a search that could try no pair raises.
  bool OptimizeOASCPPStartAge(std::int32_t& MinAgeP1, std::int32_t& MinAgeP2, std::int32_t& MaxNWAgeP1,
                              std::int32_t& MaxNWAgeP2);
  void RecalcCPP();
  // Re-applies the premium rate of every long-term-care insurance.
  void RecalcLTC();

  // ---- tax output values, the GIFI list and donations (model/services/ZQFnModelData_TaxOutput.cpp) ----
  // The Value of the first tax output line of the party, year and code; 0 when none.
  double GetTaxOutputValue(std::int32_t PartyID, std::int32_t Year, const std::string& TaxLine) const;
  // The sum over every such line.
  double GetSumTaxOutputValue(std::int32_t PartyID, std::int32_t Year, const std::string& TaxLine) const;
  // The income-statement lines of a corporation by GIFI code: "person,group,code,value" rows.
  void ListGIFI(std::int32_t PeopleToShow, std::int32_t YearToShow, TStringList& lst);
  // The participant's donated assets (lResult nil: SearchResult); FindOne stops at the first.
  TFinItemList* FindDonAssets(TFinItemList* lResult, TParticipant* Participant, bool FindOne);
  // Every principal who donates holds one donated-property list, nobody else: true when nothing
  // had to change.
  bool CheckDonations();
  // The items posting to the account in the year, for the party, written to the debug log.
  void FindEntriesForAccount(const std::string& Account, std::int32_t Year, std::int32_t PartyID);

  // ---- inventory and the years of a participant (model/services/ZQFnModelData_TaxOutput.cpp) ----
  // Rewrites the business inventories (entry -7317) from the purchases and sales (-2092, -7302)
  // of their owners: the current year's value and "CV", and what leaves in the following year.
  void CalcInventory();
  // The plan's current year in a personal plan; the participant's own (fiscal) year elsewhere.
  std::int32_t GetCurrentYear(std::int32_t aPartyID) const;
  // The plan's current year, whatever the party.
  std::int32_t GetFirstYear(std::int32_t aPartyID) const;
  // The tax of aYear that the deferred capital gains (lstEstCGDef) and deferred registered-plan
  // amounts (lstEstRetPlanDef) of the party carry, worked out from the recalculated copy mdTemp
  // and spread over the items as "EST_CG_OT:" plus the party key (aPartyID, or -1 for a tab of
  // every party) by year.
  void CalcProjectedTaxLiability(TModelData* mdTemp, const TFinItemList& lstEstCGDef,
                                 const TFinItemList& lstEstRetPlanDef, std::int32_t aYear, std::int32_t aPartyID,
                                 std::int32_t aTabPartyID);

  // ---- carry-overs of credits and losses (model/services/ZQFnModelData_CarryOvers.cpp) ----
  // A pool is a balance account whose year records hold, per party, what is still unclaimed of
  // the amount that arose in that year. T is YearCalc; records of T or later are never read.
  // A credit of the pool's ExpiryYear expires in T; later ones are available.
  void GetUnusedCredit(class TAccount* acPastUnused, std::int32_t ExpiryYear, double& Available,
                       double& Expired, std::int32_t YearCalc, std::int32_t PartyCalcId);
  // Uses UsedThisYear oldest first, then adds what is left of NewCredit to the pool's record of
  // T; returns what stays unclaimed. TestOnly changes no record.
  double CarryOver(class TAccount* acPastUnused, std::int32_t ExpiryYear, double NewCredit,
                   double UsedThisYear, bool TestOnly, std::int32_t YearCalc, std::int32_t PartyCalcId);
  // The same by the loss rule: a loss of a year before 2004 lives 7 years, of 2004 or 2005 10
  // years, of a later year 20 years.
  void GetUnusedNonCapLoss(class TAccount* acPastUnused, double& Available, double& Expired,
                           std::int32_t YearCalc, std::int32_t PartyCalcId);
  double CarryOverNonCapLoss(class TAccount* acPastUnused, double NewCredit, double UsedThisYear,
                             bool TestOnly, std::int32_t YearCalc, std::int32_t PartyCalcId);
  // One year of one pool for one party: available, used (capped by the party's credit-use item)
  // and expired amounts into the records CLACC, AVACC and EXACC (nil for none), the pool carried
  // on. PrePass is a trial: the records of T are written, the pool is not changed.
  void CalcCRDUSE(std::int32_t YearCalc, std::int32_t PartyCalcID, std::uint8_t CrdUseType,
                  const std::string& CrdUseTypeAsString, class TAccount* CACLACC, class TAccountDate* CLACC,
                  class TAccountDate* AVACC, class TAccountDate* EXACC, std::int32_t YearExp, bool PrePass,
                  const std::string& CarryOverAcc, double AddVal);
  // Regular (5 years) and ecological (10 years) donations used together, the regular pool first.
  void CalcCRDUSEREGANDECODON(std::int32_t YearCalc, std::int32_t PartyCalcID, class TAccount* CACLACCRegD,
                              class TAccount* CACLACCEcoD, class TAccountDate* CLACC, class TAccountDate* AVACC,
                              class TAccountDate* EXACC, bool PrePass);
  // The non-capital loss use of the party's window; any other kind does nothing.
  void CalcCRDUSEdlg(std::int32_t YearCalc, std::int32_t PartyCalcID, std::uint8_t CrdUseType);
  // Every participant claims all of its donations.
  void SetDefPropertiesOnNewFile();

  // ---- posting items into the balance (model/services/ZQFnModelData_Posting.cpp) ----
  // Posts the item and its children (excluded subtrees skipped) for pays up to LastYear; with
  // AllCurrentYear the current year of an item prorated by months counts in full.
  void AddToBalance(TFinItem* FinItem, std::int32_t LastYear, bool AllCurrentYear);
  // Takes out what AddToBalance posted with the same LastYear and AllCurrentYear.
  void DelFromBalance(TFinItem* FinItem, std::int32_t LastYear, bool AllCurrentYear);
  // A trust item's income ("I1", "I") or expense ("E1", "E") booked on the settlors' accounts.
  void AddToSettlorsIncomeExpenses(const std::string& sAccID, std::int32_t Year, TParty* Party,
                                   TFinItem* FinItem, double CurrentYearVal, double NextYearVal);

  // ---- tax-value inflation (model/services/ZQFnModelData_Inflation.cpp) ----
  // A tax value indexed to the year: from 2025 on by the government or the plan series, the
  // base amount before. Year -1 during a recalculation is the year being calculated.
  double InflateTaxValue(const TTaxValue& Value, std::int32_t aYear);
  // The capital-gains exemption limit of the year; the trust form gives the same amount.
  double TD_CG_MAX_GQ(std::int32_t aYear, std::int32_t TrustID, bool UseFarmFishing);

  // ---- default children, current-year switch, retirement-home sale
  // (model/services/ZQFnModelData_Maintenance.cpp) ----
  void CreateDefChildren(TFinItem* FinItem, bool CheckExceptions, TItemStatusSet StatusInc,
                         bool fClearPays);
  void Update_SetDefSpecProps(const TStringList& slSpecProps);
  void SwitchCurrentYear();
  // The latest life-expectancy year of the principals and OutputUntil of the partner parties.
  std::int32_t MaxOutputYear() const;
  void KXT_SetDspProps();
  void KXT_RestoreDspProps(TFinItem* Asset, const std::string& Text);
  std::string KXT_EncodeDspProps(const TBenef* Benef, TDateTime dt) const;
  void KXT_DecodeDspProps(const std::string& Text, TBenef& Benef) const;
  std::string KXT_EncodeAndApplyDspProps(TFinItem* Asset, TDateTime dt);

  // ---- the product engines (projection/) ----
  // Each builds one engine object per call, projects the plan into Balance and gives back what it
  // changed (the contract is in pipeline/ZQFnEngineSeam.h, whose table calls them).
  // (projection/personal/) The Canadian personal projection.
  void KXCalcPfBalance(bool DoSpendAllCash, std::int32_t AutoWDCalcYear, std::int32_t ExitYear,
                       bool NeedEducCalc, bool NeedLiabCalc);
  // (projection/personal/us/) The personal projection of the US edition.
  void KXUSCalcPfBalance(bool DoSpendAllCash, std::int32_t AutoWDCalcYear, std::int32_t ExitYear,
                         bool NeedEducCalc, bool NeedLiabCalc);
  // (projection/corporate/) The corporate projection.
  void RJCalcPfBalance(std::int32_t ExitYear, std::int32_t AutoWDCalcYear);
  // (projection/corporate/ZQFnRJHolders.cpp) Orders the parties so that each stands before every
  // party holding it in YearCalc; false when a circle of holdings stopped the order where it stood.
  bool SortHolders(std::vector<TParticipant*>& lParticipants, const TFinItemList& lCCShares,
                   std::int32_t YearCalc, const TFinItemList& lRJPartInt);
  // (projection/corporate/ZQFnRJDeclaredDivs.cpp) A corporation's declared dividends and its
  // promissory notes: the notes outstanding at the start, the dividend notes outstanding by year,
  // the amounts declared (for cash) in a year, and a held corporation's dividends prorated into
  // the holder's fiscal year. A corporation without one of its dividend or note items counts that
  // item as 0.
  double GetCurrentOutstandingPN(std::int32_t PartyID);
  void GetDeclaredDividendsPN(std::int32_t PartyID, TCrpShrType ShareType, TCrpShrCls ShareClass,
                              TYearsArray& Result, std::int32_t aYearTo);
  double GetDeclaredDividendsPNByYear(std::int32_t PartyID, TCrpShrType ShareType, TCrpShrCls ShareClass,
                                      std::int32_t Year);
  double GetDeclaredForCashDividendsByYear(std::int32_t PartyID, TCrpShrType aShareType, TCrpShrCls aShareClass,
                                           std::int32_t aYear);
  double GetTotalDeclaredDividendsByYear(std::int32_t PartyID, std::int32_t aYear);
  double GetTotalDeclaredForCashDividendsByYear(std::int32_t PartyID, std::int32_t aYear);
  // (projection/corporate/ZQFnRJPromNotePools.cpp) The dividends declared for cash on a share class
  // by year, the dividends declared and not yet paid in a year, a held class's part of another
  // corporation's declared dividends, and the promissory-note pools of the dividend and the
  // redemption side by year (never below 0).
  void GetDeclaredForCashDividends(std::int32_t PartyID, TCorpShare* CorpShare, TYearsArray& Result);
  double GetTotalDividendsYetToBePayed(std::int32_t PartyID, std::int32_t aYear);
  void PopulateDeclaredDividendsForCCShare(std::int32_t YearFrom, std::int32_t YearTo, TCorporation* Corp,
                                           TCCShares* CCShare, TDivType DivType, TIndDblList& dblDeclDiv);
  void GetPromNodeDividendsPool(TIndDblList& lst, std::int32_t PartyID);
  void GetPromNodeRedemptionsPool(TIndDblList& lst, std::int32_t PartyID);
  double GetPromNodePoolByYear(std::int32_t PartyID, std::int32_t aYear);
  void GetPools(TYearsArray& RedemList, TYearsArray& IRedemList, TYearsArray& PNPoolDiv, TYearsArray& PNPoolRdm,
                TParticipant* Corp);
  double CalcProrateCashDividendsValue(TCorporation* FromCorp, TCorporation* ToCorp, TCDiv* CDA, TCDiv* Ordin,
                                       TCDiv* Elig, TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year,
                                       bool FromBeginigOfYear, double CashVal);
  double CalcProrateDeclaredDividendsValue(TCorporation* FromCorp, TCorporation* ToCorp, TCDiv* DeclDiv,
                                           TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year);
  // (projection/trust/) The trust projection.
  void GQCalcPfBalance(std::int32_t ExitYear, std::int32_t AutoWDCalcYear);
  // (projection/trust/ZQFnGQGrowth.cpp) One year of a trust's (or one settlor's) portfolio: the
  // income by kind and region, the management fee and the turnover gains into Y (whose POW the
  // caller set); gives the growth that stays invested.
  double GQPOWNextCalculation(TPortfolio* Portfolio, std::int32_t YearCalc, std::int32_t FYearNow,
                              TParticipant* PartyCalc, double vPMF, TPValYRec& Y);
  // (projection/trust/ZQFnGQDeclared.cpp) Declared distributions and promissory notes of a trust
  // (PartyID) and one of its beneficiaries, by taxation-year end.
  void GQGetDeclaredIncome(std::int32_t PartyID, TTrustDistributionsToBeneficiary* aBenef,
                           TIndDblList& Result, bool IncMinorDebt);
  double GQGetDeclaredIncomeForYear(std::int32_t PartyID, TTrustDistributionsToBeneficiary* aBenef,
                                    TDateTime EndOfYear, bool AddPrevYearAlloc);
  void GQGetTotalDeclaredIncome(std::int32_t PartyID, TIndDblList& Result);
  void GQGetDeclaredPN(std::int32_t PartyID, TTrustDistributionsToBeneficiary* aBenef, TIndDblList& Result);
  double GQGetDeclaredPNForYear(std::int32_t PartyID, TTrustDistributionsToBeneficiary* aBenef,
                                TDateTime EndOfYear, bool IncludeCurrentYearDeclaredIncome);
  double GQGetCurrentOutstandingPN(std::int32_t PartyID);
  void GQGetPromNodePool(TIndDblList& lst, std::int32_t PartyID);
  double GQGetPromNodePoolByYear(std::int32_t PartyID, TDateTime EndOfYear);
  // Every allocation's calculated monthly payments copied into its manual ones.
  void GQSaveDistributionsManualVals();
  // (projection/trust/ZQFnGQAlloc.cpp) The trust's pools split among its settlors, one income
  // type shared out among the beneficiaries, and the year's cash pay and note repayment.
  void GQRecalcYearSettlorsIncomeAlloc(std::vector<TPValSettlor>& TrustSettlors, std::int32_t aTrustID,
                                       std::int32_t Year, bool CapitalOnly);
  void GQRecalcYearIncomeAlloc(std::int32_t aTrustID, TDateTime EndOfYear, double aPoolVal,
                               TTrustIncomeType aIncomeType, double aCashVal);
  void GQRecalcYearCashPay(std::int32_t aTrustID, TDateTime EndOfYear, bool aIncCap, bool aDlgCall);
  // (projection/trust/ZQFnGQExpenses.cpp) The trust's expense-bearing items under display names
  // (each with its item as object), and what they pay, by year, for the beneficiary person PUID.
  void GQGetExpenses(std::int32_t aTrustID, TStringList& slExpenses);
  void GetPersDistr(std::int32_t TrustID, std::uint32_t PUID, TIndDblList& aPersDistr);

  // ---- manual values, RRIF meltdown (pipeline/ZQFnModelData_ManualVals.cpp) ----
  void SetNonRegManualValues();
  void SetRRSPsManualDedValues();
  void SetRetWDManualValues();
  void SetRESPsManualValues();
  void SetTFSAUnusedConManualValues();
  void SetTFSATransInAndWDManualValues();
  void CalcRRSPDeduction();
  void MeltdownRetPlansForOAS();
  // Sets the automatic redemptions of the year of every share class of the corporation that
  // matches KXShares' type and class; Changed when any of them changed.
  void SetRedemptionsAutoWDVal(double WDValue, std::int32_t Year, std::int32_t CorpID,
                               TFinItem* KXShares, std::int32_t RJPartyID, double CashVal,
                               bool& Changed);

  // ---- the strategy set ----
  // The plan's additional strategies (pipeline/ZQFnStrategy.h), made with the model; the model
  // file reads them from and writes them to the setting "strategies".
  struct TStrategyDeleter {
    void operator()(class TStrategy* s) const;
  };
  using TStrategyPtr = std::unique_ptr<TStrategy, TStrategyDeleter>;
  static TStrategyPtr NewStrategy(TModelData* md);
  TStrategyPtr Strategy{NewStrategy(this)};
  // The strategy set reads its flags from (writes them to) the setting "strategies".
  void LoadStrategy();
  void SaveStrategy();

  // ---- the plan language ----
  // (model/services/ZQFnModelData_Language.cpp) SetLanguage gives the default item names of a
  // personal plan the running language when the plan's "FrLanguage" says it was saved under the
  // other one; it either switches the whole plan or, when it fails part-way, gives every name and
  // setting it touched back before it raises.

  // ---- linked solutions: withdrawals for linked personal plans, needs over time, quick plan,
  // wind-up, imported items and copies to other solutions (pipeline/ZQFnModelData_LinkedWD.cpp,
  // pipeline/ZQFnModelData_QuickPlan.cpp, model/services/ZQFnModelData_NeedsOverTime.cpp,
  // model/services/ZQFnModelData_ImportedItems.cpp, model/services/ZQFnModelData_CopyItems.cpp) ----
  // On the corporate plan: marks the parties of mdKX (the linked personal plan; a trust plan when
  // a trust's corporation is recalculated with it), sets the corporation's automatic items up for
  // the years, projects the corporate plan and readies mdKX for a linked solver run. With a loan
  // only the loan's shareholder items are prepared (temporary ones added where a party has none).
  // The caller must run FinishCalculateDividendsAutoWDForKXSolution afterwards on every path.
  void PrepareCalculateDividendsAutoWDForKXSolution(bool SetDefaultAutoWD, TModelData* mdKX,
                                                    const std::vector<TParty*>& lParties, TCorporation* Corporation,
                                                    bool CalcSalary, bool CalcRCA, bool CalcDebt, bool CalcDiv,
                                                    TFinItem* CalcInsSBLoan, std::int32_t AutoWDFromYear,
                                                    std::int32_t AutoWDToYear, std::int32_t CalcFromYear,
                                                    std::int32_t CalcToYear);
  // Takes the marks off, deletes the temporary loan items and lowers the linked-run records of
  // both plans.
  void FinishCalculateDividendsAutoWDForKXSolution(TModelData* mdKX, const std::vector<TParty*>& lParties);
  // The dividends, salaries, retirement-compensation benefits and loan draws of the corporation
  // that the parties' personal plan needs: the preparation, the personal plan's solver in linked
  // mode under the personal product's fee defaults, the finishing. Whatever fails inside, the
  // fee defaults, the marks, the records and the temporary items are put back.
  void CalculateDividendsAutoWDForKXSolution(TModelData* mdKX, const std::vector<TParty*>& lParties,
                                             TCorporation* Corporation, bool CalcSalary, bool CalcRCA,
                                             bool CalcDebt, bool CalcDiv, bool CalcSalaryDivMix,
                                             TFinItem* CalcInsSBLoan, std::int32_t AutoWDFromYear,
                                             std::int32_t AutoWDToYear, std::int32_t CalcFromYear,
                                             std::int32_t CalcToYear);
  // The corporation's automatic dividends over the years without its rows for the share classes
  // the holding corporation holds; DoingAutoWDForHoldingCompany is put back on every path.
  void CalculateDividendsAutoWDForHoldingCorp(TCorporation* Corporation, std::int32_t HoldingCorpID,
                                              std::int32_t FromYear, std::int32_t ToYear);
  // On the trust plan: the distributions the beneficiaries' personal plan needs, with the
  // corporation's dividends to the trust when LinkToRJ. Every mark, record and fee default is
  // put back on every path.
  void CalculateDistributionsAutoWDForKXSolution(TModelData* mdKX, TModelData* mdRJ,
                                                 const std::vector<TParty*>& lParties, TCorporation* Corporation,
                                                 TTrust* Trust, std::int32_t AutoWDFromYear,
                                                 std::int32_t AutoWDToYear, std::int32_t CalcFromYear,
                                                 std::int32_t CalcToYear, bool LinkToRJ);
  // On the corporate plan: the share redemptions of the classes lCorpShares that the parties'
  // personal plan draws from FromYear to ToYear. The account codes, fee defaults, marks and
  // records it changes are put back on every path.
  void CalculateRedemptionsAutoWDForKXSolution(TModelData* mdKX, const std::vector<TParticipant*>& lParties,
                                               const std::vector<TCorpShare*>& lCorpShares,
                                               TCorporation* Corporation, std::int32_t FromYear,
                                               std::int32_t ToYear);
  // On a needs model: the life needs of its insured for every year from the insured's life
  // expectancy back to the current year, stored in the current main plan's four needs-over-time
  // items and accounts, and the main plan saved. True when up to date or computed; false with
  // ErrorMsg "Error while calculating" on failure (no current main plan or insured included).
  bool CalculateNeedsOT(bool Forced, TNeedsProgress* psNeedsCalc, std::string& ErrorMsg);
  // Both principals exist and aYear is before each one's life-expectancy year.
  bool BothPrincPartiesAlive(std::int32_t aYear);
  // Re-projects the disability savings plans of beneficiaries under 50 for aYear and books what
  // moved; every plan's BalCalcYear is -1 afterwards, also on a raise.
  void RecalcRDSPs(const std::vector<TFinItem*>& RDSPs, std::int32_t aYear);
  // Quick plans: "LastASCalcDate" of each principal's default portfolio := LastEdit.
  void SetAdditionalSavingsDateToLastModelEdit();
  // The quick plan's additional savings are up to date (always for another plan).
  bool CheckAdditionalSavings();
  // What the party's withdrawal sources still hold back in the year before its life expectancy.
  double CalcWDEntriesExcessSaved(TParticipant* Party);
  // The quick plan's automatic contributions to each principal's default portfolio (at most 30
  // recalculations); DoingAutoAS is lowered on every path. True when the search settled.
  bool CalcAutoNonRegPortContibForQuickPlan();
  // The largest general expense the quick plan sustains, segment by segment; DoingAutoGE is
  // lowered on every path. Always true.
  bool CalcMaxGeneralExpForQuickPlan(bool TdDlrs);
  // Cuts the participant's additional saving of iYear to min(net, net + ValPF), booking the
  // negative difference into "NR_PT".
  void CorrectAutoNonRegPortContibForQuickPlanForYear(std::int32_t iYear, TParticipant* Participant, double ValPF);
  // During a holding-company run: draws the operating corporation's dividends for the holding
  // corporation's shortfall; true when something changed.
  bool CorrectPOWNextForAutoWD(std::int32_t aPartyID, std::int32_t aYearCalc, double aNegPortValue);
  double CalcWindUpInsuranceBenefitPerCommonShare(TCorporation* Corp);
  double CalcWindUp164Reduction(TCorporation* Corp);
  // Brings the corporation's items in line with its wind-up settings after they changed (OldWindUp
  // and OldWindUpYear the flag and year before the change): disposals of assets, pay-offs of debts
  // and mortgages, the end of businesses, and the redemptions of its share classes sized to the
  // cash of the wind-up year, with two forced recalculations of the plan. WindUpRedeemShares is
  // off during the first recalculation and back at its value afterwards, on every path
  // (pipeline/ZQFnModelData_WindUp.cpp).
  void WindUpCorporation(TCorporation* Corp, bool OldWindUp, std::int32_t OldWindUpYear);
  // Removes what an import from a linked corporate (PROD_RJ) or trust (PROD_GQ) plan brought in.
  void DeleteImportItems(TProduct FromPROD_ID);
  // The name of the model file's folder / that folder's path without a closing delimiter.
  std::string GetModelDir() const;
  std::string GetModelRootDir() const;
  // The last principal whose life-expectancy year is Year, else the first principal; nil without.
  TParticipant* GetParticipantWithLifeInYear(std::int32_t Year);
  // The capital-gains inclusion rates by year as "year:rate" pairs joined by ",".
  std::string GetCGRatesAsString() const;
  void SetCGRatesAsString(const std::string& Value);
  // Copies the item (with its children) into the personal solutions at those indexes of the
  // current model list, each loaded, changed and saved. Every index is checked before anything
  // is loaded; a bad index, a failed load or a save that does not happen raises with a message.
  void CopyFinItemToOtherSolutions(TFinItem* FinItem, const std::vector<std::int32_t>& SolNumArr);
  // Copies the item into mdTo (replacing an earlier copy) or, with aSameSolution, duplicates it
  // here as "<name> Copy"; mdTo is saved (a save that does not happen raises). Returns the copy,
  // the account updated in place, or the parent that took the beneficiaries; nil when none.
  TFinItem* CopyFinItemToSolution(TFinItem* FinItem, TModelData* mdTo, bool aSameSolution);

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
  // On while a guaranteed withdrawal product reprojects the items it transfers into.
  TDoingRec DoingGMWPTransfer;
  std::int32_t DoingEstateOverTimeCalcYear = -1;
  std::int32_t AutoWDTries = 0;
  // The automatic-withdrawal solver asked for a save that the model refused (busy or not loaded).
  bool AutoWDSaveMissed = false;
  bool MessagesDirty = false;
  bool ModelHasRJLinkedItems = false, ModelHasGQLinkedItems = false;
  bool isQuickPlan = false;
  bool isKeepConfidential = false;
  bool JointPrimaryAccountPlan = false;
  double CurrentTaxRate = 0, CGCreditLeft = 0;
  bool DeemedDispYear = false;
  TIndDblList EntryIDsExists;
  TOptimizeWDCombinedIncome OptimizeWDCombinedIncome;
  std::vector<std::unique_ptr<TInsNeedHdr>> InsHdrs;
  std::unique_ptr<TParticipantList> RealParticipantsS;  // nil when not built
  TTaxDataList lTaxOutput;
  std::vector<std::unique_ptr<TObject>> lToDo;  // the to-do records (TToDoData), top level
  std::vector<std::unique_ptr<TRptComment>> lRptComments;
  std::vector<std::unique_ptr<TMdMsg>> Messages;
  TMdLogRecAr Log;
  // Names a new item (Name comes in empty or beginning with "_"); empty by default.
  std::function<void(TModelData* Sender, TEntry* Entry, TFinItem* ParentItem, std::string& Name)> OnName;
  TRedemptionSharesList RedemptionSharesList;

private:
  // One run of CalcBalance (everything it does but the second run).
  void CalcBalanceOnce(std::int32_t LastYear, bool fAdjust, bool fSave, bool fForceCalc, std::int32_t ExitYear);
  // The additional lump sum of CalcLifeNeeds: the two search stages on a trial copy.
  double SearchLifeNeed(TParticipant* Party, TParticipant* P1, TParticipant* P2, std::int32_t F, std::int32_t D,
                        double CL, TNeedsProgress* psNeedsCalc);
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
  // shared_ptr: the type is complete in the lookups' source only.
  std::shared_ptr<TLookupCache> fLookups, fSetAsideLookups;
  int fLookupScopes = 0;
  std::uint64_t fTreeChanges = 0;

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

  // ---- notes of the projection engines (projection/) ----
  // One line per condition a projection met and went past without stopping (a will that could
  // not be read, ...), each line once; not stored with the model.
  std::vector<std::string> CalcLog;
};

}  // namespace zq

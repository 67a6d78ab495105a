#pragma once
// The financial item base TFinItem: every item of a plan (an account, an asset, a debt, an income,
// an expense, a header grouping others) is an object of this class or of a family class derived
// from it, made from an entry of the chart of entries through the item-class registry
// (items/core/ZQFnItemClasses.h) and owned by its plan model or by its parent item.
//
// An item has its entry, a model-local ItemID and a stable UID, start and end dates, a value, a
// status set, a name, owners and payers, beneficiaries, one pay per year (items/core/ZQFnPay.h),
// child items, links to other cases and its settings text of Name=Value lines, through which every
// class persists its own fields (EncodeSpecProps / DecodeSpecProps).
//
// Items are made only through the registry: TItemClassInfo::Create constructs the object and then
// runs its AfterCreate step, the part of construction that needs the finished object (registering
// the item in its model's indexes; a family adds its own steps there). Constructors therefore take
// a TItemCreateKey that only the registry can make.
//
// Ownership: an item owns its children, its pays, its beneficiary and disposition records, its
// settings text, its owner and payer lists, its UID links and its contribution list; it borrows
// its entry, its parent, its model, its fixed owner and its Ownership child (one of its own
// children). TFinItemList, TPaysList and TBenefList are views that free nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

class TModelData;
class TFinItem;
class TMortgage;

// ---------------------------------------------------------------------------------------------
// Enumerations

enum TItemStatus : std::uint8_t { isChanged, isDirty, isToDo, isWebChanged, isBeingDeleted };
using TItemStatusSet = TSmallSet<TItemStatus, std::uint8_t>;

enum TSpecialExcludedState : std::uint8_t { SSUndefined, SSNotExcluded, SSExcluded };
enum TInflApplied : std::uint8_t { IA_None, IA_No, IA_Yes };
enum TNewBenef : std::uint8_t { nbNever, nbAlways, nbIfNone, nbFirstDead };

// Called for every pay added to an item.
using TOnNewPayHandler = std::function<void(TFinItem* FinItem, TPay* Pay)>;

// One expense that a loan may finance.
struct TFinExpRec {
  std::string Hash;
  bool IsPrimary = false;
  TDateTime Date = 0;
  double NomVal = 0;
  double Value = 0;
  std::int32_t RuleNo = 0;
  double RuleVal = 0;
};
using TFinExpAr = std::vector<TFinExpRec>;

// ---------------------------------------------------------------------------------------------
// Views

// A list of items; frees nothing.
class TFinItemList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  TFinItem* Get(int Index) const;
  TFinItem* operator[](int Index) const { return Get(Index); }
  void Put(int Index, TFinItem* Item);
  int Add(TFinItem* Item);
  void Insert(int Index, TFinItem* Item);
  void Delete(int Index);
  // Removes the first occurrence; its position or -1.
  int Remove(const TFinItem* Item);
  // Removes the last occurrence, looked for from the end; its position or -1. For lists that
  // hold an item once and lose their items mostly from the end, as the model's indexes do when a
  // plan is freed.
  int RemoveLast(const TFinItem* Item);
  int IndexOf(const TFinItem* Item) const;
  void Move(int From, int To);
  void Clear() { fItems.clear(); }
  std::vector<TFinItem*>::const_iterator begin() const { return fItems.begin(); }
  std::vector<TFinItem*>::const_iterator end() const { return fItems.end(); }

private:
  std::size_t Check(int Index) const;
  std::vector<TFinItem*> fItems;
};

// A list of beneficiary records; frees nothing (the item that holds it frees the records, as a
// rule through TFinItem::ClearBenefs; whoever fills a temporary list frees its records).
class TBenefList {
public:
  explicit TBenefList(TFinItem* finItem = nullptr) : FinItem(finItem) {}
  virtual ~TBenefList() = default;
  TBenefList(const TBenefList&) = delete;
  TBenefList& operator=(const TBenefList&) = delete;

  std::int32_t i = 0;
  // The item the list belongs to; nil for a temporary list.
  TFinItem* FinItem = nullptr;

  int Count() const { return static_cast<int>(fItems.size()); }
  TBenef* Get(int Index) const;
  TBenef* operator[](int Index) const { return Get(Index); }
  void Put(int Index, TBenef* Item);
  int Add(TBenef* Item);
  // Removes the entry (the record is not freed).
  void Delete(int Index);
  void Clear() { fItems.clear(); }
  int IndexOf(const TBenef* Item) const;
  // The first record of that participant (the same object); nil when none.
  TBenef* FindByParticipant(const TParty* Party) const;
  // The first record whose participant has the ID of Party; records without a participant never
  // match. Nil when none.
  TBenef* Find(const TParty* Party) const;
  std::vector<TBenef*>::const_iterator begin() const { return fItems.begin(); }
  std::vector<TBenef*>::const_iterator end() const { return fItems.end(); }

protected:
  std::vector<TBenef*> fItems;
};

// The disposition records of an item, kept in ascending DspDate. Records of one date keep the
// order in which they were added, so that "the last disposition" of a date is always the same.
class TDSPBenefList : public TBenefList {
public:
  using TBenefList::TBenefList;

  // Appends the record and sorts the list by date; the index at which it was appended.
  int Add(TBenef* Item);
  // Frees the records whose year lies in YearFrom..YearTo: the year of the date, one less for a
  // gift (DSPGIVE), which takes effect in the year before its date. Whether any record went.
  bool DeleteBenefFromToDate(std::int32_t YearFrom, std::int32_t YearTo);
  // Frees every record after the first final disposition (any type but DSPNONE and DSPGIVE).
  void Notify();
};

// The settings text of an item: Name=Value lines, names compared without regard to case.
class TFinItemSplecProps : public TStringList {
public:
  std::int32_t i = 0;
  TFinItem* FinItem = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The item base

class TFinItem {
public:
  // Construction step 6 of the virtual constructor (slot 6): the fields as the item base starts
  // them. Only the registry can make the key; AfterCreate then finishes the item.
  TFinItem(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  virtual ~TFinItem();
  TFinItem(const TFinItem&) = delete;
  TFinItem& operator=(const TFinItem&) = delete;

  // The descriptor of TFinItem.
  static TItemClass ClassInfo();
  // The descriptor the registry made this object for (for a placeholder row: the row's class,
  // though the object is of the nearest built base).
  TItemClass ItemClass() const { return fClass; }

  // ---- fields, in declared order ----
  bool fInflFromStart = false;
  bool fIns_EndDateModified = false;
  bool FIns_IsInsMode = false;
  TDateTime fdtEnd = 0;
  TDateTime fdtStart = 0;
  std::string fAccounts;
  std::unique_ptr<TDSPBenefList> fDSPBenefList;
  TSpecialExcludedState fIsSpecialExcluded = SSUndefined;
  bool StoreManualValues = false;
  TInflApplied fInflApplied = IA_None;
  std::int32_t FItemID = 0;
  std::uint32_t FUID = 0;
  TEntry* oEntry = nullptr;
  TFinItem* FParent = nullptr;
  bool FUseParentOwners = false;
  bool FSandboxed = false;
  bool FisExclude = false;
  TParticipant* FFixedOwner = nullptr;
  double fValue = 0;
  TItemStatusSet fStatus;
  std::string FName;
  std::unique_ptr<TBenefList> lBenefs;
  std::unique_ptr<TBenefList> lBenefsAct;
  std::unique_ptr<TPaysList> lPays;
  std::unique_ptr<TFinItemSplecProps> lSpecProps;
  TDateTime dtUserStart = 0;
  TDateTime dtUserEnd = 0;
  bool StartLocked = false;
  bool Endlocked = false;
  TFPay FPay = FP_ENTRY;
  bool UseGovInflRate = false;
  bool UseMaxRate = false;
  double MaxRate = 0;
  TDateTime dtMaxEnd = 0;
  TFinItemList Children;            // owned: the item frees its children
  TFinItem* Ownership = nullptr;    // borrowed: one of the children
  TOnNewPayHandler fOnNewPayHandler;
  TDateTime dtfYearEnd = 0;
  TModelData* md = nullptr;
  bool JustImported = false;
  bool AlreadyExported = false;
  std::unique_ptr<TItemOwners> ItemOwners;
  std::unique_ptr<TSharesList> ItemPayers;
  std::unique_ptr<TUIDLinkList> UidLinks;
  std::string AUTOWDORD;
  bool ReaddToBalance = false;
  bool AddedToReport = false;
  bool ItemASSETAUTOWD = false;
  bool ItemRETAUTOWD = false;
  std::int32_t WDSTART = 0;
  std::unique_ptr<TIndDblList> AdditionalDoubleList;
  std::unique_ptr<TIndDblList> fContribPercentByYear;
  bool ToBeDeletedAfterWebImport = false;

  // ---- properties ----
  std::int32_t ItemID() const { return FItemID; }
  void SetItemID(std::int32_t v) { FItemID = v; }
  std::uint32_t UID() const { return FUID; }
  void SetUID(std::uint32_t v) { FUID = v; }
  TEntry* Entry() const { return oEntry; }
  TFinItem* Parent() const { return FParent; }
  std::string Name() const { return GetName(); }
  TPaysList* Pays() const { return lPays.get(); }
  TFinItemSplecProps& SpecProps() const { return *lSpecProps; }
  bool UseParentOwners() const { return FUseParentOwners; }
  void SetUseParentOwners(bool v) { FUseParentOwners = v; }
  // The item or one of its ancestors is sandboxed.
  bool Sandboxed() const;
  // The item or one of its ancestors is excluded from the projection.
  bool isExclude() const;
  // Excludes or includes the item and its children; see TFinItem::SetExcludeTree.
  void SetisExclude(bool Value);
  TParticipant* FixedOwner() const { return FFixedOwner; }
  double Value() const { return fValue; }
  void SetValue(double v) { fValue = v; }
  std::int32_t PartyId() { return GetPartyId(); }
  bool Ins_IsInsMode() const { return FIns_IsInsMode; }
  void SetIns_IsInsMode(bool v) { FIns_IsInsMode = v; }
  TBenefList* BenefsAct() { return GetBenefsAct(); }
  bool ComplexExportToZOLT() const { return oEntry && oEntry->ComplexExportToZOLT(); }
  TFinItem* AutoPayDownEntry() const { return GetAutoPayDownEntry(); }
  bool AddToBalance() const { return GetAddToBalance(); }
  bool OnlyLastYearPayment() const;
  bool ShowActTdyGraph() const;
  int EnabledPaysCount() const;
  TItemStatusSet Status() const { return fStatus; }
  // Stores the set; a default child that is never stored carries its isChanged bit into its
  // parent's setting "<EntryID>_CHANGED".
  void SetStatus(TItemStatusSet Value);
  std::uint32_t ExternalItemUID() const;
  void SetExternalItemUID(std::uint32_t Value);
  TDateTime dtEnd() const { return fdtEnd; }
  void SetdtEnd(TDateTime v) { fdtEnd = v; }
  TDateTime dtStart() const { return fdtStart; }
  void SetdtStart(TDateTime v) { fdtStart = v; }
  const std::string& Accounts() const { return fAccounts; }
  void SetAccounts(const std::string& v) { fAccounts = v; }
  // Whether some pay grows its value (worked out on first read).
  TInflApplied InflApplied();

  // ---- the 74 virtual operations, in slot order ----
  // A derived class that overrides one calls the base first unless its own rules say otherwise.

  // 1. Read BenefsAct: builds the active beneficiaries on first use; an override keeps the list
  //    owned by the item and returns the same list until what it derives from changes.
  virtual TBenefList* GetBenefsAct();
  // 2. Read Name: FName with the French vehicle labels and the confidential forms; an override
  //    keeps the confidential forms (no personal text in a confidential model).
  virtual std::string GetName() const;
  // 3. Read AddToBalance: true; an override answers false only for items the balance must skip.
  virtual bool GetAddToBalance() const;
  // 4. Read AutoPayDownEntry: nil; an override returns a child it owns or nil.
  virtual TFinItem* GetAutoPayDownEntry() const;
  // 5. Whether a party's contributions are ticked ("ContribChecked<ID>"); -1 asks for any party
  //    of the item's owners (the first non-empty owner list up the parent chain). An override
  //    keeps the -1 form.
  virtual bool ContribChecked(std::int32_t PID) const;
  // 6. Create, second half: registers the item in its model's indexes. An override calls the
  //    base first; it runs once, right after the constructors, before anyone sees the item.
  virtual void AfterCreate();
  // 7. Copies another item (settings text, dates, value, name, accounts, status, beneficiaries,
  //    pays, owners), then DecodeSpecProps. An override calls the base first and copies only
  //    fields that do not live in the settings text.
  virtual void Assign(const TFinItem* fiSrc);
  // 8. Told after Clone attached the cloned children; base does nothing.
  virtual void AfterChildrenAssigned();
  // 9. A deep copy through the registry into mdTo (nil: the own model); the clone carries the
  //    UID and "ClonedFromItemID". An override must still return a registry-made item.
  virtual std::unique_ptr<TFinItem> Clone(TModelData* mdTo, bool CopyIDs);
  // 10. Reads the fields from the settings text; never raises (bad numbers read as defaults).
  virtual void DecodeSpecProps();
  // 11. Writes the fields into the settings text; a key keeps its line position once it exists.
  virtual void EncodeSpecProps();
  // 12. Renames the item, also in the report names.
  virtual void SetName(const std::string& Value);
  // 13. The last hook before the model frees the item.
  virtual void BeforeDelete();
  // 14. Tells the parent (AfterChildEdit) that the item changed.
  virtual void NotifyEdit();
  // 15. Ends an edit; result false when the edit must be refused.
  virtual bool FinishEdit();
  // 16. Forwards to every child.
  virtual void AfterMonthChanged();
  // 17. Whether a child of that entry may be created; base true.
  virtual bool CanCreateChild(TEntry* Entry);
  // 18. Told after a child was created; base does nothing.
  virtual void AfterChildCreated(TFinItem* FinItem);
  // 19. A child changed: NotifyEdit when this item has a parent (a top-level item absorbs it).
  virtual void AfterChildEdit(TFinItem* FinItem);
  // 20. A child was deleted: removes it from Children, AfterLoaded, NotifyEdit.
  virtual void AfterChildDelete(TFinItem* FinItem);
  // 21. After decoding (and after creation): the French settings when French is on. An override
  //     calls the base first and re-binds its role children here.
  virtual void AfterLoaded();
  // 22. A new item with its owners, after it is attached to its parent.
  virtual void AfterNewCreated(TSharesList* slOwners);
  // 23. After the item was included or excluded.
  virtual void AfterIncludeExclude();
  // 24. Whether the item has its own details panel; base false.
  virtual bool CustomDetails();
  // 25. Whether the details panel shows for a year; base CustomDetails.
  virtual bool ShowCustomDetailsForYear(std::int32_t Year);
  // 26. The registered-plan classes that use this item (personal plans only).
  virtual TItemClassAr UsedByClasses();
  // 27. The display filter of a screen mode; later rules override earlier ones.
  virtual bool ShowForMode(TFormMode aMode);
  // 28. Moves the item's dates.
  virtual void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode);
  // 29. Moves the item's dates by years.
  virtual void ShiftDate(std::int32_t AYearStart, std::int32_t AYearEnd, TFinItem* CausedBy,
                         bool SoftMode);
  // 30. Moves the user dates.
  virtual void ShiftUserDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode);
  // 31. Field PropNo (from 1; -1 the whole text) of the year's pay Props as a number; 0 without.
  virtual double PropValByYear(std::int32_t Year, int PropNo);
  // 32. The year's pay Props; empty without a pay.
  virtual std::string PropByYear(std::int32_t Year);
  // 33. A parent's chance to make a child's default pays; true when it did. Base false.
  virtual bool CreateChildDefPays(TFinItem* Child, std::int32_t FirstYear);
  // 34. Told after ClonePay; base passes it on to the parent.
  virtual void OnPaysCloned(TFinItem* FinItem, TPaysList* ClonedPays);
  // 35. Value grown from the current year to Year by the rules of the pays in between;
  //     TPay::Val calls it. An override keeps Value unchanged when nothing grows.
  virtual double InflPayValX(std::int32_t Year, double Value);
  // 36. The owning party: the single principal owner, -1 for a joint item, else the first
  //     owner's ID; 0 without owners.
  virtual std::int32_t GetPartyId();
  // 37. Whether the party receives the item by will or transfer.
  virtual bool OwnedByWillOrTransfer(std::int32_t PartyID);
  // 38. Whether the party owns the item in a year.
  virtual bool OwnedByInYear(std::int32_t Year, std::int32_t PartyID);
  // 39. Moves the item to new owners: ChangeItemOwners.
  virtual void MoveTo(TSharesList* slOwners);
  // 40. Replaces the item's owners.
  virtual void ChangeItemOwners(TSharesList* slOwners);
  // 41. Whether the item may move to other owners.
  virtual bool CanMoveTo();
  // 42. Whether the owners pass on to the children; base false.
  virtual bool OwnersToChildren(TFinItem* ForcedChild);
  // 43. Builds the default beneficiaries on the ownership child (nbNever builds nothing), then
  //     writes them and decodes them again from the payers.
  virtual void SetDefBenef(TNewBenef Reset);
  // 44. May change a default beneficiary record or drop it (Benef becomes nil); base nothing.
  virtual void FilterBenef(std::unique_ptr<TBenef>& Benef);
  // 45. The latest end date allowed.
  virtual TDateTime MaxDtEnd();
  // 46. The value today: "CV" while the ownership child covers today, else 0.
  virtual double GetNowValue(bool Refresh);
  // 47. The expenses a loan may finance.
  virtual TFinExpAr ListFinancedExpenses(bool isLOF, bool ReduceBySell, bool FinAsset,
                                         bool FinAdds, const std::string& FinAddsHashes);
  // 48. Gives a financing loan its terms.
  virtual void SetMortgageProps(TMortgage* Mortgage);
  // 49. CanBeCreated(md, PartyID) is a class function: see TFinItem::CanBeCreated below and
  //     TItemClassInfo::CanBeCreated; a family gives its descriptor its own function.
  // 50. Clears the automatic pay-down.
  virtual void ClearAutoPayDown();
  // 51. Clears the automatic pay-down of a year.
  virtual void ClearAutoPayDownForYear(std::int32_t Year);
  // 52. Applies an automatic pay-down; base uses nothing (UsedValue 0) and returns Value.
  virtual double SetAutoPayDown(double Value, std::int32_t Year, TParty* Party, double& UsedValue);
  // 53. Whether the item may be excluded or included.
  virtual bool CanBeExcludeInclude();
  // 54. True when a child's entry shows in the will mode.
  virtual bool IsWillAsset();
  // 55. Whether the item uses a portfolio allocation; base false.
  virtual bool UsedPA(std::uint32_t paUID);
  // 56. Forwards to the parent.
  virtual void PrepareToShow();
  // 57. Whether the item shows in a mode.
  virtual bool Visible(TFormMode Mode);
  // 58. Whether the item is a source of automatic withdrawals.
  virtual bool IsAutoWDItem(bool RetOnly);
  // 59. The age at which automatic withdrawals start.
  virtual std::int32_t GetAutoWDStartAge();
  // 60. Told before automatic pays of a child are cleared; base nothing.
  virtual void BeforeClearAutoWD();
  // 61. The trust tax year of a year for an entry based on its end date; base Year.
  virtual std::int32_t GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant* Party);
  // 62. The same for an entry based on its start date; base Year.
  virtual std::int32_t GQTaxYearForBasedOnStartDateEntry(std::int32_t Year, TParticipant* Party);
  // 63. The name in the account views.
  virtual std::string NameForCM();
  // 64. The second-level name in the account views.
  virtual std::string NameForCML2();
  // 65. Whether the item may be copied to another plan.
  virtual bool CanCopyTo();
  // 66. Whether the item may be copied within the plan; base false.
  virtual bool CanCopyToSameSolution();
  // 67. Whether the item takes part in the exported report levels.
  virtual bool CanPowerBILevels();
  // 68. The entry name of the terms item; base empty.
  virtual std::string GetTermsFinItemEntryName();
  // 69. The first child whose entry's panel is 80, else nil.
  virtual TFinItem* GetBeneficiariesFinItem();
  // 70. Applies the manual owner changes.
  virtual void ApplyManualOwners();
  // 71. The largest of DefValue and each owner's age in the current year.
  virtual std::int32_t CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue);
  // 72. The item's value in a year.
  virtual double ValueInYear(std::int32_t Year);
  // 73. The item whose panel shows for an account.
  virtual TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                           TFinItem*& FinItemToShow);
  // 74. Adds each pay's FullVal into cf at the pay's year; base leaves add and
  //     aInitialPaymentVal alone. IRR calls it.
  virtual void PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary& add,
                                double& aInitialPaymentVal, bool aForIRR);

  // Slot 49, the class function: an objection text against creating an item of this class for a
  // party, empty for none.
  static std::string CanBeCreated(TModelData* md, std::int32_t PartyID);

  // ---- parent link ----
  // Moves the item under a new parent (removed from the old parent's Children, appended to the
  // new one's). Ownership of the object moves with it: the caller hands an item that it or the
  // old parent held to the new parent, which frees it.
  void SetParent(TFinItem* Value);
  // Hands a free item to this one as its last child (SetParent on an item nobody owns).
  TFinItem* AdoptChild(std::unique_ptr<TFinItem> Child);
  // Removes a child from Children and hands it to the caller.
  std::unique_ptr<TFinItem> ExtractChild(TFinItem* Child);

  // ---- pays (items/core/ZQFnFinItem_Pays.cpp) ----
  bool FindPayByYearX(std::int32_t Year, int H, int& Ind) const;
  TPay* PayByYear(std::int32_t Year) const;
  TPay* PayByYearEx(std::int32_t Year);
  bool PayByYearExists(std::int32_t Year) const { return PayByYear(Year) != nullptr; }
  TPay* GetFirstEnabledPay() const;
  std::int32_t GetLastPayYear() const;
  std::int32_t GetLastNonZiroPayYear() const;
  double NomValByYear(std::int32_t Year) const;
  double FullValByYear(std::int32_t Year) const;
  // Takes the pay; returns its index. Without a pays list the pay is freed and -1 returned.
  int AddPay(std::unique_ptr<TPay> Pay);
  // Gives the item pays in their saved form, as loaded: the item's list makes them when it is
  // first used (TSavedPays). The item must hold a pays list.
  void KeepSavedPays(std::unique_ptr<TSavedPays> Saved);
  void DeletePay(int Index);
  void DeletePayByYear(std::int32_t Year);
  void ClearPays(int From = 0);
  void ClearPayProps(int From = 0);
  void ZeroPays(int From, bool ClearPayers);
  void ClearPaysFromYear(std::int32_t FromYear);
  void ClearPaysFromYearToYear(std::int32_t FromYear, std::int32_t ToYear);
  void CreateDefPays(std::int32_t FirstYear);
  void ClonePay(int Ind, int Times, int Freq, bool CloneNode, bool Clear);

  bool FullEndYear() const;
  bool ProrateEndYear() const;
  double AccountValue(const std::string& AccountName, bool SoftCompare) const;
  double IRR();

  // ---- fiscal calendar ----
  TDateTime ToFinDate(TDateTime dt);
  TDateTime FromFinDate(TDateTime dt);
  TDateTime FromFinDateX(TDateTime dt);
  void InitFinYearEnd();
  static TDateTime EncodeFinYearEnd(int FinYearEndMonth, int FinYearEndDay);
  static TDateTime ConvertToFinDate(TDateTime dt, int endM, int endD);
  static TDateTime ConvertFromFinDate(TDateTime dt, int endM, int endD);
  static TDateTime ConvertFromFinDateX(TDateTime dt, int endM, int endD);
  static TDateTime ConvertToFinDateGQ(TDateTime dt, int endM);

  // ---- class functions for the model ----
  static bool IsMulti(const TEntry* Entry, const TSharesList* slOwners);
  static void SumItems(const TFinItem* fi1, const TFinItem* fi2, TFinItem* fiSum);

  // ---- settings text (items/core/ZQFnFinItem_Settings.cpp) ----
  // Fills the settings from the entry's default lines ("_" lines without their first character).
  void InitSpecProps();
  // Whether the entry marks the key read-only (a default line "_<key>=").
  bool SpecPropReadOnly(const std::string& s) const;
  // A key, replaced by its French variant "FR_<key>" while French is on and that is not empty.
  std::string GetSpecProp(const std::string& SpecPropName) const;
  // Writes the French values of the item's entry under "FR_<key>".
  void LoadFrenchSpecProps();

  // ---- contributions ----
  // (items/core/ZQFnFinItem_Contrib.cpp) Whether the item takes a party's automatic contributions
  // ("ContribChecked<ID>", 0 or 1), the percent of them it takes ("ContribPercent<ID>"), its order
  // among the items ("ContribOrder<ID>"), and percents of single years that differ from the
  // general one (fContribPercentByYear, under the key year + party ID x 100000).
  double ContribPercent(std::int32_t PartyID) const;
  void ContribOrder(std::int32_t PartyID, std::string& Order) const;
  // 0 while the party is not checked; else the year's own percent when one is stored, else the
  // general percent.
  double GetContribPercentByYear(std::int32_t Year, std::int32_t PartyID) const;
  // Stores the year's percent, or drops it when it equals the general percent.
  void SetContribPercentByYear(std::int32_t Year, std::int32_t PartyID, double Value);
  static std::int32_t ContribPercentByYearKey(std::int32_t Year, std::int32_t PartyID) {
    return Year + PartyID * 100000;
  }
  void SetContribPercent(std::int32_t PartyID, double Value);
  void SetContribChecked(std::int32_t PartyID, bool Value);
  void SetContribOrder(std::int32_t PartyID, const std::string& Order);
  // Deletes every "ContribPercent..." and "ContribChecked..." line; the order lines stay.
  void RemoveContribChecked();
  // Marks the item changed and records its edit in the model's change log.
  void SetChanged();

  // ---- owners ----
  // Walking up from the item, the first non-empty ItemOwners; the top item's list (nil or empty)
  // when none.
  static TSharesList* FindItemOwners(const TFinItem* Item);

  // ---- beneficiaries ----
  // (items/core/ZQFnFinItem_Benefs.cpp) Records live in the settings text: "Benef" the
  // beneficiaries, "BenefManOwn" the manual owner changes, in the list text form: the records'
  // TBenef::Encode texts joined by "/".

  // The beneficiaries, decoded from the payers and "Benef" on first read (StrToBenefs(true, false)).
  TBenefList* Benefs();
  // The dispositions, decoded on first read.
  TDSPBenefList* lDSPBenefList();
  // Rebuilds lBenefs: from "Benef" alone, or (CheckPays) one record per payer participant of the
  // pays (status 1, 2, 3 or 40) and per successor they name, each with its content from "Benef";
  // UseDefaults takes a party's records from its estate item. Drops the active beneficiaries.
  void StrToBenefs(bool CheckPays, bool UseDefaults);
  // Writes "Benef" from Benefs (an empty list removes the key).
  void BenefsToStr();
  // Empties lst (its records freed; a nil lst becomes a new list linked to FinItem), then appends
  // one record per "/"-piece of str, its participants found by ID in Parties.
  static void StrToBenefsX(const TParticipantList& Parties, const std::string& str,
                           std::unique_ptr<TBenefList>& lst);
  static void StrToBenefsX(const TParticipantList& Parties, const std::string& str, TBenefList& lst);
  // The list text form of lst; empty for nil or an empty list.
  static std::string BenefsToStrX(const TBenefList* lst);
  // Frees every record (from the last) and empties the list; nothing for nil.
  static void ClearBenefs(TBenefList* lst);
  // The same; a nil lst becomes a new empty list linked to FinItem.
  static void ClearBenefs(std::unique_ptr<TBenefList>& lst, TFinItem* FinItem);
  // Frees lBenefs / lBenefsAct with their records.
  void ClearBenefsX();
  void ClearActBenefsX();
  // Removes "DSP", frees the dispositions and their list, and decodes them anew (an empty list).
  void ClearAndFreeDSPBenefList();

  // ---- ownership, exclusion and dispositions ----
  // Rebuilds ItemOwners, whose shares are owner flags (1 owner only in a later year, 2 owner,
  // 4 joint principal owner): an asset header gathers its children's owners and "SHOWFOR"; a
  // top-level item or one directly under a header takes its fixed owner, else the payers of its
  // ownership child, else slOwners. A result of only the non-party keeps the previous owners.
  // A header parent then rebuilds its own list.
  void SaveOwnership(const TSharesList* slOwners);
  // Runs TPay::FixPayers (YearEnd false) on every pay.
  void FixPayers(const TBenefList* ABenefs, const TFinItem* FinItem);
  // A pay of exactly two principals: the one first in the participant order gets the model's
  // Share1, the other the rest.
  void SetJointPayers(TPay* Pay);
  // The first unbroken run of the item's own pays with a payer of PartyID (-1: a principal);
  // YearFrom and YearTo 0 and PRPartyID -1 when none.
  void GetYearsOwned(std::int32_t PartyID, std::int32_t& YearFrom, std::int32_t& YearTo,
                     std::int32_t& PRPartyID);
  // Some ownership pay from the second one on gives the party exactly 100.
  bool OwnedOnlyByPartyInAnyYear(std::int32_t PartyID);
  // Excluded by the special rules (cached; "SpecialInclude" re-includes outside quick plans).
  bool IsSpecialExcluded();
  // Writes "SpecialInclude" ("0" to keep the item excluded, "1" to include it) and drops the
  // cache.
  void SetIsSpecialExcluded(bool Value);
  bool CanBeSpecialExcludeIncludeForPostQPlan();
  void ClearOwnershipBenefs();
  // Joint tenancy in a year: "JTWROS", overridden by "JTWROS<year>" for the years from the
  // current year to Year.
  bool GetIsJTWROS(std::int32_t Year);
  void SetIsJTWROS(std::int32_t Year, bool Value);
  // Records a manual change of owners from Year in "BenefManOwn" and applies it.
  void AddManualOwners(std::int32_t Year, const TSharesList* slNewOwners);
  // Replaces the links of the same kind by this one.
  void SetUidLink(std::unique_ptr<TUIDLink> UidLink);
  // The US mark of the item's owners (kept on the ownership child; under a business on the
  // business's ownership child, and read-only there).
  bool US();
  void SetUS(bool Value);
  bool USReadonly();

  // Dispositions ("DSP" records and their "DSPSh" shares).
  // YearFrom -1 drops every disposition, else those of YearFrom to YearTo; then a copy of Benef
  // (when given) joins the list, and the list is written back.
  void EncodeDisp(const TBenef* Benef, std::int32_t YearFrom, std::int32_t YearTo);
  // The disposition in force from YearFrom (a gift counts in the year before its date; -1: the
  // last one) copied into Benef; Benef is reset when there is none.
  void DecodeDisp(TBenef* Benef, std::int32_t YearFrom);
  // The first disposition from YearFrom on (-1: the last one), gifts by their own year.
  void GetNextDispForYear(TBenef* Benef, std::int32_t YearFrom);
  // One record's text (without the trailing "|") and its shares' text in sSh.
  std::string EncodeDispX(const TBenef* Benef, std::string& sSh) const;
  void DecodeDispX(TBenef* Benef, const std::string& sDSP, const std::string& sDSPSh) const;
  // Decodes "DSP" and "DSPSh" once; records dated outside the item's period are dropped.
  void DSPStrToBenefs();
  // Writes the decoded list back to "DSP" and "DSPSh".
  void DSPBenefsToStr();
  // Takes another item's "DSP" and "DSPSh"; the list is decoded again on next use.
  void CopyDSPBenef(const TFinItem* srcFinItem);
  // The entry's "DSP" is "x": records without a disposition are written too.
  bool SaveDSPNone() const;
  bool DeleteDSPBenefParticipant(std::int32_t ParticipantID);
  bool DeleteDSPBenefAfterDate(TDateTime Date);
  void ClearDSPBenefList();
  // The trust distribution "GQDISTR" (nil Benef removes it).
  void EncodeDistr(const TBenef* Benef);
  void DecodeDistr(TBenef* Benef) const;

private:
  // Flags 4 for each of two or more owners, else 2.
  static void OwnerFlagsFromShares(const TSharesList* slOwners, TSharesList& Flags);
  void PushNewOwners(const TSharesList* slOwners);
  void SetExcludeTree(bool Value);
  TFinItem* USHolder();
  void FindDisp(TBenef* Benef, std::int32_t YearFrom, bool GiftYearBefore);

public:

  // ---- the editing lifecycle ----
  // Fits the pays to the item's period by the entry's PayType and PayStart: fills the years
  // before the first and after the last pay, drops pays outside the period (not in soft mode),
  // repairs payers after a life-expectancy change, fixes payers and enables the pays in range.
  void AdjustPays(const TBenefList* ABenefs, bool SoftMode, bool ForceAdjust);
  // After an editor stored the item's controls: moves the period to the enabled pays, or fits
  // the pays to the period.
  void AdjustOnStoreControls(TFinItem* ParentItem);
  // The latest life expectancy among the active beneficiaries (principals only with PrincOnly).
  TDateTime MaxLifeExp(bool PrincOnly);
  // The earliest birthday among the owners (principals only with PrincOnly).
  TDateTime MinCrDate(bool PrincOnly);
  // Marks or clears the web-import change; a new mark sets the model's "ChangedOnWebImport".
  void SetWebChanged(bool Value);
  // The item or a descendant carries the web-import change.
  bool ItemWebChanged() const;
  // Makes the default children of the entry that are never stored and not there yet.
  void CreateStoreType0Children();
  // The child that carries the item's terms (made when missing); the item itself without a
  // terms entry name; nil when no child entry has that name.
  TFinItem* GetTermsFinItem();
  // The item or an ancestor has "InsIndependentDate" = "1".
  bool Ins_IndependentEndDate() const;
  bool Ins_EndDateModified() const;
  void SetIns_EndDateModified(bool Value);

private:
  // "ISCHANGED": "1" sets isChanged, "0" clears it.
  void DecodeIsChanged();

public:
  // Sets isChanged (through SetStatus), then lets a stored "ISCHANGED" win.
  void MarkChanged();
  // Clears isChanged unless a stored "ISCHANGED" is "1", in one SetStatus.
  void MarkUnchanged();

  // ---- presentation, names and accounts ----
  // How a yearly series may be entered in the graph editor: single occasional amounts, a
  // repeated value, values interpolated between nodes. Class-scoped, so that the enumerators
  // never meet the chart series kinds of the same names.
  enum TLPSeriesType : std::uint8_t { stOccasional, stRepeated, stInterpolated };
  using TLPSeriesTypeSet = TSmallSet<TLPSeriesType, std::uint8_t>;

  // The audio clips that AudioHelp offers in place of the entry's own clip.
  static constexpr const char kAudioHelpBequests[] = "Bequests.mp3";
  static constexpr const char kAudioHelpSpousalPlan[] = "SpousalRRSP.mp3";
  static constexpr const char kAudioHelpClassAssetBuy[] = "ClassAssetBuy.mp3";

  // Removes "Visible", then writes "0" when aVisible is false; aClearPays frees every pay.
  void SetVisible(bool aVisible, bool aClearPays);
  // The children whose entry is shown in some form mode.
  int VisibleChildrenCount() const;
  // The children whose entry's I_T is above 9 (default and secondary entries).
  int SecondaryChildrenCount() const;
  // The user may rename the item: an entry type other than 0 and I_T below 10 or 200 to 209.
  bool CanEditName() const;
  // Report texts (settings "RPTTXT_...") of the item and of its whole subtree quote NewName
  // where they quoted OldName (ignoring case); nothing when the two are equal.
  void ReplaceRptName(const std::string& OldName, const std::string& NewName);
  // Puts the account expression into Accounts (in place of the expression of the same account,
  // else at the end) or takes that account out. Disabling "TI_CG", "TI_CGL" or "TI_CGD" also
  // disables the same account with "50" behind it.
  void EnableAccount(const std::string& Account, bool Enable);
  // EnableAccount with the entry's own expression of the account (Account when it has none).
  void EnableEntryAccount(const std::string& Account, bool Enable);
  // The last child whose Accounts text contains sAcc; nil when none (or sAcc is empty).
  TFinItem* FindChildWithAccount(const std::string& sAcc) const;
  // The primary bank account of a person or of the couple (the trust product has its own).
  bool IsPrimaryAccount() const;
  // The audio clip the item's editor offers; empty for none.
  std::string AudioHelp();
  // How the graph editor enters the series of an entry panel. A panel outside the known ones
  // leaves GraphPayType, CanChangeRange, SeriesTypeSet and MinY as they are; Repeatable is
  // always set: the series type set is exactly [stOccasional].
  static void TypeRangeSet(int Panel, TGraphPayType& GraphPayType, bool& CanChangeRange,
                           TLPSeriesTypeSet& SeriesTypeSet, int& MinY, bool& Repeatable);
  // The series types alone, for a shorter list of panels; other panels leave the set alone.
  static void GetSeriesTypeSet(int Panel, TLPSeriesTypeSet& SeriesTypeSet);

  // ---- auto pay-down and financing ----
  // (items/core/ZQFnFinItem_Financing.cpp) Automatic pay-down: the recalculation repays a debt
  // from a party's surplus cash, party by party in an order; the item keeps the settings
  // ("AUTOPD" records "ID:flag:order;" in the corporate and trust products, "ContribChecked<ID>"
  // in the personal ones) and clears the pays it generated (Props "AUTOPD"). Financing: a
  // purchase lists the expenses a loan may finance (its own value, selected additions), creates
  // a financing loan from its entry's child entries and gives the loan its terms and owners.

  // Automatic pay-down is on for the party (-1: for any party): in the personal products its
  // "ContribChecked", else a record of "AUTOPD" with flag "1" whose participant exists and has
  // TAX_LIABAUTOPD 1.
  bool GetPartyAutoPayDown(std::int32_t PartyID);
  // The order of the party's "AUTOPD" record; 99 without one (or without a readable order).
  std::int32_t GetPartyAutoPayDownOrder(std::int32_t PartyID);
  // Replaces the party's "AUTOPD" record: the other parties' records keep their order and the
  // party's new record comes last.
  void SetPartyAutoPayDown(std::int32_t PartyID, bool AutoPayDown, std::int32_t Order);

  // The first child, in child order, that is a mortgage, a line of credit or a reverse mortgage
  // and is not excluded; nil when none.
  TFinItem* FindFinancing();
  // The loan types of TypesToCheck that the entry's child entries can finance.
  TLoanTypeSet FindFinancingTypes(TLoanTypeSet TypesToCheck);
  // Creates a financing loan of that type under the item from a child entry of its entry, owned
  // as the item's ownership is; nil when no entry fits or the item has no owners to give.
  TFinItem* CreateFinancing(TLoanType LoanType);
  // Some child entry of the item's entry has an item class that is (or derives from) aClass.
  bool HasChildOfClass(TItemClass aClass) const;

  // ---- yearly values and withdrawal settings ----
  // A new pay of Year with NomVal Val and the item's "RuleNo" / "RuleVal". Beside other pays it
  // copies rule, rate, Props and payers from its neighbour (the pay before it, or the one after it
  // when it goes first); as the first pay it takes LastPayProps and is paid by OwnerID at 100, or,
  // for OwnerID 0 or less, by the model's principals sharing 100 percent.
  TPay* CreatePay(std::int32_t Year, double Val, std::int32_t OwnerID,
                  const std::string& LastPayProps);
  // The pay of Year (made when missing) gets NomVal Value, is enabled and, when the item's
  // PartyId names a participant, is paid by that participant alone. Nothing without pays list.
  void SetNomValByYear(std::int32_t Year, double Value);
  // Adds Value to the NomVal of the pay of Year (made when missing); payers stay as they are.
  void AddNomValByYear(std::int32_t Year, double Value);
  void ClearPayValForYear(std::int32_t Year);
  double SumAllPaysNomVal() const;
  double SumAllPaysVal() const;
  // The sum of Props field PropNo (from 1) over all pays.
  double SumAllPaysProp(int PropNo) const;
  // Pays of years up to Year (and from FromYear unless it is -1): Val after the current year,
  // NomVal up to it.
  double SumPaysValByYear(std::int32_t Year, std::int32_t FromYear) const;
  // The party's part of the year's FullVal (FullYear) or Val; 0 without a pay of that year.
  double PayValByYearParty(std::int32_t Year, std::int32_t PartyID, bool FullYear) const;
  double PayNomValByYearParty(std::int32_t Year, std::int32_t PartyID) const;
  // Adds PayValByYearParty of every year from YearFrom to YearTo into dbl.
  void AddPartyValsToDblList(std::int32_t YearFrom, std::int32_t YearTo, std::int32_t PartyID,
                             TIndDblList& dbl) const;
  // The Index-th enabled pay (from 0); nil when there are not that many.
  TPay* GetEnabledPay(int Index) const;
  // The last enabled pay with NomVal above 0; nil when none.
  TPay* LastNonZiroPay() const;
  bool HasNonZeroPays() const;
  static bool HasPays(const TFinItem* FinItem);
  // The own pay of each year of Source's pays takes Source's NomVal times k.
  void CopyPaysVals(const TFinItem* SourceFinItem, double k);
  // Source's NomVal of Year replaces the leading run of own pays that shared one amount, or
  // every own pay with fCopyToAll.
  void CopyPayVal(const TFinItem* SourceFinItem, std::int32_t Year, bool fCopyToAll);
  // The entry's setting "ClearNewPayProps" is "1".
  bool ClearNewPayProps() const;
  // "PaysPattern" keeps year, NomVal, node and rule of every pay from YearFrom on
  // ("year:nomval:node:rule|" per pay), so that the pays can be given back after the dates moved.
  void SavePaysPattern(std::int32_t YearFrom);
  void RestorePaysPattern(std::int32_t YearFrom);
  // FinItem's pays take the properties of FromFinItem's pay of Year (its last pay for -1) unless
  // the user changed the amount since the last copy ("SETFROMSOURCEVAL"); without such a pay
  // FinItem loses its pays.
  static void SetPaysToTheLastSoursePay(TFinItem* FinItem, const TFinItem* FromFinItem,
                                        std::int32_t Year);
  // The yearly return on investment in percent: each year's cash flow over the investment made so
  // far; years without a positive investment get no entry.
  void ROI(TIntDblDictionary& iddROI);
  // "AUTOWDSTART", or the participant's own "AUTOWDSTARTP<ID>" when set.
  std::int32_t GetRetWDStartAge(const TParticipant* Participant);
  // The participant's birth year plus its start age; the item's start year without one.
  std::int32_t GetRetWDStartYear(const TParticipant* Participant);

protected:
  // Cached fiscal year end month and day (from dtfYearEnd, worked out first when 0).
  void FinYearEnd(int& endM, int& endD);

private:
  friend class TItemClassInfo;
  friend class TPay;
  friend class TPaysList;
  TItemClass fClass = nullptr;

  // Places the pay by its year as AddPay does; returns its index.
  int PlacePay(TPay* p);
  // The saved pays once made, placed by their years (no new-pay handler is called).
  void PlaceSavedPays(std::vector<std::unique_ptr<TPay>>& Pays);

  void FreeBenefRecords(TBenefList* list);
  static std::unique_ptr<TBenefList> CopyBenefList(const TBenefList* src, TFinItem* owner,
                                                   bool sameModel, TModelData* md);
};

// The object as a family class, or nil (a placeholder object of the nearest built base is not
// one). Class tests go through the descriptors; this is for calling the class's members.
template <class T>
T* ItemAs(TFinItem* Item) {
  return dynamic_cast<T*>(Item);
}
template <class T>
const T* ItemAs(const TFinItem* Item) {
  return dynamic_cast<const T*>(Item);
}

}  // namespace zq

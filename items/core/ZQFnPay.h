#pragma once
// The yearly payment record of a financial item (TPay) and the list of an item's pays (TPaysList).
//
// A pay is one year of an item: its nominal value, the growth rule that carries the value into
// later years, the parties that pay or own it (the pay is a share list of payers) and a free
// property text. Val prorates the nominal value to the part of the year the item covers and grows
// it by the item's inflation; SetVal and SetValTd invert those rules.
//
// Property texts come in two forms that item families choose between: a comma list of numbers
// (PropsVal), or spec records "kind:itemID:field3:...|" (GetPropsValueSpec and friends). A spec
// record is always written with the ID of its item and closed by "|", so that the same item finds
// it again; records written without an ID by older versions (an empty field 2) still match any
// item and take the item's ID on their next write.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFixedPool.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"

namespace zq {

class TFinItem;
class TPay;
class TBenefList;

// The sixteen pay flags; only PAY_NODE and PAY_ENABLED mean something, the others are copied.
enum TPayFlag : std::uint8_t {
  PAY_NODE, PAY_01, PAY_02, PAY_03, PAY_04, PAY_05, PAY_06, PAY_07,
  PAY_ENABLED, PAY_09, PAY_10, PAY_11, PAY_12, PAY_13, PAY_14, PAY_15
};
using TPayFlagSet = TSmallSet<TPayFlag, std::uint16_t>;

// Replaces a pay's own proration: (FromNow, Pay) -> rated value.
using TPayValRatedHandler = std::function<double(bool FromNow, TPay* Pay)>;

class TPay : public TSharesList {
public:
  // A pay of that year: NomVal 0, enabled, no payers, no item.
  explicit TPay(std::int32_t Year = 0) : iYear(Year) { Flags.Include(PAY_ENABLED); }
  ~TPay() override = default;

  // A plan holds a pay for every year of every item: they come from a pool of their own.
  static void* operator new(std::size_t n) { return TFixedPool<sizeof(TPay), alignof(TPay)>::Alloc(n); }
  static void operator delete(void* p, std::size_t n) noexcept {
    TFixedPool<sizeof(TPay), alignof(TPay)>::Free(p, n);
  }

  // A plan holds a pay for every year of its items: the members are laid out without gaps, and
  // the texts and the handler, empty for nearly every pay, take one pointer each.
  std::int32_t iYear = 0;
  std::int32_t fRuleNo = 0;
  double fNomVal = 0;
  double fRuleVal = 0;
  std::int32_t GraphType = 0;
  TPayFlagSet Flags;
  TSparseStr fProps;
  TFinItem* FinItem = nullptr;  // borrowed back link, set when the pay is added to an item
  double ManualVal = 0;
  TSparseStr ManualProps;
  std::unique_ptr<TPayValRatedHandler> fValRatedHandler;  // none while the pay prorates itself

  // ---- properties ----
  std::int32_t Year() const { return iYear; }
  // Sets the year and moves the pay within its item's list so that the list stays in year order.
  void SetYear(std::int32_t Value);
  double NomVal() const { return fNomVal; }
  void SetNomVal(double Value) { fNomVal = Value; }
  const std::string& Props() const { return fProps; }
  void SetProps(const std::string& Value) { fProps = Value; }
  std::int32_t RuleNo() const { return fRuleNo; }
  void SetRuleNo(std::int32_t Value);  // resets the item's InflApplied
  double RuleVal() const { return fRuleVal; }
  void SetRuleVal(double Value);       // resets the item's InflApplied
  bool Node() const { return Flags.Contains(PAY_NODE); }
  void SetNode(bool Value);
  bool Enabled() const { return Flags.Contains(PAY_ENABLED); }
  // Also copies the value into Enabled of every payer.
  void SetEnabled(bool Value);
  // The handler; an empty one when none is set.
  const TPayValRatedHandler& ValRatedHandler() const;
  void SetValRatedHandler(TPayValRatedHandler h);

  // The rated value from now, grown by the item's inflation (rule 5 pays are not grown).
  double Val() const;
  // The rated value of the whole year, grown by the item's inflation.
  double FullVal() const;
  // The rated value from now, not grown.
  double ValTd() const;

  // ---- construction and copying ----
  std::unique_ptr<TPay> Clone() const;
  // Payers, NomVal, Year (through its setter), RuleNo, RuleVal, Node, GraphType, Props, Flags.
  void Assign(const TPay* Pay);
  // As Assign without the year and the payers.
  void AssignProperties(const TPay* Pay);

  // ---- values ----
  // NomVal prorated to the part of the year the item covers, by the item's proration mode.
  double GetValRated(bool FromNow) const;
  // Sets NomVal so that Val comes within the tolerance of Value (secant search, at most 20 trials;
  // the last trial stays).
  void SetVal(double Value);
  // Sets NomVal from a value meant from now on, undoing the first- and last-year proration.
  void SetValTd(double Value);
  double InflVal() const;
  double InflToYearVal() const;
  // One year of growth of AValue by this pay's rule with the plan's inflation of InflYear - 1.
  double CalcInflVal(double AValue, std::int32_t InflYear) const;
  // The growth rule: RuleVal and AMaxRate in percent, InflRate a fraction.
  static double CalcInflVal(double AValue, std::int32_t RuleNo, double RuleVal, double InflRate,
                            bool AApplyMaxRate, double AMaxRate);

  // ---- payers and amounts (an amount is NomVal x share / 100) ----
  double PartyNomVal(std::int32_t PartyID) const;
  double PrincPartyNomVal() const;
  bool AllPayersAliveInYear(std::int32_t FutureYear) const;
  // Same number of payers and the same (party ID, share) pairs in any order.
  bool ComparePayers(const TPay* Pay) const;
  // Val becomes the sum of both pays' Val; Pay's payers are merged in.
  void AddPay(const TPay* Pay);
  TPayer* AddShare(TParty* Party, double Share) override;
  using TSharesList::AddShare;
  void AddAbsNomVal(TParty* Party, double AVal);
  void SetAbsNomVal(TParty* Party, double AVal);
  void AddPartyAbsNomVal(TParty* Party, bool Replace, double AVal);
  void AddOrSetPartyNomVal(TParty* Party, double AVal);
  void SetPayerVal(int iPayer, double AVal);
  void DelPayerNomVal(const TParty* Party);
  void DeductPayNomVal(const TPay* Pay, double ChNomVal, bool UseChNomVal);
  void AddPayNomVal(const TPay* Pay);
  void AddNomValAdjusted(double AddVal, const TPay* Pay);
  // Removes payers dead by the pay's year, passing their shares to the beneficiaries of their
  // records in ABenefs; a pay left without payers takes FinItem's owners. True when nobody died.
  bool FixPayers(const TBenefList* ABenefs, const TFinItem* FinItem, bool YearEnd);
  void FixJointPayers();

  // ---- property text ----
  // Field PropNo (from 1) of the comma list Props as a number; 0 when missing or not a number.
  double PropsVal(int PropNo) const;
  std::string GetPropsValueSpec(const std::string& SpecStr, int Num, const std::string& ItemID) const;
  void SetPropsValueSpec(const std::string& SpecStr, int Num, const std::string& Value,
                         const std::string& ItemID);
  void DeletePropsValueSpec(const std::string& SpecStr, const std::string& ItemIDStr);

private:
  double RatedBase(bool FromNow) const;
  double GrownByItem(double v) const;
};

// Pays an item was given in the form they were saved in, made only when the item's list of pays
// is first used: a large plan opens without making the hundreds of thousands of pays its items
// hold, and an item whose pays nobody looks at never makes them.
class TSavedPays {
public:
  virtual ~TSavedPays() = default;
  // Appends the pays in the order they were saved; each is complete (payers, flags, text) but
  // belongs to no item yet.
  virtual void Make(std::vector<std::unique_ptr<TPay>>& Pays) const = 0;
};

// An item's pays in ascending year. The list does not free its pays: the item that holds the
// list does (TFinItem::DeletePay, ClearPays and its destructor).
//
// A list may hold saved pays besides (TFinItem::KeepSavedPays): every use of the list makes
// them first and places them as TFinItem::AddPay would, without its handler, so that a caller
// never sees the list without them.
class TPaysList {
public:
  TPaysList() = default;
  TPaysList(const TPaysList&) = delete;
  TPaysList& operator=(const TPaysList&) = delete;

  std::int32_t ItemID = 0;

  int Count() const {
    Ensure();
    return static_cast<int>(fItems.size());
  }
  bool Empty() const {
    Ensure();
    return fItems.empty();
  }
  // Makes room for that many pays in all, so that adding up to them allocates nothing more.
  void Reserve(int Count) {
    Ensure();
    if (Count > 0) fItems.reserve(static_cast<std::size_t>(Count));
  }
  TPay* Get(int Index) const;
  TPay* operator[](int Index) const { return Get(Index); }
  void Put(int Index, TPay* Item);
  int Add(TPay* Item);
  void Insert(int Index, TPay* Item);
  // Removes the entry (the pay is not freed).
  void Delete(int Index);
  void Move(int From, int To);
  int IndexOf(const TPay* Item) const;
  // Removes every entry (the pays are not freed); saved pays not made yet are dropped.
  void Clear() {
    fSaved.reset();
    fItems.clear();
  }
  TPay* Last() const {
    Ensure();
    return fItems.empty() ? nullptr : fItems.back();
  }

  std::vector<TPay*>::const_iterator begin() const {
    Ensure();
    return fItems.begin();
  }
  std::vector<TPay*>::const_iterator end() const {
    Ensure();
    return fItems.end();
  }

  // True while saved pays wait to be made.
  bool HoldsSaved() const { return fSaved != nullptr; }

private:
  friend class TFinItem;

  void Ensure() const {
    if (fSaved) [[unlikely]]
      MakeSaved();
  }
  // Makes the saved pays and hands them to the item that holds the list.
  void MakeSaved() const;
  std::size_t Check(int Index) const;

  mutable std::vector<TPay*> fItems;
  mutable std::unique_ptr<TSavedPays> fSaved;
  TFinItem* fSavedFor = nullptr;
};

}  // namespace zq

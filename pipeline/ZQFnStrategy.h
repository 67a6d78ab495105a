#pragma once
// The strategy set of a plan model: five additional planning strategies that the user switches on
// and off. A strategy does not run inside the projection: switching it edits the plan itself (a
// disposition at death, the beneficiaries of a policy, a new residence, a participant's tax
// setting) and the next recalculation sees the edited plan. The set keeps which strategies are on
// in the model setting "strategies" (one character per strategy, "1" on, "0" off) and can read
// back from the plan which strategies are in force (UpdateFromModelChanges).
//
// Ownership: the model owns its set (TModelData::Strategy), the set owns its strategies. The
// strategies borrow the model and cache items of the plan (candidates, the principal residence
// and its replacement); a cached item that has left the plan since is looked up again rather
// than used.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TModelData;
class TParticipant;

// One parameter handed to a strategy by the windows: a whole number, a real or a text.
using TStrategyParam = std::variant<std::int32_t, double, std::string>;

// A strategy. The base keeps the switch and the two parameters and edits nothing.
class TAdditionalStrategy {
public:
  // Stores the ID (the position of the strategy's character in "strategies"), the caption and
  // the model; off, no start year, no amount.
  TAdditionalStrategy(std::int32_t aID, std::string aName, TModelData* aMd);
  virtual ~TAdditionalStrategy() = default;
  TAdditionalStrategy(const TAdditionalStrategy&) = delete;
  TAdditionalStrategy& operator=(const TAdditionalStrategy&) = delete;

  // ---- virtual operations, in slot order (the constructor, which holds a slot of its own
  //      between UpdateFromModelChanges and SetParams, is not virtual here) ----
  // Stores Value; edits the plan (ApplyToModel) only when the switch changes.
  virtual void SetActive(bool Value);
  // Store the parameter.
  virtual void SetStartYear(std::int32_t Value);
  virtual void SetValue1(double Value);
  // Carries the switch and the parameters into the plan; the base edits nothing.
  virtual void ApplyToModel();
  // Whether the strategy can apply to the plan at all; the base: always.
  virtual bool GetEnabled();
  // Reads back from the plan what is in force; the base reads nothing.
  virtual void UpdateFromModelChanges();
  // Takes parameters from the windows; the base takes none.
  virtual void SetParams(const std::vector<TStrategyParam>& arrParams);

  // ---- properties ----
  std::int32_t ID() const { return fID; }
  // Switched on and enabled.
  bool Active() { return fActive && GetEnabled(); }
  // The stored switch, whatever the plan allows.
  bool ActiveFlag() const { return fActive; }
  const std::string& Name() const { return fName; }
  std::int32_t StartYear() const { return fStartYear; }
  double Value1() const { return fValue1; }
  bool Enabled() { return GetEnabled(); }
  TModelData* Model() const { return md; }

protected:
  friend class TStrategy;
  std::int32_t fID = 0;
  bool fActive = false;
  std::string fName;
  std::int32_t fStartYear = 0;  // first year (downsizing); 0 = not set
  double fValue1 = 0;           // amount (downsizing)
  TModelData* md = nullptr;

  // The principals (nil when missing).
  TParticipant* Princ1() const;
  TParticipant* Princ2() const;
};

// A strategy over a list of candidate items of the plan, of which the user includes some.
class TAdditionalStrategyEntriesList : public TAdditionalStrategy {
public:
  using TAdditionalStrategy::TAdditionalStrategy;

  // Stores Value and always edits the plan, changed or not (the included items may have changed).
  void SetActive(bool Value) override;
  // The candidate list is not empty.
  bool GetEnabled() override;
  // Drops the candidate list; the next use rebuilds it.
  void UpdateFromModelChanges() override;
  // Builds the candidate list; here an empty one.
  virtual void FillPossibleEntries();

  bool GetItemIDIncluded(std::int32_t ItemID) const;
  // True adds the ID when absent; false removes its first occurrence.
  void SetItemIDIncluded(std::int32_t ItemID, bool Value);
  const std::vector<std::int32_t>& CheckedEntries() const { return fCheckedEntriesList; }
  // The candidates, built on first use (and again when one of them has left the plan).
  const TFinItemList& PossibleEntriesList();

protected:
  std::vector<std::int32_t> fCheckedEntriesList;
  TFinItemList fPossibleEntriesList;
  // Item IDs of the candidates, in list order, to tell a candidate still in the plan.
  std::vector<std::int32_t> fPossibleIDs;
  bool fPossibleBuilt = false;
  // Replaces the candidates by List.
  void SetPossible(const TFinItemList& List);
};

// "Split Income" (ID 0): pension income splitting between the two principals. Switching edits
// nothing; the tax-optimisation options of the model record say whether it is in force.
class TAdditionalStrategySplitPension : public TAdditionalStrategy {
public:
  using TAdditionalStrategy::TAdditionalStrategy;
  // The plan has a second principal.
  bool GetEnabled() override;
  // On when the model record's tax options split pensions (bits 1, 2 or 16, or 64 with two
  // principals).
  void UpdateFromModelChanges() override;
};

// "Donate Assets" (ID 1): the included assets are donated at their owner's death.
class TAdditionalStrategyDonate : public TAdditionalStrategyEntriesList {
public:
  using TAdditionalStrategyEntriesList::TAdditionalStrategyEntriesList;
  // The included candidates get a donation dated 31 December of their owner's death year; the
  // others lose a donation of that year (a donation of another year stays).
  void ApplyToModel() override;
  // A candidate is included exactly when its last disposition is a donation.
  void UpdateFromModelChanges() override;
  // The assets of the donation entries owned by a principal (or jointly) that last until the
  // owner's death.
  void FillPossibleEntries() override;

private:
  std::int32_t DeathYear(TFinItem* Item);
};

// "Insurance Policies to Estate" (ID 2): the included policies name no beneficiary, so the
// proceeds fall to the estate; the beneficiaries before the strategy are kept in the benefits
// child's setting "BeforeStrategyBenef" and given back when it is switched off.
class TAdditionalStrategyInsuranceToEstate : public TAdditionalStrategyEntriesList {
public:
  using TAdditionalStrategyEntriesList::TAdditionalStrategyEntriesList;
  void ApplyToModel() override;
  // A candidate is included exactly when none of its beneficiary records names a beneficiary.
  void UpdateFromModelChanges() override;
  // The policies (and their kinds) whose benefits child has a record for a principal.
  void FillPossibleEntries() override;
};

// "RRIF Over-Withdrawals" (ID 3): withdrawals from an income fund beyond its minimum, up to a
// target tax bracket, into a tax-free savings account. The participants' tax setting
// TAX_RRIFOVERWITHDRAWAL holds whether it is on.
class TAdditionalStrategyRRIFOverWithdrawals : public TAdditionalStrategy {
public:
  using TAdditionalStrategy::TAdditionalStrategy;
  // Switched off, the principals' TAX_RRIFOVERWITHDRAWAL become 0; then the base.
  void SetActive(bool Value) override;
  // A principal can have over-withdrawals.
  bool GetEnabled() override;
  // On when a principal's TAX_RRIFOVERWITHDRAWAL is 1.
  void UpdateFromModelChanges() override;

  // The party owns both a tax-free savings account and an income fund.
  static bool CanPartyHasRRIFOverWithdrawals(TModelData* md, const TParticipant* Party);
  // The taxable-income limit of the target bracket: over the federal thresholds T0, T1, ... of
  // Year (indexed by the plan's government inflation): Index 0 to 4 the threshold T(Index);
  // above 4 the top of the bracket holding TaxableIncome (0 in the last bracket), and for Index
  // 11 the top of the bracket above that one when there is one; 0 for a negative Index.
  static double FindTargetBracket(TModelData* md, std::int32_t PartyRRIFOverWDTaxBracketIndex,
                                  double TaxableIncome, std::int32_t Year);
};

// "Downsize a House" (ID 4): the principal residence is sold on 31 December of the start year and
// a smaller one ("Downsized ...") bought for the amount Value1.
class TAdditionalStrategyDownsizeHouse : public TAdditionalStrategy {
public:
  using TAdditionalStrategy::TAdditionalStrategy;
  // On (with an amount and a residence bought before the start year): creates the new residence
  // and sells the old one to it; off: deletes the new residence the strategy made from this one
  // and undoes its sale (a sale the user set up to another residence stays).
  void ApplyToModel() override;
  // The plan has a principal residence.
  bool GetEnabled() override;
  // Moves the sale and the purchase to the new year (the first year set is only stored).
  void SetStartYear(std::int32_t Value) override;
  // The new residence takes the new amount.
  void SetValue1(double Value) override;
  // Forgets the cached residences; off when no new residence is found; else the start year and
  // amount from the new residence.
  void UpdateFromModelChanges() override;
  // The start year (first element, as a whole number), then the amount (second, as a real).
  void SetParams(const std::vector<TStrategyParam>& arrParams) override;

  // The residence's value in aYear and its remaining carrying costs (operating expenses and
  // property taxes after aYear up to the second death); both 0 without a residence or from the
  // year it ends.
  void GetAdditionalValues(std::int32_t aYear, double& aPrincValue, double& aPrincExpenses);

  // The principal residence: the first principal's between the current year and the
  // principal's life-expectancy year, else the second's; nil when none.
  TFinItem* PrincipalResidence();
  // The residence bought by the downsizing: the item the residence's sale names; nil when none.
  TFinItem* DownsizedResidence();

private:
  struct TCached {
    TFinItem* Item = nullptr;
    std::int32_t ID = 0;
    bool Known = false;
  };
  TCached fPrincipalResidence;
  TCached fDownsizedResidence;
  // The cached item while it is still in the plan; else the cache is dropped.
  TFinItem* Cached(TCached& c);
  static void Remember(TCached& c, TFinItem* Item);
  // Writes the residence's last disposition back with its ownership and buy-sell notifications.
  void StoreDisp(TFinItem* R, const TBenef& B);
};

// The strategy set of one model.
class TStrategy {
public:
  // The five strategies, in ID order.
  explicit TStrategy(TModelData* amd);
  ~TStrategy();
  TStrategy(const TStrategy&) = delete;
  TStrategy& operator=(const TStrategy&) = delete;

  // The strategy at position ind of the list in its current order; nil outside the list.
  TAdditionalStrategy* GetAddStrategy(int ind) const;
  int AdditionalStrategiesCount() const { return static_cast<int>(fAddStrategiesList.size()); }

  // The switches from the model setting "strategies" (none on when it is missing); the plan is
  // not touched.
  void Load();
  // The model setting "strategies" := AsString.
  void Save();
  // One character per strategy, at its ID: "1" when it is Active, else "0".
  std::string GetAsString() const;
  // Each strategy's switch from its character: on for a digit other than 0; off for any other
  // character and when the text is shorter. The plan is not touched.
  void SetAsString(const std::string& Value);
  std::string AsString() const { return GetAsString(); }

  // Every strategy reads back what the plan holds; then the list is ordered: enabled first,
  // then active first, then by ID.
  void UpdateFromModelChanges();

  std::int32_t WealthSliderPos() const { return fWealthSliderPos; }
  void SetWealthSliderPos(std::int32_t Value) { fWealthSliderPos = Value; }

private:
  TModelData* md = nullptr;
  std::int32_t fWealthSliderPos = 0;
  std::vector<std::unique_ptr<TAdditionalStrategy>> fAddStrategiesList;
};

}  // namespace zq

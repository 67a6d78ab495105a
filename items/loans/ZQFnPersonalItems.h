#pragma once
// Small personal and tax items, each adding one rule to the generic item: an addition to the
// capital of an asset (TAddition), a group that follows the dates of its children (TGroup), an
// item with its own details panel (TCustomDetailsItem), a scholarship (TScholarship), adoption
// expenses (TAdoptExp), an income or expense that stops when its corporate owner winds up
// (TIncomeExpenses), a person's international taxes (TInternationalTaxes), an income that stops
// on the owner's birthday (TQuitOnBirthday) and the capital-gains deduction still available to a
// person (TCNIL).
#include <cstdint>

#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"

namespace zq {

class TAddition : public TFinanced {
public:
  using TFinanced::TFinanced;
  static TItemClass ClassInfo();

  double AdditionLimit = 100;  // percent of the addition the building counts

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void BeforeDelete() override;
  void NotifyEdit() override;
  bool FinishEdit() override;
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TGroup : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  void AfterChildEdit(TFinItem* FinItem) override;
};

class TCustomDetailsItem : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  bool CustomDetails() override { return true; }
};

class TScholarship : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  bool FinishEdit() override;
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TAdoptExp : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  bool FinishEdit() override;
  // The yearly limit of adoption expenses in Year.
  double AdoptionLimit(std::int32_t Year);
};

class TIncomeExpenses : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  void NotifyEdit() override;
};

class TInternationalTaxes : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  bool DoNotApplyIncomeTaxes = false;
  bool ApplyInternationalTaxes = false;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void BeforeDelete() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterIncludeExclude() override;
};

class TQuitOnBirthday : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  bool FinishEdit() override;
};

class TCNIL : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  // "TD_CG", else the lifetime limit of the year (a fixed amount in 2024).
  double GetCGDedAvailable(std::int32_t aYear);
};

}  // namespace zq

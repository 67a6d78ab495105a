#pragma once
// Personal items of the US edition that split an amount into the children the US return reads:
// medical expenses (TMedicalUS), income whose credit depends on citizenship (TIncomeUS), adoption
// expenses (TAdoptExpUS), taxable disability benefits before and after the minimum retirement age
// (TTaxableDisabilityUS) and alimony with its recapture (TAlimonyUS). They act for the party a
// screen has selected (CurrentPartyID) and rebuild their children on every edit.
#include <cstdint>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TMedicalUS : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem* TaxDeduction = nullptr;  // class -2
  void AfterLoaded() override;
  void NotifyEdit() override;
};

class TIncomeUS : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  void NotifyEdit() override;
};

class TAdoptExpUS : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem* TaxDeduction = nullptr;        // class -1
  TFinItem* EmployerAssistance = nullptr;  // class -2
  void AfterLoaded() override;
  void NotifyEdit() override;
};

class TTaxableDisabilityUS : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem* BeforeMinRetAge = nullptr;
  TFinItem* AfterMinRetAge = nullptr;
  void AfterLoaded() override;
  void NotifyEdit() override;
};

// The worksheet lines of the alimony recapture.
struct TAlimonyRecapture {
  double l3 = 0, l4 = 0, l5 = 0, l7 = 0, l9 = 0, l10 = 0, l11 = 0, l12 = 0, l13 = 0;
};

class TAlimonyUS : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem* Recapture = nullptr;
  void AfterLoaded() override;
  bool CustomDetails() override { return true; }
  void NotifyEdit() override;
  static double GetRecapture(std::int32_t Year, double Val1, double Val2, double Val3);
  static double GetRecapture(std::int32_t Year, double Val1, double Val2, double Val3, TAlimonyRecapture& Lines);
};

}  // namespace zq

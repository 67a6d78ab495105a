#pragma once
// The corporation's single-purpose items: the settings of its share valuation (TCorpValue), the
// small business deduction shared in an associated group (TSBD), its refundable dividend tax on
// hand (TRDTOH), a film production credit (TFilmCredit), investment tax credits carried forward
// (TITCCfwd), the donated-property list (TDonPropList) and the opening balance-sheet figures
// (TBalanceSheetDetails). Result children are bound by the item class number of their entry.
#include <cstdint>
#include <vector>

#include "foundation/ZQFnDecl_Lists.h"
#include "items/core/ZQFnFinItem.h"

namespace zq {

class TCorporation;

enum TCorpValueType : std::uint8_t {
  CVAL_VPS, CVAL_BV, CVAL_PTB, CVAL_ABV, CVAL_GABV, CVAL_YP, CVAL_CE, CVAL_DFE, CVAL_CABV, CVAL_AVG, CVAL_EQL
};

class TCorpValue : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TCorpValueType ValueType = CVAL_VPS;
  bool InclGdwl = false;
  bool InclDiv = false;
  bool InclSalary = false;
  double PTBPcnt = 0;
  double MEarn = 0;
  std::int32_t Pbk = 0;
  std::int32_t PbkStart = 0;
  double ShareCE = 0;
  double ShareABV = 0;
  TFinItem* FutEarnDisc = nullptr;  // child of class -1

  // "Pbkl" holds PbkStart as stored files have it; Pbk has its own key "Pbk". A file without "Pbk"
  // reads "Pbkl" into both.
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  TParty* FindCorp() const;
};

class TSBD : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* SBD = nullptr;    // child of class -1
  TFinItem* LCCPC = nullptr;  // child of class -2

  void AfterLoaded() override;
  // The group's amounts of the current fiscal year by owning party; listing the deduction keeps
  // only corporations flagged for it.
  void ListSBD(TSharesList& sl);
  void SetSBD(const TSharesList& sl);
  void ListLCCPC(TSharesList& sl);
  void SetLCCPC(const TSharesList& sl);
  // The TSBD items sharing with this one.
  std::vector<TSBD*> Group();

private:
  void ListChild(TSharesList& sl, bool SBDOnly, bool UseSBD);
  void SetChild(const TSharesList& sl, bool UseSBD);
};

class TRDTOH : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* Cfwd = nullptr;
  TFinItem* Refund = nullptr;
  TFinItem* ECfwd = nullptr;
  TFinItem* ERefund = nullptr;
  TFinItem* NECfwd = nullptr;
  TFinItem* NERefund = nullptr;

  void AfterLoaded() override;
  // The carry-forwards get one pay of the year before the owner's current year; the refunds a pay
  // a year from the year before this fiscal year to the item's end, each with the child's value.
  void CalcAll();
};

class TFilmCredit : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  double ProdCost = 0, QLEPast = 0, SalPaid = 0, RemInd = 0, RemCorp = 0, RemPart = 0, RemSubs = 0, LEPast = 0;
  std::int32_t RepeatYear = 0;

  double CalcProdCostLimit() const { return ProdCost * 0.6 - QLEPast; }
  // The yearly credit, from this fiscal year to RepeatYear.
  double Credit() const;
  void CalcAll();
  TParty* FindOwner() const;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  bool FinishEdit() override;
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TITCCfwd : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TIndDblList QProp, SRED, PreProdMin;  // year -> amount

  // The three lists live in the item's pays: one pay a year, "QProp,SRED,PreProdMin" in Props.
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  TParty* FindCorp() const;
};

class TDonPropList : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TBalanceSheetDetails : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* Details = nullptr;
  TFinItem* RetEarn = nullptr;
  TFinItem* ContrSurpl = nullptr;
  TFinItem* TangAssets = nullptr;
  TFinItem* IntangAssets = nullptr;
  TFinItem* IncorpCosts = nullptr;
  TFinItem* AccReceivable = nullptr;
  TFinItem* AmtPayable = nullptr;

  void AfterLoaded() override;
  bool CanPowerBILevels() override { return false; }
  // The seven opening figures in the order of their keys; the prior-year outputs are always 0 and
  // Year is not used.
  static constexpr int kFigures = 7;
  void GetValues(std::int32_t Year, double (&Val)[kFigures], double (&ValPr)[kFigures]);
  void SetValues(std::int32_t Year, const double (&Val)[kFigures]);
};

}  // namespace zq

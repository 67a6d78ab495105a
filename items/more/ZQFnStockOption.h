#pragma once
// Equity compensation and trust units held by a person: employee stock options (TStockOption),
// units of a real-estate investment trust (TREIT) and restricted, deferred or performance share
// units (TStockUnits), all on the private-corporation share item and its buy and sell operations,
// and share appreciation rights (TSARs), a plain item.
//
// For the option classes a buy is a grant (its Cost the exercise price, its Price the market price)
// and the sell at the same index is its exercise; a sell array position without an exercise holds an
// empty record (OpType PCSOP_BUY, never written back).
#include <cstdint>

#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnPCShares.h"

namespace zq {

class TStockOption : public TPCShares {
public:
  using TPCShares::TPCShares;
  static TItemClass ClassInfo();

  void AfterNewCreated(TSharesList* slOwners) override;
  double GetNowValue(bool Refresh) override;
  void ApplyRate() override;
  void BeforeSellAsset() override;
  void SellAsset(std::int32_t SellYear) override;
  void CurPriceCalculation(const TPCSharesOpArray& aBuySell, double& CurVal, double& CurNumber,
                           double& CurYearEndVal) override;
  // The stored decoding, then every exercise moved to the index of its grant. Exercises that have
  // no place there (a second exercise of one grant, an exercise of an unknown grant) follow after
  // the grants' places, so none is lost.
  void DecodeOps() override;
  void SortOpsByDate(TPCSharesOpArray& ar) override;
  void SetFirstBuyProp(TDateTime Date, double Num) override;
  // The last year of employment income of the holder; -1 when unknown, 0 outside personal plans.
  virtual std::int32_t LastIncYear();

  // The exercise of grant i (its sell at index i when that belongs to it); nil when none.
  TPCSharesOpRec* SellOfBuy(std::size_t i);
  // Writes the operations back without the empty records.
  void EncodeOptionOps();
  TDateTime FindSaleDateForBuy(std::uint32_t BuyUID) const;
  double GetSalePrice(TDateTime BuyDate, TDateTime SaleDate, double CurrentPrice);
  double CalcFuturePrice(double CurrentPrice, std::int32_t FutureYear);
  // The capital-gains child of a sale date: the old-rate child before the rule change when the
  // item has one.
  TFinItem* CGChildFor(TDateTime SaleDate) const;
  // Whether a record of the sell array is an empty place.
  static bool IsEmptySell(const TPCSharesOpRec& Op) { return Op.OpType == PCSOP_BUY; }
};

class TREIT : public TStockOption {
public:
  using TStockOption::TStockOption;
  static TItemClass ClassInfo();
  TFinItem *ReturnOfCapitalPerU = nullptr, *CapitalGainsPerU = nullptr,
           *ForeignNonBusinessIncomePerU = nullptr, *OtherIncomePerU = nullptr,
           *OrdinaryDividendsPerU = nullptr, *EligibleDividendsPerU = nullptr;
  TFinItem *ReturnOfCapital = nullptr, *CapitalGains = nullptr, *ForeignNonBusinessIncome = nullptr,
           *OtherIncome = nullptr, *OrdinaryDividends = nullptr, *EligibleDividends = nullptr;

  void AfterLoaded() override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;
  void ApplyRate() override;
  std::int32_t LastIncYear() override;
  // The cost per unit of the first buy less the return of capital of each year from the buy year
  // to the sale year, never below 0.
  double AdjustedCostPerUnit(std::int32_t BuyYear, std::int32_t SaleYear, double Price) const;

private:
  TFinItem** PerUnit(int i);
  TFinItem** Calculated(int i);
};

class TSARs : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TDateTime ExerciseDate = 0;
  TDateTime MaxExerciseDate = 0;
  double ExerciseCostPerShare = 0;
  double Number = 0;
  double PricePerShareOnExerciseDate = 0;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  bool FinishEdit() override;
  TDateTime GetMaxExerciseDate();
};

class TStockUnits : public TStockOption {
public:
  using TStockOption::TStockOption;
  static TItemClass ClassInfo();
  TFinItem* Discounted = nullptr;
  bool isRestricted = false;

  void AfterLoaded() override;
  void ApplyRate() override;
  std::int32_t LastIncYear() override;
  bool isRSU() const;
  double NumByDateForBuy(int iBuy, std::int32_t iDateYear, double& aPrice);
};

}  // namespace zq

#pragma once
// The business building (TBusBuild): a building with its land used by a business, normally a
// child of the business item. While the business runs the building serves it and its costs are
// the business's; owners of the building who do not own the business receive rent; after the
// business ends the building is a rental for all its owners. The item keeps calculated copies of
// its property taxes, operating expenses, renovations and cost base for the business to read,
// and computes the income of the business's last year as rent for the months after its end.
#include <cstdint>

#include "items/assets/ZQFnBldLnd.h"

namespace zq {

class TBusBuild : public TBldLnd {
public:
  using TBldLnd::TBldLnd;
  static TItemClass ClassInfo();

  // ---- role children (borrowed; bound by AfterLoaded) ----
  TFinItem* CalcPropertyTaxes = nullptr;      // hint "CalcPropertyTaxes"
  TFinItem* PropertyTaxes = nullptr;          // class -7: the building's own property taxes
  TFinItem* OperatingExpenses = nullptr;      // class -6
  TFinItem* CalcOperatingExpenses = nullptr;  // hint "CalcOperatingExpenses"
  TFinItem* RentRenovations = nullptr;        // hint "RentRenovations"
  TFinItem* BussRenovations = nullptr;        // hint "BussRenovations"
  TFinItem* Renovations = nullptr;            // class -10
  TFinItem* RentACB = nullptr;                // hint "RentACB": cost base after the business
  TFinItem* BussACB = nullptr;                // hint "BussACB": cost base of the business years

  // ---- overrides ----
  using TAsset::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  TDateTime MaxDtEnd() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterLoaded() override;
  void AfterIncludeExclude() override;
  void ApplyRate() override;
  void InitTransItem(TBenef* Benef) override;

  // ---- own operations ----
  // The year's income; in the business's last year its owners who own the business take only
  // the income of the months after the business ends.
  void CalcYearIncomeAsRent(std::int32_t Year, TRentPropIncYear& IncYear, bool fromNow);
  // Rebuilds the calculated copies the business reads.
  void RefreshCalcItems();
  // The building's owners of Year who receive rent from the business: while the business runs,
  // its own owners are not among them. Empty for a building outside a business.
  void GetRentOwners(TSharesList& Dst, std::int32_t Year);
  // A non-zero date becomes the start (end) of the building and of each of its direct children.
  void SiwtchToStartEndDates(TDateTime dtNewStart, TDateTime dtNewEnd);

private:
  TFinItem* Business() const;
};

}  // namespace zq

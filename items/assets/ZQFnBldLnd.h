#pragma once
// A building with the land under it (TBldLnd): the base of the business building and the rental
// property. The item holds two component assets as children, a depreciating Building that claims
// the capital cost allowance and an appreciating Land, plus its income and expense children. It
// computes the rental income of each year (gross income, expenses by kind, interest, allowance,
// net and taxable income) into a TRentPropIncYear record, which the projection, the rate-of-return
// cash flow and the business item read.
//
// Sources: ZQFnBldLnd.cpp (the item, binding and the yearly income), ZQFnBldLnd_Project.cpp (the
// yearly projection: the price split, the components and the sums).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "foundation/ZQFnDecl_Lists.h"
#include "items/assets/ZQFnAsset.h"

namespace zq {

class TAssetAppr;
class TAssetDepr;

// One year of rental income, each list holding one amount per party ID.
class TRentPropIncYear {
public:
  TIndDblList IGR;   // gross income
  TIndDblList IXX;   // other related income
  TIndDblList IRN;   // rental revenue: gross plus other income
  TIndDblList EPT;   // property taxes
  TIndDblList EOP;   // operating expenses
  TIndDblList EINT;  // deductible financing interest
  TIndDblList EINTS; // the part of EINT that is already the rented months' share of its year
  TIndDblList EDEC;
  TIndDblList EFUR;
  TIndDblList EREP;
  TIndDblList EWIR;
  TIndDblList EREN;
  TIndDblList EADD;
  TIndDblList ELSC;
  TIndDblList EIMP;
  TIndDblList EXX;   // other expenses
  TIndDblList NET;   // revenue minus expenses, plus recapture
  TIndDblList TAX;   // taxable income
  TIndDblList CCA;   // allowance claimed
  TIndDblList CCAR;  // recapture
  TIndDblList CCATL; // terminal loss
  TIndDblList CCACG; // capital gain on depreciable property
  void Clear();
};

class TBldLnd : public TAsset {
public:
  using TAsset::TAsset;
  static TItemClass ClassInfo();

  // ---- role children (borrowed; bound by AfterLoaded) ----
  TAssetDepr* Building = nullptr;
  TAssetAppr* Land = nullptr;
  TFinItem* GrossIncome = nullptr;   // class -1: rent by year and payer
  TFinItem* NetIncome = nullptr;     // class -2: rental revenue
  TFinItem* NetLosses = nullptr;     // class -3: negative revenue moved out
  TFinItem* TotalIncome = nullptr;   // class -4: taxable rental income
  TFinItem* NetIncome1 = nullptr;    // class -8: net income
  TFinItem* NetIncome2 = nullptr;    // net income less allowance (corporate product)
  TFinItem* CCACG = nullptr;
  TFinItem* CCAR = nullptr;
  TFinItem* MinTax = nullptr;        // class -9: financing interest of loss years
  TFinItem* PropertyTaxesNoRent = nullptr;
  TFinItem* RepairsOtherDecoratingNoRent = nullptr;
  TFinItem* OperatingExpensesNoRent = nullptr;
  TFinItem* DeductibleInterestNoRent = nullptr;
  TFinItem* CCANoRent = nullptr;

  // ---- overrides ----
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void ApplyRate() override;
  void InitTransItem(TBenef* Benef) override;
  void PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary& add, double& aInitialPaymentVal,
                        bool aForIRR) override;
  double GetNowValue(bool Refresh) override;
  std::string GetTermsFinItemEntryName() override { return "Building/Land details"; }
  void GetOwnedByWillOrTransferDateAndValue(std::int32_t PartyID, TDateTime& StartDate,
                                            double& StartValue) override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;
  bool HasProvince() override { return true; }
  bool LoCCapitalizedInterestsAddedToACB() const override;

  // ---- own virtual operations ----
  // The deductible interest of a financing child's interest item in Year.
  virtual double GetFinDeductInterestForYear(TFinItem* Interest, std::int32_t Year);
  // Whether that interest is already the share of the year's months the building is rented (a
  // rental part of a financing split at a change of use), so that no proration takes it again.
  virtual bool FinDeductInterestIsRentedShare(TFinItem* Interest, std::int32_t Year);

  // ---- the yearly income ----
  void CalcYearIncome(std::int32_t Year, TRentPropIncYear& IncYear, bool fromNow, bool AdjustYears);
  // Rebuilds NetIncome, NetIncome1, TotalIncome and NetLosses from the yearly income.
  void CalcIncome();
  // Every rate child (entry type 55) takes the plan's inflation of each pay's year.
  void InitAppRate();

private:
  // A transfer's receiving building with its land takes the name, the purchase date and the
  // parts' transferred costs and values.
  void AdjustReceivingBldLnd(const TBenef* Rec);
  void AddPayToIncomeLists(TPay* Pay, std::int32_t Year, bool ConvCut,
                           std::initializer_list<std::pair<TIndDblList*, double>> Lists);
  void AddExpenseChild(TFinItem* Child, std::int32_t Year, TRentPropIncYear& IncYear);
  void ProrateYearLists(std::int32_t Year, bool fromNow, bool FirstYear, bool ConvCut,
                        std::initializer_list<TIndDblList*> Lists);
  void AddCCAOfYear(std::int32_t Year, TRentPropIncYear& IncYear);
};

}  // namespace zq

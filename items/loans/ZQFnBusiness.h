#pragma once
// A person's working life: one employment (TEmployee), which groups the salary and benefits of a
// job and re-dates them to the employment period and the retirement month, and a business owned
// directly by its owners (TBusiness), whose result children (net income, net losses, total
// income, capital cost allowance) CalcIncome rebuilds from gross income, credits, expenses, meals,
// the business's assets and buildings and the interest on their financing. A business with more
// than one owner is a partnership. TBusinessExpenses is the class of its fixed and variable
// expense children.
#include <cstdint>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnFinItem.h"

namespace zq {

class TParticipant;

class TEmployee : public TFinItem {
public:
  TEmployee(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  static TItemClass ClassInfo();

  TFinItem* Salary = nullptr;    // the class -1 child inside the class -8 child
  TFinItem* Benefits = nullptr;  // class -3
  TPayValRatedHandler ValRatedHandler;

  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;

  // The salary of a pay: the monthly values of a salary coming from a corporate plan ("FROMRJ"),
  // else the pay's own proration.
  double ValRated(bool FromNow, TPay* Pay);
  // The participant "OWNER" names, else the first payer found depth first.
  TParticipant* FindOwner();
};

// Kinds of business income; "IncTypes" stores the ordinals of the set.
enum TBusIncType : std::uint8_t {
  BUSINC_X, BUSINC_MNGCONS, BUSINC_MP, BUSINC_PRO, BUSINC_CMS, BUSINC_FISH, BUSINC_FARM,
  BUSINC_OILGAS, BUSINC_MINE, BUSINC_NOTSBD
};
using TBusIncTypes = TSmallSet<TBusIncType, std::uint16_t>;
// "IncTypes" text: one digit per member, ascending; on reading values above 15 are ignored.
TBusIncTypes BusIncTypesFromStr(const std::string& s);
std::string BusIncTypesToStr(TBusIncTypes t);

class TBusinessExpenses : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  bool CustomDetails() override { return true; }
  // ExpSum as a percentage of the parent business's gross income of the year (0 without it).
  double CalcExpensesPercent(std::int32_t Year, double ExpSum);
  // The percentage of the parent business's gross income of the year (0 without it).
  double CalcExpenses(std::int32_t Year, double ExpPercent);
};

class TBusiness : public TFinItem {
public:
  TBusiness(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  static TItemClass ClassInfo();

  TFinItem* GrossIncome = nullptr;            // class -5
  TFinItem* Credits = nullptr;                // class -9
  TFinItem* NetIncome = nullptr;              // entry type 15
  TFinItem* NetLosses = nullptr;              // class -2
  TFinItem* TotalIncome = nullptr;            // class -3
  TFinItem* TaxableIncome = nullptr;          // class -15, US edition only
  TFinItem* RestrictedTotalIncome = nullptr;  // class -12
  TFinItem* CCA = nullptr;                    // class -4
  TFinItem* CCACG = nullptr;                  // hint "CCACG"
  TBusinessExpenses* FixedExp = nullptr;      // class 209, entry type 3
  TFinItem* Meals = nullptr;                  // class -14
  TBusinessExpenses* VarExp = nullptr;        // class 209, entry type 13
  TFinItem* Inventory = nullptr;              // class -8
  bool InsSellAssets = true;
  TBusIncTypes IncTypes;
  bool RestrictLoss = false;
  double InvOpen = 0;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void BeforeDelete() override;
  bool FinishEdit() override;
  void AfterChildCreated(TFinItem* FinItem) override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterIncludeExclude() override;
  using TFinItem::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;

  void ShiftDateWithSellAsset(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SellAssets);
  // Rebuilds the result children from the inputs (items/loans/ZQFnBusiness_Income.cpp).
  void CalcIncome();
  bool EndSaleRequired();
  // The end of the fixed expenses, else of the gross income; 0 without either.
  TDateTime GetIncomeEndDate();
  bool IsPartnership();
  // The wind-up action of the business's assets: read from the first asset child (0 without one),
  // written to every asset child.
  std::uint8_t WindUpAction();
  void SetWindUpAction(std::uint8_t Value);
  TDateTime WindUpActionDate();
  void SetWindUpActionDate(TDateTime Value);
  std::int32_t WindUpActionTo();
  void SetWindUpActionTo(std::int32_t Value);
  TFinItem* GetFirstAsset();
  bool HasAssets() { return GetFirstAsset() != nullptr; }
  void ReplacePayers(TFinItem* FI, const TSharesList* slOwners);
  void ReplaceOwnership(TFinItem* FI, const TSharesList* slOwners);
  std::string GetDefaultJointName(bool InFrench);
  void SetJointOwnershipName();

private:
  // Step A of FinishEdit: the tax accounts of the product.
  void SetIncomeAccounts();
  void AfterEditSteps();
};

}  // namespace zq

#pragma once
// The dividends of a corporation (TCDiv): one item per kind, owned by the corporation, holding one
// row (TCDivPay) per year and share class: the amount that class receives in the year. Rows stay
// in ascending year order (the rows of a year together), so a year is found by a halving search.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty_Codes.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnCDivInpType.h"

namespace zq {

class TCorporation;

using TCDivPayGetValueHandler = std::function<double(bool GetDeclaredForCashValue, double aSinglePayment,
                                                     double aValue, std::int32_t aYear, TCrpShrType ShType,
                                                     TCrpShrCls ShClass)>;
using TCDivPaySetValueHandler = std::function<void(double aValue, std::int32_t aYear, double& aSinglePaymentValue)>;

// One yearly amount of a share class.
class TCDivPay {
public:
  TCDivPay(std::int32_t Year, TCrpShrType ShareType, TCrpShrCls ShareClass)
      : fYear(Year), fShareType(ShareType), fShareClass(ShareClass) {}

  std::int32_t Year() const { return fYear; }
  TCrpShrType ShareType() const { return fShareType; }
  TCrpShrCls ShareClass() const { return fShareClass; }
  // Through the owning item's handler when one is bound.
  double Value() const;
  void SetValue(double aValue);
  double DeclaredForCashValue() const;
  double DeclaredForLoanValue() const { return Value() - DeclaredForCashValue(); }
  double StoredValue() const { return fValue; }

  // The delimiter, then the seven fields each after the delimiter; numbers with ".".
  std::string Encode(char Dlmtr) const;
  // The first character is the delimiter; a damaged text keeps the fields read before the fault.
  void Decode(const std::string& Str);

  TCDivPayGetValueHandler fCDivPayGetValueHandler;
  TCDivPaySetValueHandler fCDivPaySetValueHandler;
  bool Index = false;
  double SinglePaymentValue = 0;
  std::string Props;
  double ManualValue = 0;
  double WDValueAddedInCurrentIteration = 0;
  bool AddToLoan = false;

private:
  std::int32_t fYear = 0;
  TCrpShrType fShareType = SHRTYPE_NONE;
  TCrpShrCls fShareClass = SHRCLS_NONE;
  double fValue = 0;
};

using TCDivPayList = std::vector<std::unique_ptr<TCDivPay>>;

// The corporation's pools by year, as the corporate projection keeps them.
struct TCorpPools {
  TIndDblList Redemptions, InsRedemptions, DivPromNotes, RdmPromNotes;
};

class TCDiv : public TFinItem {
public:
  TCDiv(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TCDiv() override;
  static TItemClass ClassInfo();

  TDivType DivType = DIV_CDA;
  double CurVal = 0;
  TCDivPayList CDivPays;  // ascending by year
  TCDivPayList ManOutstandingDivPays;
  TCDivInpType InpType = CDivINP_MAN;
  double InpPcnt = 0;
  TCDivPayList InpShares;
  TCDivPayList PerShareDivs;
  double PrevYearPaid = 0;
  double PrevYearExcess = 0;
  std::int32_t YearFrom = 0;
  std::int32_t AutoWDYearFrom = 0, AutoWDYearTo = 0;
  TDivFreqType Frequency = FREG_ANN;
  bool FrequencySelected = false;
  bool AutoWD = false;
  double DivPool = 0;  // set by the corporate projection; not stored
  bool ManualWindUpValue = false;
  TIndDblList ShareRedemptionTreatAsDiv;
  TCorporation* OwerCorp = nullptr;

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  bool FinishEdit() override;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  using TFinItem::ShiftDate;

  TCorporation* FindCorp();
  // Puts the row in year order (before the rows of its year that are there already); its index.
  int AddCDivPay(std::unique_ptr<TCDivPay> CDivPay);
  // Halving search over 0..H: Ind is the first row of Year when found, else where Year would go.
  bool FindCDivPayByYearX(std::int32_t Year, int H, int& Ind) const;
  TCDivPay* GetCDivPayByYear(std::int32_t Year) const;
  TCDivPay* GetCDivPayForShareByYear(std::int32_t Year, TCrpShrType ShType, TCrpShrCls ShClass) const;
  // The row of the year and class, made (value 0, bound to this item) when there is none.
  TCDivPay* PayByShareYearX(TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year);

  double PaySumByYear(std::int32_t Year) const;
  double PaySumByYearManual(std::int32_t Year) const;
  double DeclaredForCashPaySumByYear(std::int32_t Year) const;
  double PaySumForShareByYear(TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year) const;
  double DeclaredForLoanPaySumByYearShare(std::int32_t Year, TCrpShrType ShType, TCrpShrCls ShClass) const;
  double PaySumAboveYear(std::int32_t Year) const;
  double PaySumByFullYear(std::int32_t Year);
  double PaySumFotShareByFullYear(TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year);
  double DeclaredForCashPaySumByFullYear(std::int32_t Year);

  void SetPayByYear(std::int32_t Year, double Value);
  void SetPayForShareByYear(TCrpShrType ShType, TCrpShrCls ShClass, std::int32_t Year, double Value);
  static void ClearCDivPays(TCDivPayList& lst) { lst.clear(); }
  void ClearCDivPaysByYear(std::int32_t Year);
  void ClearCDivPaysForYears(std::int32_t FromYear, std::int32_t ToYear);
  void ClearCDivPaysByShareTypeandClass(TCrpShrType ShType, TCrpShrCls ShClass);
  void PopulateManualValues();
  void ClearWDValuesForCurrentIteration(std::int32_t Year);
  double GetManOutstandingValueByYearAndShare(std::int32_t Year, TCrpShrType ShareType, TCrpShrCls ShareClass) const;
  void SetManOutstandingValueByYearAndShare(std::int32_t Year, TCrpShrType ShareType, TCrpShrCls ShareClass,
                                            double Value);
  // The per-class amounts of the setting "PrevYearDividens" ("type:class:value|" entries).
  double GetCurrentYearValForShare(TCrpShrType ShareType, TCrpShrCls ShareClass) const;
  void SetCurrentYearValForShare(TCrpShrType ShareType, TCrpShrCls ShareClass, double Value);
  void AddTotalValsToDblList(std::int32_t YearFrom, std::int32_t YearTo, TIndDblList& dbl) const;
  bool IsAutoWDYear(std::int32_t Year) const {
    return AutoWD && AutoWDYearFrom <= Year && Year <= AutoWDYearTo;
  }
  TCDivInpType GetInpTypeForYear(std::int32_t Year, TCDivInpType aInpType, bool ForInterafce);
  bool IsAddtoShareholderLoan(TCrpShrType ShType, TCrpShrCls ShClass) const;
  // The two row handlers: a pool dividend typed for a year keeps its amount per payment.
  double GetCDivPayValue(bool GetDeclaredForCashValue, double aSinglePayment, double aValue, std::int32_t aYear,
                         TCrpShrType ShType, TCrpShrCls ShClass);
  void SetCDivPayValue(double aValue, std::int32_t aYear, double& aSinglePaymentValue);
  // Binds both handlers of a row to this item.
  void BindHandlers(TCDivPay& Pay);

  // ---- the yearly amounts ----
  // Sets or removes the year's row of a cash kind from the corporation's cash, declarations and
  // pools; reads the rows of the other cash kinds as they stand.
  void CalcCDivPays(std::int32_t aPartyID, std::int32_t Year);
  // Spreads an amount over the year's rows of the share classes by the year's input kind.
  void RecalcCDivPays(double CDADivVal, double CashVal, double RDTOHVal, std::int32_t Year);
  // Grows the rows of later years from the typed base rows.
  void InflatePays(const TValueOverTime* aInflVal);
  void DeleteWindUpAction(std::int32_t WindUpYear);
  // The input shares follow the corporation's share classes: one row for each class that takes
  // part in dividends, none for the others (nor rows of theirs by year).
  void SetInpShares();
  // Removes the rows of classes the corporation no longer has and brings the input shares to 100;
  // true when nothing was removed.
  bool ValidateShares();
  // One child per shareholder of the plan and one for the other shareholders.
  void CreateChildren();
  // The child of the shareholder; nil when none.
  TFinItem* FindDivItem(std::int32_t HolderID);

private:
  bool IsPoolKind() const { return DivType == DIV_CDA || DivType == DIV_GRIP || DivType == DIV_LRIP; }
  double FullYear(std::int32_t Year, double Sum);
  // Frees and removes the rows of CDivPays that match, from the last down.
  template <class Pred>
  void EraseRows(Pred p) {
    for (int i = static_cast<int>(CDivPays.size()) - 1; i >= 0; --i)
      if (p(*CDivPays[i])) CDivPays.erase(CDivPays.begin() + i);
  }
};

}  // namespace zq

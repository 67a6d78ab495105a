#pragma once
// The minimal withdrawal-source record (TAutoWD) the ordering of the automatic-withdrawal sources
// reads. What the automatic pays call of the item families (the role children and the plain
// functions of zq::autopay) is declared a layer below, in model/ZQFnAutoPayItems.h.
#include <cstdint>
#include <string>

#include "model/ZQFnAutoPayItems.h"
#include "model/ZQFnModelData.h"

namespace zq {

// One source the automatic-withdrawal solver may draw from for one participant in a projection
// year: the child that receives the automatic withdrawals, the first year the source may be used,
// what it can give, how a line of credit's gross draw relates to the cash it frees, and a small
// memory of trials. Every item and participant it points to is borrowed.
class TAutoWD {
public:
  TAutoWD(TFinItem* FinItem, TParticipant* Participant, bool aForOverwithdrawals = false);
  TAutoWD(const TAutoWD&) = delete;
  TAutoWD& operator=(const TAutoWD&) = delete;

  TParticipant* fParty = nullptr;
  TFinItem* fFI = nullptr;
  TFinItem* fWD = nullptr;      // receives the automatic withdrawal pays; nil when the source has none
  TFinItem* fAWD = nullptr;     // the child named "Autowithdrawals"
  TFinItem* fPB = nullptr;      // pay-down item; no source kind has one
  TFinItem* fOverWD = nullptr;  // a RRIF's automatic over-withdrawals child
  std::int32_t fWDStartYear = 0;
  double rInt = 0;    // line of credit: yearly interest rate, a fraction
  double rPrinc = 0;  // line of credit: yearly minimum principal rate, a fraction
  TDoubleList fTryVals;
  TDoubleList fTryResults;
  double Min = 0;
  double Max = 0;
  TIndDblList OldVals;  // year -> the participant's part of the line of credit's interest
  bool LimitedByOptimizedIncome = false;

  double MaxWD(std::int32_t Year) const;
  double MaxPB(std::int32_t Year) const;
  double WDByYear(std::int32_t Year) const;
  double PBByYear(std::int32_t Year) const;
  double ValueInYear(std::int32_t Year) const;
  // Removes the earlier automatic values; Auto also freezes the other pays at their value. True
  // when a pay was removed.
  bool ClearOld(bool Auto);
  bool ClearRetWD();
  void SaveOldVals();
  double CalcInt(std::int32_t Year) const;
  // Gross draw of a line of credit to the cash it frees in the year, and back. The factor the
  // interest and minimum principal leave is kept at or above kMinCashFactor, so that a rate at or
  // above the whole draw neither divides by zero nor turns the draw negative.
  double WDToCF(std::int32_t Year, double WD) const;
  double CFToWD(std::int32_t Year, double CF) const;
  static constexpr double kMinCashFactor = 0.01;
  void PayOff();
  void Recalc();
  void AddTryVal(double Value) { fTryVals.Add(Value); }
  void AddTryResult(double Value) { fTryResults.Add(Value); }
  void ClearTryResults();
  double FindTryVal(double NeedValue) const;

private:
  double CashFactor(std::int32_t Year) const;
  double PartOfPay(const TFinItem* Child, std::int32_t Year) const;
};

}  // namespace zq

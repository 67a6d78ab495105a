#pragma once
// The individual pension plan of one member (TIPP): a defined benefit promise (a benefit per year
// of service, or an entered pension) funded by a fund that grows with contributions, with a
// survivor pension, a commuted value and a pension adjustment from the member's earnings. Its
// settings live in the settings text ("WDSTARTDATE", "SERV", "BENINPTYPE", "SUCCPOSTVAL", "CRATE",
// "BRATE", "DISC", "BRDG", "BRDGLN", "INDTYPE", "INDVAL", "EMPCON", "CONCURVAL", "COMVAL").
#include <cstdint>
#include <string>

#include "items/plans/ZQFnRetPlan.h"

namespace zq {

// The commuted value of a pension: Monthly the monthly pension, n the remaining life in years,
// the guaranteed and life rates and the discount in percent, a monthly bridge over BridgeMonths.
// The life part covers the months after the 15 guaranteed years, so it is 0 when the remaining
// life does not reach past them. 0 when a rate is 0.
double IPPCommutedValue(double Monthly, double n, double CRate, double BRate, double Disc, double Bridge,
                        double BridgeMonths);

class TIPP : public TRetPlan {
public:
  using TRetPlan::TRetPlan;
  static TItemClass ClassInfo();

  // ---- overrides ----
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterChildEdit(TFinItem* FinItem) override;
  std::int32_t CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) override;
  std::int32_t CalcWDSTARTYear() override;
  void CalcWD(TIndDblList* Contribs, TIndDblList* WDStart, TIndDblList* WDEnd) override;
  void CalcTotals() override;
  void ApplyRate() override;
  void Transfer() override;
  TDateTime MaxDtEnd() override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;

  // ---- plan members ----
  void SetDefWDSTART();
  void RefreshEmpIncome();
  bool DiesPreRet();
  void SetSuccPayType(std::int32_t Code, std::int32_t TransEntryID, std::int32_t TransItemID);
  // Contributions are entered: nothing to compute.
  void CalcCon();
  // "COMVAL" from the member's remaining life and the plan's rates.
  void CalcComVal();
  // The first non-excluded child of entry 1222; nil when none.
  TFinItem* FindAddContrib() const;
  TParticipant* Member();

private:
  // The yearly pension before the survivor's share.
  double PensionValue(std::int32_t Year);
  TParticipant* Survivor();
};

}  // namespace zq

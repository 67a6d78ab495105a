#pragma once
// The employer's defined benefit pension plan of one member (TDBP) and its commuted transfer
// (TDBPCommute).
//
// The yearly pension is computed from service and pensionable earnings (or entered), reduced for
// early retirement, indexed, integrated with the government pension, continued to a survivor, or
// replaced on death before retirement by a lump sum, life insurance or a government survivor
// pension. The plan also carries the member's contributions, a plan value that grows with them,
// the pension adjustment that the contribution room reads, and an optional commuted transfer to an
// account and a locked-in account. The withdrawal child RetWD holds the pension payments.
//
// Sources: ZQFnDBP.cpp (the item, settings, roles, reactions and queries), ZQFnDBP_Project.cpp
// (the yearly projection: contributions, pension, plan value, death before retirement, pension
// adjustment).
#include <cstdint>
#include <string>
#include <vector>

#include "items/plans/ZQFnRetPlan.h"

namespace zq {

class TDBPCommute;

// The transfer factor of a commuted pension for the member's age at the transfer date: the age is
// the one reached at the first birthday on or after the date, and the factor moves linearly by the
// days from the birthday before towards the next age's factor.
double DBPTransferFactor(TDateTime Birthday, TDateTime TransferDate);

class TDBP : public TRetPlan {
public:
  using TRetPlan::TRetPlan;
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  TDateTime WdStartDt = 0;        // "WdStartDt": pension start date
  std::int32_t BenCalcType = 0;   // "BENCALCTYPE": 0 career, 1 final, 2 best average, 3 flat benefit
  std::int32_t PACalcType = 0;    // "PACALCTYPE": 0 from earnings, else from the flat benefit
  std::int32_t BenInpType = 0;    // "BENINPTYPE": 1 calculated, else entered as RetWD's value
  double BenBSalRate = 0, BenESalRate = 0;  // accrual rates, percent
  std::int32_t ConType = -1;      // "CONTYPE"
  double ConSalPcnt = 0;          // "CONSALPCNT"
  double ConBSalRate = 0, ConESalRate = 0;  // member contribution rates, percent
  double ConCurVal = 0;           // "CONCURVAL"
  std::int32_t CppType = 0;       // "CPPTYPE"
  double CppVal = 100, CppFac = 100;
  double ErbRate1 = 0, ErbAge1 = 0, ErbRate2 = 0;
  double ErbUrAge0 = 0, ErbUrAge1 = 0, ErbUrYears1 = 0, ErbUrAge2 = 0, ErbUrFactor2 = 0, ErbUrYears3 = 0;
  bool isErbUr0 = false, isErbUr1 = false, isErbUr2 = false, isErbUr3 = false;
  double FlatBen = 0;             // "FLATBEN": flat monthly benefit
  double PrevEmpIncome = 0;       // "PREVEMPINC"
  TDateTime FullBenDt = 0;        // "FULLBENDATE"
  std::int32_t IncFinal = 1, IncBest = 1;
  bool isConBonus = false;        // "BONUS"
  bool isCPP = false;             // "CPP"
  bool ManualBenefCalc = false;   // "ManualBenefCalc"
  std::vector<double> ManualBenefits;  // "ManualBenefits"
  bool isOverride = false;        // "OVERRIDE"
  std::vector<double> OverrideVals;    // "BenOvrdVals"
  bool isTopUp = false;           // "TOPUP"
  std::int32_t TopUpDBPID = 0;    // "TOPUPDBP"
  TDateTime NormRetDt = 0;        // "NORMRETDATE"
  TDateTime PlnStartDt = 0, PlnEndDt = 0;  // "PLNSTART", "PLNEND"
  std::int32_t SuccType = 0, Succ0Type = 0;
  double SuccVal0 = 0, SuccVal1 = 0, SuccPostVal = 0;
  std::int32_t ContribStartYear = 0, ContribEndYear = 0;
  std::vector<std::int32_t> IndTypes;  // "BenIndTypes"
  std::vector<double> IndVals;         // "BenIndVals"

  // Role children (borrowed).
  TFinItem* Insurance = nullptr;          // class -42
  TFinItem* PastInc = nullptr;            // class -43: past employment income by year
  TFinItem* GovernmentPension = nullptr;  // class -67
  TDBPCommute* DBPCommute = nullptr;      // the commuted transfer

  // ---- new virtual operation ----
  // The pension of the service years at a yearly benefit per year of service.
  virtual double ApplyServYears(double ServiceYears, double Value);

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterMonthChanged() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  TDateTime MaxDtEnd() override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;
  void ApplyRate() override;
  std::int32_t CalcWDSTARTYear() override;
  void CalcWD(TIndDblList* Contribs, TIndDblList* WDStart, TIndDblList* WDEnd) override;
  void CalcTotals() override;
  void LoadTransItems(bool AllPossible) override;
  void Transfer() override;

  // ---- plan members ----
  // The member's dates from the party: pension start, plan end, normal retirement, successor.
  void InitPersonProps(TParticipant* Party);
  std::int32_t CalcWDSTARTMonth();
  // The yearly maximum pension per year of service in the year.
  double MaxBenKoef(std::int32_t Year);
  // Rule and value of the indexation lists at Index; the last entries past the end; 0 and 0 for
  // a negative index or empty lists.
  void GetBenPayRule(std::int32_t Index, std::int32_t& Rule, double& Value) const;
  bool DiesPreRet();
  // The first pension pay's nominal value becomes Value; the result is its value for the whole
  // year without inflation from the start.
  double GetDBPBeneftValue(double Value);
  void SetSuccPayType(std::int32_t Type, std::int32_t Type0, std::int32_t TransItemID, std::int32_t TransEntryID);
  // The member contributions into the contribution child.
  void CalcCon();
  // The first non-excluded additional-contribution child (class -49); nil when none.
  TFinItem* FindAddContrib() const;
  // The member: the participant of the first ownership payer, else of the item's party.
  TParticipant* Member();
  // Service months between the plan's start and end, rounded.
  double ServiceMonths() const;

private:
  void CalcPensionAdjustment(std::int32_t LastYearBound);
  void BindDBPRole(TFinItem* Child);
};

class TDBPCommute : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TDateTime TransferDate = 0;  // "TransferDate"
  double PortValue = 0;        // "PortValue": the part going to an account
  std::int32_t PortID = -1;    // "PortID"
  double LIRAValue = 0;        // "LIRAValue": the part going to a locked-in account
  std::int32_t LIRAID = -1;    // "LIRAID"

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // The smaller of the total value and the pension times the transfer factor at the date.
  double GetMaxTransferValue(TDateTime Date, double Pension, double TotalValue);
};

}  // namespace zq

#pragma once
// Government pensions of a person: the old-age security pension and the public pension plan
// (TOAS_CPP) with the survivor and death benefits, the guaranteed income supplement (TGIS) and the
// US social security benefit (TUSSocialSecurity).
#include <cstdint>
#include <functional>
#include <string>

#include "items/core/ZQFnFinItem.h"

namespace zq {

// Whole months between two dates: the absolute difference in units of 30.4375 days, rounded to
// the nearest month (18 calendar months from January 2036 are 547 days: 17.97 units).
std::int32_t WholeMonthsBetween(TDateTime A, TDateTime B);

class TOAS_CPP : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  static constexpr double kOASBase = 8560.0;
  static constexpr double kMaxCPP = 16375.0;

  std::int32_t fRetAge = -1;
  TFinItem* OAS = nullptr;                // -1
  TFinItem* CPP = nullptr;                // -2
  TFinItem* ChildCPP = nullptr;           // -3
  TFinItem* DeathBenCPP = nullptr;        // -4
  TFinItem* SurvivorsChildCPP = nullptr;  // -5
  TFinItem* AddContribCPP = nullptr;      // -6
  TFinItem* PRBCPP = nullptr;             // -7
  std::int32_t CPPPrWorkYears = 0;
  std::int32_t CPPPrWorkYearsEnterYear = 0;
  TDateTime OASStartDate = 0;
  TDateTime CPPStartDate = 0;
  TDateTime OASEnteredDate = 0;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  bool CanPowerBILevels() override { return false; }

  // The yearly pays of every child from the owner's dates, residence, spouse and earnings.
  void CalcAll();
  TParticipant* FindOwner();
  static double OASBEN(TDateTime Birthday, TDateTime StartDate);
  // The OAS of a start date prorated by the years of residence (0 to 40 years).
  double GetOASValue(std::int32_t ResYear, TDateTime StartDate);
  double GetAdjOASValue(std::int32_t Age, double Value);
  static double GetCPPCoef(std::int32_t Year, std::int32_t Age);
  double CalcCPPDeferredAmount(bool fInflate, double Value);
  double CalcCPPAmount(bool Inflated);
  double CalcDefaultCPPBEN();
  void CalcSpouseAmount(TParticipant* Owner, TParticipant* Spouse, bool& Immediate, double& Amount);
  bool ChildIsBeneficiary(TParticipant* Owner, TParticipant* Participant);
  bool CheckCPPMinStart(TParticipant* aParticipant, std::int32_t& aStartAge, TDateTime aStartDate);
  double GetCPPSum();
  // Over the public-plan children that count as government benefits in the return: the pays'
  // values of the year.
  double GetCPPFSumorYear(std::int32_t Year);
  // The public plan's value in its first paying year (not before this year), or with FirstYear
  // false in the year after (not before next year); 0 without that pay.
  double GetFirstCPPVal(bool FirstYear);
  std::int32_t GetNumBerOfYearsCNDRes(std::int32_t PfYear, TDateTime PBirthday);
  std::int32_t GetDefPrWorkingYears();
  void AdjustCndResYear(TDateTime NewBirthday, TDateTime OldBirthday);
  std::int32_t RetAge();
  void SetRetAge(std::int32_t Value);

private:
  std::int32_t CppAge(std::int32_t Def);
  std::int32_t OasStartAge();
  // The steps of CalcAll (ZQFnGovPension_Project.cpp).
  struct TPeople;
  void FindPeople(TParticipant* Owner, TPeople& People);
  void ProjectOAS(TParticipant* Owner);
  void ProjectCPP(TParticipant* Owner, TPeople& People);
  void ProjectOrphans(TParticipant* Owner, const TPeople& People);
  void ProjectContributions(TParticipant* Owner);
  // A public-plan pay of Year for the owner with the child's growth rule; nil without pays list.
  TPay* NewCPPPay(TFinItem* Child, std::int32_t Year, TParticipant* Payer);
};

class TGIS : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  static constexpr double kWithPartner = 7696.0;
  static constexpr double kSingle = 12786.0;
  bool FinishEdit() override;
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TUSSocialSecurity : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  double SUSRate = 0;
  bool ConvertFromUS = false;
  TFinItem* Income = nullptr;  // the last child: the converted pays

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  bool FinishEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
};

}  // namespace zq

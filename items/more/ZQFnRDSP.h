#pragma once
// The disability savings plan (TRDSP, a registered plan) of one disabled beneficiary.
//
// Contributions attract a government grant and, by family income, a government bond; the grants
// and bonds of the last ten years are repayable when money is withdrawn or the beneficiary dies;
// withdrawals are lifetime disability assistance payments (a yearly amount bounded by a
// life-expectancy formula) and ad hoc disability assistance payments. The plan keeps the grant
// and bond history of every year in year-indexed lists and fills the beneficiary's family income
// from the model's balance.
//
// Sources: ZQFnRDSP.cpp (settings, binding, creation, receivers, visibility, the yearly
// projection), ZQFnRDSP_Grants.cpp (thresholds, contributions, grants, bonds, family income),
// ZQFnRDSP_Payments.cpp (payment limits, repayments, taxable parts, estate).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ZQFnDecl_Lists.h"
#include "items/plans/ZQFnRetPlan.h"

namespace zq {

// The family-income thresholds of a grant and bond year.
struct TRDSPThresholds {
  double Grant = 0;     // below it the low-income grant tiers apply
  double BondLow = 0;   // below it the full bond
  double BondHigh = 0;  // from it no bond
};

class TRDSP : public TRetPlan {
public:
  TRDSP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TRDSP() override;
  static TItemClass ClassInfo();

  // ---- the rules' amounts ----
  static constexpr double kLifetimeContribLimit = 200000;
  static constexpr double kLifetimeGrantLimit = 70000;
  static constexpr double kYearGrantLimit = 10500;
  static constexpr double kLifetimeBondLimit = 20000;
  static constexpr double kYearBondLimit = 11000;
  static constexpr double kFullBond = 1000;
  static constexpr double kSpecifiedFreeGrowth = 10000;
  static constexpr std::int32_t kDefaultWDStart = 60;

  // ---- fields, in order ----
  std::unique_ptr<TSharesList> ContrPpl;   // the contributors and their shares
  TFinItem* ContribPnl = nullptr;          // borrowed: contributions (class -17)
  TFinItem* ESDC = nullptr;                // borrowed: repayments to the government (class -49)
  TParticipant* Beneficiary = nullptr;     // borrowed: the disabled beneficiary
  std::int32_t DisabilityStartYear = 2008;
  bool SDSP = false;                       // a specified disability savings plan
  std::int32_t CertYear = 0;
  double PreviousESDC = 0;
  TIndDblList FamilyNetInc, AnnEntitl, ManAnnEntitl, UnusedEntitl, ExpiredEntitl, GrantAvail,
      ManGrantAvail, ManGrantReceiv, GrantReceiv, RemGrant, PastContrib, NoReturnFiled,
      BondAnnEntitl, ManBondAnnEntitl, BondUnusedEntitl, BondExpiredEntitl, BondAvail,
      ManBondAvail, ManBondReceiv, BondReceiv, RemBond;
  double TotalContrUsed = 0;
  double TotalReturn = 0;
  std::int32_t BalCalcYear = -1;
  TDateTime LastCalc = 0;
  // Borrowed: the disability assistance payments (class -48), bound by the plan itself.
  TFinItem* RetWD2 = nullptr;

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void ApplyRate() override;
  std::int32_t CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) override;

  // ---- the registered-plan projection's hooks ----
  void FindRepayment(TFinItem* FinItem, TFinItemList& List);
  std::int32_t CalcWDSTARTYear();
  std::int32_t CalcWDValAge(std::int32_t Year);
  double CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastVal);
  // The registered-plan projection passes the year's growth, then the value the year starts with.
  double CalcWDMax(std::int32_t Age, std::int32_t Year, double GrowVal, double LastVal) override;
  // Passed the plan's value of the year, then the value the year starts with.
  double CalcRetWD2(std::int32_t Year, double PlanVal, double LastVal) override;
  double CalcRepaymentsVal(std::int32_t Year, bool IncWD, bool IncWD2);
  bool CalcEstate();
  // The registered-plan projection passes the year's growth, then the value the year starts with.
  void CalcExtraTax(std::int32_t Year, double PlanGrow, double LastVal) override;
  void CalcCon(TIndDblList& idlContrib);
  void ApplyWDReceiver(TPay* PayWD, TPay* OwnPay);
  bool AddWDToTotal() const { return false; }
  TParticipant* GetOwner(TParticipant* Owner);

  // ---- own operations ----
  double Rule80WDValue(std::int32_t Age, double LastVal);
  bool IsPGAP(std::int32_t Year);
  double PastContribValue();
  double PastContribValue(const TPay* Current, double CurrentToDate) const;
  double GetContribToDate(std::int32_t Year);
  double GetLast10YearsGrandAndBond(std::int32_t Year) const;
  double CorrectPayByAHAValue(std::int32_t Year, double LastVal, double PayVal) const;
  void CalcCDSG();
  void CalcCDSB();
  // Fills FamilyNetInc from the current year to BalCalcYear (the plan's end year outside a
  // balance pass), refreshing the model's balance first when it is old.
  void PopulateNetFamilyIncome();
  std::int32_t GetLastCDSGYear() const;
  std::int32_t GetLastContribYear() const;
  std::int32_t GetFirstDAPYear() const;
  std::int32_t GetFirstLDAPAge() const;
  void ApplyReceiver(TPay* Pay);
  std::int32_t GetRecipient(std::int32_t DefOwnerID, const TFinItem* FinItem) const;
  void BeneficiaryChanged();
  // Whether the plan's contributions show.
  bool IsContribVisible();
  // Whether the plan's disability assistance payments show.
  bool IsDAPVisible();
  // Value handler of the current year's contribution pay.
  double ConValFrequency(bool FromNow, TPay* Pay) const;
  void FixWDPayers();
  // Whether a recalculation of the plan's model is under way: a cut then is the run's.
  bool RunsNow() const;
  // Forgets the run's cuts of the assistance payments (as a run starts and as it ends).
  void DropRunCuts() { fRunCuts.clear(); }

  // ---- the year loop's projections ----
  // What the projection reads when the year loop projects the plan at BalCalcYear, written out
  // exactly: the settings, dates, values and pays of the plan and of every item below it, its own
  // fields, its beneficiary's family income as the projection would fill it, the people's dates
  // and statuses, the current date and the run's state it asks. Empty when the projection also
  // reads or writes other items (held annuities, loans, shares or guaranteed products, transfers
  // to or from another account, tax-free accounts taking its value, commuted pensions) or when no
  // run is under way: then the plan is always projected.
  std::string YearInputs();
  // Within a run, the year loop's last projection of the plan: its year, what the plan held after
  // it (YearInputs), and whether it changed nothing it read. The projection of the next year then
  // reads what the last one read while the plan still holds the same: it would write the same.
  struct TYearMemo {
    bool Stands = false;
    std::int32_t Year = 0;
    std::string Inputs;
  } YearMemo;

  // The income thresholds of a year: fixed from 2008 to 2015 (2008's before), from 2016 the base
  // amounts indexed by the government series of the model (deflated by it before 2024).
  static TRDSPThresholds Thresholds(TModelData* md, std::int32_t Year);

private:
  // Within a run, what each assistance payment the last projection cut held before the cut, and
  // what the cut left in it: the next projection of the run cuts anew from the amount before.
  struct TRunCut {
    double Before = 0, Left = 0;
  };
  std::map<std::int32_t, TRunCut> fRunCuts;
  // While a projection runs (ApplyRate), the contribution frequency's two settings read once at
  // its start: nothing the projection does writes them, and the frequency's handler is asked for
  // the current year's contribution in every year of the projection.
  struct TFreqMemo {
    bool Held = false;
    std::int32_t Freq = 0;
    std::int32_t Month = 1;
  };
  mutable TFreqMemo fFreqMemo;
  std::int32_t FreqSetting() const;
  std::int32_t MonthSetting() const;
  // While the contributions are valued (CalcCon), each year's thresholds computed once for the
  // grant and the bond steps (the model's series do not change in between): the years from
  // Base, their slots kept between valuations for their memory only.
  struct TThresholdMemo {
    bool Held = false;
    std::int32_t Base = 0;
    std::vector<std::optional<TRDSPThresholds>> Years;
  } fThresholdMemo;
  TRDSPThresholds ThresholdsOf(std::int32_t Year);
  // While the registered-plan projection runs (RunRetPlanProjection), what its yearly steps ask
  // again and again, taken once at its start: the plan's annuities (the list the projection
  // itself walks; the tree does not change in between) and the grants and bonds received from
  // the disability's first year to each year (the steps only read them; each sum added up in
  // the order of the years, as a sum of the years one by one is).
  struct TProjectionHold {
    bool Held = false;
    TFinItemList Annuities;
    std::vector<std::pair<std::int32_t, double>> ReceivedTo;  // year, sum to it: ascending years
  } fProjectionHold;
  // The grants and bonds received from the disability's first year to Year.
  double ReceivedToYear(std::int32_t Year) const;
  // Those sums to each year that has a grant or bond record, into Out.
  void HoldReceivedSums(std::vector<std::pair<std::int32_t, double>>& Out) const;
  bool BeneficiaryInfirm() const;
  // The family income of a year as PopulateNetFamilyIncome reads it from the model's balance.
  double FamilyIncomeOf(std::int32_t Year) const;
  // Whether the projection reads or writes no item but the plan's own (YearInputs).
  bool ProjectsOnlyItself();
  double ContribValue(std::int32_t Year) const;  // prorated this year, nominal later
  // Whether the plan takes a contribution of the year: none for a past year, nor from the
  // beneficiary's 60th year on (a plan without a beneficiary keeps what is typed).
  bool TakesContributionIn(std::int32_t Year) const;
  // Children the registered-plan base keeps (lifetime payments, taxable parts, estate).
  TFinItem* LifetimePayments();
  // The lifetime payments child as far as it is bound without the base; nil until then.
  TFinItem* LifetimePaymentsOrNull();
  TFinItem* TaxablePart(bool Second);
  TFinItem* EstateChild(bool LumpSum);
  TFinItem* TaxTransferChild();
  // The registered-plan projection over the contributions by date, and its yearly tax step.
  void RunRetPlanProjection(TIndDblList& idlContrib);
  void CalcRetPlanTotals();
};

}  // namespace zq

#pragma once
// The working state of one run of the automatic-withdrawal solver and the participant step that
// draws from the sources. Internal to the pipeline: the model's CalcRetPlanAutoWD drives it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_Lists.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnItemPostings.h"

namespace zq {
class TPortfolio;
}  // namespace zq

namespace zq::autowd {

// A registered plan's yearly limits "min,max,third"; unreadable numbers read 0.
struct TMinMax {
  double Min = 0;
  double Max = 0;
  double Third = 0;
};
TMinMax ParseMinMax(const std::string& Text);

// The income left after tax for a taxable income of the year.
using TAfterTax = std::function<double(double Income)>;
inline constexpr int kGrossUpRefinements = 10;
// The gross taxable amount whose after-tax increase over the taxable income Taxable is Net,
// found by at most kGrossUpRefinements refinements after the first guess (Refinements, when
// given, receives how many were made).
double GrossUpForTax(const TAfterTax& AfterTax, double Taxable, double Net, int* Refinements = nullptr);
double NetOfTax(const TAfterTax& AfterTax, double Taxable, double Gross);
// A registered retirement plan other than a TFSA.
bool IsRegisteredDrawSource(const TFinItem* FI);
// The child a source's automatic draws go into where the planner's typed pays are kept apart
// from the run's (typedwd): a registered plan's pre-conversion withdrawals, a bank account's
// withdrawals, a line of credit's draws, a reverse mortgage's advances; nil for other sources (an
// investment account's draws go into its own automatic-withdrawals child).
TFinItem* TypedDrawChild(TFinItem* Source);
// Puts back, before a recalculation projects anything, the withdrawals the planner typed on the
// sources' typed draw children (TypedDrawChild): every run starts from them,
// whatever the run before drew, cut or froze. A run that works the automatic withdrawals out
// again (DropAutomatic) also starts without the automatic pays the run before made on those
// children, for every participant, the automatic withdrawals on or off. The withdrawals a
// retirement savings plan's or an income fund's projection sets (ProjectedWithdrawals) come back
// as typed too, each keeping its payers (typedwd::PutBack). True when a pay changed.
// A disability savings plan's minimum-or-maximum setting ("MINMAX"), which the solver empties
// for its run, is the planner's: a setting given is kept as typed in the plan's setting
// kTypedMinMaxLine and put back as each run starts; a setting the planner gave since is kept
// anew (an emptied setting reads as the run's, so the typed one comes back).
bool RestoreTypedWithdrawals(TModelData& md, bool DropAutomatic);
inline constexpr const char* kTypedMinMaxLine = "MINMAXTYPED";
// Puts the disability savings plans' typed "MINMAX" back (RestoreTypedWithdrawals does it first).
void RestoreTypedMinMax(TModelData& md);
// Records in the same children what the run left in each year they keep, as the run ends (and
// marks the pays the run made in the plans' projected withdrawals as the run's).
void NoteTypedWithdrawals(TModelData& md) noexcept;

// Entry of each participant's cash position of the year (negative: a shortfall).
inline constexpr std::int32_t kCashPositionEntry = -2268;
// Entry of each principal's part of the joint primary account.
inline constexpr std::int32_t kJointAccountEntry = -8995;

class TAutoWDRun {
public:
  explicit TAutoWDRun(TModelData* md) : md(md) { md->GetPrincParties(Princ1, Princ2); }
  ~TAutoWDRun();
  TAutoWDRun(const TAutoWDRun&) = delete;
  TAutoWDRun& operator=(const TAutoWDRun&) = delete;

  TModelData* md;
  bool CalcSalaryDivMix = false;
  // The linked corporation or trust the run draws from, and the linked draws it computes.
  struct TLinked {
    bool ImpAutoWD = false;
    std::uint32_t ImpPartyUID = 0;
    std::int32_t ImpPartyID = 0;
    TModelData* ImpMainMd = nullptr;  // borrowed
    TModelData* ImpMd = nullptr;      // borrowed
    bool CalcDebt = false, CalcDiv = false, CalcRCA = false, CalcKESalary = false, CalcInsSBLoan = false,
         CalcRedemption = false;
  } Linked;
  std::vector<TAutoWD*> CorpSources, ShareSources, DebtSources, TrustSources;
  std::vector<TAutoWD*> UsableCorp, UsableShare, UsableDebt, UsableTrust;
  TStringList LinkedParties;  // participant ID -> its party in the linked plan (the line's object)
  bool LinkedRecalculated = false;  // the linked corporation was recalculated in the year
  std::int32_t Year = 0;
  std::int32_t FirstYear = 0;
  std::int32_t RunLastYear = 0;
  std::int32_t RoundCounter = 0;

  std::vector<std::unique_ptr<TAutoWD>> Sources;  // every source of the run, owned
  std::vector<TAutoWD*> RetSources, AssetSources;
  std::vector<TAutoWD*> UsableRet, UsableAsset;
  std::vector<TFinItem*> ClearedItems;
  std::vector<TPortfolio*> KeptPortfolios;  // the plan's portfolios, borrowed
  TIndDblList PassNo;         // participant ID -> pass number
  TIndDblList DrewRegistered;  // principals that drew from a registered plan in the year
  TIndDblList DrewMinMax;      // participants that drew from a minimum-maximum plan in the year
  TModelData::TBalancePtr YearClone{nullptr};
  // A balance given up by a restore of the year's copy, taken for the next year's copy.
  TModelData::TBalancePtr SpareBalance{nullptr};
  // A linked trust plan's portfolios and its balance as the year began.
  std::vector<TPortfolio*> LinkedPortfolios;  // borrowed
  TModelData::TBalancePtr LinkedYearClone{nullptr};
  bool LinkedTrust() const { return Linked.ImpAutoWD && Linked.ImpMd && Linked.ImpMd->Product() == PROD_GQ; }

  // The principals and the year's flags.
  TParticipant* Princ1 = nullptr;
  TParticipant* Princ2 = nullptr;
  bool SplitOptimisation = false;  // the year's split optimisation between the principals
  bool TwoPrincipals = false;      // joint primary account: the principals' needs are measured together
  bool LinkedJoin = false;         // the linked sources join the optimised ordering
  int SplitRetries = 0;            // optimised-income retries after a pass in the year
  bool LastOverWDChanged = false;  // the last RRIF over-withdrawal round changed something
  bool LinkedFirstYearProjected = false;  // a linked run's first year was projected anew
  // The registered sources the optimised-income rounds walk, first to last.
  std::vector<TAutoWD*> OptimisedList;
  // The RRIF over-withdrawal sources of the run.
  std::vector<TAutoWD*> OverWDSources;

  // Working values of the current step.
  TParticipant* Party = nullptr;
  double Need = 0;
  double TI1 = 0;
  double TTLI = 0;
  double Room = 0;
  double RoomAtStart = 0;
  double LastPrincipalRoomUsed = 0;  // the room the last principal's step used
  int BracketIndexUsed = 0;
  bool DoOptimization = false;
  bool StepOptimising = false;  // an optimisation applies to the step's participant
  bool InOptimisedWalk = false;
  bool YearStart = false;
  bool FirstTrial = false;
  int PassCounter = 0;
  // The after-tax income of the step's participant: TaxOverride when set, else the model's tax
  // estimate in the participant's province of the year.
  TAfterTax AfterTax;
  TAfterTax TaxOverride;

  TAutoWD* AddSource(TFinItem* FI, TParticipant* P);

  // ---- the participants' switches ----
  // Read from the participant's tax values, parsed again only when their text changed.
  struct TSwitches {
    bool RetWD = false, AssetWD = false, OptOAS = false, OptInc = false;
    double RRIFOverWD = 0;  // the RRIF over-withdrawal setting as stored
  };
  const TSwitches& Switches(const TParticipant* P) const;
  bool RetWDOn(const TParticipant* P) const { return P && Switches(P).RetWD; }
  bool AssetWDOn(const TParticipant* P) const { return P && Switches(P).AssetWD; }
  // TParticipant::OptimizeOASChecked and OptimizeTaxChecked over the kept switches.
  bool OptimizeOAS(const TParticipant* P, std::int32_t aYear) const;
  bool OptimizeTax(const TParticipant* P, std::int32_t aYear) const;
  int TrialLimit() const { return CalcSalaryDivMix ? 20 : 15; }

  // ---- the participant step ----
  double PartyCashNeed(TParticipant* P, bool Force, double& aTTLI, double& aTI1);
  // The participant's first item of the entry (TModelData::FindByEntryIDOwned, read straight
  // from the model's entry index while a balance calculation runs).
  TFinItem* OwnedEntryItem(std::int32_t EntryID, std::int32_t PartyID) const;
  double PartyTrialStep(std::int32_t aYear, TParticipant* P, bool Optimised, bool aFirstTrial);
  void WalkAssetSources();
  void WalkRetirementSources();
  void DrawFromSource(TAutoWD* S, double X);
  // Switches the balance account "AUTOWD" of a withdrawal child on (nothing for nil).
  void EnableAutoWDAccount(TFinItem* WD);
  void DrawMinMaxPlan(TAutoWD* S, double X);
  void DrawRDSP(TAutoWD* S, double X);
  // The participant's optimisation room of the year (OAS recovery, tax bracket or combined
  // income), given the other principal's need and taxable income for the combined income.
  void ComputeRoom(TParticipant* P, bool Optimised, bool OAS, bool Tax, double OtherNeed, double OtherTI1);
  void OptimisedWalk();
  // The room is negative in the optimised walk: a draw may then lower a withdrawal however small.
  bool NegativeOptimisedRoom() const { return InOptimisedWalk && Room < 0; }

  // ---- the linked corporation and trust ----
  void ListLinkedSources(TParticipant* P, std::int32_t& YearsTo);
  void ListUsableLinkedSources();
  // The linked sources join the optimised ordering: never while redemptions are computed, nor
  // when two share holdings have the same share type and class.
  bool LinkedSourcesJoin() const;
  void WalkLinked(const std::vector<TAutoWD*>& List, double MinAbs, bool UseCounter,
                  const std::function<void(TAutoWD*, double)>& Draw);
  void WalkLinkedCorporateSources(bool SalaryMix);
  void WalkShareSources();
  void WalkDebtSources();
  void WalkTrustSources();
  void DrawKeyEmployeeSalary(TAutoWD* S, double X, bool LimitToRRSP);
  void DrawShares(TAutoWD* S, double X);
  void DrawCorporateDebt(TAutoWD* S, double X, bool CDALoan);
  // The benefit of an imported pension plan paid by the corporation's retirement compensation
  // arrangement (the linked item of the plan's external item UID).
  void DrawRCABenefit(TAutoWD* S, double X);
  // The draw of the corporation's guaranteed bank loan the shareholder's loan item links to.
  void DrawShareholderLoan(TAutoWD* S, double X);
  void ClearLinkedDividendIteration();
  void RecalcLinkedCorporation();

  // ---- the optimisation between the principals ----
  bool IsPrincipal(const TParticipant* P) const { return P && (P == Princ1 || P == Princ2); }
  TParticipant* OtherPrincipal(const TParticipant* P) const;
  bool SplitOptimisationYear(std::int32_t aYear) const;
  // Registered sources of the principals (or of P) that may still be optimised in the year.
  void BuildOptimisedList(TParticipant* P);
  bool OptimisedIncomeRounds(TParticipant* P, bool RecalcFirst);
  bool OverWithdrawRRIFs(TParticipant* P);
  // The first principal with a source in the lists whose automatic withdrawals go on after the
  // year goes to FirstID; a second, different one sets Two.
  void CheckTwoPrincipalSources(const std::vector<TAutoWD*>& List, bool& Two, std::int32_t& FirstID) const;
  // Moves the joint expenses' split of the year by 10 towards the principal short of cash; true
  // when the split changed.
  bool AdjustExpenseSplit(std::vector<double>& Tried);

  // ---- the solver ----
  void Run(std::int32_t LastYear, bool fSave);
  void RecalcYear(bool NeedEducCalc, bool ResetBalance, bool CopyClone);
  void RestoreYearBalance(bool ResetBalance, bool CopyClone);
  void ListUsableSources();
  bool Alive(const TParticipant* P) const;
  std::vector<TParticipant*> Allowed() const;
  void RunEngine(std::int32_t AutoWDCalcYear, std::int32_t ExitYear, bool NeedEducCalc, bool NeedLiabCalc);

private:
  struct TSwitchRecord {
    const TParticipant* P = nullptr;
    std::string Text;  // the tax values the switches were read from
    TSwitches S;
  };
  mutable std::vector<TSwitchRecord> fSwitches;
  // Withdrawal children whose balance account "AUTOWD" the run switched on: the accounts text
  // that left them, and whether switching on again keeps that text.
  struct TEnabledAutoWD {
    TFinItem* WD = nullptr;
    std::string Text;
    bool Stable = false;
  };
  std::vector<TEnabledAutoWD> fEnabledAutoWD;
  std::vector<std::int32_t> fRestoredEntries;  // the entries a restore corrects, made once
  TItemPostings fPostings;  // what the items' accounts texts say to a restore, read once a text
};

}  // namespace zq::autowd

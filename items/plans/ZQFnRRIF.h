#pragma once
// The income funds: the retirement income fund (TRRIF), the locked-in funds (TLRIF, one class for
// the life income fund, the locked-in and the prescribed fund) and the defined-contribution plan
// (TDCP) built on the locked-in fund, whose yearly projection order the savings plans reuse.
//
// Sources by concern: ZQFnRRIF.cpp (the retirement income fund), ZQFnRRIF_Locked.cpp (the
// locked-in funds and their withdrawal limits), ZQFnDCP.cpp (the defined-contribution plan's
// members) and ZQFnDCP_Project.cpp (the plan projection order).
//
// The locked-in funds' rate tables (minimum by age from 50, and the four maximum schedules) are
// the tax constants MinWithdrawalFactors and LIFMaxFactorsA to D, beside RRIFMinFactors.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "items/plans/ZQFnRetPlan.h"

namespace zq {

// The rate of a table indexed by age from 50: an age under 50 takes the first entry, an age past
// the last entry the last one. An empty table gives 0.
double RateFromAge50(const double* Table, std::size_t Count, std::int32_t Age);

// The yearly projection of an income fund that takes no contributions: the withdrawal pay's
// first-year rating, the successors and the ownership's payers from them (with RebuildBenefs the
// ownership's beneficiary records are read again from their text), value and withdrawals,
// transfers, estate and totals.
void ProjectIncomeFund(TRetPlan& Fund, bool RebuildBenefs);

// The planner's typed withdrawals of a plan's pre-conversion withdrawal child, kept apart from what
// a run makes of them. A run that changes a typed pay (the automatic withdrawals add to it or take
// from it, the projection cuts it to what the plan can pay, the clearing at the start of the
// automatic withdrawals freezes its growth rule) first keeps the pay as typed in the child's
// settings line "TYPEDWD"; the pay then holds the run's value of the year. The next recalculation
// puts every kept pay back as typed before it projects anything, so each run starts from what the
// planner typed. A pay the planner changed after the run (its amount or payers no longer those the
// run left) is the planner's new amount and is kept as it stands. Amounts and shares are written
// exactly (shortest round-trip form), so that a pay put back is the typed pay to the last bit.
namespace typedwd {
// The settings line of the child that holds the kept pays; each function takes another line
// where a child keeps two records apart (kCutLine).
inline constexpr const char* kLine = "TYPEDWD";
// The line of a linked plan's source (below) where its own projection keeps a typed pay it cuts
// to what the source holds: every recalculation of that plan puts these back as it starts,
// while the draws of the other plan's solver stay until that solver starts again.
inline constexpr const char* kCutLine = "TYPEDCUT";
// The line of a source whose own projection cuts a withdrawal to what the source holds, and
// projects again many times within one run (a bank account; a registered plan's withdrawals,
// which its projection also raises to the minimum and holds to the maximum): what the pay held
// before the last projection's cut. Within a run each projection puts these back as it starts
// and cuts anew, so that the cut of the year follows what the source holds at the last
// projection, not the least it held at any; a pay another step changed since the cut (a draw of
// the solver, the planner) goes on from its new amount. The record belongs to one run: it is
// emptied as a run starts and ends and by a projection outside a run.
inline constexpr const char* kRunCutLine = "RUNCUT";
// Keeps Pay as typed before a run (or a projection) changes it; nothing for a pay of the automatic
// withdrawals' own ("AUTO") or for a year already kept, unless the planner changed it since.
void Keep(TFinItem* Child, const TPay* Pay, const char* Line = kLine);
// Records what the run or projection that has just changed the pay of the year left in it.
void Left(TFinItem* Child, std::int32_t Year, const char* Line = kLine);
// Within a run (or at its end, EndOfRun) records what the run left in every kept year (the
// amount and payers, or no pay); outside a run drops the years the planner has changed since.
// MarkMade (at the end of a run over a child whose typed pays were all kept as it started) also
// records the pays the run made, which the next run starts without.
void Note(TFinItem* Child, bool EndOfRun = false, bool MarkMade = false, const char* Line = kLine);
// Records what a projection that has just run changed, Before holding the child's pays as it
// started: a pay it changed is kept as typed first, in the form it started from (within a run
// the run's first form stands; outside a run a pay the planner changed since the last record is
// typed anew), and what the projection left in it is recorded; within a run a pay it made is
// the run's. A pay it left as it was keeps its record as it stands.
void Projected(TFinItem* Child, const std::vector<const TPay*>& Before, const char* Line = kLine);
// Within a run, records in the child's line kRunCutLine what the projection that has just run
// changed, Before holding the child's pays as it started: each pay it changed in the form it
// started from and what it left, each pay it made; the record of the projection before goes.
void ProjectedInRun(TFinItem* Child, const std::vector<const TPay*>& Before);
// Within a run, as a projection starts: puts back what the last projection changed (the
// record of ProjectedInRun), so that this one raises, holds and cuts each pay anew from what the
// plan holds now and the pays end the run as its last projection set them. A pay the last
// projection made holds nothing again, the same object with its payers; a pay another step
// changed since (a draw of the solver, the meltdown) goes on from its new amount. Empties the
// record; true when a pay changed.
bool UndoLastProjection(TFinItem* Child);
// Puts the kept pays back as typed as a run starts, as Restore does, except that a pay keeps the
// payers it holds (a plan whose projection gives each year's pay the plan's owners of the year,
// and the pays outside its years those its dates give them) and the record stays for the run;
// every pay not kept is kept as typed, as it stands. True when a pay changed.
bool PutBack(TFinItem* Child, const char* Line = kLine);
// Puts the kept pays back as typed and empties the record; true when a pay changed. Whether a
// pay counts in its year is no part of the typed form: a pay put back (here, by PutBack and by
// UndoLastProjection) keeps the flag it holds where the record kept that one, and takes the flag
// the child's dates give its year where the dates moved since or a step switched it.
bool Restore(TFinItem* Child, const char* Line = kLine);
// Whether the child keeps the typed form of the year.
bool Kept(const TFinItem* Child, std::int32_t Year, const char* Line = kLine);
// Whether the child's line holds a record (its text is not empty).
bool Holds(const TFinItem* Child, const char* Line);
// Empties the child's line.
void Drop(TFinItem* Child, const char* Line);
// The child's line as its settings text holds it, or will hold it once the run writes its
// records back (TRunScope, below).
std::string Text(const TFinItem* Child, const char* Line);
// Gives the child's line that text.
void SetText(TFinItem* Child, const char* Line, const std::string& Text);
// The span of one projection of a plan whose projection sets the withdrawal of each year on the
// pays the planner typed (ProjectedWithdrawals, below): it raises a typed pay to the year's
// minimum, holds it to the maximum, cuts it to what the plan holds, makes the pay of a year the
// planner left empty. As the span ends, each pay the projection changed is kept as typed and
// what the projection left recorded (Projected), so that the pays hold the projection's values
// and the next run starts from the typed ones. Within a run the span starts from the pays as
// they were before the last projection changed them (UndoLastProjection) and records what this
// one changes (ProjectedInRun); outside a run it drops that record. Nothing for a nil child.
class TProjectedPays {
public:
  explicit TProjectedPays(TFinItem* Child);
  ~TProjectedPays();
  TProjectedPays(const TProjectedPays&) = delete;
  TProjectedPays& operator=(const TProjectedPays&) = delete;

private:
  TFinItem* fChild;
  bool fInRun = false;
  std::vector<std::unique_ptr<TPay>> fBefore;  // the child's pays as the span started
};
// The span of a model's recalculation on this thread, from its first step to its last: the steps
// before the run raises its own flag (the accounts projected for their allocations) belong to the
// run, and a recalculation one of them starts (a disability savings plan's for its family income)
// is a run inside it, which neither puts the kept pays back nor records what it leaves. The first
// scope of a model is its outermost run.
// The outermost run keeps the records of the withdrawals children that the plans' projections
// record into at every projection (a registered plan's, ProjectedWithdrawals below, and a
// defined-contribution plan's before its conversion) as values while it runs: each line is read
// from the child's settings text once and written back as text once, as the scope ends, on every
// path; meanwhile the line holds a mark of the run where the record is not empty and is absent
// where it is, in its place among the child's lines. The functions of this namespace read and
// write those records; Text gives one as its text. A line another step writes while the run
// keeps it is read again (the text is the newer record), and the record of a child freed during
// the run is not written. The text written is the one the line would hold had the run written
// each change of the record as text.
class TRunScope {
public:
  explicit TRunScope(const TModelData* Model);
  ~TRunScope();
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;
  bool Outermost() const { return fOutermost; }

private:
  const TModelData* fModel;
  bool fOutermost;
};
// A recalculation started inside a run (a disability savings plan's, for the family income) over
// the withdrawals the plans' projections set (ProjectedWithdrawals): it starts from the typed
// pays, as the run did as it started (PutBack), and as it ends (on every path) the pays hold
// again what the run had made of them, their records and manual values included, so that the run
// goes on from them whether or not such a recalculation ran. Nothing outside a run, where the
// recalculation is a run of its own.
class TInnerRunPays {
public:
  explicit TInnerRunPays(TModelData* Model);
  ~TInnerRunPays();
  TInnerRunPays(const TInnerRunPays&) = delete;
  TInnerRunPays& operator=(const TInnerRunPays&) = delete;

private:
  struct TSaved {
    TFinItem* Child = nullptr;
    std::string Record;          // the text of the line kLine
    std::string LastProjection;  // the text of the line kRunCutLine
    std::vector<std::unique_ptr<TPay>> Pays;
    std::vector<double> ManualVals;
  };
  TModelData* fModel;
  std::vector<TSaved> fSaved;
};
// Whether a recalculation of the model is under way on this thread.
bool Running(const TModelData* Model);
// Writes the records the model's run keeps as values into the children's settings text, as a
// save of the plan within the run needs them; the run goes on keeping them. Nothing outside a
// run.
void WriteBack(const TModelData* Model);
// Whether a change to the child's pays now is a run's (a recalculation of its model is under way,
// or its model's run flag is raised).
bool InRun(const TFinItem* Child);

// A linked plan's source that the automatic withdrawals of another plan draw on (a corporation's
// guaranteed loan to its shareholder, its retirement compensation plan's payments): the draws
// go into the child's pays. A pay the solver makes is its own (recorded as made by the run in
// the child's record: the pays' texts belong to the items, a line of credit's draws hold the
// expenses they finance there); a typed pay it adds to or takes from is kept as typed first and
// holds the run's value.
// The pay of the year a draw goes into, made (and recorded as the solver's) when there is none.
TPay* PayForDraw(TFinItem* Child, std::int32_t Year);
// Records what a draw left in the pay of the year.
void DrawLeft(TFinItem* Child, std::int32_t Year);
// Starts a run of the solver over the years From to To: the typed pays come back as typed and
// the solver's pays go; with Zero every year of the span without a typed pay holds a pay of 0
// of the solver's. A child without the mark below (a plan saved before the solver's pays were
// told apart, whose pays of the years are all the solver's) is cleared over the years as
// before, every pay to 0 or dropped, and its pays of the years are then the solver's. Marks the
// child. A child this program makes is marked as it is made (MarkDraws).
void StartDraws(TFinItem* Child, std::int32_t From, std::int32_t To, bool Zero);
// The settings line of a child whose solver's pays are told apart from the typed ones.
inline constexpr const char* kDrawsMarkedLine = "AUTOMARKED";
// Marks a child this program makes: its pays are the planner's until the solver makes its own.
void MarkDraws(TFinItem* Child);
}  // namespace typedwd

// The withdrawals child (RetWD) of a plan whose own projection sets each year's withdrawal on the
// pays the planner typed: a retirement savings plan's (after its conversion), a retirement income
// fund's and a locked-in fund's; nil for any other item (the tax-free and first home accounts
// write theirs afresh at each projection, and a disability savings plan's are its own).
TFinItem* ProjectedWithdrawals(TFinItem* Plan);
// Those children of every plan of the model, excluded plans included.
std::vector<TFinItem*> ProjectedWithdrawals(TModelData& md);

// The retirement income fund: a registered plan that only pays out, with a yearly minimum, and
// that may take part in the over-withdrawal strategy of its owners.
class TRRIF : public TRetPlan {
public:
  using TRetPlan::TRetPlan;
  static TItemClass ClassInfo();

  TFinItem* AutoOverWithdrawals = nullptr;  // the child hinted "AutoOverWithdrawals"; nil when none

  // The withdrawal pay's share of the first projected year: 0 for a pay of another year; a yearly
  // withdrawal whose month has passed gives 0; a monthly one (or one paid from an annuity) its
  // part of the year; every other its nominal value. Never changes the pay for good.
  double GetFirstYearWDVal(bool FromNow, TPay* Pay) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // 72, or the first owner's age in the year of its life expectancy when that is lower.
  std::int32_t CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) override;
  // 0 in a year whose annuity bought from the fund covers its whole value.
  double CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastValue) override;
  bool IsAutoWDItem(bool RetOnly) override;
  std::int32_t GetAutoWDStartAge() override;
  // The owner's over-withdrawal setting goes with the owner's last fund.
  void BeforeDelete() override;
  // The fund's yearly projection: successors, value and withdrawals, transfers, estate, totals.
  void ApplyRate() override;
};

// The locked-in income funds: PlanTYPE 0 the life income fund, 1 the locked-in retirement income
// fund, 2 the prescribed retirement income fund; other types follow the registered plan's rules.
class TLRIF : public TRetPlan {
public:
  using TRetPlan::TRetPlan;
  static TItemClass ClassInfo();

  std::int32_t Province = -1;  // "Province": the pension jurisdiction; -1 takes the plan's

  // ---- new virtual operations, in slot order ----
  // Whether the jurisdiction has life income funds, locked-in retirement income funds and
  // prescribed funds.
  virtual bool LIFable(std::int32_t ProvID);
  virtual bool LRIFable(std::int32_t ProvID);
  virtual bool PRIFable(std::int32_t ProvID);

  // ---- overrides ----
  double GetFirstYearWDVal(bool FromNow, TPay* Pay) override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterIncludeExclude() override;
  bool FinishEdit() override;
  void ApplyRate() override;
  double CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastValue) override;
  // The maximum withdrawal of the year; -1 means none.
  double CalcWDMax(std::int32_t Age, std::int32_t Year, double Grow, double LastValue) override;
  double ApplyWDPartYear(std::int32_t Year, double Value) override;
  std::int32_t UnlockMinAge() override;
  void GetTransItemsEntryIDs(bool AllPossible, std::string& Text) override;
  std::int32_t AnnProvID() override;

  // The fund's first withdrawal year: STARTYEAR, else the owner's birth year + WDSTART (0 without
  // owner).
  std::int32_t GetStartYear();

protected:
  // A positive value of the withdrawal start year prorated to the months from the owner's birth
  // month, whole dollars.
  double ProrateStartYear(double Value);
};

// The defined-contribution pension plan. Its ApplyRate is the projection order every savings plan
// built on it runs.
class TDCP : public TLRIF {
public:
  using TLRIF::TLRIF;
  static TItemClass ClassInfo();

  TFinItem* DCPWD = nullptr;  // withdrawals before conversion (class -30); nil when absent

  // ---- new virtual operation (after the locked-in fund's) ----
  // Puts back hand-entered withdrawals before a projection; nothing here.
  virtual void RestoreManualWDPays();

  // ---- overrides ----
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  using TRetPlan::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  void ApplyRate() override;
  double CalcEmpContribVal(const TIndDblList& Incomes, std::int32_t Year, bool Kind, double Rate1,
                           double Rate2, double SalaryFactor) override;
  void CalcLastConYears(std::int32_t& EmpYear, std::int32_t& OwnPcntYear, std::int32_t& OwnDMaxYear,
                        std::int32_t& OwnDDefYear) override;
  void ClearMeltdown() override;
  void SaveWDValues() override;
  void RestoreWDValues() override;
  double GetCurrentYearWithdrawals() override;
  std::int32_t GetFirstMeltdownYear() override;
  std::int32_t GetMeltdownFreq(std::int32_t& Month) override;
  TPay* GetMeltdownWDPay(std::int32_t Year) override;
  void GetTransItemsEntryIDs(bool AllPossible, std::string& Text) override;

  // The last contribution year: the plan's, or the last year of employment income when earlier.
  std::int32_t CalcLastDCPConYear();

  // The state one projection carries from step to step, both value-and-withdrawal runs included:
  // contributions by day, withdrawals taken at the end and at the start of each year by year,
  // today in the plan's fiscal year and its year, and the withdrawal start year.
  struct TProjection {
    TIndDblList Contribs;
    TIndDblList WDEnd;
    TIndDblList WDStart;
    TDateTime D = 0;
    std::int32_t Y0 = 0;
    std::int32_t S0 = 0;
  };

protected:
  // The steps of ApplyRate, for plans that wrap their own steps around them.
  // Withdrawal start, the pre-conversion withdrawals, successors and the contribution end years.
  void BeginProjection(TProjection& P);
  // The locked-in start values and both value-and-withdrawal runs.
  void ProjectValues(TProjection& P);
  // The pre-conversion withdrawal pays cut to what the plan could pay.
  void SettleDCPWD(TProjection& P);
  // Transfers, estate, totals, the annuities' taxes, the pension adjustment, "TiedToSal".
  void FinishProjection(TProjection& P);
  // The locked-in fund's start value: the ownership value of the year before conversion while
  // the plan is not converted yet, else the plan's value.
  void SetLRIFInitVal(const TProjection& P);
  void CalcPensionAdjustment();
  void SetTiedToSal();
  // DCPWD's pay of the year, made with value 0 and growth rule 1 when missing.
  TPay* DCPWDPay(std::int32_t Year);
};

}  // namespace zq

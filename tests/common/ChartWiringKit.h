#pragma once
// The pieces the wiring sweeps share: a corpus plan read from its file into a model over the
// product's default chart (moved to another province, or holding a cash reserve), the recorded
// balances of a corpus plan, the Quebec returns of a recalculation, the values an item's children
// hold, and the settings a planner's screens give items of the sweeps' families.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "tests/common/PlanFixture.h"

namespace zqtest::wiring {

// The model file of a corpus plan (corpus/<Folder>/FinItems.dat).
std::string CorpusFile(const std::string& Folder);

// A corpus plan read from its file into a model over the product's default chart, made the current
// model for the plan's life.
struct CorpusPlan {
  zq::TModelInfoRec info;
  PlanFixture fx;
  explicit CorpusPlan(zq::TProduct Product = zq::PROD_KX, const std::string& File = CorpusFile("kx_couple"));
  zq::TModelData& md() { return *fx.Model; }
  zq::TParticipant* Person(std::int32_t ID) { return md().GetParticipantByID(ID); }
  // The top-level item of the entry the party owns (Owned also finds a child item).
  zq::TFinItem* Owned(std::int32_t EntryID, std::int32_t ID) { return md().FindByEntryIDOwned({EntryID}, ID); }
  zq::TFinItem* ItemOf(std::int32_t EntryID, std::int32_t ID) {
    return md().FindByEntryIDOwned({EntryID}, ID, false);
  }
  // The planner's recalculation.
  void Recalc() { md().CalcBalance(-1, true, false, true); }
  double Get(const std::string& Account, std::int32_t Year, std::int32_t ID) {
    return md().Balance->FindVal(Account, Year, ID, 0);
  }
  // The household moved to the province of the residence entry (892 Ontario, 894 Quebec ...) for
  // every year: its residence items and every participant's province.
  void MovesTo(std::int32_t Province);
  // Value of cash in the main bank account of the person on 1 January of the plan's first year,
  // at its cost.
  void HoldsCash(std::int32_t ID, double Value);
  // The sweeps' cash reserve: kReserve in the main bank account of each principal today. The
  // couple's salaries pay their defined-benefit plans' member contributions and leave them little
  // cash a year (Mary none: the solver draws for her from 2025, for Paul from 2036), so that a
  // row's expense would have the solver draw; with the reserve it draws nothing for either while
  // they work and in Paul's first years out of work, and what a row adds or takes moves their
  // figures by itself.
  static constexpr double kReserve = 100000;
  void HoldsReserve() {
    HoldsCash(2, kReserve);
    HoldsCash(3, kReserve);
  }
};

// The corpus couple holding the sweeps' cash reserve: the base of the sweeps whose rows move the
// principals' cash.
struct ReservedCouple : CorpusPlan {
  ReservedCouple() { HoldsReserve(); }
};

// The Quebec returns of the planner's recalculations made while it lives: for the person, the
// lines of the return of each year, as the Canadian engine's last full projection of the year
// computed them (the automatic-withdrawal solver's runs of single years left out).
class QuebecReturns {
public:
  explicit QuebecReturns(std::int32_t PersonID);
  ~QuebecReturns();
  QuebecReturns(const QuebecReturns&) = delete;
  QuebecReturns& operator=(const QuebecReturns&) = delete;
  // The line of the year's return (0 when the year was not computed or has no such line).
  double Line(std::int32_t Year, std::int32_t Key) const;

private:
  std::int32_t fPerson;
  std::map<std::int32_t, std::map<std::int32_t, double>> fLines;
  struct TGuard;
  std::unique_ptr<TGuard> fGuard;
};

// The plan of the kind made and recalculated once, the current model again on every call: the base a
// sweep's rows are measured against.
template <class TPlan>
TPlan& RecalculatedOnce() {
  static TPlan* plan = [] {
    auto* p = new TPlan;
    p->Recalc();
    return p;
  }();
  zq::CurrentModel = &plan->md();
  return *plan;
}

// A corpus plan's balance as its record holds it (corpus/<Folder>/Balances.txt: the plan
// recalculated as a planner's recalculation leaves it, checked by the corpus test): one value an
// account, year and party; what the record lacks is 0.
using TRecord = std::map<std::tuple<std::string, std::int32_t, std::int32_t>, double>;
const TRecord& Recorded(const std::string& Folder = "kx_couple");
double Was(const TRecord& R, const std::string& Account, std::int32_t Year, std::int32_t ID);
// The corpus couple's recorded value.
double Was(const std::string& Account, std::int32_t Year, std::int32_t ID);

// ---- what an item holds ----

// The item's first child of the entry (nullptr when it has none).
zq::TFinItem* ChildOfEntry(const zq::TFinItem* Item, std::int32_t Entry);
// The value of the item's pay of the year (0 when it has none).
double PayOf(const zq::TFinItem* Item, std::int32_t Year);
// The value of the pay of the year of the item's child of the entry (of the item itself when Child
// is 0); with a Payer, the share of it that party pays.
double ValueOf(const zq::TFinItem* Item, std::int32_t Child, std::int32_t Year, std::int32_t Payer = 0);

// ---- items as the screens make them ----

// The family's item for the owner, dated from 1 January of First to the plan's last year, children
// alike, owned in each of those years.
zq::TFinItem* AddedFor(CorpusPlan& P, std::int32_t Entry, zq::TParty* Owner, std::int32_t First);
// The item's one pay, the owner's in the year.
void PayOnly(CorpusPlan& P, zq::TFinItem* Item, std::int32_t Year, double Value, zq::TParty* Owner);

// An account or plan worth Value on 1 January of the plan's first year, earning nothing, its cash
// in the owner's main bank account, not drawn by the automatic withdrawals.
void Holds(CorpusPlan& P, zq::TFinItem* Item, zq::TParticipant* Owner, double Value);
// The payer's own dollar contribution of the year to a registered plan.
void Contributes(CorpusPlan& P, zq::TFinItem* Item, std::int32_t Year, double Value, zq::TParty* Payer);
// The payer's own contribution of the year to a registered plan as a percentage of the salary.
void ContributesPercent(CorpusPlan& P, zq::TFinItem* Item, std::int32_t Year, double Percent, zq::TParty* Payer);

}  // namespace zqtest::wiring

/*
 * Builds a test plan from a corpus file, edits its items as a planner would, and reads back what a
 * recalculation gives. CorpusPlan loads the model and publishes it through the global
 * CurrentModel; the item helpers then change pays, dates and settings, so they belong before
 * Recalc. Results come from the live balance or items, while Recorded and Was supply the stored
 * figures to compare with. QuebecReturns replaces an engine call to capture tax lines, so it must
 * exist before the recalculation it observes.
 */
#include "tests/common/ChartWiringKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <utility>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnCurrent.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/ZQFnKXEngine.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/TestUtil.h"

namespace zqtest::wiring {

using namespace zq;

std::string CorpusFile(const std::string& Folder) {
  return std::string(ZQ_SOURCE_DIR) + "/corpus/" + Folder + "/FinItems.dat";
}

CorpusPlan::CorpusPlan(TProduct Product, const std::string& File) : fx(Product, "", nullptr, &info) {
  // The fixture and the model both receive a pointer to info, so this edit time is in place before
  // the model is built and loaded.
  info.LastEdit = 45000.5;
  fx.Model = std::make_unique<TModelData>(Product, &info, nullptr, nullptr, nullptr, File, fx.Chart.get());
  fx.Model->Load();
  // CurrentModel is one global pointer, so the plan constructed last is the current one; a test
  // holding two plans must set it again before working on the earlier.
  CurrentModel = fx.Model.get();
}

// The residence items are found by their Ontario entry, so a plan can be moved away from Ontario
// once; a second move would find no homes and fail the expectation.
void CorpusPlan::MovesTo(std::int32_t Province) {
  constexpr std::int32_t kOntario = 892;
  if (Province == kOntario) return;
  TFinItemList homes;
  md().FindByEntryID(&homes, {kOntario}, false);
  EXPECT_FALSE(homes.Empty()) << "the residences";
  for (TFinItem* r : homes) r->oEntry = fx.Entry(Province);
  md().LoadResidences();
  // Participants store a one-based position in kProvinceEntries, so an entry at index 3 gives 4.
  // An entry outside the table leaves 0.
  std::uint8_t row = 0;
  for (std::size_t i = 0; i < TModelData::kProvinceEntries.size(); ++i)
    if (TModelData::kProvinceEntries[i] == Province) row = std::uint8_t(i + 1);
  for (int i = 0; i < md().Participants.Count(); ++i) md().Participants.Get(i)->Province = row;
}

// The amount goes into the first year's ownership pay as well as the account's value and cost, so
// that the cash position and the account agree. A failed assertion leaves only this function, and
// the caller carries on.
void CorpusPlan::HoldsCash(std::int32_t ID, double Value) {
  auto* bank = ItemAs<TPortfolio>(md().FindByEntryIDOwned({948}, ID));
  ASSERT_NE(bank, nullptr) << "the main bank account of " << ID;
  ASSERT_NE(bank->Ownership, nullptr);
  TPay* today = bank->Ownership->PayByYear(corpus::kFirst);
  ASSERT_NE(today, nullptr);
  today->SetNomVal(Value);
  bank->SetValue(Value);
  bank->ACBValue = Value;
  bank->SetStatementDate(EncodeDate(corpus::kFirst, 1, 1));
}

struct QuebecReturns::TGuard {
  TEngineCallsGuard Calls;
  explicit TGuard(TEngineCalls C) : Calls(std::move(C)) {}
};

QuebecReturns::QuebecReturns(std::int32_t PersonID) : fPerson(PersonID) {
  TEngineCalls calls = TModelData::EngineCalls();
  // The replacement runs the engine itself and adds a callback that copies the person's lines. It
  // captures this, which is why the class cannot be copied.
  calls.KXCalcPfBalance = [this](TModelData* md, bool DoSpendAllCash, std::int32_t AutoWDCalcYear,
                                 std::int32_t ExitYear, bool NeedEducCalc, bool NeedLiabCalc) {
    TKXEngine engine(md);
    // The returns of the year are final once the tax totals' pass comes.
    engine.Run(DoSpendAllCash, AutoWDCalcYear, ExitYear, NeedEducCalc, NeedLiabCalc,
               [this, AutoWDCalcYear](TKXEngine& E, TKXPass Pass) {
                 // An AutoWDCalcYear other than -1 marks a run of the withdrawal solver, whose
                 // trial figures must not overwrite those of the full projection.
                 if (Pass == kxpTaxTotals && AutoWDCalcYear == -1) {
                   std::map<std::int32_t, double>& year = fLines[E.CurYear];
                   // A later projection replaces the year's lines entirely; without the clear, a
                   // line missing from the new return would keep its old value.
                   year.clear();
                   if (const auto it = E.QuebecLines.find(fPerson); it != E.QuebecLines.end())
                     for (int i = 0; i < it->second.Count(); ++i) year[it->second.Items(i)->Ind] = it->second.Items(i)->Val;
                 }
                 return false;
               });
  };
  fGuard = std::make_unique<TGuard>(std::move(calls));
}

// Defined here because destroying the unique_ptr needs the complete TGuard. fGuard is the last
// member, so it is destroyed before the fLines map that the callback writes to.
QuebecReturns::~QuebecReturns() = default;

double QuebecReturns::Line(std::int32_t Year, std::int32_t Key) const {
  const auto y = fLines.find(Year);
  if (y == fLines.end()) return 0;
  const auto k = y->second.find(Key);
  return k == y->second.end() ? 0 : k->second;
}

const TRecord& Recorded(const std::string& Folder) {
  static std::map<std::string, TRecord> records;
  // The file is read on the first request for a folder only. References handed out earlier stay
  // valid, since adding to a std::map does not move its elements.
  auto [it, added] = records.try_emplace(Folder);
  if (added) {
    std::istringstream in(ReadFileBytes(std::string(ZQ_SOURCE_DIR) + "/corpus/" + Folder + "/Balances.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string account;
      std::int32_t year = 0, id = 0;
      double v = 0;
      // A line that does not parse into all four fields is skipped, and a repeated key keeps its
      // last value.
      if (f >> account >> year >> id >> v) it->second[{account, year, id}] = v;
    }
  }
  return it->second;
}

double Was(const TRecord& R, const std::string& Account, std::int32_t Year, std::int32_t ID) {
  auto it = R.find({Account, Year, ID});
  return it == R.end() ? 0 : it->second;
}

double Was(const std::string& Account, std::int32_t Year, std::int32_t ID) {
  return Was(Recorded(), Account, Year, ID);
}

TFinItem* ChildOfEntry(const TFinItem* Item, std::int32_t Entry) {
  if (Item)
    for (TFinItem* c : Item->Children)
      if (c->Entry() && c->Entry()->EntryID == Entry) return c;
  return nullptr;
}

double PayOf(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

double ValueOf(const TFinItem* Item, std::int32_t Child, std::int32_t Year, std::int32_t Payer) {
  const TFinItem* fi = Child == 0 ? Item : ChildOfEntry(Item, Child);
  const TPay* p = fi ? fi->PayByYear(Year) : nullptr;
  if (!p) return 0;
  if (Payer == 0) return p->Val();
  // Shares are percentages, and several shares of one party add up: a pay of 1200 with shares of
  // 25 and 25 for the payer gives 1200 * 50 / 100 = 600.
  double share = 0;
  for (int i = 0; i < p->Count(); ++i)
    if (p->Get(i)->Party && p->Get(i)->Party->ID == Payer) share += p->Get(i)->Share;
  return p->Val() * share / 100;
}

TFinItem* AddedFor(CorpusPlan& P, std::int32_t Entry, TParty* Owner, std::int32_t First) {
  bool found = false;
  TFinItem* fi = P.md().AddEntry(nullptr, Entry, Owner->ID, found, false, true);
  if (!fi) return nullptr;
  fi->ShiftDate(EncodeDate(First, 1, 1), EncodeDate(corpus::kLast, 12, 31), nullptr, false);
  if (TFinItem* own = fi->Ownership) {
    // The ownership pays that came with the new item are dropped first, so that each year from
    // First on has one pay, wholly the owner's.
    own->ClearPays();
    corpus::kit::OwnedYears(P.fx, own, Owner, First);
  }
  return fi;
}

void PayOnly(CorpusPlan& P, TFinItem* Item, std::int32_t Year, double Value, TParty* Owner) {
  if (!Item) return;
  Item->ClearPays();
  P.fx.AddPay(Item, Year, Value, {{Owner, 100}});
}

// The old ownership pays are replaced with zero-valued ones from the plan's first year, and the
// worth is set on the account itself. The ownership pays and CURHOLD carry the same holding string
// and must be changed together.
void Holds(CorpusPlan& P, TFinItem* Item, TParticipant* Owner, double Value) {
  auto* a = ItemAs<TPortfolio>(Item);
  ASSERT_NE(a, nullptr);
  if (a->Ownership) {
    a->Ownership->ClearPays();
    corpus::kit::OwnedYears(P.fx, a->Ownership, Owner, corpus::kFirst, "5|0||0");
  }
  a->fValue = Value;
  a->SetStatementDate(EncodeDate(corpus::kFirst, 1, 1));
  a->CURHOLD = "5|0||0";
  a->Rate = 0;
  a->ItemRETAUTOWD = a->ItemASSETAUTOWD = false;
}

namespace {

// The plan's own contribution child of the kind, its pays cleared.
TFinItem* OwnContributions(TFinItem* Item, TRetConType Kind) {
  auto* plan = ItemAs<TRetPlan>(Item);
  plan->YourConType = Kind;
  // The type is applied before the child is read, and the dollar kind lives in a different child
  // from the other kinds. Callers check beforehand that the item is a TRetPlan, as the cast result
  // is used unchecked.
  plan->ApplyConTypes();
  TFinItem* con = Kind == RETCON_ABS ? plan->YourConD : plan->YourCon;
  if (con) con->ClearPays();
  return con;
}

// The contribution child paid in the year alone.
void Dated(TFinItem* Con, std::int32_t Year) {
  Con->SetdtStart(EncodeDate(Year, 1, 1));
  Con->SetdtEnd(EncodeDate(Year, 12, 31));
}

}  // namespace

void Contributes(CorpusPlan& P, TFinItem* Item, std::int32_t Year, double Value, TParty* Payer) {
  ASSERT_NE(ItemAs<TRetPlan>(Item), nullptr);
  TFinItem* con = OwnContributions(Item, RETCON_ABS);
  ASSERT_NE(con, nullptr) << "the plan offers no own contributions";
  P.fx.AddPay(con, Year, Value, {{Payer, 100}});
  Dated(con, Year);
}

void ContributesPercent(CorpusPlan& P, TFinItem* Item, std::int32_t Year, double Percent, TParty* Payer) {
  ASSERT_NE(ItemAs<TRetPlan>(Item), nullptr);
  TFinItem* con = OwnContributions(Item, RETCON_SALPCNT);
  ASSERT_NE(con, nullptr) << "the plan offers no percentage contributions";
  TPay* p = P.fx.AddPay(con, Year, Percent, {{Payer, 100}});
  // The percentage is written twice into the pay's props, besides being the pay's value, so the
  // three must change together.
  p->SetProps(FloatToStrDot(Percent) + "," + FloatToStrDot(Percent) + ",");
  Dated(con, Year);
}

}  // namespace zqtest::wiring

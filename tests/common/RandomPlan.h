#pragma once
// Random plans of one product, made the way a planner's screens make them, for the promises every
// recalculation keeps (PlanPromises.h).
//
// A plan is drawn from a TDraw: either a seed (splitmix64, never the clock), or the bytes of a
// fuzzer's input read eight at a time (zeros once they run out, so that every input makes a plan
// and a shorter input makes a plainer one). The same seed or the same bytes give the same plan.
//
// What a plan holds (the draw decides each):
// - Participants, made as the participant pages make them and given their default items through
//   OnParticipantEditingDonePart1 (the primary account, the default expenses and benefits, the
//   residence of the province):
//   personal products (Canadian, US edition): one principal aged 0 to 100, or a couple aged 18 to
//   100, of a relation and tax status the participant page offers for it; 0 to 3 household or other
//   parties (children, parents, other relatives) of 0 to 100; the couple's joint defaults.
//   corporate product: 1 to 3 corporations (CreateCorporation), 0 or 1 joint venture or
//   partnership, 1 or 2 principal persons (the shareholders), 0 or 1 employee of a corporation.
//   trust product: 1 or 2 trusts (CreateTrust) of a drawn class and type, 0 or 1 joint venture,
//   1 or 2 principal persons (settlor, spouse) and 0 to 2 children.
//   Birthdays fall in the years of the ages drawn; a person's life ends between the current year
//   and 2100; a body's (corporation, trust, venture) from 2030 to 2100.
// - 0 to 20 further items (the size is drawn), each of an entry of the product's default chart
//   added for a participant through TModelData::AddEntry (the entry picker of the plan's tree),
//   or jointly by the couple: a root entry of the chart (a family, with the children its screen
//   adds) or an entry under a plain header (a yearly item: earnings under "Employment"); an entry
//   the party cannot hold is refused by AddEntry ("This party cannot have this entry.") and
//   another is drawn, as a planner would.
// - Each added item and its children may have: its dates moved (the start in the first
//   projection year or a later one up to the last; the end at the start, the last projection
//   year or between), its value set (0, a round amount up to 2,000,000), pays added in a run of
//   years (0 or an amount, payers among the item's owners or all principals, shares summing to
//   100), and its settings lines redrawn: each line whose value is a plain number is set to a
//   value of the same kind at the edges a screen offers (0; a year: the first or last projection
//   year; a day number: 1 January of the first projection year or a day of the projection years;
//   a flag: 0 or 1; a percentage: 100; else a value between 0 and twice the default). Values
//   that are not plain numbers (lists, references, texts) are left as the screens set them: the
//   screens edit them through their own pickers, whose choices the draw cannot see.
// Then the item's edit is finished (CallItemAfterEdit). Three personal or US plans in four then
// get the persons of the years ("Persons of the year", entry 9900: a pay each projection year, its
// payers every person in equal shares, as the corpus plans hold it), whose years the personal
// engines project; a plan without it is projected by its items alone. Once every item is made, the
// residence records are rebuilt from the residence items (as the model does when it reads a plan),
// and the plan is saved once to a temporary file, as the program saves a plan as its edits end.
// Limits (what the screens cannot make, which the generator does not make): no second role
// child of a family (a loan's second "Payments"); yearly values only on the items whose entries
// keep pays; typed amounts on an item whose family works them out (a payroll contribution with
// "Auto" on) only with its automatic amounts switched off; dates only on a family's root (its
// children follow it); no participant without a first name, birthday or life expectancy; no
// second couple; no negative amounts; no pays outside the projection years; no settings text a
// field's editor would not accept.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "model/ZQFnModels.h"
#include "tests/common/PlanFixture.h"

namespace zqtest::random {

// The drawing interface: a seed's stream (splitmix64) or a fuzzer's bytes.
class TDraw {
public:
  explicit TDraw(std::uint64_t Seed) : fState(Seed) {}
  TDraw(const std::uint8_t* Data, std::size_t Size) : fData(Data), fSize(Size), fBytes(true) {}
  std::uint64_t Next();
  // A whole number from Lo to Hi (both included); Lo when Hi < Lo.
  std::int64_t Int(std::int64_t Lo, std::int64_t Hi);
  // True Percent times in 100.
  bool Chance(int Percent) { return Int(0, 99) < Percent; }
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[std::size_t(Int(0, std::int64_t(v.size()) - 1))]; }

private:
  std::uint64_t fState = 0;
  const std::uint8_t* fData = nullptr;
  std::size_t fSize = 0, fPos = 0;
  bool fBytes = false;
};

// The four products the generator makes plans of, by their names on the command line.
struct TProductName {
  const char* Name;
  zq::TProduct Product;
};
inline constexpr TProductName kProducts[] = {
    {"personal", zq::PROD_KX}, {"us", zq::PROD_KXUS}, {"corporate", zq::PROD_RJ}, {"trust", zq::PROD_GQ}};
// The product of a name of kProducts; false when there is none.
bool ProductByName(const std::string& Name, zq::TProduct& Product);
const char* ProductName(zq::TProduct Product);

inline constexpr std::int32_t kFirstYear = 2024, kLastYear = 2090;

// A generated plan: the fixture (chart, model, current model and date) and its model record.
struct TRandomPlan {
  zq::TProduct Product = zq::PROD_KX;
  zq::TModelInfoRec Info;
  std::unique_ptr<PlanFixture> F;
  // What the draw made: the items of the plan's tree (children too) and a line per step.
  int Items = 0;
  std::vector<std::string> Steps;
  zq::TModelData& md() { return *F->Model; }
};

// Makes a plan of the product from the draw. Raises what the library's calls raise while the
// plan is made (a fault of the library: the screens make such a plan). With EdgeNumbers a plain
// number of the settings redrawn may instead become one no screen types, as a damaged or
// hand-edited file holds it (a number at the edge of the range of doubles, beyond it, or beyond
// what a plan stores); a seed's plan is the same as without it when none is drawn.
std::unique_ptr<TRandomPlan> MakeRandomPlan(zq::TProduct Product, TDraw& Draw, bool EdgeNumbers = false);

// The seed of the Index-th plan of a run starting at First (the run's seeds are consecutive).
inline std::uint64_t PlanSeed(std::uint64_t First, std::uint64_t Index) { return First + Index; }

}  // namespace zqtest::random

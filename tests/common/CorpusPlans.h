#pragma once
// The plans of the corpus (corpus/<folder>/FinItems.dat), each made the way a planner's screens
// make it: items of the product's default chart through the registry, their settings and their
// pays. The corpus command writes them; the tests make them again and compare with the files.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "tests/common/PlanFixture.h"

namespace zqtest::corpus {

inline constexpr std::int32_t kFirst = 2024, kLast = 2090;

// The Canadian couple (folder "kx_couple"): Paul (born 1970) and Mary (born 1972) of Ontario since
// 2000, two children (born 2015 and 2017), each principal with an own main bank account earning
// nothing; nothing the couple holds grows, and the plan's inflation is 2 %.
//   Paul: employment earnings of 90,000 to 2034; an eligible pension of 24,000 and old age
//         security of 8,400 from 2035 (his 65th year); the retirement savings plan of 150,000,
//         paying its minimum withdrawal from his 65th year, drawn second by the automatic
//         withdrawals; the residence bought in 2020 for 600,000 and its mortgage of 200,000 taken
//         in 2020 and paid off over 20 years at 4 % (its last payment in 2039).
//   Mary: employment earnings of 60,000 to 2036 and other taxable income of 1,200 a year to 2036;
//         old age security of 8,400 from 2037; the investment account of 80,000, drawn first,
//         and the tax-free savings account of 20,000, drawn second.
//   Living expenses, shared half and half: 101,000 a year while either works; from 2037, when both
//         are retired, their gross retirement income (24,000 + 2 x 8,400) plus kRetiredShortfall.
// Both principals let the automatic withdrawals draw from their plans and accounts. The plain
// yearly items are headers of the default chart (the persons of the years, employment, pension,
// old age security, living expenses, other income), each with one child holding the pays. Every
// other family the chart offers a person is added as its screen adds it (OtherFamilies), with its
// default children and settings and nothing in it; Louis (the younger child) is disabled and holds
// the disability savings plan.
inline constexpr double kRetiredShortfall = 30000;
inline constexpr std::int32_t kRetired = 2037, kRRSPStart = 2035, kMortgageLastYear = 2039;

// Gives a loaded mortgage one set of terms from 1 January 2020 (monthly payments, its prepayments
// child tagged with the set), its value the amount lent.
void SetMortgageTerms(zq::TFinItem* Mortgage, double Value, std::int32_t Amort, double Rate, std::uint8_t RepayType,
                      std::int32_t FirstYear = 2020);

struct TKXCouple {
  zq::TParticipant* Paul = nullptr;
  zq::TParticipant* Mary = nullptr;
  std::vector<zq::TParticipant*> Children;
  zq::TFinItem* Rrsp = nullptr;        // Paul's retirement savings plan (entry 1239)
  zq::TFinItem* Investments = nullptr; // Mary's investment account (entry 2232)
  zq::TFinItem* Home = nullptr;        // the residence (entry 1)
  zq::TFinItem* Mortgage = nullptr;    // its mortgage (entry 5000)
  std::vector<zq::TFinItem*> Banks;    // Paul's and Mary's main bank accounts (entry 948)
  zq::TFinItem* Tfsa = nullptr;        // Mary's tax-free savings account (entry 2333)
  std::vector<zq::TFinItem*> Others;   // the items of OtherFamilies, in their order
  int Items = 0;                       // the couple's own top-level items
};
// The entries of the families the default chart offers a person that the couple holds beside the
// items above, each with the person it is added for (the owner the screen adds it for).
std::vector<std::pair<std::int32_t, zq::TParticipant*>> OtherFamilies(const TKXCouple& Couple);
// Fills the fixture's model (of the Canadian product) with the couple.
TKXCouple MakeKXCouple(PlanFixture& F);

// The couple grown to Items top-level items (at least the couple's own 63): after the couple's
// items come, in turn and owned by Paul and Mary eight items each in turn, an investment account,
// a retirement savings plan (its minimum withdrawal from its owner's 65th year), a cottage bought
// in 2020, a personal loan of 2020 over 10 years, a life insurance policy, a yearly other income,
// a yearly living expense of both and a tax-free savings account: small next to the couple's own,
// so that the couple still draws on its savings from 2037, and no source of the automatic
// withdrawals (the couple draws from its own two accounts as before). The families' items carry
// their entries' children (about ten an item). A plan grown in steps is the plan grown at once.
inline constexpr int kGrownSizes[] = {100, 200, 400, 800};
void GrowKXCouple(PlanFixture& F, const TKXCouple& Couple, int Items);
// The couple grown to Items top-level items by the mix of a household: in every ten items a
// mortgage of 2020 over 25 years at 4.5 %, a residence bought in 2020, a life insurance policy, a
// savings account, a retirement savings plan (its minimum withdrawal from its owner's 65th year), a
// full investment account, a yearly other income, a yearly living expense of both, a tax-free
// savings account and a personal loan of 2020 over 10 years, owned by Paul and Mary ten items each
// in turn; the accounts are not drawn by the automatic withdrawals (the couple draws from its own
// two accounts as before).
void GrowMixed(PlanFixture& F, const TKXCouple& Couple, int Items);

// The recalculation a planner's screens run: forced, with the adjusting steps and the
// automatic-withdrawal solver on, to the plan's last year.
void RecalcAsPlanner(zq::TModelData& md);
// A balance as text, one line a person value in the order of account, year and person:
// "<account> <year> <person> <value>", the value with 17 significant digits (read back exactly).
std::string BalanceRecord(const zq::TBalance& B);
// The record of a plan's balance: the plan read from its model file into a model over the
// product's default chart and recalculated as a planner does.
std::string PlanFileBalances(zq::TProduct Product, const std::string& FileName);
// The record of the grown couples of these sizes, each recalculated as a planner does, one after
// the other, each preceded by the line "# items <N>" (corpus/GrownBalances.txt).
inline constexpr int kRecordedGrownSizes[] = {75, 90};
std::string GrownBalances();

// A plan of the corpus: its folder under corpus/, the product, what its README line says and how
// it is made.
struct TCorpusPlan {
  std::string Folder;
  zq::TProduct Product;
  std::string Summary;
  std::function<void(PlanFixture&)> Make;
};
const std::vector<TCorpusPlan>& CorpusPlans();
// The corpus folder's README.md: what the folder is and one line per plan.
std::string CorpusReadme();

// Makes the plan in a fixture whose model file is FileName and saves it there; false, with the
// reason in Error, when the save fails.
bool WritePlan(const TCorpusPlan& Plan, const std::string& FileName, std::string& Error);

}  // namespace zqtest::corpus

// The plans of the corpus (corpus/): the committed files are what the corpus command makes today,
// and the Canadian couple, read from its file, recalculates through the real pipeline and the
// Canadian engine with the adjusting steps and the automatic-withdrawal solver on, to 2090.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries_Default.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/PlanPromises.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
namespace fs = std::filesystem;
using corpus::kFirst;
using corpus::kLast;

std::string CorpusFile(const std::string& Folder) {
  return std::string(ZQ_SOURCE_DIR) + "/corpus/" + Folder + "/FinItems.dat";
}

// A plan of the corpus read from its file into a model over the product's default chart, made the
// current model for the fixture's life.
struct StoredPlan {
  TModelInfoRec info;
  PlanFixture fx;
  explicit StoredPlan(const std::string& File, TProduct Product = PROD_KX) : fx(Product, "", nullptr, &info) {
    // A plan edited before: the recalculation stamps its balance with this time.
    info.LastEdit = 45000.5;
    fx.Model = std::make_unique<TModelData>(Product, &info, nullptr, nullptr, nullptr, File, fx.Chart.get());
    fx.Model->Load();
    CurrentModel = fx.Model.get();
  }
  TModelData& md() { return *fx.Model; }
  double Get(const std::string& Account, std::int32_t Year, std::int32_t ID) {
    return md().Balance->FindVal(Account, Year, ID, 0);
  }
};

// Every value of the balance that is not 0: (account, year, person) -> value. A value of 0 and
// no value are the same balance.
using TSnapshot = std::map<std::tuple<std::string, std::int32_t, std::int32_t>, double>;
TSnapshot Snapshot(const TBalance& B) {
  TSnapshot s;
  for (int i = 0; i < B.Count(); ++i) {
    const TAccount* a = B.GetAccount(i);
    for (int j = 0; a && j < a->Count(); ++j) {
      const TAccountDate* d = a->AccountDate(j);
      for (const TAccountVal* v : *d)
        if (v->Val() != 0) s[{B.Strings(i), d->Year, v->PeopleID}] = v->Val();
    }
  }
  return s;
}

// A model's dump without the items' UIDs, which every new item draws at random.
std::string DumpWithoutUIDs(const TModelData& md) {
  std::string out, line;
  std::istringstream in(DumpModel(md));
  while (std::getline(in, line))
    if (line.find("line UID=") == std::string::npos) out += line + "\n";
  return out;
}

TEST(Corpus, TheCommittedPlansAreWhatTheCorpusCommandMakes) {
  for (const corpus::TCorpusPlan& plan : corpus::CorpusPlans()) {
    SCOPED_TRACE(plan.Folder);
    TempDir dir;
    const std::string made = dir.Str() + "/FinItems.dat";
    std::string error;
    ASSERT_TRUE(corpus::WritePlan(plan, made, error)) << error;
    ASSERT_TRUE(fs::exists(CorpusFile(plan.Folder)));
    StoredPlan committed(CorpusFile(plan.Folder), plan.Product);
    StoredPlan today(made, plan.Product);
    EXPECT_GT(committed.md().Count(), 0);
    EXPECT_EQ(DumpWithoutUIDs(committed.md()), DumpWithoutUIDs(today.md()));
  }
  EXPECT_EQ(ReadFileBytes(fs::path(ZQ_SOURCE_DIR) / "corpus" / "README.md"), corpus::CorpusReadme());
}

// A balance record (see corpus::BalanceRecord) read back: (account, year, person) -> value, one map
// for each "# items <N>" section (the key "" for lines before any).
std::map<std::string, TSnapshot> ReadRecord(const std::string& Text) {
  std::map<std::string, TSnapshot> out;
  std::string section, line;
  std::istringstream in(Text);
  while (std::getline(in, line)) {
    if (line.rfind("# ", 0) == 0) {
      section = line.substr(2);
      continue;
    }
    std::istringstream f(line);
    std::string account;
    std::int32_t year = 0, id = 0;
    double v = 0;
    if (f >> account >> year >> id >> v) out[section][{account, year, id}] = v;
  }
  return out;
}

// Every value of both, to a hundredth of a cent, and no value other than 0 in one only (an account
// that holds 0 and one that holds nothing are the same balance; the first differences shown, all of
// them counted).
void ExpectSameBalance(const TSnapshot& Recorded, const TSnapshot& Now) {
  auto num = [](double v) {
    std::ostringstream o;
    o.precision(17);
    o << v;
    return o.str();
  };
  int differences = 0;
  auto differ = [&](const auto& Key, const std::string& What) {
    if (++differences <= 20)
      ADD_FAILURE() << std::get<0>(Key) << " " << std::get<1>(Key) << " " << std::get<2>(Key) << ": " << What;
  };
  for (const auto& [key, v] : Recorded) {
    auto it = Now.find(key);
    if (it == Now.end()) {
      if (v != 0) differ(key, "recorded " + num(v) + ", no longer in the balance");
    }
    else if (std::fabs(it->second - v) > 1e-4)
      differ(key, "recorded " + num(v) + ", now " + num(it->second));
  }
  for (const auto& [key, v] : Now)
    if (v != 0 && !Recorded.count(key)) differ(key, "not in the record, now " + num(v));
  EXPECT_EQ(differences, 0);
}

// The corpus plans and the grown couples recalculate to the balances their records hold (made by
// the corpus command; a change that is meant to move results makes them again).
TEST(Corpus, TheBalancesAreThoseOfTheRecord) {
  for (const corpus::TCorpusPlan& plan : corpus::CorpusPlans()) {
    SCOPED_TRACE(plan.Folder);
    const auto recorded =
        ReadRecord(ReadFileBytes(fs::path(ZQ_SOURCE_DIR) / "corpus" / plan.Folder / "Balances.txt"));
    ASSERT_EQ(recorded.count(""), 1u);
    ExpectSameBalance(recorded.at(""), ReadRecord(corpus::PlanFileBalances(plan.Product, CorpusFile(plan.Folder)))[""]);
  }
  const auto recorded = ReadRecord(ReadFileBytes(fs::path(ZQ_SOURCE_DIR) / "corpus" / "GrownBalances.txt"));
  const auto now = ReadRecord(corpus::GrownBalances());
  ASSERT_EQ(recorded.size(), std::size(corpus::kRecordedGrownSizes));
  for (const auto& [section, values] : recorded) {
    SCOPED_TRACE(section);
    ASSERT_EQ(now.count(section), 1u);
    ExpectSameBalance(values, now.at(section));
  }
}

// A recalculation keeps lookups of the items for its run: a plan changed between two
// recalculations (items added, one deleted, one given another owner) recalculates to the balance
// of the same plan made so from the start.
TEST(Corpus, APlanChangedBetweenRecalculationsRecalculatesAsAFreshOne) {
  auto change = [](PlanFixture& F) {
    // The last investment account goes to the other principal; the last cottage is deleted.
    TFinItem* account = nullptr;
    int cottage = -1;
    for (int i = 0; i < F.Model->Count(); ++i) {
      TFinItem* fi = F.Model->Get(i);
      if (fi->Entry()->EntryID == 2232) account = fi;
      if (fi->Entry()->EntryID == 9400) cottage = i;
    }
    ASSERT_TRUE(account && cottage >= 0);
    TParticipant* other = account->GetPartyId() == F.Paul->ID ? F.Mary : F.Paul;
    account->ItemOwners = std::make_unique<TItemOwners>();
    account->ItemOwners->AddShare(other, kOwnerFlagOwner);
    F.Model->Delete(cottage);
  };
  std::string changed, fresh;
  {
    TModelInfoRec info;
    info.LastEdit = 45000.5;
    PlanFixture f(PROD_KX, "", nullptr, &info);
    const corpus::TKXCouple c = corpus::MakeKXCouple(f);
    corpus::GrowKXCouple(f, c, c.Items + 5);
    corpus::RecalcAsPlanner(*f.Model);
    corpus::GrowKXCouple(f, c, c.Items + 15);
    change(f);
    corpus::RecalcAsPlanner(*f.Model);
    changed = corpus::BalanceRecord(*f.Model->Balance);
  }
  {
    TModelInfoRec info;
    info.LastEdit = 45000.5;
    PlanFixture f(PROD_KX, "", nullptr, &info);
    const corpus::TKXCouple c = corpus::MakeKXCouple(f);
    corpus::GrowKXCouple(f, c, c.Items + 15);
    change(f);
    corpus::RecalcAsPlanner(*f.Model);
    fresh = corpus::BalanceRecord(*f.Model->Balance);
  }
  ExpectSameBalance(ReadRecord(fresh)[""], ReadRecord(changed)[""]);
}

// ---- the Canadian couple ----

constexpr std::int32_t kPaul = 2, kMary = 3;

struct Couple : StoredPlan {
  Couple() : StoredPlan(CorpusFile("kx_couple")) {}
  TFinItem* Owned(std::int32_t EntryID, std::int32_t ID) { return md().FindByEntryIDOwned({EntryID}, ID); }
  void Recalc(bool Solver = true) { md().CalcBalance(-1, Solver, false, true); }
};

// Every family the Canadian default chart offers a person (each entry at the top of the chart, of
// whatever item class, and each yearly item under a header of its owners) has an item in the
// couple's plan. The joint main bank account is the one left out: a plan keeps either one main
// account per principal or a joint one, and the couple keeps one each.
TEST(KXCorpus, TheCoupleHoldsAnItemOfEveryFamilyTheChartOffersAPerson) {
  Couple t;
  TEntries chart(PROD_KX, "");
  LoadDefaultChart(chart);
  std::vector<std::string> missing;
  std::map<std::string, int> classes;
  // The families: the entries at the top of the chart, and the yearly items of a class of their own
  // that sit under a header holding their owners (marked I_T 5, I_M 0).
  std::vector<std::int32_t> families;
  for (int i = 0; i < chart.lEntries.Count(); ++i) {
    const TEntry* top = chart.lEntries[i];
    families.push_back(top->EntryID);
    for (const auto& c : top->Children)
      if (c->I_T == 5 && c->I_M == 0) families.push_back(c->EntryID);
  }
  for (const std::int32_t id : families) {
    if (id == 6213) continue;
    TEntry* e = t.fx.Entry(id);
    ASSERT_NE(e, nullptr) << id;
    const std::string cls(ItemClassForEntry(e)->ClassName());
    TFinItemList items;
    t.md().FindByEntryID(&items, {id}, false);
    classes[cls] += items.Count();
    if (items.Count() == 0) missing.push_back(std::to_string(id) + " " + e->fName + " (" + cls + ")");
  }
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_GE(classes.size(), 40u);
}

TEST(KXCorpus, TheCoupleRecalculatesTo2090AndItsBalanceHolds) {
  Couple t;
  ASSERT_NO_THROW(t.Recalc());
  // The identities every random plan keeps as well (the per-party checks below are closer: the
  // main bank account earns nothing).
  EXPECT_EQ(random::BrokenIdentity(t.md()), "");
  EXPECT_FALSE(t.md().BalanceIsOld());
  const TSnapshot all = Snapshot(*t.md().Balance);
  for (const auto& [key, v] : all)
    EXPECT_TRUE(std::isfinite(v)) << std::get<0>(key) << " " << std::get<1>(key) << " " << std::get<2>(key);
  EXPECT_NE(t.Get("NW", kLast, kPaul), 0);

  for (std::int32_t id : {kPaul, kMary}) {
    SCOPED_TRACE(id);
    // What is held outside the main bank account: the items' assets less the items' debts (the
    // liabilities hold the cash position too when it is below 0).
    auto held = [&](std::int32_t y) {
      return t.Get("A", y, id) - (t.Get("L", y, id) - std::max(0.0, -t.Get("-2268", y, id)));
    };
    for (std::int32_t y = kFirst; y <= kLast; ++y) {
      SCOPED_TRACE(y);
      // Net worth is what is held plus the cash position.
      EXPECT_NEAR(t.Get("NW", y, id), t.Get("A1", y, id) - t.Get("L", y, id), 0.01);
      if (y == kFirst) continue;
      // The main bank account earns nothing: the cash position moves by the year's cash flow,
      // and the net worth by that and by the change of what is held.
      EXPECT_NEAR(t.Get("-2268", y, id) - t.Get("-2268", y - 1, id), t.Get("CF", y, id), 0.01);
      EXPECT_NEAR(t.Get("NW", y, id) - t.Get("NW", y - 1, id), t.Get("CF", y, id) + held(y) - held(y - 1), 0.01);
    }
  }

  // The mortgage is paid off in its twentieth year and stays so.
  EXPECT_GT(t.Get("L_MRG", corpus::kMortgageLastYear - 1, kPaul), 0);
  for (std::int32_t y = corpus::kMortgageLastYear; y <= kLast; ++y) EXPECT_EQ(t.Get("L_MRG", y, kPaul), 0) << y;

  // The retirement savings plan pays its withdrawals from Paul's 65th year, none before.
  auto* rrsp = dynamic_cast<TRetPlan*>(t.Owned(1239, kPaul));
  ASSERT_NE(rrsp, nullptr);
  ASSERT_NE(rrsp->RetWD, nullptr);
  for (std::int32_t y = kFirst; y < corpus::kRRSPStart; ++y) EXPECT_EQ(rrsp->RetWD->NomValByYear(y), 0) << y;
  EXPECT_GT(rrsp->RetWD->NomValByYear(corpus::kRRSPStart), 0);
}

TEST(KXCorpus, TheCoupleSavedAndReadAgainRecalculatesToTheSameBalance) {
  TempDir dir;
  const std::string copy = dir.Str() + "/FinItems.dat";
  TSnapshot first;
  {
    Couple t;
    t.Recalc();
    first = Snapshot(*t.md().Balance);
    ASSERT_EQ(t.md().Save(copy), TModelData::TSaveResult::Saved);
  }
  StoredPlan again(copy);
  again.md().CalcBalance(-1, true, false, true);
  const TSnapshot second = Snapshot(*again.md().Balance);
  EXPECT_EQ(first.size(), second.size());
  for (const auto& [key, v] : first) {
    auto it = second.find(key);
    ASSERT_NE(it, second.end()) << std::get<0>(key) << " " << std::get<1>(key) << " " << std::get<2>(key);
    EXPECT_NEAR(it->second, v, 1e-6) << std::get<0>(key) << " " << std::get<1>(key) << " " << std::get<2>(key);
  }
}

// Paul's life expectancy shortened on the person screen to 30 June 2050 ends what he owns (his
// employer's pension) with his life, and the household's projection runs on through Mary's years
// to the plan's last: the couple's persons of the years are theirs jointly, so they end with the
// last of the two lives. Paul has no figures after his death; Mary's are projected.
TEST(KXCorpus, APrincipalsShorterLifeOnThePersonScreenEndsHisItemsNotTheHouseholdsYears) {
  constexpr std::int32_t kOntario = 892;
  Couple t;
  TParticipant* paul = t.md().GetParticipantByID(2);
  ASSERT_NE(paul, nullptr);
  const TDateTime lifeExp = paul->LifeExp;
  paul->LifeExp = EncodeDate(2050, 6, 30);
  EXPECT_EQ(t.md().OnParticipantEditingDonePart2(paul, TModelData::M_EDITING, false, true, lifeExp, paul->fBirthday,
                                                 false, paul->RetAge, paul->fBirthday, lifeExp, false,
                                                 paul->fInFirm, paul->fDisabled, kOntario, false),
            TModelData::TSaveResult::Skipped);
  TFinItem* pension = t.Owned(9920, 2);
  ASSERT_NE(pension, nullptr);
  EXPECT_EQ(YearOf(pension->dtEnd()), 2050) << "his pension";
  t.Recalc();
  const TAccount* persons = t.md().Balance->Find("2136");
  ASSERT_NE(persons, nullptr);
  ASSERT_GT(persons->Count(), 0);
  EXPECT_EQ(persons->AccountDate(persons->Count() - 1)->Year, kLast) << "the household's years";
  for (std::int32_t y : {2051, 2060, kLast}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(t.Get("I1", y, 2), 0) << "Paul's";
    EXPECT_GT(t.Get("OAS", y, 3), 0) << "Mary's old age security";
    EXPECT_GT(t.Get("I1", y, 3), 0) << "Mary's income";
  }
}

// A year of the engine run alone starts from the balance as the year's items post it, with the
// years before it as the full run left them (as the automatic-withdrawal solver runs a year: it
// restores the year's balance before each run of it).
TEST(KXCorpus, ASingleYearRecalculatedAloneReproducesThatYearOfTheFullRun) {
  Couple t;
  t.Recalc();
  const TSnapshot full = Snapshot(*t.md().Balance);
  const std::unique_ptr<TBalance> fullRun = t.md().Balance->Clone(&t.md(), true, -1);
  for (std::int32_t year : {2030, corpus::kRetired, 2060}) {
    SCOPED_TRACE(year);
    t.md().CalcBaseBalance(-1, false);
    t.md().CalcPrePfBalance();
    for (std::int32_t y = kFirst; y < year; ++y) t.md().Balance->AssignYear(fullRun.get(), y);
    // And what the year before posted into the year, as the solver's copy of the year holds it:
    // the gain of the year before's sale from the main bank account, taxed in the year's return.
    t.md().Balance->AssignYearForAccount(fullRun.get(), "TI1_CGPR", year);
    // The year's index among the projection years, through the seam as the solver calls it.
    TModelData::EngineCalls().KXCalcPfBalance(&t.md(), true, year - kFirst, -1, true, true);
    const TSnapshot again = Snapshot(*t.md().Balance);
    for (const auto& [key, v] : full) {
      // The cost base of the main bank account is read from the account's share records, which
      // the full run left as its last year made them: not a value of the year run again.
      if (std::get<1>(key) != year || std::get<0>(key) == "PT_ACBALL") continue;
      auto it = again.find(key);
      EXPECT_NEAR(it == again.end() ? 0.0 : it->second, v, 1e-6) << std::get<0>(key) << " " << std::get<2>(key);
    }
    for (const auto& [key, w] : again) {
      if (std::get<1>(key) != year || std::get<0>(key) == "PT_ACBALL") continue;
      EXPECT_TRUE(full.count(key)) << std::get<0>(key) << " " << std::get<2>(key) << " " << w;
    }
  }
}

// ---- the automatic withdrawals of the couple ----

// A principal's automatic-withdrawal sources in the order its settings give (the investment
// account is Mary's, the retirement savings plan Paul's), with what each holds at the end of a
// year and what it paid out in the year beyond what it must pay anyway (a plan's minimum
// withdrawal). Nothing the couple holds grows, so what a source pays is what its value falls by.
struct Sources {
  Couple& t;
  std::vector<TFinItem*> items;
  Sources(Couple& T, std::int32_t ID) : t(T), items(T.md().RetAutoWDItems(ID, false)) {}
  static double Held(TFinItem* fi, std::int32_t Year) {
    auto* pf = dynamic_cast<TPortfolio*>(fi);
    return pf && pf->Ownership ? ItemPayValByYear(pf->Ownership, Year) : 0;
  }
  static double Drawn(TFinItem* fi, std::int32_t Year) {
    double required = 0;
    if (auto* plan = dynamic_cast<TRetPlan*>(fi); plan && plan->RetWD)
      if (const TPay* p = plan->RetWD->PayByYear(Year)) required = std::max(0.0, StrToFloatDefDot(GetNthToken(p->Props(), ",", 1), 0));
    return Held(fi, Year - 1) - Held(fi, Year) - required;
  }
  double Left(std::int32_t Year) const {
    double v = 0;
    for (TFinItem* fi : items) v += Held(fi, Year);
    return v;
  }
};

// The couple without Paul's CPP/QPP pension (its pays cleared): his retirement income is his
// employer's pension and old age security, short of his half of the couple's spending from 2035,
// his first year out of work. The record's couple, whose salaries earn Paul the pension, draws far
// less.
void WithoutPaulsCPPPension(Couple& t) {
  auto* benefits = dynamic_cast<TOAS_CPP*>(t.Owned(1444, kPaul));
  ASSERT_NE(benefits, nullptr);
  ASSERT_NE(benefits->CPP, nullptr);
  benefits->CPP->ClearPays();
}

// The short couple recalculated once with the solver and once without, for the tests of the
// solver.
class KXCorpusSolver : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    off_ = std::make_unique<Couple>();
    WithoutPaulsCPPPension(*off_);
    off_->Recalc(false);
    on_ = std::make_unique<Couple>();
    WithoutPaulsCPPPension(*on_);
    on_->Recalc(true);
  }
  static void TearDownTestSuite() {
    on_.reset();
    off_.reset();
  }
  static std::unique_ptr<Couple> on_, off_;
  Couple& on = *on_;
  Couple& off = *off_;
};
std::unique_ptr<Couple> KXCorpusSolver::on_, KXCorpusSolver::off_;

// Every year in which a principal's sources still hold money at its end, the solver keeps the
// principal's cash position at or above -500; without the solver the position falls below -500
// in such years. Paul's retirement savings plan pays beyond its minimum from 2035, his first year
// short of cash, and is spent in 2050; Mary draws on her investment account from 2025 (her salary
// pays her pension plan's member contributions), and on it and then her tax-free savings account
// until both are spent in 2038.
TEST_F(KXCorpusSolver, KeepsEachPrincipalsCashWhileItsSourcesLast) {
  for (std::int32_t id : {kPaul, kMary}) {
    SCOPED_TRACE(id);
    const Sources sources(on, id);
    ASSERT_FALSE(sources.items.empty());
    int held = 0, shortWithout = 0;
    for (std::int32_t y = kFirst; y <= kLast; ++y) {
      if (sources.Left(y) <= 50) continue;
      ++held;
      EXPECT_GE(on.Get("-2268", y, id), -500) << y;
      if (off.Get("-2268", y, id) < -500) ++shortWithout;
    }
    EXPECT_GE(held, 10);
    EXPECT_GE(shortWithout, 2);
    // Once the sources are spent, the shortfall is the principal's again (up to the plan's last
    // year, in which Paul's residence is sold and its price is his cash).
    EXPECT_LT(sources.Left(kLast), 50);
    EXPECT_LT(on.Get("-2268", kLast - 1, id), -500);
  }
}

// Each principal draws from its sources in the order its settings give: a source pays beyond what
// it must only in a year that ends with every source before it spent. Mary's tax-free savings
// account (her second) first pays in 2037, when her investment account runs out.
TEST_F(KXCorpusSolver, DrawsEachPrincipalsSourcesInTheirOrder) {
  Couple& t = on;
  // Mary's first source is her investment account, Paul's his retirement savings plan.
  EXPECT_EQ(Sources(t, kMary).items.front(), t.Owned(2232, kMary));
  EXPECT_EQ(Sources(t, kPaul).items.front(), t.Owned(1239, kPaul));
  const Sources mary(t, kMary);
  ASSERT_GE(mary.items.size(), 2u);
  EXPECT_EQ(mary.items[1], t.Owned(2333, kMary));
  for (std::int32_t y = kFirst + 1; y < 2037; ++y) EXPECT_LE(Sources::Drawn(mary.items[1], y), 1) << y;
  EXPECT_GT(Sources::Drawn(mary.items[1], 2037), 1000);
  for (std::int32_t id : {kPaul, kMary}) {
    SCOPED_TRACE(id);
    const Sources s(t, id);
    int draws = 0;
    for (std::int32_t y = kFirst + 1; y <= kLast; ++y)
      for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (Sources::Drawn(s.items[i], y) <= 1) continue;
        ++draws;
        for (std::size_t j = 0; j < i; ++j) EXPECT_LE(Sources::Held(s.items[j], y), 50) << y << " " << i;
      }
    EXPECT_GT(draws, 0);
  }
}

// From 2037 both are retired and their expenses run 30,000 a year above their gross income; from
// 2035 Paul is out of work while the couple still spends as it does while both work. Paul's first
// year of drawing, by hand: his cash position of 2034 is 9,611.41. In 2035 his income is the
// pension of 24,000, old age security of 8,400 and the plan's minimum withdrawal of 5,775: 38,175,
// taxed 1,751.85 (federal; no Ontario tax); his cash flow is -28,770.37 and his cash position would
// fall to -19,158.96. The solver grosses the need up for the tax it estimates and draws 20,843 more
// from the plan (a withdrawal of 26,618): taxable income 59,018, taxed 4,285.56 (federal 3,037.70,
// Ontario 1,247.87). His income now passes Mary's, so the couple's climate credit of 765, the
// higher income's, is his. The cash flow becomes -28,770.37 + 20,843 - (4,285.56 - 1,751.85) + 765
// = -9,696.08 and the position 9,611.41 - 9,696.08 = -84.67. The solver stops there: it takes no
// need smaller than 200 from a retirement plan. Without the solver the plan pays its minimum only
// and the position falls below -500.
TEST_F(KXCorpusSolver, DrawsFromTheRetirementSavingsPlanWhenTheCashRunsShort) {
  auto withdrawn = [](Couple& t, std::int32_t Year) {
    auto* rrsp = dynamic_cast<TRetPlan*>(t.Owned(1239, kPaul));
    return rrsp && rrsp->RetWD ? rrsp->RetWD->NomValByYear(Year) : 0.0;
  };
  const std::int32_t first = corpus::kRRSPStart;
  // The years before are the same with and without the solver: Paul's cash holds out.
  EXPECT_NEAR(on.Get("-2268", first - 1, kPaul), off.Get("-2268", first - 1, kPaul), 0.01);
  EXPECT_GT(on.Get("-2268", first - 1, kPaul), 0);
  EXPECT_NEAR(withdrawn(on, first - 1), withdrawn(off, first - 1), 0.5);
  // The first year of drawing: what the plan pays beyond its minimum, less the tax on it, is
  // what the cash flow gains, with the refundable credits that come to him with it.
  EXPECT_LT(off.Get("-2268", first, kPaul), -500);
  EXPECT_GE(on.Get("-2268", first, kPaul), -500);
  EXPECT_LT(on.Get("-2268", first, kPaul), 0);
  const double extra = withdrawn(on, first) - withdrawn(off, first);
  EXPECT_GT(extra, 3000);
  EXPECT_NEAR(on.Get("TI1", first, kPaul) - off.Get("TI1", first, kPaul), extra, 0.5);
  EXPECT_NEAR(on.Get("CF", first, kPaul) - off.Get("CF", first, kPaul),
              extra - (on.Get("E1_IT", first, kPaul) - off.Get("E1_IT", first, kPaul)) +
                  (on.Get("I1_RFND", first, kPaul) - off.Get("I1_RFND", first, kPaul)),
              0.01);
}

// A year whose cash flow takes more than a principal's main bank account holds overdraws it: the
// account pays out what it holds, at its cost, and the rest is a debt the position owes (the
// liability "LPF"), no sale. Nothing of it is a capital gain of the next year, and the deposit that
// later repays it buys nothing. Without the solver Paul's position falls from 9,611.41 to
// -19,158.96 in 2035 (the year of the test above); with it, to -84.67. The couple's accounts
// hold their cash at cost, so no year of either plan realises a gain.
TEST_F(KXCorpusSolver, AnOverdrawnMainAccountBorrowsAndRealisesNoGain) {
  const std::int32_t first = corpus::kRRSPStart;
  EXPECT_NEAR(off.Get("-2268", first - 1, kPaul), 9611.41, 0.01);
  EXPECT_NEAR(off.Get("-2268", first, kPaul), -19158.96, 0.01);
  EXPECT_NEAR(on.Get("-2268", first, kPaul), -84.67, 0.01);
  for (Couple* t : {&on, &off}) {
    SCOPED_TRACE(t == &on ? "with the solver" : "without the solver");
    for (std::int32_t id : {kPaul, kMary}) {
      SCOPED_TRACE(id);
      int overdrawn = 0, repaid = 0;
      for (std::int32_t y = kFirst; y <= kLast; ++y) {
        const double cash = t->Get("-2268", y, id);
        if (cash < 0) ++overdrawn;
        EXPECT_NEAR(t->Get("LPF", y, id), std::max(0.0, -cash), 0.01) << y;
        EXPECT_NEAR(t->Get("TI1_CGPR", y, id), 0, 0.005) << y;
        EXPECT_NEAR(t->Get("TI1_CGL", y, id), 0, 0.005) << y;
        // The first year an overdraft is repaid, the account's cost is the cash it holds.
        if (y > kFirst && cash > 0 && t->Get("-2268", y - 1, id) < 0 && repaid++ == 0) {
          EXPECT_NEAR(t->Get("PT_ACBALL", y, id), cash, 0.01) << y;
        }
      }
      EXPECT_GT(overdrawn, 0);
    }
  }
}

// The cash a principal has left over each year goes into an investment account that takes his
// automatic contributions, once, and leaves his cash position: while he works (no draw on any
// account), his net worth is the plan's without the contributions and the account holds what his
// cash position would.
TEST(KXCorpus, TheCashLeftOverGoesIntoTheInvestmentAccountOnce) {
  std::map<std::int32_t, std::tuple<double, double, double>> years[2];  // cash, account, net worth
  for (int contributes = 0; contributes < 2; ++contributes) {
    TModelInfoRec info;
    info.LastEdit = 45000.5;
    PlanFixture f(PROD_KX, "", nullptr, &info);
    const corpus::TKXCouple c = corpus::MakeKXCouple(f);
    TFinItem* account = corpus::kit::Account(f, 2232, c.Paul, 0, 3);
    if (contributes) {
      account->SetContribChecked(c.Paul->ID, true);
      account->SetContribPercent(c.Paul->ID, 100);
    }
    TCurrentModelGuard current(f.Model.get());
    corpus::RecalcAsPlanner(*f.Model);
    const TBalance& b = *f.Model->Balance;
    for (std::int32_t y = kFirst; y < corpus::kRRSPStart; ++y)
      years[contributes][y] = {b.FindVal("-2268", y, c.Paul->ID, 0), b.FindVal("-223201", y, c.Paul->ID, 0),
                               b.FindVal("NW", y, c.Paul->ID, 0)};
  }
  for (const auto& [y, plain] : years[0]) {
    SCOPED_TRACE(y);
    const auto& [cash, account, worth] = years[1][y];
    EXPECT_GT(std::get<0>(plain), 1000);
    EXPECT_NEAR(cash, 0, 0.01);
    EXPECT_NEAR(account, std::get<0>(plain), 0.01);
    EXPECT_NEAR(worth, std::get<2>(plain), 0.01);
  }
}

}  // namespace
}  // namespace zqtest

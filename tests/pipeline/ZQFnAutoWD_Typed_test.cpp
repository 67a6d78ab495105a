// The withdrawals a planner types on a tax-free savings account that the automatic withdrawals
// also draw from, on the corpus couple, through the real pipeline and engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusTestKit.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

using corpus::Snapshot;
using corpus::TSnapshot;

// The first value of two balances that differs by more than a cent, as text; empty when none.
std::string FirstDifference(const TSnapshot& A, const TSnapshot& B) {
  for (const auto& [k, v] : A) {
    auto it = B.find(k);
    const double w = it == B.end() ? 0 : it->second;
    if (std::fabs(v - w) > 0.01)
      return std::get<0>(k) + " " + std::to_string(std::get<1>(k)) + " " + std::to_string(std::get<2>(k)) + ": " +
             std::to_string(v) + " then " + std::to_string(w);
  }
  for (const auto& [k, w] : B)
    if (!A.count(k) && std::fabs(w) > 0.01) return std::get<0>(k) + " " + std::to_string(std::get<1>(k)) + ": none then " + std::to_string(w);
  return "";
}

struct TTyped {
  std::int32_t First, Last;
  double Amount;
  bool Joint;  // half Paul's, half Mary's
};

struct TRow {
  const char* Name;
  std::vector<TTyped> Typed;
};

// Mary's tax-free savings account of the corpus couple (20,000, nothing grows, no contributions)
// with the planner's withdrawals typed on it.
struct TCouple {
  TModelInfoRec info;
  std::unique_ptr<PlanFixture> f;
  TTFSA* Tfsa = nullptr;
  TFinItem* Wd = nullptr;
  corpus::TKXCouple c;

  TCouple(const std::string& File, const TRow* Row) {
    info.LastEdit = 45000.5;
    f = std::make_unique<PlanFixture>(PROD_KX, File, nullptr, &info);
    c = corpus::MakeKXCouple(*f);
    Bind(f->Model.get());
    for (const TTyped& t : Row->Typed)
      for (std::int32_t y = t.First; y <= t.Last; ++y) {
        if (t.Joint)
          f->AddPay(Wd, y, t.Amount, {{c.Paul, 50}, {c.Mary, 50}});
        else
          f->AddPay(Wd, y, t.Amount, {{c.Mary, 100}});
      }
    Tfsa->ApplyRate();
  }
  void Bind(TModelData* md) {
    TFinItemList l;
    md->FindByClassInherits(&l, {ItemClassOf(icl::TTFSA)}, false);
    Tfsa = nullptr;
    for (TFinItem* fi : l)
      if (auto* t = ItemAs<TTFSA>(fi); t && !Tfsa && t->FindOwner() && t->FindOwner()->ID == c.Mary->ID) Tfsa = t;
    Wd = Tfsa ? Tfsa->DCPWD : nullptr;
  }
};

// What a run leaves: the planner's typed pays (put back as the next run puts them), whether the
// account paid more than it held, the balance.
void ExpectTypedAndHeld(TTFSA* Tfsa, TFinItem* Wd, const TRow& Row, const char* When) {
  SCOPED_TRACE(When);
  double paid = 0;
  for (int y = corpus::kFirst; y <= corpus::kLast; ++y) {
    if (const TPay* p = Wd->PayByYear(y)) paid += p->Val();
    const TPay* o = Tfsa->Ownership->PayByYear(y);
    if (o) {
      EXPECT_GE(o->Val(), -0.5) << y;
    }
  }
  // Nothing grows and nothing goes in: the account pays out no more than its 20,000.
  EXPECT_LE(paid, 20000 + 0.5);
  typedwd::Restore(Wd);
  for (const TTyped& t : Row.Typed)
    for (std::int32_t y = t.First; y <= t.Last; ++y) {
      const TPay* p = Wd->PayByYear(y);
      ASSERT_NE(p, nullptr) << y;
      EXPECT_EQ(p->NomVal(), t.Amount) << y;
      EXPECT_NE(p->Props(), "AUTO") << y;
      EXPECT_EQ(p->Count(), t.Joint ? 2 : 1) << y;
      for (int i = 0; i < p->Count(); ++i) EXPECT_EQ(p->Get(i)->Share, t.Joint ? 50 : 100) << y;
    }
}

// Mary's account is drawn by the automatic withdrawals in 2039 and 2040 (empty after 2040); the
// cases of the first plan do not meet (a withdrawal above the balance would leave nothing to draw
// later, so it has a plan of its own).
const TRow kRows[] = {
    {"paid as typed; topped up by the automatic withdrawals (2039, 2040); cut by the account's "
     "projection once it is drawn empty (2041 to 2043); a joint withdrawal typed half and half",
     {{2030, 2031, 2500, false}, {2038, 2038, 2500, true}, {2039, 2039, 2500, false}, {2040, 2040, 2500, true},
      {2041, 2043, 2500, false}}},
    {"typed above the balance", {{2030, 2030, 30000, false}}},
};

TEST(TypedWithdrawals, ThePlannersAmountsOutliveEveryRecalculation) {
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    const std::string file = dir.Str() + "/FinItems.dat";
    TCouple t(file, &row);
    TCurrentModelGuard current(t.f->Model.get());
    TModelData& md = *t.f->Model;
    corpus::RecalcAsPlanner(md);
    const TSnapshot first = Snapshot(*md.Balance);
    ExpectTypedAndHeld(t.Tfsa, t.Wd, row, "the first run");
    corpus::RecalcAsPlanner(md);
    EXPECT_EQ(FirstDifference(first, Snapshot(*md.Balance)), "");
    ExpectTypedAndHeld(t.Tfsa, t.Wd, row, "the second run");
    // Saved and read again.
    ASSERT_EQ(md.Save(file), TModelData::TSaveResult::Saved);
    auto again = std::make_unique<TModelData>(PROD_KX, &t.info, nullptr, nullptr, nullptr, file, t.f->Chart.get());
    TCurrentModelGuard currentAgain(again.get());
    again->Load();
    corpus::RecalcAsPlanner(*again);
    EXPECT_EQ(FirstDifference(first, Snapshot(*again->Balance)), "");
    t.Bind(again.get());
    ASSERT_NE(t.Wd, nullptr);
    ExpectTypedAndHeld(t.Tfsa, t.Wd, row, "read again");
    // The automatic withdrawals off: the typed amounts alone, as far as the account holds them.
    TParticipant* mary = again->GetParticipantByID(t.c.Mary->ID);
    mary->SetTaxVal(TAX_ASSETWDAUTO, 0);
    mary->SetTaxVal(TAX_RETWDAUTO, 0);
    corpus::RecalcAsPlanner(*again);
    const TSnapshot off = Snapshot(*again->Balance);
    for (const TPay* p : *t.Wd->Pays()) EXPECT_NE(p->Props(), "AUTO") << p->Year();
    ExpectTypedAndHeld(t.Tfsa, t.Wd, row, "automatic withdrawals off");
    corpus::RecalcAsPlanner(*again);
    EXPECT_EQ(FirstDifference(off, Snapshot(*again->Balance)), "");
    ExpectTypedAndHeld(t.Tfsa, t.Wd, row, "automatic withdrawals off, twice");
  }
}

// The kept form goes through the item's settings, which refuse numbers beyond the range of
// amounts: a pay's text whose bytes would spell such a number ("N1" is 4e31) comes back whole.
TEST(TypedWithdrawals, AKeptPaysTextComesBackWhateverItSpells) {
  const TRow row{"one typed pay", {{2030, 2030, 2500, false}}};
  TempDir dir;
  TCouple t(dir.Str() + "/FinItems.dat", &row);
  TCurrentModelGuard current(t.f->Model.get());
  TPay* p = t.Wd->PayByYear(2030);
  ASSERT_NE(p, nullptr);
  p->SetProps("N1");
  typedwd::Keep(t.Wd, p);
  p->SetNomVal(1000);  // what a run left in the year
  p->SetProps("");
  typedwd::Left(t.Wd, 2030);
  t.Wd->EncodeSpecProps();
  t.Wd->DecodeSpecProps();
  ASSERT_TRUE(typedwd::Restore(t.Wd));
  p = t.Wd->PayByYear(2030);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->NomVal(), 2500);
  EXPECT_EQ(p->Props(), "N1");
}


// The other sources the automatic withdrawals draw through the same step: a bank account's
// withdrawals, a line of credit's draws, a reverse mortgage's advances. The step adds to the
// planner's pay of the year, or takes spare cash back from it, as this run's value; the pay is
// never made automatic (which the next run's clearing would free, typed part and all), and the
// next run starts from the typed amount, growth rule and marks.
TEST(TypedWithdrawals, EverySourceFamilyKeepsThePlannersPayApartFromTheDraw) {
  struct TFamily {
    const char* Name;
    double Draw;      // the step's need: a shortfall draws, spare cash takes back
    double Drawn;     // the pay's amount after the step
  } rows[] = {
      {"bank account, topped up", 1000, 4000},
      {"bank account, spare cash", -1000, 2000},
      {"line of credit, spare cash", -1000, 2000},
      {"reverse mortgage, spare cash", -1000, 2000},
  };
  constexpr std::int32_t kYear = 2030;
  // Each row in a call of its own, so that a failed assertion leaves the other rows to run.
  auto check = [&](const TFamily& row) {
    PlanFixture fx;
    TCurrentModelGuard current(fx.Model.get());
    const std::string name = row.Name;
    const TDateTime from = EncodeDate(2024, 1, 1), to = EncodeDate(2040, 12, 31);
    TFinItem* source = nullptr;
    if (name.rfind("bank", 0) == 0) {
      AddDepositEntries(*fx.Chart);
      auto* bank = ItemAs<TBankAccount>(LoadedItem(fx, deposits::kSavings, fx.Paul, from, to));
      for (std::int32_t y = 2024; y <= 2040; ++y) fx.AddPay(bank, y, 0, {{fx.Paul, 100}});
      bank->Income = nullptr;
      bank->SpecProps().SetValue("BAL", "50000");
      bank->CalcAll();
      source = bank;
    } else if (name.rfind("line", 0) == 0) {
      AddPolicyEntries(*fx.Chart);
      source = LoadedItem(fx, lines::kLine, fx.Paul, from, to);
    } else {
      AddRevMortgageEntries(*fx.Chart);
      source = LoadedItem(fx, revmort::kRevMortgage, fx.Paul, from, to);
    }
    source->ItemRETAUTOWD = source->ItemASSETAUTOWD = true;
    TFinItem* wd = autowd::TypedDrawChild(source);
    ASSERT_NE(wd, nullptr);
    TPay* typed = fx.AddPay(wd, kYear, 3000, {{fx.Paul, 100}});
    typed->SetRuleNo(2);
    typed->SetRuleVal(1.5);
    typed->GraphType = 0;
    const std::uint16_t flags = typed->Flags.ToBits();
    // As within a recalculation.
    struct TRunning {
      bool& act;
      ~TRunning() { act = false; }
    } running{fx.Model->DoingBalanceCalc.Act};
    running.act = true;
    auto expectTyped = [&](const char* When) {
      SCOPED_TRACE(When);
      const TPay* p = wd->PayByYear(kYear);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->NomVal(), 3000);
      EXPECT_EQ(p->RuleNo(), 2);
      EXPECT_EQ(p->RuleVal(), 1.5);
      EXPECT_EQ(p->GraphType, 0);
      EXPECT_EQ(p->Flags.ToBits(), flags);
      EXPECT_EQ(p->Props(), "");
    };
    autowd::TAutoWDRun run(fx.Model.get());
    run.Year = kYear;
    run.Party = fx.Paul;
    run.AfterTax = [](double Income) { return Income; };  // no tax: a draw is what it brings
    auto* s = run.AddSource(source, fx.Paul);
    run.DrawFromSource(s, row.Draw);
    const TPay* p = wd->PayByYear(kYear);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NomVal(), row.Drawn);
    EXPECT_EQ(p->Props(), "");
    EXPECT_TRUE(typedwd::Kept(wd, kYear));
    autowd::NoteTypedWithdrawals(*fx.Model);
    running.act = false;
    // The next run starts from what the planner typed; its clearing frees the automatic pays and
    // freezes the growth rules, which leaves this pay and keeps it as typed.
    ASSERT_TRUE(autowd::RestoreTypedWithdrawals(*fx.Model, true));
    expectTyped("the next run");
    running.act = true;
    s->ClearOld(true);
    ASSERT_NE(wd->PayByYear(kYear), nullptr);
    EXPECT_EQ(wd->PayByYear(kYear)->RuleNo(), 1);
    autowd::NoteTypedWithdrawals(*fx.Model);
    running.act = false;
    autowd::RestoreTypedWithdrawals(*fx.Model, true);
    expectTyped("after the clearing");
  };
  for (const TFamily& row : rows) {
    SCOPED_TRACE(row.Name);
    check(row);
  }
}

// The son's disability savings plan on the corpus couple: the solver makes its payments (it drops
// every payment of the plan as it starts) and empties its minimum-or-maximum setting for its
// run. A payment the planner typed there, and the setting, are the planner's: each run starts
// from them again, saved and read as well, and with the solver off they are what the plan pays.
TEST(TypedWithdrawals, TheDisabilityPlansTypedPaymentAndSettingOutliveTheSolver) {
  constexpr std::int32_t kYear = 2045;
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  TModelInfoRec info;
  info.LastEdit = 45000.5;
  PlanFixture f(PROD_KX, file, nullptr, &info);
  const corpus::TKXCouple c = corpus::MakeKXCouple(f);
  TParticipant* louis = c.Children[1];
  louis->SetTaxVal(TAX_RETWDAUTO, 1);
  auto plan = [&](TModelData& md) {
    TFinItemList l;
    md.FindByClassInherits(&l, {ItemClassOf(icl::TRDSP)}, false);
    return l.Count() == 1 ? ItemAs<TRDSP>(l.Get(0)) : nullptr;
  };
  TRDSP* rdsp = plan(*f.Model);
  ASSERT_NE(rdsp, nullptr);
  TFinItem* dap = rdsp->RetWD2;  // the disability assistance payments
  ASSERT_NE(dap, nullptr);
  f.AddPay(dap, kYear, 1000, {{louis, 100}});
  rdsp->SpecProps().SetValue("MINMAX", "1");
  // What the next run starts from.
  auto expectTyped = [&](TModelData& md, const char* When) {
    SCOPED_TRACE(When);
    autowd::RestoreTypedWithdrawals(md, false);
    TRDSP* r = plan(md);
    ASSERT_NE(r, nullptr);
    const TPay* p = r->RetWD2->PayByYear(kYear);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NomVal(), 1000);
    EXPECT_EQ(r->SpecProps().Values("MINMAX"), "1");
  };
  TCurrentModelGuard current(f.Model.get());
  corpus::RecalcAsPlanner(*f.Model);
  const TSnapshot first = Snapshot(*f.Model->Balance);
  expectTyped(*f.Model, "the first run");
  corpus::RecalcAsPlanner(*f.Model);
  EXPECT_EQ(FirstDifference(first, Snapshot(*f.Model->Balance)), "");
  expectTyped(*f.Model, "the second run");
  ASSERT_EQ(f.Model->Save(file), TModelData::TSaveResult::Saved);
  auto again = std::make_unique<TModelData>(PROD_KX, &info, nullptr, nullptr, nullptr, file, f.Chart.get());
  TCurrentModelGuard currentAgain(again.get());
  again->Load();
  corpus::RecalcAsPlanner(*again);
  EXPECT_EQ(FirstDifference(first, Snapshot(*again->Balance)), "");
  expectTyped(*again, "read again");
  // The solver off: the typed payment and setting stand through the run.
  again->GetParticipantByID(louis->ID)->SetTaxVal(TAX_RETWDAUTO, 0);
  corpus::RecalcAsPlanner(*again);
  TRDSP* r = plan(*again);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->RetWD2->PayByYear(kYear), nullptr);
  EXPECT_EQ(r->SpecProps().Values("MINMAX"), "1");
}

}  // namespace
}  // namespace zqtest


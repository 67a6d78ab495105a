// The withdrawals a planner types on a tax-free savings account that the automatic withdrawals
// also draw from, on the corpus couple, through the real pipeline and engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "items/more/ZQFnDeductions.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/CorpusTestKit.h"
#include "tests/common/RecalcFakes.h"
#include "tests/common/SavedRuns.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

using corpus::FirstDifference;
using corpus::Snapshot;
using corpus::TSnapshot;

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
    std::unique_ptr<TModelData> again;
    RecalcTwiceSavedAndRead(*t.f, t.info, file, [&](TModelData& md, const char* When) {
      t.Bind(&md);
      ASSERT_NE(t.Wd, nullptr);
      ExpectTypedAndHeld(t.Tfsa, t.Wd, row, When);
    }, &again);
    ASSERT_NE(again, nullptr);
    TCurrentModelGuard currentAgain(again.get());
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

// Within a run the account's projection runs many times, and other steps move what it holds
// between them: each projection cuts the withdrawal typed above the balance anew from what the
// account holds then, so that the run ends with the cut of its last projection, not the least
// any projection left. The next run starts from the typed amount and pays as the first one did.
TEST(TypedWithdrawals, EachProjectionOfARunCutsTheTypedWithdrawalAnew) {
  const TRow& row = kRows[1];  // 30,000 typed in 2030 on the account's 20,000
  const std::int32_t year = row.Typed[0].First;
  TempDir dir;
  TCouple t(dir.Str() + "/FinItems.dat", &row);
  TModelData& md = *t.f->Model;
  TCurrentModelGuard current(&md);
  corpus::RecalcAsPlanner(md);
  const TSnapshot first = Snapshot(*md.Balance);
  t.Bind(&md);
  ASSERT_NE(t.Wd, nullptr);
  ASSERT_NEAR(t.Wd->PayByYear(year)->Val(), 20000, 0.5);
  {
    const typedwd::TRunScope run(&md);
    autowd::RestoreTypedWithdrawals(md, false);
    ASSERT_EQ(t.Wd->PayByYear(year)->NomVal(), row.Typed[0].Amount);
    // The year before draws 10,000 at the first projection and nothing at the last.
    const struct {
      double DrawBefore, Cut;
    } passes[] = {{10000, 10000}, {0, 20000}, {0, 20000}};
    for (const auto& pass : passes) {
      SCOPED_TRACE(pass.DrawBefore);
      TPay* before = t.Wd->PayByYearEx(year - 1);
      before->SetNomVal(pass.DrawBefore);
      if (before->Count() == 0) before->AddShare(t.c.Mary, 100);
      t.Tfsa->ApplyRate();
      EXPECT_NEAR(t.Wd->PayByYear(year)->Val(), pass.Cut, 0.5);
    }
    autowd::NoteTypedWithdrawals(md);
  }
  EXPECT_FALSE(typedwd::Holds(t.Wd, typedwd::kRunCutLine));
  t.Wd->DeletePayByYear(year - 1);
  ExpectTypedAndHeld(t.Tfsa, t.Wd, row, "the run's last projection");
  corpus::RecalcAsPlanner(md);
  EXPECT_EQ(FirstDifference(first, Snapshot(*md.Balance)), "");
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
      // Secured by a home with equity, which gives them room to draw.
      {"line of credit on the home, topped up", 1000, 4000},
      {"line of credit on the home, spare cash", -1000, 2000},
      {"reverse mortgage on the home, topped up", 1000, 4000},
      // Room for less than the need: the draw stops at the equity left.
      {"reverse mortgage on the home, topped up to its equity", 500000, 3000 + 250000},
  };
  constexpr std::int32_t kYear = 2030;
  // Each row in a call of its own, so that a failed assertion leaves the other rows to run.
  auto check = [&](const TFamily& row) {
    PlanFixture fx;
    TCurrentModelGuard current(fx.Model.get());
    const std::string name = row.Name;
    const TDateTime from = EncodeDate(2024, 1, 1), to = EncodeDate(2040, 12, 31);
    TFinItem* source = nullptr;
    // The home that secures a line or a reverse mortgage: worth 300,000, a mortgage-free 250,000
    // once the line's or the reverse mortgage's own balance of 50,000 is taken off.
    TFinItem* home = nullptr;
    if (name.find("on the home") != std::string::npos) {
      TEntry* homeEntry = fx.AddEntry(310, 0, 2);
      homeEntry->Groups.Include(EGRP_HOME);
      home = OwnedItem(fx, homeEntry, fx.Paul);
      home->Ownership = fx.NewItem(100, home);
      fx.AddPay(home->Ownership, kYear, 300000, {{fx.Paul, 100}});
    }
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
      source = LoadedItem(fx, lines::kLine, fx.Paul, from, to, home);
      source->SpecProps().SetValue("L", "1000000");
    } else {
      AddRevMortgageEntries(*fx.Chart);
      source = LoadedItem(fx, revmort::kRevMortgage, fx.Paul, from, to, home);
    }
    if (home) {
      if (!source->Ownership) source->Ownership = fx.NewItem(100, source);
      fx.AddPay(source->Ownership, kYear, 50000, {{fx.Paul, 100}});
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

// Paul's line of credit of the corpus couple, with a limit of 10,000: a draw typed above the limit
// and a pay-down typed above what the line owes are cut by the line's own projection. The cuts are
// the run's values; the typed amounts are the planner's, and every run starts from them again.
TEST(TypedWithdrawals, ALinesOwnCutOfATypedDrawOrPayDownIsTheRunsValue) {
  constexpr std::int32_t kDraw = 2030, kPayDown = 2032;
  constexpr double kLimit = 10000, kTypedDraw = 25000, kTypedPayDown = 40000;
  TSavedPlan saved;
  PlanFixture& f = saved.F;
  const corpus::TKXCouple c = corpus::MakeKXCouple(f);
  auto line = [](TModelData& md) -> TLineOfCredit* {
    TFinItemList l;
    md.FindByClassInherits(&l, {ItemClassOf(icl::TLineOfCredit)}, false);
    for (TFinItem* fi : l)
      if (fi->ItemClass() == ItemClassOf(icl::TLineOfCredit)) return ItemAs<TLineOfCredit>(fi);
    return nullptr;
  };
  TLineOfCredit* l = line(*f.Model);
  ASSERT_NE(l, nullptr);
  ASSERT_NE(l->Income, nullptr);
  ASSERT_NE(l->PayDowns, nullptr);
  l->SpecProps().SetValue("L", FloatToStrDot(kLimit));
  f.AddPay(l->Income, kDraw, kTypedDraw, {{c.Paul, 100}});
  f.AddPay(l->PayDowns, kPayDown, kTypedPayDown, {{c.Paul, 100}});
  RecalcTwiceSavedAndRead(saved, [&](TModelData& md, const char* When) {
    SCOPED_TRACE(When);
    TLineOfCredit* r = line(md);
    ASSERT_NE(r, nullptr);
    // What the line drew and was paid: never past its limit, never more than it owed.
    ASSERT_NE(r->Income->PayByYear(kDraw), nullptr);
    EXPECT_LE(r->Income->PayByYear(kDraw)->NomVal(), kLimit);
    ASSERT_NE(r->PayDowns->PayByYear(kPayDown), nullptr);
    EXPECT_LE(r->PayDowns->PayByYear(kPayDown)->NomVal(), kLimit);
    for (const TPay* o : *r->Ownership->Pays()) EXPECT_GE(o->Val(), -0.5) << o->Year();
    // What the next run starts from.
    autowd::RestoreTypedWithdrawals(md, false);
    ASSERT_NE(r->Income->PayByYear(kDraw), nullptr);
    EXPECT_EQ(r->Income->PayByYear(kDraw)->NomVal(), kTypedDraw);
    ASSERT_NE(r->PayDowns->PayByYear(kPayDown), nullptr);
    EXPECT_EQ(r->PayDowns->PayByYear(kPayDown)->NomVal(), kTypedPayDown);
  });
}

// Paul's credit card on the corpus couple, owing 10,000 and charging no interest, and the
// pay-downs the planner typed on it: one above what the card owes, which its own projection cuts
// to what it owes (the card is paid off that year), and one of a year after, cut to nothing; or,
// on a card whose balance is carried unchanged, one the card takes nothing of. The cuts are the
// run's values of the year; the typed pay-downs are the planner's, every run starts from them
// again (saved and read as well, and with the automatic pay-downs off), and a run gives the
// figures of the one before.
TEST(TypedWithdrawals, ACardsOwnCutOfATypedPayDownIsTheRunsValue) {
  constexpr double kOwed = 10000;
  struct TTypedPayDown {
    std::int32_t Year;
    double Typed;
  };
  const struct {
    const char* Name;
    bool PaidMonthly;
    std::vector<TTypedPayDown> Typed;
  } rows[] = {
      {"above what the card owes, and after it is paid off", true, {{2024, 50000}, {2030, 1000}}},
      {"on a card carried unchanged", false, {{2026, 3000}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TSavedPlan saved;
    PlanFixture& f = saved.F;
    const corpus::TKXCouple c = corpus::MakeKXCouple(f);
    TCurrentModelGuard current(f.Model.get());
    auto* card = ItemAs<TCreditCard>(f.Model->AddEntry(nullptr, 9320, c.Paul->ID));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->PayDowns, nullptr);
    card->SpecProps().SetValue("PAYOPT", row.PaidMonthly ? "1" : "0");
    card->SpecProps().SetValue("CURBAL", FloatToStrDot(kOwed));
    card->SpecProps().SetValue("BAL", FloatToStrDot(kOwed));
    card->SpecProps().SetValue("MONTHPAY", "500");
    card->SpecProps().SetValue("INT", "0");
    card->DecodeSpecProps();
    for (const TTypedPayDown& t : row.Typed) f.AddPay(card->PayDowns, t.Year, t.Typed, {{c.Paul, 100}});
    f.Model->CallItemAfterEdit(card);
    const std::int32_t id = card->ItemID();
    auto check = [&](TModelData& md, const char* When) {
      SCOPED_TRACE(When);
      auto* cc = ItemAs<TCreditCard>(md.FindByID(id));
      ASSERT_NE(cc, nullptr);
      ASSERT_NE(cc->PayDowns, nullptr);
      // What the card was paid, monthly and paid down, is no more than it owed.
      double paid = 0;
      for (const TPay* p : *cc->Pays()) {
        EXPECT_GE(p->NomVal(), -0.5) << p->Year();
        paid += ItemPayValByYear(cc->PayDowns, p->Year());
        if (cc->Payments) paid += ItemPayValByYear(cc->Payments, p->Year());
      }
      EXPECT_LE(paid, row.PaidMonthly ? kOwed + 0.5 : 0.5);
      if (row.PaidMonthly) {
        // Paid off in the first year: what it owed then, less that year's monthly payments.
        const double first = ItemPayValByYear(cc->PayDowns, row.Typed[0].Year);
        EXPECT_GT(first, 0);
        EXPECT_LT(first, kOwed);
      }
      for (std::size_t i = row.PaidMonthly ? 1 : 0; i < row.Typed.size(); ++i)
        EXPECT_EQ(ItemPayValByYear(cc->PayDowns, row.Typed[i].Year), 0) << row.Typed[i].Year;
      // What the next run starts from, before it projects the card again.
      typedwd::Restore(cc->PayDowns, typedwd::kCutLine);
      for (const TTypedPayDown& t : row.Typed) {
        const TPay* p = cc->PayDowns->PayByYear(t.Year);
        ASSERT_NE(p, nullptr) << t.Year;
        EXPECT_EQ(p->NomVal(), t.Typed) << t.Year;
        EXPECT_EQ(p->Props(), "") << t.Year;
        ASSERT_EQ(p->Count(), 1) << t.Year;
        EXPECT_EQ(p->Get(0)->Share, 100) << t.Year;
      }
      cc->CalcAll();
    };
    std::unique_ptr<TModelData> again;
    RecalcTwiceSavedAndRead(saved, check, &again);
    ASSERT_NE(again, nullptr);
    TCurrentModelGuard currentAgain(again.get());
    // The automatic pay-downs and withdrawals off: the typed pay-downs alone.
    for (TParticipant* p : {again->GetParticipantByID(c.Paul->ID), again->GetParticipantByID(c.Mary->ID)}) {
      p->SetTaxVal(TAX_LIABAUTOPD, 0);
      p->SetTaxVal(TAX_ASSETWDAUTO, 0);
      p->SetTaxVal(TAX_RETWDAUTO, 0);
    }
    corpus::RecalcAsPlanner(*again);
    const TSnapshot off = Snapshot(*again->Balance);
    check(*again, "automatic pay-downs off");
    corpus::RecalcAsPlanner(*again);
    EXPECT_EQ(FirstDifference(off, Snapshot(*again->Balance)), "");
    check(*again, "automatic pay-downs off, twice");
  }
}

// Mary's savings account on the corpus couple, of 10,000 earning nothing, the first source of her
// automatic withdrawals, and a withdrawal of 5,000 the planner typed on it for 2038. Her savings
// run short from 2037: the solver draws the account empty that year, before her investment
// account, and the typed withdrawal of 2038 finds nothing left. What the solver draws on the
// account, and what its draw leaves of the later typed withdrawal, are what the solver counts as
// it comes to each year: it draws the rest of each year's need from her other sources, neither
// more (the account's draw counted again) nor less (a typed withdrawal counted that the account
// no longer holds), so her cash stays at nothing while she has anything left to draw. The typed
// withdrawal is the planner's through every run; with the automatic withdrawals off the account
// pays it, and never more than it holds.
TEST(TypedWithdrawals, ADrawThatEmptiesABankAccountIsWhatTheSolverCounts) {
  constexpr std::int32_t kTypedYear = 2038;
  constexpr double kBalance = 10000, kTyped = 5000;
  TSavedPlan saved;
  PlanFixture& f = saved.F;
  const corpus::TKXCouple c = corpus::MakeKXCouple(f);
  TCurrentModelGuard current(f.Model.get());
  TBankAccount* bank = nullptr;
  for (TFinItem* fi : c.Others)
    if (auto* b = ItemAs<TBankAccount>(fi); b && fi->Entry()->EntryID == 9300) bank = b;
  // An other income of what her salary pays into her pension plan each year she works, so that
  // she draws on her savings first in 2037, when she retires.
  corpus::kit::Yearly(f, 9950, c.Mary, corpus::kFirst, corpus::kRetired - 1, 4200);
  ASSERT_NE(bank, nullptr);
  ASSERT_EQ(bank->GetPartyId(), c.Mary->ID);
  bank->SpecProps().SetValue("BAL", FloatToStrDot(kBalance));
  bank->SpecProps().SetValue("INT", "999999999,0");
  bank->SpecProps().SetValue("AUTOWDORD", "0");
  bank->ItemRETAUTOWD = true;
  f.AddPay(bank->Withdrawals, kTypedYear, kTyped, {{c.Mary, 100}});
  bank->CalcAll();
  const std::int32_t id = bank->ItemID(), mary = c.Mary->ID;
  const std::int32_t investments = c.Investments->ItemID(), tfsa = c.Tfsa->ItemID();
  auto check = [&](TModelData& md, bool Drawn, const char* When) {
    SCOPED_TRACE(When);
    auto* b = ItemAs<TBankAccount>(md.FindByID(id));
    ASSERT_NE(b, nullptr);
    double paid = 0;
    for (const TPay* p : *b->Pays()) {
      EXPECT_GE(p->NomVal(), -0.5) << p->Year();
      paid += ItemPayValByYear(b->Withdrawals, p->Year());
    }
    EXPECT_LE(paid, kBalance + 0.5);
    if (Drawn) {
      // Emptied by the draw of 2037, which left nothing of the typed withdrawal.
      EXPECT_NEAR(ItemPayValByYear(b->Withdrawals, 2037), kBalance, 0.5);
      EXPECT_EQ(ItemPayValByYear(b->Withdrawals, kTypedYear), 0);
      // While she holds something to draw, the year's cash is what the solver leaves: nothing,
      // within the least it draws.
      for (std::int32_t y = 2037; y <= 2039; ++y) {
        const double left = md.FindByID(investments)->ValueInYear(y - 1) + md.FindByID(tfsa)->ValueInYear(y - 1);
        ASSERT_GT(left, 1000) << y;
        EXPECT_NEAR(md.Balance->FindVal("-2268", y, mary, 0), 0, 50) << y;
      }
    } else {
      EXPECT_NEAR(ItemPayValByYear(b->Withdrawals, kTypedYear), kTyped, 0.5);
    }
    // What the next run starts from.
    autowd::RestoreTypedWithdrawals(md, false);
    const TPay* p = b->Withdrawals->PayByYear(kTypedYear);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NomVal(), kTyped);
    EXPECT_NE(p->Props(), "AUTO");
    ASSERT_EQ(p->Count(), 1);
    EXPECT_EQ(p->Get(0)->Share, 100);
  };
  std::unique_ptr<TModelData> again;
  RecalcTwiceSavedAndRead(saved, [&](TModelData& md, const char* When) { check(md, true, When); }, &again);
  ASSERT_NE(again, nullptr);
  TCurrentModelGuard currentAgain(again.get());
  // The automatic withdrawals off: the typed withdrawal alone, which the account holds.
  for (std::int32_t who : {c.Paul->ID, mary}) {
    again->GetParticipantByID(who)->SetTaxVal(TAX_ASSETWDAUTO, 0);
    again->GetParticipantByID(who)->SetTaxVal(TAX_RETWDAUTO, 0);
  }
  corpus::RecalcAsPlanner(*again);
  const TSnapshot off = Snapshot(*again->Balance);
  check(*again, false, "automatic withdrawals off");
  corpus::RecalcAsPlanner(*again);
  EXPECT_EQ(FirstDifference(off, Snapshot(*again->Balance)), "");
  check(*again, false, "automatic withdrawals off, twice");
}

// A pay-down the planner typed on a line of credit owing 50,000, or a repayment on a reverse
// mortgage of 50,000 lent in 2025 and paid off in 2040, through recalculations as far as the
// pay-down goes: each starts from what was typed, clears the last run's pay-downs, lets Paul pay
// down automatically, and notes what it leaves. The automatic part stays apart from the typed
// amount, and so does the reverse mortgage's final repayment; a pay above what is owed is cut for
// the run only; a pay the planner changes after a run is the planner's new amount.
TEST(TypedWithdrawals, ATypedPayDownOutlivesTheAutomaticPayDownAndTheCutOfEveryRun) {
  struct TRow {
    const char* Name;
    bool Line;
    std::int32_t Year;
    double Typed, Auto;
    double Edited;  // what the planner changes the pay to after the first run; 0: no change
  } rows[] = {
      {"line of credit: in the year of an automatic pay-down", true, 2027, 3000, 5000, 0},
      {"line of credit: above what the line owes", true, 2027, 1e6, 0, 0},
      {"line of credit: changed by the planner after a run", true, 2027, 3000, 5000, 6000},
      {"reverse mortgage: in the year of an automatic pay-down", false, 2027, 3000, 5000, 0},
      {"reverse mortgage: above what it owes", false, 2027, 1e6, 0, 0},
      {"reverse mortgage: changed by the planner after a run", false, 2027, 3000, 5000, 6000},
      {"reverse mortgage: in the year of the pay-off", false, 2040, 2000, 0, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TSavedPlan saved;
    PlanFixture& f = saved.F;
    TFinItem* fi = nullptr;
    TFinItem* balances = nullptr;
    if (row.Line) {
      AddPolicyEntries(*f.Chart);
      fi = LoadedItem(f, lines::kLine, f.Paul, EncodeDate(2024, 1, 1), EncodeDate(2040, 12, 31));
      fi->SpecProps().SetValue("BAL", "50000");
      fi->SpecProps().SetValue("PAYTYPE", "1");
      fi->DecodeSpecProps();
      balances = fi->Ownership;
    } else {
      AddRevMortgageEntries(*f.Chart);
      TFinItem* property = f.NewItem(revmort::kProperty);
      property->SetdtStart(EncodeDate(2024, 1, 1));
      for (int y = 2024; y <= 2040; ++y) f.AddPay(property, y, 400000 + 100000 * (y - 2024), {{f.Paul, 100}});
      fi = LoadedItem(f, revmort::kRevMortgage, nullptr, EncodeDate(2025, 7, 1), EncodeDate(2040, 12, 31), property);
      auto* rm = ItemAs<TRevMortgage>(fi);
      ASSERT_NE(rm, nullptr);
      rm->isLumpSum = true;
      rm->SpecProps().SetValue("PCNT", "10");
      rm->SpecProps().SetValue("INT", "0");
      balances = fi;
    }
    ASSERT_NE(balances, nullptr);
    if (row.Line)
      for (int y = 2024; y <= 2040; ++y) f.AddPay(balances, y, 0, {{f.Paul, 100}});
    TFinItem* child = fi->AutoPayDownEntry();
    ASSERT_NE(child, nullptr);
    f.AddPay(child, row.Year, row.Typed, {{f.Paul, 100}});
    const std::int32_t id = fi->ItemID();
    const std::int32_t paul = f.Paul->ID;
    auto project = [](TFinItem* Item) {
      if (auto* l = ItemAs<TLineOfCredit>(Item)) l->CalcAll(false);
      else if (auto* r = ItemAs<TRevMortgage>(Item)) r->ApplyRate();
    };
    project(fi);
    TCurrentModelGuard current(f.Model.get());
    // One run; what it leaves in the year's pay.
    auto run = [&](TModelData& md) {
      autowd::RestoreTypedWithdrawals(md, false);
      fi = md.FindByID(id);
      child = fi->AutoPayDownEntry();
      balances = ItemAs<TLineOfCredit>(fi) ? fi->Ownership : fi;
      struct TRunning {
        bool& act;
        ~TRunning() { act = false; }
      } running{md.DoingBalanceCalc.Act};
      running.act = true;
      fi->ClearAutoPayDown();
      double used = 0;
      if (row.Auto > 0) fi->SetAutoPayDown(row.Auto, row.Year, md.GetParticipantByID(paul), used);
      autowd::NoteTypedWithdrawals(md);
      for (const TPay* o : *balances->Pays()) EXPECT_GE(o->NomVal(), -0.5) << o->Year();
      const TPay* p = child->PayByYear(row.Year);
      EXPECT_NE(p, nullptr);
      if (p) {
        EXPECT_TRUE(p->Props() != "AUTOPD" && p->Props() != "AUTOPAYDOWN") << p->Props();
      }
      return p ? p->NomVal() : -1;
    };
    // What the next run starts from: the typed amount, the run's automatic part apart from it.
    auto expectTyped = [&](TModelData& md, double Typed, const char* When) {
      SCOPED_TRACE(When);
      autowd::RestoreTypedWithdrawals(md, false);
      const TPay* p = child->PayByYear(row.Year);
      ASSERT_NE(p, nullptr);
      if (row.Year == 2040) return;  // holds the final repayment too: below
      EXPECT_NEAR(p->NomVal() - AutoPayDownPart(child, row.Year, paul), Typed, 0.01);
    };
    const double first = run(*f.Model);
    if (row.Auto > 0) {
      EXPECT_NEAR(first, row.Typed + row.Auto, 0.01);
    }
    if (row.Typed > 50000) {
      EXPECT_LE(first, 50000 + 0.01);
    }
    expectTyped(*f.Model, row.Typed, "the first run");
    double typed = row.Typed;
    if (row.Edited > 0) {
      child->PayByYear(row.Year)->SetNomVal(row.Edited);
      typed = row.Edited;
    }
    const double second = run(*f.Model);
    if (row.Edited > 0) {
      EXPECT_NEAR(second, row.Edited + row.Auto, 0.01);
    } else {
      EXPECT_NEAR(second, first, 0.01);
    }
    expectTyped(*f.Model, typed, "the second run");
    std::unique_ptr<TModelData> again = saved.SavedAndRead();
    ASSERT_NE(again, nullptr);
    TCurrentModelGuard currentAgain(again.get());
    EXPECT_NEAR(run(*again), second, 0.01);
    expectTyped(*again, typed, "read again");
    if (row.Year == 2040) {
      // Paid off earlier: the repayment typed for 2040 is what the planner typed.
      fi->SpecProps().SetValue("PAYOFF", "1");
      fi->SpecProps().SetValue("PAYOFFDATE", FloatToStrDot(EncodeDate(2035, 6, 30)));
      project(fi);
      ASSERT_NE(child->PayByYear(2040), nullptr);
      EXPECT_NEAR(child->PayByYear(2040)->NomVal(), row.Typed, 0.01);
    }
  }
}

// A savings account of 100,000 that grows nothing, held by a corporation or a trust of the corpus
// plans, a source of its automatic withdrawals. The plan was recalculated before: the last run's
// automatic withdrawal of 50,000 in 2028 is still in the account, and this run draws nothing on it
// (nothing needs the cash). The planner typed withdrawals of 80,000 in 2030, which the account
// holds once the last run's withdrawal is gone, and of 50,000 in 2032, of which it holds 20,000.
// What the account pays is its value of the last projection of each run: 80,000, then the
// 20,000 left; the typed amounts are the planner's, every run starts from them, and a run gives
// the figures of the one before.
TEST(TypedWithdrawals, ACorporationsOrATrustsBankAccountCutsATypedWithdrawalForTheRunOnly) {
  constexpr double kBalance = 100000, kLastRunsDraw = 50000;
  const struct TTypedWd {
    std::int32_t Year;
    double Typed, Paid;
  } kTyped[] = {{2030, 80000, 80000}, {2032, 50000, 20000}};
  const struct {
    const char* Name;
    TProduct Product;
    std::function<void(PlanFixture&)> Make;
    std::int32_t Owner;
  } rows[] = {
      // The holding corporation's: the operating corporation's equity is what its shares are
      // worth, which the run after takes as their prices.
      {"a corporation's savings account", PROD_RJ, corpus::MakeCorporations, corpus::kHoldcoID},
      {"a trust's savings account", PROD_GQ, corpus::MakeFamilyTrust, corpus::kTrustID},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    const std::string file = dir.Str() + "/FinItems.dat";
    TModelInfoRec info;
    info.LastEdit = 45000.5;
    PlanFixture f{row.Product, file, nullptr, &info};
    row.Make(f);
    TModelData& md = *f.Model;
    TCurrentModelGuard current(&md);
    // Recalculated once: the shares held take their prices from a run of the plan's own.
    corpus::RecalcAsPlanner(md);
    auto* bank = ItemAs<TBankAccount>(md.AddEntry(nullptr, 9300, row.Owner));
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(bank->Withdrawals, nullptr);
    ASSERT_NE(bank->PaidValues, nullptr);
    TParticipant* owner = md.GetParticipantByID(row.Owner);
    bank->SpecProps().SetValue("BAL", FloatToStrDot(kBalance));
    bank->SpecProps().SetValue("INT", "999999999,0");
    bank->ItemASSETAUTOWD = true;
    bank->SetPaidVal(2028, false, kLastRunsDraw);
    for (const TTypedWd& t : kTyped) f.AddPay(bank->Withdrawals, t.Year, t.Typed, {{owner, 100}});
    md.CallItemAfterEdit(bank);
    const std::int32_t id = bank->ItemID();
    auto check = [&](TModelData& m, const char* When) {
      SCOPED_TRACE(When);
      auto* b = ItemAs<TBankAccount>(m.FindByID(id));
      ASSERT_NE(b, nullptr);
      // Nothing grows: what the account pays out, withdrawals and automatic withdrawals, is no more
      // than it held, and it never holds less than nothing.
      double out = 0;
      for (const TPay* p : *b->Pays()) {
        EXPECT_GE(p->NomVal(), -0.5) << p->Year();
        out += ItemPayValByYear(b->Withdrawals, p->Year()) + ItemPayValByYear(b->PaidValues, p->Year());
      }
      EXPECT_LE(out, kBalance + 0.5);
      for (const TTypedWd& t : kTyped) EXPECT_NEAR(ItemPayValByYear(b->Withdrawals, t.Year), t.Paid, 0.5) << t.Year;
      // What the next run starts from.
      autowd::RestoreTypedWithdrawals(m, false);
      for (const TTypedWd& t : kTyped) {
        const TPay* p = b->Withdrawals->PayByYear(t.Year);
        ASSERT_NE(p, nullptr) << t.Year;
        EXPECT_EQ(p->NomVal(), t.Typed) << t.Year;
        EXPECT_NE(p->Props(), "AUTO") << t.Year;
      }
    };
    std::unique_ptr<TModelData> again;
    RecalcTwiceSavedAndRead(f, info, file, check, &again);
    ASSERT_NE(again, nullptr);
    TCurrentModelGuard currentAgain(again.get());
    // The automatic withdrawals off: the typed amounts alone, as far as the account holds them.
    again->GetParticipantByID(row.Owner)->SetTaxVal(TAX_ASSETWDAUTO, 0);
    corpus::RecalcAsPlanner(*again);
    const TSnapshot off = Snapshot(*again->Balance);
    check(*again, "automatic withdrawals off");
    corpus::RecalcAsPlanner(*again);
    EXPECT_EQ(FirstDifference(off, Snapshot(*again->Balance)), "");
    check(*again, "automatic withdrawals off, twice");
  }
}

// The model's one disability savings plan (nullptr when it holds none or several).
TRDSP* OnlyDisabilityPlan(TModelData& md) {
  TFinItemList l;
  md.FindByClassInherits(&l, {ItemClassOf(icl::TRDSP)}, false);
  return l.Count() == 1 ? ItemAs<TRDSP>(l.Get(0)) : nullptr;
}

// The son's disability savings plan on the corpus couple: the solver makes its payments (it drops
// every payment of the plan as it starts) and empties its minimum-or-maximum setting for its
// run. A payment the planner typed there, and the setting, are the planner's: each run starts
// from them again, saved and read as well, and with the solver off they are what the plan pays.
TEST(TypedWithdrawals, TheDisabilityPlansTypedPaymentAndSettingOutliveTheSolver) {
  constexpr std::int32_t kYear = 2045;
  TSavedPlan saved;
  PlanFixture& f = saved.F;
  const corpus::TKXCouple c = corpus::MakeKXCouple(f);
  TParticipant* louis = c.Children[1];
  louis->SetTaxVal(TAX_RETWDAUTO, 1);
  const auto plan = OnlyDisabilityPlan;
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
  std::unique_ptr<TModelData> again;
  RecalcTwiceSavedAndRead(saved, expectTyped, &again);
  ASSERT_NE(again, nullptr);
  TCurrentModelGuard currentAgain(again.get());
  // The solver off: the typed payment and setting stand through the run.
  again->GetParticipantByID(louis->ID)->SetTaxVal(TAX_RETWDAUTO, 0);
  corpus::RecalcAsPlanner(*again);
  TRDSP* r = plan(*again);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->RetWD2->PayByYear(kYear), nullptr);
  EXPECT_EQ(r->SpecProps().Values("MINMAX"), "1");
}

// The same plan with the solver off: a payment the planner typed above what the plan may pay is
// cut by the plan's own projection to what it may pay, as the run's value of the year; the
// planner's amount stays, and every run starts from it, saved and read as well.
TEST(TypedWithdrawals, TheDisabilityPlansProjectionCutsATypedPaymentForTheRunOnly) {
  constexpr std::int32_t kYear = 2045;
  constexpr double kTyped = 1000000;
  TSavedPlan saved;
  PlanFixture& f = saved.F;
  const corpus::TKXCouple c = corpus::MakeKXCouple(f);
  TParticipant* louis = c.Children[1];
  louis->SetTaxVal(TAX_RETWDAUTO, 0);
  const auto plan = OnlyDisabilityPlan;
  ASSERT_NE(plan(*f.Model), nullptr);
  f.AddPay(plan(*f.Model)->RetWD2, kYear, kTyped, {{louis, 100}});
  auto expectCutAndTyped = [&](TModelData& md, const char* When) {
    SCOPED_TRACE(When);
    TRDSP* r = plan(md);
    ASSERT_NE(r, nullptr);
    const TPay* p = r->RetWD2->PayByYear(kYear);
    ASSERT_NE(p, nullptr);
    // What the plan paid: less than typed, never more than it held.
    EXPECT_LT(p->NomVal(), kTyped);
    for (const TPay* o : *r->Ownership->Pays()) EXPECT_GE(o->Val(), -0.5) << o->Year();
    autowd::RestoreTypedWithdrawals(md, false);
    p = r->RetWD2->PayByYear(kYear);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NomVal(), kTyped);
    EXPECT_NE(p->Props(), "AUTO");
  };
  RecalcTwiceSavedAndRead(saved, expectCutAndTyped);
}

// The corporation's sources a shareholder's automatic withdrawals draw on, through the linked
// run: its guaranteed loan to the shareholder (the loan's draws) and its retirement compensation
// plan (the plan's withdrawals). The personal plan's engine stands behind the seam and makes the
// solver's draws on them. A draw adds to the planner's pay of the year, or takes spare cash back
// from it never below nothing, as this run's value; a year the planner left empty gets a pay of
// the solver's own. The next linked run starts from the typed pay again and without the solver's
// pays; a pay the planner changed after a run is the planner's new amount. No pay is marked
// "AUTO" (a line's draws keep the expenses they finance in their text).
TEST(TypedWithdrawals, TheCorporationsSourcesKeepThePlannersPayApartFromTheLinkedDraws) {
  constexpr std::int32_t kFrom = 2025, kTo = 2035, kYear = 2030, kEmpty = 2031;
  enum TSource { kLoan, kPension };
  for (TSource source : {kLoan, kPension}) {
    SCOPED_TRACE(source == kLoan ? "the guaranteed loan's draws" : "the compensation plan's withdrawals");
    PlanFixture kx;
    PlanFixture rj{PROD_RJ};
    FakeEngine engine;
    TEngineCallsGuard engineCalls{engine.Table()};
    TRecalcCallsGuard recalcCalls{QuietRecalcCalls()};
    TCorporation* corp = rj.Corp;
    corp->UID = 5300;
    TInsSBLoan* loan = nullptr;
    TRJRCAContrib* rca = nullptr;
    TFinItem* drawn = nullptr;  // the child the draws go into
    if (source == kLoan) {
      loan = dynamic_cast<TInsSBLoan*>(OwnedItem(rj, ClassEntry(rj, 6200, icl::TInsSBLoan), corp));
      ASSERT_NE(loan, nullptr);
      drawn = AddRoleChild(rj, loan, TAutoPayChild::Income);
      ASSERT_EQ(drawn, loan->Income);
      // The loan holds its balance over the years of the run, with room to draw: no limit.
      loan->Ownership = loan;
      for (std::int32_t y = kFrom; y <= kTo; ++y) rj.AddPay(loan, y, 0, {{corp, 100}});
      loan->LimitDisabled = true;
    } else {
      rca = dynamic_cast<TRJRCAContrib*>(OwnedItem(rj, ClassEntry(rj, 6400, icl::TRJRCAContrib), corp));
      ASSERT_NE(rca, nullptr);
      rca->SetUID(7100);
      rca->BenefOption = 1;
      rca->WD = drawn = rj.NewItem(100, rca);
      auto* ipp = dynamic_cast<TIPPImp*>(OwnedItem(kx, ClassEntry(kx, 6401, icl::TIPPImp), kx.Paul));
      ASSERT_NE(ipp, nullptr);
      ipp->SetExternalItemUID(7100);
    }
    ASSERT_NE(drawn, nullptr);
    typedwd::MarkDraws(drawn);  // as the program makes the child
    TPay* typed = rj.AddPay(drawn, kYear, 3000, {{corp, 100}});
    typed->SetRuleNo(2);
    typed->SetRuleVal(1.5);
    // The solver's draws of a run, made as the personal plan is projected; what each draw found.
    std::map<std::int32_t, double> draws;
    std::map<std::int32_t, double> found;
    engine.Run = [&](TModelData* md, const std::string&) {
      if (md != kx.Model.get()) return;
      for (const auto& [year, x] : draws) {
        const TPay* p = drawn->PayByYear(year);
        found[year] = p ? p->NomVal() : 0;
        if (loan) loan->SetAutoWDValue(year, x);
        else rca->SetAutoWDValue(year, x);
      }
    };
    TCurrentModelGuard current(kx.Model.get());
    auto run = [&](std::map<std::int32_t, double> Draws) {
      draws = std::move(Draws);
      found.clear();
      rj.Model->CalculateDividendsAutoWDForKXSolution(kx.Model.get(), {kx.Paul}, corp, false, rca != nullptr, false,
                                                       false, false, loan, kFrom, kTo, kFrom, kTo);
    };
    auto expectTyped = [&](double Amount, const char* When) {
      SCOPED_TRACE(When);
      const TPay* p = drawn->PayByYear(kYear);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->NomVal(), Amount);
      EXPECT_EQ(p->Props(), "");
      EXPECT_EQ(p->RuleNo(), 2);
      EXPECT_EQ(p->RuleVal(), 1.5);
      ASSERT_EQ(p->Count(), 1);
      EXPECT_EQ(p->Get(0)->Party, corp);
    };
    // Topped up; the empty year gets the solver's pay.
    run({{kYear, 1000}, {kEmpty, 2000}});
    EXPECT_EQ(found[kYear], 3000);
    ASSERT_NE(drawn->PayByYear(kYear), nullptr);
    EXPECT_EQ(drawn->PayByYear(kYear)->NomVal(), 4000);
    for (const TPay* p : *drawn->Pays()) EXPECT_EQ(p->Props(), "") << p->Year();
    ASSERT_NE(drawn->PayByYear(kEmpty), nullptr);
    EXPECT_EQ(drawn->PayByYear(kEmpty)->NomVal(), 2000);
    // Spare cash taken back, more than the pay holds: the run starts from the typed pay and
    // without the solver's, and the pay goes to nothing, not below.
    run({{kYear, -5000}, {kEmpty, 0}});
    EXPECT_EQ(found[kYear], 3000);
    EXPECT_EQ(found[kEmpty], 0);
    ASSERT_NE(drawn->PayByYear(kYear), nullptr);
    EXPECT_EQ(drawn->PayByYear(kYear)->NomVal(), 0);
    EXPECT_NE(drawn->PayByYear(kYear)->Props(), "AUTO");
    // No draw: the typed pay as the planner left it.
    run({});
    expectTyped(3000, "a run that draws nothing");
    EXPECT_EQ(ItemPayValByYear(drawn, kEmpty), 0);
    // Changed by the planner after a run that drew on it: the planner's new amount.
    run({{kYear, 1000}});
    drawn->PayByYear(kYear)->SetNomVal(2500);
    run({});
    expectTyped(2500, "changed by the planner");
  }
}

// A plan saved before the solver's pays were marked holds them as plain pays: the next linked
// run clears them as it always has (the guaranteed loan's draws every year, the compensation
// plan's withdrawals over the years of the run), and from then on keeps the typed ones apart.
TEST(TypedWithdrawals, AnOlderPlansLinkedDrawsAreClearedAsBefore) {
  PlanFixture kx;
  PlanFixture rj{PROD_RJ};
  FakeEngine engine;
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{QuietRecalcCalls()};
  TCorporation* corp = rj.Corp;
  corp->UID = 5300;
  TFinItem* loan = OwnedItem(rj, ClassEntry(rj, 6200, icl::TInsSBLoan), corp);
  TFinItem* draws = AddRoleChild(rj, loan, TAutoPayChild::Income);
  rj.AddPay(draws, 2030, 4000, {{corp, 100}});
  TCurrentModelGuard current(kx.Model.get());
  auto run = [&] {
    rj.Model->CalculateDividendsAutoWDForKXSolution(kx.Model.get(), {kx.Paul}, corp, false, false, false, false,
                                                     false, loan, 2025, 2035, 2025, 2035);
  };
  run();
  EXPECT_EQ(draws->PayByYear(2030), nullptr);
  rj.AddPay(draws, 2030, 3000, {{corp, 100}});
  run();
  ASSERT_NE(draws->PayByYear(2030), nullptr);
  EXPECT_EQ(draws->PayByYear(2030)->NomVal(), 3000);
}

// The corporation's pension plans cut a payment above what the plan holds as they project: an
// individual pension plan's benefit and a compensation plan's withdrawal. The cut is the run's
// value; the corporation's next recalculation starts from the typed payment.
TEST(TypedWithdrawals, ACorporatePensionPlansCutOfATypedPaymentIsTheRunsValue) {
  constexpr std::int32_t kYear = 2030;
  for (int option : {0, 1}) {
    SCOPED_TRACE(option == 0 ? "benefit" : "withdrawal");
    TModelInfoRec info;
    info.Uid = 4242;
    PlanFixture corp{PROD_RJ, "", nullptr, &info};
    AddCorpPensionEntries(*corp.Chart);
    const TDateTime start = EncodeDate(2025, 1, 1), end = EncodeDate(2040, 12, 31);
    TFinItem* plan = corp.NewItem(corppension::kRCA);
    plan->ItemOwners = std::make_unique<TItemOwners>();
    plan->ItemOwners->AddShare(corp.Corp, 100);
    plan->SetdtStart(start);
    plan->SetdtEnd(end);
    for (const auto& c : plan->Entry()->Children) {
      if (c->EntryID == corppension::kIPPAnnuity) continue;
      TFinItem* ch = corp.NewItem(c.get(), plan);
      ch->SetdtStart(start);
      ch->SetdtEnd(end);
    }
    plan->AfterLoaded();
    auto* rca = ItemAs<TRJRCAContrib>(plan);
    ASSERT_NE(rca, nullptr);
    rca->BenefOption = option;
    rca->fValue = 100000;
    for (std::int32_t y = 2025; y <= 2040; ++y) corp.AddPay(rca->Ownership, y, 0, {{corp.Corp, 100}});
    TFinItem* paid = option == 0 ? rca->Benefit : rca->WD;
    ASSERT_NE(paid, nullptr);
    corp.AddPay(paid, kYear, 1000000, {{corp.Corp, 100}});
    TCurrentModelGuard current(corp.Model.get());
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      // As a recalculation of the corporation: it starts from what was typed, then projects.
      autowd::RestoreTypedWithdrawals(*corp.Model, false);
      EXPECT_EQ(paid->PayByYear(kYear)->NomVal(), 1000000);
      rca->ApplyRate();
      EXPECT_LT(paid->PayByYear(kYear)->NomVal(), 1000000);
      for (const TPay* o : *rca->Ownership->Pays()) EXPECT_GE(o->NomVal(), -0.5) << o->Year();
      autowd::NoteTypedWithdrawals(*corp.Model);
    }
  }
}

}  // namespace
}  // namespace zqtest


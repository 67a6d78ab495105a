// What a reverse mortgage's and a line of credit's own projections make of the draws and
// pay-downs a planner typed on them, on the corpus couple, through the real pipeline and engine:
// a draw raised to the least draw or cut to the credit left, a draw of a year the loan does not
// draw in, a pay-down the line's pay-off adds to or cuts. Each change is the run's value of the
// year; the typed amounts are the planner's, every run starts from them again, and a run gives
// the figures of the one before.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/SavedRuns.h"

namespace zqtest {
namespace {

using namespace zq;

// A pay the planner typed and what a run leaves of it (-1: no pay that year).
struct TTypedPay {
  std::int32_t Year;
  double Typed, Run;
};

// What the run left in each typed year.
void ExpectRun(const TFinItem* Child, const std::vector<TTypedPay>& Pays) {
  for (const TTypedPay& t : Pays) {
    const TPay* p = Child->PayByYear(t.Year);
    if (t.Run < 0) {
      EXPECT_EQ(p, nullptr) << t.Year;
    } else {
      ASSERT_NE(p, nullptr) << t.Year;
      EXPECT_NEAR(p->NomVal(), t.Run, 0.01) << t.Year;
    }
  }
}

// What the next run starts from (once the run's steps that start it have put the typed pays
// back, and the loan's projection has taken off the pay-off it added onto a pay): every typed pay
// as typed, in the planner's form.
void ExpectTyped(const TFinItem* Child, const std::vector<TTypedPay>& Pays, std::int32_t Owner) {
  for (const TTypedPay& t : Pays) {
    const TPay* p = Child->PayByYear(t.Year);
    ASSERT_NE(p, nullptr) << t.Year;
    EXPECT_NEAR(p->NomVal() - PayOffPart(Child, t.Year), t.Typed, 1e-6) << t.Year;
    EXPECT_EQ(p->Props(), "") << t.Year;
    ASSERT_EQ(p->Count(), 1) << t.Year;
    EXPECT_EQ(p->Get(0)->Party ? p->Get(0)->Party->ID : 0, Owner) << t.Year;
    EXPECT_EQ(p->Get(0)->Share, 100) << t.Year;
  }
}

// A reverse mortgage of the couple's home (worth 600,000) from 2030, lending 10 % of it (60,000)
// in yearly draws, without interest, paid off on 30 June 2040; its draws are cash. Its projection
// raises a draw to the least first draw (25,000) and the least later one (12,000), cuts one to the
// credit left, and draws nothing before its start or from the year it is paid off.
TEST(LoanRuns, AReverseMortgagesRaiseOrCutOfATypedDrawIsTheRunsValue) {
  const struct {
    const char* Name;
    std::vector<TTypedPay> Draws;
  } rows[] = {
      {"raised to the least first draw and the least later draw", {{2031, 5000, 25000}, {2033, 8000, 12000}}},
      {"cut to the credit left", {{2031, 40000, 40000}, {2033, 30000, 20000}, {2035, 15000, 0}}},
      {"before the loan starts and after it is paid off", {{2028, 7000, -1}, {2034, 30000, 30000}, {2041, 9000, -1}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TSavedPlan saved;
    PlanFixture& f = saved.F;
    const corpus::TKXCouple c = corpus::MakeKXCouple(f);
    TCurrentModelGuard current(f.Model.get());
    AddRevMortgageEntries(*f.Chart);
    f.Entry(revmort::kRevMortgage + revmort::kWithdraw)->Accounts = "I";
    auto* rm = ItemAs<TRevMortgage>(
        LoadedItem(f, revmort::kRevMortgage, nullptr, EncodeDate(2030, 1, 1), EncodeDate(corpus::kLast, 12, 31), c.Home));
    ASSERT_NE(rm, nullptr);
    ASSERT_NE(rm->Withdraw, nullptr);
    rm->SpecProps().SetValue("LumpSum", "0");
    rm->SpecProps().SetValue("PCNT", "10");
    rm->SpecProps().SetValue("INT", "0");
    rm->SpecProps().SetValue("PAYOFF", "1");
    rm->SpecProps().SetValue("PAYOFFDATE", FloatToStrDot(EncodeDate(2040, 6, 30)));
    rm->DecodeSpecProps();
    for (const TTypedPay& t : row.Draws) f.AddPay(rm->Withdraw, t.Year, t.Typed, {{c.Paul, 100}});
    f.Model->CallItemAfterEdit(rm);
    const std::int32_t id = rm->ItemID(), paul = c.Paul->ID;
    RecalcTwiceSavedAndRead(saved, [&](TModelData& md, const char* When) {
      SCOPED_TRACE(When);
      auto* r = ItemAs<TRevMortgage>(md.FindByID(id));
      ASSERT_NE(r, nullptr);
      // The balance is what was drawn, and never more than the credit.
      double drawn = 0;
      for (std::int32_t y = 2030; y < 2040; ++y) drawn += ItemPayValByYear(r->Withdraw, y);
      EXPECT_LE(drawn, 60000 + 0.01);
      EXPECT_NEAR(ItemPayValByYear(r, 2039), drawn, 0.01);
      EXPECT_NEAR(ItemPayValByYear(r, 2040), 0, 0.01);
      ExpectRun(r->Withdraw, row.Draws);
      autowd::RestoreTypedWithdrawals(md, false);
      ExpectTyped(r->Withdraw, row.Draws, paul);
    });
  }
}

// The couple's home sold on 30 June 2035, the owner's line of credit paid off then.
void SellHomeIn2035(PlanFixture& F, const corpus::TKXCouple& C) {
  C.Home->ShiftDate(C.Home->dtStart(), EncodeDate(2035, 6, 30), nullptr, false);
  F.Model->CallItemAfterEdit(C.Home);
}

// A line of credit without interest of the couple, drawn 20,000 in 2030 and paid off in 2035 as
// what it is tied to ends: the couple's home, linked to Paul's line, is sold; or Mary's
// investment account, which holds a line of her own, is liquidated. The draws and pay-downs
// typed on the line: a pay-down typed in the year of the pay-off, below or above what the line
// owes, one of a year after it is paid off, a draw of a year after. The line pays off what it
// owes, and no more; the typed pays come back as typed every run, and a pay-down the planner
// changes after a run is the planner's new amount.
TEST(LoanRuns, ATypedPayDownOutlivesThePayOffAndTheCutOfEveryRun) {
  const struct {
    const char* Name;
    bool UnderAccount;
    std::vector<TTypedPay> Draws, PayDowns;
    double Edited;  // what the planner changes the pay-down of 2035 to after the runs; 0: none
  } rows[] = {
      {"linked to the home: a pay-down typed below what the line owes, a draw typed after the pay-off", false,
       {{2030, 20000, 20000}, {2036, 5000, -1}}, {{2035, 3000, 20000}}, 6000},
      {"linked to the home: a pay-down typed above what the line owes, one of a year after", false,
       {{2030, 20000, 20000}}, {{2035, 50000, 20000}, {2037, 4000, 0}}, 0},
      {"under an account liquidated that year", true, {{2030, 20000, 20000}, {2036, 5000, -1}},
       {{2035, 3000, 20000}}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TSavedPlan saved;
    PlanFixture& f = saved.F;
    const corpus::TKXCouple c = corpus::MakeKXCouple(f);
    TCurrentModelGuard current(f.Model.get());
    TParticipant* owner = row.UnderAccount ? c.Mary : c.Paul;
    TLineOfCredit* line = nullptr;
    if (row.UnderAccount) {
      line = ItemAs<TLineOfCredit>(LoadedItem(f, 9500, owner, EncodeDate(corpus::kFirst, 1, 1),
                                              EncodeDate(corpus::kLast, 12, 31), c.Investments));
      ASSERT_NE(line, nullptr);
      corpus::kit::OwnedYears(f, line->Ownership, owner, corpus::kFirst);
      c.Investments->SpecProps().SetValue("LiquidateInYear", "2035");
      c.Investments->DecodeSpecProps();
      f.Model->CallItemAfterEdit(c.Investments);
    } else {
      for (TFinItem* fi : c.Others)
        if (fi->Entry()->EntryID == 9500) line = ItemAs<TLineOfCredit>(fi);
      ASSERT_NE(line, nullptr);
      line->SpecProps().SetValue("LinkedResidenceID", std::to_string(c.Home->ItemID()));
      SellHomeIn2035(f, c);
    }
    line->SpecProps().SetValue("I", "0");
    line->DecodeSpecProps();
    for (const TTypedPay& t : row.Draws) f.AddPay(line->Income, t.Year, t.Typed, {{owner, 100}});
    for (const TTypedPay& t : row.PayDowns) f.AddPay(line->PayDowns, t.Year, t.Typed, {{owner, 100}});
    f.Model->CallItemAfterEdit(line);
    const std::int32_t id = line->ItemID(), who = owner->ID;
    auto check = [&](TModelData& md, const std::vector<TTypedPay>& PayDowns, const char* When) {
      SCOPED_TRACE(When);
      auto* l = ItemAs<TLineOfCredit>(md.FindByID(id));
      ASSERT_NE(l, nullptr);
      EXPECT_NEAR(ItemPayValByYear(l->Ownership, 2034), 20000, 0.01);
      for (std::int32_t y = 2035; y <= 2040; ++y) EXPECT_NEAR(ItemPayValByYear(l->Ownership, y), 0, 0.01) << y;
      ExpectRun(l->Income, row.Draws);
      ExpectRun(l->PayDowns, PayDowns);
      autowd::RestoreTypedWithdrawals(md, false);
      ExpectTyped(l->Income, row.Draws, who);
      ExpectTyped(l->PayDowns, PayDowns, who);
    };
    std::unique_ptr<TModelData> again;
    RecalcTwiceSavedAndRead(saved, [&](TModelData& md, const char* When) { check(md, row.PayDowns, When); }, &again);
    if (row.Edited == 0) continue;
    ASSERT_NE(again, nullptr);
    TCurrentModelGuard currentAgain(again.get());
    // The planner changes the pay-down of 2035 the run left (the pay-off) to another amount.
    auto* l = ItemAs<TLineOfCredit>(again->FindByID(id));
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->PayDowns->PayByYear(2035), nullptr);
    l->PayDowns->PayByYear(2035)->SetNomVal(row.Edited);
    again->CallItemAfterEdit(l);
    corpus::RecalcAsPlanner(*again);
    std::vector<TTypedPay> edited = row.PayDowns;
    edited[0].Typed = row.Edited;
    check(*again, edited, "changed by the planner");
  }
}

// A line of credit of Paul's without interest under the couple's home, drawn 20,000 in 2030, a
// source of his automatic withdrawals: the solver's last step pays it off in the year the home is
// sold (2035), over the pay-down typed that year, which stays the planner's. A home sold for
// nothing sells nothing: the line is not paid off.
TEST(LoanRuns, APayOffOfALineOnASoldAsset) {
  const struct {
    const char* Name;
    bool SoldForNothing;
    std::vector<TTypedPay> PayDowns;
  } rows[] = {
      {"the home sold, a pay-down typed that year", false, {{2035, 3000, 20000}}},
      {"the home sold for nothing", true, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TSavedPlan saved;
    PlanFixture& f = saved.F;
    const corpus::TKXCouple c = corpus::MakeKXCouple(f);
    TCurrentModelGuard current(f.Model.get());
    if (row.SoldForNothing) {
      auto* home = ItemAs<TAsset>(c.Home);
      home->BuySell->SpecProps().SetValue("BUY", "0");
      home->SetValue(0);
      home->BuySell->SetValue(0);
      home->BuySell->PayByYear(2020)->SetNomVal(0);
    }
    SellHomeIn2035(f, c);
    auto* line = ItemAs<TLineOfCredit>(LoadedItem(f, 9500, c.Paul, EncodeDate(corpus::kFirst, 1, 1),
                                                  EncodeDate(corpus::kLast, 12, 31), c.Home));
    ASSERT_NE(line, nullptr);
    corpus::kit::OwnedYears(f, line->Ownership, c.Paul, corpus::kFirst);
    line->SpecProps().SetValue("I", "0");
    line->SpecProps().SetValue("ASSETAUTOWD", "1");
    line->DecodeSpecProps();
    f.AddPay(line->Income, 2030, 20000, {{c.Paul, 100}});
    for (const TTypedPay& t : row.PayDowns) f.AddPay(line->PayDowns, t.Year, t.Typed, {{c.Paul, 100}});
    f.Model->CallItemAfterEdit(line);
    const std::int32_t id = line->ItemID(), paul = c.Paul->ID;
    RecalcTwiceSavedAndRead(saved, [&](TModelData& md, const char* When) {
      SCOPED_TRACE(When);
      auto* l = ItemAs<TLineOfCredit>(md.FindByID(id));
      ASSERT_NE(l, nullptr);
      if (row.SoldForNothing) {
        EXPECT_EQ(l->PayDowns->PayByYear(2035), nullptr);
        EXPECT_GE(ItemPayValByYear(l->Ownership, 2035), 20000 - 0.01);
      } else {
        for (std::int32_t y = 2035; y <= 2040; ++y) EXPECT_NEAR(ItemPayValByYear(l->Ownership, y), 0, 0.01) << y;
      }
      ExpectRun(l->PayDowns, row.PayDowns);
      autowd::RestoreTypedWithdrawals(md, false);
      ExpectTyped(l->PayDowns, row.PayDowns, paul);
    });
  }
}

// A reverse mortgage of 50,000 lent in 2025 and paid off in 2040, with a repayment of 2,000 typed
// for 2040, as a program whose record of the final repayment kept no more than the year, the
// amount added and what the pay then held ("year|amount|held") saved it: the rest of the balance,
// 48,000, added onto the typed repayment. The next projection takes the part off and adds it
// again, as before: the repayment pays the balance, and is the planner's 2,000 without the part.
// Then the planner changes the repayment (outside a run) to 7,000: the projection adds the rest
// of the balance onto the planner's new amount.
TEST(LoanRuns, AFinalRepaymentComesOffTheTypedRepaymentAsRecordedOrAsThePlannerChangedIt) {
  PlanFixture f;
  TCurrentModelGuard current(f.Model.get());
  AddRevMortgageEntries(*f.Chart);
  TFinItem* property = f.NewItem(revmort::kProperty);
  property->SetdtStart(EncodeDate(2024, 1, 1));
  for (int y = 2024; y <= 2040; ++y) f.AddPay(property, y, 500000, {{f.Paul, 100}});
  auto* rm = ItemAs<TRevMortgage>(
      LoadedItem(f, revmort::kRevMortgage, nullptr, EncodeDate(2025, 7, 1), EncodeDate(2040, 12, 31), property));
  ASSERT_NE(rm, nullptr);
  ASSERT_NE(rm->Repay, nullptr);
  rm->SpecProps().SetValue("PCNT", "10");
  rm->SpecProps().SetValue("INT", "0");
  rm->DecodeSpecProps();
  f.AddPay(rm->Repay, 2040, 50000, {{f.Paul, 100}});
  rm->Repay->SpecProps().SetValue("AUTOPAYOFF", "2040|48000|50000");
  for (const double typed : {2000.0, 7000.0}) {
    SCOPED_TRACE(typed);
    if (typed != 2000) rm->Repay->PayByYear(2040)->SetNomVal(typed);
    rm->ApplyRate();
    const TPay* p = rm->Repay->PayByYear(2040);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NomVal(), 50000);
    EXPECT_EQ(p->NomVal() - PayOffPart(rm->Repay, 2040), typed);
    EXPECT_EQ(p->Props(), "");
    EXPECT_NEAR(ItemPayValByYear(rm, 2039), 50000, 0.01);
    EXPECT_NEAR(ItemPayValByYear(rm, 2040), 0, 0.01);
  }
}

}  // namespace
}  // namespace zqtest

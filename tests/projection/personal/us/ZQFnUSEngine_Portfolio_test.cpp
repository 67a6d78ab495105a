// The portfolio year of a person in the US engine: the part of the first year an account earns
// in, and the interest charged on an account below zero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/ZQFnPersonYears.h"
#include "projection/personal/us/ZQFnUSEngine.h"
#include "tests/common/ChartFixture.h"
#include "tests/projection/personal/us/USPlan.h"

namespace {

using namespace zq;

// The owner's (Paul's unless named) projected account (2240) of the value, with the allocation
// reference, as the balance's portfolio of the owner.
TPortfolio* AddAccount(zqtest::USPlan& t, double Value, const std::string& Ref, TParticipant* Owner = nullptr) {
  if (!Owner) Owner = t.fx.Paul;
  zqtest::AddProjectedAccountEntries(*t.fx.Chart);
  TFinItem* item = t.fx.NewItem(2240);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(Owner, kOwnerFlagOwner);
  for (const auto& c : t.fx.Entry(2240)->Children) t.fx.NewItem(c.get(), item);
  item->AfterLoaded();
  auto* pf = ItemAs<TPortfolio>(item);
  pf->SetValue(Value);
  pf->CURHOLD = Ref;
  t.bal().Portfolios.AddObject(std::to_string(Owner->ID), item);
  return pf;
}

TEST(USEnginePortfolio, TheFirstYearEarnsFromThePlanDate) {
  struct Case {
    TDateTime today;
    double interest;
  } cases[] = {{EncodeDate(2024, 4, 1), 300}, {EncodeDate(2024, 1, 1), 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interest);
    zqtest::USPlan t;
    TCurDateGuard today(std::int32_t(c.today));
    TPortfolio* pf = AddAccount(t, 10000, "5||0|4");
    t.Years(2024, 2025, {t.fx.Paul});
    t.Run();
    EXPECT_NEAR(t.Get("I1", 2024, t.fx.Paul), c.interest, 1e-9);
    EXPECT_NEAR(t.Get("I1_PF_I_I", 2024, t.fx.Paul), c.interest, 1e-9);
    // The year's cash goes into the account; the next year earns on the whole of it.
    EXPECT_NEAR(t.Get("POWNXT", 2024, t.fx.Paul), 10000 + c.interest, 1e-9);
    EXPECT_NEAR(t.Get("I1", 2025, t.fx.Paul), (10000 + c.interest) * 0.04, 1e-9);
    EXPECT_EQ(pf->StatementDate(), c.today);
  }
}

TEST(USEnginePortfolio, TheNonRegisteredPartOfExpensesComesOutOfTheAccount) {
  zqtest::USPlan t;
  AddAccount(t, 10000, "");
  t.Years(2024, 2024, {t.fx.Paul});
  t.Put("NR_PT", 2024, t.fx.Paul, 2000);
  t.Run();
  EXPECT_NEAR(t.Get("POWNXT", 2024, t.fx.Paul), 8000, 1e-9);
  EXPECT_EQ(t.Get("E1_PT", 2024, t.fx.Paul), 0);
}

// A general expense paid from all the year's cash: what is left of the surplus after the
// non-registered part of the expenses and the other cash sources of the year is spent with it:
// 10,000 - 2,000 - 4,000 of sales = 4,000 (the negative automatic withdrawal counts as 0).
TEST(USEngineCash, SurplusSpentWithAnAllCashExpense) {
  zqtest::USPlan t;
  zqtest::AddPersonalEntries(*t.fx.Chart);
  TFinItem* ls = t.fx.NewItem(zqtest::personal::kLSExp);
  ls->ItemOwners = std::make_unique<TItemOwners>();
  ls->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  TFinItem* part = t.fx.NewItem(9671, ls);
  t.fx.AddPay(ls, 2024, 0, {{t.fx.Paul, 100}})->SetProps("-1");
  t.fx.AddPay(part, 2024, 1000, {{t.fx.Paul, 100}});
  t.Years(2024, 2024, {t.fx.Paul});
  t.Put("I", 2024, t.fx.Paul, 10000);
  t.Put("I1_SALES", 2024, t.fx.Paul, 4000);
  t.Put("AUTOWD", 2024, t.fx.Paul, -500);
  t.Put("NR_PT", 2024, t.fx.Paul, 2000);
  t.Run();
  EXPECT_NEAR(t.Get("E1_LS_GN", 2024, t.fx.Paul), 4000, 1e-9);
  EXPECT_NEAR(t.Get("9671", 2024, t.fx.Paul), part->PayByYear(2024)->Val() + 4000, 1e-9);
  // The non-registered part of the year's expenses goes to the expenses, not the account.
  EXPECT_NEAR(t.Get("E1_PT", 2024, t.fx.Paul), 2000, 1e-9);
  EXPECT_NEAR(t.Get("E1", 2024, t.fx.Paul), 6000, 1e-9);
  // The final pay-down comes after the spending and before the non-registered part is booked:
  // the spare cash it leaves is what the spending left, 10,000 - 4,000.
  EXPECT_NEAR(t.Get("ExcCash", 2024, t.fx.Paul), 6000, 1e-9);
}

// A lifestyle expense paid from all the year's cash, with a non-registered part of the
// expenses as large as the year's income: that part is booked once, as an expense, and leaves
// nothing to spend; the account keeps its 10,000.
TEST(USEngineCash, TheNonRegisteredPartIsNotSpentTwice) {
  zqtest::USPlan t;
  zqtest::AddPersonalEntries(*t.fx.Chart);
  AddAccount(t, 10000, "");
  TFinItem* ls = t.fx.NewItem(zqtest::personal::kLSExp);
  ls->ItemOwners = std::make_unique<TItemOwners>();
  ls->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  TFinItem* part = t.fx.NewItem(9671, ls);
  t.fx.AddPay(ls, 2024, 0, {{t.fx.Paul, 100}})->SetProps("-1");
  t.fx.AddPay(part, 2024, 0, {{t.fx.Paul, 100}});
  t.Years(2024, 2024, {t.fx.Paul});
  t.Put("I", 2024, t.fx.Paul, 2000);
  t.Put("NR_PT", 2024, t.fx.Paul, 2000);
  t.Run();
  EXPECT_NEAR(t.Get("E1_LS_GN", 2024, t.fx.Paul), 0, 1e-9);
  EXPECT_NEAR(t.Get("E1_PT", 2024, t.fx.Paul), 2000, 1e-9);
  EXPECT_NEAR(t.Get("E1", 2024, t.fx.Paul), 2000, 1e-9);
  EXPECT_NEAR(t.Get("CF", 2024, t.fx.Paul), 0, 1e-9);
  EXPECT_NEAR(t.Get("POWNXT", 2024, t.fx.Paul), 10000, 1e-9);
}

TEST(USEnginePortfolio, InterestIsChargedOnANegativeAccount) {
  zqtest::USPlan t;
  TPortfolio* pf = AddAccount(t, -20000, "");
  pf->ChargeInterest = true;
  pf->ChargeInterestPercent = 6;
  ASSERT_NE(pf->ChargedInterest, nullptr);
  t.Years(2024, 2024, {t.fx.Paul});
  t.Run();
  EXPECT_NEAR(t.Get("E1", 2024, t.fx.Paul), 1200, 1e-9);
  EXPECT_NEAR(t.Get("POWNXT", 2024, t.fx.Paul), -21200, 1e-9);
  EXPECT_NEAR(t.Get("A1", 2024, t.fx.Paul), -21200, 1e-9);
  EXPECT_NEAR(t.Get("POWNXTTSH", 2024, t.fx.Paul), -20000, 1e-9);
  ASSERT_NE(pf->ChargedInterest->PayByYear(2024), nullptr);
  EXPECT_NEAR(pf->ChargedInterest->PayByYear(2024)->NomVal(), 1200, 1e-9);
  EXPECT_EQ(t.Get("I1", 2024, t.fx.Paul), 0);
}

}  // namespace

namespace {

using namespace zq;

// The couple's joint account (6213) of the value, held by Paul and Mary.
TFinItem* AddJointAccount(zqtest::USPlan& t, double Value) {
  zqtest::AddAccountEntries(*t.fx.Chart);
  TFinItem* joint = t.fx.NewItem(6213);
  joint->ItemOwners = std::make_unique<TItemOwners>();
  joint->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  joint->ItemOwners->AddShare(t.fx.Mary, kOwnerFlagOwner);
  for (const auto& c : t.fx.Entry(6213)->Children) t.fx.NewItem(c.get(), joint);
  joint->AfterLoaded();
  joint->SetValue(Value);
  return joint;
}

// Each principal's own main account (Paul's holding PaulsOwn, Mary's nothing) and the couple's
// joint account of 50,000: the joint account's ownership.
TFinItem* AddCouplesAccounts(zqtest::USPlan& t, double PaulsOwn = 0) {
  AddAccount(t, PaulsOwn, "");
  AddAccount(t, 0, "", t.fx.Mary);
  return ItemAs<TPortfolio>(AddJointAccount(t, 50000))->GetOwnership();
}

// The joint account held by both principals: half each while both live; in the year one of them
// dies the holding ends and stays ended.
TEST(USEnginePortfolio, TheJointHoldingEndsInTheYearOfADeath) {
  zqtest::USPlan t;
  TFinItem* joint = AddJointAccount(t, 50000);
  t.fx.Paul->LifeExp = EncodeDate(2025, 6, 1);
  t.Years(2024, 2025, {t.fx.Paul, t.fx.Mary});
  t.Years(2026, 2027, {t.fx.Mary});
  TFinItem* own = ItemAs<TPortfolio>(joint)->GetOwnership();
  ASSERT_NE(own, nullptr);
  // A pay of a later year that still names both (the plan's, or one an earlier run left): the run
  // gives it the holders of its year.
  t.fx.AddPay(own, 2027, 0, {{t.fx.Paul, 50}, {t.fx.Mary, 50}});
  t.Run();
  const TPay* p2024 = own->PayByYear(2024);
  ASSERT_NE(p2024, nullptr);
  EXPECT_EQ(p2024->ShareVal(t.fx.Paul->ID), 50);
  EXPECT_EQ(p2024->ShareVal(t.fx.Mary->ID), 50);
  const TPay* p2025 = own->PayByYear(2025);
  ASSERT_NE(p2025, nullptr);
  EXPECT_EQ(p2025->Count(), 1);
  EXPECT_EQ(own->PayByYear(2026), nullptr);
  const TPay* p2027 = own->PayByYear(2027);
  ASSERT_NE(p2027, nullptr);
  EXPECT_EQ(p2027->Count(), 1);
  EXPECT_EQ(p2027->ShareVal(t.fx.Mary->ID), 50);
  EXPECT_EQ(joint->SpecProps().IndexOfName("ACBDtl2024") >= 0, true);
  EXPECT_EQ(joint->SpecProps().IndexOfName("ACBDtl2025"), -1);
}

}  // namespace

namespace {

using namespace zq;

// The pay-downs of liabilities and contributions run in a full run, or for the one year of a
// partial run that asks for them; with no item to pay, each leaves the spare cash of the year.
TEST(USEngineCash, ThePayDownsRunInAFullRunOrWhenAsked) {
  struct Case {
    std::int32_t autoWDYear;
    bool needLiab;
    double spare;
  } cases[] = {{-1, false, 5000}, {2, false, 0}, {2, true, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.autoWDYear << " " << c.needLiab);
    zqtest::USPlan t;
    t.Years(2024, 2026, {t.fx.Paul});
    for (std::int32_t y = 2024; y <= 2026; ++y) t.Put("I", y, t.fx.Paul, 5000);
    t.md().KXUSCalcPfBalance(true, c.autoWDYear, -1, true, c.needLiab);
    EXPECT_NEAR(t.Get("ExcCash", 2026, t.fx.Paul), c.spare, 1e-9);
  }
}

// Deposits into a guaranteed-withdrawal product of the account: at most what the account and
// the year's cash hold, paid once.
TEST(USEngineCash, GuaranteedDepositsNeverExceedTheAccountAndTheCash) {
  // An account of 1,000 and a surplus of 2,000.
  struct Case {
    double deposits, kept, value;
  } cases[] = {{5000, 3000, 0}, {2000, 2000, 1000}, {0, 0, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deposits);
    zqtest::USPlan t;
    TPortfolio* pf = AddAccount(t, 1000, "");
    TFinItem* product = t.fx.NewItem(2250, pf);
    product->ItemOwners = std::make_unique<TItemOwners>();
    product->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
    for (const auto& e : t.fx.Entry(2250)->Children) t.fx.NewItem(e.get(), product);
    product->DecodeSpecProps();
    product->AfterLoaded();
    auto* g = ItemAs<TGMWP>(product);
    ASSERT_NE(g->Deposits, nullptr);
    if (c.deposits > 0) t.fx.AddPay(g->Deposits, 2024, c.deposits, {{t.fx.Paul, 100}});
    t.Years(2024, 2024, {t.fx.Paul});
    t.Put("I", 2024, t.fx.Paul, 2000);
    t.Run();
    EXPECT_NEAR(pf->GMWPDeposits(2024, t.fx.Paul->ID), c.kept, 1e-6);
    EXPECT_NEAR(t.Get("POWNXT", 2024, t.fx.Paul), c.value, 1e-6);
  }
}

}  // namespace

namespace {

using namespace zq;

// A joint holding that ends in a year projecting one principal only ends for the other too: in
// the later year the other is projected again, the year's cash flow, a surplus or a shortfall,
// moves the other's own account, which starts from the other's part of 2024, the last year that
// projected him; the joint pay of the year the holding ended keeps its value.
TEST(USEnginePortfolio, AnEndedJointHoldingLeavesAPrincipalNotProjectedThatYear) {
  for (double cash : {1000.0, -1000.0}) {
    SCOPED_TRACE(cash);
    zqtest::USPlan t;
    AddAccount(t, 0, "");
    zqtest::AddAccountEntries(*t.fx.Chart);
    TFinItem* joint = t.fx.NewItem(6213);
    joint->ItemOwners = std::make_unique<TItemOwners>();
    joint->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
    joint->ItemOwners->AddShare(t.fx.Mary, kOwnerFlagOwner);
    for (const auto& c : t.fx.Entry(6213)->Children) t.fx.NewItem(c.get(), joint);
    joint->AfterLoaded();
    joint->SetValue(50000);
    TFinItem* own = ItemAs<TPortfolio>(joint)->GetOwnership();
    ASSERT_NE(own, nullptr);
    t.Years(2024, 2024, {t.fx.Paul, t.fx.Mary});
    t.Years(2025, 2025, {t.fx.Mary});
    t.Years(2026, 2026, {t.fx.Paul});
    t.Put("I", 2026, t.fx.Paul, cash);
    t.Run();
    EXPECT_NEAR(t.Get("POWNXT", 2024, t.fx.Paul), 25000, 1e-9);
    EXPECT_NEAR(t.Get("CF", 2026, t.fx.Paul), cash, 1e-9);
    EXPECT_NEAR(t.Get("POWNXT", 2026, t.fx.Paul), 25000 + cash, 1e-9);
    EXPECT_NEAR(t.Get("A1", 2026, t.fx.Paul), 25000 + cash, 1e-9);
    const TPay* p2025 = own->PayByYear(2025);
    ASSERT_NE(p2025, nullptr);
    EXPECT_EQ(p2025->Count(), 1);
    EXPECT_NEAR(p2025->NomVal(), 50000, 1e-9);
  }
}

// Paul's own account holds 10,000 today and earns nothing; he earns 1,000 in 2024, 5,000 in 2025
// and 2,000 in 2026. A year that does not project him leaves his account as it was: left out of
// 2025 alone, 2026 starts from what 2024 left (the 5,000 of 2025 never reach it); left out of 2024
// alone, 2025 starts from the account's value today.
TEST(USEnginePortfolio, AnAccountWaitsForTheNextYearThatProjectsItsOwner) {
  struct TCase {
    const char* Name;
    bool In2024, In2025;
    double End2026;
  };
  for (const TCase& k : {TCase{"left out of 2025", true, false, 10000 + 1000 + 2000},
                         TCase{"left out of 2024", false, true, 10000 + 5000 + 2000}}) {
    SCOPED_TRACE(k.Name);
    zqtest::USPlan t;
    AddAccount(t, 10000, "");
    t.Years(2024, 2024, {t.fx.Mary});
    t.Years(2025, 2025, {t.fx.Mary});
    t.Years(2026, 2026, {t.fx.Paul, t.fx.Mary});
    if (k.In2024) t.Years(2024, 2024, {t.fx.Paul});
    if (k.In2025) t.Years(2025, 2025, {t.fx.Paul});
    t.Put("I", 2024, t.fx.Paul, 1000);
    t.Put("I", 2025, t.fx.Paul, 5000);
    t.Put("I", 2026, t.fx.Paul, 2000);
    t.Run();
    EXPECT_NEAR(t.Get("POWNXT", 2026, t.fx.Paul), k.End2026, 1e-9);
    EXPECT_NEAR(t.Get("A1", 2026, t.fx.Paul), k.End2026, 1e-9);
  }
}


// The joint account holds 50,000 today, Paul's and Mary's own accounts 0 (or Paul's 20,000).
// Where the joint holding ends in the first year each principal opens with half of it, moved into
// the own account at its cost (Mary's death-year sale realises no gain on it): with Mary dying in
// 2024 both hold it in 2024; with Mary left out of 2024, Paul's 2024 holds his half and hers waits
// for 2025. Where the holding lasts, Paul's own account's value today joins it.
TEST(USEnginePortfolio, TheJointAccountTodayOpensThePrincipalsCash) {
  struct TCase {
    const char* Name;
    bool MaryIn2024, MaryDies2024;
    double PaulsOwn;
  };
  for (const TCase& k : {TCase{"Mary dies in 2024", true, true, 0}, TCase{"Mary left out of 2024", false, false, 0},
                         TCase{"the holding lasts, Paul's own account", true, false, 20000}}) {
    SCOPED_TRACE(k.Name);
    zqtest::USPlan t;
    TParticipant* paul = t.fx.Paul;
    TParticipant* mary = t.fx.Mary;
    AddCouplesAccounts(t, k.PaulsOwn);
    if (k.MaryDies2024) mary->LifeExp = EncodeDate(2024, 6, 1);
    t.Years(2024, 2024, {paul});
    if (k.MaryIn2024) t.Years(2024, 2024, {mary});
    t.Years(2025, 2025, {paul});
    if (!k.MaryDies2024) t.Years(2025, 2025, {mary});
    t.Run();
    const double first = k.MaryIn2024 ? 50000 + k.PaulsOwn : 25000;
    EXPECT_NEAR(t.Get("POWNXT", 2024, paul) + t.Get("POWNXT", 2024, mary), first, 1e-6);
    EXPECT_NEAR(t.Get("A1", 2024, paul) + t.Get("A1", 2024, mary), first, 1e-6);
    if (!k.MaryIn2024) {
      EXPECT_NEAR(t.Get("POWNXT", 2024, paul), 25000, 1e-6);
      EXPECT_NEAR(t.Get("POWNXT", 2025, mary), 25000, 1e-6);
    }
  }
}

// The joint holding ends in 2025, which projects Paul alone: a run of 2027 alone (as the solver
// runs a year) finds it ended as the full run left it, and gives each principal's account and
// assets of 2027 and the joint pay of 2027 the full run gave them.
TEST(USEnginePortfolio, AOneYearRunKeepsTheJointHoldingTheFullRunEnded) {
  zqtest::USPlan t;
  TParticipant* paul = t.fx.Paul;
  TParticipant* mary = t.fx.Mary;
  TFinItem* own = AddCouplesAccounts(t);
  ASSERT_NE(own, nullptr);
  t.Years(2024, 2024, {paul, mary});
  t.Years(2025, 2025, {paul});
  t.Years(2026, 2027, {paul, mary});
  t.Put("I", 2027, paul, 1000);
  t.Put("I", 2027, mary, 3000);
  t.Run();
  const auto results = [&] {
    std::vector<double> r;
    for (const char* a : {"POWNXT", "A1"})
      for (const TParticipant* p : {paul, mary}) r.push_back(t.Get(a, 2027, p));
    const TPay* pay = own->PayByYear(2027);
    r.push_back(pay ? pay->Count() : -1);
    r.push_back(pay ? pay->NomVal() : 0);
    return r;
  };
  const std::vector<double> full = results();
  EXPECT_NEAR(full[0], 25000 + 1000, 1e-6);
  EXPECT_NEAR(full[1], 25000 + 3000, 1e-6);
  t.Run(3);
  EXPECT_EQ(results(), full);
}

}  // namespace

namespace {

using namespace zq;

// The joint account holds 50,000 at a cost of 50,000, Paul's own account 20,000 at 20,000 and
// Mary's nothing; nothing grows. The holding lasts through 2024 (35,000 each, at a cost of 35,000)
// and ends in 2025, when Mary dies and sells everything: each own account opens from its holder's
// part at that part's cost, so neither Mary's sale nor Paul's year realises a gain.
TEST(USEnginePortfolio, AnOwnAccountOpenedFromTheJointPartHoldsItsCost) {
  zqtest::USLibClasses libs(0);
  zqtest::USPlan t;
  TParticipant* paul = t.fx.Paul;
  TParticipant* mary = t.fx.Mary;
  const std::string ref = "3|0|0|8:50~15:50";
  TPortfolio* pauls = AddAccount(t, 20000, ref);
  TPortfolio* marys = AddAccount(t, 0, ref, mary);
  auto* joint = ItemAs<TPortfolio>(AddJointAccount(t, 50000));
  joint->CURHOLD = ref;
  joint->GetOwnership()->SpecProps().SetValue("TURNA", "8:25000~15:25000");
  pauls->GetOwnership()->SpecProps().SetValue("TURNA", "8:10000~15:10000");
  for (int y = 2024; y <= 2026; ++y) {
    t.fx.AddPay(pauls->GetOwnership(), y, 20000, {{paul, 100}})->SetProps(ref);
    t.fx.AddPay(marys->GetOwnership(), y, 0, {{mary, 100}})->SetProps(ref);
  }
  mary->LifeExp = EncodeDate(2025, 6, 1);
  t.Years(2024, 2025, {paul, mary});
  t.Years(2026, 2026, {paul});
  t.Run();
  for (const TParticipant* p : {paul, mary}) {
    SCOPED_TRACE(p == paul ? "Paul" : "Mary");
    EXPECT_NEAR(t.Get("POWNXT", 2024, p), 35000, 1e-6);
    EXPECT_NEAR(t.Get("POWNXT", 2025, p), 35000, 1e-6);
    for (int y = 2024; y <= 2026; ++y) EXPECT_NEAR(t.Get("I1_PF_I_C", y, p), 0, 1e-6) << y;
  }
  EXPECT_NEAR(SharesCost(*pauls), 35000, 1e-6);
}

}  // namespace

namespace {

using namespace zq;

// The joint account holds 50,000 today and its ownership a pay of every year, as a plan's holds
// one for each year of its holders' lives. The persons of the years project 2024 and 2027 only:
// 2027 starts from what the joint pay of 2024 left, not from the pays of 2025 and 2026, which no
// year projects; with 1,000 of Paul's and 3,000 of Mary's cash flow in 2027 the couple holds
// 54,000. A run of 2027 alone (as the solver runs a year) finds the same.
TEST(USEnginePortfolio, TheJointAccountWaitsForTheNextYearThatProjectsTheCouple) {
  zqtest::USPlan t;
  TParticipant* paul = t.fx.Paul;
  TParticipant* mary = t.fx.Mary;
  TFinItem* own = AddCouplesAccounts(t);
  ASSERT_NE(own, nullptr);
  for (std::int32_t y = 2024; y <= 2027; ++y) t.fx.AddPay(own, y, 0, {{paul, 50}, {mary, 50}});
  t.Years(2024, 2024, {paul, mary});
  t.Years(2027, 2027, {paul, mary});
  t.Put("I", 2027, paul, 1000);
  t.Put("I", 2027, mary, 3000);
  for (std::int32_t run : {-1, 1}) {
    SCOPED_TRACE(run == -1 ? "the full run" : "a run of 2027 alone");
    t.Run(run);
    EXPECT_NEAR(t.Get("POWNXT", 2024, paul) + t.Get("POWNXT", 2024, mary), 50000, 1e-6);
    EXPECT_NEAR(t.Get("POWNXT", 2027, paul) + t.Get("POWNXT", 2027, mary), 54000, 1e-6);
    EXPECT_NEAR(t.Get("A1", 2027, paul) + t.Get("A1", 2027, mary), 54000, 1e-6);
    const TPay* p2027 = own->PayByYear(2027);
    ASSERT_NE(p2027, nullptr);
    EXPECT_EQ(p2027->Count(), 2);
    EXPECT_NEAR(p2027->NomVal(), 54000, 1e-6);
  }
}

}  // namespace

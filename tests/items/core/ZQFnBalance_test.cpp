// The balance store: years in order, posting, copying between balances, and the queries and
// account breakdowns.
#include "items/core/ZQFnBalance.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_AlcCls.h"
#include "model/ZQFnCurrent.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/core/BalanceTestUtil.h"

using namespace zq;

namespace {

std::vector<std::int32_t> YearsOf(const TAccount& a) {
  std::vector<std::int32_t> ys;
  for (const auto& y : a) ys.push_back(y->Year);
  return ys;
}

std::string Lines(const TStringList& l) {
  std::string s;
  for (int i = 0; i < l.Count(); ++i) s += l[i] + ";";
  return s;
}

}  // namespace

TEST(BalanceStore, YearsStayInOrderAndDuplicatesAreRefused) {
  TAccount a;
  a.FindOrAdd(2031);
  a.FindOrAdd(2029);
  a.FindOrAdd(2030);
  EXPECT_EQ(YearsOf(a), (std::vector<std::int32_t>{2029, 2030, 2031}));
  TAccountDate* last = a.Find(2031);
  EXPECT_EQ(a.FindOrAdd(2031), last);
  EXPECT_EQ(last->dtPay, EncodeDate(2031, 12, 31));
  for (std::int32_t y : {2031, 2029, 2030}) {
    SCOPED_TRACE(y);
    try {
      a.Add(y);
      FAIL() << "no error";
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), "Duplicate Year in TAccount");
    }
  }
  EXPECT_EQ(a.Count(), 3);
  a.Add(2020);
  a.Add(2035);
  a.Add(2033);
  EXPECT_EQ(YearsOf(a), (std::vector<std::int32_t>{2020, 2029, 2030, 2031, 2033, 2035}));
  EXPECT_EQ(a.Find(2032), nullptr);
  EXPECT_EQ(a.Find(2020)->Year, 2020);
  EXPECT_THROW(a.Add(10000), Exception);
}

TEST(BalanceStore, PersonValuesAndItemValues) {
  TAccountDate y(EncodeDate(2030, 12, 31));
  y.SumVal(1, 10);
  y.SumVal(1, 5);
  EXPECT_EQ(y.FindVal(1), 15);
  y.SetVal(1, 7);
  EXPECT_EQ(y.FindVal(1), 7);
  y.Add(1, 99);  // a second value of the same person
  EXPECT_EQ(y.Count(), 2);
  EXPECT_EQ(y.Find(1)->fVal, 7);
  y.SumVal(2, 3);
  const std::int32_t ids[] = {1, 2, 2, 9};
  EXPECT_EQ(y.FindVal(ids), 7 + 3 + 3);
  EXPECT_EQ(y.TotalVal(), 7 + 99 + 3);

  y.AddFinItem(1, 100, 50, false, 4);
  y.AddFinItem(1, 30, 50, false, 8);  // replaces, keeps the first owner
  y.AddFinItem(1, 5, 50, true, 8);
  EXPECT_EQ(y.FICount(), 1);
  EXPECT_EQ(y.FinItemVal(0)->fVal, 35);
  EXPECT_EQ(y.FinItemVal(0)->OwnerID, 4);
  EXPECT_EQ(y.GetPeopleFinItemVal(1, 50), 35);
  EXPECT_EQ(y.GetPeopleFinItemVal(2, 50), 0);
  {
    TSwitchGuard g(StochasticRun, true);
    EXPECT_EQ(y.AddFinItem(2, 1, 51, false, -1), nullptr);
  }
  EXPECT_EQ(y.FICount(), 1);
  y.Clear();
  EXPECT_EQ(y.Count(), 0);
  EXPECT_EQ(y.FICount(), 1);
}

// A value that is not finite is held at the edge of what a plan stores (not a number: 0), so that
// no total reading the balance becomes one.
TEST(BalanceStore, AValueThatIsNotFiniteIsHeldAtTheEdge) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  TAccountDate y(EncodeDate(2030, 12, 31));
  EXPECT_EQ(y.Add(1, inf)->fVal, 999999999999.0);
  EXPECT_EQ(y.Add(2, -inf)->fVal, -999999999999.0);
  EXPECT_EQ(y.Add(3, nan)->fVal, 0);
  EXPECT_EQ(y.SetVal(3, 1e308)->fVal, 1e308);  // finite: held as it is
  EXPECT_EQ(y.SumVal(3, 1e308)->fVal, 999999999999.0);
  EXPECT_EQ(y.SetVal(1, nan)->fVal, 0);
  EXPECT_EQ(y.AddFinItem(1, inf, 50, false, 4)->fVal, 999999999999.0);
  EXPECT_EQ(y.AddFinItem(1, -1e308, 50, true, 4)->fVal, 999999999999.0 - 1e308);
  EXPECT_EQ(y.AddFinItem(1, -1e308, 50, true, 4)->fVal, -999999999999.0);
}

TEST(BalanceStore, ItemSumsOfOnePersonAndOfThePrincipals) {
  zqtest::PlanFixture fx;
  TAccountDate y(EncodeDate(2030, 12, 31));
  y.AddFinItem(2, 100, 7, false, -1);  // Paul
  y.AddFinItem(3, 50, 7, false, -1);   // Mary
  y.AddFinItem(4, 1000, 7, false, -1); // the child: not a principal
  y.AddFinItem(3, 20, 8, false, -1);
  EXPECT_FALSE(y.FinItemSums);
  y.SumFinVals(-1, fx.Model.get());
  ASSERT_EQ(y.FinItemSums->size(), 2u);
  EXPECT_EQ((*y.FinItemSums)[0]->FinItemID, 7);
  EXPECT_EQ((*y.FinItemSums)[0]->fVal, 150);
  EXPECT_EQ((*y.FinItemSums)[0]->PeopleID, 2);
  EXPECT_EQ((*y.FinItemSums)[1]->fVal, 20);
  y.SumFinVals(3, fx.Model.get());
  ASSERT_EQ(y.FinItemSums->size(), 2u);
  EXPECT_EQ((*y.FinItemSums)[0]->fVal, 50);
  EXPECT_EQ((*y.FinItemSums)[1]->FinItemID, 8);
}

TEST(BalanceStore, PostingAndExpressionLists) {
  zqtest::PlanFixture fx;
  TBalance b(fx.Model.get());
  b.SummOrAdd("A1,-B2,,C3", 2030, 1, 100);
  b.SummOrAdd("A1", 2030, 1, 1);
  EXPECT_EQ(b.Count(), 3);
  EXPECT_EQ(b.FindVal("A1", 2030, 1, 0), 101);
  EXPECT_EQ(b.FindVal("B2", 2030, 1, 0), -100);
  EXPECT_EQ(b.FindVal("C3", 2030, 1, 0), 100);
  EXPECT_EQ(b.Find(""), nullptr);
  EXPECT_EQ(b.SummOrAddDate("", 2030, 1, 5), nullptr);
  EXPECT_EQ(b.Count(), 3);
  TAccountDate* y = b.SummOrAddDate("-D4", 2031, 2, 5);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->FindVal(2), -5);

  TAccount a;
  a.AddAccounts("X,Y,X");
  EXPECT_EQ(a.Accounts, ",X,Y");
  a.AddAccounts(",Y,,Z");
  EXPECT_EQ(a.Accounts, ",X,Y,Z");
  EXPECT_EQ(TAccount::GetZOLTID("FA1"), "IA");
  EXPECT_EQ(TAccount::GetZOLTID("I1"), "I1");

  // A name added twice keeps two lines; the index gives the newer account.
  TAccount* first = b.Find("A1");
  TAccount* second = b.Add("A1", "");
  EXPECT_EQ(b.Count(), 5);
  EXPECT_EQ(b.Find("A1"), second);
  EXPECT_EQ(b.GetAccount(0), first);
  TAccount* none = nullptr;
  b.ClearOrAdd(none, "E9");
  EXPECT_EQ(b.Find("E9"), none);
  b.ClearOrAdd(first, "ignored");
  EXPECT_EQ(first->Count(), 0);

  TAccount sum;
  TBalance::SummAccounts(b.Find("B2"), &sum);
  TBalance::SummAccounts(b.Find("B2"), &sum);
  EXPECT_EQ(sum.FindVal(2030, 1), -200);
}

TEST(BalanceStore, CloneKeepsItemValuesOnlyForTheTwoAccounts) {
  zqtest::PlanFixture fx;
  fx.AddSampleItems();
  TBalance b(fx.Model.get());
  b.SetDataLastEdit(45000.5);
  b.EntryLastEdit = 12;
  b.Portfolios.AddObject("2", fx.Account);
  b.CorpShares.Add(fx.Header);
  b.RDSPs.Add(fx.Account2);
  b.GetPartyCGManager(2);
  b.adCGCredit->Add(2, 11);
  for (const char* name : {"-5419", "-8743", "I1"})
    for (std::int32_t yr : {2029, 2030, 2031}) {
      TAccountDate* y = b.FindOrAdd(name)->FindOrAdd(yr);
      y->SumVal(2, yr);
      y->AddFinItem(2, 1, fx.Account->FItemID, false, 2);
    }
  auto c = b.Clone(fx.Model.get(), false, 2030);
  EXPECT_EQ(c->DataLastEdit(), 45000.5);
  EXPECT_EQ(c->EntryLastEdit, 12);
  EXPECT_EQ(c->Portfolios.Find(2), fx.Account);
  EXPECT_EQ(c->CorpShares.Count(), 1);
  EXPECT_EQ(c->RDSPs.Count(), 0);
  EXPECT_TRUE(c->CGManagers().empty());
  EXPECT_EQ(c->adCGCredit->FindVal(2), 11);
  for (const char* name : {"-5419", "-8743", "I1"}) {
    SCOPED_TRACE(name);
    const TAccount* a = c->Find(name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(YearsOf(*a), (std::vector<std::int32_t>{2029, 2030}));
    EXPECT_EQ(a->FindVal(2030, 2), 2030);
    EXPECT_EQ(a->Find(2030)->FICount(), std::string(name) == "I1" ? 0 : 1);
  }
  auto all = b.Clone(fx.Model.get(), true, -1);
  EXPECT_EQ(all->Find("I1")->Count(), 3);
  EXPECT_EQ(all->Find("I1")->Find(2031)->FICount(), 1);
}

namespace {

// Every account, year, person value, item value and item sum of a balance, as text.
std::string Whole(TBalance& b) {
  std::string s;
  for (int i = 0; i < b.Count(); ++i) {
    const TAccount* a = b.GetAccount(i);
    s += b.Strings(i) + "[" + a->Accounts + "]";
    for (const auto& y : *a) {
      s += " " + std::to_string(y->Year) + "@" + std::to_string(y->dtPay) + ":";
      for (const auto& v : *y) s += std::to_string(v->PeopleID) + "=" + std::to_string(v->fVal) + ",";
      for (const auto& v : y->FinItemVals)
        s += "i" + std::to_string(v->PeopleID) + "/" + std::to_string(v->FinItemID) + "/" +
             std::to_string(v->OwnerID) + "=" + std::to_string(v->fVal) + ",";
      if (y->FinItemSums) {
        s += "sums";
        for (const auto& v : *y->FinItemSums) s += std::to_string(v->FinItemID) + "=" + std::to_string(v->fVal) + ",";
      }
    }
    s += "\n";
  }
  s += "cg:";
  for (const auto& v : *b.adCGCredit) s += std::to_string(v->PeopleID) + "=" + std::to_string(v->fVal) + ",";
  s += " p:" + std::to_string(b.Portfolios.Count()) + " cs:" + std::to_string(b.CorpShares.Count()) +
       " rdsp:" + std::to_string(b.RDSPs.Count()) + " cgm:" + std::to_string(b.CGManagers().size()) +
       " edit:" + std::to_string(b.DataLastEdit()) + "/" + std::to_string(b.EntryLastEdit);
  return s;
}

}  // namespace

TEST(BalanceStore, CopyFromMakesWhatACloneMakes) {
  zqtest::PlanFixture fx;
  fx.AddSampleItems();
  TBalance src(fx.Model.get());
  src.SetDataLastEdit(45000.5);
  src.EntryLastEdit = 7;
  src.Portfolios.AddObject("2", fx.Account);
  src.CorpShares.Add(fx.Header);
  src.adCGCredit->Add(2, 11);
  for (const char* name : {"A", "B", "A"}) {  // a name held twice
    TAccount* a = src.Add(name, std::string(name) + "_X");
    for (std::int32_t yr : {2029, 2030, 2031, 2040}) {
      TAccountDate* y = a->FindOrAdd(yr);
      for (std::int32_t p = 1; p <= 7; ++p) y->SumVal(p, yr + p);  // more persons than a record holds
      y->AddFinItem(2, 1, fx.Account->FItemID, false, 2);
    }
  }
  src.Find("B")->Find(2030)->SumFinVals(-1, fx.Model.get());
  const std::string want = Whole(*src.Clone(fx.Model.get(), true, -1));
  // Into balances that hold other names, the same names with other years, and the same names
  // and years with other values, pools, lists and sums.
  TBalance other(fx.Model.get()), sameNames(fx.Model.get()), sameYears(fx.Model.get());
  other.SummOrAdd("C", 2030, 1, 5);
  for (TBalance* b : {&sameNames, &sameYears})
    for (int i = 0; i < src.Count(); ++i) b->Add(src.Strings(i), "old");
  sameNames.GetAccount(0)->FindOrAdd(2050)->SumVal(1, 1);
  for (int i = 0; i < src.Count(); ++i)
    for (const auto& y : *src.GetAccount(i)) {
      TAccountDate* d = sameYears.GetAccount(i)->FindOrAdd(y->Year);
      d->SumVal(9, 1);
      d->AddFinItem(9, 1, 9, false, -1);
      d->SumFinVals(9, fx.Model.get());
    }
  for (TBalance* b : {&other, &sameNames, &sameYears}) {
    b->RDSPs.Add(fx.Account2);
    b->GetPartyCGManager(2);
    b->adCGCredit->Add(3, 1);
    b->Portfolios.AddObject("3", fx.Account2);
    b->CopyFrom(src, fx.Model.get());
    EXPECT_EQ(Whole(*b), want);
    EXPECT_EQ(b->Find("A"), b->GetAccount(2));  // the name's last account, as in a clone
    EXPECT_EQ(b->Portfolios.Find(2), fx.Account);
  }
}

TEST(BalanceStore, LongListsOfItemValuesFindTheFirstOfAPersonAndItem) {
  TAccountDate y(EncodeDate(2030, 12, 31));
  for (std::int32_t i = 0; i < 40; ++i) y.AddFinItem(i % 3, 1, 100 + i, false, i);
  for (std::int32_t i = 0; i < 40; ++i) y.AddFinItem(i % 3, 2, 100 + i, true, -1);  // summed, owner kept
  ASSERT_EQ(y.FICount(), 40);
  EXPECT_EQ(y.FinItemVal(39)->fVal, 3);
  EXPECT_EQ(y.FinItemVal(39)->OwnerID, 39);
  EXPECT_EQ(y.GetPeopleFinItemVal(1, 100), 0);  // person 0's item
  EXPECT_EQ(y.GetPeopleFinItemVal(0, 139), 3);
  // A second value of a pair (as a damaged file may hold) is found after the first; an erased
  // value is no longer found, the others still are.
  y.AppendFinItem(TFinItemVal(0, 50, 139));
  EXPECT_EQ(y.GetPeopleFinItemVal(0, 139), 3);
  y.EraseFinItemVal(39);
  EXPECT_EQ(y.GetPeopleFinItemVal(0, 139), 50);
  y.EraseFinItemVal(0);
  EXPECT_EQ(y.GetPeopleFinItemVal(0, 100), 0);
  EXPECT_EQ(y.GetPeopleFinItemVal(2, 138), 3);
  TAccountDate copy(EncodeDate(2030, 12, 31));
  copy.Assign(&y, true);
  EXPECT_EQ(copy.AddFinItem(2, 1, 138, true, -1)->fVal, 4);
  EXPECT_EQ(copy.FICount(), y.FICount());
  // A list emptied, or given another list's values, after its index was made answers from its
  // new values only: none of the old positions is found again.
  TAccountDate other(EncodeDate(2030, 12, 31));
  for (std::int32_t i = 0; i < 20; ++i) other.AddFinItem(5, 10 + i, 500 + i, false, -1);
  copy.Assign(&other, true);
  EXPECT_EQ(copy.GetPeopleFinItemVal(2, 138), 0);
  EXPECT_EQ(copy.GetPeopleFinItemVal(5, 519), 29);
  copy.ClearFinItemVals();
  for (std::int32_t i = 0; i < 20; ++i) copy.AddFinItem(1, 7, 100 + i, false, -1);
  EXPECT_EQ(copy.GetPeopleFinItemVal(5, 519), 0);
  EXPECT_EQ(copy.GetPeopleFinItemVal(1, 119), 7);
  // Grown past its index, the list finds the values added since.
  for (std::int32_t i = 20; i < 200; ++i) copy.AddFinItem(1, i, 100 + i, false, -1);
  EXPECT_EQ(copy.GetPeopleFinItemVal(1, 299), 199);
  EXPECT_EQ(copy.GetPeopleFinItemVal(1, 105), 7);
}

TEST(BalanceStore, CopyingYearsBetweenBalances) {
  zqtest::PlanFixture fx;
  TBalance src(fx.Model.get()), dst(fx.Model.get());
  src.SummOrAdd("A,B", 2030, 1, 10);
  dst.SummOrAdd("A,B,C", 2030, 1, 1);
  dst.FindAccountDate("A", 2030)->AddFinItem(1, 5, 9, false, -1);
  // The source has fewer accounts: the ones it lacks lose their years.
  dst.AssignYear(&src, 2030);
  EXPECT_EQ(dst.FindVal("A", 2030, 1, 0), 10);
  EXPECT_EQ(dst.FindAccountDate("A", 2030)->FICount(), 0);
  EXPECT_EQ(dst.Find("C")->Count(), 0);
  // A source with more accounts clears nothing.
  dst.SummOrAdd("C", 2031, 1, 3);
  src.SummOrAdd("D,E", 2030, 1, 1);
  dst.AssignYear(&src, 2030);
  EXPECT_EQ(dst.FindVal("C", 2031, 1, 0), 3);
  // A target year whose source year is missing keeps its item values only.
  dst.FindAccountDate("C", 2031)->AddFinItem(1, 5, 9, false, -1);
  dst.AssignYearForAccount(&src, "C", 2031);
  EXPECT_NE(src.Find("C"), nullptr);  // created in the source
  EXPECT_EQ(dst.FindAccountDate("C", 2031)->Count(), 0);
  EXPECT_EQ(dst.FindAccountDate("C", 2031)->FICount(), 1);
}

TEST(BalanceStore, ResetYearValuesTakesTheSourceAndDropsTheRest) {
  zqtest::PlanFixture fx;
  TBalance src(fx.Model.get()), dst(fx.Model.get());
  src.SummOrAdd("A,N", 2030, 1, 10);
  src.SummOrAdd("A", 2031, 1, 20);
  src.FindAccountDate("A", 2030)->AddFinItem(1, 7, 3, false, -1);
  dst.SummOrAdd("A,Old", 2030, 1, 1);
  dst.SummOrAdd("A", 2029, 1, 2);
  dst.ResetYearValues(&src, 2030);
  EXPECT_EQ(dst.FindVal("A", 2030, 1, 0), 10);
  EXPECT_EQ(dst.FindAccountDate("A", 2030)->Count(), 1);
  EXPECT_EQ(dst.FindAccountDate("A", 2030)->FICount(), 1);
  EXPECT_EQ(dst.FindVal("A", 2029, 1, 0), 2);     // other years stay
  EXPECT_EQ(dst.FindAccountDate("A", 2031), nullptr);
  EXPECT_EQ(dst.FindVal("N", 2030, 1, 0), 10);     // a whole new account
  EXPECT_EQ(dst.Find("Old"), nullptr);
  EXPECT_EQ(dst.Count(), 2);
  for (int i = 0; i < dst.Count(); ++i) EXPECT_NE(dst.Strings(i), "Old");
}

TEST(BalanceStore, ClearXRemovesOnePerson) {
  TAccount a;
  a.FindOrAdd(2030)->SumVal(1, 1);
  a.FindOrAdd(2030)->SumVal(2, 2);
  a.FindOrAdd(2030)->AddFinItem(1, 3, 4, false, -1);
  a.ClearX(1);
  EXPECT_EQ(a.FindVal(2030, 1), 0);
  EXPECT_EQ(a.FindVal(2030, 2), 2);
  EXPECT_EQ(a.Find(2030)->FICount(), 1);
}

// A year with more persons than its record holds in place, years of one account that share a
// slot of the year cache, and many accounts by name: the lookups find what the lists hold.
TEST(BalanceStore, ManyPersonsAYearAndYearsFarApart) {
  TAccountDate y(EncodeDate(2030, 12, 31));
  for (std::int32_t p = 1; p <= 9; ++p) y.Add(p, p * 10);
  y.Add(4, -1);  // a second value of person 4: the first one is found
  EXPECT_EQ(y.Count(), 10);
  for (std::int32_t p = 1; p <= 9; ++p) EXPECT_EQ(y.FindVal(p), p * 10) << p;
  EXPECT_EQ(y.Find(10), nullptr);
  EXPECT_EQ(y.TotalVal(), 450 - 1);
  EXPECT_EQ(y.AccountVal(9)->fVal, -1);
  y.Assign(&y, false);  // a year appends its own values
  EXPECT_EQ(y.Count(), 20);
  EXPECT_EQ(y.TotalVal(), 2 * 449);
  EXPECT_EQ(y.AccountVal(19)->PeopleID, 4);
  y.Clear();
  EXPECT_EQ(y.Find(1), nullptr);
  y.SumVal(7, 3);
  EXPECT_EQ(y.FindVal(7), 3);
  EXPECT_EQ(y.Count(), 1);

  TAccount a;
  const std::int32_t years[] = {2000, 2128, 2256, 1999, 2127, 1872, 2001};
  for (std::int32_t yr : years) a.FindOrAdd(yr)->SumVal(1, yr);
  EXPECT_EQ(YearsOf(a), (std::vector<std::int32_t>{1872, 1999, 2000, 2001, 2127, 2128, 2256}));
  for (std::int32_t yr : years) {
    SCOPED_TRACE(yr);
    ASSERT_NE(a.Find(yr), nullptr);
    EXPECT_EQ(a.Find(yr)->Year, yr);
    EXPECT_EQ(a.FindVal(yr, 1), yr);
    EXPECT_EQ(a.FindOrAdd(yr), a.Find(yr));
  }
  EXPECT_EQ(a.Find(2384), nullptr);
  EXPECT_EQ(a.Find(2002), nullptr);
  EXPECT_EQ(a.Count(), 7);
  a.Clear();
  EXPECT_EQ(a.Find(2000), nullptr);
  a.FindOrAdd(2128)->SumVal(2, 5);
  EXPECT_EQ(a.FindVal(2128, 2), 5);
  EXPECT_EQ(a.Find(2000), nullptr);

  // Names differing only in case or in one byte anywhere, the empty name, a name with a zero
  // byte and long names are all kept apart, also while the index grows.
  TBalance b(nullptr);
  std::vector<std::string> names{"a", "A", "", std::string(40, 'x'), std::string(39, 'x') + "y",
                                 "ab", "ac", "aXb", "aYb", "abcXe", "abcYe", "abcdefgX", "abcdefgY",
                                 "abcdefgh1", "abcdefgh2", "0123456789abcdeX", "0123456789abcdeY",
                                 std::string("a\0", 2)};
  for (int i = 0; i < 300; ++i) names.push_back("E1_" + std::to_string(i));
  for (std::size_t i = 0; i < names.size(); ++i) b.Add(names[i], "")->FindOrAdd(2030)->SumVal(1, double(i));
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(b.FindVal(names[i], 2030, 1, -5), double(i)) << i;
  EXPECT_EQ(b.Find("E1_300"), nullptr);
  EXPECT_EQ(b.FindVal("b", 2030, 1, -5), -5);
}

// Records of account years of several balances come and go in large numbers, in mixed order.
TEST(BalanceStore, ManyYearsOfManyBalances) {
  std::vector<std::unique_ptr<TBalance>> bs;
  for (int k = 0; k < 4; ++k) {
    bs.push_back(std::make_unique<TBalance>(nullptr));
    for (int a = 0; a < 8; ++a)
      for (std::int32_t yr = 1000; yr < 2000; ++yr) bs.back()->SummOrAdd("A" + std::to_string(a), yr, k, yr + a);
  }
  bs[1].reset();
  bs[2]->GetAccount(3)->Clear();
  for (std::int32_t yr = 1000; yr < 2000; ++yr) bs[3]->SummOrAdd("B", yr, 9, -yr);
  bs[0]->Clear();
  for (std::int32_t yr = 1000; yr < 2000; ++yr) bs[0]->SummOrAdd("A1", yr, 0, 2 * yr);
  EXPECT_EQ(bs[0]->FindVal("A1", 1500, 0, 0), 3000);
  EXPECT_EQ(bs[0]->FindVal("A2", 1500, 0, -1), -1);
  EXPECT_EQ(bs[2]->FindVal("A3", 1500, 2, -1), -1);
  EXPECT_EQ(bs[2]->FindVal("A4", 1999, 2, 0), 2003);
  EXPECT_EQ(bs[3]->FindVal("A7", 1000, 3, 0), 1007);
  EXPECT_EQ(bs[3]->FindVal("B", 1234, 9, 0), -1234);
}

// ---------------------------------------------------------------------------------------------
// Queries

class BalanceQueries : public ::testing::Test {
protected:
  BalanceQueries() {
    zqtest::SetPlanCGRates(*fx.Model);
    fx.RemoveBodies();  // principals: Paul (2) and Mary (3)
  }
  zqtest::PlanFixture fx;
  TBalance b{fx.Model.get()};
};

TEST_F(BalanceQueries, ValuesAndSums) {
  b.SummOrAdd("X", 2030, 2, 10);
  b.SummOrAdd("X", 2030, 3, 20);
  b.SummOrAdd("X", 2023, 2, 1000);  // before the current year 2024
  b.SummOrAdd("X", 2031, 2, 1);
  EXPECT_EQ(b.FindVal("X", 2030, -1, 5), 35);
  EXPECT_EQ(b.FindVal("X", 2030, 2, 5), 10);
  EXPECT_EQ(b.FindVal("X", 2030, 9, 5), 5);
  EXPECT_EQ(b.FindVal("X", 2029, -1, 5), 5);
  EXPECT_EQ(b.FindVal("Nope", 2030, 2, 5), 5);
  const std::int32_t twice[] = {2, 2, 3};
  EXPECT_EQ(b.FindValX("X", 2030, twice), 40);
  EXPECT_EQ(b.FindValX("Nope", 2030, twice), 0);
  EXPECT_EQ(b.FindValXX("X", 2030), 30);
  EXPECT_EQ(b.FindValSumm("Nope", 2, 7), 7);
  EXPECT_EQ(b.FindValSumm("X", 2, 7), 11);
  EXPECT_EQ(b.FindValSumm("X", 4, 7), 0);
  EXPECT_EQ(b.FindValSummX("X", twice, -1), 1000 * 2 + 40 + 2);
  EXPECT_EQ(b.FindValSummX("X", twice, 2030), 1000 * 2 + 40);
  EXPECT_EQ(b.FindValSummFromYear("X", 2, 2030, 2031), 11);
  EXPECT_EQ(b.FindValSummFromYear("X", 2, 2031, 2031), 1);
}

TEST_F(BalanceQueries, TotalsRoundEachEntryWithHalvesTowardZero) {
  b.SummOrAdd("T", 2030, 2, 1.5);
  b.SummOrAdd("T", 2031, 2, 2.5);
  b.SummOrAdd("T", 2031, 3, 0.7);
  b.SummOrAdd("T", 2031, 4, 100);  // the child
  EXPECT_EQ(b.AccountTotal("T", 2030, 2031, 2), 3);
  EXPECT_EQ(b.AccountTotal("T", 2030, 2031, -1), 4);
  EXPECT_EQ(b.AccountTotal("T", 2031, 2031, 4), 100);
  EXPECT_EQ(b.AccountTotal("Nope", 2030, 2031, -1), 0);

  // Paul's life-expectancy year is 2060: from 2059 on the years 2058 and 2059 count.
  for (std::int32_t y = 2057; y <= 2061; ++y) b.SummOrAdd("L", y, 2, y - 2050);
  EXPECT_EQ(b.AccountTotalFromYear("L", 2059, fx.Paul), 8 + 9);
  EXPECT_EQ(b.AccountTotalFromYear("L", 2062, fx.Paul), 0);
  EXPECT_EQ(b.AccountTotalFromYear("L", 2059, nullptr), 0);
}

TEST_F(BalanceQueries, ExtremesOverYearsAndPersons) {
  b.SummOrAdd("M", 2030, 2, -5);
  b.SummOrAdd("M", 2031, 2, -3);
  b.SummOrAdd("M", 2031, 4, 50);
  EXPECT_EQ(b.AccountMax("M", 2030, 2031, 2), -3);
  EXPECT_EQ(b.AccountMax("M", 2030, 2031, -1), -3);
  EXPECT_EQ(b.AccountMax("M", 2030, 2031, 9), 0);
  TIndDblObjRec r;
  b.AccountMin("M", 2030, 2031, 2, r);
  EXPECT_EQ(r.Ind, 2030);
  EXPECT_EQ(r.Val, -5);
  b.AccountMin("M", 2030, 2031, 9, r);
  EXPECT_EQ(r.Ind, -1);
  EXPECT_EQ(r.Val, 0);

  // Ties: the earliest year wins.
  b.SummOrAdd("FA1", 2030, 3, 4);
  b.SummOrAdd("FA1", 2031, 3, 4);
  b.AccountFAMin(2030, 2031, 3, r);
  EXPECT_EQ(r.Ind, 2030);
  EXPECT_EQ(r.Val, 4);

  // Values beyond the 32-bit integer range still give their real extremes.
  const double big = 3e9, small = -3e9;
  b.SummOrAdd("Big", 2030, 2, big);
  b.SummOrAdd("Big", 2031, 2, big + 1);
  b.SummOrAdd("Small", 2030, 2, small - 1);
  b.SummOrAdd("Small", 2031, 2, small);
  EXPECT_EQ(b.AccountMax("Big", 2030, 2031, 2), big + 1);
  EXPECT_EQ(b.AccountMax("Small", 2030, 2031, 2), small);
  b.AccountMin("Big", 2030, 2031, 2, r);
  EXPECT_EQ(r.Ind, 2030);
  EXPECT_EQ(r.Val, big);
  b.AccountMin("Small", 2030, 2031, 2, r);
  EXPECT_EQ(r.Ind, 2030);
  EXPECT_EQ(r.Val, small - 1);
  b.SummOrAdd("Max", 2030, 2, 2147483647.0);
  EXPECT_EQ(b.AccountMax("Max", 2030, 2030, 2), 2147483647.0);
  b.AccountMin("Max", 2030, 2030, 2, r);
  EXPECT_EQ(r.Ind, 2030);
}

TEST_F(BalanceQueries, SmallestCashFlowAndTaxLines) {
  b.SummOrAdd("I1", 2030, 2, 100);
  b.SummOrAdd("E1", 2030, 2, 30);
  b.SummOrAdd("I1", 2031, 2, 100);
  b.SummOrAdd("E1", 2031, 2, 90);
  b.SummOrAdd("E1", 2031, 3, 50);
  TIndDblObjRec r;
  b.AccountCFMin(2030, 2031, 2, r);
  EXPECT_EQ(r.Ind, 2031);
  EXPECT_EQ(r.Val, 10);
  b.AccountCFMin(2030, 2031, -1, r);  // all persons' expenses of the year
  EXPECT_EQ(r.Ind, 2031);
  EXPECT_EQ(r.Val, -40);

  // The model's tax lines: the first of the year, person and code answers.
  TTaxDataList& lines = fx.Model->lTaxOutput;
  lines.push_back(std::make_unique<TTaxData>("L100", 5.5, TTaxStyleSet{}));
  lines.back()->Year = 2030;
  lines.back()->PeopleID = 2;
  lines.push_back(std::make_unique<TTaxData>("L100", 9, TTaxStyleSet{}));
  lines.back()->Year = 2030;
  lines.back()->PeopleID = 2;
  EXPECT_EQ(b.GetTaxLineValue("L100", 2030, 2), 5.5);
  EXPECT_EQ(b.GetTaxLineValue("L10", 2030, 2), 0);
  EXPECT_EQ(b.GetTaxLineValue("L100", 2031, 2), 0);
}

TEST_F(BalanceQueries, BreakdownLines) {
  fx.AddSampleItems();
  zqtest::AddChartAccount(*fx.Chart, "I1", "Income", "SA");
  TAcc* subA = zqtest::AddChartAccount(*fx.Chart, "I1_A", "Income A", "");
  zqtest::AddChartAccount(*fx.Chart, "I1_B", "Income B", "");
  zqtest::AddChartAccount(*fx.Chart, "E1", "Expenses", "E");
  zqtest::AddChartAccount(*fx.Chart, "FA1", "Assets", "I");
  b.SummOrAdd("I1", 2030, 2, 1);
  b.SummOrAdd("I1_A", 2030, 2, 10);
  b.SummOrAdd("I1_A", 2030, 3, 5);
  b.SummOrAdd("I1_B", 2030, 3, 0.01);  // too small for a line
  b.SummOrAdd("I1_A_X", 2030, 2, 99);  // three parts: not a sub-account
  TStringList out;
  b.ExploreAccount("I1", 2030, -1, out);
  EXPECT_EQ(Lines(out), "A~I1_A~15;");
  out.Clear();
  b.ExploreAccount("I1", 2030, 3, out);
  EXPECT_EQ(Lines(out), "A~I1_A~5;");

  b.FindOrAdd("E1");  // an account is explored only when the balance holds it
  b.FindOrAdd("FA1");
  b.Add("X", "E1");
  b.Add("Y", ",Z,E1");
  b.SummOrAdd("X", 2030, 2, 12.5);
  b.SummOrAdd("Y", 2030, 3, 7);
  out.Clear();
  b.ExploreAccount("E1", 2030, -1, out);
  EXPECT_EQ(Lines(out), "E~X~12.5;E~Y~7;");
  b.ListAllE("E1", 2030, out);
  EXPECT_EQ(Lines(out), "X;Y;");

  // Items that feed FA1 through the entry account "-100".
  b.Add("-100", "FA1");
  TAccountDate* y = b.FindOrAdd("-100")->FindOrAdd(2030);
  y->SumVal(2, 300);
  y->AddFinItem(2, 200, fx.Account->FItemID, false, 2);
  y->AddFinItem(3, 100, fx.Account->FItemID, false, 3);
  y->AddFinItem(2, 0.005, fx.Account2->FItemID, false, 2);
  out.Clear();
  b.ExploreAccount("FA1", 2030, -1, out);
  EXPECT_EQ(Lines(out), "I~" + std::to_string(fx.Account->FItemID) + "~300;");
  ASSERT_TRUE(y->FinItemSums);
  EXPECT_EQ(y->FinItemSums->size(), 2u);
  // ExploreEntry rebuilds the sums even when it adds no line.
  out.Clear();
  b.ExploreEntry("FA1", "-100", 2030, 4, out);
  EXPECT_EQ(out.Count(), 0);
  EXPECT_EQ(y->FinItemSums->size(), 0u);

  // Item lines: an "A~" line is replaced once by the breakdown of its sub-account.
  subA->NextLvl = "I";
  b.Add("-101", "I1_A");
  TAccountDate* y2 = b.FindOrAdd("-101")->FindOrAdd(2030);
  y2->SumVal(2, 40);
  y2->AddFinItem(2, 40, fx.Account2->FItemID, false, 2);
  TStringList items;
  double summ = 1;
  b.ListAccountItems("I1", {}, 2030, -1, items, summ);
  EXPECT_EQ(Lines(items), fx.Account2->Name() + "|40;");
  EXPECT_EQ(summ, 41);
  items.Clear();
  b.ListAccountItems("FA1", {}, 2030, -1, items, summ);
  EXPECT_EQ(Lines(items), fx.Account->Name() + "|300;");
  EXPECT_EQ(summ, 341);
  const std::int32_t excluded[] = {100};
  items.Clear();
  b.ListAccountItems("FA1", excluded, 2030, -1, items, summ);
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(summ, 341);
}

TEST_F(BalanceQueries, PopulatedSubAccounts) {
  zqtest::AddChartAccount(*fx.Chart, "E1_A", "Food", "");
  zqtest::AddChartAccount(*fx.Chart, "E1_B", "Rent", "");
  zqtest::AddChartAccount(*fx.Chart, "E1_C", "Travel", "");
  b.SummOrAdd("E1_A", 2030, 2, 1);
  b.SummOrAdd("E1_A", 2031, 2, 1);
  b.SummOrAdd("E1_B", 2031, 3, 1);
  b.SummOrAdd("E1_C", 2030, 2, 1);
  b.SummOrAdd("E1_B_X", 2030, 2, 1);
  b.SummOrAdd("E1_Q", 2030, 2, 1);  // not in the chart
  const std::int32_t pids[] = {2, 3};
  const std::string excl[] = {"E1_C"};
  EXPECT_EQ(b.ListPopulatedAccounts("E1", pids, 2030, 2031, excl), "Food, Rent");
  EXPECT_EQ(b.ListPopulatedAccounts("E1", std::span<const std::int32_t>(pids, 1), 2030, 2030, {}),
            "Food, Travel");
}

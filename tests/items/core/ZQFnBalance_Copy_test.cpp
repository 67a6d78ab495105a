// A balance copied over one that already holds a copy of it: every year either side changed since
// is copied again, whatever part of it changed and however, and the copy is what a clone of the
// source is, bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "tests/common/PlanFixture.h"

using namespace zq;

namespace {

// Every account, year, person value, item value and item sum, the numbers as hex floats.
std::string Bits(const TBalance& b) {
  std::string s;
  char buf[160];
  for (int i = 0; i < b.Count(); ++i) {
    s += "A " + b.Strings(i) + " [" + b.GetAccount(i)->Accounts + "]\n";
    for (const auto& y : *b.GetAccount(i)) {
      std::snprintf(buf, sizeof buf, " Y %d\n", y->Year);
      s += buf;
      for (const TAccountVal* v : *y) {
        std::snprintf(buf, sizeof buf, "  P %d %a\n", v->PeopleID, v->fVal);
        s += buf;
      }
      auto items = [&](const char* tag, const TFinItemVals& l) {
        for (const TFinItemVal* v : l) {
          std::snprintf(buf, sizeof buf, "  %s %d %d %d %a\n", tag, v->PeopleID, v->FinItemID, v->OwnerID, v->fVal);
          s += buf;
        }
      };
      items("I", y->FinItemVals);
      if (y->FinItemSums) {
        s += "  sums\n";
        items("S", *y->FinItemSums);
      }
    }
  }
  return s;
}

// Two accounts over three years; one year holds more persons than a record holds in place, and
// one has item sums.
void Fill(TBalance& b, TModelData* md) {
  for (const char* name : {"A", "B"}) {
    TAccount* a = b.Add(name, std::string(name) + "_X");
    for (std::int32_t yr : {2030, 2031, 2032}) {
      TAccountDate* y = a->FindOrAdd(yr);
      const std::int32_t persons = yr == 2031 ? 7 : 2;
      for (std::int32_t p = 1; p <= persons; ++p) y->SumVal(p, yr + p * 0.25);
      y->AddFinItem(1, 10, 500, false, 1);
      y->AddFinItem(2, 20, 501, false, -1);
    }
  }
  b.Find("B")->Find(2031)->SumFinVals(-1, md);
}

// The year's item values made again with one of them changed by Change.
void ChangeItem(TAccountDate* y, int Index, const std::function<void(TFinItemVal&)>& Change) {
  std::vector<TFinItemVal> vals;
  for (const TFinItemVal* v : y->FinItemVals) vals.push_back(*v);
  Change(vals[std::size_t(Index)]);
  y->ClearFinItemVals();
  for (const TFinItemVal& v : vals) y->AppendFinItem(v);
}

}  // namespace

// Each change is made in turn to the source, to the copy, and to the source after the copy was
// copied back into it (the solver's copies go both ways, year after year): every copy after it is
// the clone of its source.
TEST(BalanceCopy, EachPartOfAYearChangedOnEitherSideIsCopiedAgain) {
  zqtest::PlanFixture fx;
  TModelData* md = fx.Model.get();
  auto year = [](TBalance& b, const char* acc, std::int32_t yr) { return b.Find(acc)->Find(yr); };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<const char*, std::function<void(TBalance&)>>> changes = {
      {"nothing", [](TBalance&) {}},
      {"a person's value", [&](TBalance& b) { year(b, "A", 2030)->SetVal(2, 1); }},
      {"a value's sign only", [&](TBalance& b) { year(b, "A", 2032)->PutVal(1, -0.0); }},
      {"a value set to 0 from -0",
       [&](TBalance& b) {
         year(b, "A", 2032)->PutVal(2, -0.0);
         year(b, "A", 2032)->PutVal(2, 0.0);
       }},
      {"a person's value held apart", [&](TBalance& b) { year(b, "B", 2031)->SetVal(7, 3); }},
      {"a person added", [&](TBalance& b) { year(b, "A", 2030)->SumVal(9, 1); }},
      {"a person appended", [&](TBalance& b) { year(b, "A", 2030)->Add(1, 5); }},
      {"the persons emptied", [&](TBalance& b) { year(b, "B", 2030)->Clear(); }},
      {"a person's ID",
       [&](TBalance& b) {
         TAccountDate* y = year(b, "A", 2031);
         std::vector<TAccountVal> vals;
         for (const TAccountVal* v : *y) vals.push_back(*v);
         y->Clear();
         for (std::size_t i = 0; i < vals.size(); ++i) y->Add(i == 3 ? 11 : vals[i].PeopleID, vals[i].fVal);
       }},
      {"a value beyond the doubles", [&](TBalance& b) { year(b, "A", 2030)->PutVal(1, inf); }},
      {"another year's persons appended", [&](TBalance& b) { year(b, "A", 2030)->Assign(year(b, "B", 2031), false); }},
      {"a whole copy of another year", [&](TBalance& b) { year(b, "A", 2032)->CopyWhole(*year(b, "B", 2031)); }},
      {"an item's value", [&](TBalance& b) { year(b, "A", 2031)->SetFinItemValAt(1, 21); }},
      {"an item's value summed", [&](TBalance& b) { year(b, "A", 2031)->AddFinItem(2, 1, 501, true, -1); }},
      {"an item's owner", [&](TBalance& b) { ChangeItem(year(b, "B", 2032), 0, [](TFinItemVal& v) { v.OwnerID = 2; }); }},
      {"an item's person", [&](TBalance& b) { ChangeItem(year(b, "B", 2032), 1, [](TFinItemVal& v) { v.PeopleID = 1; }); }},
      {"an item's ID", [&](TBalance& b) { ChangeItem(year(b, "A", 2030), 0, [](TFinItemVal& v) { v.FinItemID = 502; }); }},
      {"an item added", [&](TBalance& b) { year(b, "A", 2032)->AddFinItem(3, 5, 503, false, 3); }},
      {"an item erased", [&](TBalance& b) { year(b, "A", 2032)->EraseFinItemVal(0); }},
      {"the items emptied", [&](TBalance& b) { year(b, "B", 2030)->ClearFinItemVals(); }},
      {"sums made", [&](TBalance& b) { year(b, "A", 2031)->SumFinVals(1, md); }},
      {"sums taken away", [&](TBalance& b) { year(b, "B", 2031)->DropFinItemSums(); }},
      {"sums emptied", [&](TBalance& b) { year(b, "B", 2031)->ClearFinItemSums(); }},
      {"a sum's value",
       [&](TBalance& b) {
         TAccountDate* y = year(b, "B", 2031);
         y->SetFinItemValAt(1, 99);
         y->SumFinVals(-1, md);
         y->SetFinItemValAt(1, 20);
       }},
      // The freed years' room is taken by the new ones.
      {"an account's years made again",
       [&](TBalance& b) {
         TAccount* a = b.Find("A");
         a->Clear();
         for (std::int32_t yr : {2030, 2031, 2032}) a->FindOrAdd(yr)->SumVal(1, yr);
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    {
      SCOPED_TRACE("the source changed");
      TBalance src(md), copy(md);
      Fill(src, md);
      // The first copy makes the years; the second finds them the same.
      copy.CopyFrom(src, md);
      copy.CopyFrom(src, md);
      ASSERT_EQ(Bits(copy), Bits(*src.Clone(md, true, -1)));
      change(src);
      copy.CopyFrom(src, md);
      const std::string want = Bits(*src.Clone(md, true, -1));
      EXPECT_EQ(Bits(copy), want);
      // Copied once more, unchanged, it stays so.
      copy.CopyFrom(src, md);
      EXPECT_EQ(Bits(copy), want);
    }
    {
      SCOPED_TRACE("the copy changed");
      TBalance src(md), copy(md);
      Fill(src, md);
      copy.CopyFrom(src, md);
      copy.CopyFrom(src, md);
      change(copy);
      copy.CopyFrom(src, md);
      EXPECT_EQ(Bits(copy), Bits(*src.Clone(md, true, -1)));
    }
    {
      SCOPED_TRACE("copied back, then the source changed");
      TBalance a(md), b(md);
      Fill(a, md);
      b.CopyFrom(a, md);
      a.CopyFrom(b, md);
      change(a);
      b.CopyFrom(a, md);
      EXPECT_EQ(Bits(b), Bits(*a.Clone(md, true, -1)));
      change(b);
      a.CopyFrom(b, md);
      EXPECT_EQ(Bits(a), Bits(*b.Clone(md, true, -1)));
    }
  }
}

// A balance emptied and made again holds what a new balance made the same way holds, whatever it
// held before (its accounts and years are taken again by name and year), and a copy of it made
// before is made its copy again.
TEST(BalanceCopy, ABalanceMadeAgainIsWhatANewOneIs) {
  zqtest::PlanFixture fx;
  TModelData* md = fx.Model.get();
  using TMake = std::function<void(TBalance&)>;
  const std::vector<std::pair<const char*, TMake>> again = {
      {"the same", [&](TBalance& b) { Fill(b, md); }},
      {"other accounts, in another order",
       [&](TBalance& b) {
         b.Add("C", "C_X")->FindOrAdd(2031)->SumVal(1, 3);
         TAccountDate* y = b.Add("B", "")->FindOrAdd(2032);
         y->SumVal(2, 4);
         y->AddFinItem(2, 7, 501, false, 2);
       }},
      {"earlier, later and far years",
       [&](TBalance& b) {
         TAccount* a = b.Add("A", "A_Y");
         for (std::int32_t yr : {2032, 2020, 2031, 2330, 1990}) a->FindOrAdd(yr)->SumVal(1, yr);
       }},
      {"more persons than a year holds in place, then fewer",
       [&](TBalance& b) {
         TAccount* a = b.Add("B", "");
         for (std::int32_t p = 1; p <= 9; ++p) a->FindOrAdd(2031)->SumVal(p, p);
         a->FindOrAdd(2030)->SumVal(3, 1);
       }},
      {"years made again without values",
       [&](TBalance& b) {
         for (const char* name : {"A", "B"}) {
           TAccount* a = b.Add(name, "");
           for (std::int32_t yr : {2030, 2031, 2032}) a->FindOrAdd(yr);
         }
       }},
      {"a name listed twice",
       [&](TBalance& b) {
         b.Add("A", "")->FindOrAdd(2030)->SumVal(1, 1);
         b.Add("A", "A_2")->FindOrAdd(2030)->SumVal(2, 2);
       }},
      {"an account emptied and made again",
       [&](TBalance& b) {
         Fill(b, md);
         TAccount* a = b.Find("A");
         a->Clear();
         a->FindOrAdd(2031)->SumVal(4, 4);
         a->FindOrAdd(2029)->SumVal(4, 5);
       }},
  };
  for (const auto& [what, make] : again) {
    SCOPED_TRACE(what);
    TBalance b(md), copy(md), fresh(md);
    Fill(b, md);
    b.Find("B")->Find(2030)->SumFinVals(1, md);
    copy.CopyFrom(b, md);
    copy.CopyFrom(b, md);
    b.Clear();
    make(b);
    make(fresh);
    EXPECT_EQ(Bits(b), Bits(fresh));
    copy.CopyFrom(b, md);
    EXPECT_EQ(Bits(copy), Bits(fresh));
    // Emptied and made again once more, as the solver makes the base balance three times.
    b.Clear();
    make(b);
    EXPECT_EQ(Bits(b), Bits(fresh));
    copy.CopyFrom(b, md);
    EXPECT_EQ(Bits(copy), Bits(fresh));
  }
}

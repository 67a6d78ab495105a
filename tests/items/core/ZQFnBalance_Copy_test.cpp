// A balance copied over one that already holds a copy of it: every year the source changed since
// is copied again, whatever part of it changed, and the copy is what a clone of the source is,
// bit for bit.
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
    s += "A " + b.Strings(i) + "\n";
    for (const auto& y : *b.GetAccount(i)) {
      std::snprintf(buf, sizeof buf, " Y %d\n", y->Year);
      s += buf;
      for (const TAccountVal* v : *y) {
        std::snprintf(buf, sizeof buf, "  P %d %a %a\n", v->PeopleID, v->fVal, v->fBkVal);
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

}  // namespace

TEST(BalanceCopy, EachPartOfAYearChangedInTurnIsCopiedAgain) {
  zqtest::PlanFixture fx;
  TModelData* md = fx.Model.get();
  auto year = [](TBalance& b, const char* acc, std::int32_t yr) { return b.Find(acc)->Find(yr); };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<const char*, std::function<void(TBalance&)>>> changes = {
      {"nothing", [](TBalance&) {}},
      {"a person's value", [&](TBalance& b) { year(b, "A", 2030)->SetVal(2, 1); }},
      {"a value's sign only", [&](TBalance& b) { year(b, "A", 2032)->AccountVal(0)->SetVal(-0.0); }},
      {"a value set to 0 from -0", [&](TBalance& b) { year(b, "A", 2032)->AccountVal(1)->SetVal(0.0); }},
      {"a person's value held apart", [&](TBalance& b) { year(b, "B", 2031)->SetVal(7, 3); }},
      {"a person added", [&](TBalance& b) { year(b, "A", 2030)->SumVal(9, 1); }},
      {"the persons emptied", [&](TBalance& b) { year(b, "B", 2030)->Clear(); }},
      {"a person's ID", [&](TBalance& b) { year(b, "A", 2031)->AccountVal(3)->PeopleID = 11; }},
      {"a value beyond the doubles", [&](TBalance& b) { year(b, "A", 2030)->AccountVal(0)->SetVal(inf); }},
      {"an item's value", [&](TBalance& b) { year(b, "A", 2031)->FinItemVal(1)->SetVal(21); }},
      {"an item's owner", [&](TBalance& b) { year(b, "B", 2032)->FinItemVal(0)->OwnerID = 2; }},
      {"an item's person", [&](TBalance& b) { year(b, "B", 2032)->FinItemVal(1)->PeopleID = 1; }},
      {"an item's ID", [&](TBalance& b) { year(b, "A", 2030)->FinItemVal(0)->FinItemID = 502; }},
      {"an item added", [&](TBalance& b) { year(b, "A", 2032)->AddFinItem(3, 5, 503, false, 3); }},
      {"the items emptied", [&](TBalance& b) { year(b, "B", 2030)->ClearFinItemVals(); }},
      {"sums made", [&](TBalance& b) { year(b, "A", 2031)->SumFinVals(1, md); }},
      {"sums taken away", [&](TBalance& b) { year(b, "B", 2031)->FinItemSums.reset(); }},
      {"sums emptied", [&](TBalance& b) { year(b, "B", 2031)->ClearFinItemSums(); }},
      {"a sum's value", [&](TBalance& b) { (*year(b, "B", 2031)->FinItemSums)[0]->SetVal(99); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    TBalance src(md), copy(md);
    Fill(src, md);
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
}

// Share records: building them from an allocation, their text form, sales, deposits,
// reallocation and the yearly turnover.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "foundation/QvCrypt.h"
#include "items/plans/ZQFnPortfolio.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace {

using namespace zq;
using zqtest::LoadedAccount;
using zqtest::PlanFixture;

// Each test gets a fresh account that belongs to the plan in the fixture; a is only a pointer into
// it. The tests set up share records with Record or through the account's own methods.
class Shares : public ::testing::Test {
protected:
  Shares() {
    zqtest::AddAccountEntries(*fx.Chart);
    a = LoadedAccount(fx, 2232, fx.Paul);
  }
  // One record of the given share, price, share count and cost base, all in region 0 and 1.
  TPortSubclsShares* Record(double share, double price, double number, double acb) {
    // Only the fields listed here are set. The growth rate NRate stays at its default, which
    // matters because some sales treat records without growth differently; tests that need growth
    // set it on the returned record.
    auto r = std::make_unique<TPortSubclsShares>();
    r->Share = share;
    r->PricePerShare = price;
    r->fSharesNumber = number;
    r->SharesACB = acb;
    r->Geo = {75, 25, 0, 0};
    TPortSubclsShares* raw = r.get();
    // The account's list owns the record from here on. The returned pointer is good only while the
    // record stays in the list, so not past ClearShares or a rebuild.
    a->Shares.Add(std::move(r));
    return raw;
  }
  PlanFixture fx;
  TPortfolio* a = nullptr;
};

// The account's value is spread over 100 shares, 1,000 each for 100,000. The unrealized gain is
// 100,000 - 80,000 = 20,000, and the single tranche has the price 80,000 / 100,000 = 0.8. With a
// value of 0 below the cost the gain stops at 0 and there is no tranche.
TEST_F(Shares, BasicAccountIsOneRecordWithItsCostBase) {
  struct Case {
    double value;
    int tranches;
  } cases[] = {{100000, 1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    a->fValue = c.value;
    a->ACBValue = 80000;
    a->CURHOLD = "";
    // An old entry is put in first, to show that InitShares empties the turnover rates of earlier
    // runs.
    a->TurnoverRateByReallocYear->PutVal(2025, 5);
    a->InitShares();
    EXPECT_EQ(a->TurnoverRateByReallocYear->Count(), 0);
    // The loop does not clear the records between its cases, so a count of 1 in the second one
    // shows that InitShares replaces the records and does not add to them.
    ASSERT_EQ(a->Shares.Count(), 1);
    const TPortSubclsShares* r = a->Shares.Get(0);
    EXPECT_DOUBLE_EQ(r->Share, 1);
    EXPECT_DOUBLE_EQ(r->SharesACB, 80000);
    EXPECT_DOUBLE_EQ(r->TurnOverA, std::max(0.0, c.value - 80000));
    EXPECT_DOUBLE_EQ(r->fSharesNumber, 100);
    EXPECT_DOUBLE_EQ(r->PricePerShare, c.value / 100);
    EXPECT_TRUE(r->NeedToSetPricePerShare);
    EXPECT_EQ(r->Geo[0], 100);
    ASSERT_EQ(r->Prices->Count(), c.tranches);
    if (c.tranches) {
      EXPECT_DOUBLE_EQ(r->Prices->Get(0), 0.8);
      EXPECT_DOUBLE_EQ(r->Amounts->Get(0), 100000);
    }
  }
  // A reallocation starts the record at the current value, without unrealized gain.
  a->ClearShares();
  a->SetBasicShares("1|0|0|0", true, 50000);
  EXPECT_DOUBLE_EQ(a->Shares.Get(0)->SharesACB, 50000);
  EXPECT_DOUBLE_EQ(a->Shares.Get(0)->TurnOverA, 0);
}

TEST_F(Shares, DetailedReallocationGrowsTheCostBaseByWhatIsBought) {
  zqtest::SubClassesGuard subs;
  TAssetSubClass* s1 = subs.Dtl(1001, 4, 2, 3, 6);  // a fund: its gains beside its growth
  TAssetSubClass* s2 = subs.Dtl(1002, 1, 4, 5, 0);
  // Allocation texts name a sub-class by its UID in base 62, so the test builds its texts from the
  // UIDs it was given.
  const std::string u1 = IntToStr62(s1->UID, 0), u2 = IntToStr62(s2->UID, 0);
  a->fValue = 100000;
  a->SetDtlShares("4|0|0|" + u1 + ":20|" + u2 + ":80", false, 100000, -1);
  ASSERT_EQ(a->Shares.Count(), 2);
  // Percents become fractions. For the first sub-class the 3 is read as its gains and the 6 as its
  // growth, while for the second, of another kind, the number in the same place as the 3 is the
  // growth.
  EXPECT_DOUBLE_EQ(a->Shares.Get(0)->NRate, 0.06);
  EXPECT_DOUBLE_EQ(a->Shares.Get(0)->CGRate, 0.03);
  EXPECT_DOUBLE_EQ(a->Shares.Get(1)->NRate, 0.05);
  EXPECT_DOUBLE_EQ(a->Shares.Get(1)->IDRate, 0.04);
  a->Shares.Get(0)->SharesACB = 15000;
  // The second sub-class leaves the allocation; the first grows to 30 %.
  a->SetDtlShares("4|0|0|" + u1 + ":30|ZZZZZ:70", true, 100000, 2027);
  ASSERT_EQ(a->Shares.Count(), 2);
  EXPECT_DOUBLE_EQ(a->Shares.Get(0)->Share, 0.3);
  EXPECT_DOUBLE_EQ(a->Shares.Get(0)->SharesACB, 10000 + 15000);
  // A sub-class that has left the allocation keeps its record with a share of 0 and its former
  // share in OldShare, until ClearZiroShares drops it.
  EXPECT_DOUBLE_EQ(a->Shares.Get(1)->Share, 0);
  EXPECT_DOUBLE_EQ(a->Shares.Get(1)->OldShare, 0.8);
  // The new cost bases are stored as text under the year of the reallocation, and the sub-class
  // that left is not in it.
  EXPECT_EQ(a->SpecProps().Values("CalcACBDtl2027"), u1 + ":25000|");
  a->ClearZiroShares();
  EXPECT_EQ(a->Shares.Count(), 1);
}

TEST_F(Shares, LibraryPresetUsesTheTextBeforeTheBar) {
  zqtest::SubClassesGuard subs;
  const int x = 10, y = 12;
  subs.Lib(x, 0);
  subs.Lib(y, 2);
  a->SetLibShares(std::to_string(x) + ":60~" + std::to_string(y) + ":40|" + std::to_string(x) + ":5",
                  false, 1000);
  ASSERT_EQ(a->Shares.Count(), 2);
  EXPECT_DOUBLE_EQ(a->Shares.Get(0)->Share, 0.6);
  EXPECT_DOUBLE_EQ(a->Shares.Get(1)->Share, 0.4);
  // The second record holds 40 % of 1,000, and 400 over 100 shares makes a price of 4.
  EXPECT_DOUBLE_EQ(a->Shares.Get(1)->PricePerShare, 4);
}

// Each of the two lists, prices and amounts, is preceded by its own count, so their lengths may
// differ. Then come the four regions, the cost base, the share count, the price, the price flag
// and the fees. A change to this order must be made in the reader and the writer alike.
TEST_F(Shares, TextFormRoundTripAndDamagedTexts) {
  TPortSubclsShares* r = Record(0.4, 12.5, 80, 3000);
  r->FLastPrice = 1.25;
  r->OldShare = 0.3;
  r->IDRate = 0.02;
  r->NRate = 0.05;
  r->TurnOverA = 700;
  r->TurnOverR = 0.1;
  r->AddTranche(1.25, 900);
  r->AddTranche(0.5, 100);
  r->Amounts->Add(7);  // one amount more than prices
  r->NeedToSetPricePerShare = true;
  r->Fees = 1.75;
  // CGRate, ROCRate and OptPrem get values but do not turn up in the expected text: they are not
  // part of it, and whoever loads a record has to set them separately.
  r->CGRate = 0.03;
  r->ROCRate = 0.01;
  r->OptPrem = 0.004;
  // AsString is a stored copy of the text. It has to be refreshed here before it is read, just as
  // LoadFromAsString has to be called below before the fields hold what it says.
  r->SetAsString();
  const std::string text = r->AsString;
  EXPECT_EQ(text, "1.25;0.4;0.3;0.02;0.05;700;0.1;2;1.25;0.5;3;900;100;7;75;25;0;0;3000;80;12.5;1;1.75;");
  TPortSubclsShares back;
  back.CGRate = 0.03;
  back.AsString = text;
  back.LoadFromAsString();
  EXPECT_EQ(back.ToText(), text);
  // The last price 1.25 is also the price of the first tranche, so its amount of 900 is found.
  EXPECT_DOUBLE_EQ(back.LastPriceAmount(), 900);

  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"letters for a number", "1;x;" + text.substr(4)},
      {"ends before its fees", text.substr(0, text.size() - 5)},
      {"a count past the end", "1;1;1;1;1;1;1;99;1;"},
      {"a negative count", "1;1;1;1;1;1;1;-1;0;0;0;0;0;0;0;0;0;0;"},
      {"a count that is no whole number", "1;1;1;1;1;1;1;0.5;0;0;0;0;0;0;0;0;0;0;"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPortSubclsShares d;
    // The record is filled from a good text first, so the zeros expected below prove that a failed
    // read clears what was there and leaves no half-read fields behind.
    d.FromText(text);
    d.ROCRate = 0.01;
    EXPECT_FALSE(d.FromText(c.text));
    EXPECT_EQ(d.ToText(), "0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;");
    EXPECT_DOUBLE_EQ(d.ROCRate, 0.01);  // fields outside the text form stay
  }
  // Empty fields read as 0.
  TPortSubclsShares e;
  // The two list counts are given as 0 here, and the fields around them are empty. The text is
  // accepted because each field still has its semicolon.
  EXPECT_TRUE(e.FromText(";;;;;;;0;0;;;;;;;;;;"));
}

// A tranche is looked up by comparing its price with FLastPrice. When two have the same price the
// later one is found: with prices 2, 3 and 2 the index is 2, and the new amount goes there while
// the first tranche keeps its 50. Setting an amount when none matches adds a tranche.
TEST_F(Shares, LastPriceTranche) {
  TPortSubclsShares r;
  r.FLastPrice = 2;
  EXPECT_EQ(r.LastPriceInd(), -1);
  EXPECT_DOUBLE_EQ(r.LastPriceAmount(), 0);
  r.SetLastPriceAmount(50);  // appended
  r.AddTranche(3, 10);
  r.AddTranche(2, 20);
  EXPECT_EQ(r.LastPriceInd(), 2);
  r.SetLastPriceAmount(70);
  EXPECT_DOUBLE_EQ(r.Amounts->Get(2), 70);
  EXPECT_DOUBLE_EQ(r.Amounts->Get(0), 50);
}

// The average cost is 60,000 / 100 = 600 a share. Selling 10,000 at 1,000 takes 10 shares that
// cost 6,000, a gain of 4,000. The gain-only case returns the same figure but changes nothing, and
// a price close to 0 sells nothing, as it could not be divided by sensibly.
TEST_F(Shares, SalesAtTheAverageCost) {
  struct Case {
    const char* name;
    double price, value;
    bool gainOnly;
    double gain, acb, number;
  } cases[] = {
      {"ten shares", 1000, 10000, false, 4000, 54000, 90},
      {"gain only", 1000, 10000, true, 4000, 60000, 100},
      {"no price", 0.00005, 10000, false, 0, 60000, 100},
      {"more than it holds: all of it, at all of its cost", 1000, 150000, false, 150000 - 100 * 600, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a->ClearShares();
    TPortSubclsShares* r = Record(1, c.price, 100, 60000);
    EXPECT_DOUBLE_EQ(a->SellShares(r, true, c.value, c.gainOnly), c.gain);
    EXPECT_DOUBLE_EQ(r->SharesACB, c.acb);
    EXPECT_DOUBLE_EQ(r->fSharesNumber, c.number);
  }
  a->ClearShares();
  Record(0.5, 100, 100, 1000);
  Record(0.5, 100, 100, 9000);
  // Each record sells its half, 1,000 or 10 of its 100 shares, against a tenth of its own cost:
  // 100 for the first and 900 for the second.
  EXPECT_DOUBLE_EQ(a->SellAllShares(true, 2000), (1000 - 100) + (1000 - 900));
  EXPECT_DOUBLE_EQ(a->GetCGFromUnrealizedGains(50, 2000), 500);  // NRate 0: computed only
  // The cost base is still 1,000, so neither of the two calls above sold anything for real.
  EXPECT_DOUBLE_EQ(a->Shares.Get(0)->SharesACB, 1000);
}

TEST_F(Shares, DepositsAndWithdrawalsAcrossTheRecords) {
  TPortSubclsShares* r = Record(0.4, 50, 100, 1000);
  TPortSubclsShares* q = Record(0.6, 0, 0, 0);
  // One sum of gains for each of the four regions, filled in by the calls that take it.
  std::array<double, 4> gains{};
  a->AdjustShares(2025, gains, 5000, false, false, -1, true);
  // The record's 40 % of the 5,000 deposit is 2,000, which buys 40 shares at 50 and raises the
  // cost base by the same 2,000.
  EXPECT_DOUBLE_EQ(r->SharesACB, 1000 + 2000);
  EXPECT_DOUBLE_EQ(r->fSharesNumber, 100 + 2000 / 50.0);
  // A record without a price gets one from the deposit.
  EXPECT_DOUBLE_EQ(q->SharesACB, 3000);
  EXPECT_DOUBLE_EQ(q->fSharesNumber, 100);
  EXPECT_DOUBLE_EQ(q->PricePerShare, 50);
  // A test sale counts only records that grow and leaves the records alone.
  r->NRate = 0.05;
  const double acb = r->SharesACB;
  // The record's part of the withdrawal is 400, or 8 of its 140 shares, which cost 8 x 3,000 /
  // 140, about 171.43. The other record has no growth rate and is left out. The positive amount
  // tried further down sells nothing and so gives 0.
  EXPECT_DOUBLE_EQ(a->AdjustShares(2025, -1000, true, false, -1, false), 400 - 8 * acb / 140);
  EXPECT_DOUBLE_EQ(r->SharesACB, acb);
  EXPECT_DOUBLE_EQ(a->AdjustShares(2025, 1000, true, false, -1, false), 0);
  // A withdrawal sells from every record, its gain split by region.
  a->AdjustShares(2025, gains, -1000, false, false, -1, false);
  const double g = 400 - 8 * acb / 140;
  EXPECT_NEAR(gains[0], g * 0.75 + (600 - 12 * 3000.0 / 100) * 0.75, 1e-9);
  EXPECT_NEAR(gains[1], g * 0.25 + (600 - 12 * 3000.0 / 100) * 0.25, 1e-9);
}

TEST_F(Shares, YearlyTurnover) {
  // Return of capital beyond the cost base is a gain.
  TPortSubclsShares* r = Record(1, 1000, 100, 3000);
  r->ROCRate = 0.05;
  r->Geo = {100, 0, 0, 0};
  // An output passed by reference. In this test it receives the gain from returned capital, while
  // the gain from a reallocation comes back as the method's result.
  double turnover = 0;
  a->TurnOverShares(2026, 100000, 0, 1, turnover, 0, false, 1);
  // The return of capital is 5 % of 100,000, or 5,000. The cost base can absorb 3,000 of it, and
  // the other 2,000 is a gain.
  EXPECT_DOUBLE_EQ(turnover, 2000);
  EXPECT_DOUBLE_EQ(r->SharesACB, 3000);

  // A basic account whose next year's allocation has another UID sells everything.
  TPortfolio* b = LoadedAccount(fx, 2232, fx.Paul, {2025}, "1|A|0|5,0,0,0,0,0,0");
  fx.AddPay(b->Ownership, 2026, 0, {{fx.Paul, 100}})->SetProps("1|B|0|5,0,0,0,0,0,0");
  b->fValue = 100000;
  b->ACBValue = 60000;
  b->CURHOLD = "1|A|0|5,0,0,0,0,0,0";
  // Value, cost base and current holding are set beforehand because InitShares builds the record
  // from them.
  b->InitShares();
  const double g = b->TurnOverShares(2026, 100000, 0, 1, turnover, 0, false, 0);
  // The whole account is sold: 100,000 less the cost of 60,000. The year is therefore entered with
  // a turnover of 100 %.
  EXPECT_NEAR(g, 40000, 1e-6);
  EXPECT_DOUBLE_EQ(turnover, 0);
  EXPECT_DOUBLE_EQ(b->TurnoverRateByReallocYear->GetVal(2026), 100);
  ASSERT_EQ(b->Shares.Count(), 1);
  EXPECT_DOUBLE_EQ(b->Shares.Get(0)->SharesACB, 100000);  // rebuilt at the year's value

  // The same texts reallocate nothing.
  EXPECT_DOUBLE_EQ(b->ReallocShares("1|B|0|x", "1|B|0|x", 5000), 0);
  EXPECT_EQ(b->Shares.Count(), 1);
}

TEST_F(Shares, UnrealizedGainsAndWeightedQueries) {
  TPortSubclsShares* r = Record(0.5, 100, 100, 2000);
  // Unlike in the sales test above, the record has a growth rate, so the query below really sells
  // it and leaves no shares.
  r->NRate = 0.04;
  r->TurnOverR = 0.2;
  r->OptPrem = 0.01;
  r->SubClassUID = 62;
  TPortSubclsShares* z = Record(0, 1, 1, 0);
  // A high rate on a record with a share of 0. The rates are weighted by share, so the result
  // stays at 0.5 x 0.2 = 0.1, and this 9 would show if it were not.
  z->TurnOverR = 9;
  // Half the value of 20,000 is 10,000 against a cost of 2,000: half of the 8,000 gain is taxed.
  EXPECT_DOUBLE_EQ(a->GetCGFromUnrealizedGains(50, 20000), 4000);
  EXPECT_DOUBLE_EQ(r->fSharesNumber, 0);
  EXPECT_DOUBLE_EQ(a->GetSharesTurnOverRate(), 0.1);
  EXPECT_DOUBLE_EQ(a->GetAvgTurnRate(), 0.1);
  EXPECT_DOUBLE_EQ(a->GetOptPremRate(), 0.005);
  std::string text;
  // The sale above used up the whole cost base. The text still lists each record with its UID in
  // base 62, even the one without a share.
  EXPECT_DOUBLE_EQ(a->GetACB(text), 0);
  EXPECT_EQ(text, IntToStr62(62, 0) + ":0|" + IntToStr62(0, 0) + ":0|");
}

// Each sub-class lies in one region of its own, so the gains array shows which one a gain came
// from: the sale lands in region 0, and region 1 stays at 0 because buying makes no gain.
TEST_F(Shares, LibraryReallocationSellsWhatShrinksAndBuysWhatGrows) {
  zqtest::SubClassesGuard subs;
  subs.Lib(10, 0)->GeoAr = {100, 0, 0, 0};
  subs.Lib(12, 2)->GeoAr = {0, 100, 0, 0};
  a->SetLibShares("10:60~12:40", true, 1000);
  ASSERT_EQ(a->Shares.Count(), 2);
  EXPECT_DOUBLE_EQ(a->Shares.Get(0)->SharesACB, 600);
  std::array<double, 4> gains{};
  a->ReallocShares("3|0|0|10:60~12:40", "3|0|0|10:30~12:70", gains, 2026, 1000);
  // The first sub-class sells 300 at 3 a share: its whole count, at a loss against its cost.
  const TPortSubclsShares* shrunk = a->Shares.Get(0);
  EXPECT_DOUBLE_EQ(shrunk->Share, 0.3);
  EXPECT_DOUBLE_EQ(shrunk->fSharesNumber, 0);
  // The 300 received is set against the full cost of 600, because all the shares went. The loss of
  // 300 is kept as a negative gain and not cut to 0.
  EXPECT_DOUBLE_EQ(gains[0], 300 - 600);
  EXPECT_DOUBLE_EQ(gains[1], 0);
  // The second buys; with no last price its tranche holds 1.
  EXPECT_DOUBLE_EQ(a->Shares.Get(1)->LastPriceAmount(), 1);
  // Half of the first sub-class's 60 % was turned over.
  EXPECT_DOUBLE_EQ(a->TurnoverRateByReallocYear->GetVal(2026), 30);
}

}  // namespace

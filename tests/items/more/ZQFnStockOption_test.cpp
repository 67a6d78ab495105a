// Stock options and trust units: exercises at their grants, capital-gain-free exercises, the
// benefit's deduction, the adjusted cost of trust units and the capital-gains child by sale date.
#include <gtest/gtest.h>

#include "items/more/ZQFnStockOption.h"
#include "platform/ZQDateTime.h"
#include "tests/items/more/MoreFixture.h"

namespace {

using namespace zq;
namespace m = zqtest::more;

// UID is the grant's key: a later Sell names it as BuyUID. One price fills both Price and
// StockOptionCurrentPrice, so a grant's benefit here is Num times (Price - Cost), such as 500 *
// (1000 - 100) = 450000.
TPCSharesOpRec Buy(std::uint32_t UID, TDateTime Date, double Num, double Cost, double Price) {
  TPCSharesOpRec op;
  op.OpType = PCSOP_BUY;
  op.UID = UID;
  op.Date = Date;
  op.Num = Num;
  op.Cost = Cost;
  op.Price = op.StockOptionCurrentPrice = Price;
  return op;
}

// The exercise is tied to its grant by BuyUID alone, not by its place in the array. Cost keeps its
// default, so a test that needs one sets it on the returned record.
TPCSharesOpRec Sell(std::uint32_t UID, std::uint32_t BuyUID, TDateTime Date, double Num, double Price) {
  TPCSharesOpRec op;
  op.OpType = PCSOP_SELL;
  op.UID = UID;
  op.BuyUID = BuyUID;
  op.Date = Date;
  op.Num = Num;
  op.Price = Price;
  op.DspType = DSPSELL;
  return op;
}

// Each test builds a holding with NewHolding, puts operations into it with Store and then looks at
// the places, pays or child items that result.
class StockOptionTest : public zqtest::MoreFixture {
protected:
  // Works for the option, trust unit and share unit classes alike, since it touches only what they
  // share: the dates and the Ownership child, which must exist because it is used unchecked.
  template <class T>
  T* NewHolding(std::int32_t EntryID) {
    T* s = Make<T>(EntryID, fx.Paul);
    s->SetdtStart(EncodeDate(2020, 1, 1));
    s->SetdtEnd(EncodeDate(2030, 12, 31));
    // Paul owns 100 percent in each year from 2020 to 2030, both ends included. The pay's own
    // amount is 0; the share is what counts.
    for (int y = 2020; y <= 2030; ++y) fx.AddPay(s->Ownership, y, 0, {{fx.Paul, 100}});
    return s;
  }
  // Stores the operations and reads them back.
  static void Store(TStockOption* s, TPCSharesOpArray buys, TPCSharesOpArray sells) {
    // The arrays are taken by value and moved in, then encoded before decoding. What a test sees
    // afterwards is therefore the arrangement after a round trip, not the order it passed.
    s->aBuy = std::move(buys);
    s->aSell = std::move(sells);
    s->EncodeOptionOps();
    s->DecodeOps();
  }
  // The array can be longer than the number of exercises, because a grant without one holds an
  // empty place. Each true test adds 1 to the count.
  static int RealSells(const TStockOption* s) {
    int n = 0;
    for (const auto& op : s->aSell) n += !TStockOption::IsEmptySell(op);
    return n;
  }
};

// The sells arrive for grants 20, 10, 10, 30 while the grants stand as 10, 20, 30. The first
// exercise of each grant moves to its grant's index, giving UIDs 2, 1, 4, and the surplus UID 3
// goes behind them.
TEST_F(StockOptionTest, EveryExerciseIsKeptWhenExercisesMoveToTheirGrants) {
  auto* s = NewHolding<TStockOption>(m::kStockOption);
  const TDateTime d = EncodeDate(2022, 3, 1);
  // The second exercise of grant 10 and the exercise of grant 30, beyond the stored sells.
  Store(s, {Buy(10, d, 100, 5, 8), Buy(20, d, 100, 5, 8), Buy(30, d, 100, 5, 8)},
        {Sell(1, 20, d, 40, 9), Sell(2, 10, d, 30, 9), Sell(3, 10, d, 20, 9), Sell(4, 30, d, 10, 9)});
  ASSERT_EQ(s->aSell.size(), 4u);
  EXPECT_EQ(s->SellOfBuy(0)->UID, 2u);
  EXPECT_EQ(s->SellOfBuy(1)->UID, 1u);
  EXPECT_EQ(s->SellOfBuy(2)->UID, 4u);
  EXPECT_EQ(s->aSell[3].UID, 3u);  // the second exercise follows the grants' places
  // A second round trip starts from the rearranged array and must neither drop the surplus
  // exercise nor count an empty place.
  s->EncodeOptionOps();
  s->DecodeOps();
  EXPECT_EQ(RealSells(s), 4);

  // A grant without an exercise keeps an empty place, which is never written back.
  Store(s, {Buy(10, d, 100, 5, 8), Buy(20, d, 100, 5, 8)}, {Sell(1, 20, d, 40, 9)});
  ASSERT_EQ(s->aSell.size(), 2u);
  EXPECT_EQ(s->SellOfBuy(0), nullptr);
  EXPECT_EQ(s->SellOfBuy(1)->UID, 1u);
  // The Sell child gets a pay for the one real exercise and none for the empty place at index 0.
  EXPECT_EQ(s->Sell->Pays()->Count(), 1);
  EXPECT_EQ(s->Sell->Pays()->Get(0)->Year(), 2022);
}

// Growth is counted month by month within a year and compounds between years. March to September
// counts both ends, so 7 months; October to the next March is 3 months in each of two years. A
// purchase before today grows from today only: 11 months of 2024, all of 2025 and 6 months of
// 2026.
TEST_F(StockOptionTest, TheSalePriceGrowsByTheMonthsHeldInEachYear) {
  auto* s = NewHolding<TStockOption>(m::kStockOption);
  ASSERT_NE(s->Rate, nullptr);
  for (int y = 2020; y <= 2030; ++y) fx.AddPay(s->Rate, y, 10);  // 10 % a year; today is 1 January 2024
  struct Case {
    const char* name;
    TDateTime buy, sale;
    double factor;
  } cases[] = {
      {"within one year: March to September", EncodeDate(2025, 3, 1), EncodeDate(2025, 9, 1), 1 + 0.1 * 7 / 12},
      {"from a later buy year", EncodeDate(2025, 10, 1), EncodeDate(2026, 3, 1), (1 + 0.1 * 3 / 12) * (1 + 0.1 * 3 / 12)},
      {"bought before today", EncodeDate(2023, 5, 1), EncodeDate(2026, 6, 1),
       (1 + 0.1 * 11 / 12) * 1.1 * (1 + 0.1 * 6 / 12)},
      {"sold before today", EncodeDate(2020, 5, 1), EncodeDate(2022, 6, 1), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(s->GetSalePrice(c.buy, c.sale, 100), 100 * c.factor, 1e-9);
  }
  // Whole years after the current one compound: 2025 and 2026 give 100 * 1.1 * 1.1 = 121, while
  // 2024 itself leaves the price as it is.
  EXPECT_DOUBLE_EQ(s->CalcFuturePrice(100, 2026), 121);
  EXPECT_DOUBLE_EQ(s->CalcFuturePrice(100, 2024), 100);
}

// The mark follows the dates at each ApplyRate: it is set while exercise and grant fall on one day
// and is taken off again once they differ.
TEST_F(StockOptionTest, AnExerciseOnTheGrantDateIsFreeOfCapitalGain) {
  auto* s = NewHolding<TStockOption>(m::kStockOption);
  const TDateTime grant = EncodeDate(2025, 3, 1);
  Store(s, {Buy(10, grant, 100, 5, 8)}, {Sell(1, 10, grant, 100, 9)});
  s->ApplyRate();
  s->DecodeOps();
  EXPECT_EQ(s->SellOfBuy(0)->Props, "CGFREE");
  // The date is changed in the array only, so it is encoded before ApplyRate and before DecodeOps
  // fills the array again from the stored operations.
  s->aSell[0].Date = EncodeDate(2026, 3, 1);
  s->EncodeOptionOps();
  s->ApplyRate();
  s->DecodeOps();
  EXPECT_EQ(s->SellOfBuy(0)->Props, "");
}

// Half of the benefit of 450000 is 225000. The private corporation's option gets all of it; the
// listed one stops at 200000. The benefit itself is the same in both cases, only its year differs.
TEST_F(StockOptionTest, AListedOptionsDeductionIsCappedAndAPrivateOnesIsNot) {
  struct Case {
    const char* name;
    bool ccpc;
    double deduction;
  } cases[] = {{"listed", false, 200000}, {"private corporation", true, 225000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* s = NewHolding<TStockOption>(m::kStockOption);
    TPCSharesOpRec b = Buy(10, EncodeDate(2025, 3, 1), 500, 100, 1000);  // benefit 450000
    b.StockOptionCCPC = c.ccpc;
    Store(s, {b}, {Sell(1, 10, EncodeDate(2027, 5, 1), 500, 1000)});
    s->ApplyRate();
    const std::int32_t year = c.ccpc ? 2027 : 2025;  // a private option is taxed at the sale
    ASSERT_NE(s->TaxBen->PayByYear(year), nullptr);
    EXPECT_DOUBLE_EQ(Nom(s->TaxBen, year), 450000);
    // The deduction travels as number text in the benefit pay's Props. The assertion on the pay
    // comes first because both lines after it use the pay.
    EXPECT_DOUBLE_EQ(std::stod(s->TaxBen->PayByYear(year)->Props()), c.deduction);
  }
}

// Distributions of 6 and 6 exceed the price of 10, so the cost stops at 0 instead of falling to
// -2. Selling 100 units at 12 then gains 100 * (12 - 0) = 1200, where a negative cost would give
// 1400. A sale up to 24 June 2024 posts to CG50, a later one to CG, never to both.
TEST_F(StockOptionTest, TrustUnitsGainOnACostThatNeverGoesNegativeAndPostByTheRuleDate) {
  struct Case {
    const char* name;
    TDateTime sale;
    bool old;
  } cases[] = {{"24 June 2024", EncodeDate(2024, 6, 24), true}, {"25 June 2024", EncodeDate(2024, 6, 25), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* r = NewHolding<TREIT>(m::kREIT);
    ASSERT_NE(r->ReturnOfCapitalPerU, nullptr);
    fx.AddPay(r->ReturnOfCapitalPerU, 2022, 6);
    fx.AddPay(r->ReturnOfCapitalPerU, 2023, 6);  // 12 in all on a price of 10
    EXPECT_DOUBLE_EQ(r->AdjustedCostPerUnit(2022, 2024, 10), 0);
    TPCSharesOpRec s = Sell(1, 10, c.sale, 100, 12);
    Store(r, {Buy(10, EncodeDate(2022, 2, 1), 100, 10, 10)}, {s});
    r->ApplyRate();
    TFinItem* hit = c.old ? r->CG50 : r->CG;
    TFinItem* other = c.old ? r->CG : r->CG50;
    EXPECT_DOUBLE_EQ(Nom(hit, 2024), 1200);
    EXPECT_EQ(other->PayByYear(2024), nullptr);
  }
}

// The gain is Number times (price - base price): 100 * (15 - 10) = 500. At a price of 8 the result
// is held at 0, but the pay for the year is still written.
TEST_F(StockOptionTest, RightsPayTheirGainInTheExerciseYearAndNeverANegativeOne) {
  TFinItem* job = fx.NewItemInPlace(m::kIncome);
  job->ItemOwners = std::make_unique<TItemOwners>();
  job->ItemOwners->AddShare(fx.Paul, 2);
  // The job's end supplies the last case's year: without an exercise date the gain falls in 2036,
  // one year after 2035.
  job->SetdtEnd(EncodeDate(2035, 6, 30));
  struct Case {
    const char* name;
    TDateTime exercise;
    double price;
    std::int32_t year;
    double gain;
  } cases[] = {{"a gain", EncodeDate(2030, 5, 1), 15, 2030, 500},
               {"below the base price", EncodeDate(2030, 5, 1), 8, 2030, 0},
               {"no date: the latest, a year after the job ends", 0, 15, 2036, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* s = Make<TSARs>(m::kSARs, fx.Paul);
    s->ExerciseDate = c.exercise;
    s->ExerciseCostPerShare = 10;
    s->PricePerShareOnExerciseDate = c.price;
    s->Number = 100;
    EXPECT_FALSE(s->FinishEdit());
    ASSERT_EQ(s->Pays()->Count(), 1);
    EXPECT_EQ(s->Pays()->Get(0)->Year(), c.year);
    EXPECT_DOUBLE_EQ(Nom(s, c.year), c.gain);
    EXPECT_EQ(s->Pays()->Get(0)->Get(0)->Party, fx.Paul);
  }
}

// A distribution of 1 on a unit price of 10 adds a tenth to the units each year, the purchase and
// sale years included: 110 after 2025, 121 after 2026 and 133.1 after 2027. With a cost of 0 the
// number stays 100.
TEST_F(StockOptionTest, ShareUnitsGrowByReinvestedDistributionsUnlessBoughtAtNoCost) {
  struct Case {
    const char* name;
    double cost;
    double sold;
  } cases[] = {{"bought at 10", 10, 133.1},  // 100, 110, 121, 133.1 by the sale year
               {"bought at no cost", 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* u = NewHolding<TStockUnits>(m::kStockUnits);
    TPCSharesOpRec b = Buy(10, EncodeDate(2025, 3, 1), 100, c.cost, 10);
    b.DivRate = 1;  // 1 a unit and year, reinvested at the unit price
    TPCSharesOpRec s = Sell(1, 10, EncodeDate(2027, 3, 1), 100, 0);
    s.Cost = 12;
    Store(u, {b}, {s});
    double price = 0;
    EXPECT_NEAR(u->NumByDateForBuy(0, 2026, price), c.cost ? 121 : 100, 1e-9);
    u->ApplyRate();
    // The sell was stored with 100 units; ApplyRate works out the real number, and decoding brings
    // it into the array that SellOfBuy reads.
    u->DecodeOps();
    ASSERT_NE(u->SellOfBuy(0), nullptr);
    EXPECT_NEAR(u->SellOfBuy(0)->Num, c.sold, 1e-9);
    EXPECT_FALSE(u->SellOfBuy(0)->PriceAuto);
  }
}

}  // namespace

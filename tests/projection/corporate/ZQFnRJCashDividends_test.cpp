// Paying a corporation's cash dividends of a year out of its withdrawal sources in their order.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/corporate/CorporateFixture.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace {

using namespace zq;
namespace q = zqtest::projq;

// Gives a corporation withdrawal sources and a cash dividend to pay, then checks what each source
// contributes. Line and Account build the sources and Source marks them with their place in the
// order. Need sets the 2024 amount on one dividend item listed under the corporation's id, and Run
// asks the model to cover it. Nom reads the outcome from the line's Income and the account's
// PaidValues. The constructor adds the chart entries first, since the builders look them up, and
// the sources and the need must be in place before Run.
struct CashDividends : ::testing::Test {
  CashDividends() : fx(PROD_RJ) {
    zqtest::AddProjectionQueryEntries(*fx.Chart);
    zqtest::AddAccountEntries(*fx.Chart);
    zqtest::AddFullAccountEntries(*fx.Chart);
    fx.Corp->SetTaxVal(TAX_ASSETWDAUTO, 1);
  }
  // A withdrawal source of the corporation, in that place of the withdrawal order.
  template <class T>
  T* Source(TFinItem* fi, const char* Order) {
    fi->ItemASSETAUTOWD = true;
    fi->AUTOWDORD = Order;
    return ItemAs<T>(fi);
  }
  // A line with a limit of 1,000 of which 1,000 - Room is drawn.
  TLineOfCredit* Line(double Room, const char* Order) {
    TFinItem* fi = fx.NewItem(q::kSourceLine);
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(fx.Corp, kOwnerFlagOwner);
    for (const auto& c : fx.Entry(q::kSourceLine)->Children) fx.NewItem(c.get(), fi);
    fi->SpecProps().SetValue("L", "1000");
    fi->SpecProps().SetValue("I", "10");
    fi->DecodeSpecProps();
    fi->AfterLoaded();
    auto* line = Source<TLineOfCredit>(fi, Order);
    // The drawn part is entered as the ownership value of 2024: a Room of 600 leaves 1,000 - 600 =
    // 400 drawn.
    fx.AddPay(line->Ownership, 2024, 1000 - Room, {{fx.Corp, 100}});
    return line;
  }
  TPortfolioX* Account(double Value, const char* Order) {
    TPortfolio* a = zqtest::LoadedAccount(fx, zqtest::fullacc::kFullAccount, fx.Corp, {2024});
    a->Ownership->PayByYear(2024)->SetNomVal(Value);
    return Source<TPortfolioX>(a, Order);
  }
  // The corporation's cash dividends of 2024.
  void Need(double Amount) {
    // The item is created and listed once and reused by later calls, so the corporation keeps a
    // single entry however often the need changes.
    if (!Dividends) {
      Dividends = fx.NewDividends(DIV_CASH, "", fx.Entry(q::kCashDividends));
      fx.Model->Balance->CDivs[DIV_CASH].AddObject(std::to_string(fx.Corp->ID), Dividends);
    }
    Dividends->ClearCDivPaysByYear(2024);
    Dividends->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, 2024)->SetValue(Amount);
  }
  bool Run(bool JustPrimary = false) {
    return fx.Model->ReduceItemsIncomsToPayCashDividends(fx.Corp->ID, 2024, false, nullptr, true, 0, 0, JustPrimary,
                                                         nullptr, 0, 0, true);
  }
  static double Nom(const TFinItem* fi, std::int32_t Year = 2024) {
    // A missing item and a year without a payment both read as 0, so an expected 0 also holds
    // where nothing was ever written.
    const TPay* p = fi ? fi->PayByYear(Year) : nullptr;
    return p ? p->NomVal() : 0;
  }

  zqtest::CorporateFixture fx;
  TCDiv* Dividends = nullptr;
};

TEST_F(CashDividends, TheSourcesPayInTheirOrder) {
  TLineOfCredit* line = Line(600, "1");
  TPortfolioX* account = Account(2000, "2");
  // The account's 2,000 could cover the 1,000 alone, so the split shows the order: 600 of room
  // from the line, then 1,000 - 600 = 400 from the account.
  Need(1000);
  ASSERT_DOUBLE_EQ(Dividends->PaySumByYear(2024), 1000);
  EXPECT_FALSE(Run()) << "400 from the account moves nothing enough for another pass";
  EXPECT_NEAR(Nom(line->Income), line->AdjustWDToInt(2024, 600), 1e-9) << "the line's room, grossed up";
  EXPECT_GT(Nom(line->Income), 600);
  EXPECT_EQ(Nom(account->PaidValues), 400);
  EXPECT_TRUE(line->ReaddToBalance && account->ReaddToBalance);
  EXPECT_FALSE(account->CalcJustSelf) << "the account projects in full again";
}

TEST_F(CashDividends, AnAccountWithdrawalAboveFiveHundredNeedsAnotherPass) {
  struct Case {
    double need;
    bool again;
  } cases[] = {{500, false}, {500.01, true}};
  // Exactly 500 is still settled in one pass; a cent more asks for another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.need);
    TPortfolioX* account = Account(2000, "1");
    Need(c.need);
    EXPECT_EQ(Run(), c.again);
    EXPECT_NEAR(Nom(account->PaidValues), c.need, 1e-9);
    // Both cases share one fixture, so the account has to go before the next case adds its own at
    // the same place in the order.
    fx.Model->DeleteFinItemX(account, false, false);
  }
}

TEST_F(CashDividends, ThePrimaryAccountAloneTouchesNothingElse) {
  TPortfolio* primary = zqtest::LoadedAccount(fx, 948, fx.Corp, {2024});
  primary->Ownership->PayByYear(2024)->SetNomVal(300);
  Source<TPortfolio>(primary, "0");
  TLineOfCredit* line = Line(600, "1");
  TPortfolioX* account = Account(2000, "2");
  // The primary account's 300 falls 700 short of this need, yet with JustPrimary neither the line
  // nor the second account may be drawn on for the rest.
  Need(1000);
  EXPECT_FALSE(Run(true));
  EXPECT_EQ(Nom(line->Income), 0);
  EXPECT_EQ(Nom(account->PaidValues), 0);
  EXPECT_FALSE(line->ReaddToBalance || account->ReaddToBalance);
  EXPECT_FALSE(account->CalcJustSelf);
  // No need: the walk stops at once and nothing is drawn.
  Need(0);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Nom(line->Income), 0);
}

}  // namespace

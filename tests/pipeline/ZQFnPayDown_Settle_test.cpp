// A year's automatic contributions are settled against the cash the year ends with: a later pass
// of the year that finds less cash than the earlier passes contributed takes the automatic
// contributions back by the shortfall, the last line first, and leaves what a planner typed.
#include <gtest/gtest.h>

#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

constexpr std::int32_t kSettleYear = 2024;

// Paul's plan with Cash of spare cash in 2024 and two full investment accounts marked for his
// automatic contributions, "first" taking half and "last" the rest.
struct SettlePlan {
  explicit SettlePlan(double Cash) : fx(PROD_KX) {
    zqtest::AddFullAccountEntries(*fx.Chart);
    Balance().SummOrAdd("I1", kSettleYear, fx.Paul->ID, Cash + 1000);
    Balance().SummOrAdd("E1", kSettleYear, fx.Paul->ID, 1000);
    Balance().SummOrAdd("A1_PF", kSettleYear, fx.Paul->ID, 1);
    first = Account("first", 1, 50);
    last = Account("last", 2, 0);
  }
  PlanFixture fx;
  TFinItem* first = nullptr;
  TFinItem* last = nullptr;
  TBalance& Balance() { return *fx.Model->Balance; }
  TFinItem* Account(const std::string& name, int order, double pct) {
    TFinItem* fi = zqtest::LoadedItem(fx, zqtest::fullacc::kFullAccount, fx.Paul, EncodeDate(kSettleYear, 1, 1),
                                      EncodeDate(2030, 12, 31));
    fi->FName = name;
    fi->SetContribChecked(fx.Paul->ID, true);
    fi->SetContribPercent(fx.Paul->ID, pct);
    fi->SpecProps().SetValue("ContribOrder" + std::to_string(fx.Paul->ID), std::to_string(order));
    autopay::ClearAutoContrib(fi);  // as a run starts: the transfers in count in the year's portion
    return fi;
  }
  static double Contributed(TFinItem* Account) {
    TFinItem* in = autopay::RoleChild(Account, TAutoPayChild::TransIn);
    return in ? in->NomValByYear(kSettleYear) : 0;
  }
  // The year's cash not yet contributed, as a pass of the personal engine measures it.
  double Cash() {
    const std::int32_t id = fx.Paul->ID;
    return Balance().FindVal("I1", kSettleYear, id, 0) - Balance().FindVal("E1", kSettleYear, id, 0) -
           Balance().FindVal("NR_PT", kSettleYear, id, 0);
  }
  // One contribution pass of the personal engine: the cash contributed before is out of the cash.
  double Pass() {
    double already = 0;
    return fx.Model->CalcLiabilitiesAndTFSAAutoPD(kSettleYear, 0, fx.Paul, -1, 0, 0, 0, true, false, false, true,
                                                  already);
  }
};

TEST(SettleContributions, ALaterPassShortOfCashTakesTheContributionsBackLastFirst) {
  struct Row {
    const char* name;
    double spent;  // what the year spends more after the first pass
    double first, last;
  };
  const Row rows[] = {
      {"enough cash: nothing is taken back", 0, 500, 500},
      {"short of 300: the last line gives it back", 300, 500, 200},
      {"short of 700: the last line all, the first line the rest", 700, 300, 0},
      {"short of more than was contributed: nothing is left, never below nothing", 1500, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SettlePlan t(1000);
    t.Pass();
    ASSERT_EQ(t.Contributed(t.first), 500);
    ASSERT_EQ(t.Contributed(t.last), 500);
    ASSERT_NEAR(t.Cash(), 0, 0.01);
    t.Balance().SummOrAdd("E1", kSettleYear, t.fx.Paul->ID, r.spent);
    t.Pass();
    EXPECT_NEAR(t.Contributed(t.first), r.first, 0.01);
    EXPECT_NEAR(t.Contributed(t.last), r.last, 0.01);
    // The year ends with no less cash than nothing unless it had less than nothing to begin with.
    EXPECT_NEAR(t.Cash(), std::min(0.0, 1000 - r.spent), 0.01);
  }
}

// The cut reaches the party's automatic part of a transfer in and nothing else: what another
// payer put into the same account in the year stays.
TEST(SettleContributions, AnotherPayersTransferInIsNotTakenBack) {
  SettlePlan t(1000);
  TFinItem* in = autopay::RoleChild(t.last, TAutoPayChild::TransIn);
  ASSERT_NE(in, nullptr);
  t.fx.AddPay(in, kSettleYear, 400, {{t.fx.Mary, 100}});
  t.Pass();
  ASSERT_NEAR(t.Contributed(t.last), 900, 0.01);
  t.Balance().SummOrAdd("E1", kSettleYear, t.fx.Paul->ID, 1500);
  t.Pass();
  EXPECT_NEAR(t.Contributed(t.first), 0, 0.01);
  EXPECT_NEAR(t.Contributed(t.last), 400, 0.01);
  EXPECT_NEAR(in->PayByYear(kSettleYear)->PartyNomVal(t.fx.Mary->ID), 400, 0.01);
}

}  // namespace

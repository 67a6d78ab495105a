// The investment account of every product's default chart, added to the product's corpus plan as
// a planner's screen adds it and recalculated through the real pipeline and the product's engine:
// what the planner types as a withdrawal leaves the account and reaches its owner's cash, once;
// the automatic withdrawals, which the account's withdrawals hold too, count once as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace investment {
namespace {

using namespace zq;
using namespace wiring;

constexpr std::int32_t kPaul = 2, kMary = 3;

struct TCase {
  TProduct Product;
  const char* Folder;
  std::int32_t Owner;
  bool Reserve;  // the couple holds the sweeps' cash reserve, so that the solver draws nothing
};

// An investment account of 50,000 earning nothing, held at its cost from the plan's first year by
// the owner, not drawn by the automatic withdrawals; with a withdrawal typed, Amount in Year.
TFinItem* Account(CorpusPlan& P, const TCase& K, std::int32_t Year, double Amount) {
  bool found = false;
  TFinItem* fi = P.md().AddEntry(nullptr, 2232, K.Owner, found, false, true);
  EXPECT_NE(fi, nullptr);
  if (!fi) return nullptr;
  TParty* owner = P.md().GetParticipantByID(K.Owner);
  auto* a = ItemAs<TPortfolio>(fi);
  EXPECT_NE(a, nullptr);
  if (!a) return nullptr;
  a->Ownership->ClearPays();
  corpus::kit::OwnedYears(P.fx, a->Ownership, owner, corpus::kFirst, "5|0||0");
  a->fValue = 50000;
  a->SetStatementDate(EncodeDate(corpus::kFirst, 1, 1));
  a->CURHOLD = "5|0||0";
  a->Rate = 0;
  a->ItemRETAUTOWD = a->ItemASSETAUTOWD = false;
  if (Amount != 0) {
    TFinItem* wd = ChildOfEntry(fi, -223204);
    EXPECT_NE(wd, nullptr) << "the account has no withdrawals child";
    if (wd) P.fx.AddPay(wd, Year, Amount, {{owner, 100}});
  }
  P.md().CallItemAfterEdit(fi);
  P.Recalc();
  CurrentModel = &P.md();
  return fi;
}

TEST(ChartWiringInvestment, ATypedInvestmentWithdrawalReachesTheCashAndKeepsTheNetWorth) {
  const std::vector<TCase> cases = {
      {PROD_KX, "kx_couple", kMary, true},
      {PROD_KXUS, "us_household", kPaul, false},
      {PROD_RJ, "corporations", corpus::kOpcoID, false},
      {PROD_GQ, "family_trust", corpus::kTrustID, false},
  };
  constexpr double kAmount = 10000;
  constexpr std::int32_t kYear = 2030;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Folder);
    CorpusPlan base(k.Product, CorpusFile(k.Folder));
    if (k.Reserve) base.HoldsReserve();
    TFinItem* was = Account(base, k, kYear, 0);
    CorpusPlan t(k.Product, CorpusFile(k.Folder));
    if (k.Reserve) t.HoldsReserve();
    TFinItem* now = Account(t, k, kYear, kAmount);
    ASSERT_TRUE(was && now);
    for (std::int32_t y = kYear - 1; y <= kYear + 2; ++y) {
      auto moved = [&](const char* a) { return t.Get(a, y, k.Owner) - base.Get(a, y, k.Owner); };
      const double out = y >= kYear ? kAmount : 0;
      EXPECT_NEAR(ValueOf(now, -223201, y) - ValueOf(was, -223201, y), -out, 0.01) << "the account in " << y;
      EXPECT_NEAR(moved("-2268"), out, 0.01) << "the cash position in " << y;
      EXPECT_NEAR(moved("NW"), 0, 0.01) << "the net worth in " << y;
      EXPECT_NEAR(moved("I"), y == kYear ? kAmount : 0, 0.01) << "the cash income in " << y;
      EXPECT_NEAR(moved("I1_PF_W"), y == kYear ? kAmount : 0, 0.01) << "the withdrawals in " << y;
    }
  }
}

// The corpus plans were saved when the withdrawals posted nothing and the automatic withdrawals
// posted their cash: read with today's wiring, the account's withdrawals (which hold its
// automatic ones) are the cash of the draws, counted once, and the cash income is the record's.
TEST(ChartWiringInvestment, APlanSavedWithTheOlderChartCountsTheAutomaticWithdrawalsOnce) {
  const std::vector<TCase> cases = {{PROD_KX, "kx_couple", kMary, false}, {PROD_KXUS, "us_household", kMary, false}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Folder);
    CorpusPlan t(k.Product, CorpusFile(k.Folder));
    TFinItem* account = t.md().FindByEntryIDOwned({2232}, k.Owner);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(ChildOfEntry(account, -223204)->Accounts(), "I,I1_PF_W");
    t.Recalc();
    const TRecord& record = Recorded(k.Folder);
    double drawn = 0;
    for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
      const double d = ValueOf(account, -223211, y);
      drawn += d;
      EXPECT_NEAR(ValueOf(account, -223204, y), d, 0.01) << "the withdrawals in " << y;
      EXPECT_NEAR(t.Get("I1_PF_W", y, k.Owner), d, 0.01) << y;
      EXPECT_NEAR(t.Get("I", y, k.Owner), Was(record, "I", y, k.Owner), 0.01) << "the cash income in " << y;
    }
    EXPECT_GT(drawn, 10000);
  }
}

}  // namespace
}  // namespace investment
}  // namespace zqtest

// A person the year does not project (left out of the persons of the year): what the person typed
// into a joint savings account leaves no one's cash, and the person's cash is kept for the next
// year the person is projected.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/PlanPromises.h"
#include "tests/projection/personal/KXCouplePlan.h"

namespace zqtest {
namespace {

using namespace zq;

struct SkippedCouple : KXCouplePlan {
  using KXCouplePlan::KXCouplePlan;
  void Recalc() {
    md().CalcBalance(-1, true, false, true);
    CurrentModel = &md();
  }
  // The persons of the year: the principals given, in equal shares.
  void YearPersons(std::int32_t Year, std::initializer_list<TParticipant*> Who) {
    TPay* pay = PersonsItem->PayByYear(Year);
    ASSERT_NE(pay, nullptr);
    pay->Clear();
    for (TParticipant* p : Who) pay->AddShare(p, 100.0 / double(Who.size()));
  }
  double Couples(const char* Account, std::int32_t Year) { return Get(Account, Year, fx.Paul) + Get(Account, Year, fx.Mary); }
};

// The couple's joint savings account takes 10,000 a year from 2026 to 2028, typed half each. A
// principal the persons of the years leave out (Mary, in every year) is not projected: the half
// she typed leaves no one's cash, Paul's half leaves his, and the couple's cash moves by his cash
// flow less his half alone. With both projected, each half leaves its payer's cash.
TEST(KXYearPersons, AJointSavingsContributionLeavesTheCashOfThePayersProjected) {
  struct TCase {
    const char* Name;
    bool MaryProjected;
  };
  for (const TCase& k : {TCase{"both projected", true}, TCase{"Mary never projected", false}}) {
    SCOPED_TRACE(k.Name);
    SkippedCouple t;
    if (!k.MaryProjected)
      for (std::int32_t y = KXCouplePlan::kFirst; y <= KXCouplePlan::kLast; ++y) t.YearPersons(y, {t.fx.Paul});
    bool found = false;
    TFinItem* savings = t.md().AddEntry(nullptr, 9300, -1, found, false, true);
    ASSERT_NE(savings, nullptr);
    TFinItem* into = wiring::ChildOfEntry(savings, 9304);
    ASSERT_NE(into, nullptr);
    for (std::int32_t y = 2026; y <= 2028; ++y) t.fx.AddPay(into, y, 10000, {{t.fx.Paul, 50}, {t.fx.Mary, 50}});
    t.md().CallItemAfterEdit(savings);
    t.Recalc();
    EXPECT_EQ(random::BrokenIdentity(t.md()), "");
    for (std::int32_t y = 2026; y <= 2029; ++y) {
      SCOPED_TRACE(y);
      const double half = y <= 2028 ? 5000 : 0;
      const std::vector<TParticipant*> payers =
          k.MaryProjected ? std::vector<TParticipant*>{t.fx.Paul, t.fx.Mary} : std::vector<TParticipant*>{t.fx.Paul};
      double cash = 0, flow = 0;
      for (TParticipant* p : payers) {
        cash += t.Get("-2268", y, p) - t.Get("-2268", y - 1, p);
        flow += t.Get("CF", y, p) - half;
        // The payer's half of the account grows by the payer's half of the contribution.
        EXPECT_NEAR(t.Get("9300", y, p) - t.Get("9300", y - 1, p), half, 0.01);
      }
      EXPECT_NEAR(cash, flow, 0.01);
      if (!k.MaryProjected) EXPECT_EQ(t.Get("-2268", y, t.fx.Mary), 0);
    }
  }
}

}  // namespace
}  // namespace zqtest

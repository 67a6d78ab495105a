// A person the year does not project (left out of the persons of the year): what the person typed
// into a joint savings account leaves no one's cash, and the person's cash waits for the next year
// that projects the person: the cash of the last year projected, or the account's value today.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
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
      if (!k.MaryProjected) { EXPECT_EQ(t.Get("-2268", y, t.fx.Mary), 0); }
    }
  }
}

// Mary is left out of the persons of 2027 alone, holding the couple's joint main account with
// Paul or her own: the cash she held at the end of 2026 waits for 2028, the next year that projects
// her, which starts from it, and from then on each year's cash flow moves her cash (the joint
// holding ended in 2027 for her too). Paul's cash follows his own cash flow throughout.
TEST(KXYearPersons, ACashWaitsForTheNextYearThatProjectsItsPerson) {
  for (bool joint : {true, false}) {
    SCOPED_TRACE(joint ? "the joint main account" : "each one's own");
    SkippedCouple t(0, joint);
    t.YearPersons(2027, {t.fx.Paul});
    t.Recalc();
    EXPECT_EQ(random::BrokenIdentity(t.md()), "");
    TParticipant* paul = t.fx.Paul;
    TParticipant* mary = t.fx.Mary;
    ASSERT_GT(t.Get("-2268", 2026, mary), 1000);
    EXPECT_EQ(t.Get("CF", 2027, mary), 0);
    EXPECT_NEAR(t.Get("-2268", 2027, paul), t.Get("-2268", 2026, paul) + t.Get("CF", 2027, paul), 0.01);
    EXPECT_NEAR(t.Get("-2268", 2028, mary), t.Get("-2268", 2026, mary) + t.Get("CF", 2028, mary), 0.01);
    for (std::int32_t y = 2028; y <= 2030; ++y) {
      SCOPED_TRACE(y);
      ASSERT_GT(t.Get("CF", y, mary), 1000);
      if (y > 2028) { EXPECT_NEAR(t.Get("-2268", y, mary) - t.Get("-2268", y - 1, mary), t.Get("CF", y, mary), 0.01); }
      EXPECT_NEAR(t.Get("-2268", y, paul) - t.Get("-2268", y - 1, paul), t.Get("CF", y, paul), 0.01);
      EXPECT_NEAR(t.Get("NW", y, mary), t.Get("A1", y, mary) - t.Get("L", y, mary), 0.01);
    }
  }
}

// Mary's own main bank account holds 50,000 today; the persons of 2024 leave her out. Her first
// year projected, 2025, starts from what the account holds today.
TEST(KXYearPersons, AFirstYearProjectedLaterStartsFromTheAccountToday) {
  SkippedCouple t(0, false);
  t.Banks[1]->fValue = 50000;
  t.YearPersons(2024, {t.fx.Paul});
  t.Recalc();
  EXPECT_EQ(t.Get("-2268", 2024, t.fx.Mary), 0);
  ASSERT_GT(t.Get("CF", 2025, t.fx.Mary), 1000);
  EXPECT_NEAR(t.Get("-2268", 2025, t.fx.Mary), 50000 + t.Get("CF", 2025, t.fx.Mary), 0.01);
}

// The couple's joint main account holds 100,000 today. Where the joint holding ends in the first
// year, each principal opens with half of it: with both projected and Mary dying in 2024, the
// household's cash and net worth of 2024 hold all of it; with Mary left out of 2024, Paul's 2024
// holds his half and hers waits for 2025, her first year. Where the holding lasts, each principal's
// own main account's value today (30,000 of Paul's) joins it: the household's 2024 holds both.
TEST(KXYearPersons, TheJointMainAccountTodayOpensThePrincipalsCash) {
  struct TCase {
    const char* Name;
    bool MaryIn2024, MaryDies2024;
    double PaulsOwn;
  };
  for (const TCase& k : {TCase{"Mary dies in 2024", true, true, 0}, TCase{"Mary left out of 2024", false, false, 0},
                         TCase{"the holding lasts, Paul's own account", true, false, 30000}}) {
    SCOPED_TRACE(k.Name);
    SkippedCouple t;
    TParticipant* paul = t.fx.Paul;
    TParticipant* mary = t.fx.Mary;
    t.Joint->fValue = 100000;
    t.Banks[0]->fValue = k.PaulsOwn;
    if (k.MaryDies2024) mary->LifeExp = EncodeDate(2024, 6, 1);
    if (!k.MaryIn2024) t.YearPersons(2024, {paul});
    t.Recalc();
    EXPECT_EQ(random::BrokenIdentity(t.md()), "");
    const double today = 100000 + k.PaulsOwn;
    const double first = k.MaryIn2024 ? today : 50000;
    const double flow = t.Couples("CF", 2024);
    EXPECT_NEAR(t.Couples("-2268", 2024), first + flow, 0.01);
    EXPECT_NEAR(t.Couples("NW", 2024), first + flow, 0.01);
    if (!k.MaryIn2024) {
      EXPECT_EQ(t.Get("-2268", 2024, mary), 0);
      EXPECT_NEAR(t.Get("-2268", 2025, mary), 50000 + t.Get("CF", 2025, mary), 0.01);
    }
  }
}

// The joint holding ends in 2026, which leaves Mary out: a run of 2028 alone (as the solver runs a
// year) finds it ended as the full run left it, and gives each principal's cash, the household's
// net worth and the joint pay of 2028 the full run gave them.
TEST(KXYearPersons, AOneYearRunKeepsTheJointHoldingTheFullRunEnded) {
  SkippedCouple t;
  t.Joint->fValue = 100000;
  t.YearPersons(2026, {t.fx.Paul});
  t.Recalc();
  const auto results = [&t] {
    std::vector<double> r;
    for (const char* a : {"-2268", "CF", "NW", "A1"})
      for (const TParticipant* p : {t.fx.Paul, t.fx.Mary}) r.push_back(t.Get(a, 2028, p));
    const TPay* pay = t.Joint->Ownership ? t.Joint->Ownership->PayByYear(2028) : nullptr;
    r.push_back(pay ? pay->Count() : -1);
    r.push_back(pay ? pay->NomVal() : 0);
    return r;
  };
  const std::vector<double> full = results();
  ASSERT_GT(full[0], 1000);
  ASSERT_GT(full[1], 1000);
  TModelData::EngineCalls().KXCalcPfBalance(&t.md(), true, 2028 - KXCouplePlan::kFirst, -1, true, true);
  const std::vector<double> alone = results();
  ASSERT_EQ(alone.size(), full.size());
  for (size_t i = 0; i < full.size(); ++i) EXPECT_NEAR(alone[i], full[i], 1e-6) << i;
}

// The couple's joint main account holds 100,000 today, and the persons of the years hold no year
// from 2025 to 2027 (the plan projects 2024 and 2028 on), while the account's ownership holds a
// pay of every year, as a plan's holds one for each year of its holders' lives: 2028 starts from
// what the joint pay of 2024 left, not from the pays of the years no year projects, so that the
// couple's cash of 2028 is that of 2024 moved by the cash flow of 2028.
TEST(KXYearPersons, TheJointMainAccountWaitsForTheNextYearThatProjectsTheCouple) {
  SkippedCouple t;
  t.Joint->fValue = 100000;
  TFinItem* own = t.Joint->Ownership;
  ASSERT_NE(own, nullptr);
  for (std::int32_t y = KXCouplePlan::kFirst; y <= KXCouplePlan::kLast; ++y)
    if (!own->PayByYear(y)) t.fx.AddPay(own, y, 0, {{t.fx.Paul, 50}, {t.fx.Mary, 50}});
  for (std::int32_t y = 2025; y <= 2027; ++y) t.PersonsItem->DeletePayByYear(y);
  t.Recalc();
  ASSERT_EQ(t.B().FindAccountDate("2136", 2026), nullptr);
  ASSERT_NE(t.B().FindAccountDate("2136", 2028), nullptr);
  EXPECT_EQ(random::BrokenIdentity(t.md()), "");
  ASSERT_GT(t.Couples("-2268", 2024), 100000);
  ASSERT_GT(t.Couples("CF", 2028), 1000);
  EXPECT_NEAR(t.Couples("-2268", 2028), t.Couples("-2268", 2024) + t.Couples("CF", 2028), 0.01);
  EXPECT_NEAR(t.Couples("NW", 2028), t.Couples("A1", 2028) - t.Couples("L", 2028), 0.01);
}

}  // namespace
}  // namespace zqtest

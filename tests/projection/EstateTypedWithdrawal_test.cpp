// A withdrawal the planner types on a graduated-rate estate's investment account that is a source
// of the estate's automatic withdrawals, through the real pipeline: the pass by the estate's
// taxation years leaves it as typed, and what the run draws on the account comes on top of it;
// the typed amount stays the planner's at every recalculation, a save and a read, and is paid
// once.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/BodyInvestmentKit.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/CorpusTestKit.h"
#include "tests/common/SavedRuns.h"
#include "tests/common/TestUtil.h"

namespace zqtest::estatetypedwd {
namespace {

using namespace zq;
using namespace wiring;
using namespace bodyinvestment;

constexpr double kTyped = 1500;

// The corpus trust as an estate of a death in June of last year, its account a source.
struct TEstatePlan {
  CorpusPlan P{PROD_GQ, CorpusFile("family_trust")};
  std::int32_t Year = 0;  // of the typed withdrawal
  TEstatePlan() {
    auto* t = dynamic_cast<TTrust*>(P.Person(corpus::kTrustID));
    EXPECT_NE(t, nullptr);
    if (!t) return;
    t->SetTrClass(TRCLS_TESTAMENTARY);
    t->SetBirthday(EncodeDate(CurYear - 1, 6, 15));
    t->SetTaxVal(TAX_ASSETWDAUTO, 1);
    EXPECT_TRUE(t->IsGraduatedRateEstate());
    Year = CurYear + 1;
    TFinItem* a = Account(P, corpus::kTrustID, true);
    TFinItem* wd = a ? ChildOfEntry(a, kWithdrawals) : nullptr;
    EXPECT_NE(wd, nullptr);
    if (!wd) return;
    wd->DeletePayByYear(Year);
    P.fx.AddPay(wd, Year, kTyped, {{t, 100}});
  }
  TFinItem* Withdrawals(TModelData& md) {
    TFinItem* a = md.FindByEntryIDOwned({kAccount}, corpus::kTrustID);
    return a ? ChildOfEntry(a, kWithdrawals) : nullptr;
  }
};

// The typed pay as the next run starts from it, the run's pays left as they are.
double TypedAsTheNextRunHasIt(TFinItem* Withdrawals, std::int32_t Year) {
  std::vector<std::unique_ptr<TPay>> run;
  for (const TPay* q : *Withdrawals->Pays()) run.push_back(q->Clone());
  const std::string record = Withdrawals->SpecProps().Values(typedwd::kLine);
  typedwd::Restore(Withdrawals);
  const TPay* p = Withdrawals->PayByYear(Year);
  const double typed = p && p->Props() != "AUTOWD" ? p->NomVal() : 0;
  Withdrawals->ClearPays();
  for (auto& q : run) Withdrawals->AddPay(std::move(q));
  Withdrawals->SpecProps().SetValue(typedwd::kLine, record);
  return typed;
}

TEST(EstateTypedWithdrawal, TheTaxationYearsDrawComesOnTopOfTheTypedWithdrawal) {
  TEstatePlan e;
  if (HasFailure()) return;
  auto run = [&](TModelData& md, const char* When) {
    SCOPED_TRACE(When);
    CurrentModel = &md;
    corpus::RecalcAsPlanner(md);
    TFinItem* wd = e.Withdrawals(md);
    EXPECT_NE(wd, nullptr);
    if (!wd) return corpus::TSnapshot{};
    TFinItem* a = wd->Parent();
    const double w = ValueOf(a, kWithdrawals, e.Year), paid = ValueOf(a, kPaidOut, e.Year);
    EXPECT_NEAR(w, kTyped + paid, 0.01) << "the typed amount and the draw, each once";
    EXPECT_EQ(TypedAsTheNextRunHasIt(wd, e.Year), kTyped);
    return corpus::Snapshot(*md.Balance);
  };
  const corpus::TSnapshot first = run(e.P.md(), "the first run");
  EXPECT_EQ(corpus::FirstDifference(first, run(e.P.md(), "the second run")), "");
  TempDir dir;
  std::unique_ptr<TModelData> again = TSavedPlan::SavedAndRead(e.P.fx, e.P.info, dir.Str() + "/FinItems.dat");
  ASSERT_NE(again, nullptr);
  TCurrentModelGuard current(again.get());
  EXPECT_EQ(corpus::FirstDifference(first, run(*again, "read again")), "");
}

}  // namespace
}  // namespace zqtest::estatetypedwd

// A trust plan's pass over the taxation years of its graduated-rate estate.
#include <gtest/gtest.h>

#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;
namespace tr = zqtest::trusts;

class TaxableYearTest : public ::testing::Test {
protected:
  TaxableYearTest() {
    zqtest::AddTrustEntries(*fx.Chart);
    fx.Trust->SetTrClass(TRCLS_TESTAMENTARY);
    fx.Trust->SetBirthday(EncodeDate(2020, 3, 15));
    fx.Trust->SetTaxVal(TAX_ASSETWDAUTO, 1);
    account = ItemAs<TPortfolio>(Make(tr::kEstateAccount));
    account->ItemASSETAUTOWD = true;
    account->SetStatementDate(EncodeDate(2022, 1, 1));
    dist = ItemAs<TTrustDistributions>(Make(tr::kDistributions));
    cash = dist->GetAllocItem(TIT_CASH);
    engine.Run = [this](TModelData* md, const std::string& call) {
      if (call.rfind("GQ", 0) != 0) return;
      seen.push_back(std::string(CalcByTaxableYears && CalculatingTaxableYearBalance ? "on " : "off ") +
                     account->SpecProps().Values("FinYear") + " " + account->SpecProps().Values("FinYearRate") +
                     " " + std::to_string(account->dtEnd() == IncMonth(account->StatementDate(), 45)) + " " +
                     std::to_string(account->StatementDate() == TFinItem::ConvertToFinDateGQ(CurDate, 3)));
      // The projection's withdrawals from the account.
      account->Withdraw->SetNomValByYear(2023, withdrawn);
      if (TPay* w = account->Withdraw->PayByYear(2023)) w->SetProps("AUTOWD");
      md->Balance->Add("TI1", "")->FindOrAdd(2023)->SetVal(fx.Trust->ID, 77);
      if (askYearEnd) inPass = dist->ToFinDate(CurDate);
      monthInPass = fx.Trust->FinYearEndMonth(2022);
      if (raise) throw std::runtime_error("engine failed");
    };
    seam = std::make_unique<TEngineCallsGuard>(Table());
  }

  TFinItem* Make(std::int32_t EntryID) {
    TFinItem* fi = fx.NewItem(EntryID);
    fi->SetdtStart(EncodeDate(2020, 3, 15));
    fi->SetdtEnd(EncodeDate(2040, 12, 31));
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(fx.Trust, 100);
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), fi);
      c->SetdtStart(fi->dtStart());
      c->SetdtEnd(fi->dtEnd());
      c->DecodeSpecProps();
    }
    fi->DecodeSpecProps();
    fi->AfterLoaded();
    return fi;
  }
  TEngineCalls Table() {
    TEngineCalls c = engine.Table();
    c.GetCashOnHand = [](TModelData*, TIndDblList& l, std::int32_t, bool, bool, bool) {
      l.PutVal(2022, 1234);
      l.PutVal(2023, 2345);
    };
    c.GQTrustGetAlloc = [this](TModelData*, TParticipant*) -> TFinItem* { return dist; };
    return c;
  }
  static std::int32_t MonthEnd(int y, int m) { return std::int32_t(EncodeDate(y, m, DaysInAMonth(y, m))); }

  zqtest::PlanFixture fx{PROD_GQ};
  TCurDateGuard date{std::int32_t(EncodeDate(2022, 6, 1))};
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  zqtest::FakeEngine engine;
  std::unique_ptr<TEngineCallsGuard> seam;
  TPortfolio* account = nullptr;
  TTrustDistributions* dist = nullptr;
  TTrBenefAllocation* cash = nullptr;
  std::vector<std::string> seen;
  double withdrawn = 0;
  bool raise = false;
  bool askYearEnd = false;
  TDateTime inPass = 0;
  int monthInPass = 0;
};

TEST_F(TaxableYearTest, TheEstatesAccountsRunOnTheEstatesFiscalYearForThePassOnly) {
  const TDateTime start = account->dtStart(), end = account->dtEnd();
  fx.Model->GQCalcTaxableYearBalanace(-1);
  // 15 March 2020: FinYearRate 13 - 3, FinYear the year of 15 February 2023 plus 1, and the end
  // 45 months after the fiscal date, which is the statement date for the pass.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "on 2024 10 1 1");
  EXPECT_FALSE(CalcByTaxableYears);
  EXPECT_FALSE(CalculatingTaxableYearBalance);
  EXPECT_EQ(account->dtStart(), start);
  EXPECT_EQ(account->dtEnd(), end);
  EXPECT_EQ(account->StatementDate(), EncodeDate(2022, 1, 1));
  for (const char* k : {"SVDStatementDate", "SVDdtStart", "SVDdtEnd", "FinYear", "FinYearRate"})
    EXPECT_EQ(account->SpecProps().IndexOfName(k), -1) << k;
  // The balance of the pass is kept, and the estate's cash on hand from the current year.
  EXPECT_EQ(fx.Model->TaxableYearsBalance->FindVal("TI1", 2023, fx.Trust->ID, 0), 77);
  EXPECT_EQ(fx.Trust->TaxableYearsCashOnHand.GetVal(2023), 2345);
}

// An item that has not worked out its fiscal year end before the pass (one just read from its
// file) runs the pass on the year end it would have outside it, the calendar year, as the same
// item made on its screen does, not on the estate's taxation year (to March); after the pass it
// works it out again.
TEST_F(TaxableYearTest, AnItemFirstAskedItsYearEndInThePassKeepsTheCalendarYearAfterIt) {
  askYearEnd = true;
  dist->ItemOwners->Get(0)->Share = 2;  // the trust as the item's owner
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the engine fails" : "the engine runs");
    raise = fails;
    dist->dtfYearEnd = 0;
    if (fails)
      EXPECT_THROW(fx.Model->GQCalcTaxableYearBalanace(-1), std::runtime_error);
    else
      fx.Model->GQCalcTaxableYearBalanace(-1);
    EXPECT_EQ(inPass, TDateTime(CurDate));
    EXPECT_EQ(dist->dtfYearEnd, 0);
    EXPECT_EQ(dist->ToFinDate(CurDate), TDateTime(CurDate));
  }
  // Worked out before the pass, the year end is kept through it.
  raise = false;
  fx.Model->GQCalcTaxableYearBalanace(-1);
  EXPECT_EQ(inPass, TDateTime(CurDate));
}

// A projection leaves the estate at the last taxation year it computed (here 2040, long after
// the estate's 36 months). A recalculation after it must still post the estate's items by the
// estate's own taxation year (to March), as the first recalculation of the plan does.
TEST_F(TaxableYearTest, ThePassRunsOnTheEstatesTaxationYearWhateverTheLastProjectionLeft) {
  for (TDateTime left : {TDateTime(0), TDateTime(EncodeDate(2040, 12, 31))}) {
    SCOPED_TRACE(left);
    fx.Trust->EndOfCalcYear = left;
    monthInPass = 0;
    fx.Model->GQCalcTaxableYearBalanace(-1);
    EXPECT_EQ(monthInPass, 3);
  }
}

TEST_F(TaxableYearTest, AnEngineFailureStillGivesTheAccountsTheirDatesBack) {
  raise = true;
  const TDateTime end = account->dtEnd();
  EXPECT_THROW(fx.Model->GQCalcTaxableYearBalanace(-1), std::runtime_error);
  EXPECT_EQ(account->dtEnd(), end);
  EXPECT_EQ(account->StatementDate(), EncodeDate(2022, 1, 1));
  EXPECT_EQ(account->SpecProps().IndexOfName("SVDdtEnd"), -1);
  EXPECT_FALSE(CalcByTaxableYears);
  EXPECT_FALSE(CalculatingTaxableYearBalance);
}

TEST_F(TaxableYearTest, WithdrawalsFundEachTaxationYearsCashDistributions) {
  // Cash of 1,000 at every month end from March 2022 to February 2023; nine of them lie ahead.
  for (int i = 0; i < 12; ++i) {
    const TDateTime d = IncMonth(EncodeDate(2022, 3, 31), i);
    cash->SinglePayments.PutVal(MonthEnd(YearOf(d), MonthOf(d)), 1000);
  }
  struct Case {
    double withdrawn, in2022, in2023;
  } cases[] = {
      {4500, 3500, 1000},   // half of what lies ahead: factor 0.5
      {20000, 7000, 2000},  // more than the distributions: factor 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withdrawn);
    withdrawn = c.withdrawn;
    account->Withdraw->ClearPays();
    account->PaidValues->ClearPays();
    fx.Model->GQCalcTaxableYearBalanace(-1);
    EXPECT_DOUBLE_EQ(account->PaidValues->NomValByYear(2022), c.in2022);
    EXPECT_DOUBLE_EQ(account->PaidValues->NomValByYear(2023), c.in2023);
    const TPay* w = account->Withdraw->PayByYear(2022);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Props(), "AUTOWD");
    EXPECT_TRUE(w->Node());
    ASSERT_EQ(w->Count(), 1);
    EXPECT_EQ(w->Get(0)->Party, fx.Trust);
  }
  // Without cash distributions nothing is booked.
  cash->SinglePayments.Clear();
  account->PaidValues->ClearPays();
  fx.Model->GQCalcTaxableYearBalanace(-1);
  EXPECT_EQ(account->PaidValues->NomValByYear(2022), 0);
  EXPECT_EQ(account->PaidValues->NomValByYear(2023), 0);
}

// A withdrawal the planner typed in a year the pass books stays as typed: the paid values of the
// year hold the pass's amount, which the account's projection takes on top of the typed one.
TEST_F(TaxableYearTest, AWithdrawalThePlannerTypedStaysAsTypedUnderThePassesAmount) {
  for (int i = 0; i < 12; ++i) {
    const TDateTime d = IncMonth(EncodeDate(2022, 3, 31), i);
    cash->SinglePayments.PutVal(MonthEnd(YearOf(d), MonthOf(d)), 1000);
  }
  withdrawn = 20000;
  fx.AddPay(account->Withdraw, 2022, 1000, {{fx.Trust, 100}});
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    fx.Model->GQCalcTaxableYearBalanace(-1);
    EXPECT_DOUBLE_EQ(account->PaidValues->NomValByYear(2022), 7000);
    const TPay* w = account->Withdraw->PayByYear(2022);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->Props(), "AUTOWD");
    // As the next run starts from it: the typed amount alone.
    std::vector<std::unique_ptr<TPay>> pays;
    for (const TPay* p : *account->Withdraw->Pays()) pays.push_back(p->Clone());
    const std::string record = account->Withdraw->SpecProps().Values(typedwd::kLine);
    typedwd::Restore(account->Withdraw);
    const TPay* typed = account->Withdraw->PayByYear(2022);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->NomVal(), 1000);
    account->Withdraw->ClearPays();
    for (auto& p : pays) account->Withdraw->AddPay(std::move(p));
    account->Withdraw->SpecProps().SetValue(typedwd::kLine, record);
  }
}

TEST_F(TaxableYearTest, APlanWithoutAnEstateOnlyClearsItsAutomaticPays) {
  fx.Trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  fx.Model->TaxableYearsBalance->Add("KEPT", "")->FindOrAdd(2022)->SetVal(fx.Trust->ID, 5);
  fx.Model->GQCalcTaxableYearBalanace(-1);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(fx.Model->TaxableYearsBalance->FindVal("KEPT", 2022, fx.Trust->ID, 0), 5);
}

}  // namespace

// Pension income splitting of the Canadian engine: the amount, the couple's conditions, the
// estimate runs of the returns and what they leave behind, the postings.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "tests/projection/personal/KXYearFixture.h"

namespace zqtest {
namespace {

using namespace zq;

TEST(KXSplitting, AmountByTheCouplesTaxesPensionsAndBases) {
  struct Case {
    const char* name;
    double taxA, taxB, pensionA, pensionB, baseA, baseB;
    double amount;
    bool giverIsB;
  } cases[] = {
      // A pays more: half the difference of the bases, at most the pension less 2000 and half the
      // larger pension.
      {"half the bases", 20000, 3000, 60000, 0, 100000, 20000, 30000, false},
      {"giver keeps 2000", 20000, 3000, 3000, 0, 100000, 20000, 1000, false},
      {"bases close", 20000, 15000, 60000, 0, 60000, 50000, 5000, false},
      {"B pays more", 3000, 20000, 0, 3000, 20000, 100000, 1000, true},
      {"pension below the keep", 20000, 3000, 1500, 0, 100000, 20000, 0, false},
      // Equal taxes: half the difference of the pensions from the larger to the smaller.
      {"equal, A larger", 5000, 5000, 30000, 10000, 60000, 60000, 10000, false},
      {"equal, B larger", 5000, 5000, 10000, 30000, 60000, 60000, 10000, true},
      {"equal pensions", 5000, 5000, 20000, 20000, 60000, 60000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool giverIsB = !c.giverIsB;
    EXPECT_DOUBLE_EQ(TKXEngine::PensionSplitAmount(c.taxA, c.taxB, c.pensionA, c.pensionB, c.baseA,
                                                   c.baseB, 2000, giverIsB),
                     c.amount);
    if (c.amount > 0) {
      EXPECT_EQ(giverIsB, c.giverIsB);
    }
  }
}

// Paul (2) with a pension of 60,000 and an income of 100,000; Mary (3) with 20,000 of other
// income: by the brackets Paul gives Mary 30,000 (half his pension; half the bases is 40,000).
struct KXSplit : KXYear {
  int runs = 0;
  double extraCost = 0;  // what the split adds to the couple's tax in the second estimate run
  KXSplit() {
    info.TaxOpt = 0x40;
    PutIn(kaTI1_XX, 2, 100000);
    PutIn(kaTI1_PEN1, 2, 60000);
    PutIn(kaTI1_XX, 3, 20000);
    PutIn(kaTD1_PE, 2, 60000);
  }
  // The returns of the estimate runs: fixed taxes, Mary's raised by extraCost with the split.
  void Returns(TKXEngine& E, bool Estimate) {
    EXPECT_TRUE(Estimate);
    EXPECT_FALSE(E.TaxOutputOn);
    ++runs;
    TKXPersonRec* a = E.GetPersonRecord(2, true);
    TKXPersonRec* b = E.GetPersonRecord(3, true);
    a->ProvTax = b->ProvTax = 0;
    a->FederalTax = 20000;
    b->FederalTax = 3000 + (b->ElectedSplitPension > 0 ? extraCost : 0);
  }
  // The pass with those returns.
  void Split() {
    e.RunPensionSplitting([this](TKXEngine& E, bool Estimate) { Returns(E, Estimate); });
  }
};

TEST(KXSplitting, PostsTheAmountToBothRecordsAndTheYearsAccounts) {
  KXSplit k;
  k.e.TaxOutputOn = true;
  k.Rec(2)->PensionTaxWithheld = 6000;
  k.Split();
  EXPECT_EQ(k.runs, 2);
  EXPECT_DOUBLE_EQ(k.Val("SPIA", 2), 30000);
  EXPECT_DOUBLE_EQ(k.Rec(2)->SplitPensionTransfer, -30000);
  EXPECT_DOUBLE_EQ(k.Rec(3)->SplitPensionTransfer, 30000);
  // Half the pension moves, and half its withheld tax.
  EXPECT_DOUBLE_EQ(k.Rec(2)->PensionTaxWithheld, 3000);
  EXPECT_DOUBLE_EQ(k.Rec(3)->PensionTaxWithheld, 3000);
  EXPECT_DOUBLE_EQ(k.In(kaTD1_PE, 2), 30000);
  EXPECT_DOUBLE_EQ(k.In(kaTD1_PE, 3), 30000);
  EXPECT_DOUBLE_EQ(k.In(kaTI1_XX, 2), 100000);
  EXPECT_DOUBLE_EQ(k.In(kaTI1_XX, 3), 50000);
  // The estimate runs leave nothing of their own: output back on, the net-income date empty, the
  // persons of the year as they were.
  EXPECT_TRUE(k.e.TaxOutputOn);
  EXPECT_EQ(k.e.AD(kaTI1_NI)->Count(), 0);
  ASSERT_EQ(k.e.YearPersons->Count(), 2);
  EXPECT_EQ(k.e.YearPersons->AccountVal(1)->PeopleID, 3);
  EXPECT_DOUBLE_EQ(k.Rec(3)->ElectedSplitPension, 0);
}

TEST(KXSplitting, AnEstimatedExtraCostAbove500CancelsTheSplit) {
  for (double cost : {500.0, 500.01}) {
    SCOPED_TRACE(cost);
    KXSplit k;
    k.extraCost = cost;
    k.Split();
    const bool stands = cost <= 500;
    EXPECT_DOUBLE_EQ(k.Val("SPIA", 2), stands ? 30000 : 0);
    EXPECT_DOUBLE_EQ(k.Rec(3)->SplitPensionTransfer, stands ? 30000 : 0);
    EXPECT_DOUBLE_EQ(k.In(kaTD1_PE, 2), stands ? 30000 : 60000);
    EXPECT_DOUBLE_EQ(k.In(kaTI1_XX, 3), stands ? 50000 : 20000);
  }
}

TEST(KXSplitting, TheCoupleMustQualify) {
  struct Case {
    const char* name;
    std::int32_t startYear;
    std::uint8_t statusA, statusB;
    std::int32_t taxOpt;
    bool abroad;
    bool splits;
  } cases[] = {
      {"every year", 0, 1, 1, 0x40, false, true},
      {"from this year", 2025, 2, 2, 0x40, false, true},
      {"from next year", 2026, 1, 1, 0x40, false, false},
      {"different statuses", 0, 1, 2, 0x40, false, false},
      {"not a couple", 0, 4, 4, 0x40, false, false},
      {"not chosen", 0, 1, 1, 0, false, false},
      {"taxed abroad", 0, 1, 1, 0x40, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXSplit k;
    k.info.SplitPensionStartYear = c.startYear;
    k.info.TaxOpt = c.taxOpt;
    k.fx.Paul->SetTaxStatus(c.statusA);
    k.fx.Mary->SetTaxStatus(c.statusB);
    k.fx.Mary->ApplyInternationalTaxes = c.abroad;
    k.Split();
    EXPECT_DOUBLE_EQ(k.Rec(3)->SplitPensionTransfer, c.splits ? 30000 : 0);
    // "SPIA" is written only for a couple that qualifies.
    EXPECT_EQ(k.B().FindAccountDate("SPIA", 2025) != nullptr, c.splits);
  }
}

TEST(KXSplitting, AQualifyingCoupleWithNothingToMoveHoldsZero) {
  KXSplit k;
  k.PutIn(kaTI1_PEN1, 2, 0);
  k.Split();
  EXPECT_EQ(k.runs, 0);
  ASSERT_NE(k.B().FindAccountDate("SPIA", 2025), nullptr);
  EXPECT_NE(k.B().FindAccountDate("SPIA", 2025)->Find(2), nullptr);
  EXPECT_DOUBLE_EQ(k.Val("SPIA", 2), 0);
  EXPECT_DOUBLE_EQ(k.Rec(2)->SplitPensionTransfer, 0);
}

TEST(KXSplitting, EqualTaxesMoveFromTheLargerPension) {
  // Both spouses without taxable income pay no bracket tax; Mary's pension is the larger.
  KXSplit k;
  k.PutIn(kaTI1_XX, 2, 0);
  k.PutIn(kaTI1_PEN1, 2, 4000);
  k.PutIn(kaTI1_XX, 3, 0);
  k.PutIn(kaTI1_PEN1, 3, 10000);
  k.Split();
  EXPECT_DOUBLE_EQ(k.Val("SPIA", 2), 3000);
  EXPECT_DOUBLE_EQ(k.Rec(3)->SplitPensionTransfer, -3000);
  EXPECT_DOUBLE_EQ(k.Rec(2)->SplitPensionTransfer, 3000);
  EXPECT_DOUBLE_EQ(k.In(kaTI1_XX, 2), 3000);
}

TEST(KXSplitting, ARaiseInAnEstimateRunPutsEverythingBack) {
  KXSplit k;
  k.e.TaxOutputOn = true;
  const auto failing = [&](TKXEngine& E, bool Estimate) {
    k.Returns(E, Estimate);
    E.YearPersons->SetVal(4, 1);
    if (k.runs == 2) throw std::runtime_error("return failed");
  };
  EXPECT_THROW(k.e.RunPensionSplitting(failing), std::runtime_error);
  EXPECT_TRUE(k.e.TaxOutputOn);
  EXPECT_EQ(k.e.YearPersons->Count(), 2);
  EXPECT_EQ(k.e.AD(kaTI1_NI)->Count(), 0);
  EXPECT_DOUBLE_EQ(k.In(kaTD1_PE, 2), 60000);
  EXPECT_DOUBLE_EQ(k.In(kaTD1_PE, 3), 0);
  EXPECT_DOUBLE_EQ(k.In(kaTI1_XX, 3), 20000);
  EXPECT_DOUBLE_EQ(k.Rec(3)->ElectedSplitPension, 0);
}

TEST(KXSplitting, TheFederalReturnsEstimateRunsPostNoTax) {
  // The real returns in place of the stand-in: the split is decided on them and no tax reaches
  // the year's accounts.
  KXSplit k;
  k.e.RunPensionSplitting();
  EXPECT_GT(k.Rec(2)->FederalTax, 0);
  const TAccountDate* ftax = k.e.AD(kaFTax);
  EXPECT_TRUE(!ftax || ftax->Count() == 0);
  EXPECT_EQ(k.e.YearPersons->Count(), 2);
  // Moving 30,000 from the top bracket down lowers the couple's tax: the split stands.
  EXPECT_DOUBLE_EQ(k.Rec(3)->SplitPensionTransfer, 30000);
}

TEST(KXSplitting, TheEstimateRunsLeaveTheYearsFinalResultsAlone) {
  // The same year closed twice: once after the real estimate runs, once after runs that do
  // nothing (the split is the same: the brackets favour it either way).
  auto close = [](bool RealEstimates) {
    KXSplit k;
    if (RealEstimates) k.e.RunPensionSplitting();
    else k.e.RunPensionSplitting([](TKXEngine&, bool) {});
    EXPECT_DOUBLE_EQ(k.Val("SPIA", 2), 30000);
    k.e.IncomeLinesPass();
    k.e.RunGIS();
    k.e.RunTaxableIncome();
    k.e.RunFinalReturns();
    k.e.RunTaxTotals();
    std::vector<double> r;
    for (std::int32_t id : {2, 3})
      for (TKXAcc s : {kaE1_IT, kaE1_IT_T1_F, kaTI1, kaTI1_NI, kaTD1_PE, kaTI1_XX}) r.push_back(k.In(s, id));
    r.push_back(k.Rec(2)->FederalTax);
    r.push_back(k.Rec(3)->FederalTax);
    return r;
  };
  const std::vector<double> real = close(true);
  EXPECT_EQ(real, close(false));
  EXPECT_GT(real[0], 0);
}

}  // namespace
}  // namespace zqtest

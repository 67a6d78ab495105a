// The shared test chart: every family's block goes into one chart, as the projections will meet
// them, and no two entries share an ID.
#include <gtest/gtest.h>

#include <map>

#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace {

// The blocks are added one after another to a single chart, so an ID used by two of them shows
// here even if each family's own tests never combine them. A new block has to be called here too,
// or its IDs go unchecked.
TEST(TestChart, EveryFamilyBlockFitsInOneChart) {
  PlanFixture fx;
  zq::TEntries& chart = *fx.Chart;
  AddAccountEntries(chart);
  AddProjectedAccountEntries(chart);
  AddAssetEntries(chart);
  AddClassAssetEntries(chart);
  AddLoanEntries(chart);
  AddCorporateEntries(chart);
  AddPolicyEntries(chart);
  AddAnnuityEntries(chart);
  AddDepositEntries(chart);
  AddRevMortgageEntries(chart);
  AddGovPensionEntries(chart);
  AddTrustEntries(chart);
  AddMoreEntries(chart);
  AddBldLndEntry(chart, 120, 24);
  AddBusBuildEntries(chart);
  AddPersonalEntries(chart);
  AddRetPlanEntries(chart);
  AddShareClassEntries(chart);
  AddFullAccountEntries(chart);
  AddLineEstateEntries(chart);
  AddPolicyProjectionEntries(chart);
  AddPolicyKindEntries(chart);
  AddHealthPolicyEntries(chart);
  AddCorpPoolEntries(chart);
  AddCorpMoreEntries(chart);
  AddSavingsPlanEntries(chart);
  AddNeedsEntries(chart);
  AddCorpInterestEntries(chart);
  AddIncomeFundEntries(chart);
  AddRRSPEntries(chart);
  AddCorpPensionEntries(chart);
  AddCorpLinkEntries(chart);
  AddCorpNeedsEntries(chart);
  AddPensionPlanEntries(chart);
  AddKXEngineEntries(chart);
  AddUSEngineEntries(chart);
  AddCorpDriverEntries(chart);
  AddProjectionQueryEntries(chart);
  AddTrustProjectionEntries(chart);
  AddCorpDeclaredDividendEntries(chart);
  AddCorpProvinceEntries(chart);
  AddTrustPlanEntries(chart);
  AddCorpPlanEntries(chart);
  AddKXPlanEntries(chart);
  std::map<std::int32_t, int> seen;
  // A new key starts at 0, so an ID met once ends at 1 and one used by two blocks at 2. Entries
  // the fixture itself put into the chart are counted as well.
  for (const zq::TEntry* e : chart.lEntriesByID) ++seen[e->EntryID];
  // EXPECT does not stop the loop, so one run names every ID in the list that occurs more than
  // once.
  for (const auto& [id, n] : seen) EXPECT_EQ(n, 1) << "entry " << id << " is added " << n << " times";
}

}  // namespace
}  // namespace zqtest

// Cases of the item families' fuzz target for the income funds: the settings texts of the
// retirement income fund, the locked-in fund and the defined-contribution plan, and a locked-in
// fund and a defined-contribution plan projected from a fuzzed settings text, whose values must
// stay numbers and whose withdrawal pays must carry readable limits ("min,max,avail").
#include "fuzz/families/FamilyFuzz.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/plans/ZQFnRRIF.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqfuzz {

namespace {

using namespace zq;

// Paul's fund of the entry, its settings the text, projected twice.
void ProjectFund(zqtest::PlanFixture& F, std::int32_t EntryID, const std::string& Text) {
  using namespace zqtest;
  if (!F.Entry(incomefunds::kRRIF)) AddIncomeFundEntries(*F.Chart);
  TRetPlan* p = LoadedPlan(F, EntryID, F.Paul, {2024, 2025, 2026, 2027});
  if (!p) Fail("the income fund entries do not make plans");
  try {
    p->SpecProps().SetText(Text);
    p->DecodeSpecProps();
    p->AfterLoaded();
    p->SetValue(100000);
    p->ApplyRate();
    p->ApplyRate();
    for (TPay* o : *p->Ownership->Pays())
      if (!std::isfinite(o->NomVal())) Fail("an income fund's value is no number");
    if (p->RetWD)
      for (TPay* w : *p->RetWD->Pays()) {
        if (!std::isfinite(w->NomVal())) Fail("an income fund's withdrawal is no number");
        if (w->Props().empty()) continue;
        const std::vector<std::string> f = SplitComma(w->Props());
        if (f.size() != 3) Fail("a withdrawal's limits are not three fields");
        for (const std::string& t : f)
          if (!std::isfinite(StrToFloatDefDot(t, NAN))) Fail("a withdrawal's limit reads as no number");
      }
  } catch (const zq::Exception&) {
    // a refused text is the library's answer
  }
}

void RunLRIFProjection(zqtest::PlanFixture& F, const std::string& Text) {
  ProjectFund(F, zqtest::incomefunds::kLRIF, Text);
}
void RunDCPProjection(zqtest::PlanFixture& F, const std::string& Text) {
  ProjectFund(F, zqtest::incomefunds::kDCP, Text);
}

}  // namespace

void AddIncomeFundCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TRRIF", &SettingsRoundTripCase<zqtest::incomefunds::kRowRRIF>});
  Cases.push_back({"TLRIF", &SettingsRoundTripCase<zqtest::incomefunds::kRowLRIF>});
  Cases.push_back({"TDCP", &SettingsRoundTripCase<zqtest::incomefunds::kRowDCP>});
  Cases.push_back({"TLRIF projection", &RunLRIFProjection});
  Cases.push_back({"TDCP projection", &RunDCPProjection});
}

}  // namespace zqfuzz

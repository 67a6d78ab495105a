// Cases of the item families' fuzz target for the tax-free, first-home, learning and
// profit-sharing plans: the tax-free limit's contribution records, the settings texts of the plan
// classes, and a learning plan projected from a fuzzed settings text.
#include <cmath>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "fuzz/families/FamilyFuzz.h"
#include "items/plans/ZQFnLLP.h"
#include "items/plans/ZQFnTFSA.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"

namespace zqfuzz {

namespace {

using namespace zq;

std::string WriteLimitRecs(const std::vector<TTFSALimitRec>& Recs) {
  std::string s;
  for (const auto& r : Recs) {
    if (!s.empty()) s += ";";
    s += std::to_string(r.ItemID) + "," + std::to_string(r.PartyID) + "," + FloatToStrDot(r.Amount);
  }
  return s;
}

// The records read write a text that reads back to the same records.
void RunLimitProps(zqtest::PlanFixture&, const std::string& Text) {
  const std::vector<TTFSALimitRec> recs = ReadTFSALimitProps(Text);
  for (const auto& r : recs)
    if (!std::isfinite(r.Amount)) Fail("a tax-free limit record reads as no number");
  const std::string once = WriteLimitRecs(recs);
  if (WriteLimitRecs(ReadTFSALimitProps(once)) != once) Fail("the tax-free limit records do not write back equal");
}

// A learning plan under Paul's retirement plan, projected with the text as its settings: the
// balance owed is a number, never below 0, and a second run gives the same.
void RunLearningPlan(zqtest::PlanFixture& F, const std::string& Text) {
  using namespace zqtest;
  TRetPlan* rrsp = SavingsPlan(F, retplans::kRRSP, F.Paul, {2024, 2025});
  TFinItem* item = F.NewItem(savings::kLLP, rrsp);
  for (int i = 0; i < item->Entry()->Children.Count(); ++i) F.NewItem(item->Entry()->Children.Get(i), item);
  auto* llp = ItemAs<TLLP>(item);
  if (!llp) Fail("the learning plan entry does not make one");
  try {
    llp->SpecProps().SetText(Text);
    llp->SetdtStart(EncodeDate(2024, 1, 1));
    llp->SetdtEnd(EncodeDate(2040, 1, 1));
    llp->DecodeSpecProps();
    llp->AfterLoaded();
    llp->AfterNewCreated(nullptr);
    for (int y = 2024; y <= 2027; ++y) F.AddPay(llp->Withdraw, y, 9000, {{F.Paul, 100}});
    llp->AfterChildEdit(nullptr);
    auto balances = [&] {
      std::vector<double> v;
      for (TPay* p : *llp->Pays()) {
        if (!std::isfinite(p->NomVal()) || p->NomVal() < 0) Fail("a learning plan owes no number");
        v.push_back(p->NomVal());
      }
      return v;
    };
    const auto once = balances();
    llp->AfterChildEdit(nullptr);
    if (balances() != once) Fail("a second learning plan projection differs");
  } catch (const zq::Exception&) {
    // a refused text is the library's answer
  }
}

}  // namespace

void AddSavingsPlanCases(std::vector<TFamilyFuzzCase>& Cases) {
  using namespace zqtest::savings;
  Cases.push_back({"TFSA limit props", &RunLimitProps});
  Cases.push_back({"TLLP projection", &RunLearningPlan});
  Cases.push_back({"TTFSA", &SettingsRoundTripCase<kRowTFSA>});
  Cases.push_back({"TFHSA", &SettingsRoundTripCase<kRowFHSA>});
  Cases.push_back({"TEPSPPlan", &SettingsRoundTripCase<kRowEPSPPlan>});
  Cases.push_back({"TLLP", &SettingsRoundTripCase<kRowLLP>});
  Cases.push_back({"THBP", &SettingsRoundTripCase<kRowHBP>});
  Cases.push_back({"TRRSPTaxInfo", &SettingsRoundTripCase<kRowTaxInfo>});
}

}  // namespace zqfuzz
